/*
 * Gathers the surface, pattern and list texture animations, their easy forms and the plain texture
 * set into one family table.
 */
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"
#include "utility/vuzurara/momentum/acm_texture_easy.h"
#include "utility/vuzurara/momentum/acm_texture_set.h"

namespace {

// An easy form is a class of its own with its own row, so each needs both its SetUp and its GetId
// here.
const AcmModuleEntry kTextureModules[] = {
    {_acmTextureSurfaceAnimation::SetUp, _acmTextureSurfaceAnimation::GetId},
    {_acmTexturePatternAnimation::SetUp, _acmTexturePatternAnimation::GetId},
    {_acmTextureSurfaceAnimationEasy::SetUp, _acmTextureSurfaceAnimationEasy::GetId},
    {_acmTexturePatternAnimationEasy::SetUp, _acmTexturePatternAnimationEasy::GetId},
    {_acmTextureListAnimation::SetUp, _acmTextureListAnimation::GetId},
    {_acmTextureSet::SetUp, _acmTextureSet::GetId},
};

}  // namespace

AcmModuleFamily AcmTextureModules()
{
    return AcmModuleFamily{kTextureModules, sizeof(kTextureModules) / sizeof(kTextureModules[0])};
}
