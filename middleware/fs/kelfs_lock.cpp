/*
 * Runs a lock and a first-error slot around an owner's operations: Enter, then work that may Keep
 * or Fail, then Finish while the lock still guards the error, and Leave last.
 */
#include "middleware/fs/kelfs_lock.h"

void KelFsLock::Keep(KelError code)
{
    if (error == 0)
        error = code;
}

bool KelFsLock::CreateIn(void* work, int32_t size, const char* failure)
{
    KelError e;
    cs = KelCsObj::Create(work, size, e);
    if (cs == nullptr) {
        kelErr_Notify(0, failure);
        return false;
    }
    return true;
}

void KelFsLock::Destroy()
{
    if (cs == nullptr)
        return;
    KelError e;
    cs->Destroy(e);
    cs = nullptr;
}

bool KelFsLock::Enter()
{
    // Starting from failure makes a missing critical section take the same path as a refused
    // enter.
    KelError e = KEL_ERR_FAILURE;
    if (cs != nullptr)
        cs->Enter(e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify(0, messages_->enterFailed);
        Keep(e);
        return false;
    }
    return true;
}

void KelFsLock::Leave()
{
    KelError e;
    cs->Leave(e);
    if (e != KEL_ERR_NONE) {
        kelErr_Notify(0, messages_->leaveFailed);
        Keep(e);
    }
}

void KelFsLock::Finish(KelError& err)
{
    err = error;
    error = 0;
}

void KelFsLock::Fail(const char* message, KelError code)
{
    kelErr_Notify(0, message);
    Keep(code);
}
