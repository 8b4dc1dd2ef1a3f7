// The sound layer's system record: two-half start-up, server step and finish.
#include "toolkit/sound/ar_system.h"

#include <cstring>

#include "middleware/kdx/kdx_plat.h"
#include "system/iz_error.h"
#include "system/iz_kdx_system.h"
#include "toolkit/sound/ar_kdx_port.h"

namespace {

SdSystem s_system;

}  // namespace

SdSystem* _ArSystemGet() { return &s_system; }

ArKdxPort* _ArSystemGetPort(int port) {
    if (port < 0 || port >= s_system.portCount || port >= AR_PORT_TABLE_SIZE) {
        return nullptr;
    }
    return s_system.ports[port];
}

int ArSystemInitBegin(tagArInitParameter* parameter) {
    if (parameter == nullptr) {
        return -1;
    }
    std::memset(&s_system, 0, sizeof(s_system));
    s_system.masterVolume = 1.0f;
    s_system.userWord = parameter->userWord;
    s_system.defaultQuiet = AR_VOLUME_SILENT;
    s_system.manager = ArSePackageManager::Create();
    if (s_system.manager == nullptr) {
        return -1;
    }
    if (parameter->portCount > AR_PORT_TABLE_SIZE) {
        // The table holds 19 ports; a larger count would write past it.
        IzErrorPrint("[Ar] port number %d is over %d.", parameter->portCount, AR_PORT_TABLE_SIZE);
        return -1;
    }
    s_system.portCount = parameter->portCount < 0 ? 0 : parameter->portCount;
    KDXLINUX_SetupSound();
    if (ArSeUnitInitKelAu(&parameter->se) == 0) {
        return -1;
    }
    return 0;
}

int ArSystemInitEnd() {
    s_system.flags |= AR_SYSTEM_UNITS_READY;
    for (int i = 0; i < s_system.portCount; i++) {
        s_system.ports[i] = new ArKdxPort();
    }
    if (s_system.portCount > 0) {
        s_system.flags |= AR_SYSTEM_PORTS_PRESENT;
    } else {
        s_system.flags &= ~AR_SYSTEM_PORTS_PRESENT;
    }
    if (IzKdxSystemGetMaxOpenFile() < s_system.portCount) {
        IzErrorPrint("[Ar] warning: KDX port number is over KDX max open file.");
    }
    s_system.defaultFull = 0;
    s_system.defaultQuiet = AR_VOLUME_SILENT;
    return 0;
}

int ArServerExecute() {
    if ((s_system.flags & AR_SYSTEM_PORTS_PRESENT) != 0) {
        for (int i = 0; i < s_system.portCount; i++) {
            if (s_system.ports[i] != nullptr) {
                s_system.ports[i]->Execute();
            }
        }
    }
    if ((s_system.flags & AR_SYSTEM_UNITS_READY) != 0) {
        ArSeUnitExecute();
    }
    return 0;
}

int ArSystemFinish() {
    s_system.flags &= ~AR_SYSTEM_UNITS_READY;
    ArSeUnitFinishKelAu();
    delete s_system.manager;
    s_system.manager = nullptr;
    return 0;
}

void ArSystemMasterVolumeSet(float) {}

int ArSystemDeviceFinish() { return 1; }
