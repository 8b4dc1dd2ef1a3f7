/*
 * Copies the cabinet's input state into plain fields of the page on each tick and prints them as
 * lines of text. The line items hold pointers to those fields, so OnTick only has to refresh the
 * values and OnRender shows them without passing anything on. Each line returns the position for
 * the next, while the guide stands on a fixed row. The guide item also handles leaving: it asks
 * the test root to remove the page.
 */
#include "testmode/pages/tcl_inputtest_menu.h"

#include <cstdio>

#include "system/varn/iz_arcade_server.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_test.h"

// Both texts are three characters wide, so the second player's value keeps its column whichever is
// shown.
const char* const tclInputTestTable_OnOff[2] = {"OFF", "ON "};
// Indexed by the off-screen bit, so 0 reads as IN.
const char* const tclInputTestTable_InOut[2] = {"IN ", "OUT"};

// The header's words PLAYER1 and PLAYER2 start at these columns of its text,
// and the values of every line at these columns of the line.
static const int TCL_INPUTTEST_HEADER_PLAYER1 = 32;
// A caption padded to 31 characters plus the 9 spaces of the two-player formats gives 40.
static const int TCL_INPUTTEST_LINE_VALUE1 = 40;

static const char* _tclEntry(const char* const* table, const int32_t* value)
{
    // A null pointer counts as 0 and shows the first text.
    return table[value && *value ? 1 : 0];
}

// A formatted line in white with the item's alignment, one row.
static TCL_LOCATOR _tclInputLine(TCL_ITEM* item, const TCL_LOCATOR& position, const char* line)
{
    if (TCL_DRAW::m_this)
        TCL_DRAW::m_this->DrawText(position, line, TCL_COLOR_WHITE, item->GetCaptionAlign(), 0);
    // The row is used up even without a draw object, so the layout does not depend on one.
    return TCL_LOCATOR(position.x, position.y + 1);
}

TCL_INPUTTEST_BOOL_1_ITEM::TCL_INPUTTEST_BOOL_1_ITEM(const char* caption, const char* const* table,
                                                     const int32_t* value)
    : TCL_ITEM(caption), m_table(table), m_value(value)
{
}

TCL_LOCATOR TCL_INPUTTEST_BOOL_1_ITEM::OnRender(const TCL_LOCATOR& position)
{
    char line[TCL_TEXT_SIZE];
    // With a 31-character caption the 13 spaces put the single value at column 44, between the
    // players' columns at 40 and 48.
    snprintf(line, sizeof line, "%s             %s", GetCaption(), _tclEntry(m_table, m_value));
    return _tclInputLine(this, position, line);
}

TCL_INPUTTEST_BOOL_2_ITEM::TCL_INPUTTEST_BOOL_2_ITEM(const char* caption, const char* const* table,
                                                     const int32_t* value1, const int32_t* value2)
    : TCL_ITEM(caption), m_table(table), m_value{value1, value2}
{
}

TCL_LOCATOR TCL_INPUTTEST_BOOL_2_ITEM::OnRender(const TCL_LOCATOR& position)
{
    char line[TCL_TEXT_SIZE];
    // Three letters and 5 spaces make 8 columns, the distance between PLAYER1 and PLAYER2 in the
    // header.
    snprintf(line, sizeof line, "%s         %s     %s", GetCaption(), _tclEntry(m_table, m_value[0]),
             _tclEntry(m_table, m_value[1]));
    return _tclInputLine(this, position, line);
}

TCL_INPUTTEST_HEX2_2_ITEM::TCL_INPUTTEST_HEX2_2_ITEM(const char* caption, const uint8_t* value1,
                                                     const uint8_t* value2)
    : TCL_ITEM(caption), m_value{value1, value2}
{
}

TCL_LOCATOR TCL_INPUTTEST_HEX2_2_ITEM::OnRender(const TCL_LOCATOR& position)
{
    char line[TCL_TEXT_SIZE];
    // Two digits and 6 spaces keep the same 8-column distance as the ON/OFF lines. A null pointer
    // shows as 00.
    snprintf(line, sizeof line, "%s         %02x      %02x", GetCaption(), m_value[0] ? *m_value[0] : 0,
             m_value[1] ? *m_value[1] : 0);
    return _tclInputLine(this, position, line);
}

TCL_INPUTTEST_HEX4_2_ITEM::TCL_INPUTTEST_HEX4_2_ITEM(const char* caption, const uint16_t* value1,
                                                     const uint16_t* value2)
    : TCL_ITEM(caption), m_value{value1, value2}
{
}

TCL_LOCATOR TCL_INPUTTEST_HEX4_2_ITEM::OnRender(const TCL_LOCATOR& position)
{
    char line[TCL_TEXT_SIZE];
    // Four digits need only 4 spaces for the 8-column distance.
    snprintf(line, sizeof line, "%s         %04x    %04x", GetCaption(), m_value[0] ? *m_value[0] : 0,
             m_value[1] ? *m_value[1] : 0);
    return _tclInputLine(this, position, line);
}

TCL_INPUTTEST_GUIDE_ITEM::TCL_INPUTTEST_GUIDE_ITEM(const char* caption, int exitFlag, int bottom)
    : TCL_ITEM(caption), m_exit(exitFlag), m_bottom(bottom)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
}

int TCL_INPUTTEST_GUIDE_ITEM::OnTick(unsigned int flags)
{
    // Not again on the exit tick: a second request there would cancel the
    // removal under way and keep the page while the buttons stay held.
    const unsigned int both = TCL_RAW_TEST | TCL_RAW_SERVICE;
    if (!GetExitOnDecide() || (flags & both) != both || (flags & TCL_FLAG_EXIT))
        return 0;
    TCL_MENU* page = GetParentMenu();
    if (page && page->GetParentTest())
        page->GetParentTest()->DeleteMenu();
    return 0;
}

TCL_LOCATOR TCL_INPUTTEST_GUIDE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    TCL_LOCATOR at(position);
    TCL_DRAW* draw = TCL_DRAW::m_this;
    // On a vertical screen the column count serves as the height. With a height of 30 the guide
    // goes to row 29.
    if (m_bottom && draw)
        at.y = (draw->IsVertical() ? draw->GetColumns() : draw->GetRows()) - 1;
    else
        at.y += 1;
    return TCL_ITEM::OnRender(at);
}

int TCL_INPUTTEST_GUIDE_ITEM::GetExitOnDecide() { return m_exit; }
void TCL_INPUTTEST_GUIDE_ITEM::SetExitOnDecide(int exitFlag) { m_exit = exitFlag; }

TCL_INPUTTEST_MENU::TCL_INPUTTEST_MENU()
    : m_start{0, 0},
      m_trigger{0, 0},
      m_outOfScreen{0, 0},
      m_service(0),
      m_test(0),
      m_pedal{0, 0},
      m_gunX{0, 0},
      m_gunY{0, 0},
      m_title("INPUT TEST"),
      m_header("                                PLAYER1 PLAYER2"),
      m_startItem("             START             ", tclInputTestTable_OnOff, &m_start[0], &m_start[1]),
      m_triggerItem("             CONTROLLER TRIGGER", tclInputTestTable_OnOff, &m_trigger[0], &m_trigger[1]),
      m_pedalItem("             PEDAL             ", tclInputTestTable_OnOff, &m_pedal[0], &m_pedal[1]),
      m_xItem("             CONTROLLER X      ", &m_gunX[0], &m_gunX[1]),
      m_yItem("             CONTROLLER Y      ", &m_gunY[0], &m_gunY[1]),
      m_screenItem("             SCREEN IN         ", tclInputTestTable_InOut, &m_outOfScreen[0],
                   &m_outOfScreen[1]),
      m_serviceItem("             SERVICE           ", tclInputTestTable_OnOff, &m_service),
      m_testItem("             TEST              ", tclInputTestTable_OnOff, &m_test),
      m_guide("PRESS TEST AND SERVICE BUTTON TO EXIT", 1, 0)
{
    // The items keep the addresses of this object's own value fields. OnRender does not use the
    // order given here: it draws the pedal line after the screen line.
    AddItem(&m_title);
    AddItem(&m_header);
    AddItem(&m_startItem);
    AddItem(&m_triggerItem);
    AddItem(&m_pedalItem);
    AddItem(&m_xItem);
    AddItem(&m_yItem);
    AddItem(&m_screenItem);
    AddItem(&m_serviceItem);
    AddItem(&m_testItem);
    AddItem(&m_guide);
}

TCL_INPUTTEST_MENU::~TCL_INPUTTEST_MENU() {}

// Left empty, so the base class's entry code does not run for this page. The fields keep their
// last values until the next tick.
void TCL_INPUTTEST_MENU::OnEnter() {}

int TCL_INPUTTEST_MENU::OnTick(unsigned int flags)
{
    if (ARCADE_CONTEXT* context = TclGameArcadeContext()) {
        const JVS_NODE& node = context->node[0];
        const uint8_t p1 = node.plSw[0][0].current;
        const uint8_t p2 = node.plSw[1][0].current;
        const int sys = GetSwSysOn();
        // Bits 7, 1 and 0 have the same meaning as in GetRawSwitch on the calibration pages.
        m_start[0] = (p1 >> 7) & 1;
        m_start[1] = (p2 >> 7) & 1;
        m_trigger[0] = (p1 >> 1) & 1;
        m_trigger[1] = (p2 >> 1) & 1;
        m_outOfScreen[0] = p1 & 1;
        m_outOfScreen[1] = p2 & 1;
        m_service = (sys & TCL_SWSYS_SERVICE) != 0;
        m_test = (sys & TCL_SWSYS_TEST) != 0;
        for (int p = 0; p < 2; p++) {
            // Only the high byte is kept, to fit the two-digit lines: a reading of 0x8123 shows as
            // 81.
            m_gunX[p] = uint8_t(node.analog[2 * p].current >> 8);
            m_gunY[p] = uint8_t(node.analog[2 * p + 1].current >> 8);
        }
        // Both pedals come from the first player's switch byte, bit 3 for player 1 and bit 2 for
        // player 2, so p2 has no part here.
        m_pedal[0] = (p1 >> 3) & 1;
        m_pedal[1] = (p1 >> 2) & 1;
    }
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_INPUTTEST_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR position = m_title.OnRender(start);
    // The lines take the column that puts their values under the header's
    // PLAYER1 and PLAYER2.
    int column = position.x;
    if (TCL_DRAW* draw = TCL_DRAW::m_this) {
        TCL_LOCATOR header = draw->GetTextLocator(position, m_header.GetCaption(), m_header.GetCaptionAlign());
        // A line's first value stands at column 40 of its text but belongs under column 32 of the
        // header, so lines start 8 columns further left: a header at column 16 puts them at 8.
        column = header.x + TCL_INPUTTEST_HEADER_PLAYER1 - TCL_INPUTTEST_LINE_VALUE1;
    }
    position = m_header.OnRender(position);
    // Set only after the header is drawn, because the header needs its own column.
    position.x = column;
    TCL_ITEM* lines[] = {&m_startItem, &m_triggerItem, &m_xItem,       &m_yItem,
                         &m_screenItem, &m_pedalItem,  &m_serviceItem, &m_testItem};
    for (TCL_ITEM* line : lines)
        position = line->OnRender(position);
    return m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}
