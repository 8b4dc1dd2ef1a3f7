// The keyboard server and its clients, driven through the server's key
// states (the X event path is covered with a real display).
#include <gtest/gtest.h>

#include <vector>

#include "cabinet/input/iz_keybd.h"
#include "tests/system/iz_print_capture.h"

namespace {

// Each test gets a new server that has not executed yet. Its first IzKeybdServerExecute wipes the
// key table and runs no client, so a press is answered only if it comes after that call.
class KeybdTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(IzKeybdServerInitLibrary(5), 1);
        ASSERT_EQ(IzKeybdServerInit(), 1);
        server = IzKeybdServerGetCurrent();
    }
    void TearDown() override { IzKeybdServerFinish(); }
    // The second argument holds the bits to add and the third the bits that survive, so a press
    // leaves the other bits alone and a release clears just the down bit.
    void press(int code) { server->UpdateKeyState(code, IZ_KEYBD_KEY_DOWN, 0xFF); }
    void release(int code) { server->UpdateKeyState(code, 0, uint8_t(~IZ_KEYBD_KEY_DOWN)); }

    IzKeybdServer* server = nullptr;
};

TEST_F(KeybdTest, FirstExecuteClearsTheTableAndRunsNoClient) {
    IzKeybd keybd;
    press(38);
    EXPECT_EQ(IzKeybdServerExecute(), 1);
    EXPECT_EQ(server->m_state, 1);
    EXPECT_EQ(IzKeybdServerGetData()[38], 0);
    EXPECT_EQ(keybd.On(38), 0);
    // The first press was wiped with the table, so the key has to be pressed again.
    press(38);
    IzKeybdServerExecute();
    EXPECT_EQ(keybd.On(38), 1);
}

TEST_F(KeybdTest, HeldKeyAnswersPressThenRepeatsAfterTheDelay) {
    IzKeybd keybd;
    keybd.SetRepeat(2, 2);
    IzKeybdServerExecute();
    press(100);
    std::vector<int> on, pressed, released, repeat;
    for (int frame = 0; frame < 7; ++frame) {
        // Frames 0 to 4 hold the key with counts 1 to 5. Only count 4, in frame 3, is both above
        // the delay and a multiple of the interval, as 2 is not above 2.
        if (frame == 5) {
            release(100);
        }
        IzKeybdServerExecute();
        on.push_back(keybd.On(100));
        pressed.push_back(keybd.Press(100));
        released.push_back(keybd.Release(100));
        repeat.push_back(keybd.Repeat(100));
    }
    EXPECT_EQ(on, std::vector<int>({1, 1, 1, 1, 1, 0, 0}));
    EXPECT_EQ(pressed, std::vector<int>({1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(released, std::vector<int>({0, 0, 0, 0, 0, 1, 0}));
    // The press, then held counts above 2 that are multiples of 2.
    EXPECT_EQ(repeat, std::vector<int>({1, 0, 0, 1, 0, 0, 0}));
}

TEST_F(KeybdTest, CodesOutsideTheTableAnswerZero) {
    IzKeybd keybd;
    IzKeybdServerExecute();
    press(255);
    press(-1);
    press(256);
    IzKeybdServerExecute();
    EXPECT_EQ(keybd.On(255), 1);
    for (int code : {-1, 256, 1000}) {
        // ORing the four answers gives 0 only if each of them is 0.
        EXPECT_EQ(keybd.On(code) | keybd.Press(code) | keybd.Release(code) | keybd.Repeat(code), 0) << code;
    }
}

TEST_F(KeybdTest, KeyStateAccessors) {
    server->UpdateKeyState(7, 0x81, 0xFF);
    // 0x81 cut by the mask 0x7F leaves 0x01, and adding 0x02 gives the 0x03 expected.
    server->UpdateKeyState(7, 0x02, 0x7F);
    EXPECT_EQ(server->GetKeyState()[7], 0x03);
    uint8_t copy[IZ_KEYBD_KEY_NUM];
    server->GetKeyState(copy);
    EXPECT_EQ(copy[7], 0x03);
    // The same address: this is the live table and not a copy, so its contents change with later
    // updates.
    EXPECT_EQ(IzKeybdServerGetData(), server->m_key);
    IzKeybd keybd;
    for (int interval : {0, -2, 3}) {
        keybd.SetRepeat(4, interval);
        int delay = 0, stored = 0;
        keybd.GetRepeat(&delay, &stored);
        EXPECT_EQ(delay, 4);
        EXPECT_EQ(stored, interval <= 0 ? 1 : interval);
    }
}

TEST_F(KeybdTest, ClientsListAndDetachOnFinish) {
    IzKeybd* a = new IzKeybd();
    IzKeybd b;
    EXPECT_EQ(server->m_clients.m_head, &b);
    EXPECT_EQ(b.m_next, a);
    delete a;
    EXPECT_EQ(b.m_next, nullptr);
    EXPECT_EQ(b.GetTypeTag(), IZ_TYPE_TAG_KBDC);
    IzKeybdServerFinish();
    EXPECT_EQ(b.Process(), 0);
    // The client b is still alive: it is destroyed after this line, next to a new server it never
    // joined, and TearDown then finishes that server.
    ASSERT_EQ(IzKeybdServerInit(), 1);
}

TEST(KeybdService, MessagesWithoutServerAndOnSecondInit) {
    EXPECT_EQ(IzKeybdServerInitLibrary(0), 0);
    IzPrintCapture capture;
    EXPECT_EQ(IzKeybdServerExecute(), 0);
    EXPECT_EQ(IzKeybdServerUpdate(nullptr), 0);
    // Finishing without a server counts as success here, unlike in the mouse server.
    EXPECT_EQ(IzKeybdServerFinish(), 1);
    EXPECT_EQ(IzKeybdServerGetData(), nullptr);
    {
        IzKeybd orphan;
        EXPECT_TRUE(orphan.TestStatus(IZ_STATUS_ERROR));
    }
    EXPECT_EQ(IzPrintCapture::text(),
              "00000000/keyboard server does not exist.\n00000000/keyboard server does not exist.\n");
    IzPrintCapture::clear();
    EXPECT_EQ(IzKeybdServerInit(), 1);
    EXPECT_EQ(IzKeybdServerGetCurrent()->GetTypeTag(), IZ_TYPE_TAG_KBDS);
    EXPECT_EQ(IzKeybdServerInit(), 0);
    EXPECT_EQ(IzPrintCapture::text(), "00000000/Keybord Server already exist.\n");
    EXPECT_EQ(IzKeybdServerFinish(), 1);
    EXPECT_EQ(IzKeybdServerFinishLibrary(), 1);
}

}  // namespace
