// YCbCr 4:2:0 to 32-bit pixels by table look-up, and its table builders.
#include "middleware/movie/cft_8888_combination.h"

#include <cmath>

#include "middleware/movie/cft_various_argb.h"

// Terms in fixed point with 20 fraction bits, all zero until CFT_Ycc420plnTo8888CombiInit fills
// them.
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
// clip_table for every value a sum of two 32-bit terms shifted right by 20
// can take (-2048 to 2047): the same values as clip_table with the index
// clamped to its range, so that a channel is one look-up with no bounds check.
uint8_t cft_wide_clip_store[4096];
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

// Biased so that index CFT_CLIP_MIN reaches the first stored byte. An index outside CFT_CLIP_MIN
// to CFT_CLIP_MAX must be clamped before use.
const uint8_t* const clip_table = cft_clip_store - CFT_CLIP_MIN;

int32_t CFT_CalcLumTerm(long double y)
{
    return (int32_t)(((y - 16) * (long double)1.164 + 0.5L + 256) * CFT_FIX);
}

// Zero at the neutral value 128, negative below it. The green coefficients are passed as positive
// numbers, so the converter subtracts those terms.
int32_t CFT_CalcChromaTerm(int32_t i, double coef)
{
    return (int32_t)((long double)(i - 128) * (long double)coef * CFT_FIX);
}

// Copies the global tables, so CFT_Ycc420plnTo8888CombiInit must have run. The y and alpha members
// are left for the caller to fill.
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
    // Removes the bias of 256: index 300 gives 44, anything below 256 gives 0 and anything above
    // 511 gives 255.
    for (int i = CFT_CLIP_MIN; i <= CFT_CLIP_MAX; i++)
        cft_clip_store[i - CFT_CLIP_MIN] = (uint8_t)(i < 256 ? 0 : i > 511 ? 255 : i - 256);
    // Reads clip_table, so it must follow the loop that fills it.
    for (int32_t i = -2048; i < 2048; i++)
        cft_wide_clip_store[i + 2048] = clip_table[_cftClipIdx(i)];
}

void CFT_Init(void)
{
    cft_ver_ptr = cft_ver_str;
    CFT_Ycc420plnTo8888CombiInit();
    CFT_Ycc420plnToVariousArgbInit(nullptr);
    CFT_Ycc420plnToVariousArgbChangeBitInfoOnArgb8888(8, 8, 8, 8);
}

void CFT_Finish(void) {}

// Null until CFT_Init has run.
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

// Each Cb and Cr sample colours a square of 2 by 2 pixels, so two rows are written per pass. pos
// names the byte, counted from the low end of the 32-bit pixel, for alpha, red, green and blue in
// that order. A table replaces all five global look-ups and supplies alpha by luminance.
void CFT_Ycc420plnTo8888ByCombi(const CftSrcBuf* src, const CftDstBuf* dst, const CftTblPair* tbl, uint8_t pos[4])
{
    // Turns byte numbers into bit shifts in the caller's own array, so each call needs a freshly
    // filled pos.
    for (int k = 0; k < 4; k++)
        pos[k] = (uint8_t)(pos[k] * 8);
    const uint32_t sa = pos[0], sr = pos[1], sg = pos[2], sb = pos[3];
    const CftCnvTbl* t = tbl ? (const CftCnvTbl*)tbl->table : nullptr;
    const int32_t* ly = t ? t->y : y_to_y2_8888;
    const int32_t* crr = t ? t->cr_r : cr_to_r_8888;
    const int32_t* cbg = t ? t->cb_g : cb_to_g_8888;
    const int32_t* crg = t ? t->cr_g : cr_to_g_8888;
    const int32_t* cbb = t ? t->cb_b : cb_to_b_8888;
    const uint8_t* clip = cft_wide_clip_store + 2048;
    // Alpha by luminance: the table's, or opaque as one constant.
    const uint8_t* alp = t ? t->alpha : nullptr;
    const uint32_t opaque = (uint32_t)255 << sa;
    // Only whole groups of 8 columns and whole row pairs are converted: a width of 180 gives 22
    // groups, and the last 4 columns are not written.
    const int32_t blocks = dst->width / 8;
    const int32_t pairs = dst->height / 2;
    const int32_t ypitch = src->y.pitch, dpitch = dst->pitch;
    const uint8_t* y0 = src->y.addr;
    const uint8_t* cb = src->cb.addr;
    const uint8_t* cr = src->cr.addr;
    uint8_t* d0 = dst->addr;
    for (int32_t p = 0; p < pairs; p++) {
        const uint8_t* y1 = y0 + ypitch;
        uint32_t* w0 = (uint32_t*)d0;
        uint32_t* w1 = (uint32_t*)(d0 + dpitch);
        for (int32_t c = 0; c < blocks * 4; c++) {
            const int32_t rt = crr[cr[c]];
            const int32_t gt = crg[cr[c]] + cbg[cb[c]];
            const int32_t bt = cbb[cb[c]];
            for (int k = 0; k < 2; k++) {
                const int32_t x = c * 2 + k;
                const uint8_t ya = y0[x], yb = y1[x];
                const int32_t la = ly[ya], lb = ly[yb];
                // With Y 126, Cr 178 and Cb 128, la is about 384.54 and rt 79.8, so red has index
                // 464 and becomes 208. Green subtracts 40.65, has index 343 and becomes 87; blue
                // has index 384 and becomes 128.
                w0[x] = (alp ? (uint32_t)alp[ya] << sa : opaque) | ((uint32_t)clip[(la + rt) >> 20] << sr)
                      | ((uint32_t)clip[(la - gt) >> 20] << sg) | ((uint32_t)clip[(la + bt) >> 20] << sb);
                w1[x] = (alp ? (uint32_t)alp[yb] << sa : opaque) | ((uint32_t)clip[(lb + rt) >> 20] << sr)
                      | ((uint32_t)clip[(lb - gt) >> 20] << sg) | ((uint32_t)clip[(lb + bt) >> 20] << sb);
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

// Writes one byte of each 4-byte pixel from the source's y plane and leaves the other three, so it
// can add alpha to a finished picture. Here the table is a plain map of 256 bytes, not the
// CftCnvTbl the colour converters expect; without one the samples are copied as they are.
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
    // Unlike _cftCopyAlpha, a null table means nothing is written.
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
    // With bounds 16 and 235, luminance 100 gives 84 * 255 / 219, cut to 97, or 157 when inverse
    // is 1. With equal bounds, the bound itself gets 255 in both directions.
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
            // A zero term makes the pixel black whatever its chroma: the largest blue term is
            // about 256.2, and index 256 still clips to 0.
            tbl->y[i] = 0;
            tbl->alpha[i] = (uint8_t)a;
            continue;
        }
        // Folds the range into a rising and a falling ramp that differ only in alpha. Inputs 71
        // and 196 both give d = 55 and e = 128, the first with alpha b and the second with c.
        // Negative d is held at the foot of the ramp.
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
            // The two ramps have different slopes: 55 steps up to input 123, or 111 steps down
            // from 247 to 136, both span 219 and reach e = 235. Inputs nearer the middle go beyond
            // that and are left to the clip table.
            const int32_t d = i - 68;
            e = d < 0 ? 16.0L : d * (long double)3.9818182f + 16;
        } else {
            const int32_t d = 247 - i;
            e = d < 0 ? 16.0L : d * (long double)1.972973f + 16;
        }
        // Written out rather than calling CFT_CalcLumTerm because the gain differs slightly; e =
        // 235 gives about 511.5, which clips to 255.
        tbl->y[i] = (int32_t)(((e - 16) * gain + 0.5L + 256) * CFT_FIX);
        tbl->alpha[i] = (uint8_t)(i <= 129 ? b : c);
    }
}

// The pieces join without a jump: luminance 15, 16, 175, 176, 191 and 192 map to 22, 24, 103, 104,
// 119 and 120. All divisions are on integers and round down, so the order of multiplying and
// dividing matters.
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
        // Flattens chroma near the neutral 128 to a third of its slope and stretches the outer
        // parts to make up for it: 104 gives 120, 128 stays, 152 gives 136 and 255 stays.
        if (k <= 104)
            u = 120 * k / 104;
        else if (k <= 128)
            u = 128 - (128 - k) / 3;
        else if (k < 152)
            u = 128 + (k - 128) / 3;
        else
            u = 136 + (k - 152) * 119 / 103;
        tbl_coladj_to_basic_u[k] = tbl_coladj_to_basic_v[k] = (uint8_t)u;
        // Squeezes 0 to 255 into 16 to 235, rounding to nearest; 128 gives 126.5, cut to 126.
        const double c = k * 0.859375 + 16.5;
        tbl_basic_to_ccir_y[k] = (uint8_t)(int32_t)(c < 235 ? c : 235);
    }
}

// Rebuilds the shared maps on each call, then chains them with the standard tables, which must
// already be filled. Input 100 becomes 66, then 73, and takes the luminance term of 73. The last
// two parameters are ignored.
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
