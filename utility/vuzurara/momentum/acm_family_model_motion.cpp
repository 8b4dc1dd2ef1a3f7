#include "utility/vuzurara/momentum/acm_registration.h"

// No module of this family is built yet.
AcmModuleFamily AcmModelMotionModules()
{
    return AcmModuleFamily{nullptr, 0};
}
