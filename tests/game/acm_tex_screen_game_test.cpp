// The game's texture-screen modules played in small effects on the game's
// momentum server, their quads read back as the leaf's primitive object
// was asked to draw them.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "game/app/startup.h"
#include "game/render/acm_tex_screen_game.h"
#include "tests/game/acm_game_fixture.h"

namespace {

using acmgame::AcmGameTest;
using acmsc::Drawn;
using acmtx::Block;
using acmtx::Module;

// Leading parameters shared by the rectangle and corner modules. By default nothing scrolls, as
// the speeds are 0 and the start equals the end, and the quad shows the whole texture.
struct Head {
    int32_t mode = 2;
    uint32_t blend = 0;
    float scrollU = 0, scrollV = 0;
    int32_t scrollStart = 0, scrollEnd = 0;
    float uv[4] = {0, 0, 1, 1};  // left u, top v, right u, bottom v
};

void PutHead(Block& b, const Head& h)
{
    // The order of these calls is the parameter layout. The head takes 14 words, so whatever
    // follows it begins at index 14, which Rect and Corners count on when they aim their key
    // lists.
    b.I(h.mode).W(0x11).W(h.blend).W(0x33).W(0x44).F(h.scrollU).F(h.scrollV).I(h.scrollStart).I(h.scrollEnd).W(0x99);
    for (float f : h.uv)
        b.F(f);
}

// One animation key of the rectangle. start and end are percentages of the screen, size is in
// pixels and scale is a percentage of size. Position and colour have separate frame ranges, and
// colour components run on a 0 to 255 scale.
struct RectKey {
    float start[2] = {10, 20};
    int32_t size[2] = {100, 50};
    float scale[2] = {50, 200};
    float end[2] = {30, 40};
    int32_t frames[2] = {2, 8};
    float startColor[4] = {10, 20, 30, 40};
    float endColor[4] = {110, 120, 130, 140};
    int32_t colorFrames[2] = {2, 8};
};

std::vector<uint32_t> Words(const RectKey& k)
{
    // Twenty words in the key's field order; a swapped call would still build but feed the module
    // wrong values.
    Block b;
    b.F(k.start[0]).F(k.start[1]).I(k.size[0]).I(k.size[1]).F(k.scale[0]).F(k.scale[1]).F(k.end[0]).F(k.end[1]);
    b.I(k.frames[0]).I(k.frames[1]);
    for (float c : k.startColor)
        b.F(c);
    for (float c : k.endColor)
        b.F(c);
    b.I(k.colorFrames[0]).I(k.colorFrames[1]);
    return b.words;
}

Module Rect(const Head& h, const RectKey& k, uint32_t useLeafColor = 0, float start = 0)
{
    Module m{5021, {}};
    PutHead(m.block, h);
    // Word 14 is a placeholder that AimList points at the key list; word 15 is the leaf colour
    // flag.
    m.block.W(0).W(useLeafColor);
    acmsc::AimList(m.block, 14, {Words(k)});
    m.start = start;
    return m;
}

// A key for a single corner. It has no size or scale, because the corner travels by itself from
// start to end, both in percent of the screen.
struct CornerKey {
    float start[2];
    float end[2];
    int32_t frames[2];
    float startColor[4];
    float endColor[4];
    int32_t colorFrames[2];
};

std::vector<uint32_t> Words(const CornerKey& k)
{
    Block b;
    b.F(k.start[0]).F(k.start[1]).F(k.end[0]).F(k.end[1]).I(k.frames[0]).I(k.frames[1]);
    for (float c : k.startColor)
        b.F(c);
    for (float c : k.endColor)
        b.F(c);
    b.I(k.colorFrames[0]).I(k.colorFrames[1]);
    return b.words;
}

// The corners run left top, left bottom, right top, right bottom. Values and frame ranges differ
// between them, so a key applied to the wrong corner shows up. The last range ends at frame 6.
const CornerKey kCorners[4] = {
    {{5, 10}, {15, 20}, {0, 4}, {1, 2, 3, 4}, {5, 6, 7, 8}, {0, 4}},
    {{6, 80}, {16, 90}, {1, 5}, {11, 12, 13, 14}, {15, 16, 17, 18}, {1, 5}},
    {{70, 11}, {90, 21}, {0, 6}, {21, 22, 23, 24}, {25, 26, 27, 28}, {0, 6}},
    {{71, 81}, {91, 91}, {2, 3}, {31, 32, 33, 34}, {35, 36, 37, 38}, {2, 3}},
};

Module Corners(const Head& h, uint32_t useLeafColor = 0)
{
    Module m{5022, {}};
    PutHead(m.block, h);
    // Words 14 to 17 are placeholders for one key list per corner, which moves the leaf colour
    // flag to word 18.
    m.block.W(0).W(0).W(0).W(0).W(useLeafColor);
    for (uint32_t i = 0; i < 4; i++)
        acmsc::AimList(m.block, 14 + i, {Words(kCorners[i])});
    return m;
}

// c1, c2, c3, c0 from the high byte.
uint32_t Pack(const float c[4])
{
    // For the rectangle's start colour {10, 20, 30, 40} this gives 0x141E280A.
    return uint32_t(c[1]) << 24 | uint32_t(c[2]) << 16 | uint32_t(c[3]) << 8 | uint32_t(c[0]);
}

void ExpectCorners(const Drawn& d, const std::array<std::array<float, 2>, 4>& at, const std::string& what)
{
    // Stops the helper before the loop can index a quad that has fewer than four vertices.
    ASSERT_EQ(d.v.size(), 4u) << what;
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(d.v[i].x, at[i][0]) << what << " corner " << i;
        EXPECT_FLOAT_EQ(d.v[i].y, at[i][1]) << what << " corner " << i;
        EXPECT_EQ(d.v[i].z, 0.0f) << what;
    }
}

}  // namespace

TEST_F(AcmGameTest, TexScreenRectangleCornersAndColoursFollowTheKey)
{
    const RectKey k;
    PlayModules({Rect(Head{}, k)});
    // Screen 640 x 480: start corner (64, 96), end corner (192, 192), offset
    // 100 x 50 % = 50 to the left, height 50 x 200 % = 100.
    const std::array<std::array<float, 2>, 4> from = {{{14, 96}, {14, 196}, {64, 96}, {64, 196}}};
    const std::array<std::array<float, 2>, 4> to = {{{142, 192}, {142, 292}, {192, 192}, {192, 292}}};
    std::vector<Drawn> d = Step();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d[0].kind, 2u);
    EXPECT_EQ(d[0].surface, -1);
    ExpectCorners(d[0], from, "first frame");
    // The key begins at frame 2, so before it the start position and start colour hold unchanged.
    for (const auto& v : d[0].v)
        EXPECT_EQ(v.color, Pack(k.startColor));
    // u changes between the left and right pairs and v inside a pair, matching the corner order of
    // the positions.
    const std::array<float, 4> u = {0, 0, 1, 1}, v = {0, 1, 0, 1};
    for (unsigned i = 0; i < 4; i++) {
        EXPECT_EQ(d[0].v[i].u, u[i]) << i;
        EXPECT_EQ(d[0].v[i].v, v[i]) << i;
    }
    // Between the key's frames the corners move towards the end.
    for (int f = 0; f < 4; f++)
        d = Step();
    ASSERT_EQ(d.size(), 1u);
    // Five frames in, the clock is inside the key's range of 2 to 8. The test asks for a point
    // strictly between the ends and does not fix the interpolated value.
    EXPECT_GT(d[0].v[2].x, 64.0f);
    EXPECT_LT(d[0].v[2].x, 192.0f);
    EXPECT_FLOAT_EQ(d[0].v[2].x - d[0].v[0].x, 50.0f) << "the rectangle keeps its width";
    // Ten more frames carry the clock past 8, where the end values hold.
    for (int f = 0; f < 10; f++)
        d = Step();
    ASSERT_EQ(d.size(), 1u);
    ExpectCorners(d[0], to, "after the key's end");
    for (const auto& vx : d[0].v)
        EXPECT_EQ(vx.color, Pack(k.endColor));
}

TEST_F(AcmGameTest, TexScreenCornersKeyEachCornerToItsScreen)
{
    struct Case {
        int32_t mode;
        uint32_t envW, envH;
        float w, h;  // the screen the corners are keyed to
    };
    const SCREEN_SIZE& res = GetCurrentScreenSize();
    // Modes 0, 2 and 6 take the screen size from the environment; 3, 4 and 5 take the game's own
    // size even when the environment says otherwise. Corner 0 starts at 5 % of the width: x = 40
    // on an 800 wide screen, but 32 on the game's 640.
    const Case cases[] = {
        {0, 640, 480, 640, 480},
        {2, 800, 600, 800, 600},
        {3, 800, 600, float(res.gameWidth), float(res.gameHeight)},
        {4, 800, 600, float(res.gameWidth), float(res.gameHeight)},
        {5, 1024, 256, float(res.gameWidth), float(res.gameHeight)},
        {6, 800, 600, 800, 600},
    };
    for (const Case& c : cases) {
        env_->screenWidth = c.envW;
        env_->screenHeight = c.envH;
        Head h;
        h.mode = c.mode;
        PlayModules({Corners(h)});
        std::array<std::array<float, 2>, 4> from, to;
        for (unsigned i = 0; i < 4; i++) {
            from[i] = {kCorners[i].start[0] * c.w / 100, kCorners[i].start[1] * c.h / 100};
            to[i] = {c.w * kCorners[i].end[0] / 100, c.h * kCorners[i].end[1] / 100};
        }
        std::vector<Drawn> d = Step();
        ASSERT_EQ(d.size(), 1u);
        ExpectCorners(d[0], from, "mode " + std::to_string(c.mode) + " start");
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(d[0].v[i].color, Pack(kCorners[i].startColor)) << "mode " << c.mode << " corner " << i;
        // Nine frames in all pass the latest key end, frame 6, so the four corners have arrived.
        for (int f = 0; f < 8; f++)
            d = Step();
        ASSERT_EQ(d.size(), 1u);
        ExpectCorners(d[0], to, "mode " + std::to_string(c.mode) + " end");
        for (unsigned i = 0; i < 4; i++)
            EXPECT_EQ(d[0].v[i].color, Pack(kCorners[i].endColor)) << "mode " << c.mode << " corner " << i;
        Stop();
    }
    // Read through the reference after the loop: setting the environment to 800 and 1024 did not
    // change the game's width.
    EXPECT_EQ(res.gameWidth, 640u);
}

TEST_F(AcmGameTest, TexScreenEntryFlagFollowsTheModeAndTheBlendModeIsSet)
{
    // Indexed by mode. The two modules differ in modes 3 and 4, where the corners set the flag and
    // the rectangle does not.
    const int32_t rectFlag[6] = {1, 1, 0, 0, 0, 0};
    const int32_t cornerFlag[6] = {1, 1, 0, 1, 1, 0};
    for (int32_t mode = 0; mode < 6; mode++) {
        for (bool corners : {false, true}) {
            Head h;
            h.mode = mode;
            // A different blend value for each mode, so one left over from the previous effect
            // would not match.
            h.blend = 3 + uint32_t(mode);
            PlayModules({corners ? Corners(h) : Rect(h, RectKey{})});
            const std::vector<Drawn> d = Step();
            ASSERT_EQ(d.size(), 1u);
            EXPECT_EQ(d[0].useWorld, corners ? cornerFlag[mode] : rectFlag[mode]) << mode << " " << corners;
            EXPECT_EQ(d[0].blend, h.blend);
            EXPECT_EQ(d[0].surface, -1);
            Stop();
        }
    }
}

TEST_F(AcmGameTest, TexScreenUseLeafColourGivesEveryVertexTheLeafColour)
{
    for (bool corners : {false, true}) {
        PlayModules({corners ? Corners(Head{}, 1) : Rect(Head{}, RectKey{}, 1)});
        // Set after the effect starts and before its first frame, so that the first exec already
        // sees this colour.
        player_->status.color.r = 1, player_->status.color.g = 0;
        player_->status.color.b = 1, player_->status.color.a = 0;
        const std::vector<Drawn> d = Step();
        ASSERT_EQ(d.size(), 1u);
        // The expected vertex colour below holds only if the leaf took over the trunk's colour, so
        // that is checked first.
        const SpColorReal& c = Primitive()->generalColor;
        ASSERT_EQ(c.r, 1.0f);
        ASSERT_EQ(c.g, 0.0f);
        ASSERT_EQ(c.b, 1.0f);
        ASSERT_EQ(c.a, 0.0f);
        // Components of 1 become FF and those of 0 become 00. The key's own start colour would
        // have given 0x141E280A.
        for (const auto& v : d[0].v)
            EXPECT_EQ(v.color, 0xFF00FF00u) << corners;
        Stop();
    }
}

TEST_F(AcmGameTest, TexScreenStepZeroFreezesAnimationAndScrollButStillQueues)
{
    Head h;
    h.scrollU = 0.125f;
    h.scrollStart = 0;
    h.scrollEnd = -1;
    RectKey k;
    // The default end at frame 8 could leave the corners at rest by the last step; 30 keeps them
    // moving, so the final comparison shows that the animation resumed.
    k.frames[1] = 30;
    PlayModules({Rect(h, k)});
    std::vector<Drawn> d;
    for (int f = 0; f < 4; f++)
        d = Step();
    ASSERT_EQ(d.size(), 1u);
    // A copy, because d is replaced by each later step.
    const std::vector<_spkPrimitivePolygon> held = d[0].v;
    for (int f = 0; f < 3; f++) {
        d = Step(0.0f);
        ASSERT_EQ(d.size(), 1u) << "still queued while paused";
        for (unsigned i = 0; i < 4; i++) {
            EXPECT_EQ(d[0].v[i].x, held[i].x);
            EXPECT_EQ(d[0].v[i].u, held[i].u);
            EXPECT_EQ(d[0].v[i].color, held[i].color);
        }
    }
    d = Step();
    ASSERT_EQ(d.size(), 1u);
    EXPECT_NE(d[0].v[0].x, held[0].x);
    EXPECT_NE(d[0].v[0].u, held[0].u);
}

TEST_F(AcmGameTest, TexScreenScrollsInsideItsWindowAndWrapsPastMinusOne)
{
    struct Case {
        int32_t start, end;
    };
    // In order: open-ended from frame 10, an empty window since start equals end, a closed window
    // that includes both ends, and open-ended from the start.
    const Case cases[] = {{10, -1}, {5, 5}, {3, 6}, {0, -1}};
    for (const Case& c : cases) {
        Head h;
        h.scrollU = 0.5f;  // u moves by -0.5 a frame
        h.scrollStart = c.start;
        h.scrollEnd = c.end;
        PlayModules({Rect(h, RectKey{})});
        float u0 = 0;
        int scrolled = 0;
        for (int f = 0; f < 30; f++) {
            // The module's clock as this frame's exec reads it.
            const auto* m = ModuleOf<_acmTexScreenGameBase>();
            // Read before Step, since the frame advances the clock. Without a module yet, the
            // clock counts as 0.
            const int t = m ? int(m->GetMyCounter()) : 0;
            const std::vector<Drawn> d = Step();
            ASSERT_EQ(d.size(), 1u);
            const bool inside = c.start != c.end && t >= c.start && (c.end == -1 || t <= c.end);
            const float now = d[0].v[0].u;
            if (f > 0 && inside) {
                // Down by 0.5, or up by 0.5 where a vertex passed -1 and all took +1.
                const float expected = (u0 - 0.5f < -1.0f) ? u0 + 0.5f : u0 - 0.5f;
                // From 0 the left u goes to -0.5 and then -1, which is not below -1 and stays. The
                // next move would reach -1.5, so all four take +1 and it lands on -0.5. Halves are
                // exact in floating point, hence the exact comparison.
                EXPECT_EQ(now, expected) << c.start << ".." << c.end << " t " << t;
                scrolled++;
            } else if (f > 0) {
                EXPECT_EQ(now, u0) << c.start << ".." << c.end << " t " << t;
            }
            EXPECT_EQ(d[0].v[2].u - now, 1.0f) << "the four move together";
            EXPECT_EQ(d[0].v[1].u, now);
            EXPECT_GE(now, -1.0f);
            EXPECT_EQ(d[0].v[0].v, 0.0f) << "no scroll in v";
            u0 = now;
        }
        // The window 3 to 6 must scroll 6 - 3 + 1 = 4 times. The open-ended bound is a minimum, at
        // least 18 for a start of 10, which leaves room for the clock trailing the loop counter
        // and for frame 0, which has no earlier u to compare with.
        if (c.start == c.end)
            EXPECT_EQ(scrolled, 0);
        else if (c.end == -1)
            EXPECT_GE(scrolled, 29 - c.start - 1) << "never stops";
        else
            EXPECT_EQ(scrolled, c.end - c.start + 1);
        Stop();
    }
}

TEST_F(AcmGameTest, TexScreenWithoutRoomAtItsFirstExecSetsTheErrorFlagAndQueuesNothing)
{
    for (bool corners : {false, true}) {
        Module m = corners ? Corners(Head{}) : Rect(Head{}, RectKey{});
        // A late start separates making the module from its first exec, so the heap can be emptied
        // between the two.
        m.start = 3;
        PlayModules({m});
        Step();
        Step();
        auto* module = ModuleOf<_acmTexScreenGameBase>();
        ASSERT_NE(module, nullptr);
        EXPECT_EQ(module->state & ACK_MOM_STARTED, 0u);
        EXPECT_NE(module->state & ACK_MOM_DRAWS, 0u);
        EXPECT_EQ(std::memcmp(module->GetTag(), "MPBE", 4), 0);
        Exhaust();
        std::vector<Drawn> d;
        // Steps until the module has had its first exec, with three frames as the limit.
        for (int f = 0; f < 3 && !(module->state & ACK_MOM_STARTED); f++)
            d = Step();
        // Memory returns before the checks, so the empty frames below show that the module does
        // not retry its allocation.
        Refill();
        EXPECT_TRUE(module->IsOff());
        EXPECT_EQ(module->vertices, nullptr);
        EXPECT_TRUE(d.empty());
        for (int f = 0; f < 3; f++)
            EXPECT_TRUE(Step().empty());
        Stop();
    }
}
