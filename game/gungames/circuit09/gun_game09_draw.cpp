// The odd-one-out game's drawing: the arena, crowd, heroes and enemy
// markers in layer 5, the signs, gauge and aim frames in layer 16, the
// effects in layers 15, 17 and 19, the per-frame update and post step of
// the effect trunks, and the aim frames of each player.
#include "game/gungames/circuit09/gun_game09.h"
#include "game/hud/ui_star.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

KfMatrixNNGL Unit()
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    return m;
}

// Builds a pure translation; callers multiply scale and rotation onto the result afterwards, so
// those act about the placed point and leave the offset itself unscaled.
KfMatrixNNGL Moved(float x, float y, float z)
{
    KfMatrixNNGL m = Unit();
    const KfVectorNNGL v = KfVectorPoint(x, y, z);
    KfTranslateMatrix(&m, &m, &v);
    return m;
}

// Draws a sprite placed in the 1360 x 768 interface space on the screen.
void DrawSprite(CCsPlayer* p, const KfMatrixNNGL& m)
{
    // A player without a scene has nothing to draw, so a sprite that was never set up is skipped
    // quietly.
    if (!p || !p->scene)
        return;
    KfMatrixNNGL placed = m;
    p->_DrawProcess(0, &placed);
}

// CalcScene follows SetFrame so that a draw before the next update shows frame 0 and not the cells
// of the old frame.
void RestartAt0(CCsPlayer* p)
{
    p->SetFrame(0.0f);
    p->CalcScene(false);
}

// The cast relies on KfMatrixNNGL and SpMatrix sharing one memory layout; changing either type
// breaks it.
void Place(AckTrunk* t, const KfMatrixNNGL& m)
{
    if (t)
        SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
}

void Exec(AckTrunk* t)
{
    if (t)
        t->ServerExec(mg::Scale());
}

// Leaves light scene 4 selected, so code that draws lit models afterwards must choose its own
// light scene again.
void Queue(AckTrunk* t)
{
    if (!t)
        return;
    if (pLightMgr)
        pLightMgr->SetLightScene(4);
    HyVuzuraraDraw(t);
}

void PostExec(AckTrunk* t)
{
    if (t)
        t->ServerPostExec();
}

// Returns null when there is no manager or the layer is switched off. Callers that ignore the
// returned environment still need the call, because SetEnv selects the layer that their sprites
// and effects go to.
HyEnv* Layer(int n)
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(n))
        return nullptr;
    return g_EnvMgr->SetEnv(n);
}

HyAttribute* Stack(HyEnv* env)
{
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

}  // namespace

// ---------------------------------------------------------------------------
// Aim frames

void G09_Frame_Mgr::init()
{
    KfUnitMatrix(&aimMatrix);
    KfUnitMatrix(&lockMatrix);
    lastAimX = 0.0f;
    // trailMatrix needs no reset here, since the code that raises trailOn writes the matrix at the
    // same time.
    aiming = wasAiming = trailOn = lockOn = 0;
    settling = 1;
}

// Works only between Place and FrameDraw of the same frame, because FrameDraw clears aiming. The
// matrix is copied so the lock animation stays where the shot landed while the aim moves on.
void G09_Frame_Mgr::FrameHit()
{
    if (aiming) {
        lockOn = 1;
        lockMatrix = aimMatrix;
    }
}

// Must run each frame the player aims. Only x is compared, so a purely vertical move leaves no
// trail. After init, settling holds trails back until x repeats: placements at 600, 600, 640 give
// dx 600 (still settling), 0 (settled), then 40, which starts a trail at the 600 position.
void G09_Frame_Mgr::Place(float x, float y, CCsPlayer* trail)
{
    // Saved before aimMatrix is overwritten, as the trail plays at the place the frame has just
    // left.
    const KfMatrixNNGL old = aimMatrix;
    aiming = 1;
    aimMatrix = Moved(x, y - 155.0f, 0.0f);
    const float dx = x - lastAimX;
    lastAimX = x;
    const float adx = dx < 0.0f ? -dx : dx;
    if (settling) {
        if (adx < 0.001f)
            settling = 0;
    } else if (adx > 0.001f) {
        trailMatrix = old;
        trailOn = 1;
        if (trail)
            RestartAt0(trail);
    }
}

void G09_Frame_Mgr::FrameUpdate(CCsPlayer* aim, CCsPlayer* lock, CCsPlayer* trail)
{
    // A running lock suspends the aim and trail animations. If aiming stops meanwhile, FrameDraw
    // still updates wasAiming, so no leaving trail starts once the lock ends.
    if (lockOn) {
        lock->NextFrameSkip(1.0f);
        lock->CalcScene(false);
        if (lock->GetFrame() >= float(CsGetEndFrame(lock))) {
            lockOn = 0;
            lock->SetFrame(0.0f);
        }
        return;
    }
    if (aiming) {
        // On the first aimed frame wasAiming is still 0, so the loop is neither advanced here nor
        // drawn by FrameDraw; it appears from the second consecutive frame.
        if (wasAiming) {
            aim->NextFrameSkip(1.0f);
            if (aim->GetFrame() >= float(CsGetEndFrame(aim)))
                aim->SetFrame(0.0f);
            aim->CalcScene(false);
        }
    } else if (wasAiming) {
        // The aim was lost since the last draw. Nothing has called Place, so aimMatrix still holds
        // the last spot and the trail plays out there.
        trailOn = 1;
        trailMatrix = aimMatrix;
        trail->SetFrame(0.0f);
    }
    if (trailOn) {
        trail->NextFrameSkip(1.0f);
        trail->CalcScene(false);
        if (trail->GetFrame() >= float(CsGetEndFrame(trail)))
            trailOn = 0;
    }
}

void G09_Frame_Mgr::FrameDraw(CCsPlayer* aim, CCsPlayer* lock, CCsPlayer* trail)
{
    if (lockOn) {
        DrawSprite(lock, lockMatrix);
    } else {
        if (aiming && wasAiming)
            DrawSprite(aim, aimMatrix);
        if (trailOn)
            DrawSprite(trail, trailMatrix);
    }
    // Rolls the aim state over to the next frame. Place has to raise aiming again, otherwise
    // FrameUpdate sees the aim as lost.
    wasAiming = aiming;
    aiming = 0;
}

// ---------------------------------------------------------------------------
// Drawing

void CGunGame09::_drawHeroes(HyEnv* env)
{
    const KfVectorNNGL one = KfVectorDirection(1, 1, 1);
    for (G09NPC* h : heroes) {
        if (!h)
            continue;
        if (HyAttribute* a = Stack(env))
            a->_setControl(0xFFFFFFFFu, 9);
        if (HyAttribute* a = Stack(env)) {
            a->m_color[0] = a->m_color[1] = a->m_color[2] = 1.0f;
            a->m_alpha = 0.7f;
        }
        // The second model goes first, at 0.7 alpha and unit scale, sharing the hero's position
        // and rotation; the hero's own model follows under a newly stacked attribute.
        if (h->secondModel)
            h->secondModel->Draw(&h->position, &h->rotation, &one);
        if (HyAttribute* a = Stack(env))
            a->_setControl(~9u, 0);
        h->ObjectDraw();
    }
}

// Draws back to front: background, crowd, arena effect, enemy effects, heroes, enemy groups.
// Without full it stops after the heroes, which are then drawn whatever heroesShown says.
void CGunGame09::_drawScene(HyEnv* env, bool full)
{
    if (camera)
        if (CCameraCtrl* c = camera->cameraCtrl.Get())
            c->Draw();
    HyAttribute* cur = env->GetCurrentAttribute();
    // Read before anything is stacked, so the later priority is relative to the caller's: with d =
    // 0 the background and crowd get 1 and the actors 10.
    const int16_t d = cur ? cur->m_sortPriority : 0;
    if (HyAttribute* a = Stack(env))
        a->m_sortPriority = 1;
    for (G09BackGround* b : backGround)
        if (b)
            b->ObjectDraw();
    const float scale = mg::Scale();
    // Each row's textures form one looping animation shared by its members, and crowdFrames holds
    // each member's own place in it, counted from the row start. For s = 10, n = 5, f = 4 and a
    // scale of 1, texture 14 is set, then f becomes 5 and wraps to 0.
    for (int r = 0; r < GUN09_CROWD_ROWS; r++) {
        const int s = G09_CrowdRowStart[r], n = G09_CrowdRowSize[r];
        for (int i = s; i < s + n; i++) {
            HyObject3D* m = crowdModels[i];
            int f = crowdFrames[i];
            // An index outside the row would pick another row's texture or run off the array, so
            // it restarts at 0.
            if (f < 0 || f >= n)
                f = 0;
            if (m)
                m->SetTexture(crowdTextures[s + f]);
            f = int(float(f) + scale);
            if (f >= n)
                f = 0;
            crowdFrames[i] = f;
            if (m)
                m->Draw();
        }
    }
    if (full)
        Queue(arenaFx);
    if (HyAttribute* a = Stack(env))
        a->m_sortPriority = int16_t(d + 10);
    if (!full) {
        _drawHeroes(env);
        return;
    }
    for (AckTrunk* t : enemyFx)
        Queue(t);
    if (heroesShown)
        _drawHeroes(env);
    // The effects queued above switched to light scene 4; the enemies are drawn under scene 2.
    if (pLightMgr)
        pLightMgr->SetLightScene(2);
    for (G09EnemyGroup* g : groups)
        if (g)
            DrawEnemyGroup(g, env);
}

void CGunGame09::DrawEnemyGroup(G09EnemyGroup* group, HyEnv* env)
{
    for (G09Enemy* e : group->enemies) {
        // Bit 0 stands for player one and bit 1 for player two, so an enemy aimed at by both gives
        // 3. The value reaches the marker's draw through m_userProfile.
        const int h = (e->inputInfo.aimedBy1 ? 1 : 0) | (e->inputInfo.aimedBy2 ? 2 : 0);
        const bool lit = group->count > 2 && h != 0 && env;
        if (lit)
            if (HyAttribute* a = Stack(env))
                a->m_userProfile = uint32_t(h);
        if (e->marker) {
            KfVectorNNGL s = e->scale;
            s.x *= 1.5f;
            s.z *= 1.5f;
            e->marker->Draw(&e->position, &e->rotation, &s);
        }
        if (lit) {
            // Set back to 0 before the enemy's own model is drawn, so the aim value affects the
            // marker alone. The aim flags are used up here and must be raised again for the next
            // frame.
            if (HyAttribute* a = Stack(env))
                a->m_userProfile = 0;
            e->inputInfo.aimedBy1 = e->inputInfo.aimedBy2 = 0;
        }
        e->ObjectDraw();
    }
}

void CGunGame09::Draw()
{
    const int ph = phase;
    const bool ended = succeeded || failed;
    if (ph >= MG_RETRYBONUS && ph <= MG_CLOSE) {
        if (HyEnv* env = Layer(5)) {
            // Once the game has succeeded or failed, the closing phase shows the reduced scene
            // with just the heroes.
            const bool full = ph == MG_READY || ph == MG_LOOP || (ph == MG_CLOSE && !ended);
            _drawScene(env, full);
        }
    }
    G09EnemyGroup* g = CurrentGroup();
    if (ph == MG_READY || ph == MG_LOOP) {
        if (Layer(16)) {
            if (ph == MG_READY)
                DrawSprite(&readyPlayer, Unit());
            else if (g)
                DrawByGroup_CSE(g, playerMode);
        }
    }
    if (ph != MG_LOOP)
        return;
    if (g && g->count > 2) {
        if (Layer(15)) {
            if (hitFxOn)
                Queue(hitFx);
            if (missFxOn)
                Queue(missFx);
        }
        if (timeoutFxOn && Layer(17))
            Queue(timeoutFx);
    }
    if (Layer(19))
        DrawACROfinger(playerMode);
}

void CGunGame09::DrawByGroup_CSE(G09EnemyGroup* group, signed char)
{
    if (!group || group->count <= 2)
        return;
    KfMatrixNNGL m1 = Moved(680.0f, 450.0f, 0.0f);
    nnScaleMatrix(&m1, &m1, 1.5f, 1.5f, 0.0f);
    // True only in the opening frame of a turn, while wasTurning still holds the old state. A sign
    // is drawn one last time in that frame and then switched off.
    const bool justTurning = camera && camera->turning && !camera->wasTurning;
    if (successSignOn) {
        DrawSprite(&successSign, m1);
        if (justTurning)
            successSignOn = 0;
    }
    if (failSignOn) {
        KfVectorNNGL ui = KfVectorPoint(0, 0, 0);
        // The mark follows the leader's projected position, with the same 155 upward shift that
        // Place applies to aim points.
        GameUI_ProjectToLayout(&group->leaderPos, &ui);
        KfMatrixNNGL m2 = Moved(ui.x, ui.y - 155.0f, 0.0f);
        nnScaleMatrix(&m2, &m2, 1.3f, 1.3f, 1.0f);
        DrawSprite(&markPlayer, m2);
        DrawSprite(&failSign, m1);
        if (justTurning)
            failSignOn = 0;
    }
    DrawSprite(&timeGauge, Moved(680.0f, 260.0f, 0.0f));
    frameMgr[0].FrameDraw(&aimLoop[0], &aimLock[0], &aimTrail[0]);
    frameMgr[1].FrameDraw(&aimLoop[1], &aimLock[1], &aimTrail[1]);
}

void CGunGame09::DrawACROfinger(signed char mode)
{
    for (int p = 0; p < 2; p++) {
        // The press restarts the shot effect from its beginning, even if one is still running, and
        // gives it the full 40 again.
        if (mg::InputEnabled() && mg::Playing(p) && Input_GunPressSub(static_cast<signed char>(p))) {
            Gun09_RestartTrunk(&shotFx[p], shotFxPackage[p]);
            shotFxTimer[p] = 40;
        }
    }
    for (int p = 0; p < 2; p++) {
        // Mode 0 shows player one, mode 1 player two and mode 2 both.
        const bool shown = p == 0 ? (mode == 0 || mode == 2) : (mode == 1 || mode == 2);
        if (!shown)
            continue;
        KfVectorNNGL d = KfVectorDirection(0, 0, 0);
        Input_GetTarget(static_cast<signed char>(p), 19, 15, nullptr, nullptr, nullptr, nullptr, &d);
        // The aim direction is stretched to 200 and moved 200 along z: (0.5, 0, -0.5) lands at
        // (100, 0, 100). A zero direction gives (0, 0, 200).
        KfMatrixNNGL m = Moved(200.0f * d.x, 200.0f * d.y, 200.0f * d.z + 200.0f);
        nnScaleMatrix(&m, &m, 0.3f, 0.3f, 0.3f);
        // The shot effect replaces the cursor while its timer runs, and the cursor effect is not
        // stepped meanwhile. At a scale of 1 this lasts 40 draws, at 2 it lasts 20.
        if (shotFxTimer[p] > 0) {
            Place(shotFx[p], m);
            Exec(shotFx[p]);
            Queue(shotFx[p]);
            shotFxTimer[p] = int32_t(float(shotFxTimer[p]) - mg::Scale());
        } else {
            Place(cursorFx[p], m);
            Exec(cursorFx[p]);
            Queue(cursorFx[p]);
        }
    }
}

void CGunGame09::UpdateACRO(G09EnemyGroup* group, signed char)
{
    const bool changed = OrientationChanged();
    // The camera faces another group now, so the enemy effects are rebuilt, one per enemy. An
    // entry may be null if its trunk could not start; it is kept so that index i still matches
    // enemies[i].
    if (changed) {
        _deleteEnemyFx();
        const int n = group ? group->count : 0;
        for (int i = 0; i < n; i++) {
            AckTrunk* t = nullptr;
            Gun09_RestartTrunk(&t, enemyFxPackage);
            enemyFx.push_back(t);
        }
    }
    if (group) {
        // Bounded by both lists, because the effects are rebuilt only on an orientation change
        // while the enemy list can differ in size.
        for (size_t i = 0; i < group->enemies.size() && i < enemyFx.size(); i++) {
            const G09Enemy* e = group->enemies[i];
            KfMatrixNNGL m = Moved(e->position.x, e->position.y - 8.0f, e->position.z);
            nnScaleMatrix(&m, &m, 2.5f, 2.5f, 2.5f);
            KfRotateMatrixZXY(&m, &m, e->rotation.x, e->rotation.y, e->rotation.z);
            Place(enemyFx[i], m);
            Exec(enemyFx[i]);
        }
        KfRotationNNGL r;
        group->GetCenterRot(&r);
        const KfMatrixNNGL base = Moved(group->anchor.x, group->anchor.y + 10.0f, group->anchor.z);
        if (hitFxOn) {
            KfMatrixNNGL m = base;
            KfRotateMatrixY(&m, &m, r.y);
            nnScaleMatrix(&m, &m, 0.5f, 0.5f, 0.5f);
            Place(hitFx, m);
            Exec(hitFx);
            // Ends with its animation or when the camera faces a new group, whichever comes first.
            // With no trunk, only the orientation change clears the flag.
            if ((hitFx && hitFx->IsEnd()) || changed)
                hitFxOn = 0;
        }
        if (missFxOn) {
            KfMatrixNNGL m = base;
            KfRotateMatrixY(&m, &m, r.y);
            Place(missFx, m);
            Exec(missFx);
            if ((missFx && missFx->IsEnd()) || changed)
                missFxOn = 0;
        }
    }
    Place(arenaFx, Unit());
    Exec(arenaFx);
    if (timeoutFxOn) {
        KfMatrixNNGL m = Moved(0.0f, 20.0f, 0.0f);
        nnScaleMatrix(&m, &m, 20.0f, 20.0f, 20.0f);
        Place(timeoutFx, m);
        Exec(timeoutFx);
        // Unlike the hit and miss effects, this one is not asked whether it has ended; it stays on
        // until the orientation changes.
        if (changed)
            timeoutFxOn = 0;
    }
}

void CGunGame09::Post()
{
    for (AckTrunk* t : enemyFx)
        PostExec(t);
    for (int p = 0; p < 2; p++)
        PostExec(shotFxTimer[p] > 0 ? shotFx[p] : cursorFx[p]);
    if (hitFxOn)
        PostExec(hitFx);
    if (missFxOn)
        PostExec(missFx);
    PostExec(arenaFx);
    if (timeoutFxOn)
        PostExec(timeoutFx);
}
