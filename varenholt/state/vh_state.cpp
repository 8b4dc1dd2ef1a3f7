#include "varenholt/state/vh_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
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

int vhStateWriteAtomic(const char* name, const void* data, size_t size)
{
    std::string dir = vhStateDir();
    mkdir(dir.c_str(), 0755);
    std::string path = dir + "/" + name;
    std::string temp = path + s_tempMark + std::string(VH_STATE_TEMP_RANDOM, 'X');
    int fd = mkstemp(temp.data());
    if (fd < 0)
        return 0;
    int ok = _vhStateWriteAll(fd, data, size) && fsync(fd) == 0;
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
