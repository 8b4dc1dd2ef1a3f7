#include "utility/vuzurara/momentum/acm_registration.h"

#include "utility/vuzurara/momentum/acm_lens_flare.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"

namespace {

const AcmModuleEntry kScreenModules[] = {
    {_acmTexScreen::SetUp, _acmTexScreen::GetId},
    {_acmLensFlare::SetUp, _acmLensFlare::GetId},
};

}  // namespace

// Modules drawn in screen space: the screen texture (611) and the lens flare (613).
AcmModuleFamily AcmScreenModules()
{
    return AcmModuleFamily{kScreenModules, sizeof(kScreenModules) / sizeof(kScreenModules[0])};
}
