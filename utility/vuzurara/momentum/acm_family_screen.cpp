/*
 * Returns the lightning, screen texture and lens flare modules as a family of factory and id
 * pairs.
 */
#include "utility/vuzurara/momentum/acm_registration.h"

#include "utility/vuzurara/momentum/acm_lens_flare.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"
#include "utility/vuzurara/momentum/acm_thunder.h"

namespace {

// The lens flare row gives 613 from GetId and a new _acmLensFlare from SetUp.
const AcmModuleEntry kScreenModules[] = {
    {_acmThunder::SetUp, _acmThunder::GetId},
    {_acmTexScreen::SetUp, _acmTexScreen::GetId},
    {_acmLensFlare::SetUp, _acmLensFlare::GetId},
};

}  // namespace

// Modules of lightning (600), the screen texture (611) and the lens flare (613).
AcmModuleFamily AcmScreenModules()
{
    return AcmModuleFamily{kScreenModules, sizeof(kScreenModules) / sizeof(kScreenModules[0])};
}
