/*
 * Exercises the streaming side of the file system, from the shared block pool up to streamers that
 * feed stream joints. The first tests check the pool's sizing, counting and failure without a
 * fixture; the rest run on a ten-block pool shared by the streamers of one test. A streamer is
 * queued files, started, and then moved along by repeated ExecuteAll passes, while the test
 * empties its joint so that blocks can be filled again. The pool must exist before a streamer is
 * created, and streamers must be stopped and destroyed before the pool is released.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/base/kel_sj.h"
#include "middleware/fs/kel_file_system.h"
#include "middleware/fs/kelfs_streamer.h"
#include "tests/middleware/fs_test_helpers.h"

namespace {

using fstest::bytes;

TEST(StreamingBuffer, BlockSizeGrowsWithThePool)
{
    const struct {
        // Unsigned because the last case, 4000 << 20 = 4194304000, does not fit a signed 32-bit
        // int. The expected values follow size / 128 rounded down to a power of two and kept
        // within 32768 and 1048576: 8 MiB / 128 = 65536, while one byte less drops to 32768.
        unsigned int size;
        int block;
    } cases[] = {
        {8u << 20, 65536}, {(8u << 20) - 1, 32768}, {1u << 20, 32768}, {0, 32768},
        {16u << 20, 131072}, {300u << 20, 1048576}, {4000u << 20, 1048576},
    };
    for (auto& c : cases)
        EXPECT_EQ(KelFs::CalcStreamingBlockSize(c.size), c.block) << c.size;
}

TEST(StreamingBuffer, PoolOf8MiBHolds127BlocksOf64KiB)
{
    KelErrCapture errors;
    TestKelHeap heap(9 << 20, true);
    KelError e;
    ASSERT_EQ(KelFs::AllocateStreamingBuffer(heap.get(), 8u << 20, e), 1);
    EXPECT_EQ(e, 0);
    KelFsStmBufManager* pool = KelFsStreamer::GetBufManager();
    ASSERT_NE(pool, nullptr);
    EXPECT_EQ(pool->GetBlockSize(), 65536);
    // 128 blocks of 65536 bytes would be exactly 8 MiB, so the pool's own needs cost one block.
    EXPECT_EQ(pool->GetNumBlocks(), 127);
    EXPECT_EQ(pool->GetNumFreeBlocks(), 127);
    EXPECT_EQ(KelFs::AllocateStreamingBuffer(heap.get(), 1000, e), 1) << "later calls count";
    // Two allocations succeeded, so the first release must leave the pool in place and only the
    // second removes it.
    KelFs::ReleaseStreamingBuffer(e);
    EXPECT_EQ(KelFsStreamer::GetBufManager(), pool);
    KelFs::ReleaseStreamingBuffer(e);
    EXPECT_EQ(KelFsStreamer::GetBufManager(), nullptr);
    // With no pool, a pass must still be harmless: it returns 0 and reports nothing.
    EXPECT_EQ(KelFsStreamer::ExecuteAll(), 0);
    EXPECT_EQ(errors.size(), 0u);
}

TEST(StreamingBuffer, PoolThatDoesNotFitFailsAndStreamersAreRefused)
{
    KelErrCapture errors;
    // A 64 KiB heap cannot hold the 1 MiB pool, which forces the allocation failure.
    TestKelHeap heap(1 << 16, true);
    KelError e;
    EXPECT_EQ(KelFs::AllocateStreamingBuffer(heap.get(), 1 << 20, e), 0);
    EXPECT_EQ(e, -1);
    EXPECT_EQ(errors.count("E2008020102F:" + std::string(kelErr_GetGenericText(-3))), 1u);
    EXPECT_EQ(errors.count("E2007020610:Failed to create KelFsStmBufManager."), 1u);
    EXPECT_EQ(KelFsStreamer::Create(heap.get()), nullptr);
    EXPECT_EQ(errors.count("E07010501:KelFsStreamer is not initialized"), 1u);
    EXPECT_EQ(kelHeap_DebugGetUsedBlocks(heap.get()), 0) << "the failed pool gave its memory back";
}

// A pool of ten 32-KiB blocks, a standard manager, and streamers on the
// fixture's heap feeding universal joints.
class StreamerTest : public fstest::FsTest {
protected:
    void SetUp() override
    {
        fstest::FsTest::SetUp();
        KelError e;
        // 327216 bytes, below the size at which blocks grow, so blocks are 32768 bytes; the
        // assertion on the block count guards the figures that the tests derive from ten blocks.
        const unsigned int size = 10 * (32768 + 56) - 1024;
        ASSERT_EQ(KelFs::AllocateStreamingBuffer(poolHeap.get(), size, e), 1);
        pool = KelFsStreamer::GetBufManager();
        ASSERT_EQ(pool->GetNumBlocks(), 10);
        manager = KelFsManagerStandard::Create(heap.get(), e);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override
    {
        KelError e;
        for (KelFsStreamer* s : streamers) {
            // Stopping may take several passes, so ExecuteAll runs before each TryStop, and
            // Destroy waits until TryStop returns 1.
            ASSERT_TRUE(fstest::waitFor([&] {
                KelFsStreamer::ExecuteAll();
                return s->TryStop() == 1;
            }));
            s->Destroy();
        }
        // Joints go after the streamers that write to them, and the free-block count is read
        // before the release below removes the pool.
        for (KelSjObj* sj : joints)
            kelSj_Destroy(sj);
        EXPECT_EQ(pool->GetNumFreeBlocks(), 10) << "every block back in the pool";
        manager->Destroy(e);
        KelFs::ReleaseStreamingBuffer(e);
        // The default interface may point at dev, a member of this fixture, and must not outlive
        // it.
        KelFsReaderStandard::SetDefaultIoInterface(nullptr, e);
        fstest::FsTest::TearDown();
    }
    KelFsStreamer* newStreamer(float bandWidth, bool withJoint = true)
    {
        KelFsStreamer* s = KelFsStreamer::Create(heap.get());
        EXPECT_NE(s, nullptr);
        if (s == nullptr)
            return nullptr;
        streamers.push_back(s);
        // A streamer made without a joint adds nothing to joints, so it must not be passed to run,
        // which drains the last joint in the list.
        if (withJoint) {
            KelSjObj* sj = kelSj_CreateUniversal(heap.get(), 1, 64);
            joints.push_back(sj);
            s->SetOutputSj(sj);
        }
        s->SetBandWidth(bandWidth);
        return s;
    }
    // Takes up to 5000 bytes at a time from the joint and gives the space
    // back; the first chunk of each block can have its guard damaged.
    void drain(KelSjObj* sj, std::string* out, bool damageFirst = false)
    {
        for (;;) {
            SJ_CHUNK c;
            kelSj_GetChunk(sj, SJ_LIN_DATA, 5000, &c);
            if (c.data == nullptr || c.len <= 0)
                return;
            // damaged is never reset, so one chunk per test is hit, not one per block. The write
            // comes before the chunk is handed back, while the space in front of the data is still
            // this block's guard.
            if (damageFirst && !damaged) {
                c.data[-KELFS_STM_GUARD_SIZE] = 0;
                damaged = true;
            }
            out->append(c.data, (size_t)c.len);
            kelSj_PutChunk(sj, SJ_LIN_FREE, &c);
        }
    }
    // Serves and drains until the streamer leaves the running state or out
    // holds at least until bytes.
    void run(KelFsStreamer* s, std::string* out, size_t until = SIZE_MAX, bool damageFirst = false)
    {
        // s must own the newest joint and must have been started; otherwise the wrong joint is
        // drained or the wait ends at once. The result of the wait is not returned, so callers
        // check the status or the size of out.
        KelSjObj* sj = joints.back();
        fstest::waitFor(
            [&] {
                KelFsStreamer::ExecuteAll();
                // Draining after each pass frees space for the next one. It empties the joint, so
                // out can end up longer than until.
                drain(sj, out, damageFirst);
                return s->GetStatus() != KelFsStreamer::STATUS_RUNNING || out->size() >= until;
            },
            60000);
    }

    fstest::TestDevice dev;
    TestKelHeap poolHeap{1 << 20, true};
    KelFsStmBufManager* pool = nullptr;
    KelFsManager* manager = nullptr;
    std::vector<KelFsStreamer*> streamers;
    std::vector<KelSjObj*> joints;
    bool damaged = false;
};

TEST_F(StreamerTest, SharesFollowBandWidthsAndLeftoversGoToTheShortestBufferTime)
{
    // Bandwidths are in bits per second: 125000 and 375000 bytes. Ten blocks split 1:3 give 2.5
    // and 7.5, so 2 and 7 with one left. Two blocks last a 0.52 s and seven last b 0.61 s, so a
    // gets the spare. The thresholds are then 49152 / 125000 = 0.39 s and 180224 / 375000 = 0.48
    // s.
    KelFsStreamer* a = newStreamer(1000000.0f, false);
    KelFsStreamer* b = newStreamer(3000000.0f, false);
    // 3 blocks of a: one and a half blocks above the last; 7 of b: five and a half.
    EXPECT_FLOAT_EQ(a->GetBuffer()->GetSafetyThresholdTime(), (1 * 32768 + 16384) / 125000.0f);
    EXPECT_FLOAT_EQ(b->GetBuffer()->GetSafetyThresholdTime(), (5 * 32768 + 16384) / 375000.0f);
    EXPECT_EQ(pool->GetNumRtBuffers(), 2);
    EXPECT_EQ(pool->GetNumBuffers(), 2);

    // Eleven realtime streams now share ten blocks, which brings the underrun warning without any
    // of them being started.
    for (int i = 0; i < 9; i++)
        newStreamer(1000000.0f, false);
    EXPECT_GE(errors.count("W2007020613:Buffer underrun. (Increase streaming buffer size.)"), 1u);
}

TEST_F(StreamerTest, ThirdQueuedFileIsRefused)
{
    KelFsStreamer* s = newStreamer(0.0f);
    // The names need no real files, since queuing does not open them.
    EXPECT_EQ(s->SetNextFile(manager, "a", 0, 10, 0), 1);
    EXPECT_EQ(s->SetNextFile(manager, "b", 0, 10, 0), 1);
    EXPECT_EQ(s->SetNextFile(manager, "c", 0, 10, 0), 0);
    s->Stop();
    EXPECT_EQ(s->SetNextFile(manager, "c", 0, 10, 0), 1) << "Stop empties the queue";
}

TEST_F(StreamerTest, NonRealtimeStreamWithoutRealtimeStreamsNeverReads)
{
    KelError e;
    // Set before the streamer runs, so that an open by its reader would be counted by dev.
    KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
    std::string data = bytes(100000, 1);
    std::string path = dir.write("quiet.bin", data);
    KelFsStreamer* s = newStreamer(0.0f);
    ASSERT_EQ(s->SetNextFile(manager, path.c_str(), 0, (long long)data.size(), 0), 1);
    s->Start();
    std::string out;
    // Each pass ends with the workers idle, so a read the pass (or the one
    // before, for a request that missed a worker's pass) asked for has run.
    for (int i = 0; i < 200; i++) {
        KelFsStreamer::ExecuteAll();
        drain(joints.back(), &out);
        ASSERT_TRUE(fstest::WorkerProgress::Get().WaitIdle());
    }
    EXPECT_EQ(dev.opens(), 0);
    EXPECT_EQ(s->GetReadingStatus(), KelFsStreamer::READING_IDLE);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(pool->GetNumFreeBlocks(), 10);
}

TEST_F(StreamerTest, JointReceivesFilesAndRangesInOrderAcrossManyBlocks)
{
    std::string first = bytes(200000, 2), second = bytes(100000, 3);
    std::string p1 = dir.write("first.bin", first), p2 = dir.write("second.bin", second);
    KelFsStreamer* s = newStreamer(8000000.0f);
    ASSERT_EQ(s->SetNextFile(manager, p1.c_str(), 0, (long long)first.size(), 0), 1);
    ASSERT_EQ(s->SetNextFile(manager, p2.c_str(), 1000, 70000, 0), 1);
    // Lets the streamer reach STATUS_END once both files are delivered, which is what ends run.
    s->TerminateSupply();
    s->Start();
    std::string out;
    run(s, &out);
    EXPECT_EQ(s->GetStatus(), KelFsStreamer::STATUS_END);
    ASSERT_EQ(out.size(), 270000u);
    // The second file contributes bytes 1000 to 70999, giving 200000 + 70000 in all. Comparing
    // inside EXPECT_TRUE keeps a failure from printing both strings.
    EXPECT_TRUE(out == first + second.substr(1000, 70000));
    EXPECT_EQ(s->GetBuffer()->GetTransChainCount(), 0);
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(StreamerTest, RepeatedFileIsOpenedAgainAfterEachFullBuffering)
{
    KelError e;
    KelFsReaderStandard::SetDefaultIoInterface(&dev, e);
    std::string data = bytes(40000, 4);
    std::string path = dir.write("loop.bin", data);
    KelFsStreamer* s = newStreamer(8000000.0f);
    ASSERT_EQ(s->SetNextFile(manager, path.c_str(), 0, (long long)data.size(), 1), 1);
    s->Start();
    std::string out;
    // A repeated file has no end, so the byte target stops the run.
    run(s, &out, 4 * data.size());
    ASSERT_GE(out.size(), 4 * data.size());
    for (int pass = 0; pass < 4; pass++)
        ASSERT_TRUE(out.compare(pass * data.size(), data.size(), data) == 0) << pass;
    // At least four, as the streamer may already have opened the file again to read ahead.
    EXPECT_GE(dev.opens(), 4);
    EXPECT_EQ(s->SetNextFile(manager, path.c_str(), 0, 10, 0), 1) << "the repeated entry holds one place";
    EXPECT_EQ(s->SetNextFile(manager, path.c_str(), 0, 10, 0), 0);
}

TEST_F(StreamerTest, DamagedGuardIsReportedAndTheBlockTakenBack)
{
    std::string data = bytes(150000, 5);
    std::string path = dir.write("guard.bin", data);
    KelFsStreamer* s = newStreamer(8000000.0f);
    ASSERT_EQ(s->SetNextFile(manager, path.c_str(), 0, (long long)data.size(), 0), 1);
    s->TerminateSupply();
    s->Start();
    std::string out;
    run(s, &out, SIZE_MAX, true);
    EXPECT_EQ(s->GetStatus(), KelFsStreamer::STATUS_END);
    // Damage to the guard does not touch the data, so the stream must still arrive whole.
    EXPECT_TRUE(out == data);
    EXPECT_GE(errors.count("E2007020607:" + std::string(kelErr_GetGenericText(-1))), 1u);
    EXPECT_EQ(pool->GetNumFreeBlocks(), 10);
}

TEST_F(StreamerTest, FileThatCannotBeOpenedEndsInError)
{
    KelFsStreamer* s = newStreamer(8000000.0f);
    // Accepted although the file is missing; the failure shows only once passes try to open it.
    ASSERT_EQ(s->SetNextFile(manager, dir.file("missing.bin").c_str(), 0, 100, 0), 1);
    s->Start();
    std::string out;
    run(s, &out);
    EXPECT_EQ(s->GetStatus(), KelFsStreamer::STATUS_ERROR);
    KelFsStreamer* queued = newStreamer(8000000.0f, false);
    EXPECT_EQ(queued->SetNextFile(nullptr, "x", 0, 100, 0), 1);
    queued->Start();
    // One pass is enough here, because a null manager fails before any worker is needed.
    KelFsStreamer::ExecuteAll();
    EXPECT_EQ(queued->GetStatus(), KelFsStreamer::STATUS_ERROR);
    EXPECT_EQ(errors.count("E2007072401:Internal Error : KelFsManager is NULL"), 1u);
}

TEST_F(StreamerTest, ExhaustedPoolTakesTheNewestBlockOfTheRichestOtherStream)
{
    KelFsStreamer* rich = newStreamer(1000000.0f, false);
    KelFsStreamer* poor = newStreamer(1000000.0f, false);
    KelFsStmBuffer* a = rich->GetBuffer();
    KelFsStmBuffer* b = poor->GetBuffer();
    // Each file is 32 blocks long, so the pool runs out before the file does. No pass runs in this
    // test, so blocks move only by the calls below.
    ASSERT_EQ(a->SetFileInfo("rich", 0, 1 << 20), 1);
    ASSERT_EQ(b->SetFileInfo("poor", 0, 1 << 20), 1);
    std::vector<KelFsStmBufBlockTag*> taken;
    while (KelFsStmBufBlockTag* block = a->GetFreeBlock()) {
        taken.push_back(block);
        a->PutReqReadBlock(block);
        // Ends the loop if GetFreeBlock never returns null.
        if (taken.size() > 10)
            break;
    }
    // Equal bandwidths would share five blocks each, yet a may take all ten while they are free.
    ASSERT_EQ(taken.size(), 10u);
    EXPECT_EQ(taken[9]->position, 9 * 32768);
    // Turns the requested blocks into held data without reading, which makes a the stream with the
    // most to give.
    a->PutDataBlockAll();
    EXPECT_EQ(a->GetFreeBlock(), nullptr) << "no stream takes its own blocks";
    KelFsStmBufBlockTag* stolen = b->GetFreeBlock();
    // Taking the block at the highest position leaves a with an unbroken run of nine blocks,
    // 294912 bytes. The block's position is then set anew for b, whose file starts at 0.
    EXPECT_EQ(stolen, taken[9]);
    EXPECT_EQ(stolen->position, 0);
    EXPECT_EQ(a->GetNumData(), 9 * 32768);
    a->SetLockFlag(1);
    EXPECT_EQ(b->GetFreeBlock(), nullptr) << "a locked stream keeps its blocks";
    a->SetLockFlag(0);
    // Both streams give their blocks back by hand, or the counts here and in TearDown would fall
    // short of ten.
    b->PutFreeBlock(stolen);
    a->FreeAllBlocks();
    EXPECT_EQ(pool->GetNumFreeBlocks(), 10);
}

}  // namespace
