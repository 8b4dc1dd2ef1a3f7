/*
 * Checks the matrix that module 612 gives its leaf for each mode, against matrices worked out here
 * with a few vector helpers. RunLens plays one frame with a given camera and leaf and returns the
 * matrix. Modes 0 to 2 are expected to put a move and a turn behind the leaf's own matrix, while
 * mode 3 builds new axes that face the camera. The remaining tests cover unknown modes, a missing
 * camera, the flag that marks the lens as in effect, and the arc function called directly.
 * Matrices are column-major, with the translation in elements 12 to 14.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_scene_fixture.h"
#include "utility/vuzurara/momentum/acm_contact_lens.h"

namespace {

using acmscene::ExpectMatrix;
using acmscene::F;
using acmscene::Mod;
using acmscene::Module;
using acmscene::Unit;

struct V3 {
    float x, y, z;
};

V3 Cross(V3 a, V3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
// The vector must not be zero, as the length is a divisor.
V3 Norm(V3 a)
{
    const float n = std::sqrt(a.x * a.x + a.y * a.y + a.z * a.z);
    return {a.x / n, a.y / n, a.z / n};
}

// The arguments become the columns, so x, y and z are where the three axes go. Nothing is
// normalised or made perpendicular, which the mode 3 test relies on. The last row stays as Unit
// left it.
SpMatrix Axes(V3 x, V3 y, V3 z, V3 t)
{
    SpMatrix m = Unit();
    const V3 c[4] = {x, y, z, t};
    for (int i = 0; i < 4; ++i) {
        m.m[4 * i] = c[i].x;
        m.m[4 * i + 1] = c[i].y;
        m.m[4 * i + 2] = c[i].z;
    }
    return m;
}

SpMatrix Translation(V3 t) { return Axes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t); }

// Column-major product: b acts first.
SpMatrix Mul(const SpMatrix& a, const SpMatrix& b)
{
    SpMatrix r;
    for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
            float s = 0;
            for (int k = 0; k < 4; ++k)
                s += a.m[4 * k + i] * b.m[4 * j + k];
            r.m[4 * j + i] = s;
        }
    }
    return r;
}

// The turn taking +Z onto the unit vector d about their common normal
// (Rodrigues); the half turn about Y when d is -Z.
SpMatrix Arc(V3 d)
{
    // Here the cross product with +Z vanishes and gives no axis to turn about, so one half turn
    // has to be chosen.
    if (d.z < -0.9999f)
        return Axes({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {0, 0, 0});
    const float c = d.z;
    const V3 axis = Cross({0, 0, 1}, d);
    // The length of the cross product is the sine of the angle, as d.z is its cosine. For d = (1,
    // 0, 0) the axis is +Y with s = 1 and c = 0, and the turn takes X to -Z and Z to X.
    const float s = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    // Also guards the division below; d is +Z here, as -Z has already returned.
    if (s < 1e-6f)
        return Unit();
    const V3 k = {axis.x / s, axis.y / s, axis.z / s};
    auto turn = [&](V3 v) {
        const V3 kv = Cross(k, v);
        const float kd = k.x * v.x + k.y * v.y + k.z * v.z;
        return V3{v.x * c + kv.x * s + k.x * kd * (1 - c), v.y * c + kv.y * s + k.y * kd * (1 - c),
                  v.z * c + kv.z * s + k.z * kd * (1 - c)};
    };
    return Axes(turn({1, 0, 0}), turn({0, 1, 0}), turn({0, 0, 1}), {0, 0, 0});
}

// Packs the seven parameter words in the module's order: the mode as a plain integer, the others
// as float bits. Modes 0 and 3 are tested with a distance, mode 1 with a distance and a point, and
// mode 2 with an offset and its height limits.
Module Lens(uint32_t mode, float distance, V3 p = {0, 0, 0}, float lowest = 0, float highest = 0)
{
    return Mod(612, {mode, F(distance), F(p.x), F(p.y), F(p.z), F(lowest), F(highest)});
}

class ContactLens : public acmscene::SceneTest {
protected:
    // The matrix comes back by value, because the next call's Reset starts a new scene. The leaf's
    // translation is handed over both in the matrix and as a vector, but counts once in the
    // expected results.
    SpMatrix RunLens(const Module& lens, V3 camera, V3 target, const SpMatrix& leaf)
    {
        Reset();
        _ackLeaf* l = Leaf({lens});
        Parent(l, leaf, SpVector(leaf.m[12], leaf.m[13], leaf.m[14]));
        Env(0, SpVector(camera.x, camera.y, camera.z), SpVector(target.x, target.y, target.z));
        Run(l, 1);
        return l->matrix;
    }
};

TEST_F(ContactLens, ModesZeroToTwoMoveAndTurnTheLeaf)
{
    struct Case {
        const char* name;
        Module lens;
        V3 camera, target;
        SpMatrix leaf;
        V3 position;
        SpMatrix rotation;
    };
    const SpMatrix quarter = Axes({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {0, 0, 0});
    const SpMatrix leafAt123 = Translation({1, 2, 3});
    SpMatrix turnedLeaf = quarter;
    turnedLeaf.m[12] = 1;
    turnedLeaf.m[13] = 2;
    turnedLeaf.m[14] = 3;
    // Mode 0 goes the distance along the view: from (1, 1, 1) toward (4, 5, 1) the direction is
    // (0.6, 0.8, 0), and 5 units end at (4, 5, 1). Mode 1 heads for the point instead and ignores
    // the target. Mode 2 adds the offset to the camera and limits the height only: 10 + 5 becomes
    // 3, and 2 - 5 becomes 0.
    const std::vector<Case> cases = {
        {"view along +z", Lens(0, 10), {0, 0, 0}, {0, 0, 5}, Unit(), {0, 0, 10}, Unit()},
        {"view along -z: half turn", Lens(0, 10), {0, 0, 0}, {0, 0, -5}, Unit(), {0, 0, -10}, Arc({0, 0, -1})},
        {"slanted view, leaf moved", Lens(0, 5), {1, 1, 1}, {4, 5, 1}, leafAt123, {4, 5, 1}, Arc({0.6f, 0.8f, 0})},
        {"slanted view, leaf turned", Lens(0, 5), {1, 1, 1}, {4, 5, 1}, turnedLeaf, {4, 5, 1}, Arc({0.6f, 0.8f, 0})},
        {"toward a point", Lens(1, 2, {10, 0, 0}), {0, 0, 0}, {0, 0, 5}, Unit(), {2, 0, 0}, quarter},
        {"toward a point from a moved camera", Lens(1, 3, {1, 4, 5}), {1, 0, 2}, {9, 9, 9}, leafAt123, {1, 2.4f, 3.8f},
         Arc(Norm({0, 4, 3}))},
        {"offset, camera low", Lens(2, 0, {0, 5, 0}, 0, 3), {0, 0, 0}, {0, 0, 5}, Unit(), {0, 3, 0}, Unit()},
        {"offset, camera high", Lens(2, 0, {0, 5, 0}, 0, 3), {2, 10, 1}, {0, 0, 5}, Unit(), {2, 3, 1}, Unit()},
        {"offset below the lowest", Lens(2, 0, {1, -5, 0}, 0, 3), {0, 2, 0}, {0, 0, 5}, leafAt123, {1, 0, 0}, Unit()},
    };
    for (const Case& c : cases) {
        const SpMatrix got = RunLens(c.lens, c.camera, c.target, c.leaf);
        // The move happens in the leaf's own space. With the turned leaf, (4, 5, 1) becomes (1, 5,
        // -4) and ends at (2, 7, -1).
        ExpectMatrix(got, Mul(Mul(c.leaf, Translation(c.position)), c.rotation), c.name, 1e-4f);
    }
}

TEST_F(ContactLens, ModeThreeFacesTheCamera)
{
    struct Case {
        V3 camera, target, leaf;
        float distance;
    };
    const std::vector<Case> cases = {
        {{0, 0, 0}, {0, 0, 10}, {1, 2, 3}, 10},
        {{3, 1, -2}, {-5, 1, 4}, {0, 0, 0}, 4},
    };
    for (const Case& c : cases) {
        const SpMatrix got = RunLens(Lens(3, c.distance), c.camera, c.target, Translation(c.leaf));
        const V3 d = Norm({c.target.x - c.camera.x, c.target.y - c.camera.y, c.target.z - c.camera.z});
        // Unlike the modes above, the leaf's translation is simply added in world space: the first
        // case gives (1, 2, 13).
        const V3 p = {c.camera.x + d.x * c.distance + c.leaf.x, c.camera.y + d.y * c.distance + c.leaf.y,
                      c.camera.z + d.z * c.distance + c.leaf.z};
        const V3 up = {0, 1, 0};
        // The z axis points from the leaf back to the camera. Up stays exactly +Y even when z is
        // tilted, so these two axes need not be perpendicular.
        const V3 z = Norm({c.camera.x - p.x, c.camera.y - p.y, c.camera.z - p.z});
        const V3 x = Norm(Cross(up, z));
        ExpectMatrix(got, Axes(x, up, z, p), "facing", 1e-4f);
    }
}

TEST_F(ContactLens, OtherModesAndNoCameraLeaveTheMatrix)
{
    SpMatrix leaf = Axes({0, 0, -1}, {0, 1, 0}, {1, 0, 0}, {1, 2, 3});
    for (uint32_t mode : {4u, 9u, 0xFFFFFFFFu})
        ExpectMatrix(RunLens(Lens(mode, 10, {1, 1, 1}, 0, 3), {0, 0, 0}, {0, 0, 5}, leaf), leaf, "mode");
    Reset();
    _ackLeaf* l = Leaf({Lens(0, 10)});
    Parent(l, leaf, SpVector(1, 2, 3));
    NoCamera();
    Run(l, 1);
    ExpectMatrix(l->matrix, leaf, "no camera");
}

TEST_F(ContactLens, InEffectFlagLastsTheWindowOrKeepsWithAffection)
{
    for (uint32_t keep : {0u, ACK_MOMREC_KEEP_AFFECTION}) {
        Reset();
        Module lens = Lens(0, 10);
        // The window covers frames 0 and 1, so the third frame is the first one outside it, where
        // only the keep-affection flag holds the lens in effect.
        lens.end = 1;
        lens.flags = ACK_MOMREC_KEEP_WORKING | keep;
        _ackLeaf* l = Leaf({lens});
        Env(0);
        _ackMomBase* m = l->ModuleAt(0);
        EXPECT_EQ(m->flags & ACM_FLAG_LENS_IN_EFFECT, 0);
        Run(l, 2);
        EXPECT_NE(m->flags & ACM_FLAG_LENS_IN_EFFECT, 0);
        Run(l, 1);
        EXPECT_EQ((m->flags & ACM_FLAG_LENS_IN_EFFECT) != 0, keep != 0) << keep;
    }
}

TEST_F(ContactLens, RotationArcRefusesOppositeVectors)
{
    SpMatrix out;
    const SpVector z(0, 0, 1), minusZ(0, 0, -1), x(1, 0, 0);
    // Opposite vectors return 0 but still write a unit matrix. The half turn expected for a view
    // along -z therefore cannot come from this result alone.
    EXPECT_EQ(_acmCameraContactLens::_RotationArc(&out, &z, &minusZ), 0);
    ExpectMatrix(out, Unit(), "opposite");
    EXPECT_EQ(_acmCameraContactLens::_RotationArc(&out, &z, &x), 1);
    ExpectMatrix(out, Arc({1, 0, 0}), "quarter");
    // Swapping the arguments must give the inverse turn, which pins down that the first vector is
    // the one being turned onto the second.
    EXPECT_EQ(_acmCameraContactLens::_RotationArc(&out, &x, &z), 1);
    ExpectMatrix(out, Axes({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 0}), "back");
}

}  // namespace
