#include "utility/vuzurara/momentum/acm_registration.h"

#include "utility/vuzurara/momentum/acm_lens_flare.h"

namespace {

const AcmModuleEntry kScreenModules[] = {
    {_acmLensFlare::SetUp, _acmLensFlare::GetId},
};

}  // namespace

// Modules drawn in screen space: the lens flare (613).
AcmModuleFamily AcmScreenModules()
{
    return AcmModuleFamily{kScreenModules, sizeof(kScreenModules) / sizeof(kScreenModules[0])};
}
