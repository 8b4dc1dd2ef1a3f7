/*
 * Checks the allocator and the access calls of the baseboard's shared window against a simulated
 * driver. Most tests run on the BC_015 interface, where the library keeps its own block list: they
 * allocate and free, then take a snapshot of that list and check its layout. The last test opens
 * BC_100, where the list stays empty and the driver hands out the blocks, so it counts driver
 * requests instead. Literal offsets rely on a freshly opened channel whose first block starts at
 * 0x1000.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "cabinet/baseboard/bc_shm.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/lbb/lbb.h"

namespace {

using testenv::BaseboardTest;

std::vector<BC_SHM_BLOCK_INFO> blocks()
{
    // A call without a buffer returns the number of blocks, which sizes the vector for the second
    // call. Nothing may allocate or free between the two calls.
    int n = bcShmGetBlocks(nullptr, 0);
    std::vector<BC_SHM_BLOCK_INFO> list(n);
    bcShmGetBlocks(list.data(), n);
    return list;
}

// The list covers 0x1000 to the window's end in address order, without gaps
// or overlap, and no two free blocks are neighbours.
void expectSound(const std::vector<BC_SHM_BLOCK_INFO>& list)
{
    // Holds the offset where the next block must start, so a gap or an overlap shows up at the
    // first block after it.
    uint32_t at = BC_SHM_FIRST;
    for (size_t i = 0; i < list.size(); i++) {
        ASSERT_EQ(list[i].start, at) << "block " << i;
        ASSERT_GT(list[i].size, 0u);
        ASSERT_EQ(list[i].size % 16, 0u);
        if (i > 0) {
            ASSERT_FALSE(!list[i].used && !list[i - 1].used) << "free neighbours at " << i;
        }
        at += list[i].size;
    }
    ASSERT_EQ(at, BC_SHM_SIZE);
}

class BcShmTest : public BaseboardTest {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        openChannel(testenv::BC_015);
    }
};

TEST_F(BcShmTest, SizesAndFirstOffset)
{
    EXPECT_EQ(bcShmAlloc(0), 0u);
    EXPECT_EQ(bcShmAlloc(0x80001), 0u);
    EXPECT_EQ(bcShmAlloc(0x80000), 0u);  // more than the 0x7F000 handed out
    EXPECT_EQ(blocks().size(), 1u);
    // A block takes the size rounded down to 16, plus 16, so an exact multiple also grows: 15
    // takes 0x10, but 16 takes 0x20 (0x1020 to 0x1040) and 32 takes 0x30 (0x1060 to 0x1090).
    EXPECT_EQ(bcShmAlloc(1), 0x1000u);
    EXPECT_EQ(bcShmAlloc(15), 0x1010u);
    EXPECT_EQ(bcShmAlloc(16), 0x1020u);
    EXPECT_EQ(bcShmAlloc(17), 0x1040u);
    EXPECT_EQ(bcShmAlloc(32), 0x1060u);
    EXPECT_EQ(bcShmAlloc(4), 0x1090u);
    expectSound(blocks());
}

TEST_F(BcShmTest, FreeingFirstThirdSecondMergesBackToOneBlock)
{
    uint32_t a = bcShmAlloc(100), b = bcShmAlloc(200), c = bcShmAlloc(300);
    ASSERT_EQ(a, 0x1000u);
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_NE(bcShmFree(c), 0);
    // The third block has already merged with the free rest behind it, which leaves free, used,
    // free. Freeing the middle one must then join both sides.
    EXPECT_EQ(blocks().size(), 3u);
    EXPECT_NE(bcShmFree(b), 0);
    std::vector<BC_SHM_BLOCK_INFO> list = blocks();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].start, 0x1000u);
    EXPECT_EQ(list[0].size, 0x7F000u);
    EXPECT_EQ(list[0].used, 0);
}

TEST_F(BcShmTest, FreeOfNoBlockChangesNothing)
{
    uint32_t a = bcShmAlloc(64);
    uint32_t b = bcShmAlloc(64);
    std::vector<BC_SHM_BLOCK_INFO> before = blocks();
    EXPECT_EQ(bcShmFree(0), 0);
    // An offset inside a used block is refused; a free needs the exact start that the allocation
    // returned.
    EXPECT_EQ(bcShmFree(a + 16), 0);
    EXPECT_EQ(bcShmFree(b + 0x50), 0);  // inside the free rest
    EXPECT_EQ(bcShmFree(0x90000), 0);
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(a), 0);  // twice
    std::vector<BC_SHM_BLOCK_INFO> after = blocks();
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(after[0].used, 0);
    EXPECT_EQ(after[1].start, b);
    EXPECT_EQ(after[1].used, 1);
}

TEST_F(BcShmTest, RandomRunKeepsTheListSound)
{
    // The fixed seed makes a failing run repeatable.
    std::mt19937 rng(82);
    std::vector<uint32_t> held;
    for (int step = 0; step < 3000; step++) {
        if (held.empty() || rng() % 100 < 55) {
            uint32_t size = rng() % 4 == 0 ? 1 + rng() % 0x8000 : 1 + rng() % 600;
            uint32_t offset = bcShmAlloc(size);
            // Zero is accepted here, since the window may have no gap large enough at that moment.
            if (offset) {
                EXPECT_EQ(offset % 16, 0u);
                held.push_back(offset);
            }
        } else {
            size_t i = rng() % held.size();
            ASSERT_NE(bcShmFree(held[i]), 0);
            held.erase(held.begin() + (long)i);
        }
        if (step % 50 == 0) {
            // A fatal assertion inside expectSound() leaves that function only; this wrapper makes
            // it end the test too.
            ASSERT_NO_FATAL_FAILURE(expectSound(blocks())) << "step " << step;
        }
    }
    for (uint32_t offset : held)
        ASSERT_NE(bcShmFree(offset), 0);
    EXPECT_EQ(blocks().size(), 1u);
}

TEST_F(BcShmTest, ListBlockShortageFailsTheAllocationOnly)
{
    uint32_t a = bcShmAlloc(64);
    bcShmSetNodeMemory([](size_t) -> void* { return nullptr; }, nullptr);
    EXPECT_EQ(bcShmAlloc(64), 0u);
    bcShmSetNodeMemory(nullptr, nullptr);
    // The 64 byte block takes 0x50 bytes, so landing directly behind it shows that the failed
    // attempt used up no space.
    EXPECT_EQ(bcShmAlloc(64), a + 0x50);
    expectSound(blocks());
}

TEST_F(BcShmTest, WindowValuesAndCopies)
{
    bcShmWritel(0x89ABCDEF, 0x2000);
    EXPECT_EQ(bcShmReadl(0x2000), (int32_t)0x89ABCDEF);
    bcShmWritew(0x8001, 0x2004);
    // Reads extend the sign: 0x8001 comes back as 32769 - 65536 = -32767, and the byte 0x80 as
    // -128.
    EXPECT_EQ(bcShmReadw(0x2004), -32767);
    bcShmWriteb(0x7F, 0x2006);
    bcShmWriteb(0x80, 0x2007);
    EXPECT_EQ(bcShmReadb(0x2006), 0x7F);
    EXPECT_EQ(bcShmReadb(0x2007), -128);
    uint8_t bytes[8];
    ASSERT_EQ(lbbSimWindowPeek(0x2000, bytes, 8), 1);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 8),
              (std::vector<uint8_t>{0xEF, 0xCD, 0xAB, 0x89, 0x01, 0x80, 0x7F, 0x80}));
    EXPECT_EQ(bcShmCopyTo(0x7FFFC, bytes, 8), 4);  // the window ends
    lbbSimFailRequest(LBB_IOC_SEEK, 0, 1);
    EXPECT_EQ(bcShmCopyFrom(bytes, 0x2000, 8), -1);
}

TEST_F(BaseboardTest, DriverAllocatorOnTheNewestInterface)
{
    openChannel(testenv::BC_100);
    EXPECT_EQ(bcShmGetBlocks(nullptr, 0), 0);
    uint32_t a = bcShmAlloc(100);
    uint32_t b = bcShmAlloc(100);
    EXPECT_GE(a, 0x1000u);
    EXPECT_NE(a, b);
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_SHM_ALLOC), 2u);
    EXPECT_EQ(lbbSimShmBlocksInUse(), 2u);
    EXPECT_EQ(bcShmAlloc(0), 0u);
    // Size 0 is refused before a request reaches the driver, so the count stays at 2.
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_SHM_ALLOC), 2u);
    EXPECT_NE(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(a), 0);
    EXPECT_EQ(bcShmFree(0), 0);
    // Three frees made two requests, so one of the refused frees ended in the library.
    EXPECT_EQ(lbbSimRequestCount(LBB_IOC_SHM_FREE), 2u);
    lbbSimFailRequest(LBB_IOC_SHM_ALLOC, 0, 1);
    EXPECT_EQ(bcShmAlloc(16), 0u);
    EXPECT_NE(bcShmFree(b), 0);
    EXPECT_EQ(lbbSimShmBlocksInUse(), 0u);
}

}  // namespace
