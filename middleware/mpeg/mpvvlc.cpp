// Variable-length-code tables of the MPEG-1 video decoder.
//
// Entry formats:
// - address increment (mbai): bits 0-3 length, bits 4-9 value (1-33, 34
//   stuffing, 35 escape, 36 invalid with length 0), bits 10-15 type flags
//   (0x01 intra, 0x02 pattern, 0x04 backward, 0x08 forward, 0x10 quantiser,
//   0x20 type included in the P and B tables).
// - macroblock type: low byte length, high byte flags.
// - motion: low byte the signed motion code (0x7F invalid), high byte length.
// - coded block pattern: bits 0-3 length, bits 8-13 the pattern, bit 14 a copy
//   of the Cb bit and bit 15 of the Cr bit; 0 for an invalid window.
// - DC size: high nibble the size, low nibble the length.
// - run_level_8: byte 0 run, byte 1 level, byte 2 length with the sign bit
//   (0x40, 0x40, 6 for the escape prefix); 0 for windows of six zeros.
#include "middleware/mpeg/mpvvlc.h"

#include <cstring>

#include "middleware/movie/uty.h"

uint16_t mpvvlt_mbai_i_0[256];
uint16_t mpvvlt_mbai_i_1[64];
uint16_t mpvvlt_mbai_p_0[128];
uint16_t mpvvlt_mbai_p_1[32];
uint16_t mpvvlt_mbai_b_0[128];
uint16_t mpvvlt_mbai_b_1[32];
uint16_t mpvvlt_p_mbtype[32];
uint16_t mpvvlt_b_mbtype[64];
uint16_t mpvvlt_motion_0[128];
uint16_t mpvvlt_motion_1[32];
uint16_t mpvvlt_cbp[512];
uint8_t mpvvlt_y_dcsiz[128];
uint8_t mpvvlt_c_dcsiz[128];
uint8_t mpvvlt2_y_dcsiz[1024];
uint8_t mpvvlt2_c_dcsiz[1024];
uint32_t mpvvlt_run_level_8[128];

#define RL(run, level) (uint16_t)((run) | ((level) << 8))
const uint16_t mpvvlt_run_level_4[8] = {
    RL(16, 1), RL(5, 2), RL(0, 7), RL(2, 3), RL(1, 4), RL(15, 1), RL(14, 1), RL(4, 2)};
const uint16_t mpvvlt_run_level_2[16] = {
    RL(0, 11), RL(8, 2), RL(4, 3), RL(0, 10), RL(2, 4), RL(7, 2), RL(21, 1), RL(20, 1),
    RL(0, 9), RL(19, 1), RL(18, 1), RL(1, 5), RL(3, 3), RL(0, 8), RL(6, 2), RL(17, 1)};
const uint16_t mpvvlt_run_level_1[16] = {
    RL(10, 2), RL(9, 2), RL(5, 3), RL(3, 4), RL(2, 5), RL(1, 7), RL(1, 6), RL(0, 15),
    RL(0, 14), RL(0, 13), RL(0, 12), RL(26, 1), RL(25, 1), RL(24, 1), RL(23, 1), RL(22, 1)};
const uint16_t mpvvlt_run_level_0a[16] = {
    RL(0, 31), RL(0, 30), RL(0, 29), RL(0, 28), RL(0, 27), RL(0, 26), RL(0, 25), RL(0, 24),
    RL(0, 23), RL(0, 22), RL(0, 21), RL(0, 20), RL(0, 19), RL(0, 18), RL(0, 17), RL(0, 16)};
const uint16_t mpvvlt_run_level_0b[16] = {
    RL(0, 40), RL(0, 39), RL(0, 38), RL(0, 37), RL(0, 36), RL(0, 35), RL(0, 34), RL(0, 33),
    RL(0, 32), RL(1, 14), RL(1, 13), RL(1, 12), RL(1, 11), RL(1, 10), RL(1, 9), RL(1, 8)};
const uint16_t mpvvlt_run_level_0c[16] = {
    RL(1, 18), RL(1, 17), RL(1, 16), RL(1, 15), RL(6, 3), RL(16, 2), RL(15, 2), RL(14, 2),
    RL(13, 2), RL(12, 2), RL(11, 2), RL(31, 1), RL(30, 1), RL(29, 1), RL(28, 1), RL(27, 1)};
#undef RL

const uint16_t* mpvvlc_mbai_i_0;
const uint16_t* mpvvlc_mbai_i_1;
const uint16_t* mpvvlc_mbai_p_0;
const uint16_t* mpvvlc_mbai_p_1;
const uint16_t* mpvvlc_mbai_b_0;
const uint16_t* mpvvlc_mbai_b_1;
const uint16_t* mpvvlc_p_mbtype;
const uint16_t* mpvvlc_b_mbtype;
const uint16_t* mpvvlc_motion_0;
const uint16_t* mpvvlc_motion_1;
const uint16_t* mpvvlc_cbp;
const uint8_t* mpvvlc_y_dcsiz;
const uint8_t* mpvvlc_c_dcsiz;
const uint8_t* mpvvlc2_y_dcsiz;
const uint8_t* mpvvlc2_c_dcsiz;
const uint32_t* mpvvlc_run_level_8;
const uint16_t* mpvvlc_run_level_4;
const uint16_t* mpvvlc_run_level_2;
const uint16_t* mpvvlc_run_level_1;
const uint16_t* mpvvlc_run_level_0a;
const uint16_t* mpvvlc_run_level_0b;
const uint16_t* mpvvlc_run_level_0c;

// A code word as written in the video standard (blanks ignored) and what it
// decodes to; a and b are the value fields of the table in question.
struct MpvVlcCode {
    const char* bits;
    int a = 0;
    int b = 0;
};

static const MpvVlcCode mpvvlc_mbai_codes[] = {
    {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"0001 1", 6}, {"0001 0", 7},
    {"0000 111", 8}, {"0000 110", 9}, {"0000 1011", 10}, {"0000 1010", 11}, {"0000 1001", 12},
    {"0000 1000", 13}, {"0000 0111", 14}, {"0000 0110", 15}, {"0000 0101 11", 16},
    {"0000 0101 10", 17}, {"0000 0101 01", 18}, {"0000 0101 00", 19}, {"0000 0100 11", 20},
    {"0000 0100 10", 21}, {"0000 0100 011", 22}, {"0000 0100 010", 23}, {"0000 0100 001", 24},
    {"0000 0100 000", 25}, {"0000 0011 111", 26}, {"0000 0011 110", 27}, {"0000 0011 101", 28},
    {"0000 0011 100", 29}, {"0000 0011 011", 30}, {"0000 0011 010", 31}, {"0000 0011 001", 32},
    {"0000 0011 000", 33}, {"0000 0001 111", 34}, {"0000 0001 000", 35}, {nullptr, 0}};

static const MpvVlcCode mpvvlc_p_type_codes[] = {
    {"1", 0x0A}, {"01", 0x02}, {"001", 0x08}, {"0001 1", 0x01}, {"0001 0", 0x1A},
    {"0000 1", 0x12}, {"0000 01", 0x11}, {nullptr, 0}};

static const MpvVlcCode mpvvlc_b_type_codes[] = {
    {"10", 0x0C}, {"11", 0x0E}, {"010", 0x04}, {"011", 0x06}, {"0010", 0x08}, {"0011", 0x0A},
    {"0001 1", 0x01}, {"0001 0", 0x1E}, {"0000 11", 0x1A}, {"0000 10", 0x16}, {"0000 01", 0x11},
    {nullptr, 0}};

static const MpvVlcCode mpvvlc_motion_codes[] = {
    {"0000 0011 001", -16}, {"0000 0011 011", -15}, {"0000 0011 101", -14}, {"0000 0011 111", -13},
    {"0000 0100 001", -12}, {"0000 0100 011", -11}, {"0000 0100 11", -10}, {"0000 0101 01", -9},
    {"0000 0101 11", -8}, {"0000 0111", -7}, {"0000 1001", -6}, {"0000 1011", -5}, {"0000 111", -4},
    {"0001 1", -3}, {"0011", -2}, {"011", -1}, {"1", 0}, {"010", 1}, {"0010", 2}, {"0001 0", 3},
    {"0000 110", 4}, {"0000 1010", 5}, {"0000 1000", 6}, {"0000 0110", 7}, {"0000 0101 10", 8},
    {"0000 0101 00", 9}, {"0000 0100 10", 10}, {"0000 0100 010", 11}, {"0000 0100 000", 12},
    {"0000 0011 110", 13}, {"0000 0011 100", 14}, {"0000 0011 010", 15}, {"0000 0011 000", 16},
    {nullptr, 0}};

static const MpvVlcCode mpvvlc_cbp_codes[] = {
    {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"1001 1", 12},
    {"1001 0", 48}, {"1000 1", 20}, {"1000 0", 40}, {"0111 1", 28}, {"0111 0", 44}, {"0110 1", 52},
    {"0110 0", 56}, {"0101 1", 1}, {"0101 0", 61}, {"0100 1", 2}, {"0100 0", 62}, {"0011 11", 24},
    {"0011 10", 36}, {"0011 01", 3}, {"0011 00", 63}, {"0010 111", 5}, {"0010 110", 9},
    {"0010 101", 17}, {"0010 100", 33}, {"0010 011", 6}, {"0010 010", 10}, {"0010 001", 18},
    {"0010 000", 34}, {"0001 1111", 7}, {"0001 1110", 11}, {"0001 1101", 19}, {"0001 1100", 35},
    {"0001 1011", 13}, {"0001 1010", 49}, {"0001 1001", 21}, {"0001 1000", 41}, {"0001 0111", 14},
    {"0001 0110", 50}, {"0001 0101", 22}, {"0001 0100", 42}, {"0001 0011", 15}, {"0001 0010", 51},
    {"0001 0001", 23}, {"0001 0000", 43}, {"0000 1111", 25}, {"0000 1110", 37}, {"0000 1101", 26},
    {"0000 1100", 38}, {"0000 1011", 29}, {"0000 1010", 45}, {"0000 1001", 53}, {"0000 1000", 57},
    {"0000 0111", 30}, {"0000 0110", 46}, {"0000 0101", 54}, {"0000 0100", 58}, {"0000 0011 1", 31},
    {"0000 0011 0", 47}, {"0000 0010 1", 55}, {"0000 0010 0", 59}, {"0000 0001 1", 27},
    {"0000 0001 0", 39}, {nullptr, 0}};

// dct_dc_size codes; sizes 9 to 11 only for 11-bit DC precision.
static const MpvVlcCode mpvvlc_y_dc_codes[] = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"1111 0", 6},
    {"1111 10", 7}, {"1111 110", 8}, {"1111 1110", 9}, {"1111 1111 0", 10}, {"1111 1111 1", 11},
    {nullptr, 0}};
static const MpvVlcCode mpvvlc_c_dc_codes[] = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"1111 0", 5}, {"1111 10", 6},
    {"1111 110", 7}, {"1111 1110", 8}, {"1111 1111 0", 9}, {"1111 1111 10", 10},
    {"1111 1111 11", 11}, {nullptr, 0}};

// The dct_coeff codes that begin with 0 and have at most 8 bits before the
// sign bit (run, level); the escape prefix has run and level 0x40.
static const MpvVlcCode mpvvlc_coef_codes[] = {
    {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"0010 1", 0, 3}, {"0011 1", 3, 1},
    {"0011 0", 4, 1}, {"0001 10", 1, 2}, {"0001 11", 5, 1}, {"0001 01", 6, 1}, {"0001 00", 7, 1},
    {"0000 110", 0, 4}, {"0000 100", 2, 2}, {"0000 111", 8, 1}, {"0000 101", 9, 1},
    {"0000 01", 0x40, 0x40}, {"0010 0110", 0, 5}, {"0010 0001", 0, 6}, {"0010 0101", 1, 3},
    {"0010 0100", 3, 2}, {"0010 0111", 10, 1}, {"0010 0011", 11, 1}, {"0010 0010", 12, 1},
    {"0010 0000", 13, 1}, {nullptr, 0}};

// Length of a code word and its bits, right-aligned.
static int _mpvvlcCode(const char* text, uint32_t* bits) {
    int len = 0;
    *bits = 0;
    for (; *text; text++) {
        if (*text == ' ')
            continue;
        *bits = (*bits << 1) | (uint32_t)(*text - '0');
        len++;
    }
    return len;
}

// The code of the list that the first known bits of the window begin with.
// window holds known bits, right-aligned. Gives null when none fits.
static const MpvVlcCode* _mpvvlcMatch(const MpvVlcCode* list, uint32_t window, int known, int* len) {
    for (const MpvVlcCode* c = list; c->bits; c++) {
        uint32_t bits;
        int n = _mpvvlcCode(c->bits, &bits);
        if (n <= known && (window >> (known - n)) == bits) {
            *len = n;
            return c;
        }
    }
    return nullptr;
}

static uint16_t _mpvvlcMbai(uint32_t window, int known, const MpvVlcCode* types) {
    int len;
    const MpvVlcCode* inc = _mpvvlcMatch(mpvvlc_mbai_codes, window, known, &len);
    if (!inc)
        return 36 << 4;
    int flags = 0;
    if (inc->a <= 33) {
        int rest = known - len;
        if (rest == 0)
            return (uint16_t)(len | inc->a << 4);
        uint32_t after = window & ((1u << rest) - 1);
        if (!types) {
            // I pictures: 1 is intra, 0 intra with quantiser (the second bit
            // of that code is counted, not examined).
            bool intra = (after >> (rest - 1)) & 1;
            flags = intra ? 0x01 : 0x11;
            len += intra ? 1 : 2;
        } else {
            int typeLen;
            const MpvVlcCode* type = _mpvvlcMatch(types, after, rest, &typeLen);
            if (type) {
                flags = type->a | 0x20;
                len += typeLen;
            }
        }
    }
    return (uint16_t)(len | inc->a << 4 | flags << 10);
}

// A two-level address increment table: the first covers windows whose top
// four bits are zero, the second is indexed by the window's top bits.
static void _mpvvlcBuildMbai(uint16_t* first, int firstCount, uint16_t* second, int secondCount,
                             int windowBits, const MpvVlcCode* types) {
    for (int i = 0; i < firstCount; i++)
        first[i] = _mpvvlcMbai((uint32_t)i, windowBits, types);
    int secondBits = 0;
    while ((1 << secondBits) < secondCount)
        secondBits++;
    for (int i = 0; i < secondCount; i++)
        second[i] = _mpvvlcMbai((uint32_t)i, secondBits, types);
}

static void _mpvvlcBuildType(uint16_t* table, int count, int bits, const MpvVlcCode* types) {
    for (int i = 0; i < count; i++) {
        int len;
        const MpvVlcCode* type = _mpvvlcMatch(types, (uint32_t)i, bits, &len);
        table[i] = type ? (uint16_t)(len | type->a << 8) : (uint16_t)(0x1F << 8);
    }
}

static void _mpvvlcBuildMotion(uint16_t* table, int count, int bits) {
    for (int i = 0; i < count; i++) {
        int len;
        const MpvVlcCode* m = _mpvvlcMatch(mpvvlc_motion_codes, (uint32_t)i, bits, &len);
        table[i] = m ? (uint16_t)((uint8_t)(int8_t)m->a | len << 8) : (uint16_t)0x7F;
    }
}

static void _mpvvlcBuildDc(uint8_t* table, int count, int bits, const MpvVlcCode* codes, int maxSize) {
    for (int i = 0; i < count; i++) {
        int len;
        const MpvVlcCode* c = _mpvvlcMatch(codes, (uint32_t)i, bits, &len);
        table[i] = c && c->a <= maxSize ? (uint8_t)(c->a << 4 | len) : 0;
    }
}

static void _mpvvlcBuild(void) {
    _mpvvlcBuildMbai(mpvvlt_mbai_i_0, 256, mpvvlt_mbai_i_1, 64, 12, nullptr);
    _mpvvlcBuildMbai(mpvvlt_mbai_p_0, 128, mpvvlt_mbai_p_1, 32, 11, mpvvlc_p_type_codes);
    _mpvvlcBuildMbai(mpvvlt_mbai_b_0, 128, mpvvlt_mbai_b_1, 32, 11, mpvvlc_b_type_codes);

    _mpvvlcBuildType(mpvvlt_p_mbtype, 32, 5, mpvvlc_p_type_codes);
    mpvvlt_p_mbtype[0] = 6 | 0x11 << 8;  // 000001, the sixth bit not examined
    _mpvvlcBuildType(mpvvlt_b_mbtype, 64, 6, mpvvlc_b_type_codes);

    _mpvvlcBuildMotion(mpvvlt_motion_0, 128, 11);
    _mpvvlcBuildMotion(mpvvlt_motion_1, 32, 5);

    for (int i = 0; i < 512; i++) {
        int len;
        const MpvVlcCode* c = _mpvvlcMatch(mpvvlc_cbp_codes, (uint32_t)i, 9, &len);
        if (!c) {
            mpvvlt_cbp[i] = 0;
            continue;
        }
        int copies = (c->a & 2 ? 1 << 14 : 0) | (c->a & 1 ? 1 << 15 : 0);
        mpvvlt_cbp[i] = (uint16_t)(len | c->a << 8 | copies);
    }

    // With 8-bit precision the all-ones window is size 8: 7 bits for
    // luminance, 8 for chrominance (the eighth bit counted, not examined).
    _mpvvlcBuildDc(mpvvlt_y_dcsiz, 128, 7, mpvvlc_y_dc_codes, 8);
    mpvvlt_y_dcsiz[127] = 8 << 4 | 7;
    _mpvvlcBuildDc(mpvvlt_c_dcsiz, 128, 7, mpvvlc_c_dc_codes, 8);
    mpvvlt_c_dcsiz[127] = 8 << 4 | 8;
    _mpvvlcBuildDc(mpvvlt2_y_dcsiz, 1024, 10, mpvvlc_y_dc_codes, 11);
    _mpvvlcBuildDc(mpvvlt2_c_dcsiz, 1024, 10, mpvvlc_c_dc_codes, 11);

    for (int i = 0; i < 128; i++) {
        int len;
        const MpvVlcCode* c = _mpvvlcMatch(mpvvlc_coef_codes, (uint32_t)i, 8, &len);
        if (!c)
            mpvvlt_run_level_8[i] = 0;
        else if (c->a == 0x40)
            mpvvlt_run_level_8[i] = 0x40 | 0x40 << 8 | (uint32_t)len << 16;
        else
            mpvvlt_run_level_8[i] = (uint32_t)(c->a | c->b << 8 | (len + 1) << 16);
    }
}

// Copies a table to the next place in the work area and returns the copy.
template <typename T, int N>
static const T* _mpvvlcPlace(uint8_t** at, const T (&table)[N]) {
    static_assert(sizeof(table) % 4 == 0, "tables keep the work area word-aligned");
    T* copy = (T*)*at;
    // The 16-bit and 8-bit tables are only aligned to their own size, so they
    // are copied bytewise rather than as 32-bit words.
    memcpy(copy, table, sizeof(table));
    *at += sizeof(table);
    return copy;
}

void MPVVLC_Init(void* work) {
    _mpvvlcBuild();
    mpvvlc_mbai_i_0 = mpvvlt_mbai_i_0;
    mpvvlc_mbai_i_1 = mpvvlt_mbai_i_1;
    mpvvlc_mbai_p_0 = mpvvlt_mbai_p_0;
    mpvvlc_mbai_p_1 = mpvvlt_mbai_p_1;
    mpvvlc_mbai_b_0 = mpvvlt_mbai_b_0;
    mpvvlc_mbai_b_1 = mpvvlt_mbai_b_1;
    mpvvlc_p_mbtype = mpvvlt_p_mbtype;
    mpvvlc_b_mbtype = mpvvlt_b_mbtype;
    mpvvlc_motion_0 = mpvvlt_motion_0;
    mpvvlc_motion_1 = mpvvlt_motion_1;
    mpvvlc_cbp = mpvvlt_cbp;
    mpvvlc_y_dcsiz = mpvvlt_y_dcsiz;
    mpvvlc_c_dcsiz = mpvvlt_c_dcsiz;
    mpvvlc2_y_dcsiz = mpvvlt2_y_dcsiz;
    mpvvlc2_c_dcsiz = mpvvlt2_c_dcsiz;
    mpvvlc_run_level_8 = mpvvlt_run_level_8;
    mpvvlc_run_level_4 = mpvvlt_run_level_4;
    mpvvlc_run_level_2 = mpvvlt_run_level_2;
    mpvvlc_run_level_1 = mpvvlt_run_level_1;
    mpvvlc_run_level_0a = mpvvlt_run_level_0a;
    mpvvlc_run_level_0b = mpvvlt_run_level_0b;
    mpvvlc_run_level_0c = mpvvlt_run_level_0c;
    if (!work)
        return;
    uint8_t* at = (uint8_t*)work;
    mpvvlc_b_mbtype = _mpvvlcPlace(&at, mpvvlt_b_mbtype);
    mpvvlc_p_mbtype = _mpvvlcPlace(&at, mpvvlt_p_mbtype);
    mpvvlc_motion_1 = _mpvvlcPlace(&at, mpvvlt_motion_1);
    mpvvlc_motion_0 = _mpvvlcPlace(&at, mpvvlt_motion_0);
    mpvvlc_c_dcsiz = _mpvvlcPlace(&at, mpvvlt_c_dcsiz);
    mpvvlc_y_dcsiz = _mpvvlcPlace(&at, mpvvlt_y_dcsiz);
    mpvvlc_run_level_0c = _mpvvlcPlace(&at, mpvvlt_run_level_0c);
    mpvvlc_run_level_0b = _mpvvlcPlace(&at, mpvvlt_run_level_0b);
    mpvvlc_run_level_0a = _mpvvlcPlace(&at, mpvvlt_run_level_0a);
    mpvvlc_run_level_1 = _mpvvlcPlace(&at, mpvvlt_run_level_1);
    mpvvlc_run_level_2 = _mpvvlcPlace(&at, mpvvlt_run_level_2);
    mpvvlc_run_level_4 = _mpvvlcPlace(&at, mpvvlt_run_level_4);
    mpvvlc_run_level_8 = _mpvvlcPlace(&at, mpvvlt_run_level_8);
}

int MPVVLC_IsVlcSizErr(void) {
    size_t placed = sizeof mpvvlt_b_mbtype + sizeof mpvvlt_p_mbtype + sizeof mpvvlt_motion_1 +
                    sizeof mpvvlt_motion_0 + sizeof mpvvlt_c_dcsiz + sizeof mpvvlt_y_dcsiz +
                    sizeof mpvvlt_run_level_0c + sizeof mpvvlt_run_level_0b + sizeof mpvvlt_run_level_0a +
                    sizeof mpvvlt_run_level_1 + sizeof mpvvlt_run_level_2 + sizeof mpvvlt_run_level_4 +
                    sizeof mpvvlt_run_level_8;
    return placed == (size_t)MPVVLC_WORK_SIZE ? 0 : -1;
}

int MPVDEC_CheckVersion(const char* version, int size, int alignment) {
    if (!version || strcmp(version, "2.059") != 0)
        return -1;
    return size == MPVDEC_OBJ_SIZE && alignment == MPVDEC_OBJ_ALIGN ? 0 : -1;
}
