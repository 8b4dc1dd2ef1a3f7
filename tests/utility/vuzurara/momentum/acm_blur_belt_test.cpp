/*
 * Runs a blur belt, a strip between two model nodes that reaches back over where they have been,
 * and checks its samples, timing, fade and vertices. A test sets up the nodes, loads a leaf and
 * calls At once per frame; the belt samples both edges and spans the strip over the samples it
 * holds. Even vertices are edge A, odd ones edge B, and pair 0 is the newest end. At a step of 1
 * the belt's clock reads f + 1 in frame f.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_ribbon_fixture.h"

namespace {

using acmrb::BeltParam;
using acmrb::MovingNodes;
using acmrb::RibbonTest;

uint8_t Alpha(const _spkPrimitivePolygon& v) { return uint8_t(v.color & 0xff); }

class BlurBelt : public RibbonTest {
protected:
    // Nodes 0 at (0, 0, 0) and 1 at (0, 2, 0), both moving along x by vx per frame.
    void Nodes(float vx = 1) { Model(MovingNodes({SpVector(0, 0, 0), SpVector(0, 2, 0)}, {SpVector(vx, 0, 0), SpVector(vx, 0, 0)})); }
    // Frame f of the model (motion frame f), the leaf at the origin.
    std::vector<_spkPrimitivePolygon> At(_ackLeaf* l, int f) { return Run(l, 0, 0, float(f)); }
    // Copies the whole array, filled or not: sampleCount is the size of the history, and slots not
    // yet used show up as 0.
    static std::vector<float> Times(const _acmBlurBelt* b)
    {
        return std::vector<float>(b->sampleTimes, b->sampleTimes + b->sampleCount);
    }
    // A 1 marks a sample that is kept; a slot filled while time stands still keeps 0 and is taken
    // again.
    static std::vector<int32_t> Flags(const _acmBlurBelt* b)
    {
        return std::vector<int32_t>(b->sampleFlags, b->sampleFlags + b->sampleCount);
    }
};

TEST_F(BlurBelt, SamplesOncePerUnitAndDropsTheOldestWhenFull)
{
    Nodes();
    _ackLeaf* l = LoadBelt(BeltParam());
    EXPECT_TRUE(At(l, 0).empty()) << "one sample: nothing drawn";
    EXPECT_EQ(Flags(Belt(l)), (std::vector<int32_t>{1, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(At(l, 1).size(), 34u);
    EXPECT_EQ(Strip(l)->stripLength, 0u);
    EXPECT_EQ(Strip(l)->blendMode, 4u);
    EXPECT_NE(Strip(l)->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
    for (int f = 2; f < 9; f++)
        ASSERT_FALSE(At(l, f).empty()) << f;
    EXPECT_EQ(Times(Belt(l)), (std::vector<float>{0, 2, 3, 4, 5, 6, 7, 8, 9})) << "full after 9 frames";
    At(l, 9);
    EXPECT_EQ(Times(Belt(l)), (std::vector<float>{2, 3, 4, 5, 6, 7, 8, 9, 10}));
    At(l, 10);
    EXPECT_EQ(Times(Belt(l)), (std::vector<float>{3, 4, 5, 6, 7, 8, 9, 10, 11}));
    // The samples are the node positions of their frames: sample i of time t
    // was taken at motion frame t - 1.
    const _acmBlurBelt* b = Belt(l);
    // This holds because the first sample, stamped 0 although the clock read 1, has been dropped
    // by now. The times are 3 to 11, taken in frames 2 to 10, and x equals the frame number as the
    // nodes move 1 per frame.
    for (int i = 0; i < 9; i++) {
        EXPECT_EQ(b->samples[0][i].x, b->sampleTimes[i] - 1) << i;
        EXPECT_EQ(b->samples[1][i].y, 2.0f) << i;
    }
}

TEST_F(BlurBelt, HalfStepsDropTheOldestOnlyWhenTheClockPassesAWholeUnit)
{
    Nodes();
    _ackLeaf* l = LoadBelt(BeltParam());
    trunk_.step = 0.5f;
    std::vector<float> oldest;
    // Two frames make one unit. Frame 15 brings the clock to 8, frame 17 to 9 with oldest time 1,
    // and frame 23 to 12 with oldest time 4.
    for (int f = 0; f < 24; f++) {
        At(l, f);
        oldest.push_back(Belt(l)->sampleTimes[0]);
    }
    // The clock is (f + 1) / 2: the first sample is taken at time 0, the
    // others at 1, 2, ... 8; the history is full at clock 8.5 and scrolls
    // when the clock reaches 9, 10, 11 ...
    EXPECT_EQ(std::vector<float>(oldest.begin() + 15, oldest.end()), (std::vector<float>{0, 0, 1, 1, 2, 2, 3, 3, 4}));
}

// With a step of 0 the nodes are still sampled into the next slot, stamped one unit after the last
// sample, but its flag stays 0. When time moves on that slot is written again; going past it would
// leave an unmarked slot inside the history.
TEST_F(BlurBelt, AZeroStepFillsTheNextSlotWithoutLeavingAGap)
{
    Nodes();
    _ackLeaf* l = LoadBelt(BeltParam());
    for (int f = 0; f < 3; f++)
        At(l, f);
    trunk_.step = 0;
    EXPECT_FALSE(At(l, 50).empty()) << "the paused frame is drawn with the extra sample";
    EXPECT_EQ(Belt(l)->newestSample, 3);
    EXPECT_EQ(Belt(l)->sampleTimes[3], 4.0f);
    EXPECT_EQ(Belt(l)->samples[0][3].x, 50.0f);
    EXPECT_EQ(Flags(Belt(l)), (std::vector<int32_t>{1, 1, 1, 0, 0, 0, 0, 0, 0}));
    trunk_.step = 1;
    At(l, 3);
    EXPECT_EQ(Belt(l)->newestSample, 3) << "the unmarked slot is taken again";
    EXPECT_EQ(Belt(l)->samples[0][3].x, 3.0f);
    At(l, 4);
    EXPECT_EQ(Times(Belt(l)), (std::vector<float>{0, 2, 3, 4, 5, 0, 0, 0, 0}));
    EXPECT_EQ(Flags(Belt(l)), (std::vector<int32_t>{1, 1, 1, 1, 1, 0, 0, 0, 0}));
}

// 255 / 10 = 25.5 is taken as 26, so alpha falls from 229 at clock 31 to 21 at clock 39 and is
// held at 0 at clock 40, where it would be -5. After that the strip stays put although the nodes
// move on.
TEST_F(BlurBelt, FadeLowersAlphaByTheAlphaStepPerUnitThenFreezes)
{
    Nodes();
    _acmBlurBeltParam p = BeltParam();
    p.fadeStart = 30;
    p.fadeTime = 10;
    _ackLeaf* l = LoadBelt(p);
    std::vector<_spkPrimitivePolygon> at40;
    for (int f = 0; f < 45; f++) {
        SCOPED_TRACE(f);
        const auto s = At(l, f);
        if (f == 0)
            continue;
        ASSERT_EQ(s.size(), 34u);
        const int clock = f + 1;
        const int expected = clock <= 30 ? 255 : std::max(0, 255 - 26 * (clock - 30));
        EXPECT_EQ(Alpha(s[0]), expected);
        EXPECT_EQ(Alpha(s[33]), expected);
        if (clock == 40)
            at40 = s;
        if (clock > 40) {
            EXPECT_EQ(s[0].x, at40[0].x) << "frozen";
            EXPECT_EQ(s[0].color, at40[0].color);
        }
    }
    EXPECT_EQ(Belt(l)->alphaStep, 26);
}

// The step is 255 over the fade time, rounded up, whatever the edges' own alpha: 0.5 over 4 gives
// 63.75, taken as 64. For 1e-30 the quotient is far beyond int32_t, so the step is held at the
// largest value.
TEST_F(BlurBelt, AlphaStepIsTheSmallestThatFadesOutWithinTheFadeTime)
{
    struct Case {
        float alpha, fadeTime;
        int32_t step;
    };
    const Case cases[] = {
        {1, 10, 26},
        {0.5f, 4, 64},
        {1, 1, 255},
        {0, 0.001f, 255000},
        {0, 1e-30f, 0x7fffffff},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.alpha << " over " << c.fadeTime);
        Reset();
        Nodes();
        _acmBlurBeltParam p = BeltParam();
        p.edge[0].color[3] = c.alpha;
        p.edge[1].color[3] = c.alpha / 2;
        p.fadeTime = c.fadeTime;
        _ackLeaf* l = LoadBelt(p);
        At(l, 0);
        EXPECT_EQ(Belt(l)->alphaStep, c.step);
    }
}

TEST_F(BlurBelt, TentWidthModeWidensMostAtTheMiddlePoint)
{
    // Still nodes 4 apart: edge A moves toward B by its tent width, edge B
    // away from A by its growing width.
    Model(MovingNodes({SpVector(0, 0, 0), SpVector(0, 4, 0)}, {SpVector(0, 0, 0), SpVector(0, 0, 0)}));
    _acmBlurBeltParam p = BeltParam();
    p.segments = 8;
    p.edge[0].widthMode = 2;
    p.edge[0].width = 0.9f;
    p.edge[1].widthMode = 1;
    p.edge[1].width = 1.8f;
    _ackLeaf* l = LoadBelt(p);
    At(l, 0);
    const auto s = At(l, 1);
    ASSERT_EQ(s.size(), 18u);
    // Widths are divided by the 9 points, not the 8 segments, so neither edge reaches its full
    // width: edge A peaks at 2 * 0.9 * 4 / 9 = 0.8 and edge B ends at 1.8 * 8 / 9 = 1.6.
    const float tent[9] = {0, 1, 2, 3, 4, 3, 2, 1, 0};
    for (int j = 0; j <= 8; j++) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(s[2 * j].y, 2 * 0.9f * tent[j] / 9, 1e-5f);
        EXPECT_NEAR(s[2 * j + 1].y, 4 + 1.8f * float(j) / 9, 1e-5f);
        EXPECT_NEAR(s[2 * j].x, 0.0f, 1e-5f);
    }
}

TEST_F(BlurBelt, TextureRunsFromTheNewestEndToTheOldestAndAcrossTheEdges)
{
    Nodes();
    _ackLeaf* l = LoadBelt(BeltParam());
    At(l, 0);
    const auto s = At(l, 1);
    ASSERT_EQ(s.size(), 34u);
    for (int j = 0; j <= 16; j++) {
        SCOPED_TRACE(j);
        EXPECT_FLOAT_EQ(s[2 * j].u, float(j) / 16);
        EXPECT_EQ(s[2 * j + 1].u, s[2 * j].u);
        EXPECT_EQ(s[2 * j].v, 0.0f);
        EXPECT_EQ(s[2 * j + 1].v, 1.0f);
    }
    EXPECT_EQ(s[32].u, 1.0f);
    // The newest end is at the nodes' present place, the oldest where they were.
    EXPECT_NEAR(s[0].x, 1.0f, 1e-3f);
    EXPECT_NEAR(s[1].y, 2.0f, 1e-3f);
    // The tolerance is wide because the curve's last point need only come near the oldest sample.
    EXPECT_NEAR(s[32].x, 0.0f, 0.1f);
}

// The modes take the edge colour, the material colour, their sum and their product. The fall
// belongs to the edge colour, so mode 1 does not show it. At point 4 the edge alpha is 0.5: mode 2
// adds bytes already cut, 0x7F + 0x7F = 0xFE, and mode 3 gives 0.25, or 0x3F.
TEST_F(BlurBelt, ColourModesAndTheAlphaFallAlongTheStrip)
{
    struct Case {
        uint32_t mode;
        uint32_t point0, point4;  // colour of edge A at points 0 and 4
    };
    // Edge colour (1, 0, 0.5), alpha 1 - 0.125 j; material (0.5, 0.25, 1, 0.5).
    const Case cases[] = {
        {0, 0xFF007FFFu, 0xFF007F7Fu},
        {1, 0x7F3FFF7Fu, 0x7F3FFF7Fu},
        {2, 0xFF3FFFFFu, 0xFF3FFFFEu},
        {3, 0x7F007F7Fu, 0x7F007F3Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Reset();
        Nodes();
        _acmBlurBeltParam p = BeltParam();
        p.colorMode = c.mode;
        p.alphaFall = 0.125f;
        p.edge[0].color[1] = 0, p.edge[0].color[2] = 0.5f;
        _ackLeaf* l = LoadBelt(p);
        trunk_.color.r = 0.5f, trunk_.color.g = 0.25f, trunk_.color.b = 1, trunk_.color.a = 0.5f;
        At(l, 0);
        const auto s = At(l, 1);
        ASSERT_EQ(s.size(), 34u);
        EXPECT_EQ(s[0].color, c.point0);
        EXPECT_EQ(s[8].color, c.point4);
    }
}

TEST_F(BlurBelt, WithTheMotionFrameAsClockItRestartsAtEachLoopStart)
{
    Nodes();
    _acmBlurBeltParam p = BeltParam();
    p.timeSource = 1;
    p.start = 2;
    _ackLeaf* l = LoadBelt(p);
    std::vector<bool> drawn;
    for (int f = 0; f < 14; f++)
        drawn.push_back(!At(l, f % 6).empty());
    // Motion frames 0 1 2 3 4 5 0 1 2 ...: below 2 the belt waits (the last
    // strip stays drawn); at 2 it starts again from one sample.
    EXPECT_EQ(drawn, (std::vector<bool>{false, false, false, true, true, true, true, true, false, true, true, true,
                                        true, true}));
    // The second loop sampled motion frames 2 to 5, which makes four samples; without the restart
    // those of the first loop would still be there. The closing frames 0 and 1 add nothing.
    EXPECT_EQ(Times(Belt(l)), (std::vector<float>{0, 2, 3, 4, 0, 0, 0, 0, 0}));
}

// Edge A's offset of 2 along the turned x axis points along +y, from (1, 0) to (1, 2). Node -1
// puts edge B on edge A's node: node 1 would give y = 1 instead of 0.
TEST_F(BlurBelt, OffsetsMoveAlongTheNodesOwnAxes)
{
    Model([](SpMatrix* out, unsigned node, float) {
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        SpkMatrixRotateZ(out, node == 0 ? 0x4000 : 0, &unit);
        const SpVector t(1, float(node), 0, 1);
        SpkMatrixSetTranslate(out, &t);
    });
    _acmBlurBeltParam p = BeltParam();
    p.edge[0].offset[0] = 2;
    p.edge[1].node = -1;
    p.edge[1].offset[2] = 3;
    _ackLeaf* l = LoadBelt(p);
    At(l, 0);
    const _acmBlurBelt* b = Belt(l);
    EXPECT_NEAR(b->samples[0][0].x, 1.0f, 1e-5f);
    EXPECT_NEAR(b->samples[0][0].y, 2.0f, 1e-5f);
    EXPECT_NEAR(b->samples[1][0].x, 1.0f, 1e-5f) << "edge B on node A";
    EXPECT_NEAR(b->samples[1][0].y, 0.0f, 1e-5f);
    EXPECT_NEAR(b->samples[1][0].z, 3.0f, 1e-5f);
}

TEST_F(BlurBelt, ApproachPullsBothEdgesTowardTheCamera)
{
    Model(MovingNodes({SpVector(0, 0, 0), SpVector(0, 0, 0)}, {SpVector(0, 0, 0), SpVector(0, 0, 0)}));
    _acmBlurBeltParam p = BeltParam();
    p.approach = 2;
    _ackLeaf* l = LoadBelt(p);
    At(l, 0);
    const auto s = At(l, 1);
    ASSERT_FALSE(s.empty());
    for (const _spkPrimitivePolygon& v : s)
        EXPECT_NEAR(v.z, 2.0f, 1e-5f);
    // Without a camera nothing is pulled.
    _gpCurrentEnv = nullptr;
    At(l, 2);
    const _acmBlurBelt* b = Belt(l);
    for (int i = 0; i < b->vertexCount; i++)
        EXPECT_EQ(b->vertices[i].z, 0.0f) << i;
}

TEST_F(BlurBelt, DataItCannotRunSwitchesItOff)
{
    struct Case {
        const char* what;
        void (*change)(_acmBlurBeltParam&);
    };
    // One sample more than the history is kept, so 0xffffffff wraps to 0 in unsigned arithmetic.
    // 0x7ffffff segments would need 2 * 0x8000000 vertices, more than the heap can give.
    const Case cases[] = {
        {"fade time 0", [](_acmBlurBeltParam& p) { p.fadeTime = 0; }},
        {"negative fade time", [](_acmBlurBeltParam& p) { p.fadeTime = -5; }},
        {"history 0", [](_acmBlurBeltParam& p) { p.history = 0; }},
        {"0 segments", [](_acmBlurBeltParam& p) { p.segments = 0; }},
        {"history wrapping to 0 samples", [](_acmBlurBeltParam& p) { p.history = 0xffffffffu; }},
        {"segments beyond the heap", [](_acmBlurBeltParam& p) { p.segments = 0x7ffffffu; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Nodes();
        _acmBlurBeltParam p = BeltParam();
        c.change(p);
        _ackLeaf* l = LoadBelt(p);
        for (int f = 0; f < 3; f++)
            EXPECT_TRUE(At(l, f).empty());
        EXPECT_TRUE(Belt(l)->IsOff());
    }
}

// A missing model is not treated like bad parameters: the belt stays on and leaves its first slot
// unmarked, ready to start later.
TEST_F(BlurBelt, WithoutAModelItWaitsAndDrawsNothing)
{
    _ackLeaf* l = LoadBelt(BeltParam());
    for (int f = 0; f < 3; f++)
        EXPECT_TRUE(At(l, f).empty());
    EXPECT_FALSE(Belt(l)->IsOff());
    EXPECT_EQ(Belt(l)->sampleFlags[0], 0);
}

TEST_F(BlurBelt, ReleasesEverythingWhenItsWindowEnds)
{
    Nodes();
    // The window runs from frame 0 to 3 and its end frame is still drawn. Frame 0 may be empty, as
    // it has one sample.
    _ackLeaf* l = Load(acmrb::Record(_acmBlurBelt::GetId(), BeltParam(), 0, 3));
    for (int f = 0; f < 4; f++)
        EXPECT_FALSE(At(l, f).empty() && f > 0) << f;
    EXPECT_TRUE(At(l, 4).empty());
    EXPECT_EQ(Belt(l)->vertices, nullptr);
    EXPECT_EQ(Belt(l)->splines[0], nullptr);
}


// The node's place (1, 2) is used alone, moved by the trunk matrix to (11, 2) or by the leaf to
// (1, 22); mode 7 acts like mode 0.
TEST_F(BlurBelt, BranchCoordinateModeChoosesTheBaseOfTheNodes)
{
    struct Case {
        uint32_t mode;
        float x, y;
    };
    // Node 0 at (1, 2, 0); trunk matrix moves by (10, 0, 0), the leaf sits at (0, 20, 0).
    for (const Case& c : {Case{0, 1, 2}, Case{1, 11, 2}, Case{2, 1, 22}, Case{7, 1, 2}}) {
        SCOPED_TRACE(c.mode);
        Reset();
        Model(MovingNodes({SpVector(1, 2, 0), SpVector(0, 0, 0)}, {SpVector(0, 0, 0), SpVector(0, 0, 0)}));
        _ackLeaf* l = LoadBelt(BeltParam());
        inst_->curBranch->coordMode = c.mode;
        SpkMatrixUnit(&trunk_.matrix);
        const SpVector t(10, 0, 0, 1);
        SpkMatrixSetTranslate(&trunk_.matrix, &t);
        // Run is called directly because At keeps the leaf at the origin, where mode 2 could not
        // be told from mode 0.
        Run(l, 0, 20);
        EXPECT_NEAR(Belt(l)->samples[0][0].x, c.x, 1e-5f);
        EXPECT_NEAR(Belt(l)->samples[0][0].y, c.y, 1e-5f);
    }
}

}  // namespace
