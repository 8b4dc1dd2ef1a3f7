/*
 * Lists the turn-camera, UV scroll, UV set and time rate modules as factory and id pairs, and
 * hands the list out as one family.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_time_rate.h"
#include "utility/vuzurara/momentum/acm_turn_camera.h"
#include "utility/vuzurara/momentum/acm_uv.h"

namespace {

const AcmModuleEntry kEntries[] = {
    {_acmTurnCamera::SetUp, _acmTurnCamera::GetId},
    {_acmUvScrollByCameraDirection::SetUp, _acmUvScrollByCameraDirection::GetId},
    {_acmUvScrollNormal::SetUp, _acmUvScrollNormal::GetId},
    {_acmUvScrollSin::SetUp, _acmUvScrollSin::GetId},
    {_acmUvSet::SetUp, _acmUvSet::GetId},
    {_acmTimeRate::SetUp, _acmTimeRate::GetId},
};

}  // namespace

AcmModuleFamily AcmCameraTurnUvTimeModules()
{
    // The count comes from the array, so an added row needs no second edit.
    return AcmModuleFamily{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};
}
