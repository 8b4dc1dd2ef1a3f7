/*
 * Draws text through a running primitive environment and GL, then checks the frame, the batch list
 * and the textures. Glyph blocks built in memory are loaded into a font, characters are registered
 * into its glyph cache, the cache is sent to its texture, and quads drawn between StartDraw() and
 * EndDraw() sample it. That order matters: a double-byte glyph that isn't registered gets no quad,
 * and one not yet uploaded leaves its texels clear. The font service holds one shared font, so the
 * fixture stops it after each test.
 */
#include <gtest/gtest.h>

#include <vector>

#include "graphics/hy_font.h"
#include "graphics/hy_texture.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "tests/graphics/font_blocks.h"
#include "tests/graphics/hy_prim_fixture.h"

namespace {

using namespace fonttest;
using namespace hyprimtest;

constexpr unsigned short kCode = 0x3042;
constexpr unsigned short kOther = 0x3044;

// An 8 x 8 glyph whose top-left 4 x 4 texels are set.
Pixels cornerGlyph() {
    Pixels px(64, 0);
    for (unsigned r = 0; r < 4; ++r) {
        for (unsigned x = 0; x < 4; ++x) {
            px[r * 8 + x] = 1;
        }
    }
    return px;
}

class HyFontDisplayTest : public PrimFixture {
protected:
    // Stops the service before the base class tears down, so a font it still holds is deleted
    // while the fixture's graphics state exists.
    void TearDown() override {
        HyStopFontService();
        PrimFixture::TearDown();
    }
    // The texels of a surface's GL texture as (luminance, alpha) pairs.
    std::vector<uint8_t> readTexture(HyTextureSurface* surface, unsigned w, unsigned h) {
        // 0x5A is neither of the values the tests look for, 0 and 255, so a read that fails shows
        // up instead of passing as clear.
        std::vector<uint8_t> out(size_t(w) * h * 2, 0x5A);
        glBindTexture(GL_TEXTURE_2D, surface->_getTexName());
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, out.data());
        glBindTexture(GL_TEXTURE_2D, 0);
        return out;
    }
    // Walks the unit list of the current primitive entry and counts the units holding vertices, so
    // an empty unit in the chain isn't taken for a quad.
    int unitsOfCurrentBatch() {
        int n = 0;
        for (HyPrimitiveEntryUnit* u = _hyPrimitiveGetCurrentWork()->first; u; u = u->next) {
            n += u->vertices != nullptr;
        }
        return n;
    }
};

TEST_F(HyFontDisplayTest, TextDrawnThroughTheServiceAppearsAtItsPlaceInThePaletteColour) {
    const Pair pair = unicodePair(8, 8, 2, {{kCode, cornerGlyph()}, {kOther, Pixels(64, 1)}});
    EXPECT_EQ(HyFontServiceLoadUnicode(nullptr, nullptr), 0) << "no serving font yet";
    HyFont* font = HyStartFontService(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(HyGetFontService(), font);
    EXPECT_EQ(HyStartFontService(nullptr, nullptr, nullptr, nullptr, nullptr), font);
    ASSERT_EQ(HyFontServiceLoadUnicode(const_cast<uint8_t*>(pair.glyphs.data()),
                                       const_cast<uint8_t*>(pair.table.data()), unsigned(pair.glyphs.size()),
                                       unsigned(pair.table.size())),
              1);
    ASSERT_NE(font->GetCacheSurface(), nullptr);
    ASSERT_NE(font->RegUChar(kCode), 0xFFFF);
    ASSERT_NE(font->RegUChar(kOther), 0xFFFF);
    // Upload first, then refresh: the refresh ends the frame for the cache, after which
    // IsChanged() is 0.
    EXPECT_EQ(HyFontServiceReloadTexture(), 1);
    EXPECT_EQ(HyFontServiceRefreshFont(), 1);
    EXPECT_EQ(font->IsChanged(), 0);

    font->StartDraw();
    font->Color(7);
    // Arguments 0 and 8 are the first glyph column and the number of columns. At scale 2 the 8 x 8
    // glyph spans 16-32 x 20-36.
    font->UcodeSetTextureVertexS(kCode, 0, 8, 16.0f, 20.0f, -10.0f, 0xFFFFFFFFu, 2.0f, 2.0f);
    font->Color(2);
    font->UcodeSetTextureVertexS(kOther, 0, 8, 40.0f, 40.0f, -10.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
    HyFont::EndDraw();
    render();

    // The glyph at (16, 20) scaled by 2: its set 4 x 4 corner covers 16-24 x 20-28.
    expectColour(at(17, 21), 255, 255, 255, "set corner, top left");
    expectColour(at(22, 26), 255, 255, 255, "set corner, bottom right");
    expectColour(at(27, 21), 0, 0, 0, "clear texels right of the corner");
    expectColour(at(17, 31), 0, 0, 0, "clear texels below the corner");
    expectColour(at(12, 12), 0, 0, 0, "outside the glyph");
    // The full glyph in palette colour 2 (red) at (40, 40), 8 x 8.
    expectColour(at(42, 42), 255, 0, 0, "second glyph");
    expectColour(at(45, 45), 255, 0, 0, "second glyph centre");
    expectColour(at(50, 45), 0, 0, 0, "right of the second glyph");
}

TEST_F(HyFontDisplayTest, BatchesRestartOnlyWhenTheTextureChanges) {
    const std::vector<uint8_t> ascii = asciiBlock(8, 8, 2, false, {});
    const Pair pair = unicodePair(8, 8, 2, {{kCode, cornerGlyph()}});
    HyFont font(const_cast<uint8_t*>(ascii.data()), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(font.GetAsciiSurface(), nullptr);
    ASSERT_EQ(font.LoadUnicode(const_cast<uint8_t*>(pair.glyphs.data()), const_cast<uint8_t*>(pair.table.data())), 1);
    ASSERT_EQ(font.MakeSjisTexture(), 1);
    EXPECT_EQ(font.MakeSjisTexture(), 0) << "made already";
    ASSERT_NE(font.RegUChar(kCode), 0xFFFF);

    font.StartDraw();
    EXPECT_EQ(font.GetBatchTexture(), HY_FONT_HTSF_NONE);
    const int start = env_->GetEntryCount();
    struct Step {
        char kind;  // 'a' ASCII, 'u' Unicode
        unsigned short code;
        // Counted from start, not per step.
        int newEntries;
        // Quads in the current entry, beginning again at 1 when the texture changes.
        int units;
        int batch;
    };
    // 'A' opens entry 1 and 'B' joins it as unit 2. The switch to the glyph cache opens entry 2
    // with one unit, and going back to ASCII opens entry 3 instead of returning to entry 1, which
    // keeps the drawing order. Characters without a quad leave both counts alone.
    const Step steps[] = {
        {'a', 'A', 1, 1, HY_FONT_HTSF_ASCII}, {'a', 'B', 1, 2, HY_FONT_HTSF_ASCII},
        {'a', ' ', 1, 2, HY_FONT_HTSF_ASCII},  // no quad for a space
        {'u', kCode, 2, 1, HY_FONT_HTSF_CACHE}, {'u', kCode, 2, 2, HY_FONT_HTSF_CACHE},
        {'u', 0x1234, 2, 2, HY_FONT_HTSF_CACHE},  // not registered: no quad
        {'a', 'C', 3, 1, HY_FONT_HTSF_ASCII},
    };
    for (const Step& s : steps) {
        if (s.kind == 'a') {
            font.AsciiSetTextureVertexS((unsigned char)s.code, 4.0f, 4.0f, -10.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
        } else {
            font.UcodeSetTextureVertexS(s.code, 0, 8, 4.0f, 4.0f, -10.0f, 0xFFFFFFFFu, 1.0f, 1.0f);
        }
        EXPECT_EQ(env_->GetEntryCount() - start, s.newEntries) << s.code;
        EXPECT_EQ(unitsOfCurrentBatch(), s.units) << s.code;
        EXPECT_EQ(font.GetBatchTexture(), s.batch) << s.code;
        EXPECT_EQ(_hyPrimitiveGetCurrentWork()->state.texture,
                  (s.batch == HY_FONT_HTSF_ASCII ? font.GetAsciiSurface() : font.GetCacheSurface())->GetUnit());
        EXPECT_EQ(_hyPrimitiveGetCurrentWork()->state.kind, HY_PRIM_2D_TEXTURE);
    }
    HyFont::EndDraw();
}

TEST_F(HyFontDisplayTest, AsciiAtlasHoldsOnlyTheSetPixelsOfEachGlyph) {
    // Glyph n belongs to code n + 32, so the 96 slots run from 32 to 127. Slots left empty come
    // out clear.
    std::vector<Pixels> glyphs(96);
    glyphs['A' - 32] = cornerGlyph();
    glyphs[95] = Pixels(64, 1);
    const std::vector<uint8_t> ascii = asciiBlock(8, 8, 2, false, glyphs);
    HyFont font(const_cast<uint8_t*>(ascii.data()), nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(font.GetAsciiSurface(), nullptr);
    EXPECT_EQ(font.IsAsciiFontData(), 1);
    EXPECT_EQ(font.GetTexturesMade(), 1);
    EXPECT_EQ(font.GetAtlasWidth(), 128);
    // 96 glyphs at 16 to a row fill 6 rows, 48 texels, in an atlas 64 high.
    EXPECT_EQ(font.GetAtlasHeight(), 64);
    EXPECT_EQ(font.GetCacheSurface(), nullptr) << "no double-byte blocks";
    const std::vector<uint8_t> t = readTexture(font.GetAsciiSurface(), 128, 64);
    auto texel = [&](unsigned x, unsigned y) { return std::pair<int, int>(t[(y * 128 + x) * 2], t[(y * 128 + x) * 2 + 1]); };
    // Clear texels keep luminance 255, so alpha alone tells them from set ones.
    const std::pair<int, int> set{255, 255}, clear{255, 0};
    // 'A' is glyph 33: column 1, row 2 of 8 x 8 cells.
    EXPECT_EQ(texel(8, 16), set);
    EXPECT_EQ(texel(11, 19), set);
    EXPECT_EQ(texel(12, 16), clear);
    EXPECT_EQ(texel(8, 20), clear);
    EXPECT_EQ(texel(0, 0), clear);
    // Glyph 95 sits in column 15, row 5, so (127, 47) is its last texel.
    EXPECT_EQ(texel(127, 47), set) << "code 127, the last glyph";
    EXPECT_EQ(texel(127, 48), clear);

    KfTextureVertex q[4];
    // Vertices come as top left, bottom left, top right, bottom right. With scale 2 x 1, the right
    // edge is 10 + 8 * 2 = 26 and the bottom 20 + 8 = 28.
    EXPECT_EQ(font.CalcAsciiTextureVertexS('A', 10.0f, 20.0f, -5.0f, 0xFFFFFFFFu, 2.0f, 1.0f, q), HY_FONT_HTSF_ASCII);
    EXPECT_FLOAT_EQ(q[0].u, 8.0f / 128);
    EXPECT_FLOAT_EQ(q[0].v, 16.0f / 64);
    EXPECT_FLOAT_EQ(q[3].u, 16.0f / 128);
    EXPECT_FLOAT_EQ(q[3].v, 24.0f / 64);
    EXPECT_FLOAT_EQ(q[3].x, 26.0f);
    EXPECT_FLOAT_EQ(q[3].y, 28.0f);
    EXPECT_FLOAT_EQ(q[1].x, 10.0f);
    EXPECT_FLOAT_EQ(q[1].y, 28.0f);
    EXPECT_FLOAT_EQ(q[2].x, 26.0f);
    EXPECT_FLOAT_EQ(q[2].y, 20.0f);
    // Control codes, the space and codes above 127 yield no quad in a font that isn't extended.
    for (unsigned char code : {0, 31, 32, 128, 255}) {
        EXPECT_EQ(font.CalcAsciiTextureVertexS(code, 0, 0, 0, 0, 1, 1, q), -1) << int(code);
    }
}

TEST_F(HyFontDisplayTest, ProportionalAtlasPacksGlyphsByWidthAndDrawsOnlyTheirWidth) {
    // Bitmaps are full and 8 wide while the widths say 7, so the eighth column tells whether the
    // atlas cuts glyphs to their width.
    std::vector<Pixels> glyphs(224, Pixels(64, 1));
    std::vector<uint8_t> widths(224, 7);
    widths[0] = 3;  // the space
    const std::vector<uint8_t> ascii = asciiBlock(8, 8, 2, true, glyphs);
    const std::vector<uint8_t> width = widthBlock(widths);
    HyFont font(const_cast<uint8_t*>(ascii.data()), nullptr, nullptr, nullptr, const_cast<uint8_t*>(width.data()));
    ASSERT_NE(font.GetAsciiSurface(), nullptr);
    EXPECT_EQ(font.IsAsciiExtend(), 1);
    EXPECT_EQ(font.IsAsciiPropotional(), 1);
    EXPECT_EQ(font.GetAsciiPropotionalWidth(200), 7);
    // Row 0: the space (4 columns) and 15 glyphs of 8 columns = 124; the next wraps.
    const unsigned W = 128, H = font.GetAtlasHeight();
    EXPECT_EQ(H, 128u) << "14 rows of 9";
    // A rect is left, top, right, bottom in texture coordinates. Glyph 1 starts after the space's
    // 3 + 1 columns and ends at 4 + 7 = 11; glyph 16 is the first of row 1, at y = 9.
    const float* r1 = font.GetAsciiRect(1);
    const float* r16 = font.GetAsciiRect(16);
    ASSERT_TRUE(r1 && r16);
    EXPECT_FLOAT_EQ(r1[0], 4.0f / W);
    EXPECT_FLOAT_EQ(r1[2], 11.0f / W);
    EXPECT_FLOAT_EQ(r16[0], 0.0f);
    EXPECT_FLOAT_EQ(r16[1], 9.0f / H);
    EXPECT_FLOAT_EQ(r16[3], 17.0f / H);
    const std::vector<uint8_t> t = readTexture(font.GetAsciiSurface(), W, H);
    auto alpha = [&](unsigned x, unsigned y) { return int(t[(y * W + x) * 2 + 1]); };
    EXPECT_EQ(alpha(4, 0), 255) << "glyph 1, first column";
    EXPECT_EQ(alpha(10, 0), 255) << "glyph 1, column 6";
    EXPECT_EQ(alpha(11, 0), 0) << "glyph 1, column 7 lies past its width";
    EXPECT_EQ(alpha(0, 8), 0) << "the gap row between rows of glyphs";

    KfTextureVertex q[4];
    ASSERT_EQ(font.CalcAsciiTextureVertexS('!', 0.0f, 0.0f, -5.0f, 0xFFFFFFFFu, 1.0f, 1.0f, q), HY_FONT_HTSF_ASCII);
    EXPECT_FLOAT_EQ(q[3].x, 7.0f);
    EXPECT_FLOAT_EQ(q[0].u, r1[0]);
    EXPECT_FLOAT_EQ(q[3].u, r1[2]);
    EXPECT_EQ(font.CalcAsciiTextureVertexS(200, 0.0f, 0.0f, -5.0f, 0xFFFFFFFFu, 1.0f, 1.0f, q), HY_FONT_HTSF_ASCII)
        << "extended fonts draw codes 128-255";
}

TEST_F(HyFontDisplayTest, ReloadSendsTheGlyphCacheOnlyAfterChanges) {
    const Pair pair = unicodePair(8, 8, 2, {{kCode, cornerGlyph()}});
    HyFont font(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(font.LoadUnicode(const_cast<uint8_t*>(pair.glyphs.data()), const_cast<uint8_t*>(pair.table.data())), 1);
    ASSERT_EQ(font.MakeSjisTexture(), 1);
    const unsigned W = font.GetCacheWidth(), H = font.GetCacheHeight();
    // A new register starts out changed, so this sends the empty cache and clears the flag; what
    // follows then hinges on the registration alone.
    font.ReLoadFontTexture();
    font.RefreshFontHash();
    // The cast turns the failure value 0xFFFF into -1, so one comparison covers it.
    const int cell = short(font.RegUChar(kCode));
    ASSERT_GE(cell, 0);
    const unsigned x0 = HyFontRegister::CellColumn(cell) * 8, y0 = HyFontRegister::CellRow(cell) * 8;
    auto alphaAt = [&](const std::vector<uint8_t>& t, unsigned x, unsigned y) { return int(t[(y * W + x) * 2 + 1]); };
    EXPECT_EQ(alphaAt(readTexture(font.GetCacheSurface(), W, H), x0, y0), 0) << "not sent before the reload";
    font.ReLoadFontTexture();
    const std::vector<uint8_t> sent = readTexture(font.GetCacheSurface(), W, H);
    EXPECT_EQ(alphaAt(sent, x0, y0), 255);
    EXPECT_EQ(alphaAt(sent, x0 + 3, y0 + 3), 255);
    EXPECT_EQ(alphaAt(sent, x0 + 4, y0), 0);

    KfTextureVertex q[4];
    // Takes 5 columns from column 2: u runs from x0 + 2 to x0 + 7, and the quad ends at x = 1 + 5
    // * 2 = 11 and y = 2 + 8 * 3 = 26.
    ASSERT_EQ(font.CalcSjisTextureVertexRowS(kCode, 2, 5, 1.0f, 2.0f, 3.0f, 0xFFFFFFFFu, 2.0f, 3.0f, q,
                                             HY_FONT_KIND_UNICODE),
              HY_FONT_HTSF_CACHE);
    EXPECT_FLOAT_EQ(q[0].u, float(2 + x0) / W);
    EXPECT_FLOAT_EQ(q[3].u, float(7 + x0) / W);
    EXPECT_FLOAT_EQ(q[0].v, float(y0) / H);
    EXPECT_FLOAT_EQ(q[3].v, float(8 + y0) / H);
    EXPECT_FLOAT_EQ(q[3].x, 11.0f);
    EXPECT_FLOAT_EQ(q[3].y, 26.0f);
    EXPECT_FLOAT_EQ(q[3].z, 3.0f);
    // The code is registered as Unicode, so the same number as Shift-JIS finds no cell.
    EXPECT_EQ(font.CalcSjisTextureVertexRowS(kCode, 0, 8, 0, 0, 0, 0, 1, 1, q, HY_FONT_KIND_SJIS), -1);
}

TEST_F(HyFontDisplayTest, ServiceStopDeletesTheFontAndResetOnlyForgetsIt) {
    HyFont* font = HyStartFontService(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(font, nullptr);
    // Reset drops the service's pointer without deleting, which leaves the font to the caller; the
    // service calls below then report 0.
    EXPECT_EQ(HyResetFontService(), 0);
    EXPECT_EQ(HyGetFontService(), nullptr);
    EXPECT_EQ(HyFontServiceRefreshFont(), 0);
    EXPECT_EQ(HyFontServiceReloadTexture(), 0);
    HyFont* second = HyStartFontService(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NE(second, nullptr);
    EXPECT_EQ(HyGetFontService(), second);
    delete font;  // forgotten by the reset, still the caller's
    // Stop deletes the second font and returns null. TearDown() then stops a service that is
    // already stopped.
    EXPECT_EQ(HyStopFontService(), nullptr);
    EXPECT_EQ(HyGetFontService(), nullptr);
}

TEST_F(HyFontDisplayTest, DeletingAFontLeavesNoQueuedUploadOfItsCacheMemory) {
    ASSERT_EQ(HyTextureSystemSetLoadBackGroundEnable(1), 1);
    // Without copying, a queued upload refers to the font's own cache memory, so that memory has
    // to outlive the upload or the upload has to be withdrawn.
    HyTextureSystemSetLoadBackGroundCopy(0);
    const Pair pair = unicodePair(8, 8, 2, {{kCode, cornerGlyph()}});
    auto* font = new HyFont(nullptr, nullptr, nullptr, nullptr, nullptr);
    ASSERT_EQ(font->LoadUnicode(const_cast<uint8_t*>(pair.glyphs.data()), const_cast<uint8_t*>(pair.table.data())), 1);
    ASSERT_EQ(font->MakeSjisTexture(), 1);
    ASSERT_NE(font->GetCacheSurface()->GetUnit()->GetPendingMemory(), nullptr) << "upload queued over the cache memory";
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 1);
    // Deletion must drop the queued upload along with the memory; the server turning idle shows
    // that it did.
    delete font;
    EXPECT_EQ(HyTextureSystemGetServerBusy(), 0);
    HyTextureSystemSetLoadBackGroundEnable(0);
}

}  // namespace
