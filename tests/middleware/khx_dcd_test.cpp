/*
 * Checks KHX decoding from the bottom up: the allocation, grouping and scale factor tables, then
 * the synthesis filter alone, then a whole frame decoder. Streams built by the khxtest writer go
 * into a memory or ring joint, a bit reader draws on that joint, and the decoder is given the
 * reader with KHXDCD_SetBsr. A frame is read by KHXDCD_DecodeFrmHdr and then by twelve calls of
 * KHXDCD_DecodeData, which give 96 samples each. KHXDCD_DecodeHeader reads the KDX header that may
 * stand before the frames.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "middleware/kdx/khx_dcd.h"
#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/khx_writer.h"

namespace {

using khxtest::Frame;

// Compares the decoder's table with values worked out separately by the khxtest helpers. Entry 0
// of a subband carries the width of its allocation field, and the entries from 1 up describe the
// quantizers. A sample is base + step x code, so three levels give step 2/3 and base -2/3, and
// codes 0, 1, 2 become -2/3, 0, 2/3.
TEST(KhxAtbl, FieldWidthsLevelsStepAndBaseFollowTheLowRateTable)
{
    const KHXDCD_ATBL* t = nullptr;
    EXPECT_EQ(30, KHXCMN_SetAlcInfTbl(0, &t));
    ASSERT_EQ(&khxdcd_atbl, t);
    EXPECT_EQ(0, KHXCMN_SetAlcInfTbl(1, &t));
    EXPECT_EQ(nullptr, t);
    for (int sb = 0; sb < 32; sb++) {
        const int nbal = khxtest::Nbal(sb);
        EXPECT_EQ(nbal, khxdcd_atbl.sb[sb][0].nbit) << sb;
        // A subband with an allocation field of 0 bits has no quantizers to compare: 1 << 0 is 1,
        // so the loop body is skipped.
        for (int c = 1; c < (1 << nbal); c++) {
            const KHXDCD_ALC& a = khxdcd_atbl.sb[sb][c];
            const int l = khxtest::Levels(sb, c);
            bool grouped = false;
            const int bits = khxtest::CodeBits(l, &grouped);
            EXPECT_EQ(l, a.nlevel) << sb << " " << c;
            EXPECT_EQ(bits, a.nbit) << sb << " " << c;
            // Counts the code words per granule: one word that packs three samples, or three
            // separate codes.
            EXPECT_EQ(grouped ? 1 : 3, a.group) << sb << " " << c;
            EXPECT_FLOAT_EQ(2.0f / l, a.step);
            EXPECT_FLOAT_EQ(-(float)(l - 1) / l, a.base);
        }
    }
    // Literal values back up the loop, since a mistake shared by the table and the helpers would
    // pass there unnoticed.
    EXPECT_EQ(3, khxdcd_atbl.sb[0][1].nlevel);
    EXPECT_EQ(16383, khxdcd_atbl.sb[3][15].nlevel);
    EXPECT_EQ(15, khxdcd_atbl.sb[3][15].cls);
    EXPECT_EQ(127, khxdcd_atbl.sb[10][7].nlevel);
    EXPECT_EQ(9, khxdcd_atbl.sb[29][3].nlevel);
}

TEST(KhxAtbl, GroupedCodeWordsSplitIntoThreeSamples)
{
    // A code word is a number whose base is the level count, with the first sample as the lowest
    // digit: 26 = 2 + 2 x 3 + 2 x 9.
    EXPECT_EQ(2, khx_stbl3[26][0]);
    EXPECT_EQ(2, khx_stbl3[26][1]);
    EXPECT_EQ(2, khx_stbl3[26][2]);
    // 7 = 1 + 2 x 3: samples 1, 2, 0.
    EXPECT_EQ(1, khx_stbl3[7][0]);
    EXPECT_EQ(2, khx_stbl3[7][1]);
    EXPECT_EQ(0, khx_stbl3[7][2]);
    // Rebuilding the word from its digits proves every entry in use: 124 = 4 + 5 x 4 + 25 x 4 is
    // the largest of the 125.
    for (int w = 0; w < 125; w++)
        EXPECT_EQ(w, khx_stbl5[w][0] + 5 * khx_stbl5[w][1] + 25 * khx_stbl5[w][2]);
    // The same check for nine levels, up to 728 = 8 + 9 x 8 + 81 x 8.
    for (int w = 0; w < 729; w++)
        EXPECT_EQ(w, khx_stbl9[w][0] + 9 * khx_stbl9[w][1] + 81 * khx_stbl9[w][2]);
}

// Index i stands for 2 x 2^(-i/3), so three steps halve the multiplier: index 0 gives 2, index 3
// gives 1 and index 6 gives 0.5.
TEST(KhxAtbl, ScaleFactorMultipliers)
{
    KHXDCD_Init();
    EXPECT_EQ(2.0f, KHXCMN_GetMultiple(0));
    EXPECT_EQ(1.0f, KHXCMN_GetMultiple(3));
    EXPECT_EQ(0.5f, KHXCMN_GetMultiple(6));
    EXPECT_NEAR(std::pow(2.0, -1.0 / 3.0) * 2.0, KHXCMN_GetMultiple(1), 1e-6);
    // The last index does not follow the formula, which would give 2^-20, about 1e-6. It has to be
    // practically zero.
    EXPECT_LT(KHXCMN_GetMultiple(63), 1e-19f);
    KHXDCD_Finish();
}

// Gives each filter test its own work area. The 8 spare bytes let a test pass area_ + 1 with the
// full size and still stay inside the array.
class KhxSbf : public testing::Test {
protected:
    void SetUp() override { KHXSBF_Init(); }
    void TearDown() override { KHXSBF_Finish(); }
    alignas(8) uint8_t area_[KHXSBF_WORK_SIZE + 8];
};

TEST_F(KhxSbf, RingOffsetMovesBack64PerCall)
{
    KHXSBF_HANDLE h = KHXSBF_Create(area_, KHXSBF_WORK_SIZE);
    ASSERT_NE(nullptr, h);
    // The offset starts at 64 and drops by 64 per call within a ring of 1024 positions: 64, 0,
    // then -64, which wraps to 960. Channel 1 stays at 64 because only channel 0 is synthesized.
    EXPECT_EQ(64, KHXSBF_GetRingOfst(h, 0));
    float s[32] = {};
    int16_t out[32];
    KHXSBF_Synthesize(h, s, 0, out);
    EXPECT_EQ(0, KHXSBF_GetRingOfst(h, 0));
    KHXSBF_Synthesize(h, s, 0, out);
    EXPECT_EQ(960, KHXSBF_GetRingOfst(h, 0));
    EXPECT_EQ(64, KHXSBF_GetRingOfst(h, 1));
    // One byte too few is refused, and so is a full-sized area that starts off alignment.
    EXPECT_EQ(nullptr, KHXSBF_Create(area_, KHXSBF_WORK_SIZE - 1));
    EXPECT_EQ(nullptr, KHXSBF_Create(area_ + 1, KHXSBF_WORK_SIZE));
}

// Analysis followed by synthesis gives the input back 481 samples later.
TEST_F(KhxSbf, SynthesisInvertsTheStandardAnalysis)
{
    KHXSBF_HANDLE h = KHXSBF_Create(area_, KHXSBF_WORK_SIZE);
    khxtest::Analysis an;
    // The amplitudes add up to at most 0.9, so the signal stays below full scale and clipping
    // cannot add to the measured error.
    const int n = 32 * 48;
    std::vector<double> x(n);
    for (int i = 0; i < n; i++)
        x[i] = 0.4 * std::sin(0.05 * i) + 0.3 * std::sin(1.3 * i) + 0.2 * std::sin(2.9 * i);
    std::vector<int16_t> y(n);
    for (int b = 0; b < n / 32; b++) {
        double s[32];
        an.Step(&x[b * 32], s);
        float f[32];
        for (int k = 0; k < 32; k++)
            f[k] = (float)s[k];
        KHXSBF_Synthesize(h, f, 0, &y[b * 32]);
    }
    double sig = 0, err = 0;
    // Starting at 600 skips the 481 samples of delay and the filter's start-up, and keeps t - 481
    // from going negative. Rounding to 16 bits alone limits the ratio to roughly 93 dB for this
    // signal, so 80 dB leaves some room for float arithmetic.
    for (int t = 600; t < n; t++) {
        const double ref = x[t - 481] * 32768.0;
        sig += ref * ref;
        err += (y[t] - ref) * (y[t] - ref);
    }
    EXPECT_GT(10 * std::log10(sig / err), 80.0);
}

TEST_F(KhxSbf, OutputClipsAtSixteenBits)
{
    KHXSBF_HANDLE h = KHXSBF_Create(area_, KHXSBF_WORK_SIZE);
    // Subband values far above the normal range of about 1 force overflow. Flipping the sign of
    // band 0 on each call varies the output, and the two flags record that both limits, 32767 and
    // -32768, were reached exactly instead of wrapping round.
    float s[32];
    for (int k = 0; k < 32; k++)
        s[k] = 1000.0f;
    int16_t out[32];
    bool hi = false, lo = false;
    for (int i = 0; i < 20; i++) {
        s[0] = i & 1 ? 1000.0f : -1000.0f;
        KHXSBF_Synthesize(h, s, 0, out);
        for (int16_t v : out) {
            hi |= v == 32767;
            lo |= v == -32768;
        }
    }
    EXPECT_TRUE(hi);
    EXPECT_TRUE(lo);
}

// A frame decoder reading a byte vector through a memory joint.
class KhxDcd : public testing::Test {
protected:
    void SetUp() override
    {
        SJMEM_Init();
        SJRBF_Init();
        KHXBSR_Init();
        KHXDCD_Init();
    }
    void TearDown() override
    {
        // The reader and the decoder go before the joint they draw on, and the Finish calls run in
        // the reverse order of the Init calls.
        KHXBSR_Destroy(bsr_);
        KHXDCD_Destroy(dcd_);
        // The joint may be of the memory or the ring kind, so it is destroyed through its own
        // table. The pointer is still null in a test that opened nothing, and must not be followed
        // then.
        if (sj_ != nullptr)
            sj_->vtbl->Destroy(sj_);
        KHXDCD_Finish();
        KHXBSR_Finish();
        SJRBF_Finish();
        SJMEM_Finish();
    }
    // Copies the bytes into data_ first, so that the pointer given to the joint stays valid for
    // the whole test even when the argument is a temporary.
    void Open(const std::vector<uint8_t>& bytes)
    {
        data_ = bytes;
        sj_ = SJMEM_Create((char*)data_.data(), (int32_t)data_.size());
        Attach();
    }
    // A ring joint that the test fills piece by piece.
    void OpenRing()
    {
        sj_ = SJRBF_Create(ring_, sizeof(ring_), 0);
        Attach();
    }
    // Expects sj_ to be set already. The work area is a vector of 64-bit words for the sake of
    // alignment, hence the factor 8 that turns its length into bytes.
    void Attach()
    {
        bsr_ = KHXBSR_Create(sj_, bsrArea_, sizeof(bsrArea_));
        dcd_ = KHXDCD_Create(dcdArea_.data(), (int32_t)(dcdArea_.size() * 8));
        ASSERT_NE(nullptr, dcd_);
        KHXDCD_SetBsr(dcd_, bsr_);
    }
    // Puts bytes from up to, but not including, to into the joint. The ring needs room for the
    // whole piece, because a partial write leaves pos short of to and fails.
    void Feed(const std::vector<uint8_t>& b, size_t from, size_t to)
    {
        size_t pos = from;
        khxtest::FeedBytes(sj_, b, &pos, to - from);
        ASSERT_EQ(to, pos);
    }
    // Writes the frames one after another through a single bit writer, with nothing else put
    // between them.
    static std::vector<uint8_t> Frames(const std::vector<Frame>& f)
    {
        khxtest::BitWriter w;
        for (const Frame& x : f)
            khxtest::WriteFrame(w, x);
        return w.Data();
    }

    std::vector<uint8_t> data_;
    char ring_[4096];
    SJ_HANDLE sj_ = nullptr;
    alignas(8) uint8_t bsrArea_[KHXBSR_WORK_SIZE];
    std::vector<uint64_t> dcdArea_ = std::vector<uint64_t>(KHXDCD_WORK_SIZE / 8 + 1);
    KHXBSR_HANDLE bsr_ = nullptr;
    KHXDCD_HANDLE dcd_ = nullptr;
};

TEST_F(KhxDcd, WorkAreaBelow7140BytesAfterRoundingIsRefused)
{
    // The object must fit the space set aside for it at the front of the work area, or it would
    // run into what follows.
    static_assert(sizeof(KHXDCD_OBJ) <= (size_t)KHXDCD_OBJ_SIZE);
    std::vector<uint64_t> a(KHXDCD_WORK_SIZE / 8 + 1);
    EXPECT_NE(nullptr, KHXDCD_Create(a.data(), KHXDCD_WORK_SIZE));
    EXPECT_EQ(nullptr, KHXDCD_Create(a.data(), KHXDCD_WORK_SIZE - 1));
    // Rounding an address that is 1 above a multiple of 8 costs 7 bytes. WORK_SIZE is then 7 too
    // small, and WORK_SIZE + 7 is just enough.
    EXPECT_EQ(nullptr, KHXDCD_Create((uint8_t*)a.data() + 1, KHXDCD_WORK_SIZE));
    KHXDCD_HANDLE h = KHXDCD_Create((uint8_t*)a.data() + 1, KHXDCD_WORK_SIZE + 7);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(0u, (uintptr_t)h % 8);
    EXPECT_EQ(0u, (uintptr_t)KHXDCD_GetSmplBuf(h) % 32);
    EXPECT_EQ(0, KHXDCD_GetNumChan(h));
}

TEST_F(KhxDcd, ThreeLevelCodeWord26GivesTwoTwoTwo)
{
    Frame f;
    f.alloc[0] = 1;
    // Selection 2 sends one scale factor index for all three parts of the frame, so only scf[0]
    // needs a value.
    f.scfsi[0] = 2;
    f.scf[0][0] = 3;  // multiplier 1.0
    for (int g = 0; g < 12; g++)
        for (int s = 0; s < 3; s++)
            f.code[g][s][0] = 2;
    Open(Frames({f}));
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    EXPECT_EQ(1, KHXDCD_GetNumChan(dcd_));
    EXPECT_EQ(22050, KHXDCD_GetSfreq(dcd_));
    // Only subband 0 is coded. Its three samples have 3 x 3 x 3 = 27 combinations, which fit one
    // 5-bit word.
    EXPECT_EQ(5, KHXDCD_GetGrnBits(dcd_));
    int16_t out[96];
    ASSERT_EQ(96, KHXDCD_DecodeData(dcd_, out));
    // The buffer holds three rows of 32 subbands, so sample p of subband sb is at p * 32 + sb.
    const float* s = KHXDCD_GetSmplBuf(dcd_);
    for (int p = 0; p < 3; p++) {
        // -2/3 + 2/3 x 2: code 2 of three levels.
        EXPECT_NEAR(2.0 / 3.0, s[p * 32 + 0], 1e-6);
        for (int sb = 1; sb < 32; sb++)
            EXPECT_EQ(0.0f, s[p * 32 + sb]);
    }
}

TEST_F(KhxDcd, ScaleFactorSelectionsShareIndicesAcrossParts)
{
    Frame f;
    // Row n shows what selection n can express: 0 sends three indices, 1 shares the first between
    // parts 0 and 1, 2 uses one throughout, and 3 shares the second between parts 1 and 2.
    const int sel[4][3] = {{10, 20, 30}, {10, 10, 30}, {10, 10, 10}, {10, 30, 30}};
    for (int sb = 0; sb < 4; sb++) {
        f.alloc[sb] = 15;  // 16383 levels, three separate 14-bit codes
        f.scfsi[sb] = sb;
        for (int p = 0; p < 3; p++)
            f.scf[p][sb] = sel[sb][p];
        // The top code gives -16382/16383 + 2/16383 x 16382 = 16382/16383, close to 1, so each
        // sample practically shows its multiplier.
        for (int g = 0; g < 12; g++)
            for (int s = 0; s < 3; s++)
                f.code[g][s][sb] = 16382;
    }
    Open(Frames({f}));
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    int16_t out[96];
    for (int g = 0; g < 12; g++) {
        ASSERT_EQ(96, KHXDCD_DecodeData(dcd_, out)) << g;
        const float* s = KHXDCD_GetSmplBuf(dcd_);
        for (int sb = 0; sb < 4; sb++) {
            // Each part covers four granules. Granule 5 is in part 1, where subband 1 still uses
            // index 10 and subband 3 already uses 30. The tolerance is scaled by the multiplier
            // because the multipliers differ by a factor of about 100.
            const double m = khxtest::Multiple(sel[sb][g / 4]);
            EXPECT_NEAR(m * 16382.0 / 16383.0, s[sb], 1e-5 * m) << g << " " << sb;
        }
    }
    // The frame is used up after twelve granules, so a thirteenth call gives 0 samples.
    EXPECT_EQ(0, KHXDCD_DecodeData(dcd_, out));
    EXPECT_EQ(1, KHXDCD_IsEof(dcd_));
}

TEST_F(KhxDcd, StereoModeHeaderIsRejectedAndTheNextSyncFound)
{
    Frame bad, good;
    bad.hdr.mode = 0;
    good.alloc[0] = 1;
    Open(Frames({bad, good}));
    EXPECT_EQ(KHXDCD_FRM_NONE, KHXDCD_DecodeFrmHdr(dcd_));
    // Just the 32 header bits of the rejected frame have been consumed. The next call searches on
    // from there and must find the second frame, whose 5 bits per granule identify it.
    EXPECT_EQ(32u, KHXBSR_Tell(bsr_));
    EXPECT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    EXPECT_EQ(5, KHXDCD_GetGrnBits(dcd_));
}

TEST_F(KhxDcd, LayerOneAndThreeFramesAreSkipped)
{
    Frame l1, l3, good;
    l1.hdr.layer = 1;
    l3.hdr.layer = 3;
    l1.alloc[0] = l3.alloc[0] = 7;
    good.alloc[2] = 2;
    Open(Frames({l1, l3, good}));
    // Skipping may take several calls, each ending without a frame. The limit of 10 keeps a
    // decoder that finds nothing from looping for ever.
    int r = KHXDCD_FRM_NONE;
    for (int i = 0; i < 10 && r != KHXDCD_FRM_OK; i++)
        r = KHXDCD_DecodeFrmHdr(dcd_);
    ASSERT_EQ(KHXDCD_FRM_OK, r);
    EXPECT_EQ(7, KHXDCD_GetGrnBits(dcd_));
}

TEST_F(KhxDcd, SamplingRateFromTheFrameWithoutAKdxHeader)
{
    Frame f;
    f.hdr.version = 1;
    f.hdr.sfreq = 0;
    Frame g;
    g.hdr.sfreq = 2;
    Open(Frames({f, g}));
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    EXPECT_EQ(44100, KHXDCD_GetSfreq(dcd_));
    int16_t out[96];
    // Reads the frame to its end, where DecodeData stops returning 96, so that the next header
    // call starts at the second frame. The rate has to follow each frame's own header.
    while (KHXDCD_DecodeData(dcd_, out) == 96) {
    }
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    EXPECT_EQ(16000, KHXDCD_GetSfreq(dcd_));
    EXPECT_EQ(KHXDCD_FRM_NONE, KHXDCD_DecodeFrmHdr(dcd_));
}

TEST_F(KhxDcd, EndCodeAtAByteBoundaryEndsTheFrames)
{
    Frame f;
    f.alloc[5] = 3;
    std::vector<uint8_t> b = Frames({f});
    const std::vector<uint8_t> e = khxtest::EndCode();
    b.insert(b.end(), e.begin(), e.end());
    Open(b);
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    int16_t out[96];
    // All twelve granules are read first, which leaves the reader exactly at the end code.
    for (int g = 0; g < 12; g++)
        ASSERT_EQ(96, KHXDCD_DecodeData(dcd_, out));
    EXPECT_EQ(KHXDCD_FRM_END, KHXDCD_DecodeFrmHdr(dcd_));
}

// A frame whose bits arrive piece by piece is read once they are all in; the
// bits that came early are not lost.
TEST_F(KhxDcd, FrameHeaderArrivingInPiecesWaitsWithoutLosingBits)
{
    Frame f;
    for (int sb = 0; sb < 30; sb++) {
        // Thirty coded subbands with three indices each make the part before the samples as long
        // as this quantizer allows.
        f.alloc[sb] = 1;
        f.scf[0][sb] = f.scf[1][sb] = f.scf[2][sb] = 3 + sb;
    }
    const std::vector<uint8_t> b = Frames({f});
    OpenRing();
    size_t pos = 0;
    int r = KHXDCD_FRM_NONE;
    // Three bytes arrive per call, so the frame's 707 leading bits need 30 calls. The position
    // checked below is right only if the calls that had to wait neither lost bits nor counted them
    // twice.
    while (r != KHXDCD_FRM_OK && pos < b.size()) {
        const size_t to = std::min(b.size(), pos + 3);
        Feed(b, pos, to);
        pos = to;
        r = KHXDCD_DecodeFrmHdr(dcd_);
    }
    ASSERT_EQ(KHXDCD_FRM_OK, r);
    // Header and allocation are 107 bits; 60 selection bits and 90 indices follow.
    EXPECT_EQ(32u + 75u + 60u + 540u, KHXBSR_Tell(bsr_));
    // Each subband contributes one 5-bit word that packs three samples of three levels.
    EXPECT_EQ(30 * 5, KHXDCD_GetGrnBits(dcd_));
    Feed(b, pos, b.size());
    int16_t out[96];
    ASSERT_EQ(96, KHXDCD_DecodeData(dcd_, out));
    const float* s = KHXDCD_GetSmplBuf(dcd_);
    // The codes were left at 0, the lowest level, -2/3. Subband 29 has index 3 + 29 = 32.
    EXPECT_NEAR(-2.0 / 3.0 * khxtest::Multiple(3 + 29), s[29], 1e-6);
}

std::vector<uint8_t> KdxHeaderBytes(const kdxtest::Header& h) { return kdxtest::WriteHeader(h); }

TEST_F(KhxDcd, KdxHeaderGivesChannelsRateTotalAndPlayParameters)
{
    kdxtest::Header h = khxtest::KhxHeader(24000, 5000, 2);
    kdxtest::PlayPrm p0, p1;
    // A value is sent together with a switch, sw[i] for value[i]. Only the first channel's set
    // carries the volume, the direct level and the effect value checked below.
    p0.a = 1;
    p0.b = 200;
    p0.sw[0] = 1;
    p0.value[0] = 77;
    p0.sw[1] = 1;
    p0.value[1] = 12;
    p0.sw[3] = 1;
    p0.value[3] = 0xF0;  // -16 >> 3
    p1.sw[3] = 0;
    h.playprm = {p0, p1};
    Open(KdxHeaderBytes(h));
    // Before the header has been decoded, pan and volume read as 0.
    EXPECT_EQ(0, KHXDCD_GetOutPan(dcd_, 0));
    EXPECT_EQ(0, KHXDCD_GetOutVol(dcd_));
    ASSERT_EQ(KHXDCD_DONE, KHXDCD_DecodeHeader(dcd_));
    EXPECT_EQ(2, KHXDCD_GetNumChan(dcd_));
    EXPECT_EQ(24000, KHXDCD_GetSfreq(dcd_));
    EXPECT_EQ(0, KHXDCD_GetTotalNumSmpl(dcd_));  // no frame yet
    EXPECT_EQ(200, KHXDCD_GetOutVol(dcd_));
    EXPECT_EQ(77, KHXDCD_GetDrctLvl(dcd_));
    int32_t fx1 = 0, fx2 = 0;
    KHXDCD_GetFx(dcd_, &fx1, &fx2);
    EXPECT_EQ(12, fx1);
    EXPECT_EQ(-45, fx2);
    // The byte 0xF0 is taken as signed: -16 >> 3 = -2. The second channel has this switch off and
    // is expected at 15.
    EXPECT_EQ(-2, KHXDCD_GetOutPan(dcd_, 0));
    EXPECT_EQ(15, KHXDCD_GetOutPan(dcd_, 1));
    EXPECT_EQ(16, KHXDCD_GetOutBps(dcd_));
    EXPECT_EQ(1152, KHXDCD_GetNumFrmSmpl(dcd_));
}

TEST_F(KhxDcd, KdxHeaderArrivingInPiecesWaits)
{
    const std::vector<uint8_t> b = KdxHeaderBytes(khxtest::KhxHeader(22050, 1152));
    OpenRing();
    // Three bytes stop in the middle of the length field in bytes 2 and 3. Twenty bytes include
    // the length but not yet the whole header, so both calls must wait rather than fail.
    Feed(b, 0, 3);
    EXPECT_EQ(KHXDCD_WAIT, KHXDCD_DecodeHeader(dcd_));
    Feed(b, 3, 20);
    EXPECT_EQ(KHXDCD_WAIT, KHXDCD_DecodeHeader(dcd_));
    Feed(b, 20, b.size());
    EXPECT_EQ(KHXDCD_DONE, KHXDCD_DecodeHeader(dcd_));
    EXPECT_EQ(1, KHXDCD_GetNumChan(dcd_));
}

TEST_F(KhxDcd, BadKdxHeadersAreRefused)
{
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    kdxtest::Header longHdr = khxtest::KhxHeader(22050, 1152);
    longHdr.pad = 500;  // N + 4 above 512
    kdxtest::Header threeCh = khxtest::KhxHeader(22050, 1152, 3);
    std::vector<uint8_t> noMagic = KdxHeaderBytes(khxtest::KhxHeader(22050, 1152));
    noMagic[1] = 0x01;
    std::vector<uint8_t> shortN = KdxHeaderBytes(khxtest::KhxHeader(22050, 1152));
    // Sets the header offset in bytes 2 and 3 to 10.
    shortN[2] = 0;
    shortN[3] = 10;
    const Case cases[] = {{"longer than 512 bytes", KdxHeaderBytes(longHdr)},
                          {"three channels", KdxHeaderBytes(threeCh)},
                          {"no header magic", noMagic},
                          {"header offset too small", shortN}};
    for (const Case& c : cases) {
        // Each case needs fresh objects. TearDown has to run before the pointers are cleared,
        // since it destroys the previous case's objects through them.
        TearDown();
        SetUp();
        sj_ = nullptr;
        bsr_ = nullptr;
        dcd_ = nullptr;
        Open(c.bytes);
        EXPECT_EQ(KHXDCD_ERR, KHXDCD_DecodeHeader(dcd_)) << c.what;
        // The second call checks that the error persists and the decoder does not try again
        // further on.
        EXPECT_EQ(KHXDCD_ERR, KHXDCD_DecodeHeader(dcd_)) << c.what;
        // A refused header may use up 4 bytes plus 512 at most, which is 4128 bits.
        EXPECT_LE(KHXBSR_Tell(bsr_), 4u * 8u + 8u * 512u) << c.what;
    }
}

TEST_F(KhxDcd, ResetForgetsTheFrameAndHeader)
{
    Frame f;
    f.alloc[0] = 3;
    Open(Frames({f}));
    ASSERT_EQ(KHXDCD_FRM_OK, KHXDCD_DecodeFrmHdr(dcd_));
    // Twelve granules are still unread here, so the change of IsEof to 1 comes from the reset
    // alone.
    EXPECT_EQ(0, KHXDCD_IsEof(dcd_));
    KHXDCD_Reset(dcd_);
    EXPECT_EQ(1, KHXDCD_IsEof(dcd_));
    EXPECT_EQ(0, KHXDCD_GetNumChan(dcd_));
    int16_t out[96];
    EXPECT_EQ(0, KHXDCD_DecodeData(dcd_, out));
    EXPECT_EQ(64, KHXSBF_GetRingOfst(dcd_->sbf, 0));
}

}  // namespace
