/*
 * Exercises a recursive lock: where it may be placed, who may release it, and whether it keeps
 * threads apart. A test builds the lock in a byte area or on a heap, enters it on its own thread
 * and, where blocking matters, starts a CsProbe whose thread has to sleep on the lock's wait word.
 * Blocked confirms that sleep and must come before the Leave that frees the lock; Finish comes
 * after it and expects the probe to get through.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "base_test_helpers.h"
#include "middleware/base/kel_cs.h"
#include "tests/middleware/thread_probe.h"

namespace {

// A thread that enters and leaves the section: while somebody else holds it,
// the probe sleeps in Enter; once it is free, the probe gets through.
struct CsProbe : threadprobe::Probe {
    explicit CsProbe(KelCsObj* cs)
        : threadprobe::Probe([cs] {
              // The probe has its own error variable, so its calls do not overwrite the one the
              // test is checking.
              KelError e;
              cs->Enter(e);
              cs->Leave(e);
          })
    {
    }
};

}  // namespace

TEST(KelCs, WorkAreaMustHoldTheObjectAtAnyAddress)
{
    KelErrCapture cap;
    alignas(8) unsigned char area[72];
    // One byte short of the 56 that are needed, although the object itself is smaller: the size
    // must also cover the alignment.
    EXPECT_EQ(nullptr, kelCs_CreateAndPlace(area, 55));
    EXPECT_EQ(1u, cap.count("E2006082901:Can not allocate memory."));
    KelError err = 0;
    EXPECT_EQ(nullptr, KelCsObj::Create(area, 55, err));
    EXPECT_EQ(KEL_ERR_NO_MEMORY, err);
    // With 56 bytes the object can move up to a multiple of 8 and still fit. At offset 1 it moves
    // up by 7, which leaves 49 bytes for it.
    for (int offset = 0; offset < 8; offset++) {
        KelCsObj* cs = KelCsObj::Create(area + offset, 56, err);
        ASSERT_NE(nullptr, cs) << offset;
        EXPECT_EQ(KEL_ERR_NONE, err);
        EXPECT_EQ(0u, (uintptr_t)cs % 8);
        EXPECT_LE((uintptr_t)cs + sizeof(KelCsLinux), (uintptr_t)area + offset + 56);
        cs->Enter(err);
        cs->Leave(err);
        cs->Destroy(err);
    }
    EXPECT_STREQ("\nKEL Critical Section/VARENHOLT_JR Ver.0.84.00 Build:Aug  1 2008 15:14:17\n",
                 kelCs_GetVersionInformation());
}

TEST(KelCs, NestedEntersNeedAsManyLeaves)
{
    KelErrCapture cap;
    alignas(8) unsigned char area[64];
    KelCsObj* cs = kelCs_CreateAndPlace(area, sizeof(area));
    ASSERT_NE(nullptr, cs);
    KelError err;
    cs->Enter(err);
    cs->Enter(err);
    cs->Leave(err);
    {
        // Two enters and one leave keep one hold, so the probe sleeps until the next Leave gives
        // that up.
        CsProbe probe(cs);
        EXPECT_TRUE(probe.Blocked(cs->WaitWord()));
        cs->Leave(err);
        EXPECT_EQ(KEL_ERR_NONE, err);
        EXPECT_TRUE(probe.Finish());
    }
    // Both enters are matched by now, so this Leave has nothing to release.
    cs->Leave(err);
    EXPECT_EQ(KEL_ERR_FAILURE, err);
    EXPECT_EQ(1u, cap.count("E2006082908:Leave function has been executed before Enter function."));
    // The stray leave changed nothing: the section still locks and unlocks.
    cs->Enter(err);
    EXPECT_EQ(KEL_ERR_NONE, err);
    {
        CsProbe probe(cs);
        EXPECT_TRUE(probe.Blocked(cs->WaitWord()));
        cs->Leave(err);
        EXPECT_EQ(KEL_ERR_NONE, err);
        EXPECT_TRUE(probe.Finish());
    }
    EXPECT_EQ(1u, cap.size());
    kelCs_Destroy(cs);
}

TEST(KelCs, LeaveFromAThreadThatDoesNotHoldItIsRefused)
{
    KelErrCapture cap;
    alignas(8) unsigned char area[64];
    KelCsObj* cs = kelCs_CreateAndPlace(area, sizeof(area));
    KelError err;
    cs->Enter(err);
    KelError otherErr = 0;
    // The join makes otherErr final before it is read.
    std::thread([&] { cs->Leave(otherErr); }).join();
    EXPECT_EQ(KEL_ERR_FAILURE, otherErr);
    CsProbe probe(cs);
    EXPECT_TRUE(probe.Blocked(cs->WaitWord()));
    cs->Leave(err);
    EXPECT_TRUE(probe.Finish());
    kelCs_Destroy(cs);
}

TEST(KelCs, HeapSectionsTakeAndReturnA56ByteBlock)
{
    KelErrCapture cap;
    TestKelHeap t(1024);
    uint32_t before = t.used();
    KelError err;
    KelCsObj* cs = KelCsObj::Create(t.get(), KEL_HEAP_TYPE_TEMPORARY, err);
    ASSERT_NE(nullptr, cs);
    // Temporary blocks are cut from the high end of the heap, so the new one is last in the chain.
    _kelheap_mblk* b = t.get()->last;
    EXPECT_EQ(56, b->size);
    EXPECT_STREQ("KelCsObj", b->name);
    EXPECT_EQ(KEL_HEAP_KIND_TEMP, b->kind);
    cs->Destroy(err);
    EXPECT_EQ(before, t.used());

    TestKelHeap tiny(80);
    EXPECT_EQ(nullptr, KelCsObj::Create(tiny.get(), err));
    EXPECT_EQ(KEL_ERR_NO_MEMORY, err);
    EXPECT_EQ(1u, cap.count("E2008021303:Can not allocate memory."));
}

TEST(KelCs, ThreadsExcludeEachOther)
{
    alignas(8) unsigned char area[64];
    KelCsObj* cs = kelCs_CreateAndPlace(area, sizeof(area));
    // A plain integer, read and written back in two steps: two threads inside at once could lose
    // an increment and end below 4 * 3000 = 12000.
    int64_t counter = 0;
    auto work = [&] {
        for (int i = 0; i < 3000; i++) {
            kelCs_Enter(cs);
            kelCs_Enter(cs);
            int64_t v = counter;
            counter = v + 1;
            kelCs_Leave(cs);
            kelCs_Leave(cs);
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; i++)
        threads.emplace_back(work);
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(12000, counter);
    kelCs_Destroy(cs);
}

