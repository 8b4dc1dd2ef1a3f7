// Motion compensation and frame buffers of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvumc.h"

#include <emmintrin.h>
#include <xmmintrin.h>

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

// 8 x 8 kernels: rows of 8 bytes into k->kdst. The half-sample averages
// round up, which is what the packed unsigned average does.
static inline __m128i _mpvmcLoad8(const uint8_t* p) { return _mm_loadl_epi64((const __m128i*)p); }

static inline void _mpvmcStore8(uint8_t* p, __m128i v) { _mm_storel_epi64((__m128i*)p, v); }

// The high 8 bytes of v: a plain 8-byte store, where a byte shift of the
// register costs far more under an emulator.
static inline void _mpvmcStore8High(uint8_t* p, __m128i v) { _mm_storeh_pi((__m64*)p, _mm_castsi128_ps(v)); }

// (a + b + c + d + 2) >> 2 of 8 bytes each, through 16-bit lanes.
static inline __m128i _mpvmcQuad8(__m128i a, __m128i b, __m128i c, __m128i d)
{
    const __m128i zero = _mm_setzero_si128();
    __m128i s = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
    s = _mm_add_epi16(s, _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
    s = _mm_srli_epi16(_mm_add_epi16(s, _mm_set1_epi16(2)), 2);
    return _mm_packus_epi16(s, s);
}

void MPVMC08_OneRef1p_TuneAMmx(MPV_MCREC* k)
{
    const uint8_t* s = k->ksrc0;
    for (int r = 0; r < 8; r++, s += k->kpitch)
        _mpvmcStore8(k->kdst + 8 * r, _mpvmcLoad8(s));
}

void MPVMC08_OneRef1p_TuneC(MPV_MCREC* k) { MPVMC08_OneRef1p_TuneAMmx(k); }

void MPVMC08_OneRefH2_TuneC(MPV_MCREC* k)
{
    const uint8_t* s = k->ksrc0;
    for (int r = 0; r < 8; r++, s += k->kpitch)
        _mpvmcStore8(k->kdst + 8 * r, _mm_avg_epu8(_mpvmcLoad8(s), _mpvmcLoad8(s + 1)));
}

void MPVMC08_OneRefV2_TuneC(MPV_MCREC* k)
{
    const uint8_t* s0 = k->ksrc0;
    const uint8_t* s1 = k->ksrc1;
    for (int r = 0; r < 8; r++, s0 += k->kpitch, s1 += k->kpitch)
        _mpvmcStore8(k->kdst + 8 * r, _mm_avg_epu8(_mpvmcLoad8(s0), _mpvmcLoad8(s1)));
}

void MPVMC08_OneRef4p_TuneC(MPV_MCREC* k)
{
    const uint8_t* s0 = k->ksrc0;
    const uint8_t* s1 = k->ksrc1;
    for (int r = 0; r < 8; r++, s0 += k->kpitch, s1 += k->kpitch)
        _mpvmcStore8(k->kdst + 8 * r,
                     _mpvmcQuad8(_mpvmcLoad8(s0), _mpvmcLoad8(s0 + 1), _mpvmcLoad8(s1), _mpvmcLoad8(s1 + 1)));
}

// 16 x 16 kernels: rows of 16 samples split into the four 8 x 8 quarters
// (Y0, Y1, Y2, Y3), each 64 bytes on from the last.
static inline __m128i _mpvmcLoad16(const uint8_t* p) { return _mm_loadu_si128((const __m128i*)p); }

static inline void _mpvmcStore16(uint8_t* kdst, int r, __m128i v)
{
    uint8_t* d = kdst + (r >> 3) * 128 + 8 * (r & 7);
    _mm_storel_epi64((__m128i*)d, v);
    _mpvmcStore8High(d + 64, v);
}

void MPVMC16_OneRef1p_TuneC(MPV_MCREC* k)
{
    const uint8_t* s = k->ksrc0;
    for (int r = 0; r < 16; r++, s += k->kpitch)
        _mpvmcStore16(k->kdst, r, _mpvmcLoad16(s));
}

void MPVMC16_OneRefH2_TuneC(MPV_MCREC* k)
{
    const uint8_t* s = k->ksrc0;
    for (int r = 0; r < 16; r++, s += k->kpitch)
        _mpvmcStore16(k->kdst, r, _mm_avg_epu8(_mpvmcLoad16(s), _mpvmcLoad16(s + 1)));
}

void MPVMC16_OneRefV2_TuneC(MPV_MCREC* k)
{
    const uint8_t* s0 = k->ksrc0;
    const uint8_t* s1 = k->ksrc1;
    for (int r = 0; r < 16; r++, s0 += k->kpitch, s1 += k->kpitch)
        _mpvmcStore16(k->kdst, r, _mm_avg_epu8(_mpvmcLoad16(s0), _mpvmcLoad16(s1)));
}

void MPVMC16_OneRef4p_TuneC(MPV_MCREC* k)
{
    const __m128i zero = _mm_setzero_si128(), two = _mm_set1_epi16(2);
    const uint8_t* s0 = k->ksrc0;
    const uint8_t* s1 = k->ksrc1;
    for (int r = 0; r < 16; r++, s0 += k->kpitch, s1 += k->kpitch) {
        __m128i a = _mpvmcLoad16(s0), b = _mpvmcLoad16(s0 + 1), c = _mpvmcLoad16(s1), d = _mpvmcLoad16(s1 + 1);
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpacklo_epi8(c, zero), _mm_unpacklo_epi8(d, zero)));
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_unpackhi_epi8(c, zero), _mm_unpackhi_epi8(d, zero)));
        lo = _mm_srli_epi16(_mm_add_epi16(lo, two), 2);
        hi = _mm_srli_epi16(_mm_add_epi16(hi, two), 2);
        _mpvmcStore16(k->kdst, r, _mm_packus_epi16(lo, hi));
    }
}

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

// Row y of an 8 x 8 block of 16-bit samples, saturated to bytes: the
// decoder's clip table holds exactly that saturation (0 below, 255 above).
static inline __m128i _mpvumcRow16(const int16_t* r, int y) { return _mm_loadu_si128((const __m128i*)(r + 8 * y)); }

void MPVUMC_Intra(MPV_HANDLE* h)
{
    _mpvumcSetDest(h, h->mbcol, h->mbrow);
    for (int k = 0; k < 6; k++) {
        uint8_t* d = h->mc.dest[k];
        const int16_t* r = h->resid[k];
        const int stride = h->mc.stride[k];
        for (int y = 0; y < 8; y += 2, d += 2 * stride) {
            __m128i v = _mm_packus_epi16(_mpvumcRow16(r, y), _mpvumcRow16(r, y + 1));
            _mm_storel_epi64((__m128i*)d, v);
            _mpvmcStore8High(d + stride, v);
        }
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

// The prediction of the current macroblock from set x with vector (vx, vy)
// into prediction buffer buf.
static void _mpvumcPredict(MPV_HANDLE* h, const MPV_PLANESET& x, int vx, int vy, uint8_t (*buf)[64])
{
    int mx = h->mbcol, my = h->mbrow;
    int w16 = 16 * h->atr.mbw, h16 = 16 * h->atr.mbh;
    vx = _mpvumcClampMv(vx, 16 * mx, 16, w16);
    vy = _mpvumcClampMv(vy, 16 * my, 16, h16);
    int fast = h->cond[MPV_COND_FASTHALF] ? 1 : 0;
    MPV_MCREC* k = &h->mc;

    int cx = vx / 2, cy = vy / 2;
    int chx = cx & 1, chy = cy & 1;
    int ci = 4 * fast + 2 * chy + chx;
    intptr_t cofs = (intptr_t)(8 * my + (cy >> 1)) * x.cpitch + 8 * mx + (cx >> 1);
    k->kpitch = x.cpitch;
    k->kdst = buf[0];
    k->ksrc0 = x.cb + cofs;
    k->ksrc1 = k->ksrc0 + x.cpitch + (chx & fast);
    mpvumc_oneref[ci](k);
    k->kdst = buf[1];
    k->ksrc0 = x.cr + cofs;
    k->ksrc1 = k->ksrc0 + x.cpitch + (chx & fast);
    mpvumc_oneref[ci](k);

    int hx = vx & 1, hy = vy & 1;
    k->kpitch = x.ypitch;
    k->kdst = buf[2];
    k->ksrc0 = x.y + (intptr_t)(16 * my + (vy >> 1)) * x.ypitch + 16 * mx + (vx >> 1);
    k->ksrc1 = k->ksrc0 + x.ypitch + (hx & fast);
    mpvumc_oneref_y[4 * fast + 2 * hy + hx](k);
}

// Stores the prediction (the average of both buffers when bi) plus the
// residual of every coded block, saturated to bytes.
static void _mpvumcReconstruct(MPV_HANDLE* h, bool bi)
{
    const __m128i zero = _mm_setzero_si128();
    _mpvumcSetDest(h, h->mbcol, h->mbrow);
    for (int k = 0; k < 6; k++) {
        uint8_t* d = h->mc.dest[k];
        const int stride = h->mc.stride[k];
        const uint8_t* p0 = h->pred[0][k];
        const uint8_t* p1 = h->pred[1][k];
        const int16_t* r = h->resid[k];
        const bool coded = MPVUMC_BlockCoded(h->cbp, k);
        for (int y = 0; y < 8; y += 2, d += 2 * stride) {
            __m128i p = _mm_loadu_si128((const __m128i*)(p0 + 8 * y));
            if (bi)
                p = _mm_avg_epu8(p, _mm_loadu_si128((const __m128i*)(p1 + 8 * y)));
            if (coded) {
                __m128i lo = _mm_adds_epi16(_mm_unpacklo_epi8(p, zero), _mpvumcRow16(r, y));
                __m128i hi = _mm_adds_epi16(_mm_unpackhi_epi8(p, zero), _mpvumcRow16(r, y + 1));
                p = _mm_packus_epi16(lo, hi);
            }
            _mm_storel_epi64((__m128i*)d, p);
            _mpvmcStore8High(d + stride, p);
        }
    }
}

void MPVUMC_Forward(MPV_HANDLE* h)
{
    _mpvumcPredict(h, h->req.fwd, h->fmv.x, h->fmv.y, h->pred[0]);
    _mpvumcReconstruct(h, false);
}

void MPVUMC_Backward(MPV_HANDLE* h)
{
    _mpvumcPredict(h, h->req.bwd, h->bmv.x, h->bmv.y, h->pred[0]);
    _mpvumcReconstruct(h, false);
}

void MPVUMC_BiDirect(MPV_HANDLE* h)
{
    _mpvumcPredict(h, h->req.fwd, h->fmv.x, h->fmv.y, h->pred[0]);
    _mpvumcPredict(h, h->req.bwd, h->bmv.x, h->bmv.y, h->pred[1]);
    _mpvumcReconstruct(h, true);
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
        for (int r = 0; r < 16; r++)
            _mm_storeu_si128((__m128i*)(b.y + yo + (size_t)r * f.ypitch), _mpvmcLoad16(f.y + yo + (size_t)r * f.ypitch));
        for (int r = 0; r < 8; r++) {
            _mpvmcStore8(b.cb + co + (size_t)r * f.cpitch, _mpvmcLoad8(f.cb + co + (size_t)r * f.cpitch));
            _mpvmcStore8(b.cr + co + (size_t)r * f.cpitch, _mpvmcLoad8(f.cr + co + (size_t)r * f.cpitch));
        }
    });
}

void MPVUMC_BpicSkipped(MPV_HANDLE* h, int increment)
{
    h->cbp = 0;
    _mpvumcEachSkipped(h, increment, [&] { h->lastpred(h); });
}
