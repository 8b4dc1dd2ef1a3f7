// The root of the operator test menus: turns a word of raw button bits into
// the tick-flag word once per frame (held buttons, press edges, auto-repeat,
// cursor movement, page-change notices) and runs the stack of pages.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_locator.h"

class TCL_MENU;

// Raw input bits given to TCL_TEST::OnTick.
enum : unsigned int {
    TCL_RAW_RIGHT = 0x01,
    TCL_RAW_LEFT = 0x02,
    TCL_RAW_DOWN = 0x04,
    TCL_RAW_UP = 0x08,
    TCL_RAW_SERVICE = 0x10,
    TCL_RAW_TEST = 0x20,
};

// The tick-flag word that pages and items receive.
enum : unsigned int {
    TCL_FLAG_HELD_MASK = 0x0000003Fu,    // raw bit i held now
    TCL_FLAG_PRESS_MASK = 0x00003F00u,   // raw bit i pressed this tick
    TCL_FLAG_REPEAT_MASK = 0x00FF0000u,  // press-or-repeat of raw bit i
    TCL_FLAG_PRESS_RIGHT = 0x00000100u,
    TCL_FLAG_PRESS_LEFT = 0x00000200u,
    TCL_FLAG_PRESS_DOWN = 0x00000400u,
    TCL_FLAG_PRESS_UP = 0x00000800u,
    TCL_FLAG_PRESS_SERVICE = 0x00001000u,
    TCL_FLAG_DECIDE = 0x00002000u,         // TEST pressed
    TCL_FLAG_REPEAT_SERVICE = 0x00100000u,
    TCL_FLAG_REPEAT_TEST = 0x00200000u,
    TCL_FLAG_COEXIT = 0x04000000u,    // the page above was removed on the previous tick
    TCL_FLAG_EXIT = 0x08000000u,      // this page is removed at the end of this tick
    TCL_FLAG_ENTER = 0x10000000u,     // a page was pushed since the previous tick
    TCL_FLAG_PREVIOUS = 0x20000000u,  // up pressed
    TCL_FLAG_NEXT = 0x40000000u,      // SERVICE or down pressed
    TCL_FLAG_CURSOR = 0x80000000u,    // only for the item under the cursor
};

enum { TCL_TEST_MAX_MENU = 8 };

class TCL_TEST {
public:
    TCL_TEST();
    virtual ~TCL_TEST();

    // One tick; the page count after it (0 when the stack is empty).
    virtual int OnTick(unsigned int raw);
    // Renders the top page from start; the position after it (start with an
    // empty stack).
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& start);

    // Pushes page: its stack index, or -1 (nothing changed) for a null page or
    // a full stack.
    int AddMenu(TCL_MENU* page);
    // Asks for the top page's removal on the next tick.
    void DeleteMenu();
    // Removes the top page now (from OnTick).
    void DeleteMenuPost();

    int GetMenuCount() const { return m_count; }
    // The top page, or null.
    TCL_MENU* GetTopMenu() const { return m_count > 0 ? m_stack[m_count - 1] : nullptr; }

private:
    uint8_t m_holdCount[8];
    uint8_t m_repeatDelay;
    uint8_t m_repeatInterval;
    uint32_t m_previousFlags;
    int m_deleteState;
    int m_added;
    int m_removed;
    int m_count;
    TCL_MENU* m_stack[TCL_TEST_MAX_MENU];
    int m_firstTick;
};
