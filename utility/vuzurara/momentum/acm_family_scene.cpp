/*
 * Collects the modules for the camera, perspective, background colour, fog, coordinate detaching,
 * contact lens and lights into one family table.
 */
#include "utility/vuzurara/momentum/acm_camera.h"
#include "utility/vuzurara/momentum/acm_contact_lens.h"
#include "utility/vuzurara/momentum/acm_env.h"
#include "utility/vuzurara/momentum/acm_light.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

// Ids are read by calling GetId, so none is repeated here: the three light rows at the end give
// 370, 373 and 374.
const AcmModuleEntry kEntries[] = {
    {_acmCameraPosition::SetUp, _acmCameraPosition::GetId},
    {_acmCameraTarget::SetUp, _acmCameraTarget::GetId},
    {_acmCameraRoll::SetUp, _acmCameraRoll::GetId},
    {_acmScreenPerspective::SetUp, _acmScreenPerspective::GetId},
    {_acmBackgroundColorSet::SetUp, _acmBackgroundColorSet::GetId},
    {_acmFogSet::SetUp, _acmFogSet::GetId},
    {_acmDetachCoordinate::SetUp, _acmDetachCoordinate::GetId},
    {_acmCameraContactLens::SetUp, _acmCameraContactLens::GetId},
    {_acmPointLightDirect::SetUp, _acmPointLightDirect::GetId},
    {_acmSpecularLightDirect::SetUp, _acmSpecularLightDirect::GetId},
    {_acmLightIDSetDirect::SetUp, _acmLightIDSetDirect::GetId},
};

}  // namespace

AcmModuleFamily AcmSceneModules()
{
    // kEntries is local to this file, as other families have an array of that name.
    return AcmModuleFamily{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};
}
