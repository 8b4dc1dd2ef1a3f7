// The network test's host-name look-up: resolves a name on a detached worker
// thread and keeps the resulting host entry, with everything it points to,
// in storage of its own. The page polls it once per tick.
#pragma once
#include <memory>
#include <netdb.h>
#include <pthread.h>
#include <vector>

class TCL_GET_IP_BY_NAME {
public:
    enum { NAME_SIZE = 256, WORK_SIZE = 8192 };
    // The re-entrant resolver the worker calls (gethostbyname_r's form).
    typedef int (*Resolver)(const char* name, struct hostent* entry, char* work, size_t size,
                            struct hostent** result, int* error);

    TCL_GET_IP_BY_NAME();
    // Lets a running worker finish on its own: the state it uses lives until
    // it ends. No thread is cancelled.
    ~TCL_GET_IP_BY_NAME();

    // 0 when a look-up has started; 1 when one is still running (nothing
    // started); -1 for a null name; 2 when the worker cannot be started.
    int GetDnsRequest(const char* name);
    // 1 while a look-up runs, 0 when none does, 2 when that cannot be told.
    int GetDnsStatus();
    // Copies the result entry; its pointers stay valid until the next
    // look-up starts or the object goes. After a failed look-up the entry
    // is cleared (null address list).
    void GetDnsResult(struct hostent* out);

    static void* GetDnsIpThreadRoutine(void* self);

    // The resolver seam; holds gethostbyname_r unless a test swaps it.
    static Resolver m_resolver;
    // Look-up workers not yet ended, over all objects.
    static int GetRunningWorkers();

    struct State;

private:
    std::shared_ptr<State> m_state;
    pthread_t m_thread;
    int m_threadSet;
};
