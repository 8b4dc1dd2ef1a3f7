// The zombie-door game in play: shots through the cabinet's guns, grabbing,
// bombs, knock-back, the waves, READY's doors and sounds, and the end.
#include <cmath>

#include "game/app/data_mgr.h"
#include "tests/game/gungame21_fixture.h"

namespace {

using namespace g21test;

// Door states used here are 0 closed, 1 open, 2 closing and 3 held open by a bomb. Hand states are
// 0 in, 1 waiting behind an opened door, 2 out and grabbing, 3 out but no longer grabbing and 4
// holding or throwing a bomb. Tests call PlayLogic directly for one step of the play rules and
// frame() for a whole frame of the game.
class GunGame21PlayTest : public ZombieDoorTest {
protected:
    // Door i open with its hand out and grabbing (hand frame at its start).
    void handOut(int i)
    {
        // Door frame 15 is where a hand comes out after a shot, so the frame set here agrees with
        // the two states. The opener is left alone: a test that looks at the combo has to set
        // doorOpener when it matters.
        CGunGame21* game = g();
        game->doorStates[i] = 1;
        game->handStates[i] = 2;
        game->doorFrames[i] = 15.0f;
        game->ChangeHandMotion(i, HAND_COME_OUT, 0);
    }
    int liveZombies() const
    {
        // State 2 marks a zombie in play and state 1 a free slot. Grabbed and knocked zombies are
        // still in state 2 and are counted too.
        int n = 0;
        for (const SZombieRec& z : g()->zombies)
            n += z.state == 2;
        return n;
    }
};

// ---------------------------------------------------------------------------
// Shots

TEST_F(GunGame21PlayTest, AClosedDoorShotOpensWithItsEffectAndSounds)
{
    // Only the second player takes part, so an opener of 1 cannot be a value left at 0.
    ASSERT_NO_FATAL_FAILURE(play(false, true));
    quiet();
    // Entering play and quiet() may have made sounds and effects of their own. The records are
    // emptied just before the shot so that the counts below belong to it.
    calls.clear();
    fx.clear();
    shootDoor(4, 1);
    CGunGame21* game = g();
    EXPECT_EQ(game->doorStates[4], 1);
    EXPECT_EQ(game->handStates[4], 1);
    EXPECT_EQ(game->doorOpener[4], 1);
    EXPECT_EQ(game->doorStates[3], 0);
    ASSERT_EQ(fx.count(GUN21_FX_DOOR_OPEN), 1);
    const ggtest::Fx* f = fx.last(GUN21_FX_DOOR_OPEN);
    EXPECT_EQ(f->bank, GUN21_BANK);
    EXPECT_EQ(f->a, 1);
    EXPECT_EQ(f->b, 13);
    EXPECT_EQ(f->layer, 5);
    EXPECT_EQ(f->pos.x, 68.0f);
    EXPECT_EQ(f->pos.y, 0.0f);
    ASSERT_EQ(fx.scales.size(), 1u);
    EXPECT_EQ(fx.scales[0].first, GUN21_FX_DOOR_OPEN);
    EXPECT_EQ(fx.scales[0].second.x, 1.2f);
    EXPECT_EQ(fx.scales[0].second.y, 1.2f);
    EXPECT_EQ(fx.scales[0].second.z, 0.0f);
    for (int se : {819450, 819435, 819447}) {
        EXPECT_EQ(calls.count(se), 1) << se;
        EXPECT_TRUE(calls.started(-1, se) || calls.started(-2, se));
    }
    EXPECT_EQ(calls.count(GUN21_SE_MISS), 0);
    // The door frame runs; at 15 the hand comes out.
    frames(15);
    EXPECT_EQ(game->handStates[4], 2);
}

TEST_F(GunGame21PlayTest, OpenDoorHitsAreNoMissesAndMissingAllDoorsIs)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    game->doorStates[2] = 2;
    // Frame 5 of the 60-frame closing motion is far from frame 45, where the door would shut, so
    // it is still closing when the shot arrives.
    game->doorFrames[2] = 5.0f;
    calls.clear();
    fx.clear();
    shootDoor(2);
    EXPECT_EQ(game->doorStates[2], 2) << "a door in another state is not opened";
    EXPECT_EQ(calls.count(GUN21_SE_MISS), 0);
    EXPECT_EQ(fx.count(GUN21_FX_DOOR_OPEN), 0);
    frame();
    aimAt(0, kEye, KfVectorPoint(0.0f, 0.0f, -13.0f));  // between doors 3 and 4
    shoot(0);
    EXPECT_EQ(calls.count(GUN21_SE_MISS), 1);
    frame();
    // A press without an aim ray opens nothing and is no miss.
    aimOff(0);
    shoot(0);
    // The count runs on from the shot between the doors, so a 1 here means that this press added
    // nothing.
    EXPECT_EQ(calls.count(GUN21_SE_MISS), 1);
    EXPECT_EQ(game->doorStates[3], 0);
}

TEST_F(GunGame21PlayTest, AZombieHitOnlyPlaysItsHitBlendToTheEndOfItsMotion)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    putZombie(5, 1, 120.0f, 1, GUN21_ANGLE_LEFT);
    // This zombie is out of the line of fire. It shows that a hit starts the blend of the struck
    // slot only.
    putZombie(6, 0, -120.0f, 0, GUN21_ANGLE_RIGHT);
    calls.clear();
    const KfVectorNNGL p = game->zombiePositions[5];
    // A zombie's position is at its feet, so the aim is raised by 11 to meet the body.
    aimAt(0, kEye, KfVectorPoint(p.x, p.y + 11.0f, p.z));
    shoot(0);
    EXPECT_EQ(game->hitBlends[5].active, 1);
    EXPECT_EQ(game->hitBlends[5].motion, DataMgr_GetData(GUN21_BANK, 42)) << "type 1 walking towards +x";
    EXPECT_EQ(game->hitBlends[6].active, 0);
    EXPECT_EQ(game->zombies[5].mode, ZOMBIE_WALK);
    EXPECT_EQ(game->zombies[5].state, 2);
    EXPECT_EQ(game->captures, 0);
    EXPECT_EQ(calls.count(GUN21_SE_MISS), 1) << "the zombie is no door";
    int f = 0;
    // The limit of 40 ends the loop if the blend never stops, and the count check then fails
    // instead of the test hanging.
    while (game->hitBlends[5].active && f < 40) {
        frame();
        f++;
    }
    EXPECT_EQ(f, int(kBlendEnd) - 1) << "the shot frame counts 1; the blend ends at frame 12";
    // The call skips the shot and checks only the choice of motion: type 0 walking right takes
    // entry 56, where type 1 walking left took 42.
    game->ZombieMotionBlend(6, ZOMBIE_TYPE0);
    EXPECT_EQ(game->hitBlends[6].motion, DataMgr_GetData(GUN21_BANK, 56));
}

// ---------------------------------------------------------------------------
// Grabbing

TEST_F(GunGame21PlayTest, AHandGrabsOnlyBetweenDoorFrame15AndHandFrame7)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    shootDoor(3);
    // A zombie in front before the hand is out stays free.
    putZombie(0, 1, -55.0f, 0);
    // With no speed the zombie stays 13 away from door 3 until the hand comes, which makes the
    // snap to the door certain.
    game->zombies[0].speed = 0.0f;
    // Ten frames leave the door short of frame 15, so the hand is still in state 1 and cannot
    // grab.
    frames(10);
    EXPECT_EQ(game->zombies[0].mode, ZOMBIE_WALK);
    while (game->handStates[3] < 2)
        frame();
    frame();
    EXPECT_EQ(game->zombies[0].mode, ZOMBIE_GRABBED);
    EXPECT_EQ(game->zombiePositions[0].x, -68.0f) << "more than 8.7 off: snapped to the door";
    EXPECT_NEAR(game->zombiePositions[0].y, 8.3f, 1e-5f);
    EXPECT_EQ(game->zombiePositions[0].z, -13.0f);
    EXPECT_EQ(game->zombies[0].angle, 0);
    EXPECT_EQ(game->captures, 1);
    EXPECT_EQ(game->combo[0], 1);
    EXPECT_EQ(game->catchCounts[3], 1);
    // One capture adds 0.5 / 20 + 0.0001 = 0.0251 to the gauge of the player who opened the door.
    EXPECT_NEAR(game->gauge[0], 0.5f / 20.0f + 0.0001f, 1e-5f);
    // Up to hand frame 7 more are caught; after it none.
    while (game->hands[3].frame < 6.5f)
        frame();
    // The loop above stops between whole frames, at 6.5, so a small rounding error in the frame
    // cannot move the stop. At x -62 the zombie is 6 from the door.
    putZombie(1, 1, -62.0f, 0);
    game->zombies[1].speed = 0.0f;
    frame();
    EXPECT_EQ(game->zombies[1].mode, ZOMBIE_GRABBED) << "hand frame 7";
    EXPECT_EQ(game->zombiePositions[1].x, -62.0f) << "within 8.7 of the door: left where it stands";
    EXPECT_EQ(game->handStates[3], 3);
    putZombie(2, 1, -50.0f, 0);
    game->zombies[2].speed = 0.0f;
    frame();
    EXPECT_EQ(game->zombies[2].mode, ZOMBIE_WALK);
    EXPECT_EQ(game->captures, 2);
}

TEST_F(GunGame21PlayTest, GrabbedZombiesAreMovedOffOthersAtTheDoor)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    handOut(4);
    putZombie(0, 1, 68.0f, 0);  // already at the door's x: not moved there
    // This one and the next stand 13 from the door, more than 8.7, so they are first snapped to x
    // 68. Slot 0 is already there, and each is then moved 5 back to the side it came from.
    putZombie(1, 1, 55.0f, 0, GUN21_ANGLE_LEFT);
    putZombie(2, 1, 81.0f, 0, GUN21_ANGLE_RIGHT);
    for (int j : {0, 1, 2})
        game->zombies[j].speed = 0.0f;
    // A single step catches all three, so slot 0 has its place at the door before slots 1 and 2
    // are handled.
    game->PlayLogic();
    EXPECT_EQ(game->zombiePositions[0].x, 68.0f);
    EXPECT_EQ(game->zombiePositions[1].x, 63.0f) << "from the left: moved 5 towards -x";
    EXPECT_EQ(game->zombiePositions[2].x, 73.0f) << "from the right: moved 5 towards +x";
    EXPECT_EQ(game->captures, 3);
    EXPECT_EQ(game->catchCounts[4], 3);
    // Grabbed zombies follow the hand's frame and vanish at their motion's end.
    EXPECT_EQ(game->zombieMotions[0], DataMgr_GetData(GUN21_BANK, 40));
    // The grabbed motion is 50 frames long, so 80 frames are enough for all three to vanish.
    for (int k = 0; k < 80 && liveZombies() > 0; k++)
        frame();
    EXPECT_EQ(liveZombies(), 0);
}

TEST_F(GunGame21PlayTest, AnEmptyHandBreaksTheComboAndACatchingOneShakesAndSounds)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    // The combo starts above 0 so that its loss can be seen.
    game->combo[0] = 3;
    handOut(0);
    // The combo belongs to the player who opened the door, and handOut does not set one. Player 0
    // is named here so that combo[0] is the one broken.
    game->doorOpener[0] = 0;
    frame();
    EXPECT_EQ(game->handStates[0], 2);
    while (game->handStates[0] != 0)
        frame();
    EXPECT_EQ(game->combo[0], 0) << "nothing caught";
    EXPECT_EQ(game->doorStates[0], 2);
    // The hand is already back on its come-out motion when it goes in, ready for the next opening,
    // while the door runs its closing motion, entry 54.
    EXPECT_EQ(game->hands[0].motionKind, HAND_COME_OUT);
    EXPECT_EQ(game->doorMotions[0], DataMgr_GetData(GUN21_BANK, 54));

    // A hand that caught keeps the combo and plays its sounds.
    handOut(1);
    // Door 1 is served from floor 2, so the zombie is put at height 2 * 41.5 = 83 and straight at
    // the door's x.
    putZombie(3, 1, 68.0f, 2);
    calls.clear();
    while (game->handStates[1] != 0)
        frame();
    EXPECT_EQ(game->combo[0], 1);
    EXPECT_EQ(calls.count(GUN21_SE_CATCH_SHUT), 1);
    EXPECT_EQ(calls.count(GUN21_SE_CATCH_15), 1);
    EXPECT_GE(calls.count(GUN21_SE_CATCH_30), 1);
    // The door shuts at its last frame minus 15 and its marker returns.
    while (game->doorStates[1] == 2)
        frame();
    // The closing motion is 60 frames long, so the door counts as closed from frame 45. From then
    // on it can be shot again, so its catch count is cleared and the opening motion, entry 55, is
    // put back.
    EXPECT_EQ(game->doorStates[1], 0);
    EXPECT_EQ(game->catchCounts[1], 0);
    EXPECT_EQ(game->doorMotions[1], DataMgr_GetData(GUN21_BANK, 55));
}

// ---------------------------------------------------------------------------
// Bombs

TEST_F(GunGame21PlayTest, ACaughtBombIsHeldThrownAndVanishes)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    // A zombie already held at door 3.
    handOut(3);
    putZombie(0, 1, -68.0f, 0);
    // This step catches the zombie while the hand stays in state 2. The bomb can therefore still
    // be caught by the same hand in the next PlayLogic.
    game->PlayLogic();
    ASSERT_EQ(game->zombies[0].mode, ZOMBIE_GRABBED);
    ASSERT_EQ(game->captures, 1);
    // A combo of 4 is put in after the capture, so the 0 below can only come from the bomb.
    game->combo[0] = 4;
    // A skull rolls in front of the still grabbing hand.
    game->wave = 1;
    game->CreateSkull(4);  // 900/0L
    // The skull is moved to 7 left of door 3, within the hand's reach, instead of rolling there
    // over many frames.
    game->skulls[0].position.x = -75.0f;
    calls.clear();
    game->PlayLogic();
    EXPECT_EQ(game->handStates[3], 4);
    EXPECT_EQ(game->doorStates[3], 3);
    // heldBomb holds the slot of the bomb, so 0 is a real value here and -1 means none.
    EXPECT_EQ(game->heldBomb[3], 0);
    EXPECT_EQ(game->bombHeld[3], 1);
    EXPECT_EQ(game->skulls[0].caught, 1);
    EXPECT_EQ(game->combo[0], 0);
    EXPECT_EQ(game->catchCounts[3], 0);
    EXPECT_EQ(game->zombies[0].state, 1) << "the held zombie vanishes";
    EXPECT_EQ(game->captures, 1) << "its capture stays counted";
    EXPECT_EQ(calls.count(GUN21_SE_BOMB_CAUGHT), 1);
    EXPECT_EQ(game->hands[3].motionKind, HAND_HOLD_BOMB);
    // The offset is read from the come-out pose before the hold motion takes over. It is checked
    // again after the throw begins, where it has to be unchanged.
    EXPECT_EQ(game->handOffsets[3].z, kHoldOffsetZ) << "node 1 of the come-out pose";
    EXPECT_NE(game->paralysisEffects[3].trunk, nullptr);
    EXPECT_NEAR(game->paralysisEffects[3].position.y, 5.0f + 13.2f, 1e-4f);

    // 25 loops of the 10-frame hold motion, then the throw.
    int n = 0;
    while (game->hands[3].motionKind == HAND_HOLD_BOMB && n < 400) {
        EXPECT_EQ(game->doorStates[3], 3);
        frame();
        n++;
    }
    // 25 loops of 10 frames make 250. PlayLogic above already used the first of them, which leaves
    // 249 for this loop.
    EXPECT_EQ(n, 25 * int(kHoldEnd) - 1) << "the catching frame is the first hold frame";
    EXPECT_EQ(game->hands[3].motionKind, HAND_THROW_BOMB);
    EXPECT_EQ(game->handOffsets[3].z, kHoldOffsetZ) << "kept for the throw";
    EXPECT_EQ(game->paralysisEffects[3].trunk, nullptr);
    EXPECT_EQ(game->bombs[0].state, 2);
    // The bomb vanishes 30 frames after the throw; the door shuts after it.
    int v = 0;
    while (game->bombs[0].state == 2 && v < 100) {
        frame();
        v++;
    }
    // The throw started in the last frame of the loop before, and that frame counts as the first
    // of the 30.
    EXPECT_EQ(v, 29) << "30 frames with the throw's own";
    EXPECT_EQ(game->skulls[0].trunk, nullptr);
    while (game->doorStates[3] != 0 && v < 400) {
        frame();
        v++;
    }
    EXPECT_EQ(game->doorStates[3], 0);
    EXPECT_EQ(game->handStates[3], 0);
    // With the door shut, the slot and the flag are back at their empty values, so the door can
    // catch again.
    EXPECT_EQ(game->heldBomb[3], -1);
    EXPECT_EQ(game->bombHeld[3], 0);
}

// ---------------------------------------------------------------------------
// Knock-back

TEST_F(GunGame21PlayTest, AZombieIsKnockedBackOncePerSpawnAndTurns)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    handOut(3);
    handOut(4);
    // A grabbing hand would catch the zombie instead. State 3 keeps the doors open with their
    // hands out, which leaves only the knock-back.
    game->handStates[3] = game->handStates[4] = 3;  // out, no longer grabbing
    putZombie(7, 0, -98.0f, 0, GUN21_ANGLE_LEFT);
    fx.clear();
    game->PlayLogic();
    EXPECT_EQ(game->zombies[7].mode, ZOMBIE_KNOCKED);
    EXPECT_EQ(game->knocked[7], 1);
    // From x -98 the zombie is thrown back 10 to -108, and the same step already moves it 0.05
    // forward again.
    EXPECT_NEAR(game->zombiePositions[7].x, -108.0f + 0.05f, 1e-4f);
    // Each zombie slot has its own effect id, the base plus the slot, so several knocked zombies
    // do not share one effect.
    ASSERT_EQ(fx.count(GUN21_FX_KNOCK + 7), 1);
    EXPECT_EQ(fx.last(GUN21_FX_KNOCK + 7)->a, 4);
    EXPECT_EQ(fx.last(GUN21_FX_KNOCK + 7)->b, 16);
    EXPECT_EQ(game->zombieMotions[7], DataMgr_GetData(GUN21_BANK, 52));
    frame();
    const KfVectorNNGL* moved = fx.lastMove(GUN21_FX_KNOCK + 7);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->x, game->zombiePositions[7].x) << "the effect follows";
    // At the knock motion's end it turns back.
    for (int k = 0; k < 40 && game->zombies[7].mode == ZOMBIE_KNOCKED; k++)
        frame();
    EXPECT_EQ(game->zombies[7].mode, ZOMBIE_WALK);
    EXPECT_EQ(game->zombies[7].angle, GUN21_ANGLE_RIGHT);
    // Walking past another open door it is not knocked again.
    game->zombiePositions[7].x = 90.0f;
    game->zombies[7].angle = GUN21_ANGLE_RIGHT;
    game->PlayLogic();
    EXPECT_EQ(game->zombies[7].mode, ZOMBIE_WALK);
    // Beyond x -150 the slot frees and the effect is killed.
    game->zombiePositions[7].x = -149.0f;
    game->zombies[7].angle = GUN21_ANGLE_RIGHT;
    game->PlayLogic();
    EXPECT_EQ(game->zombies[7].state, 1);
    EXPECT_FALSE(fx.alive(GUN21_FX_KNOCK + 7));
}

// ---------------------------------------------------------------------------
// Waves

TEST_F(GunGame21PlayTest, CapturesAdvanceTheWavesOneAtATime)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    const int sub = game->subPhase;
    calls.clear();
    // timeLeft counts frames at 60 a second and the tables use hundredths of a second: 1500 * 100
    // / 60 = 2500.
    game->timeLeft = 1500.0f;  // 2500 hundredths
    // Three captures are one short of the four that start the second wave.
    game->captures = 3;
    game->PlayLogic();
    EXPECT_EQ(game->wave, 0);
    // 12 captures are enough for both advances at once, which is what shows that a step takes only
    // one of them.
    game->captures = 12;
    // Both rows are set past the end of their tables, so the 18 and 1 read below can only come
    // from the change of wave.
    game->zombieRow = game->bombRow = GUN21_TBL_ROWS;
    game->PlayLogic();
    EXPECT_EQ(game->wave, 1) << "one advance per frame";
    EXPECT_NE(game->subPhase, sub);
    EXPECT_EQ(calls.count(GUN21_SE_WAVE2), 1);
    EXPECT_EQ(calls.count(GUN21_SE_WAVE3), 0);
    // The new wave starts at its first row below the time (2500): row 18
    // (2400) of the second wave's zombies, row 1 (2400) of its bombs.
    EXPECT_EQ(game->zombieRow, 18);
    EXPECT_EQ(game->bombRow, 1);
    game->PlayLogic();
    EXPECT_EQ(game->wave, 2);
    EXPECT_EQ(calls.count(GUN21_SE_WAVE3), 1);
    // The third wave is the last one, so a further step with the same captures changes nothing and
    // plays no sound.
    game->PlayLogic();
    EXPECT_EQ(game->wave, 2);
    EXPECT_EQ(calls.count(GUN21_SE_WAVE3), 1);
}

TEST_F(GunGame21PlayTest, ALaterRowOfLargerTimeStartsWithTheRowBeforeIt)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    game->wave = 1;
    game->zombieRow = 27;  // 1400, then 1450 and 1420, then 1290
    // At 1451 not even the largest of the waiting times, 1450, is reached, so the row has to stay.
    game->timeLeft = 870.6f;  // 1451 hundredths
    game->PlayLogic();
    EXPECT_EQ(game->zombieRow, 27);
    // 840 * 100 / 60 = 1400, and an equal time already counts as due. Rows 28 and 29 carry larger
    // times and so start in the same step. Row 30 with 1290 has to wait, which makes three
    // zombies.
    game->timeLeft = 840.0f;  // 1400
    game->PlayLogic();
    EXPECT_EQ(game->zombieRow, 30);
    EXPECT_EQ(liveZombies(), 3);
}

TEST_F(GunGame21PlayTest, FourCapturesStartTheSecondWaveInPlay)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    handOut(3);
    for (int j = 0; j < 4; j++)
        putZombie(j, 1, -70.0f + float(j), 0);
    calls.clear();
    frame();
    EXPECT_EQ(game->captures, 4);
    // The captures are compared with the wave's limit before the hands grab. The fourth capture
    // therefore shows its effect one frame later.
    EXPECT_EQ(game->wave, 0);
    frame();
    EXPECT_EQ(game->wave, 1);
    EXPECT_EQ(calls.count(GUN21_SE_WAVE2), 1);
}

// ---------------------------------------------------------------------------
// READY and the end

TEST_F(GunGame21PlayTest, EveryHandComesOutInReadyAndTheFirstClosingSoundsOnce)
{
    ASSERT_TRUE(enterTo(GUN21_GAME_NO, MG_READY));
    CGunGame21* game = g();
    calls.clear();
    fx.clear();
    // A hand goes out and in again during the phase, so each flag keeps what was seen in any
    // frame.
    bool out[5] = {};
    int readyFrames = 0;
    // The game may leave the phase or be gone after a frame, so both are checked before each one.
    // 600 frames are the limit if READY never ends.
    while (current() && current()->phase == MG_READY && readyFrames < 600) {
        frame();
        readyFrames++;
        for (int i = 0; i < 5; i++)
            out[i] = out[i] || game->handStates[i] >= 2;
    }
    for (int i = 0; i < 5; i++)
        EXPECT_TRUE(out[i]) << i;
    // The first door to close uses up this flag. Five doors close, so there are five closing
    // effects but only one pair of sounds.
    EXPECT_EQ(game->firstCloseSound, 0);
    EXPECT_EQ(calls.count(GUN21_SE_SHUT_A), 1);
    EXPECT_EQ(calls.count(GUN21_SE_SHUT_B), 1);
    EXPECT_EQ(fx.count(GUN21_FX_DOOR_SHUT), 5) << "every door's closing effect";
}

TEST_F(GunGame21PlayTest, EndHooksKillTheKnockEffectsAndPoseTheHands)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    // The first and the thirtieth knock effect are started, so a loop in SuccessInit that stops
    // short of the last slot is noticed.
    for (int id : {int(GUN21_FX_KNOCK), GUN21_FX_KNOCK + 29})
        GunFx_Play(id, GUN21_BANK, 4, 16, 5, KfVectorPoint(0, 0, 0));
    game->SuccessInit();
    EXPECT_FALSE(fx.alive(GUN21_FX_KNOCK));
    EXPECT_FALSE(fx.alive(GUN21_FX_KNOCK + 29));
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(game->hands[i].motionKind, HAND_SUCCESS);
        EXPECT_EQ(game->hands[i].motion, DataMgr_GetData(GUN21_BANK, 39));
        EXPECT_EQ(game->doorMotions[i], DataMgr_GetData(GUN21_BANK, 55));
    }
    // FailedInit runs on a game that SuccessInit has already posed, so the hands have to be given
    // the other motion, entry 36, over the first.
    game->FailedInit();
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(game->hands[i].motion, DataMgr_GetData(GUN21_BANK, 36));
    // The end animation: doors held at their last frame but one, hands
    // looping slowly once their door is past frame 15.
    game->doorFrames[0] = 13.0f;
    game->EndAnimation();
    // The door goes from 13 to 14 and the hand waits. The next call brings the door to 15, and
    // from there the hand moves 0.3 a call.
    EXPECT_EQ(game->hands[0].frame, 0.0f) << "door frame 14";
    EXPECT_EQ(game->endWorkDone, 1);
    game->EndAnimation();
    EXPECT_NEAR(game->hands[0].frame, 0.3f, 1e-6f);
    // With these calls the hand has made 101 steps of 0.3, or 30.3 frames. That is past the end of
    // its 30-frame motion, so it has had to loop, while the door stops at 60 - 1 = 59.
    for (int k = 0; k < 100; k++)
        game->EndAnimation();
    EXPECT_EQ(game->doorFrames[0], kDoorEnd - 1.0f);
    EXPECT_LE(game->hands[0].frame, kPoseEnd - 1.0f);
}

TEST_F(GunGame21PlayTest, ZombieMatrixTakesNodeOnesTurnedOffsetWithoutHeight)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    putZombie(2, 0, 10.0f, 1, GUN21_ANGLE_RIGHT);
    KfVectorNNGL pos = game->zombiePositions[2];
    KfVectorNNGL scale = KfVectorPoint(1.5f, 1.5f, 1.5f);
    // Node 1 at (2, 5, 1), scaled 1.5 and turned by the rotation, is turned
    // by the placement once more, loses its height and moves the placed
    // matrix: turns of 0 and a half turn about y.
    struct Case {
        int angle;
        float dx, dz;
    };
    // Scaled by 1.5, the node's x 2 and z 1 become 3 and 1.5. 0x8000 is half of a full turn of
    // 0x10000 and changes the sign of both. The node's height of 5 must not reach m[13].
    for (const Case c : {Case{0, 3.0f, 1.5f}, Case{0x8000, -3.0f, -1.5f}}) {
        SCOPED_TRACE(c.angle);
        KfRotationNNGL rot;
        rot.Set(0, c.angle, 0);
        KfMatrixNNGL m;
        game->ExecZombieMotion(&m, 2, &pos, &rot, &scale);
        EXPECT_NEAR(m.m[12], pos.x + c.dx, 1e-3f);
        EXPECT_NEAR(m.m[13], pos.y, 1e-3f) << "no height from the node";
        EXPECT_NEAR(m.m[14], pos.z + c.dz, 1e-3f);
        // A turn does not change the length of a matrix row, so the squared length of the first
        // row is the square of the scale, 2.25.
        EXPECT_NEAR(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2], 1.5f * 1.5f, 1e-3f) << "scaled";
    }
    // A grabbed zombie is placed at its position alone.
    KfRotationNNGL rot;
    rot.Set(0, 0, 0);
    KfMatrixNNGL m;
    // The same slot, position and scale are used again with only the mode changed, so the missing
    // node offset comes from the grab.
    game->zombies[2].mode = ZOMBIE_GRABBED;
    game->ExecZombieMotion(&m, 2, &pos, &rot, &scale);
    EXPECT_NEAR(m.m[12], pos.x, 1e-4f);
    EXPECT_NEAR(m.m[13], pos.y, 1e-4f);
    EXPECT_NEAR(m.m[14], pos.z, 1e-4f);
}

TEST_F(GunGame21PlayTest, HandsAndGrabbedZombiesGrowThenShrinkOverTheirMotion)
{
    ASSERT_NO_FATAL_FAILURE(play());
    quiet();
    CGunGame21* game = g();
    const float L = kComeOutEnd;  // 40
    const float b = 1.5f;         // hands take type 0's base scale
    struct Case {
        float f, s;
    };
    // Up to half the motion, frame 20, the scale is frame / 12 + base: 12 gives 2.5 and 20 gives
    // 3.167. Beyond it the scale is base - frame / 20 + 2 * 20 / 12: 20.5 gives 3.808 and 39 gives
    // 2.883. The cases 20 and 20.5 stand on either side of the change, and 20 itself still belongs
    // to the first half.
    for (const Case c : {Case{0.0f, b}, Case{12.0f, 1.0f + b}, Case{20.0f, 20.0f / 12.0f + b},
                         Case{20.5f, b - 20.5f / 20.0f + 2.0f * (L * 0.5f / 12.0f)},
                         Case{39.0f, b - 39.0f / 20.0f + 2.0f * (L * 0.5f / 12.0f)}}) {
        SCOPED_TRACE(c.f);
        // A hand's size depends on its frame and not on whether it can still grab, so both states
        // have to give the same scale.
        for (int state : {2, 3}) {
            game->handStates[0] = state;
            game->hands[0].frame = c.f;
            EXPECT_NEAR(game->HandDrawScale(0), c.s, 1e-5f);
        }
    }
    // Outside states 2 and 3 the frame, still 39 from the last case, has no effect: a waiting hand
    // has scale 1 and one with a bomb the plain base of 1.5.
    game->handStates[0] = 1;
    EXPECT_EQ(game->HandDrawScale(0), 1.0f);
    game->handStates[0] = 4;
    EXPECT_EQ(game->HandDrawScale(0), 1.5f);
    // Zombies: their own base by type, 0.85 of it for type 1 while grabbed.
    putZombie(0, 1, 0.0f, 0);
    EXPECT_EQ(game->ZombieDrawScale(0), 1.7f);
    game->zombies[0].mode = ZOMBIE_GRABBED;
    game->ChangeZombieMotion(0, ZOMBIE_TYPE1, ZOMBIE_GRABBED);
    game->zombieFrames[0] = 30.0f;  // beyond half of 50
    // Half of the 50-frame motion is 25, so frame 30 takes the second formula: 1.7 - 1.5 + 4.167 =
    // 4.367, and 0.85 of that is 3.712.
    EXPECT_NEAR(game->ZombieDrawScale(0), 0.85f * (1.7f - 30.0f / 20.0f + 2.0f * (25.0f / 12.0f)), 1e-5f);
    putZombie(1, 2, 0.0f, 0);
    game->zombies[1].mode = ZOMBIE_GRABBED;
    game->ChangeZombieMotion(1, ZOMBIE_TYPE2, ZOMBIE_GRABBED);
    game->zombieFrames[1] = 6.0f;
    // Frame 6 is in the first half, so the scale is 0.5 + 1.7 = 2.2. Type 2 has the same base as
    // type 1 but is not reduced by 0.85.
    EXPECT_NEAR(game->ZombieDrawScale(1), 6.0f / 12.0f + 1.7f, 1e-5f);
}

}  // namespace
