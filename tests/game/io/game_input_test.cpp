// Game input over the simulated cabinet: switch edges, gun validity and
// smoothing, bookkeeping of presses, the JVS source's positions, the pedal
// release gate, the development mouse and pads, the lamp step against a
// game-manager double, and the aim ray through a posed camera.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "cabinet/input/iz_mouse.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/startup.h"
#include "game/hud/cs_player.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "graphics/hy_screen.h"
#include "model/System/nnsystem.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/io/gun_fixture.h"

namespace {

using guntest::ConfigScope;

// Switch bits of player 1's and player 2's first switch byte.
enum : uint8_t { SW_OFFSCREEN = 0x01, SW_TRIGGER = 0x02, SW_PEDAL2 = 0x04, SW_PEDAL1 = 0x08, SW_START = 0x80 };

// A game manager and running mini game answered from fields.
struct GameDouble {
    // The callbacks installed here capture nothing, so they find the fields through self(). It is
    // set before InputGame points at the table, so no callback can run with it null. Because
    // self() holds a single pointer, only one double can be alive at a time.
    GameDouble()
    {
        self() = this;
        links = {};
        links.gameMgrExists = [] { return self()->exists; };
        links.isInGame = [] { return self()->inGame; };
        links.gameState = [] { return self()->state; };
        links.isUseGun = [] { return self()->useGun; };
        links.gameNo = [] { return self()->gameNo; };
        links.lastBossPhase = [] { return self()->phase; };
        // The time is written whether or not a limit is running; the return value alone tells the
        // caller if it counts.
        links.miniGameTimeLeft = [](float* f) {
            *f = self()->timeLeft;
            return self()->hasTime;
        };
        InputGame = &links;
    }
    ~GameDouble()
    {
        // The shared base table goes back in before self() is cleared; in the other order a
        // callback could still be reached and dereference null.
        InputGame = &InputGameBase;
        self() = nullptr;
    }
    static GameDouble*& self()
    {
        static GameDouble* p = nullptr;
        return p;
    }
    // The defaults describe a running mini game played with the pedals, without a time limit. The
    // lamp tests change single fields from there and the next frame() sees the new values.
    int exists = 1, inGame = 1, state = 0, useGun = 0, gameNo = 3, phase = 0, hasTime = 0;
    float timeLeft = 0.0f;
    InputGameLinks links;
};

class GameInputTest : public guntest::JvsGunTest {
protected:
    // Both guns are aimed at their calibrated centres and one exchange is run before the game
    // input is made, because its creation takes the first reading as the starting history. Without
    // that order the tests would not start from 128.
    void SetUp() override
    {
        JvsGunTest::SetUp();
        root = new MlTask(&tasks);
        // A copy of player 1's calibration, kept so that tests can aim at offsets from its centre
        // in raw gun units.
        adjust = GunMgr_GetAdjust(0)->position;
        aim(0, adjust.centerX, adjust.centerY);
        aim(1, GunMgr_GetAdjust(1)->position.centerX, GunMgr_GetAdjust(1)->position.centerY);
        exchange();
        input = new_GameInput(root);
    }
    void TearDown() override
    {
        // Deleting the root takes the game input with it, which the check on the global pointer
        // confirms. This comes before the base TearDown, so the tasks go while the fixture's JVS
        // side is still up.
        delete root;
        EXPECT_EQ(g_pGameInput, nullptr);
        JvsGunTest::TearDown();
    }
    void aim(int player, uint16_t x, uint16_t y) { node().SetGun(player, x, y); }
    // Changes the simulated switch only; the game input sees it after the next frame(), and a
    // switch stays down until it is set up again.
    void button(int player, uint8_t mask, bool down) { node().SetButton(player, 0, mask, down); }
    // One frame: the JVS exchange, then the game input's step.
    void frame()
    {
        exchange();
        input->Main();
    }

    ConfigScope config;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CGameInput* input = nullptr;
    GunAdjustValueType adjust;
};

// Each row is taken through press, hold and release, and in the press frame all six fields are
// compared, so a bit that leaks into another field is caught. That same check shows that the
// previous row's release flag lasted one frame.
TEST_F(GameInputTest, SwitchBitsGiveEdgesPerPlayerAndBothPedalsComeFromPlayerOnesByte)
{
    const struct {
        int player;
        uint8_t mask;
        const char* field;
    } rows[] = {
        {0, SW_PEDAL2, "pedal2"}, {0, SW_PEDAL1, "pedal1"}, {0, SW_START, "start1"},
        {1, SW_START, "start2"},  {0, SW_TRIGGER, "trigger1"}, {1, SW_TRIGGER, "trigger2"},
    };
    // Gives the three flags of a switch: [0] pressed this frame, [1] held, [2] released this
    // frame. A name that matches none of the comparisons falls through to trigger2.
    auto field = [&](const char* name) -> const uint8_t* {
        const CmwInputInfo& i = input->info;
        if (!std::strcmp(name, "pedal2")) return i.pedal2;
        if (!std::strcmp(name, "pedal1")) return i.pedal1;
        if (!std::strcmp(name, "start1")) return i.start1;
        if (!std::strcmp(name, "start2")) return i.start2;
        if (!std::strcmp(name, "trigger1")) return i.trigger1;
        return i.trigger2;
    };
    const char* all[] = {"pedal2", "pedal1", "start1", "start2", "trigger1", "trigger2"};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.field);
        button(row.player, row.mask, true);
        frame();
        for (const char* other : all) {
            const uint8_t* f = field(other);
            const bool mine = !std::strcmp(other, row.field);
            EXPECT_EQ(f[0], mine ? 1 : 0) << other << " pressed";
            EXPECT_EQ(f[1], mine ? 1 : 0) << other << " held";
            EXPECT_EQ(f[2], 0) << other << " released";
        }
        // A second frame with the switch still down: the press edge is gone while the held flag
        // stays.
        frame();
        EXPECT_EQ(field(row.field)[0], 0);
        EXPECT_EQ(field(row.field)[1], 1);
        button(row.player, row.mask, false);
        frame();
        EXPECT_EQ(field(row.field)[1], 0);
        EXPECT_EQ(field(row.field)[2], 1);
    }
    // Player 2's pedal bits do nothing: the pedals live on player 1's byte.
    button(1, SW_PEDAL1 | SW_PEDAL2, true);
    frame();
    EXPECT_EQ(input->info.pedal1[1] | input->info.pedal2[1], 0);
}

// The history is indexed [age][player], newest first, with x in the low byte. After three aims it
// holds p2, p1, p0; the off-screen frame pushes the held p2 again and leaves p2, p2, p1.
TEST_F(GameInputTest, OffScreenGunKeepsItsPositionAndSmoothingButTheHistoryShifts)
{
    const uint16_t xs[] = {uint16_t(adjust.centerX - 3000), uint16_t(adjust.centerX + 2000),
                           uint16_t(adjust.centerX + 6000)};
    uint8_t p[3];
    for (int k = 0; k < 3; k++) {
        aim(0, xs[k], adjust.centerY);
        frame();
        ASSERT_EQ(input->info.aimValid1, 1);
        p[k] = input->info.pos[0][0];
    }
    // The three readings must differ after scaling to a byte, or the shifted history could not be
    // told from an unshifted one.
    ASSERT_NE(p[0], p[1]);
    ASSERT_NE(p[1], p[2]);
    const float smoothBefore = input->info.smooth[0][0];

    // Off screen and moved: invalid, position and smoothing held, history shifted.
    button(0, SW_OFFSCREEN, true);
    // The gun is moved as well, so an unchanged position can only come from the reading being
    // refused, not from the gun standing still.
    aim(0, uint16_t(adjust.centerX - 9000), adjust.centerY);
    frame();
    EXPECT_EQ(input->info.aimValid1, 0);
    EXPECT_EQ(input->info.aimValid2, 1) << "player 2 unaffected";
    EXPECT_EQ(input->info.pos[0][0], p[2]);
    EXPECT_FLOAT_EQ(input->info.smooth[0][0], smoothBefore);
    EXPECT_EQ(input->info.history[0][0] & 0xFF, p[2]);
    EXPECT_EQ(input->info.history[1][0] & 0xFF, p[2]);
    EXPECT_EQ(input->info.history[2][0] & 0xFF, p[1]);

    // Back on screen: the held position counts twice in the average.
    button(0, SW_OFFSCREEN, false);
    aim(0, adjust.centerX, adjust.centerY);
    frame();
    ASSERT_EQ(input->info.aimValid1, 1);
    const uint8_t now = input->info.pos[0][0];
    // The new reading is averaged with the three history entries from before this frame, p2, p2
    // and p1, each weighing a quarter.
    EXPECT_FLOAT_EQ(input->info.smooth[0][0], (now + p[2] + p[2] + p[1]) * 0.25f);
}

// No frame() runs here, so these values come from creation alone. Each history entry packs x and y
// as 128 | (128 << 8) = 0x8080, and with three equal entries the average starts at 128 instead of
// climbing from 0.
TEST_F(GameInputTest, CreationSeedsHistoryAndSmoothingFromTheFirstReading)
{
    for (int p = 0; p < 2; p++) {
        EXPECT_EQ(input->inputEnabled, 1);
        EXPECT_FLOAT_EQ(input->info.smooth[p][0], 128.0f);
        EXPECT_FLOAT_EQ(input->info.smooth[p][1], 128.0f);
        for (int k = 0; k < 3; k++)
            EXPECT_EQ(input->info.history[k][p], 128 | (128 << 8));
    }
}

TEST_F(GameInputTest, TriggerAndPedalPressesReachTheBookkeepingCounters)
{
    // The pedal counters are read by byte offset, and memcpy avoids reading a uint32_t through a
    // pointer of another type.
    const uint8_t* raw = reinterpret_cast<const uint8_t*>(config->bookkeeping);
    auto pedals = [&](int player) {
        uint32_t v;
        std::memcpy(&v, raw + (player ? 8916 : 8892), 4);
        return v;
    };
    // Two full cycles of press, hold and release must give 2 per counter, not 4, since the held
    // frame adds nothing.
    for (int press = 0; press < 2; press++) {
        button(0, SW_TRIGGER | SW_PEDAL1, true);
        button(1, SW_TRIGGER, true);
        frame();
        frame();  // held: no second count
        button(0, SW_TRIGGER | SW_PEDAL1, false);
        button(1, SW_TRIGGER, false);
        frame();
    }
    // Pedal 2 is pressed through player 1's switch byte but counted for player 2, so pedals(1)
    // becomes 1 while pedals(0) stays at 2.
    button(0, SW_PEDAL2, true);
    frame();
    EXPECT_EQ(config->bookkeeping->player[0].triggerPresses, 2u);
    EXPECT_EQ(config->bookkeeping->player[1].triggerPresses, 2u);
    EXPECT_EQ(pedals(0), 2u);
    EXPECT_EQ(pedals(1), 1u);

    // A source that reports itself disabled counts nothing.
    struct Disabled : CInputJvs {
        int IsEnable() override { return 0; }
    } disabled;
    g_InputMgr.override_ = &disabled;
    g_InputMgr.current = &disabled;
    // Pedal 2 is still down from above, so it is let go for a frame first. The following press is
    // then a real edge that an enabled source would have counted.
    button(0, SW_PEDAL2, false);
    frame();
    button(0, SW_PEDAL2 | SW_TRIGGER, true);
    frame();
    EXPECT_EQ(Input_GunPressSub(0), 0);
    int x = -7;
    Input_GetTargetPos(0, &x, &x);
    EXPECT_EQ(x, -7) << "position left unwritten";
    // The source is a local of this test, so both pointers must leave it before the test ends, or
    // the manager would keep dangling pointers.
    g_InputMgr.override_ = nullptr;
    g_InputMgr.current = g_InputMgr.jvs;
    EXPECT_EQ(pedals(1), 1u);
    EXPECT_EQ(config->bookkeeping->player[0].triggerPresses, 2u);
}

// The gun's 0 to 255 span the layout frame, so a centred gun (128) stands at
// the layout's and the screen's middle, its fractions a half.
TEST_F(GameInputTest, CentredGunAnswersTheLayoutFrameAndItsFractionsOfTheScreen)
{
    // Four frames replace the three history entries and the current reading, so the smoothed
    // position is made of centred readings only.
    for (int k = 0; k < 4; k++)
        frame();
    int x = 0, y = 0;
    Input_GetTargetPos(0, &x, &y);
    // The int overload answers in layout pixels and drops the fraction: 128 * 1360 / 255 = 682.7
    // gives 682, and 128 * 768 / 255 = 385.5 gives 385. The float overload below answers 128 /
    // 255, about 0.502.
    EXPECT_EQ(x, int(128.0f * 1360.0f / 255.0f));
    EXPECT_EQ(y, int(128.0f * 768.0f / 255.0f));
    float fx = 0.0f, fy = 0.0f;
    Input_GetTargetPos(1, &fx, &fy);
    EXPECT_FLOAT_EQ(fx, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(fy, 128.0f / 255.0f);
    // The JVS source answers nothing for another player.
    KfVectorNNGL v;
    v.Set(-1.0f, -1.0f, -1.0f);
    g_InputMgr.jvs->GetPosition(2, &v);
    EXPECT_EQ(v.x, -1.0f);
    EXPECT_EQ(g_InputMgr.jvs->StartOn(-1), 0);
}

// After the release frame no further frame() runs, so the release edge stands for the whole test.
// Each changed answer therefore comes from the gate: the credit manager, its inPlay flag or
// inputEnabled.
TEST_F(GameInputTest, PedalReleaseAnswersOnlyForAPlayerInPlay)
{
    CCreditMgr* credit = new_CreditMgr(root);
    button(0, SW_PEDAL1 | SW_PEDAL2, true);
    frame();
    button(0, SW_PEDAL1 | SW_PEDAL2, false);
    frame();
    // The source itself must report the release first; otherwise the zeros below would prove
    // nothing about the gate.
    ASSERT_EQ(g_InputMgr.jvs->PedalRelease(0), 1);
    EXPECT_EQ(Input_PedalRelease(0, 0), 0) << "not in play";
    credit->inPlay[0] = 1;
    EXPECT_EQ(Input_PedalRelease(0, 0), 1);
    // Pedal 2 was let go in the same frame, so player 2's zero comes from not being in play. Index
    // 2 lies past the two players.
    EXPECT_EQ(Input_PedalRelease(1, 0), 0);
    EXPECT_EQ(Input_PedalRelease(2, 0), 0);
    input->inputEnabled = 0;
    EXPECT_EQ(Input_PedalRelease(0, 0), 0) << "input not accepted";
    input->inputEnabled = 1;
    delete credit;
    EXPECT_EQ(Input_PedalRelease(0, 0), 0) << "no credit manager";
}

// ---------------------------------------------------------------------------
// Development inputs

class DevInputTest : public ::testing::Test {
protected:
    // The mouse record and the pads are globals that outlive the fixture. The pads are released
    // here, while the pad server scope still exists, since members are destroyed after TearDown.
    void TearDown() override
    {
        PadExit();
        g_Mouse.held = g_Mouse.pressed = g_Mouse.released = g_Mouse.repeat = 0;
    }
    guntest::PadServerScope pads;
};

// For player 1 the mouse answers with the masked bit itself, so a held middle button gives 4 and a
// released right button 2; callers may test for nonzero but not for 1. For player 2 the first pad
// answers with 1.
TEST_F(DevInputTest, MouseSourceAnswersMaskBitsForPlayerOneAndPadKeysForPlayerTwo)
{
    ASSERT_TRUE(pads.ok);
    PadInit();
    ASSERT_NE(g_pPads[0], nullptr);
    g_Mouse.pressed = 1;  // left pressed
    g_Mouse.held = 4 | 1;  // middle and left held
    g_Mouse.released = 2;
    CInputMouse& m = *g_InputMgr.mouse;
    EXPECT_EQ(m.GunPress(0), 1);
    EXPECT_EQ(m.StartOn(0), 4);
    EXPECT_EQ(m.GunOn(0), 1);
    EXPECT_EQ(m.PedalRelease(0), 2);
    EXPECT_EQ(m.StartPress(0), 0);
    // Each pad state carries a different set of keys, so the answers show which state is read. C
    // is held but not newly pressed, hence StartOn(1) is 1 and StartPress(1) is 0.
    g_pPads[0]->m_pressed = IZ_PAD_Y;
    g_pPads[0]->m_current = IZ_PAD_C | IZ_PAD_Y;
    g_pPads[0]->m_released = IZ_PAD_B;
    EXPECT_EQ(m.GunPress(1), 1);
    EXPECT_EQ(m.StartOn(1), 1);
    EXPECT_EQ(m.PedalRelease(1), 1);
    EXPECT_EQ(m.StartPress(1), 0);
    EXPECT_EQ(m.GunOn(2), 0);
    // The auto-play source presses nothing and counts as enabled unasked.
    EXPECT_EQ(g_InputMgr.autoPlay->GunPress(0), 0);
    EXPECT_EQ(g_InputMgr.IsEnable(g_InputMgr.autoPlay), 1);
    EXPECT_EQ(g_InputMgr.GetCurrent(), g_InputMgr.jvs);
}

// A value written into m_current serves as a mark on the client object: it survives PadUpdate on
// the same client and is 0 on a new one, which address comparison could miss if memory were
// reused.
TEST_F(DevInputTest, PadsAreMadeAtInitialisationAndAgainOnTheThirdFrame)
{
    ASSERT_TRUE(pads.ok);
    PadInit();
    for (IzPad* pad : g_pPads) {
        ASSERT_NE(pad, nullptr);
        EXPECT_EQ(pad->m_vkConfig, Pad_VK_Config);
        EXPECT_EQ(pad->m_mode, 1 | 0x80);
        EXPECT_EQ(pad->m_analog[3].deadZone, 32);
        EXPECT_FLOAT_EQ(pad->m_repeat.delay, 30.0f);
        EXPECT_FLOAT_EQ(pad->m_repeat.interval, 4.0f);
        pad->m_current = 0xABC;  // marks this client
    }
    PadUpdate();
    PadUpdate();
    EXPECT_EQ(g_pPads[0]->m_current, 0xABCu) << "same client after two frames";
    PadUpdate();
    ASSERT_NE(g_pPads[0], nullptr);
    EXPECT_EQ(g_pPads[0]->m_current, 0u) << "new client on the third frame";
    EXPECT_EQ(g_pPads[1]->m_vkConfig, Pad_VK_Config);
    // The new client is marked in turn, so that a second replacement on the fourth frame would
    // show.
    g_pPads[0]->m_current = 0xABC;
    PadUpdate();
    EXPECT_EQ(g_pPads[0]->m_current, 0xABCu) << "only once";
    EXPECT_EQ(g_Mouse.valid, 1);
    // PadExit clears both the pad pointers and the mouse record's valid flag. TearDown calls it
    // again, so it has to stand being called with nothing left to release.
    PadExit();
    EXPECT_EQ(g_pPads[0], nullptr);
    EXPECT_EQ(g_Mouse.valid, 0);
}

// The client's state is set by hand and Update() derives the record from it. Middle is down now
// but was not before, so it is held and pressed (4); right was down before but is not now, so it
// is released (2).
TEST_F(DevInputTest, MouseRecordTakesOnScreenPositionsAndRebuildsItsButtons)
{
    g_Mouse.Init();
    IzMouse* client = g_Mouse.client;
    ASSERT_NE(client, nullptr);
    client->m_x = 100;
    client->m_y = 200;
    client->m_button[IZ_MOUSE_BUTTON_MIDDLE].current = 1;
    client->m_button[IZ_MOUSE_BUTTON_RIGHT].previous = 1;
    g_Mouse.Update();
    EXPECT_EQ(g_Mouse.onScreen, 1);
    EXPECT_EQ(g_Mouse.position.x, 100.0f);
    EXPECT_EQ(g_Mouse.position.y, 200.0f);
    EXPECT_EQ(g_Mouse.held, 4);
    EXPECT_EQ(g_Mouse.pressed, 4);
    EXPECT_EQ(g_Mouse.released, 2);
    client->m_x = 640;  // one past the right edge
    g_Mouse.Update();
    EXPECT_EQ(g_Mouse.onScreen, 0);
    EXPECT_EQ(g_Mouse.position.x, 100.0f) << "kept";
    // The second update moves the earlier position into previous even though the new one is
    // refused, so both hold 100.
    EXPECT_EQ(g_Mouse.previous.x, 100.0f);
    KfVectorNNGL v;
    v.Init();
    g_InputMgr.mouse->GetPosition(0, &v);
    // The source gives the kept place in the interface layout.
    const SCREEN_SIZE& row = GetCurrentScreenSize();
    float lx = 0.0f, ly = 0.0f;
    CsScreenToLayout(100.0f, 200.0f, float(row.gameWidth), float(row.gameHeight), &lx, &ly);
    EXPECT_FLOAT_EQ(v.x, lx);
    EXPECT_FLOAT_EQ(v.y, ly);
    EXPECT_GT(v.y, 200.0f) << "the layout is taller than the screen";
    g_Mouse.Exit();
}

// ---------------------------------------------------------------------------
// The lamp step

class LampStepTest : public GameInputTest {
protected:
    // The base SetUp comes first because the credit manager hangs from its root. Both players are
    // put in play, and the lamp timers are cleared because they are globals that would carry over
    // from another test.
    void SetUp() override
    {
        GameInputTest::SetUp();
        credit = new_CreditMgr(root);
        credit->inPlay[0] = credit->inPlay[1] = 1;
        CPedalLampMgr::Init();
        CPanelMgr::Init();
        for (float& t : g_GameInputLampTimer)
            t = 0.0f;
    }
    void TearDown() override
    {
        CPedalLampMgr::Finish();
        CPanelMgr::Finish();
        GameInputTest::TearDown();
    }
    // As a member it outlives TearDown, so the game links still answer while the task tree is
    // being deleted.
    GameDouble game;
    CCreditMgr* credit = nullptr;
};

// The pedal lamp modes seen in these tests are 0 for none, 1 for both, 2 for player 2's alone and
// 3 for player 1's alone. Holding a pedal keeps its timer full; releasing it lets the timer run
// down.
TEST_F(LampStepTest, PedalLampsFollowHeldPedalsAndFadeTwentyGameFramesAfterRelease)
{
    button(0, SW_PEDAL1 | SW_PEDAL2, true);
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 1);
    button(0, SW_PEDAL1, false);  // player 1's pedal
    // The timer starts at 20 and loses 1 a frame: after 19 frames 1 is left and the lamp is still
    // lit, and the 20th frame puts it out. Pedal 2 stays held, so mode 1 turns into 2.
    for (int n = 1; n < 20; n++) {
        frame();
        ASSERT_EQ(CPedalLampMgr::m_Mode, 1) << "frame " << n;
    }
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 2);
    EXPECT_EQ(CPanelMgr::m_Mode, 0) << "the panel stays out of a pedal game";

    // Twice the frame scale: the timers run down in half the frames.
    CFrameRateMgr rate;
    rate.frameScale = 2.0f;
    pFrameRateMgr = &rate;
    button(0, SW_PEDAL1, true);
    frame();
    button(0, SW_PEDAL1 | SW_PEDAL2, false);
    // At scale 2 each frame takes 2 off: 9 frames leave 20 - 18 = 2, and the tenth reaches 0 for
    // both pedals together.
    for (int n = 1; n < 10; n++)
        frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 1);
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 0);
    // The manager is a local, so the global pointer must be cleared before it goes out of scope.
    pFrameRateMgr = nullptr;
}

// A gun game lights the panel and ignores the pedal, except when gameNo is 29 and phase is 4. The
// first two rows each meet one half of that condition, and only the third lights the pedal lamp as
// well.
TEST_F(LampStepTest, GunGamesDriveThePanelAndTheLastBossPhaseFourRunsBothRules)
{
    struct Row {
        int gameNo, phase;
        int pedalMode, panelMode;
    } rows[] = {{3, 4, 0, 21}, {29, 3, 0, 21}, {29, 4, 3, 21}};
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " phase " << r.phase);
        // Modes and timers are reset for each row, since a lamp timer still running from the row
        // before would light a lamp the row does not expect.
        CPedalLampMgr::ChangeMode(0);
        CPanelMgr::ChangeMode(0);
        for (float& t : g_GameInputLampTimer)
            t = 0.0f;
        game.useGun = 1;
        game.gameNo = r.gameNo;
        game.phase = r.phase;
        button(0, SW_TRIGGER | SW_PEDAL1, true);
        frame();
        EXPECT_EQ(CPedalLampMgr::m_Mode, r.pedalMode);
        EXPECT_EQ(CPanelMgr::m_Mode, r.panelMode);
        button(0, SW_TRIGGER | SW_PEDAL1, false);
        frame();
    }
    // Both guns fired: mode 7; only player 2's: 22.
    for (float& t : g_GameInputLampTimer)
        t = 0.0f;
    button(1, SW_TRIGGER, true);
    frame();
    EXPECT_EQ(CPanelMgr::m_Mode, 22);
    // Player 2's trigger is still down from the step above, so this press makes both guns active.
    button(0, SW_TRIGGER, true);
    frame();
    EXPECT_EQ(CPanelMgr::m_Mode, 7);
    // A player not in play lights nothing.
    for (float& t : g_GameInputLampTimer)
        t = 0.0f;
    credit->inPlay[1] = 0;
    button(0, SW_TRIGGER, false);
    button(1, SW_TRIGGER, false);
    // A frame with both triggers up, after the timers were cleared, leaves no lamp running. The
    // next press is then a fresh one by a player who is not in play.
    frame();
    button(1, SW_TRIGGER, true);
    frame();
    EXPECT_EQ(CPanelMgr::m_Mode, 0);
}

// The limit is inclusive: 601 leaves the lamp off and 600 starts the blinking.
TEST_F(LampStepTest, IdpLampBlinksFromSixHundredFramesLeftAndEverythingStopsWithoutInput)
{
    game.hasTime = 1;
    game.timeLeft = 601.0f;
    frame();
    EXPECT_EQ(CPanelMgr::m_IdpPanelMode, 0);
    game.timeLeft = 600.0f;
    // A leftover count shows that entering the blink mode restarts the counter at 0.
    CPanelMgr::m_IdpCounter = 33.0f;
    frame();
    EXPECT_EQ(CPanelMgr::m_IdpPanelMode, 2);
    EXPECT_EQ(CPanelMgr::m_IdpCounter, 0.0f);

    button(0, SW_PEDAL1, true);
    frame();
    ASSERT_EQ(CPedalLampMgr::m_Mode, 3);
    // The pedal stays down throughout, so the lamp goes dark because input is not accepted. The
    // timers are cut to 0 at once instead of running down over 20 frames.
    input->inputEnabled = 0;
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 0);
    EXPECT_EQ(CPanelMgr::m_IdpPanelMode, 0);
    for (float t : g_GameInputLampTimer)
        EXPECT_EQ(t, 0.0f);

    // Outside a mini game (and not in the bonus game) nothing changes.
    input->inputEnabled = 1;
    // The pedal is still held and input is accepted again, so the unchanged mode 0 shows that the
    // step does nothing outside a mini game.
    game.inGame = 0;
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 0);
    game.state = 13;
    frame();
    EXPECT_EQ(CPedalLampMgr::m_Mode, 3) << "the bonus game counts as a mini game";
}

// ---------------------------------------------------------------------------
// The aim ray

class AimRayTest : public camtest::CamTest {
protected:
    // The focus scale is a global, so it is saved here and put back in TearDown. With a scale of 1
    // the expected rays need no zoom factor.
    void SetUp() override
    {
        camtest::CamTest::SetUp();
        input = new_GameInput(root_);
        focus = nnGetScreenFocusScale();
        nnSetScreenFocusScale(1.0f);
        cam = camera(CAM);
    }
    // Poses the camera (after the camera control manager, which sets its
    // own start values) and computes its basis here.
    void pose()
    {
        const KfVectorNNGL p = camtest::v3(10, 20, 30), t = camtest::v3(40, 10, -50);
        cam->SetPosition(p.x, p.y, p.z);
        cam->SetTarget(t.x, t.y, t.z);
        cam->SetUpVector(0.0f, 1.0f, 0.0f);
        cam->SetRoll(0);
        cam->SetNNFovy(FOVY);
        cam->SetNNAspect(ASPECT);
        // The camera's basis computed here: right, up and forward.
        const KfMatrixNNGL view = camtest::lookAt(p, t, camtest::v3(0, 1, 0));
        // The rows of the view matrix's rotation are the camera's axes in world space, and m[c * 4
        // + r] is row r of column c. The view looks down -z, so the third row points backwards and
        // is negated to give forward.
        for (int c = 0; c < 3; c++) {
            right[c] = view.m[c * 4 + 0];
            up[c] = view.m[c * 4 + 1];
            forward[c] = -view.m[c * 4 + 2];
        }
        // The view's centre where a gun at (128, 128) points on the 640 x 480 screen.
        g_CamMgr->GetScreen(CAM)->SetCenter(128.0f / 255.0f * 640.0f, 128.0f / 255.0f * 480.0f);
    }
    void TearDown() override
    {
        nnSetScreenFocusScale(focus);
        camtest::CamTest::TearDown();
    }
    // Writes the smoothed position directly, past the exchange and the averaging. It holds because
    // these tests never step the game input afterwards.
    void gun(float x, float y)
    {
        input->info.smooth[0][0] = x;
        input->info.smooth[0][1] = y;
    }
    // The frustum direction through pixel (sx, sy) of a W x H view centred
    // at (cx, cy): ((sx - cx) / (W/2) * a * t, (cy - sy) / (H/2) * t, -1).
    static KfVectorNNGL expectedView(float sx, float sy, float cx, float cy)
    {
        // Angles count 65536 to a full turn, so FOVY / 65536 * pi is already half the field of
        // view in radians. 0x2000 is 45 degrees, half of it 22.5, and its tangent about 0.414.
        const float t = std::tan(float(FOVY) / 65536.0f * 3.14159265f);
        KfVectorNNGL v = camtest::v3((sx - cx) / 320.0f * ASPECT * t, (cy - sy) / 240.0f * t, -1.0f);
        const float l = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        return camtest::v3(v.x / l, v.y / l, v.z / l);
    }
    // The view direction has z = -1 along the axis, so -v.z turns it into +forward. The basis is
    // filled by pose(), which must run first.
    KfVectorNNGL toWorld(const KfVectorNNGL& v) const
    {
        return camtest::v3(v.x * right[0] + v.y * up[0] - v.z * forward[0],
                           v.x * right[1] + v.y * up[1] - v.z * forward[1],
                           v.x * right[2] + v.y * up[2] - v.z * forward[2]);
    }

    static constexpr int CAM = 5;
    static constexpr int LAYER = 5;  // no layer owner: the screen row's size
    static constexpr int FOVY = 0x2000;
    // It differs from 640 / 480 = 1.333 on purpose of the check: a ray built from the screen's
    // shape instead of the camera's aspect would miss the expected one.
    static constexpr float ASPECT = 1.5f;
    CGameInput* input = nullptr;
    HyCamera* cam = nullptr;
    float focus = 1.0f;
    float right[3], up[3], forward[3];
};

TEST_F(AimRayTest, CentreGivesTheViewAxisAndCornersTheFrustumCornersInViewAndWorld)
{
    ASSERT_NE(new_CamCtrlMgr(root_), nullptr);
    pCamCtrlMgr->currentCamera = cam;
    pose();
    // In the first row 51 / 255 * 640 = 128 and 102 / 255 * 480 = 192, exactly the centre, so the
    // ray is the axis. In the last the gun stands at about (160.6, 376.5), right of and below the
    // centre (100, 50), which shows the offset is taken from the centre that was set.
    struct Row {
        float gx, gy;        // smoothed gun position
        float cx, cy;        // screen centre
    } rows[] = {
        {51, 102, 128, 192},         // the view's centre where the gun points: the view axis
        {0, 0, 320, 240},            // top-left corner of a centred 640 x 480 view
        {0, 255, 320, 240},          // bottom-left corner
        {255, 0, 320, 240},          // top-right corner
        {64, 200, 100, 50},          // a view centred elsewhere
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << "gun " << r.gx << "," << r.gy);
        g_CamMgr->GetScreen(CAM)->SetCenter(r.cx, r.cy);
        gun(r.gx, r.gy);
        // The gun's 0 to 255 span the 640 x 480 screen.
        const float sx = std::floor(r.gx) / 255.0f * 640.0f, sy = std::floor(r.gy) / 255.0f * 480.0f;
        const KfVectorNNGL want = expectedView(sx, sy, r.cx, r.cy);
        KfVectorNNGL view, world, pos;
        ASSERT_EQ(Input_GetTarget(0, LAYER, CAM, &pos, &world, nullptr, nullptr, &view), 1);
        {
            SCOPED_TRACE("view");
            camtest::expectVecNear(view, want.x, want.y, want.z);
        }
        {
            SCOPED_TRACE("world");
            const KfVectorNNGL w = toWorld(want);
            camtest::expectVecNear(world, w.x, w.y, w.z);
        }
        // The ray starts at the camera's own position, whatever the gun or the screen centre.
        camtest::expectVecNear(pos, 10, 20, 30);
    }
    // The corner row really is the frustum's corner.
    const float t = std::tan(float(FOVY) / 65536.0f * 3.14159265f);
    const KfVectorNNGL corner = expectedView(0, 0, 320, 240);
    // Dividing by -z undoes the normalisation and leaves the slopes: x is (0 - 320) / 320 * 1.5 *
    // 0.414 = -0.621 and y is (240 - 0) / 240 * 0.414 = 0.414.
    EXPECT_NEAR(corner.x / -corner.z, -ASPECT * t, 1e-5f);
    EXPECT_NEAR(corner.y / -corner.z, t, 1e-5f);
}

// Asking for either the position or the world direction makes the current camera necessary. When
// it is missing the call refuses as a whole, leaving even the view direction unwritten, although
// that could be had without it.
TEST_F(AimRayTest, MissingCameraControlOrCurrentCameraAnswersZeroAndWritesNothing)
{
    pose();
    gun(128, 128);
    KfVectorNNGL world = camtest::v3(7, 7, 7), view = camtest::v3(8, 8, 8), pos = camtest::v3(9, 9, 9);
    EXPECT_EQ(Input_GetTarget(0, LAYER, CAM, nullptr, &world, nullptr, nullptr, &view), 0);
    EXPECT_EQ(Input_GetTarget(0, LAYER, CAM, &pos, nullptr, nullptr, nullptr, &view), 0);
    camtest::expectVecNear(world, 7, 7, 7);
    camtest::expectVecNear(view, 8, 8, 8);
    camtest::expectVecNear(pos, 9, 9, 9);
    // The view direction alone needs no camera control manager.
    EXPECT_EQ(Input_GetTarget(0, LAYER, CAM, nullptr, nullptr, nullptr, nullptr, &view), 1);
    camtest::expectVecNear(view, 0, 0, -1);

    ASSERT_NE(new_CamCtrlMgr(root_), nullptr);
    // The manager now exists but has no current camera, which is the second way to fail; the
    // outputs are refilled so that any write would show.
    pCamCtrlMgr->currentCamera = nullptr;
    world = camtest::v3(7, 7, 7);
    view = camtest::v3(8, 8, 8);
    EXPECT_EQ(Input_GetTarget(0, LAYER, CAM, nullptr, &world, nullptr, nullptr, &view), 0);
    camtest::expectVecNear(world, 7, 7, 7);
    camtest::expectVecNear(view, 8, 8, 8);
    // Out-of-range cameras and a layer without a camera answer 0.
    EXPECT_EQ(Input_GetTarget(0, LAYER, 18, nullptr, nullptr, nullptr, nullptr, &view), 0);
    EXPECT_EQ(Input_GetTarget(0, 3, 0, nullptr, nullptr, nullptr, nullptr, &view), 0);
}

}  // namespace
