/*
 * Puts the plain, random, sine, goal and erase rotation modules into one constant table and
 * returns it, with its length, as a family.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_rotate_basic.h"
#include "utility/vuzurara/momentum/acm_rotate_erase.h"
#include "utility/vuzurara/momentum/acm_rotate_goal.h"
#include "utility/vuzurara/momentum/acm_rotate_random.h"
#include "utility/vuzurara/momentum/acm_rotate_sin.h"

namespace {

// Each row must take SetUp and GetId from the same class, or a module would be built under
// another's id. The twelve rows match the twelve ids 20 to 31.
const AcmModuleEntry kRotateModules[] = {
    {_acmRotateNormal::SetUp, _acmRotateNormal::GetId},
    {_acmRotateAdd::SetUp, _acmRotateAdd::GetId},
    {_acmRotateAccel::SetUp, _acmRotateAccel::GetId},
    {_acmRotateRandomNormal::SetUp, _acmRotateRandomNormal::GetId},
    {_acmRotateRandomAdd::SetUp, _acmRotateRandomAdd::GetId},
    {_acmRotateRandomAccel::SetUp, _acmRotateRandomAccel::GetId},
    {_acmRotateSin::SetUp, _acmRotateSin::GetId},
    {_acmRotateRandomSin::SetUp, _acmRotateRandomSin::GetId},
    {_acmRotateGoal::SetUp, _acmRotateGoal::GetId},
    {_acmRotateRandomGoal::SetUp, _acmRotateRandomGoal::GetId},
    {_acmRotateAddGoal::SetUp, _acmRotateAddGoal::GetId},
    {_acmRotateErase::SetUp, _acmRotateErase::GetId},
};

}  // namespace

// The rotation modules, ids 20 to 31.
AcmModuleFamily AcmRotateModules()
{
    // The division yields 12 and follows the table when rows change.
    return AcmModuleFamily{kRotateModules, sizeof(kRotateModules) / sizeof(kRotateModules[0])};
}
