// Test helper: runs a test on a global heap of its own, so a test can check
// that an operation leaves the heap's status as it found it.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "system/iz_heap.h"
#include "tests/common/zero_area.h"

class MlHeapTest : public ::testing::Test {
protected:
    void SetUp() override {
        area_.assign(4u << 20);
        heap_ = new IzHeap(area_.data(), static_cast<unsigned>(area_.size()), 32);
        previous_ = IzHeapGetGlobal();
        IzHeapSetGlobal(heap_);
    }
    void TearDown() override {
        IzHeapSetGlobal(previous_);
        delete heap_;
    }

    // The heap's status as one comparable value.
    static std::vector<uint32_t> heapStatus() {
        IzHeapStatus status = {};
        IzHeapGetStatus(&status, 0);
        return {status.blockCount, status.usedBytes, status.usedCount, status.freeBytes, status.freeCount};
    }

private:
    testarea::ZeroArea<> area_;
    IzHeap* heap_ = nullptr;
    IzHeap* previous_ = nullptr;
};
