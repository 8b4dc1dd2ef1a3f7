/*
 * Offers the modules that set models, motions and motion frames as a family: a pointer to a
 * constant table and its row count.
 */
#include "utility/vuzurara/momentum/acm_model_motion.h"
#include "utility/vuzurara/momentum/acm_model_set.h"
#include "utility/vuzurara/momentum/acm_motion_frame_set.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

const AcmModuleEntry kModelMotionModules[] = {
    {_acmModelSet::SetUp, _acmModelSet::GetId},
    {_acmMotionSet::SetUp, _acmMotionSet::GetId},
    {_acmModelMotionSet::SetUp, _acmModelMotionSet::GetId},
    {_acmMotionFrameSet::SetUp, _acmMotionFrameSet::GetId},
};

}  // namespace

AcmModuleFamily AcmModelMotionModules()
{
    // The table has static storage, so the returned pointer stays valid; four rows give 4.
    return AcmModuleFamily{kModelMotionModules, sizeof(kModelMotionModules) / sizeof(kModelMotionModules[0])};
}
