/*
 * Turns 32 subband values at a time into 16-bit samples by matrixing and windowing. KHXSBF_Init
 * has to fill the shared tables before synthesis, because a handle only points to them. Each
 * KHXSBF_Synthesize call moves the channel's ring offset back by 64, writes 64 matrixed values
 * there, then sums window taps over the newest 16 blocks of the ring.
 */
#include "middleware/kdx/khx_sbf.h"

#include <cmath>
#include <cstring>

#include "middleware/kdx/khx_cmn.h"
// The last entry, tap 256, is the peak, about 1.145 after division by 65536.
const int32_t khxsbf_window_base[257] = {
    0,      -1,     -1,     -1,     -1,     -1,     -1,     -2,     -2,     -2,     -2,     -3,     -3,     -4,
    -4,     -5,     -5,     -6,     -7,     -7,     -8,     -9,     -10,    -11,    -13,    -14,    -16,    -17,
    -19,    -21,    -24,    -26,    -29,    -31,    -35,    -38,    -41,    -45,    -49,    -53,    -58,    -63,
    -68,    -73,    -79,    -85,    -91,    -97,    -104,   -111,   -117,   -125,   -132,   -139,   -147,   -154,
    -161,   -169,   -176,   -183,   -190,   -196,   -202,   -208,   -213,   -218,   -222,   -225,   -227,   -228,
    -228,   -227,   -224,   -221,   -215,   -208,   -200,   -189,   -177,   -163,   -146,   -127,   -106,   -83,
    -57,    -29,    2,      36,     72,     111,    153,    197,    244,    294,    347,    401,    459,    519,
    581,    645,    711,    779,    848,    919,    991,    1064,   1137,   1210,   1283,   1356,   1428,   1498,
    1567,   1634,   1698,   1759,   1817,   1870,   1919,   1962,   2001,   2032,   2057,   2075,   2085,   2087,
    2080,   2063,   2037,   2000,   1952,   1893,   1822,   1739,   1644,   1535,   1414,   1280,   1131,   970,
    794,    605,    402,    185,    -45,    -288,   -545,   -814,   -1095,  -1388,  -1692,  -2006,  -2330,  -2663,
    -3004,  -3351,  -3705,  -4063,  -4425,  -4788,  -5153,  -5517,  -5879,  -6237,  -6589,  -6935,  -7271,  -7597,
    -7910,  -8209,  -8491,  -8755,  -8998,  -9219,  -9416,  -9585,  -9727,  -9838,  -9916,  -9959,  -9966,  -9935,
    -9863,  -9750,  -9592,  -9389,  -9139,  -8840,  -8492,  -8092,  -7640,  -7134,  -6574,  -5959,  -5288,  -4561,
    -3776,  -2935,  -2037,  -1082,  -70,    998,    2122,   3300,   4533,   5818,   7154,   8540,   9975,   11455,
    12980,  14548,  16155,  17799,  19478,  21189,  22929,  24694,  26482,  28289,  30112,  31947,  33791,  35640,
    37489,  39336,  41176,  43006,  44821,  46617,  48390,  50137,  51853,  53534,  55178,  56778,  58333,  59838,
    61289,  62684,  64019,  65290,  66494,  67629,  68692,  69679,  70590,  71420,  72169,  72835,  73415,  73908,
    74313,  74630,  74856,  74992,  75038,
};

static int32_t khxsbf_init_cnt = 0;
// N[i][k] = cos((16 + i)(2k + 1) pi / 64).
alignas(32) static float khxsbf_synthesis_filter_table[64][KHXSBF_NSB];
// Window taps by output sample j: tap t is window coefficient j + 32 t, times 2^31.
alignas(32) static float khxsbf_synthesis_window_table[KHXSBF_NSB][16];

static void _khxsbfInitFilter(void)
{
    // Synthesis reads only rows 0 to 15 and 33 to 47; symmetry supplies the others.
    for (int32_t i = 0; i < 64; i++)
        for (int32_t k = 0; k < KHXSBF_NSB; k++)
            khxsbf_synthesis_filter_table[i][k] = (float)std::cos((16 + i) * (2 * k + 1) * M_PI / 64.0);
    // The window alternates its sign every 64 taps around the prototype.
    for (int32_t j = 0; j < KHXSBF_NSB; j++)
        for (int32_t t = 0; t < 16; t++) {
            // Taps past the middle are mirrored, so n = 300 reads entry 212. Blocks of 64 with an
            // odd number, such as taps 64 to 127, are negated.
            const int32_t n = j + 32 * t;
            const int32_t base = khxsbf_window_base[n <= 256 ? n : 512 - n];
            const double d = ((n / 64) & 1 ? -base : base) / 65536.0;
            // The scale makes a sum of 1.0 come out as 2^31, so the upper 16 bits of the integer
            // result are the PCM sample.
            khxsbf_synthesis_window_table[j][t] = (float)(d * 2147483648.0);
        }
}

void KHXSBF_Init(void)
{
    if (khxsbf_init_cnt++ == 0)
        _khxsbfInitFilter();
}

void KHXSBF_Finish(void)
{
    // Only the count goes down; the tables stay filled, and a new first start computes them again.
    if (khxsbf_init_cnt > 0)
        khxsbf_init_cnt--;
}

KHXSBF_HANDLE KHXSBF_Create(void* area, int32_t size)
{
    KHXSBF_HANDLE h = static_cast<KHXSBF_HANDLE>(KHXCMN_AlignWork(area, size, KHXSBF_WORK_SIZE));
    if (h == nullptr)
        return nullptr;
    memset(h, 0, sizeof(*h));
    h->used = 1;
    // The first synthesis steps back before it writes, so it fills the ring from 0 and the second
    // from 960.
    h->ofs[0] = 64;
    h->ofs[1] = 64;
    h->mat = &khxsbf_synthesis_filter_table[0][0];
    h->win = &khxsbf_synthesis_window_table[0][0];
    return h;
}

void KHXSBF_Destroy(KHXSBF_HANDLE h)
{
    // The memory stays with the caller. The table pointers are now null, so the handle cannot be
    // used for synthesis until it is created again.
    if (h != nullptr)
        memset(h, 0, sizeof(*h));
}

static float _khxsbfDot(const float* n, const float* s)
{
    float acc = 0.0f;
    for (int32_t k = 0; k < KHXSBF_NSB; k++)
        acc += n[k] * s[k];
    return acc;
}

// The 64 matrixed values from the 32 subband values, computing only the rows
// that the symmetries of N do not give: V[16] = 0, V[32 - i] = -V[i],
// V[48 + j] = V[48 - j] and V[48] = -(sum of S).
static void _khxsbfMultFltEx(const float* mat, const float* s, float* v)
{
    for (int32_t i = 0; i < 16; i++)
        v[i] = _khxsbfDot(mat + i * KHXSBF_NSB, s);
    // Every cosine of row 16 is taken at an odd multiple of pi / 2 and is therefore zero.
    v[16] = 0.0f;
    // Fills 17 to 32 by negation, so 31 dot products replace 64 over the whole function.
    for (int32_t i = 0; i < 16; i++)
        v[32 - i] = -v[i];
    for (int32_t i = 33; i < 48; i++)
        v[i] = _khxsbfDot(mat + i * KHXSBF_NSB, s);
    float sum = 0.0f;
    for (int32_t k = 0; k < KHXSBF_NSB; k++)
        sum += s[k];
    // Row 48 has -1 in every column, so a plain sum is enough.
    v[48] = -sum;
    // Copies 47 down to 33 into 49 to 63, which is why those rows have to be computed first.
    for (int32_t j = 1; j < 16; j++)
        v[48 + j] = v[48 - j];
}

// Output sample j sums its 16 window taps times the ring values of the last
// 16 matrixings: tap t reads the values of call t back, at j (t even) or
// j + 32 (t odd).
static void _khxsbfMultWin(const float* win, const float* ring, int32_t ofs, int16_t* out)
{
    for (int32_t j = 0; j < KHXSBF_NSB; j++) {
        float acc = 0.0f;
        // Older blocks lie at higher offsets, and the mask wraps them around: with ofs 960, j 0
        // and t 1 the index 1056 becomes 32, inside the block at offset 0.
        for (int32_t t = 0; t < 16; t++)
            acc += win[j * 16 + t] * ring[(ofs + 64 * t + (t & 1) * 32 + j) & (KHXSBF_RING - 1)];
        int32_t v;
        // Clipping comes before the conversion, since a float outside the int32_t range has no
        // defined integer value.
        if (acc >= 2147483648.0f)
            v = 32767;
        else if (acc < -2147483648.0f)
            v = -32768;
        else
            v = (int32_t)acc >> 16;
        out[j] = (int16_t)v;
    }
}

void KHXSBF_Synthesize(KHXSBF_HANDLE h, const float* samples32, int32_t ch, int16_t* out)
{
    if (h == nullptr || samples32 == nullptr || out == nullptr || ch < 0 || ch >= KHXSBF_NCH)
        return;
    // Stepping back from 0 wraps to 960, so a block is overwritten after 16 calls.
    const int32_t ofs = (h->ofs[ch] - 64) & (KHXSBF_RING - 1);
    h->ofs[ch] = ofs;
    // Has to precede the windowing, because tap 0 reads the block written here.
    _khxsbfMultFltEx(h->mat, samples32, h->ring + ofs);
    _khxsbfMultWin(h->win, h->ring, ofs, out);
}

int32_t KHXSBF_GetRingOfst(KHXSBF_HANDLE h, int32_t ch)
{
    // The 0 returned for a bad handle or channel is also a valid offset, so it does not signal an
    // error.
    return h != nullptr && ch >= 0 && ch < KHXSBF_NCH ? h->ofs[ch] : 0;
}
