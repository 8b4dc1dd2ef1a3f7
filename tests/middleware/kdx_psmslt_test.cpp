/*
 * Drives a rate-converting slot between two ring joints and, separately, the table of work
 * buffers. The fixture starts the joint, slot and buffer layers, links one slot to both rings, and
 * lets each test push samples, run a pass and count what comes out. Limits, pausing, rate changes
 * and counters are judged by those counts. The work buffer test runs without the fixture and does
 * its own start and finish.
 */
#include <gtest/gtest.h>

#include <vector>

#include "middleware/kdx/psm_slt.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"

namespace {

using Pcm = std::vector<int16_t>;

// A slot between a source ring and a 4096-byte ring, as an output channel
// builds it.
class PsmSltTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SJRBF_Init();
        PSMSLT_Init();
        PSMTBF_Init();
        in = SJRBF_Create(inBuf.data(), (int32_t)inBuf.size(), 0);
        out = SJRBF_Create(outBuf.data(), (int32_t)outBuf.size(), 0);
        slot = PSMSLT_Create();
        ASSERT_NE(slot, nullptr);
        PSMSLT_SetInSj(slot, in);
        PSMSLT_SetOutSj(slot, out);
    }
    void TearDown() override
    {
        // The slot still points at both rings, so it goes before them. The guards are checked
        // after the last possible write.
        PSMSLT_Destroy(slot);
        SJRBF_Destroy(in);
        SJRBF_Destroy(out);
        EXPECT_TRUE(outBuf.guardsIntact());
        PSMTBF_Finish();
        PSMSLT_Finish();
        SJRBF_Finish();
    }
    // Feeds n samples and runs one pass; returns the samples produced.
    size_t passOn(size_t n)
    {
        Pcm src(n, 1000);
        size_t pos = 0;
        PcmPush(in, src, &pos);
        PSMSLT_ExecHndl(slot);
        Pcm got;
        // Draining here gives the next pass an empty output ring, so a small result cannot come
        // from lack of room.
        PcmDrain(out, &got);
        return got.size();
    }

    GuardedBuf inBuf{16384};
    // 4096 bytes hold 2048 samples, as many as the largest pass produces.
    GuardedBuf outBuf{4096};
    SJ_HANDLE in = nullptr, out = nullptr;
    PSMSLT_HANDLE slot = nullptr;
};

TEST_F(PsmSltTest, CreatedSlotCopiesAt48000WithinItsPassLimits)
{
    PSMSLT_Start(slot);
    EXPECT_EQ(passOn(31), 0u);        // below the 32-sample minimum
    // The 31 samples from before are still waiting, so 4031 are available and 1983 stay behind.
    EXPECT_EQ(passOn(4000), 2048u);   // the 2048-sample maximum
    EXPECT_EQ(PSMSLT_GetTransSample(slot), 2048);
}

TEST_F(PsmSltTest, SlotPausedBeforeStartConvertsOnlyWhenUnpaused)
{
    PSMSLT_SetPause(slot, 1);
    // A start during a pause is remembered but converts nothing; lifting the pause below is
    // enough, with no second start.
    PSMSLT_Start(slot);
    EXPECT_EQ(PSMSLT_IsConverting(slot), 0);
    EXPECT_EQ(passOn(100), 0u);
    PSMSLT_SetPause(slot, 0);
    EXPECT_EQ(PSMSLT_IsConverting(slot), 1);
    // Nothing new is pushed, so these 100 samples are the ones the paused slot left in the ring.
    EXPECT_EQ(passOn(0), 100u);
    PSMSLT_SetPause(slot, 1);
    EXPECT_EQ(PSMSLT_GetPause(slot), 1);
    EXPECT_EQ(PSMSLT_IsConverting(slot), 0);
    PSMSLT_Stop(slot);
    EXPECT_EQ(PSMSLT_IsConverting(slot), 0);
}

TEST_F(PsmSltTest, NegativeRateChangesNothingAndARunningConverterKeepsItsRate)
{
    PSMSLT_SetSfreq(slot, 24000);
    PSMSLT_SetSfreq(slot, -1);
    PSMSLT_Start(slot);
    // 100 samples at 24000 Hz become 200 at 48000 Hz, which shows that the -1 did not replace the
    // earlier rate.
    EXPECT_EQ(passOn(100), 200u);
    // Refused while converting; a stop and start still converts twofold.
    PSMSLT_SetSfreq(slot, 12000);
    PSMSLT_Stop(slot);
    PSMSLT_Start(slot);
    EXPECT_EQ(passOn(100), 200u);
    // Set while stopped, the new rate takes effect at the next start.
    PSMSLT_Stop(slot);
    PSMSLT_SetSfreq(slot, 12000);
    PSMSLT_Start(slot);
    EXPECT_EQ(passOn(100), 400u);
}

TEST_F(PsmSltTest, TransferredCountRestartsAtEveryStart)
{
    PSMSLT_Start(slot);
    passOn(500);
    EXPECT_EQ(PSMSLT_GetTransSample(slot), 500);
    // Starting again without a stop is allowed and clears the count.
    PSMSLT_Start(slot);
    EXPECT_EQ(PSMSLT_GetTransSample(slot), 0);
    passOn(300);
    EXPECT_EQ(PSMSLT_GetTransSample(slot), 300);
    EXPECT_EQ(PSMSLT_GetOutSample(slot), 300);
}

TEST_F(PsmSltTest, ServerRunsOnlyStartedSlots)
{
    Pcm src(200, 7);
    size_t pos = 0;
    PcmPush(in, src, &pos);
    PSMSLT_ExecServer();
    EXPECT_EQ(SJRBF_GetNumData(out, SJ_LIN_DATA), 0);
    PSMSLT_Start(slot);
    PSMSLT_ExecServer();
    // The joint counts bytes: 200 samples copied one to one are 400 bytes.
    EXPECT_EQ(SJRBF_GetNumData(out, SJ_LIN_DATA), 400);
}

TEST_F(PsmSltTest, ThirtyThirdSlotIsRefused)
{
    std::vector<PSMSLT_HANDLE> more;
    // Counts from 1 because the fixture's slot already takes one entry.
    for (int i = 1; i < PSMSLT_MAX_OBJ; i++)
        more.push_back(PSMSLT_Create());
    for (PSMSLT_HANDLE s : more)
        EXPECT_NE(s, nullptr);
    EXPECT_EQ(PSMSLT_Create(), nullptr);
    for (PSMSLT_HANDLE s : more)
        PSMSLT_Destroy(s);
    PSMSLT_HANDLE again = PSMSLT_Create();
    EXPECT_NE(again, nullptr);
    PSMSLT_Destroy(again);
}

TEST(PsmTbf, BuffersComeFromTheWorkAreaAndTheThirtyThirdIsRefused)
{
    PSMTBF_Init();
    PSMTBF_HANDLE early = PSMTBF_Create();
    ASSERT_NE(early, nullptr);
    // A buffer entry can be taken before there is a work area; it has no memory until one is
    // accepted.
    EXPECT_EQ(PSMTBF_GetBuf(early), nullptr);
    std::vector<char> work(32 * 4096);
    // 32 buffers of 4096 bytes need 131072 bytes. One byte less refuses the whole area rather than
    // handing out 31 buffers.
    PSMTBF_ReinitBuf(32, work.data(), 32 * 4096 - 1);  // too short: refused
    EXPECT_EQ(PSMTBF_GetBuf(early), nullptr);
    PSMTBF_ReinitBuf(33, work.data(), 33 * 4096);      // more than the table: refused
    EXPECT_EQ(PSMTBF_GetBuf(early), nullptr);
    PSMTBF_ReinitBuf(32, work.data(), 32 * 4096);
    EXPECT_EQ(PSMTBF_GetBuf(early), work.data());
    std::vector<PSMTBF_HANDLE> all{early};
    for (int i = 1; i < PSMTBF_MAX_OBJ; i++) {
        all.push_back(PSMTBF_Create());
        ASSERT_NE(all.back(), nullptr);
        // Each entry's place in the area follows from its index; entry 3, for example, starts at
        // byte 12288.
        EXPECT_EQ(PSMTBF_GetBuf(all.back()), work.data() + i * 4096);
    }
    EXPECT_EQ(PSMTBF_Create(), nullptr);
    PSMTBF_Destroy(all[3]);
    // The table was full, so the entry just freed is the one that can be given out.
    EXPECT_EQ(PSMTBF_Create(), all[3]);
    // A smaller work area leaves no entry pointing into the old one.
    std::vector<char> small(2 * 4096);
    PSMTBF_ReinitBuf(2, small.data(), 2 * 4096);
    EXPECT_EQ(PSMTBF_GetBuf(all[1]), small.data() + 4096);
    EXPECT_EQ(PSMTBF_GetBuf(all[2]), nullptr);
    PSMTBF_Finish();
}

}  // namespace
