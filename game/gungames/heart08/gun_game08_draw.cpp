// The heart hunt's drawing: the field and the objects of the play stage,
// the hearts with their shadows and effects, the enemies, and the scenes of
// success and failure.
#include "game/gungames/heart08/gun_game08.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "model/Math/Math/nnmath.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Stacks an attribute on the layer and returns the one current afterwards, so that a caller's
// change goes to that entry. Callers test the result for null before they write to it.
HyAttribute* Stacked(HyEnv* env)
{
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

void SetPriority(HyEnv* env, int16_t p)
{
    if (HyAttribute* a = Stacked(env))
        a->m_sortPriority = p;
}

// Draws a model translucent and colour-modulated (control bits 0 and 3).
void ShadowDraw(HyEnv* env, HyObject3D* m, const KfVectorNNGL& at, const KfRotationNNGL& r,
                const KfVectorNNGL& s, float alpha)
{
    if (!m)
        return;
    if (HyAttribute* a = Stacked(env)) {
        // The 9 is binary 1001, the two bits named above; the full mask leaves the other control
        // bits as they are.
        a->_setControl(0xFFFFFFFFu, 9);
        a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
        a->m_alpha = alpha;
    }
    // The model's Draw takes pointers, so it is given local copies and the caller's const values
    // stay untouched.
    KfVectorNNGL p = at;
    KfRotationNNGL rr = r;
    KfVectorNNGL ss = s;
    m->Draw(&p, &rr, &ss);
    // Clears bits 0 and 3 again. If they stayed set, models drawn next on this layer would be
    // translucent as well.
    if (HyAttribute* a = Stacked(env))
        a->_setControl(~9u, 0);
}

void PlainDraw(HyObject3D* m, const KfVectorNNGL& at, const KfRotationNNGL& r, const KfVectorNNGL& s)
{
    if (!m)
        return;
    KfVectorNNGL p = at;
    KfRotationNNGL rr = r;
    KfVectorNNGL ss = s;
    m->Draw(&p, &rr, &ss);
}

KfRotationNNGL Zero()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    return r;
}

void StageLights(int subPhase)
{
    if (!pLightMgr)
        return;
    // This colour stands for sub-phases other than 0, 2 and 4. The second call below uses it,
    // while the first keeps a fixed colour in all sub-phases.
    float c[3] = {2.0f, 1.6f, 1.0f};
    if (subPhase == 0)
        c[0] = 1.0f, c[1] = 1.0f, c[2] = 0.5f;
    else if (subPhase == 2)
        c[0] = 0.5f, c[1] = 1.0f, c[2] = 0.5f;
    else if (subPhase == 4)
        c[0] = 1.0f, c[1] = 0.5f, c[2] = 1.0f;
    KfVectorNNGL dir = KfVectorPoint(0, 100, 0);
    pLightMgr->SetParallelLight(2, 1, 1.1f, 1.4f, 1.1f, &dir, 1, 60.0f, -1, -1);
    pLightMgr->SetParallelLight(0, 0, c[0], c[1], c[2], &dir, 1, 60.0f, -1, -1);
}

}  // namespace

// ---------------------------------------------------------------------------
// The enemy

void CEnemy::Draw()
{
    if (!g_EnvMgr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    if (!env)
        return;
    if (visible && presence != 3) {
        // Blinks in steps of three ticks: blinkTimer 0 to 2 shows the figure, 3 to 5 hides it, 6
        // to 8 shows it again. Outside the blinking state the timer rests at 0, so the figure
        // stays shown.
        if ((blinkTimer / 3) % 2 == 0) {
            // The shadow follows rootPosition because the motion carries the figure away from
            // position. The height differs by index, so overlapping shadows do not lie in one
            // plane: enemy 3 gets 0.0031.
            const KfVectorNNGL at = KfVectorPoint(rootPosition.x, float(index) * 0.001f + 0.0001f, rootPosition.z);
            ShadowDraw(env, shadowModel, at, rotation, scale, 0.7f);
            PlainDraw(model, position, rotation, scale);
        }
        // The effects sit outside the blink test and keep running while the figure is hidden.
        // States 15 and 16, the win and fail scenes, go without them.
        if (state != 15 && state != 16) {
            if (ringTrunk) {
                Gun08_PlaceTrunk(ringTrunk, Gun08_Placement(KfVectorPoint(rootPosition.x, 0.01f, rootPosition.z),
                                                             2.5f, 2.5f, 2.5f));
                Gun08_StepTrunk(ringTrunk);
                Gun08_QueueTrunk(ringTrunk);
            }
            if (huntTrunk && state != 2) {
                Gun08_PlaceTrunk(huntTrunk, Gun08_Placement(rootPosition, 1.0f, 1.0f, 1.0f));
                Gun08_StepTrunk(huntTrunk);
                Gun08_QueueTrunk(huntTrunk);
            }
            if (caughtTrunk) {
                Gun08_PlaceTrunk(caughtTrunk, Gun08_Placement(rootPosition, 1.0f, 1.0f, 1.0f));
                Gun08_StepTrunk(caughtTrunk);
                Gun08_QueueTrunk(caughtTrunk);
            }
        }
    }
    // Queued outside the visibility test because PlayExplode clears visible when the burst starts.
    // It is not stepped here: PlayExplode and Win_Explode do that, and a second step would double
    // its speed.
    Gun08_QueueTrunk(explodeTrunk);
}

// ---------------------------------------------------------------------------
// The game

void CGunGame08::_drawHeart(CHeart& h)
{
    if (!h.active)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    if (!env)
        return;
    ShadowDraw(env, h.shadowModel, KfVectorPoint(h.position.x, 0.0001f, h.position.z), Zero(),
               KfVectorPoint(0.8f, 0.8f, 0.8f), 0.7f);
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfTranslateMatrix(&m, &m, &h.position);
    // The trail and glow use the matrix while it holds just the position, so the heart's scale and
    // spin do not reach them.
    if (h.trailStarted && h.trailTrunk) {
        Gun08_PlaceTrunk(h.trailTrunk, m);
        Gun08_StepTrunk(h.trailTrunk);
        Gun08_QueueTrunk(h.trailTrunk);
    }
    if (h.glowTrunk) {
        Gun08_PlaceTrunk(h.glowTrunk, m);
        Gun08_StepTrunk(h.glowTrunk);
        Gun08_QueueTrunk(h.glowTrunk);
    }
    nnScaleMatrix(&m, &m, h.scale.x, h.scale.y, h.scale.z);
    // A full turn is 0x10000, so this leans the heart by 45 degrees. The spin about Y is added
    // after the lean and so turns the heart about its own leaning axis.
    KfRotateMatrixX(&m, &m, -0x2000);
    KfRotateMatrixY(&m, &m, h.rotation.y);
    if (h.model)
        h.model->Draw(&m);
}

void CGunGame08::_drawFieldModel(int i)
{
    // An index outside the table draws nothing, and PlainDraw skips an entry that is null.
    if (i >= 0 && i < GUN08_FIELD_MODEL_NUM)
        PlainDraw(fieldModels[i], KfVectorPoint(0, 0, 0), Zero(), KfVectorPoint(1, 1, 1));
}

void CGunGame08::DrawFingerSign()
{
    // The signs themselves are sprite players; this pass only visits layer
    // 16 for each shown sign and leaves layer 5 current.
    for (int p = 0; p < 2; p++) {
        if (!signSprite[p].signShown || !g_EnvMgr)
            continue;
        g_EnvMgr->SetEnv(16);
        g_EnvMgr->SetEnv(5);
    }
}

// Draws either the play stage or the closing scene, depending on phase. Some animation advances
// here too, such as the heart spin, the glass fade and several effect steps, so calling it twice a
// frame would speed those up.
void CGunGame08::Draw()
{
    // With layer 5 switched off the whole pass is skipped, and the animation that advances in it
    // stands still too.
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    if (!env)
        return;
    if (phase == MG_RETRYBONUS || phase == MG_READY || phase == MG_LOOP) {
        StageLights(subPhase);
        if (HyAttribute* a = Stacked(env))
            a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
        if (camera)
            camera->Draw();
        DrawFingerSign();
        // The layer is fetched again because the sign pass switches layers through the same
        // manager.
        env = g_EnvMgr->SetEnv(5);
        // The priority found on entry is kept so that it can be put back at the end. The field is
        // drawn at 1 and the stage objects at this value plus 10.
        const int16_t p0 = env->GetCurrentAttribute()->m_sortPriority;
        SetPriority(env, 1);
        if (pLightMgr)
            pLightMgr->SetLightScene(0);
        _drawFieldModel(0);
        const int16_t after = static_cast<int16_t>(p0 + 10);
        auto hearts = [this] {
            for (auto& h : fieldHearts)
                if (h)
                    _drawHeart(*h);
        };
        // Each playable stage adds its own pair of field models, then raises the priority for its
        // objects. In other sub-phases nothing is added and the priority stays at 1 for the
        // dropped hearts, pickups and players below.
        switch (subPhase) {
        case 0:
            _drawFieldModel(1);
            _drawFieldModel(2);
            SetPriority(env, after);
            for (int i = 0; i < 3; i++)
                if (enemies[i])
                    enemies[i]->Draw();
            hearts();
            break;
        case 2:
            _drawFieldModel(3);
            _drawFieldModel(4);
            SetPriority(env, after);
            hearts();
            for (auto& e : enemies)
                if (e)
                    e->Draw();
            break;
        case 4:
            _drawFieldModel(5);
            _drawFieldModel(6);
            SetPriority(env, after);
            hearts();
            for (int i = 0; i < lanceCount; i++)
                if (lances[i])
                    lances[i]->Draw();
            for (auto& sp : holeGlasses) {
                CHoleglass* g = sp.Get();
                if (!g)
                    continue;
                env = g_EnvMgr->SetEnv(5);
                ShadowDraw(env, g->model, g->position, Zero(), KfVectorPoint(1, 1, 1), g->alpha);
                // Fades by 0.03 a draw and stops at 0, so a glass that starts at 1.0 is gone after
                // 34 draws.
                g->alpha = g->alpha - 0.03f > 0.0f ? g->alpha - 0.03f : 0.0f;
            }
            for (auto& e : enemies)
                if (e)
                    e->Draw();
            break;
        default: break;
        }
        for (auto& sp : droppedHearts) {
            CHeart* h = sp.Get();
            if (!h)
                continue;
            _drawHeart(*h);
            h->rotation.x = 0x2000;
            // About 4.2 degrees a draw, or a full turn in some 86 draws. The angle advances for
            // inactive hearts too, since _drawHeart does the active test itself.
            h->rotation.y += 0x300;
            if (h->rotation.y > 0x10000)
                h->rotation.y -= 0x10000;
        }
        for (AckTrunk* t : pickupTrunks) {
            if (!t)
                continue;
            Gun08_StepTrunk(t);
            Gun08_QueueTrunk(t);
        }
        for (int p = 0; p < 2; p++) {
            if (!PlayerIn(p))
                continue;
            if (rulePlayers[p])
                rulePlayers[p]->Draw();
            if (AckTrunk* t = markerEffect[p].trunk) {
                Gun08_StepTrunk(t);
                Gun08_QueueTrunk(t);
            }
        }
        env = g_EnvMgr->SetEnv(5);
        SetPriority(env, p0);
        return;
    }
    // The closing scene needs both a phase from success to close and a decided result; otherwise
    // nothing is drawn.
    if (phase < MG_SUCCESS || phase > MG_CLOSE || !(succeeded || failed))
        return;
    if (camera)
        camera->Draw();
    env = g_EnvMgr->SetEnv(5);
    const int16_t p0 = env->GetCurrentAttribute()->m_sortPriority;
    SetPriority(env, 1);
    _drawFieldModel(0);
    if (subPhase == 0) {
        _drawFieldModel(1);
        _drawFieldModel(2);
    } else if (subPhase == 2 || (subPhase == 4 && failedShown)) {
        // Once failedShown is set, the last stage uses the field models of sub-phase 2 in place of
        // its own.
        _drawFieldModel(3);
        _drawFieldModel(4);
    } else if (subPhase == 4) {
        _drawFieldModel(5);
        _drawFieldModel(6);
    }
    SetPriority(env, static_cast<int16_t>(p0 + 10));
    for (auto& sp : showEnemies) {
        CEnemy* e = sp.Get();
        if (!e)
            continue;
        // After a failure the enemies draw themselves in full. In the other closing phases just
        // the model is drawn, without shadow or ring, so that it can fade.
        if (phase == MG_FAILED) {
            e->Draw();
            continue;
        }
        env = g_EnvMgr->SetEnv(5);
        ShadowDraw(env, e->model, e->position, Zero(), KfVectorPoint(1, 1, 1), e->fadeAlpha);
        // The fade waits until Win_Explode reports the end of its burst. From 1.0 it then takes
        // about 100 draws, and the clamp below keeps the alpha from going negative.
        if (e->winDone)
            e->fadeAlpha -= 0.01f;
        if (e->fadeAlpha < 0.0f)
            e->fadeAlpha = 0.0f;
        Gun08_QueueTrunk(e->explodeTrunk);
    }
    for (int p = 0; p < 2; p++)
        if (PlayerIn(p) && rulePlayers[p])
            rulePlayers[p]->Draw();
    env = g_EnvMgr->SetEnv(5);
    SetPriority(env, p0);
}
