// The matrix stack's bounds, the vector utilities, HyVectorToRotation and the
// camera-facing axis fixes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "graphics/hy_mtxstack.h"
#include "graphics/hy_vector_util.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/kf_values.h"

namespace {

using hytest::vec;

// Asks only for the numeric code, passing null for the other output. The tests read it straight
// after the failing call, because the next report replaces it.
int lastCode() {
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    return code;
}

TEST(HyMatrixStackTest, SixtyFourEntriesTakeSixtyThreePushes) {
    // The bottom entry counts toward the capacity, so 64 entries leave room for 63 pushes.
    HyMatrixStack stack(64, nullptr);
    ASSERT_EQ(stack.GetCapacity(), 64);
    KfMatrixNNGL* bottom = stack.GetCurrent();
    ASSERT_NE(bottom, nullptr);
    for (int i = 0; i < 16; i++) {
        // Multiples of 5 (0, 5, 10, 15) are the diagonal of the 4x4 matrix.
        EXPECT_EQ(bottom->m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "identity at element " << i;
    }
    // This mark is written once, at the bottom. It can reach the top only if each push copies the
    // entry below it, while element 13 is stamped with the push number.
    bottom->m[12] = 7.0f;
    for (int i = 1; i <= 63; i++) {
        KfMatrixNNGL* below = stack.GetCurrent();
        KfMatrixNNGL* top = stack.Push();
        ASSERT_NE(top, nullptr) << "push " << i;
        EXPECT_NE(top, below);
        // The comparison has to come before element 13 is stamped, since the copy and its source
        // differ from then on.
        EXPECT_EQ(std::memcmp(top, below, sizeof(*top)), 0);
        top->m[13] = float(i);
    }
    EXPECT_EQ(stack.GetDepth(), 63);
    KfMatrixNNGL* full = stack.GetCurrent();
    EXPECT_EQ(stack.Push(), nullptr);
    EXPECT_EQ(lastCode(), 82);
    EXPECT_EQ(stack.GetCurrent(), full);
    EXPECT_EQ(stack.GetDepth(), 63);

    // The refused push left the entry stamped 63 on top. Pop drops that one and returns the new
    // top, stamped 62, which still carries the 7 from the bottom.
    KfMatrixNNGL* popped = stack.Pop();
    ASSERT_NE(popped, nullptr);
    EXPECT_EQ(popped->m[13], 62.0f);
    EXPECT_EQ(popped->m[12], 7.0f);
}

TEST(HyMatrixStackTest, PopAtTheBottomAndFailedAllocationReport) {
    HyMatrixStack fresh(4, nullptr);
    EXPECT_EQ(fresh.Pop(), nullptr);
    EXPECT_EQ(lastCode(), 83);
    EXPECT_EQ(fresh.GetDepth(), 0);

    // A heap too small for 64 matrices.
    void* area = std::aligned_alloc(64, 1024);
    // 64 matrices of 16 floats need at least 4096 bytes and the heap spans 1024, so the first
    // stack below gets no storage while four matrices fit.
    IzHeap* heap = new IzHeap(area, 1024, 16);
    {
        // With no storage the stack has capacity 0. Push then gives the same code 82 as a full
        // stack, and Pop the same 83 as one at its bottom.
        HyMatrixStack starved(64, heap);
        EXPECT_EQ(starved.GetCapacity(), 0);
        EXPECT_EQ(starved.GetCurrent(), nullptr);
        EXPECT_EQ(starved.Push(), nullptr);
        EXPECT_EQ(lastCode(), 82);
        EXPECT_EQ(starved.Pop(), nullptr);
        EXPECT_EQ(lastCode(), 83);
    }
    {
        HyMatrixStack small(4, heap);
        ASSERT_EQ(small.GetCapacity(), 4);
        uint8_t* at = reinterpret_cast<uint8_t*>(small.GetCurrent());
        EXPECT_TRUE(at >= area && at < static_cast<uint8_t*>(area) + 1024) << "taken from the given heap";
    }
    // Both stacks went out of scope above, so their destructors have already run. The heap has to
    // outlive them, and its memory area is freed last.
    IzHeapStatus status;
    heap->GetStatus(&status, 0);
    EXPECT_EQ(status.usedCount, 0u) << "the destructor gave the matrices back";
    delete heap;
    std::free(area);
}

TEST(HyVectorUtilTest, PointsAndLengths) {
    // b - a is (3, 4, 0), so the length is 5 in all three overloads.
    KfVectorNNGL a = vec(1, 2, 3, 9), b = vec(4, 6, 3, 9), d;
    _HyPointToVector(&d, &b, &a);
    EXPECT_EQ(d.x, 3.0f);
    EXPECT_EQ(d.y, 4.0f);
    EXPECT_EQ(d.z, 0.0f);
    EXPECT_EQ(d.w, 0.0f);
    EXPECT_FLOAT_EQ(_HyVectorToLength(&a, &b), 5.0f);
    EXPECT_FLOAT_EQ(_HyVectorToLength(3, 0, 4), 5.0f);
    EXPECT_FLOAT_EQ(_HyVectorToLength(&d), 5.0f);

    KfVectorNNGL p;
    // Starts at a and goes 10 units toward b: (1, 2, 3) + 10 * (3, 4, 0) / 5 = (7, 10, 3). The
    // result has w = 1 although both inputs carry 9.
    _HyVectorCalcPoint2Length(&p, &a, &b, 10.0f);
    EXPECT_FLOAT_EQ(p.x, 7.0f);
    EXPECT_FLOAT_EQ(p.y, 10.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.w, 1.0f);
    // Equal points give no direction, and the result is then the start point itself, not a
    // division by zero length.
    _HyVectorCalcPoint2Length(&p, &a, &a, 5.0f);
    EXPECT_EQ(p.x, 1.0f);
    EXPECT_EQ(p.y, 2.0f);
    EXPECT_EQ(p.z, 3.0f);
    EXPECT_EQ(p.w, 1.0f);
}

TEST(HyVectorUtilTest, VectorToRotationTurnsZTowardTheDirection) {
    // Angles count 0x10000 to a full turn, so 0x4000 is a quarter. Reaching +y takes a negative x
    // angle, because a positive turn about x carries +z toward -y.
    const struct {
        float x, y, z;
        int rx, ry;
    } cases[] = {{0, 0, 1, 0, 0}, {1, 0, 0, 0, 0x4000}, {0, 1, 0, -0x4000, 0}};
    for (const auto& c : cases) {
        KfRotationNNGL rot;
        // A marker value, which shows that the function writes the three angles and leaves this
        // field alone.
        rot.reserved = 0x5A5A;
        HyVectorToRotation(&rot, c.x, c.y, c.z);
        EXPECT_EQ(rot.x, c.rx) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(rot.y, c.ry) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(rot.z, 0);
        EXPECT_EQ(rot.reserved, 0x5A5A);
    }

    // Any direction: R_Y(y) R_X(x) takes +z onto it.
    KfVectorNNGL from = vec(1, 1, 1), to = vec(-2, 4, 7);
    KfRotationNNGL rot;
    HyVectorToRotation(&rot, &from, &to);
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // Elements 8 to 10 are the third column, which is where the matrix sends +z. They must equal
    // the normalised difference (-3, 3, 6) / sqrt(54).
    KfRotateMatrixXYZ(&m, &m, rot.x, rot.y, 0);
    const float n = std::sqrt(9.0f + 9.0f + 36.0f);
    EXPECT_NEAR(m.m[8], -3.0f / n, 1e-3f);
    EXPECT_NEAR(m.m[9], 3.0f / n, 1e-3f);
    EXPECT_NEAR(m.m[10], 6.0f / n, 1e-3f);
    KfVectorNNGL v = vec(-3, 3, 6);
    KfRotationNNGL same;
    HyVectorToRotation(&same, &v);
    EXPECT_EQ(same.x, rot.x);
    EXPECT_EQ(same.y, rot.y);
}

// Rotates about all three axes, then overwrites the translation elements, so the position is
// exactly the one given.
KfMatrixNNGL sampleModelView(float px, float py, float pz) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfRotateMatrixXYZ(&m, &m, 0x1234, -0x0777, 0x2222);
    m.m[12] = px;
    m.m[13] = py;
    m.m[14] = pz;
    return m;
}

// Applies only the upper 3x3 part, so translation has no effect, and normalises the result, which
// removes uniform scale. The matrix must not send the axis to zero, as the length is a divisor.
KfVectorNNGL turnedAxis(const KfMatrixNNGL& m, float x, float y, float z) {
    KfVectorNNGL a = vec(m.m[0] * x + m.m[4] * y + m.m[8] * z, m.m[1] * x + m.m[5] * y + m.m[9] * z,
                         m.m[2] * x + m.m[6] * y + m.m[10] * z);
    float n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return vec(a.x / n, a.y / n, a.z / n);
}

// Expects a to be of unit length, as turnedAxis returns it; only x, y, z are normalised here. The
// clamp keeps rounding from pushing the cosine past 1, where acos gives NaN.
float angleBetween(const KfVectorNNGL& a, float x, float y, float z) {
    float n = std::sqrt(x * x + y * y + z * z);
    float d = (a.x * x + a.y * y + a.z * z) / n;
    return std::acos(std::fmin(1.0f, std::fmax(-1.0f, d)));
}

TEST(HyVectorUtilTest, AxisFixesTurnTheChosenAxisOntoTheLineOfSight) {
    const float px = 3, py = -2, pz = -10;
    const KfMatrixNNGL src = sampleModelView(px, py, pz);
    const struct {
        void (*fix)(KfMatrixNNGL*, const KfMatrixNNGL*);
        float axis[3];
        // For z this is the line from the eye to the object, (3, -2, -10). The y and x directions,
        // (0, 10, -2) and (10, 0, 3), are perpendicular to it: -20 + 20 = 0 and 30 - 30 = 0.
        float want[3];  // the wanted direction of the axis
    } cases[] = {
        {HyMatrixFixCameraAxisZ, {0, 0, -1}, {px, py, pz}},
        {HyMatrixFixCameraAxisY, {0, 1, 0}, {0, -pz, py}},
        {HyMatrixFixCameraAxisX, {1, 0, 0}, {-pz, 0, px}},
    };
    for (const auto& c : cases) {
        // Without this check a fix that merely copied its input could pass.
        ASSERT_GT(angleBetween(turnedAxis(src, c.axis[0], c.axis[1], c.axis[2]), c.want[0], c.want[1], c.want[2]),
                  0.2f)
            << "the sample does not face the line of sight already";
        KfMatrixNNGL dst;
        c.fix(&dst, &src);
        KfVectorNNGL a = turnedAxis(dst, c.axis[0], c.axis[1], c.axis[2]);
        EXPECT_LT(angleBetween(a, c.want[0], c.want[1], c.want[2]), 0.002f);
        EXPECT_NEAR(dst.m[12], px, 1e-4f) << "turned about its own position";
        EXPECT_NEAR(dst.m[13], py, 1e-4f);
        EXPECT_NEAR(dst.m[14], pz, 1e-4f);

        // Source and destination may be the same matrix, and the result must match bit for bit.
        KfMatrixNNGL inPlace = src;
        c.fix(&inPlace, &inPlace);
        EXPECT_EQ(std::memcmp(&inPlace, &dst, sizeof(dst)), 0);
    }
}

TEST(HyVectorUtilTest, AxisFixAtTheEyeHalvesTheMatrixAndOppositeAxisTurnsHalfway) {
    // With the object at the eye there is no line of sight to turn toward. The tests pin the
    // result as the source scaled by one half, translation included.
    const KfMatrixNNGL src = sampleModelView(0, 0, 0);
    for (auto fix : {HyMatrixFixCameraAxisX, HyMatrixFixCameraAxisY, HyMatrixFixCameraAxisZ}) {
        KfMatrixNNGL dst;
        fix(&dst, &src);
        // Leaves out 3, 7, 11 and 15, the bottom row, which this test does not pin.
        for (int i : {0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14}) {
            EXPECT_NEAR(dst.m[i], src.m[i] * 0.5f, 1e-6f) << "element " << i;
        }
    }

    // The -z axis pointing straight back at the camera: a half turn about x.
    KfMatrixNNGL back;
    // The object sits at z = +10 while its -z axis points the other way. The two directions are
    // exactly opposite, so their cross product is zero and gives no rotation axis.
    KfUnitMatrix(&back);
    back.m[14] = 10.0f;
    KfMatrixNNGL dst;
    HyMatrixFixCameraAxisZ(&dst, &back);
    KfVectorNNGL a = turnedAxis(dst, 0, 0, -1);
    EXPECT_LT(angleBetween(a, 0, 0, 1), 1e-4f);
    EXPECT_NEAR(dst.m[5], -1.0f, 1e-6f) << "about x: y turns over, x stays";
    EXPECT_NEAR(dst.m[0], 1.0f, 1e-6f);
}

TEST(HyVectorUtilTest, DecalIsNotImplemented) {
    KfMatrixNNGL m;
    // Fills the matrix with a known pattern so that a write by the call would show in the
    // comparison.
    std::memset(m.m, 0x3C, sizeof(m.m));
    KfMatrixNNGL copy = m;
    KfVectorNNGL v = vec(1, 2, 3);
    HyMatrixCreateDecal(&m, &v, &v, &v);
    EXPECT_EQ(lastCode(), 119);
    EXPECT_EQ(std::memcmp(&m, &copy, sizeof(m)), 0);
}

}  // namespace
