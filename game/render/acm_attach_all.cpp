/*
 * Gives one momentum server a fixed table of effect modules, so that effect data can name a module
 * by number and have it built. Each row pairs a class's static factory with its static id
 * function. _acvAttachAllSystemMomentums walks the rows from first to last and passes both
 * pointers on as they are, without calling either. No state is kept here: the table is constant
 * and everything that results is held by the server. The order of the rows matters where two rows
 * carry the same id.
 */
#include "game/render/acm_attach_all.h"

#include "game/render/acm_blur_belt.h"
#include "game/render/acm_cam_motion_set.h"
#include "game/render/acm_light_fog.h"
#include "game/render/acm_post_effect.h"
#include "game/render/acm_scratch.h"
#include "game/render/acm_screen_copy.h"
#include "game/render/acm_small_modules.h"
#include "game/render/acm_tex_screen_game.h"
#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_blur_belt.h"
#include "utility/vuzurara/momentum/acm_camera.h"
#include "utility/vuzurara/momentum/acm_contact_lens.h"
#include "utility/vuzurara/momentum/acm_env.h"
#include "utility/vuzurara/momentum/acm_lens_flare.h"
#include "utility/vuzurara/momentum/acm_light.h"
#include "utility/vuzurara/momentum/acm_line_ex.h"
#include "utility/vuzurara/momentum/acm_material_color.h"
#include "utility/vuzurara/momentum/acm_model_motion.h"
#include "utility/vuzurara/momentum/acm_model_set.h"
#include "utility/vuzurara/momentum/acm_motion_frame_set.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"
#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_place.h"
#include "utility/vuzurara/momentum/acm_rotate_basic.h"
#include "utility/vuzurara/momentum/acm_rotate_erase.h"
#include "utility/vuzurara/momentum/acm_rotate_goal.h"
#include "utility/vuzurara/momentum/acm_rotate_random.h"
#include "utility/vuzurara/momentum/acm_rotate_sin.h"
#include "utility/vuzurara/momentum/acm_scale_basic.h"
#include "utility/vuzurara/momentum/acm_scale_goal.h"
#include "utility/vuzurara/momentum/acm_scale_random.h"
#include "utility/vuzurara/momentum/acm_scale_sin.h"
#include "utility/vuzurara/momentum/acm_send_param.h"
#include "utility/vuzurara/momentum/acm_sparkling_tail.h"
#include "utility/vuzurara/momentum/acm_tex_screen.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"
#include "utility/vuzurara/momentum/acm_texture_easy.h"
#include "utility/vuzurara/momentum/acm_texture_set.h"
#include "utility/vuzurara/momentum/acm_thunder.h"
#include "utility/vuzurara/momentum/acm_time_rate.h"
#include "utility/vuzurara/momentum/acm_translate.h"
#include "utility/vuzurara/momentum/acm_translate_goal.h"
#include "utility/vuzurara/momentum/acm_turn_camera.h"
#include "utility/vuzurara/momentum/acm_uv.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

// One row of the table. It holds plain function pointers, so a row exists without any module
// having been built. Having no constructor, it is filled by position from the braces of ACM_ENTRY:
// the factory first, the id function second. If the fields change places, the macro has to change
// with them.
struct Registration {
    // Builds a module for a trunk, branch and leaf. The factories in acm_light_fog.cpp and its
    // neighbours return an object made with new, but the four rows for ids 350 to 353 return null,
    // so a row in the table is no promise that a module comes out.
    AckMomSetupFunc setup;
    // A function and not a number, so that the id is written once, beside its class:
    // _zelkacmFogSetR::GetId returns 400, and that is what gets registered. The numbers in the
    // comments of the table are for the reader only, and editing one changes nothing.
    AckMomIdFunc id;
};

// Takes both pointers from one class name, so a row cannot pair one class's factory with another's
// id: ACM_ENTRY(_acmBlurBelt2) becomes {&_acmBlurBelt2::SetUp, &_acmBlurBelt2::GetId}. A derived
// module has to declare both functions itself. If _acmBlurBelt2 lacked its own pair, the same row
// would still compile, but with the functions inherited from _acmBlurBelt, and would register that
// belt's factory and id a second time.
#define ACM_ENTRY(cls) {&cls::SetUp, &cls::GetId}

// The registration list in the game's order. The repeats of 9 and 21 stay in
// place: the server keeps the first factory of an id. Each line's comment:
// its place in the list, then the momentum id the effect data names.
const Registration kRegistrations[] = {
    ACM_ENTRY(_acmTranslateNormal),  // 1: 0
    ACM_ENTRY(_acmTranslateAdd),  // 2: 1
    ACM_ENTRY(_acmTranslateAccel),  // 3: 2
    ACM_ENTRY(_acmTranslateRandomNormal),  // 4: 3
    ACM_ENTRY(_acmTranslateRandomAdd),  // 5: 4
    ACM_ENTRY(_acmTranslateRandomAccel),  // 6: 5
    ACM_ENTRY(_acmTranslateSin),  // 7: 6
    ACM_ENTRY(_acmTranslateRandomSin),  // 8: 7
    ACM_ENTRY(_acmTranslateGoal),  // 9: 8
    ACM_ENTRY(_acmTranslateSpline),  // 10: 9
    ACM_ENTRY(_acmTranslateAddGoal),  // 11: 10
    ACM_ENTRY(_acmTranslateRandomGoal),  // 12: 11
    ACM_ENTRY(_acmTranslateSpline),  // 13: 9
    ACM_ENTRY(_acmTranslateWrap),  // 14: 810001
    ACM_ENTRY(_acmTranslateErase),  // 15: 5080
    ACM_ENTRY(_acmRotateAdd),  // 16: 21
    ACM_ENTRY(_acmRotateNormal),  // 17: 20
    ACM_ENTRY(_acmRotateAdd),  // 18: 21
    ACM_ENTRY(_acmRotateAccel),  // 19: 22
    ACM_ENTRY(_acmRotateRandomNormal),  // 20: 23
    ACM_ENTRY(_acmRotateRandomAdd),  // 21: 24
    ACM_ENTRY(_acmRotateRandomAccel),  // 22: 25
    ACM_ENTRY(_acmRotateSin),  // 23: 26
    ACM_ENTRY(_acmRotateRandomSin),  // 24: 27
    ACM_ENTRY(_acmRotateGoal),  // 25: 28
    ACM_ENTRY(_acmRotateRandomGoal),  // 26: 29
    ACM_ENTRY(_acmRotateAddGoal),  // 27: 30
    ACM_ENTRY(_acmRotateErase),  // 28: 31
    ACM_ENTRY(_acmScaleAdd),  // 29: 41
    ACM_ENTRY(_acmScaleAccel),  // 30: 42
    ACM_ENTRY(_acmScaleAddGoal),  // 31: 50
    ACM_ENTRY(_acmScaleGoal),  // 32: 48
    ACM_ENTRY(_acmScaleNormal),  // 33: 40
    ACM_ENTRY(_acmScaleRandomAccel),  // 34: 45
    ACM_ENTRY(_acmScaleRandomAdd),  // 35: 44
    ACM_ENTRY(_acmScaleRandomGoal),  // 36: 49
    ACM_ENTRY(_acmScaleRandomNormal),  // 37: 43
    ACM_ENTRY(_acmScaleRandomSin),  // 38: 47
    ACM_ENTRY(_acmScaleSin),  // 39: 46
    ACM_ENTRY(_acmPlaceFanShaped),  // 40: 60
    ACM_ENTRY(_acmPlaceLineShaped),  // 41: 61
    ACM_ENTRY(_acmPlaceSelectLocation),  // 42: 62
    ACM_ENTRY(_acmPlacePolygonShaped),  // 43: 63
    ACM_ENTRY(_acmCameraPosition),  // 44: 450
    ACM_ENTRY(_acmCameraTarget),  // 45: 451
    ACM_ENTRY(_acmCameraRoll),  // 46: 452
    ACM_ENTRY(_acmTurnCamera),  // 47: 150
    ACM_ENTRY(_acmCameraContactLens),  // 48: 612
    ACM_ENTRY(_acmUvScrollByCameraDirection),  // 49: 300
    ACM_ENTRY(_acmPointLightDirect),  // 50: 370
    ACM_ENTRY(_zelkacmParallelLightDirect),  // 51: 371
    ACM_ENTRY(_zelkacmAmbientLightDirect),  // 52: 372
    ACM_ENTRY(_acmSpecularLightDirect),  // 53: 373
    ACM_ENTRY(_acmLightIDSetDirect),  // 54: 374
    ACM_ENTRY(_acmDetachCoordinate),  // 55: 602
    ACM_ENTRY(_acmUvScrollSin),  // 56: 302
    ACM_ENTRY(_acmUvScrollNormal),  // 57: 301
    ACM_ENTRY(_acmUvSet),  // 58: 303
    ACM_ENTRY(_acmFogSet),  // 59: 401
    ACM_ENTRY(_zelkacmFogSetR),  // 60: 400
    ACM_ENTRY(_acmMaterialColorNormal),  // 61: 200
    ACM_ENTRY(_acmMaterialColorSin),  // 62: 201
    ACM_ENTRY(_acmMaterialColorRandomNormal),  // 63: 202
    ACM_ENTRY(_acmMaterialColorRandomSin),  // 64: 203
    ACM_ENTRY(_acmMaterialColorGoal),  // 65: 204
    ACM_ENTRY(_acmMaterialColorRandomGoal),  // 66: 205
    ACM_ENTRY(_acmMaterialColorSetByCamDist),  // 67: 206
    ACM_ENTRY(_acmMaterialColorSetByCamDire),  // 68: 207
    ACM_ENTRY(_acmMotionFrameSet),  // 69: 502
    ACM_ENTRY(_acmMotionSet),  // 70: 500
    ACM_ENTRY(_acmModelMotionSet),  // 71: 501
    ACM_ENTRY(_acmCameraNoAspectMotionSet),  // 72: 5000
    ACM_ENTRY(_acmParticleBillboardEx),  // 73: 101
    ACM_ENTRY(_acmParticleBillboardPV),  // 74: 103
    ACM_ENTRY(_acmParticleBillboardND),  // 75: 106
    ACM_ENTRY(_acmBlurBelt),  // 76: 120
    ACM_ENTRY(_acmSparklingTail),  // 77: 105
    ACM_ENTRY(_acmBillboardTail),  // 78: 122
    ACM_ENTRY(_acmTexScreen),  // 79: 611
    ACM_ENTRY(_acmTexScreen_2),  // 80: 5021
    ACM_ENTRY(_acmTexScreenP),  // 81: 5022
    ACM_ENTRY(_acmLineEx),  // 82: 102
    ACM_ENTRY(_acmModelSet),  // 83: 230
    ACM_ENTRY(_acmTextureSurfaceAnimation),  // 84: 250
    ACM_ENTRY(_acmTextureSurfaceAnimationEasy),  // 85: 253
    ACM_ENTRY(_acmTextureSet),  // 86: 256
    ACM_ENTRY(_acmTexturePatternAnimation),  // 87: 251
    ACM_ENTRY(_acmTexturePatternAnimationEasy),  // 88: 254
    ACM_ENTRY(_acmTextureListAnimation),  // 89: 255
    ACM_ENTRY(_acmScreenPerspective),  // 90: 550
    ACM_ENTRY(_acmTimeRate),  // 91: 650
    ACM_ENTRY(_acmThunder),  // 92: 600
    ACM_ENTRY(_acmLensFlare),  // 93: 613
    ACM_ENTRY(_acmBackgroundColorSet),  // 94: 607
    ACM_ENTRY(_acmSendParamAccel),  // 95: 702
    ACM_ENTRY(_acmSendParamAdd),  // 96: 701
    ACM_ENTRY(_acmSendParamAddGoal),  // 97: 709
    ACM_ENTRY(_acmSendParamEqualSpace),  // 98: 712
    ACM_ENTRY(_acmSendParamGoal),  // 99: 708
    ACM_ENTRY(_acmSendParamNormal),  // 100: 700
    ACM_ENTRY(_acmSendParamRandomAccel),  // 101: 706
    ACM_ENTRY(_acmSendParamRandomAdd),  // 102: 705
    ACM_ENTRY(_acmSendParamRandomGoal),  // 103: 711
    ACM_ENTRY(_acmSendParamRandomNormal),  // 104: 704
    ACM_ENTRY(_acmSendParamRandomSin),  // 105: 707
    ACM_ENTRY(_acmSendParamSin),  // 106: 703
    ACM_ENTRY(_acmSendParamSpline),  // 107: 710
    ACM_ENTRY(_zelklightvector),  // 108: 351
    ACM_ENTRY(_zelklightcolor),  // 109: 352
    ACM_ENTRY(_zelklightset),  // 110: 350
    ACM_ENTRY(_zelklightrange),  // 111: 353
    ACM_ENTRY(_acmTextureSwap),  // 112: 810003
    ACM_ENTRY(_acmTextureCopy),  // 113: 810004
    ACM_ENTRY(_acmPostEffect),  // 114: 810008
    ACM_ENTRY(_zelkacmPostEffect2),  // 115: 5001
    ACM_ENTRY(_acmBlurBelt2),  // 116: 5031
    ACM_ENTRY(_zelkacmZelkgetobject),  // 117: 5002
    ACM_ENTRY(_zelkacmShadowSet),  // 118: 5003
    ACM_ENTRY(_zelkacmShadowCtrl),  // 119: 5004
    ACM_ENTRY(_zelkacmUserUniformSet),  // 120: 5008
    ACM_ENTRY(_acmScratch),  // 121: 5032
};

#undef ACM_ENTRY

}  // namespace

// Offers each row to the server once. The result of AttachMomentum is not looked at, so a refused
// repeat does not stop the rows behind it. Calling this again for the same server offers ids it
// already holds, and since the first factory of an id is kept, the registration stays as it was.
void _acvAttachAllSystemMomentums(AckMomServer* server)
{
    // Without a server there is nothing to fill, and the loop would call a member function through
    // a null pointer. The caller gets no sign that nothing was registered.
    if (server == nullptr)
        return;
    // Front to back, because the first row of an id wins. Rows 10 and 13 share id 9, and rows 16
    // and 18 share id 21; each pair names the same class, so today either row would give the same
    // module. A new row that reuses an id with a different class takes effect only if it stands
    // before the existing one. Placed after it, the row is refused and the older class goes on
    // being built.
    for (const Registration& r : kRegistrations)
        server->AttachMomentum(r.setup, r.id);
}
