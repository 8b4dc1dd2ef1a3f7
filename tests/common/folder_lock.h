// A state folder's run lock seen from outside the code that takes it: an
// flock on the folder's lock file (VH_STATE_LOCK_FILE) through a descriptor
// of the test's own, which conflicts with every other open of that file, in
// this process or another.
#pragma once

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>

#include "tests/common/folder_snapshot.h"
#include "varenholt/state/vh_state.h"

namespace testenv {

// The lock file of a state folder.
inline std::string FolderLockFile(const std::string& folder) { return folder + "/" VH_STATE_LOCK_FILE; }

// What a state folder holds (FolderSnapshot), its lock file left out: every
// run that takes the folder writes its name there, a run that then stops (a
// state file it cannot read) included. The lock file itself stays once made,
// so a test that wants the folder's own entry unchanged too starts from a
// folder that has it, as every folder a run has held does.
inline std::map<std::string, std::string> StateFolderSnapshot(const std::string& folder) {
    std::map<std::string, std::string> entries = FolderSnapshot(folder);
    entries.erase(VH_STATE_LOCK_FILE);
    return entries;
}

// True when some other open of folder's lock file holds an flock on it;
// false when it is free (or not there: no run has held the folder). Opened
// for writing, as a run opens it, and never made.
inline bool FolderLocked(const std::string& folder) {
    const int fd = open(FolderLockFile(folder).c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool locked = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);  // drops the lock this probe took, if it took one
    return locked;
}

// Holds an exclusive flock on folder's lock file (made when missing, written
// never) through a descriptor of its own for its lifetime, as another run on
// the folder would.
class FolderLock {
public:
    explicit FolderLock(const std::string& folder)
        : fd_(open(FolderLockFile(folder).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
        locked_ = fd_ >= 0 && flock(fd_, LOCK_EX | LOCK_NB) == 0;
    }
    ~FolderLock() {
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;
    bool Locked() const { return locked_; }

private:
    int fd_;
    bool locked_ = false;
};

}  // namespace testenv
