#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "base_test_helpers.h"
#include "middleware/base/kel_sj.h"
#include "tests/common/wait_until.h"

namespace {

class KelSjTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(baseline_, heap_.used()) << "joint memory not returned"; }
    // Declared before the heap, so the callback is in place when the heap is created and stays
    // until after the heap's buffer is freed.
    KelErrCapture cap_;
    TestKelHeap heap_{64 * 1024};
    // Must stay below heap_, since members are initialised in declaration order. The heap's own
    // header is already counted here, so the baseline is not zero.
    uint32_t baseline_ = heap_.used();
};

// The cast checks nothing, so pass only joints made by the ring creators.
KelSjRbf* rbf(KelSjObj* sj) { return reinterpret_cast<KelSjRbf*>(sj); }

// True when another thread gets through the joint's critical section.
bool otherThreadGetsThrough(KelSjObj* sj)
{
    std::atomic<bool> done{false};
    // A second thread is needed because a section that its owner may re-enter would let the
    // calling thread through even while held. If the section is still held, the join blocks, so
    // the failure shows as a hang and not as false.
    std::thread t([&] {
        kelSj_GetTotalSize(sj, 1);
        done = true;
    });
    t.join();
    return done.load();
}

}  // namespace

TEST_F(KelSjTest, RingGivesTheWholeRingThenSplitsAPartialPut)
{
    KelSjObj* sj = kelSjWithoutCS_CreateRingBuffer(heap_.get(), 1000, 64, 32);
    ASSERT_NE(nullptr, sj);
    KelSjRbf* r = rbf(sj);
    EXPECT_EQ(nullptr, r->cs);
    EXPECT_STREQ("KelSjRbf", r->name);
    EXPECT_EQ(0u, (uintptr_t)r->buf % 32);
    EXPECT_STREQ("SjRbfBuffer", kelHeap_DebugGetBlockName(heap_.get(), r->buf));
    SJ_CHUNK ck;
    kelSj_GetInputChunk(sj, &ck);
    EXPECT_EQ(r->buf, ck.data);
    EXPECT_EQ(1000, ck.len);
    kelSj_PutInputChunk(sj, &ck, 600);
    EXPECT_EQ(600u, kelSj_GetOutputDataSize(sj));
    EXPECT_EQ(400u, kelSj_GetInputFreeSize(sj));
    kelSj_GetOutputChunk(sj, &ck);
    EXPECT_EQ(r->buf, ck.data);
    EXPECT_EQ(600, ck.len);
    kelSj_PutOutputChunk(sj, &ck, 250);
    EXPECT_EQ(350u, kelSj_GetOutputDataSize(sj));
    EXPECT_EQ(650u, kelSj_GetInputFreeSize(sj));
    // Taken counters: bytes taken less bytes given back.
    EXPECT_EQ(600u, r->flowCount[0]);
    EXPECT_EQ(250u, r->flowCount[2]);
    // Indices 3 and 1 count bytes put: 600 into the data line and 250 back into the free line.
    EXPECT_EQ(600u, r->flowCount[3]);
    EXPECT_EQ(250u, r->flowCount[1]);
    kelSj_Reset(sj);
    EXPECT_EQ(1000u, kelSj_GetInputFreeSize(sj));
    EXPECT_EQ(0u, r->flowCount[0]);
    kelSj_Destroy(sj);
    EXPECT_EQ(0u, cap_.size());
    EXPECT_STREQ("\nKEL Stream Joint/VARENHOLT_JR Ver.0.64.00 Build:Aug  1 2008 15:14:27\n",
                 kelSj_GetVersionInformation());
}

TEST_F(KelSjTest, RingDataRunningPastTheEndIsMirrored)
{
    KelSjObj* sj = kelSj_CreateRingBuffer(heap_.get(), 100, 20, 4);
    ASSERT_NE(nullptr, sj);
    char* buf = rbf(sj)->buf;
    SJ_CHUNK ck;
    // The request for 200 is capped by the 100 free bytes; the 20 extra bytes are not additional
    // capacity.
    kelSj_GetChunk(sj, 0, 200, &ck);
    EXPECT_EQ(100, ck.len);
    kelSj_PutInputChunk(sj, &ck, 90);
    kelSj_GetOutputChunk(sj, &ck);
    kelSj_PutOutputChunk(sj, &ck, 90);
    // All 100 bytes are free again, but the position is now 90, so the longest contiguous run is
    // 100 + 20 - 90 = 30 bytes, reaching through the extra area.
    kelSj_GetChunk(sj, 0, 200, &ck);
    ASSERT_EQ(buf + 90, ck.data);
    ASSERT_EQ(30, ck.len);
    for (int i = 0; i < 30; i++)
        ck.data[i] = (char)(i + 1);
    kelSj_PutChunk(sj, 1, &ck);
    // Values 1 to 10 fill offsets 90 to 99 and 11 to 30 land in the extra area; the put copies the
    // latter to offsets 0 to 19, where the next lap reads them.
    for (int i = 0; i < 20; i++)
        EXPECT_EQ((char)(11 + i), buf[i]) << i;
    // Data written at the ring's start is copied into the extra area.
    SJ_CHUNK head = {buf + 5, 10};
    memset(head.data, 0x5A, 10);
    kelSj_PutChunk(sj, 1, &head);
    for (int i = 0; i < 10; i++)
        EXPECT_EQ(0x5A, buf[105 + i]);
    kelSj_Destroy(sj);
}

TEST_F(KelSjTest, RingUngetTakesBackOnlyTheLastTakenEnd)
{
    KelSjObj* sj = kelSj_CreateRingBuffer(heap_.get(), 200, 0, 4);
    KelSjRbf* r = rbf(sj);
    SJ_CHUNK ck;
    kelSj_GetInputChunk(sj, &ck);
    kelSj_PutInputChunk(sj, &ck, 100);
    kelSj_GetChunk(sj, 1, 50, &ck);
    SJ_CHUNK first, last;
    kelSj_SplitChunk(&ck, 30, &first, &last);
    // The first part ends at offset 30 while the read position is 50, so it is refused and the
    // data size stays 50. The taken counter still drops by its length, 50 - 30 = 20.
    kelSj_UngetChunk(sj, 1, &first);
    EXPECT_EQ(1u, cap_.count("E05062205B"));
    EXPECT_EQ(50u, kelSj_GetOutputDataSize(sj));
    EXPECT_EQ(20u, r->flowCount[2]);
    // This part ends exactly at the read position 50, so the position moves back to 30 and the
    // size grows to 50 + 20 = 70.
    kelSj_UngetChunk(sj, 1, &last);
    EXPECT_EQ(70u, kelSj_GetOutputDataSize(sj));
    EXPECT_EQ(30u, r->dataPos);
    EXPECT_EQ(0u, r->flowCount[2]);
    kelSj_Destroy(sj);

    // Bytes nobody holds cannot come back, even where the position fits.
    sj = kelSj_CreateRingBuffer(heap_.get(), 200, 0, 4);
    r = rbf(sj);
    kelSj_GetChunk(sj, 0, 100, &ck);
    kelSj_PutInputChunk(sj, &ck, 100);
    // Offset 150 plus 50 wraps to 0, which is the data position, so only the count of held bytes
    // can reject it: 100 free and 100 readable leave none of the 200 held.
    SJ_CHUNK unheld = {r->buf + 150, 50};
    kelSj_UngetChunk(sj, 1, &unheld);
    EXPECT_EQ(2u, cap_.count("E05062205B"));
    EXPECT_EQ(100u, kelSj_GetOutputDataSize(sj));
    SJ_CHUNK unheldFree = {r->buf + 50, 50};
    kelSj_UngetChunk(sj, 0, &unheldFree);
    EXPECT_EQ(1u, cap_.count("E05062204B"));
    EXPECT_EQ(100u, kelSj_GetInputFreeSize(sj));
    kelSj_Destroy(sj);
}

TEST_F(KelSjTest, RingRefusesBadLinesAndNullJoints)
{
    KelSjObj* sj = kelSjWithoutCS_CreateRingBuffer(heap_.get(), 64, 0, 4);
    // Starts out non-empty so that the clearing done by a refused get is visible.
    SJ_CHUNK ck = {(char*)1, 5};
    kelSj_GetChunk(sj, 2, 10, &ck);
    EXPECT_EQ(nullptr, ck.data);
    EXPECT_EQ(0, ck.len);
    EXPECT_EQ(0u, kelSj_GetTotalSize(sj, 3));
    EXPECT_EQ(2u, cap_.count("E05062203B"));
    kelSj_GetChunk(nullptr, 0, 10, &ck);
    EXPECT_EQ(1u, cap_.count("E05062202B"));
    kelSj_Destroy(sj);
    // A ring of zero bytes can be created, but it yields only empty chunks, and the count of line
    // errors has gone from 2 to 3 by the check below.
    KelSjObj* empty = kelSjWithoutCS_CreateRingBuffer(heap_.get(), 0, 0, 4);
    ASSERT_NE(nullptr, empty);
    kelSj_GetInputChunk(empty, &ck);
    EXPECT_EQ(0, ck.len);
    EXPECT_EQ(3u, cap_.count("E05062203B"));
    kelSj_Destroy(empty);
}

TEST_F(KelSjTest, PutOutputChunk2ReportsWhatTheChunkDidNotCover)
{
    KelSjObj* sj = kelSj_CreateRingBuffer(heap_.get(), 300, 0, 4);
    SJ_CHUNK ck, rest;
    kelSj_GetInputChunk(sj, &ck);
    kelSj_PutInputChunk(sj, &ck, 100);
    kelSj_GetOutputChunk(sj, &ck);
    ASSERT_EQ(100, ck.len);
    // Asking for 150 with a 100-byte chunk consumes the whole chunk and returns the 50 bytes still
    // owed.
    EXPECT_EQ(50u, kelSj_PutOutputChunk2(sj, &ck, &rest, 150));
    EXPECT_EQ(100, ck.len);
    EXPECT_EQ(0, rest.len);
    EXPECT_EQ(nullptr, rest.data);
    EXPECT_EQ(300u, kelSj_GetInputFreeSize(sj));
    kelSj_GetInputChunk(sj, &ck);
    kelSj_PutInputChunk(sj, &ck, 100);
    kelSj_GetOutputChunk(sj, &ck);
    // Here the chunk covers the request, so it is cut to 40 and the remaining 60 are described by
    // rest.
    EXPECT_EQ(0u, kelSj_PutOutputChunk2(sj, &ck, &rest, 40));
    EXPECT_EQ(40, ck.len);
    EXPECT_EQ(60, rest.len);
    kelSj_Destroy(sj);
}

TEST_F(KelSjTest, RequiredMemorySizes)
{
    // The first config field selects the critical section, which accounts for the 64 bytes between
    // 4588 and 4524.
    KelSjConfig withCs = {1, 1}, without = {0, 1};
    EXPECT_EQ(4588u, kelSjRbf_GetRequiredMemorySizeWithConfig(4096, 256, 32, &withCs));
    EXPECT_EQ(4524u, kelSjRbf_GetRequiredMemorySizeWithConfig(4096, 256, 32, &without));
    EXPECT_EQ(4524u, kelSjWithoutCS_GetRequiredMemorySizeRingBuffer(4096, 256, 32));
    EXPECT_EQ(2u * 44 + 16 * 10 + 44 + 64, kelSjUni_GetRequiredMemorySizeWithConfig(0, 10, &withCs));
    EXPECT_EQ(2u * 44 + 16 * 10 + 44, kelSjWithoutCS_GetRequiredMemorySizeUniversal(0, 10));
    EXPECT_EQ(0u, kelSjRbf_GetRequiredMemorySizeWithConfig(1, 1, 4, nullptr));
    EXPECT_EQ(0u, kelSjUni_GetRequiredMemorySizeWithConfig(0, 1, nullptr));
    // Comparing the whole list also proves that the valid size queries above reported nothing.
    EXPECT_EQ((std::vector<std::string>{"E08041605:config is NULL.", "E08041501:config is NULL."}), cap_.messages());
}

TEST_F(KelSjTest, CreationFailuresLeaveNothingAllocated)
{
    // 700 bytes are too few for either joint: the ring needs 1000 for its buffer and the universal
    // one 16 * 100 for its nodes.
    TestKelHeap small(700);
    uint32_t before = small.used();
    EXPECT_EQ(nullptr, kelSj_CreateRingBuffer(small.get(), 1000, 0, 4));
    EXPECT_EQ(1u, cap_.count("E07031901B:Allocation failed in kelSj_CreateNamedRingBuffer()."));
    EXPECT_EQ(nullptr, kelSj_CreateUniversal(small.get(), 1, 100));
    EXPECT_EQ(1u, cap_.count("E06101915:Failed in kelHeap_AllocFix()."));
    EXPECT_EQ(before, small.used());
    KelSjConfig cfg = {1, 1};
    EXPECT_EQ(nullptr, kelSj_CreateUniversalWithConfig(heap_.get(), 1, 0, &cfg));
    EXPECT_EQ(nullptr, kelSj_CreateUniversalWithConfig(heap_.get(), 1, 4, nullptr));
    EXPECT_EQ(nullptr, kelSj_CreateRingBufferWithConfig(heap_.get(), 10, 0, 4, nullptr));
    EXPECT_EQ(1u, cap_.count("E08040800:nchunk <= 0"));
    EXPECT_EQ(1u, cap_.count("E08041500:config is NULL."));
    EXPECT_EQ(1u, cap_.count("E08041603:config is NULL."));
}

TEST_F(KelSjTest, UniversalJointRefusesAChunkBeyondItsNodesAndLeavesItsSection)
{
    KelSjObj* sj = kelSj_CreateUniversal(heap_.get(), 1, 2);
    ASSERT_NE(nullptr, sj);
    KelSjUni* u = reinterpret_cast<KelSjUni*>(sj);
    ASSERT_NE(nullptr, u->cs);
    // The free list starts at the last pool node, so the first put below uses pool[1].
    EXPECT_EQ(&u->pool[1], u->freeList);
    static char bytes[300];
    // The gaps between the chunks keep merge mode from joining them, so each one needs its own
    // node.
    SJ_CHUNK a = {bytes, 10}, b = {bytes + 100, 10}, c = {bytes + 200, 10};
    kelSj_PutChunk(sj, 1, &a);
    EXPECT_EQ(&u->pool[1], u->head[1]);
    kelSj_PutChunk(sj, 1, &b);
    EXPECT_EQ(0, kelSjUni_GetNumChainPool(sj));
    EXPECT_EQ(0u, cap_.size());
    // With both nodes in use the put is refused with two messages, and the line keeps its 20
    // bytes. The refusal path must also release the section, which the thread check confirms.
    kelSj_PutChunk(sj, 1, &c);
    EXPECT_EQ((std::vector<std::string>{"E05070501B", "E05063005"}), cap_.messages());
    EXPECT_EQ(20u, kelSj_GetTotalSize(sj, 1));
    EXPECT_TRUE(otherThreadGetsThrough(sj));
    kelSj_UngetChunk(sj, 2, &c);
    EXPECT_EQ(3u, cap_.size());
    EXPECT_EQ(0u, kelSj_GetTotalSize(sj, 2));
    EXPECT_TRUE(otherThreadGetsThrough(sj));
    SJ_CHUNK got;
    kelSj_GetChunk(sj, 4, 10, &got);
    EXPECT_EQ(1u, cap_.count("E05062302B"));
    // Reset empties the lines and returns both nodes to the pool.
    kelSj_Reset(sj);
    EXPECT_EQ(2, kelSjUni_GetNumChainPool(sj));
    EXPECT_EQ(0u, kelSj_GetTotalSize(sj, 1));
    kelSj_Destroy(sj);
}

TEST_F(KelSjTest, UniversalMergeModeJoinsAndSplitsChunks)
{
    static char bytes[200];
    struct Case {
        int32_t merge;
        int32_t nodesAfterPuts;
        int32_t firstLen;
        // Merged, the 100 and 50 bytes form one 150-byte node, and a get of 120 leaves 30.
        // Unmerged, the get returns the first chunk of 100 whole and leaves 50.
        int32_t leftInLine;
    } cases[] = {{1, 1, 120, 30}, {0, 2, 100, 50}};
    for (const Case& c : cases) {
        KelSjObj* sj = kelSjWithoutCS_CreateUniversal(heap_.get(), c.merge, 4);
        SJ_CHUNK a = {bytes, 100}, b = {bytes + 100, 50}, got;
        kelSj_PutChunk(sj, 1, &a);
        kelSj_PutChunk(sj, 1, &b);
        EXPECT_EQ(4 - c.nodesAfterPuts, kelSjUni_GetNumChainPool(sj)) << c.merge;
        kelSj_GetChunk(sj, 1, 120, &got);
        EXPECT_EQ(bytes, got.data);
        EXPECT_EQ(c.firstLen, got.len);
        EXPECT_EQ((uint32_t)c.leftInLine, kelSj_GetTotalSize(sj, 1));
        // An unget of what was just taken puts it back at the line's head.
        kelSj_UngetChunk(sj, 1, &got);
        EXPECT_EQ(150u, kelSj_GetTotalSize(sj, 1));
        // Without merging, the head chunk of 100 is larger than the 10 requested and cannot be
        // split, so the get returns nothing.
        kelSj_GetChunk(sj, 1, 10, &got);
        EXPECT_EQ(c.merge ? 10 : 0, got.len) << "a get splits a chunk only in merge mode";
        kelSj_Destroy(sj);
    }
    EXPECT_EQ(0u, cap_.size());
}

TEST_F(KelSjTest, RingWithSectionCarriesAStreamBetweenThreads)
{
    // With no extra area, chunks stop at the ring's end, and 257 is a multiple of neither 37 nor
    // 53, so short chunks occur on both sides.
    KelSjObj* sj = kelSj_CreateRingBuffer(heap_.get(), 257, 0, 4);
    ASSERT_NE(nullptr, rbf(sj)->cs);
    const uint32_t total = 60000;
    std::atomic<uint32_t> bad{0};
    std::thread producer([&] {
        const testwait::Deadline deadline;
        uint32_t n = 0;
        while (n < total && !deadline.Passed()) {
            SJ_CHUNK ck;
            kelSj_GetChunk(sj, 0, 37, &ck);
            uint32_t k = 0;
            // Each byte depends on its stream position. The period 251 differs from the ring size,
            // so a stale byte from the previous lap shows: position 257 expects 6, but the old
            // byte there is 0.
            for (; k < (uint32_t)ck.len && n + k < total; k++)
                ck.data[k] = (char)((n + k) % 251);
            // Any part of the chunk not filled goes back to the free line, which matters at the
            // end of the stream; k is 0 when the ring was full.
            kelSj_PutInputChunk(sj, &ck, k);
            n += k;
            if (k == 0)
                std::this_thread::yield();
        }
        EXPECT_EQ(total, n) << "the producer ran out of time";
    });
    const testwait::Deadline deadline;
    uint32_t n = 0;
    while (n < total && !deadline.Passed()) {
        SJ_CHUNK ck;
        kelSj_GetChunk(sj, 1, 53, &ck);
        for (int32_t k = 0; k < ck.len; k++)
            if ((unsigned char)ck.data[k] != (n + (uint32_t)k) % 251)
                bad++;
        n += (uint32_t)ck.len;
        kelSj_PutOutputChunk(sj, &ck, (uint32_t)ck.len);
        if (ck.len == 0)
            std::this_thread::yield();
    }
    // The producer uses the joint until it finishes, so it must be joined before the final size
    // check and the destroy. Its own deadline bounds this wait if the consumer gave up early.
    producer.join();
    EXPECT_EQ(total, n) << "the consumer ran out of time";
    EXPECT_EQ(0u, bad.load());
    EXPECT_EQ(257u, kelSj_GetInputFreeSize(sj));
    kelSj_Destroy(sj);
    EXPECT_EQ(0u, cap_.size());
}
