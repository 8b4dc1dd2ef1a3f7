// The sound layer's one system record: start-up in two halves around the KDX
// library's start, the per-frame server step and the finish at exit.
#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/sound/ar_se_unit.h"

class ArKdxPort;

constexpr int AR_PORT_TABLE_SIZE = 19;

enum : uint32_t {
    AR_SYSTEM_UNITS_READY = 0x4,
    AR_SYSTEM_PORTS_PRESENT = 0x400,
};

struct tagArInitParameter {
    uint32_t reserved0;
    int32_t portCount;
    uint32_t userWord;
    uint32_t reserved1;
    tagArSeInitParameter se;
};

static_assert(sizeof(tagArInitParameter) == 18 * 4, "four words and the 14-word sound-effect block");
static_assert(offsetof(tagArInitParameter, se) == 16, "the sound-effect block follows four words");

struct SdSystem {
    uint32_t userWord;
    float masterVolume;
    ArSePackageManager* manager;
    ArKdxPort* ports[AR_PORT_TABLE_SIZE];
    int16_t defaultFull;
    int16_t defaultQuiet;
    uint32_t flags;
    int32_t portCount;
};

int ArSystemInitBegin(tagArInitParameter* parameter);
int ArSystemInitEnd();
int ArServerExecute();
int ArSystemFinish();
void ArSystemMasterVolumeSet(float volume);
int ArSystemDeviceFinish();

// The process-wide record.
SdSystem* _ArSystemGet();
// The port at index, or null for an index outside the port count or a missing port.
ArKdxPort* _ArSystemGetPort(int port);
