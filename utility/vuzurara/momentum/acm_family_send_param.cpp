/*
 * Lists the parameter-sending modules, with their plain, random, sine, goal, spline and
 * equal-space kinds, in one constant table returned as a family.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_send_param.h"

namespace {

// A row's position is no guide to its kind in other families: the sine row is fourth here but
// seventh in the translate table.
const AcmModuleEntry kEntries[] = {
    {_acmSendParamNormal::SetUp, _acmSendParamNormal::GetId},
    {_acmSendParamAdd::SetUp, _acmSendParamAdd::GetId},
    {_acmSendParamAccel::SetUp, _acmSendParamAccel::GetId},
    {_acmSendParamSin::SetUp, _acmSendParamSin::GetId},
    {_acmSendParamRandomNormal::SetUp, _acmSendParamRandomNormal::GetId},
    {_acmSendParamRandomAdd::SetUp, _acmSendParamRandomAdd::GetId},
    {_acmSendParamRandomAccel::SetUp, _acmSendParamRandomAccel::GetId},
    {_acmSendParamRandomSin::SetUp, _acmSendParamRandomSin::GetId},
    {_acmSendParamGoal::SetUp, _acmSendParamGoal::GetId},
    {_acmSendParamAddGoal::SetUp, _acmSendParamAddGoal::GetId},
    {_acmSendParamSpline::SetUp, _acmSendParamSpline::GetId},
    {_acmSendParamRandomGoal::SetUp, _acmSendParamRandomGoal::GetId},
    {_acmSendParamEqualSpace::SetUp, _acmSendParamEqualSpace::GetId},
};

}  // namespace

AcmModuleFamily AcmSendParamModules()
{
    // Thirteen rows give a count of 13.
    return AcmModuleFamily{kEntries, sizeof(kEntries) / sizeof(kEntries[0])};
}
