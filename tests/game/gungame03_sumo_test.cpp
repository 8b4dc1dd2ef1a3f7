// Mini game 2's set-up and its wrestler, over a bank 71 written with known
// hip motions: the values by level, the wrestler's set-up and release, the
// end hooks and the closing sequence, the motion stepping, the states on
// scripted hits, the sphere pick, the hit reactions and the afterimages.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "graphics/hy_container.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/gungame03_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

using namespace sumotest;

namespace {

// ---------------------------------------------------------------------------
// The game's set-up

TEST_F(SumoTest, SetUpTakesItsValuesFromTheLevelAndPlayerModeTable)
{
    // Each row is the expected result for one level and mode pair. secondGoal is what farLimit
    // must be, while nearLimit must be 7 in each row and so is checked as a constant below.
    struct Row {
        int level, mode;
        float steps, scale, divisor;
        int perStep, breakMin, breakMax;
        float secondGoal;
    };
    // Mode 2 lowers two of the values: at level 0 its 36 and 180 are nine tenths of mode 0's 40
    // and 200, while the divisor and the hit counts stay the same. In each row breakMax is
    // breakMin plus 3. farLimit is 27 in the level 0 rows and 37 in the others.
    const Row rows[] = {
        {0, 2, 36.0f, 180.0f, 5.0f, 1, 3, 6, 27.0f},    {0, 0, 40.0f, 200.0f, 5.0f, 1, 3, 6, 27.0f},
        {3, 1, 50.0f, 200.0f, 4.0f, 2, 6, 9, 37.0f},    {4, 0, 55.0f, 200.0f, 3.64f, 2, 7, 10, 37.0f},
        {9, 2, 72.0f, 180.0f, 2.5f, 4, 12, 15, 37.0f},  {15, 1, 110.0f, 200.0f, 1.82f, 6, 18, 21, 37.0f},
    };
    for (const Row& r : rows) {
        CGunGame03* g = makeGame(r.mode, r.level);
        SCOPED_TRACE(testing::Message() << "level " << r.level << " mode " << r.mode);
        EXPECT_EQ(g->startPlayerMode, r.mode);
        EXPECT_FLOAT_EQ(g->gaugeSteps, r.steps);
        EXPECT_FLOAT_EQ(g->distanceScale, r.scale);
        EXPECT_FLOAT_EQ(g->distanceDivisor, r.divisor);
        EXPECT_EQ(g->hitsPerStep, r.perStep);
        EXPECT_EQ(g->guardBreakMin, r.breakMin);
        EXPECT_EQ(g->guardBreakMax, r.breakMax);
        EXPECT_FLOAT_EQ(g->nearLimit, 7.0f);
        EXPECT_FLOAT_EQ(g->farLimit, r.secondGoal);
        EXPECT_EQ(g->eventChance, 10);
        EXPECT_EQ(g->introFirst, 1);
        EXPECT_EQ(g->shotSkipP1, -1);
        EXPECT_EQ(g->shotSkipP2, -1);
        EXPECT_FLOAT_EQ(g->shotOrigin.z, 30.0f);
        EXPECT_FLOAT_EQ(g->aimPlaneNormal.z, 1.0f);
        EXPECT_FLOAT_EQ(g->hitPointP1.x, 10000.0f);
        EXPECT_FLOAT_EQ(g->hitPointP2.z, 10000.0f);
        // The crowd values are drawn at random, so only their ranges can be checked, both ends
        // included.
        EXPECT_GE(g->crowdInterval, 60);
        EXPECT_LE(g->crowdInterval, 179);
        for (int32_t f : g->crowdPicks) {
            EXPECT_GE(f, 0);
            EXPECT_LE(f, 15);
        }
    }
}

TEST_F(SumoTest, GuardCountsByLevelStayInTheirRangesAndALevelOutsideKeepsTheValues)
{
    CGunGame03* g = makeGame(0, 15);
    std::set<int> firsts;
    for (uint64_t seed = 1; seed <= 300; seed++) {
        for (int level : {15, 4}) {
            // Seeding right before Init makes the draws depend on the seed and the level alone, so
            // the seed printed with a failure is enough to repeat it.
            KfRandomSeedI(seed);
            g->level = int8_t(level);
            g->Init();
            // The bounds of the fourth count follow from the first count plus three gaps of 40 to
            // 50. At level 15 the first is 10 to 20, which gives 10 + 3 * 40 = 130 up to 20 + 3 *
            // 50 = 170. At level 4 it is 5 to 10, which gives 125 up to 160.
            const int lo4 = level == 15 ? 130 : 125, hi4 = level == 15 ? 170 : 160;
            EXPECT_GE(g->guardTime4, lo4) << seed;
            EXPECT_LE(g->guardTime4, hi4) << seed;
            EXPECT_GE(g->guardTime1, level == 15 ? 10 : 5);
            EXPECT_LE(g->guardTime1, level == 15 ? 20 : 10);
            // The counts are built on each other, so the differences are what must stay in range.
            // This also proves that the four counts rise.
            for (int d : {g->guardTime2 - g->guardTime1, g->guardTime3 - g->guardTime2, g->guardTime4 - g->guardTime3}) {
                EXPECT_GE(d, 40);
                EXPECT_LE(d, 50);
            }
            if (level == 4)
                firsts.insert(g->guardTime1);
        }
    }
    EXPECT_EQ(firsts.size(), 6u) << "5 + KfRandomI(6) reaches every value";
    // The same seed gives the same counts: they come from the shared generator.
    KfRandomSeedI(77);
    // The level is still 4 here, left by the last pass of the loop above, so these draws use that
    // level's ranges.
    g->Init();
    const int a[4] = {g->guardTime1, g->guardTime2, g->guardTime3, g->guardTime4};
    KfRandomSeedI(77);
    g->Init();
    EXPECT_EQ(a[3], g->guardTime4);
    EXPECT_EQ(a[0], g->guardTime1);
    // Levels outside 0..15 leave the level's values as they were.
    for (int bad : {16, -1, 100}) {
        // Each bad level starts from a fresh, valid level 4 set-up. The snapshot has to be taken
        // after this Init, because the Init draws new guard counts.
        g->level = 4;
        g->Init();
        const int before[4] = {g->guardTime1, g->guardTime4, g->hitsPerStep, g->guardBreakMax};
        const float steps = g->gaugeSteps, divisor = g->distanceDivisor, goal = g->farLimit;
        g->level = int8_t(bad);
        // With a level outside the table Init must neither load a row nor draw again: a new draw
        // would show up as changed guard counts even if the fixed values happened to match.
        g->Init();
        EXPECT_EQ(g->guardTime1, before[0]) << bad;
        EXPECT_EQ(g->guardTime4, before[1]) << bad;
        EXPECT_EQ(g->hitsPerStep, before[2]) << bad;
        EXPECT_EQ(g->guardBreakMax, before[3]) << bad;
        EXPECT_FLOAT_EQ(g->gaugeSteps, steps);
        EXPECT_FLOAT_EQ(g->distanceDivisor, divisor);
        EXPECT_FLOAT_EQ(g->farLimit, goal);
    }
}

TEST_F(SumoTest, GuardBreakCountIsDrawnFromTheClosedRangeEitherWayRound)
{
    makeWrestler();
    for (int i = 0; i < 50; i++) {
        // Equal bounds leave one possible value, so the result must be exactly 5 on each draw.
        w->InitGuardBreakShoot(5, 5);
        EXPECT_EQ(w->guardBreakShots, 5);
    }
    std::set<int> seen;
    for (int i = 0; i < 400; i++) {
        // Here the lower bound is passed second. The draw must still cover 5 to 8 with both ends,
        // and 400 draws over four values are plenty to meet both.
        w->InitGuardBreakShoot(8, 5);
        EXPECT_GE(w->guardBreakShots, 5);
        EXPECT_LE(w->guardBreakShots, 8);
        seen.insert(w->guardBreakShots);
    }
    // The bounds are stored in the order they were given, not sorted. The draw itself has to cope
    // with the swapped order.
    EXPECT_EQ(w->guardBreakLow, 8);
    EXPECT_EQ(w->guardBreakHigh, 5);
    EXPECT_TRUE(seen.count(5) && seen.count(8)) << "both bounds are reached";
    // The four guard counts are stored as passed too, without sorting, so a caller has to give
    // them in the order it wants.
    w->InitGuardTime(4, 3, 2, 1);
    EXPECT_EQ(w->guardTime[0], 4);
    EXPECT_EQ(w->guardTime[3], 1);
}

// ---------------------------------------------------------------------------
// The wrestler's set-up and release

TEST_F(SumoTest, FactoryMakesAnInitialisedWrestlerAndTheLastReleaseFreesIt)
{
    // Both counters are global to the process, so the test compares against their values at the
    // start instead of against zero.
    const int objects = Countable<CSumo>::s_cnt;
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    {
        SharedPointer<CSumo> s = ObjectFactory::GetObject<CSumo>();
        EXPECT_EQ(Countable<CSumo>::s_cnt, objects + 1);
        EXPECT_EQ(s.GetCount(), 1);
        EXPECT_EQ(s->state, SUMO_IDLE);
        EXPECT_EQ(s->moveDir, -1);
        EXPECT_EQ(s->keepHomeDepth, 1);
        EXPECT_EQ(s->fresh, 1);
        EXPECT_EQ(s->motionSwitch, 1);
        // The spheres are numbered 0 to 14, so 15 stands for no sphere. A win without a hit still
        // finds a knock-down motion, because 15 is treated like spheres 3 to 14 there.
        EXPECT_EQ(s->lastHitJoint, 15);
        EXPECT_EQ(s->rushStarted, 0);
        EXPECT_FLOAT_EQ(s->hitFactor, 1.0f);
        EXPECT_FLOAT_EQ(s->scale.y, 1.0f);
        EXPECT_FALSE(s->camera);
        for (int i = 0; i < SUMO_SPHERE_NUM; i++) {
            EXPECT_FLOAT_EQ(s->spheres[i].radius, CSumo::radius_Info[i]);
            EXPECT_EQ(s->spheres[i].center.x, 0.0f);
            EXPECT_EQ(s->spheres[i].center.w, 1.0f);
        }
        EXPECT_FLOAT_EQ(s->spheres[2].radius, 3.6f);
        EXPECT_FLOAT_EQ(s->spheres[14].radius, 1.3f);
        // Afterimage entries 0 to 3 from package items 5, 7, 6 and 8.
        const int items[4] = {5, 7, 6, 8};
        for (int k = 0; k < SUMO_GHOST_NUM; k++) {
            const SumoGhost& gh = s->ghost[k];
            ASSERT_NE(gh.package, nullptr);
            EXPECT_TRUE(gh.package->IsLoaded());
            // Init only loads the packages. The effects that play them are made later, when
            // UpdateNewDirection starts a sidestep.
            EXPECT_EQ(gh.effect, nullptr);
            const auto* item = static_cast<HyContainer*>(DataMgr_GetData(SUMO_BANK, items[k]));
            const auto* chunk = static_cast<const uint32_t*>(item->GetChunk());
            const auto* copy = static_cast<const uint32_t*>(gh.package->packageCopy);
            EXPECT_EQ(copy[1], chunk[1]) << "the package's size is item " << items[k] << "'s";
        }
        SharedPointer<CSumo> second = s;
        EXPECT_EQ(s.GetCount(), 2);
        // This drops the first holder while the second still points to the wrestler, so the object
        // count must not change. The wrestler goes when the second holder leaves the block.
        s = static_cast<CSumo*>(nullptr);
        EXPECT_EQ(Countable<CSumo>::s_cnt, objects + 1) << "a second holder keeps it";
    }
    EXPECT_EQ(Countable<CSumo>::s_cnt, objects);
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
}

TEST_F(SumoTest, SecondInitReleasesTheFirstFourPackages)
{
    makeWrestler();
    const SpkHeapStatus before = KitStatus();
    // Repeating Init makes a leak add up: packages that were not given back would cost their
    // memory five times over and show in the free bytes.
    for (int i = 0; i < 5; i++)
        w->Init();
    const SpkHeapStatus after = KitStatus();
    EXPECT_EQ(after.freeBytes, before.freeBytes) << "each Init gives the previous packages back";
}

TEST_F(SumoTest, InitSumoCopiesTheBodyOverlayAndShadowAndStartsTheRushKeepingTheHomeDepth)
{
    for (bool second : {false, true}) {
        w = ObjectFactory::GetObject<CSumo>();
        // The two places differ in x and z on purpose, so the checks below can tell which
        // coordinates are taken over: z must become the hip's -12.5, while x must stay 3 and not
        // become 1.
        w->position = KfVectorPoint(3.0f, 0.0f, -4.0f);
        w->homePosition = KfVectorPoint(1.0f, 5.0f, -12.5f);
        if (second)
            w->InitSumo2();
        else
            w->InitSumo();
        EXPECT_TRUE(CopyOf(w->bodyModel, second ? 102 : 104)) << second;
        EXPECT_TRUE(CopyOf(w->partModel1, 99));
        EXPECT_TRUE(CopyOf(w->partModel2, 105));
        EXPECT_EQ(w->state, SUMO_RUSH);
        EXPECT_EQ(w->motion, M(235));
        EXPECT_EQ(w->bodyModel->GetDrawState().motion, M(235));
        EXPECT_EQ(w->frame, 0.0f);
        EXPECT_FLOAT_EQ(w->position.z, -12.5f) << "the hip's depth is taken over";
        EXPECT_FLOAT_EQ(w->position.x, 3.0f);
        // Calling it again replaces the copies (the old ones are released).
        HyObject3D* old = w->bodyModel;
        // On the second pass the wrestler was set up with InitSumo2, so this call also has to
        // change the body from item 102 to item 104. The old pointer must not be read afterwards,
        // and it is not compared, since a released block may be handed out again at the same
        // address.
        w->InitSumo();
        EXPECT_NE(w->bodyModel, nullptr);
        EXPECT_TRUE(CopyOf(w->bodyModel, 104));
        (void)old;
    }
}

TEST_F(SumoTest, GameInitReleasesEachWrestlerOfAnEarlierStartExactlyOnce)
{
    CGunGame03* g = makeGame(2, 0);
    g->wrestlerA = ObjectFactory::GetObject<CSumo>();
    g->wrestlerB = ObjectFactory::GetObject<CSumo>();
    g->wrestlerC = ObjectFactory::GetObject<CSumo>();
    g->camera = camera;
    // The extra holders raise each count to 2 and keep the wrestlers alive through Init. A count
    // of 1 afterwards means the game let go exactly once: 2 would be a missed release and 0 a
    // double one.
    SharedPointer<CSumo> a = g->wrestlerA, b = g->wrestlerB, c = g->wrestlerC;
    const int objects = Countable<CSumo>::s_cnt;
    g->Init();
    EXPECT_FALSE(g->wrestlerA);
    EXPECT_FALSE(g->wrestlerB);
    EXPECT_FALSE(g->wrestlerC);
    EXPECT_FALSE(g->camera);
    EXPECT_EQ(a.GetCount(), 1);
    EXPECT_EQ(b.GetCount(), 1);
    EXPECT_EQ(c.GetCount(), 1);
    EXPECT_EQ(camera.GetCount(), 1);
    EXPECT_EQ(Countable<CSumo>::s_cnt, objects);
    // With the last holders gone the three objects must really be freed, which shows that no other
    // reference was left behind.
    a = b = c = static_cast<CSumo*>(nullptr);
    EXPECT_EQ(Countable<CSumo>::s_cnt, objects - 3);
}

// ---------------------------------------------------------------------------
// The end hooks

TEST_F(SumoTest, FailedInitStartsTheClosingOfTheWrestlerInPlayOnly)
{
    for (int mode : {0, 1, 2}) {
        CGunGame03* g = makeGame(mode, 0);
        // Player mode 1 plays against wrestlerB, modes 0 and 2 against wrestlerA. The test puts
        // its own wrestler in the slot in play and a second one, still in his rush, in the other
        // slot.
        makeWrestler(mode == 1);
        SharedPointer<CSumo> other = ObjectFactory::GetObject<CSumo>();
        other->InitSumo();
        (mode == 1 ? g->wrestlerB : g->wrestlerA) = w;
        (mode == 1 ? g->wrestlerA : g->wrestlerB) = other;
        // Setting up the wrestlers may have played sounds, so the list is emptied to leave just
        // those of FailedInit.
        sounds().clear();
        g->FailedInit();
        EXPECT_EQ(w->state, SUMO_FAIL) << mode;
        EXPECT_EQ(w->motion, M(206));
        EXPECT_EQ(w->failBegin, 1);
        // While rushStarted is 0, GetHurtJoint refuses shots, so clearing it stops further hits
        // during the closing.
        EXPECT_EQ(w->rushStarted, 0);
        // With motionSwitch at 0 a motion is held at its end instead of looping, and the closing
        // needs that to move from one motion to the next.
        EXPECT_EQ(w->motionSwitch, 0);
        EXPECT_EQ(other->state, SUMO_RUSH) << "the other wrestler is not in play";
        EXPECT_EQ(other->failBegin, 0);
        EXPECT_EQ(g->failTimerRunning, 1);
        ASSERT_EQ(sounds().size(), 2u);
        EXPECT_EQ(sounds()[0].id, 349689);
        EXPECT_EQ(sounds()[1].id, 349701);
        g->wrestlerA = g->wrestlerB = static_cast<CSumo*>(nullptr);
    }
}

TEST_F(SumoTest, ClosingSequenceRunsItsThreeMotionsOnTheirEndsAndStops)
{
    CGunGame03* g = makeGame(0, 0);
    makeWrestler();
    g->wrestlerA = w;
    g->FailedInit();
    sounds().clear();
    std::vector<HyMotion*> road = {w->motion};
    int frames = 0;
    // The limit of 200 frames turns a closing that never reaches idle into a failed check instead
    // of an endless loop.
    while (w->state != SUMO_IDLE && frames < 200) {
        step();
        frames++;
        if (road.back() != w->motion)
            road.push_back(w->motion);
        // These checks run on each frame of the second motion, not just on its first. The sound
        // count staying at 1 therefore also shows that the start of the motion is not repeated.
        if (w->motion == M(207) && road.size() == 2) {
            // The camera plays item 39 as an offset motion from its start.
            ASSERT_NE(camera->motion, nullptr);
            EXPECT_EQ(static_cast<void*>(camera->motion), DataMgr_GetData(SUMO_BANK, 39));
            EXPECT_EQ(camera->mode, 3);
            EXPECT_EQ(camera->counter, 0);
            EXPECT_EQ(soundCount(349690), 1);
        }
    }
    EXPECT_EQ(w->state, SUMO_IDLE);
    ASSERT_EQ(road.size(), 3u);
    EXPECT_EQ(road[0], M(206));
    EXPECT_EQ(road[1], M(207));
    EXPECT_EQ(road[2], M(202));
    // Each motion of 10 frames is held at its end: 9 steps each.
    EXPECT_EQ(frames, 27);
    EXPECT_EQ(w->failStepTwo, 0);
    EXPECT_EQ(w->keepHomeDepth, 1);
    // Idle: nothing more happens.
    const int count = w->frameCount;
    step();
    EXPECT_EQ(w->frameCount, count);
}

TEST_F(SumoTest, ClosingLeavesACameraAlreadyInItsOffsetMotionRunning)
{
    makeWrestler();
    w->SetFail();
    // The closing is started through SetFail here and not through the game's FailedInit, so the
    // test sets the flag that is 1 after FailedInit.
    w->failBegin = 1;
    // Mode 3 is the mode the closing itself gives the camera. Starting the offset motion a second
    // time would put the counter back to 0, so a counter of 17 that survives proves it was left
    // running.
    camera->mode = 3;
    camera->counter = 17;
    runUntil([&] { return w->motion == M(207); }, 50);
    EXPECT_EQ(camera->counter, 17);
    EXPECT_NE(camera->motion, nullptr);
}

TEST_F(SumoTest, SuccessInitKnocksDownByTheLastSphereAndMakesTheWinFinal)
{
    struct Row {
        int joint;
        int motion;  // -1: keeps the attack motion
    };
    // Spheres 0 and 2 lead to motion 196. Spheres 3 and 14, the starting value 15 and the miss
    // value -1 lead to 197. A value of 16 matches neither case, so the attack motion 222 goes on.
    const Row rows[] = {{0, 196}, {2, 196}, {3, 197}, {14, 197}, {15, 197}, {-1, 197}, {16, -1}};
    for (const Row& r : rows) {
        CGunGame03* g = makeGame(0, 0);
        attacking();
        g->wrestlerA = w;
        // The flag is raised first so that the check below can see SuccessInit clear it.
        w->protecting = 1;
        w->lastHitJoint = r.joint;
        sounds().clear();
        g->SuccessInit();
        EXPECT_EQ(w->state, SUMO_WIN) << r.joint;
        EXPECT_EQ(w->rushStarted, 0);
        EXPECT_EQ(w->winLock, 1);
        EXPECT_EQ(w->motionSwitch, 0);
        EXPECT_EQ(w->protecting, 0);
        EXPECT_EQ(w->motion, M(r.motion < 0 ? 222 : r.motion)) << r.joint;
        ASSERT_EQ(sounds().size(), 3u);
        EXPECT_EQ(sounds()[0].id, 349685);
        EXPECT_EQ(sounds()[1].id, 349690);
        EXPECT_EQ(sounds()[2].id, 349701);
        // The closing is refused now.
        HyMotion* m = w->motion;
        // The refusal is tried both ways, directly and through the game. winLock is set by then,
        // so neither may change the state or the motion.
        w->SetFail();
        g->FailedInit();
        EXPECT_EQ(w->state, SUMO_WIN);
        EXPECT_EQ(w->motion, m);
        g->wrestlerA = static_cast<CSumo*>(nullptr);
    }
}

// ---------------------------------------------------------------------------
// Motion stepping

TEST_F(SumoTest, RushStepsAtOnePointTwoAndEndsPastTheLastFrameLessOne)
{
    makeWrestler();
    step();
    EXPECT_FLOAT_EQ(w->frame, 1.2f);
    EXPECT_FLOAT_EQ(w->prevFrame, 0.0f);
    // Motion 235 ends at 40: ended once the frame passes 39 (the 33rd step).
    const int n = runUntil([&] { return w->motion != M(235); }, 100);
    EXPECT_EQ(n + 1, 33);
    EXPECT_EQ(w->motion, M(213));
    // The rush moved the hip 1 forward; the new motion took over its depth.
    EXPECT_NEAR(w->position.z, -18.6f, 1e-4f);
}

TEST_F(SumoTest, ForwardWalkAddsEachLoopsHipDisplacementAndStopsExactlyAtTheFrontLine)
{
    makeWrestler();
    // State and flag are set by hand to skip the rush and begin the walk from the starting depth.
    w->rushStarted = 1;
    w->state = SUMO_FORWARD;
    w->SetMotion(217);
    EXPECT_FLOAT_EQ(w->position.z, -19.6f);
    // One cycle (306 frames) moves the base 5 forward.
    for (int i = 0; i < 306; i++)
        step();
    EXPECT_NEAR(w->position.z, -14.6f, 1e-3f);
    EXPECT_EQ(w->frame, 0.0f);
    // Walking on: the frame the hip reaches z 0 it is clamped there.
    float lastHip = w->homePosition.z;
    // The condition also records the hip's depth on each frame before the arrival, so lastHip ends
    // up as the depth one step earlier. Two more cycles bring the base to -4.6 and a third would
    // end at 0.4, so the line is crossed during that third cycle.
    const int n = runUntil([&] {
        const bool reached = w->entered == 1;
        if (!reached)
            lastHip = w->homePosition.z;
        return reached;
    });
    ASSERT_GT(n, 0);
    EXPECT_LT(lastHip, 0.0f);
    // The comparison is exact because the depth is set to 0 on arrival. A position that was merely
    // added up would overshoot the line or miss it by a fraction.
    EXPECT_EQ(w->homePosition.z, 0.0f);
    EXPECT_EQ(w->position.z, 0.0f);
    EXPECT_EQ(w->motion, M(218));
    // Reaching the line changes the motion but not yet the state: the attack has to wait until 218
    // has played to its end.
    EXPECT_EQ(w->state, SUMO_FORWARD);
    // 218 ends: attack with its beat.
    sounds().clear();
    runUntil([&] { return w->state == SUMO_ATTACK; }, 40);
    EXPECT_EQ(w->motion, M(222));
    EXPECT_EQ(soundCount(349702), 1);
    EXPECT_EQ(w->position.z, 0.0f);
}

TEST_F(SumoTest, AHeldMotionCountsAsEndedOnEveryLaterFrame)
{
    makeWrestler();
    w->state = SUMO_ATTACK;
    // A value of 0 asks for the motion to be held at its end. A looping motion would go back to
    // frame 0 and report its end once per cycle.
    w->motionSwitch = 0;
    w->SetMotion(152);  // 20 frames: ends at 19
    int ended = 0;
    for (int i = 1; i <= 30; i++) {
        step();
        if (i >= 19) {
            EXPECT_EQ(w->motionEnded, 1) << i;
            EXPECT_EQ(w->frame, 19.0f);
            ended++;
        } else {
            EXPECT_EQ(w->motionEnded, 0) << i;
        }
    }
    // Steps 19 to 30 are 12 steps, and the end must be reported on each of them, so code that acts
    // on motionEnded needs its own guard against acting twice.
    EXPECT_EQ(ended, 12);
}

// ---------------------------------------------------------------------------
// States

TEST_F(SumoTest, RushThenTheCameraBumpThenHittableAttack)
{
    makeWrestler();
    // The camera gets values that differ from those of the bump, so each reset can be seen.
    camera->mode = 0;
    camera->counter = 9;
    camera->springPos = 3.0f;
    IzCollisionLine hit = lineAt(KfVectorPoint(0.0f, 8.0f, -19.6f));
    runUntil([&] { return w->motion == M(213); }, 100);
    EXPECT_EQ(camera->mode, 1);
    EXPECT_EQ(camera->counter, 0);
    EXPECT_FLOAT_EQ(camera->springPos, 0.0f);
    EXPECT_FLOAT_EQ(camera->springDamping, 0.8f);
    EXPECT_EQ(w->entered, 1);
    // Not hittable yet: shots return -1 and change nothing.
    sounds().clear();
    EXPECT_EQ(w->GetHurtJoint(hit), -1);
    // A real miss would have written -1 here. The starting value 15 still being there shows that
    // the shot was refused before the spheres were tested.
    EXPECT_EQ(w->lastHitJoint, 15);
    EXPECT_EQ(w->hitCount, 0);
    EXPECT_TRUE(sounds().empty());
    // The rush's second motion still steps at 1.2: 213 (20 frames) passes 19
    // on the 16th step.
    const int n = runUntil([&] { return w->state == SUMO_ATTACK; }, 100);
    EXPECT_EQ(n, 16);
    // From here on shots count, because GetHurtJoint returns -1 while this flag is 0.
    EXPECT_EQ(w->rushStarted, 1);
    EXPECT_EQ(w->motion, M(222));
    // entered was 1 during the rush's second motion and must be cleared on leaving it, since other
    // states read the same flag for their own progress.
    EXPECT_EQ(w->entered, 0);
}

TEST_F(SumoTest, AttackBeatsAtCycleFramesZeroFiftyThreeAndOneHundredSix)
{
    attacking();  // one step done: 0 -> 1 beat
    std::vector<int> beats = {1};
    for (int i = 2; i <= 330; i++) {
        sounds().clear();
        // The frame is read before the step because a beat belongs to the frame the step starts
        // from, not the one it ends on.
        const float before = w->frame;
        step();
        if (soundCount(349702)) {
            beats.push_back(i);
            EXPECT_TRUE(before == 0.0f || before == 53.0f || before == 106.0f) << before;
        }
        if (before == 158.0f) {
            EXPECT_EQ(w->frame, 0.0f) << "the cycle wraps from 158 to 0 without a beat";
        }
    }
    // A cycle is 159 steps and the beats are 53 apart. Step 54 starts from frame 53 and step 107
    // from frame 106, step 159 wraps from 158 to 0, and step 160 starts again from frame 0.
    const std::vector<int> want = {1, 54, 107, 160, 213, 266, 319};
    EXPECT_EQ(beats, want);
}

TEST_F(SumoTest, BackThenRecoverThenForwardWithFootstepsThenAttack)
{
    attacking();
    sounds().clear();
    // Spheres 1 and 2 overlap: their centres are 3 apart, with radii of 2.8 and 3.6. Without this
    // call a line through sphere 1 could be counted for sphere 2.
    isolate(1);
    IzCollisionLine line = lineThrough(1);
    EXPECT_EQ(w->GetHurtJoint(line), 1);
    EXPECT_EQ(w->state, SUMO_BACK);
    EXPECT_EQ(w->keepHomeDepth, 1);
    EXPECT_EQ(w->motion, M(161));
    EXPECT_EQ(w->hitCount, 1);
    ASSERT_EQ(sounds().size(), 1u);
    EXPECT_EQ(sounds()[0].id, 349688);
    EXPECT_FLOAT_EQ(sounds()[0].volume, 2.0f);
    // The recovery motion 152 follows the push on its own, and the walk begins only after it, so a
    // hit costs the wrestler both motions.
    runUntil([&] { return w->motion == M(152); }, 40);
    EXPECT_NEAR(w->position.z, -21.1f, 1e-4f) << "pushed back by the back motion";
    runUntil([&] { return w->state == SUMO_FORWARD; }, 40);
    EXPECT_EQ(w->motion, M(217));
    // The first forward cycle: footsteps at frames 241 and 274 of 306.
    sounds().clear();
    std::vector<std::pair<int, float>> steps;  // effect, frame before
    for (int i = 0; i < 306; i++) {
        const float before = w->frame;
        const size_t n = sounds().size();
        step();
        if (sounds().size() > n) {
            EXPECT_EQ(sounds().back().id, 349693);
            steps.push_back({liveCount(12310) && before == 274.0f ? 12310 : 12309, before});
        }
    }
    ASSERT_EQ(steps.size(), 2u);
    EXPECT_EQ(steps[0].second, 241.0f);
    EXPECT_EQ(steps[1].second, 274.0f);
    ASSERT_EQ(liveCount(12309), 1);
    ASSERT_EQ(liveCount(12310), 1);
    const SAcrPlayCreateParam* left = liveParam(12309);
    EXPECT_EQ(left->packageEntry, 13);
    EXPECT_EQ(left->resourceEntry, 32);
    EXPECT_EQ(left->layer, 5);
    EXPECT_EQ(left->rot[1], 0x8000);
    // Node 5 is 6 to the -x side of the hip, node 9 6 to the +x side.
    EXPECT_FLOAT_EQ(left->pos[0], -6.0f);
    EXPECT_FLOAT_EQ(liveParam(12310)->pos[0], 6.0f);
    // A second cycle restarts each footstep rather than adding one.
    for (int i = 0; i < 306; i++)
        step();
    // One live effect per foot after two cycles shows that the effect count does not grow with the
    // distance walked.
    EXPECT_EQ(liveCount(12309), 1);
    EXPECT_EQ(liveCount(12310), 1);
    sounds().clear();
    runUntil([&] { return w->state == SUMO_ATTACK; });
    EXPECT_EQ(w->motion, M(222));
    EXPECT_EQ(soundCount(349702), 1);
}

TEST_F(SumoTest, GuardPlaysItsMotionThreeOrTwoTimesAfterTheCurrentOne)
{
    for (int wasEntered : {0, 1}) {
        attacking();
        w->state = SUMO_GUARD;
        w->entered = wasEntered;
        // The guard lets the motion in progress finish first, so a motion of known length is set
        // to make the total countable.
        w->SetMotion(152);  // 20 frames: ends on the 19th step
        const int n = runUntil([&] { return w->state != SUMO_GUARD; }, 200);
        // 198 lasts 10 frames: 9 steps a play.
        EXPECT_EQ(n, 19 + 9 * (wasEntered ? 2 : 3)) << wasEntered;
        EXPECT_EQ(w->state, SUMO_GUARD_TO_ATTACK);
        EXPECT_EQ(w->motion, M(199));
        EXPECT_EQ(w->guardLoops, 0);
        EXPECT_EQ(w->entered, 0);
        EXPECT_EQ(w->guardHitCount, 0);
        // In spite of its name the state leads to the forward walk, not straight to the attack.
        runUntil([&] { return w->state == SUMO_FORWARD; }, 60);
        EXPECT_EQ(w->motion, M(217));
    }
}

TEST_F(SumoTest, GuardStartsAtTheHitCountsAndBreaksAtOnceAfterItsHits)
{
    attacking();
    // The first guard count is 1, so a single hit is enough to start a guard, and the others are
    // far out of reach in this test.
    w->InitGuardTime(1, 50, 60, 70);
    IzCollisionLine line = lineThrough(2);
    EXPECT_EQ(w->GetHurtJoint(line), 2);
    step();
    EXPECT_EQ(w->state, SUMO_GUARD);
    // The one hit made the count 1, and the step that starts the guard moves it on to 2, so it no
    // longer equals the first guard count.
    EXPECT_EQ(w->hitCount, 2);
    EXPECT_EQ(w->moveDir, -1);
    // Guard hits count only there, silently, and never start a guard again.
    sounds().clear();
    for (int i = 0; i < 2; i++) {
        isolate(1);
        line = lineThrough(1);
        EXPECT_EQ(w->GetHurtJoint(line), 1);
        step();
    }
    // Two hits leave the guard up. The third reaches the break count of 3, and the step after it
    // ends the guard without waiting for the guard motion to finish.
    EXPECT_EQ(w->guardHitCount, 2);
    EXPECT_EQ(w->hitCount, 2);
    EXPECT_TRUE(sounds().empty());
    EXPECT_EQ(w->state, SUMO_GUARD);
    line = lineThrough(1);
    w->GetHurtJoint(line);
    step();
    EXPECT_EQ(w->state, SUMO_FORWARD);
    EXPECT_EQ(w->motion, M(218));
    EXPECT_EQ(w->guardHitCount, 0);
    EXPECT_EQ(w->guardLoops, 0);
    EXPECT_EQ(w->entered, 0);
    EXPECT_EQ(w->guardBreakShots, 3);
}

TEST_F(SumoTest, GuardBreakCountIsRedrawnAfterEachGuard)
{
    attacking();
    w->InitGuardBreakShoot(2, 6);
    std::set<int> seen;
    for (int k = 0; k < 200; k++) {
        w->state = SUMO_GUARD;
        // Setting the hits equal to the drawn count makes the very next step break the guard,
        // which avoids firing real shots 200 times.
        w->guardHitCount = w->guardBreakShots;
        step();
        ASSERT_EQ(w->state, SUMO_FORWARD);
        seen.insert(w->guardBreakShots);
    }
    // Comparing the whole set checks two things at once: that no draw fell outside 2 to 6 and that
    // both ends can be reached.
    EXPECT_EQ(seen, (std::set<int>{2, 3, 4, 5, 6}));
}

TEST_F(SumoTest, SidestepSideFollowsThePlaceAndASecondRequestDoesNothing)
{
    struct Row {
        float x;
        std::set<int> dirs;
    };
    // Beyond 1 to either side the direction is fixed and leads back towards the middle. From the
    // middle, which still includes exactly 1.0, it is random between 0 and 2.
    const Row rows[] = {{1.5f, {1}}, {-1.5f, {3}}, {0.0f, {0, 2}}, {1.0f, {0, 2}}};
    for (const Row& r : rows) {
        std::set<int> seen;
        // The middle places pick their side at random, so the test repeats often enough to see
        // both. For the outer places the repeats show that the side never changes.
        for (int k = 0; k < 40; k++) {
            attacking();
            w->position.x = r.x;
            sounds().clear();
            w->UpdateNewDirection();
            seen.insert(w->moveDir);
            EXPECT_EQ(w->state, SUMO_MOVE);
            EXPECT_EQ(soundCount(349697), 1);
            EXPECT_EQ(sounds()[0].slot, -2);
            // Directions 1 and 2 share motion 215 and afterimages 0 and 2, while 0 and 3 share
            // motion 216 and afterimages 1 and 3.
            const bool left = w->moveDir == 1 || w->moveDir == 2;
            EXPECT_EQ(w->ghost[0].effect != nullptr, left);
            EXPECT_EQ(w->ghost[2].effect != nullptr, left);
            EXPECT_EQ(w->ghost[1].effect != nullptr, !left);
            EXPECT_EQ(w->ghost[3].effect != nullptr, !left);
            // During the sidestep a new request changes nothing.
            AckTrunk* first = w->ghost[left ? 0 : 1].effect;
            const int dir = w->moveDir;
            step();
            w->UpdateNewDirection();
            EXPECT_EQ(w->moveDir, dir);
            EXPECT_EQ(w->ghost[left ? 0 : 1].effect, first);
            EXPECT_EQ(w->motion, M(left ? 215 : 216));
        }
        EXPECT_EQ(seen, r.dirs) << r.x;
    }
}

TEST_F(SumoTest, SidestepMovesTheBaseAndWalksForwardAfterIt)
{
    attacking();
    w->position.x = 1.5f;
    w->UpdateNewDirection();
    const int n = runUntil([&] { return w->state == SUMO_FORWARD; }, 60);
    EXPECT_EQ(n, 20) << "the motion set at once, then 19 steps";
    // Motion 215 carries the hip 3 to the side, from 1.5 to -1.5, and the base must have taken
    // that over when the walk starts.
    EXPECT_NEAR(w->position.x, -1.5f, 1e-4f);
    EXPECT_EQ(w->moveDir, -1);
    EXPECT_EQ(w->motion, M(217));
    EXPECT_EQ(w->keepHomeDepth, 1);
}

TEST_F(SumoTest, AHitWhileSidesteppingCountsAndSoundsButNeitherPushesNorStops)
{
    attacking();
    w->position.x = -3.0f;
    w->UpdateNewDirection();
    // The step lets the sidestep's motion begin, so the hit lands while 216 is playing and any
    // change of motion would show.
    step();
    sounds().clear();
    IzCollisionLine line = lineThrough(2);
    EXPECT_EQ(w->GetHurtJoint(line), 2);
    EXPECT_EQ(w->state, SUMO_MOVE);
    EXPECT_EQ(w->moveDir, 3);
    EXPECT_EQ(w->motion, M(216));
    EXPECT_EQ(w->hitCount, 1);
    EXPECT_EQ(soundCount(349688), 1);
}

TEST_F(SumoTest, ProtectChangesTheModelCoversUpAndBlendsAFlinchOnHits)
{
    attacking();
    w->protecting = 1;
    w->ChangeSumoModel();
    EXPECT_TRUE(CopyOf(w->bodyModel, 103));
    EXPECT_EQ(w->motion, M(152));
    EXPECT_EQ(w->state, SUMO_BACK);
    // The state is set by hand to skip the push back, while motion 152 from ChangeSumoModel is
    // still playing. The next motion has to wait for its end.
    w->state = SUMO_DAMAGE_TO_PROTECT;
    w->entered = 0;
    // In state 11 a hit changes only the last sphere.
    sounds().clear();
    isolate(1);
    IzCollisionLine line = lineThrough(1);
    EXPECT_EQ(w->GetHurtJoint(line), 1);
    EXPECT_EQ(w->lastHitJoint, 1);
    EXPECT_EQ(w->hitCount, 0);
    EXPECT_EQ(w->state, SUMO_DAMAGE_TO_PROTECT);
    EXPECT_TRUE(sounds().empty());
    // When 152 ends the body takes 203 and the first overlay takes 192. The two are separate
    // motions, so both have to be changed together.
    runUntil([&] { return w->motion == M(203); }, 40);
    EXPECT_EQ(w->blendMotion, M(192));
    EXPECT_EQ(w->partModel1->GetDrawState().motion, M(192));
    EXPECT_EQ(w->protecting, 1);
    runUntil([&] { return w->state == SUMO_PROTECT; }, 40);
    EXPECT_EQ(w->motion, M(205));
    EXPECT_EQ(w->blendMotion, M(193));
    // The overlay loops on its own.
    runUntil([&] { return w->overlayFrame == 0.0f; }, 20);
    EXPECT_EQ(w->blendMotion, M(193));
    // In state 12 a hit blends motion 204 over the body until its end.
    line = lineThrough(2);
    EXPECT_EQ(w->GetHurtJoint(line), 2);
    EXPECT_EQ(w->blending, 1);
    EXPECT_EQ(w->blendFrame, 0.0f);
    EXPECT_EQ(w->blendEnd, 12.0f);
    EXPECT_EQ(w->bodyModel->GetHigherRankMotionLink(), 1u);
    EXPECT_EQ(soundCount(349688), 1);
    // Hits in this state sound and flinch but do not add to the count that starts guards.
    EXPECT_EQ(w->hitCount, 0);
    const int n = runUntil([&] { return w->blending == 0; }, 40);
    // The blend ends at frame 12 and is switched off on the 13th step. The state underneath must
    // be unaffected by it.
    EXPECT_EQ(n, 13);
    EXPECT_EQ(w->state, SUMO_PROTECT);
}

TEST_F(SumoTest, KnockDownSoundsAndEffectsThenIdleOnceItsEffectEnded)
{
    CGunGame03* g = makeGame(0, 0);
    attacking();
    g->wrestlerA = w;
    // Sphere 3 selects motion 197, whose length fixes the step count checked below.
    w->lastHitJoint = 3;
    g->SuccessInit();
    sounds().clear();
    const int n = runUntil([&] { return w->entered == 1; }, 40);
    EXPECT_EQ(n, 14) << "motion 197 of 15 frames ends on the 14th step";
    EXPECT_EQ(soundCount(349691), 1);
    EXPECT_EQ(soundCount(349686), 1);
    const KfVectorNNGL hip = w->homePosition;
    ASSERT_EQ(liveCount(12300), 1);
    ASSERT_EQ(liveCount(12301), 1);
    EXPECT_FLOAT_EQ(liveParam(12300)->pos[1], hip.y);
    EXPECT_FLOAT_EQ(liveParam(12301)->pos[1], hip.y - 15.0f);
    EXPECT_EQ(liveParam(12301)->packageEntry, 14);
    int seen12302 = -1;
    int frames = 0;
    while (w->state == SUMO_WIN && frames < 2000) {
        // Main decides from what it sees before the effects advance, so the effect is looked up
        // before Main, and Frame is called separately after it. Looking it up after Frame would be
        // one frame off.
        const bool alive = AcrPlyMgr_IsAliveTheID(12300) != 0;
        w->Main();
        EXPECT_EQ(w->state == SUMO_WIN, alive) << "the state ends exactly when 12300 has ended";
        Frame();
        frames++;
        if (seen12302 < 0 && liveCount(12302)) {
            seen12302 = w->failStepTwo;
            EXPECT_FLOAT_EQ(liveParam(12302)->pos[1], hip.y + 5.0f);
            EXPECT_FLOAT_EQ(liveParam(12302)->pos[2], hip.z + 10.0f);
        }
    }
    // The value is read after Main has already added one, so a start at 60 is seen here as 61.
    // Only the first sighting is stored.
    EXPECT_EQ(seen12302, 61) << "12302 starts when the count is 60";
    EXPECT_EQ(w->state, SUMO_IDLE);
    EXPECT_EQ(liveCount(12302), 0) << "killed with the end";
    EXPECT_EQ(soundCount(349691), 1) << "the held motion does not restart the knock-down";
}

TEST_F(SumoTest, KnockDownWaitsForeverWithoutTheEffectManager)
{
    makeWrestler();
    // The replaced calls report the effect as not alive and also the manager as not ready. The
    // first answer alone would end the state, so the wrestler must ask whether the manager is
    // ready as well.
    Gun3Calls c = {};
    c.effectsReady = [] { return false; };
    c.alive = [](int) { return 0; };
    c.create = [](const SAcrPlayCreateParam*) { return 0; };
    Gun3_SetCalls(&c);
    w->state = SUMO_WIN;
    w->motionSwitch = 0;
    w->SetMotion(196);
    for (int i = 0; i < 300; i++)
        step();
    EXPECT_EQ(w->state, SUMO_WIN);
    // The first 14 steps play the knock-down motion, and each of the remaining 286 adds one to the
    // count while he waits.
    EXPECT_EQ(w->failStepTwo, 300 - 14);
}

// ---------------------------------------------------------------------------
// Spheres and the pick

TEST_F(SumoTest, SphereCentresFollowTheBodyNodes)
{
    attacking();
    w->position.x = 2.0f;
    // The sphere centres are computed during a step, so the new x reaches them only after this
    // one.
    step();
    const KfVectorNNGL hip = w->homePosition;
    EXPECT_FLOAT_EQ(hip.x, 2.0f);
    EXPECT_FLOAT_EQ(hip.y, kHipHeight);
    // Some spheres sit two thirds of the way along a limb. Spheres 3 and 6 are at two thirds of 5,
    // which is 10/3, and spheres 10 and 13 lie between the heights -3 and -5 at (-3 - 2 * 5) / 3 =
    // -13/3.
    const float t = 1.0f / 3.0f;
    const float want[15][2] = {{0, 10},  {0, 6},      {0, 3},      {-10 * t, 2}, {-5, 2},
                               {-8, 2},  {10 * t, 2}, {5, 2},      {8, 2},       {-1, -3},
                               {-1, -13 * t}, {-1, -5}, {1, -3},   {1, -13 * t}, {1, -5}};
    for (int i = 0; i < 15; i++) {
        EXPECT_NEAR(w->spheres[i].center.x, hip.x + want[i][0], 1e-4f) << i;
        EXPECT_NEAR(w->spheres[i].center.y, hip.y + want[i][1], 1e-4f) << i;
        EXPECT_NEAR(w->spheres[i].center.z, hip.z, 1e-4f) << i;
    }
}

TEST_F(SumoTest, SpherePickTakesTheSmallestKeyNotTheNearestCentre)
{
    attacking();
    // This moves all spheres far off the line first and then puts back the named ones, so that no
    // other sphere can win the pick.
    auto place = [&](std::initializer_list<std::pair<int, KfVectorNNGL>> at) {
        for (IzCollisionSphere& s : w->spheres)
            s.center = KfVectorPoint(500.0f, 500.0f, 500.0f);
        for (const auto& p : at)
            w->spheres[p.first].center = p.second;
    };
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 100.0f);
    IzCollisionLine down = {origin, KfVectorDirection(0.0f, 0.0f, -1.0f)};
    struct Row {
        int a;
        float za;  // sphere a's centre at (0, 0, za), b's at (0, 0, zb)
        int b;
        float zb;
        int want;
    };
    // Keys: |foot - origin| - radius on the line itself.
    const Row rows[] = {
        {0, 50.0f, 2, 49.0f, 2},   // head r 1.3 nearer (key 48.7), chest r 3.6 (key 47.4): the chest
        {0, 50.0f, 1, 40.0f, 0},   // the head nearer and the smaller key
        {9, 50.0f, 12, 50.0f, 9},  // equal keys: the earlier sphere stays
        {12, 50.0f, 9, 50.0f, 9},
        {3, 48.0f, 4, 48.8f, 3},   // 2.3 at 52 away (49.7) against 2.1 at 51.2 (49.1): sphere 4
    };
    for (const Row& r : rows) {
        place({{r.a, KfVectorPoint(0.0f, 0.0f, r.za)}, {r.b, KfVectorPoint(0.0f, 0.0f, r.zb)}});
        const int want = r.a == 3 ? 4 : r.want;
        EXPECT_EQ(w->PickSphere(down), want) << r.a << "/" << r.b;
    }
    // Off the line by d: the key is |foot - origin| - sqrt(d^2 + r^2).
    place({{1, KfVectorPoint(2.7f, 0.0f, 50.0f)}, {2, KfVectorPoint(2.7f, 0.0f, 47.6f)}});
    // sphere 1: 50 - sqrt(2.7^2 + 2.8^2) = 46.11; sphere 2: 52.4 - 4.5 = 47.9
    EXPECT_EQ(w->PickSphere(down), 1);
    // A distance of 2.9 lies outside sphere 1's radius of 2.8 but inside sphere 2's 3.6. Sphere
    // 1's key would still be the smaller, about 45.97 against 47.78, so the radius test has to
    // come before the keys are compared.
    place({{1, KfVectorPoint(2.9f, 0.0f, 50.0f)}, {2, KfVectorPoint(2.9f, 0.0f, 47.6f)}});
    EXPECT_EQ(w->PickSphere(down), 2) << "outside sphere 1's radius";
}

TEST_F(SumoTest, AMissChangesOnlyTheLastSphere)
{
    attacking();
    sounds().clear();
    const HyMotion* m = w->motion;
    IzCollisionLine away = lineAt(KfVectorPoint(40.0f, 40.0f, 0.0f));
    EXPECT_EQ(w->GetHurtJoint(away), -1);
    EXPECT_EQ(w->lastHitJoint, -1);
    EXPECT_EQ(w->state, SUMO_ATTACK);
    EXPECT_EQ(w->motion, m);
    EXPECT_EQ(w->hitCount, 0);
    EXPECT_TRUE(sounds().empty());
    // Not hittable: -1 and the last sphere kept.
    w->rushStarted = 0;
    IzCollisionLine on = lineThrough(1);
    // The line does go through a sphere, so -1 here comes from the refusal and not from a miss.
    // The return value does not tell the two apart.
    EXPECT_EQ(w->GetHurtJoint(on), -1);
    EXPECT_EQ(w->lastHitJoint, -1);
}

// ---------------------------------------------------------------------------
// Reactions

TEST_F(SumoTest, HitsPushBackByTheirSphereOrFlinchAtTheBackOfTheGround)
{
    struct Row {
        int sphere;
        std::set<int> back, hit;
    };
    // Spheres 3 to 14 react in groups of three, of which two are tried here. The flinch is the
    // motion after the push back, except for sphere 2, where three random pushes pair with three
    // flinches.
    const Row rows[] = {{0, {164}, {165}},           {1, {161}, {162}},
                        {2, {155, 156, 157}, {158, 159, 160}}, {3, {168}, {169}},
                        {5, {168}, {169}},           {6, {172}, {173}},
                        {8, {172}, {173}},           {9, {166}, {167}},
                        {11, {166}, {167}},          {12, {170}, {171}},
                        {14, {170}, {171}}};
    for (const Row& r : rows) {
        for (bool atBack : {false, true}) {
            std::set<int> seen;
            // Sphere 2 draws one of three motions at random, so it needs many tries for the full
            // set to appear. The others have a single motion.
            for (int k = 0; k < (r.sphere == 2 ? 60 : 1); k++) {
                attacking();
                if (atBack) {
                    w->position.z = -22.5f;
                    // The step brings the hip to the new depth before the shot, as the reaction
                    // depends on where he stands.
                    step();
                }
                w->entered = 1;
                sounds().clear();
                isolate(r.sphere);
                IzCollisionLine line = lineThrough(r.sphere);
                ASSERT_EQ(w->GetHurtJoint(line), r.sphere);
                EXPECT_EQ(w->state, atBack ? SUMO_HIT : SUMO_BACK);
                // A push back lets the base follow the motion's depth, while a flinch must not, or
                // he would drift off the back of the ground.
                EXPECT_EQ(w->keepHomeDepth, atBack ? 0 : 1);
                EXPECT_EQ(w->entered, 0);
                EXPECT_EQ(w->hitCount, 1);
                EXPECT_EQ(soundCount(349688), 1);
                // The motion is a pointer, so its number is found by comparing it with the
                // candidates from 152 to 235.
                for (int m = 152; m <= 235; m++)
                    if (w->motion == M(m))
                        seen.insert(m);
            }
            EXPECT_EQ(seen, atBack ? r.hit : r.back) << r.sphere << " back " << atBack;
        }
    }
}

TEST_F(SumoTest, AFlinchKeepsTheBaseAndTheRecoveryTakesItAgain)
{
    attacking();
    w->position.z = -23.0f;
    step();
    IzCollisionLine line = lineThrough(0);
    w->GetHurtJoint(line);
    EXPECT_EQ(w->state, SUMO_HIT);
    EXPECT_FLOAT_EQ(w->position.z, -23.0f);
    runUntil([&] { return w->state == SUMO_FORWARD; }, 60);
    // The flinch turned the flag off, and it has to be on again before the walk, which relies on
    // the hip's depth being taken over.
    EXPECT_EQ(w->keepHomeDepth, 1);
    EXPECT_EQ(w->motion, M(217));
}

// ---------------------------------------------------------------------------
// Afterimages

TEST_F(SumoTest, AfterimagesFollowTheHipOrStayWhereNodeOneWas)
{
    attacking();
    w->position.x = 1.5f;
    step();
    const KfVectorNNGL startHip = w->homePosition;
    w->UpdateNewDirection();  // moveDir 1: entries 0 and 2
    ASSERT_NE(w->ghost[0].effect, nullptr);
    ASSERT_NE(w->ghost[2].effect, nullptr);
    // Elements 12, 13 and 14 of the matrix hold the effect's x, y and z place.
    EXPECT_FLOAT_EQ(w->ghost[0].effect->status.matrix.m[12], startHip.x);
    // Node 1 sits 5 below the hip.
    EXPECT_FLOAT_EQ(w->ghost[2].effect->status.matrix.m[13], startHip.y - kHipHeight);
    for (int i = 0; i < 15; i++) {
        step();
        EXPECT_FLOAT_EQ(w->ghost[0].effect->status.matrix.m[12], w->homePosition.x) << i;
        EXPECT_FLOAT_EQ(w->ghost[0].effect->status.matrix.m[14], w->homePosition.z) << i;
    }
    EXPECT_LT(w->homePosition.x, startHip.x - 1.0f) << "he has moved aside";
    // Entry 2 stays where it was made although the wrestler has moved more than 1 aside, while
    // entry 0 matched the hip on each of the 15 steps.
    EXPECT_NEAR(w->ghost[2].effect->status.matrix.m[12], startHip.x, 0.2f);
    EXPECT_EQ(w->ghostAnchored, 1);
}

TEST_F(SumoTest, ClearDeletesAfterimagesKillsFootstepsAndReleasesTheCamera)
{
    attacking();
    w->UpdateNewDirection();
    // The two footstep effects are created directly, with the same package and resource entries as
    // in play, which saves walking a whole cycle to get them.
    SAcrPlayCreateParam p = Kind0(12309, SUMO_BANK, 13);
    p.resourceEntry = 32;
    ASSERT_EQ(Create(p), 1);
    p.id = 12310;
    ASSERT_EQ(Create(p), 1);
    EXPECT_EQ(camera.GetCount(), 2);
    // The free memory is measured after the effects exist, so any rise comes from what Clear gives
    // back.
    const SpkHeapStatus before = KitStatus();
    w->Clear();
    for (const SumoGhost& g : w->ghost) {
        EXPECT_EQ(g.package, nullptr);
        EXPECT_EQ(g.effect, nullptr);
    }
    EXPECT_EQ(w->bodyModel, nullptr);
    EXPECT_EQ(w->partModel1, nullptr);
    EXPECT_EQ(w->partModel2, nullptr);
    EXPECT_EQ(w->motion, nullptr);
    EXPECT_FALSE(w->camera);
    // The count falls from 2 to 1, so Clear released just the wrestler's own reference and the
    // test's camera lives on.
    EXPECT_EQ(camera.GetCount(), 1);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(12309), 0);
    EXPECT_EQ(AcrPlyMgr_IsAliveTheID(12310), 0);
    EXPECT_GT(KitStatus().freeBytes, before.freeBytes);
}

}  // namespace
