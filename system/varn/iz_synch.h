// Lockable objects over POSIX mutexes and semaphores behind one Lock/Unlock
// interface, and a scoped lock that holds one of them for its lifetime.
#pragma once

#include <pthread.h>
#include <semaphore.h>

#include <cstdint>

#include "system/iz_base.h"

// A timeout meaning "wait without limit".
constexpr unsigned IZ_SYNCH_INFINITE = 0xFFFFFFFFu;

// Kind values answered by GetType.
enum : uint32_t {
    IZ_SYNCH_TYPE_SEMAPHORE = 0,
    IZ_SYNCH_TYPE_CRITICAL_SECTION = 1,
    IZ_SYNCH_TYPE_SYNCHRONIZE = 2,
    IZ_SYNCH_TYPE_MUTEX = 255,
};

class IzSynchObject : public IzBase {
public:
    explicit IzSynchObject(uint32_t type);
    ~IzSynchObject() override;
    IzSynchObject(const IzSynchObject&) = delete;
    IzSynchObject& operator=(const IzSynchObject&) = delete;

    // The plain object has nothing to lock: both answer false.
    virtual bool Lock(unsigned timeout);
    virtual bool Unlock();
    // The lock object held just past the IzSynchObject part.
    virtual void* GetPthreadHandle();

    uint32_t GetType() const { return m_kind; }

private:
    uint32_t m_kind;
};

// A POSIX mutex; the timeout of Lock is not used.
class IzSynchMutex : public IzSynchObject {
public:
    explicit IzSynchMutex(const pthread_mutexattr_t* attributes = nullptr);
    ~IzSynchMutex() override;
    bool Lock(unsigned timeout) override;
    bool Unlock() override;
    void* GetPthreadHandle() override { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
    bool m_made;
};

class IzSynchCriticalSection : public IzSynchObject {
public:
    IzSynchCriticalSection();
    bool Lock(unsigned timeout) override { return m_mutex.Lock(timeout); }
    bool Unlock() override { return m_mutex.Unlock(); }
    void* GetPthreadHandle() override { return &m_mutex; }

private:
    IzSynchMutex m_mutex;
};

// An object that carries its own critical section; base of the thread classes.
class IzSynchSynchronize : public IzSynchObject {
public:
    IzSynchSynchronize();
    bool Lock(unsigned timeout) override { return m_section.Lock(timeout); }
    bool Unlock() override { return m_section.Unlock(); }
    void* GetPthreadHandle() override { return &m_section; }

private:
    IzSynchCriticalSection m_section;
};

// A counting semaphore: Lock waits, Unlock posts. Any thread may post, so it
// also serves as a gate that one thread closes and another opens.
class IzSynchSemaphore : public IzSynchObject {
public:
    // An unnamed semaphore (shared between processes when shared is non-zero).
    IzSynchSemaphore(int shared, unsigned value);
    // A named semaphore opened with sem_open's flags and mode.
    IzSynchSemaphore(const char* name, int openFlags, unsigned mode, unsigned value);
    ~IzSynchSemaphore() override;
    bool Lock(unsigned timeout) override;
    bool Unlock() override;
    void* GetPthreadHandle() override { return m_handle; }
    // Closes a named semaphore or destroys an unnamed one; later calls fail.
    void DestroySemaphore();

private:
    sem_t m_semaphore;
    sem_t* m_handle;  // the semaphore in use, null when none
    bool m_named;
};

// Holds a lock on an object for the monitor's lifetime; status ERROR when
// the object is null or the lock failed.
class IzSynchMonitor : public IzBase {
public:
    explicit IzSynchMonitor(IzSynchObject* object);
    IzSynchMonitor(IzSynchObject* object, unsigned timeout);
    ~IzSynchMonitor() override;
    IzSynchMonitor(const IzSynchMonitor&) = delete;
    IzSynchMonitor& operator=(const IzSynchMonitor&) = delete;

    bool IsLocked() const { return m_locked; }

private:
    IzSynchObject* m_object;
    bool m_locked;
};
