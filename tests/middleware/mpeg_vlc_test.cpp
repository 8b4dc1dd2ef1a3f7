// Video VLC tables: every code word of the MPEG-1 video standard (the test's
// own copy, as bit strings) is looked up through the decoder's windows, and
// windows that begin with no code give the invalid entries.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "middleware/mpeg/mpvvlc.h"

namespace {

struct Code {
    std::string bits;
    int a;
    int b = 0;
};

std::string clean(const std::string& s) {
    std::string r;
    for (char c : s)
        if (c == '0' || c == '1')
            r += c;
    return r;
}

// The first width bits of code followed by the fill pattern, as a number.
uint32_t window(const std::string& code, const std::string& fill, int width) {
    std::string bits = clean(code);
    while ((int)bits.size() < width)
        bits += fill;
    uint32_t w = 0;
    for (int i = 0; i < width; i++)
        w = w << 1 | (uint32_t)(bits[i] - '0');
    return w;
}

std::string bitsOf(uint32_t w, int width) {
    std::string s;
    for (int i = width - 1; i >= 0; i--)
        s += (char)('0' + ((w >> i) & 1));
    return s;
}

bool startsWithAny(const std::string& bits, const std::vector<Code>& codes) {
    for (const auto& c : codes) {
        std::string b = clean(c.bits);
        if (b.size() <= bits.size() && bits.compare(0, b.size(), b) == 0)
            return true;
    }
    return false;
}

const std::vector<std::string> kFills = {"0", "1", "01", "10", "110"};

// ISO/IEC 11172-2 Table B.1, macroblock_address_increment.
const std::vector<Code> kIncrement = {
    {"1", 1}, {"011", 2}, {"010", 3}, {"0011", 4}, {"0010", 5}, {"00011", 6}, {"00010", 7},
    {"0000111", 8}, {"0000110", 9}, {"00001011", 10}, {"00001010", 11}, {"00001001", 12},
    {"00001000", 13}, {"00000111", 14}, {"00000110", 15}, {"0000010111", 16}, {"0000010110", 17},
    {"0000010101", 18}, {"0000010100", 19}, {"0000010011", 20}, {"0000010010", 21},
    {"00000100011", 22}, {"00000100010", 23}, {"00000100001", 24}, {"00000100000", 25},
    {"00000011111", 26}, {"00000011110", 27}, {"00000011101", 28}, {"00000011100", 29},
    {"00000011011", 30}, {"00000011010", 31}, {"00000011001", 32}, {"00000011000", 33},
    {"00000001111", 34}, {"00000001000", 35}};

// Tables B.2b and B.2c, macroblock_type in P and B pictures (flags: 1 intra,
// 2 pattern, 4 backward, 8 forward, 0x10 quantiser).
const std::vector<Code> kPType = {
    {"1", 0x0A}, {"01", 0x02}, {"001", 0x08}, {"00011", 0x01}, {"00010", 0x1A}, {"00001", 0x12},
    {"000001", 0x11}};
const std::vector<Code> kBType = {
    {"10", 0x0C}, {"11", 0x0E}, {"010", 0x04}, {"011", 0x06}, {"0010", 0x08}, {"0011", 0x0A},
    {"00011", 0x01}, {"00010", 0x1E}, {"000011", 0x1A}, {"000010", 0x16}, {"000001", 0x11}};

// Table B.4, motion codes 0 to 16 without the sign bit (0 has none).
const std::vector<Code> kMotion = {
    {"1", 0}, {"01", 1}, {"001", 2}, {"0001", 3}, {"000011", 4}, {"0000101", 5}, {"0000100", 6},
    {"0000011", 7}, {"000001011", 8}, {"000001010", 9}, {"000001001", 10}, {"0000010001", 11},
    {"0000010000", 12}, {"0000001111", 13}, {"0000001110", 14}, {"0000001101", 15},
    {"0000001100", 16}};

// Table B.3, coded_block_pattern.
const std::vector<Code> kPattern = {
    {"111", 60}, {"1101", 4}, {"1100", 8}, {"1011", 16}, {"1010", 32}, {"10011", 12}, {"10010", 48},
    {"10001", 20}, {"10000", 40}, {"01111", 28}, {"01110", 44}, {"01101", 52}, {"01100", 56},
    {"01011", 1}, {"01010", 61}, {"01001", 2}, {"01000", 62}, {"001111", 24}, {"001110", 36},
    {"001101", 3}, {"001100", 63}, {"0010111", 5}, {"0010110", 9}, {"0010101", 17}, {"0010100", 33},
    {"0010011", 6}, {"0010010", 10}, {"0010001", 18}, {"0010000", 34}, {"00011111", 7},
    {"00011110", 11}, {"00011101", 19}, {"00011100", 35}, {"00011011", 13}, {"00011010", 49},
    {"00011001", 21}, {"00011000", 41}, {"00010111", 14}, {"00010110", 50}, {"00010101", 22},
    {"00010100", 42}, {"00010011", 15}, {"00010010", 51}, {"00010001", 23}, {"00010000", 43},
    {"00001111", 25}, {"00001110", 37}, {"00001101", 26}, {"00001100", 38}, {"00001011", 29},
    {"00001010", 45}, {"00001001", 53}, {"00001000", 57}, {"00000111", 30}, {"00000110", 46},
    {"00000101", 54}, {"00000100", 58}, {"000000111", 31}, {"000000110", 47}, {"000000101", 55},
    {"000000100", 59}, {"000000011", 27}, {"000000010", 39}};

// Tables B.5a and B.5b, dct_dc_size, extended to size 11 as in ISO/IEC 13818-2.
const std::vector<Code> kLumaDc = {
    {"100", 0}, {"00", 1}, {"01", 2}, {"101", 3}, {"110", 4}, {"1110", 5}, {"11110", 6},
    {"111110", 7}, {"1111110", 8}, {"11111110", 9}, {"111111110", 10}, {"111111111", 11}};
const std::vector<Code> kChromaDc = {
    {"00", 0}, {"01", 1}, {"10", 2}, {"110", 3}, {"1110", 4}, {"11110", 5}, {"111110", 6},
    {"1111110", 7}, {"11111110", 8}, {"111111110", 9}, {"1111111110", 10}, {"1111111111", 11}};

// Table B.5c, dct_coeff_next without the sign bit, by run and level; the codes
// that begin with 1 (end of block, run 0 level 1) are the block decoder's own.
const std::vector<Code> kCoef = {
    {"011", 1, 1}, {"0100", 0, 2}, {"0101", 2, 1}, {"00101", 0, 3}, {"00111", 3, 1},
    {"00110", 4, 1}, {"000110", 1, 2}, {"000111", 5, 1}, {"000101", 6, 1}, {"000100", 7, 1},
    {"0000110", 0, 4}, {"0000100", 2, 2}, {"0000111", 8, 1}, {"0000101", 9, 1},
    {"00100110", 0, 5}, {"00100001", 0, 6}, {"00100101", 1, 3}, {"00100100", 3, 2},
    {"00100111", 10, 1}, {"00100011", 11, 1}, {"00100010", 12, 1}, {"00100000", 13, 1},
    {"0000001010", 0, 7}, {"0000001100", 1, 4}, {"0000001011", 2, 3}, {"0000001111", 4, 2},
    {"0000001001", 5, 2}, {"0000001110", 14, 1}, {"0000001101", 15, 1}, {"0000001000", 16, 1},
    {"000000011101", 0, 8}, {"000000011000", 0, 9}, {"000000010011", 0, 10},
    {"000000010000", 0, 11}, {"000000011011", 1, 5}, {"000000010100", 2, 4},
    {"000000011100", 3, 3}, {"000000010010", 4, 3}, {"000000011110", 6, 2},
    {"000000010101", 7, 2}, {"000000010001", 8, 2}, {"000000011111", 17, 1},
    {"000000011010", 18, 1}, {"000000011001", 19, 1}, {"000000010111", 20, 1},
    {"000000010110", 21, 1}, {"0000000011010", 0, 12}, {"0000000011001", 0, 13},
    {"0000000011000", 0, 14}, {"0000000010111", 0, 15}, {"0000000010110", 1, 6},
    {"0000000010101", 1, 7}, {"0000000010100", 2, 5}, {"0000000010011", 3, 4},
    {"0000000010010", 5, 3}, {"0000000010001", 9, 2}, {"0000000010000", 10, 2},
    {"0000000011111", 22, 1}, {"0000000011110", 23, 1}, {"0000000011101", 24, 1},
    {"0000000011100", 25, 1}, {"0000000011011", 26, 1}, {"00000000011111", 0, 16},
    {"00000000011110", 0, 17}, {"00000000011101", 0, 18}, {"00000000011100", 0, 19},
    {"00000000011011", 0, 20}, {"00000000011010", 0, 21}, {"00000000011001", 0, 22},
    {"00000000011000", 0, 23}, {"00000000010111", 0, 24}, {"00000000010110", 0, 25},
    {"00000000010101", 0, 26}, {"00000000010100", 0, 27}, {"00000000010011", 0, 28},
    {"00000000010010", 0, 29}, {"00000000010001", 0, 30}, {"00000000010000", 0, 31},
    {"000000000011000", 0, 32}, {"000000000010111", 0, 33}, {"000000000010110", 0, 34},
    {"000000000010101", 0, 35}, {"000000000010100", 0, 36}, {"000000000010011", 0, 37},
    {"000000000010010", 0, 38}, {"000000000010001", 0, 39}, {"000000000010000", 0, 40},
    {"000000000011111", 1, 8}, {"000000000011110", 1, 9}, {"000000000011101", 1, 10},
    {"000000000011100", 1, 11}, {"000000000011011", 1, 12}, {"000000000011010", 1, 13},
    {"000000000011001", 1, 14}, {"0000000000010011", 1, 15}, {"0000000000010010", 1, 16},
    {"0000000000010001", 1, 17}, {"0000000000010000", 1, 18}, {"0000000000010100", 6, 3},
    {"0000000000011010", 11, 2}, {"0000000000011001", 12, 2}, {"0000000000011000", 13, 2},
    {"0000000000010111", 14, 2}, {"0000000000010110", 15, 2}, {"0000000000010101", 16, 2},
    {"0000000000011111", 27, 1}, {"0000000000011110", 28, 1}, {"0000000000011101", 29, 1},
    {"0000000000011100", 30, 1}, {"0000000000011011", 31, 1}};

enum Picture { kI, kP, kB };

// The address increment entry of a window, through the two-level split.
uint16_t mbai(Picture pic, uint32_t w) {
    if (pic == kI)
        return w >= 256 ? mpvvlc_mbai_i_1[w >> 6] : mpvvlc_mbai_i_0[w];
    const uint16_t* first = pic == kP ? mpvvlc_mbai_p_0 : mpvvlc_mbai_b_0;
    const uint16_t* second = pic == kP ? mpvvlc_mbai_p_1 : mpvvlc_mbai_b_1;
    return w >= 128 ? second[w >> 6] : first[w];
}
int incLen(uint16_t e) { return e & 15; }
int incValue(uint16_t e) { return (e >> 4) & 63; }
int incFlags(uint16_t e) { return e >> 10; }

uint16_t motion(uint32_t w) { return w >= 128 ? mpvvlc_motion_1[w >> 6] : mpvvlc_motion_0[w]; }

class MpegVlc : public ::testing::Test {
protected:
    static void SetUpTestSuite() { MPVVLC_Init(nullptr); }
};

TEST_F(MpegVlc, IncrementCodesOfIPicturesCarryTheType) {
    for (const auto& c : kIncrement)
        for (const auto& fill : kFills) {
            if (c.a >= 34) {
                uint16_t e = mbai(kI, window(c.bits, fill, 12));
                EXPECT_EQ(incValue(e), c.a);
                EXPECT_EQ(incLen(e), 11);
                EXPECT_EQ(incFlags(e), 0);
                continue;
            }
            int len = (int)c.bits.size();
            uint16_t intra = mbai(kI, window(c.bits + "1", fill, 12));
            EXPECT_EQ(incValue(intra), c.a) << c.bits;
            EXPECT_EQ(incLen(intra), len + 1) << c.bits;
            EXPECT_EQ(incFlags(intra), 0x01) << c.bits;
            uint16_t quant = mbai(kI, window(c.bits + "0", fill, 12));
            EXPECT_EQ(incValue(quant), c.a) << c.bits;
            EXPECT_EQ(incLen(quant), len + 2) << c.bits;
            EXPECT_EQ(incFlags(quant), 0x11) << c.bits;
        }
}

TEST_F(MpegVlc, IncrementCodesOfPAndBPicturesIncludeTheTypeWhenItFits) {
    for (Picture pic : {kP, kB}) {
        const auto& types = pic == kP ? kPType : kBType;
        for (const auto& c : kIncrement)
            for (const auto& t : types)
                for (const auto& fill : kFills) {
                    uint32_t w = window(c.bits + t.bits, fill, 11);
                    uint16_t e = mbai(pic, w);
                    int len = (int)c.bits.size();
                    EXPECT_EQ(incValue(e), c.a) << c.bits << " " << t.bits;
                    if (c.a >= 34) {
                        EXPECT_EQ(incLen(e), 11);
                        EXPECT_EQ(incFlags(e), 0);
                        continue;
                    }
                    int indexed = w >= 128 ? 5 : 11;
                    if (len + (int)t.bits.size() <= indexed) {
                        EXPECT_EQ(incLen(e), len + (int)t.bits.size()) << c.bits << " " << t.bits;
                        EXPECT_EQ(incFlags(e), t.a | 0x20) << c.bits << " " << t.bits;
                    } else {
                        EXPECT_EQ(incLen(e), len) << c.bits << " " << t.bits;
                        EXPECT_EQ(incFlags(e), 0) << c.bits << " " << t.bits;
                    }
                }
    }
}

TEST_F(MpegVlc, WindowsWithoutIncrementCodeAreInvalid) {
    int invalid = 0;
    for (Picture pic : {kI, kP, kB}) {
        int width = pic == kI ? 12 : 11;
        for (uint32_t w = 0; w < (1u << width); w++) {
            if (startsWithAny(bitsOf(w, width), kIncrement))
                continue;
            uint16_t e = mbai(pic, w);
            ASSERT_EQ(incValue(e), 36) << bitsOf(w, width);
            ASSERT_EQ(incLen(e), 0) << bitsOf(w, width);
            invalid++;
        }
    }
    EXPECT_GT(invalid, 0);
}

TEST_F(MpegVlc, TypeTablesGiveEveryTypeCode) {
    for (const auto& t : kPType)
        for (const auto& fill : kFills) {
            uint16_t e = mpvvlc_p_mbtype[window(t.bits, fill, 5)];
            EXPECT_EQ(e & 0xFF, (int)t.bits.size()) << t.bits;
            EXPECT_EQ(e >> 8, t.a) << t.bits;
        }
    EXPECT_EQ(mpvvlc_p_mbtype[0], 6 | 0x11 << 8);  // 00000 stands for 000001
    for (const auto& t : kBType)
        for (const auto& fill : kFills) {
            uint16_t e = mpvvlc_b_mbtype[window(t.bits, fill, 6)];
            EXPECT_EQ(e & 0xFF, (int)t.bits.size()) << t.bits;
            EXPECT_EQ(e >> 8, t.a) << t.bits;
        }
    EXPECT_EQ(mpvvlc_b_mbtype[0], 0x1F << 8);
}

TEST_F(MpegVlc, MotionCodesGiveSignedValueAndLength) {
    for (const auto& c : kMotion)
        for (const auto& fill : kFills)
            for (int sign : {0, 1}) {
                if (c.a == 0 && sign)
                    continue;
                std::string code = c.a == 0 ? c.bits : c.bits + (sign ? "1" : "0");
                uint16_t e = motion(window(code, fill, 11));
                EXPECT_EQ((int8_t)(e & 0xFF), sign ? -c.a : c.a) << code;
                EXPECT_EQ(e >> 8, (int)code.size()) << code;
            }
    std::vector<Code> signedCodes;
    for (const auto& c : kMotion)
        signedCodes.push_back({c.a == 0 ? c.bits : c.bits + "0", 0});
    for (const auto& c : kMotion)
        if (c.a)
            signedCodes.push_back({c.bits + "1", 0});
    for (uint32_t w = 0; w < 2048; w++) {
        if (!startsWithAny(bitsOf(w, 11), signedCodes)) {
            ASSERT_EQ(motion(w) & 0xFF, 0x7F) << bitsOf(w, 11);
        }
    }
}

TEST_F(MpegVlc, PatternCodesGivePatternWithChromaCopies) {
    for (const auto& c : kPattern)
        for (const auto& fill : kFills) {
            uint16_t e = mpvvlc_cbp[window(c.bits, fill, 9)];
            EXPECT_EQ(e & 15, (int)c.bits.size()) << c.bits;
            EXPECT_EQ((e >> 8) & 63, c.a) << c.bits;
            EXPECT_EQ((e >> 14) & 1, (c.a >> 1) & 1) << c.bits;
            EXPECT_EQ((e >> 15) & 1, c.a & 1) << c.bits;
        }
    EXPECT_EQ(mpvvlc_cbp[0], 0);
    EXPECT_EQ(mpvvlc_cbp[1], 0);
    uint16_t all = mpvvlc_cbp[window("001100", "0", 9)];
    EXPECT_EQ((uint32_t)(all & ~15u) << 16, 0xFF000000u);
}

TEST_F(MpegVlc, DcSizeCodesOfBothPrecisions) {
    struct {
        const uint8_t* table;
        int bits;
        const std::vector<Code>* codes;
        int maxSize;
    } tables[] = {{mpvvlc_y_dcsiz, 7, &kLumaDc, 8}, {mpvvlc_c_dcsiz, 7, &kChromaDc, 7},
                  {mpvvlc2_y_dcsiz, 10, &kLumaDc, 11}, {mpvvlc2_c_dcsiz, 10, &kChromaDc, 11}};
    for (const auto& t : tables)
        for (const auto& c : *t.codes) {
            if (c.a > t.maxSize)
                continue;
            for (const auto& fill : kFills) {
                uint8_t e = t.table[window(c.bits, fill, t.bits)];
                EXPECT_EQ(e >> 4, c.a) << c.bits;
                EXPECT_EQ(e & 15, (int)c.bits.size()) << c.bits;
            }
        }
    // With 8-bit precision the all-ones window is size 8.
    EXPECT_EQ(mpvvlc_y_dcsiz[127], 8 << 4 | 7);
    EXPECT_EQ(mpvvlc_c_dcsiz[127], 8 << 4 | 8);
}

TEST_F(MpegVlc, CoefficientCodesThroughShortAndLongTables) {
    struct Long {
        const uint16_t* table;
        int length;
    };
    const Long longTables[] = {{mpvvlc_run_level_4, 11}, {mpvvlc_run_level_2, 13},
                               {mpvvlc_run_level_1, 14}, {mpvvlc_run_level_0a, 15},
                               {mpvvlc_run_level_0b, 16}, {mpvvlc_run_level_0c, 17}};
    for (const auto& c : kCoef)
        for (const char* sign : {"0", "1"}) {
            std::string code = c.bits + sign;
            if (code.size() <= 9) {
                for (const auto& fill : kFills) {
                    uint32_t e = mpvvlc_run_level_8[window(code.substr(1), fill, 7)];
                    EXPECT_EQ((int)(e & 0xFF), c.a) << code;
                    EXPECT_EQ((int)(int8_t)((e >> 8) & 0xFF), c.b) << code;
                    EXPECT_EQ((int)((e >> 16) & 0xFF), (int)code.size()) << code;
                    EXPECT_EQ(e >> 24, 0u);
                }
                continue;
            }
            size_t zeros = code.find('1');
            ASSERT_GE(zeros, 6u) << code;
            const Long& t = longTables[zeros - 6];
            int indexBits = zeros == 6 ? 3 : 4;
            uint32_t index = window(code.substr(zeros + 1), "", indexBits);
            uint16_t e = t.table[index];
            EXPECT_EQ(e & 0xFF, c.a) << code;
            EXPECT_EQ(e >> 8, c.b) << code;
            EXPECT_EQ(t.length, (int)code.size()) << code;
        }
    for (const auto& fill : kFills) {
        uint32_t escape = mpvvlc_run_level_8[window("00001", fill, 7)];
        EXPECT_EQ(escape, 0x40u | 0x40u << 8 | 6u << 16);
    }
    for (uint32_t i = 0; i < 4; i++)
        EXPECT_EQ(mpvvlc_run_level_8[i], 0u);
}

TEST_F(MpegVlc, FixedCasesOfTheDecoder) {
    uint16_t e = mbai(kI, window("00000011000" "1", "", 12));
    EXPECT_EQ(incValue(e), 33);
    EXPECT_EQ(incFlags(e), 0x01);
    EXPECT_EQ(incLen(e), 12);
    e = mbai(kI, window("00000011000" "0", "", 12));
    EXPECT_EQ(incValue(e), 33);
    EXPECT_EQ(incFlags(e), 0x11);
    EXPECT_EQ(incLen(e), 13);
    e = mbai(kI, window("1" "01", "0", 12));
    EXPECT_EQ(incValue(e), 1);
    EXPECT_EQ(incLen(e), 3);
    e = mbai(kP, window("1" "1", "0", 11));
    EXPECT_EQ(incValue(e), 1);
    EXPECT_EQ(incFlags(e), 0x2A);
    EXPECT_EQ(incLen(e), 2);
    e = mbai(kP, window("00010", "1", 11));
    EXPECT_EQ(incValue(e), 7);
    EXPECT_EQ(incFlags(e), 0);
    EXPECT_EQ(incLen(e), 5);
    for (Picture pic : {kP, kB}) {
        EXPECT_EQ(incValue(mbai(pic, window("00000001000", "", 11))), 35);
        EXPECT_EQ(incValue(mbai(pic, window("00000001111", "", 11))), 34);
        EXPECT_EQ(mbai(pic, 0) & 0x3FF, 36 << 4);
    }
    EXPECT_EQ(motion(window("1", "0", 11)), 0 | 1 << 8);
    EXPECT_EQ(motion(window("00000011000", "", 11)), 16 | 11 << 8);
    EXPECT_EQ(motion(window("00000011001", "", 11)), 0xF0 | 11 << 8);
    EXPECT_EQ(motion(0) & 0xFF, 0x7F);
    uint16_t p = mpvvlc_cbp[window("111", "0", 9)];
    EXPECT_EQ((p >> 8) & 63, 60);
    EXPECT_EQ(p & 15, 3);
    p = mpvvlc_cbp[window("001100", "0", 9)];
    EXPECT_EQ((p >> 8) & 63, 63);
    EXPECT_EQ(p & 15, 6);
}

TEST_F(MpegVlc, LongCodeTablesHoldTheirRunLevelLists) {
    auto pairs = [](const uint16_t* t, int n) {
        std::vector<std::pair<int, int>> r;
        for (int i = 0; i < n; i++)
            r.push_back({t[i] & 0xFF, t[i] >> 8});
        return r;
    };
    using V = std::vector<std::pair<int, int>>;
    EXPECT_EQ(pairs(mpvvlt_run_level_4, 8), (V{{16, 1}, {5, 2}, {0, 7}, {2, 3}, {1, 4}, {15, 1}, {14, 1}, {4, 2}}));
    EXPECT_EQ(pairs(mpvvlt_run_level_2, 16),
              (V{{0, 11}, {8, 2}, {4, 3}, {0, 10}, {2, 4}, {7, 2}, {21, 1}, {20, 1}, {0, 9}, {19, 1}, {18, 1},
                 {1, 5}, {3, 3}, {0, 8}, {6, 2}, {17, 1}}));
    EXPECT_EQ(pairs(mpvvlt_run_level_1, 16),
              (V{{10, 2}, {9, 2}, {5, 3}, {3, 4}, {2, 5}, {1, 7}, {1, 6}, {0, 15}, {0, 14}, {0, 13}, {0, 12},
                 {26, 1}, {25, 1}, {24, 1}, {23, 1}, {22, 1}}));
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(mpvvlt_run_level_0a[i], (31 - i) << 8);
    EXPECT_EQ(pairs(mpvvlt_run_level_0b, 16),
              (V{{0, 40}, {0, 39}, {0, 38}, {0, 37}, {0, 36}, {0, 35}, {0, 34}, {0, 33}, {0, 32}, {1, 14},
                 {1, 13}, {1, 12}, {1, 11}, {1, 10}, {1, 9}, {1, 8}}));
    EXPECT_EQ(pairs(mpvvlt_run_level_0c, 16),
              (V{{1, 18}, {1, 17}, {1, 16}, {1, 15}, {6, 3}, {16, 2}, {15, 2}, {14, 2}, {13, 2}, {12, 2},
                 {11, 2}, {31, 1}, {30, 1}, {29, 1}, {28, 1}, {27, 1}}));
}

TEST_F(MpegVlc, WorkAreaCopiesFollowTheFixedOrder) {
    std::vector<uint32_t> work(MPVVLC_WORK_SIZE / 4 + 1, 0xA5A5A5A5);
    MPVVLC_Init(work.data());
    const uint8_t* base = (const uint8_t*)work.data();
    struct Placed {
        const void* lookup;
        const void* table;
        size_t size;
    } placed[] = {
        {mpvvlc_b_mbtype, mpvvlt_b_mbtype, sizeof mpvvlt_b_mbtype},
        {mpvvlc_p_mbtype, mpvvlt_p_mbtype, sizeof mpvvlt_p_mbtype},
        {mpvvlc_motion_1, mpvvlt_motion_1, sizeof mpvvlt_motion_1},
        {mpvvlc_motion_0, mpvvlt_motion_0, sizeof mpvvlt_motion_0},
        {mpvvlc_c_dcsiz, mpvvlt_c_dcsiz, sizeof mpvvlt_c_dcsiz},
        {mpvvlc_y_dcsiz, mpvvlt_y_dcsiz, sizeof mpvvlt_y_dcsiz},
        {mpvvlc_run_level_0c, mpvvlt_run_level_0c, sizeof mpvvlt_run_level_0c},
        {mpvvlc_run_level_0b, mpvvlt_run_level_0b, sizeof mpvvlt_run_level_0b},
        {mpvvlc_run_level_0a, mpvvlt_run_level_0a, sizeof mpvvlt_run_level_0a},
        {mpvvlc_run_level_1, mpvvlt_run_level_1, sizeof mpvvlt_run_level_1},
        {mpvvlc_run_level_2, mpvvlt_run_level_2, sizeof mpvvlt_run_level_2},
        {mpvvlc_run_level_4, mpvvlt_run_level_4, sizeof mpvvlt_run_level_4},
        {mpvvlc_run_level_8, mpvvlt_run_level_8, sizeof mpvvlt_run_level_8},
    };
    size_t offset = 0;
    for (const auto& p : placed) {
        EXPECT_EQ((const uint8_t*)p.lookup, base + offset);
        EXPECT_EQ(0, memcmp(p.lookup, p.table, p.size));
        offset += p.size;
    }
    EXPECT_EQ(offset, (size_t)MPVVLC_WORK_SIZE);
    EXPECT_EQ(work.back(), 0xA5A5A5A5u);
    EXPECT_EQ(mpvvlc_mbai_i_0, mpvvlt_mbai_i_0);
    EXPECT_EQ(mpvvlc_cbp, mpvvlt_cbp);
    EXPECT_EQ(mpvvlc2_y_dcsiz, mpvvlt2_y_dcsiz);
    MPVVLC_Init(nullptr);
    EXPECT_EQ(mpvvlc_run_level_8, mpvvlt_run_level_8);
    EXPECT_EQ(mpvvlc_b_mbtype, mpvvlt_b_mbtype);
}

TEST_F(MpegVlc, SelfChecks) {
    EXPECT_EQ(MPVVLC_IsVlcSizErr(), 0);
    EXPECT_EQ(MPVDEC_CheckVersion("2.059", MPVDEC_OBJ_SIZE, 128), 0);
    EXPECT_EQ(MPVDEC_CheckVersion("2.05", MPVDEC_OBJ_SIZE, 128), -1);
    EXPECT_EQ(MPVDEC_CheckVersion("2.0590", MPVDEC_OBJ_SIZE, 128), -1);
    EXPECT_EQ(MPVDEC_CheckVersion("2.059", MPVDEC_OBJ_SIZE + 4, 128), -1);
    EXPECT_EQ(MPVDEC_CheckVersion("2.059", MPVDEC_OBJ_SIZE, 64), -1);
}

}  // namespace
