// The operator's bookkeeping pages, read-only and walked with TEST: coin and
// credit counts (page 1), numbers of games and play times (page 2), the
// play-length histogram (page 3), the per-mini-game pages (4 to 11) and the
// chain that shows all eleven in turn. Values are taken when a page is
// entered and kept while it is shown.
#pragma once
#include <cstdint>

#include "testmode/tcl/tcl_continuous_menu.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"

struct tagBOOKKEEPING_DATA;

enum { TCL_GMBOOKKEEPING_GAME_ROWS = 25 };

// The page pattern: N value strings, a title, N string items showing label
// and value, and a guide that closes the page on TEST.
class TCL_GMBOOKKEEPING_PAGE : public TCL_MENU {
public:
    TCL_GMBOOKKEEPING_PAGE(const char* title, const char* guide, const char* const* labels, int count);

    TCL_TITLE_ITEM* GetTitle() { return &m_title; }

protected:
    enum { MAX_LINES = TCL_GMBOOKKEEPING_GAME_ROWS };
    // Draws the guide at column x of the given locator on the guide row.
    TCL_LOCATOR _RenderGuide(const TCL_LOCATOR& start);

    char m_value[MAX_LINES][TCL_TEXT_SIZE];
    TCL_TITLE_ITEM m_title;
    // A string item captioned and pointed at its value string by the page.
    struct LINE : TCL_STRING_ITEM {
        LINE() : TCL_STRING_ITEM("", "") {}
    };

    LINE m_line[MAX_LINES];
    int m_lineCount;
    TCL_GUIDE_ITEM m_guide;
};

// Page 1: the coin and credit counters of the platform's backup record.
class TCL_GMBOOKKEEPING_CREDIT_MENU : public TCL_GMBOOKKEEPING_PAGE {
public:
    TCL_GMBOOKKEEPING_CREDIT_MENU();
    void OnEnter() override;
    // COIN3 and COIN4 are formatted but never drawn.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
};

// Page 2: numbers of games and play times of the game's bookkeeping.
class TCL_GMBOOKKEEPING_GAME_MENU : public TCL_GMBOOKKEEPING_PAGE {
public:
    TCL_GMBOOKKEEPING_GAME_MENU();
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;
};

// Page 3: plays by length in steps of 30 seconds up to ten minutes, then one
// line for longer plays.
class TCL_GMBOOKKEEPING_HIST_MENU : public TCL_GMBOOKKEEPING_PAGE {
public:
    TCL_GMBOOKKEEPING_HIST_MENU();
    void OnEnter() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    enum { COUNTERS = 31 };

private:
    int32_t m_histogram[COUNTERS];
};

// Pages 4 to 11: one row per mini-game entry 0 to 24 of the view, for one-
// or two-player games: win and loss counts, win times, lose rates or ranks.
class TCL_GMBOOKKEEPING_MINIGAME_PAGE : public TCL_GMBOOKKEEPING_PAGE {
public:
    enum Kind { KIND_COUNT, KIND_TIME, KIND_RATE, KIND_RANK };
    TCL_GMBOOKKEEPING_MINIGAME_PAGE(const char* className, const char* title, const char* guide, Kind kind,
                                    int both);
    void OnEnter() override;
    // The page needs 30 rows: the title goes on the screen's top row, the
    // rows are centred under their right-aligned column header and the guide
    // takes the last row.
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

private:
    void _Format(int row, const tagBOOKKEEPING_DATA& view);

    const char* m_className;
    Kind m_kind;
    int m_both;
};

class TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU();
};
class TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU : public TCL_GMBOOKKEEPING_MINIGAME_PAGE {
public:
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU();
};

// The chain of the eleven pages: opened, it shows page 1; each page closed
// with TEST opens the next; after page 11 it closes itself.
class TCL_GMBOOKKEEPING_MENU : public TCL_CONTINUOUS_MENU {
public:
    TCL_GMBOOKKEEPING_MENU();

    TCL_GMBOOKKEEPING_CREDIT_MENU m_credit;
    TCL_GMBOOKKEEPING_GAME_MENU m_game;
    TCL_GMBOOKKEEPING_HIST_MENU m_hist;
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_MENU m_single;
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_MENU m_singleHist;
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RATE_MENU m_singleRate;
    TCL_GMBOOKKEEPING_MINIGAME_SINGLE_HIST_RANK_MENU m_singleRank;
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_MENU m_double;
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_MENU m_doubleHist;
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RATE_MENU m_doubleRate;
    TCL_GMBOOKKEEPING_MINIGAME_DOUBLE_HIST_RANK_MENU m_doubleRank;
};
