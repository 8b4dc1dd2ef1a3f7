/*
 * Turns a decide into a push or a removal request on the test that runs its page.
 */
#include "testmode/tcl/tcl_link_item.h"

#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_test.h"

TCL_LINK_ITEM::TCL_LINK_ITEM(const char* caption, TCL_MENU* target) : TCL_CURSOR_ITEM(caption), m_target(target) {}

void TCL_LINK_ITEM::OnDecide()
{
    TCL_MENU* page = GetParentMenu();
    TCL_TEST* test = page ? page->GetParentTest() : nullptr;
    // Null until the item is on a page and that page has been pushed.
    if (!test)
        return;
    if (m_target)
        test->AddMenu(m_target);
    else
        test->DeleteMenu();
}
