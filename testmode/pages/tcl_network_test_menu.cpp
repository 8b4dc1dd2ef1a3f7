/*
 * Runs the network checks as a state machine that does a small piece of work per tick and returns,
 * so a check that has to wait is called again on the next one. m_step goes through 0, 1, 2, 7, 3,
 * 8, 9, 4, 5 and rests at 6. The result texts are also state: later checks look for GOOD in an
 * earlier line before they start. Failures do not stop the run but gather in m_error, which
 * decides the overall result. OnEnter loads the record and rewinds the steps, so it has to come
 * before the first tick of a visit.
 */
#include "testmode/pages/tcl_network_test_menu.h"

#include <cstdio>
#include <cstring>
#include <linux/ethtool.h>
#include <linux/sockios.h>
#include <net/if.h>
#include <string>
#include <sys/ioctl.h>

#include "cabinet/platform/am_misc.h"
#include "cabinet/platform/am_osinfo.h"
#include "testmode/tcl/tcl_data.h"
#include "testmode/tcl/tcl_test.h"
#include "testmode/tcl/tcl_toggle_item.h"
#include "varenholt/sysroot/vh_sysroot.h"

// These values index tclTemplateTable_Result, so their order has to match that table.
enum { R_CHECK, R_GOOD, R_BAD, R_NA, R_BLANK };

// Shared by all instances of the page. The lookups read the two names at the moment they send a
// request, while OnEnter hands the port and time limit to the server test.
static std::string s_routerName = "router";
static std::string s_serverName = "taviktest";
static int s_serverPort = 80;
static int s_serverTimeout = 30;

// A null name brings back the default.
void TCL_NETWORK_TEST_MENU::SetRouterHostName(const char* name) { s_routerName = name ? name : "router"; }
void TCL_NETWORK_TEST_MENU::SetServerHostName(const char* name) { s_serverName = name ? name : "taviktest"; }
void TCL_NETWORK_TEST_MENU::SetServerPort(int port) { s_serverPort = port; }
void TCL_NETWORK_TEST_MENU::SetServerTimeout(int seconds) { s_serverTimeout = seconds; }
// The pointer belongs to the static string, so it holds only until the name is next set.
const char* TCL_NETWORK_TEST_MENU::GetRouterHostName() { return s_routerName.c_str(); }
const char* TCL_NETWORK_TEST_MENU::GetServerHostName() { return s_serverName.c_str(); }

// The limit of 64 is the size of the result buffers in the class; a smaller buffer must not be
// passed here.
static void _tclResult(char* text, int result) { snprintf(text, 64, "%s", tclTemplateTable_Result[result]); }

// Gates one check on another: link needs loopback, gateway needs link, router needs gateway, and
// hops and server need router. Changing what a line shows can therefore change which checks run.
static bool _tclGood(const char* text) { return strstr(text, tclTemplateTable_Result[R_GOOD]) != nullptr; }

// An address in network byte order as dotted text.
static void _tclDotted(uint32_t address, char* text, int size)
{
    const unsigned char* b = reinterpret_cast<const unsigned char*>(&address);
    snprintf(text, size, "%d.%d.%d.%d", b[0], b[1], b[2], b[3]);
}

TCL_NETWORK_TEST_MENU::TCL_NETWORK_TEST_MENU()
    : m_dhcp(0),
      m_gateway(0),
      m_step(0),
      m_serverStep(0),
      m_pingState(0),
      m_pipe(-1),
      m_error(0),
      m_linkFirst(1),
      m_routerFirst(1),
      m_hopsFirst(1),
      m_linkWasUp(1),
      m_tracer(nullptr),
      m_title("NETWORK TEST"),
      m_statusItem("STATUS      ", m_status),
      m_progressItem("CHECKING    ", m_progress),
      m_blank(""),
      m_dhcpItem("DHCP ------ ", m_dhcpResult),
      m_loopbackItem("LOOPBACK -- ", m_loopback),
      m_linkItem("LINKUP ---- ", m_link),
      m_gatewayItem("GATEWAY --- ", m_gatewayResult),
      m_routerItem("ROUTER ---- ", m_router),
      m_hopsItem("HOPS        ", m_hops),
      m_serverItem("SERVER ---- ", m_server),
      m_guide("PRESS TEST TO EXIT", 0)
{
    memset(&m_record, 0, sizeof m_record);
    memset(&m_stamp, 0, sizeof m_stamp);
    memset(&m_hopsRequest, 0, sizeof m_hopsRequest);
    memset(&m_serverEntry, 0, sizeof m_serverEntry);
    // The buffers have no contents of their own yet, so they need a valid string before anything
    // reads them.
    for (char* text : {m_status, m_progress, m_dhcpResult, m_loopback, m_gatewayResult, m_server, m_link, m_router,
                       m_hops})
        _tclResult(text, R_BLANK);
    AddItem(&m_title);
    AddItem(&m_statusItem);
    AddItem(&m_progressItem);
    AddItem(&m_blank);
    AddItem(&m_dhcpItem);
    AddItem(&m_loopbackItem);
    AddItem(&m_linkItem);
    AddItem(&m_gatewayItem);
    AddItem(&m_routerItem);
    AddItem(&m_hopsItem);
    AddItem(&m_serverItem);
    AddItem(&m_guide);
    for (TCL_ITEM* item : {(TCL_ITEM*)&m_statusItem, (TCL_ITEM*)&m_progressItem, (TCL_ITEM*)&m_dhcpItem,
                           (TCL_ITEM*)&m_loopbackItem, (TCL_ITEM*)&m_linkItem, (TCL_ITEM*)&m_gatewayItem,
                           (TCL_ITEM*)&m_routerItem, (TCL_ITEM*)&m_hopsItem, (TCL_ITEM*)&m_serverItem})
        item->SetCaptionAlign(TCL_TEXT_ALIGN_CENTER2);
    SetCursor(-1);
}

TCL_NETWORK_TEST_MENU::~TCL_NETWORK_TEST_MENU() { _ClosePing(); }

// The page only borrows the tracer and does not delete it, so it has to stay alive while the page
// may use it. Null is allowed and makes the hops line R_NA.
void TCL_NETWORK_TEST_MENU::SetTracerouteWrapper(TCL_TRACEROUTE* tracer) { m_tracer = tracer; }

void TCL_NETWORK_TEST_MENU::_ClosePing()
{
    // A handle of 0 or below means no pipe is open, so closing twice does no harm.
    if (m_pipe > 0)
        vhSysPipeClose(m_pipe);
    m_pipe = -1;
    m_pingState = 0;
}

// Rewinds the state only; a pipe still open is closed by the next Ping call, in its state 0.
void TCL_NETWORK_TEST_MENU::InitPing() { m_pingState = 0; }

// Has to be called tick after tick until the result is no longer PING_RUNNING. The host matters
// only on the call that starts the process. Finishing or failing to start leaves the state at 0,
// so the next call begins a new ping.
int TCL_NETWORK_TEST_MENU::Ping(const char* host, long timeoutMicroseconds)
{
    switch (m_pingState) {
    case 0: {
        if (m_pipe > 0)
            _ClosePing();
        char target[256];
        snprintf(target, sizeof target - 15, "%s", host ? host : "");
        const char* const argv[] = {"ping", "-w", "1", "-c", "1", target, nullptr};
        m_pipe = vhSysPipeOpen(argv);
        if (m_pipe <= 0) {
            m_pipe = -1;
            return PING_FAILED;
        }
        m_pingState = 1;
        return PING_RUNNING;
    }
    case 1:
        amTimerGet(&m_stamp);
        m_pingState = 2;
        return PING_RUNNING;
    case 2: {
        struct timeval now;
        amTimerGet(&now);
        // The full timeout passes even when the answer comes early. The callers' 1500000 is longer
        // than ping's own one-second deadline (-w 1), so the process should have ended before its
        // status is collected.
        if (amTimerDiffUsec(&m_stamp, &now) < timeoutMicroseconds)
            return PING_RUNNING;
        int status = vhSysPipeClose(m_pipe);
        m_pipe = -1;
        m_pingState = 0;
        return status == 0 ? PING_ANSWERED : PING_FAILED;
    }
    default: m_pingState = 0; return PING_FAILED;
    }
}

void TCL_NETWORK_TEST_MENU::OnEnter()
{
    printf("TCL_NETWORK_TEST_MENU::OnEnter\n");
    // Without a record the zeroed copy means DHCP off and gateway 0, so the gateway check and
    // those resting on it end as R_NA.
    TCL_DATA* data = TCL_DATA::m_this;
    if (data && data->m_networkConfig[0].GetRecord())
        m_record = *data->m_networkConfig[0].GetRecord();
    else
        memset(&m_record, 0, sizeof m_record);
    m_dhcp = m_record.bDhcp & 1;
    m_gateway = m_record.gateway;
    // The guide stays hidden, with its exit off, until step 5 turns both on at the end of the
    // checks.
    m_guide.SetVisible(0);
    m_guide.SetExitOnDecide(0);
    m_step = 0;
    m_serverStep = 0;
    m_error = 0;
    m_linkFirst = m_routerFirst = m_hopsFirst = 1;
    memset(&m_hopsRequest, 0, sizeof m_hopsRequest);
    m_serverTest.SetPort(s_serverPort);
    m_serverTest.SetTimeout(s_serverTimeout);
    m_serverTest.SetServerName(s_serverName.c_str());
    _ClosePing();
}

void TCL_NETWORK_TEST_MENU::OnExit()
{
    printf("TCL_NETWORK_TEST_MENU::OnExit\n");
    // Status, progress and DHCP are left out because step 0 rewrites them on the next visit.
    for (char* text : {m_loopback, m_link, m_gatewayResult, m_router, m_hops, m_server})
        _tclResult(text, R_BLANK);
    _ClosePing();
}

// Has to be called before m_step moves on: steps 0, 1, 2, 3 and 4 give 0, 25, 50, 75 and 100%.
// Steps 7, 8 and 9 do not call it, as 7 would already show 175%.
void TCL_NETWORK_TEST_MENU::_SetProgress() { snprintf(m_progress, sizeof m_progress, "%3d%% ", m_step * 25); }

// m_error stays set until the next OnEnter, so one failed check makes the overall result bad even
// if later ones pass.
void TCL_NETWORK_TEST_MENU::_Fail(char* text)
{
    _tclResult(text, R_BAD);
    m_error = 1;
}

// The page being removed starts nothing more: the state machine rests on
// the leaving tick.
int TCL_NETWORK_TEST_MENU::OnTick(unsigned int flags)
{
    int result = TCL_MENU::OnTick(flags);
    if (flags & TCL_FLAG_EXIT)
        return result;
    switch (m_step) {
    case 0:
        _tclResult(m_status, R_CHECK);
        _SetProgress();
        _tclResult(m_dhcpResult, R_CHECK);
        m_step = 1;
        m_serverStep = 0;
        break;
    case 1: _StepDhcp(); break;
    case 2: _StepLoopback(); break;
    case 7: _StepLink(); break;
    case 3: _StepGateway(); break;
    case 8: _StepRouter(); break;
    case 9: _StepHops(); break;
    case 4: _StepServer(); break;
    case 5:
        // R_NA does not count as a failure. With DHCP off and gateway 0, good loopback and link
        // lines give GOOD although gateway, router, hops and server were not tried.
        _tclResult(m_status, m_error ? R_BAD : R_GOOD);
        m_guide.SetVisible(1);
        m_guide.SetExitOnDecide(1);
        m_step = 6;
        break;
    default: break;
    }
    return result;
}

// With DHCP off, the gateway copied from the record in OnEnter is kept; otherwise it is replaced
// by the one the system reports.
void TCL_NETWORK_TEST_MENU::_StepDhcp()
{
    if (!m_dhcp) {
        _tclResult(m_dhcpResult, R_NA);
    } else {
        int status = amOsinfoGetDhcpStatusNic(0, nullptr);
        // -2 keeps the page on this step, to ask again on the next tick.
        if (status == -2) {
            _tclResult(m_dhcpResult, R_CHECK);
            return;
        }
        bool good = status == 0;
        if (good)
            _tclResult(m_dhcpResult, R_GOOD);
        else
            _Fail(m_dhcpResult);
        AM_OSINFO_NETWORK_PROPERTY property;
        memset(&property, 0, sizeof property);
        if (amOsinfoGetNetworkPropertyNic(0, &property) == 0)
            m_gateway = property.gateway;
        else
            m_gateway = good ? 0 : htonl(1);
    }
    _SetProgress();
    _tclResult(m_loopback, R_CHECK);
    m_step = 2;
    InitPing();
}

void TCL_NETWORK_TEST_MENU::_StepLoopback()
{
    int result = Ping("127.0.0.1", 1500000);
    if (result == PING_RUNNING)
        return;
    if (result == PING_ANSWERED)
        _tclResult(m_loopback, R_GOOD);
    else
        _Fail(m_loopback);
    _SetProgress();
    _tclResult(m_link, R_CHECK);
    m_step = 7;
    InitPing();
}

// Puts eth0 down again when the test brought it up.
static void _tclRestoreDown(int handle, struct ifreq* req)
{
    // The flags are read afresh because ifr_flags and ifr_data share a union in ifreq, and the
    // link query has stored a pointer there. The interface name lies outside that union and is
    // still valid.
    if (vhNetIoctl(handle, SIOCGIFFLAGS, req) == 0) {
        req->ifr_flags = (short)(req->ifr_flags & ~IFF_UP);
        vhNetIoctl(handle, SIOCSIFFLAGS, req);
    }
}

// Polls eth0 for a link, opening and closing a socket on each tick. m_linkFirst marks the tick
// that starts the clock and notes whether the interface was up; it goes back to 1 when the check
// ends, ready for another run.
void TCL_NETWORK_TEST_MENU::_StepLink()
{
    if (m_linkFirst) {
        if (!_tclGood(m_loopback)) {
            _tclResult(m_link, R_NA);
            m_step = 3;
            return;
        }
        amTimerGet(&m_stamp);
    }
    int handle = vhNetSocket();
    if (handle < 0) {
        _Fail(m_link);
        m_step = 3;
        m_linkFirst = 1;
        return;
    }
    struct ifreq req;
    memset(&req, 0, sizeof req);
    snprintf(req.ifr_name, sizeof req.ifr_name, "eth0");
    if (vhNetIoctl(handle, SIOCGIFFLAGS, &req) != 0) {
        vhNetClose(handle);
        _Fail(m_link);
        m_step = 3;
        m_linkFirst = 1;
        return;
    }
    if (m_linkFirst) {
        m_linkFirst = 0;
        m_linkWasUp = (req.ifr_flags & IFF_UP) != 0;
        if (!m_linkWasUp) {
            req.ifr_flags = (short)(req.ifr_flags | IFF_UP);
            vhNetIoctl(handle, SIOCSIFFLAGS, &req);
            vhNetClose(handle);
            handle = vhNetSocket();
        }
    }
    struct timeval now;
    amTimerGet(&now);
    // The link gets three seconds, counted from the first tick of this step, which leaves time for
    // an interface just brought up.
    if (amTimerDiffUsec(&m_stamp, &now) > 2999999) {
        _Fail(m_link);
        m_step = 3;
        m_linkFirst = 1;
        if (!m_linkWasUp)
            _tclRestoreDown(handle, &req);
        vhNetClose(handle);
        return;
    }
    vhNetIoctl(handle, SIOCGIFFLAGS, &req);
    struct ethtool_value link;
    link.cmd = ETHTOOL_GLINK;
    // Zero beforehand, so a query that fails reads as no link and is tried again until the time
    // limit.
    link.data = 0;
    req.ifr_data = reinterpret_cast<char*>(&link);
    vhNetIoctl(handle, SIOCETHTOOL, &req);
    if (link.data) {
        if (!m_linkWasUp)
            _tclRestoreDown(handle, &req);
        vhNetClose(handle);
        _tclResult(m_link, R_GOOD);
        _tclResult(m_gatewayResult, R_CHECK);
        m_step = 3;
        m_linkFirst = 1;
    } else {
        _tclResult(m_link, R_CHECK);
        vhNetClose(handle);
    }
}

void TCL_NETWORK_TEST_MENU::_StepGateway()
{
    if (m_gateway == 0 || !_tclGood(m_link)) {
        _tclResult(m_gatewayResult, R_NA);
    } else {
        char text[64];
        _tclDotted(m_gateway, text, sizeof text);
        int result = Ping(text, 1500000);
        if (result == PING_RUNNING)
            return;
        if (result == PING_ANSWERED)
            _tclResult(m_gatewayResult, R_GOOD);
        else
            _Fail(m_gatewayResult);
    }
    _SetProgress();
    m_step = 8;
}

void TCL_NETWORK_TEST_MENU::_StepRouter()
{
    // A return of 1 from GetDnsRequest means asking again on the next tick. The one-second limit
    // starts only once the request has been taken.
    if (m_routerFirst) {
        if (!_tclGood(m_gatewayResult)) {
            _tclResult(m_router, R_NA);
            m_step = 9;
            return;
        }
        if (m_routerLookup.GetDnsRequest(s_routerName.c_str()) == 1) {
            _tclResult(m_router, R_CHECK);
            return;
        }
        amTimerGet(&m_stamp);
        m_routerFirst = 0;
    }
    struct timeval now;
    amTimerGet(&now);
    if (amTimerDiffUsec(&m_stamp, &now) > 999999) {
        m_routerFirst = 1;
        _Fail(m_router);
        m_step = 9;
        return;
    }
    m_routerLookup.GetDnsStatus();
    // Any status other than 0 keeps waiting, so a lookup that gets no result is failed by the time
    // limit above.
    if (m_routerLookup.GetDnsStatus() != 0) {
        _tclResult(m_router, R_CHECK);
        return;
    }
    struct hostent entry;
    m_routerLookup.GetDnsResult(&entry);
    uint32_t address = 0;
    char text[64] = "";
    if (entry.h_addr_list && entry.h_addr_list[0]) {
        size_t n = entry.h_length > 0 && entry.h_length <= 4 ? (size_t)entry.h_length : 4;
        memcpy(&address, entry.h_addr_list[0], n);
        _tclDotted(address, text, sizeof text);
    }
    m_routerFirst = 1;
    m_step = 9;
    // A name without an address, or one that resolves to this machine itself, does not count as a
    // router.
    if (!text[0] || strcmp(text, "127.0.0.1") == 0) {
        _Fail(m_router);
        return;
    }
    _tclResult(m_router, R_GOOD);
    // Filled in only for a good router, which is why the hops step checks that line before it
    // passes the request on.
    m_hopsRequest.sin_family = AF_INET;
    m_hopsRequest.sin_port = 0;
    m_hopsRequest.sin_addr.s_addr = address;
}

// Route length is for information: trouble here gives R_NA and leaves m_error alone.
void TCL_NETWORK_TEST_MENU::_StepHops()
{
    if (m_hopsFirst) {
        if (!m_tracer) {
            _tclResult(m_hops, R_NA);
            m_step = 4;
            m_hopsFirst = 1;
            return;
        }
        if (!_tclGood(m_router) || m_tracer->Start(&m_hopsRequest) != 0) {
            _tclResult(m_hops, R_NA);
            m_step = 4;
            return;
        }
        m_hopsFirst = 0;
    }
    int state = 0;
    if (m_tracer->GetState(&state) != 0) {
        _tclResult(m_hops, R_NA);
        m_step = 4;
        m_hopsFirst = 1;
        return;
    }
    // The page stays on this step while the state reads 1, so the tracer has to leave that state
    // for the test to go on.
    if (state == 1) {
        _tclResult(m_hops, R_CHECK);
        return;
    }
    int hops = 0;
    if (m_tracer->GetHops(&hops) != 0)
        _tclResult(m_hops, R_NA);
    else
        snprintf(m_hops, sizeof m_hops, "%d    ", hops);
    m_step = 4;
    m_hopsFirst = 1;
}

void TCL_NETWORK_TEST_MENU::_StepServer()
{
    _tclResult(m_server, R_CHECK);
    bool finished = false;
    // Rests on the router line, not on hops, so the server is still tried when no tracer is set.
    if (!_tclGood(m_router)) {
        _tclResult(m_server, R_NA);
        finished = true;
    } else {
        switch (m_serverStep) {
        case 0:
            if (m_serverLookup.GetDnsRequest(s_serverName.c_str()) != 1)
                m_serverStep = 2;
            return;
        case 2: {
            int status = m_serverLookup.GetDnsStatus();
            if (status == 0) {
                m_serverLookup.GetDnsResult(&m_serverEntry);
                m_serverStep = 3;
                // An empty address list falls through to the failure below, so state 3 can read
                // the first entry without checking it.
                if (m_serverEntry.h_addr_list && m_serverEntry.h_addr_list[0])
                    return;
            } else if (status != 2) {
                // Status 2 ends the lookup as failed; other values besides 0 wait for the next
                // tick.
                return;
            }
            printf("TCL_NETWORK_TEST_MENU::OnTick Error GetDnsStatus\n");
            _Fail(m_server);
            finished = true;
            break;
        }
        case 3: {
            uint32_t address = 0;
            memcpy(&address, m_serverEntry.h_addr_list[0], 4);
            m_serverTest.SetTargetInfo((unsigned long)address);
            // Called again on each tick until it stops reporting STATUS_RUNNING.
            int result = m_serverTest.HttpTestRequest();
            if (result == TCL_NETWORK_TEST_SERVER::STATUS_RUNNING)
                return;
            if (result == TCL_NETWORK_TEST_SERVER::STATUS_PASSED)
                _tclResult(m_server, R_GOOD);
            else if (result == TCL_NETWORK_TEST_SERVER::STATUS_FAILED)
                _Fail(m_server);
            m_serverStep = 0;
            finished = true;
            break;
        }
        default: m_serverStep = 0; return;
        }
    }
    if (finished) {
        printf("TCL_NETWORK_TEST_MENU::OnTick Server Test Finished\n");
        _SetProgress();
        m_step = 5;
    }
}
