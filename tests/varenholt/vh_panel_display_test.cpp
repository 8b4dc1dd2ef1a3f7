// The control panel: events of a window, as the server delivers them, act on
// the simulated I/O node's switches, coin slots and gun channels. Each
// binding of the table is pressed and released and the node read back.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "varenholt/jvs/vh_jvs.h"
#include "varenholt/jvs/vh_panel.h"

namespace {

// The raw values the panel asks for: unit x at 100 + x, y at 1000 + y, so
// the node shows which units it was given.
bool RawOfUnits(int, int x, int y, uint16_t* rawX, uint16_t* rawY) {
    *rawX = uint16_t(100 + x);
    *rawY = uint16_t(1000 + y);
    return true;
}

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(testenv::displayName().empty());
        display_ = XOpenDisplay(nullptr);
        ASSERT_NE(display_, nullptr);
        window_ = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 640, 480, 0, 0, 0);
        ASSERT_EQ(Send({0xFF, 0xF1, 1}), 1);  // the node takes address 1
    }
    void TearDown() override {
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    // An event of the window: its type, the rest zero.
    XEvent Of(int type) {
        XEvent e;
        std::memset(&e, 0, sizeof(e));
        e.xany.type = type;
        e.xany.display = display_;
        e.xany.window = window_;
        return e;
    }
    // A key or pointer button of the table, by its name there.
    XEvent Input(const std::string& input, bool down) {
        if (input.rfind("Button", 0) == 0) {
            XEvent e = Of(down ? ButtonPress : ButtonRelease);
            e.xbutton.button = unsigned(std::stoi(input.substr(6)));
            return e;
        }
        XEvent e = Of(down ? KeyPress : KeyRelease);
        e.xkey.keycode = XKeysymToKeycode(display_, XStringToKeysym(input.c_str()));
        return e;
    }
    XEvent Motion(int x, int y) {
        XEvent e = Of(MotionNotify);
        e.xmotion.x = x;
        e.xmotion.y = y;
        return e;
    }

    // One request to the chain (address first), as the game's board sends
    // it; the transfer's status.
    int Send(const std::vector<uint8_t>& request) {
        const std::vector<uint8_t> wire =
            vhJvsEscape(vhJvsPacket(request[0], std::vector<uint8_t>(request.begin() + 1, request.end())));
        uint8_t answer[256] = {};
        return chain_.Transfer(wire.data(), uint32_t(wire.size()), answer, sizeof answer).status;
    }
    // The game reads the switches of two players, two bytes each.
    void GameReadsSwitches() { EXPECT_EQ(Send({1, 0x20, 2, 2}), 1); }

    Display* display_ = nullptr;
    Window window_ = 0;
    VhJvsChain chain_{1};
    VhJvsNode& node_ = chain_.Node(0);
};

// What each input does to the node while it is held (and after, for a coin).
struct Case {
    const char* input;
    int coinSlot;          // a coin into this slot at the press, or 0
    int player, byte;      // a switch bit held down: player byte (-1: none)
    uint8_t mask;
    uint8_t system;        // a bit of the system byte held down
    int sightPlayer;       // a sight key: the player whose sight moves, or -1
    int dx, dy;            // its direction
};
const Case kCases[] = {
    {"5", 1, -1, 0, 0, 0, -1, 0, 0},
    {"6", 2, -1, 0, 0, 0, -1, 0, 0},
    {"1", 0, 0, 0, VH_JVS_START, 0, -1, 0, 0},
    {"2", 0, 1, 0, VH_JVS_START, 0, -1, 0, 0},
    {"Button1", 0, 0, 0, VH_JVS_TRIGGER, 0, -1, 0, 0},
    {"Button3", 0, 0, 1, VH_JVS_SUBWEAPON, 0, -1, 0, 0},
    {"space", 0, 0, 0, VH_JVS_PEDAL1, 0, -1, 0, 0},
    {"Return", 0, 1, 0, VH_JVS_TRIGGER, 0, -1, 0, 0},
    {"Control_R", 0, 1, 1, VH_JVS_SUBWEAPON, 0, -1, 0, 0},
    {"Shift_R", 0, 0, 0, VH_JVS_PEDAL2, 0, -1, 0, 0},
    {"9", 0, 0, 0, VH_JVS_SERVICE, 0, -1, 0, 0},
    {"F2", 0, -1, 0, 0, VH_JVS_TEST, -1, 0, 0},
    {"Left", 0, -1, 0, 0, 0, 1, -1, 0},
    {"Right", 0, -1, 0, 0, 0, 1, 1, 0},
    {"Up", 0, -1, 0, 0, 0, 1, 0, -1},
    {"Down", 0, -1, 0, 0, 0, 1, 0, 1},
    {"F12", 0, -1, 0, 0, 0, -1, 0, 0},
};

TEST_F(PanelTest, EveryBindingActsOnTheBoardWhileHeldAndTheTableListsIt) {
    VhPanel panel(node_, RawOfUnits);
    ASSERT_EQ(size_t(vhPanelTableSize), sizeof(kCases) / sizeof(kCases[0]));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.input);
        bool listed = false;
        for (int i = 0; i < vhPanelTableSize; i++) {
            listed = listed || std::strcmp(vhPanelTable[i].input, c.input) == 0;
        }
        EXPECT_TRUE(listed);
        const uint16_t coins[2] = {node_.CoinCount(1), node_.CoinCount(2)};
        const int sx = panel.SightX(1), sy = panel.SightY(1);

        panel.Event(Input(c.input, true));
        // A key held down repeats its press: it counts once.
        panel.Event(Input(c.input, true));
        panel.Frame();
        for (int slot = 1; slot <= 2; slot++) {
            EXPECT_EQ(node_.CoinCount(slot), coins[slot - 1] + (c.coinSlot == slot ? 1 : 0)) << "slot " << slot;
        }
        for (int p = 0; p < 2; p++) {
            for (int b = 0; b < 2; b++) {
                EXPECT_EQ(node_.Switch(p, b), c.player == p && c.byte == b ? c.mask : 0) << p << " " << b;
            }
        }
        EXPECT_EQ(node_.SystemSwitches(), c.system);
        if (c.sightPlayer >= 0) {
            EXPECT_EQ(panel.SightX(1), sx + c.dx * VhPanel::kSightStep);
            EXPECT_EQ(panel.SightY(1), sy + c.dy * VhPanel::kSightStep);
            EXPECT_EQ(node_.Analog(2), 100 + panel.SightX(1));
            EXPECT_EQ(node_.Analog(3), 1000 + panel.SightY(1));
        } else {
            EXPECT_EQ(panel.SightX(1), sx);
            EXPECT_EQ(panel.SightY(1), sy);
        }
        EXPECT_EQ(panel.TakePhotoRequest(), std::strcmp(c.input, "F12") == 0);
        EXPECT_FALSE(panel.TakePhotoRequest());

        GameReadsSwitches();
        panel.Event(Input(c.input, false));
        panel.Frame();
        EXPECT_EQ(node_.Switch(0, 0) | node_.Switch(0, 1) | node_.Switch(1, 0) | node_.Switch(1, 1), 0);
        EXPECT_EQ(node_.SystemSwitches(), 0);
    }

    // The printed table has a line for each binding.
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    panel.Print(out);
    std::fclose(out);
    const std::string printed(text, size);
    std::free(text);
    int lines = 0;
    for (char ch : printed) {
        lines += ch == '\n' ? 1 : 0;
    }
    EXPECT_EQ(lines, vhPanelTableSize + 1) << printed;
    EXPECT_NE(printed.find("left button"), std::string::npos) << printed;
}

// A tap whose press and release come in one batch of events (a quick tap, or
// a long frame) still reaches the game: the switch stays down until the
// board has answered a read made after the press, and goes up at the next
// frame after it. A release after a read goes out at once.
TEST_F(PanelTest, ATapReleasedBeforeAnyReadIsHeldUntilTheGameHasReadIt) {
    VhPanel panel(node_, RawOfUnits);
    for (const char* input : {"1", "Button1", "space", "9", "F2"}) {
        SCOPED_TRACE(input);
        const auto held = [&] { return (node_.Switch(0, 0) | node_.SystemSwitches()) != 0; };
        panel.Event(Input(input, true));
        panel.Event(Input(input, false));
        EXPECT_TRUE(held()) << "released before any read";
        panel.Frame();
        EXPECT_TRUE(held()) << "no read yet";
        GameReadsSwitches();
        EXPECT_TRUE(held()) << "let go at the frame, not during the read";
        panel.Frame();
        EXPECT_FALSE(held());

        GameReadsSwitches();
        panel.Event(Input(input, true));
        EXPECT_TRUE(held()) << "a read came after the release";
        GameReadsSwitches();
        panel.Event(Input(input, false));
        EXPECT_FALSE(held()) << "a read came after the press";
    }
}

// Events as the game's frames take them: a batch of the window's events,
// then each frame the panel's turn and the game's read of the switches.
// Every press of a batch reaches a read of its own, between reads that see
// it up: a double click is two shots, two coin taps two coins.
struct BatchCase {
    const char* input;
    int coinSlot;     // a coin slot counted at each press, or 0
    int player;       // the switch byte's player (-1: the system byte)
    uint8_t mask;     // the switch bit, or 0
    bool photo;       // the photograph key
};
const BatchCase kBatchCases[] = {
    {"5", 1, -1, 0, false},
    {"6", 2, -1, 0, false},
    {"1", 0, 0, VH_JVS_START, false},
    {"2", 0, 1, VH_JVS_START, false},
    {"Button1", 0, 0, VH_JVS_TRIGGER, false},
    {"Return", 0, 1, VH_JVS_TRIGGER, false},
    {"space", 0, 0, VH_JVS_PEDAL1, false},
    {"Shift_R", 0, 0, VH_JVS_PEDAL2, false},
    {"F2", 0, -1, VH_JVS_TEST, false},
    {"F12", 0, -1, 0, true},
};

TEST_F(PanelTest, EveryPressOfOneBatchOfEventsReachesTheGameAsAPressOfItsOwn) {
    VhPanel panel(node_, RawOfUnits);
    for (const BatchCase& c : kBatchCases) {
        SCOPED_TRACE(c.input);
        const uint16_t coins = c.coinSlot ? node_.CoinCount(c.coinSlot) : 0;
        for (int tap = 0; tap < 2; tap++) {
            panel.Event(Input(c.input, true));
            panel.Event(Input(c.input, false));
        }
        int presses = 0;
        bool was = false;
        for (int frame = 0; frame < 8; frame++) {
            panel.Frame();
            const uint8_t bits = c.player < 0 ? node_.SystemSwitches() : node_.Switch(c.player, 0);
            GameReadsSwitches();
            const bool down = c.mask && (bits & c.mask) != 0;
            presses += down && !was ? 1 : 0;
            was = down;
        }
        EXPECT_FALSE(was) << "released at the end";
        EXPECT_EQ(presses, c.mask ? 2 : 0) << "presses the reads saw";
        if (c.coinSlot) {
            EXPECT_EQ(node_.CoinCount(c.coinSlot), coins + 2);
        }
        EXPECT_EQ(panel.TakePhotoRequest(), c.photo);
        EXPECT_EQ(panel.TakePhotoRequest(), c.photo);
        EXPECT_FALSE(panel.TakePhotoRequest());
    }
}

// The window loses the input focus while inputs are held: their releases
// will go to another window, so the panel lets every one go itself (a
// trigger, a pedal or TEST would stay down, a sight key would keep moving).
// Their late releases change nothing, and a new press acts as ever.
TEST_F(PanelTest, LosingTheFocusLetsGoOfEveryInputHeldDown) {
    VhPanel panel(node_, RawOfUnits);
    const char* heldInputs[] = {"Button1", "Return", "space", "Control_R", "F2", "9", "Right"};
    for (const char* input : heldInputs) {
        panel.Event(Input(input, true));
    }
    panel.Frame();
    GameReadsSwitches();
    ASSERT_EQ(node_.Switch(0, 0), VH_JVS_TRIGGER | VH_JVS_PEDAL1 | VH_JVS_SERVICE);
    ASSERT_EQ(node_.SystemSwitches(), VH_JVS_TEST);

    XEvent lost = Of(FocusOut);
    lost.xfocus.mode = NotifyNormal;
    lost.xfocus.detail = NotifyNonlinear;
    panel.Event(lost);
    panel.Frame();
    const auto allUp = [&] {
        EXPECT_EQ(node_.Switch(0, 0) | node_.Switch(0, 1) | node_.Switch(1, 0) | node_.Switch(1, 1), 0);
        EXPECT_EQ(node_.SystemSwitches(), 0);
    };
    allUp();
    const int sight = panel.SightX(1);
    GameReadsSwitches();
    panel.Frame();
    EXPECT_EQ(panel.SightX(1), sight) << "the sight key was let go";

    for (const char* input : heldInputs) {
        panel.Event(Input(input, false));
    }
    panel.Frame();
    allUp();
    panel.Event(Input("Button1", true));
    EXPECT_EQ(node_.Switch(0, 0), VH_JVS_TRIGGER);
}

TEST_F(PanelTest, ThePointerOverTheWindowAimsPlayerOnesGunWhereTheGameDrawsItsSight) {
    VhPanel panel(node_, RawOfUnits);
    // Both sights start at the centre.
    EXPECT_EQ(node_.Analog(0), 100 + 128);
    EXPECT_EQ(node_.Analog(3), 1000 + 128);
    // The game draws gun unit u at u / 255 of the screen: the unit nearest
    // the pixel.
    struct Spot {
        int x, y, ux, uy;
    };
    for (const Spot s : {Spot{0, 0, 0, 0}, Spot{639, 479, 255, 254}, Spot{320, 240, 128, 128},
                         Spot{160, 360, 64, 191}, Spot{-20, 900, 0, 255}}) {
        panel.Event(Motion(s.x, s.y));
        EXPECT_EQ(node_.Analog(0), 100 + s.ux) << s.x;
        EXPECT_EQ(node_.Analog(1), 1000 + s.uy) << s.y;
    }
    // Player 2's channels stay where its keys left them.
    EXPECT_EQ(node_.Analog(2), 100 + 128);
}

}  // namespace
