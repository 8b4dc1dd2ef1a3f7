// Motion compensation and frame buffers of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvumc.h"

#include <emmintrin.h>

#include <cstring>

MPVMC_KERNEL mpvumc_oneref[8];
MPVMC_KERNEL mpvumc_oneref_y[8];

void MPVMC08_Init(MPV_MCREC* k)
{
    k->kdst = nullptr;
    k->kpitch = 0;
    k->ksrc0 = nullptr;
    k->ksrc1 = nullptr;
}

void MPVMC16_Init(MPV_MCREC* k) { MPVMC08_Init(k); }

// The kernels work on rows of 8 or 16 samples in SSE2 registers: the
// two-sample averages are pavgb's (a + b + 1) >> 1, the four-sample average
// is summed in 16-bit lanes.
template <int W> static inline __m128i _mpvmcLd(const uint8_t* p)
{
    if (W == 8)
        return _mm_loadl_epi64((const __m128i*)p);
    return _mm_loadu_si128((const __m128i*)p);
}

template <int W> static inline void _mpvmcSt(uint8_t* p, __m128i v)
{
    if (W == 8)
        _mm_storel_epi64((__m128i*)p, v);
    else
        _mm_storeu_si128((__m128i*)p, v);
}

// A source row's horizontal pair sums for the four-sample average, in 16-bit
// lanes: samples 0 to 7 in lo, 8 to 15 in hi (W 16 only).
struct McPair {
    __m128i lo, hi;
};
template <int W> static inline McPair _mpvmcPair(const uint8_t* p)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mpvmcLd<W>(p), b = _mpvmcLd<W>(p + 1);
    McPair r;
    r.lo = _mm_add_epi16(_mm_unpacklo_epi8(a, z), _mm_unpacklo_epi8(b, z));
    r.hi = W == 16 ? _mm_add_epi16(_mm_unpackhi_epi8(a, z), _mm_unpackhi_epi8(b, z)) : z;
    return r;
}

// (a + b + c + d + 2) >> 2 of each sample from two rows' pair sums.
template <int W> static inline __m128i _mpvmcQuad(const McPair& x, const McPair& y)
{
    const __m128i two = _mm_set1_epi16(2);
    const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x.lo, y.lo), two), 2);
    if (W == 8)
        return _mm_packus_epi16(lo, lo);
    const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x.hi, y.hi), two), 2);
    return _mm_packus_epi16(lo, hi);
}

enum { MC_COPY, MC_H2, MC_V2, MC_4P };

// One prediction of W x H samples (W 8 or 16) into dst rows of dpitch: KIND
// picks the half-sample interpolation from rows s0 (and s1, the next source
// rows), AVG averages it into what dst holds (the second prediction of a
// bidirectional macroblock).
template <int KIND, int W, int H, bool AVG>
static inline void _mpvmcKernel(uint8_t* dst, int dpitch, const uint8_t* s0, const uint8_t* s1, int spitch)
{
    if (KIND == MC_4P && s1 == s0 + spitch) {
        // Each source row's pair sums serve two output rows.
        McPair prev = _mpvmcPair<W>(s0);
        for (int r = 0; r < H; r++, s1 += spitch, dst += dpitch) {
            const McPair cur = _mpvmcPair<W>(s1);
            __m128i v = _mpvmcQuad<W>(prev, cur);
            if (AVG)
                v = _mm_avg_epu8(_mpvmcLd<W>(dst), v);
            _mpvmcSt<W>(dst, v);
            prev = cur;
        }
        return;
    }
    for (int r = 0; r < H; r++, s0 += spitch, s1 += spitch, dst += dpitch) {
        __m128i v;
        if (KIND == MC_COPY)
            v = _mpvmcLd<W>(s0);
        else if (KIND == MC_H2)
            v = _mm_avg_epu8(_mpvmcLd<W>(s0), _mpvmcLd<W>(s0 + 1));
        else if (KIND == MC_V2)
            v = _mm_avg_epu8(_mpvmcLd<W>(s0), _mpvmcLd<W>(s1));
        else
            v = _mpvmcQuad<W>(_mpvmcPair<W>(s0), _mpvmcPair<W>(s1));
        if (AVG)
            v = _mm_avg_epu8(_mpvmcLd<W>(dst), v);
        _mpvmcSt<W>(dst, v);
    }
}

// 8 x 8 kernels: rows of 8 bytes into k->kdst.
void MPVMC08_OneRef1p_TuneAMmx(MPV_MCREC* k) { _mpvmcKernel<MC_COPY, 8, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRef1p_TuneC(MPV_MCREC* k) { MPVMC08_OneRef1p_TuneAMmx(k); }

void MPVMC08_OneRefH2_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_H2, 8, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRefV2_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_V2, 8, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRef4p_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_4P, 8, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

// 16 x 16 kernels: the four 8 x 8 quarters (Y0, Y1, Y2, Y3), each 64 bytes
// on from the last.
template <int KIND> static void _mpvmc16(MPV_MCREC* k)
{
    const int p = k->kpitch;
    for (int q = 0; q < 4; q++) {
        const int ofs = (q >> 1) * 8 * p + (q & 1) * 8;
        _mpvmcKernel<KIND, 8, 8, false>(k->kdst + 64 * q, 8, k->ksrc0 + ofs, k->ksrc1 + ofs, p);
    }
}

void MPVMC16_OneRef1p_TuneC(MPV_MCREC* k) { _mpvmc16<MC_COPY>(k); }

void MPVMC16_OneRefH2_TuneC(MPV_MCREC* k) { _mpvmc16<MC_H2>(k); }

void MPVMC16_OneRefV2_TuneC(MPV_MCREC* k) { _mpvmc16<MC_V2>(k); }

void MPVMC16_OneRef4p_TuneC(MPV_MCREC* k) { _mpvmc16<MC_4P>(k); }

void MPVUMC_Init(void)
{
    static const MPVMC_KERNEL c[8] = {MPVMC08_OneRef1p_TuneAMmx, MPVMC08_OneRefH2_TuneC, MPVMC08_OneRefV2_TuneC,
                                      MPVMC08_OneRef4p_TuneC,    MPVMC08_OneRef1p_TuneAMmx, MPVMC08_OneRefH2_TuneC,
                                      MPVMC08_OneRefV2_TuneC,    MPVMC08_OneRefV2_TuneC};
    static const MPVMC_KERNEL y[8] = {MPVMC16_OneRef1p_TuneC, MPVMC16_OneRefH2_TuneC, MPVMC16_OneRefV2_TuneC,
                                      MPVMC16_OneRef4p_TuneC, MPVMC16_OneRef1p_TuneC, MPVMC16_OneRefH2_TuneC,
                                      MPVMC16_OneRefV2_TuneC, MPVMC16_OneRefV2_TuneC};
    memcpy(mpvumc_oneref, c, sizeof(c));
    memcpy(mpvumc_oneref_y, y, sizeof(y));
}

void MPVUMC_Finish(void) {}
void MPVUMC_EndOfFrame(void) {}
void MPVUMC_SetGqr(void) {}

void MPVCMC_InitObj(MPV_HANDLE* h)
{
    MPVMC08_Init(&h->mc);
    MPVMC16_Init(&h->mc);
    memset(&h->mc.outpl, 0, sizeof(h->mc.outpl));
    for (int i = 0; i < 6; i++) {
        h->mc.dest[i] = nullptr;
        h->mc.stride[i] = 0;
    }
    h->mc.ccnt[0] = h->mc.ccnt[1] = 0;
}

static bool _mpvumcAligned(const uint8_t* p) { return p && ((uintptr_t)p & 127) == 0; }

static bool _mpvumcPitchOk(int pitch) { return pitch >= 1 && pitch <= 0x4000 && (pitch & 127) == 0; }

void MPVUMC_InitOutRfb(MPV_HANDLE* h)
{
    const MPV_PLANESET& o = h->req.out;
    MPV_PLANESET& dst = h->mc.outpl;
    // The pitches are 16-bit fields: 0x4000 is the largest that is a multiple
    // of 128 and not above the limit, so the 16-bit check is exact.
    if (_mpvumcAligned(o.y) && _mpvumcAligned(o.cb) && _mpvumcAligned(o.cr) && o.y != o.cb && o.y != o.cr &&
        o.cb != o.cr && _mpvumcPitchOk(o.ypitch) && _mpvumcPitchOk(o.cpitch)) {
        dst = o;
        return;
    }
    int w = h->atr.hsize, mbh = (h->atr.vsize + 15) / 16;
    int yp = ((w + 15) / 16 * 16 + 127) / 128 * 128;
    int cp = (8 * ((w + 15) / 16) + 127) / 128 * 128;
    dst.y = h->req.base;
    dst.cb = dst.y + (size_t)yp * 16 * mbh;
    dst.cr = dst.cb + (size_t)cp * 8 * mbh;
    dst.ypitch = (int16_t)yp;
    dst.cpitch = (int16_t)cp;
}

void MPVCMC_InitMcOiRt(MPV_HANDLE* h)
{
    // The backward set's pitches; a set without pitches (an I picture given
    // no references) stores with the output pitches.
    int cp = h->req.bwd.cpitch > 0 ? h->req.bwd.cpitch : h->mc.outpl.cpitch;
    int yp = h->req.bwd.ypitch > 0 ? h->req.bwd.ypitch : h->mc.outpl.ypitch;
    for (int i = 0; i < 6; i++)
        h->mc.stride[i] = i < 2 ? cp : yp;
}

void MPVCMC_SetCcnt(MPV_HANDLE* h)
{
    h->mc.ccnt[0] = (int32_t)h->cond[MPV_COND_CCNT];
    h->mc.ccnt[1] = (int32_t)h->cond[MPV_COND_CCNT] * 2;
}

// The block destinations of the macroblock at (mx, my) in the output planes.
static void _mpvumcSetDest(MPV_HANDLE* h, int mx, int my)
{
    const MPV_PLANESET& o = h->mc.outpl;
    size_t c = (size_t)8 * my * o.cpitch + 8 * mx;
    uint8_t* y = o.y + (size_t)16 * my * o.ypitch + 16 * mx;
    h->mc.dest[0] = o.cb + c;
    h->mc.dest[1] = o.cr + c;
    h->mc.dest[2] = y;
    h->mc.dest[3] = y + 8;
    h->mc.dest[4] = y + 8 * o.ypitch;
    h->mc.dest[5] = y + 8 * o.ypitch + 8;
}

// Stores the two rows of 8 samples in v at d and d + stride.
static inline void _mpvumcStore2(uint8_t* d, int stride, __m128i v)
{
    _mm_storel_epi64((__m128i*)d, v);
    _mm_storel_epi64((__m128i*)(d + stride), _mm_srli_si128(v, 8));
}

void MPVUMC_Intra(MPV_HANDLE* h)
{
    _mpvumcSetDest(h, h->mbcol, h->mbrow);
    for (int k = 0; k < 6; k++) {
        uint8_t* d = h->mc.dest[k];
        const __m128i* r = (const __m128i*)h->resid[k];
        const int stride = h->mc.stride[k];
        for (int y = 0; y < 8; y += 2, d += 2 * stride, r += 2)
            _mpvumcStore2(d, stride, _mm_packus_epi16(_mm_load_si128(r), _mm_load_si128(r + 1)));
    }
}

// Keeps the vector component v (half samples) of a block at sample pos, in a
// plane of size samples, so that the block of n samples and its half-sample
// neighbour stay inside the plane.
static int _mpvumcClampMv(int v, int pos, int n, int size)
{
    int lo = -2 * pos, hi = 2 * (size - n - pos);
    return v < lo ? lo : v > hi ? hi : v;
}

// The W x H kernel of table index idx (4 x fast + 2 x vertical half +
// horizontal half): the fast form's diagonal is a two-sample average whose
// second row starts one sample on.
template <int W, int H, bool AVG>
static inline void _mpvumcKernel(int idx, uint8_t* dst, int dpitch, const uint8_t* s0, const uint8_t* s1, int spitch)
{
    if (idx == 0 || idx == 4)
        _mpvmcKernel<MC_COPY, W, H, AVG>(dst, dpitch, s0, s1, spitch);
    else if (idx == 1 || idx == 5)
        _mpvmcKernel<MC_H2, W, H, AVG>(dst, dpitch, s0, s1, spitch);
    else if (idx == 3)
        _mpvmcKernel<MC_4P, W, H, AVG>(dst, dpitch, s0, s1, spitch);
    else
        _mpvmcKernel<MC_V2, W, H, AVG>(dst, dpitch, s0, s1, spitch);
}

// The prediction of the current macroblock from set x with vector (vx, vy)
// into the blocks dst[k] (Cb, Cr, Y0 to Y3) of rows dpitch[k] apart; AVG
// averages it into what they hold.
template <bool AVG>
static void _mpvumcPredict(MPV_HANDLE* h, const MPV_PLANESET& x, int vx, int vy, uint8_t* const* dst,
                           const int32_t* dpitch)
{
    int mx = h->mbcol, my = h->mbrow;
    int w16 = 16 * h->atr.mbw, h16 = 16 * h->atr.mbh;
    vx = _mpvumcClampMv(vx, 16 * mx, 16, w16);
    vy = _mpvumcClampMv(vy, 16 * my, 16, h16);
    int fast = h->cond[MPV_COND_FASTHALF] ? 1 : 0;

    int cx = vx / 2, cy = vy / 2;
    int chx = cx & 1, chy = cy & 1;
    int ci = 4 * fast + 2 * chy + chx;
    const int cp = x.cpitch;
    intptr_t cofs = (intptr_t)(8 * my + (cy >> 1)) * cp + 8 * mx + (cx >> 1);
    const intptr_t c1 = cp + (chx & fast);
    _mpvumcKernel<8, 8, AVG>(ci, dst[0], dpitch[0], x.cb + cofs, x.cb + cofs + c1, cp);
    _mpvumcKernel<8, 8, AVG>(ci, dst[1], dpitch[1], x.cr + cofs, x.cr + cofs + c1, cp);

    int hx = vx & 1, hy = vy & 1;
    const int yp = x.ypitch;
    const uint8_t* ys = x.y + (intptr_t)(16 * my + (vy >> 1)) * yp + 16 * mx + (vx >> 1);
    const intptr_t y1 = yp + (hx & fast);
    const int yi = 4 * fast + 2 * hy + hx;
    if (dst[3] == dst[2] + 8 && dst[4] == dst[2] + 8 * dpitch[2] && dst[5] == dst[4] + 8 && dpitch[2] == dpitch[4]) {
        // The four blocks form one 16 x 16 area (the output planes).
        _mpvumcKernel<16, 16, AVG>(yi, dst[2], dpitch[2], ys, ys + y1, yp);
        return;
    }
    for (int q = 0; q < 4; q++) {
        const uint8_t* s = ys + (q >> 1) * 8 * yp + (q & 1) * 8;
        _mpvumcKernel<8, 8, AVG>(yi, dst[2 + q], dpitch[2 + q], s, s + y1, yp);
    }
}

// Whether the macroblock's predictions can be written straight into the
// output planes: only when no reference set is the output set.
static bool _mpvumcDirect(const MPV_HANDLE* h, const MPV_PLANESET& x)
{
    const MPV_PLANESET& o = h->mc.outpl;
    return o.y != x.y && o.cb != x.cb && o.cr != x.cr;
}

// Two rows of 8 samples from p0 and p1 plus two rows of residuals from r,
// clamped to 0..255 (a sample plus a residual never goes below the 16-bit
// range, and a sum clamped at its top still clamps to 255).
static inline __m128i _mpvumcAdd2(const uint8_t* p0, const uint8_t* p1, const __m128i* r)
{
    const __m128i z = _mm_setzero_si128();
    const __m128i a = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p0), z);
    const __m128i b = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)p1), z);
    return _mm_packus_epi16(_mm_adds_epi16(a, _mm_load_si128(r)), _mm_adds_epi16(b, _mm_load_si128(r + 1)));
}

// Adds the residual of every coded block to what the output holds,
// saturated to bytes.
static void _mpvumcAddResiduals(MPV_HANDLE* h)
{
    for (int k = 0; k < 6; k++) {
        if (!MPVUMC_BlockCoded(h->cbp, k))
            continue;
        uint8_t* d = h->mc.dest[k];
        const __m128i* r = (const __m128i*)h->resid[k];
        const int stride = h->mc.stride[k];
        for (int y = 0; y < 8; y += 2, d += 2 * stride, r += 2)
            _mpvumcStore2(d, stride, _mpvumcAdd2(d, d + stride, r));
    }
}

// Stores the prediction buffer plus the residual of every coded block,
// saturated to bytes.
static void _mpvumcStorePred(MPV_HANDLE* h)
{
    for (int k = 0; k < 6; k++) {
        uint8_t* d = h->mc.dest[k];
        const int stride = h->mc.stride[k];
        const uint8_t* p = h->pred[0][k];
        const __m128i* r = (const __m128i*)h->resid[k];
        if (MPVUMC_BlockCoded(h->cbp, k)) {
            for (int y = 0; y < 8; y += 2, d += 2 * stride, p += 16, r += 2)
                _mpvumcStore2(d, stride, _mpvumcAdd2(p, p + 8, r));
        } else {
            for (int y = 0; y < 8; y += 2, d += 2 * stride, p += 16)
                _mpvumcStore2(d, stride, _mm_loadu_si128((const __m128i*)p));
        }
    }
}

// One or two predictions (the second averaged into the first) and the
// residuals: straight into the output when no reference is the output,
// else through the prediction buffer.
static void _mpvumcReconstruct(MPV_HANDLE* h, const MPV_PLANESET& a, int ax, int ay, const MPV_PLANESET* b, int bx,
                               int by)
{
    static const int32_t bufpitch[6] = {8, 8, 8, 8, 8, 8};
    _mpvumcSetDest(h, h->mbcol, h->mbrow);
    if (_mpvumcDirect(h, a) && (!b || _mpvumcDirect(h, *b))) {
        _mpvumcPredict<false>(h, a, ax, ay, h->mc.dest, h->mc.stride);
        if (b)
            _mpvumcPredict<true>(h, *b, bx, by, h->mc.dest, h->mc.stride);
        if (h->cbp)
            _mpvumcAddResiduals(h);
        return;
    }
    uint8_t* buf[6];
    for (int k = 0; k < 6; k++)
        buf[k] = h->pred[0][k];
    _mpvumcPredict<false>(h, a, ax, ay, buf, bufpitch);
    if (b)
        _mpvumcPredict<true>(h, *b, bx, by, buf, bufpitch);
    _mpvumcStorePred(h);
}

void MPVUMC_Forward(MPV_HANDLE* h) { _mpvumcReconstruct(h, h->req.fwd, h->fmv.x, h->fmv.y, nullptr, 0, 0); }

void MPVUMC_Backward(MPV_HANDLE* h) { _mpvumcReconstruct(h, h->req.bwd, h->bmv.x, h->bmv.y, nullptr, 0, 0); }

void MPVUMC_BiDirect(MPV_HANDLE* h)
{
    _mpvumcReconstruct(h, h->req.fwd, h->fmv.x, h->fmv.y, &h->req.bwd, h->bmv.x, h->bmv.y);
}

// Calls fill for each of the increment - 1 macroblocks before the current
// one, with the handle's position on it, and restores the position.
template <typename F> static void _mpvumcEachSkipped(MPV_HANDLE* h, int increment, F fill)
{
    int addr = h->mbaddr, col = h->mbcol, row = h->mbrow, mbw = h->atr.mbw;
    if (increment <= 1 || mbw <= 0)
        return;
    h->mbcol = col - (increment - 1);
    h->mbrow = row;
    while (h->mbcol < 0) {
        h->mbcol += mbw;
        h->mbrow--;
    }
    for (int i = 1; i < increment; i++) {
        if (h->mbrow >= 0) {
            h->mbaddr = addr - increment + i;
            fill();
        }
        if (++h->mbcol == mbw) {
            h->mbcol = 0;
            h->mbrow++;
        }
    }
    h->mbaddr = addr;
    h->mbcol = col;
    h->mbrow = row;
}

void MPVUMC_PpicSkipped(MPV_HANDLE* h, int increment)
{
    const MPV_PLANESET& f = h->req.fwd;
    const MPV_PLANESET& b = h->req.bwd;
    _mpvumcEachSkipped(h, increment, [&] {
        size_t yo = (size_t)16 * h->mbrow * f.ypitch + 16 * h->mbcol;
        size_t co = (size_t)8 * h->mbrow * f.cpitch + 8 * h->mbcol;
        _mpvmcKernel<MC_COPY, 16, 16, false>(b.y + yo, f.ypitch, f.y + yo, f.y + yo, f.ypitch);
        _mpvmcKernel<MC_COPY, 8, 8, false>(b.cb + co, f.cpitch, f.cb + co, f.cb, f.cpitch);
        _mpvmcKernel<MC_COPY, 8, 8, false>(b.cr + co, f.cpitch, f.cr + co, f.cr, f.cpitch);
    });
}

void MPVUMC_BpicSkipped(MPV_HANDLE* h, int increment)
{
    h->cbp = 0;
    _mpvumcEachSkipped(h, increment, [&] { h->lastpred(h); });
}
