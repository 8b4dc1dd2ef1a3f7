// Mini game 19's empress: her attack cycle with its warning, tail and strike
// windows, the late cue of her third attack, her tails and hand effects, her
// drawing, and the game's driving of her each play frame.
#include <cmath>
#include <utility>

#include "game/app/data_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/empress07/p07_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

namespace {

constexpr int B = PEDALGAME07_BANK;
// Indexed by state: 0 is waiting and 1 to 3 are the attacks.
constexpr int kMotion[4] = {46, 43, 44, 45};
// Packages (effect item, resource item) of trunks 1 to 6.
constexpr int kPackage[6][2] = {{2, 14}, {2, 14}, {3, 15}, {3, 15}, {0, 12}, {0, 12}};

enum Tail : int8_t { LEFT, RIGHT };

// One strike of an attack with its warning and tail: bounds excluded.
struct Window {
    int8_t attack;
    int8_t lane;  // 1 or 2
    // Bounds are frames counted from the start of the attack's motion, not absolute motion frames.
    int16_t warnLo, warnHi;
    Tail tail;
    int16_t tailLo, tailHi;
    int16_t strikeLo, strikeHi;
};

// In each row the warning lasts 40 frames and ends where the strike begins, and the tail starts 10
// frames into the warning. Keep these in step when moving a strike. Attack 2 and the last four
// rows of attack 3 strike both lanes together, so only a jump avoids them.
constexpr Window kWindows[] = {
    {1, 1, 40, 80, LEFT, 50, 60, 80, 90},        {1, 2, 163, 203, LEFT, 173, 183, 203, 213},
    {2, 1, 45, 85, LEFT, 55, 65, 85, 95},        {2, 2, 45, 85, LEFT, 55, 65, 85, 95},
    {2, 1, 138, 178, RIGHT, 148, 158, 178, 188}, {2, 2, 138, 178, LEFT, 148, 158, 178, 188},
    {3, 1, 34, 74, RIGHT, 44, 49, 74, 79},       {3, 1, 124, 164, RIGHT, 134, 138, 164, 168},
    {3, 2, 217, 257, LEFT, 227, 231, 257, 261},  {3, 2, 289, 329, LEFT, 299, 304, 329, 334},
    {3, 1, 387, 427, LEFT, 397, 402, 427, 432},  {3, 2, 387, 427, RIGHT, 397, 402, 427, 432},
    {3, 1, 455, 495, LEFT, 465, 470, 495, 500},  {3, 2, 455, 495, RIGHT, 465, 470, 495, 500},
};

bool inside(float d, int lo, int hi)
{
    // With both bounds excluded, frame 80 of attack 1 is neither warning nor strike; the strike
    // begins just after it.
    return static_cast<float>(lo) < d && d < static_cast<float>(hi);
}

// A value moved by `step` toward `limit`, not past it.
float toward(float v, float step, float limit)
{
    // With a step of 0.6 and a limit of 25, 24.8 becomes 25 and 30 becomes 29.4. A value already
    // at the limit stays there.
    return v < limit ? std::fmin(v + step, limit) : std::fmax(v - step, limit);
}

}  // namespace

C_p07_empress::C_p07_empress()
    : warn1(0), warn2(0), lastWarn1(0), lastWarn2(0), lateLatch(0), lateCue(0), active(0), effectsOn(0),
      strike1(0), strike2(0), leftTailWait(0), rightTailWait(0), state(0), attackTimer(0), frame(0.0f),
      motionSpeed(1.0f), package{}, trunk{}
{
    model = PedalGetObject3D(B, 4);
    subModel = PedalGetObject3D(B, 16);
    for (int i = 0; i < 4; i++)
        motion[i] = DataMgr_GetMotion(B, kMotion[i]);
    position = P07Vec(0.0f, 0.0f, 0.0f);
    rotation.Set(0, 0, 0);
    rotation.reserved = 0;
    frame = P07Start(motion[0]);
    // Each trunk has its own package, even where two load the same items, so the destructor can
    // release them one by one.
    for (int i = 0; i < 6; i++)
        package[i] = P07Calls().loadPackage(B, kPackage[i][0], kPackage[i][1]);
}

C_p07_empress::~C_p07_empress()
{
    // Trunks go first because they were started from the packages released below.
    ReleaseTrunks();
    for (CAvpVizovezo*& p : package) {
        if (p)
            P07Calls().releasePackage(p);
        p = nullptr;
    }
}

void C_p07_empress::ReleaseTrunk(int i)
{
    if (trunk[i])
        P07Calls().releaseTrunk(trunk[i]);
    // The null makes a second release do nothing, so ReleaseTrunks can run again from the
    // destructor after the effects were stopped.
    trunk[i] = nullptr;
}

void C_p07_empress::ReleaseTrunks()
{
    for (int i = 0; i < 6; i++)
        ReleaseTrunk(i);
}

void C_p07_empress::RestartTrunk(int i)
{
    // The old trunk is released before its slot is overwritten; otherwise nothing would hold it
    // any more.
    ReleaseTrunk(i);
    trunk[i] = P07Calls().startTrunk(package[i]);
}

void C_p07_empress::NodeMatrix(KfMatrixNNGL* out, int node) const
{
    const KfVectorNNGL one = P07Vec(1.0f, 1.0f, 1.0f);
    // Without a model, or when the node can't be resolved, the matrix is built from her own
    // placement, so callers get a filled matrix either way.
    if (model && model->GetNodeConverted(out, &position, &rotation, &one, node))
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    HyObject3DComposeTRS(out, &unit, &position, &rotation, &one);
}

void C_p07_empress::Move(const KfVectorNNGL* goal)
{
    const float step = 1.5f * P07Scale();
    const float dx = goal->x - position.x;
    const float dy = goal->y - position.y;
    const float dz = goal->z - position.z;
    const float dist = std::sqrt(dx * dx + dy * dy + dz * dz);
    // Within one step she lands exactly on the goal instead of passing it. The zero test also
    // guards the division below when the step itself is zero.
    if (dist < step || dist <= 0.0f) {
        position.x = goal->x;
        position.y = goal->y;
        position.z = goal->z;
        return;
    }
    // The step is shared out by direction: for a goal 6 away in x and 8 in z at scale 1, she moves
    // 0.9 and 1.2.
    position.x += dx / dist * step;
    position.y += dy / dist * step;
    position.z += dz / dist * step;
}

void C_p07_empress::empress_ai()
{
    // The timer counts only while she waits, so the 100 set at the start of an attack becomes the
    // pause after the whole chain of attacks. It begins at 0, so her first attack starts at once.
    if (state != 0)
        return;
    if (attackTimer > 0) {
        attackTimer = static_cast<int>(static_cast<float>(attackTimer) - P07Scale());
        return;
    }
    attackTimer = 100;
    state = 1;
    frame = P07Start(motion[1]);
}

void C_p07_empress::left_tail_elf()
{
    // The wait of 10 outlasts the tail windows at normal speed: a call at frame 51 starts the
    // trunks, and at 59 the wait still stands at 2, so they start once per window.
    if (leftTailWait != 0)
        return;
    RestartTrunk(2);
    leftTailWait = 10;
    RestartTrunk(4);
}

void C_p07_empress::right_tail_elf()
{
    if (rightTailWait != 0)
        return;
    RestartTrunk(3);
    rightTailWait = 10;
    RestartTrunk(5);
}

void C_p07_empress::empress_state_control()
{
    const float s = P07Scale();
    leftTailWait = leftTailWait > 0 ? static_cast<int>(static_cast<float>(leftTailWait) - s) : 0;
    rightTailWait = rightTailWait > 0 ? static_cast<int>(static_cast<float>(rightTailWait) - s) : 0;
    // Flags hold for one call only. boss_control reads and swaps them before calling this method,
    // so it works on the previous call's values, and its swap is never applied twice.
    strike1 = strike2 = warn1 = warn2 = 0;
    if (state < 0 || state > 3)
        state = 0;
    HyMotion* m = motion[state];
    if (model && m)
        model->SetMotion(m);
    const float step = motionSpeed * s;
    frame += step;
    if (state == 0) {
        if (frame >= P07Last(m) - 1.0f)
            frame = P07Start(m);
        if (model && m)
            model->SetFrameMotion(frame);
        return;
    }
    if (frame >= P07Last(m) - 1.0f) {
        // The step is taken back so that the last shown frame stays inside the motion. The next
        // attack's first pose appears on the following call, and no window is tested in this one.
        frame -= step;
        if (model && m)
            model->SetFrameMotion(frame);
        // The attacks run 1, 3, 2 and then back to waiting; empress_ai starts only the first.
        state = state == 1 ? 3 : state == 3 ? 2 : 0;
        frame = P07Start(motion[state]);
        return;
    }
    if (model && m)
        model->SetFrameMotion(frame);
    const float d = frame - P07Start(m);
    // While she is inactive her motion still plays, but it gives no warnings, tails or strikes.
    if (active) {
        for (const Window& w : kWindows) {
            if (w.attack != state)
                continue;
            if (inside(d, w.warnLo, w.warnHi))
                (w.lane == 1 ? warn1 : warn2) = 1;
            if (inside(d, w.tailLo, w.tailHi)) {
                if (w.tail == LEFT)
                    left_tail_elf();
                else
                    right_tail_elf();
            }
            if (inside(d, w.strikeLo, w.strikeHi))
                (w.lane == 1 ? strike1 : strike2) = 1;
        }
    }
    if (state == 3) {
        // The latch raises the cue once per third attack, on first passing frame 360. The early
        // frames of the next one clear the latch, but lateCue itself is not cleared here.
        if (d > 360.0f) {
            if (!lateLatch) {
                lateLatch = 1;
                lateCue = 1;
            }
        } else {
            lateLatch = 0;
        }
    }
}

void C_p07_empress::empress_elf_control()
{
    if (active && !effectsOn) {
        // Runs once on becoming active, since effectsOn is set below. Trunks 0 and 1 start only
        // here, while the tail methods restart 2 to 5.
        for (int i = 0; i < 6; i++)
            RestartTrunk(i);
        PedalStartEffect(P07_FX_HAND1, B, 1, 13, 5, position.x, position.y, position.z);
        PedalStartEffect(P07_FX_HAND2, B, 1, 13, 5, position.x, position.y, position.z);
        effectsOn = 1;
    }
    if (active) {
        const float s = P07Scale();
        KfMatrixNNGL left, right;
        NodeMatrix(&left, 28);
        NodeMatrix(&right, 43);
        // Even trunks follow node 28 and odd ones node 43, which matches the left tail restarting
        // 2 and 4 and the right tail 3 and 5.
        for (int i = 0; i < 6; i++)
            if (trunk[i])
                P07Calls().runTrunk(trunk[i], i % 2 == 0 ? &left : &right, s);
        KfMatrixNNGL hand;
        NodeMatrix(&hand, 8);
        PedalSetEffectPos(P07_FX_HAND1, P07Translation(hand));
        NodeMatrix(&hand, 15);
        PedalSetEffectPos(P07_FX_HAND2, P07Translation(hand));
    } else if (effectsOn) {
        ReleaseTrunks();
        PedalKillEffect(P07_FX_HAND1);
        PedalKillEffect(P07_FX_HAND2);
        effectsOn = 0;
    }
}

void C_p07_empress::Draw()
{
    const KfVectorNNGL one = P07Vec(1.0f, 1.0f, 1.0f);
    if (model)
        model->Draw(&position, &rotation, &one);
    if (subModel) {
        KfMatrixNNGL m;
        NodeMatrix(&m, 2);
        KfVectorNNGL under = P07Translation(m);
        // Only x and z come from the node; the height is tied to her base, so the model under her
        // does not rise and fall with her body.
        under.y = position.y + 0.1f;
        subModel->Draw(&under, &rotation, &one);
    }
    for (AckTrunk* t : trunk)
        if (t)
            P07Calls().drawTrunk(t);
}

// ---------------------------------------------------------------------------
// The game's driving of the empress

void CPedalGame07::boss_control()
{
    C_p07_empress* e = empress;
    if (!e)
        return;
    const float s = P07Scale();
    const float step = 0.6f * s;
    if (e->active) {
        if (subPhase == 2) {
            e->rotation.y = 0;
            const KfVectorNNGL goal = P07Vec(-90.0f, 2.0f, courseZ - 50.0f);
            e->Move(&goal);
            cameraPull = std::fmax(cameraPull - step, -25.0f);
        } else if (subPhase == 4) {
            e->rotation.y = 0x8000;
            const KfVectorNNGL goal = P07Vec(-90.0f, 2.0f, courseZ + 50.0f);
            e->Move(&goal);
            cameraPull = std::fmax(cameraPull - step, -25.0f);
            cameraLook = toward(cameraLook, step, 25.0f);
        }
        // Replaces the height Move gave her with the course's height at her new z.
        e->position.y = calc_y(e->position.z);
        e->empress_ai();
        // Turned round in this phase, she has the lanes on opposite sides, so lane 1 and lane 2
        // flags change places before anyone reads them.
        if (subPhase == 4) {
            std::swap(e->strike1, e->strike2);
            std::swap(e->warn1, e->warn2);
        }
        // Warnings, lane 1 then lane 2, only for a playing player's lane.
        const uint8_t warn[2] = {e->warn1, e->warn2};
        const uint8_t last[2] = {e->lastWarn1, e->lastWarn2};
        for (int p = 0; p < 2; p++) {
            if (!Plays(p))
                continue;
            const int id = p == 0 ? P07_FX_WARN1 : P07_FX_WARN2;
            // Effects change only when the flag does: a new warning starts one, an ended warning
            // kills it, and a lasting one is left to play.
            if (warn[p] && !last[p]) {
                PedalKillEffect(id);
                PedalCreateEffect(id, PEDALGAME07_ACR_BANK, p, p + 2, 15, 0.0f, 0.0f, 0.0f);
            } else if (!warn[p] && last[p]) {
                PedalKillEffect(id);
            }
        }
        // Stored after the swap, so the next comparison is made in the players' lanes too.
        e->lastWarn1 = e->warn1;
        e->lastWarn2 = e->warn2;
        // Strikes hit a playing lane's runner on the ground without safe time.
        const uint8_t strike[2] = {e->strike1, e->strike2};
        for (int p = 0; p < 2; p++) {
            C_p07_player* r = Runner(p);
            if (!strike[p] || !Plays(p) || !r || r->safeTime != 0.0f)
                continue;
            // A jumping runner escapes for the whole jump, not just its airborne frames; one held
            // by a catcher can still be struck.
            if (r->state != P07_RUN && r->state != P07_CAUGHT)
                continue;
            Crash(p);
            PedalSeStart(-1, P07_SE_STRIKE);
            PedalSeStart(-1, p == 0 ? P07_SE_HURT1 : P07_SE_HURT2);
        }
        cameraRise = std::fmin(cameraRise + step, 40.0f);
    } else {
        cameraPull = cameraPull > step ? cameraPull - step : 0.0f;
        // Falls back without going below zero: from 40 at scale 1 this takes 67 calls.
        cameraRise = cameraRise > step ? cameraRise - step : 0.0f;
    }
    // Called even while she is inactive, so that her motion goes on and her effects are shut down.
    // The pose is set first because the effects are placed on its nodes.
    e->empress_state_control();
    e->empress_elf_control();
}
