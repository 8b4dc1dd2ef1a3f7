// What the game's own test pages share: the cabinet's system switches as the
// pages read them, the row of a page's guide, and white text at a cell.
#pragma once

#include "testmode/tcl/tcl_draw.h"

#include <cstdint>

struct ARCADE_CONTEXT;
struct JVS_NODE;
class TCL_ITEM;
class TCL_MENU;

// The system switch word of node 0's current states: bit 7 TEST (system
// byte bit 7), bits 0 and 1 the DIP switches 1 and 2, bit 16 player 1's
// SERVICE (first switch byte bit 6). TEST is held when (word AND 0x81) is
// non-zero, SERVICE when (word AND 0x10002) is. 0 without an arcade context.
int GetSwSysOn();

enum : int {
    TCL_SWSYS_TEST = 0x81,
    TCL_SWSYS_SERVICE = 0x10002,
};

// The JVS manager's arcade context, or null without JVS or a manager.
ARCADE_CONTEXT* TclGameArcadeContext();
// The JVS manager's first node record (CJvsMgr::GetNodeDataPtr), or null.
JVS_NODE* TclGameNodeData();
// The JVS manager's general-output word, which its service sends to the
// I/O board each frame; null without a manager.
uint32_t* TclGameOutputWord();
// The row a page's guide is placed on: 27, or 21 for the aspect class 4
// screens of 24 rows.
int TclGameGuideRow();
// text in white at the cell (column, row) through the current drawing
// object; nothing without one.
void TclGameText(int column, int row, const char* text, TCL_TEXT_ALIGN align = TCL_TEXT_ALIGN_LEFT);
// Asks the page's test root to close its top page; nothing while the page
// is on no root.
void TclGameCloseTop(TCL_MENU* page);
// Sets the item's caption to format with the player's number (1 or 2).
void TclGameSetPlayerCaption(TCL_ITEM* item, const char* format, int player);
// Renders a link menu of the gun pages: the title at start, the links one
// per row, four blank rows, the exit link, and the guide on its row.
TCL_LOCATOR TclGameRenderLinkMenu(const TCL_LOCATOR& start, TCL_ITEM* title, TCL_ITEM* const* links, int count,
                                  TCL_ITEM* blank, TCL_ITEM* exitLink, TCL_ITEM* guide);
