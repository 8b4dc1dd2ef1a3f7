// Lightning: strips per group with their own V at shared points, stopped
// bolts, path and poly-line refresh intervals, key coordinate modes, colour
// tolerances and ramps, paused frames, and the end of the window.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_screen_fixture.h"
#include "utility/vuzurara/momentum/acm_thunder.h"

namespace acmsc {
namespace {

// Zeroing the whole struct leaves tolerances and jitter at 0, so a style is exact unless a test
// sets them.
_acmThunderStyle Style(float r, float g, float b, float a = 1)
{
    _acmThunderStyle s{};
    s.red = r, s.green = g, s.blue = b, s.alpha = a;
    return s;
}

_acmThunderKey Key(float time, float x, float y, float z, int32_t mode = 0)
{
    _acmThunderKey k{};
    k.time = time;
    k.mode = mode;
    k.x = x, k.y = y, k.z = z;
    return k;
}

// Parameters of one bolt, with defaults that make the result predictable: four segments give five
// points on a straight line from x = -2 to 2, in one strip, without jitter or tolerances. Tests
// change single fields and turn the result into a module with Build.
struct Bolt {
    uint32_t segments = 4;
    uint32_t groups = 1;
    int32_t repeat = 4;
    _acmThunderWidth width{0.5f, 0};
    _acmThunderStyle styles[3] = {Style(1, 1, 1), Style(1, 1, 1), Style(1, 1, 1)};
    _acmThunderRefresh refresh{0, 0};
    _acmThunderRamp ramp{0, 0};
    std::vector<_acmThunderKey> keys = {Key(0, -2, 0, 0), Key(1, 2, 0, 0)};
    float end = -1;

    Module Build() const
    {
        // The block starts with six plain words, 0 to 5, followed by seven placeholders, 6 to 12,
        // which are aimed at the records appended behind them: width, the start, middle and end
        // styles, refresh, ramp and the key list. The indices passed below must match this layout,
        // as must the tests that patch words directly.
        Module m{_acmThunder::GetId(), {}};
        m.end = end;
        m.block.W(segments).F(0).W(groups).I(repeat).W(4).I(0);
        for (int i = 0; i < 7; i++)
            m.block.W(0);
        AimEntry(m.block, 6, Words(width));
        for (int i = 0; i < 3; i++)
            AimEntry(m.block, 7 + i, Words(styles[i]));
        AimEntry(m.block, 10, Words(refresh));
        AimEntry(m.block, 11, Words(ramp));
        std::vector<std::vector<uint32_t>> records;
        for (const auto& k : keys)
            records.push_back(Words(k));
        AimList(m.block, 12, records);
        return m;
    }
};

class AcmThunderTest : public AcmScreenTest {
protected:
    _ackLeaf* Load(const Bolt& b) { return AcmScreenTest::Load({b.Build()}); }
    static _acmThunder* Bolt0(_ackLeaf* l) { return static_cast<_acmThunder*>(l->ModuleAt(0)); }
};

TEST_F(AcmThunderTest, GroupsDrawStripsThatKeepTheirOwnVAtSharedPoints)
{
    // Segments are shared out evenly and the last strip takes the remainder: 8 in 3 groups gives
    // 2, 2 and 4. With 3 segments in 5 groups each strip gets one segment, and a final strip holds
    // only the last point.
    struct Case {
        uint32_t segments, groups;
        std::vector<std::pair<unsigned, unsigned>> strips;  // first and last point
    } cases[] = {
        {8, 3, {{0, 2}, {2, 4}, {4, 8}}},
        {6, 2, {{0, 3}, {3, 6}}},
        {4, 1, {{0, 4}}},
        {3, 5, {{0, 1}, {1, 2}, {2, 3}, {3, 3}}},  // more groups than segments
    };
    for (const Case& c : cases) {
        Bolt b;
        b.segments = c.segments;
        b.groups = c.groups;
        const std::vector<Drawn> d = Run(Load(b));
        ASSERT_EQ(d.size(), c.strips.size()) << c.segments << "/" << c.groups;
        for (size_t g = 0; g < d.size(); g++) {
            // Both end points belong to the strip and each point has a left and a right vertex, so
            // the strip from 4 to 8 has 5 points and 10 vertices.
            const unsigned n = c.strips[g].second - c.strips[g].first + 1;
            ASSERT_EQ(d[g].kind, 0u);
            ASSERT_EQ(d[g].v.size(), 2 * n) << "strip " << g;
            EXPECT_EQ(d[g].stripLength, 0u);
            EXPECT_EQ(d[g].blend, 4u);
            for (unsigned j = 0; j < n; j++) {
                // V runs from 0 to the repeat count of 4 within each strip, so three points get 0,
                // 2 and 4. A strip of one point would divide by zero and is expected at 0.
                const float v = n > 1 ? 4.0f * float(j) / float(n - 1) : 0.0f;
                EXPECT_FLOAT_EQ(d[g].v[2 * j].v, v) << "strip " << g << " pair " << j;
                EXPECT_FLOAT_EQ(d[g].v[2 * j + 1].v, v);
                EXPECT_EQ(d[g].v[2 * j].u, 0.0f);
                EXPECT_EQ(d[g].v[2 * j + 1].u, 1.0f);
            }
            if (g > 0) {
                // The shared point: same place, V 4 at the end of one strip and 0 at the next.
                const _spkPrimitivePolygon& last = d[g - 1].v[d[g - 1].v.size() - 2];
                EXPECT_FLOAT_EQ(last.x, d[g].v[0].x);
                EXPECT_FLOAT_EQ(last.y, d[g].v[0].y);
                EXPECT_FLOAT_EQ(last.v, 4.0f);
            }
        }
        Reset();
    }
}

TEST_F(AcmThunderTest, BoltWithoutSegmentsPathOrGroupsOrMemoryIsStopped)
{
    Bolt noSegments;
    noSegments.segments = 0;
    Bolt oneKey;
    oneKey.keys.resize(1);
    Bolt noGroups;
    noGroups.groups = 0;
    Bolt beyondMemory;  // stopped at its first frame, at once
    beyondMemory.segments = beyondMemory.groups = 0x7FFFFFFF;
    for (const Bolt& b : {noSegments, oneKey, noGroups, beyondMemory}) {
        // IsOff is asked only after Run, because the bolt with too many segments is stopped in its
        // first frame and not while loading.
        _ackLeaf* l = Load(b);
        EXPECT_TRUE(Run(l).empty());
        EXPECT_TRUE(Bolt0(l)->IsOff());
        Reset();
    }
}

TEST_F(AcmThunderTest, StraightBoltFacesTheCameraWithItsWidth)
{
    _ackLeaf* l = Load(Bolt());
    const std::vector<Drawn> d = Run(l);
    ASSERT_EQ(d.size(), 1u);
    ASSERT_EQ(d[0].v.size(), 10u);
    // Vertices 0 and 8 are the left vertices of the first and the fifth point, which lie on the
    // two keys.
    EXPECT_NEAR(d[0].v[0].x, -2.0f, 1e-3f);
    EXPECT_NEAR(d[0].v[8].x, 2.0f, 1e-3f);
    for (size_t i = 0; i < d[0].v.size(); i++) {
        // Seen from +Z the side is (0, -1, 0) x width for the left vertex.
        EXPECT_NEAR(d[0].v[i].y, i % 2 ? 0.5f : -0.5f, 1e-5f) << i;
        EXPECT_NEAR(d[0].v[i].z, 0.0f, 1e-5f);
        EXPECT_EQ(d[0].v[i].color, 0xFFFFFFFFu);
        if (i >= 2) {
            EXPECT_GT(d[0].v[i].x, d[0].v[i - 2].x);
        }
    }
}

TEST_F(AcmThunderTest, KeyModesConvertTheKeysToLeafSpace)
{
    struct Case {
        int32_t mode;
        float x;  // of the first point, for a key at x = 1 and a leaf at x = 5
    } cases[] = {{0, 1}, {1, -4}, {2, 1}, {-1, 1}, {9, 1}};
    // Only mode 1 takes the leaf position off the key, 1 - 5 = -4; the unlisted values -1 and 9
    // act like mode 0. Both keys have x = 1, so the curve between them cannot alter the result.
    for (const Case& c : cases) {
        Bolt b;
        b.keys = {Key(0, 1, 0, 0, c.mode), Key(1, 1, 3, 0, c.mode)};
        _ackLeaf* l = Load(b);
        parent_.m[12] = 5;
        Run(l);
        EXPECT_NEAR(Bolt0(l)->points[0].spline.x, c.x, 1e-5f) << "mode " << c.mode;
        Reset();
    }
}

TEST_F(AcmThunderTest, PathJittersAtItsIntervalAndOtherwiseFollowsTheLeaf)
{
    Bolt b;
    b.refresh.pathInterval = 10;
    b.keys = {Key(0, -2, 0, 0, 1), Key(1, 2, 0, 0, 1)};
    b.keys[0].jitterX = b.keys[0].jitterY = 1;
    _ackLeaf* l = Load(b);
    std::vector<int> jittered;
    // A start value no key can reach makes frame 0 count as jittered.
    SpVector previous(1e9f, 0, 0);
    for (int f = 0; f < 25; f++) {
        parent_.m[12] = 0.1f * float(f);
        Run(l);
        const _acmThunder* t = Bolt0(l);
        const SpVector key = t->keyPositions[0];
        if (key.x != previous.x || key.y != previous.y)
            jittered.push_back(f);
        previous = key;
        // The key stays put between jitters, but the point is worked out anew in every frame: at
        // frame 7 it lies 0.7 to the left of the key, since the leaf has moved that far.
        EXPECT_NEAR(t->points[0].spline.x, key.x - 0.1f * float(f), 1e-5f) << f;
        EXPECT_LE(std::fabs(key.x + 2), 1.0f);
    }
    EXPECT_EQ(jittered, (std::vector<int>{0, 10, 20}));
}

TEST_F(AcmThunderTest, PolyLineRedrawsJitterAndWidthsAtItsInterval)
{
    Bolt b;
    b.refresh.lineInterval = 4;
    b.width = {0.5f, 0.25f};
    b.styles[1].jitter[2] = 0.5f;
    _ackLeaf* l = Load(b);
    std::vector<int> redrawn;
    float previous = 1e9f;
    for (int f = 0; f < 10; f++) {
        Run(l);
        // Point 2 is the middle one of five and takes its jitter from the middle style, up to 0.5
        // in Z. Its width stays within 0.5 plus or minus 0.25.
        const _acmThunderPoint& p = Bolt0(l)->points[2];
        if (p.jitter.z != previous)
            redrawn.push_back(f);
        previous = p.jitter.z;
        EXPECT_LE(std::fabs(p.jitter.z), 0.5f);
        EXPECT_EQ(Bolt0(l)->points[0].jitter.z, 0.0f) << "the start style has no jitter";
        EXPECT_GE(p.width, 0.25f);
        EXPECT_LE(p.width, 0.75f);
    }
    EXPECT_EQ(redrawn, (std::vector<int>{0, 4, 8}));
    EXPECT_NE(Bolt0(l)->workFlags & ACM_THUNDER_WIDTH_TOLERANCE, 0);
}

TEST_F(AcmThunderTest, ToleranceIsClippedToTheValueAndToOneMinusIt)
{
    // The result is the smallest of the tolerance, the value and one minus the value, so that
    // value plus or minus tolerance stays within 0 to 1: 0.8 with 0.5 gives 0.2.
    struct Case {
        float value, tolerance, clipped;
    } cases[] = {{0.8f, 0.5f, 0.2f}, {0.3f, 0.5f, 0.3f}, {0.5f, 0.4f, 0.4f}, {0.9f, 0.05f, 0.05f}, {1.0f, 0.3f, 0}};
    for (const Case& c : cases) {
        SpColorReal value, tolerance;
        value.r = value.g = value.b = value.a = c.value;
        tolerance.r = tolerance.g = tolerance.b = tolerance.a = c.tolerance;
        _acmThunder::_ClipColorTolerance(&tolerance, &value);
        for (float t : {tolerance.r, tolerance.g, tolerance.b, tolerance.a})
            EXPECT_NEAR(t, c.clipped, 1e-6f) << c.value << " " << c.tolerance;
    }
    Bolt b;
    b.styles[0].redTolerance = 0.2f;
    b.styles[0].red = 0.5f;
    b.styles[2].alphaTolerance = 0.3f;  // alpha 1: clipped to 0
    _ackLeaf* l = Load(b);
    // The flags are set from the clipped tolerances: red 0.5 keeps its 0.2 and raises the start
    // flag, while the end style is left with nothing to vary.
    EXPECT_EQ(Bolt0(l)->workFlags & (ACM_THUNDER_START_TOLERANCE | ACM_THUNDER_END_TOLERANCE),
              ACM_THUNDER_START_TOLERANCE);
    // Red is the top byte of the colour word. 0.5 plus or minus 0.2 is 0.3 to 0.7, times 255 is
    // 76.5 to 178.5, cut to 76 and 178.
    const uint32_t red = Run(l)[0].v[0].color >> 24;
    EXPECT_GE(red, 76u);
    EXPECT_LE(red, 178u);
}

TEST_F(AcmThunderTest, RampsCarryTheColourFromStartOverMiddleToEnd)
{
    // Start red, middle green, end blue over five points.
    struct Case {
        uint32_t start, end;
        // One colour per point, with red in the top byte and alpha in the lowest. A start ramp of
        // 2 reaches green at point 2, so point 1 is halfway, 0x7F7F00FF.
        std::vector<uint32_t> colors;
    } cases[] = {
        {0, 2, {0xFF0000FF, 0xFF0000FF, 0xFF0000FF, 0xFF007FFF, 0xFF00FFFF}},  // start kept before the end ramp
        {2, 0, {0xFF0000FF, 0x7F7F00FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF}},  // last point keeps the running colour
        {1, 1, {0xFF0000FF, 0x00FF00FF, 0x00FF00FF, 0x00FF00FF, 0x0000FFFF}},
    };
    for (const Case& c : cases) {
        Bolt b;
        b.styles[0] = Style(1, 0, 0);
        b.styles[1] = Style(0, 1, 0);
        b.styles[2] = Style(0, 0, 1);
        b.ramp = {c.start, c.end};
        const std::vector<Drawn> d = Run(Load(b));
        ASSERT_EQ(d.size(), 1u);
        for (size_t i = 0; i < 5; i++)
            EXPECT_EQ(d[0].v[2 * i].color, c.colors[i]) << c.start << "/" << c.end << " point " << i;
        Reset();
    }
}

TEST_F(AcmThunderTest, ColourSetOnTheLeafIsBlendedByTheRecordsModeAndClipped)
{
    struct Case {
        int32_t mode;
        uint32_t color;
    } cases[] = {{0, 0x7F007FFF}, {1, 0xFF7FFFFF}, {2, 0x7F000000}, {7, 0x7F7FFFFF}};
    // For style (0.5, 0.5, 1) and leaf colour (1, 0, 0.5), mode 0 multiplies, mode 1 adds and
    // clips at 1, and mode 2 takes the style from the leaf colour and clips at 0, alpha included.
    // Mode 7 leaves the style as it is.
    for (const Case& c : cases) {
        Bolt b;
        for (auto& s : b.styles)
            s = Style(0.5f, 0.5f, 1);
        Module bolt = b.Build();
        // Word 5 of the layout in Build holds the blend mode.
        bolt.block.words[5] = uint32_t(c.mode);
        const std::vector<Drawn> d = Run(AcmScreenTest::Load({MaterialColour(1, 0, 0.5f), bolt}));
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].v[4].color, c.color) << "mode " << c.mode;
        Reset();
    }
}

TEST_F(AcmThunderTest, StepZeroAfterTheFirstFrameRebuildsNothing)
{
    _ackLeaf* l = Load(Bolt());
    trunk_.step = 0;
    const std::vector<Drawn> first = Run(l);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_NEAR(first[0].v[0].y, -0.5f, 1e-5f) << "the first frame builds the strip whatever the step";
    // Moving the camera would turn the side of the strip from Y to Z if it were rebuilt, so
    // unchanged Y and Z show that the paused frame reuses the old vertices.
    env_->camera->SetPosition(0, 10, 0.001f);
    const std::vector<Drawn> paused = Run(l);
    ASSERT_EQ(paused.size(), 1u);
    for (size_t i = 0; i < first[0].v.size(); i++) {
        EXPECT_EQ(paused[0].v[i].y, first[0].v[i].y);
        EXPECT_EQ(paused[0].v[i].z, first[0].v[i].z);
    }
    trunk_.step = 1;
    const std::vector<Drawn> moved = Run(l);
    EXPECT_NEAR(std::fabs(moved[0].v[0].z), 0.5f, 1e-3f) << "seen from above the side turns to Z";
}

TEST_F(AcmThunderTest, WindowEndFreesTheArraysAndDrawsNothing)
{
    Bolt b;
    b.end = 2;
    _ackLeaf* l = Load(b);
    // The end frame still belongs to the window: frames 0, 1 and 2 draw, and the fourth run frees
    // the arrays.
    for (int f = 0; f < 3; f++)
        EXPECT_EQ(Run(l).size(), 1u) << f;
    EXPECT_TRUE(Run(l).empty());
    EXPECT_EQ(Bolt0(l)->points, nullptr);
    EXPECT_EQ(Bolt0(l)->stripVertices, nullptr);
}

TEST_F(AcmThunderTest, RecordOutsideTheDataStopsTheBoltWithAnErrorLine)
{
    Module m = Bolt().Build();
    // The index depends on the order of the aiming calls in Build and has to follow any change
    // there.
    m.block.refs.erase(m.block.refs.begin() + 9);  // the refresh entry leads nowhere
    // Only Load is captured, so the error line has to appear while the leaf is made, before any
    // frame runs.
    testing::internal::CaptureStderr();
    _ackLeaf* l = AcmScreenTest::Load({m});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(Run(l).empty());
    EXPECT_TRUE(Bolt0(l)->IsOff());
    EXPECT_NE(err.find("[Doz][Err]"), std::string::npos);
}

}  // namespace
}  // namespace acmsc
