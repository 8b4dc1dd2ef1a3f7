// The heart hunt's hearts and hole glasses; the ground shots with their
// signs, arrows and misses; the heart pick-ups; what contacts and shots do
// to enemies, lances, daggers and figures.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/startup.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {
// Runs the hearts of the hunt and turns gun shots into effects on the field. A heart is set up by
// Init from its kind, launched by HeartFlyIn with a speed worked out for its fall, carried to its
// spot by CHeart::Move and taken in UpdateSuccessGauge once it has come to rest. ShotPoint turns a
// trigger pull into a ground point, which UpdateSignAndArrow stores as a pending kick and
// CheckHitEnemy uses against enemies or daggers. UpdateCaught handles what touches a figure.
// subPhase decides whether enemies or lances take part, while heartTaken, heartCount and
// kickPending carry results between calls.
float Dist(const KfVectorNNGL& a, const KfVectorNNGL& b) { return IzCollisionDistanceP2P(&a, &b); }
}  // namespace

// ---------------------------------------------------------------------------
// CHeart and CHoleglass

CHeart::CHeart()
    : kind(0), model(nullptr), shadowModel(nullptr), position(KfVectorPoint(0, 0, 0)),
      scale(KfVectorPoint(1, 1, 1)), speed(0), direction(0), toTargetX(0), toTargetZ(0), fallSpeed(0),
      bouncePhase(0), flying(0), active(0), respawnTimer(0), dropping(0), dropTimer(0), glowPackage(nullptr),
      glowTrunk(nullptr), glowStarted(0), trailPackage(nullptr), trailTrunk(nullptr), trailStarted(0)
{
    rotation.Set(0, 0, 0);
}

CHeart::~CHeart()
{
    // Both models are copies that Init made for this heart alone, so the heart has to destroy them
    // itself.
    for (HyObject3D** m : {&model, &shadowModel}) {
        if (*m)
            (*m)->Destroy();
        *m = nullptr;
    }
    Gun08_FreeEffect(&glowTrunk, &glowPackage);
    Gun08_FreeEffect(&trailTrunk, &trailPackage);
}

// kind must be set before this runs, because it picks the model and decides whether a glow is
// loaded. Init may run again on a used heart: the old models, trunks and packages are released
// before new ones are stored.
void CHeart::Init()
{
    for (HyObject3D** m : {&model, &shadowModel}) {
        if (*m)
            (*m)->Destroy();
        *m = nullptr;
    }
    // Kind 1 takes object 10 and kind 2 object 11. For other kinds model stays null and just the
    // shadow is loaded.
    if (kind == 1 || kind == 2)
        model = CDataManager::DuplicateObject3D(GUN08_BANK, kind == 1 ? 10 : 11);
    shadowModel = CDataManager::DuplicateObject3D(GUN08_BANK, 12);
    position = KfVectorPoint(0, 0, 0);
    position.w = 0.0f;
    rotation.Set(0, 0, 0);
    scale = KfVectorPoint(1, 1, 1);
    speed = 0.3f;
    direction = 0;
    toTargetX = toTargetZ = 0.0f;
    fallSpeed = 0.1f;
    bouncePhase = 1;
    flying = active = respawnTimer = dropping = dropTimer = 0;
    Gun08_FreeEffect(&glowTrunk, &glowPackage);
    if (kind == 2) {
        glowPackage = Gun08_LoadPackage(9, 28);
        glowTrunk = new CTrunk(1.0f);
    }
    glowStarted = 0;
    // The trail gets a package here but no trunk. HeartFlyIn creates the trunk at launch, as long
    // as trailStarted is 0.
    Gun08_DeleteTrunk(&trailTrunk);
    delete trailPackage;
    trailPackage = Gun08_LoadPackage(10, 29);
    trailStarted = 0;
}

// Height plays no part in the heading. Move reuses the direction stored here without turning, so
// this has to run before a flight to a new target; HeartFlyIn calls it once per flight.
void CHeart::UpdateDirection(KfVectorNNGL point)
{
    toTargetX = point.x - position.x;
    toTargetZ = point.z - position.z;
    direction = Gun08_Direction(toTargetX, toTargetZ, direction);
}

// Glides along the stored direction and runs the bounce at the same time. Calling it again after
// arrival is harmless: x and z stay clamped to the target and phase 4 no longer changes the
// height.
void CHeart::Move(KfVectorNNGL target)
{
    const float k = mg::Scale();
    toTargetX = target.x - position.x;
    toTargetZ = target.z - position.z;
    const float x = position.x + speed * KfCos(direction) * k;
    // The sign of the remaining distance tells from which side the target is approached, so each
    // axis stops exactly on it instead of overshooting. An axis already at its target has distance
    // 0 and is left alone.
    if (toTargetX > 0.0f)
        position.x = x < target.x ? x : target.x;
    else if (toTargetX < 0.0f)
        position.x = x > target.x ? x : target.x;
    const float z = position.z - speed * KfSin(direction) * k;
    if (toTargetZ > 0.0f)
        position.z = z < target.z ? z : target.z;
    else if (toTargetZ < 0.0f)
        position.z = z > target.z ? z : target.z;
    // Phase 1 is the first fall, 2 the rebound, 3 the second fall and 4 rest. UpdateSuccessGauge
    // gives out a heart only in phase 4, so a heart still in the air cannot be taken.
    switch (bouncePhase) {
    case 1:
    case 3: {
        const float y = position.y - fallSpeed * k;
        fallSpeed += 0.1f;
        if (y <= target.y) {
            // fallSpeed is kept on landing and becomes the speed of the rebound. A heart landing
            // at 1.0 climbs 1.0, then 0.9, 0.8 and so on, about 5.5 units in all at scale 1.
            position.y = target.y;
            bouncePhase = bouncePhase == 1 ? 2 : 4;
        } else {
            position.y = y;
        }
        break;
    }
    case 2:
        position.y += k * fallSpeed;
        fallSpeed -= 0.1f;
        if (fallSpeed <= 0.0f)
            bouncePhase = 3;
        break;
    default: break;
    }
}

CHoleglass::CHoleglass()
    : model(nullptr), motion(nullptr), alpha(1.0f), motionFrame(0.0f), position(KfVectorPoint(0, 0, 0))
{
}

// The model is this object's own copy and is destroyed. The motion is merely borrowed from the
// data manager, so its pointer is dropped without freeing anything.
CHoleglass::~CHoleglass()
{
    if (model)
        model->Destroy();
    model = nullptr;
    motion = nullptr;
}

// Can be called again to move the glass, since the previous model is destroyed first. If the
// motion is missing, the frame stays 0 and the model is placed without animation.
void CHoleglass::Init(KfVectorNNGL at)
{
    if (model)
        model->Destroy();
    model = CDataManager::DuplicateObject3D(GUN08_BANK, 13);
    motion = DataMgr_GetMotion(GUN08_BANK, 73);
    motionFrame = motion ? motion->GetStartMotionFrame() : 0.0f;
    if (model && motion) {
        model->SetMotion(motion);
        model->SetFrameMotion(motionFrame);
    }
    position = at;
}

// ---------------------------------------------------------------------------
// Shots

bool CGunGame08::ShotPoint(int p, KfVectorNNGL* g) const
{
    // The point behind g is written only when the result is true, so callers must check the result
    // before reading it.
    if (!mg::InputEnabled() || !mg::Playing(p) || !Input_GunPressSub(static_cast<signed char>(p)))
        return false;
    KfVectorNNGL o, d;
    if (!GunFx_Calls().aimRay(p, &o, &d))
        return false;
    // A ray level with or rising above the ground never meets it in front
    // of the camera: such a pull does nothing.
    if (!(d.y < 0.0f))
        return false;
    // Solves o.y + d.y * t = 0 for the ground plane at height 0. From a height of 20 with d.y at
    // -0.5, t is 40, and x and z advance 40 times their direction.
    const float t = -o.y / d.y;
    *g = KfVectorPoint(o.x + d.x * t, o.y + d.y * t, o.z + d.z * t);
    return true;
}

// A shot within 20 of the player's own figure becomes a kick, and one farther away shows a miss.
// The kick is just recorded here; UpdatePlayer carries it out and clears kickPending.
void CGunGame08::UpdateSignAndArrow()
{
    for (int p = 0; p < 2; p++) {
        KfVectorNNGL g;
        CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
        if (!PlayerIn(p) || !ShotPoint(p, &g))
            continue;
        // Stored before the distance test, so a miss also moves the point. The arrow below and a
        // kick that is still pending therefore use the latest shot.
        kickPoint[p] = g;
        if (f && Dist(g, f->position) < 20.0f) {
            float x = 0.0f, y = 0.0f;
            Input_GetTargetPos(static_cast<signed char>(p), &x, &y);
            float lx = 0.0f, ly = 0.0f;
            CsScreenToLayout(x, y, 1.0f, 1.0f, &lx, &ly);
            signSprite[p].signPosition = KfVectorPoint(lx, ly, 0.0f);
            if (signSprite[p].scene) {
                signSprite[p].player.SetAnimBankNo(1);
                signSprite[p].player.SetFrame(0.0f);
            }
            signSprite[p].signShown = 1;
            kickPending[p] = 1;
            Gun08_Se(p == 0 ? GUN08_SE_KICK_P1 : GUN08_SE_KICK_P2);
            continue;
        }
        // In this sub-phase a shot into a hole shows no miss. Each table row holds the smallest x,
        // largest x, smallest z and largest z of one hole, with the edges themselves left out.
        if (subPhase == 4) {
            bool inHole = false;
            for (const float* r : HoleHitPositionArray)
                inHole = inHole || (r[0] < g.x && g.x < r[1] && r[2] < g.z && g.z < r[3]);
            if (inHole)
                continue;
        }
        // The count modulo ten comes back to earlier ids, so whatever still runs under the id is
        // ended before the effect is played again.
        const int id = (p == 0 ? GUN08_FX_MISS_P1 : GUN08_FX_MISS_P2) + missCount[p] % 10;
        GunFx_Kill(id);
        GunFx_Play(id, GUN08_BANK, 13, 32, 5, g);
        missCount[p] = static_cast<int8_t>(missCount[p] + 1);
        Gun08_Se(GUN08_SE_MISS);
    }
    for (int p = 0; p < 2; p++) {
        CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
        if (!f || signSprite[p].signShown != 1)
            continue;
        const float d = Dist(f->position, kickPoint[p]);
        if (arrowSprite[p].scene) {
            // The arrow's animation serves as a length scale: its frame is set from the distance
            // instead of running with time. A distance of 23 shows frame 10.
            arrowSprite[p].player.SetFrame(d / 2.3f);
            arrowSprite[p].player.CalcScene(false);
        }
        if (signSprite[p].scene) {
            signSprite[p].player.NextFrameSkip(1.0f);
            signSprite[p].player.CalcScene(false);
        }
    }
}

// ---------------------------------------------------------------------------
// Pick-ups

void CGunGame08::UpdateSuccessGauge()
{
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        CHeart* h = fieldHearts[i].Get();
        if (!h)
            continue;
        for (int p = 0; p < 2; p++) {
            CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
            // Distance is measured to the heart's landing spot, not to its current position, which
            // is the same point in x and z once phase 4 is reached.
            if (!f || !(Dist(f->position, HeartPositionArray[i]) < 8.0f) || !h->active || h->bouncePhase != 4)
                continue;
            // Clearing active inside the player loop means that when both figures stand on one
            // heart, player 0 gets it and player 1 gets nothing. heartTaken lets flyInTimer run
            // again in HeartFlyIn.
            h->active = 0;
            heartTaken = 1;
            Combo(static_cast<signed char>(p));
            // Both formulas come to one over twice the target, so a target of 25 makes each heart
            // worth 0.02. The target in use must not be 0.
            const float amount = playerSet == 2 ? float(1.0 / (2.0 * double(targetTwo)))
                                                : float(0.5 / double(targetOne));
            KfVectorNNGL at = HeartPositionArray[i];
            IncSuccessGauge(static_cast<signed char>(p), amount, &at, 0, 1, 0);
            // The pick-up effects are used in turn by heart count, so a new pick-up takes over an
            // older slot when the count comes round.
            const int s = heartCount % GUN08_PICKUP_NUM;
            Gun08_StartTrunkAt(&pickupTrunks[s], pickupEffects[s], Gun08_Placement(at, 1.0f, 1.0f, 1.0f));
            heartCount = static_cast<int16_t>(heartCount + 1);
        }
    }
}

// A dropped heart counts as three: with a target of 25 it adds 0.06 to the gauge against 0.02 for
// a field heart, and heartCount rises by 3. It can be taken in any bounce phase, at the place
// where it is now.
void CGunGame08::CheckGetGoldenHeart()
{
    const float amount = playerSet == 2 ? float(3.0 / (2.0 * double(targetTwo))) : float(1.5 / double(targetOne));
    for (auto& sp : droppedHearts) {
        CHeart* h = sp.Get();
        if (!h)
            continue;
        for (int p = 0; p < 2; p++) {
            CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
            if (!f || !(Dist(f->position, h->position) < 8.0f) || !h->active)
                continue;
            h->active = 0;
            Combo(static_cast<signed char>(p));
            KfVectorNNGL at = h->position;
            IncSuccessGauge(static_cast<signed char>(p), amount, &at, 0, 3, 0);
            heartCount = static_cast<int16_t>(heartCount + 3);
            Gun08_Se(GUN08_SE_GOLDEN);
        }
    }
}

// Launches the field hearts once flyInTimer has passed 12, keeps them moving, and sends a taken
// heart back to its start point to fall again. The timer advances only while heartTaken is 1, and
// the launch of a heart sets that back to 0.
void CGunGame08::HeartFlyIn()
{
    const float k = mg::Scale();
    if (heartTaken == 1)
        flyInTimer = int32_t(float(flyInTimer) + k);
    for (int i = 0; i < GUN08_FIELD_HEART_NUM; i++) {
        CHeart* h = fieldHearts[i].Get();
        if (!h)
            continue;
        const KfVectorNNGL& t = HeartPositionArray[i];
        if (flyInTimer > 12) {
            if (!h->flying) {
                h->UpdateDirection(t);
                h->flying = 1;
                const double dx = double(h->position.x) - t.x, dz = double(h->position.z) - t.z;
                // The fall gains 0.1 per step, so a height h takes about sqrt(2h / 0.1) steps, and
                // the horizontal speed is chosen to cover the ground in that time. A height of 20
                // takes 20 steps, so a distance of 10 needs speed 0.5. A heart level with or below
                // its spot fails the test that follows and gets speed 0.
                const double fall = std::sqrt((double(h->position.y) - t.y) * 2.0 / 0.1);
                h->speed = fall > 0.0 ? float(std::sqrt(dx * dx + dz * dz) / fall) : 0.0f;
                if (h->trailStarted == 0) {
                    Gun08_RestartTrunk(&h->trailTrunk, h->trailPackage);
                    h->trailStarted = 1;
                }
            }
            h->Move(t);
            h->rotation.x = 0x2000;
            h->rotation.y += 0x300;
            if (h->rotation.y > 0x10000)
                h->rotation.y -= 0x10000;
            // heartLaunched makes this happen once per flight. Without it a heart that was just
            // taken would become active again on the next call.
            if (heartLaunched[i] == 0) {
                h->active = 1;
                heartTaken = 0;
                heartLaunched[i] = 1;
            }
            if (flyInTimer > 120 && !h->active)
                h->respawnTimer = int32_t(float(h->respawnTimer) + k);
        }
        // After its wait the heart gets back the start values that Init gives it and is put at its
        // start point. Clearing flying and heartLaunched makes the next call work out a new
        // launch.
        if (h->respawnTimer >= 120) {
            h->speed = 0.3f;
            h->direction = 0;
            h->flying = 0;
            h->toTargetX = 0.0f;
            h->active = 0;
            h->respawnTimer = 0;
            h->trailStarted = 0;
            h->toTargetZ = 0.0f;
            h->fallSpeed = 0.1f;
            h->bouncePhase = 1;
            h->position = HeartPositionArrayInPhase2[i];
            heartLaunched[i] = 0;
        }
    }
}

// ---------------------------------------------------------------------------
// Contacts and shot hits

namespace {

// Shared by shots and by contact with a figure; p is the point the push comes from. The boost adds
// up, so two hits in one call give 0.4, while the direction is that of the last hit.
void KnockBack(CEnemy* e, const KfVectorNNGL& p)
{
    e->state = 4;
    e->GiveMotion(94);
    e->UpdateDirection(p);
    e->rotation.y = e->direction - 0x4000;
    e->frozen = 0;
    e->speedBoost += 0.2f;
    Gun08_Se(GUN08_SE_PUSH);
}

void LoseCombo(CMiniGame* g, int p)
{
    g->combo[p] = 0;
    if (g_pGameUI)
        g_pGameUI->DestroyCombo(static_cast<signed char>(p));
}

}  // namespace

// Enemies are tested in sub-phases 0 and 2, lances and their daggers in the others. Only figures
// in state 0 or 1 can be caught, which leaves a figure in state 12, just back on the field,
// untouched.
void CGunGame08::UpdateCaught()
{
    for (int p = 0; p < 2; p++) {
        CRuleplayer* f = PlayerIn(p) ? rulePlayers[p].Get() : nullptr;
        if (!f)
            continue;
        if (f->state == 0 || f->state == 1) {
            if (subPhase == 0 || subPhase == 2) {
                const int n = subPhase == 0 ? 3 : GUN08_ENEMY_NUM;
                for (int i = 0; i < n; i++) {
                    CEnemy* e = enemies[i].Get();
                    if (!e || !(e->state == 2 || e->state == 3 || e->state == 7 || e->state == 14))
                        continue;
                    // The root is flattened to height 0 so that the enemy's own height adds
                    // nothing to the distance.
                    const KfVectorNNGL body = KfVectorPoint(e->rootPosition.x, 0.0f, e->rootPosition.z);
                    const float d = Dist(f->position, body);
                    // Only a figure slower than 1.0 is bumped. catchDistance can narrow the reach,
                    // but 10 is its upper limit.
                    if (!(d < catchDistance && f->moveSpeed < 1.0f && d < 10.0f))
                        continue;
                    // The figure is turned towards the enemy because CRuleplayer::Move slides
                    // against direction, which carries it away from the contact.
                    f->UpdateDirection(body);
                    f->heading.y = f->direction + 0x4000;
                    f->stopped = 0;
                    // KnockBack takes the enemy out of state 14 early, so the counters are cleared
                    // here rather than left half run.
                    if (e->state == 14) {
                        e->blinkTimer = 0;
                        e->undeadLoops = 0;
                    }
                    KnockBack(e, f->position);
                }
            } else {
                for (int i = 0; i < lanceCount; i++) {
                    CLance* l = lances[i].Get();
                    if (!l || !(l->lanceState == 6 || l->lanceState == 7))
                        continue;
                    const float d = Dist(f->position, l->position);
                    // Within reach of the lance itself the dagger test is skipped, even when the
                    // figure is fast enough to escape being caught.
                    if (d < catchDistance) {
                        if (f->moveSpeed < 1.0f) {
                            f->state = 5;
                            f->stopped = 1;
                            LoseCombo(this, p);
                        }
                        continue;
                    }
                    // Unlike the lance's grasp, the dagger hits at any speed. State 10 leads to
                    // Main_Hurt, which later drops the figure back in.
                    if (l->daggerThrown && Dist(l->daggerPosition, f->position) < 7.0f) {
                        f->state = 10;
                        f->stopped = 1;
                        LoseCombo(this, p);
                        l->daggerFlying = 0;
                        lanceChaseTimers[i] = 0;
                    }
                }
            }
        } else if (f->state == 10) {
            // A figure already hurt still stops a dagger that reaches it, but is not hurt again
            // and loses no further combo.
            for (int i = 0; i < lanceCount; i++) {
                CLance* l = lances[i].Get();
                if (l && l->daggerThrown && Dist(l->daggerPosition, f->position) < 7.0f)
                    l->daggerFlying = 0;
            }
        }
    }
}

void CGunGame08::CheckHitEnemy()
{
    KfVectorNNGL g[2];
    bool shot[2];
    // Both shots are read once before the loops, so every target is tested against the same
    // points.
    for (int p = 0; p < 2; p++)
        shot[p] = ShotPoint(p, &g[p]);
    if (!shot[0] && !shot[1])
        return;
    if (subPhase == 0 || subPhase == 2) {
        const int n = subPhase == 0 ? 3 : GUN08_ENEMY_NUM;
        for (int i = 0; i < n; i++) {
            CEnemy* e = enemies[i].Get();
            // State 4 is the one KnockBack sets, so an enemy already being pushed can be hit
            // again, also by the second player in the same call.
            for (int p = 0; p < 2 && e; p++)
                if (shot[p] && Dist(g[p], e->position) < 10.0f && e->state >= 2 && e->state <= 4)
                    KnockBack(e, g[p]);
        }
        return;
    }
    for (int i = 0; i < lanceCount; i++) {
        CLance* l = lances[i].Get();
        for (int p = 0; p < 2 && l; p++)
            if (shot[p] && Dist(g[p], l->daggerPosition) < 17.0f) {
                l->DaggerReborn();
                Gun08_Se(GUN08_SE_DAGGER_HIT);
            }
    }
}
