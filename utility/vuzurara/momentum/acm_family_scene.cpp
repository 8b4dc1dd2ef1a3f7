#include "utility/vuzurara/momentum/acm_registration.h"

// No module of this family is built yet.
AcmModuleFamily AcmSceneModules()
{
    return AcmModuleFamily{nullptr, 0};
}
