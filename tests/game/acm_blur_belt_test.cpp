// The game's swing trail (5031) on a primitive leaf following a stand-in model
// whose nodes move along known paths.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/render/acm_blur_belt.h"
#include "tests/game/acm_ribbon_game_fixture.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

using acmrb::MovingNodes;

// The packed colour keeps alpha in its low byte, with the three colour channels above it, so tests
// can check fading here and compare the channels apart with a shift by 8.
uint8_t Alpha(const _spkPrimitivePolygon& v) { return uint8_t(v.color & 0xff); }

// History 8, 4 segments (5 pairs) between nodes 0 and 1, white, opaque,
// never fading, from time 0, unit length 1.
_acmBlurBelt2Param Param()
{
    _acmBlurBelt2Param p;
    p.belt = acmrb::BeltParam();
    // Four segments give five pairs, two vertices per pair. The checks for 10 vertices below
    // depend on this value.
    p.belt.segments = 4;
    p.lengthUnit = 1;
    return p;
}

// Tests place the nodes, load the trail as module 0 of a leaf, then ask for the vertices frame by
// frame. Vertex 2k is edge A (node 0) of pair k and 2k + 1 is edge B (node 1); pair 0 is the
// newest and pair 4 the oldest.
class BlurBelt2 : public acmgame::GameRibbonTest {
protected:
    // Node 0 at (vx f, 0, 0) and node 1 at (vx f, 2, 0) at motion frame f.
    void Nodes(float vx = 1)
    {
        // The second list holds the movement per frame. Both nodes share it, so the line from A to
        // B stays 2 long and parallel to y at any frame.
        Model(MovingNodes({SpVector(0, 0, 0), SpVector(0, 2, 0)}, {SpVector(vx, 0, 0), SpVector(vx, 0, 0)}));
    }
    _ackLeaf* LoadTrail(const _acmBlurBelt2Param& p, float start = 0, float end = -1)
    {
        return Load(acmrb::Record(_acmBlurBelt2::GetId(), p, start, end));
    }
    // Gives null when module 0 is of another class, so the id test can tell that the server made
    // the right one.
    static _acmBlurBelt2* Trail(_ackLeaf* l) { return dynamic_cast<_acmBlurBelt2*>(l->ModuleAt(0)); }
    // Frames must be asked for in playing order, because the trail builds its history from one
    // call to the next. An empty result means nothing was drawn.
    std::vector<_spkPrimitivePolygon> At(_ackLeaf* l, int f) { return Run(l, 0, 0, float(f)); }
};

TEST_F(BlurBelt2, TheGameServerMakesThisTrailForItsId)
{
    Nodes();
    _ackLeaf* l = LoadTrail(Param());
    ASSERT_NE(Trail(l), nullptr);
    EXPECT_FALSE(Trail(l)->IsOff());
    EXPECT_EQ(Trail(l)->blendMode, 3) << "before its first frame";
    EXPECT_EQ(Trail(l)->lengthUnit, 1.0f);
}

// Steps 60 frames per case and predicts the alpha from the time. The step is 255 / fade time
// rounded up, so that the fade reaches 0 in time: 30 gives 8.5, so 9, and 10 gives 25.5, so 26. An
// endless life still gets its step from the fade time.
TEST_F(BlurBelt2, FadesAfterItsLifeByTheAlphaStep)
{
    struct Case {
        const char* what;
        float life, fadeTime;
        int32_t step;
    };
    const Case cases[] = {
        {"fade 30: 8 would leave 240", 10, 30, 9},
        {"fade 10", 10, 10, 26},
        {"endless life", -1, 30, 9},
        {"fade time -1 freezes", 10, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        Nodes();
        _acmBlurBelt2Param p = Param();
        p.belt.fadeStart = c.life;
        p.belt.fadeTime = c.fadeTime;
        _ackLeaf* l = LoadTrail(p);
        std::vector<_spkPrimitivePolygon> last;
        for (int f = 0; f < 60; f++) {
            SCOPED_TRACE(f);
            const auto s = At(l, f);
            if (f == 0) {
                EXPECT_TRUE(s.empty()) << "history entry 1 not valid yet";
                continue;
            }
            ASSERT_EQ(s.size(), 10u);
            // Life is measured against the time after the frame's advance. With life 10, frame 9
            // is time 10 and still opaque, and frame 10 is time 11 with the first step taken, 255
            // - 9 = 246.
            const float time = float(f + 1);
            if (c.life < 0 || time <= c.life) {
                EXPECT_EQ(Alpha(s[0]), 255);
                EXPECT_EQ(Alpha(s[9]), 255);
                EXPECT_NEAR(s[0].x, float(f), 1e-3f) << "follows the model";
            } else if (c.fadeTime >= 0 && time <= c.life + c.fadeTime) {
                // Rounding the step up overshoots, hence the clamp: 28 steps of 9 leave 3, and the
                // 29th would give -6.
                const int expect = std::max(0, 255 - int(time - c.life) * c.step);
                EXPECT_EQ(Alpha(s[0]), expect);
                EXPECT_EQ(Alpha(s[9]), expect);
            } else {
                // Past the fade, or frozen: the last vertices stay.
                ASSERT_FALSE(last.empty());
                // Comparing with the frame before chains back to the last frame that changed, so a
                // single late movement would fail here.
                EXPECT_EQ(s[0].x, last[0].x);
                EXPECT_EQ(s[0].color, last[0].color);
            }
            if (c.fadeTime >= 0 && c.life >= 0 && time >= c.life + c.fadeTime) {
                EXPECT_EQ(Alpha(s[0]), 0) << "faded out within the fade time";
            }
            last = s;
        }
        EXPECT_EQ(Trail(l)->alphaStep, c.step);
        if (c.fadeTime < 0) {
            // The last frame within life 10 is frame 9, where node 0 stands at x = 9.
            EXPECT_NEAR(last[0].x, c.life - 1, 1e-3f) << "frozen where its life ended";
        }
    }
}

// Gives the edges different offsets, so a mix-up of edge or axis shows. The expected point is q +
// 2 (cam - q) / |cam - q|: for A the distance is about 10.11, which puts z at about 1.98.
TEST_F(BlurBelt2, NewestPairSitsAtTheNodePointsPulledTowardTheCamera)
{
    Nodes();
    _acmBlurBelt2Param p = Param();
    p.belt.edge[0].offset[0] = 0.5f;
    p.belt.edge[1].offset[2] = 1;
    p.belt.approach = 2;
    _ackLeaf* l = LoadTrail(p);
    // The first frame only records a history entry. Nothing is drawn until a second one exists, so
    // the result is taken from frame 1.
    At(l, 0);
    const auto s = At(l, 1);
    ASSERT_EQ(s.size(), 10u);
    // Camera at (0, 0, 10); A at (1.5, 0, 0), B at (1, 2, 1), both moved 2
    // toward it.
    const SpVector cam(0, 0, 10);
    const SpVector points[2] = {SpVector(1.5f, 0, 0), SpVector(1, 2, 1)};
    for (int e = 0; e < 2; e++) {
        SCOPED_TRACE(e);
        const SpVector& q = points[e];
        const float dx = cam.x - q.x, dy = cam.y - q.y, dz = cam.z - q.z;
        const float len = std::sqrt(dx * dx + dy * dy + dz * dz);
        EXPECT_NEAR(s[e].x, q.x + 2 * dx / len, 1e-4f);
        EXPECT_NEAR(s[e].y, q.y + 2 * dy / len, 1e-4f);
        EXPECT_NEAR(s[e].z, q.z + 2 * dz / len, 1e-4f);
    }
    EXPECT_NE(Strip(l)->primitiveFlags & 0x40000u, 0u);
    EXPECT_EQ(Strip(l)->stripLength, 0u);
}

// Checks the shift of both edges in each width mode, including mode 7, which must leave the pairs
// in place like mode 0.
TEST_F(BlurBelt2, WidthModesMovePairsAlongTheLineFromAToB)
{
    struct Case {
        uint32_t mode;
        float widthA, widthB;
        std::vector<float> shiftA;  // per pair, along +y (the unit line from A to B)
    };
    // 5 pairs (m = 5), width 1: mode 1 k / 5; mode 2 2k / 5 up to k = 2, then 2 (4 - k) / 5.
    const Case cases[] = {
        {0, 1, 1, {0, 0, 0, 0, 0}},
        {1, 1, 0.5f, {0, 0.2f, 0.4f, 0.6f, 0.8f}},
        {2, 1, 0.5f, {0, 0.4f, 0.8f, 0.4f, 0}},
        {7, 1, 1, {0, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Reset();
        // Still nodes give the five pairs the same base points, y = 0 for A and y = 2 for B, so a
        // difference in y comes from the width alone.
        Nodes(0);
        _acmBlurBelt2Param p = Param();
        p.belt.edge[0].widthMode = p.belt.edge[1].widthMode = c.mode;
        p.belt.edge[0].width = c.widthA;
        p.belt.edge[1].width = c.widthB;
        _ackLeaf* l = LoadTrail(p);
        At(l, 0);
        const auto s = At(l, 1);
        ASSERT_EQ(s.size(), 10u);
        for (int k = 0; k < 5; k++) {
            EXPECT_NEAR(s[2 * k].y, c.shiftA[k], 1e-4f) << k;
            // B moves the same way as A, scaled by its own width. In mode 1 pair 4 has A at 0.8
            // and B at 2 + 0.8 * 0.5 = 2.4. The division needs a widthA other than 0.
            EXPECT_NEAR(s[2 * k + 1].y, 2 + c.shiftA[k] * c.widthB / c.widthA, 1e-4f) << k;
        }
    }
}

TEST_F(BlurBelt2, ColourModesTakeParameterMaterialSumAndProduct)
{
    struct Case {
        uint32_t mode;
        float r, g, b, a;
    };
    // Colour A (0.2, 0.4, 0.6) alpha 0.5; material (0.5, 0.25, 0.25, 0.5).
    const Case cases[] = {
        {0, 0.2f, 0.4f, 0.6f, 0.5f},
        {1, 0.5f, 0.25f, 0.25f, 0.5f},
        {2, 0.7f, 0.65f, 0.85f, 1.0f},
        {3, 0.1f, 0.1f, 0.15f, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        Reset();
        Nodes();
        _acmBlurBelt2Param p = Param();
        p.belt.colorMode = c.mode;
        p.belt.edge[0].color[0] = 0.2f, p.belt.edge[0].color[1] = 0.4f, p.belt.edge[0].color[2] = 0.6f;
        p.belt.edge[0].color[3] = 0.5f;
        _ackLeaf* l = LoadTrail(p);
        // Set after loading and before the first frame. The trail picks up this colour while it
        // runs, as modes 1 to 3 show.
        trunk_.color.r = 0.5f, trunk_.color.g = 0.25f, trunk_.color.b = 0.25f, trunk_.color.a = 0.5f;
        At(l, 0);
        const auto s = At(l, 1);
        ASSERT_EQ(s.size(), 10u);
        // Alpha 0.5 is stored as the whole 127 first.
        const float a = c.mode == 1 ? c.a : (c.mode == 0 ? 127.0f / 255.0f : (c.mode == 2 ? 0.5f + 127.0f / 255.0f
                                                                                          : 0.5f * 127.0f / 255.0f));
        const uint32_t expect = AcmPackColor(c.r, c.g, c.b, std::min(a, 1.0f));
        // The colour channels must match exactly, while alpha may differ by 1 because it is
        // rounded on the way.
        EXPECT_EQ(s[0].color >> 8, expect >> 8);
        EXPECT_NEAR(double(Alpha(s[0])), double(expect & 0xff), 1.0);
    }
}

// Rebuilds u from the drawn positions for two unit lengths and two texture modes, which must agree
// here. A unit of 0 means the length is used undivided: 3 walked gives u = 1.5 with unit 2 and u =
// 3 with unit 0.
TEST_F(BlurBelt2, TextureRunsByTheLengthWalkedFromTheOldestPair)
{
    for (float unit : {2.0f, 0.0f}) {
        SCOPED_TRACE(unit);
        for (uint32_t textureMode : {0u, 2u}) {
            SCOPED_TRACE(textureMode);
            Reset();
            Nodes(3);
            _acmBlurBelt2Param p = Param();
            p.belt.uvMode = textureMode;
            p.lengthUnit = unit;
            _ackLeaf* l = LoadTrail(p);
            std::vector<_spkPrimitivePolygon> s;
            for (int f = 0; f < 6; f++)
                s = At(l, f);
            ASSERT_EQ(s.size(), 10u);
            float walked = 0;
            EXPECT_EQ(s[8].u, 0.0f) << "the oldest pair starts at 0";
            // Walks from the oldest pair to the newest, adding up the distance between
            // neighbouring B vertices. Both edges of a pair then share that u, and v tells them
            // apart.
            for (int k = 3; k >= 0; k--) {
                const float dx = s[2 * k + 1].x - s[2 * k + 3].x, dy = s[2 * k + 1].y - s[2 * k + 3].y;
                walked += std::sqrt(dx * dx + dy * dy);
                const float u = unit != 0 ? walked / unit : walked;
                EXPECT_NEAR(s[2 * k].u, u, 1e-4f) << k;
                EXPECT_EQ(s[2 * k + 1].u, s[2 * k].u) << k;
                EXPECT_EQ(s[2 * k].v, 0.0f);
                EXPECT_EQ(s[2 * k + 1].v, 1.0f);
            }
            EXPECT_GT(walked, 10.0f) << "the trail spans the swing";
        }
    }
}

TEST_F(BlurBelt2, TheFrameSourceGoingBackToTheStartClearsTheTrail)
{
    Nodes();
    _acmBlurBelt2Param p = Param();
    // With this source the trail notices the frame falling back to 0, which the call after frame 5
    // relies on.
    p.belt.timeSource = 1;
    _ackLeaf* l = LoadTrail(p);
    for (int f = 0; f < 5; f++)
        At(l, f);
    EXPECT_FALSE(At(l, 5).empty());
    EXPECT_TRUE(At(l, 0).empty()) << "back at the start: one history entry again";
    const _acmBlurBelt2* t = Trail(l);
    // Exactly one valid entry proves that the old samples were dropped and the frame at the start
    // was recorded afresh.
    EXPECT_EQ(std::count(t->sampleFlags, t->sampleFlags + t->sampleCount, 1), 1);
    EXPECT_FALSE(At(l, 1).empty());
}

// Separates two reasons for drawing nothing. A missing model leaves the module on with no sample
// taken, while a missing texture switches it off.
TEST_F(BlurBelt2, WithoutAModelNothingHappensAndWithoutATextureItStops)
{
    _ackLeaf* l = LoadTrail(Param());
    for (int f = 0; f < 3; f++)
        EXPECT_TRUE(At(l, f).empty());
    EXPECT_FALSE(Trail(l)->IsOff());
    EXPECT_EQ(Trail(l)->sampleFlags[0], 0);

    Reset();
    Nodes();
    PreparePrimitive({acmrb::Record(_acmBlurBelt2::GetId(), Param())}, 0, "NONE");
    l = MakeIndexed(0, 1);
    // This leaf is not made through LoadTrail, so the model is bound by hand. Without it the first
    // reason would apply and hide the one under test.
    branch_.coordinateObject = model_;
    for (int f = 0; f < 3; f++)
        EXPECT_TRUE(At(l, f).empty());
    ASSERT_NE(Trail(l), nullptr);
    EXPECT_TRUE(Trail(l)->IsOff());
}

// Compares heap use after loading, while running and past the window. The reading after loading is
// the base line, since the trail takes more memory once its frames run.
TEST_F(BlurBelt2, GivesTheKitHeapBackWhenItsWindowEnds)
{
    Nodes();
    _ackLeaf* l = LoadTrail(Param(), 0, 4);
    SpkHeapStatus loaded;
    heap_.GetStatus(&loaded, 0);
    for (int f = 0; f < 4; f++)
        At(l, f);
    SpkHeapStatus running;
    heap_.GetStatus(&running, 0);
    EXPECT_GT(running.usedCount, loaded.usedCount);
    // Frames 4 to 6 lie at or past the window's end of 4, giving the module frames in which to let
    // go of its buffers.
    for (int f = 4; f < 7; f++)
        At(l, f);
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(after.usedCount, loaded.usedCount);
    // The pointer has to be cleared along with the release, or later code could use or free the
    // block again.
    EXPECT_EQ(Trail(l)->vertices, nullptr);
}

}  // namespace

namespace {

// The trail in a whole effect on the game's server, its trunk bound to the
// model (nodes 0 at (f, 0, 0) and 1 at (f, 2, 0) at motion frame f).
using BlurBelt2Effect = acmgame::RibbonEffectTest;

// Plays 12 frames and keeps the draw count of each, but an alpha only for frames that drew. Frame
// 0 draws nothing, so alphas[i] belongs to frame i + 1: frames 1 to 5 are opaque, frame 6 has 170,
// frame 7 has 85 and frame 8 has 0.
TEST_F(BlurBelt2Effect, FollowsTheModelTheTrunkIsBoundTo)
{
    _acmBlurBelt2Param p = Param();
    p.belt.fadeStart = 6;
    p.belt.fadeTime = 3;
    PlayOnModel({acmrb::Record(_acmBlurBelt2::GetId(), p)});
    std::vector<size_t> counts;
    std::vector<uint32_t> alphas;
    for (int f = 0; f < 12; f++) {
        const auto drawn = StepAt(f);
        counts.push_back(drawn.size());
        if (drawn.empty())
            continue;
        ASSERT_EQ(drawn[0].v.size(), 10u) << f;
        EXPECT_EQ(drawn[0].stripLength, 0u);
        alphas.push_back(drawn[0].Alpha());
        if (f <= 4) {
            EXPECT_NEAR(drawn[0].v[0].x, float(f), 1e-3f) << f;
            EXPECT_NEAR(drawn[0].v[1].y, 2.0f, 1e-3f) << f;
        }
    }
    EXPECT_EQ(counts[0], 0u) << "one history entry: nothing queued";
    EXPECT_EQ(counts[1], 1u);
    // Life 6 and fade 3: alpha step 85, gone three frames after the life.
    EXPECT_EQ(alphas, (std::vector<uint32_t>{255, 255, 255, 255, 255, 170, 85, 0, 0, 0, 0}));
}

}  // namespace
