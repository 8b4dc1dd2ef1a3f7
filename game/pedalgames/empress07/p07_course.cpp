// Mini game 19's runners and course objects: the course table, the runner's
// states, jumps on the pedal, touches of items, obstacles and catchers, the
// empress's breaks, the moving obstacles' sounds and the footstep dust.
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/empress07/p07_local.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

// The course: 48 standing obstacles, 9 moving obstacles, 132 items and 4
// catchers from z -60 to -4056.
const int32_t CPedalGame07::Objset_type[P07_COURSE_ROWS] = {
    0, 0, 0, 0, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2,
    1, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 3, 0, 2, 2, 2, 0, 0, 2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 2, 2, 0,
    2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 3, 0, 2, 2, 2, 0, 0, 2, 2, 2, 0, 2, 2,
    2, 0, 1, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 3, 0, 2, 2, 2, 0,
    0, 2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 2, 2, 2, 0, 1, 2, 2, 2, 0, 2, 2, 2, 3, 0, 2,
    2, 2, 0, 2, 2, 2, 0, 0
};

// Rows pair with Objset_type by index, so both tables must be edited together. They are not sorted
// along the course: the first six rows are obstacles from -177 to -701, and the seventh is an item
// at -60. A scan therefore cannot stop at the first row that lies too far ahead.
const float CPedalGame07::Objset_z[P07_COURSE_ROWS] = {
    -177.0f, -271.0f, -362.8f, -371.0f, -592.0f, -701.0f, -60.0f, -72.0f, -84.0f, -210.0f, -222.0f, -234.0f,
    -300.0f, -312.0f, -324.0f, -460.0f, -472.0f, -484.0f, -768.0f, -780.0f, -792.0f, -814.9f, -837.7f, -849.7f,
    -861.7f, -884.6f, -907.4f, -919.4f, -931.4f, -954.3f, -977.1f, -989.1f, -1001.1f, -1024.0f, -1046.8f,
    -1058.8f, -1070.8f, -1093.7f, -1128.5f, -1151.4f, -1163.4f, -1175.4f, -1198.2f, -1221.1f, -1233.1f, -1245.1f,
    -1267.9f, -1290.8f, -1302.8f, -1314.8f, -1337.6f, -1360.5f, -1372.5f, -1384.5f, -1407.3f, -1442.2f, -1465.0f,
    -1477.0f, -1489.0f, -1511.9f, -1546.7f, -1569.6f, -1581.6f, -1593.6f, -1616.4f, -1639.3f, -1651.3f, -1663.3f,
    -1686.1f, -1721.0f, -1743.8f, -1755.8f, -1767.8f, -1790.7f, -1813.5f, -1825.5f, -1837.5f, -1860.4f, -1883.2f,
    -1895.2f, -1907.2f, -1930.1f, -1952.9f, -1964.9f, -1976.9f, -1999.8f, -2034.6f, -2057.5f, -2069.5f, -2081.5f,
    -2104.3f, -2127.2f, -2139.2f, -2151.2f, -2174.0f, -2196.9f, -2208.9f, -2220.9f, -2243.7f, -2278.6f, -2301.4f,
    -2313.4f, -2325.4f, -2348.3f, -2383.1f, -2406.0f, -2418.0f, -2430.0f, -2452.9f, -2475.7f, -2487.7f, -2499.7f,
    -2522.6f, -2557.4f, -2580.3f, -2592.3f, -2604.3f, -2627.1f, -2650.0f, -2662.0f, -2674.0f, -2696.8f, -2719.7f,
    -2731.7f, -2743.7f, -2766.5f, -2789.4f, -2801.4f, -2813.4f, -2836.2f, -2871.1f, -2893.9f, -2905.9f, -2917.9f,
    -2940.8f, -2963.6f, -2975.6f, -2987.6f, -3010.5f, -3033.3f, -3045.3f, -3057.3f, -3080.2f, -3115.0f, -3137.9f,
    -3149.9f, -3161.9f, -3184.7f, -3219.6f, -3242.4f, -3254.4f, -3266.4f, -3289.3f, -3312.1f, -3324.1f, -3336.1f,
    -3359.0f, -3393.8f, -3416.7f, -3428.7f, -3440.7f, -3463.5f, -3486.4f, -3498.4f, -3510.4f, -3533.2f, -3556.1f,
    -3568.1f, -3580.1f, -3602.9f, -3625.8f, -3637.8f, -3649.8f, -3672.6f, -3707.5f, -3730.3f, -3742.3f, -3754.3f,
    -3777.2f, -3800.0f, -3812.0f, -3824.0f, -3846.9f, -3881.7f, -3904.6f, -3916.6f, -3928.6f, -3951.4f, -3974.3f,
    -3986.3f, -3998.3f, -4021.1f, -4056.0f
};

namespace {

constexpr int B = PEDALGAME07_BANK;

// Runner models and motions by player: run, jump, catch up, crash, caught.
constexpr int kRunnerModel[2] = {6, 5};
// Columns follow the state values, since the constructor reads motion[P07_RUN]. Run and catch up
// share one motion, 54 or 50, and look different through the rate at which Player_state_control
// plays it.
constexpr int kRunnerMotion[2][5] = {{54, 53, 54, 52, 55}, {50, 49, 50, 48, 51}};
constexpr int kFootNode[2][2] = {{4, 8}, {5, 9}};
constexpr int kShadowModel = 16;
// Object models and motions by type.
constexpr int kObjectModel[5] = {14, 15, 0, 3, 2};
// -1 stands for no motion: motionAt turns it into null, and ShowFrame and the animation step in
// obj_manage then pass the object over.
constexpr int kObjectMotion[5] = {-1, 47, -1, 42, 41};

HyMotion* motionAt(int index)
{
    return index < 0 ? nullptr : DataMgr_GetMotion(B, index);
}

// The difference truncated toward zero, as an int.
int truncDiff(float a, float b)
{
    // Truncation keeps the distance tests even on both sides of zero: 7.9 gives 7 and -7.9 gives
    // -7, both under a limit of 8, while 8.0 gives 8 and fails.
    return static_cast<int>(a - b);
}

}  // namespace

// ---------------------------------------------------------------------------
// Runner

C_p07_player::C_p07_player(int player, float z)
    : backZ(0.0f), canAct(1), airborne(0), safeTime(0.0f), state(P07_RUN), holdTime(0.0f), frame(0.0f)
{
    // Any player number other than 1 takes the first runner's row, so the table lookups below stay
    // in range.
    const int p = player == 1 ? 1 : 0;
    model = PedalGetObject3D(B, kRunnerModel[p]);
    subModel = PedalGetObject3D(B, kShadowModel);
    for (int i = 0; i < 5; i++)
        motion[i] = motionAt(kRunnerMotion[p][i]);
    position = P07Vec(P07_LANE_X[p], 0.0f, z);
    speed = P07Vec(0.0f, 0.0f, 0.0f);
    speed.w = 0.0f;
    frame = P07Start(motion[P07_RUN]);
    ShowFrame();
}

void C_p07_player::ShowFrame()
{
    HyMotion* m = Motion();
    if (!model || !m)
        return;
    model->SetMotion(m);
    model->SetFrameMotion(frame);
}

// Advances the runner by one step at scroll speed v. The sign of v matters: the loops play at a
// negative multiple of it, and a caught runner's holdTime falls only while v is negative.
// Distances set back after a crash use its absolute value.
void C_p07_player::Player_state_control(float v)
{
    const float s = P07Scale();
    const float speedAbs = std::fabs(v);
    // Cleared on each call and set again only inside the jump's window, so no other state can
    // leave the runner airborne.
    airborne = 0;
    switch (state) {
    case P07_RUN:
        canAct = 1;
        P07Loop(frame, Motion(), -2.0f * v * s);
        break;
    case P07_JUMP: {
        canAct = 1;
        frame += s;
        const HyMotion* m = Motion();
        const float start = P07Start(m);
        // The jump ends one frame before the last. The state changes first because Motion() must
        // already give the run motion when its start frame is read.
        if (frame >= P07Last(m) - 1.0f) {
            state = P07_RUN;
            frame = P07Start(Motion());
            PedalCreateEffect(P07_FX_BURST, B, 7, 19, 5, position.x, position.y, position.z);
        } else if (frame >= start + 2.0f && frame <= start + 43.0f) {
            // Airborne covers frames 2 to 43 of the jump. At its very start and end the runner can
            // still hit obstacles, and a new press restarts the jump.
            airborne = 1;
        }
        break;
    }
    case P07_CATCHUP:
        canAct = 0;
        P07Loop(frame, Motion(), -4.0f * v * s);
        // The set-back shrinks at the rate it grew and may pass zero: with 3 left and 2 taken per
        // call it goes 1, -1, and the next call sets it to exactly 0 and returns to running.
        if (backZ > 0.0f) {
            backZ -= 2.0f * speedAbs * s;
        } else {
            // Replaces the 600 given at the end of the crash, so the protection after catching up
            // has a fixed length however long the catching up took.
            safeTime = 60.0f;
            backZ = 0.0f;
            canAct = 1;
            state = P07_RUN;
        }
        break;
    case P07_CRASH:
        canAct = 0;
        // The crash plays at triple rate, and backZ grows for as long as it lasts. The set-back
        // thus depends on the motion's length and the scroll speed.
        frame += 3.0f * s;
        if (frame >= P07Last(Motion()) - 1.0f) {
            state = P07_CATCHUP;
            frame = P07Start(Motion());
            // Covers the whole catch-up; the shorter value set there takes over when the runner is
            // back in place.
            safeTime = 600.0f;
        } else {
            backZ += 2.0f * speedAbs * s;
        }
        break;
    case P07_CAUGHT:
        canAct = 1;
        P07Loop(frame, Motion(), -15.0f * v * s);
        // With v at -1 and a scale of 1, the 30 set by the catcher runs out after 30 calls.
        holdTime += v * s;
        if (holdTime <= 0.0f) {
            state = P07_RUN;
            holdTime = 0.0f;
            frame = P07Start(Motion());
        }
        break;
    default:
        break;
    }
    // Comes after the switch, so a state entered in this call already shows the first frame of its
    // own motion.
    ShowFrame();
}

// ---------------------------------------------------------------------------
// Course objects

C_p07_obj::C_p07_obj(const obj_seed* seed, int index_, int n, int slot)
    : active(1), visible(1), holding(0), type(seed->type), model(nullptr), motion(nullptr), frame(0.0f), soundOn(0),
      effectId(0), soundSlot(-1), index(index_)
{
    position = P07Vec(seed->x, 0.0f, seed->z);
    const float zSpeed = type == P07_MOVING ? 0.5f : type == P07_CATCHER ? 0.2f : 0.0f;
    speed = P07Vec(0.0f, 0.0f, zSpeed);
    speed.w = 0.0f;
    const int yaw = type == P07_STAND ? 0xc000 : type == P07_STAND2 ? 0x4000 : 0;
    rotation.Set(0, yaw, 0);
    rotation.reserved = 0;
    const float size = type == P07_ITEM ? 2.0f : 1.0f;
    scale = P07Vec(size, size, size);
    // An exact float comparison: the seed's x must be the very value of P07_LANE_X[1], or the
    // object counts as lane 0.
    const int lane = seed->x == P07_LANE_X[1] ? 1 : 0;
    // Lane 0 uses effect ids 1 to 10 and lane 1 uses 11 to 20. For n = 23 in lane 1 this gives 3 +
    // 11 = 14. Ids repeat after ten objects, which is why BreakObject kills the id before using it
    // again.
    effectId = n % 10 + (lane ? 11 : 1);
    // Other types keep slot -1 and never start a looping sound.
    if (type == P07_MOVING)
        soundSlot = slot;
    // A type outside the tables leaves model and motion null, which ShowFrame accepts.
    if (type >= 0 && type <= 4) {
        model = PedalGetObject3D(B, kObjectModel[type]);
        motion = motionAt(kObjectMotion[type]);
    }
    frame = P07Start(motion);
    ShowFrame();
}

void C_p07_obj::ShowFrame()
{
    if (!model || !motion)
        return;
    model->SetMotion(motion);
    model->SetFrameMotion(frame);
}

// ---------------------------------------------------------------------------
// The game's handling of runners and objects

void CPedalGame07::Crash(int p)
{
    // Sounds are left to the callers, as obstacles and the empress's strikes use different ones.
    C_p07_player* r = Runner(p);
    if (!r)
        return;
    // Set before Motion() is asked for the start frame, so that the frame belongs to the crash
    // motion. canAct stays as it was until Player_state_control next runs.
    r->state = P07_CRASH;
    r->frame = P07Start(r->Motion());
    r->ShowFrame();
    shake = 4;
    combo[p] = 0;
    if (g_pGameUI)
        g_pGameUI->DestroyCombo(static_cast<signed char>(p));
}

void CPedalGame07::BreakObject(C_p07_obj* o)
{
    // Clearing active ends touches at once; clearing visible makes obj_manage pass over the object
    // from its next call on.
    o->active = 0;
    o->visible = 0;
    PedalKillEffect(o->effectId);
    PedalCreateEffect(o->effectId, B, 4, 16, 5, o->position.x, o->position.y, o->position.z);
    PedalSeStart(-1, P07_SE_BREAK);
    shake = 4;
}

void CPedalGame07::RemoveSigns()
{
    // Signs are removed for both players, whether or not each was given one.
    for (int q = 0; q < 2; q++)
        P07Calls().removeSign(q);
}

void CPedalGame07::Player_input()
{
    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (!Plays(p) || !r || !PedalPress(p))
            continue;
        // A press while crashed, catching up, caught or in the air is dropped; nothing here keeps
        // it for later.
        if (r->canAct != 1 || r->state == P07_CAUGHT || r->airborne)
            continue;
        r->state = P07_JUMP;
        r->frame = P07Start(r->Motion());
        r->ShowFrame();
        PedalSeStart(-1, p == 0 ? P07_SE_JUMP1_A : P07_SE_JUMP2_A);
        PedalSeStart(-1, p == 0 ? P07_SE_JUMP1_B : P07_SE_JUMP2_B);
    }
}

void CPedalGame07::obj_manage(bool)
{
    const float s = P07Scale();
    KfVectorNNGL bossNode = P07Vec(0.0f, 0.0f, 0.0f);
    if (empress) {
        KfMatrixNNGL m;
        empress->NodeMatrix(&m, 2);
        bossNode = P07Translation(m);
    }
    for (int i = 0; i < seedCount; i++) {
        C_p07_obj* o = objects[i];
        if (!o)
            continue;
        // Tested before visible, so that a moving object that was broken still has its sound slot
        // stopped when it leaves the window.
        if (!InWindow(o->position.z, 400.0f, 100.0f)) {
            if (o->soundOn) {
                P07StopSlot(o->soundSlot);
                o->soundOn = 0;
            }
            continue;
        }
        if (!o->visible)
            continue;
        // Items and catchers are left out, so the empress passes them without breaking them.
        const bool obstacle = o->type == P07_STAND || o->type == P07_MOVING || o->type == P07_STAND2;
        // The empress breaks the obstacles she comes near.
        if (obstacle && empress && empress->active == 1 && o->active &&
            std::abs(truncDiff(bossNode.z, o->position.z)) < 8)
            BreakObject(o);
        for (int p = 0; p < 2; p++) {
            C_p07_player* r = Runner(p);
            if (!Plays(p) || !r)
                continue;
            // Active is read anew for each player: once player 0 has taken an item, player 1
            // cannot take it in the same pass. safeTime must be exactly zero for a touch to count.
            if (r->safeTime != 0.0f || !o->active || r->canAct != 1)
                continue;
            // A touch needs less than 5 units sideways and less than 8 along the course, in either
            // direction.
            if (std::abs(truncDiff(r->position.x, o->position.x)) >= 5 ||
                std::abs(truncDiff(r->position.z, o->position.z)) >= 8)
                continue;
            // Jumping clears obstacles and catchers, but items are still collected in the air.
            if (o->type != P07_ITEM && r->airborne)
                continue;
            const signed char sp = static_cast<signed char>(p);
            const int hurt = p == 0 ? P07_SE_HURT1 : P07_SE_HURT2;
            switch (o->type) {
            case P07_ITEM:
                Combo(sp);
                IncSuccessGauge(sp, Rate(), &o->position, 1, 1, 0);
                o->active = 0;
                o->visible = 0;
                break;
            case P07_STAND:
            case P07_STAND2:
                // The obstacle stays active. Once Player_state_control has handled the crash,
                // canAct and then safeTime keep the runner from hitting it again.
                Crash(p);
                PedalSeStart(-1, P07_SE_CRASH);
                PedalSeStart(-1, hurt);
                break;
            case P07_MOVING:
                // The break sounds 1266185 once.
                Crash(p);
                BreakObject(o);
                PedalSeStart(-1, hurt);
                break;
            case P07_CATCHER:
                r->state = P07_CAUGHT;
                r->frame = P07Start(r->Motion());
                r->holdTime = 30.0f;
                r->ShowFrame();
                // Inactive but still visible: the catcher can't catch again, yet it goes on being
                // animated while it holds the runner.
                o->active = 0;
                o->holding = 1;
                holdFlag = 1;
                scrollSpeed = 0.0f;
                PedalSeStart(-1, P07_SE_CAUGHT);
                combo[p] = 0;
                if (g_pGameUI)
                    g_pGameUI->DestroyCombo(sp);
                // One runner's catch stops the scroll for both, so each playing player gets a
                // sign.
                for (int q = 0; q < 2; q++)
                    if (Plays(q))
                        P07Calls().createSign(q, 99999.0f, 1, 3);
                break;
            default:
                break;
            }
        }
        if (o->holding) {
            if (holdFlag == 1) {
                // A holding catcher is pinned to the course position until holdFlag is no longer
                // 1; it then lets go once and takes the signs down.
                o->position.z = courseZ;
            } else {
                o->holding = 0;
                PedalSeStart(-1, P07_SE_RELEASE);
                RemoveSigns();
            }
        }
        // soundOn keeps the loop from being restarted on each call. Leaving the window clears it,
        // so coming back starts the sound again.
        if (o->type == P07_MOVING && !o->soundOn) {
            PedalSeStart(o->soundSlot, P07_SE_MOVING);
            o->soundOn = 1;
        }
        if ((o->type == P07_MOVING || o->type == P07_CATCHER || o->type == P07_STAND2) && o->motion) {
            o->frame += s;
            if (o->frame >= P07Last(o->motion) - 1.0f)
                o->frame = P07Start(o->motion);
            o->ShowFrame();
        }
    }
}

void CPedalGame07::player_effect_control()
{
    KfRotationNNGL none;
    none.Set(0, 0, 0);
    none.reserved = 0;
    const KfVectorNNGL one = P07Vec(1.0f, 1.0f, 1.0f);
    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (!Plays(p) || !r || !r->model)
            continue;
        // The node positions below come from the model's pose, so the runner's present frame is
        // applied first.
        r->ShowFrame();
        // backZ is added so that the dust rises where a set-back runner is, not at his normal
        // place.
        const KfVectorNNGL at = P07Vec(r->position.x, r->position.y, r->position.z + r->backZ);
        for (int node : kFootNode[p]) {
            KfMatrixNNGL m;
            if (!r->model->GetNodeConverted(&m, &at, &none, &one, node))
                continue;
            const KfVectorNNGL foot = P07Translation(m);
            // A foot less than 1 unit above the runner's base counts as on the ground: with the
            // base at 0, a foot at 0.6 raises dust and one at 1.0 does not.
            if (foot.y - r->position.y < 1.0f)
                PedalCreateEffect(P07_FX_BURST, B, 9, 21, 5, foot.x, foot.y, foot.z);
        }
    }
}
