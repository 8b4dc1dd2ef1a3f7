// Camera and light spangles playing into the current environment, the
// direction-to-angles helper and the projection of world points to pixels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/Camera/nncamera.h"
#include "model/Light/nnlight.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Node/nnmotion.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_spangle_camera.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// Leaves w unchecked; a test that cares about it compares it separately.
void ExpectVector(const SpVector& v, float x, float y, float z, float tolerance = 1e-3f)
{
    EXPECT_NEAR(v.x, x, tolerance);
    EXPECT_NEAR(v.y, y, tolerance);
    EXPECT_NEAR(v.z, z, tolerance);
}

// Gives each test its own current environment with a camera and two light records, plus camera
// data at (0, 0, 10) looking at the origin. The spangles reach the environment through the global
// _gpCurrentEnv, so the previous pointer is saved and put back.
class SpangleCameraTest : public KitHeapTest {
protected:
    void SetUp() override
    {
        KitHeapTest::SetUp();
        env_ = new SpkEnv(-1, 2);
        ASSERT_NE(env_, nullptr);
        saved_ = _gpCurrentEnv;
        _gpCurrentEnv = env_;
        data_ = {};
        // Angles here are 16-bit fractions of a turn, 0x10000 being a full circle, so 0x2000 is 45
        // degrees.
        data_.fovy = 0x2000;
        data_.aspect = 1.5f;
        data_.znear = 2.0f;
        data_.zfar = 500.0f;
        data_.position = {0, 0, 10};
        data_.target = {0, 0, 0};
        data_.up_vector = {0, 1, 0};
        pointer_ = {NNE_CAMERATYPE_TARGET_UPVECTOR, &data_};
    }
    void TearDown() override
    {
        // The global is restored before the environment is deleted, so it does not point at freed
        // memory.
        _gpCurrentEnv = saved_;
        delete env_;
        KitHeapTest::TearDown();
    }

    SpkEnv* env_ = nullptr;
    SpkEnv* saved_ = nullptr;
    NNS_CAMERA_TARGET_UPVECTOR data_;
    NNS_CAMERAPTR pointer_;
};

// The motion is empty, and ServerExec isn't called, so the values checked come from AttachResource
// alone. The data's target only gives a direction: from z = 10 toward the origin is -z, and 100
// units along it ends at 10 - 100 = -90.
TEST_F(SpangleCameraTest, AttachingSetsTheCameraAHundredUnitsAhead)
{
    NNS_MOTION motion = {};
    SpkEssenceCameraMotion essence;
    ASSERT_EQ(essence.AttachCameraMotionData(&motion, &pointer_), 1);
    SpkSpangleBase* s = SpkSpangleCamera::SetUp();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(std::memcmp(s->tag, "SBCM", 4), 0);
    EXPECT_EQ(s->AttachResource(&essence), 1);
    SpkCamera* c = env_->camera;
    SpVector v;
    c->GetPosition(&v);
    ExpectVector(v, 0, 0, 10);
    c->GetTarget(&v);
    ExpectVector(v, 0, 0, -90);
    c->GetUpVector(&v);
    ExpectVector(v, 0, 1, 0);
    EXPECT_EQ(c->fieldOfView, 0x2000);
    EXPECT_FLOAT_EQ(c->aspect, 1.5f);
    EXPECT_FLOAT_EQ(c->nearClip, 2.0f);
    EXPECT_FLOAT_EQ(c->farClip, 500.0f);
    EXPECT_EQ(c->IsUpdateCamera(), 1);
    delete s;
}

// The matrix turns both points before the target is moved out to 100 units. The position (0, 0,
// 10) lands on (10, 0, 0), the view direction becomes -x, and the target's x is 10 - 100 = -90.
TEST_F(SpangleCameraTest, WorldMatrixPlacesTheCamera)
{
    SpkSpangleCamera s;
    SpMatrix w;
    SpkMatrixUnit(&w);
    SpkMatrixRotateY(&w, 0x4000, nullptr);  // a quarter turn: -z becomes -x
    SpVector position;
    SpVector target;
    const SpVector p(0, 0, 10, 1);
    const SpVector t(0, 0, 0, 1);
    s.CalcMatrixToCamera(&position, &target, &p, &t, &w);
    ExpectVector(position, 10, 0, 0);
    ExpectVector(target, -90, 0, 0);
}

TEST_F(SpangleCameraTest, MotionOfTheTargetOnlyChangesOnlyTheTarget)
{
    // Two linear keys move the target's x from 0 at frame 0 to 10 at frame 10, so the animated x
    // equals the frame number.
    const NNS_KEY_F3 keys[2] = {{0, 0, 0, 0}, {10, 10, 0, 0}};
    NNS_SUBMOTION sub = {0x1C0000, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, 0, 10, 0, 10, 2, 0, keys};
    NNS_MOTION motion = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, &sub};
    SpkEssenceCameraMotion essence;
    ASSERT_EQ(essence.AttachCameraMotionData(&motion, &pointer_), 1);
    SpkSpangleCamera s;
    s.AttachResource(&essence);
    SpkCamera* c = env_->camera;
    // Written after AttachResource, which sets the camera itself, and with values unlike the
    // data's, so any field the motion wrongly overwrote would show.
    c->SetPosition(1, 2, 3);
    c->SetUpVector(0, 0, 1);
    c->fieldOfView = 0x1234;
    c->nearClip = 7.0f;
    for (float frame : {5.0f, 7.5f}) {
        SCOPED_TRACE(frame);
        // The frame has to be set before ServerExec, which evaluates the motion there and writes
        // the camera.
        s.SetMotionFrame(0u, frame);
        s.ServerExec();
        SpVector v;
        c->GetPosition(&v);
        ExpectVector(v, 1, 2, 3);
        c->GetUpVector(&v);
        ExpectVector(v, 0, 0, 1);
        EXPECT_EQ(c->fieldOfView, 0x1234);
        EXPECT_FLOAT_EQ(c->nearClip, 7.0f);
        // The target 100 units from (0, 0, 10) toward the animated target.
        const float tx = frame;
        // The distance from (0, 0, 10) to the animated target. At frame 5 it is sqrt(125), about
        // 11.18, giving a target near (44.72, 0, -79.44). The direction starts from the data's
        // position, not from the (1, 2, 3) set on the camera. One angle step is about 0.0001
        // radian, or 0.01 at 100 units, hence the wider tolerance.
        const float len = std::sqrt(tx * tx + 100.0f);
        c->GetTarget(&v);
        ExpectVector(v, 100.0f * tx / len, 0, 10.0f - 1000.0f / len, 0.05f);  // angles in 16-bit turns
    }
}

TEST_F(SpangleCameraTest, CameraWithoutMotionOrOfAnotherTypeChangesNothing)
{
    SpkSpangleCamera s;
    // Runs with no resource attached, which has to be harmless.
    s.ServerExec();
    NNS_CAMERAPTR rotation = {NNE_CAMERATYPE_ROTATION, &data_};
    SpkEssenceCameraMotion essence;
    essence.AttachCameraMotionData(nullptr, &rotation);
    // Set before AttachResource, so the final check covers both the attach and the ServerExec
    // after it. The attach still returns 1 for a camera type that is not applied.
    env_->camera->SetPosition(4, 5, 6);
    EXPECT_EQ(s.AttachResource(&essence), 1);
    s.ServerExec();
    SpVector v;
    env_->camera->GetPosition(&v);
    ExpectVector(v, 4, 5, 6);
}

// The return value is the turn about x, and r receives the others. Direction (1, 0, 0) needs a
// quarter turn about y, 16384, and none about x; direction (0, 1, 1) needs -8192 about x, an
// eighth of a turn, and none about y.
TEST(SpkVectorToRotation2, TurnsTheZAxisTowardTheDirection)
{
    SpRotation r;
    const SpVector from(1, 1, 1, 1);
    const SpVector to(2, 1, 1, 1);
    EXPECT_EQ(SpkVectorToRotation2(&r, &from, &to), 0);
    EXPECT_EQ(r.y, 16384);
    EXPECT_EQ(r.z, 0);
    EXPECT_EQ(SpkVectorToRotation2(&r, 0.0f, 1.0f, 1.0f), -8192);
    EXPECT_EQ(r.y, 0);
    SpVector d;
    // Takes the end point before the start point, the opposite of the call above. The difference
    // of two points has w = 0.
    _spkPointToVector2(&d, &to, &from);
    ExpectVector(d, 1, 0, 0);
    EXPECT_EQ(d.w, 0.0f);
}

class SpangleLightTest : public SpangleCameraTest {};

// Each ServerExec takes the first free record, so the order of the calls decides which light lands
// where: the parallel one in record 0, the point one in record 1. With both taken, the third light
// finds no room, and SetParallelLight reports that with 0.
TEST_F(SpangleLightTest, FillsFreeRecordsAsParallelAndPointLights)
{
    NNS_LIGHT_PARALLEL parallel = {0, {1, 0.5f, 0.25f, 1}, 2.0f, {0, -1, 0}};
    NNS_LIGHT_POINT point = {0, {0, 1, 0, 1}, 3.0f, {4, 5, 6}, 10.0f, 20.0f};
    NNS_LIGHTPTR pp = {NNE_LIGHTTYPE_PARALLEL, &parallel};
    NNS_LIGHTPTR pt = {NNE_LIGHTTYPE_POINT, &point};
    SpkEssenceLightData a;
    a.lightPointer = &pp;
    SpkEssenceLightData b;
    b.lightPointer = &pt;
    SpkSpangleBase* l1 = SpkSpangleLight::SetUp();
    SpkSpangleBase* l2 = SpkSpangleLight::SetUp();
    SpkSpangleBase* l3 = SpkSpangleLight::SetUp();
    ASSERT_TRUE(l1 && l2 && l3);
    EXPECT_EQ(l1->AttachResource(&a), 1);
    EXPECT_EQ(l2->AttachResource(&b), 1);
    EXPECT_EQ(l3->AttachResource(&a), 1);
    l1->ServerExec();
    l2->ServerExec();
    // References, so they show the live records; the later copies named before0 and before1 hold
    // the state to compare against.
    const _spkSpangleLightData& r0 = env_->lights[0];
    const _spkSpangleLightData& r1 = env_->lights[1];
    EXPECT_EQ(r0.inUse, 1u);
    EXPECT_EQ(r0.kind, SPK_ENV_LIGHT_PARALLEL);
    EXPECT_FLOAT_EQ(r0.intensity, 2.0f);
    EXPECT_FLOAT_EQ(r0.color.g, 0.5f);
    ExpectVector(r0.direction, 0, -1, 0);
    EXPECT_EQ(r1.inUse, 1u);
    EXPECT_EQ(r1.kind, SPK_ENV_LIGHT_POINT);
    EXPECT_FLOAT_EQ(r1.intensity, 3.0f);
    ExpectVector(r1.position, 4, 5, 6);
    EXPECT_FLOAT_EQ(r1.rangeStart, 10.0f);
    EXPECT_FLOAT_EQ(r1.rangeEnd, 20.0f);
    // Every record in use: nothing changes.
    const _spkSpangleLightData before0 = r0;
    const _spkSpangleLightData before1 = r1;
    l3->ServerExec();
    EXPECT_EQ(std::memcmp(&before0, &r0, sizeof(r0)), 0);
    EXPECT_EQ(std::memcmp(&before1, &r1, sizeof(r1)), 0);
    EXPECT_EQ(static_cast<SpkSpangleLight*>(l3)->SetParallelLight(&pp), 0);
    delete l1;
    delete l2;
    delete l3;
}

// The type in the pointer decides, not the data behind it: a target spot takes no record, even
// though both are free.
TEST_F(SpangleLightTest, OtherKindsAreNotApplied)
{
    NNS_LIGHT_PARALLEL spot = {};
    NNS_LIGHTPTR ptr = {NNE_LIGHTTYPE_TARGET_SPOT, &spot};
    SpkEssenceLightData e;
    e.lightPointer = &ptr;
    SpkSpangleLight l;
    l.AttachResource(&e);
    l.ServerExec();
    EXPECT_EQ(env_->lights[0].inUse, 0u);
    EXPECT_EQ(env_->lights[1].inUse, 0u);
}

class ProjectionTest : public SpangleCameraTest {};

TEST_F(ProjectionTest, PointsProjectThroughTheEnvironment)
{
    env_->screenWidth = 640;
    env_->screenHeight = 480;
    // These clip distances give a depth factor of (101 + 1) / (101 - 1) = 1.02, so a point 10
    // units ahead is divided by 10.2 instead of 10.
    env_->camera->nearClip = 1.0f;
    env_->camera->farClip = 101.0f;
    SpVector onAxis(0, 0, -10, 1);
    float sx = -1;
    float sy = -1;
    EXPECT_EQ(SpkCalculateProjection(env_->camera, &onAxis, &sx, &sy), 1);
    EXPECT_FLOAT_EQ(sx, 320.0f);
    EXPECT_FLOAT_EQ(sy, 240.0f);
    // Divided by the depth row, whose element 10 the clip distances replace.
    SpVector right(1, 1, -10, 1);
    EXPECT_EQ(SpkCalculateProjection(env_->camera, &right, &sx, &sy), 1);
    EXPECT_NEAR(sx, 320.0f + 320.0f / 10.2f, 1e-3f);
    // World y points up and pixel y down, so the offset is subtracted: 240 - 240 / 10.2 is about
    // 216.5, while x comes to about 351.4.
    EXPECT_NEAR(sy, 240.0f - 240.0f / 10.2f, 1e-3f);
}

TEST_F(ProjectionTest, WithoutAnEnvironmentTheOutputsStay)
{
    // Only the global is cleared; env_ still owns the camera passed below, and TearDown restores
    // the global. The call must return 0 before writing either output, so callers keep their old
    // values.
    _gpCurrentEnv = nullptr;
    SpVector p(0, 0, -10, 1);
    float sx = 7;
    float sy = 8;
    EXPECT_EQ(SpkCalculateProjection(env_->camera, &p, &sx, &sy), 0);
    EXPECT_EQ(sx, 7.0f);
    EXPECT_EQ(sy, 8.0f);
}

}  // namespace
