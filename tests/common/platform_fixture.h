// Test fixture of the platform library's device modules: the baseboard
// fixture's fresh simulation and temporary state folder, with the simulated
// EEPROM, ports, console and sensor folder reset, the library's timers on the
// fixture's stepping clock, and every debug level at 0.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cabinet/platform/am_backup.h"
#include "cabinet/platform/am_eeprom.h"
#include "cabinet/platform/am_lib.h"
#include "cabinet/platform/am_misc.h"
#include "tests/common/baseboard_fixture.h"
#include "varenholt/console/vh_console.h"
#include "varenholt/hwmon/vh_hwmon.h"
#include "varenholt/i2c/vh_i2c_sim.h"
#include "varenholt/lbb/lbb.h"
#include "varenholt/portio/vh_portio.h"
#include "varenholt/state/vh_state.h"

namespace testenv {

class PlatformTest : public BaseboardTest {
protected:
    void SetUp() override
    {
        BaseboardTest::SetUp();
        vhI2cSimReset();
        vhPortReset();
        vhConsoleSimReset();
        vhStateSetHook(nullptr);
        amTimerSetClock(&SteppingClock::read);
        amBackupDebugLevel = 0;
        amEepromDebugLevel = 0;
        amMiscDebugLevel = 0;
    }
    void TearDown() override
    {
        amBackupExit();
        amEepromExit();
        amLibExit();
        vhStateSetHook(nullptr);
        vhHwmonSetFolder(nullptr);
        amTimerSetClock(nullptr);
        amBackupDebugLevel = 0;
        amEepromDebugLevel = 0;
        amMiscDebugLevel = 0;
        vhI2cSimReset();
        vhConsoleSimReset();
        vhPortReset();
        BaseboardTest::TearDown();
    }
    // Opens the EEPROM over the simulated adapter.
    void openEeprom() { ASSERT_EQ(amEepromInit(), 0); }
    // Opens the platform library with the baseboard (its backup memory).
    void openBaseboard()
    {
        ASSERT_EQ(amLibInit(nullptr), 0);
        ASSERT_EQ(amLibIsBasebdAvailable(), 1);
    }
    static std::vector<uint8_t> eepromImage()
    {
        std::vector<uint8_t> image(VH_I2C_SIM_EEPROM_SIZE);
        EXPECT_EQ(vhI2cSimPeek(0, image.data(), image.size()), 1);
        return image;
    }
    static std::vector<uint8_t> sramImage()
    {
        std::vector<uint8_t> image(LBB_SIM_DEFAULT_SRAM_SIZE);
        EXPECT_EQ(lbbSimSramPeek(0, image.data(), image.size()), 1);
        return image;
    }
    // The transfers the device acknowledged.
    static std::vector<VhI2cTransfer> acknowledged()
    {
        std::vector<VhI2cTransfer> out;
        for (const VhI2cTransfer& t : vhI2cSimLog())
            if (t.ok)
                out.push_back(t);
        return out;
    }
};

// Runs f with standard error captured and returns what it wrote.
template <typename F>
std::string captureStderr(F f)
{
    testing::internal::CaptureStderr();
    f();
    return testing::internal::GetCapturedStderr();
}

}  // namespace testenv
