/*
 * Drives a billboard tail, the ribbon behind a moving leaf or model node, frame by frame and
 * checks its strip and inner state. A test loads a leaf with a parameter block and calls Run once
 * per frame with the leaf's position; Run returns the vertices drawn. Vertices 2i and 2i + 1 form
 * the pair at strip point i, and pair 0 is the newest end. Table tests call Reset before each
 * case, so that history and fade start afresh.
 */
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "tests/utility/vuzurara/momentum/acm_ribbon_fixture.h"

namespace {

using acmrb::RibbonTest;
using acmrb::TailParam;

uint8_t Alpha(const _spkPrimitivePolygon& v) { return uint8_t(v.color & 0xff); }

// The two vertices lie half a width to either side of the strip point, so their mean gives back
// the trail point whatever the width.
SpVector Mid(const std::vector<_spkPrimitivePolygon>& s, size_t pair)
{
    const _spkPrimitivePolygon& a = s[2 * pair];
    const _spkPrimitivePolygon& b = s[2 * pair + 1];
    return SpVector((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
}

using BillboardTail = RibbonTest;

// The point on a cut is needed twice, since one vertex cannot hold both u = 1 for the section that
// ends and u = 0 for the next. The path is bent, so neighbouring points differ and a repeated one
// stands out.
TEST_F(BillboardTail, SectionsRepeatTheirBoundaryPointAndRestartTheTexture)
{
    struct Case {
        int32_t segments, sections;
        int32_t points, sectionPoints, vertices;
    };
    // Segments are shared out rounding up: 10 over 3 sections gives 4 per section and 3 * 4 + 1 =
    // 13 points; two repeated pairs make 15 pairs, 30 vertices. 2 over 3 still gives 1 per
    // section, hence 4 points.
    const Case cases[] = {
        {10, 3, 13, 4, 30},
        {10, 1, 11, 10, 22},
        {7, 3, 10, 3, 24},
        {2, 3, 4, 1, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.segments << " segments, " << c.sections << " sections");
        Reset();
        _acmBillboardTailParam p = TailParam();
        p.segments = c.segments;
        p.sections = c.sections;
        // 1/16 is exact in binary, and the longest strip ends at point 12 with alpha 0.25, so the
        // bytes can be compared exactly.
        p.alphaStep = 0.0625f;
        _ackLeaf* l = LoadTail(p);
        std::vector<_spkPrimitivePolygon> s;
        for (int f = 0; f < 3; f++)
            s = Run(l, float(f), float(f * f) / 4);
        const _acmBillboardTail* t = Tail(l);
        EXPECT_EQ(t->stripPoints, c.points);
        EXPECT_EQ(t->sectionPoints, c.sectionPoints);
        EXPECT_EQ(t->vertexCount, c.vertices);
        ASSERT_EQ(s.size(), size_t(c.vertices));
        // Walk the pairs: a boundary pair repeats the point before it, starts
        // the texture again at u = 0 and keeps that point's alpha.
        int point = 0, inSection = 0;
        for (int j = 0; j < c.vertices / 2; j++) {
            SCOPED_TRACE(j);
            const bool boundary = j > 0 && j % (c.sectionPoints + 1) == 0;
            if (boundary) {
                EXPECT_EQ(s[2 * j].x, s[2 * j - 2].x);
                EXPECT_EQ(s[2 * j + 1].y, s[2 * j - 1].y);
                inSection = 0;
            } else if (j > 0) {
                point++;
                inSection++;
            }
            EXPECT_FLOAT_EQ(s[2 * j].u, float(inSection) / float(c.sectionPoints));
            EXPECT_EQ(s[2 * j].v, 0.0f);
            EXPECT_EQ(s[2 * j + 1].v, 1.0f);
            EXPECT_EQ(Alpha(s[2 * j]), uint8_t((1.0f - 0.0625f * float(point)) * 255.0f));
        }
        EXPECT_EQ(point, c.points - 1);
    }
}

// The second frame already gives the full strip: its size comes from the parameters, not from how
// many positions are known. The vertices are in world space, so the world matrix must not be
// applied again.
TEST_F(BillboardTail, DrawsOneWorldStripOnceTwoPositionsAreKnown)
{
    _acmBillboardTailParam p = TailParam();
    p.blendMode = 5;
    _ackLeaf* l = LoadTail(p);
    EXPECT_TRUE(Run(l, 0).empty()) << "one position: nothing to draw";
    const auto s = Run(l, 1);
    EXPECT_EQ(s.size(), 10u);
    EXPECT_EQ(Strip(l)->stripLength, 0u);
    EXPECT_EQ(Strip(l)->blendMode, 5u);
    EXPECT_NE(Strip(l)->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
}

TEST_F(BillboardTail, StripFacesTheCameraAndTapersFromHeadToTail)
{
    // The leaf runs along x in front of the camera on +Z: the strip lies
    // across the view, along y, narrowing by the half-width step per pair.
    _acmBillboardTailParam p = TailParam();
    p.headWidth = 2;
    p.tailWidth = 1;
    for (int32_t face : {0, 1}) {
        SCOPED_TRACE(face);
        Reset();
        p.faceEachPoint = face;
        _ackLeaf* l = LoadTail(p);
        std::vector<_spkPrimitivePolygon> s;
        for (int f = 0; f <= 4; f++)
            s = Run(l, float(f));
        ASSERT_EQ(s.size(), 10u);
        // Linear points: the newest position, then c = 4 - 4i/5 along the history.
        const float x[5] = {4, 3.2f, 2.4f, 1.6f, 0.8f};
        for (int v = 0; v < 5; v++) {
            SCOPED_TRACE(v);
            // Half-widths 1 at the head and 0.5 at the tail over 4 segments give a step of 0.125.
            // It is taken before the first pair, so the pairs run from 0.875 to 0.375.
            const float hw = 1.0f - 0.125f * float(v + 1);
            EXPECT_NEAR(s[2 * v].x, x[v], 1e-5f);
            EXPECT_NEAR(s[2 * v + 1].x, x[v], 1e-5f);
            EXPECT_NEAR(s[2 * v].y, -hw, 1e-5f);
            EXPECT_NEAR(s[2 * v + 1].y, hw, 1e-5f);
            EXPECT_NEAR(s[2 * v].z, 0.0f, 1e-5f);
        }
    }
}

// At the end the head moves toward -x, so the first vertices lie on +y, opposite to a tail moving
// toward +x. Pairs past the turn would otherwise swap sides and the strip would cross itself.
TEST_F(BillboardTail, FacingEachPointKeepsTheStripFromTwistingWhereThePathTurns)
{
    _acmBillboardTailParam p = TailParam();
    p.faceEachPoint = 1;
    _ackLeaf* l = LoadTail(p);
    std::vector<_spkPrimitivePolygon> s;
    // The leaf goes right and comes back: the strip points run 0.5, 1.3, 1.8,
    // 1.6, 0.8, and the side direction flips from the third point on.
    for (float x : {0.0f, 1.0f, 2.0f, 1.5f, 0.5f})
        s = Run(l, x);
    ASSERT_EQ(s.size(), 10u);
    // The points sit at history places 4, 3.2, 2.4, 1.6 and 0.8: place 3.2 is a fifth of the way
    // from 1.5 to 0.5, which is 1.3.
    const float x[5] = {0.5f, 1.3f, 1.8f, 1.6f, 0.8f};
    for (int v = 0; v < 5; v++) {
        SCOPED_TRACE(v);
        EXPECT_NEAR(s[2 * v].x, x[v], 1e-5f);
        EXPECT_GT(s[2 * v].y, 0.0f) << "every first vertex on the head's side";
        EXPECT_LT(s[2 * v + 1].y, 0.0f);
    }
}

// A strip needs two positions, but here they coincide and give no direction for the width. The
// check therefore uses the pair centres, which do not depend on it.
TEST_F(BillboardTail, ApproachPullsEveryPointTowardTheCamera)
{
    _acmBillboardTailParam p = TailParam();
    p.approach = 0.5f;
    _ackLeaf* l = LoadTail(p);
    Run(l, 0);
    const auto s = Run(l, 0, 0);
    ASSERT_FALSE(s.empty());
    // The camera is at (0, 0, 10): both points sit at the origin, pulled to z 0.5.
    for (size_t pair = 0; pair < s.size() / 2; pair++)
        EXPECT_NEAR(Mid(s, pair).z, 0.5f, 1e-5f) << pair;
}

// Instead of exact curve values the test checks what must hold for a steady run along x: start at
// the newest position, go strictly backward and not overshoot the oldest position, 0.
TEST_F(BillboardTail, SplineRunsFromTheNewestPositionBackAlongThePath)
{
    _acmBillboardTailParam p = TailParam();
    p.linear = 0;
    _ackLeaf* l = LoadTail(p);
    std::vector<_spkPrimitivePolygon> s;
    for (int f = 0; f <= 4; f++)
        s = Run(l, 2.0f * float(f), 1);
    ASSERT_EQ(s.size(), 10u);
    EXPECT_NEAR(Mid(s, 0).x, 8.0f, 1e-2f);
    for (size_t pair = 0; pair < 5; pair++) {
        SCOPED_TRACE(pair);
        EXPECT_NEAR(Mid(s, pair).y, 1.0f, 1e-4f);
        if (pair > 0) {
            EXPECT_LT(Mid(s, pair).x, Mid(s, pair - 1).x);
        }
        EXPECT_GE(Mid(s, pair).x, 0.0f);
    }
}

// A paused frame must not use up history, or a long pause would push the real path out of it.
// Steps of 0 and 0.0001 write slot 2 again, while 0.0002 already takes slot 3.
TEST_F(BillboardTail, ATinyStepOverwritesTheNewestPosition)
{
    struct Case {
        float step;
        int32_t slot;
    };
    for (const Case& c : {Case{0.0001f, 2}, Case{0.0f, 2}, Case{0.0002f, 3}, Case{1.0f, 3}}) {
        SCOPED_TRACE(c.step);
        Reset();
        _ackLeaf* l = LoadTail(TailParam());
        for (int f = 0; f < 3; f++)
            Run(l, float(f));
        ASSERT_EQ(Tail(l)->newestSlot, 2);
        trunk_.step = c.step;
        Run(l, 7);
        trunk_.step = 1;
        EXPECT_EQ(Tail(l)->newestSlot, c.slot);
        EXPECT_EQ(Tail(l)->history[c.slot].x, 7.0f);
        EXPECT_EQ(Tail(l)->history[1].x, 1.0f);
    }
}

// Entries move down instead of going round in a ring: after positions 0 to 7 the history holds 3
// to 7, with the oldest in slot 0 and the newest slot staying at 4.
TEST_F(BillboardTail, AFullHistoryDropsItsOldestPositionEachFrame)
{
    _ackLeaf* l = LoadTail(TailParam());
    for (int f = 0; f < 8; f++)
        Run(l, float(f));
    const _acmBillboardTail* t = Tail(l);
    ASSERT_EQ(t->historyCount, 5);
    EXPECT_EQ(t->newestSlot, 4);
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(t->history[i].x, float(3 + i)) << i;
}

// The decay must take even full alpha to zero within the fade time. It is the head alpha over the
// fade time plus the rest up to 1, in 255ths rounded up: for 0.5 over 4 that rest is 127.5 / 4 =
// 31.875, taken as 32.
TEST_F(BillboardTail, FadeDecayAlwaysReachesZeroWithinTheFadeTime)
{
    struct Case {
        float headAlpha, fadeTime;
        float decay;
    };
    const Case cases[] = {
        {0.5f, 4, 0.125f + 32.0f / 255.0f},
        {1, 4, 0.25f},
        {1, 0.5f, 2},
        {0, 2, 128.0f / 255.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.headAlpha << " over " << c.fadeTime);
        Reset();
        _acmBillboardTailParam p = TailParam();
        p.headAlpha = c.headAlpha;
        p.fadeTime = c.fadeTime;
        _ackLeaf* l = LoadTail(p);
        Run(l);
        const float d = Tail(l)->alphaDecay;
        EXPECT_NEAR(d, c.decay, 1e-5f);
        EXPECT_GE(c.fadeTime * d, 1.0f);
    }
}

TEST_F(BillboardTail, FadesAfterTheEndTimeThenFreezes)
{
    _acmBillboardTailParam p = TailParam();
    p.headAlpha = 0.5f;
    p.endTime = 2;
    p.fadeTime = 4;
    _ackLeaf* l = LoadTail(p);
    const float decay = 0.125f + 32.0f / 255.0f;
    for (int f = 0; f < 12; f++) {
        SCOPED_TRACE(f);
        const auto s = Run(l, float(f));
        if (f == 0)
            continue;
        ASSERT_EQ(s.size(), 10u);
        // The tail's time is f during frame f.
        if (f <= 2) {
            EXPECT_EQ(Alpha(s[0]), 127);
        } else if (f <= 6) {
            const float a = (0.5f - float(f - 2) * decay) * 255.0f;
            EXPECT_EQ(Alpha(s[0]), uint8_t(a > 0 ? int(a) : 0));
            EXPECT_EQ(Alpha(s[1]), Alpha(s[0]));
            EXPECT_EQ(Tail(l)->flags & ACM_TAIL_FINISHED, 0);
        } else {
            EXPECT_NE(Tail(l)->flags & ACM_TAIL_FINISHED, 0);
            EXPECT_EQ(Alpha(s[0]), 0);
            EXPECT_EQ(s[0].x, 6.0f) << "frozen where the fade ended";
        }
    }
}

// With a fade time of 0.5, a fade started by mistake would be over well within the 60 frames. Full
// alpha and a head still at the leaf's place, 59, show that none began.
TEST_F(BillboardTail, ANegativeEndTimeNeverFades)
{
    _acmBillboardTailParam p = TailParam();
    p.fadeTime = 0.5f;
    _ackLeaf* l = LoadTail(p);
    std::vector<_spkPrimitivePolygon> s;
    for (int f = 0; f < 60; f++)
        s = Run(l, float(f));
    ASSERT_FALSE(s.empty());
    EXPECT_EQ(Alpha(s[0]), 255);
    EXPECT_EQ(s[0].x, 59.0f);
    EXPECT_EQ(Tail(l)->flags & ACM_TAIL_FINISHED, 0);
}

// The lift must reach both the recorded history and the spline keys, or the curve would part from
// the path. Key times stay, since only the place changes.
TEST_F(BillboardTail, ControlCallbackMovesTheWholeTrail)
{
    _acmBillboardTailParam p = TailParam();
    p.linear = 0;
    _ackLeaf* l = LoadTail(p);
    for (int f = 0; f < 3; f++)
        Run(l, float(f));
    const float lift[3] = {0, 10, 0};
    // Status 1 is tried first with the same lift, so a callback that ignored the status would
    // leave y = 10 here.
    Tail(l)->ControlCallback(1, int(reinterpret_cast<intptr_t>(lift)));
    EXPECT_EQ(Tail(l)->history[0].y, 0.0f) << "only status 0 moves the trail";
    Tail(l)->ControlCallback(0, int(reinterpret_cast<intptr_t>(lift)));
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(Tail(l)->history[i].y, 10.0f) << i;
        EXPECT_EQ(Tail(l)->keys[i].pos.y, 10.0f) << i;
        EXPECT_EQ(Tail(l)->keys[i].time, float(i)) << i;
    }
    // The next frame draws the whole trail 10 higher.
    const auto s = Run(l, 3, 10);
    ASSERT_EQ(s.size(), 10u);
    for (size_t pair = 0; pair < 5; pair++)
        EXPECT_NEAR(Mid(s, pair).y, 10.0f, 1e-4f) << pair;
}

// Three frames are run because the first draws nothing even with good data. IsOff then tells a
// tail that has given up from one that is still waiting.
TEST_F(BillboardTail, DataItCannotRunSwitchesItOff)
{
    struct Case {
        const char* what;
        void (*change)(_acmBillboardTailParam&);
    };
    const Case cases[] = {
        {"fade time 0", [](_acmBillboardTailParam& p) { p.fadeTime = 0; }},
        {"negative fade time", [](_acmBillboardTailParam& p) { p.fadeTime = -1, p.headAlpha = 0.5f; }},
        {"no sections", [](_acmBillboardTailParam& p) { p.sections = 0; }},
        {"negative sections", [](_acmBillboardTailParam& p) { p.sections = -2; }},
        {"no segments", [](_acmBillboardTailParam& p) { p.segments = 0; }},
        {"negative history", [](_acmBillboardTailParam& p) { p.historyPoints = -1; }},
        {"huge segments", [](_acmBillboardTailParam& p) { p.segments = 0x7fffffff; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        _acmBillboardTailParam p = TailParam();
        c.change(p);
        _ackLeaf* l = LoadTail(p);
        for (int f = 0; f < 3; f++)
            EXPECT_TRUE(Run(l, float(f)).empty());
        EXPECT_TRUE(Tail(l)->IsOff());
    }
}

// Recording starts at time 3 and a strip needs a second position, so the first drawn frame is 4.
// Starting at frame 0 and drawing at 1 takes both the flag and a model; either alone still waits.
TEST_F(BillboardTail, WaitsForItsStartTimeUnlessImmediateOnAModel)
{
    struct Case {
        int32_t immediate;
        bool model;
        int firstDraw;
    };
    for (const Case& c : {Case{0, false, 4}, Case{1, false, 4}, Case{0, true, 4}, Case{1, true, 1}}) {
        SCOPED_TRACE(testing::Message() << "immediate " << c.immediate << ", model " << c.model);
        Reset();
        delete model_;
        model_ = nullptr;
        if (c.model)
            Model(acmrb::MovingNodes({SpVector(0, 0, 0)}, {SpVector(0, 0, 0)}));
        _acmBillboardTailParam p = TailParam();
        p.startTime = 3;
        p.immediate = c.immediate;
        _ackLeaf* l = LoadTail(p);
        int first = -1;
        for (int f = 0; f < 6 && first < 0; f++)
            if (!Run(l, float(f)).empty())
                first = f;
        EXPECT_EQ(first, c.firstDraw);
    }
}

// The leaf is run at (50, 50) to show that its place plays no part once a node is followed. The
// offset turns with the node: node 1 at (2, 3) gives (2, 4), while the unturned node 0 would give
// (3, 3).
TEST_F(BillboardTail, FollowsANodeWithItsOffsetInTheNodesFrame)
{
    // Node 1 turned a quarter turn about z: the offset (1, 0, 0) points along +y.
    Model([](SpMatrix* out, unsigned node, float f) {
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        SpkMatrixRotateZ(out, node == 1 ? 0x4000 : 0, &unit);
        const SpVector t(2 + f, 3, 0, 1);
        SpkMatrixSetTranslate(out, &t);
    });
    _acmBillboardTailParam p = TailParam();
    p.node = 1;
    p.nodeOffset[0] = 1;
    _ackLeaf* l = LoadTail(p);
    Run(l, 50, 50, 0);
    Run(l, 50, 50, 1);
    const _acmBillboardTail* t = Tail(l);
    EXPECT_NEAR(t->history[0].x, 2.0f, 1e-5f);
    EXPECT_NEAR(t->history[0].y, 4.0f, 1e-5f);
    EXPECT_NEAR(t->history[1].x, 3.0f, 1e-5f);
    EXPECT_NEAR(t->history[1].y, 4.0f, 1e-5f);
}

TEST_F(BillboardTail, ColourModesMixTheMaterialColour)
{
    struct Case {
        int32_t mode;
        uint32_t color;
    };
    // Mode 0 takes the parameter colour, 1 the material colour, 2 their sum held at full, 3 their
    // product. Red, 1 and 0.5, gives FF, 7F, FF and 7F in turn, 127.5 being cut to 127.
    const Case cases[] = {
        {0, 0xFF007FFFu},
        {1, 0x7F3FFF7Fu},
        {2, 0xFF3FFFFFu},
        {3, 0x7F007F7Fu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Reset();
        _acmBillboardTailParam p = TailParam();
        p.color[0] = 1, p.color[1] = 0, p.color[2] = 0.5f;
        p.colorMode = c.mode;
        _ackLeaf* l = LoadTail(p);
        // The leaf starts each frame with the trunk colour as material colour.
        trunk_.color.r = 0.5f, trunk_.color.g = 0.25f, trunk_.color.b = 1, trunk_.color.a = 0.5f;
        Run(l, 0);
        const auto s = Run(l, 1);
        ASSERT_FALSE(s.empty());
        EXPECT_EQ(s[0].color, c.color);
        EXPECT_EQ(s[9].color, c.color);
    }
}

TEST_F(BillboardTail, TextureRectangleModeSpreadsTheRectangleAlongTheStrip)
{
    _acmBillboardTailParam p = TailParam();
    p.uvMode = 1;
    _ackLeaf* l = LoadTail(p);
    const float rect[4] = {0.25f, 0.5f, 0.75f, 1.0f};
    std::copy(rect, rect + 4, Strip(l)->heldUV);
    Strip(l)->held = true;
    Run(l, 0);
    const auto s = Run(l, 1);
    ASSERT_EQ(s.size(), 10u);
    // One section: u steps by the width / 5 and the last point takes the right edge.
    const float u[5] = {0.25f, 0.35f, 0.45f, 0.55f, 0.75f};
    // The step is 0.5 / 5 = 0.1, so the last gap, 0.55 to 0.75, is twice as wide as the others.
    for (int j = 0; j < 5; j++) {
        SCOPED_TRACE(j);
        EXPECT_NEAR(s[2 * j].u, u[j], 1e-6f);
        EXPECT_EQ(s[2 * j + 1].u, s[2 * j].u);
        EXPECT_EQ(s[2 * j].v, 0.5f);
        EXPECT_EQ(s[2 * j + 1].v, 1.0f);
    }
}


// Mode 0 uses the node's place alone, mode 1 puts the trunk matrix on top and mode 2 the leaf's
// position; mode 3 gives the same as 0. One frame is enough, as a position is recorded before
// there is a strip.
TEST_F(BillboardTail, BranchCoordinateModeChoosesTheBaseOfTheNode)
{
    struct Case {
        uint32_t mode;
        float x, y;
    };
    // Node 0 at (1, 2, 0); trunk matrix moves by (10, 0, 0), the leaf sits at (0, 20, 0).
    for (const Case& c : {Case{0, 1, 2}, Case{1, 11, 2}, Case{2, 1, 22}, Case{3, 1, 2}}) {
        SCOPED_TRACE(c.mode);
        Reset();
        Model(acmrb::MovingNodes({SpVector(1, 2, 0)}, {SpVector(0, 0, 0)}));
        _acmBillboardTailParam p = TailParam();
        p.node = 0;
        _ackLeaf* l = LoadTail(p);
        inst_->curBranch->coordMode = c.mode;
        SpkMatrixUnit(&trunk_.matrix);
        const SpVector t(10, 0, 0, 1);
        SpkMatrixSetTranslate(&trunk_.matrix, &t);
        Run(l, 0, 20);
        EXPECT_NEAR(Tail(l)->history[0].x, c.x, 1e-5f);
        EXPECT_NEAR(Tail(l)->history[0].y, c.y, 1e-5f);
    }
}

}  // namespace
