/*
 * Draws a heading of a caption and an optional subtitle, and leaves an empty row before whatever
 * follows.
 */
#include "testmode/tcl/tcl_title_item.h"

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption) : TCL_ITEM(caption)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
    m_subtitle[0] = '\0';
}

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption, unsigned int option) : TCL_ITEM(caption, option)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
    m_subtitle[0] = '\0';
}

TCL_TITLE_ITEM::TCL_TITLE_ITEM(const char* caption, const char* subtitle) : TCL_ITEM(caption)
{
    SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
    SetSubTitle(subtitle);
}

TCL_LOCATOR TCL_TITLE_ITEM::OnRender(const TCL_LOCATOR& position)
{
    if (!GetVisible())
        return position;
    TCL_LOCATOR next = TCL_ITEM::OnRender(position);
    const char* subtitle = GetSubTitle();
    // An empty subtitle takes no row.
    if (subtitle[0]) {
        _Draw(next, subtitle, _TextColour(), GetCaptionAlign(), GetCaptionOption());
        next.Move(0, 1);
    }
    // From row 0, the next item starts at row 2 without a subtitle and at row 3 with one.
    next.Move(0, 1);
    return next;
}

const char* TCL_TITLE_ITEM::GetSubTitle() { return m_subtitle; }

void TCL_TITLE_ITEM::SetSubTitle(const char* subtitle)
{
    // Null becomes empty text here, since tclCopyText would otherwise store "(null)" and it would
    // be drawn.
    tclCopyText(m_subtitle, subtitle ? subtitle : "", TCL_TEXT_SIZE - 2);
}
