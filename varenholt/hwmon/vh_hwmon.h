// The hardware-monitor chip's sensor files as the main board sees them: paths
// below "/sys/bus/i2c/devices/0-002e/" are served from a folder of plain
// files that the stand-in provides, never from the host's /sys.
#pragma once
#include <cstdio>
#include <string>

#define VH_HWMON_DEVICE_DIR "/sys/bus/i2c/devices/0-002e/"

// Opens a sensor file for reading ("r" or "rb"): the file of the same name in
// the sensor folder. Other paths, names with a '/' or "..", other modes:
// null with errno ENOENT (or EACCES).
FILE* vhHwmonOpen(const char* path, const char* mode);

// The sensor folder: the one set here, or "hwmon" in the stand-ins' state
// folder when none is set. An empty or null folder restores the default.
void vhHwmonSetFolder(const char* folder);
std::string vhHwmonFolder();
