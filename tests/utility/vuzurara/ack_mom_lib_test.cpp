/*
 * Checks small maths helpers against fixed rows of input and expected result, and reads one
 * 256-entry number table both by index and through self-advancing readers. The row tests print the
 * failing input, so a broken case can be found without a debugger. The self-advancing readers
 * carry a counter from call to call, so their test holds only if nothing earlier in the process
 * has used them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "utility/vuzurara/ack_mom_lib.h"

namespace {

// Entries stay below 256, so entry / 256 lies in [0, 1). As 256 is a power of two the quotient is
// exact, which lets the float checks use plain equality.
const int kTable[256] = {
    6,   128, 80,  27,  174, 56,  0,   132, 28,  150, 163, 182, 148, 23,  60,  73,  196, 53,  92,  160, 50,  91,
    112, 185, 78,  238, 147, 33,  219, 223, 124, 133, 10,  129, 119, 225, 218, 213, 215, 76,  2,   61,  105, 211,
    9,   101, 239, 127, 26,  116, 206, 170, 104, 79,  88,  86,  240, 237, 74,  151, 115, 4,   207, 44,  146, 178,
    126, 210, 35,  34,  172, 90,  183, 253, 252, 13,  103, 161, 110, 212, 43,  192, 15,  248, 5,   135, 106, 169,
    95,  46,  66,  49,  195, 177, 131, 190, 140, 221, 227, 217, 68,  226, 173, 159, 154, 14,  77,  52,  38,  82,
    245, 11,  137, 62,  220, 166, 214, 45,  130, 156, 71,  93,  242, 58,  158, 254, 141, 100, 83,  21,  222, 108,
    55,  181, 153, 16,  228, 18,  96,  201, 187, 189, 134, 144, 186, 57,  203, 29,  114, 123, 193, 37,  244, 122,
    251, 109, 236, 30,  229, 8,   117, 199, 145, 136, 209, 99,  247, 235, 22,  164, 20,  224, 138, 87,  249, 198,
    69,  118, 149, 155, 102, 188, 39,  75,  31,  143, 12,  165, 51,  42,  67,  184, 7,   63,  113, 208, 204, 191,
    233, 17,  205, 94,  3,   24,  142, 250, 36,  89,  125, 41,  81,  255, 231, 241, 70,  64,  176, 84,  157, 167,
    25,  139, 234, 65,  59,  200, 1,   168, 120, 216, 48,  72,  243, 98,  54,  197, 111, 47,  179, 121, 246, 162,
    202, 175, 152, 40,  180, 19,  230, 107, 85,  171, 194, 97,  232, 32};

TEST(AckRandomTable, IsTheFixedPermutationReadModulo256)
{
    for (unsigned i = 0; i < 256; i++) {
        EXPECT_EQ(_ackGetEasyRndInteger(i), kTable[i]) << i;
        // Adds seven whole turns of the table, so only an index reduced modulo 256 lands on the
        // same entry.
        EXPECT_EQ(_ackGetEasyRndInteger(i + 256 * 7), kTable[i]) << i;
        EXPECT_EQ(_ackGetEasyRndFloat(i), kTable[i] / 256.0f) << i;
    }
    EXPECT_EQ(_ackGetEasyRndFloat(256), _ackGetEasyRndFloat(0));
    EXPECT_EQ(_ackGetEasyRndFloat(0), 6.0f / 256.0f);
}

// The loops run past the end of the table on purpose: read 255 gives the last entry, read 256
// gives entry 0 and read 257 entry 1 again.
TEST(AckRandomTable, AutomaticReadersKeepTheirOwnCountersFromEntryOne)
{
    for (unsigned i = 1; i <= 300; i++)
        ASSERT_EQ(_ackGetEasyRndIntegerAuto(), kTable[i & 255]) << i;
    // The float reader has not moved: it starts at entry 1 too.
    for (unsigned i = 1; i <= 260; i++)
        ASSERT_EQ(_ackGetEasyRndFloatAuto(), kTable[i & 255] / 256.0f) << i;
    // This is integer read 301, and 301 & 255 = 45, so entry 45 (101) is due. Had the 260 float
    // reads moved the same counter, a different entry would come back.
    EXPECT_EQ(_ackGetEasyRndIntegerAuto(), kTable[301 & 255]);
}

TEST(AckMomLib, ClampKinds)
{
    // Kind 0 leaves the value alone, kind 1 stops it at the nearer bound and kind 2 wraps it by
    // the width of the range: -13 in [0, 10] becomes -13 + 2 x 10 = 7. The upper bound itself is
    // not wrapped, so 15 in [5, 15] stays 15, and a range of width zero gives its bound.
    struct Case {
        float v, lo, hi;
        int kind;
        float expect;
    } cases[] = {
        {-1, 0, 10, 2, 9},  {12, 0, 10, 2, 2},  {5, 0, 10, 3, 5},   {5, 0, 10, 2, 5},   {-13, 0, 10, 2, 7},
        {27, 5, 15, 2, 7},  {15, 5, 15, 2, 15}, {-1, 0, 10, 1, 0},  {12, 0, 10, 1, 10}, {4, 0, 10, 1, 4},
        {-50, 0, 10, 0, -50}, {3, 4, 4, 2, 4},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(_ackClampF32(c.v, c.lo, c.hi, static_cast<_ACK_CLAMP>(c.kind)), c.expect)
            << c.v << " in [" << c.lo << ", " << c.hi << "] kind " << c.kind;
}

TEST(AckMomLib, ColourClips)
{
    SpColorReal c;
    c.r = 1.5f, c.g = -0.2f, c.b = 0.5f, c.a = 1.0f;
    // This clip holds the channels to [0, 1], while the one further down allows negatives as far
    // as -1.
    _ackColorRealClipUnderZero(&c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, 0.0f);
    EXPECT_EQ(c.b, 0.5f);
    EXPECT_EQ(c.a, 1.0f);
    c.r = 1.5f, c.g = -1.2f, c.b = -0.5f, c.a = 0.9f;
    _ackColorRealClip(&c);
    EXPECT_EQ(c.r, 1.0f);
    EXPECT_EQ(c.g, -1.0f);
    EXPECT_EQ(c.b, -0.5f);
    EXPECT_EQ(c.a, 0.9f);
}

TEST(AckMomLib, SinValueTurnsTimeIntoAngleByThePeriod)
{
    // A full turn is 65536 units and the phase uses the same scale. For period 4 and t = 1 the
    // angle is 65536 / 4 = 16384, a quarter turn, so the result is 2 x 1 + 1 = 3.
    struct Case {
        unsigned period;
        int phase;
        float amplitude, offset;
        unsigned t;
        float expect;
    } cases[] = {
        {4, 0, 2, 1, 1, 3},            // a quarter turn
        {4, 0, 2, 1, 3, -1},           // three quarters
        {4, 0, 2, 1, 6, 1},            // 1.5 turns: sin of the half turn is 0, leaving the offset
        {8, 16384, 1, 0, 0, 1},        // phase alone
        {8, -16384, 1, 0, 0, -1},      // negative phase keeps its sign through the remainder
        {4, 0, 5, 2, 65537, 7},        // t x 65536 wraps at 32 bits: 65537 x 65536 = 65536 (mod 2^32)
        {0, 16384, 2, 1, 123, 3},      // no period: the angle stays at the phase
    };
    for (const Case& c : cases)
        EXPECT_NEAR(_ackSinValue(c.period, c.phase, c.amplitude, c.offset, c.t), c.expect, 1e-5f)
            << c.period << " " << c.phase << " " << c.t;
}

TEST(AckMomLib, VectorToRotationTruncatesTheArcTangents)
{
    // Angles are again 65536 to the turn. For (1, 1, 1) the pitch is about 35.264 degrees, or
    // 6419.7 units, and the expected -6419 shows that the fraction is dropped, not rounded.
    struct Case {
        float x, y, z;
        int rx, ry;
    } cases[] = {
        {1, 0, 0, 0, 16384}, {0, 1, 0, -16384, 0}, {0, 0, -1, 0, 32768}, {1, 1, 1, -6419, 8192}, {-3, -4, 0, 9672, -16384},
    };
    for (const Case& c : cases) {
        SpRotation r;
        // Starts z at a nonzero value so that the final check proves the function writes it.
        r.z = 99;
        _ackVectorToRotation(&r, c.x, c.y, c.z);
        EXPECT_EQ(r.x, c.rx) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(r.y, c.ry) << c.x << " " << c.y << " " << c.z;
        EXPECT_EQ(r.z, 0);
    }
}

TEST(AckMomLib, BlendTypesOtherThanFourToSixBecomeThree)
{
    const unsigned in[] = {0, 1, 3, 4, 5, 6, 7, 255, 0xFFFFFFFFu};
    const unsigned out[] = {3, 3, 3, 4, 5, 6, 3, 3, 3};
    for (size_t i = 0; i < sizeof in / sizeof in[0]; i++)
        EXPECT_EQ(_ackConvertBlendType(in[i]), out[i]) << in[i];
}

}  // namespace
