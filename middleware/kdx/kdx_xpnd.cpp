/*
 * Decodes 18-byte blocks, a 2-byte header and 16 bytes of 4-bit samples, into 16-bit samples
 * predicted from the two before them. One template walks single-channel blocks and another walks
 * block pairs; both take their arithmetic from a channel type, clipped integer or unclipped float.
 * On top sits a fixed table of decoder handles that use the integer decoders: enter a job, start
 * it, let KDXPD_ExecHndl or the server decode it in one call, then reset before the next job. The
 * handle carries the sample history from job to job. No lock is taken, so callers have to
 * serialise access.
 */
#include "middleware/kdx/kdx_xpnd.h"

#include <array>
#include <cmath>
#include <cstring>

// Value of a 4-bit sample: 0 to 7 as they are, 8 to 15 as -8 to -1.
static const int8_t kdx_nibble[16] = {0, 1, 2, 3, 4, 5, 6, 7, -8, -7, -6, -5, -4, -3, -2, -1};

static int32_t kdx_ste_as_mono = 0;

// Derives the two prediction coefficients, scaled by 4096, from a cutoff frequency and the sample
// rate. For 500 and 44100, d is about 0.8953, so coef1 is 2 * d * 4096 = 7334 and coef2 is -d * d
// * 4096 = -3283, both truncated toward zero. A rate of 0 gives zero coefficients, which means no
// prediction.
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
        // The difference of squares is taken as a product, which loses less precision when x is
        // close to sqrt2m1, as it is for low cutoffs. Rounding can still push it just below zero,
        // and the root is then NaN; the tests below replace that with 0, which gives d near 1.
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

// The low 13 bits of the big-endian header plus 1, so 1 to 8192: bytes 0x01 0x20 give 0x120 + 1 =
// 289. The mask removes the end mark and the two bits below it.
static inline int32_t _kdxScale(const uint8_t* blk) { return ((((int32_t)blk[0] << 8) | blk[1]) & 0x1FFF) + 1; }

// The top header bit marks the end of the data; such a block yields no samples.
static inline bool _kdxIsEndBlk(const uint8_t* blk) { return (blk[0] & 0x80) != 0; }

// Prediction state of one channel of the integer decoders: products and sums
// in 32-bit integers, the prediction shifted right arithmetically by 12, the
// sample clipped before it becomes history.
struct KdxIntChan {
    int32_t s1, s2, c1, c2, scale;

    KdxIntChan(const int16_t* hist, int16_t coef1, int16_t coef2)
        : s1(hist[0]), s2(hist[1]), c1(coef1), c2(coef2), scale(1) {}
    void Block(const uint8_t* blk) { scale = _kdxScale(blk); }
    // With history 1000 and 900 and coefficients 7334 and -3283 the prediction is 4379300 >> 12 =
    // 1069; a nibble of 3 at scale 289 adds 867, giving 1936. The older sample must be moved
    // before s1 is overwritten.
    int32_t Step(int32_t n)
    {
        const int32_t v = _kdxClip16(((c1 * s1 + c2 * s2) >> 12) + n * scale);
        s2 = s1;
        s1 = v;
        return v;
    }
    int32_t High(uint8_t byte) { return Step(kdx_nibble[byte >> 4]); }
    int32_t Low(uint8_t byte) { return Step(kdx_nibble[byte & 15]); }
    // Seven tenths of the sum, clipped: two samples of 32767 give 45873 and come out as 32767.
    static int32_t Mix(int32_t l, int32_t r) { return _kdxClip16(7 * (l + r) / 10); }
    static int16_t Out(int32_t v) { return (int16_t)v; }
    void Store(int16_t* hist) const
    {
        hist[0] = (int16_t)s1;
        hist[1] = (int16_t)s2;
    }
};

// Nibble values times 65536, indexed by the whole byte.
struct KdxNibbleFloatTbl {
    std::array<float, 256> hi;
    std::array<float, 256> lo;
};

// Built at compile time. Byte 0x9F has the high nibble 9, which is -7, so hi holds -458752; its
// low nibble 15 is -1, so lo holds -65536.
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
    // The largest float below 2 to the 31st; a limit of 2147483647 would itself round up to 2 to
    // the 31st and not fit. A sample of 40000, held as 40000 * 65536, is cut here and comes out as
    // 32767.
    if (v >= 2147483520.0f)
        v = 2147483520.0f;
    if (v <= -2147483648.0f)
        v = -2147483648.0f;
    return (int16_t)((int32_t)v >> 16);
}

// Prediction state of one channel of the floating-point decoders: history as
// sample * 65536, coefficients as coef / 4096, no clipping.
struct KdxFloatChan {
    float s1, s2, f1, f2, scale;

    // coef * 16 / 65536 equals coef / 4096. The table nibbles already carry the factor 65536, so
    // history and residual are in the same unit.
    KdxFloatChan(const int16_t* hist, int16_t coef1, int16_t coef2)
        : s1(hist[0] * 65536.0f), s2(hist[1] * 65536.0f), f1(coef1 * 16.0f * (1.0f / 65536.0f)),
          f2(coef2 * 16.0f * (1.0f / 65536.0f)), scale(1.0f) {}
    void Block(const uint8_t* blk) { scale = (float)_kdxScale(blk); }
    float Step(float nib)
    {
        const float v = f1 * s1 + f2 * s2 + nib * scale;
        s2 = s1;
        s1 = v;
        return v;
    }
    float High(uint8_t byte) { return Step(kdx_nibble_f.hi[byte]); }
    float Low(uint8_t byte) { return Step(kdx_nibble_f.lo[byte]); }
    static float Mix(float l, float r) { return 0.7f * (l + r); }
    static int16_t Out(float v) { return _kdxFloatToSmpl(v); }
    // Cuts the history to 16 bits, so fractions and overshoot are lost between calls; splitting a
    // stream into several calls can change the result slightly.
    void Store(int16_t* hist) const
    {
        hist[0] = _kdxFloatToSmpl(s1);
        hist[1] = _kdxFloatToSmpl(s2);
    }
};

// Blocks of one channel, 18 bytes apart, high nibble first.
template <class Chan>
static int32_t _kdxDecodeMono(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                              int16_t coef2)
{
    // A negative count decodes nothing and leaves the history as it was.
    if (nblk < 0)
        nblk = 0;
    Chan ch(hist, coef1, coef2);
    for (int32_t b = 0; b < nblk; b++) {
        const uint8_t* blk = in + b * KDX_BLK_LEN;
        // Returns the number of blocks decoded so far. This exit skips the store, so hist keeps
        // the values it had before the call.
        if (_kdxIsEndBlk(blk))
            return b;
        ch.Block(blk);
        int16_t* o = out + b * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t byte = blk[2 + i];
            o[2 * i] = Chan::Out(ch.High(byte));
            o[2 * i + 1] = Chan::Out(ch.Low(byte));
        }
    }
    ch.Store(hist);
    return nblk;
}

// Pairs of a channel-0 and a channel-1 block, decoded sample by sample in the
// order 0 high, 1 high, 0 low, 1 low; with mix set both outputs get the mix.
template <class Chan>
static int32_t _kdxDecodePairs(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                               int16_t* hist1, int16_t coef1, int16_t coef2, bool mix)
{
    // nblk counts the blocks of both channels, and an odd last one is ignored: 7 blocks make 3
    // pairs and a result of 6.
    const int32_t npair = nblk > 0 ? nblk / 2 : 0;
    Chan l(hist0, coef1, coef2), r(hist1, coef1, coef2);
    for (int32_t k = 0; k < npair; k++) {
        const uint8_t* b0 = in + k * 2 * KDX_BLK_LEN;
        const uint8_t* b1 = b0 + KDX_BLK_LEN;
        // An end mark in either block ends both channels, again without storing the histories.
        if (_kdxIsEndBlk(b0) || _kdxIsEndBlk(b1))
            return 2 * k;
        l.Block(b0);
        r.Block(b1);
        int16_t* o0 = out0 + k * KDX_BLK_SMPL;
        int16_t* o1 = out1 + k * KDX_BLK_SMPL;
        for (int32_t i = 0; i < KDX_BLK_LEN - 2; i++) {
            const uint8_t x0 = b0[2 + i], x1 = b1[2 + i];
            auto lh = l.High(x0);
            auto rh = r.High(x1);
            auto ll = l.Low(x0);
            auto rl = r.Low(x1);
            // Mixing comes after both predictors have stepped and touches only the output. The
            // histories stay separate, so a stream can change between stereo and mono from one
            // call to the next.
            if (mix) {
                lh = rh = Chan::Mix(lh, rh);
                ll = rl = Chan::Mix(ll, rl);
            }
            o0[2 * i] = Chan::Out(lh);
            o1[2 * i] = Chan::Out(rh);
            o0[2 * i + 1] = Chan::Out(ll);
            o1[2 * i + 1] = Chan::Out(rl);
        }
    }
    l.Store(hist0);
    r.Store(hist1);
    return 2 * npair;
}

int32_t KDX_DecodeMono4(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                        int16_t coef2)
{
    return _kdxDecodeMono<KdxIntChan>(in, nblk, out, hist, coef1, coef2);
}

int32_t KDX_DecodeSte4AsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                            int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodePairs<KdxIntChan>(in, nblk, out0, hist0, out1, hist1, coef1, coef2, false);
}

int32_t KDX_DecodeSte4AsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                             int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodePairs<KdxIntChan>(in, nblk, out0, hist0, out1, hist1, coef1, coef2, true);
}

int32_t KDX_DecodeSte4(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                       int16_t* hist1, int16_t coef1, int16_t coef2)
{
    if (kdx_ste_as_mono)
        return KDX_DecodeSte4AsMono(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
    return KDX_DecodeSte4AsSte(in, nblk, out0, hist0, out1, hist1, coef1, coef2);
}

// One switch for all handles and for the integer and float decoders alike. It is read at each
// stereo call, so a change applies from the next one.
void KDX_SetDecodeSteAsMonoSw(int32_t sw) { kdx_ste_as_mono = sw; }

int32_t KDX_DecodeMonoFloat(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                            int16_t coef2)
{
    return _kdxDecodeMono<KdxFloatChan>(in, nblk, out, hist, coef1, coef2);
}

int32_t KDX_DecodeSteFloatAsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodePairs<KdxFloatChan>(in, nblk, out0, hist0, out1, hist1, coef1, coef2, false);
}

int32_t KDX_DecodeSteFloatAsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                 int16_t* hist1, int16_t coef1, int16_t coef2)
{
    return _kdxDecodePairs<KdxFloatChan>(in, nblk, out0, hist0, out1, hist1, coef1, coef2, true);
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

// Takes the first free slot, cleared and with coefficients for cutoff 500 at rate 44100, so
// KDXPD_SetCoef is needed only for other values. Returns null when the table is full.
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

// Takes the rate first and the cutoff second, the reverse of KDX_GetCoefficient.
void KDXPD_SetCoef(KDXPD_HANDLE h, int32_t rate, int32_t cutoff)
{
    if (h != nullptr)
        KDX_GetCoefficient(cutoff, rate, &h->coef1, &h->coef2);
}

// The arguments are grouped by age, the handle by channel: s1 holds the newest sample of channels
// 0 and 1, s2 the one before. KDXPD_GetDly uses the same layout, so its values can be fed back
// here to resume a stream.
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

// Accepted only while idle; otherwise it returns 0 and the earlier job stays. Only the pointers
// are kept, so the input and output buffers must stay valid until the job has been decoded.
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

// Works only from idle, so a finished handle needs KDXPD_Reset first.
void KDXPD_Start(KDXPD_HANDLE h)
{
    if (h == nullptr || h->stat != KDXPD_STAT_IDLE)
        return;
    h->nblk_dec = 0;
    h->stat = KDXPD_STAT_START;
}

// Unlike KDXPD_Reset, goes back to idle from any state and zeroes the history, so the next job
// starts a new stream. The coefficients stay.
void KDXPD_Stop(KDXPD_HANDLE h)
{
    if (h == nullptr)
        return;
    h->stat = KDXPD_STAT_IDLE;
    h->hist0[0] = h->hist0[1] = 0;
    h->hist1[0] = h->hist1[1] = 0;
}

// Keeps the history, so the next job continues where this one ended.
void KDXPD_Reset(KDXPD_HANDLE h)
{
    if (h != nullptr && h->stat == KDXPD_STAT_END)
        h->stat = KDXPD_STAT_IDLE;
}

int32_t KDXPD_GetNumBlk(KDXPD_HANDLE h) { return h ? h->nblk_dec : 0; }

// Start, decoding and end all pass in this one call, so the time it takes grows with nblk. In
// other states it just reports the state.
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
    // A count below the one entered usually means an end block was met; for stereo it counts the
    // blocks of both channels.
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
