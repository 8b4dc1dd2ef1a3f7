// Text box: a grid of character cells filled by printing 8-bit (Shift-JIS) or
// 16-bit text with '@' commands, scrolled like a terminal and drawn with a font;
// and the readers of "MBUN" text banks of numbered 16-bit texts.
#pragma once

#include <cstdint>

#include "system/iz_base.h"

class HyFont;

enum MLTEXT_ALIGN : int {
    MLTEXT_ALIGN_LEFT = 0,
    MLTEXT_ALIGN_CENTER = 1,
    MLTEXT_ALIGN_RIGHT = 2,
};

// Bits of the box's flags word, read from the font by the constructor.
enum : uint32_t {
    MLTEXT_FLAG_PROPORTIONAL = 0x8000,
    MLTEXT_FLAG_ASCII_EXTEND = 0x4000,
};

// Bits of a cell's flags besides the attribute in bits 0-4.
enum : uint8_t {
    MLTEXT_CELL_ATTRIBUTE = 0x1F,
    MLTEXT_CELL_UNICODE = 0x40,
    MLTEXT_CELL_SECOND = 0x80,
};

// One character cell; code 0 with flags 0 is empty.
struct MlTextCell {
    uint8_t code;  // a character or one byte of a double-byte code
    uint8_t flags;
    int16_t offsetX;
    int16_t offsetY;
    int16_t advanceX;
    int16_t advanceY;
    uint32_t colour;
    float scaleX;
    float scaleY;
};
static_assert(sizeof(MlTextCell) == 24);

// Placement of one physical row.
struct MlTextLine {
    int16_t indentX;
    int16_t indentY;
    int16_t marginX;
    int16_t marginY;
};
static_assert(sizeof(MlTextLine) == 8);

// The colours of Color and "@C" (alpha in the top byte).
extern const uint32_t vtx_pal[16];

class MlText : public IzBase {
public:
    // A box of columns x lines cells drawn with font (the font service's font
    // when null). A size of 0 or less, or one the cell block cannot hold,
    // makes a box without cells on which every operation does nothing.
    MlText(int columns, int lines, HyFont* font = nullptr);
    ~MlText() override;

    MlText(const MlText&) = delete;
    MlText& operator=(const MlText&) = delete;

    // A 16-bit text must begin with 0xFEFF; gives back the position of its
    // terminating 0, the position after a missing mark, or text itself
    // without cells.
    const unsigned short* Print(const unsigned short* text);
    // Gives back the position of the terminating 0 (text without cells).
    const char* Print(const char* text);
    void PrintC(char c);
    void PutChar(unsigned char c);
    void PutWChar(unsigned short code);
    void PutUChar(unsigned short code);
    void PutUChar2(unsigned short code);
    void NewLine();
    void Clear();
    void Color(unsigned int n);
    void To(int column, int row);
    void StepTo(int dcolumn, int drow);
    // Clamps to the grid; 1 when nothing had to change.
    int CheckRegion(int& column, int& row);
    void SetFontSize(unsigned int w, unsigned int h);
    void SetLineMargin(int x, int y);
    void SetLineIndent(int x, int y);
    // Colours columns [column, column + w) of rows [row, row + h); 0 and
    // nothing changed unless the rectangle lies within the grid.
    int VertexColor(int column, int row, int w, int h, unsigned int colour);
    void Centering(int width, int height);
    // Returns the number of rows aligned.
    int AlignAll(MLTEXT_ALIGN align, int width);
    // Aligns the last finished line; returns the indent set (0 when none).
    int AlignLine(MLTEXT_ALIGN align, int width);
    // Width in characters of the longest line and the number of line feeds.
    void GetWidthHeight(const unsigned short* text, int* w, int* h);
    // The same, with codes below 0x20 or from 0x100 up counting 2.
    void GetWidthHeight2(const unsigned short* text, int* w, int* h);
    void GetWidthHeight(const char* text, int* w, int* h);
    void Registration();
    void Draw();

    // Set by the owner: drawing origin and depth, cell width and vertical advance.
    void SetOrigin(float x, float y) {
        m_originX = x;
        m_originY = y;
    }
    void SetDepth(float z) { m_depth = z; }
    void SetCellWidth(int w) { m_cellWidth = int16_t(w); }
    void SetCellAdvanceY(int y) { m_cellAdvanceY = int16_t(y); }

    HyFont* GetFont() const { return m_font; }
    int GetColumns() const { return m_columns; }
    int GetLines() const { return m_lines; }
    int GetFirstRow() const { return m_firstRow; }
    int GetCursorColumn() const { return m_cursorColumn; }
    int GetCursorRow() const { return m_cursorRow; }
    uint32_t GetColour() const { return m_colour; }
    int GetAttribute() const { return m_attribute; }
    int GetCellWidth() const { return m_cellWidth; }
    int GetCellAdvanceY() const { return m_cellAdvanceY; }
    int GetCharOffsetX() const { return m_charOffsetX; }
    int GetCharOffsetY() const { return m_charOffsetY; }
    int GetLineMarginX() const { return m_lineMarginX; }
    int GetLineMarginY() const { return m_lineMarginY; }
    int GetLineIndentX() const { return m_lineIndentX; }
    int GetLineIndentY() const { return m_lineIndentY; }
    float GetScaleX() const { return m_scaleX; }
    float GetScaleY() const { return m_scaleY; }
    unsigned GetFontSizeX() const { return m_fontSizeX; }
    unsigned GetFontSizeY() const { return m_fontSizeY; }
    float GetOriginX() const { return m_originX; }
    float GetOriginY() const { return m_originY; }
    float GetDepth() const { return m_depth; }
    // The cell at a display row, or null outside the grid.
    const MlTextCell* GetCell(int column, int row) const;
    // The line record of a display row, or null outside the grid.
    const MlTextLine* GetLine(int row) const;
    // Width of a display row: the advances up to its first empty cell, each
    // character once.
    int GetLineWidth(int row) const;

private:
    struct Reader;

    int _physicalRow(int row) const { return (m_firstRow + row) % m_lines; }
    MlTextCell* _row(int row) const { return m_cells + _physicalRow(row) * m_columns; }
    void _freeBlocks();
    void _emptyCell(MlTextCell* cell) const;
    void _fillCell(MlTextCell* cell, uint8_t code, uint8_t flags, int advanceX) const;
    void _putPair(unsigned short code, uint8_t firstFlags, uint8_t secondFlags, int advanceX);
    void _advanceCursor(int n);
    void _setLineRecord();
    void _alignRow(int row, int align, int width);
    // Runs the command after an '@'; with count non-null only measures.
    void _command(Reader& r, int* count);
    void _measure16(const unsigned short* text, int* w, int* h, int controlWidth);
    static bool _isLead(unsigned code) { return (code >= 0x81 && code <= 0x9F) || code >= 0xE0; }

    HyFont* m_font;
    MlTextCell* m_cells;
    MlTextLine* m_lineRecords;
    int16_t m_columns;
    int16_t m_lines;
    int16_t m_firstRow;
    float m_scaleX;
    float m_scaleY;
    int16_t m_cellWidth;
    int16_t m_cellAdvanceY;
    int16_t m_lineMarginX;
    int16_t m_lineMarginY;
    int16_t m_charOffsetX;
    int16_t m_charOffsetY;
    int16_t m_lineIndentX;
    int16_t m_lineIndentY;
    int16_t m_cursorColumn;
    int16_t m_cursorRow;
    int16_t m_attribute;
    float m_originX;
    float m_originY;
    float m_depth;
    uint32_t m_colour;
    uint16_t m_fontSizeX;
    uint16_t m_fontSizeY;
};

// Sizes a caller may give the bank readers so that nothing outside the bank is read.
inline constexpr unsigned MLTEXT_SIZE_UNKNOWN = 0xFFFFFFFFu;

// The number of texts of an "MBUN" bank; 0 for any other block. With a size,
// also 0 when the offset table passes the bank's end.
unsigned MlTextGetMaxLine(void* bank, unsigned size = MLTEXT_SIZE_UNKNOWN);
// Text n of an "MBUN" bank (its 0xFEFF), or null for any other block or an n
// from the count up. With a size, also null unless the whole text, up to its
// terminating 0, lies within the bank.
const unsigned short* MlTextGetTextPtr(void* bank, unsigned n, unsigned size = MLTEXT_SIZE_UNKNOWN);
