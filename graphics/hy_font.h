// Fonts: text drawn as textured quads through the primitive batches, from an
// ASCII atlas and a glyph cache of 128 cells filled on demand, plus the
// process-wide font service that offers one shared font.
#pragma once

#include <cstddef>
#include <cstdint>

#include "graphics/kf_varn/kf_vertex.h"
#include "system/iz_base.h"

class HyTextureSurface;

// The texture a quad draws from.
enum HyFontHtsfType : int {
    HY_FONT_HTSF_NONE = -1,
    HY_FONT_HTSF_ASCII = 0,
    HY_FONT_HTSF_CACHE = 1,
};

// Glyph kinds of the cache.
enum : unsigned short {
    HY_FONT_KIND_SJIS = 0,
    HY_FONT_KIND_UNICODE = 1,
};

inline constexpr int HY_FONT_CELL_NUM = 128;
inline constexpr int HY_FONT_BUCKET_NUM = 32;
// Block sizes a caller may give so that nothing outside a block is read.
inline constexpr unsigned HY_FONT_SIZE_UNKNOWN = 0xFFFFFFFFu;

struct HyFontCell {
    uint16_t number;
    uint16_t code;
    uint16_t kind;
    HyFontCell* next;
};
static_assert(sizeof(HyFontCell) == 12);

struct HyFontBucket {
    HyFontCell* head;
    HyFontCell* firstMark;   // the head at the last refresh
    HyFontCell* secondMark;  // the head at the refresh before
};
static_assert(sizeof(HyFontBucket) == 12);

// The glyph cache register: least recently used cells are refilled first,
// and no cell registered in the current or the previous frame is replaced
// (with one RefreshFontHash per frame).
class HyFontRegister : public IzBase {
public:
    HyFontRegister();
    ~HyFontRegister() override;

    // Decodes the glyph of (code, kind) into cell; 0 when it cannot.
    virtual int SetFontCg(int cell, unsigned short code, unsigned short kind) = 0;

    void InitFont();
    // The cell holding (code, kind), or -1.
    int GetFont(unsigned short code, unsigned short kind) const;
    // The cell that now holds (code, kind), or -1 when every cell is
    // protected or the glyph cannot be decoded.
    int SetFont(unsigned short code, unsigned short kind);
    void RefreshFontHash();
    int GetFreeCount() const;

    int IsChanged() const { return m_changed; }
    const HyFontCell* GetCell(int number) const { return &m_cells[number]; }
    // Column 0-7 and row 0-15 of a cell in the glyph cache.
    static int CellColumn(int number);
    static int CellRow(int number);

protected:
    HyFontCell m_cells[HY_FONT_CELL_NUM];
    HyFontBucket m_buckets[HY_FONT_BUCKET_NUM];
    int32_t m_changed;
};

static_assert(sizeof(HyFontRegister) == 20 + 128 * 12 + 32 * 12 + 4);

class HyFont : public HyFontRegister {
public:
    // Any block may be null. Blocks are read in place and must outlive the font.
    HyFont(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional);
    ~HyFont() override;

    int MakeTexture(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional);
    int LoadAscii(void* block);
    int LoadSjis(void* block);
    // With sizes given, a table or glyph offset reaching outside its block is
    // refused; a refused table leaves the font as it was.
    int LoadGaiji(void* glyphs, void* table, unsigned glyphSize = HY_FONT_SIZE_UNKNOWN,
                  unsigned tableSize = HY_FONT_SIZE_UNKNOWN);
    int LoadUnicode(void* glyphs, void* table, unsigned glyphSize = HY_FONT_SIZE_UNKNOWN,
                    unsigned tableSize = HY_FONT_SIZE_UNKNOWN);
    int LoadPropotional(void* block);
    int MakeAsciiTexture();
    int MakeSjisTexture();
    void ReLoadFontTexture();

    const uint8_t* GetFntAddr(unsigned short code) const;
    const uint8_t* GetUFntAddr(unsigned short code) const;
    int SetFontCg(int cell, unsigned short code, unsigned short kind) override;
    void _makeAsciiCharacterSurface(const unsigned char* src, int pixelCode, unsigned w, unsigned h,
                                    unsigned char* texels, int x, int y, unsigned drawnWidth);
    const unsigned char* _stepToNextAsciiImageBuffer(const unsigned char* src, int pixelCode, unsigned w,
                                                     unsigned h);
    static unsigned char _g2Img2Tex(unsigned char twoPixels);
    static unsigned char _g4Img2Tex(unsigned char value);
    static unsigned char _g8Img2Tex(unsigned char value);

    unsigned short RegUChar(unsigned short code);
    unsigned short RegWChar(unsigned short code);
    void StartDraw();
    static void EndDraw();
    void Color(int index);
    void UcodeSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x, float y,
                                float z, unsigned colour, float scaleX, float scaleY);
    void SjisSetTextureVertexS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x, float y,
                               float z, unsigned colour, float scaleX, float scaleY);
    void AsciiSetTextureVertexS(unsigned char code, float x, float y, float z, unsigned colour, float scaleX,
                                float scaleY);
    int CalcSjisTextureVertexRowS(unsigned short code, unsigned short srcX, unsigned short srcWidth, float x,
                                  float y, float z, unsigned colour, float scaleX, float scaleY,
                                  KfTextureVertex* out, unsigned short kind);
    int CalcAsciiTextureVertexS(unsigned char code, float x, float y, float z, unsigned colour, float scaleX,
                                float scaleY, KfTextureVertex* out);
    void SetTextureVertex(HyFontHtsfType type, KfTextureVertex* quad);
    int IsAsciiExtend() const;
    int IsAsciiPropotional() const;
    int IsAsciiFontData() const;
    int GetAsciiPropotionalWidth(unsigned char code) const;
    // The palette is fixed: nothing to set up.
    static void InitPalette();

    // Drawing forms that this system does not implement: each reports code
    // 119 and draws nothing.
    void RegDrawS();
    void UnicodeRegDrawRS();
    void UnicodeRegDrawLS();
    void UnicodeRegDrawS();
    void UnicodeRegDrawR();
    void UnicodeRegDrawL();
    void UnicodeRegDraw();
    void SjisRegDrawRS();
    void SjisRegDrawLS();
    void SjisRegDrawS();
    void SjisRegDrawR();
    void SjisRegDrawL();
    void SjisRegDraw();
    void DrawUCharRawS();
    void DrawWCharRawS();
    void DrawCharS();

    // The colour a quad's vertices get for the caller's ARGB colour.
    unsigned QuadColour(unsigned colour) const;

    unsigned short GetCellEdge() const { return m_cellEdge; }
    unsigned short GetCacheWidth() const { return m_cacheWidth; }
    unsigned short GetCacheHeight() const { return m_cacheHeight; }
    unsigned short GetGlyphWidth() const { return m_glyphWidth; }
    unsigned short GetGlyphHeight() const { return m_glyphHeight; }
    unsigned short GetAtlasWidth() const { return m_atlasWidth; }
    unsigned short GetAtlasHeight() const { return m_atlasHeight; }
    int GetColorIndex() const { return m_colorIndex; }
    int GetBatchTexture() const { return m_batchTexture; }
    int GetTexturesMade() const { return m_texturesMade; }
    HyTextureSurface* GetAsciiSurface() const { return m_asciiSurface; }
    HyTextureSurface* GetCacheSurface() const { return m_cacheSurface; }
    // Texels of the glyph cache (after its 128-byte header), or null.
    const uint16_t* GetCacheTexels() const;
    // Rectangle (s0, t0, s1, t1) of ASCII code 32 + index with widths loaded, or null.
    const float* GetAsciiRect(int index) const;

private:
    void _clear();
    int _makeCache();
    void _freeCache();
    void _freeWidths();
    void _freeUnicode();
    void _freeGaiji();
    void _setCacheSize(unsigned glyphWidth, unsigned glyphHeight, unsigned edgeSource);
    int _asciiCodeCount() const { return IsAsciiExtend() ? 224 : 96; }
    const uint8_t* _sjisGroupAddr(unsigned short code) const;

    int32_t m_texturesMade;
    const uint8_t* m_ascii;
    const uint8_t* m_sjis;
    const uint8_t* m_gaijiGlyphs;
    const uint8_t* m_gaijiTable;
    const uint8_t* m_unicodeGlyphs;
    const uint8_t* m_unicodeTable;
    uint32_t* m_gaijiEntries;
    uint32_t* m_unicodeEntries;
    uint32_t* m_unicodeBuckets;
    uint32_t m_sjisSecond;
    uint32_t m_sjisThird;
    int32_t m_gaijiCount;
    int32_t m_unicodeCount;
    int32_t m_bucketCount;
    uint32_t m_asciiPixelCode;
    uint32_t m_glyphPixelCode;
    uint16_t m_asciiWidth;
    uint16_t m_asciiHeight;
    uint16_t m_glyphWidth;
    uint16_t m_glyphHeight;
    uint16_t m_atlasWidth;
    uint16_t m_cellEdge;
    uint16_t m_cacheWidth;
    uint16_t m_cacheHeight;
    int32_t m_batchTexture;
    uint8_t* m_cacheMemory;
    HyTextureSurface* m_asciiSurface;
    HyTextureSurface* m_cacheSurface;
    uint8_t* m_widths;
    float* m_rects;
    uint16_t m_atlasHeight;
    uint16_t m_asciiFlags;
    float m_invAtlasWidth;
    float m_invAtlasHeight;
    uint8_t m_colorIndex;
    // Geometry the cache memory was made for; decoding never leaves it.
    uint16_t m_cacheMemoryEdge;
    uint16_t m_cacheMemoryWidth;
    unsigned m_glyphSize;      // glyph bytes at the glyph pixel code
    unsigned m_gaijiGlyphSize;    // bytes of the gaiji glyph block, when known
    unsigned m_unicodeGlyphSize;  // bytes of the Unicode glyph block, when known
};

// The font service. The created font serves once it is ready.
HyFont* HyStartFontService(void* ascii, void* sjis, void* gaijiGlyphs, void* gaijiTable, void* proportional);
HyFont* HyGetFontService();
HyFont* HyStopFontService();
int HyResetFontService();
// 0 without a serving font or when the blocks are refused; 1 once loaded and
// the glyph cache exists.
int HyFontServiceLoadUnicode(void* glyphs, void* table, unsigned glyphSize = HY_FONT_SIZE_UNKNOWN,
                             unsigned tableSize = HY_FONT_SIZE_UNKNOWN);
int HyFontServiceRefreshFont();
int HyFontServiceReloadTexture();
