// How the street game is seen: the backgrounds, the zombies (highlighted in
// a finder), the car following the camera motion, the finders, the
// judgement markers of a pending photo and the photo effects.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/gungames/photo10/gun_game10.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"

namespace {

// Stacks the attribute before fetching the current one, so callers change the attribute in force
// after that step. The result is null without an environment, and callers test for it.
HyAttribute* CopyAttribute(HyEnv* env)
{
    if (!env)
        return nullptr;
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

}  // namespace

void CGunGame10::_drawBackgrounds()
{
    // An entry whose object was not found in its bank has no model and is passed over.
    for (CBGround* b : backgrounds)
        if (b->model)
            b->model->Draw(&b->position, &b->rotation, &b->scale);
}

void CGunGame10::Draw()
{
    switch (phase) {
    case MG_RETRYBONUS:
    case MG_READY:
    case MG_SUCCESS:
    case MG_FAILED:
    case MG_RESULT:
    case MG_CLOSE:
        if (g_EnvMgr)
            g_EnvMgr->SetEnv(5);
        _drawBackgrounds();
        break;
    case MG_LOOP: Main_Logic_Draw(); break;
    case MG_CLEAR: Clear(); break;
    default: break;
    }
    // Stands outside the phase switch, so photo effects are queued in any phase while the flag is
    // set.
    if (photoEffectOn)
        for (AckTrunk* t : photoTrunk)
            Gun10_QueueTrunk(t);
}

void CGunGame10::Main_Logic_Draw()
{
    // Leaving here skips DrawCheckResult too, so the marker delays, which count down during
    // drawing, stand still for that frame.
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    Hud_SetLayer(5);
    if (HyAttribute* a = CopyAttribute(env))
        a->m_sortPriority = int16_t(0xFFFF);
    if (cameraControl)
        cameraControl->Draw();
    if (CZombieManager* zm = zombieManager.Get()) {
        for (CZOMBIE* z : zm->zombies) {
            // Each zombie gets its own attribute step, so the highlight of one in a finder does
            // not carry over to the next.
            if (HyAttribute* a = CopyAttribute(env))
                a->m_userProfile = z->inFinder == 1 ? 1u : 0u;
            // Zombies in other states remain in the list but are not drawn.
            if ((z->state == 0 || z->state == 3) && z->model)
                z->model->Draw(&z->position, &z->rotation, &z->scale);
        }
        // Resets the highlight left by the last zombie before the finders, the car and the
        // backgrounds are drawn.
        if (HyAttribute* a = CopyAttribute(env))
            a->m_userProfile = 0;
    }
    if (playerManager)
        playerManager->Draw();
    const CCameraCtrl* cam = cameraControl.Get();
    // The car has no clock of its own: it takes the camera motion's frame, which keeps the two in
    // step. Without a motion the frame is -1.
    carFrame = cam && cam->motion ? cam->motion->GetFrame() : -1.0f;
    if (car) {
        if (carMotion)
            car->SetFrameMotion(carFrame);
        car->Draw();
    }
    DrawCheckResult();
    _drawBackgrounds();
}

void CGunGame10::DrawCheckResult()
{
    const CZombieManager* zm = zombieManager.Get();
    // Main_Logic_Run sets frozen while photos are pending, so markers appear only during that
    // halt.
    if (!zm || !zm->frozen || photoList.empty() || !g_EnvMgr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    HyCamera* c = env ? env->m_camera : nullptr;
    // This direction stays in use when there is no camera, or when the camera is straight above or
    // below its target and the horizontal length is zero.
    KfVectorNNGL v = KfVectorDirection(0, 0, 1);
    if (c) {
        KfVectorNNGL pos, target;
        c->GetPosition(&pos);
        c->GetTarget(&target);
        // Height is ignored, so v is the level unit vector from target to camera: a camera at (3,
        // 5, 4) looking at the origin has length 5 and gives (0.6, 0, 0.8).
        const float dx = pos.x - target.x, dz = pos.z - target.z;
        const float len = std::sqrt(dx * dx + dz * dz);
        if (len > 0.0f)
            v = KfVectorDirection(dx / len, 0, dz / len);
    }
    const float scale = mg::Scale();
    auto pos = photoList.begin();
    auto kind = photoKinds.begin();
    auto delay = photoDelays.begin();
    for (; pos != photoList.end() && kind != photoKinds.end(); ++pos, ++kind) {
        HyAttribute* a = env ? env->GetCurrentAttribute() : nullptr;
        const int16_t saved = a ? a->m_sortPriority : 127;
        if (HyAttribute* b = CopyAttribute(env))
            b->m_sortPriority = int16_t(0xFFFF);
        float left = 0.0f;
        // A photo without a delay entry keeps left at zero and so shows no marker.
        if (delay != photoDelays.end()) {
            *delay -= scale;
            left = *delay;
            ++delay;
        }
        // The marker waits until its delay is below zero: starting at 2 with a scale of 1 it goes
        // 1, 0, -1 and is first drawn on the third frame.
        if (left >= 0.0f)
            continue;
        HyObject3D* model = *kind == 1 ? markerModelCentre : markerModel;
        int angle = KfArcCos(v.z);
        // Only this band is shifted: 8192 becomes -8192, while 8000 and 9000 stay as they are.
        if (angle >= 8001 && angle <= 8999)
            angle -= 16384;
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        // Moves the marker 2 units level toward the camera, in front of the photographed spot.
        // With v at (0.6, 0, 0.8), the point (10, 1, 20) becomes (11.2, 1, 21.6).
        const KfVectorNNGL at = KfVectorPoint(pos->x + 2.0f * v.x, pos->y, pos->z + 2.0f * v.z);
        KfTranslateMatrix(&m, &m, &at);
        KfRotateMatrixY(&m, &m, angle);
        // Scaling comes after the translation and rotation in the chain, so it shrinks the model
        // without shrinking its distance from the origin.
        nnScaleMatrix(&m, &m, 0.3f, 0.3f, 0.3f);
        if (model)
            model->Draw(&m);
        if (HyAttribute* b = CopyAttribute(env))
            b->m_sortPriority = saved;
    }
}

void CPlyerManager::Draw()
{
    if (!g_EnvMgr)
        return;
    if (Hud_SetLayer(16)) {
        for (int p = 0; p < 2; p++) {
            if (!active[p])
                continue;
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            const KfVectorNNGL at = KfVectorPoint(finderPos[p].x, finderPos[p].y, 0);
            KfTranslateMatrix(&m, &m, &at);
            if (finderSprite[p].scene)
                finderSprite[p]._DrawProcess(0, &m);
            // The result sprite reuses the finder's matrix at half size, so the finder has to be
            // drawn before the matrix is scaled.
            if (finderState[p] == 2) {
                nnScaleMatrix(&m, &m, 0.5f, 0.5f, 0.5f);
                if (resultSprite[p].scene)
                    resultSprite[p]._DrawProcess(0, &m);
            }
        }
    }
    // Main_Logic_Draw goes on to draw the car, markers and backgrounds, so environment and layer 5
    // are put back even when layer 16 was refused.
    g_EnvMgr->SetEnv(5);
    Hud_SetLayer(5);
}
