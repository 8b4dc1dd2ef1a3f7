// Screen texture: corners moving over their time spans with the one-step lag,
// colours, texture coordinates scrolling and wrapping together, pauses, the
// quad's entry, and refused records.
#include <gtest/gtest.h>

#include <vector>

#include "tests/utility/vuzurara/momentum/acm_screen_fixture.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"

namespace acmsc {
namespace {

// A corner standing still at (x, y), opaque white.
_acmTexScreenCorner Corner(float x, float y)
{
    // The empty braces zero the position and colour times, so a corner stands still until a test
    // gives it a span whose start and end differ.
    _acmTexScreenCorner c{};
    c.start[0] = c.end[0] = x;
    c.start[1] = c.end[1] = y;
    for (int i = 0; i < 4; i++)
        c.startColor[i] = c.endColor[i] = 255;
    return c;
}

// Defaults for a record that draws, which each test alters before calling Build. Corners 0 and 1
// share the left x and take u0, corners 2 and 3 take u1; the even corners take v0 and the odd ones
// v1.
struct Screen {
    uint32_t mode = 2;
    uint32_t blend = 3;
    float scroll[2] = {0, 0};
    int32_t scrollSpan[2] = {0, 0};
    float uv[4] = {0, 0, 1, 1};  // u0, v0, u1, v1
    _acmTexScreenCorner corners[4] = {Corner(0, 0), Corner(0, 100), Corner(200, 0), Corner(200, 100)};
    uint32_t useSpangleColor = 0;

    Module Build() const
    {
        Module m{_acmTexScreen::GetId(), {}};
        // The order of these calls is the layout of the record, so a zero word holds the place of
        // a field that stays unset. Counting from 0, uv fills words 10 to 13 and the four zeros
        // after it are words 14 to 17, the indices handed to AimList for the corners. Adding or
        // dropping a word here shifts them.
        m.block.W(mode).W(0).W(blend).W(0).W(0).F(scroll[0]).F(scroll[1]).I(scrollSpan[0]).I(scrollSpan[1]).W(0);
        m.block.F(uv[0]).F(uv[1]).F(uv[2]).F(uv[3]).W(0).W(0).W(0).W(0).W(useSpangleColor);
        for (uint32_t k = 0; k < 4; k++)
            AimList(m.block, 14 + k, {Words(corners[k])});
        return m;
    }
};

class AcmTexScreenTest : public AcmScreenTest {
protected:
    // The vertices drawn in the next frame.
    std::vector<_spkPrimitivePolygon> Next(_ackLeaf* l)
    {
        // The helper returns a value, so it can't use ASSERT, which needs a void function. When
        // nothing was drawn it records the failure and returns four zeroed vertices, which keeps
        // v[0] to v[3] valid in the callers.
        const std::vector<Drawn> d = Run(l);
        EXPECT_EQ(d.size(), 1u);
        return d.empty() ? std::vector<_spkPrimitivePolygon>(4) : d[0].v;
    }
};

TEST_F(AcmTexScreenTest, CornerMovesFromStartToEndOneStepBehindTheTime)
{
    Screen s;
    s.corners[0].start[0] = 0, s.corners[0].start[1] = 0;
    s.corners[0].end[0] = 100, s.corners[0].end[1] = 50;
    s.corners[0].positionStart = 2, s.corners[0].positionEnd = 12;
    _ackLeaf* l = Load({s.Build()});
    // Frame n runs at time n - 1; the first time past the start has progress 0.
    struct Row {
        int time;
        // Expected progress from start to end. Inside the span it is (time - 1 - 2) / 10: time 5
        // gives 0.2, so x is 20 and y is 10. Time 12 still gives 0.9, and the end is reached one
        // frame after positionEnd.
        float k;
    } rows[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0.1f}, {5, 0.2f}, {8, 0.5f}, {12, 0.9f}, {13, 1}, {20, 1}};
    int time = 0;
    for (const Row& r : rows) {
        std::vector<_spkPrimitivePolygon> v;
        // Runs frames up to the one at r.time and keeps the last. Row times must rise strictly,
        // otherwise v stays empty and v[0] reads outside it.
        while (time <= r.time) {
            v = Next(l);
            time++;
        }
        EXPECT_NEAR(v[0].x, 100 * r.k, 1e-3f) << "time " << r.time;
        EXPECT_NEAR(v[0].y, 50 * r.k, 1e-3f) << "time " << r.time;
        EXPECT_EQ(v[3].x, 200.0f);
        EXPECT_EQ(v[0].z, 0.0f);
    }
}

TEST_F(AcmTexScreenTest, CornerWhoseTimesAreEqualKeepsItsStart)
{
    Screen s;
    s.corners[1].end[0] = 300;
    // A span of length 0 has no progress to divide out. The end values differ from the start
    // values, so a jump to the end at or after time 3 would show within the eight frames.
    s.corners[1].positionStart = s.corners[1].positionEnd = 3;
    s.corners[1].startColor[0] = 10, s.corners[1].endColor[0] = 200;
    s.corners[1].colorStart = s.corners[1].colorEnd = 3;
    _ackLeaf* l = Load({s.Build()});
    for (int f = 0; f < 8; f++) {
        const std::vector<_spkPrimitivePolygon> v = Next(l);
        EXPECT_EQ(v[1].x, 0.0f) << f;
        // Element 0 of a corner colour is alpha, which sits in the lowest byte of the packed
        // vertex colour.
        EXPECT_EQ(v[1].color & 0xff, 10u) << f;
    }
}

TEST_F(AcmTexScreenTest, ColourMovesFromStartToEndAsAlphaRedGreenBlue)
{
    Screen s;
    for (auto& c : s.corners) {
        // The arrays run alpha, red, green, blue, while the packed word runs red, green, blue,
        // alpha from the high byte down. Blue stays at 100 (0x64) throughout, which shows that the
        // channels move separately. Halfway, 127.5 is cut to 0x7F.
        const float from[4] = {0, 255, 0, 100}, to[4] = {255, 0, 255, 100};
        std::copy(from, from + 4, c.startColor);
        std::copy(to, to + 4, c.endColor);
        c.colorStart = 0, c.colorEnd = 10;
    }
    _ackLeaf* l = Load({s.Build()});
    std::vector<_spkPrimitivePolygon> v = Next(l);
    EXPECT_EQ(v[0].color, 0xFF006400u) << "start: red 255, blue 100, alpha 0";
    for (int f = 0; f < 6; f++)
        v = Next(l);
    // Time 6: progress (6 - 1) / 10.
    EXPECT_EQ(v[2].color, 0x7F7F647Fu);
    // Reaches time 16, past the last moving frame at time 11, so progress has to hold at 1.
    for (int f = 0; f < 10; f++)
        v = Next(l);
    EXPECT_EQ(v[3].color, 0x00FF64FFu);
}

TEST_F(AcmTexScreenTest, SpangleColourReplacesTheCornersColours)
{
    Screen s;
    s.useSpangleColor = 1;
    _ackLeaf* l = Load({s.Build()});
    // Each channel is scaled by 255 and cut, not rounded: 0.5 gives 127 (0x7F), 0.25 gives 63
    // (0x3F), 1 gives 0xFF and 0.2 gives 51 (0x33).
    trunk_.color.r = 0.5f, trunk_.color.g = 0.25f, trunk_.color.b = 1.0f, trunk_.color.a = 0.2f;
    const std::vector<_spkPrimitivePolygon> v = Next(l);
    for (int k = 0; k < 4; k++)
        EXPECT_EQ(v[k].color, 0x7F3FFF33u) << k;
}

TEST_F(AcmTexScreenTest, TextureCoordinatesScrollOnlyInsideASpanOfPositiveLength)
{
    struct Case {
        int32_t start, end;
        std::vector<float> u0;  // u of corner 0 after frames at times 0, 1, 2, ...
    } cases[] = {
        {0, 0, {0, 0, 0, 0}},               // start = end: never
        {2, 3, {0, 0, 0.25f, 0.5f, 0.5f}},  // times 2 and 3
        {1, -1, {0, 0.25f, 0.5f, 0.75f}},   // no end
    };
    for (const Case& c : cases) {
        Screen s;
        s.scroll[0] = -0.25f;  // applied with the opposite sign
        s.scroll[1] = 0.125f;
        s.scrollSpan[0] = c.start, s.scrollSpan[1] = c.end;
        // Corner 2 gets at most 0.25 + 0.75 = 1, and reaching 1 exactly does not wrap, so the
        // plain sums can be compared.
        s.uv[2] = 0.25f;  // no corner passes 1
        _ackLeaf* l = Load({s.Build()});
        for (size_t t = 0; t < c.u0.size(); t++) {
            const std::vector<_spkPrimitivePolygon> v = Next(l);
            EXPECT_FLOAT_EQ(v[0].u, c.u0[t]) << c.start << " time " << t;
            EXPECT_FLOAT_EQ(v[2].u - v[0].u, 0.25f);
            EXPECT_FLOAT_EQ(v[0].v, -c.u0[t] / 2) << c.start << " time " << t;
        }
        Reset();
    }
}

TEST_F(AcmTexScreenTest, CornerPassingOneMovesEveryCornerBackTogether)
{
    Screen s;
    s.scroll[0] = -0.3f;
    // With start 0 and end -1 the scroll runs from the first frame on.
    s.scrollSpan[1] = -1;
    s.uv[2] = 0.9f;
    _ackLeaf* l = Load({s.Build()});
    std::vector<_spkPrimitivePolygon> v = Next(l);
    // Corner 2 passes 1: all four back by 1, corner 3 before its own step.
    const float first[4] = {-0.7f, -0.7f, 0.2f, 0.2f};
    for (int k = 0; k < 4; k++)
        EXPECT_NEAR(v[k].u, first[k], 1e-5f) << k;
    // Wrapping a single corner would turn the distance of 0.9 into -0.1 and mirror the texture
    // across the quad, so the distances are checked over many wraps.
    for (int f = 0; f < 40; f++) {
        v = Next(l);
        EXPECT_NEAR(v[2].u - v[0].u, 0.9f, 1e-4f) << f;
        EXPECT_NEAR(v[3].u - v[1].u, 0.9f, 1e-4f) << f;
        EXPECT_NEAR(v[1].u, v[0].u, 1e-4f);
    }
}

TEST_F(AcmTexScreenTest, StepZeroChangesNeitherCornersNorCoordinates)
{
    Screen s;
    s.scroll[0] = -0.1f;
    s.scrollSpan[1] = -1;
    s.corners[0].end[0] = 100;
    s.corners[0].positionEnd = 20;
    _ackLeaf* l = Load({s.Build()});
    for (int f = 0; f < 5; f++)
        Next(l);
    // Taken at time 5, when corner 0 is on its way at x = 100 * (5 - 1) / 20 = 20. Both the
    // position and the scroll are therefore in motion when the step drops to 0.
    const std::vector<_spkPrimitivePolygon> before = Next(l);
    trunk_.step = 0;
    for (int f = 0; f < 3; f++) {
        const std::vector<_spkPrimitivePolygon> v = Next(l);
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(v[k].x, before[k].x);
            EXPECT_EQ(v[k].u, before[k].u);
        }
    }
    trunk_.step = 1;
    EXPECT_NE(Next(l)[0].u, before[0].u);
}

TEST_F(AcmTexScreenTest, EntryCarriesTheModesFlagAndTheSpanglesSurface)
{
    struct Case {
        uint32_t mode;
        int32_t useWorld;
    } cases[] = {{0, 1}, {1, 1}, {2, 0}, {7, 0}};
    for (const Case& c : cases) {
        Screen s;
        s.mode = c.mode;
        s.blend = 5;
        _ackLeaf* l = Load({s.Build()});
        const std::vector<Drawn> d = Run(l);
        ASSERT_EQ(d.size(), 1u);
        EXPECT_EQ(d[0].kind, 2u);
        EXPECT_EQ(d[0].useWorld, c.useWorld) << c.mode;
        EXPECT_EQ(d[0].surface, -1);
        EXPECT_EQ(d[0].blend, 5u);
        // Row k is the coordinate pair of corner k, with the default uv and no scroll.
        const float uv[4][2] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
        for (int k = 0; k < 4; k++) {
            EXPECT_EQ(d[0].v[k].u, uv[k][0]);
            EXPECT_EQ(d[0].v[k].v, uv[k][1]);
        }
        Reset();
    }
}

TEST_F(AcmTexScreenTest, RecordMissingACornerOrCutShortDrawsNothing)
{
    Screen s;
    Module noCorner = s.Build();
    noCorner.block.refs.erase(noCorner.block.refs.begin() + 4);  // corner 1's list stays null
    Module cut{_acmTexScreen::GetId(), {}};
    // Holds the mode, one zero and the blend, then ends before the scroll values and the corner
    // references.
    cut.block.W(0).W(0).W(3);
    for (const Module& m : {noCorner, cut}) {
        _ackLeaf* l = Load({m});
        EXPECT_TRUE(Run(l).empty());
        EXPECT_TRUE(l->ModuleAt(0)->IsOff());
        Reset();
    }
}

}  // namespace
}  // namespace acmsc
