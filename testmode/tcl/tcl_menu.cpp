/*
 * Keeps an ordered table of item pointers and a cursor index that is -1 when nothing is selected.
 * Ticks and renders visit the items in table order. Cursor moves count only the items that report
 * themselves available, and SetCursor and MoveCursor both turn their request into forward steps
 * for _Advance. The page never deletes its items, so they must outlive their place in the table.
 */
#include "testmode/tcl/tcl_menu.h"

#include <cstring>

#include "testmode/tcl/tcl_item.h"
#include "testmode/tcl/tcl_test.h"

TCL_MENU::TCL_MENU() : m_parentTest(nullptr), m_cursor(-1), m_count(0)
{
    memset(m_items, 0, sizeof m_items);
}

TCL_MENU::~TCL_MENU() {}

int TCL_MENU::OnTick(unsigned int flags)
{
    // A cursor moved by the notices below reaches its item on the next tick.
    int cursor = m_cursor;
    if (flags & TCL_FLAG_COEXIT)
        OnCoExit();
    if (flags & TCL_FLAG_EXIT)
        OnExit();
    if (flags & TCL_FLAG_ENTER)
        OnEnter();
    for (int i = 0; i < m_count; i++)
        m_items[i]->OnTick(i == cursor ? flags | TCL_FLAG_CURSOR : flags);
    return 0;
}

void TCL_MENU::OnEnter() {}
void TCL_MENU::OnExit() {}
void TCL_MENU::OnCoExit() {}

TCL_LOCATOR TCL_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR position(start);
    for (int i = 0; i < m_count; i++)
        position = m_items[i]->OnRender(position);
    return position;
}

int TCL_MENU::GetCursorAvailableItemCount()
{
    int n = 0;
    for (int i = 0; i < m_count; i++)
        if (m_items[i]->IsCursorAvailable())
            n++;
    return n;
}

// Steps forward from item from, cyclically, counting only available items.
int TCL_MENU::_Advance(int from, int steps)
{
    // At least one item must be available when steps is positive, or the loop never ends; callers
    // check this first.
    int i = from;
    while (steps > 0) {
        i = i + 1 >= m_count ? 0 : i + 1;
        if (m_items[i]->IsCursorAvailable())
            steps--;
    }
    return i;
}

int TCL_MENU::SetCursor(int k)
{
    int n = GetCursorAvailableItemCount();
    if (n == 0)
        return m_cursor;
    // With three available items, k = -1 becomes 2, the last one.
    while (k < 0)
        k += n;
    // _Advance does not count its starting item, so an unavailable item 0 needs one extra step.
    // With a title at 0 and links at 1 and 2, k = 0 takes one step to item 1.
    int steps = k % n + (m_items[0]->IsCursorAvailable() ? 0 : 1);
    m_cursor = _Advance(0, steps);
    return m_cursor;
}

int TCL_MENU::MoveCursor(int d)
{
    int n = GetCursorAvailableItemCount();
    if (n == 0 || d == 0)
        return m_cursor;
    // Without a cursor (its item was deleted) moving forward starts at the
    // first available item and moving back at the last.
    if (m_cursor < 0 || m_cursor >= m_count)
        return SetCursor(d > 0 ? d - 1 : d);
    // Moving back becomes moving forward round the ring: with three available items, -1 becomes 2
    // steps.
    while (d < 0)
        d += n;
    int steps = d % n + (m_items[m_cursor]->IsCursorAvailable() ? 0 : 1);
    m_cursor = _Advance(m_cursor, steps);
    return m_cursor;
}

int TCL_MENU::AddItem(TCL_ITEM* item)
{
    if (!item || m_count >= TCL_MENU_MAX_ITEM)
        return -1;
    item->m_parentMenu = this;
    m_items[m_count] = item;
    return m_count++;
}

int TCL_MENU::DeleteItem()
{
    if (m_count > 0)
        m_items[--m_count] = nullptr;
    // The cursor is dropped if it pointed at the removed item.
    if (m_cursor >= m_count)
        m_cursor = -1;
    return m_count;
}
