/*
 * Joins caption and text afresh on each GetCaption call, so the text must stay valid.
 */
#include "testmode/tcl/tcl_string_item.h"

TCL_STRING_ITEM::TCL_STRING_ITEM(const char* caption, const char* text) : TCL_ITEM(caption), m_text(text)
{
    m_display[0] = '\0';
}

const char* TCL_STRING_ITEM::GetCaption()
{
    tclJoinText(m_display, m_caption, m_text);
    return m_display;
}
