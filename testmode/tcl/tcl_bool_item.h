// A display item: its caption followed by an on-text or an off-text by the
// int it points at.
#pragma once

#include "testmode/tcl/tcl_item.h"

class TCL_BOOL_ITEM : public TCL_ITEM {
public:
    TCL_BOOL_ITEM(const char* caption, const int* value, const char* onText, const char* offText);

    const char* GetCaption() override;

protected:
    const int* m_value;
    char m_display[TCL_TEXT_SIZE];
    char m_onText[TCL_TEXT_SIZE];
    char m_offText[TCL_TEXT_SIZE];
};
