// The stage show's drawing by phase (scene, curtain, crowd, cheer sprites,
// set pieces) and its own end show in SUCCESS and FAILED.
#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/gungames/stage01/gun_game02.h"
#include "game/gungames/stage01/gun_game02_local.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/kernel/hy_spk_env.h"

using namespace gun02;

namespace {

// Depths of the three background lights as SUCCESS draws them; the index matches bgLightModels and
// bgLightDone.
const float kLightZ[3] = {0.0f, 29.462f, 63.245f};

// Writes through a fresh copy of the layer's attribute.
HyAttribute* Attr(HyEnv* env)
{
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

void StageLight()
{
    if (pLightMgr) {
        KfVectorNNGL dir = KfVectorPoint(0.0f, 0.0f, 20.0f);
        pLightMgr->SetParallelLight(0, 2, 1.0f, 1.0f, 1.0f, &dir, 1, 60.0f, -1, -1);
    }
}

void DrawAt(HyObject3D* m, const SDRAWSTATE& d)
{
    if (m)
        m->Draw(&d.position, &d.rotation, &d.scale);
}

}  // namespace

// Zombie i is drawn while on stage, and by both end shows; its highlight is
// the player who lit it (the first player's throughout SUCCESS).
void CGunGame02::_drawScene(bool force)
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(5) : nullptr;
    const bool end = phase == MG_SUCCESS || phase == MG_FAILED;
    for (int i = 0; i < 2; i++) {
        if (!playerShown[i] && !end)
            continue;
        if (env) {
            // The profile is the player's index plus one: litBy 1 gives 2, and a zombie lit by
            // neither player gives 0. _endShow resets litBy on each call, so SUCCESS has to force
            // the profile itself.
            uint32_t h = litBy[i] == 0 ? 1u : (litBy[i] == 1 ? 2u : 0u);
            if (phase == MG_SUCCESS)
                h = 1;
            if (HyAttribute* a = Attr(env))
                a->m_userProfile = h;
        }
        if (i == 0)
            DrawFirstZombie(force);
        else
            DrawSecondZombie(force);
    }
    // Back to profile 0, or the stage and crowd drawn next would inherit the last zombie's
    // highlight.
    if (env)
        if (HyAttribute* a = Attr(env))
            a->m_userProfile = 0;
}

// Draws a crowd that grows with both gauges by walking the audience models group by group. While
// crowdStep is 0, each drawn spectator moves on to the next texture of its group.
void CGunGame02::_drawCrowd()
{
    // Gauges of 0.25 each give 0.5 * 84 + 5 = 47 spectators, and empty gauges give 5. The fraction
    // is cut off.
    int n = int((gauge[0] + gauge[1]) * 84.0f + 5.0f);
    n = std::min(n, int(GUN02_CROWD_NUM));
    // g is the group and k the model within it, while m counts across the groups. The group sizes
    // must add up to at least GUN02_CROWD_NUM for g to stay on a real group.
    int g = 0, k = 0;
    for (int m = 0; m < n; m++) {
        if (crowdStep == 0)
            audiencePicks[m] = (audiencePicks[m] + 1) % AudienceMotionMax[g];
        if (HyObject3D* model = audienceModels[g][k]) {
            const int pick = audiencePicks[m] >= 0 && audiencePicks[m] < GUN02_CROWD_GROUP_MAX ? audiencePicks[m] : 0;
            model->SetTexture(audienceTextures[g][pick]);
            DrawAt(model, bgItemDraw);
        }
        if (++k >= AudienceMotionMax[g]) {
            k = 0;
            g++;
        }
    }
}

void CGunGame02::Draw()
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    if (!env)
        return;
    // Puts layer 5 into a known state: unit matrix, sort priority -1 and the stage's light. It has
    // to run before the models are drawn.
    auto begin = [&]() {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        env->SetCurrentMatrix(&unit);
        if (HyAttribute* a = Attr(env))
            a->m_sortPriority = -1;
        StageLight();
    };
    auto stage = [&]() {
        DrawAt(bgItemModel, bgItemDraw);
        DrawAt(bgItem1Model, bgItemDraw);
        DrawAt(bgItem2Model, bgItemDraw);
        if (showPhase == 0) {
            // Each model of a set is held for 15 counts: timer 47 gives 47 / 15 = 3, so model 3,
            // and timer 75 wraps back to model 0.
            DrawAt(setA[cycleTimerA / 15 % 5], bgItemDraw);
            DrawAt(setB[cycleTimerB / 15 % 5], bgItemDraw);
        } else {
            DrawAt(setObj1, bgItemDraw);
            DrawAt(showPhase == 1 ? setObj2a : setObj2b, bgItemDraw);
        }
    };
    switch (phase) {
    case MG_RETRYBONUS:
    case MG_READY: {
        begin();
        _drawScene(true);
        stage();
        // Fades from 1.0 at ruleStamp to 0.2 after 2500 units of Now(); at 1250 it is 0.6. The
        // value comes from the clock, so a slow frame does not stretch the fade.
        curtainAlpha = 1.0f - 0.8f * float(Now() - ruleStamp) / 2500.0f;
        if (HyAttribute* a = Attr(env)) {
            a->_setControl(0xffffffffu, 9);
            a->m_alpha = curtainAlpha;
        }
        // The curtain is drawn after the scene so that it blends over it. It stands 2 units in
        // front of the camera along z and turns with the camera's horizontal heading; a camera
        // straight behind its target gives a y turn of 0.
        if (curtainObj) {
            KfVectorNNGL at = KfVectorPoint(0.0f, 100.0f, cameraPos.z - 2.0f);
            KfRotationNNGL rot;
            rot.Set(16384, KfArcTan2(cameraPos.x - cameraTarget.x, cameraPos.z - cameraTarget.z), 0);
            rot.reserved = 0;
            KfVectorNNGL scl = KfVectorPoint(1000.0f, 2000.0f, 1000.0f);
            curtainObj->Draw(&at, &rot, &scl);
        }
        // The alpha goes back to opaque, or the curtain's fade would apply to later draws on this
        // layer.
        if (HyAttribute* a = Attr(env))
            a->m_alpha = 1.0f;
        if (CCameraCtrl* cam = camera.Get())
            cam->Draw();
        // 0xfffffff6 is every bit except those of 9, the value set before the curtain was drawn.
        if (HyAttribute* a = Attr(env))
            a->_setControl(0xfffffff6u, 0);
        break;
    }
    case MG_LOOP:
    case MG_SUCCESS:
    case MG_FAILED: {
        begin();
        _drawScene(false);
        // A double is visible in state 22 alone, the state between its appearing and leaving
        // effects in UpdateShamZombie.
        if (phase == MG_LOOP)
            for (int z = 0; z < 2; z++)
                if (performerState[z] == 22)
                    DrawAt(shamObj[z], performerDraw[z]);
        if (phase == MG_SUCCESS) {
            for (int i = 2; i >= 0; i--) {
                // Despite its name, bgLightDone is set when a light is started, so the lights
                // skipped here are those not yet lit.
                if (!bgLightDone[i])
                    continue;
                SDRAWSTATE d;
                d.position = KfVectorPoint(0.0f, -9.3f, kLightZ[i]);
                DrawAt(bgLightModels[i], d);
            }
        }
        stage();
        _drawCrowd();
        if (lifeBoxEnable && lifeBoxShown)
            GunFx_Calls().setScl(G02FX_LIFEBOX, lifeBoxScale);
        if (phase == MG_LOOP && Hud_SetLayer(16)) {
            CsDrawLayout(&cheerA, 0.0f, 0.0f);
            CsDrawLayout(&cheerB, stageMark.x, stageMark.y);
            // A spark at its end frame is not drawn. SparkStep parks the spark of a side that
            // stops cheering on that frame, which is how it disappears.
            if (sparkC.scene && sparkC.GetFrame() < float(CsGetEndFrame(&sparkC)))
                CsDrawLayout(&sparkC, 300.0f, 600.0f);
            if (sparkD.scene && sparkD.GetFrame() < float(CsGetEndFrame(&sparkD)))
                CsDrawLayout(&sparkD, 1000.0f, 600.0f);
            // The sprites were drawn on layer 16; layer 5 has to be current again before the
            // camera draws.
            g_EnvMgr->SetEnv(5);
        }
        if (CCameraCtrl* cam = camera.Get())
            cam->Draw();
        break;
    }
    case MG_RESULT:
    case MG_CLOSE:
        StageLight();
        _drawScene(true);
        stage();
        DrawAt(setA[cycleTimerA / 15 % 5], bgItemDraw);
        DrawAt(setB[cycleTimerB / 15 % 5], bgItemDraw);
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// End show

void CGunGame02::_endShow()
{
    // The first call in an end phase sets the show up and returns; later calls step the motions,
    // sounds and effects. endShowSet separates the two.
    const bool success = phase == MG_SUCCESS;
    litBy[0] = litBy[1] = GUN02_NOBODY;
    CCameraCtrl* cam = camera.Get();
    auto playView = [&]() {
        cameraPos = KfVectorPoint(0.0f, 30.0f, 200.0f);
        cameraTarget = KfVectorPoint(0.0f, 15.0f, 100.0f);
        if (cam) {
            cam->restPos = cameraPos;
            cam->target = cameraTarget;
            cam->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
            cam->mode = 0;
        }
    };
    // FAILED restores the play view on each call. SUCCESS sets it once, during setup, and leaves
    // the camera alone afterwards.
    if (!success)
        playView();
    if (!endShowSet) {
        endShowSet = 1;
        if (pFogMgr)
            pFogMgr->SetFogEnable(0);
        if (HyCamera* c5 = CameraCtrl_GetLayerCamera()) {
            c5->SetPosition(0.0f, 0.0f, 200.0f);
            c5->SetTarget(0.0f, 0.0f, 0.0f);
            c5->SetUpVector(0.0f, 1.0f, 0.0f);
            c5->SetRoll(0);
            c5->SetNNFovy(8191);
            c5->SetNNAspect(1.7708334f);
            c5->SetNNZNear(1.0f);
            c5->SetNNZFar(10000.0f);
        }
        playView();
        if (success && pLightMgr) {
            KfVectorNNGL dir = KfVectorPoint(0.0f, 0.0f, -20.0f);
            pLightMgr->SetParallelLight(0, 2, 1.0f, 1.0f, 1.0f, &dir, 1, 60.0f, -1, -1);
        }
        playerShown[0] = playerShown[1] = 1;
        if (g_EnvMgr && g_EnvMgr->SetEnv(5) && _gpCurrentEnv && _gpCurrentEnv->camera)
            _gpCurrentEnv->camera->SetUpVector(0.0f, 1.0f, 0.0f);
        // The spot and shine effects of play must be gone first: SUCCESS reuses the shine ids on
        // later calls, and a survivor would merely be moved instead of being replaced by the new
        // look.
        for (int id : {int(G02FX_SPOT), G02FX_SPOT + 1, int(G02FX_SHINE), G02FX_SHINE + 1})
            KillFx(id);
        for (int id : fireworkEffectIds)
            KillFx(id);
        // Ends the cheering sound that SpectatorCSEUpdate plays in this slot.
        mg::seStop(seSlotOwn);
        // Motion numbers by result and zombie: the first row is for success, the second for
        // failure.
        static const int kEnd[2][2] = {{228, 209}, {212, 187}};
        for (int z = 0; z < 2; z++) {
            endMotion[z] = DataMgr_GetMotion(GUN02_BANK, kEnd[success ? 0 : 1][z]);
            motionFrame[z] = StartOf(endMotion[z]);
            if (zombieObj[z]) {
                zombieObj[z]->SetMotion(endMotion[z]);
                zombieObj[z]->SetFrameMotion(motionFrame[z]);
            }
            // Both zombies get the same placement, so what sets them apart on stage comes from
            // their motions. The state reset drops a jump that was still under way.
            zombieDraw[z].position = KfVectorPoint(0.0f, -9.3f, 0.0f);
            zombieState[z] = 0;
        }
        const KfVectorNNGL centre = KfVectorPoint(0.0f, -9.3f, 0.0f);
        KillFx(G02FX_END_A);
        Effect(G02FX_END_A, GUN02_BANK, success ? 21 : 5, success ? 52 : 36, 5, centre, 0x8000);
        Effect(G02FX_END_B, GUN02_BANK, success ? 22 : 6, success ? 53 : 37, 5, centre, 0x8000);
        if (success) {
            Se(279144);
            Se(279148);
            Se(279146);
        } else {
            Se(279145);
        }
        return;
    }
    const float scale = mg::Scale();
    if (success) {
        const KfVectorNNGL spot[2] = {KfVectorPoint(-19.0f, -1.3f, -10.0f), KfVectorPoint(-14.0f, -1.3f, -10.0f)};
        const int entries[2][2] = {{26, 57}, {30, 61}};
        for (int i = 0; i < 2; i++) {
            // A playing shine is held at its spot and one that has ended is started again, so the
            // pair lasts as long as SUCCESS does.
            if (Alive(G02FX_SHINE + i))
                GunFx_Calls().setPos(G02FX_SHINE + i, spot[i]);
            else
                Effect(G02FX_SHINE + i, GUN02_BANK, entries[i][0], entries[i][1], 5, spot[i], 0x8000);
        }
        // Keeps the crowd's textures cycling in _drawCrowd.
        crowdStep = 0;
        const float margin[2] = {1.0f, 3.0f};
        for (int z = 0; z < 2; z++) {
            if (!zombieObj[z])
                continue;
            // The motion stops short of its last frame, by 1 for the first zombie and 3 for the
            // second: a last frame of 100 holds them at 99 and 97.
            const float f = std::min(zombieObj[z]->GetDrawState().frame + scale, LastOf(endMotion[z]) - margin[z]);
            motionFrame[z] = f;
            zombieObj[z]->SetFrameMotion(f);
        }
        return;
    }
    // Frames at which each zombie makes a sound in the failure motion; -1 marks an unused place.
    static const int kMarks[2][4] = {{93, 148, 189, 295}, {200, 265, 332, -1}};
    for (int z = 0; z < 2; z++) {
        if (!zombieObj[z])
            continue;
        const float f0 = zombieObj[z]->GetDrawState().frame;
        const float f1 = f0 + scale;
        const int len = int(LastOf(endMotion[z]));
        // A motion shorter than one frame has no frames to pass.
        if (len >= 1) {
            const int a = int(f0) % len;
            int b = int(f1) % len;
            // Unwraps a step across the end: with len 100, going from 99.5 to 100.5 gives a = 99
            // and b = 0, which becomes 100.
            if (a > b)
                b += len;
            for (int k = 0; k < 4; k++) {
                const int mark = kMarks[z][k];
                // The range includes a and leaves out b, so consecutive steps never sound a mark
                // twice, and a step over several frames still catches it: 92 to 95 plays mark 93.
                if (mark >= 0 && a <= mark && mark < b) {
                    Se(z == 1 ? 279150 : (k == 0 ? 279151 : 279152));
                    break;
                }
            }
        }
        motionFrame[z] = std::min(f1, LastOf(endMotion[z]));
        zombieObj[z]->SetFrameMotion(motionFrame[z]);
    }
    // A value other than 0 freezes the crowd's textures in _drawCrowd.
    crowdStep = 1;
}
