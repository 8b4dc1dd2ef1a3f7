// The river crossing's task work by phase: the set-up of the segment
// window, the ready phases that raise the camera, the play frame with its
// phase steps, hearts, combo breaks and scrolling, and the result scenes.
#include <algorithm>

#include "game/app/frame_rate_mgr.h"
#include "game/hud/game_ui.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/pedalgames/race10/race_stage.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"

namespace {

constexpr float kScrollSpeed = 4.0f;
// Upper limits for the camera's eye in the ready phases. An axis that reaches its limit stops
// there while the other goes on.
constexpr float kEyeTopY = 160.0f;
constexpr float kEyeTopZ = 200.0f;
constexpr float kEyeRise = 1.5f;
constexpr int kFxReadyEntry = 10;
constexpr int kFxReadyResource = 24;
constexpr int kFxSuccessEntry = 9;
constexpr int kFxSuccessResource = 23;
constexpr int kFxFailedEntry = 3;
constexpr int kFxFailedResource = 17;
constexpr int kPropBack = 3;
constexpr int kPropFront = 11;
constexpr int kPropRow = 6;

// Per-frame motions of the heroes: bank, first, jump, stand, drown and
// walk motions, jump speed and height.
void heroStep(CTovin* h)
{
    h->ExecAllMotion(RACE10_BANK, P10_MOTION_TOVIN_FIRST, P10_MOTION_TOVIN_JUMP, P10_MOTION_TOVIN_STAND,
                     P10_MOTION_TOVIN_DROWN, P10_MOTION_TOVIN_WALK, 1.8f, 15.0f);
}
void heroStep(CTovina* h)
{
    h->ExecAllMotion(RACE10_BANK, P10_MOTION_TOVINA_FIRST, P10_MOTION_TOVINA_JUMP, P10_MOTION_TOVINA_STAND,
                     P10_MOTION_TOVINA_DROWN, P10_MOTION_TOVINA_WALK, 1.8f, 15.0f);
}

KfVectorNNGL withX(const KfVectorNNGL& v, float x)
{
    KfVectorNNGL r = v;
    r.x = x;
    return r;
}

P10_Stage* newStage(float x, float depth, int segmentNumber, signed char mode)
{
    return new P10_Stage(150.0f, 150.0f, KfVectorPoint(x, 0.0f, 0.0f), depth, segmentNumber, mode);
}

// Works on the effect's current position, so repeated calls add up; z is kept.
void moveEffectBy(int id, float dx, float dy)
{
    KfVectorNNGL p = PedalGetEffectPos(id);
    p.x += dx;
    p.y += dy;
    PedalSetEffectPos(id, p);
}

}  // namespace

void CPedalGame10::Pre()
{
    // All three stages are recorded because a scroll can turn nextStage into curStage within the
    // frame, and PlayerMove then measures from that stage's own start position.
    for (SharedPointer<P10_Stage>* s : {&prevStage, &curStage, &nextStage})
        if (*s)
            (*s)->startPosition = (*s)->position;
    if (tovin)
        tovin->prevPosition = tovin->position;
    if (tovina)
        tovina->prevPosition = tovina->position;
}

bool CPedalGame10::PhaseMain()
{
    const float s = FrameRateMgr_GetScale();
    switch (phase) {
    case MG_INIT:
        camera = new CCameraCtrl();
        camera->restPos = KfVectorPoint(0.0f, 50.0f, 0.0f);
        camera->target = KfVectorPoint(0.0f, 0.0f, -20.0f);
        camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
        initiate(playerMode);
        InitCombo();
        gaugeSteps = heartTarget;
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // Done once, in whichever of the two phases comes first. The old ready effect is killed
        // before its id is used again.
        if (setupPending) {
            PedalKillEffect(PEDALGAME10_FX_READY);
            PedalCreateEffect(PEDALGAME10_FX_READY, RACE10_BANK, kFxReadyEntry, kFxReadyResource, ENV_LAYER_MAIN,
                              0.0f, 0.0f, 0.0f);
            init_target_value(heartTarget);
            setupPending = 0;
        }
        if (camera) {
            // From the set-up at y 50 and z 0, with a frame scale of 1, y reaches 160 in 74 frames
            // and z reaches 200 in 134, so the last part of the move is along z alone.
            camera->restPos.y = std::min(kEyeTopY, camera->restPos.y + kEyeRise * s);
            camera->restPos.z = std::min(kEyeTopZ, camera->restPos.z + kEyeRise * s);
        }
        if (curStage)
            curStage->AllLogic();
        if (tovin)
            heroStep(tovin.Get());
        if (tovina)
            heroStep(tovina.Get());
        break;
    case MG_LOOP:
        PlayFrame();
        break;
    case MG_SUCCESS:
    case MG_FAILED:
    case MG_RESULT:
        // Draw does not run the camera control in these phases, so the up vector is set directly
        // on the layer's camera in every frame.
        if (g_EnvMgr)
            if (HyEnv* env = g_EnvMgr->GetEnv(ENV_LAYER_MAIN))
                if (env->GetSpkEnv() && env->GetSpkEnv()->camera)
                    env->GetSpkEnv()->camera->SetUpVector(0.0f, 1.0f, 0.0f);
        break;
    case MG_CLEAR:
        Clear();
        ParamReset();
        break;
    default:
        break;
    }
    // MG_RETRYBONUS leaves the request pending; the sound waits for MG_READY or MG_LOOP and then
    // plays once.
    if ((phase == MG_READY || phase == MG_LOOP) && startSePending) {
        PedalSeStart(-1, PEDALGAME10_SE_START, 1.0f);
        startSePending = 0;
    }
    return true;
}

// Builds a window of three segments one stage length apart, with the current one at x 0.
// Player_init comes before the stages because they are handed tovin and tovina. Hearts_init is
// called here for the current segment; later segments get their call when the scroll settles.
void CPedalGame10::initiate(signed char mode)
{
    PedalSetParallelLight(0, 0, 2.0f, 2.0f, 2.0f, 0.0f, 1000.0f, 0.0f);
    if (pLightMgr) {
        KfVectorNNGL at = KfVectorPoint(0.0f, 200.0f, 200.0f);
        pLightMgr->SetPointLight(0, 1, 1.0f, 1.0f, 1.0f, &at, 1.0f, 300.0f, 1, 0.0f);
    }
    Player_init(mode);
    GetACROdata();
    CreateCSE();
    const float L = stageLength;
    prevStage = newStage(-L, 0.0f, 0, mode);
    curStage = newStage(0.0f, -60.0f, 0, mode);
    curStage->GetPlayer(tovin, tovina);
    curStage->Hearts_init(150.0f, 150.0f, 0, mode, 0);
    nextStage = newStage(L, 0.0f, 1, mode);
    nextStage->GetPlayer(tovin, tovina);
}

// The order within the frame matters: stage logic or scrolling first, then the hero steps, then
// collision, then the points and combo breaks left in the current stage, and last the effects that
// follow the heroes.
void CPedalGame10::PlayFrame()
{
    // Phase steps once segment 3 and then segment 5 is the current one.
    if (stageNo >= phaseChangeStage[0] + 2 && phaseChanges == 0) {
        ChangePhase();
        phaseChanges = 1;
    } else if (stageNo >= phaseChangeStage[1] + 2 && phaseChanges < 2) {
        ChangePhase();
        phaseChanges++;
    }

    if (curStage->farBank)
        stageChange[PEDALGAME10_SCROLL_REQUEST] = 1;
    // The flag is copied once per frame, so a request cleared when the scroll settles does not
    // change it until the next frame.
    stageChange[PEDALGAME10_SCROLLING] = stageChange[PEDALGAME10_SCROLL_REQUEST];

    if (!IsScrolling()) {
        PlayerRebornControl();
        curStage->clock = timeLeft;
        curStage->AllLogic();
    } else {
        // The swap is decided from the positions the last frame left, before the window moves
        // again.
        NewStageControl();
        StageMoveControl();
        for (SharedPointer<P10_Stage>* s : {&prevStage, &curStage, &nextStage}) {
            (*s)->clock = timeLeft;
            (*s)->AllLogic();
        }
        // A mark of 0 makes DrawCSE skip the row, so no marks show while the segments move.
        for (int32_t& m : laneMarks)
            m = 0;
        // curStage is already the new segment here, and its number is stageNo - 2: __new_stage
        // gives the stage it creates the number stageNo and then counts up, which leaves the
        // created one at stageNo - 1 and the current one just below it.
        if (scrollSettled) {
            stageChange[PEDALGAME10_SCROLL_REQUEST] = 0;
            curStage->Hearts_init(150.0f, 150.0f, stageNo - 2, playerMode, 0);
            PlayerRebornPosSet(stageNo - 2);
            newStageAllowed = 1;
            scrollSettled = 0;
            for (int i = 0; i < 4; i++)
                laneMarks[i] = curStage->laneMarks[i];
        }
    }

    // Heroes step after the stages, so a riding hero copies the partner position left by this
    // frame's stage logic.
    if (tovin)
        heroStep(tovin.Get());
    if (tovina)
        heroStep(tovina.Get());

    ClearPlayerInfo();
    __out_of_cam_collision();
    __collision_with_stage();

    for (int p = 0; p < 2; p++) {
        // -1 means no points are waiting. Writing it back makes sure that one award is counted
        // once.
        const int32_t n = curStage->pendingPoints[p];
        curStage->pendingPoints[p] = -1;
        if (n == -1)
            continue;
        // With n 1 and a heartTarget of 10 the gauge gets 1 * 0.5 / 10 + 0.0001 = 0.0501.
        IncSuccessGauge(static_cast<signed char>(p), float(n) * 0.5f / float(heartTarget) + 0.0001f,
                        &curStage->eventPosition[p], 0, n, 0);
        Combo(static_cast<signed char>(p));
    }
    // Handled after the points, so a break in the same frame wins and the combo ends at 0.
    for (int p = 0; p < 2; p++) {
        if (!curStage->comboBreak[p])
            continue;
        curStage->comboBreak[p] = 0;
        combo[p] = 0;
        if (g_pGameUI)
            g_pGameUI->DestroyCombo(static_cast<signed char>(p));
    }

    InputControl();
    // Follows the hero steps because the effect matrices are built from the heroes' positions.
    UpdateACRO();
    for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++) {
        sprites[i].NextFrameSkip(1.0f);
        sprites[i].CalcScene(false);
    }
}

// After the swap in mid-scroll the segment the heroes came from is prevStage, so it must still be
// tested until the scroll is over.
void CPedalGame10::__collision_with_stage()
{
    if (IsScrolling())
        prevStage->CheckCollision();
    curStage->CheckCollision();
}

// Swaps once per scroll, when the current segment has moved left by more than half its length.
// Clearing newStageAllowed also lets StageMoveControl look for the end of the scroll.
void CPedalGame10::NewStageControl()
{
    if (newStageAllowed && curStage->position.x < -stageLength * 0.5f) {
        __new_stage();
        newStageAllowed = 0;
    }
}

void CPedalGame10::__new_stage()
{
    const float x0 = curStage->position.x;
    prevStage = curStage;
    curStage = nextStage;
    // The old next segment lies at x0 plus one length, so the new one goes one further. x0 has to
    // be read before the pointers shift.
    nextStage = newStage(x0 + 2.0f * stageLength, 0.0f, stageNo, playerMode);
    nextStage->GetPlayer(tovin, tovina);
    stageNo++;
}

void CPedalGame10::StageMoveControl()
{
    const float step = kScrollSpeed * FrameRateMgr_GetScale();
    for (SharedPointer<P10_Stage>* s : {&nextStage, &curStage, &prevStage})
        (*s)->SetStagePos(withX((*s)->position, (*s)->position.x - step));
    // Before the swap the outgoing segment is already below 0, so without the newStageAllowed test
    // the scroll would settle on its first step.
    if (!newStageAllowed && curStage->position.x < 0.0f) {
        __freeze_stage_move();
        scrollSettled = 1;
    }
    // Must follow the freeze. If the segment goes from x 2 to -2 and is put back to 0, the heroes
    // move by -2 and not by the full step of -4.
    PlayerMove();
}

void CPedalGame10::__freeze_stage_move()
{
    // Exact positions remove the overshoot of the last step, so it cannot add up over many
    // segments.
    nextStage->SetStagePos(withX(nextStage->position, stageLength));
    curStage->SetStagePos(withX(curStage->position, 0.0f));
    prevStage->SetStagePos(withX(prevStage->position, -stageLength));
}

void CPedalGame10::PlayerMove()
{
    const float d = curStage->position.x - curStage->startPosition.x;
    for (CPlayerRole* hero : {static_cast<CPlayerRole*>(tovin.Get()), static_cast<CPlayerRole*>(tovina.Get())}) {
        if (!hero)
            continue;
        KfVectorNNGL p;
        hero->GetPosition(p);
        p.x += d;
        hero->SetPosition(p);
    }
    // The drown splashes of players 1 and 2 move with the river too.
    moveEffectBy(P10_FX_DROWN_SPLASH + 1, d, 0.0f);
    moveEffectBy(P10_FX_DROWN_SPLASH + 2, d, 0.0f);
}

// ---------------------------------------------------------------------------
// Result scenes

namespace {

SharedPointer<CBackGround> newProp(int model, float x, float z)
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    r.reserved = 0;
    return SharedPointer<CBackGround>(
        new CBackGround(model, KfVectorPoint(x, 0.0f, z), r, KfVectorPoint(1.0f, 1.0f, 1.0f)));
}

}  // namespace

namespace {

// Shared by both endings, which differ only in the effect they pass. The three row props stand one
// stage length apart, the middle one at x 0.
void resultScene(CPedalGame10& g, int fx, int entry, int resource)
{
    if (g.camera) {
        g.camera->restPos = KfVectorPoint(0.0f, 0.0f, 0.0f);
        g.camera->target = KfVectorPoint(0.0f, 0.0f, 0.0f);
        g.camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
    }
    PedalCreateEffect(fx, RACE10_BANK, entry, resource, ENV_LAYER_MAIN, 0.0f, 13.0f, 0.0f);
    PedalSeStart(-1, PEDALGAME10_SE_RESULT, 1.0f);
    const float L = g.stageLength;
    g.endScene[0] = newProp(kPropBack, 0.0f, -11.0f);
    g.endScene[1] = newProp(kPropFront, 0.0f, 0.0f);
    g.endSceneArray[0] = newProp(kPropRow, -L, 0.0f);
    g.endSceneArray[1] = newProp(kPropRow, 0.0f, 0.0f);
    g.endSceneArray[2] = newProp(kPropRow, L, 0.0f);
}

}  // namespace

void CPedalGame10::SuccessInit()
{
    resultScene(*this, PEDALGAME10_FX_SUCCESS, kFxSuccessEntry, kFxSuccessResource);
    // Raises three consecutive ids from the ready effect on, after resultScene has created its own
    // effect.
    for (int id = PEDALGAME10_FX_READY; id <= PEDALGAME10_FX_READY + 2; id++)
        moveEffectBy(id, 0.0f, 10.0f);
    PedalGame10_FogOff();
}

void CPedalGame10::FailedInit()
{
    resultScene(*this, PEDALGAME10_FX_FAILED, kFxFailedEntry, kFxFailedResource);
}
