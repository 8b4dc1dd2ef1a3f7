// A page of the test menus: an ordered table of items with a cursor. It hands
// each tick to its items (the one under the cursor gets the cursor bit),
// learns of entering, leaving and the page above closing through the tick
// word, and renders its items top to bottom.
#pragma once

#include "testmode/tcl/tcl_locator.h"

class TCL_TEST;
class TCL_ITEM;

enum { TCL_MENU_MAX_ITEM = 32 };

class TCL_MENU {
public:
    TCL_MENU();
    virtual ~TCL_MENU();

    virtual int OnTick(unsigned int flags);
    virtual void OnEnter();
    virtual void OnExit();
    virtual void OnCoExit();
    virtual TCL_LOCATOR OnRender(const TCL_LOCATOR& start);
    // Places the cursor on the k-th cursor-available item (negative k counts
    // from the last); the cursor as it is when no item is available.
    virtual int SetCursor(int k);
    // Moves the cursor by d cursor-available items, wrapping round.
    virtual int MoveCursor(int d);

    // Appends item: its index, or -1 for a null item or a full page.
    int AddItem(TCL_ITEM* item);
    // Removes the last item; the new count.
    int DeleteItem();
    int GetCursorAvailableItemCount();

    TCL_TEST* GetParentTest() const { return m_parentTest; }
    int GetCursor() const { return m_cursor; }
    int GetItemCount() const { return m_count; }
    TCL_ITEM* GetItem(int index) const { return index >= 0 && index < m_count ? m_items[index] : nullptr; }

private:
    friend class TCL_TEST;
    int _Advance(int from, int steps);

    TCL_TEST* m_parentTest;
    int m_cursor;
    int m_count;
    TCL_ITEM* m_items[TCL_MENU_MAX_ITEM];
};
