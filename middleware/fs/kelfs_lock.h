// The lock and sticky error shared by the file system's objects: a public
// operation takes the lock, keeps the first failure it meets, hands that
// error to its caller and leaves the lock.
#pragma once
#include "middleware/base/kel_cs.h"
#include "middleware/base/kel_error.h"

// The messages that report a failed enter and a failed leave.
struct KelFsLockMessages {
    const char* enterFailed;
    const char* leaveFailed;
};

class KelFsLock {
public:
    constexpr explicit KelFsLock(const KelFsLockMessages* messages) : cs(nullptr), error(0), messages_(messages) {}

    // Makes the critical section in the owner's work area; false after
    // reporting failure when it cannot be made.
    bool CreateIn(void* work, int32_t size, const char* failure);
    // Destroys the critical section, when there is one.
    void Destroy();
    // False (reported and kept) when the lock is missing or cannot be taken.
    bool Enter();
    void Leave();
    // Hands the kept error to err and clears it.
    void Finish(KelError& err);
    // Reports message as an error and keeps code unless an error is kept.
    void Fail(const char* message, KelError code = KEL_ERR_FAILURE);
    void Keep(KelError code);

    KelCsObj* cs;
    KelError error;

private:
    const KelFsLockMessages* messages_;
};
