// "OUTPUT TEST": lights each cabinet lamp on demand. SERVICE moves the
// cursor onto a lamp and holding TEST lights it; the START lamps also follow
// their buttons. The lamps go out on the page's enter and exit ticks.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

enum { TCL_OUTPUTTEST_LAMPS = 11 };

// Bits of the general-output word that belong to other outputs and are left
// as they are; every other bit is written by the page.
enum : uint32_t { TCL_OUTPUTTEST_KEEP_BITS = 0x0000004Bu };

class TCL_OUTPUTTEST_MENU : public TCL_MENU {
public:
    TCL_OUTPUTTEST_MENU();
    ~TCL_OUTPUTTEST_MENU() override;

    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    // The general-output bit of lamp k (0 to 10, in page order).
    static uint32_t LampBit(int k);

private:
    // The lamps' bits as the switches and the cursor ask for them, with each
    // lamp item's caption set to its ON or OFF text.
    uint32_t _Lamps();

    TCL_TITLE_ITEM m_title;
    TCL_CURSOR_ITEM m_lamp[TCL_OUTPUTTEST_LAMPS];
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
    int m_lampIndex[TCL_OUTPUTTEST_LAMPS];
};
