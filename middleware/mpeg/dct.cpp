// Inverse DCT: a row pass with 32-bit multiply-accumulates on per-row cosine
// tables and a column pass with 16-bit tangent multiplications, saturating
// as the packed-integer form of the transform does.
#include "middleware/mpeg/dct.h"

#include <cstdint>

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

static const int16_t* const dct_row_tab[8] = {
    tab_i_04, tab_i_17, tab_i_26, tab_i_35, tab_i_04, tab_i_35, tab_i_26, tab_i_17};

static const int16_t tg_1_16 = 13036;
static const int16_t tg_2_16 = 27146;
static const int16_t tg_3_16 = -21746;
static const int16_t cos_4_16 = -19195;
static const int32_t round_inv_row = 2048;
static const int16_t round_inv_col = 16;
static const int16_t round_inv_corr = 15;
static const int16_t one_corr = 1;

static inline int16_t _dctSat(int32_t v) {
    return (int16_t)(v > INT16_MAX ? INT16_MAX : v < INT16_MIN ? INT16_MIN : v);
}

static inline int16_t _dctAdd(int16_t a, int16_t b) { return _dctSat((int32_t)a + b); }
static inline int16_t _dctSub(int16_t a, int16_t b) { return _dctSat((int32_t)a - b); }

// High half of the signed 32-bit product.
static inline int16_t _dctMul(int16_t a, int16_t b) { return (int16_t)(((int32_t)a * b) >> 16); }

// Sum of two products as one 32-bit lane of a pairwise multiply-add: the
// lanes wrap rather than saturate.
static inline int32_t _dctMadd(int16_t t0, int32_t x0, int16_t t1, int32_t x1) {
    return (int32_t)(uint32_t)((int64_t)t0 * x0 + (int64_t)t1 * x1);
}

static inline int32_t _dctWrapAdd(int32_t a, int32_t b) { return (int32_t)((uint32_t)a + (uint32_t)b); }
static inline int32_t _dctWrapSub(int32_t a, int32_t b) { return (int32_t)((uint32_t)a - (uint32_t)b); }

static void _dctRow(const int16_t* x, int16_t* y, const int16_t* t) {
    int32_t x0 = x[0], x1 = x[1], x2 = x[2], x3 = x[3];
    int32_t x4 = x[4], x5 = x[5], x6 = x[6], x7 = x[7];
    int32_t a[4], b[4];
    a[0] = _dctWrapAdd(_dctWrapAdd(_dctMadd(t[0], x0, t[1], x2), _dctMadd(t[4], x4, t[5], x6)), round_inv_row);
    a[1] = _dctWrapAdd(_dctWrapAdd(_dctMadd(t[2], x0, t[3], x2), _dctMadd(t[6], x4, t[7], x6)), round_inv_row);
    a[2] = _dctWrapAdd(_dctWrapAdd(_dctMadd(t[8], x0, t[9], x2), _dctMadd(t[12], x4, t[13], x6)), round_inv_row);
    a[3] = _dctWrapAdd(_dctWrapAdd(_dctMadd(t[10], x0, t[11], x2), _dctMadd(t[14], x4, t[15], x6)), round_inv_row);
    b[0] = _dctWrapAdd(_dctMadd(t[16], x1, t[17], x3), _dctMadd(t[20], x5, t[21], x7));
    b[1] = _dctWrapAdd(_dctMadd(t[18], x1, t[19], x3), _dctMadd(t[22], x5, t[23], x7));
    b[2] = _dctWrapAdd(_dctMadd(t[24], x1, t[25], x3), _dctMadd(t[28], x5, t[29], x7));
    b[3] = _dctWrapAdd(_dctMadd(t[26], x1, t[27], x3), _dctMadd(t[30], x5, t[31], x7));
    for (int k = 0; k < 4; k++) {
        y[k] = _dctSat(_dctWrapAdd(a[k], b[k]) >> 12);
        y[7 - k] = _dctSat(_dctWrapSub(a[k], b[k]) >> 12);
    }
}

static void _dctCol(int16_t* p) {
    int16_t t0 = p[0], t1 = p[8], t2 = p[16], t3 = p[24];
    int16_t t4 = p[32], t5 = p[40], t6 = p[48], t7 = p[56];

    int16_t g1 = _dctAdd(_dctAdd(t5, _dctMul(t5, tg_3_16)), t3);
    int16_t g2 = _dctSub(t5, _dctAdd(t3, _dctMul(t3, tg_3_16)));
    int16_t g3 = _dctAdd(t1, _dctMul(t7, tg_1_16));
    int16_t g4 = _dctSub(_dctMul(t1, tg_1_16), t7);

    int16_t b0 = _dctAdd(_dctAdd(g3, g1), one_corr);
    int16_t b3 = _dctAdd(g4, g2);
    int16_t d = _dctSub(g3, g1);
    int16_t e = _dctAdd(_dctSub(g4, g2), one_corr);
    int16_t s = _dctAdd(d, e);
    int16_t u = _dctSub(d, e);
    int16_t b1 = (int16_t)(_dctAdd(s, _dctMul(s, cos_4_16)) | one_corr);
    int16_t b2 = (int16_t)(_dctAdd(u, _dctMul(u, cos_4_16)) | one_corr);

    int16_t h1 = _dctAdd(t2, _dctMul(t6, tg_2_16));
    int16_t h2 = _dctSub(_dctMul(t2, tg_2_16), t6);
    int16_t e0 = _dctAdd(t0, t4);
    int16_t e1 = _dctSub(t0, t4);
    int16_t a0 = _dctAdd(_dctAdd(e0, h1), round_inv_col);
    int16_t a3 = _dctAdd(_dctSub(e0, h1), round_inv_corr);
    int16_t a1 = _dctAdd(_dctAdd(e1, h2), round_inv_col);
    int16_t a2 = _dctAdd(_dctSub(e1, h2), round_inv_corr);

    p[0] = (int16_t)(_dctAdd(a0, b0) >> 5);
    p[8] = (int16_t)(_dctAdd(a1, b1) >> 5);
    p[16] = (int16_t)(_dctAdd(a2, b2) >> 5);
    p[24] = (int16_t)(_dctAdd(a3, b3) >> 5);
    p[32] = (int16_t)(_dctSub(a3, b3) >> 5);
    p[40] = (int16_t)(_dctSub(a2, b2) >> 5);
    p[48] = (int16_t)(_dctSub(a1, b1) >> 5);
    p[56] = (int16_t)(_dctSub(a0, b0) >> 5);
}

void DCT_IsseTrans(const short* input, short* output, int count) {
    if (count == 0) {
        int x0 = input[0];
        int16_t v = (int16_t)(x0 >= 0 ? (x0 + 4) >> 3 : -((4 - x0) >> 3));
        for (int i = 0; i < 64; i++)
            output[i] = v;
        return;
    }
    for (int r = 0; r < 8; r++)
        _dctRow(input + 8 * r, output + 8 * r, dct_row_tab[r]);
    for (int c = 0; c < 8; c++)
        _dctCol(output + c);
}

// The constants are compile-time data; reading them once here keeps the
// start-up order of the decoder, which touches them before the first block.
void DCT_IsseInit(void) {
    volatile int32_t sink = 0;
    for (int r = 0; r < 8; r++)
        for (int i = 0; i < 32; i++)
            sink = sink + dct_row_tab[r][i];
    sink = sink + tg_1_16 + tg_2_16 + tg_3_16 + cos_4_16;
}

void DCT_Isse2Trans(const short* input, short* output, int count) {
    DCT_IsseTrans(input, output, count);
}

void DCT_Isse2Init(void) {
    DCT_IsseInit();
}

int UTY_SupportSse2(void) { return 0; }
int UTY_SupportSse(void) { return 1; }
int UTY_SupportMmx(void) { return 1; }
