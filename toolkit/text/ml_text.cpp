// Text box: placing characters, commands, scrolling, layout, measuring,
// glyph registration and drawing; and the "MBUN" bank readers.
#include "toolkit/text/ml_text.h"

#include <cstring>

#include "graphics/hy_font.h"
#include "system/iz_heap.h"

// Color takes entries 0 to 15 of this table by index. Entry 7 equals COLOUR_WHITE, the colour a
// new box and an emptied cell start with.
const uint32_t vtx_pal[16] = {
    0xFF000000, 0xFF0000FF, 0xFFFF0000, 0xFFFF00FF, 0xFF00FF00, 0xFF00FFFF, 0xFFFFFF00, 0xFFFFFFFF,
    0xFF000000, 0xFF000080, 0xFF800000, 0xFF800080, 0xFF008000, 0xFF008080, 0xFF808000, 0xFF808080,
};

namespace {

constexpr int DEFAULT_GLYPH_SIZE = 24;
constexpr uint32_t COLOUR_WHITE = 0xFFFFFFFFu;
constexpr int ATTRIBUTE_DEFAULT = 7;
constexpr unsigned BYTE_ORDER_MARK = 0xFEFF;
constexpr int DRAW_COLOUR_INDEX = 7;

// The value comes in as 64 bits so that a caller can add two ints first and have the true sum
// clamped, not a wrapped one.
int _clamp(int64_t v, int low, int high) { return v < low ? low : (v > high ? high : int(v)); }

// A float advance truncated toward zero into a cell's 16-bit field.
int16_t _advanceOf(float v) {
    // The negated test catches NaN as well as values that are too low: NaN then fails v < 0 and
    // gives 0. Converting either one straight to int16_t would be undefined.
    if (!(v > -32768.0f)) {
        return v < 0.0f ? int16_t(-32768) : 0;
    }
    return v < 32767.0f ? int16_t(v) : int16_t(32767);
}

bool _isDigit(unsigned c) { return c >= '0' && c <= '9'; }

int _hexDigit(unsigned c) {
    if (_isDigit(c)) {
        return int(c - '0');
    }
    if (c >= 'A' && c <= 'F') {
        return int(c - 'A' + 10);
    }
    if (c >= 'a' && c <= 'f') {
        return int(c - 'a' + 10);
    }
    return -1;
}

unsigned _upper(unsigned c) { return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c; }

// Reads in the machine's own byte order; the copy is needed because a bank may lie at an address
// that is not a multiple of four.
uint32_t _read32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

}  // namespace

// Walks an 8-bit or a 16-bit text; 16-bit units are read by copy, since a
// text of a bank may lie at any address.
struct MlText::Reader {
    const uint8_t* p;
    unsigned unit;

    // Looks without moving. Callers test for 0 before they step, which is what keeps the reader
    // inside the text.
    unsigned peek() const {
        if (unit == 1) {
            return *p;
        }
        uint16_t v;
        std::memcpy(&v, p, sizeof(v));
        return v;
    }
    void step() { p += unit; }
    // Skips one character, never the terminating 0.
    void skip() {
        if (peek() != 0) {
            step();
        }
    }
    // Decimal with an optional '-'; a ':' right behind it is consumed.
    int number() {
        bool negative = false;
        if (peek() == '-') {
            negative = true;
            step();
        }
        // Digits gather in an unsigned value, so an overlong number wraps instead of overflowing a
        // signed int. "-12:" gives 1, then 12, then -12 with the ':' taken. With no digit at all
        // the result is 0.
        uint32_t v = 0;
        while (_isDigit(peek())) {
            v = v * 10u + (peek() - '0');
            step();
        }
        if (peek() == ':') {
            step();
        }
        return int(negative ? 0u - v : v);
    }
    // "3,5:" gives 3 and 5: the first number stops at the comma, and the second one takes the ':'.
    // "4:" has no comma behind the number, so the second value stays 0.
    void pair(int* a, int* b) {
        *a = number();
        *b = 0;
        if (peek() == ',') {
            step();
            *b = number();
        }
    }
    // Digits shift in from the right, so of more than eight only the last eight remain. The ':'
    // matters when the text goes on with a digit or a letter from A to F, which would otherwise be
    // read as part of the number.
    uint32_t hex() {
        uint32_t v = 0;
        for (int d = _hexDigit(peek()); d >= 0; d = _hexDigit(peek())) {
            v = v * 16u + unsigned(d);
            step();
        }
        if (peek() == ':') {
            step();
        }
        return v;
    }
};

// Whether m_cells is null tells the other methods if there is a grid. When the size is refused or
// an allocation fails it stays null with zero columns and lines, and printing then does nothing.
// The font may be null too, so it is tested before each use.
MlText::MlText(int columns, int lines, HyFont* font)
    : m_font(font ? font : HyGetFontService()), m_cells(nullptr), m_lineRecords(nullptr), m_columns(0), m_lines(0),
      m_firstRow(0), m_scaleX(1.0f), m_scaleY(1.0f), m_cellWidth(DEFAULT_GLYPH_SIZE), m_cellAdvanceY(0),
      m_lineMarginX(0), m_lineMarginY(DEFAULT_GLYPH_SIZE), m_charOffsetX(0), m_charOffsetY(0), m_lineIndentX(0),
      m_lineIndentY(0), m_cursorColumn(0), m_cursorRow(0), m_attribute(ATTRIBUTE_DEFAULT), m_originX(0.0f),
      m_originY(0.0f), m_depth(-1.0f), m_colour(COLOUR_WHITE), m_fontSizeX(DEFAULT_GLYPH_SIZE),
      m_fontSizeY(DEFAULT_GLYPH_SIZE) {
    if (m_font) {
        m_cellWidth = int16_t(m_font->GetGlyphWidth());
        m_lineMarginY = int16_t(m_font->GetGlyphHeight());
        m_fontSizeX = m_font->GetGlyphWidth();
        m_fontSizeY = m_font->GetGlyphHeight();
        if (m_font->IsAsciiPropotional()) {
            SetStatus(MLTEXT_FLAG_PROPORTIONAL);
        }
        if (m_font->IsAsciiExtend()) {
            SetStatus(MLTEXT_FLAG_ASCII_EXTEND);
        }
    }
    // Sizes the 16-bit fields cannot hold are refused like an empty size.
    if (columns <= 0 || lines <= 0 || columns > INT16_MAX || lines > INT16_MAX) {
        return;
    }
    const uint64_t count = uint64_t(columns) * uint64_t(lines);
    const uint64_t cellBytes = count * sizeof(MlTextCell);
    const uint64_t lineBytes = uint64_t(lines) * sizeof(MlTextLine);
    // Must come before the cast to unsigned below: the largest grid the 16-bit fields allow has
    // over a thousand million cells, whose byte count would be cut off and give a block far too
    // small.
    if (cellBytes > 0x7FFFFFFFu) {
        return;
    }
    m_cells = static_cast<MlTextCell*>(IzHeapAlloc(unsigned(cellBytes), 0));
    m_lineRecords = static_cast<MlTextLine*>(IzHeapAlloc(unsigned(lineBytes), 0));
    if (m_cells == nullptr || m_lineRecords == nullptr) {
        _freeBlocks();
        return;
    }
    m_columns = int16_t(columns);
    m_lines = int16_t(lines);
    std::memset(static_cast<void*>(m_cells), 0, size_t(cellBytes));
    std::memset(static_cast<void*>(m_lineRecords), 0, size_t(lineBytes));
    // Zeroed memory is not yet an empty cell, which also needs the white colour and the current
    // character offset. Scale and advance do stay 0 until a character is placed or the row is
    // re-used by scrolling.
    for (uint64_t i = 0; i < count; ++i) {
        _emptyCell(&m_cells[i]);
    }
    // Fills the record of row 0 only; later rows get theirs when NewLine reaches them.
    _setLineRecord();
}

MlText::~MlText() { _freeBlocks(); }

// Each block is tested on its own because the constructor also comes here when just one of the two
// allocations succeeded.
void MlText::_freeBlocks() {
    if (m_cells) {
        IzHeapFree(m_cells, 0);
    }
    if (m_lineRecords) {
        IzHeapFree(m_lineRecords, 0);
    }
    m_cells = nullptr;
    m_lineRecords = nullptr;
}

// The row counts from the top of the box as shown, not from the start of the block. The pointer
// leads into the live grid, so later printing or scrolling changes what it shows.
const MlTextCell* MlText::GetCell(int column, int row) const {
    if (m_cells == nullptr || column < 0 || column >= m_columns || row < 0 || row >= m_lines) {
        return nullptr;
    }
    return _row(row) + column;
}

const MlTextLine* MlText::GetLine(int row) const {
    if (m_lineRecords == nullptr || row < 0 || row >= m_lines) {
        return nullptr;
    }
    return m_lineRecords + _physicalRow(row);
}

// Code and flags must both be cleared: a code of 0 with the Unicode flag is a real character half,
// such as the high byte of 0x0041. Advance and scale are left as they were.
void MlText::_emptyCell(MlTextCell* cell) const {
    cell->code = 0;
    cell->flags = 0;
    cell->colour = COLOUR_WHITE;
    cell->offsetX = m_charOffsetX;
    cell->offsetY = m_charOffsetY;
}

// Each cell keeps its own copy of the settings in force when it was written, so a later change of
// colour, scale or offset touches only characters still to come.
void MlText::_fillCell(MlTextCell* cell, uint8_t code, uint8_t flags, int advanceX) const {
    cell->code = code;
    cell->flags = flags;
    cell->offsetX = m_charOffsetX;
    cell->offsetY = m_charOffsetY;
    cell->advanceX = int16_t(advanceX);
    cell->advanceY = m_cellAdvanceY;
    cell->colour = m_colour;
    cell->scaleX = m_scaleX;
    cell->scaleY = m_scaleY;
}

void MlText::_setLineRecord() {
    MlTextLine* line = m_lineRecords + _physicalRow(m_cursorRow);
    line->indentX = m_lineIndentX;
    line->indentY = m_lineIndentY;
    line->marginX = m_lineMarginX;
    line->marginY = m_lineMarginY;
}

void MlText::NewLine() {
    if (m_cells == nullptr) {
        return;
    }
    m_cursorColumn = 0;
    // Above the last row the cursor just moves down, and whatever the next row already holds stays
    // until it is overwritten.
    if (m_cursorRow < m_lines - 1) {
        ++m_cursorRow;
    } else {
        // The top row is emptied and re-used as the bottom row: no cell moves.
        MlTextCell* top = m_cells + m_firstRow * m_columns;
        for (int c = 0; c < m_columns; ++c) {
            _emptyCell(&top[c]);
            top[c].scaleX = m_scaleX;
            top[c].scaleY = m_scaleY;
            top[c].advanceX = m_cellWidth;
            top[c].advanceY = m_cellAdvanceY;
        }
        // The rows form a ring. With three lines and m_firstRow 0, block row 0 is emptied and
        // m_firstRow becomes 1, so the shown order is block rows 1, 2, 0.
        m_firstRow = int16_t((m_firstRow + 1) % m_lines);
    }
    // Has to follow the change of m_firstRow, so that the new bottom row gets the record and not
    // the row that has just moved up.
    _setLineRecord();
}

// Wraps as soon as the row is full, so the cursor always rests on a cell that can be written. In a
// box of 40 columns a character at column 39 moves it to column 0 of the next row, and on the last
// row this scrolls at once.
void MlText::_advanceCursor(int n) {
    m_cursorColumn = int16_t(m_cursorColumn + n);
    if (m_cursorColumn >= m_columns) {
        NewLine();
    }
}

void MlText::PutChar(unsigned char c) {
    if (m_cells == nullptr) {
        return;
    }
    // Control codes, and codes above 0x7E unless the extended flag is set, become a space, so they
    // still take up a cell.
    if (c < 0x20 || (c > 0x7E && !TestStatus(MLTEXT_FLAG_ASCII_EXTEND))) {
        c = ' ';
    }
    // A single-byte character is half as wide as a double one. A proportional font replaces this
    // with its own width times the current scale; the fixed advance is not scaled.
    int advance = m_cellWidth / 2;
    if (TestStatus(MLTEXT_FLAG_PROPORTIONAL) && m_font) {
        advance = _advanceOf(float(m_font->GetAsciiPropotionalWidth(c) & 0xFF) * m_scaleX);
    }
    _fillCell(_row(m_cursorRow) + m_cursorColumn, c, uint8_t(m_attribute & MLTEXT_CELL_ATTRIBUTE), advance);
    _advanceCursor(1);
}

// A double character fills two neighbouring cells, high byte first: 0x3042 is stored as 0x30 and
// 0x42. Both get the full advance because GetLineWidth reads it from the first cell and Draw from
// the second; each counts it once per pair.
void MlText::_putPair(unsigned short code, uint8_t firstFlags, uint8_t secondFlags, int advanceX) {
    // In a box one column wide the second half would land outside the row, even after a new line.
    if (m_cells == nullptr || m_columns < 2) {
        return;
    }
    // A pair is never split over two rows: at the last column it moves down whole, and that last
    // cell keeps what it had.
    if (m_cursorColumn >= m_columns - 1) {
        NewLine();
    }
    MlTextCell* cell = _row(m_cursorRow) + m_cursorColumn;
    const uint8_t attribute = uint8_t(m_attribute & MLTEXT_CELL_ATTRIBUTE);
    _fillCell(&cell[0], uint8_t(code >> 8), uint8_t(attribute | firstFlags), advanceX);
    _fillCell(&cell[1], uint8_t(code & 0xFF), uint8_t(attribute | secondFlags), advanceX);
    _advanceCursor(2);
}

void MlText::PutWChar(unsigned short code) { _putPair(code, 0, MLTEXT_CELL_SECOND, m_cellWidth); }

void MlText::PutUChar(unsigned short code) {
    _putPair(code, MLTEXT_CELL_UNICODE, MLTEXT_CELL_UNICODE | MLTEXT_CELL_SECOND, m_cellWidth);
}

// Takes two cells like PutUChar but advances by half a width, so a Latin letter drawn from the
// Unicode glyphs is spaced like a single-byte character.
void MlText::PutUChar2(unsigned short code) {
    _putPair(code, MLTEXT_CELL_UNICODE, MLTEXT_CELL_UNICODE | MLTEXT_CELL_SECOND, m_cellWidth / 2);
}

// Works on one byte at a time, so '@' is printed as itself and a double-byte character cannot be
// put together here.
void MlText::PrintC(char c) {
    if (c == '\n') {
        NewLine();
    } else if (c == '\r') {
        if (m_cells) {
            m_cursorColumn = 0;
        }
    } else {
        PutChar((unsigned char)c);
    }
}

// Called with the reader just behind the '@'. With a count it only measures: the arguments are
// read in the same way, but neither the box nor its settings change.
void MlText::_command(Reader& r, int* count) {
    const unsigned letter = _upper(r.peek());
    unsigned which = 0;
    if (letter == 'F' || letter == 'L') {
        r.step();
        which = _upper(r.peek());
        if (which != 'I' && which != 'M' && (which != 'S' || letter != 'F')) {
            return;  // "@F" and "@L" are dropped and the letter behind is printed as text
        }
    } else if (letter == 0 || letter >= 0x80 || std::strchr("@CSTUVWX", int(letter)) == nullptr) {
        // A 0 is turned away before strchr, which would match it with the end of its own list and
        // let the reader step past the end of the text.
        return;  // the '@' is dropped and the character is printed as text
    }
    r.step();
    int a = 0, b = 0, w = 0, h = 0;
    uint32_t value = 0;
    // Arguments are read before the measuring exit, so that measuring and printing consume the
    // same characters and agree on where the text goes on.
    switch (letter) {
    case 'C': a = r.number(); break;
    case 'F':
    case 'L':
    case 'S':
    case 'T': r.pair(&a, &b); break;
    case 'U':
    case 'V': value = r.hex(); break;
    case 'W':
        // "1,2,3,4,FF0000FF:" gives column 1, row 2, width 3, height 4 and the colour. The skips
        // take the commas between the groups; skip takes any character, so a ':' there, already
        // eaten by pair, would cost the next group its first digit.
        r.pair(&a, &b);
        r.skip();
        r.pair(&w, &h);
        r.skip();
        value = r.hex();
        break;
    default: break;
    }
    if (count) {
        // Measuring: only the commands that print count.
        *count += (letter == '@' || letter == 'U') ? 1 : 0;
        return;
    }
    switch (letter) {
    case '@': PutChar('@'); break;
    // A negative number is turned into 16, which Color ignores, so the colour stays as it was.
    case 'C': Color(a < 0 ? 16u : unsigned(a)); break;
    case 'F':
        if (which == 'I') {
            m_charOffsetX = int16_t(a);
            m_charOffsetY = int16_t(b);
        } else if (which == 'M') {
            m_cellWidth = int16_t(a);
            m_cellAdvanceY = int16_t(b);
        } else {
            SetFontSize(unsigned(a), unsigned(b));
        }
        break;
    case 'L':
        if (which == 'I') {
            SetLineIndent(a, b);
        } else {
            SetLineMargin(a, b);
        }
        break;
    case 'S': StepTo(a, b); break;
    case 'T': To(a, b); break;
    case 'U': PutUChar((unsigned short)value); break;
    // Sets the colour of characters to come, whereas 'W' recolours cells already in the grid.
    case 'V': m_colour = value; break;
    case 'W': VertexColor(a, b, w, h, value); break;
    case 'X': Clear(); break;
    default: break;
    }
}

const unsigned short* MlText::Print(const unsigned short* text) {
    if (m_cells == nullptr || text == nullptr) {
        return text;
    }
    Reader r{reinterpret_cast<const uint8_t*>(text), 2};
    // A text that does not start with the mark prints nothing, and the pointer returned is one
    // unit on. Otherwise the result points at the terminating 0, not behind it.
    if (r.peek() != BYTE_ORDER_MARK) {
        r.step();
        return reinterpret_cast<const unsigned short*>(r.p);
    }
    r.step();
    for (unsigned c = r.peek(); c != 0; c = r.peek()) {
        r.step();
        // Both line codes must be tested before the range below 0x20, which would place them in
        // the grid as characters.
        if (c == 0x000A) {
            NewLine();
        } else if (c == 0x000D) {
            m_cursorColumn = 0;
        } else if (c < 0x20 || c >= 0x100) {
            PutUChar((unsigned short)c);
        } else if (c == '@') {
            _command(r, nullptr);
        } else if (m_font && m_font->IsAsciiFontData()) {
            PutChar((unsigned char)c);
        } else {
            PutUChar2((unsigned short)c);
        }
    }
    return reinterpret_cast<const unsigned short*>(r.p);
}

const char* MlText::Print(const char* text) {
    if (m_cells == nullptr || text == nullptr) {
        return text;
    }
    const bool extended = TestStatus(MLTEXT_FLAG_ASCII_EXTEND);
    Reader r{reinterpret_cast<const uint8_t*>(text), 1};
    for (unsigned c = r.peek(); c != 0; c = r.peek()) {
        r.step();
        // The second byte is taken together with the lead byte, since in Shift-JIS it can have the
        // value of '@' and would otherwise start a command. With the extended flag set there are
        // no lead bytes, and each byte is a character.
        if (!extended && _isLead(c)) {
            const unsigned trail = r.peek();
            if (trail == 0) {
                break;  // a lone lead byte at the end shows nothing
            }
            r.step();
            PutWChar((unsigned short)(c << 8 | trail));
        } else if (c == '@') {
            _command(r, nullptr);
        } else if (c == '\n') {
            NewLine();
        } else if (c == '\r') {
            m_cursorColumn = 0;
        } else {
            PutChar((unsigned char)c);
        }
    }
    return reinterpret_cast<const char*>(r.p);
}

void MlText::Clear() {
    if (m_cells == nullptr) {
        return;
    }
    // All cells are treated alike, so the block is walked straight through and m_firstRow can stay
    // where it is. Colour, scale and margins for later text are kept too.
    const int count = m_columns * m_lines;
    for (int i = 0; i < count; ++i) {
        _emptyCell(&m_cells[i]);
    }
    m_cursorColumn = 0;
    m_cursorRow = 0;
    _setLineRecord();
}

void MlText::Color(unsigned int n) {
    if (n < 16) {
        m_colour = vtx_pal[n];
    }
}

// Moves the position to the nearest cell and returns 1 only if it was already inside. In a box of
// 40 by 10, (45, -2) becomes (39, 0) with result 0. Without a grid the position becomes (0, 0).
int MlText::CheckRegion(int& column, int& row) {
    if (m_cells == nullptr) {
        column = 0;
        row = 0;
        return 0;
    }
    const int c = _clamp(column, 0, m_columns - 1);
    const int r = _clamp(row, 0, m_lines - 1);
    const int unchanged = (c == column && r == row) ? 1 : 0;
    column = c;
    row = r;
    return unchanged;
}

void MlText::To(int column, int row) {
    CheckRegion(column, row);
    m_cursorColumn = int16_t(column);
    m_cursorRow = int16_t(row);
}

// The sum is made in 64 bits, then To limits it to the box. Steps do not wrap: from column 38 of
// 40, five to the right ends at column 39 of the same row.
void MlText::StepTo(int dcolumn, int drow) {
    int column = _clamp(int64_t(m_cursorColumn) + dcolumn, INT16_MIN, INT16_MAX);
    int row = _clamp(int64_t(m_cursorRow) + drow, INT16_MIN, INT16_MAX);
    To(column, row);
}

void MlText::SetFontSize(unsigned int w, unsigned int h) {
    if (m_font == nullptr) {
        return;
    }
    m_fontSizeX = uint16_t(w);
    m_fontSizeY = uint16_t(h);
    // A font without glyph blocks has no glyph size to scale from.
    if (m_font->GetGlyphWidth()) {
        // A width of 36 on a font with 24-wide glyphs gives a scale of 1.5. m_cellWidth is not
        // touched, so the spacing of fixed-width characters changes only through "@FM".
        m_scaleX = float(w) / float(m_font->GetGlyphWidth());
    }
    if (m_font->GetGlyphHeight()) {
        m_scaleY = float(h) / float(m_font->GetGlyphHeight());
    }
}

// Applies to the cursor's row and to rows started later. Draw adds a row's margin before it draws
// that row, so this is the distance from the row above, and the margin of row 0 has no effect.
void MlText::SetLineMargin(int x, int y) {
    m_lineMarginX = int16_t(x);
    m_lineMarginY = int16_t(y);
    if (m_lineRecords) {
        MlTextLine* line = m_lineRecords + _physicalRow(m_cursorRow);
        line->marginX = m_lineMarginX;
        line->marginY = m_lineMarginY;
    }
}

void MlText::SetLineIndent(int x, int y) {
    m_lineIndentX = int16_t(x);
    m_lineIndentY = int16_t(y);
    if (m_lineRecords) {
        MlTextLine* line = m_lineRecords + _physicalRow(m_cursorRow);
        line->indentX = m_lineIndentX;
        line->indentY = m_lineIndentY;
    }
}

// The rectangle must lie wholly inside the box, or nothing is coloured and the result is 0. An
// empty rectangle inside it succeeds without changing a cell. The sums are made in 64 bits so that
// large arguments cannot wrap past the test.
int MlText::VertexColor(int column, int row, int w, int h, unsigned int colour) {
    if (m_cells == nullptr || column < 0 || row < 0 || w < 0 || h < 0 || int64_t(column) + w > m_columns ||
        int64_t(row) + h > m_lines) {
        return 0;
    }
    for (int r = row; r < row + h; ++r) {
        MlTextCell* cells = _row(r);
        for (int c = column; c < column + w; ++c) {
            cells[c].colour = colour;
        }
    }
    return 1;
}

// Adds up advances as far as the first empty cell, so text behind a gap left by To is not counted.
// A pair of advance 24 followed by a single of 12 gives 36, because the second half is passed
// over.
int MlText::GetLineWidth(int row) const {
    if (m_cells == nullptr || row < 0 || row >= m_lines) {
        return 0;
    }
    const MlTextCell* cells = _row(row);
    int width = 0;
    for (int c = 0; c < m_columns; ++c) {
        if (cells[c].code == 0 && !(cells[c].flags & MLTEXT_CELL_UNICODE)) {
            break;
        }
        if (!(cells[c].flags & MLTEXT_CELL_SECOND)) {
            width += cells[c].advanceX;
        }
    }
    return width;
}

// For a width of 320 and a line of 200 the indent is 60 when centred and 120 at the right. A
// longer line gives a negative indent and starts left of the origin.
void MlText::_alignRow(int row, int align, int width) {
    const int64_t space = int64_t(width) - GetLineWidth(row);
    int64_t indent = 0;
    if (align == MLTEXT_ALIGN_CENTER) {
        indent = space / 2;
    } else if (align == MLTEXT_ALIGN_RIGHT) {
        indent = space;
    }
    m_lineRecords[_physicalRow(row)].indentX = int16_t(indent);
}

void MlText::Centering(int width, int) { AlignAll(MLTEXT_ALIGN_CENTER, width); }

// Covers the rows from the top down to the cursor's and returns how many. It replaces only the
// indents in their records, so rows started later still begin with the indent given to
// SetLineIndent.
int MlText::AlignAll(MLTEXT_ALIGN align, int width) {
    if (m_cells == nullptr || align < MLTEXT_ALIGN_LEFT || align > MLTEXT_ALIGN_RIGHT) {
        return 0;
    }
    for (int r = 0; r <= m_cursorRow; ++r) {
        _alignRow(r, align, width);
    }
    return m_cursorRow + 1;
}

// Works on the row above the cursor, so it is meant to follow the line's closing new line. On row
// 0 there is no such row and the result is 0.
int MlText::AlignLine(MLTEXT_ALIGN align, int width) {
    if (m_cells == nullptr || m_cursorRow == 0 || align < MLTEXT_ALIGN_LEFT || align > MLTEXT_ALIGN_RIGHT) {
        return 0;
    }
    _alignRow(m_cursorRow - 1, align, width);
    return m_lineRecords[_physicalRow(m_cursorRow - 1)].indentX;
}

// Counts characters, not pixels, and height counts line feeds: "AB", a line feed and "CDE" give
// width 3 and height 1. controlWidth is what a character outside 0x20 to 0xFF adds. A text without
// the byte order mark measures 0 by 0.
void MlText::_measure16(const unsigned short* text, int* w, int* h, int controlWidth) {
    int width = 0, height = 0;
    if (m_cells && text) {
        Reader r{reinterpret_cast<const uint8_t*>(text), 2};
        if (r.peek() == BYTE_ORDER_MARK) {
            r.step();
            int count = 0;
            for (unsigned c = r.peek(); c != 0; c = r.peek()) {
                r.step();
                if (c == 0x000A) {
                    ++height;
                    count = 0;
                } else if (c == 0x000D) {
                    continue;
                } else if (c == '@') {
                    _command(r, &count);
                } else if (c < 0x20 || c >= 0x100) {
                    count += controlWidth;
                } else {
                    ++count;
                }
                if (count > width) {
                    width = count;
                }
            }
        }
    }
    if (w) {
        *w = width;
    }
    if (h) {
        *h = height;
    }
}

void MlText::GetWidthHeight(const unsigned short* text, int* w, int* h) { _measure16(text, w, h, 1); }

void MlText::GetWidthHeight2(const unsigned short* text, int* w, int* h) { _measure16(text, w, h, 2); }

// A double-byte character counts as one here, although it fills two cells when printed. As in
// printing, a lead byte with nothing behind it ends the text.
void MlText::GetWidthHeight(const char* text, int* w, int* h) {
    int width = 0, height = 0;
    if (m_cells && text) {
        const bool extended = TestStatus(MLTEXT_FLAG_ASCII_EXTEND);
        Reader r{reinterpret_cast<const uint8_t*>(text), 1};
        int count = 0;
        for (unsigned c = r.peek(); c != 0; c = r.peek()) {
            r.step();
            if (!extended && _isLead(c)) {
                if (r.peek() == 0) {
                    break;
                }
                r.step();
                ++count;
            } else if (c == '@') {
                _command(r, &count);
            } else if (c == '\n') {
                ++height;
                count = 0;
            } else if (c != '\r') {
                ++count;
            }
            if (count > width) {
                width = count;
            }
        }
    }
    if (w) {
        *w = width;
    }
    if (h) {
        *h = height;
    }
}

void MlText::Registration() {
    if (m_cells == nullptr || m_font == nullptr) {
        return;
    }
    const bool extended = TestStatus(MLTEXT_FLAG_ASCII_EXTEND);
    for (int r = 0; r < m_lines; ++r) {
        const MlTextCell* cells = _row(r);
        for (int c = 0; c < m_columns; ++c) {
            const MlTextCell& cell = cells[c];
            if (cell.code == 0 && !(cell.flags & MLTEXT_CELL_UNICODE)) {
                // Goes on instead of stopping, since To can leave empty cells in front of more
                // text.
                continue;
            }
            // Overwriting one cell can break up a pair, so the second half is looked for each
            // time; the column test keeps this inside the row.
            const bool followed = c + 1 < m_columns && (cells[c + 1].flags & MLTEXT_CELL_SECOND);
            // The Unicode flag is tested first because the high byte of such a code may look like
            // a Shift-JIS lead byte.
            if ((cell.flags & MLTEXT_CELL_UNICODE) && followed) {
                m_font->RegUChar((unsigned short)(cell.code << 8 | cells[c + 1].code));
                ++c;
            } else if (extended) {
                m_font->RegWChar(cell.code);
            } else if (_isLead(cell.code)) {
                if (followed) {
                    m_font->RegWChar((unsigned short)(cell.code << 8 | cells[c + 1].code));
                    ++c;
                }
            } else {
                m_font->RegWChar(cell.code);
            }
        }
    }
}

void MlText::Draw() {
    if (m_font == nullptr || m_cells == nullptr || m_lineRecords == nullptr) {
        return;
    }
    const bool extended = TestStatus(MLTEXT_FLAG_ASCII_EXTEND);
    const unsigned short glyphWidth = m_font->GetGlyphWidth();
    m_font->Color(DRAW_COLOUR_INDEX);
    m_font->StartDraw();
    // Double-byte glyphs first, then single-byte ones, so each glyph texture is used in one run.
    for (int pass = 0; pass < 2; ++pass) {
        const bool doubles = pass == 0;
        // Restarted in each pass, so that both passes put every cell at the same place.
        int64_t runX = 0, runY = 0;
        for (int r = 0; r < m_lines; ++r) {
            const MlTextLine& line = m_lineRecords[_physicalRow(r)];
            // Margins add up from row to row while an indent shifts only its own row: with a
            // marginY of 24 and no indent, row 2 starts at 48.
            if (r > 0) {
                runX += line.marginX;
                runY += line.marginY;
            }
            int64_t penX = line.indentX + runX, penY = line.indentY + runY;
            const MlTextCell* cells = _row(r);
            for (int c = 0; c < m_columns; ++c) {
                const MlTextCell& cell = cells[c];
                const MlTextCell* step = &cell;
                if (cell.code != 0 || (cell.flags & MLTEXT_CELL_UNICODE)) {
                    const float x = float(penX) + m_originX + float(cell.offsetX);
                    const float y = float(penY) + m_originY + float(cell.offsetY);
                    const bool followed = c + 1 < m_columns && (cells[c + 1].flags & MLTEXT_CELL_SECOND);
                    const unsigned short pairCode =
                        followed ? (unsigned short)(cell.code << 8 | cells[c + 1].code) : cell.code;
                    if ((cell.flags & MLTEXT_CELL_UNICODE) && followed) {
                        if (doubles) {
                            m_font->UcodeSetTextureVertexS(pairCode, 0, glyphWidth, x, y, m_depth, cell.colour,
                                                           cell.scaleX, cell.scaleY);
                        }
                        // Stands outside the pass test on purpose: both passes must step over the
                        // second half and use its advance, or their pen positions would drift
                        // apart.
                        step = &cells[++c];
                    } else if (extended || !_isLead(cell.code)) {
                        if (!doubles) {
                            m_font->AsciiSetTextureVertexS(cell.code, x, y, m_depth, cell.colour, cell.scaleX,
                                                           cell.scaleY);
                        }
                    } else if (followed) {
                        if (doubles) {
                            m_font->SjisSetTextureVertexS(pairCode, 0, glyphWidth, x, y, m_depth, cell.colour,
                                                          cell.scaleX, cell.scaleY);
                        }
                        step = &cells[++c];
                    }
                }
                // Empty cells and characters left for the other pass move the pen too, so a gap
                // keeps its width.
                penX += step->advanceX;
                penY += step->advanceY;
            }
        }
    }
    HyFont::EndDraw();
}

unsigned MlTextGetMaxLine(void* bank, unsigned size) {
    const auto* b = static_cast<const uint8_t*>(bank);
    // The size is tested before the tag is read, so a bank known to be too short is not read at
    // all. With MLTEXT_SIZE_UNKNOWN only the tag is checked, and the caller must pass a complete
    // bank.
    if (b == nullptr || (size != MLTEXT_SIZE_UNKNOWN && size < 20) || std::memcmp(b, "MBUN", 4) != 0) {
        return 0;
    }
    const uint32_t count = _read32(b + 16);
    // The offset table starts at byte 20 with four bytes per text, so three texts need at least 32
    // bytes. The product is made in 64 bits because a large count would wrap in 32.
    if (size != MLTEXT_SIZE_UNKNOWN && 20 + 4 * uint64_t(count) > size) {
        return 0;
    }
    return count;
}

const unsigned short* MlTextGetTextPtr(void* bank, unsigned n, unsigned size) {
    const uint32_t count = MlTextGetMaxLine(bank, size);
    if (n >= count) {
        return nullptr;
    }
    const auto* b = static_cast<const uint8_t*>(bank);
    // Offsets count from the end of the table: with three texts, an entry of 8 leads to byte 32 +
    // 8 = 40.
    const uint64_t start = 20 + 4 * uint64_t(count) + _read32(b + 20 + 4 * size_t(n));
    // With a known size the text must end in a 16-bit 0 inside the bank. A start beyond the end
    // skips the loop and is refused by the same test below.
    if (size != MLTEXT_SIZE_UNKNOWN) {
        uint64_t at = start;
        for (; at + 2 <= size; at += 2) {
            if (b[at] == 0 && b[at + 1] == 0) {
                break;
            }
        }
        if (at + 2 > size) {
            return nullptr;
        }
    }
    // Points into the bank, which must therefore outlive its use. The address may be odd, so units
    // should be read by copy, as Reader does.
    return reinterpret_cast<const unsigned short*>(b + uintptr_t(start));
}
