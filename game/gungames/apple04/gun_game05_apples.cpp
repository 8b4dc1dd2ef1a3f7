// The apple-tree game's apples: the per-frame update by apple state, the
// regrowth with golden apples and bombs, the refill of a half and the shots.
#include <cmath>

#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/apple04/gun_game05_local.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

using namespace gun05;

namespace {

// Regrow places an apple at its RanApple row plus kHangOffset, so taking the offset off again
// gives the point it hangs from. IsShootApple projects this point, not the drawn position, to
// compare it with the aim.
KfVectorNNGL Anchor(const SDRAWSTATE& d)
{
    return KfVectorPoint(d.position.x - CGunGame05::kHangOffset.x, d.position.y - CGunGame05::kHangOffset.y,
                         d.position.z - CGunGame05::kHangOffset.z);
}

KfVectorNNGL Plus(KfVectorNNGL v, float dx, float dz)
{
    v.x += dx;
    v.z += dz;
    return v;
}

int Half(int i) { return i < GUN05_HALF_NUM ? 0 : 1; }

bool Pressed(int p) { return mg::InputEnabled() && mg::Playing(p) && Input_GunPressSub(static_cast<signed char>(p)); }

// Spin of a falling apple: a negative spin that brought the angle to 0 or
// below lifts it by a whole turn scaled by the frame time.
void Spin(SDRAWSTATE* d, int32_t spin, float scale)
{
    // The angle is cut back to an integer each frame. At scale 1 an angle of 300 with spin -910
    // comes to -610 and is lifted to 64926, the same direction.
    d->rotation.z = int32_t(float(d->rotation.z) + float(spin) * scale);
    if (spin < 0 && d->rotation.z <= 0)
        d->rotation.z += int32_t(65536.0f * scale);
}

// One step of the fall: velocity by acceleration, position by velocity,
// both scaled by the frame time.
void Integrate(SAPPLE* a, SDRAWSTATE* d, float scale)
{
    a->velocity.x += a->acceleration.x * scale;
    a->velocity.y += a->acceleration.y * scale;
    a->velocity.z += a->acceleration.z * scale;
    d->position.x += a->velocity.x * scale;
    d->position.y += a->velocity.y * scale;
    d->position.z += a->velocity.z * scale;
}

}  // namespace

// Shots come before the apple loop, so an apple just shot already falls or explodes in this frame.
// A state that an apple's own handler sets is acted on in the next frame.
void CGunGame05::Update()
{
    const float scale = mg::Scale();
    for (int p = 0; p < 2; p++) {
        if (!Pressed(p))
            continue;
        int x = 0, y = 0;
        Input_GetTargetPos(static_cast<signed char>(p), &x, &y);
        KfVectorNNGL aim = KfVectorDirection(float(x), float(y), 0.0f);
        IsShootApple(aim, static_cast<signed char>(p));
        IsShootTree(aim);
    }
    for (int c = 0; c < 2; c++)
        stunTimer[c] = stunTimer[c] > 0 ? int32_t(float(stunTimer[c]) - scale) : 0;
    // _landed starts a stun at exactly 0, so an overshoot has to be taken back: a timer of 1 at
    // scale 2 becomes -1 above and 0 here.
    if (stunTimer[0] < 0)
        stunTimer[0] = 0;
    if (stunTimer[1] < 0)
        stunTimer[1] = 0;
    if (openingModel.motion) {
        if (timeLeftPrev < 900.0f && timeLeft >= 900.0f)
            openingModel.frame = openingModel.motion->GetStartMotionFrame();
        if (openingModel.frame < openingModel.motion->GetMaxMotionFrame()) {
            openingModel.frame += scale;
            if (openingModel.model)
                openingModel.model->SetFrameMotion(openingModel.frame);
        }
    }
    if (subPhase == 4)
        _lampUpdate();
    // Near models of sub-phase 2 loop in every sub-phase.
    for (Gun5Anim* a : {&nearA2, &nearB2}) {
        if (!a->model || !a->motion)
            continue;
        a->frame += scale;
        if (a->frame > a->motion->GetMaxMotionFrame())
            a->frame = a->motion->GetStartMotionFrame();
        a->model->SetFrameMotion(a->frame);
    }
    _reactions();
    for (int i = 0; i < appleCount; i++) {
        swingCount[i] = int32_t(float(swingCount[i]) + scale);
        // The fuse doubles as the armed mark: Regrow sets 1 for a bomb and -1 for other apples,
        // and a value not above 0 is left alone. Outside MG_LOOP the fuses stand still.
        if (apples[i].fuseTimer > 0.0f && phase == MG_LOOP)
            apples[i].fuseTimer += scale;
        switch (apples[i].state) {
        case APPLE_HANGING:
            _hanging(i);
            break;
        case APPLE_FALLING:
            _falling(i);
            break;
        case APPLE_CAUGHT:
            _caught(i);
            break;
        case APPLE_BOUNCED:
            _bounced(i);
            break;
        case APPLE_COLLECTED:
            _collected(i);
            break;
        case APPLE_LANDED:
            _landed(i);
            break;
        case APPLE_WAITING:
            regrowTimer[i] = int32_t(float(regrowTimer[i]) - scale);
            if (regrowTimer[i] <= 0) {
                apples[i].state = APPLE_REGROWING;
                regrowTimer[i] = -1;
            }
            break;
        case APPLE_REGROWING:
            Regrow(i, subPhase == 4);
            break;
        case APPLE_EXPLODING:
            _exploding(i);
            break;
        default:
            break;
        }
    }
}

void CGunGame05::_hanging(int i)
{
    SAPPLE& a = apples[i];
    // A step of 182 out of 65536 units to the turn is about one degree. The direction flips once
    // the count kept by Update reaches 20, so at scale 1 an apple swings about 20 degrees one way
    // and then back. With speed 0 neither branch matches and it hangs still.
    drawStates[i].rotation.z += swingSpeed[i];
    if (swingSpeed[i] < 0 && swingCount[i] >= 20) {
        swingCount[i] = 0;
        swingSpeed[i] = 182;
    } else if (swingSpeed[i] > 0 && swingCount[i] >= 20) {
        swingCount[i] = 0;
        swingSpeed[i] = -182;
    }
    if (a.bomb && phase == MG_LOOP) {
        // With a steady frame time each mark falls into exactly one frame: at s = 1, t = 59 sounds
        // for 60 and t = 60 does not.
        const float t = a.fuseTimer, s = mg::Scale();
        for (float T : {60.0f, 120.0f, 180.0f, 240.0f})
            if (t < T && T <= t + s)
                Se(403233, 1.0f);
    }
    // A bomb left alone drops by itself. Starting from 1, its fuse passes 240 after 240 steps at
    // scale 1.
    if (a.fuseTimer > 240.0f)
        a.state = APPLE_FALLING;
}

void CGunGame05::FinishFall(int i, bool landingSound)
{
    SAPPLE& a = apples[i];
    SDRAWSTATE& d = drawStates[i];
    const float scale = mg::Scale();
    Spin(&d, a.spin, scale);
    if (d.position.y <= -23.0f) {
        Effect(13050, GUN05_BANK, 9, 43, d.position);
        if (a.golden)
            KillFx(13140 + i);
        if (a.bomb)
            KillFx(13171 + i);
        Calls().setScl(13050, KfVectorPoint(1.0f, 1.0f, 1.0f));
        a.state = APPLE_LANDED;
        if (landingSound)
            Se(403223, 1.0f);
        return;
    }
    Integrate(&a, &d, scale);
}

// Works like FinishFall, with effects that follow the apple and a bomb that blows up on the
// ground. Combo, stun and refill are left to _landed, which Update calls one frame later through
// APPLE_LANDED.
void CGunGame05::_falling(int i)
{
    SAPPLE& a = apples[i];
    SDRAWSTATE& d = drawStates[i];
    const float scale = mg::Scale();
    if (a.golden && Calls().alive(13140 + i))
        Calls().setPos(13140 + i, d.position);
    if (a.bomb)
        KillFx(13171 + i);
    Spin(&d, a.spin, scale);
    if (d.position.y <= -23.0f) {
        if (a.bomb) {
            a.state = APPLE_LANDED;
            Se(403234, 1.0f);
            KillFx(13202);
            Effect(13202, GUN05_BANK, 6, 40, d.position);
        } else {
            Effect(13050, GUN05_BANK, 9, 43, d.position);
            KillFx(13140 + i);
            Calls().setScl(13050, KfVectorPoint(1.0f, 1.0f, 1.0f));
            a.state = APPLE_LANDED;
            if (phase == MG_LOOP)
                Se(403223, 1.0f);
        }
        return;
    }
    Integrate(&a, &d, scale);
    Calls().setPos(13207 + i, d.position);
}

// A plain or golden apple on the ground costs a combo: in modes 0 and 1 that of the player with
// this number, otherwise that of the side it fell on, with x = 0 counted to player 0.
void CGunGame05::_landed(int i)
{
    SAPPLE& a = apples[i];
    const int h = Half(i);
    if (!a.bomb) {
        int p = 0;
        if (playerMode == 0 || playerMode == 1)
            p = playerMode;
        else
            p = drawStates[i].position.x <= 0.0f ? 0 : 1;
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    } else {
        shakeTimer = 20.0f;
        // A bomb ends either here or in _exploding, and both take one off the count raised in
        // Regrow. Without this the limit of 8 would in time stop new bombs.
        bombsAlive -= 1;
        // A bomb that lands during a stun neither extends nor restarts it.
        if (stunTimer[h] == 0) {
            stunTimer[h] = 500;
            if (stunModel[h].model && stunModel[h].motion) {
                stunModel[h].frame = stunModel[h].motion->GetStartMotionFrame();
                stunModel[h].model->SetFrameMotion(stunModel[h].frame);
            }
            Effect(13205 + h, GUN05_BANK, 5, 39, catcherPos[h]);
            Se(h == 0 ? 403238 : 403237, 1.0f);
        }
    }
    a.state = APPLE_HIDDEN;
    Refill(h, i);
}

// Wakes one hidden apple of the half for the one that has just gone, which _landed and _collected
// must have hidden first. The starting entry moves on by one with each refill and the search wraps
// around from there, so regrowth travels over the tree.
void CGunGame05::Refill(int h, int i)
{
    const int32_t* table = h == 0 ? Apple_Appear_Both_P1 : Apple_Appear_Both_P2;
    refillCount[h] += 1;
    int k = refillCount[h] % GUN05_HALF_NUM;
    // Apple i itself is in the table and hidden, so the search ends; the
    // bound guards a table that does not hold it.
    for (int n = 0; n < GUN05_HALF_NUM && !(table[k] < appleCount && apples[table[k]].state == APPLE_HIDDEN); n++)
        k = (k + 1) % GUN05_HALF_NUM;
    if (table[k] < appleCount && apples[table[k]].state == APPLE_HIDDEN)
        apples[table[k]].state = APPLE_WAITING;
    regrowTimer[i] = 10;
}

// The reset leaves bombLast alone, since it has to last from one growth to the next. With choose
// set, a first draw of 70 or more gives a golden apple, otherwise a second draw above 75 gives a
// bomb: for even draws about 30 golden apples and at most 17 or 18 bombs in 100.
void CGunGame05::Regrow(int i, bool choose)
{
    SAPPLE& a = apples[i];
    SDRAWSTATE& d = drawStates[i];
    d.position.Set(RanApple[i].x + kHangOffset.x, RanApple[i].y + kHangOffset.y, RanApple[i].z + kHangOffset.z);
    d.position.w = 1.0f;
    d.scale.Set(1.0f, 1.0f, 1.0f);
    d.scale.w = 1.0f;
    d.rotation.z = 0;
    a.velocity = KfVectorDirection(0.0f, -0.5f, 0.0f);
    a.hitRadius = 50.0f;
    a.spin = 0;
    a.state = APPLE_HANGING;
    a.shooter = 0;
    a.golden = 0;
    a.bomb = 0;
    a.fuseTimer = -1.0f;
    if (!choose) {
        Effect(13051 + i, GUN05_BANK, 1, 35, d.position);
        return;
    }
    const int r = int(KfRandom(100.0f));
    if (r >= 70 && goldenCount < 100) {
        a.golden = 1;
        a.bombLast = 0;
        goldenCount += 1;
        const KfVectorNNGL anchor = Anchor(d);
        Effect(13051 + i, GUN05_BANK, 27, 61, anchor);
        Effect(13140 + i, GUN05_BANK, 28, 62, anchor);
        return;
    }
    const float r2 = KfRandom(100.0f);
    // bombLast keeps the same apple from growing as a bomb twice running; a chosen golden or plain
    // growth in between frees it.
    if (r2 > 75.0f && bombCount < 100 && bombsAlive < 8 && a.bombLast == 0) {
        a.bomb = 1;
        if (bombMarkCount < 3) {
            Effect(13110 + i, GUN05_ACR_BANK, 1, 3, Plus(d.position, -0.5f, 0.0f));
            Calls().setScl(13110 + i, KfVectorPoint(2.0f, 2.0f, 2.0f));
            bombMarkCount += 1;
        }
        a.bombLast = 1;
        a.fuseTimer = 1.0f;
        Effect(13171 + i, GUN05_BANK, 8, 42, d.position);
        mg::Calls().seStart(fuseSeSlot, 403232, 1.0f);
        bombCount += 1;
        bombsAlive += 1;
        return;
    }
    a.bombLast = 0;
    Effect(13051 + i, GUN05_BANK, 1, 35, d.position);
}

// The whole blast takes one frame. An armed bomb within reach explodes too, later in the same loop
// of Update if its index is higher, otherwise in the next frame. Other apples fall with this
// bomb's shooter, so that player gets their combos. The bomb then regrows in its own place,
// without Refill.
void CGunGame05::_exploding(int i)
{
    SAPPLE& a = apples[i];
    const KfVectorNNGL pos = drawStates[i].position;
    KillFx(13110 + i);
    shakeTimer = 20.0f;
    bombsAlive -= 1;
    KillFx(13171 + i);
    Se(403234, 1.0f);
    Effect(13202, GUN05_BANK, 7, 41, pos);
    const int first = Half(i) == 0 ? 0 : GUN05_HALF_NUM;
    const int last = Half(i) == 0 ? GUN05_HALF_NUM : appleCount;
    for (int j = first; j < last; j++) {
        SAPPLE& b = apples[j];
        if (b.state != APPLE_HANGING)
            continue;
        const float dx = drawStates[j].position.x - pos.x, dy = drawStates[j].position.y - pos.y,
                    dz = drawStates[j].position.z - pos.z;
        // A distance of exactly 15 still counts, as with offsets 9, 12 and 0.
        if (std::sqrt(dx * dx + dy * dy + dz * dz) > 15.0f)
            continue;
        if (b.bomb && b.fuseTimer > 0.0f) {
            b.state = APPLE_EXPLODING;
        } else {
            b.state = APPLE_FALLING;
            b.shooter = a.shooter;
        }
    }
    a.state = APPLE_WAITING;
    regrowTimer[i] = 10;
}

// The aim's x picks the half to test, and the first apple in index order whose square holds the
// aim takes the shot, so one shot hits one apple at most. With a radius of 50, an aim at x 700
// reaches an apple projected to x 740 but not one at 760.
void CGunGame05::IsShootApple(KfVectorNNGL aim, signed char player)
{
    const int first = aim.x > 680.0f ? GUN05_HALF_NUM : 0;
    const int last = aim.x > 680.0f ? appleCount : (appleCount < GUN05_HALF_NUM ? appleCount : GUN05_HALF_NUM);
    for (int i = first; i < last; i++) {
        SAPPLE& a = apples[i];
        if (a.state != APPLE_HANGING && a.state != APPLE_FALLING)
            continue;
        const KfVectorNNGL anchor = Anchor(drawStates[i]);
        KfVectorNNGL screen;
        if (!Calls().project(&anchor, &screen))
            continue;
        if (std::fabs(screen.x - aim.x) > a.hitRadius || std::fabs(screen.y - aim.y) > a.hitRadius)
            continue;
        a.velocity.x = 0.0f;
        a.velocity.y = 0.0f;
        a.spin = -910;
        // A bomb already falling can still be shot, which makes it blow up in the air and spares
        // the catcher the stun that _landed gives.
        a.state = a.bomb && a.fuseTimer >= 0.0f ? APPLE_EXPLODING : APPLE_FALLING;
        a.shooter = player;
        // Back to the apple's anchor row, so an apple shot again while
        // falling starts anew from the same place.
        drawStates[i].position.x = RanApple[i].x;
        drawStates[i].position.y = RanApple[i].y;
        drawStates[i].position.z = RanApple[i].z;
        const KfVectorNNGL at = Plus(drawStates[i].position, 0.0f, 3.0f);
        Se(403239, 1.0f);
        KillFx(13109);
        Effect(13109, GUN05_BANK, 30, 64, at);
        Effect(13207 + i, GUN05_BANK, 20, 54, at);
        Calls().setScl(13207 + i, KfVectorPoint(2.0f, 2.0f, 2.0f));
        return;
    }
    if (aim.x >= 350.0f && aim.x <= 1009.0f && aim.y >= 45.0f && aim.y <= 379.0f)
        Se(403224, 1.0f);
}

void CGunGame05::IsShootTree(KfVectorNNGL aim)
{
    for (int p = 0; p < 2; p++) {
        if (!Pressed(p))
            continue;
        IzCollisionLine ray = {};
        if (!Calls().aimRay(p, &ray.pos, &ray.vec))
            continue;
        const KfVectorNNGL crown = KfVectorPoint(0.0f, 20.0f, -10.0f);
        KfVectorNNGL foot = crown;
        const float d = IzCollisionDistanceP2L(&crown, &ray, &foot);
        // The aim ray has to pass within 20 units of the crown point, and an effect still running
        // is left to finish.
        if (d < 20.0f && !Calls().alive(13170))
            Effect(13170, GUN05_BANK, 33, 67, foot);
    }
    if (aim.x >= 618.0f && aim.x <= 733.0f && aim.y >= 379.0f && aim.y <= 714.0f)
        Se(403227, 1.0f);
}
