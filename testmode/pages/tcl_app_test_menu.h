// The test mode's top menu: the title, a link to every test page of the
// cabinet (the pages themselves are members), an exit link that closes the
// test mode, and the guide.
#pragma once

#include "testmode/pages/tcl_bup_clear_menu.h"
#include "testmode/pages/tcl_coin_assignments_menu.h"
#include "testmode/pages/tcl_gameasg_menu.h"
#include "testmode/pages/tcl_gmbookkeeping_menu.h"
#include "testmode/pages/tcl_gunsetting_menu.h"
#include "testmode/pages/tcl_inputtest_menu.h"
#include "testmode/pages/tcl_outputtest_menu.h"
#include "testmode/pages/tcl_storage_information_menu.h"
#include "testmode/pages/tcl_system_information_menu.h"
#include "testmode/tcl/tcl_clock_setting_menu.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_monitor_test_menu.h"
#include "testmode/pages/tcl_network_setting_menu.h"
#include "testmode/tcl/tcl_title_item.h"

class TCL_APP_TEST_MENU : public TCL_MENU {
public:
    // The cursor starts on the first link.
    TCL_APP_TEST_MENU();

    void OnEnter() override;
    void OnCoExit() override;
    // The title, the links one per row, and the guide on its row (27, or 21
    // on the 24-row screens).
    TCL_LOCATOR OnRender(const TCL_LOCATOR& position) override;

    // The links, the exit link included.
    enum { LINK_COUNT = 13 };
    // Link k in screen order (the exit link last), or null.
    TCL_LINK_ITEM* GetLink(int k);

    TCL_TITLE_ITEM m_title;
    TCL_SYSTEM_INFORMATION_MENU m_systemInformation;
    TCL_LINK_ITEM m_systemInformationLink;
    TCL_STORAGE_INFORMATION_MENU m_storageInformation;
    TCL_LINK_ITEM m_storageInformationLink;
    TCL_MONITOR_TEST_MENU m_monitorTest;
    TCL_LINK_ITEM m_monitorTestLink;
    TCL_COIN_ASSIGNMENTS_MENU m_coinAssignments;
    TCL_LINK_ITEM m_coinAssignmentsLink;
    TCL_CLOCK_SETTING_MENU m_clockSetting;
    TCL_LINK_ITEM m_clockSettingLink;
    TCL_NETWORK_SETTING_MENU m_networkSetting;
    TCL_LINK_ITEM m_networkSettingLink;
    TCL_INPUTTEST_MENU m_inputTest;
    TCL_LINK_ITEM m_inputTestLink;
    TCL_OUTPUTTEST_MENU m_outputTest;
    TCL_LINK_ITEM m_outputTestLink;
    TCL_GAMEASG_MENU m_gameAssignments;
    TCL_LINK_ITEM m_gameAssignmentsLink;
    TCL_GUNSETTING_MENU m_gunSetting;
    TCL_LINK_ITEM m_gunSettingLink;
    TCL_GMBOOKKEEPING_MENU m_bookkeeping;
    TCL_LINK_ITEM m_bookkeepingLink;
    TCL_BUP_CLEAR_MENU m_backupClear;
    TCL_LINK_ITEM m_backupClearLink;
    TCL_LINK_ITEM m_exitLink;
    TCL_GUIDE_ITEM m_guide;
};
