/*
 * Drives the global job queue behind g_pJobMgr against small bank files and checks which jobs it
 * keeps, withdraws, replaces or runs. Requests go in through AddJob or the ReqEntry and ReqFree
 * calls; queued() then reads the pending list from its head, while DoAJob advances the work call
 * by call and Flush runs until nothing is left. In these checks DoAJob returns 0 when the queue
 * ran dry without work to wait for, 1 when a working job finished and 2 while one is still under
 * way. A test that gets 2 has to run the file server itself before it calls again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/app_server.h"
#include "game/app/job_que.h"
#include "tests/game/bank_fixture.h"

namespace {

struct Job {
    int32_t category;
    int32_t kind;
    int32_t key;
    bool operator==(const Job& o) const { return category == o.category && kind == o.kind && key == o.key; }
};

// GoogleTest finds this by argument-dependent lookup and uses it in failure messages. Hex keeps
// the flag bits readable beside the bank number: 10 | 1 << 30 prints as 4000000a.
void PrintTo(const Job& j, std::ostream* os) { *os << "(" << j.category << ", " << j.kind << ", " << std::hex << j.key << ")"; }

// Sees pending jobs only. A job that DoAJob has in hand is out of this list, so an empty result
// does not prove the manager idle; GetTaken covers both.
std::vector<Job> queued() {
    std::vector<Job> jobs;
    for (JOB_ENTRY_QUE* node = g_pJobMgr->GetHead(); node; node = node->next) {
        jobs.push_back({node->category, node->kind, node->key});
    }
    return jobs;
}

// Banks 10, 11 and 12 (group 3) and 7 (group 1) as one-container files.
class JobQueTest : public banktest::BankTest {
protected:
    void SetUp() override {
        banktest::BankTest::SetUp();
        for (int bank : {7, 10, 11, 12}) {
            writeBank(bank, {{banktest::rawChunk("HCCL")}});
        }
    }
    std::string text() const { return IzPrintCapture::text(); }
};

TEST_F(JobQueTest, FreeBeforeTheLoadRunsWithdrawsTheLoadAndTheFreeEndsAtOnce) {
    EXPECT_EQ(g_pJobMgr->ReqEntryDataBank(10, 0, 0), 0);
    EXPECT_EQ(g_pJobMgr->ReqFreeDataBank(10, 0), 0);
    // The free took the queued load out and stands alone. Bank 10 was never loaded, so the free
    // has nothing to wait for and DoAJob gives 0, not 1.
    EXPECT_EQ(queued(), (std::vector<Job>{{2, 2, 10}}));
    EXPECT_EQ(g_pJobMgr->GetTaken(), 1u);
    EXPECT_EQ(g_pJobMgr->DoAJob(), 0);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    EXPECT_EQ(g_pJobMgr->GetCurrent(), nullptr);
    EXPECT_EQ(text().find("entry : "), std::string::npos) << "the load never ran";
    EXPECT_EQ(DataMgr_GetBankState(10), 0u);
}

TEST_F(JobQueTest, LoadAfterAPendingFreeCancelsItOnlyWithTheSameKey) {
    load(10);
    ASSERT_EQ(refCount(10), 1u);
    g_pJobMgr->ReqFreeDataBank(10, 0);
    EXPECT_EQ(g_pJobMgr->ReqEntryDataBank(10, 0, 0), 1) << "flag 0: same key, the free is cancelled";
    EXPECT_TRUE(queued().empty());
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    EXPECT_EQ(refCount(10), 1u);

    g_pJobMgr->ReqFreeDataBank(10, 0);
    // The flag goes into the key from bit 30. With flag 0 the load's key is plain 10, equal to the
    // free's; with flag 1 it is 10 | 1 << 30, so nothing matches and both jobs stay queued.
    EXPECT_EQ(g_pJobMgr->ReqEntryDataBank(10, 0, 1), 0) << "flag 1: the keys differ";
    EXPECT_EQ(queued(), (std::vector<Job>{{2, 2, 10}, {2, 1, 10 | 1 << 30}}));
    // Drops earlier output, so that both positions compared below come from this flush.
    IzPrintCapture::pieces().clear();
    g_pJobMgr->Flush();
    const std::string log = text();
    ASSERT_NE(log.find("free : AAB_stage02_0common_vr"), std::string::npos);
    EXPECT_LT(log.find("free : "), log.find("entry : AAB_stage02_0common_vr")) << "run in order";
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 1);
    EXPECT_EQ(refCount(10), 1u);
}

TEST_F(JobQueTest, ALaterSignalJobReplacesAPendingOneOfTheSameNumber) {
    // A signal key holds the value in its upper half and the signal number in the lower: 0x20005
    // sets signal 5 to 2. The third job has number 0 like the first and removes it, but joins at
    // the tail instead of taking over its place.
    EXPECT_EQ(g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 0x10000), 0);
    EXPECT_EQ(g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 0x20005), 0);
    EXPECT_EQ(g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 0x20000), 0);
    EXPECT_EQ(queued(), (std::vector<Job>{{3, 1, 0x20005}, {3, 1, 0x20000}}));
    EXPECT_EQ(g_pJobMgr->DoAJob(), 1);
    EXPECT_EQ(g_pJobMgr->DoAJob(), 1);
    EXPECT_EQ(g_pJobMgr->GetSignal(0), 2);
    EXPECT_EQ(g_pJobMgr->GetSignal(5), 2);
}

TEST_F(JobQueTest, SignalNumbersFrom32OnAddressWordZero) {
    struct Case {
        int number;
        int word;
    };
    const Case cases[] = {{31, 31}, {32, 0}, {33, 0}, {0x7FFF, 0}};
    // The value grows with each case, so a word still holding the previous case's value cannot
    // pass for a fresh write.
    int value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        g_pJobMgr->Init();
        g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, value << 16 | c.number);
        EXPECT_EQ(g_pJobMgr->DoAJob(), 1);
        EXPECT_EQ(g_pJobMgr->GetSignal(c.word), value);
        value++;
    }
}

TEST_F(JobQueTest, LoadsOfLoadedBanksAllFinishInOneCall) {
    for (int bank : {10, 11, 12}) {
        load(bank);
    }
    for (int bank : {10, 11, 12}) {
        g_pJobMgr->ReqEntryDataBank(bank, 0, 0);
    }
    EXPECT_EQ(g_pJobMgr->GetTaken(), 3u);
    // A load of a bank already in memory just raises its reference count. Such jobs do not end the
    // call, so one DoAJob gets through all three and returns 0.
    EXPECT_EQ(g_pJobMgr->DoAJob(), 0);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    EXPECT_TRUE(queued().empty());
    for (int bank : {10, 11, 12}) {
        EXPECT_EQ(refCount(bank), 2u) << bank;
    }
}

TEST_F(JobQueTest, TakenCountIsZeroExactlyWhenNothingIsQueuedOrCurrent) {
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    int result;
    int calls = 0;
    do {
        result = g_pJobMgr->DoAJob();
        calls++;
        const bool busy = g_pJobMgr->GetCurrent() != nullptr || g_pJobMgr->GetHead() != nullptr;
        EXPECT_EQ(g_pJobMgr->GetTaken() == 0, !busy) << "call " << calls;
        if (result == 2) {
            EXPECT_EQ(g_pJobMgr->GetHead(), nullptr) << "the job in hand is out of the list";
            // Nothing else serves the file read in this loop. The limit of 100 calls stops the
            // test from hanging if the load never completes.
            IzFileServerExecute();
        }
    } while (result == 2 && calls < 100);
    EXPECT_EQ(result, 1);
    EXPECT_GT(calls, 3) << "the load advances one step per call";
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 1);
}

TEST_F(JobQueTest, The513thPendingJobIsRefusedAndNothingIsOverwritten) {
    for (int i = 0; i < 512; i++) {
        // Distinct keys let the list read back below reveal a lost, reordered or overwritten
        // entry.
        ASSERT_EQ(g_pJobMgr->AddJob(JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, i), 0) << i;
    }
    IzPrintCapture::pieces().clear();
    EXPECT_EQ(g_pJobMgr->AddJob(JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, 512), -1);
    EXPECT_NE(text().find("the job queue is full"), std::string::npos);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 512u);
    const std::vector<Job> jobs = queued();
    ASSERT_EQ(jobs.size(), 512u);
    for (int i = 0; i < 512; i++) {
        EXPECT_EQ(jobs[size_t(i)], (Job{5, 1, i}));
    }
    g_pJobMgr->Init();
}

TEST_F(JobQueTest, FreeOfAGroupWithdrawsOnlyThatGroupsQueuedLoads) {
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    g_pJobMgr->ReqEntryDataBank(7, 0, 0);
    g_pJobMgr->ReqEntryDataBank(-1, 0, 0);
    g_pJobMgr->ReqFreeAllDataBank(3);
    // Bank 10 belongs to group 3 and is withdrawn; bank 7 is in group 1 and stays. The load of
    // bank -1 is kept as 0xFFFF and also survives the group free, but not the free of everything
    // that follows.
    EXPECT_EQ(queued(), (std::vector<Job>{{2, 1, 7}, {2, 1, 0xFFFF}, {2, 3, 3}}));
    g_pJobMgr->ReqFreeAllDataBank();
    EXPECT_EQ(queued(), (std::vector<Job>{{2, 3, 3}, {2, 4, 0}}));
}

TEST_F(JobQueTest, FreeOfANegativeBankQueuesOnlyWithAnOption) {
    EXPECT_EQ(g_pJobMgr->ReqFreeDataBank(-1, 0), 0);
    EXPECT_TRUE(queued().empty());
    g_pJobMgr->ReqFreeDataBank(10, 1);
    g_pJobMgr->ReqFreeDataBank(-1, 2);
    // The option sits in the key from bit 28, and a negative bank is cut to 0xFFFF. Without an
    // option the free of bank -1 reports 0 and leaves no job.
    EXPECT_EQ(queued(), (std::vector<Job>{{2, 2, 10 | 1 << 28}, {2, 2, 0xFFFF | 2 << 28}}));
}

// A normal clock that moves 3 ms per reading.
IzTimerCount s_now = 0;
IzTimerCount _steppingClock() {
    s_now += IzTimerMicroToCount(3000);
    return s_now;
}
int s_serviceRuns[APP_SERVICE_NUM];
void _countJvs() { s_serviceRuns[APP_SERVICE_JVS]++; }
void _countSound() { s_serviceRuns[APP_SERVICE_SOUND]++; }

TEST_F(JobQueTest, FlushKeepsTheServersAndThePeriodicServicesRunning) {
    IzTimerInitialize(nullptr);
    s_now = 0;
    // Puts the servers' last time stamp at the same zero as the stepping clock, so that elapsed
    // time is counted from there.
    ExecServerPrevTimer = 0;
    std::fill(std::begin(s_serviceRuns), std::end(s_serviceRuns), 0);
    AppClockSetSource(_steppingClock, nullptr);
    AppSetPeriodicService(APP_SERVICE_JVS, _countJvs);
    AppSetPeriodicService(APP_SERVICE_SOUND, _countSound);
    g_pJobMgr->ReqEntryDataBank(10, 0, 0);
    g_pJobMgr->ReqEntryDataBank(11, 0, 0);
    EXPECT_EQ(g_pJobMgr->Flush(), 1);
    // Clock source and services are global, so they are unset before the checks and cannot reach
    // into later tests.
    AppClockSetSource(nullptr, nullptr);
    AppSetPeriodicService(APP_SERVICE_JVS, nullptr);
    AppSetPeriodicService(APP_SERVICE_SOUND, nullptr);
    EXPECT_EQ(DataMgr_IsLoadDataBank(10), 1) << "the file server ran while the flush waited";
    EXPECT_EQ(DataMgr_IsLoadDataBank(11), 1);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    EXPECT_GT(s_serviceRuns[APP_SERVICE_JVS], 1);
    EXPECT_EQ(s_serviceRuns[APP_SERVICE_SOUND], s_serviceRuns[APP_SERVICE_JVS]);
    EXPECT_EQ(g_pJobMgr->Flush(), 0) << "nothing left";
}

TEST_F(JobQueTest, CompactionJobRunsTheCollectorAndFinishes) {
    g_pJobMgr->AddJob(JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, 0);
    g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 0x70001);
    // Unlike a load of a loaded bank, a compaction counts as work and ends the call, so the signal
    // behind it waits for the next one.
    EXPECT_EQ(g_pJobMgr->DoAJob(), 1);
    EXPECT_EQ(g_pJobMgr->GetSignal(1), 0) << "one working job per call";
    EXPECT_EQ(g_pJobMgr->DoAJob(), 1);
    EXPECT_EQ(g_pJobMgr->GetSignal(1), 7);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
}

}  // namespace
