#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kParticleModules[] = {
    {_acmParticleBillboardEx::SetUp, _acmParticleBillboardEx::GetId},
    {_acmParticleBillboardPV::SetUp, _acmParticleBillboardPV::GetId},
    {_acmParticleBillboardND::SetUp, _acmParticleBillboardND::GetId},
};

}  // namespace

// The particle emitters: billboard quads (101), point sprites (103) and
// point sprites shed from the nodes of a model (106).
AcmModuleFamily AcmParticleModules()
{
    return AcmModuleFamily{kParticleModules, sizeof(kParticleModules) / sizeof(kParticleModules[0])};
}
