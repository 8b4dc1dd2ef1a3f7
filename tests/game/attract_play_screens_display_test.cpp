// The tutorial, demonstration and ranking screens on the render layers of
// the headless display, alone and inside the real mode controller. Bank 160
// holds test models and a camera motion, bank 161 the rows. The ranking's own
// light manager lights the background with the two parallel lights; objects
// 0, 1 and 2 are drawn into the scene layer (object 3 never), the scrolled
// texture follows the screen and the camera plays the motion; the controller
// runs tutorial, demonstration, ranking and logo in turn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "game/io/gun_mgr.h"
#include "game/app/app_call.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/mode_ctrl.h"
#include "game/render/light_mgr.h"
#include "game/screens/demo.h"
#include "game/screens/ranking.h"
#include "game/screens/sprite_screen.h"
#include "game/screens/tutorial.h"
#include "graphics/hy_light.h"
#include "graphics/hy_object3d.h"
#include "tests/common/bank_builder.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/game_ui_display_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

// A model of one quad drawn by its root node.
std::vector<uint8_t> modelChunk(NNS_RGBA colour)
{
    // The whole model is one object record in one chunk: a single node with parent -1, at the
    // origin and unscaled, carrying a quad in the given colour.
    hytest::ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}}}, 0, true, 4.0f, colour));
    return banktest::izChunk("HMDL", f.build());
}

// The layers and data banks of the interface's display tests, with banks
// 160 and 161 loaded.
class RankingDisplayTest : public uitest::GameUIDisplayTest {
protected:
    // The frame scale of 1 makes what the screens count per frame advance in whole steps, so the
    // tests can count frames exactly. The global manager pointer refers to a fixture member and
    // must be cleared before the fixture goes.
    void SetUp() override
    {
        GameUIDisplayTest::SetUp();
        // A fatal failure in the base only returns from the base's own SetUp, so it has to be
        // asked for here before the layers are used.
        if (HasFatalFailure())
            return;
        rate_.frameScale = 1.0f;
        pFrameRateMgr = &rate_;
        bankbuild::BankBuilder cse;
        // The six numbers are the lengths of the heading's animation banks, one bank for each
        // number, and 3 is the picture they show.
        cse.scene(RANKING_ENTRY_HEADING, uitest::spriteScene(3, {200, 200, 200, 200, 200, 200}));
        // A pair row needs 26 cells, since its second score ends at cell 20 + 5 = 25. A one-player
        // row needs 18, as its last digit is cell 12 + 5 = 17.
        cse.scene(RANKING_ENTRY_PAIR_ROW, uitest::digitScene(26, 0, 1, 31));
        cse.scene(RANKING_ENTRY_SOLO_ROW, uitest::digitScene(18, 0, 1, 31));
        cse.crops(RANKING_ENTRY_CROPS, {uitest::pictureCrops()});
        cse.scene(RANKING_ENTRY_TEXTURE, bankbuild::placeholderScene());
        ASSERT_NO_FATAL_FAILURE(writeAndLoad(RANKING_BANK_CSE, cse));
        bankbuild::BankBuilder scene3d;
        scene3d.raw(RANKING_ENTRY_CAMERA, camtest::motionImage({100, 0, 40, 5, 50, 0, 0, 0}));
        const NNS_RGBA colours[4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
        // Four models of different colours go to entries 1 to 4. The fourth is there so that a
        // draw count of three proves that one object is left out.
        for (int i = 0; i < 4; i++)
            scene3d.raw(1 + i, modelChunk(colours[i]));
        ASSERT_NO_FATAL_FAILURE(writeAndLoad(RANKING_BANK_3D, scene3d));
        root_ = new MlTask(&screenTasks_);
    }
    void TearDown() override
    {
        // The root goes while the layers of the base still exist. After a SetUp that stopped early
        // it is still null, which delete accepts.
        delete root_;
        pFrameRateMgr = nullptr;
        GameUIDisplayTest::TearDown();
    }

    // The screens' installation and the real mode controller as ModeCtrl,
    // with the I/O check answering valid (no cabinet here); undone by
    // leaveController.
    void useController()
    {
        // These copies are what leaveController installs again, so the two must be called as a
        // pair: without this call it would install empty link tables and a null gun link.
        game_ = GameLinks();
        script_ = EvtCmd2LinksGet();
        gun_ = GunMgrGame;
        ModeCtrl = ctrl_.get();
        AppCallSetRecorder(&calls_);
    }
    void leaveController()
    {
        // Children are killed before their parent, and the clean-up runs while ModeCtrl and the
        // links are still in place, so a screen that is leaving finds the surroundings it was made
        // with.
        if (ctrl_->m_pModeTask) {
            ctrl_->m_pModeTask->KillFamily();
            ctrl_->m_pModeTask->Kill();
            ctrl_->m_pModeTask = nullptr;
        }
        tasks_.ExecCleanUp();
        ModeCtrl = nullptr;
        AppCallSetRecorder(nullptr);
        GameLinks_Install(&game_);
        EvtCmd2Links_Install(&script_);
        GunMgrGame = gun_;
    }
    // One game frame: the queue's jobs, then the task system with the frame's end.
    void frame()
    {
        // The queue runs first, so a bank requested in one frame is loaded before the next frame's
        // Pre asks whether it is ready. Jobs queued during the frame wait for the following one.
        g_pJobMgr->Flush();
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        HySystemEndFrame();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
    }
    // Frames while the controller stays in its mode (at most limit); the count.
    int framesIn(int mode, int limit)
    {
        // The frame that changes the mode is counted too. A mode that does not end returns the
        // limit, which then fails the caller's upper bound instead of hanging the test.
        int n = 0;
        while (ctrl_->m_CurrentMode == mode && n < limit) {
            frame();
            n++;
        }
        return n;
    }

    // Call answers false for CheckIoValid and true for other names, and Result is 1 whatever the
    // name.
    struct CabinetValid : AppCallRecorder {
        bool Call(const char* name) override { return std::strcmp(name, "CheckIoValid") != 0; }
        int Result(const char*) override { return 1; }
    } calls_;
    GameMgrLinks game_{};
    EvtCmd2Links script_{};
    const GunMgrGameLinks* gun_ = nullptr;
    CFrameRateMgr rate_{};
    // A system of its own for screens driven by hand: the tests call Pre, Main and Draw on the
    // screen and use this system just to clean up. Screens made by the controller are stepped
    // through tasks_.
    MlTaskSystem screenTasks_;
    MlTask* root_ = nullptr;
};

void expectNear(const KfVectorNNGL& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-4f);
    EXPECT_NEAR(v.y, y, 1e-4f);
    EXPECT_NEAR(v.z, z, 1e-4f);
}

// Directions are compared as unit vectors, so the length the manager keeps does not matter. The
// first light's (-2, 1, -1) has length sqrt(6), about 2.449, and becomes about (-0.816, 0.408,
// -0.408).
TEST_F(RankingDisplayTest, ItsLightManagerLightsTheBackgroundWithTwoParallelLights)
{
    CRanking* rank = static_cast<CRanking*>(new_Ranking(root_, 0));
    ASSERT_NE(pLightMgr, nullptr);
    EXPECT_EQ(static_cast<MlTask*>(pLightMgr)->GetParent(), rank) << "the ranking's own light manager";
    HyEnv* scene = g_EnvMgr->GetEnv(5);
    ASSERT_NE(scene, nullptr);
    struct Want {
        float r, g, b;
        float dx, dy, dz;
    };
    const Want want[2] = {{2.0f, 1.6f, 1.126f, -2.0f, 1.0f, -1.0f}, {0.5f, 0.48f, 0.32f, 2.5f, 1.0f, 1.0f}};
    for (int i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        HyLight* light = pLightMgr->GetpLight(0, i);
        ASSERT_NE(light, nullptr);
        // The pointers must be equal: the layer refers to the manager's own light, so a change
        // made through the manager reaches the scene.
        EXPECT_EQ(scene->GetCurrentLightPack()->lights[LIGHT_SET0_SLOT + i], light) << "in the scene layer's slot";
        float r = 0, g = 0, b = 0;
        KfVectorNNGL dir;
        ASSERT_EQ(pLightMgr->GetParallelLight(0, i, &r, &g, &b, &dir), 1);
        EXPECT_NEAR(r, want[i].r, 1e-5f);
        EXPECT_NEAR(g, want[i].g, 1e-5f);
        EXPECT_NEAR(b, want[i].b, 1e-5f);
        const float len = std::sqrt(want[i].dx * want[i].dx + want[i].dy * want[i].dy + want[i].dz * want[i].dz);
        const float dlen = std::sqrt(dir.x * dir.x + dir.y * dir.y + dir.z * dir.z);
        // A zero direction would make the divisions below meaningless, so the test stops here.
        ASSERT_GT(dlen, 0.0f);
        KfVectorNNGL unit = dir;
        unit.x /= dlen;
        unit.y /= dlen;
        unit.z /= dlen;
        expectNear(unit, want[i].dx / len, want[i].dy / len, want[i].dz / len);
    }
    rank->Kill();
    screenTasks_.ExecCleanUp();
    EXPECT_EQ(pLightMgr, nullptr) << "it goes with the screen";
}

TEST_F(RankingDisplayTest, DrawsBackgroundObjects012ScrollsObject1AndPlaysTheCameraMotion)
{
    CRanking* rank = static_cast<CRanking*>(new_Ranking(root_, 0));
    // Without this the banks' jobs would still be waiting and Pre would not find the screen's
    // data.
    g_pJobMgr->Flush();
    rank->Pre();
    ASSERT_TRUE(rank->IsReady());
    for (HyObject3D* o : rank->rankObject)
        ASSERT_NE(o, nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_NE(rank->rankObject[i], DataMgr_GetObject3D(RANKING_BANK_3D, i)) << "copies, not the bank's own";
    HyEnv* scene = g_EnvMgr->GetEnv(5);
    HyEnv* sprites = g_EnvMgr->GetEnv(16);
    // Entries are counted as differences around Draw, and both layers are emptied at the end of
    // each pass because no end of frame runs here to do it.
    for (int f = 0; f < 3; f++) {
        rank->Main();
        const int before = scene->GetEntryCount();
        const int spritesBefore = sprites->GetEntryCount();
        rank->Draw();
        EXPECT_EQ(scene->GetEntryCount() - before, 3) << "objects 0, 1 and 2";
        EXPECT_EQ(sprites->GetEntryCount() - spritesBefore, 11) << "the heading and ten rows";
        // The scroll stays within 0 to 1, so a start value of -1 shows up if the call leaves the
        // outputs alone.
        float u = -1, v = -1;
        rank->rankObject[2]->GetUvOffset(&u, &v);
        EXPECT_FLOAT_EQ(u, rank->uvScroll);
        EXPECT_FLOAT_EQ(v, 1.0f);
        scene->_cleanupEntry();
        sprites->_cleanupEntry();
    }
    // Three Main calls of 0.0001 each, counted downwards, leave 0.9997.
    EXPECT_NEAR(rank->uvScroll, 1.0f - 0.0003f, 1e-6f) << "0.0001 a frame, wrapped into 0 to 1";
    EXPECT_GT(rank->rankCamera->motion->GetFrame(), 0.0f) << "the camera plays its motion";
    rank->Kill();
    screenTasks_.ExecCleanUp();
}

TEST_F(RankingDisplayTest, TheModeControllerRunsTheRankingAndThenTheLogo)
{
    useController();
    // The request is only noted here; the next frame carries it out and creates the screen.
    ctrl_->SetNextMode(MODE_RANKING);
    frame();
    ASSERT_EQ(ctrl_->m_CurrentMode, MODE_RANKING);
    auto* rank = dynamic_cast<CRanking*>(ctrl_->m_pModeTask);
    ASSERT_NE(rank, nullptr) << "the ranking factory made the screen";
    frame();
    EXPECT_TRUE(rank->IsReady());
    // The 1 is the frame above, in which the ranking became ready and made its first call. The
    // range allows up to four further frames for the hand-over to the logo.
    const int frames = 1 + framesIn(MODE_RANKING, 1100);
    EXPECT_EQ(ctrl_->m_CurrentMode, MODE_LOGO);
    EXPECT_GE(frames, 1023);
    EXPECT_LE(frames, 1023 + 4);
    EXPECT_NE(dynamic_cast<CLogoScreen*>(ctrl_->m_pModeTask), nullptr);
    EXPECT_EQ(pLightMgr, nullptr) << "the ranking's light manager went with it";
    leaveController();
}

TEST_F(RankingDisplayTest, TheModeControllerRunsTheTutorialThenTheDemonstrationThenTheRanking)
{
    bankbuild::BankBuilder tutorial;
    tutorial.scene(TUTORIAL_ENTRY_LOOP_SCENE, uitest::spriteScene(1, {30}));
    // This scene's 40 frames set the length of the tutorial and so the lower bound checked below;
    // the loop scene's 30 do not.
    tutorial.scene(TUTORIAL_ENTRY_SCENE, uitest::spriteScene(2, {40}));
    tutorial.crops(TUTORIAL_ENTRY_CROPS, {uitest::pictureCrops()});
    tutorial.scene(TUTORIAL_ENTRY_TEXTURE, bankbuild::placeholderScene());
    ASSERT_NO_FATAL_FAILURE(writeAndLoad(TUTORIAL_BANK, tutorial));
    bankbuild::BankBuilder se;
    se.scene(0, bankbuild::placeholderScene());
    ASSERT_NO_FATAL_FAILURE(writeAndLoad(demoSEBank[0], se));
    // The turn counter outlives the screens. It must be 0 here because the only sound bank written
    // is the one for the first turn, and it is set back at the end for later tests.
    s_demoCnt = 0;
    useController();
    ctrl_->SetNextMode(MODE_TUTORIAL);
    frame();
    ASSERT_NE(dynamic_cast<CTutorial*>(ctrl_->m_pModeTask), nullptr);
    EXPECT_EQ(rate_.pending.minTicks, 5);
    EXPECT_EQ(rate_.pending.maxTicks, 5);
    // The frames above 40 leave room for loading the bank and for the change of mode.
    const int tutorialFrames = framesIn(MODE_TUTORIAL, 200);
    EXPECT_GE(tutorialFrames, 40);
    EXPECT_LE(tutorialFrames, 40 + 5);
    ASSERT_EQ(ctrl_->m_CurrentMode, MODE_DEMO);
    ASSERT_NE(dynamic_cast<CDemo*>(ctrl_->m_pModeTask), nullptr);
    EXPECT_EQ(rate_.pending.maxTicks, 20) << "the tutorial's lock ended with it";
    EXPECT_EQ(s_demoCnt, 1);
    // No movie manager: the mode's 1200 frames end the demonstration.
    const int demoFrames = framesIn(MODE_DEMO, 1400);
    // The 1200 frames start once the sound bank is loaded, hence the small margin above them.
    EXPECT_GE(demoFrames, 1200);
    EXPECT_LE(demoFrames, 1200 + 6);
    EXPECT_EQ(ctrl_->m_CurrentMode, MODE_RANKING);
    EXPECT_NE(dynamic_cast<CRanking*>(ctrl_->m_pModeTask), nullptr);
    leaveController();
    s_demoCnt = 0;
}

}  // namespace
