/*
 * Draws one frame of the game: the players' sprites on layer 16, then the 3-D scene on layer 5
 * seen from camEye to camTarget. The stage comes first, then players, effects, enemies and pies,
 * with the phase deciding which groups appear. Draw copies layer 5's attribute before changing it,
 * so that draws already queued keep their settings.
 */
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/pedalgames/piedodge22/p22_config.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Degrees to 16-bit turns.
constexpr float kDegreeTurns = 182.04445f;
// Slightly above y = 0, where players and enemies are placed, so that the shadow does not coincide
// with the floor.
constexpr float kShadowHeight = 0.1f;
constexpr int kPlayerShadowNode = 1;
constexpr int kEnemyShadowNode = 9;

// A null trunk means that no effect is running in that agent. The light scene is chosen before the
// draw, and the trunk's post step follows it.
void drawTrunk(AckTrunk* t)
{
    if (!t)
        return;
    if (pLightMgr)
        pLightMgr->SetLightScene(4);
    HyVuzuraraDraw(t);
    t->ServerPostExec();
}

}  // namespace

// The object of `slot` at its place with a uniform scale, and the shadow
// model under its node `node`; pies turned about x and y only when
// `turnXYOnly`.
void CPedalGame22::_DrawObject(int slot, float scale, int shadow, int node, int turnXYOnly)
{
    S_P22_OBJ& o = objs[slot];
    if (!o.visible || !o.model)
        return;
    // A copy, so dropping the z turn for drawing leaves the object's own rotation as it was.
    KfRotationNNGL r = o.rotation;
    if (turnXYOnly)
        r.z = 0;
    const KfVectorNNGL scl = KfVectorPoint(scale, scale, scale);
    o.model->Draw(&o.position, &r, &scl);
    if (shadow < 0 || !shadowModels[shadow])
        return;
    KfMatrixNNGL m;
    KfVectorNNGL under = o.position;
    // The shadow follows the x and z of the animated node, so it stays under a body that its
    // motion moves away from the object's position. If the node cannot be found, the object's
    // position is used.
    if (o.model->GetNodeConverted(&m, &o.position, &r, &scl, node))
        KfGetMatrixTranslation(&under, &m);
    under.y = kShadowHeight;
    shadowModels[shadow]->Draw(&under, &r, &scl);
}

void CPedalGame22::Draw()
{
    if (!g_EnvMgr)
        return;
    // The phase tests here and below depend on the order of the MG_ values. Layer 16 being off
    // does not stop the scene below from being drawn.
    if (phase >= MG_RETRYBONUS && phase <= MG_LOOP && g_EnvMgr->IsEnableRender(16) && g_EnvMgr->SetEnv(16)) {
        for (int i = 0; i < 2; i++)
            if (spriteActive[i])
                sprites[i]._DrawProcess(0, nullptr);
    }
    if (!g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN))
        return;
    HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    if (!env)
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env->SetCurrentMatrix(&unit);
    if (env->m_camera) {
        env->m_camera->SetTarget(&camTarget);
        env->m_camera->SetPosition(&camEye);
    }
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    if (!a)
        return;
    a->m_sortPriority = -1;
    // Kept so that the last step can put the flags back after the scene has been drawn with them
    // at 0.
    const uint8_t first = a->m_depthWriteOff[0];
    const uint8_t third = a->m_depthWriteOff[2];
    a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;

    // Stays true except in the ready phase, which shows the stage alone.
    bool more = true;
    if (phase >= MG_RETRYBONUS && phase <= MG_CLOSE) {
        if (env->m_camera)
            env->m_camera->SetNNFovy(static_cast<int>(g_configData[6] * kDegreeTurns));
        env->_stackAttribute();
        a = env->GetCurrentAttribute();
        a->m_sortPriority = 1;
        KfRotationNNGL none;
        none.Init();
        const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
        // The stage ignores slot 7's visible flag and rotation, and its second model shares the
        // slot's position.
        if (objs[7].model)
            objs[7].model->Draw(&objs[7].position, &none, &one);
        if (stageModel2)
            stageModel2->Draw(&objs[7].position, &none, &one);
        more = phase != MG_READY;
    }
    if (more) {
        if (phase != MG_FAILED)
            for (int i = 0; i < 2; i++)
                _DrawObject(i, g_configData[12], i, kPlayerShadowNode, 0);
        for (int k = 0; k < P22_AGENT_NUM; k++) {
            drawTrunk(vanishFx[k].trunk);
            drawTrunk(appearFx[k].trunk);
        }
        for (int s = 2; s <= 4; s++)
            _DrawObject(s, 1.0f, s, kEnemyShadowNode, 0);
        // From success on, slot 5's model is drawn five times at the scene's own places. In the
        // other phases the two thrown pies are drawn from their slots, with -1 for no shadow and
        // without their z turn.
        if (phase == MG_SUCCESS || phase == MG_RESULT || phase == MG_CLOSE) {
            if (objs[5].visible && objs[5].model) {
                const KfVectorNNGL one = KfVectorPoint(1.0f, 1.0f, 1.0f);
                for (int k = 0; k < P22_SUCCESS_PIES; k++)
                    objs[5].model->Draw(&itemPos[k], &itemRot[k], &one);
            }
        } else {
            for (int s = 5; s <= 6; s++)
                _DrawObject(s, 1.0f, -1, 0, 1);
        }
    }
    // The flags go back into a fresh copy, so the draws queued above keep theirs at 0.
    env->_stackAttribute();
    a = env->GetCurrentAttribute();
    a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = first ? 1 : 0;
    a->m_depthWriteOff[2] = third ? 1 : 0;
}
