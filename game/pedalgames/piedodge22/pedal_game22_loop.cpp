// The play of mini game 25: the throw cycle (wait, wind-up, release,
// flight, tally, set-up), the judgement of each pie against its player's
// dodge, the pedals and the players' timers, and the enemy's puffs.
#include <algorithm>

#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/piedodge22/p22_config.h"
#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "spangle/nn/hy_spk_math.h"

namespace {

constexpr int B = PEDALGAME22_BANK;
constexpr int kHandNode = 46;
constexpr float kAirHeight = 70.0f;
constexpr float kLandSeFrame = 35.0f;
constexpr float kJumpSeFrame = 40.0f;
constexpr float kRideFrom = 20.0f;
constexpr float kEnemyLeaves = 25.0f;
constexpr int kHitFrames = 60;
constexpr int kLongThrowSeDelay = 50;
constexpr int kTrailLast = P22_TRAIL_USED - 1;

float Scale()
{
    return FrameRateMgr_GetScale();
}

float C(int word)
{
    // The index goes straight into the array, so a computed one such as C(30 + kind) must be in
    // range already. _WindUp checks kind before it reads that word and before it calls _Release,
    // which reads C(40 + kind).
    return g_configData[word];
}

void SeStart(int pack, int cue, float volume)
{
    PedalSeStart(-1, SoundMgrSeId(pack, cue), volume);
}

// The pie's turn toward its flight direction.
KfRotationNNGL Heading(const KfVectorNNGL& dir)
{
    KfRotationNNGL r;
    r.Set(KfArcTan2(dir.z, dir.y), KfArcTan2(dir.x, dir.z), 0);
    r.reserved = 0;
    return r;
}

// Each throw kind's start sound (cue of package 24; kind 5 plays its own).
constexpr int kStartCue[P22_THROW_KINDS] = {34009, 34008, 34008, 34008, 34007, 34020, 34008, 34008};

}  // namespace

bool CPedalGame22::_Protected(int i) const
{
    const S_P22_Player& p = players[i];
    // dodgeRemaining starts at C(53) and counts down, so C(53) less dodgeRemaining is the time
    // since the press. The player is protected while that time lies strictly between C(54) and
    // C(55). With words of 30, 5 and 20, that means while dodgeRemaining is between 10 and 25, so
    // the very start and the tail of a dodge give no cover.
    return p.dodging && C(53) - C(55) < p.dodgeRemaining && p.dodgeRemaining < C(53) - C(54);
}

void CPedalGame22::_StartPuff(SAgentMoveAcro& agent, const KfVectorNNGL& at)
{
    agent.position = at;
    // A puff still running is ended before the new one starts, so each agent owns one trunk at
    // most. The pointer is cleared at once because the return below may leave the agent without a
    // new trunk, and _Puffs would otherwise step a freed one.
    delete agent.trunk;
    agent.trunk = nullptr;
    if (!agent.package || !agent.package->IsLoaded())
        return;
    CTrunk* t = new CTrunk(1.0f);
    t->Start(agent.package->GetDataInst(), 0, nullptr, agent.package->GetMomServer(),
             agent.package->GetLightServer());
    agent.trunk = t;
}

void CPedalGame22::MainLoop()
{
    // One throw state runs per frame, and a state set by its handler first acts in the next frame.
    // The pedals are read after the judgement, so a press can only protect from the following
    // frame on. _PlayerTimers comes after both, and a dodge or hit begun in this frame already
    // loses its first step there.
    _Motions();

    S_P22_OBJ& enemy = objs[2];
    // The frame test stays true for the rest of the landing motion, so landSeDone limits the sound
    // to one per landing. _Motions clears it when that motion ends.
    if (enemy.model && motions[P22_MOT_ENEMY_LAND] &&
        enemy.model->GetDrawState().motion == motions[P22_MOT_ENEMY_LAND] &&
        enemy.model->GetDrawState().frame >= kLandSeFrame && !landSeDone) {
        SeStart(24, 34012, 1.5f);
        landSeDone = 1;
    }

    if (delayedSeFrames >= 1) {
        // The cast drops the fraction, so each pass takes off at least one whole frame: from 50, a
        // scale of 1 leaves 49, and a scale of 0.5 gives 49.5 and leaves 49 too. The sound starts
        // in the pass that brings the count below 1.
        delayedSeFrames = static_cast<int32_t>(static_cast<float>(delayedSeFrames) - Scale());
        if (delayedSeFrames < 1)
            SeStart(24, 34019, 1.5f);
    }

    switch (throwState) {
    case P22_THROW_WAIT:
        _Wait();
        break;
    case P22_THROW_WINDUP:
        _WindUp();
        break;
    case P22_THROW_FLIGHT:
        _Flight();
        break;
    case P22_THROW_TALLY:
        _Tally();
        break;
    case P22_THROW_SETUP:
        _SetupThrow();
        break;
    default:
        break;
    }

    _Pedals();
    _PlayerTimers();
    _Sprites();
    _Puffs();
}

void CPedalGame22::_Motions()
{
    // Steps the motion of each animated object and decides what follows when one runs out. The
    // enemy has a speed factor of its own in C(29). A player who is being hit ignores slowRate, so
    // the hit plays at full speed while the rest is slowed.
    const float scale = Scale();
    for (int i = 0; i < P22_OBJ_NUM; i++) {
        S_P22_OBJ& o = objs[i];
        if (!o.animate || !o.model)
            continue;
        float step = scale * slowRate;
        if (i == 2)
            step = scale * C(29) * slowRate;
        else if ((i == 0 && players[0].state == P22_P1_HIT) || (i == 1 && players[1].state == P22_P2_HIT))
            step = scale;
        const float frame = o.model->GetDrawState().frame + step;
        // The motion counts as over one frame before its maximum, and the frame that reaches this
        // limit is not set. With a maximum of 40, frame 38.5 is still shown, while 39 leads to the
        // choice below.
        if (frame < o.model->GetFrameMotionMax() - 1.0f) {
            o.model->SetFrameMotion(frame);
            continue;
        }
        if (o.loop || i >= 5) {
            o.model->SetFrameMotion(0.0f);
        } else if (i <= 1) {
            // For the players the state value is also the index of the motion to play, so state
            // has to be set before PlayMotion reads it.
            players[i].state = i == 0 ? P22_P1_STAND : P22_P2_STAND;
            o.loop = 1;
            PlayMotion(i, players[i].state, 0.0f);
        } else if (i == 2) {
            // The motion that has just ended picks the next one, as a chain for the throw from the
            // air: jump, air, land, stand. The pointer is taken before PlayMotion replaces the
            // motion.
            const HyMotion* m = o.model->GetDrawState().motion;
            if (m && m == motions[P22_MOT_ENEMY_JUMP]) {
                // Hangs in the air at the first frame of the throw from the
                // air until the wind-up lets it go on.
                PlayMotion(2, P22_MOT_ENEMY_AIR, 0.0f);
                o.position.y = kAirHeight;
                o.animate = 0;
                if (camMgr)
                    camMgr->SetMoveType(P22_CAM_VIEW_B);
            } else if (m && m == motions[P22_MOT_ENEMY_AIR]) {
                PlayMotion(2, P22_MOT_ENEMY_LAND, 0.0f);
                o.animate = 1;
            } else if (m && m == motions[P22_MOT_ENEMY_LAND]) {
                // The height given at the end of the jump is kept through the air and landing
                // motions and taken back only here, when the enemy stands again.
                o.position.y = 0.0f;
                PlayMotion(2, P22_MOT_ENEMY_STAND, 0.0f);
                o.animate = 1;
                landSeDone = 0;
            } else {
                PlayMotion(2, P22_MOT_ENEMY_STAND, 0.0f);
                o.animate = 1;
            }
            o.loop = 0;
        } else {
            PlayMotion(i, P22_MOT_ENEMY_STAND, 0.0f);
            o.animate = 1;
        }
    }
}

void CPedalGame22::_Wait()
{
    // This wait counts calls and ignores the frame scale, unlike _WindUp, which adds the scale to
    // the same timer.
    throwTimer += 1.0f;
    piesInFlight = 0;
    if (throwTimer <= C(48))
        return;
    // The judged flags must be cleared before the next flight. A flag left set with hitTimer at 0
    // would end that flight in its first frame, and _Flight would skip the hit test for that
    // player.
    players[0].judged = players[1].judged = 0;
    throwLane = static_cast<int32_t>(KfRandomI(static_cast<uint32_t>(laneCount)));
    throwType = static_cast<float>(s_ThrowSpeedTbl[playPhase][throwIndex]);
    // Only kind 7 brings in the two side throwers. They have to be made visible before the loop
    // below, which gives an appearance puff to each one that is visible.
    if (static_cast<int>(throwType) == 7)
        objs[3].visible = objs[4].visible = 1;
    for (int k = 0; k < 2; k++)
        if (objs[3 + k].visible) {
            KfVectorNNGL at = objs[3 + k].position;
            at.y = 0.0f;
            _StartPuff(appearFx[k + 1], at);
        }
    KfVectorNNGL at = objs[2].position;
    at.y = 0.0f;
    _StartPuff(appearFx[0], at);
    // throwStart holds the delay before the throwing motion. _WindUp sets it to -1 once the motion
    // has started, so its sign tells the two parts of the wind-up apart.
    throwStart = C(25);
    throwState = P22_THROW_WINDUP;
    throwTimer = 0.0f;
    flightTime = 0.0f;
    jumpSeDone = 0;
}

void CPedalGame22::_WindUp()
{
    const float scale = Scale();
    const int kind = static_cast<int>(throwType);
    flightSePending = 1;
    throwTimer += scale;
    S_P22_OBJ& enemy = objs[2];
    // Runs once per throw: setting throwStart to -1 at the end closes this branch and lets
    // flightTime start counting in the same frame.
    if (throwStart >= 0.0f && throwStart < throwTimer) {
        if (kind == 7)
            for (int s = 3; s <= 4; s++) {
                PlayMotion(s, P22_MOT_SIDE_THROW, 0.0f);
                objs[s].loop = 0;
                objs[s].animate = 1;
            }
        if (kind == 5) {
            PlayMotion(2, P22_MOT_ENEMY_JUMP, 0.0f);
        } else {
            enemy.position.y = 0.0f;
            PlayMotion(2, kind == 4 ? P22_MOT_ENEMY_LONG : P22_MOT_ENEMY_THROW, 0.0f);
        }
        enemy.loop = 0;
        enemy.animate = 1;
        throwStart = -1.0f;
        if (kind == 5) {
            SeStart(24, kStartCue[kind], 3.0f);
        } else if (kind >= 0 && kind < P22_THROW_KINDS) {
            SeStart(24, kStartCue[kind], 1.5f);
            if (kind == 4)
                delayedSeFrames = kLongThrowSeDelay;
        }
    }
    // During the wind-up flightTime measures the time since the throwing motion began, not a
    // flight. _Release sets it back to 0, and _Flight then uses it for the flight itself.
    if (throwStart <= 0.0f)
        flightTime += scale;
    if (kind == 5 && flightTime >= kJumpSeFrame && !jumpSeDone) {
        SeStart(24, 34011, 1.5f);
        jumpSeDone = 1;
    }
    if (flightTime > kRideFrom) {
        // The pies ride the thrower's hand.
        KfMatrixNNGL hand;
        KfUnitMatrix(&hand);
        if (enemy.model)
            enemy.model->GetNodeMatrix(&hand, kHandNode);
        // The hand's place is written anew each frame until the release, so the pies follow the
        // motion. The node's translation is added to the enemy's position, and with two players
        // pie 1 sits one unit above pie 0.
        handMatrix[throwLane] = hand;
        KfVectorNNGL offset;
        KfGetMatrixTranslation(&offset, &hand);
        KfQuaternionNNGL q;
        KfMatrixToQuaternion(&q, &hand);
        KfRotationNNGL turn;
        KfQuaternionToRotationXYZ(&turn, &q);
        for (int j = 0; j < 2; j++) {
            if (!Plays(j))
                continue;
            S_P22_OBJ& pie = objs[5 + j];
            pie.visible = 1;
            pie.position = enemy.position + offset;
            pie.position.w = 1.0f;
            pie.position.y += j == 1 && playerMode == 2 ? 2.0f : 1.0f;
            piePrevPos[j] = pie.position;
            pie.rotation.Set(turn.x, turn.y, turn.z);
        }
    }
    // C(35) is also the release time of kind 5, by C(30 + kind). The enemy that _Motions froze in
    // the air therefore moves again 10 before the pies leave: with C(35) at 90, it resumes after
    // 80 and releases after 90.
    if (throwStart <= 0.0f) {
        if (kind == 5 && flightTime > C(35) - 10.0f)
            enemy.animate = 1;
        if (kind >= 0 && kind < P22_THROW_KINDS && flightTime > C(30 + kind))
            _Release();
    }
}

// Pie j flies at hit point `to`, planned to arrive in `frames`; its trail
// runs toward player j.
void CPedalGame22::_Aim(int j, int to, float frames)
{
    // The distance must be taken before d is made a unit vector. Distance over frames is the speed
    // per unscaled frame, so 120 units in 40 frames gives 3, which _Flight multiplies by the frame
    // scale and slowRate.
    S_P22_OBJ& pie = objs[5 + j];
    KfVectorNNGL d = players[to].hitPoint - pie.position;
    const float dist = d.Length();
    d.Unit();
    d.w = 0.0f;
    pieDir[j] = d;
    // A plan already over arrives in the next frame.
    pieSpeed[j] = frames > 0.0f ? dist / frames : dist;
    pie.rotation = Heading(d);
    _Trail(j);
}

void CPedalGame22::_Trail(int j)
{
    const KfVectorNNGL from = objs[5 + j].position;
    // The step is a tenth of the way, so point k lies k tenths along the line and point 0 is the
    // pie's own place.
    const KfVectorNNGL step = (players[j].hitPoint - from) / 10.0f;
    for (int k = 0; k < P22_TRAIL_USED; k++) {
        trailPoints[j][k] = from + step * static_cast<float>(k);
        trailPoints[j][k].w = 1.0f;
    }
}

void CPedalGame22::_Release()
{
    const int kind = static_cast<int>(throwType);
    throwTimer = 0.0f;
    for (int j = 0; j < 2; j++) {
        if (!Plays(j))
            continue;
        // Kind 6 changes its target in mid-flight. A lone player's pie first flies at the other
        // player's hit point and is turned to its own by _Flight; with two players each pie starts
        // at its own player and the two are swapped later.
        const int t = kind == 6 && playerMode != 2 ? 1 - j : j;
        float frames = C(40 + kind);
        if (spreadPercent - 0.01f > 0.0f && kind != 0 && kind != 2) {
            // Taking spreadPercent off the random number centres the spread on the planned time.
            // With 20 percent and 50 frames, an r of 0 gives 40 frames and an r of 40 gives 60.
            // Less than 10 frames is never used here, and kinds 0 and 2 keep their exact time.
            const float r = KfRandom(2.0f * spreadPercent);
            frames = std::max(10.0f, ((r - spreadPercent) / 100.0f + 1.0f) * frames);
        }
        flightFrames[j] = frames;
        _Aim(j, t, frames);
        piesInFlight += 1;
    }
    if (camMgr)
        camMgr->SetMoveType(playPhase >= 1 ? P22_CAM_VIEW_B : P22_CAM_HOME);
    SeStart(24, 34002, 2.0f);
    throwState = P22_THROW_FLIGHT;
    trailStep[0] = trailStep[1] = 0;
    retargetDone = 0;
    flightTime = 0.0f;
}

void CPedalGame22::_Hit(int i)
{
    // Cancels any dodge and blocks a new one until C(58) has run down. judged prevents a second
    // hit in this throw, pieHit keeps _Flight from crediting the same pie as dodged, and hitTimer
    // keeps the throw going until the player's hit time is over.
    S_P22_Player& p = players[i];
    combo[i] = 0;
    if (g_pGameUI)
        g_pGameUI->DestroyCombo(static_cast<signed char>(i));
    p.readyDelay = C(58);
    p.dodgeRemaining = 0.0f;
    p.ready = 0;
    p.dodging = 0;
    p.state = i == 0 ? P22_P1_HIT : P22_P2_HIT;
    objs[i].loop = 0;
    PlayMotion(i, p.state, 0.0f);
    p.hitTimer = kHitFrames;
    p.judged = 1;
    SeStart(24, 34013, 2.0f);
    objs[5 + i].visible = 0;
    pieHit[i] = 1;
    if (i == 0)
        PedalCreateEffect(P22_FX_HIT1, B, 4, 23, 5, p.hitPoint.x, p.hitPoint.y, p.hitPoint.z);
    else
        PedalCreateEffect(P22_FX_HIT2, B, 5, 24, 5, p.hitPoint.x, p.hitPoint.y, p.hitPoint.z);
    if (i == 0)
        SeStart(13, 20102, 1.0f);
    else
        SeStart(13, 20063, 1.0f);
}

void CPedalGame22::_Dodged(int i)
{
    S_P22_Player& p = players[i];
    const KfVectorNNGL& at = p.position;
    // A dodge pressed no more than C(52) before this judgement is the better one. It earns the
    // half share twice and counts 2 towards successCount, against 1 for any other. With norm at
    // 10, the gauge gets 0.1001 instead of 0.0501.
    float amount = 0.5f / norm + 0.0001f;
    PedalCreateEffect(i == 0 ? P22_FX_DODGE1 : P22_FX_DODGE2, B, 6 + i, 25 + i, 5, at.x, at.y + 0.2f, at.z);
    int kind;
    const int id = i == 0 ? P22_FX_DODGE1 : P22_FX_DODGE2;
    if (p.dodgeRemaining >= C(53) - C(52)) {
        PedalCreateEffect(id, B, 11 + i, 30 + i, 15, at.x, at.y + 22.2f, at.z);
        SeStart(13, i == 0 ? 20104 : 20065, 2.0f);
        SeStart(24, 34014, 2.5f);
        amount += 0.5f / norm;
        kind = 5;
        successCount += 1;
    } else {
        PedalCreateEffect(id, B, 15 + i, 34 + i, 15, at.x, at.y + 22.2f, at.z);
        SeStart(13, i == 0 ? 20108 : 20069, 2.0f);
        SeStart(24, 34016, 2.0f);
        kind = 1;
    }
    KfVectorNNGL star = KfVectorPoint(at.x, at.y + 10.0f, at.z);
    IncSuccessGauge(static_cast<signed char>(i), amount, &star, 1, kind, 0);
    // The pie remains beyond the hit point for more frames, so this flag is what keeps it from
    // being credited again in each of them.
    pieCredited[i] = 1;
    successCount += 1;
    Combo(static_cast<signed char>(i));
}

void CPedalGame22::_Flight()
{
    const float scale = Scale();
    const int kind = static_cast<int>(throwType);
    if (flightSePending && laneCount >= 1) {
        if (kind == 5)
            SeStart(24, 34021, 1.5f);
        else if (kind != 4)
            SeStart(24, 34018, 1.5f);
        flightSePending = 0;
    }

    // The pies move; with one player a pie rests while its player is hit.
    const float end = playerMode == 2 ? C(10) + 30.0f : C(8) + 2.0f;
    for (int j = 0; j < 2; j++) {
        S_P22_OBJ& pie = objs[5 + j];
        piePrevPos[j] = pie.position;
        if (playerMode == 2 || players[j].hitTimer <= 0)
            pie.position += pieDir[j] * (pieSpeed[j] * scale * slowRate);
        // A pie ends its flight only when it is past the end line and its planned time plus C(39)
        // has gone by. It then goes back to the enemy without a direction, so it rests there while
        // the other pie flies on.
        if (pie.position.z > end && flightTime > C(39) + flightFrames[j]) {
            slowRate = 1.0f;
            pie.visible = 0;
            pie.position = objs[2].position;
            pieDir[j] = KfVectorDirection(0.0f, 0.0f, 0.0f);
            pieHit[j] = pieCredited[j] = 0;
            piesInFlight -= 1;
        }
    }

    // Half of C(46), the plan of kind 6 before any spread, is the turning point. The new aim gets
    // only the time still left: of a 60 frame flight turned at 25, 35 frames remain. retargetDone
    // keeps this to one turn per throw.
    if (kind == 6 && !retargetDone && flightTime >= C(46) * 0.5f) {
        retargetDone = 1;
        for (int j = 0; j < 2; j++) {
            if (!Plays(j))
                continue;
            const int t = playerMode == 2 ? 1 - j : j;
            _Aim(j, t, flightFrames[j] - flightTime);
        }
    }

    for (int i = 0; i < 2; i++) {
        if (!Plays(i) || players[i].judged || _Protected(i))
            continue;
        const S_P22_OBJ& pie = objs[5 + i];
        const float hz = players[i].hitPoint.z;
        // A hit needs the pie to cross the hit point's z within this frame, from at or before it
        // to beyond it. Only z is compared, so pie i counts for player i wherever it is aimed.
        // This must run before the dodge test below, which relies on pieHit.
        if (pie.visible && pie.position.z > hz && hz >= piePrevPos[i].z)
            _Hit(i);
    }

    // flightTime is 0 only in the first frame of a flight, so this reset has to come before the
    // time is advanced.
    if (flightTime == 0.0f)
        trailCount[0] = trailCount[1] = 0;
    flightTime += scale;

    for (int j = 0; j < 2; j++) {
        const S_P22_OBJ& pie = objs[5 + j];
        if (!Plays(j) || !pie.visible)
            continue;
        // The pie has to pass the current trail point before the next one gets its effect, and
        // each pie gains at most one point a frame. The bound comes first so that trailStep stays
        // within the points that _Trail filled.
        if (trailStep[j] + 1 > kTrailLast || pie.position.z <= trailPoints[j][trailStep[j]].z)
            continue;
        trailStep[j] += 1;
        const KfVectorNNGL& at = trailPoints[j][trailStep[j]];
        const int id = (j == 0 ? P22_FX_TRAIL1 : P22_FX_TRAIL2) + trailCount[j];
        PedalCreateEffectRot(id, B, 2, 21, 5, at.x, at.y, at.z, 0x4000, pie.rotation.y, 0);
        trailCount[j] += 1;
    }

    S_P22_OBJ& enemy = objs[2];
    // The enemy's visible flag makes this happen once per throw, and _SetupThrow shows the enemy
    // again. In kinds 4 and 5 the enemy stays in view after the release.
    if (kind != 4 && kind != 5 && flightTime >= kEnemyLeaves && enemy.visible) {
        enemy.visible = 0;
        for (int k = 0; k < 2; k++)
            if (objs[3 + k].visible) {
                _StartPuff(vanishFx[k + 1], objs[3 + k].position);
                objs[3 + k].visible = 0;
            }
        _StartPuff(vanishFx[0], enemy.position);
    }

    for (int i = 0; i < 2; i++) {
        const S_P22_OBJ& pie = objs[5 + i];
        const float hz = players[i].hitPoint.z;
        if (pie.position.z > hz - 5.0f)
            slowRate = C(11);
        // A pie beyond the hit point that did not hit is a dodge. When the player was protected at
        // the crossing, the credit comes in that same frame, as long as the pie is not already
        // past C(2).
        if (pie.position.z > hz && pie.position.z <= C(2) && !pieCredited[i] && !pieHit[i])
            _Dodged(i);
    }

    // The throw ends when no pie is left, or as soon as one hit player's time has run out, even if
    // the other pie is still flying. slowRate must return to 1 here because the motions and the
    // player timers use it in every state.
    if (piesInFlight <= 0 || (players[0].judged && players[0].hitTimer == 0) ||
        (players[1].judged && players[1].hitTimer == 0)) {
        for (int j = 0; j < 2; j++) {
            objs[5 + j].visible = 0;
            pieHit[j] = pieCredited[j] = 0;
        }
        slowRate = 1.0f;
        flightTime = 0.0f;
        throwState = P22_THROW_TALLY;
    }
}

void CPedalGame22::_Tally()
{
    // At most one phase is gained per throw, even if the count meets both goals, because the
    // second test is an else. The new phase starts its throw table from entry 0.
    if (successCount >= phaseNeed1 && playPhase <= 0) {
        ChangePhase();
        playPhase += 1;
        nextThrowIndex = 0;
    } else if (successCount >= phaseNeed2 && playPhase < 2) {
        ChangePhase();
        playPhase += 1;
        PedalCreateEffect(P22_FX_PHASE2, B, 17, 36, 5, 0.0f, 0.0f, 0.0f);
        SeStart(24, 34017, 2.0f);
        nextThrowIndex = 0;
    }
    throwState = P22_THROW_SETUP;
}

void CPedalGame22::_SetupThrow()
{
    if (succeeded) {
        // MainLoop has no handler for this state, so no further throw begins, while pedals,
        // timers, sprites and puffs go on running.
        throwState = P22_THROW_STOPPED;
        return;
    }
    throwIndex = nextThrowIndex;
    if (playPhase >= 1) {
        const S_DirectCameraStat& row =
            playPhase == 1 ? s_Phase2DirectCamTbl[throwIndex] : s_Phase3DirectCamTbl[throwIndex];
        if (camMgr) {
            camMgr->viewAEye = row.viewAEye;
            camMgr->viewATarget = row.viewATarget;
            camMgr->viewBEye = row.viewBEye;
            camMgr->viewBTarget = row.viewBTarget;
            camMgr->viewADuration = row.viewADuration;
            camMgr->viewBDuration = row.viewBDuration;
            const bool jump = playPhase == 2 && s_ThrowSpeedTbl[playPhase][throwIndex] == 5;
            camMgr->SetMoveType(jump ? P22_CAM_HOME : P22_CAM_VIEW_A);
        }
        const int next = throwIndex + 1;
        // The length test comes first so that the entry after the last is never read. A -1 ends a
        // shorter list: after entry 3 with -1 at entry 4, the next throw is entry 0 again. Phase 0
        // does not advance the index here.
        nextThrowIndex = next < P22_SEQ_LEN && s_ThrowSpeedTbl[playPhase][next] != -1 ? next : 0;
    } else if (camMgr) {
        camMgr->SetMoveType(P22_CAM_HOME);
    }
    S_P22_OBJ& enemy = objs[2];
    enemy.position.z = s_EnemyDistTbl[s_ThrowTypeDistTbl[playPhase][throwIndex]];
    enemy.visible = 1;
    throwState = P22_THROW_WAIT;
}

void CPedalGame22::_Pedals()
{
    for (int i = 0; i < 2; i++) {
        if (!Plays(i))
            continue;
        S_P22_Player& p = players[i];
        if (PedalHeld(i)) {
            // A held pedal gives one dodge, since armed returns only after the pedal is let go
            // with rearmCooldown used up. A press that comes too early is not lost: armed stays
            // set, so holding on starts the dodge once ready is set.
            if (!p.armed || !p.ready || p.dodging)
                continue;
            p.state = i == 0 ? P22_P1_DODGE : P22_P2_DODGE;
            SeStart(13, i == 0 ? 20096 : 20057, 1.0f);
            objs[i].loop = 0;
            PlayMotion(i, p.state, 0.0f);
            p.dodging = 1;
            p.ready = 0;
            p.readyDelay = C(57);
            p.dodgeRemaining = C(53);
            p.rearmCooldown = C(56);
            p.armed = 0;
            SeStart(24, 34001, 1.5f);
        } else if (p.rearmCooldown <= 0.0f) {
            p.armed = 1;
        }
    }
}

void CPedalGame22::_PlayerTimers()
{
    const float scale = Scale();
    const float d = scale * slowRate;
    for (int i = 0; i < 2; i++) {
        S_P22_Player& p = players[i];
        if (p.dodging) {
            // _Motions may have put the player back to standing earlier, but the dodge itself
            // lasts until this timer ends or _Hit cancels it.
            p.dodgeRemaining -= d;
            if (p.dodgeRemaining < 0.0f) {
                p.dodging = 0;
                p.dodgeRemaining = 0.0f;
                p.state = i == 0 ? P22_P1_STAND : P22_P2_STAND;
                objs[i].loop = 1;
                PlayMotion(i, p.state, 0.0f);
            }
        }
        if (!p.ready) {
            p.readyDelay -= d;
            // The test is strict, so a delay of 10 with steps of 1 reaches 0 on the tenth pass and
            // sets ready on the eleventh.
            if (p.readyDelay < 0.0f) {
                p.ready = 1;
                p.readyDelay = 0.0f;
            }
        }
        if (p.rearmCooldown >= 0.0f)
            p.rearmCooldown = std::max(0.0f, p.rearmCooldown - d);
        // The hit time ignores slowRate, like the hit motion, and loses at least one whole frame
        // per pass through the cast. It must stop at exactly 0, which _Flight compares against.
        p.hitTimer = std::max(0, static_cast<int32_t>(static_cast<float>(p.hitTimer) - scale));
    }
}

void CPedalGame22::_Sprites()
{
    for (int i = 0; i < 2; i++) {
        if (!spriteActive[i])
            continue;
        // Steps by one frame per call, whatever the frame scale. A sprite that reaches its end
        // frame is switched off and rewound, ready to be played again.
        sprites[i].NextFrameSkip(1.0f);
        if (sprites[i].GetFrame() >= static_cast<float>(CsGetEndFrame(&sprites[i]))) {
            spriteActive[i] = 0;
            sprites[i].SetFrame(0.0f);
        }
    }
}

void CPedalGame22::_Puffs()
{
    for (int k = 0; k < P22_AGENT_NUM; k++)
        for (SAgentMoveAcro* agent : {&vanishFx[k], &appearFx[k]}) {
            AckTrunk* t = agent->trunk;
            if (!t)
                continue;
            // The matrix holds only the agent's position, without turn or size, and is handed to
            // the trunk before it is stepped.
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            KfTranslateMatrix(&m, &m, &agent->position);
            SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
            t->ServerExec(Scale());
            if (t->IsEnd()) {
                // An ended trunk is freed here and the pointer cleared, so later passes skip the
                // agent until _StartPuff gives it a new one.
                delete t;
                agent->trunk = nullptr;
            }
        }
}
