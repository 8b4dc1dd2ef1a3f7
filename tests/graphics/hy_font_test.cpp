/*
 * Checks the glyph register and the font on memory alone. The register hands out 128 cells to
 * character codes and protects those used in the current or previous frame, with RefreshFontHash()
 * marking the end of a frame. The font adds decoding, which takes a glyph's packed pixels from a
 * loaded block to texels in the cell it was given. Some tests load a block, register a code and
 * read the cell back; others feed damaged or unfitting blocks and expect a refusal that leaves a
 * working pair in place.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "graphics/hy_font.h"
#include "graphics/kf_varn/kf_notify.h"
#include "tests/graphics/font_blocks.h"
#include "tests/graphics/tex_dds_writer.h"

namespace {

using namespace fonttest;

// A register whose glyph decoding succeeds unless told otherwise.
class CountingRegister : public HyFontRegister {
public:
    // SetFont() calls this for a code that holds no cell yet, so the length of decoded counts the
    // decodes. Returning 0 plays a glyph that can't be decoded, and SetFont() then gives -1.
    int SetFontCg(int cell, unsigned short code, unsigned short) override {
        decoded.push_back({cell, code});
        return accept;
    }
    std::vector<std::pair<int, unsigned short>> decoded;
    int accept = 1;
};

TEST(HyFontRegisterTest, StartsWithEveryCellFreeAndChanged) {
    CountingRegister r;
    EXPECT_EQ(r.GetTypeTag(), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(r.GetFreeCount(), 128);
    EXPECT_EQ(r.IsChanged(), 1);
    // Code 0 isn't held either, so a free cell can't pass for one holding code 0.
    EXPECT_EQ(r.GetFont(0, 1), -1);
    r.RefreshFontHash();
    EXPECT_EQ(r.IsChanged(), 0);
}

TEST(HyFontRegisterTest, The129thGlyphOfAFrameIsRefusedAndCellsComeBackTwoFramesLater) {
    CountingRegister r;
    std::set<int> cells;
    // Takes all 128 cells in one frame; the set proves that no cell was given twice.
    for (unsigned short code = 1; code <= 128; ++code) {
        const int cell = r.SetFont(code, 1);
        ASSERT_GE(cell, 0) << code;
        cells.insert(cell);
        EXPECT_EQ(r.GetFont(code, 1), cell);
    }
    EXPECT_EQ(cells.size(), 128u);
    // Every cell is in use this frame, so the request fails without a decode and the count stays
    // at 128.
    EXPECT_EQ(r.SetFont(500, 1), -1);
    EXPECT_EQ(r.decoded.size(), 128u);
    // A glyph already held is found again without decoding.
    EXPECT_EQ(r.SetFont(7, 1), r.GetFont(7, 1));
    EXPECT_EQ(r.decoded.size(), 128u);

    r.RefreshFontHash();  // end of frame N
    EXPECT_EQ(r.SetFont(501, 1), -1) << "frame N + 1 still protects frame N";
    EXPECT_GE(r.SetFont(9, 1), 0);  // used again in frame N + 1
    r.RefreshFontHash();  // end of frame N + 1

    // Two refreshes after their last use, the cells of frame N are free to take, while code 9's
    // cell is still held by its use in frame N + 1. That leaves 128 - 1 = 127.
    const int cell9 = r.GetFont(9, 1);
    int refilled = 0;
    // The range offers 200 codes, more than there are cells, so the loop ends at the break as long
    // as the limit holds.
    for (unsigned short code = 1000; code < 1200; ++code) {
        if (r.SetFont(code, 1) < 0) {
            break;
        }
        ++refilled;
    }
    EXPECT_EQ(refilled, 127) << "every cell but the one used in frame N + 1";
    EXPECT_EQ(r.GetFont(9, 1), cell9);
    EXPECT_EQ(r.GetFont(7, 1), -1);
    EXPECT_EQ(r.IsChanged(), 1);
}

TEST(HyFontRegisterTest, KindsAreSeparateAndAFailedDecodeChangesNothing) {
    CountingRegister r;
    // The kind is part of the key: 0x8140 gets one cell as Shift-JIS (0) and another as Unicode
    // (1).
    const int sjis = r.SetFont(0x8140, 0);
    const int uni = r.SetFont(0x8140, 1);
    ASSERT_GE(sjis, 0);
    ASSERT_GE(uni, 0);
    EXPECT_NE(sjis, uni);
    // Clears the change flag, so a failed decode that set it would show.
    r.RefreshFontHash();
    const int freeBefore = r.GetFreeCount();
    r.accept = 0;
    EXPECT_EQ(r.SetFont(42, 1), -1);
    EXPECT_EQ(r.GetFont(42, 1), -1);
    EXPECT_EQ(r.IsChanged(), 0);
    // A failed attempt must cost no cell, or codes that can't be decoded would use up the cache.
    EXPECT_EQ(r.GetFreeCount(), freeBefore);
    EXPECT_EQ(r.GetFont(0x8140, 0), sjis);
}

TEST(HyFontRegisterTest, CellPlaceTakesColumnFromOddBitsAndRowFromEvenBits) {
    // Three odd bits give 8 columns and four even bits give 16 rows. 0x46 is 1000110 in binary:
    // bit 1 is the one odd bit set, giving column 1, and even bits 2 and 6 give row 2 + 8 = 10.
    const struct {
        int cell, column, row;
    } cases[] = {{0, 0, 0}, {1, 0, 1}, {2, 1, 0}, {0x2A, 7, 0}, {0x55, 0, 15}, {0x7F, 7, 15}, {0x46, 1, 10}};
    for (const auto& c : cases) {
        EXPECT_EQ(HyFontRegister::CellColumn(c.cell), c.column) << c.cell;
        EXPECT_EQ(HyFontRegister::CellRow(c.cell), c.row) << c.cell;
    }
}

// A font over a Unicode pair with its glyph cache memory (no texture system is
// running here, so only the memory exists).
struct UnicodeFont {
    // Works on its own copy of the pair, declared before the font and so destroyed after it, since
    // a font can hold addresses inside its blocks.
    explicit UnicodeFont(const Pair& pair) : blocks(pair), font(nullptr, nullptr, nullptr, nullptr, nullptr) {
        loaded = font.LoadUnicode(blocks.glyphs.data(), blocks.table.data(), unsigned(blocks.glyphs.size()),
                                  unsigned(blocks.table.size()));
        // Comes after the load, which sets the cell edge that the cache size follows.
        font.MakeSjisTexture();
    }
    // Texel (r, x) of the cell holding code.
    uint16_t texel(unsigned short code, unsigned r, unsigned x) const {
        // Needs a registered code, as GetFont() gives -1 for others. The index is the cell's top
        // row plus r, times the cache width, plus the cell's left column plus x.
        const int cell = font.GetFont(code, HY_FONT_KIND_UNICODE);
        const unsigned c = font.GetCellEdge();
        return font.GetCacheTexels()[(HyFontRegister::CellRow(cell) * c + r) * font.GetCacheWidth() +
                                     HyFontRegister::CellColumn(cell) * c + x];
    }
    Pair blocks;
    HyFont font;
    int loaded = 0;
};

TEST(HyFontTest, EachPixelCodeDecodesToItsTexels) {
    struct Case {
        uint32_t code;
        Pixels pixels;  // one row of 8
        std::vector<uint16_t> texels;
    };
    // Pixel value 0 becomes 0x00FF, not 0, under the codes whose texels are white.
    const uint16_t clear = 0x00FF;
    // Code 2 is on or off. Code 4 takes 0-3 through clear, 5, 9, 15; code 8 takes n from 1 to 6 to
    // 2n + 1, so 3 gives 7; code 16 keeps the value. Codes 5 and 17 carry intensity and alpha
    // apart: under 5, 0x9 is binary 1001, so intensity 2 becomes 9 and alpha 1 becomes 5.
    const std::vector<Case> cases = {
        {2, {1, 0, 0, 0, 1, 1, 0, 1}, {whiteTexel(15), clear, clear, clear, whiteTexel(15), whiteTexel(15), clear,
                                       whiteTexel(15)}},
        {4, {0, 1, 2, 3, 3, 2, 1, 0}, {clear, whiteTexel(5), whiteTexel(9), whiteTexel(15), whiteTexel(15),
                                       whiteTexel(9), whiteTexel(5), clear}},
        {8, {0, 1, 2, 3, 4, 5, 6, 0xF}, {clear, whiteTexel(3), whiteTexel(5), whiteTexel(7), whiteTexel(9),
                                         whiteTexel(11), whiteTexel(13), whiteTexel(15)}},
        {16, {0, 1, 7, 8, 9, 14, 15, 3}, {clear, whiteTexel(1), whiteTexel(7), whiteTexel(8), whiteTexel(9),
                                          whiteTexel(14), whiteTexel(15), whiteTexel(3)}},
        // Bits 3-2 intensity, bits 1-0 alpha, each through 0, 5, 9, 15.
        {5, {0x0, 0xF, 0x4, 0x1, 0x9, 0x6, 0xC, 0x3}, {grayTexel(0, 0), grayTexel(15, 15), grayTexel(5, 0),
                                                       grayTexel(0, 5), grayTexel(9, 5), grayTexel(5, 9),
                                                       grayTexel(15, 0), grayTexel(0, 15)}},
        // Low nibble intensity, high nibble alpha.
        {17, {0x00, 0xF0, 0x0F, 0x12, 0xA5, 0xFF, 0x3C, 0x81}, {grayTexel(0, 0), grayTexel(0, 15), grayTexel(15, 0),
                                                                grayTexel(2, 1), grayTexel(5, 10), grayTexel(15, 15),
                                                                grayTexel(12, 3), grayTexel(1, 8)}},
    };
    for (const Case& c : cases) {
        // Two rows: the second is the first reversed, so the bit stream must run on across rows.
        Pixels px = c.pixels;
        px.insert(px.end(), c.pixels.rbegin(), c.pixels.rend());
        UnicodeFont f(unicodePair(8, 2, c.code, {{0x4E00, px}}));
        ASSERT_EQ(f.loaded, 1) << c.code;
        ASSERT_NE(f.font.GetCacheTexels(), nullptr);
        ASSERT_NE(f.font.RegUChar(0x4E00), 0xFFFF) << c.code;
        for (unsigned x = 0; x < 8; ++x) {
            EXPECT_EQ(f.texel(0x4E00, 0, x), c.texels[x]) << "code " << c.code << " x " << x;
            // Row 1 is mirrored, so column 0 must match the last entry, texels[7].
            EXPECT_EQ(f.texel(0x4E00, 1, x), c.texels[7 - x]) << "code " << c.code << " row 1 x " << x;
        }
    }
}

TEST(HyFontTest, GlyphsFillTheirOwnCellsOnly) {
    Pixels full(8 * 8, 1);
    // The block holds 0x42 too, but it is never registered: 8 * 8 = 64 set texels in the whole
    // cache show that nothing spilled and that loading alone decodes nothing.
    UnicodeFont f(unicodePair(8, 8, 2, {{0x41, full}, {0x42, full}}));
    ASSERT_EQ(f.loaded, 1);
    ASSERT_NE(f.font.RegUChar(0x41), 0xFFFF);
    int set = 0;
    const uint16_t* t = f.font.GetCacheTexels();
    for (unsigned i = 0; i < unsigned(f.font.GetCacheWidth()) * f.font.GetCacheHeight(); ++i) {
        set += t[i] == whiteTexel(15);
    }
    EXPECT_EQ(set, 64);
    EXPECT_EQ(f.texel(0x41, 7, 7), whiteTexel(15));
}

TEST(HyFontTest, GlyphSizeSetsTheCellEdgeAndCacheSize) {
    // A 24 x 22 glyph gets a cell edge of 32, and 8 columns by 16 rows of such cells make 256 x
    // 512.
    UnicodeFont f(unicodePair(24, 22, 2, {{0x3042, {}}}));
    ASSERT_EQ(f.loaded, 1);
    EXPECT_EQ(f.font.GetCellEdge(), 32);
    EXPECT_EQ(f.font.GetCacheWidth(), 256);
    EXPECT_EQ(f.font.GetCacheHeight(), 512);
    EXPECT_EQ(f.font.GetGlyphWidth(), 24);
    EXPECT_EQ(f.font.GetGlyphHeight(), 22);
}

TEST(HyFontTest, IdeographicSpaceAndUnknownCodesRegisterNothing) {
    // 0x3000 has a full glyph in the block, so it is the code itself that is passed over, not a
    // missing entry.
    UnicodeFont f(unicodePair(8, 8, 2, {{0x3000, Pixels(64, 1)}, {0x3001, Pixels(64, 1)}}));
    ASSERT_EQ(f.loaded, 1);
    f.font.RefreshFontHash();
    // RegUChar() gives back the code for a space that needs no cell, 0xFFFF for a code not in the
    // table and a cell number for a glyph it registered.
    EXPECT_EQ(f.font.RegUChar(0x3000), 0x3000);
    EXPECT_EQ(f.font.GetFont(0x3000, HY_FONT_KIND_UNICODE), -1);
    EXPECT_EQ(f.font.IsChanged(), 0);
    EXPECT_EQ(f.font.RegUChar(0x3002), 0xFFFF) << "not in the table";
    EXPECT_EQ(f.font.IsChanged(), 0);
    EXPECT_NE(f.font.RegUChar(0x3001), 0xFFFF);
    HyFont empty(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(empty.RegUChar(0x3001), 0x3001) << "without a Unicode pair the code comes back";
}

TEST(HyFontTest, ColourIndexOutsideThePaletteSelectsZeroAndTintsTheQuadColour) {
    HyFont font(nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_TRUE(font.TestStatus(IZ_STATUS_READY));
    // Indices 16 and -1 select 0, which turns white to black and leaves alpha alone. Index 1 lets
    // just the lowest byte of 0xFF804020 through, with 0x20 coming out as 0x1F, while 0xFF under
    // index 7 stays 0xFF.
    const struct {
        int index;
        int selected;
        unsigned colour, expected;
    } cases[] = {
        {7, 7, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0, 0, 0xFFFFFFFFu, 0xFF000000u}, {16, 0, 0xFFFFFFFFu, 0xFF000000u},
        {-1, 0, 0xFFFFFFFFu, 0xFF000000u}, {15, 15, 0x80FFFFFFu, 0x7F767676u}, {1, 1, 0xFF804020u, 0xFF00001Fu},
    };
    for (const auto& c : cases) {
        font.Color(c.index);
        EXPECT_EQ(font.GetColorIndex(), c.selected) << c.index;
        EXPECT_EQ(font.QuadColour(c.colour), c.expected) << c.index;
    }
}

TEST(HyFontTest, ShiftJisGroupsAndGaijiTableFindTheirGlyphs) {
    const unsigned w = 8, h = 8;
    std::vector<Pixels> first(3);
    first[1] = Pixels(64, 1);
    const std::vector<uint8_t> sjis = sjisBlock(w, h, 2, first, Pixels(64, 1), Pixels(64, 1));
    const Pair gaiji = gaijiPair(w, h, 2, {{0xF040, Pixels(64, 1)}, {0xF041, {}}});
    HyFont font(nullptr, const_cast<uint8_t*>(sjis.data()), const_cast<uint8_t*>(gaiji.glyphs.data()),
                const_cast<uint8_t*>(gaiji.table.data()), nullptr);
    const uint8_t* base = sjis.data();
    const size_t g = glyphBytes(w, h, 2);
    // Glyphs start 32 bytes in. The first group has 3, so the second (0x8890) begins at 3 * g and
    // the third (0x9040), one glyph later, at 4 * g. 0x8240 is one lead byte past 0x8140, which
    // counts as 192 glyphs: trail bytes 0x40 to 0xFF.
    EXPECT_EQ(font.GetFntAddr(0x8140), base + 32);
    EXPECT_EQ(font.GetFntAddr(0x8141), base + 32 + g);
    EXPECT_EQ(font.GetFntAddr(0x8240), base + 32 + 192 * g);
    EXPECT_EQ(font.GetFntAddr(0x8890), base + 32 + 3 * g);
    EXPECT_EQ(font.GetFntAddr(0x9040), base + 32 + 4 * g);
    // Gaiji codes are looked up in their table, not computed, so 0xF042, which isn't listed, has
    // no address.
    EXPECT_EQ(font.GetFntAddr(0xF040), gaiji.glyphs.data() + 32);
    EXPECT_EQ(font.GetFntAddr(0xF041), gaiji.glyphs.data() + 32 + g);
    EXPECT_EQ(font.GetFntAddr(0xF042), nullptr);
    EXPECT_EQ(font.GetUFntAddr(0x8140), nullptr);

    ASSERT_NE(font.GetCacheTexels(), nullptr) << "a Shift-JIS block makes the glyph cache memory";
    const int cell = short(font.RegWChar(0x8141));
    ASSERT_GE(cell, 0);
    EXPECT_EQ(font.GetFont(0x8141, HY_FONT_KIND_SJIS), cell);
    EXPECT_EQ(short(font.RegWChar(0xF042)), -1);
    EXPECT_GE(short(font.RegWChar(0xF040)), 0);
}

TEST(HyFontTest, ProportionalWidthsNeedTheirTagAndCoverOnlyTheFontsCodes) {
    std::vector<uint8_t> widths(96);
    for (unsigned i = 0; i < 96; ++i) {
        // Widths run from 1 to 7, so a result of 8 below means the fixed width was used. 'A' is
        // entry 33: 1 + 33 % 7 = 6.
        widths[i] = uint8_t(1 + i % 7);
    }
    std::vector<uint8_t> block = widthBlock(widths);
    std::vector<uint8_t> ascii = asciiBlock(8, 10, 2, false, {});
    HyFont font(ascii.data(), nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(font.IsAsciiFontData(), 1);
    EXPECT_EQ(font.IsAsciiPropotional(), 0);
    EXPECT_EQ(font.GetAsciiPropotionalWidth('A'), 8);
    EXPECT_EQ(font.LoadPropotional(block.data()), 1);
    EXPECT_EQ(font.IsAsciiPropotional(), 1);
    EXPECT_EQ(font.GetAsciiPropotionalWidth('A'), widths['A' - 32]);
    EXPECT_EQ(font.GetAsciiPropotionalWidth(127), widths[95]);
    EXPECT_EQ(font.GetAsciiPropotionalWidth(128), 8) << "outside a non-extended font: the fixed width";
    EXPECT_EQ(font.GetAsciiPropotionalWidth(10), 8);
    // Breaking the tag makes the load fail, and the widths loaded before go with it: the font
    // falls back to the fixed width.
    block[0] = 'X';
    EXPECT_EQ(font.LoadPropotional(block.data()), 0);
    EXPECT_EQ(font.IsAsciiPropotional(), 0);
    EXPECT_EQ(font.GetAsciiPropotionalWidth('A'), 8);
}

TEST(HyFontTest, UnimplementedDrawingFormsReport119) {
    HyFont font(nullptr, nullptr, nullptr, nullptr, nullptr);
    void (HyFont::*const calls[])() = {
        &HyFont::RegDrawS,       &HyFont::UnicodeRegDrawRS, &HyFont::UnicodeRegDrawLS, &HyFont::UnicodeRegDrawS,
        &HyFont::UnicodeRegDrawR, &HyFont::UnicodeRegDrawL, &HyFont::UnicodeRegDraw,   &HyFont::SjisRegDrawRS,
        &HyFont::SjisRegDrawLS,  &HyFont::SjisRegDrawS,     &HyFont::SjisRegDrawR,     &HyFont::SjisRegDrawL,
        &HyFont::SjisRegDraw,    &HyFont::DrawUCharRawS,    &HyFont::DrawWCharRawS,    &HyFont::DrawCharS,
    };
    for (auto call : calls) {
        // The return value serves as a running count. A rise of exactly one proves that this call
        // reported; the code alone could be left over from the call before.
        const int before = _hyNotifyGetLast(nullptr, nullptr);
        (font.*call)();
        int code = 0;
        EXPECT_EQ(_hyNotifyGetLast(nullptr, &code), before + 1);
        EXPECT_EQ(code, 119);
    }
}

// Corrupt blocks: the table lies at the end of a guarded mapping, so any
// read past it faults.
struct Corruption {
    const char* name;
    // Edits a sound pair in place, before it is copied into guarded memory.
    void (*apply)(Pair& p);
    // False passes HY_FONT_SIZE_UNKNOWN for the table, so the damage has to be found from the
    // blocks' own fields.
    bool tableSizeGiven;
};

TEST(HyFontTest, CorruptUnicodeBlocksAreRefusedWithoutReadingOutside) {
    // 65, 72 and 79 all leave 2 when divided by 7, the bucket count, so the three share one run,
    // in the bucket whose start the first case damages.
    const Chars chars = {{0x41, Pixels(64, 1)}, {0x48, Pixels(64, 1)}, {0x4F, {}}};
    // In the table, byte 16 holds the bucket count and byte 20 the entry bytes. Entries are 8
    // bytes, code then glyph offset, and start at 24 + 4 * 7 = 52, behind seven 4-byte bucket
    // starts. Entry bytes equal to the whole table size therefore reach past its end.
    const Corruption cases[] = {
        {"bucket start past the entries", [](Pair& p) { put32(p.table, bucketStartAt(2), 999); }, true},
        {"bucket run without its end",
         [](Pair& p) {
             // Fill every {0, 0} terminator so runs reach the table's end.
             for (size_t at = 24 + 4 * 7; at + 8 <= p.table.size(); at += 8) {
                 if (p.table[at] == 0 && p.table[at + 4] == 0) {
                     put32(p.table, at, 0x7777);
                     put32(p.table, at + 4, 16);
                 }
             }
         },
         true},
        {"entry bytes past the table size",
         [](Pair& p) { put32(p.table, 20, uint32_t(p.table.size())); }, true},
        {"bucket table past the table size", [](Pair& p) { put32(p.table, 8, 0x10000); }, true},
        {"no buckets", [](Pair& p) { put32(p.table, 16, 0); }, false},
        {"glyph offset past the glyph block", [](Pair& p) { put32(p.table, 24 + 4 * 7 + 4, 0x4000); }, true},
        {"pixel code outside the list", [](Pair& p) { put32(p.glyphs, 28, 3); }, false},
        {"glyph larger than a cell may be", [](Pair& p) { put16(p.glyphs, 18, 300); }, false},
    };
    for (const Corruption& c : cases) {
        Pair good = unicodePair(8, 8, 2, chars);
        UnicodeFont f(good);
        ASSERT_EQ(f.loaded, 1);
        // Taken before the bad load: the same pointer afterwards proves that lookups still go
        // through the old pair.
        const uint8_t* before = f.font.GetUFntAddr(0x48);
        ASSERT_NE(before, nullptr);

        Pair bad = good;
        c.apply(bad);
        textest::GuardedBytes table(bad.table);
        textest::GuardedBytes glyphs(bad.glyphs);
        ASSERT_TRUE(table.ok() && glyphs.ok());
        const unsigned tableSize = c.tableSizeGiven ? table.size() : HY_FONT_SIZE_UNKNOWN;
        EXPECT_EQ(f.font.LoadUnicode(glyphs.data(), table.data(), glyphs.size(), tableSize), 0) << c.name;
        EXPECT_EQ(f.font.GetUFntAddr(0x48), before) << c.name << ": the loaded pair stays";
    }
}

TEST(HyFontTest, GaijiTableWhoseEntriesPassItsSizeIsRefused) {
    const Pair good = gaijiPair(8, 8, 2, {{0xF040, Pixels(64, 1)}});
    HyFont font(nullptr, nullptr, nullptr, nullptr, nullptr);
    Pair bad = good;
    // Claims 1000 entries of 8 bytes in a table built for one character.
    put32(bad.table, 4, 8 * 1000);
    textest::GuardedBytes table(bad.table);
    ASSERT_TRUE(table.ok());
    EXPECT_EQ(font.LoadGaiji(const_cast<uint8_t*>(good.glyphs.data()), table.data(), unsigned(good.glyphs.size()),
                             table.size()),
              0);
    // Here the table's size is sound, and the first entry's glyph offset, at byte 20, is what
    // points outside.
    Pair far = good;
    put32(far.table, 20, 0x100000);
    EXPECT_EQ(font.LoadGaiji(const_cast<uint8_t*>(good.glyphs.data()), far.table.data(), unsigned(good.glyphs.size()),
                             unsigned(far.table.size())),
              0)
        << "glyph offset past the glyph block";
    // Neither refusal left a usable entry behind, and neither stops the good pair from loading
    // next.
    EXPECT_EQ(font.GetFntAddr(0xF040), nullptr);
    EXPECT_EQ(font.LoadGaiji(const_cast<uint8_t*>(good.glyphs.data()), const_cast<uint8_t*>(good.table.data()),
                             unsigned(good.glyphs.size()), unsigned(good.table.size())),
              1);
    EXPECT_EQ(font.GetFntAddr(0xF040), good.glyphs.data() + 32);
}

TEST(HyFontTest, AGlyphSizeThatDoesNotFitTheMadeCacheIsRefused) {
    UnicodeFont f(unicodePair(8, 8, 2, {{0x41, Pixels(64, 1)}}));
    ASSERT_EQ(f.loaded, 1);
    // The cache was made for 8-texel cells and this glyph needs an edge of 32. The load is refused
    // rather than the cache remade, so the edge and the old glyphs stay.
    const Pair bigger = unicodePair(24, 22, 2, {{0x42, {}}});
    EXPECT_EQ(f.font.LoadUnicode(const_cast<uint8_t*>(bigger.glyphs.data()), const_cast<uint8_t*>(bigger.table.data())),
              0);
    EXPECT_EQ(f.font.GetCellEdge(), 8);
    EXPECT_NE(f.font.GetUFntAddr(0x41), nullptr);
}

}  // namespace
