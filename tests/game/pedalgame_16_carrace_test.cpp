// Mini game 16, the car race, at its fixed scale of 2: targets, sound slots
// and frame rate, the legs and the timed effects and end sounds, the road
// pieces, the cars on the simulated pedals, crashes and coming back, the
// computer car's orders and the enemy cars' schedule, hearts and skulls, and
// a second player joining during the play.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/io/game_input.h"
#include "game/pedalgames/carrace04/pedal_game04.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame16_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace {

using pgtest::PedalGameTest;

// Tolerance for positions and speeds that are summed frame by frame. It stays well below the
// smallest per-frame speed change checked here, 0.002, so a result that is one frame early or late
// still fails.
constexpr float kEps = 1e-4f;

// Tests reach the game in two ways. made() builds it directly and runs only its init phase, for
// tests that call single rule methods. toRace() and racing() go through the game manager, so
// tick() drives the pedals, sounds and phases together. At scale 2 the timers move by 2 a frame,
// and a speed v moves a car by 2v. Expected values below are worked out with that factor.
class PedalGame16Test : public PedalGameTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in the base SetUp only leaves that function, so the failure has to be
        // tested before going on with a half-built fixture.
        PedalGameTest::SetUp();
        if (HasFatalFailure())
            return;
        PedalGame04_InstallHooks();
        // Saved before any game exists, because starting a game rewrites the tick limits in
        // cfg_backup.
        savedCfg_ = cfg_backup;
        rate_.mode = 1;  // no pacing: the tests drive the frames
        rate_.Install(2.0f);
    }
    void TearDown() override
    {
        // The base teardown goes first and the saved configuration is written back last, so
        // nothing done to cfg_backup during the teardown outlives the test.
        PedalGameTest::TearDown();
        rate_.Restore();
        cfg_backup = savedCfg_;
    }

    // Null when there is no mini game or when it is of another type. Loops compare the result with
    // their own pointer before touching it, so they stop when the game is gone.
    CPedalGame04* g16() const { return dynamic_cast<CPedalGame04*>(mg()); }

    // A game made directly (no game manager), for the rules alone.
    CPedalGame04* made(int mode, int level)
    {
        // The caller owns the game and deletes it. Its destructor also gives back the sound slots
        // and the tick limits, so a test that makes several games deletes each before making the
        // next.
        auto* g = dynamic_cast<CPedalGame04*>(
            MiniGame_New(root, PEDALGAME04_GAME_NO, static_cast<signed char>(mode), static_cast<signed char>(level)));
        EXPECT_NE(g, nullptr);
        // EXPECT_NE does not leave the function, so the pointer needs its own test before the init
        // phase is run by hand.
        if (g) {
            g->phase = MG_INIT;
            g->PhaseMain();
        }
        return g;
    }

    // Game 16 entered through the game manager and run to its first play
    // frame, the ready camera motion taken as finished so that the ready
    // phase brings the course up to speed.
    void toRace(bool p0 = true, bool p1 = false, bool writeBanks = false)
    {
        // The bank files have to be in the directory before the play starts and the game loads
        // them. Without them the models stay unavailable, which is enough for tests of the rules.
        if (writeBanks)
            // Bank 318 without its texture: no display here.
            for (const auto& [bank, bytes] : {std::pair{PEDALGAME04_BANK, pg16bank::bank127()},
                                              std::pair{PEDALGAME04_UI_BANK, pg16bank::bank318(false)}})
                dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        // The number is set before EnterMiniGame so that the manager enters this game and not one
        // of its own choice.
        gm()->gameNo = PEDALGAME04_GAME_NO;
        gm()->EnterMiniGame();
        ASSERT_NE(g16(), nullptr);
        // The limit of 3000 passes keeps a stuck phase from hanging the test. The loop also ends
        // if the mini game disappears, and the assertions after it tell these cases apart.
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++) {
            if (mg()->phase == MG_RULE) {
                // START comes from a player who is in the game: player 1 if present, otherwise
                // player 2. It is held for one frame and released before the tick at the end of
                // the pass, so the next pass can give a fresh press.
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                tick();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            if (CPedalGame04* g = g16(); g && g->cameraCtrl && (g->phase == MG_READY || g->phase == MG_RETRYBONUS)) {
                // Set again on each pass through these phases, before the tick that reads it. The
                // chosen computer pattern is written at the same place, so it replaces the drawn
                // one before the first play frame.
                g->cameraCtrl->finished = 1;
                if (comPattern >= 0)
                    g->comPattern = comPattern;
            }
            tick();
        }
        ASSERT_NE(g16(), nullptr);
        ASSERT_EQ(mg()->phase, MG_LOOP);
        // 0.2 is the full course speed, which makes the course advance 0.4 a frame. Many expected
        // positions below rest on this.
        ASSERT_FLOAT_EQ(g16()->courseSpeed, 0.2f);
    }
    // The computer pattern to use instead of the drawn one (-1: drawn).
    int comPattern = -1;
    // Past the first play frames, with the recording started afresh.
    CPedalGame04* racing(bool p0 = true, bool p1 = false)
    {
        toRace(p0, p1);
        // The assertions in toRace only return from toRace, so a failure has to be passed on as a
        // null pointer, which callers check.
        if (HasFatalFailure())
            return nullptr;
        // toRace stops after the first play frame. One more frame carries the game past its
        // first-frame work, and the play time then stands at 4.
        tick();
        CPedalGame04* g = g16();
        EXPECT_EQ(g->firstPlayFrame, 0);
        // Sounds and effects of the entry and ready phases are dropped, so counts in the tests
        // start from zero here.
        rec.se.clear();
        rec.seStops.clear();
        rec.created.clear();
        rec.kills.clear();
        return g;
    }
    // Legs 2 and 3 started by bringing the time left under their limits.
    void toLeg3(CPedalGame04* g)
    {
        // The limits are 1200 for leg 2 and 600 for leg 3. Starting leg 2 adds 600, so 1100
        // becomes 1100 + 600 - 2 = 1698 and has to be lowered a second time before leg 3 can
        // begin. The sub-phase runs 0, 2, 4.
        g->timeLeft = 1100.0f;
        tick();
        ASSERT_EQ(g->subPhase, 2);
        g->timeLeft = 590.0f;
        tick();
        ASSERT_EQ(g->subPhase, 4);
    }

    tagFRAMERATE_CONFIG savedCfg_{};
    pgtest::TestFrameRate rate_;
};

TEST_F(PedalGame16Test, TargetsFollowTheLevelTablesAndTheFrameRateIsHeldAtThirtyUntilTheEnd)
{
    // Modes 0 and 1 share the one-player table and mode 2 uses the lower two-player one. The
    // targets never fall as the level rises.
    const int oneTarget[16] = {35, 40, 40, 40, 45, 45, 45, 50, 55, 60, 65, 70, 75, 80, 85, 86};
    const int twoTarget[16] = {30, 35, 35, 35, 40, 40, 40, 45, 50, 55, 55, 60, 65, 70, 75, 80};
    for (int mode = 0; mode <= 2; mode++) {
        for (int level = 0; level < 16; level++) {
            CPedalGame04* g = made(mode, level);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->gaugeSteps, mode == 2 ? twoTarget[level] : oneTarget[level]) << mode << " " << level;
            delete g;
        }
    }
    // The two named edges: 1/172 alone and 1/60 (0.5 / float(1/60) = 29.999998) with two.
    EXPECT_EQ(PedalTargetCount(CPedalGame04::m_ndiff[15]), 86);
    // Cutting this quotient down to an integer would give 29. Together with the next check it
    // shows that the target count allows for the float error.
    EXPECT_LT(0.5f / CPedalGame04::m_ndiff_2P[0], 30.0f);
    EXPECT_EQ(PedalTargetCount(CPedalGame04::m_ndiff_2P[0]), 30);

    // Frame rate: 10 and 10 ticks asked for by Init, 5 and 10 back at the end.
    cfg_backup.minTicks = 5;
    // Cleared so that the request seen afterwards can only come from making the game. The minimum
    // of 5 set just before differs from the game's 10, which makes the later restore visible.
    rate_.changeRequest = 0;
    CPedalGame04* g = made(0, 0);
    EXPECT_EQ(cfg_backup.minTicks, 10);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
    EXPECT_EQ(rate_.changeRequest, 1);
    EXPECT_EQ(rate_.pending.minTicks, 10);
    delete g;
    EXPECT_EQ(cfg_backup.minTicks, 5);
    EXPECT_EQ(cfg_backup.maxTicks, 10);
}

TEST_F(PedalGame16Test, NineSlotsAreTakenInOrderAndTheDestructorStopsAndReleasesThem)
{
    // No phase is run here, so slots found in use were taken while the game was being constructed.
    auto* g = dynamic_cast<CPedalGame04*>(MiniGame_New(root, PEDALGAME04_GAME_NO, 0, 0));
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->extraSlotNum, 9);
    // Copied because the slot numbers are still needed after the game has been deleted.
    std::vector<int> slots(g->extraSlot, g->extraSlot + 9);
    for (int k = 0; k < 9; k++) {
        if (k > 0) {
            EXPECT_GT(slots[size_t(k)], slots[size_t(k - 1)]) << "taken in order";
        }
        EXPECT_GE(slots[size_t(k)], 1);
        EXPECT_EQ(pSoundMgr->seSlotInUse[slots[size_t(k)]], 1);
    }
    // SeSlot counts from 1 while extraSlot counts from 0, so SeSlot(5) is element 4.
    EXPECT_EQ(g->SeSlot(5), slots[4]);
    rec.seStops.clear();
    delete g;
    // Slot 5 is stopped ahead of the others, which then follow in their own order. Only the first
    // nine stops are compared, as more may be recorded after them.
    const std::vector<int> order = {slots[4], slots[0], slots[1], slots[2], slots[3],
                                    slots[5], slots[6], slots[7], slots[8]};
    ASSERT_GE(rec.seStops.size(), order.size());
    EXPECT_EQ(std::vector<int>(rec.seStops.begin(), rec.seStops.begin() + 9), order) << "slot 5 first";
    for (int s : slots)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 0);
}

TEST_F(PedalGame16Test, LegsBeginOnceAtTheirTimesWithTheBonusAndTheScreenEffectsStartOnce)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    // Level 15 has a target of 86, so the gauge cannot fill and end the play before both legs have
    // begun.
    g->level = 15;  // far from a win
    int legChanges = 0;
    bool sawLow2 = false, sawLow3 = false;
    int screen1Frames = 0, screen2Frames = 0;
    // The pointer comparison stands before g->phase, so the game is not read once the manager no
    // longer holds it.
    for (int i = 0; i < 3000 && g16() == g && g->phase == MG_LOOP; i++) {
        // These values are taken before the tick because the leg starts, the bonus is added and
        // the frame's 2 units are taken off all within one tick.
        const float before = g->timeLeft;
        const int8_t sub = g->subPhase;
        const int made1 = rec.createdCount(P04FX_SCREEN1);
        const int made2 = rec.createdCount(P04FX_SCREEN2);
        tick();
        if (g->subPhase != sub) {
            legChanges++;
            if (g->subPhase == 2) {
                EXPECT_LT(before, 1200.0f);
                // sawLow2 is brought up to date only after these checks. On the first frame below
                // the limit it is still false, while a leg starting one frame late would find it
                // already true.
                EXPECT_FALSE(sawLow2) << "the first frame below 1200";
                EXPECT_NEAR(g->timeLeft, before + 600.0f - 2.0f, 1e-3f) << "the time bonus";
                // The leg's own clock counts its starting frame, so it already stands at 2 here.
                EXPECT_EQ(g->leg2Time, 2);
            } else {
                EXPECT_EQ(g->subPhase, 4);
                EXPECT_LT(before, 600.0f);
                EXPECT_FALSE(sawLow3);
                EXPECT_NEAR(g->timeLeft, before + 600.0f - 2.0f, 1e-3f);
                // Placed 8.5 behind and ahead of the course, then moved
                // with it by the same frame's default move.
                EXPECT_NEAR(g->enemy[0]->position.x - g->CourseX(), -8.5f + 0.4f, kEps);
                EXPECT_NEAR(g->enemy[3]->position.x - g->CourseX(), 8.5f + 0.4f, kEps);
            }
        }
        // The sub-phase from before the tick is used, so a low time counts only while its leg has
        // not yet begun.
        sawLow2 = sawLow2 || (sub == 0 && before < 1200.0f);
        sawLow3 = sawLow3 || (sub == 2 && before < 600.0f);
        if (rec.createdCount(P04FX_SCREEN1) != made1) {
            screen1Frames++;
            // The play time is even at scale 2, so it meets 586 exactly. The second effect has an
            // odd lower limit of 1785 and therefore starts at 1786.
            EXPECT_FLOAT_EQ(g->playTime, 586.0f);
            const SAcrPlayCreateParam* p = rec.lastCreated(P04FX_SCREEN1);
            EXPECT_EQ(p->layer, 15);
            EXPECT_FLOAT_EQ(p->pos[2], 180.0f);
            EXPECT_EQ(p->packageEntry, 0);
            EXPECT_EQ(p->resourceEntry, 11);
        }
        if (rec.createdCount(P04FX_SCREEN2) != made2) {
            screen2Frames++;
            EXPECT_GE(g->playTime, 1785.0f);
            EXPECT_LT(g->playTime, 1787.0f);
        }
    }
    EXPECT_EQ(legChanges, 2);
    EXPECT_EQ(rec.played(P04SE_LEG), 2);
    // Each effect's condition may hold for one frame only. A start repeated on later frames would
    // raise these counts above 1.
    EXPECT_EQ(screen1Frames, 1);
    EXPECT_EQ(screen2Frames, 1);
    EXPECT_GT(g->playTime, 2900.0f) << "about 3000 frame units of play with both bonuses";
    EXPECT_EQ(g->phase, MG_FAILED);
}

TEST_F(PedalGame16Test, NoScreenEffectStartsOnceThePlayHasEnded)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    // Both legs behind it, so that no bonus lengthens the play.
    g->leg2Flag = g->leg3Flag = 0;
    // 100 units are 50 frames of play, which ends long before the first screen effect's time of
    // 586.
    g->timeLeft = 100.0f;
    // The loop runs on through the end phases up to the close, so an effect started there by a
    // play time that kept counting would be caught too.
    for (int i = 0; i < 1500 && g16() == g && g->phase <= MG_CLOSE; i++)
        tick();
    // Shows that the play did run, since the two zero counts below would also hold for a game that
    // never moved.
    EXPECT_GT(g->playTime, 50.0f);
    EXPECT_EQ(rec.createdCount(P04FX_SCREEN1), 0);
    EXPECT_EQ(rec.createdCount(P04FX_SCREEN2), 0);
}

TEST_F(PedalGame16Test, EndSoundsPlayInTheirFramesAndTheEndTimeCarriesFromSuccessIntoResult)
{
    struct Frames {
        std::vector<int> end, failed;
    };
    // PhaseMain is called directly with a forced phase, so no manager moves the game on. The
    // parameter from is the number given to the first frame, which lets two runs share one count.
    auto run = [&](CPedalGame04* g, int phase, int frames, int from) {
        Frames f;
        g->phase = static_cast<int8_t>(phase);
        for (int k = from; k < from + frames; k++) {
            // The counts are read before the call and compared after it, which turns a running
            // total into the list of frames in which a sound was played.
            const int e = rec.played(P04SE_END), x = rec.played(P04SE_FAILED);
            g->PhaseMain();
            if (rec.played(P04SE_END) != e)
                f.end.push_back(k);
            if (rec.played(P04SE_FAILED) != x)
                f.failed.push_back(k);
            EXPECT_EQ(g->endWorkDone, 1);
        }
        return f;
    };
    CPedalGame04* g = made(2, 0);
    Frames f = run(g, MG_FAILED, 140, 1);
    EXPECT_EQ(f.end, std::vector<int>({9}));
    // The failure sound comes twice, 20 frames or 40 time units apart. After 140 frames the end
    // time is 280.
    EXPECT_EQ(f.failed, std::vector<int>({109, 129}));
    EXPECT_FLOAT_EQ(g->endTime, 280.0f);
    delete g;

    g = made(2, 0);
    rec.seStops.clear();
    f = run(g, MG_SUCCESS, 5, 1);
    EXPECT_TRUE(f.end.empty());
    // Numbering goes on at 6 after five success frames. An end time started afresh with the result
    // phase would put the sound at 14 instead of 9.
    Frames r = run(g, MG_RESULT, 140, 6);
    EXPECT_EQ(r.end, std::vector<int>({9})) << "the end time runs on from phase 9";
    EXPECT_TRUE(r.failed.empty()) << "only the failure plays its sound";
    // Every frame stops the nine slots, the engine first.
    ASSERT_GE(rec.seStops.size(), 9u);
    EXPECT_EQ(rec.seStops[0], g->SeSlot(5));
    EXPECT_EQ(rec.seStops[1], g->SeSlot(1));
    // The order is 5, 1, 2, 3, 4, 6, 7, 8, 9, so index 8 holds the last slot.
    EXPECT_EQ(rec.seStops[8], g->SeSlot(9));
    delete g;
}

TEST_F(PedalGame16Test, TheRoadPiecesLeapfrogAtMultiplesOfTheirLengthAsTheCoursePassesThem)
{
    CPedalGame04* g = made(0, 0);
    // made() runs only the init phase, so the course speed is set by hand here.
    g->courseSpeed = 0.2f;
    int moves = 0;
    for (int f = 0; f < 1200; f++) {
        const int n = g->roadCounter;
        // The counter's parity tells which piece lies ahead: piece 1 when even, piece 0 when odd.
        // It is read before the move because the move may swap the two.
        const float ahead = n % 2 == 0 ? g->roadPos[1].x : g->roadPos[0].x;
        const float x0 = g->CourseX();
        g->Cam_Move();
        EXPECT_NEAR(g->CourseX(), x0 + 0.4f, kEps);
        EXPECT_FLOAT_EQ(g->cameraTarget.x, g->CourseX());
        if (g->roadCounter != n) {
            moves++;
            EXPECT_GT(g->CourseX(), ahead) << "only once the course has passed the piece ahead";
            // The course was not past the piece before this frame and is past it now, so the swap
            // is neither early nor late.
            EXPECT_LE(x0, ahead + 1e-3f);
        }
        const float lo = std::min(g->roadPos[0].x, g->roadPos[1].x);
        const float hi = std::max(g->roadPos[0].x, g->roadPos[1].x);
        // With counter n the pieces lie at (n - 2) and (n - 1) lengths. For n = 3 that is 78.8 and
        // 157.6, so the two pieces always adjoin.
        EXPECT_FLOAT_EQ(lo, float(g->roadCounter - 2) * 78.8f);
        EXPECT_FLOAT_EQ(hi, float(g->roadCounter - 1) * 78.8f);
    }
    // 480 / 78.8 gives 6: the sixth move comes at 472.8 and a seventh would need 551.6.
    EXPECT_EQ(moves, int(480.0f / 78.8f)) << "the course ran to x = 480";
    delete g;
}

TEST_F(PedalGame16Test, HeldAndReleasedPedalsMoveTheSpeedAsIntegratedAndTheBoostPoseEndsByPlayer)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    CPlayerCar& car = g->cars[0];
    float v = car.speed.x;
    // Press and hold for 30 frames: the press frame snaps to the course
    // speed and every held frame adds 0.004 up to 0.3.
    pedal(0, true);
    int frameAtTop = -1;
    // From 0.2 the speed gains 0.004 a frame and reaches 0.3 at frame 25. The pose timer starts at
    // 25 and loses 2 a frame: 12 frames leave 1 and the 13th takes it below zero, so the pose
    // shows for f below 13.
    for (int f = 1; f <= 30; f++) {
        tick();
        v = (f == 1 ? 0.2f : v) + 0.004f;
        v = std::min(v, 0.3f);
        EXPECT_NEAR(car.speed.x, v, kEps) << "held frame " << f;
        if (frameAtTop < 0 && car.speed.x >= 0.3f - kEps)
            frameAtTop = f;
        // Player 1's pose: 25 frame units of held pedal from the press.
        EXPECT_EQ(car.boost, f < 13 ? 1 : 0) << f;
    }
    EXPECT_EQ(frameAtTop, 25) << "50 frame units at scale 2";
    EXPECT_EQ(rec.played(P04SE_PRESS_P1), 1);
    EXPECT_EQ(rec.se[0].first, g->SeSlot(1));
    EXPECT_EQ(rec.createdCount(P04FX_PRESS), 1);
    // Release: back to the course speed, then down by 0.004 a frame to 0.02.
    pedal(0, false);
    // From 0.2 down to 0.02 at 0.004 a frame takes 45 frames. At that lowest speed the car moves
    // 0.04 a frame against the course's 0.4, so it drops back until the range limit 4 behind the
    // course holds it.
    int frameAtBottom = -1;
    for (int f = 1; f <= 50; f++) {
        tick();
        v = std::max((f == 1 ? 0.2f : v) - 0.004f, 0.02f);
        EXPECT_NEAR(car.speed.x, v, kEps) << "released frame " << f;
        if (frameAtBottom < 0 && car.speed.x <= 0.02f + kEps)
            frameAtBottom = f;
    }
    EXPECT_EQ(frameAtBottom, 45) << "90 frame units";
    EXPECT_EQ(rec.played(P04SE_RELEASE_P1), 1);
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), g->SeSlot(1)), rec.seStops.end());
    // The car stays within its range behind the course.
    EXPECT_NEAR(car.position.x, g->CourseX() - 4.0f, kEps);
}

TEST_F(PedalGame16Test, APressDuringTheBoostPoseOnlyResetsTheSpeedAndRestartsTheEffectAndSounds)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    CPlayerCar& car = g->cars[0];
    pedal(0, true);
    ticks(4);
    ASSERT_EQ(car.boost, 1);
    // Kept for comparison after the second press. The frame with the input off leaves the timer
    // alone and the press frame takes 2 from it, hence timer - 2 and not a new 25.
    const float timer = g->boostTimer;
    // The release goes unseen (input off), so the pose is still on at the
    // next press.
    g_pGameInput->inputEnabled = 0;
    pedal(0, false);
    tick();
    g_pGameInput->inputEnabled = 1;
    ASSERT_EQ(car.boost, 1);
    // Only sounds and kills are cleared. The created effects are kept, so the count of 2 below is
    // one for each press.
    rec.se.clear();
    rec.kills.clear();
    pedal(0, true);
    tick();
    EXPECT_EQ(car.boost, 1);
    EXPECT_FLOAT_EQ(g->boostTimer, timer - 2.0f) << "not restarted at 25: counted down by the held pedal";
    EXPECT_NEAR(car.speed.x, 0.2f + 0.004f, kEps);
    EXPECT_EQ(rec.createdCount(P04FX_PRESS), 2);
    // The running press effect is ended before the new one starts, so two of them do not play on
    // one car.
    EXPECT_NE(std::find(rec.kills.begin(), rec.kills.end(), int(P04FX_PRESS)), rec.kills.end());
    EXPECT_EQ(rec.played(P04SE_PRESS_P1), 1);
}

TEST_F(PedalGame16Test, PlayerTwosPoseEndsOnlyAtTheRelease)
{
    CPedalGame04* g = racing(true, true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->playerMode, 2);
    pedal(1, true);
    // 30 frames go well past the 13th, at which player 1's pose would have ended, and past the 25
    // needed for top speed.
    ticks(30);
    EXPECT_EQ(g->cars[1].boost, 1);
    EXPECT_NEAR(g->cars[1].speed.x, 0.3f, kEps);
    pedal(1, false);
    tick();
    EXPECT_EQ(g->cars[1].boost, 0);
    EXPECT_EQ(rec.played(P04SE_PRESS_P2), 1);
    EXPECT_EQ(rec.played(P04SE_RELEASE_P2), 1);
    // The release sound goes through slot 4, so the slot and the sound are looked up as a pair.
    EXPECT_NE(std::find(rec.se.begin(), rec.se.end(), std::pair<int, int>{g->SeSlot(4), P04SE_RELEASE_P2}),
              rec.se.end());
}

TEST_F(PedalGame16Test, WithTheInputDisabledACarSlowsToTheLowestSpeed)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    pedal(0, true);
    // 20 held frames give 0.2 + 20 * 0.004 = 0.28, well above the lowest speed.
    ticks(20);
    ASSERT_GT(g->cars[0].speed.x, 0.25f);
    g_pGameInput->inputEnabled = 0;
    // From 0.28 to 0.02 takes 65 frames at the released rate of 0.004, so 80 leave room to show
    // that the speed also stops there.
    ticks(80);
    EXPECT_NEAR(g->cars[0].speed.x, 0.02f, kEps);
    g_pGameInput->inputEnabled = 1;
}

TEST_F(PedalGame16Test, CarUpdateKeepsTheCarInItsSidesRange)
{
    CPedalGame04* g = made(0, 0);
    struct Case {
        float x, z, speed, want;
    };
    const KfVectorNNGL ref = KfVectorPoint(100.0f, 0.0f, 0.0f);
    // The car first moves by twice its speed and is then held in its range. Around the reference
    // 100 the range is 96 to 104.5 for z up to 0, and 96.5 to 103.6 on the other side. For example
    // 103.5 + 0.2 = 103.7 is cut to 103.6, while 101.0 + 0.6 = 101.6 is left as it is.
    const Case cases[] = {
        {100.0f, -1.8f, 0.1f, 100.2f}, {104.4f, -1.8f, 0.1f, 104.5f}, {95.0f, -1.8f, 0.0f, 96.0f},
        {104.4f, 0.0f, 0.1f, 104.5f},  {103.5f, 1.9f, 0.1f, 103.6f},  {95.0f, 2.1f, 0.2f, 96.5f},
        {101.0f, 2.1f, 0.3f, 101.6f},
    };
    for (const Case& c : cases) {
        CCarBase car;
        car.position = KfVectorPoint(c.x, 1.6f, c.z);
        car.speed.x = c.speed;
        car.CarUpdate(ref);
        EXPECT_NEAR(car.position.x, c.want, kEps) << c.x << " " << c.z;
    }
    delete g;
}

TEST_F(PedalGame16Test, TwoSkullsOnACarMakeOneCrashThatClearsTheCombo)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    CPlayerCar& car = g->cars[0];
    // Both skulls touch the car in the same frame, so a second crash would show as a second sound
    // and effect.
    for (int i : {0, 1}) {
        g->skulls[i].position = KfVectorPoint(car.position.x, 2.0f, car.position.z + 0.1f * float(i));
        g->skullInUse[i] = 1;
    }
    // A combo on show (the test's interface bank has no combo sprites: its
    // label's crop set stands for the display).
    g->combo[0] = 5;
    ui->comboLabelCrops[0] = new CCsTextureCrops();
    tick();
    EXPECT_EQ(ui->comboLabelCrops[0], nullptr) << "the combo display taken down";
    EXPECT_EQ(car.state, 2);
    // The full 240 still stands after the crash frame, so counting down begins on the next one.
    EXPECT_EQ(car.protection, 240);
    EXPECT_FLOAT_EQ(car.speed.x, 0.0f);
    EXPECT_EQ(rec.played(P04SE_CRASH), 1);
    EXPECT_EQ(rec.createdCount(P04FX_CRASH), 1);
    EXPECT_EQ(rec.lastCreated(P04FX_CRASH)->packageEntry, 1);
    EXPECT_EQ(g->combo[0], 0);
    // Both skulls are taken out of play and put back to x 0, although only one crash was counted.
    for (int i : {0, 1}) {
        EXPECT_EQ(g->skullInUse[i], 0);
        EXPECT_FLOAT_EQ(g->skulls[i].position.x, 0.0f);
    }
}

TEST_F(PedalGame16Test, ACrashedCarFallsBackDrivesInAndIsProtectedAtTheCourse)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    CPlayerCar& car = g->cars[0];
    // Placing a skull exactly on the car causes the crash on the next tick, whatever the car's
    // place in its range.
    g->skulls[0].position = car.position;
    g->skullInUse[0] = 1;
    tick();
    ASSERT_EQ(car.state, 2);
    const float crashX = car.position.x;
    int frames = 0;
    // The course pulls away at 0.4 a frame. A car that crashed level with it is 14 behind after 35
    // frames, and the limit of 200 only guards against a crash that never ends.
    while (car.state == 2 && frames < 200) {
        const float x0 = g->CourseX();
        tick();
        frames++;
        if (car.state == 2) {
            EXPECT_FLOAT_EQ(car.position.x, crashX) << "the car stands still";
            EXPECT_GT(crashX, g->CourseX() - 14.0f);
        } else {
            EXPECT_LE(crashX, g->CourseX() - 14.0f) << "the first frame 14 behind";
            // x0 is the course before this tick, where the car was still less than 14 behind, so
            // the change of state is not a frame late.
            EXPECT_GT(crashX, x0 - 14.0f);
        }
    }
    ASSERT_EQ(car.state, 3);
    // Protection falls by 2 a frame while the car is crashed: 35 frames would leave 170.
    EXPECT_EQ(car.protection, 240 - 2 * frames);
    EXPECT_NEAR(car.position.z, -1.8f, kEps);
    EXPECT_EQ(rec.played(P04SE_BACK_IN), 1);
    const int protectionIn = car.protection;
    while (car.state == 3 && frames < 400) {
        tick();
        frames++;
        if (car.state == 3) {
            EXPECT_EQ(car.protection, protectionIn) << "not counted while driving in";
        }
    }
    // Driving in ends within 0.4 of the course, which is one frame of its movement. Protection is
    // then set to 90 whatever was left of the crash's 240.
    ASSERT_EQ(car.state, 1);
    EXPECT_GE(car.position.x, g->CourseX() - 0.4f);
    EXPECT_EQ(car.protection, 90);
    EXPECT_FLOAT_EQ(car.speed.x, g->courseSpeed);
}

TEST_F(PedalGame16Test, ProtectionPassesThroughSkullsAndLegThreeLimitsWhichAreInclusive)
{
    CPedalGame04* g = racing(true, true);
    ASSERT_NE(g, nullptr);
    // Enemy cars take part in the collision check in leg 3, so the game is brought there first.
    ASSERT_NO_FATAL_FAILURE(toLeg3(g));
    for (CCarBase* e : g->enemy)
        e->position.x = 1000.0f;
    struct Case {
        int p;
        int enemy;
        float dx;  // from that enemy car's x
        bool crash;
    };
    // Cars 0 and 2 threaten player 1, and cars 1 and 3 player 2. Each pair of rows has the last
    // distance that crashes and one just outside it. The limits are 2.735 and -1.1 for player 1,
    // 2.985 and -1.6 for player 2.
    const Case cases[] = {
        {0, 0, 2.735f, true}, {0, 0, 2.74f, false}, {0, 2, -1.1f, true}, {0, 2, -1.11f, false},
        {1, 1, 2.985f, true}, {1, 1, 2.99f, false}, {1, 3, -1.6f, true}, {1, 3, -1.61f, false},
    };
    for (const Case& c : cases) {
        // The pairs stand 10 apart, so a car at the limit of one is out of reach of the other: x =
        // 2.735 is 7.265 behind the car at 10.
        g->enemy[0]->position.x = g->enemy[1]->position.x = 0.0f;
        g->enemy[2]->position.x = g->enemy[3]->position.x = 10.0f;
        CPlayerCar& car = g->cars[c.p];
        // The case before may have left the car crashed or protected, and either would hide the
        // result of this one.
        car.state = 1;
        car.protection = 0;
        car.position.x = g->enemy[c.enemy]->position.x + c.dx;
        g->CheckCarCollision(static_cast<signed char>(c.p));
        EXPECT_EQ(car.state == 2, c.crash) << c.p << " " << c.enemy << " " << c.dx;
        // The same place with protection left: no crash.
        car.state = 1;
        car.protection = 30;
        g->CheckCarCollision(static_cast<signed char>(c.p));
        EXPECT_EQ(car.state, 1);
    }
    // A protected car leaves a skull on it in play.
    CPlayerCar& car = g->cars[0];
    car.state = 1;
    car.protection = 30;
    // x = 5 lies clear of the enemy cars at 0 and 10, so the skull is the one thing the car
    // touches.
    car.position.x = 5.0f;
    g->skulls[2].position = car.position;
    g->skullInUse[2] = 1;
    g->CheckCarCollision(0);
    EXPECT_EQ(car.state, 1);
    EXPECT_EQ(g->skullInUse[2], 1);
    EXPECT_FLOAT_EQ(g->skulls[2].position.x, 5.0f);
}

TEST_F(PedalGame16Test, TheComputerCarTakesEachOrderInTheFrameWhoseWindowHoldsIt)
{
    // The tables: ascending times, alternating kinds, the rows the game names.
    const int rows[3] = {114, 98, 137};
    for (int p = 0; p < 3; p++) {
        int used = 0;
        for (int r = 0; r < 200; r++) {
            // A time of zero marks an unused row, so it is left out of the count and the order
            // checks.
            if (ComControl[p][r][0] == 0.0f)
                continue;
            used++;
            if (r > 0) {
                EXPECT_GT(ComControl[p][r][0], ComControl[p][r - 1][0]) << p << " " << r;
                // Neighbouring rows have different kinds, so each order changes what the computer
                // car does.
                EXPECT_NE(ComControl[p][r][1], ComControl[p][r - 1][1]) << p << " " << r;
            }
        }
        EXPECT_EQ(used, rows[p]);
        // The last order comes within 20 units of 3000, so the orders reach to the end of a play
        // lengthened by both time bonuses.
        EXPECT_GT(ComControl[p][rows[p] - 1][0], 2980.0f);
        EXPECT_LE(ComControl[p][rows[p] - 1][0], 3000.0f);
    }
    EXPECT_FLOAT_EQ(ComControl[0][1][0], 173.8f);
    EXPECT_FLOAT_EQ(ComControl[1][5][0], 768.0f);
    EXPECT_FLOAT_EQ(ComControl[2][7][0], 386.0f);
    EXPECT_EQ(ComControl[2][7][1], 1.0f);

    // Set before toRace, which writes it into the game during the ready phases.
    comPattern = 2;  // first row (4, slow)
    toRace();
    CPedalGame04* g = g16();
    ASSERT_NE(g, nullptr);
    // toRace ends after the first play frame (play time 2, window [2, 4)):
    // no order yet, the car slows from the ready phase's 0.15.
    EXPECT_FLOAT_EQ(g->playTime, 2.0f);
    EXPECT_EQ(g->comCar->speedMode, 0);
    EXPECT_NEAR(g->comCar->speed.x, 0.15f - 0.002f, kEps);
    tick();  // play time 4: the row is taken, at the course speed
    // An order first puts the car at the course speed and then applies its own change in the same
    // frame: 0.2 - 0.002 when slowing.
    EXPECT_NEAR(g->comCar->speed.x, 0.2f - 0.002f, kEps);
    tick();  // play time 6: nothing
    EXPECT_NEAR(g->comCar->speed.x, 0.2f - 0.004f, kEps);
    // The two ticks reach play times 8 and 10, and the window [10, 12) holds the next row. The
    // fast order adds 0.004 a frame, twice the rate of slowing.
    ticks(2);  // play time 10: (10, fast)
    EXPECT_EQ(g->comCar->speedMode, 2);
    EXPECT_NEAR(g->comCar->speed.x, 0.2f + 0.004f, kEps);
}

TEST_F(PedalGame16Test, EnemyCarsKeepTheirOffsetsWarnMoveAtTheirRatesAndAvoidTheGap)
{
    CPedalGame04* g = racing(true, true);
    ASSERT_NE(g, nullptr);
    g->level = 15;
    ASSERT_NO_FATAL_FAILURE(toLeg3(g));
    // The pattern is drawn at random, so the expected values are read from that pattern's rows and
    // not written out here.
    const int pat = g->enemyPattern;
    // Nobody crashes into them here: the test watches the enemy cars alone.
    auto offset = [&](int i) { return g->enemy[i]->position.x - g->CourseX(); };
    float at900[4] = {};
    bool warned[4] = {};
    for (int f = 0; f < 600 && g->phase == MG_LOOP; f++) {
        // Renewed each frame because protection counts down, and a car without it would crash in
        // this leg.
        for (int p = 0; p < 2; p++)
            g->cars[p].protection = 1000;
        // The list sizes from before the tick limit the searches below to sounds started or
        // stopped in this frame.
        const size_t se = rec.se.size(), stops = rec.seStops.size();
        const float prev[4] = {offset(0), offset(1), offset(2), offset(3)};
        tick();
        const int T = g->leg3Time;
        for (int i = 0; i < 4; i++) {
            const float off = offset(i);
            if (T < 120) {
                EXPECT_NEAR(off, (i < 2 ? -8.5f : 8.5f) + 0.4f, 1e-3f) << i << " as placed until row 0";
            }
            // The space from 3 behind to 2 ahead of the course stays free of enemy cars at all
            // times, and the small allowance covers float sums.
            EXPECT_TRUE(off <= -3.0f + 1e-3f || off >= 2.0f - 1e-3f) << i << " at " << T << ": " << off;
            for (size_t k = se; k < rec.se.size(); k++)
                if (rec.se[k] == std::pair<int, int>{g->SeSlot(6 + i), P04SE_WARNING}) {
                    // The first row starts at 120, so its warning is due at 60. Later warnings are
                    // checked against the rows but not required.
                    warned[i] = warned[i] || T == 60;
                    bool due = false;
                    for (int k = 0; k < 5; k++) {
                        const int32_t* row = EnyPos[pat][i][k];
                        // Element 0 of a row is its start time, 2 the offset it starts from and 3
                        // the one it ends at. A row starting nearer than 7 to the course gives no
                        // warning.
                        due = due || (row[0] - 60 == T && (row[2] <= -7 || row[2] >= 7));
                    }
                    EXPECT_TRUE(due) << i << " warned at " << T << ": 60 before a row from beyond 7";
                }
            if (T > 60 && T < 120) {
                EXPECT_EQ(g->enemyWarning[i], 1);
            }
            if (T == 120) {
                // The warning sound is stopped in the very frame its row begins. Enemy car i uses
                // slot 6 + i.
                EXPECT_NE(std::find(rec.seStops.begin() + long(stops), rec.seStops.end(), g->SeSlot(6 + i)),
                          rec.seStops.end());
            }
            if (T >= 122 && T < 180) {
                EXPECT_EQ(g->enemyWarning[i], 0);
                const int32_t* row = EnyPos[pat][i][0];
                // The whole move takes 60 time units, so a frame covers its length / 60 * 2. A
                // move of 6 would go 0.2 a frame for 30 frames.
                const float step = float(row[3] - row[2]) / 60.0f * 2.0f;
                const float target = float(row[3]);
                // The sign of the step decides which side of the target is the limit, so the car
                // stops on the target and does not overshoot.
                const float want = step > 0 ? std::min(prev[i] + step, target) : std::max(prev[i] + step, target);
                EXPECT_NEAR(off, want, 1e-3f) << i << " at " << T;
            }
            // Recorded once as the reference: after 900 the offsets no longer change, as the cars
            // just move along with the course.
            if (T == 900)
                at900[i] = off;
            if (T > 900) {
                EXPECT_NEAR(off, at900[i], 1e-3f) << i << " default move only";
            }
        }
    }
    // Makes sure the loop got past 900, since the checks for the late part would otherwise have
    // been skipped unseen.
    EXPECT_GT(g->leg3Time, 1000);
    for (int i = 0; i < 4; i++) {
        EXPECT_TRUE(warned[i]) << i;
        EXPECT_EQ(g->enemyStep[i], 9);
    }
}

TEST_F(PedalGame16Test, HeartsOfAnAbsentPlayerStayAndAHeartIsCatchableOnlyAfterItsFirstReturn)
{
    CPedalGame04* g = racing();
    ASSERT_NE(g, nullptr);
    ASSERT_NE(g->hearts, nullptr);
    KfVectorNNGL still[4];
    // Hearts 4 to 7 belong to player 2, who is absent, so their places are noted before any frame
    // runs.
    for (int i = 4; i < 8; i++)
        still[i - 4] = g->hearts[i].position;
    g->cars[0].protection = 100000;  // no catch spoils the watch
    bool returned = false;
    // A heart drifts 0.06 a frame, so 3.5 units take 59 frames and 80 are enough to see one
    // return.
    for (int f = 0; f < 80; f++) {
        const float z = g->hearts[0].position.z;
        tick();
        for (int i = 4; i < 8; i++) {
            EXPECT_FLOAT_EQ(g->hearts[i].position.x, still[i - 4].x);
            EXPECT_FLOAT_EQ(g->hearts[i].position.z, still[i - 4].z);
            EXPECT_EQ(g->hearts[i].catchable, 0);
        }
        // The drift only lowers z, so a higher z after the tick means the heart has returned.
        if (!returned && g->hearts[0].position.z > z) {
            returned = true;
            // One more step from the old z would have reached -4, which is what sends the heart
            // back to the computer car.
            EXPECT_LE(z - 0.06f, -4.0f + kEps);
            EXPECT_EQ(g->hearts[0].catchable, 1);
            EXPECT_NEAR(g->hearts[0].position.z, g->comCar->position.z - 0.5f, kEps);
            EXPECT_FLOAT_EQ(g->hearts[0].position.y, 2.0f);
        } else if (!returned) {
            EXPECT_EQ(g->hearts[0].catchable, 0);
        }
    }
    EXPECT_TRUE(returned) << "3.5 / 0.03 frame units";
}

TEST_F(PedalGame16Test, ACatchInTheLaneZoneScoresOnceAndTheHeartDriftsOnUnseen)
{
    CPedalGame04* g = racing(true, true);
    ASSERT_NE(g, nullptr);
    struct Case {
        int heart, player;
        float z, dx;
        bool caught;
    };
    // Hearts 0 to 3 are for player 1 and 4 to 7 for player 2. The z zones are -2.1 to -1.5 and
    // 1.6325 to 2.5675, and the car has to be within 1 in x. The last two rows put a heart in the
    // other player's zone, where it is not caught.
    const Case cases[] = {
        {0, 0, -1.8f, 0.0f, true},  {1, 0, -2.1f, 0.999f, true},  {2, 0, -1.5f, -0.999f, true},
        {3, 0, -2.11f, 0.0f, false}, {0, 0, -1.8f, 1.01f, false},  {5, 1, 2.0f, 0.5f, true},
        {6, 1, 1.6325f, 0.0f, true}, {7, 1, 2.5675f, 0.0f, true},  {4, 1, 2.6f, 0.0f, false},
        {4, 1, 1.62f, 0.0f, false},  {1, 1, -1.8f, 0.0f, false},   {6, 0, 2.0f, 0.0f, false},
    };
    const float rate = g->Rate();
    for (const Case& c : cases) {
        // With all other hearts made uncatchable, a change in gauge or combo can only come from
        // the heart of this case.
        for (int i = 0; i < 8; i++)
            g->hearts[i].catchable = 0;
        HEARTSTATE& h = g->hearts[c.heart];
        CPlayerCar& car = g->cars[c.player];
        car.protection = 0;
        g->cars[1 - c.player].protection = 1000;  // the other car stays out
        h.catchable = 1;
        h.position.z = c.z;
        h.position.x = car.position.x - c.dx;
        const float gauge = g->gauge[c.player];
        const int combo = g->combo[c.player];
        // Each heart has its own catch effect: the player's first number plus the heart's index
        // from 0 to 7.
        const int id = (c.player == 0 ? P04FX_CATCH_P1 : P04FX_CATCH_P2) + c.heart;
        rec.live.clear();
        const int made = rec.createdCount(id);
        g->isGetHeart();
        // The first call clears catchable, so the second must add nothing. The checks below would
        // otherwise see twice the rate and a combo of 2.
        g->isGetHeart();  // once only
        EXPECT_EQ(h.catchable, c.caught ? 0 : 1) << c.heart << " " << c.z << " " << c.dx;
        EXPECT_NEAR(g->gauge[c.player], gauge + (c.caught ? rate : 0.0f), 1e-6f);
        EXPECT_EQ(g->combo[c.player], combo + (c.caught ? 1 : 0));
        EXPECT_EQ(rec.createdCount(id), made + (c.caught ? 1 : 0));
    }
    // A protected car neither catches nor spoils.
    HEARTSTATE& h = g->hearts[0];
    h.catchable = 1;
    h.position.z = -1.8f;
    h.position.x = g->cars[0].position.x;
    g->cars[0].protection = 10;
    g->isGetHeart();
    EXPECT_EQ(h.catchable, 1);
    // A caught heart drifts on, not catchable, until it comes back.
    g->cars[0].protection = 0;
    g->isGetHeart();
    ASSERT_EQ(h.catchable, 0);
    // Protected from here on, so that the heart is not caught again in the frame it returns.
    g->cars[0].protection = 100000;
    float z = h.position.z;
    int f = 0;
    // z keeps the value from before the last tick, the one in which the heart returned. From -1.8
    // to -4 at 0.06 a frame takes 37 frames, which is why more than 30 are expected.
    for (; f < 100 && h.catchable == 0; f++) {
        z = h.position.z;
        tick();
    }
    EXPECT_EQ(h.catchable, 1);
    EXPECT_LE(z - 0.06f, -4.0f + kEps) << "it returned from z -4";
    EXPECT_GT(f, 30);
}

TEST_F(PedalGame16Test, SkullsLaunchByTheirRowsCodesBounceLeaveAndFullSkullsSkipARow)
{
    CPedalGame04* g = made(0, 0);
    ASSERT_NE(g, nullptr);
    // The course stands at x = 20, so skulls start 9 ahead at 29 and leave below 14.
    g->cameraEye.x = 20.0f;
    // Every used row by its code: start z and speed.
    struct Want {
        float z, sx, sz;
    };
    const Want want[12] = {{-1.0f, -0.05f, 0.1f},  {1.0f, -0.05f, -0.1f}, {-2.1f, -0.05f, 0.1f},
                           {1.0f, -0.05f, 0.1f},   {-2.1f, -0.05f, -0.1f}, {-1.9f, -0.05f, 0.1f},
                           {-1.9f, -0.05f, -0.1f}, {-1.0f, -0.05f, 0.1f},  {1.0f, -0.05f, -0.1f},
                           {-2.1f, -0.05f, 0.1f},  {-1.9f, -0.05f, 0.1f},  {-1.9f, -0.05f, -0.1f}};
    for (int r = 0; r < 12; r++) {
        // With all three places free the row lands in skull 0, so that one is always the one to
        // read.
        g->skullInUse[0] = g->skullInUse[1] = g->skullInUse[2] = 0;
        g->SkullInit(r);
        const SKULLSTATE& s = g->skulls[0];
        EXPECT_EQ(g->skullInUse[0], 1);
        EXPECT_FLOAT_EQ(s.position.x, 29.0f);
        EXPECT_FLOAT_EQ(s.position.z, want[r].z) << r;
        EXPECT_FLOAT_EQ(s.speed.x, want[r].sx) << r;
        EXPECT_FLOAT_EQ(s.speed.z, want[r].sz) << r;
    }
    // Launch times: rows of leg 2 by the leg-2 time's window (T, T + 2].
    g->skullInUse[0] = g->skullInUse[1] = g->skullInUse[2] = 0;
    g->subPhase = 2;
    // The first leg-2 row lies above 58 and not above 60: the window (56, 58] misses it and (58,
    // 60] takes it.
    for (int T : {56, 58}) {
        g->leg2Time = T;
        g->SkullLaunch();
        EXPECT_EQ(g->skullInUse[0], T == 58 ? 1 : 0) << T;
    }
    // Leg 3 takes only the leg-3 rows.
    g->skullInUse[0] = 0;
    g->subPhase = 4;
    g->leg3Time = 238;
    g->SkullLaunch();
    EXPECT_EQ(g->skullInUse[0], 1);
    EXPECT_FLOAT_EQ(g->skulls[0].position.z, 1.0f);
    // All three in use: the due row launches nothing and is not retried.
    g->skullInUse[0] = g->skullInUse[1] = g->skullInUse[2] = 1;
    const KfVectorNNGL before = g->skulls[1].position;
    // The row due in (458, 460] finds no free skull. One is then freed, but the next window (460,
    // 462] no longer holds that row, so it is lost and not delayed.
    g->leg3Time = 458;
    g->SkullLaunch();
    g->skullInUse[1] = 0;
    g->leg3Time = 460;
    g->SkullLaunch();
    EXPECT_EQ(g->skullInUse[1], 0);
    EXPECT_FLOAT_EQ(g->skulls[1].position.x, before.x);

    // Bounce at the road's edges and leave 6 behind the course.
    g->courseSpeed = 0.2f;
    // One skull alone is in use, so each SkullMove call below acts on this one.
    g->skullInUse[0] = 1;
    g->skullInUse[1] = g->skullInUse[2] = 0;
    SKULLSTATE& s = g->skulls[0];
    s.position = KfVectorPoint(25.0f, 2.0f, 4.45f);
    s.speed = KfVectorPoint(-0.05f, 0.0f, 0.1f);
    g->SkullMove();
    EXPECT_FLOAT_EQ(s.speed.z, -0.1f);
    // The speed turns before the move is made: 4.45 - 0.1 * 2 = 4.25. Moving first would have
    // given 4.65, beyond the edge.
    EXPECT_NEAR(s.position.z, 4.25f, kEps);
    // Besides its own -0.05 * 2 the skull is carried along by the course's 0.4.
    EXPECT_NEAR(s.position.x, 25.0f - 0.1f + 0.4f, kEps);
    s.position.z = -4.45f;
    g->SkullMove();
    EXPECT_FLOAT_EQ(s.speed.z, 0.1f);
    s.position.x = 14.06f;  // x after the move 14.36: 14.31 is above 14
    g->SkullMove();
    EXPECT_EQ(g->skullInUse[0], 1);
    // The move gives 13.7 + 0.3 = 14.0, and 13.95 is then below 14, so the skull leaves.
    s.position.x = 13.7f;
    g->SkullMove();
    EXPECT_EQ(g->skullInUse[0], 0);
    delete g;
}

TEST_F(PedalGame16Test, ASecondPlayerJoiningRestartsWithNewPatternsAndNothingOfTheFirstStart)
{
    // The written banks are needed here so that the models really exist and their release can be
    // counted.
    toRace(true, false, true);
    CPedalGame04* g = g16();
    ASSERT_NE(g, nullptr);
    ticks(2);
    // Lists each model copy the first start made. Its size is the expected number of releases, so
    // a model added to the game has to be added here as well.
    std::vector<HyObject3D*> first = {g->cars[0].model, g->cars[1].model, g->comCar->model, g->carSecond[0],
                                      g->carSecond[1], g->comSecond, g->enemySecond, g->road1b, g->road1,
                                      g->road2, g->road3, g->roadWin, g->heartModel, g->driver[0], g->driver[1],
                                      g->backdrop, g->heartGlow};
    for (CCarBase* e : g->enemy)
        first.push_back(e->model);
    first.insert(first.end(), std::begin(g->comFigure), std::end(g->comFigure));
    // A null entry would make the expected count too high, so each one is checked before the
    // restart.
    for (HyObject3D* o : first)
        ASSERT_NE(o, nullptr);
    ASSERT_NE(g->hearts, nullptr);
    ASSERT_NE(g->warningScene, nullptr);
    ASSERT_TRUE(rec.anyAliveIn(P04FX_FIRST, P04FX_LAST));
    // Drawn patterns are 0 to 2, so -1 shows later whether the restart has drawn both again.
    g->comPattern = g->enemyPattern = -1;
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
    coin();
    // The coin comes first, then player 2's START, held for one frame and released, which makes
    // the join.
    button(1, gmtest::SW_START, true);
    tick();
    button(1, gmtest::SW_START, false);
    tick();
    ASSERT_EQ(g->joined, 1);
    bool clean = false;
    for (int i = 0; i < 400 && g16() == g && g->phase != MG_RULE && g->phase != MG_READY; i++) {
        tick();
        // Taken on each frame that ends in the init phase, so the last such frame decides, before
        // the new start makes effects of its own.
        if (g->phase == MG_INIT)
            clean = !rec.anyAliveIn(P04FX_FIRST, P04FX_LAST);
    }
    // The restart keeps the same game object, so what the first start left in its members has to
    // be cleared explicitly.
    ASSERT_EQ(g16(), g);
    EXPECT_TRUE(clean) << "no effect 29001 to 29036 of the first start";
    // A lower count would mean copies left behind, a higher one copies released twice.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + unsigned(first.size()))
        << "each copy of the first start handed back once";
    EXPECT_GE(g->comPattern, 0);
    EXPECT_LE(g->comPattern, 2);
    EXPECT_GE(g->enemyPattern, 0);
    EXPECT_LE(g->enemyPattern, 2);
    EXPECT_EQ(g->hearts, nullptr) << "made again on the first play frame";
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->cars[1].present, 1);
    EXPECT_EQ(g->cars[0].state, 0);
    EXPECT_EQ(g->subPhase, 0);
    EXPECT_NE(g->cars[0].model, nullptr) << "loaded again";
    // The join changes the mode, so the target has to come from the two-player table at the
    // current level.
    EXPECT_EQ(g->gaugeSteps, PedalTargetCount(CPedalGame04::m_ndiff_2P[g->level]));
    // The sound slots are still held after the restart.
    for (int k = 0; k < 9; k++)
        EXPECT_GE(g->extraSlot[k], 1);
}

}  // namespace
