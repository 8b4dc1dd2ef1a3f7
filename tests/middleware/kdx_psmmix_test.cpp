/*
 * Checks the six-output PCM mixer by pushing 16-bit samples into tap rings, running one mixing
 * pass by hand and reading the output rings back. The fixture builds fresh rings and a started
 * mixer for every test, so a test only has to route taps, feed them, call PSMMIX_ExecHndl and
 * compare. Sample values cover gain, rounding and clipping, while byte counts left in the rings
 * show what a pass consumed, wrote or left alone. The last tests cover the tap tables, the gain
 * setters and the rule of a single mixer.
 */
#include <gtest/gtest.h>

#include <vector>

#include "middleware/kdx/psm_mix.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;

// The mixer over six 8192-byte output rings (4096 extra) and a few
// 4096-byte tap rings, as the output chain builds them.
class PsmMixTest : public ::testing::Test {
protected:
    static constexpr int kTaps = 3;
    void SetUp() override
    {
        SJRBF_Init();
        PSMMIX_Init();
        for (int o = 0; o < PSMMIX_NUM_OUT; o++)
            outs[o] = SJRBF_Create(outBufs[o].data(), 8192, 4096);
        for (int t = 0; t < kTaps; t++)
            taps[t] = SJRBF_Create(tapBufs[t].data(), 4096, 0);
        mix = PSMMIX_Create(0, 2, outs);
        ASSERT_NE(mix, nullptr);
        PSMMIX_Start(mix);
    }
    // The mixer goes before the rings it was given, and the library shuts down last. The guards
    // are checked once nothing can write to the output buffers any more.
    void TearDown() override
    {
        PSMMIX_Destroy(mix);
        for (SJ_HANDLE sj : outs)
            SJRBF_Destroy(sj);
        for (SJ_HANDLE sj : taps)
            SJRBF_Destroy(sj);
        for (GuardedBuf& b : outBufs)
            EXPECT_TRUE(b.guardsIntact());
        PSMMIX_Finish();
        SJRBF_Finish();
    }
    // A tap routed to the outputs with one volume and per-output send levels.
    int32_t route(int t, int32_t vol, std::vector<float> sends)
    {
        // The tap number returned here addresses the gains, and it can differ from t, which only
        // picks the ring. sends is read without a bounds check, so it must hold six levels.
        int32_t n = PSMMIX_AllocTap(mix, taps[t]);
        for (int o = 0; o < PSMMIX_NUM_OUT; o++) {
            PSMMIX_SetVol(mix, n, o, vol);
            PSMMIX_SetSendLevel(mix, n, o, sends[(size_t)o]);
        }
        return n;
    }
    void feed(int t, const Pcm& v)
    {
        size_t pos = 0;
        PcmPush(taps[t], v, &pos);
    }
    Pcm drain(int o)
    {
        Pcm got;
        PcmDrain(outs[o], &got);
        return got;
    }
    // Counts bytes, not samples: a whole block of 1024 samples reads as 2048.
    int32_t data(SJ_HANDLE sj) { return SJRBF_GetNumData(sj, SJ_LIN_DATA); }

    std::vector<GuardedBuf> outBufs = std::vector<GuardedBuf>(PSMMIX_NUM_OUT, GuardedBuf(8192 + 4096));
    std::vector<GuardedBuf> tapBufs = std::vector<GuardedBuf>(kTaps, GuardedBuf(4096));
    SJ_HANDLE outs[PSMMIX_NUM_OUT] = {};
    SJ_HANDLE taps[kTaps] = {};
    PSMMIX_HANDLE mix = nullptr;
};

// The values stay in 16 bits only for starts up to -5084, since the last sample is start + 1023 x
// 37 = start + 37851. From -20000 the ramp ends at 17851, so it crosses zero and never clips.
Pcm Ramp(int16_t start)
{
    Pcm v(PSMMIX_BLOCK_SMPL);
    for (size_t i = 0; i < v.size(); i++)
        v[i] = (int16_t)(start + (int)i * 37);
    return v;
}

TEST_F(PsmMixTest, FullLevelPassesATapUnchangedToItsOutputOnly)
{
    route(0, 255, {1.0f, 0, 0, 0, 0, 0});
    Pcm block = Ramp(-20000);
    feed(0, block);
    PSMMIX_ExecHndl(mix);
    EXPECT_EQ(drain(0), block);
    // Outputs with a zero send level still receive a full block of zeros, which keeps all six
    // advancing together.
    for (int o = 1; o < PSMMIX_NUM_OUT; o++)
        EXPECT_EQ(drain(o), Pcm(PSMMIX_BLOCK_SMPL, 0)) << o;
    EXPECT_EQ(data(taps[0]), 0);
}

// One row: the volume and send level to set, the sample value fed as a whole block, and the value
// expected back.
struct GainCase {
    int32_t vol;
    float send;
    int16_t in;
    int16_t out;
};

TEST_F(PsmMixTest, GainIsSendTimesVolumeTruncated)
{
    const GainCase cases[] = {
        {255, 0.5f, 1000, 496},    // g = 127: (127 x 1000) >> 8
        {64, 1.0f, -5, -2},        // a quarter, rounding down
        {128, 1.0f, -5, -3},       // a half, rounding down
        {100, 1.0f, -5, -2},       // (100 x -5) >> 8
        {255, 1.0f, -32768, -32767},
        {0, 1.0f, 12345, 0},
        {255, 0.0f, 12345, 0},
        {300, 2.0f, 4321, 4321},   // both clamped to full level
    };
    // A single tap serves all rows; its gain on output 0 is changed between passes.
    int32_t n = route(0, 0, {0, 0, 0, 0, 0, 0});
    for (const GainCase& c : cases) {
        SCOPED_TRACE(c.vol);
        PSMMIX_SetVol(mix, n, 0, c.vol);
        PSMMIX_SetSendLevel(mix, n, 0, c.send);
        feed(0, Pcm(PSMMIX_BLOCK_SMPL, c.in));
        PSMMIX_ExecHndl(mix);
        EXPECT_EQ(drain(0), Pcm(PSMMIX_BLOCK_SMPL, c.out));
        // Without this the unused outputs would fill up: each pass adds 2048 bytes, so an
        // 8192-byte ring is full after four rows and the fifth pass would wait.
        for (int o = 1; o < PSMMIX_NUM_OUT; o++)
            drain(o);
    }
}

TEST_F(PsmMixTest, SumsClipToPlusMinus32767)
{
    // Output 0 sums taps 0 and 1, output 1 all three, and output 2 taps 0 and 2. Tap 2 at volume
    // 128 adds (128 x 1000) >> 8 = 500.
    route(0, 255, {1, 1, 1, 0, 0, 0});
    route(1, 255, {1, 1, 0, 0, 0, 0});
    route(2, 128, {0, 1, 1, 0, 0, 0});
    Pcm a(PSMMIX_BLOCK_SMPL), b(PSMMIX_BLOCK_SMPL), c(PSMMIX_BLOCK_SMPL, 1000);
    for (size_t i = 0; i < a.size(); i++) {
        a[i] = i % 2 ? 30000 : -30000;
        b[i] = i % 2 ? 30000 : -30000;
    }
    feed(0, a);
    feed(1, b);
    feed(2, c);
    PSMMIX_ExecHndl(mix);
    Pcm o0 = drain(0), o1 = drain(1), o2 = drain(2);
    ASSERT_EQ(o0.size(), (size_t)PSMMIX_BLOCK_SMPL);
    EXPECT_EQ(o0[0], -32767);
    EXPECT_EQ(o0[1], 32767);
    EXPECT_EQ(o1[0], -32767);   // -60000 + 500
    EXPECT_EQ(o1[1], 32767);
    EXPECT_EQ(o2[0], -30000 + 500);
    EXPECT_EQ(o2[1], 30000 + 500);
}

TEST_F(PsmMixTest, TapWithoutAWholeBlockSitsOut)
{
    route(0, 255, {1, 0, 0, 0, 0, 0});
    route(1, 255, {1, 0, 0, 0, 0, 0});
    feed(0, Pcm(PSMMIX_BLOCK_SMPL, 100));
    // One sample short of a block, so the tap is skipped and keeps its bytes; the single sample
    // fed later completes the block.
    feed(1, Pcm(PSMMIX_BLOCK_SMPL - 1, 50));   // 2046 bytes
    PSMMIX_ExecHndl(mix);
    EXPECT_EQ(drain(0), Pcm(PSMMIX_BLOCK_SMPL, 100));
    EXPECT_EQ(data(taps[1]), 2046);
    feed(1, Pcm(1, 50));
    PSMMIX_ExecHndl(mix);
    EXPECT_EQ(drain(0), Pcm(PSMMIX_BLOCK_SMPL, 50));
}

// Silence needs no whole block of room: 64 free bytes are filled to the brim, while 40 take
// nothing. The tap's 10 samples stay queued as 20 bytes.
TEST_F(PsmMixTest, WithoutAnyWholeBlockOutputsWithRoomGetSilence)
{
    route(0, 255, {1, 1, 1, 1, 1, 1});
    feed(0, Pcm(10, 9));
    // Output 3 has 40 free bytes, output 5 exactly 64.
    SJ_CHUNK ck;
    // Taking free space and putting it back as data fills the ring without writing samples.
    SJRBF_GetChunk(outs[3], SJ_LIN_FREE, 8192 - 40, &ck);
    SJRBF_PutChunk(outs[3], SJ_LIN_DATA, &ck);
    SJRBF_GetChunk(outs[5], SJ_LIN_FREE, 8192 - 64, &ck);
    SJRBF_PutChunk(outs[5], SJ_LIN_DATA, &ck);
    PSMMIX_ExecHndl(mix);
    for (int o : {0, 1, 2, 4})
        EXPECT_EQ(drain(o), Pcm(PSMMIX_BLOCK_SMPL, 0)) << o;
    EXPECT_EQ(data(outs[3]), 8192 - 40);
    EXPECT_EQ(data(outs[5]), 8192);
    EXPECT_EQ(data(taps[0]), 20);
}

TEST_F(PsmMixTest, FullOutputsMakeThePassWaitWithNothingLost)
{
    route(0, 255, {1, 1, 1, 1, 1, 1});
    feed(0, Pcm(PSMMIX_BLOCK_SMPL, 3));
    SJ_CHUNK ck;
    // Leaves 2046 bytes free, one sample less than a block. That one output holds back the whole
    // pass, so the tap keeps its block and the other five get nothing.
    SJRBF_GetChunk(outs[4], SJ_LIN_FREE, 8192 - 2046, &ck);
    SJRBF_PutChunk(outs[4], SJ_LIN_DATA, &ck);
    PSMMIX_ExecHndl(mix);
    EXPECT_EQ(data(taps[0]), 2048);
    for (int o : {0, 1, 2, 3, 5})
        EXPECT_EQ(data(outs[o]), 0) << o;
    EXPECT_EQ(data(outs[4]), 8192 - 2046);
    // The full free count shows that no space on output 0 stays claimed after the abandoned pass.
    EXPECT_EQ(SJRBF_GetNumData(outs[0], SJ_LIN_FREE), 8192);
}

TEST_F(PsmMixTest, StoppedMixerDoesNothing)
{
    route(0, 255, {1, 0, 0, 0, 0, 0});
    feed(0, Pcm(PSMMIX_BLOCK_SMPL, 3));
    PSMMIX_Stop(mix);
    PSMMIX_ExecHndl(mix);
    EXPECT_EQ(data(outs[0]), 0);
    EXPECT_EQ(data(taps[0]), 2048);
}

TEST_F(PsmMixTest, TapTablesHoldThirtyTwoNormalAndSixExternalTaps)
{
    for (int i = 0; i < PSMMIX_NUM_TAP; i++)
        EXPECT_EQ(PSMMIX_AllocTap(mix, taps[0]), i);
    EXPECT_EQ(PSMMIX_AllocTap(mix, taps[0]), -1);
    for (int i = 0; i < PSMMIX_NUM_TAP_EXT; i++)
        EXPECT_EQ(PSMMIX_AllocTapExt(mix, taps[1]), PSMMIX_NUM_TAP + i);
    EXPECT_EQ(PSMMIX_AllocTapExt(mix, taps[1]), -1);
    EXPECT_EQ(PSMMIX_AllocTap(mix, nullptr), -1);
    EXPECT_EQ(PSMMIX_AllocTap(nullptr, taps[0]), -1);
    EXPECT_EQ(mix->ntap, PSMMIX_MAX_TAP);
    // Freeing the same slot twice lowers the count only once, from 38 to 37, and the next
    // allocation reuses the gap at 7.
    PSMMIX_FreeTap(mix, 7);
    PSMMIX_FreeTap(mix, 7);
    EXPECT_EQ(mix->ntap, PSMMIX_MAX_TAP - 1);
    EXPECT_EQ(PSMMIX_AllocTap(mix, taps[0]), 7);
}

// The setters return tap x 6 + output, so tap 3 with output 2 gives 20. They work here although no
// tap has been allocated.
TEST_F(PsmMixTest, GainSettersClampAndNumberTapOutputPairs)
{
    EXPECT_EQ(PSMMIX_SetVol(mix, 3, 2, 999), 3 * 6 + 2);
    EXPECT_EQ(PSMMIX_SetVol(mix, 3, 4, -5), 3 * 6 + 4);
    EXPECT_EQ(PSMMIX_SetSendLevel(mix, 37, 5, -1.0f), 37 * 6 + 5);
    EXPECT_EQ(PSMMIX_SetSendLevel(mix, 3, 2, 0.25f), 3 * 6 + 2);
    EXPECT_EQ(PSMMIX_SetVol(mix, 38, 0, 1), -1);
    EXPECT_EQ(PSMMIX_SetVol(mix, 0, 6, 1), -1);
    EXPECT_EQ(PSMMIX_SetSendLevel(mix, -1, 0, 1.0f), 0);
    int32_t vols[6] = {};
    float levels[6] = {};
    // Takes no mixer handle, yet returns the gains set through mix above.
    PSMMIX_GetVolumeAndSendLevel(3, vols, levels, 0, 6);
    EXPECT_EQ(vols[2], 255);
    EXPECT_EQ(vols[4], 0);
    EXPECT_FLOAT_EQ(levels[2], 0.25f);
    int32_t nt = 0, no = 0;
    PSMMIX_GetBufferNum(&nt, &no);
    EXPECT_EQ(nt, 38);
    EXPECT_EQ(no, 6);
}

TEST_F(PsmMixTest, OnlyOneMixerAndItNeedsSixJoints)
{
    EXPECT_EQ(PSMMIX_Create(0, 2, outs), nullptr);
    PSMMIX_Destroy(mix);
    // A null in the last place is enough to refuse creation.
    SJ_HANDLE five[PSMMIX_NUM_OUT] = {outs[0], outs[1], outs[2], outs[3], outs[4], nullptr};
    EXPECT_EQ(PSMMIX_Create(0, 2, five), nullptr);
    EXPECT_EQ(PSMMIX_Create(0, 2, nullptr), nullptr);
    // Succeeds because the destroy above freed the only place and the refused calls did not take
    // it. It also gives TearDown a live mixer to destroy.
    mix = PSMMIX_Create(0, 2, outs);
    EXPECT_NE(mix, nullptr);
    EXPECT_EQ(PSMMIX_GetCoreNo(mix), 0);
}

}  // namespace
