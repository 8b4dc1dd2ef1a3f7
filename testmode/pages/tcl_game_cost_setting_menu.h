// The "GAME COST SETTING" sub-page of the coin assignments: the credits that
// each of eight game-cost classes takes, named by the installed game's "GBID"
// element in the boot program's chunk-data file.
#pragma once

#include "cabinet/platform/am_sysdata.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_integer_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

// The boot program's chunk-data file, below the system layer's root.
#define TCL_BOOT_CHUNK_FILE "/tmp/tarqboot/tarqboot"

enum {
    TCL_GAME_COST_COUNT = 8,
    TCL_GAME_COST_NAMES = 256,    // first cost name in the "GBID" element
    TCL_GAME_COST_NAME_SIZE = 32,
    TCL_GAME_COST_BUFFER = 512,
};

class TCL_GAME_COST_SETTING_MENU : public TCL_MENU {
public:
    TCL_GAME_COST_SETTING_MENU();

    // Takes the bundle's credit buffer and names the costs from "GBID":
    // the default captions without it, a hidden line for an empty name.
    void OnEnter() override;
    // Left changed: the buffer updated and the record stored.
    void OnExit() override;

    AM_SYSDATAwH_CREDIT& GetCredit() { return m_credit; }

private:
    AM_SYSDATAwH_CREDIT m_credit;
    char m_names[TCL_GAME_COST_BUFFER];
    TCL_TITLE_ITEM m_title;
    TCL_INTEGER_ITEM m_cost[TCL_GAME_COST_COUNT];
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};
