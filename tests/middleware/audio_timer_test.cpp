/*
 * Checks two kinds of timers on small test heaps: countdown timers driven by an absolute clock,
 * and a manager whose timers add up signed sample counts. A countdown timer takes its first clock
 * value as reference and subtracts the elapsed samples at each later Execute. Several tests end by
 * comparing the heap's used blocks with zero, which also pins down who has to destroy a timer.
 */
#include <gtest/gtest.h>

#include "base_test_helpers.h"
#include "middleware/audio/kelsr_timer.h"

namespace {

TEST(AudioTimer, CountdownArmedWith4800)
{
    TestKelHeap heap(16384);
    KelAuTimerManager* m = KelAuTimerManager::Create(heap.get());
    KelAuTimer* t = KelAuTimer::Create(heap.get());
    ASSERT_NE(nullptr, m);
    ASSERT_NE(nullptr, t);
    t->AddCounter(4800);
    m->AttachTimer(t);
    const uint64_t t0 = 123456;
    m->Execute(t0);
    EXPECT_EQ(4800, t->GetCounter());
    m->Execute(t0 + 4800);
    EXPECT_EQ(0, t->GetCounter());
    // The counter does not stop at zero: 4800 elapsed samples bring it to 0, and one more makes it
    // -1.
    m->Execute(t0 + 4801);
    EXPECT_EQ(-1, t->GetCounter());
    EXPECT_EQ(3u, m->GetExecutionCount());
    m->DetachTimer(t);
    m->Execute(t0 + 9000);
    EXPECT_EQ(-1, t->GetCounter());  // detached: no longer driven
    t->Destroy();
    m->Destroy();
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(heap.get()));
}

TEST(AudioTimer, LowWordWrapCountsElapsedSamples)
{
    TestKelHeap heap(4096);
    KelAuTimer* t = KelAuTimer::Create(heap.get());
    ASSERT_NE(nullptr, t);
    t->Execute(0xFFFFFF00ull);
    // Subtracted as 32-bit values, 0x00000100 - 0xFFFFFF00 is 0x200, so 512 samples have passed
    // although the clock value became smaller.
    t->Execute(0x00000100ull);  // only the low words count
    EXPECT_EQ(-512, t->GetCounter());
    t->Execute(0x200000100ull + 4800);  // a full 64-bit clock counts the same
    EXPECT_EQ(-512 - 4800, t->GetCounter());
    t->Destroy();
}

TEST(AudioTimer, SampleClockAddsSignedCounts)
{
    TestKelHeap heap(4096);
    KelSrTimerManager* m = KelSrTimerManager::Create(heap.get());
    ASSERT_NE(nullptr, m);
    m->Execute(128);
    m->Execute(256);
    EXPECT_EQ(384u, m->GetDefaultTimerValue());
    m->Execute(-5);
    EXPECT_EQ(379u, m->GetDefaultTimerValue());
    m->Destroy();
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(heap.get()));
}

TEST(AudioTimer, DetachingTheDefaultTimerMovesTheClockToTheNext)
{
    TestKelHeap heap(4096);
    KelSrTimerManager* m = KelSrTimerManager::Create(heap.get());
    ASSERT_NE(nullptr, m);
    m->Execute(1000);
    KelSrTimer* second = KelSrTimer::Create(heap.get());
    ASSERT_NE(nullptr, second);
    m->AttachTimer(second);
    // The first timer now stands at 1010 and the second at 10, as it missed the 1000 before it was
    // attached. The value read after the detach therefore tells which timer is the clock.
    m->Execute(10);
    uint32_t used = heap.used();
    m->DetachTimer(m->GetDefaultTimer());
    EXPECT_GT(used, heap.used());  // destroyed
    EXPECT_EQ(second, m->GetDefaultTimer());
    EXPECT_EQ(10u, m->GetDefaultTimerValue());
    // Detaching from this manager destroys the timer, so second must not be used afterwards, and
    // the heap ends empty without a Destroy call on it.
    m->DetachTimer(second);
    EXPECT_EQ(nullptr, m->GetDefaultTimer());
    EXPECT_EQ(0u, m->GetDefaultTimerValue());  // no timer: 0, nothing read
    m->Execute(5);
    m->Destroy();
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(heap.get()));
}

TEST(AudioTimer, AllocationFailuresReportTheirCodes)
{
    KelErrCapture cap;
    // A manager without room for its default timer is kept without it.
    bool found = false;
    // Grows the heap in steps of 4 bytes until the manager fits but its default timer does not, so
    // the test needs no knowledge of the object sizes. The capture is cleared each round to count
    // the reports of that one creation.
    for (int32_t size = 64; size < 400 && !found; size += 4) {
        TestKelHeap heap(size);
        cap.clear();
        KelSrTimerManager* m = KelSrTimerManager::Create(heap.get());
        if (m != nullptr && m->GetDefaultTimer() == nullptr) {
            found = true;
            EXPECT_EQ(1u, cap.count("E06103102A:" + std::string(kelErr_GetGenericText(-3))));
            EXPECT_EQ(0u, m->GetDefaultTimerValue());
        }
        if (m != nullptr)
            m->Destroy();
    }
    EXPECT_TRUE(found);
    TestKelHeap heap(40);
    EXPECT_EQ(nullptr, KelSrTimerManager::Create(heap.get()));
    EXPECT_EQ(nullptr, KelAuTimerManager::Create(heap.get()));
    EXPECT_EQ(nullptr, KelAuTimer::Create(heap.get()));
    EXPECT_EQ(1u, cap.count("E06103103A:" + std::string(kelErr_GetGenericText(-3))));
    EXPECT_EQ(1u, cap.count("E06103101A:" + std::string(kelErr_GetGenericText(-3))));
    EXPECT_EQ(1u, cap.count("E06103100A:" + std::string(kelErr_GetGenericText(-3))));
}

TEST(AudioTimer, AttachingALinkedTimerIsRefused)
{
    KelErrCapture cap;
    TestKelHeap heap(4096);
    KelAuTimerManager* a = KelAuTimerManager::Create(heap.get());
    KelAuTimerManager* b = KelAuTimerManager::Create(heap.get());
    KelAuTimer* t1 = KelAuTimer::Create(heap.get());
    KelAuTimer* t2 = KelAuTimer::Create(heap.get());
    a->AttachTimer(t1);
    a->AttachTimer(t2);
    b->AttachTimer(t1);  // still linked in a
    EXPECT_EQ(1u, cap.count("KelList: Internal Error4\n:"));
    // The two null calls together give exactly one Error5.
    b->AttachTimer(nullptr);
    a->DetachTimer(nullptr);
    EXPECT_EQ(1u, cap.count("KelList: Internal Error5\n:"));
    t1->AddCounter(10);
    t2->AddCounter(20);
    // This call only sets the reference. The next one takes 5 samples off both timers, which shows
    // that the refused attach left the list of a intact.
    a->Execute(100);
    a->Execute(105);
    EXPECT_EQ(5, t1->GetCounter());
    EXPECT_EQ(15, t2->GetCounter());
    // These managers do not own their timers: t1 and t2 outlive a, though still linked in it, and
    // need their own Destroy.
    a->Destroy();
    b->Destroy();
    t1->Destroy();
    t2->Destroy();
    EXPECT_EQ(0, kelHeap_DebugGetUsedBlocks(heap.get()));
}

}  // namespace
