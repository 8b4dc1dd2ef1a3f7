// The stage show's zombies: the movement tables, the state machine that
// walks, dances and jumps them along their tables, their doubles and their
// drawing with shadows.
#include <cmath>

#include "game/gungames/stage01/gun_game02.h"
#include "game/gungames/stage01/gun_game02_local.h"
#include "game/minigame/mini_game_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

// Stage points of the first zombie. Points 0 and 1 are on the floor at -8, 2 and 3 at 12, and 4 at
// 21; _drawZombie knows the same heights for its shadow, so the two must change together.
const KfVectorNNGL POINTS_ONE[5] = {KfVectorPoint(-51.2f, -8, 24), KfVectorPoint(15.2f, -8, 24),
                                    KfVectorPoint(46, 12, -23), KfVectorPoint(-20, 12, -57),
                                    KfVectorPoint(21, 21, -57)};
const KfVectorNNGL POINTS_TWO[5] = {KfVectorPoint(-26.1f, -8, 7.6f), KfVectorPoint(30, -8, 7.6f),
                                    KfVectorPoint(61, 12, -23), KfVectorPoint(-45, 12, -32),
                                    KfVectorPoint(2.9f, 21, -57)};
// First and last table entry, both included, by zombie, route and show phase. Entries 0 and 1
// belong to phase 0, 2 to 7 to phase 1, and 8 to 20 to phase 2.
const TABLERANGE TABLELENGHT[2][GUN02_TABLE_ROUTES][3] = {
    {{{0, 1}, {2, 7}, {8, 20}}, {{0, 1}, {2, 7}, {8, 20}}, {{0, 1}, {2, 7}, {8, 20}}},
    {{{0, 1}, {2, 7}, {8, 20}}, {{0, 1}, {2, 7}, {8, 20}}, {{0, 1}, {2, 7}, {8, 20}}},
};

namespace {

// An entry as written: stage point, state, and whether the double stands
// on the other side.
struct Row {
    // point indexes the zombie's five stage points and is not checked, so it must stay within 0 to
    // 4.
    int point, state, flip;
};

// The first zombie's routes. They share the phase layout of TABLELENGHT and vary the points and
// moves. Flipped doubles occur only at entries 14, 15, 19 and 20, all within show phase 2.
const Row kOne[GUN02_TABLE_ROUTES][21] = {
    {{0, 1, 0}, {1, 0, 0}, {3, 5, 0}, {1, 5, 0}, {1, 0, 0}, {0, 1, 0}, {4, 5, 0}, {0, 5, 0}, {2, 5, 0}, {0, 5, 0}, {0, 21, 0}, {4, 5, 0}, {1, 5, 0}, {1, 19, 0}, {1, 0, 1}, {0, 1, 1}, {3, 5, 0}, {0, 5, 0}, {0, 21, 0}, {0, 1, 1}, {1, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {4, 5, 0}, {1, 5, 0}, {1, 0, 0}, {0, 1, 0}, {2, 5, 0}, {0, 5, 0}, {4, 5, 0}, {0, 5, 0}, {0, 18, 0}, {3, 5, 0}, {1, 5, 0}, {1, 19, 0}, {1, 0, 1}, {0, 1, 1}, {2, 5, 0}, {0, 5, 0}, {0, 18, 0}, {0, 1, 1}, {1, 0, 1}},
    {{0, 1, 0}, {1, 0, 0}, {2, 5, 0}, {1, 5, 0}, {1, 0, 0}, {0, 1, 0}, {3, 5, 0}, {0, 5, 0}, {3, 5, 0}, {3, 21, 0}, {0, 5, 0}, {2, 5, 0}, {1, 5, 0}, {1, 19, 0}, {1, 0, 1}, {0, 1, 1}, {4, 5, 0}, {4, 21, 0}, {0, 5, 0}, {0, 1, 1}, {1, 0, 1}},
};
// The second zombie's routes; none of its entries flips the double.
const Row kTwo[GUN02_TABLE_ROUTES][21] = {
    {{1, 11, 0}, {0, 12, 0}, {4, 5, 0}, {1, 5, 0}, {1, 11, 0}, {0, 12, 0}, {3, 5, 0}, {0, 5, 0}, {3, 5, 0}, {1, 5, 0}, {1, 18, 0}, {2, 5, 0}, {0, 5, 0}, {0, 19, 0}, {0, 12, 0}, {1, 11, 0}, {4, 5, 0}, {1, 5, 0}, {1, 18, 0}, {1, 11, 0}, {0, 12, 0}},
    {{1, 11, 0}, {0, 12, 0}, {3, 5, 0}, {1, 5, 0}, {1, 11, 0}, {0, 12, 0}, {2, 5, 0}, {0, 5, 0}, {2, 5, 0}, {1, 5, 0}, {1, 17, 0}, {4, 5, 0}, {0, 5, 0}, {0, 19, 0}, {0, 12, 0}, {1, 11, 0}, {3, 5, 0}, {1, 5, 0}, {1, 17, 0}, {1, 11, 0}, {0, 12, 0}},
    {{1, 11, 0}, {0, 12, 0}, {2, 5, 0}, {1, 5, 0}, {1, 11, 0}, {0, 12, 0}, {4, 5, 0}, {0, 5, 0}, {4, 5, 0}, {4, 18, 0}, {1, 5, 0}, {3, 5, 0}, {0, 5, 0}, {0, 19, 0}, {0, 12, 0}, {1, 11, 0}, {2, 5, 0}, {2, 18, 0}, {1, 5, 0}, {1, 11, 0}, {0, 12, 0}},
};

struct Tables {
    MOVEDATA t[GUN02_TABLE_ROUTES][GUN02_TABLE_ENTRIES];
};

// Entries 21 to 29 stay zero.
Tables Build(const Row (&rows)[GUN02_TABLE_ROUTES][21], const KfVectorNNGL (&points)[5], float side)
{
    Tables out = {};
    for (int r = 0; r < GUN02_TABLE_ROUTES; r++) {
        for (int e = 0; e < 21; e++) {
            MOVEDATA& m = out.t[r][e];
            m.pos = points[rows[r][e].point];
            m.state = rows[r][e].state;
            // One repeat means that a dance plays twice: updateZombState uses up the repeat at the
            // first end and moves on at the second.
            m.repeat = 1;
            // GotoNextState copies this 0, so a double requested through shamTrigger is dropped if
            // it has not appeared by the next table step.
            m.shamTrigger = 0;
            // The first zombie's side is -20, so its double stands 20 to the negative x side, or
            // to the positive side when flipped. The second zombie's side is +20.
            m.shamOffset = KfVectorPoint(rows[r][e].flip ? -side : side, 0.0f, 0.0f);
        }
    }
    return out;
}

// Built at static initialisation from the points and rows above. Objects in one source file are
// initialised in order of definition, so this must stay below them.
const Tables s_one = Build(kOne, POINTS_ONE, -20.0f);
const Tables s_two = Build(kTwo, POINTS_TWO, 20.0f);

// The walk and dance motion k a state sets on entry; -1 for none, -2 for the
// crouch of a jump, -3 for a random dance.
int MotionOfState(int state)
{
    switch (state) {
    case ZOMB_WALK_A:
        return 9;
    case ZOMB_WALK_B:
        return 11;
    case ZOMB_WALK_C:
        return 8;
    case ZOMB_WALK_D:
        return 10;
    case ZOMB_DANCE_RANDOM:
        return -3;
    case ZOMB_CROUCH:
        return -2;
    default:
        // Dance states map in order onto motions from 0 up, while the walks above use 8 to 11.
        // Other states give -1, and GotoNextState then leaves the model's motion alone.
        return state >= ZOMB_DANCE_FIRST && state <= ZOMB_DANCE_LAST ? state - ZOMB_DANCE_FIRST : -1;
    }
}

bool IsWalk(int s) { return s == ZOMB_WALK_A || s == ZOMB_WALK_B || s == ZOMB_WALK_C || s == ZOMB_WALK_D; }
bool IsDance(int s) { return s == ZOMB_DANCE_RANDOM || (s >= ZOMB_DANCE_FIRST && s <= ZOMB_DANCE_LAST); }

}  // namespace

const MOVEDATA (&MOVETABLEONE)[GUN02_TABLE_ROUTES][GUN02_TABLE_ENTRIES] = s_one.t;
const MOVEDATA (&MOVETABLETWO)[GUN02_TABLE_ROUTES][GUN02_TABLE_ENTRIES] = s_two.t;

using namespace gun02;

// Loads the zombie's current table entry into its state, placement and motion, then moves the step
// on. A given pos overrides the entry's placement. Any number other than 1 means the first zombie.
void CGunGame02::GotoNextState(signed char zombie, KfVectorNNGL* pos)
{
    const int z = zombie == 1 ? 1 : 0;
    // A route or step outside the table falls back to 0, so the lookup below stays within bounds.
    const int route = performerVariant[z] >= 0 && performerVariant[z] < GUN02_TABLE_ROUTES ? performerVariant[z] : 0;
    const int step = moveStep[z] >= 0 && moveStep[z] < GUN02_TABLE_ENTRIES ? moveStep[z] : 0;
    const MOVEDATA& e = (z == 0 ? MOVETABLEONE : MOVETABLETWO)[route][step];
    shamTrigger[z] = e.shamTrigger;
    shamOffset[z] = e.shamOffset;
    zombieState[z] = e.state;
    moveRepeat[z] = e.repeat;
    // For a jump the entry's point is where the zombie will land, so it goes to jumpTarget and the
    // zombie crouches where it stands. In other states it is placed there at once.
    if (e.state == ZOMB_CROUCH)
        jumpTarget[z] = e.pos;
    else
        zombieDraw[z].position = e.pos;
    int k = MotionOfState(e.state);
    if (k == -3)
        k = int(KfRandomI(8));
    HyMotion* m;
    if (k >= 0) {
        m = zombieMotion[z][k];
        // The index counts 12 motions per zombie: motion 9 of the second zombie is stored as 21.
        // The last branch below undoes this.
        motionIndex[z] = 12 * z + k;
        if (zombieObj[z])
            zombieObj[z]->SetMotion(m);
    } else if (k == -2) {
        m = jumpPrep[z];
        if (zombieObj[z])
            zombieObj[z]->SetMotion(m);
    } else {
        // The state brings no motion of its own, so the start frame is taken from the last walk or
        // dance. Crouches do not touch motionIndex.
        const int kept = motionIndex[z] - 12 * z;
        m = kept >= 0 && kept < 12 ? zombieMotion[z][kept] : nullptr;
    }
    motionFrame[z] = StartOf(m);
    if (zombieObj[z])
        zombieObj[z]->SetFrameMotion(motionFrame[z]);
    // After a walk this keeps the zombie where its steps ended, instead of letting it snap to the
    // table's point.
    if (pos)
        zombieDraw[z].position = *pos;
    moveStep[z] = step + 1;
    // The range is looked up with the present show phase, but a step is not pulled forward into
    // it. Going from phase 1 to 2 at step 5, the zombie still plays 5 to 7, runs on to 20 and then
    // returns to 8.
    const TABLERANGE& range = TABLELENGHT[z][route][showPhase >= 0 && showPhase < 3 ? showPhase : 0];
    if (moveStep[z] > range.last)
        moveStep[z] = range.first;
}

// Works out the flight from the zombie's place to jumpTarget, which the crouch's table entry must
// have set. updateZombState then flies it.
void CGunGame02::_startJump(int z)
{
    motionFrame[z] = 0.0f;
    zombieState[z] = ZOMB_FLY;
    jumpStart[z] = zombieDraw[z].position;
    const KfVectorNNGL& s = jumpStart[z];
    const KfVectorNNGL& t = jumpTarget[z];
    // A faster show shortens the flight: speed 1 gives 150 and speed 1.5 gives 100. Both zombies
    // share this one value. performerSpeed must be above 0 and small enough to leave a period of
    // at least 1.
    performerPeriod = int64_t(150.0f / performerSpeed);
    const float n = float(performerPeriod);
    jumpVelocity[z].x = (t.x - s.x) / n;
    jumpVelocity[z].z = (t.z - s.z) / n;
    const float h = float(double(performerPeriod) * 0.25);
    // With h a quarter of the flight, the path ends exactly one height difference away from the
    // start. From -8 to 12 in 150, h is 37.5, gravity about 0.00356 and the upward speed 0.133.
    // Equal heights give 0 for both, which is a level flight.
    jumpGravity[z] = float(std::fabs(t.y - s.y) * 0.25f / (h * h));
    jumpVelocity[z].y = jumpGravity[z] * h;
    // Jumps up or level take three times the speed. In the example 0.4 * 150 = 60 up, less 40 for
    // gravity, gives the 20 needed; for a jump down the untripled speed gives 20 - 40 = -20.
    if (!(s.y > t.y))
        jumpVelocity[z].y *= 3.0f;
    jumpTime[z] = 0.0f;
}

void CGunGame02::updateZombState()
{
    const float scale = mg::Scale();
    for (int z = 0; z < 2; z++) {
        if (!playerShown[z])
            continue;
        HyObject3D* obj = zombieObj[z];
        // Motions run at the show's speed. jumpTime below advances by scale alone, because
        // performerPeriod already contains that speed.
        motionFrame[z] += performerSpeed * scale;
        const KfVectorNNGL r = NodePos(obj, 4, zombieDraw[z]);
        const int state = zombieState[z];
        HyMotion* cur = MotionOf(obj);
        if (IsWalk(state)) {
            if (motionFrame[z] >= LastOf(cur)) {
                motionFrame[z] = LastOf(cur);
                // A walk moves the body inside the motion while the placement stays put. At its
                // end the x and z of node 4 become the new placement, with the height kept, so the
                // next motion starts where the body stands.
                KfVectorNNGL to = KfVectorPoint(r.x, zombieDraw[z].position.y, r.z);
                to.w = r.w;
                GotoNextState(static_cast<signed char>(z), &to);
            }
        } else if (IsDance(state)) {
            if (motionFrame[z] >= LastOf(cur)) {
                motionFrame[z] = StartOf(cur);
                if (moveRepeat[z] >= 1) {
                    moveRepeat[z] -= 1;
                    // A random dance draws a new motion for its repeat, and the frame must then
                    // start from that motion instead of the old one.
                    if (state == ZOMB_DANCE_RANDOM) {
                        const int k = int(KfRandomI(8));
                        motionIndex[z] = 12 * z + k;
                        motionFrame[z] = StartOf(zombieMotion[z][k]);
                        if (obj)
                            obj->SetMotion(zombieMotion[z][k]);
                    }
                } else {
                    GotoNextState(static_cast<signed char>(z), nullptr);
                }
            }
        } else if (state == ZOMB_CROUCH) {
            // The crouch has to play out before the flight begins, from wherever the zombie
            // stands.
            if (motionFrame[z] >= LastOf(jumpPrep[z]))
                _startJump(z);
        } else if (state == ZOMB_FLY) {
            // _startJump leaves the crouch motion on the model, so the first call in the air swaps
            // it and starts from frame 0. Later calls loop the air motion.
            if (MotionOf(obj) != jumpAir[z]) {
                if (obj)
                    obj->SetMotion(jumpAir[z]);
                motionFrame[z] = 0.0f;
            }
            if (motionFrame[z] >= LastOf(jumpAir[z]))
                motionFrame[z] = StartOf(jumpAir[z]);
            jumpTime[z] += scale;
            const double t = jumpTime[z];
            const KfVectorNNGL& s = jumpStart[z];
            const KfVectorNNGL& v = jumpVelocity[z];
            KfVectorNNGL& p = zombieDraw[z].position;
            p.x = float(s.x + v.x * t);
            p.z = float(s.z + v.z * t);
            // The flight is lifted by a constant 5, so the curve ends 5 above the target.
            p.y = float(double(s.y) + double(v.y) * t + 5.0 - 0.5 * double(jumpGravity[z]) * t * t);
            if (jumpTime[z] >= float(performerPeriod)) {
                // Setting the exact target height removes the lift and any overshoot. _drawZombie
                // compares this height with 12 and 21 to find the surface under the shadow, so it
                // must match.
                p.y = jumpTarget[z].y;
                if (obj)
                    obj->SetMotion(jumpLand[z]);
                motionFrame[z] = StartOf(jumpLand[z]);
                zombieState[z] = ZOMB_LAND;
            }
        } else if (state == ZOMB_LAND) {
            if (MotionOf(obj) != jumpLand[z]) {
                if (obj)
                    obj->SetMotion(jumpLand[z]);
                motionFrame[z] = StartOf(jumpLand[z]);
            }
            if (motionFrame[z] >= LastOf(jumpLand[z])) {
                motionFrame[z] = LastOf(jumpLand[z]);
                // Passing no position lets the next table entry place the zombie.
                GotoNextState(static_cast<signed char>(z), nullptr);
            }
        }
        // Applied last, since the steps above may have changed both the motion and the frame.
        if (obj)
            obj->SetFrameMotion(motionFrame[z]);
    }
}

// ---------------------------------------------------------------------------
// The doubles

namespace {
// Node 7 of a model at a placement, lowered by 5 and moved 2 forward.
KfVectorNNGL ShamPoint(const HyObject3D* m, const SDRAWSTATE& d)
{
    KfVectorNNGL v = NodePos(m, 7, d);
    v.y -= 5.0f;
    v.z += 2.0f;
    return v;
}
}  // namespace

void CGunGame02::_shamAppear()
{
    for (int z = 0; z < 2; z++) {
        // A requested double appears only when it is idle in state 23, its last effect has ended,
        // and its zombie is on the floor: the floor points are at -8 and the raised ones at 12 and
        // 21.
        if (shamTrigger[z] && performerShown[z] && playerShown[z] && performerState[z] == 23 &&
            !Alive(G02FX_SHAM + z) && zombieState[z] != ZOMB_FLY && zombieDraw[z].position.y < 0.0f) {
            shamTrigger[z] = 0;
            performerState[z] = 13;
        }
    }
}

// Makes each double copy its zombie and steps it through its states: 23 idle, 13 appearing, 22
// visible, 10 leaving, then 23 again. It should follow updateZombState in a frame, or the double
// copies the previous frame's pose.
void CGunGame02::UpdateShamZombie()
{
    for (int z = 0; z < 2; z++) {
        SDRAWSTATE& d = performerDraw[z];
        // The copy is refreshed in the idle state as well, so a double is already in place when it
        // appears. The fourth component is set by hand because the sum may not leave it at 1.
        d.position = zombieDraw[z].position + shamOffset[z];
        d.position.w = 1.0f;
        d.rotation = zombieDraw[z].rotation;
        d.scale = zombieDraw[z].scale;
        if (shamObj[z]) {
            shamObj[z]->SetMotion(MotionOf(zombieObj[z]));
            shamObj[z]->SetFrameMotion(motionFrame[z]);
        }
        const KfVectorNNGL dp = ShamPoint(shamObj[z], d);
        const KfVectorNNGL ep = ShamPoint(zombieObj[z], zombieDraw[z]);
        switch (performerState[z]) {
        case 13:
            if (!Alive(G02FX_SHAM + z)) {
                Effect(G02FX_SHAM + z, GUN02_BANK, 4, 35, 15, dp, 0);
                Se(279147);
            }
            if (!Alive(G02FX_SHAM_AT + z)) {
                // Starts at the placement, but the setPos at the end of this call already moves it
                // to the zombie's body point.
                Effect(G02FX_SHAM_AT + z, GUN02_BANK, 4, 35, 15, zombieDraw[z].position, 0);
                Se(279147);
            }
            performerState[z] = 22;
            break;
        case 22:
            // A double does not follow its zombie into a jump. CheckLightCol sends it away through
            // the same state 10.
            if (zombieState[z] == ZOMB_FLY)
                performerState[z] = 10;
            break;
        case 10:
            // If the effect from appearing still plays, it serves for the exit too, without a
            // second sound.
            if (!Alive(G02FX_SHAM + z)) {
                Effect(G02FX_SHAM + z, GUN02_BANK, 4, 35, 15, dp, 0);
                Se(279147);
            }
            performerState[z] = 23;
            break;
        default:
            break;
        }
        // Runs after the state step, so effects started in this call are carried along with the
        // moving bodies too.
        if (Alive(G02FX_SHAM + z))
            GunFx_Calls().setPos(G02FX_SHAM + z, dp);
        if (Alive(G02FX_SHAM_AT + z))
            GunFx_Calls().setPos(G02FX_SHAM_AT + z, ep);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void CGunGame02::_drawZombie(int z, bool force)
{
    const SDRAWSTATE& d = zombieDraw[z];
    // The hidden states suppress the model unless force is set, as Draw does outside the play and
    // end shows.
    const bool hidden = (zombieState[z] == ZOMB_HIDDEN_A || zombieState[z] == ZOMB_HIDDEN_B) && !force;
    if (!hidden && zombieObj[z])
        zombieObj[z]->Draw(&d.position, &d.rotation, &d.scale);
    const float y = d.position.y;
    const bool air = zombieState[z] == ZOMB_FLY;
    // The shadow shrinks with height: 37 / 37 = 1 at -8 and 17 / 37, about 0.46, at 12. A first
    // zombie that is not in the air keeps full size even on a raised point.
    const float s = (z == 1 || air) ? std::fabs(y - 29.0f) / 37.0f : 1.0f;
    // In the air the shadow lies on the floor. Otherwise it lies on the surface the zombie stands
    // on, found from its height: 21, 12 or the floor at -8.
    const float h = air ? -8.0f : (y >= 21.0f ? 21.0f : (y >= 12.0f ? 12.0f : -8.0f));
    if (phase != MG_LOOP || hidden || !shadowObj[z])
        return;
    // x and z come from node 19, because during a walk the body leaves the placement and a shadow
    // at d.position would stay behind.
    const KfVectorNNGL n = NodePos(zombieObj[z], 19, d);
    KfVectorNNGL at = KfVectorPoint(n.x, h - 0.5f, n.z);
    at.w = n.w;
    KfRotationNNGL zero;
    zero.Set(0, 0, 0);
    zero.reserved = 0;
    KfVectorNNGL scl = KfVectorPoint(s, s, s);
    shadowObj[z]->Draw(&at, &zero, &scl);
}

void CGunGame02::DrawFirstZombie(bool force) { _drawZombie(0, force); }

void CGunGame02::DrawSecondZombie(bool force) { _drawZombie(1, force); }
