// Motion compensation and frame buffers of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvumc.h"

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

// The kernels work on 32-bit words of four samples: under an emulator that
// turns each packed SSE instruction into a helper call, plain word arithmetic
// is the cheaper form.
static inline uint32_t _mpvmcLd(const uint8_t* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

static inline void _mpvmcSt(uint8_t* p, uint32_t v) { memcpy(p, &v, 4); }

// (a + b + 1) >> 1 of each byte.
static inline uint32_t _mpvmcAvg(uint32_t a, uint32_t b) { return (a | b) - (((a ^ b) & 0xfefefefeu) >> 1); }

// A pair's sums for the four-sample average: the low two bits of each byte
// summed apart from the high six, so no byte carries into the next.
struct McPair {
    uint32_t lo, hi;
};
static inline McPair _mpvmcPair(const uint8_t* p)
{
    const uint32_t a = _mpvmcLd(p), b = _mpvmcLd(p + 1);
    return {(a & 0x03030303u) + (b & 0x03030303u), ((a >> 2) & 0x3f3f3f3fu) + ((b >> 2) & 0x3f3f3f3fu)};
}

// (a + b + c + d + 2) >> 2 of each byte from two pairs' sums.
static inline uint32_t _mpvmcQuad(McPair x, McPair y)
{
    return x.hi + y.hi + (((x.lo + y.lo + 0x02020202u) >> 2) & 0x03030303u);
}

enum { MC_COPY, MC_H2, MC_V2, MC_4P };

// One prediction of W x 8 samples (W 8 or 16) into dst rows of dpitch: KIND
// picks the half-sample interpolation from rows s0 (and s1, the next source
// rows), AVG averages it into what dst holds (the second prediction of a
// bidirectional macroblock).
template <int KIND, int W, bool AVG>
static inline void _mpvmcKernel(uint8_t* dst, int dpitch, const uint8_t* s0, const uint8_t* s1, int spitch)
{
    if (KIND == MC_4P && s1 == s0 + spitch) {
        // Each source row's pair sums serve two output rows.
        for (int x = 0; x < W; x += 4) {
            McPair prev = _mpvmcPair(s0 + x);
            const uint8_t* s = s1 + x;
            uint8_t* d = dst + x;
            for (int r = 0; r < 8; r++, s += spitch, d += dpitch) {
                const McPair cur = _mpvmcPair(s);
                uint32_t v = _mpvmcQuad(prev, cur);
                if (AVG)
                    v = _mpvmcAvg(_mpvmcLd(d), v);
                _mpvmcSt(d, v);
                prev = cur;
            }
        }
        return;
    }
    for (int r = 0; r < 8; r++, s0 += spitch, s1 += spitch, dst += dpitch) {
        for (int x = 0; x < W; x += 4) {
            uint32_t v;
            if (KIND == MC_COPY)
                v = _mpvmcLd(s0 + x);
            else if (KIND == MC_H2)
                v = _mpvmcAvg(_mpvmcLd(s0 + x), _mpvmcLd(s0 + x + 1));
            else if (KIND == MC_V2)
                v = _mpvmcAvg(_mpvmcLd(s0 + x), _mpvmcLd(s1 + x));
            else
                v = _mpvmcQuad(_mpvmcPair(s0 + x), _mpvmcPair(s1 + x));
            if (AVG)
                v = _mpvmcAvg(_mpvmcLd(dst + x), v);
            _mpvmcSt(dst + x, v);
        }
    }
}

// 8 x 8 kernels: rows of 8 bytes into k->kdst.
void MPVMC08_OneRef1p_TuneAMmx(MPV_MCREC* k) { _mpvmcKernel<MC_COPY, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRef1p_TuneC(MPV_MCREC* k) { MPVMC08_OneRef1p_TuneAMmx(k); }

void MPVMC08_OneRefH2_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_H2, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRefV2_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_V2, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

void MPVMC08_OneRef4p_TuneC(MPV_MCREC* k) { _mpvmcKernel<MC_4P, 8, false>(k->kdst, 8, k->ksrc0, k->ksrc1, k->kpitch); }

// 16 x 16 kernels: the four 8 x 8 quarters (Y0, Y1, Y2, Y3), each 64 bytes
// on from the last.
template <int KIND> static void _mpvmc16(MPV_MCREC* k)
{
    const int p = k->kpitch;
    for (int q = 0; q < 4; q++) {
        const int ofs = (q >> 1) * 8 * p + (q & 1) * 8;
        _mpvmcKernel<KIND, 8, false>(k->kdst + 64 * q, 8, k->ksrc0 + ofs, k->ksrc1 + ofs, p);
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

// v clamped to 0..255, without branches (each would end a translated block
// under an emulator).
static inline uint8_t _mpvumcClip(int v)
{
    v &= ~(v >> 31);
    return (uint8_t)(v | (255 - v) >> 31);
}

void MPVUMC_Intra(MPV_HANDLE* h)
{
    _mpvumcSetDest(h, h->mbcol, h->mbrow);
    for (int k = 0; k < 6; k++) {
        uint8_t* d = h->mc.dest[k];
        const int16_t* r = h->resid[k];
        const int stride = h->mc.stride[k];
        for (int y = 0; y < 8; y++, d += stride, r += 8)
            for (int x = 0; x < 8; x++)
                d[x] = _mpvumcClip(r[x]);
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

// The 8 x 8 kernel of table index idx (4 x fast + 2 x vertical half +
// horizontal half): the fast form's diagonal is a two-sample average whose
// second row starts one sample on.
template <bool AVG>
static inline void _mpvumcKernel(int idx, uint8_t* dst, int dpitch, const uint8_t* s0, const uint8_t* s1, int spitch)
{
    if (idx == 0 || idx == 4)
        _mpvmcKernel<MC_COPY, 8, AVG>(dst, dpitch, s0, s1, spitch);
    else if (idx == 1 || idx == 5)
        _mpvmcKernel<MC_H2, 8, AVG>(dst, dpitch, s0, s1, spitch);
    else if (idx == 3)
        _mpvmcKernel<MC_4P, 8, AVG>(dst, dpitch, s0, s1, spitch);
    else
        _mpvmcKernel<MC_V2, 8, AVG>(dst, dpitch, s0, s1, spitch);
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
    _mpvumcKernel<AVG>(ci, dst[0], dpitch[0], x.cb + cofs, x.cb + cofs + c1, cp);
    _mpvumcKernel<AVG>(ci, dst[1], dpitch[1], x.cr + cofs, x.cr + cofs + c1, cp);

    int hx = vx & 1, hy = vy & 1;
    const int yp = x.ypitch;
    const uint8_t* ys = x.y + (intptr_t)(16 * my + (vy >> 1)) * yp + 16 * mx + (vx >> 1);
    const intptr_t y1 = yp + (hx & fast);
    const int yi = 4 * fast + 2 * hy + hx;
    for (int q = 0; q < 4; q++) {
        const uint8_t* s = ys + (q >> 1) * 8 * yp + (q & 1) * 8;
        _mpvumcKernel<AVG>(yi, dst[2 + q], dpitch[2 + q], s, s + y1, yp);
    }
}

// Whether the macroblock's predictions can be written straight into the
// output planes: only when no reference set is the output set.
static bool _mpvumcDirect(const MPV_HANDLE* h, const MPV_PLANESET& x)
{
    const MPV_PLANESET& o = h->mc.outpl;
    return o.y != x.y && o.cb != x.cb && o.cr != x.cr;
}

// Adds the residual of every coded block to what the output holds,
// saturated to bytes.
static void _mpvumcAddResiduals(MPV_HANDLE* h)
{
    for (int k = 0; k < 6; k++) {
        if (!MPVUMC_BlockCoded(h->cbp, k))
            continue;
        uint8_t* d = h->mc.dest[k];
        const int16_t* r = h->resid[k];
        const int stride = h->mc.stride[k];
        for (int y = 0; y < 8; y++, d += stride, r += 8)
            for (int x = 0; x < 8; x++)
                d[x] = _mpvumcClip(d[x] + r[x]);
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
        const int16_t* r = h->resid[k];
        if (MPVUMC_BlockCoded(h->cbp, k)) {
            for (int y = 0; y < 8; y++, d += stride, p += 8, r += 8)
                for (int x = 0; x < 8; x++)
                    d[x] = _mpvumcClip(p[x] + r[x]);
        } else {
            for (int y = 0; y < 8; y++, d += stride, p += 8) {
                _mpvmcSt(d, _mpvmcLd(p));
                _mpvmcSt(d + 4, _mpvmcLd(p + 4));
            }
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
        _mpvmcKernel<MC_COPY, 16, false>(b.y + yo, f.ypitch, f.y + yo, f.y + yo, f.ypitch);
        _mpvmcKernel<MC_COPY, 16, false>(b.y + yo + 8 * (size_t)f.ypitch, f.ypitch, f.y + yo + 8 * (size_t)f.ypitch,
                                         f.y, f.ypitch);
        _mpvmcKernel<MC_COPY, 8, false>(b.cb + co, f.cpitch, f.cb + co, f.cb, f.cpitch);
        _mpvmcKernel<MC_COPY, 8, false>(b.cr + co, f.cpitch, f.cr + co, f.cr, f.cpitch);
    });
}

void MPVUMC_BpicSkipped(MPV_HANDLE* h, int increment)
{
    h->cbp = 0;
    _mpvumcEachSkipped(h, increment, [&] { h->lastpred(h); });
}
