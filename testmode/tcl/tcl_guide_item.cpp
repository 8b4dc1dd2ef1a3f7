/*
 * Shows a centred line and, if set to, closes the parent page on the decide bit. It never looks at
 * the cursor bit, so the page closes wherever the cursor stands.
 */
#include "testmode/tcl/tcl_guide_item.h"

#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_test.h"

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* caption, int exitOnDecide)
    : TCL_ITEM(caption), m_exitOnDecide(exitOnDecide), m_bottom(0)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
}

TCL_GUIDE_ITEM::TCL_GUIDE_ITEM(const char* caption, int exitOnDecide, unsigned int option, int bottom)
    : TCL_ITEM(caption, option), m_exitOnDecide(exitOnDecide), m_bottom(bottom)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
}

int TCL_GUIDE_ITEM::OnTick(unsigned int flags)
{
    if (!GetExitOnDecide() || !(flags & TCL_FLAG_DECIDE))
        return 0;
    TCL_MENU* page = GetParentMenu();
    if (page && page->GetParentTest())
        page->GetParentTest()->DeleteMenu();
    return 0;
}

TCL_LOCATOR TCL_GUIDE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    // A hidden guide returns the position unchanged and so takes up no row.
    if (!GetVisible())
        return position;
    TCL_LOCATOR at(position);
    TCL_DRAW* draw = TCL_DRAW::m_this;
    // Columns and rows swap on a vertical screen. With the default 53 by 24 grid the line lands on
    // row 21, or row 50 when vertical. Otherwise one row is left blank above it.
    if (m_bottom && draw)
        at.y = (draw->IsVertical() ? draw->GetColumns() : draw->GetRows()) - 3;
    else
        at.y += 1;
    return TCL_ITEM::OnRender(at);
}

int TCL_GUIDE_ITEM::GetExitOnDecide() { return m_exitOnDecide; }
void TCL_GUIDE_ITEM::SetExitOnDecide(int exitOnDecide) { m_exitOnDecide = exitOnDecide; }
