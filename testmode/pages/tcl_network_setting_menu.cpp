/*
 * Shows and edits the cabinet's network settings and applies them when a page is left. An
 * interface page copies its record into m_edit on entry and gives its address items pointers into
 * that copy; OnExit updates the record and, if an item was changed, hands the settings to amOsinfo
 * and saves them. With DHCP on, m_edit shows the lease instead, which OnRender keeps asking for
 * until it is there. The entry page links to the other pages and handles the network type record
 * in a similar way. Small helpers ask the Linux kernel about interfaces and loaded modules.
 */
#include "testmode/pages/tcl_network_setting_menu.h"

#include <cstdio>
#include <cstring>
#include <net/if.h>
#include <sys/ioctl.h>

#include "cabinet/platform/am_osinfo.h"
#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"
#include "varenholt/sysroot/vh_sysroot.h"

static const char GUIDE_TEXT[] = "SELECT WITH SERVICE AND PRESS TEST";
// The interface pages print this as well as the entry page, so the line alone does not tell which
// page was left.
static const char EXIT_TEXT[] = "TCL_NETWORK_SETTING_MENU::OnExit";
static const char SAVE_TEXT[] = "TCL_NETWORK_SETTING_MENU::OnExit save setting";

// The interface-flag request in place of "ifconfig <name>".
bool tclNetworkInterfaceExists(const char* name)
{
    // The socket is only a handle for the interface request; nothing is sent through it.
    int handle = vhNetSocket();
    if (handle < 0)
        return false;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    // A name too long for the field is cut and still ends in a zero byte.
    snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name);
    // The kernel refuses a name it does not know, so success is the whole answer. The flags
    // themselves are not looked at, so an interface that is down counts too.
    bool found = vhNetIoctl(handle, SIOCGIFFLAGS, &req) == 0;
    vhNetClose(handle);
    return found;
}

// The hardware-address request in place of ifconfig's HWaddr field.
void tclNetworkMacAddress(const char* name, char* text, int size)
{
    // Written first, so that the caller has a readable text on every failure path. A full address
    // takes 18 bytes with its terminator.
    snprintf(text, size, "00:00:00:00:00:00");
    int handle = vhNetSocket();
    if (handle < 0)
        return;
    struct ifreq req;
    memset(&req, 0, sizeof req);
    snprintf(req.ifr_name, sizeof req.ifr_name, "%s", name);
    if (vhNetIoctl(handle, SIOCGIFHWADDR, &req) == 0) {
        // sa_data is plain char; where that is signed, a byte such as 0xA0 would print as FFFFFFA0
        // without this cast.
        const unsigned char* m = reinterpret_cast<const unsigned char*>(req.ifr_hwaddr.sa_data);
        snprintf(text, size, "%02X:%02X:%02X:%02X:%02X:%02X", m[0], m[1], m[2], m[3], m[4], m[5]);
    }
    vhNetClose(handle);
}

// The module list that "lsmod" shows.
bool tclBaseboardModuleLoaded()
{
    FILE* f = vhSysFopen("/proc/modules", "r");
    if (!f)
        return false;
    bool found = false;
    char line[512];
    // The name may stand anywhere in a line, and the search stops at the first hit. Lines longer
    // than 511 characters arrive in pieces, each searched by itself.
    while (!found && fgets(line, sizeof line, f))
        found = strstr(line, "basebd") != nullptr;
    fclose(f);
    return found;
}

// Interface pages

TCL_NETWORK_INTERFACE_MENU::TCL_NETWORK_INTERFACE_MENU(int nic, int config, const char* subtitle,
                                                       bool withNameServers, const char* enterText)
    : m_nic(nic),
      m_config(config),
      m_withNameServers(withNameServers),
      m_enterText(enterText),
      m_dhcp(0),
      m_dhcpStatus(TCL_DHCP_STATUS_FIXED),
      m_dhcpIndex(-1),
      m_title("NETWORK SETTING", subtitle),
      m_mac("MAC ADDRESS      ", m_macAddress),
      m_dhcpToggle("DHCP           ", &m_dhcp, tclTemplateTable_Enabler),
      m_address("IP ADDRESS", &m_dhcp, &m_dhcpStatus, &m_edit.address),
      m_mask("SUBNET MASK", &m_dhcp, &m_dhcpStatus, &m_edit.netmask),
      m_gateway("GATEWAY", &m_dhcp, &m_dhcpStatus, &m_edit.gateway),
      m_primaryDns("PRIMARY DNS", &m_dhcp, &m_dhcpStatus, &m_edit.primaryDns),
      m_secondaryDns("SECONDARY DNS", &m_dhcp, &m_dhcpStatus, &m_edit.secondaryDns),
      m_exit("EXIT", nullptr),
      m_guide(GUIDE_TEXT, 0)
{
    memset(&m_saved, 0, sizeof m_saved);
    memset(&m_lease, 0, sizeof m_lease);
    memset(&m_edit, 0, sizeof m_edit);
    memset(m_macAddress, 0, sizeof m_macAddress);
    AddItem(&m_title);
    AddItem(&m_mac);
    // The index is kept so that OnTick can tell when the cursor is on the DHCP toggle.
    m_dhcpIndex = AddItem(&m_dhcpToggle);
    AddItem(&m_address);
    AddItem(&m_mask);
    AddItem(&m_gateway);
    // A page without name servers also leaves them out of the log, the change test and the applied
    // property in OnExit.
    if (m_withNameServers) {
        AddItem(&m_primaryDns);
        AddItem(&m_secondaryDns);
    }
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

TCL_NETWORK_INTERFACE_MENU::~TCL_NETWORK_INTERFACE_MENU() {}

// The record is chosen by m_config, which is separate from the interface number: the debug page
// uses interface 1 with record 2.
AM_SYSDATAwH_NETWORK* TCL_NETWORK_INTERFACE_MENU::_Record()
{
    TCL_DATA* data = TCL_DATA::m_this;
    return data ? data->m_networkConfig[m_config].GetRecord() : nullptr;
}

// Words 2 to 7 of the lease copy from the interface's properties.
static void _tclLeaseFromInterface(int nic, AM_SYSDATAwH_NETWORK* lease)
{
    AM_OSINFO_NETWORK_PROPERTY p;
    // Relies on the record having the property's layout from bDhcp onwards. Filling p from the
    // lease first means that fields the call leaves alone keep their values.
    memcpy(&p, &lease->bDhcp, sizeof p);
    amOsinfoGetNetworkPropertyNic(nic, &p);
    memcpy(&lease->bDhcp, &p, sizeof p);
}

void TCL_NETWORK_INTERFACE_MENU::_AskDhcpStatus(bool keepWaiting)
{
    // -1 means no client, 0 a lease and -2 still waiting; other results change nothing. With
    // keepWaiting set, -2 leaves the current status as it is.
    int status = amOsinfoGetDhcpStatusNic(m_nic, nullptr);
    if (status == -1) {
        m_dhcpStatus = TCL_DHCP_STATUS_NO_CLIENT;
    } else if (status == 0) {
        m_dhcpStatus = TCL_DHCP_STATUS_LEASED;
        _tclLeaseFromInterface(m_nic, &m_lease);
        // The address items point into m_edit, so the lease must be copied there to be seen.
        m_edit = m_lease;
    } else if (status == -2 && !keepWaiting) {
        m_dhcpStatus = TCL_DHCP_STATUS_WAITING;
    }
}

void TCL_NETWORK_INTERFACE_MENU::OnEnter()
{
    printf("%s\n", m_enterText);
    // Marks left from an earlier visit would make OnExit apply and save settings that nobody
    // changed this time.
    m_dhcpToggle.SetChanged(0);
    m_address.SetChanged(0);
    m_mask.SetChanged(0);
    m_gateway.SetChanged(0);
    m_primaryDns.SetChanged(0);
    m_secondaryDns.SetChanged(0);

    AM_SYSDATAwH_NETWORK* record = _Record();
    if (record)
        m_edit = *record;
    else
        memset(&m_edit, 0, sizeof m_edit);
    // Keeps the settings as they were on entry, for OnTick to bring back when DHCP is switched
    // off.
    m_saved = m_edit;
    // A zero address in m_lease means that no lease has been read during this visit.
    memset(&m_lease, 0, sizeof m_lease);
    // Only bit 0 is the DHCP switch; OnExit sets or clears just that bit of the word.
    m_dhcp = (uint8_t)(m_edit.bDhcp & 1);

    tclNetworkMacAddress(m_nic == 0 ? "eth0" : "eth1", m_macAddress, sizeof m_macAddress);

    if (!m_dhcp) {
        m_dhcpStatus = TCL_DHCP_STATUS_FIXED;
        return;
    }
    _AskDhcpStatus(false);
    // Shows the lease, or zeros if there is none yet; the fixed addresses remain in m_saved and in
    // the record.
    m_edit = m_lease;
}

TCL_LOCATOR TCL_NETWORK_INTERFACE_MENU::OnRender(const TCL_LOCATOR& start)
{
    // Asking again on each draw lets the addresses appear by themselves once the client has a
    // lease.
    if (m_dhcp == 1 && m_dhcpStatus != TCL_DHCP_STATUS_LEASED)
        _AskDhcpStatus(true);
    return TCL_MENU::OnRender(start);
}

int TCL_NETWORK_INTERFACE_MENU::OnTick(unsigned int flags)
{
    // The items tick first, so a press on the toggle has already changed m_dhcp when it is tested
    // below.
    int result = TCL_MENU::OnTick(flags);
    if (GetCursor() == m_dhcpIndex && (flags & TCL_FLAG_DECIDE)) {
        if (m_dhcp == 0) {
            // Goes back to the values on entry; addresses edited earlier in this visit are not
            // restored.
            m_edit = m_saved;
        } else if (m_dhcp == 1) {
            m_edit = m_lease;
            // The poll in OnRender leaves the status alone while the answer is -2, so the waiting
            // state has to be set here.
            if (m_lease.address == 0)
                m_dhcpStatus = TCL_DHCP_STATUS_WAITING;
        }
    }
    return result;
}

void TCL_NETWORK_INTERFACE_MENU::OnExit()
{
    printf("%s\n", EXIT_TEXT);
    AM_SYSDATAwH_NETWORK* record = _Record();
    if (!record)
        return;
    // With DHCP on, only the flag word goes into the record. The leased addresses in m_edit must
    // not replace the stored fixed ones, which are needed when DHCP is switched off again.
    if (m_dhcp == 1) {
        m_edit.bDhcp |= 1u;
        record->bDhcp = m_edit.bDhcp;
    } else {
        m_edit.bDhcp &= ~1u;
        *record = m_edit;
    }
    const char* prefix = m_nic == 0 ? "m_Eth0." : "m_Eth1.";
    printf("%sm_Flag           %08X\n", prefix, record->bDhcp);
    printf("%sm_IpAddress      %08X\n", prefix, record->address);
    printf("%sm_SubnetMask     %08X\n", prefix, record->netmask);
    printf("%sm_Gateway        %08X\n", prefix, record->gateway);
    if (m_withNameServers) {
        printf("%sm_PrimaryDns     %08X\n", prefix, record->primaryDns);
        printf("%sm_SecondaryDns   %08X\n", prefix, record->secondaryDns);
    }

    bool changed = m_dhcpToggle.GetChanged() || m_address.GetChanged() || m_mask.GetChanged() ||
                   m_gateway.GetChanged() ||
                   (m_withNameServers && (m_primaryDns.GetChanged() || m_secondaryDns.GetChanged()));
    // The record has been updated by now in any case; without a changed item the interface is left
    // alone and nothing is saved.
    if (!changed)
        return;
    if (record->bDhcp & 1u) {
        amOsinfoGetParamByDhcpNic(m_nic, 0);
    } else {
        AM_OSINFO_NETWORK_PROPERTY property;
        // Cleared so that a page without name servers passes zeros for them.
        memset(&property, 0, sizeof property);
        property.flags = record->bDhcp;
        property.address = record->address;
        property.mask = record->netmask;
        property.gateway = record->gateway;
        if (m_withNameServers) {
            property.nameServer1 = record->primaryDns;
            property.nameServer2 = record->secondaryDns;
        }
        amOsinfoModifyNetworkPropertyNic(m_nic, &property);
    }
    printf("%s\n", SAVE_TEXT);
    // m_this cannot be null here, since _Record gives a record only when there is a TCL_DATA.
    TCL_DATA::m_this->m_networkConfig[m_config].Save();
}

TCL_NETWORK_SETTING_MAIN_MENU::TCL_NETWORK_SETTING_MAIN_MENU()
    : TCL_NETWORK_INTERFACE_MENU(0, 0, nullptr, true, "TCL_NETWORK_SETTING_MAIN_MENU::OnEnter")
{
}

TCL_NETWORK_SETTING_DBG_MENU::TCL_NETWORK_SETTING_DBG_MENU()
    : TCL_NETWORK_INTERFACE_MENU(1, 2, "DEBUG NETWORK", false, "TCL_NETWORK_SETTING_DBG_MENU::OnEnter")
{
}

// Extended page

TCL_NETWORK_SETTING_EXT_MENU::TCL_NETWORK_SETTING_EXT_MENU()
    : m_dhcp(0),
      m_dhcpStatus(TCL_DHCP_STATUS_FIXED),
      m_title("NETWORK SETTING", "EXTENDED NETWORK"),
      m_dhcpToggle("DHCP           ", &m_dhcp, tclTemplateTable_Enabler),
      m_address("IP ADDRESS", &m_dhcp, &m_dhcpStatus, &m_record.address),
      m_mask("SUBNET MASK", &m_dhcp, &m_dhcpStatus, &m_record.netmask),
      m_gateway("GATEWAY", &m_dhcp, &m_dhcpStatus, &m_record.gateway),
      m_primaryDns("PRIMARY DNS", &m_dhcp, &m_dhcpStatus, &m_record.primaryDns),
      m_secondaryDns("SECONDARY DNS", &m_dhcp, &m_dhcpStatus, &m_record.secondaryDns),
      m_exit("EXIT", nullptr),
      m_guide(GUIDE_TEXT, 0)
{
    memset(&m_record, 0, sizeof m_record);
    AddItem(&m_title);
    AddItem(&m_dhcpToggle);
    AddItem(&m_address);
    AddItem(&m_mask);
    AddItem(&m_gateway);
    AddItem(&m_primaryDns);
    AddItem(&m_secondaryDns);
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

TCL_NETWORK_SETTING_EXT_MENU::~TCL_NETWORK_SETTING_EXT_MENU() {}

// Entry page

TCL_NETWORK_SETTING_MENU::TCL_NETWORK_SETTING_MENU()
    : m_type(0),
      m_toggleIndex(-1),
      m_title("NETWORK SETTING"),
      m_typeToggle("NETWORK TYPE        ", &m_type, tclTemplateTable_Enabler_MAIN_EXT),
      m_mainLink("MAIN NETWORK", &m_mainMenu),
      m_extLink("EXTENDED NETWORK", &m_extMenu),
      m_debugLink("DEBUG NETWORK", &m_debugMenu),
      m_testLink("NETWORK TEST", &m_testMenu),
      m_exit("EXIT", nullptr),
      m_guide(GUIDE_TEXT, 0)
{
    memset(&m_record, 0, sizeof m_record);
    // Takes the place of the list that the initialiser gave the toggle.
    m_typeToggle.SetValueList(tclTemplateTable_Enabler_MAIN);
    AddItem(&m_title);
    m_toggleIndex = AddItem(&m_typeToggle);
    AddItem(&m_mainLink);
    AddItem(&m_extLink);
    // Hidden but still in the item list; OnEnter and OnTick go on setting its disabled state.
    m_extLink.SetVisible(0);
    AddItem(&m_debugLink);
    // Tested once, while the menu is built, and not again on entry.
    if (!tclNetworkInterfaceExists("eth1"))
        m_debugLink.SetVisible(0);
    AddItem(&m_testLink);
    AddItem(&m_exit);
    AddItem(&m_guide);
    SetCursor(-1);
}

TCL_NETWORK_SETTING_MENU::~TCL_NETWORK_SETTING_MENU() {}

void TCL_NETWORK_SETTING_MENU::OnEnter()
{
    printf("TCL_NETWORK_SETTING_MENU::OnEnter\n");
    // Without a stored record m_record keeps its earlier contents, which are zeros at first.
    if (TCL_NETWORK_TYPE::m_this && TCL_NETWORK_TYPE::m_this->GetRecord())
        m_record = *TCL_NETWORK_TYPE::m_this->GetRecord();
    m_type = (uint8_t)m_record.networkType;
    if (!tclBaseboardModuleLoaded())
        return;
    m_typeToggle.SetChanged(0);
    // Type 0 disables the extended link and any other type enables it.
    m_extLink.SetDisabled(m_type == 0);
}

int TCL_NETWORK_SETTING_MENU::OnTick(unsigned int flags)
{
    int result = TCL_MENU::OnTick(flags);
    // Updates the link as soon as the toggle is pressed. The base tick has run by now, so m_type
    // holds the new type.
    if (GetCursor() == m_toggleIndex && (flags & TCL_FLAG_DECIDE))
        m_extLink.SetDisabled(m_type == 0);
    return result;
}

void TCL_NETWORK_SETTING_MENU::OnExit()
{
    printf("%s\n", EXIT_TEXT);
    m_record.networkType = m_type;
    // The whole record is copied back, so its other fields return as they were read. This happens
    // on every exit, while Save waits for a changed toggle.
    if (TCL_NETWORK_TYPE::m_this && TCL_NETWORK_TYPE::m_this->GetRecord())
        *TCL_NETWORK_TYPE::m_this->GetRecord() = m_record;
    if (m_typeToggle.GetChanged()) {
        printf("%s\n", SAVE_TEXT);
        if (TCL_NETWORK_TYPE::m_this)
            TCL_NETWORK_TYPE::m_this->Save();
    }
}
