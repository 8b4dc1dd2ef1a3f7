/*
 * Implements the caption, visibility and colour behaviour that item kinds share. OnRender reads
 * everything through virtual getters, so a derived item changes what is drawn by overriding a
 * getter and need not replace the drawing itself. Rendering takes a position and returns the next
 * free one, which lets a page chain its items.
 */
#include "testmode/tcl/tcl_item.h"

#include <cstdio>
#include <cstring>

void tclCopyText(char* out, const char* text, int limit)
{
    if (!text)
        text = "(null)";
    // The length is bounded before copying, so longer text is cut. The limit must stay below the
    // size of out, because the terminator goes at index n.
    size_t n = strnlen(text, (size_t)limit);
    memcpy(out, text, n);
    out[n] = '\0';
}

void tclJoinText(char* out, const char* first, const char* second)
{
    snprintf(out, TCL_TEXT_SIZE, "%s%s", first ? first : "(null)", second ? second : "(null)");
}

TCL_ITEM::TCL_ITEM(const char* caption, unsigned int option)
    : m_parentMenu(nullptr), m_captionAlign(TCL_TEXT_ALIGN_LEFT), m_visible(1), m_disabled(0), m_captionOption(option)
{
    SetCaption(caption);
}

TCL_ITEM::~TCL_ITEM() {}

int TCL_ITEM::OnTick(unsigned int) { return 0; }

void TCL_ITEM::_Draw(const TCL_LOCATOR& position, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
                     unsigned int option)
{
    // Without a drawing object nothing is drawn, but OnRender still advances its row.
    if (TCL_DRAW::m_this)
        TCL_DRAW::m_this->DrawText(position, text, colour, align, option);
}

TCL_LOCATOR TCL_ITEM::OnRender(const TCL_LOCATOR& position)
{
    if (!GetVisible())
        return position;
    _Draw(position, GetCaption(), _TextColour(), GetCaptionAlign(), GetCaptionOption());
    return TCL_LOCATOR(position.x, position.y + 1);
}

const char* TCL_ITEM::GetCaption() { return m_caption; }
TCL_TEXT_ALIGN TCL_ITEM::GetCaptionAlign() { return m_captionAlign; }
unsigned int TCL_ITEM::GetCaptionOption() { return m_captionOption; }
int TCL_ITEM::GetVisible() { return m_visible; }
int TCL_ITEM::GetDisabled() { return m_disabled; }
// Plain items are passed over by the page cursor; selectable kinds must override this.
int TCL_ITEM::IsCursorAvailable() { return 0; }

void TCL_ITEM::SetCaption(const char* text) { tclCopyText(m_caption, text); }
void TCL_ITEM::SetCaptionAlign(TCL_TEXT_ALIGN align) { m_captionAlign = align; }
void TCL_ITEM::SetCaptionOption(unsigned int option) { m_captionOption = option; }
void TCL_ITEM::SetVisible(int visible) { m_visible = visible; }
void TCL_ITEM::SetDisabled(int disabled) { m_disabled = disabled; }
