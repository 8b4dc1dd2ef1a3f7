/*
 * Runs the dip switch, hardware monitor, timer and beep code against simulated hardware. The dip
 * switch tests set port values, call the module and read the ports back, and they need the library
 * opened before the module. The sensor tests write text files into a temporary folder that stands
 * for the monitor's own. The timer and beep tests use a stepping clock and a console that records
 * requests. All of them share the platform fixture, and the dip switch tests also clear the
 * module's global context.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "cabinet/platform/am_dipsw.h"
#include "cabinet/platform/am_hm.h"
#include "cabinet/platform/am_misc.h"
#include "tests/common/platform_fixture.h"

namespace {

using testenv::captureStderr;

// The default bridge puts the first port base at 0x0480, the second at 0x0400.
const uint16_t BASE1 = 0x0480;
const uint16_t BASE2 = 0x0400;

// Closing writes to the ports, so it comes before the base fixture is taken down. The context is
// global and holds the saved port bits; zeroing it keeps them out of the next test.
class AmDipswTest : public testenv::PlatformTest {
protected:
    void TearDown() override
    {
        amDipswExit();
        memset(&amDipswContext, 0, sizeof amDipswContext);
        PlatformTest::TearDown();
    }
    // Must run before amDipswInit, which returns -1 while the library is closed.
    void openLibrary(int bridge)
    {
        const AM_LIB_INIT_PARAM options = {0, bridge, 0};
        ASSERT_EQ(amLibInit(&options), 0);
    }
};

// Eight scattered port bits are packed into one byte: bits 2, 3 and 4 become 0, 1 and 2, and bits
// 7 to 11 become 3 to 7. A clear port bit means the switch is on. Clearing bits 2 and 11 therefore
// gives 0x01 + 0x80 = 0x81, and clearing bit 7 gives 0x08.
TEST_F(AmDipswTest, SwitchByteFromActiveLowPortBits)
{
    struct Case {
        uint32_t port;
        uint8_t byte;
    };
    const Case cases[] = {
        {0xFFFFFFFF, 0x00},
        {~((1u << 2) | (1u << 11)), 0x81},
        {~(1u << 7), 0x08},
        {0xFFFFF063, 0xFF},  // bits 2, 3, 4 and 7 to 11 clear
        {0x00000000, 0xFF},
    };
    openLibrary(1);
    ASSERT_EQ(amDipswInit(), 0);
    for (const Case& c : cases) {
        vhPortSet(BASE1 + 0x38, c.port);
        uint8_t byte = 0x5A;
        EXPECT_EQ(amDipswGetData(&byte), 0);
        EXPECT_EQ(byte, c.byte) << std::hex << c.port;
    }
    EXPECT_EQ(amDipswGetData(nullptr), -2);
}

// Opening sets bits 19 and 20 in the first port and the switch bits 0xF9C in the other two,
// keeping the rest: 0x12000000 becomes 0x12180000. That is a read and a write for each of three
// ports, each followed by a pause access, hence 12 log entries.
TEST_F(AmDipswTest, OpeningClaimsThreePortsAndClosingRestoresTheClaimedBits)
{
    vhPortSet(BASE1 + 0x00, 0x12000000);
    vhPortSet(BASE1 + 0x30, 0x00000001);
    vhPortSet(BASE2 + 0x34, 0x80000000);
    openLibrary(1);
    ASSERT_EQ(amDipswInit(), 0);
    EXPECT_EQ(vhPortGet(BASE1 + 0x00), 0x12180000u);
    EXPECT_EQ(vhPortGet(BASE1 + 0x30), 0x00000F9Du);
    EXPECT_EQ(vhPortGet(BASE2 + 0x34), 0x80000F9Cu);
    // Every access is the pausing form.
    auto log = vhPortLog();
    ASSERT_EQ(log.size(), 12u);
    for (size_t i = 1; i < log.size(); i += 2)
        EXPECT_EQ(log[i].port, VH_PORT_PAUSE);

    // Others change the ports meanwhile; closing puts back only the claimed bits.
    vhPortSet(BASE1 + 0x00, 0x00080001);
    vhPortSet(BASE1 + 0x30, 0xFFFFFFFF);
    vhPortSet(BASE2 + 0x34, 0x00000004);
    EXPECT_EQ(amDipswExit(), 0);
    EXPECT_EQ(vhPortGet(BASE1 + 0x00), 0x00000001u);
    EXPECT_EQ(vhPortGet(BASE1 + 0x30), 0xFFFFF063u);
    EXPECT_EQ(vhPortGet(BASE2 + 0x34), 0x00000000u);

    // Closed: the pins are no longer read, lit or given back a second time.
    vhPortSet(BASE1 + 0x30, 0x00000F9Cu);
    uint8_t byte = 0x5A;
    EXPECT_EQ(amDipswGetData(&byte), -1);
    EXPECT_EQ(byte, 0x5A);
    EXPECT_EQ(amDipswSetLed(3), -1);
    EXPECT_EQ(amDipswExit(), -1);
    EXPECT_EQ(vhPortGet(BASE1 + 0x30), 0x00000F9Cu) << "a second close changes nothing";
}

// LED bits 0 and 1 drive port bits 19 and 20 inverted. From 0x0F0FFFFF, lighting the first LED
// clears bit 19 and sets bit 20, giving 0x0F17FFFF. The surrounding bits must survive.
TEST_F(AmDipswTest, LedsAreActiveLow)
{
    struct Case {
        uint32_t bits;
        uint32_t port;
    };
    const Case cases[] = {
        {0, 0x0F1FFFFF | 0x00180000},
        {1, 0x0F17FFFF},
        {2, 0x0F0FFFFF | 0x00080000},
        {3, 0x0F07FFFF},
    };
    openLibrary(1);
    ASSERT_EQ(amDipswInit(), 0);
    for (const Case& c : cases) {
        vhPortSet(BASE1 + 0x0C, 0x0F0FFFFF);
        EXPECT_EQ(amDipswSetLed(c.bits), 0);
        EXPECT_EQ(vhPortGet(BASE1 + 0x0C), c.port) << c.bits;
    }
}

// The closed library is tried first, since openLibrary would hide that case. Without a bridge
// configuration the port bases are unknown, so the calls fail without touching a port or the
// caller's byte.
TEST_F(AmDipswTest, RefusedWithoutTheBridgeConfiguration)
{
    uint8_t byte = 0x77;
    EXPECT_EQ(amDipswInit(), -1);  // library closed
    vhPortSetBridgeConfig(nullptr);
    openLibrary(1);
    EXPECT_EQ(amDipswInit(), -1);
    EXPECT_EQ(amDipswGetData(&byte), -1);
    EXPECT_EQ(byte, 0x77);
    EXPECT_EQ(amDipswSetLed(1), -1);
    EXPECT_EQ(amDipswExit(), -1);
    EXPECT_TRUE(vhPortLog().empty());
}

// Points the monitor at an empty temporary folder, so a sensor exists only if the test writes its
// file.
class AmHmTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        vhHwmonSetFolder(sensors.path().c_str());
    }
    testenv::TempDir sensors;
};

// Channels are numbered across the kinds: 0 to 4 are voltages from in0, 5 to 8 fans from fan1, and
// 9 to 11 temperatures from temp1. Voltages and temperatures are stored in thousandths, so 45500
// reads as 45.5, while fan speeds are taken as they are.
TEST_F(AmHmTest, ChannelsReadTheirFilesInTheirUnits)
{
    sensors.write("in0_input", "12000\n");
    sensors.write("in4_input", "3300\n");
    sensors.write("fan1_input", "2450\n");
    sensors.write("fan4_input", "0\n");
    sensors.write("temp1_input", "45500\n");
    sensors.write("temp3_input", "-2000\n");
    float v = 0;
    int32_t rpm = 0;
    EXPECT_EQ(amHmReadVoltage(0, &v), 0);
    EXPECT_FLOAT_EQ(v, 12.0f);
    EXPECT_EQ(amHmReadVoltage(4, &v), 0);
    EXPECT_FLOAT_EQ(v, 3.3f);
    EXPECT_EQ(amHmReadFan(5, &rpm), 0);
    EXPECT_EQ(rpm, 2450);
    EXPECT_EQ(amHmReadFan(8, &rpm), 0);
    EXPECT_EQ(rpm, 0);
    EXPECT_EQ(amHmReadTemperature(9, &v), 0);
    EXPECT_FLOAT_EQ(v, 45.5f);
    EXPECT_EQ(amHmReadTemperature(11, &v), 0);
    EXPECT_FLOAT_EQ(v, -2.0f);
}

// A wrong channel or null pointer gives -2 and an unreadable sensor -3. The channels tried lie
// just outside each kind's range, such as 4 and 9 for fans.
TEST_F(AmHmTest, WrongChannelsMissingFilesAndJunk)
{
    sensors.write("in1_input", "abc\n");
    sensors.write("in2_input", "");
    float v = 0;
    int32_t rpm = 0;
    EXPECT_EQ(amHmReadVoltage(5, &v), -2);
    EXPECT_EQ(amHmReadVoltage(-1, &v), -2);
    EXPECT_EQ(amHmReadFan(4, &rpm), -2);
    EXPECT_EQ(amHmReadFan(9, &rpm), -2);
    EXPECT_EQ(amHmReadTemperature(8, &v), -2);
    EXPECT_EQ(amHmReadTemperature(12, &v), -2);
    EXPECT_EQ(amHmReadVoltage(0, nullptr), -2);
    EXPECT_EQ(amHmReadVoltage(0, &v), -3);  // no file
    EXPECT_EQ(amHmReadVoltage(1, &v), -3);  // not a number
    EXPECT_EQ(amHmReadVoltage(2, &v), -3);  // empty
    int32_t value = 0;
    EXPECT_EQ(readSensorInt("/etc/hostname", &value), -3);  // only the monitor's folder is served
    EXPECT_EQ(readSensorInt(AM_HM_DEVICE_DIR "../in0_input", &value), -3);
    // A line longer than 63 characters is cut; the number at its start still reads.
    sensors.write("in3_input", "5000" + std::string(100, ' ') + "7\n");
    EXPECT_EQ(amHmReadVoltage(3, &v), 0);
    EXPECT_FLOAT_EQ(v, 5.0f);
}

class AmMiscTest : public testenv::PlatformTest {};

// From 10.9 s to 12.1 s is 1200000 microseconds but only 1 whole second. Time running backwards
// gives -1. After 3000 s the microseconds no longer fit 32 bits and wrap, while the seconds stay
// correct.
TEST_F(AmMiscTest, TimerDifferences)
{
    struct Case {
        long s0, u0, s1, u1;
        int32_t usec, sec;
    };
    const Case cases[] = {
        {10, 900000, 12, 100000, 1200000, 1},
        {10, 100000, 12, 100000, 2000000, 2},
        {10, 100000, 10, 99999, -1, -1},
        {0, 0, 3000, 0, (int32_t)(3000u * 1000000u), 3000},  // wraps in 32 bits
    };
    for (const Case& c : cases) {
        struct timeval a = {c.s0, c.u0}, b = {c.s1, c.u1};
        EXPECT_EQ(amTimerDiffUsec(&a, &b), c.usec);
        EXPECT_EQ(amTimerDiffSec(&a, &b), c.sec);
    }
    struct timeval t = {};
    EXPECT_EQ(amTimerDiffUsec(nullptr, &t), -1);
    EXPECT_EQ(amTimerDiffSec(&t, nullptr), -1);
    EXPECT_EQ(amTimerGet(nullptr), nullptr);
    EXPECT_EQ(amTimerGet(&t), &t);
    // The test clock moves in steps of 1000 microseconds, so it stands one step past the time just
    // read.
    EXPECT_EQ((int64_t)t.tv_sec * 1000000 + t.tv_usec + 1000, testenv::SteppingClock::nowUs());
}

// Zero arguments select the defaults, a length of 125 ms and a tone value of 1591. The request
// packs the length into the upper 16 bits and the tone into the lower. The call returns after the
// tone has ended, and the console is closed again.
TEST_F(AmMiscTest, BeepRecordsTheToneAndWaitsItsLength)
{
    int64_t start = testenv::SteppingClock::nowUs();
    EXPECT_EQ(amBeepSound(0, 0), 0);
    EXPECT_GE(testenv::SteppingClock::nowUs() - start, 125000);
    EXPECT_EQ(amBeepSound(40, 1000), 0);
    auto requests = vhConsoleSimRequests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].request, 0x4B30u);
    EXPECT_EQ(requests[0].arg, 125u * 65536 + 1591);
    EXPECT_EQ(requests[1].arg, 40u * 65536 + 1000);
    EXPECT_EQ(vhConsoleSimOpenCount(), 0);
}

// Opening and the request itself can each fail. A failed request must still close the console,
// which the open count of 0 shows. At debug level 0 the result is still -1, but nothing is
// printed.
TEST_F(AmMiscTest, BeepFailures)
{
    amMiscDebugLevel = 1;
    vhConsoleSimFailOpen(1);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amBeepSound(0, 0), -1); }), "oepn error\n");
    vhConsoleSimFailOpen(0);
    vhConsoleSimFailRequest(1);
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amBeepSound(0, 0), -1); }), "ioctl error\n");
    EXPECT_EQ(vhConsoleSimOpenCount(), 0);
    amMiscDebugLevel = 0;
    EXPECT_EQ(captureStderr([] { EXPECT_EQ(amBeepSound(0, 0), -1); }), "");
    EXPECT_TRUE(vhConsoleSimRequests().empty());
}

}  // namespace
