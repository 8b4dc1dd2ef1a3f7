// Game stars: launches by kind, the launch lock, restarts and the wrap
// within the side's slots, the flight against a reference integration, the
// reload of the success stars, the trunks executed only by the star draw and
// the interface's Post and Clear.
#include <cmath>
#include <random>

#include "game/app/frame_rate_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "tests/game/ui_star_fixture.h"

namespace startest {
namespace {

// One launch on side 1 and the state it must leave. `slots` and `angles` run in parallel, and
// angles count 65536 to the full turn, so 8192 is 45 degrees.
struct LaunchCase {
    int kind;
    int next;                     // starNext before the launch
    std::vector<int> slots;       // slots flying after it
    std::vector<float> angles;    // their angles
    int nextAfter;
};

TEST_F(StarTest, LaunchByKind)
{
    // `nextAfter` is not always `next` plus the number of stars. Kind 0 leaves starNext at the
    // start of its group, kind 8 moves it on by its 8 stars, and kinds 6 and 7 launch one star but
    // move it by 6 and 7. So kind 6 at 94 flies in slot 94 and 94 + 6 = 100 wraps to 0. Kind 2
    // swaps its two angles between a start at 0 and one at 5. Kinds 9 and -2 launch nothing and
    // leave starNext alone.
    const LaunchCase cases[] = {
        {0, 10, {10, 11, 12, 13, 14, 15, 16, 17}, {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344}, 10},
        {8, 0, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344}, 8},
        {6, 20, {20}, {8192}, 26},
        {7, 20, {20}, {8192}, 27},
        {1, 3, {3}, {8192}, 4},
        {2, 0, {0, 1}, {8192, 57344}, 2},
        {2, 5, {5, 6}, {57344, 8192}, 7},
        {3, 0, {0, 1, 2}, {8192, 0, 57344}, 3},
        {4, 0, {0, 1, 2, 3}, {0, 16384, 32768, 49152}, 4},
        {5, 40, {40, 41, 42, 43, 44}, {0, 8192, 16384, 49152, 57344}, 45},
        {9, 30, {}, {}, 30},
        {-2, 30, {}, {}, 30},
        // A group that would pass slot 99 starts again at slot 0.
        {0, 96, {0, 1, 2, 3, 4, 5, 6, 7}, {0, 8192, 16384, 24576, 32768, 40960, 49152, 57344}, 0},
        {5, 97, {0, 1, 2, 3, 4}, {0, 8192, 16384, 49152, 57344}, 5},
        {6, 94, {94}, {8192}, 0},
    };
    for (const LaunchCase& c : cases) {
        SCOPED_TRACE(c.kind);
        SCOPED_TRACE(c.next);
        ui_->CreateGameStar();
        // Set after CreateGameStar, which must clear the stars of the case before, or `flying`
        // would list those too.
        ui_->starNext[1] = c.next;
        launch(1, c.kind);
        EXPECT_EQ(flying(1), c.slots);
        EXPECT_TRUE(flying(0).empty());
        for (size_t i = 0; i < c.slots.size(); i++) {
            // `groupStart` is the first slot of the launch for each of its stars, after a wrap as
            // well: kind 0 at 96 gives 0, not 96.
            const FLYHEARTA& r = ui_->starRecord[1][c.slots[i]];
            EXPECT_EQ(r.angle, c.angles[i]) << c.slots[i];
            EXPECT_EQ(r.kind, c.kind);
            EXPECT_EQ(r.burstTime, 35);
            EXPECT_EQ(r.homeTime, 15.0f);
            EXPECT_EQ(r.homeDelay, 5);
            EXPECT_EQ(r.groupStart, c.slots[0]);
            EXPECT_NE(ui_->starTrunk[1][c.slots[i]], nullptr);
        }
        EXPECT_EQ(ui_->starNext[1], c.nextAfter);
        // Holds for kinds 9 and -2 too: a launch call moves the angle turn on by one even when no
        // star flies.
        EXPECT_EQ(ui_->starFiveIndex[1], 1);
    }
}

TEST_F(StarTest, SingleStarsTurnThroughTheFiveAngles)
{
    ui_->CreateGameStar();
    // In degrees 45, 315, 90, 0 and 270, then 45 again. The record keeps the turn index its launch
    // used, so the sixth launch has 5 % 5 = 0.
    const float expected[6] = {8192, 57344, 16384, 0, 49152, 8192};
    for (int i = 0; i < 6; i++) {
        // Read before the launch, which moves starNext on.
        const int slot = ui_->starNext[0];
        launch(0, 1);
        EXPECT_EQ(ui_->starRecord[0][slot].angle, expected[i]) << i;
        EXPECT_EQ(ui_->starRecord[0][slot].fiveIndex, i % 5);
    }
}

TEST_F(StarTest, LockIgnoresLaunchesForTwentyFrames)
{
    ui_->CreateGameStar();
    // The launch that sets the lock still goes through itself, into slot 0, and moves starNext to
    // 6.
    launch(0, 6, 1);
    EXPECT_EQ(ui_->starLaunchLock, 20);
    // 20 - 19 leaves one locked frame. The lock is shared, so the launch on side 1 is dropped as
    // well, and an ignored launch must not move starNext.
    frames(19);
    launch(0, 6);
    launch(1, 0);
    EXPECT_EQ(flying(0), std::vector<int>{0});
    EXPECT_TRUE(flying(1).empty());
    EXPECT_EQ(ui_->starNext[0], 6);
    frame();
    launch(0, 6);
    // Star 0 is still in its burst after 20 frames, so both slots are listed.
    EXPECT_EQ(flying(0), (std::vector<int>{0, 6}));
}

TEST_F(StarTest, LaunchIntoAFlyingSlotRestartsItWithItsTrunk)
{
    ui_->CreateGameStar();
    // Kind 0 leaves starNext at 0, so the second launch below falls on the same eight slots while
    // they still fly.
    launch(0, 0);
    AckTrunk* trunk = ui_->starTrunk[0][3];
    ASSERT_NE(trunk, nullptr);
    frames(20);
    EXPECT_LT(ui_->starRecord[0][3].burstTime, 35);
    launch(0, 0);
    // The restart keeps the running trunk and only sets the timers back to full; by then 20 of the
    // 35 burst frames have passed.
    EXPECT_EQ(ui_->starTrunk[0][3], trunk);
    EXPECT_EQ(ui_->starRecord[0][3].burstTime, 35);
    EXPECT_EQ(ui_->starRecord[0][3].homeTime, 15.0f);
}

TEST_F(StarTest, RandomKindsKeepEverySlotInRange)
{
    ui_->CreateGameStar();
    // The fixed seed makes a failure repeatable. The range reaches past both ends of the kinds
    // that launch, 0 to 8.
    std::mt19937 rng(1234);
    std::uniform_int_distribution<int> kind(-5, 14);
    for (int i = 0; i < 3000; i++) {
        launch(i & 1, kind(rng));
        // Several launches share a frame, so stars are restarted at many stages of flight and
        // groups overlap.
        if (i % 7 == 0)
            frame();
        for (int side = 0; side < 2; side++) {
            ASSERT_GE(ui_->starNext[side], 0);
            ASSERT_LT(ui_->starNext[side], GAMEUI_STAR_NUM);
            for (const FLYHEARTA& r : ui_->starRecord[side]) {
                // -1 is accepted as well as a slot number; anything else would be outside the
                // side's slots.
                ASSERT_GE(r.groupStart, -1);
                ASSERT_LT(r.groupStart, GAMEUI_STAR_NUM);
            }
        }
    }
}

// The flight of one star against the test's own integration: 35 frames of
// burst along the angle with the lift; from the frame the burst ends, 5
// frames of delay, then 15 of homing onto the portrait; then idle.
TEST_F(StarTest, FlightBurstsThenHomesOntoThePortrait)
{
    // Portrait positions in layout units, mirrored on the 1360 wide layout: 1360 - 100 = 1260.
    const float head[2][2] = {{100, 120}, {1260, 120}};
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        ui_->CreateGameStar();
        launch(side, 2);  // slot 0: angle 8192
        FLYHEARTA& r = ui_->starRecord[side][0];
        // A known start keeps the reference independent of where the launch projected its point.
        r.screenPos.x = 500.0f;
        r.screenPos.y = 400.0f;
        const float dt = FrameRateMgr_GetScale();
        const float lift0 = 8.0f / 49.0f;
        const double a = 8192.0 / 65536.0 * 2.0 * M_PI;
        double x = 500, y = 400, speed = 40.0 / 7.0, lift = lift0, home = 15;
        int burst = 35, delay = 5;
        int frameNo = 0;
        for (; frameNo < 80 && !idle(r); frameNo++) {
            // The order of the updates is part of the result: both moves use the speed from before
            // this frame's loss. With a step of 1 the first frame takes x from 500 to about 504.04
            // and y from 400 to about 396.12. `burst` and `delay` count whole frames, while `home`
            // falls by the step.
            if (burst >= 1) {
                const double vx = speed * std::sin(a);
                y -= (std::cos(a) * speed - lift) * dt;
                speed -= dt * lift;
                lift -= lift0 / 35.0;
                x += vx * dt;
                burst--;
            }
            // Not an else: the frame that brings `burst` to 0 also takes the first count off
            // `delay`. Delay goes 5 to 4 in frame 35 and reaches 0 in frame 39, so homing starts
            // in frame 40.
            if (burst < 1) {
                if (delay < 1) {
                    // Dividing by the time left closes the whole gap in the last step, where
                    // `home` is 1.
                    x += (head[side][0] - x) / home * dt;
                    y += (head[side][1] - y) / home * dt;
                    home -= dt;
                }
                delay--;
            }
            frame();
            // In the last homing frame the game resets the star and zeroes its position, so there
            // is nothing left to compare; the end point is checked on the reference instead.
            if (home > 0.0) {
                ASSERT_NEAR(r.screenPos.x, x, 0.01) << frameNo;
                ASSERT_NEAR(r.screenPos.y, y, 0.01) << frameNo;
            }
        }
        // 35 frames of burst, the last one also the first of 5 of delay,
        // then 15 of homing.
        EXPECT_EQ(frameNo, 35 + 4 + 15);
        EXPECT_NEAR(x, head[side][0], 0.01);
        EXPECT_NEAR(y, head[side][1], 0.01);
        EXPECT_TRUE(idle(r));
        EXPECT_EQ(r.screenPos.x, 0.0f);
        EXPECT_EQ(ui_->starTrunk[side][0], nullptr);
        // Its partner of the same launch ended with it.
        EXPECT_TRUE(idle(ui_->starRecord[side][1]));
        EXPECT_EQ(ui_->starTrunk[side][1], nullptr);
    }
}

TEST_F(StarTest, TiltFollowsThePositionInTheGroup)
{
    ui_->CreateGameStar();
    launch(0, 0);
    ui_->starNext[1] = 10;
    launch(1, 5);
    frame();
    // Indexed by position in the group, not by slot, hence 10 + p for side 1. The angle alone does
    // not give the tilt: position 2 flies at 16384 in both groups but tilts 0 for kind 0 and 8192
    // for kind 5.
    const int32_t tilt0[8] = {0, 8192, 0, 8192, 0, 57344, 0, 57344};
    for (int p = 0; p < 8; p++)
        EXPECT_EQ(ui_->starTilt[0][p], tilt0[p]) << p;
    const int32_t tilt5[5] = {0, 8192, 8192, 57344, 57344};
    for (int p = 0; p < 5; p++)
        EXPECT_EQ(ui_->starTilt[1][10 + p], tilt5[p]) << p;
}

TEST_F(StarTest, CreateWithoutTheBankOnlyShowsAndReloadGivesTheSuccessPackages)
{
    ui_->CreateGameStar();
    ASSERT_EQ(ui_->starShown, 1);
    for (CAvpVizovezo* p : ui_->starPackage)
        ASSERT_NE(p, nullptr);
    // Kept to show by identity that neither the reload nor a later create replaces the third
    // package.
    CAvpVizovezo* third = ui_->starPackage[2];
    launch(0, 0);
    launch(1, 3);
    ui_->ReLoadGameStar();
    EXPECT_EQ(ui_->starShown, 1);
    EXPECT_EQ(ui_->starPackage[2], third);
    EXPECT_NE(ui_->starPackage[0], nullptr);
    EXPECT_NE(ui_->starPackage[1], nullptr);
    for (int side = 0; side < 2; side++)
        for (AckTrunk* t : ui_->starTrunk[side])
            EXPECT_EQ(t, nullptr);
    // Later stars start new trunks on the new packages.
    launch(0, 6);
    EXPECT_NE(ui_->starTrunk[0][0], nullptr);

    freeBank(GAMEUI_BANK);
    // Cleared so that the 1 below can only come from this call, which without the bank must leave
    // packages and running trunks alone.
    ui_->starShown = 0;
    ui_->CreateGameStar();
    EXPECT_EQ(ui_->starShown, 1);
    EXPECT_EQ(ui_->starPackage[2], third);  // nothing else changed
    EXPECT_NE(ui_->starTrunk[0][0], nullptr);
}

TEST_F(StarTest, ReloadGivesLaterStarsTheSuccessEffect)
{
    ui_->CreateGameStar();
    ASSERT_NE(ui_->starPackage[0], nullptr);
    // The trunk count tells the effects apart: the fixture gives the success star two trunks and
    // the plain star one.
    EXPECT_EQ(ui_->starPackage[0]->GetDataInst()->GetTrunkDataNum(), 1u) << "the plain star";
    ui_->ReLoadGameStar();
    for (int side = 0; side < 2; side++) {
        SCOPED_TRACE(side);
        CAvpVizovezo* package = ui_->starPackage[side];
        ASSERT_NE(package, nullptr);
        EXPECT_EQ(package->GetDataInst()->GetTrunkDataNum(), 2u) << "the success star of entries 7 and 23";
        const int slot = ui_->starNext[side];
        launch(side, 6);
        AckTrunk* trunk = ui_->starTrunk[side][slot];
        ASSERT_NE(trunk, nullptr);
        AckDataInst* inst = package->GetDataInst();
        // Selects the first trunk data of the package, so that `curTrunk` can be compared with
        // what the new star plays.
        ASSERT_EQ(inst->SetCurrentTrunkData(0), 1);
        EXPECT_EQ(trunk->trunkData, inst->curTrunk) << "the new star plays the success effect";
    }
    EXPECT_EQ(ui_->starPackage[2]->GetDataInst()->GetTrunkDataNum(), 1u) << "the third package stays";
}

// The interface's Main moves the stars and its Post completes a frame of
// their trunks; only GameStarDraw places a trunk at its star and executes it.
TEST_F(StarTest, TrunksAdvanceOnlyInTheStarDraw)
{
    ui_->CreateGameStar();
    launch(0, 2);
    launch(1, 6);
    struct Star {
        int side, slot;
    };
    const Star stars[] = {{0, 0}, {0, 1}, {1, 0}};
    for (const Star& st : stars)
        ASSERT_NE(ui_->starTrunk[st.side][st.slot], nullptr);
    auto placed = [&](const Star& st) {
        // Elements 12 to 14 of the matrix hold its translation.
        const NNS_MTX44& m = ui_->starTrunk[st.side][st.slot]->status.matrix;
        return std::vector<float>{m.m[12], m.m[13], m.m[14]};
    };
    auto at = [&](const Star& st) {
        const KfVectorNNGL& p = ui_->starRecord[st.side][st.slot].spacePos;
        return std::vector<float>{p.x, p.y, p.z};
    };
    // One draw first, so that the trunks have a placed matrix to compare with.
    ui_->GameStarDraw();
    ui_->Post();
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        std::vector<std::vector<float>> before;
        for (const Star& st : stars)
            before.push_back(placed(st));
        // Two moves with a Post between and no draw: the mark of the previous draw must be gone
        // and the matrix unchanged. The three rounds take 6 moves, well inside the 35 burst
        // frames, so no star ends.
        ui_->Main();
        ui_->Post();
        ui_->Main();
        for (size_t i = 0; i < 3; i++) {
            const Star& st = stars[i];
            AckTrunk* t = ui_->starTrunk[st.side][st.slot];
            // Without a camera the conversion gives the origin: a point of
            // the test's own stands for the star's new place.
            KfVectorNNGL& p = ui_->starRecord[st.side][st.slot].spacePos;
            // Differs by round and by star, (1, 2, -3) then (2, 2, -4) for the first, so a stale
            // or swapped placement shows.
            p.x = float(k + 1);
            p.y = float(i + 2);
            p.z = -float(k + 3);
            EXPECT_NE(at(st), before[i]);
            EXPECT_EQ(placed(st), before[i]) << "its trunk stayed";
            EXPECT_EQ(t->status.execDone, 0u) << "and was not executed";
        }
        ui_->GameStarDraw();
        for (const Star& st : stars) {
            AckTrunk* t = ui_->starTrunk[st.side][st.slot];
            EXPECT_EQ(t->status.execDone, 1u);
            for (int c = 0; c < 3; c++)
                EXPECT_NEAR(placed(st)[size_t(c)], at(st)[size_t(c)], 1e-4f) << "the draw placed the trunk at its star";
            EXPECT_FLOAT_EQ(t->status.step, FrameRateMgr_GetScale());
        }
        ui_->Post();
    }
}

TEST_F(StarTest, StarsStepOnlyWhileShown)
{
    ui_->CreateGameStar();
    launch(0, 6);
    // Hiding pauses the stars without ending them: the burst stays at 35 for three frames, then
    // goes on to 35 - 3 = 32.
    ui_->starShown = 0;
    frames(3);
    EXPECT_EQ(ui_->starRecord[0][0].burstTime, 35);
    ui_->starShown = 1;
    frames(3);
    EXPECT_EQ(ui_->starRecord[0][0].burstTime, 32);
}

}  // namespace
}  // namespace startest
