// The platform library's shared ground: opening and closing it (port-I/O
// permission, the bridge's port bases, the baseboard channel), each module's
// debug level and version text, and the hexadecimal dump for diagnostics.
// Messages go to standard error, begin with the writing function's name and
// ": ", and appear only when the module's debug level is above 0.
#pragma once
#include <cstdint>

struct AM_LIB_CONTEXT {
    int32_t initialised;
    int32_t bridgeConfigRead;
    uint16_t portBase1;       // the bridge's word at 0x58, bit 0 cleared
    uint16_t portBase2;       // the bridge's word at 0x40, bit 0 cleared
    int32_t baseboardAvailable;
};
extern AM_LIB_CONTEXT amLibContext;

// Options of amLibInit; without them both are done.
struct AM_LIB_INIT_PARAM {
    int32_t reserved;
    int32_t readBridgeConfig;  // non-zero: read the bridge's configuration
    int32_t openBaseboard;     // non-zero: open the baseboard channel
};

// The bridge's configuration file.
#define AM_LIB_BRIDGE_CONFIG "/proc/bus/pci/00/1f.0"

// 0, or -1 when port-I/O permission is refused.
int amLibInit(const AM_LIB_INIT_PARAM* options);
void amLibExit();
int amLibIsBasebdAvailable();

// Writes header (a format without arguments), then count bytes as "%02X ",
// 16 to a line, each line opened by prefix (a format given base + index) and
// ended by a newline; to standard error.
void amDebugDumpEx(const char* header, const char* prefix, uint32_t base, const void* bytes, uint32_t count);
void amDebugDump(const char* header, const void* bytes, uint32_t count);

extern int32_t amBackupDebugLevel;
extern int32_t amChunkDataDebugLevel;
extern int32_t amCreditDebugLevel;
extern int32_t amDipswDebugLevel;
extern int32_t amDiskDebugLevel;
extern int32_t amEepromDebugLevel;
extern int32_t amHwmonitorDebugLevel;
extern int32_t amJvsDebugLevel;
extern int32_t amLibDebugLevel;
extern int32_t amMiscDebugLevel;
extern int32_t amOsinfoDebugLevel;
extern int32_t amSysDataDebugLevel;

// Writes a module's message to standard error when its level is above 0.
void amDebugPrint(int32_t level, const char* format, ...) __attribute__((format(printf, 2, 3)));

extern const char amBackupVersion[];
extern const char amChunkDataVersion[];
extern const char amCreditVersion[];
extern const char amDipswVersion[];
extern const char amDiskVersion[];
extern const char amEepromVersion[];
extern const char amHmVersion[];
extern const char amJvsVersion[];
extern const char amLibVersion[];
extern const char amMiscVersion[];
extern const char amOsinfoVersion[];
extern const char amSysDataVersion[];
