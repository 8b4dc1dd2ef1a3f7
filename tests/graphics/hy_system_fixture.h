// A started graphics system over a GL context of the test display, with the
// game's configuration as the usual starting point.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "graphics/varn/hy_system_varn.h"
#include "tests/common/gl_context.h"

namespace hytest {

// The values the game writes over a zeroed configuration, but for the print
// queue: 1,024 characters here, the graphics system's documented figure (the
// game's queue is larger, for its test-mode pages).
inline HySystemConfigure gameConfiguration() {
    HySystemConfigure c = {};
    c.framePerSecond = 59.94f;
    c.frameChangeCount = 1;
    c.displayWidth = 640;
    c.displayHeight = 480;
    c.frameBufferWidth = 640;
    c.frameBufferHeight = 480;
    c.screenFlag = 1;
    c.userUniformNum = 4;
    c.textureSystemParam = 4096;
    c.entryWorkSize = 1310720;
    c.printCharNum = 1024;
    c.printLineSize = 512;
    c.vertexPoolSize = 114688;
    return c;
}

inline uint8_t* alignUp(uint8_t* p) {
    return reinterpret_cast<uint8_t*>((reinterpret_cast<uintptr_t>(p) + 63) & ~uintptr_t(63));
}

class SystemFixture : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(gl_.ok()) << gl_.error(); }
    void TearDown() override { finish(); }

    // Starts the system over a fresh buffer placed skew bytes after a 64-byte
    // boundary (with room for the partition's rounding).
    int start(const HySystemConfigure& c, unsigned skew = 0) {
        finish();
        size_t size = size_t(HySystemCalcBufferSize(&c)) + 64 + skew;
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        started_ = true;
        return HySystemInit(nullptr, 0, nullptr, &c, buffer_ + skew);
    }
    void finish() {
        if (started_) {
            HySystemFinish();
            started_ = false;
        }
        std::free(buffer_);
        buffer_ = nullptr;
    }
    uint8_t* buffer() { return buffer_; }

    testenv::GLContext gl_{640, 480};
    uint8_t* buffer_ = nullptr;
    bool started_ = false;
};

}  // namespace hytest
