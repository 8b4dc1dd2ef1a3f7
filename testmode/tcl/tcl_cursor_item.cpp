/*
 * Turns a tick's flag bits into calls of overridable handlers, but only while the item holds the
 * cursor. The tick also stores the cursor state, which GetCaption uses later to choose the prefix.
 */
#include "testmode/tcl/tcl_cursor_item.h"

#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_test.h"

TCL_CURSOR_ITEM::TCL_CURSOR_ITEM(const char* caption) : TCL_ITEM(caption), m_hasCursor(0), m_changed(0)
{
    m_cursorCaption[0] = '\0';
}

int TCL_CURSOR_ITEM::OnTick(unsigned int flags)
{
    return _CursorTick(flags, TCL_FLAG_DECIDE);
}

// Derived items can pass another bit mask as decide. One handler at most runs per tick: decide
// wins over previous, and previous over next.
int TCL_CURSOR_ITEM::_CursorTick(unsigned int flags, unsigned int decide)
{
    m_hasCursor = (flags & TCL_FLAG_CURSOR) != 0;
    if (!m_hasCursor)
        return 0;
    if (flags & decide)
        OnDecide();
    else if (flags & TCL_FLAG_PREVIOUS)
        OnPrevious();
    else if (flags & TCL_FLAG_NEXT)
        OnNext();
    return 0;
}

const char* TCL_CURSOR_ITEM::GetCaption()
{
    // Both prefixes are two characters wide, so the caption keeps its column when the cursor
    // moves.
    tclJoinText(m_cursorCaption, m_hasCursor ? "->" : "  ", m_caption);
    return m_cursorCaption;
}

int TCL_CURSOR_ITEM::IsCursorAvailable()
{
    return GetVisible() && !GetDisabled();
}

void TCL_CURSOR_ITEM::OnDecide() {}

void TCL_CURSOR_ITEM::OnPrevious()
{
    if (GetParentMenu())
        GetParentMenu()->MoveCursor(-1);
}

void TCL_CURSOR_ITEM::OnNext()
{
    if (GetParentMenu())
        GetParentMenu()->MoveCursor(1);
}

int TCL_CURSOR_ITEM::GetChanged() { return m_changed; }
void TCL_CURSOR_ITEM::SetChanged(int changed) { m_changed = changed; }
