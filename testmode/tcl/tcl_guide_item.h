// A guide line under a page (or on the third row from the bottom), which can
// close its page on TEST without holding the cursor.
#pragma once

#include "testmode/tcl/tcl_item.h"

class TCL_GUIDE_ITEM : public TCL_ITEM {
public:
    TCL_GUIDE_ITEM(const char* caption, int exitOnDecide);
    TCL_GUIDE_ITEM(const char* caption, int exitOnDecide, unsigned int option, int bottom);

    int OnTick(unsigned int flags) override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual int GetExitOnDecide();
    virtual void SetExitOnDecide(int exitOnDecide);

protected:
    int m_exitOnDecide;
    int m_bottom;
};
