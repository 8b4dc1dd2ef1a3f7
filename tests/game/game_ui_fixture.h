// The in-game interface task over its banks, without a display: bank 112
// "minigameui" and bank 68 "gameover" written with the bank builder, every
// element entry a one-cell scene whose animation banks have known end
// frames and whose cell shows a picture of its own (crop `picture` of
// picture 0, told apart by the crop's left edge), the task under a task
// system, and the sound effects the elements play recorded.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "cabinet/game_io/credit_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/hud/game_ui.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "toolkit/task/ml_task.h"

namespace uitest {

// Crop ids 1 to kPictureNum; crop k's left edge is k / kPictureNum.
constexpr int kPictureNum = 200;

inline cstest::CropList pictureCrops()
{
    cstest::CropList list{0, "ui", {}};
    for (int k = 1; k <= kPictureNum; k++)
        list.crops.push_back({k, float(k) / kPictureNum, 0.0f, float(k) / kPictureNum, 1.0f});
    return list;
}

// The picture a drawn cell shows, from its crop's left edge.
inline int pictureOf(float left) { return int(std::lround(left * kPictureNum)); }

// A one-cell sprite scene showing `picture`, with `banks` banks ending at ends[b].
inline cstest::Scene spriteScene(int picture, const std::vector<int32_t>& ends)
{
    return bankbuild::cellScene({{20.0f, 20.0f, 16, 16, uint16_t(picture)}}, ends, int(ends.size()));
}

// A scene of `cells` cells whose first `shared` banks animate cells 0 to
// shared - 1 (showing `picture`), while bank c of the others animates cell c
// alone, whose picture at frame f is f + 1 (so a digit d shows d + 1). The
// result panel (29 banks, 5 shared) and its banner (5 banks, 3 shared) are
// made so.
inline cstest::Scene digitScene(int cells, int shared, int picture, int32_t sharedEnd)
{
    constexpr int kFrames = 31;
    std::vector<bankbuild::Cell> list;
    for (int c = 0; c < cells; c++)
        list.push_back({float(10 * c), 40.0f, 8, 8, uint16_t(c < shared ? picture : 1)});
    cstest::Scene s = bankbuild::cellScene(list, {sharedEnd}, cells);
    cstest::Family& f = s.families[0];
    for (int c = shared; c < cells; c++) {
        f.faces[size_t(c)].patterns.clear();
        for (int k = 1; k <= kFrames; k++)
            f.faces[size_t(c)].patterns.push_back({0, uint16_t(k)});
    }
    for (int b = 0; b < cells; b++) {
        cstest::Bank& bank = s.banks[size_t(b)];
        std::vector<cstest::Motion> kept;
        for (int c = 0; c < cells; c++) {
            if (b < shared ? c >= shared : c != b)
                continue;
            cstest::Motion m = bank.motions[size_t(c)];
            if (b >= shared) {
                m.tracks[cstest::T_PATTERN].keys.clear();
                for (int frame = 0; frame < kFrames; frame++)
                    m.tracks[cstest::T_PATTERN].keys.push_back(cstest::ikey(2, frame, frame));
            }
            kept.push_back(m);
        }
        bank.motions = kept;
        if (b >= shared)
            bank.end = kFrames;
    }
    return s;
}

// Pictures and end frames of the element entries.
enum : int {
    PIC_BLACK_FIRST = 101,
    PIC_BLACK_SECOND_1,
    PIC_BLACK_SECOND_2,
    PIC_BLACK_THIRD,
    PIC_DARK,
    PIC_CONTINUE_BANNER,
    PIC_CONTINUE_DIALOG,
    PIC_CONTINUE_P1,
    PIC_CONTINUE_P2,
    PIC_CONTINUE_SHARED,
    PIC_GAMEOVER_FIRST,
    PIC_GAMEOVER_MAIN,
    PIC_RESULT_PANEL,
    PIC_RESULT_BANNER,
    PIC_RESULT_TOP,
};

constexpr int32_t kBlackFirstLoopEnd = 30;    // bank 0
constexpr int32_t kBlackFirstEnd = 200;       // bank 1, past the cue at 135
constexpr int32_t kDarkEnd = 20;
constexpr int32_t kCountDownEnd = 300;        // banks 0 and 1
constexpr int32_t kCountDownLoopEnd = 40;     // bank 2
constexpr int32_t kBannerEnd = 2400;
constexpr int32_t kGameOverMainEnd = 90;
constexpr int32_t kGameOverFirstEnd = 50;
constexpr int32_t kPanelEnd = 60;

// Bank 112 with the entries of the black, dark, continue and result-panel
// elements; later elements add theirs to the same builder.
inline void addInterfaceEntries(bankbuild::BankBuilder& b)
{
    const std::vector<cstest::CropList> crops = {pictureCrops()};
    for (int entry : {214, 216, 200, 218, 209})
        b.crops(entry, crops);
    b.scene(193, spriteScene(PIC_BLACK_FIRST, {kBlackFirstLoopEnd, kBlackFirstEnd}));
    b.scene(63, spriteScene(PIC_BLACK_SECOND_1, {60}));
    b.scene(64, spriteScene(PIC_BLACK_SECOND_2, {60}));
    b.scene(196, spriteScene(PIC_BLACK_THIRD, {60}));
    b.scene(87, spriteScene(PIC_DARK, {kDarkEnd}));
    b.scene(71, spriteScene(PIC_CONTINUE_BANNER, {kBannerEnd}));
    b.scene(142, spriteScene(PIC_CONTINUE_DIALOG, {30}));
    b.scene(183, spriteScene(PIC_CONTINUE_P1, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(184, spriteScene(PIC_CONTINUE_P2, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(182, spriteScene(PIC_CONTINUE_SHARED, {kCountDownEnd, kCountDownEnd, kCountDownLoopEnd}));
    b.scene(48, digitScene(29, 5, PIC_RESULT_PANEL, kPanelEnd));
    b.scene(49, digitScene(5, 3, PIC_RESULT_BANNER, kPanelEnd));
    b.scene(51, spriteScene(PIC_RESULT_TOP, {60, 60, 60}));
    // The texture entries stay placeholders: their crops get no texture.
    b.scene(243, bankbuild::placeholderScene());
}

inline void addGameOverEntries(bankbuild::BankBuilder& b)
{
    b.crops(2, {pictureCrops()});
    b.scene(0, spriteScene(PIC_GAMEOVER_MAIN, {kGameOverMainEnd}));
    b.scene(1, spriteScene(PIC_GAMEOVER_FIRST, {kGameOverFirstEnd}));
    b.scene(3, bankbuild::placeholderScene());
}

// Sound effects played by the elements.
struct Played {
    int id;
    float volume;
};

inline std::vector<Played>& played()
{
    static std::vector<Played> list;
    return list;
}

inline void recordSe(int id, float volume) { played().push_back({id, volume}); }

inline std::vector<int> playedIds()
{
    std::vector<int> ids;
    for (const Played& p : played())
        ids.push_back(p.id);
    return ids;
}

// The picture drawn by each in-use, visible cell of a sprite's draw queue.
inline int queuedPicture(CCsPlayer* sprite, int cell)
{
    const CellSprite::TDRAWQUEUE* q = sprite->GetDrawQueue(cell);
    if (q == nullptr || !q->inUse)
        return -1;
    return pictureOf(q->crop.left);
}

// The task over banks 112 and 68 loaded (both unless a test asks otherwise).
class GameUITest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        BankTest::SetUp();
        if (HasFatalFailure())
            return;
        bankbuild::BankBuilder ui;
        addInterfaceEntries(ui);
        const std::vector<uint8_t> uiBytes = ui.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK].name) + ".bnk", uiBytes.data(), uiBytes.size());
        bankbuild::BankBuilder over;
        addGameOverEntries(over);
        const std::vector<uint8_t> overBytes = over.build();
        dir_.write(std::string(DataBankTypeTable[GAMEUI_BANK_GAMEOVER].name) + ".bnk", overBytes.data(),
                   overBytes.size());
        if (loadBanks()) {
            load(GAMEUI_BANK);
            load(GAMEUI_BANK_GAMEOVER);
            ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK), ui.count());
            ASSERT_EQ(CDataManager::GetDataNum(GAMEUI_BANK_GAMEOVER), over.count());
        }
        played().clear();
        GameUI_SetSePlayer(&recordSe);
        root_ = new MlTask(&system_);
        ui_ = new_GameUI(root_);
    }
    void TearDown() override
    {
        system_.KillAllTask();
        system_.ExecCleanUp();
        EXPECT_EQ(g_pGameUI, nullptr);
        idle_.KillAllTask();
        idle_.ExecCleanUp();
        pCreditMgr = nullptr;
        pGameMgr = nullptr;
        GameUI_SetSePlayer(nullptr);
        BankTest::TearDown();
    }
    virtual bool loadBanks() const { return true; }

    // One frame of the task system.
    void frame()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        system_.ExecCleanUp();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }

    // A credit manager and a game manager that the elements read; they sit
    // in a task system that never runs.
    CCreditMgr* credit()
    {
        if (pCreditMgr == nullptr)
            pCreditMgr = new CCreditMgr(idleRoot());
        return pCreditMgr;
    }
    CGameMgr* gameMgr()
    {
        if (pGameMgr == nullptr)
            new CGameMgr(idleRoot());
        return pGameMgr;
    }
    MlTask* idleRoot()
    {
        if (idleRoot_ == nullptr)
            idleRoot_ = new MlTask(&idle_);
        return idleRoot_;
    }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CGameUI* ui_ = nullptr;
    MlTaskSystem idle_;
    MlTask* idleRoot_ = nullptr;
};

}  // namespace uitest

namespace uitest {

// Streams the elements start (channel or port, id), for a test that installs
// recordStream where the element starts its streams.
struct Stream {
    int channel;
    int id;
};

inline std::vector<Stream>& streams()
{
    static std::vector<Stream> list;
    return list;
}

inline void recordStream(int channel, int id) { streams().push_back({channel, id}); }

}  // namespace uitest

namespace uitest {

// Writes a bank made with the bank builder under the bank's file name.
inline void writeBuiltBank(testenv::TempDir& dir, int bank, const bankbuild::BankBuilder& b)
{
    const std::vector<uint8_t> bytes = b.build();
    dir.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
}

}  // namespace uitest
