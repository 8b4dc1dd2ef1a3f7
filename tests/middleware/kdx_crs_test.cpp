/*
 * Checks the recursive lock in caller-supplied memory, the global locks built around init and
 * finish calls, the error reporter, the settings table and the bounded string wrappers. Most tests
 * put a KdxErrCapture on the stack first, run the calls and then compare the exact messages it
 * collected. The lock tests go through create, enter, leave and destroy on a local work area, with
 * extra threads where exclusion matters. The global locks, the notification level and the settings
 * table are shared by the whole process, so a test that changes one puts it back before it ends.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "middleware/kdx/kel_cfg.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_crw.h"
#include "middleware/kdx/kel_err.h"
#include "tests/middleware/kdx_test_helpers.h"

using Msgs = std::vector<std::string>;

TEST(KelCrs, RefusesWorkAreaShorterThan36Bytes)
{
    KdxErrCapture err;
    alignas(4) unsigned char work[40];
    // One byte below the minimum gives the size message; a null area of sufficient size gives the
    // parameter message instead.
    EXPECT_EQ(KELCRS_Create(work, 35), nullptr);
    EXPECT_EQ(KELCRS_Create(nullptr, 36), nullptr);
    EXPECT_EQ(err.messages(), (Msgs{"KELCRS_Create : Work area size is too short.",
                                    "KELCRS_Create : Illegal parameter is passed."}));
}

TEST(KelCrs, OddWorkAreaGivesNextAlignedHandle)
{
    KdxErrCapture err;
    // The largest offset below is 3, and 3 + 36 = 39 bytes still fit in 40.
    alignas(4) unsigned char work[40];
    for (int off = 1; off <= 3; off++) {
        KELCRS_HANDLE h = KELCRS_Create(work + off, 36);
        ASSERT_NE(h, nullptr);
        // Offsets 1, 2 and 3 all round up to the same multiple of 4, so one expected address
        // serves every round.
        EXPECT_EQ((void*)h, (void*)(work + 4));
        EXPECT_EQ(KELCRS_Enter(h), 0);
        EXPECT_EQ(KELCRS_Leave(h), 0);
        KELCRS_Destroy(h);
    }
    EXPECT_TRUE(err.messages().empty());
}

TEST(KelCrs, ThreeEntersNeedThreeLeavesAndAFourthIsRefused)
{
    KdxErrCapture err;
    alignas(4) unsigned char work[36];
    KELCRS_HANDLE h = KELCRS_Create(work, 36);
    ASSERT_NE(h, nullptr);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(KELCRS_Enter(h), 0);
    // Each enter by the owner adds one to the depth, and no enter blocks on its own lock.
    EXPECT_EQ(h->count, 3);
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(KELCRS_Leave(h), 0);
    EXPECT_EQ(h->count, 0);
    // The last leave puts the no-owner value back, so the thread that just left no longer matches
    // as owner.
    EXPECT_TRUE(pthread_equal(h->owner.load(), (pthread_t)-1));
    EXPECT_EQ(KELCRS_Leave(h), -1);
    EXPECT_EQ(err.messages(), Msgs{"KELCRS_Leave : KELCRS_Leave has been executed before KELCRS_Enter."});
    // The refused leave did not unbalance the lock: another thread can still
    // take and release it.
    std::thread t([h] {
        EXPECT_EQ(KELCRS_Enter(h), 0);
        EXPECT_EQ(KELCRS_Leave(h), 0);
    });
    t.join();
    EXPECT_EQ(h->count, 0);
    KELCRS_Destroy(h);
}

TEST(KelCrs, LeaveFromAThreadThatDoesNotHoldTheLockIsRefused)
{
    KdxErrCapture err;
    alignas(4) unsigned char work[36];
    KELCRS_HANDLE h = KELCRS_Create(work, 36);
    ASSERT_EQ(KELCRS_Enter(h), 0);
    // A foreign leave gets the same message as one without an enter. It must not lower the depth,
    // or the real owner's own leave below would fail.
    std::thread t([h] { EXPECT_EQ(KELCRS_Leave(h), -1); });
    t.join();
    EXPECT_EQ(h->count, 1);
    EXPECT_EQ(KELCRS_Leave(h), 0);
    EXPECT_EQ(err.count("KELCRS_Leave : KELCRS_Leave has been executed before KELCRS_Enter."), 1u);
    KELCRS_Destroy(h);
}

TEST(KelCrs, NullHandleIsReportedByEveryOperation)
{
    KdxErrCapture err;
    EXPECT_EQ(KELCRS_Enter(nullptr), -1);
    EXPECT_EQ(KELCRS_Leave(nullptr), -1);
    // Destroy returns nothing, so its message is the only sign that the null was noticed.
    KELCRS_Destroy(nullptr);
    EXPECT_EQ(err.messages(), (Msgs{"KELCRS_Enter : NULL pointer is passed.", "KELCRS_Leave : NULL pointer is passed.",
                                    "KELCRS_Destroy : NULL pointer is passed."}));
}

// The second thread must not get in until the owner has left as often as it
// entered; repeated so that the hand-over is exercised many times.
TEST(KelCrs, SecondThreadWaitsUntilOwnerLeftEveryEnter)
{
    alignas(4) unsigned char work[36];
    KELCRS_HANDLE h = KELCRS_Create(work, 36);
    ASSERT_NE(h, nullptr);
    for (int round = 0; round < 50; round++) {
        std::atomic<int> ownerDepth{0};
        std::atomic<int> otherIn{0};
        std::atomic<int> sawOwnerInside{0};
        ASSERT_EQ(KELCRS_Enter(h), 0);
        ASSERT_EQ(KELCRS_Enter(h), 0);
        ASSERT_EQ(KELCRS_Enter(h), 0);
        // Set before the thread starts. The initial 0 would otherwise look to the thread as if the
        // owner had already left.
        ownerDepth = 3;
        std::thread t([&] {
            KELCRS_Enter(h);
            // The thread holds the lock here, so a depth other than 0 means it got in while the
            // owner was still inside.
            if (ownerDepth.load() != 0)
                sawOwnerInside = 1;
            otherIn = 1;
            KELCRS_Leave(h);
        });
        for (int i = 0; i < 3; i++) {
            // Yielding gives the other thread a chance to run and, if the lock were broken, to
            // show itself in otherIn.
            std::this_thread::yield();
            EXPECT_EQ(otherIn.load(), 0);
            // Lowered before the leave. The third leave lets the other thread in at once, and it
            // would read 1 if the order were reversed.
            ownerDepth--;
            KELCRS_Leave(h);
        }
        t.join();
        EXPECT_EQ(otherIn.load(), 1);
        EXPECT_EQ(sawOwnerInside.load(), 0);
    }
    KELCRS_Destroy(h);
}

TEST(KelCrs, ContendedCounterStaysExact)
{
    alignas(4) unsigned char work[36];
    KELCRS_HANDLE h = KELCRS_Create(work, 36);
    // A plain variable on purpose: only the lock orders the accesses, so two threads inside at
    // once can lose an update and spoil the total.
    long counter = 0;
    const int kThreads = 4, kIters = 2000;
    std::vector<std::thread> ts;
    for (int t = 0; t < kThreads; t++) {
        ts.emplace_back([&] {
            for (int i = 0; i < kIters; i++) {
                KELCRS_Enter(h);
                // The second enter makes the first leave an inner one that must keep the lock. If
                // it let go early, another thread could get in before the second leave.
                KELCRS_Enter(h);
                long v = counter;
                counter = v + 1;
                KELCRS_Leave(h);
                KELCRS_Leave(h);
            }
        });
    }
    for (auto& t : ts)
        t.join();
    // 4 threads times 2000 rounds give 8000.
    EXPECT_EQ(counter, (long)kThreads * kIters);
    KELCRS_Destroy(h);
}

TEST(KdxCrs, EnterBeforeInitReportsBothMessages)
{
    KdxErrCapture err;
    // This needs a lock that no earlier test left initialized. Each call then reports twice: first
    // the inner lock's null handle, then the outer function's own code.
    KDXCRS_Enter();
    KDXCRS_Leave();
    EXPECT_EQ(err.messages(),
              (Msgs{"KELCRS_Enter : NULL pointer is passed.",
                    "E2006022401 : The function has been executed before initialization (or after finalization).",
                    "KELCRS_Leave : NULL pointer is passed.",
                    "E2006022402 : The function has been executed before initialization (or after finalization)."}));
}

TEST(KdxCrs, TwoInitsOneFinishKeepTheLockAndTheSecondFinishEndsIt)
{
    KdxErrCapture err;
    KDXCRS_Init();
    KDXCRS_Init();
    // Inits are counted: 2 - 1 leaves one, so the lock must still work for the nested enters
    // below.
    KDXCRS_Finish();
    KIXCRS_Enter();
    KDXCRS_Enter();
    KDXCRS_Leave();
    KIXCRS_Leave();
    EXPECT_TRUE(err.messages().empty());
    KDXCRS_Finish();
    // The count is now 0, so this enter takes nothing and needs no leave.
    KDXCRS_Enter();
    EXPECT_EQ(err.count("E2006022401 : The function has been executed before initialization (or after finalization)."), 1u);
    // A finish too many does nothing, so the next init starts afresh.
    KDXCRS_Finish();
    KDXCRS_Init();
    // Drops the messages expected above, so the check below covers the new init alone.
    err.clear();
    KDXCRS_Enter();
    KDXCRS_Leave();
    EXPECT_TRUE(err.messages().empty());
    KDXCRS_Finish();
}

TEST(SjCrs, LockBeforeInitReportsAndAfterInitExcludesOtherThreads)
{
    KdxErrCapture err;
    SJCRS_Lock();
    SJCRS_Unlock();
    EXPECT_EQ(err.count("E2006022403 : The function has been executed before initialization (or after finalization)."), 1u);
    EXPECT_EQ(err.count("E2006022404 : The function has been executed before initialization (or after finalization)."), 1u);
    SJCRS_Init();
    int counter = 0;
    std::vector<std::thread> ts;
    for (int t = 0; t < 3; t++)
        ts.emplace_back([&] {
            for (int i = 0; i < 1000; i++) {
                SJCRS_Lock();
                // The separate read and write lose counts unless the lock keeps the threads apart;
                // 3 threads times 1000 rounds make 3000.
                counter = counter + 1;
                SJCRS_Unlock();
            }
        });
    for (auto& t : ts)
        t.join();
    EXPECT_EQ(counter, 3000);
    SJCRS_Finish();
}

TEST(KelErr, NotificationLevelMinusOneSilencesEveryReport)
{
    KdxErrCapture err;
    KELERR_SetErrNotifLevel(-1);
    EXPECT_EQ(KELERR_GetErrNotifLevel(), -1);
    KELERR_CallErr("E1 : silenced");
    // Without an init this would report two messages, so the level has to silence reports raised
    // inside the library as well as direct ones.
    KDXCRS_Enter();
    SJERR_CallErr("SJRBF Error");
    // The level is global and would mute later tests if it stayed at -1.
    KELERR_SetErrNotifLevel(0);
    EXPECT_TRUE(err.messages().empty());
    KELERR_CallErr("E2 : heard");
    // Only the new message arrives: the silenced ones were dropped, not kept for later.
    EXPECT_EQ(err.messages(), Msgs{"E2 : heard"});
}

TEST(KelErr, CallbackReceivesItsObjectAndNullFunctionSilences)
{
    // A lambda passed as a plain function pointer can capture nothing, so it writes to statics.
    static void* seenObj;
    static std::string seenMsg;
    int tag = 0;
    KELERR_SetCbErr([](void* o, const char* m) { seenObj = o; seenMsg = m; }, &tag);
    EXPECT_STREQ(KELERR_GetVersion(), "\nKEL ERR/VARENHOLT_JR Ver.1.01 Build:Dec  3 2007 15:35:40\n");
    KELERR_CallErr("E3 : x");
    EXPECT_EQ(seenObj, &tag);
    EXPECT_EQ(seenMsg, "E3 : x");
    KELERR_SetCbErr(nullptr, nullptr);
    KELERR_CallErr("E4 : y");
    // The old text is still there, so the removed callback was not called for E4.
    EXPECT_EQ(seenMsg, "E3 : x");
}

TEST(KelCfg, ReadAndWriteFollowTheTableRules)
{
    int32_t v = 77;
    // Brings the table to its finished state whatever ran before. Both calls then return -1 and
    // leave v alone.
    KELCFG_Finish();
    EXPECT_EQ(KELCFG_Read("volume", &v), -1);
    EXPECT_EQ(KELCFG_Write("volume", 3), -1);
    EXPECT_EQ(v, 77);
    KELCFG_Init();
    EXPECT_STREQ(KELCFG_GetVersion(), "\nKEL CFG/VARENHOLT_JR Ver.1.03 Build:Dec  3 2007 15:35:30\n");
    EXPECT_EQ(KELCFG_Read("volume", &v), -3);
    EXPECT_EQ(KELCFG_Read("", &v), -3);
    EXPECT_EQ(KELCFG_Write("", 1), -3);
    EXPECT_EQ(v, 77);
    // Names count by their first 12 characters. This one is found as abcdefghijkl and also with
    // another ending, since the tail XYZ plays no part.
    EXPECT_EQ(KELCFG_Write("abcdefghijklXYZ", 5), 0);
    EXPECT_EQ(KELCFG_Read("abcdefghijkl", &v), 0);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(KELCFG_Read("abcdefghijklQQQ", &v), 0);
    EXPECT_EQ(KELCFG_Write("volume", 9), 0);
    EXPECT_EQ(KELCFG_Write("volume", 10), 0);  // second entry; reads find the first
    EXPECT_EQ(KELCFG_Read("volume", &v), 0);
    EXPECT_EQ(v, 9);
    // The table holds 16 entries: the long name, two for volume and k3 to k15 make 1 + 2 + 13. The
    // next write gets -2.
    for (int i = 3; i < 16; i++)
        EXPECT_EQ(KELCFG_Write(("k" + std::to_string(i)).c_str(), i), 0) << i;
    EXPECT_EQ(KELCFG_Write("seventeenth", 17), -2);
    EXPECT_EQ(KELCFG_Read("seventeenth", &v), -3);
    EXPECT_EQ(KELCFG_Read("k15", &v), 0);
    EXPECT_EQ(v, 15);
    KELCFG_Finish();
    EXPECT_EQ(KELCFG_Read("k15", &v), -1);
    KELCFG_Init();
    // A new init starts with an empty table, so the old name is unknown (-3) rather than refused
    // for lack of init (-1).
    EXPECT_EQ(KELCFG_Read("k15", &v), -3);
    KELCFG_Finish();
}

TEST(KelCrw, WrappersStayInsideTheDestination)
{
    char buf[8];
    // The fill leaves no zero byte behind, so a missing terminator would show.
    memset(buf, 'x', sizeof(buf));
    KELCRW_Strcpy(buf, sizeof(buf), "abcdefghij");
    EXPECT_STREQ(buf, "abcdefg");
    KELCRW_Strcpy(buf, sizeof(buf), "ab");
    // The joined text has 8 characters; 7 fit beside the terminator, so the h is lost.
    KELCRW_Strcat(buf, sizeof(buf), "cdefgh");
    EXPECT_STREQ(buf, "abcdefg");
    KELCRW_Strcpy(buf, sizeof(buf), "ab");
    KELCRW_Strncat(buf, sizeof(buf), "cdef", 2);
    EXPECT_STREQ(buf, "abcd");
    char key[12];
    memset(key, 'x', sizeof(key));
    // The copy pads with zeros up to the count: 3 letters and 9 zeros, with none of the x fill
    // left.
    KELCRW_Strncpy(key, sizeof(key), "abc", 12);
    EXPECT_EQ(memcmp(key, "abc\0\0\0\0\0\0\0\0\0", 12), 0);
    // The full text has 12 characters. The result is the 7 actually stored, unlike snprintf, which
    // would return 12.
    EXPECT_EQ(KELCRW_Sprintf(buf, sizeof(buf), "%d-%s", 42, "long text"), 7);
    EXPECT_STREQ(buf, "42-long");
    int a = 0, b = 0;
    EXPECT_EQ(KELCRW_Sscanf("3 4", "%d %d", &a, &b), 2);
    EXPECT_EQ(a + b, 7);
    EXPECT_STREQ(KELCRW_GetVersion(), "\nKEL CRW:STD/VARENHOLT_JR Ver.0.83 Build:Dec  3 2007 15:35:42\n");
}
