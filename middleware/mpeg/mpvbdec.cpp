// Block decoding and inverse quantisation of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvbdec.h"

#include <emmintrin.h>

#include <climits>
#include <cstring>

#include "middleware/movie/uty.h"
#include "middleware/mpeg/dct.h"
#include "middleware/mpeg/dct_inline.h"

const uint8_t zigzag2seq[64] = {
    0,  1,  8,  16, 9,  2,  3,  10, 17, 24, 32, 25, 18, 11, 4,  5,  12, 19, 26, 33, 40, 48,
    41, 34, 27, 20, 13, 6,  7,  14, 21, 28, 35, 42, 49, 56, 57, 50, 43, 36, 29, 22, 15, 23,
    30, 37, 44, 51, 58, 59, 52, 45, 38, 31, 39, 46, 53, 60, 61, 54, 47, 55, 62, 63};

const uint8_t org_iqm[64] = {
    8,  16, 19, 22, 26, 27, 29, 34, 16, 16, 22, 24, 27, 29, 34, 37, 19, 22, 26, 27, 29, 34,
    34, 38, 22, 22, 26, 27, 29, 34, 37, 40, 22, 26, 27, 29, 32, 35, 40, 48, 26, 27, 29, 32,
    35, 40, 48, 58, 26, 27, 29, 34, 38, 46, 56, 69, 27, 29, 35, 38, 46, 56, 69, 83};

const uint16_t mpvbdec_bitmsk[16] = {0xFFFF, 0x7FFF, 0x3FFF, 0x1FFF, 0x0FFF, 0x07FF, 0x03FF, 0x01FF,
                                     0x00FF, 0x007F, 0x003F, 0x001F, 0x000F, 0x0007, 0x0003, 0x0001};

uint8_t mpvbdec_dfl_iqm_general[64];

const MPVABDEC_FUNCS mpvabdec_funcs_general = {
    mpvabdec_IntraBlock_General, mpvabdec_IntraBlockDc11_General, mpvabdec_NintraBlock_General};
const MPVCDEC_FUNCS mpvcdec_funcs_int2 = {mpvcdec_IntraBlocksInt2, mpvcdec_NintraBlocksInt2};

static uint8_t* mpvbdec_scan;
static uint16_t* mpvbdec_msk;
static const MPVABDEC_FUNCS* mpvabdec_funcs;
static const MPVCDEC_FUNCS* mpvcdec_funcs;
static MPV_IDCTFN mpvcdec_idct;
static void* mpvcdec_work;

void MPVBDEC_Init(void* work)
{
    uint8_t* area = (uint8_t*)work;
    mpvbdec_scan = area;
    mpvbdec_msk = (uint16_t*)(area + 64);
    memcpy(mpvbdec_scan, zigzag2seq, sizeof(zigzag2seq));
    memcpy(mpvbdec_dfl_iqm_general, org_iqm, sizeof(org_iqm));
    UTY_MemcpyDword(mpvbdec_msk, mpvbdec_bitmsk, (int)(sizeof(mpvbdec_bitmsk) / 4));
    MPVABDEC_Init();
}

void MPVABDEC_Init(void) { mpvabdec_funcs = &mpvabdec_funcs_general; }

void MPVCDEC_Init(void* work)
{
    mpvcdec_work = work;
    if (UTY_SupportSse()) {
        DCT_IsseInit();
        mpvcdec_idct = DCT_IsseTrans;
    }
    if (UTY_SupportSse2()) {
        DCT_Isse2Init();
        mpvcdec_idct = DCT_Isse2Trans;
    }
    if (!mpvcdec_idct)
        mpvcdec_idct = DCT_IsseTrans;
    mpvcdec_funcs = &mpvcdec_funcs_int2;
}

const uint8_t* MPVBDEC_GetScanTbl(void) { return mpvbdec_scan; }

const uint8_t* MPVBDEC_GetDflIqm(void) { return mpvbdec_dfl_iqm_general; }

void MPVCDEC_StartFrame(MPV_HANDLE* h)
{
    h->idct = mpvcdec_idct;
    h->intraloop = mpvcdec_funcs->intra;
    h->nintraloop = mpvcdec_funcs->nintra;
}

void MPVBDEC_StartFrame(MPV_HANDLE* h)
{
    // "STCCODE" 8 keeps the decoders of an earlier picture; a handle that
    // has none yet gets the ones of its DC precision.
    if (h->stc[0] != 8 || !h->intrablk || !h->nintrablk) {
        h->intrablk = h->idcprec ? mpvabdec_funcs->intradc11 : mpvabdec_funcs->intra;
        h->nintrablk = mpvabdec_funcs->nintra;
    }
    h->ydctab = h->idcprec ? mpvvlc2_y_dcsiz : mpvvlc_y_dcsiz;
    h->cdctab = h->idcprec ? mpvvlc2_c_dcsiz : mpvvlc_c_dcsiz;
}

// One run/level code other than the first of a non-intra block, from the
// top bits of w: false for the end-of-block code.
static bool _mpvabdecCode(const MPV_HANDLE* h, uint32_t w, int* run, int* level, int* len)
{
    if (w & 0x80000000u) {
        if (!(w & 0x40000000u)) {
            *len = 2;
            return false;
        }
        *run = 0;
        *level = w & 0x20000000u ? -1 : 1;
        *len = 3;
        return true;
    }
    uint32_t top = w >> 24;
    uint32_t e;
    int sign;
    if (top >= 4) {
        e = h->rl8[top];
        *run = (int)(e & 0xFF);
        if (*run == 0x40) {
            *run = (int)(w >> 20) & 0x3F;
            uint32_t lv = (w >> 12) & 0xFF;
            if (lv == 0x00) {
                *level = (int)(w >> 4) & 0xFF;
                *len = 28;
            } else if (lv == 0x80) {
                *level = (int)((w >> 4) & 0xFF) - 256;
                *len = 28;
            } else {
                *level = (int8_t)lv;
                *len = 20;
            }
            return true;
        }
        *len = (int)(e >> 16) & 0xFF;
        *level = (int)(e >> 8) & 0xFF;
        sign = (int)(w >> (32 - *len)) & 1;
    } else {
        const uint16_t* tab;
        int idx;
        if (top >= 2) {
            tab = h->rl4, idx = (w >> 22) & 7, *len = 11;
        } else if (top == 1) {
            tab = h->rl2, idx = (w >> 20) & 15, *len = 13;
        } else if (w & 0x00800000u) {
            tab = h->rl1, idx = (w >> 19) & 15, *len = 14;
        } else if (w & 0x00400000u) {
            tab = h->rl0a, idx = (w >> 18) & 15, *len = 15;
        } else if (w & 0x00200000u) {
            tab = h->rl0b, idx = (w >> 17) & 15, *len = 16;
        } else {
            // Eleven zeros: the twelfth bit is not tested.
            tab = h->rl0c, idx = (w >> 16) & 15, *len = 17;
        }
        e = tab[idx];
        *run = (int)(e & 0xFF);
        *level = (int)(e >> 8);
        sign = (int)(w >> (32 - *len)) & 1;
    }
    if (sign)
        *level = -*level;
    return true;
}

// The codes of up to MPVBDEC_FAST_BITS bits, by the top bits of the window:
// the run in bits 0-7 (0xFF for end of block, 0xFE for a longer code, decoded
// by _mpvabdecCode: one test of the run sends both off the common path), the
// length in bits 8-15, twice the level's magnitude in bits 16-30 and its sign
// in bit 31 (the dequantisation's 2|level| and sign, each in one step; see
// _mpvabdecEntry). Built from the handle's
// tables by _mpvabdecCode itself, so both give the same codes; rebuilt when a
// handle's tables differ.
enum { MPVBDEC_FAST_BITS = 10, MPVBDEC_FAST_EOB = 0xFF, MPVBDEC_FAST_LONG = 0xFE };

// A run/level code in the fast table's form; |level| <= 256.
static inline int32_t _mpvabdecEntry(int run, int len, int level)
{
    return (int32_t)((uint32_t)run | (uint32_t)len << 8 | (uint32_t)(2 * (level < 0 ? -level : level)) << 16 |
                     (level < 0 ? 0x80000000u : 0u));
}

// The signed level of a code in the fast table's form.
static inline int _mpvabdecEntryLevel(int32_t e)
{
    const int a = (int)((uint32_t)e >> 17 & 0x3FFF);
    return e < 0 ? -a : a;
}
static struct {
    const void* from[7];
    int32_t code[1 << MPVBDEC_FAST_BITS];
} mpvbdec_fast;

static const int32_t* _mpvabdecBuildFastCodes(const MPV_HANDLE* h)
{
    const void* from[7] = {h->rl8, h->rl4, h->rl2, h->rl1, h->rl0a, h->rl0b, h->rl0c};
    const int shift = 32 - MPVBDEC_FAST_BITS;
    for (uint32_t i = 0; i < (1u << MPVBDEC_FAST_BITS); i++) {
        // The code is kept when it ends inside the index bits and the bits
        // after it change nothing.
        int run0 = 0, level0 = 0, len0 = 0, run1 = 0, level1 = 0, len1 = 0;
        bool more0 = _mpvabdecCode(h, i << shift, &run0, &level0, &len0);
        bool more1 = _mpvabdecCode(h, i << shift | ((1u << shift) - 1), &run1, &level1, &len1);
        int32_t e = MPVBDEC_FAST_LONG;
        if (more0 == more1 && len0 == len1 && len0 <= MPVBDEC_FAST_BITS && (!more0 || (run0 == run1 && level0 == level1)))
            e = _mpvabdecEntry(more0 ? run0 : MPVBDEC_FAST_EOB, len0, more0 ? level0 : 0);
        mpvbdec_fast.code[i] = e;
    }
    memcpy(mpvbdec_fast.from, from, sizeof(from));
    return mpvbdec_fast.code;
}

static inline const int32_t* _mpvabdecFastCodes(const MPV_HANDLE* h)
{
    if (h->rl8 == mpvbdec_fast.from[0] && h->rl4 == mpvbdec_fast.from[1] && h->rl2 == mpvbdec_fast.from[2] &&
        h->rl1 == mpvbdec_fast.from[3] && h->rl0a == mpvbdec_fast.from[4] && h->rl0b == mpvbdec_fast.from[5] &&
        h->rl0c == mpvbdec_fast.from[6])
        return mpvbdec_fast.code;
    return _mpvabdecBuildFastCodes(h);
}

// A code longer than the fast table's, in the table's entry form (its
// values stay in registers on the common path).
__attribute__((noinline)) static int32_t _mpvabdecLongCode(const MPV_HANDLE* h, uint32_t w)
{
    int r = 0, l = 0, n = 0;
    if (!_mpvabdecCode(h, w, &r, &l, &n))
        return (int32_t)(MPVBDEC_FAST_EOB | (uint32_t)n << 8);
    return _mpvabdecEntry(r, n, l);
}

// At least the 25 bits from bit offset bit of base on, left-aligned: one
// 32-bit load where the word lies before end (limit is the last byte offset
// where it does), else with the bytes from end on read as zeros, as the
// handle's reader reads them.
static inline uint32_t _mpvabdecPeek(const uint8_t* base, uint32_t bit, int limit, const uint8_t* end)
{
    const int o = (int)(bit >> 3);
    uint32_t v;
    if (__builtin_expect(o <= limit, 1)) {
        memcpy(&v, base + o, 4);
        v = __builtin_bswap32(v);
    } else {
        v = MPVBS_Load(base + o, end);
    }
    return v << (bit & 7);
}

// All 32 bits from bit offset bit of base on.
static inline uint32_t _mpvabdecPeek32(const uint8_t* base, uint32_t bit, const uint8_t* end)
{
    const uint8_t* p = base + (bit >> 3);
    const uint32_t c = bit & 7;
    return MPVBS_Load(p, end) << c | (MPVBS_Load(p + 4, end) >> 1) >> (31 - c);
}

// Decodes run/level pairs until the end-of-block code, dequantising each into
// dst, reading the stream at bit offset bit of base with one 32-bit load per
// code (see _mpvabdecPeek; codes longer than the fast table's take all 32
// bits); returns the bit offset after the end-of-block code. pos is the scan
// position of the last coefficient so far (0 after an intra DC term, -1
// before the first coefficient of a non-intra block). first and last are the
// natural indices of the first and last coefficients (-1 for none yet); code
// is left with the last run/level code in the fast table's form, unchanged
// when the block has none. nintra is 1 for non-intra blocks, 0 for intra
// ones; fast is the handle's fast code table (_mpvabdecFastCodes).
__attribute__((always_inline)) static inline uint32_t _mpvabdecRunLevels(
    MPV_HANDLE* h, const uint8_t* base, int limit, const uint8_t* end, uint32_t bit, int nintra, int16_t* dst,
    const uint32_t* qtab, int pos, int& first, int& last, int32_t& code, const int32_t* fast)
{
    // w holds at least the fast table's bits at bit; r, loaded at the head of
    // each code from bit, at least 25. A code of the fast table is at most
    // MPVBDEC_FAST_BITS long, so r shifted past it still holds the next
    // code's index bits: the next lookup waits for one shift, not for a load
    // at the new offset (which goes on meanwhile for the code after).
    int32_t e;
    uint32_t w = _mpvabdecPeek(base, bit, limit, end);
    uint32_t r = w;
    bool reload = false;  // the code was longer than the fast table's
    if (nintra && (w & 0x80000000u)) {
        // The first code of a non-intra block: 1s is run 0, level 1.
        e = _mpvabdecEntry(0, 2, w & 0x40000000u ? -1 : 1);
        goto coefficient;
    }
    for (;;) {
        r = _mpvabdecPeek(base, bit, limit, end);
        e = fast[w >> (32 - MPVBDEC_FAST_BITS)];
        if ((e & 0xFF) >= 64) {
            if ((e & 0xFF) == MPVBDEC_FAST_LONG) {
                e = _mpvabdecLongCode(h, _mpvabdecPeek32(base, bit, end));
                reload = true;
            }
            if ((e & 0xFF) == MPVBDEC_FAST_EOB) {
                bit += (e >> 8) & 0xFF;
                break;
            }
        }
    coefficient:
        code = e;
        bit += (e >> 8) & 0xFF;

        pos += (e & 0xFF) + 1;
        if (pos > 63) {
            // The run leaves the block: end it here and leave the rest of
            // the slice to the start-code recovery.
            h->acerr = 1;
            break;
        }
        const uint32_t t = qtab[pos];
        const int cn = (int)(t & 0xFF);
        const int sign = e >> 31;
        const int a2 = (int)((uint32_t)e >> 16 & 0x7FFF);  // 2|level|
        // (2a + nintra) * (qscale * weight): the same product as
        // (2a + nintra) * qscale * weight, with no overflow either way.
        int m = ((a2 + nintra) * (int)(t >> 8)) >> 4;
        // Odd towards zero (m - 1 | 1) when positive, without a branch.
        const int positive = m > 0;
        m = (m - positive) | positive;
        dst[cn] = (int16_t)((m ^ sign) - sign);
        first = first < 0 ? cn : first;
        last = cn;
        if (__builtin_expect(reload, 0)) {
            w = _mpvabdecPeek(base, bit, limit, end);
            reload = false;
        } else {
            w = r << ((e >> 8) & 0xFF);
        }
    }
    return bit;
}

__attribute__((noinline)) static const uint32_t* _mpvabdecBuildQtab(MPV_HANDLE* h, int nintra, const uint8_t* matrix,
                                                                    int qscale)
{
    auto& q = h->qtab[nintra];
    memcpy(q.matrix, matrix, 64);
    memcpy(q.scan, h->scan ? h->scan : zigzag2seq, 64);
    for (int pos = 0; pos < 64; pos++)
        q.tab[pos] = (uint32_t)q.scan[pos] | (uint32_t)(qscale * q.matrix[q.scan[pos]]) << 8;
    q.qkey = qscale + 1;
    return q.tab;
}

// The handle's dequantisation table for these weights (natural order), the
// quantiser scale and the handle's scan table, made again when any of them
// differs from what it was made from. Before the handle has a scan table
// (when no coefficient past the DC term can be decoded) it is made with the
// zigzag scan.
static inline const uint32_t* _mpvabdecQtab(MPV_HANDLE* h, int nintra, const uint8_t* matrix, int qscale)
{
    auto& q = h->qtab[nintra];
    if (q.qkey == qscale + 1) {
        const uint8_t* scan = h->scan ? h->scan : zigzag2seq;
        __m128i d = _mm_setzero_si128();
        for (int i = 0; i < 64; i += 16) {
            d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128((const __m128i*)(matrix + i)),
                                              _mm_load_si128((const __m128i*)(q.matrix + i))));
            d = _mm_or_si128(d, _mm_xor_si128(_mm_loadu_si128((const __m128i*)(scan + i)),
                                              _mm_loadu_si128((const __m128i*)(q.scan + i))));
        }
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(d, _mm_setzero_si128())) == 0xFFFF)
            return q.tab;
    }
    return _mpvabdecBuildQtab(h, nintra, matrix, qscale);
}

// The stream position of the handle's reader as a base (the first byte of
// its window), the last byte offset from base where a 32-bit load stays
// before end, and the bit offset from base.
struct MPVBDEC_AT {
    const uint8_t* base;
    const uint8_t* end;
    int limit;
    uint32_t bit;
};

static inline MPVBDEC_AT _mpvabdecAt(const MPV_HANDLE* h)
{
    const uint8_t* const base = h->br.ptr - 8;
    return {base, h->br.end, (int)(h->br.end - base) - 4, (uint32_t)h->br.pos};
}

// Sets the handle's reader to bit offset bits of at's base: the window moves
// on by whole words, as the reader's skips move it.
static inline void _mpvabdecSetReader(MPV_HANDLE* h, const MPVBDEC_AT& at, uint32_t bits)
{
    if (bits >= 32) {
        const uint8_t* ptr = h->br.ptr + 4 * (bits >> 5);
        h->br.win = MPVBS_Load(ptr - 8, at.end);
        h->br.nxt = MPVBS_Load(ptr - 4, at.end);
        h->br.ptr = ptr;
    }
    h->br.pos = (int32_t)(bits & 31);
}

// The last run/level code into the context's scratch fields.
static inline void _mpvabdecSetCode(MPV_BCTX* ctx, int32_t code)
{
    if (code != MPVBDEC_FAST_EOB) {
        ctx->run = code & 0xFF;
        ctx->level = _mpvabdecEntryLevel(code);
        ctx->sign = code < 0;
        ctx->len = (code >> 8) & 0xFF;
    }
}

// _mpvabdecRunLevels from the handle's reader into ctx->dst, leaving the
// reader after the block and ctx's first, last, run, level, sign and len as
// a block decoder leaves them. NINTRA is 1 for non-intra blocks, 0 for intra
// ones, -1 to take ctx->nintra.
template <int NINTRA>
__attribute__((always_inline)) static inline void _mpvabdecCoefs(MPV_HANDLE* h, MPV_BCTX* ctx, int pos, int first,
                                                                const int32_t* fast)
{
    const MPVBDEC_AT at = _mpvabdecAt(h);
    const int nintra = NINTRA >= 0 ? NINTRA : ctx->nintra ? 1 : 0;
    int last = ctx->last;
    int32_t code = MPVBDEC_FAST_EOB;
    const uint32_t bit = _mpvabdecRunLevels(h, at.base, at.limit, at.end, at.bit, nintra, ctx->dst,
                                            _mpvabdecQtab(h, nintra, ctx->matrix, ctx->qscale), pos, first, last,
                                            code, fast);
    _mpvabdecSetReader(h, at, bit);
    ctx->first = first;
    ctx->last = last;
    _mpvabdecSetCode(ctx, code);
}

// Zeroes n coefficients (a multiple of 8) with 16-byte stores: memset
// compiles to a repeated string store, which an emulator runs one element
// at a time.
static inline void _mpvbdecZero(int16_t* p, int n)
{
    const __m128i z = _mm_setzero_si128();
    for (int i = 0; i < n; i += 8)
        _mm_storeu_si128((__m128i*)(p + i), z);
}

static int _mpvabdecResult(const MPV_BCTX* ctx) { return ctx->last == ctx->first ? ctx->last : -ctx->last; }

// The intra DC term of 8-bit precision: the differential is scaled by 8.
template <int NINTRA> __attribute__((always_inline)) static inline int _mpvabdecIntra(MPV_HANDLE* h, MPV_BCTX* ctx,
                                                                                const int32_t* fast)
{
    uint32_t w = MPVBS_Show(&h->br) >> 16;
    int e = ctx->dctab[w >> 9];
    int len = e & 15, size = e >> 4;
    int diff = 0;
    if (size) {
        int v = (int)((w & h->bitmsk[len]) >> (16 - len - size));
        diff = v >> (size - 1) ? v : v - ((1 << size) - 1);
    }
    MPVBS_Skip(&h->br, len + size);
    *ctx->dcpred += diff * 8;
    ctx->dst[0] = (int16_t)*ctx->dcpred;
    ctx->first = ctx->last = 0;
    _mpvabdecCoefs<NINTRA>(h, ctx, 0, 0, fast);
    return _mpvabdecResult(ctx);
}

// The intra DC term of 11-bit precision: sizes up to 11, no scaling.
int mpvabdec_IntraBlockDc11_General(MPV_HANDLE* h, MPV_BCTX* ctx)
{
    uint32_t w = MPVBS_Show(&h->br);
    int e = ctx->dctab[w >> 22];
    int len = e & 15, size = e >> 4;
    int diff = 0;
    if (size) {
        int v = (int)((w << len) >> (32 - size));
        diff = v >> (size - 1) ? v : v - ((1 << size) - 1);
    }
    MPVBS_Skip(&h->br, len + size);
    *ctx->dcpred += diff;
    ctx->dst[0] = (int16_t)*ctx->dcpred;
    ctx->first = ctx->last = 0;
    _mpvabdecCoefs<-1>(h, ctx, 0, 0, _mpvabdecFastCodes(h));
    return _mpvabdecResult(ctx);
}

template <int NINTRA> __attribute__((always_inline)) static inline int _mpvabdecNintra(MPV_HANDLE* h, MPV_BCTX* ctx,
                                                                                 const int32_t* fast)
{
    _mpvbdecZero(ctx->dst, 64);
    ctx->first = ctx->last = -1;
    _mpvabdecCoefs<NINTRA>(h, ctx, -1, -1, fast);
    if (ctx->last < 0)
        return 0;
    return _mpvabdecResult(ctx);
}

int mpvabdec_IntraBlock_General(MPV_HANDLE* h, MPV_BCTX* ctx) { return _mpvabdecIntra<-1>(h, ctx, _mpvabdecFastCodes(h)); }

int mpvabdec_NintraBlock_General(MPV_HANDLE* h, MPV_BCTX* ctx) { return _mpvabdecNintra<-1>(h, ctx, _mpvabdecFastCodes(h)); }

// The handle's block decoder and inverse DCT; the library's own are called
// directly (and inlined), which under an emulator saves a lookup at each call
// and return. NINTRA is what the loop set ctx->nintra to, fast the handle's
// fast code table, looked up once per macroblock.
template <int NINTRA>
static inline int _mpvcdecBlock(MPV_HANDLE* h, MPV_BLKFN fn, MPV_BCTX* ctx, const int32_t* fast)
{
    if (fn == mpvabdec_IntraBlock_General)
        return _mpvabdecIntra<NINTRA>(h, ctx, fast);
    if (fn == mpvabdec_NintraBlock_General)
        return _mpvabdecNintra<NINTRA>(h, ctx, fast);
    return fn(h, ctx);
}

// The fast code table for the block loops when fn is one of the library's
// block decoders that take it (built only then: another decoder's handle
// may have no tables yet).
static inline const int32_t* _mpvcdecFastCodes(const MPV_HANDLE* h, MPV_BLKFN fn)
{
    return fn == mpvabdec_IntraBlock_General || fn == mpvabdec_NintraBlock_General ? _mpvabdecFastCodes(h) : nullptr;
}

__attribute__((always_inline)) static inline void _mpvcdecIdct(MPV_HANDLE* h, int k, int count)
{
    if (h->idct == DCT_IsseTrans)
        DCT_InlineTrans<true>(h->coef[k], h->blkdst[k], count);
    else
        h->idct(h->coef[k], h->blkdst[k], count);
}

// The most bytes one intra macroblock can take from the stream: six blocks
// of a DC term (at most 16 bits) and at most 64 run/level codes (at most 28
// bits each; the 64th carries the position past 63), and the 4 bytes of the
// last load.
enum { MPVBDEC_MAX_INTRA_MB_BYTES = (6 * (16 + 64 * 28) + 7) / 8 + 4 };

// The six blocks of mpvcdec_IntraBlocksInt2 with the library's 8-bit DC
// decoder: the same steps as _mpvabdecIntra for each, with the stream
// position kept as a bit offset across all six (set up once, and the
// handle's reader set once after the last block) instead of at each block;
// the context is left as the six decoder calls leave it. CHECKED is false
// when the whole macroblock lies before the end (its loads then need no
// test). Out of line and with every table passed in: it reads no global, so
// the compiler keeps no register for the global offset table in its loops.
template <bool CHECKED>
__attribute__((noinline)) static void _mpvcdecIntraBlocks8(MPV_HANDLE* h, MPV_BCTX* ctx, int* res, const int32_t* fast,
                                                           const uint32_t* qtab, const MPVBDEC_AT& at)
{
    const int limit = CHECKED ? at.limit : INT_MAX;
    uint32_t bit = at.bit;
    const uint16_t* msk = h->bitmsk;
    int32_t code = MPVBDEC_FAST_EOB;
    int last = 0;
    for (int k = 0; k < 6; k++) {
        const uint8_t* dctab = k < 4 ? h->ydctab : h->cdctab;
        int32_t* dcpred = &h->dcpred[k < 4 ? 0 : k - 3];
        int16_t* dst = h->coef[k];
        const uint32_t w = _mpvabdecPeek(at.base, bit, limit, at.end) >> 16;
        const int e = dctab[w >> 9];
        const int len = e & 15, size = e >> 4;
        int diff = 0;
        if (size) {
            int v = (int)((w & msk[len]) >> (16 - len - size));
            diff = v >> (size - 1) ? v : v - ((1 << size) - 1);
        }
        bit += (uint32_t)(len + size);
        *dcpred += diff * 8;
        dst[0] = (int16_t)*dcpred;
        int first = 0;
        last = 0;
        bit = _mpvabdecRunLevels(h, at.base, limit, at.end, bit, 0, dst, qtab, 0, first, last, code, fast);
        // first stays 0: the result is 0 for a DC term alone, else -last.
        res[k] = -last;
    }
    _mpvabdecSetReader(h, at, bit);
    ctx->dst = h->coef[5];
    ctx->dctab = h->cdctab;
    ctx->dcpred = &h->dcpred[2];
    ctx->first = 0;
    ctx->last = last;
    _mpvabdecSetCode(ctx, code);
}

int mpvcdec_IntraBlocksInt2(MPV_HANDLE* h)
{
    MPV_BCTX* ctx = &h->bctx;
    int res[6];
    _mpvbdecZero(h->coef[0], 6 * 64);
    ctx->nintra = 0;
    ctx->qscale = h->qscale;
    ctx->matrix = h->iqm;
    const MPV_BLKFN fn = h->intrablk;
    const int32_t* fast = _mpvcdecFastCodes(h, fn);
    if (fn == mpvabdec_IntraBlock_General && h->scan) {
        const MPVBDEC_AT at = _mpvabdecAt(h);
        const uint32_t* qtab = _mpvabdecQtab(h, 0, ctx->matrix, ctx->qscale);
        if ((int)(at.bit >> 3) <= at.limit + 4 - MPVBDEC_MAX_INTRA_MB_BYTES)
            _mpvcdecIntraBlocks8<false>(h, ctx, res, fast, qtab, at);
        else
            _mpvcdecIntraBlocks8<true>(h, ctx, res, fast, qtab, at);
        for (int k = 0; k < 6; k++)
            _mpvcdecIdct(h, k, res[k]);
        return 0;
    }
    for (int k = 0; k < 6; k++) {
        ctx->dst = h->coef[k];
        ctx->dctab = k < 4 ? h->ydctab : h->cdctab;
        ctx->dcpred = &h->dcpred[k < 4 ? 0 : k - 3];
        res[k] = _mpvcdecBlock<0>(h, fn, ctx, fast);
    }
    for (int k = 0; k < 6; k++)
        _mpvcdecIdct(h, k, res[k]);
    return 0;
}

// The most bytes one non-intra macroblock can take from the stream: six
// blocks of at most 65 run/level codes (the 65th carries the position past
// 63), and the 4 bytes of the last load.
enum { MPVBDEC_MAX_NINTRA_MB_BYTES = (6 * 65 * 28 + 7) / 8 + 4 };

// The coded blocks of mpvcdec_NintraBlocksInt2 with the library's non-intra
// decoder, the stream position kept across them as _mpvcdecIntraBlocks8
// keeps it; CHECKED as there.
template <bool CHECKED>
__attribute__((noinline)) static void _mpvcdecNintraBlocks(MPV_HANDLE* h, MPV_BCTX* ctx, int* res, const int32_t* fast,
                                                           const uint32_t* qtab, const MPVBDEC_AT& at)
{
    const int limit = CHECKED ? at.limit : INT_MAX;
    uint32_t bit = at.bit;
    const uint32_t cbp = h->cbp;
    int32_t code = MPVBDEC_FAST_EOB;
    int first = ctx->first, last = ctx->last;
    int16_t* dst = ctx->dst;
    for (int k = 0; k < 6; k++) {
        if (!(cbp >> (29 - k) & 1))
            continue;
        dst = h->coef[k];
        _mpvbdecZero(dst, 64);
        first = last = -1;
        bit = _mpvabdecRunLevels(h, at.base, limit, at.end, bit, 1, dst, qtab, -1, first, last, code, fast);
        res[k] = last < 0 ? 0 : last == first ? last : -last;
    }
    _mpvabdecSetReader(h, at, bit);
    ctx->dst = dst;
    ctx->first = first;
    ctx->last = last;
    _mpvabdecSetCode(ctx, code);
}

int mpvcdec_NintraBlocksInt2(MPV_HANDLE* h)
{
    MPV_BCTX* ctx = &h->bctx;
    int res[6];
    ctx->nintra = 1;
    ctx->qscale = h->qscale;
    ctx->matrix = h->nqm;
    const MPV_BLKFN fn = h->nintrablk;
    const int32_t* fast = _mpvcdecFastCodes(h, fn);
    if (fn == mpvabdec_NintraBlock_General && h->scan) {
        const MPVBDEC_AT at = _mpvabdecAt(h);
        const uint32_t* qtab = _mpvabdecQtab(h, 1, ctx->matrix, ctx->qscale);
        if ((int)(at.bit >> 3) <= at.limit + 4 - MPVBDEC_MAX_NINTRA_MB_BYTES)
            _mpvcdecNintraBlocks<false>(h, ctx, res, fast, qtab, at);
        else
            _mpvcdecNintraBlocks<true>(h, ctx, res, fast, qtab, at);
        for (int k = 0; k < 6; k++)
            if (h->cbp >> (29 - k) & 1)
                _mpvcdecIdct(h, k, res[k]);
        return 0;
    }
    for (int k = 0; k < 6; k++) {
        if (!(h->cbp >> (29 - k) & 1))
            continue;
        ctx->dst = h->coef[k];
        res[k] = _mpvcdecBlock<1>(h, fn, ctx, fast);
    }
    for (int k = 0; k < 6; k++)
        if (h->cbp >> (29 - k) & 1)
            _mpvcdecIdct(h, k, res[k]);
    return 0;
}

int MPV_IsAcDataErr(MPV_HANDLE* h) { return MPVLIB_IsValidHn(h) && h->acerr ? 1 : 0; }

int MPV_GetAcDataErrCnt(MPV_HANDLE* h) { return MPVLIB_IsValidHn(h) ? h->acerrcnt : 0; }
