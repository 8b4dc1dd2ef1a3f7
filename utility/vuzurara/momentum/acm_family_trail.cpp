/*
 * Returns the line and sparkling tail modules as a family of two factory and id pairs.
 */
#include "utility/vuzurara/momentum/acm_line_ex.h"
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_sparkling_tail.h"

namespace {

// A new trail module needs a row here to belong to the family.
const AcmModuleEntry kTrailModules[] = {
    {_acmLineEx::SetUp, _acmLineEx::GetId},
    {_acmSparklingTail::SetUp, _acmSparklingTail::GetId},
};

}  // namespace

// Modules of line trails (102) and the sparkling tail (105).
AcmModuleFamily AcmTrailModules()
{
    return AcmModuleFamily{kTrailModules, sizeof(kTrailModules) / sizeof(kTrailModules[0])};
}
