// The gun speed-sensor pages over the simulated cabinet: the gauges of the
// check page, the maxima taken from the strongest shake, the defaults, the
// setting menu's cursor, and the stored maxima across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/jvs_flags.h"
#include "testmode/pages/tcl_gun_accel_menu.h"
#include "tests/testmode/testmode_cabinet_fixture.h"

namespace {

using tcltest::DrawCall;

// Drives the speed-sensor pages frame by frame: a test sets raw sensor words or buttons, runs
// frames, then reads back the recorded draw calls, the page's getters and the stored settings. A
// sensor word rests at 0x8000 and its distance from there, to either side, is the speed; the pages
// show that distance divided by 256 in hex, so 0x7000 appears as 70. frame() returns how many
// menus are open, which is how the tests see a page close. Buttons and sensors keep their setting
// until changed, so the order of set calls and frames matters.
const unsigned int kYellow = 0xFFFF00FFu;
const unsigned int kLightRed = 0xFF8080FFu;

class GunAccelPages : public tcltest::TestmodeCabinet {
protected:
    GunAccelAdjustValueType storedAccel(int p) const { return settings().gun[p].accel; }
    // The calls of a colour in the last frame.
    std::vector<DrawCall> rects(unsigned int colour) const
    {
        // Matches stay in drawing order, which the tests rely on when they index the result: on
        // the check page player 1's x and y gauges come before player 2's.
        std::vector<DrawCall> out;
        for (const DrawCall& c : driver.draw.calls)
            if (c.kind == DrawCall::RECT && c.colour == colour)
                out.push_back(c);
        return out;
    }
};

// ---------------------------------------------------------------------------
// Check page

TEST_F(GunAccelPages, CheckPageShowsLevelsOfBothPlayersAgainstTheStoredMaxima)
{
    TCL_GUN_ACCEL_CHECK_MENU page;
    open(&page);
    setSensors(0, 0x8000, 0x0000);
    setSensors(1, 0xFFFF, 0x8000);
    frame();
    EXPECT_EQ(textAt(8, 6), "P1 CONTROLLER SPEED");
    EXPECT_EQ(textAt(48, 6), "P2 CONTROLLER SPEED");
    EXPECT_EQ(textAt(11, 8), "CONTROLLER SPEED X");
    EXPECT_EQ(textAt(11, 13), "CONTROLLER SPEED Y");
    // Current levels under each gauge's end: 0x8000 at rest is 00, a
    // reading of 0 the full 80, 0xFFFF 7f.
    EXPECT_EQ(textAt(21, 10), "00");
    EXPECT_EQ(textAt(21, 15), "80");
    EXPECT_EQ(textAt(61, 10), "7f");
    EXPECT_EQ(textAt(61, 15), "00");
    // Stored default maxima 29952 and 28672 as levels 0x75 and 0x70.
    EXPECT_EQ(textAt(25, 9), "MAX");
    EXPECT_EQ(textAt(30, 9), "75");
    EXPECT_EQ(textAt(30, 14), "70");
    EXPECT_EQ(textAt(70, 9), "75");

    // Player 1's x gauge: frame from x 88 to 175 on row 9, the bar empty,
    // player 1's y gauge full (inner length 85).
    const std::vector<DrawCall> bars = rects(kLightRed);
    ASSERT_EQ(bars.size(), 4u);
    // An empty bar has both ends on the first pixel inside the frame, 88 + 1 = 89. The filled
    // length is 85 * level / 128 rounded down, so level 0x7f gives 84 and the bar ends at 408 + 84
    // + 1 = 493, one pixel short of full.
    EXPECT_EQ(bars[0].x0, 89);
    EXPECT_EQ(bars[0].y0, 146);
    EXPECT_EQ(bars[0].x1, 89);
    EXPECT_EQ(bars[0].y1, 159);
    EXPECT_EQ(bars[1].x1, 88 + 85 + 1);
    EXPECT_EQ(bars[2].x1, 408 + 84 + 1) << "0x7f of 0x80";

    EXPECT_EQ(textAt(40 - 18 / 2, 28), "PRESS TEST TO EXIT");
    pressTest();
    EXPECT_EQ(driver.test.GetMenuCount(), 0);
}

TEST_F(GunAccelPages, APeakFallsToTheCurrentLevelOnThe121stRenderAfterItsRise)
{
    TCL_GUN_ACCEL_CHECK_MENU page;
    open(&page);
    TCL_GUN_ACCEL_CHECK_SUBITEM& gauge = page.Player(0).Gauge(0);
    EXPECT_EQ(gauge.GetPeakLevel(), 0);
    setSensors(0, 0x4000, 0x8000);
    frame();  // the rise and its first render
    setSensors(0, 0x7000, 0x8000);
    frames(119);
    // The first render after the rise and these 119 make 120, so the peak of 0x40 still stands
    // although the current level is down to 0x10. The next frame is the 121st and drops it.
    EXPECT_EQ(gauge.GetPeakLevel(), 0x40);
    EXPECT_EQ(gauge.GetCurrentLevel(), 0x10);
    EXPECT_EQ(rects(kYellow)[0].x0, 88 + 85 * 0x40 / 128 + 1);
    frame();
    EXPECT_EQ(gauge.GetPeakLevel(), 0x10);
    frame();
    // The marker is checked one frame after the getter reported the fall. It moves from 88 + 42 +
    // 1 = 131 to 88 + 10 + 1 = 99.
    EXPECT_EQ(rects(kYellow)[0].x0, 88 + 85 * 0x10 / 128 + 1);

    // A higher level restarts the hold; a lower one leaves the peak.
    setSensors(0, 0x2000, 0x8000);
    // Level 0x60 is held for 60 frames before 0x80 replaces it. By the last check 161 frames have
    // passed since the first rise but only 101 since the second, so the peak survives only if the
    // second rise restarted the count.
    frames(60);
    setSensors(0, 0x0000, 0x8000);
    frame();
    setSensors(0, 0x7000, 0x8000);
    frames(100);
    EXPECT_EQ(gauge.GetPeakLevel(), 0x80);
}

// ---------------------------------------------------------------------------
// Adjustment

class GunAccelAdjustment : public GunAccelPages {
protected:
    // Shaken to distances 0x7000 (x) and then 0x2000 on both axes; TEST
    // takes the peaks and the 122 ticks of calculating run.
    void shakeAndCalculate()
    {
        // The page must already be open. The stronger x reading comes first, so a page that kept
        // the latest reading instead of the peak would end with 0x2000 on x.
        setSensors(0, 0x1000, 0x8000);
        frame();
        setSensors(0, 0x6000, 0xA000);
        frame();
        pressTest();
        EXPECT_EQ(page.GetState(), 1);
        EXPECT_TRUE(shows("NOW CALICULATING"));
        frames(118);
        pressTest();  // no effect while calculating
        EXPECT_EQ(page.GetState(), 1);
        frame();
        EXPECT_EQ(page.GetState(), 2);
    }
    // Made for player 1 and kept for the whole test, so opening it a second time shows whether
    // entering resets what the first visit left behind.
    TCL_GUN_ACCEL_ADJUSTMENT_MENU page{0};
};

TEST_F(GunAccelAdjustment, ShakingScreenShowsNowAndPeakLevelsThatOnlyGrow)
{
    open(&page);
    EXPECT_EQ(textAt(26, 7), "PLEASE SHAKE THE PLAYER1 CONTROLLER");
    EXPECT_EQ(textAt(30, 10), "CONTROLLER SPEED X");
    EXPECT_EQ(textAt(45, 12), "NOW");
    // Levels here are padded with a space to two places, unlike the check page, which pads with a
    // zero.
    EXPECT_EQ(textAt(50, 12), " 0");
    EXPECT_EQ(textAt(45, 13), "MAX");
    EXPECT_EQ(textAt(50, 13), " 0");
    EXPECT_EQ(textAt(30, 15), "CONTROLLER SPEED Y");
    EXPECT_EQ(textAt(40 - 22 / 2, 28), "PRESS TEST TO CONTINUE");

    setSensors(0, 0x1000, 0x7B00);  // distances 0x7000 and 0x500
    frame();
    setSensors(0, 0x6000, 0x8000);
    frame();
    EXPECT_EQ(textAt(50, 12), "20");
    EXPECT_EQ(textAt(50, 13), "70");
    EXPECT_EQ(textAt(50, 17), " 0");
    EXPECT_EQ(textAt(50, 18), " 5");
    // The request blinks: 30 ticks shown, 30 hidden.
    frames(27);
    // The frame drawn by open() counts as the first tick; two frames and these 27 make 30, the
    // last with the request shown.
    EXPECT_TRUE(shows("PLEASE SHAKE"));
    frame();
    EXPECT_FALSE(shows("PLEASE SHAKE"));
}

TEST_F(GunAccelAdjustment, TestTakesThePeaksAndTheConfirmingTestStoresThemNextTick)
{
    open(&page);
    shakeAndCalculate();
    EXPECT_EQ(textAt(26, 7), "PLAYER1 CONTROLLER SPEED CHECKING");
    EXPECT_EQ(textAt(40 - 19 / 2, 28), "SERVICE : TO CANCEL");
    EXPECT_EQ(textAt(31, 27), "TEST    : TO MEMORIZE");
    // A gauge writes its maximum 19 columns right of its own start, as on the check page, where
    // the gauge at column 11 has it at column 30. This gauge starts at column 33.
    EXPECT_EQ(textAt(30 + 3 + 19, 12), "70") << "the gauge's maximum is the new x peak";

    setTest(true);
    EXPECT_EQ(frame(), 1);
    // The confirming tick draws the word behind four spaces, 13 characters centred from column 34.
    // The tick that stores draws the bare word from column 36, so the two strings tell the ticks
    // apart.
    EXPECT_EQ(textAt(40 - 13 / 2, 12), "    COMPLETED");
    EXPECT_EQ(storedAccel(0).fullScale1, 29952) << "not yet";
    setTest(false);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(textAt(40 - 9 / 2, 12), "COMPLETED");
    EXPECT_EQ(storedAccel(0).fullScale1, 0x7000);
    EXPECT_EQ(storedAccel(0).fullScale2, 0x2000);
    EXPECT_EQ(storedAccel(1).fullScale1, 29952);
    EXPECT_EQ(config->settingsDirty, 1);
    EXPECT_EQ(frame(), 1);
    EXPECT_TRUE(driver.draw.calls.empty()) << "closing: nothing drawn";
    EXPECT_EQ(frame(), 0);
}

TEST_F(GunAccelAdjustment, ServiceWhileConfirmingClosesWithNothingStored)
{
    open(&page);
    shakeAndCalculate();
    setService(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(storedAccel(0).fullScale1, 29952);
    EXPECT_EQ(storedAccel(0).fullScale2, 28672);
    EXPECT_EQ(config->settingsDirty, 0);
    // Reopened, it starts over from the stored maxima.
    setService(false);
    // Without this the sensors would still be at 0x6000 and 0xA000 from the shake, and the first
    // tick would show a maximum of 20 instead of 0.
    setSensors(0, 0x8000, 0x8000);
    open(&page);
    EXPECT_EQ(page.GetState(), 0);
    EXPECT_EQ(textAt(50, 13), " 0");
}

// ---------------------------------------------------------------------------
// Defaults and the accessors

TEST_F(GunAccelPages, DefaultPageWritesOnTheTickAfterTestAndClosesOnTheNext)
{
    // Values unlike the defaults, so that a write, or the lack of one, can be seen.
    config->settings->gun[1].accel = {100, 200};
    TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU page(1);
    open(&page);
    EXPECT_TRUE(shows("PLAYER2 CONTROLLER SPEED DEFAULT ADJUSTMENT"));
    EXPECT_EQ(textAt(31, 27), "TEST    : TO SET DEFAULT");
    EXPECT_EQ(textAt(31, 28), "SERVICE : TO CANCEL");
    setTest(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(textAt(36, 12), "COMPLETED");
    GunAccelAdjustValueType v;
    GetGunAccelAdjustValue(&v, 1);
    EXPECT_EQ(v.fullScale1, 100);
    EXPECT_EQ(frame(), 1);
    GetGunAccelAdjustValue(&v, 1);
    EXPECT_EQ(v.fullScale1, 29952);
    EXPECT_EQ(v.fullScale2, 28672);
    EXPECT_EQ(config->settingsDirty, 1);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
}

TEST_F(GunAccelPages, DefaultPageClosesOnServiceWithoutWriting)
{
    config->settings->gun[0].accel = {100, 200};
    TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU page(0);
    open(&page);
    setService(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_EQ(storedAccel(0).fullScale1, 100);
    EXPECT_EQ(config->settingsDirty, 0);
}

TEST_F(GunAccelPages, AccessorsByPlayer)
{
    config->settings->gun[0].accel = {1, 2};
    config->settings->gun[1].accel = {3, 4};
    SetGunAccelDefault(7);  // any player but 0 is player 2
    GunAccelAdjustValueType v;
    GetGunAccelAdjustValue(&v, 0);
    EXPECT_EQ(v.fullScale1, 1);
    // -1 reads player 2 too, and finds the defaults that replaced {3, 4}. GetRawGunAccel below is
    // stricter: a player of 2 leaves the output as it was.
    GetGunAccelAdjustValue(&v, -1);
    EXPECT_EQ(v.fullScale1, 29952);
    EXPECT_EQ(v.fullScale2, 28672);

    setSensors(1, 0x8100, 0x7000);
    // No frame runs in this test, so the new readings have to be brought in by hand before they
    // are read.
    exchange();
    unsigned short d[2] = {7, 7};
    GetRawGunAccel(d, 1);
    EXPECT_EQ(d[0], 0x100);
    EXPECT_EQ(d[1], 0x1000);
    d[0] = d[1] = 7;
    GetRawGunAccel(d, 2);
    EXPECT_EQ(d[0], 7);
    // This switch is global, so it is set back to 1 before the test ends; the tests that follow
    // depend on it.
    bEnableJvs = 0;
    GetRawGunAccel(d, 1);
    EXPECT_EQ(d[0], 7) << "no node record without JVS";
    bEnableJvs = 1;
}

// ---------------------------------------------------------------------------
// The setting menu

TEST_F(GunAccelPages, SettingMenuStartsOnExitAtEveryEntryAndServiceWrapsToTheFirstLink)
{
    TCL_GUN_ACCEL_SETTING_MENU menu;
    open(&menu);
    frame();
    EXPECT_EQ(driver.draw.findText("EXIT")->shown.substr(0, 2), "->");
    EXPECT_EQ(driver.draw.findText("EXIT")->cell.y, 13);
    const char* links[] = {"CONTROLLER SPEED CHECK", "PLAYER1 CONTROLLER SPEED ADJUSTMENT",
                           "PLAYER1 CONTROLLER SPEED DEFAULT ADJUSTMENT", "PLAYER2 CONTROLLER SPEED ADJUSTMENT",
                           "PLAYER2 CONTROLLER SPEED DEFAULT ADJUSTMENT"};
    for (int i = 0; i < 5; i++) {
        // The two leading spaces are part of the search, so each link is found only while the
        // cursor is elsewhere. The links fill rows 4 to 8 and EXIT follows on row 13.
        ASSERT_NE(driver.draw.findText(std::string("  ") + links[i]), nullptr) << links[i];
        EXPECT_EQ(driver.draw.findText(std::string("  ") + links[i])->cell.y, 4 + i);
    }
    EXPECT_EQ(driver.draw.findText("SELECT WITH SERVICE AND PRESS TEST")->cell.y, 28);

    pressService();
    EXPECT_NE(driver.draw.findText("->CONTROLLER SPEED CHECK"), nullptr);
    // The check page and back: the cursor stays.
    pressTest();
    EXPECT_TRUE(shows("PRESS TEST TO EXIT"));
    pressTest();
    frame();
    EXPECT_NE(driver.draw.findText("->CONTROLLER SPEED CHECK"), nullptr);
    // Closed and entered again: EXIT again.
    for (int i = 0; i < 5; i++)
        pressService();
    // Five presses have moved the cursor from the first link through the other four to EXIT, so
    // this TEST closes the menu.
    pressTest();
    EXPECT_EQ(driver.test.GetMenuCount(), 0);
    open(&menu);
    frame();
    EXPECT_EQ(driver.draw.findText("EXIT")->shown.substr(0, 2), "->");
}

// ---------------------------------------------------------------------------
// Across a restart

TEST_F(GunAccelPages, StoredMaximaSurviveARestart)
{
    TCL_GUN_ACCEL_ADJUSTMENT_MENU page(1);
    open(&page);
    setSensors(1, 0x2000, 0xC000);  // distances 0x6000 and 0x4000
    frame();
    setSensors(1, 0x8000, 0x8000);
    pressTest();
    frames(122);
    setTest(true);
    // One frame confirms, the next stores, and the third is the closing one.
    frames(3);
    ASSERT_EQ(storedAccel(1).fullScale1, 0x6000);
    float a0, b0;
    GetAdjstGunAccel(&a0, &b0, 0x8000 + 0x5000, 0x8000 - 0x3000, &config->settings->gun[1].accel);

    runSettingsWriter();
    // Copied before powerOn() replaces config. The range is given in byte offsets into the
    // settings, so a change of their layout needs new numbers here.
    std::vector<uint8_t> bytes((const uint8_t*)config->settings + 50, (const uint8_t*)config->settings + 54);
    config = powerOn();
    EXPECT_EQ(std::vector<uint8_t>((const uint8_t*)config->settings + 50, (const uint8_t*)config->settings + 54),
              bytes);
    GunAccelAdjustValueType v;
    GetGunAccelAdjustValue(&v, 1);
    EXPECT_EQ(v.fullScale1, 0x6000);
    EXPECT_EQ(v.fullScale2, 0x4000);
    float a1, b1;
    GetAdjstGunAccel(&a1, &b1, 0x8000 + 0x5000, 0x8000 - 0x3000, &v);
    EXPECT_EQ(a1, a0);
    EXPECT_EQ(b1, b0);
    // Rules out that the two results match merely because both are zero.
    EXPECT_GT(a1, 0.0f);
}

}  // namespace
