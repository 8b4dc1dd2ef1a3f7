// The game's module registration pass: every effect momentum module family
// hands over its factories, and the pass registers them with a momentum server.
#pragma once

#include "utility/vuzurara/ack_mom_server.h"

struct AcmModuleEntry {
    AckMomSetupFunc setup;
    AckMomIdFunc id;
};

struct AcmModuleFamily {
    const AcmModuleEntry* entries;
    unsigned count;
};

// One function per module family, each defined beside its modules.
AcmModuleFamily AcmTranslateModules();
AcmModuleFamily AcmRotateModules();
AcmModuleFamily AcmScaleModules();
AcmModuleFamily AcmSendParamModules();
AcmModuleFamily AcmMaterialColorModules();
AcmModuleFamily AcmCameraTurnUvTimeModules();
AcmModuleFamily AcmTextureModules();
AcmModuleFamily AcmPlacementModules();
AcmModuleFamily AcmSceneModules();
AcmModuleFamily AcmModelMotionModules();
AcmModuleFamily AcmParticleModules();
AcmModuleFamily AcmTrailModules();
AcmModuleFamily AcmRibbonModules();
AcmModuleFamily AcmScreenModules();

// Registers every family's modules with server in one pass, then registers
// modules 9 and 21 a second time as the game does (those calls are refused).
// Returns the number of registrations accepted; 0 for a null server.
int AcmRegisterGameModules(AckMomServer* server);
