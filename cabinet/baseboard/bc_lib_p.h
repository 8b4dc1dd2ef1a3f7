// State that the baseboard channel's modules share among themselves.
#pragma once
#include <pthread.h>

#include "cabinet/baseboard/bc_lib.h"

extern uint32_t s_DrvVer;
extern int s_bUse015ioctl;
extern int s_bUse100ioctl;
// Command lock: every post and every wait.
extern pthread_mutex_t s_sem;
// Shared-memory lock: every positioned window transfer and allocator step.
extern pthread_mutex_t s_semShm;

// The answer words a wait copies out for its flags (2 to 6, otherwise 1).
int _bcAnswerWords(uint32_t flags);

// Holds a mutex for its lifetime.
class BcLock {
public:
    explicit BcLock(pthread_mutex_t* mutex) : m_mutex(mutex) { pthread_mutex_lock(m_mutex); }
    ~BcLock() { pthread_mutex_unlock(m_mutex); }
    BcLock(const BcLock&) = delete;
    BcLock& operator=(const BcLock&) = delete;

private:
    pthread_mutex_t* m_mutex;
};
