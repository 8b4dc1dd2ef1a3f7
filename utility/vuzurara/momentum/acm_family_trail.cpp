#include "utility/vuzurara/momentum/acm_registration.h"

// Modules of line trails (102) and the sparkling tail (105).
AcmModuleFamily AcmTrailModules()
{
    return AcmModuleFamily{nullptr, 0};
}
