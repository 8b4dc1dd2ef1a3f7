/*
 * Puts pthread mutexes and POSIX semaphores behind Lock and Unlock results of true or false. A
 * constructor that cannot make its primitive sets status ERROR, and the critical section and
 * synchronize objects copy that status outward from the object they wrap. Callers therefore test
 * the status after construction. The monitor pairs one Lock with one Unlock over its own lifetime.
 */
#include "system/varn/iz_synch.h"

#include <cerrno>

IzSynchObject::IzSynchObject(uint32_t type) : m_kind(type) {}

IzSynchObject::~IzSynchObject() = default;

bool IzSynchObject::Lock(unsigned) { return false; }

bool IzSynchObject::Unlock() { return false; }

void* IzSynchObject::GetPthreadHandle() { return reinterpret_cast<uint8_t*>(this) + sizeof(IzSynchObject); }

IzSynchMutex::IzSynchMutex(const pthread_mutexattr_t* attributes)
    : IzSynchObject(IZ_SYNCH_TYPE_MUTEX), m_made(false) {
    // m_made records success, because locking or destroying a mutex that was not initialised is
    // undefined.
    if (pthread_mutex_init(&m_mutex, attributes) == 0) {
        m_made = true;
    } else {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchMutex::~IzSynchMutex() {
    if (m_made) {
        pthread_mutex_destroy(&m_mutex);
    }
}

bool IzSynchMutex::Lock(unsigned) { return m_made && pthread_mutex_lock(&m_mutex) == 0; }

bool IzSynchMutex::Unlock() { return m_made && pthread_mutex_unlock(&m_mutex) == 0; }

IzSynchCriticalSection::IzSynchCriticalSection() : IzSynchObject(IZ_SYNCH_TYPE_CRITICAL_SECTION) {
    if (m_mutex.TestStatus(IZ_STATUS_ERROR)) {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchSynchronize::IzSynchSynchronize() : IzSynchObject(IZ_SYNCH_TYPE_SYNCHRONIZE) {
    if (m_section.TestStatus(IZ_STATUS_ERROR)) {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchSemaphore::IzSynchSemaphore(int shared, unsigned value)
    : IzSynchObject(IZ_SYNCH_TYPE_SEMAPHORE), m_handle(nullptr), m_named(false) {
    if (sem_init(&m_semaphore, shared, value) == 0) {
        m_handle = &m_semaphore;
    } else {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchSemaphore::IzSynchSemaphore(const char* name, int openFlags, unsigned mode, unsigned value)
    : IzSynchObject(IZ_SYNCH_TYPE_SEMAPHORE), m_handle(nullptr), m_named(true) {
    // A null name is turned into SEM_FAILED, so it takes the same error path as a failed sem_open.
    sem_t* handle = name ? sem_open(name, openFlags, mode_t(mode), value) : SEM_FAILED;
    if (handle != SEM_FAILED) {
        m_handle = handle;
    } else {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchSemaphore::~IzSynchSemaphore() { DestroySemaphore(); }

bool IzSynchSemaphore::Lock(unsigned) {
    if (m_handle == nullptr) {
        return false;
    }
    int result;
    // A signal handler can interrupt sem_wait with EINTR before the count was taken, so the wait
    // starts again.
    do {
        result = sem_wait(m_handle);
    } while (result != 0 && errno == EINTR);
    return result == 0;
}

bool IzSynchSemaphore::Unlock() { return m_handle && sem_post(m_handle) == 0; }

void IzSynchSemaphore::DestroySemaphore() {
    if (m_handle == nullptr) {
        return;
    }
    // Each kind has its own release call: sem_close is for handles from sem_open, sem_destroy for
    // those from sem_init.
    if (m_named) {
        sem_close(m_handle);
    } else {
        sem_destroy(m_handle);
    }
    // Clearing the handle makes a second call, such as the destructor's, do nothing.
    m_handle = nullptr;
}

IzSynchMonitor::IzSynchMonitor(IzSynchObject* object) : IzSynchMonitor(object, IZ_SYNCH_INFINITE) {}

IzSynchMonitor::IzSynchMonitor(IzSynchObject* object, unsigned timeout) : m_object(object), m_locked(false) {
    if (object != nullptr && object->Lock(timeout)) {
        m_locked = true;
    } else {
        SetStatus(IZ_STATUS_ERROR);
    }
}

IzSynchMonitor::~IzSynchMonitor() {
    // Unlocking without having locked would release another holder's lock, or use a null object.
    if (m_locked) {
        m_object->Unlock();
    }
}
