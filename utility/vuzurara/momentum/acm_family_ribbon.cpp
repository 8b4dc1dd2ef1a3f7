#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_blur_belt.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kRibbonModules[] = {
    {_acmBillboardTail::SetUp, _acmBillboardTail::GetId},
    {_acmBlurBelt::SetUp, _acmBlurBelt::GetId},
};

}  // namespace

// Modules of the billboard tail (122) and the blur belt (120).
AcmModuleFamily AcmRibbonModules()
{
    return AcmModuleFamily{kRibbonModules, sizeof(kRibbonModules) / sizeof(kRibbonModules[0])};
}
