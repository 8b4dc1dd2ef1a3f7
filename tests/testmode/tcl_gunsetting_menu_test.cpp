// The gun calibration pages over the simulated cabinet: the aim cross of the
// mark check, the three-shot calibration and its checking state, the default
// calibration, and the stored calibration across a restart.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/jvs_flags.h"
#include "testmode/pages/tcl_gunsetting_menu.h"
#include "tests/testmode/testmode_cabinet_fixture.h"

namespace {

using tcltest::DrawCall;

// Plays the calibration pages through simulated guns: a test sets a gun's raw reading and
// switches, runs frames, and checks the lines and text drawn, the page's step and state, and the
// stored calibration. Player 1's cross is blue and player 2's red, which is how the drawing is
// told apart. A calibration holds the raw readings for the least corner, the centre and the
// greatest corner, and the centre reading lands at pixel (321, 240). Most changes take a frame or
// two to show: a page asks to close in one frame and leaves the count that frame() returns in the
// next.
const unsigned int kBlue = 0x0000FFFFu;
const unsigned int kRed = 0xFF0000FFu;

// Compares all six readings exactly, since shots and defaults are expected to be stored without
// rounding.
bool sameAdjust(const GunAdjustSaveValueType& a, const GunAdjustSaveValueType& b)
{
    return a.minX == b.minX && a.minY == b.minY && a.centerX == b.centerX && a.centerY == b.centerY &&
           a.maxX == b.maxX && a.maxY == b.maxY;
}

class GunPages : public tcltest::TestmodeCabinet {
protected:
    // A cross counts as found only when both of its lines were drawn; otherwise the position stays
    // at 0, 0, so check found before trusting x and y.
    struct Cross {
        bool found = false;
        int x = 0, y = 0;
        bool shaped = false;  // 5 character widths across, 3 heights up and down
    };
    // The cross drawn in colour in the last frame.
    Cross cross(unsigned int colour) const
    {
        const DrawCall* h = nullptr;
        const DrawCall* v = nullptr;
        for (const DrawCall& c : driver.draw.calls) {
            if (c.kind != DrawCall::LINE || c.colour != colour)
                continue;
            // The first level line and the first upright line of the colour are taken, and later
            // ones ignored.
            if (c.y0 == c.y1 && !h)
                h = &c;
            else if (c.x0 == c.x1 && !v)
                v = &c;
        }
        Cross out;
        if (!h || !v)
            return out;
        out.found = true;
        // The centre comes from the line that is constant in each direction: x from the upright
        // one, y from the level one. For (321, 240) the arms must run from x 281 to 361 and from y
        // 192 to 288.
        out.x = v->x0;
        out.y = h->y0;
        out.shaped = h->x0 == out.x - 40 && h->x1 == out.x + 40 && v->y0 == out.y - 48 && v->y1 == out.y + 48;
        return out;
    }
    // A trigger pull: down for one frame, up for the next.
    void shoot(int p, uint16_t x, uint16_t y)
    {
        // 0x02 is the trigger bit. The aim is the same in both frames, and the release matters: a
        // page takes one shot per pull, so the next call needs to start from a trigger that was
        // up.
        setPlayer(p, 0x02, x, y);
        frame();
        setPlayer(p, 0, x, y);
        frame();
    }
    const GunAdjustSaveValueType& stored(int p) const { return settings().gun[p].position; }
};

// ---------------------------------------------------------------------------
// Mark check

struct MarkRow {
    // The raw reading of one gun and the pixel where its cross is expected.
    int player;
    uint16_t x, y;
    int px, py;
};

class GunMarkPoints : public GunPages, public ::testing::WithParamInterface<MarkRow> {};

TEST_P(GunMarkPoints, CrossWhereTheDefaultCalibrationPutsTheReading)
{
    const MarkRow& row = GetParam();
    TCL_GUN_MARK_MENU page;
    open(&page);
    setPlayer(row.player, 0, row.x, row.y);
    frame();
    Cross c = cross(row.player ? kRed : kBlue);
    ASSERT_TRUE(c.found);
    EXPECT_EQ(c.x, row.px);
    EXPECT_EQ(c.y, row.py);
    EXPECT_TRUE(c.shaped);
    EXPECT_FALSE(shows("OUT OF SCREEN"));
}

// The default calibration's corners, 3072 and 62464, land inside the screen at (30, 32) and (612,
// 451), so readings somewhat outside them still give a cross. On x, 65433 is the last such
// reading, at pixel 640; 65434 is among the off-screen cases below.
INSTANTIATE_TEST_SUITE_P(At640x480, GunMarkPoints,
                         ::testing::Values(MarkRow{0, 32768, 32768, 321, 240}, MarkRow{0, 3072, 3072, 30, 32},
                                           MarkRow{0, 62464, 62464, 612, 451}, MarkRow{0, 0, 0, 0, 9},
                                           MarkRow{1, 32768, 32768, 321, 240}, MarkRow{1, 3072, 3072, 30, 32},
                                           MarkRow{0, 65433, 32768, 640, 240}));

// A gun can be off the screen for two reasons, a reading beyond the calibrated span or the
// off-screen bit, and offBit selects the second with a reading that would otherwise give a cross.
// The expected column is 11 for player 1 and 51 for player 2, 40 columns further on.
struct OffRow {
    const char* name;
    int player;
    uint16_t x, y;
    bool offBit;
    int column;
};

class GunMarkOffScreen : public GunPages, public ::testing::WithParamInterface<OffRow> {};

TEST_P(GunMarkOffScreen, NoticeInThePlayersHalfOnRow8)
{
    const OffRow& row = GetParam();
    TCL_GUN_MARK_MENU page;
    open(&page);
    // 0x01 is the off-screen bit.
    setPlayer(row.player, row.offBit ? 0x01 : 0, row.x, row.y);
    frame();
    const std::string notice = row.player ? "+OUT OF SCREEN P2+" : "+OUT OF SCREEN P1+";
    EXPECT_EQ(textAt(row.column, 8), notice);
    EXPECT_FALSE(cross(row.player ? kRed : kBlue).found);
    EXPECT_TRUE(cross(row.player ? kBlue : kRed).found) << "the other gun still shows its cross";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, GunMarkOffScreen,
    ::testing::Values(OffRow{"XAt65535", 0, 65535, 32768, false, 11},
                      // right 62464 + span (62464 - 32768) x 1.1 = 65434.56
                      OffRow{"BeyondTheSpan", 0, 65434, 32768, false, 11},
                      OffRow{"Player2BeyondTheSpan", 1, 65434, 32768, false, 51},
                      OffRow{"Player2XAt65535", 1, 65535, 3072, false, 51},
                      OffRow{"OffScreenBitInside", 0, 32768, 32768, true, 11},
                      OffRow{"Player2OffScreenBitInside", 1, 3072, 3072, true, 51}),
    [](const ::testing::TestParamInfo<OffRow>& info) { return std::string(info.param.name); });

TEST_F(GunPages, MarkPageDrawsBothCrossesUnderItsTitleAndClosesOnTest)
{
    TCL_GUN_MARK_MENU page;
    open(&page);
    setPlayer(0, 0, 3072, 3072);
    setPlayer(1, 0, 62464, 62464);
    frame();
    EXPECT_EQ(cross(kBlue).x, 30);
    EXPECT_EQ(cross(kRed).x, 612);
    ASSERT_NE(driver.draw.findText("CONTROLLER MARK CHECK"), nullptr);
    EXPECT_EQ(driver.draw.findText("CONTROLLER MARK CHECK")->cell.y, 3);
    ASSERT_NE(driver.draw.findText("PRESS TEST BUTTON TO EXIT"), nullptr);
    EXPECT_EQ(driver.draw.findText("PRESS TEST BUTTON TO EXIT")->cell.y, 28);
    // The frame that sees TEST still counts the page as open; it is gone in the one after.
    setTest(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
}

TEST_F(GunPages, MarkPageUsesTheCalibrationStoredWhenItWasEntered)
{
    // Set before open(), because the page works with the calibration it finds on entry. The
    // reading 40000 is the centre only under these values; the default centre is 32768.
    config->settings->gun[0].position = {20000, 20000, 40000, 40000, 60000, 60000};
    TCL_GUN_MARK_MENU page;
    open(&page);
    setPlayer(0, 0, 40000, 40000);
    frame();
    EXPECT_EQ(cross(kBlue).x, 321);
    EXPECT_EQ(cross(kBlue).y, 240);
}

// ---------------------------------------------------------------------------
// Calibration

class GunAdjustment : public GunPages {
protected:
    // Three shots and the 61 ticks of calculating; "NOW CALCULATING" was
    // shown in between. The first tick after the enter tick sees the
    // trigger up before any pull counts.
    void calibrate(int p)
    {
        frame();
        shoot(p, 3000, 3100);
        EXPECT_EQ(page(p).GetStep(), 1);
        // The shots go least corner, greatest corner, centre, while the stored order is least,
        // centre, greatest. That is why the third shot, 32000 and 33000, sits in the middle of
        // kShots.
        shoot(p, 62000, 62100);
        EXPECT_EQ(page(p).GetStep(), 2);
        shoot(p, 32000, 33000);
        EXPECT_EQ(page(p).GetState(), 1);
        EXPECT_EQ(textAt(32, 15), "NOW CALCULATING");
        // The release frame of the third shot is the first of the 61 ticks. These 59 make 60,
        // still calculating, and the next frame completes them.
        frames(59);
        EXPECT_EQ(page(p).GetState(), 1);
        frame();
        EXPECT_EQ(page(p).GetState(), 2);
    }
    TCL_GUN_ADJUSTMENT_MENU& page(int p) { return p ? page2 : page1; }
    const GunAdjustSaveValueType kShots = {3000, 3100, 32000, 33000, 62000, 62100};

    TCL_GUN_ADJUSTMENT_MENU page1{0};
    TCL_GUN_ADJUSTMENT_MENU page2{1};
};

TEST_F(GunAdjustment, ThreeShotsAnd61TicksReachTheCheckingState)
{
    open(&page1);
    calibrate(0);
    EXPECT_TRUE(shows("SERVICE BUTTON : TO CANCEL"));
    ASSERT_NE(driver.draw.findText("PLAYER1 CONTROLLER MARK CHECKING"), nullptr);
    EXPECT_EQ(driver.draw.findText("PLAYER1 CONTROLLER MARK CHECKING")->cell.y, 4);
    EXPECT_EQ(textAt(27, 27), "TEST BUTTON    : TO EXIT");
    // The new calibration is held by the page at this point; storing it takes a TEST press in the
    // checking state.
    EXPECT_TRUE(sameAdjust(page1.GetNewAdjust(), kShots));
    // The check draws the cross with the new calibration: the centre shot
    // is the screen's centre.
    setPlayer(0, 0, 32000, 33000);
    frame();
    EXPECT_EQ(cross(kBlue).x, 321);
    EXPECT_EQ(cross(kBlue).y, 240);
}

// The buttons held in the checking state and whether the shots should end up stored. With both
// held, TEST wins over SERVICE.
struct FinishRow {
    const char* name;
    bool service, test;
    bool stored;
};

class GunAdjustmentFinish : public GunAdjustment, public ::testing::WithParamInterface<FinishRow> {};

TEST_P(GunAdjustmentFinish, CheckingStateClosesStoringOnlyWithTest)
{
    const FinishRow& row = GetParam();
    open(&page2);
    calibrate(1);
    setService(row.service);
    setTest(row.test);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    // Without a store the player's settings must still be the defaults. The other player's must be
    // in every case, which guards against writing to the wrong gun.
    const GunAdjustSaveValueType expected = row.stored ? kShots : DefaultGunAdjustValue;
    EXPECT_TRUE(sameAdjust(stored(1), expected));
    EXPECT_TRUE(sameAdjust(stored(0), DefaultGunAdjustValue));
    EXPECT_EQ(config->settingsDirty, row.stored ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Buttons, GunAdjustmentFinish,
                         ::testing::Values(FinishRow{"Service", true, false, false},
                                           FinishRow{"Test", false, true, true},
                                           FinishRow{"Both", true, true, true}),
                         [](const ::testing::TestParamInfo<FinishRow>& info) { return std::string(info.param.name); });

TEST_F(GunAdjustment, AHeldTriggerIsOneShotAndATriggerHeldFromEntryNone)
{
    setPlayer(0, 0x02, 1000, 1000);
    open(&page1);
    frames(3);
    EXPECT_EQ(page1.GetStep(), 0) << "held since the menu";
    setPlayer(0, 0, 1000, 1000);
    frame();
    setPlayer(0, 0x02, 2000, 2000);
    // Five frames with the trigger down advance one step only, since a shot is taken on the change
    // from up to down.
    frames(5);
    EXPECT_EQ(page1.GetStep(), 1);
    EXPECT_EQ(page1.GetNewAdjust().minX, 2000);
    setPlayer(1, 0x02, 3000, 3000);  // the other gun takes no shot
    // Player 1's trigger is released so that a further step could only come from player 2's gun,
    // which this page must ignore.
    setPlayer(0, 0, 2000, 2000);
    frames(3);
    EXPECT_EQ(page1.GetStep(), 1);
}

TEST_F(GunAdjustment, APullOnTheFirstTickAfterEnteringIsNoShot)
{
    open(&page1);
    setPlayer(0, 0x02, 2000, 2000);
    // The page has not yet seen the trigger up when it goes down, so the pull is treated like one
    // held since the menu. After the release below, the next pull counts and records 2500, not
    // 2000.
    frames(2);
    EXPECT_EQ(page1.GetStep(), 0);
    setPlayer(0, 0, 2000, 2000);
    frame();
    shoot(0, 2500, 2500);
    EXPECT_EQ(page1.GetStep(), 1);
    EXPECT_EQ(page1.GetNewAdjust().minX, 2500);
}

TEST_F(GunAdjustment, TestHeldWhileShootingClosesWithNothingStored)
{
    open(&page1);
    frame();
    shoot(0, 3000, 3100);
    ASSERT_EQ(page1.GetStep(), 1);
    setTest(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(sameAdjust(stored(0), DefaultGunAdjustValue));
    EXPECT_EQ(config->settingsDirty, 0);
    // Entered again, the page starts over from the stored calibration.
    setTest(false);
    // The first visit left 3000 and 3100 in the page's new calibration, so this shows that
    // entering loads the stored values again and returns to the first target.
    open(&page1);
    EXPECT_EQ(page1.GetStep(), 0);
    EXPECT_TRUE(sameAdjust(page1.GetNewAdjust(), DefaultGunAdjustValue));
}

class GunDefault : public GunPages {
protected:
    void SetUp() override
    {
        // The base has to run first, since it provides the config that the next lines write to.
        GunPages::SetUp();
        config->settings->gun[0].position = kOdd;
        config->settings->gun[1].position = kOdd;
    }
    // Every field differs from the default calibration, so a write of the defaults cannot go
    // unnoticed, and the fields differ from each other, so a swap shows as well.
    const GunAdjustSaveValueType kOdd = {1, 2, 3, 4, 5, 6};
};

// The TEST press that opens a calibration page from the menu, still held,
// neither closes the page nor confirms anything on it: the pages act on a
// new press.
struct OpenedRow {
    // The cursor starts on the mark check, so one SERVICE press reaches player 1's adjustment and
    // two reach player 1's default adjustment.
    const char* name;
    int services;  // SERVICE presses from the mark check to the link
    bool defaultPage;
};

class GunPageOpenedByTest : public GunDefault, public ::testing::WithParamInterface<OpenedRow> {};

TEST_P(GunPageOpenedByTest, TheOpeningPressDoesNotActOnThePage)
{
    const OpenedRow& row = GetParam();
    TCL_GUNSETTING_MENU menu;
    open(&menu);
    for (int i = 0; i < row.services; i++)
        pressService();
    setTest(true);
    std::vector<int> counts;
    for (int i = 0; i < 8; i++)
        counts.push_back(frame());
    // The count of 2 is the menu with the page on top of it. If the held press were taken as a new
    // one, the count would fall to 1 or, on the default page, the odd values would be overwritten.
    EXPECT_EQ(counts, std::vector<int>(8, 2)) << "the page stays open while TEST is held";
    EXPECT_FALSE(shows("CONTROLLER CALIBRATION SETTING"));
    EXPECT_FALSE(shows("COMPLETED"));
    EXPECT_TRUE(sameAdjust(stored(0), kOdd));
    EXPECT_EQ(config->settingsDirty, 0);

    // A new press then does what the page offers.
    setTest(false);
    // The page needs a frame with TEST up before it can see the next press as new.
    frame();
    setTest(true);
    // The default page needs all three frames, to confirm, to write and to ask for the close. The
    // adjustment page is done sooner, and the menu must not open the link again from the TEST
    // still held, or the count below would be 2.
    frames(3);
    setTest(false);
    EXPECT_EQ(frame(), 1) << "closed";
    EXPECT_TRUE(sameAdjust(stored(0), row.defaultPage ? DefaultGunAdjustValue : kOdd));
    EXPECT_EQ(config->settingsDirty, row.defaultPage ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Links, GunPageOpenedByTest,
                         ::testing::Values(OpenedRow{"Adjustment", 1, false}, OpenedRow{"DefaultAdjustment", 2, true}),
                         [](const ::testing::TestParamInfo<OpenedRow>& info) { return std::string(info.param.name); });

TEST_F(GunAdjustment, TargetMessageShowsTenTicksAndHidesTen)
{
    open(&page1);
    std::vector<bool> shown;
    for (int tick = 0; tick <= 20; tick++) {
        if (tick > 0)
            frame();
        bool found = false;
        for (const DrawCall& c : driver.draw.calls)
            found |= c.kind == DrawCall::TEXT_PIXEL && c.text == "<-PLEASE SHOOT GRID WITH PLAYER1 CONTROLLER" &&
                     c.x0 == AdjustTargetPos[0].messageX && c.y0 == AdjustTargetPos[0].messageY;
        shown.push_back(found);
    }
    std::vector<bool> expected;
    // Tick 0 is the frame drawn by open(). Ticks 0 to 9 show the message, 10 to 19 hide it and 20
    // shows it again, so both changes are covered.
    for (int tick = 0; tick <= 20; tick++)
        expected.push_back((tick / 10) % 2 == 0);
    EXPECT_EQ(shown, expected);
    // The cross sits on the first target in player 1's colour.
    EXPECT_EQ(cross(kBlue).x, AdjustTargetPos[0].x);
    EXPECT_EQ(cross(kBlue).y, AdjustTargetPos[0].y);
}

TEST_F(GunAdjustment, TargetsSitWhereTheDefaultCalibrationAimsItsShots)
{
    // Shooting at the targets with the default calibration's readings puts
    // the checking cross on them.
    for (int step = 0; step < TCL_GUN_ADJUST_STEPS; step++) {
        const AdjustTargetPosType& t = AdjustTargetPos[step];
        // The expected pixels are where the mark check puts the default readings 3072, 62464 and
        // 32768, in the order of the shots. Five pixels of difference are allowed.
        EXPECT_NEAR(t.x, step == 0 ? 30 : step == 1 ? 612 : 321, 5) << step;
        EXPECT_NEAR(t.y, step == 0 ? 32 : step == 1 ? 451 : 240, 5) << step;
    }
    open(&page2);
    frame();
    shoot(1, 3072, 3072);
    bool message = false;
    // After the first shot the page is at the second target, where the arrow ends the message
    // instead of opening it. The text is compared here, not its position.
    for (const DrawCall& c : driver.draw.calls)
        message |= c.kind == DrawCall::TEXT_PIXEL && c.text == "PLEASE SHOOT GRID WITH PLAYER2 CONTROLLER->";
    EXPECT_TRUE(message);
    EXPECT_EQ(cross(kRed).x, AdjustTargetPos[1].x);
}

TEST_F(GunAdjustment, WithoutAnArcadeContextNoShotIsTakenAndTestDoesNotClose)
{
    open(&page1);
    bEnableJvs = 0;
    setPlayer(0, 0x02, 3000, 3000);
    exchange();
    // The driver is run directly with TEST as raw input. With the context present two such frames
    // would close the page; without it the count stays at 1.
    EXPECT_EQ(driver.frame(TCL_RAW_TEST), 1);
    EXPECT_EQ(driver.frame(TCL_RAW_TEST), 1);
    EXPECT_EQ(page1.GetStep(), 0);
    bEnableJvs = 1;
}

// ---------------------------------------------------------------------------
// Default calibration

TEST_F(GunDefault, TestConfirmsTheNextTickWritesAndTheTickAfterCloses)
{
    TCL_GUN_DEFAULT_ADJUSTMENT_MENU page(1);
    open(&page);
    EXPECT_TRUE(shows("PLAYER2 CONTROLLER DEFAULT ADJUSTMENT"));
    EXPECT_EQ(textAt(27, 27), "TEST BUTTON    : TO SET DEFAULT");
    EXPECT_TRUE(shows("SERVICE BUTTON : TO CANCEL"));
    setTest(true);
    frame();
    EXPECT_EQ(textAt(35, 15), "COMPLETED");
    EXPECT_TRUE(sameAdjust(stored(1), kOdd)) << "confirmed, not yet written";
    // TEST is released before the write, which shows that one confirming press is enough and the
    // button need not stay down.
    setTest(false);
    EXPECT_EQ(frame(), 1);
    EXPECT_TRUE(sameAdjust(stored(1), DefaultGunAdjustValue));
    EXPECT_TRUE(sameAdjust(stored(0), kOdd));
    EXPECT_EQ(config->settingsDirty, 1);
    EXPECT_EQ(frame(), 1) << "the close is asked for";
    EXPECT_EQ(frame(), 0);
}

TEST_F(GunDefault, ServiceClosesWithoutWriting)
{
    TCL_GUN_DEFAULT_ADJUSTMENT_MENU page(0);
    open(&page);
    setService(true);
    EXPECT_EQ(frame(), 1);
    EXPECT_EQ(frame(), 0);
    EXPECT_TRUE(sameAdjust(stored(0), kOdd));
    EXPECT_EQ(config->settingsDirty, 0);
}

// ---------------------------------------------------------------------------
// The menu

TEST_F(GunPages, SettingMenuShowsItsLinksThenFourBlankRowsThenExit)
{
    TCL_GUNSETTING_MENU menu;
    open(&menu);
    const char* links[] = {"CONTROLLER MARK CHECK", "PLAYER1 CONTROLLER ADJUSTMENT",
                           "PLAYER1 CONTROLLER DEFAULT ADJUSTMENT", "PLAYER2 CONTROLLER ADJUSTMENT",
                           "PLAYER2 CONTROLLER DEFAULT ADJUSTMENT"};
    for (int i = 0; i < 5; i++) {
        const DrawCall* c = driver.draw.findText(links[i]);
        ASSERT_NE(c, nullptr) << links[i];
        EXPECT_EQ(c->cell.y, 4 + i) << links[i];
        // Unlike the speed menu, which starts on EXIT, this one starts on its first link.
        EXPECT_EQ(c->shown.substr(0, 2), i == 0 ? "->" : "  ");
    }
    ASSERT_NE(driver.draw.findText("EXIT"), nullptr);
    EXPECT_EQ(driver.draw.findText("EXIT")->cell.y, 13);
    EXPECT_EQ(driver.draw.findText("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON")->cell.y, 28);
    // SERVICE five times reaches EXIT, TEST there closes the menu.
    for (int i = 0; i < 5; i++)
        pressService();
    EXPECT_EQ(driver.draw.findText("EXIT")->shown.substr(0, 2), "->");
    setTest(true);
    frame();
    EXPECT_EQ(frame(), 0);
}

// ---------------------------------------------------------------------------
// Across a restart

TEST_F(GunAdjustment, StoredCalibrationSurvivesARestartAndAimsTheGunManagerAlike)
{
    testenv::JvsHostDouble host;
    CGunMgr* gun = new_GunMgr(host.root);
    // The order matters: the reading is set, then exchanged, and only then does the host's frame
    // let the gun manager turn it into the position read here.
    auto aim = [&](uint16_t x, uint16_t y) {
        setPlayer(1, 0, x, y);
        exchange();
        host.frame();
        return std::make_pair(int(gun->input[1].x), int(gun->input[1].y));
    };
    const auto before = aim(32000, 33000);
    // Were the shot already at the centre under the defaults, finding it there after the
    // calibration would prove nothing.
    EXPECT_NE(before, std::make_pair(128, 128)) << "the default calibration puts it off the centre";

    open(&page2);
    calibrate(1);
    setTest(true);
    frames(2);
    const auto calibrated = aim(32000, 33000);
    EXPECT_EQ(calibrated, std::make_pair(128, 128));
    // A second point away from the centre is kept for comparison, so the restart is checked for
    // the corners of the calibration as well as its middle.
    const auto corner = aim(3000, 3100);

    runSettingsWriter();
    // Copied before powerOn() replaces config. The 32 bytes are addressed by offset, so they
    // depend on the layout of the settings.
    std::vector<uint8_t> bytes((const uint8_t*)config->settings + 22, (const uint8_t*)config->settings + 54);
    config = powerOn();
    EXPECT_EQ(std::vector<uint8_t>((const uint8_t*)config->settings + 22, (const uint8_t*)config->settings + 54),
              bytes);
    EXPECT_TRUE(sameAdjust(stored(1), kShots));
    EXPECT_EQ(aim(32000, 33000), calibrated);
    EXPECT_EQ(aim(3000, 3100), corner);
}

}  // namespace

namespace {

TEST_F(GunPages, RawSwitchSnapshotFromTheArcadeContext)
{
    // Each reading is a different number and the switches differ between the players, so a
    // mixed-up player or axis fails a check. 0x80 is the start bit here; in the separate switch
    // byte set for player 2 it is the second button.
    setPlayer(0, 0x80 | 0x01, 0x1111, 0x2222);
    setPlayer(1, 0x02, 0x3333, 0x4444);
    node().SetSwitch(1, 1, 0x80);
    setSensors(0, 0x5555, 0x6666);
    setSensors(1, 0x7777, 0x8888);
    setService(true);
    exchange();
    RawSwitchType raw = {};
    ASSERT_EQ(GetRawSwitch(raw), 1);
    EXPECT_EQ(raw.service, 1);
    EXPECT_EQ(raw.test, 0);
    EXPECT_EQ(raw.start[0], 1);
    EXPECT_EQ(raw.start[1], 0);
    EXPECT_EQ(raw.trigger[0], 0);
    EXPECT_EQ(raw.trigger[1], 1);
    EXPECT_EQ(raw.button2[0], 0);
    EXPECT_EQ(raw.button2[1], 1);
    EXPECT_EQ(raw.offScreen[0], 1);
    EXPECT_EQ(raw.offScreen[1], 0);
    EXPECT_EQ(raw.gunX[0], 0x1111);
    EXPECT_EQ(raw.gunX[1], 0x3333);
    EXPECT_EQ(raw.gunY[0], 0x2222);
    EXPECT_EQ(raw.gunY[1], 0x4444);
    EXPECT_EQ(raw.accelX[0], 0x5555);
    EXPECT_EQ(raw.accelX[1], 0x7777);
    EXPECT_EQ(raw.accelY[0], 0x6666);
    EXPECT_EQ(raw.accelY[1], 0x8888);

    bEnableJvs = 0;
    RawSwitchType untouched = {};
    // An odd value put in beforehand shows that the failing call returns 0 and leaves the field as
    // it was.
    untouched.test = 9;
    EXPECT_EQ(GetRawSwitch(untouched), 0);
    EXPECT_EQ(untouched.test, 9);
    bEnableJvs = 1;
}

TEST_F(GunPages, MarkOfOnePlayerOrNoneAndNothingWithoutAContext)
{
    GunAdjustSaveValueType adjust[2] = {DefaultGunAdjustValue, DefaultGunAdjustValue};
    exchange();
    driver.draw.calls.clear();
    GunMarkTest(adjust, 1);
    EXPECT_TRUE(cross(kRed).found);
    EXPECT_FALSE(cross(kBlue).found);
    driver.draw.calls.clear();
    // 1 draws player 2 alone and -1 draws both; other values outside 0 and 1, here 2 and -2, draw
    // nothing. The recorded calls are cleared by hand because no frame runs in between.
    GunMarkTest(adjust, 2);
    GunMarkTest(adjust, -2);
    EXPECT_TRUE(driver.draw.calls.empty());
    bEnableJvs = 0;
    GunMarkTest(adjust, -1);
    EXPECT_TRUE(driver.draw.calls.empty());
    bEnableJvs = 1;
}

}  // namespace
