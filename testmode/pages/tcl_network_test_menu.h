// The "NETWORK TEST" page: checks DHCP, loopback, link, gateway, router,
// route length and the game's network server one step per tick, so the
// screen stays live, and ends with an overall GOOD or BAD.
#pragma once
#include <netdb.h>
#include <netinet/in.h>
#include <sys/time.h>

#include "cabinet/platform/am_sysdata.h"
#include "testmode/pages/tcl_get_ip_by_name.h"
#include "testmode/pages/tcl_network_test_server.h"
#include "testmode/tcl/tcl_guide_item.h"
#include "testmode/tcl/tcl_menu.h"
#include "testmode/tcl/tcl_string_item.h"
#include "testmode/tcl/tcl_title_item.h"

// A route tracer the page can be given; none is part of this system.
class TCL_TRACEROUTE {
public:
    virtual ~TCL_TRACEROUTE() {}
    // 0 when a trace towards the address has started.
    virtual int Start(const struct sockaddr_in* request) = 0;
    // 0 with the state written (1 still running), else a failure.
    virtual int GetState(int* state) = 0;
    // 0 with the number of hops written, else a failure.
    virtual int GetHops(int* hops) = 0;
};

class TCL_NETWORK_TEST_MENU : public TCL_MENU {
public:
    enum { PING_RUNNING = 0, PING_ANSWERED = 1, PING_FAILED = 2 };

    TCL_NETWORK_TEST_MENU();
    // Closes a ping still running.
    ~TCL_NETWORK_TEST_MENU() override;

    int OnTick(unsigned int flags) override;
    void OnEnter() override;
    // Blanks the check lines and closes a ping still running.
    void OnExit() override;
    virtual void SetTracerouteWrapper(TCL_TRACEROUTE* tracer);

    void InitPing();
    // One move of "ping -w 1 -c 1 <host>": 0 running, 1 answered, 2 no
    // answer or not started. The exit status is collected once
    // timeoutMicroseconds have passed on the platform timer.
    int Ping(const char* host, long timeoutMicroseconds);

    // Settings: the host names asked for the router ("router") and the
    // game's network server ("taviktest"), and the server test's port (80)
    // and time limit in seconds (30), used from the next entry on.
    static void SetRouterHostName(const char* name);
    static void SetServerHostName(const char* name);
    static void SetServerPort(int port);
    static void SetServerTimeout(int seconds);
    static const char* GetRouterHostName();
    static const char* GetServerHostName();

    int GetStep() const { return m_step; }
    const char* GetStatusText() const { return m_status; }
    const char* GetProgressText() const { return m_progress; }
    const char* GetDhcpText() const { return m_dhcpResult; }
    const char* GetLoopbackText() const { return m_loopback; }
    const char* GetLinkText() const { return m_link; }
    const char* GetGatewayText() const { return m_gatewayResult; }
    const char* GetRouterText() const { return m_router; }
    const char* GetHopsText() const { return m_hops; }
    const char* GetServerText() const { return m_server; }
    uint32_t GetGatewayAddress() const { return m_gateway; }
    const struct sockaddr_in& GetHopsRequest() const { return m_hopsRequest; }
    bool IsPingOpen() const { return m_pipe > 0; }
    const TCL_GUIDE_ITEM& GetGuide() const { return m_guide; }

private:
    void _SetProgress();
    void _Fail(char* text);
    void _StepDhcp();
    void _StepLoopback();
    void _StepLink();
    void _StepGateway();
    void _StepRouter();
    void _StepHops();
    void _StepServer();
    void _ClosePing();

    AM_SYSDATAwH_NETWORK m_record;
    int m_dhcp;
    uint32_t m_gateway;
    char m_status[64];
    char m_progress[64];
    char m_dhcpResult[64];
    char m_loopback[64];
    char m_gatewayResult[64];
    char m_server[64];
    char m_link[64];
    char m_router[64];
    char m_hops[64];
    int m_step;
    int m_serverStep;
    int m_pingState;
    int m_pipe;
    struct timeval m_stamp;
    int m_error;
    int m_linkFirst;
    int m_routerFirst;
    int m_hopsFirst;
    int m_linkWasUp;
    struct sockaddr_in m_hopsRequest;
    TCL_TRACEROUTE* m_tracer;
    TCL_GET_IP_BY_NAME m_serverLookup;
    TCL_GET_IP_BY_NAME m_routerLookup;
    TCL_NETWORK_TEST_SERVER m_serverTest;
    struct hostent m_serverEntry;
    TCL_TITLE_ITEM m_title;
    TCL_STRING_ITEM m_statusItem;
    TCL_STRING_ITEM m_progressItem;
    TCL_ITEM m_blank;
    TCL_STRING_ITEM m_dhcpItem;
    TCL_STRING_ITEM m_loopbackItem;
    TCL_STRING_ITEM m_linkItem;
    TCL_STRING_ITEM m_gatewayItem;
    TCL_STRING_ITEM m_routerItem;
    TCL_STRING_ITEM m_hopsItem;
    TCL_STRING_ITEM m_serverItem;
    TCL_GUIDE_ITEM m_guide;
};
