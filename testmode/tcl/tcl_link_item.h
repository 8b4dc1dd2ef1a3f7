// A cursor item that, decided, pushes its target page on its page's test,
// or closes its page when it has no target (an exit link).
#pragma once

#include "testmode/tcl/tcl_cursor_item.h"

class TCL_LINK_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_LINK_ITEM(const char* caption, TCL_MENU* target);

    void OnDecide() override;

protected:
    TCL_MENU* m_target;
};
