/*
 * Exercises a heap allocator on two levels: a core that manages blocks inside a caller's memory
 * area, and a global interface that uses a set heap or else takes blocks from the system. Area
 * tests set up an area in the fixture's aligned buffer, run operations on it, then walk its
 * address chain and its free and used lists with one shared structure check. Larger tests compare
 * the allocator with a model kept beside it. Failure tests capture the printed text and compare it
 * exactly. Global settings outlive a test, so the fixture resets the system layer after each one.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <new>
#include <set>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "system/iz_heap.h"
#include "system/iz_heapcore.h"
#include "system/iz_heapcore_watch.h"
#include "tests/system/iz_print_capture.h"

#include <malloc.h>

// The sanitizer's count of the C heap's bytes, where the program carries it.
extern "C" size_t __sanitizer_get_current_allocated_bytes() __attribute__((weak));

namespace {

// Stands in for the caller's address that the heap calls take. It comes back in hexadecimal in
// messages, so some expected texts below end in 1234abcd.
const uint32_t TAG = 0x1234abcd;

// A block's header fills the 48 bytes directly below its data. Nothing is checked here, so the
// pointer must have at least 48 readable bytes below it, even when it is deliberately not a heap
// block.
IzHeapBlock* headerOf(void* data) { return reinterpret_cast<IzHeapBlock*>(static_cast<uint8_t*>(data) - 48); }
IzHeapArea* areaOf(void* memory) { return static_cast<IzHeapArea*>(memory); }
uintptr_t addr(const void* p) { return reinterpret_cast<uintptr_t>(p); }
void* dataOf(IzHeapBlock* b) { return reinterpret_cast<uint8_t*>(b) + 48; }

// Takes the word's four bytes in memory order, so the result can be compared with the text a
// memory dump would show.
std::string magicText(uint32_t word) { return std::string(reinterpret_cast<const char*>(&word), 4); }

// Full structural check of an area, far stricter than the module's own check:
// contiguous blocks covering the area, matching links both ways, no two free
// neighbours, both lists whole with matching counts, free list in size order.
void expectSound(void* memory, unsigned alignment) {
    // The assertions here end this function, not its caller. A caller that must stop at the first
    // damage has to test for a fatal failure itself, as the long random tests do.
    IzHeapArea* a = areaOf(memory);
    ASSERT_EQ(a->magic, IZ_HEAP_AREA_MAGIC);
    ASSERT_EQ(_izHeapCheckConsistency(memory, TAG), 1);
    unsigned blocks = 0, used = 0, freeBlocks = 0;
    IzHeapBlock* prev = nullptr;
    for (IzHeapBlock* b = a->first; b; prev = b, b = b->addrNext) {
        // Bounds the walk when a damaged chain never ends. One block too many is let through here
        // and caught by the exact count after the loop.
        ASSERT_LT(blocks, a->blockCount + 1) << "address chain loops";
        blocks++;
        ASSERT_EQ(b->addrPrev, prev);
        ASSERT_EQ(b->area, a);
        ASSERT_EQ(addr(dataOf(b)) % alignment, 0u);
        // The size counts data bytes without the header, so data start plus size must be exactly
        // where the next header begins. Any rounding slack therefore belongs to a block and is
        // never a gap between two.
        const uintptr_t end = addr(dataOf(b)) + b->size;
        if (b->addrNext) {
            ASSERT_EQ(end, addr(b->addrNext));
        } else {
            ASSERT_EQ(end, addr(memory) + a->size);
        }
        if (b->magic == IZ_HEAP_BLOCK_FREE) {
            freeBlocks++;
            // A release has to merge with free neighbours on both sides. Two free blocks in a row
            // would mean a merge was missed, and a request could fail although the space is there.
            ASSERT_FALSE(prev && prev->magic == IZ_HEAP_BLOCK_FREE) << "two free neighbours";
        } else {
            ASSERT_EQ(b->magic, IZ_HEAP_BLOCK_USED);
            used++;
        }
    }
    ASSERT_EQ(blocks, a->blockCount);
    ASSERT_EQ(used, a->usedCount);
    ASSERT_EQ(freeBlocks, a->freeCount);
    unsigned n = 0;
    prev = nullptr;
    for (IzHeapBlock* b = a->freeHead; b; prev = b, b = b->next, n++) {
        // Besides checking the back link, this ends a looping list: coming back to a block already
        // seen brings a different predecessor than the one it matched the first time.
        ASSERT_EQ(b->prev, prev);
        ASSERT_EQ(b->magic, IZ_HEAP_BLOCK_FREE);
        if (prev) {
            // Equal sizes may follow each other. The ascending order is what makes the first block
            // that fits also the smallest that fits.
            ASSERT_LE(prev->size, b->size);
        }
    }
    // Each listed block was seen to be free, so equal counts show that the list and the address
    // chain agree on how many free blocks there are.
    ASSERT_EQ(n, a->freeCount);
    n = 0;
    prev = nullptr;
    for (IzHeapBlock* b = a->usedHead; b; prev = b, b = b->next, n++) {
        ASSERT_EQ(b->prev, prev);
        ASSERT_EQ(b->magic, IZ_HEAP_BLOCK_USED);
    }
    ASSERT_EQ(n, a->usedCount);
}

// An aligned buffer in which a test places an area at a chosen offset.
struct Arena {
    // Rounding the start up to 256 can skip as many as 255 bytes. The 256 extra bytes keep the
    // full requested size usable behind the rounded base.
    explicit Arena(size_t size) : bytes(size + 256) {}
    void* at(size_t offset) {
        // With the base on a multiple of 256, the offset alone decides how an area is aligned for
        // power-of-two steps up to 256. The same offset gives the same address again, so a second
        // set-up overwrites the first. Offset plus area size must stay within the arena's size.
        uintptr_t base = (addr(bytes.data()) + 255) & ~uintptr_t(255);
        return reinterpret_cast<void*>(base + offset);
    }
    std::vector<uint8_t> bytes;
};

class HeapTest : public ::testing::Test {
protected:
    // Runs after the test body's locals are gone but while the arena still exists. A global heap
    // that is a local of the body must therefore be unset by the body itself.
    void TearDown() override { _izHeapSystemInit(); }
    Arena arena{64 * 1024};
};

TEST_F(HeapTest, FirstDataOffsetFollowsTheAlignment) {
    // The first data byte lies at least 112 bytes into the area and moves up to the next aligned
    // address. With offset 4 and alignment 16, 4 + 112 = 116 rounds up to 128, which is 124 from
    // the area's start. With offset 8 and alignment 32, 120 also rounds up to 128, giving 120.
    struct Case {
        size_t areaOffset;
        unsigned alignment;
        unsigned first;
    } cases[] = {
        {0, 16, 112},   // start + 112 already aligned
        {4, 16, 124},
        {0, 64, 128},
        {0, 8, 112},
        {8, 32, 120},
        {0, 1, 112},    // placement keeps 4-byte steps for the headers
        {4, 3, 120},    // step 12: (start + 120) is a multiple of 12 when start is 256-aligned + 4
    };
    for (const Case& c : cases) {
        void* memory = arena.at(c.areaOffset);
        unsigned first = c.first;
        // A base that is a multiple of 256 can leave any remainder when divided by 3, so this
        // row's offset is worked out from the real address. Start and 112 are both multiples of 4,
        // so the search ends at 112, 116 or 120.
        if (c.alignment == 3) {
            uintptr_t start = addr(memory);
            first = 112;
            while ((start + first) % 12 != 0) {
                first++;
            }
        }
        ASSERT_EQ(_izHeapInit(memory, 4096, c.alignment, 0x77), 1);
        IzHeapArea* a = areaOf(memory);
        EXPECT_EQ(magicText(a->magic), "IZHL");
        EXPECT_EQ(a->twelve, 12u);
        EXPECT_EQ(a->self, a);
        EXPECT_EQ(a->size, 4096u);
        EXPECT_EQ(a->align, c.alignment);
        EXPECT_EQ(a->blockCount, 1u);
        EXPECT_EQ(a->usedCount, 0u);
        EXPECT_EQ(a->freeCount, 1u);
        EXPECT_EQ(a->createTag, 0x77u);
        // The first block allocated from a new area gets this id, while the initial free block
        // carries id 0.
        EXPECT_EQ(a->nextId, 16u);
        EXPECT_EQ(addr(a->first), addr(memory) + first - 48) << "offset " << c.areaOffset << " align " << c.alignment;
        EXPECT_EQ(a->freeHead, a->first);
        EXPECT_EQ(a->usedHead, nullptr);
        EXPECT_EQ(a->first->magic, IZ_HEAP_BLOCK_FREE);
        // Everything behind the first data offset is one free block: with an offset of 112 it
        // holds 4096 - 112 = 3984 bytes.
        EXPECT_EQ(a->first->size, 4096u - first);
        EXPECT_EQ(a->first->id, 0u);
        EXPECT_EQ(_izHeapGetCreateAddress(memory, TAG), 0x77u);
        EXPECT_EQ(_izHeapGetAlign(memory, TAG), c.alignment);
        EXPECT_EQ(_izHeapGetSize(memory, TAG), 4096u);
        expectSound(memory, c.alignment);
    }
}

TEST_F(HeapTest, AllocationIsCarvedFromTheTopWithRisingIds) {
    void* memory = arena.at(0);
    ASSERT_EQ(_izHeapInit(memory, 4096, 16, 0), 1);
    const uintptr_t end = addr(memory) + 4096;
    void* a = _izHeapAlloc(memory, 100, 0x11);
    ASSERT_NE(a, nullptr);
    // The end lies on a multiple of 256, so 4096 - 100 = 3996 rounds down to 3984. The block then
    // holds 112 bytes, the 12 bytes of rounding included.
    EXPECT_EQ(addr(a), (end - 100) & ~uintptr_t(15));
    EXPECT_EQ(magicText(headerOf(a)->magic), std::string("IZH\x80", 4));
    EXPECT_EQ(headerOf(a)->size, end - addr(a));
    EXPECT_EQ(_izHeapGetBlockId(a, TAG), 16u);
    EXPECT_EQ(_izHeapGetAllocAddress(a, TAG), 0x11u);
    EXPECT_EQ(_izHeapGetReferenceCount(a, TAG), 0u);
    EXPECT_EQ(headerOf(a)->reserved, 0u);
    void* b = _izHeapAlloc(memory, 32, 0x22);
    // The second block's 32 bytes end where the first block's header starts, at 3984 - 48 = 3936,
    // which puts its data at 3904 with no rounding needed.
    EXPECT_EQ(addr(b) + 32 + 48, addr(a));
    EXPECT_EQ(_izHeapGetBlockId(b, TAG), 17u);
    EXPECT_EQ(_izHeapFindFirstUseBlock(memory, TAG), b);
    EXPECT_EQ(_izHeapFindNextBlock(b, TAG), a);
    EXPECT_EQ(_izHeapFindNextBlock(a, TAG), nullptr);
    // Stepping to the next block follows addresses and passes through free and used blocks alike:
    // from the free block at the bottom to b, then a, then null at the area's end.
    void* freeData = _izHeapFindFirstFreeBlock(memory, TAG);
    EXPECT_EQ(_izHeapGetBlockStatus(freeData), IZ_HEAP_BLOCK_IS_FREE);
    EXPECT_EQ(_izHeapFindNextBlock(freeData, TAG), b);
    EXPECT_EQ(_izHeapGetBlockStatus(a), IZ_HEAP_BLOCK_IS_USED);
    EXPECT_EQ(_izHeapGetBlockStatus(nullptr), IZ_HEAP_BLOCK_NONE);
    expectSound(memory, 16);
}

TEST_F(HeapTest, AllocationsEndAtTheTopOfTheirFreeBlockOnTheAreasStep) {
    // Power-of-two alignments of 4 or more round by a mask, the others (whose
    // step is a multiple of 4: two or four times the alignment) by the
    // general path.
    const struct {
        unsigned alignment, step;
    } cases[] = {{1, 4}, {2, 4}, {3, 12}, {4, 4}, {6, 12}, {8, 8}, {12, 12}, {64, 64}};
    for (const auto& c : cases) {
        void* memory = arena.at(0);
        ASSERT_EQ(_izHeapInit(memory, 4096, c.alignment, 0), 1);
        for (unsigned size : {1u, 13u, 100u, 255u}) {
            // Must be read before the allocation, which shrinks this very block. Nothing is
            // released in this test, so the head of the free list is the one free block there is.
            const uintptr_t top = addr(dataOf(areaOf(memory)->freeHead)) + areaOf(memory)->freeHead->size;
            void* p = _izHeapAlloc(memory, size, TAG);
            ASSERT_NE(p, nullptr);
            // Dividing and multiplying by the step rounds down for steps such as 12 too, where a
            // mask would not work. With step 4 and a top on a multiple of 4, a request for 13
            // bytes lands 16 below the top.
            EXPECT_EQ(addr(p), (top - size) / c.step * c.step) << c.alignment << "/" << size;
            // The bytes gained by rounding down stay with the block, so its size can exceed the
            // request but it still reaches up to the old top.
            EXPECT_EQ(addr(p) + _izHeapGetBlockSize(p, TAG), top) << c.alignment << "/" << size;
        }
        expectSound(memory, c.step);
    }
}

TEST_F(HeapTest, SplitsOnlyWhenMoreThan48BytesStayBelow) {
    for (unsigned leftOver : {44u, 48u, 52u, 100u}) {
        void* memory = arena.at(0);
        ASSERT_EQ(_izHeapInit(memory, 1024, 4, 0), 1);
        // With alignment 4 the first data offset is 112, so this is 1024 - 112 = 912. Every size
        // used below is a multiple of 4, and rounding cannot disturb the left-over figure.
        const unsigned whole = areaOf(memory)->first->size;
        // The 48 taken off pays for the new block's header. For a left-over of 52 the request is
        // 912 - 48 - 52 = 812 bytes, which leaves a free block of exactly 52.
        void* p = _izHeapAlloc(memory, whole - 48 - leftOver, TAG);
        ASSERT_NE(p, nullptr);
        IzHeapArea* a = areaOf(memory);
        if (leftOver <= 48) {
            EXPECT_EQ(a->blockCount, 1u) << leftOver;
            EXPECT_EQ(a->freeCount, 0u);
            // With a left-over of 48 the request is 816 bytes, yet the block gets all 912: what
            // would stay below is too small to be split off. Callers must expect sizes above what
            // they asked for.
            EXPECT_EQ(_izHeapGetBlockSize(p, TAG), whole) << "the block keeps its whole size";
        } else {
            EXPECT_EQ(a->blockCount, 2u) << leftOver;
            EXPECT_EQ(a->freeCount, 1u);
            EXPECT_EQ(a->first->size, leftOver);
        }
        expectSound(memory, 4);
    }
}

TEST_F(HeapTest, FreeingTheMiddleOfFreeNeighboursLeavesOneBlock) {
    void* memory = arena.at(0);
    ASSERT_EQ(_izHeapInit(memory, 2048, 16, 0), 1);
    // Blocks are carved downwards, so the first one taken lies highest. From the bottom the area
    // then reads: free rest, guard, low, middle, top.
    void* top = _izHeapAlloc(memory, 64, TAG);
    void* middle = _izHeapAlloc(memory, 64, TAG);
    void* low = _izHeapAlloc(memory, 64, TAG);
    void* guard = _izHeapAlloc(memory, 64, TAG);  // keeps the bottom free block apart
    ASSERT_TRUE(top && middle && low && guard);
    _izHeapFree(top, TAG);
    _izHeapFree(low, TAG);
    IzHeapArea* a = areaOf(memory);
    // The two releases so far touch no free neighbour: middle separates top from low, and guard
    // separates low from the free rest. All five blocks are still there.
    EXPECT_EQ(a->blockCount, 5u);
    EXPECT_EQ(a->freeCount, 3u);
    _izHeapFree(middle, TAG);
    EXPECT_EQ(a->blockCount, 3u);
    EXPECT_EQ(a->freeCount, 2u);
    // The lowest of the merged blocks keeps its header. Its data takes in the two headers above
    // it: three blocks of 64 + 48 are 336 bytes, less its own header 288.
    EXPECT_EQ(headerOf(low)->magic, IZ_HEAP_BLOCK_FREE);
    EXPECT_EQ(headerOf(low)->size, 3u * (64 + 48) - 48);
    // Wiping the old headers matters because a stale pointer to an absorbed block must no longer
    // look like a valid block. Reading them here is possible since the arena still owns the
    // memory.
    EXPECT_EQ(headerOf(middle)->magic, 0u) << "absorbed headers are wiped";
    EXPECT_EQ(headerOf(top)->magic, 0u);
    expectSound(memory, 16);
    _izHeapFree(guard, TAG);
    EXPECT_EQ(a->blockCount, 1u);
    EXPECT_EQ(a->first->size, 2048u - 112);
    expectSound(memory, 16);
}

TEST_F(HeapTest, FreeListIsOrderedBySizeWithTheLatestOfEqualSizesFirst) {
    void* memory = arena.at(0);
    ASSERT_EQ(_izHeapInit(memory, 8192, 16, 0), 1);
    std::vector<void*> blocks;
    // Each size is followed by a separator, so the size at position i of this list ends up in
    // blocks[2 * i]: the two 128s are blocks[4] and blocks[12], the 256 is blocks[0], the 64 is
    // blocks[8].
    for (unsigned size : {256u, 16u, 128u, 16u, 64u, 16u, 128u, 16u}) {
        blocks.push_back(_izHeapAlloc(memory, size, TAG));
        blocks.push_back(_izHeapAlloc(memory, 16, TAG));  // separators stay used
    }
    // Free the 128s first (blocks[4], then blocks[12]), then the 256 and the 64.
    _izHeapFree(blocks[4], TAG);
    _izHeapFree(blocks[12], TAG);
    _izHeapFree(blocks[0], TAG);
    _izHeapFree(blocks[8], TAG);
    std::vector<unsigned> sizes;
    std::vector<void*> order;
    for (IzHeapBlock* b = areaOf(memory)->freeHead; b; b = b->next) {
        sizes.push_back(b->size);
        order.push_back(dataOf(b));
    }
    ASSERT_EQ(sizes.size(), 5u);
    // The fifth entry is the rest at the bottom of the area. It is compared with itself because
    // its exact size is not the point here; the structure check covers its place in the order.
    EXPECT_EQ(sizes, (std::vector<unsigned>{64, 128, 128, 256, sizes[4]}));
    EXPECT_EQ(order[1], blocks[12]) << "the 128 freed later comes first";
    EXPECT_EQ(order[2], blocks[4]);
    expectSound(memory, 16);
    // 100 bytes do not fit the 64, so the first 128 serves. The request rounds to 112 and the 16
    // bytes below are too few to split off, so the whole block is handed out at its old address.
    EXPECT_EQ(_izHeapAlloc(memory, 100, TAG), blocks[12]);
    EXPECT_EQ(_izHeapAlloc(memory, 100, TAG), blocks[4]);
    // 200 rounds to 208 in the block of 256. The remaining 48 bytes would be used up by a header
    // alone, so again the block is not split.
    EXPECT_EQ(_izHeapAlloc(memory, 200, TAG), blocks[0]);
}

TEST_F(HeapTest, SharedBlockIsReleasedByTheLastFree) {
    void* memory = arena.at(0);
    IzHeap heap(memory, 2048, 16);
    void* p = heap.Alloc(100, TAG);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(_izHeapShare(p, TAG), p);
    // The count holds the extra owners, so a block with one owner has 0 and one share makes it 1.
    // A block with count n takes n + 1 frees to release.
    EXPECT_EQ(IzHeapGetReferenceCount(p, TAG), 1u);
    IzPrintCapture capture;
    heap.Free(p, TAG);
    EXPECT_EQ(_izHeapGetBlockStatus(p), IZ_HEAP_BLOCK_IS_USED);
    EXPECT_EQ(IzHeapGetReferenceCount(p, TAG), 0u);
    heap.Free(p, TAG);
    EXPECT_EQ(areaOf(memory)->usedCount, 0u);
    EXPECT_EQ(capture.text(), "");
    // The third free finds a block already marked free. It must be reported and must not touch the
    // lists, which the structure check afterwards confirms.
    heap.Free(p, TAG);
    EXPECT_EQ(capture.text(), "00000000/Illegal free call @ 1234abcd.\n");
    expectSound(memory, 16);
}

// Runs an action against an area and checks the exact line it prints and
// that the area's bytes did not change.
struct FailureCase {
    const char* name;
    // Receives the area, a used block in it and a released block whose header is still in place.
    // An action that changes the area on purpose has to undo that before it returns.
    std::function<void(void* memory, void* used, void* freeData)> action;
    // The complete text the action prints, line end included; empty for a failure that must stay
    // silent.
    std::string expected;
};

TEST_F(HeapTest, FailuresPrintTheirMessageAndChangeNothing) {
    // Being static, it starts as zeros, so no header word in it matches a block or area mark, and
    // the lambdas can use it without a capture. The cases pass foreign + 32, which is byte 128, so
    // the supposed header at byte 80 still lies inside the array.
    static uint32_t foreign[64];
    const FailureCase cases[] = {
        {"alloc from null area", [](void*, void*, void*) { EXPECT_EQ(_izHeapAlloc(nullptr, 8, 0x7), nullptr); },
         "00000000/Illegal heap area @ 7\n"},
        {"alloc from foreign area",
         [](void*, void*, void*) { EXPECT_EQ(_izHeapAlloc(foreign, 8, 0x7), nullptr); },
         "00000000/Illegal heap area @ 7\n"},
        {"collect on null area",
         [](void*, void*, void*) { EXPECT_EQ(_izHeapCollectGarbage(nullptr, nullptr, nullptr, nullptr, 7), 0); },
         "00000000/Illegal heap area @ 7\n"},
        {"status of foreign area",
         [](void*, void*, void*) {
             IzHeapStatus s;
             // A known pattern makes any write visible, so the check below can tell a record left
             // alone from one that was cleared.
             std::memset(&s, 0x5a, sizeof(s));
             _izHeapGetStatus(foreign, &s, 7);
             EXPECT_EQ(s.areaSize, 0x5a5a5a5au) << "record left untouched";
         },
         "00000000/Illegal heap area @ 7\n"},
        {"first use block of null area",
         [](void*, void*, void*) { EXPECT_EQ(_izHeapFindFirstUseBlock(nullptr, 7), nullptr); },
         "00000000/Illegal heap area @ 7\n"},
        {"size of null area", [](void*, void*, void*) { EXPECT_EQ(_izHeapGetSize(nullptr, 7), 0u); },
         "00000000/Illegal heap area @ 7\n"},
        {"id of a free block", [](void*, void*, void* f) { EXPECT_EQ(_izHeapGetBlockId(f, 7), 0u); },
         "00000000/Illegal heap block @ 7\n"},
        {"size of foreign memory",
         [](void*, void*, void*) { EXPECT_EQ(_izHeapGetBlockSize(foreign + 32, 7), 0u); },
         "00000000/Illegal heap block @ 7\n"},
        {"next of foreign memory",
         [](void*, void*, void*) { EXPECT_EQ(_izHeapFindNextBlock(foreign + 32, 7), nullptr); },
         "00000000/Illegal heap block @ 7\n"},
        {"share of a free block", [](void*, void*, void* f) { EXPECT_EQ(_izHeapShare(f, 7), nullptr); },
         "00000000/Illegal heap block @ 7\n"},
        {"free of null", [](void*, void*, void*) { _izHeapFree(nullptr, 7); }, "INFO: pointer is NULL. @ 7.\n"},
        {"double free", [](void*, void*, void* f) { _izHeapFree(f, 7); }, "00000000/Illegal free call @ 7.\n"},
        {"free of foreign memory", [](void*, void*, void*) { _izHeapFree(foreign + 32, 7); },
         "00000000/Illegal free call @ 7.\n"},
        {"free inside a used block",
         [](void*, void* u, void*) { _izHeapFree(static_cast<uint8_t*>(u) + 16, 7); },
         "00000000/Illegal free call @ 7.\n"},
        {"core alloc that does not fit is silent",
         [](void* m, void*, void*) { EXPECT_EQ(_izHeapAlloc(m, 1u << 20, 7), nullptr); }, ""},
        {"too many references",
         [](void*, void* u, void*) {
             // Puts the count at its largest value. Another share has to be refused, because a
             // count wrapping to 0 would let the next free release a block that others still hold.
             headerOf(u)->refCount = 0xFFFFFFFFu;
             EXPECT_EQ(_izHeapShare(u, 7), nullptr);
             EXPECT_EQ(headerOf(u)->refCount, 0xFFFFFFFFu);
             // Restores the count, since the area is compared byte by byte after the action.
             headerOf(u)->refCount = 0;
         },
         "INFO: Too many references. @ 7\n"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        void* memory = arena.at(0);
        ASSERT_EQ(_izHeapInit(memory, 1024, 16, 0), 1);
        void* used = _izHeapAlloc(memory, 64, TAG);
        // The middle one of three blocks. With used blocks on both sides its release merges with
        // nothing, so its header stays in place for the cases that need a free block.
        void* freeData = _izHeapAlloc(memory, 64, TAG);
        _izHeapAlloc(memory, 64, TAG);
        _izHeapFree(freeData, TAG);
        // Taken after the set-up and before the action, so the later comparison covers headers,
        // links, counts and data of the whole area.
        std::vector<uint8_t> before(static_cast<uint8_t*>(memory), static_cast<uint8_t*>(memory) + 1024);
        std::vector<uint32_t> foreignBefore(foreign, foreign + 64);
        IzPrintCapture capture;
        c.action(memory, used, freeData);
        EXPECT_EQ(capture.text(), c.expected);
        EXPECT_EQ(std::memcmp(before.data(), memory, 1024), 0) << "the area changed";
        EXPECT_EQ(std::vector<uint32_t>(foreign, foreign + 64), foreignBefore);
    }
}

TEST_F(HeapTest, SetUpFailuresAreReported) {
    IzPrintCapture capture;
    EXPECT_EQ(_izHeapInit(nullptr, 4096, 16, 0x42), 0);
    EXPECT_EQ(capture.text(), "00000000/Illegal memory area @ 42\n");
    // The capture collects text across calls, so it is emptied before each further expectation.
    capture.clear();
    void* memory = arena.at(0);
    // 112 bytes hold the area's own data and the first block's header, with no byte left for data.
    // 113 is therefore the smallest size that works at this alignment, as the last step here
    // shows.
    EXPECT_EQ(_izHeapInit(memory, 112, 16, 0x42), 0);
    EXPECT_EQ(capture.text(), "00000000/too small heap area @ 42\n");
    capture.clear();
    EXPECT_EQ(_izHeapInit(memory, 4096, 0, 0x42), 0);
    EXPECT_EQ(capture.text(), "00000000/Illegal heap alignment @ 42\n");
    capture.clear();
    EXPECT_EQ(_izHeapInit(memory, 113, 16, 0x42), 1) << "one byte of data is enough";
    EXPECT_EQ(areaOf(memory)->first->size, 1u);
    EXPECT_EQ(capture.text(), "");
}

TEST_F(HeapTest, ConsistencyCheckNamesEachCorruption) {
    // Pairs one deliberate damage with the message it must produce. The damages rely on the layout
    // built below: two used blocks, so the used list has a second entry, and a used block right
    // above the lowest free one.
    struct Case {
        const char* message;
        std::function<void(IzHeapArea*)> corrupt;
    } cases[] = {
        {"Bad heap area @ 9", [](IzHeapArea* a) { a->magic = 0; }},
        {"Bad heap block count @ 9", [](IzHeapArea* a) { a->blockCount++; }},
        {"Bad heap block chain @ 9", [](IzHeapArea* a) { a->first->addrNext->magic = 0x00485A00; }},
        {"Bad heap use block chain @ 9", [](IzHeapArea* a) { a->usedHead->next->magic = IZ_HEAP_BLOCK_FREE; }},
        {"Bad heap free block chain @ 9", [](IzHeapArea* a) { a->freeHead->magic = IZ_HEAP_BLOCK_USED; }},
    };
    for (const Case& c : cases) {
        void* memory = arena.at(0);
        ASSERT_EQ(_izHeapInit(memory, 2048, 16, 0), 1);
        // The topmost block, released below once two others lie beneath it. It cannot merge, and
        // with 64 bytes it becomes the head of the free list, ahead of the large rest.
        void* a = _izHeapAlloc(memory, 64, TAG);
        _izHeapAlloc(memory, 64, TAG);
        _izHeapAlloc(memory, 64, TAG);
        _izHeapFree(a, TAG);
        // Shows that the area passes before it is damaged, so the failure that follows comes from
        // that one change.
        ASSERT_EQ(_izHeapCheckConsistency(memory, 9), 1);
        c.corrupt(areaOf(memory));
        IzPrintCapture capture;
        EXPECT_EQ(_izHeapCheckConsistency(memory, 9), 0);
        EXPECT_EQ(capture.text(), std::string(c.message) + "\n");
    }
    IzPrintCapture capture;
    EXPECT_EQ(_izHeapCheckConsistency(nullptr, 9), 0);
    EXPECT_EQ(capture.text(), "Bad heap area @ 9\n");
}

struct MoveLog {
    // Old and new data address of each move, in the order of the calls: pre for the moves
    // proposed, post for the moves made.
    std::vector<std::pair<void*, void*>> pre, post;
    std::vector<unsigned> answers;  // pre's answers in turn; 0x05 when used up
};

unsigned logPre(void* oldData, void* newData, void* user) {
    MoveLog* log = static_cast<MoveLog*>(user);
    log->pre.emplace_back(oldData, newData);
    // The entry for this call is already in the log, so its size is the number of the call counted
    // from 1. With a single answer the first call returns it and the second falls back to 0x05,
    // which moves the block and goes on.
    return log->pre.size() <= log->answers.size() ? log->answers[log->pre.size() - 1] : 0x05;
}

void logPost(void* oldData, void* newData, void* user) {
    // The user pointer given to the collection arrives here unchanged, so the log needs no global
    // state.
    static_cast<MoveLog*>(user)->post.emplace_back(oldData, newData);
}

class CollectTest : public HeapTest {
protected:
    // used, free, used, free from the bottom of the area: u1 low, u2 above it.
    void SetUp() override {
        // Builds everything from nothing at the same address, because one test calls this again
        // for each of its cases.
        memory = arena.at(0);
        ASSERT_EQ(_izHeapInit(memory, 2048, 16, 0), 1);
        // From the end at 2048, rounding to 16 places the data at 1840 for top, 1680 for u2, 1328
        // for gap and 1200 for u1.
        void* top = _izHeapAlloc(memory, 200, TAG);
        u2 = _izHeapAlloc(memory, 100, TAG);
        void* gap = _izHeapAlloc(memory, 300, TAG);
        u1 = _izHeapAlloc(memory, 80, TAG);
        // Asks for the exact size of the remaining free block, 1152 - 112 = 1040 bytes, so it is
        // taken whole and the area has no free block for the moment.
        _izHeapAlloc(memory, _izHeapGetBlockSize(_izHeapFindFirstFreeBlock(memory, TAG), TAG), TAG);
        void* bottom = _izHeapFindFirstUseBlock(memory, TAG);
        _izHeapFree(top, TAG);
        _izHeapFree(gap, TAG);
        std::memset(u1, 0x11, 80);
        std::memset(u2, 0x22, 100);
        _izHeapFree(bottom, TAG);  // merges nothing: u1 sits above it
        ASSERT_EQ(areaOf(memory)->blockCount, 5u);
        ASSERT_EQ(areaOf(memory)->first->magic, IZ_HEAP_BLOCK_FREE);
        expectSound(memory, 16);
    }
    void* memory = nullptr;
    void* u1 = nullptr;
    void* u2 = nullptr;
};

TEST_F(CollectTest, PacksUsedBlocksToTheTopInTheirOrder) {
    MoveLog log;
    // Read before the collection, because afterwards u1 and u2 point to places the blocks have
    // left.
    const uint64_t id1 = _izHeapGetBlockId(u1, TAG), id2 = _izHeapGetBlockId(u2, TAG);
    EXPECT_EQ(_izHeapCollectGarbage(memory, logPre, logPost, &log, 0x99), 2);
    expectSound(memory, 16);
    IzHeapArea* a = areaOf(memory);
    ASSERT_EQ(a->blockCount, 3u);
    IzHeapBlock* f = a->first;
    ASSERT_EQ(f->magic, IZ_HEAP_BLOCK_FREE);
    // The address chain gives the new places: the single free block at the bottom, then the two
    // used blocks in their old order. With sizes kept, u2 goes from 1680 to 1936 and u1 from 1200
    // to 1808.
    void* n1 = dataOf(f->addrNext);
    void* n2 = dataOf(f->addrNext->addrNext);
    EXPECT_EQ(addr(n2) + _izHeapGetBlockSize(n2, TAG), addr(memory) + 2048);
    EXPECT_EQ(_izHeapGetBlockId(n1, TAG), id1);
    EXPECT_EQ(_izHeapGetBlockId(n2, TAG), id2);
    EXPECT_EQ(std::string(static_cast<char*>(n1), 80), std::string(80, '\x11'));
    EXPECT_EQ(std::string(static_cast<char*>(n2), 100), std::string(100, '\x22'));
    ASSERT_EQ(log.post.size(), 2u);
    // The address proposed before a move is the one reported after it, so an owner may already
    // prepare for the new address in the first callback.
    EXPECT_EQ(log.pre, log.post);
    // Starting at the top lets each block slide up against those already packed, so free space
    // gathers below the blocks still to come.
    EXPECT_EQ(log.post[0], std::make_pair(u2, n2)) << "the walk starts at the top";
    EXPECT_EQ(log.post[1], std::make_pair(u1, n1));
    EXPECT_EQ(_izHeapCollectGarbage(memory, logPre, logPost, &log, 0x99), 0) << "nothing left to move";
}

TEST_F(CollectTest, PreCallbackDecidesMoveAndStop) {
    // In these rows the bit 0x04 goes with a move and 0x02 with the end of the walk; the rows
    // without 0x02 go on to the next block. In the third row u2 stays at 1680, so u1 can rise no
    // further than 1552, right below u2's header.
    struct Case {
        std::vector<unsigned> answers;
        int moved;
        size_t asked;
    } cases[] = {
        {{0x06}, 1, 1},        // move, then stop
        {{0x02}, 0, 1},        // stop without moving
        {{0x09, 0x05}, 1, 2},  // the first stays, the walk goes on
        {{0x01, 0x01}, 0, 2},
    };
    for (const Case& c : cases) {
        // Each row needs the original layout again, since the row before may have moved blocks.
        SetUp();
        MoveLog log;
        log.answers = c.answers;
        EXPECT_EQ(_izHeapCollectGarbage(memory, logPre, logPost, &log, 0), c.moved);
        EXPECT_EQ(log.pre.size(), c.asked);
        // The second callback comes once per move made; a block that was asked about but stayed is
        // not reported.
        EXPECT_EQ(log.post.size(), size_t(c.moved));
        expectSound(memory, 16);
    }
}

TEST_F(CollectTest, WithoutCallbacksEveryBlockMoves) {
    // With no callback to ask, both blocks move and the free space becomes one block.
    EXPECT_EQ(_izHeapCollectGarbage(memory, nullptr, nullptr, nullptr, 0), 2);
    expectSound(memory, 16);
    EXPECT_EQ(areaOf(memory)->freeCount, 1u);
}

// Thousands of random steps over one area against a shadow record of every
// live block, checking the structure, the status figures and the contents.
struct Shadow {
    struct Live {
        // The size the block really got, which can be above the request.
        unsigned size;
        // References beyond the first owner, counted as the allocator counts them: at 0 the next
        // free releases the block.
        unsigned refs;
        uint8_t fill;
    };
    std::map<void*, Live> live;
    size_t moves = 0;
};

void shadowPost(void* oldData, void* newData, void* user) {
    Shadow* s = static_cast<Shadow*>(user);
    // The record is found by the old address, since the map's key is where the block was. A miss
    // means the collection moved something the test did not know to be live.
    auto it = s->live.find(oldData);
    ASSERT_NE(it, s->live.end()) << "a move of a block nobody owns";
    // Copied before the erase, which ends the iterator's life. The record then goes back in under
    // the new address with size, references and fill unchanged.
    Shadow::Live l = it->second;
    s->live.erase(it);
    s->live[newData] = l;
    s->moves++;
}

unsigned shadowPre(void* oldData, void*, void* user) {
    // Every fourth block by address stays, like another owner's blocks.
    return (addr(oldData) >> 4) % 4 == 0 ? 0x09 : 0x05;
}

TEST_F(HeapTest, RandomOperationsKeepTheAreaSound) {
    const unsigned size = 48 * 1024;
    void* memory = arena.at(0);
    ASSERT_EQ(_izHeapInit(memory, size, 16, 0), 1);
    // A fixed seed makes each run repeat the same steps, so a reported step number leads back to
    // the same state.
    std::mt19937 rng(12345);
    Shadow shadow;
    uint8_t nextFill = 1;
    unsigned collections = 0, shares = 0, failedAllocs = 0;
    for (int step = 0; step < 3000; step++) {
        // Splits the steps into 45 percent allocations, 40 percent frees, 10 percent shares and 5
        // percent collections. A free or share drawn while nothing is live falls through to a
        // collection.
        const unsigned op = rng() % 100;
        if (op < 45) {
            const unsigned want = rng() % 4 == 0 ? rng() % 2000 : rng() % 200;
            // The block a walk of the size-ordered free list picks.
            uintptr_t fitEnd = 0;
            for (IzHeapBlock* b = areaOf(memory)->freeHead; b; b = b->next) {
                // Comparing with the bare request is enough. The block's data start is aligned, so
                // rounding the new address down from its top cannot go below that start.
                if (b->size >= want) {
                    fitEnd = addr(dataOf(b)) + b->size;
                    break;
                }
            }
            void* p = _izHeapAlloc(memory, want, TAG);
            // Tests both directions: a request must not fail while some block fits, nor succeed
            // when none does. 0 can mark "none", as no block ends at address 0.
            ASSERT_EQ(p == nullptr, fitEnd == 0) << "step " << step;
            if (p == nullptr) {
                failedAllocs++;
            } else {
                ASSERT_EQ(addr(p) + _izHeapGetBlockSize(p, TAG), fitEnd) << "carved from the first block that fits";
                ASSERT_EQ(shadow.live.count(p), 0u);
                ASSERT_EQ(addr(p) % 16, 0u);
                const unsigned got = _izHeapGetBlockSize(p, TAG);
                ASSERT_GE(got, want);
                // Fills the rounding slack as well, so a stray write anywhere in the block's data
                // can show up in the later comparisons.
                std::memset(p, nextFill, got);
                shadow.live[p] = {got, 0, nextFill};
                // Runs from 1 to 250 and then starts at 1 again. It is never 0, so memory cleared
                // by mistake cannot pass for a block's contents.
                nextFill = uint8_t(nextFill % 250 + 1);
            }
        } else if (op < 85 && !shadow.live.empty()) {
            auto it = std::next(shadow.live.begin(), rng() % shadow.live.size());
            _izHeapFree(it->first, TAG);
            if (it->second.refs > 0) {
                it->second.refs--;
                // A free with references left has to take away one reference and nothing more; the
                // block keeps its address and stays used.
                ASSERT_EQ(_izHeapGetBlockStatus(it->first), IZ_HEAP_BLOCK_IS_USED);
            } else {
                shadow.live.erase(it);
            }
        } else if (op < 95 && !shadow.live.empty()) {
            auto it = std::next(shadow.live.begin(), rng() % shadow.live.size());
            ASSERT_EQ(_izHeapShare(it->first, TAG), it->first);
            it->second.refs++;
            shares++;
        } else {
            // The total of moves runs over the whole test, so the difference is what this one
            // collection reported.
            const size_t movesBefore = shadow.moves;
            const int moved = _izHeapCollectGarbage(memory, shadowPre, shadowPost, &shadow, TAG);
            ASSERT_EQ(size_t(moved), shadow.moves - movesBefore) << "every move was told";
            collections++;
        }
        expectSound(memory, 16);
        // The structure check and the move callback record their failures without ending this
        // test. Stopping here keeps later steps from working on a damaged area.
        if (HasFatalFailure()) {
            FAIL() << "step " << step;
        }
        IzHeapStatus status;
        _izHeapGetStatus(memory, &status, TAG);
        const IzHeapArea* a = areaOf(memory);
        uint32_t usedBytes = 0, largestUsed = 0;
        for (const auto& [p, l] : shadow.live) {
            ASSERT_EQ(_izHeapGetBlockSize(p, TAG), l.size) << "step " << step;
            ASSERT_EQ(_izHeapGetReferenceCount(p, TAG), l.refs);
            const uint8_t* bytes = static_cast<const uint8_t*>(p);
            // Requests of 0 bytes occur, so a block may have no byte to look at. Otherwise first,
            // middle and last byte are sampled at each step, and the full comparison waits until
            // the end.
            if (l.size > 0) {
                ASSERT_EQ(bytes[0], l.fill) << "step " << step;
                ASSERT_EQ(bytes[l.size / 2], l.fill);
                ASSERT_EQ(bytes[l.size - 1], l.fill);
            }
            usedBytes += l.size;
            largestUsed = std::max(largestUsed, l.size);
        }
        std::set<void*> owned;
        // Comparing whole sets finds a block the allocator has lost as well as one it still lists
        // after its release.
        for (IzHeapBlock* b = a->usedHead; b; b = b->next) {
            owned.insert(dataOf(b));
        }
        std::set<void*> known;
        for (const auto& entry : shadow.live) {
            known.insert(entry.first);
        }
        ASSERT_EQ(owned, known) << "step " << step;
        ASSERT_EQ(status.areaSize, size);
        ASSERT_EQ(status.usedCount, shadow.live.size());
        ASSERT_EQ(status.usedBytes, usedBytes);
        ASSERT_EQ(status.largestUsed, largestUsed);
        ASSERT_EQ(status.blockCount, a->blockCount);
        ASSERT_EQ(status.freeCount, a->freeCount);
        ASSERT_EQ(status.usedCount + status.freeCount, status.blockCount);
        // Every byte is accounted for. The first 112 bytes include the first block's 48-byte
        // header, so 64 bytes belong to the area itself and the rest is headers plus data: 49152 -
        // 64 = 49088 here.
        ASSERT_EQ(status.usedBytes + status.freeBytes + 48 * status.blockCount, size - 112 + 48);
        ASSERT_LE(status.largestFree, status.freeBytes);
    }
    for (const auto& [p, l] : shadow.live) {
        const uint8_t* bytes = static_cast<const uint8_t*>(p);
        for (unsigned i = 0; i < l.size; i++) {
            ASSERT_EQ(bytes[i], l.fill);
        }
    }
    // These bounds show that the random steps really reached collections, moves, shares and a full
    // area, so the checks above were put to use.
    EXPECT_GT(collections, 100u);
    EXPECT_GT(shadow.moves, 100u);
    EXPECT_GT(shares, 100u);
    EXPECT_GT(failedAllocs, 0u) << "the area should fill up now and then";
}

// Drives an area through free lists of hundreds of blocks and back to a
// few: every allocation takes the block a walk of the free list from its head
// finds first, and every block put back on the list (a released block, merged
// or not, and the part left below a carved block) lies before all others of
// its size.
class LongFreeList {
public:
    // Keeps the pointer without owning the memory. The area must be set up already and hold no
    // used blocks, because the list of live blocks starts empty.
    explicit LongFreeList(void* memory) : memory_(memory) {}

    void alloc(unsigned want) {
        uintptr_t fitEnd = 0;
        for (IzHeapBlock* b = areaOf(memory_)->freeHead; b; b = b->next) {
            if (b->size >= want) {
                fitEnd = addr(dataOf(b)) + b->size;
                break;
            }
        }
        void* p = _izHeapAlloc(memory_, want, TAG);
        ASSERT_EQ(p == nullptr, fitEnd == 0);
        // A full area is a normal outcome here: the walk found no fit either, so nothing is
        // recorded and the test goes on.
        if (p == nullptr) {
            return;
        }
        ASSERT_EQ(addr(p) + _izHeapGetBlockSize(p, TAG), fitEnd) << "carved from the first block that fits";
        IzHeapBlock* below = headerOf(p)->addrPrev;
        // A free block below the new one can only be the part left by a split. Had the whole block
        // been taken, its lower neighbour would be used, as two free blocks never lie side by
        // side.
        if (below && below->magic == IZ_HEAP_BLOCK_FREE) {
            expectFirstOfItsSize(below);
        }
        live_.push_back(p);
    }

    void release(size_t i) {
        void* p = live_[i];
        // Fills the gap with the last entry, which is quick but changes the order of the list. An
        // index or order noted before a release no longer holds after it.
        live_[i] = live_.back();
        live_.pop_back();
        // Has to be read before the free, because a merge wipes the header it is read from.
        IzHeapBlock* below = headerOf(p)->addrPrev;
        _izHeapFree(p, TAG);
        // If the block below is free, the released one was merged into it and the lower header is
        // the one on the list. Otherwise the released block's own header survives, even when it
        // absorbed a free block above.
        expectFirstOfItsSize(below && below->magic == IZ_HEAP_BLOCK_FREE ? below : headerOf(p));
        longest_ = std::max(longest_, areaOf(memory_)->freeCount);
    }

    // Collections move the live blocks: the list of them is read again.
    void collect() {
        _izHeapCollectGarbage(memory_, nullptr, nullptr, nullptr, TAG);
        live_.clear();
        for (IzHeapBlock* b = areaOf(memory_)->usedHead; b; b = b->next) {
            live_.push_back(dataOf(b));
        }
    }

    // Releases every other live block in the order they were taken.
    void releaseEveryOther() {
        // Works from a copy because each release reorders the live list; every block is then
        // searched for again by its address. Blocks taken in a row from a fresh area keep a used
        // neighbour between them this way, so few of the released ones merge.
        const std::vector<void*> taken = live_;
        for (size_t k = 0; k < taken.size(); k += 2) {
            release(size_t(std::find(live_.begin(), live_.end(), taken[k]) - live_.begin()));
            if (::testing::Test::HasFatalFailure()) {
                return;
            }
        }
    }

    size_t liveCount() const { return live_.size(); }
    uint32_t longest() const { return longest_; }

private:
    static void expectFirstOfItsSize(IzHeapBlock* b) {
        ASSERT_EQ(b->magic, IZ_HEAP_BLOCK_FREE);
        // The list is in size order, so a strictly smaller predecessor proves that no block of the
        // same size comes before this one. No predecessor means it is the head.
        if (b->prev) {
            ASSERT_LT(b->prev->size, b->size) << "put back behind a block of its own size or larger";
        }
    }

    void* memory_;
    std::vector<void*> live_;
    uint32_t longest_ = 0;
};

TEST_F(HeapTest, LongFreeListsKeepFirstFitAndSizeOrder) {
    Arena large(256 * 1024);
    void* memory = large.at(0);
    ASSERT_EQ(_izHeapInit(memory, 256 * 1024, 16, 0), 1);
    LongFreeList heap(memory);
    std::mt19937 rng(4711);
    // One request in eight is large, from 200 to 1999 bytes, the others from 1 to 160. The
    // generator is captured by reference, so these draws and the choice of steps share one
    // repeatable sequence.
    auto size = [&rng] { return rng() % 8 == 0 ? 200 + rng() % 1800 : 1 + rng() % 160; };
    for (int round = 0; round < 3; round++) {
        // Fill up, release a random half: the list grows long.
        for (int i = 0; i < 600; i++) {
            ASSERT_NO_FATAL_FAILURE(heap.alloc(size()));
        }
        // The count is fixed before the first release; the live list shrinks while the loop runs.
        for (size_t n = heap.liveCount() / 2; n > 0; n--) {
            ASSERT_NO_FATAL_FAILURE(heap.release(rng() % heap.liveCount()));
        }
        ASSERT_NO_FATAL_FAILURE(expectSound(memory, 16));
        // Mixed traffic over the long list, with a collection now and then.
        for (int step = 0; step < 1500; step++) {
            if (rng() % 100 < 50 && heap.liveCount() > 0) {
                ASSERT_NO_FATAL_FAILURE(heap.release(rng() % heap.liveCount()));
            } else {
                ASSERT_NO_FATAL_FAILURE(heap.alloc(size()));
            }
            // Collects at steps 499, 999 and 1499. After the first two, the structure check at the
            // next step also covers the packed area.
            if (step % 500 == 499) {
                heap.collect();
            }
            if (step % 50 == 0) {
                ASSERT_NO_FATAL_FAILURE(expectSound(memory, 16)) << "round " << round << " step " << step;
            }
        }
        // Release nearly everything: the list shrinks to a few blocks.
        while (heap.liveCount() > 4) {
            ASSERT_NO_FATAL_FAILURE(heap.release(rng() % heap.liveCount()));
        }
        ASSERT_NO_FATAL_FAILURE(expectSound(memory, 16));
        // Four used blocks leave room for at most five free ones: one below, one above and one in
        // each of the three gaps. The same area and the few live blocks go on into the next round.
        ASSERT_LE(areaOf(memory)->freeCount, 5u);
    }
    EXPECT_GT(heap.longest(), 100u) << "the traffic should grow the free list long";
}

// The same traffic under alignments whose block sizes fall between, on and
// across the free list's size classes (steps of 4 to 64 bytes, a step that is
// no power of two, an area end that leaves the last block an odd size, and
// sizes around and far above 4 KB): every allocation still takes the walk's
// first fit, and every block put back still lies before all of its size.
TEST_F(HeapTest, LongFreeListsKeepFirstFitUnderEveryAlignment) {
    struct Case {
        unsigned alignment;
        unsigned areaSize;
    };
    const Case cases[] = {{4, 192 * 1024 + 4}, {8, 192 * 1024 + 20}, {16, 192 * 1024}, {24, 192 * 1024 + 8},
                          {64, 192 * 1024 + 36}};
    for (const Case& c : cases) {
        Arena large(256 * 1024);
        // Starting 4 bytes behind a multiple of 256 makes the first data offset depend on the
        // alignment, and the odd area sizes put the end off the step as well.
        void* memory = large.at(4);
        ASSERT_EQ(_izHeapInit(memory, c.areaSize, c.alignment, 0), 1);
        LongFreeList heap(memory);
        // A seed per alignment gives each case its own sequence while keeping every run
        // repeatable.
        std::mt19937 rng(c.alignment * 31 + 7);
        auto size = [&rng] {
            switch (rng() % 12) {
            case 0:
            case 3:
                return 16 * (1 + rng() % 40);  // exact class sizes
            case 1:
                return 3900 + rng() % 400;  // around the fine classes' end
            case 2:
                return 5000 + rng() % 15000;  // wide classes
            default:
                return 1 + rng() % 200;
            }
        };
        for (int step = 0; step < 4000; step++) {
            // In each thousand steps the first 600 release 35 times in 100, so the area fills. The
            // other 400 release 65 times in 100 and drain it. The free list is so tested while
            // growing and while shrinking.
            if (rng() % 100 < (step % 1000 < 600 ? 35 : 65) && heap.liveCount() > 0) {
                ASSERT_NO_FATAL_FAILURE(heap.release(rng() % heap.liveCount())) << "alignment " << c.alignment;
            } else {
                ASSERT_NO_FATAL_FAILURE(heap.alloc(size())) << "alignment " << c.alignment;
            }
            if (step % 400 == 399) {
                ASSERT_NO_FATAL_FAILURE(expectSound(memory, c.alignment)) << "alignment " << c.alignment;
            }
        }
        EXPECT_GT(heap.longest(), 30u) << "alignment " << c.alignment;
    }
}

// An area set up again over one with a long free list, or laid over part of
// it, starts with one free block and serves requests by the walk's first fit.
TEST_F(HeapTest, AreaSetUpAgainOverALongFreeListStartsAfresh) {
    // At offset 4096 the new area of 32 KB lies wholly inside the old one of 48 KB, so its memory
    // is full of old headers and links.
    for (size_t offset : {size_t(0), size_t(4096)}) {
        void* old = arena.at(0);
        ASSERT_EQ(_izHeapInit(old, 48 * 1024, 16, 0), 1);
        {
            // The inner scope ends this record of the old area's blocks before the memory is set
            // up again, after which none of them is valid.
            LongFreeList heap(old);
            for (int i = 0; i < 400; i++) {
                // Sizes run from 16 to 144 in steps of 16. Nine such blocks with headers take 1152
                // bytes, so 400 need more than the area's 49040 and the last requests come back
                // null, which is accepted.
                ASSERT_NO_FATAL_FAILURE(heap.alloc(16 + 16 * (i % 9)));
            }
            ASSERT_NO_FATAL_FAILURE(heap.releaseEveryOther());
            ASSERT_GT(areaOf(old)->freeCount, 100u);
        }
        void* memory = arena.at(offset);
        ASSERT_EQ(_izHeapInit(memory, 32 * 1024, 16, 0), 1);
        // Set-up must start from the new header alone. A free block remembered from the old list
        // would show here or in the first-fit checks that follow.
        EXPECT_EQ(areaOf(memory)->freeCount, 1u);
        LongFreeList heap(memory);
        std::mt19937 rng(unsigned(offset) + 1);
        for (int i = 0; i < 300; i++) {
            ASSERT_NO_FATAL_FAILURE(heap.alloc(1 + rng() % 120));
        }
        ASSERT_NO_FATAL_FAILURE(heap.releaseEveryOther());
        for (int step = 0; step < 400; step++) {
            if (rng() % 100 < 40 && heap.liveCount() > 0) {
                ASSERT_NO_FATAL_FAILURE(heap.release(rng() % heap.liveCount()));
            } else {
                ASSERT_NO_FATAL_FAILURE(heap.alloc(1 + rng() % 120));
            }
        }
        ASSERT_NO_FATAL_FAILURE(expectSound(memory, 16)) << "offset " << offset;
        EXPECT_GT(heap.longest(), 100u) << "offset " << offset;
    }
}

TEST_F(HeapTest, HeapObjectCarriesItsTagAndStatus) {
    void* memory = arena.at(0);
    {
        IzHeap heap(memory, 2048, 32);
        EXPECT_EQ(heap.GetTypeTag(), IZ_TYPE_TAG_HEAP);
        EXPECT_EQ(heap.GetStatusFlags(), uint32_t(IZ_STATUS_READY));
        EXPECT_EQ(heap.GetArea(), memory);
        EXPECT_EQ(heap.GetAlign(TAG), 32u);
        EXPECT_EQ(heap.GetSize(TAG), 2048u);
        EXPECT_EQ(heap.CheckConsistency(TAG), 1);
        // Areas created through the object carry 0 as their creator's address, since its
        // constructor takes no such argument.
        EXPECT_EQ(_izHeapGetCreateAddress(memory, TAG), 0u);
        void* p = heap.Alloc(10, TAG);
        EXPECT_EQ(heap.FindFirstUseBlock(TAG), p);
        EXPECT_EQ(addr(p) % 32, 0u);
        IzHeapStatus s;
        heap.GetStatus(&s, TAG);
        EXPECT_EQ(s.usedCount, 1u);
        IzPrintCapture capture;
        // The object prints the failure itself; the same failure in the core call is silent, as
        // the failure table above expects.
        EXPECT_EQ(heap.Alloc(4096, TAG), nullptr);
        EXPECT_EQ(capture.text(), "izheap alloc fail @ 1234abcd\n");
    }
    IzPrintCapture capture;
    IzHeap broken(nullptr, 2048, 16);
    EXPECT_EQ(broken.GetStatusFlags(), uint32_t(IZ_STATUS_ERROR));
    EXPECT_EQ(broken.GetArea(), nullptr);
    // Drops whatever the constructor printed for the null memory, so the next check sees the
    // allocation alone.
    capture.clear();
    EXPECT_EQ(broken.Alloc(16, TAG), nullptr);
    EXPECT_EQ(capture.text(), "") << "an object without an area fails quietly";

    // Raw storage lets the bytes be looked at after the destructor has run. The tag word lies
    // directly behind the first pointer-sized field and is copied out bytewise.
    alignas(IzHeap) unsigned char storage[sizeof(IzHeap)];
    IzHeap* dead = new (storage) IzHeap(memory, 2048, 16);
    dead->~IzHeap();
    uint32_t tagWord;
    std::memcpy(&tagWord, storage + sizeof(void*), 4);
    EXPECT_EQ(magicText(tagWord), "DEAD");
    // The destructor marks the object but leaves the area's mark in place, so the memory remains a
    // valid area for whoever owns it.
    EXPECT_EQ(areaOf(memory)->magic, IZ_HEAP_AREA_MAGIC) << "the area is left to its owner";
}

namespace {
// Bytes the C heap has handed out and not had back.
long heldBytes() {
    // A weak symbol has a null address when no sanitizer runtime is linked in, so it must be
    // tested before the call. The C library's own figure then serves instead.
    if (__sanitizer_get_current_allocated_bytes != nullptr) {
        return long(__sanitizer_get_current_allocated_bytes());
    }
    return long(mallinfo2().uordblks);
}
}  // namespace

// Released system blocks wait in their thread's lists for reuse, as many as
// the kept bytes allow; with none kept every release goes back to the system.
TEST_F(HeapTest, ReleasedSystemBlocksWaitOnlyWithinTheKeptBytes) {
    // The setting is turned on, off and on again, so the last row shows that keeping blocks starts
    // again after it was switched off.
    const struct {
        unsigned kept;
        bool wait;
    } rows[] = {{32768, true}, {0, false}, {32768, true}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.kept);
        _izHeapSystemSetKeptBytes(r.kept);
        // Read after the setting has changed, so memory the change itself gives back does not
        // count as an effect of the blocks below.
        const long before = heldBytes();
        void* blocks[8];
        for (void*& b : blocks) {
            b = IzHeapAlloc(1000, TAG);
            ASSERT_NE(b, nullptr);
        }
        for (void* b : blocks) {
            IzHeapFree(b, TAG);
        }
        const long kept = heldBytes() - before;
        if (r.wait) {
            // Eight blocks of 1000 bytes stay well within 32768, so all of them can wait. Headers
            // come on top, which is why the check is a lower bound.
            EXPECT_GE(kept, 8 * 1000) << "the released blocks wait for reuse";
        } else {
            EXPECT_LT(kept, 1000) << "every released block went back";
        }
    }
}

namespace {
// The watch is a plain function without a user argument, so what it hears has to be stored at file
// level. A test clears it before the part it wants to observe.
std::vector<void*> s_reused;  // what the reuse watch was told
void noteReuse(void* memory) { s_reused.push_back(memory); }

// What waits in every thread's lists now.
std::vector<IzHeapWaiting> waitingNow() {
    std::vector<IzHeapWaiting> out(64);
    for (;;) {
        // The result is the number of waiting blocks, which may be more than the buffer holds. In
        // that case the call is repeated with twice that room. A negative result, given when no
        // watch is set, becomes an empty list.
        const int n = _izHeapSystemGetWaiting(out.data(), int(out.size()));
        if (n <= int(out.size())) {
            out.resize(size_t(std::max(n, 0)));
            return out;
        }
        out.resize(size_t(n) * 2);
    }
}
const IzHeapWaiting* findWaiting(const std::vector<IzHeapWaiting>& waiting, void* data) {
    for (const IzHeapWaiting& w : waiting) {
        // In a system block the field that links area blocks downwards holds the start of the
        // system memory instead, and the listing names blocks by that address.
        if (w.memory == headerOf(data)->addrPrev) {
            return &w;
        }
    }
    return nullptr;
}
}  // namespace

// With a reuse watch set, the blocks waiting in every thread's lists are
// listed with their thread, each list within its kept bytes; a block handed
// out again is told to the watch; a thread's lists leave the listing at its
// end and their blocks go back to the system. Without a watch (the game) the
// lists change without their lock and cannot be read.
TEST_F(HeapTest, WaitingBlocksOfEveryThreadAreListedUntilItsEnd) {
    EXPECT_EQ(_izHeapSystemGetWaiting(nullptr, 0), -1) << "no watch: the lists are not read";
    s_reused.clear();
    ASSERT_EQ(_izHeapSystemSetReuseWatch(noteReuse), nullptr);
    void* own = IzHeapAlloc(200, TAG);
    // Noted while the block is still in use. Once it has been released, its header belongs to the
    // allocator again.
    void* const ownMemory = headerOf(own)->addrPrev;
    IzHeapFree(own, TAG);

    std::mutex lock;
    std::condition_variable changed;
    bool released = false, finish = false;
    std::vector<void*> theirs;
    std::thread other([&] {
        std::vector<void*> blocks;
        // All eight are taken before any is released, so they are eight different blocks and not
        // one block reused.
        for (int i = 0; i < 8; i++) {
            blocks.push_back(IzHeapAlloc(300, TAG));
        }
        std::unique_lock<std::mutex> hold(lock);
        for (void* b : blocks) {
            theirs.push_back(headerOf(b)->addrPrev);
            IzHeapFree(b, TAG);
        }
        released = true;
        changed.notify_all();
        // Keeps the thread alive, since its lists go away when it ends. Waiting gives up the
        // mutex, so the main thread can wake up and read what was written under it.
        changed.wait(hold, [&] { return finish; });
    });
    {
        std::unique_lock<std::mutex> hold(lock);
        changed.wait(hold, [&] { return released; });
    }
    const std::vector<IzHeapWaiting> both = waitingNow();
    const long withThread = heldBytes();
    int ownThread = -1;
    std::set<int> theirThreads;
    for (const IzHeapWaiting& w : both) {
        if (w.memory == ownMemory) {
            ownThread = w.thread;
        }
        if (std::find(theirs.begin(), theirs.end(), w.memory) != theirs.end()) {
            theirThreads.insert(w.thread);
            EXPECT_GE(w.bytes, 300u);
        }
    }
    EXPECT_NE(ownThread, -1) << "the calling thread's released block waits";
    // One thread number for all eight shows that a release goes to the lists of the thread that
    // made it, even though another thread reads the listing.
    ASSERT_EQ(theirThreads.size(), 1u) << "the other thread's 8 blocks wait in its own lists";
    EXPECT_NE(*theirThreads.begin(), ownThread);
    EXPECT_EQ(std::count_if(both.begin(), both.end(),
                            [&](const IzHeapWaiting& w) {
                                return std::find(theirs.begin(), theirs.end(), w.memory) != theirs.end();
                            }),
              8);

    {
        // The flag changes under the mutex, so the other thread cannot check it and then miss the
        // wake-up. Joining afterwards ensures that its lists are gone before the next listing.
        std::lock_guard<std::mutex> hold(lock);
        finish = true;
    }
    changed.notify_all();
    other.join();
    const std::vector<IzHeapWaiting> after = waitingNow();
    for (const IzHeapWaiting& w : after) {
        EXPECT_EQ(std::find(theirs.begin(), theirs.end(), w.memory), theirs.end()) << "listed after its thread ended";
    }
    // A lower bound: each of the eight blocks has a header on top of its 300 bytes.
    EXPECT_LE(heldBytes(), withThread - 8 * 300) << "the ended thread's blocks went back to the system";

    // A waiting block handed out again is told to the watch.
    s_reused.clear();
    void* again = IzHeapAlloc(200, TAG);
    EXPECT_EQ(headerOf(again)->addrPrev, ownMemory);
    EXPECT_EQ(s_reused, std::vector<void*>{ownMemory});
    EXPECT_EQ(findWaiting(waitingNow(), again), nullptr);
    IzHeapFree(again, TAG);

    // Releases beyond a list's room go back: each list holds at most the
    // kept bytes.
    std::set<void*> many;
    std::vector<void*> blocks;
    // 600 blocks of 100 bytes hold 60000 bytes of data, more than the 32768 a list may keep, so
    // part of the releases must go back to the system.
    for (int i = 0; i < 600; i++) {
        blocks.push_back(IzHeapAlloc(100, TAG));
        many.insert(headerOf(blocks.back())->addrPrev);
    }
    for (void* b : blocks) {
        IzHeapFree(b, TAG);
    }
    std::map<std::pair<int, unsigned>, unsigned> lists;
    std::pair<int, unsigned> hundred = {-1, 0};
    for (const IzHeapWaiting& w : waitingNow()) {
        // A list is identified by its thread and the bytes per block, and the sum is what the list
        // holds.
        lists[{w.thread, w.bytes}] += w.bytes;
        if (many.count(w.memory)) {
            hundred = {w.thread, w.bytes};
        }
    }
    ASSERT_NE(hundred.first, -1);
    EXPECT_LE(lists[hundred], 32768u);
    // The room left is smaller than one more block, so releases were turned away because the list
    // was full and not earlier.
    EXPECT_GT(lists[hundred], 32768u - hundred.second) << "the list is full";
    for (const auto& [list, bytes] : lists) {
        EXPECT_LE(bytes, 32768u) << "thread " << list.first << ", class of " << list.second << " bytes";
    }
    // Setting a watch returns the one before it, which shows that it was still in place, and
    // leaves none set for later tests.
    EXPECT_EQ(_izHeapSystemSetReuseWatch(nullptr), noteReuse);
}

TEST_F(HeapTest, SystemBlocksCarryTheSameHeader) {
    void* p = IzHeapAlign(100, 64, 0x5150);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(addr(p) % 64, 0u);
    EXPECT_EQ(magicText(headerOf(p)->magic), "!USE");
    // A system block belongs to no area. Its type is 2 while it is in use, and 0 once it has been
    // released.
    EXPECT_EQ(headerOf(p)->area, nullptr);
    EXPECT_EQ(IzHeapGetBlockType(p), 2);
    EXPECT_EQ(IzHeapGetBlockSize(p, TAG), 100u);
    EXPECT_EQ(IzHeapGetBlockId(p, TAG), 0u);
    EXPECT_EQ(IzHeapGetAllocAddress(p, TAG), 0x5150u);
    IzPrintCapture capture;
    EXPECT_EQ(IzHeapFindNextBlock(p, TAG), nullptr);
    EXPECT_EQ(capture.text(), "") << "no message for a system block";
    EXPECT_EQ(IzHeapShare(p, TAG), p);
    IzHeapFree(p, TAG);
    EXPECT_EQ(IzHeapGetReferenceCount(p, TAG), 0u);
    EXPECT_EQ(IzHeapGetBlockType(p), 2) << "a shared system block survives one free";
    IzHeapFree(p, TAG);

    void* q = IzHeapAlloc(1, TAG);
    EXPECT_EQ(addr(q) % 32, 0u);
    IzHeapFree(q, TAG);
    // Counts blocks in use: those waiting for reuse are not included, so a balanced test ends at
    // 0.
    EXPECT_EQ(_izHeapSystemGetCount(), 0);

    capture.clear();
    IzHeapFree(nullptr, 0x66);
    EXPECT_EQ(capture.text(), "00000000/Illegal free call @ 66.\n") << "without a global heap null is an illegal free";
    capture.clear();
    static uint32_t foreign[32];
    // 16 words are 64 bytes, so the supposed header starts at byte 16 of the array and reading it
    // stays inside.
    IzHeapFree(foreign + 16, 0x66);
    EXPECT_EQ(capture.text(), "00000000/Illegal free call @ 66.\n");
    capture.clear();
    EXPECT_EQ(IzHeapAlign(16, 0, 0x66), nullptr);
    EXPECT_EQ(capture.text(), "izheap alloc fail @ 66\n");
    capture.clear();
    // Adding the 48-byte header to this size in 32 bits would wrap around to 32. The request has
    // to fail and must not return a tiny block.
    EXPECT_EQ(IzHeapAlloc(0xFFFFFFF0u, 0x66), nullptr);
    EXPECT_EQ(capture.text(), "izheap alloc fail @ 66\n");
}

// Released system blocks of up to 2 KB wait in a list per 32 bytes of size and
// serve the next request of their class with a fresh header; other alignments
// and larger sizes take memory of their own.
TEST_F(HeapTest, ReleasedSystemBlocksServeTheNextRequestOfTheirClass) {
    void* p = IzHeapAlloc(100, 0x11);
    ASSERT_NE(p, nullptr);
    IzHeapShare(p, TAG);
    IzHeapFree(p, TAG);
    void* other = IzHeapAlloc(100, 0x12);
    EXPECT_NE(other, p) << "a block still shared is not handed out again";
    // The last reference goes, and now the block waits. Its memory is still held by the allocator,
    // which is why the header can be read in the next checks.
    IzHeapFree(p, TAG);
    EXPECT_EQ(magicText(headerOf(p)->magic), "FREE");
    EXPECT_EQ(IzHeapGetBlockType(p), 0);
    IzPrintCapture capture;
    IzHeapFree(p, 0x66);
    EXPECT_EQ(capture.text(), "00000000/Illegal free call @ 66.\n") << "a second free is still caught";

    // An alignment above 32 passes the waiting block by, although the size falls into its class.
    void* wide = IzHeapAlign(100, 64, 0x13);
    EXPECT_NE(wide, p);
    EXPECT_EQ(addr(wide) % 64, 0u);
    void* q = IzHeapAlloc(120, 0x14);  // 97 to 128 bytes: the same class
    EXPECT_EQ(q, p);
    EXPECT_EQ(magicText(headerOf(q)->magic), "!USE");
    // The header records the new request of 120 bytes, not the 100 of the earlier use or the 128
    // the class allows.
    EXPECT_EQ(IzHeapGetBlockSize(q, TAG), 120u);
    EXPECT_EQ(IzHeapGetAllocAddress(q, TAG), 0x14u);
    EXPECT_EQ(IzHeapGetReferenceCount(q, TAG), 0u);
    EXPECT_EQ(headerOf(q)->area, nullptr);
    EXPECT_EQ(headerOf(q)->reserved, 0u);

    IzHeapSetFillPattern(0xA5, 0);
    IzHeapSetFillMode(IZ_HEAP_FILL_ON_ALLOC);
    IzHeapFree(q, TAG);
    // 128 is the largest size of the class, so this reaches the last byte the waiting block can
    // offer.
    auto* filled = static_cast<uint8_t*>(IzHeapAlloc(128, 0x15));
    EXPECT_EQ(filled, q);
    EXPECT_EQ(std::count(filled, filled + 128, 0xA5), 128) << "the whole block is filled again";
    IzHeapFree(filled, TAG);

    void* big = IzHeapAlloc(3000, 0x16);
    IzHeapFree(big, TAG);
    void* small = IzHeapAlloc(129, 0x17);
    EXPECT_NE(small, p) << "the next class up has its own list";
    for (void* b : {other, wide, small}) {
        IzHeapFree(b, TAG);
    }
}

// One waiting block serves requests of its class under every alignment up to
// 32 in turn (its header moving or staying as the step puts it), each time
// with the whole header of a fresh system block, its system pointer below it.
TEST_F(HeapTest, AWaitingSystemBlockServesEveryAlignmentOfItsClass) {
    void* first = IzHeapAlign(70, 32, 0x20);
    ASSERT_NE(first, nullptr);
    IzHeapBlock* const kept = headerOf(first);
    void* const memory = kept->addrPrev;
    // Shared and freed twice, the block has had its count raised and lowered before it waits. Each
    // reuse below must still start with a count of 0.
    IzHeapShare(first, TAG);
    IzHeapFree(first, TAG);
    IzHeapFree(first, TAG);
    const unsigned alignments[] = {4, 32, 8, 8, 16, 1, 2, 32, 24, 4};
    uint32_t tag = 0x21;
    for (unsigned alignment : alignments) {
        // The tag rises from 0x21 to 0x2a, so the sizes run from 66 to 75 and stay within one
        // class while differing each time.
        const unsigned size = 65 + tag % 32;  // 65 to 96 bytes: one class
        void* p = IzHeapAlign(size, alignment, tag);
        ASSERT_NE(p, nullptr);
        // 24 lies below 32 but is no power of two, so this step does not require the waiting
        // block; the other checks still apply to it.
        if (alignment <= 32 && alignment != 24) {
            EXPECT_EQ(headerOf(p)->addrPrev, memory) << "alignment " << alignment;
        }
        EXPECT_EQ(addr(p) % alignment, 0u) << "alignment " << alignment;
        // The header must fit between the start of the system memory and the data, whatever the
        // alignment.
        EXPECT_LE(addr(headerOf(p)->addrPrev) + 48, addr(p));
        EXPECT_EQ(magicText(headerOf(p)->magic), "!USE");
        // Each round uses a new tag, so a header left over from the round before would be noticed.
        EXPECT_EQ(IzHeapGetAllocAddress(p, TAG), tag);
        EXPECT_EQ(IzHeapGetBlockSize(p, TAG), size);
        EXPECT_EQ(IzHeapGetReferenceCount(p, TAG), 0u) << "alignment " << alignment;
        EXPECT_EQ(IzHeapGetBlockId(p, TAG), 0u);
        EXPECT_EQ(headerOf(p)->area, nullptr);
        EXPECT_EQ(headerOf(p)->reserved, 0u);
        std::memset(p, 0x5A, size);
        IzHeapFree(p, TAG);
        EXPECT_EQ(IzHeapGetBlockType(p), 0);
        tag++;
    }
}

TEST_F(HeapTest, GlobalFillsCoverTheWholeBlock) {
    // The byte written is the pattern with the mask's bits cleared: 0xAB with mask 0x0F gives
    // 0xA0, and mask 0xFF always gives 0.
    struct Case {
        uint8_t pattern, mask, expected;
    } cases[] = {{0xAB, 0x00, 0xAB}, {0xAB, 0x0F, 0xA0}, {0x5C, 0xFF, 0x00}};
    for (const Case& c : cases) {
        IzHeapSetFillPattern(c.pattern, c.mask);
        IzHeapSetFillMode(IZ_HEAP_FILL_ON_ALLOC);
        uint8_t* p = static_cast<uint8_t*>(IzHeapAlloc(300, TAG));
        ASSERT_NE(p, nullptr);
        for (int i = 0; i < 300; i++) {
            ASSERT_EQ(p[i], c.expected) << i;
        }
        IzHeapFree(p, TAG);
    }
    // Fill on free, seen on a block of an area freed through the global interface.
    void* memory = arena.at(0);
    ASSERT_EQ(_izHeapInit(memory, 2048, 16, 0), 1);
    uint8_t* p = static_cast<uint8_t*>(_izHeapAlloc(memory, 100, TAG));
    ASSERT_NE(_izHeapAlloc(memory, 16, TAG), nullptr);  // keeps p's header from merging downwards
    // 100 bytes are rounded to 112 at the top of this area, and the fill must cover the extra 12
    // as well.
    const unsigned blockSize = _izHeapGetBlockSize(p, TAG);
    std::memset(p, 0x11, blockSize);
    IzHeapSetFillPattern(0xEE, 0);
    IzHeapSetFillMode(IZ_HEAP_FILL_ON_FREE);
    IzHeapShare(p, TAG);
    IzHeapFree(p, TAG);
    EXPECT_EQ(p[0], 0x11) << "a free that only drops a reference does not fill";
    IzHeapFree(p, TAG);
    EXPECT_EQ(_izHeapGetBlockStatus(p), IZ_HEAP_BLOCK_IS_FREE);
    for (unsigned i = 0; i < blockSize; i++) {
        ASSERT_EQ(p[i], 0xEE) << i;
    }
    IzPrintCapture capture;
    // A refused free must also leave the data alone, so the fill may run only once the block has
    // been accepted.
    IzHeapFree(p, TAG);
    EXPECT_EQ(p[0], 0xEE);
    EXPECT_EQ(capture.text(), "00000000/Illegal free call @ 1234abcd.\n");
    _izHeapSystemFinish();
    IzHeapSetFillMode(0);
    // Shows that the global interface still hands out writable memory after the system layer was
    // finished.
    uint8_t* q = static_cast<uint8_t*>(IzHeapAlloc(16, TAG));
    q[0] = 0x42;
    IzHeapFree(q, TAG);
}

TEST_F(HeapTest, GlobalHeapServesTheGlobalInterface) {
    IzHeapStatus s;
    std::memset(&s, 0x5a, sizeof(s));
    // Without a global heap there is nothing to describe: the call returns null but clears the
    // record, so a caller that ignores the result reads zeros and not old values.
    EXPECT_EQ(IzHeapGetStatus(&s, TAG), nullptr);
    EXPECT_EQ(s.areaSize, 0u);
    EXPECT_EQ(s.freeCount, 0u);

    void* memory = arena.at(0);
    IzHeap heap(memory, 4096, 16);
    EXPECT_EQ(IzHeapSetGlobal(&heap), &heap);
    EXPECT_EQ(IzHeapGetGlobal(), &heap);
    // The alignment of 256 is above the area's own 16, yet the block comes from the area and not
    // from the system.
    void* p = IzHeapAlign(64, 256, TAG);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(headerOf(p)->area, areaOf(memory)) << "from the global heap's area";
    EXPECT_EQ(IzHeapGetStatus(&s, TAG), &s);
    EXPECT_EQ(s.areaSize, 4096u);
    EXPECT_EQ(s.usedCount, 1u);
    IzPrintCapture capture;
    EXPECT_EQ(IzHeapAlloc(8192, 0x31), nullptr);
    EXPECT_EQ(capture.text(), "izheap alloc fail @ 31\n");
    capture.clear();
    IzHeapFree(nullptr, 0x31);
    // With a global heap set, a null pointer gives this notice. Without one the same call is
    // reported as an illegal free, as the system block test expects.
    EXPECT_EQ(capture.text(), "INFO: pointer is NULL. @ 31.\n");
    IzHeapFree(p, TAG);
    EXPECT_EQ(areaOf(memory)->usedCount, 0u);
    // Unsets the global heap while the object still exists; it is a local and is destroyed before
    // the fixture's own reset runs.
    _izHeapSystemInit();
    EXPECT_EQ(IzHeapGetGlobal(), nullptr);
}

}  // namespace
