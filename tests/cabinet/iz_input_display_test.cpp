// Key and button events injected into the X server with XTEST reach the
// keyboard and mouse servers through the application's event loop, and their
// clients answer on, pressed, released and repeat.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <vector>

#include "cabinet/input/iz_keybd.h"
#include "cabinet/input/iz_mouse.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_app_display.h"

namespace {

// The four answers of one frame.
struct Answers {
    int on, press, release, repeat;
    bool operator==(const Answers& o) const {
        return on == o.on && press == o.press && release == o.release && repeat == o.repeat;
    }
};

// GoogleTest finds this overload by argument-dependent lookup, so a failed comparison of the
// vectors prints four numbers per frame instead of raw bytes.
void PrintTo(const Answers& a, std::ostream* os) {
    *os << "{" << a.on << "," << a.press << "," << a.release << "," << a.repeat << "}";
}

class InputDisplayTest : public ::testing::Test {
protected:
    // A failed ASSERT here skips the test body but not TearDown. Keycodes depend on the server's
    // keyboard map, so the code for the a key is looked up, and 0 means that no key carries it.
    void SetUp() override {
        ASSERT_FALSE(testenv::displayName().empty()) << "the test command provides DISPLAY";
        ASSERT_TRUE(app_.Create(nullptr));
        int event = 0, error = 0, major = 0, minor = 0;
        ASSERT_TRUE(XTestQueryExtension(display(), &event, &error, &major, &minor));
        key_ = XKeysymToKeycode(display(), XK_a);
        ASSERT_NE(key_, 0);
    }
    // The hooks are set through free functions, not on app_, and a test may have handed them
    // pointers to its own locals, so they are cleared before the next test runs.
    void TearDown() override {
        IzApplicationSetWindowInputHook(nullptr);
        IzApplicationSetPassHook(nullptr, nullptr);
    }
    Display* display() { return app_.display(); }
    // Injects and waits until the events are queued on the application's connection.
    void key(bool down) {
        XTestFakeKeyEvent(display(), key_, down, CurrentTime);
        // False keeps the events that arrive; True would discard the very event just injected.
        XSync(display(), False);
    }
    void button(unsigned number, bool down) {
        XTestFakeButtonEvent(display(), number, down, CurrentTime);
        XSync(display(), False);
    }

    ScriptedApp app_;
    int key_ = 0;
};

TEST_F(InputDisplayTest, InjectedKeyAndButtonReachTheClients) {
    IzKeybd* keybd = nullptr;
    IzMouse* mouse = nullptr;
    app_.onInitialize = [&] {
        keybd = new IzKeybd();
        keybd->SetRepeat(2, 2);
        mouse = new IzMouse();
        mouse->SetRepeat(0, 2);
    };
    std::vector<Answers> keys, buttons;
    int x = -1, y = -1;
    // What frame 1 injects is first answered in frame 2, so seven frames give six entries in each
    // list.
    app_.lastFrame = 7;
    app_.onFrame = [&](int frame) {
        if (frame == 1) {
            key(true);
            button(3, true);
            // XTEST takes root window coordinates while motion events carry window coordinates, so
            // the 100 and 50 expected below also need the window's origin to lie at the root's.
            XTestFakeMotionEvent(display(), DefaultScreen(display()), 100, 50, CurrentTime);
            XSync(display(), False);
            return;
        }
        keys.push_back({keybd->On(key_), keybd->Press(key_), keybd->Release(key_), keybd->Repeat(key_)});
        int b = IZ_MOUSE_BUTTON_RIGHT;
        buttons.push_back({mouse->On(b), mouse->Press(b), mouse->Release(b), mouse->Repeat(b)});
        if (frame == 2) {
            x = mouse->GetPositionX();
            y = mouse->GetPositionY();
        }
        // Injected after this frame's answers were recorded, so frame 6 still counts as held and
        // frame 7 is the one that answers released.
        if (frame == 6) {
            key(false);
            button(3, false);
        }
    };
    app_.onFinalize = [&] {
        delete keybd;
        delete mouse;
    };
    app_.Run();
    // Frames 2 to 7: held for five frames, released in the sixth.
    EXPECT_EQ(keys, (std::vector<Answers>{{1, 1, 0, 1}, {1, 0, 0, 0}, {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 0},
                                          {0, 0, 1, 0}}));
    // The mouse's delay is 0: held counts run from 1 to 5 over frames 2 to 6, and the multiples of
    // 2 fall on frames 3 and 5. The press itself is no repeat here, while it is for the keyboard.
    EXPECT_EQ(buttons, (std::vector<Answers>{{1, 1, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 0}, {1, 0, 0, 1}, {1, 0, 0, 0},
                                             {0, 0, 1, 0}}));
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);
}

TEST_F(InputDisplayTest, InactiveLoopStillDrainsEventsIntoTheServersButRunsNone) {
    app_._bActive = 0;
    app_.onInitialize = [&] {
        key(true);
        button(1, true);
    };
    bool keyDown = false, buttonDown = false, serversRan = true;
    app_.onFinalize = [&] {
        // The clients' answers change only when the servers execute, so the raw tables are read
        // instead, and here, while the servers still exist.
        keyDown = IzKeybdServerGetCurrent()->m_key[key_] & IZ_KEYBD_KEY_DOWN;
        buttonDown = IzMouseServerGetCurrent()->m_button[IZ_MOUSE_BUTTON_LEFT] & IZ_MOUSE_BUTTON_DOWN;
        serversRan = IzKeybdServerGetCurrent()->m_state || IzMouseServerGetCurrent()->m_state;
        // A faked press stays down in the X server until it is released, even beyond this test, so
        // it is undone.
        key(false);
        button(1, false);
    };
    // The window's input hook sees each event just before the servers take
    // it: the loop is told to quit as it hands on the second press, and ends
    // after the pass that drains it. A minute (times the run's time factor)
    // bounds a loop the presses never reach.
    struct Watch {
        ScriptedApp* app;
        unsigned key;
        bool keySeen, buttonSeen, late;
        std::chrono::steady_clock::time_point deadline;
    } watch{&app_, unsigned(key_), false, false, false, std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::minutes(1))};
    const IzWindowInputHook hook = {
        [](const XEvent& event, void* context) {
            Watch* w = static_cast<Watch*>(context);
            w->keySeen |= event.type == KeyPress && event.xkey.keycode == w->key;
            w->buttonSeen |= event.type == ButtonPress && event.xbutton.button == 1;
            if (w->keySeen && w->buttonSeen) {
                w->app->_bQuit = 1;
            }
        },
        nullptr, &watch};
    IzApplicationSetWindowInputHook(&hook);
    IzApplicationSetPassHook(
        [](void* context) {
            Watch* w = static_cast<Watch*>(context);
            if (std::chrono::steady_clock::now() > w->deadline) {
                w->late = true;
                w->app->_bQuit = 1;
            }
        },
        &watch);
    app_.Run();
    ASSERT_FALSE(watch.late) << "the injected presses never reached the loop";
    EXPECT_EQ(app_.frames, 0);
    EXPECT_TRUE(keyDown);
    EXPECT_TRUE(buttonDown);
    EXPECT_FALSE(serversRan);
}

TEST_F(InputDisplayTest, QuitDuringAFrameLeavesQueuedEventsUndrained) {
    app_.lastFrame = 1;
    app_.onFrame = [&](int) { key(true); };
    int queued = 0;
    // Starts out true, and queued at 0, so the checks fail if onFinalize never runs.
    bool keyDown = true;
    app_.onFinalize = [&] {
        // QueuedAlready counts what Xlib has already read, without touching the connection; the
        // XSync in key has put the press there.
        queued = XEventsQueued(display(), QueuedAlready);
        keyDown = IzKeybdServerGetCurrent()->m_key[key_] & IZ_KEYBD_KEY_DOWN;
        key(false);
    };
    app_.Run();
    EXPECT_GT(queued, 0);
    EXPECT_FALSE(keyDown);
}

TEST_F(InputDisplayTest, KeyboardServerSwitchesAutoRepeatOffAndBack) {
    // Auto-repeat is a setting of the whole X server, so the test starts from on; otherwise an off
    // left behind by the server could not be told from one that was there before.
    XAutoRepeatOn(display());
    XKeyboardState state;
    int during = -1;
    app_.lastFrame = 2;
    app_.onFrame = [&](int) {
        XKeyboardState now;
        XGetKeyboardControl(display(), &now);
        during = now.global_auto_repeat;
    };
    app_.Run();
    EXPECT_EQ(during, AutoRepeatModeOff);
    XGetKeyboardControl(display(), &state);
    EXPECT_EQ(state.global_auto_repeat, AutoRepeatModeOn);
}

}  // namespace
