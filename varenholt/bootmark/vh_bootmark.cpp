#include "varenholt/bootmark/vh_bootmark.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "varenholt/sysroot/vh_sysroot.h"

namespace {

// Makes every folder on the way to the file (the simulated root included),
// as the boot program's own start-up would have.
void _makeFolders(const std::string& path) {
    const std::string root = vhSysRoot();
    for (size_t slash = root.find('/', 1); slash != std::string::npos; slash = root.find('/', slash + 1)) {
        mkdir(root.substr(0, slash).c_str(), 0777);
    }
    mkdir(root.c_str(), 0777);
    for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
        vhSysMkdir(path.substr(0, slash).c_str(), 0777);
    }
}

}  // namespace

int vhBootMarkerTouch(const char* path) {
    if (path == nullptr || path[0] != '/') {
        return -1;
    }
    _makeFolders(path);
    const int fd = vhSysOpen(path, O_WRONLY | O_CREAT, 0666);
    if (fd < 0) {
        return -1;
    }
    futimens(fd, nullptr);
    close(fd);
    return 0;
}

int vhBootMarkerExists(const char* path) {
    struct stat64 st;
    return vhSysStat(path, &st) == 0 ? 1 : 0;
}

int vhBootMarkerTake(const char* path) {
    if (!vhBootMarkerExists(path)) {
        return 0;
    }
    vhSysUnlink(path);
    return 1;
}
