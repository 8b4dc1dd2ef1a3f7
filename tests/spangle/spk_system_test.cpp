/*
 * Starts and stops the kit's system over a block of memory that the caller supplies, and watches
 * the global state this changes: the default and current environments, the kit heap, and the
 * transfer and buffer managers. The fixture provides a framework heap from which such a block can
 * be taken, though other memory serves as well. Kit objects made between start and stop live
 * inside the block, so they must be deleted before the stop, and the stop must come before the
 * block is released.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_system.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_heap.h"

namespace {

constexpr unsigned kKitBlock = 0x2000000;

// The framework heap the application takes the kit's block from.
class KitSystem : public testing::Test {
protected:
    void SetUp() override
    {
        // Adds 0x100000 bytes beyond the block, so the framework heap has room for its own data
        // besides one allocation of kKitBlock. The division by 4 turns bytes into the vector's
        // 32-bit words.
        area_.resize((kKitBlock + 0x100000) / 4);
        _izHeapSystemInit();
        heap_ = new IzHeap(area_.data(), unsigned(area_.size() * 4), 32);
        IzHeapSetGlobal(heap_);
    }
    void TearDown() override
    {
        // The system must stop while its block still exists, so this precedes the release of the
        // heap. It also covers a test that left early on a failed ASSERT, and does nothing if the
        // test has already stopped the system.
        SpkExitDivedarudSystem();
        IzHeapSetGlobal(nullptr);
        delete heap_;
        _izHeapSystemFinish();
    }
    bool InBlock(const void* p, const void* block, unsigned size) const
    {
        const auto* b = static_cast<const uint8_t*>(block);
        const auto* q = static_cast<const uint8_t*>(p);
        // A half-open range: the address just past the block counts as outside.
        return q >= b && q < b + size;
    }

    std::vector<uint32_t> area_;
    IzHeap* heap_ = nullptr;
};

TEST_F(KitSystem, StartOverAFrameworkBlockMakesTheDefaultEnvironmentCurrent)
{
    void* block = IzHeapAlloc(kKitBlock, 0);
    ASSERT_NE(block, nullptr);
    SpkInitDivedarudSystem(block, kKitBlock);
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 1);
    SpkEnv* env = SpkGetDefaultEnv();
    ASSERT_NE(env, nullptr);
    EXPECT_EQ(_gpCurrentEnv, env);
    EXPECT_TRUE(InBlock(env, block, kKitBlock));
    EXPECT_EQ(env->matrixStack->depth, 64);
    EXPECT_EQ(env->lightCount, 3u);
    EXPECT_NE(env->camera, nullptr);
    SpkHeap* heap = _spkHeapGetGlobal();
    ASSERT_NE(heap, nullptr);
    EXPECT_EQ(SpkBase::_pHeap, heap);

    // The transfer and buffer managers are up.
    int data = 5;
    // The lookups must return the very address attached, so data has to stay alive until the
    // managers are stopped.
    SpkTransferAttachData(&data, "STD_SHADER_DATA_BUFF", 4, 0);
    EXPECT_EQ(SpkTransferGetData("STD_SHADER_DATA_BUFF", nullptr, nullptr), &data);
    SpkBufferManagerAttach(&data, 3, 9);
    EXPECT_EQ(SpkBufferManagerGetData(3, nullptr), &data);

    // A second start changes nothing.
    SpkInitDivedarudSystem(block, kKitBlock);
    EXPECT_EQ(SpkGetDefaultEnv(), env);
    EXPECT_EQ(_gpCurrentEnv, env);
    EXPECT_EQ(_spkHeapGetGlobal(), heap);
    EXPECT_EQ(SpkTransferGetData("STD_SHADER_DATA_BUFF", nullptr, nullptr), &data);

    SpkBase* b = new SpkBase();
    ASSERT_NE(b, nullptr);
    EXPECT_TRUE(InBlock(b, block, kKitBlock));
    delete b;

    SpkExitDivedarudSystem();
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 0);
    EXPECT_EQ(SpkGetDefaultEnv(), nullptr);
    EXPECT_EQ(_gpCurrentEnv, nullptr);
    EXPECT_EQ(_spkHeapGetGlobal(), nullptr);
    // With no heap, new gives null instead of throwing, so code that creates kit objects has to
    // check the result.
    EXPECT_EQ(new SpkBase(), nullptr);
    EXPECT_EQ(new SpkEnv(-1, 3), nullptr);
    EXPECT_EQ(SpkHeapAlloc(16, 0), nullptr);
    EXPECT_EQ(SpkTransferGetData("STD_SHADER_DATA_BUFF", nullptr, nullptr), nullptr);
    EXPECT_EQ(SpkBufferManagerGetData(3, nullptr), nullptr);

    // The block is the caller's, whole, to give back.
    IzHeapFree(block, 0);
    // A count of zero shows that neither start nor stop left an allocation of its own in the
    // framework heap.
    IzHeapStatus s;
    IzHeapGetStatus(&s, 0);
    EXPECT_EQ(s.usedCount, 0u);
}

TEST_F(KitSystem, ExitWhileStoppedDoesNothing)
{
    SpkExitDivedarudSystem();
    SpkExitDivedarudSystem();
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 0);
    EXPECT_EQ(SpkGetDefaultEnv(), nullptr);
    EXPECT_EQ(SpkHeapAlloc(16, 0), nullptr);
}

TEST_F(KitSystem, ExitLeavesAnotherCurrentEnvironmentAlone)
{
    std::vector<uint32_t> block(64 * 1024 / 4);
    SpkInitDivedarudSystem(block.data(), 64 * 1024);
    SpkEnv* layer = new SpkEnv(4, 1);
    ASSERT_NE(layer, nullptr);
    _gpCurrentEnv = layer;
    // The layer's memory belongs to the kit heap, so it is deleted before the stop. From here on
    // _gpCurrentEnv is only compared as an address, never followed.
    delete layer;
    SpkExitDivedarudSystem();
    EXPECT_EQ(_gpCurrentEnv, layer);
    // Cleared by hand, so that the check after the next start proves the start itself set the
    // pointer.
    _gpCurrentEnv = nullptr;

    // A new start makes a fresh default environment current again.
    SpkInitDivedarudSystem(block.data(), 64 * 1024);
    EXPECT_NE(SpkGetDefaultEnv(), nullptr);
    EXPECT_EQ(_gpCurrentEnv, SpkGetDefaultEnv());
    // The system lives in the block: it ends before the block does.
    SpkExitDivedarudSystem();
}

TEST_F(KitSystem, BlockTooSmallForTheHeapLeavesEveryAllocationFailing)
{
    uint32_t block[4];
    testing::internal::CaptureStderr();
    SpkInitDivedarudSystem(block, sizeof(block));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(said.find("too small heap area @ "), std::string::npos) << said;
    // The system counts as started even though it has no usable heap, so a caller must test the
    // default environment or an allocation to learn of the failure, and still has to call the
    // exit.
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 1);
    EXPECT_EQ(SpkGetDefaultEnv(), nullptr);
    EXPECT_EQ(_gpCurrentEnv, nullptr);
    EXPECT_EQ(new SpkBase(), nullptr);
    EXPECT_EQ(SpkHeapAlloc(16, 0), nullptr);
    int data = 1;
    // Attaching without a heap fails silently: the call returns normally and the name is simply
    // not found afterwards.
    SpkTransferAttachData(&data, "A", 4, 0);
    EXPECT_EQ(SpkTransferGetData("A", nullptr, nullptr), nullptr);
    SpkExitDivedarudSystem();
    EXPECT_EQ(SpkIsDivedarudSystemStarted(), 0);
}

}  // namespace
