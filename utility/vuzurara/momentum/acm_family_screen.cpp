#include "utility/vuzurara/momentum/acm_registration.h"

// Modules of the lens flare (613), the screen texture (611) and lightning (600).
AcmModuleFamily AcmScreenModules()
{
    return AcmModuleFamily{nullptr, 0};
}
