/*
 * Gathers the material colour modules in one constant table and returns it as a family, so that
 * each module is reached through a SetUp and GetId pair.
 */
#include "utility/vuzurara/momentum/acm_material_color.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

// Both functions of a row come from one class, which keeps an id matched to its factory.
const AcmModuleEntry kEntries[] = {
    {_acmMaterialColorNormal::SetUp, _acmMaterialColorNormal::GetId},
    {_acmMaterialColorSin::SetUp, _acmMaterialColorSin::GetId},
    {_acmMaterialColorRandomNormal::SetUp, _acmMaterialColorRandomNormal::GetId},
    {_acmMaterialColorRandomSin::SetUp, _acmMaterialColorRandomSin::GetId},
    {_acmMaterialColorGoal::SetUp, _acmMaterialColorGoal::GetId},
    {_acmMaterialColorRandomGoal::SetUp, _acmMaterialColorRandomGoal::GetId},
    {_acmMaterialColorSetByCamDist::SetUp, _acmMaterialColorSetByCamDist::GetId},
    {_acmMaterialColorSetByCamDire::SetUp, _acmMaterialColorSetByCamDire::GetId},
};

}  // namespace

AcmModuleFamily AcmMaterialColorModules()
{
    return AcmModuleFamily{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};
}
