/*
 * Checks the 4-bit ADPCM decoders and the handle layer that runs them as jobs. Hand-made blocks
 * with small numbers pin down the bit layout, rounding, clipping and end code, while encoded
 * signals exercise long runs. Expected samples come from the writer's own prediction step, either
 * through Model or as the encoder's reconstruction, so the integer decoders are compared bit for
 * bit; the float decoders only have to stay within a computed bound. The handle tests follow one
 * cycle: enter a job, start it, execute it, then reset before the next entry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "middleware/kdx/kdx_xpnd.h"
#include "tests/middleware/kdx_writer.h"

namespace {

const int16_t kC1 = 7334, kC2 = -3283;  // 500 Hz at 44100 Hz

// One 18-byte block: scale word and 16 data bytes (the rest zero).
std::vector<uint8_t> Block(uint16_t word, std::initializer_list<uint8_t> data = {})
{
    // The braces may hold at most 16 data bytes; the copy loop has no bound check, and a longer
    // list would write past the vector.
    std::vector<uint8_t> b(18, 0);
    b[0] = (uint8_t)(word >> 8);
    b[1] = (uint8_t)word;
    size_t i = 2;
    for (uint8_t d : data)
        b[i++] = d;
    return b;
}

std::vector<uint8_t> Concat(std::initializer_list<std::vector<uint8_t>> blocks)
{
    std::vector<uint8_t> v;
    for (const auto& b : blocks)
        v.insert(v.end(), b.begin(), b.end());
    return v;
}

// The decoder's output for given blocks of one channel, from the writer's
// independent model of the prediction.
std::vector<int16_t> Model(const std::vector<uint8_t>& in, int nblk, int32_t c1, int32_t c2, int32_t s1,
                           int32_t s2)
{
    // The end code is not recognised here, so nblk may count audio blocks only. The history
    // arrives by value and runs on from block to block, as it does within one decoder call.
    std::vector<int16_t> out;
    for (int b = 0; b < nblk; b++) {
        const uint8_t* p = &in[b * 18];
        // The low 13 bits plus one give a scale from 1 to 8192, so a zero word still lets the
        // nibbles through.
        const int32_t scale = ((p[0] << 8 | p[1]) & 0x1FFF) + 1;
        for (int i = 0; i < 16; i++) {
            for (int half = 0; half < 2; half++) {
                int32_t n = half == 0 ? p[2 + i] >> 4 : p[2 + i] & 15;
                // Nibbles 8 to 15 stand for -8 to -1, for example 0xD is 13 - 16 = -3.
                if (n >= 8)
                    n -= 16;
                out.push_back((int16_t)kdxtest::PredictStep(n, scale, c1, c2, s1, s2));
            }
        }
    }
    return out;
}

TEST(KdxXpnd, CoefficientsFor500HzMatchTheTable)
{
    const struct {
        int32_t rate;
        int16_t c1, c2;
    } cases[] = {{44100, 7334, -3283}, {48000, 7400, -3342}, {32000, 7034, -3020}, {24000, 6687, -2729},
                 {22050, 6569, -2634}, {16000, 6048, -2232}, {11025, 5287, -1706}};
    for (const auto& c : cases) {
        int16_t c1 = 0, c2 = 0;
        KDX_GetCoefficient(500, c.rate, &c1, &c2);
        EXPECT_EQ(c.c1, c1) << c.rate;
        EXPECT_EQ(c.c2, c2) << c.rate;
    }
}

TEST(KdxXpnd, CoefficientsOfDegenerateRatesAreDefined)
{
    // Both start at 1, so the zeros expected below must have been written by the call.
    int16_t c1 = 1, c2 = 1;
    KDX_GetCoefficient(500, 0, &c1, &c2);
    EXPECT_EQ(0, c1);
    EXPECT_EQ(0, c2);
    // In units of 4096 the pair is 2 and -1, which extends a straight line: s1 = 10 and s2 = 8
    // predict 2 * 10 - 8 = 12.
    KDX_GetCoefficient(0, 44100, &c1, &c2);  // no filtering: s1 and s2 predict fully
    EXPECT_EQ(8192, c1);
    EXPECT_EQ(-4096, c2);
}

TEST(KdxXpnd, ScaleWordKeepsOnlyItsLow13BitsAndHighNibbleComesFirst)
{
    // The last three rows carry the mask and the plus one: 0x7FFF & 0x1FFF is 0x1FFF, giving 8192,
    // and 0x2002 keeps only 2, giving 3.
    const struct {
        uint16_t word;
        int32_t scale;
    } cases[] = {{0x0000, 1}, {0x1FFF, 8192}, {0x7FFF, 8192}, {0x0FFF, 4096}, {0x2002, 3}};
    for (const auto& c : cases) {
        // The bytes split into 3, -3, 1, -1, -8 and 7, which covers both ends of the nibble range.
        // The coefficients passed below are zero, so every sample is just nibble times scale.
        std::vector<uint8_t> in = Block(c.word, {0x3D, 0x1F, 0x87});
        std::vector<int16_t> out(32, 0x5555);
        int16_t hist[2] = {0, 0};
        ASSERT_EQ(1, KDX_DecodeMono4(in.data(), 1, out.data(), hist, 0, 0));
        // Only the larger scales need the clip: at 8192 the nibble 7 gives 57344 and -8 gives
        // -65536, both outside 16 bits, while 3 gives 24576 and fits.
        auto clip = [](int32_t v) { return (int16_t)std::min(32767, std::max(-32768, v)); };
        EXPECT_EQ(clip(3 * c.scale), out[0]) << c.word;
        EXPECT_EQ(clip(-3 * c.scale), out[1]) << c.word;
        EXPECT_EQ(clip(1 * c.scale), out[2]) << c.word;
        EXPECT_EQ(clip(-1 * c.scale), out[3]) << c.word;
        EXPECT_EQ(clip(-8 * c.scale), out[4]) << c.word;
        EXPECT_EQ(clip(7 * c.scale), out[5]) << c.word;
        // The remaining nibbles are zero, so the 0x5555 fill must have been overwritten up to the
        // last sample.
        EXPECT_EQ(0, out[6]);
        EXPECT_EQ(0, out[31]);
    }
}

TEST(KdxXpnd, PredictionRoundsTowardMinusInfinity)
{
    // Word 3 means scale 4, and 0x2E alternates +2 and -2, so small steps of +8 and -8 ride on a
    // decaying prediction.
    std::vector<uint8_t> in = Block(0x0003, {0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x2E, 0x71, 0x90});
    std::vector<int16_t> out(32);
    int16_t hist[2] = {1000, -500};
    ASSERT_EQ(1, KDX_DecodeMono4(in.data(), 1, out.data(), hist, kC1, kC2));
    // floor((7334 * 1000 + 3283 * 500) / 4096) + 2 * 4
    EXPECT_EQ(2199, out[0]);
    EXPECT_EQ(Model(in, 1, kC1, kC2, 1000, -500), out);
    // A decoder history array holds the newest sample first and the one before it second.
    EXPECT_EQ(out[31], hist[0]);
    EXPECT_EQ(out[30], hist[1]);

    // Scale 1 with zero nibbles adds nothing, which leaves the bare prediction and its rounding
    // visible in the first sample.
    std::vector<uint8_t> zero = Block(0x0000);
    int16_t neg[2] = {-1000, 0};
    ASSERT_EQ(1, KDX_DecodeMono4(zero.data(), 1, out.data(), neg, kC1, kC2));
    EXPECT_EQ(-1791, out[0]);  // -1790.53 rounds down, not toward zero
}

TEST(KdxXpnd, SamplesAreClippedBeforeTheyBecomeHistory)
{
    // With coefficients 4096 and 0 each prediction is the previous sample. The third sample tells
    // the two orders apart: from a clipped 32767, adding -8 * 8192 gives -32769, clipped to
    // -32768; from an unclipped 114688 it would be 49152, clipped to 32767.
    std::vector<uint8_t> in = Block(0x1FFF, {0x77, 0x88});
    std::vector<int16_t> out(32);
    int16_t hist[2] = {0, 0};
    ASSERT_EQ(1, KDX_DecodeMono4(in.data(), 1, out.data(), hist, 4096, 0));
    const int16_t expect[] = {32767, 32767, -32768, -32768, -32768, -32768};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(expect[i], out[i]) << i;
    EXPECT_EQ(-32768, hist[0]);
    EXPECT_EQ(-32768, hist[1]);
}

TEST(KdxXpnd, EndCodeStopsTheMonoJobAndLeavesTheHistory)
{
    // A footer of length 14 takes 4 + 14 = 18 bytes, exactly one block, so the block after it
    // stays aligned and would decode if the decoder ran on.
    std::vector<uint8_t> in = Concat({Block(0x0010, {0x12}), kdxtest::WriteFooter(14), Block(0x0010, {0x34})});
    std::vector<int16_t> out(96, 0x7777);
    int16_t hist[2] = {5, 6};
    // The end code is not counted in the result. The history keeps its starting 5 and 6 even
    // though one block was decoded, so a stopped call does not hand on the state it reached.
    EXPECT_EQ(1, KDX_DecodeMono4(in.data(), 3, out.data(), hist, kC1, kC2));
    EXPECT_EQ(5, hist[0]);
    EXPECT_EQ(6, hist[1]);
    EXPECT_EQ(Model(in, 1, kC1, kC2, 5, 6), std::vector<int16_t>(out.begin(), out.begin() + 32));
    for (int i = 32; i < 96; i++)
        ASSERT_EQ(0x7777, out[i]) << i;
}

TEST(KdxXpnd, StereoDecodesWholePairsOnly)
{
    std::vector<uint8_t> in;
    for (int b = 0; b < 5; b++) {
        // Each block gets its own scale, 2 to 6, and its own first byte, so a swapped or skipped
        // block changes the output.
        std::vector<uint8_t> blk = Block((uint16_t)(b + 1), {(uint8_t)(0x11 * b), 0x7F});
        in.insert(in.end(), blk.begin(), blk.end());
    }
    std::vector<int16_t> o0(96, 0x7777), o1(96, 0x7777);
    int16_t h0[2] = {0, 0}, h1[2] = {0, 0};
    // The result counts blocks of both channels, not pairs: two pairs give 4 and 64 samples per
    // channel. The fifth block has no partner and leaves sample 64 untouched.
    EXPECT_EQ(4, KDX_DecodeSte4(in.data(), 5, o0.data(), h0, o1.data(), h1, kC1, kC2));
    EXPECT_EQ(o0[63], h0[0]);
    EXPECT_EQ(o1[63], h1[0]);
    EXPECT_EQ(0x7777, o0[64]);
    EXPECT_EQ(0x7777, o1[64]);

    // Channel 0 takes the first block of each pair, channel 1 the second.
    std::vector<uint8_t> ch0 = Concat({std::vector<uint8_t>(in.begin(), in.begin() + 18),
                                       std::vector<uint8_t>(in.begin() + 36, in.begin() + 54)});
    std::vector<uint8_t> ch1 = Concat({std::vector<uint8_t>(in.begin() + 18, in.begin() + 36),
                                       std::vector<uint8_t>(in.begin() + 54, in.begin() + 72)});
    EXPECT_EQ(Model(ch0, 2, kC1, kC2, 0, 0), std::vector<int16_t>(o0.begin(), o0.begin() + 64));
    EXPECT_EQ(Model(ch1, 2, kC1, kC2, 0, 0), std::vector<int16_t>(o1.begin(), o1.begin() + 64));
}

TEST(KdxXpnd, StereoEndCodeInEitherBlockOfAPairStops)
{
    for (int which = 0; which < 2; which++) {
        std::vector<uint8_t> in = Concat({Block(1, {0x44}), Block(2, {0x55})});
        std::vector<uint8_t> end = kdxtest::WriteFooter(14);
        // The 18-byte footer replaces exactly the first or the second block of the only pair.
        std::copy(end.begin(), end.end(), in.begin() + 18 * which);
        std::vector<int16_t> o0(32, 0x7777), o1(32, 0x7777);
        int16_t h0[2] = {1, 2}, h1[2] = {3, 4};
        // Even when only the second block is the end code, the first must not be decoded: nothing
        // is written for either channel and both histories stay as they were.
        EXPECT_EQ(0, KDX_DecodeSte4AsSte(in.data(), 2, o0.data(), h0, o1.data(), h1, kC1, kC2));
        EXPECT_EQ(1, h0[0]);
        EXPECT_EQ(4, h1[1]);
        EXPECT_EQ(0x7777, o0[0]);
        EXPECT_EQ(0x7777, o1[0]);
    }
}

TEST(KdxXpnd, MonoMixIsSevenTenthsOfTheSumTruncatedAndClipped)
{
    // With zero coefficients every sample is n * scale.
    std::vector<uint8_t> in = Concat(
        {Block(0x1FFF, {0x7D}), Block(0x1FFF, {0x70}), Block(0x0000, {0xD1}), Block(0x0000, {0x00})});
    std::vector<int16_t> l(64), r(64), m0(64), m1(64);
    // Each decoder call gets its own zeroed histories, so the stereo and the mixed run start from
    // the same state and can be compared sample by sample.
    int16_t h0[2] = {0, 0}, h1[2] = {0, 0}, g0[2] = {0, 0}, g1[2] = {0, 0};
    ASSERT_EQ(4, KDX_DecodeSte4AsSte(in.data(), 4, l.data(), h0, r.data(), h1, 0, 0));
    ASSERT_EQ(4, KDX_DecodeSte4AsMono(in.data(), 4, m0.data(), g0, m1.data(), g1, 0, 0));
    EXPECT_EQ(32767, m0[0]);   // 7 * (32767 + 32767) / 10 clipped
    EXPECT_EQ(-17203, m0[1]);  // 7 * -24576 / 10
    EXPECT_EQ(-2, m0[32]);     // 7 * -3 / 10 truncated toward zero
    EXPECT_EQ(0, m0[33]);      // 7 * 1 / 10
    for (int i = 0; i < 64; i++) {
        // The product comes before the integer division, which truncates toward zero: -21 / 10 is
        // -2, where rounding down would give -3.
        const int32_t expect = std::min(32767, std::max(-32768, 7 * (l[i] + r[i]) / 10));
        EXPECT_EQ(expect, m0[i]) << i;
        EXPECT_EQ(expect, m1[i]) << i;
    }
    EXPECT_EQ(h0[0], g0[0]);  // each channel keeps its own history
    EXPECT_EQ(h1[0], g1[0]);

    // The switch routes the plain stereo call to the mix.
    KDX_SetDecodeSteAsMonoSw(1);
    std::vector<int16_t> s0(64), s1(64);
    int16_t k0[2] = {0, 0}, k1[2] = {0, 0};
    KDX_DecodeSte4(in.data(), 4, s0.data(), k0, s1.data(), k1, 0, 0);
    // The switch takes no handle and would stay on for later stereo calls, so it is turned off
    // before the results are compared.
    KDX_SetDecodeSteAsMonoSw(0);
    EXPECT_EQ(m0, s0);
    EXPECT_EQ(m1, s1);
}

// Sum of |h| of the prediction filter's impulse response: how far a per-sample
// rounding difference in [0, 1) can move the output.
double RoundingGain(int16_t c1, int16_t c2)
{
    // The coefficients are in units of 4096, so these are the real filter factors.
    double a1 = c1 / 4096.0, a2 = c2 / 4096.0, y1 = 0, y2 = 0, sum = 0;
    // The response dies out long before 5000 steps for the pair used here. The sum comes to about
    // 4096 / (4096 - 7334 + 3283) = 91.
    for (int n = 0; n < 5000; n++) {
        double y = (n == 0 ? 1.0 : 0.0) + a1 * y1 + a2 * y2;
        sum += std::fabs(y);
        y2 = y1;
        y1 = y;
    }
    return sum;
}

// Test signals with the signal-to-noise ratio their encoding must reach: the
// 4-bit coder follows a 1 kHz sine closely (about 54 dB) and a chirp up to
// 12 kHz, far above the 500 Hz predictor cutoff, much less well (about 24 dB).
struct Signal {
    const char* name;
    std::vector<int16_t> x;
    // Set about 4 dB under the ratio the coder reaches, so small changes in the encoder's choices
    // do not fail the test.
    double min_snr_db;
};

std::vector<Signal> TestSignals()
{
    // The order matters: the stereo tests use the first signal as channel 0 and the second as
    // channel 1. 8820 samples fill 275.6 blocks, so the encoder pads the 276th with zeros.
    return {{"sine 1 kHz", kdxtest::Sine(8820, 1000.0, 44100.0, 20000.0), 50.0},
            {"chirp 50 Hz - 12 kHz", kdxtest::Chirp(8820, 50.0, 12000.0, 44100.0, 16000.0), 20.0}};
}

TEST(KdxXpnd, EncodedSineAndChirpDecodeToTheEncodersReconstruction)
{
    for (const Signal& s : TestSignals()) {
        SCOPED_TRACE(s.name);
        kdxtest::Encoder enc(kC1, kC2);
        enc.SetHistory(0, 0, 0);
        kdxtest::Encoded e = enc.Encode(&s.x, 1);
        const int32_t nblk = (int32_t)(e.blocks.size() / 18);
        std::vector<int16_t> out(nblk * 32);
        int16_t hist[2] = {0, 0};
        ASSERT_EQ(nblk, KDX_DecodeMono4(e.blocks.data(), nblk, out.data(), hist, kC1, kC2));
        // Equality covers the padded tail as well. It only shows that encoder and decoder agree,
        // so the ratio below, taken over the original samples, checks that they agree on the right
        // signal.
        ASSERT_EQ(e.recon[0], out);
        EXPECT_GE(kdxtest::SnrDb(s.x, out.data(), s.x.size()), s.min_snr_db);
    }
}

TEST(KdxXpnd, StereoStreamDecodesBothChannelsExactly)
{
    std::vector<Signal> sig = TestSignals();
    std::vector<int16_t> ch[2] = {sig[0].x, sig[1].x};
    kdxtest::Encoder enc(kC1, kC2);
    // The two channels start from opposite histories, so using one channel's history for the other
    // would show. The decoder's arrays below must hold the same values.
    enc.SetHistory(0, 100, 50);
    enc.SetHistory(1, -100, -50);
    kdxtest::Encoded e = enc.Encode(ch, 2);
    const int32_t nblk = (int32_t)(e.blocks.size() / 18);
    // nblk counts the blocks of both channels, so each channel has nblk / 2 * 32 = nblk * 16
    // samples.
    std::vector<int16_t> o0(nblk * 16), o1(nblk * 16);
    int16_t h0[2] = {100, 50}, h1[2] = {-100, -50};
    ASSERT_EQ(nblk, KDX_DecodeSte4(e.blocks.data(), nblk, o0.data(), h0, o1.data(), h1, kC1, kC2));
    EXPECT_EQ(e.recon[0], o0);
    EXPECT_EQ(e.recon[1], o1);
    EXPECT_GE(kdxtest::SnrDb(ch[0], o0.data(), ch[0].size()), sig[0].min_snr_db);
    EXPECT_GE(kdxtest::SnrDb(ch[1], o1.data(), ch[1].size()), sig[1].min_snr_db);
}

TEST(KdxXpnd, FloatDecodersAgreeWithIntegerOnesWithinTheRoundingGain)
{
    // The gain of about 91 rounds up to 92, and one more step allows for turning the float result
    // into 16 bits, which makes the bound 93.
    const int32_t bound = (int32_t)std::ceil(RoundingGain(kC1, kC2)) + 1;
    std::vector<Signal> sig = TestSignals();
    std::vector<int16_t> ch[2] = {sig[0].x, sig[1].x};
    for (int i = 0; i < 2; i++)
        for (int16_t& v : ch[i])
            v = (int16_t)(v / 2);  // keep clear of clipping, which only the integer decoders do
    kdxtest::Encoder enc(kC1, kC2);
    kdxtest::Encoded e = enc.Encode(ch, 2);
    const int32_t nblk = (int32_t)(e.blocks.size() / 18);
    const size_t n = (size_t)nblk * 16;

    std::vector<int16_t> i0(n), i1(n), f0(n), f1(n);
    int16_t a0[2] = {0, 0}, a1[2] = {0, 0}, b0[2] = {0, 0}, b1[2] = {0, 0};
    ASSERT_EQ(nblk, KDX_DecodeSte4AsSte(e.blocks.data(), nblk, i0.data(), a0, i1.data(), a1, kC1, kC2));
    ASSERT_EQ(nblk, KDX_DecodeSteFloat(e.blocks.data(), nblk, f0.data(), b0, f1.data(), b1, kC1, kC2));
    int32_t worst = 0;
    for (size_t k = 0; k < n; k++) {
        worst = std::max(worst, std::abs(i0[k] - f0[k]));
        worst = std::max(worst, std::abs(i1[k] - f1[k]));
    }
    EXPECT_LE(worst, bound);
    EXPECT_GT(worst, 0);  // the two really round differently
    EXPECT_LE(std::abs(a0[0] - b0[0]), bound);

    // Mono: the first channel's blocks alone.
    std::vector<uint8_t> mono;
    // Blocks alternate between the channels, so every second one, from the first, forms a plain
    // mono stream.
    for (int32_t b = 0; b < nblk; b += 2)
        mono.insert(mono.end(), e.blocks.begin() + b * 18, e.blocks.begin() + b * 18 + 18);
    std::vector<int16_t> im(n), fm(n);
    int16_t hm[2] = {0, 0}, gm[2] = {0, 0};
    ASSERT_EQ(nblk / 2, KDX_DecodeMono4(mono.data(), nblk / 2, im.data(), hm, kC1, kC2));
    ASSERT_EQ(nblk / 2, KDX_DecodeMonoFloat(mono.data(), nblk / 2, fm.data(), gm, kC1, kC2));
    for (size_t k = 0; k < n; k++)
        ASSERT_LE(std::abs(im[k] - fm[k]), bound) << k;

    // The float mix: 0.7 times the two unrounded channels.
    std::vector<int16_t> im0(n), im1(n), fm0(n), fm1(n);
    int16_t c0[2] = {0, 0}, c1[2] = {0, 0}, d0[2] = {0, 0}, d1[2] = {0, 0};
    KDX_DecodeSte4AsMono(e.blocks.data(), nblk, im0.data(), c0, im1.data(), c1, kC1, kC2);
    KDX_DecodeSteFloatAsMono(e.blocks.data(), nblk, fm0.data(), d0, fm1.data(), d1, kC1, kC2);
    for (size_t k = 0; k < n; k++) {
        // Two channels, each off by up to the bound and weighted 0.7, add up to 1.4 * 93 = 130.2;
        // rounded up, plus one for the final rounding, that allows 132.
        ASSERT_LE(std::abs(im0[k] - fm0[k]), (int32_t)std::ceil(1.4 * bound) + 1) << k;
        ASSERT_EQ(fm0[k], fm1[k]);
    }
}

// Setting up and finishing around each test gives it a fresh handle table, which is why the tests
// can leave their handles undestroyed.
class KdxPd : public testing::Test {
protected:
    void SetUp() override { KDXPD_Init(); }
    void TearDown() override { KDXPD_Finish(); }
};

TEST_F(KdxPd, TableHoldsSixteenHandles)
{
    KDXPD_HANDLE h[KDXPD_MAX_OBJ];
    for (int i = 0; i < KDXPD_MAX_OBJ; i++) {
        h[i] = KDXPD_Create();
        ASSERT_NE(nullptr, h[i]);
        EXPECT_EQ(i, h[i]->index);
    }
    // With all slots taken, creation reports failure by a null handle.
    EXPECT_EQ(nullptr, KDXPD_Create());
    KDXPD_Destroy(h[5]);
    // Destroying a null handle must be harmless; the creation that follows still finds the slot
    // just freed.
    KDXPD_Destroy(nullptr);
    KDXPD_HANDLE again = KDXPD_Create();
    EXPECT_EQ(h[5], again);
    EXPECT_EQ(0, again->stat);
}

TEST_F(KdxPd, NewHandleDecodesWith44100CoefficientsUntilSetCoef)
{
    KDXPD_HANDLE h = KDXPD_Create();
    std::vector<uint8_t> in = Block(0x0040, {0x12, 0x34, 0x56, 0x78, 0x9A});
    // These arrays are indexed by channel, unlike the decoder's history arrays, which hold both
    // past samples of one channel. A mono job uses entry 0.
    const int16_t s1[2] = {300, 0}, s2[2] = {-200, 0};
    KDXPD_SetDly(h, s1, s2);
    std::vector<int16_t> out(32);
    ASSERT_EQ(1, KDXPD_EntryMono(h, in.data(), 1, out.data(), nullptr));
    KDXPD_Start(h);
    EXPECT_EQ(KDXPD_STAT_END, KDXPD_ExecHndl(h));
    EXPECT_EQ(1, KDXPD_GetNumBlk(h));
    EXPECT_EQ(Model(in, 1, 7334, -3283, 300, -200), out);

    // A finished job must be reset before the next entry, and the history is set again because the
    // first job moved it on.
    KDXPD_Reset(h);
    KDXPD_SetDly(h, s1, s2);
    // The rate comes first here and the cutoff second, the reverse of KDX_GetCoefficient.
    KDXPD_SetCoef(h, 48000, 500);
    ASSERT_EQ(1, KDXPD_EntryMono(h, in.data(), 1, out.data(), nullptr));
    KDXPD_Start(h);
    KDXPD_ExecHndl(h);
    EXPECT_EQ(Model(in, 1, 7400, -3342, 300, -200), out);
}

TEST_F(KdxPd, EntryIsRefusedUnlessIdle)
{
    KDXPD_HANDLE h = KDXPD_Create();
    std::vector<uint8_t> a = Block(1), b = Block(2);
    std::vector<int16_t> out(32), other(32);
    ASSERT_EQ(1, KDXPD_EntryMono(h, a.data(), 1, out.data(), nullptr));
    KDXPD_Start(h);
    EXPECT_EQ(KDXPD_STAT_START, KDXPD_GetStat(h));
    EXPECT_EQ(0, KDXPD_EntryMono(h, b.data(), 1, other.data(), nullptr));
    EXPECT_EQ(0, KDXPD_EntrySte(h, b.data(), 2, other.data(), other.data()));
    EXPECT_EQ(0, KDXPD_EntryPl2(h, b.data(), 1, other.data(), nullptr));
    // A refused entry must leave the job already entered as it was, input pointer included.
    EXPECT_EQ(a.data(), h->in);
    KDXPD_ExecHndl(h);
    EXPECT_EQ(0, KDXPD_EntryMono(h, b.data(), 1, other.data(), nullptr));  // done, not yet reset
    KDXPD_Reset(h);
    EXPECT_EQ(1, KDXPD_EntryMono(h, b.data(), 1, other.data(), nullptr));
}

TEST_F(KdxPd, ConsecutiveJobsContinueOneStreamAndStopClearsTheHistory)
{
    kdxtest::Encoder enc(kC1, kC2);
    std::vector<int16_t> x = kdxtest::Sine(32 * 6, 700.0, 44100.0, 9000.0);
    kdxtest::Encoded e = enc.Encode(&x, 1);
    KDXPD_HANDLE h = KDXPD_Create();
    std::vector<int16_t> out(32 * 6);
    for (int job = 0; job < 3; job++) {
        // Each job takes two blocks, 36 bytes in and 64 samples out. No history is set between
        // jobs, so the output matches only if Reset keeps it.
        ASSERT_EQ(1, KDXPD_EntryMono(h, &e.blocks[job * 36], 2, &out[job * 64], nullptr));
        KDXPD_Start(h);
        KDXPD_ExecHndl(h);
        KDXPD_Reset(h);
    }
    EXPECT_EQ(e.recon[0], out);
    int16_t s1[2], s2[2];
    KDXPD_GetDly(h, s1, s2);
    EXPECT_EQ(out[191], s1[0]);
    EXPECT_EQ(out[190], s2[0]);
    KDXPD_Stop(h);
    KDXPD_GetDly(h, s1, s2);
    // The OR is zero only if all four values are zero.
    EXPECT_EQ(0, s1[0] | s2[0] | s1[1] | s2[1]);
}

TEST_F(KdxPd, StereoJobOfFiveBlocksDecodesFour)
{
    KDXPD_HANDLE h = KDXPD_Create();
    std::vector<uint8_t> in;
    for (int b = 0; b < 5; b++) {
        std::vector<uint8_t> blk = Block(3, {0x21});
        in.insert(in.end(), blk.begin(), blk.end());
    }
    // Room for two whole pairs only, 64 samples per channel; decoding the odd fifth block would
    // write past these buffers.
    std::vector<int16_t> o0(64), o1(64);
    ASSERT_EQ(1, KDXPD_EntrySte(h, in.data(), 5, o0.data(), o1.data()));
    KDXPD_Start(h);
    KDXPD_ExecHndl(h);
    EXPECT_EQ(4, KDXPD_GetNumBlk(h));
    int16_t s1[2], s2[2];
    KDXPD_GetDly(h, s1, s2);
    EXPECT_EQ(o0[63], s1[0]);
    EXPECT_EQ(o1[63], s1[1]);
    EXPECT_EQ(o1[62], s2[1]);
}

TEST_F(KdxPd, ExecServerRunsEveryStartedHandle)
{
    KDXPD_HANDLE a = KDXPD_Create(), b = KDXPD_Create();
    std::vector<uint8_t> in = Block(7, {0x70});
    std::vector<int16_t> oa(32), ob(32);
    KDXPD_EntryMono(a, in.data(), 1, oa.data(), nullptr);
    KDXPD_EntryMono(b, in.data(), 1, ob.data(), nullptr);
    KDXPD_Start(a);
    KDXPD_Start(b);
    KDXPD_ExecServer();
    EXPECT_EQ(KDXPD_STAT_END, KDXPD_GetStat(a));
    EXPECT_EQ(KDXPD_STAT_END, KDXPD_GetStat(b));
    EXPECT_EQ(oa, ob);
    // Word 7 is scale 8, and a new handle has a zero history, so the first sample is 7 * 8 = 56.
    EXPECT_EQ(56, oa[0]);
}

}  // namespace
