/*
 * Shows the guns' movement sensors as levels and edits each player's stored full-scale values.
 * GetRawGunAccel turns readings into distances from the centre; the check and adjustment pages
 * pass them on every tick to the gauges, which draw distance / 256. The adjustment page makes the
 * highest distance the new maximum, the default page writes constants, and both change the
 * settings in memory and set settingsDirty. These two pages advance m_state in OnTick and OnRender
 * picks the screen from it, so a new state needs handling in both.
 */
#include "testmode/pages/tcl_gun_accel_menu.h"

#include <cstdio>
#include <cstdlib>

#include "game/io/gun_mgr.h"
#include "system/varn/iz_arcade_server.h"
#include "system/iz_error.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_test.h"

static const unsigned int TCL_GAUGE_BAR_COLOUR = 0xFF8080FFu;
static const unsigned int TCL_GAUGE_PEAK_COLOUR = 0xFFFF00FFu;
// Renders a peak is held for before it falls to the current level.
static const int TCL_GAUGE_PEAK_HOLD = 120;

// Folds every player other than 0 to 1, so the index is 0 or 1 whatever the caller passes.
static int _tclAccelPlayer(int player) { return player == 0 ? 0 : 1; }

void GetGunAccelAdjustValue(GunAccelAdjustValueType* value, int player)
{
    *value = GunMgr_GetAdjust(unsigned(_tclAccelPlayer(player)))->accel;
}

void SetGunAccelDefault(int player)
{
    if (!pConfigMgr || !pConfigMgr->settings)
        return;
    GunAccelAdjustValueType& accel = pConfigMgr->settings->gun[_tclAccelPlayer(player)].accel;
    accel.fullScale1 = TCL_GUN_ACCEL_DEFAULT_X;
    accel.fullScale2 = TCL_GUN_ACCEL_DEFAULT_Y;
    // Goes with every change of the record: it marks that there is something to write back.
    pConfigMgr->settingsDirty = 1;
}

void GetRawGunAccel(unsigned short* distance, int player)
{
    // On either early return distance keeps what the caller put there, so callers must fill both
    // values beforehand.
    if (player != 0 && player != 1)
        return;
    JVS_NODE* node = TclGameNodeData();
    if (!node)
        return;
    // Both directions from the centre count alike: readings 0x6000 and 0xA000 each give 0x2000,
    // which is level 32. A reading of 0 gives 0x8000, which still fits 16 bits.
    distance[0] = (unsigned short)std::abs(int(node->analog[4 + 2 * player].current) - 0x8000);
    distance[1] = (unsigned short)std::abs(int(node->analog[5 + 2 * player].current) - 0x8000);
}

static void _tclDrawLevel(int column, int row, const char* format, int level)
{
    char text[8];
    snprintf(text, sizeof text, format, level);
    // Stored maxima are 16-bit values and can exceed 0x8000, giving levels up to 255; those show
    // as 80, which is 128 in hex. The default 29952 is level 117 and shows as 75.
    TclGameText(column, row, level > 128 ? "80" : text);
}

// ---------------------------------------------------------------------------

TCL_GUN_ACCEL_CHECK_SUBITEM::TCL_GUN_ACCEL_CHECK_SUBITEM()
    : TCL_ITEM(""),
      m_maxLevel(0),
      m_peakLevel(0),
      m_currentLevel(0),
      m_frameWidth(1.0f),
      m_frameHeight(1.0f),
      m_holdCount(0),
      m_showPeak(1)
{
}

void TCL_GUN_ACCEL_CHECK_SUBITEM::Update(int distance)
{
    m_currentLevel = distance / 256;
    // Only a strictly higher level restarts the hold; a peak that is merely matched keeps ageing.
    if (m_currentLevel > m_peakLevel) {
        m_peakLevel = m_currentLevel;
        m_holdCount = 0;
    }
}

TCL_LOCATOR TCL_GUN_ACCEL_CHECK_SUBITEM::OnRender(const TCL_LOCATOR& position)
{
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (draw) {
        const int col = position.x, row = position.y;
        const int cw = draw->GetCharaSizeX(), ch = draw->GetCharaSizeY();
        const float fw = m_frameWidth, fh = m_frameHeight;
        const int x0 = cw * col, x1 = cw * (col + 11) - 1;
        const int y0 = ch * row + 1, y1 = ch * (row + 1) - 1;
        draw->DrawRectangle(x0, y0, int(x1 + fw), int(y0 + fh), TCL_COLOR_WHITE);
        draw->DrawRectangle(x0, y1, int(x1 + fw), int(y1 + fh), TCL_COLOR_WHITE);
        draw->DrawRectangle(x0, y0, int(x0 + fw), int(y1 + fh), TCL_COLOR_WHITE);
        draw->DrawRectangle(x1, y0, int(x1 + fw), int(y1 + fh), TCL_COLOR_WHITE);

        // The room inside the frame. With 8-pixel characters at column 0, x0 is 0, x1 is 87 and
        // length is 85: level 64 reaches 42, level 128 reaches 85, and the peak mark then starts
        // at pixel 86, just inside the right side. Higher levels are held at 85, so bar and mark
        // do not cross the frame.
        const int length = x1 - x0 - 2;
        auto reach = [length](int level) {
            const int x = length * level / 128;
            return x < length ? x : length;
        };
        draw->DrawRectangle(int(x0 + fw), int(y0 + fh), x0 + reach(m_currentLevel) + 1, int(y1 + 1 - fh),
                            TCL_GAUGE_BAR_COLOUR);
        if (m_showPeak) {
            const int xp = x0 + reach(m_peakLevel) + 1;
            draw->DrawRectangle(xp, int(y0 + fh), int(xp + fw), int(y1 + 1 - fh), TCL_GAUGE_PEAK_COLOUR);
        }
        TclGameText(col + 14, row, "MAX");
        _tclDrawLevel(col + 19, row, "%02x", m_maxLevel);
        _tclDrawLevel(col + 10, row + 1, "%02x", m_currentLevel);
    }
    // Counts renders, not ticks, and does so even without a draw object. When no higher level
    // comes, the 121st render drops the peak to the current level and the count starts over.
    if (++m_holdCount > TCL_GAUGE_PEAK_HOLD) {
        m_holdCount = 0;
        m_peakLevel = m_currentLevel;
    }
    return TCL_LOCATOR(position.x, position.y + 2);
}

TCL_GUN_ACCEL_CHECK_ITEM::TCL_GUN_ACCEL_CHECK_ITEM(int player) : TCL_ITEM(""), m_player(player & 1) {}

TCL_LOCATOR TCL_GUN_ACCEL_CHECK_ITEM::OnRender(const TCL_LOCATOR& position)
{
    const int col = position.x, row = position.y;
    TclGameText(col, row, m_player ? "P2 CONTROLLER SPEED" : "P1 CONTROLLER SPEED");
    TclGameText(col + 3, row + 2, "CONTROLLER SPEED X");
    m_x.OnRender(TCL_LOCATOR(col + 3, row + 3));
    TclGameText(col + 3, row + 7, "CONTROLLER SPEED Y");
    m_y.OnRender(TCL_LOCATOR(col + 3, row + 8));
    return TCL_LOCATOR(col, row + 10);
}

// ---------------------------------------------------------------------------

TCL_GUN_ACCEL_CHECK_MENU::TCL_GUN_ACCEL_CHECK_MENU()
    : m_distance{0, 0, 0, 0},
      m_maximum{0, 0, 0, 0},
      m_title("CONTROLLER SPEED CHECK"),
      m_guide("PRESS TEST TO EXIT", 1),
      m_player1(0),
      m_player2(1)
{
    // Only the title and the guide are menu items; the gauge blocks are fed by _Update and drawn
    // by OnRender.
    AddItem(&m_title);
    AddItem(&m_guide);
}

void TCL_GUN_ACCEL_CHECK_MENU::_Update()
{
    for (int p = 0; p < 2; p++) {
        // Starts from the last distances, because GetRawGunAccel leaves the array alone when the
        // node record is not there; the gauges then hold their level.
        unsigned short d[2] = {(unsigned short)m_distance[2 * p], (unsigned short)m_distance[2 * p + 1]};
        GetRawGunAccel(d, p);
        for (int axis = 0; axis < 2; axis++) {
            m_distance[2 * p + axis] = d[axis];
            Player(p).Gauge(axis).Update(d[axis]);
        }
    }
}

void TCL_GUN_ACCEL_CHECK_MENU::OnEnter()
{
    TCL_MENU::OnEnter();
    for (int p = 0; p < 2; p++) {
        GunAccelAdjustValueType stored;
        GetGunAccelAdjustValue(&stored, p);
        m_maximum[2 * p] = stored.fullScale1;
        m_maximum[2 * p + 1] = stored.fullScale2;
    }
    // Must run before the peaks are set: it brings the gauges to the present reading, and
    // SetPeakToCurrent then drops a peak left from an earlier visit.
    _Update();
    for (int p = 0; p < 2; p++) {
        for (int axis = 0; axis < 2; axis++) {
            TCL_GUN_ACCEL_CHECK_SUBITEM& gauge = Player(p).Gauge(axis);
            gauge.SetMaxLevel(m_maximum[2 * p + axis] / 256);
            gauge.SetPeakToCurrent();
        }
    }
}

int TCL_GUN_ACCEL_CHECK_MENU::OnTick(unsigned int flags)
{
    _Update();
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_GUN_ACCEL_CHECK_MENU::OnRender(const TCL_LOCATOR& start)
{
    m_title.OnRender(start);
    m_player1.OnRender(TCL_LOCATOR(8, 6));
    m_player2.OnRender(TCL_LOCATOR(48, 6));
    return m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}

// ---------------------------------------------------------------------------

TCL_GUN_ACCEL_ADJUSTMENT_MENU::TCL_GUN_ACCEL_ADJUSTMENT_MENU(int player)
    : m_state(0),
      m_confirm(0),
      m_newMax{0, 0},
      m_current{0, 0},
      m_peak{0, 0},
      m_blink(0),
      m_title(""),
      m_guide("", 0),
      m_gauges(player & 1),
      m_player(player & 1),
      m_wait(0)
{
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER SPEED ADJUSTMENT", m_player);
    AddItem(&m_title);
    AddItem(&m_guide);
}

void TCL_GUN_ACCEL_ADJUSTMENT_MENU::OnEnter()
{
    GunAccelAdjustValueType stored;
    GetGunAccelAdjustValue(&stored, m_player);
    m_newMax[0] = stored.fullScale1;
    m_newMax[1] = stored.fullScale2;
    GetRawGunAccel(m_current, m_player);
    for (int axis = 0; axis < 2; axis++) {
        m_gauges.Gauge(axis).SetMaxLevel(m_newMax[axis] / 256);
        // The peak starts from the present reading, so shakes of an earlier visit do not count.
        m_peak[axis] = m_current[axis];
    }
    m_state = 0;
    m_confirm = 0;
    m_blink = 0;
}

void TCL_GUN_ACCEL_ADJUSTMENT_MENU::_Close()
{
    // The page reopens with the stored values.
    OnEnter();
    // Must follow OnEnter, which sets state 0. State 4 matches no case in OnTick and makes
    // OnRender draw nothing until the next OnEnter.
    m_state = 4;
    TclGameCloseTop(this);
}

int TCL_GUN_ACCEL_ADJUSTMENT_MENU::OnTick(unsigned int flags)
{
    GetRawGunAccel(m_current, m_player);
    for (int axis = 0; axis < 2; axis++) {
        // Runs in every state, but only the peak at the TEST press in state 0 becomes m_newMax;
        // later shakes move the gauges, not the value to be stored.
        if (m_current[axis] > m_peak[axis])
            m_peak[axis] = m_current[axis];
        m_gauges.Gauge(axis).Update(m_current[axis]);
    }
    // A cycle of 60 ticks; the shake prompt shows during the first 30.
    m_blink = (m_blink + 1) % 60;
    switch (m_state) {
    case 0:
        if (flags & TCL_FLAG_DECIDE) {
            for (int axis = 0; axis < 2; axis++) {
                m_newMax[axis] = m_peak[axis];
                m_gauges.Gauge(axis).SetMaxLevel(m_peak[axis] / 256);
            }
            m_wait = 0;
            m_state = 1;
        }
        break;
    case 1:
        // Compares the count before the increment: ticks 1 to 121 see 0 to 120, and the 122nd sees
        // 121 and moves on.
        if (m_wait++ > 120)
            m_state = 2;
        break;
    case 2:
        // TEST only sets m_confirm; the next tick stores the values and the one after closes the
        // page, so renders in between can show the completed text. SERVICE is looked at only while
        // nothing is confirmed, so it cannot cancel a store already under way.
        if (m_confirm) {
            m_state = 3;
            m_confirm = 0;
            if (pConfigMgr && pConfigMgr->settings) {
                GunAccelAdjustValueType& accel = pConfigMgr->settings->gun[m_player].accel;
                accel.fullScale1 = m_newMax[0];
                accel.fullScale2 = m_newMax[1];
                pConfigMgr->settingsDirty = 1;
            }
        } else if (flags & TCL_FLAG_DECIDE) {
            m_confirm = 1;
        } else if (flags & TCL_FLAG_PRESS_SERVICE) {
            _Close();
        }
        break;
    case 3:
        _Close();
        break;
    default:
        break;
    }
    return TCL_MENU::OnTick(flags);
}

void TCL_GUN_ACCEL_ADJUSTMENT_MENU::PutAccelValue(TCL_LOCATOR at)
{
    const int col = at.x, row = at.y;
    const char* headings[2] = {"CONTROLLER SPEED X", "CONTROLLER SPEED Y"};
    for (int axis = 0; axis < 2; axis++) {
        // Each axis takes five rows: heading, blank, NOW, MAX, blank. MAX here is the highest
        // distance since the page was entered, not the maximum held by the gauges.
        const int top = row + 5 * axis;
        TclGameText(col, top, headings[axis]);
        TclGameText(col + 15, top + 2, "NOW");
        _tclDrawLevel(col + 20, top + 2, "%2x", m_current[axis] / 256);
        TclGameText(col + 15, top + 3, "MAX");
        _tclDrawLevel(col + 20, top + 3, "%2x", m_peak[axis] / 256);
    }
}

TCL_LOCATOR TCL_GUN_ACCEL_ADJUSTMENT_MENU::OnRender(const TCL_LOCATOR& start)
{
    if (m_state == 4)
        return start;
    TCL_LOCATOR position = m_title.OnRender(start);
    const int t = position.y;
    char line[TCL_TEXT_SIZE];
    switch (m_state) {
    case 0:
        if (m_blink < 30) {
            snprintf(line, sizeof line, "PLEASE SHAKE THE PLAYER%d CONTROLLER", m_player + 1);
            TclGameText(26, t + 3, line);
        }
        m_guide.SetCaption("PRESS TEST TO CONTINUE");
        PutAccelValue(TCL_LOCATOR(30, t + 6));
        break;
    case 1:
        TclGameText(start.x, 12, "NOW CALICULATING", TCL_TEXT_ALIGN_CENTER2);
        break;
    case 2:
        if (m_confirm) {
            TclGameText(start.x, 12, "    COMPLETED", TCL_TEXT_ALIGN_CENTER2);
        } else {
            snprintf(line, sizeof line, "PLAYER%d CONTROLLER SPEED CHECKING", m_player + 1);
            TclGameText(26, t + 3, line);
            m_gauges.OnRender(TCL_LOCATOR(30, t + 5));
            m_guide.SetCaption("SERVICE : TO CANCEL");
        }
        break;
    case 3:
        TclGameText(start.x, 12, "COMPLETED", TCL_TEXT_ALIGN_CENTER2);
        // The guide is still drawn in state 3, where m_confirm is 0 again, so its text is emptied;
        // state 0 sets it anew.
        m_guide.SetCaption("");
        break;
    default:
        break;
    }
    // No guide while calculating, when no button is read, nor once the values are confirmed.
    if (!m_confirm && m_state != 1) {
        position = m_guide.OnRender(TCL_LOCATOR(30, TclGameGuideRow()));
        if (m_state == 2)
            TclGameText(31, position.y - 2, "TEST    : TO MEMORIZE");
    }
    return position;
}

// ---------------------------------------------------------------------------

TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU::TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU(int player)
    : m_state(0), m_pending(0), m_title(""), m_guide("SERVICE : TO CANCEL", 0), m_player(player & 1)
{
    TclGameSetPlayerCaption(&m_title, "PLAYER%d CONTROLLER SPEED DEFAULT ADJUSTMENT", m_player);
    AddItem(&m_title);
    AddItem(&m_guide);
}

void TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU::OnEnter()
{
    m_state = 0;
    m_pending = 0;
    // Drawing state 1 empties the caption, so each entry has to put it back.
    m_guide.SetCaption("SERVICE : TO CANCEL");
}

int TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU::OnTick(unsigned int flags)
{
    if (m_state == 0) {
        if (flags & TCL_FLAG_DECIDE) {
            m_pending = 1;
            m_state = 1;
        } else if (flags & TCL_RAW_SERVICE) {
            OnEnter();
            m_state = 2;
            TclGameCloseTop(this);
        }
    } else if (m_state == 1) {
        // The first tick in state 1 writes the defaults and the second closes the page, which
        // leaves time for the completed text to be drawn.
        if (m_pending) {
            SetGunAccelDefault(m_player);
            m_pending = 0;
        } else {
            OnEnter();
            // Set after OnEnter, which would otherwise put the state back to 0.
            m_state = 2;
            TclGameCloseTop(this);
        }
    }
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_GUN_ACCEL_ADJUSTMENT_DEFAULT_MENU::OnRender(const TCL_LOCATOR& start)
{
    if (m_state == 2) {
        IzLogPrint("ADJDEAULT_EXITMENU");
        return start;
    }
    TCL_LOCATOR position = m_title.OnRender(start);
    if (!m_pending)
        position = m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
    // m_pending is 0 whenever the state is 0, so the guide has just been drawn and position is
    // what it returned; the TEST line is placed from there.
    if (m_state == 0) {
        TclGameText(31, position.y - 2, "TEST    : TO SET DEFAULT");
    } else {
        TclGameText(start.x, 12, "COMPLETED", TCL_TEXT_ALIGN_CENTER2);
        m_guide.SetCaption("");
    }
    return position;
}

// ---------------------------------------------------------------------------

TCL_GUN_ACCEL_SETTING_MENU::TCL_GUN_ACCEL_SETTING_MENU()
    : m_title("CONTROLLER SPEED SETTING"),
      m_guide("SELECT WITH SERVICE AND PRESS TEST", 0),
      m_blank(""),
      m_adjustMenu1(0),
      m_adjustMenu2(1),
      m_defaultMenu1(0),
      m_defaultMenu2(1),
      m_checkLink("CONTROLLER SPEED CHECK                     ", &m_checkMenu),
      m_adjustLink1("PLAYER1 CONTROLLER SPEED ADJUSTMENT        ", &m_adjustMenu1),
      m_adjustLink2("PLAYER2 CONTROLLER SPEED ADJUSTMENT        ", &m_adjustMenu2),
      m_defaultLink1("PLAYER1 CONTROLLER SPEED DEFAULT ADJUSTMENT", &m_defaultMenu1),
      m_defaultLink2("PLAYER2 CONTROLLER SPEED DEFAULT ADJUSTMENT", &m_defaultMenu2),
      m_exit("EXIT                                ", nullptr)
{
    // The cursor follows the links in the order they are shown.
    AddItem(&m_title);
    AddItem(&m_checkLink);
    AddItem(&m_adjustLink1);
    AddItem(&m_defaultLink1);
    AddItem(&m_adjustLink2);
    AddItem(&m_defaultLink2);
    AddItem(&m_exit);
    AddItem(&m_guide);
}

void TCL_GUN_ACCEL_SETTING_MENU::OnEnter()
{
    TCL_MENU::OnEnter();
    // Comes after the base call, so the -1 stands whatever the base does with the cursor.
    SetCursor(-1);
}

// Overridden empty, so the base class's exit handling does not run for this menu.
void TCL_GUN_ACCEL_SETTING_MENU::OnExit() {}

TCL_LOCATOR TCL_GUN_ACCEL_SETTING_MENU::OnRender(const TCL_LOCATOR& start)
{
    // The same order as the AddItem calls in the constructor. A new link needs an entry in both
    // places, and the count of 5 below has to follow the array.
    TCL_ITEM* const links[] = {&m_checkLink, &m_adjustLink1, &m_defaultLink1, &m_adjustLink2, &m_defaultLink2};
    return TclGameRenderLinkMenu(start, &m_title, links, 5, &m_blank, &m_exit, &m_guide);
}
