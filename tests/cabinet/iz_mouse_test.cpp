// The mouse server and its clients, fed with made-up X events.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <vector>

#include "cabinet/input/iz_mouse.h"
#include "graphics/kf_varn/kf_vector.h"
#include "tests/system/iz_print_capture.h"

namespace {

XEvent buttonEvent(int type, unsigned button) {
    XEvent event = {};
    event.type = type;
    event.xbutton.button = button;
    return event;
}

XEvent motionEvent(int x, int y) {
    XEvent event = {};
    event.type = MotionNotify;
    event.xmotion.x = x;
    event.xmotion.y = y;
    return event;
}

class MouseTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IzMouseServerInitLibrary(5), 1);
        ASSERT_EQ(IzMouseServerInit(), 1);
    }
    // A test may have finished the server itself, and finishing without one prints a message and
    // returns 0.
    void TearDown() override {
        if (IzMouseServerGetCurrent()) {
            IzMouseServerFinish();
        }
    }
    // IzMouseServerUpdate returns 0 with or without a server, so the result says nothing about
    // whether the event was taken; tests look at the server or a client for that.
    static void feed(const XEvent& event) { EXPECT_EQ(IzMouseServerUpdate(&event), 0); }
};

TEST_F(MouseTest, XButtonsMapToLeftRightAndMiddle) {
    struct Case {
        unsigned xbutton;
        int button;
    } cases[] = {{1, IZ_MOUSE_BUTTON_LEFT}, {2, IZ_MOUSE_BUTTON_MIDDLE}, {3, IZ_MOUSE_BUTTON_RIGHT},
                 {4, IZ_MOUSE_BUTTON_LEFT}, {9, IZ_MOUSE_BUTTON_LEFT}};
    IzMouseServer* server = IzMouseServerGetCurrent();
    for (const Case& c : cases) {
        // The update writes m_button at once; an Execute is needed only for a client to see the
        // change.
        feed(buttonEvent(ButtonPress, c.xbutton));
        // All buttons are checked, so an X button that sets a second one fails too. X buttons 4
        // and 9 have no button of their own and count as left.
        for (int b = 0; b < IZ_MOUSE_BUTTON_NUM; ++b) {
            EXPECT_EQ(server->m_button[b], b == c.button ? IZ_MOUSE_BUTTON_DOWN : 0) << c.xbutton << " " << b;
        }
        // Released before the next case, since three of the X buttons share left and a leftover
        // down bit would hide a failure.
        feed(buttonEvent(ButtonRelease, c.xbutton));
        EXPECT_EQ(server->m_button[c.button], 0);
    }
}

TEST_F(MouseTest, HeldButtonPressesOnceAndRepeatsEveryIntervalFrames) {
    IzMouse mouse;
    mouse.SetRepeat(0, 4);
    IzMouseServerExecute();  // the first call only starts the server
    feed(buttonEvent(ButtonPress, 3));
    std::vector<int> presses, repeats, ons;
    // The held count equals frame here, so with delay 0 and interval 4 the repeats fall on 4, 8
    // and 12; the press at count 1 is not a repeat.
    for (int frame = 1; frame <= 12; ++frame) {
        IzMouseServerExecute();
        presses.push_back(mouse.Press(IZ_MOUSE_BUTTON_RIGHT));
        repeats.push_back(mouse.Repeat(IZ_MOUSE_BUTTON_RIGHT));
        ons.push_back(mouse.On(IZ_MOUSE_BUTTON_RIGHT));
    }
    EXPECT_EQ(presses, std::vector<int>({1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(repeats, std::vector<int>({0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(ons, std::vector<int>(12, 1));
    EXPECT_EQ(mouse.On(IZ_MOUSE_BUTTON_LEFT), 0);
    // The release is answered for one Execute only: the next one finds the button already up and
    // answers 0.
    feed(buttonEvent(ButtonRelease, 3));
    IzMouseServerExecute();
    EXPECT_EQ(mouse.Release(IZ_MOUSE_BUTTON_RIGHT), 1);
    EXPECT_EQ(mouse.On(IZ_MOUSE_BUTTON_RIGHT), 0);
    EXPECT_EQ(mouse.Repeat(IZ_MOUSE_BUTTON_RIGHT), 0);
    IzMouseServerExecute();
    EXPECT_EQ(mouse.Release(IZ_MOUSE_BUTTON_RIGHT), 0);
    EXPECT_EQ(mouse.On(7), 0);
    EXPECT_EQ(mouse.Press(-1), 0);
}

TEST_F(MouseTest, SetRepeatKeepsIntervalAtLeastOne) {
    IzMouse mouse;
    for (int interval : {0, -3, 1, 6}) {
        mouse.SetRepeat(5, interval);
        int delay = 0, stored = 0;
        mouse.GetRepeat(&delay, &stored);
        EXPECT_EQ(delay, 5);
        EXPECT_EQ(stored, interval < 1 ? 1 : interval) << interval;
    }
}

TEST_F(MouseTest, PositionAndDifferencesFollowTheLatchedMotion) {
    IzMouse mouse;
    feed(motionEvent(30, 40));
    IzMouseServerExecute();  // starts the server: nothing latched yet
    EXPECT_EQ(mouse.GetPositionX(), 0);
    // The motion fed before the start was kept, unlike the keyboard's key table, which the first
    // call clears. The difference is taken from the initial 0, so it is 30.
    IzMouseServerExecute();
    EXPECT_EQ(mouse.GetPositionX(), 30);
    EXPECT_EQ(mouse.GetPositionY(), 40);
    EXPECT_EQ(mouse.GetDifferenceX(), 30);
    feed(motionEvent(25, 50));
    // Two motions in one frame: only the last position is latched, so the differences are 20 - 30
    // = -10 and 60 - 40 = 20, and the stop at 25, 50 leaves no trace.
    feed(motionEvent(20, 60));
    IzMouseServerExecute();
    EXPECT_EQ(mouse.GetDifferenceX(), -10);
    EXPECT_EQ(mouse.GetDifferenceY(), 20);
    EXPECT_EQ(mouse.GetDifferenceZ(), 0);
    KfVectorNNGL position;
    mouse.GetPosition(&position);
    EXPECT_EQ(position.x, 20.0f);
    EXPECT_EQ(position.y, 60.0f);
    EXPECT_EQ(position.z, 0.0f);
    IzMouseServerExecute();
    EXPECT_EQ(mouse.GetDifferenceX(), 0);
}

TEST_F(MouseTest, ClientsUnlinkThemselvesAndSurviveTheirServer) {
    IzMouse* a = new IzMouse();
    // In the list b stands between a and c, so the deletes unlink a client at each end.
    IzMouse b;
    IzMouse* c = new IzMouse();
    delete a;
    delete c;
    IzMouseServer* server = IzMouseServerGetCurrent();
    EXPECT_EQ(server->m_clients.m_head, &b);
    EXPECT_EQ(b.m_next, nullptr);
    feed(buttonEvent(ButtonPress, 1));
    IzMouseServerExecute();
    IzMouseServerExecute();
    EXPECT_EQ(b.On(IZ_MOUSE_BUTTON_LEFT), 1);
    EXPECT_EQ(IzMouseServerFinish(), 1);
    // The client outlives its server, so Finish must have detached it; Process then has nothing to
    // read and returns 0.
    EXPECT_EQ(b.Process(), 0);
    EXPECT_EQ(b.GetDifferenceX(), 0);
}

TEST(MouseService, MessagesWithoutServerAndOnSecondInit) {
    EXPECT_EQ(IzMouseServerInitLibrary(0), 0);
    EXPECT_EQ(IzMouseServerInitLibrary(9), 1);
    IzPrintCapture capture;
    XEvent event = motionEvent(1, 1);
    // Sent twice to show that the message comes with each event, not once.
    EXPECT_EQ(IzMouseServerUpdate(&event), 0);
    EXPECT_EQ(IzMouseServerUpdate(&event), 0);
    EXPECT_EQ(IzMouseServerExecute(), 0);
    EXPECT_EQ(IzMouseServerFinish(), 0);
    {
        IzMouse orphan;
        EXPECT_TRUE(orphan.TestStatus(IZ_STATUS_ERROR));
        EXPECT_EQ(orphan.GetTypeTag(), IZ_TYPE_TAG_MUSC);
    }
    std::string expected;
    for (int i = 0; i < 5; ++i) {
        expected += "00000000/mouse server does not exist.\n";
    }
    EXPECT_EQ(IzPrintCapture::text(), expected) << "two events, execute, finish and a client";
    IzPrintCapture::clear();
    EXPECT_EQ(IzMouseServerInit(), 1);
    EXPECT_EQ(IzMouseServerGetCurrent()->GetTypeTag(), IZ_TYPE_TAG_MUSS);
    EXPECT_EQ(IzMouseServerInit(), 0);
    EXPECT_EQ(IzPrintCapture::text(), "00000000/mouse server already exists.\n");
    EXPECT_EQ(IzMouseServerFinish(), 1);
    EXPECT_EQ(IzMouseServerGetCurrent(), nullptr);
    EXPECT_EQ(IzMouseServerFinishLibrary(), 1);
}

}  // namespace
