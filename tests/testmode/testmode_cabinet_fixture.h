// The game's test pages over the simulated cabinet: the JVS arcade server
// over one simulated I/O node with the JVS manager switched on, a settings
// store loaded from the state folder as at power-on, and a menu root with a
// recording drawing object and the data bundle, run frame by frame as the
// game's test task runs it: the JVS exchange, one tick with TEST and SERVICE
// as raw bits, the render, then the JVS manager's output service.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "cabinet/platform/am_lib.h"
#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_data.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/testmode/tcl_fixture.h"
#include "varenholt/portio/vh_portio.h"

namespace tcltest {

class TestmodeCabinet : public guntest::JvsGunTest {
protected:
    void SetUp() override
    {
        JvsGunTest::SetUp();
        if (HasFatalFailure())
            return;
        IzTimerInitialize(nullptr);
        clockUs() = 10000000;
        AppClockSetSource(&now, nullptr);
        config = powerOn();
        // Players idle: no buttons, guns at the centre, sensors at rest.
        for (int p = 0; p < 2; p++)
            setPlayer(p, 0);
        exchange();
    }
    void TearDown() override
    {
        pConfigMgr = nullptr;
        config.reset();
        AppClockSetSource(nullptr, nullptr);
        JvsGunTest::TearDown();
    }

    // A settings store on a 640 x 480 screen read from the backup devices,
    // published in pConfigMgr.
    std::unique_ptr<CConfigMgr> powerOn()
    {
        auto store = std::make_unique<CConfigMgr>();
        store->Init(640, 480);
        pConfigMgr = store.get();
        guntest::quietly([&] { store->DeviceStart(); });
        return store;
    }
    // The settings writer's periodic run, a little later.
    void runSettingsWriter()
    {
        clockUs() += 100000;
        config->ExecServer();
    }

    // One frame; the root's page count after the tick.
    int frame()
    {
        const int count = pageFrame();
        jvsMgr.ExecServer();
        jvsMgr.JvspReqGeneralOutput1();
        return count;
    }
    // The exchange, the tick and the render, without the output service.
    int pageFrame()
    {
        exchange();
        unsigned int raw = 0;
        const int sys = GetSwSysOn();
        if (sys & TCL_SWSYS_TEST)
            raw |= TCL_RAW_TEST;
        if (sys & TCL_SWSYS_SERVICE)
            raw |= TCL_RAW_SERVICE;
        return driver.frame(raw);
    }
    int frames(int n)
    {
        int count = driver.test.GetMenuCount();
        for (int i = 0; i < n; i++)
            count = frame();
        return count;
    }

public:
    // Cabinet inputs, carried by the next exchange.
    void setPlayer(int p, uint8_t firstByte, uint16_t x = 32768, uint16_t y = 32768)
    {
        node().SetSwitch(p, 0, firstByte);
        node().SetSwitch(p, 1, 0);
        node().SetGun(p, x, y);
    }
    void setTest(bool held) { node().SetSystemSwitches(held ? 0x80 : 0); }
    // DIP switches 1 (bit 0) and 2 (bit 1) of the main board, active low on
    // the bridge's input port.
    void setDip(uint8_t bits)
    {
        uint32_t port = 0xFFFFFFFFu;
        if (bits & 1)
            port &= ~(1u << 2);
        if (bits & 2)
            port &= ~(1u << 3);
        vhPortSet(uint16_t(amLibContext.portBase1 + 0x38), port);
    }
    // Player 1's SERVICE switch.
    void setService(bool held) { node().SetButton(0, 0, 0x40, held); }
    void setSensors(int p, uint16_t x, uint16_t y) { node().SetGunAccel(p, x, y); }

protected:
    // The page pushed on the root and its enter frame run.
    int open(TCL_MENU* page)
    {
        driver.test.AddMenu(page);
        return frame();
    }
    // A switch pressed for one frame and released for the next.
    void pressTest()
    {
        setTest(true);
        frame();
        setTest(false);
        frame();
    }
    void pressService()
    {
        setService(true);
        frame();
        setService(false);
        frame();
    }
    // The shown text drawn at the cell in the last frame, "" when none.
    std::string textAt(int column, int row) const
    {
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::TEXT_CELL && c.cell.x == column && c.cell.y == row)
                return c.shown;
        return "";
    }
    bool shows(const std::string& part) const { return driver.draw.findText(part) != nullptr; }

    const ConfigSettingsData& settings() const { return *config->settings; }

    std::unique_ptr<CConfigMgr> config;
    PageDriver driver;
    TCL_DATA bundle;

private:
    static uint64_t& clockUs()
    {
        static uint64_t us = 0;
        return us;
    }
    static IzTimerCount now() { return clockUs(); }
};

}  // namespace tcltest
