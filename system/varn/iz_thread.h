// Threads over POSIX threads: an IzThread waits at a start gate until Start,
// runs Run and Cleanup, and opens its join gate when done; the thread service
// numbers the threads, keeps them in a list and shuts them down.
#pragma once

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstdint>

#include "system/iz_heap.h"
#include "system/varn/iz_synch.h"

// Thread flags.
enum : uint32_t {
    IZ_THREAD_FINISHED = 0x01,
    IZ_THREAD_TERMINATE = 0x02,
    IZ_THREAD_CREATED = 0x04,
    IZ_THREAD_JOIN_HELD = 0x08,
    IZ_THREAD_STARTED = 0x10,
    IZ_THREAD_ABANDONED = 0x20,  // destroyed before it ran: skip Run and Cleanup
};

struct IzThreadInitParam {
    void* area;
    unsigned size;
};

class IzThreadService;

class IzThread : public IzSynchSynchronize {
public:
    // Creates the POSIX thread, which waits at the start gate, numbers it and
    // lists it with the service. A failed creation sets status ERROR.
    explicit IzThread(unsigned stackSize);
    // Requests termination, lets a thread that never started finish without
    // running, waits until it has finished and takes it out of the list. A
    // subclass calls DestroyThread in its own destructor so that Run never
    // outlives the subclass's members; a thread may also delete itself from
    // its own Run or Cleanup.
    ~IzThread() override;

    virtual void InsertThreadList(IzThread* thread);
    virtual void RemoveThreadList(IzThread* thread);
    virtual void Run();
    virtual void Cleanup();

    void Start();
    // Waits until the thread procedure has ended (the timeout is not used).
    // Not for threads that delete themselves: the object may be gone.
    bool Join(unsigned timeout);
    // Opens the start gate when not started, then waits until finished.
    void DestroyThread();
    // Opens the join gate if it is still held.
    void RelaseLock();
    // From the thread itself: ends it at once. From another thread: cancels
    // it; it counts as finished when it has really stopped.
    void Exit();

    bool GetPthreadSchedParam(int* policy, sched_param* param);
    bool SetPthreadSchedParam(int policy, const sched_param* param);
    pthread_t GetPthreadID() const;
    unsigned GetStackSize() const;
    // The number drawn from the service (0 without one).
    uint64_t GetID() const;
    void EnableCoreService(unsigned enable);
    void ReleaseThreadResource();
    int Initialize();

    uint32_t GetRetunCode() const { return m_returnCode; }
    void SetRetunCode(uint32_t code) { m_returnCode = code; }
    void SetKill() { m_flags.fetch_or(IZ_THREAD_FINISHED); }
    bool CheckKill() const { return (m_flags.load() & IZ_THREAD_FINISHED) != 0; }
    // Requests termination and wakes a thread waiting in WaitTerminate.
    void SetTerminate() {
        m_flags.fetch_or(IZ_THREAD_TERMINATE);
        m_flags.notify_all();
    }
    bool CheckTerminate() const { return (m_flags.load() & IZ_THREAD_TERMINATE) != 0; }
    // For a thread with nothing to do until it is asked to end: returns once
    // termination has been requested.
    void WaitTerminate() const;
    // Returns once the thread procedure has come to its start gate (at once
    // when it has passed it): from then on only Start lets it run.
    void WaitAtStartGate() const;
    bool CheckStart() const { return (m_flags.load() & IZ_THREAD_STARTED) != 0; }
    uint32_t GetFlags() const { return m_flags.load(); }
    IzThread* GetNextThread() const { return m_next; }

private:
    friend class IzThreadService;
    static void* _ThreadProc(void* self);
    static void _ThreadProcEnd(void* self);
    void _OpenJoinGate();
    bool _IsCurrentThread() const;

    pthread_t m_thread;
    pthread_attr_t m_attributes;
    IzSynchSemaphore m_startGate;
    IzSynchSemaphore m_joinGate;
    std::atomic<uint32_t> m_flags;
    std::atomic<bool> m_atStartGate;
    unsigned m_stackSize;
    uint32_t m_returnCode;
    uint64_t m_number;
    IzThread* m_next;
    IzThreadService* m_service;
};

class IzThreadService : public IzSynchSynchronize {
public:
    explicit IzThreadService(const IzThreadInitParam* param);
    ~IzThreadService() override;

    bool IsUsable() const;
    IzThread* GetFirstThread() const { return m_head; }

private:
    friend class IzThread;
    friend int IzThreadServerClose();

    uint64_t m_nextNumber;
    IzHeap m_heap;
    void* m_area;
    IzThread* m_head;
    IzSynchCriticalSection m_joinLock;
};

// Set when the caller of the list operations already holds the list lock.
extern unsigned _iz_call_core_service;

int IzThreadServerInitialize(const IzThreadInitParam* param);
// Requests every listed thread to terminate, starts those not started, and
// returns when the list is empty; then deletes the service.
int IzThreadServerClose();
// Forgets the service without deleting it.
void IzThreadServerReset();
IzThreadService* IzThreadServerGetCurrent();
pthread_t IzThreadGetCurrentID();
