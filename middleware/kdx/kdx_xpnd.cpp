#include "middleware/kdx/kdx_xpnd.h"

#include <array>
#include <cmath>
#include <cstring>

// Value of a 4-bit sample: 0 to 7 as they are, 8 to 15 as -8 to -1.
static const int8_t kdx_nibble[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};

static int32_t kdx_ste_as_mono = 0;

void KDX_GetCoefficient(int32_t cutoff, int32_t rate, int16_t* coef1, int16_t* coef2)
{
    const float twopi = 6.2831855f;
    const float sqrt2 = 1.4142135f;
    const float sqrt2m1 = 0.41421354f;
    long double d = 0.0L;
    if (rate != 0) {
        float t = (float)((long double)twopi * cutoff / rate);
        float c = cosf(t);
        long double x = (long double)sqrt2 - c;
        float xf = (float)x;
        long double p = (x - sqrt2m1) * (x + sqrt2m1);
        long double e = sqrtl(p);
        if (std::isnan(e))
            e = sqrtf((float)p);
        if (std::isnan(e))
            e = 0.0L;
        d = ((long double)xf - e) / sqrt2m1;
        if (!std::isfinite(d))
            d = 0.0L;
    }
    if (coef1)
        *coef1 = (int16_t)(int32_t)(2.0L * d * 4096.0L);
    if (coef2)
        *coef2 = (int16_t)(int32_t)(-d * d * 4096.0L);
}

static inline int32_t _kdxClip16(int32_t v)
{
    if (v > 32767)
        return 32767;
    if (v < -32768)
        return -32768;
    return v;
}

static inline int32_t _kdxScale(const uint8_t* blk) { return ((((int32_t)blk[0] << 8) | blk[1]) & 0x1FFF) + 1; }

static inline bool _kdxIsEndBlk(const uint8_t* blk) { return (blk[0] & 0x80) != 0; }

// One prediction step of the integer decoders.
static inline int32_t _kdxPredict(int32_t n, int32_t scale, int32_t c1, int32_t c2, int32_t& s1, int32_t& s2)
{
    int32_t v = _kdxClip16(((c1 * s1 + c2 * s2) >> 12) + n * scale);
    s2 = s1;
    s1 = v;
    return v;
}

int32_t KDX_DecodeMono4(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                        int16_t coef2)
{
    if (nblk < 0)
        nblk = 0;
    int32_t s1 = hist[0], s2 = hist[1];
    const int32_t c1 = coef1, c2 = coef2;
    for (int32_t b = 0; b < nblk; b++) {
        const uint8_t* blk = in + b * KDX_BLK_LEN;
        if (_kdxIsEndBlk(blk))
            return b;
        const int32_t scale = _kdxScale(blk);
        int16_t* o = out + b * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t byte = blk[2 + i];
            o[2 * i] = (int16_t)_kdxPredict(kdx_nibble[byte >> 4], scale, c1, c2, s1, s2);
            o[2 * i + 1] = (int16_t)_kdxPredict(kdx_nibble[byte & 15], scale, c1, c2, s1, s2);
        }
    }
    hist[0] = (int16_t)s1;
    hist[1] = (int16_t)s2;
    return nblk;
}

// Decodes pairs of blocks; with mix set, both outputs get 7 * (L + R) / 10.
static int32_t _kdxDecodeSte4(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                              int16_t* hist1, int32_t c1, int32_t c2, bool mix)
{
    const int32_t npair = nblk > 0 ? nblk / 2 : 0;
    int32_t l1 = hist0[0], l2 = hist0[1], r1 = hist1[0], r2 = hist1[1];
    for (int32_t k = 0; k < npair; k++) {
        const uint8_t* b0 = in + k * 2 * KDX_BLK_LEN;
        const uint8_t* b1 = b0 + KDX_BLK_LEN;
        if (_kdxIsEndBlk(b0) || _kdxIsEndBlk(b1))
            return 2 * k;
        const int32_t sc0 = _kdxScale(b0), sc1 = _kdxScale(b1);
        int16_t* o0 = out0 + k * KDX_BLK_SMPL;
        int16_t* o1 = out1 + k * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t x0 = b0[2 + i], x1 = b1[2 + i];
            int32_t lh = _kdxPredict(kdx_nibble[x0 >> 4], sc0, c1, c2, l1, l2);
            int32_t rh = _kdxPredict(kdx_nibble[x1 >> 4], sc1, c1, c2, r1, r2);
            int32_t ll = _kdxPredict(kdx_nibble[x0 & 15], sc0, c1, c2, l1, l2);
            int32_t rl = _kdxPredict(kdx_nibble[x1 & 15], sc1, c1, c2, r1, r2);
            if (mix) {
                lh = rh = _kdxClip16(7 * (lh + rh) / 10);
                ll = rl = _kdxClip16(7 * (ll + rl) / 10);
            }
            o0[2 * i] = (int16_t)lh;
            o1[2 * i] = (int16_t)rh;
            o0[2 * i + 1] = (int16_t)ll;
            o1[2 * i + 1] = (int16_t)rl;
        }
    }
    hist0[0] = (int16_t)l1;
    hist0[1] = (int16_t)l2;
    hist1[0] = (int16_t)r1;
    hist1[1] = (int16_t)r2;
    return 2 * npair;
}

int32_t KDX_DecodeSte4AsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                            int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodeSte4(in, nblk, out0, hist0, out1, hist1, coef1, coef2, false);
}

int32_t KDX_DecodeSte4AsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                             int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodeSte4(in, nblk, out0, hist0, out1, hist1, coef1, coef2, true);
}

int32_t KDX_DecodeSte4(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                       int16_t* hist1, int16_t coef1, int16_t coef2)
{
    if (kdx_ste_as_mono)
        return KDX_DecodeSte4AsMono(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
    return KDX_DecodeSte4AsSte(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
}

void KDX_SetDecodeSteAsMonoSw(int32_t sw) { kdx_ste_as_mono = sw; }

// Nibble values times 65536, indexed by the whole byte.
struct KdxNibbleFloatTbl {
    std::array<float, 256> hi;
    std::array<float, 256> lo;
};

static constexpr KdxNibbleFloatTbl _kdxMakeFloatTbl()
{
    KdxNibbleFloatTbl t{};
    for (int32_t b = 0; b < 256; b++) {
        t.hi[b] = (float)(((int32_t)(int8_t)b >> 4) * 65536);
        t.lo[b] = (float)(((b & 15) < 8 ? (b & 15) : (b & 15) - 16) * 65536);
    }
    return t;
}

static constexpr KdxNibbleFloatTbl kdx_nibble_f = _kdxMakeFloatTbl();

// The accumulated value (sample * 65536) as a 16-bit sample. Values beyond
// the 32-bit range saturate there before the conversion, which keeps it
// defined; inside it the result wraps like the unclipped original.
static inline int16_t _kdxFloatToSmpl(float v)
{
    if (v >= 2147483520.0f)
        v = 2147483520.0f;
    if (v <= -2147483648.0f)
        v = -2147483648.0f;
    return (int16_t)((int32_t)v >> 16);
}

struct KdxFloatChan {
    float s1, s2;
    float Step(float nib, float scale, float f1, float f2)
    {
        float v = f1 * s1 + f2 * s2 + nib * scale;
        s2 = s1;
        s1 = v;
        return v;
    }
};

static inline float _kdxCoefToFloat(int16_t coef) { return (float)coef * 16.0f * (1.0f / 65536.0f); }

int32_t KDX_DecodeMonoFloat(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                            int16_t coef2)
{
    if (nblk < 0)
        nblk = 0;
    KdxFloatChan ch{hist[0] * 65536.0f, hist[1] * 65536.0f};
    const float f1 = _kdxCoefToFloat(coef1), f2 = _kdxCoefToFloat(coef2);
    for (int32_t b = 0; b < nblk; b++) {
        const uint8_t* blk = in + b * KDX_BLK_LEN;
        if (_kdxIsEndBlk(blk))
            return b;
        const float scale = (float)_kdxScale(blk);
        int16_t* o = out + b * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t byte = blk[2 + i];
            o[2 * i] = _kdxFloatToSmpl(ch.Step(kdx_nibble_f.hi[byte], scale, f1, f2));
            o[2 * i + 1] = _kdxFloatToSmpl(ch.Step(kdx_nibble_f.lo[byte], scale, f1, f2));
        }
    }
    hist[0] = _kdxFloatToSmpl(ch.s1);
    hist[1] = _kdxFloatToSmpl(ch.s2);
    return nblk;
}

static int32_t _kdxDecodeSteFloat(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                  int16_t* hist1, int16_t coef1, int16_t coef2, bool mix)
{
    const int32_t npair = nblk > 0 ? nblk / 2 : 0;
    KdxFloatChan l{hist0[0] * 65536.0f, hist0[1] * 65536.0f};
    KdxFloatChan r{hist1[0] * 65536.0f, hist1[1] * 65536.0f};
    const float f1 = _kdxCoefToFloat(coef1), f2 = _kdxCoefToFloat(coef2);
    for (int32_t k = 0; k < npair; k++) {
        const uint8_t* b0 = in + k * 2 * KDX_BLK_LEN;
        const uint8_t* b1 = b0 + KDX_BLK_LEN;
        if (_kdxIsEndBlk(b0) || _kdxIsEndBlk(b1))
            return 2 * k;
        const float sc0 = (float)_kdxScale(b0), sc1 = (float)_kdxScale(b1);
        int16_t* o0 = out0 + k * KDX_BLK_SMPL;
        int16_t* o1 = out1 + k * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t x0 = b0[2 + i], x1 = b1[2 + i];
            float lh = l.Step(kdx_nibble_f.hi[x0], sc0, f1, f2);
            float rh = r.Step(kdx_nibble_f.hi[x1], sc1, f1, f2);
            float ll = l.Step(kdx_nibble_f.lo[x0], sc0, f1, f2);
            float rl = r.Step(kdx_nibble_f.lo[x1], sc1, f1, f2);
            if (mix) {
                lh = rh = 0.7f * (lh + rh);
                ll = rl = 0.7f * (ll + rl);
            }
            o0[2 * i] = _kdxFloatToSmpl(lh);
            o1[2 * i] = _kdxFloatToSmpl(rh);
            o0[2 * i + 1] = _kdxFloatToSmpl(ll);
            o1[2 * i + 1] = _kdxFloatToSmpl(rl);
        }
    }
    hist0[0] = _kdxFloatToSmpl(l.s1);
    hist0[1] = _kdxFloatToSmpl(l.s2);
    hist1[0] = _kdxFloatToSmpl(r.s1);
    hist1[1] = _kdxFloatToSmpl(r.s2);
    return 2 * npair;
}

int32_t KDX_DecodeSteFloatAsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodeSteFloat(in, nblk, out0, hist0, out1, hist1, coef1, coef2, false);
}

int32_t KDX_DecodeSteFloatAsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                 int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodeSteFloat(in, nblk, out0, hist0, out1, hist1, coef1, coef2, true);
}

int32_t KDX_DecodeSteFloat(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                           int16_t* hist1, int16_t coef1, int16_t coef2)
{
    if (kdx_ste_as_mono)
        return KDX_DecodeSteFloatAsMono(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
    return KDX_DecodeSteFloatAsSte(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
}

static KDXPD_OBJ kdxpd_obj[KDXPD_MAX_OBJ];

void KDXPD_Init(void)
{
    memset(kdxpd_obj, 0, sizeof(kdxpd_obj));
}

void KDXPD_Finish(void) { memset(kdxpd_obj, 0, sizeof(kdxpd_obj)); }

KDXPD_HANDLE KDXPD_Create(void)
{
    for (int32_t i = 0; i < KDXPD_MAX_OBJ; i++) {
        KDXPD_OBJ* h = &kdxpd_obj[i];
        if (h->used != 0)
            continue;
        memset(h, 0, sizeof(*h));
        h->used = 1;
        h->index = i;
        KDX_GetCoefficient(500, 44100, &h->coef1, &h->coef2);
        return h;
    }
    return nullptr;
}

void KDXPD_Destroy(KDXPD_HANDLE h)
{
    if (h != nullptr)
        memset(h, 0, sizeof(*h));
}

void KDXPD_SetCoef(KDXPD_HANDLE h, int32_t rate, int32_t cutoff)
{
    if (h != nullptr)
        KDX_GetCoefficient(cutoff, rate, &h->coef1, &h->coef2);
}

void KDXPD_SetDly(KDXPD_HANDLE h, const int16_t* s1, const int16_t* s2)
{
    if (h == nullptr)
        return;
    h->hist0[0] = s1[0];
    h->hist0[1] = s2[0];
    h->hist1[0] = s1[1];
    h->hist1[1] = s2[1];
}

void KDXPD_GetDly(KDXPD_HANDLE h, int16_t* s1, int16_t* s2)
{
    if (h == nullptr)
        return;
    s1[0] = h->hist0[0];
    s2[0] = h->hist0[1];
    s1[1] = h->hist1[0];
    s2[1] = h->hist1[1];
}

void KDXPD_SetMode(KDXPD_HANDLE h, int32_t mode)
{
    if (h != nullptr)
        h->mode = mode;
}

int32_t KDXPD_GetStat(KDXPD_HANDLE h) { return h ? h->stat : KDXPD_STAT_IDLE; }

static int32_t _kdxpdEntry(KDXPD_HANDLE h, int32_t chmode, const uint8_t* in, int32_t nblk, int16_t* out0,
                           int16_t* out1)
{
    if (h == nullptr || h->stat != KDXPD_STAT_IDLE)
        return 0;
    h->chmode = chmode;
    h->in = in;
    h->nblk = nblk;
    h->out0 = out0;
    h->out1 = out1;
    return 1;
}

int32_t KDXPD_EntryMono(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1)
{
    return _kdxpdEntry(h, 1, in, nblk, out0, out1);
}

int32_t KDXPD_EntrySte(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1)
{
    return _kdxpdEntry(h, 2, in, nblk, out0, out1);
}

int32_t KDXPD_EntryPl2(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1)
{
    return _kdxpdEntry(h, 1, in, nblk, out0, out1);
}

void KDXPD_Start(KDXPD_HANDLE h)
{
    if (h == nullptr || h->stat != KDXPD_STAT_IDLE)
        return;
    h->nblk_dec = 0;
    h->stat = KDXPD_STAT_START;
}

void KDXPD_Stop(KDXPD_HANDLE h)
{
    if (h == nullptr)
        return;
    h->stat = KDXPD_STAT_IDLE;
    h->hist0[0] = h->hist0[1] = 0;
    h->hist1[0] = h->hist1[1] = 0;
}

void KDXPD_Reset(KDXPD_HANDLE h)
{
    if (h != nullptr && h->stat == KDXPD_STAT_END)
        h->stat = KDXPD_STAT_IDLE;
}

int32_t KDXPD_GetNumBlk(KDXPD_HANDLE h) { return h ? h->nblk_dec : 0; }

int32_t KDXPD_ExecHndl(KDXPD_HANDLE h)
{
    if (h == nullptr)
        return KDXPD_STAT_IDLE;
    if (h->stat == KDXPD_STAT_START)
        h->stat = KDXPD_STAT_EXEC;
    if (h->stat != KDXPD_STAT_EXEC)
        return h->stat;
    int32_t n = 0;
    if (h->chmode == 1) {
        n = KDX_DecodeMono4(h->in, h->nblk, h->out0, h->hist0, h->coef1, h->coef2);
    } else if (h->chmode == 2) {
        n = KDX_DecodeSte4(h->in, h->nblk, h->out0, h->hist0, h->out1, h->hist1, h->coef1, h->coef2);
    }
    h->nblk_dec = n;
    h->stat = KDXPD_STAT_END;
    return h->stat;
}

void KDXPD_ExecServer(void)
{
    for (int32_t i = 0; i < KDXPD_MAX_OBJ; i++)
        if (kdxpd_obj[i].used != 0)
            KDXPD_ExecHndl(&kdxpd_obj[i]);
}
