// The network test's server check: a worker thread sends one HTTP/1.0
// request to the game's network server and passes when the reply holds the
// expected text. The page polls it once per tick; no call blocks longer than
// a mutex hand-over, except the join of a worker that has already ended.
#pragma once
#include <netinet/in.h>
#include <pthread.h>
#include <sys/time.h>

class TCL_NETWORK_TEST_SERVER {
public:
    enum { STATUS_NONE = 0, STATUS_PASSED = 1, STATUS_RUNNING = 2, STATUS_FAILED = 3 };
    enum { TEXT_SIZE = 256 };

    TCL_NETWORK_TEST_SERVER();
    // Waits for a worker still running (it ends within its time limits),
    // then destroys the mutexes.
    ~TCL_NETWORK_TEST_SERVER();

    // 0 gives -1 and keeps the target; otherwise AF_INET, the port and the
    // address (network byte order); 0.
    int SetTargetInfo(unsigned long address);
    // A dotted IPv4 address: 0, or -1 (target kept) for null or another text.
    int SetTargetInfo(const char* text);
    // Advances the request by one poll: starts a worker when idle, and
    // returns the status: 2 while the worker runs, then 1 or 3. The poll
    // after the one that reported the end starts a new run.
    int HttpTestRequest();

    // Joins a worker that has ended, then starts a new one and waits until
    // it has taken over the status (running, or already its result): 0, or
    // -1 when it cannot be started or one still runs.
    int StartThread();
    // Cancels and joins the worker: the join result, or the cancel's error.
    int StopThread();
    // Non-zero while the worker runs.
    int IsThreadAlive();
    int GetStatus();
    void SetStatus(int status);

    int CreateSocket();
    void CloseSocket();
    // 0 when connected within seconds; -1 with errno (ETIMEDOUT when no
    // answer came in time).
    int ConnectWithTimeout(int seconds);
    int SendData();
    int ReceiveData();

    static void* ThreadRoutine(void* self);
    // Cancellation clean-up: closes the socket, fails the run and frees the
    // alive mutex, so that a cancelled worker leaves nothing held.
    static void CleanUp(void* self);

    // Settings: the port (80) and the time limit in seconds (30).
    void SetPort(int port) { m_port = port; }
    void SetTimeout(int seconds) { m_timeout = seconds; }
    int GetPort() const { return m_port; }
    int GetTimeout() const { return m_timeout; }
    const struct sockaddr_in& GetTarget() const { return m_target; }
    const char* GetReply() const { return m_reply; }
    // The server's host name (the page's setting).
    void SetServerName(const char* name);
    const char* GetServerName() const { return m_serverName; }

private:
    int m_port;
    int m_timeout;
    int m_socket;
    int m_status;
    int m_requestState;
    struct sockaddr_in m_target;
    char m_serverName[TEXT_SIZE];
    char m_request[TEXT_SIZE];
    char m_reply[TEXT_SIZE];
    char m_expected[TEXT_SIZE];
    char m_targetText[TEXT_SIZE];
    pthread_t m_thread;
    int m_threadStarted;  // a worker was created and not joined yet
    pthread_mutex_t m_aliveMutex;
    pthread_mutex_t m_statusMutex;
    struct timeval m_allowance;  // what is left of the select waits' time
};
