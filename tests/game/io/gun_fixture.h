// Test stand-ins for the gun manager and the developer tasks: the game's
// links (demonstration counter, game-manager event state,
// render-layer restore, mouse record and pad clients) answered from fields a
// test sets; a settings manager on a 640 x 480 screen; a pad server whose
// joystick devices lie in an empty temporary folder; and the JVS arcade
// server over the simulated board with the JVS manager switched on.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <memory>

#include "cabinet/input/iz_pad.h"
#include "cabinet/platform/am_jvs.h"
#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/platform_fixture.h"
#include "tests/common/test_env.h"
#include "tests/game/io/jvs_host_double.h"
#include "varenholt/jvs/vh_jvs.h"

namespace guntest {

// Installed while it lives; a member set to its "absent" value makes the
// link answer as the game would without that part.
class GameLinksDouble {
public:
    GameLinksDouble()
    {
        current() = this;
        links_ = {&demoCounterLink, &gameEventLink, &restoreLink, &mouseLink, &padLink};
        GunMgrGame = &links_;
    }
    ~GameLinksDouble()
    {
        GunMgrGame = &GunMgrGameReal;
        current() = nullptr;
    }

    // A set whose every member is absent: the gun manager as without the
    // rest of the game.
    static const GunMgrGameLinks* none()
    {
        static const GunMgrGameLinks empty = {};
        return &empty;
    }

    int demoCounter = -1;  // -1: no demonstration screen
    int gameEvent = 0;
    int restores = 0;
    GunMgrMouse mouse = {0.0f, 0.0f, 0, 0};
    IzPad* pads[2] = {nullptr, nullptr};

private:
    static GameLinksDouble*& current()
    {
        static GameLinksDouble* self = nullptr;
        return self;
    }
    static int demoCounterLink() { return current()->demoCounter; }
    static int gameEventLink() { return current()->gameEvent; }
    static void restoreLink() { current()->restores++; }
    static void mouseLink(GunMgrMouse* out) { *out = current()->mouse; }
    static IzPad* padLink(int port) { return port == 0 || port == 1 ? current()->pads[port] : nullptr; }

    GunMgrGameLinks links_;
};

// A settings manager with the region-0 defaults on a width x height screen,
// published in pConfigMgr while it lives.
class ConfigScope {
public:
    explicit ConfigScope(unsigned width = 640, unsigned height = 480) : config_(new CConfigMgr())
    {
        config_->Init(width, height);
        pConfigMgr = config_.get();
    }
    ~ConfigScope() { pConfigMgr = nullptr; }
    CConfigMgr& operator*() { return *config_; }
    CConfigMgr* operator->() { return config_.get(); }

private:
    std::unique_ptr<CConfigMgr> config_;
};

// A pad server with no joystick behind it; its clients' key words and
// analog values are set by the tests.
class PadServerScope {
public:
    PadServerScope()
    {
        _IzPadSetDevicePrefix((dir_.path() + "/js").c_str());
        IzPadServerInitLibrary();
        ok = IzPadServerInit() == 1;
    }
    ~PadServerScope()
    {
        if (IzPadServerGetCurrent())
            IzPadServerFinish();
        _IzPadSetDevicePrefix(nullptr);
    }
    bool ok = false;

private:
    testenv::TempDir dir_;
};

inline void noSleep(uint32_t) {}

// Runs fn with standard output sent to /dev/null: the server's start-up
// reports are checked by its own tests.
template <typename Fn>
void quietly(Fn fn)
{
    fflush(stdout);
    int saved = dup(1);
    int null = open("/dev/null", O_WRONLY);
    if (saved >= 0 && null >= 0)
        dup2(null, 1);
    fn();
    fflush(stdout);
    if (saved >= 0) {
        dup2(saved, 1);
        close(saved);
    }
    if (null >= 0)
        close(null);
}

// The arcade server over one simulated JVS node, with the JVS manager's
// flags on so that it hands out node record 0.
class JvsGunTest : public testenv::PlatformTest {
protected:
    void SetUp() override
    {
        PlatformTest::SetUp();
        amJvsSetSleep(noSleep);
        chain = std::make_unique<VhJvsChain>(1);
        chain->Install();
        int init = -1;
        quietly([&] {
            IzArcadeServerStart();
            init = IzArcadeServerInitialize();
        });
        ASSERT_EQ(init, 0);
        savedJvsMgr = pJvsMgr;
        pJvsMgr = &jvsMgr;
        bHaveJvs = 1;
        bEnableJvs = 1;
        // Idle guns: aim at the centre, both swing axes at rest.
        for (int p = 0; p < 2; p++) {
            node().SetGun(p, 32768, 32768);
            node().SetGunAccel(p, 32768, 32768);
        }
        // The first exchange answers the enumeration's request.
        exchange();
    }
    void TearDown() override
    {
        bHaveJvs = 0;
        bEnableJvs = 0;
        pJvsMgr = savedJvsMgr;
        quietly([] { IzArcadeServerFinish(); });
        amJvsSetSleep(nullptr);
        chain.reset();
        PlatformTest::TearDown();
    }
    // One JVS exchange: the request goes out and its answer comes in.
    void exchange()
    {
        IzArcadeServerExecute();
        IzArcadeServerIdleExecute();
    }
    VhJvsNode& node() { return chain->Node(0); }

    std::unique_ptr<VhJvsChain> chain;
    CJvsMgr jvsMgr;
    CJvsMgr* savedJvsMgr = nullptr;
};

// The simulated cabinet as a member of another fixture, which starts and
// stops it around its own set-up.
class CabinetGuns : public JvsGunTest {
public:
    void Start() { SetUp(); }
    void Stop() { TearDown(); }
    void TestBody() override {}
    using JvsGunTest::exchange;
    using JvsGunTest::node;

    // Gun p at the raw reading (x, y) with the trigger and the off-screen
    // sensor as given; the next exchange carries it.
    void Aim(int p, uint16_t x, uint16_t y, bool trigger, bool offScreen = false)
    {
        uint8_t sw = trigger ? VH_JVS_TRIGGER : 0;
        if (offScreen)
            sw |= VH_JVS_OFFSCREEN;
        node().SetGun(p, x, y);
        node().SetSwitch(p, 0, sw);
        node().SetSwitch(p, 1, 0);
    }
    // The raw reading of one axis (0 x, 1 y) that the gun manager turns into
    // the byte target, found by bisection over its calibrated, monotonic
    // mapping (the other axis at rest, the trigger released).
    uint16_t RawFor(CGunMgr* gun, int p, int axis, int target)
    {
        auto value = [&](uint16_t r) {
            Aim(p, axis == 0 ? r : 32768, axis == 0 ? 32768 : r, false);
            exchange();
            gun->Main();
            return int(axis == 0 ? gun->input[p].x : gun->input[p].y);
        };
        const bool rising = value(60000) > value(5000);
        uint32_t lo = 0, hi = 65535;
        while (lo < hi) {
            const uint32_t mid = (lo + hi) / 2;
            const int v = value(uint16_t(mid));
            if ((rising && v < target) || (!rising && v > target))
                lo = mid + 1;
            else
                hi = mid;
        }
        return uint16_t(lo);
    }
    // Raw aim of gun p at the screen pixel (x, y) of 640 x 480.
    void RawAt(CGunMgr* gun, int p, float x, float y, uint16_t* rx, uint16_t* ry)
    {
        *rx = RawFor(gun, p, 0, int(std::lround(x / 640.0f * 255.0f)));
        *ry = RawFor(gun, p, 1, int(std::lround(y / 480.0f * 255.0f)));
    }
};

// A fixture Base with the simulated cabinet started before Base's set-up
// and stopped after its tear-down.
template <class Base>
class CabinetFixture : public Base {
protected:
    void SetUp() override
    {
        cabinet_.Start();
        if (this->HasFatalFailure())
            return;
        started_ = true;
        Base::SetUp();
    }
    void TearDown() override
    {
        if (!started_)
            return;
        Base::TearDown();
        cabinet_.Stop();
    }

    CabinetGuns cabinet_;
    bool started_ = false;
};

}  // namespace guntest
