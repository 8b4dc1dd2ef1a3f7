// The last boss's third phase on the headless display with flat test data:
// the boss (a blue quad) drawn at its position with its motion advanced, its
// weak-point mark and hp gauge queued on layer 16 at the weak point's
// projection, fire-ball sprites, and the controller's draw of a battle frame,
// of a cut-in and of the won phase.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_boss.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/mini_game.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/common/bank_builder.h"
#include "tests/common/test_env.h"
#include "tests/game/article_fixture.h"
#include "tests/game/game_ui_bank.h"
#include "tests/game/lastboss1_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace {

// Writes three small banks to a temporary folder, loads them through the file server and the job
// queue, and then checks drawing by the number of entries queued on a layer: models on layer 5,
// sprites on layer 16. Tests clear the layers before the draw they measure, as entries add up
// until then. The first test also renders and looks at the pixels. Camera 5 stands at (0, 200, 0)
// and looks along -z, so expected screen positions can be worked out by hand.
constexpr int kBossBank = 109;
constexpr int kSpriteBank = 317;
constexpr int kEndBank = 105;

class LastBoss3DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    // The order matters: the file server and its data root come first, then the job and data
    // managers, and only then the banks, whose loading needs all of these.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        IzFileServerInitLibrary();
        ASSERT_EQ(IzFileServerInit(), 1);
        ASSERT_EQ(IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir_.path() + "/").c_str(), 0), 1);
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        const auto quad = arttest::quadModelChunk();
        bankbuild::BankBuilder boss;
        boss.raw(43, quad);
        for (int i = 44; i <= 47; i++)
            boss.raw(i, lb1test::modelChunk(2, [](int) { return NNS_VEC3{0, 0, 0}; }));
        for (int item = 48; item <= 61; item++)
            boss.raw(item, lb1test::still(item == 49 ? 450.0f : 700.0f));
        write(kBossBank, boss.build());
        bankbuild::BankBuilder sprites;
        for (int e : {19, 20, 21})
            sprites.crops(e, {uitest::pictureCrops()});
        sprites.scene(2, uitest::spriteScene(2, {100}));
        sprites.scene(13, uitest::spriteScene(1, {30}));
        sprites.scene(4, uitest::spriteScene(3, std::vector<int32_t>(8, 500)));
        for (int e : {7, 9, 10, 12})
            sprites.scene(e, uitest::spriteScene(4, std::vector<int32_t>(10, 20)));
        for (int e : {24, 25, 26})
            sprites.scene(e, bankbuild::placeholderScene());
        write(kSpriteBank, sprites.build());
        write(kEndBank, banktest::archive({{quad, quad, quad}}));
        mgtest::Calls::current() = &calls_;
        const MiniGameCalls recording = mgtest::recordingCalls();
        MiniGame_SetCalls(&recording);
        root_ = new MlTask(&tasks_);
        // Draw scales its frame advance by this manager's frameScale; at 1 a draw counts as one
        // frame.
        pFrameRateMgr = &rate_;
        rate_.frameScale = 1.0f;
        HyCamera* cam = g_CamMgr->GetCamera(5);
        const KfVectorNNGL p = KfVectorPoint(0, 200, 0), t = KfVectorPoint(0, 200, -100),
                           u = KfVectorDirection(0, 1, 0);
        cam->SetPosition(&p);
        cam->SetTarget(&t);
        cam->SetUpVector(&u);
    }
    // The controller and the boss go first, while the banks and managers they were built on still
    // exist. Freeing the banks is a queued request, so the Flush has to run before the managers
    // are finished, and these are taken down in the reverse order of SetUp.
    void TearDown() override
    {
        ctrl_.reset();
        boss_.reset();
        pFrameRateMgr = nullptr;
        delete root_;
        MiniGame_SetCalls(nullptr);
        mgtest::Calls::current() = nullptr;
        g_pJobMgr->ReqFreeAllDataBank();
        g_pJobMgr->Flush();
        DataMgr_Finish();
        JobMgr_Finish();
        IzFileServerFinish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // The file is named after the bank's row in DataBankTypeTable, so that the loader finds it by
    // number. The Flush carries out the queued request, so the bank is ready on return.
    void write(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
        g_pJobMgr->Flush();
        ASSERT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    }
    // Made on first use, after SetUp has loaded the banks that Init draws on. A test that works on
    // the controller's own boss does not create this one.
    CBOSS03& boss()
    {
        if (!boss_) {
            boss_ = std::make_unique<CBOSS03>();
            boss_->Init();
        }
        return *boss_;
    }
    int entries(int layer) const { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    void clearEntries()
    {
        for (int n : {5, 15, 16})
            g_EnvMgr->GetEnv(n)->_cleanupEntry();
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }

    testenv::TempDir dir_;
    mgtest::Calls calls_;
    MlTask* root_ = nullptr;
    CFrameRateMgr rate_{};
    std::unique_ptr<CBOSS03> boss_;
    std::unique_ptr<CLastBoss03> ctrl_;
};

// The boss stands left of the camera's axis, at x -6, so that its picture and the mirrored spot on
// the right can be told apart by colour.
TEST_F(LastBoss3DisplayTest, BossIsDrawnAtItsPositionAndAdvancesItsMotion)
{
    boss().nextState = BS_HOVER;
    boss().Update();
    // Placed by hand after the Update that enters the state; UpdateTarget then projects the mark
    // again from the new weak point.
    boss().position = KfVectorPoint(-6, 196, -30);
    boss().weakPointPos = boss().position;
    boss().UpdateTarget();
    const auto centre = layerdisplay::projectOnCamera(5, -6, 196, -30);
    // The projection is in a picture of 640 x 480 and the mark in one of 1360 x 768 with y counted
    // from the other edge. The middle, (320, 240), becomes (680, 384). Depth is not projected and
    // keeps the world value -30.
    EXPECT_NEAR(boss().markScreenPos.x, centre.first * 1360.0f / 640.0f, 2.0f);
    EXPECT_NEAR(boss().markScreenPos.y, (480 - centre.second) * 768.0f / 480.0f, 2.0f);
    EXPECT_FLOAT_EQ(boss().markScreenPos.z, -30.0f);
    clearEntries();
    const float frame = boss().motionFrame;
    g_EnvMgr->SetEnv(5);
    boss().Draw();
    EXPECT_GT(entries(5), 0);
    EXPECT_EQ(entries(16), 2) << "the mark and the gauge";
    EXPECT_FLOAT_EQ(boss().motionFrame, frame + 1);
    render();
    EXPECT_TRUE(blue(centre.first, centre.second));
    EXPECT_FALSE(blue(layerdisplay::kLayerWidth - centre.first, centre.second)) << "nothing elsewhere";
    HySystemEndFrame();
    clearEntries();
    // The slow charge advances its frame by 0.6; the scale counts.
    boss().state = BS_CHARGE_B;
    rate_.frameScale = 2.0f;
    const float before = boss().motionFrame;
    boss().Draw();
    EXPECT_FLOAT_EQ(boss().motionFrame, before + 1.2f);
    rate_.frameScale = 1.0f;
    clearEntries();
}

// In BS_CIRCLE a hidden mark takes the gauge with it, while in BS_HOVER one of the two sprites
// stays.
TEST_F(LastBoss3DisplayTest, MarkAndGaugeHideByState)
{
    boss().nextState = BS_CIRCLE;
    boss().Update();
    const struct {
        int state;
        int hidden;
        int sprites;
    } cases[] = {{BS_CIRCLE, 1, 0}, {BS_CIRCLE, 0, 2}, {BS_HOVER, 1, 1}, {BS_HOVER, 0, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " hidden " << c.hidden);
        // No Update follows, since the state logic sets markHidden itself and would overwrite the
        // case.
        boss().state = c.state;
        boss().markHidden = static_cast<uint8_t>(c.hidden);
        clearEntries();
        boss().Draw();
        EXPECT_EQ(entries(16), c.sprites);
    }
    clearEntries();
}

// Lacking either the model or the motion, Draw must queue nothing and leave motionFrame where it
// is. Both pointers are put back after each pass, so the second pass lacks the motion alone.
TEST_F(LastBoss3DisplayTest, NothingIsDrawnWithoutModelOrMotion)
{
    boss().Update();
    for (int which = 0; which < 2; which++) {
        SCOPED_TRACE(which);
        HyObject3D* model = boss().model;
        HyMotion* motion = boss().motion;
        if (which == 0)
            boss().model = nullptr;
        else
            boss().motion = nullptr;
        const float frame = boss().motionFrame;
        clearEntries();
        boss().Draw();
        EXPECT_EQ(entries(5), 0);
        EXPECT_EQ(entries(16), 0);
        EXPECT_FLOAT_EQ(boss().motionFrame, frame);
        boss().model = model;
        boss().motion = motion;
    }
}

// Start and target share the camera's x and y, so the ball stays on the view axis and its sprite
// belongs at the middle of 1360 x 768. The one Update is needed to fill screenPos.
TEST_F(LastBoss3DisplayTest, FlyingFireBallSpriteAtItsScreenPosition)
{
    CFireBall ball(KfVectorPoint(0, 200, -500), KfVectorPoint(0, 200, -100), nullptr, nullptr);
    ball.Update();
    EXPECT_NEAR(ball.screenPos.x, 680.0f, 2.0f) << "straight ahead: the middle of 1360";
    EXPECT_NEAR(ball.screenPos.y, 384.0f, 2.0f);
    clearEntries();
    ball.Draw();
    EXPECT_EQ(entries(16), 1);
    ball.state = FB_BROKEN;
    clearEntries();
    ball.Draw();
    EXPECT_EQ(entries(16), 0) << "a broken ball shows its trunk only";
    clearEntries();
}

TEST_F(LastBoss3DisplayTest, ControllerDrawsBattleCutInAndTheWonPhase)
{
    CMiniGame owner(root_, 29, 2, 0);
    ctrl_ = std::make_unique<CLastBoss03>(&owner);
    ctrl_->Init();
    CLastBoss03& c = *ctrl_;
    // What the camera and the sky queue by themselves, and the boss.
    clearEntries();
    c.cameraCtrl->DrawLastBoss03();
    c.sky->Draw();
    // Serves as the base for the later counts, so they hold whatever number of entries the camera
    // and the sky add.
    const int skyEntries = entries(5);
    ASSERT_GE(skyEntries, 3) << "the sky's three layers";
    // Cut-in: only the sky in layer 5; the cut-in sprite is queued by the logic.
    clearEntries();
    // Main queues the cut-in sprite during the logic step, and the count after Draw is still 1, so
    // Draw must not queue it a second time.
    c.Main();
    EXPECT_EQ(entries(16), 1) << "the cut-in";
    c.Draw();
    EXPECT_EQ(entries(5), skyEntries);
    EXPECT_EQ(entries(16), 1);
    // Battle: sky, boss, hit and overlay sprites of both sides, fire balls.
    c.gameState = c.nextGameState = GS_BATTLE;
    c.boss->nextState = BS_HOVER;
    c.boss->Update();
    clearEntries();
    c.boss->Draw();
    // The boss's share is measured alone first, to be added to that of the sky in the check of the
    // whole frame.
    const int bossEntries = entries(5);
    ASSERT_GT(bossEntries, 0);
    c.boss->node6Pos = KfVectorPoint(0, 200, -600);
    c.boss->CraeteFireBall(0);
    // Each ball needs an Update before it is drawn, as its sprite is placed by the screen position
    // worked out there.
    for (CObjectBoss3* o : c.fireBalls)
        static_cast<CFireBall*>(o)->Update();
    c.HitSequence(LB3_HIT_ATTACK);
    clearEntries();
    c.Draw();
    EXPECT_GE(entries(5), skyEntries + bossEntries) << "the sky and the boss";
    EXPECT_EQ(entries(16), 2 + 4 + 3) << "mark and gauge, two hit sprites with overlays, three balls";
    clearEntries();
    c.player->hitActive = 0;
    c.fireBalls.front()->Draw();
    EXPECT_EQ(entries(16), 1);
    clearEntries();
    c.SuccessDraw();
    EXPECT_EQ(entries(5), 3) << "objects 0, 1 and 2 of bank 105";
    clearEntries();
    c.Clear();
}

}  // namespace
