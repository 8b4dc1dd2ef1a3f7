/*
 * Tests a decompressor that expands a file in place on a worker shared by its instances.
 * Initialize and Finalize, called by the fixture, bracket the worker's life. A job is started with
 * Decompress and followed by polling GetStatus, where 1 means running, 0 idle or done and -1
 * failed. Input comes from sample and llzCompress, and the result is compared byte for byte with
 * the original data.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "middleware/fs/kelfs_decompressor.h"
#include "tests/middleware/fs_test_helpers.h"
#include "tests/middleware/llz_encoder.h"

namespace {

// Makes repeatable data that compresses well. Within a 64-byte block the letter depends on i % 16,
// so the block repeats a 16-byte pattern; a new x then changes the pattern, and every 4096 bytes
// the letters shift by 0, 1 or 2.
std::vector<uint8_t> sample(size_t n, uint32_t seed)
{
    std::vector<uint8_t> d(n);
    uint32_t x = seed;
    for (size_t i = 0; i < n; i++) {
        if (i % 64 == 0)
            x = x * 1103515245u + 12345u;
        d[i] = (uint8_t)("abcdefgh"[(x >> (i % 16)) & 7] + (i / 4096) % 3);
    }
    return d;
}

// The compressed file at the start of a buffer large enough for the output.
std::vector<uint8_t> inPlaceBuffer(const std::vector<uint8_t>& file, size_t expanded)
{
    std::vector<uint8_t> b(std::max(file.size(), expanded), 0);
    memcpy(b.data(), file.data(), file.size());
    return b;
}

class DecompressorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        KelError e;
        KelFsDecompressor::Initialize(e);
        ASSERT_EQ(e, 0);
    }
    void TearDown() override
    {
        KelError e;
        KelFsDecompressor::Finalize(e);
    }
    int waitIdle(KelFsDecompressor* d)
    {
        KelError e;
        // Stays 1 if the wait ends with the job still running, so the caller's comparison with 0
        // or -1 fails.
        int s = 1;
        fstest::waitFor([&] { return (s = d->GetStatus(e)) != 1; });
        return s;
    }

    KelErrCapture errors;
    TestKelHeap heap{1 << 14, true};
};

TEST_F(DecompressorTest, JobExpandsAFileInPlaceOnTheWorker)
{
    KelError e;
    KelFsDecompressor* d = KelFsDecompressor::Create(heap.get(), e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStatus(e), 0) << "no job yet";
    std::vector<uint8_t> data = sample(120000, 1);
    std::vector<uint8_t> file = llzCompress(data);
    // Makes sure the file really is smaller than its output, so that expanding in place has to
    // overwrite the input.
    ASSERT_LT(file.size(), data.size());
    std::vector<uint8_t> buffer = inPlaceBuffer(file, data.size());
    EXPECT_EQ(d->Decompress(buffer.data(), (unsigned)file.size(), (unsigned)data.size(), e), 1);
    EXPECT_EQ(e, 0);
    EXPECT_EQ(waitIdle(d), 0);
    EXPECT_EQ(d->GetResultSize(), (long long)data.size());
    EXPECT_EQ(0, memcmp(buffer.data(), data.data(), data.size()));
    d->Destroy(e);
    EXPECT_EQ(errors.size(), 0u);
}

TEST_F(DecompressorTest, SecondDecompressorIsRefusedUntilTheFirstJobCompletes)
{
    KelError e;
    KelFsDecompressor* a = KelFsDecompressor::Create(heap.get(), e);
    KelFsDecompressor* b = KelFsDecompressor::Create(heap.get(), e);
    ASSERT_TRUE(a && b);
    std::vector<uint8_t> dataA = sample(30000, 2), dataB = sample(40000, 3);
    std::vector<uint8_t> fileA = llzCompress(dataA), fileB = llzCompress(dataB);
    std::vector<uint8_t> bufA = inPlaceBuffer(fileA, dataA.size()), bufB = inPlaceBuffer(fileB, dataB.size());

    // The job allocates its decoder under the heap module's lock: holding it
    // keeps the worker inside a's job.
    kelHeap_EnterCriticalSection();
    EXPECT_EQ(a->Decompress(bufA.data(), (unsigned)fileA.size(), (unsigned)dataA.size(), e), 1);
    // Returns 0 with no error: another instance holds the worker and the caller may simply try
    // again. Below, a's second call also returns 0 but sets e to -1, since its own job is
    // unfinished.
    EXPECT_EQ(b->Decompress(bufB.data(), (unsigned)fileB.size(), (unsigned)dataB.size(), e), 0);
    EXPECT_EQ(e, 0) << "a busy worker is no error";
    EXPECT_EQ(b->GetStatus(e), 0);
    EXPECT_EQ(a->GetStatus(e), 1);
    EXPECT_EQ(a->Decompress(bufB.data(), (unsigned)fileB.size(), (unsigned)dataB.size(), e), 0);
    EXPECT_EQ(e, -1) << "a's own job still runs";
    // Must come before waiting on a, whose job cannot get its decoder while this thread holds the
    // lock.
    kelHeap_LeaveCriticalSection();

    EXPECT_EQ(waitIdle(a), 0);
    EXPECT_EQ(0, memcmp(bufA.data(), dataA.data(), dataA.size()));
    // Uses the buffer of the two refused calls again, so the comparison below also shows that they
    // left it intact.
    EXPECT_EQ(b->Decompress(bufB.data(), (unsigned)fileB.size(), (unsigned)dataB.size(), e), 1);
    EXPECT_EQ(waitIdle(b), 0);
    EXPECT_EQ(b->GetResultSize(), (long long)dataB.size());
    EXPECT_EQ(0, memcmp(bufB.data(), dataB.data(), dataB.size()));
    a->Destroy(e);
    b->Destroy(e);
}

TEST_F(DecompressorTest, DecoderThatCannotBeCreatedFailsForGood)
{
    // Room for the decompressor, none for the job's decoder.
    TestKelHeap small(256, true);
    KelError e;
    KelFsDecompressor* d = KelFsDecompressor::Create(small.get(), e);
    ASSERT_NE(d, nullptr);
    std::vector<uint8_t> data = sample(5000, 4);
    std::vector<uint8_t> file = llzCompress(data);
    std::vector<uint8_t> buffer = inPlaceBuffer(file, data.size());
    // Starting succeeds, because the decoder is allocated later by the job itself. The failure
    // therefore appears in the status and not in this return value.
    EXPECT_EQ(d->Decompress(buffer.data(), (unsigned)file.size(), (unsigned)data.size(), e), 1);
    EXPECT_EQ(waitIdle(d), -1);
    // Asked a second time, as reading the status must not clear the failure.
    EXPECT_EQ(d->GetStatus(e), -1);
    EXPECT_EQ(errors.count("E2007022001:" + std::string(kelErr_GetGenericText(-3))), 1u);
    d->Destroy(e);
}

TEST_F(DecompressorTest, CreateOnAFullHeapIsOutOfMemory)
{
    // Too small even for the decompressor object, so here Create itself fails, with -3.
    TestKelHeap tiny(64, true);
    KelError e;
    EXPECT_EQ(KelFsDecompressor::Create(tiny.get(), e), nullptr);
    EXPECT_EQ(e, -3);
    EXPECT_EQ(errors.count("E2007040501:Cannot allocate memory."), 1u);
}

// Uses no fixture, so the worker was never initialized. Create still works, but the status is -1
// at once and Decompress refuses the job with an error.
TEST(DecompressorClass, WithoutTheWorkerStatusIsFailure)
{
    TestKelHeap heap(4096, true);
    kelHeap_Initialize();
    KelError e;
    KelFsDecompressor* d = KelFsDecompressor::Create(heap.get(), e);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->GetStatus(e), -1);
    char buf[300] = {};
    EXPECT_EQ(d->Decompress(buf, 300, 300, e), 0);
    EXPECT_EQ(e, -1);
    d->Destroy(e);
    kelHeap_Finalize();
}

}  // namespace
