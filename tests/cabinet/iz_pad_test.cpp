// The pad server and its clients on stand-in joystick files: event reading,
// the assign text's button and axis mapping, analog processing, repeats and
// the behaviour without any joystick.
#include <gtest/gtest.h>

#include <linux/joystick.h>

#include <cstdio>
#include <string>
#include <vector>

#include "cabinet/input/iz_keybd.h"
#include "cabinet/input/iz_pad.h"
#include "tests/common/test_env.h"
#include "tests/system/iz_print_capture.h"

namespace {

// The server reads files named js plus the port number in a temporary directory, and bytes
// appended to them play the part of a joystick. What one Execute reads from the device reaches
// slots and keys in the next, so tests mostly run two after each change; tests that write m_slot
// directly need one.
class PadTest : public ::testing::Test {
protected:
    void SetUp() override {
        _IzPadSetDevicePrefix((dir_.path() + "/js").c_str());
        IzPadServerInitLibrary();
        ASSERT_EQ(IzPadServerInit(), 1);
        server_ = IzPadServerGetCurrent();
    }
    // Tests may finish the server themselves. The prefix is dropped because it points into this
    // fixture's directory.
    void TearDown() override {
        if (IzPadServerGetCurrent()) {
            IzPadServerFinish();
        }
        _IzPadSetDevicePrefix(nullptr);
    }

    // Appends joystick events to the stand-in device of port 0.
    void joystick(const std::vector<js_event>& events) { joystickBytes(events.data(), events.size() * sizeof(js_event)); }
    // Opening for append creates the file, so an empty event list still makes the device exist.
    // Appending leaves the part the server has read untouched, and closing flushes the bytes so
    // that the next Execute can see them.
    void joystickBytes(const void* data, size_t size) {
        FILE* f = std::fopen(dir_.file("js0").c_str(), "ab");
        ASSERT_NE(f, nullptr);
        if (size) {
            std::fwrite(data, 1, size, f);
        }
        std::fclose(f);
    }
    // The field order of js_event is time, value, type and number; value is 16 bits wide, so axis
    // values go from -32768 to 32767.
    static js_event button(int number, int value) { return js_event{0, int16_t(value), JS_EVENT_BUTTON, uint8_t(number)}; }
    static js_event axis(int number, int value) { return js_event{0, int16_t(value), JS_EVENT_AXIS, uint8_t(number)}; }

    void execute(int times = 1) {
        for (int i = 0; i < times; ++i) {
            EXPECT_EQ(IzPadServerExecute(), 1);
        }
    }
    IzPadPort& port(int n = 0) { return *server_->GetPort(n); }

    testenv::TempDir dir_;
    IzPadServer* server_ = nullptr;
};

// A Btn entry names a joystick button. An Axe entry for a digital key gives an axis, a comparison
// and a threshold; for an analog key it gives an axis and the low, middle and high values. Axis 1
// drives UP, DOWN and Y1 at once, and X2 is given as Btn to show that an analog key ignores that
// kind.
const char ASSIGN[] =
    "PAD_ASSIGN {\n"
    "  ASSIGN_PORT_A {\n"
    "    IZ_PAD_A(KIND = \"Btn\") { 0, },\n"
    "    IZ_PAD_START(KIND = \"Btn\") { 5, },\n"
    "    IZ_PAD_UP(KIND = \"Axe\") { 1, \"<\", -16384.0, },\n"
    "    IZ_PAD_DOWN(KIND = \"Axe\") { 1, \">\", 16384.0, },\n"
    "    IZ_PAD_AKEY_X1(KIND = \"Axe\") { 0, -32767, 0, 32767, },\n"
    "    IZ_PAD_AKEY_Y1(KIND = \"Axe\") { 1, -32767, 0, 32767, },\n"
    "    IZ_PAD_AKEY_X2(KIND = \"Btn\") { 3, },\n"
    "  },\n"
    "},\n";

TEST_F(PadTest, WithoutJoystickTheServerRunsAndReportsNoKeys) {
    IzPad pad(0);
    IzPrintCapture capture;
    std::vector<uint64_t> keys;
    for (int frame = 0; frame < 3; ++frame) {
        execute();
        keys.push_back(pad.m_current | pad.m_pressed | pad.m_released | pad.m_repeatKey);
    }
    EXPECT_EQ(IzPrintCapture::text(), "");
    EXPECT_EQ(keys, std::vector<uint64_t>(3, 0));
    EXPECT_EQ(server_->m_state, 1000);
    for (int n = 0; n < IZ_PAD_PORT_NUM; ++n) {
        EXPECT_EQ(port(n).m_present, 0);
        EXPECT_EQ(port(n).m_state, 1001);
        EXPECT_EQ(port(n).m_slot[IZ_PAD_SLOT_HAT], -1) << "the hat stays centred";
        for (int ch = 0; ch < IZ_PAD_ANALOG_NUM; ++ch) {
            EXPECT_EQ(port(n).m_analog[ch], 0);
        }
    }
    EXPECT_EQ(pad.GetSupportLevel(), 1);
    EXPECT_EQ(pad.GetActive(), IZ_PAD_PORT_FLAG_ACTIVE);
    EXPECT_EQ(pad.CheckSupport(IZ_PAD_SELECT | IZ_PAD_R2), 1);
    EXPECT_EQ(pad.CheckSupport(uint64_t(1) << 14), 0);
    EXPECT_EQ(pad.CheckSupportAnalog(14), 1);
    EXPECT_EQ(pad.m_analog[1].rawF, 0.0f);
}

TEST_F(PadTest, AssignedButtonGivesKeyAndVirtualKeyAFrameAfterItsEvent) {
    joystick({button(0, 1)});
    ASSERT_EQ(IzPadServerAssignKey(ASSIGN), 1);
    IzPad pad(0);
    execute();  // opens the device, reads the press; the port's first frame has no edges
    EXPECT_EQ(port().m_present, 1);
    EXPECT_EQ(port().m_buttons, 1u);
    EXPECT_EQ(pad.m_current, 0u);
    execute();
    const uint64_t a = IZ_PAD_A | IZ_PAD_VK_AY;
    EXPECT_EQ(pad.m_current, a);
    EXPECT_EQ(pad.m_pressed, a);
    EXPECT_EQ(pad.m_repeatKey, a);
    execute();
    EXPECT_EQ(pad.m_current, a);
    EXPECT_EQ(pad.m_pressed, 0u);
    joystick({button(0, 0)});
    // The first Execute reads the release and the second turns it into keys, so m_released is
    // looked at in the frame of the edge.
    execute(2);
    EXPECT_EQ(pad.m_current, 0u);
    EXPECT_EQ(pad.m_released, a);
}

TEST_F(PadTest, AxisAssignmentsCompareAgainstTheirThreshold) {
    joystick({});  // the device must be there when the server first runs
    ASSERT_EQ(IzPadServerAssignKey(ASSIGN), 1);
    IzPad pad(0);
    // Both comparisons are strict: 16384 is not above the threshold 16384 and gives no key, while
    // 16385 does.
    struct Case {
        int value;
        uint64_t keys;
    } cases[] = {
        {-20000, IZ_PAD_UP}, {-16384, 0}, {0, 0}, {16384, 0}, {16385, IZ_PAD_DOWN}, {32767, IZ_PAD_DOWN},
    };
    execute();
    for (const Case& c : cases) {
        joystick({axis(1, c.value)});
        execute(2);
        EXPECT_EQ(port().m_key & (IZ_PAD_UP | IZ_PAD_DOWN), c.keys) << c.value;
    }
}

TEST_F(PadTest, AnalogAssignmentMapsLowMidHighToSignedByte) {
    joystick({});  // the device must be there when the server first runs
    ASSERT_EQ(IzPadServerAssignKey(ASSIGN), 1);
    execute();
    // Values above the middle scale to 127 and those below to -128, and the fraction is dropped:
    // 16384 / 32767 * 127 = 63.5 gives 63, and -16384 / 32767 * 128 = -64.002 gives -64. For the
    // same reason 1 and -1 both give 0.
    struct Case {
        int value;
        int expected;
    } cases[] = {
        {32767, 127}, {16384, 63}, {1, 0}, {0, 0}, {-1, 0}, {-16384, -64}, {-32767, -128}, {-32768, -128},
    };
    for (const Case& c : cases) {
        joystick({axis(0, c.value), axis(1, c.value)});
        execute(2);
        EXPECT_EQ(port().m_slot[66], c.expected) << c.value;
        EXPECT_EQ(port().m_analog[1], c.expected) << "X1 is value 1 as it is";
        // For the lowest value this is 128, one more than a signed byte holds, so m_analog must be
        // wider than that.
        EXPECT_EQ(port().m_analog[0], -c.expected) << "Y1 is value 0 negated";
        EXPECT_EQ(port().m_slot[68], 0) << "a Btn assignment of an analog key is ignored";
    }
}

TEST_F(PadTest, AnalogAssignmentWithReversedOrFlatRanges) {
    // The result is the share of the way from mid to lo or hi, limited to -128 to 127. With lo
    // 32767 and value 32767 that share is 1 on the lo side, giving -128. With lo equal to mid,
    // -500 goes through the upper branch: -500 / 100 * 127 = -635, limited to -128.
    struct Case {
        const char* range;
        int value;
        int expected;
    } cases[] = {
        {"32767, 0, -32767", 32767, -128},  // lo above mid: values above mid use the lo branch
        {"32767, 0, -32767", -32767, 127},
        {"-100, 0, 100", 32767, 127},        // clamped
        {"-100, 0, 100", -32767, -128},
        {"-100, 0, 0", 500, 0},              // a flat upper branch gives 0
        {"0, 0, 100", -500, -128},           // lo equal to mid: the upper branch for all
    };
    joystick({});  // the device must be there when the server first runs
    for (const Case& c : cases) {
        std::string text = std::string("P { ASSIGN_PORT_A { IZ_PAD_AKEY_X2(KIND = \"Axe\") { 2, ") + c.range +
                           ", }, }, },";
        ASSERT_EQ(IzPadServerAssignKey(text.c_str()), 1) << text;
        joystick({axis(2, c.value)});
        execute(2);
        EXPECT_EQ(port().m_slot[68], c.expected) << c.range << " " << c.value;
    }
}

TEST_F(PadTest, AssignSyntaxErrorsStopTheAssignmentOfTheFrame) {
    struct Case {
        const char* entries;
        // The number printed with the message: 0 for a list of five ports, 1 for an entry that is
        // not a name, 2 for an unknown port, 3 for a missing or unknown KIND, 4 for an unknown
        // key, 5 for two values in a Btn entry, 6 and 8 for too few values in an Axe entry of a
        // digital and an analog key, 7 for an unknown comparison.
        int error;
    } cases[] = {
        {"ASSIGN_PORT_A, ASSIGN_PORT_B, ASSIGN_PORT_C, ASSIGN_PORT_D, ASSIGN_PORT_A,", 0},
        {"1,", 1},
        {"PORT_A { },", 2},
        {"ASSIGN_PORT_E { },", 2},
        {"ASSIGN_PORT_AB { },", 2},
        {"ASSIGN_PORT_A { IZ_PAD_A(KIND = \"Key\") { 0, }, },", 3},
        {"ASSIGN_PORT_A { IZ_PAD_A { 0, }, },", 3},
        {"ASSIGN_PORT_A { IZ_PAD_Q(KIND = \"Btn\") { 0, }, },", 4},
        {"ASSIGN_PORT_A { IZ_PAD_A(KIND = \"Btn\") { 0, 1, }, },", 5},
        {"ASSIGN_PORT_A { IZ_PAD_A(KIND = \"Axe\") { 0, \"<\", }, },", 6},
        {"ASSIGN_PORT_A { IZ_PAD_A(KIND = \"Axe\") { 0, \"=\", 1.0, }, },", 7},
        {"ASSIGN_PORT_A { IZ_PAD_AKEY_X1(KIND = \"Axe\") { 0, 1, 2, }, },", 8},
    };
    joystick({button(0, 1), button(5, 1)});
    for (const Case& c : cases) {
        // A valid assignment ahead of the faulty one is written before the error.
        std::string text = std::string("P { ASSIGN_PORT_A { IZ_PAD_START(KIND = \"Btn\") { 5, }, }, ") + c.entries +
                           " },";
        if (c.error <= 1) {
            text = std::string("P { ") + c.entries + " },";
        }
        // The text parses, so it is accepted here; its contents are checked when a frame applies
        // them, and the message comes then.
        ASSERT_EQ(IzPadServerAssignKey(text.c_str()), 1) << text;
        // Slots keep their value between frames, so START's 128 from an earlier case has to be
        // cleared, or it would pass for one written now.
        port().m_slot[13] = 0;
        execute();
        IzPrintCapture capture;
        EXPECT_EQ(IzPadServerExecute(), 1);
        EXPECT_EQ(IzPrintCapture::text(),
                  "00000000/IzPadServer: assign file syntax-error[" + std::to_string(c.error) + "]\n")
            << c.entries;
        EXPECT_EQ(port().m_slot[5], 0) << c.entries;
        if (c.error >= 3) {
            EXPECT_EQ(port().m_slot[13], 128) << "slots written before the error keep their values";
        }
    }
}

TEST_F(PadTest, UnparsableOrMissingAssignTextIsRefusedAndUnassignStopsMapping) {
    joystick({button(0, 1)});
    ASSERT_EQ(IzPadServerAssignKey(ASSIGN), 1);
    {
        IzPrintCapture capture;
        EXPECT_EQ(IzPadServerAssignKey("P { ASSIGN_PORT_A { "), 0);
        EXPECT_EQ(IzPadServerAssignKey(nullptr), 0);
        EXPECT_NE(IzPrintCapture::text(), "");
    }
    EXPECT_NE(server_->m_assignTree, nullptr) << "the previous assignment stays";
    execute(2);
    EXPECT_EQ(port().m_slot[5], 128);
    EXPECT_EQ(IzPadServerUnassignKey(), 1);
    EXPECT_EQ(server_->m_assignText, nullptr);
    EXPECT_EQ(server_->m_assignTree, nullptr);
    // The slot still says pressed after the release, because only applying an assignment writes
    // it. Tests without an assignment rely on this when they set m_slot by hand.
    joystick({button(0, 0)});
    execute(2);
    EXPECT_EQ(port().m_slot[5], 128) << "without an assignment the slots are not written";
}

TEST_F(PadTest, EventsSplitAcrossReadsAreJoined) {
    ASSERT_EQ(IzPadServerAssignKey(ASSIGN), 1);
    // A js_event is 8 bytes, so the first 11 bytes hold the START press and 3 bytes of the axis
    // event. The server has to keep those 3 until the other 5 arrive; dropping them would misalign
    // the events that follow.
    js_event events[2] = {button(5, 1), axis(0, 32767)};
    const char* bytes = reinterpret_cast<const char*>(events);
    joystickBytes(bytes, 11);
    execute();
    EXPECT_EQ(port().m_buttons, 1u << 5);
    EXPECT_EQ(port().m_axis[0], 0.0f);
    joystickBytes(bytes + 11, 5);
    joystick({button(40, 1), axis(20, 5)});  // numbers past the tables are ignored
    execute(2);
    EXPECT_EQ(port().m_axis[0], 32767.0f);
    EXPECT_EQ(port().m_buttons, 1u << 5);
    EXPECT_EQ(port().m_key & IZ_PAD_START, IZ_PAD_START);
}

TEST_F(PadTest, AnalogChannelDeadZoneHysteresisAndThresholdBits) {
    execute();
    IzPad pad(0);
    // The steps build on one another, as held depends on the step before. raw is the value with
    // the dead zone applied, so 10 and -16 become 0. held follows raw only when it moves by more
    // than 2: from 40, 42 is kept back and 43 is taken.
    struct Step {
        int value;
        int raw;
        int held;
        uint64_t bits;
    } steps[] = {
        {0, 0, 0, 0},                                // the construction value: not moved
        {10, 0, 0, 0},                               // inside the dead zone
        {40, 40, 40, 0},
        {42, 42, 40, 0},                             // within the hysteresis
        {43, 43, 43, 0},
        {64, 64, 64, (uint64_t(0x8) << 32) | IZ_PAD_VK_RIGHT},
        {-64, -64, -64, (uint64_t(0x4) << 32) | IZ_PAD_VK_LEFT},
        {-16, 0, 0, 0},
    };
    for (const Step& s : steps) {
        port().m_slot[66] = s.value;
        execute();
        EXPECT_EQ(pad.m_analog[1].raw, s.raw) << s.value;
        EXPECT_EQ(pad.m_analog[1].held, s.held) << s.value;
        EXPECT_EQ(pad.m_current, s.bits) << s.value;
    }
    port().m_slot[66] = 127;
    port().m_slot[65] = 128;
    execute();
    EXPECT_FLOAT_EQ(pad.m_analog[1].rawF, 1.0f);
    EXPECT_FLOAT_EQ(pad.m_analog[0].rawF, -1.0f);
}

TEST_F(PadTest, StickRestingAtItsConstructionValueReportsNoMovement) {
    port().m_slot[66] = 100;
    // The port has to take in the 100 before the client is built, since the constructor records it
    // as the resting value.
    execute();
    IzPad pad(0);
    EXPECT_EQ(pad.m_initialAnalog[1], 100);
    execute(3);
    EXPECT_EQ(pad.m_analog[1].held, 0);
    EXPECT_EQ(pad.m_current, 0u);
    port().m_slot[66] = 90;
    execute();
    EXPECT_EQ(pad.m_analog[1].held, 90);
    port().m_slot[66] = 100;
    execute();
    EXPECT_EQ(pad.m_analog[1].held, 100) << "once moved, the construction value counts";
}

TEST_F(PadTest, RepeatAfterDelayEveryIntervalAndAfterScanSetting) {
    struct Case {
        // The first repeat comes 27 counted frames after the press. With 1 that is 27 plus the one
        // frame held for B, so 28; with 0 the count begins again at B's press, so 20 + 27 = 47.
        int afterScan;
        std::vector<int> expected;
    } cases[] = {
        // B pressed at frame 20 during A's hold is a repeat of its own and
        // holds the timer for that frame; with after-scan 1 the timer runs on
        // (first repeat at step 0.25, then at each whole step), with 0 it
        // restarts at B's press.
        {1, {0, 20, 28, 31, 35, 39, 43, 47}},
        {0, {0, 20, 47}},
    };
    execute();
    for (const Case& c : cases) {
        IzPad pad(0);
        pad.m_afterScan = c.afterScan;
        std::vector<int> frames;
        for (int frame = 0; frame < 48; ++frame) {
            port().m_slot[5] = 128;
            port().m_slot[6] = frame >= 20 ? 128 : 0;
            execute();
            if (pad.m_repeatKey) {
                frames.push_back(frame);
            }
        }
        EXPECT_EQ(frames, c.expected) << c.afterScan;
        port().m_slot[5] = port().m_slot[6] = 0;
        execute();
        EXPECT_EQ(pad.m_repeatKey, 0u);
        EXPECT_EQ(pad.m_repeat.time, 0.0f) << "releasing every key restarts the timer";
    }
}

TEST_F(PadTest, HatAngleGivesDirectionAndVector) {
    execute();
    // Angles are hundredths of a degree, clockwise from up, and -1 is a centred hat. The vector is
    // 127 times cosine and sine without the fraction: at 45 degrees 127 * 0.7071 = 89.8 gives 89,
    // and both neighbouring directions are set.
    struct Case {
        int hundredths;
        int cosine;
        int sine;
        uint64_t keys;
    } cases[] = {
        {0, 127, 0, IZ_PAD_UP},
        {9000, 0, 127, IZ_PAD_RIGHT},
        {18000, -127, 0, IZ_PAD_DOWN},
        {27000, 0, -127, IZ_PAD_LEFT},
        {4500, 89, 89, IZ_PAD_UP | IZ_PAD_RIGHT},
        {-1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        port().m_slot[IZ_PAD_SLOT_HAT] = c.hundredths;
        execute();
        EXPECT_EQ(port().m_analog[13], c.cosine) << c.hundredths;
        EXPECT_EQ(port().m_analog[14], c.sine) << c.hundredths;
        EXPECT_EQ(port().m_key, c.keys) << c.hundredths;
    }
}

TEST_F(PadTest, KeyboardMapAddsPadKeys) {
    IzKeybdServerInitLibrary(1);
    ASSERT_EQ(IzKeybdServerInit(), 1);
    IzKeybdServerExecute();
    execute();
    IzPad pad(0);
    // Even with nullptr the pad gets a keyboard client and a map that knows the two keys pressed
    // below.
    pad.SetPadKeybdMap(nullptr);
    ASSERT_NE(pad.m_keybd, nullptr);
    IzKeybdServerGetCurrent()->UpdateKeyState(38, IZ_KEYBD_KEY_DOWN, 0xFF);  // the a key
    IzKeybdServerGetCurrent()->UpdateKeyState(36, IZ_KEYBD_KEY_DOWN, 0xFF);  // Return
    // The keyboard server runs first so that its client holds this frame's keys when the pad reads
    // them.
    IzKeybdServerExecute();
    execute();
    EXPECT_EQ(pad.m_current, IZ_PAD_A | IZ_PAD_START | IZ_PAD_VK_AY);
    // The pad is still alive here and is destroyed after the keyboard server, with its keyboard
    // client already detached.
    IzKeybdServerFinish();
}

TEST_F(PadTest, ClientsOfBadPortsOrWithoutServerAnswerZero) {
    execute(2);
    IzPrintCapture capture;
    IzPad bad(4);
    EXPECT_EQ(IzPrintCapture::text(), "00000000/Illegal port number.\n");
    EXPECT_TRUE(bad.IsInvalid());
    EXPECT_EQ(bad.Process(), 0);
    EXPECT_EQ(bad.ReadKey() | bad.GetActive() | bad.GetSupportLevel() | bad.CheckSupport(~0ull) |
                  bad.CheckSupportAnalog(0) | bad.ReadAnalogKey(0),
              0u);
    IzPad live(3);
    IzPadServerFinish();
    EXPECT_EQ(live.Process(), 0) << "a client outliving its server is detached";
    EXPECT_EQ(live.GetActive(), 0);
    IzPrintCapture::clear();
    IzPad orphan(1);
    EXPECT_EQ(IzPrintCapture::text(), "00000000/Pad server does not exist.\n");
    EXPECT_EQ(orphan.ReadKey(), 0u);
    EXPECT_EQ(orphan.GetTypeTag(), IZ_TYPE_TAG_PADC);
}

TEST(PadService, MessagesDefaultsAndAccessors) {
    IzPadServerInitLibrary();
    IzPrintCapture capture;
    EXPECT_EQ(IzPadServerExecute(), 0);
    EXPECT_EQ(IzPadServerFinish(), 0);
    EXPECT_EQ(IzPadServerAssignKey("x,"), 0);
    EXPECT_EQ(_IzPadSetDoConfigureInput(), 0);
    // Unassigning has nothing to do without a server and returns 1; the five calls leave four
    // messages.
    EXPECT_EQ(IzPadServerUnassignKey(), 1);
    EXPECT_EQ(IzPrintCapture::text(), std::string("00000000/pad server does not exist.\n"
                                          "00000000/pad server does not exist.\n"
                                          "00000000/pad server does not exist.\n"
                                          "00000000/pad server does not exist.\n"));
    IzPrintCapture::clear();
    ASSERT_EQ(IzPadServerInit(), 1);
    EXPECT_EQ(IzPadServerGetCurrent()->GetTypeTag(), IZ_TYPE_TAG_PADS);
    EXPECT_EQ(IzPadServerInit(), 0);
    EXPECT_EQ(IzPrintCapture::text(), "00000000/pad server already exists.\n");
    IzPrintCapture::clear();
    // The call returns 1 although the level is not stored: the getter still gives 1 and not 5.
    EXPECT_EQ(IzPadSetDefaultSupportRequireLevel(0, 5), 1);
    EXPECT_EQ(IzPrintCapture::text(), "IzPadSetDefaultSupportRequireLevel() is not supported.\n");
    EXPECT_EQ(IzPadGetDefaultSupportRequireLevel(0), 1);
    EXPECT_EQ(IzPadSetDefaultAfterScan(2, 0), 1);
    EXPECT_EQ(IzPadGetDefaultAfterScan(2), 0);
    EXPECT_EQ(IzPadGetDefaultAfterScan(1), 1);
    // A bad port makes the setter return 0 for failure; the getter's 0 for port -1 looks the same
    // as a stored 0.
    EXPECT_EQ(IzPadSetDefaultAfterScan(4, 0), 0);
    EXPECT_EQ(IzPadGetDefaultAfterScan(-1), 0);
    EXPECT_EQ(_IzPadSetDoConfigureInput(), 1);
    EXPECT_EQ(_IzPadGetDoConfigureInput(), 1);
    EXPECT_EQ(_IzPadResetDoConfigureInput(), 1);
    EXPECT_EQ(_IzPadGetDoConfigureInput(), 0);
    EXPECT_EQ(_IzPadGetDeviceType(0), 4);
    _IzPadSetWindowHandle(0x1234);
    EXPECT_EQ(_IzPadGetWindowHandle(), 0x1234u);
    {
        IzPad pad(2);
        pad.SetMode(1);
        EXPECT_EQ(pad.m_mode, 0x81);
        EXPECT_EQ(pad.m_afterScan, 0) << "a client takes its port's default";
    }
    EXPECT_EQ(IzPadServerFinish(), 1);
    EXPECT_EQ(IzPadServerFinishLibrary(), 1);
}

}  // namespace
