// The inverse DCT in plain 32-bit integers, with its constants, inline so
// that the block loops call no function for it.
#pragma once
#include <cstdint>
#include <cstring>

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

// Whether table t weighs x0 and x4 alike in every even sum (up to sign) and
// x2 and x6 with two weights: a0 = T0 (x0 + x4) + T1 x2 + T5 x6, a3 the
// same with the x2 and x6 terms negated, a1 = T0 (x0 - x4) + T3 x2 + T7 x6
// and a2 likewise negated.
constexpr bool _dctEvenShared(const int16_t* t)
{
    return t[2] == t[0] && t[4] == t[0] && t[8] == t[0] && t[10] == t[0] && t[14] == t[0] && t[6] == -t[0] &&
           t[12] == -t[0] && t[9] == -t[3] && t[11] == -t[1] && t[13] == -t[7] && t[15] == -t[5];
}
static_assert(_dctEvenShared(tab_i_04) && _dctEvenShared(tab_i_17) && _dctEvenShared(tab_i_26) &&
                  _dctEvenShared(tab_i_35),
              "the row pass's even part is taken from sums and differences");

// The same transform in plain 32-bit integers, which run faster than packed
// ones under an emulator. Where no 16-bit sum of the column pass can
// saturate, the plain sums are the saturating ones. With M[r] the largest
// magnitude of row r after the row pass, every value of a column stays
// within M0 + M2 + M4 + M6 + 1.25 (M1 + M3 + M5 + M7) + 64 (the odd part's
// sums within 1.67 times M1 + M3 + M5 + M7), so a block within those bounds
// takes the plain column pass and any other the packed form. Rows of zeros
// and zero halves of a row are left out, as their products are zero.
inline int32_t _dctMulHi(int32_t a, int32_t c) { return (a * c) >> 16; }

// Row pass of row x with table t into o; the largest magnitude written. The
// sums wrap as the packed form's 32-bit lanes do.
inline int32_t _dctRowPlain(const short* x, const int16_t* t, int32_t* o)
{
    if ((x[1] | x[2] | x[3] | x[4] | x[5] | x[6] | x[7]) == 0) {
        // x0 alone: every output is the same (x0 has one weight in a row).
        const int32_t v = (int32_t)((uint32_t)x[0] * (uint32_t)t[0] + round_inv_row) >> 12;
        for (int i = 0; i < 8; i++)
            o[i] = v;
        return v < 0 ? -v : v;
    }
    // The even part from two sums and two differences: the tables repeat
    // their even weights (see _dctEvenShared), and regrouping the products
    // keeps every sum exactly.
    const uint32_t x0 = (uint32_t)x[0], x1 = (uint32_t)x[1], x2 = (uint32_t)x[2], x3 = (uint32_t)x[3];
    const uint32_t x4 = (uint32_t)x[4], x6 = (uint32_t)x[6];
    const uint32_t e0 = (x0 + x4) * (uint32_t)t[0] + round_inv_row, e1 = (x0 - x4) * (uint32_t)t[0] + round_inv_row;
    const uint32_t f0 = x2 * (uint32_t)t[1] + x6 * (uint32_t)t[5], f1 = x2 * (uint32_t)t[3] + x6 * (uint32_t)t[7];
    const uint32_t a0 = e0 + f0, a1 = e1 + f1, a2 = e1 - f1, a3 = e0 - f0;
    uint32_t b0 = x1 * (uint32_t)t[16] + x3 * (uint32_t)t[17];
    uint32_t b1 = x1 * (uint32_t)t[18] + x3 * (uint32_t)t[19];
    uint32_t b2 = x1 * (uint32_t)t[24] + x3 * (uint32_t)t[25];
    uint32_t b3 = x1 * (uint32_t)t[26] + x3 * (uint32_t)t[27];
    if ((x[5] | x[7]) != 0) {
        const uint32_t x5 = (uint32_t)x[5], x7 = (uint32_t)x[7];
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
template <int N> inline void _dctColPlain(const int32_t* t, short* output, int c)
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

inline void _dctFill(short* output, int v)
{
    const uint32_t w = (uint32_t)(uint16_t)v * 0x10001u;
    for (int i = 0; i < 64; i += 2)
        memcpy(output + i, &w, 4);
}

__attribute__((always_inline)) inline void DCT_PlainTrans(const short* input, short* output, int count)
{
    if (count == 0) {
        int x0 = input[0];
        _dctFill(output, x0 >= 0 ? (x0 + 4) >> 3 : -((4 - x0) >> 3));
        return;
    }
    static constexpr const int16_t* row_tab[8] = {tab_i_04, tab_i_17, tab_i_26, tab_i_35,
                                              tab_i_04, tab_i_35, tab_i_26, tab_i_17};
    int32_t t[64];
    int rows = 0;               // bit r: row r is not all zeros
    int32_t even = 0, odd = 0;  // the rows' largest magnitudes summed by parity
    for (int r = 0; r < 8; r++) {
        const short* x = input + 8 * r;
        uint32_t q[4];
        memcpy(q, x, sizeof(q));
        if ((q[0] | q[1] | q[2] | q[3]) == 0) {
            memset(t + 8 * r, 0, 8 * sizeof(int32_t));
            continue;
        }
        rows |= 1 << r;
        const int32_t m = _dctRowPlain(x, row_tab[r], t + 8 * r);
        if (m > 32767) {
            DCT_PackedTrans(input, output, count);
            return;
        }
        (r & 1 ? odd : even) += m;
    }
    if (odd > 19000 || even + odd + odd / 4 + 64 > 32767) {
        DCT_PackedTrans(input, output, count);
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

