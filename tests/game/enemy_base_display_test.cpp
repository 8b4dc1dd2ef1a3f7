/*
 * Checks how an enemy is built from a creation record and how the frame phases change its
 * position, capsule and distances. The fixture supplies the model bank and the task tree: create()
 * puts an enemy under the root, ChangeMotion gives it a pose or root travel, and frame() runs Pre,
 * Main, Draw, Post and clean-up. A position request counts only between Pre and Main, so some
 * tests run those two phases by hand. The collision, camera and player managers are reached
 * through globals, so a test that makes one also removes it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "game/enemies/enemy_base.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_shot.h"
#include "system/iz_heap.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;

// Compares addresses and does not read through h, so it can also look for a holder whose enemy has
// been deleted.
bool contains(const std::vector<CCharaCollision*>& list, const CCharaCollision* h) {
    for (const CCharaCollision* e : list) {
        if (e == h) {
            return true;
        }
    }
    return false;
}

class EnemyBaseTest : public EnemyTestBase {};

// ---- creation

TEST_F(EnemyBaseTest, TypeThirtyThreeTakesTheTableRowAndItsDisplayObject) {
    SEnemyCreateRideParam p = record(0, point(1, 2, 3), 0x1234);
    p.base.id = 77;
    p.base.param = ST1BOSS_AREA01;
    // extra holds integer words, so the float goes in by its bits. This word comes back as
    // m_fDrawDelay.
    setWordFloat(&p.base.extra[1], 12.0f);
    TestEnemy* e = create(p);
    EXPECT_EQ(e->m_fHp, 250.0f);
    EXPECT_EQ(e->m_fHpMax, 250.0f);
    EXPECT_EQ(e->m_iMotionBank, kBank);
    EXPECT_EQ(e->m_iModelBank, kBank);
    EXPECT_EQ(e->m_fAttackDist, 1000.0f);
    EXPECT_EQ(e->GetAttackDist(), 1000.0f);
    EXPECT_EQ(e->m_bCenterIsPos, 0);
    EXPECT_EQ(e->m_iId, 77);
    // The record's param is the first state and fills the current, next and previous state alike,
    // so no change of state is pending at birth.
    EXPECT_EQ(e->m_iState, ST1BOSS_AREA01);
    EXPECT_EQ(e->m_iNextState, ST1BOSS_AREA01);
    EXPECT_EQ(e->m_iPrevState, ST1BOSS_AREA01);
    EXPECT_EQ(e->m_fDrawDelay, 12.0f);
    EXPECT_EQ(e->m_Rot.y, 0x1234);
    EXPECT_TRUE(near3(e->m_Pos, 1, 2, 3));
    EXPECT_TRUE(near3(e->m_PrevPos, 1, 2, 3));
    ASSERT_NE(e->m_pDispObj[0], nullptr);
    EXPECT_EQ(e->m_pMotionObj, e->m_pDispObj[0]);
    EXPECT_EQ(e->m_pMatShot->nodeCount, kChainNodes);
    EXPECT_EQ(e->m_iMode, ENEMY_MODE_NONE);
    EXPECT_EQ(e->m_iPrevMode, ENEMY_MODE_NONE);
    EXPECT_EQ(e->m_iModeStep, -1);
    EXPECT_EQ(e->m_iTargetPlayer, 2);
    EXPECT_EQ(e->m_bNewScene, 1);
    EXPECT_EQ(e->m_fCapsuleRadius, 4.5f);
    EXPECT_EQ(e->m_iPushDownOrder, -1);
    EXPECT_NE(e->GetFlags() & ENEMY_FLAG_DRAWABLE, 0u);
}

TEST_F(EnemyBaseTest, AnotherTypeTakesTheFirstRowWithoutDisplayObjects) {
    // Type 34 gets the same 250 hit points and bank as type 33 but no display object, so the
    // motion object is m_pObject instead.
    TestEnemy* e = create(record(0, point(0, 0, 0), 0, 34));
    EXPECT_EQ(e->m_fHp, 250.0f);
    EXPECT_EQ(e->m_iMotionBank, kBank);
    EXPECT_EQ(e->m_pDispObj[0], nullptr);
    ASSERT_NE(e->m_pObject, nullptr);
    EXPECT_EQ(e->m_pMotionObj, e->m_pObject);
}

struct FlagCase {
    uint32_t flags;
    int hide, camCount, lineCheck, before, mirror, camClass;
};

TEST_F(EnemyBaseTest, CreationFlagsSetTheirFields) {
    // Two rows show one flag overruling another: 0x2 cancels the mirror of 0x800, and with both
    // camera bits set (0x18000) 0x8000 wins, giving class 0 instead of the 1 of 0x10000. Without
    // either bit the class is 2.
    const FlagCase cases[] = {
        {0x0, 0, 0, 0, 0, 0, 2},           {0x4, 1, 0, 0, 0, 0, 2},     {0x20, 0, 1, 0, 0, 0, 2},
        {0x80, 0, 0, 1, 0, 0, 2},          {0x100, 0, 0, 0, 1, 0, 2},   {0x800, 0, 0, 0, 0, 1, 2},
        {0x802, 0, 0, 0, 0, 0, 2},         {0x8000, 0, 0, 0, 0, 0, 0},  {0x10000, 0, 0, 0, 0, 0, 1},
        {0x18000, 0, 0, 0, 0, 0, 0},
    };
    for (const FlagCase& c : cases) {
        TestEnemy* e = create(c.flags);
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(e->m_bHide, c.hide);
        EXPECT_EQ(e->m_bShutterCamCount, c.camCount);
        EXPECT_EQ(e->m_bShutterLineCheck, c.lineCheck);
        EXPECT_EQ(e->m_bBeforeShutter, c.before);
        EXPECT_EQ(e->m_bMirror, c.mirror);
        EXPECT_EQ(e->m_iCamClass, c.camClass);
        delete e;
    }
}

TEST_F(EnemyBaseTest, HolderEntersTheCollisionListsByTypeAndLeavesThemAtDestruction) {
    MlTaskSystem side;
    // The managers hang under a root of their own, in a task system that frame() does not run.
    // They must exist before create(), because the enemy enters their lists while it is being
    // constructed.
    Root* managers = new Root(&side);
    new_AttackColliMgr(managers);
    new_BodyColliMgr(managers);
    ASSERT_NE(g_pCAttackColliMgr, nullptr);
    ASSERT_NE(g_pCBodyColliMgr, nullptr);
    struct Case {
        int type;
        bool attack, joint, body;
    };
    // Type 257 goes only into the joint list, 33 into the three lists, and 40 into the attack and
    // body lists without the joint one.
    const Case cases[] = {{257, false, true, false}, {33, true, true, true}, {40, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        TestEnemy* e = create(record(0, point(0, 0, 0), 0, c.type));
        // The lists hold the address of the CCharaCollision base part, which need not equal e, so
        // the conversion is made once here.
        const CCharaCollision* h = e;
        EXPECT_EQ(h->kind, c.type);
        EXPECT_EQ(contains(g_pCAttackColliMgr->m_List, h), c.attack);
        EXPECT_EQ(contains(g_pCAttackColliMgr->m_VsJointList, h), c.joint);
        EXPECT_EQ(contains(g_pCBodyColliMgr->m_List, h), c.body);
        // The holder keeps addresses of the enemy's own members, so it sees a later change of
        // matrix, object or matrix set without being registered again.
        EXPECT_EQ(h->matrix, &e->m_ColliMatrix);
        EXPECT_EQ(h->model, &e->m_pObject);
        EXPECT_EQ(h->matrixSet, &e->m_pMatShot);
        // The capsule pointer views the enemy's fields from m_CapsuleTop on, so the radius read
        // through it also checks that those fields lie in the expected layout.
        ASSERT_EQ(static_cast<const void*>(h->capsule), static_cast<const void*>(&e->m_CapsuleTop));
        EXPECT_EQ(h->capsule->radius, 4.5f);
        delete e;
        EXPECT_FALSE(contains(g_pCAttackColliMgr->m_List, h));
        EXPECT_FALSE(contains(g_pCAttackColliMgr->m_VsJointList, h));
        EXPECT_FALSE(contains(g_pCBodyColliMgr->m_List, h));
    }
    delete managers;
}

// ---- the frame's order

TEST_F(EnemyBaseTest, SetPosBetweenPreAndMainIsAppliedLessTheOffsetAtRequestTime) {
    TestEnemy* e = create();
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    EXPECT_FLOAT_EQ(e->m_fHeightOfs, kRootY);
    frame();
    tasks_.ExecPre();
    KfVectorNNGL p = point(4, 30, -2);
    // With 0 as second argument the height offset is taken off at once: 30 - 10 = 20 is what gets
    // stored.
    e->SetPos(p, 0);
    KfVectorNNGL pending;
    // While a request is pending, GetPos gives the stored 20 as it is. Once it has been applied,
    // GetPos adds the height offset to m_Pos again.
    e->GetPos(pending);
    EXPECT_TRUE(near3(pending, 4, 30 - kRootY, -2)) << "the pending request as stored";
    tasks_.ExecMain();
    EXPECT_TRUE(near3(e->m_Pos, 4, 30 - kRootY, -2));
    EXPECT_TRUE(near3(e->m_PrevPos, 0, 0, 0));
    EXPECT_EQ(e->m_bSetPos, 0);
}

TEST_F(EnemyBaseTest, RawSetPosLosesTheHeightOffsetOfTheFrameItIsApplied) {
    TestEnemy* e = create();
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    frame();
    tasks_.ExecPre();
    // The motion changes between Pre and Main, so the height offset used when the request is
    // applied is 16, not the 10 of the idle pose.
    ASSERT_EQ(e->ChangeMotion(MOTION_RAISED, 0, 0.0f, 1.0f, -1, 0), 1);
    KfVectorNNGL p = point(3, 50, 4);
    // With 1 as second argument the position is kept as given, and Main takes off the offset it
    // finds then: 50 - 16 = 34.
    e->SetPos(p, 1);
    tasks_.ExecMain();
    EXPECT_FLOAT_EQ(e->m_fHeightOfs, kRaisedY);
    EXPECT_TRUE(near3(e->m_Pos, 3, 50 - kRaisedY, 4));
    // The enemy goes from (0, 0, 0) to (3, 34, 4), and only x and z count: the root of 9 + 16 is
    // 5.
    EXPECT_FLOAT_EQ(e->m_fMoveLength, 5.0f) << "the height change is not movement";
    KfVectorNNGL at;
    e->GetPos(at);
    EXPECT_TRUE(near3(at, 3, 50, 4));
}

TEST_F(EnemyBaseTest, SetPosBeforePreIsLost) {
    TestEnemy* e = create(0, point(1, 0, 1));
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    KfVectorNNGL p = point(9, 9, 9);
    e->SetPos(p, 0);
    // frame() starts with Pre, which drops the pending request before Main could apply it, so the
    // enemy stays at its starting place.
    frame();
    EXPECT_TRUE(near3(e->m_Pos, 1, 0, 1));
}

TEST_F(EnemyBaseTest, RootMotionCarriesTheEnemyAlongItsYaw) {
    TestEnemy* e = create(0, point(0, 0, 0), 0x4000);
    ASSERT_EQ(e->ChangeMotion(MOTION_WALK, 0, 0.0f, 1.0f, -1, 0), 1);
    // Two frames run first, so the step measured below lies between two frames of the walk and not
    // at its start.
    frames(2);
    const KfVectorNNGL before = e->m_Pos;
    frame();
    // A step of (0, 0, 1) turned a quarter turn is (1, 0, 0).
    EXPECT_TRUE(near3(e->m_Pos, before.x + 1, before.y, before.z));
    EXPECT_TRUE(near3(e->m_MotionStep, 1, 0, 0));
    EXPECT_NEAR(e->m_fMoveLength, 1.0f, 1e-4);
}

TEST_F(EnemyBaseTest, NodeQueriesPlaceTheChainInTheWorld) {
    TestEnemy* e = create(0, point(2, 1, 3), 0x4000);
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    frame();
    KfVectorNNGL v;
    e->GetNodePos(v, 31);
    // The chain stands on the vertical axis, so the yaw does not move it. Node n is at y = 1 + 10
    // + (n - 1), which gives 41 for node 31.
    EXPECT_TRUE(near3(v, 2, 1 + kRootY + 30 * kLink, 3));
    // The idle root is held at one height, so asking for frame 7 gives the same place as the
    // current frame: y 15 for node 5.
    e->GetNodePosByFrameNo(v, 5, 7.0f);
    EXPECT_TRUE(near3(v, 2, 1 + kRootY + 4 * kLink, 3));
    e->GetEndNodePos(v, 5);
    EXPECT_TRUE(near3(v, 2, 1 + kRootY + 4 * kLink, 3));
    e->GetCenterPos(v);
    // The centre is node 29, 28 links above the root, at y 39.
    EXPECT_TRUE(near3(v, 2, 1 + kRootY + 28 * kLink, 3));
    e->GetCenterPosForLynch(v);
    EXPECT_TRUE(near3(v, 2, 1 + kRootY + 28 * kLink, 3));
    // With this set, the centre is GetPos itself: the enemy's y of 1 plus the height offset of 10.
    e->m_bCenterIsPos = 1;
    e->GetCenterPos(v);
    EXPECT_TRUE(near3(v, 2, 1 + kRootY, 3));
    KfMatrixNNGL m;
    e->GetNodeMatrix(m, 1);
    // Element 13 is the y translation. GetPos already contains the root height and the node matrix
    // brings it again, so the value is 1 + 10 + 10 = 21.
    EXPECT_NEAR(m.m[13], 1 + kRootY + kRootY, 1e-3) << "placed at GetPos times the root's matrix";
}

TEST_F(EnemyBaseTest, FirstMotionMovesTheEnemyOnlyForTypeTwentyEightOrAStartFrame) {
    struct Case {
        int type;
        float startFrame;
        float start;
        float wantX;
    };
    // The walk's root z at frame f is f; a quarter turn carries it along x.
    const Case cases[] = {{33, 0.0f, 0.5f, 0.0f}, {28, 0.0f, 0.5f, 15.0f}, {33, 5.0f, 0.5f, 5.0f}};
    // The start value is a fraction of the 30-frame motion, so 0.5 is frame 15, and type 28 moves
    // by 15. A start frame of 5 in the record replaces that fraction, and type 33 moves by 5. With
    // neither, the enemy stays where it was created.
    for (const Case& c : cases) {
        SEnemyCreateRideParam p = record(0, point(0, 0, 0), 0x4000, c.type);
        setWordFloat(&p.base.extra[2], c.startFrame);
        TestEnemy* e = create(p);
        ASSERT_EQ(e->ChangeMotion(MOTION_WALK, 0, c.start, 1.0f, -1, 0), 1);
        EXPECT_TRUE(near3(e->m_Pos, c.wantX, 0, 0)) << c.type << " " << c.startFrame;
        delete e;
    }
}

// ---- the capsule by node count

class EnemyCapsuleTest : public EnemyTestBase, public testing::WithParamInterface<int> {
protected:
    // SetUp calls this while it writes the bank, so model 7 has the parameter's node count before
    // an enemy is created.
    int nodes() const override { return GetParam(); }
};

TEST_P(EnemyCapsuleTest, CapsuleFollowsTheNodesTheModelHas) {
    TestEnemy* e = create(0, point(2, 1, 3));
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    frame();
    const int n = GetParam();
    // A model of one node has no root node 1, so the height offset is 0 and the capsule reaches
    // 0.1 above and below the position.
    if (n <= 1) {
        EXPECT_EQ(e->m_fHeightOfs, 0.0f);
        EXPECT_TRUE(near3(e->m_CapsuleTop, 2, 1.1, 3));
        EXPECT_TRUE(near3(e->m_CapsuleBottom, 2, 0.9, 3));
    } else if (n < 32) {
        EXPECT_FLOAT_EQ(e->m_fHeightOfs, kRootY);
        EXPECT_TRUE(near3(e->m_CapsuleTop, 2, 1 + kRootY + 0.1, 3));
        EXPECT_TRUE(near3(e->m_CapsuleBottom, 2, 1 + kRootY - 0.1, 3));
    } else {
        // Root node 1 at the offset, head node 31 thirty links above.
        EXPECT_TRUE(near3(e->m_CapsuleTop, 2, 1 + kRootY + 30 * kLink, 3));
        // The bottom is the top mirrored about the root: the root is at 11, so the ends are at 41
        // and -19.
        EXPECT_TRUE(near3(e->m_CapsuleBottom, 2, 1 + kRootY - 30 * kLink, 3));
    }
    EXPECT_EQ(e->m_fCapsuleRadius, 4.5f);
}

// 31 and 32 lie on either side of the limit: node 31, the head, exists only from 32 nodes on.
INSTANTIATE_TEST_SUITE_P(NodeCounts, EnemyCapsuleTest, testing::Values(1, 8, 31, 32, 34));

// ---- geometry

TEST_F(EnemyBaseTest, RotateVectorTurnsAboutTheVertical) {
    struct Case {
        int yaw;
        float x, z;
    };
    const float h = std::sqrt(0.5f);
    // A full turn is 0x10000. The rows follow x' = x cos + z sin and z' = z cos - x sin, so a
    // quarter turn takes (1, 2) to (2, -1).
    const Case cases[] = {{0, 1, 2}, {0x4000, 2, -1}, {0x8000, -1, -2}, {-0x2000, h * 1 - h * 2, h * 2 + h * 1}};
    TestEnemy* e = create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.yaw);
        e->m_Rot.y = c.yaw;
        KfVectorNNGL v = point(1, 5, 2);
        e->RotateVector(&v);
        // RotateVector sets the height to 0, whereas RotateNodeVector below keeps it and adds the
        // height offset: 5 + 3 = 8.
        EXPECT_TRUE(near3(v, c.x, 0, c.z));
        KfVectorNNGL n = point(1, 5, 2);
        e->m_fHeightOfs = 3.0f;
        e->RotateNodeVector(n);
        EXPECT_TRUE(near3(n, c.x, 8, c.z));
        e->m_fHeightOfs = 0.0f;
    }
}

TEST_F(EnemyBaseTest, ConvertPlusRotScalesByTheMoveLengthWithinItsLimits) {
    struct Case {
        float move;
        int angle, want;
    };
    // The rows match a factor of move / 0.4 held between 0.3 and 1: a move of 0.2 halves the
    // angle, and 0 still leaves 300 of 1000. The result is cut, not rounded, so 999 * 0.3 = 299.7
    // gives 299.
    const Case cases[] = {{0.0f, 1000, 300}, {0.2f, 1000, 500}, {0.4f, 1000, 1000},
                          {3.0f, 1000, 1000}, {0.2f, -1000, -500}, {0.1f, 999, 299}};
    TestEnemy* e = create();
    for (const Case& c : cases) {
        e->m_fMoveLength = c.move;
        EXPECT_EQ(e->ConvertPlusRot(c.angle), c.want) << c.move << " " << c.angle;
    }
}

TEST_F(EnemyBaseTest, DistancesWithoutCameraOrTarget) {
    TestEnemy* e = create(0, point(0, 0, 0));
    // 1.0e8 stands for "no distance", so a caller that looks for something near sees it as very
    // far away.
    EXPECT_EQ(e->GetDistance(), 1.0e8f);
    EXPECT_EQ(e->GetDistanceToTarget(nullptr), 1.0e8f);
    KfVectorNNGL t = point(3, 99, 4);
    // The target's height of 99 is left out: only 3 and 4 along x and z count.
    EXPECT_FLOAT_EQ(e->GetDistanceToTarget(&t), 5.0f);
    EXPECT_EQ(e->GetNearestPlayer(), -1) << "no player manager";
    EXPECT_EQ(e->IsInScreen(10.0f), 0) << "no camera";
}

TEST_F(EnemyBaseTest, DistanceToTheCameraIgnoresHeightBelowTheOffset) {
    CamMgrInit();
    ASSERT_NE(g_CamMgr, nullptr);
    MlTaskSystem side;
    Root* holder = new Root(&side);
    CCamCtrlMgr* cam = new_CamCtrlMgr(holder);
    ASSERT_NE(cam, nullptr);
    TestEnemy* e = create(0, point(0, 0, 0));
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    struct Case {
        float camY;
        float want;
    };
    // The enemy's position is 10 above its ground (the root's height).
    const Case cases[] = {{14.0f, 5.0f}, {1.0f, 5.0f}, {30.0f, std::sqrt(9.0f + 400.0f + 16.0f)}};
    for (const Case& c : cases) {
        cam->currentCamera->SetPosition(3, c.camY, 4);
        EXPECT_NEAR(e->GetDistance(), c.want, 1e-3) << c.camY;
    }
    // A manager without a current camera gives the same far distance as no manager at all.
    cam->currentCamera = nullptr;
    EXPECT_EQ(e->GetDistance(), 1.0e8f);
    delete holder;
    CamMgrExit();
}

// ---- removal and memory

TEST_F(EnemyBaseTest, VanishAndKillRemoveTheEnemyWithItsChildren) {
    TestEnemy* e = create();
    // The effect manager is made as a child of the enemy, so it goes when the enemy goes.
    MlTask* effect = new_EnemyEffectMgr(e);
    ASSERT_EQ(pEnemyEffectMgr, effect);
    // Vanish only marks the tasks as killed. They are deleted in ExecCleanUp, so both pointers can
    // still be read until then.
    e->Vanish();
    EXPECT_TRUE(e->IsKilled());
    EXPECT_TRUE(effect->IsKilled());
    tasks_.ExecCleanUp();
    EXPECT_FALSE(alive(e));
    EXPECT_EQ(pEnemyEffectMgr, nullptr) << "the effect manager's destructor clears the global";
}

TEST_F(EnemyBaseTest, ReleaseCatchClearsTheHoldAndAsksTheManager) {
    // The links are plain function pointers, so their lambdas cannot capture locals; statics can
    // be used without a capture.
    static CEnemyBase* released = nullptr;
    static CEnemyBase* thrown = nullptr;
    EnemyMgrLinks links = {};
    links.releaseGrab = [](CEnemyBase* en) { released = en; };
    links.releaseThrow = [](CEnemyBase* en) { thrown = en; };
    EnemyMgrLinks_Install(&links);
    released = thrown = nullptr;
    TestEnemy* e = create();
    e->m_bCatch = e->m_bJump = 1;
    e->ReleaseCatch();
    EXPECT_EQ(e->m_bCatch, 0);
    EXPECT_EQ(e->m_bJump, 0);
    EXPECT_EQ(released, e);
    EXPECT_EQ(thrown, nullptr);
    released = nullptr;
    // Vanish calls both links although ReleaseCatch has already cleared the hold, while
    // ReleaseCatch alone calls only releaseGrab.
    e->Vanish();
    EXPECT_EQ(released, e);
    EXPECT_EQ(thrown, e);
}

TEST_F(EnemyBaseTest, FramesAfterCreationDoNotAllocate) {
    TestEnemy* e = create();
    ASSERT_EQ(e->ChangeMotion(MOTION_WALK, 1, 0.0f, 1.0f, -1, 0), 1);
    // This first frame is left out of the measurement, so work done once after a change of motion
    // does not count.
    frame();
    IzHeapStatus before, after;
    IzHeapGetStatus(&before, 0);
    frames(5);
    IzHeapGetStatus(&after, 0);
    EXPECT_EQ(after.usedCount, before.usedCount);
    EXPECT_EQ(after.usedBytes, before.usedBytes);
    EXPECT_EQ(after.freeBytes, before.freeBytes);
}

TEST_F(EnemyBaseTest, PausedFramesHoldTheEnemyButStillDropRequests) {
    TestEnemy* e = create();
    ASSERT_EQ(e->ChangeMotion(MOTION_WALK, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(3);
    const KfVectorNNGL before = e->m_Pos;
    const float live = e->m_fLiveTime;
    g_CPauseMgr.RequestToggle();
    // The toggle is only a request until Main runs. frame() does not run the pause manager, so it
    // is called by hand here.
    g_CPauseMgr.Main();
    KfVectorNNGL p = point(50, 0, 50);
    e->SetPos(p, 0);
    frames(2);
    EXPECT_TRUE(near3(e->m_Pos, before.x, before.y, before.z));
    EXPECT_EQ(e->m_fLiveTime, live);
    // The request was made before Pre, and Pre still clears it while paused, so the enemy does not
    // jump when play goes on.
    EXPECT_EQ(e->m_bSetPos, 0);
}

}  // namespace

namespace {

using namespace enemytest;

class EnemyAimTest : public EnemyTestBase {};

TEST_F(EnemyAimTest, NearestPlayerByWhoPlaysAndWhereTheyStand) {
    MlTaskSystem side;
    EnemyTestBase::Root* holder = new EnemyTestBase::Root(&side);
    CPlayerMgr* players = new_PlayerMgr(holder);
    ASSERT_EQ(pPlayerMgr, players);
    // Without a camera the players stand at x -5 (player 1) and 5 (player 2).
    struct Case {
        int play0, play1;
        float x;
        int want;
    };
    // A player who is not playing is passed over: at x 3 player 2 is only 2 away, yet the answer
    // is index 0. At x 0 both are 5 away and the lower index wins; at x 1 the distances are 6 and
    // 4, giving index 1.
    const Case cases[] = {{0, 0, 0.0f, -1}, {1, 0, 3.0f, 0}, {0, 1, -3.0f, 1},
                          {1, 1, 0.0f, 0},  {1, 1, 1.0f, 1}, {1, 1, -1.0f, 0}};
    for (const Case& c : cases) {
        players->players[0]->state = c.play0 ? PLSTATE_PLAY : PLSTATE_OFF;
        players->players[1]->state = c.play1 ? PLSTATE_PLAY : PLSTATE_OFF;
        TestEnemy* e = create(0, point(c.x, 0, 0));
        EXPECT_EQ(e->GetNearestPlayer(), c.want) << c.play0 << c.play1 << " at " << c.x;
        delete e;
    }
    delete holder;
    EXPECT_EQ(pPlayerMgr, nullptr);
}

}  // namespace
