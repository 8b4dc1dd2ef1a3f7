// A page without items that runs a sequence of sub-pages: entered, it pushes
// the first; each time the page on top of it closes it pushes the next, and
// after the last it closes itself.
#pragma once

#include "testmode/tcl/tcl_menu.h"

enum { TCL_CONTINUOUS_MAX_PAGE = 16 };

class TCL_CONTINUOUS_MENU : public TCL_MENU {
public:
    TCL_CONTINUOUS_MENU();

    void OnEnter() override;
    void OnCoExit() override;
    // Appends a sub-page: 1, or 0 for a null page or with 16 already.
    int AddPageMenu(TCL_MENU* page);
    int GetPageCount() const { return m_pageCount; }

private:
    TCL_MENU* m_pages[TCL_CONTINUOUS_MAX_PAGE];
    int m_pageCount;
    int m_next;
};
