/*
 * Answers questions about essences without changing them, and projects a point through the current
 * environment. Each essence query casts its argument to the kind its name implies with no check at
 * run time, so only null is caught. The projection reads the environment's matrices and screen
 * size but works on copies.
 */
#include "spangle/nn/hy_spk_util_essence.h"

#include "model/Node/nnmotion.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_essence_model.h"
#include "spangle/nn/hy_spk_essence_texture.h"

namespace {

float _endFrame(const NNS_MOTION* motion) { return motion ? motion->end_frame : 0.0f; }

}  // namespace

float SpkMotionGetMaxFrame(SpkEssenceBase* essence)
{
    return essence ? _endFrame(static_cast<SpkEssenceMotion*>(essence)->motion) : 0.0f;
}

float SpkCameraMotionGetMaxFrame(SpkEssenceBase* essence)
{
    return essence ? _endFrame(static_cast<SpkEssenceCameraMotion*>(essence)->motion) : 0.0f;
}

float SpkLightMotionGetMaxFrame(SpkEssenceBase* essence)
{
    return essence ? _endFrame(static_cast<SpkEssenceLightData*>(essence)->lightMotion) : 0.0f;
}

float SpkCellSpriteMotionGetMaxFrame(SpkEssenceBase*) { return 0.0f; }

unsigned SpkTexGetSizeW(SpkEssenceBase* essence, unsigned surface)
{
    return essence ? static_cast<SpkEssenceTextureBase*>(essence)->GetTextureSizeW(surface) : 0;
}

unsigned SpkTexGetSizeH(SpkEssenceBase* essence, unsigned surface)
{
    return essence ? static_cast<SpkEssenceTextureBase*>(essence)->GetTextureSizeH(surface) : 0;
}

unsigned SpkTexGetSurfaceNum(SpkEssenceBase* essence)
{
    const NNS_TEXLIST* list = essence ? static_cast<SpkEssenceTextureBase*>(essence)->texList : nullptr;
    return list ? unsigned(list->count) : 0;
}

int SpkCalculateProjection(SpkCamera* cam, SpVector* p, float* sx, float* sy)
{
    SpkEnv* env = _gpCurrentEnv;
    if (env == nullptr || cam == nullptr || p == nullptr) {
        return 0;
    }
    const SpMatrix* current = env->GetCurrentMatrix();
    if (current == nullptr) {
        return 0;
    }
    SpMatrix a = *current;
    SpMatrix proj = env->projectionMatrix;
    const double n = cam->nearClip;
    const double f = cam->farClip;
    // Rebuilds the depth scale from the camera's clip distances, in the local copy only. The two
    // distances must differ, or the division is by zero.
    proj.m[10] = float(-(n + f) / (f - n));
    SpMatrix t;
    SpkMatrixUnit(&t);
    SpkMatrixTranslateXYZ(&t, p->x, p->y, p->z, nullptr);
    SpMatrix at;
    nnMultiplyMatrix(&at, &a, &t);
    SpMatrix q;
    nnMultiplyMatrix(&q, &proj, &at);
    // The product ends in a pure translation by p, so its last column, elements 12 to 14, is
    // already the transformed point; p->w plays no part.
    const float vx = q.m[12];
    const float vy = q.m[13];
    const float vz = q.m[14];
    const unsigned hw = env->screenWidth >> 1;
    const unsigned hh = env->screenHeight >> 1;
    if (sx) {
        *sx = (vx / vz) * float(hw) + float(hw);
    }
    // The sign of y is turned because pixel rows grow downward: a ratio vy / vz of 0.5 on a screen
    // 480 high gives -0.5 * 240 + 240 = 120.
    if (sy) {
        *sy = (-vy / vz) * float(hh) + float(hh);
    }
    return 1;
}
