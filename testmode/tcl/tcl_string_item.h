// A display item: its caption followed by a text it points at (not copied).
#pragma once

#include "testmode/tcl/tcl_item.h"

class TCL_STRING_ITEM : public TCL_ITEM {
public:
    TCL_STRING_ITEM(const char* caption, const char* text);

    const char* GetCaption() override;
    void SetText(const char* text) { m_text = text; }

protected:
    const char* m_text;
    char m_display[TCL_TEXT_SIZE];
};
