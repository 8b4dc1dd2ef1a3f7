/*
 * Runs four placement modules on leaves and checks where each leaf ends up. Small builders pack a
 * module's parameter block word by word, the fixture loads that module and makes leaves by index
 * and batch size, and after one or more frames the tests read the leaf matrix, the module's own
 * state, or both. Place depends mostly on index and batch size, so most expected values are worked
 * out from those two numbers. Tests that load several modules reset the fixture before each load.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_place.h"

namespace {

using namespace acmtx;

class AcmPlace : public AcmModuleTest {
protected:
    // Loads the module and makes a batch of count leaves; runs each for frames.
    std::vector<_ackLeaf*> Batch(const Module& m, unsigned count, int frames = 1)
    {
        // Starting afresh lets one test call Batch repeatedly, as the case loops do.
        Reset();
        LoadLeaf({m}, {});
        std::vector<_ackLeaf*> batch;
        // Each leaf runs its frames before the next one is made, so the batch does not advance in
        // step. The place has to come from the index and count given here, not from how many
        // leaves already exist.
        for (unsigned i = 0; i < count; i++) {
            batch.push_back(MakeIndexed(i, count));
            EXPECT_FALSE(batch.back()->InError());
            for (int f = 0; f < frames; f++)
                Frame(batch.back());
        }
        return batch;
    }
    static SpVector At(_ackLeaf* l)
    {
        return SpVector(l->matrix.m[12], l->matrix.m[13], l->matrix.m[14]);
    }
    // Elements 12 to 14 of the matrix hold the translation. The tolerance is absolute, so cases
    // with rounding from larger radii or paths pass a wider one.
    static void ExpectAt(_ackLeaf* l, float x, float y, float z, float tolerance = 1e-4f)
    {
        EXPECT_NEAR(l->matrix.m[12], x, tolerance);
        EXPECT_NEAR(l->matrix.m[13], y, tolerance);
        EXPECT_NEAR(l->matrix.m[14], z, tolerance);
    }
};

// The order of the calls is the layout of the block. Angles are in units of 0x10000 to the full
// turn, so 0x4000 is a quarter.
Module Fan(uint32_t axis, int start, int end, float radius, uint32_t rotate)
{
    Module m{60, {}};
    m.block.W(axis).I(start).I(end).F(radius).W(rotate);
    return m;
}

Module Line(float x0, float y0, float z0, float x1, float y1, float z1)
{
    Module m{61, {}};
    m.block.F(x0).F(y0).F(z0).F(x1).F(y1).F(z1);
    return m;
}

// Nine words: translation, rotation in degrees, then one scale repeated for the three axes.
std::vector<uint32_t> Location(float tx, float ty, float tz, float rx, float ry, float rz, float s = 1)
{
    return {Fw(tx), Fw(ty), Fw(tz), Fw(rx), Fw(ry), Fw(rz), Fw(s), Fw(s), Fw(s)};
}

// Ref reserves word 0 for the reference to the list, the kind follows it, and List fills the
// reference in last. The switched-off test relies on this order when it clears word 0.
Module Select(const std::vector<std::vector<uint32_t>>& locations, uint32_t kind)
{
    Module m{62, {}};
    const size_t list = m.block.Ref();
    m.block.W(kind);
    m.block.List(list, locations);
    return m;
}

// In these cases count matters only for a polygon spaced by counts, while turn picks how the leaf
// is oriented.
struct Vertex {
    float x, y, z;
    int count, turn;
};

Module Polygon(uint32_t closed, uint32_t byCounts, uint32_t up, const std::vector<Vertex>& vertices)
{
    Module m{63, {}};
    m.block.W(closed).W(byCounts).W(up);
    const size_t list = m.block.Ref();
    std::vector<std::vector<uint32_t>> records;
    for (const Vertex& v : vertices)
        records.push_back({Fw(v.x), Fw(v.y), Fw(v.z), uint32_t(v.count), uint32_t(v.turn)});
    m.block.List(list, records);
    return m;
}

TEST_F(AcmPlace, FanSpreadsTheBatchOverACircleOrAnArc)
{
    struct Case {
        int start, end;
        unsigned count;
        std::vector<int> angles;
    };
    // Equal start and end mean a full circle divided by the count: 0x10000 / 4 gives steps of
    // 0x4000. A real arc divides by count - 1 so that both ends are filled: 0x8000 / 2 is 0x4000,
    // and from 0x4000 down to 0 the step is -0x2000. A batch of one gets angle 0, not the start
    // angle 0x2000.
    const Case cases[] = {
        {0, 0, 4, {0, 0x4000, 0x8000, 0xC000}},
        {0, 0x8000, 3, {0, 0x4000, 0x8000}},
        {0x1000, 0x1000, 2, {0x1000, 0x9000}},
        {0x4000, 0, 3, {0x4000, 0x2000, 0}},
        {0x2000, 0x6000, 1, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end << ", batch of " << c.count);
        auto batch = Batch(Fan(2, c.start, c.end, 10, 0), c.count);
        for (unsigned i = 0; i < c.count; i++) {
            EXPECT_EQ(static_cast<_acmPlaceFanShaped*>(batch[i]->ModuleAt(0))->angle, c.angles[i]) << "leaf " << i;
            ExpectAt(batch[i], 10 * SpkCos(c.angles[i]), 10 * SpkSin(c.angles[i]), 0);
        }
    }
}

TEST_F(AcmPlace, FanOffsetScalesWithTheStepAndRotateModeReachesTheSamePlace)
{
    struct Case {
        uint32_t axis, rotate;
        float step;
        float x, y, z;  // leaf 1 of 4 (angle 0x4000), radius 10
    };
    // One frame at step 0.5 moves the leaf 10 * 0.5 = 5. Both rotate settings agree for axes 1 and
    // 2, but on axis 0 the offset flips from y = 10 to y = -10. Axis 5 leaves the leaf at the
    // origin.
    const Case cases[] = {
        {2, 0, 1.0f, 0, 10, 0}, {2, 0, 0.5f, 0, 5, 0}, {2, 1, 1.0f, 0, 10, 0}, {1, 0, 1.0f, 10, 0, 0},
        {1, 1, 1.0f, 10, 0, 0}, {0, 0, 1.0f, 0, 10, 0}, {0, 1, 1.0f, 0, -10, 0}, {5, 0, 1.0f, 0, 0, 0},
        {5, 1, 1.0f, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "axis " << c.axis << " rotate " << c.rotate << " step " << c.step);
        Reset();
        LoadLeaf({Fan(c.axis, 0, 0, 10, c.rotate)}, {});
        trunk_.step = c.step;
        _ackLeaf* l = MakeIndexed(1, 4);
        Frame(l);
        ExpectAt(l, c.x, c.y, c.z, 1e-3f);
    }
}

TEST_F(AcmPlace, LinePlacesTheBatchFromStartToEndAndALoneLeafInTheMiddle)
{
    // Spacing is 4 / (5 - 1) = 1, so leaf i sits at x = i. Running three frames shows that the
    // offset does not add up from frame to frame.
    auto batch = Batch(Line(0, 0, 0, 4, 0, 0), 5, 3);
    for (unsigned i = 0; i < 5; i++)
        ExpectAt(batch[i], float(i), 0, 0);
    // With no spacing to derive from a count of one, the leaf takes the midpoint: (0 + 4) / 2, (2
    // + 0) / 2, (0 + 6) / 2.
    auto lone = Batch(Line(0, 2, 0, 4, 0, 6), 1);
    ExpectAt(lone[0], 2, 1, 3);
}

TEST_F(AcmPlace, SelectLocationKindZeroCyclesThroughTheLocationsByIndex)
{
    auto batch = Batch(Select({Location(1, 0, 0, 0, 0, 0), Location(0, 2, 0, 0, 0, 0), Location(0, 0, 3, 0, 0, 0)}, 0),
                       5, 2);
    const unsigned want[] = {0, 1, 2, 0, 1};
    const float at[3][3] = {{1, 0, 0}, {0, 2, 0}, {0, 0, 3}};
    for (unsigned i = 0; i < 5; i++) {
        EXPECT_EQ(static_cast<_acmPlaceSelectLocation*>(batch[i]->ModuleAt(0))->locationIndex, want[i]);
        ExpectAt(batch[i], at[want[i]][0], at[want[i]][1], at[want[i]][2]);
    }
}

TEST_F(AcmPlace, SelectLocationBuildsTranslateRotateScaleWithDegreesTruncatedToTurnUnits)
{
    struct Case {
        float degrees;
        int units;
    };
    // Units are degrees * 65536 / 360 with the fraction dropped: 30 degrees is 5461.33 and becomes
    // 5461, while 90 and -45 convert exactly.
    for (const Case& c : {Case{90, 16384}, Case{30, 5461}, Case{-45, -8192}}) {
        auto batch = Batch(Select({Location(1, 2, 3, c.degrees, 0, 0, 2)}, 0), 1);
        // The expected matrix is built with the library calls in the order translate, rotate,
        // scale. Another order would change the result, because the scale must not stretch the
        // translation.
        SpMatrix want;
        SpkMatrixUnit(&want);
        SpkMatrixTranslateXYZ(&want, 1, 2, 3, nullptr);
        SpkMatrixRotateX(&want, c.units, nullptr);
        SpkMatrixScaleXYZ(&want, 2, 2, 2, nullptr);
        const SpMatrix& got = static_cast<_acmPlaceSelectLocation*>(batch[0]->ModuleAt(0))->placement;
        for (int i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(got.m[i], want.m[i]) << c.degrees << " degrees, element " << i;
        for (int i = 0; i < 16; i++)
            EXPECT_FLOAT_EQ(batch[0]->matrix.m[i], want.m[i]) << "leaf matrix element " << i;
    }
}

TEST_F(AcmPlace, SelectLocationKindsOneAndTwoReadTheEffectTableByCounterAndBranchTime)
{
    std::vector<std::vector<uint32_t>> locations;
    for (int i = 0; i < 7; i++)
        locations.push_back(Location(float(i), 0, 0, 0, 0, 0));
    for (uint32_t kind : {1u, 2u}) {
        Reset();
        Module m = Select(locations, kind);
        m.start = 0;
        LoadLeaf({m}, {});
        branch_.branchTime = 37.9f;
        _ackLeaf* l = MakeIndexed(3, 5);
        l->ModuleAt(0)->localTime = 5.7f;
        Frame(l);
        // Both times lose their fraction before being added to leaf index 3: kind 1 reads entry 3
        // + 5 = 8, kind 2 entry 3 + 37 = 40. The entry modulo the seven locations is the choice.
        const unsigned seed = kind == 1 ? 3 + 5 : 3 + 37;
        const unsigned want = unsigned(_ackEffRndTable[seed]) % 7;
        EXPECT_EQ(static_cast<_acmPlaceSelectLocation*>(l->ModuleAt(0))->locationIndex, want) << "kind " << kind;
        ExpectAt(l, float(want), 0, 0);
    }
}

TEST_F(AcmPlace, SelectLocationKindFourJumpsEveryFrameWithANonZeroStep)
{
    std::vector<std::vector<uint32_t>> locations;
    for (int i = 0; i < 8; i++)
        locations.push_back(Location(float(i), 0, 0, 0, 0, 0));
    for (float step : {1.0f, 0.0f}) {
        Reset();
        LoadLeaf({Select(locations, 4)}, {});
        trunk_.step = step;
        // A fixed seed keeps draws from std::rand the same from run to run.
        std::srand(11);
        _ackLeaf* l = MakeIndexed(0, 1);
        auto* m = static_cast<_acmPlaceSelectLocation*>(l->ModuleAt(0));
        std::set<unsigned> seen;
        for (int f = 0; f < 12; f++) {
            Frame(l);
            seen.insert(m->locationIndex);
            ExpectAt(l, float(m->locationIndex), 0, 0);
        }
        // Twelve frames over eight locations must visit at least four of them. With a zero step
        // the first choice has to hold for the whole run.
        if (step != 0.0f)
            EXPECT_GT(seen.size(), 3u);
        else
            EXPECT_EQ(seen.size(), 1u);
    }
}

TEST_F(AcmPlace, SelectLocationWithoutLocationsIsSwitchedOff)
{
    Module empty = Select({}, 0);
    Module unreadable = Select({Location(1, 1, 1, 0, 0, 0)}, 0);
    // Here a location record was written but the reference to it is removed, unlike the plain
    // empty list above.
    unreadable.block.refs.clear();
    unreadable.block.words[0] = 0;
    for (const Module& m : {empty, unreadable}) {
        auto batch = Batch(m, 2, 2);
        for (_ackLeaf* l : batch) {
            // Batch has already expected no leaf error, so only the module goes off and the leaf
            // keeps running unplaced.
            EXPECT_TRUE(l->ModuleAt(0)->IsOff());
            ExpectAt(l, 0, 0, 0);
        }
    }
}

TEST_F(AcmPlace, SelectLocationStopsPlacingAfterTheWindowUnlessItKeepsItsEffect)
{
    // The window ends at 1 and four frames run. Without the keep flag the leaf is back at x = 0,
    // so a placement lasts only while it is applied again; with the flag it stays at x = 4.
    for (uint32_t keep : {0u, ACK_MOMREC_KEEP_AFFECTION}) {
        Module m = Select({Location(4, 0, 0, 0, 0, 0)}, 0);
        m.end = 1;
        m.flags = ACK_MOMREC_KEEP_WORKING | keep;
        auto batch = Batch(m, 1, 4);
        ExpectAt(batch[0], keep ? 4.0f : 0.0f, 0, 0);
    }
}

TEST_F(AcmPlace, PolygonPlacesTheBatchAlongThePath)
{
    struct Case {
        const char* name;
        Module module;
        unsigned count;
        std::vector<SpVector> at;
    };
    // A leaf that falls on the start of its path is put 0.1 along it. Even spacing divides an open
    // length by count - 1 (10 / 2 = 5) and a closed one by count (16 / 4 = 4). By counts, each
    // segment is divided by its own count, 10 / 2 = 5, and leaf 4 wraps to the start because the
    // counts add up to 4.
    const Case cases[] = {
        {"open, two vertices, even spacing",
         Polygon(0, 0, 2, {{0, 0, 0, 0, 1}, {10, 0, 0, 0, 1}}),
         3,
         {{0.1f, 0, 0}, {5, 0, 0}, {10, 0, 0}}},
        {"closed square, even spacing",
         Polygon(1, 0, 4, {{0, 0, 0, 0, 1}, {4, 0, 0, 0, 1}, {4, 4, 0, 0, 1}, {0, 4, 0, 0, 1}}),
         4,
         {{0.1f, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}},
        {"open, by counts",
         Polygon(0, 1, 4, {{0, 0, 0, 2, 1}, {10, 0, 0, 2, 1}, {10, 10, 0, 0, 1}}),
         6,
         {{0.1f, 0, 0}, {5, 0, 0}, {10, 0.1f, 0}, {10, 5, 0}, {0.1f, 0, 0}, {5, 0, 0}}},
        {"closed path of two vertices: nothing placed",
         Polygon(1, 0, 2, {{1, 1, 1, 0, 1}, {10, 0, 0, 0, 1}}),
         2,
         {{0, 0, 0}, {0, 0, 0}}},
        {"open path of one vertex: nothing placed", Polygon(0, 0, 2, {{1, 1, 1, 0, 1}}), 2, {{0, 0, 0}, {0, 0, 0}}},
        {"batch of one: nothing placed", Polygon(0, 0, 2, {{1, 1, 1, 0, 1}, {10, 0, 0, 0, 1}}), 1, {{0, 0, 0}}},
        {"counts all 0: first segment, no spacing",
         Polygon(0, 1, 2, {{0, 0, 0, 0, 1}, {10, 0, 0, 0, 1}}),
         2,
         {{0.1f, 0, 0}, {0.1f, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto batch = Batch(c.module, c.count, 2);
        for (unsigned i = 0; i < c.count; i++) {
            SCOPED_TRACE(testing::Message() << "leaf " << i);
            ExpectAt(batch[i], c.at[i].x, c.at[i].y, c.at[i].z, 1e-3f);
        }
    }
}

TEST_F(AcmPlace, PolygonTurnModesOrientTheLeafOnItsUpVector)
{
    struct Case {
        const char* name;
        Vertex to;
        uint32_t up;
        int turn;
        SpVector forward, upward;  // where the leaf's Z and Y axes point
    };
    const float h = std::sqrt(0.5f);
    // Up codes here are 2 for +Y, 3 for -Y and 4 for +Z. With the path along +X and up +Y, mode 2
    // gives X x Y = +Z and mode 3 gives Y x X = -Z.
    const Case cases[] = {
        {"mode 1 keeps the path direction", {10, 0, 0, 0, 1}, 2, 1, {1, 0, 0}, {0, 1, 0}},
        {"mode 2 turns along dir x up", {10, 0, 0, 0, 2}, 2, 2, {0, 0, 1}, {0, 1, 0}},
        {"mode 3 turns along up x dir", {10, 0, 0, 0, 3}, 2, 3, {0, 0, -1}, {0, 1, 0}},
        {"mode 1 on a diagonal", {10, 0, 10, 0, 1}, 2, 1, {h, 0, h}, {0, 1, 0}},
        {"mode 3 on a diagonal", {10, 0, 10, 0, 3}, 2, 3, {h, 0, -h}, {0, 1, 0}},
        {"mode 2 with up +Z", {10, 0, 0, 0, 2}, 4, 2, {0, -1, 0}, {0, 0, 1}},
        {"mode 1 with up -Y", {0, 0, -10, 0, 1}, 3, 1, {0, 0, -1}, {0, -1, 0}},
        {"another mode keeps the parent's axes", {10, 0, 0, 0, 0}, 2, 0, {0, 0, 1}, {0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Vertex from{0, 0, 0, 0, c.turn};
        // The middle leaf of three lies halfway along the segment, clear of the 0.1 shift at the
        // start.
        auto batch = Batch(Polygon(0, 0, c.up, {from, c.to}), 3);
        const float* e = batch[1]->matrix.m;
        const float mid[3] = {c.to.x * 0.5f, c.to.y * 0.5f, c.to.z * 0.5f};
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(e[12 + i], mid[i], 1e-3f);
            EXPECT_NEAR(e[8 + i], (&c.forward.x)[i], 2e-3f) << "forward " << i;
            EXPECT_NEAR(e[4 + i], (&c.upward.x)[i], 2e-3f) << "upward " << i;
        }
    }
}

TEST_F(AcmPlace, PolygonHalfTurnFallsBackToTheGivenAxis)
{
    SpQuaternion q;
    const SpVector x(1, 0, 0), minusX(-2, 0, 0), y(0, 3, 0);
    // Opposite vectors have a zero cross product, so the turn axis must come from the last
    // argument. Half a turn about Y gives y = 1 or -1 and w = 0; both signs are the same rotation,
    // hence fabs. The lengths 2 and 3 must not affect the result.
    _acmPlacePolygonShaped::_TwoVectors_to_Quaternion(&q, &x, &minusX, &y);
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-4f);
    EXPECT_NEAR(q.w, 0.0f, 1e-4f);
    _acmPlacePolygonShaped::_TwoVectors_to_Quaternion(&q, &x, &minusX, nullptr);
    EXPECT_NEAR(std::fabs(q.y), 1.0f, 1e-4f) << "from along X falls back to Y";
    SpVector v(1, 0, 0);
    SpVector axis(0, 0, 1);
    // A positive quarter turn about +Z would carry +X to +Y; this function turns the other way and
    // gives -Y.
    _acmPlacePolygonShaped::_ArbitraryRotation(&v, &axis, 0x4000);
    EXPECT_NEAR(v.x, 0.0f, 1e-6f);
    EXPECT_NEAR(v.y, -1.0f, 1e-6f) << "a turn by -a about the axis";
}

// The fixture's tear-down finds every kit-heap block given back.
TEST_F(AcmPlace, PolygonWorkArrayLivesWithTheModule)
{
    auto batch = Batch(Polygon(1, 0, 2, {{0, 0, 0, 0, 1}, {4, 0, 0, 0, 1}, {4, 4, 0, 0, 1}}), 2);
    // Checked after a frame has run, while the leaf still exists.
    EXPECT_NE(static_cast<_acmPlacePolygonShaped*>(batch[0]->ModuleAt(0))->work, nullptr);
}

}  // namespace
