#include "testmode/tcl/tcl_monitor_test_menu.h"

#include "testmode/tcl/tcl_draw.h"

// The screen as the patterns lay it out: width and height swapped, and the
// 640 and 480 divisors with them, on a vertical monitor.
struct TclPatternScreen {
    int w, h;
    int wBase, hBase;
};

static const unsigned int TCL_PATTERN_WHITE = 0xFFFFFFFFu;

// The current drawing object with the screen blacked out and laid out in s,
// or null when there is none.
static TCL_DRAW* _tclBeginPattern(TclPatternScreen* s)
{
    TCL_DRAW* draw = TCL_DRAW::m_this;
    if (!draw)
        return nullptr;
    if (draw->IsVertical())
        *s = {draw->GetScreenHeight(), draw->GetScreenWidth(), 480, 640};
    else
        *s = {draw->GetScreenWidth(), draw->GetScreenHeight(), 640, 480};
    draw->DrawRectangle(0, 0, s->w - 1, s->h - 1, 0x00000000u);
    return draw;
}

// The four sides of the rectangle from (left, top) to (right, bottom),
// drawn clockwise from the top-left corner.
static void _tclOutline(TCL_DRAW* draw, int left, int top, int right, int bottom, unsigned int colour)
{
    draw->DrawLine(left, top, right, top, colour);
    draw->DrawLine(right, top, right, bottom, colour);
    draw->DrawLine(right, bottom, left, bottom, colour);
    draw->DrawLine(left, bottom, left, top, colour);
}

// A pattern page holds a title and a guide and no cursor item.
static void _tclAddPatternItems(TCL_MENU* page, TCL_ITEM* title, TCL_ITEM* guide)
{
    page->AddItem(title);
    page->AddItem(guide);
    page->SetCursor(-1);
}

// The items of a pattern page start one row down, over the pattern.
static TCL_LOCATOR _tclRenderPatternItems(TCL_MENU* page, const TCL_LOCATOR& start)
{
    TCL_LOCATOR position(start);
    position.Move(0, 1);
    return page->TCL_MENU::OnRender(position);
}

TCL_GRADATION_TEST_MENU::TCL_GRADATION_TEST_MENU()
    : m_title("MONITOR TEST 1/2", 2u), m_guide("PRESS TEST TO NEXT", 1, 2, 1)
{
    _tclAddPatternItems(this, &m_title, &m_guide);
}

TCL_LOCATOR TCL_GRADATION_TEST_MENU::OnRender(const TCL_LOCATOR& start)
{
    GradationTest();
    return _tclRenderPatternItems(this, start);
}

void TCL_GRADATION_TEST_MENU::GradationTest()
{
    TclPatternScreen s;
    TCL_DRAW* draw = _tclBeginPattern(&s);
    if (!draw)
        return;
    const unsigned int white = TCL_PATTERN_WHITE;
    int w = s.w, h = s.h;
    _tclOutline(draw, 0, 0, w - 1, h - 1, white);

    int step = w * 13 / s.wBase;
    int band = h * 80 / s.hBase;
    int x0 = w / 2 - 16 * step;
    int x1 = w / 2 + 16 * step;
    int y0 = h / 2 - 2 * band;
    int y1 = h / 2 + 2 * band;
    _tclOutline(draw, x0 - 1, y0 - 1, x1, y1, white);

    int charX = draw->GetCharaSizeX();
    int charY = draw->GetCharaSizeY();
    draw->DrawText(x0 - charX / 2 + 1, y0 - charY - 1, white, "1");
    draw->DrawText(x1 - charX + 2, y0 - charY - 1, white, "32");

    for (int k = 0; k < 4; k++) {
        for (int i = 0; i < 32; i++) {
            unsigned int level = (unsigned int)(i * 255 / 31);
            unsigned int colour;
            switch (k) {
            case 0:
                colour = level << 24;
                break;
            case 1:
                colour = level << 16;
                break;
            case 2:
                colour = level << 8;
                break;
            default:
                colour = (level << 24) | (level << 16) | (level << 8);
                break;
            }
            for (int x = x0 + step * i; x <= x0 + step * (i + 1) - 1; x++)
                draw->DrawLine(x, y0 + band * k, x, y0 + band * (k + 1), colour);
        }
    }
}

TCL_GRID_TEST_MENU::TCL_GRID_TEST_MENU() : m_title("MONITOR TEST 2/2", 2u), m_guide("PRESS TEST TO EXIT", 1, 2, 1)
{
    _tclAddPatternItems(this, &m_title, &m_guide);
}

TCL_LOCATOR TCL_GRID_TEST_MENU::OnRender(const TCL_LOCATOR& start)
{
    GridTest();
    return _tclRenderPatternItems(this, start);
}

void TCL_GRID_TEST_MENU::GridTest()
{
    TclPatternScreen s;
    TCL_DRAW* draw = _tclBeginPattern(&s);
    if (!draw)
        return;
    const unsigned int white = TCL_PATTERN_WHITE;
    int w = s.w, h = s.h;
    // A screen narrower than 8 pixels would never leave the loops.
    if (w < 8 || h < 8)
        return;
    for (int x = 0; x < w;) {
        draw->DrawLine(x, 0, x, h, white);
        x += w / 8;
        draw->DrawLine(x - 1, 0, x - 1, h, white);
    }
    for (int y = 0; y < h;) {
        draw->DrawLine(0, y, w, y, white);
        y += h / 8;
        draw->DrawLine(0, y - 1, w, y - 1, white);
    }
}

TCL_MONITOR_TEST_MENU::TCL_MONITOR_TEST_MENU()
{
    AddPageMenu(&m_gradation);
    AddPageMenu(&m_grid);
}
