/*
 * Runs four threads against one open channel and counts wrong results in a shared atomic. Each
 * worker posts a command, collects its acknowledgement, then writes and reads back a shared-window
 * block and a piece of SRAM. The test joins the threads before it reads the count, checks that
 * nothing is left outstanding or allocated, and closes the channel so that the next round opens it
 * anew.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/baseboard/bc_shm.h"
#include "tests/common/baseboard_fixture.h"
#include "tests/common/wait_until.h"

namespace {

using testenv::BcInterface;

// Several threads post, poll, wait and use the window at once, over and over
// with the channel opened and closed between rounds; every answer must be the
// one of the thread's own command.
class BcStressTest : public testenv::BaseboardTest, public ::testing::WithParamInterface<BcInterface> {};

void worker(int id, int rounds, std::atomic<int>* failures)
{
    std::mt19937 rng(1000 + id);
    for (int i = 0; i < rounds; i++) {
        // The thread number sits above the loop counter, so no two commands of a round share a
        // tag: thread 2 at step 5 sends 0x20005.
        uint32_t tag = (uint32_t)(id << 16 | i);
        BC_CMD cmd = {0xF10, {tag, ~tag, tag ^ 0x5A5A5A5A, 0, 0, 0, 0}};
        int handle = bcSendBaseCommand(&cmd);
        if (handle < 0) {
            failures->fetch_add(1);
            continue;
        }
        uint32_t words[3] = {};
        int result;
        // About half of the commands are polled until the result is nonzero, the others block in
        // the call, so both ways of waiting run side by side.
        if (rng() % 2) {
            EXPECT_TRUE(testwait::Until([&] { return (result = bcWaitAck(handle, words, BC_WAIT_POLL | 3)) != 0; },
                                        "the acknowledgement"));
        } else {
            result = bcWaitAck(handle, words, 3);
        }
        if (result != 1 || words[0] != tag || words[1] != ~tag || words[2] != (tag ^ 0x5A5A5A5A))
            failures->fetch_add(1);

        uint32_t size = 16 + rng() % 2000;
        uint32_t offset = bcShmAlloc(size);
        if (!offset) {
            failures->fetch_add(1);
            continue;
        }
        std::vector<uint8_t> mine(size, (uint8_t)tag), back(size);
        if (bcShmCopyTo(offset, mine.data(), (int)size) != (int)size ||
            bcShmCopyFrom(back.data(), offset, (int)size) != (int)size || back != mine)
            failures->fetch_add(1);
        if (!bcShmFree(offset))
            failures->fetch_add(1);

        alignas(4) uint32_t sram[8];
        for (uint32_t& w : sram)
            w = tag;
        alignas(4) uint32_t sramBack[8] = {};
        // Areas lie 64 bytes apart and 32 are used, so threads do not overwrite each other: thread
        // 3 has 192 to 223.
        uint32_t address = (uint32_t)id * 64;
        if (bcSramCopyTo(address, sram, 32) != 32 || bcSramCopyFrom(sramBack, address, 32) != 32 ||
            memcmp(sram, sramBack, 32) != 0)
            failures->fetch_add(1);
    }
}

TEST_P(BcStressTest, ThreadsPostAndWaitWithTheirOwnAnswers)
{
    const int kThreads = 4;
    const int kRounds = 6;
    const int kCommands = 25;
    for (int round = 0; round < kRounds; round++) {
        openChannel(GetParam());
        // The delay runs through 0, 1 and 2 twice over the six rounds.
        lbbSimSetAnswerDelay((uint32_t)(round % 3));
        std::atomic<int> failures{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; t++)
            threads.emplace_back(worker, t, kCommands, &failures);
        for (std::thread& t : threads)
            t.join();
        EXPECT_EQ(failures.load(), 0) << "round " << round;
        EXPECT_EQ(lbbSimOutstanding(), 0u);
        // One remaining block means that every allocation was freed and merged; on BC_100 the
        // simulator's count answers the same question.
        if (GetParam() != testenv::BC_100)
            EXPECT_EQ(bcShmGetBlocks(nullptr, 0), 1);
        else
            EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
        EXPECT_EQ(bcLibExit(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Interfaces, BcStressTest,
                         ::testing::Values(testenv::BC_OLD, testenv::BC_015, testenv::BC_100),
                         [](const ::testing::TestParamInfo<BcInterface>& i) { return testenv::bcInterfaceName(i.param); });

}  // namespace
