/*
 * Joins a caption with the on-text or off-text, chosen anew from the pointed-at int at each
 * GetCaption call.
 */
#include "testmode/tcl/tcl_bool_item.h"

TCL_BOOL_ITEM::TCL_BOOL_ITEM(const char* caption, const int* value, const char* onText, const char* offText)
    : TCL_ITEM(caption), m_value(value)
{
    m_display[0] = '\0';
    tclCopyText(m_onText, onText, TCL_TEXT_SIZE - 2);
    tclCopyText(m_offText, offText, TCL_TEXT_SIZE - 2);
}

const char* TCL_BOOL_ITEM::GetCaption()
{
    // A null value pointer passes no state text.
    const char* state = !m_value ? nullptr : *m_value ? m_onText : m_offText;
    tclJoinText(m_display, m_caption, state);
    return m_display;
}
