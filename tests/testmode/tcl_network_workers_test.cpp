// The network test's workers against servers of the test's own on the
// loopback interface: the request sent, the judgement of the reply, the
// time limit, the look-up's result storage, and many starts, polls and
// destructions (also in mid-look-up) of both.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <sched.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "testmode/pages/tcl_get_ip_by_name.h"
#include "testmode/pages/tcl_network_test_server.h"
#include "tests/common/wait_until.h"

namespace {

// A TCP server on 127.0.0.1 at an ephemeral port. Each accepted connection
// reads the request up to its blank line (or the peer's close), records it
// and hands it to the answer, which writes the reply; then it closes.
class LoopbackServer {
public:
    // Runs on the serving thread and must not close the socket, as the server does so when it
    // returns.
    typedef std::function<void(int socket, const std::string& request)> Answer;

    // Only listens; nothing is accepted until serve() is called. The kernel still completes
    // connections up to the backlog, which the time-out test uses to fill the queue.
    explicit LoopbackServer(Answer answer, int backlog = 8) : answer_(std::move(answer))
    {
        listener_ = socket(AF_INET, SOCK_STREAM, 0);
        int one = 1;
        setsockopt(listener_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        struct sockaddr_in at = {};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        at.sin_port = 0;
        bind(listener_, (struct sockaddr*)&at, sizeof at);
        listen(listener_, backlog);
        socklen_t length = sizeof at;
        // The address was bound with port 0, so the port the kernel chose has to be read back.
        getsockname(listener_, (struct sockaddr*)&at, &length);
        port_ = ntohs(at.sin_port);
    }
    // The shutdown wakes a blocked accept, and the listener is closed only after the thread has
    // gone. A server that never served has no thread to join. An answer that is still waiting
    // holds the join up, so a test must release it first.
    ~LoopbackServer()
    {
        stop_ = true;
        shutdown(listener_, SHUT_RDWR);
        if (thread_.joinable())
            thread_.join();
        close(listener_);
    }
    // Serves connections on a thread of its own until destroyed.
    void serve()
    {
        thread_ = std::thread([this] {
            // Connections are served one after another, so a slow answer also delays the clients
            // behind it.
            while (!stop_) {
                int s = accept(listener_, nullptr, nullptr);
                if (s < 0)
                    break;
                std::string request;
                char buffer[512];
                // A request may arrive in several pieces, so they are gathered until the blank
                // line. A close or an error ends the gathering, and what came so far is recorded.
                while (request.find("\r\n\r\n") == std::string::npos) {
                    ssize_t n = recv(s, buffer, sizeof buffer, 0);
                    if (n <= 0)
                        break;
                    request.append(buffer, (size_t)n);
                }
                {
                    // Recorded before the answer is given, so a client that has seen its reply or
                    // the close can rely on its request being in the list.
                    std::lock_guard<std::mutex> hold(lock_);
                    requests_.push_back(request);
                }
                answer_(s, request);
                close(s);
            }
        });
    }
    int port() const { return port_; }
    int listener() const { return listener_; }
    // Returns a copy made under the lock, because the serving thread may be adding to the list.
    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return requests_;
    }

private:
    Answer answer_;
    int listener_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;
    std::vector<std::string> requests_;
};

// The closure keeps its own copy of the text, since it runs later on the serving thread.
// MSG_NOSIGNAL guards against a client that closes before it has taken the whole reply.
LoopbackServer::Answer reply(const std::string& text)
{
    return [text](int s, const std::string&) { send(s, text.data(), text.size(), MSG_NOSIGNAL); };
}

// Polls the request once per "tick" until the worker's end is reported.
int runToEnd(TCL_NETWORK_TEST_SERVER& server, int* polls = nullptr)
{
    int status;
    int n = 0;
    const testwait::Deadline deadline;
    // HttpTestRequest both starts and polls: the first call starts a worker and answers RUNNING,
    // and a later call reports the end. Calling runToEnd again on the same object therefore makes
    // a new run.
    while ((status = server.HttpTestRequest()) == TCL_NETWORK_TEST_SERVER::STATUS_RUNNING) {
        if (deadline.Passed()) {
            // The status returned is then still RUNNING, so the caller's comparison fails as well.
            ADD_FAILURE() << "the request's worker never ended";
            break;
        }
        n++;
        sched_yield();
    }
    if (polls)
        *polls = n;
    return status;
}

// The ASSERT in here ends only this helper; the calling test goes on after a failure.
void target(TCL_NETWORK_TEST_SERVER& server, int port, int timeout = 5)
{
    server.SetPort(port);
    server.SetTimeout(timeout);
    ASSERT_EQ(server.SetTargetInfo("127.0.0.1"), 0);
}

// The judgement rests on the phrase "tavik ok" within the first 255 bytes, not on a status line:
// the reply of x's with the phrase at offset 10 passes without one.
TEST(TclNetworkTestServer, SendsTheTestRequestAndJudgesTheReply)
{
    // Both long replies are 300 bytes. At offset 10 the phrase fills bytes 10 to 17 and is kept;
    // at offset 280 it starts after byte 254, the last one kept.
    std::string reply300(300, 'x');
    std::string at10 = reply300, at280 = reply300;
    at10.replace(10, 8, "tavik ok");
    at280.replace(280, 8, "tavik ok");
    struct Case {
        std::string reply;
        int status;
    } cases[] = {
        {"HTTP/1.0 200 OK\r\n\r\ntavik ok\n", TCL_NETWORK_TEST_SERVER::STATUS_PASSED},
        {"HTTP/1.0 200 OK\r\n\r\ntavik no\n", TCL_NETWORK_TEST_SERVER::STATUS_FAILED},
        {"", TCL_NETWORK_TEST_SERVER::STATUS_FAILED},  // closed without a reply
        {at10, TCL_NETWORK_TEST_SERVER::STATUS_PASSED},
        {at280, TCL_NETWORK_TEST_SERVER::STATUS_FAILED},  // beyond the 255 bytes kept
    };
    for (const Case& c : cases) {
        LoopbackServer peer(reply(c.reply));
        peer.serve();
        TCL_NETWORK_TEST_SERVER server;
        target(server, peer.port());
        EXPECT_EQ(runToEnd(server), c.status) << c.reply.substr(0, 40);
        ASSERT_EQ(peer.requests().size(), 1u);
        EXPECT_EQ(peer.requests()[0], "GET /taviktest.html HTTP/1.0\r\n\r\n");
        EXPECT_LE(strlen(server.GetReply()), 255u);
        // Only the two long replies have 300 bytes, so the cut to 255 is checked on just those.
        if (c.reply.size() == 300) {
            EXPECT_EQ(std::string(server.GetReply()), c.reply.substr(0, 255));
        }
    }
}

TEST(TclNetworkTestServer, AnswersRunningWhileTheWorkerWaitsForItsReply)
{
    // Declared before the peer, whose thread reads it by reference, so it is destroyed after that
    // thread has been joined.
    std::atomic<bool> release{false};
    LoopbackServer peer([&](int s, const std::string&) {
        EXPECT_TRUE(testwait::Until([&] { return release.load(); }, "the peer to be let answer"));
        send(s, "tavik ok", 8, MSG_NOSIGNAL);
    });
    peer.serve();
    TCL_NETWORK_TEST_SERVER server;
    target(server, peer.port());
    EXPECT_EQ(server.GetStatus(), TCL_NETWORK_TEST_SERVER::STATUS_NONE);
    // Fifty polls with the reply held back must each return at once with RUNNING.
    for (int tick = 0; tick < 50; tick++)
        ASSERT_EQ(server.HttpTestRequest(), TCL_NETWORK_TEST_SERVER::STATUS_RUNNING) << tick;
    EXPECT_NE(server.IsThreadAlive(), 0);
    release = true;
    EXPECT_EQ(runToEnd(server), TCL_NETWORK_TEST_SERVER::STATUS_PASSED);

    // The next run starts afresh instead of reporting the last one's result.
    release = false;
    // The peer is held again, so a PASSED here could only be left over from the first run.
    EXPECT_EQ(server.HttpTestRequest(), TCL_NETWORK_TEST_SERVER::STATUS_RUNNING);
    release = true;
    EXPECT_EQ(runToEnd(server), TCL_NETWORK_TEST_SERVER::STATUS_PASSED);
    // Two recorded requests show that the second run really connected again.
    EXPECT_EQ(peer.requests().size(), 2u);
}

TEST(TclNetworkTestServer, AConnectionNeverCompletedTimesOut)
{
    // A listener with no room in its accept queue: the queue is filled by
    // one connection that is never accepted, so later handshakes stall.
    LoopbackServer peer(reply(""), 0);
    int filler = socket(AF_INET, SOCK_STREAM, 0);
    struct sockaddr_in at = {};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    at.sin_port = htons((uint16_t)peer.port());
    // This connect succeeds although nobody accepts, because the kernel finishes the handshake and
    // queues the connection. That fills the queue.
    ASSERT_EQ(connect(filler, (struct sockaddr*)&at, sizeof at), 0);

    TCL_NETWORK_TEST_SERVER direct;
    target(direct, peer.port(), 1);
    ASSERT_EQ(direct.CreateSocket(), 0);
    // Cleared so that ETIMEDOUT can only come from the call below.
    errno = 0;
    EXPECT_EQ(direct.ConnectWithTimeout(1), -1);
    EXPECT_EQ(errno, ETIMEDOUT);
    direct.CloseSocket();

    // The same stall again, this time through the worker, where the time-out comes out as an
    // ordinary FAILED.
    TCL_NETWORK_TEST_SERVER server;
    target(server, peer.port(), 1);
    EXPECT_EQ(runToEnd(server), TCL_NETWORK_TEST_SERVER::STATUS_FAILED);
    // Closed last, as the queue has to stay full for both attempts.
    close(filler);
}

// The target can be given as a number in network order or as dotted text. Anything else returns -1
// and leaves the earlier target in place.
TEST(TclNetworkTestServer, ATargetIsSetOnlyFromAnAddress)
{
    TCL_NETWORK_TEST_SERVER server;
    server.SetPort(8080);
    ASSERT_EQ(server.SetTargetInfo(htonl(0x0A000001)), 0);
    EXPECT_EQ(server.GetTarget().sin_family, AF_INET);
    EXPECT_EQ(server.GetTarget().sin_port, htons(8080));
    EXPECT_EQ(server.GetTarget().sin_addr.s_addr, htonl(0x0A000001));
    // A full dotted address is required. The classic inet_addr would read "10.0.0" as a three-part
    // address, so a check that relied on it alone would let that through.
    for (const char* bad : {(const char*)nullptr, "", "router", "10.0.0", "10.0.0.256", "1.2.3.4 "})
        EXPECT_EQ(server.SetTargetInfo(bad), -1) << (bad ? bad : "(null)");
    // The suffix picks the numeric overload, as a bare 0 could also stand for a null pointer.
    EXPECT_EQ(server.SetTargetInfo(0ul), -1);
    EXPECT_EQ(server.GetTarget().sin_addr.s_addr, htonl(0x0A000001)) << "kept";
    EXPECT_EQ(server.SetTargetInfo("192.168.5.6"), 0);
    EXPECT_EQ(server.GetTarget().sin_addr.s_addr, inet_addr("192.168.5.6"));
    EXPECT_EQ(server.GetPort(), 8080);
    // The defaults of a new object, port 80 and 30 seconds, are the same values the page test puts
    // back in its TearDown.
    EXPECT_EQ(TCL_NETWORK_TEST_SERVER().GetPort(), 80);
    EXPECT_EQ(TCL_NETWORK_TEST_SERVER().GetTimeout(), 30);
}

TEST(TclNetworkTestServer, ARefusedConnectionFails)
{
    int port;
    {
        // The inner scope destroys the listener but leaves its port number, so the connection
        // meets a port nobody listens on.
        LoopbackServer closed(reply(""));
        port = closed.port();
    }
    TCL_NETWORK_TEST_SERVER server;
    target(server, port);
    EXPECT_EQ(runToEnd(server), TCL_NETWORK_TEST_SERVER::STATUS_FAILED);
}

// Every third object is destroyed right after its start, and each of the others makes two full
// runs, so a worker must be reusable as well as safe to drop early.
TEST(TclNetworkTestServer, StartsPollsAndDestroysManyTimes)
{
    LoopbackServer peer(reply("tavik ok"));
    peer.serve();
    int passed = 0;
    for (int i = 0; i < 60; i++) {
        auto server = std::make_unique<TCL_NETWORK_TEST_SERVER>();
        target(*server, peer.port());
        if (i % 3 == 0) {
            // Destroyed while its worker may still run (a fast one may have
            // ended already): the destructor waits for it.
            int status = server->HttpTestRequest();
            EXPECT_TRUE(status == TCL_NETWORK_TEST_SERVER::STATUS_RUNNING ||
                        status == TCL_NETWORK_TEST_SERVER::STATUS_PASSED)
                << status;
            server.reset();
            continue;
        }
        passed += runToEnd(*server) == TCL_NETWORK_TEST_SERVER::STATUS_PASSED;
        passed += runToEnd(*server) == TCL_NETWORK_TEST_SERVER::STATUS_PASSED;
    }
    // Of the 60 rounds 20 only start and destroy; the other 40 pass twice each, which makes 80.
    EXPECT_EQ(passed, 80);
}

// Look-up

std::atomic<int> g_blocked{0};
// Shared by the tests and the worker threads. A test that installs blockingResolver must first set
// this to false, since TearDown leaves it true.
std::atomic<bool> g_release{false};

// Stands in for gethostbyname_r and reports a failure in each of its ways: a null result, an error
// code and a non-zero return.
int failingResolver(const char*, struct hostent*, char*, size_t, struct hostent** result, int* error)
{
    *result = nullptr;
    *error = HOST_NOT_FOUND;
    return ENOENT;
}

int blockingResolver(const char* name, struct hostent* entry, char* work, size_t size, struct hostent** result,
                     int* error)
{
    // Counted before the wait, so a test that sees the count knows a worker is inside the resolver
    // and held there.
    g_blocked++;
    EXPECT_TRUE(testwait::Until([] { return g_release.load(); }, "the resolver to be let go"));
    return gethostbyname_r(name, entry, work, size, result, error);
}

class TclGetIpByName : public ::testing::Test {
protected:
    // The release must come before the wait, or a worker held in blockingResolver would keep the
    // count above zero. The resolver is put back only when no worker is left to use it.
    void TearDown() override
    {
        g_release = true;
        waitForWorkers();
        TCL_GET_IP_BY_NAME::m_resolver = &gethostbyname_r;
    }
    // Counts the workers of the whole process, including those whose look-up object is already
    // gone. waitForStatus follows a single object, which must still exist.
    static void waitForWorkers()
    {
        EXPECT_TRUE(testwait::Until([] { return TCL_GET_IP_BY_NAME::GetRunningWorkers() == 0; },
                                    "the lookup workers to end"));
    }
    static void waitForStatus(TCL_GET_IP_BY_NAME& lookup)
    {
        EXPECT_TRUE(testwait::Until([&] { return lookup.GetDnsStatus() == 0; }, "the lookup to end"));
    }
};

TEST_F(TclGetIpByName, ResolvesAnAddressIntoStorageOfItsOwn)
{
    TCL_GET_IP_BY_NAME lookup;
    EXPECT_EQ(lookup.GetDnsStatus(), 0) << "never started";
    EXPECT_EQ(lookup.GetDnsRequest(nullptr), -1);
    ASSERT_EQ(lookup.GetDnsRequest("127.0.0.2"), 0);
    // Waits for the status and then for the worker itself, so what is read below must lie in the
    // look-up's own storage and not in anything that ends with the thread.
    waitForStatus(lookup);
    waitForWorkers();
    struct hostent entry;
    // Filled with a pattern so that a field GetDnsResult left unwritten would show up instead of
    // passing as null.
    memset(&entry, 0xAB, sizeof entry);
    lookup.GetDnsResult(&entry);
    ASSERT_NE(entry.h_addr_list, nullptr);
    ASSERT_NE(entry.h_addr_list[0], nullptr);
    EXPECT_EQ(entry.h_addrtype, AF_INET);
    ASSERT_EQ(entry.h_length, 4);
    uint32_t address;
    // Copied out bytewise because the list holds plain char pointers. The bytes are in network
    // order, as is the value of inet_addr, so the two compare directly.
    memcpy(&address, entry.h_addr_list[0], 4);
    EXPECT_EQ(address, inet_addr("127.0.0.2"));
    EXPECT_EQ(entry.h_addr_list[1], nullptr);
    ASSERT_NE(entry.h_name, nullptr);
    EXPECT_STREQ(entry.h_name, "127.0.0.2");
    ASSERT_NE(entry.h_aliases, nullptr);
    EXPECT_EQ(entry.h_aliases[0], nullptr);
}

// A request returns 0 when it starts a look-up and 1 when one is already running; the second name
// is then dropped, not queued.
TEST_F(TclGetIpByName, ASecondRequestWhileOneRunsStartsNothing)
{
    TCL_GET_IP_BY_NAME::m_resolver = &blockingResolver;
    g_release = false;
    g_blocked = 0;
    TCL_GET_IP_BY_NAME lookup;
    ASSERT_EQ(lookup.GetDnsRequest("127.0.0.3"), 0);
    EXPECT_EQ(lookup.GetDnsStatus(), 1) << "running from the request on";
    // Asked once right after the start and again when the worker is known to be in the resolver,
    // so the refusal does not depend on how far the thread has got.
    EXPECT_EQ(lookup.GetDnsRequest("127.0.0.4"), 1);
    EXPECT_TRUE(testwait::Until([] { return g_blocked.load() != 0; }, "the worker to enter the resolver"));
    EXPECT_EQ(lookup.GetDnsRequest("127.0.0.4"), 1);
    g_release = true;
    waitForStatus(lookup);
    waitForWorkers();
    EXPECT_EQ(g_blocked, 1) << "one look-up ran";
    struct hostent entry;
    lookup.GetDnsResult(&entry);
    ASSERT_NE(entry.h_addr_list, nullptr);
    EXPECT_STREQ(entry.h_name, "127.0.0.3");
}

// The first look-up succeeds, so that there is an old result the failed one has to clear.
TEST_F(TclGetIpByName, AFailedLookUpLeavesAnEmptyEntry)
{
    TCL_GET_IP_BY_NAME lookup;
    ASSERT_EQ(lookup.GetDnsRequest("127.0.0.2"), 0);
    waitForStatus(lookup);
    TCL_GET_IP_BY_NAME::m_resolver = &failingResolver;
    // The request still returns 0, as it only reports the start. The status falls back to 0 after
    // a failure too, so only the empty entry tells a caller that nothing was found.
    ASSERT_EQ(lookup.GetDnsRequest("no-such-host"), 0);
    waitForStatus(lookup);
    struct hostent entry;
    memset(&entry, 0xAB, sizeof entry);
    lookup.GetDnsResult(&entry);
    EXPECT_EQ(entry.h_addr_list, nullptr);
    EXPECT_EQ(entry.h_name, nullptr);
}

TEST_F(TclGetIpByName, StartsPollsAndDestroysManyTimesAlsoInMidLookUp)
{
    for (int i = 0; i < 40; i++) {
        auto lookup = std::make_unique<TCL_GET_IP_BY_NAME>();
        ASSERT_EQ(lookup->GetDnsRequest("127.0.0.2"), 0);
        // Odd rounds let the look-up end first; even rounds destroy the object straight after its
        // start, wherever the worker may be.
        if (i % 2)
            waitForStatus(*lookup);
        lookup.reset();
    }
    TCL_GET_IP_BY_NAME::m_resolver = &blockingResolver;
    for (int i = 0; i < 20; i++) {
        g_release = false;
        g_blocked = 0;
        auto lookup = std::make_unique<TCL_GET_IP_BY_NAME>();
        ASSERT_EQ(lookup->GetDnsRequest("127.0.0.2"), 0);
        EXPECT_TRUE(testwait::Until([] { return g_blocked.load() != 0; }, "the worker to enter the resolver"));
        // The destructor must return while the worker is still held, as g_release is set only
        // afterwards. The worker then ends without its object.
        lookup.reset();  // the worker is inside the resolver
        g_release = true;
        // Each round waits for its worker, so the next one can reset the flag and the count
        // without a leftover thread seeing them.
        waitForWorkers();
    }
    EXPECT_EQ(TCL_GET_IP_BY_NAME::GetRunningWorkers(), 0);
}

}  // namespace
