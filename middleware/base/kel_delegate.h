// Worker threads of the newer middleware libraries: a delegate runs one
// requested function call at a time on its own thread.
#pragma once
#include <atomic>
#include <cstdint>
#include <pthread.h>

#include "middleware/base/kel_allocator.h"
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"

typedef void (*KelDelegateFunc)(void* argument);
typedef void (*KelDelegateActivityFunc)(void* argument);

// Request status: 0 idle, 1 a request is pending.
enum { KEL_DELEGATE_IDLE = 0, KEL_DELEGATE_PENDING = 1 };

class KelDelegate : public KelAllocator {
public:
    static void Initialize(KelError& err);
    static void Finalize(KelError& err);
    static KelDelegate* Create(_kelheap_struct* heap, KelError& err);

    // Runs a pending request first, then stops and joins the worker.
    virtual void Destroy(KelError& err) = 0;
    // The new request id, or -1 while a request is still pending.
    virtual int32_t TryBeginInvoke(KelDelegateFunc function, void* argument, KelError& err) = 0;
    // Returns once request id has run; runs it on this thread when needed.
    virtual void EndInvoke(int32_t id, KelError& err) = 0;
    // 1 when id is not the current request or nothing is pending.
    virtual int32_t IsCompleted(int32_t id, KelError& err) = 0;
    virtual int32_t GetStatus(KelError& err) = 0;
    virtual void Lock(KelError& err) = 0;
    virtual void Unlock(KelError& err) = 0;
    virtual void GetSchedParam(int32_t* policy, int32_t* priority, KelError& err) = 0;
    virtual void SetSchedParam(int32_t policy, int32_t priority, KelError& err) = 0;
    virtual ~KelDelegate() {}

    // Activity of every delegate in the process: requests accepted and not yet
    // run, and requests run so far. The callback, when set, is called after
    // each request has run (on the thread that ran it), so that a caller
    // driving the libraries can wait for the workers' progress instead of
    // polling.
    static void GetActivity(uint32_t* pending, uint32_t* finished);
    static void SetActivityCallback(KelDelegateActivityFunc function, void* argument);
};

class KelDelegateLinux : public KelDelegate {
public:
    static KelDelegateLinux* Create(_kelheap_struct* heap, KelError& err);

    void Destroy(KelError& err) override;
    int32_t TryBeginInvoke(KelDelegateFunc function, void* argument, KelError& err) override;
    void EndInvoke(int32_t id, KelError& err) override;
    int32_t IsCompleted(int32_t id, KelError& err) override;
    int32_t GetStatus(KelError& err) override;
    void Lock(KelError& err) override;
    void Unlock(KelError& err) override;
    void GetSchedParam(int32_t* policy, int32_t* priority, KelError& err) override;
    void SetSchedParam(int32_t policy, int32_t priority, KelError& err) override;

    // The sections a thread waits on: one for the object's calls (Lock holds
    // it), one for the request while it runs.
    const KelCsObj* CallSection() const { return callCs_; }
    const KelCsObj* RequestSection() const { return requestCs_; }

private:
    KelDelegateLinux();
    static void* _threadMain(void* self);
    void _process();
    void _runRequest();
    void _signal();
    void _noteError(int32_t code, const char* message);
    void _enterCall();
    void _leaveCall();
    void _finish(KelError& err);
    void _teardown();

    std::atomic<int32_t> error_;
    KelCsObj* callCs_;
    KelCsObj* requestCs_;
    pthread_t thread_;
    pthread_mutex_t wakeMutex_;
    pthread_cond_t wakeCond_;
    std::atomic<int32_t> status_;
    KelDelegateFunc function_;
    void* argument_;
    std::atomic<int32_t> requestId_;
    std::atomic<int32_t> started_;
    std::atomic<int32_t> terminate_;
    std::atomic<int32_t> ended_;
    bool mutexMade_;
    bool condMade_;
};

const char* kelDelegate_GetVersionInformation();
