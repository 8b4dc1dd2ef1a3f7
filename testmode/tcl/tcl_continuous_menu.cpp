/*
 * Runs its sub-pages in the order AddPageMenu stored them, keeping in m_next the index of the page
 * to push next. OnEnter restarts the sequence, and OnCoExit advances it until the pages run out.
 */
#include "testmode/tcl/tcl_continuous_menu.h"

#include <cstdio>
#include <cstring>

#include "testmode/tcl/tcl_test.h"

TCL_CONTINUOUS_MENU::TCL_CONTINUOUS_MENU() : m_pageCount(0), m_next(0)
{
    memset(m_pages, 0, sizeof m_pages);
}

int TCL_CONTINUOUS_MENU::AddPageMenu(TCL_MENU* page)
{
    if (!page || m_pageCount >= TCL_CONTINUOUS_MAX_PAGE)
        return 0;
    m_pages[m_pageCount++] = page;
    return 1;
}

void TCL_CONTINUOUS_MENU::OnEnter()
{
    printf("TCL_CONTINUOUS_MENU::OnEnter\n");
    TCL_TEST* test = GetParentTest();
    if (!test)
        return;
    // Page 0 is pushed here, so the first closing continues with page 1.
    m_next = 1;
    // Without sub-pages there is nothing to show and no way out: close at once.
    if (m_pageCount == 0)
        test->DeleteMenu();
    else
        test->AddMenu(m_pages[0]);
}

// With three pages, two closings push pages 1 and 2; m_next is then 3, so the third closing
// removes this menu.
void TCL_CONTINUOUS_MENU::OnCoExit()
{
    printf("TCL_CONTINUOUS_MENU::OnCoExit\n");
    TCL_TEST* test = GetParentTest();
    if (!test)
        return;
    if (m_next >= m_pageCount)
        test->DeleteMenu();
    else
        test->AddMenu(m_pages[m_next++]);
}
