// The "COIN ASSIGNMENTS" page: chute and service types and a simple coin to
// credit rate per chute, with free play, over a copy of the platform's credit
// record; its detail and game cost sub-pages take the copy through the data
// bundle's credit buffer and hand back what they stored.
#pragma once

#include "cabinet/platform/am_sysdata.h"
#include "testmode/pages/tcl_coin_detail_setting_menu.h"
#include "testmode/pages/tcl_game_cost_setting_menu.h"
#include "testmode/tcl/tcl_cursor_item.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_title_item.h"
#include "testmode/tcl/tcl_toggle_item.h"

// One chute's simple rate: the caption, then the rate, "FREE PLAY" or
// "DETAIL SETTING" on the row below.
class TCL_COIN_ASSIGNMENTS_COINRATE_ITEM : public TCL_CURSOR_ITEM {
public:
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM(const char* caption, AM_SYSDATAwH_CREDIT* credit, int chute);
    // Chute 1 steps 1 to 5 coins for 1 credit, 1 coin for 2 to 5 credits,
    // free play, then 1 for 1; chute 2 steps its credits 1 to 5 while a
    // credit takes 1 coin. From free play or a detail setting either gives
    // 1 coin for 1 credit. Always marks the item changed.
    void OnDecide() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;
    virtual void OnEnter() {}

private:
    AM_SYSDATAwH_CREDIT* m_credit;
    int m_chute;
};

class TCL_COIN_ASSIGNMENTS_MENU : public TCL_MENU {
public:
    TCL_COIN_ASSIGNMENTS_MENU();

    // Opening a sub-page hands it the page's copy through the bundle.
    int OnTick(unsigned int flags) override;
    // Takes the bundle's credit buffer and repairs its rates.
    void OnEnter() override;
    // Reloads what a sub-page stored.
    void OnCoExit() override;
    // Hands the copy back to the bundle; stores it when changed here.
    void OnExit() override;

    AM_SYSDATAwH_CREDIT& GetCredit() { return m_credit; }
    TCL_COIN_DETAIL_SETTING_MENU& GetDetailMenu() { return m_detailMenu; }
    TCL_GAME_COST_SETTING_MENU& GetGameCostMenu() { return m_gameCostMenu; }

private:
    void _ClearChanged();

    AM_SYSDATAwH_CREDIT m_credit;
    TCL_TITLE_ITEM m_title;
    TCL_TOGGLE_ITEM m_chuteType;
    TCL_TOGGLE_ITEM m_serviceType;
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM m_rate1;
    TCL_COIN_ASSIGNMENTS_COINRATE_ITEM m_rate2;
    TCL_LINK_ITEM m_detailLink;
    TCL_LINK_ITEM m_gameCostLink;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
    TCL_COIN_DETAIL_SETTING_MENU m_detailMenu;
    TCL_GAME_COST_SETTING_MENU m_gameCostMenu;
    int m_detailLinkIndex;
    int m_gameCostLinkIndex;
};
