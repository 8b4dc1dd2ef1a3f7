// The data banks over a started graphics system on the program's one GL
// context: loading a bank of models draws each model once, into a
// frame-buffer object of the context's size.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "graphics/hy_objmanager.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/bank_fixture.h"
#include "tests/game/game_gl_context.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"

namespace banktest {

// The graphics system started on the program's GL context with a frame
// target of the context's size; for fixtures that cannot derive
// BankDisplayTestBase.
struct DisplayGraphics {
    void start() {
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        HySystemConfigure c = hytest::gameConfiguration();
        c.displayWidth = c.frameBufferWidth = gametest::kGlContextSize;
        c.displayHeight = c.frameBufferHeight = gametest::kGlContextSize;
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        ASSERT_EQ(HySystemInit(nullptr, 0, nullptr, &c, buffer_), 1);
        started_ = true;
        frame_ = std::make_unique<nntest::FrameTarget>(gametest::kGlContextSize, gametest::kGlContextSize);
        ASSERT_TRUE(frame_->ok());
    }
    void finish() {
        frame_.reset();
        for (int i = 0; i < 3; i++) {
            _hyObjectManagerServer();
        }
        if (started_) {
            HySystemFinish();
            started_ = false;
        }
        std::free(buffer_);
        buffer_ = nullptr;
    }

    uint8_t* buffer_ = nullptr;
    bool started_ = false;
    std::unique_ptr<nntest::FrameTarget> frame_;
};

class BankDisplayTestBase : public BankTestBase {
protected:
    static testenv::GLContext& context() { return gametest::glContext(); }
    void startGraphics() override { ASSERT_NO_FATAL_FAILURE(graphics_.start()); }
    void finishGraphics() override { graphics_.finish(); }

    DisplayGraphics graphics_;
};

}  // namespace banktest
