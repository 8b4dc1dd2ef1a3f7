// Fixtures for tests of resource containers: the object manager opened for
// each test, the containers the test made destroyed after it, and a variant
// on a small heap of its own with a filler chunk whose removal lets
// compaction move the chunks made after it.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "graphics/hy_objmanager.h"
#include "system/iz_heap.h"

namespace hytest {

class ObjectManagerTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(_hyObjectManagerOpenLibrary(), 1);
        ASSERT_EQ(_hyObjectManagerInit(heap_), 1);
    }
    void TearDown() override {
        for (HyContainer* c : made_) {
            c->Destroy();
        }
        _hyObjectManagerServer();
        EXPECT_EQ(HyObjectManagerGetContainerCount(), 0u);
        _hyObjectManagerFinish();
        _hyObjectManagerCloseLibrary();
    }
    // Destroys c when the test ends.
    template <typename T>
    T* keep(T* c) {
        made_.push_back(c);
        return c;
    }

    IzHeap* heap_ = nullptr;  // null: the manager's default heap
    std::vector<HyContainer*> made_;
};

class FillerContainer : public HyContainer {
public:
    FillerContainer() { AllocateChunk(256); }
    void PreMoveChunk(void*, const void*) override {}
    void PostMoveChunk(const void*, void*) override {}
};

// Base is an ObjectManagerTest, run on a heap of HEAP_SIZE bytes.
template <typename Base>
class MovedHeapTest : public Base {
protected:
    void SetUp() override {
        area_ = std::aligned_alloc(64, HEAP_SIZE);
        this->heap_ = new IzHeap(area_, HEAP_SIZE, 16);
        Base::SetUp();
    }
    void TearDown() override {
        Base::TearDown();
        delete this->heap_;
        std::free(area_);
    }
    // Destroys the filler and compacts the heap, so that the chunks made after
    // the filler move down into its place.
    static void compactAway(FillerContainer* filler) {
        filler->Destroy();
        HyObjectManagerCollectGarbage();
        _hyObjectManagerServer();
    }

    static const size_t HEAP_SIZE = 64 * 1024;
    void* area_ = nullptr;
};

}  // namespace hytest
