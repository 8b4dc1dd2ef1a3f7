// Test set-up of the last boss's third phase without a display: the effect
// players' fixture with bank 109 ("lastboss03") and bank 317 ("ui_lastboss")
// written through the chunk archive (the boss model with the nodes the phase
// reads, a sub-model, three sky models, motions of known lengths, one small
// effect package per effect item, camera motions, and the sprites' scenes
// and crops), the camera set with render layer 5's camera looking down -z
// from (0, 200, 0), a sound manager with real slot flags, the sounds the
// phase plays recorded, and an owner task.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_boss.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/lastboss/lb3_tables.h"
#include "game/minigame/mini_game.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_camera.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/lastboss1_fixture.h"

namespace lb3test {

constexpr int kBank = 109;
constexpr int kSpriteBank = 317;

// Motion end frames (every motion starts at 0).
constexpr float kRiseEnd = 100;     // 52: rise, hover, fall
constexpr float kCircleEnd = 700;   // 51
constexpr float kChargeEnd[3] = {700, 450, 700};  // 48, 49, 50
constexpr float kIceEnd = 200;      // 56
constexpr float kKickEnd = 60;      // 57, 58
constexpr float kDownEnd = 60;      // 54
constexpr float kFinalAtkEnd = 300; // 59
constexpr float kSwingEnd = 200;    // 60
constexpr float kFinalEnd = 100;    // 61
constexpr float kCamEnd[3] = {50, 60, 70};  // camera motions 40, 41, 42
// Sprite ends.
constexpr int32_t kCutInEnd = 500;
constexpr int32_t kHitEnd = 20;
constexpr int32_t kMarkEnd = 30;

// Boss nodes: node 6 above the origin, a body node out to the side, the
// fire node 23 out to the other side; the weak point (107) and all others
// at the origin.
constexpr float kNode6Y = 5;
constexpr int kBodyNode = 50;
constexpr float kBodyX = 100;
constexpr float kFireX = -100;
inline NNS_VEC3 bossNode(int n)
{
    if (n == 6)
        return {0, kNode6Y, 0};
    if (n == kBodyNode)
        return {kBodyX, 0, 0};
    if (n == 23)
        return {kFireX, 0, 0};
    return {0, 0, 0};
}
inline NNS_VEC3 origin(int) { return {0, 0, 0}; }

inline std::vector<uint8_t> bossBankBytes()
{
    bankbuild::BankBuilder b;
    for (int i = 0; i < 20; i++) {
        b.raw(i, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1.0f))));
        b.raw(i + 20, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    }
    // Items 40 to 42: camera motions; 43 to 47: objects 0 (boss), 1 (sub), 2 to 4 (sky).
    for (int i = 0; i < 3; i++)
        b.raw(40 + i, camtest::motionImage({kCamEnd[i], 0, 10, 200, 0, 0, 200, -100}));
    b.raw(43, lb1test::modelChunk(108, bossNode));
    b.raw(44, lb1test::modelChunk(2, origin));
    for (int i = 45; i <= 47; i++)
        b.raw(i, lb1test::modelChunk(2, origin));
    b.raw(48, lb1test::still(kChargeEnd[0]));
    b.raw(49, lb1test::still(kChargeEnd[1]));
    b.raw(50, lb1test::still(kChargeEnd[2]));
    b.raw(51, lb1test::still(kCircleEnd));
    b.raw(52, lb1test::still(kRiseEnd));
    b.raw(53, lb1test::still(10));
    b.raw(54, lb1test::still(kDownEnd));
    b.raw(55, lb1test::still(10));
    b.raw(56, lb1test::still(kIceEnd));
    b.raw(57, lb1test::still(kKickEnd));
    b.raw(58, lb1test::still(kKickEnd));
    b.raw(59, lb1test::still(kFinalAtkEnd));
    b.raw(60, lb1test::still(kSwingEnd));
    b.raw(61, lb1test::still(kFinalEnd));
    return b.build();
}

inline std::vector<uint8_t> spriteBankBytes()
{
    bankbuild::BankBuilder b;
    for (int e : {19, 20, 21})
        b.crops(e, {uitest::pictureCrops()});
    b.scene(2, lb1test::markerScene(100, 1));
    b.scene(13, lb1test::markerScene(kMarkEnd, 1));
    b.scene(4, lb1test::markerScene(kCutInEnd, 8));
    for (int e : {7, 9, 10, 12})
        b.scene(e, lb1test::markerScene(kHitEnd, 10));
    for (int e : {24, 25, 26})
        b.scene(e, bankbuild::placeholderScene());
    return b.build();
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

inline KfVectorNNGL pt(float x, float y, float z) { return KfVectorPoint(x, y, z); }

class LastBoss3Test : public acrtest::AcrPlayTest {
protected:
    void SetUp() override
    {
        AcrPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBytes(kBank, bossBankBytes());
        writeBytes(kSpriteBank, spriteBankBytes());
        sounds().clear();
        MiniGameCalls c = {};
        c.seStart = [](int slot, int id, float) { sounds().push_back({slot, id}); };
        MiniGame_SetCalls(&c);
        sound_ = new CSoundMgr{};
        sound_->bgmFactor = 1.0f;
        pSoundMgr = sound_;
        pFrameRateMgr = &rate_;
        rate_.frameScale = 1.0f;
        CamMgrInit();
        HyCamera* cam = g_CamMgr->GetCamera(5);
        const KfVectorNNGL p = pt(0, 200, 0), t = pt(0, 200, -100), u = KfVectorDirection(0, 1, 0);
        cam->SetPosition(&p);
        cam->SetTarget(&t);
        cam->SetUpVector(&u);
        owner_ = new CMiniGame(root_, 29, 0, 0);
        g_fR = 0;
        g_kickTime = 0;
    }
    void TearDown() override
    {
        lb3::SetRandom(nullptr);
        ctrl_.reset();
        freeBalls();
        boss_.reset();
        ice_.reset();
        CamMgrExit();
        pFrameRateMgr = nullptr;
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

    // A boss after Init with a ball list and an ice ball of the test's.
    CBOSS03& boss()
    {
        if (!boss_) {
            boss_ = std::make_unique<CBOSS03>();
            boss_->Init();
            boss_->fireBalls = &balls_;
            ice().Init();
            boss_->iceBall = &ice();
            boss_->cameraPos = pt(0, 200, 0);
        }
        return *boss_;
    }
    CIceBall& ice()
    {
        if (!ice_)
            ice_ = std::make_unique<CIceBall>();
        return *ice_;
    }
    // One boss frame: Update, then the motion frame's advance of Draw.
    void bossFrame()
    {
        boss().Update();
        boss().motionFrame += rate_.frameScale * (boss().state == BS_CHARGE_B ? 0.6f : 1.0f);
    }
    int bossUntil(int s, int limit = 3000)
    {
        int n = 0;
        while (boss().state != s && n < limit) {
            bossFrame();
            n++;
        }
        EXPECT_EQ(boss().state, s) << "not reached in " << limit << " frames";
        return n;
    }
    // Puts the boss into state s on its next Update.
    void enterState(int s)
    {
        boss().hp = 100;
        boss().alive = 1;
        boss().nextState = s;
        boss().Update();
        ASSERT_EQ(boss().state, s);
    }

    CLastBoss03& ctrl(int playerMode = 0, int level = 0)
    {
        if (!ctrl_) {
            owner_->playerMode = static_cast<int8_t>(playerMode);
            owner_->level = static_cast<int8_t>(level);
            ctrl_ = std::make_unique<CLastBoss03>(owner_);
            ctrl_->Init();
        }
        return *ctrl_;
    }

    int effects(int id) const
    {
        int n = 0;
        for (CAcrPlayBase* p : mgr_->slots)
            n += p != nullptr && p->param.id == id && !p->IsKilled() ? 1 : 0;
        return n;
    }
    static int played(int id)
    {
        return int(std::count_if(sounds().begin(), sounds().end(), [id](const Sound& s) { return s.id == id; }));
    }
    void freeBalls()
    {
        for (CObjectBoss3* b : balls_)
            delete b;
        balls_.clear();
    }

    CSoundMgr* sound_ = nullptr;
    CFrameRateMgr rate_{};
    CMiniGame* owner_ = nullptr;
    Lb3BallList balls_;
    std::unique_ptr<CIceBall> ice_;
    std::unique_ptr<CBOSS03> boss_;
    std::unique_ptr<CLastBoss03> ctrl_;
};

}  // namespace lb3test
