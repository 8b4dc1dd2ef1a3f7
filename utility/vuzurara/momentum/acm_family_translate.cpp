/*
 * Lists the translation modules, from plain, random and sine ones to goal, spline and wrap, in one
 * constant table and returns it as a family.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_translate.h"
#include "utility/vuzurara/momentum/acm_translate_goal.h"

namespace {

// SetUp and GetId in a row have to name the same class; the compiler does not catch a mixed row,
// as the functions have the same types across classes.
const AcmModuleEntry kTranslateModules[] = {
    {_acmTranslateNormal::SetUp, _acmTranslateNormal::GetId},
    {_acmTranslateAdd::SetUp, _acmTranslateAdd::GetId},
    {_acmTranslateAccel::SetUp, _acmTranslateAccel::GetId},
    {_acmTranslateRandomNormal::SetUp, _acmTranslateRandomNormal::GetId},
    {_acmTranslateRandomAdd::SetUp, _acmTranslateRandomAdd::GetId},
    {_acmTranslateRandomAccel::SetUp, _acmTranslateRandomAccel::GetId},
    {_acmTranslateSin::SetUp, _acmTranslateSin::GetId},
    {_acmTranslateRandomSin::SetUp, _acmTranslateRandomSin::GetId},
    {_acmTranslateGoal::SetUp, _acmTranslateGoal::GetId},
    {_acmTranslateSpline::SetUp, _acmTranslateSpline::GetId},
    {_acmTranslateAddGoal::SetUp, _acmTranslateAddGoal::GetId},
    {_acmTranslateRandomGoal::SetUp, _acmTranslateRandomGoal::GetId},
    {_acmTranslateWrap::SetUp, _acmTranslateWrap::GetId},
};

}  // namespace

AcmModuleFamily AcmTranslateModules()
{
    // The pointer refers to the static table itself, not a copy, with a count of 13.
    return AcmModuleFamily{kTranslateModules, sizeof(kTranslateModules) / sizeof(kTranslateModules[0])};
}
