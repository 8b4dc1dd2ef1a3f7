/*
 * Exercises morph targets, morph bindings and morph motions built from in-memory model data, on a
 * real graphics context. The fixture swaps in a private global heap before the object manager
 * starts, which lets a test compare used bytes around a binding. A morph is given its object first
 * and its target second, and weights are read only after that. Bad input is expected to leave an
 * object that can still be queried, with an error status or no weights, plus a notify code.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/hy_model.h"
#include "graphics/hy_morph.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_heap.h"
#include "tests/common/gl_context.h"
#include "tests/graphics/hy_object_manager_fixture.h"
#include "tests/graphics/nn_model_file.h"

namespace {

using hytest::morphTargetFile;

class MorphTest : public hytest::ObjectManagerTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        // aligned_alloc wants a size that is a multiple of the alignment; 1 << 20 is 64 times
        // 16384.
        area_ = std::aligned_alloc(64, HEAP_SIZE);
        heap_ = new IzHeap(area_, HEAP_SIZE, 32);
        previous_ = IzHeapGetGlobal();
        // The swap comes before the base setup so that global heap allocations made there land in
        // this heap.
        IzHeapSetGlobal(heap_);
        hytest::ObjectManagerTest::SetUp();
        std::vector<uint32_t> file =
            hytest::modelFile({{-1, {0, 0, 0}, {0, 0, 0}, hytest::kUnitScale}}, NNE_SUBOBJTYPE_OPAQUE, true);
        model_ = keep(new HyModel(file.data(), 0));
        ASSERT_NE(model_->_getNnObject()->GetObject(), nullptr);
    }
    // Order matters: objects go first, then the wrappers' stacks, and only then is the old heap
    // restored and the memory behind this one released.
    void TearDown() override {
        hytest::ObjectManagerTest::TearDown();
        // The wrappers' matrix stacks came from this heap.
        HyNnObjectFinish();
        IzHeapSetGlobal(previous_);
        delete heap_;
        heap_ = nullptr;
        std::free(area_);
    }
    static uint32_t used() {
        IzHeapStatus s;
        IzHeapGetStatus(&s, 0);
        return s.usedBytes;
    }
    NNS_OBJECT* object() const { return model_->_getNnObject()->GetObject(); }

    static const size_t HEAP_SIZE = 1 << 20;
    // As a member, the context outlives TearDown, so it still exists while the objects are being
    // destroyed.
    testenv::GLContext gl_;
    void* area_ = nullptr;
    IzHeap* previous_ = nullptr;
    HyModel* model_ = nullptr;
};

// The callback is a plain function pointer and cannot capture, so the codes are collected in a
// global that its user clears first.
std::vector<int> g_kfCodes;
void recordKf(int, int code) { g_kfCodes.push_back(code); }

TEST_F(MorphTest, TargetOfAChunkThatIsNotModelDataIsInvalid) {
    g_kfCodes.clear();
    KfSetErrorCallback(&recordKf);
    std::vector<uint32_t> file = morphTargetFile(6, 0.25f, "XLIF");
    HyMorphTarget* target = keep(new HyMorphTarget(file.data()));
    // The hook is removed before the checks, so nothing later is added to the list.
    KfSetErrorCallback(nullptr);
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    // Two layers report the same bad chunk: the lower one passes 55 to the callback, and the
    // target itself then notifies 68.
    EXPECT_EQ(g_kfCodes, std::vector<int>{55});
    EXPECT_EQ(code, 68);
    EXPECT_TRUE(target->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(target->GetTypeTag(), HY_TAG_MORPH_TARGET);
    EXPECT_EQ(target->GetShapeCount(), 0);
}

TEST_F(MorphTest, BindingStartsAllWeightsAtZeroAndSetRateAllSetsEach) {
    std::vector<uint32_t> file = morphTargetFile(6, 0.25f);
    HyMorphTarget* target = keep(new HyMorphTarget(file.data()));
    ASSERT_EQ(target->GetReadyWord(), 1u);
    EXPECT_EQ(target->GetShapeCount(), 6);
    HyMorph* morph = keep(new HyMorph());
    EXPECT_EQ(morph->GetTypeTag(), HY_TAG_MORPH);
    morph->SetNnObj(object());
    ASSERT_EQ(morph->SetTarget(target), 1);
    ASSERT_EQ(morph->GetWeightCount(), 6);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(morph->GetRate(i), 0.0f) << i;
    }
    // Both 0.25 and 0.5 are exact in binary, so plain equality is enough for the rates.
    EXPECT_EQ(morph->SetRateAll(0.25f), 1);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(morph->GetRate(i), 0.25f) << i;
    }
    EXPECT_EQ(morph->SetRate(2, 0.5f), 1);
    EXPECT_EQ(morph->GetRate(2), 0.5f);
    EXPECT_NE(morph->GetMorphObject(), nullptr);
    EXPECT_NE(morph->GetPliableObj(), nullptr);

    float untouched = 3.0f;
    // Asking with the NONE type succeeds yet writes nothing, so the caller's value of 3 survives.
    EXPECT_EQ(morph->GetRate(&untouched, 0, KF_MORPH_TYPE_NONE), 1);
    EXPECT_EQ(untouched, 3.0f);
}

TEST_F(MorphTest, BindingAgainFreesTheFirstBindingAndDestructionFreesAll) {
    std::vector<uint32_t> file = morphTargetFile(6, 0.25f);
    HyMorphTarget* target = keep(new HyMorphTarget(file.data()));
    // Not passed to keep, because this test destroys the morph itself.
    HyMorph* morph = new HyMorph();
    morph->SetNnObj(object());
    // Taken with the morph already alive, yet expected again once it is gone, so only the
    // binding's memory should show in the difference.
    uint32_t before = used();
    ASSERT_EQ(morph->SetTarget(target), 1);
    uint32_t once = used();
    EXPECT_GT(once, before);
    ASSERT_EQ(morph->SetTarget(0, target), 1);
    // Equal use after a second binding means the first one's memory was returned; a leak would
    // push the figure above the first reading.
    EXPECT_EQ(used(), once);
    morph->Destroy();
    // The manager's server runs before the final reading, so destruction that Destroy merely
    // queued is finished by then.
    _hyObjectManagerServer();
    EXPECT_EQ(used(), before);
}

TEST_F(MorphTest, FailedBindingsNotifyAndLeaveNoWeights) {
    HyMorph* morph = keep(new HyMorph());
    morph->SetNnObj(object());
    // The object is already set, which leaves the null target as the cause of the failure.
    EXPECT_EQ(morph->SetTarget(nullptr), 0);
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    EXPECT_EQ(code, 70);
    EXPECT_FALSE(morph->IsBound());
    EXPECT_EQ(morph->GetWeights(), nullptr);
}

TEST_F(MorphTest, MorphMotionFrameComesFromItsDataAndIsZeroForABadChunk) {
    // The keys run from frame 0 to 24 and so does the stated range, giving a maximum frame of 24.
    std::vector<uint32_t> good = hytest::motionFile({{0, {{0, 0}, {24, 1}}}}, 0.0f, 24.0f);
    HyMorphMotion* motion = keep(new HyMorphMotion(good.data()));
    EXPECT_EQ(motion->GetTypeTag(), HY_TAG_MORPH_MOTION);
    EXPECT_EQ(motion->GetReadyWord(), 1u);
    EXPECT_EQ(motion->GetMaxMotionFrame(), 24.0f);

    // Only the first word, the chunk tag, is changed, and on a copy, so the data behind the first
    // motion stays intact.
    std::vector<uint32_t> bad = good;
    bad[0] = hytest::tagWord("NOPE");
    HyMorphMotion* broken = keep(new HyMorphMotion(bad.data()));
    int code = 0;
    _hyNotifyGetLast(nullptr, &code);
    EXPECT_EQ(code, 69);
    EXPECT_TRUE(broken->TestStatus(IZ_STATUS_ERROR));
    EXPECT_EQ(broken->GetMaxMotionFrame(), 0.0f);
}

}  // namespace
