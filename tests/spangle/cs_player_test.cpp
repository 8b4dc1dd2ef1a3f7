/*
 * Checks the CellSprite player against scenes and crop lists that the tests write to memory blocks
 * themselves. The scene tests load their blocks through Loaded, call InitializeScene before any
 * CalcScene, and read the results from the sprite statuses and the draw queue. Frame stepping runs
 * from a table of cases, while colour products and the matrix stack are tested directly. The flag
 * test sends a three-level chain of casts through both the player and a separate calculation, then
 * compares every quad. Further scenes drive the hierarchy walk to its limits of depth and of
 * visits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <memory>

#include "cs_block_writer.h"
#include "spangle/cellsprite/cs_player.h"

using namespace CellSprite;
using cstest::ckey;
using cstest::fkey;
using cstest::ikey;

namespace {

// A scene and crop set loaded from written blocks, and a player over them.
struct Loaded {
    // Members are destroyed in reverse order, so the player goes first, then the crops and the
    // scene, and the bytes they were built from go last. Keep the bytes declared above the objects
    // that read them.
    std::vector<uint8_t> sceneBytes, cropBytes;
    std::unique_ptr<CScene> scene;
    std::unique_ptr<CTexCrops> crops;
    CSpritePlayer player;

    // The default is one crop list without crops, enough for tests that look only at frames,
    // placement or colours.
    explicit Loaded(const cstest::Scene& s, const std::vector<cstest::CropList>& lists = {{0, "t", {}}})
        : sceneBytes(cstest::sceneBlock(s)), cropBytes(cstest::cropBlock(lists))
    {
        scene = std::make_unique<CScene>(sceneBytes.data());
        crops = std::make_unique<CTexCrops>(cropBytes.data());
        player.SetTexCrops(crops.get());
        player.SetScene(scene.get());
    }
};

// A bank with an end frame but no motions is all that frame stepping needs. The single cast and
// face give a draw queue of one entry.
cstest::Scene bankOnly(int32_t end)
{
    cstest::Scene s;
    s.families.push_back(cstest::Family{{cstest::Cast{}}, {cstest::Face{}}});
    s.banks.push_back(cstest::Bank{end, {}});
    return s;
}

// One row of the stepping test. NextFrame(step) is called steps times, and a call moves the frame
// by speed * step, so speed 0.5 with step 2 advances by 1. The fields frame, loop and loopLeft are
// what GetFrame, IsLoop and GetLoopCount must return afterwards; a loop count of -1 means endless.
struct StepCase {
    const char* what;
    int32_t end;
    float start, speed, step;
    int loopCount;  // SetLoopCount argument
    int steps;
    float frame;
    bool loop;
    int loopLeft;
};

// Cases print as their description, so test names stay the same from run to run.
void PrintTo(const StepCase& c, std::ostream* os)
{
    // Printing the text keeps gtest from dumping the raw bytes of the struct, which include the
    // address held in what.
    for (const char* p = c.what; *p; p++) {
        *os << (*p == ' ' ? '_' : *p);
    }
}

}  // namespace

class CsPlayerStep : public testing::TestWithParam<StepCase> {};

TEST_P(CsPlayerStep, AdvancesTheFrame)
{
    const StepCase& c = GetParam();
    Loaded l(bankOnly(c.end));
    // The count has to be in place before the first step, since reaching the end uses up one pass.
    l.player.SetLoopCount(c.loopCount);
    l.player.SetFrame(c.start);
    l.player.SetSpeed(c.speed);
    for (int i = 0; i < c.steps; i++) {
        l.player.NextFrame(c.step);
    }
    EXPECT_FLOAT_EQ(l.player.GetFrame(), c.frame) << c.what;
    EXPECT_EQ(l.player.IsLoop(), c.loop) << c.what;
    EXPECT_EQ(l.player.GetLoopCount(), c.loopLeft) << c.what;
}

// With end 60 and three passes, 150 steps wrap at 60 and at 120 and stop at frame 30 with one pass
// left; 185 steps use up the third pass at 180 and stay at 60 with none left. IsLoop is still true
// during that last pass and turns false when the count reaches 0. A wrap keeps the part beyond the
// end: 59.5 + 1 becomes 0.5, and backwards 0.5 - 1 becomes 59.5. A stored end of 0 counts as 300,
// so step 299 still has its pass and step 300 ends it.
INSTANTIATE_TEST_SUITE_P(
    Cases, CsPlayerStep,
    testing::Values(StepCase{"play once to the end", 60, 0.0f, 1.0f, 1.0f, 1, 60, 60.0f, false, 0},
                    StepCase{"steps past the end stay at it", 60, 0.0f, 1.0f, 1.0f, 1, 75, 60.0f, false, 0},
                    StepCase{"three passes wrap twice", 60, 0.0f, 1.0f, 1.0f, 3, 150, 30.0f, true, 1},
                    StepCase{"three passes end at the end", 60, 0.0f, 1.0f, 1.0f, 3, 185, 60.0f, false, 0},
                    StepCase{"endless wrap keeps the fraction", 60, 59.5f, 1.0f, 1.0f, -1, 1, 0.5f, true, -1},
                    StepCase{"backwards endless", 60, 0.5f, -1.0f, 1.0f, -1, 1, 59.5f, true, -1},
                    StepCase{"backwards once stops at 0", 60, 0.5f, -1.0f, 1.0f, 1, 1, 0.0f, false, 0},
                    StepCase{"speed scales the step", 60, 0.0f, 0.5f, 2.0f, 1, 10, 10.0f, false, 1},
                    StepCase{"stored end 0 plays 300", 0, 0.0f, 1.0f, 1.0f, 1, 299, 299.0f, false, 1},
                    StepCase{"stored end 0 stops at 300", 0, 0.0f, 1.0f, 1.0f, 1, 300, 300.0f, false, 0}));

// A new player plays once. SetLoop(true) makes the count -1, and SetLoopCount answers whether the
// new count loops, so 1 gives false and 2 gives true.
TEST(CsPlayer, LoopControlsAndQueueBounds)
{
    Loaded l(bankOnly(60));
    EXPECT_FALSE(l.player.IsLoop());
    EXPECT_EQ(l.player.GetLoopCount(), 1);
    l.player.SetLoop(true);
    EXPECT_EQ(l.player.GetLoopCount(), -1);
    EXPECT_FALSE(l.player.SetLoopCount(1));
    EXPECT_TRUE(l.player.SetLoopCount(2));
    EXPECT_EQ(l.player.GetQueueCount(), 1);
    EXPECT_NE(l.player.GetDrawQueue(0), nullptr);
    // The scene has one face, so entry 0 is the whole queue; an index past it or below zero gives
    // null instead of a neighbouring element.
    EXPECT_EQ(l.player.GetDrawQueue(1), nullptr);
    EXPECT_EQ(l.player.GetSpriteStatus(-1), nullptr);
    // Taking the scene away empties the queue and makes the scene calls return false; NextFrame
    // then leaves the frame at 0.
    l.player.SetScene(nullptr);
    EXPECT_EQ(l.player.GetQueueCount(), 0);
    EXPECT_FALSE(l.player.InitializeScene());
    EXPECT_FALSE(l.player.CalcScene(false));
    l.player.NextFrame(1.0f);
    EXPECT_EQ(l.player.GetFrame(), 0.0f) << "without a scene nothing moves";
}

TEST(CsMatrix, StackAndColourRules)
{
    // Each channel is a * b / 255 rounded down: 128 * 128 / 255 = 64.25 gives 64, and alpha 255 *
    // 10 / 255 gives 10.
    TCOLOR a{128, 255, 0, 255}, b{128, 255, 255, 10}, out{};
    ColorCharacter(&out, &a, &b);
    EXPECT_EQ(out.r, 64);
    EXPECT_EQ(out.g, 255);
    EXPECT_EQ(out.b, 0);
    EXPECT_EQ(out.a, 10);

    CMatrixStack st;
    st.Initialize();
    // All kDepth pushes succeed. The next one is refused and leaves the depth as it was, so a
    // caller must not pop after a failed push.
    for (int i = 0; i < CMatrixStack::kDepth; i++) {
        ASSERT_TRUE(st.Push());
    }
    EXPECT_FALSE(st.Push()) << "depth 32 saves nothing";
    EXPECT_EQ(st.GetDepth(), CMatrixStack::kDepth);
    st.Initialize();
    EXPECT_FALSE(st.Pop());
    // The later call acts on the point first: the rotation turns (1, 0) and only then is it moved
    // by (5, 7).
    st.Transrate(5.0f, 7.0f);
    st.Rotate(90.0f);
    TPOINTF p{1.0f, 0.0f};
    PointMultiply(&p, st.GetCurrent());
    // Row (cos, sin), (-sin, cos): (1, 0) goes to (0, -1), then moved.
    EXPECT_NEAR(p.x, 5.0f, 1e-5f);
    EXPECT_NEAR(p.y, 6.0f, 1e-5f);
    ASSERT_TRUE(st.Push());
    // If this scale stayed in the current matrix, y would no longer be 6. Restore drops it without
    // a Pop, so the saved level can serve the next sibling.
    st.Scale(2.0f, 3.0f);
    st.Restore();
    p = TPOINTF{1.0f, 0.0f};
    PointMultiply(&p, st.GetCurrent());
    EXPECT_NEAR(p.y, 6.0f, 1e-5f) << "Restore goes back to the saved parent";
}

namespace {

// An independent model of one cast's placement: 2 x 3 affine matrices.
struct Aff {
    // The defaults are the identity, which is what the root cast gets as its parent. A point maps
    // to x' = a * x + b * y + tx and y' = c * x + d * y + ty.
    double a = 1, b = 0, tx = 0, c = 0, d = 1, ty = 0;
};
// The product applies q first and then p, so a parent goes on the left and the cast's own step on
// the right.
Aff mul(const Aff& p, const Aff& q)
{
    Aff r;
    r.a = p.a * q.a + p.b * q.c;
    r.b = p.a * q.b + p.b * q.d;
    r.tx = p.a * q.tx + p.b * q.ty + p.tx;
    r.c = p.c * q.a + p.d * q.c;
    r.d = p.c * q.b + p.d * q.d;
    r.ty = p.c * q.tx + p.d * q.ty + p.ty;
    return r;
}
// The angle is in degrees. The signs match the player's stack: rot(90) sends (1, 0) to (0, -1).
Aff rot(float deg)
{
    const float a = deg * 0.01745328f;
    Aff r;
    r.a = std::cos(a);
    r.b = std::sin(a);
    r.c = -std::sin(a);
    r.d = std::cos(a);
    return r;
}
Aff scl(float x, float y)
{
    Aff r;
    r.a = x;
    r.d = y;
    return r;
}
// Integer division drops the fraction at every product, for example 200 * 128 / 255 = 100. The
// order of the products therefore matters, and the model multiplies by the parent first and by the
// corner afterwards.
TCOLOR cc(TCOLOR a, TCOLOR b)
{
    return TCOLOR{uint8_t(a.r * b.r / 255), uint8_t(a.g * b.g / 255), uint8_t(a.b * b.b / 255),
                  uint8_t(a.a * b.a / 255)};
}
// Alpha counts too, so an opaque white is meant. Multiplying by it changes nothing, as v * 255 /
// 255 is v.
bool white(TCOLOR c)
{
    return c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255;
}

struct CastSpec {
    float px, py, rot, sx, sy;
    TCOLOR color;
    TCOLOR corners[4];  // track order: top-left, bottom-left, top-right, bottom-right
    int32_t w, h;
    float pivx, pivy;
};

// The rotations differ, and the first two casts scale x and y differently, so swapping rotation
// and scale or mixing up parents changes the corners. The colours have uneven channels for the
// same reason.
const CastSpec kCasts[3] = {
    {100.0f, 50.0f, 30.0f, 2.0f, 1.5f, {128, 200, 255, 255}, {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 255, 128}}, 20, 10, 5.0f, 2.0f},
    {10.0f, 5.0f, 45.0f, 0.5f, 2.0f, {128, 128, 128, 128}, {{255, 255, 255, 255}, {200, 100, 50, 255}, {10, 20, 30, 40}, {255, 255, 255, 255}}, 8, 6, 0.0f, 0.0f},
    {3.0f, -4.0f, -60.0f, 1.5f, 1.5f, {255, 128, 64, 200}, {{128, 128, 128, 128}, {255, 255, 255, 255}, {64, 64, 64, 64}, {1, 2, 3, 4}}, 4, 4, 2.0f, 2.0f},
};

// Builds casts 0, 1 and 2 as a chain, each the child of the one before. Bit k of hideMask hides
// cast k through its own track, so 0x3 hides casts 0 and 1. faceKind1 replaces the kind of the
// middle cast's face.
cstest::Scene chainScene(const int32_t flags[3], unsigned hideMask = 0, int8_t faceKind1 = 2)
{
    cstest::Scene s;
    cstest::Family f;
    cstest::Bank bank;
    bank.end = 60;
    for (int k = 0; k < 3; k++) {
        const CastSpec& c = kCasts[k];
        cstest::Cast cast;
        // These numbers are the links: the cast's matrix equals the id of its motion, and its face
        // equals the matrix of its face entry. Both must change together.
        cast.matrix = 10 + k;
        cast.face = 100 + k;
        cast.flags = flags[k];
        cast.pivx = c.pivx;
        cast.pivy = c.pivy;
        cast.px = -999.0f;  // the motion's tracks decide
        cast.child = k < 2 ? k + 1 : -1;
        f.casts.push_back(cast);
        cstest::Face face;
        face.kind = k == 1 ? faceKind1 : 2;
        face.w = c.w;
        face.h = c.h;
        // Faces listed in reverse: the queue is in face order.
        face.matrix = 100 + k;
        f.faces.insert(f.faces.begin(), face);
        cstest::Motion m;
        m.id = 10 + k;
        // Each track has a single key, so no interpolation between keys enters the comparison.
        m.tracks[cstest::T_POS_X].keys = {fkey(2, c.px, 0)};
        m.tracks[cstest::T_POS_Y].keys = {fkey(2, c.py, 0)};
        m.tracks[cstest::T_ROT].keys = {fkey(2, c.rot, 0)};
        m.tracks[cstest::T_SCALE_X].keys = {fkey(2, c.sx, 0)};
        m.tracks[cstest::T_SCALE_Y].keys = {fkey(2, c.sy, 0)};
        m.tracks[cstest::T_COLOR].keys = {ckey(2, c.color.r, c.color.g, c.color.b, c.color.a, 0)};
        for (int q = 0; q < 4; q++) {
            const TCOLOR& cq = c.corners[q];
            m.tracks[cstest::T_CORNER0 + q].keys = {ckey(2, cq.r, cq.g, cq.b, cq.a, 0)};
        }
        m.tracks[cstest::T_HIDE].keys = {ikey(2, (hideMask >> k) & 1 ? 1 : 0, 0)};
        bank.motions.push_back(m);
    }
    s.families.push_back(f);
    s.banks.push_back(bank);
    return s;
}

// Corners and their colours are in draw queue order: top-left, top-right, bottom-left,
// bottom-right.
struct Expect {
    TPOINTF corner[4];
    TCOLOR color;
    TCOLOR corners[4];
    bool visible;
};

// Every cast visible: the placement, colours and visibility by the rules.
void model(const int32_t flags[3], Expect out[3])
{
    // One cast without 0x04 turns off the handing down of scale for the whole family, so clearing
    // the bit on cast 2 also changes where cast 1 lands. All flags must be looked at before the
    // first cast is placed.
    bool noScale = false;
    for (int k = 0; k < 3; k++) {
        noScale = noScale || !(flags[k] & 0x04);
    }
    Aff parentFull, parentScale;
    TCOLOR parentColor{255, 255, 255, 255};
    bool parentVisible = true;
    for (int k = 0; k < 3; k++) {
        const CastSpec& c = kCasts[k];
        const int32_t f = flags[k];
        Aff m = parentFull;
        // With 0x01 the position goes through the parent's full matrix. This comes before the
        // linear part is replaced below, so the cast still follows the parent's rotation and scale
        // in its position even when it does not take them over itself.
        if (f & 0x01) {
            Aff t;
            t.tx = c.px;
            t.ty = c.py;
            m = mul(m, t);
        }
        // Without 0x04 the cast starts from no rotation or scale, whatever 0x02 says. With 0x04
        // but not 0x02 it takes the parent's scale without its rotation.
        if (!(f & 0x04)) {
            m.a = 1, m.b = 0, m.c = 0, m.d = 1;
        } else if (!(f & 0x02)) {
            m.a = parentScale.a, m.b = parentScale.b, m.c = parentScale.c, m.d = parentScale.d;
        }
        // Without 0x01 the position is absolute and replaces the parent's translation.
        if (!(f & 0x01)) {
            m.tx = c.px;
            m.ty = c.py;
        }
        m = mul(mul(m, rot(c.rot)), scl(c.sx, c.sy));
        const double px = c.pivx, py = c.pivy, w = c.w, h = c.h;
        // The pivot is the origin of the quad: cast 0, 20 x 10 with pivot (5, 2), spans x from -5
        // to 15 and y from -2 to 8.
        const double pts[4][2] = {{-px, -py}, {w - px, -py}, {-px, h - py}, {w - px, h - py}};
        for (int q = 0; q < 4; q++) {
            out[k].corner[q] = TPOINTF{float(m.a * pts[q][0] + m.b * pts[q][1] + m.tx),
                                       float(m.c * pts[q][0] + m.d * pts[q][1] + m.ty)};
        }
        TCOLOR color = c.color;
        if ((f & 0x08) && !white(parentColor)) {
            color = cc(color, parentColor);
        }
        out[k].color = color;
        // The tracks go down the left side first and the queue goes along the top first, so the
        // two middle entries swap.
        const int order[4] = {0, 2, 1, 3};
        for (int q = 0; q < 4; q++) {
            TCOLOR cq = c.corners[order[q]];
            out[k].corners[q] = white(color) ? cq : cc(cq, color);
        }
        const bool visible = (f & 0x10) ? parentVisible : true;
        out[k].visible = visible;
        parentFull = m;
        // Only the cast's own scale is handed on here, not the product along the chain: cast 2
        // would get (0.5, 2) from cast 1, without the root's (2, 1.5).
        parentScale = noScale ? Aff{} : scl(c.sx, c.sy);
        parentColor = color;
        parentVisible = visible;
    }
}

}  // namespace

// The root keeps all five bits, and the two casts below it run through all 32 x 32 combinations.
TEST(CsPlayerScene, EveryFlagCombinationOfAThreeLevelHierarchyFollowsTheRules)
{
    for (int f1 = 0; f1 < 32; f1++) {
        for (int f2 = 0; f2 < 32; f2++) {
            const int32_t flags[3] = {0x1F, f1, f2};
            Loaded l(chainScene(flags));
            ASSERT_TRUE(l.player.InitializeScene());
            ASSERT_TRUE(l.player.CalcScene(false));
            Expect want[3];
            model(flags, want);
            for (int k = 0; k < 3; k++) {
                // Faces are listed in reverse, so cast k's quad is entry 2 - k.
                const TDRAWQUEUE* q = l.player.GetDrawQueue(2 - k);
                ASSERT_NE(q, nullptr);
                const std::string where = "flags " + std::to_string(f1) + "/" + std::to_string(f2) + " cast " +
                                          std::to_string(k);
                ASSERT_EQ(q->inUse, 1) << where;
                ASSERT_EQ(q->visible != 0, want[k].visible) << where;
                for (int c = 0; c < 4; c++) {
                    // Corners get a small tolerance because the model computes in double; colours
                    // are integers and must match exactly.
                    EXPECT_NEAR(q->corner[c].x, want[k].corner[c].x, 2e-3) << where << " corner " << c;
                    EXPECT_NEAR(q->corner[c].y, want[k].corner[c].y, 2e-3) << where << " corner " << c;
                    EXPECT_EQ(memcmp(&q->cornerColor[c], &want[k].corners[c], 4), 0) << where << " colour " << c;
                }
                EXPECT_EQ(memcmp(&q->color, &want[k].color, 4), 0) << where;
                // Stops at the first combination that differs, as the rest would mostly repeat the
                // same failure.
                if (HasFailure()) {
                    return;
                }
            }
        }
    }
}

TEST(CsPlayerScene, HiddenCastsKeepTheirStatusInEconomyMode)
{
    // The root and cast 1 are hidden by their own tracks; cast 2 does not inherit visibility.
    const int32_t flags[3] = {0x1F, 0x1F, 0x0F};
    Loaded l(chainScene(flags, 0x3));
    ASSERT_TRUE(l.player.InitializeScene());
    TSPRITESTATUS* root = l.player.GetSpriteStatus(0);
    TSPRITESTATUS* mid = l.player.GetSpriteStatus(1);
    ASSERT_NE(root, nullptr);
    // These values are markers. An evaluated position track would overwrite them with 100 and 10,
    // so finding them unchanged proves that the tracks were skipped.
    root->position = TPOINTF{-1.0f, -2.0f};
    mid->position = TPOINTF{-5.0f, -5.0f};
    ASSERT_TRUE(l.player.CalcScene(false));
    EXPECT_FLOAT_EQ(root->position.x, -1.0f) << "a hidden cast's tracks are not evaluated";
    EXPECT_FLOAT_EQ(mid->position.x, -5.0f);
    EXPECT_EQ(root->hide, 1);
    EXPECT_EQ(l.player.GetDrawQueue(2)->visible, 0);
    EXPECT_EQ(l.player.GetDrawQueue(1)->visible, 0);
    EXPECT_EQ(l.player.GetDrawQueue(0)->visible, 1) << "cast 2 does not inherit visibility";
    // Forced, the root chain is evaluated; the children are walked unforced.
    ASSERT_TRUE(l.player.CalcScene(true));
    EXPECT_FLOAT_EQ(root->position.x, kCasts[0].px);
    EXPECT_FLOAT_EQ(mid->position.x, -5.0f) << "the hidden child is not forced";
    // Without economy mode every cast is evaluated.
    l.player.SetEconomyMode(false);
    ASSERT_TRUE(l.player.CalcScene(false));
    EXPECT_FLOAT_EQ(mid->position.x, kCasts[1].px);
}

// The middle cast gets a face of kind 1. Its entry is still filled, so inUse is 1, but it is not
// shown, while the root's entry 2 is.
TEST(CsPlayerScene, OnlyPictureFacesBecomeVisible)
{
    const int32_t flags[3] = {0x1F, 0x1F, 0x1F};
    Loaded l(chainScene(flags, 0, 1));
    ASSERT_TRUE(l.player.InitializeScene());
    ASSERT_TRUE(l.player.CalcScene(true));
    EXPECT_EQ(l.player.GetDrawQueue(1)->inUse, 1);
    EXPECT_EQ(l.player.GetDrawQueue(1)->visible, 0);
    EXPECT_EQ(l.player.GetDrawQueue(2)->visible, 1);
}

namespace {

// One family of casts k = 0 .. n - 1 linked by the given child and next
// indices; cast k moves by 1 in x and shows its own 1 x 1 face.
cstest::Scene linkedScene(const std::vector<int32_t>& child, const std::vector<int32_t>& next)
{
    // Motion id and cast matrix are both k, and faces are in cast order, so queue entry k belongs
    // to cast k. As every cast inherits its parent's position, corner x counts the casts from the
    // root down to it.
    cstest::Scene s;
    cstest::Family f;
    cstest::Bank bank;
    for (size_t k = 0; k < child.size(); k++) {
        cstest::Cast c;
        c.matrix = int32_t(k);
        c.face = 1000 + int32_t(k);
        c.child = child[k];
        c.next = next[k];
        c.flags = 0x1F;
        f.casts.push_back(c);
        cstest::Face face;
        face.matrix = c.face;
        face.w = face.h = 1;
        f.faces.push_back(face);
        cstest::Motion m;
        m.id = int32_t(k);
        m.tracks[cstest::T_POS_X].keys = {fkey(2, 1.0f, 0)};
        bank.motions.push_back(m);
    }
    s.families.push_back(f);
    s.banks.push_back(bank);
    return s;
}

}  // namespace

TEST(CsPlayerScene, AHierarchyDeeperThanTheStackStopsAtItsDepth)
{
    const int n = 40;
    std::vector<int32_t> child(n), next(n, -1);
    for (int k = 0; k < n; k++) {
        child[k] = k + 1 < n ? k + 1 : -1;
    }
    Loaded l(linkedScene(child, next));
    ASSERT_TRUE(l.player.InitializeScene());
    ASSERT_TRUE(l.player.CalcScene(false));
    // The root and 32 saved levels below it are placed; deeper casts are not walked.
    EXPECT_EQ(l.player.GetDrawQueue(32)->inUse, 1);
    // Cast 32 is the 33rd in the chain, each adding 1. Cast 33 would need a 33rd saved level,
    // which the stack refuses.
    EXPECT_NEAR(l.player.GetDrawQueue(32)->corner[0].x, 33.0f, 1e-4f);
    EXPECT_EQ(l.player.GetDrawQueue(33)->inUse, 0);
    EXPECT_EQ(l.player.GetSpriteStatus(39)->position.x, 0.0f);
}

TEST(CsPlayerScene, LoopedHierarchyEndsAfterAsManyVisitsAsCasts)
{
    // Every cast is its own parent's child and the siblings run in a circle:
    // walked without a bound this is a circle at every one of the 32 levels.
    const std::vector<int32_t> child = {0, 0, 0, 0}, next = {1, 2, 3, 0};
    Loaded l(linkedScene(child, next));
    ASSERT_TRUE(l.player.InitializeScene());
    // The second pass must give 4 again, which shows that the visits are counted afresh in each
    // CalcScene.
    for (bool force : {false, true}) {
        ASSERT_TRUE(l.player.CalcScene(force));
        // Cast 0 is placed four times, each under the one before; the four
        // visits are the family's four casts' worth, so no sibling is reached.
        EXPECT_NEAR(l.player.GetDrawQueue(0)->corner[0].x, 4.0f, 1e-4f);
        EXPECT_EQ(l.player.GetDrawQueue(1)->inUse, 0);
    }
}

// CalcScene is not called, so these values come from InitializeScene alone.
TEST(CsPlayerScene, InitialStatusComesFromCastsFacesAndCrops)
{
    cstest::Scene s;
    cstest::Cast c;
    c.matrix = 3;
    c.px = 4.0f;
    c.rot = 12.0f;
    c.user[1] = 6;
    c.face = 50;
    cstest::Face face;
    face.matrix = 50;
    // Both numbers are positions counted from 0, not ids: list 1 is the one with id 7, and crop 1
    // in it is the one with id 2, whose left edge is 0.25.
    face.tex = 1;
    face.crop = 1;
    face.color[1] = 9;
    s.families.push_back(cstest::Family{{c}, {face}});
    s.banks.push_back(cstest::Bank{});
    Loaded l(s, {{0, "a", {}}, {7, "b", {{1, 0, 0, 1, 1}, {2, 0.25f, 0.5f, 0.75f, 1.0f}}}});
    ASSERT_TRUE(l.player.InitializeScene());
    const TSPRITESTATUS* st = l.player.GetSpriteStatus(0);
    EXPECT_FLOAT_EQ(st->position.x, 4.0f);
    EXPECT_FLOAT_EQ(st->rotation, 12.0f);
    EXPECT_EQ(st->user[1], 6);
    EXPECT_EQ(st->color.g, 9);
    EXPECT_EQ(st->textureIndex, 1);
    EXPECT_FLOAT_EQ(st->crop.left, 0.25f) << "the crop at the face's crop index of the list at its texture index";
}
