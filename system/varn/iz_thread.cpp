/*
 * Runs each IzThread on a POSIX thread, steered by two semaphores used as gates and by atomic flag
 * bits. The constructor closes both gates, creates the thread and lists it; Start opens the start
 * gate, and _ThreadProc then calls Run and Cleanup. The end handler opens the join gate and sets
 * FINISHED, which the destructor and DestroyThread wait for. The list and the numbering belong to
 * one global service, which must exist before a thread is constructed, since m_service is taken
 * only there.
 */
#include "system/varn/iz_thread.h"

#include <limits.h>
#include <unistd.h>

unsigned _iz_call_core_service = 0;

namespace {

IzThreadService* _iz_thread_service = nullptr;

// The thread object whose procedure runs on this thread, until that object
// is destroyed; the procedure touches its object only while this matches.
thread_local IzThread* _iz_thread_self = nullptr;

// The list lock, unless the caller said it already holds it.
class IzThreadListLock {
public:
    // The choice is made once here and kept in m_service, so a change of the global flag in
    // between cannot unbalance lock and unlock.
    explicit IzThreadListLock(IzThreadService* service)
        : m_service(_iz_call_core_service ? nullptr : service) {
        if (m_service) {
            m_service->Lock(IZ_SYNCH_INFINITE);
        }
    }
    ~IzThreadListLock() {
        if (m_service) {
            m_service->Unlock();
        }
    }

private:
    IzThreadService* m_service;
};

}  // namespace

IzThread::IzThread(unsigned stackSize)
    : m_thread(),
      m_startGate(0, 1),
      m_joinGate(0, 1),
      m_flags(0),
      m_atStartGate(false),
      m_stackSize(stackSize),
      m_returnCode(0),
      m_number(0),
      m_next(nullptr),
      m_service(_iz_thread_service) {
    pthread_attr_init(&m_attributes);
    if (stackSize != 0) {
        // pthread_attr_setstacksize refuses sizes below PTHREAD_STACK_MIN, so small requests are
        // raised: with a minimum of 16384, a request of 4096 becomes 16384. GetStackSize still
        // reports 4096. Zero leaves the system default.
        pthread_attr_setstacksize(&m_attributes, stackSize < unsigned(PTHREAD_STACK_MIN) ? unsigned(PTHREAD_STACK_MIN) : stackSize);
    }
    // Returning before CREATED is set makes the destructor skip the waiting, joining and
    // unlisting.
    if (TestStatus(IZ_STATUS_ERROR) || m_startGate.TestStatus(IZ_STATUS_ERROR) ||
        m_joinGate.TestStatus(IZ_STATUS_ERROR)) {
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    // Both gates are closed before the thread exists, so it can neither run
    // nor report its end before it is fully registered.
    m_startGate.Lock(IZ_SYNCH_INFINITE);
    m_joinGate.Lock(IZ_SYNCH_INFINITE);
    if (pthread_create(&m_thread, &m_attributes, &IzThread::_ThreadProc, this) != 0) {
        // No thread will ever open this gate, so it is opened here; otherwise Join would block for
        // good.
        m_joinGate.Unlock();
        SetStatus(IZ_STATUS_ERROR);
        return;
    }
    m_flags.fetch_or(IZ_THREAD_CREATED | IZ_THREAD_JOIN_HELD);
    if (m_service) {
        {
            // This block ends before InsertThreadList, which takes the same non-recursive lock
            // itself.
            IzThreadListLock list(m_service);
            m_number = m_service->m_nextNumber++;
        }
        InsertThreadList(this);
    }
}

IzThread::~IzThread() {
    if (m_flags.load() & IZ_THREAD_CREATED) {
        SetTerminate();
        // A thread deleting itself cannot join itself, so it is detached. Clearing the
        // thread-local pointer tells _ThreadProc and _ThreadProcEnd to leave the object alone from
        // here on.
        if (_IsCurrentThread()) {
            _iz_thread_self = nullptr;
            pthread_detach(m_thread);
        } else {
            {
                IzSynchMonitor own(this);
                // ABANDONED is set before the gate opens, so the thread passes through without
                // calling Run. The object's lock is the one Start uses, so only one of the two
                // opens the gate.
                if (!(m_flags.load() & IZ_THREAD_STARTED)) {
                    m_flags.fetch_or(IZ_THREAD_STARTED | IZ_THREAD_ABANDONED);
                    m_startGate.Unlock();
                }
            }
            while (!(m_flags.load() & IZ_THREAD_FINISHED)) {
                sched_yield();
            }
            // FINISHED only says the object is no longer touched; the join waits for the thread
            // itself and frees its resources.
            pthread_join(m_thread, nullptr);
        }
        m_flags.fetch_or(IZ_THREAD_FINISHED);
        // Needed for a self-deleting thread, whose end handler returns early and does not open the
        // join gate.
        RelaseLock();
        if (m_service) {
            RemoveThreadList(this);
        }
    }
    pthread_attr_destroy(&m_attributes);
}

void* IzThread::_ThreadProc(void* self) {
    IzThread* thread = static_cast<IzThread*>(self);
    _iz_thread_self = thread;
    // The handler also runs on pthread_exit and cancellation. Push and pop must stay paired in
    // this scope, with no return between them.
    pthread_cleanup_push(&IzThread::_ThreadProcEnd, self);
    thread->m_atStartGate.store(true);
    thread->m_atStartGate.notify_all();
    thread->m_startGate.Lock(IZ_SYNCH_INFINITE);
    // Putting the count back leaves the start gate open after the thread has passed.
    thread->m_startGate.Unlock();
    if (_iz_thread_self == thread && !(thread->m_flags.load() & IZ_THREAD_ABANDONED)) {
        thread->Run();
    }
    // Run may have deleted the object, so the thread-local pointer is compared first and the flags
    // are read only when it still matches.
    if (_iz_thread_self == thread && !(thread->m_flags.load() & IZ_THREAD_ABANDONED)) {
        thread->Cleanup();
    }
    pthread_cleanup_pop(1);
    return nullptr;
}

// Runs when the procedure ends, returns or is cancelled.
void IzThread::_ThreadProcEnd(void* self) {
    IzThread* thread = static_cast<IzThread*>(self);
    // The object deleted itself earlier, so its memory must not be touched.
    if (_iz_thread_self != thread) {
        return;
    }
    _iz_thread_self = nullptr;
    thread->RelaseLock();
    // The last touch of the object: a destroyer waiting for it may go on.
    thread->m_flags.fetch_or(IZ_THREAD_FINISHED);
}

bool IzThread::_IsCurrentThread() const {
    // m_thread has no meaning until creation succeeded, hence the flag test first.
    return (m_flags.load() & IZ_THREAD_CREATED) && pthread_equal(pthread_self(), m_thread);
}

void IzThread::InsertThreadList(IzThread* thread) {
    if (m_service == nullptr || thread == nullptr) {
        return;
    }
    IzThreadListLock list(m_service);
    thread->m_next = m_service->m_head;
    m_service->m_head = thread;
}

void IzThread::RemoveThreadList(IzThread* thread) {
    if (m_service == nullptr || thread == nullptr) {
        return;
    }
    IzThreadListLock list(m_service);
    // Walking the links rather than the threads means the head needs no special case. Removing B
    // from C, B, A makes C's link point to A; a thread not in the list changes nothing.
    for (IzThread** link = &m_service->m_head; *link; link = &(*link)->m_next) {
        if (*link == thread) {
            *link = thread->m_next;
            thread->m_next = nullptr;
            return;
        }
    }
}

void IzThread::Run() {}

void IzThread::Cleanup() {}

// The gate opens after the object's own lock is released: a thread that
// deletes itself may be gone as soon as the gate is open.
void IzThread::Start() {
    bool open;
    {
        IzSynchMonitor own(this);
        // Only the first call finds STARTED clear, so repeated calls do not raise the gate's count
        // again.
        open = !(m_flags.load() & IZ_THREAD_STARTED);
        if (open) {
            m_flags.fetch_or(IZ_THREAD_STARTED);
        }
    }
    if (open) {
        m_startGate.Unlock();
    }
}

void IzThread::WaitTerminate() const {
    for (uint32_t flags = m_flags.load(); !(flags & IZ_THREAD_TERMINATE); flags = m_flags.load()) {
        // Waiting on the value just read means a change made in between is not missed; a change of
        // some other flag only repeats the loop.
        m_flags.wait(flags);
    }
}

void IzThread::WaitAtStartGate() const {
    // Without a created thread nothing would ever set m_atStartGate, and the wait would not end.
    if (m_flags.load() & IZ_THREAD_CREATED) {
        m_atStartGate.wait(false);
    }
}

bool IzThread::Join(unsigned timeout) {
    // The monitor gives the gate back on return, so later or parallel calls of Join succeed as
    // well.
    IzSynchMonitor gate(&m_joinGate, timeout);
    return gate.IsLocked();
}

void IzThread::DestroyThread() {
    // The thread itself returns at once, because it would otherwise wait for its own end.
    if (!(m_flags.load() & IZ_THREAD_CREATED) || _IsCurrentThread()) {
        return;
    }
    // A thread not started before does execute Run and Cleanup here, unlike in the destructor,
    // which abandons it.
    Start();
    while (!(m_flags.load() & IZ_THREAD_FINISHED)) {
        sched_yield();
    }
}

void IzThread::RelaseLock() {
    IzSynchObject* lock = m_service ? static_cast<IzSynchObject*>(&m_service->m_joinLock) : this;
    IzSynchMonitor guard(lock);
    // The thread's end and the destructor both come here. Testing and clearing the flag under one
    // lock ensures that the gate is opened once.
    if (m_flags.load() & IZ_THREAD_JOIN_HELD) {
        m_flags.fetch_and(~uint32_t(IZ_THREAD_JOIN_HELD));
        m_joinGate.Unlock();
    }
}

void IzThread::Exit() {
    SetTerminate();
    if (!(m_flags.load() & IZ_THREAD_CREATED)) {
        return;
    }
    if (_IsCurrentThread()) {
        // This leaves _ThreadProc through its cleanup handler, so the join gate opens and FINISHED
        // is set, but Cleanup is not called.
        pthread_exit(nullptr);
    }
    // By default the cancellation takes effect at the target's next cancellation point, so the
    // thread may still run when this returns.
    pthread_cancel(m_thread);
}

bool IzThread::GetPthreadSchedParam(int* policy, sched_param* param) {
    return (m_flags.load() & IZ_THREAD_CREATED) && pthread_getschedparam(m_thread, policy, param) == 0;
}

bool IzThread::SetPthreadSchedParam(int policy, const sched_param* param) {
    return (m_flags.load() & IZ_THREAD_CREATED) && pthread_setschedparam(m_thread, policy, param) == 0;
}

pthread_t IzThread::GetPthreadID() const { return m_thread; }

unsigned IzThread::GetStackSize() const { return m_stackSize; }

uint64_t IzThread::GetID() const { return m_number; }

// Although called on one thread object, this sets a global that affects the list locking of all of
// them.
void IzThread::EnableCoreService(unsigned enable) { _iz_call_core_service = enable; }

void IzThread::ReleaseThreadResource() {}

// A live thread keeps the flags, number and link that its end and its
// destruction rely on; only the return code starts again.
int IzThread::Initialize() {
    m_returnCode = 0;
    if (!(m_flags.load() & IZ_THREAD_CREATED)) {
        m_flags.store(0);
        m_stackSize = 0;
        m_number = 0;
        m_next = nullptr;
    }
    return 0;
}

IzThreadService::IzThreadService(const IzThreadInitParam* param)
    : m_nextNumber(16),
      m_heap(param ? param->area : nullptr, param ? param->size : 0, 16),
      m_area(param ? param->area : nullptr),
      m_head(nullptr) {}

IzThreadService::~IzThreadService() = default;

bool IzThreadService::IsUsable() const {
    return m_area != nullptr && m_heap.TestStatus(IZ_STATUS_READY) && !TestStatus(IZ_STATUS_ERROR) &&
           !m_joinLock.TestStatus(IZ_STATUS_ERROR);
}

int IzThreadServerInitialize(const IzThreadInitParam* param) {
    // A further call keeps the existing service and ignores its parameters, yet clears the
    // core-service flag and returns 1.
    if (_iz_thread_service == nullptr) {
        IzThreadService* service = new IzThreadService(param);
        if (!service->IsUsable()) {
            delete service;
            return 0;
        }
        _iz_thread_service = service;
    }
    _iz_call_core_service = 0;
    return 1;
}

// Waits with the list lock released, so that threads being destroyed take it
// to leave the list; each pass asks the listed threads again to end.
int IzThreadServerClose() {
    IzThreadService* service = _iz_thread_service;
    if (service == nullptr) {
        return 0;
    }
    for (;;) {
        service->Lock(IZ_SYNCH_INFINITE);
        for (IzThread* thread = service->m_head; thread; thread = thread->GetNextThread()) {
            thread->SetTerminate();
            thread->Start();
        }
        // A thread leaves the list when its object is destroyed, not when Run ends, so this loop
        // lasts until the owners have deleted their threads.
        const bool empty = service->m_head == nullptr;
        service->Unlock();
        if (empty) {
            break;
        }
        usleep(1000);
    }
    delete service;
    _iz_thread_service = nullptr;
    return 1;
}

void IzThreadServerReset() {
    _iz_thread_service = nullptr;
    _iz_call_core_service = 0;
}

IzThreadService* IzThreadServerGetCurrent() { return _iz_thread_service; }

pthread_t IzThreadGetCurrentID() { return pthread_self(); }
