#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kParticleModules[] = {
    {_acmParticleBillboardEx::SetUp, _acmParticleBillboardEx::GetId},
};

}  // namespace

// The particle emitters: billboard quads (101).
AcmModuleFamily AcmParticleModules()
{
    return AcmModuleFamily{kParticleModules, sizeof(kParticleModules) / sizeof(kParticleModules[0])};
}
