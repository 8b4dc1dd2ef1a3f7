// The street game's view finders and photos: the mark table, the finder's
// place, the shutter rule frame by frame, judging, the freeze and the photo
// effect.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "game/app/startup.h"
#include "game/io/game_input.h"
#include "game/players/camera/cam_photo.h"
#include "tests/game/gungame10_fixture.h"

namespace {

using g10test::PhotoGameTest;

KfRotationNNGL NoTurn()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    return r;
}

// A zombie whose node 31 stands at (x, y, z).
void NodeAt(CZombieManager* m, float x, float y, float z, int group = 90)
{
    // Bank 78 gives model 44's node 31 a place 10 above the root, so the root is set 10 lower:
    // asking for (0, 0, 0) puts the zombie's root at y = -10. The tests can then reason in terms
    // of the node.
    m->AddZombie(1, group, GUN10_BANK, 44, GUN10_MOTION_BANK, 1, 1, KfVectorPoint(x, y - g10test::kNodeHeight, z),
                 NoTurn(), KfVectorPoint(1, 1, 1), 0xFFFF);
}

// An input source that reports itself disabled.
class OffSource : public CInputBase {
public:
    // Only the enable answer is overridden, so that a test can switch the gun off while the rest
    // stays the base class's.
    int IsEnable() override { return 0; }
};

class FinderTest : public PhotoGameTest {
protected:
    void SetUp() override
    {
        PhotoGameTest::SetUp();
        // An ASSERT in the base SetUp returns only from that function, so its failure has to be
        // checked again before this one goes on.
        if (HasFatalFailure())
            return;
        // The bank has to be written before start() enters the game.
        bankbuild::BankBuilder ui;
        // Result sprites (0, 1) and finder sprites (2, 3).
        for (int e = 0; e < 2; e++)
            ui.scene(e, uitest::spriteScene(1, {kResultEnd}));
        // The three clip lengths stand in the order of the finder states: 0 idle, 1 shutter, 2
        // result.
        for (int e = 2; e < 4; e++)
            ui.scene(e, uitest::spriteScene(1, {kIdleEnd, kShutterEnd, kResultEnd}));
        ui.crops(8, {uitest::pictureCrops()});
        ui.crops(9, {uitest::pictureCrops()});
        writeBuilt(GUN10_UI_BANK, ui);
    }
    // Into play with an empty script; the camera looks from (0, 0, 70) at
    // the origin and the finders stand at the screen's centre.
    void start(bool p0 = true, bool p1 = false)
    {
        ASSERT_NO_FATAL_FAILURE(play(p0, p1));
        // play() has already run frames, so this puts the script line and the frame label back to
        // their starting values.
        script({});
        // The gun at the middle of the screen.
        for (int p = 0; p < 2; p++)
            aim(p, CS_LAYOUT_WIDTH * 0.5f, CS_LAYOUT_HEIGHT * 0.5f);
        // A new aim reaches finderPos only when a frame runs.
        step();
    }
    // The switch stays as set until the next call, so a trigger can be held over many frames.
    void trigger(int p, bool on) { button(p, gmtest::SW_TRIGGER, on); }
    CPlyerManager* pm() const { return g()->playerManager.Get(); }

    // Clip lengths in frames. The shutter and result clips must outlast 30: the freeze test counts
    // 30 frames of the shutter state, and the two-player test needs the result state to last while
    // the other player is blocked.
    static constexpr int32_t kIdleEnd = 20;
    static constexpr int32_t kShutterEnd = 40;
    static constexpr int32_t kResultEnd = 50;
};

// ---------------------------------------------------------------------------

TEST_F(FinderTest, MarkValueByLevelAndPlayerMode)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        int level;
        float one, two;
    };
    // Each row gives the level, the value for one player alone and the value for two. Level 8, for
    // example, expects 0.0037 in modes 0 and 1 but 0.0055 in mode 2.
    const Case cases[] = {{0, 0.0055f, 0.007f},   {1, 0.005f, 0.0065f},   {3, 0.005f, 0.0065f},
                          {4, 0.0045f, 0.006f},   {6, 0.0045f, 0.006f},   {7, 0.004f, 0.0057f},
                          {8, 0.0037f, 0.0055f},  {9, 0.0035f, 0.0053f},  {10, 0.0033f, 0.0051f},
                          {11, 0.0031f, 0.0049f}, {12, 0.0029f, 0.0047f}, {13, 0.0027f, 0.0045f},
                          {14, 0.0026f, 0.0043f}, {15, 0.0025f, 0.004f}};
    for (const Case& c : cases) {
        g()->level = int8_t(c.level);
        for (int mode : {0, 1, 2}) {
            g()->playerMode = int8_t(mode);
            // Init() derives markValue and the active flags afresh from level and playerMode, so
            // one running game serves for all the cases.
            g()->Init();
            EXPECT_FLOAT_EQ(g()->markValue, mode == 2 ? c.two : c.one) << "level " << c.level << " mode " << mode;
            // Mode 0 is the first player alone, mode 1 the second alone, and mode 2 both.
            EXPECT_EQ(pm()->active[0], mode != 1 ? 1 : 0);
            EXPECT_EQ(pm()->active[1], mode != 0 ? 1 : 0);
        }
    }
}

TEST_F(FinderTest, TheFinderFollowsTheGunClampedToTheScreen)
{
    ASSERT_NO_FATAL_FAILURE(start());
    struct Case {
        float x, y;
    };
    // The corner cases test the clamp: (5, 5) has to end at (230, 162.5) and (1355, 760) at (1130,
    // 605.5).
    const Case cases[] = {{680, 384}, {900, 500}, {5, 5}, {1355, 760}, {100, 600}, {1200, 100}};
    for (const Case& c : cases) {
        aim(0, c.x, c.y);
        step();
        float fx = 0, fy = 0;
        // The expected place is worked out from the fractions the input reports, not from c.x and
        // c.y, so what the aim loses on its way through the input does not count.
        Input_GetTargetPos(0, &fx, &fy);
        // The limits are half a finder, 230 by 162.5, in from the edges of a 1360 by 768 layout:
        // 1360 - 230 = 1130 and 768 - 162.5 = 605.5. The whole frame thus stays on the screen.
        const float want_x = std::min(1130.0f, std::max(230.0f, fx * 1360.0f));
        const float want_y = std::min(605.5f, std::max(162.5f, fy * 768.0f));
        EXPECT_NEAR(pm()->finderPos[0].x, want_x, 1e-2) << c.x;
        EXPECT_NEAR(pm()->finderPos[0].y, want_y, 1e-2) << c.y;
        const CViewFinder r = pm()->GetViewfinder(0);
        EXPECT_FLOAT_EQ(r.leftTop.x, pm()->finderPos[0].x - 230.0f);
        EXPECT_FLOAT_EQ(r.rightBottom.y, pm()->finderPos[0].y + 162.5f);
    }
    // The source off: the finder keeps its place.
    const KfVectorNNGL kept = pm()->finderPos[0];
    // The source lives on this stack frame, so both manager pointers must be put back before the
    // test ends. The checks in between are EXPECTs, which do not return early.
    OffSource off;
    CInputBase* saved = g_InputMgr.current;
    CInputBase* savedOverride = g_InputMgr.override_;
    g_InputMgr.current = &off;
    g_InputMgr.override_ = &off;
    // The last case left the finder near (1130, 162.5), so following this aim would move it
    // visibly.
    aim(0, 300, 300);
    step();
    EXPECT_EQ(pm()->finderPos[0].x, kept.x);
    EXPECT_EQ(pm()->finderPos[0].y, kept.y);
    g_InputMgr.current = saved;
    g_InputMgr.override_ = savedOverride;
    // In the shutter state it does not move either.
    pm()->finderState[0] = pm()->finderRequest[0] = 1;
    // The input source is back on here, so it is the shutter state that must hold the finder.
    step();
    EXPECT_EQ(pm()->finderPos[0].x, kept.x);
}

TEST(Gun10InsideTest, EdgesAreInsideAndTheCentreIsTheMiddleHalf)
{
    CViewFinder f;
    f.leftTop = KfVectorPoint(100, 200, 0);
    f.rightBottom = KfVectorPoint(560, 525, 0);
    struct Case {
        float x, y;
        int inside, centre;
    };
    // The rectangle is 460 by 325, so its middle half begins a quarter in from each side: x from
    // 100 + 115 = 215 to 445, y from 200 + 81.25 = 281.25 to 443.75. Both tests count the border
    // itself as inside.
    const Case cases[] = {
        {100, 200, 1, 0},    {560, 525, 1, 0},      {99.9f, 300, 0, 0},     {330, 525.1f, 0, 0},
        {215, 281.25f, 1, 1}, {445, 443.75f, 1, 1}, {214.9f, 300, 1, 0},    {330, 443.8f, 1, 0},
        {330, 362.5f, 1, 1},
    };
    for (const Case& c : cases) {
        const KfVectorNNGL p = KfVectorPoint(c.x, c.y, 0);
        EXPECT_EQ(CGunGame10::Collision(f, p), c.inside) << c.x << "," << c.y;
        EXPECT_EQ(g_CollisionCenter(f, p), c.centre) << c.x << "," << c.y;
    }
}

TEST_F(FinderTest, TheShutterFiresOnItsConditionsAndTheResultSoundFollowsThePoints)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // loopFrames is 1 in the first play frame: a held trigger waits for
    // the second.
    g()->loopFrames = 0;
    trigger(0, true);
    step();
    EXPECT_EQ(soundCount(GUN10_SE_SHUTTER), 0);
    EXPECT_EQ(pm()->finderRequest[0], 0);
    step();
    EXPECT_EQ(soundCount(GUN10_SE_SHUTTER), 1);
    EXPECT_EQ(pm()->finderRequest[0], 1);
    EXPECT_EQ(fx.count(GUN10_FX_SHUTTER), 1);
    EXPECT_EQ(soundCount(GUN10_SE_FINDER_P1), 0);
    // The request made in the last frame becomes the state in this one, and the player's own
    // finder sound belongs to that change, not to the shot.
    step();
    EXPECT_EQ(pm()->finderState[0], 1);
    EXPECT_EQ(soundCount(GUN10_SE_FINDER_P1), 1);
    // The shutter animation runs to its end, then the flash and the result.
    int n = 0;
    // The count ends the loop if the result is never requested.
    while (pm()->finderRequest[0] != 2 && n++ < 200)
        step();
    EXPECT_EQ(fx.count(GUN10_FX_FLASH_P1), 1);
    const ggtest::Fx* flash = fx.last(GUN10_FX_FLASH_P1);
    ASSERT_NE(flash, nullptr);
    EXPECT_EQ(flash->a, 6);
    EXPECT_EQ(flash->b, 20);
    EXPECT_EQ(flash->layer, 15);
    // One shutter frame was stepped before the loop, so about 39 of the clip's 40 remain; the
    // bound of 37 leaves a little room.
    EXPECT_GE(n, kShutterEnd - 3);
    step();
    EXPECT_EQ(pm()->finderState[0], 2);
    EXPECT_EQ(soundCount(747915), 1) << "nothing caught";
    EXPECT_EQ(soundCount(GUN10_SE_SHUTTER), 1) << "held, but not idle";
    steps(5);
    EXPECT_EQ(soundCount(747915), 1) << "once";
    // Back to idle at the end of the result: a held trigger fires again.
    n = 0;
    while (soundCount(GUN10_SE_SHUTTER) == 1 && n++ < 200)
        step();
    EXPECT_EQ(soundCount(GUN10_SE_SHUTTER), 2);
    // The second shot is so far only a request: the state is still idle and follows one frame
    // later.
    EXPECT_EQ(pm()->finderState[0], 0);
}

TEST_F(FinderTest, TheOtherPlayerWaitsForTheShutterAndThirtyFramesOfTheResult)
{
    ASSERT_NO_FATAL_FAILURE(start(true, true));
    // Keeps the press clear of the first play frame, in which no shutter fires.
    step();
    trigger(0, true);
    step();
    // Released at once, so that player 1 cannot shoot again and the two shutter sounds counted
    // below are one for each player.
    trigger(0, false);
    ASSERT_EQ(pm()->finderRequest[0], 1);
    // Held from here on, so the request must come in the first frame that allows it.
    trigger(1, true);
    int n = 0;
    while (pm()->finderState[0] != 2 && n++ < 200) {
        step();
        EXPECT_EQ(pm()->finderRequest[1], 0) << "during the other's shutter";
    }
    // The frame that entered the result counts 1; the block lasts while
    // fewer than 30 frames of the result have passed.
    EXPECT_FLOAT_EQ(pm()->stateTimer[0], 1.0f);
    // These are result frames 2 to 29. The step after the loop is the 30th, where the block ends.
    for (int i = 0; i < 28; i++) {
        step();
        ASSERT_EQ(pm()->finderState[0], 2);
        EXPECT_EQ(pm()->finderRequest[1], 0) << "result frame " << i + 2;
    }
    step();
    EXPECT_EQ(pm()->finderRequest[1], 1) << "after 30 frames of the result";
    EXPECT_EQ(soundCount(GUN10_SE_SHUTTER), 2);
    step();
    EXPECT_EQ(soundCount(GUN10_SE_FINDER_P2), 1);
}

TEST_F(FinderTest, JudgingCatchesFramedNearAndVisibleZombies)
{
    ASSERT_NO_FATAL_FAILURE(start());
    // The test's geometry: the centre zombie projects to the finder's
    // centre, the side ones inside the finder but outside its middle half.
    NodeAt(zm(), 0, 0, 0);
    NodeAt(zm(), 11, 0, 0);
    NodeAt(zm(), -11, 0, 0);
    // The camera stands at z = 70, so z = -180 is exactly 250 away. The limit is exclusive: this
    // zombie projects into the finder but is neither highlighted nor caught.
    NodeAt(zm(), 0, 0, 70 - 250, 91);        // 250 from the camera
    // The sight line from (0, 0, 70) crosses the wall's plane z = 10 at 6/7 of its way, at about
    // (10.3, -6.9), within the panel's x 8 to 14 and y -8 to -4. The line to (11, 0, 0) crosses at
    // y = 0 and passes above it.
    NodeAt(zm(), 12, -8, 0, 92);             // behind the wall mesh
    NodeAt(zm(), 400, 0, 0, 93);             // off the finder
    step();
    const CViewFinder r = pm()->GetViewfinder(0);
    std::vector<CZOMBIE*> z(zm()->zombies.begin(), zm()->zombies.end());
    ASSERT_NEAR(pm()->finderPos[0].x, 680.0f, 12.0f);
    ASSERT_NEAR(pm()->finderPos[0].y, 384.0f, 12.0f);
    ASSERT_EQ(z.size(), 6u);
    // The geometry is asserted before the shot, so that a changed projection fails here and not as
    // a puzzling score.
    ASSERT_EQ(g()->Collision(r, z[0]->screenPos), 1);
    ASSERT_EQ(g_CollisionCenter(r, z[0]->screenPos), 1);
    for (int i : {1, 2, 4}) {
        ASSERT_EQ(g()->Collision(r, z[i]->screenPos), 1) << i;
        ASSERT_EQ(g_CollisionCenter(r, z[i]->screenPos), 0) << i;
    }
    ASSERT_EQ(g()->Collision(r, z[3]->screenPos), 1);
    ASSERT_EQ(g()->Collision(r, z[5]->screenPos), 0);
    // The zombie behind the wall is highlighted too: the highlight goes by frame and distance,
    // while the wall counts only when the photo is judged.
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(z[i]->inFinder, i == 3 ? 0 : 1) << "framed and nearer than 250: highlighted " << i;

    const float gauge = g()->gauge[0];
    ggtest::GunGameTest::aimAt(0, KfVectorPoint(0, 0, 70), KfVectorPoint(0, 0, 0));
    trigger(0, true);
    step();
    EXPECT_FLOAT_EQ(pm()->photoHits[0], 6.0f);
    // The gauge rises by the points times markValue, while the combo counts the zombies caught: 6
    // points, but a combo of 3.
    EXPECT_NEAR(g()->gauge[0], gauge + 6.0f * g()->markValue, 1e-6);
    EXPECT_EQ(g()->combo[0], 3);
    ASSERT_EQ(g()->photoList.size(), 3u);
    EXPECT_EQ(std::vector<int32_t>(g()->photoKinds.begin(), g()->photoKinds.end()), (std::vector<int32_t>{1, 0, 0}));
    // Delays 0, 10 and 20, already counted down once by the drawing of the
    // shutter's own frame (the first marker shows in that frame).
    EXPECT_EQ(std::vector<float>(g()->photoDelays.begin(), g()->photoDelays.end()),
              (std::vector<float>{-1.0f, 9.0f, 19.0f}));
    // Caught zombies are only given their next state here; the other three keep 0.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(z[i]->nextState, i < 3 ? 3 : 0) << i;
    EXPECT_NEAR(z[3]->screenPos.z, 250.0f, 1e-3) << "the camera distance";

    // The gauge origin: the aim ray meets the plane 5 ahead of the camera.
    ggtest::GunGameTest::aimAt(0, KfVectorPoint(0, 0, 70), KfVectorPoint(3, 4, 0));
    KfVectorNNGL at;
    g()->GetGunPosition(0, &at);
    // The ray falls 70 in z on its way to (3, 4, 0), so the plane at z = 65 is met after 5/70 of
    // it, at about (0.214, 0.286).
    const float t = 5.0f / 70.0f;
    EXPECT_NEAR(at.x, 3.0f * t, 1e-3);
    EXPECT_NEAR(at.y, 4.0f * t, 1e-3);
    EXPECT_NEAR(at.z, 65.0f, 1e-3);
    aimOff(0);
    g()->GetGunPosition(0, &at);
    EXPECT_NEAR(at.z, 65.0f, 1e-3) << "without a ray: straight ahead";
}

TEST_F(FinderTest, APhotoOfNothingScoresNothingAndResetsTheCombo)
{
    ASSERT_NO_FATAL_FAILURE(start());
    NodeAt(zm(), 400, 0, 0);
    step();
    // Starts above zero so that the reset can be seen.
    g()->combo[0] = 5;
    const float gauge = g()->gauge[0];
    trigger(0, true);
    step();
    EXPECT_EQ(pm()->finderRequest[0], 1);
    EXPECT_EQ(g()->combo[0], 0);
    EXPECT_EQ(g()->gauge[0], gauge);
    EXPECT_TRUE(g()->photoList.empty());
    EXPECT_FLOAT_EQ(pm()->photoHits[0], 0.0f);
    step();
    EXPECT_EQ(zm()->frozen, 0) << "no freeze";
}

TEST_F(FinderTest, TheFreezeHoldsUntilThirtyFramesOfTheShutterThenThePhotoDevelops)
{
    ASSERT_NO_FATAL_FAILURE(start());
    NodeAt(zm(), 0, 0, 0);
    NodeAt(zm(), 11, 0, 0);
    step();
    trigger(0, true);
    step();
    // Released so that no second photo can follow while the frames are counted.
    trigger(0, false);
    ASSERT_EQ(g()->photoList.size(), 2u);
    const float timeNow = g()->timeLeft;
    int frames = 0;
    // Every pass checks the held state before stepping, so the frame that develops the photo is
    // not checked, and frames ends as the number of steps taken.
    while (!g()->photoShown[0] && frames++ < 100) {
        EXPECT_EQ(zm()->frozen, 1);
        EXPECT_EQ(cam()->hold, 1);
        EXPECT_EQ(g()->clockStop, 1);
        EXPECT_EQ(zm()->zombies.size(), 2u);
        step();
    }
    EXPECT_GE(g()->timeLeft, timeNow - 1.0f) << "the clock runs again only in the frame the photo develops";
    EXPECT_GE(frames, 30) << "30 frames of the shutter state";
    EXPECT_LE(frames, 32);
    EXPECT_TRUE(g()->photoList.empty());
    EXPECT_TRUE(g()->photoKinds.empty());
    EXPECT_EQ(g()->photoEffectOn, 1);
    EXPECT_NE(g()->photoTrunk[0], nullptr);
    ASSERT_NE(g_pCamPhotoMgr, nullptr);
    const CCamPhoto* ph = g_pCamPhotoMgr->photo[0];
    ASSERT_NE(ph, nullptr);
    EXPECT_EQ(ph->kind, 0);
    EXPECT_EQ(ph->state, 1);
    // The finder does not move in the shutter state, so its present place is still the one the
    // photo was taken from.
    EXPECT_FLOAT_EQ(ph->topLeft.x, pm()->finderPos[0].x - 230.0f);
    EXPECT_FLOAT_EQ(ph->topLeft.y, pm()->finderPos[0].y - 162.5f);
    EXPECT_FLOAT_EQ(ph->bottomRight.x, pm()->finderPos[0].x + 230.0f);
    EXPECT_FLOAT_EQ(ph->bottomRight.y, pm()->finderPos[0].y + 162.5f);
    for (CZOMBIE* z : zm()->zombies)
        EXPECT_EQ(z->inFinder, 0);
    steps(4);
    EXPECT_TRUE(zm()->zombies.empty()) << "the caught zombies die after the freeze";
    EXPECT_LT(g()->timeLeft, timeNow);
}

TEST_F(FinderTest, TheCarFollowsTheCameraMotionAndMarkersCountOnlyDuringTheFreeze)
{
    ASSERT_NO_FATAL_FAILURE(start());
    EXPECT_EQ(g()->carFrame, -1.0f) << "no camera motion yet";
    script({"CameraMotionSet(gungame10,st5_sc02_00_Camera);"});
    steps(6);
    EXPECT_GT(camFrame(), 4.0f);
    // Compared exactly, since the car must use the camera's own frame and not a count of its own.
    EXPECT_EQ(g()->carFrame, camFrame()) << "the car is posed at the camera motion's frame";
    // Markers wait for the freeze: outside it the delays are not counted.
    g()->photoKinds.push_back(0);
    g()->photoDelays.push_back(5.0f);
    g()->DrawCheckResult();
    EXPECT_EQ(g()->photoDelays.front(), 5.0f);
    g()->photoList.push_back(KfVectorPoint(0, 0, 0));
    zm()->frozen = 1;
    // Called directly, without a frame, so exactly one count is taken: 5 becomes 4.
    g()->DrawCheckResult();
    EXPECT_EQ(g()->photoDelays.front(), 4.0f);
}

}  // namespace
