/*
 * Reads the guns' raw positions from the arcade context, turns them into per-player calibrations
 * and shows the result as crosses on the screen. GetRawSwitch takes one snapshot of the inputs;
 * the adjustment page keeps three trigger pulls from it in a working copy, and GunMarkTest maps
 * readings through such a copy to pixels. Nothing reaches the settings record until
 * _tclStoreAdjust runs. The mark and adjustment pages load the calibration they use again in
 * OnEnter, so shots that were cancelled are forgotten. The top menu owns all these pages and the
 * links that open them.
 */
#include "testmode/pages/tcl_gunsetting_menu.h"

#include <cstdio>

#include "game/io/gun_mgr.h"
#include "system/varn/iz_arcade_server.h"
#include "system/iz_error.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_test.h"

// The three pairs are evenly spaced: 32768 lies 29696 from both 3072 and 62464, so the defaults
// are symmetrical about the middle of the 16-bit range.
const GunAdjustSaveValueType DefaultGunAdjustValue = {3072, 3072, 32768, 32768, 62464, 62464};

// On the 640 x 480 screen: the corner targets 32 pixels in from their
// corners, where the aim mapping puts the corner readings, and the third in
// the centre; each message beside its cross (5 characters wide either side,
// 3 high above and below), its arrow pointing at the target.
const AdjustTargetPosType AdjustTargetPos[TCL_GUN_ADJUST_STEPS] = {
    {32, 32, 80, 24, "<-PLEASE SHOOT GRID WITH PLAYER%d CONTROLLER"},
    {608, 448, 208, 440, "PLEASE SHOOT GRID WITH PLAYER%d CONTROLLER->"},
    {320, 240, 316, 296, "^PLEASE SHOOT GRID WITH PLAYER%d CONTROLLER "},
};

// Indexed by player, 0 first, so that the two crosses can be told apart when both are drawn.
static const unsigned int TCL_GUN_CROSS_COLOUR[2] = {0x0000FFFFu, 0xFF0000FFu};

// The stored calibration of player 0 or 1 (the defaults without a store).
static GunAdjustSaveValueType _tclStoredAdjust(int player) { return GunMgr_GetAdjust(unsigned(player))->position; }

// Writes player 0's or 1's calibration into the settings record and marks
// the record for the settings writer; nothing without a store.
static void _tclStoreAdjust(int player, const GunAdjustSaveValueType& adjust)
{
    if (!pConfigMgr || !pConfigMgr->settings)
        return;
    // The mask keeps the index at 0 or 1 for any int passed in; 2 would land on entry 0.
    pConfigMgr->settings->gun[player & 1].position = adjust;
    pConfigMgr->settingsDirty = 1;
}

// A cross centred on the pixel (x, y): 5 character widths either side, 3
// character heights above and below.
static void _tclGunCross(int x, int y, unsigned int colour)
{
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (!draw)
        return;
    // The cross follows the character size: with a cell of 8 x 16 pixels, for example, it is 80
    // pixels wide and 96 high.
    const int cw = draw->GetCharaSizeX();
    const int ch = draw->GetCharaSizeY();
    draw->DrawLine(x - 5 * cw, y, x + 5 * cw, y, colour);
    draw->DrawLine(x, y - 3 * ch, x, y + 3 * ch, colour);
}

int GetRawSwitch(RawSwitchType& raw)
{
    ARCADE_CONTEXT* context = TclGameArcadeContext();
    if (!context)
        return 0;
    // Both players' switches and guns are read from node 0.
    const JVS_NODE& node = context->node[0];
    const int sys = GetSwSysOn();
    // Any one of the three bits in the mask counts as SERVICE.
    raw.service = (sys & 0x30002) != 0;
    raw.test = (sys & TCL_SWSYS_TEST) != 0;
    for (int p = 0; p < 2; p++) {
        // In a player's first switch byte bit 7 is START, bit 1 the trigger and bit 0 is set while
        // the gun is off the screen. 0x82 therefore reads as START and trigger pressed with the
        // gun on the screen.
        const uint8_t first = node.plSw[p][0].current;
        raw.start[p] = (first >> 7) & 1;
        raw.trigger[p] = (first >> 1) & 1;
        raw.button2[p] = (node.plSw[p][1].current >> 7) & 1;
        raw.offScreen[p] = first & 1;
        // The analog channels go in pairs: gun X and Y are 0 and 1 for the first player and 2 and
        // 3 for the second, then the acceleration pairs follow at 4 and 5, and 6 and 7.
        raw.gunX[p] = node.analog[2 * p].current;
        raw.gunY[p] = node.analog[2 * p + 1].current;
        raw.accelX[p] = node.analog[4 + 2 * p].current;
        raw.accelY[p] = node.analog[5 + 2 * p].current;
    }
    return 1;
}

// The array is indexed by player number even when a single player is drawn, so a caller passes the
// start of its two entries and not the address of the chosen one.
void GunMarkTest(GunAdjustSaveValueType* adjust, int player)
{
    if (player < -1 || player > 1)
        return;
    TCL_DRAW* draw = TCL_DRAW::m_this;
    RawSwitchType raw;
    // raw is uninitialised until GetRawSwitch returns 1, so its result has to be tested before any
    // field is read.
    if (!draw || !GetRawSwitch(raw))
        return;
    JVS_NODE* node = TclGameNodeData();
    for (int p = 0; p < 2; p++) {
        if (player != -1 && player != p)
            continue;
        // The game's input layer maps the readings the same way.
        unsigned char u, v;
        const int inside = GetAdjstGunPos(&u, &v, raw.gunX[p], raw.gunY[p], &adjust[p], 0);
        const int offScreen = node ? node->plSw[p][0].current & 1 : raw.offScreen[p];
        // A cross needs both a nonzero result from the mapping and a clear off-screen bit; if
        // either fails, the player gets the notice instead.
        if (inside && !offScreen) {
            // u and v run from 0 to 255, with 255 at the far edge: on a screen 640 wide, u = 128
            // gives 128 * 640 / 255 = 321. Multiplying first matters, because u / 255 in integers
            // would be 0 for all but the last value.
            _tclGunCross(u * draw->GetScreenWidth() / 255, v * draw->GetScreenHeight() / 255,
                         TCL_GUN_CROSS_COLOUR[p]);
        } else {
            // Centres the 18-character notice in the player's half of the screen. With 80 columns
            // half is 40, so the notices start at columns 11 and 51.
            const int half = draw->GetColumns() / 2;
            TclGameText(p * half + (half - 18) / 2, 8, p ? "+OUT OF SCREEN P2+" : "+OUT OF SCREEN P1+");
        }
    }
}

// ---------------------------------------------------------------------------

TCL_GUN_MARK_MENU::TCL_GUN_MARK_MENU()
    : m_title("CONTROLLER MARK CHECK"), m_guide("PRESS TEST BUTTON TO EXIT", 1)
{
    m_adjust[0] = _tclStoredAdjust(0);
    m_adjust[1] = _tclStoredAdjust(1);
    AddItem(&m_title);
    AddItem(&m_guide);
}

int TCL_GUN_MARK_MENU::OnTick(unsigned int flags) { return TCL_MENU::OnTick(flags); }

void TCL_GUN_MARK_MENU::OnEnter()
{
    // The page object outlives a visit, and an adjustment or default page may have stored new
    // values since the last one.
    m_adjust[0] = _tclStoredAdjust(0);
    m_adjust[1] = _tclStoredAdjust(1);
    TCL_MENU::OnEnter();
}

TCL_LOCATOR TCL_GUN_MARK_MENU::OnRender(const TCL_LOCATOR& start)
{
    GunMarkTest(m_adjust, -1);
    m_title.OnRender(TCL_LOCATOR(start.x, start.y + 1));
    return m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}

// ---------------------------------------------------------------------------

TCL_GUN_ADJUSTMENT_MENU::TCL_GUN_ADJUSTMENT_MENU(int player)
    : m_player(player & 1),
      m_state(0),
      m_step(0),
      m_countdown(0),
      m_tickCount(0),
      m_previousTrigger(1),
      m_title(""),
      m_guide("PRESS TEST BUTTON TO EXIT", 0)
{
    // Both entries are filled here; later on only the entry of m_player is loaded again or
    // changed.
    m_adjust[0] = _tclStoredAdjust(0);
    m_adjust[1] = _tclStoredAdjust(1);
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER ADJUSTMENT", m_player);
    AddItem(&m_title);
    AddItem(&m_guide);
}

void TCL_GUN_ADJUSTMENT_MENU::ExitMenu() { TclGameCloseTop(this); }

void TCL_GUN_ADJUSTMENT_MENU::OnEnter()
{
    // Drops the shots of an earlier visit that was cancelled, which stay in m_adjust until this
    // point.
    m_adjust[m_player] = _tclStoredAdjust(m_player);
    m_state = 0;
    m_step = 0;
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER ADJUSTMENT", m_player);
    // The last visit may have reached state 2, which changes the guide to the cancel text.
    m_guide.SetCaption("PRESS TEST BUTTON TO EXIT");
    TCL_MENU::OnEnter();
    // From zero the blinking message begins with its visible phase.
    m_tickCount = 0;
    // A trigger still held from the menu is not a shot.
    m_previousTrigger = 1;
}

void TCL_GUN_ADJUSTMENT_MENU::OnExit()
{
    m_state = 0;
    m_step = 0;
}

int TCL_GUN_ADJUSTMENT_MENU::OnTick(unsigned int flags)
{
    // Entry and exit ticks go to the base menu alone, so they can neither take a shot nor store
    // anything.
    if (flags & (TCL_FLAG_ENTER | TCL_FLAG_EXIT))
        return TCL_MENU::OnTick(flags);
    // Shots change this working copy; the settings record stays as it is until TEST is pressed in
    // state 2.
    GunAdjustSaveValueType& adjust = m_adjust[m_player];
    switch (m_state) {
    case 0: {
        RawSwitchType raw;
        if (!GetRawSwitch(raw))
            break;
        const int trigger = raw.trigger[m_player];
        // Only a change from released to pressed is a shot, so holding the trigger gives just one.
        // With samples 1, 1, 0, 1 after entry, the last one alone is taken.
        if (trigger && !m_previousTrigger) {
            const uint16_t x = raw.gunX[m_player];
            const uint16_t y = raw.gunY[m_player];
            // The steps follow the order of AdjustTargetPos: minimum, maximum, centre.
            if (m_step == 0) {
                adjust.minX = x;
                adjust.minY = y;
            } else if (m_step == 1) {
                adjust.maxX = x;
                adjust.maxY = y;
            } else {
                adjust.centerX = x;
                adjust.centerY = y;
            }
            if (m_step >= 2) {
                // Going back to 0 after the third shot keeps m_step a valid index into
                // AdjustTargetPos.
                m_step = 0;
                m_state = 1;
                m_countdown = 60;
                IzErrorPrint("KOKO DE KEISAN");
            } else {
                m_step++;
            }
        } else if (flags & TCL_FLAG_DECIDE) {
            // The shot is tested first, so TEST leaves the page only on a tick without a new shot.
            ExitMenu();
        }
        m_previousTrigger = trigger;
        break;
    }
    case 1:
        // The decrement comes before the test: 60 becomes 59 on the first tick, 0 on the 60th and
        // -1 on the 61st, which ends the state.
        if (--m_countdown < 0) {
            m_state = 2;
            m_guide.SetCaption("SERVICE BUTTON : TO CANCEL");
        }
        break;
    case 2:
        // Both pressed store: SERVICE is looked at first, TEST overrides it.
        if (flags & TCL_FLAG_PRESS_SERVICE)
            ExitMenu();
        if (flags & TCL_FLAG_DECIDE) {
            _tclStoreAdjust(m_player, adjust);
            ExitMenu();
            IzErrorPrint("KOKO DE HOZON");
        }
        break;
    default:
        break;
    }
    const int result = TCL_MENU::OnTick(flags);
    m_tickCount++;
    return result;
}

TCL_LOCATOR TCL_GUN_ADJUSTMENT_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR position = m_title.OnRender(start);
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (!draw)
        return position;
    const TCL_LOCATOR guideAt(start.x, TclGameGuideRow());
    switch (m_state) {
    // No guide is shown in this state, as the page's own tick code acts on no button during it.
    case 1:
        TclGameText((draw->GetColumns() - 15) / 2, draw->GetRows() / 2, "NOW CALCULATING");
        break;
    case 0: {
        position = m_guide.OnRender(guideAt);
        const AdjustTargetPosType& target = AdjustTargetPos[m_step];
        _tclGunCross(target.x, target.y, TCL_GUN_CROSS_COLOUR[m_player]);
        // Ten ticks shown, ten hidden: counts 0 to 9 give phase 0 and draw the message, 10 to 19
        // give 1 and skip it. The cross stays on throughout.
        if ((m_tickCount / 10) % 2 == 0) {
            char message[TCL_TEXT_SIZE];
            // The table's messages are format strings, so each must keep exactly one %d, which
            // takes the player number counted from 1.
            snprintf(message, sizeof message, target.message, m_player + 1);
            draw->DrawText(target.messageX, target.messageY, TCL_COLOR_WHITE, message);
        }
        break;
    }
    case 2: {
        position = m_guide.OnRender(guideAt);
        // Draws through the new values before they are stored, so the aim can be tried out before
        // choosing TEST or SERVICE.
        GunMarkTest(m_adjust, m_player);
        char line[TCL_TEXT_SIZE];
        snprintf(line, sizeof line, "PLAYER%d CONTROLLER MARK CHECKING", m_player + 1);
        TclGameText(start.x, 4, line, TCL_TEXT_ALIGN_CENTER);
        TclGameText(27, position.y - 2, "TEST BUTTON    : TO EXIT");
        break;
    }
    default:
        break;
    }
    return position;
}

// ---------------------------------------------------------------------------

TCL_GUN_DEFAULT_ADJUSTMENT_MENU::TCL_GUN_DEFAULT_ADJUSTMENT_MENU(int player)
    : m_written(0), m_confirmed(0), m_player(player & 1), m_title(""), m_guide("SERVICE BUTTON : TO CANCEL", 0)
{
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER DEFAULT ADJUSTMENT", m_player);
    AddItem(&m_title);
    AddItem(&m_guide);
}

void TCL_GUN_DEFAULT_ADJUSTMENT_MENU::ExitMenu() { TclGameCloseTop(this); }

void TCL_GUN_DEFAULT_ADJUSTMENT_MENU::OnEnter()
{
    // The object is used again on the next visit; with both flags left set, the page would ask to
    // close on its first ordinary tick.
    m_written = 0;
    m_confirmed = 0;
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER DEFAULT ADJUSTMENT", m_player);
    TCL_MENU::OnEnter();
}

void TCL_GUN_DEFAULT_ADJUSTMENT_MENU::DecideSetDefault()
{
    IzErrorPrint("KOKO DE KAKIKOMI");
    _tclStoreAdjust(m_player, DefaultGunAdjustValue);
}

int TCL_GUN_DEFAULT_ADJUSTMENT_MENU::OnTick(unsigned int flags)
{
    if (!(flags & (TCL_FLAG_ENTER | TCL_FLAG_EXIT))) {
        // The reset is spread over ticks: the TEST tick sets m_confirmed, the next one writes the
        // defaults and the one after asks for the close. Once confirmed, SERVICE no longer
        // cancels.
        if (m_confirmed) {
            if (m_written) {
                ExitMenu();
            } else {
                DecideSetDefault();
                m_written = 1;
            }
        } else {
            if (flags & TCL_FLAG_PRESS_SERVICE)
                ExitMenu();
            if (flags & TCL_FLAG_DECIDE)
                m_confirmed = 1;
        }
    }
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_GUN_DEFAULT_ADJUSTMENT_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR position = m_title.OnRender(start);
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (!draw)
        return position;
    if (m_confirmed) {
        // The 9 is the length of the text and has to change with it.
        TclGameText((draw->GetColumns() - 9) / 2, draw->GetRows() / 2, "COMPLETED");
        return position;
    }
    position = m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
    TclGameText(27, position.y - 2, "TEST BUTTON    : TO SET DEFAULT");
    return position;
}

// ---------------------------------------------------------------------------

TCL_GUNSETTING_MENU::TCL_GUNSETTING_MENU()
    : m_blank(""),
      m_title("CONTROLLER CALIBRATION SETTING"),
      m_markLink("CONTROLLER MARK CHECK                ", &m_markMenu),
      m_adjustMenu1(0),
      m_adjustLink1("PLAYER1 CONTROLLER ADJUSTMENT        ", &m_adjustMenu1),
      m_defaultMenu1(0),
      m_defaultLink1("PLAYER1 CONTROLLER DEFAULT ADJUSTMENT", &m_defaultMenu1),
      m_adjustMenu2(1),
      m_adjustLink2("PLAYER2 CONTROLLER ADJUSTMENT        ", &m_adjustMenu2),
      m_defaultMenu2(1),
      m_defaultLink2("PLAYER2 CONTROLLER DEFAULT ADJUSTMENT", &m_defaultMenu2),
      m_exit("EXIT                          ", nullptr),
      m_guide("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON", 0)
{
    // The links point at pages that are members of this menu, so the pages live as long as the
    // links do. m_blank is not added as an item; only OnRender uses it.
    AddItem(&m_title);
    AddItem(&m_markLink);
    AddItem(&m_adjustLink1);
    AddItem(&m_defaultLink1);
    AddItem(&m_adjustLink2);
    AddItem(&m_defaultLink2);
    AddItem(&m_exit);
    AddItem(&m_guide);
    // Entering the menu leaves the cursor where it was: it starts on the
    // first link.
    SetCursor(0);
}

TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU() { IzErrorPrint("TCL_GUNSETTING_MENU::~TCL_GUNSETTING_MENU()"); }

int TCL_GUNSETTING_MENU::OnTick(unsigned int flags) { return TCL_MENU::OnTick(flags); }

void TCL_GUNSETTING_MENU::OnEnter() { TCL_MENU::OnEnter(); }

TCL_LOCATOR TCL_GUNSETTING_MENU::OnRender(const TCL_LOCATOR& start)
{
    // Keep this in the order of the AddItem calls, so that the cursor moves down the list as
    // drawn. The 5 below is the length of this array.
    TCL_ITEM* const links[] = {&m_markLink, &m_adjustLink1, &m_defaultLink1, &m_adjustLink2, &m_defaultLink2};
    return TclGameRenderLinkMenu(start, &m_title, links, 5, &m_blank, &m_exit, &m_guide);
}
