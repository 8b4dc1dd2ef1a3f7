// Conversion into a freely chosen ARGB bit layout, and the tables of the
// packed-word ARGB8888 and 4:2:2 converters.
#include "middleware/movie/cft_various_argb.h"

#include <cstring>

// Converts decoded YCbCr 4:2:0 planes to packed pixels whose channel widths and positions are
// chosen at run time, with table lookups for both the colour terms and the bit packing.
// CFT_Ycc420plnToVariousArgbInit has to run before either converter; a later layout change
// rebuilds just the bit-cut tables. Layout and tables are shared globals, so a layout change must
// not overlap a conversion. The remaining builders fill caller-owned tables for other pixel
// formats and don't use the layout.
CftArgbBitInf g_argb_bit_info;
int32_t g_bitcut_clip_tables[CFT_BITCUT_TABLES * CFT_BITCUT_LEN];
int32_t g_y_to_y2[256];
int32_t g_cr_to_r[256];
int32_t g_cb_to_g[256];
int32_t g_cr_to_g[256];
int32_t g_cb_to_b[256];
uint8_t cft_conv_y_itbl[256];
uint8_t cft_conv_u_itbl[256];
uint8_t cft_conv_v_itbl[256];
double cft_yuv_rgb_coeff[3][3];
double cft_basic_ccir601[3][3];
const double cft_rgb_yuv_coeff[3][3] = {
    {0.30078125, 0.5859375, 0.11328125},
    {-0.171875, -0.33984375, 0.51171875},
    {0.51171875, -0.4296875, -0.08203125},
};
const double cft_rgb_yuv_ccir601[3][3] = {
    {0.257, 0.504, 0.098},
    {-0.148, -0.291, 0.439},
    {0.439, -0.368, -0.071},
};

namespace {
const char* cft_function_name = nullptr;
const int32_t dither_level[4] = {3, 1, 2, 4};

// Luminance terms carry an offset of 256, so an index below 256 means below black and one above
// 511 means above white. The clamp keeps extreme sums inside the 768-entry table.
inline int32_t _cftCutIdx(int32_t v)
{
    return v < 0 ? 0 : v > CFT_BITCUT_LEN - 1 ? CFT_BITCUT_LEN - 1 : v;
}

// One lookup in the finished table clips, cuts and shifts a channel: the first third is zero, the
// middle holds the cut value, the last the channel maximum. A negative phase means plain
// truncation.
void _cftMakeBitCut(int32_t* t, const CftArgbChannel& ch, int32_t phase)
{
    int32_t q = ch.src_bits - ch.out_bits;
    q = q < 0 ? 0 : q > 8 ? 8 : q;
    const int32_t h = ch.shift < 0 ? 0 : ch.shift > 31 ? 31 : ch.shift;
    const int32_t outmax = ch.out_bits >= 31 ? 0x7FFFFFFF : (1 << (ch.out_bits < 0 ? 0 : ch.out_bits)) - 1;
    const int32_t mask = (1 << q) - 1;
    const int32_t thr = phase < 0 ? 0 : (dither_level[phase] << q) / 5;
    for (int32_t i = 0; i < 256; i++) {
        t[i] = 0;
        int32_t v = i >> q;
        // Going from 8 to 5 bits, q is 3 and the four phase thresholds are 4, 1, 3 and 6. Input
        // 100 has v = 12 and remainder 4, so phases 1 and 2 give 13 and the others 12, averaging
        // 12.5 = 100 / 8. The outmax test stops 31 from carrying into the neighbouring channel.
        if (phase >= 0 && v < outmax && (i & mask) > thr)
            v++;
        t[256 + i] = (int32_t)((uint32_t)v << h);
        t[512 + i] = (int32_t)((uint32_t)(255 >> q) << h);
    }
}

void _cftVariousArgb(const CftSrcBuf* src, const CftDstBuf* dst, int32_t dither)
{
    CFTCOM_SetCftFunctionName("CFT_Ycc420plnToVariousArgb");
    const int32_t psize = g_argb_bit_info.total_bits > 16 ? 4 : 2;
    const int32_t* tb = g_bitcut_clip_tables;
    // Entry 511 is the cut and shifted form of 255, so every pixel gets full alpha whatever the
    // alpha width.
    const uint32_t alpha = (uint32_t)tb[511];
    const int32_t* rt[4];
    const int32_t* gt[4];
    const int32_t* bt[4];
    for (int p = 0; p < 4; p++) {
        rt[p] = dither ? tb + 3072 + 768 * p : tb + 768;
        gt[p] = dither ? tb + 6144 + 768 * p : tb + 1536;
        bt[p] = dither ? tb + 9216 + 768 * p : tb + 2304;
    }
    // Work goes in blocks of 8 columns and pairs of rows; leftover columns and an odd last row
    // stay unwritten.
    const int32_t blocks = dst->width / 8, pairs = dst->height / 2;
    const int32_t row2 = dst->pitch / psize * psize;
    const uint8_t* y0 = src->y.addr;
    const uint8_t* cb = src->cb.addr;
    const uint8_t* cr = src->cr.addr;
    uint8_t* d0 = dst->addr;
    for (int32_t p = 0; p < pairs; p++) {
        for (int32_t c = 0; c < blocks * 4; c++) {
            const int32_t rterm = g_cr_to_r[cr[c]];
            const int32_t gterm = g_cr_to_g[cr[c]] + g_cb_to_g[cb[c]];
            const int32_t bterm = g_cb_to_b[cb[c]];
            for (int r = 0; r < 2; r++) {
                const uint8_t* yr = y0 + r * src->y.pitch;
                uint8_t* dr = d0 + r * row2;
                for (int k = 0; k < 2; k++) {
                    const int32_t x = c * 2 + k;
                    const int32_t ph = k + 2 * r;
                    const int32_t l = g_y_to_y2[yr[x]];
                    // The shift drops the 20 fraction bits but leaves the 256 offset in the index.
                    // The tables return bits already in position, so OR joins the channels.
                    const uint32_t px = alpha | (uint32_t)rt[ph][_cftCutIdx((l + rterm) >> 20)]
                                      | (uint32_t)gt[ph][_cftCutIdx((l - gterm) >> 20)]
                                      | (uint32_t)bt[ph][_cftCutIdx((l + bterm) >> 20)];
                    if (psize == 4)
                        ((uint32_t*)dr)[x] = px;
                    else
                        ((uint16_t*)dr)[x] = (uint16_t)px;
                }
            }
        }
        y0 += 2 * src->y.pitch;
        cb += src->cb.pitch;
        cr += src->cr.pitch;
        d0 += 2 * dst->pitch;
    }
}

inline int16_t _cftRound16(double v)
{
    return (int16_t)(int32_t)(v + 0.5);
}

// The factors are the 2.017, 0.392, 0.813 and 1.596 of the Init function times 64. Green factors
// are negative here, so entries can simply be added, whereas g_cb_to_g and g_cr_to_g are
// subtracted.
void _cftArgb16Chroma(int16_t* table)
{
    for (int i = 0; i < 256; i++) {
        int16_t* cbe = table + (256 + i) * 4;
        int16_t* cre = table + (512 + i) * 4;
        const double c = i - 128;
        cbe[0] = _cftRound16(c * 129.088);
        cbe[1] = _cftRound16(c * -25.088);
        cbe[2] = 0;
        cbe[3] = 0;
        cre[0] = 0;
        cre[1] = _cftRound16(c * -52.032);
        cre[2] = _cftRound16(c * 102.144);
        cre[3] = 0;
    }
}

void _cftSetLum16(int16_t* table, int i, int16_t v, int16_t alpha)
{
    table[i * 4 + 0] = table[i * 4 + 1] = table[i * 4 + 2] = v;
    table[i * 4 + 3] = alpha;
}

int16_t _cftExpanded16(int32_t d, double ratio)
{
    if (d < 0)
        return 0;
    if (d > 255)
        return 0x7FFF;
    return _cftRound16(d * 64.0 * ratio);
}

void _cftInvertRgbYuv(void)
{
    const double(*a)[3] = cft_rgb_yuv_coeff;
    const double det = a[0][0] * (a[1][1] * a[2][2] - a[1][2] * a[2][1])
                     - a[0][1] * (a[1][0] * a[2][2] - a[1][2] * a[2][0])
                     + a[0][2] * (a[1][0] * a[2][1] - a[1][1] * a[2][0]);
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            // Cyclic indices give each cofactor its sign without a separate factor. Taking rows
            // from c and columns from r transposes the result, as the inverse requires; the 64
            // adds six fraction bits.
            const int r1 = (c + 1) % 3, r2 = (c + 2) % 3, c1 = (r + 1) % 3, c2 = (r + 2) % 3;
            const double cof = a[r1][c1] * a[r2][c2] - a[r1][c2] * a[r2][c1];
            cft_yuv_rgb_coeff[r][c] = cof / det * 64.0;
        }
}

void _cftMakeConvMaps(void)
{
    CFT_MakeColAdjMaps();
    memcpy(cft_conv_y_itbl, tbl_coladj_to_basic_y, 256);
    memcpy(cft_conv_u_itbl, tbl_coladj_to_basic_u, 256);
    memcpy(cft_conv_v_itbl, tbl_coladj_to_basic_v, 256);
    _cftInvertRgbYuv();
}
} // namespace

// Keeps the pointer and not the text, so the string must outlive later reads.
void CFTCOM_SetCftFunctionName(const char* name)
{
    cft_function_name = name;
}

const char* CFTCOM_GetCftFunctionName(void)
{
    return cft_function_name;
}

void CFT_Ycc420plnToVariousArgbChangeBitInfo(const CftArgbBitInf* info)
{
    g_argb_bit_info = *info;
    for (int c = 0; c < 4; c++)
        _cftMakeBitCut(g_bitcut_clip_tables + c * CFT_BITCUT_LEN, info->ch[c], -1);
    // Alpha has no dither tables because the converter uses one constant for it. Red at phase 2
    // starts at 3072 + 1536 = 4608, the offset _cftVariousArgb reads.
    for (int c = 1; c < 4; c++)
        for (int p = 0; p < 4; p++)
            _cftMakeBitCut(g_bitcut_clip_tables + (3072 * c) + 768 * p, info->ch[c], p);
}

void CFT_Ycc420plnToVariousArgbChangeBitInfoOnArgb8888(int32_t a, int32_t r, int32_t g, int32_t b)
{
    // Aligns each channel to the top of its byte: r = 5 gives shift 19, so red fills bits 19..23
    // and bits 16..18 stay zero.
    CftArgbBitInf info = {{{8, a, 32 - a}, {8, r, 24 - r}, {8, g, 16 - g}, {8, b, 8 - b}}, 32};
    CFT_Ycc420plnToVariousArgbChangeBitInfo(&info);
}

void CFT_Ycc420plnToVariousArgbInit(const CftArgbBitInf* info)
{
    for (int i = 0; i < 256; i++) {
        g_y_to_y2[i] = CFT_CalcLumTerm(i);
        g_cr_to_r[i] = CFT_CalcChromaTerm(i, 1.596);
        g_cb_to_g[i] = CFT_CalcChromaTerm(i, 0.392);
        g_cr_to_g[i] = CFT_CalcChromaTerm(i, 0.813);
        g_cb_to_b[i] = CFT_CalcChromaTerm(i, 2.017);
    }
    if (info)
        CFT_Ycc420plnToVariousArgbChangeBitInfo(info);
    else
        CFT_Ycc420plnToVariousArgbChangeBitInfoOnArgb8888(8, 8, 8, 8);
}

void CFT_Ycc420plnToVariousArgb(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair*)
{
    _cftVariousArgb(src, dst, 0);
}

void CFT_Ycc420plnToVariousArgbWithDither(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair*)
{
    _cftVariousArgb(src, dst, 1);
}

void CFT_Argb420ToArgb8(void) {}

void CFT_MakeArgb8888AlpLumiTbl(int32_t inverse, int32_t low, int32_t high, int16_t* table)
{
    CftCnvTbl key;
    CFT_MakeAlpLumiTblYuvRgba(inverse, low, high, &key);
    for (int i = 0; i < 256; i++)
        _cftSetLum16(table, i, _cftRound16((i - 16) * 74.496), (int16_t)(key.alpha[i] * 64));
    _cftArgb16Chroma(table);
}

// Luminance above 8 forms a rising ramp from 16 and a falling one that ends at 251, each reaching
// full scale after 110 steps: i = 126 and i = 141 both give 110 * 64 * 255 / 110 = 16320, which is
// 255 with six fraction bits.
void CFT_MakeArgb8888Alp3110Tbl(int16_t* table, int32_t a, int32_t b, int32_t c)
{
    for (int i = 0; i < 256; i++) {
        if (i <= 8)
            _cftSetLum16(table, i, 0, (int16_t)a);
        else if (i <= 133)
            _cftSetLum16(table, i, _cftExpanded16(i - 16, 255.0 / 110.0), (int16_t)(b * 64));
        else
            _cftSetLum16(table, i, _cftExpanded16(251 - i, 255.0 / 110.0), (int16_t)(c * 64));
    }
    _cftArgb16Chroma(table);
}

// Here the rising ramp starts at 68 and reaches 16320 at i = 123, after 55 steps; the falling one
// passes 16320 at i = 136 and is zero from 247 on.
void CFT_MakeArgb8888Alp3211Tbl(int16_t* table, int32_t a, int32_t b, int32_t c)
{
    for (int i = 0; i < 256; i++) {
        if (i <= 47)
            _cftSetLum16(table, i, (int16_t)(uint16_t)64376, (int16_t)a);
        else if (i <= 129)
            _cftSetLum16(table, i, _cftExpanded16(i - 68, 255.0 / 55.0), (int16_t)(b * 64));
        else
            _cftSetLum16(table, i, _cftExpanded16(247 - i, 255.0 / 111.0), (int16_t)(c * 64));
    }
    _cftArgb16Chroma(table);
}

void CFT_MakeArgb8888ColAdjTbl(int16_t* table)
{
    _cftMakeConvMaps();
    const double(*m)[3] = cft_yuv_rgb_coeff;
    for (int i = 0; i < 256; i++) {
        int16_t* le = table + i * 4;
        int16_t* cbe = table + (256 + i) * 4;
        int16_t* cre = table + (512 + i) * 4;
        const double y = cft_conv_y_itbl[i], u = cft_conv_u_itbl[i] - 128.0, v = cft_conv_v_itbl[i] - 128.0;
        le[2] = _cftRound16(m[0][0] * y);
        le[1] = _cftRound16(m[1][0] * y);
        le[0] = _cftRound16(m[2][0] * y);
        le[3] = 16320;
        cbe[2] = _cftRound16(m[0][1] * u);
        cbe[1] = _cftRound16(m[1][1] * u);
        cbe[0] = _cftRound16(m[2][1] * u);
        cbe[3] = 0;
        cre[2] = _cftRound16(m[0][2] * v);
        cre[1] = _cftRound16(m[1][2] * v);
        cre[0] = _cftRound16(m[2][2] * v);
        cre[3] = 0;
    }
}

void CFT_MakeYcc422ColAdjTbl(uint32_t* table)
{
    _cftMakeConvMaps();
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 3; c++) {
            double s = 0;
            for (int k = 0; k < 3; k++)
                s += cft_rgb_yuv_ccir601[r][k] * cft_yuv_rgb_coeff[k][c];
            // Removes the factor of 64 carried by the inverse matrix. The luminance term comes to
            // 0.257 + 0.504 + 0.098 = 0.859, because luminance adds equally to red, green and
            // blue.
            cft_basic_ccir601[r][c] = s / 64.0;
        }
    const double(*m)[3] = cft_basic_ccir601;
    for (int i = 0; i < 256; i++) {
        // Just the diagonal of the product is applied, so each output depends on one input. Mapped
        // luminance 255 gives 0.859 * 255 + 16.5 = 235.5, stored as 235; 0 gives 16.
        const uint32_t y = (uint32_t)(int32_t)(m[0][0] * cft_conv_y_itbl[i] + 16.5);
        uint32_t* le = table + i * 4;
        le[0] = 0;
        le[1] = y << 16;
        le[2] = 0;
        le[3] = y;
        const uint32_t u = (uint32_t)(int32_t)(m[1][1] * (cft_conv_u_itbl[i] - 128.0) + 128.5);
        const uint32_t v = (uint32_t)(int32_t)(m[2][2] * (cft_conv_v_itbl[i] - 128.0) + 128.5);
        // Luminance sits at bits 0 and 16, Cb at 8 and Cr at 24, so the words of one pixel pair
        // never overlap.
        table[1024 + i * 2] = 0;
        table[1024 + i * 2 + 1] = u << 8;
        table[1536 + i * 2] = 0;
        table[1536 + i * 2 + 1] = v << 24;
    }
}
