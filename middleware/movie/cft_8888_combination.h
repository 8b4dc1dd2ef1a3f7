// Colour conversion of decoded YCbCr 4:2:0 planes into packed 32-bit pixels,
// the conversion-table builders for keyed alpha and colour adjustment, and the
// alpha copies. Colour terms are fixed point with 20 fraction bits.
#pragma once
#include <cstddef>
#include <cstdint>

// One plane: address, width in pixels, height in rows, pitch in bytes.
struct CftPlane {
    uint8_t* addr;
    int32_t width;
    int32_t height;
    int32_t pitch;
};
static_assert(sizeof(CftPlane) == 16, "a plane record is four words");

enum { CFT_FMT_1PLANE = 1, CFT_FMT_3PLANE = 3 };

// Source: format 1 (Y only) or 3 (Y, Cb, Cr at half width and height).
struct CftSrcBuf {
    int32_t format;
    CftPlane y;
    CftPlane cb;
    CftPlane cr;
};
static_assert(sizeof(CftSrcBuf) == 52, "source record");

// Destination: one packed plane; a negative pitch writes upwards.
struct CftDstBuf {
    int32_t format;
    uint8_t* addr;
    int32_t width;
    int32_t height;
    int32_t pitch;
};
static_assert(sizeof(CftDstBuf) == 20, "destination record");

// The table the combination converter reads when one is given.
struct CftCnvTbl {
    int32_t y[256];     // luminance term, offset by +256
    int32_t cr_r[256];  // Cr contribution to red
    int32_t cb_g[256];  // Cb contribution to green (subtracted)
    int32_t cr_g[256];  // Cr contribution to green (subtracted)
    int32_t cb_b[256];  // Cb contribution to blue
    uint8_t alpha[256]; // alpha by luminance
};
static_assert(sizeof(CftCnvTbl) == 5376, "conversion table");
static_assert(offsetof(CftCnvTbl, alpha) == 5120, "alpha bytes follow the terms");

// Table pair handed to every pixel routine: the table (or null) and a work pointer.
struct CftTblPair {
    void* table;
    void* work;
};

typedef void (*CftCnvFn)(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);

// Standard colour terms and the channel clip, built by CFT_Init.
extern int32_t y_to_y2_8888[256];
extern int32_t cr_to_r_8888[256];
extern int32_t cb_to_g_8888[256];
extern int32_t cr_to_g_8888[256];
extern int32_t cb_to_b_8888[256];
// clip_table[i] for CFT_CLIP_MIN <= i <= CFT_CLIP_MAX: i - 256 clamped to 0..255.
// The converters clamp their index into this range, so any table values are safe.
enum { CFT_CLIP_MIN = -1024, CFT_CLIP_MAX = 1535 };
extern const uint8_t* const clip_table;

// Adjusted-to-basic maps of the colour-adjust builder, built on its first call.
extern uint8_t tbl_coladj_to_basic_y[256];
extern uint8_t tbl_coladj_to_basic_u[256];
extern uint8_t tbl_coladj_to_basic_v[256];
extern uint8_t tbl_basic_to_ccir_y[256];

void CFT_Init(void);
void CFT_Finish(void);
const char* CFT_GetVersionStr(void);
void CFT_Ycc420plnTo8888CombiInit(void);

// Standard term formulas (value for index i), in extended precision, truncated.
int32_t CFT_CalcLumTerm(long double y);
int32_t CFT_CalcChromaTerm(int32_t i, double coef);
void CFT_FillStdChroma(CftCnvTbl* tbl);
// Builds the three adjusted-to-basic maps and the basic-to-CCIR luminance map.
void CFT_MakeColAdjMaps(void);

// pos: writable byte positions (alpha, red, green, blue) 0-3; scaled by 8 in place.
void CFT_Ycc420plnTo8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl, uint8_t pos[4]);
void CFT_Ycc420plnToRgba8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Ycc420plnToBgra8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Ycc420plnToArgb8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Ycc420plnToAbgr8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);

// Alpha copies: luminance (through the pair's table when set) into byte 3 / byte 0.
void CFT_Ycc420plnToA256ofRGBA8888(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Ycc420plnToA256V(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
// 8-bit plane: dst byte = table[Y]; a null table copies nothing.
void CFT_Ycc420plnToA8(const CftPlane* src, const CftPlane* dst, const uint8_t* table);

void CFT_MakeAlpLumiTblYuvRgba(int32_t inverse, int32_t low, int32_t high, CftCnvTbl* tbl);
void CFT_MakeAlp3110TblYuvRgba(CftCnvTbl* tbl, int32_t a, int32_t b, int32_t c);
void CFT_MakeAlp3211TblYuvRgba(CftCnvTbl* tbl, int32_t a, int32_t b, int32_t c);
// The frame information and pattern a converter passes along are not read.
void CFT_MakeColAdjTblYuvRgba(CftCnvTbl* tbl, const void* frm_inf, int32_t pattern);

void CFT_OptimizeSpeed(int32_t flag);
int32_t CFTCOM_GetOptimizeSpeed(void);
