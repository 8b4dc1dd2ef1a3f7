// The gun manager: position and swing calibration, readings played frame by
// frame through the simulated JVS board, the mouse and pad sources, and the
// demonstration playback over a recording row.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/io/gun_mgr.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/system/iz_print_capture.h"

namespace {

using guntest::ConfigScope;
using guntest::GameLinksDouble;

// ---------------------------------------------------------------------------
// Calibration

const GunAdjustValueType kDefaultAdjust = {3072, 3072, 32768, 32768, 62464, 62464};
// Lower x bound 20000 - 0.1 x (12768 x 1.1) = 18595.52 on a 640-pixel width.
const GunAdjustValueType kHighMinimum = {20000, 3072, 32768, 32768, 62464, 62464};
// The x maximum equals the x centre, so the upper half of the x range has no width; y keeps its
// normal range.
const GunAdjustValueType kMaximumAtCentre = {3072, 3072, 32768, 32768, 32768, 62464};

// One calibration case: the settings record, a raw reading for both axes, the two bytes expected
// from it and the expected return value.
struct PosRow {
    GunAdjustValueType adjust;
    unsigned short rawX, rawY;
    int x, y, valid;
};

// Value-parameterized fixture without state of its own; each row of the table below becomes a
// separate test.
class GunPosCalibration : public ::testing::TestWithParam<PosRow> {};

TEST_P(GunPosCalibration, On640x480)
{
    // The bounds depend on the screen size, so a settings manager must be published before the
    // calibration call.
    ConfigScope config(640, 480);
    PosRow row = GetParam();
    // No row expects 77, so an output the function failed to write would show up, also in the rows
    // that return 0.
    unsigned char x = 77, y = 77;
    EXPECT_EQ(GetAdjstGunPos(&x, &y, row.rawX, row.rawY, &row.adjust, 0), row.valid);
    EXPECT_EQ(x, row.x);
    EXPECT_EQ(y, row.y);
}

// With the default record the upper x half spans 62464 - 32768 = 29696. Stretched by 1.1 that is
// 32665.6, so the range ends at 65433.6: 65433 is the last valid reading and 65434 the first
// rejected one. The calibrated maximum itself gives 128 + 128 / 1.1 = 244.4, hence 244 and not
// 255. The y axis has other expected bytes for the same raw values (3072 gives 17, not 12), so x
// results can't be carried over to y.
INSTANTIATE_TEST_SUITE_P(
    Table, GunPosCalibration,
    ::testing::Values(PosRow{kDefaultAdjust, 3072, 32768, 12, 128, 1}, PosRow{kDefaultAdjust, 32768, 32768, 128, 128, 1},
                      PosRow{kDefaultAdjust, 62464, 32768, 244, 128, 1}, PosRow{kDefaultAdjust, 0, 32768, 0, 128, 1},
                      PosRow{kDefaultAdjust, 65433, 32768, 255, 128, 1},
                      PosRow{kDefaultAdjust, 65434, 32768, 255, 128, 0},
                      PosRow{kDefaultAdjust, 65535, 32768, 255, 128, 0}, PosRow{kDefaultAdjust, 32768, 0, 128, 5, 1},
                      PosRow{kDefaultAdjust, 32768, 62464, 128, 240, 1},
                      PosRow{kDefaultAdjust, 32768, 65535, 128, 252, 1},
                      PosRow{kDefaultAdjust, 32000, 32768, 126, 128, 1},
                      // the stretched lower side reaches 128 before the centre
                      PosRow{kDefaultAdjust, 32767, 32768, 128, 128, 1},
                      // a failing axis still leaves the other one's output
                      PosRow{kDefaultAdjust, 65535, 3072, 255, 17, 0},
                      // below the stretched minimum: 0 and off the range
                      PosRow{kHighMinimum, 18595, 32768, 0, 128, 0}, PosRow{kHighMinimum, 18596, 32768, 0, 128, 1},
                      // a maximum at the centre leaves only the centre itself
                      PosRow{kMaximumAtCentre, 32768, 32768, 128, 128, 1},
                      PosRow{kMaximumAtCentre, 32769, 32768, 255, 128, 0}));

struct AccelRow {
    // The largest usable value is 32767: 32768 + 32767 = 65535 and 32768 - 32767 = 1 both still
    // fit an unsigned short.
    int deflection;  // from 32768, either way
    float expected;
};

class GunAccelCalibration : public ::testing::TestWithParam<AccelRow> {};

// Feeds the same deflection upwards on the first axis and downwards on the second; equal results
// show that only the distance from 32768 counts.
TEST_P(GunAccelCalibration, FullScale29952)
{
    GunAccelAdjustValueType adjust = {29952, 29952};
    const AccelRow& row = GetParam();
    // Starting at -1 tells a written 0 from an output left alone.
    float a = -1.0f, b = -1.0f;
    GetAdjstGunAccel(&a, &b, (unsigned short)(32768 + row.deflection), (unsigned short)(32768 - row.deflection),
                     &adjust);
    EXPECT_FLOAT_EQ(a, row.expected);
    EXPECT_FLOAT_EQ(b, row.expected);
}

// The dead zone is three eighths of the full scale: 29952 x 0.375 = 11232, which still gives 0.
// Above it the strength grows over the remaining 18720, so 20592 gives 9360 / 18720 = 0.5, and
// anything past 29952 is held at 1.
INSTANTIATE_TEST_SUITE_P(Table, GunAccelCalibration,
                         ::testing::Values(AccelRow{0, 0.0f}, AccelRow{11232, 0.0f},
                                           AccelRow{11233, 1.0f / 18720.0f}, AccelRow{20592, 0.5f},
                                           AccelRow{29952, 1.0f}, AccelRow{32767, 1.0f}));

// Gives each axis a different full scale, so swapping the two or sharing one would change the
// results.
TEST(GunCalibration, SwingAxesHaveTheirOwnFullScale)
{
    GunAccelAdjustValueType adjust = {29952, 28672};
    float a = -1.0f, b = -1.0f;
    // Second axis threshold 10752: a deflection of 19712 lies halfway.
    GetAdjstGunAccel(&a, &b, 32768 + 11232, 32768 + 19712, &adjust);
    EXPECT_EQ(a, 0.0f);
    EXPECT_FLOAT_EQ(b, 0.5f);
    // With zero full scales even the extreme readings 0 and 65535 must give exactly 0. The second
    // output comes in as 0.5 from the call above, so its 0 proves that it was written.
    GunAccelAdjustValueType none = {0, 0};
    GetAdjstGunAccel(&a, &b, 0, 65535, &none);
    EXPECT_EQ(a, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

// ---------------------------------------------------------------------------
// The manager over the simulated JVS board

struct Reading {
    // The flags are ints and not bools because some sources deliver mask bits: the mouse reports
    // its second button as 4, and that must compare as 4.
    int x, y, trigger, offScreen, sub, swing, second;
    float strength;
    int start;
    // Strength is compared exactly, without tolerance, so expected readings need values the
    // calculation hits exactly, such as 0, 0.5, 1 or 2.
    bool operator==(const Reading& o) const
    {
        return x == o.x && y == o.y && trigger == o.trigger && offScreen == o.offScreen && sub == o.sub &&
               swing == o.swing && second == o.second && strength == o.strength && start == o.start;
    }
};

// GoogleTest finds this overload by argument-dependent lookup and uses it in failure messages;
// without it a Reading would be printed as raw bytes.
void PrintTo(const Reading& r, std::ostream* os)
{
    *os << "{x " << r.x << " y " << r.y << " trig " << r.trigger << " off " << r.offScreen << " sub " << r.sub
        << " swing " << r.swing << " second " << r.second << " strength " << r.strength << " start " << r.start
        << "}";
}

// Flattens one input set for comparison. The source field is left out, so tests that care about it
// check it separately.
Reading readingOf(const CGunMgr::INPUT_SET& s)
{
    return {s.x, s.y, s.trigger, s.offScreen, s.subWeaponButton, s.swing, s.swingSecondAxis, s.swingStrength,
            s.start};
}

// Adds the gun manager and its task tree to the simulated board; by default both players read from
// JVS.
class GunMgrTest : public guntest::JvsGunTest {
protected:
    void SetUp() override
    {
        // The board comes up first. The settings manager and the game links are members, so they
        // are already published when the manager is created below.
        JvsGunTest::SetUp();
        gun = new_GunMgr(host.root);
        ASSERT_EQ(pGunMgr, gun);
    }
    void TearDown() override
    {
        // The rows are global and hold plain pointers into arrays of the test that filled them, so
        // they are emptied before those arrays go away.
        for (DemoRecRow& row : demorecbuf)
            row = DemoRecRow{};
        // The pause manager is global too; a test that ended while paused would otherwise hold the
        // playback of the next one.
        g_CPauseMgr.Init();
        JvsGunTest::TearDown();
    }
    // One frame: the JVS exchange, then the task tree.
    void frame()
    {
        // The exchange has to come first, or the manager would read the switches and aim of the
        // previous frame.
        exchange();
        host.frame();
    }
    // Only changes the simulated board; the manager sees the values after the next exchange.
    // Leaving out the swing values puts both axes at rest.
    void setPlayer(int p, uint8_t sw1, uint8_t sw2, uint16_t x, uint16_t y, uint16_t accelA = 32768,
                   uint16_t accelB = 32768)
    {
        node().SetSwitch(p, 0, sw1);
        node().SetSwitch(p, 1, sw2);
        node().SetGun(p, x, y);
        node().SetGunAccel(p, accelA, accelB);
    }

    // Members are destroyed in reverse order, so the settings and the links declared here outlive
    // the host and its task tree.
    ConfigScope config;
    GameLinksDouble links;
    testenv::JvsHostDouble host;
    CGunMgr* gun = nullptr;
};

TEST_F(GunMgrTest, CreationStateAndDeletion)
{
    // The cursor starts at half the 640 x 480 screen.
    EXPECT_EQ(gun->cursorX, 320);
    EXPECT_EQ(gun->cursorY, 240);
    EXPECT_EQ(gun->demoRequest, -1);
    EXPECT_EQ(gun->demoMode, 0);
    EXPECT_EQ(gun->demoFrame, 0);
    EXPECT_EQ(gun->input[0].source, GUN_SOURCE_JVS);
    EXPECT_EQ(gun->input[1].source, GUN_SOURCE_JVS);

    // A manager made on another screen size starts its cursor at that centre.
    config->Init(800, 600);
    CGunMgr* second = new_GunMgr(host.root);
    EXPECT_EQ(pGunMgr, second);
    EXPECT_EQ(second->cursorX, 400);
    EXPECT_EQ(second->cursorY, 300);
    // The older manager is deleted while the newer one is published, so its destructor must not
    // clear a pointer that names another manager.
    delete gun;
    EXPECT_EQ(pGunMgr, second) << "the replaced manager leaves its successor published";
    delete second;
    EXPECT_EQ(pGunMgr, nullptr);
}

// Fills both players through a real frame first, so that there is something to clear. The swing
// value 62720 is 32768 + 29952, a full-scale swing.
TEST_F(GunMgrTest, GunMgrInitClearsBothSetsOfOnePlayer)
{
    setPlayer(0, VH_JVS_TRIGGER | VH_JVS_START, VH_JVS_SUBWEAPON, 3072, 3072, 62720);
    setPlayer(1, VH_JVS_TRIGGER, 0, 62464, 62464);
    frame();
    // An arbitrary value, different from what creation sets, so that a source reset to its default
    // would be noticed.
    gun->input[0].source = 7;
    GunMgr_Init(0);
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{0, 0, 0, 0, 0, 0, 0, 0.0f, 0}));
    EXPECT_EQ(readingOf(gun->live[0]), (Reading{0, 0, 0, 0, 0, 0, 0, 0.0f, 0}));
    EXPECT_EQ(gun->input[0].source, 7) << "the source is kept";
    EXPECT_EQ(gun->input[1].trigger, 1) << "the other player is left alone";
    // There are only players 0 and 1; an index of 2 must change nothing.
    GunMgr_Init(2);
    EXPECT_EQ(gun->input[1].trigger, 1);
}

TEST_F(GunMgrTest, StartUpAndModeControllerForms)
{
    setPlayer(0, VH_JVS_TRIGGER, 0, 32768, 32768);
    setPlayer(1, 0, VH_JVS_SUBWEAPON, 32768, 32768);
    frame();
    EXPECT_EQ(GunMgr_LiveTriggerHeld(0), 1);
    EXPECT_EQ(GunMgr_LiveTriggerHeld(1), 0);
    EXPECT_EQ(GunMgr_LiveSubWeaponHeld(0), 0);
    EXPECT_EQ(GunMgr_LiveSubWeaponHeld(1), 1);
    EXPECT_EQ(GunMgr_LiveTriggerHeld(2), 0);
    // Set to 1 because the expected 0 differs both from this and from the value -1 after creation.
    gun->demoRequest = 1;
    GunMgr_ClearDemoFlag();
    EXPECT_EQ(gun->demoRequest, 0);

    // From here no manager is published: the query must answer 0 and the clearing call must simply
    // return.
    delete gun;
    EXPECT_EQ(GunMgr_LiveTriggerHeld(0), 0);
    GunMgr_ClearDemoFlag();
    MlTask* task = GunMgr_NewTask(host.root);
    EXPECT_EQ(task, pGunMgr);
    EXPECT_EQ(task->GetParent(), host.root);
}

struct JvsFrame {
    // Indexed by player: the first switch byte holds trigger, START and the off-screen sensor, the
    // second the sub-weapon button.
    uint8_t sw1[2], sw2[2];
    // Indexed by player, then by axis: x, y.
    uint16_t aim[2][2];
    uint16_t accel[2][2];
    Reading expect[2];
};

const uint16_t kRest = 32768;

// Plays the frames in order on one manager. Position and strength carry over between frames, so
// inserting or reordering a frame changes what the later ones must expect.
TEST_F(GunMgrTest, RecordedInputThroughTheJvsBoard)
{
    // The second swing axis has its own default full scale, 28672, with a threshold of 10752.
    // Player 2's deflection of 19712 is therefore (19712 - 10752) / 17920 = 0.5, while player 1's
    // 29952 on the first axis gives 1.
    const std::vector<JvsFrame> recording = {
        // idle, both guns at the centre
        {{0, 0}, {0, 0}, {{32768, 32768}, {32768, 32768}}, {{kRest, kRest}, {kRest, kRest}},
         {{128, 128, 0, 0, 0, 0, 0, 0.0f, 0}, {128, 128, 0, 0, 0, 0, 0, 0.0f, 0}}},
        // trigger and START; player 2 fires at the right edge's calibrated maximum
        {{VH_JVS_TRIGGER | VH_JVS_START, VH_JVS_TRIGGER}, {0, 0}, {{3072, 62464}, {62464, 0}},
         {{kRest, kRest}, {kRest, kRest}},
         {{12, 240, 1, 0, 0, 0, 0, 0.0f, 1}, {244, 5, 1, 0, 0, 0, 0, 0.0f, 0}}},
        // the second button
        {{0, 0}, {VH_JVS_SUBWEAPON, 0}, {{3072, 62464}, {32768, 32768}}, {{kRest, kRest}, {kRest, kRest}},
         {{12, 240, 0, 0, 1, 0, 0, 0.0f, 0}, {128, 128, 0, 0, 0, 0, 0, 0.0f, 0}}},
        // swings: player 1 on the first axis at full scale, player 2 halfway on the second
        {{0, 0}, {0, 0}, {{3072, 62464}, {32768, 32768}}, {{32768 + 29952, kRest}, {kRest, 32768 - 19712}},
         {{12, 240, 0, 0, 0, 1, 0, 1.0f, 0}, {128, 128, 0, 0, 0, 1, 1, 0.5f, 0}}},
        // at rest again: no swing, the strength stays
        {{0, 0}, {0, 0}, {{3072, 62464}, {32768, 32768}}, {{kRest, kRest}, {kRest, kRest}},
         {{12, 240, 0, 0, 0, 0, 0, 1.0f, 0}, {128, 128, 0, 0, 0, 0, 0, 0.5f, 0}}},
        // player 1's off-screen sensor, player 2 beyond the calibrated maximum: both keep their position
        {{VH_JVS_OFFSCREEN, 0}, {0, 0}, {{40000, 40000}, {65535, 20000}}, {{kRest, kRest}, {kRest, kRest}},
         {{12, 240, 0, 1, 0, 0, 0, 1.0f, 0}, {128, 128, 0, 1, 0, 0, 0, 0.5f, 0}}},
        // off screen with the trigger held
        {{VH_JVS_OFFSCREEN | VH_JVS_TRIGGER, 0}, {0, 0}, {{40000, 40000}, {32768, 32768}},
         {{kRest, kRest}, {kRest, kRest}},
         {{12, 240, 1, 1, 0, 0, 0, 1.0f, 0}, {128, 128, 0, 0, 0, 0, 0, 0.5f, 0}}},
    };
    for (size_t f = 0; f < recording.size(); f++) {
        const JvsFrame& in = recording[f];
        for (int p = 0; p < 2; p++)
            setPlayer(p, in.sw1[p], in.sw2[p], in.aim[p][0], in.aim[p][1], in.accel[p][0], in.accel[p][1]);
        // Both players are set before this one frame, since a single exchange carries the whole
        // board.
        frame();
        for (int p = 0; p < 2; p++) {
            EXPECT_EQ(readingOf(gun->input[p]), in.expect[p]) << "frame " << f << " player " << p;
            // Without a playback, the live set and the set the game reads must be identical.
            EXPECT_EQ(readingOf(gun->live[p]), in.expect[p]) << "frame " << f << " player " << p;
        }
    }
}

TEST_F(GunMgrTest, TheTutorialNeverReportsOffScreen)
{
    // Puts a known position of (12, 17) in place, which the off-screen frame below must keep.
    setPlayer(0, 0, 0, 3072, 3072);
    frame();
    host.currentMode = GUN_MODE_TUTORIAL;
    setPlayer(0, VH_JVS_OFFSCREEN | VH_JVS_TRIGGER, 0, 40000, 40000);
    // 65535 lies beyond the calibrated end at 65433.6, so player 2 is off screen by position and
    // player 1 by sensor; the tutorial has to suppress both.
    setPlayer(1, 0, 0, 65535, 32768);
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{12, 17, 1, 0, 0, 0, 0, 0.0f, 0}));
    EXPECT_EQ(gun->input[1].offScreen, 0);
    // The raw readings stay the same, so the flags that now appear can only come from the change
    // of mode.
    host.currentMode = 1;
    frame();
    EXPECT_EQ(gun->input[0].offScreen, 1);
    EXPECT_EQ(gun->input[1].offScreen, 1);
}

TEST_F(GunMgrTest, WithoutJvsASetStaysClearedButKeepsPositionAndStrength)
{
    setPlayer(0, VH_JVS_TRIGGER | VH_JVS_START, VH_JVS_SUBWEAPON, 62464, 3072, 32768 + 29952);
    frame();
    ASSERT_EQ(readingOf(gun->input[0]), (Reading{244, 17, 1, 0, 1, 1, 0, 1.0f, 1}));
    // Each of the two flags is switched off alone. The board goes on reporting trigger, START,
    // button and swing, so a set that was still read would show them.
    bEnableJvs = 0;
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{244, 17, 0, 0, 0, 0, 0, 1.0f, 0}));
    bEnableJvs = 1;
    bHaveJvs = 0;
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{244, 17, 0, 0, 0, 0, 0, 1.0f, 0}));
}

TEST_F(GunMgrTest, EachPlayerIsCalibratedWithItsOwnRecordOfTheSettingsStore)
{
    // Both players send identical raw values, so every difference in the results comes from their
    // own records. For player 1 a full scale of 16000 makes the deflection of 16000 a strength of
    // 1; player 2 gets 4768 / 18720, about 0.25.
    config->settings->gun[1].position.centerX = 40000;
    config->settings->gun[0].accel.fullScale1 = 16000;
    setPlayer(0, 0, 0, 40000, 32768, 32768 + 16000);
    setPlayer(1, 0, 0, 40000, 32768, 32768 + 16000);
    frame();
    EXPECT_EQ(gun->input[1].x, 128) << "player 2's own centre";
    EXPECT_GT(gun->input[0].x, 128);
    EXPECT_FLOAT_EQ(gun->input[0].swingStrength, 1.0f) << "player 1's own full scale";
    EXPECT_FLOAT_EQ(gun->input[1].swingStrength, (16000.0f - 11232.0f) / 18720.0f);
}

TEST_F(GunMgrTest, AnUnknownSourceOnlyClearsTheFlags)
{
    setPlayer(0, VH_JVS_TRIGGER | VH_JVS_START, VH_JVS_SUBWEAPON, 62464, 3072, 32768 + 29952);
    frame();
    // The board input is left as it was, so the flags drop only because of the source value.
    gun->input[0].source = 3;
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{244, 17, 0, 0, 0, 0, 0, 1.0f, 0}));
}

// ---------------------------------------------------------------------------
// Mouse and pad sources

struct MouseFrame {
    float x, y;
    // Both are bit masks: held carries the buttons that are down, pressed those that went down in
    // this frame.
    uint8_t held, pressed;
    Reading expect;
};

// Trigger, second button and START follow the held mask, where bit 4 sets the last two at once. A
// swing needs bit 2 in the pressed mask, so holding the button doesn't repeat it.
TEST_F(GunMgrTest, MouseSourceMapsPositionAndButtonsAsMaskBits)
{
    gun->input[0].source = GUN_SOURCE_MOUSE;
    // Positions scale by 255 over the screen size less one and are truncated: 100 x 255 / 639 =
    // 39.9 gives 39, and 639 gives exactly 255.
    const std::vector<MouseFrame> recording = {
        {320, 240, 0, 0, {127, 127, 0, 0, 0, 0, 0, 0.0f, 0}},
        {100, 0, 1, 1, {39, 0, 1, 0, 0, 0, 0, 0.0f, 0}},
        {639, 479, 4, 4, {255, 255, 0, 0, 4, 0, 0, 0.0f, 4}},
        {0, 479, 2, 2, {0, 255, 0, 0, 0, 2, 2, 1.0f, 0}},
        // held without a new press: no swing, the strength stays
        {0, 479, 2, 0, {0, 255, 0, 0, 0, 0, 0, 1.0f, 0}},
        {320, 240, 7, 0, {127, 127, 1, 0, 4, 0, 0, 1.0f, 4}},
    };
    // The gun's off-screen sensor is not consulted.
    setPlayer(0, VH_JVS_OFFSCREEN, 0, 65535, 65535);
    for (size_t f = 0; f < recording.size(); f++) {
        links.mouse = {recording[f].x, recording[f].y, recording[f].held, recording[f].pressed};
        frame();
        EXPECT_EQ(readingOf(gun->input[0]), recording[f].expect) << "frame " << f;
    }
    // The trigger is down and the pointer at the centre, so the zeros expected below show that the
    // record isn't used once its link is absent.
    links.mouse = {320, 240, 1, 0};
    GunMgrGame = GameLinksDouble::none();
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), (Reading{0, 0, 0, 0, 0, 0, 0, 1.0f, 0})) << "without the mouse record";
}

struct PadFrame {
    // Raw analog movement for this frame. A positive y1 moves the cursor up, towards 0.
    int32_t x1, y1;
    uint64_t keys;
    int cursorX, cursorY;
    Reading expect;
    std::string log;
};

// The cursor moves by a quarter of the raw value: 400 / 4 takes x from 320 to 420, and 420 x 256 /
// 640 = 168 is the byte. At 640 the formula would give 256, so the result is held at 255. Each
// frame starts from the cursor the previous one left.
TEST_F(GunMgrTest, PadSourceMovesAClampedCursor)
{
    // Declared before the pad, so that the pad client is destroyed while its server still runs.
    guntest::PadServerScope server;
    ASSERT_TRUE(server.ok);
    IzPad pad(0);
    links.pads[0] = &pad;
    // Player 2 is set to the pad source but is steered by the pad of port 0; port 1 stays empty.
    gun->input[1].source = GUN_SOURCE_PAD;
    const std::vector<PadFrame> recording = {
        {0, 0, 0, 320, 240, {128, 128, 0, 0, 0, 0, 0, 0.0f, 0}, ""},
        {400, 0, IZ_PAD_Y | IZ_PAD_C, 420, 240, {168, 128, 1, 0, 0, 0, 0, 0.0f, 1}, "x 400\n"},
        // the right edge gives 255
        {1000, 0, IZ_PAD_B, 640, 240, {255, 128, 0, 1, 0, 0, 0, 0.0f, 0}, "x 1000\n"},
        // -3 / 4 truncates to 0; the top edge holds the cursor
        {-3, 2000, IZ_PAD_SELECT, 640, 0, {255, 0, 0, 0, 1, 0, 0, 0.0f, 0}, "x -3\ny 2000\n"},
        {-800, -1000, IZ_PAD_L, 440, 250, {176, 133, 0, 0, 0, 1, 0, 1.0f, 0}, "x -800\ny -1000\n"},
        {-4000, -4000, 0, 0, 480, {0, 255, 0, 0, 0, 0, 0, 1.0f, 0}, "x -4000\ny -4000\n"},
    };
    for (size_t f = 0; f < recording.size(); f++) {
        const PadFrame& in = recording[f];
        // Analog entry 1 is the horizontal axis and entry 0 the vertical one.
        pad.m_analog[1].raw = in.x1;
        pad.m_analog[0].raw = in.y1;
        pad.m_current = in.keys;
        // A fresh capture for each frame. The manager prints one line per axis that moved and
        // nothing for an axis at 0.
        IzPrintCapture capture;
        frame();
        EXPECT_EQ(IzPrintCapture::text(), in.log) << "frame " << f;
        EXPECT_EQ(gun->cursorX, in.cursorX) << "frame " << f;
        EXPECT_EQ(gun->cursorY, in.cursorY) << "frame " << f;
        EXPECT_EQ(readingOf(gun->input[1]), in.expect) << "frame " << f;
    }
    // Without a pad client the cursor stays and no key is held.
    links.pads[0] = nullptr;
    frame();
    EXPECT_EQ(gun->cursorX, 0);
    EXPECT_EQ(readingOf(gun->input[1]), (Reading{0, 255, 0, 0, 0, 0, 0, 1.0f, 0}));
}

// ---------------------------------------------------------------------------
// Demonstration playback

struct TestRecording {
    static constexpr int kFrames = 4;
    // Two bytes per frame, x then y: frame f uses entries 2f and 2f + 1, so frame 1 aims at (30,
    // 40).
    uint8_t aim[2 * kFrames] = {10, 20, 30, 40, 50, 60, 70, 80};
    // One bit per frame, so each recorded button is seen alone: 1 is the trigger, 4 the second
    // button.
    uint8_t buttons[kFrames] = {0x1, 0x2, 0x4, 0x8};
    // Two per frame: the even entry seeds the float generator, the odd one the integer generator.
    uint64_t seeds[2 * kFrames] = {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
    // Deliberately different from the seeds, so that a mix-up of the two arrays would be noticed.
    uint64_t copies[2 * kFrames] = {101, 102, 103, 104, 105, 106, 107, 108};
    float swing[kFrames] = {0.0f, 0.7f, 0.0f, 0.0f};

    // The row only points into this object, which must therefore outlive its use in the global
    // table.
    DemoRecRow row() { return DemoRecRow{aim, buttons, seeds, copies, nullptr, swing, kFrames}; }
};

// Drawing advances the integer generator, so two sequences are comparable only if both start right
// after seeding.
std::vector<uint32_t> drawIntegers(int n)
{
    std::vector<uint32_t> out;
    for (int i = 0; i < n; i++)
        out.push_back(KfRandomI(100000));
    return out;
}

class GunDemoTest : public GunMgrTest {
protected:
    void SetUp() override
    {
        GunMgrTest::SetUp();
        // Row 0 is the one played in mode 1, which is set next.
        demorecbuf[0] = recording.row();
        host.currentMode = 1;
        // Both players hold the trigger and player 1 START, aiming at the centre.
        setPlayer(0, VH_JVS_TRIGGER | VH_JVS_START, 0, 32768, 32768);
        setPlayer(1, VH_JVS_TRIGGER, 0, 32768, 32768);
    }
    TestRecording recording;
};

// The board holds the same input throughout, so whatever changes in player 1's set comes from the
// row. START isn't taken from the row: it stays 1 because it is held on the board.
TEST_F(GunDemoTest, PlayerOneFollowsTheRowWhileLiveKeepsTheRealTriggers)
{
    gun->demoRequest = 1;
    const std::vector<Reading> expected = {
        {10, 20, 1, 0, 0, 0, 0, 0.0f, 1},
        {30, 40, 0, 0, 0, 0, 1, 2.0f, 1},
        {50, 60, 0, 0, 1, 0, 0, 0.0f, 1},
        {70, 80, 0, 0, 0, 1, 0, 0.0f, 1},
    };
    for (int f = 0; f < TestRecording::kFrames; f++) {
        frame();
        EXPECT_EQ(gun->demoMode, 1);
        // The request is used up by the frame that starts the playback and returns to -1.
        EXPECT_EQ(gun->demoRequest, -1);
        EXPECT_EQ(gun->demoFrame, f + 1);
        EXPECT_EQ(readingOf(gun->input[0]), expected[f]) << "frame " << f;
        // The live reading keeps the strength the last played frame left.
        const float liveStrength = f == 2 ? 2.0f : 0.0f;
        EXPECT_EQ(readingOf(gun->live[0]), (Reading{128, 128, 1, 0, 0, 0, 0, liveStrength, 1})) << "frame " << f;
        EXPECT_EQ(readingOf(gun->live[1]), (Reading{128, 128, 1, 0, 0, 0, 0, 0.0f, 0})) << "frame " << f;
        EXPECT_EQ(readingOf(gun->input[1]), readingOf(gun->live[1])) << "player 2 is never played back";

        // The generators restart from the frame's seeds.
        EXPECT_EQ(_zelk_random_seed, recording.copies[2 * f]);
        EXPECT_EQ(_zelk_random_seed_int, recording.copies[2 * f + 1]);
        const std::vector<uint32_t> played = drawIntegers(3);
        const float playedFloat = KfRandom(1.0f);
        // Seeding by hand overwrites the generators, so the numbers left by the playback had to be
        // drawn before this. The same draws in the same order must then repeat them.
        KfRandomSeedI(recording.seeds[2 * f + 1]);
        KfRandomSeed(recording.seeds[2 * f]);
        EXPECT_EQ(played, drawIntegers(3)) << "frame " << f;
        EXPECT_EQ(playedFloat, KfRandom(1.0f)) << "frame " << f;
    }
}

// Request 0 stops without rewinding; the rewind to frame 0 belongs to request 1.
TEST_F(GunDemoTest, RequestZeroStopsAndRequestOneRestartsAtTheFirstFrame)
{
    gun->demoRequest = 1;
    frame();
    frame();
    ASSERT_EQ(gun->demoFrame, 2);
    gun->demoRequest = 0;
    frame();
    EXPECT_EQ(gun->demoMode, 0);
    EXPECT_EQ(gun->demoFrame, 2) << "stopping keeps the frame";
    EXPECT_EQ(readingOf(gun->input[0]), readingOf(gun->live[0]));
    EXPECT_EQ(gun->input[0].x, 128);
    gun->demoRequest = 1;
    frame();
    EXPECT_EQ(gun->input[0].x, 10) << "restarted at frame 0";
    EXPECT_EQ(gun->demoFrame, 1);
}

TEST_F(GunDemoTest, FrameStopsAtItsLimitAndHoldsWhilePaused)
{
    gun->demoRequest = 1;
    frame();
    ASSERT_EQ(gun->demoFrame, 1);
    // The toggle is only a request; the pause manager's Main, called by hand, applies it.
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    ASSERT_GT(g_CPauseMgr.GetLevel(), 0);
    frame();
    frame();
    EXPECT_EQ(gun->demoFrame, 1) << "paused";
    // 30 is the x of frame 1: pausing stops the count but not the playing of the current frame.
    EXPECT_EQ(gun->input[0].x, 30) << "the held frame still plays";
    g_CPauseMgr.RequestToggle();
    g_CPauseMgr.Main();
    frame();
    EXPECT_EQ(gun->demoFrame, 2);

    // Jumps close to the limit rather than running thousands of frames. The recording has only 4
    // frames, so its length must also keep the playback from reading past the arrays.
    gun->demoFrame = 16382;
    frame();
    EXPECT_EQ(gun->demoFrame, 16383);
    frame();
    EXPECT_EQ(gun->demoFrame, 16383);
    EXPECT_EQ(readingOf(gun->input[0]), readingOf(gun->live[0])) << "past the recording the live reading stays";
}

TEST_F(GunDemoTest, ARowWithoutAimLeavesTheLiveReading)
{
    // Seeds, buttons and length stay filled in, so the missing aim alone has to stop the playback.
    demorecbuf[0].aim = nullptr;
    // Seeding returns the previous seed. This plants a known value, and the call at the end reads
    // it back while restoring the old one.
    const uint64_t before = KfRandomSeedI(0x42);
    gun->demoRequest = 1;
    frame();
    EXPECT_EQ(readingOf(gun->input[0]), readingOf(gun->live[0]));
    EXPECT_EQ(gun->demoFrame, 0);
    EXPECT_EQ(KfRandomSeedI(before), 0x42u) << "no seed is restored";
}

struct RowCase {
    // Becomes part of the test's name, so it must be unique and use only letters, digits and
    // underscores.
    const char* name;
    int mode;
    int demoCounter;  // -1: no demonstration screen
    int gameEvent;
    // False replaces the whole link set by one with every member absent, so the two values above
    // are then not seen.
    bool linked;
    int row;  // -1: no playback
};

class GunDemoRows : public GunDemoTest, public ::testing::WithParamInterface<RowCase> {};

TEST_P(GunDemoRows, TheModeChoosesTheRecordingRow)
{
    const RowCase& c = GetParam();
    // Static because the global table keeps pointing here until the tear-down empties it, after
    // the test body has returned.
    static uint8_t aims[GUN_DEMO_ROWS][2];
    for (int r = 0; r < GUN_DEMO_ROWS; r++) {
        // The aim byte names its row: an x of 203 means row 3. The live centre reads 128, so it
        // can't be mistaken for a row.
        aims[r][0] = uint8_t(200 + r);
        aims[r][1] = uint8_t(200 + r);
        // One frame with nothing but an aim; the playback has to cope with the other arrays being
        // null.
        demorecbuf[r] = DemoRecRow{aims[r], nullptr, nullptr, nullptr, nullptr, nullptr, 1};
    }
    host.currentMode = c.mode;
    links.demoCounter = c.demoCounter;
    links.gameEvent = c.gameEvent;
    if (!c.linked)
        GunMgrGame = GameLinksDouble::none();
    gun->demoRequest = 1;
    frame();
    // 128 is the live aim at the centre, which remains when no row is chosen.
    EXPECT_EQ(gun->input[0].x, c.row < 0 ? 128 : 200 + c.row);
    EXPECT_EQ(gun->demoFrame, c.row < 0 ? 0 : 1);
}

// Mode 1 plays row 0 and mode 5 row 3, whatever the counter or event say. In mode 6 the counter is
// the row, and an absent or out-of-range one plays nothing. In mode 8 a running event blocks row
// 0, but without the link the event counts as not running.
INSTANTIATE_TEST_SUITE_P(
    Modes, GunDemoRows,
    ::testing::Values(RowCase{"attract", 1, -1, 0, true, 0}, RowCase{"tutorial", 5, 2, 1, true, 3},
                      RowCase{"demo_counter_2", 6, 2, 0, true, 2}, RowCase{"demo_counter_1", 6, 1, 0, true, 1},
                      RowCase{"demo_without_screen", 6, -1, 0, true, -1},
                      RowCase{"demo_counter_out_of_range", 6, 7, 0, true, -1},
                      RowCase{"demo_unlinked", 6, 0, 0, false, -1},
                      RowCase{"game_event_running", 8, -1, 1, true, -1},
                      RowCase{"game_without_event", 8, -1, 0, true, 0},
                      RowCase{"unlinked_game", 8, -1, 1, false, 0}),
    [](const ::testing::TestParamInfo<RowCase>& info) { return std::string(info.param.name); });

}  // namespace
