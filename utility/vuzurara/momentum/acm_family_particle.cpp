#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kParticleModules[] = {
    {_acmParticleBillboardEx::SetUp, _acmParticleBillboardEx::GetId},
    {_acmParticleBillboardPV::SetUp, _acmParticleBillboardPV::GetId},
};

}  // namespace

// The particle emitters: billboard quads (101) and point sprites (103).
AcmModuleFamily AcmParticleModules()
{
    return AcmModuleFamily{kParticleModules, sizeof(kParticleModules) / sizeof(kParticleModules[0])};
}
