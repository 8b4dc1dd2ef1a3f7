/*
 * Checks the start-up, shutdown and diagnostic text of the cabinet library against a simulated
 * baseboard and simulated I/O ports. The fixture tests drive amLibInit and amLibExit, then read
 * the results from the global amLibContext, the simulators' state and the captured stderr. Because
 * that state is global, the fixture resets it around each test. The remaining tests need no
 * simulated hardware and cover hex dumps, version strings and the debug-level gate.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "cabinet/baseboard/bc_cmd.h"
#include "cabinet/baseboard/bc_cmd_old.h"
#include "cabinet/baseboard/bc_shm.h"
#include "cabinet/platform/am_lib.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/portio/vh_portio.h"

namespace {

class AmLibTest : public testenv::BaseboardTest {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        vhPortReset();
        amLibDebugLevel = 0;
    }
    // amLibExit runs first, while the simulated ports and baseboard still exist. It also follows
    // tests that already called it or whose init failed, so it has to tolerate both.
    void TearDown() override
    {
        amLibExit();
        amLibDebugLevel = 0;
        vhPortReset();
        BaseboardTest::TearDown();
    }
    // Runs amLibInit with stderr captured.
    int init(const AM_LIB_INIT_PARAM* options, std::string* err)
    {
        // GoogleTest allows one stderr capture at a time, so callers must not have another one
        // running.
        testing::internal::CaptureStderr();
        int r = amLibInit(options);
        *err = testing::internal::GetCapturedStderr();
        return r;
    }
};

TEST_F(AmLibTest, PortPermissionOnly)
{
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    // With all three options zero, init still raises the port level to 3 but leaves the bridge
    // unread and the channel closed.
    const AM_LIB_INIT_PARAM options = {0, 0, 0};
    std::string err;
    EXPECT_EQ(init(&options, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(amLibContext.initialised, 1);
    EXPECT_EQ(amLibContext.bridgeConfigRead, 0);
    EXPECT_EQ(amLibContext.portBase1, 0);
    EXPECT_EQ(vhPortLevel(), 3);
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(lbbSimIsOpen(), 0);
}

TEST_F(AmLibTest, FullOpeningReadsTheBridgeAndOpensTheBaseboard)
{
    uint8_t config[256] = {};
    // The port bases are stored low byte first with bit 0 set: 0x35, 0x12 reads as 0x1235 and is
    // expected as 0x1234. Likewise 0x01, 0x0A gives 0x0A01 and then 0x0A00.
    config[0x58] = 0x35;
    config[0x59] = 0x12;
    config[0x40] = 0x01;
    config[0x41] = 0x0A;
    vhPortSetBridgeConfig(config);
    std::string err;
    // Null options select the full opening, unlike a struct of zeros.
    EXPECT_EQ(init(nullptr, &err), 0);
    EXPECT_EQ(err, "");
    EXPECT_EQ(amLibContext.bridgeConfigRead, 1);
    EXPECT_EQ(amLibContext.portBase1, 0x1234);
    EXPECT_EQ(amLibContext.portBase2, 0x0A00);
    EXPECT_EQ(amLibIsBasebdAvailable(), 1);
    EXPECT_EQ(lbbSimIsOpen(), 1);
    amLibExit();
    EXPECT_EQ(amLibIsBasebdAvailable(), 0);
    EXPECT_EQ(lbbSimIsOpen(), 0);
    EXPECT_EQ(vhPortLevel(), 0);
    EXPECT_EQ(amLibContext.initialised, 0);
    EXPECT_EQ(vhPortFaults(), 0u);
}

TEST_F(AmLibTest, RefusedPortPermission)
{
    vhPortRefuseIopl(1);
    // There is no amLibExit between passes, so the second init runs with initialised already 1 and
    // must still try the port permission again and fail.
    for (int level : {0, 1}) {
        amLibDebugLevel = level;
        std::string err;
        EXPECT_EQ(init(nullptr, &err), -1);
        EXPECT_EQ(err, level ? "amLibInit: iopl ng.\n" : "");
        EXPECT_EQ(amLibContext.initialised, 1);
        EXPECT_EQ(amLibContext.bridgeConfigRead, 0);
        EXPECT_EQ(amLibIsBasebdAvailable(), 0);
        EXPECT_EQ(lbbSimIsOpen(), 0);
    }
}

TEST_F(AmLibTest, MissingBridgeAndFailingChannelAreReportedAndPassed)
{
    vhPortSetBridgeConfig(nullptr);
    // The failure stays in force for both passes. Neither it nor the absent bridge changes the
    // return value of 0; callers learn of the closed channel through amLibIsBasebdAvailable.
    lbbSimFailRequest(LBB_SIM_OPEN, 0, -1);
    for (int level : {0, 2}) {
        amLibDebugLevel = level;
        std::string err;
        EXPECT_EQ(init(nullptr, &err), 0);
        EXPECT_EQ(err, level ? "amLibInit: cannot open /proc/bus/pci/00/1f.0\namLibInit: bcLibInit ng.\n" : "");
        EXPECT_EQ(amLibContext.bridgeConfigRead, 0);
        EXPECT_EQ(amLibContext.portBase1, 0);
        EXPECT_EQ(amLibIsBasebdAvailable(), 0);
        amLibExit();
    }
    // The channel still opens when only the bridge is missing.
    lbbSimFailRequest(LBB_SIM_OPEN, 0, 0);
    std::string err;
    EXPECT_EQ(init(nullptr, &err), 0);
    EXPECT_EQ(amLibIsBasebdAvailable(), 1);
}

TEST(AmDebugDump, LinesOfSixteen)
{
    uint8_t bytes[20];
    for (int i = 0; i < 20; i++)
        bytes[i] = (uint8_t)(i * 17);
    testing::internal::CaptureStderr();
    // The heading is a printf format, so %% prints as one percent sign. Byte 16 is 272, which the
    // cast cuts to 0x10 at the start of the second line.
    amDebugDump("dump of %%20\n", bytes, 20);
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_EQ(out,
              "dump of %20\n"
              "  00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \n"
              "  10 21 32 43 \n");
    testing::internal::CaptureStderr();
    amDebugDumpEx("", "%04X: ", 0x100, bytes, 16);
    // A zero length prints no line at all, not even the address label.
    amDebugDumpEx("", "%04X: ", 0, bytes, 0);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "0100: 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \n");
}

TEST(AmVersionText, EveryModuleWithItsVersion)
{
    struct {
        const char* text;
        const char* head;
    } cases[] = {
        {amBackupVersion, "\namBackup Ver.0.05 Build:"},  {amChunkDataVersion, "\namChunkData Ver.0.24 Build:"},
        {amCreditVersion, "\namCredit Ver.0.20 Build:"},  {amDipswVersion, "\namDipsw Ver.0.03 Build:"},
        {amDiskVersion, "\namDisk Ver.0.12 Build:"},      {amEepromVersion, "\namEeprom Ver.0.04 Build:"},
        {amHmVersion, "\namHm Ver.0.12 Build:"},          {amJvsVersion, "\namJvs Ver.0.46 Build:"},
        {amLibVersion, "\namLib Ver.0.02 Build:"},        {amMiscVersion, "\namMisc Ver.0.03 Build:"},
        {amOsinfoVersion, "\namOsinfo Ver.0.30 Build:"},  {amSysDataVersion, "\namSysData Ver.0.06 Build:"},
        {bcCmdVersion, "\nbcCmd Ver.0.27 Build:"},        {bcLibVersion, "\nbcLib Ver.0.42 Build:"},
        {bcShmVersion, "\nbcShm Ver.0.20 Build:"},        {bcCmdOldVersion, "\nbcCmdOld Ver.0.18 Build:"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ASSERT_EQ(text.compare(0, strlen(c.head), c.head), 0) << text;
        // The build date and time: "Mmm dd yyyy hh:mm:ss", then the newline.
        std::string stamp = text.substr(strlen(c.head));
        // The date takes 11 characters, the space 1, the time 8 and the newline 1, making 21.
        // Asserting this first keeps the indexing below in range.
        ASSERT_EQ(stamp.size(), 21u) << text;
        EXPECT_EQ(stamp[11], ' ');
        EXPECT_EQ(stamp[14], ':');
        EXPECT_EQ(stamp.back(), '\n');
    }
}

TEST(AmDebugLevels, StartAtZeroAndGateMessages)
{
    const int32_t* levels[] = {&amBackupDebugLevel, &amChunkDataDebugLevel, &amCreditDebugLevel,
                               &amDipswDebugLevel,  &amDiskDebugLevel,      &amEepromDebugLevel,
                               &amHwmonitorDebugLevel, &amJvsDebugLevel,    &amLibDebugLevel,
                               &amMiscDebugLevel,   &amOsinfoDebugLevel,    &amSysDataDebugLevel};
    // This relies on the fixture putting amLibDebugLevel back to 0 when both run in one process.
    for (const int32_t* l : levels)
        EXPECT_EQ(*l, 0);
    testing::internal::CaptureStderr();
    // Only a level above zero prints; zero and negative levels stay silent.
    amDebugPrint(0, "a %d\n", 1);
    amDebugPrint(-1, "b %d\n", 2);
    amDebugPrint(1, "c %d\n", 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "c 3\n");
}

}  // namespace
