// The game's drawing back end of the test menus: text on an 80-column grid
// through the graphics layer's debug print, lines and filled boxes through
// the model library's 2-D primitives.
#pragma once

#include "testmode/tcl/tcl_draw.h"

class TESTMODE_DRAW : public TCL_DRAW {
public:
    TESTMODE_DRAW();

    // Takes the screen size and aspect class from the settings store (640 x
    // 480, 4:3 without one): 80 columns, 30 rows at 4:3 else 24, and hands
    // the cell size to the debug print.
    int Init(int vertical) override;
    int Init(int, int, int) override;
    int IsVertical() override;
    int GetTextWidth(const char* text) override;
    int DrawText(int x, int y, unsigned int colour, const char* text) override;
    int DrawText(const TCL_LOCATOR& at, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
                 unsigned int option) override;
    int DrawLine(int x0, int y0, int x1, int y1, unsigned int colour) override;
    int DrawRectangle(int x0, int y0, int x1, int y1, unsigned int colour) override;
    // Draws nothing: boxes behind texts are not shown by this back end.
    int DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned int colour) override;
    int GetCharaSizeX() override;
    int GetCharaSizeY() override;

protected:
    int m_charWidth;
    int m_charHeight;
};
