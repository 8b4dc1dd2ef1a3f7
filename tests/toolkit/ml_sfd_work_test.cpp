/*
 * Checks where a movie object takes its work memory from and how it accounts for it. AllocWork()
 * goes through the registered heaps and blocks, whose size limits and priorities decide which one
 * serves a request, and falls back to the system heap. Each allocation is recorded in a list that
 * FreeWork() uses to give the bytes back. The tests compare returned addresses, use counters and
 * log messages, and free their work before unregistering its source, since a source in use is
 * refused.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "system/iz_heap.h"
#include "tests/system/iz_print_capture.h"
#include "tests/toolkit/ml_heap_fixture.h"
#include "tests/toolkit/ml_sfd_movie_fixture.h"

namespace {

constexpr unsigned kRowBlock = 0x1100000;

struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

class MlSfdWorkTest : public MlHeapTest {
protected:
    void SetUp() override {
        MlHeapTest::SetUp();
        block_.reset(std::aligned_alloc(64, kRowBlock));
        ASSERT_NE(block_, nullptr);
        movie_ = new CountingSfdMovie;
        // TearDown deletes the movie directly, without a server step, so it must not count as
        // having time left to live.
        movie_->SetTTL(-1);
    }
    void TearDown() override {
        // The movie goes first, as it may still refer to the block and the heap. Deleting null is
        // fine for the test that has already deleted it.
        delete movie_;
        block_.reset();
        MlHeapTest::TearDown();
    }
    // The game's registration: one 17 MiB block per movie row.
    void registerRowBlock() { ASSERT_EQ(movie_->RegistMemory(block(), kRowBlock, kRowBlock, 4096, 127), 1); }
    char* block() { return static_cast<char*>(block_.get()); }
    bool inBlock(const void* p) {
        const char* c = static_cast<const char*>(p);
        // The end is exclusive: block() + kRowBlock is already outside.
        return c >= block() && c < block() + kRowBlock;
    }

    std::unique_ptr<void, FreeDeleter> block_;
    CountingSfdMovie* movie_ = nullptr;
    IzPrintCapture capture_;
};

TEST_F(MlSfdWorkTest, RowBlockServesWholeWorkAreasOfAtLeastItsMinimum) {
    registerRowBlock();
    // 0 means that one registered piece can hold the whole area; a single byte more than the block
    // needs dividing.
    EXPECT_EQ(movie_->IsWorkDivide(kRowBlock), 0);
    EXPECT_EQ(movie_->IsWorkDivide(kRowBlock + 1), 1);

    // Taken after the registration, so that the comparison at the end covers just the two
    // allocations and their records.
    const std::vector<uint32_t> before = heapStatus();
    // One byte under the block's minimum of 4096, so the request goes to the system heap although
    // the block is empty.
    void* small = movie_->AllocWork(4095, 64);
    ASSERT_NE(small, nullptr);
    EXPECT_FALSE(inBlock(small));
    EXPECT_EQ(movie_->GetAllocList()->kind, ML_SFD_WORK_SYSTEM_HEAP);
    void* whole = movie_->AllocWork(4096, 64);
    ASSERT_NE(whole, nullptr);
    EXPECT_EQ(whole, block());
    EXPECT_EQ(movie_->GetMemoryList()->use_size, 4096u);

    movie_->FreeWork(whole);
    movie_->FreeWork(small);
    EXPECT_EQ(movie_->GetMemoryList()->use_size, 0u);
    EXPECT_EQ(movie_->GetAllocList(), nullptr);
    EXPECT_EQ(heapStatus(), before);
}

TEST_F(MlSfdWorkTest, AlignedRequestsSkipToTheNextBoundary) {
    ASSERT_EQ(movie_->RegistMemory(block(), 4096, 4096, 0, 1), 1);
    void* first = movie_->AllocWork(100, 64);
    EXPECT_EQ(first, block());
    EXPECT_EQ(movie_->GetAllocList()->work_size, 100u);
    void* second = movie_->AllocWork(100, 64);
    // The first request ends at offset 100, and the next multiple of 64 is 128. The 28 skipped
    // bytes are charged to the second request: 28 + 100 = 128, and 100 + 128 = 228 in use.
    EXPECT_EQ(second, block() + 128);
    EXPECT_EQ(movie_->GetAllocList()->work_size, 128u);
    EXPECT_EQ(movie_->GetMemoryList()->use_size, 228u);

    // Registering the same address again changes its size, but the new size must be above the
    // bytes in use: 228 is refused and 229 accepted.
    EXPECT_EQ(movie_->RegistMemory(block(), 228, 228, 0, 1), 0) << "not above its use";
    EXPECT_EQ(movie_->GetMemoryList()->size, 4096u);
    EXPECT_EQ(movie_->RegistMemory(block(), 229, 229, 0, 1), 1);
    EXPECT_EQ(movie_->GetMemoryList()->size, 229u);

    movie_->FreeWork(second);
    movie_->FreeWork(first);
    EXPECT_EQ(movie_->GetMemoryList()->use_size, 0u);
}

TEST_F(MlSfdWorkTest, HeapsAreTriedInPriorityThenRegistrationOrder) {
    std::vector<unsigned char> areas[3];
    std::unique_ptr<IzHeap> heaps[3];
    for (int i = 0; i < 3; i++) {
        areas[i].resize(64 * 1024);
        heaps[i] = std::make_unique<IzHeap>(areas[i].data(), static_cast<unsigned>(areas[i].size()), 32);
    }
    // Lower numbers are tried first, and equal ones in the order of registration, so priorities
    // 10, 5, 5 give the order heaps[1], heaps[2], heaps[0].
    ASSERT_EQ(movie_->RegistHeap(heaps[0].get(), 0xFFFFFFFF, 0xFFFFFFFF, 0, 10), 1);
    ASSERT_EQ(movie_->RegistHeap(heaps[1].get(), 0xFFFFFFFF, 0xFFFFFFFF, 0, 5), 1);
    ASSERT_EQ(movie_->RegistHeap(heaps[2].get(), 0xFFFFFFFF, 0xFFFFFFFF, 0, 5), 1);
    const MlSfdHeapInfo* list = movie_->GetHeapList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->heap, heaps[1].get());
    EXPECT_EQ(list->next->heap, heaps[2].get());
    EXPECT_EQ(list->next->next->heap, heaps[0].get());
    EXPECT_EQ(list->max_sum, heaps[1]->GetSize(0)) << "cut to the heap's size";

    void* p = movie_->AllocWork(1000, 64);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(movie_->GetAllocList()->kind, ML_SFD_WORK_USER_HEAP);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);
    // The heap is charged more than the 1000 bytes asked for.
    EXPECT_GT(list->use_size, 1000u);
    EXPECT_EQ(movie_->UnregistHeap(heaps[1].get()), 0);
    EXPECT_NE(capture_.text().find("[mlsfd]err: UnregistHeap fail.\n"), std::string::npos);
    movie_->FreeWork(p);
    EXPECT_EQ(list->use_size, 0u);

    // Registering a known heap again updates its entry, and priority 1 now puts it ahead of both
    // fives.
    ASSERT_EQ(movie_->RegistHeap(heaps[0].get(), 4096, 4096, 0, 1), 1) << "moves to the front";
    EXPECT_EQ(movie_->GetHeapList()->heap, heaps[0].get());
    EXPECT_EQ(movie_->RegistHeap(nullptr, 100, 100, 0, 1), 0);
    // Without an argument all heaps are dropped. The heaps are locals and end before TearDown
    // deletes the movie, so none may stay registered.
    EXPECT_EQ(movie_->UnregistHeap(), 1);
    EXPECT_EQ(movie_->GetHeapList(), nullptr);
}

TEST_F(MlSfdWorkTest, MemoryInUseIsNotUnregistered) {
    registerRowBlock();
    void* p = movie_->AllocWork(8192, 64);
    ASSERT_TRUE(inBlock(p));
    EXPECT_EQ(movie_->UnregistMemory(block()), 0);
    EXPECT_EQ(movie_->UnregistMemory(), 0);
    EXPECT_NE(capture_.text().find("[mlsfd]err: UnregistMemory fail.\n"), std::string::npos);
    EXPECT_NE(movie_->GetMemoryList(), nullptr);
    movie_->FreeWork(p);
    EXPECT_EQ(movie_->UnregistMemory(block()), 1);
    // Success means that the block is not registered afterwards, so a repeated call also returns
    // 1.
    EXPECT_EQ(movie_->UnregistMemory(block()), 1) << "an entry not in the list";
}

TEST_F(MlSfdWorkTest, FreeingAnUnknownPointerChangesNothing) {
    registerRowBlock();
    void* p = movie_->AllocWork(4096, 64);
    int unknown = 0;
    movie_->FreeWork(&unknown);
    // The message has the pointer's value in the middle, so the text before and after it is looked
    // for separately.
    EXPECT_NE(capture_.text().find("[mlsfd]war: request ptr("), std::string::npos);
    EXPECT_NE(capture_.text().find(") is not exist.\n"), std::string::npos);
    ASSERT_NE(movie_->GetAllocList(), nullptr);
    EXPECT_EQ(movie_->GetAllocList()->pointer, p);
    EXPECT_EQ(movie_->GetMemoryList()->use_size, 4096u);
    movie_->FreeWork(p);
}

TEST_F(MlSfdWorkTest, RequestNoMemoryCanServeFails) {
    registerRowBlock();
    // One byte more than the block holds, and the system heap cannot serve it either. The log
    // gives the requested size, 17825792 + 1.
    EXPECT_EQ(movie_->AllocWork(kRowBlock + 1, 64), nullptr);
    EXPECT_NE(capture_.text().find("[mlsfd]err: work alloc fail.<17825793 byte>\n"), std::string::npos);
    EXPECT_EQ(movie_->GetAllocList(), nullptr);
}

TEST_F(MlSfdWorkTest, DestroyingWithAllocationLeftReportsIt) {
    registerRowBlock();
    void* p = movie_->AllocWork(64, 64);
    ASSERT_NE(p, nullptr);
    delete movie_;
    // Keeps TearDown from deleting the movie a second time.
    movie_ = nullptr;
    EXPECT_NE(capture_.text().find("[mlsfd]err: exist allocate work.\n"), std::string::npos);
}

}  // namespace
