// The network test page frame by frame over the fixture system layer, with
// the router and server names answered by the real look-up worker from
// loopback addresses and the server by a loopback server of the test's own.
#include <gtest/gtest.h>

#include <functional>
#include <sched.h>
#include <set>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

#include "testmode/pages/tcl_network_test_menu.h"
#include "tests/common/wait_until.h"
#include "tests/testmode/tcl_network_fixture.h"

namespace {

using tcltest::ip;

// A finished row text is padded to five characters, as "GOOD " or "N/A  ", and a row under test
// shows CHECK between tabs. The comparisons are exact, so the trailing blanks count.
const std::string CHECK = "\tCHECK\t", GOOD = "GOOD ", BAD = "BAD  ", NA = "N/A  ", BLANK = "     ";

// A server on 127.0.0.1 that answers every connection with "tavik ok",
// once released.
class TavikServer {
public:
    // The port is left 0 by the zeroed address, so the kernel picks a free one and getsockname
    // reads it back. The thread starts last, once the listener and the port are set.
    TavikServer()
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        struct sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(listener_, (struct sockaddr*)&at, sizeof at);
        listen(listener_, 8);
        socklen_t length = sizeof at;
        getsockname(listener_, (struct sockaddr*)&at, &length);
        port_ = ntohs(at.sin_port);
        thread_ = std::thread([this] {
            for (;;) {
                int s = accept(listener_, nullptr, nullptr);
                // accept fails once the destructor shuts the listener down, which is how the loop
                // ends.
                if (s < 0)
                    return;
                char buffer[256];
                recv(s, buffer, sizeof buffer, 0);
                accepted++;
                // The connection is held here, request read and no reply sent, for as long as a
                // test keeps release false.
                EXPECT_TRUE(testwait::Until([&] { return release.load(); }, "the server to be let answer"));
                // 28 is the exact length: 15 for the status line, 4 for the two line ends, 8 for
                // "tavik ok" and 1 for the newline. MSG_NOSIGNAL keeps a client that has already
                // gone from killing the test with SIGPIPE.
                send(s, "HTTP/1.0 200 OK\r\n\r\ntavik ok\n", 28, MSG_NOSIGNAL);
                close(s);
                served++;
            }
        });
    }
    // release comes first because the thread may be waiting for it in the middle of a reply, and
    // join would then wait too. The shutdown wakes a blocked accept, and the descriptor is closed
    // only after the join, so the thread never uses a number that has been given out again.
    ~TavikServer()
    {
        release = true;
        shutdown(listener_, SHUT_RDWR);
        thread_.join();
        close(listener_);
    }
    int port() const { return port_; }
    // Open by default, so only the tests that need a pending server check set it to false. It is
    // atomic, like the counters, because the test and the server thread share it.
    std::atomic<bool> release{true};
    std::atomic<int> accepted{0};  // requests read
    std::atomic<int> served{0};    // replies sent and closed

private:
    int listener_;
    int port_;
    std::thread thread_;
};

// A tracer with a fixed script: it records the address it is started with, reports state 1 for two
// polls and 0 from the third on, and gives 3 hops. A test can thus foretell the hop text exactly.
class TestTracer : public TCL_TRACEROUTE {
public:
    int Start(const struct sockaddr_in* request) override
    {
        started = *request;
        starts++;
        return 0;
    }
    int GetState(int* state) override
    {
        *state = polls++ < 2 ? 1 : 0;
        return 0;
    }
    int GetHops(int* hops) override
    {
        *hops = 3;
        return 0;
    }
    struct sockaddr_in started = {};
    int starts = 0;
    int polls = 0;
};

// Sets up a network on which every check passes, so each test changes just the one thing it is
// about. Page settings are static and outlive a page, which is why SetUp sets them all and
// TearDown puts them back.
class TclNetworkTest : public tcltest::NetworkPageTest {
protected:
    void SetUp() override
    {
        NetworkPageTest::SetUp();
        TCL_NETWORK_TEST_MENU::SetRouterHostName("127.0.0.2");
        TCL_NETWORK_TEST_MENU::SetServerHostName("127.0.0.1");
        TCL_NETWORK_TEST_MENU::SetServerPort(server.port());
        TCL_NETWORK_TEST_MENU::SetServerTimeout(5);
        memset(&network[0], 0, sizeof network[0]);
        network[0].bDhcp = 1;
        network[0].address = ip(192, 168, 1, 10);
        network[0].netmask = ip(255, 255, 255, 0);
        // The static gateway ends in 254 and the leased route in 1, so the recorded ping command
        // tells which of the two the page used.
        network[0].gateway = ip(192, 168, 1, 254);
        dhcpRunning(true);
        route(ip(192, 168, 1, 1));
        makeData();
        page = std::make_unique<TCL_NETWORK_TEST_MENU>();
    }
    void TearDown() override
    {
        // The page goes before its settings are reset and before the wait, so it can start no
        // further look-up. The workers must have ended before the base fixture is taken down, as a
        // look-up may outlive its page.
        page.reset();
        TCL_NETWORK_TEST_MENU::SetRouterHostName(nullptr);
        TCL_NETWORK_TEST_MENU::SetServerHostName(nullptr);
        TCL_NETWORK_TEST_MENU::SetServerPort(80);
        TCL_NETWORK_TEST_MENU::SetServerTimeout(30);
        EXPECT_TRUE(testwait::Until([] { return TCL_GET_IP_BY_NAME::GetRunningWorkers() == 0; },
                                    "the lookup workers to end"));
        NetworkPageTest::TearDown();
    }
    // Adds the page and runs its first frame. The menu gets a bare pointer and the fixture keeps
    // the ownership, so a test can still question the page after leaving it or enter it again.
    void enter()
    {
        driver.test.AddMenu(page.get());
        frame();
    }
    // One frame; the platform timer moves on by step while a ping or the
    // link is awaited (the look-ups run on real threads and are waited for
    // in frames, not in timer time).
    void frame(int64_t step = 250000)
    {
        // The step is read before the frame, and only steps 2, 3 and 7 move the timer. During the
        // router look-up, step 8, it stands still, so a slow worker thread can't run into the one
        // second limit by chance.
        int s = page->GetStep();
        if (s == 2 || s == 3 || s == 7)
            tcltest::TestClock::advance(step);
        driver.frame();
        progress.insert(page->GetProgressText());
    }
    // Frames until the page reaches step (6: done).
    ::testing::AssertionResult runTo(int step)
    {
        return testwait::UntilStepping([&] { return page->GetStep() == step; },
                                       [&] {
                                           // Each round yields the processor after its frame, so
                                           // that the look-up and server threads get to run
                                           // between polls.
                                           frame();
                                           sched_yield();
                                       },
                                       "the page to reach step " + std::to_string(step));
    }
    // The expected values are written as plain lists in this order, and lines() fills it the same
    // way, so a change of the field order has to be made in all of them. The strings are copies
    // and stay as they were when the page moves on.
    struct Lines {
        std::string dhcp, loopback, link, gateway, router, hops, server, status;
    };
    Lines lines() const
    {
        return {page->GetDhcpText(), page->GetLoopbackText(), page->GetLinkText(), page->GetGatewayText(),
                page->GetRouterText(), page->GetHopsText(),  page->GetServerText(), page->GetStatusText()};
    }
    // Uses EXPECT for each row, so one run shows every row that differs, and what names the case
    // it belongs to.
    void expectLines(const Lines& want, const char* what)
    {
        Lines got = lines();
        EXPECT_EQ(got.dhcp, want.dhcp) << what;
        EXPECT_EQ(got.loopback, want.loopback) << what;
        EXPECT_EQ(got.link, want.link) << what;
        EXPECT_EQ(got.gateway, want.gateway) << what;
        EXPECT_EQ(got.router, want.router) << what;
        EXPECT_EQ(got.hops, want.hops) << what;
        EXPECT_EQ(got.server, want.server) << what;
        EXPECT_EQ(got.status, want.status) << what;
    }

    // Built with the fixture object, before SetUp asks for its port, and destroyed after TearDown
    // has dropped the page.
    TavikServer server;
    std::unique_ptr<TCL_NETWORK_TEST_MENU> page;
    std::set<std::string> progress;
};

// Steps through the page by hand instead of with runTo, because TEST is pressed before every frame
// and must be ignored until step 6.
TEST_F(TclNetworkTest, EverythingAnsweringIsGoodAndOnlyThenTheGuideLeaves)
{
    enter();
    EXPECT_EQ(std::string(page->GetStatusText()), CHECK);
    EXPECT_EQ(std::string(page->GetDhcpText()), CHECK);
    std::vector<std::string> order;
    for (int guard = 0; page->GetStep() != 6; guard++) {
        // Bounds the loop, so a page that hangs fails with its step and server text instead of
        // blocking the run.
        ASSERT_LT(guard, 100000) << "step " << page->GetStep() << " " << page->GetServerText();
        // Only changes are recorded, however many frames a progress text stays up.
        if (order.empty() || order.back() != page->GetProgressText())
            order.push_back(page->GetProgressText());
        EXPECT_EQ(driver.draw.findText("PRESS TEST TO EXIT"), nullptr);
        driver.press(TCL_RAW_TEST);
        ASSERT_EQ(driver.test.GetMenuCount(), 1) << "TEST does not leave before the end";
        frame();
    }
    // The frame that reaches step 6 also ends the loop, so its progress text has to be picked up
    // here.
    if (order.back() != page->GetProgressText())
        order.push_back(page->GetProgressText());
    EXPECT_EQ(order, (std::vector<std::string>{"  0% ", " 25% ", " 50% ", " 75% ", "100% "}));
    expectLines({GOOD, GOOD, GOOD, GOOD, GOOD, NA, GOOD, GOOD}, "all good");
    // Exactly two pings, loopback first, then the gateway of the route and not the static
    // 192.168.1.254.
    EXPECT_EQ(commands("ping"),
              (std::vector<std::string>{"ping -w 1 -c 1 127.0.0.1", "ping -w 1 -c 1 192.168.1.1"}))
        << "the leased gateway";
    EXPECT_EQ(server.accepted, 1);
    driver.frame();
    const tcltest::DrawCall* status = driver.draw.findText("STATUS");
    ASSERT_NE(status, nullptr);
    EXPECT_NE(status->shown.find("GOOD"), std::string::npos);
    EXPECT_EQ(status->align, TCL_TEXT_ALIGN_CENTER2);
    EXPECT_NE(driver.draw.findText("PRESS TEST TO EXIT"), nullptr);
    EXPECT_EQ(driver.press(TCL_RAW_TEST), 0) << "TEST leaves now";
    // No pipe of a ping may be left open once the page is done.
    EXPECT_EQ(vhSysPipeCount(), 0);
}

// Without a tracer the hops row is N/A; with one it shows the count padded to five characters. The
// tracer must be started once, with the resolved router address and port 0.
TEST_F(TclNetworkTest, ATracerGivesTheHopCount)
{
    TestTracer tracer;
    page->SetTracerouteWrapper(&tracer);
    enter();
    ASSERT_TRUE(runTo(6));
    expectLines({GOOD, GOOD, GOOD, GOOD, GOOD, "3    ", GOOD, GOOD}, "with a tracer");
    EXPECT_EQ(tracer.starts, 1);
    EXPECT_EQ(tracer.started.sin_family, AF_INET);
    EXPECT_EQ(tracer.started.sin_port, 0);
    EXPECT_EQ(tracer.started.sin_addr.s_addr, ip(127, 0, 0, 2));
}

// With DHCP off its row is N/A, which does not spoil the overall GOOD, and the ping goes to the
// configured gateway. With DHCP on but no lease yet, the page waits in step 1 instead of failing.
TEST_F(TclNetworkTest, DhcpOffPingsTheStaticGatewayAndANegotiatingClientWaits)
{
    network[0].bDhcp = 0;
    enter();
    ASSERT_TRUE(runTo(6));
    EXPECT_EQ(std::string(page->GetDhcpText()), NA);
    EXPECT_EQ(std::string(page->GetStatusText()), GOOD);
    EXPECT_EQ(commands("ping").back(), "ping -w 1 -c 1 192.168.1.254");
    // TEST takes the page off the menu, so that enter() can add the same object again.
    driver.press(TCL_RAW_TEST);

    network[0].bDhcp = 1;
    dhcpRunning(false);
    enter();
    // Thirty frames without a lease must leave the page where it is; frame() does not move the
    // timer in step 1.
    for (int i = 0; i < 30; i++)
        frame();
    EXPECT_EQ(page->GetStep(), 1);
    EXPECT_EQ(std::string(page->GetDhcpText()), CHECK);
    dhcpRunning(true);
    ASSERT_TRUE(runTo(6));
    EXPECT_EQ(std::string(page->GetDhcpText()), GOOD);
}

// A row that turns BAD makes the checks that depend on it N/A and the status BAD. A gateway of 0
// is no failure: its row and those after it are N/A, yet the status stays GOOD.
TEST_F(TclNetworkTest, AFailureMakesTheChecksAfterItNotApplicable)
{
    struct Case {
        const char* what;
        std::function<void(TclNetworkTest*)> setUp;
        Lines want;
    } cases[] = {
        {"loopback fails", [](TclNetworkTest* t) { t->tool("ping.status", "127.0.0.1 1\n"); },
         {GOOD, BAD, NA, NA, NA, NA, NA, BAD}},
        {"gateway 0",
         [](TclNetworkTest* t) {
             t->network[0].bDhcp = 0;
             t->network[0].gateway = 0;
         },
         {NA, GOOD, GOOD, NA, NA, NA, NA, GOOD}},
        {"gateway silent", [](TclNetworkTest* t) { t->tool("ping.status", "192.168.1.1 1\n"); },
         {GOOD, GOOD, GOOD, BAD, NA, NA, NA, BAD}},
        {"router is loopback", [](TclNetworkTest*) { TCL_NETWORK_TEST_MENU::SetRouterHostName("127.0.0.1"); },
         {GOOD, GOOD, GOOD, GOOD, BAD, NA, NA, BAD}},
        {"no DHCP client",
         [](TclNetworkTest* t) {
             t->remove("/proc/300");
             t->tool("ping.status", "0.0.0.1 1\n");
         },
         {BAD, GOOD, GOOD, BAD, NA, NA, NA, BAD}},  // the gateway becomes 0.0.0.1
    };
    for (const Case& c : cases) {
        c.setUp(this);
        // A new page for each case, so no row can carry over from the case before.
        page = std::make_unique<TCL_NETWORK_TEST_MENU>();
        enter();
        ASSERT_TRUE(runTo(6)) << c.what;
        expectLines(c.want, c.what);
        driver.press(TCL_RAW_TEST);
        // Undoes whatever any of the cases changed; a leftover ping status would fail the next
        // one.
        remove("/.tools/ping.status");
        TCL_NETWORK_TEST_MENU::SetRouterHostName("127.0.0.2");
        network[0].bDhcp = 1;
        network[0].gateway = ip(192, 168, 1, 254);
        dhcpRunning(true);
    }
    EXPECT_EQ(commands("ping").back(), "ping -w 1 -c 1 0.0.0.1");
}

// Step 7 is the wait for the link. The row must still read CHECK just short of the limit and turn
// BAD only when three seconds of timer time have passed.
TEST_F(TclNetworkTest, APulledCableIsBadAfterThreeSeconds)
{
    VhNetInterface eth0;
    ASSERT_TRUE(vhNetGetInterface("eth0", &eth0));
    eth0.link = 0;
    vhNetSetInterface(eth0);
    enter();
    ASSERT_TRUE(runTo(7));
    int64_t start = tcltest::TestClock::now();
    // Steps of 0.1 s stop at 2.9 s; runTo then goes on in steps of 0.25 s, so the limit is crossed
    // at 3.15 s. A page that gave up early would leave this loop and fail the check of the elapsed
    // time below.
    while (page->GetStep() == 7 && tcltest::TestClock::now() - start < 2900000) {
        EXPECT_EQ(std::string(page->GetLinkText()), CHECK);
        frame(100000);
    }
    ASSERT_TRUE(runTo(6));
    EXPECT_GE(tcltest::TestClock::now() - start, 3000000);
    expectLines({GOOD, GOOD, BAD, NA, NA, NA, NA, BAD}, "cable pulled");
}

// The page has to raise the interface to read its link and then restore the flags it found. That
// makes two flag requests, the first with IFF_UP and the second without.
TEST_F(TclNetworkTest, AnInterfaceThatWasDownIsBroughtUpForTheCheckOnly)
{
    VhNetInterface eth0;
    ASSERT_TRUE(vhNetGetInterface("eth0", &eth0));
    eth0.flags = 0;
    vhNetSetInterface(eth0);
    enter();
    ASSERT_TRUE(runTo(6));
    EXPECT_EQ(std::string(page->GetLinkText()), GOOD);
    std::vector<VhNetRequest> set = requests(SIOCSIFFLAGS);
    ASSERT_EQ(set.size(), 2u);
    EXPECT_EQ(set[0].name, "eth0");
    EXPECT_TRUE(set[0].value & IFF_UP);
    EXPECT_FALSE(set[1].value & IFF_UP);
    ASSERT_TRUE(vhNetGetInterface("eth0", &eth0));
    EXPECT_FALSE(eth0.flags & IFF_UP) << "down again";
    EXPECT_TRUE(requests(SIOCETHTOOL).size() >= 1);
}

// With the reply held back the page must go on ticking in step 4 with the server row at CHECK,
// which shows that the request does not block the frames.
TEST_F(TclNetworkTest, TheServerCheckRunsWhileThePageKeepsTicking)
{
    server.release = false;
    enter();
    ASSERT_TRUE(runTo(4));
    for (int i = 0; i < 200 && server.served == 0; i++) {
        frame();
        EXPECT_EQ(page->GetStep(), 4);
        EXPECT_EQ(std::string(page->GetServerText()), CHECK);
    }
    server.release = true;
    ASSERT_TRUE(runTo(6));
    EXPECT_EQ(std::string(page->GetServerText()), GOOD);
}

// Leaving blanks the six rows in between but keeps the DHCP and status texts, which the first
// frame of the next visit sets back to CHECK.
TEST_F(TclNetworkTest, ASecondVisitStartsBlankAndRunsTheServerTestAfresh)
{
    enter();
    ASSERT_TRUE(runTo(6));
    driver.press(TCL_RAW_TEST);
    EXPECT_EQ(driver.test.GetMenuCount(), 0);
    expectLines({GOOD, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, GOOD}, "after leaving");

    enter();
    expectLines({CHECK, BLANK, BLANK, BLANK, BLANK, BLANK, BLANK, CHECK}, "first frame of the second visit");
    EXPECT_EQ(std::string(page->GetProgressText()), "  0% ");
    // With the server held, a GOOD in the server row could only come from the first visit.
    server.release = false;
    ASSERT_TRUE(runTo(4));
    for (int i = 0; i < 50; i++)
        frame();
    EXPECT_EQ(std::string(page->GetServerText()), CHECK) << "not the last visit's result";
    server.release = true;
    ASSERT_TRUE(runTo(6));
    // One connection for each visit, so the second result was really fetched anew.
    EXPECT_EQ(server.accepted, 2);
}

// Leaves in step 2, while the loopback ping still has its pipe open, and expects the pipe to be
// closed by the next frame.
TEST_F(TclNetworkTest, APingRunningWhenThePageIsLeftIsClosed)
{
    enter();
    frame();
    frame();
    ASSERT_EQ(page->GetStep(), 2);
    ASSERT_TRUE(page->IsPingOpen());
    EXPECT_EQ(vhSysPipeCount(), 1);
    driver.test.DeleteMenu();
    driver.frame();
    EXPECT_EQ(vhSysPipeCount(), 0);
    EXPECT_FALSE(page->IsPingOpen());
}

TEST_F(TclNetworkTest, ARouterLookUpOverItsSecondIsBad)
{
    // The resolver is a plain function pointer, so the lambda can't capture anything and reads a
    // static instead. A static keeps its value when the test is repeated in one process, hence the
    // reset below.
    static std::atomic<bool> release{false};
    release = false;
    TCL_GET_IP_BY_NAME::m_resolver = [](const char* name, struct hostent* entry, char* work, size_t size,
                                        struct hostent** result, int* error) {
        EXPECT_TRUE(testwait::Until([] { return release.load(); }, "the resolver to be let go"));
        return gethostbyname_r(name, entry, work, size, result, error);
    };
    enter();
    ASSERT_TRUE(runTo(8));
    // Two frames with the timer standing still leave the row at CHECK; advancing it by exactly one
    // second is enough for BAD.
    frame();
    frame();
    EXPECT_EQ(std::string(page->GetRouterText()), CHECK);
    tcltest::TestClock::advance(1000000);
    frame();
    EXPECT_EQ(std::string(page->GetRouterText()), BAD);
    // The page has given up on the look-up but its worker is still in the resolver. It is let go
    // and waited for before the real resolver is put back.
    release = true;
    EXPECT_TRUE(testwait::Until([] { return TCL_GET_IP_BY_NAME::GetRunningWorkers() == 0; },
                                "the lookup workers to end"));
    TCL_GET_IP_BY_NAME::m_resolver = &gethostbyname_r;
    ASSERT_TRUE(runTo(6));
    EXPECT_EQ(std::string(page->GetStatusText()), BAD);
}

}  // namespace
