// YCbCr 4:2:0 to pixels of a chosen ARGB bit layout (16 or 32 bits) with an
// optional 2 x 2 ordered dither, and table builders for further pixel formats.
#pragma once
#include <cstdint>

#include "middleware/movie/cft_8888_combination.h"

struct CftArgbChannel {
    int32_t src_bits; // always 8
    int32_t out_bits;
    int32_t shift;    // position of the channel's lowest output bit
};

// Channels in the order alpha, red, green, blue, then bits per pixel.
struct CftArgbBitInf {
    CftArgbChannel ch[4];
    int32_t total_bits;
};
static_assert(sizeof(CftArgbBitInf) == 52, "bit layout record");

enum { CFT_BITCUT_LEN = 768, CFT_BITCUT_TABLES = 16 };
extern CftArgbBitInf g_argb_bit_info;
// Plain tables of alpha, red, green, blue at 0, 768, 1536, 2304; dither tables
// of red, green, blue at 3072, 6144, 9216 plus 768 x phase.
extern int32_t g_bitcut_clip_tables[CFT_BITCUT_TABLES * CFT_BITCUT_LEN];
extern int32_t g_y_to_y2[256];
extern int32_t g_cr_to_r[256];
extern int32_t g_cb_to_g[256];
extern int32_t g_cr_to_g[256];
extern int32_t g_cb_to_b[256];

void CFT_Ycc420plnToVariousArgbInit(const CftArgbBitInf* info);
void CFT_Ycc420plnToVariousArgbChangeBitInfo(const CftArgbBitInf* info);
void CFT_Ycc420plnToVariousArgbChangeBitInfoOnArgb8888(int32_t a, int32_t r, int32_t g, int32_t b);
void CFT_Ycc420plnToVariousArgb(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Ycc420plnToVariousArgbWithDither(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl);
void CFT_Argb420ToArgb8(void);

void CFTCOM_SetCftFunctionName(const char* name);
const char* CFTCOM_GetCftFunctionName(void);

// Tables of 16-bit entries (blue, green, red, alpha per index; 256 luminance,
// 256 Cb, 256 Cr entries) with 6 fraction bits.
enum { CFT_ARGB16_ENTRIES = 768 * 4 };
void CFT_MakeArgb8888AlpLumiTbl(int32_t inverse, int32_t low, int32_t high, int16_t* table);
void CFT_MakeArgb8888Alp3110Tbl(int16_t* table, int32_t a, int32_t b, int32_t c);
void CFT_MakeArgb8888Alp3211Tbl(int16_t* table, int32_t a, int32_t b, int32_t c);
void CFT_MakeArgb8888ColAdjTbl(int16_t* table);
// Packed 4:2:2 table: 256 x 4 luminance words, 256 x 2 Cb words, 256 x 2 Cr words.
enum { CFT_YCC422_WORDS = 256 * 8 };
void CFT_MakeYcc422ColAdjTbl(uint32_t* table);

extern uint8_t cft_conv_y_itbl[256];
extern uint8_t cft_conv_u_itbl[256];
extern uint8_t cft_conv_v_itbl[256];
extern double cft_yuv_rgb_coeff[3][3];
extern double cft_basic_ccir601[3][3];
extern const double cft_rgb_yuv_coeff[3][3];
extern const double cft_rgb_yuv_ccir601[3][3];
