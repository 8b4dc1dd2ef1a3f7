// Inverse DCT: a row pass with 32-bit multiply-accumulates on per-row cosine
// tables and a column pass with 16-bit tangent multiplications, saturating
// as the packed-integer form of the transform does.
#include "middleware/mpeg/dct.h"

#include <emmintrin.h>

#include <cstdint>
#include <cstring>

static const int16_t tab_i_04[32] = {
    16384, 21407, 16384, 8867, 16384, 8867, -16384, -21407,
    16384, -8867, 16384, -21407, -16384, 21407, 16384, -8867,
    22725, 19266, 19266, -4520, 12873, 4520, -22725, -12873,
    12873, -22725, 4520, -12873, 4520, 19266, 19266, -22725};
static const int16_t tab_i_17[32] = {
    22725, 29692, 22725, 12299, 22725, 12299, -22725, -29692,
    22725, -12299, 22725, -29692, -22725, 29692, 22725, -12299,
    31521, 26722, 26722, -6270, 17855, 6270, -31521, -17855,
    17855, -31521, 6270, -17855, 6270, 26722, 26722, -31521};
static const int16_t tab_i_26[32] = {
    21407, 27969, 21407, 11585, 21407, 11585, -21407, -27969,
    21407, -11585, 21407, -27969, -21407, 27969, 21407, -11585,
    29692, 25172, 25172, -5906, 16819, 5906, -29692, -16819,
    16819, -29692, 5906, -16819, 5906, 25172, 25172, -29692};
static const int16_t tab_i_35[32] = {
    19266, 25172, 19266, 10426, 19266, 10426, -19266, -25172,
    19266, -10426, 19266, -25172, -19266, 25172, 19266, -10426,
    26722, 22654, 22654, -5315, 15137, 5315, -26722, -15137,
    15137, -26722, 5315, -15137, 5315, 22654, 22654, -26722};

static const int16_t* const dct_row_tab[4] = {tab_i_04, tab_i_17, tab_i_26, tab_i_35};

static const int16_t tg_1_16 = 13036;
static const int16_t tg_2_16 = 27146;
static const int16_t tg_3_16 = -21746;
static const int16_t cos_4_16 = -19195;
static const int32_t round_inv_row = 2048;
static const int16_t round_inv_col = 16;
static const int16_t round_inv_corr = 15;
static const int16_t one_corr = 1;

// Row r's table, rearranged for pairwise multiply-adds against (x0,x2) and
// (x4,x6) repeated in every 32-bit lane: the even part's four sums are
// (T0,T1)(T2,T3)(T8,T9)(T10,T11) on (x0,x2) plus (T4,T5)(T6,T7)(T12,T13)
// (T14,T15) on (x4,x6), the odd part's likewise from T16 on (x1,x3) and
// (x5,x7). Built from the tables above on first use.
struct DctRowLanes {
    __m128i even02, even46, odd13, odd57;
};

static DctRowLanes _dctLanes(const int16_t* t) {
    DctRowLanes l;
    l.even02 = _mm_setr_epi16(t[0], t[1], t[2], t[3], t[8], t[9], t[10], t[11]);
    l.even46 = _mm_setr_epi16(t[4], t[5], t[6], t[7], t[12], t[13], t[14], t[15]);
    l.odd13 = _mm_setr_epi16(t[16], t[17], t[18], t[19], t[24], t[25], t[26], t[27]);
    l.odd57 = _mm_setr_epi16(t[20], t[21], t[22], t[23], t[28], t[29], t[30], t[31]);
    return l;
}

static inline __m128i _dctRow(__m128i x, const DctRowLanes& l) {
    // (x0,x2)(x0,x2)(x4,x6)(x4,x6) and (x1,x3)(x1,x3)(x5,x7)(x5,x7), then
    // each pair in all four lanes.
    __m128i even = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 0, 2, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    __m128i odd = _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 3, 1)), _MM_SHUFFLE(3, 1, 3, 1));
    // a = (a0, a1, a2, a3), b = (b0, b1, b2, b3): 32-bit sums of the pairs.
    __m128i a = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 0, 0)), l.even02),
                              _mm_madd_epi16(_mm_shuffle_epi32(even, _MM_SHUFFLE(2, 2, 2, 2)), l.even46));
    __m128i b = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 0, 0)), l.odd13),
                              _mm_madd_epi16(_mm_shuffle_epi32(odd, _MM_SHUFFLE(2, 2, 2, 2)), l.odd57));
    a = _mm_add_epi32(a, _mm_set1_epi32(round_inv_row));
    __m128i lo = _mm_srai_epi32(_mm_add_epi32(a, b), 12);
    __m128i hi = _mm_shuffle_epi32(_mm_srai_epi32(_mm_sub_epi32(a, b), 12), _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_packs_epi32(lo, hi);
}

// Column pass on all eight columns at once: row i of the block is t[i].
static void _dctCols(__m128i* t) {
    const __m128i tg1 = _mm_set1_epi16(tg_1_16), tg2 = _mm_set1_epi16(tg_2_16);
    const __m128i tg3 = _mm_set1_epi16(tg_3_16), cos4 = _mm_set1_epi16(cos_4_16);
    const __m128i one = _mm_set1_epi16(one_corr), rcol = _mm_set1_epi16(round_inv_col);
    const __m128i rcorr = _mm_set1_epi16(round_inv_corr);

    __m128i g1 = _mm_adds_epi16(_mm_adds_epi16(t[5], _mm_mulhi_epi16(t[5], tg3)), t[3]);
    __m128i g2 = _mm_subs_epi16(t[5], _mm_adds_epi16(t[3], _mm_mulhi_epi16(t[3], tg3)));
    __m128i g3 = _mm_adds_epi16(t[1], _mm_mulhi_epi16(t[7], tg1));
    __m128i g4 = _mm_subs_epi16(_mm_mulhi_epi16(t[1], tg1), t[7]);

    __m128i b0 = _mm_adds_epi16(_mm_adds_epi16(g3, g1), one);
    __m128i b3 = _mm_adds_epi16(g4, g2);
    __m128i d = _mm_subs_epi16(g3, g1);
    __m128i e = _mm_adds_epi16(_mm_subs_epi16(g4, g2), one);
    __m128i s = _mm_adds_epi16(d, e);
    __m128i u = _mm_subs_epi16(d, e);
    __m128i b1 = _mm_or_si128(_mm_adds_epi16(s, _mm_mulhi_epi16(s, cos4)), one);
    __m128i b2 = _mm_or_si128(_mm_adds_epi16(u, _mm_mulhi_epi16(u, cos4)), one);

    __m128i h1 = _mm_adds_epi16(t[2], _mm_mulhi_epi16(t[6], tg2));
    __m128i h2 = _mm_subs_epi16(_mm_mulhi_epi16(t[2], tg2), t[6]);
    __m128i e0 = _mm_adds_epi16(t[0], t[4]);
    __m128i e1 = _mm_subs_epi16(t[0], t[4]);
    __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(e0, h1), rcol);
    __m128i a3 = _mm_adds_epi16(_mm_subs_epi16(e0, h1), rcorr);
    __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(e1, h2), rcol);
    __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(e1, h2), rcorr);

    t[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), 5);
    t[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), 5);
    t[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), 5);
    t[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), 5);
    t[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), 5);
    t[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), 5);
    t[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), 5);
    t[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), 5);
}

// skipZeroRows: rows of zeros are left zero without the row pass, which is
// what the row pass gives them.
static void _dctTransform(const short* input, short* output, int count, bool skipZeroRows) {
    if (count == 0) {
        int x0 = input[0];
        int16_t v = (int16_t)(x0 >= 0 ? (x0 + 4) >> 3 : -((4 - x0) >> 3));
        const __m128i row = _mm_set1_epi16(v);
        for (int r = 0; r < 8; r++)
            _mm_storeu_si128((__m128i*)(output + 8 * r), row);
        return;
    }
    static const DctRowLanes lanes[4] = {
        _dctLanes(tab_i_04), _dctLanes(tab_i_17), _dctLanes(tab_i_26), _dctLanes(tab_i_35)};
    static const int row_lanes[8] = {0, 1, 2, 3, 0, 3, 2, 1};
    // A row of zeros stays zeros through the row pass (the rounding term
    // shifts out), and most rows of a coded block are zero.
    const __m128i zero = _mm_setzero_si128();
    __m128i t[8];
    int zeroRows = 0;  // bit r: row r is all zeros
    for (int r = 0; r < 8; r++) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(input + 8 * r));
        if (skipZeroRows && _mm_movemask_epi8(_mm_cmpeq_epi16(x, zero)) == 0xFFFF) {
            zeroRows |= 1 << r;
            t[r] = zero;
        } else {
            t[r] = _dctRow(x, lanes[row_lanes[r]]);
        }
    }
    if (skipZeroRows && zeroRows == 0xFE) {
        // Only row 0 left: the column pass reduces to these sums (its odd
        // part gives 1, 1, -1, 0 and the even part t0 + 16 or t0 + 15).
        const __m128i a = _mm_adds_epi16(t[0], _mm_set1_epi16(round_inv_col));
        const __m128i b = _mm_adds_epi16(t[0], _mm_set1_epi16(round_inv_corr));
        const __m128i one = _mm_set1_epi16(one_corr);
        t[0] = t[1] = _mm_srai_epi16(_mm_adds_epi16(a, one), 5);
        t[2] = _mm_srai_epi16(_mm_subs_epi16(b, one), 5);
        t[3] = t[4] = _mm_srai_epi16(b, 5);
        t[5] = _mm_srai_epi16(_mm_adds_epi16(b, one), 5);
        t[6] = t[7] = _mm_srai_epi16(_mm_subs_epi16(a, one), 5);
    } else {
        _dctCols(t);
    }
    for (int r = 0; r < 8; r++)
        _mm_storeu_si128((__m128i*)(output + 8 * r), t[r]);
}

// The same transform in plain 32-bit integers, which run faster than packed
// ones under an emulator. Where no 16-bit sum of the column pass can
// saturate, the plain sums are the saturating ones. With M[r] the largest
// magnitude of row r after the row pass, every value of a column stays
// within M0 + M2 + M4 + M6 + 1.25 (M1 + M3 + M5 + M7) + 64 (the odd part's
// sums within 1.67 times M1 + M3 + M5 + M7), so a block within those bounds
// takes the plain column pass and any other the packed form. Rows of zeros
// and zero halves of a row are left out, as their products are zero.
static inline int32_t _dctMulHi(int32_t a, int32_t c) { return (a * c) >> 16; }

// Row pass of row x with table t into o; the largest magnitude written. The
// sums wrap as the packed form's 32-bit lanes do.
static inline int32_t _dctRowPlain(const short* x, const int16_t* t, int32_t* o)
{
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
        // x0 alone: every output is the same (x0 has one weight in a row).
        const int32_t v = (int32_t)((uint32_t)x[0] * (uint32_t)t[0] + round_inv_row) >> 12;
        for (int i = 0; i < 8; i++)
            o[i] = v;
        return v < 0 ? -v : v;
    }
    const uint32_t x0 = (uint32_t)x[0], x1 = (uint32_t)x[1], x2 = (uint32_t)x[2], x3 = (uint32_t)x[3];
    uint32_t a0 = x0 * (uint32_t)t[0] + x2 * (uint32_t)t[1] + round_inv_row;
    uint32_t a1 = x0 * (uint32_t)t[2] + x2 * (uint32_t)t[3] + round_inv_row;
    uint32_t a2 = x0 * (uint32_t)t[8] + x2 * (uint32_t)t[9] + round_inv_row;
    uint32_t a3 = x0 * (uint32_t)t[10] + x2 * (uint32_t)t[11] + round_inv_row;
    uint32_t b0 = x1 * (uint32_t)t[16] + x3 * (uint32_t)t[17];
    uint32_t b1 = x1 * (uint32_t)t[18] + x3 * (uint32_t)t[19];
    uint32_t b2 = x1 * (uint32_t)t[24] + x3 * (uint32_t)t[25];
    uint32_t b3 = x1 * (uint32_t)t[26] + x3 * (uint32_t)t[27];
    if ((x[4] | x[5] | x[6] | x[7]) != 0) {
        const uint32_t x4 = (uint32_t)x[4], x5 = (uint32_t)x[5], x6 = (uint32_t)x[6], x7 = (uint32_t)x[7];
        a0 += x4 * (uint32_t)t[4] + x6 * (uint32_t)t[5];
        a1 += x4 * (uint32_t)t[6] + x6 * (uint32_t)t[7];
        a2 += x4 * (uint32_t)t[12] + x6 * (uint32_t)t[13];
        a3 += x4 * (uint32_t)t[14] + x6 * (uint32_t)t[15];
        b0 += x5 * (uint32_t)t[20] + x7 * (uint32_t)t[21];
        b1 += x5 * (uint32_t)t[22] + x7 * (uint32_t)t[23];
        b2 += x5 * (uint32_t)t[28] + x7 * (uint32_t)t[29];
        b3 += x5 * (uint32_t)t[30] + x7 * (uint32_t)t[31];
    }
    o[0] = (int32_t)(a0 + b0) >> 12;
    o[1] = (int32_t)(a1 + b1) >> 12;
    o[2] = (int32_t)(a2 + b2) >> 12;
    o[3] = (int32_t)(a3 + b3) >> 12;
    o[4] = (int32_t)(a3 - b3) >> 12;
    o[5] = (int32_t)(a2 - b2) >> 12;
    o[6] = (int32_t)(a1 - b1) >> 12;
    o[7] = (int32_t)(a0 - b0) >> 12;
    int32_t m = 0;
    for (int i = 0; i < 8; i++) {
        const int32_t v = o[i] < 0 ? -o[i] : o[i];
        m = v > m ? v : m;
    }
    return m;
}

// Column pass of column c of t into output; rows N to 7 are zero.
template <int N> static inline void _dctColPlain(const int32_t* t, short* output, int c)
{
    const int32_t t0 = t[c], t1 = t[8 + c];
    const int32_t t2 = N > 2 ? t[16 + c] : 0, t3 = N > 2 ? t[24 + c] : 0;
    const int32_t t4 = N > 4 ? t[32 + c] : 0, t5 = N > 4 ? t[40 + c] : 0;
    const int32_t t6 = N > 4 ? t[48 + c] : 0, t7 = N > 4 ? t[56 + c] : 0;
    const int32_t g1 = t5 + _dctMulHi(t5, tg_3_16) + t3;
    const int32_t g2 = t5 - (t3 + _dctMulHi(t3, tg_3_16));
    const int32_t g3 = t1 + _dctMulHi(t7, tg_1_16);
    const int32_t g4 = _dctMulHi(t1, tg_1_16) - t7;
    const int32_t b0 = g3 + g1 + one_corr, b3 = g4 + g2;
    const int32_t d = g3 - g1, e = g4 - g2 + one_corr;
    const int32_t s = d + e, u = d - e;
    const int32_t b1 = (s + _dctMulHi(s, cos_4_16)) | one_corr;
    const int32_t b2 = (u + _dctMulHi(u, cos_4_16)) | one_corr;
    const int32_t h1 = t2 + _dctMulHi(t6, tg_2_16);
    const int32_t h2 = _dctMulHi(t2, tg_2_16) - t6;
    const int32_t e0 = t0 + t4, e1 = t0 - t4;
    const int32_t a0 = e0 + h1 + round_inv_col, a3 = e0 - h1 + round_inv_corr;
    const int32_t a1 = e1 + h2 + round_inv_col, a2 = e1 - h2 + round_inv_corr;
    short* o = output + c;
    o[0] = (short)((a0 + b0) >> 5);
    o[8] = (short)((a1 + b1) >> 5);
    o[16] = (short)((a2 + b2) >> 5);
    o[24] = (short)((a3 + b3) >> 5);
    o[32] = (short)((a3 - b3) >> 5);
    o[40] = (short)((a2 - b2) >> 5);
    o[48] = (short)((a1 - b1) >> 5);
    o[56] = (short)((a0 - b0) >> 5);
}

static inline void _dctFill(short* output, int v)
{
    const uint32_t w = (uint32_t)(uint16_t)v * 0x10001u;
    for (int i = 0; i < 64; i += 2)
        memcpy(output + i, &w, 4);
}

static void _dctPlain(const short* input, short* output, int count)
{
    if (count == 0) {
        int x0 = input[0];
        _dctFill(output, x0 >= 0 ? (x0 + 4) >> 3 : -((4 - x0) >> 3));
        return;
    }
    static const int16_t* const row_tab[8] = {tab_i_04, tab_i_17, tab_i_26, tab_i_35,
                                              tab_i_04, tab_i_35, tab_i_26, tab_i_17};
    int32_t t[64];
    int rows = 0;               // bit r: row r is not all zeros
    int32_t even = 0, odd = 0;  // the rows' largest magnitudes summed by parity
    for (int r = 0; r < 8; r++) {
        const short* x = input + 8 * r;
        if ((x[0] | x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
            memset(t + 8 * r, 0, 8 * sizeof(int32_t));
            continue;
        }
        rows |= 1 << r;
        const int32_t m = _dctRowPlain(x, row_tab[r], t + 8 * r);
        if (m > 32767) {
            _dctTransform(input, output, count, true);
            return;
        }
        (r & 1 ? odd : even) += m;
    }
    if (odd > 19000 || even + odd + odd / 4 + 64 > 32767) {
        _dctTransform(input, output, count, true);
        return;
    }
    if (rows == 1) {
        // Only row 0: the column pass reduces to these sums (its odd part
        // gives 1, 1, -1, 0 and the even part t0 + 16 or t0 + 15).
        for (int c = 0; c < 8; c++) {
            const int32_t v = t[c];
            output[c] = output[8 + c] = (short)((v + 17) >> 5);
            output[16 + c] = (short)((v + 14) >> 5);
            output[24 + c] = output[32 + c] = output[48 + c] = output[56 + c] = (short)((v + 15) >> 5);
            output[40 + c] = (short)((v + 16) >> 5);
        }
    } else if ((rows & 0xFC) == 0) {
        for (int c = 0; c < 8; c++)
            _dctColPlain<2>(t, output, c);
    } else if ((rows & 0xF0) == 0) {
        for (int c = 0; c < 8; c++)
            _dctColPlain<4>(t, output, c);
    } else {
        for (int c = 0; c < 8; c++)
            _dctColPlain<8>(t, output, c);
    }
}

// The constants are compile-time data; reading them once here keeps the
// start-up order of the decoder, which touches them before the first block.
void DCT_IsseInit(void) {
    volatile int32_t sink = 0;
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 32; i++)
            sink = sink + dct_row_tab[r][i];
    sink = sink + tg_1_16 + tg_2_16 + tg_3_16 + cos_4_16;
}

void DCT_IsseTrans(const short* input, short* output, int count) { _dctPlain(input, output, count); }

// Every row through the row pass.
void DCT_Isse2Trans(const short* input, short* output, int count) { _dctTransform(input, output, count, false); }

void DCT_Isse2Init(void) {
    DCT_IsseInit();
}

int UTY_SupportSse2(void) { return 0; }
int UTY_SupportSse(void) { return 1; }
int UTY_SupportMmx(void) { return 1; }
