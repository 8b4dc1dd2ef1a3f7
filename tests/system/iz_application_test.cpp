// The application object without a display: the order of its virtual calls,
// the servers its Finalize stops, the video-mode choice and the system start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/input/iz_keybd.h"
#include "cabinet/input/iz_mouse.h"
#include "cabinet/input/iz_pad.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "system/iz_system.h"
#include "system/varn/iz_application_varn.h"
#include "system/varn/iz_application_varn_p.h"
#include "tests/system/iz_print_capture.h"

namespace {

// Records every virtual call by name; quits in the Process of frame quitFrame.
class RecordingApp : public VadevApplication {
public:
    RecordingApp() : VadevApplication(nullptr, 0, 0, 0, 0, 0, 0, nullptr) {}

    // With initializeResult false the short circuit leaves the base Initialize uncalled and hands
    // Run a failure; the name is recorded either way.
    bool Initialize() override {
        calls.push_back("Initialize");
        return initializeResult && VadevApplication::Initialize();
    }
    bool BeginFrame() override {
        calls.push_back("BeginFrame");
        return VadevApplication::BeginFrame();
    }
    bool Process() override {
        calls.push_back("Process");
        // The count goes up before the comparison, so frames are numbered from 1 and quitFrame 3
        // means three frames. The quit takes effect only when the loop next looks at it:
        // FrameMove, Render and EndFrame of this frame still follow.
        if (++frames == quitFrame) {
            _bQuit = 1;
        }
        return VadevApplication::Process();
    }
    // The base version is left out, so the test alone decides through frameMoveResult whether
    // Render follows.
    bool FrameMove() override {
        calls.push_back("FrameMove");
        return frameMoveResult;
    }
    bool Render() override {
        calls.push_back("Render");
        return true;
    }
    bool EndFrame() override {
        calls.push_back("EndFrame");
        return VadevApplication::EndFrame();
    }
    bool ChangeMouseCursorDisplay(unsigned show) override {
        // The argument becomes part of the name, so hiding the pointer shows up as "Cursor0" in
        // the list.
        calls.push_back("Cursor" + std::to_string(show));
        return VadevApplication::ChangeMouseCursorDisplay(show);
    }
    bool Finalize() override {
        calls.push_back("Finalize");
        // The three states have to be read before the base Finalize, which stops the servers and
        // leaves no current one to ask. A server that does not exist counts as not running.
        mouseRanAtFinalize = IzMouseServerGetCurrent() && IzMouseServerGetCurrent()->m_state != 0;
        keybdRanAtFinalize = IzKeybdServerGetCurrent() && IzKeybdServerGetCurrent()->m_state != 0;
        padRanAtFinalize = IzPadServerGetCurrent() && IzPadServerGetCurrent()->m_state != 0;
        return VadevApplication::Finalize();
    }

    // The tests' pass hook may append here too, which places "Pass" in the same sequence as the
    // virtual calls.
    std::vector<std::string> calls;
    bool initializeResult = true;
    bool frameMoveResult = true;
    int frames = 0;
    int quitFrame = 3;
    bool mouseRanAtFinalize = false;
    bool keybdRanAtFinalize = false;
    bool padRanAtFinalize = false;
};

class ApplicationTest : public ::testing::Test {
protected:
    // The servers, the hook and the device prefix belong to the process, not to the fixture, so
    // whatever stays set would reach the next test. The hook goes first because its context points
    // at a local of the test body, which is gone by now.
    void TearDown() override {
        IzApplicationSetPassHook(nullptr, nullptr);
        IzPadServerFinish();
        IzMouseServerFinish();
        IzKeybdServerFinish();
        // Finishing a file server that does not exist prints a report, and after a completed Run
        // there is none left.
        if (IzFileServerGetCurrent()) {
            IzFileServerFinish();
        }
        _IzPadSetDevicePrefix(nullptr);
    }
    // The input servers as OneTimeSceneInit starts them, with the joysticks
    // looked for where there are none.
    void startServers() {
        // Set ahead of the pad server's start, so that the result does not depend on joysticks
        // attached to the machine.
        _IzPadSetDevicePrefix("/nonexistent/js");
        IzMouseServerInitLibrary(1);
        IzMouseServerInit();
        IzKeybdServerInitLibrary(1);
        IzKeybdServerInit();
        IzPadServerInitLibrary();
        IzPadServerInit();
    }
};

using Calls = std::vector<std::string>;

TEST_F(ApplicationTest, RunCallsInitializeFramesThenFinalize) {
    startServers();
    RecordingApp app;
    // A lambda passed as a plain function pointer cannot capture, so the application travels as
    // the context argument.
    IzApplicationSetPassHook([](void* context) { static_cast<RecordingApp*>(context)->calls.push_back("Pass"); },
                             &app);
    EXPECT_EQ(app.Run(), 0);
    const Calls frame = {"BeginFrame", "Process", "FrameMove", "Render", "EndFrame", "Pass"};
    // Only the first frame has "Cursor0": the constructor leaves the cursor state at 1 and the
    // request at 0, BeginFrame brings them together, and later frames find them equal. The whole
    // list is 8 calls, then twice 6, then Finalize: 21 in all.
    Calls expected = {"Initialize", "BeginFrame", "Cursor0", "Process", "FrameMove", "Render", "EndFrame", "Pass"};
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.insert(expected.end(), frame.begin(), frame.end());
    expected.push_back("Finalize");
    EXPECT_EQ(app.calls, expected);
    EXPECT_EQ(app._cursorState, 0);
    EXPECT_TRUE(app.mouseRanAtFinalize);
    EXPECT_TRUE(app.keybdRanAtFinalize);
    EXPECT_TRUE(app.padRanAtFinalize);
}

TEST_F(ApplicationTest, ProcessSkipsRenderWhenFrameMoveFails) {
    startServers();
    RecordingApp app;
    app.frameMoveResult = false;
    app.quitFrame = 1;
    app.Run();
    // EndFrame runs even though Render was skipped, so a begun frame is always closed. No "Pass"
    // appears because this test sets no hook.
    EXPECT_EQ(app.calls, (Calls{"Initialize", "BeginFrame", "Cursor0", "Process", "FrameMove", "EndFrame", "Finalize"}));
}

TEST_F(ApplicationTest, FailedInitializeOrEarlyQuitRunsNoFrameButFinalize) {
    for (bool failInitialize : {true, false}) {
        // Each round needs its own start, since the Finalize of the round before stopped the
        // servers.
        startServers();
        RecordingApp app;
        app.initializeResult = !failInitialize;
        app._bQuit = failInitialize ? 0 : 1;
        EXPECT_EQ(app.Run(), 0);
        EXPECT_EQ(app.calls, (Calls{"Initialize", "Finalize"})) << failInitialize;
        // startServers creates the mouse server but does not set it running; that happens in Run,
        // and not on a run that ends before its first frame.
        EXPECT_FALSE(app.mouseRanAtFinalize);
        EXPECT_EQ(IzPadServerGetCurrent(), nullptr) << "Finalize stops the servers";
    }
}

TEST_F(ApplicationTest, InactiveApplicationRunsNoFrameAndNoServer) {
    startServers();
    RecordingApp app;
    // quitFrame cannot end this run: it counts calls of Process, and an inactive application gets
    // none.
    app._bActive = 0;
    // The loop's own pass hook quits it after a known number of idle passes,
    // each of which had its chance to run a frame.
    struct Passes {
        RecordingApp* app;
        int count;
    } passes{&app, 0};
    IzApplicationSetPassHook(
        [](void* context) {
            Passes* p = static_cast<Passes*>(context);
            if (++p->count == 500) {
                p->app->_bQuit = 1;
            }
        },
        &passes);
    app.Run();
    EXPECT_EQ(passes.count, 500) << "the loop ends on the pass that set the quit";
    EXPECT_EQ(app.calls, (Calls{"Initialize", "Finalize"}));
    EXPECT_FALSE(app.mouseRanAtFinalize);
    EXPECT_FALSE(app.keybdRanAtFinalize);
    EXPECT_FALSE(app.padRanAtFinalize);
    // The request to hide the pointer is applied in BeginFrame, so without a frame the state keeps
    // its initial 1.
    EXPECT_EQ(app._cursorState, 1);
}

TEST_F(ApplicationTest, FinalizeStopsPadThenFileServerThenKeyboardAndMouseThenSystem) {
    // Without servers each Finish reports, which shows the order; the
    // keyboard's Finish is silent.
    RecordingApp app;
    // Just a non-null address to tell from null later; the test never reads through it.
    IzHeap* const fake = reinterpret_cast<IzHeap*>(16);
    IzHeapSetGlobal(fake);
    {
        IzPrintCapture capture;
        // The qualified call goes past the recording override and runs the base Finalize alone.
        app.VadevApplication::Finalize();
        const std::string text = IzPrintCapture::text();
        size_t pad = text.find("pad server does not exist.");
        size_t file = text.find("fileserver does not exist.");
        size_t mouse = text.find("mouse server does not exist.");
        // These three checks must stop the test before the order is compared: npos is the largest
        // size_t, so a missing file server message would still pass as coming after the pad's.
        ASSERT_NE(pad, std::string::npos) << text;
        ASSERT_NE(file, std::string::npos) << text;
        ASSERT_NE(mouse, std::string::npos) << text;
        EXPECT_LT(pad, file);
        EXPECT_LT(file, mouse);
    }
    EXPECT_EQ(IzHeapGetGlobal(), nullptr) << "the system finish comes last";

    // With its flag at 0 a server's Finish is not called at all, so the second Finalize has
    // nothing to report.
    app._bPad = app._bFileServer = app._bMouse = app._bKeyboard = 0;
    IzPrintCapture capture;
    app.VadevApplication::Finalize();
    EXPECT_EQ(IzPrintCapture::text(), "");
}

TEST_F(ApplicationTest, OneTimeSceneInitStartsTheEnabledServers) {
    RecordingApp app;
    // Any number will do, as no window is opened; the value is only followed to the pad server's
    // window handle.
    app._window = 77;
    // One server is switched off to show that the flag governs the start as well as the stop.
    app._bKeyboard = 0;
    EXPECT_TRUE(app.VadevApplication::OneTimeSceneInit());
    EXPECT_EQ(_IzPadGetWindowHandle(), 77u);
    EXPECT_NE(IzMouseServerGetCurrent(), nullptr);
    EXPECT_EQ(IzKeybdServerGetCurrent(), nullptr);
    EXPECT_NE(IzPadServerGetCurrent(), nullptr);
}

TEST(ApplicationObject, ConstructorFillsDefaultsAndBecomesTheApplication) {
    char* argv[] = {const_cast<char*>("game"), nullptr};
    {
        // The inner block destroys the application before g_pApp is checked for null.
        RecordingApp app;
        EXPECT_EQ(g_pApp, &app);
        EXPECT_STREQ(app._pName, "Vadev Application Base Sample");
        EXPECT_STREQ(app._pTitle,
                     "\x83\x54\x83\x93\x83\x76\x83\x8B\x83\x74\x83\x8C\x81\x5B\x83\x80\x83\x8F\x81\x5B\x83\x4E");
        // The constructor was given 0 for the sizes and the rate, which selects these defaults.
        EXPECT_EQ(std::vector<int>({app._width, app._height, app._displayWidth, app._displayHeight, app._frameRate}),
                  std::vector<int>({640, 480, 640, 480, 60}));
        EXPECT_EQ(std::vector<int>({app._bQuit, app._bKeyboard, app._bMouse, app._cursorRequest, app._cursorState,
                                    app._bPad, app._bFileServer, app._bActive}),
                  std::vector<int>({0, 1, 1, 0, 1, 1, 1, 1}));
        EXPECT_EQ(app.GetTypeTag(), IZ_TYPE_TAG_BASE);
    }
    EXPECT_EQ(g_pApp, nullptr) << "a deleted application is forgotten";
    char title[] = "title";
    VadevApplication app(title, 320, 240, 800, 600, 75, 1, argv);
    // Addresses are compared here, and for argv below: the application keeps the caller's
    // pointers, so both must outlive it.
    EXPECT_EQ(app._pTitle, title);
    EXPECT_EQ(std::vector<int>({app._width, app._height, app._displayWidth, app._displayHeight, app._frameRate,
                                app._argc}),
              std::vector<int>({320, 240, 800, 600, 75, 1}));
    EXPECT_EQ(app._argv, argv);
}

TEST(VideoModeChoice, FirstModeOfTheSizeWithinThreeHertz) {
    struct Mode {
        unsigned dotclock;
        int width, height, htotal, vtotal;
    };
    // 800 x 525 lines: 420000 pixels a frame, so dot clock 25200 is 60 Hz.
    const Mode m59 = {25175, 640, 480, 800, 525};     // 59.94 truncated to 59
    const Mode m60 = {25200, 640, 480, 800, 525};
    const Mode m63 = {26460, 640, 480, 800, 525};     // exactly 3 above
    const Mode m57 = {23940, 640, 480, 800, 525};     // exactly 3 below
    const Mode m62_99 = {26459, 640, 480, 800, 525};  // 62.997 truncated to 62
    // 40000000 / (1056 * 628) is 60 in integers, so the rate fits and only the size can rule this
    // mode out.
    const Mode big60 = {40000, 800, 600, 1056, 628};
    // A horizontal total of 0 would make the divisor of the rate zero, so the search has to pass
    // over such a mode.
    const Mode zero = {25200, 640, 480, 0, 525};
    // The expected value is an index into modes, or -1 for no match. Skipped modes still count:
    // with zero in front, m60 is found at 1. The difference must be below 3, so 63 against 60
    // fails and 62 passes.
    struct Case {
        const char* name;
        std::vector<Mode> modes;
        int rate;
        int expected;
    } cases[] = {
        {"the cabinet's 59.94 Hz", {big60, m59}, 60, 1},
        {"exactly 3 Hz above", {m63}, 60, -1},
        {"exactly 3 Hz below", {m57}, 60, -1},
        {"rate truncated before the test", {m62_99}, 60, 0},
        {"first of two qualifying", {m59, m60}, 60, 0},
        {"other size only", {big60}, 60, -1},
        {"no modes", {}, 60, -1},
        {"zero totals skipped", {zero, m60}, 60, 1},
        {"frame rate far off", {m59, m60}, 75, -1},
    };
    for (const Case& c : cases) {
        // Sized in full before the loop because list keeps pointers into it; growing it by
        // push_back could move the elements and leave those pointers dangling.
        std::vector<XF86VidModeModeInfo> infos(c.modes.size());
        std::vector<XF86VidModeModeInfo*> list;
        for (size_t i = 0; i < c.modes.size(); ++i) {
            infos[i] = {};
            infos[i].dotclock = c.modes[i].dotclock;
            infos[i].hdisplay = static_cast<unsigned short>(c.modes[i].width);
            infos[i].vdisplay = static_cast<unsigned short>(c.modes[i].height);
            infos[i].htotal = static_cast<unsigned short>(c.modes[i].htotal);
            infos[i].vtotal = static_cast<unsigned short>(c.modes[i].vtotal);
            list.push_back(&infos[i]);
        }
        // For the case without modes data() may be null, so the count of 0 has to end the search
        // before the list is read.
        EXPECT_EQ(_vadevFindVideoMode(list.data(), int(list.size()), 640, 480, c.rate), c.expected) << c.name;
    }
}

TEST(SystemStart, InitSetsPrintingHeapAndTimerAndFinishResetsTheHeap) {
    IzHeap* const fake = reinterpret_cast<IzHeap*>(16);
    // Heap, output level and callback are first given values that differ from those expected after
    // IzSystemInit, so each check proves a change.
    IzHeapSetGlobal(fake);
    IzErrorSetOutputLevel(1);
    KfSetErrorMessageCallback(nullptr);
    EXPECT_EQ(IzSystemInit(), 1);
    EXPECT_EQ(IzErrorGetOutputLevel(), 4);
    EXPECT_EQ(IzErrorGetOutputMode(), static_cast<unsigned>(IZ_ERROR_OUTPUT_STDERR));
    EXPECT_EQ(KfGetErrorMessageCallback(), &_izErrorPrintHookFunc);
    EXPECT_EQ(IzHeapGetGlobal(), nullptr);
    // IzSystemInit has already cleared the heap; without setting it again the null check after
    // IzSystemFinish would prove nothing.
    IzHeapSetGlobal(fake);
    EXPECT_EQ(IzSystemFinish(), 1);
    EXPECT_EQ(IzHeapGetGlobal(), nullptr);
}

}  // namespace
