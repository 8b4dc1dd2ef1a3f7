/*
 * Checks the periodic service timing and the AFS manager without waiting for real time. The
 * fixture puts a settable counter behind the application clock and installs one counting callback
 * per service slot, so a test moves s_now, calls a check and reads s_runs to see who ran. The
 * clock value, the run counts and ExecServerPrevTimer are globals that outlive a test, so SetUp
 * zeroes them first. The manager tests use no fixture: they look up pack numbers, then create,
 * finish or destroy a manager directly.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "game/app/afs_mgr.h"
#include "game/app/app_clock.h"
#include "game/app/app_server.h"

namespace {

// Holds timer counts, not microseconds; the tests convert with IzTimerMicroToCount before storing
// here.
IzTimerCount s_now = 0;
IzTimerCount _testClock() { return s_now; }
int s_runs[APP_SERVICE_NUM];
void _jvs() { s_runs[APP_SERVICE_JVS]++; }
void _config() { s_runs[APP_SERVICE_CONFIG]++; }
void _sound() { s_runs[APP_SERVICE_SOUND]++; }

class PeriodicServiceTest : public testing::Test {
protected:
    void SetUp() override {
        IzTimerInitialize(nullptr);
        s_now = 0;
        ExecServerPrevTimer = 0;
        std::fill(std::begin(s_runs), std::end(s_runs), 0);
        AppClockSetSource(_testClock, nullptr);
        AppSetPeriodicService(APP_SERVICE_JVS, _jvs);
        AppSetPeriodicService(APP_SERVICE_CONFIG, _config);
        AppSetPeriodicService(APP_SERVICE_SOUND, _sound);
    }
    void TearDown() override {
        for (int slot = 0; slot < APP_SERVICE_NUM; slot++) {
            AppSetPeriodicService(slot, nullptr);
        }
        AppClockSetSource(nullptr, nullptr);
    }
};

TEST_F(PeriodicServiceTest, ServicesRunOnlyOnceMoreThan8000MicrosecondsHavePassed) {
    struct Step {
        IzTimerCount at;  // microseconds
        int ran;
    };
    // Each row is measured from the last row that ran: 16001 - 8001 is 8000 and does not run,
    // while 16002 - 8001 is 8001 and does.
    const Step steps[] = {
        {8000, 0},           // exactly 8000 does not run
        {8001, 1},           // runs, and the measure restarts at 8001
        {16001, 0},
        {16002, 1},
        {30000 + 16002, 1},  // a 30 ms frame still runs them once
    };
    int total = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.at);
        s_now = IzTimerMicroToCount(s.at);
        EXPECT_EQ(AppCheckPeriodicServices(), s.ran);
        total += s.ran;
        EXPECT_EQ(s_runs[APP_SERVICE_JVS], total);
        EXPECT_EQ(s_runs[APP_SERVICE_CONFIG], total);
        EXPECT_EQ(s_runs[APP_SERVICE_SOUND], total);
    }
    EXPECT_EQ(AppCheckPeriodicServices(), 0) << "a second check in the same instant";
}

TEST_F(PeriodicServiceTest, TheDifferenceIsComparedAsUnsigned32Bits) {
    // 10000 - 20000 is negative, and as an unsigned 32-bit value it wraps to nearly 2^32, far
    // above the limit.
    ExecServerPrevTimer = IzTimerMicroToCount(20000);
    s_now = IzTimerMicroToCount(10000);
    EXPECT_EQ(AppCheckPeriodicServices(), 1) << "a clock that went back reads as a huge difference";
    EXPECT_EQ(ExecServerPrevTimer, s_now);
}

TEST_F(PeriodicServiceTest, TheWarmUpFormRunsOnlyTheSoundService) {
    s_now = IzTimerMicroToCount(9000);
    EXPECT_EQ(AppCheckSoundService(), 1);
    EXPECT_EQ(s_runs[APP_SERVICE_SOUND], 1);
    EXPECT_EQ(s_runs[APP_SERVICE_JVS], 0);
    EXPECT_EQ(AppCheckSoundService(), 0);
    EXPECT_EQ(AppSetPeriodicService(APP_SERVICE_NUM, _jvs), 0);
}

TEST(AfsMgrTest, PackNumbersFollowTheirTable) {
    struct Case {
        int bank;
        int pack;
    };
    // The zero rows have no pack: 167 and 196 sit just outside listed neighbours, and -1 is below
    // any index.
    const Case cases[] = {{168, 1}, {194, 2}, {195, 3}, {169, 4}, {177, 12}, {179, 13}, {190, 24}, {191, 25},
                          {193, 26}, {206, 27}, {178, 28}, {192, 29}, {167, 0}, {196, 0}, {-1, 0}, {549, 0}};
    for (const Case& c : cases) {
        EXPECT_EQ(BankNoToPackId(c.bank), c.pack) << c.bank;
    }
}

TEST(AfsMgrTest, ASecondInitKeepsTheFirstManager) {
    AfsMgr_Init();
    CAfsMgr* first = g_AfsMgr;
    ASSERT_NE(first, nullptr);
    AfsMgr_Init();
    EXPECT_EQ(g_AfsMgr, first);
    EXPECT_EQ(first->GetTypeTag(), IZ_TYPE_TAG_BASE);
    EXPECT_EQ(first->GetState(), 3);
    EXPECT_EQ(first->GetCursor(), 3);
    EXPECT_TRUE(first->TestStatus(IZ_STATUS_READY));
    for (int n = 0; n < AFS_MGR_SLOT_NUM; n++) {
        EXPECT_EQ(first->GetSlot(n), nullptr);
    }
    AfsMgr_Finish();
    EXPECT_EQ(g_AfsMgr, nullptr);
}

TEST(AfsMgrTest, TheDestructorMarksTheManagerDead) {
    // Raw storage keeps the bytes readable after the explicit destructor call, which a delete
    // would not.
    alignas(CAfsMgr) unsigned char storage[sizeof(CAfsMgr)];
    CAfsMgr* manager = new (storage) CAfsMgr();
    manager->Init();
    manager->~CAfsMgr();
    uint32_t tag;
    std::memcpy(&tag, storage + 4, 4);
    EXPECT_EQ(tag, IZ_TYPE_TAG_DEAD);
}

}  // namespace
