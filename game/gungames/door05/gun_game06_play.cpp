// The nailed-door game's shots (aim marker, wait, life box, forbidden
// targets, hammering) and its drawing.
#include <cmath>

#include "game/gungames/door05/gun_game06.h"
#include "game/gungames/door05/gun_game06_local.h"
#include "game/gungames/gun_fx.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

using namespace gun06;

namespace {

// Effect entries of each player: ready marker, forbidden shot, nail hit,
// miss (each a pair).
struct PlayerFx {
    // The aim marker and the player's shot effects share this id, which is why GunFx_Kill is
    // called on it before the next marker starts.
    int id;
    int ready[2], forbidden[2], hit[2], miss[2];
};
const PlayerFx kPlayerFx[2] = {{GUN06_FX_P1, {6, 24}, {5, 23}, {3, 21}, {4, 22}},
                               {GUN06_FX_P2, {10, 28}, {9, 27}, {7, 25}, {8, 26}}};

void Fx(int id, const int entries[2], int layer, const KfVectorNNGL& pos)
{
    GunFx_Play(id, GUN06_BANK, entries[0], entries[1], layer, pos);
}

// The sphere a shot hits among n: of those whose centre lies closer to the
// ray's line than their radius, the one with the smallest |F - origin| -
// sqrt(d^2 + r^2) (F the foot point); -1 when none.
int PickSphere(const IzCollisionSphere* spheres, int n, const IzCollisionLine& ray)
{
    int best = -1;
    float bestKey = 1e9f;
    for (int i = 0; i < n; i++) {
        KfVectorNNGL foot;
        const float d = IzCollisionDistanceP2L(&spheres[i].center, &ray, &foot);
        const float r = spheres[i].radius;
        // A ray that only touches the surface, with d equal to r, is no hit.
        if (d >= r)
            continue;
        const float dx = foot.x - ray.pos.x, dy = foot.y - ray.pos.y, dz = foot.z - ray.pos.z;
        // At equal depth an off-centre hit wins: with the foot 10 away and r = 1, d = 0 gives 9
        // and d = 0.6 gives about 8.83. The callers here test only for a result of 0 or more, so
        // the choice of sphere does not alter a shot.
        const float key = std::sqrt(dx * dx + dy * dy + dz * dz) - std::sqrt(d * d + r * r);
        if (key < bestKey) {
            bestKey = key;
            best = i;
        }
    }
    return best;
}

}  // namespace

void CGunGame06::CtrlP1() { _ctrl(0); }
void CGunGame06::CtrlP2() { _ctrl(1); }

void CGunGame06::_ctrl(int p)
{
    const PlayerFx& fx = kPlayerFx[p];
    int32_t& wait = p == 0 ? coolDownP1 : coolDownP2;
    const signed char player = static_cast<signed char>(p);
    IzCollisionLine ray = {};
    // Without an aim ray (no camera) nothing of this frame can be placed or
    // tested: the whole step waits for the next frame with a ray.
    if (!GunFx_Calls().aimRay(p, &ray.pos, &ray.vec) || ray.vec.z == 0.0f)
        return;
    // Solves for the point where the ray crosses the plane z = 0.3, hence the test for a zero
    // vec.z above. From z = 10 with vec.z = -1, t is 9.7.
    const float t = (0.3f - ray.pos.z) / ray.vec.z;
    const KfVectorNNGL aim =
        KfVectorPoint(ray.pos.x + ray.vec.x * t, ray.pos.y + ray.vec.y * t, ray.pos.z + ray.vec.z * t);

    if (wait > 0) {
        // The result is truncated, so a fraction costs a whole count: 30 less 0.5 becomes 29. At a
        // scale of 1 the wait lasts 30 steps.
        wait = int32_t(float(wait) - mg::Scale());
        if (wait <= 0) {
            GunFx_Kill(fx.id);
            Fx(fx.id, fx.ready, 15, aim);
        }
    }
    // Comes after the countdown, so a press in the very frame the wait ends is accepted.
    if (mg::InputEnabled() && mg::Playing(p) && Input_GunPressSub(player))
        _shot(p, ray, aim);
    // Done last, so that a marker started in this frame is moved to the aim point as well.
    GunFx_Calls().setPos(fx.id, aim);
}

void CGunGame06::_shot(int p, const IzCollisionLine& ray, const KfVectorNNGL& aim)
{
    const PlayerFx& fx = kPlayerFx[p];
    int32_t& wait = p == 0 ? coolDownP1 : coolDownP2;
    const signed char player = static_cast<signed char>(p);

    // The life box is tested before the wait, so it can be taken while the gun is still waiting.
    // Clearing lifeBoxShown closes it for later shots, and the same press still goes on to the
    // targets below.
    if (GunFx_LifeBoxOpen(timeLeft, lifeBoxTime, lifeBoxWindow, lifeBoxShown) &&
        GunFx_LifeBoxShot(p, lifeBoxPos, lifeBoxRadius)) {
        GetLifeBox(player, &lifeBoxPos);
        lifeBoxShown = 0;
    }
    if (wait > 0)
        return;

    // The figure and both hands are all tested without stopping at the first, so one shot can make
    // several of them flinch.
    bool forbidden = false;
    if (jesus && PickSphere(jesus->spheres, 8, ray) >= 0) {
        Se(GUN06_SE_FORBIDDEN);
        jesus->Hit();
        forbidden = true;
    }
    for (CHand* hand : {hand1.Get(), hand2.Get()}) {
        if (hand && hand->visible && PickSphere(hand->spheres, 3, ray) >= 0) {
            Se(GUN06_SE_FORBIDDEN);
            hand->Hit();
            forbidden = true;
        }
    }
    // Set before the outcome is known, so a forbidden shot, a hit and a miss all cost the same
    // wait.
    wait = GUN06_SHOT_WAIT;
    Se(GUN06_SE_SHOT);

    // A forbidden target takes priority over the nails whatever their depth: the return below
    // leaves them untouched.
    if (forbidden) {
        GunFx_Kill(fx.id);
        Fx(fx.id, fx.forbidden, 15, aim);
        const int shot[2] = {13, 31};
        Fx(fx.id, shot, 5, aim);
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(player);
        return;
    }
    bool hit = false;
    KfVectorNNGL hitPos = aim;
    if (door) {
        for (SharedPointer<CNail>& n : door->nails) {
            // Nails already in cannot be hit. The centres tested are those left by the last
            // _drawNails.
            if (!n || n->extension <= 0.0f ||
                IzCollisionDistanceP2L(&n->collision.center, &ray, nullptr) >= n->collision.radius)
                continue;
            // With the constructor's maxExtension of 100, a nail fully out goes to -100 and is
            // limited to 0, so one shot drives it home. The loop does not stop there: each nail on
            // the ray is hammered, and hitPos keeps the last one.
            const float e = n->extension - 200.0f;
            n->extension = e < 0.0f ? 0.0f : (n->maxExtension < e ? n->maxExtension : e);
            hitPos = n->position;
            door->Shake();
            hit = true;
        }
    }
    GunFx_Kill(fx.id);
    if (hit) {
        Fx(fx.id, fx.hit, 15, aim);
        const int nailHit[2] = {0, 18};
        Fx(fx.id, nailHit, 5, KfVectorPoint(hitPos.x, hitPos.y, hitPos.z + 2.0f));
        // Runs once per shot, so hammering two nails together still adds one gauge step and one
        // combo.
        IncSuccessGauge(player, gaugeStep, &hitPos, 0, 1, 0);
        Combo(player);
    } else {
        Fx(fx.id, fx.miss, 15, aim);
        const int missMark[2] = {12, 30};
        // The bare 21000 cannot clash with the nails' own effects, which use 21150 to 21179. A
        // miss leaves combo[p] as it is.
        Fx(GUN06_NAIL_FX, missMark, 5, aim);
    }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

const KfVectorNNGL kOrigin = KfVectorPoint(0.0f, 0.0f, 0.0f);
const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);

void DrawAt(HyObject3D* model, const KfVectorNNGL& pos, const KfRotationNNGL& rot, const KfVectorNNGL& scale)
{
    if (model)
        model->Draw(&pos, &rot, &scale);
}
void DrawOrigin(HyObject3D* model)
{
    KfRotationNNGL zero;
    zero.Set(0, 0, 0);
    DrawAt(model, kOrigin, zero, kUnit);
}

}  // namespace

void CGunGame06::_drawNails()
{
    if (!door)
        return;
    for (SharedPointer<CNail>& np : door->nails) {
        CNail* n = np.Get();
        if (!n)
            continue;
        // The motion is shown backwards: with start 0 and maximum 61, a nail fully in has frame 0
        // and is posed at 61, while one fully out has frame 60 and is posed at 1.
        const float f = MaxOf(n->motion) - n->frame;
        const int fxId = GUN06_NAIL_FX + n->id;
        if (n->extension > 0.0f) {
            SetFrame(n->outModel, f);
            DrawAt(n->outModel, n->position, n->rotation, n->scale);
            // effectOn makes the effect start once when the nail comes out, not on each drawn
            // frame.
            if (!n->effectOn) {
                GunFx_Play(fxId, GUN06_BANK, 14, 32, 5, n->position);
                n->effectOn = 1;
            }
        } else {
            SetFrame(n->restModel, f);
            DrawAt(n->restModel, n->position, n->rotation, n->scale);
            if (n->effectOn) {
                // Repeats until nothing with this id is alive; the break prevents an endless loop
                // when a kill fails.
                while (GunFx_Calls().alive(fxId))
                    if (!GunFx_Calls().kill(fxId))
                        break;
                n->effectOn = 0;
            }
        }
        // The nail spheres follow the nails only through this call, so shot detection depends on
        // drawing.
        n->UpdateCollision();
    }
}

void CGunGame06::Draw()
{
    // Outside these phases nothing is drawn and the nail spheres keep their last centres.
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(5)) {
            env->_stackAttribute();
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
        }
    }
    if (camera)
        camera->Draw();
    CDoor* d = door.Get();
    auto drawParts = [d] {
        if (d)
            for (CDoorPart& part : d->parts)
                DrawAt(part.partModel, d->position, d->rotation, d->scale);
    };
    if (phase == MG_RETRYBONUS || phase == MG_READY || phase == MG_FAILED)
        DrawOrigin(frontModel);
    if (phase == MG_RESULT || phase == MG_CLOSE) {
        if (succeeded)
            drawParts();
        else
            DrawOrigin(frontModel);
    }
    // MG_FAILED shows the front model instead of the parts, and MG_CLOSE is settled by the branch
    // above, which depends on succeeded.
    if (phase != MG_FAILED && phase != MG_CLOSE)
        drawParts();
    if (d)
        DrawAt(d->doorModel, d->position, d->rotation, d->scale);
    _drawNails();
    if (jesus && jesus->visible)
        DrawAt(jesus->model, jesus->position, jesus->rotation, jesus->scale);
    for (CHand* hand : {hand1.Get(), hand2.Get()})
        if (hand && hand->visible)
            DrawAt(hand->model, hand->position, hand->rotation, hand->scale);
    for (G06Anim* a : {&side, &prop1, &prop2})
        DrawOrigin(a->model);
    DrawOrigin(Object(3));
    if (drawExtra)
        DrawOrigin(Object(16));
    DrawOrigin(roomModel);
    DrawOrigin(Object(0));
    // Uses the same open test and arguments as _shot, so the box is shown as open under the
    // condition that lets it be shot.
    GunFx_LifeBox(GunFx_LifeBoxOpen(timeLeft, lifeBoxTime, lifeBoxWindow, lifeBoxShown), &lifeBoxEffectPending,
                  lifeBoxPos, lifeBoxRot, lifeBoxScale);
}
