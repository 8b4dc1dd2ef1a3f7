/*
 * Shows the bookkeeping counters on three test pages. Each page's OnEnter takes a snapshot, so
 * figures do not move while a page is open, and OnRender only lays it out. Page 1 reads the backup
 * record; pages 2 and 3 read the view built by the configuration manager, and missing sources show
 * as zeros. The shared base class owns the title, the label lines with their text buffers, and the
 * guide.
 */
#include "testmode/pages/tcl_gmbookkeeping_menu.h"

#include <cstdio>
#include <cstring>

#include "game/app/config_mgr.h"
#include "graphics/hy_dprint.h"
#include "testmode/pages/tcl_game_page.h"
#include "testmode/tcl/tcl_data.h"

static const char* const kGuideContinue = "PRESS TEST BUTTON TO CONTINUE";
static const char* const kGuideExit = "PRESS TEST BUTTON TO EXIT";

// The view of the store, all zero without one.
static void _GetView(tagBOOKKEEPING_DATA* view)
{
    memset(view, 0, sizeof *view);
    if (pConfigMgr)
        pConfigMgr->GetBookkeepingData(view);
}

// Binds each line to its own m_value buffer. The OnEnter methods rewrite those buffers without
// calling SetText again, so the lines depend on being tied to them here. More than MAX_LINES
// labels are cut off, and with a count of 0 the labels may be null, as on page 3.
TCL_GMBOOKKEEPING_PAGE::TCL_GMBOOKKEEPING_PAGE(const char* title, const char* guide, const char* const* labels,
                                               int count)
    : m_title(title), m_lineCount(count < MAX_LINES ? count : MAX_LINES), m_guide(guide, 1)
{
    memset(m_value, 0, sizeof m_value);
    AddItem(&m_title);
    for (int i = 0; i < m_lineCount; i++) {
        m_line[i].SetCaption(labels[i]);
        m_line[i].SetText(m_value[i]);
        AddItem(&m_line[i]);
    }
    AddItem(&m_guide);
}

TCL_LOCATOR TCL_GMBOOKKEEPING_PAGE::_RenderGuide(const TCL_LOCATOR& start)
{
    // Takes the column from the page's start, so that an indent applied to the lines does not
    // shift the guide.
    return m_guide.OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}

// Page 1 ------------------------------------------------------------------

static const char* const kCreditLabels[] = {
    "COIN1", "COIN2", "COIN3", "COIN4", "TOTAL COINS", "", "COIN CREDITS", "SERVICE CREDITS", "TOTAL CREDITS",
};

TCL_GMBOOKKEEPING_CREDIT_MENU::TCL_GMBOOKKEEPING_CREDIT_MENU()
    : TCL_GMBOOKKEEPING_PAGE("BOOKKEEPING        PAGE1/3", kGuideContinue, kCreditLabels, 9)
{
}

void TCL_GMBOOKKEEPING_CREDIT_MENU::OnEnter()
{
    printf("TCL_GMBOOKKEEPING_CREDIT_MENU::OnEnter\n");
    // Line (value string) and counter of the backup record's bookkeeping;
    // the sixth line has no counter.
    static const struct {
        int line;
        const char* format;
    } kRows[] = {
        {0, "           %6d"}, {1, "           %6d"}, {2, "           %6d"}, {3, "           %6d"},
        {4, "     %6d"},       {6, "    %6d"},        {7, " %6d"},           {8, "   %6d"},
    };
    AM_SYSDATAwH_BACKUP* backup = TCL_BACKUP_INFO::m_this ? TCL_BACKUP_INFO::m_this->GetRecord() : nullptr;
    for (int i = 0; i < 8; i++) {
        const int32_t count = backup ? (int32_t)backup->bookkeeping[i] : 0;
        snprintf(m_value[kRows[i].line], TCL_TEXT_SIZE, kRows[i].format, count);
    }
}

TCL_LOCATOR TCL_GMBOOKKEEPING_CREDIT_MENU::OnRender(const TCL_LOCATOR& start)
{
    static const int kShown[] = {0, 1, 4, 5, 6, 7, 8};
    TCL_LOCATOR at = m_title.OnRender(start);
    for (int line : kShown)
        at = m_line[line].OnRender(at);
    return _RenderGuide(start);
}

// Page 2 ------------------------------------------------------------------

static const char* const kGameLabels[] = {
    "NUMBER OF GAMES             ", "  FIRST PLAY                ", "  CONTINUE PLAY             ",
    "TOTAL TIME                  ", "PLAY TIME                   ", "AVERAGE PLAY TIME           ",
    "LONGEST PLAY TIME           ", "SHORTEST PLAY TIME          ",
};

TCL_GMBOOKKEEPING_GAME_MENU::TCL_GMBOOKKEEPING_GAME_MENU()
    : TCL_GMBOOKKEEPING_PAGE("BOOKKEEPING        PAGE2/3", kGuideContinue, kGameLabels, 8)
{
    // Label and value make 52 characters: centred they stay on the screen.
    for (int i = 0; i < m_lineCount; i++)
        m_line[i].SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
}

// 93784 seconds print as 0001D 02H 03M 04S. The unsigned copy keeps every part non-negative, so a
// negative count shows as a very large time.
static void _FormatDays(char* out, int32_t seconds)
{
    const uint32_t s = (uint32_t)seconds;
    snprintf(out, TCL_TEXT_SIZE, "       %04dD %02dH %02dM %02dS", (int)(s / 86400), (int)(s % 86400 / 3600),
             (int)(s % 86400 % 3600 / 60), (int)(s % 60));
}

// Minutes are not carried into hours: 3700 seconds print as 0061M 40S.
static void _FormatMinutes(char* out, int32_t seconds)
{
    const uint32_t s = (uint32_t)seconds;
    snprintf(out, TCL_TEXT_SIZE, "               %04dM %02dS", (int)(s / 60), (int)(s % 60));
}

void TCL_GMBOOKKEEPING_GAME_MENU::OnEnter()
{
    printf("TCL_GMBOOKKEEPING_GAME_MENU::OnEnter\n");
    tagBOOKKEEPING_DATA view;
    _GetView(&view);
    // The index is the line's place in kGameLabels. Each value is padded to 24 characters, like
    // those of the two time formats, so the columns line up when centred.
    snprintf(m_value[0], TCL_TEXT_SIZE, "                   %5d", view.playsEnded);
    snprintf(m_value[1], TCL_TEXT_SIZE, "                   %5d", view.paidStarts);
    snprintf(m_value[2], TCL_TEXT_SIZE, "                   %5d", view.continues);
    _FormatDays(m_value[3], view.operatingSeconds);
    _FormatDays(m_value[4], view.playSeconds);
    _FormatMinutes(m_value[5], view.averagePlayerSeconds);
    _FormatMinutes(m_value[6], view.longestPlayerSeconds);
    _FormatMinutes(m_value[7], view.shortestPlayerSeconds);
}

TCL_LOCATOR TCL_GMBOOKKEEPING_GAME_MENU::OnRender(const TCL_LOCATOR& start)
{
    TCL_LOCATOR at = m_title.OnRender(start);
    at.Move(5, 0);
    for (int i = 0; i < m_lineCount; i++)
        at = m_line[i].OnRender(at);
    return _RenderGuide(start);
}

// Page 3 ------------------------------------------------------------------

TCL_GMBOOKKEEPING_HIST_MENU::TCL_GMBOOKKEEPING_HIST_MENU()
    : TCL_GMBOOKKEEPING_PAGE("BOOKKEEPING        PAGE3/3", kGuideExit, nullptr, 0)
{
    memset(m_histogram, 0, sizeof m_histogram);
}

void TCL_GMBOOKKEEPING_HIST_MENU::OnEnter()
{
    tagBOOKKEEPING_DATA view;
    _GetView(&view);
    // The size is that of the page's own array, so the view's histogram must have the same element
    // type and at least as many counters.
    memcpy(m_histogram, view.playerTimeHistogram, sizeof m_histogram);
}

TCL_LOCATOR TCL_GMBOOKKEEPING_HIST_MENU::OnRender(const TCL_LOCATOR& start)
{
    const TCL_LOCATOR at = m_title.OnRender(start);
    const int t = at.y;
    // Shares the row that follows the title; the 21 histogram lines go on the rows below it.
    TclGameText(at.x, t, "            GAME HISTOGRAM", TCL_TEXT_ALIGN_CENTER2);
    TCL_DRAW* draw = TCL_DRAW::m_this;
    const bool small = pConfigMgr && pConfigMgr->aspectClass == 4;
    for (int i = 0; i < 21; i++) {
        char line[TCL_TEXT_SIZE];
        if (i < 20) {
            // Each of the first 20 counters covers half a minute: counter 7 is odd, 7 / 2 = 3, and
            // prints as 3M 30S to 3M 59S.
            snprintf(line, sizeof line, i % 2 ? "%4dM 30S - %4dM 59S %8d" : "%4dM 00S - %4dM 29S %8d", i / 2, i / 2,
                     m_histogram[i]);
        } else {
            // Counter 20 starts at 20 * 30 = 600 seconds, so it and all later ones are summed in
            // the one line for 10 minutes and more.
            int32_t over = 0;
            for (int k = 20; k < COUNTERS; k++)
                over += m_histogram[k];
            snprintf(line, sizeof line, "    OVER      10M 00S %8d", over);
        }
        if (!small) {
            TclGameText(at.x, t + 1 + i, line, TCL_TEXT_ALIGN_CENTER2);
        } else if (draw) {
            // The 24-row screens print the lines smaller, straight to pixels.
            const int cw = draw->GetCharaSizeX();
            const int ch = draw->GetCharaSizeY();
            HyDPrintSetWidth((int)(cw * 0.8));
            HyDPrintSetHeight((int)(ch * 0.8));
            // Lines are 0.58 of a cell apart, so the last one, i = 20, starts at 26 * 0.58, about
            // 15 rows down, above the guide on row 21. At full spacing 21 lines would run into it.
            draw->DrawText((int)(37 * cw * 0.6), (int)((6 + i) * ch * 0.58), TCL_COLOR_WHITE, line);
            // The print size is set outside the drawing object and outlasts this call; without
            // restoring it the guide and later text would come out small.
            HyDPrintSetWidth(cw);
            HyDPrintSetHeight(ch);
        }
    }
    return _RenderGuide(start);
}
