// The screen-copy module on the headless display: the frame buffer, filled
// with a pattern that names each pixel, is copied into a registered texture
// where the sort list reaches the copy object, and read back texel by texel.
#define GL_GLEXT_PROTOTYPES 1
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include "game/render/acm_screen_copy.h"
#include "tests/game/acm_render_display_fixture.h"

namespace {

using acmdisplay::AcmRenderDisplay;
using acmdisplay::BufferTexture;
using acmdisplay::kH;
using acmdisplay::kW;
using acmtx::Module;

constexpr uint32_t kBlue = 0xFFFF0000u;  // bytes 00 00 FF FF

// Red = x mod 256, green = y mod 256, blue 0x55.
uint32_t Pattern(int x, int y) { return 0xFF550000u | uint32_t(y & 255) << 8 | uint32_t(x & 255); }

Module Copy(int32_t buffer, int32_t grabMode, float size, int32_t sortMode)
{
    Module m{810004, {}};
    m.block.I(buffer).I(grabMode).F(size).I(sortMode).F(0);
    return m;
}

class AcmScreenCopyDisplay : public AcmRenderDisplay {
protected:
    // Draws the pattern over the whole frame buffer.
    static void FillPattern()
    {
        std::vector<uint32_t> pixels(size_t(kW) * kH);
        for (int y = 0; y < kH; y++)
            for (int x = 0; x < kW; x++)
                pixels[size_t(y) * kW + x] = Pattern(x, y);
        glWindowPos2i(0, 0);
        glDrawPixels(kW, kH, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
        glFinish();
    }
};

TEST_F(AcmScreenCopyDisplay, SquareAroundTheLeafIsCopiedClippedIntoTheTextureCorner)
{
    BufferTexture texture(20, 64, 64, kBlue);
    FillPattern();
    ASSERT_EQ(acmdisplay::FramePixel(5, 7), Pattern(5, 7));
    // The leaf projects to (10, 20): a 64-pixel square there keeps 42 x 52 at (0, 0).
    Play({acmdisplay::Translate(-0.96875f, -0.9166667f, 0), Copy(20, 2, 64.0f, 5)});
    Frame();
    const std::vector<uint32_t> t = texture.Read();
    for (int y = 0; y < 64; y++)
        for (int x = 0; x < 64; x++) {
            const uint32_t want = (x < 42 && y < 52) ? Pattern(x, y) : kBlue;
            ASSERT_EQ(t[size_t(y) * 64 + x], want) << x << ", " << y;
        }
}

TEST_F(AcmScreenCopyDisplay, GrabModeZeroCopiesTheWholeScreen)
{
    BufferTexture texture(20, 1024, 512, kBlue);
    FillPattern();
    Play({Copy(20, 0, 0, 4)});
    Frame();
    const std::vector<uint32_t> t = texture.Read();
    for (int y = 0; y < 512; y += 7)
        for (int x = 0; x < 1024; x += 5) {
            const uint32_t want = (x < kW && y < kH) ? Pattern(x, y) : kBlue;
            ASSERT_EQ(t[size_t(y) * 1024 + x], want) << x << ", " << y;
        }
    EXPECT_EQ(t[size_t(kH - 1) * 1024 + kW - 1], Pattern(kW - 1, kH - 1));
}

TEST_F(AcmScreenCopyDisplay, MissingBufferOrALeafBehindTheCameraCopiesNothing)
{
    BufferTexture texture(20, 64, 64, kBlue);
    FillPattern();
    Play({Copy(21, 0, 0, 0)});
    Frame();
    ASSERT_NE(ModuleOf<_acmTextureCopy>(), nullptr);
    ASSERT_NE(ModuleOf<_acmTextureCopy>()->copy, nullptr);
    for (uint32_t texel : texture.Read())
        ASSERT_EQ(texel, kBlue);
    Stop();
    Play({acmdisplay::Translate(0, 0, 20), Copy(20, 2, 64.0f, 0)});
    Frame();
    for (uint32_t texel : texture.Read())
        ASSERT_EQ(texel, kBlue);
}

}  // namespace
