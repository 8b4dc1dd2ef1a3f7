// The graphics system of the game's display tests on the program's one GL
// context: a kit heap, the started system with the default spangle server,
// a frame target of the screen's size, and one render environment whose
// camera and screen cover it (the 2-D layers' 640 x 480 rectangle by
// default). Held as a member and started from a fixture's SetUp.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/game/game_gl_context.h"
#include "tests/graphics/hy_system_fixture.h"
#include "tests/model/nnframe_fixture.h"

namespace screentest {

class ScreenRig {
public:
    // Call through ASSERT_NO_FATAL_FAILURE.
    void start(int width = 640, int height = 480) {
        width_ = width;
        height_ = height;
        ASSERT_TRUE(gametest::glContext().ok()) << gametest::glContext().error();
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        HySystemConfigure c = hytest::gameConfiguration();
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer_ = static_cast<uint8_t*>(std::aligned_alloc(64, (size + 63) & ~size_t(63)));
        ASSERT_EQ(HySystemInit(nullptr, 0, nullptr, &c, buffer_), 1);
        graphics_ = true;
        server_ = std::make_unique<SpkSpangleServer>(4096);
        SpkSetDefaultSpangleServer(server_.get());
        frame = std::make_unique<nntest::FrameTarget>(width, height);
        ASSERT_TRUE(frame->ok());
        env = new HyEnv(64);
        camera = new HyCamera();
        screen = new HyScreen();
        screen->SetRect(0.0f, 0.0f, float(width), float(height));
        screen->SetCenter(width / 2.0f, height / 2.0f);
        env->m_camera = camera;
        env->m_screen = screen;
        _hy_env_current = env;
    }
    void finish() {
        _hy_env_current = nullptr;
        delete env;
        env = nullptr;
        if (camera) {
            camera->Destroy();
            camera = nullptr;
        }
        if (screen) {
            screen->Destroy();
            screen = nullptr;
        }
        frame.reset();
        if (server_) {
            SpkEraseDefaultSpangleServer();
            server_.reset();
        }
        if (graphics_) {
            for (int i = 0; i < 3; i++) {
                _hyObjectManagerServer();
            }
            HySystemFinish();
            graphics_ = false;
        }
        std::free(buffer_);
        buffer_ = nullptr;
        if (kitHeap_) {
            _spkHeapSystemFinish();
            kitHeap_.reset();
        }
    }
    static void background(float grey) {
        KfColorNNGL c;
        c.r = c.g = c.b = grey;
        c.a = 1.0f;
        HySystemSetBackColorRGBA(&c);
    }
    // Renders the environment's entries over the background colour.
    void render() {
        ASSERT_EQ(env->Render(1, 1, 1), 1);
        glFinish();
    }
    // Screen pixel, y from the top.
    nntest::Rgba at(int x, int y) const { return frame->pixel(x, height_ - 1 - y); }

    HyEnv* env = nullptr;
    HyCamera* camera = nullptr;
    HyScreen* screen = nullptr;
    std::unique_ptr<nntest::FrameTarget> frame;

private:
    static constexpr unsigned kKitHeapBytes = 4u << 20;
    int width_ = 0, height_ = 0;
    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    uint8_t* buffer_ = nullptr;
    bool graphics_ = false;
    std::unique_ptr<SpkSpangleServer> server_;
};

}  // namespace screentest
