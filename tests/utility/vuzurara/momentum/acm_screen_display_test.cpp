// Lens flare, screen texture and lightning seen on the test display: one
// textured primitive leaf running the module is run and drawn straight into a
// rendered environment over black, and glReadPixels reads the result.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/acm_sample_effect.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_lens_flare.h"
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"
#include "utility/vuzurara/momentum/acm_thunder.h"

namespace {

constexpr uint32_t kScreenTexel = 0xFF30C060u;  // A8R8G8B8
constexpr int kScreenR = 0x30, kScreenG = 0xC0, kScreenB = 0x60;

using acmsample::Param;
using acmsample::Put;

class AcmScreenDisplay : public ackt::AckLeafDisplayTest {
protected:
    // Plays one primitive leaf with the one-colour texture, placed at (x, y, 0)
    // and running the module.
    void Play(uint32_t id, const Param& p, float x = 0, float y = 0)
    {
        PlayLeaf(PrimitiveLeaf({p.Mom(id)}), ackt::TexturePackage(kScreenTexel));
        SpkMatrixUnit(&place_);
        place_.m[12] = x;
        place_.m[13] = y;
    }

    // Nothing of the last frame stays under a translucent draw.
    void Frame() { RenderLeaf(&place_, true); }

    // Most of the 3 x 3 pixels around (x, y) are near the colour.
    bool Near(int x, int y, int r, int g, int b, int tolerance)
    {
        return Mostly(x, y, [&](int px, int py) { return IsColour(px, py, r, g, b, tolerance); });
    }

    SpMatrix place_;
};

_acmLensFlareElement FlareElement(float start, float size)
{
    _acmLensFlareElement e{};
    e.start = start;
    e.moveTime = -1;
    e.sizeP1 = 0, e.sizeAtP1 = size, e.sizeP2 = 1, e.sizeAtP2 = size;
    e.opacityFar = 10, e.opacityBeyondFar = 1, e.opacityMiddle = 5, e.opacityAtMiddle = 1;
    e.opacityNear = 4, e.opacityBelowNear = 1;
    e.red[0] = e.red[1] = e.green[0] = e.green[1] = e.blue[0] = e.blue[1] = 1;
    return e;
}

Param FlareParam(float reach, float opacity, const std::vector<_acmLensFlareElement>& elements)
{
    _acmLensFlareParam head{};
    head.flashReach = reach;
    head.flashOpacity = opacity;
    head.camDistance1 = 1, head.camSize1 = 1, head.camDistance2 = 100, head.camSize2 = 1;
    Param p;
    Put(p.words, head);
    p.List(9, elements);
    return p;
}

TEST_F(AcmScreenDisplay, FlashOfACentredLightGreysTheScreenToItsStrongestOpacity)
{
    // One small element at the centre; the flash at opacity 0.5 adds white x 0.5.
    Play(613, FlareParam(1, 0.5f, {FlareElement(0, 1)}));
    Frame();
    for (auto [x, y] : {std::pair{1, 1}, {62, 1}, {1, 62}, {62, 62}, {16, 48}})
        EXPECT_TRUE(Near(x, y, 127, 127, 127, 3)) << x << "," << y;
}

TEST_F(AcmScreenDisplay, FlareElementShowsItsTextureAtItsScreenPoint)
{
    // The element at the light (start 0), 16 x 16 pixels; no flash.
    Play(613, FlareParam(0, 0.5f, {FlareElement(0, 4)}), 1.0f, 0.0f);
    Frame();
    SpVector light(1, 0, 0);
    float lx = 0, ly = 0;
    ASSERT_EQ(SpkCalculateProjection(_gpCurrentEnv->camera, &light, &lx, &ly), 1);
    ASSERT_GT(lx, 40.0f);
    const int x = int(lx), y = 31;
    EXPECT_TRUE(Near(x, y, kScreenR, kScreenG, kScreenB, 12)) << lx;
    EXPECT_TRUE(IsBackground(x - 12, y));
    EXPECT_TRUE(IsBackground(32 - 12, y)) << "nothing at the centre";
}

TEST_F(AcmScreenDisplay, ScreenTextureFadingInOverThirtyFramesIsPartlyThereAtFrameFifteen)
{
    _acmTexScreenCorner c[4] = {};
    const float xy[4][2] = {{0, 0}, {0, 64}, {64, 0}, {64, 64}};
    _acmTexScreenParam head{};
    head.mode = 2;
    head.blend = 3;
    head.u1 = head.v1 = 1;
    Param p;
    Put(p.words, head);
    for (int k = 0; k < 4; k++) {
        c[k].start[0] = c[k].end[0] = xy[k][0];
        c[k].start[1] = c[k].end[1] = xy[k][1];
        const float from[4] = {0, 255, 255, 255}, to[4] = {255, 255, 255, 255};
        std::copy(from, from + 4, c[k].startColor);
        std::copy(to, to + 4, c[k].endColor);
        c[k].colorStart = 0;
        c[k].colorEnd = 30;
        p.List(14 + k, std::vector<_acmTexScreenCorner>{c[k]});
    }
    Play(611, p);
    for (int f = 1; f <= 15; f++)
        Frame();
    // Time 14: alpha 255 x 13 / 30 = 110 over black.
    const auto px = pixel(32, 32);
    EXPECT_NEAR(px[0], kScreenR * 110 / 255, 6);
    EXPECT_NEAR(px[1], kScreenG * 110 / 255, 6);
    EXPECT_NEAR(px[2], kScreenB * 110 / 255, 6);
    EXPECT_TRUE(Near(5, 58, px[0], px[1], px[2], 6)) << "the whole screen";
    for (int f = 16; f <= 32; f++)
        Frame();
    EXPECT_TRUE(Near(32, 32, kScreenR, kScreenG, kScreenB, 6)) << "opaque after the span";
}

TEST_F(AcmScreenDisplay, BoltWithoutJitterDrawsItsColourAlongTheLineBetweenItsPoints)
{
    _acmThunderParam head{};
    head.segments = 8;
    head.groups = 2;
    head.repeat = 1;
    head.blend = 3;
    Param p;
    Put(p.words, head);
    _acmThunderStyle white{};
    white.red = white.green = white.blue = white.alpha = 1;
    p.Entry(6, _acmThunderWidth{0.3f, 0});
    p.Entry(7, white);
    p.Entry(8, white);
    p.Entry(9, white);
    p.Entry(10, _acmThunderRefresh{0, 0});
    p.Entry(11, _acmThunderRamp{0, 0});
    _acmThunderKey a{}, b{};
    a.time = 0, a.x = -2, a.y = -1;
    b.time = 1, b.x = 2, b.y = 1;
    p.List(12, std::vector<_acmThunderKey>{a, b});
    Play(600, p);
    Frame();
    // Along the line y = x / 2 the texture shows; a unit beside it, black
    // (rows as glReadPixels counts them, upwards like world y).
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f}) {
        const auto on = Project(x, x / 2);
        const auto beside = Project(x, x / 2 + 1);
        EXPECT_TRUE(Near(on.first, on.second, kScreenR, kScreenG, kScreenB, 24)) << x;
        EXPECT_TRUE(IsBackground(beside.first, beside.second)) << x;
    }
}

}  // namespace
