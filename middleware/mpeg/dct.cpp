// Inverse DCT: a row pass with 32-bit multiply-accumulates on per-row cosine
// tables and a column pass with 16-bit tangent multiplications, saturating
// as the packed-integer form of the transform does.
#include "middleware/mpeg/dct.h"
#include "middleware/mpeg/dct_plain.h"

#include <emmintrin.h>

#include <cstdint>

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

// The constants are compile-time data; reading them once here keeps the
// start-up order of the decoder, which touches them before the first block.
void DCT_IsseInit(void) {
    volatile int32_t sink = 0;
    for (int r = 0; r < 4; r++)
        for (int i = 0; i < 32; i++)
            sink = sink + dct_row_tab[r][i];
    sink = sink + tg_1_16 + tg_2_16 + tg_3_16 + cos_4_16;
}

void DCT_IsseTrans(const short* input, short* output, int count) { DCT_PlainTrans(input, output, count); }

void DCT_PackedTrans(const short* input, short* output, int count) { _dctTransform(input, output, count, true); }

// Every row through the row pass.
void DCT_Isse2Trans(const short* input, short* output, int count) { _dctTransform(input, output, count, false); }

void DCT_Isse2Init(void) {
    DCT_IsseInit();
}

int UTY_SupportSse2(void) { return 0; }
int UTY_SupportSse(void) { return 1; }
int UTY_SupportMmx(void) { return 1; }
