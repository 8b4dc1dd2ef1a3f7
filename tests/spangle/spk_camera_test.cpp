#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>

#include "graphics/hy_camera.h"
#include "model/Camera/nncamera.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

struct Vec3d {
    double x, y, z;
};

Vec3d Sub(Vec3d a, Vec3d b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double Dot(Vec3d a, Vec3d b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec3d Cross(Vec3d a, Vec3d b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec3d Unit(Vec3d a)
{
    const double l = std::sqrt(Dot(a, a));
    return {a.x / l, a.y / l, a.z / l};
}

// A right-handed look-at view matrix in column order (element 4 x column +
// row), composed in double precision: rows x, y, z of the camera, then the
// eye moved to the origin; rolled by -roll turns about the view axis.
void LookAt(double out[16], Vec3d eye, Vec3d target, Vec3d up, double rollTurns = 0.0)
{
    const Vec3d z = Unit(Sub(eye, target));
    const Vec3d x = Unit(Cross(up, z));
    const Vec3d y = Cross(z, x);
    const Vec3d rows[3] = {x, y, z};
    double v[16] = {};
    for (int r = 0; r < 3; r++) {
        v[r] = rows[r].x;
        v[4 + r] = rows[r].y;
        v[8 + r] = rows[r].z;
        v[12 + r] = -Dot(rows[r], eye);
    }
    v[15] = 1.0;
    const double a = -rollTurns * 2.0 * M_PI;
    const double c = std::cos(a), s = std::sin(a);
    for (int col = 0; col < 4; col++) {
        const double r0 = v[4 * col], r1 = v[4 * col + 1];
        v[4 * col] = c * r0 - s * r1;
        v[4 * col + 1] = s * r0 + c * r1;
    }
    std::memcpy(out, v, sizeof(v));
}

void ExpectNear(const SpMatrix& m, const double want[16], double tol)
{
    for (int i = 0; i < 16; i++)
        EXPECT_NEAR(m.m[i], want[i], tol) << "element " << i;
}

class KitCamera : public KitHeapTest {
protected:
    KitCamera() : KitHeapTest(16 * 1024, true) {}
    void SetUp() override
    {
        KitHeapTest::SetUp();
        cam_ = new SpkCamera();
        ASSERT_NE(cam_, nullptr);
    }
    void TearDown() override
    {
        delete cam_;
        KitHeapTest::TearDown();
    }
    SpkCamera* cam_ = nullptr;
};

TEST_F(KitCamera, NewCameraLooksFrom200AlongMinusZ)
{
    EXPECT_EQ(std::memcmp(cam_->tag, "SPCM", 4), 0);
    EXPECT_EQ(cam_->fieldOfView, 8190);
    EXPECT_EQ(cam_->nearClip, 1.0f);
    EXPECT_EQ(cam_->farClip, 10000.0f);
    EXPECT_EQ(cam_->IsUpdateCamera(), 0);
    const double want[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -200, 1};
    ExpectNear(*cam_->GetMatrix(), want, 0.0);
}

TEST_F(KitCamera, ViewMatrixAgreesWithAnIndependentLookAt)
{
    struct Case {
        Vec3d eye, target, up;
    };
    const Case cases[] = {
        {{0, 0, 200}, {0, 0, 0}, {0, 1, 0}},
        {{100, 50, -30}, {0, 10, 0}, {0, 1, 0}},
        {{-5, 300, 5}, {0, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, -6, 8}, {0.3, 1, 0.2}},  // up neither unit nor perpendicular
        {{0, 0, 0}, {0, 0, -10}, {1, 1, 0}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << k.eye.x << "," << k.eye.y << "," << k.eye.z);
        cam_->SetPosition(float(k.eye.x), float(k.eye.y), float(k.eye.z));
        cam_->SetTarget(float(k.target.x), float(k.target.y), float(k.target.z));
        SpVector up(float(k.up.x), float(k.up.y), float(k.up.z), 5.0f);
        cam_->SetUpVector(&up);
        double want[16];
        LookAt(want, k.eye, k.target, k.up);
        SpMatrix copy;
        cam_->GetMatrix(&copy);
        ExpectNear(copy, want, 2e-4 * (1.0 + std::sqrt(Dot(k.eye, k.eye))));
        EXPECT_EQ(std::memcmp(&copy, cam_->GetMatrix(), sizeof(copy)), 0);
    }
    // Setters write x, y and z only.
    EXPECT_EQ(cam_->upVector.w, 0.0f);
    EXPECT_EQ(cam_->position.w, 1.0f);
}

TEST_F(KitCamera, ViewMatrixAgreesWithTheGraphicsCamera)
{
    const struct {
        float eye[3], target[3], up[3];
    } cases[] = {
        {{0, 0, 200}, {0, 0, 0}, {0, 1, 0}},
        {{100, 50, -30}, {0, 10, 0}, {0, 1, 0}},
        {{-5, 300, 5}, {0, 0, 0}, {0, 0, -1}},
        {{1, 2, 3}, {4, -6, 8}, {0.3f, 1, 0.2f}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.eye[0] << "," << k.eye[1] << "," << k.eye[2]);
        HyNnCamera graphics;
        graphics.SetPosition(k.eye[0], k.eye[1], k.eye[2]);
        graphics.SetTarget(k.target[0], k.target[1], k.target[2]);
        graphics.SetUpVector(k.up[0], k.up[1], k.up[2]);
        const KfMatrixNNGL* g = graphics.GetMatrix();
        ASSERT_NE(g, nullptr);
        cam_->SetPosition(k.eye[0], k.eye[1], k.eye[2]);
        cam_->SetTarget(k.target[0], k.target[1], k.target[2]);
        cam_->SetUpVector(k.up[0], k.up[1], k.up[2]);
        const SpMatrix* m = cam_->GetMatrix();
        for (int i = 0; i < 16; i++)
            EXPECT_NEAR(m->m[i], g->m[i], 1e-4 * (1.0 + std::fabs(g->m[i]))) << "element " << i;
    }
}

TEST_F(KitCamera, MatrixIsRebuiltOnlyWhenASetterMarkedItDirty)
{
    cam_->SetPosition(10, 20, 30);
    SpMatrix* first = cam_->GetMatrix();
    const SpMatrix built = *first;
    EXPECT_EQ(cam_->matrixDirty, 0);
    // A second request must hand back the stored matrix, not a rebuilt one.
    first->m[5] = 42.0f;
    EXPECT_EQ(cam_->GetMatrix()->m[5], 42.0f);
    cam_->UpdateMatrix();
    EXPECT_EQ(cam_->GetMatrix()->m[5], 42.0f);

    // Building into another matrix touches neither the stored one nor the flags.
    SpMatrix side;
    cam_->IsUpdateCamera();
    cam_->_GetCameraMatrix(&side);
    EXPECT_EQ(std::memcmp(&side, &built, sizeof(side)), 0);
    EXPECT_EQ(cam_->viewMatrix.m[5], 42.0f);
    EXPECT_EQ(cam_->matrixDirty, 0);
    EXPECT_EQ(cam_->cameraChanged, 0);

    cam_->SetTarget(0, 0, 0);
    EXPECT_EQ(std::memcmp(cam_->GetMatrix(), &built, sizeof(built)), 0);
}

TEST_F(KitCamera, EverySetterRaisesTheChangedFlagOnce)
{
    SpVector v(1, 2, 3);
    const std::function<int()> setters[] = {
        [&] { return cam_->SetPosition(&v); },   [&] { return cam_->SetPosition(1, 2, 3); },
        [&] { return cam_->SetTarget(&v); },     [&] { return cam_->SetTarget(4, 5, 6); },
        [&] { return cam_->SetUpVector(&v); },   [&] { return cam_->SetUpVector(0, 1, 0); },
        [&] { return cam_->SetRoll(100); },      [&] { return cam_->AddRoll(-100); },
    };
    int i = 0;
    for (const auto& set : setters) {
        SCOPED_TRACE(i++);
        cam_->GetMatrix();
        EXPECT_EQ(set(), 1);
        EXPECT_EQ(cam_->matrixDirty, 1);
        EXPECT_EQ(cam_->IsUpdateCamera(), 1);
        EXPECT_EQ(cam_->IsUpdateCamera(), 0);
    }
}

TEST_F(KitCamera, RollBecomesTheModelLibraryCameraUpVector)
{
    const int rolls[] = {100, 16384, -8000, 40000};
    cam_->SetPosition(30, 40, 200);
    cam_->SetTarget(-10, 5, 0);
    for (int r : rolls) {
        SCOPED_TRACE(r);
        cam_->SetUpVector(0, 1, 0);
        EXPECT_EQ(cam_->SetRoll(r), 1);
        EXPECT_EQ(cam_->GetRoll(), 0);
        int out = -1;
        cam_->GetRoll(&out);
        EXPECT_EQ(out, 0);

        NNS_CAMERA_TARGET_ROLL rc = {0, cam_->fieldOfView, cam_->aspect, 1.0f, 10000.0f,
                                     {30, 40, 200},        {-10, 5, 0},  r};
        const NNS_CAMERAPTR ptr = {NNE_CAMERATYPE_TARGET_ROLL, &rc};
        NNS_CAMERA_TARGET_UPVECTOR converted;
        nnConvertCameraPointerUpVectorCamera(&converted, &ptr);
        EXPECT_FLOAT_EQ(cam_->upVector.x, converted.up_vector.x);
        EXPECT_FLOAT_EQ(cam_->upVector.y, converted.up_vector.y);
        EXPECT_FLOAT_EQ(cam_->upVector.z, converted.up_vector.z);

        // The new up vector is a unit vector across the line of sight, and the
        // rebuilt view has it as its y row (no further roll is applied).
        const Vec3d up = {cam_->upVector.x, cam_->upVector.y, cam_->upVector.z};
        EXPECT_NEAR(Dot(up, up), 1.0, 1e-5);
        EXPECT_NEAR(Dot(up, Unit({40, 35, 200})), 0.0, 1e-5);
        const SpMatrix* m = cam_->GetMatrix();
        EXPECT_NEAR(m->m[1], up.x, 1e-5);
        EXPECT_NEAR(m->m[5], up.y, 1e-5);
        EXPECT_NEAR(m->m[9], up.z, 1e-5);
    }
    // A quarter turn from y up with the default line of sight lays the up vector along x.
    cam_->SetPosition(0, 0, 200);
    cam_->SetTarget(0, 0, 0);
    cam_->SetUpVector(0, 1, 0);
    cam_->SetRoll(16384);
    EXPECT_NEAR(std::fabs(cam_->upVector.x), 1.0, 1e-5);
    EXPECT_NEAR(cam_->upVector.y, 0.0, 1e-5);
}

TEST_F(KitCamera, StoredRollTurnsTheViewAndAddsToAddRoll)
{
    cam_->SetPosition(20, 30, 150);
    cam_->SetTarget(0, 0, 0);
    cam_->roll = 8192;  // an eighth of a turn, as a caller may store it
    cam_->matrixDirty = 1;
    double want[16];
    LookAt(want, {20, 30, 150}, {0, 0, 0}, {0, 1, 0}, 0.125);
    ExpectNear(*cam_->GetMatrix(), want, 2e-4 * 160);

    // AddRoll(a) rolls by a plus the stored roll: the same up vector as SetRoll(a + stored).
    cam_->AddRoll(8192);
    const SpVector added = cam_->upVector;
    EXPECT_EQ(cam_->roll, 0);
    cam_->SetUpVector(0, 1, 0);
    cam_->SetRoll(16384);
    EXPECT_FLOAT_EQ(added.x, cam_->upVector.x);
    EXPECT_FLOAT_EQ(added.y, cam_->upVector.y);
    EXPECT_FLOAT_EQ(added.z, cam_->upVector.z);
}

}  // namespace
