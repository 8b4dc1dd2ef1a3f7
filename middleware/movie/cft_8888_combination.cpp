// YCbCr 4:2:0 to 32-bit pixels by table look-up, and its table builders.
#include "middleware/movie/cft_8888_combination.h"

#include <emmintrin.h>

#include <cmath>

#include "middleware/movie/cft_various_argb.h"

int32_t y_to_y2_8888[256];
int32_t cr_to_r_8888[256];
int32_t cb_to_g_8888[256];
int32_t cr_to_g_8888[256];
int32_t cb_to_b_8888[256];
uint8_t tbl_coladj_to_basic_y[256];
uint8_t tbl_coladj_to_basic_u[256];
uint8_t tbl_coladj_to_basic_v[256];
uint8_t tbl_basic_to_ccir_y[256];

namespace {
uint8_t cft_clip_store[CFT_CLIP_MAX - CFT_CLIP_MIN + 1];
const char cft_ver_str[] = "CFT Ver.2.10 Build:" __DATE__ " " __TIME__;
const char* cft_ver_ptr = nullptr;
int32_t cft_optimize_speed = 0;

inline int32_t _cftClipIdx(int32_t v)
{
    v = v < CFT_CLIP_MIN ? CFT_CLIP_MIN : v;
    return v > CFT_CLIP_MAX ? CFT_CLIP_MAX : v;
}

const long double CFT_FIX = 1048576.0L;
} // namespace

const uint8_t* const clip_table = cft_clip_store - CFT_CLIP_MIN;

int32_t CFT_CalcLumTerm(long double y)
{
    return (int32_t)(((y - 16) * (long double)1.164 + 0.5L + 256) * CFT_FIX);
}

int32_t CFT_CalcChromaTerm(int32_t i, double coef)
{
    return (int32_t)((long double)(i - 128) * (long double)coef * CFT_FIX);
}

void CFT_FillStdChroma(CftCnvTbl* tbl)
{
    for (int i = 0; i < 256; i++) {
        tbl->cr_r[i] = cr_to_r_8888[i];
        tbl->cb_g[i] = cb_to_g_8888[i];
        tbl->cr_g[i] = cr_to_g_8888[i];
        tbl->cb_b[i] = cb_to_b_8888[i];
    }
}

void CFT_Ycc420plnTo8888CombiInit(void)
{
    for (int i = 0; i < 256; i++) {
        y_to_y2_8888[i] = CFT_CalcLumTerm(i);
        cr_to_r_8888[i] = CFT_CalcChromaTerm(i, 1.596);
        cb_to_g_8888[i] = CFT_CalcChromaTerm(i, 0.392);
        cr_to_g_8888[i] = CFT_CalcChromaTerm(i, 0.813);
        cb_to_b_8888[i] = CFT_CalcChromaTerm(i, 2.017);
    }
    for (int i = CFT_CLIP_MIN; i <= CFT_CLIP_MAX; i++)
        cft_clip_store[i - CFT_CLIP_MIN] = (uint8_t)(i < 256 ? 0 : i > 511 ? 255 : i - 256);
}

void CFT_Init(void)
{
    cft_ver_ptr = cft_ver_str;
    CFT_Ycc420plnTo8888CombiInit();
    CFT_Ycc420plnToVariousArgbInit(nullptr);
    CFT_Ycc420plnToVariousArgbChangeBitInfoOnArgb8888(8, 8, 8, 8);
}

void CFT_Finish(void) {}

const char* CFT_GetVersionStr(void)
{
    return cft_ver_ptr;
}

void CFT_OptimizeSpeed(int32_t flag)
{
    cft_optimize_speed = flag;
}

int32_t CFTCOM_GetOptimizeSpeed(void)
{
    return cft_optimize_speed;
}

// The tables of one conversion: the module's or a caller's.
struct CftCombiTables {
    const int32_t* ly;
    const int32_t* crr;
    const int32_t* cbg;
    const int32_t* crg;
    const int32_t* cbb;
    const uint8_t* alp;  // null: every pixel opaque
};

// Four luminance terms of the pixels at y[0..3].
static inline __m128i _cftLum4(const int32_t* ly, const uint8_t* y)
{
    return _mm_setr_epi32(ly[y[0]], ly[y[1]], ly[y[2]], ly[y[3]]);
}

// One channel of 8 pixels: (lum + chroma) >> 20 through the clip table, which
// is the saturation of index - 256 to 0..255; the results in 16-bit lanes.
static inline __m128i _cftChannel8(__m128i lumLo, __m128i lumHi, __m128i chromaLo, __m128i chromaHi, bool subtract)
{
    __m128i lo = subtract ? _mm_sub_epi32(lumLo, chromaLo) : _mm_add_epi32(lumLo, chromaLo);
    __m128i hi = subtract ? _mm_sub_epi32(lumHi, chromaHi) : _mm_add_epi32(lumHi, chromaHi);
    __m128i idx = _mm_packs_epi32(_mm_srai_epi32(lo, 20), _mm_srai_epi32(hi, 20));
    return _mm_subs_epi16(idx, _mm_set1_epi16(256));
}

// Eight pixels of one row: y the luminance samples, chroma the per-pixel
// terms (R, G, B; low and high four pixels), order[k] the channel (0 alpha,
// 1 red, 2 green, 3 blue) stored in byte k of each pixel.
static inline void _cftRow8(const CftCombiTables& t, const uint8_t* y, const __m128i chroma[3][2], const int order[4],
                            uint8_t* out)
{
    const __m128i lumLo = _cftLum4(t.ly, y), lumHi = _cftLum4(t.ly, y + 4);
    __m128i ch[4];
    ch[1] = _cftChannel8(lumLo, lumHi, chroma[0][0], chroma[0][1], false);
    ch[2] = _cftChannel8(lumLo, lumHi, chroma[1][0], chroma[1][1], true);
    ch[3] = _cftChannel8(lumLo, lumHi, chroma[2][0], chroma[2][1], false);
    ch[0] = t.alp ? _mm_setr_epi16(t.alp[y[0]], t.alp[y[1]], t.alp[y[2]], t.alp[y[3]], t.alp[y[4]], t.alp[y[5]],
                                   t.alp[y[6]], t.alp[y[7]])
                  : _mm_set1_epi16(255);
    // Bytes: channels in their 16-bit lanes packed to bytes, then byte k of
    // each pixel interleaved from order[k].
    const __m128i b0 = _mm_packus_epi16(ch[order[0]], ch[order[0]]);
    const __m128i b1 = _mm_packus_epi16(ch[order[1]], ch[order[1]]);
    const __m128i b2 = _mm_packus_epi16(ch[order[2]], ch[order[2]]);
    const __m128i b3 = _mm_packus_epi16(ch[order[3]], ch[order[3]]);
    const __m128i lo = _mm_unpacklo_epi8(b0, b1), hi = _mm_unpacklo_epi8(b2, b3);
    _mm_storeu_si128((__m128i*)out, _mm_unpacklo_epi16(lo, hi));
    _mm_storeu_si128((__m128i*)(out + 16), _mm_unpackhi_epi16(lo, hi));
}

// Blocks of 8 x 2 pixels: the four chroma samples of a block give each pixel
// pair its terms, kept in 32-bit lanes as the scalar sums are.
static void _cftCombiBlocks(const CftSrcBuf* src, const CftDstBuf* dst, const CftCombiTables& t, const int order[4])
{
    const int32_t blocks = dst->width / 8;
    const int32_t pairs = dst->height / 2;
    const int32_t ypitch = src->y.pitch, dpitch = dst->pitch;
    const uint8_t* y0 = src->y.addr;
    const uint8_t* cb = src->cb.addr;
    const uint8_t* cr = src->cr.addr;
    uint8_t* d0 = dst->addr;
    for (int32_t p = 0; p < pairs; p++) {
        for (int32_t b = 0; b < blocks; b++) {
            const uint8_t* bcr = cr + 4 * b;
            const uint8_t* bcb = cb + 4 * b;
            const __m128i r4 = _mm_setr_epi32(t.crr[bcr[0]], t.crr[bcr[1]], t.crr[bcr[2]], t.crr[bcr[3]]);
            const __m128i g4 = _mm_setr_epi32(t.crg[bcr[0]] + t.cbg[bcb[0]], t.crg[bcr[1]] + t.cbg[bcb[1]],
                                              t.crg[bcr[2]] + t.cbg[bcb[2]], t.crg[bcr[3]] + t.cbg[bcb[3]]);
            const __m128i b4 = _mm_setr_epi32(t.cbb[bcb[0]], t.cbb[bcb[1]], t.cbb[bcb[2]], t.cbb[bcb[3]]);
            const __m128i chroma[3][2] = {{_mm_unpacklo_epi32(r4, r4), _mm_unpackhi_epi32(r4, r4)},
                                          {_mm_unpacklo_epi32(g4, g4), _mm_unpackhi_epi32(g4, g4)},
                                          {_mm_unpacklo_epi32(b4, b4), _mm_unpackhi_epi32(b4, b4)}};
            _cftRow8(t, y0 + 8 * b, chroma, order, d0 + 32 * b);
            _cftRow8(t, y0 + ypitch + 8 * b, chroma, order, d0 + dpitch + 32 * b);
        }
        y0 += 2 * ypitch;
        cb += src->cb.pitch;
        cr += src->cr.pitch;
        d0 += 2 * dpitch;
    }
}

void CFT_Ycc420plnTo8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl, uint8_t pos[4])
{
    for (int k = 0; k < 4; k++)
        pos[k] = (uint8_t)(pos[k] * 8);
    const uint32_t sa = pos[0], sr = pos[1], sg = pos[2], sb = pos[3];
    const CftCnvTbl* t = tbl ? (const CftCnvTbl*)tbl->table : nullptr;
    CftCombiTables tabs;
    tabs.ly = t ? t->y : y_to_y2_8888;
    tabs.crr = t ? t->cr_r : cr_to_r_8888;
    tabs.cbg = t ? t->cb_g : cb_to_g_8888;
    tabs.crg = t ? t->cr_g : cr_to_g_8888;
    tabs.cbb = t ? t->cb_b : cb_to_b_8888;
    tabs.alp = t ? t->alpha : nullptr;
    // Byte k of a pixel holds the channel shifted by 8 k: when the four
    // shifts are the four bytes, whole blocks go through the packed path.
    int order[4] = {-1, -1, -1, -1};
    const uint32_t shifts[4] = {sa, sr, sg, sb};
    for (int c = 0; c < 4; c++)
        if (shifts[c] % 8 == 0 && shifts[c] < 32 && order[shifts[c] / 8] < 0)
            order[shifts[c] / 8] = c;
    if (order[0] >= 0 && order[1] >= 0 && order[2] >= 0 && order[3] >= 0) {
        _cftCombiBlocks(src, dst, tabs, order);
        return;
    }
    // Channels that share a byte or fall outside the pixel: or-ed in one
    // pixel at a time.
    uint8_t opaque[256];
    const uint8_t* alp = tabs.alp;
    if (alp == nullptr) {
        for (int i = 0; i < 256; i++)
            opaque[i] = 255;
        alp = opaque;
    }
    const int32_t blocks = dst->width / 8;
    const int32_t pairs = dst->height / 2;
    const int32_t ypitch = src->y.pitch, dpitch = dst->pitch;
    const uint8_t* y0 = src->y.addr;
    const uint8_t* cb = src->cb.addr;
    const uint8_t* cr = src->cr.addr;
    uint8_t* d0 = dst->addr;
    auto pixel = [&](int32_t l, int32_t rt, int32_t gt, int32_t bt, uint8_t a) {
        return ((uint32_t)a << sa) | ((uint32_t)clip_table[_cftClipIdx((l + rt) >> 20)] << sr)
             | ((uint32_t)clip_table[_cftClipIdx((l - gt) >> 20)] << sg)
             | ((uint32_t)clip_table[_cftClipIdx((l + bt) >> 20)] << sb);
    };
    for (int32_t p = 0; p < pairs; p++) {
        const uint8_t* y1 = y0 + ypitch;
        uint32_t* w0 = (uint32_t*)d0;
        uint32_t* w1 = (uint32_t*)(d0 + dpitch);
        for (int32_t c = 0; c < blocks * 4; c++) {
            const int32_t rt = tabs.crr[cr[c]];
            const int32_t gt = tabs.crg[cr[c]] + tabs.cbg[cb[c]];
            const int32_t bt = tabs.cbb[cb[c]];
            for (int k = 0; k < 2; k++) {
                const int32_t x = c * 2 + k;
                w0[x] = pixel(tabs.ly[y0[x]], rt, gt, bt, alp[y0[x]]);
                w1[x] = pixel(tabs.ly[y1[x]], rt, gt, bt, alp[y1[x]]);
            }
        }
        y0 += 2 * ypitch;
        cb += src->cb.pitch;
        cr += src->cr.pitch;
        d0 += 2 * dpitch;
    }
}

void CFT_Ycc420plnToRgba8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    uint8_t pos[4] = {3, 0, 1, 2};
    CFT_Ycc420plnTo8888ByCombi(src, dst, tbl, pos);
}

void CFT_Ycc420plnToBgra8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    uint8_t pos[4] = {3, 2, 1, 0};
    CFT_Ycc420plnTo8888ByCombi(src, dst, tbl, pos);
}

void CFT_Ycc420plnToArgb8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    uint8_t pos[4] = {0, 1, 2, 3};
    CFT_Ycc420plnTo8888ByCombi(src, dst, tbl, pos);
}

void CFT_Ycc420plnToAbgr8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    uint8_t pos[4] = {0, 3, 2, 1};
    CFT_Ycc420plnTo8888ByCombi(src, dst, tbl, pos);
}

static void _cftCopyAlpha(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl, int32_t byte)
{
    const uint8_t* map = tbl ? (const uint8_t*)tbl->table : nullptr;
    const uint8_t* s = src->y.addr;
    uint8_t* d = dst->addr;
    for (int32_t r = 0; r < dst->height; r++) {
        for (int32_t x = 0; x < dst->width; x++)
            d[x * 4 + byte] = map ? map[s[x]] : s[x];
        s += src->y.pitch;
        d += dst->pitch;
    }
}

void CFT_Ycc420plnToA256ofRGBA8888(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    _cftCopyAlpha(src, dst, tbl, 3);
}

void CFT_Ycc420plnToA256V(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl)
{
    _cftCopyAlpha(src, dst, tbl, 0);
}

void CFT_Ycc420plnToA8(const CftPlane* src, const CftPlane* dst, const uint8_t* table)
{
    if (table == nullptr)
        return;
    const uint8_t* s = src->addr;
    uint8_t* d = dst->addr;
    for (int32_t r = 0; r < dst->height; r++) {
        for (int32_t x = 0; x < dst->width; x++)
            d[x] = table[s[x]];
        s += src->pitch;
        d += dst->pitch;
    }
}

static void _cftStdTable(CftCnvTbl* tbl)
{
    for (int i = 0; i < 256; i++)
        tbl->y[i] = y_to_y2_8888[i];
    CFT_FillStdChroma(tbl);
}

void CFT_MakeAlpLumiTblYuvRgba(int32_t inverse, int32_t low, int32_t high, CftCnvTbl* tbl)
{
    _cftStdTable(tbl);
    // Equal bounds would divide by zero: the ramp becomes a step at the bound.
    const double k = high != low ? 255.0 / (double)(high - low) : 0.0;
    for (int i = 0; i < 256; i++) {
        int32_t a;
        if (i < low)
            a = inverse == 1 ? 255 : 0;
        else if (i > high)
            a = inverse == 1 ? 0 : 255;
        else if (high == low)
            a = 255;
        else
            a = (int32_t)(k * (double)(inverse == 1 ? high - i : i - low));
        tbl->alpha[i] = (uint8_t)(a < 0 ? 0 : a > 255 ? 255 : a);
    }
}

void CFT_MakeAlp3110TblYuvRgba(CftCnvTbl* tbl, int32_t a, int32_t b, int32_t c)
{
    CFT_FillStdChroma(tbl);
    const long double ratio = (long double)2.3181818f;
    for (int i = 0; i < 256; i++) {
        if (i <= 8) {
            tbl->y[i] = 0;
            tbl->alpha[i] = (uint8_t)a;
            continue;
        }
        const int32_t d = i <= 133 ? i - 16 : 251 - i;
        const long double e = d < 0 ? 0.5L : d * ratio + 0.5L;
        tbl->y[i] = CFT_CalcLumTerm(e);
        tbl->alpha[i] = (uint8_t)(i <= 133 ? b : c);
    }
}

void CFT_MakeAlp3211TblYuvRgba(CftCnvTbl* tbl, int32_t a, int32_t b, int32_t c)
{
    CFT_FillStdChroma(tbl);
    const long double gain = (long double)1.1643835f;
    for (int i = 0; i < 256; i++) {
        if (i <= 47) {
            tbl->y[i] = 0x0EACEB02;
            tbl->alpha[i] = (uint8_t)a;
            continue;
        }
        long double e;
        if (i <= 129) {
            const int32_t d = i - 68;
            e = d < 0 ? 16.0L : d * (long double)3.9818182f + 16;
        } else {
            const int32_t d = 247 - i;
            e = d < 0 ? 16.0L : d * (long double)1.972973f + 16;
        }
        tbl->y[i] = (int32_t)(((e - 16) * gain + 0.5L + 256) * CFT_FIX);
        tbl->alpha[i] = (uint8_t)(i <= 129 ? b : c);
    }
}

void CFT_MakeColAdjMaps(void)
{
    for (int k = 0; k < 256; k++) {
        int32_t y;
        if (k < 16)
            y = k * 3 / 2;
        else if (k < 176)
            y = 24 + (k - 16) / 2;
        else if (k < 192)
            y = 104 + (k - 176);
        else
            y = 120 + 2 * (k - 192);
        tbl_coladj_to_basic_y[k] = (uint8_t)y;
        int32_t u;
        if (k <= 104)
            u = 120 * k / 104;
        else if (k <= 128)
            u = 128 - (128 - k) / 3;
        else if (k < 152)
            u = 128 + (k - 128) / 3;
        else
            u = 136 + (k - 152) * 119 / 103;
        tbl_coladj_to_basic_u[k] = tbl_coladj_to_basic_v[k] = (uint8_t)u;
        const double c = k * 0.859375 + 16.5;
        tbl_basic_to_ccir_y[k] = (uint8_t)(int32_t)(c < 235 ? c : 235);
    }
}

void CFT_MakeColAdjTblYuvRgba(CftCnvTbl* tbl, const void*, int32_t)
{
    CFT_MakeColAdjMaps();
    for (int i = 0; i < 256; i++) {
        tbl->y[i] = y_to_y2_8888[tbl_basic_to_ccir_y[tbl_coladj_to_basic_y[i]]];
        tbl->alpha[i] = 255;
        const uint8_t v = tbl_coladj_to_basic_v[i], u = tbl_coladj_to_basic_u[i];
        tbl->cr_r[i] = cr_to_r_8888[v];
        tbl->cr_g[i] = cr_to_g_8888[v];
        tbl->cb_g[i] = cb_to_g_8888[u];
        tbl->cb_b[i] = cb_to_b_8888[u];
    }
}
