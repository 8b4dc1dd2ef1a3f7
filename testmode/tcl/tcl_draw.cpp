/*
 * Provides a drawing object that draws nothing: its drawing and measuring calls return 0 until a
 * back end overrides them. The text helpers do real work, using the blink phase and the grid size
 * held here.
 */
#include "testmode/tcl/tcl_draw.h"

#include <cstring>

TCL_DRAW* TCL_DRAW::m_this = nullptr;

TCL_DRAW::TCL_DRAW() : m_blink(0), m_width(0), m_height(0), m_columns(53), m_rows(24), m_vertical(0)
{
    m_this = this;
}

TCL_DRAW::~TCL_DRAW()
{
    m_this = nullptr;
}

int TCL_DRAW::Init(int) { return 0; }
int TCL_DRAW::Init(int, int, int) { return 0; }
int TCL_DRAW::IsVertical() { return m_vertical; }
int TCL_DRAW::GetTextWidth(const char*) { return 0; }
int TCL_DRAW::DrawText(int, int, unsigned int, const char*) { return 0; }
int TCL_DRAW::DrawText(const TCL_LOCATOR&, const char*, unsigned int, TCL_TEXT_ALIGN, unsigned int) { return 0; }
int TCL_DRAW::DrawLine(int, int, int, int, unsigned int) { return 0; }
int TCL_DRAW::DrawRectangle(int, int, int, int, unsigned int) { return 0; }
int TCL_DRAW::DrawRectangle(const TCL_LOCATOR&, const char*, unsigned int) { return 0; }
int TCL_DRAW::GetCharaSizeX() { return 0; }
int TCL_DRAW::GetCharaSizeY() { return 0; }

void TCL_DRAW::SetBlink(int phase)
{
    m_blink = phase;
}

// With a non-zero phase "A\tBC\tD" becomes "A", two blanks and "D"; with phase 0 it becomes
// "ABCD". The result is never longer than text.
void TCL_DRAW::GetTextString(char* out, const char* text)
{
    int hidden = 0;
    for (; *text; text++) {
        if (*text == '\t') {
            if (m_blink)
                hidden = !hidden;
            continue;
        }
        *out++ = hidden ? ' ' : *text;
    }
    *out = '\0';
}

TCL_LOCATOR TCL_DRAW::GetTextLocator(const TCL_LOCATOR& at, const char* text, TCL_TEXT_ALIGN align)
{
    TCL_LOCATOR cell(at);
    int length = (int)strlen(text);
    // On a vertical screen the grid is turned, so the row count serves as the line width.
    int span = IsVertical() ? m_rows : m_columns;
    switch (align) {
    case TCL_TEXT_ALIGN_CENTER:
    case TCL_TEXT_ALIGN_CENTER2:
        // Ten characters on 53 columns start at 26 - 5 = 21. Tabs count towards the length.
        cell.x = span / 2 - length / 2;
        break;
    case TCL_TEXT_ALIGN_RIGHT:
        cell.x = at.x - length;
        break;
    default:
        break;
    }
    return cell;
}
