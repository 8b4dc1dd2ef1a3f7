// Drawing of the last boss's first phase: background, boss with its trunks
// and head markers, star with its chains, and the players' damage sprites.
#include "game/app/data_mgr.h"
#include "game/minigame/lastboss/last_boss01.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_screen.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);
const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);

// Returns null when there is no environment manager, so callers can use the result as the test for
// whether the layer can be drawn to.
HyEnv* setEnv(int n) { return g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(n) : nullptr; }

// Where a world point lies on layer 16's screen as layer 5's camera sees
// it, in the interface layout; (300, 200) when it cannot be projected.
void screenPoint(const KfVectorNNGL& p, float* x, float* y)
{
    *x = 300.0f;
    *y = 200.0f;
    HyEnv* scene = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(5) : nullptr;
    HyEnv* screen = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(16) : nullptr;
    // The fallback point is already written, so this early return still leaves both outputs
    // usable.
    if (scene == nullptr || scene->m_camera == nullptr || screen == nullptr || screen->m_screen == nullptr)
        return;
    KfMatrixNNGL view;
    scene->m_camera->GetMatrix(&view);
    float sx = 0.0f, sy = 0.0f;
    scene->m_camera->CalculateProjection(&view, &p, &sx, &sy, screen->m_screen);
    CsScreenToLayout(sx, sy, screen->m_screen->GetWidth(), screen->m_screen->GetHeight(), x, y);
}

void trunkDraw(AckTrunk* t)
{
    if (t == nullptr)
        return;
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(4);
    HyVuzuraraDraw(t);
}

void drawModel(HyObject3D* m, const KfVectorNNGL& pos, const KfRotationNNGL& rot)
{
    if (m != nullptr)
        m->Draw(&pos, &rot, &kUnit);
}

KfRotationNNGL zeroRot()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    r.reserved = 0;
    return r;
}

}  // namespace

// ---------------------------------------------------------------------------
// The boss and the chain markers

void C_lb_boss::draw()
{
    if (!active)
        return;
    // The light scene in force is remembered and put back after the model, so scene 2 lights the
    // body alone. The 1 only fills the variable when there is no light manager.
    const int scene = pLightMgr != nullptr ? pLightMgr->currentScene : 1;
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(2);
    drawModel(model, pos, rot);
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
    boss_elf_draw();
}

void C_lb_boss::boss_elf_draw()
{
    trunkDraw(attackTrunk);
    for (AckTrunk* t : iceFogTrunk)
        trunkDraw(t);
    trunkDraw(hitTrunk);
}

// Draws the marker in layer 16 and then goes back to layer 5. CLastBoss01::Draw draws the chain's
// trunk right after this call and needs layer 5 current again.
void C_lb_chain_node::target_draw()
{
    if (setEnv(16) == nullptr)
        return;
    float x, y;
    screenPoint(pos, &x, &y);
    KfMatrixNNGL m;
    CsTranslation(&m, x, y, 0.0f);
    if (sprite.visible)
        sprite._DrawProcess(0, &m);
    setEnv(5);
}

// ---------------------------------------------------------------------------
// The phase's draw slots

void CLastBoss01::_cameraAndLights()
{
    // Besides reaching the camera, this makes layer 5 current for the models drawn next. The
    // camera must be set before any marker is placed, because screenPoint projects through this
    // same camera.
    HyEnv* env = setEnv(5);
    if (env != nullptr && env->m_camera != nullptr) {
        env->m_camera->SetPosition(&camPos);
        env->m_camera->SetTarget(&camTarget);
        env->m_camera->SetUpVector(&camUp);
    }
    if (pLightMgr != nullptr) {
        KfVectorNNGL d0 = KfVectorDirection(-2.0f, 1.0f, -1.0f);
        KfVectorNNGL d1 = KfVectorDirection(2.5f, 1.0f, 1.0f);
        pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.126f, &d0, 1, 60.0f, -1, -1);
        pLightMgr->SetParallelLight(0, 1, 0.5f, 0.48f, 0.32f, &d1, 1, 60.0f, -1, -1);
    }
}

void CLastBoss01::bg_draw()
{
    const KfRotationNNGL rot = zeroRot();
    // Object 3 is left out of this list. The models are fetched again on each draw, and one that
    // is missing is skipped without stopping the rest.
    for (int i : {0, 1, 2, 4}) {
        HyObject3D* m = DataMgr_GetObject3D(LB1_BG_BANK, i);
        if (m == nullptr)
            continue;
        if (i == 1)
            m->SetUvOffset(bgScroll, 1.0f);
        drawModel(m, kOrigin, rot);
    }
}

void CLastBoss01::ReadyDraw()
{
    _cameraAndLights();
    bg_draw();
    if (boss)
        boss->draw();
}

// Also serves the close and result steps. It does not touch the camera, so the background is seen
// from wherever layer 5's camera was last put.
void CLastBoss01::SuccessDraw()
{
    setEnv(5);
    bg_draw();
}

void CLastBoss01::Draw()
{
    _cameraAndLights();
    bg_draw();
    if (boss && boss->active) {
        C_lb_boss& b = *boss;
        b.draw();
        // The head markers are hidden during star time. The layer switch stands last in the test,
        // so layer 16 is selected only when the markers are wanted, and layer 5 comes back below.
        if (b.active && !b.starTime && setEnv(16) != nullptr) {
            float x, y;
            screenPoint(b.headPos, &x, &y);
            KfMatrixNNGL m;
            CsTranslation(&m, x, y, 0.0f);
            if (b.showTarget && b.targetSprite.visible)
                b.targetSprite._DrawProcess(0, &m);
            // The bar hangs on the same projected head point with 200 taken from y: a head at
            // (300, 500) puts it at (300, 300).
            CsTranslation(&m, x, y - 200.0f, 0.0f);
            if (b.showHpBar && b.hpBarSprite.visible)
                b.hpBarSprite._DrawProcess(0, &m);
            setEnv(5);
        }
    }
    if (star && star->active) {
        C_lb_star& s = *star;
        drawModel(s.bodyModel, s.pos, s.rot);
        drawModel(s.attachedModel, s.attachedPos, s.rot);
        drawModel(s.chainModel, s.bodyNode1Pos, s.rot);
        if (s.exposed) {
            if (s.coreModel != nullptr) {
                // The core is placed by a node of the chain model, taken with the position and
                // rotation that model was just drawn with, so the two stay joined as the star
                // turns.
                const KfMatrixNNGL core =
                    lb1::NodeMatrix(s.chainModel, LB_STAR_CORE_NODE, s.bodyNode1Pos, s.rot, kUnit);
                s.coreModel->Draw(&core);
            }
            for (SharedPointer<C_lb_chain_node>& c : s.chain) {
                if (!c || !c->active)
                    continue;
                // A chain at zero hp loses its marker at once, but its trunk is drawn for as long
                // as the chain stays active.
                if (c->hp > 0)
                    c->target_draw();
                trunkDraw(c->trunk);
            }
        }
    }
    if (setEnv(16) != nullptr) {
        for (int p = 0; p < 2; p++) {
            if (!playing[p])
                continue;
            for (CCsPlayer* sp : {_attackSprite(p), _hitSprite(p)}) {
                // A damage sprite shows only until it reaches its end frame. To show it again its
                // frame has to be set back, so a finished sprite needs no separate off switch.
                if (sp->GetFrame() < float(CsGetEndFrame(sp)) && sp->visible)
                    sp->_DrawProcess(0, nullptr);
            }
        }
    }
    setEnv(5);
}
