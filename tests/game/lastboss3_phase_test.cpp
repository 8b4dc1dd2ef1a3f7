// The last boss's third phase played as game 29 in sub-phase 4 through the
// last-boss task over the simulated cabinet: set-up by player mode and
// level, the cut-ins with their voices, music level, lamps and START skip,
// the role swap and the final cut-in, shield and shots, hits on the players,
// the camera, the sky, and the end of the phase.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "game/app/frame_rate_mgr.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_camera.h"
#include "tests/game/lastboss3_fixture.h"
#include "tests/game/lastboss_play_fixture.h"

namespace {

using lb3test::pt;

// Plays the phase through a real last-boss task entered at sub-phase 4, feeding it buttons, pedals
// and triggers frame by frame and reading back its state, live effects and recorded sound calls.
// Tests get past set-up with toLoop, which stops in the opening cut-in, or toBattle, which also
// skips that cut-in with START. From there they either run whole frames or call one step of the
// phase directly to see its result alone. The recorded calls add up over a test, so counts are
// relative to the last clear.
class LastBoss3PhaseTest : public lbplay::LastBossPlayTest {
protected:
    void SetUp() override
    {
        LastBossPlayTest::SetUp();
        // An ASSERT that fails in the base set-up returns from that function alone, so the failure
        // has to be asked for here before banks are written on top of a broken set-up.
        if (HasFatalFailure())
            return;
        // The three banks and the hooks have to be in place before enter() starts the phase, which
        // is why they are prepared here and not in the helpers below.
        writeBytes(105, lbplay::backgroundBankBytes());
        writeBytes(lb3test::kBank, lb3test::bossBankBytes());
        writeBytes(lb3test::kSpriteBank, lb3test::spriteBankBytes());
        LastBoss03_InstallHooks();
        // These globals outlive a test, so they are zeroed to keep one test's values out of the
        // next.
        g_kickTime = 0;
        g_fR = 0;
    }
    void TearDown() override
    {
        lb3::SetRandom(nullptr);
        // The camera test points this at a local of its own, which no longer exists by now. It is
        // cleared before the base tear-down runs.
        pFrameRateMgr = nullptr;
        LastBossPlayTest::TearDown();
    }

    // Gives null both when there is no boss task and when its current phase object is of another
    // class, so callers can assert on the result before using it.
    CLastBoss03* po() const { return boss() ? dynamic_cast<CLastBoss03*>(boss()->phaseObject) : nullptr; }
    void toLoop(bool p0, bool p1, int level = 0)
    {
        // The helpers use ASSERT and so return early on failure. The wrapper passes that failure
        // on, and without it the next lines would run on a phase that was not reached.
        ASSERT_NO_FATAL_FAILURE(enter(4, p0, p1, level));
        ASSERT_TRUE(bossTo(MG_LOOP));
        ASSERT_NE(po(), nullptr);
        calls.clear();
    }
    // Out of the opening cut-in with START.
    void toBattle(bool p0, bool p1, int level = 0)
    {
        ASSERT_NO_FATAL_FAILURE(toLoop(p0, p1, level));
        // START comes from a player who has joined: toBattle(false, true) presses index 1. The
        // button is down for one frame and released for the next, and the cut-in must have given
        // way to battle by then.
        button(p0 ? 0 : 1, gmtest::SW_START, true);
        frame();
        button(p0 ? 0 : 1, gmtest::SW_START, false);
        frame();
        ASSERT_EQ(po()->gameState, GS_BATTLE);
        calls.clear();
    }
    bool cameraPose(KfVectorNNGL* pos, KfVectorNNGL* target, KfVectorNNGL* up) override
    {
        // Leaves the outputs untouched and returns false while the phase or its camera control
        // does not exist yet.
        if (po() == nullptr || po()->cameraCtrl.Get() == nullptr)
            return false;
        *pos = po()->cameraCtrl->restPos;
        *target = po()->cameraCtrl->target;
        *up = po()->cameraCtrl->up;
        return true;
    }
    // Holds the boss hovering still at a point.
    void holdBoss(const KfVectorNNGL& at)
    {
        CBOSS03& b = *po()->boss;
        // Setting both fields leaves no change of state pending, and g_fYpos gets the same height
        // as the position so the two agree. The hp of 100 gives the damage checks a known start.
        b.state = b.nextState = BS_HOVER;
        g_fYpos = at.y;
        b.motionFrame = 0;
        b.position = at;
        b.hp = 100;
    }
    float music() const { return pSoundMgr->bgmFactor; }
};

TEST_F(LastBoss3PhaseTest, InitByPlayerModeAndLevel)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    // With one player, gun and shield belong to the same player; with two, player 0 shoots and
    // player 1 shields. The finish gauge is the hit gauge times the bonus: 0.00125 * 70 = 0.0875
    // in the first row, 0.001 * 190 = 0.19 in the last. The four cancel values are smaller in the
    // rows of higher level.
    const struct {
        int mode, level;
        int gun, shield, bank;
        float hit, bonus;
        float cancel[4];
    } cases[] = {
        {0, 0, 0, 0, 3, 0.00125f, 70, {10, 7.15f, 16.7f, 16.7f}},
        {1, 7, 1, 1, 4, 1.0f / 1200, 110, {5, 4.17f, 5.56f, 5.56f}},
        {2, 15, 0, 1, 0, 0.001f, 190, {2.64f, 1.82f, 2, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        CLastBoss owner(root, MINIGAME_LAST_BOSS, static_cast<signed char>(c.mode),
                        static_cast<signed char>(c.level));
        calls.clear();
        int slot = -1;
        {
            CLastBoss03 phase(&owner);
            // Copied out because the slot's flag is read again after the inner scope has destroyed
            // the phase.
            slot = phase.soundSlot;
            ASSERT_GE(slot, 1);
            EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 1);
            phase.Init();
            EXPECT_EQ(phase.player->gunPlayer, c.gun);
            EXPECT_EQ(phase.player->shieldPlayer, c.shield);
            EXPECT_EQ(phase.cutIn.GetAnimBankNo(), c.bank);
            EXPECT_EQ(phase.gameState, GS_CUTIN);
            EXPECT_FLOAT_EQ(phase.targetHitGauge, c.hit);
            EXPECT_FLOAT_EQ(phase.finishGauge, c.hit * c.bonus);
            EXPECT_FLOAT_EQ(phase.iceHitGauge, 0.1f);
            for (int i = 0; i < 4; i++)
                EXPECT_FLOAT_EQ(phase.boss->cancel[i], c.cancel[i]) << i;
            EXPECT_TRUE(calls.started(slot, 1870044));
            EXPECT_EQ(owner.gaugeSteps, 100);
            EXPECT_EQ(phase.cameraMotionSel, LB3_CAMERA_NONE);
            phase.Clear();
            phase.Clear();
            // Clear gives the slot back as well, so the flag is raised again by hand. The zero
            // found after the scope can then come from the destructor alone.
            pSoundMgr->seSlotInUse[slot] = 1;
        }
        EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 0) << "the destructor frees the slot";
    }
}

TEST_F(LastBoss3PhaseTest, CutInStopsTheClockBlinksLowersTheMusicAndPlaysItsCues)
{
    ASSERT_NO_FATAL_FAILURE(enter(4, true, true));
    // Entered without toLoop, which would clear the recorded calls: the cue counts below also
    // include what was played on the way into the loop.
    ASSERT_TRUE(bossTo(MG_LOOP));
    CLastBoss03& p = *po();
    EXPECT_EQ(p.gameState, GS_CUTIN);
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 0);
    std::vector<float> levels = {music()};
    for (int f = 0; f < 5; f++) {
        frame();
        levels.push_back(music());
        EXPECT_EQ(boss()->clockStop, 1);
    }
    EXPECT_FLOAT_EQ(levels[0], 0.95f);
    EXPECT_FLOAT_EQ(levels[1], 0.9f);
    EXPECT_FLOAT_EQ(levels[2], 0.85f);
    // The level drops by 0.05 a frame: 0.95, 0.9, 0.85, then a value slightly under 0.8, where it
    // stops. That last value is checked by range and the later ones by equality with it.
    EXPECT_LT(levels[3], 0.8f);
    EXPECT_GT(levels[3], 0.79f);
    EXPECT_FLOAT_EQ(levels[4], levels[3]);
    EXPECT_FLOAT_EQ(levels[5], levels[3]);
    // The joined players' START lamps blink.
    pCreditMgr->lampRequest[0] = pCreditMgr->lampRequest[1] = 0;
    // Called directly, so the lamp requests are read straight after this one step has made them.
    p.DealWithGameStae();
    EXPECT_EQ(pCreditMgr->lampRequest[0], 1);
    EXPECT_EQ(pCreditMgr->lampRequest[1], 1);
    EXPECT_EQ(calls.count(1870072), 1) << "the cue at frame 1";
    // An eventFlag during a cut-in queues nothing.
    p.boss->eventFlag = 1;
    p.UpdateContrl();
    EXPECT_EQ(p.nextGameState, GS_CUTIN);
    // Enough frames to pass the cue at 260 but not the sprite's end at 500, so the cut-in is still
    // running when the cues are counted.
    for (int f = 0; f < 300; f++)
        frame();
    EXPECT_EQ(calls.count(1870064), 1) << "the cue at frame 260";
    EXPECT_EQ(calls.count(1870072), 1) << "each cue once";
    // The end of the animation returns to battle, where the music rises.
    int frames = 0;
    // About 200 frames of the cut-in are left. The limit of 400 makes a cut-in that does not end
    // fail at the assertion below instead of hanging the test.
    while (p.gameState != GS_BATTLE && frames < 400) {
        frame();
        frames++;
    }
    ASSERT_EQ(p.gameState, GS_BATTLE);
    EXPECT_EQ(boss()->clockStop, 0);
    const float low = music();
    frame();
    EXPECT_NEAR(music(), low + 0.02f, 1e-5f);
    // From about 0.8 at 0.02 a frame the level needs some ten frames to reach 1.0, so twenty more
    // would overshoot if it were not held.
    for (int f = 0; f < 20; f++)
        frame();
    EXPECT_FLOAT_EQ(music(), 1.0f) << "held at 1.0";
}

TEST_F(LastBoss3PhaseTest, StartOfAJoinedPlayerEndsTheCutIn)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(true, false));
    CLastBoss03& p = *po();
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 3);
    // Both presses take the same steps, one frame down and one up, so the difference in outcome
    // comes from who has joined.
    button(1, gmtest::SW_START, true);
    frame();
    button(1, gmtest::SW_START, false);
    frame();
    EXPECT_EQ(p.gameState, GS_CUTIN) << "player 2 has not joined";
    button(0, gmtest::SW_START, true);
    frame();
    button(0, gmtest::SW_START, false);
    frame();
    EXPECT_EQ(p.gameState, GS_BATTLE);
}

TEST_F(LastBoss3PhaseTest, RoleSwapThenFinalCutInWithTwoPlayers)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, true));
    CLastBoss03& p = *po();
    EXPECT_EQ(p.player->gunPlayer, 0);
    // Both shoot points start visible, so that the hiding of one by the swap shows up as a change.
    boss()->shotEffects[0] = boss()->shotEffects[1] = 1;
    p.boss->eventFlag = 1;
    // UpdateContrl only queues the next state; the frame that follows carries it out, together
    // with the change of roles. With breakCount still 0 and two players, the event means a swap.
    p.UpdateContrl();
    EXPECT_EQ(p.nextGameState, GS_CUTIN);
    frame();
    EXPECT_EQ(p.gameState, GS_CUTIN);
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 1);
    EXPECT_EQ(p.player->gunPlayer, 1);
    EXPECT_EQ(p.player->shieldPlayer, 0);
    EXPECT_EQ(boss()->shotEffects[0], 0) << "the new shield player's shoot point is hidden";
    EXPECT_EQ(calls.count(1870068), 1);
    // Queues battle by hand to skip the rest of the animation.
    p.nextGameState = GS_BATTLE;
    frame();
    // A second swap goes the other way and its cues play again.
    p.boss->eventFlag = 1;
    p.UpdateContrl();
    frame();
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 2);
    EXPECT_EQ(p.player->gunPlayer, 0);
    EXPECT_EQ(p.player->shieldPlayer, 1);
    // The calls were not cleared since the first swap, so 2 means the cue played once in each of
    // the two cut-ins.
    EXPECT_EQ(calls.count(1870068), 2);
    p.nextGameState = GS_BATTLE;
    frame();
    // The final cut-in.
    pedal(1, true);
    frame();
    EXPECT_EQ(effects(LB3_SHIELD_EFFECT), 1);
    p.boss->eventFlag = 1;
    // A breakCount of 1 turns the same event into the final cut-in instead of another swap. Player
    // 1 holds the shield after the second swap, so the shield goes from that player, who gets the
    // second gun.
    p.boss->breakCount = 1;
    p.UpdateContrl();
    frame();
    EXPECT_EQ(p.gameState, GS_FINAL);
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 5);
    EXPECT_EQ(effects(LB3_SHIELD_EFFECT), 0);
    EXPECT_EQ(p.player->shieldDisabled, 1);
    ASSERT_NE(p.gun, nullptr);
    EXPECT_EQ(p.gun->playerIndex, 1);
    EXPECT_EQ(boss()->shotEffects[0], 1);
    EXPECT_EQ(boss()->shotEffects[1], 1);
    p.nextGameState = GS_BATTLE;
    frame();
    frame();
    // The pedal has been held down all this time, so a lowered shield here shows that
    // shieldDisabled wins over the input.
    EXPECT_EQ(p.player->shieldUp, 0) << "the shield is gone for good";
    pedal(1, false);
}

TEST_F(LastBoss3PhaseTest, OnePlayerNeverSwapsAndGetsNoSecondGun)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(false, true));
    CLastBoss03& p = *po();
    p.boss->eventFlag = 1;
    p.UpdateContrl();
    EXPECT_EQ(p.nextGameState, GS_BATTLE);
    // The test changes nothing but breakCount between the two calls: a single player has nobody to
    // swap with, but still gets the final cut-in.
    p.boss->breakCount = 1;
    p.UpdateContrl();
    frame();
    EXPECT_EQ(p.gameState, GS_FINAL);
    EXPECT_EQ(p.cutIn.GetAnimBankNo(), 7);
    EXPECT_EQ(p.gun, nullptr);
}

TEST_F(LastBoss3PhaseTest, GaugeReachedOncePastTheThreshold)
{
    // The threshold is 0.3 inclusive, and gauges of players who have not joined do not count: in
    // the first row player 1's 0.5 is ignored and 0.29 falls short. With two players both must
    // reach it, so 0.3 with 0.29 fails.
    const struct {
        bool p0, p1;
        float g0, g1;
        int reached;
    } cases[] = {{true, false, 0.29f, 0.5f, 0}, {true, false, 0.3f, 0.5f, 1}, {false, true, 0.5f, 0.31f, 1},
                 {true, true, 0.3f, 0.29f, 0},  {true, true, 0.3f, 0.3f, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.p0 << c.p1 << " " << c.g0 << " " << c.g1);
        ASSERT_NO_FATAL_FAILURE(toBattle(c.p0, c.p1));
        boss()->gauge[0] = c.g0;
        boss()->gauge[1] = c.g1;
        po()->UpdateBoss();
        EXPECT_EQ(po()->boss->gaugeReached, c.reached);
        // Emptying the gauges shows that the flag latches: once set it is not taken back, and a
        // case that fell short stays at 0.
        boss()->gauge[0] = boss()->gauge[1] = 0;
        po()->UpdateBoss();
        EXPECT_EQ(po()->boss->gaugeReached, c.reached) << "stays set";
        again();
        // Repeats the hooks and banks of SetUp after again(), so the next case starts from the
        // same set.
        LastBoss03_InstallHooks();
        writeBytes(105, lbplay::backgroundBankBytes());
        writeBytes(lb3test::kBank, lb3test::bossBankBytes());
        writeBytes(lb3test::kSpriteBank, lb3test::spriteBankBytes());
    }
}

TEST_F(LastBoss3PhaseTest, ShieldRaiseAndLowerEffectsAndNoShotWhileRaised)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, false));
    CLastBoss03& p = *po();
    holdBoss(pt(0, 200, -600));
    pedal(0, true);
    frame();
    frame();
    EXPECT_EQ(effects(LB3_SHIELD_EFFECT), 1);
    ASSERT_NE(effect(LB3_SHIELD_EFFECT), nullptr);
    EXPECT_EQ(effect(LB3_SHIELD_EFFECT)->param.packageEntry, 14);
    // The bank keeps each effect's resources 20 items after its package, so package 14 goes with
    // 34.
    EXPECT_EQ(effect(LB3_SHIELD_EFFECT)->param.resourceEntry, 34);
    EXPECT_EQ(boss()->shotEffects[0], 0) << "the shoot point is hidden under the shield";
    // Proves that the aim is on the weak point, so the silence after the trigger is due to the
    // raised shield and not to a miss.
    ASSERT_LT(aimAt(0, p.boss->weakPointPos), p.boss->hitRadius);
    triggerDown(0);
    frame();
    triggerUp(0);
    EXPECT_EQ(calls.count(1870039), 0) << "no shot while the shield is raised";
    pedal(0, false);
    frame();
    EXPECT_EQ(effects(LB3_SHIELD_EFFECT), 1);
    EXPECT_EQ(effect(LB3_SHIELD_EFFECT)->param.packageEntry, 15) << "the lower effect";
    frame();
    EXPECT_EQ(boss()->shotEffects[0], 1) << "shown again the frame after";
}

TEST_F(LastBoss3PhaseTest, WeakPointFinishingAndBodyShots)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, false));
    CLastBoss03& p = *po();
    holdBoss(pt(0, 200, -600));
    frame();
    // The gauge and its total are added up, so the gain is seen whichever of the two receives it.
    const float before = boss()->gauge[0] + boss()->gaugeTotal[0];
    ASSERT_LT(aimAt(0, p.boss->weakPointPos), p.boss->hitRadius);
    triggerDown(0);
    frame();
    triggerUp(0);
    frame();
    EXPECT_EQ(calls.count(1870039), 1);
    EXPECT_EQ(calls.count(1870030), 2) << "the boss's hit sound and the controller's";
    EXPECT_EQ(boss()->combo[0], 1);
    EXPECT_GT(boss()->gauge[0] + boss()->gaugeTotal[0], before);
    // A hovering boss loses the second cancel value. At level 0 that is 7.15, leaving 92.85 of
    // 100.
    EXPECT_FLOAT_EQ(p.boss->hp, 100 - p.boss->cancel[1]);
    // The finishing hit.
    p.boss->hp = p.boss->cancel[1];
    triggerDown(0);
    frame();
    triggerUp(0);
    frame();
    EXPECT_EQ(calls.count(1870028), 1);
    EXPECT_EQ(effects(LB3_CANCEL_EFFECT), 1);
    // A body hit: node 50 lies 100 to the side.
    holdBoss(pt(0, 200, -600));
    frame();
    calls.clear();
    // Kept for comparison: a body hit makes a sound but must leave the combo and the gauge as they
    // are.
    const int combo = boss()->combo[0];
    const float gauge = boss()->gauge[0];
    ASSERT_LT(aimAt(0, pt(100, 200, -600)), 8.0f);
    triggerDown(0);
    frame();
    triggerUp(0);
    // Either of two sounds may answer a body hit, so their counts are added.
    EXPECT_EQ(calls.count(1870036) + calls.count(1870037), 1);
    EXPECT_EQ(calls.count(1870039), 0);
    EXPECT_EQ(boss()->combo[0], combo);
    EXPECT_FLOAT_EQ(boss()->gauge[0], gauge);
    // The fire node 23 lies 100 to the other side: skipped by the body test.
    frame();
    calls.clear();
    ASSERT_LT(aimAt(0, pt(-100, 200, -600)), 8.0f);
    triggerDown(0);
    frame();
    triggerUp(0);
    EXPECT_EQ(calls.count(1870036) + calls.count(1870037), 0);
}

TEST_F(LastBoss3PhaseTest, SecondGunShotsCountForPlayerTwo)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, true));
    CLastBoss03& p = *po();
    holdBoss(pt(0, 200, -600));
    frame();
    p.gun = new CGun;
    // The first gun is held silent, so the hit can come only from the second gun, whose line runs
    // from the camera's place straight down -z into the held boss.
    p.player->shotNow = 0;
    p.gun->shotNow = 1;
    p.gun->aimLine.pos = pt(0, 200, 0);
    p.gun->aimLine.vec = KfVectorDirection(0, 0, -1);
    boss()->combo[0] = boss()->combo[1] = 0;
    p.CheckShotCollision();
    EXPECT_EQ(boss()->combo[1], 1);
    EXPECT_EQ(boss()->combo[0], 0);
}

TEST_F(LastBoss3PhaseTest, BossAttacksOnThePlayersAndTheHitPenalty)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, true));
    CLastBoss03& p = *po();
    CCameraCtrl* cam = p.cameraCtrl.Get();
    // A shield turns the charge's hit into a block, with its own sound and still a camera shake.
    // The final attacks neither shake the camera nor play those two sounds; unshielded, the second
    // one counts as an ice hit.
    const struct {
        int state;
        bool shield;
        int se;
        int kind;
        bool shake;
    } cases[] = {{BS_CHARGE_A, true, 1870035, -1, true},
                 {BS_CHARGE_A, false, 1870020, LB3_HIT_ATTACK, true},
                 {BS_FINAL_ATK_A, true, 0, -1, false},
                 {BS_FINAL_ATK_B, false, 0, LB3_HIT_ICE, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.state << " shield " << c.shield);
        calls.clear();
        // Camera mode, hit and shield are reset for each row, so a hit from an earlier row cannot
        // satisfy or block the next.
        cam->mode = 0;
        p.player->hitActive = 0;
        p.player->hitKind = -1;
        p.player->shieldUp = c.shield ? 1 : 0;
        p.player->shieldDisabled = 0;
        p.boss->state = c.state;
        p.boss->attackHit = 1;
        p.boss->alive = 1;
        p.CheckHitEffect();
        if (c.se) {
            EXPECT_EQ(calls.count(c.se), 1);
        }
        // Covers the rows without a sound too: for them neither of the two may have been played.
        EXPECT_EQ(calls.count(1870035) + calls.count(1870020), c.se ? 1 : 0);
        EXPECT_EQ(p.player->hitKind, c.kind);
        EXPECT_EQ(cam->mode == 5, c.shake);
        EXPECT_EQ(calls.count(872069) + calls.count(872030), c.kind >= 0 ? 2 : 0) << "both voices with two players";
    }
    // The end of the hit sprite takes three seconds once and the combos.
    p.player->shieldUp = 0;
    p.boss->state = BS_CHARGE_A;
    p.boss->attackHit = 1;
    p.CheckHitEffect();
    boss()->combo[0] = 5;
    boss()->combo[1] = 6;
    int penalties = 0;
    // Runs five frames past the sprite's end at 20 to catch a second penalty. The field is zeroed
    // before each pass, so a penalty counts in the pass that gave it: 180 frames are three seconds
    // at 60 a second.
    for (int f = 0; f < lb3test::kHitEnd + 5; f++) {
        boss()->timePenalty = 0;
        p.player->Update();
        p.CheckHitEffect();
        penalties += boss()->timePenalty == 180.0f ? 1 : 0;
    }
    EXPECT_EQ(penalties, 1);
    EXPECT_EQ(boss()->combo[0], 0);
    EXPECT_EQ(boss()->combo[1], 0);
}

TEST_F(LastBoss3PhaseTest, CameraFollowsTheWeakPointOneUnitAFrame)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, false));
    CLastBoss03& p = *po();
    CFrameRateMgr rate;
    // With a frame scale of 2 the target still may not move more than one unit per call, so the
    // limit is not multiplied by the scale.
    rate.frameScale = 2.0f;
    pFrameRateMgr = &rate;
    // Weak points far off pull the target only a little way: x 300 gives 25 and y 500 gives 213,
    // and circling leaves x at 0. The longest way is about 35 units, so 200 calls are plenty at
    // one unit each.
    const struct {
        int state;
        KfVectorNNGL weak;
        float x, y;
    } cases[] = {{BS_CIRCLE, pt(300, 500, -200), 0, 213},
                 {BS_CHARGE_A, pt(300, 200, -200), 25, 200},
                 {BS_CHARGE_C, pt(-300, 150, -200), -25, 175}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        p.viewTarget = pt(0, 200, -100);
        p.boss->state = c.state;
        p.boss->weakPointPos = c.weak;
        KfVectorNNGL prev = p.viewTarget;
        for (int f = 0; f < 200; f++) {
            p.UpdateCamera();
            EXPECT_LE(lb3::Length(lb3::Sub(p.viewTarget, prev)), 1.0f + 1e-4f);
            prev = p.viewTarget;
        }
        EXPECT_NEAR(p.viewTarget.x, c.x, 1e-3f);
        EXPECT_NEAR(p.viewTarget.y, c.y, 1e-3f);
        EXPECT_NEAR(p.viewTarget.z, -100, 1e-3f);
        EXPECT_TRUE(lbplay::LastBossPlayTest::HasFailure() || p.cameraCtrl->target.x == p.viewTarget.x);
    }
    // Camera motions of the final states: loaded on a change of selection only.
    p.boss->state = BS_FINAL_ATK_A;
    p.boss->motionFrame = 0;
    p.UpdateCamera();
    EXPECT_EQ(p.cameraMotionSel, 14);
    EXPECT_EQ(p.cameraCtrl->mode, 4);
    HyCameraMotion* m = p.cameraCtrl->motion;
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->GetFrame(), 1.0f) << "raised to 1";
    p.boss->state = BS_FINAL_ATK_B;
    p.boss->motionFrame = 500;
    p.UpdateCamera();
    EXPECT_EQ(p.cameraCtrl->motion, m) << "14 to 15 keeps the motion";
    // The boss's frame 500 is held to one before the motion's end: 70 - 1 = 69. At the other end,
    // frame 0 was raised to 1 above.
    EXPECT_FLOAT_EQ(m->GetFrame(), lb3test::kCamEnd[2] - 1);
    p.boss->state = BS_FINAL_SWING;
    p.UpdateCamera();
    EXPECT_EQ(p.cameraMotionSel, 16);
    EXPECT_NE(p.cameraCtrl->motion, m);
    // Other states rest.
    p.boss->state = BS_HOVER;
    // Put far from the rest pose to show that resting sets the view in a single call, without the
    // one-unit limit.
    p.viewTarget = pt(5, 5, 5);
    p.UpdateCamera();
    EXPECT_TRUE(lb1test::near3(p.viewTarget, 0, 200, -100));
    EXPECT_TRUE(lb1test::near3(p.viewPos, 0, 200, 0));
}

TEST_F(LastBoss3PhaseTest, SkyScrollsWrapsAndSoundsAtIntervals)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, false));
    CSKY& sky = *po()->sky;
    // Known offsets make the first step checkable: the layers move back by 0.001, 0.002 and
    // 0.0015, so 0 becomes -0.001 and wraps to 0.999. The timer of 60 fixes the first sound at
    // pass 60.
    sky.uvOffset1 = 0.0f;
    sky.uvOffset2 = 0.5f;
    sky.uvOffset3 = 0.9f;
    sky.ambientTimer = 60;
    calls.clear();
    std::vector<int> at;
    for (int f = 1; f <= 600; f++) {
        const size_t before = size_t(calls.count(1870045) + calls.count(1870046));
        sky.Update();
        if (size_t(calls.count(1870045) + calls.count(1870046)) > before)
            at.push_back(f);
        if (f == 1) {
            EXPECT_NEAR(sky.uvOffset1, 0.999f, 1e-5f) << "0 wraps into [0, 1)";
            EXPECT_NEAR(sky.uvOffset2, 0.498f, 1e-5f);
            EXPECT_NEAR(sky.uvOffset3, 0.8985f, 1e-5f);
        }
    }
    // Even with the longest gaps of 181, sounds fall at 60, 241 and 422, so 600 passes must hold
    // three.
    ASSERT_GE(at.size(), 3u);
    EXPECT_EQ(at[0], 60);
    for (size_t i = 1; i < at.size(); i++) {
        EXPECT_GE(at[i] - at[i - 1], 150);
        EXPECT_LE(at[i] - at[i - 1], 181);
    }
    EXPECT_GE(sky.uvOffset1, 0.0f);
    EXPECT_LT(sky.uvOffset1, 1.0f);
}

TEST_F(LastBoss3PhaseTest, SuccessCloseAndClearLeaveNothingBehind)
{
    ASSERT_NO_FATAL_FAILURE(toBattle(true, false));
    CLastBoss03& p = *po();
    pedal(0, true);
    frame();
    pedal(0, false);
    // No frame has run since the pedal was released, so the raised shield's effect is still live
    // for SuccessLogic to remove.
    ASSERT_EQ(effects(LB3_SHIELD_EFFECT), 1);
    calls.clear();
    p.SuccessLogic();
    EXPECT_EQ(effects(LB3_SHIELD_EFFECT), 0);
    EXPECT_EQ(calls.count(1870026), 1);
    EXPECT_EQ(effects(lb3::EFFECT_SUCCESS), 1);
    p.CloseLogic();
    p.CloseLogic();
    EXPECT_EQ(calls.count(1870026), 1) << "nothing repeats";
    EXPECT_EQ(effects(lb3::EFFECT_SUCCESS), 1);
    EXPECT_EQ(p.phaseWon, 1);
    // Read before Clear so that its flag can still be looked up at the end.
    const int slot = p.soundSlot;
    p.bgmVolume = 0.5f;
    pSoundMgr->bgmFactor = 0.5f;
    // Starts one more effect and leaves the music at half level, so Clear has something to stop
    // and a level to restore.
    p.PlayCancelEF();
    p.Clear();
    for (int id = 30000; id <= 30039; id++)
        EXPECT_EQ(effects(id), 0) << id;
    EXPECT_FLOAT_EQ(pSoundMgr->bgmFactor, 1.0f);
    // A second Clear must be harmless, with the boss and player pointers already null.
    p.Clear();
    EXPECT_EQ(p.boss, nullptr);
    EXPECT_EQ(p.player, nullptr);
    // A negative slot cannot index the flags, so the check applies only if the phase held one.
    if (slot >= 0) {
        EXPECT_EQ(pSoundMgr->seSlotInUse[slot], 0) << "the phase's sound slot is free";
    }
}

}  // namespace
