// Mini game 19's game task: construction with its nine sound slots, the work
// of each phase, the course build, the scroll, the sub-phases that bring the
// empress, the camera on its trail, the course profile and the drawing.
#include "game/pedalgames/empress07/pedal_game07.h"

#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/empress07/p07_local.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"

// ---------------------------------------------------------------------------
// Calls and helpers

namespace {

CAvpVizovezo* defLoadPackage(int bank, int effect, int resource)
{
    return AvpVizovezo_LoadFromBank(bank, effect, resource, 0);
}
void defReleasePackage(CAvpVizovezo* package)
{
    delete package;
}
AckTrunk* defStartTrunk(CAvpVizovezo* package)
{
    // The trunk runs on the package's data instance and its two servers, so nothing can start from
    // a package that is null or did not load. Callers must expect a null trunk.
    if (!package || !package->IsLoaded())
        return nullptr;
    CTrunk* trunk = new CTrunk(1.0f);
    trunk->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    return trunk;
}
void defReleaseTrunk(AckTrunk* trunk)
{
    delete trunk;
}
void defRunTrunk(AckTrunk* trunk, const KfMatrixNNGL* place, float dt)
{
    // The matrix goes in before the frame is run, so this frame is already worked out at the new
    // place.
    AcrSetTrunkMatrix(trunk, place);
    trunk->ServerExec(dt);
    trunk->ServerPostExec();
}
void defDrawTrunk(AckTrunk* trunk)
{
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}
void defCreateSign(int player, float time, int kind, int item)
{
    // Without an interface the call does nothing. The arguments are narrowed to signed char, so
    // player, kind and item must stay within -128 to 127.
    if (g_pGameUI)
        g_pGameUI->CreateGameSignEquipment(static_cast<signed char>(player), time, static_cast<signed char>(kind),
                                           static_cast<signed char>(item));
}
void defRemoveSign(int player)
{
    if (g_pGameUI)
        g_pGameUI->DestroyGameSignEquipment(player);
}

// The order must follow the members of PedalGame07Calls. releaseTrunk and drawTrunk share one
// signature, so swapping those two would compile without a warning.
const PedalGame07Calls kDefaults = {
    defLoadPackage, defReleasePackage, defStartTrunk, defReleaseTrunk, defRunTrunk,
    defDrawTrunk,   LightMgr_InitLight, defCreateSign, defRemoveSign,
};

// Starts as a copy of the defaults, so P07Calls is usable before PedalGame07_SetCalls has ever
// run.
PedalGame07Calls g_calls = kDefaults;

constexpr int B = PEDALGAME07_BANK;

}  // namespace

// Each member is chosen on its own, so a caller may replace one call and leave the others null. A
// member added to the struct needs a line here and an entry in kDefaults.
void PedalGame07_SetCalls(const PedalGame07Calls* calls)
{
    if (!calls) {
        g_calls = kDefaults;
        return;
    }
    PedalPickCall(g_calls.loadPackage, calls->loadPackage, kDefaults.loadPackage);
    PedalPickCall(g_calls.releasePackage, calls->releasePackage, kDefaults.releasePackage);
    PedalPickCall(g_calls.startTrunk, calls->startTrunk, kDefaults.startTrunk);
    PedalPickCall(g_calls.releaseTrunk, calls->releaseTrunk, kDefaults.releaseTrunk);
    PedalPickCall(g_calls.runTrunk, calls->runTrunk, kDefaults.runTrunk);
    PedalPickCall(g_calls.drawTrunk, calls->drawTrunk, kDefaults.drawTrunk);
    PedalPickCall(g_calls.initLight, calls->initLight, kDefaults.initLight);
    PedalPickCall(g_calls.createSign, calls->createSign, kDefaults.createSign);
    PedalPickCall(g_calls.removeSign, calls->removeSign, kDefaults.removeSign);
}

const PedalGame07Calls& P07Calls()
{
    return g_calls;
}

void P07StopSlot(int slot)
{
    if (slot >= 0)
        PedalSeStop(slot);
}

float P07Scale()
{
    return FrameRateMgr_GetScale();
}

KfVectorNNGL P07Vec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.Set(x, y, z);
    v.w = 1.0f;
    return v;
}

float P07Start(const HyMotion* m)
{
    return m ? m->GetStartMotionFrame() : 0.0f;
}

float P07Last(const HyMotion* m)
{
    return m ? m->GetMaxMotionFrame() : 0.0f;
}

void P07Loop(float& frame, const HyMotion* m, float step)
{
    // The overshoot is dropped, not carried over: with start 0, last 30 and step 1, frame 29.5
    // becomes 0, not 0.5. Without a motion both limits are 0, so a forward step always ends on
    // frame 0.
    frame += step;
    if (frame >= P07Last(m))
        frame = P07Start(m);
}

KfVectorNNGL P07Translation(const KfMatrixNNGL& m)
{
    // The matrix is a flat array of 16 with the translation in elements 12 to 14.
    return P07Vec(m.m[12], m.m[13], m.m[14]);
}

// ---------------------------------------------------------------------------
// Tables

const float CPedalGame07::rateBoth[16] = {
    1.0f / 100, 1.0f / 120, 1.0f / 120, 1.0f / 130, 1.0f / 130, 1.0f / 140, 1.0f / 140, 1.0f / 150,
    1.0f / 160, 1.0f / 170, 1.0f / 180, 1.0f / 200, 1.0f / 220, 1.0f / 230, 1.0f / 240, 1.0f / 250,
};
// Steps for a single player, one per level. Each is smaller than the rateBoth step of the same
// level, for example 1/120 against 1/100 at level 0.
const float CPedalGame07::rateOne[16] = {
    1.0f / 120, 1.0f / 140, 1.0f / 140, 1.0f / 150, 1.0f / 150, 1.0f / 160, 1.0f / 160, 1.0f / 170,
    1.0f / 180, 1.0f / 190, 1.0f / 200, 1.0f / 220, 1.0f / 240, 1.0f / 248, 1.0f / 256, 1.0f / 264,
};
// Shape of each 320-unit segment as calc_y reads it: 0 climbs from 0 to 42, 1 comes back down from
// 42 to 0, and 2 is flat at 0. A 0 has to be followed by a 1, as it is here, or the ground would
// jump by 42 at the seam.
const int32_t CPedalGame07::courseProfile[P07_SEGMENT_MAX] = {2, 0, 1, 0, 1, 2, 2, 2, 0, 1, 2,
                                                              2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2};

// ---------------------------------------------------------------------------
// Construction and teardown

CPedalGame07::CPedalGame07(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), player1Plays(0), player2Plays(0), playSetUp(0),
      endDone(0), scrollSpeed(0.0f), holdFlag(0), objectSoundSlots{}, bossSoundSlot(-1), player1(nullptr),
      player2(nullptr), empress(nullptr), objects{}, seeds{}, seedCount(0), cameraRise(0.0f), cameraPull(0.0f),
      cameraLook(0.0f), trailSlot(0), shake(0), segmentType{}, segmentCount(0), gaugeRate{}, courseZ(-50.0f),
      skyZ(0.0f)
{
    // Only the sound slots are taken here; the runners, the empress and the objects are made in
    // Init. The slots belong to the task for its whole life, so a repeated Init uses the same
    // ones.
    bossSoundSlot = PedalTakeSeSlot();
    for (int32_t& slot : objectSoundSlots)
        slot = PedalTakeSeSlot();
    player1Plays = playerMode == 0 || playerMode == 2 ? 1 : 0;
    player2Plays = playerMode == 1 || playerMode == 2 ? 1 : 0;
    cameraPosition = P07Vec(-95.0f, 90.0f, 150.0f);
    cameraTarget = P07Vec(-95.0f, 20.0f, -50.0f);
    for (KfVectorNNGL& v : cameraTrail)
        v = P07Vec(0.0f, 0.0f, 0.0f);
}

CPedalGame07::~CPedalGame07()
{
    // Clear has usually run already in MG_CLEAR. It nulls what it deletes, so this second call
    // frees nothing twice.
    Clear();
    // The slots are given back without being stopped.
    if (pSoundMgr) {
        // Only slots 0 to 15 are handed back, which also skips the -1 of a slot that could not be
        // taken.
        if (bossSoundSlot >= 0 && bossSoundSlot < 16)
            pSoundMgr->ReleaseSeSlot(bossSoundSlot);
        for (int32_t slot : objectSoundSlots)
            if (slot >= 0 && slot < 16)
                pSoundMgr->ReleaseSeSlot(slot);
    }
    bossSoundSlot = -1;
    for (int32_t& slot : objectSoundSlots)
        slot = -1;
}

void CPedalGame07::Clear()
{
    delete empress;
    empress = nullptr;
    delete player1;
    player1 = nullptr;
    delete player2;
    player2 = nullptr;
    // The whole array is walked, not just the first seedCount entries, so no object of an earlier
    // build can remain.
    for (C_p07_obj*& o : objects) {
        delete o;
        o = nullptr;
    }
    seedCount = 0;
    PedalKillAllEffects();
}

float CPedalGame07::Rate() const
{
    // A level outside 0 to 15 uses the step of level 0, which keeps the index inside the table.
    const int lv = level < 0 || level > 15 ? 0 : level;
    return gaugeRate[lv];
}

// ---------------------------------------------------------------------------
// Phases

bool CPedalGame07::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        Init();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // playSetUp makes this run once although the phase is entered every frame. The first
        // MG_LOOP frame ends the course effect and sets the flag back to 0.
        if (playSetUp == 0) {
            PedalStartEffect(P07_FX_COURSE, B, 8, 20, 5, 0.0f, 0.0f, 0.0f);
            playSetUp = 1;
            init_target_value(PedalTargetCountD(Rate()));
        }
        break;
    case MG_LOOP:
        if (playSetUp == 1) {
            PedalKillEffect(P07_FX_COURSE);
            P07Calls().initLight();
            playSetUp = 0;
        }
        Update();
        break;
    case MG_SUCCESS:
    case MG_FAILED:
        // endDone lets the burst, the removal of warnings and signs and the stop of the boss sound
        // happen on the first frame of the result only.
        if (!endDone) {
            if (phase == MG_SUCCESS)
                PedalCreateEffect(P07_FX_BURST, B, 10, 22, 5, 0.0f, 0.0f, 0.0f);
            else
                PedalCreateEffect(P07_FX_BURST, B, 6, 18, 5, 0.0f, 0.0f, 0.0f);
            endDone = 1;
            PedalKillEffect(P07_FX_WARN1);
            PedalKillEffect(P07_FX_WARN2);
            RemoveSigns();
            P07StopSlot(bossSoundSlot);
        }
        for (int i = 0; i < seedCount; i++) {
            C_p07_obj* o = objects[i];
            // soundOn is cleared with the stop, so the check can repeat each frame without
            // stopping the same sound again.
            if (o && o->type == P07_MOVING && o->soundOn) {
                P07StopSlot(o->soundSlot);
                o->soundOn = 0;
            }
        }
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    return true;
}

void CPedalGame07::Init()
{
    // playerMode 2 means both players play; 0 is the first alone and 1 the second alone. The
    // chosen table is copied because Rate reads gaugeRate.
    const float* rates = playerMode == 2 ? rateBoth : rateOne;
    for (int i = 0; i < 16; i++)
        gaugeRate[i] = rates[i];
    playSetUp = 0;
    endDone = 0;
    InitCombo();
    skyZ = 0.0f;

    PedalSetParallelLight(0, 0, 1.6f, 1.8f, 1.8f, 0.1f, 0.1f, -1.0f);
    PedalSetParallelLight(0, 1, 0.4f, 0.7f, 0.4f, -0.1f, -0.1f, 1.0f);

    player1Plays = playerMode == 0 || playerMode == 2 ? 1 : 0;
    player2Plays = playerMode == 1 || playerMode == 2 ? 1 : 0;
    holdFlag = 0;
    courseZ = -50.0f;
    cameraPosition = P07Vec(-95.0f, 90.0f, 150.0f);
    cameraRise = cameraPull = cameraLook = 0.0f;
    shake = 0;
    scrollSpeed = 0.0f;

    // A second Init on the same object starts from nothing.
    delete empress;
    // All old actors go before new ones are made, otherwise their pointers would be overwritten
    // and lost. The effects are left running, unlike in Clear.
    delete player1;
    delete player2;
    for (C_p07_obj*& o : objects) {
        delete o;
        o = nullptr;
    }
    empress = new C_p07_empress();
    player1 = player1Plays ? new C_p07_player(0, courseZ) : nullptr;
    player2 = player2Plays ? new C_p07_player(1, courseZ) : nullptr;

    // The profile must be in place before the first calc_y call below. While segmentCount is 0,
    // calc_y reports flat ground everywhere.
    segmentCount = P07_SEGMENT_MAX;
    for (int i = 0; i < P07_SEGMENT_MAX; i++)
        segmentType[i] = courseProfile[i];

    seedCount = 0;
    // Each playing player gets a full copy of the course rows on his own lane: 193 seeds for one
    // player, 386 for two, well inside P07_OBJECT_MAX.
    for (int p = 0; p < 2; p++) {
        if (!Plays(p))
            continue;
        for (int k = 0; k < P07_COURSE_ROWS; k++) {
            seeds[seedCount].type = Objset_type[k];
            seeds[seedCount].x = P07_LANE_X[p];
            seeds[seedCount].z = Objset_z[k];
            seedCount++;
        }
    }

    // At most two P07_STAND seeds become P07_STAND2, each when its draw gives 100. A changed seed
    // no longer matches, so it is not counted twice. After ten passes the build goes on with
    // however many were found, possibly none.
    int changed = 0;
    for (int pass = 0; pass < 10 && changed < 2; pass++) {
        for (int k = 0; k < seedCount && changed < 2; k++) {
            if (seeds[k].type == P07_STAND && KfRandomI(101) == 100) {
                seeds[k].type = P07_STAND2;
                changed++;
            }
        }
    }

    int moving = 0;
    for (int k = 0; k < seedCount; k++) {
        // Moving obstacles share the eight slots in turn: the ninth one, with moving at 8, gets
        // slot entry 0 again. The count goes up only after the object is made, because the
        // constructor wants the number of moving obstacles before it.
        const int slot = objectSoundSlots[moving % P07_OBJECT_SLOTS];
        C_p07_obj* o = new C_p07_obj(&seeds[k], k, moving, slot);
        o->position.y = calc_y(o->position.z) + (o->type == P07_ITEM ? 10.0f : 0.0f);
        if (o->type == P07_MOVING)
            moving++;
        objects[k] = o;
    }

    // The trail is filled with the starting point so the camera does not swing in from stale
    // positions. camera_control then derives the first position and target from it.
    const KfVectorNNGL g = P07Vec(-95.0f, calc_y(courseZ) + 20.0f, courseZ);
    for (int i = 0; i < P07_TRAIL_USED; i++)
        cameraTrail[i] = g;
    trailSlot = 0;
    camera_control();

    gaugeSteps = PedalTargetCount(Rate());
}

// ---------------------------------------------------------------------------
// The play frame

void CPedalGame07::Update()
{
    const float s = P07Scale();
    // The speed is settled first, so the course point and the runners below move by the same
    // amount this frame. The phase, camera and object checks then see the new courseZ.
    scrollspeed_control();
    courseZ += scrollSpeed * s;
    skyZ += -1.155f * s;
    obj_manage(true);
    phase_control();
    camera_control();
    boss_control();
    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (!Plays(p) || !r)
            continue;
        // Runners take the scroll speed as it is, which keeps them level with courseZ. Only their
        // x speed is their own.
        r->speed.z = scrollSpeed;
        r->position.x += r->speed.x * s;
        r->position.y += r->speed.y * s;
        r->position.z += r->speed.z * s;
        // The height is read at position.z plus backZ, the same sum at which Draw shows the
        // runner, so the feet stay on the slope.
        r->position.y = calc_y(r->position.z + r->backZ);
        r->Player_state_control(scrollSpeed);
    }
    for (int i = 0; i < seedCount; i++) {
        C_p07_obj* o = objects[i];
        // The course runs toward -z, so the first distance reaches ahead of the runners and the
        // second behind them. With courseZ at -1000 the window is -1400 to -200. Objects outside
        // it stand still.
        if (!o || !InWindow(o->position.z, 400.0f, 800.0f))
            continue;
        o->position.x += o->speed.x * s;
        o->position.y += o->speed.y * s;
        o->position.z += o->speed.z * s;
        if (o->type == P07_ITEM)
            o->rotation.y = static_cast<int32_t>(static_cast<float>(o->rotation.y) + 300.0f * s) & 0xffff;
        o->position.y = calc_y(o->position.z) + (o->type == P07_ITEM ? 10.0f : 0.0f);
    }
    Player_input();
    player_effect_control();
}

void CPedalGame07::scrollspeed_control()
{
    const float s = P07Scale();
    // Worked out anew each frame: one caught runner is enough to hold the course for both players.
    holdFlag = 0;
    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (Plays(p) && r && r->state == P07_CAUGHT)
            holdFlag = 1;
    }
    if (!holdFlag) {
        // Speeds up by 0.05 per step, so a start from 0 takes about 21 steps at scale 1. A small
        // overshoot past -1.05 is set back on the next frame, as is any faster speed left from a
        // hold.
        if (scrollSpeed > -1.05f)
            scrollSpeed -= 0.05f * s;
        else
            scrollSpeed = -1.05f;
        return;
    }
    // Every playing player's press pushes the course on, whether or not that runner is the one
    // caught. The 0.2 is per press and so is not scaled by the frame time.
    for (int p = 0; p < 2; p++) {
        if (Plays(p) && PedalPress(p)) {
            scrollSpeed -= 0.2f;
            PedalSeStart(-1, P07_SE_PUSH);
        }
    }
    // The push fades by 0.01 per step, but the course never gets slower than -0.06. From -0.06 one
    // press gives -0.26, which is -0.25 after this line and is back at -0.06 about 19 steps later
    // at scale 1.
    scrollSpeed = std::fmin(scrollSpeed + 0.01f * s, -0.06f);
}

void CPedalGame07::phase_control()
{
    C_p07_empress* e = empress;
    if (subPhase == 0 && courseZ < -1600.0f) {
        if (e && !e->active) {
            e->active = 1;
            // Minus 100 puts her ahead of the runners, since they travel toward -z. The return in
            // sub-phase 4 uses plus 100 and so starts behind them.
            e->position = P07Vec(-95.0f, 0.0f, courseZ - 100.0f);
            e->motionSpeed = 1.0f;
            e->attackTimer = 140;
        }
        ChangePhase();
        PedalSeStart(-1, P07_SE_ARRIVE);
        PedalSeStart(bossSoundSlot, P07_SE_BOSS_LOOP);
        PedalSeStart(-1, P07_SE_AHEAD);
    }
    if (subPhase == 2) {
        if (courseZ < -2600.0f) {
            if (e && e->active)
                e->active = 0;
            ChangePhase();
            PedalSeStart(-1, P07_SE_LEAVE);
            P07StopSlot(bossSoundSlot);
        }
        // lateCue is a one-shot flag on the empress: the sound plays once and the flag is taken
        // down here.
        if (e && e->lateCue) {
            PedalSeStart(-1, P07_SE_LATE_AHEAD);
            e->lateCue = 0;
        }
    }
    if (subPhase == 4) {
        // The sub-phase does not change in this branch, so her active flag is what keeps the
        // arrival from repeating on each frame past -3030.
        if (courseZ < -3030.0f && e && !e->active) {
            e->active = 1;
            e->position = P07Vec(-95.0f, 0.0f, courseZ + 100.0f);
            e->motionSpeed = 1.0f;
            e->attackTimer = 200;
            PedalSeStart(-1, P07_SE_ARRIVE);
            PedalSeStart(bossSoundSlot, P07_SE_BOSS_LOOP);
            PedalSeStart(-1, P07_SE_BEHIND);
        }
        if (e && e->lateCue) {
            PedalSeStart(-1, P07_SE_LATE_BEHIND);
            e->lateCue = 0;
        }
    }
}

void CPedalGame07::camera_control()
{
    static const float kShake[5][3] = {{0, 0, 0}, {0, 1, -1}, {0, -2, 2}, {0, 3, -3}, {0, -4, 4}};
    const float s = P07Scale();
    // Only the row index is limited to 4. A larger shake count keeps the strongest row until it
    // has run down.
    const int k = shake < 0 ? 0 : shake > 4 ? 4 : shake;
    const float* off = kShake[k];

    const KfVectorNNGL g = P07Vec(-95.0f, calc_y(courseZ) + 20.0f, courseZ);
    // The trail moves by whole steps of frame time, so it covers the same distance at any frame
    // rate. Below scale 1 nothing is written and the camera base stays at the oldest entry.
    const int d = s < 1.0f ? 0 : static_cast<int>(s);
    if (trailSlot < 0 || trailSlot >= P07_TRAIL_USED)
        trailSlot = 0;
    // The slot before trailSlot holds the newest point; trailSlot itself holds the oldest, which
    // is the next to be overwritten.
    const KfVectorNNGL last = cameraTrail[trailSlot == 0 ? P07_TRAIL_USED - 1 : trailSlot - 1];
    KfVectorNNGL base = cameraTrail[trailSlot];
    for (int i = 1; i <= d; i++) {
        // The old entry is read before it is replaced, so base is the course point of 40 steps
        // ago. At full speed that is 40 times 1.05, or 42 units behind. With d at 2, the two
        // entries written lie at one half and at the whole of the way to the current point.
        base = cameraTrail[trailSlot];
        const float t = static_cast<float>(i) / static_cast<float>(d);
        cameraTrail[trailSlot] =
            P07Vec(last.x + (g.x - last.x) * t, last.y + (g.y - last.y) * t, last.z + (g.z - last.z) * t);
        trailSlot = (trailSlot + 1) % P07_TRAIL_USED;
    }

    // The position follows the delayed point and the target the current one, so the camera lags on
    // slopes while still looking at the runners.
    cameraPosition = P07Vec(base.x + off[0], base.y + 90.0f + cameraRise + off[1],
                            base.z + 30.0f - cameraPull + off[2] - 10.0f);
    cameraTarget = P07Vec(g.x + off[0], g.y + off[1], g.z + cameraLook + off[2] - 10.0f);

    const float left = static_cast<float>(shake);
    // With scale 1 the count runs 4, 3, 2, 1, 0 and the offsets change sign each frame. The
    // fraction is cut off, so at scale 1.5 it runs 4, 2, 0.
    shake = left > s ? static_cast<int>(left - s) : 0;
}

float CPedalGame07::calc_y(float z) const
{
    // At z -500 this gives segment 1. The test for z above 0 below is needed because small
    // positive values also truncate to segment 0.
    const int d = static_cast<int>(z / -320.0f);
    // Past either end of the course it is flat.
    if (z > 0.0f || d < 0 || d >= P07_SEGMENT_MAX || d >= segmentCount)
        return 0.0f;
    // Position within the segment, from 0 down to just above -320. For z -500 it is -180.
    const float c = z - static_cast<float>(d) * -320.0f;
    switch (segmentType[d]) {
    case 0:
        if (c > -160.0f)
            return 0.0f;
        if (c < -265.0f)
            return 42.0f;
        // The climb spans 105 units, from -160 to -265. At -180 it gives 20 / 105 * 42, a height
        // of 8.
        return (-c - 160.0f) / 105.0f * 42.0f;
    case 1:
        if (c > -58.0f)
            return 42.0f;
        if (c < -163.0f)
            return 0.0f;
        // Mirror of the climb, from 42 at -58 down to 0 at -163.
        return 42.0f - (-c - 58.0f) / 105.0f * 42.0f;
    default:
        return 0.0f;
    }
}

// ---------------------------------------------------------------------------
// Drawing

namespace {

void drawAt(HyObject3D* o, float x, float y, float z, int yaw = 0, float size = 1.0f)
{
    if (!o)
        return;
    const KfVectorNNGL at = P07Vec(x, y, z);
    KfRotationNNGL r;
    r.Set(0, yaw, 0);
    r.reserved = 0;
    const KfVectorNNGL scl = P07Vec(size, size, size);
    o->Draw(&at, &r, &scl);
}

}  // namespace

void CPedalGame07::CountDownSafeTime()
{
    const float s = P07Scale();
    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (!Plays(p) || !r)
            continue;
        // The last subtraction may end a little below 0; the next call sets it to exactly 0.
        if (r->safeTime > 0.0f)
            r->safeTime -= s;
        else
            r->safeTime = 0.0f;
    }
}

void CPedalGame07::Draw()
{
    if (phase < MG_RETRYBONUS || phase > MG_CLOSE)
        return;
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr;
    if (!env) {
        // The runners' protection runs out with the drawing, drawn or not.
        if (phase == MG_LOOP)
            CountDownSafeTime();
        return;
    }
    env->_stackAttribute();
    HyAttribute* attr = env->GetCurrentAttribute();
    if (attr)
        attr->m_depthWriteOff[0] = attr->m_depthWriteOff[1] = attr->m_depthWriteOff[2] = 0;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env->SetCurrentMatrix(&unit);
    // The camera is only driven in these two phases; in the others it keeps whatever it was given
    // before.
    if ((phase == MG_READY || phase == MG_LOOP) && env->m_camera) {
        env->m_camera->SetPosition(&cameraPosition);
        env->m_camera->SetTarget(&cameraTarget);
        env->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
    }
    // Before and after play only two flat segments are drawn, at z 0 and -320, with no actors.
    if (phase != MG_LOOP) {
        // The start scenery alone.
        for (int index : {9, 10}) {
            HyObject3D* o = PedalGetObject3D(B, index);
            drawAt(o, 0.0f, 0.0f, 0.0f);
            drawAt(o, 0.0f, 0.0f, -320.0f);
        }
        return;
    }

    // The lights are set up again on every play frame because drawing a trunk selects the effect
    // light. The two parallel lights must come after the reset.
    P07Calls().initLight();
    PedalSetParallelLight(0, 0, 1.6f, 1.8f, 1.8f, 0.1f, 0.1f, -1.0f);
    PedalSetParallelLight(0, 1, 0.4f, 0.7f, 0.4f, -0.1f, -0.1f, 1.0f);

    for (int p = 0; p < 2; p++) {
        C_p07_player* r = Runner(p);
        if (!Plays(p) || !r)
            continue;
        // While safe time runs, the runner is hidden for two of every five counts: 9 and 8 hide
        // him, 7, 6 and 5 show him. At 0 the remainder is 0 and he stays visible.
        const int blink = static_cast<int>(r->safeTime) % 5;
        if (blink != 3 && blink != 4) {
            r->ShowFrame();
            const float z = r->position.z + r->backZ;
            drawAt(r->model, r->position.x, r->position.y, z);
            // Raised by 0.1 so that it does not lie in the same plane as the ground.
            drawAt(r->subModel, r->position.x, r->position.y + 0.1f, z);
        }
    }
    // Runs after the runners are drawn, so the blink above uses this frame's value before it
    // drops.
    CountDownSafeTime();

    HyObject3D* shadow = PedalGetObject3D(B, 16);
    HyObject3D* second = PedalGetObject3D(B, 1);
    for (int i = 0; i < seedCount; i++) {
        C_p07_obj* o = objects[i];
        // The window is tighter than the one in Update: objects are dropped 100 units behind the
        // runners but go on moving up to 800 behind.
        if (!o || !o->visible || !InWindow(o->position.z, 400.0f, 100.0f) || !o->model)
            continue;
        o->ShowFrame();
        o->model->Draw(&o->position, &o->rotation, &o->scale);
        if (o->type == P07_MOVING)
            drawAt(shadow, o->position.x, o->position.y, o->position.z);
        if (o->type == P07_STAND2)
            drawAt(second, o->position.x, o->position.y, o->position.z);
    }

    if (empress)
        empress->Draw();

    // The scenery one step behind in the draw order, for this pass only.
    attr = env->GetCurrentAttribute();
    // The priority is read before the change so that the same value can be put back after bg_draw;
    // without that, later drawing would inherit the lowered one.
    const int16_t priority = attr ? attr->m_sortPriority : 0;
    if (attr) {
        env->_stackAttribute();
        attr = env->GetCurrentAttribute();
        attr->m_sortPriority = static_cast<int16_t>(priority - 1);
    }
    bg_draw();
    if (attr) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_sortPriority = priority;
    }
}

void CPedalGame07::bg_draw()
{
    for (int i = 0; i < segmentCount && i < P07_SEGMENT_MAX; i++) {
        const float z = -320.0f * static_cast<float>(i);
        // The origin of a segment is its near end and it extends 320 further toward -z. With
        // courseZ at -1000 segments 1 to 4 pass, with origins from -320 to -1280.
        if (!InWindow(z, 400.0f, 800.0f))
            continue;
        // Type 1 segments draw nothing of their own.
        if (segmentType[i] == 0) {
            drawAt(PedalGetObject3D(B, 7), 0.0f, 0.0f, z);
            drawAt(PedalGetObject3D(B, 8), 0.0f, 0.0f, z);
        } else if (segmentType[i] == 2) {
            drawAt(PedalGetObject3D(B, 9), 0.0f, 0.0f, z);
            drawAt(PedalGetObject3D(B, 10), 0.0f, 0.0f, z);
        }
    }
    // Three backdrop pieces, 214.03 apart, move with skyZ. Update shifts it by 1.155 per step
    // whatever the scroll speed, so the backdrop keeps moving while the course is held.
    drawAt(PedalGetObject3D(B, 11), 0.0f, 0.0f, skyZ);
    drawAt(PedalGetObject3D(B, 12), 0.0f, 0.0f, skyZ - 214.03f);
    drawAt(PedalGetObject3D(B, 13), 0.0f, 0.0f, skyZ - 428.06f);
}

// ---------------------------------------------------------------------------
// Registration

namespace {

CMiniGame* newPedalGame07(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame07(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame07_InstallHooks()
{
    // Takes effect for tasks created afterwards, so it has to run before mini game 19 is started.
    MiniGame_SetFactory(PEDALGAME07_GAME_NO, newPedalGame07);
}
