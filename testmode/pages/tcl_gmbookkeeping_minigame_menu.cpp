/*
 * Formats and draws the eight per-mini-game pages with one shared class, and chains all eleven
 * pages. The kind picks an entry of kKinds, which gives captions, row format and row width; the
 * both flag picks the one- or two-player tables. OnEnter takes a snapshot and turns it into one
 * string per row in m_value. OnRender draws those strings without reading a counter, so a count
 * that changes while a page is open shows at the next entry.
 */
#include <cstdio>
#include <cstring>
#include <iterator>

#include "game/app/config_mgr.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/pages/tcl_gmbookkeeping_menu.h"

// Label i names entry i of the tables, so the order must follow them. Each label is 14 characters
// with its blanks, the figure OnRender adds to the row width on the count pages.
static const char* const kCountLabels[TCL_GMBOOKKEEPING_GAME_ROWS] = {
    "G01           ", "G02           ", "G03           ", "G04           ", "G05           ",
    "G06           ", "G07           ", "G08           ", "G09           ", "G10           ",
    "G21           ", "P01           ", "P02           ", "P03           ", "P04           ",
    "P05           ", "P06           ", "P07           ", "P08           ", "P09           ",
    "P10           ", "P22           ", "B01           ", "B02           ", "B03           ",
};
// The same entries in the same order, 4 characters each, which leaves room for the wider values: 4
// + 51 makes 55 columns on the time pages.
static const char* const kHistLabels[TCL_GMBOOKKEEPING_GAME_ROWS] = {
    "G01 ", "G02 ", "G03 ", "G04 ", "G05 ", "G06 ", "G07 ", "G08 ", "G09 ", "G10 ", "G21 ", "P01 ", "P02 ",
    "P03 ", "P04 ", "P05 ", "P06 ", "P07 ", "P08 ", "P09 ", "P10 ", "P22 ", "B01 ", "B02 ", "B03 ",
};

// The lines and format of each kind of page.
static const struct {
    // Entries stand in the order of enum Kind, which indexes the table directly.
    const char* single;
    const char* both;
    const char* kind;  // null on the count pages
    const char* header;
    const char* format;  // a row's format; on the histogram pages the lead before its columns
    // Has to follow the format: four %5d with 1, 12 and 1 blanks between make 34; 13 time columns
    // of three digits with 12 blanks make 51; the rate pages' lead of 2 and 10 columns make 2 + 39
    // = 41.
    int width;  // of a row's values with every counter 0
} kKinds[] = {
    {"                        SINGLE PLAYER", "                        2PLAYERS", nullptr,
     "                            WIN /   1ST   2ND-    LOSE /   1ST   2ND-", "%5d %5d            %5d %5d", 34},
    {"                                SINGLE PLAYER", "                                2PLAYERS",
     "                                TIME(s)",
     "                                           0-  6- 11- 16- 21- 26- 31- 36- 41- 46- 51- 56- 61-", "", 51},
    {"                             SINGLE PLAYER", "                             2PLAYERS",
     "                             RATE(%)",
     "                                    0- 10- 20- 30- 40- 50- 60- 70- 80- 90-", "  ", 41},
    {"                             SINGLE PLAYER", "                             2PLAYERS",
     "                             RANK",
     "                                      P1:S   A   B   C   P2:S   A   B   C ",
     "  %3d %3d %3d %3d    %3d %3d %3d %3d", 36},
};

// A histogram row: after the lead, each of the n counters in a column of
// three digits, one blank apart.
static void _FormatHistogram(char* out, const char* lead, const uint32_t* counters, size_t n)
{
    // snprintf returns the length the text needed, so at can pass the end of the buffer; the loop
    // condition then stops before TCL_TEXT_SIZE - at falls to zero or below. With a lead of two
    // blanks, counters 7 and 12 give "    7  12".
    int at = snprintf(out, TCL_TEXT_SIZE, "%s", lead);
    for (size_t i = 0; i < n && at >= 0 && at < TCL_TEXT_SIZE; i++)
        at += snprintf(out + at, TCL_TEXT_SIZE - at, i ? " %3d" : "%3d", (int32_t)counters[i]);
}

// The text without its leading blanks, which placed it on a wider screen.
static const char* _Visible(const char* text)
{
    while (*text == ' ')
        text++;
    return text;
}

TCL_GMBOOKKEEPING_MINIGAME_PAGE::TCL_GMBOOKKEEPING_MINIGAME_PAGE(const char* className, const char* title,
                                                                 const char* guide, Kind kind, int both)
    : TCL_GMBOOKKEEPING_PAGE(title, guide, kind == KIND_COUNT ? kCountLabels : kHistLabels,
                             TCL_GMBOOKKEEPING_GAME_ROWS),
      m_className(className),
      m_kind(kind),
      m_both(both)
{
}

void TCL_GMBOOKKEEPING_MINIGAME_PAGE::_Format(int row, const tagBOOKKEEPING_DATA& view)
{
    const ConfigBookGameTables& t = m_both ? view.both : view.single;
    const char* format = kKinds[m_kind].format;
    char* out = m_value[row];
    switch (m_kind) {
    case KIND_COUNT:
        snprintf(out, TCL_TEXT_SIZE, format, (int32_t)t.win1st[row], (int32_t)t.win2nd[row], (int32_t)t.lose1st[row],
                 (int32_t)t.lose2nd[row]);
        break;
    case KIND_TIME:
        // std::size takes the column count from the table, so another column there lengthens the
        // row by itself, while the header and width in kKinds must be changed by hand.
        _FormatHistogram(out, format, t.clearTime[row], std::size(t.clearTime[row]));
        break;
    case KIND_RATE:
        _FormatHistogram(out, format, t.loseRate[row], std::size(t.loseRate[row]));
        break;
    case KIND_RANK: {
        const uint32_t* p1 = t.grade[row][0];
        const uint32_t* p2 = t.grade[row][1];
        snprintf(out, TCL_TEXT_SIZE, format, (int32_t)p1[0], (int32_t)p1[1], (int32_t)p1[2], (int32_t)p1[3],
                 (int32_t)p2[0], (int32_t)p2[1], (int32_t)p2[2], (int32_t)p2[3]);
        break;
    }
    }
}

void TCL_GMBOOKKEEPING_MINIGAME_PAGE::OnEnter()
{
    printf("%s::OnEnter\n", m_className);
    tagBOOKKEEPING_DATA view;
    // Zeroed first, so that without a config manager the rows show 0 and not stack contents.
    memset(&view, 0, sizeof view);
    if (pConfigMgr)
        pConfigMgr->GetBookkeepingData(&view);
    for (int row = 0; row < m_lineCount; row++)
        _Format(row, view);
}

TCL_LOCATOR TCL_GMBOOKKEEPING_MINIGAME_PAGE::OnRender(const TCL_LOCATOR& start)
{
    TCL_DRAW* draw = TCL_DRAW::m_this;
    const int columns = draw ? draw->GetColumns() : 80;
    const int rows = draw ? draw->GetRows() : 30;
    // Title, player line, kind line, column header and 25 rows take 29 rows
    // when the histogram pages' player line takes the title's empty row;
    // from the top row they leave the last row to the guide.
    int y = m_title.OnRender(TCL_LOCATOR(start.x, 0)).y;
    const char* player = m_both ? kKinds[m_kind].both : kKinds[m_kind].single;
    if (kKinds[m_kind].kind) {
        // Steps back over the empty row below the title. The count pages keep that row because
        // they have no kind line, so both layouts need the same number of rows.
        y--;
        TclGameText(start.x, y++, _Visible(player), TCL_TEXT_ALIGN_CENTER2);
        TclGameText(start.x, y++, _Visible(kKinds[m_kind].kind), TCL_TEXT_ALIGN_CENTER2);
    } else {
        TclGameText(start.x, y++, _Visible(player), TCL_TEXT_ALIGN_CENTER2);
    }
    // Rows are placed by their width with every counter 0, centred, so a
    // wider counter pushes only its own row to the right; the header ends
    // where the rows end.
    const int width = (m_kind == KIND_COUNT ? 14 : 4) + kKinds[m_kind].width;
    // On 80 columns a count row is 14 + 34 = 48 wide and starts at 16; a rank row is 4 + 36 = 40
    // wide and starts at 20.
    const int column = (columns - width) / 2;
    // The header's last letter stands over the rows' last digit.
    const char* header = _Visible(kKinds[m_kind].header);
    int trailing = 0;
    // Only the rank header ends in a blank. Its right edge moves one cell further, to 20 + 40 + 1
    // = 61, so that the blank hangs past the rows; the other headers leave trailing at 0.
    for (size_t n = strlen(header); n > 0 && header[n - 1] == ' '; n--)
        trailing++;
    TclGameText(column + width + trailing, y++, header, TCL_TEXT_ALIGN_RIGHT);
    TCL_LOCATOR at(column, y);
    for (int i = 0; i < m_lineCount; i++)
        at = m_line[i].OnRender(at);
    return m_guide.OnRender(TCL_LOCATOR(start.x, rows - 2));
}

static const char* const kContinue = "PRESS TEST BUTTON TO CONTINUE";

// The first string serves only the log line in OnEnter. The page number is fixed text and does not
// follow the chain's order.
TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU::TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU", "BOOKKEEPING        PAGE4/11", kContinue, KIND_COUNT, 0)
{
}

TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU::TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU", "BOOKKEEPING        PAGE5/11", kContinue, KIND_TIME, 0)
{
}

TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU::TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU", "BOOKKEEPING        PAGE6/11", kContinue, KIND_RATE, 0)
{
}

TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU::TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU", "BOOKKEEPING        PAGE7/11", kContinue, KIND_RANK, 0)
{
}

TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU::TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU", "BOOKKEEPING        PAGE8/11", kContinue, KIND_COUNT, 1)
{
}

TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU::TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU", "BOOKKEEPING        PAGE9/11", kContinue, KIND_TIME, 1)
{
}

TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU::TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU", "BOOKKEEPING        PAGE10/11", kContinue, KIND_RATE, 1)
{
}

// The last page has its own guide text, because TEST leaves the chain here instead of opening
// another page.
TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU::TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU()
    : TCL_GMBOOKKEEPING_MINIGAME_PAGE("TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU", "BOOKKEEPING        PAGE11/11", "PRESS TEST BUTTON TO EXIT", KIND_RANK, 1)
{
}

TCL_GMBOOKKEEPING_MENU::TCL_GMBOOKKEEPING_MENU()
{
    // The array's order is the order in which the pages open, so moving one means changing the
    // page numbers in the titles too. The pages are members, so the pointers stay valid as long as
    // the menu exists.
    TCL_MENU* const pages[] = {&m_credit, &m_game,   &m_hist,       &m_single,     &m_singleHist, &m_singleRate,
                               &m_singleRank, &m_double, &m_doubleHist, &m_doubleRate, &m_doubleRank};
    for (TCL_MENU* page : pages)
        AddPageMenu(page);
}
