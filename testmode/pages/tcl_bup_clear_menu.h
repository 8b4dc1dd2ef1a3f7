// The "BACKUP DATA CLEAR" page: after a YES/NO confirmation, clears the
// credit service's credits and coin bookkeeping (storing the cleared copy in
// the platform's backup record) and resets the game's bookkeeping and
// rankings to the region defaults.
#pragma once

#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"

// "YES (CLEAR)": once decided it ignores every tick, so the cursor stays on it.
class TCL_BUP_CLEAR_ITEM : public TCL_CURSOR_ITEM {
public:
    explicit TCL_BUP_CLEAR_ITEM(const char* caption);

    int OnTick(unsigned int flags) override;
    void OnDecide() override;
    void OnPrevious() override;
    void OnNext() override;

    int GetDecided() const { return m_decided; }
    void SetDecided(int decided) { m_decided = decided; }

private:
    int m_decided;
};

class TCL_BUP_CLEAR_MENU : public TCL_MENU {
public:
    TCL_BUP_CLEAR_MENU();

    // Clears once on the tick after YES was decided; once done, TEST leaves.
    int OnTick(unsigned int flags) override;
    // Asks again, with the cursor on NO (CANCEL).
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    int GetDone() const { return m_done; }

private:
    int m_done;
    int m_second;
    TCL_TITLE_ITEM m_title;
    TCL_GUIDE_ITEM m_guide;
    TCL_BUP_CLEAR_ITEM m_clear;
    TCL_LINK_ITEM m_cancel;
};
