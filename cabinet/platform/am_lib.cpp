/*
 * Brings the platform layer up and down and writes its diagnostics to standard error. amLibInit
 * clears the shared context, asks for port-I/O permission, then fills in the bridge's port bases
 * and the baseboard flag as its options ask. amLibExit reads that flag to decide what to close, so
 * it has to run before the context is cleared again.
 */
#include "cabinet/platform/am_lib.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cabinet/baseboard/bc_lib.h"
#include "varenholt/portio/vh_portio.h"

// Adjacent literals join at compile time, so "amJvs" and "0.46" give "\namJvs Ver.0.46 Build:"
// plus date and time. The date is that of compiling this source, the same for each module listed.
#define AM_VERSION_TEXT(name, version) "\n" name " Ver." version " Build:" __DATE__ " " __TIME__ "\n"

const char amBackupVersion[] = AM_VERSION_TEXT("amBackup", "0.05");
const char amChunkDataVersion[] = AM_VERSION_TEXT("amChunkData", "0.24");
const char amCreditVersion[] = AM_VERSION_TEXT("amCredit", "0.20");
const char amDipswVersion[] = AM_VERSION_TEXT("amDipsw", "0.03");
const char amDiskVersion[] = AM_VERSION_TEXT("amDisk", "0.12");
const char amEepromVersion[] = AM_VERSION_TEXT("amEeprom", "0.04");
const char amHmVersion[] = AM_VERSION_TEXT("amHm", "0.12");
const char amJvsVersion[] = AM_VERSION_TEXT("amJvs", "0.46");
const char amLibVersion[] = AM_VERSION_TEXT("amLib", "0.02");
const char amMiscVersion[] = AM_VERSION_TEXT("amMisc", "0.03");
const char amOsinfoVersion[] = AM_VERSION_TEXT("amOsinfo", "0.30");
const char amSysDataVersion[] = AM_VERSION_TEXT("amSysData", "0.06");

int32_t amBackupDebugLevel;
int32_t amChunkDataDebugLevel;
int32_t amCreditDebugLevel;
int32_t amDipswDebugLevel;
int32_t amDiskDebugLevel;
int32_t amEepromDebugLevel;
int32_t amHwmonitorDebugLevel;
int32_t amJvsDebugLevel;
int32_t amLibDebugLevel;
int32_t amMiscDebugLevel;
int32_t amOsinfoDebugLevel;
int32_t amSysDataDebugLevel;

AM_LIB_CONTEXT amLibContext;

void amDebugPrint(int32_t level, const char* format, ...)
{
    if (level <= 0)
        return;
    va_list args;
    va_start(args, format);
    vfprintf(stderr, format, args);
    va_end(args);
}

// Low byte first: bytes 0x81, 0x10 give 0x1081, which the caller's 0xFFFE mask turns into 0x1080.
static uint16_t _amLibWord(const uint8_t* config, int offset)
{
    return (uint16_t)(config[offset] | (config[offset + 1] << 8));
}

// Only refused port permission returns -1. A bridge file that won't open or a baseboard that fails
// still ends in 0, so callers must check amLibIsBasebdAvailable before relying on the baseboard.
int amLibInit(const AM_LIB_INIT_PARAM* options)
{
    memset(&amLibContext, 0, sizeof amLibContext);
    amLibContext.initialised = 1;
    int readBridge = options ? options->readBridgeConfig : 1;
    int openBaseboard = options ? options->openBaseboard : 1;

    if (vhIopl(3) != 0) {
        amDebugPrint(amLibDebugLevel, "amLibInit: iopl ng.\n");
        return -1;
    }
    if (readBridge) {
        FILE* f = vhPciConfigOpen(AM_LIB_BRIDGE_CONFIG, "rb");
        if (!f) {
            amDebugPrint(amLibDebugLevel, "amLibInit: cannot open %s\n", AM_LIB_BRIDGE_CONFIG);
        } else {
            uint8_t config[256] = {};
            // A short file leaves the bases unread rather than half read.
            if (fread(config, 1, sizeof config, f) == sizeof config) {
                amLibContext.bridgeConfigRead = 1;
                amLibContext.portBase1 = _amLibWord(config, 0x58) & 0xFFFE;
                amLibContext.portBase2 = _amLibWord(config, 0x40) & 0xFFFE;
            }
            fclose(f);
        }
    }
    if (openBaseboard) {
        if (bcLibInit())
            amLibContext.baseboardAvailable = 1;
        else
            amDebugPrint(amLibDebugLevel, "amLibInit: bcLibInit ng.\n");
    }
    return 0;
}

void amLibExit()
{
    if (amLibContext.baseboardAvailable)
        bcLibExit();
    vhIopl(0);
    memset(&amLibContext, 0, sizeof amLibContext);
}

int amLibIsBasebdAvailable()
{
    return amLibContext.initialised && amLibContext.baseboardAvailable ? 1 : 0;
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
#pragma GCC diagnostic ignored "-Wformat-security"
// No debug level is tested here, so the caller must do that. With base 0x100 and 20 bytes, prefix
// is given 0x100 and then 0x110; the second line holds 4 bytes and gets its newline after the
// loop.
void amDebugDumpEx(const char* header, const char* prefix, uint32_t base, const void* bytes, uint32_t count)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    if (header)
        fprintf(stderr, header);
    // Null bytes still print the header, but no data.
    if (!p)
        count = 0;
    for (uint32_t i = 0; i < count; i++) {
        if (i % 16 == 0 && prefix)
            fprintf(stderr, prefix, base + i);
        fprintf(stderr, "%02X ", p[i]);
        if (i % 16 == 15)
            fputc('\n', stderr);
    }
    if (count % 16 != 0)
        fputc('\n', stderr);
}
#pragma GCC diagnostic pop

void amDebugDump(const char* header, const void* bytes, uint32_t count)
{
    // This prefix has no conversion, so the offset passed with it is ignored and lines are only
    // indented.
    amDebugDumpEx(header, "  ", 0, bytes, count);
}
