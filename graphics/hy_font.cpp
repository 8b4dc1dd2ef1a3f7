/*
 * Turns blocks of packed glyph pixels into two luminance-alpha textures and draws characters as
 * textured quads from them. ASCII glyphs are decoded once into a fixed atlas, while Shift-JIS,
 * gaiji and Unicode glyphs are decoded on demand into a cache of equal cells that are recycled by
 * age. The Load methods set the geometry, and the textures are then built from it. For cached
 * characters, register the glyph, reload the texture, draw between StartDraw and EndDraw, and
 * refresh last, since refreshing clears the change flag that the reload tests. One shared instance
 * sits behind the service functions.
 */
#include "graphics/hy_font.h"

#include <cstring>
#include <new>

#include "graphics/hy_prim_low.h"
#include "graphics/hy_texture.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/varn/hy_texsystem_varn.h"
#include "graphics/varn/hy_texunit_varn.h"
#include "system/iz_const.h"

namespace {

constexpr int NOTIFY_LEVEL = 3;
constexpr int CODE_NOT_IMPLEMENTED = 119;
constexpr unsigned DDS_HEADER_SIZE = 128;
constexpr unsigned SURFACE_FORMAT = 0x2002;
// Cell edges and ASCII glyph sizes past these make textures no GL takes.
constexpr unsigned CELL_EDGE_MAX = 256;
constexpr unsigned ASCII_SIZE_MAX = 64;
constexpr unsigned ATLAS_HEIGHT_MAX = 8192;
// Alpha 0 with full luminance rather than all zero, so that filtering between a lit texel and an
// empty one changes only the alpha and leaves no dark fringe.
constexpr uint16_t TEXEL_CLEAR = 0x00FF;
constexpr uint32_t TAG_HFPR = IzMakeTypeTag('H', 'F', 'P', 'R');

// The texture memory header of both font textures: a DDS header for 16-bit
// luminance-alpha texels; height and width are filled per texture.
constexpr uint32_t fontDDSheader[32] = {
    0x20534444u, 124, 0x1007, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    0, 0, 0, 32, 0x20001, 0, 16, 0xFF, 0, 0, 0xFF00, 0x1002, 0, 0, 0, 0,
};
// 32 words of 4 bytes make the 128 bytes by which the texel data is offset in both texture
// memories.
static_assert(sizeof(fontDDSheader) == DDS_HEADER_SIZE);

// Intensity level v (0-15) as a texel of full luminance and alpha 17v.
constexpr uint16_t _pal_white_tbl[16] = {0x00FF, 0x11FF, 0x22FF, 0x33FF, 0x44FF, 0x55FF, 0x66FF, 0x77FF,
                                         0x88FF, 0x99FF, 0xAAFF, 0xBBFF, 0xCCFF, 0xDDFF, 0xEEFF, 0xFFFF};
// Intensity as luminance and alpha as the high byte, ored together.
constexpr uint16_t _pal_gray_tbl[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                                        0x88, 0x99, 0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF};
constexpr uint16_t _pal_white_tbl2[16] = {0x0000, 0x1100, 0x2200, 0x3300, 0x4400, 0x5500, 0x6600, 0x7700,
                                          0x8800, 0x9900, 0xAA00, 0xBB00, 0xCC00, 0xDD00, 0xEE00, 0xFF00};

// Vertex colours of the 16 colour indices (ARGB).
constexpr uint32_t _v_col_tbl[16] = {0xFF000000, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF, 0xFF00FF00, 0xFF00FFFF,
                                     0xFFFFFF00, 0xFFFFFFFF, 0xFF000000, 0xFF000077, 0xFF770000, 0xFF770077,
                                     0xFF007700, 0xFF007777, 0xFF777700, 0xFF777777};

// Owns the one font of the service and is what HyStopFontService deletes. The serving pointer
// below is a second reference to the same object, set only once that font reports ready.
HyFont* _hy_font_created = nullptr;
HyFont* _hy_font_serving = nullptr;

// The font blocks are plain bytes, so fields are copied out with memcpy, which needs no alignment.
// The value is taken in the byte order of the machine.
uint16_t _read16(const uint8_t* block, unsigned offset) {
    uint16_t v;
    std::memcpy(&v, block + offset, sizeof(v));
    return v;
}

uint32_t _read32(const uint8_t* block, unsigned offset) {
    uint32_t v;
    std::memcpy(&v, block + offset, sizeof(v));
    return v;
}

// Smallest power of two that is not below v: 20 gives 32, 32 stays 32, and 0 gives 1.
unsigned _p2(unsigned v) {
    unsigned p = 1;
    while (p < v) {
        p <<= 1;
    }
    return p;
}

// Bits per pixel of a pixel code; 0 for a code without a decoding.
unsigned _bitsPerPixel(uint32_t code) {
    switch (code) {
    case 2: return 1;
    case 4: return 2;
    case 5:
    case 8:
    case 16: return 4;
    case 17: return 8;
    default: return 0;
    }
}

// These codes store only an intensity, which becomes the alpha of a white texel. Codes 5 and 17
// store luminance and alpha separately and go through _grayTexel.
bool _isIntensityCode(uint32_t code) { return code == 2 || code == 4 || code == 8 || code == 16; }

// Reads pixels of a glyph image as one bit stream, high bits first.
struct BitReader {
    // The source is not bounded here. The caller must know that the block holds all the pixels it
    // is going to read.
    const uint8_t* src;
    unsigned bit;

    // The position runs on from pixel to pixel and from row to row without padding. A caller must
    // therefore read each pixel in turn, even one it is not going to draw, or all later pixels
    // shift.
    unsigned read(unsigned bits) {
        unsigned v = 0;
        for (unsigned i = 0; i < bits; ++i) {
            const unsigned byte = src[bit >> 3];
            v = (v << 1) | ((byte >> (7 - (bit & 7))) & 1u);
            ++bit;
        }
        return v;
    }
};

// Intensity level 0-15 of a pixel of an intensity-only code.
unsigned _intensityLevel(uint32_t code, unsigned v) {
    switch (code) {
    case 2: return v ? 15 : 0;
    case 4: return HyFont::_g4Img2Tex((unsigned char)v);
    // A pixel of code 8 takes four bits in the stream, but only the lower three select the level.
    case 8: return HyFont::_g8Img2Tex((unsigned char)(v & 7));
    default: return v & 15;
    }
}

// Luminance-alpha texel of a pixel of code 5 or 17.
uint16_t _grayTexel(uint32_t code, unsigned v) {
    if (code == 5) {
        return uint16_t(_pal_gray_tbl[HyFont::_g4Img2Tex((unsigned char)((v >> 2) & 3))] |
                        _pal_white_tbl2[HyFont::_g4Img2Tex((unsigned char)(v & 3))]);
    }
    return uint16_t(_pal_gray_tbl[v & 15] | _pal_white_tbl2[(v >> 4) & 15]);
}

// The index counts texels, not bytes. The memcpy stores the two bytes without asking for an
// aligned address.
void _putTexel(uint8_t* texels, size_t index, uint16_t texel) { std::memcpy(texels + index * 2, &texel, 2); }

// Copies the template, then patches the two fields that differ per texture: height at byte 12 and
// width at byte 16, in that order.
void _writeHeader(uint8_t* memory, unsigned width, unsigned height) {
    std::memcpy(memory, fontDDSheader, DDS_HEADER_SIZE);
    const uint32_t h = height, w = width;
    std::memcpy(memory + 12, &h, 4);
    std::memcpy(memory + 16, &w, 4);
}

// Containers go through the object manager; one made without a manager was never registered.
void _destroySurface(HyTextureSurface* surface) {
    if (surface == nullptr) {
        return;
    }
    if (surface->GetObjectManager()) {
        surface->Destroy();
    } else {
        delete surface;
    }
}

// A surface over font texture memory; null (and nothing left) when it failed.
HyTextureSurface* _makeSurface(unsigned width, unsigned height, const uint8_t* memory) {
    auto* surface = new (std::nothrow) HyTextureSurface(width, height, SURFACE_FORMAT, memory);
    // A surface can be allocated and still fail in its constructor, so the error status is tested
    // too. Callers then need only a null test.
    if (surface && surface->TestStatus(IZ_STATUS_ERROR)) {
        _destroySurface(surface);
        surface = nullptr;
    }
    return surface;
}

}  // namespace

HyFontRegister::HyFontRegister() { InitFont(); }

HyFontRegister::~HyFontRegister() = default;

// Deals the cells out in chains of four, so bucket b starts with cells 4b to 4b+3. Both marks
// start at the head, which makes each cell free for use at once.
void HyFontRegister::InitFont() {
    for (int i = 0; i < HY_FONT_CELL_NUM; ++i) {
        m_cells[i].number = uint16_t(i);
        m_cells[i].code = 0;
        m_cells[i].kind = 0;
        // Every fourth cell ends a chain: cell 3 has no successor, and cell 4 is the head of
        // bucket 1.
        m_cells[i].next = (i % 4 == 3) ? nullptr : &m_cells[i + 1];
    }
    for (int b = 0; b < HY_FONT_BUCKET_NUM; ++b) {
        HyFontCell* first = &m_cells[4 * b];
        m_buckets[b].head = first;
        m_buckets[b].firstMark = first;
        m_buckets[b].secondMark = first;
    }
    // Marks the cache texture as needing an upload, although no glyph has been decoded yet.
    m_changed = 1;
}

// Lookup only: it neither decodes a missing glyph nor moves the cell to the front. Drawing a glyph
// thus does not protect its cell from being recycled; only SetFont does that.
int HyFontRegister::GetFont(unsigned short code, unsigned short kind) const {
    for (const HyFontCell* c = m_buckets[code % HY_FONT_BUCKET_NUM].head; c; c = c->next) {
        if (c->code == code && c->kind == kind) {
            return c->number;
        }
    }
    return -1;
}

// Finds or makes the cell of a glyph and moves it to the head of its bucket. Each chain is
// therefore ordered from the latest use to the oldest. Cells ahead of firstMark were used since
// the last refresh, those from there up to secondMark in the period before, and those from
// secondMark on may be recycled. Returns -1 when no cell is free or the glyph cannot be decoded.
int HyFontRegister::SetFont(unsigned short code, unsigned short kind) {
    const int target = code % HY_FONT_BUCKET_NUM;
    HyFontCell* cell = nullptr;
    int home = target;
    for (HyFontCell* c = m_buckets[target].head; c; c = c->next) {
        if (c->code == code && c->kind == kind) {
            cell = c;
            break;
        }
    }
    if (cell == nullptr) {
        int b = target;
        // The bucket of the code may have no cell old enough, so the following buckets are tried
        // in a circle. Coming back to the start means that all cells were used within the last two
        // periods.
        while (m_buckets[b].secondMark == nullptr) {
            b = (b + 1) % HY_FONT_BUCKET_NUM;
            if (b == target) {
                return -1;
            }
        }
        cell = m_buckets[b].secondMark;
        // The tail of the chain is the cell unused for the longest time, so it is the one given
        // up.
        while (cell->next) {
            cell = cell->next;
        }
        home = b;
        // Decoding comes before the cell is relabelled. When the glyph is missing, SetFontCg
        // returns without writing a texel, and the cell goes on serving its old character.
        if (!SetFontCg(cell->number, code, kind)) {
            return -1;
        }
        cell->code = code;
        cell->kind = kind;
        m_changed = 1;
    }
    // From here a hit and a recycled cell are treated alike. The marks must step past the cell
    // before it is unlinked, or they would follow it to the head and protect or expose the wrong
    // cells.
    HyFontBucket& from = m_buckets[home];
    if (from.firstMark == cell) {
        from.firstMark = cell->next;
    }
    if (from.secondMark == cell) {
        from.secondMark = cell->next;
    }
    // Walking the links rather than the cells lets the head be replaced in the same way as any
    // inner link. The cell is known to be in this chain, so the loop needs no null test.
    HyFontCell** link = &from.head;
    while (*link != cell) {
        link = &(*link)->next;
    }
    *link = cell->next;
    // A cell borrowed from another bucket moves for good to the bucket of its new code, because
    // GetFont searches only there. Chains can thus grow past four cells or run empty.
    HyFontBucket& to = m_buckets[target];
    cell->next = to.head;
    to.head = cell;
    return cell->number;
}

// Ends a period of use. What was used during it now lies between the two marks and stays protected
// for one more period. A glyph registered in period 1 can be recycled in period 3 if it is not
// registered again.
void HyFontRegister::RefreshFontHash() {
    for (HyFontBucket& b : m_buckets) {
        b.secondMark = b.firstMark;
        b.firstMark = b.head;
    }
    // Any upload must have been asked for by now, since ReLoadFontTexture does nothing once the
    // flag is clear.
    m_changed = 0;
}

// Counts from firstMark, thus the cells not used since the last refresh. Some of them may still
// lie ahead of secondMark, and SetFont cannot take those yet.
int HyFontRegister::GetFreeCount() const {
    int n = 0;
    for (const HyFontBucket& b : m_buckets) {
        for (const HyFontCell* c = b.firstMark; c; c = c->next) {
            ++n;
        }
    }
    return n;
}

// The bits of the cell number are dealt out in turn: bits 1, 3 and 5 form the column (0-7), bits
// 0, 2, 4 and 6 the row (0-15). Cell 77, binary 1001101, lies in column 2 and row 11.
int HyFontRegister::CellColumn(int number) { return (number >> 1 & 1) | (number >> 2 & 2) | (number >> 3 & 4); }

int HyFontRegister::CellRow(int number) {
    return (number & 1) | (number >> 1 & 2) | (number >> 2 & 4) | (number >> 3 & 8);
}

// The members must be cleared first, because the loaders free old tables and test the cache memory
// before they set anything. The ready status is set whatever the loaders returned.
HyFont::HyFont(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional) {
    _clear();
    MakeTexture(ascii, sjis, gaijiGlyphs, gaijiTable, proportional);
    SetStatus(IZ_STATUS_READY);
}

// Frees the surfaces and the copies made by this object. The glyph blocks handed to the loaders
// are not freed and remain the property of the caller.
HyFont::~HyFont() {
    _destroySurface(m_asciiSurface);
    m_asciiSurface = nullptr;
    _freeCache();
    _freeGaiji();
    _freeUnicode();
    _freeWidths();
    WriteDeadTag();
}

// Overwrites pointers without freeing what they refer to, so it is fit only for an object that
// owns nothing yet.
void HyFont::_clear() {
    m_texturesMade = 0;
    m_ascii = m_sjis = m_gaijiGlyphs = m_gaijiTable = m_unicodeGlyphs = m_unicodeTable = nullptr;
    m_gaijiEntries = m_unicodeEntries = m_unicodeBuckets = nullptr;
    m_sjisSecond = m_sjisThird = 0;
    m_gaijiCount = m_unicodeCount = m_bucketCount = 0;
    m_asciiPixelCode = m_glyphPixelCode = 0;
    m_asciiWidth = m_asciiHeight = m_glyphWidth = m_glyphHeight = 0;
    m_atlasWidth = m_cellEdge = m_cacheWidth = m_cacheHeight = 0;
    m_batchTexture = HY_FONT_HTSF_NONE;
    m_cacheMemory = nullptr;
    m_asciiSurface = m_cacheSurface = nullptr;
    m_widths = nullptr;
    m_rects = nullptr;
    m_atlasHeight = m_asciiFlags = 0;
    m_invAtlasWidth = m_invAtlasHeight = 1.0f;
    m_colorIndex = 0;
    m_cacheMemoryEdge = m_cacheMemoryWidth = 0;
    m_glyphSize = 0;
    m_gaijiGlyphSize = HY_FONT_SIZE_UNKNOWN;
    m_unicodeGlyphSize = HY_FONT_SIZE_UNKNOWN;
}

void HyFont::_freeCache() {
    // A queued upload still points into the cache memory: run it before the memory goes.
    HyTextureUnit* unit = m_cacheSurface ? m_cacheSurface->GetUnit() : nullptr;
    if (unit && unit->GetPendingMemory()) {
        unit->ExecLoad();
    }
    _destroySurface(m_cacheSurface);
    m_cacheSurface = nullptr;
    if (m_cacheMemory) {
        HySystemHeapFree(m_cacheMemory);
        m_cacheMemory = nullptr;
    }
    // Zero here tells the loaders that no cache exists, so a block with any permitted cell edge is
    // accepted again.
    m_cacheMemoryEdge = m_cacheMemoryWidth = 0;
}

void HyFont::_freeWidths() {
    if (m_widths) {
        HySystemHeapFree(m_widths);
        m_widths = nullptr;
    }
    if (m_rects) {
        HySystemHeapFree(m_rects);
        m_rects = nullptr;
    }
}

// Leaves the glyph block pointer as it is. Lookups stop all the same, because they also require
// the entries.
void HyFont::_freeUnicode() {
    if (m_unicodeEntries) {
        HySystemHeapFree(m_unicodeEntries);
        m_unicodeEntries = nullptr;
    }
    if (m_unicodeBuckets) {
        HySystemHeapFree(m_unicodeBuckets);
        m_unicodeBuckets = nullptr;
    }
    m_unicodeCount = m_bucketCount = 0;
}

void HyFont::_freeGaiji() {
    if (m_gaijiEntries) {
        HySystemHeapFree(m_gaijiEntries);
        m_gaijiEntries = nullptr;
    }
    m_gaijiCount = 0;
}

// Derives the cache layout of 8 by 16 square cells. A 20x24 glyph of 4 bits gets an edge of 32, a
// cache of 256x512 texels and 240 bytes per image. m_glyphPixelCode must be set before the call,
// as the image size depends on it.
void HyFont::_setCacheSize(unsigned glyphWidth, unsigned glyphHeight, unsigned edgeSource) {
    m_glyphWidth = uint16_t(glyphWidth);
    m_glyphHeight = uint16_t(glyphHeight);
    m_cellEdge = uint16_t(_p2(edgeSource));
    m_cacheWidth = uint16_t(8 * m_cellEdge);
    m_cacheHeight = uint16_t(16 * m_cellEdge);
    m_glyphSize = glyphWidth * glyphHeight * _bitsPerPixel(m_glyphPixelCode) / 8;
}

// Reads the header and keeps a pointer to the block without copying the images, so the block must
// stay valid until the atlas has been built. A null or refused block leaves the former state
// untouched.
int HyFont::LoadAscii(void* block) {
    if (block == nullptr) {
        return 0;
    }
    const auto* b = static_cast<const uint8_t*>(block);
    const unsigned h = _read16(b, 16), w = _read16(b, 18);
    if (w == 0 || h == 0 || w > ASCII_SIZE_MAX || h > ASCII_SIZE_MAX) {
        ErrorPrint("ascii font size %ux%u refused.", w, h);
        return 0;
    }
    m_ascii = b;
    m_asciiFlags = _read16(b, 14);
    m_asciiHeight = uint16_t(h);
    m_asciiWidth = uint16_t(w);
    m_asciiPixelCode = _read32(b, 28);
    // Room for 16 glyphs in a row: a width of 12 needs 192 texels and gets 256.
    m_atlasWidth = uint16_t(_p2(16 * w));
    // A glyph cache made already keeps the geometry its cells were decoded in.
    if (m_cacheMemory == nullptr || _p2(2 * w) == m_cacheMemoryEdge) {
        m_glyphPixelCode = m_asciiPixelCode;
        // Assumes full-width glyphs twice as wide as the ASCII ones. A Shift-JIS or Unicode block
        // loaded later replaces these values with its own.
        _setCacheSize(2 * w, h, 2 * w);
    }
    return 1;
}

// Sizes and pixel code of a Shift-JIS or Unicode glyph block; 0 (with the
// reason printed) when the cache cannot hold or decode its glyphs.
static int _checkGlyphBlock(HyFont* font, const uint8_t* b, unsigned cacheEdge, unsigned* w, unsigned* h,
                            uint32_t* code) {
    *h = _read16(b, 16);
    *w = _read16(b, 18);
    *code = _read32(b, 28);
    // Only the rounded edge has to match an existing cache. A 20x24 glyph fits one made for 32x32,
    // since both need cells of 32.
    const unsigned edge = _p2(*w > *h ? *w : *h);
    if (*w == 0 || *h == 0 || edge > CELL_EDGE_MAX) {
        font->ErrorPrint("font glyph size %ux%u refused.", *w, *h);
        return 0;
    }
    if (_bitsPerPixel(*code) == 0) {
        font->ErrorPrint("font pixel code %u not supported.", unsigned(*code));
        return 0;
    }
    // A cache edge of 0 means that no cache has been made, so there is nothing to fit.
    if (cacheEdge && edge != cacheEdge) {
        font->ErrorPrint("font glyph size %ux%u does not fit the glyph cache.", *w, *h);
        return 0;
    }
    return 1;
}

// Keeps a pointer into the block, which must outlive the font: glyphs are decoded from it each
// time they enter the cache.
int HyFont::LoadSjis(void* block) {
    if (block == nullptr) {
        return 0;
    }
    const auto* b = static_cast<const uint8_t*>(block);
    unsigned w, h;
    uint32_t code;
    if (!_checkGlyphBlock(this, b, m_cacheMemoryEdge, &w, &h, &code)) {
        return 0;
    }
    m_sjis = b;
    // Byte offsets, from the start of the block, of the second and third code ranges. The first
    // range always starts at byte 32.
    m_sjisSecond = _read32(b, 20);
    m_sjisThird = _read32(b, 24);
    // Must precede _setCacheSize, which computes the bytes per glyph from this code.
    m_glyphPixelCode = code;
    _setCacheSize(w, h, w > h ? w : h);
    return 1;
}

// The table is a 16-byte header followed by pairs of character code and glyph offset, 8 bytes
// each. The pairs are copied, but the glyphs are not, so the glyph block must stay valid. Nothing
// of the former table is dropped until the new one has passed its checks.
int HyFont::LoadGaiji(void* glyphs, void* table, unsigned glyphSize, unsigned tableSize) {
    if (glyphs == nullptr || table == nullptr) {
        return 0;
    }
    const auto* t = static_cast<const uint8_t*>(table);
    // Refusing short tables first keeps the subtraction of 16 further down from wrapping around.
    if (tableSize != HY_FONT_SIZE_UNKNOWN && tableSize < 16) {
        ErrorPrint("gaiji table of %u bytes refused.", tableSize);
        return 0;
    }
    const uint32_t bytes = _read32(t, 4);
    // The division drops an incomplete pair at the end: 20 bytes give two entries.
    const uint32_t count = bytes / 8;
    if (tableSize != HY_FONT_SIZE_UNKNOWN && count > (tableSize - 16) / 8) {
        ErrorPrint("gaiji table entries (%u bytes) pass its size %u.", unsigned(bytes), tableSize);
        return 0;
    }
    uint32_t* entries = nullptr;
    if (count) {
        entries = static_cast<uint32_t*>(HySystemHeapAlloc(count * 8));
        if (entries == nullptr) {
            ErrorPrint("gaiji table copy failed.");
            return 0;
        }
        std::memcpy(entries, t + 16, count * 8);
    }
    if (glyphSize != HY_FONT_SIZE_UNKNOWN) {
        for (uint32_t i = 0; i < count; ++i) {
            // Tests only where a glyph starts. Its length depends on m_glyphSize, which a later
            // load may change, so GetFntAddr tests the end at each lookup.
            if (glyphSize < 16 || entries[2 * i + 1] > glyphSize - 16) {
                ErrorPrint("gaiji glyph offset 0x%x passes its block.", unsigned(entries[2 * i + 1]));
                HySystemHeapFree(entries);
                return 0;
            }
        }
    }
    _freeGaiji();
    m_gaijiGlyphs = static_cast<const uint8_t*>(glyphs);
    m_gaijiTable = t;
    m_gaijiEntries = entries;
    m_gaijiCount = int32_t(count);
    m_gaijiGlyphSize = glyphSize;
    return 1;
}

// The table holds, at bucketOffset, one start index per bucket and then the pairs of code and
// glyph offset. Each bucket is a run of pairs closed by a pair of zeros. Both arrays are copied
// and checked in full before the old ones are released, so a refused table leaves the font as it
// was.
int HyFont::LoadUnicode(void* glyphs, void* table, unsigned glyphSize, unsigned tableSize) {
    if (glyphs == nullptr || table == nullptr) {
        return 0;
    }
    const auto* g = static_cast<const uint8_t*>(glyphs);
    const auto* t = static_cast<const uint8_t*>(table);
    if ((glyphSize != HY_FONT_SIZE_UNKNOWN && glyphSize < 32) ||
        (tableSize != HY_FONT_SIZE_UNKNOWN && tableSize < 24)) {
        ErrorPrint("unicode font blocks too short.");
        return 0;
    }
    unsigned w, h;
    uint32_t code;
    if (!_checkGlyphBlock(this, g, m_cacheMemoryEdge, &w, &h, &code)) {
        return 0;
    }
    const uint32_t bucketOffset = _read32(t, 8);
    const uint32_t buckets = _read32(t, 16);
    const uint32_t bytes = _read32(t, 20);
    const uint32_t count = bytes / 8;
    // Summed in 64 bits so that large header values cannot wrap past the test. With an offset of
    // 24, 4 buckets and 40 bytes of pairs, the starts fill bytes 24 to 39, five pairs follow, and
    // the end is 80. The upper limit also keeps the counts within the signed members.
    const uint64_t end = uint64_t(bucketOffset) + 4ull * buckets + bytes;
    if (buckets == 0 || (tableSize != HY_FONT_SIZE_UNKNOWN && end > tableSize) || end > 0x7FFFFFFFull) {
        ErrorPrint("unicode table (%u buckets, %u bytes at 0x%x) passes its size.", unsigned(buckets),
                   unsigned(bytes), unsigned(bucketOffset));
        return 0;
    }
    auto* starts = static_cast<uint32_t*>(HySystemHeapAlloc(buckets * 4));
    auto* entries = count ? static_cast<uint32_t*>(HySystemHeapAlloc(count * 8)) : nullptr;
    if (starts == nullptr || (count && entries == nullptr)) {
        ErrorPrint("unicode table copy failed.");
        if (starts) HySystemHeapFree(starts);
        if (entries) HySystemHeapFree(entries);
        return 0;
    }
    std::memcpy(starts, t + bucketOffset, buckets * 4);
    if (count) {
        std::memcpy(entries, t + bucketOffset + buckets * 4, count * 8);
    }
    const unsigned glyphBytes = w * h * _bitsPerPixel(code) / 8;
    const char* fault = nullptr;
    // Walks each run to its closing pair, so that lookups can rely on finding one. A table without
    // pairs is refused here too, since even its first bucket then starts past the entries.
    for (uint32_t b = 0; b < buckets && fault == nullptr; ++b) {
        uint32_t i = starts[b];
        for (; i < count; ++i) {
            if (entries[2 * i] == 0 && entries[2 * i + 1] == 0) {
                break;
            }
            // The glyph offset counts from byte 16 of the glyph block, and the whole image must
            // fit behind it.
            if (glyphSize != HY_FONT_SIZE_UNKNOWN && uint64_t(entries[2 * i + 1]) + 16 + glyphBytes > glyphSize) {
                fault = "a glyph offset passes the glyph block";
                break;
            }
        }
        if (fault == nullptr && i >= count) {
            fault = starts[b] >= count ? "a bucket starts past its entries" : "a bucket run passes its entries";
        }
    }
    if (fault) {
        ErrorPrint("unicode table refused: %s.", fault);
        HySystemHeapFree(starts);
        if (entries) HySystemHeapFree(entries);
        return 0;
    }
    _freeUnicode();
    m_unicodeGlyphs = g;
    m_unicodeTable = t;
    m_unicodeBuckets = starts;
    m_unicodeEntries = entries;
    m_bucketCount = int32_t(buckets);
    m_unicodeCount = int32_t(count);
    m_unicodeGlyphSize = glyphSize;
    // Pixel code and glyph size are held once for all cached glyphs, so the latest accepted load
    // decides them.
    m_glyphPixelCode = code;
    _setCacheSize(w, h, w > h ? w : h);
    return 1;
}

int HyFont::LoadPropotional(void* block) {
    const auto* b = static_cast<const uint8_t*>(block);
    // The old widths go first, so passing null or a block with another tag returns the font to
    // fixed-width ASCII.
    _freeWidths();
    if (b == nullptr || _read32(b, 0) != TAG_HFPR) {
        return 0;
    }
    const unsigned n = unsigned(_asciiCodeCount());
    m_widths = static_cast<uint8_t*>(HySystemHeapAlloc(n));
    m_rects = static_cast<float*>(HySystemHeapAlloc(n * 16));
    if (m_widths == nullptr || m_rects == nullptr) {
        ErrorPrint("proportional width copy failed.");
        _freeWidths();
        return 0;
    }
    std::memcpy(m_widths, b + _read32(b, 8), n);
    // The texture rectangles, four floats per character, stay zero until MakeAsciiTexture lays out
    // the atlas. The widths therefore have to be loaded before the atlas is made.
    std::memset(m_rects, 0, n * 16);
    return 1;
}

// The order matters: LoadSjis must follow LoadAscii to replace its assumed glyph size, and the
// widths must be present when the atlas is laid out. Missing or refused blocks do not change the
// result, which is 1 in any case.
int HyFont::MakeTexture(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional) {
    LoadAscii(ascii);
    LoadPropotional(proportional);
    LoadSjis(sjis);
    if (gaijiGlyphs && gaijiTable) {
        LoadGaiji(gaijiGlyphs, gaijiTable);
    }
    if (m_ascii) {
        MakeAsciiTexture();
    }
    // Without Shift-JIS or gaiji glyphs the cache is left unmade, so that a later Unicode load can
    // still choose its cell size.
    if ((m_sjis || m_gaijiEntries) && m_cacheMemory == nullptr) {
        _makeCache();
    }
    return 1;
}

int HyFont::_makeCache() {
    const unsigned w = m_cacheWidth, h = m_cacheHeight;
    if (w == 0 || h == 0) {
        return 0;
    }
    // Allocated before the old cache is freed, so a failed allocation leaves the old one in use.
    auto* memory = static_cast<uint8_t*>(HySystemHeapAlloc(2 * w * h + DDS_HEADER_SIZE));
    if (memory == nullptr) {
        ErrorPrint("glyph cache memory (%ux%u) not allocated.", w, h);
        return 0;
    }
    _writeHeader(memory, w, h);
    std::memset(memory + DDS_HEADER_SIZE, 0, 2 * w * h);
    _freeCache();
    // Unlike the ASCII atlas, this memory is kept: SetFontCg writes new glyphs into it, and each
    // reload uploads from it.
    m_cacheMemory = memory;
    // Records the geometry the texels are really laid out in, as m_cellEdge follows whichever
    // block was loaded last. It has to come after _freeCache, which resets it.
    m_cacheMemoryEdge = m_cellEdge;
    m_cacheMemoryWidth = uint16_t(w);
    m_cacheSurface = _makeSurface(w, h, memory);
    m_texturesMade = 1;
    return m_cacheSurface ? 1 : 0;
}

// Makes the cache only when there is none. A return of 0 can therefore also mean that one exists
// already.
int HyFont::MakeSjisTexture() {
    if (m_cacheMemory || m_cacheSurface) {
        return 0;
    }
    return _makeCache();
}

// Hands the whole cache, header included, to the texture unit when a glyph was added since the
// last refresh. The flag is left set, so a second call in the same period uploads again.
void HyFont::ReLoadFontTexture() {
    if (!m_changed || m_cacheSurface == nullptr || m_cacheMemory == nullptr) {
        return;
    }
    HyTextureUnit* unit = m_cacheSurface->GetUnit();
    if (unit) {
        // Two bytes per texel over 16 rows of cells: an edge of 32 and a width of 256 give 262272
        // bytes with the header.
        const unsigned size = 2u * m_cacheMemoryWidth * (16u * m_cacheMemoryEdge) + DDS_HEADER_SIZE;
        unit->_reload(m_cacheSurface->GetTextureList()->entries, m_cacheMemory, size);
    }
}

// Builds the atlas once; while a surface exists, further calls return 0. With a width table the
// glyphs are packed by their own widths, otherwise they sit in a grid of 16 columns.
int HyFont::MakeAsciiTexture() {
    if (m_ascii == nullptr || m_asciiSurface) {
        return 0;
    }
    const unsigned n = unsigned(_asciiCodeCount());
    const unsigned W = m_atlasWidth, w = m_asciiWidth, h = m_asciiHeight;
    unsigned height;
    if (m_widths) {
        // A dry run of the packing to learn the number of rows. Its wrapping rule must stay the
        // same as in the drawing loop below, or glyphs would run past the atlas height.
        unsigned x = 0, rows = 1;
        for (unsigned i = 0; i < n; ++i) {
            // Limited to W - 1, so that even the widest glyph fits in a row together with its
            // one-texel gap.
            const unsigned gw = m_widths[i] < W ? m_widths[i] : W - 1;
            // With W at 256, a glyph of 10 at x 250 would need 261 texels and so starts a new row.
            if (x + gw + 1 > W) {
                x = 0;
                ++rows;
            }
            x += gw + 1;
        }
        height = rows * (h + 1);
    } else {
        // Sixteen glyphs per row: 6 rows cover codes 32 to 127, and 14 rows cover 32 to 255.
        height = (IsAsciiExtend() ? 14 : 6) * h;
    }
    const unsigned H = _p2(height);
    if (H > ATLAS_HEIGHT_MAX) {
        ErrorPrint("ascii atlas height %u refused.", H);
        return 0;
    }
    // Must be set before the glyphs are drawn, because _makeAsciiCharacterSurface clips against
    // it.
    m_atlasHeight = uint16_t(H);
    m_invAtlasWidth = 1.0f / float(W);
    m_invAtlasHeight = 1.0f / float(H);
    auto* memory = static_cast<uint8_t*>(HySystemHeapAlloc(DDS_HEADER_SIZE + 2 * W * H));
    if (memory == nullptr) {
        ErrorPrint("ascii atlas memory (%ux%u) not allocated.", W, H);
        return 0;
    }
    _writeHeader(memory, W, H);
    uint8_t* texels = memory + DDS_HEADER_SIZE;
    for (size_t i = 0; i < size_t(W) * H; ++i) {
        _putTexel(texels, i, TEXEL_CLEAR);
    }
    const unsigned char* src = m_ascii + 32;
    unsigned x = 0, y = 0;
    for (unsigned i = 0; i < n; ++i) {
        if (m_widths) {
            const unsigned gw = m_widths[i] < W ? m_widths[i] : W - 1;
            if (x + gw + 1 > W) {
                x = 0;
                y += h + 1;
            }
            float* r = m_rects + 4 * i;
            // Left, top, right and bottom as fractions of the atlas, without the gap, so that
            // CalcAsciiTextureVertexS can use them directly.
            r[0] = float(x) / float(W);
            r[1] = float(y) / float(H);
            r[2] = float(x + gw) / float(W);
            r[3] = float(y + h) / float(H);
            _makeAsciiCharacterSurface(src, int(m_asciiPixelCode), w, h, texels, int(x), int(y), gw);
            x += gw + 1;
        } else {
            _makeAsciiCharacterSurface(src, int(m_asciiPixelCode), w, h, texels, int(w * (i % 16)),
                                       int(h * (i / 16)), 0);
        }
        // Images are stored at the full fixed width even when a glyph is drawn narrower, so the
        // step does not depend on the width table.
        src = _stepToNextAsciiImageBuffer(src, int(m_asciiPixelCode), w, h);
    }
    // The atlas memory is freed right after the surface is made, so the load must not be put off
    // to the background. The former setting is restored afterwards.
    const int background = HyTextureSystemGetLoadBackGroundEnable();
    HyTextureSystemSetLoadBackGroundEnable(0);
    m_asciiSurface = _makeSurface(W, H, memory);
    HyTextureSystemSetLoadBackGroundEnable(background);
    HySystemHeapFree(memory);
    m_texturesMade = 1;
    return m_asciiSurface ? 1 : 0;
}

// Decodes one image at texel (x, y) of the atlas. A drawnWidth of 0 stands for the full width. An
// undecodable pixel code or a negative position draws nothing.
void HyFont::_makeAsciiCharacterSurface(const unsigned char* src, int pixelCode, unsigned w, unsigned h,
                                        unsigned char* texels, int x, int y, unsigned drawnWidth) {
    const unsigned bits = _bitsPerPixel(uint32_t(pixelCode));
    if (bits == 0 || x < 0 || y < 0) {
        return;
    }
    if (drawnWidth == 0) {
        drawnWidth = w;
    }
    const unsigned W = m_atlasWidth, H = m_atlasHeight;
    BitReader in{src, 0};
    for (unsigned r = 0; r < h; ++r) {
        for (unsigned i = 0; i < w; ++i) {
            // Read before any test that may skip the pixel, because the stream has to advance for
            // clipped pixels as well.
            const unsigned v = in.read(bits);
            const unsigned tx = unsigned(x) + i, ty = unsigned(y) + r;
            if (tx >= W || ty >= H) {
                continue;
            }
            if (_isIntensityCode(uint32_t(pixelCode))) {
                const unsigned level = _intensityLevel(uint32_t(pixelCode), v);
                // Level 0 needs no write, since the atlas was filled with clear texels beforehand.
                if (level != 0 && i < drawnWidth) {
                    _putTexel(texels, size_t(ty) * W + tx, _pal_white_tbl[level]);
                }
            } else {
                _putTexel(texels, size_t(ty) * W + tx, _grayTexel(uint32_t(pixelCode), v));
            }
        }
    }
}

const unsigned char* HyFont::_stepToNextAsciiImageBuffer(const unsigned char* src, int pixelCode, unsigned w,
                                                         unsigned h) {
    // An image of 12x24 pixels at 2 bits takes 72 bytes.
    return src + w * h * _bitsPerPixel(uint32_t(pixelCode)) / 8;
}

// Expands two 1-bit pixels into two 4-bit levels. The left pixel is the high bit of the input but
// the low nibble of the result: binary 10 gives 0x0F.
unsigned char HyFont::_g2Img2Tex(unsigned char twoPixels) {
    static const unsigned char table[4] = {0x00, 0xF0, 0x0F, 0xFF};
    return table[twoPixels & 3];
}

// Spreads the four values of a 2-bit pixel over the levels 0 to 15.
unsigned char HyFont::_g4Img2Tex(unsigned char value) {
    static const unsigned char table[4] = {0, 5, 9, 15};
    return table[value & 3];
}

unsigned char HyFont::_g8Img2Tex(unsigned char value) {
    static const unsigned char table[8] = {0, 3, 5, 7, 9, 11, 13, 15};
    return table[value & 7];
}

// Glyphs lie in three code ranges, with 192 slots for each lead byte, since trail bytes count from
// 0x40. Code 0x8260 is slot 1 * 192 + 0x20 = 224 of the first range. Codes outside the ranges give
// null, which sends GetFntAddr on to the gaiji table.
const uint8_t* HyFont::_sjisGroupAddr(unsigned short code) const {
    const unsigned lead = code >> 8, trail = code & 0xFF;
    if (code >= 0x8140 && code <= 0x839F) {
        return m_sjis + 32 + ((lead - 0x81) * 192 + trail - 0x40) * m_glyphSize;
    }
    if (code >= 0x8890 && code <= 0x8FFF) {
        // The second range begins in the middle of a lead byte, at 0x8890, so 0x90 is taken off
        // instead of 0x40. Code 0x8940 becomes slot 112, right after the 112 slots from 0x8890 to
        // 0x88FF.
        return m_sjis + m_sjisSecond + ((lead - 0x88) * 192 + trail - 0x90) * m_glyphSize;
    }
    if (code >= 0x9040 && code <= 0x987F) {
        return m_sjis + m_sjisThird + ((lead - 0x90) * 192 + trail - 0x40) * m_glyphSize;
    }
    return nullptr;
}

// Shift-JIS glyphs take precedence: while such a block is loaded, a gaiji entry whose code falls
// in its ranges is not reached. The gaiji pairs are searched one by one, and the first match wins.
const uint8_t* HyFont::GetFntAddr(unsigned short code) const {
    if (m_sjis) {
        const uint8_t* glyph = _sjisGroupAddr(code);
        if (glyph) {
            return glyph;
        }
    }
    if (m_gaijiGlyphs == nullptr || m_gaijiEntries == nullptr) {
        return nullptr;
    }
    for (int i = 0; i < m_gaijiCount; ++i) {
        if (m_gaijiEntries[2 * i] == code) {
            const uint32_t offset = m_gaijiEntries[2 * i + 1];
            // Checked against the current glyph size, because the Shift-JIS or Unicode block that
            // sets it may have been loaded after the gaiji table.
            if (m_gaijiGlyphSize != HY_FONT_SIZE_UNKNOWN && uint64_t(offset) + 16 + m_glyphSize > m_gaijiGlyphSize) {
                return nullptr;
            }
            return m_gaijiGlyphs + 16 + offset;
        }
    }
    return nullptr;
}

// Picks the run by the remainder of the code and walks it up to the closing pair of zeros.
// Different codes can share a run, so each entry is compared with the full code.
const uint8_t* HyFont::GetUFntAddr(unsigned short code) const {
    if (m_unicodeGlyphs == nullptr || m_unicodeEntries == nullptr || m_bucketCount <= 0) {
        return nullptr;
    }
    for (uint32_t i = m_unicodeBuckets[code % unsigned(m_bucketCount)]; i < uint32_t(m_unicodeCount); ++i) {
        const uint32_t entryCode = m_unicodeEntries[2 * i], offset = m_unicodeEntries[2 * i + 1];
        if (entryCode == 0 && offset == 0) {
            break;
        }
        if (entryCode == code) {
            if (m_unicodeGlyphSize != HY_FONT_SIZE_UNKNOWN &&
                uint64_t(offset) + 16 + m_glyphSize > m_unicodeGlyphSize) {
                return nullptr;
            }
            return m_unicodeGlyphs + 16 + offset;
        }
    }
    return nullptr;
}

// Decodes a glyph into the cache memory only; the texture shows it after ReLoadFontTexture. All
// failures return before the first write, which SetFont relies on to keep the old contents of the
// cell.
int HyFont::SetFontCg(int cell, unsigned short code, unsigned short kind) {
    if (m_cacheMemory == nullptr || cell < 0 || cell >= HY_FONT_CELL_NUM) {
        return 0;
    }
    const uint8_t* src = kind == HY_FONT_KIND_UNICODE ? GetUFntAddr(code) : GetFntAddr(code);
    const uint32_t pixelCode = m_glyphPixelCode;
    const unsigned bits = _bitsPerPixel(pixelCode);
    if (src == nullptr || bits == 0) {
        return 0;
    }
    const unsigned c = m_cacheMemoryEdge, W = m_cacheMemoryWidth;
    const unsigned w = m_glyphWidth, h = m_glyphHeight;
    uint8_t* texels = m_cacheMemory + DDS_HEADER_SIZE;
    // First texel of the cell. Cell 77 with an edge of 32 and a width of 256 is at row 11 and
    // column 2, so at 11 * 32 * 256 + 2 * 32 = 90176.
    const size_t origin = size_t(CellRow(cell)) * c * W + size_t(CellColumn(cell)) * c;
    // Texel (r, x) of the cell, or nothing for a glyph larger than its cell.
    auto put = [&](unsigned r, unsigned x, uint16_t texel) {
        if (r < c && x < c) {
            _putTexel(texels, origin + size_t(r) * W + x, texel);
        }
    };
    BitReader in{src, 0};
    for (unsigned r = 0; r < h; ++r) {
        unsigned x = 0;
        while (x < w) {
            if (pixelCode == 17) {
                put(r, x, _grayTexel(pixelCode, in.read(8)));
                x += 1;
                continue;
            }
            // The last pixel of an odd width has no partner. Its bits are then read alone, which
            // keeps the stream in step for the next row.
            const bool pair = x + 1 < w;
            // The cell may still hold another character, so its texels are cleared before the new
            // ones are written. The ASCII atlas needs no such step, being drawn only once.
            put(r, x, TEXEL_CLEAR);
            if (pair) {
                put(r, x + 1, TEXEL_CLEAR);
            }
            if (pixelCode == 5) {
                put(r, x, _grayTexel(pixelCode, in.read(4)));
                if (pair) {
                    put(r, x + 1, _grayTexel(pixelCode, in.read(4)));
                }
            } else {
                const unsigned v0 = in.read(bits);
                const unsigned v1 = pair ? in.read(bits) : 0;
                unsigned l0, l1;
                if (pixelCode == 2) {
                    // The two pixels come back in swapped nibbles, the left one in the low half.
                    const unsigned char levels = _g2Img2Tex((unsigned char)(v0 << 1 | v1));
                    l0 = levels & 15;
                    l1 = levels >> 4;
                } else {
                    l0 = _intensityLevel(pixelCode, v0);
                    l1 = _intensityLevel(pixelCode, v1);
                }
                // A pair without any intensity can be left as it was cleared, because level 0
                // gives the same texel.
                if (l0 != 0 || l1 != 0) {
                    put(r, x, _pal_white_tbl[l0]);
                    if (pair) {
                        put(r, x + 1, _pal_white_tbl[l1]);
                    }
                }
            }
            x += 2;
        }
    }
    return 1;
}

// Returns the cell number when a Unicode table is loaded, with a failed registration showing as
// 0xFFFF. The ideographic space 0x3000 comes back unchanged and takes up no cell, as does any code
// while no table is loaded.
unsigned short HyFont::RegUChar(unsigned short code) {
    if (m_unicodeEntries && code != 0x3000) {
        return (unsigned short)SetFont(code, HY_FONT_KIND_UNICODE);
    }
    return code;
}

// Depends on the Shift-JIS block alone: with only gaiji loaded, the code is handed back
// unregistered.
unsigned short HyFont::RegWChar(unsigned short code) {
    if (m_sjis) {
        return (unsigned short)SetFont(code, HY_FONT_KIND_SJIS);
    }
    return code;
}

// Opens a primitive batch with no texture chosen. SetTextureVertex closes the open batch whenever
// the texture changes, so its calls belong between StartDraw and EndDraw.
void HyFont::StartDraw() {
    m_batchTexture = HY_FONT_HTSF_NONE;
    HyPrimitiveBegin();
    HyPrimitiveSetBlendMode(3);
}

void HyFont::EndDraw() { HyPrimitiveEnd(); }

// An index outside 0 to 15 falls back to 0, which is opaque black.
void HyFont::Color(int index) { m_colorIndex = uint8_t(index >= 0 && index <= 15 ? index : 0); }

// Multiplies the given colour by the palette colour, channel by channel. Scaling by 256/255 turns
// 255 into 256, so full times full stays 255 after the shift. Rounding is downwards: 128 times 255
// gives 127.
unsigned HyFont::QuadColour(unsigned colour) const {
    const uint32_t p = _v_col_tbl[m_colorIndex & 15];
    unsigned out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const unsigned a = (colour >> shift) & 0xFF, b = (p >> shift) & 0xFF;
        const unsigned v = ((a * 256 / 255) * (b * 256 / 255) * 255) >> 16;
        out |= (v > 255 ? 255 : v) << shift;
    }
    return out;
}

static void _fillQuad(KfTextureVertex* out, float x, float y, float x1, float y1, float z, float s0, float t0,
                      float s1, float t1, unsigned colour) {
    // The corners run down the left side and then down the right one, the order in which a
    // triangle strip covers the quad.
    out[0] = {x, y, z, s0, t0, colour};
    out[1] = {x, y1, z, s0, t1, colour};
    out[2] = {x1, y, z, s1, t0, colour};
    out[3] = {x1, y1, z, s1, t1, colour};
}

int HyFont::CalcSjisTextureVertexRowS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x,
                                      float y, float z, unsigned colour, float scaleX, float scaleY,
                                      KfTextureVertex* out, unsigned short kind) {
    if (m_cacheSurface == nullptr) {
        return -1;
    }
    // The glyph must have been registered before. One not in the cache gives -1, and the callers
    // then draw nothing.
    const int cell = GetFont(code, kind);
    if (cell < 0) {
        return -1;
    }
    const float c = float(m_cellEdge), W = float(m_cacheWidth), H = float(m_cacheHeight);
    const float column = float(CellColumn(cell)), row = float(CellRow(cell));
    // srcX and srcWidth select a vertical slice of the glyph in texels. For column 2, an edge of
    // 32, a cache width of 256, srcX 4 and srcWidth 20, s runs from 68/256 to 88/256.
    const float s0 = (float(srcX) + column * c) / W;
    const float s1 = (float(srcX) + float(srcWidth) + column * c) / W;
    const float t0 = row * c / H;
    const float t1 = (float(m_glyphHeight) + row * c) / H;
    _fillQuad(out, x, y, x + float(srcWidth) * scaleX, y + float(m_glyphHeight) * scaleY, z, s0, t0, s1, t1,
              QuadColour(colour));
    return HY_FONT_HTSF_CACHE;
}

int HyFont::CalcAsciiTextureVertexS(unsigned char code, float x, float y, float z, unsigned colour, float scaleX,
                                    float scaleY, KfTextureVertex* out) {
    // The space is refused as well, since it has nothing to draw. Its advance still comes from
    // GetAsciiPropotionalWidth.
    if (m_asciiSurface == nullptr || code <= 32 || (code >= 128 && !IsAsciiExtend())) {
        return -1;
    }
    const unsigned g = code - 32u;
    float s0, t0, s1, t1, x1, y1;
    if (m_widths) {
        const float* r = m_rects + 4 * g;
        s0 = r[0];
        t0 = r[1];
        s1 = r[2];
        t1 = r[3];
        x1 = x + float(m_widths[g]) * scaleX;
        y1 = y + float(m_asciiHeight) * scaleY;
    } else {
        const float w = float(m_asciiWidth), h = float(m_asciiHeight);
        const float W = float(m_atlasWidth), H = float(m_atlasHeight);
        // Position in the 16-column grid: 'A' is code 65, so g is 33, which is column 1 of row 2.
        // With glyphs 12 wide and an atlas of 256, s0 is 12/256.
        s0 = w * float(g % 16) / W;
        s1 = (w * float(g % 16) + w) / W;
        t0 = h * float(g / 16) / H;
        t1 = (h * float(g / 16) + h) / H;
        x1 = x + w * scaleX;
        y1 = y + h * scaleY;
    }
    _fillQuad(out, x, y, x1, y1, z, s0, t0, s1, t1, QuadColour(colour));
    return HY_FONT_HTSF_ASCII;
}

void HyFont::SetTextureVertex(HyFontHtsfType type, KfTextureVertex* quad) {
    // Quads from the same texture share a batch. A switch between atlas and cache ends the batch
    // and opens a new one, and the blend mode is then set again.
    if (type != m_batchTexture) {
        HyPrimitiveEnd();
        m_batchTexture = HY_FONT_HTSF_NONE;
        HyPrimitiveBegin();
        HyPrimitiveSetBlendMode(3);
        m_batchTexture = type;
    }
    HyTextureSurface* surface = type == HY_FONT_HTSF_ASCII ? m_asciiSurface : m_cacheSurface;
    if (surface) {
        HyPrimitiveSetTextureSurface(surface);
    }
    HyPrimitiveSetType(HY_PRIM_2D_TEXTURE, 1);
    HyPrimitiveSetTextureVertex(quad, 4, 4, reinterpret_cast<const KfMatrixNNGL*>(IZ_UNIT_MATRIX));
}

void HyFont::UcodeSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x,
                                    float y, float z, unsigned colour, float scaleX, float scaleY) {
    KfTextureVertex quad[4];
    // The result is a texture type when positive or zero and -1 on failure, in which case the quad
    // is uninitialised and must not be submitted.
    if (CalcSjisTextureVertexRowS(code, srcX, srcWidth, x, y, z, colour, scaleX, scaleY, quad,
                                  HY_FONT_KIND_UNICODE) >= 0) {
        SetTextureVertex(HY_FONT_HTSF_CACHE, quad);
    }
}

void HyFont::SjisSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x,
                                   float y, float z, unsigned colour, float scaleX, float scaleY) {
    KfTextureVertex quad[4];
    if (CalcSjisTextureVertexRowS(code, srcX, srcWidth, x, y, z, colour, scaleX, scaleY, quad, HY_FONT_KIND_SJIS) >=
        0) {
        SetTextureVertex(HY_FONT_HTSF_CACHE, quad);
    }
}

void HyFont::AsciiSetTextureVertexS(unsigned char code, float x, float y, float z, unsigned colour, float scaleX,
                                    float scaleY) {
    KfTextureVertex quad[4];
    if (CalcAsciiTextureVertexS(code, x, y, z, colour, scaleX, scaleY, quad) >= 0) {
        SetTextureVertex(HY_FONT_HTSF_ASCII, quad);
    }
}

// The flag tells that the block also carries images for codes 128 to 255. It decides the number of
// atlas rows and which codes can be drawn.
int HyFont::IsAsciiExtend() const { return (m_asciiFlags & 2) ? 1 : 0; }

int HyFont::IsAsciiPropotional() const { return m_widths ? 1 : 0; }

int HyFont::IsAsciiFontData() const { return m_ascii ? 1 : 0; }

void HyFont::InitPalette() {}

// The table starts at code 32, hence the subtraction. Control codes, codes from 128 without the
// extended set, and fonts without a table get the fixed width.
int HyFont::GetAsciiPropotionalWidth(unsigned char code) const {
    if (m_widths && code >= 32 && (code < 128 || IsAsciiExtend())) {
        return m_widths[code - 32];
    }
    return m_asciiWidth;
}

// The pointer skips the header and is valid only until the cache is freed or made anew.
const uint16_t* HyFont::GetCacheTexels() const {
    return m_cacheMemory ? reinterpret_cast<const uint16_t*>(m_cacheMemory + DDS_HEADER_SIZE) : nullptr;
}

// The index counts from code 32, not from 0, and each rectangle is four floats. Null is returned
// for fixed-width fonts and for an index outside the table.
const float* HyFont::GetAsciiRect(int index) const {
    return (m_rects && index >= 0 && index < _asciiCodeCount()) ? m_rects + 4 * index : nullptr;
}

void HyFont::RegDrawS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDrawRS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDrawLS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDrawS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDrawR() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDrawL() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::UnicodeRegDraw() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDrawRS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDrawLS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDrawS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDrawR() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDrawL() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::SjisRegDraw() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::DrawUCharRawS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::DrawWCharRawS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }
void HyFont::DrawCharS() { HyNotify(NOTIFY_LEVEL, CODE_NOT_IMPLEMENTED); }

// While a font exists, its pointer is returned and the arguments are ignored. Loading other blocks
// this way needs HyStopFontService first.
HyFont* HyStartFontService(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional) {
    if (_hy_font_created == nullptr) {
        _hy_font_created = new (std::nothrow) HyFont(ascii, sjis, gaijiGlyphs, gaijiTable, proportional);
        if (_hy_font_created && _hy_font_created->TestStatus(IZ_STATUS_READY)) {
            _hy_font_serving = _hy_font_created;
        }
    }
    return _hy_font_created;
}

HyFont* HyGetFontService() { return _hy_font_serving; }

HyFont* HyStopFontService() {
    delete _hy_font_created;
    _hy_font_created = nullptr;
    _hy_font_serving = nullptr;
    return nullptr;
}

// Unlike HyStopFontService, it forgets the font without running its destructor, and the next start
// makes a new one.
int HyResetFontService() {
    _hy_font_created = nullptr;
    _hy_font_serving = nullptr;
    return 0;
}

int HyFontServiceLoadUnicode(void* glyphs, void* table, unsigned glyphSize, unsigned tableSize) {
    HyFont* font = _hy_font_serving;
    if (font == nullptr) {
        return 0;
    }
    // Null blocks skip the load but still let the cache be made, in the size set by the blocks
    // loaded earlier.
    if (glyphs && table && !font->LoadUnicode(glyphs, table, glyphSize, tableSize)) {
        return 0;
    }
    // Made after the load, so that a new cache takes its cell size from the Unicode glyphs. An
    // existing cache is kept, LoadUnicode having refused any glyphs that do not fit its cells.
    if (font->GetCacheTexels() == nullptr && font->GetCacheSurface() == nullptr) {
        font->MakeSjisTexture();
    }
    return font->GetCacheSurface() ? 1 : 0;
}

// Call it after HyFontServiceReloadTexture in each round, because it clears the flag that the
// upload depends on. A result of 0 means that no font is in service.
int HyFontServiceRefreshFont() {
    if (_hy_font_serving == nullptr) {
        return 0;
    }
    _hy_font_serving->RefreshFontHash();
    return 1;
}

int HyFontServiceReloadTexture() {
    if (_hy_font_serving == nullptr) {
        return 0;
    }
    _hy_font_serving->ReLoadFontTexture();
    return 1;
}
