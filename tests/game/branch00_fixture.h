// Test data and set-up of the route branch: bank 64 written with the
// cell-sprite writer (the five scenes, each bank b ending at kEnd(b) except
// the countdown's long banks; the panel scenes with their panel rectangle in
// draw-queue entry 2; a crop set and a texture), the player manager with
// both players in play over the enemy manager's set-up, a gun manager whose
// readings the test sets, and the sounds the branch plays recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/stage/branch00.h"
#include "tests/common/bank_builder.h"
#include "tests/game/article_fixture.h"
#include "tests/game/enemy_mgr_fixture.h"
#include "tests/game/io/gun_fixture.h"

namespace branchtest {

constexpr int kBanks = 16;
constexpr int32_t kEnd(int b) { return 10 + b; }
// The countdown scene's banks 5 (and its alternate 1) run this long.
constexpr int32_t kCountEnd = 1000;

// Panel rectangles (screen pixels, 640 x 480) of draw-queue entry 2.
struct Rect {
    float x0, y0, x1, y1;
    float cx() const { return (x0 + x1) * 0.5f; }
    float cy() const { return (y0 + y1) * 0.5f; }
};

// A scene of three cells, the third (draw-queue entry 2) a w x h panel whose
// top-left corner is at (x, y); bank b ends at ends[b].
inline cstest::Scene panelScene(float x, float y, int w, int h, const std::vector<int32_t>& ends)
{
    return bankbuild::cellScene({{600, 20, 8, 8}, {600, 40, 8, 8}, {x, y, w, h}}, ends, int(ends.size()));
}

inline std::vector<int32_t> plainEnds()
{
    std::vector<int32_t> ends;
    for (int b = 0; b < kBanks; b++)
        ends.push_back(kEnd(b));
    return ends;
}

inline std::vector<int32_t> countEnds()
{
    std::vector<int32_t> ends = plainEnds();
    ends[1] = ends[5] = kCountEnd;
    return ends;
}

// Bank 64: scenes 45 to 49, crops at 58 and, for a display, a small white
// texture at 62 (textures load only with the graphics layer); placeholder
// scenes between.
inline std::vector<std::vector<std::vector<uint8_t>>> spriteBank(bool texture = false)
{
    std::map<int, std::vector<uint8_t>> e;
    auto scene = [&](int entry, const cstest::Scene& sc) { e[entry] = bankbuild::chunk("HCSA", cstest::sceneBlock(sc)); };
    scene(45, panelScene(312, 20, 16, 16, plainEnds()));
    scene(48, panelScene(312, 440, 16, 16, plainEnds()));
    scene(49, panelScene(312, 400, 16, 16, countEnds()));
    scene(46, panelScene(60, 160, 200, 160, plainEnds()));
    scene(47, panelScene(380, 160, 200, 160, plainEnds()));
    e[BRANCH_CROPS_ENTRY] =
        bankbuild::chunk("HCSC", cstest::cropBlock({cstest::CropList{0, "branch", {{1, 0.0f, 0.0f, 1.0f, 1.0f}}}}));
    if (texture)
        e[BRANCH_CROP_TEXTURE_ENTRY] =
            bankbuild::chunk("HTEX", bankbuild::ddsTexture(4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu)));
    const std::vector<uint8_t> filler = bankbuild::chunk("HCSA", cstest::sceneBlock(bankbuild::placeholderScene()));
    std::vector<std::vector<uint8_t>> list;
    for (int i = 0; i <= e.rbegin()->first; i++)
        list.push_back(e.count(i) ? e[i] : filler);
    return {list};
}

// The branch's sounds go to the log the enemy manager's tests keep.
using enemymgrtest::SoundLog;

inline void recordSounds(SoundLog* s)
{
    SoundLog::self() = s;
    BranchLinks links = {};
    links.seStart = [](int slot, int id, float volume) { SoundLog::self()->starts.push_back({slot, id, volume}); };
    links.seStop = [](int slot) { SoundLog::self()->stops.push_back(slot); };
    links.sePlay = [](int id, float) { SoundLog::self()->plays.push_back(id); };
    BranchLinks_Install(&links);
}

// The enemy manager's set-up (camera, player manager with both players in
// play, sound manager, frame scale 1) with bank 64, settings of aspect class
// 1 and a gun manager whose readings are set directly.
class BranchTest : public enemymgrtest::EnemyMgrTest {
protected:
    void SetUp() override
    {
        enemymgrtest::EnemyMgrTest::SetUp();
        if (HasFatalFailure())
            return;
        config_ = std::make_unique<guntest::ConfigScope>();
        aspect(1);
        const std::vector<uint8_t> bytes = bankbuild::pack(spriteBank());
        dir_.write(std::string(DataBankTypeTable[BRANCH_SPRITE_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(BRANCH_SPRITE_BANK);
        ASSERT_TRUE(DataMgr_IsLoadDataBank(BRANCH_SPRITE_BANK));
        gunRoot_ = new MlTask(&gunTasks_);
        gun_ = new_GunMgr(gunRoot_);
        ASSERT_EQ(pGunMgr, gun_);
        aimOff(0);
        aimOff(1);
        recordSounds(&sounds_);
    }
    void TearDown() override
    {
        delete branch_;
        branch_ = nullptr;
        BranchLinks_Install(nullptr);
        delete gunRoot_;
        gunRoot_ = nullptr;
        config_.reset();
        enemymgrtest::EnemyMgrTest::TearDown();
    }

    void aspect(int c) { (*config_)->aspectClass = c; }

    CBRANCH00* make(int paramA = 0)
    {
        SArticleCreateParam rec = arttest::record(7, ARTICLE_TYPE_BRANCH00);
        rec.param2 = paramA;
        branch_ = new CBRANCH00(root_, &rec, &slot_);
        return branch_;
    }
    // The branch's frame step.
    void frame() { branch_->Main(); }
    // Frames until the countdown runs.
    void toCountdown()
    {
        for (int i = 0; i < 40 && branch_->m_State == BRANCH_STATE_OPENING; i++)
            frame();
        ASSERT_EQ(branch_->m_State, BRANCH_STATE_COUNTDOWN);
    }

    // Player p's gun on the screen pixel (x, y) of 640 x 480, fired or not.
    void aimAt(int p, float x, float y, bool shot = false)
    {
        // (x, y) in the interface layout, which the gun's 0 to 255 span.
        float fx = 0.0f, fy = 0.0f;
        CsLayoutToScreen(x, y, 1.0f, 1.0f, &fx, &fy);
        gun_->input[p].x = uint8_t(std::lround(fx * CS_GUN_FULL_SCALE));
        gun_->input[p].y = uint8_t(std::lround(fy * CS_GUN_FULL_SCALE));
        gun_->input[p].offScreen = 0;
        players_->players[p]->shotThisFrame = shot ? 1 : 0;
    }
    // Player p's gun off the screen (its trigger may still be pulled).
    void aimOff(int p, bool shot = false)
    {
        gun_->input[p].offScreen = 1;
        players_->players[p]->shotThisFrame = shot ? 1 : 0;
    }
    // The panel of side s as drawn now (draw-queue entry 2 of player 3 + s).
    Rect panel(int s)
    {
        const CellSprite::TDRAWQUEUE* q = branch_->m_Sprite[BRANCH_SPRITE_PANEL0 + s].GetDrawQueue(BRANCH_PANEL_CELL);
        EXPECT_NE(q, nullptr);
        if (q == nullptr)
            return {};
        return {std::fmin(q->corner[0].x, q->corner[3].x), std::fmin(q->corner[0].y, q->corner[3].y),
                std::fmax(q->corner[0].x, q->corner[3].x), std::fmax(q->corner[0].y, q->corner[3].y)};
    }
    void aimAtPanel(int p, int s, bool shot = false) { aimAt(p, panel(s).cx(), panel(s).cy(), shot); }
    int bank(int sprite) { return branch_->m_Sprite[sprite].GetAnimBankNo(); }

    std::unique_ptr<guntest::ConfigScope> config_;
    MlTaskSystem gunTasks_;
    MlTask* gunRoot_ = nullptr;
    CGunMgr* gun_ = nullptr;
    CArticleBase* slot_ = nullptr;
    CBRANCH00* branch_ = nullptr;
};

}  // namespace branchtest
