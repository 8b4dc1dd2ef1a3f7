#include "varenholt/hwmon/vh_hwmon.h"

#include <cerrno>
#include <cstring>

#include "varenholt/state/vh_state.h"

static std::string s_folder;

void vhHwmonSetFolder(const char* folder)
{
    s_folder = folder ? folder : "";
}

std::string vhHwmonFolder()
{
    return s_folder.empty() ? vhStatePath("hwmon") : s_folder;
}

FILE* vhHwmonOpen(const char* path, const char* mode)
{
    const size_t prefix = strlen(VH_HWMON_DEVICE_DIR);
    if (!path || strncmp(path, VH_HWMON_DEVICE_DIR, prefix) != 0) {
        errno = ENOENT;
        return nullptr;
    }
    const char* name = path + prefix;
    if (!name[0] || strchr(name, '/') || strstr(name, "..")) {
        errno = ENOENT;
        return nullptr;
    }
    if (!mode || (strcmp(mode, "r") != 0 && strcmp(mode, "rb") != 0)) {
        errno = EACCES;
        return nullptr;
    }
    return fopen((vhHwmonFolder() + "/" + name).c_str(), mode);
}
