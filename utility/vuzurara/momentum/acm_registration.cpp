/*
 * Registers the effect momentum modules by walking a table of family functions, then walking it
 * again for the repeated ids. Each entry's setup and id functions go to the server, and what
 * AttachMomentum returns is summed into the count handed back.
 */
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

typedef AcmModuleFamily (*FamilyFunc)();

const FamilyFunc kFamilies[] = {
    AcmTranslateModules,
    AcmRotateModules,
    AcmScaleModules,
    AcmSendParamModules,
    AcmMaterialColorModules,
    AcmCameraTurnUvTimeModules,
    AcmTextureModules,
    AcmPlacementModules,
    AcmSceneModules,
    AcmModelMotionModules,
    AcmParticleModules,
    AcmTrailModules,
    AcmRibbonModules,
    AcmScreenModules,
};

// The game's pass lists these two modules twice.
const unsigned kRepeatedIds[] = {9, 21};

} // namespace

int AcmRegisterGameModules(AckMomServer* server)
{
    if (server == nullptr) {
        return 0;
    }
    int accepted = 0;
    for (FamilyFunc family : kFamilies) {
        const AcmModuleFamily f = family();
        for (unsigned i = 0; i < f.count; ++i) {
            accepted += server->AttachMomentum(f.entries[i].setup, f.entries[i].id);
        }
    }
    // Every family is searched for each repeated id, so the owning family need not be known here.
    for (unsigned repeated : kRepeatedIds) {
        for (FamilyFunc family : kFamilies) {
            const AcmModuleFamily f = family();
            for (unsigned i = 0; i < f.count; ++i) {
                // An entry may lack an id function, so the null test must precede the call.
                if (f.entries[i].id != nullptr && f.entries[i].id() == repeated) {
                    accepted += server->AttachMomentum(f.entries[i].setup, f.entries[i].id);
                }
            }
        }
    }
    return accepted;
}
