// The "NETWORK SETTING" pages: the entry page with the network type and the
// links, the pages of the main (eth0) and debug (eth1) interfaces that show
// and edit the DHCP switch and addresses of the interface's record and apply
// and save them on leaving, and the unreachable extended-network page.
#pragma once
#include <cstdint>

#include "cabinet/platform/am_sysdata.h"
#include "testmode/pages/tcl_network_test_menu.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_ipadr_item.h"
#include "testmode/tcl/tcl_link_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"
#include "testmode/tcl/tcl_toggle_item.h"

// DHCP status shown by the address items.
enum {
    TCL_DHCP_STATUS_FIXED = 0,
    TCL_DHCP_STATUS_LEASED = 1,
    TCL_DHCP_STATUS_WAITING = 2,
    TCL_DHCP_STATUS_NO_CLIENT = 3,
};

// What the main and debug pages share; each is one interface's page.
class TCL_NETWORK_INTERFACE_MENU : public TCL_MENU {
public:
    ~TCL_NETWORK_INTERFACE_MENU() override;

    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    void OnExit() override;
    TCL_LOCATOR OnRender(const TCL_LOCATOR& start) override;

    int GetDhcp() const { return m_dhcp; }
    int GetDhcpStatus() const { return m_dhcpStatus; }
    const char* GetMacAddress() const { return m_macAddress; }
    const AM_SYSDATAwH_NETWORK& GetEdit() const { return m_edit; }
    int GetDhcpToggleIndex() const { return m_dhcpIndex; }

protected:
    // nic: the network interface number; config: TCL_DATA's network
    // configuration; withNameServers: the name-server items and properties.
    TCL_NETWORK_INTERFACE_MENU(int nic, int config, const char* subtitle, bool withNameServers, const char* enterText);

private:
    void _AskDhcpStatus(bool keepWaiting);
    AM_SYSDATAwH_NETWORK* _Record();

    int m_nic;
    int m_config;
    bool m_withNameServers;
    const char* m_enterText;
    AM_SYSDATAwH_NETWORK m_saved;
    AM_SYSDATAwH_NETWORK m_lease;
    AM_SYSDATAwH_NETWORK m_edit;
    uint8_t m_dhcp;
    int m_dhcpStatus;
    char m_macAddress[64];
    int m_dhcpIndex;
    TCL_TITLE_ITEM m_title;
    TCL_STRING_ITEM m_mac;
    TCL_TOGGLE_ITEM m_dhcpToggle;
    TCL_IPADR_ITEM m_address;
    TCL_IPADR_ITEM m_mask;
    TCL_IPADR_ITEM m_gateway;
    TCL_IPADR_ITEM m_primaryDns;
    TCL_IPADR_ITEM m_secondaryDns;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};

// Interface eth0 (network interface 0, TCL_DATA's first configuration).
class TCL_NETWORK_SETTING_MAIN_MENU : public TCL_NETWORK_INTERFACE_MENU {
public:
    TCL_NETWORK_SETTING_MAIN_MENU();
};

// Interface eth1 (network interface 1, TCL_DATA's third configuration),
// without name servers.
class TCL_NETWORK_SETTING_DBG_MENU : public TCL_NETWORK_INTERFACE_MENU {
public:
    TCL_NETWORK_SETTING_DBG_MENU();
};

// The extended network's page: edits a configuration of its own, which is
// neither applied nor saved.
class TCL_NETWORK_SETTING_EXT_MENU : public TCL_MENU {
public:
    TCL_NETWORK_SETTING_EXT_MENU();
    ~TCL_NETWORK_SETTING_EXT_MENU() override;

private:
    AM_SYSDATAwH_NETWORK m_record;
    uint8_t m_dhcp;
    int m_dhcpStatus;
    TCL_TITLE_ITEM m_title;
    TCL_TOGGLE_ITEM m_dhcpToggle;
    TCL_IPADR_ITEM m_address;
    TCL_IPADR_ITEM m_mask;
    TCL_IPADR_ITEM m_gateway;
    TCL_IPADR_ITEM m_primaryDns;
    TCL_IPADR_ITEM m_secondaryDns;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};

class TCL_NETWORK_SETTING_MENU : public TCL_MENU {
public:
    TCL_NETWORK_SETTING_MENU();
    ~TCL_NETWORK_SETTING_MENU() override;

    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    void OnExit() override;

    int GetNetworkType() const { return m_type; }
    TCL_NETWORK_SETTING_MAIN_MENU& GetMainMenu() { return m_mainMenu; }
    TCL_NETWORK_SETTING_DBG_MENU& GetDebugMenu() { return m_debugMenu; }
    TCL_NETWORK_TEST_MENU& GetTestMenu() { return m_testMenu; }

private:
    AM_SYSDATAwH_NETWORK_TYPE m_record;
    uint8_t m_type;
    int m_toggleIndex;
    TCL_NETWORK_SETTING_MAIN_MENU m_mainMenu;
    TCL_NETWORK_SETTING_EXT_MENU m_extMenu;
    TCL_NETWORK_SETTING_DBG_MENU m_debugMenu;
    TCL_NETWORK_TEST_MENU m_testMenu;
    TCL_TITLE_ITEM m_title;
    TCL_TOGGLE_ITEM m_typeToggle;
    TCL_LINK_ITEM m_mainLink;
    TCL_LINK_ITEM m_extLink;
    TCL_LINK_ITEM m_debugLink;
    TCL_LINK_ITEM m_testLink;
    TCL_LINK_ITEM m_exit;
    TCL_GUIDE_ITEM m_guide;
};

// Probes of the system, through the system layer: whether the network
// interface exists, its MAC address text ("00:00:00:00:00:00" without it),
// and whether the base-board driver module is loaded.
bool tclNetworkInterfaceExists(const char* name);
void tclNetworkMacAddress(const char* name, char* text, int size);
bool tclBaseboardModuleLoaded();
