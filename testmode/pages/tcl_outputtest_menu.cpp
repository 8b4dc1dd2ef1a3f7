/*
 * Works out which lamps should be lit on each tick, writes them to the shared output word and
 * shows each as ON or OFF. OnTick calls _Lamps, which reads switches and cursor, sets the captions
 * and returns the bits. s_lamps, m_lamp and m_lampIndex share one index, so their order has to
 * agree.
 */
#include "testmode/pages/tcl_outputtest_menu.h"

#include <cstdio>

#include "system/varn/iz_arcade_server.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_test.h"

// One lamp: the caption its item is built with, the name _Lamps builds later captions from, and
// its output bit.
struct TclOutputLamp {
    const char* initial;
    const char* name;  // the caption before " ON" or " OFF"
    uint32_t bit;
};

// LED 1 to LED 6 fill bits 14 down to 9; at most one of them is lit.
static const TclOutputLamp s_lamps[TCL_OUTPUTTEST_LAMPS] = {
    {"START1 LAMP  ", "START1 LAMP", 0x0080},       {"START2 LAMP  ", "START2 LAMP", 0x0010},
    {"CABINET PANEL  ", "CABINET PANEL", 0x8000},   {"CABINET LED1  ", "CABINET LED 1", 0x20u << 9},
    {"CABINET LED2  ", "CABINET LED 2", 0x10u << 9}, {"CABINET LED3  ", "CABINET LED 3", 0x08u << 9},
    {"CABINET LED4  ", "CABINET LED 4", 0x04u << 9}, {"CABINET LED5  ", "CABINET LED 5", 0x02u << 9},
    {"CABINET LED6  ", "CABINET LED 6", 0x01u << 9}, {"PEDAL1 LAMP  ", "PEDAL1 LAMP", 0x0020},
    {"PEDAL2 LAMP  ", "PEDAL2 LAMP", 0x0004},
};

// Positions in s_lamps of the two lamps that follow a switch; they must move with the table's
// rows.
enum { TCL_LAMP_START1 = 0, TCL_LAMP_START2 = 1 };

// An index outside the table gives 0, which lights nothing. LampBit(3) is 0x20 << 9, or 0x4000.
uint32_t TCL_OUTPUTTEST_MENU::LampBit(int k) { return k >= 0 && k < TCL_OUTPUTTEST_LAMPS ? s_lamps[k].bit : 0; }

TCL_OUTPUTTEST_MENU::TCL_OUTPUTTEST_MENU()
    : m_title("OUTPUT TEST"),
      m_lamp{TCL_CURSOR_ITEM(s_lamps[0].initial), TCL_CURSOR_ITEM(s_lamps[1].initial),
             TCL_CURSOR_ITEM(s_lamps[2].initial), TCL_CURSOR_ITEM(s_lamps[3].initial),
             TCL_CURSOR_ITEM(s_lamps[4].initial), TCL_CURSOR_ITEM(s_lamps[5].initial),
             TCL_CURSOR_ITEM(s_lamps[6].initial), TCL_CURSOR_ITEM(s_lamps[7].initial),
             TCL_CURSOR_ITEM(s_lamps[8].initial), TCL_CURSOR_ITEM(s_lamps[9].initial),
             TCL_CURSOR_ITEM(s_lamps[10].initial)},
      m_exit("EXIT", nullptr),
      m_guide("SELECT WITH SERVICE BUTTON AND PRESS TEST BUTTON", 0)
{
    AddItem(&m_title);
    // AddItem's result is kept because _Lamps compares it with the cursor, which counts the menu's
    // items and not the lamps.
    for (int k = 0; k < TCL_OUTPUTTEST_LAMPS; k++)
        m_lampIndex[k] = AddItem(&m_lamp[k]);
    AddItem(&m_exit);
    AddItem(&m_guide);
    // The page's entry leaves the cursor where it was: it starts on the
    // first lamp.
    SetCursor(0);
}

TCL_OUTPUTTEST_MENU::~TCL_OUTPUTTEST_MENU() {}

void TCL_OUTPUTTEST_MENU::OnEnter() { TCL_MENU::OnEnter(); }

uint32_t TCL_OUTPUTTEST_MENU::_Lamps()
{
    // Without an arcade context all lamps stay off, and the captions say so.
    bool on[TCL_OUTPUTTEST_LAMPS] = {};
    if (ARCADE_CONTEXT* context = TclGameArcadeContext()) {
        on[TCL_LAMP_START1] = (context->node[0].plSw[0][0].current & 0x80) != 0;
        on[TCL_LAMP_START2] = (context->node[0].plSw[1][0].current & 0x80) != 0;
        if (GetSwSysOn() & TCL_SWSYS_TEST) {
            // With the cursor on EXIT no index matches, so holding TEST there lights no lamp.
            for (int k = 0; k < TCL_OUTPUTTEST_LAMPS; k++)
                if (m_lampIndex[k] == GetCursor())
                    on[k] = true;
        }
    }
    uint32_t bits = 0;
    char caption[TCL_TEXT_SIZE];
    for (int k = 0; k < TCL_OUTPUTTEST_LAMPS; k++) {
        snprintf(caption, sizeof caption, "%s %s", s_lamps[k].name, on[k] ? "ON" : "OFF");
        m_lamp[k].SetCaption(caption);
        // START1 pressed while TEST is held on LED 1 gives 0x0080 | 0x4000 = 0x4080.
        if (on[k])
            bits |= s_lamps[k].bit;
    }
    return bits;
}

int TCL_OUTPUTTEST_MENU::OnTick(unsigned int flags)
{
    uint32_t* word = TclGameOutputWord();
    if (flags & (TCL_FLAG_EXIT | TCL_FLAG_ENTER)) {
        if (word)
            *word = 0;
    } else {
        // Called even when there is no output word, since it also refreshes the captions.
        const uint32_t lamps = _Lamps();
        if (word)
            *word = (*word & TCL_OUTPUTTEST_KEEP_BITS) | lamps;
    }
    return TCL_MENU::OnTick(flags);
}

TCL_LOCATOR TCL_OUTPUTTEST_MENU::OnRender(const TCL_LOCATOR& start)
{
    // Each item returns the place for the next one. The guide ignores that chain and takes a fixed
    // row, so the position after EXIT is dropped.
    TCL_LOCATOR position = m_title.OnRender(start);
    position.Move(20, 1);
    for (int k = 0; k < TCL_OUTPUTTEST_LAMPS; k++)
        position = m_lamp[k].OnRender(position);
    m_exit.OnRender(position);
    return m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}
