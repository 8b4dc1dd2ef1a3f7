// Vehicles with model objects on the headless display: the train's mount
// points, moving collision, arrival and departure; the second train; the road
// vehicles' channels, draw matrix, effects and moving collision; the player
// car's attack, capsule, parameters and shake; breaking parts by hits through
// the attack collision manager; leaving the mount table; the train's draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "graphics/hy_camera.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/game/vehicle_fixture.h"
#include "utility/vuzurara/ack_trunk.h"
// After the game headers: the X11 headers it brings define names they use.
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace vehicletest;

// The camera hook is a plain function pointer, which cannot carry a fixture, so the position lives
// in a global that SetUp fills before it installs cameraAt.
KfVectorNNGL g_camera;
int cameraAt(KfVectorNNGL* out)
{
    *out = g_camera;
    return 1;
}

// Builds the display, the banks and the world in that order, since vehicles take their models and
// motions from loaded banks and draw into the display's environments. TearDown undoes it in
// reverse. A test that changes what the banks hold must do so before SetUp runs.
class VehicleDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // A fatal assertion in a called function returns from that function alone; the wrapper
        // also stops SetUp, so the steps below do not run on a half-built display.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(VEHICLE_BANK_STAGE03, bank280());
        banks_.write(VEHICLE_BANK_ZBOSS, bank281());
        banks_.write(VEHICLE_BANK_CAR, bank289(breakMotions_));
        banks_.write(arttest::kStageEffectBank, effectBank());
        for (int bank : {int(VEHICLE_BANK_STAGE03), int(VEHICLE_BANK_ZBOSS), int(VEHICLE_BANK_CAR),
                         arttest::kStageEffectBank})
            arttest::Banks::load(bank);
        ASSERT_EQ(CDataManager::GetObject3DNum(VEHICLE_BANK_ZBOSS), 60);
        ASSERT_EQ(CDataManager::GetObject3DNum(VEHICLE_BANK_CAR), 9);
        w_ = std::make_unique<VehicleWorld>();
        ASSERT_EQ(w_->world.mgr->SetVodozuviData(arttest::kStageEffectBank, 0, 1), 1);
        savedCamera_ = g_pfnAttackColliGetCamPosition;
        g_camera = KfVectorPoint(0, 0, -200);
        g_pfnAttackColliGetCamPosition = cameraAt;
    }
    void TearDown() override
    {
        g_pfnAttackColliGetCamPosition = savedCamera_;
        // The world goes while the banks and the display still exist, because its vehicles hold
        // models, motions and effects taken from them.
        w_.reset();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    template <class T>
    T* vehicle(int type, int variant = 0, KfVectorNNGL at = KfVectorPoint(0, 0, 0), int id = 300)
    {
        // Every record made here names the stage 03 bank. Two vehicles alive together need
        // different ids, since articles are looked up by id for mounting and killing.
        SArticleCreateParam p = vehicleRecord(type, variant, VEHICLE_BANK_STAGE03, 0, id);
        p.pos[0] = at.x;
        p.pos[1] = at.y;
        p.pos[2] = at.z;
        T* v = w_->create<T>(p);
        // ASSERT cannot be used in a function that returns a value, so a failed creation is
        // recorded here and the callers check the pointer themselves.
        EXPECT_NE(v, nullptr);
        if (v != nullptr) {
            EXPECT_NE(v->GetObj(0), nullptr);
        }
        return v;
    }
    // A line along +z through (x, y) from z0 to z1: 1 when the background stops it.
    static int lineZ(float x, float y, float z0, float z1)
    {
        // The second vector is the whole way from start to end, not a unit direction, so the line
        // stops at z1: from -750 to -630 it is 120 long.
        IzCollisionLine l = {KfVectorPoint(x, y, z0), KfVectorDirection(0, 0, z1 - z0)};
        return CBgColliMgr::CheckCollision(&l, 0, eColOrder(1), 0);
    }
    static KfVectorNNGL translation(const KfMatrixNNGL& m) { return KfVectorPoint(m.m[12], m.m[13], m.m[14]); }
    static void expectAt(const KfMatrixNNGL& m, float x, float y, float z)
    {
        EXPECT_NEAR(m.m[12], x, 1e-3f);
        EXPECT_NEAR(m.m[13], y, 1e-3f);
        EXPECT_NEAR(m.m[14], z, 1e-3f);
    }
    // A shot of the player along +z at the point.
    void shoot(int type, int player, const KfVectorNNGL& at)
    {
        const CAttackRequest r =
            CAttackRequest::Line(type, player, KfVectorPoint(at.x, at.y, at.z - 100), KfVectorDirection(0, 0, 1));
        w_->atk->ReqAttack(&r);
        // ReqAttack queues the request and Scan carries it out, so the hit has been delivered when
        // the helper returns.
        w_->atk->Scan();
    }
    void sphere(const KfVectorNNGL& at)
    {
        const CAttackRequest r = CAttackRequest::Sphere(0, at, 1.0f, 1);
        w_->atk->ReqAttack(&r);
        w_->atk->Scan();
    }
    // Gives a point to aim at from the capsule as it stands now, so callers run Pre first and must
    // ask again once the vehicle has moved.
    static KfVectorNNGL mid(const IzCollisionCapsule& c)
    {
        return KfVectorPoint((c.start.x + c.end.x) / 2, (c.start.y + c.end.y) / 2, (c.start.z + c.end.z) / 2);
    }
    int hitsOf(int player) { return w_->players->players[player]->hits[w_->players->players[player]->ScoreSlot()]; }

    bool breakMotions_ = true;
    arttest::Banks banks_;
    std::unique_ptr<VehicleWorld> w_;
    AttackColliCamPosFn savedCamera_ = nullptr;
};

TEST_F(VehicleDisplayTest, TrainMountPointsFollowTheCarsAndTheCollisionRidesCar3)
{
    CTRAIN01* t = vehicle<CTRAIN01>(ARTICLE_TYPE_TRAIN01, 0, KfVectorPoint(10, 0, 0));
    ASSERT_NE(t, nullptr);
    ASSERT_NE(t->m_CarObj, nullptr);
    ASSERT_NE(t->m_RearObj, nullptr);
    EXPECT_EQ(t->m_CarObj->GetDrawState().duplicate, 0u);
    EXPECT_EQ(t->m_RearObj->GetDrawState().duplicate, 0u);
    expectAt(t->GetMountMatrix(0), 10, 0, 0);
    // Mount number -1 gives the same place as 0. The cars stand 230 apart behind the lead, so
    // mount 3 is at -3 * 230 = -690.
    expectAt(t->GetMountMatrix(-1), 10, 0, 0);
    expectAt(t->GetMountMatrix(3), 10, 0, -690);
    EXPECT_EQ(t->IsEnd(), 0);

    // The collision starts at the train and follows car 3 from the first Pre.
    EXPECT_EQ(lineZ(10, 5, -50, 50), 1);
    w_->world.system.ExecPre();
    EXPECT_EQ(lineZ(10, 5, -50, 50), 0);
    EXPECT_EQ(lineZ(10, 5, -750, -630), 1);
    // Also while paused.
    w_->pause(true);
    // The pause stops the motion, but the collision must still follow a changed position, or the
    // train would leave a wall behind at its old place.
    t->m_Position.x = 50;
    w_->world.system.ExecPre();
    EXPECT_EQ(lineZ(50, 5, -750, -630), 1);
    EXPECT_EQ(lineZ(10, 5, -750, -630), 0);
    w_->pause(false);
}

TEST_F(VehicleDisplayTest, TrainReachesWhileTheFirstArticle182IsOpen)
{
    CTRAIN01* t = vehicle<CTRAIN01>(ARTICLE_TYPE_TRAIN01);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsReach(0), 0) << "no article 182";
    ASSERT_EQ(w_->world.create(TRAIN01_DOOR_ID), 1);
    // The train was created first and holds slot 0, so this article takes slot 1 and the second
    // one slot 2.
    CArticleBase* first = w_->world.mgr->m_Slot[1];
    ASSERT_NE(first, nullptr);
    first->m_ParamB = 3;
    EXPECT_EQ(t->IsReach(0), 0);
    first->m_ParamB = TRAIN01_DOOR_OPEN;
    EXPECT_EQ(t->IsReach(5), 1);
    // A second article 182 is not read.
    ASSERT_EQ(w_->world.create(TRAIN01_DOOR_ID), 1);
    // The second article is not open while the first is, then the values are swapped; the answer
    // follows the first in both cases, so the search stops at the first match.
    w_->world.mgr->m_Slot[2]->m_ParamB = 3;
    EXPECT_EQ(t->IsReach(0), 1);
    first->m_ParamB = 3;
    w_->world.mgr->m_Slot[2]->m_ParamB = TRAIN01_DOOR_OPEN;
    EXPECT_EQ(t->IsReach(0), 0);
}

TEST_F(VehicleDisplayTest, TrainDepartsOnceAndHoldsTheLastFrameWithItsEffect)
{
    CTRAIN01* t = vehicle<CTRAIN01>(ARTICLE_TYPE_TRAIN01, 0, KfVectorPoint(10, 0, 0));
    ASSERT_NE(t, nullptr);
    // Idle: nothing runs.
    t->Main();
    EXPECT_EQ(t->m_MotionCtrl.m_Motion[0], nullptr);
    EXPECT_EQ(t->m_Vodozuvi.m_Trunk[0], nullptr);

    t->Message(VEHICLE_MSG_DEPART, 0);
    ASSERT_NE(t->m_MotionCtrl.m_Motion[0], nullptr);
    EXPECT_EQ(t->m_MotionCtrl.m_Loop[0], 0);
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], 0.0f);
    AckTrunk* trunk = t->m_Vodozuvi.m_Trunk[0];
    ASSERT_NE(trunk, nullptr);
    EXPECT_EQ(trunk->trunkNo, unsigned(TRAIN01_EFFECT));
    auto* coordinate = static_cast<SpkCordinateObject*>(t->m_Vodozuvi.m_Coordinate[0]);
    ASSERT_NE(coordinate, nullptr);
    EXPECT_NE(coordinate->drawObject, nullptr) << "bound to the lead model";
    EXPECT_EQ(coordinate->nodeMatrixTable, nullptr);

    for (int i = 0; i < 10; i++)
        t->Main();
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], 10.0f);
    expectAt(t->GetMountMatrix(0), 20, 0, 0);  // node 0 moved 10 along x
    EXPECT_NE(coordinate->nodeMotion, nullptr);
    // Eighty Mains in total exceed the motion's 60 frames; the frame stays at the end and the
    // train at x 10 + 60 = 70 instead of wrapping.
    for (int i = 0; i < 70; i++)
        t->Main();
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], kMotionEnd) << "played once, held at the end";
    expectAt(t->GetMountMatrix(0), 70, 0, 0);
    // Paused: no step.
    t->Message(VEHICLE_MSG_DEPART, 0);
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], 0.0f) << "the second message restarts the motion";
    // A repeated message keeps the running trunk, so a second departure neither stacks another
    // effect nor loses the first.
    EXPECT_EQ(t->m_Vodozuvi.m_Trunk[0], trunk) << "but not the effect";
    EXPECT_EQ(t->m_Vodozuvi.m_Coordinate[0], coordinate);
    w_->pause(true);
    t->Main();
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], 0.0f);
    w_->pause(false);

    t->Kill();
    EXPECT_EQ(t->m_Vodozuvi.m_Num, 0);
    EXPECT_TRUE(t->IsKilled());
}

TEST_F(VehicleDisplayTest, SecondTrainReachesFromMessage1AndGivesItsMountMatrix)
{
    CTRAIN02* t = vehicle<CTRAIN02>(ARTICLE_TYPE_TRAIN02, 0, KfVectorPoint(0, 0, 5));
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->IsReach(0), 0);
    t->Main();
    EXPECT_EQ(t->m_MotionCtrl.m_Motion[0], nullptr);
    t->Message(VEHICLE_MSG_DEPART, 0);
    // This train needs no article 182: the departure message alone makes it report reached, and
    // the end of the motion does not take that back.
    EXPECT_EQ(t->IsReach(0), 1);
    ASSERT_NE(t->m_MotionCtrl.m_Motion[0], nullptr);
    for (int i = 0; i < 100; i++)
        t->Main();
    EXPECT_FLOAT_EQ(t->m_MotionCtrl.m_Frame[0], kMotionEnd);
    EXPECT_EQ(t->IsReach(0), 1);
    // Node 1 moved 60 up.
    expectAt(t->GetMountMatrix(0), 0, 60, 5);
    float out[16] = {};
    t->GetParam(VEHICLE_PARAM_MOUNT_MATRIX, nullptr, out);
    const KfMatrixNNGL m = t->GetMountMatrix(7);
    EXPECT_EQ(std::memcmp(out, m.m, sizeof(out)), 0);
    float untouched[16] = {};
    t->GetParam(1, nullptr, untouched);
    // Element 15 of a placement matrix is 1, so a 0 here shows that parameter 1 wrote nothing.
    EXPECT_EQ(untouched[15], 0.0f);
}

TEST_F(VehicleDisplayTest, ChannelsWrapWhenLoopingAndClampOtherwise)
{
    CCAR01* c = vehicle<CCAR01>(ARTICLE_TYPE_CAR01, 8);
    ASSERT_NE(c, nullptr);
    c->Message(CAR_MSG_PATH, kPathEntry);
    ASSERT_NE(c->m_MotionCtrl.m_Motion[0], nullptr);
    ASSERT_EQ(c->m_MotionCtrl.m_Loop[1], 1);
    c->m_MotionCtrl.m_Frame[1] = 63.0f;  // + 2 a Pre: 65, 5 past the end
    c->m_MotionCtrl.m_Frame[0] = 64.0f;  // + 1: 65
    // Both channels land on 65 with an end of 60. The looping one keeps the excess, 65 - 60 = 5;
    // the other is cut to 60. The draw matrix then shows both: x 60 from the path, y 5 from the
    // running motion.
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(1), 5.0f);
    EXPECT_FLOAT_EQ(c->Frame(0), kMotionEnd);
    expectAt(c->m_DrawMatrix, 60, 5, 0);
}

TEST_F(VehicleDisplayTest, RoadVehicleDrawMatrixChannelsAndCollision)
{
    CCAR01* c = vehicle<CCAR01>(ARTICLE_TYPE_CAR01, 8, KfVectorPoint(100, 0, 0));
    CCAR01* placed = vehicle<CCAR01>(ARTICLE_TYPE_CAR01, 11, KfVectorPoint(-100, 0, 0), 301);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(placed, nullptr);
    EXPECT_NE(c->m_IntactObj, nullptr);
    EXPECT_NE(c->m_BreakingObj, nullptr);
    EXPECT_NE(c->m_BrokenObj, nullptr);
    EXPECT_EQ(placed->m_IntactObj, nullptr);
    ASSERT_NE(c->m_MotionCtrl.m_Motion[1], nullptr) << "the running motion from construction";
    // The collision starts at the position.
    EXPECT_EQ(lineZ(100, 5, -50, 50), 1);

    w_->world.system.ExecPre();
    // Channel 1 +2 a Pre: variant 8 stands at L(channel 1) alone, variant 11
    // at its position.
    EXPECT_FLOAT_EQ(c->Frame(1), 2.0f);
    // The record's x of 100 is dropped: variant 8 takes its place from the motion alone, so its
    // collision jumps from x 100 to x 0 on the first Pre.
    expectAt(c->m_DrawMatrix, 0, 2, 0);
    expectAt(placed->m_DrawMatrix, -100, 2, 0);
    EXPECT_EQ(lineZ(100, 5, -50, 50), 0) << "the collision follows the draw matrix";
    EXPECT_EQ(lineZ(0, 5, -50, 50), 1);

    // Message 9: the path at once, channel 0 +1 per rebuild.
    c->Message(CAR_MSG_PATH, kPathEntry);
    // The message rebuilds the matrix once, which steps both channels by 1, so channel 1 goes from
    // 2 to 3. A Pre steps channel 1 by 2 and channel 0 by 1, giving 5 and 2 afterwards.
    EXPECT_FLOAT_EQ(c->Frame(0), 1.0f);
    EXPECT_FLOAT_EQ(c->Frame(1), 3.0f);
    expectAt(c->m_DrawMatrix, 1, 3, 0);
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(0), 2.0f);
    EXPECT_FLOAT_EQ(c->Frame(1), 5.0f);
    expectAt(c->m_DrawMatrix, 2, 5, 0);
    // Paused: nothing moves.
    w_->pause(true);
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(1), 5.0f);
    w_->pause(false);
    EXPECT_EQ(c->GetMountMatrix(4).m[12], c->m_DrawMatrix.m[12]);
}

TEST_F(VehicleDisplayTest, VariantsStartTheirEffects)
{
    struct Case {
        int variant;
        int atStart;  // trunk number, -1 none
        int onPath;
    };
    // Variant 10 has its effect from construction and the path message leaves it at trunk 3; 11
    // and 12 get theirs with the path. Variants 8 and 0 check that the message alone starts
    // nothing.
    const Case cases[] = {{8, -1, -1}, {10, 3, 3}, {11, -1, 2}, {12, -1, 1}, {0, -1, -1}};
    int id = 300;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.variant);
        CCAR01* c = vehicle<CCAR01>(ARTICLE_TYPE_CAR01, k.variant, KfVectorPoint(0, 0, 0), id++);
        ASSERT_NE(c, nullptr);
        AckTrunk* t = c->m_Vodozuvi.m_Trunk[0];
        EXPECT_EQ(t != nullptr ? int(t->trunkNo) : -1, k.atStart);
        c->Message(CAR_MSG_PATH, kPathEntry);
        t = c->m_Vodozuvi.m_Trunk[0];
        EXPECT_EQ(t != nullptr ? int(t->trunkNo) : -1, k.onPath);
    }
}

TEST_F(VehicleDisplayTest, PlayerCarChannelsExtraMotionsAttackAndCapsule)
{
    CPLAYERCAR01* c = vehicle<CPLAYERCAR01>(ARTICLE_TYPE_PLAYERCAR01, 8);
    ASSERT_NE(c, nullptr);
    c->Message(CAR_MSG_PATH, kPathEntry);
    c->m_MotionCtrl.m_Frame[0] = 30.0f;
    c->Pre();
    // Channel 0 is not counted up on this car but set from the camera, so the 30 written before is
    // lost and, with no manager, the frame is 0.
    EXPECT_FLOAT_EQ(c->Frame(0), 0.0f) << "no camera control manager";
    EXPECT_FLOAT_EQ(c->Frame(1), 1.0f) << "once the scale";

    struct Case {
        int msg, entry, loop;
    };
    // The three messages share channel 2, each replacing the motion before it and starting at
    // frame 0. The loop flag depends on the message: 1 for the first, 0 for the other two.
    for (const Case& k : {Case{CAR_MSG_EXTRA_LOOP, CAR_EXTRA_MOTION_LOOP, 1}, Case{CAR_MSG_EXTRA_A, CAR_EXTRA_MOTION_A, 0},
                          Case{CAR_MSG_EXTRA_B, CAR_EXTRA_MOTION_B, 0}}) {
        c->Message(k.msg, 0);
        EXPECT_EQ(c->m_MotionCtrl.m_MotionID[2][1], k.entry);
        EXPECT_EQ(c->m_MotionCtrl.m_Loop[2], k.loop);
        EXPECT_FLOAT_EQ(c->Frame(2), 0.0f);
    }
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(2), 1.0f);
    // Path at 0, extra 1 along z, running 2 up.
    expectAt(c->m_DrawMatrix, 0, 2, 1);

    // The attack queues a sphere of radius 15 at draw matrix x (0, 10, 10).
    w_->atk->m_Requests.clear();
    c->Pre();
    EXPECT_TRUE(w_->atk->m_Requests.empty());
    c->Message(CAR_MSG_ATTACK_ON, 0);
    c->Pre();
    ASSERT_EQ(w_->atk->m_Requests.size(), 1u);
    // Points into the request list, so it may not be read after the list is cleared below.
    const CAttackRequest& r = w_->atk->m_Requests[0];
    EXPECT_EQ(r.type, ATKTYPE_SPHERE);
    EXPECT_EQ(r.player, -1);
    EXPECT_EQ(r.done, 0);
    EXPECT_FLOAT_EQ(r.u.f[3], PLAYERCAR_ATTACK_RADIUS);
    EXPECT_EQ(r.u.i[4], 1);
    const KfVectorNNGL at = translation(c->m_DrawMatrix);
    EXPECT_FLOAT_EQ(r.u.f[0], at.x);
    // The draw matrix has no rotation here, so the offset (0, 10, 10) can be added to its
    // translation directly.
    EXPECT_FLOAT_EQ(r.u.f[1], at.y + 10);
    EXPECT_FLOAT_EQ(r.u.f[2], at.z + 10);
    c->Message(CAR_MSG_ATTACK_OFF, 0);
    w_->atk->m_Requests.clear();
    c->Pre();
    EXPECT_TRUE(w_->atk->m_Requests.empty());

    // The capsule follows the draw matrix, also while paused.
    c->m_DrawMatrix.m[12] = 40.0f;
    // The pause keeps Pre from rebuilding the draw matrix, which would overwrite the 40 written by
    // hand. The capsule is still recomputed: its ends lie at x 43.75 and 36.25.
    w_->pause(true);
    c->Pre();
    w_->pause(false);
    EXPECT_FLOAT_EQ(c->m_Capsule.start.x, 40 + 3.75f);
    EXPECT_FLOAT_EQ(c->m_Capsule.end.x, 40 - 3.75f);
    EXPECT_NEAR(c->m_Capsule.start.y, c->m_DrawMatrix.m[13] + 11.447f, 1e-4f);
    EXPECT_FLOAT_EQ(c->m_Capsule.radius, PLAYERCAR_CAPSULE_RADIUS);
}

TEST_F(VehicleDisplayTest, PlayerCarParametersAndShake)
{
    CPLAYERCAR01* c = vehicle<CPLAYERCAR01>(ARTICLE_TYPE_PLAYERCAR01, 0);
    ASSERT_NE(c, nullptr);
    KfUnitMatrix(&c->m_DrawMatrix);
    c->m_DrawMatrix.m[12] = 10.0f;
    KfVectorNNGL p = KfVectorPoint(13, 4, 0);
    p.w = 7.0f;
    // The distance replaces x of the point passed in: from (10, 0, 0) to (13, 4, 0) it is the
    // length of (3, 4, 0), 5. The other components are left as they were.
    c->GetParam(VEHICLE_PARAM_DISTANCE, &p, nullptr);
    EXPECT_FLOAT_EQ(p.x, 5.0f);
    EXPECT_FLOAT_EQ(p.y, 4.0f);
    EXPECT_FLOAT_EQ(p.z, 0.0f);
    EXPECT_FLOAT_EQ(p.w, 7.0f);
    // The angle of the point in the car's frame: ahead (+z) 0, to +x a quarter.
    struct Case {
        float x, z;
        int angle;
    };
    // Relative to the car at x 10 the points are (0, 5) and (5, 0) in x and z. A full turn is
    // 0x10000, so a quarter is 0x4000.
    for (const Case& k : {Case{10, 5, 0}, Case{15, 0, 0x4000}}) {
        KfVectorNNGL q = KfVectorPoint(k.x, 0, k.z);
        // Starts at -1, which masks to 0xFFFF and matches neither expected angle if nothing is
        // written.
        int angle = -1;
        c->GetParam(VEHICLE_PARAM_ANGLE, &q, &angle);
        EXPECT_EQ(angle & 0xFFFF, k.angle) << k.x << "," << k.z;
    }
    int untouched = 77;
    c->GetParam(5, &p, &untouched);
    EXPECT_EQ(untouched, 77);

    // Message 12 shakes the camera when the manager exists.
    c->Message(CAR_MSG_SHAKE, 0);
    // The message before this ran without a manager and must be accepted; the same message is then
    // repeated with one and fills its work.
    CCamCtrlMgr* cam = new_CamCtrlMgr(w_->world.root);
    ASSERT_NE(cam, nullptr);
    c->Message(CAR_MSG_SHAKE, 0);
    const CCamCtrlMgr::CamCtrlWork* work = cam->currentWork;
    EXPECT_EQ(work->shakeOn, 1);
    EXPECT_FLOAT_EQ(work->shakeAmp.x, 0.0f);
    EXPECT_FLOAT_EQ(work->shakeAmp.y, 0.8f);
    EXPECT_FLOAT_EQ(work->shakeAmp.z, 0.0f);
    EXPECT_FLOAT_EQ(work->shakeAmp.w, 1.0f);
    EXPECT_FLOAT_EQ(work->shakeLength, 30.0f);
    EXPECT_EQ(work->shakeRoll, 0);
    EXPECT_EQ(work->shakeType, 2);
    EXPECT_FLOAT_EQ(work->shakeDelay, 0.0f);
    // Channel 0 shows the camera motion's frame while that motion's bank is
    // loaded, else 0.
    c->Message(CAR_MSG_PATH, kPathEntry);
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(0), 0.0f) << "no camera motion";
    HyCameraMotion* motion = new HyCameraMotion(nullptr);
    motion->SetFrame(17.0f);
    cam->currentWork->motion = motion;
    cam->currentWork->motionBank = VEHICLE_BANK_CAR;
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(0), 17.0f);
    EXPECT_NEAR(c->m_DrawMatrix.m[12], 17.0f, 1e-3f) << "the path stands at that frame";
    cam->currentWork->motionBank = VEHICLE_BANK_CAR + 1;  // not loaded
    c->Pre();
    EXPECT_FLOAT_EQ(c->Frame(0), 0.0f);
    // The manager's pointer is cleared before the motion is destroyed, so it is not left pointing
    // at a destroyed object.
    cam->currentWork->motion = nullptr;
    motion->Destroy();
}

TEST_F(VehicleDisplayTest, TrailerBreaksByHitsAndKeepsItsCollision)
{
    CTRAILER01* t = vehicle<CTRAILER01>(ARTICLE_TYPE_TRAILER01, 8);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->kind, COLLI_KIND_OBJ_CAPSULE);
    ASSERT_EQ(w_->atk->m_List.size(), 1u);
    EXPECT_EQ(w_->atk->m_List[0], static_cast<CCharaCollision*>(t));
    EXPECT_FLOAT_EQ(t->m_Capsule.radius, TRAILER_HIT_RADIUS);
    t->Pre();
    // Draw matrix (0, 2, 0): the sphere at (0, 21, 25).
    const KfVectorNNGL centre = mid(t->m_Capsule);
    EXPECT_NEAR(centre.y, 21.05f, 1e-4f);
    EXPECT_FLOAT_EQ(centre.z, 25.0f);

    const int before = hitsOf(0);
    shoot(ATKTYPE_FICTITIOUS, 0, centre);
    EXPECT_FALSE(t->IsBroken()) << "a fictitious shot";
    // A sphere hit carries no part: broken, no message.
    sphere(centre);
    ASSERT_TRUE(t->IsBroken());
    EXPECT_EQ(hitsOf(0), before);
    ASSERT_NE(t->m_BreakMotion, nullptr);
    EXPECT_EQ(t->m_BreakingObj->GetDrawState().motion, t->m_BreakMotion);
    // Unlike the player's car, which is disabled when it breaks, the trailer can still be reached
    // by a shot, so the later one tests the broken state itself.
    EXPECT_EQ(t->disabled, 0) << "the trailer's collision stays enabled";

    // The break plays (frames 0 to 10) and the breaking part then leaves.
    HyObject3D* broken = t->m_BrokenObj;
    // The break motion starts at frame 0 and steps by 1 a Pre; nine steps reach 9, and the tenth
    // reaches the end at 10 and removes the breaking part.
    for (int i = 0; i < 9; i++)
        t->Pre();
    EXPECT_NE(t->m_BreakingObj, nullptr);
    EXPECT_FLOAT_EQ(t->m_BreakFrame, 9.0f);
    t->Pre();
    EXPECT_EQ(t->m_BreakingObj, nullptr);
    EXPECT_EQ(t->m_BreakFinished, 1);
    EXPECT_EQ(t->m_BrokenObj, broken);
    // A second hit does nothing.
    shoot(ATKTYPE_LINE, 0, mid(t->m_Capsule));
    EXPECT_EQ(hitsOf(0), before);

    // Drawn broken: object 0 and the broken part.
    const int drawn = g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW)->GetEntryCount();
    t->Draw();
    EXPECT_EQ(g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW)->GetEntryCount(), drawn + 2);
    HySystemEndFrame();
}

TEST_F(VehicleDisplayTest, PlayerShotBreaksTheGlassReportsItAndDisablesTheCar)
{
    CPLAYERCAR01* c = vehicle<CPLAYERCAR01>(ARTICLE_TYPE_PLAYERCAR01, 8);
    CTRAILER01* other = vehicle<CTRAILER01>(ARTICLE_TYPE_TRAILER01, 0, KfVectorPoint(0, 0, 0), 301);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(other->m_BreakingObj, nullptr);
    c->Pre();
    const int before = hitsOf(0);
    shoot(ATKTYPE_FICTITIOUS, 0, mid(c->m_Capsule));
    EXPECT_FALSE(c->IsBroken());
    shoot(ATKTYPE_LINE, 0, mid(c->m_Capsule));
    ASSERT_TRUE(c->IsBroken());
    EXPECT_EQ(hitsOf(0), before + 1) << "player 0 told of the hit";
    EXPECT_EQ(c->disabled, 1);
    // The car's collision is now disabled, so the manager would not deliver a hit. Calling the
    // method directly shows that it ignores a hit on a broken car by itself; the shot after it
    // goes the normal way.
    HitMsgParam again = {};
    again.part = 0;
    c->ColliHitMsg(&again);
    EXPECT_EQ(hitsOf(0), before + 1);
    shoot(ATKTYPE_LINE, 0, mid(c->m_Capsule));
    EXPECT_EQ(hitsOf(0), before + 1);

    // BreakGlass by message on a car without a breaking part does nothing.
    CPLAYERCAR01* plain = vehicle<CPLAYERCAR01>(ARTICLE_TYPE_PLAYERCAR01, 0, KfVectorPoint(50, 0, 0), 302);
    ASSERT_NE(plain, nullptr);
    plain->Message(CAR_MSG_BREAK_GLASS, 0);
    EXPECT_FALSE(plain->IsBroken());
    EXPECT_EQ(plain->disabled, 0);
}

class VehicleNoBreakMotionTest : public VehicleDisplayTest {
protected:
    // The flag is set in the constructor because SetUp builds the car bank from it; a change made
    // in the test body would come too late.
    VehicleNoBreakMotionTest() { breakMotions_ = false; }
};

TEST_F(VehicleNoBreakMotionTest, ABreakWithoutItsMotionFinishesAtOnce)
{
    CPLAYERCAR01* c = vehicle<CPLAYERCAR01>(ARTICLE_TYPE_PLAYERCAR01, 10);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->m_BreakingObj, nullptr);
    // Variant 10 has a breaking part but the bank has no motion for it. The break must then remove
    // the part and set m_BreakFinished within the message, or the part would wait for an end frame
    // that cannot come.
    c->Message(CAR_MSG_BREAK_GLASS, 0);
    EXPECT_TRUE(c->IsBroken());
    EXPECT_EQ(c->m_BreakMotion, nullptr);
    EXPECT_EQ(c->m_BreakingObj, nullptr);
    EXPECT_EQ(c->m_BreakFinished, 1);
    EXPECT_EQ(c->disabled, 1);
    c->Pre();
    EXPECT_EQ(c->m_BreakFinished, 1);
}

TEST_F(VehicleDisplayTest, VehiclesLeaveTheMountTableAndDestroyTheirCollision)
{
    const int types[] = {ARTICLE_TYPE_TRAIN01, ARTICLE_TYPE_TRAIN02, ARTICLE_TYPE_CAR01, ARTICLE_TYPE_TRAILER01,
                         ARTICLE_TYPE_PLAYERCAR01};
    for (int type : types) {
        SCOPED_TRACE(type);
        const size_t meshes = CBgColliMgr::ms_pList.size();
        CMountObj* v = vehicle<CMountObj>(type, 8, KfVectorPoint(0, 0, 0), 400);
        ASSERT_NE(v, nullptr);
        // The second train brings no background collision of its own; the other types add one
        // mesh.
        EXPECT_EQ(CBgColliMgr::ms_pList.size(), meshes + (type == ARTICLE_TYPE_TRAIN02 ? 0u : 1u));
        EXPECT_EQ(ArticleMgr_GetMountObject(400), v);
        v->RideOn();
        v->RideOn();
        v->RideOff();
        EXPECT_EQ(v->RideGetNum(), 1);
        EXPECT_EQ(v->GetMountNo(3), 3);
        ASSERT_EQ(ArticleMgr_KillArticleFromID(400), 1);
        w_->world.cleanUp();
        // Checked after cleanUp, which completes the kill; from then on no mount slot may keep a
        // pointer to the destroyed vehicle.
        EXPECT_EQ(ArticleMgr_GetMountObject(400), nullptr);
        for (CMountObj* e : w_->world.mgr->m_Mount)
            EXPECT_EQ(e, nullptr);
        EXPECT_EQ(CBgColliMgr::ms_pList.size(), meshes);
        // Entries may be set to null in place instead of erased, so a list of null pointers counts
        // as empty.
        EXPECT_TRUE(w_->atk->m_List.empty() ||
                    std::all_of(w_->atk->m_List.begin(), w_->atk->m_List.end(),
                                [](CCharaCollision* h) { return h == nullptr; }));
    }
}

TEST_F(VehicleDisplayTest, TrainDrawsTheLeadModelAndFourCarsAlongItsAxis)
{
    CTRAIN01* t = vehicle<CTRAIN01>(ARTICLE_TYPE_TRAIN01, 0, KfVectorPoint(10, 2, 0));
    ASSERT_NE(t, nullptr);
    HyEnv* env = g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW);
    const int before = env->GetEntryCount();
    t->Draw();
    ASSERT_EQ(env->GetEntryCount(), before + 5);
    const float z[4] = {0, -230, -460, -690};
    for (int i = 0; i < 4; i++) {
        HySpkEnvEntry* e = env->GetEntry(before + 1 + i);
        ASSERT_NE(e->GetWorldMatrix(), nullptr);
        EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[12], 10.0f) << i;
        EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[13], 2.0f) << i;
        EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[14], z[i]) << i;
        // The last car uses the rear object; the comparison after the loop makes sure that the two
        // models differ, since otherwise this check could not tell them apart.
        const HyObject3D* car = i == 3 ? t->m_RearObj : t->m_CarObj;
        EXPECT_EQ(static_cast<HyEnvEntryModel*>(e->data)->state.model, car->GetDrawState().model) << i;
    }
    EXPECT_NE(t->m_RearObj->GetDrawState().model, t->m_CarObj->GetDrawState().model);
    HySystemEndFrame();
}

}  // namespace
