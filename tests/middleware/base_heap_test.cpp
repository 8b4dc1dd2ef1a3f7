/*
 * Tests a heap that manages one memory area as a gapless chain of blocks behind a 24-byte handle.
 * Fixed blocks grow from the low end and temporary ones from the high end, and the free remainder
 * between them shrinks and grows as blocks come and go. Small tests pin down placement, merging,
 * reuse and error reports; the random and threaded ones fill user areas with known bytes and walk
 * the chain with expectConsistent. The last part covers KelAllocator, which lets objects be
 * created on such a heap or in a plain byte area. A serialised heap needs kelHeap_Initialize
 * before use and kelHeap_Finalize after the heap is gone.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "base_test_helpers.h"
#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_heap.h"

namespace {

// The 4 bytes just below a user pointer hold its distance from the block record. With 4 bytes of
// alignment space that is 28 + 4 = 32, so the record starts 32 bytes below the pointer.
_kelheap_mblk* blockOf(void* p)
{
    uint32_t back;
    memcpy(&back, (char*)p - 4, 4);
    return (_kelheap_mblk*)((char*)p - back);
}

// The 28 bytes are the 24-byte record and the 4-byte distance kept below the user area. A block
// with 4 bytes of alignment space, 100 of user data and 4 of tail space takes 28 + 4 + 100 + 4 =
// 136.
uint32_t fullSize(const _kelheap_mblk* b) { return 28u + b->alignSpace + (uint32_t)b->size + b->tailSpace; }

// An allocation the test still owns; its size bytes were all set to fill, so a changed byte
// reveals a write from elsewhere.
struct Live {
    unsigned char* p;
    int32_t size;
    uint8_t fill;
};

// Checks the block chain and the usage counters of an 8-aligned heap.
void expectConsistent(_kelheap_struct* h, uintptr_t end, const std::vector<Live>& live)
{
    // The first block follows the 24-byte handle. From there the address is advanced by full block
    // sizes, so a gap or an overlap shows up at the next block.
    uintptr_t at = (uintptr_t)h + 24;
    int32_t n = 0, nalloc = 0;
    const _kelheap_mblk* prev = nullptr;
    for (_kelheap_mblk* b = h->first; b; b = b->next) {
        ASSERT_EQ(at, (uintptr_t)b) << "chain not contiguous at block " << n;
        ASSERT_EQ(prev, b->prev);
        ASSERT_EQ(0u, (uintptr_t)b % 8);
        uintptr_t user = (uintptr_t)b + 28 + b->alignSpace;
        uint32_t back;
        memcpy(&back, (void*)(user - 4), 4);
        // Checked for free blocks too: the distance is kept up to date in them as well.
        ASSERT_EQ(28u + b->alignSpace, back);
        ASSERT_GE(b->size, 0);
        if (b->state == KEL_HEAP_STATE_ALOC)
            nalloc++;
        at += fullSize(b);
        prev = b;
        n++;
    }
    ASSERT_EQ(end, at) << "blocks do not cover the heap";
    ASSERT_EQ(prev, h->last);
    ASSERT_EQ(kelHeap_DebugGetTotalAllocSize(h), h->currentSize);
    // Free blocks, the remainder among them, count in n but not in nalloc, which has to match what
    // the caller still owns.
    ASSERT_EQ((int32_t)live.size(), nalloc);
    ASSERT_EQ(n, kelHeap_DebugGetNumBlocks(h));
    ASSERT_GE(h->peakSize, h->currentSize);
}

}  // namespace

TEST(KelHeap, RecordSizes)
{
    EXPECT_EQ(24, kelHeap_DebugGetHandleHeaderSize());
    EXPECT_EQ(24u, sizeof(_kelheap_mblk));
    // The figures agree with 28 bytes of header, the alignment raised to at least 8, and 8 more:
    // 28 + 8 + 8 = 44 for the heap. KelAllocator adds 4, giving 48, and 28 + 32 + 8 + 4 = 72 for
    // alignment 32.
    EXPECT_EQ(48, KelAllocator::GetWorstExtraSize(4));
    EXPECT_EQ(72, KelAllocator::GetWorstExtraSize(32));
    EXPECT_EQ(44, kelHeap_DebugGetWorstExtraSize(1));
}

TEST(KelHeap, CreateRefusesAreasThatCannotHoldTheFirstBlock)
{
    alignas(8) unsigned char work[64];
    EXPECT_EQ(nullptr, kelHeap_Create(work, 24));
    EXPECT_EQ(nullptr, kelHeap_Create(work, 55));
    EXPECT_EQ(nullptr, kelHeap_Create(nullptr, 4096));
    // Rounding work + 1 up to a multiple of 8 costs 7 of the 60 bytes, and the 53 left are below
    // the minimum of 56.
    EXPECT_EQ(nullptr, kelHeap_Create(work + 1, 60));
    // The smallest heap: 24 bytes of handle, 28 of block header and 4 to bring the user area to a
    // multiple of 8. That leaves a first block of size 0, from which not even one byte can be
    // taken.
    _kelheap_struct* h = kelHeap_CreateNoSerialize(work, 56);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(0, h->first->size);
    EXPECT_EQ(nullptr, kelHeap_AllocFix(h, 1, "x", 8));
    EXPECT_EQ(nullptr, kelHeap_AllocTemporary(h, 1, "x", 8));
}

TEST(KelHeap, FreshHeapPlacesFixedLowAndTemporaryHigh)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    ASSERT_NE(nullptr, h);
    uintptr_t first = (uintptr_t)h->first;
    EXPECT_EQ((uintptr_t)t.mem() + 24, first);
    void* f = kelHeap_AllocFix(h, 100, "fix", 8);
    // The block starts at a multiple of 8, so 28 bytes further on 4 more are needed to reach the
    // next one.
    EXPECT_EQ(first + 28 + 4, (uintptr_t)f);
    EXPECT_EQ(32, kelHeap_DebugGetMemBlockHeaderSize(f));
    void* tp = kelHeap_AllocTemporary(h, 100, "temp", 8);
    ASSERT_NE(nullptr, tp);
    EXPECT_LE((uintptr_t)tp + 100, t.end());
    // The block sits against the end of the heap, with at most 8 bytes lost to rounding behind its
    // 100.
    EXPECT_LE(t.end() - (uintptr_t)tp, 108u);
    EXPECT_EQ(0u, (uintptr_t)tp % 8);
    EXPECT_STREQ("temp", kelHeap_DebugGetBlockName(h, tp));
    // The fixed block, the remainder and the temporary block.
    EXPECT_EQ(3, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(2, kelHeap_DebugGetUsedBlocks(h));
    void* a64 = kelHeap_AllocFix(h, 10, "a64", 64);
    EXPECT_EQ(0u, (uintptr_t)a64 % 64);
}

TEST(KelHeap, RequestsLargerThanTheRemainderFail)
{
    TestKelHeap t(1024);
    EXPECT_EQ(nullptr, kelHeap_AllocFix(t.get(), 1000, "big", 8));
    EXPECT_EQ(nullptr, kelHeap_AllocTemporary(t.get(), 1000, "big", 8));
    EXPECT_EQ(nullptr, kelHeap_AllocFix(t.get(), -1, "neg", 8));
    // Refused requests have not split the remainder.
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(t.get()));
}

TEST(KelHeap, FreedFixedBlockBelowTheRemainderJoinsIt)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    void* a = kelHeap_AllocFix(h, 100, "a", 8);
    void* b = kelHeap_AllocFix(h, 200, "b", 8);
    _kelheap_mblk* rem = h->last;
    int32_t remSize = rem->size;
    // Read before the free, because joining the remainder changes the record.
    uint32_t bFull = fullSize(blockOf(b));
    EXPECT_EQ(200, kelHeap_Free(h, b));
    EXPECT_EQ(2, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(KEL_HEAP_KIND_NONE, h->last->kind);
    // The remainder gains the whole block and not just its 200 user bytes, since one header now
    // serves both.
    EXPECT_EQ(remSize + (int32_t)bFull, h->last->size);
    EXPECT_EQ(100, kelHeap_Free(h, a));
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
    // With nothing allocated, the usage is the 24-byte handle alone.
    EXPECT_EQ(24u, h->currentSize);
}

TEST(KelHeap, FreedFixedBlockBetweenAllocatedOnesIsReusedOnlyBySameSizeAndAlignment)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    kelHeap_AllocFix(h, 100, "a", 8);
    void* b = kelHeap_AllocFix(h, 64, "b", 8);
    kelHeap_AllocFix(h, 100, "c", 8);
    kelHeap_Free(h, b);
    _kelheap_mblk* bb = blockOf(b);
    EXPECT_EQ(KEL_HEAP_STATE_FREE, bb->state);
    // The allocated neighbours keep this hole away from the remainder, so it stays a free block of
    // the fixed kind.
    EXPECT_EQ(KEL_HEAP_KIND_FIX, bb->kind);
    void* other = kelHeap_AllocFix(h, 60, "smaller", 8);
    EXPECT_NE(b, other);
    // Looks for an alignment the hole's address does not have, so that the hole cannot satisfy the
    // request. If b is a multiple of 16 but not of 32, the result is 32.
    int32_t otherAlign = 16;
    while ((uintptr_t)b % (uint32_t)otherAlign == 0)
        otherAlign *= 2;
    void* aligned = kelHeap_AllocFix(h, 64, "other alignment", otherAlign);
    EXPECT_NE(b, aligned);
    void* same = kelHeap_AllocFix(h, 64, "same", 8);
    EXPECT_EQ(b, same);
    EXPECT_STREQ("same", kelHeap_DebugGetBlockName(h, same));
}

TEST(KelHeap, AdjacentTemporaryFreesMergeAndJoinTheRemainder)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    void* t1 = kelHeap_AllocTemporary(h, 100, "t1", 8);
    void* t2 = kelHeap_AllocTemporary(h, 100, "t2", 8);
    void* t3 = kelHeap_AllocTemporary(h, 100, "t3", 8);
    // Temporary blocks are stacked downward, each new one below the one before.
    ASSERT_LT((uintptr_t)t3, (uintptr_t)t2);
    ASSERT_LT((uintptr_t)t2, (uintptr_t)t1);
    EXPECT_EQ(4, kelHeap_DebugGetNumBlocks(h));
    kelHeap_Free(h, t1);
    kelHeap_Free(h, t2);
    // t2 and t1 are one free block now; t3 still separates it from the remainder.
    EXPECT_EQ(3, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(KEL_HEAP_STATE_FREE, h->last->state);
    // The merged block reaches the end of the heap, so the space of t1 was not left behind.
    EXPECT_EQ(t.end(), (uintptr_t)h->last + fullSize(h->last));
    kelHeap_Free(h, t3);
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(KEL_HEAP_KIND_NONE, h->first->kind);
    EXPECT_EQ(24u, h->currentSize);
}

TEST(KelHeap, BadFreesAndKindsAreReportedAndIgnored)
{
    KelErrCapture cap;
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    void* a = kelHeap_AllocFix(h, 100, "a", 8);
    // Makes the bytes below a + 8 known: a free of that address reads a distance of 0 instead of
    // leftover memory.
    memset(a, 0, 100);
    int outside = 0;
    EXPECT_EQ(0, kelHeap_Free(h, &outside));
    EXPECT_EQ(0, kelHeap_Free(h, nullptr));
    EXPECT_EQ(0, kelHeap_Free(h, (char*)a + 8));
    EXPECT_EQ(nullptr, kelHeap_Alloc(h, 10, "x", 8, 3));
    EXPECT_EQ(100, kelHeap_Free(h, a));
    // The block has already joined the remainder, so a second free is refused and leaves the heap
    // as it was.
    EXPECT_EQ(0, kelHeap_Free(h, a));
    EXPECT_EQ((std::vector<std::string>{"E08021401H:Bad pointer was appointed.", "E08062600H:Pointer was NULL.",
                                        "E08021401H:Bad pointer was appointed.",
                                        "E08032601H:Invalid allocation type.",
                                        "E08021401H:Bad pointer was appointed."}),
              cap.messages());
    EXPECT_EQ(24u, h->currentSize);
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
}

TEST(KelHeap, EmptyTableEntriesAreReported)
{
    KelErrCapture cap;
    KelHeapFuncTable empty = {nullptr, nullptr, nullptr, nullptr};
    // A handle with no memory behind it, whose function table has empty entries. Each call has to
    // stop at the missing entry, report its own code and return null or 0.
    _kelheap_struct fake = {&empty, 0, 0, 0, nullptr, nullptr};
    EXPECT_EQ(nullptr, kelHeap_AllocFix(&fake, 1, "x", 8));
    EXPECT_EQ(nullptr, kelHeap_AllocTemporary(&fake, 1, "x", 8));
    EXPECT_EQ(nullptr, kelHeap_AllocDynamic(&fake, 1, "x", 8));
    EXPECT_EQ(0, kelHeap_Free(&fake, &fake));
    EXPECT_EQ((std::vector<std::string>{"E05063002H", "E05063003H", "E05063004H", "E05063005H"}), cap.messages());
    TestKelHeap t(1024);
    EXPECT_EQ(nullptr, kelHeap_AllocDynamic(t.get(), 8, "dyn", 8));
}

TEST(KelHeap, PeakFollowsUsageUntilReset)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    void* a = kelHeap_AllocFix(h, 500, "a", 8);
    uint32_t peak = kelHeap_DebugGetPeakMemorySize(h);
    kelHeap_Free(h, a);
    EXPECT_EQ(peak, kelHeap_DebugGetPeakMemorySize(h));
    EXPECT_GT(peak, h->currentSize);
    kelHeap_DebugResetPeakMemorySize(h);
    // The reset stores 0 and not the current usage, so right after it the peak is below the usage
    // and expectConsistent would fail.
    EXPECT_EQ(0u, kelHeap_DebugGetPeakMemorySize(h));
}

TEST(KelHeap, SwitchAllocFunctionsExchangesFixedAndTemporary)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    int32_t n = kelHeap_SwitchAllocFunctions(h);
    void* p = kelHeap_AllocFix(h, 16, "now temporary", 8);
    // The returned number goes up by one with each switch, and a second switch restores the usual
    // assignment.
    EXPECT_EQ(n + 1, kelHeap_SwitchAllocFunctions(h));
    EXPECT_EQ(KEL_HEAP_KIND_TEMP, blockOf(p)->kind);
    void* q = kelHeap_AllocFix(h, 16, "fixed again", 8);
    EXPECT_EQ(KEL_HEAP_KIND_FIX, blockOf(q)->kind);
}

TEST(KelHeap, DestroyReleasesEveryBlock)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    kelHeap_AllocFix(h, 100, "a", 8);
    kelHeap_AllocFix(h, 50, "b", 16);
    kelHeap_AllocTemporary(h, 70, "c", 32);
    kelHeap_AllocTemporary(h, 10, "d", 8);
    kelHeap_Destroy(h);
    // The handle stays readable after Destroy, which leaves one free block that reaches to the
    // end.
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(24u, h->currentSize);
    EXPECT_EQ(t.end(), (uintptr_t)h->first + fullSize(h->first));
}

namespace {
class Probe : public KelAllocator {
public:
    explicit Probe(int v) : value(v) {}
    virtual ~Probe() {}
    int value;
    char pad[20];
};
}  // namespace

TEST(KelAllocator, HeapObjectsRememberTheirHeap)
{
    TestKelHeap t(4096);
    _kelheap_struct* h = t.get();
    uint32_t before = t.used();
    Probe* p = new (h) Probe(5);
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(5, p->value);
    EXPECT_EQ(0u, (uintptr_t)p % 16);
    EXPECT_STREQ("KelAu_new", kelHeap_DebugGetBlockName(h, p));
    _kelheap_struct* stored;
    // The heap's address is stored right behind the object. That is how a plain delete, which
    // names no heap, finds where to return the block.
    memcpy(&stored, (char*)p + sizeof(Probe), sizeof(stored));
    EXPECT_EQ(h, stored);
    EXPECT_GT(t.used(), before);
    delete p;
    EXPECT_EQ(before, t.used());

    Probe* q = new (h, KEL_HEAP_TYPE_TEMPORARY, "probe", 8) Probe(6);
    ASSERT_NE(nullptr, q);
    EXPECT_EQ(KEL_HEAP_KIND_TEMP, blockOf(q)->kind);
    delete q;
    EXPECT_EQ(before, t.used());

    TestKelHeap tiny(96);
    EXPECT_EQ(nullptr, new (tiny.get()) Probe(7));
}

TEST(KelAllocator, PlacementNeedsRoomForTheAlignment)
{
    alignas(16) unsigned char area[64];
    // The room asked for is the object plus the full alignment of 8, even though area is aligned
    // already and the object would fit.
    EXPECT_EQ(nullptr, new (area, (int32_t)(sizeof(Probe) + 7)) Probe(1));
    Probe* p = new (area + 1, (int32_t)(sizeof(Probe) + 8)) Probe(2);
    EXPECT_EQ((uintptr_t)area + 8, (uintptr_t)p);
    // With alignment 16 the object moves from area + 1 up to area + 16.
    Probe* q = new (area + 1, 63, 16) Probe(3);
    EXPECT_EQ((uintptr_t)area + 16, (uintptr_t)q);
}

TEST(KelHeap, RandomAllocationsKeepTheChainWhole)
{
    TestKelHeap t(64 * 1024);
    _kelheap_struct* h = t.get();
    // A fixed seed repeats the same sequence of requests in each run, so a failure can be
    // reproduced.
    std::mt19937 rng(1234);
    std::vector<Live> live;
    for (int step = 0; step < 4000; step++) {
        bool alloc = live.empty() || rng() % 100 < 55;
        if (alloc) {
            int32_t size = (int32_t)(rng() % 400);
            // Gives alignments from 1 to 64. Those below 8 are treated as 8, which the check on
            // the pointer takes into account.
            int32_t alignment = 1 << (rng() % 7);
            bool fixed = rng() % 2;
            unsigned char* p = (unsigned char*)(fixed ? kelHeap_AllocFix(h, size, "r", alignment)
                                                      : kelHeap_AllocTemporary(h, size, "r", alignment));
            // Null is accepted, since the heap may be full or too fragmented; the chain is checked
            // after the step either way.
            if (p) {
                ASSERT_EQ(0u, (uintptr_t)p % (uint32_t)(alignment < 8 ? 8 : alignment));
                ASSERT_LE((uintptr_t)p + size, t.end());
                uint8_t fill = (uint8_t)rng();
                memset(p, fill, (size_t)size);
                live.push_back({p, size, fill});
            }
        } else {
            size_t i = rng() % live.size();
            Live l = live[i];
            // Another block's writes would have changed these bytes.
            for (int32_t k = 0; k < l.size; k++)
                ASSERT_EQ(l.fill, l.p[k]) << "user areas overlap";
            ASSERT_EQ(l.size, kelHeap_Free(h, l.p));
            // Fills the gap with the last entry, as the order of the list does not matter.
            live[i] = live.back();
            live.pop_back();
        }
        expectConsistent(h, t.end(), live);
        // A fatal check inside the helper leaves only the helper, so the test has to stop itself.
        if (HasFatalFailure())
            return;
    }
    while (!live.empty()) {
        kelHeap_Free(h, live.back().p);
        live.pop_back();
    }
    expectConsistent(h, t.end(), live);
    EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
    EXPECT_EQ(KEL_HEAP_KIND_NONE, h->first->kind);
    EXPECT_EQ(24u, h->currentSize);
}

TEST(KelHeap, SerialisedHeapStaysConsistentUnderThreads)
{
    // The inner braces end the heap's life before kelHeap_Finalize is called.
    kelHeap_Initialize();
    {
        KelErrCapture cap;
        TestKelHeap t(256 * 1024, true);
        _kelheap_struct* h = t.get();
        std::atomic<int> corrupt{0};
        auto worker = [&](unsigned seed) {
            std::mt19937 rng(seed);
            std::vector<Live> mine;
            for (int i = 0; i < 600; i++) {
                if (mine.empty() || rng() % 2) {
                    int32_t size = (int32_t)(rng() % 300);
                    uint8_t fill = (uint8_t)rng();
                    unsigned char* p = (unsigned char*)(rng() % 2 ? kelHeap_AllocFix(h, size, "m", 16)
                                                                  : kelHeap_AllocTemporary(h, size, "m", 8));
                    if (p) {
                        memset(p, fill, (size_t)size);
                        mine.push_back({p, size, fill});
                    }
                } else {
                    Live l = mine.back();
                    // A worker touches only blocks from its own list, so a changed byte means that
                    // the heap gave overlapping memory to someone.
                    mine.pop_back();
                    for (int32_t k = 0; k < l.size; k++)
                        if (l.p[k] != l.fill)
                            corrupt++;
                    kelHeap_Free(h, l.p);
                }
            }
            for (const Live& l : mine)
                kelHeap_Free(h, l.p);
        };
        std::vector<std::thread> threads;
        for (unsigned i = 0; i < 4; i++)
            threads.emplace_back(worker, 100 + i);
        for (std::thread& th : threads)
            th.join();
        EXPECT_EQ(0, corrupt.load());
        // The workers have freed what they had left, so no live block is expected and everything
        // must have merged into one.
        expectConsistent(h, t.end(), {});
        EXPECT_EQ(1, kelHeap_DebugGetNumBlocks(h));
        EXPECT_EQ(0u, cap.size());
    }
    kelHeap_Finalize();
}

TEST(KelHeap, SerialisedHeapWithoutModuleReportsAndStillWorks)
{
    KelErrCapture cap;
    TestKelHeap t(1024, true);
    void* p = kelHeap_AllocFix(t.get(), 10, "x", 8);
    EXPECT_NE(nullptr, p);
    // Without kelHeap_Initialize the heap reports that it cannot serialise, yet it still hands out
    // the block. The two reports are counted before the free.
    EXPECT_EQ(1u, cap.count("E08052300H:KEL Heap is not initialized."));
    EXPECT_EQ(1u, cap.count("E08052301H:KEL Heap is not initialized."));
    EXPECT_EQ(10, kelHeap_Free(t.get(), p));
}
