// The stage show's play: the guns as spotlights, the hit test against the
// zombies' bones that fills the gauges, the combo windows, the life box, and
// the show around the zombies (background lights, fireworks, cheer sprites).
#include <algorithm>
#include <cmath>

#include "game/gungames/stage01/gun_game02.h"
#include "game/gungames/stage01/gun_game02_local.h"
#include "game/hud/game_ui.h"
#include "game/io/credit_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

using namespace gun02;

namespace {

// The ray's point on the plane z = zPlane; false for a ray along the plane.
bool OnPlane(const IzCollisionLine& ray, float zPlane, KfVectorNNGL* out)
{
    if (ray.vec.z == 0.0f)
        return false;
    // k counts lengths of the ray's vector: from z = 200 with vec.z = -1, the plane 50.5 gives k =
    // 149.5. A negative k is accepted, so a plane behind the start also yields a point.
    const float k = (zPlane - ray.pos.z) / ray.vec.z;
    *out = KfVectorPoint(ray.pos.x + ray.vec.x * k, ray.pos.y + ray.vec.y * k, zPlane);
    return true;
}

// The world translation of a node; false for a model without that node.
bool NodeAt(const HyObject3D* m, int node, const SDRAWSTATE& d, KfVectorNNGL* out)
{
    KfMatrixNNGL mat;
    // The node count is tested before the conversion, so a model with fewer bones fails here
    // instead of being asked for a node it lacks.
    if (m == nullptr || node >= m->GetNodeCount() || !m->GetNodeConverted(&mat, &d.position, &d.rotation, &d.scale, node))
        return false;
    *out = KfVectorPoint(mat.m[12], mat.m[13], mat.m[14]);
    return true;
}

// A ray passes within r of one of nodes 5 to 24.
bool BonesHit(const HyObject3D* m, const SDRAWSTATE& d, const IzCollisionLine& ray, float r)
{
    // Nodes the model lacks are passed over, and the first bone within r ends the search. A
    // distance of exactly r counts as a hit.
    for (int n = 5; n <= 24; n++) {
        KfVectorNNGL p;
        if (NodeAt(m, n, d, &p) && IzCollisionDistanceP2L(&p, &ray, nullptr) <= r)
            return true;
    }
    return false;
}

// Spotlight looks: entries of player 1 and 2, and the look's number, by
// (on the floor band, trigger held).
struct Look {
    // First index is the player, second the effect's entry a or b.
    int entries[2][2];
    int state;
};
const Look& LookOf(bool ground, bool trigger)
{
    static const Look looks[4] = {
        {{{23, 54}, {27, 58}}, 2},  // off the band, no trigger
        {{{24, 55}, {28, 59}}, 4},  // off the band, trigger
        {{{25, 56}, {29, 60}}, 1},  // on the band, no trigger
        {{{26, 57}, {30, 61}}, 3},  // on the band, trigger
    };
    // The band counts 2 and the trigger 1: on the band without trigger gives index 2, whose look
    // has state 1. The states do not follow the index order, so spotState must be compared with
    // state and never with the index.
    return looks[(ground ? 2 : 0) + (trigger ? 1 : 0)];
}

}  // namespace

// Gives the player's aim, falling back to the last good one when the gun reports none, so a brief
// dropout does not stop the light. It fails only while the player has had no good aim, and then
// leaves ray untouched.
bool CGunGame02::_ray(int player, IzCollisionLine* ray)
{
    KfVectorNNGL point, dir;
    if (GunFx_Calls().aimRay(player, &point, &dir)) {
        lastRayPoint[player] = point;
        lastRayDir[player] = dir;
        lastRayGood[player] = 1;
    } else if (!lastRayGood[player]) {
        return false;
    }
    ray->pos = lastRayPoint[player];
    ray->vec = lastRayDir[player];
    return true;
}

bool CGunGame02::_trigger(int player)
{
    // The trigger counts only with input enabled and the player in play; the input source is asked
    // after that.
    if (!g_pGameInput || !g_pGameInput->inputEnabled || !pCreditMgr || !pCreditMgr->inPlay[player])
        return false;
    CInputBase* source = g_InputMgr.GetCurrent();
    return source && source->IsEnable() && source->GunOn(static_cast<signed char>(player));
}

void CGunGame02::CalGunPos()
{
    for (int p = 0; p < 2; p++) {
        IzCollisionLine ray;
        if (!playerActive[p] || !_ray(p, &ray))
            continue;
        // The plane on which the aim is placed: 36.5 for the second player in playerMode 1,
        // otherwise 50.5. Without a crossing point aimDraw keeps its earlier position.
        const float z = (p == 1 && playerMode == 1) ? 36.5f : 50.5f;
        KfVectorNNGL at;
        if (OnPlane(ray, z, &at))
            aimDraw[p].position = at;
    }
}

// The floor band runs from just above -13.0 up to and including 6.2. Only the height counts, so
// the caller must pass a point already on the spotlight plane.
bool CGunGame02::LightShineGround(const KfVectorNNGL& p) { return -13.0f < p.y && p.y <= 6.2f; }

void CGunGame02::PlaySpotLinghtACR()
{
    for (int p = 0; p < 2; p++) {
        IzCollisionLine ray;
        KfVectorNNGL s;
        // The spotlight lies on the plane z = 10, not on the one CalGunPos uses, so the two
        // positions differ for the same ray.
        if (!playerActive[p] || !_ray(p, &ray) || !OnPlane(ray, 10.0f, &s))
            continue;
        const bool g = LightShineGround(s);
        const bool t = _trigger(p);
        const int id = G02FX_SPOT + p;
        bool wrong = false;
        if (p == 0) {
            wrong = (spotState[p] == 1 && !g) || (spotState[p] == 2 && g) || (spotState[p] == 3 && !(g && t)) ||
                    (spotState[p] == 4 && !(!g && t));
        } else {
            wrong = (spotState[p] == 1 && (!g || (g && t))) || (spotState[p] == 2 && (g || (!g && t)));
        }
        // The kill comes before the Alive test below because a playing effect is merely moved
        // there; the look can change only once the old effect is gone.
        if (wrong)
            KillFx(id);
        // With lightCheck off no spotlight is started or moved, though one with an outdated look
        // has already been killed above.
        if (!lightCheck[p])
            continue;
        if (!Alive(id)) {
            const Look& look = LookOf(g, t);
            Effect(id, GUN02_BANK, look.entries[p][0], look.entries[p][1], 5, s, 0x8000);
            spotState[p] = look.state;
        } else {
            GunFx_Calls().setPos(id, s);
        }
    }
}

// Tests one player's ray against the life box, both zombies and the doubles. Hits feed the gauge,
// the combo window and the cheering. Any player number other than 1 is taken as the first player.
void CGunGame02::CheckLightCol(int player)
{
    const int p = player == 1 ? 1 : 0;
    IzCollisionLine ray;
    if (!_ray(p, &ray))
        return;
    LifeBoxCollision(static_cast<signed char>(p), &ray);
    const float scale = mg::Scale();
    for (int i = 0; i < 2; i++) {
        if (!playerShown[i] || !BonesHit(zombieObj[i], zombieDraw[i], ray, 7.0f))
            continue;
        // The last player to hit the zombie in a frame owns its highlight, which _drawScene reads.
        litBy[i] = uint8_t(p);
        zombieLit[i] = 1;
        shineTime[p] += scale;
        // Light is collected and paid in portions: at scale 1 the fifth hit brings shineTime to 5,
        // pays successMark * 5 and starts over. A miss does not clear it. A ray on both zombies
        // collects twice per call.
        if (shineTime[p] > 4.0f) {
            IncSuccessGauge(static_cast<signed char>(p), successMark * shineTime[p], &aimDraw[p].position, 0, 1, 1);
            shineTime[p] = 0.0f;
        }
        if (!Alive(G02FX_SPARK + p)) {
            Effect(G02FX_SPARK + p, GUN02_BANK, 13, 44, 5, zombieDraw[p].position, 0x8000);
            // The sound goes with the start of the spark, so steady light does not repeat it each
            // frame.
            Se(279148);
        }
        shine[p] = 1;
        // _comboWindows judges this sum per window; shine above is the plain hit flag that
        // SpectatorCSEUpdate counts.
        comboShine[p] += scale;
    }
    // A double of a zombie that is off stage is sent away by a ray near it.
    for (int z = 0; z < 2; z++)
        if (!playerShown[z] && performerState[z] == 22 && BonesHit(shamObj[z], performerDraw[z], ray, 5.0f))
            performerState[z] = 10;
}

void CGunGame02::PlayRoleShine()
{
    for (int i = 0; i < 2; i++) {
        const int id = G02FX_SHINE + i;
        // zombieLit comes from CheckLightCol. An unlit zombie loses its shine at once.
        if (!zombieLit[i]) {
            KillFx(id);
            continue;
        }
        // The shine follows node 4 rather than the placement, since a motion can carry the body
        // away from where the model is placed.
        KfVectorNNGL at = NodePos(zombieObj[i], 4, zombieDraw[i]);
        at.y -= 10.0f;
        at.z += 2.0f;
        if (Alive(id))
            GunFx_Calls().setPos(id, at);
        else
            Effect(id, GUN02_BANK, 3, 34, 5, at, 0x8000);
    }
}

void CGunGame02::_comboWindows(int64_t now)
{
    for (int p = 0; p < 2; p++) {
        // Each player is judged once per 250 units of Now(). The window needs a comboShine of 10:
        // at scale 1 that is ten hits, or five calls with the ray on both zombies. Less than that
        // ends the combo and removes its display.
        if (now - comboStamp[p] < 250)
            continue;
        if (comboShine[p] >= 10.0f) {
            Combo(static_cast<signed char>(p));
        } else {
            combo[p] = 0;
            if (g_pGameUI)
                g_pGameUI->DestroyCombo(static_cast<signed char>(p));
        }
        // The next window starts from now, so a late call does not trigger several windows in a
        // row.
        comboStamp[p] = now;
        comboShine[p] = 0.0f;
    }
}

void CGunGame02::_lifeBoxStep(int64_t now)
{
    // lifeBoxStamp serves twice: it first times the delay before the box appears, then is reset to
    // time its 2000 units on stage. Because of the reset, the test below cannot remove the box in
    // the call that shows it.
    if (lifeBoxEnable && !lifeBoxShown && float(now - lifeBoxStamp) >= lifeBoxDelay) {
        lifeBoxShown = 1;
        Effect(G02FX_LIFEBOX, GUN02_UI_BANK, 4, 20, 5, lifeBoxPos, 0x8000);
        lifeBoxStamp = now;
    }
    if (lifeBoxShown && now - lifeBoxStamp >= 2000) {
        KillFx(G02FX_LIFEBOX);
        lifeBoxEnable = 0;
        lifeBoxShown = 0;
    }
}

void CGunGame02::LifeBoxCollision(signed char player, IzCollisionLine* ray)
{
    if (!lifeBoxEnable || !lifeBoxShown || ray == nullptr)
        return;
    // The hit radius follows the drawn size: at scale.x 0.5 it is half of lifeBoxRadius. Touching
    // the edge counts.
    if (IzCollisionDistanceP2L(&lifeBoxPos, ray, nullptr) > lifeBoxRadius * lifeBoxScale.x)
        return;
    GetLifeBox(player, &lifeBoxPos);
    KillFx(G02FX_LIFEBOX);
    // Clearing both flags at once keeps the other player's ray from taking the same box, and stops
    // _lifeBoxStep from showing it again.
    lifeBoxEnable = 0;
    lifeBoxShown = 0;
    lifeBoxTaken = 1;
}

// ---------------------------------------------------------------------------
// Background lights

void CGunGame02::_lightLevel()
{
    // The sum of both gauges picks the light mode: below 0.3 modes 0 and 1, below 0.7 mode 2, from
    // there mode 3. Gauges of 0.2 and 0.15 add up to 0.35 and give mode 2.
    const float s = gauge[0] + gauge[1];
    const float start = StartOf(bgLightMotion);
    if (s < 0.3f) {
        // Both modes are accepted because UpdateGameLight alternates between them; testing for 0
        // alone would restart the lights on each call during mode 1.
        if (bgLightMode != 0 && bgLightMode != 1) {
            InitBGLight(0);
            bgLightFrames[0] = start;
            bgLightDone[0] = 1;
        }
    } else if (s < 0.7f) {
        if (bgLightMode != 2) {
            InitBGLight(2);
            bgLightFrames[0] = start;
            bgLightDone[0] = 1;
        }
    } else if (bgLightMode != 3) {
        // No first light is started here, since mode 3 in UpdateGameLight turns on all three
        // itself.
        InitBGLight(3);
    }
}

void CGunGame02::UpdateGameLight()
{
    const float scale = mg::Scale();
    const float start = StartOf(bgLightMotion);
    const float last = LastOf(bgLightMotion);
    auto light = [&](int i) {
        bgLightFrames[i] = start;
        bgLightDone[i] = 1;
    };
    // The clock holds whole numbers; at scale 1 it first exceeds 200 on the 201st step.
    lightClock = uint64_t(float(lightClock) + scale);
    switch (bgLightMode) {
    case 0:
        // Lights start in a chain: the second follows once the first has passed frame 71, and in
        // modes 1 and 2 the third follows once the second has passed frame 51. The bgLightDone
        // tests let each start happen once per round.
        if (bgLightDone[0] && bgLightFrames[0] > 71.0f && !bgLightDone[1])
            light(1);
        if (lightClock > 200) {
            lightClock = 0;
            InitBGLight(1);
            light(1);
        }
        break;
    case 1:
        if (bgLightFrames[1] > 51.0f && bgLightDone[1] && !bgLightDone[2])
            light(2);
        if (lightClock > 200) {
            lightClock = 0;
            InitBGLight(0);
            light(0);
        }
        break;
    case 2:
        if (bgLightFrames[0] > 71.0f && bgLightDone[0] && !bgLightDone[1])
            light(1);
        if (bgLightFrames[1] > 51.0f && bgLightDone[1] && !bgLightDone[2])
            light(2);
        if (lightClock > 400) {
            lightClock = 0;
            InitBGLight(2);
            light(0);
        }
        break;
    case 3:
        // All lights run, each pushed ahead by its own random amount, so they drift out of step.
        for (int i = 0; i < 3; i++) {
            bgLightDone[i] = 1;
            bgLightFrames[i] += float(KfRandomI(3));
        }
        break;
    default:
        break;
    }
    for (int i = 0; i < 3; i++) {
        float f = bgLightFrames[i] + scale;
        // Wraps one frame before the end: with start 0 and last 90, a frame of 89.5 goes back to
        // 0. Unlit lights advance too, but light() resets the frame when they start.
        if (f > last - 1.0f)
            f = start;
        bgLightFrames[i] = std::max(start, f);
        if (bgLightModels[i]) {
            bgLightModels[i]->SetMotion(bgLightMotion);
            bgLightModels[i]->SetFrameMotion(bgLightFrames[i]);
        }
    }
}

// ---------------------------------------------------------------------------
// Fireworks

void CGunGame02::PlayFireWorks()
{
    // Layer 15 takes over layer 5's camera so that its effects line up with the stage. This
    // precedes the showPhase test because the doubles' effects use layer 15 in other show phases
    // too.
    if (g_EnvMgr) {
        HyEnv* e15 = g_EnvMgr->GetEnv(15);
        HyEnv* e5 = g_EnvMgr->GetEnv(5);
        if (e15 && e5)
            e15->m_camera = e5->m_camera;
    }
    if (showPhase != 2)
        return;
    const int64_t now = Now();
    const float scale = mg::Scale();
    for (int i = 0; i < GUN02_FIREWORKS; i++) {
        if (lightEnabled[i])
            lightThresholds[i] -= scale;
        // lightThresholds is a countdown and lightEnabled marks a shot still to come. Firing
        // clears the mark, so each place fires once per volley.
        if (!Alive(fireworkEffectIds[i]) && lightThresholds[i] < 0.0f && lightEnabled[i]) {
            fireStamp[i] = now;
            lightThresholds[i] = 20.0f;
            lightEnabled[i] = 0;
            const int v = int(KfRandomI(3));
            // Spreads the places evenly across the stage: x is -33.703 for i = 0 and grows by
            // 13.342 per place.
            const KfVectorNNGL at = KfVectorPoint(13.342f * float(7 + i) - 127.097f, -8.032f, 50.714f);
            Effect(fireworkEffectIds[i], GUN02_BANK, 7 + v, 38 + v, 15, at, 0);
            fireLastStamp = now;
        }
        if (now >= fireStamp[i] && now - fireStamp[i] > 1000)
            KillFx(fireworkEffectIds[i]);
    }
    // A new volley waits until no place is playing or pending, and then until more than 1500 units
    // have passed since the last shot.
    for (int i = 0; i < GUN02_FIREWORKS; i++)
        if (Alive(fireworkEffectIds[i]) || lightEnabled[i])
            return;
    if (now - fireLastStamp <= 1500)
        return;
    // Countdowns by place: rising with x, falling with x, or all together. At scale 1 a countdown
    // of 10 fires on the eleventh step, the first one below 0. The fourth choice draws a separate
    // multiple of 5 for each place.
    static const float kPatterns[3][GUN02_FIREWORKS] = {
        {0, 5, 10, 15, 20, 25}, {30, 25, 20, 15, 10, 5}, {5, 5, 5, 5, 5, 5}};
    const int pattern = int(KfRandomI(4));
    for (int i = 0; i < GUN02_FIREWORKS; i++) {
        lightEnabled[i] = 1;
        lightThresholds[i] = pattern < 3 ? kPatterns[pattern][i] : float(KfRandomI(7) * 5);
    }
}

// ---------------------------------------------------------------------------
// Cheer sprites

namespace {

// A spark of a cheering side retriggers when it has ended and its timer is
// out; a side that stops cheering holds it at its end.
void SparkStep(CCsPlayer* x, int32_t* timer, int base, bool cheering, float scale)
{
    if (x->scene == nullptr)
        return;
    const float end = float(CsGetEndFrame(x));
    if (!cheering) {
        // Draw leaves out a spark at its end frame, so this also hides it.
        x->SetFrame(end);
        return;
    }
    *timer = std::max(0, int32_t(float(*timer) - scale));
    // The timer runs while the spark plays, so the pause seen is only what remains of it at the
    // end. With base 3 and a draw of 2, the next timer is 9.
    if (x->GetFrame() >= end && *timer == 0) {
        x->SetFrame(0.0f);
        *timer = base + 3 * int32_t(KfRandomI(6));
    }
}

}  // namespace

void CGunGame02::SpectatorCSEUpdate()
{
    const float scale = mg::Scale();
    // Counts calls in a row with light on a zombie; one call without it starts again from 0. A
    // side cheers from 15 on.
    for (int p = 0; p < 2; p++)
        shineRun[p] = shine[p] ? shineRun[p] + 1 : 0;
    // The cheer loops between frame 5 and its end - 5 while cheering, with
    // the cheering sound at each new start, and plays out otherwise.
    auto cheer = [&](CCsPlayer* y, bool cheering) {
        if (y->scene == nullptr)
            return;
        const float end = float(CsGetEndFrame(y));
        const float f = y->GetFrame();
        if (cheering) {
            if (f >= end) {
                y->SetFrame(0.0f);
                Se(279154, seSlotOwn);
            } else if (f >= end - 5.0f) {
                // Skips the closing frames to keep the loop going: with an end of 60, frame 55
                // jumps back to 5.
                y->SetFrame(5.0f);
            }
        } else if (f > 0.0f && f <= 5.0f) {
            // Stopping within the opening mirrors the frame into the closing part: with an end of
            // 60, frame 3 becomes 57, so a cheer that has barely begun also has little left to
            // play.
            y->SetFrame(end - f);
        } else if (f > 5.0f && f < end - 5.0f) {
            y->SetFrame(end - 5.0f);
        }
    };
    if (playerActive[0] && playerActive[1]) {
        const bool c0 = shineRun[0] >= 15, c1 = shineRun[1] >= 15;
        SparkStep(&sparkC, &cheerInterval[0], 3, c0, scale);
        cheer(&cheerA, c0);
        SparkStep(&sparkD, &cheerInterval[1], 18, c1, scale);
        cheer(&cheerB, c1);
    } else {
        // With one player both sides answer to whichever player shines. cheerB copies cheerA's
        // frame instead of running cheer itself, which would play the sound twice.
        const bool c = shineRun[0] >= 15 || shineRun[1] >= 15;
        SparkStep(&sparkC, &cheerInterval[0], 18, c, scale);
        SparkStep(&sparkD, &cheerInterval[1], 18, c, scale);
        cheer(&cheerA, c);
        cheerB.SetFrame(cheerA.GetFrame());
    }
    for (CCsPlayer* s : {&cheerA, &cheerB, &sparkC, &sparkD}) {
        if (s->scene == nullptr)
            continue;
        // The sprites advance one frame per call whatever mg::Scale gives. This follows the frame
        // changes above so that CalcScene works on the chosen frame.
        s->NextFrameSkip(1.0f);
        s->CalcScene(false);
    }
}
