/*
 * Draws spheres, capsules, circles and boxes in filled and wire form and checks the result at two
 * levels. Some tests read back the strip entries a draw call adds to env_, with their vertex
 * counts, positions and colours. Others call render() and sample the finished picture through
 * at(), mostly with lit() and litShare(). Drawing fills entries and pixels are read after
 * render(), so that order matters; a second picture in the same test goes through endFrame() and
 * bindTarget() first. Rejected shapes must return 0 and leave the environment as it was.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "graphics/hy_prim_high.h"
#include "graphics/hy_prim_low.h"
#include "graphics/varn/hy_shape_varn.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/hy_prim_fixture.h"

namespace {

using namespace hyprimtest;
using HyShapeTest = PrimFixture;

// The cast is unchecked, so i must name an existing entry whose data is strip work; the tests
// check the entry count or the draw result first.
const HyStripEntryWork* work(HyEnv* env, int i) { return static_cast<const HyStripEntryWork*>(env->GetEntry(i)->data); }

TEST_F(HyShapeTest, SphereRecordsOneListOfBandsFromPoleToPole) {
    const HySphereData d = {vec(1, 2, 3), kRed, 4, 8};
    ASSERT_EQ(HyPolygon3DDrawSphere(&d, 0), 1);
    ASSERT_EQ(env_->GetEntryCount(), 1);
    const HyStripEntryWork* w = work(env_, 0);
    // Eight longitude divisions give nine segments, hence ten columns of two vertices: 20 per
    // strip. Four latitude bands then make 4 * 20 = 80 in a single entry.
    EXPECT_EQ(w->perStrip, 20);
    EXPECT_EQ(w->count, 80);
    const auto* v = static_cast<const NNS_PRIM3D_PC*>(w->vertices);
    EXPECT_EQ(v[0].pos.z, 3.0f);
    EXPECT_EQ(v[0].pos.x, 0.0f);
    // Vertex 79 is the last of the 80, so the bands run from the pole at +3 to the one at -3 along
    // z.
    EXPECT_EQ(v[79].pos.z, -3.0f);
    EXPECT_EQ(v[0].color, 0xFF0000FFu);

    // One zero radius is enough for both forms to refuse the sphere, and the entry count must stay
    // at 1.
    const HySphereData flat = {vec(1, 1, 0), kRed, 4, 8};
    EXPECT_EQ(HyPolygon3DDrawSphere(&flat, 0), 0);
    EXPECT_EQ(HyLine3DDrawSphere(&flat, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 1);
}

TEST_F(HyShapeTest, CapsuleRoundsOddLatitudeUpAndPutsItsPolesBeyondTheEnds) {
    // Kept as a pointer to compare after the draws: a capsule must hand back the matrix that was
    // current before it, also when it is rejected.
    const KfMatrixNNGL* before = env_->GetCurrentMatrix();
    const HyCapsuleData d = {vec(0, 0, 0), vec(0, 0, 10), vec(1, 1, 1), kRed, 5, 8};
    ASSERT_EQ(HyPolygon3DDrawCapsule(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
    ASSERT_EQ(env_->GetEntryCount(), 3);
    // L = 6: three bands per hemisphere.
    EXPECT_EQ(work(env_, 0)->count, 3 * 20);
    EXPECT_EQ(work(env_, 1)->count, 3 * 20);
    EXPECT_EQ(work(env_, 2)->count, 20);
    struct Case {
        int entry;
        int vertex;
        float worldZ;
    };
    // The axis runs from z = 0 to z = 10 with radius 1, so the poles lie at 10 + 1 = 11 and 0 - 1
    // = -1. Entries 0 and 1 are the caps, where vertex 59 is the last of 60; in entry 2, the side
    // wall, the first two vertices sit on opposite ends.
    const Case cases[] = {{0, 0, 11.0f}, {1, 59, -1.0f}, {2, 0, 10.0f}, {2, 1, 0.0f}};
    for (const Case& c : cases) {
        const auto* v = static_cast<const NNS_PRIM3D_PC*>(work(env_, c.entry)->vertices);
        const float* m = env_->GetEntry(c.entry)->GetWorldMatrix()->m;
        // Third row of a column-major matrix times the vertex, with the translation in m[14]. The
        // vertices are stored in local space, so world positions need the entry's own matrix.
        const float z = m[2] * v[c.vertex].pos.x + m[6] * v[c.vertex].pos.y + m[10] * v[c.vertex].pos.z + m[14];
        EXPECT_NEAR(z, c.worldZ, 1e-3f) << c.entry << " " << c.vertex;
    }
    ASSERT_EQ(HyLine3DDrawCapsule(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
    const HyCapsuleData bad = {vec(0, 0, 0), vec(0, 0, 10), vec(1, 0, 1), kRed, 5, 8};
    EXPECT_EQ(HyPolygon3DDrawCapsule(&bad, 0), 0);
    EXPECT_EQ(env_->GetCurrentMatrix(), before);
}

TEST_F(HyShapeTest, CircleNeedsThreeDivisionsAndWithInnerRadiiZeroIsAFilledDisc) {
    EXPECT_EQ(HyPolygon3DDrawCircle(2.0f, 2.0f, kRed, 0.0f, 0.0f, kRed, 2, 0), 0);
    EXPECT_EQ(env_->GetEntryCount(), 0);
    ASSERT_EQ(HyPolygon3DDrawCircle(2.0f, 3.0f, kRed, 0.0f, 0.0f, kGreen, 4, 0), 1);
    const HyStripEntryWork* w = work(env_, 0);
    // Four divisions need five inner and outer pairs, since the first direction is repeated to
    // close the ring: 2 * 5 = 10.
    EXPECT_EQ(w->count, 10);
    const auto* v = static_cast<const NNS_PRIM3D_PC*>(w->vertices);
    // Outer points start at the top, (0, 3), and turn through (2, 0), the x radius 2 and y radius
    // 3 being applied separately.
    const float outer[5][2] = {{0, 3}, {2, 0}, {0, -3}, {-2, 0}, {0, 3}};
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(v[2 * j].pos.x, 0.0f);
        EXPECT_EQ(v[2 * j].pos.y, 0.0f);
        EXPECT_NEAR(v[2 * j + 1].pos.x, outer[j][0], 1e-3f) << j;
        EXPECT_NEAR(v[2 * j + 1].pos.y, outer[j][1], 1e-3f) << j;
    }
    render();
    const auto centre = at(32, 32);
    EXPECT_GT(centre[1], 200) << "the inner colour at the centre";
    EXPECT_LT(centre[0], 40);
    expectColour(at(2, 2), 0, 0, 0, "outside the diamond");
}

TEST_F(HyShapeTest, WireCircleDrawsInItsColourAndRestoresThePrimitiveColour) {
    // Blue marks the colour that was set beforehand. The form taking radii has no colour argument
    // and must use it, while the HyCircleData form draws in red and must put blue back.
    env_->GetCurrentAttribute()->m_primColor = kBlue;
    const KfVectorNNGL radii[1] = {vec(0.5f, 0.5f, 0)};
    ASSERT_EQ(HyLine3DDrawCircle(radii, 8, 0), 1);
    const HyCircleData d = {4.0f, 4.0f, kRed, 0, 0, 0, 16};
    ASSERT_EQ(HyLine3DDrawCircle(&d, 0), 1);
    EXPECT_EQ(env_->GetCurrentAttribute()->m_primColor, kBlue);
    EXPECT_EQ(work(env_, 0)->color, kBlue);
    EXPECT_EQ(work(env_, 1)->color, kRed);
}

bool lit(const std::array<uint8_t, 4>& p) { return p[0] > 60 || p[1] > 60 || p[2] > 60; }

// Share of lit pixels among those whose distance from the screen centre lies in [r0, r1).
template <typename At>
double litShare(At at, float r0, float r1) {
    int n = 0, hits = 0;
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Distance is taken from the pixel's centre, hence the half; the screen centre (32,
            // 32) falls on a corner shared by four pixels.
            const float r = std::hypot(x + 0.5f - 32.0f, y + 0.5f - 32.0f);
            if (r >= r0 && r < r1) {
                ++n;
                hits += lit(at(x, y));
            }
        }
    }
    // A ring that contains no pixel gives 0 instead of dividing by zero.
    return n ? double(hits) / n : 0.0;
}

// A sphere of radius 3 at the origin seen from (0, 0, 10): its poles face the
// camera, so the wire form shows rings around the centre (the equator, a
// nonagon for 8 longitude divisions, about 22-23 pixels out) and spokes from
// it, the filled form a disc.
TEST_F(HyShapeTest, WireSphereShowsRingsAndSpokesWhereTheFilledOneShowsADisc) {
    auto pixelAt = [this](int x, int y) { return at(x, y); };
    const HySphereData d = {vec(3, 3, 3), kRed, 4, 8};
    ASSERT_EQ(HyLine3DDrawSphere(&d, 0), 1);
    render();
    EXPECT_LT(litShare(pixelAt, 4.0f, 11.0f), 0.35) << "only spokes inside the innermost ring";
    EXPECT_EQ(litShare(pixelAt, 26.0f, 40.0f), 0.0) << "nothing outside the sphere";
    int ringHits = 0;
    for (int i = 0; i < 32; ++i) {
        const float a = float(i) * 6.2831853f / 32.0f;
        bool hit = false;
        // Looks along a short radial stretch rather than at one pixel, because the nonagon's
        // distance from the centre changes between its corners and the middle of its sides. One
        // lit sample counts for the direction, and 28 of the 32 directions must have one.
        for (float r = 21.0f; r <= 24.5f; r += 0.5f) {
            hit = hit || lit(at(int(32.0f + r * std::cos(a)), int(32.0f + r * std::sin(a))));
        }
        ringHits += hit;
    }
    EXPECT_GE(ringHits, 28) << "the outline ring closes all round";
    int edge = 56;
    // Walks inwards to the first lit pixel. It stops at column 50 even if nothing was lit, and the
    // colour check then fails there.
    while (edge > 50 && !lit(at(edge, 31))) {
        --edge;
    }
    expectColour(at(edge, 31), 255, 0, 0, "the outline in the wire colour");

    endFrame();
    bindTarget();
    ASSERT_EQ(HyPolygon3DDrawSphere(&d, 0), 1);
    render();
    EXPECT_GT(litShare(pixelAt, 0.0f, 20.0f), 0.97) << "the filled sphere covers its disc";
    EXPECT_EQ(litShare(pixelAt, 26.0f, 40.0f), 0.0);
}

// A box from (-2, -2, -2) to (2, 2, 2) seen from (0, 0, 10): its front face
// spans about 19 pixels each side of the centre, its back face about 13.
TEST_F(HyShapeTest, WireBoxShowsItsFrontAndBackEdgesWhereTheFilledOneIsSolid) {
    const HySolidData d = {vec(-2, -2, -2), vec(2, 2, 2), kGreen};
    ASSERT_EQ(HyLine3DDrawSolid(&d, 0), 1);
    render();
    // Tells whether a row has a lit pixel between x0 and x1, both included; a range allows for an
    // edge landing a pixel or so to either side.
    auto litIn = [this](int x0, int x1, int y) {
        for (int x = x0; x <= x1; ++x) {
            if (lit(at(x, y))) {
                return true;
            }
        }
        return false;
    };
    // Both rows lie six pixels from the centre, inside the back face's 13, so they cross the
    // upright edges but not the slanted ones joining the faces. The uprights are expected near 32
    // + 13 = 45 and 32 + 19 = 51, and mirrored at 19 and 13.
    for (int y : {26, 38}) {
        EXPECT_TRUE(litIn(43, 46, y)) << "back right edge, row " << y;
        EXPECT_TRUE(litIn(50, 53, y)) << "front right edge, row " << y;
        EXPECT_TRUE(litIn(11, 13, y)) << "front left edge, row " << y;
        EXPECT_TRUE(litIn(18, 21, y)) << "back left edge, row " << y;
        EXPECT_FALSE(litIn(23, 41, y)) << "inside the back face, row " << y;
        EXPECT_FALSE(litIn(55, 63, y)) << "outside the box, row " << y;
    }
    expectColour(at(32, 32 - 13), 0, 255, 0, "the back top edge in the wire colour");

    endFrame();
    bindTarget();
    ASSERT_EQ(HyPolygon3DDrawSolid(&d, 0), 1);
    render();
    for (int x : {14, 24, 32, 40, 49}) {
        EXPECT_TRUE(lit(at(x, 32))) << "filled box, column " << x;
    }
    EXPECT_FALSE(lit(at(56, 32)));
}

}  // namespace
