/*
 * Checks a server by fetching one page over TCP on a worker thread and searching the reply for a
 * fixed text. HttpTestRequest is the entry point: it starts the worker through StartThread and on
 * later calls only looks at its progress. ThreadRoutine connects, sends and receives, then
 * publishes one result. m_statusMutex guards m_status, while m_aliveMutex is held by the worker
 * for its run, so a failed trylock means it is still busy. The target must be set before a run,
 * and the port before the target.
 */
#include "testmode/pages/tcl_network_test_server.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sched.h>
#include <sys/select.h>
#include <sys/socket.h>
#include <unistd.h>

// The empty line after the request line ends the request. HTTP/1.0 without keep-alive lets the
// server close the connection after its reply, which is how ReceiveData finds the end.
static const char REQUEST_TEXT[] = "GET /taviktest.html HTTP/1.0\r\n\r\n";
static const char EXPECTED_TEXT[] = "tavik ok";

TCL_NETWORK_TEST_SERVER::TCL_NETWORK_TEST_SERVER()
    : m_port(80), m_timeout(30), m_socket(-1), m_status(STATUS_NONE), m_requestState(0), m_thread(),
      m_threadStarted(0)
{
    memset(&m_target, 0, sizeof m_target);
    memset(m_serverName, 0, sizeof m_serverName);
    memset(m_request, 0, sizeof m_request);
    memset(m_reply, 0, sizeof m_reply);
    memset(m_expected, 0, sizeof m_expected);
    memset(m_targetText, 0, sizeof m_targetText);
    memset(&m_allowance, 0, sizeof m_allowance);
    snprintf(m_request, sizeof m_request, "%s", REQUEST_TEXT);
    snprintf(m_expected, sizeof m_expected, "%s", EXPECTED_TEXT);
    pthread_mutex_init(&m_aliveMutex, nullptr);
    pthread_mutex_init(&m_statusMutex, nullptr);
    printf("TCL_NETWORK_TEST_SERVER::TCL_NETWORK_TEST_SERVER()\n");
}

TCL_NETWORK_TEST_SERVER::~TCL_NETWORK_TEST_SERVER()
{
    // The join comes first because a running worker still uses both mutexes and the buffers of
    // this object.
    if (m_threadStarted)
        pthread_join(m_thread, nullptr);
    pthread_mutex_destroy(&m_aliveMutex);
    pthread_mutex_destroy(&m_statusMutex);
}

void TCL_NETWORK_TEST_SERVER::SetServerName(const char* name)
{
    snprintf(m_serverName, sizeof m_serverName, "%s", name ? name : "");
}

int TCL_NETWORK_TEST_SERVER::SetTargetInfo(unsigned long address)
{
    if (address == 0)
        return -1;
    m_target.sin_family = AF_INET;
    // The port is copied here, so a later SetPort has no effect on m_target until the target is
    // set again.
    m_target.sin_port = htons((uint16_t)m_port);
    m_target.sin_addr.s_addr = (in_addr_t)address;
    return 0;
}

int TCL_NETWORK_TEST_SERVER::SetTargetInfo(const char* text)
{
    if (!text)
        return -1;
    // The text is stored before it is checked, so m_targetText holds the last attempt even when
    // m_target keeps the older address.
    snprintf(m_targetText, sizeof m_targetText, "%s", text);
    struct in_addr address;
    if (inet_pton(AF_INET, m_targetText, &address) != 1)
        return -1;
    m_target.sin_family = AF_INET;
    m_target.sin_port = htons((uint16_t)m_port);
    m_target.sin_addr = address;
    return 0;
}

// Request state 2 (the end was reported) starts a new run like state 0, so a
// later check never takes the previous run's status as its own result.
int TCL_NETWORK_TEST_SERVER::HttpTestRequest()
{
    switch (m_requestState) {
    case 0:
    case 2: {
        if (StartThread() != 0)
            SetStatus(STATUS_FAILED);
        // A worker that ended at once has delivered its result with this call.
        int status = GetStatus();
        // A run that ended within this call goes straight to state 2, and the next poll starts
        // another.
        m_requestState = status == STATUS_RUNNING ? 1 : 2;
        return status;
    }
    case 1: {
        // The worker stores its result before it frees the alive mutex: a
        // result seen, or a worker gone, is the end, and the status read
        // after that is the result.
        int status = GetStatus();
        if (status == STATUS_RUNNING && IsThreadAlive())
            return status;
        m_requestState = 2;
        return GetStatus();
    }
    default: m_requestState = 0; return GetStatus();
    }
}

int TCL_NETWORK_TEST_SERVER::StartThread()
{
    if (m_threadStarted) {
        // A worker that has stored its result but not yet freed the mutex counts as ended; the
        // join below then waits only for its last few steps.
        if (IsThreadAlive() && GetStatus() == STATUS_RUNNING)
            return -1;
        pthread_join(m_thread, nullptr);
        m_threadStarted = 0;
    }
    // Must precede pthread_create: set afterwards, it could wipe out the worker's status and leave
    // the loop below waiting for a change that has already happened.
    SetStatus(STATUS_NONE);
    if (pthread_create(&m_thread, nullptr, &ThreadRoutine, this) != 0)
        return -1;
    m_threadStarted = 1;
    // The worker sets 2 once it holds the alive mutex; a fast worker may
    // already have replaced that with its result.
    while (GetStatus() == STATUS_NONE)
        sched_yield();
    return 0;
}

int TCL_NETWORK_TEST_SERVER::StopThread()
{
    if (!m_threadStarted)
        return -1;
    // Cancellation is deferred: it takes effect when the worker reaches a cancellation point such
    // as select, and CleanUp then runs. Cancel errors are returned negated, join errors as they
    // are.
    int result = pthread_cancel(m_thread);
    if (result != 0)
        return -result;
    result = pthread_join(m_thread, nullptr);
    m_threadStarted = 0;
    return result;
}

int TCL_NETWORK_TEST_SERVER::IsThreadAlive()
{
    // Trylock gives EBUSY while the worker holds the mutex, and that non-zero code is the answer.
    // A lock that succeeds is given back at once, so the next worker can take it.
    int result = pthread_mutex_trylock(&m_aliveMutex);
    if (result != 0)
        return result;
    pthread_mutex_unlock(&m_aliveMutex);
    return 0;
}

int TCL_NETWORK_TEST_SERVER::GetStatus()
{
    pthread_mutex_lock(&m_statusMutex);
    int status = m_status;
    pthread_mutex_unlock(&m_statusMutex);
    return status;
}

void TCL_NETWORK_TEST_SERVER::SetStatus(int status)
{
    pthread_mutex_lock(&m_statusMutex);
    m_status = status;
    pthread_mutex_unlock(&m_statusMutex);
}

int TCL_NETWORK_TEST_SERVER::CreateSocket()
{
    m_socket = socket(AF_INET, SOCK_STREAM, 0);
    return m_socket < 0 ? -1 : 0;
}

void TCL_NETWORK_TEST_SERVER::CloseSocket()
{
    if (m_socket >= 0)
        close(m_socket);
    // The -1 makes a second call harmless and lets the other methods refuse to work without a
    // socket.
    m_socket = -1;
}

int TCL_NETWORK_TEST_SERVER::ConnectWithTimeout(int seconds)
{
    if (m_socket < 0)
        return -1;
    int flags = fcntl(m_socket, F_GETFL, 0);
    // In non-blocking mode connect returns at once with EINPROGRESS, so the select below can bound
    // the wait instead of the system's own connect timeout.
    if (flags < 0 || fcntl(m_socket, F_SETFL, flags | O_NONBLOCK) < 0)
        return -1;
    if (connect(m_socket, (const struct sockaddr*)&m_target, sizeof m_target) != 0) {
        if (errno != EINPROGRESS)
            return -1;
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        writable = readable;
        struct timeval wait = {seconds, 0};
        int n = select(m_socket + 1, &readable, &writable, nullptr, &wait);
        if (n < 0)
            return -1;
        if (n == 0) {
            // A select that times out does not set errno, so it is set here for the caller.
            errno = ETIMEDOUT;
            return -1;
        }
        if (!FD_ISSET(m_socket, &readable) && !FD_ISSET(m_socket, &writable))
            return -1;
        // The socket becomes ready on a refused connection as well as on a successful one; only
        // SO_ERROR tells them apart.
        int error = 0;
        socklen_t length = sizeof error;
        if (getsockopt(m_socket, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
            return -1;
        if (error != 0) {
            errno = error;
            return -1;
        }
    }
    fcntl(m_socket, F_SETFL, flags);
    return 0;
}

// Prints the message, adding a line end if it has none, and returns -1 so that callers can fail in
// one statement.
static int _tclFail(const char* message)
{
    size_t n = strlen(message);
    printf(n && message[n - 1] == '\n' ? "%s" : "%s\n", message);
    return -1;
}

int TCL_NETWORK_TEST_SERVER::SendData()
{
    size_t rest = strlen(m_request);
    if (m_socket < 0 || rest == 0)
        return -1;
    const char* next = m_request;
    time_t start = time(nullptr);
    while (rest > 0) {
        // time() counts whole seconds, hence the extra one: with a timeout of 30 the loop gives up
        // at a difference of 32.
        if (time(nullptr) - start > m_timeout + 1)
            return _tclFail("Failed to send packet.(exceed timeout sec)");
        fd_set readable, writable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        writable = readable;
        // Linux select writes the unused time back into m_allowance, so the waits share one
        // budget, and ReceiveData continues with what is left here.
        int n = select(m_socket + 1, &readable, &writable, nullptr, &m_allowance);
        if (n < 0)
            return _tclFail("select() for nonblockWrite failed.");
        if (n == 0)
            return _tclFail("select() for nonblockWrite timeout.");
        if (FD_ISSET(m_socket, &readable)) {
            char byte;
            // Peeking leaves the byte in place for ReceiveData. A result of 0 means the other side
            // has closed, and EAGAIN only that nothing has arrived.
            ssize_t got = recv(m_socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            if (got == 0)
                return _tclFail("Socket terminated by target side(FIN). ");
            if (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
                printf("Failed to recv for (FIN/RST)chk. %d \"%s\"\n", errno, strerror(errno));
                return -1;
            }
        }
        if (FD_ISSET(m_socket, &writable)) {
            // Without MSG_NOSIGNAL, sending on a connection the other side has closed would raise
            // SIGPIPE and by default end the process.
            ssize_t sent = send(m_socket, next, rest, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (sent < 0) {
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    continue;
                return _tclFail("Failed to send packet. ");
            }
            // A send may take only part: if 20 of the 32 request bytes go out, next points at
            // "HTTP/1.0" and 12 remain.
            next += sent;
            rest -= (size_t)sent;
        }
    }
    return 0;
}

int TCL_NETWORK_TEST_SERVER::ReceiveData()
{
    if (m_socket < 0)
        return -1;
    size_t used = 0;
    const size_t room = sizeof m_reply - 1;
    m_reply[0] = '\0';
    time_t start = time(nullptr);
    for (;;) {
        if (time(nullptr) - start > m_allowance.tv_sec + 1)
            return _tclFail("Failed to recv packet.(exceed timeout sec)");
        fd_set readable;
        FD_ZERO(&readable);
        FD_SET(m_socket, &readable);
        m_allowance.tv_usec = 0;
        int n = select(m_socket + 1, &readable, nullptr, nullptr, &m_allowance);
        if (n < 0)
            return _tclFail("select for nonblockRead failed.");
        if (n == 0)
            return _tclFail("select for nonblockRead timeout.");
        ssize_t got = recv(m_socket, m_reply + used, room - used, MSG_DONTWAIT);
        // The length passed to recv is never 0, because a full buffer returns below, so 0 here
        // means the end of the stream.
        if (got == 0) {
            m_reply[used] = '\0';
            printf("Socket terminated by target side(FIN).\n");
            return 0;
        }
        if (got < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                continue;
            printf("Failed to recv packet %d \"%s\"\n", errno, strerror(errno));
            return -1;
        }
        used += (size_t)got;
        // At 255 bytes reading stops with success, so only the start of a longer reply is searched
        // for the expected text.
        if (used >= room) {
            m_reply[room] = '\0';
            return 0;
        }
    }
}

void TCL_NETWORK_TEST_SERVER::CleanUp(void* self)
{
    TCL_NETWORK_TEST_SERVER* server = static_cast<TCL_NETWORK_TEST_SERVER*>(self);
    server->CloseSocket();
    server->SetStatus(STATUS_FAILED);
    // Freed last, so that a poll which finds the worker gone also finds its status.
    pthread_mutex_unlock(&server->m_aliveMutex);
}

void* TCL_NETWORK_TEST_SERVER::ThreadRoutine(void* self)
{
    TCL_NETWORK_TEST_SERVER* server = static_cast<TCL_NETWORK_TEST_SERVER*>(self);
    // Taken before RUNNING is published; otherwise a poll could see RUNNING with the mutex free
    // and take the run as ended.
    pthread_mutex_lock(&server->m_aliveMutex);
    server->SetStatus(STATUS_RUNNING);
    int result = STATUS_FAILED;
    // Push and pop are macros that form one block, so nothing between them may return; failures
    // leave result at STATUS_FAILED instead.
    pthread_cleanup_push(&CleanUp, server);
    server->m_allowance.tv_sec = server->m_timeout;
    server->m_allowance.tv_usec = 0;
    memset(server->m_reply, 0, sizeof server->m_reply);
    if (server->CreateSocket() == 0 && server->ConnectWithTimeout(server->m_timeout) == 0 &&
        server->SendData() == 0 && server->ReceiveData() == 0)
        result = strstr(server->m_reply, server->m_expected) ? STATUS_PASSED : STATUS_FAILED;
    // The 0 removes the handler without running it, as the lines below do the same work with the
    // real result.
    pthread_cleanup_pop(0);
    server->CloseSocket();
    server->SetStatus(result);
    pthread_mutex_unlock(&server->m_aliveMutex);
    printf("TCL_NETWORK_TEST_SERVER::ThreadRoutine Exit\n");
    return nullptr;
}
