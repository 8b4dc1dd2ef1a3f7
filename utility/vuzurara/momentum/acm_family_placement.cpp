/*
 * Publishes the fan, line, selected location and polygon placement modules as a family of SetUp
 * and GetId pairs.
 */
#include "utility/vuzurara/momentum/acm_place.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kPlacementModules[] = {
    {_acmPlaceFanShaped::SetUp, _acmPlaceFanShaped::GetId},
    {_acmPlaceLineShaped::SetUp, _acmPlaceLineShaped::GetId},
    {_acmPlaceSelectLocation::SetUp, _acmPlaceSelectLocation::GetId},
    {_acmPlacePolygonShaped::SetUp, _acmPlacePolygonShaped::GetId},
};

}  // namespace

AcmModuleFamily AcmPlacementModules()
{
    // The array's size over one row's size gives 4.
    return AcmModuleFamily{kPlacementModules, sizeof(kPlacementModules) / sizeof(kPlacementModules[0])};
}
