// Test set-up of the last boss's first phase without a display: the effect
// players' fixture (data banks, kit heap, player manager) with bank 106
// ("lastboss01") and bank 317 ("ui_lastboss") written through the chunk
// archive: the boss, chain, body, core and attached models, motions of known
// end frames, one small effect package per effect item, and the markers' and
// damage sprites' scenes and crops. A sound manager with real slot flags
// and the sounds the phase plays recorded.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/app/sound_mgr.h"
#include "game/minigame/lastboss/lb_boss.h"
#include "game/minigame/lastboss/lb_star.h"
#include "game/minigame/mini_game.h"
#include "tests/common/bank_builder.h"
#include "tests/game/acr_play_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/motion_bank_writer.h"
#include "tests/graphics/nn_model_file.h"

namespace lb1test {

constexpr int kBank = 106;
constexpr int kSpriteBank = 317;

// Motion end frames (every motion starts at frame 0).
constexpr float kEntranceEnd = 200;  // 36
constexpr float kPauseEnd = 40;      // 35
constexpr float kWalkEnd = 60;       // 38 approach, 39 retreat
constexpr float kHurtEnd = 100;      // 34
constexpr float kAttackEnd[3] = {120, 80, 150};  // 37, 43, 33
constexpr float kWalkStep = 100;     // node 4 moves this far along z over a walk loop
constexpr float kBodyEnd[2] = {30, 20};                // 50, 44
constexpr float kChainEnd[5] = {100, 30, 40, 50, 200};  // 45 to 49
constexpr float kCoreEnd = 10;                          // 51
// Bank 317 sprites.
constexpr int32_t kHpBarEnd = 100;
constexpr int32_t kMarkerEnd = 30;

constexpr int kBossNodes = 100;
constexpr float kHeadY = 40;
constexpr int kChainNodes = 11;

// A model whose nodes all hang from node 0; node n lies at at(n).
template <class F>
std::vector<uint8_t> modelChunk(int nodes, F at)
{
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodeSpecs;
    nodeSpecs.push_back({-1, {0, 0, 0}, {0, 0, 0}, one});
    for (int n = 1; n < nodes; n++)
        nodeSpecs.push_back({0, at(n), {0, 0, 0}, one});
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodeSpecs, 0, true, 0.5f));
    return banktest::izChunk("HMDL", f.build());
}

// Boss node n: the head (99) at y kHeadY, node 4 at the origin (its walk
// moves it), others spread along y.
inline NNS_VEC3 bossNode(int n)
{
    if (n == LB_BOSS_HEAD_NODE)
        return {0, kHeadY, 0};
    if (n == LB_BOSS_WALK_NODE)
        return {0, 0, 0};
    return {0, float(n % 10), 0};
}
// Chain node n (and body node n) lies n along x.
inline NNS_VEC3 chainNode(int n) { return {float(n), 1, 0}; }

// A motion over [0, end] moving node `node` along z from 0 to dz at end - 1.
inline std::vector<uint8_t> walk(float end, int node, float dz)
{
    return motiontest::motionChunk({{NNE_SMOTTYPE_TRANSLATION_Z, node, {{0.0f, 0.0f}, {end - 1.0f, dz}}}}, 0.0f,
                                   end);
}
inline std::vector<uint8_t> still(float end) { return walk(end, 1, 0.0f); }

inline cstest::Scene markerScene(int32_t end, int banks)
{
    return uitest::spriteScene(1, std::vector<int32_t>(size_t(banks), end));
}

// Bank 106: effect packages in items 0 to 13 with their resources in 14 to
// 27, the models (objects 0 attached, 1 boss, 2 core, 3 chain, 4 body) in
// items 28 to 32, the motions in 33 to 51. The builder lets a test replace
// entries before the bank is written.
inline bankbuild::BankBuilder bossBank()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i < 14; i++) {
        b.raw(i, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1.0f))));
        b.raw(i + 14, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    b.raw(28, modelChunk(4, chainNode));
    b.raw(29, modelChunk(kBossNodes, bossNode));
    b.raw(30, modelChunk(4, chainNode));
    b.raw(31, modelChunk(kChainNodes, chainNode));
    b.raw(32, modelChunk(4, chainNode));
    b.raw(36, still(kEntranceEnd));
    b.raw(35, still(kPauseEnd));
    b.raw(38, walk(kWalkEnd, LB_BOSS_WALK_NODE, kWalkStep));
    b.raw(39, walk(kWalkEnd, LB_BOSS_WALK_NODE, -kWalkStep));
    b.raw(34, still(kHurtEnd));
    b.raw(37, still(kAttackEnd[0]));
    b.raw(43, still(kAttackEnd[1]));
    b.raw(33, still(kAttackEnd[2]));
    b.raw(50, still(kBodyEnd[0]));
    b.raw(44, still(kBodyEnd[1]));
    for (int s = 0; s < 5; s++)
        b.raw(45 + s, still(kChainEnd[s]));
    b.raw(51, still(kCoreEnd));
    for (int i : {40, 41, 42})
        b.raw(i, still(10));
    return b;
}
inline std::vector<uint8_t> bossBankBytes() { return bossBank().build(); }

// Bank 317: crops 19 and 21, the HP bar (2), the markers (13) and the
// damage sprites' scenes (7, 10).
inline std::vector<uint8_t> spriteBankBytes()
{
    bankbuild::BankBuilder b;
    for (int e : {19, 21})
        b.crops(e, {uitest::pictureCrops()});
    b.scene(2, markerScene(kHpBarEnd, 1));
    b.scene(13, markerScene(kMarkerEnd, 3));
    b.scene(7, markerScene(20, 10));
    b.scene(10, markerScene(20, 10));
    b.scene(26, bankbuild::placeholderScene());
    return b.build();
}

inline ::testing::AssertionResult near3(const KfVectorNNGL& v, double x, double y, double z, double tol = 1e-3)
{
    if (std::fabs(v.x - x) <= tol && std::fabs(v.y - y) <= tol && std::fabs(v.z - z) <= tol)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << v.x << ", " << v.y << ", " << v.z << "), want (" << x << ", "
                                         << y << ", " << z << ")";
}

// What was played: slot -1 is the first free slot.
struct Sound {
    int slot, id;
};
inline std::vector<Sound>& sounds()
{
    static std::vector<Sound> v;
    return v;
}
inline std::vector<int>& stops()
{
    static std::vector<int> v;
    return v;
}

class LastBoss1Test : public acrtest::AcrPlayTest {
protected:
    void SetUp() override
    {
        AcrPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBytes(kBank, bossBankBytes());
        writeBytes(kSpriteBank, spriteBankBytes());
        sounds().clear();
        stops().clear();
        MiniGameCalls c = {};
        c.seStart = [](int slot, int id, float) { sounds().push_back({slot, id}); };
        c.seStop = [](int slot) { stops().push_back(slot); };
        MiniGame_SetCalls(&c);
        sound_ = new CSoundMgr{};
        pSoundMgr = sound_;
    }
    void TearDown() override
    {
        boss_ = SharedPointer<C_lb_boss>();
        star_ = SharedPointer<C_lb_star>();
        pSoundMgr = nullptr;
        delete sound_;
        MiniGame_SetCalls(nullptr);
        AcrPlayTest::TearDown();
    }

    void writeBytes(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        load(bank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }

    C_lb_boss& boss()
    {
        if (!boss_)
            boss_ = ObjectFactory::GetObject<C_lb_boss>();
        return *boss_;
    }
    C_lb_star& star()
    {
        if (!star_)
            star_ = ObjectFactory::GetObject<C_lb_star>();
        return *star_;
    }
    // One boss frame as the controller runs it.
    void bossFrame()
    {
        C_lb_boss& b = boss();
        b.active = 1;
        b.boss_state_control();
        b.boss_elf_control();
        b.refresh_nodes();
        b.hp_bar_cal();
    }
    // Boss frames until its state is s (at most `limit`); the frames run.
    int bossUntil(int s, int limit = 2000)
    {
        int n = 0;
        while (boss().state != s && n < limit) {
            bossFrame();
            n++;
        }
        EXPECT_EQ(boss().state, s) << "not reached in " << limit << " frames";
        return n;
    }
    void starFrame()
    {
        star().active = 1;
        star().main();
    }

    // Effect players of an id in the manager's slots.
    int effects(int id) const
    {
        int n = 0;
        for (CAcrPlayBase* p : mgr_->slots)
            n += p != nullptr && p->param.id == id ? 1 : 0;
        return n;
    }
    static int played(int id)
    {
        return int(std::count_if(sounds().begin(), sounds().end(), [id](const Sound& s) { return s.id == id; }));
    }
    static bool playedIn(int slot, int id)
    {
        return std::any_of(sounds().begin(), sounds().end(),
                           [&](const Sound& s) { return s.slot == slot && s.id == id; });
    }

    CSoundMgr* sound_ = nullptr;
    SharedPointer<C_lb_boss> boss_;
    SharedPointer<C_lb_star> star_;
};

}  // namespace lb1test
