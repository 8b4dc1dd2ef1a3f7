#include <gtest/gtest.h>

#include <vector>

#include "game/app/game_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/mount_obj.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;

const int kCarrierId = 900;

SArticleCreateParam articleRecord(int id) {
    SArticleCreateParam p = {};
    p.id = id;
    p.param13 = kBank;
    p.param14 = -1;
    // The record starts zeroed, which would mean a scale of 0 on every axis.
    for (float& s : p.scale) {
        s = 1.0f;
    }
    return p;
}

// A carrier whose mount matrix, end and arrival the test sets.
class TestCarrier : public CMountObj {
public:
    TestCarrier(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
        : CMountObj(parent, param, slot) {
        KfUnitMatrix(&mount);
    }
    KfMatrixNNGL GetMountMatrix(int) override { return mount; }
    int IsReach(int) override { return reach; }
    int IsEnd() override { return end; }
    // The matrix is rebuilt from unit on every call, so positions and yaws are absolute and do not
    // add up over several calls.
    void moveTo(float x, float y, float z, int yaw = 0) {
        KfUnitMatrix(&mount);
        const KfVectorNNGL at = KfVectorPoint(x, y, z);
        KfSetMatrixTranslation(&mount, &at);
        KfRotateMatrixY(&mount, &mount, yaw);
    }
    KfMatrixNNGL mount;
    int reach = 0;
    int end = 0;
};

// A stage object of the shutter line that answers parameter 1 with its side.
class ShutterArticle : public CArticleBase {
public:
    ShutterArticle(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot, int side)
        : CArticleBase(parent, param, slot), side(side) {}
    // The caller passes its position in through a and gets the side back through b as an int. The
    // counter and the copies let a test see who was asked, with what kind and from where.
    void GetParam(int kind, void* a, void* b) override {
        asked++;
        lastKind = kind;
        asker = *static_cast<const KfVectorNNGL*>(a);
        *static_cast<int*>(b) = side;
    }
    int side;
    int asked = 0;
    int lastKind = -1;
    KfVectorNNGL asker = {};
};

// The enemies over an article manager of a task tree that the test does not run.
class EnemyRideTest : public EnemyTestBase {
protected:
    void SetUp() override {
        EnemyTestBase::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so it has to be
        // checked here before building on a broken fixture.
        if (HasFatalFailure()) {
            return;
        }
        stage_ = new Root(&side_);
        mgr_ = new_ArticleMgr(stage_);
        ASSERT_EQ(pArticleMgr, mgr_);
    }
    void TearDown() override {
        // The enemies go first, while the carriers they may ride still exist. The pointer is
        // cleared so that the base does not see a deleted tree.
        delete root_;
        root_ = nullptr;
        delete stage_;
        stage_ = nullptr;
        EnemyTestBase::TearDown();
    }
    // Creates an article of the given type in a slot of the manager and hands further arguments,
    // such as the shutter side, on to its constructor.
    template <class T, class... Extra>
    T* article(int slot, int id, Extra... extra) {
        const SArticleCreateParam p = articleRecord(id);
        T* a = new T(mgr_, &p, &mgr_->m_Slot[slot], extra...);
        mgr_->m_Slot[slot] = a;
        return a;
    }
    TestCarrier* carrier(int slot = 0, int id = kCarrierId) { return article<TestCarrier>(slot, id); }
    // The rider finds its carrier by mountId alone, so passing an id that no article has gives an
    // enemy without a carrier.
    TestEnemy* rider(uint32_t flags, KfVectorNNGL pos, int yaw = 0, int mountId = kCarrierId) {
        SEnemyCreateRideParam p = record(flags | ENEMY_CREATE_RIDE, pos, yaw);
        p.mountId = mountId;
        return create(p);
    }

    MlTaskSystem side_;
    Root* stage_ = nullptr;
    CArticleMgr* mgr_ = nullptr;
};

// ---- riding

TEST_F(EnemyRideTest, RiderMovesByTheMountPointAndItsOwnRootStep) {
    TestCarrier* c = carrier();
    c->moveTo(10, 2, 0);
    TestEnemy* e = rider(0, point(10, 2, 0));
    ASSERT_EQ(e->m_bRiding, 1);
    EXPECT_EQ(c->RideGetNum(), 1);
    EXPECT_TRUE(near3(e->m_MountLocalPos, 0, 0, 0));
    ASSERT_EQ(e->ChangeMotion(MOTION_WALK, 0, 0.0f, 1.0f, -1, 0), 1);
    float x = 10;
    // Two frames run unchecked before the steps are measured. After them each frame adds 0.5 along
    // x from the carrier and 1 along z from the walk motion.
    for (int f = 0; f < 2; f++) {
        x += 0.5f;
        c->moveTo(x, 2, 0);
        frame();
    }
    for (int f = 0; f < 3; f++) {
        const KfVectorNNGL before = e->m_Pos;
        x += 0.5f;
        c->moveTo(x, 2, 0);
        frame();
        EXPECT_TRUE(near3(e->m_Pos, before.x + 0.5, 2, before.z + 1)) << f;
    }
    EXPECT_EQ(e->m_bRiding, 1);
}

TEST_F(EnemyRideTest, RotatingRiderTakesTheCarriersYawPlusItsOwn) {
    TestCarrier* c = carrier();
    c->moveTo(0, 0, 0, 0x4000);
    TestEnemy* e = rider(ENEMY_CREATE_MOUNT_ROTATE, point(0, 0, 5), 0x1000);
    ASSERT_EQ(e->m_bMountRotate, 1);
    ASSERT_EQ(e->ChangeMotion(MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    frame();
    // The carrier's 0x4000 and the rider's own 0x1000 add up to 0x5000. The small tolerance leaves
    // room for rounding.
    EXPECT_NEAR(e->m_Rot.y, 0x5000, 2);
    EXPECT_NEAR(e->m_Rot.x, 0, 2);
    EXPECT_NEAR(e->m_Rot.z, 0, 2);
    EXPECT_TRUE(near3(e->m_Pos, 0, 0, 5)) << "the local position keeps the place it boarded at";
}

TEST_F(EnemyRideTest, RiderWithoutTheRotateFlagKeepsItsYaw) {
    TestCarrier* c = carrier();
    c->moveTo(0, 0, 0, 0x4000);
    TestEnemy* e = rider(0, point(0, 0, 5), 0x1000);
    frame();
    EXPECT_EQ(e->m_Rot.y, 0x1000);
}

TEST_F(EnemyRideTest, CarrierAtItsEndKeepsTheRiderAndCountsTheTime) {
    TestCarrier* c = carrier();
    TestEnemy* e = rider(ENEMY_CREATE_GET_OFF_AT_END, point(0, 0, 0));
    c->end = 1;
    // Arrival would normally let this rider off, but the end is set as well and wins: it stays
    // aboard and the time grows by 1 per frame.
    c->reach = 1;
    frames(3);
    EXPECT_EQ(e->m_bRiding, 1);
    EXPECT_EQ(e->m_fMountEndTime, 3.0f);
    EXPECT_EQ(c->RideGetNum(), 1);
}

TEST_F(EnemyRideTest, RiderWithoutGetOffRidesUntilTheCarrierIsGone) {
    TestCarrier* c = carrier();
    c->moveTo(3, 0, 0);
    TestEnemy* e = rider(0, point(3, 0, 0));
    // Arrival is reported here too, but without the get-off flag it changes nothing.
    c->reach = 1;
    c->moveTo(7, 1, 2);
    frames(2);
    EXPECT_EQ(e->m_bRiding, 1);
    EXPECT_EQ(c->RideGetNum(), 1);
    EXPECT_TRUE(near3(e->m_Pos, 7, 1, 2));
    // The rider has to notice that its carrier was deleted and let go, without reading a matrix
    // from it again.
    delete c;
    frames(2);
    EXPECT_EQ(e->m_bRiding, 0);
    EXPECT_TRUE(near3(e->m_Pos, 7, 1, 2)) << "the last position stays";
}

TEST_F(EnemyRideTest, GetOffFlagLeavesOnArrivalWithOneRideOff) {
    TestCarrier* c = carrier();
    TestEnemy* e = rider(ENEMY_CREATE_GET_OFF_AT_END, point(0, 0, 0));
    frame();
    EXPECT_EQ(e->m_bRiding, 1);
    c->reach = 1;
    frame();
    EXPECT_EQ(e->m_bRiding, 0);
    EXPECT_EQ(c->RideGetNum(), 0);
    // More frames with the arrival still set must not take a second ride off the carrier, which
    // would drive the count below 0.
    frames(2);
    EXPECT_EQ(c->RideGetNum(), 0);
}

TEST_F(EnemyRideTest, MissingCarrierLeavesTheEnemyFree) {
    carrier();
    TestEnemy* e = rider(0, point(4, 0, 4), 0, 901);
    EXPECT_EQ(e->m_bRiding, 0);
    frame();
    EXPECT_TRUE(near3(e->m_Pos, 4, 0, 4));
    EXPECT_EQ(e->MountRideRequest(902, 0, 0), 0);
    EXPECT_EQ(e->m_bRiding, 0);
}

TEST_F(EnemyRideTest, RiderAtTheEndVanishesOnceTheCameraHasPassedAbove) {
    CamMgrInit();
    MlTaskSystem camTasks;
    Root* holder = new Root(&camTasks);
    // The camera hangs in a tree that is not run, so it stays exactly where SetPosition puts it.
    CCamCtrlMgr* cam = new_CamCtrlMgr(holder);
    ASSERT_NE(cam, nullptr);
    TestCarrier* c = carrier();
    TestEnemy* e = rider(0, point(0, 0, 0));
    c->end = 1;
    // At a height of 40 above the rider it is kept, at 50 it is removed, so the limit lies at or
    // above 40 and below 50.
    cam->currentCamera->SetPosition(0, 40, 30);
    frames(3);
    EXPECT_TRUE(alive(e)) << "camera 40 above: not yet passed";
    cam->currentCamera->SetPosition(0, 50, 30);
    frame();
    EXPECT_FALSE(alive(e));
    delete holder;
    CamMgrExit();
}

// ---- the shutter line

TEST_F(EnemyRideTest, OutsideStageThreeTheLineIsAtZMinus710) {
    struct Case {
        uint32_t flags;
        float z;
        int want;
    };
    // With the line flag the side is worked out from z, and -710 itself already counts as past the
    // line, which also clears a value set at creation. Without the flag the creation value stays,
    // whatever z is.
    const Case cases[] = {{ENEMY_CREATE_SHUTTER_LINE, -700.0f, 1},
                          {ENEMY_CREATE_SHUTTER_LINE, -710.0f, 0},
                          {ENEMY_CREATE_SHUTTER_LINE | ENEMY_CREATE_BEFORE_SHUTTER, -720.0f, 0},
                          {ENEMY_CREATE_BEFORE_SHUTTER, -720.0f, 1},
                          {0, -700.0f, 0}};
    for (const Case& c : cases) {
        TestEnemy* e = create(c.flags, point(0, 0, c.z));
        frame();
        EXPECT_EQ(e->m_bBeforeShutter, c.want) << c.flags << " " << c.z;
        delete e;
    }
}

TEST_F(EnemyRideTest, OnStageThreeTheLastShutterObjectInSlotOrderDecidesTheSide) {
    CGameMgr* game = new CGameMgr(stage_);
    ASSERT_EQ(pGameMgr, game);
    game->stage = 3;
    ShutterArticle* first = article<ShutterArticle>(0, ENEMY_SHUTTER_ARTICLE, 0);
    ShutterArticle* other = article<ShutterArticle>(2, 208, 1);
    ShutterArticle* last = article<ShutterArticle>(3, ENEMY_SHUTTER_ARTICLE, 1);
    // At z -800 the fixed line would clear m_bBeforeShutter. On this stage only m_bShutterSide
    // follows the objects.
    TestEnemy* e = create(ENEMY_CREATE_SHUTTER_LINE | ENEMY_CREATE_BEFORE_SHUTTER, point(1, 0, -800));
    frame();
    EXPECT_EQ(e->m_bShutterSide, 1);
    EXPECT_EQ(e->m_bBeforeShutter, 1) << "left as it was";
    EXPECT_EQ(first->asked, 1);
    EXPECT_EQ(last->asked, 1);
    EXPECT_EQ(other->asked, 0);
    EXPECT_EQ(last->lastKind, 1);
    EXPECT_TRUE(near3(last->asker, 1, 0, -800));
    // Both shutter objects are asked and the later answer overwrites the earlier one, so swapping
    // the sides turns the result from 1 to 0.
    first->side = 1;
    last->side = 0;
    frame();
    EXPECT_EQ(e->m_bShutterSide, 0);
    delete game;
    EXPECT_EQ(pGameMgr, nullptr);
}

// ---- pattern animation

TEST_F(EnemyRideTest, PatternAnimationStepsTheFirstDisplayObjectThroughTheList) {
    HyObject3D* list[3];
    for (int i = 0; i < 3; i++) {
        list[i] = CDataManager::DuplicateObject3D(kBank, i);
        ASSERT_NE(list[i], nullptr);
    }
    TestEnemy* e = create();
    HyObject3D* own = e->m_pDispObj[0];
    e->PatAnimStart(list, 3, 0.5f);
    // The rate of 0.5 gives positions 0, 0.5, 1, 1.5, 2, 2.5 and 3. The whole part picks the
    // model, so each one shows for two frames, and 3 wraps back to the first.
    const int want[] = {0, 0, 1, 1, 2, 2, 0};
    for (int f = 0; f < 7; f++) {
        frame();
        EXPECT_EQ(e->m_pDispObj[0], list[want[f]]) << f;
        EXPECT_EQ(e->m_pMotionObj, list[want[f]]) << f;
        // The three models have 2, 3 and 4 nodes, so the count shows that the shots are rebuilt at
        // each change of model.
        EXPECT_EQ(e->m_pMatShot->nodeCount, want[f] + 2) << "shots for the model shown";
    }
    EXPECT_EQ(e->m_pPatSaveObj, own);
    e->PatAnimRestore();
    EXPECT_EQ(e->m_pDispObj[0], own);
    EXPECT_EQ(e->m_pMotionObj, own);
    EXPECT_EQ(e->m_pMatShot->nodeCount, kChainNodes);
    EXPECT_EQ(e->m_pPatSaveObj, nullptr);
    // Deleted while animating, the enemy releases its own object, not the list's.
    e->PatAnimStart(list, 3, 0.5f);
    frames(3);
    ASSERT_EQ(e->m_pDispObj[0], list[1]);
    delete e;
    // The test owns the list and destroys it here. Had the enemy destroyed the model it was
    // showing, list[1] would be destroyed twice.
    for (HyObject3D* obj : list) {
        obj->Destroy();
    }
}

TEST_F(EnemyRideTest, PatternAnimationOfNoModelsDoesNothing) {
    HyObject3D* none[1] = {nullptr};
    TestEnemy* e = create();
    HyObject3D* own = e->m_pDispObj[0];
    e->PatAnimStart(none, 0, 1.0f);
    EXPECT_EQ(e->m_bPatAnim, 0);
    // Switched on by hand with an empty list.
    e->m_bPatAnim = 1;
    e->m_ppPatObj = none;
    e->m_iPatNum = 0;
    // An empty list has no index to wrap to, so the step has to leave the model, the saved object
    // and the index untouched.
    frames(2);
    EXPECT_EQ(e->m_pDispObj[0], own);
    EXPECT_EQ(e->m_pPatSaveObj, nullptr);
    EXPECT_EQ(e->m_iPatNo, 0);
}

}  // namespace
