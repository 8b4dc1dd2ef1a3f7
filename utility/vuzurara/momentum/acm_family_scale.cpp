/*
 * Puts the scale modules, from plain and accelerated to random, sine and goal ones, into one
 * constant table and returns it as a family.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_scale_basic.h"
#include "utility/vuzurara/momentum/acm_scale_goal.h"
#include "utility/vuzurara/momentum/acm_scale_random.h"
#include "utility/vuzurara/momentum/acm_scale_sin.h"

namespace {

// Eleven rows match the eleven ids 40 to 50. A row holds the GetId function, not a number, so its
// place in the table says nothing about its id.
const AcmModuleEntry kScaleModules[] = {
    {_acmScaleNormal::SetUp, _acmScaleNormal::GetId},
    {_acmScaleAdd::SetUp, _acmScaleAdd::GetId},
    {_acmScaleAccel::SetUp, _acmScaleAccel::GetId},
    {_acmScaleRandomNormal::SetUp, _acmScaleRandomNormal::GetId},
    {_acmScaleRandomAdd::SetUp, _acmScaleRandomAdd::GetId},
    {_acmScaleRandomAccel::SetUp, _acmScaleRandomAccel::GetId},
    {_acmScaleSin::SetUp, _acmScaleSin::GetId},
    {_acmScaleRandomSin::SetUp, _acmScaleRandomSin::GetId},
    {_acmScaleGoal::SetUp, _acmScaleGoal::GetId},
    {_acmScaleRandomGoal::SetUp, _acmScaleRandomGoal::GetId},
    {_acmScaleAddGoal::SetUp, _acmScaleAddGoal::GetId},
};

}  // namespace

// The scale modules, ids 40 to 50.
AcmModuleFamily AcmScaleModules()
{
    return AcmModuleFamily{kScaleModules, sizeof(kScaleModules) / sizeof(kScaleModules[0])};
}
