/*
 * Tests a bit reader that draws its bytes from a stream joint: fields of 1 to 32 bits, running
 * dry, giving back a held chunk and searching for sync codes. The ring holds only 16 bytes, so
 * longer input goes in piece by piece between reads. Both libraries are initialised before the
 * joint and the reader are made, and the reader is destroyed before the joint it reads.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "middleware/kdx/khx_bsr.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/khx_writer.h"

namespace {

// A bit reader over a small ring joint, so that reads cross chunks and the
// ring's end.
class KhxBsr : public testing::Test {
protected:
    enum { RING = 16 };
    void SetUp() override
    {
        SJRBF_Init();
        KHXBSR_Init();
        sj_ = SJRBF_Create(ring_, RING, 0);
        h_ = KHXBSR_Create(sj_, area_, sizeof(area_));
        ASSERT_NE(nullptr, h_);
    }
    void TearDown() override
    {
        KHXBSR_Destroy(h_);
        SJRBF_Destroy(sj_);
        KHXBSR_Finish();
        SJRBF_Finish();
    }
    // pos moves on by what the ring took, so the call can be repeated until all bytes are in; max
    // caps one call.
    void Feed(const std::vector<uint8_t>& b, size_t* pos, size_t max = SIZE_MAX) { khxtest::FeedBytes(sj_, b, pos, max); }
    char ring_[RING];
    alignas(8) uint8_t area_[KHXBSR_WORK_SIZE];
    SJ_HANDLE sj_ = nullptr;
    KHXBSR_HANDLE h_ = nullptr;
};

TEST_F(KhxBsr, AreaBelow52BytesAfterRoundingIsRefused)
{
    alignas(8) uint8_t a[KHXBSR_WORK_SIZE + 8];
    EXPECT_EQ(nullptr, KHXBSR_Create(sj_, a, KHXBSR_WORK_SIZE - 1));
    // a is 8-byte aligned, so a + 1 is rounded up to a + 8 and 7 bytes are lost; the area has to
    // be that much larger.
    EXPECT_EQ(nullptr, KHXBSR_Create(sj_, a + 1, KHXBSR_WORK_SIZE));
    KHXBSR_HANDLE h = KHXBSR_Create(sj_, a + 1, KHXBSR_WORK_SIZE + 7);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(a + 8, (uint8_t*)h);
}

// Fields of many widths written by the test's bit writer come back as
// written, while the ring is refilled and wraps under the reader.
TEST_F(KhxBsr, FieldsComeBackMostSignificantFirstAcrossChunksAndWraps)
{
    khxtest::BitWriter w;
    std::vector<std::pair<uint32_t, int>> fields;
    uint32_t seed = 12345;
    for (int i = 0; i < 300; i++) {
        seed = seed * 1103515245u + 12345u;
        const int n = 1 + (int)((seed >> 8) % 32);
        // Width 32 needs its own mask because shifting a 32-bit 1 by 32 is undefined.
        const uint32_t v = (seed ^ (seed << 7)) & (n == 32 ? 0xFFFFFFFFu : (1u << n) - 1);
        fields.push_back({v, n});
        w.Put(v, n);
    }
    w.Align();
    const std::vector<uint8_t>& b = w.Data();
    size_t pos = 0;
    uint32_t bits = 0;
    for (size_t i = 0; i < fields.size(); i++) {
        // Refilled before each field: the widest takes 4 bytes and the ring has just 16.
        Feed(b, &pos);
        ASSERT_EQ(1, KHXBSR_IsDataAvailable(h_, fields[i].second)) << i;
        ASSERT_EQ(fields[i].first, KHXBSR_GetBitStm(h_, fields[i].second)) << i;
        bits += (uint32_t)fields[i].second;
        ASSERT_EQ(bits, KHXBSR_Tell(h_));
    }
    EXPECT_EQ(b.size(), pos);
    // Only padding in the last byte can be left, fewer than 8 bits. Asking for 8 sets the end flag
    // and leaves the whole ring free.
    EXPECT_EQ(0, KHXBSR_IsDataAvailable(h_, 8));
    KHXBSR_GetBitStm(h_, 8);
    EXPECT_EQ(1, KHXBSR_IsEos(h_));
    EXPECT_EQ(RING, SJRBF_GetNumData(sj_, SJ_LIN_FREE));
}

TEST_F(KhxBsr, ReadPastTheEndCountsTheRestAndGivesZero)
{
    size_t pos = 0;
    Feed({0xAB, 0xCD}, &pos);
    EXPECT_EQ(0xAu, KHXBSR_GetBitStm(h_, 4));
    // 12 bits are left and 16 are asked for: the result is 0 and the position goes to 16, the end,
    // not to 20.
    EXPECT_EQ(0u, KHXBSR_GetBitStm(h_, 16));
    EXPECT_EQ(16u, KHXBSR_Tell(h_));
    EXPECT_EQ(1, KHXBSR_IsEos(h_));
    EXPECT_EQ(0u, KHXBSR_GetBitStm(h_, 1));
    EXPECT_EQ(16u, KHXBSR_Tell(h_));
}

// A held chunk goes back to the joint: the part loaded is consumed and the
// rest stays data, so the ring loses no room.
TEST_F(KhxBsr, RestructGivesTheHeldChunkBack)
{
    size_t pos = 0;
    const std::vector<uint8_t> b(12, 0x55);
    Feed(b, &pos);
    KHXBSR_GetBitStm(h_, 8);
    EXPECT_LT(SJRBF_GetNumData(sj_, SJ_LIN_DATA) + SJRBF_GetNumData(sj_, SJ_LIN_FREE), RING);
    KHXBSR_Restruct(h_, sj_);
    EXPECT_EQ(RING, SJRBF_GetNumData(sj_, SJ_LIN_DATA) + SJRBF_GetNumData(sj_, SJ_LIN_FREE));
    EXPECT_GT(SJRBF_GetNumData(sj_, SJ_LIN_DATA), 0);
    EXPECT_EQ(0u, KHXBSR_Tell(h_));
}

TEST_F(KhxBsr, SearchSyncFindsSyncAtANibbleAndTheEndCode)
{
    size_t pos = 0;
    // One bit read, then garbage; the sync begins 4 bits into byte 2.
    const std::vector<uint8_t> b = {0x12, 0x34, 0x5F, 0xFF, 0xA0, 0x80, 0x01, 0x00, 0x0C};
    Feed(b, &pos);
    // The match covers bits 20 to 31, and the position is then just behind it, at 32.
    KHXBSR_GetBitStm(h_, 1);
    EXPECT_EQ(KHXBSR_SYNC_FRAME, KHXBSR_SearchSync(h_));
    EXPECT_EQ(32u, KHXBSR_Tell(h_));
    EXPECT_EQ(0xAu, KHXBSR_GetBitStm(h_, 4));
    EXPECT_EQ(KHXBSR_SYNC_END, KHXBSR_SearchSync(h_));
    EXPECT_EQ(72u, KHXBSR_Tell(h_));
    EXPECT_EQ(KHXBSR_SYNC_NONE, KHXBSR_SearchSync(h_));
}

TEST_F(KhxBsr, SearchThatRunsOutResumesWhenTheRestArrives)
{
    const std::vector<uint8_t> b = {0x00, 0x0F, 0xFF, 0x00};
    size_t pos = 0;
    // The cut falls inside the run of ones, bits 12 to 23. Only four have arrived, so the reader
    // must keep its partial match for the next call to end at 24.
    Feed(b, &pos, 2);
    EXPECT_EQ(KHXBSR_SYNC_NONE, KHXBSR_SearchSync(h_));
    Feed(b, &pos);
    EXPECT_EQ(KHXBSR_SYNC_FRAME, KHXBSR_SearchSync(h_));
    EXPECT_EQ(24u, KHXBSR_Tell(h_));
}

TEST_F(KhxBsr, FindSyncShiftsWholeBytes)
{
    size_t pos = 0;
    Feed({0x11, 0x22, 0x33, 0x44, 0x55}, &pos);
    // 33 44 are bytes 2 and 3, so the match ends at bit 32. The second search uses up the last
    // byte without a match.
    EXPECT_EQ(1, KHXBSR_FindSync(h_, 0x3344, 16));
    EXPECT_EQ(32u, KHXBSR_Tell(h_));
    EXPECT_EQ(0, KHXBSR_FindSync(h_, 0x66, 8));
    EXPECT_EQ(1, KHXBSR_IsEos(h_));
}

}  // namespace
