/*
 * Runs a side-scrolling flying game for one or two players. PhaseMain picks the work by phase:
 * Init builds the figures and the course, PlaySetUp starts the effects once, and Update then leads
 * to playFrame or endFrame. A play frame has a fixed order: lightning, camera, scroll, pedal
 * input, figure movement, then object contact, so each step reads what the earlier ones have just
 * written. Figures, camera and objects are placed in course coordinates, and scrollX ties the view
 * to the course. Init must run first, because the gauge rates, figures and objects come from it.
 */
#include "game/pedalgames/flying06/pedal_game06.h"

#include <cmath>
#include <cstdlib>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

using namespace pedal06;

namespace {

constexpr int B = PEDALGAME06_BANK;

float Scale()
{
    return FrameRateMgr_GetScale();
}

KfVectorNNGL vec(float x, float y, float z)
{
    KfVectorNNGL v;
    v.Set(x, y, z);
    v.w = 1.0f;
    return v;
}

// The game's effects: layer 5, turned (0, 0x8000, 0), package flag 1.
void startFx(int id, int bank, int effect, int resource, float x, float y, float z, float scale)
{
    PedalCreateEffect(id, bank, effect, resource, 5, x, y, z, 1);
    // A scale of zero or less leaves the size the effect was created with; the course effects use
    // this.
    if (scale > 0.0f)
        PedalSetEffectScl(id, vec(scale, scale, scale));
}

void makeLayerCurrent()
{
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
}

// Moves `value` towards `aim` by `step` and lands on it when within reach.
float follow(float value, float aim, float step)
{
    // Testing against aim plus or minus step, not aim itself, stops the value from overshooting
    // and swinging to and fro: 0.0 towards 0.3 by 0.5 gives 0.3, not 0.5.
    if (value > aim + step)
        return value - step;
    if (value < aim - step)
        return value + step;
    return aim;
}

void setLights(float r0, float g0, float b0, float r1, float g1, float b1)
{
    PedalSetParallelLight(0, 0, r0, g0, b0, 1.0f, 0.4f, 0.2f);
    PedalSetParallelLight(0, 1, r1, g1, b1, -1.0f, 0.3f, 0.3f);
}

}  // namespace

const float CPedalGame06::kRateBoth[16] = {
    1.0f / 70,  1.0f / 80,  1.0f / 80,  1.0f / 90,  1.0f / 90,  1.0f / 100, 1.0f / 110, 1.0f / 120,
    1.0f / 130, 1.0f / 140, 1.0f / 150, 1.0f / 160, 1.0f / 170, 1.0f / 180, 1.0f / 190, 1.0f / 200,
};
const float CPedalGame06::kRateOne[16] = {
    1.0f / 100, 1.0f / 110, 1.0f / 110, 1.0f / 120, 1.0f / 120, 1.0f / 130, 1.0f / 130, 1.0f / 140,
    1.0f / 160, 1.0f / 180, 1.0f / 200, 1.0f / 220, 1.0f / 240, 1.0f / 260, 1.0f / 280, 1.0f / 300,
};

int CPedalGame06::state_temp = Cplayer::ST_LOSS;

// The pointers start null because the destructor deletes whatever they hold, even if Init never
// ran.
CPedalGame06::CPedalGame06(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), flyObjects{}, player1(nullptr), player2(nullptr),
      cameraState(0), groundPointCount(0), skyPointCount(0), player1Plays(0), player2Plays(0), playSetUp(0),
      flashTimer(0), frameCount(0), cameraX(-10.0f), cameraY(0.0f), cameraZ(50.0f), cameraHeight(0.0f),
      cameraZoom(0.0f), scrollX(-400.0f), gaugeRate{}
{
    cameraPosition = vec(0.0f, 0.0f, 0.0f);
    cameraTarget = vec(0.0f, 0.0f, 0.0f);
}

CPedalGame06::~CPedalGame06()
{
    Clear();
}

float CPedalGame06::Rate() const
{
    // A level outside 0 to 15 uses entry 0 instead of reading past the table.
    const int lv = level < 0 || level > 15 ? 0 : level;
    return gaugeRate[lv];
}

// After freeObjects the play flags stay set but the pointers are null, so the result is still null
// and callers need just one check.
Cplayer* CPedalGame06::Figure(int p) const
{
    if (p == 0)
        return player1Plays ? player1 : nullptr;
    return player2Plays ? player2 : nullptr;
}

float CPedalGame06::LightLevel(int countdown)
{
    // The countdown starts at up to 30 and can stand below 0 for a frame;
    // both read the plain level.
    if (countdown < 0 || countdown >= 30)
        return 1.0f;
    // With no lightning running the countdown is 0, so the resting level is light_value[0], not
    // the plain 1.0 above.
    return light_value[countdown];
}

// The result is true in every phase, so CPedalGameFrame::Main goes on to the base Main after it.
bool CPedalGame06::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        Init();
        break;
    case MG_RULE:
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // Two phases share this case, and the flag keeps the second from starting the effects
        // again. Init clears it for a restart.
        if (!playSetUp)
            PlaySetUp();
        Update();
        break;
    case MG_LOOP:
        Update();
        // Runs after Update so that the lights use the lightning countdown of this same frame.
        phase_control();
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        Update();
        break;
    }
    return true;
}

void CPedalGame06::Init()
{
    // A restart after a join builds everything anew.
    freeObjects();
    // The rates must be in place before Rate is first called, at the end of Init for gaugeSteps
    // and later in PlaySetUp.
    const float* rates = playerMode == 2 ? kRateBoth : kRateOne;
    for (int i = 0; i < 16; i++)
        gaugeRate[i] = rates[i];
    frameCount = 0;
    InitCombo();
    playSetUp = 0;
    setLights(1.0f, 1.2f, 1.2f, 0.6f, 0.8f, 0.6f);
    player1Plays = playerMode == 0 || playerMode == 2 ? 1 : 0;
    player2Plays = playerMode == 1 || playerMode == 2 ? 1 : 0;
    cameraHeight = cameraZoom = 0.0f;
    cameraState = 0;
    flashTimer = 0;
    CFlyobj::count = 0;
    scrollX = -400.0f;
    cameraX = -10.0f;
    cameraY = 0.0f;
    cameraZ = 50.0f;
    if (player1Plays) {
        player1 = new Cplayer();
        // Starts 20 units behind scrollX with the scroll's own speed, so the figure keeps pace
        // with the camera instead of crossing the screen.
        player1->x = -420.0f;
        player1->y = -50.0f;
        player1->speedX = PEDALGAME06_SCROLL;
        player1->speedY = 0.0f;
        player1->LoadModels(0);
    }
    if (player2Plays) {
        player2 = new Cplayer();
        // With two players the second figure starts 15 units ahead of the first; alone it takes
        // the first one's place.
        player2->x = player1Plays ? -405.0f : -420.0f;
        player2->y = -50.0f;
        player2->speedX = PEDALGAME06_SCROLL;
        player2->speedY = 0.0f;
        player2->LoadModels(1);
    }
    BuildCourse();
    gaugeSteps = PedalTargetCount(Rate());
}

void CPedalGame06::PlaySetUp()
{
    playSetUp = 1;
    init_target_value(PedalTargetCountD(Rate()));
    startFx(FLY_FX_COURSE, B, 2, 21, 0.0f, 0.0f, 0.0f, 0.0f);
    startFx(FLY_FX_COURSE, B, 2, 21, 0.0f, -150.0f, 0.0f, 0.0f);
    for (int p = 0; p < 2; p++) {
        const Cplayer* f = Figure(p);
        if (!f)
            continue;
        startFx(p ? FLY_FX_AURA2 : FLY_FX_AURA1, B, p ? 13 : 12, p ? 32 : 31, f->x, f->y, 0.0f, 3.0f);
        startFx(p ? FLY_FX_SECOND2 : FLY_FX_SECOND1, B, p ? 6 : 5, p ? 25 : 24, f->x, f->y, 0.0f, 1.0f);
    }
}

// Phases outside both ranges advance only the frame count.
void CPedalGame06::Update()
{
    frameCount++;
    if (phase >= MG_RETRYBONUS && phase <= MG_LOOP)
        playFrame();
    else if (phase >= MG_SUCCESS && phase <= MG_CLOSE)
        endFrame();
}

// Position and target share x and y, so the view looks straight along z. On the first play frame x
// is -10 - 300 - 400 = -710, ten units ahead of the figure's x + backX of -720.
void CPedalGame06::aimCamera(float e)
{
    const float x = cameraX + e + scrollX;
    const float y = cameraY + cameraHeight;
    cameraPosition = vec(x, y, cameraZ + cameraZoom);
    cameraTarget = vec(x, y, 0.0f);
}

// Position comes first, then the motion state, then the effects, so that the effects sit where the
// figure now is and not one frame behind. Player_range comes last and tests the moved figure.
void CPedalGame06::moveFigure(int p, bool effects)
{
    Cplayer* f = Figure(p);
    if (!f)
        return;
    const float s = Scale();
    f->x += f->speedX * s;
    f->y += f->speedY * s;
    f->Player_state_control();
    const int aura = p ? FLY_FX_AURA2 : FLY_FX_AURA1;
    const int second = p ? FLY_FX_SECOND2 : FLY_FX_SECOND1;
    if (effects) {
        PedalSetEffectPos(aura, vec(f->x + f->backX + 2.0f, f->y + 10.0f, 0.0f));
        PedalSetEffectPos(second, vec(f->x + f->backX, f->y, 0.0f));
    } else {
        PedalKillEffect(aura);
        PedalKillEffect(second);
    }
    f->Player_range(p ? FLY_FX_CRASH2 : FLY_FX_CRASH1);
}

void CPedalGame06::playFrame()
{
    const float s = Scale();
    makeLayerCurrent();
    // Lightning.
    if (flashTimer > 0) {
        // The cast drops fractions. A scale above 1 can step past zero: 1 minus 2 leaves -1, which
        // the branch below brings back to 0 on the next frame.
        flashTimer = static_cast<int>(static_cast<float>(flashTimer) - s);
        if (flashTimer == 0)
            PedalSeStart(-1, FLY_SE_THUNDER);
    } else if (flashTimer < 0) {
        flashTimer = 0;
    }
    // The draw is made on each play frame, even while a countdown runs, so a hit then starts it
    // over.
    if (KfRandomI(201) == 0)
        flashTimer = 5 + static_cast<int>(KfRandomI(26));

    cameraHeight = get_camera_yz_offsit();
    // Player 1 leads the camera whenever both play; the other figure's backX has no effect on it.
    const Cplayer* lead = player1Plays ? player1 : player2;
    const float e = lead ? lead->backX : 0.0f;
    switch (cameraState) {
    // Follows the leading figure at the starting distance until its offset has shrunk to less than
    // 80.
    case 0:
        if (e > -80.0f)
            cameraState = 1;
        aimCamera(e);
        break;
    // Eases towards the resting view at (29, 0, 140) while still following the offset. At scale 1,
    // x needs 39 frames from -10 and z needs 45 from 50.
    case 1:
        cameraX = cameraX < 29.0f - s ? cameraX + s : 29.0f;
        cameraY = cameraY < -0.5f * s ? cameraY + 0.5f * s : 0.0f;
        cameraZ = cameraZ < 140.0f - 2.0f * s ? cameraZ + 2.0f * s : 140.0f;
        // An exact comparison, so the camera settles only once backX is precisely zero.
        if (e == 0.0f)
            cameraState = 2;
        aimCamera(e);
        break;
    // The offset is no longer followed, so a knocked-back figure leaves the view instead of
    // dragging the camera along.
    default:
        aimCamera(0.0f);
        break;
    }
    scrollX += PEDALGAME06_SCROLL * s;
    // Input precedes movement, so a change of speed already counts in this frame's step.
    Player_input();
    for (int p = 0; p < 2; p++)
        moveFigure(p, true);
    flyobj_manage();
}

void CPedalGame06::endFrame()
{
    if (phase == MG_SUCCESS)
        state_temp = Cplayer::ST_WIN;
    else if (phase == MG_FAILED)
        state_temp = Cplayer::ST_LOSS;
    // The state comparison limits the state change and the win sound to the entry; without it the
    // motion would restart on every frame.
    for (int p = 0; p < 2; p++) {
        Cplayer* f = Figure(p);
        if (!f || f->state == state_temp)
            continue;
        f->SetState(state_temp);
        if (phase == MG_SUCCESS)
            PedalSeStart(-1, p ? FLY_SE_WIN2 : FLY_SE_WIN1);
    }
    makeLayerCurrent();
    PedalSetParallelLight(0, 0, 1.0f, 1.2f, 1.2f, 1.0f, 0.4f, 0.2f);
    cameraHeight = get_camera_yz_offsit();
    scrollX += PEDALGAME06_SCROLL * Scale();
    // Drifts back to the starting offset by 1 per frame whatever the scale, which takes 39 frames
    // from 29. The clamp below catches fractions, such as -9.5 going to -10.5.
    if (cameraX > -10.0f)
        cameraX -= 1.0f;
    if (cameraX < -10.0f)
        cameraX = -10.0f;
    aimCamera(0.0f);
    for (int p = 0; p < 2; p++)
        moveFigure(p, !succeeded);
    // Takes the objects out of play on the first end frame; later frames find them inactive and
    // skip them.
    for (int i = 0; i < CFlyobj::count; i++) {
        CFlyobj* o = flyObjects[i];
        if (!o || !o->active)
            continue;
        o->active = 0;
        if (o->type == CFlyobj::HAZARD && o->effectOn) {
            PedalKillEffect(o->effectId);
            o->effectOn = 0;
        }
    }
}

void CPedalGame06::Player_input()
{
    const float s = Scale();
    // At scale 1, fifty steps add up to 0.868, the forward speed, so a figure held that long from
    // level flight climbs as fast as it advances.
    const double step = PEDALGAME06_CLIMB * static_cast<double>(s);
    for (int p = 0; p < 2; p++) {
        Cplayer* f = Figure(p);
        if (!f || f->steer != 1)
            continue;
        // Holding the pedal drives the speed, while the sound needs a fresh press and so doesn't
        // repeat on each held frame.
        if (PedalHeld(p)) {
            if (PedalPress(p))
                PedalSeStart(-1, FLY_SE_PEDAL);
            f->speedY = static_cast<float>(f->speedY + step);
            // The sign is tested after the first step. From -0.05 the three steps end at 0.00208,
            // while -0.01 has already reached 0.00736 after one and gets no more.
            if (f->speedY < 0.0f) {
                // A falling figure recovers three times as fast.
                f->speedY = static_cast<float>(f->speedY + step);
                f->speedY = static_cast<float>(f->speedY + step);
            }
            if (f->state != Cplayer::ST_FLY && f->state != Cplayer::ST_CLIMB)
                f->SetState(Cplayer::ST_CLIMB, 12.0f);
        } else {
            f->speedY = static_cast<float>(f->speedY - step);
            if (f->state != Cplayer::ST_GLIDE && f->state != Cplayer::ST_SINK)
                f->SetState(Cplayer::ST_SINK);
        }
    }
}

// Small items return before effectOn is set, as they have no effect to kill later.
void CPedalGame06::startObjectEffect(CFlyobj& o)
{
    switch (o.type) {
    case CFlyobj::HAZARD:
        startFx(o.effectId, B, 15, 34, o.x, o.y, 0.0f, 3.0f);
        break;
    case CFlyobj::BIG:
        startFx(o.effectId, B, 11, 30, o.x, o.y, 0.0f, 2.0f);
        break;
    case CFlyobj::HEART:
        startFx(o.effectId, PEDALGAME06_HEART_BANK, 4, 20, o.x, o.y, 0.0f, 2.0f);
        break;
    default:
        return;
    }
    o.effectOn = 1;
}

// Casting to int before comparing still means a distance strictly below the limit: a small item is
// touched within 3 units across and 6 up or down, other types within 5 and 8.
void CPedalGame06::touch(CFlyobj& o, const KfVectorNNGL& pos)
{
    const float rate = Rate();
    const int a = o.type == CFlyobj::SMALL ? 3 : 5;
    const int b = o.type == CFlyobj::SMALL ? 6 : 8;
    // Player 1 is tested first and so gets an item both figures reach. A hazard stays active and
    // can hit both in one frame.
    for (int p = 0; p < 2 && o.active; p++) {
        Cplayer* f = Figure(p);
        if (!f || f->safeTime > 0)
            continue;
        f->safeTime = 0;
        if (f->steer != 1 || std::abs(static_cast<int>(f->x - o.x)) >= a ||
            std::abs(static_cast<int>(f->y - o.y)) >= b)
            continue;
        KfVectorNNGL at = pos;
        const signed char sp = static_cast<signed char>(p);
        switch (o.type) {
        case CFlyobj::SMALL:
            IncSuccessGauge(sp, rate, &at, 1, 1, 0);
            Combo(sp);
            o.active = 0;
            break;
        case CFlyobj::BIG:
            // Worth ten small items: at a rate of 1/100 it adds a tenth.
            IncSuccessGauge(sp, 10.0f * rate, &at, 1, p ? 1 : 5, 0);
            Combo(sp);
            PedalKillEffect(o.effectId);
            o.effectOn = 0;
            PedalSeStart(-1, FLY_SE_BIG_ITEM);
            o.active = 0;
            break;
        case CFlyobj::HAZARD:
            // Without steering the figure ignores the pedal and, through the test above, touches
            // nothing more.
            f->steer = 0;
            if (f->state != Cplayer::ST_HAZARD) {
                const int crash = p ? FLY_FX_CRASH2 : FLY_FX_CRASH1;
                f->speedY = 0.0f;
                f->backX -= 4.5f;
                f->SetState(Cplayer::ST_HAZARD);
                // The crash effect has one id per player, so the old one is ended before the id is
                // used again.
                PedalKillEffect(crash);
                PedalCreateEffect(crash, B, 3, 22, 5, f->x + f->backX, f->y, 0.0f, 0);
                PedalSeStart(-1, FLY_SE_BOUNCE);
                PedalSeStart(-1, FLY_SE_CRASH);
                PedalSeStart(-1, p ? FLY_SE_HAZARD2 : FLY_SE_HAZARD1);
            }
            break;
        case CFlyobj::HEART:
            GetLifeBox(sp, &at);
            o.active = 0;
            PedalKillEffect(o.effectId);
            o.effectOn = 0;
            break;
        default:
            break;
        }
    }
}

void CPedalGame06::flyobj_manage()
{
    for (int p = 0; p < 2; p++) {
        const Cplayer* f = Figure(p);
        if (!f || f->steer != 0)
            continue;
        // A combo lasts only while the figure steers.
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    }
    const float s = Scale();
    for (int i = 0; i < CFlyobj::count; i++) {
        CFlyobj* o = flyObjects[i];
        if (!o || !o->active)
            continue;
        // Only objects near the view are handled: with scrollX at -400, those between -490 and
        // -260. Effect ids are reused along the course, so an object leaving this window must give
        // its effect up. It stays active, which lets objects further ahead come into play later.
        if (!(o->x > scrollX - 90.0f && o->x < scrollX + 140.0f)) {
            if (o->type != CFlyobj::SMALL && o->effectOn) {
                PedalKillEffect(o->effectId);
                o->effectOn = 0;
            }
            continue;
        }
        KfVectorNNGL pos = vec(o->x, o->y, 0.0f);
        touch(*o, pos);
        // An object just collected must stop here, or its effect would be started again below.
        if (!o->active)
            continue;
        if (o->type == CFlyobj::SMALL || o->type == CFlyobj::BIG) {
            o->spin += static_cast<int>(3000.0f * s);
            // 0x30000 is three full 16-bit turns. At scale 1 the 66th step reaches 198000 and sets
            // the spin back to 0.
            if (o->spin > 0x30000)
                o->spin = 0;
        }
        if (o->type != CFlyobj::SMALL && !o->effectOn)
            startObjectEffect(*o);
    }
}

// Updates cameraHeight and cameraZoom itself besides returning the height. Two figures at -10 and
// -40 give an aim of -25 and a zoom of 15, approached by half a unit per frame at scale 1. With no
// figure the aim is the current height, so the view stays put.
float CPedalGame06::get_camera_yz_offsit()
{
    const float s = 0.5f * Scale();
    const Cplayer* a = Figure(0);
    const Cplayer* b = Figure(1);
    float aim = cameraHeight;
    if (a && b) {
        aim = (a->y + b->y) * 0.5f;
        const float d = std::fabs(a->y - b->y) * 0.5f;
        cameraZoom = follow(cameraZoom, d, s);
    } else if (a || b) {
        aim = (a ? a : b)->y;
    }
    float h = follow(cameraHeight, aim, s);
    if (h < -40.0f)
        h = -40.0f;
    if (h > 0.0f)
        h = 0.0f;
    cameraHeight = h;
    return h;
}

// The lightning level multiplies only the first light; the second keeps a fixed colour for its
// sub-phase. Sub-phases other than 0, 2 and 4 leave the lights as last set.
void CPedalGame06::phase_control()
{
    const float l = LightLevel(flashTimer);
    if (subPhase == 0) {
        setLights(l, 1.2f * l, 1.2f * l, 0.6f, 0.8f, 0.6f);
        if (timeLeft < 600.0f)
            ChangePhase();
    }
    if (subPhase == 2) {
        setLights(0.8f * l, l, l, 0.4f, 0.6f, 0.4f);
        if (timeLeft < 400.0f) {
            ChangePhase();
            startFx(FLY_FX_COURSE, B, 14, 33, 0.0f, 0.0f, 0.0f, 0.0f);
        }
    }
    if (subPhase == 4)
        setLights(0.5f * l, 0.6f * l, 0.6f * l, 0.3f, 0.4f, 0.3f);
}

void CPedalGame06::freeObjects()
{
    // Going through the addresses of the members lets the loop null them, so a second call finds
    // nothing to delete.
    for (Cplayer** f : {&player1, &player2}) {
        if (*f) {
            (*f)->ReleaseModels();
            delete *f;
            *f = nullptr;
        }
    }
    // Every slot, so that no object outlives the game whatever the
    // class-wide count says.
    for (CFlyobj*& o : flyObjects) {
        delete o;
        o = nullptr;
    }
    CFlyobj::count = 0;
}

// Can run both in the clear phase and again from the destructor; the second time only the effects
// are left to kill.
void CPedalGame06::Clear()
{
    freeObjects();
    PedalKillAllEffects();
}

namespace {

// A plain function wraps the constructor, since C++ gives no pointer to a constructor for the
// factory to hold.
CMiniGame* newPedalGame06(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame06(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame06_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME06_GAME_NO, newPedalGame06);
}
