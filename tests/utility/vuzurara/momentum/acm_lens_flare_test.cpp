// Lens flare: where its elements sit on the flare line, their sizes and
// opacities along the curves, the facing fade, the flash, moving elements,
// long element lists and refused records.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_screen_fixture.h"
#include "utility/vuzurara/momentum/acm_lens_flare.h"

namespace acmsc {
namespace {

// Half the width is also the unit in which the size and opacity curves measure the distance from
// the light.
constexpr float kHalfW = kScreenW / 2;
constexpr float kHalfH = kScreenH / 2;

// An element of size factor 1 and full opacity up to 2 half widths, white.
_acmLensFlareElement Element(float start = 0.0f)
{
    // Clearing the struct first leaves speed and surface at 0, so a plain element stands still and
    // uses the first surface.
    _acmLensFlareElement e{};
    e.start = start;
    // A negative move time means that the element never starts to move, whatever its speed.
    e.moveTime = -1;
    e.sizeP1 = 0, e.sizeAtP1 = 1, e.sizeP2 = 1, e.sizeAtP2 = 1;
    e.opacityFar = 10, e.opacityBeyondFar = 1;
    e.opacityMiddle = 5, e.opacityAtMiddle = 1;
    e.opacityNear = 2, e.opacityBelowNear = 1;
    e.red[0] = e.red[1] = e.green[0] = e.green[1] = e.blue[0] = e.blue[1] = 1;
    return e;
}

// The defaults are chosen to be neutral, so a test changes only what it looks at. Reach 0 gives a
// flash of alpha 0, both camera factors are 1 and facing 0 means no fade. The flash is still
// drawn, which is why tests expect one drawing more than they have elements.
struct Flare {
    float reach = 0;
    float opacity = 0.5f;
    float cam[4] = {1, 1, 100, 1};  // distance, factor, distance, factor
    int32_t facing = 0;
    std::vector<_acmLensFlareElement> elements = {Element()};

    Module Build() const
    {
        Module m{_acmLensFlare::GetId(), {}};
        // The order of these calls is the layout of the record. The second I(0) is word 8, the
        // colour mode that one test overwrites, and the last W(0) is word 9, which AimList points
        // at the elements.
        m.block.F(reach).F(opacity).W(0).F(cam[0]).F(cam[1]).F(cam[2]).F(cam[3]).I(facing).I(0).W(0);
        std::vector<std::vector<uint32_t>> records;
        for (const auto& e : elements)
            records.push_back(Words(e));
        AimList(m.block, 9, records);
        return m;
    }
};

// Loads one flare, places its leaf and returns what was drawn. Draw keeps the result of the last
// frame only, so a test that follows a movement has to load the leaf and run it itself.
class AcmLensFlareTest : public AcmScreenTest {
protected:
    // One frame of a flare whose light (the leaf) stands at the world point.
    std::vector<Drawn> Draw(const Flare& f, const SpVector& light, int frames = 1)
    {
        // The parent matrix a test has set is kept across Load and put back, so a turned leaf
        // stays turned; only its translation is then replaced by the light's position.
        const SpMatrix placed = parent_;
        _ackLeaf* l = Load({f.Build()}, 1);
        parent_ = placed;
        parent_.m[12] = light.x, parent_.m[13] = light.y, parent_.m[14] = light.z;
        std::vector<Drawn> d;
        for (int i = 0; i < frames; i++)
            d = Run(l);
        return d;
    }
    // The light's screen point and the distance in half widths of flare position p.
    void Light(const SpVector& w, float* lx, float* ly) { Project(w, lx, ly); }
    // Turns a wanted distance into a start position. Position 1 lies at the screen centre, so a
    // position times the light's distance from the centre gives pixels: with the light half a half
    // width away, d = 0.4 needs position 0.8. The light must not be at the centre, where this
    // would divide by zero.
    static float PositionFor(float d, float lx, float ly)
    {
        return d * kHalfW / std::hypot(lx - kHalfW, ly - kHalfH);
    }
};

// With the light at the centre the flare line shrinks to a point, so the start positions make no
// difference. The flash comes last, after the elements, and has its full strength there.
TEST_F(AcmLensFlareTest, LightAtTheCentrePutsEveryElementThereAndGivesTheStrongestFlash)
{
    Flare f;
    f.reach = 1;
    f.elements = {Element(0), Element(0.5f), Element(1), Element(2)};
    // Only this element uses another surface, and its quad is twice as large, which shows that the
    // size comes from the surface.
    f.elements[2].surface = 1;
    const std::vector<Drawn> d = Draw(f, SpVector(0, 0, 0));
    ASSERT_EQ(d.size(), 5u);
    for (size_t i = 0; i < 4; i++) {
        EXPECT_EQ(d[i].kind, 2u);
        EXPECT_NEAR(d[i].CentreX(), kHalfW, 0.01f) << i;
        EXPECT_NEAR(d[i].CentreY(), kHalfH, 0.01f) << i;
        EXPECT_EQ(d[i].Alpha(), 255u);
        EXPECT_EQ(d[i].blend, 4u);
        EXPECT_EQ(d[i].surface, i == 2 ? 1 : 0);
        EXPECT_FLOAT_EQ(d[i].Width(), i == 2 ? 16.0f : 8.0f);
        EXPECT_FLOAT_EQ(d[i].Height(), i == 2 ? 8.0f : 4.0f);
    }
    // The texture corners follow the same order as the flash corners below: the second vertex goes
    // down, the third across.
    EXPECT_EQ(d[0].v[1].v, 1.0f);
    EXPECT_EQ(d[0].v[2].u, 1.0f);
    const Drawn& flash = d[4];
    EXPECT_EQ(flash.kind, 3u);
    EXPECT_EQ(flash.Alpha(), 127u) << "0.5 x 255 truncated";
    // Colours are packed as red, green, blue, alpha from the top byte down, so alpha 127 is the 7F
    // at the end.
    EXPECT_EQ(flash.v[0].color, 0xFFFFFF7Fu);
    const float corners[4][2] = {{0, 0}, {0, kScreenH}, {kScreenW, 0}, {kScreenW, kScreenH}};
    for (int i = 0; i < 4; i++) {
        EXPECT_FLOAT_EQ(flash.v[i].x, corners[i][0]);
        EXPECT_FLOAT_EQ(flash.v[i].y, corners[i][1]);
    }
}

// Position p gives p times the centre plus 1 - p times the light: 0 is the light, 1 the centre and
// 2 the light's mirror image through the centre.
TEST_F(AcmLensFlareTest, StartPositionPlacesTheElementOnTheLineThroughTheCentre)
{
    const SpVector lights[] = {SpVector(3, 2, 0), SpVector(-4, 1, 0), SpVector(0.5f, -3, 2)};
    for (const SpVector& light : lights) {
        float lx, ly;
        Light(light, &lx, &ly);
        // If the light were near the centre, all four positions would fall together and the checks
        // below would prove nothing.
        ASSERT_GT(std::hypot(lx - kHalfW, ly - kHalfH), 20.0f);
        Flare f;
        f.elements = {Element(0), Element(1), Element(2), Element(0.25f)};
        const std::vector<Drawn> d = Draw(f, light);
        ASSERT_EQ(d.size(), 5u);
        const float expected[4][2] = {{lx, ly},
                                      {kHalfW, kHalfH},
                                      {2 * kHalfW - lx, 2 * kHalfH - ly},
                                      {0.25f * kHalfW + 0.75f * lx, 0.25f * kHalfH + 0.75f * ly}};
        for (int i = 0; i < 4; i++) {
            EXPECT_NEAR(d[i].CentreX(), expected[i][0], 0.01f) << light.x << " element " << i;
            EXPECT_NEAR(d[i].CentreY(), expected[i][1], 0.01f) << light.x << " element " << i;
        }
        Reset();
    }
}

// The quad is 8 by 4 pixels times the distance factor times the camera factor. Both curves are
// linear between their points and flat outside them. For example, 0.4 lies halfway from 0.2 to
// 0.6, so the factor is halfway from 1 to 3, which is 2. A camera distance of about 10.77 between
// 5 and 15 gives about 2.15.
TEST_F(AcmLensFlareTest, SizeFollowsTheDistanceCurveAndTheCameraDistanceCurve)
{
    struct Case {
        float d;           // distance from the light in half widths
        float curve[4];    // p1, size, p2, size
        float cam[4];      // camera distances and factors (the camera is sqrt(116) away)
        float size;        // expected factor
    } cases[] = {
        {0.1f, {0.2f, 1, 0.6f, 3}, {1, 1, 100, 1}, 1},   // below the lower point
        {0.4f, {0.2f, 1, 0.6f, 3}, {1, 1, 100, 1}, 2},   // between
        {0.8f, {0.2f, 1, 0.6f, 3}, {1, 1, 100, 1}, 3},   // beyond
        {0.4f, {0.6f, 3, 0.2f, 1}, {1, 1, 100, 1}, 2},   // points given upper first
        {0.1f, {0.2f, 1, 0.6f, 3}, {5, 1, 15, 3}, 1 + 0.2f * (std::sqrt(116.0f) - 5)},  // camera between
        {0.1f, {0.2f, 1, 0.6f, 3}, {20, 0.5f, 30, 2}, 0.5f},
        {0.1f, {0.2f, 1, 0.6f, 3}, {4, 2, 2, 0.5f}, 2},  // beyond, given upper first
        {0.3f, {0.3f, 2, 0.3f, 5}, {1, 1, 100, 1}, 2},   // one point twice: its lower value, no division
    };
    const SpVector light(4, 0, 0);
    float lx, ly;
    Light(light, &lx, &ly);
    for (const Case& c : cases) {
        Flare f;
        _acmLensFlareElement e = Element(PositionFor(c.d, lx, ly));
        e.sizeP1 = c.curve[0], e.sizeAtP1 = c.curve[1], e.sizeP2 = c.curve[2], e.sizeAtP2 = c.curve[3];
        f.elements = {e};
        std::copy(c.cam, c.cam + 4, f.cam);
        const std::vector<Drawn> d = Draw(f, light);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_NEAR(d[0].Width(), 8 * c.size, 1e-3f) << "d " << c.d << " expected " << c.size;
        EXPECT_NEAR(d[0].Height(), 4 * c.size, 1e-3f) << "d " << c.d;
        Reset();
    }
}

// At 0.3 the value is 127.5 + 127 x 0.75 = 222.75, cut to 222. From the middle point to the far
// one the opacity runs towards 0 and not towards the value beyond far, so 0.8 gives 63, and past
// 1.0 the constant 25 takes over.
TEST_F(AcmLensFlareTest, OpacityFollowsTheThreePartCurve)
{
    // Below near 1.0, at middle 0.5, beyond far 0.1 of 255.
    struct Case {
        float d;
        uint32_t alpha;
    } cases[] = {
        {0.1f, 255},  // below near
        {0.3f, 222},  // 127.5 + trunc(127.5) x 0.3 / 0.4
        {0.8f, 63},   // trunc(127.5) x 0.2 / 0.4
        {1.5f, 25},   // beyond far: 0.1 x 255
    };
    const SpVector light(4, 0, 0);
    float lx, ly;
    Light(light, &lx, &ly);
    for (const Case& c : cases) {
        Flare f;
        _acmLensFlareElement e = Element(PositionFor(c.d, lx, ly));
        e.opacityNear = 0.2f, e.opacityBelowNear = 1.0f;
        e.opacityMiddle = 0.6f, e.opacityAtMiddle = 0.5f;
        e.opacityFar = 1.0f, e.opacityBeyondFar = 0.1f;
        f.elements = {e};
        const std::vector<Drawn> d = Draw(f, light);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].Alpha(), c.alpha) << "d " << c.d;
        Reset();
    }
}

TEST_F(AcmLensFlareTest, FacingFadeScalesElementsAndFlash)
{
    struct Case {
        bool perpendicular;
        int32_t range;
        uint32_t element;
        uint32_t flash;
    } cases[] = {
        {true, 180, 127, 63},  // k = 1 - 90 / 180
        {true, 45, 0, 0},      // 1 - 90 / 45 clamped at 0
        {true, 0, 255, 127},   // no fade
        {false, 45, 255, 127}, // facing the camera: k = 1
    };
    for (const Case& c : cases) {
        Flare f;
        f.reach = 1;
        f.facing = c.range;
        // Undoes the turn of the case before; Draw keeps the axes it finds in parent_.
        SpkMatrixUnit(&parent_);
        if (c.perpendicular) {
            // The leaf's Z axis along world X.
            parent_.m[0] = 0, parent_.m[2] = -1, parent_.m[8] = 1, parent_.m[10] = 0;
        }
        const std::vector<Drawn> d = Draw(f, SpVector(0, 0, 0));
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].Alpha(), c.element) << c.range;
        EXPECT_EQ(d[1].Alpha(), c.flash) << c.range;
        Reset();
    }
}

// The flash fades in a straight line and reaches 0 at reach half widths from the centre. A light a
// quarter of a half width away would give alpha 95 with reach 1 and 111 with reach 2. Reach 0 must
// give 0 without a division.
TEST_F(AcmLensFlareTest, FlashFadesWithTheLightsDistanceFromTheCentre)
{
    const SpVector light(4, 0, 0);
    float lx, ly;
    Light(light, &lx, &ly);
    const float lc = std::hypot(lx - kHalfW, ly - kHalfH);
    struct Case {
        float reach;
        uint32_t alpha;
    } cases[] = {
        {0, 0},
        {1, uint32_t((1 - lc / kHalfW) * 127.5f)},
        {2, uint32_t((1 - lc / (2 * kHalfW)) * 127.5f)},
        {0.2f, 0},  // beyond the reach
    };
    // Makes sure the light is within reach 1, so that the middle cases compare real fades and not
    // zeros.
    ASSERT_GT(cases[1].alpha, 0u);
    for (const Case& c : cases) {
        Flare f;
        f.reach = c.reach;
        const std::vector<Drawn> d = Draw(f, light);
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[1].kind, 3u);
        EXPECT_EQ(d[1].Alpha(), c.alpha) << c.reach;
        Reset();
    }
}

// Equal ends fix the colour: 0.2 x 255 is 51, or 0x33, and 0.4 x 255 is 102, or 0x66. The ranged
// element may fall anywhere from 63 to 127 in red and up to 25 in green, the range ends times 255
// cut to whole numbers.
TEST_F(AcmLensFlareTest, ElementColourIsDrawnFromItsRanges)
{
    Flare f;
    _acmLensFlareElement fixed = Element();
    fixed.red[0] = fixed.red[1] = 0.2f;
    fixed.green[0] = fixed.green[1] = 0.4f;
    fixed.blue[0] = fixed.blue[1] = 1.0f;
    _acmLensFlareElement ranged = Element();
    ranged.red[0] = 0.25f, ranged.red[1] = 0.5f;
    ranged.green[0] = 0, ranged.green[1] = 0.1f;
    f.elements = {fixed, ranged};
    const std::vector<Drawn> d = Draw(f, SpVector(0, 0, 0), 3);
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(d[0].v[0].color, 0x3366FFFFu);
    const uint32_t red = d[1].v[0].color >> 24, green = (d[1].v[0].color >> 16) & 0xff;
    EXPECT_GE(red, 63u);
    EXPECT_LE(red, 127u);
    EXPECT_LE(green, 25u);
}

// The leaf's colour is (1, 0, 0.5) and the element's (0.5, 0.5, 1). Adding gives 1.5, 0.5 and 1.5,
// which clips to FF7FFF; subtracting gives 0.5, -0.5 and -0.5, which clips to 7F0000.
TEST_F(AcmLensFlareTest, ColourSetOnTheLeafIsBlendedByTheRecordsModeAndClipped)
{
    struct Case {
        int32_t mode;
        uint32_t rgb;
    } cases[] = {
        {0, 0x7F007F},  // multiply
        {1, 0xFF7FFF},  // add, clipped at 1 rather than wrapped
        {2, 0x7F0000},  // base minus element, clipped at 0
        {7, 0x7F7FFF},  // unknown: the element's own colour
    };
    for (const Case& c : cases) {
        Flare f;
        f.elements[0].red[0] = f.elements[0].red[1] = 0.5f;
        f.elements[0].green[0] = f.elements[0].green[1] = 0.5f;
        Module flare = f.Build();
        flare.block.words[8] = uint32_t(c.mode);
        // The colour module stands before the flare, so the leaf already has its colour when the
        // flare reads it.
        const std::vector<Drawn> d = Run(Load({MaterialColour(1, 0, 0.5f), flare}));
        ASSERT_EQ(d.size(), 2u);
        EXPECT_EQ(d[0].v[0].color, c.rgb << 8 | 0xFF) << "mode " << c.mode;
        Reset();
    }
}

// The leaf is loaded once and run frame by frame, because the position depends on the frames
// before.
TEST_F(AcmLensFlareTest, ElementMovesAlongTheLineFromItsMoveTime)
{
    const SpVector light(3, 2, 0);
    float lx, ly;
    Light(light, &lx, &ly);
    Flare f;
    _acmLensFlareElement e = Element(0);
    e.speed = 0.25f;
    e.moveTime = 2;
    _acmLensFlareElement still = Element(0.5f);
    still.speed = 1;
    f.elements = {e, still};
    _ackLeaf* l = Load({f.Build()}, 1);
    parent_.m[12] = light.x, parent_.m[13] = light.y;
    // With move time 2 and speed 0.25 the first three frames stay at 0, and the fourth is the
    // first to have moved.
    const float expected[] = {0, 0, 0, 0.25f, 0.5f};
    for (float p : expected) {
        const std::vector<Drawn> d = Run(l);
        ASSERT_EQ(d.size(), 3u);
        EXPECT_NEAR(d[0].CentreX(), kHalfW * p + lx * (1 - p), 0.01f) << p;
        EXPECT_NEAR(d[1].CentreX(), kHalfW * 0.5f + lx * 0.5f, 0.01f) << "a negative move time never moves";
    }
}

// A count kept in 8 bits would turn 300 into 44. Only the last element sits at the light and uses
// surface 2, so finding it at index 299 shows that the list was read to its end.
TEST_F(AcmLensFlareTest, ListOfMoreThan255ElementsIsServedInFull)
{
    Flare f;
    f.elements.assign(300, Element(1));
    f.elements.back().start = 0;
    f.elements.back().surface = 2;
    const SpVector light(3, 2, 0);
    float lx, ly;
    Light(light, &lx, &ly);
    const std::vector<Drawn> d = Draw(f, light);
    ASSERT_EQ(d.size(), 301u);
    EXPECT_NEAR(d[299].CentreX(), lx, 0.01f);
    EXPECT_EQ(d[299].surface, 2);
    EXPECT_EQ(d[300].kind, 3u);
}

// The first record has all its words but its list word stays 0, since AimList is not called; the
// second ends after three words. Either must switch the module off with an error and draw nothing,
// not even the flash.
TEST_F(AcmLensFlareTest, RecordWithoutElementsOrCutShortDrawsNothingAndSaysWhy)
{
    Module noList{_acmLensFlare::GetId(), {}};
    noList.block.F(1).F(1).W(0).F(1).F(1).F(100).F(1).I(0).I(0).W(0);
    Module cut{_acmLensFlare::GetId(), {}};
    cut.block.F(1).F(1).W(0);
    for (const Module& m : {noList, cut}) {
        testing::internal::CaptureStderr();
        _ackLeaf* l = Load({m});
        const std::vector<Drawn> d = Run(l);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(d.empty());
        EXPECT_TRUE(l->ModuleAt(0)->IsOff());
        EXPECT_NE(err.find("[Doz][Err]"), std::string::npos);
        Reset();
    }
}

// The vertices are already in screen pixels, so a world matrix applied on top of them would move
// the quads away from their places.
TEST_F(AcmLensFlareTest, QuadsAreScreenPixelsSoTheWorldMatrixIsDropped)
{
    _ackLeaf* l = Load({Flare().Build()});
    Run(l);
    EXPECT_NE(l->status.spangle->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
    EXPECT_NE(l->ModuleAt(0)->flags & ACM_FLAG_APPLY, 0);
}

}  // namespace
}  // namespace acmsc
