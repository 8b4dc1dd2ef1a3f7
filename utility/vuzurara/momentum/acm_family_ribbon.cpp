#include "utility/vuzurara/momentum/acm_registration.h"

// Modules of the billboard tail (122) and the blur belt (120).
AcmModuleFamily AcmRibbonModules()
{
    return AcmModuleFamily{nullptr, 0};
}
