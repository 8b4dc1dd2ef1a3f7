/*
 * Gives the game's test pages guarded access to the JVS manager, the configuration and the drawing
 * object, plus small shared layout helpers. The accessors return null and the drawing and closing
 * helpers do nothing when the object they need is absent, so pages can call them without JVS
 * hardware.
 */
#include "testmode/pages/tcl_game_page.h"

#include <cstdio>

#include "game/app/config_mgr.h"
#include "game/io/jvs_mgr.h"
#include "testmode/tcl/tcl_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_test.h"

ARCADE_CONTEXT* TclGameArcadeContext() { return pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr; }

JVS_NODE* TclGameNodeData() { return pJvsMgr ? pJvsMgr->GetNodeDataPtr(0) : nullptr; }

uint32_t* TclGameOutputWord() { return pJvsMgr ? &pJvsMgr->m_ReqBit : nullptr; }

int GetSwSysOn()
{
    ARCADE_CONTEXT* context = TclGameArcadeContext();
    if (!context)
        return 0;
    // DIP switch 1 together with SERVICE gives 0x10001, which satisfies both the TEST mask 0x81
    // and the SERVICE mask 0x10002.
    int word = context->dipsw.current & 0x03;
    if (context->node[0].sysSw.current & 0x80)
        word |= 0x80;
    if (context->node[0].plSw[0][0].current & 0x40)
        word |= 0x10000;
    return word;
}

int TclGameGuideRow() { return pConfigMgr && pConfigMgr->aspectClass == 4 ? 21 : 27; }

void TclGameText(int column, int row, const char* text, TCL_TEXT_ALIGN align)
{
    if (TCL_DRAW::m_this)
        TCL_DRAW::m_this->DrawText(TCL_LOCATOR(column, row), text, TCL_COLOR_WHITE, align, 0);
}

void TclGameCloseTop(TCL_MENU* page)
{
    if (TCL_TEST* test = page->GetParentTest())
        test->DeleteMenu();
}

void TclGameSetPlayerCaption(TCL_ITEM* item, const char* format, int player)
{
    char caption[TCL_TEXT_SIZE];
    // Players are counted from 0 in code and from 1 on screen.
    snprintf(caption, sizeof caption, format, player + 1);
    item->SetCaption(caption);
}

TCL_LOCATOR TclGameRenderLinkMenu(const TCL_LOCATOR& start, TCL_ITEM* title, TCL_ITEM* const* links, int count,
                                  TCL_ITEM* blank, TCL_ITEM* exitLink, TCL_ITEM* guide)
{
    TCL_LOCATOR position = title->OnRender(start);
    for (int i = 0; i < count; i++)
        position = links[i]->OnRender(position);
    for (int i = 0; i < 4; i++)
        position = blank->OnRender(position);
    // The position after the exit link is dropped because the guide has a fixed row.
    exitLink->OnRender(position);
    return guide->OnRender(TCL_LOCATOR(start.x, TclGameGuideRow()));
}
