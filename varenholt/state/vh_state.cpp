#include "varenholt/state/vh_state.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static VhStateHook s_hook;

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

// A file that exists but cannot be read: the error names it and the reason.
static long _vhStateUnreadable(const std::string& path, int error)
{
    fprintf(stderr, "state: cannot read the state file %s: %s; the device it keeps does not open, and the file "
                    "is left as it is\n",
            path.c_str(), strerror(error));
    return VH_STATE_UNREADABLE;
}

long vhStateRead(const char* name, void* data, size_t size)
{
    const std::string path = vhStatePath(name);
    int fd = vhStateOpenCall(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT ? VH_STATE_ABSENT : _vhStateUnreadable(path, errno);
    size_t done = 0;
    while (done < size) {
        ssize_t n = vhStateReadCall(fd, static_cast<char*>(data) + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int error = errno;
            close(fd);
            return _vhStateUnreadable(path, error);
        }
        if (n == 0)
            break;
        done += (size_t)n;
    }
    close(fd);
    return (long)done;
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
    std::string temp = path + ".tmp-XXXXXX";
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
