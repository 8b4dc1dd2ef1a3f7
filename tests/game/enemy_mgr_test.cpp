// The enemy manager: group events turned into player and camera calls frame
// by frame, target balance, separation, camera weights, the crowd sound,
// effect packages and the destructor.
#include <gtest/gtest.h>

#include "game/io/gun_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_nn_shader_manager.h"
#include "tests/game/enemy_mgr_fixture.h"

namespace {

using namespace enemymgrtest;

// ---------------------------------------------------------------------------
// Group events

TEST_F(EnemyMgrTest, EmptySlotsChangeOnlyTheCountsAndTheTimer) {
    // Seeding every count with 3 makes this a fall from 3 to 0. Only a rise may fire an event, so
    // the camera mode and the player states have to stay as they were.
    mgr_->m_iJumpCount = mgr_->m_iCatchCount = mgr_->m_iPushDownCount = mgr_->m_iPushDownAttackCount = 3;
    mgr_->m_fTargetTimer = 40.0f;
    const int modeBefore = cw()->mode;
    mgr_->Main();
    EXPECT_EQ(mgr_->m_iJumpCount, 0);
    EXPECT_EQ(mgr_->m_iCatchCount, 0);
    EXPECT_EQ(mgr_->m_iPushDownCount, 0);
    EXPECT_EQ(mgr_->m_iPushDownAttackCount, 0);
    EXPECT_EQ(mgr_->m_fTargetTimer, 0.0f);
    EXPECT_EQ(cw()->mode, modeBefore);
    EXPECT_EQ(players_->catching, 0);
    EXPECT_EQ(players_->pushDown, 0);
    KfVectorNNGL c;
    EXPECT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 0, 1), 0);
}

TEST_F(EnemyMgrTest, RisingJumpCountPutsTheCameraIntoModeThreeOncePerRise) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* b = zako(1, pt(5, 0, -30));
    // Mode 9 serves as a marker here and is set again before each step, so a mode of 3 afterwards
    // can only come from the Main in between.
    cam_->SetCamCtrlMode(9, 0, 0.0f);
    a->m_bJump = 1;
    mgr_->Main();
    EXPECT_EQ(cw()->mode, 3) << "JumpingEnemy(2) on the rise";
    cam_->SetCamCtrlMode(9, 0, 0.0f);
    mgr_->Main();
    EXPECT_EQ(cw()->mode, 9) << "a count that stays fires nothing";
    b->m_bJump = 1;
    mgr_->Main();
    EXPECT_EQ(cw()->mode, 3) << "one more jumping enemy is a rise";
    cam_->SetCamCtrlMode(9, 0, 0.0f);
    // One Main with nobody jumping has to store the count 0 first. Without it the next jump would
    // be compared with the old count of 2 and would not be a rise.
    a->m_bJump = b->m_bJump = 0;
    mgr_->Main();
    EXPECT_EQ(mgr_->m_iJumpCount, 0);
    a->m_bJump = 1;
    mgr_->Main();
    EXPECT_EQ(cw()->mode, 3) << "falling and rising again fires again";
}

TEST_F(EnemyMgrTest, RisingCatchCountStartsOneGrabWithTheManagersArgumentsAndIsCatchEndFollows) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    TestBoss* b = boss(9);
    // The boss is counted together with the ordinary enemies, so its flag alone lifts the catch
    // count from 0 to 1.
    b->m_bCatch = 1;
    mgr_->Main();
    EXPECT_EQ(players_->catching, 1);
    EXPECT_EQ(players_->catchKind, -1) << "catch flags";
    EXPECT_EQ(players_->catchTimeTotal, 0.0f) << "catch start value as the hold time";
    EXPECT_EQ(players_->releaseMotionA, -1);
    EXPECT_EQ(players_->releaseMotionB, -1);
    EXPECT_EQ(players_->catchOwner, -1);
    EXPECT_EQ(players_->releaseBlend, -1.0f);
    EXPECT_EQ(mgr_->m_iCatchCount, 1);

    // While the boss keeps holding, no further grab is asked for.
    players_->catching = 0;
    mgr_->Main();
    EXPECT_EQ(players_->catching, 0);

    // A caller before Main sees the end on the first frame nobody holds.
    EXPECT_EQ(mgr_->IsCatchEnd(), 0);
    // IsCatchEnd compares the count stored by the last Main with the flags as they are now. With 1
    // stored and nobody holding it answers 1. Once another enemy holds it answers 0, and after a
    // Main that stored 0 there is no hold left to end.
    b->m_bCatch = 0;
    EXPECT_EQ(mgr_->IsCatchEnd(), 1);
    a->m_bCatch = 1;
    EXPECT_EQ(mgr_->IsCatchEnd(), 0) << "an ordinary enemy holds";
    a->m_bCatch = 0;
    mgr_->Main();
    EXPECT_EQ(mgr_->IsCatchEnd(), 0) << "Main stored the count 0";

    a->m_bCatch = 1;
    mgr_->Main();
    EXPECT_EQ(players_->catching, 1) << "a new rise grabs again";
}

TEST_F(EnemyMgrTest, RisingPushCountPushesThePlayersDownUnlessAGrabRuns) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* dead = zako(1, pt(3, 0, -30));
    dead->m_fHp = 0.0f;
    dead->m_bPushDown = 1;
    mgr_->Main();
    EXPECT_EQ(players_->pushDown, 0) << "a dead enemy does not push";

    // A rise during a grab is used up: the count is stored as 1 although nobody is pushed.
    players_->catching = 1;
    a->m_bPushDown = 1;
    mgr_->Main();
    EXPECT_EQ(players_->pushDown, 0) << "not during a grab";
    EXPECT_EQ(mgr_->m_iPushDownCount, 1);

    // Ending the grab is not enough to get the push, because the stored count is already 1. The
    // flag has to drop for one Main and then rise again.
    players_->catching = 0;
    a->m_bPushDown = 0;
    mgr_->Main();
    a->m_bPushDown = 1;
    cam_->SetCamCtrlMode(9, 0, 0.0f);
    mgr_->Main();
    EXPECT_EQ(players_->pushDown, 1);
    EXPECT_EQ(players_->gaugeMax, 10.0f);
    EXPECT_EQ(players_->catchKind, 0x700);
    EXPECT_EQ(players_->gauge, 5.0f);
    EXPECT_EQ(players_->pushFactor, 1.0f);
    EXPECT_EQ(players_->catchTimeTotal, 0.0f);
    EXPECT_EQ(players_->swingAccepted, 0);
    // The same rise also drives the camera, with its own mode and one shake, so these values
    // belong to the push and not to the jump, which uses mode 3.
    EXPECT_EQ(cw()->mode, 5);
    EXPECT_EQ(cw()->shakeOn, 1);
    EXPECT_TRUE(near3(cw()->shakeAmp, 0.0, -0.5, 1.0));
    EXPECT_EQ(cw()->shakeLength, 10.0f);
    EXPECT_EQ(cw()->shakeRoll, 1024);
    EXPECT_EQ(cw()->shakeType, 2);
}

TEST_F(EnemyMgrTest, PushDownNeedsAPlayerInPlay) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    // The enemy's flag still makes the count rise. What stops the push is that no player is left
    // in play.
    for (CPlayer* pl : players_->players) {
        pl->state = PLSTATE_OFF;
    }
    a->m_bPushDown = 1;
    mgr_->Main();
    EXPECT_EQ(players_->pushDown, 0);
}

TEST_F(EnemyMgrTest, RisingPushDownAttackCountStartsThePlayersAttackState) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    a->m_bPushDownAttack = 1;
    mgr_->Main();
    EXPECT_EQ(players_->pushAttack, 1);
    EXPECT_EQ(mgr_->m_iPushDownAttackCount, 1);
}

TEST_F(EnemyMgrTest, GroupEventsWaitWhilePaused) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    a->m_bJump = 1;
    cam_->SetCamCtrlMode(9, 0, 0.0f);
    // The toggle is only a request, and the pause manager's own Main carries it out. The assertion
    // after it makes sure that the checks below really run under a pause.
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
    mgr_->Main();
    EXPECT_EQ(cw()->mode, 9);
    // The count is not stored during the pause either, so a jump that begins then is still a rise
    // for the first Main that runs after it.
    EXPECT_EQ(mgr_->m_iJumpCount, 0);
}

// ---------------------------------------------------------------------------
// Targets

TEST_F(EnemyMgrTest, UndecidedEnemiesTakeTheirTargetByWhereTheyStand) {
    // Targets are handed out in mode 2 here and in mode 10 in the next test, while mode 9 leaves
    // them alone.
    cw()->mode = 2;
    ZakoEnemy* left = zako(1, pt(-20, 0, -30));
    ZakoEnemy* right = zako(1, pt(20, 0, -30));
    ZakoEnemy* middle = zako(1, pt(0, 0, -30));
    mgr_->Main();
    // The two outer enemies are settled by their place alone, which leaves one on each side. The
    // middle one meets a tie of 1 to 1 and takes index 0, making it 2 to 1, so the enemy added
    // later gets index 1.
    EXPECT_EQ(left->m_iTargetPlayer, 0) << "beyond player 1";
    EXPECT_EQ(right->m_iTargetPlayer, 1) << "beyond player 2";
    EXPECT_EQ(middle->m_iTargetPlayer, 0) << "between them: counts equal, player 1";
    EXPECT_EQ(mgr_->m_fTargetTimer, 90.0f);

    // One more in the middle goes to the side with fewer.
    ZakoEnemy* second = zako(1, pt(0, 0, -35));
    mgr_->Main();
    EXPECT_EQ(second->m_iTargetPlayer, 1);
    EXPECT_EQ(middle->m_iTargetPlayer, 0);
}

TEST_F(EnemyMgrTest, UnevenTargetsAreRebalancedOnlyOnceTheTimerRanOut) {
    cw()->mode = 10;
    ZakoEnemy* e[3];
    for (int i = 0; i < 3; i++) {
        e[i] = zako(1, pt(20.0f + float(i), 0, -30));
        // All three aim at player index 0 while standing on the other player's side, a split of 3
        // to 0 that calls for a new choice.
        e[i]->m_iTargetPlayer = 0;
    }
    // Each Main takes 1 off the timer: 3 to 2 to 1 leaves the targets alone, and the third call
    // reaches 0, chooses again and sets the timer back to 90.
    mgr_->m_fTargetTimer = 3.0f;
    mgr_->Main();
    mgr_->Main();
    EXPECT_EQ(e[0]->m_iTargetPlayer, 0);
    EXPECT_EQ(mgr_->m_fTargetTimer, 1.0f);
    mgr_->Main();
    for (ZakoEnemy* z : e) {
        EXPECT_EQ(z->m_iTargetPlayer, 1) << "beyond player 2";
    }
    EXPECT_EQ(mgr_->m_fTargetTimer, 90.0f);
}

TEST_F(EnemyMgrTest, TargetsStayOutsideTheLockModesAndTheTimerDropsWithoutActiveEnemies) {
    cw()->mode = 9;
    ZakoEnemy* a = zako(1, pt(-20, 0, -30));
    mgr_->m_fTargetTimer = 50.0f;
    mgr_->Main();
    // The value 2 marks an enemy that has no target yet, and outside the lock modes it is kept.
    EXPECT_EQ(a->m_iTargetPlayer, 2);
    EXPECT_EQ(mgr_->m_fTargetTimer, 50.0f) << "an active enemy keeps the timer";
    // With no active enemy left the timer falls from 50 to 0 in a single Main instead of being
    // counted down.
    a->m_fHp = 0.0f;
    mgr_->Main();
    EXPECT_EQ(mgr_->m_fTargetTimer, 0.0f);
    // A dead enemy the camera keeps counting stays active until its end.
    a->m_bShutterCamCount = 1;
    mgr_->m_fTargetTimer = 50.0f;
    mgr_->Main();
    EXPECT_EQ(mgr_->m_fTargetTimer, 50.0f);
    // The end mode outweighs the camera count flag, so the enemy stops being active although the
    // flag is still set.
    a->m_iMode = ENEMY_MODE_END;
    mgr_->Main();
    EXPECT_EQ(mgr_->m_fTargetTimer, 0.0f);
}

// ---------------------------------------------------------------------------
// Separation

struct GroundCase {
    // One pair of push groups with the frame scale, and the shift along x expected for each of the
    // two enemies.
    int groupA, groupB;
    float scale;
    float moveA, moveB;  // along x
};

TEST_F(EnemyMgrTest, GroundSeparationByPushGroup) {
    // The reach is 0.75 x (4 + 4) = 6 and the ground distance is 5, so the overlap is 1. Equal
    // groups each move 0.04 of it. With unequal groups only the lower one moves, by 0.08, and
    // groups from 8 up do not move at all. The frame scale multiplies the shift, so 0.5 turns 0.04
    // into 0.02.
    const GroundCase cases[] = {
        {1, 1, 1.0f, -0.04f, 0.04f}, {1, 2, 1.0f, -0.08f, 0.0f}, {3, 2, 1.0f, 0.0f, 0.08f},
        {8, 8, 1.0f, 0.0f, 0.0f},    {8, 1, 1.0f, 0.0f, 0.08f},  {1, 1, 0.5f, -0.02f, 0.02f},
    };
    for (const GroundCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "groups " << c.groupA << "/" << c.groupB << " scale " << c.scale);
        rate_.frameScale = c.scale;
        ZakoEnemy* a = zako(1, pt(0, 0, -30), 0);
        ZakoEnemy* b = zako(1, pt(0, 0, -30), 7);
        for (ZakoEnemy* z : {a, b}) {
            z->m_iSeparationClass = ENEMY_SEPARATION_GROUND;
            z->m_fCapsuleRadius = 4.0f;  // reach 6
        }
        a->m_iPushGroup = c.groupA;
        b->m_iPushGroup = c.groupB;
        // Distances are taken from m_PrevPos while the shift goes into m_Pos, so both are set to
        // the same start. The height difference of 3 must not count: in 3D the distance would be
        // about 5.83 and the push smaller.
        a->m_PrevPos = a->m_Pos = pt(10, 0, -30);
        b->m_PrevPos = b->m_Pos = pt(15, 3, -30);  // 5 apart on the ground, 3 higher
        mgr_->_CheckEnemyHajiki();
        EXPECT_TRUE(near3(a->m_Pos, 10 + c.moveA, 0, -30));
        EXPECT_TRUE(near3(b->m_Pos, 15 + c.moveB, 3, -30));
        // Killed enemies keep their slots until the clean-up deletes them, and the next case needs
        // slots 0 and 7 free again.
        a->Kill();
        b->Kill();
        cleanUp();
        ASSERT_EQ(mgr_->m_pEnemy[0], nullptr) << "a deleted enemy leaves its slot";
    }
}

TEST_F(EnemyMgrTest, GroundSeparationTakesAPendingSetPosAndSkipsDeadAndFarEnemies) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* b = zako(1, pt(0, 0, -30));
    ZakoEnemy* far = zako(1, pt(0, 0, -30));
    for (ZakoEnemy* z : {a, b, far}) {
        z->m_iSeparationClass = ENEMY_SEPARATION_GROUND;
        z->m_fCapsuleRadius = 4.0f;
    }
    a->m_PrevPos = a->m_Pos = pt(0, 0, 0);
    b->m_PrevPos = b->m_Pos = pt(0, 0, 5);
    far->m_PrevPos = far->m_Pos = pt(0, 0, 40);
    // The requested place is about 7.3 away from a, beyond the reach of 6. The pair is still
    // pushed because the distance comes from the previous positions, which are 5 apart, and the
    // shift of 0.04 is added to the request.
    b->m_SetPos = pt(2, 1, 7);
    b->m_bSetPos = 1;
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(a->m_Pos, 0, 0, -0.04));
    EXPECT_TRUE(near3(b->m_Pos, 2, 1, 7.04)) << "the pending request moved";
    EXPECT_TRUE(near3(far->m_Pos, 0, 0, 40));

    b->m_bSetPos = 0;
    // Both positions go back to the start, so that a shift left over from the first pass cannot
    // hide or imitate one from the second.
    b->m_Pos = b->m_PrevPos;
    a->m_Pos = a->m_PrevPos;
    a->m_fHp = 0.0f;
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(a->m_Pos, 0, 0, 0)) << "dead enemies are not separated";
    EXPECT_TRUE(near3(b->m_Pos, 0, 0, 5));
}

// The ground pass as every pair in slot order would run it, for comparison.
void referenceGroundPass(std::vector<ZakoEnemy*>& enemies, float scale) {
    for (size_t i = 0; i < enemies.size(); i++) {
        for (size_t j = i + 1; j < enemies.size(); j++) {
            ZakoEnemy* a = enemies[i];
            ZakoEnemy* b = enemies[j];
            const float dx = b->m_PrevPos.x - a->m_PrevPos.x, dz = b->m_PrevPos.z - a->m_PrevPos.z;
            // Height is left out, so enemies standing above each other on the ground plane still
            // count as close.
            const float dist = std::sqrt(dx * dx + dz * dz);
            const float reach = 0.75f * (a->m_fCapsuleRadius + b->m_fCapsuleRadius);
            // A distance of 0 gives no direction and would divide by zero below, so such a pair is
            // skipped like one out of reach.
            if (!(dist > 0.0f && dist < reach)) {
                continue;
            }
            const float k = a->m_iPushGroup == b->m_iPushGroup ? 0.04f : 0.08f;
            // Dividing by the distance turns dx and dz into a direction, so the shift is the
            // overlap times scale times k. For an overlap of 1 at distance 5, dx = 5 and k = 0.04
            // it is 5 x (1 / 5) x 0.04 = 0.04.
            const float f = (reach - dist) / dist * scale * k;
            // The enemy with the lower or equal group gives way, so a tie moves both. All shifts
            // add up in m_Pos while the distances read m_PrevPos, which this pass leaves alone, so
            // one pair never changes the overlap of another.
            if (b->m_iPushGroup < 8 && b->m_iPushGroup <= a->m_iPushGroup) {
                b->m_Pos.x += dx * f;
                b->m_Pos.z += dz * f;
            }
            if (a->m_iPushGroup < 8 && a->m_iPushGroup <= b->m_iPushGroup) {
                a->m_Pos.x -= dx * f;
                a->m_Pos.z -= dz * f;
            }
        }
    }
}

TEST_F(EnemyMgrTest, GroundSeparationOfACrowdMatchesEveryPairInSlotOrder) {
    // 200 enemies scattered in a small square with several radii and groups,
    // in slots with gaps; the same crowd is pushed by the reference.
    std::vector<ZakoEnemy*> enemies;
    std::vector<KfVectorNNGL> start;
    // A small generator with a fixed seed gives the same crowd on every run. The arithmetic is
    // unsigned and so wraps without trouble, and the result is taken from the upper 16 bits.
    uint32_t r = 12345;
    auto next = [&r](int n) {
        r = r * 1103515245u + 12345u;
        return int((r >> 16) % uint32_t(n));
    };
    for (int i = 0; i < 200; i++) {
        // Enemy i gets slot 2i or 2i + 1. No two can meet, and the order in the vector is also the
        // slot order, which the reference relies on.
        ZakoEnemy* e = zako(1, pt(0, 0, 0), i * 2 + next(2));
        e->m_iSeparationClass = ENEMY_SEPARATION_GROUND;
        e->m_fCapsuleRadius = 2.0f + float(next(5));
        // The groups run from 1 to 9, so the crowd also holds members of groups 8 and 9, which
        // push others but never move.
        e->m_iPushGroup = 1 + next(9);
        e->m_PrevPos = e->m_Pos = pt(float(next(400)) * 0.1f, float(next(3)), float(next(400)) * 0.1f);
        enemies.push_back(e);
        start.push_back(e->m_Pos);
    }
    rate_.frameScale = 1.25f;
    mgr_->_CheckEnemyHajiki();
    std::vector<KfVectorNNGL> got;
    for (size_t i = 0; i < enemies.size(); i++) {
        got.push_back(enemies[i]->m_Pos);
        // The result is kept and the start position put back, so that the reference works from the
        // same state. m_PrevPos still holds the start and needs no reset.
        enemies[i]->m_Pos = start[i];
    }
    referenceGroundPass(enemies, 1.25f);
    int moved = 0;
    for (size_t i = 0; i < enemies.size(); i++) {
        // The comparison is exact on purpose. Float sums depend on the order of the additions, so
        // the pass has to add its shifts in the same pair order as the reference.
        EXPECT_EQ(got[i].x, enemies[i]->m_Pos.x) << i;
        EXPECT_EQ(got[i].z, enemies[i]->m_Pos.z) << i;
        EXPECT_EQ(got[i].y, start[i].y) << i;
        // Counts the enemies that were shifted at all. Without this, a pass and a reference that
        // both did nothing would agree and prove nothing.
        moved += got[i].x != start[i].x || got[i].z != start[i].z;
    }
    EXPECT_GT(moved, 100) << "a crowd that really overlaps";
}

TEST_F(EnemyMgrTest, BodySeparationMovesBothByAQuarterOfTheOverlapIn3D) {
    // If the scale of 3 were applied, each enemy would move 1.5 instead of 0.5.
    rate_.frameScale = 3.0f;  // not applied
    ZakoEnemy* a = zako(1, pt(0, 0, 0));
    ZakoEnemy* b = zako(1, pt(0, 0, 0));
    for (ZakoEnemy* z : {a, b}) {
        z->m_iSeparationClass = ENEMY_SEPARATION_BODY;
        z->m_fCapsuleRadius = 2.5f;  // reach 5
    }
    a->m_Pos = pt(0, 0, 0);
    // The pair differs only in height. The reach is the plain sum of the radii, 5, so the overlap
    // is 2 and each moves a quarter of it, 0.5, in opposite directions.
    b->m_Pos = pt(0, 3, 0);
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(a->m_Pos, 0, -0.5, 0));
    EXPECT_TRUE(near3(b->m_Pos, 0, 3.5, 0));

    // Enemy i at its end is left alone, and so is a pair without the push-apart flag.
    a->m_Pos = pt(0, 0, 0);
    b->m_Pos = pt(0, 3, 0);
    a->m_iMode = ENEMY_MODE_END;
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(a->m_Pos, 0, 0, 0));
    a->m_iMode = ENEMY_MODE_NONE;
    // Clearing the flag on one of the two is enough to leave the pair where it is.
    b->m_bPushApart = 0;
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(b->m_Pos, 0, 3, 0));
    // Two at one point have no direction and stay.
    b->m_bPushApart = 1;
    b->m_Pos = a->m_Pos;
    mgr_->_CheckEnemyHajiki();
    EXPECT_TRUE(near3(a->m_Pos, 0, 0, 0));
    EXPECT_FALSE(std::isnan(b->m_Pos.x));
}

// ---------------------------------------------------------------------------
// Camera weights and centres

struct WeightCase {
    // The inputs of one weight calculation and the weight expected from it.
    float range;
    unsigned strict;
    int camClass;
    float camWeight;
    float dist;
    float weight;
};

TEST_F(EnemyMgrTest, CameraWeightByRangeStrictnessAndClass) {
    // The base is (range - distance) / range times the camera weight. Unless strict, it is raised
    // to at least 0.1, otherwise only to 0. Classes 0 and 1 square the result and class 2 does
    // not. At range 100, distance 50 and camera weight 0.5, class 1 gives (0.5 x 0.5) squared =
    // 0.0625. At distance 150 the 0.1 becomes 0.01 when squared.
    const WeightCase cases[] = {
        {100, 0, 1, 1.0f, 50, 0.25f},   {100, 0, 2, 1.0f, 50, 0.5f},    {100, 0, 1, 0.5f, 50, 0.0625f},
        {100, 0, 1, 1.0f, 150, 0.01f},  {100, 1, 1, 1.0f, 150, 0.0f},   {100, 0, 2, 1.0f, 150, 0.1f},
        {0, 0, 0, 1.0f, 10, 0.01f},     {0, 1, 2, 1.0f, 10, 0.0f},      {100, 1, 2, 0.1f, 50, 0.05f},
    };
    ZakoEnemy* e = zako(1, pt(0, 0, 0));
    for (const WeightCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << "range " << c.range << " strict " << c.strict << " class "
                                          << c.camClass << " dist " << c.dist);
        e->m_Pos = pt(0, 0, -c.dist);
        e->m_iCamClass = c.camClass;
        e->m_fCamWeight = c.camWeight;
        // The sum starts at a value other than zero to show that the weighted position is added to
        // it and does not replace it.
        KfVectorNNGL sum = pt(1, 2, 3);
        const float w = mgr_->GetEnemyCamWeight(&sum, e, c.range, c.strict);
        EXPECT_NEAR(w, c.weight, 1e-6);
        EXPECT_TRUE(near3(sum, 1, 2, 3 - c.dist * c.weight));
    }
}

TEST_F(EnemyMgrTest, EnemyCenterWeighsTheLivingAndFallsBackToEveryPresentEnemy) {
    ZakoEnemy* a = zako(1, pt(0, 0, -50));  // camera class 2: weight 0.5, not squared
    ZakoEnemy* b = zako(1, pt(-50, 0, 0));
    b->m_fCamWeight = 0.0f;  // 0.1 unless strict
    KfVectorNNGL c;
    // The centre is the sum of position times weight, divided by the sum of the weights. Here the
    // weights are 0.5 and 0.1, so x is -5 / 0.6 and z is -25 / 0.6.
    ASSERT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 0, 0), 1);
    EXPECT_TRUE(near3(c, -50 * 0.1 / 0.6, 0, -50 * 0.5 / 0.6));

    TestBoss* bs = boss(9, pt(50, 0, 0));
    ASSERT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 1, 1), 1);
    EXPECT_TRUE(near3(c, 25, 0, -25)) << "strict: b weighs 0, the boss as much as a";
    bs->Kill();
    cleanUp();
    EXPECT_EQ(mgr_->m_pBoss, nullptr);

    // Nothing alive: strict gives up, not strict sums every present enemy.
    a->m_fHp = b->m_fHp = 0.0f;
    EXPECT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 1, 0), 0);
    // The dead enemies have not moved and are weighed by the same rule, so the centre is the one
    // found while they lived.
    ASSERT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 0, 0), 1);
    EXPECT_TRUE(near3(c, -50 * 0.1 / 0.6, 0, -50 * 0.5 / 0.6));
    // ... unless none of them is counted by the camera.
    a->m_bBeforeShutter = b->m_bBeforeShutter = 1;
    EXPECT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 0, 0), 0);
    // A failed call does not leave the old centre in place but writes zero, so a caller has to
    // look at the return value.
    EXPECT_TRUE(near3(c, 0, 0, 0));
    b->m_bShutterCamCount = 1;
    EXPECT_EQ(mgr_->GetEnemyCenter(&c, 100.0f, 0, 0), 1);
}

TEST_F(EnemyMgrTest, CrowdCentresAreNeverSquared) {
    ZakoEnemy* near = zako(1, pt(0, 0, -50));  // (100 - 50) / 100 = 0.5
    ZakoEnemy* far = zako(1, pt(30, 0, -150));  // 0, raised to 0.1
    ZakoEnemy* other = zako(1, pt(-20, 0, 0));
    // Only the two enemies in this mode enter the lynch centre. The third stands nearer but is
    // left out.
    near->m_iMode = far->m_iMode = ENEMY_MODE_LYNCH;
    KfVectorNNGL c;
    ASSERT_EQ(EnemyMgr_GetLynchEnemyCenter(&c), 1);
    EXPECT_TRUE(near3(c, 30 * 0.1 / 0.6, 0, (-50 * 0.5 - 150 * 0.1) / 0.6));
    EXPECT_EQ(EnemyMgr_GetNumLynch(), 2);

    EXPECT_EQ(EnemyMgr_GetPushDownAttackEnemyCenter(&c), 0);
    EXPECT_TRUE(near3(c, 0, 0, 0));
    near->m_bPushDownAttack = other->m_bPushDownAttack = 1;
    // A camera weight above 1 is not cut off, so one enemy can weigh more than 1. Together with
    // the 0.5 of the near one the total is 2.1.
    other->m_fCamWeight = 2.0f;  // (100 - 20) / 100 x 2 = 1.6
    ASSERT_EQ(EnemyMgr_GetPushDownAttackEnemyCenter(&c), 1);
    EXPECT_TRUE(near3(c, -20 * 1.6 / 2.1, 0, -50 * 0.5 / 2.1));
}

// ---------------------------------------------------------------------------
// Crowd sound

TEST_F(EnemyMgrTest, TaigunSoundReservesTheFirstFreeSlotAndStopsWhenItsTimeRunsOut) {
    // With slot 1 taken, the search has to go on to slot 2.
    sound_.seSlotInUse[1] = 1;
    EXPECT_EQ(mgr_->SetTaigunSE(0, 3.0f), 1);
    EXPECT_EQ(mgr_->m_iTaigunChannel, 2);
    EXPECT_EQ(sound_.seSlotInUse[2], 1);
    ASSERT_EQ(sounds_.starts.size(), 1u);
    EXPECT_EQ(sounds_.starts[0].slot, 2);
    EXPECT_EQ(sounds_.starts[0].id, 0);
    EXPECT_EQ(sounds_.starts[0].volume, 1.0f);

    // A time of 0 is turned down before the running sound is touched, so a refused call does not
    // cost the caller the earlier one.
    EXPECT_EQ(mgr_->SetTaigunSE(1, 0.0f), 0) << "time 0";
    EXPECT_TRUE(sounds_.stops.empty()) << "leaves the playing sound";

    // The time of 3 loses 1 per Main, so two calls keep the sound and the third stops it, frees
    // the slot and sets the channel to -1.
    mgr_->Main();
    mgr_->Main();
    EXPECT_TRUE(sounds_.stops.empty());
    mgr_->Main();
    EXPECT_EQ(sounds_.stops, std::vector<int>{2});
    EXPECT_EQ(sound_.seSlotInUse[2], 0);
    EXPECT_EQ(mgr_->m_iTaigunChannel, -1);
}

TEST_F(EnemyMgrTest, SecondTaigunCallStopsTheFirstAndAFullTableRefuses) {
    ASSERT_EQ(mgr_->SetTaigunSE(2, 100.0f), 1);
    EXPECT_EQ(mgr_->m_iTaigunChannel, 1);
    // The old sound is stopped and its slot given back before the search for a free one, which is
    // why the same slot comes up again.
    ASSERT_EQ(mgr_->SetTaigunSE(2, 100.0f), 1);
    EXPECT_EQ(sounds_.stops, std::vector<int>{1});
    EXPECT_EQ(mgr_->m_iTaigunChannel, 1) << "the freed slot is the first free one again";
    EXPECT_EQ(sounds_.starts.size(), 2u);

    mgr_->m_fTaigunTime = 0.0f;
    mgr_->Main();
    ASSERT_EQ(mgr_->m_iTaigunChannel, -1);
    // Filling the slots from 1 up is enough to get a refusal, so slot 0 is not handed out even
    // when nothing else is free.
    for (int s = 1; s < SOUND_SE_SLOT_NUM; s++) {
        sound_.seSlotInUse[s] = 1;
    }
    sounds_.starts.clear();
    EXPECT_EQ(mgr_->SetTaigunSE(0, 10.0f), 0);
    EXPECT_EQ(mgr_->m_iTaigunChannel, -1);
    EXPECT_TRUE(sounds_.starts.empty());
}

TEST_F(EnemyMgrTest, TaigunKindOutsideZeroToTwoDrawsOnceFromTheIntegerState) {
    struct Case {
        int kind;
        int draws;
    };
    for (const Case& c : {Case{0, 0}, Case{2, 0}, Case{3, 1}, Case{-1, 1}}) {
        SCOPED_TRACE(c.kind);
        // The state is reset for each kind, so comparing it afterwards shows exactly how many
        // draws were made: kinds 0 to 2 leave it at 12345, and 3 and -1 advance it once.
        _zelk_random_seed_int = 12345;
        uint64_t expect = 12345;
        for (int i = 0; i < c.draws; i++) {
            expect = expect * 6364136223846793005ULL + 1;
        }
        mgr_->SetTaigunSE(c.kind, 5.0f);
        EXPECT_EQ(_zelk_random_seed_int, expect);
        EXPECT_EQ(sounds_.starts.back().id, 0) << "sound 0 whatever the kind";
    }
}

// ---------------------------------------------------------------------------
// Packages, damage, texture bias and the destructor

std::vector<unsigned long long*>& loadTables() {
    // The list lives in a function because the loader below is a plain function pointer. Its
    // lambda cannot capture anything and needs a place it can reach by name.
    static std::vector<unsigned long long*> tables;
    return tables;
}

// Counts its own destruction through a pointer to an integer of the test, which has to outlive the
// package.
struct CountedPackage : CAvpVizovezo {
    explicit CountedPackage(int* deaths) : deaths_(deaths) {}
    ~CountedPackage() override { (*deaths_)++; }
    int* deaths_;
};

TEST_F(EnemyMgrTest, PackagesLoadUnderTableOneAndOutOfRangeIndicesChangeNothing) {
    loadTables().clear();
    // Starts from the links in force and swaps only the loader, so all others keep working.
    EnemyMgrIoLinks io = EnemyMgrIoLinksGet();
    io.loadPackage = [](CAvpVizovezo* package, IzChunk*, IzChunk*) {
        loadTables().push_back(HyNnGetShaderFlagTable());
        return 0;
    };
    EnemyMgrIoLinks_Install(&io);

    // The table holds indices 0 to 38. An index of 39 or -1 is refused before the loader is
    // called, as the empty list below shows.
    EXPECT_EQ(mgr_->SetVizovezo(39, 70, 0, 1), 0);
    EXPECT_EQ(mgr_->SetVizovezo(-1, 70, 0, 1), 0);
    EXPECT_EQ(mgr_->DeleteVizovezo(-1), 0);
    EXPECT_EQ(mgr_->DeleteVizovezo(39), 0);
    EXPECT_TRUE(loadTables().empty());

    ASSERT_EQ(mgr_->SetVizovezo(38, 70, 0, 1), 1);
    ASSERT_NE(mgr_->m_pVizovezo[38], nullptr);
    ASSERT_EQ(loadTables().size(), 1u);
    // The loader saw table 1 while it ran, and after the call the default table is current again.
    // A table left switched would carry over to whatever is loaded next.
    EXPECT_EQ(loadTables()[0], ShaderFlagTblList[1]);
    EXPECT_EQ(HyNnGetShaderFlagTable(), GetDefaultDrawObjShaderFlagTbl());
    EXPECT_EQ(mgr_->DeleteVizovezo(38), 1);
    EXPECT_EQ(mgr_->m_pVizovezo[38], nullptr);

    // Without the stand-in a missing bank leaves an empty package.
    EnemyMgrIoLinks_Install(nullptr);
    // The answer is 1 although nothing was loaded, so success only means that a package object
    // exists. IsLoaded tells whether it has content.
    ASSERT_EQ(mgr_->SetVizovezo(0, 70, 0, 1), 1);
    ASSERT_NE(mgr_->m_pVizovezo[0], nullptr);
    EXPECT_FALSE(mgr_->m_pVizovezo[0]->IsLoaded());
}

TEST_F(EnemyMgrTest, DestructorDeletesThePackagesFreesTheTaigunSlotAndClearsTheGlobal) {
    int deaths = 0;
    // Put straight into the table, the packages belong to the manager from here on, and the test
    // must not delete them.
    mgr_->m_pVizovezo[4] = new CountedPackage(&deaths);
    mgr_->m_pVizovezo[30] = new CountedPackage(&deaths);
    ASSERT_EQ(mgr_->SetTaigunSE(0, 100.0f), 1);
    // The slot number is read now because the manager that holds it is deleted before the checks.
    const int slot = mgr_->m_iTaigunChannel;
    ASSERT_EQ(sound_.seSlotInUse[slot], 1);
    ZakoEnemy* e = zako(1, pt(0, 0, -30));
    delete mgr_;
    mgr_ = nullptr;
    EXPECT_EQ(pEnemyMgr, nullptr);
    EXPECT_EQ(deaths, 2);
    EXPECT_EQ(sounds_.stops, std::vector<int>{slot});
    EXPECT_EQ(sound_.seSlotInUse[slot], 0);
    (void)e;  // went with the manager's subtree
    // Without a manager the count is -1, which a caller can tell apart from a manager with no
    // active enemy.
    EXPECT_EQ(EnemyMgr_GetNumActive(), -1);
}

TEST_F(EnemyMgrTest, PlayerDamageGoesToThePlayerManagerAndAlwaysAnswersOne) {
    const int life = players_->players[0]->life;
    // With 2 as the first argument both players lose one life.
    EXPECT_EQ(mgr_->SetPlayerDamage(2, 14, nullptr), 1);
    EXPECT_EQ(players_->players[0]->life, life - 1);
    EXPECT_EQ(players_->players[1]->life, life - 1);
    delete players_;
    players_ = nullptr;
    EXPECT_EQ(mgr_->SetPlayerDamage(2, 14, nullptr), 1);
}

TEST_F(EnemyMgrTest, ModeChangesPutRefusedModesBackAndTheShutterDisableWaitsEveryEnemyBeforeIt) {
    ZakoEnemy* a = zako(4, pt(0, 0, -30));
    ZakoEnemy* b = zako(4, pt(0, 0, -30));
    ZakoEnemy* c = zako(5, pt(0, 0, -30));
    a->accept = {ENEMY_MODE_WALK};
    a->m_iModeStep = 3;
    b->m_iModeStep = 3;
    // The answer is 1 as soon as one enemy of the group takes the mode, even though b refuses. In
    // group 5 nobody accepts, so the second call answers 0.
    EXPECT_EQ(mgr_->ChangeModeAll(4, ENEMY_MODE_WALK), 1);
    EXPECT_EQ(a->m_iMode, ENEMY_MODE_WALK);
    EXPECT_EQ(a->m_iPrevMode, ENEMY_MODE_NONE);
    EXPECT_EQ(a->m_iModeStep, -1);
    EXPECT_EQ(b->m_iMode, ENEMY_MODE_NONE) << "refused: put back";
    EXPECT_EQ(b->m_iModeStep, 3);
    EXPECT_TRUE(c->entered.empty());
    EXPECT_EQ(mgr_->ChangeModeAll(5, ENEMY_MODE_WALK), 0);

    b->m_bBeforeShutter = 1;
    b->accept = {ENEMY_MODE_WAIT};
    mgr_->BeforeShutterMoveDisable();
    EXPECT_EQ(mgr_->m_bShutterMove, 0);
    EXPECT_EQ(b->m_iMode, ENEMY_MODE_WAIT);
    EXPECT_EQ(a->m_iMode, ENEMY_MODE_WALK);
    EXPECT_EQ(EnemyMgrLinksGet().shutterMove(), 0) << "the enemies see the flag";
    // An enemy before the shutter, not waiting, refuses the low-level requests now.
    a->m_bBeforeShutter = 1;
    EXPECT_EQ(a->SetState(ST1BOSS_PRESTART, STATE_LEVEL_SHUTTER_MAX), 0);
    // This request is accepted and stays pending, which is what turns down the lower request at
    // the end of the test even after movement is allowed again.
    EXPECT_EQ(a->SetState(ST1BOSS_PRESTART, STATE_LEVEL_MGR_ENEMY), 1);
    // The interpreter's scene clear lets them move again.
    EvtLinksGet().enemySetSceneReset();
    EXPECT_EQ(mgr_->m_bShutterMove, 1);
    EXPECT_EQ(a->SetState(ST1BOSS_AREA01, STATE_LEVEL_SHUTTER_MAX), 0) << "below the pending level 4";
}

TEST_F(EnemyMgrTest, SeparationWaitsWhilePaused) {
    ZakoEnemy* a = zako(1, pt(0, 0, -30));
    ZakoEnemy* b = zako(1, pt(0, 0, -30));
    for (ZakoEnemy* z : {a, b}) {
        z->m_iSeparationClass = ENEMY_SEPARATION_BODY;
    }
    // One unit apart in height gives the pair a direction. While they stand on the same point no
    // push could show.
    b->m_Pos = pt(0, 1, -30);
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    mgr_->MainOut();
    EXPECT_TRUE(near3(a->m_Pos, 0, 0, -30));
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    mgr_->MainOut();
    // b stands above a, so the push that was held back by the pause now sends a downward.
    EXPECT_LT(a->m_Pos.y, 0.0f);
}

TEST_F(EnemyMgrTest, TextureBiasIsSetAndPutBackOnTheCurrentEnvironment) {
    HyEnv env(16);
    HyEnv* before = _hy_env_current;
    _hy_env_current = &env;
    // The value 0.5 lets the test tell a bias that was put back from one that was merely reset to
    // zero.
    env.GetCurrentAttribute()->m_lodBias = 0.5f;
    EnemyMgrLinksGet().setTextureLodBias(1);
    EXPECT_EQ(env.GetCurrentAttribute()->m_lodBias, -2.0f);
    EnemyMgrLinksGet().setTextureLodBias(0);
    EXPECT_EQ(env.GetCurrentAttribute()->m_lodBias, 0.5f);
    // env is a local object, so the global has to point back to the old environment before the
    // test ends and env is destroyed.
    _hy_env_current = before;
}

}  // namespace
