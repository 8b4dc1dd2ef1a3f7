/*
 * Draws text through the print library into an offscreen frame and compares the pixels with the
 * library's own font table. Each test queues characters in the fixture's buffer, flushes them and
 * reads back cells or GL state. A flush needs an earlier nnInitPrint, and size and colour have to
 * be set before the characters they are meant for. The remaining tests cover who owns the font
 * texture and what a flush of an empty queue leaves alone.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "model/Print/nnprint.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnframe_fixture.h"

namespace {

using nntest::FrameTarget;
using nntest::Rgba;

constexpr int kWidth = 128;
constexpr int kHeight = 64;

// The font texture is a grid of 16 by 16 cells, each 8 by 8 texels. 'A' is 65, so its cell starts
// at column 8 * 1 and row 8 * 4. The code must lie in 0 to 255, since a negative one would index
// in front of the table.
int fontIndex(int code, int x, int y)
{
    return nngPrintTex[(8 * (code / 16) + y) * NNPRINT_TEX_SIZE + 8 * (code % 16) + x];
}

// The context is declared first among the members and is therefore destroyed last, after anything
// that holds GL objects.
class PrintGL : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here skips the test body, but TearDown still runs, so TearDown has to
        // cope with a frame_ that was never made.
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<FrameTarget>(kWidth, kHeight);
        ASSERT_TRUE(frame_->ok());
        const NNS_SCREEN_CONFIG config = {kWidth, kHeight};
        nnConfigureSystemGL(&config);
        // The blue clear colour is what expectGlyph expects wherever the font index is 0; the two
        // must change together.
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // The library gets a raw pointer to this storage, so the vector keeps its size for the
        // whole test.
        queue_.assign(64, NNS_PRINT_CHAR{});
    }
    void TearDown() override
    {
        // The print library lets go of its texture while the context still exists.
        nnExitPrint();
        frame_.reset();
    }
    // Every pixel of the cell shows the glyph: ink in the print colour,
    // shadow black, the rest the blue background, mixed by the colour's alpha.
    void expectGlyph(int code, int column, int row, int r, int g, int b, int alpha)
    {
        int ink = 0;
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                const Rgba p = frame_->screenPixel(8 * column + x, 8 * row + y);
                const int index = fontIndex(code, x, y);
                int er = 0, eg = 0, eb = 255;
                if (index != 0) {
                    // Plain source-alpha blending over blue: with red 255 and alpha 128, ink gives
                    // red 128 and blue 127, and shadow gives red 0 and blue 127. The tolerance of
                    // 3 absorbs rounding.
                    const int keep = 255 - alpha;
                    er = (index == 2 ? r : 0) * alpha / 255;
                    eg = (index == 2 ? g : 0) * alpha / 255;
                    eb = (index == 2 ? b : 0) * alpha / 255 + keep;
                }
                ink += index == 2;
                EXPECT_NEAR(p.r, er, 3) << "code " << code << " at " << x << ", " << y;
                EXPECT_NEAR(p.g, eg, 3) << "code " << code << " at " << x << ", " << y;
                EXPECT_NEAR(p.b, eb, 3) << "code " << code << " at " << x << ", " << y;
            }
        }
        if (code != ' ') {
            // Without this, a font cell that is entirely empty would match an empty screen cell
            // and pass.
            EXPECT_GT(ink, 3) << "code " << code << " has no glyph";
        }
    }

    testenv::GLContext gl_{kWidth, kHeight};
    std::unique_ptr<FrameTarget> frame_;
    std::vector<NNS_PRINT_CHAR> queue_;
};

TEST_F(PrintGL, BuiltInGlyphsAppearInTheirCells)
{
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), nullptr);
    nnSetPrintSize(8, 8);
    EXPECT_EQ(4, nnPrintC(2, 1, "Az7~"));
    nnCharacter(10, 5, 0x07);
    nnCharacter(12, 5, 0xC1);
    // Four characters from the string and two single ones make six.
    EXPECT_EQ(6, nnFlushPrint());
    expectGlyph('A', 2, 1, 192, 192, 192, 255);
    expectGlyph('z', 3, 1, 192, 192, 192, 255);
    expectGlyph('7', 4, 1, 192, 192, 192, 255);
    expectGlyph('~', 5, 1, 192, 192, 192, 255);
    expectGlyph(0x07, 10, 5, 192, 192, 192, 255);
    expectGlyph(0xC1, 12, 5, 192, 192, 192, 255);
    // Nothing was printed at cell (0, 0), so checking it as a space requires plain blue in all 64
    // pixels.
    expectGlyph(' ', 0, 0, 0, 0, 0, 255);
    frame_->savePng("nnprint_text.png");  // in the test working folder of the build tree

    // The flush emptied the queue.
    EXPECT_EQ(0, nnFlushPrint());
}

TEST_F(PrintGL, ColourWordTintsTheGlyphAndItsAlphaBlends)
{
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), nullptr);
    nnSetPrintSize(8, 8);
    EXPECT_EQ(0xFF000080u, nnSetPrintColor(0xFF000080u));
    nnPrintC(1, 2, "#");
    // The colour word is read from the high byte down as red, green, blue, alpha: 0xFF000080 gives
    // 255, 0, 0 and 128. It is already in the queued vertices before the flush.
    EXPECT_EQ(255, queue_[0].v[0].r);
    EXPECT_EQ(0, queue_[0].v[0].g);
    EXPECT_EQ(128, queue_[0].v[0].a);
    nnFlushPrint();
    expectGlyph('#', 1, 2, 255, 0, 0, 128);
}

TEST_F(PrintGL, CellSizeScalesTheGlyphs)
{
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), nullptr);
    nnSetPrintColor(0xFFFFFFFFu);
    nnPrintC(1, 1, "H");  // the default 16 x 16 cells: each font pixel covers 2 x 2
    nnFlushPrint();
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Takes the lower right pixel of each 2 by 2 block: font pixel (3, 5) is read at (23,
            // 27). Red alone is enough, as white ink has 255 and both shadow and background have
            // 0.
            const Rgba p = frame_->screenPixel(16 + 2 * x + 1, 16 + 2 * y + 1);
            const int index = fontIndex('H', x, y);
            EXPECT_EQ(index == 2 ? 255 : 0, p.r) << x << ", " << y;
        }
    }
}

TEST_F(PrintGL, CallerTextureIsUsedAndNotDeleted)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t white[4] = {255, 255, 255, 255};
    // A 1 by 1 image is its own complete mipmap chain, so the texture is usable with GL's default
    // filters.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 1, 1, 0, GL_RGBA, GL_UNSIGNED_BYTE, white);
    glBindTexture(GL_TEXTURE_2D, 0);
    const NNS_TEXINFO info = {name, {0, 0, 0}};
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), &info);
    nnSetPrintSize(8, 8);
    nnPrintC(0, 0, ".");
    EXPECT_EQ(1, nnFlushPrint());
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    // The flush leaves its texture bound, which is how the next test finds the name of the
    // built-in font.
    EXPECT_EQ(static_cast<GLint>(name), bound);
    // A plain white texture fills the whole cell in the print colour.
    EXPECT_NEAR(frame_->screenPixel(3, 3).r, 192, 3);
    // Has to come before the glIsTexture check, which shows that shutting down spares a texture
    // the caller supplied.
    nnExitPrint();
    EXPECT_TRUE(glIsTexture(name));
    glDeleteTextures(1, &name);
}

TEST_F(PrintGL, InitAgainDeletesTheFontItMadeBefore)
{
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), nullptr);
    nnPrintC(0, 0, "x");
    nnFlushPrint();
    GLint font = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &font);
    // Name 0 is never a texture to glIsTexture, so this also proves that the flush bound
    // something.
    ASSERT_TRUE(glIsTexture(static_cast<GLuint>(font)));
    const NNS_TEXINFO info = {0, {0, 0, 0}};
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), &info);
    EXPECT_FALSE(glIsTexture(static_cast<GLuint>(font)));
}

TEST_F(PrintGL, EmptyFlushTouchesNoState)
{
    nnInitPrint(queue_.data(), static_cast<int>(queue_.size()), nullptr);
    // These values are set after the init and differ from what blended drawing would need, so a
    // flush that set up its state for zero characters would be noticed.
    glDisable(GL_BLEND);
    glDepthFunc(GL_LESS);
    EXPECT_EQ(0, nnFlushPrint());
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
    GLint func = 0;
    glGetIntegerv(GL_DEPTH_FUNC, &func);
    EXPECT_EQ(GL_LESS, func);
}

}  // namespace
