// The inverse DCT in packed 16-bit SSE2 arithmetic, with its constants,
// inline so that the block loops call no function for it.
#pragma once
#include <emmintrin.h>

#include <cstdint>

#include "middleware/mpeg/dct.h"

inline constexpr int16_t tab_i_04[32] = {
    16384, 21407, 16384, 8867, 16384, 8867, -16384, -21407,
    16384, -8867, 16384, -21407, -16384, 21407, 16384, -8867,
    22725, 19266, 19266, -4520, 12873, 4520, -22725, -12873,
    12873, -22725, 4520, -12873, 4520, 19266, 19266, -22725};
inline constexpr int16_t tab_i_17[32] = {
    22725, 29692, 22725, 12299, 22725, 12299, -22725, -29692,
    22725, -12299, 22725, -29692, -22725, 29692, 22725, -12299,
    31521, 26722, 26722, -6270, 17855, 6270, -31521, -17855,
    17855, -31521, 6270, -17855, 6270, 26722, 26722, -31521};
inline constexpr int16_t tab_i_26[32] = {
    21407, 27969, 21407, 11585, 21407, 11585, -21407, -27969,
    21407, -11585, 21407, -27969, -21407, 27969, 21407, -11585,
    29692, 25172, 25172, -5906, 16819, 5906, -29692, -16819,
    16819, -29692, 5906, -16819, 5906, 25172, 25172, -29692};
inline constexpr int16_t tab_i_35[32] = {
    19266, 25172, 19266, 10426, 19266, 10426, -19266, -25172,
    19266, -10426, 19266, -25172, -19266, 25172, 19266, -10426,
    26722, 22654, 22654, -5315, 15137, 5315, -26722, -15137,
    15137, -26722, 5315, -15137, 5315, 22654, 22654, -26722};

inline constexpr const int16_t* dct_row_tab[4] = {tab_i_04, tab_i_17, tab_i_26, tab_i_35};

inline constexpr int16_t tg_1_16 = 13036;
inline constexpr int16_t tg_2_16 = 27146;
inline constexpr int16_t tg_3_16 = -21746;
inline constexpr int16_t cos_4_16 = -19195;
inline constexpr int32_t round_inv_row = 2048;
inline constexpr int16_t round_inv_col = 16;
inline constexpr int16_t round_inv_corr = 15;
inline constexpr int16_t one_corr = 1;

// Row r's table, rearranged for pairwise multiply-adds against (x0,x2) and
// (x4,x6) repeated in every 32-bit lane: the even part's four sums are
// (T0,T1)(T2,T3)(T8,T9)(T10,T11) on (x0,x2) plus (T4,T5)(T6,T7)(T12,T13)
// (T14,T15) on (x4,x6), the odd part's likewise from T16 on (x1,x3) and
// (x5,x7).
struct DctRowLanes {
    alignas(16) int16_t even02[8], even46[8], odd13[8], odd57[8];
};

constexpr DctRowLanes _dctLanes(const int16_t* t)
{
    DctRowLanes l{};
    for (int i = 0; i < 4; i++) {
        l.even02[i] = t[i], l.even02[4 + i] = t[8 + i];
        l.even46[i] = t[4 + i], l.even46[4 + i] = t[12 + i];
        l.odd13[i] = t[16 + i], l.odd13[4 + i] = t[24 + i];
        l.odd57[i] = t[20 + i], l.odd57[4 + i] = t[28 + i];
    }
    return l;
}

// Rows 0 and 4 take tab_i_04, 1 and 7 tab_i_17, 2 and 6 tab_i_26, 3 and 5
// tab_i_35.
inline constexpr DctRowLanes dct_row_lanes[8] = {_dctLanes(tab_i_04), _dctLanes(tab_i_17), _dctLanes(tab_i_26),
                                                 _dctLanes(tab_i_35), _dctLanes(tab_i_04), _dctLanes(tab_i_35),
                                                 _dctLanes(tab_i_26), _dctLanes(tab_i_17)};

static inline __m128i _dctLoad(const int16_t* p) { return _mm_load_si128((const __m128i*)p); }

// Row pass of one row: 32-bit sums of pairwise products, rounded, shifted by
// 12 and saturated to 16 bits.
__attribute__((always_inline)) inline __m128i _dctRow(__m128i x, const DctRowLanes& l)
{
    // (x0,x2)(x0,x2)(x4,x6)(x4,x6) and (x1,x3)(x1,x3)(x5,x7)(x5,x7), then
    // each pair in all four lanes.
    const __m128i even =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(2, 0, 2, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128i odd =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(x, _MM_SHUFFLE(3, 1, 3, 1)), _MM_SHUFFLE(3, 1, 3, 1));
    // a = (a0, a1, a2, a3), b = (b0, b1, b2, b3): 32-bit sums of the pairs.
    __m128i a = _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 0, 0)), _dctLoad(l.even02)),
                              _mm_madd_epi16(_mm_shuffle_epi32(even, _MM_SHUFFLE(2, 2, 2, 2)), _dctLoad(l.even46)));
    const __m128i b =
        _mm_add_epi32(_mm_madd_epi16(_mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 0, 0)), _dctLoad(l.odd13)),
                      _mm_madd_epi16(_mm_shuffle_epi32(odd, _MM_SHUFFLE(2, 2, 2, 2)), _dctLoad(l.odd57)));
    a = _mm_add_epi32(a, _mm_set1_epi32(round_inv_row));
    const __m128i lo = _mm_srai_epi32(_mm_add_epi32(a, b), 12);
    const __m128i hi = _mm_shuffle_epi32(_mm_srai_epi32(_mm_sub_epi32(a, b), 12), _MM_SHUFFLE(0, 1, 2, 3));
    return _mm_packs_epi32(lo, hi);
}

// Column pass on all eight columns at once, every sum saturating: row i of
// the block is t[i].
__attribute__((always_inline)) inline void _dctCols(__m128i* t)
{
    const __m128i tg1 = _mm_set1_epi16(tg_1_16), tg2 = _mm_set1_epi16(tg_2_16);
    const __m128i tg3 = _mm_set1_epi16(tg_3_16), cos4 = _mm_set1_epi16(cos_4_16);
    const __m128i one = _mm_set1_epi16(one_corr), rcol = _mm_set1_epi16(round_inv_col);
    const __m128i rcorr = _mm_set1_epi16(round_inv_corr);

    const __m128i g1 = _mm_adds_epi16(_mm_adds_epi16(t[5], _mm_mulhi_epi16(t[5], tg3)), t[3]);
    const __m128i g2 = _mm_subs_epi16(t[5], _mm_adds_epi16(t[3], _mm_mulhi_epi16(t[3], tg3)));
    const __m128i g3 = _mm_adds_epi16(t[1], _mm_mulhi_epi16(t[7], tg1));
    const __m128i g4 = _mm_subs_epi16(_mm_mulhi_epi16(t[1], tg1), t[7]);

    const __m128i b0 = _mm_adds_epi16(_mm_adds_epi16(g3, g1), one);
    const __m128i b3 = _mm_adds_epi16(g4, g2);
    const __m128i d = _mm_subs_epi16(g3, g1);
    const __m128i e = _mm_adds_epi16(_mm_subs_epi16(g4, g2), one);
    const __m128i s = _mm_adds_epi16(d, e);
    const __m128i u = _mm_subs_epi16(d, e);
    const __m128i b1 = _mm_or_si128(_mm_adds_epi16(s, _mm_mulhi_epi16(s, cos4)), one);
    const __m128i b2 = _mm_or_si128(_mm_adds_epi16(u, _mm_mulhi_epi16(u, cos4)), one);

    const __m128i h1 = _mm_adds_epi16(t[2], _mm_mulhi_epi16(t[6], tg2));
    const __m128i h2 = _mm_subs_epi16(_mm_mulhi_epi16(t[2], tg2), t[6]);
    const __m128i e0 = _mm_adds_epi16(t[0], t[4]);
    const __m128i e1 = _mm_subs_epi16(t[0], t[4]);
    const __m128i a0 = _mm_adds_epi16(_mm_adds_epi16(e0, h1), rcol);
    const __m128i a3 = _mm_adds_epi16(_mm_subs_epi16(e0, h1), rcorr);
    const __m128i a1 = _mm_adds_epi16(_mm_adds_epi16(e1, h2), rcol);
    const __m128i a2 = _mm_adds_epi16(_mm_subs_epi16(e1, h2), rcorr);

    t[0] = _mm_srai_epi16(_mm_adds_epi16(a0, b0), 5);
    t[1] = _mm_srai_epi16(_mm_adds_epi16(a1, b1), 5);
    t[2] = _mm_srai_epi16(_mm_adds_epi16(a2, b2), 5);
    t[3] = _mm_srai_epi16(_mm_adds_epi16(a3, b3), 5);
    t[4] = _mm_srai_epi16(_mm_subs_epi16(a3, b3), 5);
    t[5] = _mm_srai_epi16(_mm_subs_epi16(a2, b2), 5);
    t[6] = _mm_srai_epi16(_mm_subs_epi16(a1, b1), 5);
    t[7] = _mm_srai_epi16(_mm_subs_epi16(a0, b0), 5);
}

// The whole transform. SKIP_ZERO_ROWS: rows of zeros are left zero without
// the row pass, which is what the row pass gives them (the rounding term
// shifts out), and a block of row 0 alone takes a shorter column pass.
template <bool SKIP_ZERO_ROWS>
__attribute__((always_inline)) inline void DCT_InlineTrans(const short* input, short* output, int count)
{
    if (count == 0) {
        const int x0 = input[0];
        const __m128i row = _mm_set1_epi16((int16_t)(x0 >= 0 ? (x0 + 4) >> 3 : -((4 - x0) >> 3)));
        for (int r = 0; r < 8; r++)
            _mm_storeu_si128((__m128i*)(output + 8 * r), row);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    __m128i t[8];
    int zeroRows = 0;  // bit r: row r is all zeros
    for (int r = 0; r < 8; r++) {
        const __m128i x = _mm_loadu_si128((const __m128i*)(input + 8 * r));
        if (SKIP_ZERO_ROWS && _mm_movemask_epi8(_mm_cmpeq_epi16(x, zero)) == 0xFFFF) {
            zeroRows |= 1 << r;
            t[r] = zero;
        } else {
            t[r] = _dctRow(x, dct_row_lanes[r]);
        }
    }
    if (SKIP_ZERO_ROWS && zeroRows == 0xFE) {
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
