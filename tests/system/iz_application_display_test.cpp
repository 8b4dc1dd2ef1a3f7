// The application object on the headless X server: window, visual, video
// mode, pointer grab, cursors and the frame loop.
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/xf86vmode.h>

#include <optional>
#include <string>
#include <vector>

#include "cabinet/input/iz_keybd.h"
#include "cabinet/input/iz_mouse.h"
#include "cabinet/input/iz_pad.h"
#include "system/iz_fileserver.h"
#include "system/varn/iz_application_varn_p.h"
#include "tests/common/test_env.h"
#include "tests/common/x_observer.h"
#include "tests/system/iz_app_display.h"
#include "tests/system/iz_print_capture.h"

namespace {

class ApplicationDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(testenv::displayName().empty()) << "the test command provides DISPLAY";
        observer_ = XOpenDisplay(nullptr);
        ASSERT_NE(observer_, nullptr);
    }
    void TearDown() override {
        if (observer_) {
            XCloseDisplay(observer_);
        }
    }
    // Stops what Create started when Run will not.
    static void finishWithoutRun(ScriptedApp& app) {
        IzPrintCapture quiet;
        app.VadevApplication::Finalize();
    }
    // The window's origin in root coordinates, seen from another connection.
    Window rootOrigin(Window window, int* x, int* y) {
        Window child = 0;
        XTranslateCoordinates(observer_, window, DefaultRootWindow(observer_), 0, 0, x, y, &child);
        return child;
    }

    Display* observer_ = nullptr;
};

TEST_F(ApplicationDisplayTest, CreateOpensDoubleBufferedWindowInThe640x480ModeAndGrabsThePointer) {
    ScriptedApp app;
    ASSERT_TRUE(app.Create(nullptr));
    Display* display = app.display();
    ASSERT_NE(display, nullptr);
    ASSERT_NE(app._window, 0u);
    EXPECT_EQ(glXGetCurrentContext(), reinterpret_cast<GLXContext>(app._context));

    XWindowAttributes attributes;
    ASSERT_TRUE(XGetWindowAttributes(observer_, app._window, &attributes));
    EXPECT_EQ(attributes.width, 640);
    EXPECT_EQ(attributes.height, 480);
    EXPECT_EQ(attributes.map_state, IsViewable);
    int x = -1, y = -1;
    rootOrigin(app._window, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);

    XVisualInfo pattern = {};
    pattern.visualid = XVisualIDFromVisual(attributes.visual);
    int count = 0;
    XVisualInfo* visual = XGetVisualInfo(observer_, VisualIDMask, &pattern, &count);
    ASSERT_NE(visual, nullptr);
    int rgba = 0, doubleBuffer = 0, depth = 0, stencil = 0;
    glXGetConfig(observer_, visual, GLX_RGBA, &rgba);
    glXGetConfig(observer_, visual, GLX_DOUBLEBUFFER, &doubleBuffer);
    glXGetConfig(observer_, visual, GLX_DEPTH_SIZE, &depth);
    glXGetConfig(observer_, visual, GLX_STENCIL_SIZE, &stencil);
    XFree(visual);
    EXPECT_TRUE(rgba);
    EXPECT_TRUE(doubleBuffer);
    EXPECT_GE(depth, 16);
    EXPECT_GE(stencil, 8);

    int dotclock = 0;
    XF86VidModeModeLine line = {};
    ASSERT_TRUE(XF86VidModeGetModeLine(observer_, DefaultScreen(observer_), &dotclock, &line));
    EXPECT_EQ(line.hdisplay, 640);
    EXPECT_EQ(line.vdisplay, 480);
    if (line.privsize > 0) {
        XFree(line.c_private);
    }
    XF86VidModeModeInfo** modes = nullptr;
    int modeCount = 0;
    ASSERT_TRUE(XF86VidModeGetAllModeLines(observer_, DefaultScreen(observer_), &modeCount, &modes));
    int found = _vadevFindVideoMode(modes, modeCount, 640, 480, 60);
    ASSERT_GE(found, 0) << "the server offers the cabinet's mode";
    EXPECT_EQ(modes[found]->hdisplay, 640);
    XFree(modes);

    EXPECT_EQ(testenv::TryGrabPointer(observer_), AlreadyGrabbed);
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(observer_, &focus, &revert);
    EXPECT_EQ(focus, app._window);
    char* name = nullptr;
    ASSERT_TRUE(XFetchName(observer_, app._window, &name));
    EXPECT_STREQ(name, app._pTitle);
    XFree(name);

    EXPECT_NE(IzPadServerGetCurrent(), nullptr);
    EXPECT_NE(IzMouseServerGetCurrent(), nullptr);
    EXPECT_NE(IzKeybdServerGetCurrent(), nullptr);
    EXPECT_EQ(_IzPadGetWindowHandle(), app._window);
}

TEST_F(ApplicationDisplayTest, RunDrawsFramesUntilQuitThenStopsTheServers) {
    ScriptedApp app;
    ASSERT_TRUE(app.Create(nullptr));
    app.lastFrame = 5;
    bool fileServerDuringFrames = false;
    app.onFrame = [&](int) {
        fileServerDuringFrames = IzFileServerGetCurrent() != nullptr;
        glClearColor(0.0f, 0.5f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        glXSwapBuffers(app.display(), app._window);
    };
    EXPECT_EQ(app.Run(), 0);
    EXPECT_EQ(app.frames, 5);
    EXPECT_TRUE(fileServerDuringFrames);
    EXPECT_EQ(app._cursorState, 0);
    EXPECT_NE(smpGlxBlankCursor, 0u) << "the first frame hides the pointer";
    EXPECT_EQ(IzPadServerGetCurrent(), nullptr);
    EXPECT_EQ(IzMouseServerGetCurrent(), nullptr);
    EXPECT_EQ(IzKeybdServerGetCurrent(), nullptr);
    EXPECT_EQ(IzFileServerGetCurrent(), nullptr);
}

// A program that starts its application again (the game going back to its
// start) finds the server as the first start found it: the application
// destroyed has let go of the pointer, closed its window and its connection,
// and left no context current, so the second one opens its window and grabs
// the pointer (it failed to grab, after five seconds of tries, while the
// first one's connection held the grab).
TEST_F(ApplicationDisplayTest, ADestroyedApplicationGivesBackGrabWindowAndContextSoTheNextOneStarts) {
    const std::vector<Window> before = testenv::RootChildren(observer_);
    {
        ScriptedApp app;
        ASSERT_TRUE(app.Create(nullptr));
        app.lastFrame = 2;
        EXPECT_EQ(app.Run(), 0);
        XSync(app.display(), False);
        EXPECT_EQ(testenv::TryGrabPointer(observer_), AlreadyGrabbed);
    }
    EXPECT_EQ(testenv::RootChildren(observer_), before) << "the window is gone";
    EXPECT_EQ(testenv::TryGrabPointer(observer_), GrabSuccess);
    EXPECT_EQ(glXGetCurrentContext(), nullptr);
    EXPECT_EQ(smpGlxBlankCursor, 0u) << "the cursors were the closed connection's";
    EXPECT_EQ(_IzPadGetWindowHandle(), 0u);

    ScriptedApp second;
    ASSERT_TRUE(second.Create(nullptr));
    EXPECT_EQ(glXGetCurrentContext(), reinterpret_cast<GLXContext>(second._context));
    XSync(second.display(), False);
    EXPECT_EQ(testenv::TryGrabPointer(observer_), AlreadyGrabbed);
    second.lastFrame = 2;
    EXPECT_EQ(second.Run(), 0);
    EXPECT_EQ(second.frames, 2);
}

TEST_F(ApplicationDisplayTest, RatesExactlyThreeHertzFromTheModeFail) {
    // The server's 640 x 480 mode runs at 59.94 Hz, 59 in integer arithmetic.
    struct Case {
        int rate;
        bool created;
    } cases[] = {{62, false}, {56, false}, {61, true}};
    for (const Case& c : cases) {
        ScriptedApp app(0, 0, c.rate);
        std::optional<IzPrintCapture> capture;
        app.onOneTimeSceneInit = [&] { capture.emplace(); };
        EXPECT_EQ(app.Create(nullptr), c.created) << c.rate;
        if (c.created) {
            EXPECT_EQ(IzPrintCapture::text(), "");
        } else {
            EXPECT_EQ(IzPrintCapture::text(), "00000000/Change Resolution[640,480](VSync=" + std::to_string(c.rate) +
                                                  "[Hz]) is not supported.\n");
            EXPECT_NE(app._window, 0u) << "the window stays open";
        }
        finishWithoutRun(app);
    }
}

TEST_F(ApplicationDisplayTest, SmallerWindowEndsAtTheNegatedRootOriginOfItsMove) {
    ScriptedApp app(320, 240);
    ASSERT_TRUE(app.Create(nullptr));
    // Created centred at (160, 120), moved to (-160, -120) after the switch,
    // then to the negation of that origin; the last move is sent with the
    // loop's first event check. The observer is another connection, so the
    // move must have been processed (not only sent) before it looks.
    XSync(app.display(), False);
    int x = 0, y = 0;
    rootOrigin(app._window, &x, &y);
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 120);
    finishWithoutRun(app);
}

TEST_F(ApplicationDisplayTest, SetCursorCreatesTheChosenCursorOnce) {
    ScriptedApp app;
    ASSERT_TRUE(app.Create(nullptr));
    Display* display = app.display();
    EXPECT_EQ(smpGlxCsrTbl[0].cursor, 0u) << "a new connection starts without cursors";
    EXPECT_GT(smpGlxSetCursor(display, app._window, 0), 0);
    Cursor arrow = smpGlxCsrTbl[0].cursor;
    EXPECT_NE(arrow, 0u);
    EXPECT_EQ(smpGlxCsrTbl[1].cursor, 0u);
    smpGlxSetCursor(display, app._window, 0);
    EXPECT_EQ(smpGlxCsrTbl[0].cursor, arrow);
    smpGlxSetCursor(display, app._window, 101);
    EXPECT_NE(smpGlxBlankCursor, 0u);
    smpGlxSetCursor(display, app._window, 7);
    EXPECT_TRUE(app.ChangeMouseCursorDisplay(1));
    EXPECT_NE(smpGlxCsrTbl[1].cursor, 0u);
    EXPECT_EQ(smpGlxCsrTbl[1].shape, 132u);
    XSync(display, False);
    finishWithoutRun(app);
}

}  // namespace
