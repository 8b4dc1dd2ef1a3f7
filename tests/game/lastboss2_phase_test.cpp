// The last boss's second phase, the pedal climb, played as game 29 in its
// second phase through the last-boss task with the simulated cabinet's
// pedals: the difficulty table, one player's climb to the full gauge, two
// players' climbs and pushes, a retry's saved shares, the near-top and cycle
// effects, the play camera's shake, the boss's trunks, success, failure and
// the clean-up.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/minigame/lastboss/last_boss02.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_object3d.h"
#include "tests/game/lastboss2_banks.h"
#include "tests/game/lastboss_play_fixture.h"

namespace {

// Plays the climb through pedal input and whole frames, then reads heights, gauge shares, sounds
// and effects from the live phase object. The climbing tests reach the play through toLoop or
// enter, fetch the phase with po() and drive it with press, frame or until. Their numbers follow
// from one rule: a press lifts a climber by 82 / difficulty, 2.05 for one player at level 0, and
// moves it along z by minus tan 60 times that, the factor held here. A press takes two frames, so
// changes made per frame, such as the speed decay, count twice in it.
const double kTan60 = std::tan(3.14159265358979323846 / 3.0);
using lb2test::kClimbEnd;

class LastBoss2PhaseTest : public lbplay::LastBossPlayTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first and its failure has to be checked by hand, since a failed
        // ASSERT returns only from the function it stands in. The banks must be written before a
        // test starts the play.
        LastBossPlayTest::SetUp();
        if (HasFatalFailure())
            return;
        writeBytes(105, lbplay::backgroundBankBytes());
        writeBytes(LB2_BANK, lb2test::climbBankBytes());
        writeBytes(LB2_ACR_BANK, lb2test::acrBankBytes());
        writeBytes(LB2_SPRITE_BANK, lb2test::spriteBankBytes());
        LastBoss02_InstallHooks();
    }

    // Null while there is no boss or its phase object is of another type, so it can also be asked
    // during a phase change.
    CLastBoss02* po() const { return boss() ? dynamic_cast<CLastBoss02*>(boss()->phaseObject) : nullptr; }
    void toLoop(bool p0, bool p1, int level = 0)
    {
        // A failed ASSERT leaves only toLoop, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // stop as well. Clearing the calls last makes later counts cover the play alone.
        ASSERT_NO_FATAL_FAILURE(enter(2, p0, p1, level));
        ASSERT_TRUE(bossTo(MG_LOOP));
        ASSERT_NE(po(), nullptr);
        calls.clear();
    }
    // One pedal press: down on one frame, up on the next.
    void press(int player)
    {
        // The climber moves on the frame the pedal goes down; the frame with the pedal up makes
        // the next press a new one.
        pedal(player, true);
        frame();
        pedal(player, false);
        frame();
    }
    template <class F>
    bool until(F cond, int limit = 3000)
    {
        // The condition is tested before each frame, so one that already holds runs none, and
        // again after the loop, so reaching it on the last frame still counts.
        for (int i = 0; i < limit && !cond(); i++)
            frame();
        return cond();
    }
    // The two step sounds alternate, so their sum is the number of steps taken.
    int steps() const { return calls.count(1870040) + calls.count(1870041); }
};

TEST_F(LastBoss2PhaseTest, DifficultyNumberByLevelAndPlayerMode)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Modes 0 and 1 use the first table, mode 2 the second, which is 10 lower at each level. A
    // lower number means a larger step: at level 0, 82 / 40 = 2.05 for one player and 82 / 30 =
    // 2.73 for two.
    const float one[16] = {40, 45, 45, 45, 50, 50, 50, 55, 55, 55, 60, 60, 60, 60, 60, 60};
    const float two[16] = {30, 35, 35, 35, 40, 40, 40, 45, 45, 45, 50, 50, 50, 50, 50, 50};
    for (int mode = 0; mode < 3; mode++) {
        for (int level = 0; level < 16; level++) {
            CLastBoss owner(root, MINIGAME_LAST_BOSS, static_cast<signed char>(mode), static_cast<signed char>(level));
            CLastBoss02 phase(&owner);
            EXPECT_EQ(phase.GetDifficultNum(), mode == 2 ? two[level] : one[level])
                << "mode " << mode << " level " << level;
        }
    }
}

TEST_F(LastBoss2PhaseTest, OnePlayerFillsTheGaugeWith35PressesStillBelowTheTop)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss02* p = po();
    COBJECT& c = *p->climber[0];
    EXPECT_FLOAT_EQ(c.pos.y, 2.5f);
    EXPECT_FLOAT_EQ(boss()->gauge[0], 0.0f);
    const float rise = 82.0f / 40.0f;
    // The speed is read on the down frame of press i, when 2i - 1 frames have each taken 0.03:
    // one, three and five frames, which gives 1.27, 1.51 and 1.75.
    const float speeds[3] = {1.0f + 0.3f - 0.03f, 1.0f + 0.6f - 0.09f, 1.0f + 0.9f - 0.15f};
    for (int i = 1; i <= 35; i++) {
        SCOPED_TRACE(i);
        // Taken before the press, so each pass checks a single step and rounding does not add up
        // over 35 presses.
        const KfVectorNNGL before = c.pos, eye = p->camPos, at = p->camTarget;
        const float share = boss()->gauge[0];
        pedal(0, true);
        frame();
        EXPECT_NEAR(c.pos.y - before.y, rise, 1e-4f);
        EXPECT_NEAR(c.pos.z - before.z, -kTan60 * rise, 1e-4f);
        EXPECT_NEAR(p->camPos.y - eye.y, rise, 1e-4f) << "the camera follows";
        EXPECT_NEAR(p->camPos.z - eye.z, -kTan60 * rise, 1e-4f);
        EXPECT_NEAR(p->camTarget.z - at.z, -kTan60 * rise, 1e-4f);
        if (i <= 3) {
            EXPECT_NEAR(p->climbSpeed[0], speeds[i - 1], 1e-5f) << "raised by 0.3 a press, less 0.03 a frame";
        }
        EXPECT_EQ(calls.count(1870040), (i + 1) / 2) << "1870040 first, then alternating";
        EXPECT_EQ(calls.count(1870041), i / 2);
        // The last press is left out because it fills the gauge and the owner leaves LOOP.
        if (i < 35) {
            EXPECT_NEAR(boss()->gauge[0], share + 0.5f / 35.0f, 1e-5f);
            ASSERT_EQ(boss()->nextPhase, MG_LOOP);
        }
        pedal(0, false);
        frame();
    }
    EXPECT_EQ(steps(), 35);
    EXPECT_NEAR(boss()->gauge[0], 0.5f, 1e-5f);
    EXPECT_NE(bossPhase(), MG_LOOP) << "the owner succeeds at once";
    EXPECT_EQ(boss()->succeeded, 1);
    // 35 steps of 2.05 make 71.75, so the climber ends at 74.25, under the height of 82 where
    // climbState changes.
    EXPECT_NEAR(c.pos.y - 2.5f, 71.75f, 1e-3f);
    EXPECT_EQ(p->climbState[0], 0) << "still below the top";
    // The speed falls back by 0.03 a frame to 1.0 and is capped at 4.0 on the way.
    EXPECT_LE(p->climbSpeed[0], 4.0f);
}

TEST_F(LastBoss2PhaseTest, PlayerTwoAloneClimbsWithTheFasterSpeedStep)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(false, true));
    CLastBoss02* p = po();
    const float eye = p->camPos.y;
    // A press nets 0.5 - 0.06 = 0.44: six take the speed from 1.0 to 3.64, the seventh meets the
    // cap of 4.0, and from then on each press ends at 3.94.
    for (int i = 0; i < 10; i++)
        press(1);
    EXPECT_NEAR(p->climber[1]->pos.y, 2.5f + 10.0f * 82.0f / 40.0f, 1e-3f);
    EXPECT_FLOAT_EQ(p->climber[0]->pos.y, 2.5f) << "the absent side's climber stays";
    EXPECT_NEAR(p->camPos.y - eye, 10.0f * 82.0f / 40.0f, 1e-3f) << "the camera follows player 2";
    // Ten presses two frames apart: +0.5 each, capped at 4.0, less the decay.
    EXPECT_NEAR(p->climbSpeed[1], 4.0f - 0.03f * 2.0f, 1e-4f);
    EXPECT_NEAR(boss()->gauge[1], 10.0f * 0.5f / 35.0f, 1e-5f);
}

TEST_F(LastBoss2PhaseTest, TwoPlayersASideAtTheTopPushesItsPartnerUntilBothAreUp)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, true));
    CLastBoss02* p = po();
    COBJECT& c0 = *p->climber[0];
    COBJECT& c1 = *p->climber[1];
    const KfVectorNNGL eye = p->camPos;
    const float rise = 82.0f / 30.0f;
    // 29 steps of 82 / 30 end at 81.77, just under 82; the 30th ends at 84.5.
    for (int i = 1; i <= 29; i++)
        press(0);
    EXPECT_EQ(p->climbState[0], 0);
    // With two players an own press is worth 0.5 / 25 = 0.02, so 29 give 0.58: one share can pass
    // 0.5 without ending the play.
    EXPECT_NEAR(boss()->gauge[0], 29.0f * 0.5f / 25.0f, 1e-4f);
    // The 30th press takes it past 82: it counts as an own press, then the state changes.
    pedal(0, true);
    frame();
    EXPECT_NEAR(c0.pos.y, 2.5f + 30.0f * rise, 1e-3f);
    EXPECT_NEAR(boss()->gauge[0], 30.0f * 0.5f / 25.0f, 1e-4f);
    EXPECT_EQ(p->climbState[0], 2);
    EXPECT_EQ(c0.motion, p->topMotion[0]);
    pedal(0, false);
    frame();
    EXPECT_EQ(p->camPos.y, eye.y) << "with two players the camera stays";
    EXPECT_EQ(p->camPos.z, eye.z);
    // Pushes: the partner moves one step and speeds up, the pusher's share grows by 0.5/30.
    for (int i = 1; i <= 3; i++) {
        SCOPED_TRACE(i);
        // All read before the press, because one push changes the partner's place and speed and
        // the pusher's share together.
        const float y1 = c1.pos.y, z1 = c1.pos.z, share = boss()->gauge[0], speed = p->climbSpeed[1];
        const int before = steps();
        press(0);
        EXPECT_NEAR(c1.pos.y - y1, rise, 1e-4f);
        EXPECT_NEAR(c1.pos.z - z1, -kTan60 * rise, 1e-3f);
        EXPECT_NEAR(boss()->gauge[0] - share, 0.5f / 30.0f, 1e-5f);
        // The cap applies before the two frames of decay. The partner has not pressed yet and
        // stands at 1.0, so the first push leaves it at 1.44.
        EXPECT_NEAR(p->climbSpeed[1], std::min(4.0f, speed + 0.5f) - 0.06f, 1e-4f);
        EXPECT_EQ(steps(), before + 1);
        EXPECT_NEAR(c0.pos.y, 2.5f + 30.0f * rise, 1e-3f) << "the pusher stays at the top";
    }
    EXPECT_EQ(p->camPos.y, eye.y);
    // The partner brought just below the top; its own press takes it up.
    c1.pos.y = 81.0f;
    // One step takes it from 81 to 83.73, past 82.
    press(1);
    ASSERT_EQ(p->climbState[1], 2);
    ASSERT_EQ(bossPhase(), MG_LOOP);
    // With both up there is no partner left to push, so a press must change no share and no height
    // and play no step sound.
    const float share0 = boss()->gauge[0], y1 = c1.pos.y, y0 = c0.pos.y;
    const int before = steps();
    press(0);
    press(1);
    EXPECT_EQ(boss()->gauge[0], share0) << "both at the top: no effect";
    EXPECT_EQ(c1.pos.y, y1);
    EXPECT_EQ(c0.pos.y, y0);
    EXPECT_EQ(steps(), before);
}

TEST_F(LastBoss2PhaseTest, TheFirstReadyFrameStartsTheScenePlacesSavedSharesAndThePlayCameraShakes)
{
    ASSERT_NO_FATAL_FAILURE(enter(2, true, true));
    // Stops just before the change of phase, so the calls recorded from here on belong to the
    // frame that enters MG_INIT.
    ASSERT_TRUE(until([&] { return boss()->nextPhase == MG_INIT; }, 500));
    calls.clear();
    frame();
    ASSERT_EQ(bossPhase(), MG_INIT);
    CLastBoss02* p = po();
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(calls.streamStops.empty()) << "the music of the phase before runs on";
    EXPECT_EQ(boss()->gaugeSteps, 100);
    ASSERT_TRUE(p->camera);
    EXPECT_EQ(p->camera->mode, 0);
    ASSERT_NE(p->camera->motion, nullptr);
    // Any frame but 0 would do: it makes the rewind checked below visible.
    p->camera->motion->SetFrame(37.0f);
    for (int i = 0; i < LB2_TRUNK_NUM; i++)
        EXPECT_NE(p->bossTrunks[i], nullptr) << i;
    // Saved shares of a retry.
    boss()->gauge[0] = 0.3f;
    boss()->gauge[1] = 0.125f;
    calls.clear();
    ASSERT_TRUE(until([&] { return bossPhase() == MG_READY || bossPhase() == MG_RETRYBONUS; }, 500));
    EXPECT_EQ(p->readyFirst, 0);
    // A share of 0.5 stands for the full 82, hence the factor 164: 0.3 puts climber 0 at 2.5 +
    // 49.2 = 51.7. The shares have to be set before the first ready frame, which places the
    // climbers and clears readyFirst.
    const double r0 = double(0.3f) * 164.0, r1 = double(0.125f) * 164.0;
    EXPECT_FLOAT_EQ(p->climber[0]->pos.y, float(2.5 + r0));
    EXPECT_FLOAT_EQ(p->climber[0]->pos.z, float(5.0 - kTan60 * r0));
    EXPECT_FLOAT_EQ(p->climber[1]->pos.y, float(2.5 + r1));
    EXPECT_FLOAT_EQ(p->climber[1]->pos.z, float(5.0 - kTan60 * r1));
    EXPECT_TRUE(calls.started(p->phaseSeSlot, 1870044));
    EXPECT_GE(p->phaseSeSlot, 1);
    EXPECT_EQ(effects(32002), 1);
    EXPECT_EQ(effects(32001), 1);
    EXPECT_EQ(p->camera->mode, 4);
    EXPECT_EQ(p->camera->motion->GetFrame(), 0.0f) << "the camera motion from frame 0";
    EXPECT_EQ(p->camera->counter, 0);
    EXPECT_EQ(p->camera->finished, 0);
    // The boss's trunks follow its nodes on every ready frame.
    const KfVectorNNGL node23 = p->boss->NodePos(FIRE_NODE_PH2[0]);
    EXPECT_NEAR(p->bossTrunks[0]->status.matrix.m[12], node23.x, 1e-3f);
    EXPECT_NEAR(p->bossTrunks[0]->status.matrix.m[13], node23.y, 1e-3f);
    EXPECT_NEAR(p->bossTrunks[0]->status.matrix.m[14], node23.z, 1e-3f);
    const KfVectorNNGL node105 = p->boss->NodePos(FIRE_NODE_PH2[8]);
    EXPECT_NEAR(p->bossTrunks[8]->status.matrix.m[13], node105.y, 1e-3f);
    // The two nodes must differ in height, or the check of trunk 8 would also pass if it followed
    // the first trunk's node.
    EXPECT_NE(node23.y, node105.y);
    const int ready = calls.count(1870044);
    frames(3);
    EXPECT_EQ(calls.count(1870044), ready) << "once";

    // Play: the first frame starts the instructions and the music and poses the camera.
    ASSERT_TRUE(until([&] { return bossPhase() == MG_LOOP; }, 1000));
    EXPECT_EQ(effects(32010), 1);
    EXPECT_EQ(effects(32009), 1);
    EXPECT_TRUE(calls.voice(0x1003B));
    EXPECT_EQ(p->camPos.x, 120.6f);
    // CamShock: over 16 frames ±0.5 at counts 0, 3, 6, 9, 12, back where it started.
    const KfVectorNNGL start = p->camTarget;
    // A frame raises the count before using it, so frame i works with (count + 1 + i) % 16.
    // Reading it here lets the test start anywhere in the cycle, and 16 frames cover it once.
    const int count = p->shakeCount;
    std::vector<float> xs, ys;
    for (int i = 0; i < 16; i++) {
        frame();
        xs.push_back(p->camTarget.x - start.x);
        ys.push_back(p->camTarget.y - start.y);
    }
    // The moves of a whole cycle cancel out, so the shake does not make the view drift.
    EXPECT_NEAR(p->camTarget.x, start.x, 1e-4f);
    EXPECT_NEAR(p->camTarget.y, start.y, 1e-4f);
    int moves = 0;
    for (int i = 0; i < 16; i++) {
        // The step against the frame before; the first frame is compared with the start, whose
        // offset is 0.
        const float dx = xs[i] - (i ? xs[i - 1] : 0.0f), dy = ys[i] - (i ? ys[i - 1] : 0.0f);
        const int n = (count + 1 + i) % 16;
        const bool moved = std::fabs(dx) > 1e-5f || std::fabs(dy) > 1e-5f;
        // 15 is a multiple of 3 as well but lies past 12 and must not move the camera, which
        // leaves five moves.
        EXPECT_EQ(moved, n % 3 == 0 && n <= 12) << "count " << n;
        moves += moved;
    }
    EXPECT_EQ(moves, 5);
    EXPECT_EQ(p->camera->restPos.x, p->camPos.x) << "the camera control takes the play pose";
    EXPECT_EQ(p->camera->target.y, p->camTarget.y);
    // A first ready frame with the camera already playing its motion leaves it where it is.
    p->readyFirst = 1;
    p->camera->mode = 4;
    p->camera->motion->SetFrame(37.0f);
    p->camera->counter = 5;
    // Called directly and not through frame(), so only ReadyLogic itself could change the frame
    // and counter set above.
    p->ReadyLogic();
    EXPECT_EQ(p->camera->motion->GetFrame(), 37.0f);
    EXPECT_EQ(p->camera->counter, 5);
}

TEST_F(LastBoss2PhaseTest, NearTopEffectsStartOnceOnOwnPressesAndTheCycleEffectOnEachWrap)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false, 10));
    CLastBoss02* p = po();
    COBJECT& c = *p->climber[0];
    const float rise = 82.0f / 60.0f;
    int lowAt = -1, highAt = -1;
    // Level 10 has difficulty 60, so before press i the climber stands at 2.5 + (i - 1) * 1.367.
    // That first reaches 57.4 at press 42 (58.53, after 57.17) and 73.8 at press 54 (74.93), so 54
    // presses are just enough for both effects.
    for (int i = 1; i <= 54 && bossPhase() == MG_LOOP; i++) {
        const float before = c.pos.y;
        // The effect starts where node 1 stood before the press moves the climber, so its position
        // is taken first.
        const KfVectorNNGL node = c.NodePos(1);
        const int low = effects(32007);
        pedal(0, true);
        frame();
        if (low == 0 && effects(32007) == 1) {
            lowAt = i;
            EXPECT_GE(before, 57.4f);
            EXPECT_LT(before - rise, 57.4f) << "the first press from that height";
            const CAcrPlayBase* e = effect(32007);
            EXPECT_EQ(e->param.packageEntry, 1);
            EXPECT_NEAR(e->param.pos[1], node.y, 1e-3f) << "at node 1 before the press";
            EXPECT_EQ(e->scale.x, 5.0f);
            EXPECT_EQ(e->rotation.x, 5461);
        }
        // Both effects share the id 32007, so the package entry tells them apart: 1 for the lower,
        // 0 for the upper.
        if (highAt < 0 && effect(32007) && effect(32007)->param.packageEntry == 0) {
            highAt = i;
            EXPECT_GE(before, 73.8f);
            EXPECT_LT(before - rise, 73.8f);
            EXPECT_EQ(effects(32007), 1) << "the upper replaces the lower";
        }
        pedal(0, false);
        frame();
    }
    EXPECT_GT(lowAt, 0);
    EXPECT_GT(highAt, lowAt);
    EXPECT_EQ(p->fxLowPending[0], 0);
    EXPECT_EQ(p->fxHighPending[0], 0);
    // The cycle effect of player 1 restarts on each wrap of the climbing motion.
    EXPECT_EQ(effects(32005), 1);
    EXPECT_EQ(effects(32006), 0) << "player 2 is not in the game";
    EXPECT_EQ(effect(32005)->rotation.y, 0x8000);
}

TEST_F(LastBoss2PhaseTest, InstructionEffectsGoWithFiveSecondsLeftAndSuccessAndClearTidyUp)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, true));
    CLastBoss02* p = po();
    ASSERT_EQ(effects(32010), 1);
    frames(int(kClimbEnd) + 2);
    ASSERT_EQ(effects(32005), 1) << "the climbing motion wrapped";
    // timeLeft counts frames: three frames from 302 take it below 300, five seconds at 60 frames a
    // second.
    boss()->timeLeft = 302.0f;
    frames(3);
    EXPECT_EQ(effects(32010), 0);
    EXPECT_EQ(effects(32009), 0);
    // Both near the top: the gauge is filled by presses.
    boss()->gauge[0] = 0.49f;
    // An own press is worth 0.02 here, so shares of 0.49 put the gauge within two presses of
    // success.
    boss()->gauge[1] = 0.49f;
    p->climber[0]->pos.y = 80.0f;
    press(0);
    press(1);
    ASSERT_TRUE(until([&] { return bossPhase() == MG_SUCCESS; }, 10));
    frame();
    EXPECT_EQ(effects(32011), 1);
    for (int id : {32002, 32007, 32008, 32009, 32010})
        EXPECT_EQ(effects(id), 0) << id;
    EXPECT_EQ(effects(32001), 1) << "the second ready effect stays";
    EXPECT_NE(std::find(calls.seStops.begin(), calls.seStops.end(), p->phaseSeSlot), calls.seStops.end());
    // The sound waits until successTime reaches 30: 25 frames are too few, and it has to come
    // within the next 10.
    frames(25);
    EXPECT_EQ(calls.count(1870025), 0);
    ASSERT_TRUE(until([&] { return calls.count(1870025) == 1; }, 10));
    EXPECT_GE(p->successTime, 30.0f);
    frames(5);
    EXPECT_EQ(calls.count(1870025), 1);
    // Clear leaves the cycle and success effects to the owner, stops the music.
    calls.clear();
    // Called by hand while the phase object still exists, so what it leaves running and which
    // pointers it empties can be read afterwards.
    p->Clear();
    EXPECT_EQ(effects(32011), 1);
    EXPECT_EQ(effects(32005), 1);
    EXPECT_EQ(effects(32001), 0);
    EXPECT_EQ(calls.streamStops, std::vector<int>({1}));
    EXPECT_EQ(p->climber[0], nullptr);
    EXPECT_EQ(p->boss, nullptr);
    EXPECT_EQ(p->stageModel1, nullptr);
    EXPECT_EQ(p->fxPackage, nullptr);
    EXPECT_FALSE(p->camera);
    for (AckTrunk* t : p->bossTrunks)
        EXPECT_EQ(t, nullptr);
    // The pointers are already null, so the second call has to cope with that; it does stop the
    // stream again.
    p->Clear();
    EXPECT_EQ(calls.streamStops.size(), 2u) << "safe twice";
}

TEST_F(LastBoss2PhaseTest, FailureStopsTheSlotAndKillsThePhaseEffects)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss02* p = po();
    press(0);
    frames(int(kClimbEnd) + 2);
    ASSERT_EQ(effects(32001), 1);
    ASSERT_EQ(effects(32005), 1);
    // Copied now because the phase object is gone by the time the slot is checked at the end.
    const int slot = p->phaseSeSlot;
    boss()->timeLeft = 2.0f;
    ASSERT_TRUE(until([&] { return bossPhase() == MG_FAILED; }, 10));
    frame();
    EXPECT_NE(std::find(calls.seStops.begin(), calls.seStops.end(), slot), calls.seStops.end());
    // Failure also ends 32001, which success leaves running.
    for (int id : {32001, 32002, 32007, 32008, 32009, 32010})
        EXPECT_EQ(effects(id), 0) << id;
    EXPECT_EQ(effects(32005), 1) << "the cycle effect stays";
    // The owner deletes the object at CLEAR; its slot is free again.
    ASSERT_TRUE(until([&] { return !boss() || boss()->phaseObject == nullptr; }, 3000));
    EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 0);
}

}  // namespace
