// The test menus' drawing vocabulary: text at a character cell or a pixel,
// lines, filled boxes and the cell size, behind one current drawing object
// that every item reaches through TCL_DRAW::m_this. The text routines shared
// by every back end (tab-marked blinking, alignment) live here.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_locator.h"

enum TCL_TEXT_ALIGN {
    TCL_TEXT_ALIGN_LEFT = 0,
    TCL_TEXT_ALIGN_CENTER = 1,  // centred on the screen; the column is ignored
    TCL_TEXT_ALIGN_RIGHT = 2,   // ends just before the column
    TCL_TEXT_ALIGN_CENTER2 = 3, // centred, as 1 (titles and guides)
};

// Option bits of a text at a cell.
enum : unsigned int {
    TCL_DRAW_OPTION_LOWER = 1,      // 2 x scale pixels lower (marks under a line)
    TCL_DRAW_OPTION_BOX_BLACK = 2,  // a box in 0x00000000 behind the text
    TCL_DRAW_OPTION_BOX_GREY = 4,   // without bit 1: a box in 0x4B4B4B00
};

enum : unsigned int {
    TCL_COLOR_WHITE = 0xFFFFFFFFu,
    TCL_COLOR_GREY = 0x808080FFu,
};

class TCL_DRAW {
public:
    // Becomes the current drawing object.
    TCL_DRAW();
    // Leaves no current drawing object.
    virtual ~TCL_DRAW();

    virtual int Init(int vertical);
    virtual int Init(int, int, int);
    virtual int IsVertical();
    virtual int GetTextWidth(const char* text);
    virtual int DrawText(int x, int y, unsigned int colour, const char* text);
    virtual int DrawText(const TCL_LOCATOR& at, const char* text, unsigned int colour, TCL_TEXT_ALIGN align,
                         unsigned int option);
    virtual int DrawLine(int x0, int y0, int x1, int y1, unsigned int colour);
    virtual int DrawRectangle(int x0, int y0, int x1, int y1, unsigned int colour);
    virtual int DrawRectangle(const TCL_LOCATOR& at, const char* text, unsigned int colour);
    virtual int GetCharaSizeX();
    virtual int GetCharaSizeY();

    void SetBlink(int phase);
    // Copies text without its tabs; while the blink phase is non-zero, each
    // tab toggles a hidden state in which characters become blanks. out needs
    // room for the text.
    void GetTextString(char* out, const char* text);
    // at with the column set by the alignment for text's length.
    TCL_LOCATOR GetTextLocator(const TCL_LOCATOR& at, const char* text, TCL_TEXT_ALIGN align);

    int GetScreenWidth() const { return m_width; }
    int GetScreenHeight() const { return m_height; }
    int GetColumns() const { return m_columns; }
    int GetRows() const { return m_rows; }

    static TCL_DRAW* m_this;

protected:
    int m_blink;
    int m_width;
    int m_height;
    int m_columns;
    int m_rows;
    int m_vertical;
};
