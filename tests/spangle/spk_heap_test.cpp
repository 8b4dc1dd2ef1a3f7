/*
 * Tests the kit heap through its global functions and through SpkBase, whose new and delete use
 * it. Some tests run with no heap set or with a refused area, and the others get a 256 KB heap
 * from the fixture. Errors are reported as text on stderr along with the caller's number in hex,
 * so the tests capture stderr and compare the exact words. Allocation failure is a null return and
 * never an exception.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

class KitHeap : public KitHeapTest {
protected:
    KitHeap() : KitHeapTest(256 * 1024) {}
};

TEST(SpkHeapNoKit, AllocatorsAnswerNullAndFreeZeroSilently) {
    _spkHeapSystemInit();
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpkHeapAlloc(16, 0), nullptr);
    EXPECT_EQ(SpkHeapAlign(16, 32, 0), nullptr);
    int local = 0;
    // With no heap set, even a pointer that never came from one is answered with 0 and no message.
    EXPECT_EQ(SpkHeapFree(&local, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

TEST(SpkHeapNoKit, RefusedAreaLeavesHeapWithoutArea) {
    _spkHeapSystemInit();
    // Eight words are 32 bytes, too little for the heap to set itself up in.
    uint32_t tiny[8];
    testing::internal::CaptureStderr();
    SpkHeap heap(tiny, sizeof(tiny), 32);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "too small heap area @ 0");
    // A constructor has no return value, so a null area is the sign that the memory was refused.
    EXPECT_EQ(heap.area, nullptr);
    _spkHeapSetGlobal(&heap);
    testing::internal::CaptureStderr();
    // A heap without an area acts like no heap at all: null and no message, unlike a full heap,
    // which prints.
    EXPECT_EQ(SpkHeapAlloc(4, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    testing::internal::CaptureStderr();
    SpkHeap none(nullptr, 1024, 32);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal memory area @ 0");
    _spkHeapSystemFinish();
}

TEST_F(KitHeap, AlignUsesTheAreaAlignmentNotTheArgument) {
    // The alignment argument of 256 has no effect; blocks follow the area's alignment of 32. Code
    // that needs more than that cannot rely on this call.
    void* p = SpkHeapAlign(100, 256, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(uintptr_t(p) % 32, 0u);
    EXPECT_EQ(heap_.GetAlign(0), 32u);
    // Over several blocks at least one lands off a 256-byte boundary.
    bool off256 = uintptr_t(p) % 256 != 0;
    for (int i = 0; i < 8 && !off256; i++) {
        void* q = SpkHeapAlign(100, 256, 0);
        ASSERT_NE(q, nullptr);
        EXPECT_EQ(uintptr_t(q) % 32, 0u);
        off256 = uintptr_t(q) % 256 != 0;
    }
    EXPECT_TRUE(off256);
}

TEST_F(KitHeap, DoubleFreeIsReportedAndChangesNothing) {
    void* keep = SpkHeapAlloc(64, 0);
    void* p = SpkHeapAlloc(64, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SpkHeapFree(p, 0), 1);
    SpkHeapStatus before;
    heap_.GetStatus(&before, 0);
    testing::internal::CaptureStderr();
    EXPECT_EQ(SpkHeapFree(p, 0), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal free call @ 0.");
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    // Comparing the raw bytes of both snapshots covers the whole status at once, so a refused free
    // may not change any count or size.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(&before), sizeof(before)),
              std::string(reinterpret_cast<char*>(&after), sizeof(after)));
    // Type 2 marks a block in use. The neighbour must be unharmed by the refused free.
    EXPECT_EQ(SpkHeapGetBlockType(keep, 0), 2);
    EXPECT_EQ(heap_.CheckConsistency(0), 1);
}

TEST_F(KitHeap, NullFreeIsOnlyAnInfoLine) {
    testing::internal::CaptureStderr();
    // The number is printed in hex, so 0x1F appears as 1f.
    EXPECT_EQ(SpkHeapFree(nullptr, 0x1F), 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "INFO: pointer is NULL. @ 1f.");
}

TEST_F(KitHeap, SharedBlockSurvivesOneFree) {
    void* p = SpkHeapAlloc(40, 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(SpkHeapShare(p, 0), p);
    // The count is of the extra holders: one share makes it 1, and it then takes two frees to
    // release the block.
    EXPECT_EQ(SpkHeapGetReferenceCount(p, 0), 1u);
    EXPECT_EQ(SpkHeapFree(p, 0), 1);
    EXPECT_EQ(SpkHeapGetBlockType(p, 0), 2);
    EXPECT_EQ(SpkHeapFree(p, 0), 1);
    EXPECT_NE(SpkHeapGetBlockType(p, 0), 2);
    static uint32_t notABlock[32] = {};
    testing::internal::CaptureStderr();
    // Starting in the middle of the array leaves 64 zero bytes in front of the pointer, so a look
    // at the place of a block header stays inside the array and finds no valid one.
    EXPECT_EQ(SpkHeapShare(&notABlock[16], 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal heap block @ 0");
}

TEST_F(KitHeap, ExhaustionPrintsAndReturnsNullThenHeapStillWorks) {
    std::vector<void*> blocks;
    void* p;
    while ((p = SpkHeapAlloc(4096, 0)) != nullptr) {
        ASSERT_TRUE(InArea(p));
        blocks.push_back(p);
    }
    testing::internal::CaptureStderr();
    // The loop above has already failed once outside the capture. This repeat makes sure that
    // exactly one message is collected.
    EXPECT_EQ(SpkHeapAlloc(4096, 0), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "heap alloc fail @ 0");
    ASSERT_FALSE(blocks.empty());
    EXPECT_EQ(SpkHeapFree(blocks.back(), 0), 1);
    EXPECT_NE(SpkHeapAlloc(4096, 0), nullptr);
    EXPECT_EQ(heap_.CheckConsistency(0), 1);
}

TEST_F(KitHeap, FillOnAllocWritesThePattern) {
    heap_.fillFlags = SPK_HEAP_FILL_ON_ALLOC;
    heap_.fillPattern = 0xA5;
    auto* p = static_cast<uint8_t*>(SpkHeapAlloc(100, 0));
    ASSERT_NE(p, nullptr);
    // The whole block is filled, including bytes beyond the 100 requested, so the loop runs over
    // the block's real size.
    const unsigned n = SpkHeapGetBlockSize(p, 0);
    ASSERT_GE(n, 100u);
    for (unsigned i = 0; i < n; i++) {
        ASSERT_EQ(p[i], 0xA5) << i;
    }
}

TEST_F(KitHeap, FillWithMaskKeepsPatternBitsAndRandomisesMaskedBits) {
    heap_.fillFlags = SPK_HEAP_FILL_ON_ALLOC | SPK_HEAP_FILL_ON_FREE;
    heap_.fillPattern = 0xA3;
    // Bits set in the mask become random and the others keep the pattern. With 0xA3 and mask 0x0F
    // each byte is somewhere from 0xA0 to 0xAF.
    heap_.fillMask = 0x0F;
    auto* p = static_cast<uint8_t*>(SpkHeapAlloc(256, 0));
    ASSERT_NE(p, nullptr);
    unsigned seen = 0;
    for (unsigned i = 0; i < 256; i++) {
        ASSERT_EQ(p[i] & 0xF0, 0xA0) << i;
        seen |= 1u << (p[i] & 0x0F);
    }
    // Each low half byte sets one of 16 bits. More than 4 different values in 256 bytes tells
    // random filling from a constant one.
    EXPECT_GT(__builtin_popcount(seen), 4);

    heap_.fillMask = 0;
    heap_.fillPattern = 0xEE;
    auto* q = static_cast<uint8_t*>(SpkHeapAlloc(64, 0));
    ASSERT_NE(q, nullptr);
    ASSERT_EQ(SpkHeapFree(q, 0), 1);
    // The bytes still lie in the heap's area after the free, so they can be read here as long as
    // nothing else has been allocated over them.
    for (unsigned i = 0; i < 64; i++) {
        ASSERT_EQ(q[i], 0xEE) << i;
    }
}

TEST_F(KitHeap, RandomisedRunStaysConsistentInsideTheArea) {
    // A fixed seed makes a run repeatable on the same C library.
    std::srand(1234);
    std::vector<void*> live;
    for (int step = 0; step < 3000; step++) {
        const int op = std::rand() % 4;
        // Values 0 and 1 allocate, 2 shares and 3 frees, so allocation is twice as likely as
        // either of the others. An empty list also leads here, as the other two need an entry to
        // pick.
        if (op < 2 || live.empty()) {
            void* p = SpkHeapAlloc(unsigned(1 + std::rand() % 3000), 0);
            // Null is allowed, since the random sizes can fill the heap.
            if (p) {
                ASSERT_TRUE(InArea(p));
                ASSERT_EQ(uintptr_t(p) % 32, 0u);
                live.push_back(p);
            }
        } else if (op == 2) {
            const size_t i = size_t(std::rand()) % live.size();
            ASSERT_EQ(SpkHeapShare(live[i], 0), live[i]);
            // A shared block is listed once more, so each entry in live stands for exactly one
            // free that is still owed.
            live.push_back(live[i]);
        } else {
            const size_t i = size_t(std::rand()) % live.size();
            ASSERT_EQ(SpkHeapFree(live[i], 0), 1);
            // The last entry fills the gap, which is quick and fine because the order does not
            // matter.
            live[i] = live.back();
            live.pop_back();
        }
        if (step % 250 == 0) {
            ASSERT_EQ(heap_.CheckConsistency(0), 1) << step;
        }
    }
    for (void* p : live) {
        ASSERT_EQ(SpkHeapFree(p, 0), 1);
    }
    ASSERT_EQ(heap_.CheckConsistency(0), 1);
    SpkHeapStatus s;
    heap_.GetStatus(&s, 0);
    EXPECT_EQ(s.usedCount, 0u);
    // A single free block at the end shows that freed neighbours were joined; otherwise the area
    // would stay in pieces.
    EXPECT_EQ(s.freeCount, 1u);
}

TEST_F(KitHeap, CoreMessagesGoToTheKitChannelOnly) {
    // An all-zero buffer was never set up as a heap area, so the allocator must refuse it and
    // report the caller's number 7.
    uint32_t bogus[16] = {};
    testing::internal::CaptureStderr();
    EXPECT_EQ(_spkHeapAlloc(bogus, 16, 7), nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Illegal heap area @ 7");
}

// The payload makes each object larger than 200 bytes, and the static counter shows whether a
// constructor ran.
struct Probe : SpkBase {
    Probe() { constructed++; }
    static int constructed;
    char payload[200];
};
int Probe::constructed = 0;

TEST_F(KitHeap, NewBaseHasTagWordFlagsAndTheKitHeap) {
    SpkBase* b = new SpkBase;
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(InArea(b));
    EXPECT_EQ(std::string(b->tag, 4), "BASE");
    EXPECT_EQ(b->word, 0u);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(SpkBase::_pHeap, &heap_);
    delete b;
    // The pointer is used here just as an address to look up; the object itself is not touched
    // after its delete.
    EXPECT_NE(SpkHeapGetBlockType(b, 0), 2);
}

TEST_F(KitHeap, NewOnExhaustedHeapReturnsNullWithoutConstructing) {
    while (SpkHeapAlloc(1024, 0) != nullptr) {
    }
    // Filling with 1024-byte blocks leaves smaller gaps. Taking 32-byte blocks as well closes
    // them, so that not even one Probe fits.
    while (SpkHeapAlloc(32, 0) != nullptr) {
    }
    Probe::constructed = 0;
    testing::internal::CaptureStderr();
    Probe* p = new Probe;
    Probe* arr = new Probe[3];
    // The messages carry no line break, so the two failures, one for the single object and one for
    // the array, run together.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "heap alloc fail @ 0heap alloc fail @ 0");
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(arr, nullptr);
    EXPECT_EQ(Probe::constructed, 0);
}

TEST(SpkBaseNoKit, NewBeforeKitStartIsNull) {
    _spkHeapSystemInit();
    EXPECT_EQ(new SpkBase, nullptr);
    // An object on the stack needs no heap, and its constructor still sets the tag.
    SpkBase onStack;
    EXPECT_EQ(SpkBase::_pHeap, nullptr);
    EXPECT_EQ(std::string(onStack.tag, 4), "BASE");
}

}  // namespace
