// A kit heap over its own block, made the global heap for one test; TearDown
// checks that the test gave every block back when asked to.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "spangle/kernel/hy_spk_heap.h"

class KitHeapTest : public testing::Test {
protected:
    explicit KitHeapTest(unsigned bytes = 64 * 1024, bool expectEmpty = false)
        : block_(bytes / 4 + 16), heap_(block_.data(), bytes, 32), bytes_(bytes), expectEmpty_(expectEmpty) {}
    void SetUp() override {
        _spkHeapSystemInit();
        _spkHeapSetGlobal(&heap_);
    }
    void TearDown() override {
        if (expectEmpty_) {
            SpkHeapStatus s;
            heap_.GetStatus(&s, 0);
            EXPECT_EQ(s.usedCount, 0u) << "blocks left in the kit heap";
        }
        _spkHeapSystemFinish();
    }
    bool InArea(const void* p) const {
        const auto* b = reinterpret_cast<const uint8_t*>(block_.data());
        const auto* q = static_cast<const uint8_t*>(p);
        return q >= b && q < b + bytes_;
    }

    std::vector<uint32_t> block_;
    SpkHeap heap_;
    unsigned bytes_;
    bool expectEmpty_;
};
