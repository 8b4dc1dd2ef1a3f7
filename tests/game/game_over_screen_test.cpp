// The stand-alone game-over, coming-soon and ending screens, made as their
// creators would under a task root and run frame by frame at scale 1: the
// figures' turn rule and placement, the route walker's stops, fade and
// colours, the staged game over from the walk to the fall, subtitle,
// caption close, reload step and end; the caption-only game over; the
// coming-soon picture's end and the ending's wait for its flag.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/evt_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/screens/coming_soon.h"
#include "game/screens/game_over.h"
#include "graphics/hy_camera.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/mode_screen_fixture.h"

namespace {

// Record of (channel, id) pairs in call order. It sits at namespace scope because the hooks
// installed in SetUp are lambdas without captures and have no other way to reach it. SetUp empties
// it, so one test's streams do not count in the next.
std::vector<std::pair<int, int>> g_streams;
std::vector<int> g_stops;

// Angles are 16-bit units, 0x10000 to the full turn, and the difference is taken the short way
// round. The expected values fit a step of distance * rate / 8192: 8192 away at rate 288 moves
// 288, 16384 away moves 576. At or under rate / 4 the angle lands on the target. With rate 60 that
// limit is 15, so 16 units away does not snap, and the step 16 * 60 / 8192 rounds to 0.
TEST(GameOverFigure, TurnRule)
{
    struct Case {
        const char* what;
        int y, target, rate, expected;
    };
    const Case cases[] = {
        {"on target", 0x1000, 0x1000, 288, 0x1000},
        {"within r/4 snaps", 0x1000, 0x1000 + 72, 288, 0x1000 + 72},
        {"just outside r/4 turns up", 0x1000, 0x1000 + 8192, 288, 0x1000 + 288},
        {"0x0000 to 0xFFF0 is 16 units: snaps", 0x0000, 0xFFF0, 288, 0xFFF0},
        {"0xFFF0 to 0x0000 is 16 units: snaps", 0xFFF0, 0x0000, 288, 0x0000},
        {"past half a turn goes down and wraps", 0x0000, 0xC000, 288, 0x10000 - 576},
        {"small rate, 16 units away, moves by the rounded step", 0x0000, 0xFFF0, 60, 0x0000},
        {"up and wraps", 0xFF00, 0x3F00, 4096, (0xFF00 + 8192) & 0xFFFF},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CGameOverObj::TurnStep(c.y, c.target, c.rate), c.expected) << c.what;
}

TEST(GameOverRoute, ColoursFollowTheFade)
{
    EXPECT_EQ(CGameOverRoute::ColourA(1.0f), 0xFFFF4010u);
    EXPECT_EQ(CGameOverRoute::ColourB(1.0f), 0xFF641800u);
    EXPECT_EQ(CGameOverRoute::ColourA(0.0f), 0xFF000000u) << "opaque black";
    EXPECT_EQ(CGameOverRoute::ColourB(0.0f), 0xFF000000u) << "opaque black";
    // Each colour channel is scaled and cut down, not rounded: 0xFF * 0.5 is 127.5 and gives 0x7F.
    // Alpha stays at 0xFF whatever the fade.
    EXPECT_EQ(CGameOverRoute::ColourA(0.5f), 0xFF7F2008u);
}

class GameOverTest : public screentest::ModeScreenTest {
protected:
    void SetUp() override
    {
        ModeScreenTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone, so without this
        // check the set-up would go on over a half-built fixture.
        if (HasFatalFailure())
            return;
        config(0, 0, 1);
        g_streams.clear();
        g_stops.clear();
        ScreenLinks& links = ScreenLinksGet();
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
        links.streamStop = [](int ch) { g_stops.push_back(ch); };
        Ending_Finish_flag = 0;
    }
    void TearDown() override
    {
        // The flag is a global that outlives the fixture; left at 1 it would let an ending screen
        // of a later test finish at once.
        Ending_Finish_flag = 0;
        // The camera motion is not made under root_, so it is released by hand here. Tests that
        // make none leave the pointer null.
        if (motion_)
            motion_->Destroy();
        ModeScreenTest::TearDown();
    }
    // Bank 68: ground scene 0, caption scene 1 (banks 0 to 5), crops 2.
    void writeGameOverBank()
    {
        bankbuild::BankBuilder b;
        // Entries 2 and 3 are the crops and texture numbers that the tests pass to the screens, so
        // these have to change together.
        b.crops(2, {uitest::pictureCrops()});
        b.scene(3, bankbuild::placeholderScene());
        b.scene(0, uitest::spriteScene(30, {50}));
        // The end frame of 1000 lies past the 640 frames that the caption-only test runs, so there
        // the switch to the closing bank comes from elapsed time and not from an animation that
        // ran out.
        b.scene(1, uitest::spriteScene(31, std::vector<int32_t>(6, 1000)));
        write(GAMEOVER_BANK, b);
        load(GAMEOVER_BANK);
    }
    // Phases of one frame; whether the task was killed in it.
    bool step(MlTask* watched)
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        // Read before ExecCleanUp, which destroys killed tasks; afterwards the watched pointer may
        // dangle. After a true result the caller must not touch the task again.
        const bool killed = watched && watched->IsKilled();
        system_.ExecCleanUp();
        return killed;
    }
    HyCameraMotion* motion_ = nullptr;
};

TEST_F(GameOverTest, RouteStopsAtTheLastPointOrAtItsLimitAndFades)
{
    // Points are x, z pairs, here two segments of 10 units at a right angle.
    const std::vector<float> points = {0, 0, 10, 0, 10, 10};
    // After the points come the distance walked per frame, the limit on the whole distance and the
    // fixed height. A limit of 1000 is out of reach on a 20-unit route, so this walker ends at the
    // last point.
    auto* toEnd = new CGameOverRoute(root_, points, 1.0f, 1000.0f, 2.0f);
    auto* limited = new CGameOverRoute(root_, points, 1.0f, 5.0f, 2.0f);
    EXPECT_FLOAT_EQ(toEnd->GetWalkingDist(0), 10.0f);
    EXPECT_FLOAT_EQ(toEnd->GetWalkingDist(1), 10.0f);
    // Five frames of 1 unit bring the limited walker exactly to its limit of 5, halfway along the
    // first segment.
    for (int i = 0; i < 5; i++)
        step(nullptr);
    EXPECT_FALSE(limited->routeWalking) << "the limit stops it mid-segment";
    KfVectorNNGL w;
    limited->GetWalkingPos(w);
    EXPECT_FLOAT_EQ(w.x, 5.0f);
    EXPECT_FLOAT_EQ(w.z, 0.0f);
    EXPECT_FLOAT_EQ(w.y, 2.0f) << "y is left as set";
    // Now 15 frames in all: the unlimited walker has used up the 10 units of segment 0 and is 5
    // into segment 1.
    for (int i = 0; i < 10; i++)
        step(nullptr);
    limited->GetWalkingPos(w);
    EXPECT_FLOAT_EQ(w.x, 5.0f) << "a stopped walker stays";
    EXPECT_EQ(toEnd->routeSegment, 1);
    EXPECT_TRUE(toEnd->routeWalking);
    // The total of 25 frames is more than the 20 units of the route, so the walker has to stop and
    // not overshoot.
    for (int i = 0; i < 10; i++)
        step(nullptr);
    EXPECT_FALSE(toEnd->routeWalking);
    toEnd->GetWalkingPos(w);
    EXPECT_FLOAT_EQ(w.x, 10.0f);
    EXPECT_FLOAT_EQ(w.z, 10.0f) << "stopped at the last point";
    // The fade: 0.008 per call, 125 calls from 1 to 0.
    toEnd->EnableFade();
    // After 124 calls 1 - 124 * 0.008 = 0.008 is left, one step short of black.
    for (int i = 0; i < 124; i++)
        step(nullptr);
    EXPECT_GT(toEnd->routeFade, 0.0f);
    EXPECT_NEAR(toEnd->routeFade, 0.008f, 1e-4f);
    // The 125th call reaches 0 on paper, but summed float steps may leave a small rest, which the
    // second call takes up. The exact comparison below also needs the fade to be held at 0.
    step(nullptr);
    step(nullptr);
    EXPECT_EQ(toEnd->routeFade, 0.0f);
}

TEST_F(GameOverTest, StagedGameOverFromWalkToFallCaptionAndEnd)
{
    writeGameOverBank();
    new_SubTitleMgr(root_);
    motion_ = new HyCameraMotion(nullptr);
    GameOverSetup setup;
    setup.state = 2;
    // A short route of 4 units along -z; the limit of 1000 cannot cut it off, so the fall follows
    // from reaching the last point.
    setup.routePoints = {0, 0, 0, -4};
    setup.routeLimit = 1000.0f;
    setup.cameraMotion = motion_;
    setup.groundScene = 0;
    setup.groundCrops = 2;
    setup.groundTexture = 3;
    setup.captionScene = 1;
    // The caption starts frozen, so the speed of 1 found after the subtitle is queued shows that
    // the screen itself set it running.
    setup.captionSpeed = 0.0f;
    auto* go = new CGameOver(root_, setup);
    CGameOverRoute* route = go->goRoute;
    CGameOverObj* p1 = go->goFigure[0];
    CGameOverObj* p2 = go->goFigure[1];
    ASSERT_TRUE(route && p1 && p2);
    // Slot 0 gates the end of the screen. It is cleared here so that the value seen after the
    // reload step is known to come from that step.
    g_pJobMgr->SetSignal(0, 0);

    step(go);
    step(go);
    // Walking: the figures follow the walker at their offsets, turned along
    // the move (towards -z).
    EXPECT_EQ(go->goState, 2);
    KfVectorNNGL w;
    route->GetWalkingPos(w);
    EXPECT_FLOAT_EQ(p1->figPos.x, 5.0f);
    EXPECT_FLOAT_EQ(p2->figPos.x, -5.5f);
    EXPECT_NEAR(p1->figPos.z - p2->figPos.z, 1.6f, 1e-5f);
    EXPECT_NE(p1->figTargetRot.y, 0) << "moving along -z turns the target";
    // Kept to show later that the fall's target of 0 is a real change of direction and not the
    // angle the figures already had.
    const int walkingAngle = p1->figTargetRot.y;
    while (route->routeWalking)
        step(go);
    // Extra frames for the screen to see that the walker has stopped and to enter the fall.
    step(go);
    step(go);
    // The fall: figures aim at angle 0 with the falling settings, the route
    // fades, stream 7 starts and the elapsed time restarts.
    ASSERT_EQ(go->goState, 3);
    EXPECT_NE(walkingAngle, 0);
    EXPECT_EQ(p1->figTargetRot.y, 0);
    EXPECT_EQ(p2->figTurnRate, GAMEOVER_FALL_TURN_RATE);
    EXPECT_EQ(p1->figLoop, 0u);
    EXPECT_EQ(p1->figNoRootOffset, 1u);
    EXPECT_TRUE(route->routeFading);
    EXPECT_EQ(g_streams, (std::vector<std::pair<int, int>>{{0, GAMEOVER_STREAM}}));
    EXPECT_EQ(go->goCaptionSprite.GetAnimBankNo(), 3) << "small layout's opening bank";
    EXPECT_LT(go->goElapsed, 3.0f);
    // A figure that no longer moves keeps its angle.
    const KfVectorNNGL still = p1->figPos;
    // The same position gives no direction of movement to turn to. The target has to stay at 0, or
    // a fallen figure would swing round while it lies still.
    p1->Place(still);
    EXPECT_EQ(p1->figTargetRot.y, 0);

    // The check comes before the step, so the queue is seen empty at each elapsed time up to 100,
    // and the step that crosses 100 is the one that fills it.
    while (go->goElapsed <= 100.0f) {
        EXPECT_EQ(pSubTitleMgr->textBuf[0].use, 0) << go->goElapsed;
        step(go);
    }
    const CSubTitleMgr::TEXT_BUF& line = pSubTitleMgr->textBuf[0];
    EXPECT_EQ(line.use, 1);
    EXPECT_EQ(line.window, 1);
    EXPECT_EQ(line.line, GAMEOVER_SUBTITLE_LINE);
    EXPECT_FLOAT_EQ(line.time, 360.0f);
    EXPECT_NEAR(line.delay, 30.0f, 1.0f);
    EXPECT_FLOAT_EQ(go->goCaptionSprite.GetSpeed(), 1.0f);
    EXPECT_EQ(pSubTitleMgr->textBuf[1].use, 0) << "queued once";

    // The reload step once the camera motion passes frame 300.
    while (motion_->GetFrame() <= 300.0f) {
        EXPECT_FALSE(go->goBanksRequested) << motion_->GetFrame();
        step(go);
    }
    EXPECT_TRUE(go->goBanksRequested);
    // The reload step leaves 1 in slot 0. The test sets it back to 0 at once, which shows up a
    // second run and also holds back the end of the screen further down.
    EXPECT_EQ(g_pJobMgr->GetSignal(0), 1);
    g_pJobMgr->SetSignal(0, 0);
    step(go);
    EXPECT_EQ(g_pJobMgr->GetSignal(0), 0) << "the reload runs once";

    while (go->goElapsed <= GAMEOVER_CLOSE_TIME) {
        EXPECT_FALSE(go->goCaptionSwitched);
        step(go);
    }
    EXPECT_TRUE(go->goCaptionSwitched);
    EXPECT_EQ(go->goCaptionSprite.GetAnimBankNo(), 5) << "closing bank of the small layout";
    bool killed = false;
    // Runs 20 past the end time to show that time alone does not end the screen. The step stands
    // first in the ||, so it is run on each pass.
    while (go->goElapsed <= GAMEOVER_END_TIME + 20.0f)
        killed = step(go) || killed;
    EXPECT_FALSE(killed) << "value slot 0 is still 0";
    g_pJobMgr->SetSignal(0, 1);
    EXPECT_TRUE(step(go));
    // The destructor stopped port 0 and killed the route.
    EXPECT_EQ(g_stops, std::vector<int>{0});
}

TEST_F(GameOverTest, FiguresAndRouteAreBuiltAsTheCreatorChose)
{
    GameOverSetup setup;
    // The route is 40 units long, so the walker is still under way and the figure is placed by its
    // offset of 5.
    setup.routePoints = {0, 0, 0, -40};
    setup.figure[1].present = false;
    auto* go = new CGameOver(root_, setup);
    step(nullptr);
    EXPECT_EQ(go->goFigure[1], nullptr) << "the creator chose one figure";
    EXPECT_TRUE(go->goFigure[0]->figVisible);
    EXPECT_FLOAT_EQ(go->goFigure[0]->figPos.x, 5.0f);
    EXPECT_EQ(go->goRoute->routePointCount, 2);
}

TEST_F(GameOverTest, AFigureOfAPlayerWhoDidNotJoinIsHiddenAndNotPlaced)
{
    // The manager hangs under idle_, which step() does not run, so the joined flags stay as each
    // case sets them.
    CPlayerMgr* players = new_PlayerMgr(new MlTask(&idle_));
    struct Case {
        const char* what;
        bool first, second;
        bool shown[2];
    };
    // With nobody joined the rule falls back to showing both figures; hiding by the flags alone
    // would leave the scene empty.
    const Case cases[] = {
        {"both", true, true, {true, true}},
        {"player 1 alone", true, false, {true, false}},
        {"player 2 alone", false, true, {false, true}},
        {"nobody: both placed", false, false, {true, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        players->players[0]->joined = c.first;
        players->players[1]->joined = c.second;
        GameOverSetup setup;
        setup.routePoints = {0, 0, 0, -40};
        // 100 differs from both offsets, 5 and -5.5, so a figure that was moved can be told from
        // one that was left alone.
        setup.figure[0].pos.x = setup.figure[1].pos.x = 100.0f;
        auto* go = new CGameOver(root_, setup);
        step(nullptr);
        step(nullptr);
        const float offset[2] = {5.0f, -5.5f};
        for (int k = 0; k < 2; k++) {
            CGameOverObj* f = go->goFigure[k];
            EXPECT_EQ(f->figVisible != 0, c.shown[k]) << k;
            // A hidden figure is not moved from where its creator put it.
            EXPECT_FLOAT_EQ(f->figPos.x, c.shown[k] ? offset[k] : 100.0f) << k;
        }
        // Removes the screen with its route and figures before the next case builds its own under
        // the same root.
        go->Kill();
        system_.ExecCleanUp();
    }
}

TEST_F(GameOverTest, TinyGameOverClosesAfter540AndEndsAfter600OnceSlotZeroIsSet)
{
    writeGameOverBank();
    g_pJobMgr->SetSignal(0, 0);
    auto* tiny = new CTinyGameOver(root_, 1, 2, 3, 1.0f);
    bool killed = false;
    while (tiny->tinyElapsed <= GAMEOVER_CLOSE_TIME) {
        EXPECT_FALSE(tiny->tinySwitched);
        step(tiny);
    }
    EXPECT_TRUE(tiny->tinySwitched);
    EXPECT_EQ(tiny->tinySprite.GetAnimBankNo(), 5);
    EXPECT_FALSE(tiny->tinySprite.IsLoop());
    // Goes 40 past the end time of 600 with slot 0 still at 0, so the wait for the slot is what
    // keeps the task alive.
    while (tiny->tinyElapsed <= 640.0f)
        killed = step(tiny) || killed;
    EXPECT_FALSE(killed);
    g_pJobMgr->SetSignal(0, 1);
    EXPECT_TRUE(step(tiny));
    EXPECT_EQ(g_stops, std::vector<int>{0});
    // Freeing the bank goes through the job queue; the queue has to be emptied before the load
    // state is asked for.
    g_pJobMgr->Flush();
    EXPECT_EQ(loadState(GAMEOVER_BANK), 0u) << "bank 68 freed";
}

TEST_F(GameOverTest, ComingSoonEndsAtItsEndFrameOrAtOnceWithoutAScene)
{
    struct Case {
        const char* what;
        bool scene;
        int framesToEnd;
    };
    // Frames are counted from the load on: without a scene the first frame ends the screen, while
    // an end frame of 30 takes 31 steps.
    for (const Case c : {Case{"no scene", false, 1}, Case{"scene ending at 30", true, 31}}) {
        SCOPED_TRACE(c.what);
        bankbuild::BankBuilder b;
        b.crops(SOON_ENTRY_CROPS, {uitest::pictureCrops()});
        b.scene(SOON_ENTRY_TEXTURE, bankbuild::placeholderScene());
        // Without a scene the entry holds a chunk that is no scene block.
        if (c.scene)
            b.scene(SOON_ENTRY_SCENE, uitest::spriteScene(40, {30}));
        else
            b.raw(SOON_ENTRY_SCENE, banktest::rawChunk("NONE"));
        write(SOON_BANK, b);
        auto* soon = new CComingSoon(root_);
        // This step comes before the bank is loaded and is not counted in n. The screen has to
        // wait here and not take the absent bank for an entry without a scene.
        EXPECT_FALSE(step(soon)) << "bank 111 not loaded yet";
        EXPECT_FALSE(soon->IsReady());
        load(SOON_BANK);
        int n = 0;
        bool killed = false;
        // The cap turns a screen that never ends into a failed count of 100 instead of a hang.
        while (!killed && n < 100) {
            killed = step(soon);
            n++;
        }
        EXPECT_EQ(n, c.framesToEnd);
        g_pJobMgr->Flush();
        EXPECT_EQ(loadState(SOON_BANK), 0u) << "bank 111 freed";
    }
}

TEST_F(GameOverTest, EndingWaitsForTheEndingFlag)
{
    auto* ending = new CEndingScreen(root_);
    Ending_Finish_flag = 1;
    EXPECT_FALSE(step(ending)) << "not ready: its creator has not set the bit";
    Ending_Finish_flag = 0;
    Screen_SetReady(ending);
    // 300 frames with the flag at 0 show that the screen has no time limit of its own in that
    // span.
    for (int i = 0; i < 300; i++)
        ASSERT_FALSE(step(ending));
    Ending_Finish_flag = 1;
    EXPECT_TRUE(step(ending));

    // A screen made ready after the script has ended goes on its first Main.
    auto* late = new CEndingScreen(root_);
    // The flag is still 1 from the first ending, so this screen finds it set from the start.
    Screen_SetReady(late);
    EXPECT_TRUE(step(late));
}

}  // namespace
