/*
 * Checks the collision routines against small shapes whose distances, contact points and verdicts
 * can be worked out by hand. Short helpers build vectors, lines, spheres, capsules and boxes in
 * one expression, so that many tests are a table of cases run through one loop. The order goes
 * from parallelism and distances, through bounds and push vectors, to yes-or-no overlap checks.
 * Many rows come in pairs just inside and just outside a limit, so a changed tolerance shows up as
 * a failed row. Outputs are often filled with markers such as 9 or 7 beforehand, to tell a written
 * result from an untouched one.
 */
#include <gtest/gtest.h>

#include "system/iz_collision.h"

#include <cmath>

namespace {

// w stays 0 unless a test wants to see whether a routine writes to it.
KfVectorNNGL V(float x, float y, float z, float w = 0)
{
    KfVectorNNGL v;
    v.x = x;
    v.y = y;
    v.z = z;
    v.w = w;
    return v;
}

// The second argument is an offset, not an end point: as a segment the result runs from p to p +
// d. The line tests use the same struct without bounds, so there the length of d does not limit
// the result.
IzCollisionLine L(KfVectorNNGL p, KfVectorNNGL d)
{
    return {p, d};
}

IzCollisionSphere S(KfVectorNNGL c, float r)
{
    return {c, r};
}

// Unlike L, this takes both end points of the axis. Equal end points give a capsule of zero
// length, which the tests use as a sphere.
IzCollisionCapsule C(KfVectorNNGL a, KfVectorNNGL b, float r)
{
    return {a, b, r};
}

// Compares x, y and z but not w. A tolerance of 0 demands exact equality, which suits markers that
// must stay untouched and results without rounding.
void ExpectVec(const KfVectorNNGL& v, float x, float y, float z, float tol = 1e-6f)
{
    EXPECT_NEAR(v.x, x, tol);
    EXPECT_NEAR(v.y, y, tol);
    EXPECT_NEAR(v.z, z, tol);
}

// Axis-aligned box [lo, hi]; c0-c3 run around one z face and c4-c7 around the
// other. outwardTop: (c1 - c0) x (c2 - c0) points away from c4, as the
// box-sphere test needs; otherwise the opposite turn of the box-box test.
struct Box {
    KfVectorNNGL c[8];
    Box(KfVectorNNGL lo, KfVectorNNGL hi, bool outwardTop)
    {
        const float za = outwardTop ? hi.z : lo.z;
        const float zb = outwardTop ? lo.z : hi.z;
        const float xy[4][2] = {{lo.x, lo.y}, {hi.x, lo.y}, {hi.x, hi.y}, {lo.x, hi.y}};
        for (int i = 0; i < 4; i++) {
            c[i] = V(xy[i][0], xy[i][1], za);
            c[i + 4] = V(xy[i][0], xy[i][1], zb);
        }
    }
};

// Right triangle in the plane z = 0 with its long side on x + y = 2. Its corners run anticlockwise
// seen from +z, so the cross product of its first two edges points to +z.
const KfVectorNNGL kTriangle[3] = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0)};

}  // namespace

TEST(IzCollisionParallel, ComponentRatioTestOnTable)
{
    struct Case {
        KfVectorNNGL a, b;
        int expected;
    } cases[] = {
        {V(1, 2, 0), V(2, 4, 0), 1},
        {V(1, 2, 3), V(-1, -2, -3), 1},
        {V(1, 2, 0), V(2, 3, 0), 0},
        {V(1, 0.00005f, 0), V(1, 0, 0), 0},
        {V(1, 0, 0), V(1, 0.00005f, 0), 0},
        {V(0, 0, 1), V(0, 0, 5), 1},
        {V(1, 0.0001f, 0), V(2, 0.0002f, 0), 1},
        {V(1, 2, 3), V(2, 4, 6.0001f), 1},
        {V(1, 2, 3), V(2, 4, 6.01f), 0},
        {V(1, 0, 2), V(0, 0, 2), 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(_CheckParallel(&k.a, &k.b), k.expected)
            << k.a.x << "," << k.a.y << "," << k.a.z << " / " << k.b.x << "," << k.b.y << "," << k.b.z;
        // The two lines start at different points, so a routine that let the position into the
        // comparison would fail here.
        const IzCollisionLine la = L(V(0, 0, 0), k.a), lb = L(V(5, 5, 5), k.b);
        EXPECT_EQ(IzCollisionIsParallelL2L(&la, &lb), k.expected);
        // A plane is a pair of vectors, a point on it followed by its normal; two planes are
        // parallel when their normals are.
        const KfVectorNNGL pa[2] = {V(0, 0, 0), k.a}, pb[2] = {V(1, 1, 1), k.b};
        EXPECT_EQ(IzCollisionIsParallelPL2PL(pa, pb), k.expected);
    }
    // A line is parallel to a plane when it is nearly perpendicular to the normal. The dot product
    // here is 0.00009 and passes; the steeper line below gives 0.0002 and does not, so the limit
    // lies between them.
    const IzCollisionLine line = L(V(0, 0, 0), V(1, 0, 0.00009f));
    const KfVectorNNGL plane[2] = {V(0, 0, 0), V(0, 0, 1)};
    EXPECT_EQ(IzCollisionIsParallelL2PL(&line, plane), 1);
    const IzCollisionLine steep = L(V(0, 0, 0), V(1, 0, 0.0002f));
    EXPECT_EQ(IzCollisionIsParallelL2PL(&steep, plane), 0);
}

// Distances below about 0.1 are reported as 0: an offset of 0.0999 gives 0, while 0.1001 comes
// back unchanged. The foot is still computed in both cases.
TEST(IzCollisionDistance, PointToLineCutsWithinAPointOneOfTheLine)
{
    const IzCollisionLine line = L(V(1, 0, 0), V(3, 0, 0));
    struct Case {
        float offset, expected;
    } cases[] = {{0.05f, 0.0f}, {0.0999f, 0.0f}, {0.1001f, 0.1001f}, {0.2f, 0.2f}, {2.0f, 2.0f}};
    for (const Case& k : cases) {
        // x = -4 lies behind the start of the line at x = 1, so the foot at (-4, 0, 0) also shows
        // that the line extends both ways.
        const KfVectorNNGL p = V(-4, k.offset, 0);
        // The w of 5 must survive the call, since the routine fills in x, y and z alone. A null
        // foot is accepted too and must not change the distance.
        KfVectorNNGL foot = V(9, 9, 9, 5);
        EXPECT_NEAR(IzCollisionDistanceP2L(&p, &line, &foot), k.expected, 1e-5) << k.offset;
        ExpectVec(foot, -4, 0, 0);
        EXPECT_EQ(foot.w, 5.0f);
        EXPECT_NEAR(IzCollisionDistanceP2L(&p, &line, nullptr), k.expected, 1e-5);
    }
    // The expected value is (2 - 1) / 3; the z of 7 has no influence.
    const KfVectorNNGL p = V(2, 0, 7);
    EXPECT_FLOAT_EQ(IzCollisionGetMediation(&p, &line), 1.0f / 3);
    const IzCollisionLine diagonal = L(V(0, 0, 0), V(2, -2, 1));
    // The expected 0.5 is the x ratio 1 / 2, not a perpendicular projection, which would give (2 -
    // 10 + 5) / 9 = -1/3. Callers therefore get a meaningful parameter for points on the line, not
    // for points beside it.
    const KfVectorNNGL q = V(1, 5, 5);
    EXPECT_EQ(IzCollisionGetMediation(&q, &diagonal), 0.5f);
}

// The parameter along the segment is limited to the range from 0 to 1. For (3, 1, 0) it would be
// 1.5, so the end (2, 0, 0) is taken and the distance is sqrt(1 + 1). The row at 0.05 shows that
// small distances are not cut to 0 here, unlike in the point-to-line test.
TEST(IzCollisionDistance, PointToSegmentClampsToTheEnds)
{
    const IzCollisionLine seg = L(V(0, 0, 0), V(2, 0, 0));
    struct Case {
        KfVectorNNGL p, closest;
        float distance;
    } cases[] = {
        {V(3, 1, 0), V(2, 0, 0), std::sqrt(2.0f)},
        {V(-1, 0, 0), V(0, 0, 0), 1},
        {V(1, 0.5f, 0), V(1, 0, 0), 0.5f},
        {V(1, 0.05f, 0), V(1, 0, 0), 0.05f},
    };
    for (const Case& k : cases) {
        KfVectorNNGL c;
        EXPECT_NEAR(IzCollisionDistanceP2SG(&c, &k.p, &seg), k.distance, 1e-6);
        ExpectVec(c, k.closest.x, k.closest.y, k.closest.z);
    }
    EXPECT_NEAR(IzCollisionDistanceP2SG(nullptr, &cases[0].p, &seg), std::sqrt(2.0f), 1e-6);
}

// Covers crossing, skew, parallel and collinear segments and those shrunk to a point. In "parallel
// overlap" each x from 1 to 2 is equally close; the table fixes the pair at x = 1, so a change in
// how ties are resolved fails here although the distance stays 1.
TEST(IzCollisionDistance, SegmentToSegmentCases)
{
    struct Case {
        const char* name;
        IzCollisionLine a, b;
        float distance;
        KfVectorNNGL pa, pb;
    } cases[] = {
        {"crossing", L(V(0, 0, 0), V(2, 0, 0)), L(V(1, -1, 0), V(0, 2, 0)), 0, V(1, 0, 0), V(1, 0, 0)},
        {"skew", L(V(0, 0, 0), V(2, 0, 0)), L(V(1, -1, 1), V(0, 2, 0)), 1, V(1, 0, 0), V(1, 0, 1)},
        {"collinear after", L(V(0, 0, 0), V(1, 0, 0)), L(V(3, 0, 0), V(1, 0, 0)), 2, V(1, 0, 0), V(3, 0, 0)},
        {"collinear before", L(V(0, 0, 0), V(1, 0, 0)), L(V(-3, 0, 0), V(1, 0, 0)), 2, V(0, 0, 0), V(-2, 0, 0)},
        {"parallel overlap", L(V(0, 0, 0), V(2, 0, 0)), L(V(1, 1, 0), V(2, 0, 0)), 1, V(1, 0, 0), V(1, 1, 0)},
        {"end beyond", L(V(0, 0, 0), V(2, 0, 0)), L(V(3, 1, 0), V(0, 0, 1)), std::sqrt(2.0f), V(2, 0, 0), V(3, 1, 0)},
        {"two points", L(V(0, 0, 0), V(0, 0, 0)), L(V(3, 4, 0), V(0, 0, 0)), 5, V(0, 0, 0), V(3, 4, 0)},
        {"point and segment", L(V(0, 1, 0), V(0, 0, 0)), L(V(-1, 0, 0), V(2, 0, 0)), 1, V(0, 1, 0), V(0, 0, 0)},
        {"segment and point", L(V(-1, 0, 0), V(2, 0, 0)), L(V(5, 1, 0), V(0, 0, 0)), std::sqrt(17.0f), V(1, 0, 0), V(5, 1, 0)},
    };
    for (const Case& k : cases) {
        KfVectorNNGL pa, pb;
        EXPECT_NEAR(IzCollisionDistanceSG2SG(&pa, &pb, &k.a, &k.b), k.distance, 1e-5) << k.name;
        ExpectVec(pa, k.pa.x, k.pa.y, k.pa.z, 1e-5f);
        ExpectVec(pb, k.pb.x, k.pb.y, k.pb.z, 1e-5f);
        // The same segment run from its other end must give the same distance. The closest points
        // are not compared, because with parallel segments another pair may be equally near.
        const IzCollisionLine reversed = L(k.b.pos + k.b.vec, -k.b.vec);
        EXPECT_NEAR(IzCollisionDistanceSG2SG(nullptr, nullptr, &k.a, &reversed), k.distance, 1e-5) << k.name;
    }
}

// A segment 0.009 long collapses to its start, while one 0.011 long keeps its extent; their
// squared lengths are 0.000081 and 0.000121, on either side of the limit. The other segment is a
// point at x = 0.0105, so the collapsed case measures from x = 0 and the other reaches the point
// directly below it.
TEST(IzCollisionDistance, SegmentShorterThanTheSquaredToleranceIsAPoint)
{
    const IzCollisionLine far = L(V(0.0105f, 1, 0), V(0, 0, 0));
    const IzCollisionLine tiny = L(V(0, 0, 0), V(0.009f, 0, 0));
    const IzCollisionLine small = L(V(0, 0, 0), V(0.011f, 0, 0));
    KfVectorNNGL pa;
    EXPECT_NEAR(IzCollisionDistanceSG2SG(&pa, nullptr, &tiny, &far), std::sqrt(1 + 0.0105f * 0.0105f), 1e-6);
    ExpectVec(pa, 0, 0, 0, 0);
    EXPECT_NEAR(IzCollisionDistanceSG2SG(&pa, nullptr, &small, &far), 1.0f, 1e-6);
    ExpectVec(pa, 0.0105f, 0, 0);
}

// Skew lines meet their common perpendicular at x = 5, past the 3 units of a.vec, so neither line
// is treated as a segment.
TEST(IzCollisionDistance, LineToLine)
{
    const IzCollisionLine a = L(V(0, 0, 0), V(3, 0, 0));
    const IzCollisionLine skew = L(V(5, -1, 2), V(0, 4, 0));
    KfVectorNNGL pa, pb;
    EXPECT_NEAR(IzCollisionDistanceL2L(&a, &skew, &pa, &pb), 2.0f, 1e-6);
    ExpectVec(pa, 5, 0, 0);
    ExpectVec(pb, 5, 0, 2);

    struct Case {
        float gap, expected;
    } cases[] = {{0.05f, 0}, {0.5f, 0.5f}};
    for (const Case& k : cases) {
        const IzCollisionLine parallel = L(V(7, k.gap, 0), V(-1, 0, 0));
        // Parallel lines have no unique closest pair, so both outputs must keep these markers.
        // Callers cannot rely on the points in that case, only on the distance, which is again cut
        // to 0 for the gap of 0.05.
        pa = V(9, 9, 9);
        pb = V(8, 8, 8);
        EXPECT_NEAR(IzCollisionDistanceL2L(&a, &parallel, &pa, &pb), k.expected, 1e-6);
        ExpectVec(pa, 9, 9, 9, 0);
        ExpectVec(pb, 8, 8, 8, 0);
    }
}

TEST(IzCollisionDistance, LineAndPointToPlane)
{
    // The normal has length 2 on purpose: a routine that did not divide by it would report 6
    // instead of 3 for the line at z = 4.
    const KfVectorNNGL plane[2] = {V(0, 0, 1), V(0, 0, 2)};
    // The crossing point is written only when the line really cuts the plane. Lines inside the
    // plane or parallel to it leave the marker alone, so a distance of 0 by itself does not mean
    // that x is valid.
    KfVectorNNGL x = V(9, 9, 9);
    const IzCollisionLine inPlane = L(V(0, 0, 1), V(1, 1, 0));
    EXPECT_EQ(IzCollisionDistanceL2PL(&inPlane, plane, &x), 0.0f);
    ExpectVec(x, 9, 9, 9, 0);
    const IzCollisionLine above = L(V(0, 0, 4), V(1, 0, 0));
    EXPECT_EQ(IzCollisionDistanceL2PL(&above, plane, &x), 3.0f);
    ExpectVec(x, 9, 9, 9, 0);
    // z falls from 3 to 1 after two steps of the direction, which gives the point (3, 2, 1).
    const IzCollisionLine crossing = L(V(1, 2, 3), V(1, 0, -1));
    EXPECT_EQ(IzCollisionDistanceL2PL(&crossing, plane, &x), 0.0f);
    ExpectVec(x, 3, 2, 1);

    KfVectorNNGL foot;
    // One point lies below the plane and the other above it. Both distances are positive, so the
    // side is not reported.
    const KfVectorNNGL p = V(2, 3, -1);
    EXPECT_EQ(IzCollisionDistanceP2PL(&p, plane, &foot), 2.0f);
    ExpectVec(foot, 2, 3, 1);
    const KfVectorNNGL q = V(2, 3, 5);
    EXPECT_EQ(IzCollisionDistanceP2PL(&q, plane, &foot), 4.0f);
    ExpectVec(foot, 2, 3, 1);
}

// Parallel planes yield their gap and a zeroed line, even with normals that point in opposite
// directions. Planes that cut each other yield 0 and their common line, whose direction is the
// cross product of the normals in argument order: (0, 0, 1) x (1, 0, 0) = (0, 1, 0).
TEST(IzCollisionDistance, PlaneToPlane)
{
    const KfVectorNNGL a[2] = {V(0, 0, 1), V(0, 0, 1)};
    const KfVectorNNGL b[2] = {V(5, 5, 4), V(0, 0, -3)};
    IzCollisionLine line = L(V(9, 9, 9), V(9, 9, 9));
    EXPECT_EQ(IzCollisionDistancePL2PL(a, b, &line), 3.0f);
    ExpectVec(line.pos, 0, 0, 0, 0);
    ExpectVec(line.vec, 0, 0, 0, 0);

    const KfVectorNNGL c[2] = {V(2, 0, 0), V(1, 0, 0)};
    EXPECT_EQ(IzCollisionDistancePL2PL(a, c, nullptr), 0.0f);
    EXPECT_EQ(IzCollisionDistancePL2PL(a, c, &line), 0.0f);
    ExpectVec(line.vec, 0, 1, 0);
    // The stored point lies on both planes.
    ExpectVec(line.pos, 2, 0, 1);
}

TEST(IzCollisionGeometry, SegmentsNormalsAndBounds)
{
    IzCollisionLine seg;
    const KfVectorNNGL s = V(1, 2, 3), e = V(4, 6, 3);
    IzCollisionGetSegment(&seg, &s, &e);
    ExpectVec(seg.pos, 1, 2, 3, 0);
    ExpectVec(seg.vec, 3, 4, 0, 0);
    KfVectorNNGL n;
    // The normal is not scaled to unit length: (2, 0, 0) x (0, 2, 0) = (0, 0, 4). Swapping the
    // last two corners in the next call flips its sign, so corner order decides the facing.
    IzCollisionGetPlaneNormal(&n, kTriangle);
    ExpectVec(n, 0, 0, 4, 0);
    IzCollisionGetPlaneNormal2(&n, &kTriangle[0], &kTriangle[2], &kTriangle[1]);
    ExpectVec(n, 0, 0, -4, 0);

    const IzCollisionSphere sphere = S(V(1, 2, 3), 0.5f);
    KfVectorNNGL mx = V(7, 7, 7), mn = V(7, 7, 7);
    // Either output may be null, or both, in which case the call has nothing to store but must
    // still return.
    IzCollisionGetSphereMinMax(nullptr, nullptr, &sphere);
    IzCollisionGetSphereMinMax(nullptr, &mn, &sphere);
    ExpectVec(mn, 0.5f, 1.5f, 2.5f, 0);
    ExpectVec(mx, 7, 7, 7, 0);
    IzCollisionGetSphereMinMax(&mx, nullptr, &sphere);
    ExpectVec(mx, 1.5f, 2.5f, 3.5f, 0);

    // The extreme in each direction comes from whichever end lies further out, widened by the
    // radius: y runs from -2 - 1 to 3 + 1.
    const IzCollisionCapsule cap = C(V(1, -2, 0), V(-1, 3, 0), 1);
    IzCollisionGetCapsuleMinMax(&mx, &mn, &cap);
    ExpectVec(mx, 2, 4, 1, 0);
    ExpectVec(mn, -2, -3, -1, 0);

    const Box box(V(-1, 0, 2), V(1, 3, 4), true);
    IzCollisionGetBoxMinMax(&mx, &mn, box.c);
    ExpectVec(mx, 1, 3, 4, 0);
    ExpectVec(mn, -1, 0, 2, 0);
    mn = V(7, 7, 7);
    IzCollisionGetBoxMinMax(&mx, nullptr, box.c);
    ExpectVec(mn, 7, 7, 7, 0);

    // This box form is a corner followed by three edge vectors. Edges may be negative, so the
    // corner is not always the minimum: y runs from 1 - 3 = -2 up to 1.
    const KfVectorNNGL edgeBox[4] = {V(1, 1, 1), V(2, 0, 0), V(0, -3, 0), V(0, 0, 4)};
    IzCollisionGetBox2MinMax(&mx, &mn, edgeBox);
    ExpectVec(mx, 3, 1, 5, 0);
    ExpectVec(mn, 1, -2, 1, 0);
}

// The push moves the first capsule out of the second by the overlap depth. In "overlap" the axes
// are 0.6 apart and the radii add up to 1, so a moves 0.4 away from b, along -y. Crossing axes
// offer no direction and give a zero push with result 1, so callers must not read a zero push as
// no contact.
TEST(IzCollisionPush, CapsulePushVector)
{
    const IzCollisionCapsule a = C(V(0, 0, 0), V(2, 0, 0), 0.5f);
    struct Case {
        const char* name;
        IzCollisionCapsule b;
        int result;
        KfVectorNNGL push;
    } cases[] = {
        {"axes cross", C(V(1, 0, -1), V(1, 0, 1), 0.5f), 1, V(0, 0, 0)},
        {"overlap", C(V(1, 0.6f, -1), V(1, 0.6f, 1), 0.5f), 1, V(0, -0.4f, 0)},
        {"touch", C(V(1, 1, -1), V(1, 1, 1), 0.5f), 1, V(0, 0, 0)},
        {"apart", C(V(1, 1.01f, -1), V(1, 1.01f, 1), 0.5f), 0, V(0, 0, 0)},
        {"zero length and radius", C(V(1, 0.25f, 0), V(1, 0.25f, 0), 0), 1, V(0, -0.25f, 0)},
    };
    for (const Case& k : cases) {
        // The marker proves that the push is set to zero on a miss as well, rather than left as it
        // was.
        KfVectorNNGL push = V(9, 9, 9);
        EXPECT_EQ(IzCollisionGetRefVectorCC(&push, &a, &k.b), k.result) << k.name;
        ExpectVec(push, k.push.x, k.push.y, k.push.z, 1e-5f);
    }
}

// Contact is inclusive: centres 3 apart with radii 1 and 2 count as touching, and so do two
// spheres of zero radius at the same point.
TEST(IzCollisionCheck, SpheresTouchAndJustMiss)
{
    const IzCollisionSphere a = S(V(0, 0, 0), 1);
    struct Case {
        IzCollisionSphere b;
        int expected;
    } cases[] = {{S(V(3, 0, 0), 2), 1}, {S(V(3.001f, 0, 0), 2), 0}, {S(V(0, 0, 0), 0), 1}};
    for (const Case& k : cases) {
        EXPECT_EQ(IzCollisionCheckSS(&a, &k.b), k.expected);
        EXPECT_EQ(IzCollisionCheckSSTV(&a, &k.b, nullptr), k.expected);
    }
    const IzCollisionSphere p0 = S(V(1, 1, 1), 0), p1 = S(V(1, 1, 1), 0);
    EXPECT_EQ(IzCollisionCheckSS(&p0, &p1), 1);

    // The stored point is where the first centre would have to sit for the spheres just to touch:
    // the second centre plus the sum of the radii along the line between the centres. Concentric
    // spheres have no such line, so +y is used, giving 5 + (1 + 2) = 8.
    const IzCollisionSphere inner = S(V(5, 5, 5), 1), outer = S(V(5, 5, 5), 2);
    KfVectorNNGL touch;
    ASSERT_EQ(IzCollisionCheckSSTV(&inner, &outer, &touch), 1);
    ExpectVec(touch, 5, 8, 5);
    const IzCollisionSphere side = S(V(1, 0, 0), 1), centre = S(V(0, 0, 0), 1);
    ASSERT_EQ(IzCollisionCheckSSTV(&side, &centre, &touch), 1);
    ExpectVec(touch, 2, 0, 0);
    // On a miss the contact point is left untouched, in contrast to the push vector of the
    // capsules, which is zeroed.
    touch = V(7, 7, 7);
    const IzCollisionSphere away = S(V(3, 0, 0), 0.5f);
    EXPECT_EQ(IzCollisionCheckSSTV(&away, &centre, &touch), 0);
    ExpectVec(touch, 7, 7, 7, 0);
}

TEST(IzCollisionCheck, SphereAgainstCapsule)
{
    const IzCollisionCapsule cap = C(V(0, 0, 0), V(0, 0, 2), 0.5f);
    struct Case {
        const char* name;
        IzCollisionSphere s;
        int expected;
    } cases[] = {
        {"on axis zero radius", S(V(0, 0.05f, 1), 0), 1},
        {"touch side", S(V(0, 0.5f, 1), 0), 1},
        {"just miss side", S(V(0, 0.51f, 1), 0), 0},
        {"touch end", S(V(0, 0, 3), 0.5f), 1},
        {"just miss end", S(V(0, 0, 3.01f), 0.5f), 0},
        {"before start", S(V(0, 0.6f, -0.6f), 0.5f), 1},
        {"beyond end, in slab", S(V(0.8f, 0, 2.7f), 0.5f), 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IzCollisionCheckSC(&k.s, &cap), k.expected) << k.name;
        EXPECT_EQ(IzCollisionCheckSCTV(&k.s, &cap, nullptr), k.expected) << k.name;
    }
    // A capsule of zero length is a sphere.
    const IzCollisionCapsule ball = C(V(0, 0, 0), V(0, 0, 0), 0.5f);
    const IzCollisionSphere touching = S(V(0, 1, 0), 0.5f), missing = S(V(0, 1.01f, 0), 0.5f);
    EXPECT_EQ(IzCollisionCheckSC(&touching, &ball), 1);
    EXPECT_EQ(IzCollisionCheckSC(&missing, &ball), 0);

    // As with two spheres, the result is the position at which the sphere would just touch: the
    // nearest axis point plus 0.5 + 1 outwards. The first row has its centre on the axis and falls
    // back to +y; the last two lie past the ends and are pushed along the axis.
    struct Touch {
        IzCollisionSphere s;
        KfVectorNNGL at;
    } touches[] = {
        {S(V(0, 0, 1), 1), V(0, 1.5f, 1)},
        {S(V(1, 0, 1), 1), V(1.5f, 0, 1)},
        {S(V(0, 0, 2.5f), 1), V(0, 0, 3.5f)},
        {S(V(0, 0, -0.5f), 1), V(0, 0, -1.5f)},
    };
    for (const Touch& k : touches) {
        KfVectorNNGL t;
        ASSERT_EQ(IzCollisionCheckSCTV(&k.s, &cap, &t), 1);
        ExpectVec(t, k.at.x, k.at.y, k.at.z, 1e-5f);
    }
}

// The limit is the sum of the radii, with contact included: axes 1 apart touch at 0.5 + 0.5 and
// miss at 0.5 + 0.49. The rows with equal end points stand for a sphere beyond the end of a.
TEST(IzCollisionCheck, CapsuleAgainstCapsule)
{
    const IzCollisionCapsule a = C(V(0, 0, 0), V(2, 0, 0), 0.5f);
    struct Case {
        IzCollisionCapsule b;
        int expected;
    } cases[] = {
        {C(V(1, 1, -1), V(1, 1, 1), 0.5f), 1},
        {C(V(1, 1, -1), V(1, 1, 1), 0.49f), 0},
        {C(V(0, 1, 0), V(2, 1, 0), 0.5f), 1},
        {C(V(0, 1.1f, 0), V(2, 1.1f, 0), 0.5f), 0},
        {C(V(3, 0, 0), V(3, 0, 0), 0.5f), 1},
        {C(V(3.01f, 0, 0), V(3.01f, 0, 0), 0.5f), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IzCollisionCheckCC(&a, &k.b), k.expected);
}

// The components divided by those of the segment must agree and lie between 0 and 1, ends
// included. For z = 3.0001 the ratios are 0.5, 0.5 and about 0.500017, which pass; 3.001 gives
// about 0.50017 and fails. (3, 6, 9) lies on the line but at 1.5.
TEST(IzCollisionCheck, PointOnSegmentUsesTheRatioTolerance)
{
    const IzCollisionLine seg = L(V(0, 0, 0), V(2, 4, 6));
    struct Case {
        KfVectorNNGL p;
        int expected;
    } cases[] = {
        {V(1, 2, 3), 1},      {V(0, 0, 0), 1},        {V(2, 4, 6), 1},     {V(3, 6, 9), 0},
        {V(-1, -2, -3), 0},   {V(1, 2, 3.0001f), 1},  {V(1, 2, 3.001f), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IzCollisionCheckP2SG(&k.p, &seg), k.expected) << k.p.z;
}

// Borders and corners count as inside, but the plane test has almost no tolerance: 0.000001 above
// the face is already a miss. Callers with rounded points must expect that.
TEST(IzCollisionCheck, PointInTriangle)
{
    struct Case {
        KfVectorNNGL p;
        int expected;
    } cases[] = {
        {V(0.5f, 0.5f, 0), 1}, {V(1, 1, 0), 1},          {V(0, 0, 0), 1},
        {V(1.5f, 1.5f, 0), 0}, {V(0.5f, 0.5f, 0.000001f), 0}, {V(-0.1f, 0.5f, 0), 0},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IzCollisionCheckPT(&k.p, kTriangle), k.expected) << k.p.x << "," << k.p.y << "," << k.p.z;
    const KfVectorNNGL edge = V(1, 0, 0);
    EXPECT_EQ(_CheckPT2D(&edge, kTriangle), 1);
    // The 2D check ignores the offset along the normal, so a point 9 above the face still passes.
    const KfVectorNNGL lifted = V(0.5f, 0.5f, 9);
    EXPECT_EQ(_CheckPT2D(&lifted, kTriangle), 1);

    // A triangle this small is treated as a point with a reach of about 0.01: x = 0.009 hits
    // although it lies outside the outline, and 0.011 misses.
    const KfVectorNNGL point[3] = {V(0, 0, 0), V(0.005f, 0, 0), V(0.005f, 0.005f, 0)};
    const KfVectorNNGL near = V(0.009f, 0, 0), far = V(0.011f, 0, 0);
    EXPECT_EQ(IzCollisionCheckPT(&near, point), 1);
    EXPECT_EQ(IzCollisionCheckPT(&far, point), 0);

    // A nearly flat triangle is reduced to its longest side, from (0, 0) to (2, 0.05). The
    // midpoint of that side hits, while the middle corner, 0.025 away from it, does not.
    const KfVectorNNGL flat[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0.05f, 0)};
    const KfVectorNNGL onLongest = V(1, 0.025f, 0), middleVertex = V(1, 0, 0);
    EXPECT_EQ(IzCollisionCheckPT(&onLongest, flat), 1);
    EXPECT_EQ(IzCollisionCheckPT(&middleVertex, flat), 0);
}

// An end that just reaches the face is a hit, and one that stops 0.001 short is not. Segments
// lying in the plane are tested against the outline, and one of zero length is tested as a point.
TEST(IzCollisionCheck, SegmentAgainstTriangle)
{
    struct Case {
        const char* name;
        IzCollisionLine seg;
        int expected;
    } cases[] = {
        {"ends on the face", L(V(0.5f, 0.5f, 1), V(0, 0, -1)), 1},
        {"stops just short", L(V(0.5f, 0.5f, 1), V(0, 0, -0.999f)), 0},
        {"crosses inside", L(V(0.5f, 0.5f, 1), V(0, 0, -2)), 1},
        {"crosses outside", L(V(3, 3, 1), V(0, 0, -2)), 0},
        {"crosses at a vertex", L(V(0, 0, -1), V(0, 0, 2)), 1},
        {"parallel above", L(V(0.5f, 0.5f, 1), V(1, 0, 0)), 0},
        {"in the plane across", L(V(-1, 0.5f, 0), V(3, 0, 0)), 1},
        {"in the plane beside", L(V(-1, 3, 0), V(1, 0, 0)), 0},
        {"zero length inside", L(V(0.5f, 0.5f, 0), V(0, 0, 0)), 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(IzCollisionCheckSG2T(&k.seg, kTriangle), k.expected) << k.name;

    // The flat triangle is again its longest side, which passes y = 0.025 at x = 1. The segment at
    // 0.03 is about 0.005 away and hits; the one at 0.045 is about 0.02 away and misses.
    const KfVectorNNGL flat[3] = {V(0, 0, 0), V(1, 0, 0), V(2, 0.05f, 0)};
    const IzCollisionLine close = L(V(1, 0.03f, -1), V(0, 0, 2));
    const IzCollisionLine away = L(V(1, 0.045f, -1), V(0, 0, 2));
    EXPECT_EQ(IzCollisionCheckSG2T(&close, flat), 1);
    EXPECT_EQ(IzCollisionCheckSG2T(&away, flat), 0);

    // This triangle counts as a point too. The segment at y = 0.01 would cross its real outline,
    // yet it is expected to miss.
    const KfVectorNNGL point[3] = {V(0, 0, 0), V(0.05f, 0, 0), V(0.05f, 0.05f, 0)};
    const IzCollisionLine through = L(V(-1, 0, 0), V(2, 0, 0));
    const IzCollisionLine past = L(V(-1, 0.01f, 0), V(2, 0, 0));
    EXPECT_EQ(IzCollisionCheckSG2T(&through, point), 1);
    EXPECT_EQ(IzCollisionCheckSG2T(&past, point), 0);
}

// Takes two end points instead of a start and an offset. The result says whether the segment
// passes through the face, and the optional output receives the distance, which is 0 for a
// crossing.
TEST(IzCollisionCheck, SegmentCrossingTriangleWithDistance)
{
    float d = -1;
    KfVectorNNGL p0 = V(0.5f, 0.5f, -1), p1 = V(0.5f, 0.5f, 1);
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, &d), 1);
    EXPECT_EQ(d, 0.0f);
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, nullptr), 1);

    // Starting on the face is no crossing here, although the distance is 0; the segment check
    // above accepts such contact. The marker of -1 shows that the 0 was written by this call.
    p0 = V(0.5f, 0.5f, 0);
    p1 = V(0.5f, 0.5f, 1);
    d = -1;
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, &d), 0);
    EXPECT_EQ(d, 0.0f);

    p0 = V(0.5f, 0.5f, 1);
    p1 = V(1, 0.5f, 1);
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, &d), 0);
    EXPECT_FLOAT_EQ(d, 1.0f);

    // The nearest corner is (2, 0, 0), one unit away in x and one in z, hence sqrt(2).
    p0 = V(3, 0, 1);
    p1 = V(4, 0, 1);
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, &d), 0);
    EXPECT_NEAR(d, std::sqrt(2.0f), 1e-5);

    // This segment cuts the plane at (3, 0, 0), outside the triangle, so the distance is the 1
    // unit back to (2, 0, 0).
    p0 = V(3, 0, 1);
    p1 = V(3, 0, -1);
    EXPECT_EQ(_CheckL2T(&p0, &p1, kTriangle, &d), 0);
    EXPECT_NEAR(d, 1.0f, 1e-5);
}

// The edge and corner rows tell true distance from a box merely widened by the radius. The corner
// is sqrt(0.75), about 0.866, away, so 0.87 hits and 0.86 misses; the edge is about 0.707 away.
// Centres inside must hit even with radius 0.
TEST(IzCollisionCheck, BoxAgainstSphere)
{
    const Box box(V(0, 0, 0), V(1, 1, 1), true);
    struct Case {
        const char* name;
        IzCollisionSphere s;
        int expected;
    } cases[] = {
        {"touch face", S(V(0.5f, 0.5f, 1.5f), 0.5f), 1},
        {"just miss face", S(V(0.5f, 0.5f, 1.5f), 0.49f), 0},
        {"centre inside", S(V(0.5f, 0.5f, 0.5f), 0.01f), 1},
        {"centre inside zero radius", S(V(0.2f, 0.7f, 0.4f), 0), 1},
        {"corner", S(V(1.5f, 1.5f, 1.5f), 0.87f), 1},
        {"just miss corner", S(V(1.5f, 1.5f, 1.5f), 0.86f), 0},
        {"edge", S(V(1.5f, 0.5f, 1.5f), 0.71f), 1},
        {"just miss edge", S(V(1.5f, 0.5f, 1.5f), 0.7f), 0},
        {"below", S(V(0.5f, 0.5f, -0.6f), 0.5f), 0},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IzCollisionCheckBS(box.c, &k.s), k.expected) << k.name;
        // A capsule of zero length must give the same answers as the sphere.
        const IzCollisionCapsule asCapsule = C(k.s.center, k.s.center, k.s.radius);
        EXPECT_EQ(IzCollisionCheckBC(box.c, &asCapsule), k.expected) << k.name;
    }
}

TEST(IzCollisionCheck, BoxAgainstCapsule)
{
    // The capsule check has to work for both corner orders, so the table runs once with each.
    for (bool turn : {true, false}) {
        const Box box(V(0, 0, 0), V(1, 1, 1), turn);
        // "above" runs 0.2 over the top face, between the radii 0.15 and 0.25. "wholly inside"
        // touches no face, so it depends on a test for containment and not on face contact alone.
        struct Case {
            const char* name;
            IzCollisionCapsule c;
            int expected;
        } cases[] = {
            {"through", C(V(-1, 0.5f, 0.5f), V(2, 0.5f, 0.5f), 0.1f), 1},
            {"above, reaching", C(V(-1, 0.5f, 1.2f), V(2, 0.5f, 1.2f), 0.25f), 1},
            {"above, short", C(V(-1, 0.5f, 1.2f), V(2, 0.5f, 1.2f), 0.15f), 0},
            {"wholly inside", C(V(0.4f, 0.5f, 0.5f), V(0.6f, 0.5f, 0.5f), 0.05f), 1},
            {"far", C(V(3, 3, 3), V(4, 4, 4), 0.5f), 0},
        };
        for (const Case& k : cases)
            EXPECT_EQ(IzCollisionCheckBC(box.c, &k.c), k.expected) << k.name << " turn " << turn;
    }
}

// Containment is tested both ways, since no faces meet there, and a shared face counts as contact.
// Each pair is also swapped, because the answer must not depend on which box comes first.
TEST(IzCollisionCheck, BoxAgainstBox)
{
    const Box a(V(0, 0, 0), V(2, 2, 2), false);
    struct Case {
        const char* name;
        Box b;
        int expected;
    } cases[] = {
        {"inside", Box(V(0.5f, 0.5f, 0.5f), V(1, 1, 1), false), 1},
        {"contains", Box(V(-1, -1, -1), V(3, 3, 3), false), 1},
        {"face contact", Box(V(2, 0, 0), V(3, 1, 1), false), 1},
        {"apart", Box(V(2.01f, 0, 0), V(3, 1, 1), false), 0},
        {"overlap", Box(V(1.5f, 1.5f, 1.5f), V(3, 3, 3), false), 1},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(IzCollisionCheckBB(a.c, k.b.c), k.expected) << k.name;
        EXPECT_EQ(IzCollisionCheckBB(k.b.c, a.c), k.expected) << k.name;
    }
}

// Boxes here are a corner and three edge vectors, which lets them be turned freely. Contact is
// inclusive for the three kinds of partner.
TEST(IzCollisionCheck, EdgeBoxAgainstSphereCapsuleAndEdgeBox)
{
    const KfVectorNNGL box[4] = {V(0, 0, 0), V(2, 0, 0), V(0, 2, 0), V(0, 0, 2)};
    struct SphereCase {
        IzCollisionSphere s;
        int expected;
    } spheres[] = {
        {S(V(3, 1, 1), 1), 1},         {S(V(3, 1, 1), 0.99f), 0}, {S(V(1, 1, 1), 0), 1},
        {S(V(3, 3, 1), 1.4143f), 1},   {S(V(3, 3, 1), 1.414f), 0},
    };
    for (const SphereCase& k : spheres)
        EXPECT_EQ(IzCollisionCheckB2S(box, &k.s), k.expected) << k.s.radius;

    // At x = 3.5 the gap to the box is 1.5, which a radius of 1.5 just closes. In the last two
    // rows both ends lie far outside and the middle of the axis is nearest, 1.2 above the top, so
    // checking the ends alone would not do.
    struct CapsuleCase {
        IzCollisionCapsule c;
        int expected;
    } capsules[] = {
        {C(V(3.5f, -1, 1), V(3.5f, 3, 1), 0.5f), 0},
        {C(V(3.5f, -1, 1), V(3.5f, 3, 1), 1.5f), 1},
        {C(V(1, 1, -5), V(1, 1, 5), 0), 1},
        {C(V(1, 1, 1), V(1, 1, 1), 0.1f), 1},
        {C(V(-3, 1, 3.2f), V(5, 1, 3.2f), 1.0f), 0},
        {C(V(-3, 1, 3.2f), V(5, 1, 3.2f), 1.2f), 1},
    };
    for (const CapsuleCase& k : capsules)
        EXPECT_EQ(IzCollisionCheckB2C(box, &k.c), k.expected) << k.c.radius;

    // Half the diagonal of a unit square, so the edge (2h, 2h, 0) has length 2 and points at 45
    // degrees. The turned box reaches furthest left at its corner x - 2h, y = 1: 3.31 - 1.414 =
    // 1.896 pokes into the box ending at 2, while 3.5 - 1.414 = 2.086 stays clear.
    const float h = std::sqrt(0.5f);
    struct BoxCase {
        const char* name;
        KfVectorNNGL b[4];
        int expected;
    } boxes[] = {
        {"concentric", {V(0.5f, 0.5f, 0.5f), V(1, 0, 0), V(0, 1, 0), V(0, 0, 1)}, 1},
        {"face contact", {V(2, 0, 0), V(0.5f, 0, 0), V(0, 2, 0), V(0, 0, 2)}, 1},
        {"thin gap", {V(2.1f, 0, 0), V(0.5f, 0, 0), V(0, 2, 0), V(0, 0, 2)}, 0},
        {"turned, corner in", {V(3.31f, 1 - 2 * h, 0), V(2 * h, 2 * h, 0), V(-2 * h, 2 * h, 0), V(0, 0, 2)}, 1},
        {"turned, apart", {V(3.5f, 1 - 2 * h, 0), V(2 * h, 2 * h, 0), V(-2 * h, 2 * h, 0), V(0, 0, 2)}, 0},
    };
    for (const BoxCase& k : boxes) {
        EXPECT_EQ(IzCollisionCheckB2B2(box, k.b), k.expected) << k.name;
        EXPECT_EQ(IzCollisionCheckB2B2(k.b, box), k.expected) << k.name;
    }
}
