// Cameras without a display: defaults and the lazy view matrix, moves with
// known answers, conversions from model-library cameras and images, screen
// projection and sphere tests, the mirror matrix, camera motions read from
// images written here (also corrupt ones), and cameras made without an
// object manager.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "graphics/hy_camera.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "model/Math/Interpolate/nninterpolate.h"
#include "model/System/nnsystem.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/kf_values.h"
#include "tests/graphics/nn_chunk_image.h"

namespace {

using hytest::floatWord;
using hytest::vec;

const float TOL = 1e-4f;

// Compares x, y and z but not w, which the tests check on its own where it matters.
void expectVec(const KfVectorNNGL* v, float x, float y, float z, float tol = TOL) {
    EXPECT_NEAR(v->x, x, tol);
    EXPECT_NEAR(v->y, y, tol);
    EXPECT_NEAR(v->z, z, tol);
}

// Takes a point through a matrix with w = 1, so the translation part counts. Comparing transformed
// points checks what a view matrix does without depending on its element order.
KfVectorNNGL viewOf(const KfMatrixNNGL* m, float x, float y, float z) {
    KfVectorNNGL p = vec(x, y, z, 1.0f), out;
    KfCalcPoint(&out, m, &p);
    return out;
}

// The screen focus scale is a setting of the model library and not of a camera, so it is reset on
// both sides of each test; a scale left at 2 would halve later projections.
class HyCameraTest : public hytest::ObjectManagerTest {
protected:
    void SetUp() override {
        ObjectManagerTest::SetUp();
        nnSetScreenFocusScale(1.0f);
    }
    void TearDown() override {
        ObjectManagerTest::TearDown();
        nnSetScreenFocusScale(1.0f);
    }
    HyCamera* camera() { return keep(new HyCamera()); }
};

TEST_F(HyCameraTest, NewCameraHasTheDefaultsAndALookAlongPlusZ) {
    HyCamera* c = camera();
    EXPECT_EQ(c->GetTypeTag(), IzMakeTypeTag('B', 'A', 'S', 'E'));
    ASSERT_TRUE(c->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(c->GetDestroyDelay(), 0);
    EXPECT_EQ(c->GetNNCameraType(), 383u);
    EXPECT_EQ(c->GetNNCamera(), c->_getNnCamera()->GetRecord());
    expectVec(c->GetPosition(), 0, 0, 0);
    expectVec(c->GetTarget(), 0, 0, 1);
    expectVec(c->GetUpVector(), 0, 1, 0);
    EXPECT_EQ(c->GetPosition()->w, 1.0f);
    EXPECT_EQ(c->GetRoll(), 0);
    // Angles count 0x10000 to a full turn, so this is one step short of 45 degrees.
    EXPECT_EQ(c->GetNNFovy(), 8191);
    const float aspect = c->GetNNAspect();
    uint32_t bits;
    std::memcpy(&bits, &aspect, 4);
    // The exact bit pattern of the float nearest to 4/3, so a default that is merely close does
    // not pass.
    EXPECT_EQ(bits, 0x3FAAAAABu);
    EXPECT_EQ(c->GetNNZNear(), 1.0f);
    EXPECT_EQ(c->GetNNZFar(), 10000.0f);
    // A new camera has no matrix yet; the first GetMatrix builds it and clears the mark, as
    // checked further down.
    EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());

    const KfMatrixNNGL* m = c->GetMatrix();
    ASSERT_NE(m, nullptr);
    // View space looks along -z, so a sight along +z with y up turns both x and z round. Elements
    // 0, 5, 10 and 15 form the diagonal, which is what i % 5 picks out.
    const float diagonal[4] = {-1, 1, -1, 1};
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(m->m[i], i % 5 == 0 ? diagonal[i / 5] : 0.0f, 1e-6f) << "element " << i;
    }
    EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());

    // A chunk given to the constructor is kept but not read as a camera.
    const uint32_t chunk[8] = {0x54534554u, 16, 16, 0, 0x3F800000u, 0x3F800000u, 0x3F800000u, 0x3F800000u};
    HyCamera* withChunk = keep(new HyCamera(reinterpret_cast<IzChunk*>(const_cast<uint32_t*>(chunk))));
    EXPECT_NE(withChunk->GetChunk(), nullptr);
    EXPECT_EQ(std::memcmp(withChunk->GetNNCamera(), c->GetNNCamera(), sizeof(NNS_CAMERA_TARGET_UPVECTOR)), 0);
}

TEST_F(HyCameraTest, ViewMatrixIsRebuiltOnlyAfterAChangeMarksIt) {
    HyCamera* c = camera();
    // Builds the matrix first, so the camera starts out unmarked and a setter that marks it would
    // be noticed.
    c->GetMatrix();
    const std::function<void(HyCamera*)> projection[] = {
        [](HyCamera* k) { k->SetNNFovy(4000); },
        [](HyCamera* k) { k->SetNNAspect(2.0f); },
        [](HyCamera* k) { k->SetNNZNear(0.5f); },
        [](HyCamera* k) { k->SetNNZFar(50.0f); },
    };
    for (const auto& set : projection) {
        set(c);
        // Field of view, aspect, near and far play no part in the view matrix, so changing them
        // must not cause a rebuild.
        EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
    }

    c->SetPosition(0, 0, -4);
    EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
    KfMatrixNNGL built;
    c->GetMatrix(&built);
    EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
    EXPECT_NEAR(built.m[14], -4.0f, TOL) << "z row (0, 0, -1) . position (0, 0, -4) negated";

    // A record change that nothing marks is not seen: the matrix is not rebuilt.
    c->GetNNCamera()->position.z = -9.0f;
    EXPECT_EQ(std::memcmp(c->GetMatrix(), &built, sizeof(built)), 0);

    // A turn by 0 moves nothing but still marks the camera, and the next GetMatrix then picks up
    // the z of -9 written directly into the record.
    c->RotateX(0);
    expectVec(c->GetTarget(), 0, 0, 1);
    EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
    EXPECT_NEAR(c->GetMatrix()->m[14], -9.0f, TOL);
}

struct MoveCase {
    const char* name;
    std::function<void(HyCamera*)> move;
    KfVectorNNGL position, target;
};

// The expected values start from a new camera, with the eye at the origin and the target at (0, 0,
// 1). A plain Translate therefore gives a target one further along z than the eye.
TEST_F(HyCameraTest, MovesGiveKnownPositionsAndTargets) {
    const MoveCase cases[] = {
        {"TranslateLocalX", [](HyCamera* c) { c->TranslateLocalX(1); }, vec(1, 0, 0), vec(1, 0, 1)},
        {"TranslateLocalY", [](HyCamera* c) { c->TranslateLocalY(2); }, vec(0, 2, 0), vec(0, 2, 1)},
        {"TranslateLocalZ", [](HyCamera* c) { c->TranslateLocalZ(3); }, vec(0, 0, 3), vec(0, 0, 4)},
        {"TranslateLocalPosition", [](HyCamera* c) { c->TranslateLocalPosition(1, 0, 0); }, vec(1, 0, 0),
         vec(0, 0, 1)},
        {"TranslateLocalTarget", [](HyCamera* c) { c->TranslateLocalTarget(0, 1, 0); }, vec(0, 0, 0),
         vec(0, 1, 1)},
        {"Translate", [](HyCamera* c) { c->Translate(1, 2, 3); }, vec(1, 2, 3), vec(1, 2, 4)},
        {"TranslateY", [](HyCamera* c) { c->TranslateY(-2); }, vec(0, -2, 0), vec(0, -2, 1)},
        {"TranslatePosition", [](HyCamera* c) { c->TranslatePosition(1, 2, 3); }, vec(1, 2, 3), vec(0, 0, 1)},
        {"TranslateTarget",
         [](HyCamera* c) {
             KfVectorNNGL v = vec(1, 2, 3);
             c->TranslateTarget(&v);
         },
         vec(0, 0, 0), vec(1, 2, 4)},
        {"RotateTargetY orbits the eye", [](HyCamera* c) { c->RotateTargetY(0x4000); }, vec(-1, 0, 1),
         vec(0, 0, 1)},
        {"RotateY turns the sight", [](HyCamera* c) { c->RotateY(0x4000); }, vec(0, 0, 0), vec(1, 0, 0)},
        {"RotateX tilts the sight", [](HyCamera* c) { c->RotateX(0x4000); }, vec(0, 0, 0), vec(0, -1, 0)},
        {"SetLookAt from a matrix",
         [](HyCamera* c) {
             KfMatrixNNGL m;
             KfMatrixNNGL unit;
             KfUnitMatrix(&unit);
             // The quarter turn takes the z axis to +x. The target lies 5 units against that axis
             // from the eye: (1 - 5, 2, 3) is (-4, 2, 3).
             KfRotateMatrixY(&m, &unit, 0x4000);
             m.m[12] = 1;
             m.m[13] = 2;
             m.m[14] = 3;
             c->SetLookAt(&m, 5);
         },
         vec(1, 2, 3), vec(-4, 2, 3)},
        {"SetLookAt places the target from the old target",
         [](HyCamera* c) {
             // The eye's new place does not enter into the target: the old target (0, 0, 1) is
             // moved 2 units along -x, giving (-2, 0, 1).
             KfVectorNNGL p = vec(5, 5, 5);
             KfRotationNNGL r;
             r.Set(0, 0x4000, 0);
             c->SetLookAt(&p, &r, 2);
         },
         vec(5, 5, 5), vec(-2, 0, 1)},
    };
    for (const MoveCase& m : cases) {
        SCOPED_TRACE(m.name);
        // A camera of its own for each row, because moves add up and the expected values assume
        // the defaults.
        HyCamera* c = camera();
        m.move(c);
        expectVec(c->GetPosition(), m.position.x, m.position.y, m.position.z);
        expectVec(c->GetTarget(), m.target.x, m.target.y, m.target.z);
        EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
    }
}

TEST_F(HyCameraTest, RollIsRebuiltLevelAndCountedButNotDerivedFromTheUpVector) {
    HyCamera* c = camera();
    c->SetTarget(1, 0, 0);
    c->SetUpVector(0, 0, 1);
    expectVec(c->GetUpVector(), 0, 0, 1);
    // SetRoll starts from the level view and not from the current up vector, so the (0, 0, 1) set
    // above is replaced by (0, 1, 0).
    c->SetRoll(0);
    expectVec(c->GetUpVector(), 0, 1, 0);

    // SetRoll turns the level view about its own z axis (toward the eye),
    // AddRoll the up vector about the line of sight: opposite senses, while
    // the roll field just adds up.
    c->SetRoll(0x2000);
    // 0x2000 is 45 degrees, hence a sine and cosine of 0.7071.
    expectVec(c->GetUpVector(), 0, 0.70710678f, -0.70710678f);
    c->AddRoll(0x2000);
    expectVec(c->GetUpVector(), 0, 1, 0);
    // The up vector is level again, yet the field holds 0x2000 + 0x2000. The roll is a running
    // count and cannot be read back from the up vector.
    EXPECT_EQ(c->GetRoll(), 0x4000);
    c->RotateZ(-0x1000);
    EXPECT_EQ(c->GetRoll(), 0x3000);

    KfVectorNNGL eye = vec(0, 0, 0), ahead = vec(1, 0, 0);
    HyCamera* made = keep(new HyCamera(&eye, &ahead, 0x2000));
    expectVec(made->GetTarget(), 1, 0, 0);
    // The constructor with a roll gives the same up vector as SetRoll(0x2000) gave above for the
    // same line of sight.
    expectVec(made->GetUpVector(), 0, 0.70710678f, -0.70710678f);
    EXPECT_EQ(made->GetRoll(), 0x2000);

    // Setting the up vector directly leaves the roll field alone, here at 0x3000.
    c->SetUpVector(1, 1, 0);
    EXPECT_EQ(c->GetRoll(), 0x3000);
    int out = -1;
    EXPECT_EQ(c->GetRoll(&out), 0x3000);
    EXPECT_EQ(out, 0x3000);

    KfVectorNNGL p = vec(0, 0, 0);
    KfRotationNNGL rot;
    rot.Set(0, 0, 0);
    // SetLookAt sets the roll it is given instead of adding it: the field goes from 0x3000 to
    // 0x2000.
    c->SetLookAt(&p, &rot, 1, 0x2000);
    EXPECT_EQ(c->GetRoll(), 0x2000);
}

TEST_F(HyCameraTest, FovxSetsFovyThroughTheAspect) {
    const struct {
        float aspect;
        int fovx, fovy;
    } cases[] = {
        {1.0f, 0x2000, 0x2000},
        {1.0f, 0x3001, 0x3000},  // the half angle truncates
        {2.0f, 0x4000, 9672},    // 2 atan(tan(45 deg) / 2)
        {1.3333334f, 0x4000, 13422},
    };
    for (const auto& k : cases) {
        HyCamera* c = camera();
        // The aspect has to be set before the horizontal angle, because SetNNFovx stores only a
        // vertical angle worked out from the aspect of that moment. For aspect 2 and 90 degrees, 2
        // atan(1 / 2) is 53.13 degrees, or 9672.
        c->SetNNAspect(k.aspect);
        c->SetNNFovx(k.fovx);
        EXPECT_NEAR(c->GetNNFovy(), k.fovy, 2) << "aspect " << k.aspect << " fovx " << k.fovx;
    }
}

TEST_F(HyCameraTest, CopyCameraGivesEqualFieldsAndKeepsItsOwnRecord) {
    HyCamera* a = camera();
    a->SetPosition(1, 2, 3);
    a->SetTarget(4, 0, -2);
    a->SetRoll(0x1234);
    a->SetNNFovy(5000);
    a->SetNNAspect(1.5f);
    a->SetNNZNear(0.25f);
    a->SetNNZFar(800);
    // Builds the source's matrix beforehand, so the copies are made from a camera whose matrix is
    // up to date.
    a->GetMatrix();

    HyCamera* b = camera();
    ASSERT_EQ(b->CopyCamera(a), 1);
    HyCamera* made = keep(new HyCamera(a));
    for (HyCamera* copy : {b, made}) {
        // A copy must own its record. If the pointer were shared, moving the source would move the
        // copy too, which the last two lines also rule out.
        EXPECT_NE(copy->GetNNCamera(), a->GetNNCamera());
        EXPECT_EQ(copy->GetNNCamera(), copy->_getNnCamera()->GetRecord());
        EXPECT_EQ(std::memcmp(copy->GetNNCamera(), a->GetNNCamera(), sizeof(NNS_CAMERA_TARGET_UPVECTOR)), 0);
        EXPECT_EQ(copy->GetRoll(), 0x1234);
        EXPECT_EQ(copy->GetNNFovy(), 5000);
        EXPECT_EQ(copy->GetNNAspect(), 1.5f);
        EXPECT_EQ(copy->GetNNZNear(), 0.25f);
        EXPECT_EQ(copy->GetNNZFar(), 800.0f);
        EXPECT_EQ(std::memcmp(copy->GetMatrix(), a->GetMatrix(), sizeof(KfMatrixNNGL)), 0);
    }
    a->SetPosition(9, 9, 9);
    expectVec(b->GetPosition(), 1, 2, 3);
}

// Model-library cameras of every type, each placed at (0, 0, 5) looking at the origin.
TEST_F(HyCameraTest, SetCameraConvertsEveryModelLibraryType) {
    NNS_CAMERA_TARGET_ROLL roll = {7, 0x3000, 2.0f, 0.5f, 100.0f, {0, 0, 5}, {0, 0, 0}, 0};
    NNS_CAMERA_TARGET_UPVECTOR up = {7, 0x3000, 2.0f, 0.5f, 100.0f, {0, 0, 5}, {0, 0, 0}, {0, 2, 0}};
    // The third vector is a point and not a direction: less the eye it is (0, 3, 0), which comes
    // out at length 1. The up vector of the record above is taken over as it is, with length 2.
    NNS_CAMERA_TARGET_UPTARGET upTarget = {7, 0x3000, 2.0f, 0.5f, 100.0f, {0, 0, 5}, {0, 0, 0}, {0, 3, 5}};
    NNS_CAMERA_ROTATION rotation = {7, 0x3000, 2.0f, 0.5f, 100.0f, {0, 0, 5}, NNE_CAMERA_ROTATION_XYZ, {0, 0, 0}};
    const struct {
        unsigned type;
        const void* data;
        float upY;
    } cases[] = {
        {NNE_CAMERATYPE_TARGET_ROLL, &roll, 1},
        {NNE_CAMERATYPE_TARGET_UPVECTOR, &up, 2},
        {NNE_CAMERATYPE_TARGET_UPTARGET, &upTarget, 1},
        {NNE_CAMERATYPE_ROTATION, &rotation, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.type);
        HyCamera* c = camera();
        // A roll set beforehand shows which conversions write the field: the roll type replaces it
        // with its own 0, and the others leave 0x100.
        c->SetRoll(0x100);
        c->GetMatrix();
        c->SetCamera(k.type, k.data);
        EXPECT_EQ(c->GetNNCameraType(), 383u);
        EXPECT_EQ(c->GetNNCamera()->user, 7u);
        EXPECT_EQ(c->GetNNFovy(), 0x3000);
        EXPECT_EQ(c->GetNNAspect(), 2.0f);
        EXPECT_EQ(c->GetNNZNear(), 0.5f);
        EXPECT_EQ(c->GetNNZFar(), 100.0f);
        expectVec(c->GetPosition(), 0, 0, 5);
        // A rotation camera has no target of its own. With zero angles it looks along -z, so the
        // target is placed one unit ahead of the eye, at z = 4.
        expectVec(c->GetTarget(), 0, 0, k.type == NNE_CAMERATYPE_ROTATION ? 4 : 0);
        expectVec(c->GetUpVector(), 0, k.upY, 0);
        EXPECT_EQ(c->GetRoll(), k.type == NNE_CAMERATYPE_TARGET_ROLL ? 0 : 0x100);
        EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
    }

    HyCamera* c = camera();
    const NNS_CAMERA_TARGET_UPVECTOR before = *c->GetNNCamera();
    // The data is valid here and the type is not; the next call has a valid type and no data. Both
    // must leave the record byte for byte as it was.
    c->SetCamera(5, &up);
    EXPECT_EQ(std::memcmp(&before, c->GetNNCamera(), sizeof(before)), 0) << "an unknown type converts nothing";
    c->SetCamera(NNE_CAMERATYPE_TARGET_UPVECTOR, nullptr);
    EXPECT_EQ(std::memcmp(&before, c->GetNNCamera(), sizeof(before)), 0);
}

// A camera with the view matrix of the identity: its view space is world space.
class HyCameraProjectionTest : public HyCameraTest {
protected:
    void SetUp() override {
        HyCameraTest::SetUp();
        c_ = camera();
        c_->SetTarget(0, 0, -1);
        // Exactly 45 degrees, so with a height of 480 the focal length is 240 / tan(22.5 deg),
        // about 579.4 pixels. A point at x = 1 and depth 10 then lands 57.94 pixels from the
        // centre.
        c_->SetNNFovy(8192);
        screen_ = keep(new HyScreen());
        screen_->SetRect(0, 0, 640, 480);
        screen_->SetCenter(320, 240);
    }
    HyCamera* c_ = nullptr;
    HyScreen* screen_ = nullptr;
};

TEST_F(HyCameraProjectionTest, PointsProjectToPixelsWithinNearAndFar) {
    // A value no projection here gives, so an output that was not written can be told from one
    // that was.
    const float untouched = -7.0f;
    const struct {
        KfVectorNNGL point;
        int inside;
        bool written;
        float x, y;
    } cases[] = {
        {vec(0, 0, -10), 1, true, 320, 240},
        {vec(1, 0, -10), 1, true, 377.94f, 240},
        {vec(0, 1, -10), 1, true, 320, 182.06f},
        {vec(0, 0, -1), 1, true, 320, 240},       // exactly at near
        {vec(0, 0, -10000), 1, true, 320, 240},   // exactly at far
        {vec(100, 0, -10), 0, true, 6114.1f, 240},  // off the screen, still written
        {vec(0, 0, -0.5f), 0, false, 0, 0},
        {vec(0, 0, -10001), 0, false, 0, 0},
        {vec(0, 0, 5), 0, false, 0, 0},  // behind the eye
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.point.x << ", " << k.point.y << ", " << k.point.z);
        float x = untouched, y = untouched;
        EXPECT_EQ(c_->CalculateProjection(nullptr, &k.point, &x, &y, screen_), k.inside);
        EXPECT_NEAR(x, k.written ? k.x : untouched, 0.1f);
        EXPECT_NEAR(y, k.written ? k.y : untouched, 0.1f);
        // The two forms differ when the point lies outside near and far: the separate floats keep
        // their old values, while the vector's x, y and z become 0. Its w stays 5 in both cases.
        KfVectorNNGL out = vec(untouched, untouched, untouched, 5.0f);
        EXPECT_EQ(c_->CalculateProjection(nullptr, &k.point, &out, screen_), k.inside);
        expectVec(&out, k.written ? k.x : 0.0f, k.written ? k.y : 0.0f, 0.0f, 0.1f);
        EXPECT_EQ(out.w, 5.0f);
        // Gives the same answer as the projections but hands back no position.
        EXPECT_EQ(c_->CheckInnerProjection(nullptr, &k.point, screen_), k.inside);
    }
}

TEST_F(HyCameraProjectionTest, ProjectionFollowsTheScreenTheFocusScaleAndTheCamera) {
    const KfVectorNNGL point = vec(1, 0, -10);
    float x, y;
    // Half the height halves the focal length to about 289.7 pixels, so x = 1 at depth 10 moves
    // 28.97 pixels away from the new centre.
    screen_->SetRect(0, 0, 320, 240);
    screen_->SetCenter(100, 50);
    ASSERT_EQ(c_->CalculateProjection(nullptr, &point, &x, &y, screen_), 1);
    EXPECT_NEAR(x, 100 + 28.97f, 0.05f) << "F is half as large for half the height";
    EXPECT_NEAR(y, 50, 0.05f);

    // A focus scale of 2 halves the offset once more, to 14.49 pixels.
    nnSetScreenFocusScale(2.0f);
    ASSERT_EQ(c_->CalculateProjection(nullptr, &point, &x, &y, screen_), 1);
    EXPECT_NEAR(x, 100 + 14.49f, 0.05f);

    // A world point goes through the camera's own view matrix, rebuilt when dirty.
    nnSetScreenFocusScale(1.0f);
    screen_->SetRect(0, 0, 640, 480);
    screen_->SetCenter(320, 240);
    // Seen from z = 10 the world point (1, 0, 0) is again at x = 1 and depth 10, so the answer
    // must match the 377.94 of the unmoved camera.
    c_->SetPosition(0, 0, 10);
    c_->SetTarget(0, 0, 0);
    const KfVectorNNGL world = vec(1, 0, 0);
    ASSERT_EQ(c_->CalculateProjection(nullptr, &world, &x, &y, screen_), 1);
    EXPECT_NEAR(x, 377.94f, 0.05f);
    // The projection itself rebuilt the matrix that SetPosition and SetTarget had marked.
    EXPECT_FALSE(c_->_getNnCamera()->_isMatrixDirty());
}

TEST_F(HyCameraProjectionTest, WithoutAScreenTheTestsAnswerZeroAndWriteNothing) {
    const KfVectorNNGL point = vec(0, 0, -10);
    float x = -7, y = -7;
    EXPECT_EQ(c_->CalculateProjection(nullptr, &point, &x, &y), 0);
    EXPECT_EQ(x, -7.0f);
    EXPECT_EQ(y, -7.0f);
    KfVectorNNGL out = vec(3, 3, 3);
    // The vector form clears its output even with no screen to project to, unlike the separate
    // floats above.
    EXPECT_EQ(c_->CalculateProjection(nullptr, &point, &out), 0);
    expectVec(&out, 0, 0, 0);
    EXPECT_EQ(c_->CheckInnerProjection(nullptr, &point), 0);
    EXPECT_EQ(c_->CheckInnerSphere(nullptr, &point, 1.0f), 0);
}

// In depth the sphere's nearest and farthest points decide. Centre -0.5 with radius 2 reaches past
// near at -1 and counts, with radius 0.4 it stops at -0.9 and does not. Centre -10003 with radius
// 5 reaches back to -9998, inside far, while -10010 gets only to -10005.
TEST_F(HyCameraProjectionTest, SphereCountsWhileAnyPartMayReachTheScreen) {
    const struct {
        KfVectorNNGL centre;
        float radius;
        int inside;
    } cases[] = {
        {vec(5.55f, 0, -10), 1, 1},   {vec(5.57f, 0, -10), 1, 0},   {vec(-5.55f, 0, -10), 1, 1},
        {vec(-5.57f, 0, -10), 1, 0},  {vec(0, 5.55f, -10), 1, 1},   {vec(0, 5.57f, -10), 1, 0},
        {vec(0, -5.57f, -10), 1, 0},  {vec(0, 0, -0.5f), 2, 1},     {vec(0, 0, -0.5f), 0.4f, 0},
        {vec(0, 0, 3), 2, 0},         {vec(0, 0, -10003), 5, 1},    {vec(0, 0, -10010), 5, 0},
    };
    for (const auto& k : cases) {
        EXPECT_EQ(c_->CheckInnerSphere(nullptr, &k.centre, k.radius, screen_), k.inside)
            << k.centre.x << ", " << k.centre.y << ", " << k.centre.z << " r " << k.radius;
    }
}

TEST_F(HyCameraTest, MirrorMatrixReflectsWorldPointsUntilTheCameraChanges) {
    HyCamera* c = camera();
    c->SetPosition(1, 2, 3);
    c->SetTarget(0, 0.5f, 0);
    KfMatrixNNGL plain;
    // Kept as the matrix without a mirror, for comparison after each reset below.
    c->GetMatrix(&plain);
    const struct {
        float a, b, c, d;
        float x, y, z;  // the mirror image of (1.5, 0.25, -2)
    } planes[] = {
        {0, 1, 0, 0, 1.5f, -0.25f, -2},
        {0, 2, 0, 0, 1.5f, -0.25f, -2},  // any normal length
        {0, 1, 0, -1, 1.5f, 1.75f, -2},  // the plane y = 1
        {1, 0, 0, 0, -1.5f, 0.25f, -2},
    };
    for (const auto& p : planes) {
        // Goes back to the plain matrix, so that each plane is tried on its own and not on top of
        // the one before.
        c->ResetMirrorMatrix();
        c->GetMatrix();
        EXPECT_EQ(c->SetMirrorMatrix(p.a, p.b, p.c, p.d), 1);
        // The mirrored matrix has to count as up to date; were it marked, the next GetMatrix would
        // rebuild it from the camera and lose the mirror.
        EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
        const KfVectorNNGL got = viewOf(c->GetMatrix(), 1.5f, 0.25f, -2);
        // Mirroring comes before the view: the mirrored matrix on the point must equal the plain
        // matrix on its mirror image. For the plane y = 1, a y of 0.25 becomes 0.25 + 2 * 0.75 =
        // 1.75.
        const KfVectorNNGL want = viewOf(&plain, p.x, p.y, p.z);
        expectVec(&got, want.x, want.y, want.z);
    }

    EXPECT_NE(std::memcmp(c->GetMatrix(), &plain, sizeof(plain)), 0) << "GetMatrix keeps the mirrored matrix";
    // The same position as before, so the values do not change, but the mark alone makes GetMatrix
    // rebuild and drop the mirror.
    c->SetPosition(1, 2, 3);
    EXPECT_EQ(std::memcmp(c->GetMatrix(), &plain, sizeof(plain)), 0);

    KfVectorNNGL plane = vec(0, 1, 0, 0);
    EXPECT_EQ(c->SetMirrorMatrix(&plane), 1);
    EXPECT_EQ(c->ResetMirrorMatrix(), 1);
    EXPECT_EQ(std::memcmp(c->GetMatrix(), &plain, sizeof(plain)), 0);

    // A zero normal leaves the matrix and its state alone.
    c->SetTarget(0, 0, 0);
    EXPECT_EQ(c->SetMirrorMatrix(0, 0, 0, 1), 0);
    // The refused call did not build the matrix on the way: a camera that was marked stays marked.
    // The lines below repeat the call on an unmarked camera.
    EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
    c->GetMatrix(&plain);
    EXPECT_EQ(c->SetMirrorMatrix(0, 0, 0, 1), 0);
    EXPECT_EQ(std::memcmp(c->GetMatrix(), &plain, sizeof(plain)), 0);
}

// A camera of the given type at (0, 1, -5) looking at (0, 1, 0), fovy 0x2000,
// aspect 4:3, near 2, far 500 (a type-255 camera has roll 0x1000), and a
// camera motion over frames 0 to 10 that moves the position's x from 0 to 10.
hytest::ChunkLayout cameraChunk(uint32_t type) {
    hytest::ChunkLayout c;
    c.tag = "NLCA";
    // Word 1 is the offset of the camera data and is written as a word index: 2, the word right
    // after it. The data starts there with the user word, then the angle, aspect, near, far, eye
    // and target.
    c.words = {type, 2, 0, 0x2000, floatWord(1.3333334f), floatWord(2), floatWord(500),
               floatWord(0), floatWord(1), floatWord(-5), floatWord(0), floatWord(1), floatWord(0)};
    // The two record types differ only at the end: one word of roll, or the three components of an
    // up vector.
    if (type == NNE_CAMERATYPE_TARGET_ROLL) {
        c.words.push_back(0x1000);
    } else {
        for (float f : {0.0f, 1.0f, 0.0f}) c.words.push_back(floatWord(f));
    }
    // Lists the words that hold offsets. Each of them has to be named here, or the image would not
    // have it relocated.
    c.pointers = {1};
    return c;
}

hytest::ChunkLayout motionChunk() {
    hytest::ChunkLayout m;
    m.tag = "NLMC";
    // Word 3 is the number of submotions and word 4 their offset, to word 5. Inside the submotion,
    // word 12 is the number of keys, 13 the size of a key in bytes and 14 the offset of the keys,
    // to word 15. Adding a word means shifting these indices and the ones used by the corruption
    // cases.
    m.words = {NNE_MOTIONTYPE_CAMERA | NNE_MOTIONTYPE_REPEAT, floatWord(0), floatWord(10), 1, 5,
               NNE_SMOTTYPE_TRANSLATION_X, NNE_MOTIONIP_LINEAR | NNE_MOTIONTYPE_REPEAT, 0, floatWord(0),
               floatWord(10), floatWord(0), floatWord(10), 2, 8, 15};
    // Two keys of frame and value, 8 bytes each: 0 at frame 0 and 10 at frame 10. Linear
    // interpolation makes x equal to the frame, so frame 5 gives x = 5.
    for (float f : {0.0f, 0.0f, 10.0f, 10.0f}) m.words.push_back(floatWord(f));
    m.pointers = {4, 14};
    return m;
}

// Both chunk orders can be made, to show that the records are found by their tags and not by their
// place.
hytest::ChunkImage motionImage(uint32_t type = NNE_CAMERATYPE_TARGET_UPVECTOR, bool motionFirst = false) {
    if (motionFirst) {
        return hytest::makeChunkImage({motionChunk(), cameraChunk(type)});
    }
    return hytest::makeChunkImage({cameraChunk(type), motionChunk()});
}

TEST_F(HyCameraTest, CameraMotionCountsFramesWithoutWrapping) {
    for (bool motionFirst : {false, true}) {
        hytest::ChunkImage image = motionImage(NNE_CAMERATYPE_TARGET_UPVECTOR, motionFirst);
        HyCameraMotion* m = keep(new HyCameraMotion(image.bytes()));
        EXPECT_EQ(m->GetTypeTag(), IzMakeTypeTag('H', 'C', 'M', 'T'));
        ASSERT_TRUE(m->TestStatus(IZ_STATUS_READY));
        EXPECT_EQ(m->GetDestroyDelay(), 0);
        ASSERT_NE(m->_getNnCameraMotion()->GetCamera(), nullptr) << "motion first: " << motionFirst;
        ASSERT_NE(m->GetNnMotion(), nullptr);
        EXPECT_EQ(m->GetMinMotionFrame(), 0.0f);
        EXPECT_EQ(m->GetMaxMotionFrame(), 10.0f);
        EXPECT_EQ(m->GetFrame(), 0.0f);
        // AddFrame returns the motion itself, which allows the calls to be chained.
        m->AddFrame(1.0f)->AddFrame(1.0f);
        EXPECT_EQ(m->GetFrame(), 2.0f);
        // From the last frame, 10, a step of 1.5 gives 11.5: the counter runs on past the end even
        // though the motion data is flagged as repeating.
        m->SetFrame(m->GetMaxMotionFrame());
        m->AddFrame(1.5f);
        EXPECT_EQ(m->GetFrame(), 11.5f);
    }
    // The caller's image is not touched: the container relocated its copy.
    hytest::ChunkImage image = motionImage();
    keep(new HyCameraMotion(image.bytes()));
    // Word 1 still holds the distance of word 2 from the image's base. Relocating in place would
    // have overwritten it.
    EXPECT_EQ(image.word(image.wordOffset(0, 1)), image.wordOffset(0, 2) - image.base);
}

TEST_F(HyCameraTest, ExecMotionTakesTheAnimatedCamera) {
    const struct {
        uint32_t type;
        unsigned keepAspect;
        float aspect;
        int roll;
    } cases[] = {
        {NNE_CAMERATYPE_TARGET_UPVECTOR, 1, 1.0f, 0x300},
        {NNE_CAMERATYPE_TARGET_UPVECTOR, 0, 1.3333334f, 0x300},
        {NNE_CAMERATYPE_TARGET_ROLL, 0, 1.3333334f, 0x1000},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(testing::Message() << "type " << k.type << " keepAspect " << k.keepAspect);
        hytest::ChunkImage image = motionImage(k.type);
        HyCameraMotion* m = keep(new HyCameraMotion(image.bytes()));
        m->SetFrame(5.0f);
        HyCamera* c = camera();
        // The camera gets an aspect and a roll that differ from the image's 4/3 and 0x1000, so it
        // shows whose value was kept. An up-vector camera carries no roll, so 0x300 stays.
        c->SetNNAspect(1.0f);
        c->SetRoll(0x300);
        c->GetMatrix();
        EXPECT_EQ(c->ExecMotion(m, k.keepAspect), 1);
        EXPECT_EQ(c->GetNNAspect(), k.aspect);
        EXPECT_EQ(c->GetNNFovy(), 0x2000);
        EXPECT_EQ(c->GetNNZNear(), 2.0f);
        EXPECT_EQ(c->GetNNZFar(), 500.0f);
        // Only x is animated; y, z and the target come from the camera record in the image.
        expectVec(c->GetPosition(), 5, 1, -5);
        expectVec(c->GetTarget(), 0, 1, 0);
        EXPECT_EQ(c->GetRoll(), k.roll);
        EXPECT_TRUE(c->_getNnCamera()->_isMatrixDirty());
        // ExecMotion reads the frame but does not advance it; that is left to the caller through
        // SetFrame or AddFrame.
        EXPECT_EQ(m->GetFrame(), 5.0f);
        if (k.type == NNE_CAMERATYPE_TARGET_UPVECTOR) {
            expectVec(c->GetUpVector(), 0, 1, 0);
        } else {
            EXPECT_GT(std::fabs(c->GetUpVector()->x), 0.1f) << "the roll tilts the up vector";
        }
    }

    HyCamera* c = camera();
    c->GetMatrix();
    const NNS_CAMERA_TARGET_UPVECTOR before = *c->GetNNCamera();
    // Without a motion both calls still return 1, so the return value does not tell whether
    // anything moved. The record and the unmarked matrix do.
    EXPECT_EQ(c->ExecMotion(nullptr, 0), 1);
    EXPECT_EQ(c->ExecOffsetMotion(nullptr), 1);
    EXPECT_EQ(std::memcmp(&before, c->GetNNCamera(), sizeof(before)), 0);
    EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
}

TEST_F(HyCameraTest, OffsetMotionCombinesViewsUntilTheCameraChanges) {
    hytest::ChunkImage image = motionImage();
    HyCameraMotion* m = keep(new HyCameraMotion(image.bytes()));
    m->SetFrame(5.0f);
    HyCamera* c = camera();
    c->SetPosition(2, 0, 0);
    c->SetTarget(2, 0, 3);
    KfMatrixNNGL plain;
    c->GetMatrix(&plain);
    const NNS_CAMERA_TARGET_UPVECTOR before = *c->GetNNCamera();

    // The animated camera of frame 5 built by hand, with x at 5, to give the matrix that the
    // offset motion should apply.
    HyNnCamera animated;
    animated.SetPosition(5, 1, -5);
    animated.SetTarget(0, 1, 0);
    animated.SetUpVector(0, 1, 0);
    const KfMatrixNNGL* offset = animated.GetMatrix();

    c->SetPosition(2, 0, 0);  // marked dirty: the offset starts from a fresh plain matrix
    EXPECT_EQ(c->ExecOffsetMotion(m), 1);
    EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
    EXPECT_EQ(std::memcmp(&before, c->GetNNCamera(), sizeof(before)), 0) << "the parameters stay";
    const KfVectorNNGL once = viewOf(&plain, 1, 2, 3);
    // The offset is applied after the camera's own view: the point goes through the plain matrix
    // first and the animated one second. The other order would give a different point.
    const KfVectorNNGL want = viewOf(offset, once.x, once.y, once.z);
    const KfVectorNNGL got = viewOf(c->GetMatrix(), 1, 2, 3);
    expectVec(&got, want.x, want.y, want.z);

    // Setting the same target again marks the camera, and the rebuild leaves the offset out.
    c->SetTarget(2, 0, 3);
    const KfMatrixNNGL* again = c->GetMatrix();
    for (int i = 0; i < 16; i++) {
        EXPECT_NEAR(again->m[i], plain.m[i], 1e-6f);
    }
}

// One way of spoiling a camera-motion image, and which records survive it.
struct Corruption {
    const char* name;
    std::function<void(hytest::ChunkImage&)> spoil;
    // Whether the camera record and the motion record are expected to be found after the damage.
    bool camera, motion;
    size_t cut = 0;  // bytes taken off the image's end
};

TEST_F(HyCameraTest, CorruptImagesAreRefusedOrLeaveNullRecords) {
    // Damage to one record's own data leaves the other usable, while damage to the chunk chain or
    // the offset list loses both. Byte 12 of the image locates the data chunk, and byte 20 the
    // offset list, whose entries start 16 bytes in.
    const Corruption cases[] = {
        {"no NLCA", [](hytest::ChunkImage& i) { std::memcpy(i.bytes() + i.chunkOffset[0], "NLXX", 4); }, false,
         true},
        {"chunk size past the image", [](hytest::ChunkImage& i) { i.setWord(i.chunkOffset[0] + 4, 0x7FFFFFF0u); },
         false, false},
        {"record offset outside", [](hytest::ChunkImage& i) { i.setWord(i.chunkOffset[0] + 8, 0x00FFFFF0u); },
         false, false},
        {"camera data offset outside",
         [](hytest::ChunkImage& i) { i.setWord(i.wordOffset(0, 1), 0x00FFFFF0u); }, false, false},
        {"camera data offset not relocated",
         [](hytest::ChunkImage& i) {
             // The entry names the camera's user word instead of its data offset.
             i.setWord(i.word(20) + 16, i.wordOffset(0, 2) - i.base);
         },
         false, true},
        {"submotions outside", [](hytest::ChunkImage& i) { i.setWord(i.wordOffset(1, 3), 1000); }, true, false},
        {"key count past the image", [](hytest::ChunkImage& i) { i.setWord(i.wordOffset(1, 12), 1000); }, true,
         false},
        {"offset list entry outside", [](hytest::ChunkImage& i) { i.setWord(i.word(20) + 16, 0x00FFFFF0u); },
         false, false},
        {"data chunk outside", [](hytest::ChunkImage& i) { i.setWord(12, 0x00FFFFF0u); }, false, false},
        {"cut short", [](hytest::ChunkImage&) {}, false, false, 24},
    };
    for (const Corruption& k : cases) {
        SCOPED_TRACE(k.name);
        hytest::ChunkImage image = motionImage();
        k.spoil(image);
        const size_t size = image.size - k.cut;
        // A vector of exactly the image's size, so the end of the allocation is the end of the
        // data and a read past it leaves the block.
        std::vector<uint8_t> exact(image.bytes(), image.bytes() + size);
        // Taken before HyNnCameraMotion is given the first buffer, so that SetUp below starts from
        // the spoiled bytes as they were made.
        std::vector<uint8_t> copy = exact;
        HyNnCameraMotion nn(exact.data(), exact.size());
        EXPECT_EQ(nn.GetCamera() != nullptr, k.camera);
        EXPECT_EQ(nn.GetMotion() != nullptr, k.motion);

        HyNnCamera fromImage;
        const NNS_CAMERA_TARGET_UPVECTOR before = *fromImage.GetRecord();
        // A still camera needs the camera record alone, so damage to the motion does not make
        // SetUp fail. A refused image must leave the record as it was.
        EXPECT_EQ(fromImage.SetUp(copy.data(), copy.size()), k.camera ? 1 : 0);
        if (!k.camera) {
            EXPECT_EQ(std::memcmp(&before, fromImage.GetRecord(), sizeof(before)), 0);
        }

        HyCamera* c = camera();
        c->GetMatrix();
        const NNS_CAMERA_TARGET_UPVECTOR kept = *c->GetNNCamera();
        // At this level the result does tell: 1 needs both records. No row keeps both, so the
        // camera's record must be unchanged after each of them.
        EXPECT_EQ(c->_getNnCamera()->ExecMotion(&nn, 5.0f, 0), k.camera && k.motion ? 1 : 0);
        EXPECT_EQ(c->_getNnCamera()->ExecOffsetMotion(&nn, 5.0f), k.camera && k.motion ? 1 : 0);
        EXPECT_EQ(std::memcmp(&kept, c->GetNNCamera(), sizeof(kept)), 0);
    }

    HyCameraMotion* none = keep(new HyCameraMotion(nullptr));
    EXPECT_FALSE(none->TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(none->GetNnMotion(), nullptr);
    EXPECT_EQ(none->GetMaxMotionFrame(), 0.0f);
    HyCamera* c = camera();
    c->GetMatrix();
    const NNS_CAMERA_TARGET_UPVECTOR kept = *c->GetNNCamera();
    // HyCamera answers 1 for a motion that holds no records, where the HyNnCamera calls above
    // answer 0.
    EXPECT_EQ(c->ExecMotion(none, 1), 1);
    EXPECT_EQ(c->ExecOffsetMotion(none), 1);
    EXPECT_EQ(std::memcmp(&kept, c->GetNNCamera(), sizeof(kept)), 0);
    EXPECT_FALSE(c->_getNnCamera()->_isMatrixDirty());
}

TEST_F(HyCameraTest, NnCameraSetsUpFromTheFirstCameraOfAnImage) {
    const struct {
        uint32_t type;
        int roll;
    } cases[] = {{NNE_CAMERATYPE_TARGET_UPVECTOR, 0}, {NNE_CAMERATYPE_TARGET_ROLL, 0x1000}};
    for (const auto& k : cases) {
        // With the motion chunk in front, the camera is not the first chunk of the image and has
        // to be searched for.
        hytest::ChunkImage image = motionImage(k.type, true);
        HyNnCamera c(static_cast<void*>(image.bytes()));
        EXPECT_EQ(c.GetType(), 383u);
        EXPECT_EQ(c.GetFovy(), 0x2000);
        EXPECT_EQ(c.GetZFar(), 500.0f);
        expectVec(c.GetPosition(), 0, 1, -5);
        expectVec(c.GetTarget(), 0, 1, 0);
        EXPECT_EQ(c.GetRoll(), k.roll);
        EXPECT_TRUE(c._isMatrixDirty());
    }
}

TEST_F(HyCameraTest, CameraWithoutItsNnCameraAnswersWithFallbacks) {
    // The manager is shut down while the two objects are made, so they get no inner object. It is
    // started again afterwards, because the ordinary cameras below need it.
    _hyObjectManagerFinish();
    HyCamera orphan;
    HyCameraMotion orphanMotion(nullptr);
    ASSERT_EQ(_hyObjectManagerInit(nullptr), 1);
    EXPECT_FALSE(orphan.TestStatus(IZ_STATUS_READY));
    EXPECT_EQ(orphan._getNnCamera(), nullptr);
    EXPECT_EQ(orphanMotion._getNnCameraMotion(), nullptr);

    HyCamera* ready = camera();
    // Copying fails in both directions, whether the source or the destination is the one without
    // an inner camera.
    EXPECT_EQ(orphan.CopyCamera(ready), 0);
    EXPECT_EQ(ready->CopyCamera(&orphan), 0);
    EXPECT_EQ(orphan.SetMirrorMatrix(0, 1, 0, 0), 0);
    EXPECT_EQ(orphan.ResetMirrorMatrix(), 0);
    EXPECT_EQ(orphan.GetNNCamera(), nullptr);
    EXPECT_EQ(orphan.GetMatrix(), nullptr);
    EXPECT_EQ(orphan.GetNNCameraType(), 0u);

    // None of these calls has anything to act on. They must return without a fault, and the
    // getters then give fixed answers: the origin with w = 1, an up vector of +y, and 0 for the
    // angles.
    orphan.SetPosition(1, 2, 3);
    orphan.TranslateLocal(1, 1, 1);
    orphan.Rotate(1, 2, 3);
    orphan.RotateTarget(1, 2, 3);
    orphan.SetRoll(5);
    orphan.SetNNFovx(100);
    KfVectorNNGL p = vec(0, 0, 0);
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    orphan.SetLookAt(&p, &r, 1.0f, 3);
    expectVec(orphan.GetPosition(), 0, 0, 0);
    EXPECT_EQ(orphan.GetPosition()->w, 1.0f);
    expectVec(orphan.GetUpVector(), 0, 1, 0);
    EXPECT_EQ(orphan.GetRoll(), 0);
    EXPECT_EQ(orphan.GetNNFovy(), 0);

    hytest::ChunkImage image = motionImage();
    HyCameraMotion* m = keep(new HyCameraMotion(image.bytes()));
    // As with a null motion, the return value is 1 although nothing could be animated.
    EXPECT_EQ(orphan.ExecMotion(m, 0), 1);
    EXPECT_EQ(orphan.ExecOffsetMotion(m), 1);
    const KfVectorNNGL point = vec(0, 0, 10);
    EXPECT_EQ(orphan.CheckInnerSphere(nullptr, &point, 1.0f), 0);
    EXPECT_EQ(orphan.CheckInnerProjection(nullptr, &point), 0);
    KfVectorNNGL out = vec(1, 1, 1);
    EXPECT_EQ(orphan.CalculateProjection(nullptr, &point, &out), 0);
    expectVec(&out, 0, 0, 0);
    // The reverse case: a working camera with a motion that lacks its inner object stays at its
    // default place.
    EXPECT_EQ(ready->ExecMotion(&orphanMotion, 0), 1);
    expectVec(ready->GetPosition(), 0, 0, 0);
}

using HyCameraMovedTest = hytest::MovedHeapTest<HyCameraTest>;

TEST_F(HyCameraMovedTest, CameraMotionFollowsItsChunkWhenTheHeapIsCompacted) {
    // The filler is allocated before the motion, so that taking it away leaves a hole for the
    // image to move into when the heap is compacted.
    hytest::FillerContainer* filler = new hytest::FillerContainer();
    hytest::ChunkImage image = motionImage();
    HyCameraMotion* m = keep(new HyCameraMotion(image.bytes()));
    void* before = m->GetChunk();
    compactAway(filler);
    ASSERT_NE(m->GetChunk(), before) << "the hole left by the filler lets the image move";

    const uint8_t* chunk = static_cast<const uint8_t*>(m->GetChunk());
    // The record holds a plain address into the image. It has to be renewed when the image moves,
    // or it would still point at the old place; the range check below compares it with the new
    // one.
    const uint8_t* data = static_cast<const uint8_t*>(m->_getNnCameraMotion()->GetCamera()->camera);
    EXPECT_TRUE(data >= chunk && data < chunk + image.size);
    HyCamera* c = camera();
    // Reads the keys as well as the camera record after the move: x = 5 at frame 5 shows that the
    // motion's addresses were renewed too.
    m->SetFrame(5.0f);
    c->ExecMotion(m, 0);
    expectVec(c->GetPosition(), 5, 1, -5);
}

}  // namespace
