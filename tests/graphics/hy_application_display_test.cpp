// The graphics application on the headless display: start-up over the
// window's context, frames with the graphics begin and end, the clear colour,
// the swap interval and shut-down.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>
#include <functional>
#include <vector>

#include "graphics/hy_dprint.h"
#include "graphics/kf_varn/kf_notify.h"
#include "graphics/varn/hy_application_varn.h"
#include "system/iz_heap.h"
#include "tests/common/test_env.h"
#include "tests/graphics/hy_system_fixture.h"

namespace {

// Each override calls the base class step, logs its name in events and then offers a hook to the
// test. A hook left unset is an empty std::function, and calling one throws, hence the test before
// each call.
class ScriptedRavur : public RavurApplication {
public:
    ScriptedRavur() : RavurApplication(nullptr, 640, 480, 640, 480, 60, 0, nullptr) {
        // The base constructor writes its own defaults into m_configure, so the game configuration
        // has to be assigned here in the body, after it has run.
        m_configure = hytest::gameConfiguration();
    }
    bool Initialize() override {
        // This hook runs ahead of the base class so that a test can swap the global heap before
        // the system buffer is allocated.
        if (beforeInitialize) {
            beforeInitialize();
        }
        // The result is kept in a member because Run returns 0 even when Initialize fails; the
        // failed-allocation test can tell the two apart only through this field.
        initialized = RavurApplication::Initialize();
        // Called on failure as well as success, which the failed-allocation test relies on to put
        // the previous heap back.
        if (afterInitialize) {
            afterInitialize();
        }
        return initialized;
    }
    bool BeginFrame() override {
        bool result = RavurApplication::BeginFrame();
        events.push_back("begin");
        return result;
    }
    bool Process() override {
        // Counted before onFrame is called, so the first frame a hook sees is 1.
        ++frames;
        events.push_back("process");
        if (onFrame) {
            onFrame(frames);
        }
        // Setting _bQuit does not cut the frame short: with lastFrame at 3 the third frame still
        // logs its "end" before Run returns.
        if (frames >= lastFrame) {
            _bQuit = 1;
        }
        return RavurApplication::Process();
    }
    bool EndFrame() override {
        bool result = RavurApplication::EndFrame();
        events.push_back("end");
        // Runs after the base EndFrame, so the hook sees the per-frame memory already released and
        // the notifications of the frame end already made.
        if (afterEndFrame) {
            afterEndFrame(frames);
        }
        return result;
    }

    std::function<void()> beforeInitialize;
    std::function<void()> afterInitialize;
    std::function<void(int)> onFrame;
    std::function<void(int)> afterEndFrame;
    std::vector<const char*> events;
    bool initialized = false;
    int frames = 0;
    int lastFrame = 1;
};

class RavurApplicationTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(testenv::displayName().empty()) << "the test command provides DISPLAY"; }
};

}  // namespace

// The window (320 by 240) and the frame buffer (640 by 480) are given different sizes, so swapping
// the two pairs of arguments would show.
TEST(RavurApplicationDefaultsTest, ConstructorWritesTheConfigurationDefaults) {
    RavurApplication app(nullptr, 320, 240, 640, 480, 60, 0, nullptr);
    EXPECT_FLOAT_EQ(app.m_configure.framePerSecond, 59.94f);
    EXPECT_EQ(app.m_configure.displayWidth, 320u);
    EXPECT_EQ(app.m_configure.displayHeight, 240u);
    EXPECT_EQ(app.m_configure.frameBufferWidth, 640u);
    EXPECT_EQ(app.m_configure.textureHeapSize, 16777216u);
    EXPECT_EQ(app.m_configure.graphicsHeapSize, 1048576u);
    EXPECT_EQ(app.m_configure.printLineSize, 256u);
    EXPECT_EQ(app.m_configure.vertexPoolSize, 16384u);
    EXPECT_EQ(app.m_screenFlag, 1u);
    EXPECT_EQ(app.m_screenSwitchRequest, 0u);
    EXPECT_EQ(app.m_systemBuffer, nullptr);
}

TEST_F(RavurApplicationTest, FramesRunWithTheGraphicsBeginAndEndAndTheClearColour) {
    ScriptedRavur app;
    ASSERT_TRUE(app.Create(nullptr));
    app.lastFrame = 3;
    unsigned total = 0;
    std::vector<unsigned> freeAtFrameStart;
    std::vector<int> codeAfterEnd;
    GLfloat clear[4] = {};
    GLubyte pixel[4] = {};
    // The entry area's size can be asked for only once the system is up, so it is taken here and
    // compared in the frame hooks.
    app.afterInitialize = [&] { total = HySystemGetEntryTotalSize(); };
    app.onFrame = [&](int frame) {
        // The free size is noted before the 1000 bytes are taken. If a frame end did not release
        // them, the second entry would fall below total.
        freeAtFrameStart.push_back(HySystemGetEntryFreeSize());
        ASSERT_NE(HySystemGetEntryWork(1000), nullptr);
        if (frame == 1) {
            // Two pushes without a pop make the end of frame 1 report code 86. The stack is
            // emptied there too, so the pop in frame 2 finds nothing and reports 85.
            HyDPrintPush();
            HyDPrintPush();
            KfColorNNGL colour;
            colour.r = 1.0f;
            colour.g = 0.0f;
            colour.b = 1.0f;
            // The alpha given is 0.5, yet the clear value read back below is 1.0: the set alpha
            // does not reach GL.
            colour.a = 0.5f;
            HySystemSetBackColor(&colour);
            glGetFloatv(GL_COLOR_CLEAR_VALUE, clear);
            glClear(GL_COLOR_BUFFER_BIT);
            // The pixel is read inside the frame, from the back buffer just cleared, at the middle
            // of the 640 by 480 picture.
            glReadBuffer(GL_BACK);
            glReadPixels(320, 240, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
        }
        if (frame == 2) {
            EXPECT_EQ(HyDPrintPop(), 0) << "the second frame starts with an empty stack";
        }
    };
    app.afterEndFrame = [&](int) {
        int code = 0;
        _hyNotifyGetLast(nullptr, &code);
        codeAfterEnd.push_back(code);
        EXPECT_EQ(HySystemGetEntryFreeSize(), total) << "released at the frame end";
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_TRUE(app.initialized);
    EXPECT_EQ(app.frames, 3);
    const std::vector<const char*> expect = {"begin", "process", "end", "begin", "process", "end",
                                             "begin", "process", "end"};
    ASSERT_EQ(app.events.size(), expect.size());
    for (size_t i = 0; i < expect.size(); i++) {
        EXPECT_STREQ(app.events[i], expect[i]) << i;
    }
    EXPECT_EQ(freeAtFrameStart, (std::vector<unsigned>{total, total, total}));
    ASSERT_EQ(codeAfterEnd.size(), 3u);
    EXPECT_EQ(codeAfterEnd[0], 86) << "two pushes left at the frame end";
    EXPECT_EQ(codeAfterEnd[1], 85) << "the pop of frame 2 found nothing";
    EXPECT_FLOAT_EQ(clear[0], 1.0f);
    EXPECT_FLOAT_EQ(clear[2], 1.0f);
    EXPECT_FLOAT_EQ(clear[3], 1.0f);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(app.m_systemBuffer, nullptr) << "freed by Finalize";
}

TEST_F(RavurApplicationTest, InitializeHandsTheWindowToTheGraphicsSystem) {
    ScriptedRavur app;
    ASSERT_TRUE(app.Create(nullptr));
    app.lastFrame = 1;
    bool aligned = false, handles = false;
    // Neither expected result is -100, so a hook that did not run cannot pass for success.
    int swapResult = -100;
    bool swapAvailable = false;
    app.onFrame = [&](int) {
        // The low six address bits are zero for a 64-byte boundary. It has to be checked during a
        // frame, because Finalize frees the buffer and clears the pointer.
        aligned = (reinterpret_cast<uintptr_t>(app.m_systemBuffer) & 63) == 0;
        handles = HySystemGetDisplayHandle() == app._pDisplay && HySystemGetWindowHandle() == app._window &&
                  HySystemGetWindowContext() == app._context;
        Display* d = reinterpret_cast<Display*>(app._pDisplay);
        const char* ext = glXQueryExtensionsString(d, DefaultScreen(d));
        swapAvailable = ext && std::strstr(ext, "GLX_SGI_swap_control");
        swapResult = HySystemSetVSyncWaitCount(1);
        // Raised in the one frame of the run and taken up before Run returns: m_screenFlag goes
        // from its default 1 to 0 and the request falls back to 0.
        app.m_screenSwitchRequest = 1;
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.m_systemBufferSize, 1524864);
    EXPECT_TRUE(aligned);
    EXPECT_TRUE(handles);
    EXPECT_EQ(swapResult, swapAvailable ? 0 : GLX_BAD_CONTEXT);
    EXPECT_EQ(app.m_screenFlag, 0u) << "the request toggled the flag";
    EXPECT_EQ(app.m_screenSwitchRequest, 0u);
    // The count reads back as 1 even where the swap extension is absent and the call itself
    // returned GLX_BAD_CONTEXT.
    EXPECT_EQ(HySystemGetVSyncWaitCount(), 1u);
}

TEST_F(RavurApplicationTest, FailedBufferAllocationFailsInitialize) {
    ScriptedRavur app;
    ASSERT_TRUE(app.Create(nullptr));
    // The system buffer for this configuration takes 1524864 bytes, as the test above shows, so a
    // heap of 4096 bytes cannot supply it.
    alignas(64) static uint8_t smallArea[4096];
    IzHeap* small = nullptr;
    IzHeap* previous = nullptr;
    app.beforeInitialize = [&] {
        small = new IzHeap(smallArea, sizeof(smallArea), 16);
        previous = IzHeapSetGlobal(small);
    };
    app.afterInitialize = [&] { IzHeapSetGlobal(previous); };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_FALSE(app.initialized);
    EXPECT_EQ(app.frames, 0);
    EXPECT_EQ(app.m_systemBuffer, nullptr);
    delete small;
}
