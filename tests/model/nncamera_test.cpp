/*
 * Checks the camera view, projection, conversion, motion and movement functions against matrices
 * and vectors worked out by hand. A helper builds an up-vector camera, and its leading bytes are
 * copied into the other camera kinds so that they describe comparable placements. The fixture
 * keeps one camera of four kinds and hands them out as typed pointers, so one loop can put them
 * through the pointer-based functions. Views look down -Z, matrices are stored column by column,
 * and angles are integers in which 0x4000 is a quarter turn.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "model/Camera/nncamera.h"
#include "tests/model/nnpose_fixture.h"

namespace {

using namespace nntest;

void expectVecNear(const NNS_VEC3& a, const NNS_VEC3& b, float tol = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, tol);
    EXPECT_NEAR(a.y, b.y, tol);
    EXPECT_NEAR(a.z, b.z, tol);
}

NNS_CAMERA_TARGET_UPVECTOR upVectorCamera(NNS_VEC3 p, NNS_VEC3 t, NNS_VEC3 up)
{
    NNS_CAMERA_TARGET_UPVECTOR c = {};
    c.user = 0x12345678;
    c.fovy = 0x2000;
    c.aspect = 4.0f / 3.0f;
    c.znear = 1.0f;
    c.zfar = 1000.0f;
    c.position = p;
    c.target = t;
    c.up_vector = up;
    return c;
}

TEST(NnCameraView, LookAtKindsGiveTheDefinedMatrices)
{
    const NNS_CAMERA_TARGET_UPVECTOR up = upVectorCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
    NNS_MTX44 view;
    nnMakeTargetUpVectorCameraViewMatrix(&view, &up);
    EXPECT_TRUE(matNear(view, translate(0, 0, -10), 1e-6));

    NNS_CAMERA_TARGET_ROLL roll = {};
    // The look-at kinds share their first 44 bytes: five 4-byte fields, then position and target
    // at 12 bytes apiece. Copying that prefix leaves the kind's own tail, here the roll, at zero.
    std::memcpy(&roll, &up, 44);
    nnMakeTargetRollCameraViewMatrix(&view, &roll);
    EXPECT_TRUE(matNear(view, translate(0, 0, -10), 1e-6));
    roll.roll = 0x4000;
    nnMakeTargetRollCameraViewMatrix(&view, &roll);
    EXPECT_TRUE(matNear(view, mul(translate(0, 0, -10), rotZ(-0x4000)), 1e-4));
    EXPECT_NEAR(view.m[4], 1.0f, 1e-4);   // row 0 = (0, 1, 0)
    EXPECT_NEAR(view.m[1], -1.0f, 1e-4);  // row 1 = (-1, 0, 0)

    NNS_CAMERA_TARGET_UPTARGET ut = {};
    std::memcpy(&ut, &up, 44);
    // The up target is a point, not a direction: less the position (0, 0, 10) it gives (0, 7, 0),
    // which is +Y again, so the same view is expected.
    ut.up_target = {0, 7, 10};
    nnMakeTargetUpTargetCameraViewMatrix(&view, &ut);
    EXPECT_TRUE(matNear(view, translate(0, 0, -10), 1e-6));
}

TEST(NnCameraView, GeneralLookAtMapsPositionAndTargetOntoTheViewAxis)
{
    // The offset from target to position is (2, 6, 5), whose squares sum to 65, so the target must
    // land about 8.06 down the -Z axis. The up vector has length 2, so the view axes have to be
    // normalised for this to hold.
    const NNS_VEC3 p = {3, 4, 5}, t = {1, -2, 0};
    const NNS_CAMERA_TARGET_UPVECTOR c = upVectorCamera(p, t, {0, 2, 0});
    NNS_MTX44 view;
    nnMakeTargetUpVectorCameraViewMatrix(&view, &c);
    NNS_VEC3 pv, tv;
    nnTransformVector(&pv, &view, &p);
    nnTransformVector(&tv, &view, &t);
    expectVecNear(pv, {0, 0, 0});
    const float d = std::sqrt(4.0f + 36.0f + 25.0f);
    expectVecNear(tv, {0, 0, -d});
    // The x axis is level and the y axis points upwards.
    EXPECT_NEAR(view.m[4], 0.0f, 1e-6);
    EXPECT_GT(view.m[5], 0.0f);
    NNS_CAMERA_TARGET_ROLL roll = {};
    std::memcpy(&roll, &c, 44);
    NNS_MTX44 view_roll;
    nnMakeTargetRollCameraViewMatrix(&view_roll, &roll);
    EXPECT_TRUE(matNear(view_roll, view, 1e-5));
}

TEST(NnCameraView, RotationCameraIsTheInverseOfItsPlacement)
{
    NNS_CAMERA_ROTATION c = {};
    c.position = {1, 2, 3};
    NNS_MTX44 view;
    nnMakeRotationCameraViewMatrix(&view, &c);
    EXPECT_TRUE(matNear(view, translate(-1, -2, -3), 0.0));

    // Three different angles keep a wrong factor order from passing by symmetry. Each listed
    // matrix is the inverse of a placement rotation, so its factors stand in reverse order with
    // negated angles: type 0 turns points about X, then Y, then Z, and its inverse undoes Z first.
    const NNS_ANGLE3 a = {0x1200, -0x2400, 0x0900};
    c.rotation = a;
    const struct {
        int type;
        Mat inverse;
    } cases[] = {
        {0, mul(mul(rotX(-a.x), rotY(-a.y)), rotZ(-a.z))},
        {1, mul(mul(rotX(-a.x), rotZ(-a.z)), rotY(-a.y))},
        {4, mul(mul(rotZ(-a.z), rotX(-a.x)), rotY(-a.y))},
    };
    for (const auto& k : cases) {
        c.rotation_type = k.type;
        nnMakeRotationCameraViewMatrix(&view, &c);
        EXPECT_TRUE(matNear(view, mul(k.inverse, translate(-1, -2, -3)))) << k.type;
    }
    // Type 0 is placed by the XYZ node rotation.
    c.rotation_type = 0;
    nnMakeRotationCameraViewMatrix(&view, &c);
    EXPECT_TRUE(matNear(view, mul(mul(rotX(-a.x), rotY(-a.y)), mul(rotZ(-a.z), translate(-1, -2, -3)))));
    const Mat placement = mul(translate(1, 2, 3), rotOrder(a, 0));
    EXPECT_TRUE(matNear(toNN(mul(fromNN(view), placement)), identity()));
}

TEST(NnCameraView, VectorCameraTakesTheAxesAsRows)
{
    // The axes are the rows of a quarter turn about Y. The translation column becomes the negated
    // dot product of an axis with the position: -3 for x, -2 for y and 1 for z.
    const NNS_VEC3 p = {1, 2, 3}, x = {0, 0, 1}, y = {0, 1, 0}, z = {-1, 0, 0};
    NNS_MTX44 view;
    nnMakeVectorCameraViewMatrix(&view, &p, &x, &y, &z);
    EXPECT_TRUE(matNear(view, mul(rotY(0x4000), translate(-1, -2, -3))));
}

// Every kind placed where the up-vector camera at (0, 0, 10) is.
class CameraKinds : public ::testing::Test {
protected:
    NNS_CAMERA_TARGET_UPVECTOR up = upVectorCamera({2, 3, 10}, {1, 1, 1}, {0, 1, 0.2f});
    NNS_CAMERA_TARGET_ROLL roll = {};
    NNS_CAMERA_TARGET_UPTARGET uptarget = {};
    NNS_CAMERA_ROTATION rotation = {};
    void SetUp() override
    {
        std::memcpy(&roll, &up, 44);
        roll.roll = 0x0C00;
        std::memcpy(&uptarget, &up, 44);
        // Less the position (2, 3, 10) this is (0, 5, 1), five times the up vector above, so both
        // kinds describe one view.
        uptarget.up_target = {2, 8, 11};
        // The rotation kind has no target, so just the 32 bytes up to and including the position
        // are common with the others.
        std::memcpy(&rotation, &up, 32);
        rotation.rotation_type = 4;
        rotation.rotation = {0x0400, 0x1000, -0x0800};
    }
    std::vector<NNS_CAMERAPTR> pointers()
    {
        return {{NNE_CAMERATYPE_TARGET_ROLL, &roll},
                {NNE_CAMERATYPE_TARGET_UPVECTOR, &up},
                {NNE_CAMERATYPE_TARGET_UPTARGET, &uptarget},
                {NNE_CAMERATYPE_ROTATION, &rotation}};
    }
};

TEST_F(CameraKinds, ConversionToUpVectorCameraKeepsTheView)
{
    for (const NNS_CAMERAPTR& p : pointers()) {
        NNS_MTX44 view, converted_view;
        nnMakeCameraPointerViewMatrix(&view, &p);
        NNS_CAMERA_TARGET_UPVECTOR converted;
        nnConvertCameraPointerUpVectorCamera(&converted, &p);
        EXPECT_EQ(std::memcmp(&converted, p.camera, 32), 0) << std::hex << p.type;
        // Views are compared instead of fields, because up vectors of different length or tilt can
        // give the same view.
        nnMakeTargetUpVectorCameraViewMatrix(&converted_view, &converted);
        EXPECT_TRUE(matNear(converted_view, view, 1e-4)) << std::hex << p.type;
    }
    // The rotation camera at (1, 2, 3) without rotation looks down -Z.
    NNS_CAMERA_ROTATION plain = {};
    plain.position = {1, 2, 3};
    const NNS_CAMERAPTR p = {NNE_CAMERATYPE_ROTATION, &plain};
    NNS_CAMERA_TARGET_UPVECTOR converted;
    nnConvertCameraPointerUpVectorCamera(&converted, &p);
    expectVecNear(converted.up_vector, {0, 1, 0}, 0);
    expectVecNear(converted.target, {1, 2, 2}, 0);
}

TEST_F(CameraKinds, PointerMatricesFollowTheKind)
{
    for (const NNS_CAMERAPTR& p : pointers()) {
        NNS_MTX44 proj, want;
        nnMakeCameraPointerPerspectiveMatrix(&proj, &p);
        nnMakePerspectiveMatrix(&want, 0x2000, 4.0f / 3.0f, 1.0f, 1000.0f);
        EXPECT_EQ(std::memcmp(&proj, &want, sizeof(want)), 0) << std::hex << p.type;
    }
    NNS_MTX44 marker = toNN(scale(7, 7, 7)), view = marker;
    const NNS_CAMERAPTR unknown = {0x1234, &up};
    nnMakeCameraPointerViewMatrix(&view, &unknown);
    EXPECT_EQ(std::memcmp(&view, &marker, sizeof(view)), 0);
    NNS_CAMERA_TARGET_UPVECTOR converted = {};
    converted.target = {9, 9, 9};
    // An unknown kind still gets the common 32 bytes copied, while the target keeps its marker.
    nnConvertCameraPointerUpVectorCamera(&converted, &unknown);
    EXPECT_EQ(std::memcmp(&converted, &up, 32), 0);
    expectVecNear(converted.target, {9, 9, 9}, 0);
    // The sizes follow from the prefixes: 44 + 4 for a roll, 32 + 4 + 12 for a rotation type and
    // three angles, 44 + 12 for an up target. An unknown kind gets 56, the largest of these.
    EXPECT_EQ(nnEstimateCameraBufferSize(NNE_CAMERATYPE_TARGET_ROLL), 48u);
    EXPECT_EQ(nnEstimateCameraBufferSize(NNE_CAMERATYPE_ROTATION), 48u);
    EXPECT_EQ(nnEstimateCameraBufferSize(NNE_CAMERATYPE_TARGET_UPTARGET), 56u);
    EXPECT_EQ(nnEstimateCameraBufferSize(0x1234), 56u);
}

// Builds a repeating submotion over frames 0 to 10. The keys are passed untyped and stay the
// caller's: their record type has to match the type and kind words, and they must outlive the
// submotion.
NNS_SUBMOTION cameraSub(uint32_t type, uint32_t kind, int n, const void* keys)
{
    return {type, kind | NNE_MOTIONTYPE_REPEAT, 0, 0.0f, 10.0f, 0.0f, 10.0f, n, 0, keys};
}

TEST_F(CameraKinds, CameraMotionAnimatesItsChannels)
{
    NNS_KEY_F3 position[2] = {{0, 0, 0, 0}, {10, 10, 20, 30}};
    NNS_KEY_F3 target[2] = {{0, 0, 0, 0}, {10, 2, 4, 6}};
    NNS_KEY_A32_1 fovy[2] = {{0, 0x1000}, {10, 0x3000}};
    NNS_KEY_A16_1 roll16[2] = {{0, 0}, {10, -0x2000}};
    NNS_KEY_F1 upy[2] = {{0, 1}, {10, 3}};
    NNS_KEY_F1 znear[2] = {{0, 1}, {10, 2}};
    NNS_KEY_F1 zfar[2] = {{0, 100}, {10, 300}};
    NNS_KEY_F1 aspect[2] = {{0, 1}, {10, 2}};
    // The 5 matches no component of the target expected at frame 5, (1, 2, 3), so applying this
    // key would show.
    NNS_KEY_BEZIER_F1 bezier[1] = {{0, 5, 0, 0, 0, 0}};
    std::vector<NNS_SUBMOTION> subs = {
        cameraSub(0x700, NNE_MOTIONIP_LINEAR, 2, position),
        cameraSub(0x1C0000, NNE_MOTIONIP_LINEAR, 2, target),
        cameraSub(0x1C0000, NNE_MOTIONIP_BEZIER, 1, bezier),  // three components: ignored
        cameraSub(0x10000000 | 0x8, NNE_MOTIONIP_LINEAR, 2, fovy),
        cameraSub(0x200000 | 0x10, NNE_MOTIONIP_LINEAR, 2, roll16),
        cameraSub(0x4000000, NNE_MOTIONIP_LINEAR, 2, upy),
        cameraSub(0x20000000, NNE_MOTIONIP_LINEAR, 2, znear),
        cameraSub(0x40000000, NNE_MOTIONIP_LINEAR, 2, zfar),
        cameraSub(0x80000000, NNE_MOTIONIP_LINEAR, 2, aspect),
    };
    NNS_MOTION mot = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, 0, 10,
                      static_cast<int>(subs.size()), subs.data()};
    for (const NNS_CAMERAPTR& p : pointers()) {
        NNS_CAMERA_COPY copy;
        nnCalcCameraMotion(&copy.ptr, &p, &mot, 15.0f);  // repeat: frame 5
        ASSERT_EQ(copy.ptr.camera, static_cast<void*>(copy.data));
        ASSERT_EQ(copy.ptr.type, p.type);
        const auto* c = static_cast<const NNS_CAMERA_TARGET_ROLL*>(copy.ptr.camera);
        EXPECT_EQ(c->user, 0x12345678u);
        expectVecNear(c->position, {5, 10, 15}, 1e-5f);
        EXPECT_EQ(c->fovy, 0x2000);
        EXPECT_FLOAT_EQ(c->znear, 1.5f);
        EXPECT_FLOAT_EQ(c->zfar, 200.0f);
        EXPECT_FLOAT_EQ(c->aspect, 1.5f);
        if (p.type == NNE_CAMERATYPE_TARGET_ROLL) {
            expectVecNear(c->target, {1, 2, 3}, 1e-5f);
            EXPECT_EQ(c->roll, -0x1000);
        }
        if (p.type == NNE_CAMERATYPE_TARGET_UPVECTOR) {
            const auto* u = static_cast<const NNS_CAMERA_TARGET_UPVECTOR*>(copy.ptr.camera);
            expectVecNear(u->up_vector, {0, 2, 0.2f}, 1e-5f);
        }
        if (p.type == NNE_CAMERATYPE_ROTATION) {
            const auto* r = static_cast<const NNS_CAMERA_ROTATION*>(copy.ptr.camera);
            // The other kinds keep their target where this one keeps rotation data, so writing the
            // target channel here would spoil these fields.
            EXPECT_EQ(r->rotation_type, 4);
            EXPECT_EQ(r->rotation.x, 0x0400);
        }
    }
    // The source is never changed.
    expectVecNear(up.position, {2, 3, 10}, 0);
}

TEST_F(CameraKinds, MotionWithoutTheCameraBitGivesAnExactCopy)
{
    NNS_KEY_F3 position[2] = {{0, 0, 0, 0}, {10, 10, 20, 30}};
    NNS_SUBMOTION s = cameraSub(0x700, NNE_MOTIONIP_LINEAR, 2, position);
    NNS_MOTION mot = {NNE_MOTIONTYPE_NODE | NNE_MOTIONTYPE_REPEAT, 0, 10, 1, &s};
    for (const NNS_CAMERAPTR& p : pointers()) {
        NNS_CAMERA_COPY copy;
        // The fill makes bytes that the copy leaves out differ from the source. The position
        // channel would move the camera, but the motion's type lacks the camera bit, so the pose
        // has to stay.
        std::memset(&copy, 0xCD, sizeof(copy));
        nnCalcCameraMotion(&copy.ptr, &p, &mot, 5.0f);
        EXPECT_EQ(std::memcmp(copy.ptr.camera, p.camera, nnEstimateCameraBufferSize(p.type)), 0);
    }
}

class UpVectorOps : public ::testing::Test {
protected:
    NNS_CAMERA_TARGET_UPVECTOR c = upVectorCamera({0, 0, 10}, {0, 0, 0}, {0, 1, 0});
};

TEST_F(UpVectorOps, MovesAlongTheCameraAxes)
{
    NNS_VEC3 out;
    nnTransformUpVectorCameraLocal(&out, &c, 1, 2, 3);
    // With up (0, 1, 0) and forward (0, 0, -1) the side axis s is (-1, 0, 0), so 1, 2, 3 along
    // side, up and forward add up to (-1, 2, -3). The first call reports this vector and leaves
    // the camera alone; the second adds it to position and target.
    expectVecNear(out, {-1, 2, -3});  // s = up x forward
    nnMoveUpVectorCameraLocal(&c, 1, 2, 3);
    expectVecNear(c.position, {-1, 2, 7});
    expectVecNear(c.target, {-1, 2, -3});
}

TEST_F(UpVectorOps, ApproachAndMoveTargetByDistance)
{
    nnApproachTargetUpVectorCamera(&c, 4);
    expectVecNear(c.position, {0, 0, 6});
    nnMoveTargetUpVectorCamera(&c, 1);
    expectVecNear(c.target, {0, 0, 1});
    NNS_CAMERA_TARGET_UPVECTOR level = upVectorCamera({0, 5, 0}, {3, 0, 4}, {0, 1, 0});
    // The level distance to the target is 5, from 3 and 4, so an approach of 5 ends directly above
    // it with the height still 5.
    nnApproachTargetUpVectorCameraLevel(&level, 5);
    expectVecNear(level.position, {3, 5, 4});
}

TEST_F(UpVectorOps, RotationsTurnAboutTheDefinedAxes)
{
    // A quarter turn from (0, 0, 10). The first three swing the position about a fixed target; yaw
    // and pitch swing the target about a fixed position at distance 10. The vertical orbit turns
    // the up vector too, whereas pitch leaves it as it was.
    const struct {
        void (*op)(NNS_CAMERA_TARGET_UPVECTOR*, int);
        NNS_VEC3 position, target, up;
    } cases[] = {
        {nnRotateUpVectorCameraLevelAroundTarget, {10, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {nnRotateUpVectorCameraAroundTargetH, {10, 0, 0}, {0, 0, 0}, {0, 1, 0}},
        {nnRotateUpVectorCameraAroundTargetV, {0, 10, 0}, {0, 0, 0}, {0, 0, -1}},
        {nnYawUpVectorCamera, {0, 0, 10}, {10, 0, 10}, {0, 1, 0}},
        {nnPitchUpVectorCamera, {0, 0, 10}, {0, 10, 10}, {0, 1, 0}},
        {nnRollUpVectorCamera, {0, 0, 10}, {0, 0, 0}, {1, 0, 0}},
    };
    for (const auto& k : cases) {
        NNS_CAMERA_TARGET_UPVECTOR cam = c;
        k.op(&cam, 0x4000);
        expectVecNear(cam.position, k.position, 1e-3f);
        expectVecNear(cam.target, k.target, 1e-3f);
        expectVecNear(cam.up_vector, k.up, 1e-4f);
    }
}

}  // namespace
