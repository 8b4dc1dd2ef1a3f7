// A page title: its caption centred, an optional subtitle under it, and one
// empty row after the block.
#pragma once

#include "testmode/tcl/tcl_item.h"

class TCL_TITLE_ITEM : public TCL_ITEM {
public:
    explicit TCL_TITLE_ITEM(const char* caption);
    TCL_TITLE_ITEM(const char* caption, unsigned int option);
    TCL_TITLE_ITEM(const char* caption, const char* subtitle);

    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual const char* GetSubTitle();
    // Keeps at most 62 characters; null sets the empty text.
    void SetSubTitle(const char* subtitle);

protected:
    char m_subtitle[TCL_TEXT_SIZE];
};
