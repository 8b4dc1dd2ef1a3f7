#include "varenholt/state/vh_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <climits>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

static VhStateHook s_hook;

// A temporary file's name is its state file's, this mark and the six
// letters or digits mkstemp makes of the template's X's.
static const char s_tempMark[] = ".tmp-";
enum { VH_STATE_TEMP_RANDOM = 6 };

void vhStateSetHook(VhStateHook hook) { s_hook = hook; }

std::string vhStateDir()
{
    const char* dir = getenv("VARENHOLT_STATE_DIR");
    if (dir && dir[0])
        return dir;
    return "../state";
}

std::string vhStatePath(const char* name)
{
    return vhStateDir() + "/" + name;
}

static int _vhStateOpen(const char* path, int flags) { return open(path, flags); }

int (*vhStateOpenCall)(const char* path, int flags) = _vhStateOpen;
ssize_t (*vhStateReadCall)(int fd, void* data, size_t size) = read;

const char* const vhStateFiles[VH_STATE_FILE_COUNT] = {
    VH_STATE_FILE_EEPROM,
    VH_STATE_FILE_LBB_SRAM,
    VH_STATE_FILE_LBB_SECTOR,
};

// A file that exists but cannot be read: the error names it, the reason and
// what follows from it.
static long _vhStateUnreadable(const std::string& path, int error, const char* outcome)
{
    fprintf(stderr, "state: cannot read the state file %s: %s; %s, and the file is left as it is\n", path.c_str(),
            strerror(error), outcome);
    return VH_STATE_UNREADABLE;
}

// Reads a state file up to size bytes into data, or with no data to its end
// into a scratch buffer: the bytes read, VH_STATE_ABSENT or
// VH_STATE_UNREADABLE (after the error).
static long _vhStateReadFile(const char* name, char* data, size_t size, const char* outcome)
{
    const std::string path = vhStatePath(name);
    const int fd = vhStateOpenCall(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return VH_STATE_ABSENT;
        return _vhStateUnreadable(path, errno, outcome);
    }
    char scratch[4096];
    size_t done = 0;
    for (;;) {
        char* into = data ? data + done : scratch;
        const size_t room = data ? size - done : sizeof scratch;
        if (room == 0)
            break;
        const ssize_t n = vhStateReadCall(fd, into, room);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return _vhStateUnreadable(path, error, outcome);
        }
        if (n == 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return (long)done;
}

long vhStateRead(const char* name, void* data, size_t size)
{
    return _vhStateReadFile(name, static_cast<char*>(data), size, "the device it keeps does not open");
}

int vhStateCheckReadable()
{
    int readable = 1;
    for (const char* name : vhStateFiles) {
        if (_vhStateReadFile(name, nullptr, 0, "the game does not start") == VH_STATE_UNREADABLE)
            readable = 0;
    }
    return readable;
}

static int _vhStateWriteAll(int fd, const void* data, size_t size)
{
    size_t done = 0;
    while (done < size) {
        ssize_t n = write(fd, static_cast<const char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return 0;
        done += (size_t)n;
    }
    return 1;
}

int (*vhStateSyncCall)(int fd) = fsync;

// Flushes the folder's entries to the disk: 1 when done, else 0 with errno
// saying why.
static int _vhStateSyncFolder(const std::string& dir)
{
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const int ok = vhStateSyncCall(fd) == 0;
    const int error = errno;
    close(fd);
    errno = error;
    return ok;
}

// The folder that holds dir: "." for a bare name, "/" for one at the root.
static std::string _vhStateParent(const std::string& dir)
{
    size_t end = dir.find_last_not_of('/');
    if (end == std::string::npos)
        return "/";
    const size_t slash = dir.rfind('/', end);
    if (slash == std::string::npos)
        return ".";
    end = dir.find_last_not_of('/', slash);
    return end == std::string::npos ? "/" : dir.substr(0, end + 1);
}

// Makes the state folder when missing and flushes the new entry into its
// parent, so that the folder outlives a power cut as the files written into
// it do: 1 when the folder is there, else 0 with errno saying why. A folder
// made whose entry cannot be flushed is taken away again, so that the next
// attempt makes and flushes it afresh.
static int _vhStateMakeFolder(const std::string& dir)
{
    if (mkdir(dir.c_str(), 0755) != 0)
        return errno == EEXIST;
    if (_vhStateSyncFolder(_vhStateParent(dir)))
        return 1;
    const int error = errno;
    rmdir(dir.c_str());
    errno = error;
    return 0;
}

int vhStateWriteAtomic(const char* name, const void* data, size_t size)
{
    std::string dir = vhStateDir();
    if (!_vhStateMakeFolder(dir))
        return 0;
    std::string path = dir + "/" + name;
    std::string temp = path + s_tempMark + std::string(VH_STATE_TEMP_RANDOM, 'X');
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return 0;
    int ok = _vhStateWriteAll(fd, data, size) && vhStateSyncCall(fd) == 0;
    if (close(fd) != 0)
        ok = 0;
    if (ok && s_hook)
        s_hook(name, VH_STATE_TEMP_WRITTEN);
    if (ok && rename(temp.c_str(), path.c_str()) != 0)
        ok = 0;
    if (!ok) {
        unlink(temp.c_str());
        return 0;
    }
    // The rename is an entry of the folder: until the folder reaches the
    // disk a power cut can bring the old file back. The new file stays when
    // this fails (the old one is gone by then), but the write is not done.
    if (!_vhStateSyncFolder(dir))
        return 0;
    if (s_hook)
        s_hook(name, VH_STATE_REPLACED);
    return 1;
}

int (*vhStateUnlinkCall)(const char* path) = unlink;

// The letters and digits mkstemp puts in place of the X's, whatever the
// locale.
static int _vhStateIsTempLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

// 1 when name is a state file's name, the mark and six letters or digits.
static int _vhStateIsTemporary(const char* name)
{
    for (const char* file : vhStateFiles) {
        const size_t fileLength = strlen(file);
        if (strncmp(name, file, fileLength) != 0)
            continue;
        const char* rest = name + fileLength;
        if (strncmp(rest, s_tempMark, sizeof s_tempMark - 1) != 0)
            continue;
        rest += sizeof s_tempMark - 1;
        int n = 0;
        while (n < VH_STATE_TEMP_RANDOM && _vhStateIsTempLetter(rest[n]))
            n++;
        if (n == VH_STATE_TEMP_RANDOM && rest[n] == '\0')
            return 1;
    }
    return 0;
}

static void _vhStateTemporaryStays(const std::string& path, int error)
{
    fprintf(stderr, "state: cannot remove the temporary file %s: %s; it stays\n", path.c_str(), strerror(error));
}

static void _vhStateFolderUnlisted(const std::string& dir, int error)
{
    fprintf(stderr, "state: cannot list the state folder %s: %s; the temporary files of cut writes stay\n",
            dir.c_str(), strerror(error));
}

void vhStateRemoveTemporaries()
{
    const std::string dir = vhStateDir();
    DIR* folder = opendir(dir.c_str());
    if (!folder) {
        if (errno != ENOENT)
            _vhStateFolderUnlisted(dir, errno);
        return;
    }
    // The 64-bit calls: on a 32-bit build the plain ones fail with EOVERFLOW
    // on a file system with inode numbers past 32 bits.
    for (;;) {
        errno = 0;
        const struct dirent64* entry = readdir64(folder);
        if (!entry) {
            if (errno != 0)
                _vhStateFolderUnlisted(dir, errno);
            break;
        }
        if (!_vhStateIsTemporary(entry->d_name))
            continue;
        const std::string path = dir + "/" + entry->d_name;
        struct stat64 st;
        // lstat: a link is judged, and removed, as itself.
        if (lstat64(path.c_str(), &st) != 0) {
            if (errno != ENOENT)
                _vhStateTemporaryStays(path, errno);
            continue;
        }
        if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode))
            continue;
        if (vhStateUnlinkCall(path.c_str()) != 0 && errno != ENOENT)
            _vhStateTemporaryStays(path, errno);
    }
    closedir(folder);
}

// The state folder this process holds: the open descriptor of its lock file
// that carries the lock (-1 when no lock could be taken), the folder's
// identity and the holds not yet released. A forked child starts with a copy
// of all of it and shares the descriptor's lock.
static int s_heldFd = -1;
static dev_t s_heldDev;
static ino64_t s_heldIno;
static int s_holds;

int (*vhStateFlockCall)(int fd, int operation) = flock;

static void _vhStateNotHeld(const char* what, const std::string& dir, int error)
{
    fprintf(stderr, "state: cannot %s the state folder %s: %s; the run does not start\n", what, dir.c_str(),
            strerror(error));
}

// The folder by its full path: "../state" says little to a person who
// started the run from elsewhere.
static std::string _vhStateShown(const std::string& dir)
{
    char full[PATH_MAX];
    return realpath(dir.c_str(), full) ? std::string(full) : dir;
}

// The name of the program process pid runs: the base name of the first word
// of its command line, or of the first word after the user-mode emulator's
// (qemu-*) and its options when it runs under one; "" when it cannot be read.
static std::string _vhStateProgramName(long pid)
{
    const std::string path = "/proc/" + std::to_string(pid) + "/cmdline";
    FILE* file = fopen(path.c_str(), "re");
    if (!file)
        return "";
    char words[4096];
    const size_t n = fread(words, 1, sizeof words - 1, file);
    fclose(file);
    words[n] = '\0';
    std::string name;
    for (size_t at = 0; at < n; at += strlen(words + at) + 1) {
        const char* slash = strrchr(words + at, '/');
        name = slash ? slash + 1 : words + at;
        if (at == 0 && name.compare(0, 5, "qemu-") == 0)
            continue;
        if (at > 0 && words[at] == '-')
            continue;
        break;
    }
    return name;
}

// The process that holds an flock on the file dev:ino, from /proc/locks
// (where each lock's line has its holder's process id and then the file as
// major:minor:inode, the device's numbers in hex); 0 when none is listed.
static long _vhStateLockHolder(dev_t dev, ino64_t ino)
{
    FILE* locks = fopen("/proc/locks", "re");
    if (!locks)
        return 0;
    long holder = 0;
    char line[256];
    while (holder == 0 && fgets(line, sizeof line, locks)) {
        // A line that starts "N: ->" is a waiter's, not the holder's.
        if (strstr(line, "->") || !strstr(line, "FLOCK"))
            continue;
        long pid = 0;
        char* save = nullptr;
        for (char* word = strtok_r(line, " \t\n", &save); word; word = strtok_r(nullptr, " \t\n", &save)) {
            unsigned major_ = 0, minor_ = 0;
            unsigned long long inode = 0;
            int used = 0;
            if (sscanf(word, "%x:%x:%llu%n", &major_, &minor_, &inode, &used) == 3 && word[used] == '\0') {
                if (major_ == major(dev) && minor_ == minor(dev) && inode == (unsigned long long)ino && pid > 0)
                    holder = pid;
                break;
            }
            char* end = nullptr;
            pid = strtol(word, &end, 10);
            if (*end != '\0')
                pid = 0;
        }
    }
    fclose(locks);
    return holder;
}

// The holder a lock file names, as the holder wrote it ("PID PROGRAM\n"):
// its process id, or 0 when the file holds no whole line with one, and its
// program in *program ("" when not named). That holder may run on another
// machine that shares the folder, whose processes /proc/locks does not list.
static long _vhStateLockFileHolder(int fd, std::string* program)
{
    char text[256];
    ssize_t n;
    do
        n = pread(fd, text, sizeof text - 1, 0);
    while (n < 0 && errno == EINTR);
    if (n <= 0)
        return 0;
    text[n] = '\0';
    char* end = strchr(text, '\n');
    if (!end || text[0] < '0' || text[0] > '9')
        return 0;
    *end = '\0';
    char* rest = nullptr;
    errno = 0;
    const long pid = strtol(text, &rest, 10);
    if (pid <= 0 || errno == ERANGE || (*rest != '\0' && *rest != ' '))
        return 0;
    *program = *rest == ' ' ? rest + 1 : "";
    return pid;
}

// Writes this process into the lock file it has just locked, so that a
// second run can name it. Not flushed, and a failure is let be: the line
// only serves that run's message.
static void _vhStateNameHolder(int fd)
{
    const std::string line = std::to_string((long)getpid()) + " " + _vhStateProgramName(getpid()) + "\n";
    if (ftruncate(fd, 0) != 0)
        return;
    const ssize_t written = pwrite(fd, line.data(), line.size(), 0);
    (void)written;
}

// The line for a folder another run holds through its lock file lockFd:
// the holder as /proc/locks lists it on this machine, else as the file names
// it.
static void _vhStateInUse(const std::string& dir, int lockFd)
{
    std::string name;
    struct stat64 st;
    long pid = fstat64(lockFd, &st) == 0 ? _vhStateLockHolder(st.st_dev, st.st_ino) : 0;
    if (pid > 0)
        name = _vhStateProgramName(pid);
    else
        pid = _vhStateLockFileHolder(lockFd, &name);
    std::string who;
    if (pid > 0)
        who = " (process " + std::to_string(pid) + (name.empty() ? "" : ", " + name) + ")";
    fprintf(stderr,
            "state: the state folder %s is in use by another run%s: one folder serves one run at a time; wait for "
            "that run to end, or name another folder with VARENHOLT_STATE_DIR\n",
            _vhStateShown(dir).c_str(), who.c_str());
}

static void _vhStateNoLock(const std::string& dir, int error)
{
    const std::string shown = _vhStateShown(dir);
    fprintf(stderr,
            "state: the state folder %s cannot be locked (%s/" VH_STATE_LOCK_FILE ": %s): a second run on the "
            "folder would not be stopped; the run goes on\n",
            shown.c_str(), shown.c_str(), strerror(error));
}

// An exclusive flock on fd, without waiting: 0, or the error.
static int _vhStateLock(int fd)
{
    int locked;
    do
        locked = vhStateFlockCall(fd, LOCK_EX | LOCK_NB);
    while (locked != 0 && errno == EINTR);
    return locked == 0 ? 0 : errno;
}

int vhStateHold()
{
    const std::string dir = vhStateDir();
    if (!_vhStateMakeFolder(dir)) {
        _vhStateNotHeld("make", dir, errno);
        return 0;
    }
    const int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat64 st;
    if (dirFd < 0 || fstat64(dirFd, &st) != 0) {
        _vhStateNotHeld("open", dir, errno);
        if (dirFd >= 0)
            close(dirFd);
        return 0;
    }
    // Held already, by this process or the parent it was forked from: the
    // lock is on the held descriptor.
    if (s_holds > 0 && st.st_dev == s_heldDev && st.st_ino == s_heldIno) {
        close(dirFd);
        s_holds++;
        return 1;
    }
    // The lock is on a file opened for writing, never on the folder: an NFS
    // client takes a folder's flock as a lock of its own machine alone,
    // while it carries a lock on a file open for writing to the server, where
    // every machine that shares the folder meets it. flock rather than an
    // fcntl lock: NFS turns either into the same whole-file lock on the
    // server, and only flock's line in /proc/locks names the holding process.
    // The file is opened as it is, so that a run refused the lock changes
    // nothing in it.
    int lockFd = openat(dirFd, VH_STATE_LOCK_FILE, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    int error = lockFd < 0 ? errno : _vhStateLock(lockFd);
    close(dirFd);
    if (error == EWOULDBLOCK) {
        _vhStateInUse(dir, lockFd);
        close(lockFd);
        return 0;
    }
    if (error == 0) {
        _vhStateNameHolder(lockFd);
    } else {
        _vhStateNoLock(dir, error);
        if (lockFd >= 0)
            close(lockFd);
        lockFd = -1;
    }
    // Another folder than the one held: the process moves to the new one,
    // and the old one's lock goes with its descriptor.
    if (s_holds > 0 && s_heldFd >= 0)
        close(s_heldFd);
    s_heldFd = lockFd;
    s_heldDev = st.st_dev;
    s_heldIno = st.st_ino;
    s_holds++;
    return 1;
}

void vhStateRelease()
{
    if (s_holds == 0 || --s_holds > 0)
        return;
    // close, never flock(LOCK_UN): a forked child's descriptor shares the
    // parent's lock, which LOCK_UN would release for both.
    if (s_heldFd >= 0)
        close(s_heldFd);
    s_heldFd = -1;
}
