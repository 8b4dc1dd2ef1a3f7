/*
 * Runs a two-reel slot machine game around its play: it builds the machine, reels, buttons and
 * lamps, moves them in the ready and end phases, and takes them down again. PhaseMain is the hub
 * and picks the work by phase, handing the play itself to PlayFrame. The set-up can run again for
 * a retry, so each step that makes something first releases what an earlier run left. Init must
 * come first in it, because the lights, camera, reels and level values that later steps read are
 * set there. SuccessInit and FailedInit start the two endings, whose delayed events _EndFrame then
 * times.
 */
#include "game/pedalgames/slot09/pedal_game09.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_effect_task.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "utility/vuzurara/ack_trunk.h"

// Both tables are indexed by levelNo, 0 to 15. The speed stops rising at level 5 while the divisor
// goes on: level 13 reads 30 and 180.
const int32_t CPedalGame09::s_pointDivisor[16] = {5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 30, 40, 50};
const int32_t CPedalGame09::s_reelSpeed[16] = {160, 164, 168, 172, 176, 180, 180, 180,
                                               180, 180, 180, 180, 180, 180, 180, 180};
const float CPedalGame09::s_buttonPos[2][3] = {{-1.438f, 9.878f, 1.94f}, {1.326f, 9.653f, 1.722f}};
// Each point lies 2.0 above the pedal button of the same player; _EndFrame passes it to
// GetLifeBox.
const float CPedalGame09::s_starPos[2][3] = {{-1.438f, 11.878f, 1.94f}, {1.326f, 11.653f, 1.722f}};
const float CPedalGame09::s_reelPos[2][3] = {{-0.742f, 10.458f, -4.936f}, {0.742f, 10.458f, -4.936f}};

namespace {

// The id table of Init, and the order Destroy visits it in.
const int32_t kEffectIds[PEDALGAME09_EFFECT_ID_NUM] = {
    PEDALGAME09_FX_PRESS_PENALTY, PEDALGAME09_FX_PENALTY, PEDALGAME09_FX_SUCCESS_A,
    PEDALGAME09_FX_SUCCESS_B,     PEDALGAME09_FX_SUCCESS, PEDALGAME09_FX_FAILED,
};
// These are indices into effectId, not effect ids: the success effects go first, then the failure
// effect, then the two penalties.
const int kKillOrder[PEDALGAME09_EFFECT_ID_NUM] = {2, 3, 4, 5, 1, 0};

// The set-up reads this as two pairs of y and z, first the camera's resting place and then its
// target, both at x = 0.
const float kReadyCamera[4] = {23.3435f, 34.5017f, 16.3934f, -1.1143f};
const float kPlayCamera[4] = {12.5813f, 10.8655f, 10.1813f, -14.1175f};

constexpr int B = SLOT09_BANK;

// Entries of the game's bank: the payout, lamp, success and failure effects
// (package, resources).
constexpr int kPayoutEffect = 2, kPayoutResources = 11;
constexpr int kLampEffect = 6, kLampResources = 15;
constexpr int kSuccessEffect = 4, kSuccessResources = 13;
constexpr int kFailedEffect = 5, kFailedResources = 14;

// Models of the pieces made in the set-up, in the order they are made.
const int kItemModels[PEDALGAME09_ITEM_NUM] = {76, 77, 34, 35, 36, 37, 38, 39, 40, 41, 18, 16, 24, 26,
                                               28, 30, 32, 20, 22, 19, 17, 25, 27, 29, 31, 33, 21, 23};
const int kDisplayModels[PEDALGAME09_DISPLAY_NUM] = {9, 12, 7, 8, 14, 10, 11, 13, 6, 5};
constexpr int32_t kReelBoost[2] = {544, 512};

// Button motions: the set-up's, the success's and the failure's.
constexpr int kOrnamentMotion = 114;
constexpr int kPedalMotion[2] = {108, 101};
constexpr int kFlashMotion[2] = {97, 96};
constexpr int kSuccessMotion[2] = {111, 103};
constexpr int kFailedMotion[2] = {105, 98};

void setPoint(KfVectorNNGL& v, float x, float y, float z)
{
    // A w of 1 marks a point, which translations move; the camera's up vector gets 0 instead
    // because it is a direction.
    v.Set(x, y, z);
    v.w = 1.0f;
}

// A piece of kind T from the factory, with model `model` of the bank, at
// (x, y, z).
template <class T>
SharedPointer<T> newPiece(int model, float x = 0.0f, float y = 0.0f, float z = 0.0f)
{
    // The factory may return an empty pointer, which is passed on as it is, so callers test a
    // piece before they use it.
    SharedPointer<T> p = ObjectFactory::GetObject<T>();
    if (p) {
        p->LoadObject(0, model);
        setPoint(p->position, x, y, z);
    }
    return p;
}

// A sound flag of the game's own: cleared, the slot left playing.
void clearSlotFlag(int32_t& slot)
{
    // A slot that was never obtained is out of range and is skipped. Ending at -1 makes a second
    // call harmless.
    if (slot >= 0 && slot < SOUND_SE_SLOT_NUM && pSoundMgr)
        pSoundMgr->ReleaseSeSlot(slot);
    slot = -1;
}

}  // namespace

CPedalGame09::CPedalGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), jackpotPending(0), successTimer(0), pointDivisor(0),
      reelSpeed(0), playStarted(0), pressMotion{0, 0}, winHold(0), holdCounter(0), failedTimer(0), panelBlink(0),
      sideMapping(0), levelNo(0), reelSeSlot(-1), penaltySeSlot(-1), gaugeKey(0), lastResult(0), cameraCounter(0),
      lastStopper(0), judgePending(0), winCameraOut(0), cameraBack(0), spinRestart(0), judged(0), resultShown(0),
      reelsFrozen(0), secondStopSe(0), readySe(0), penaltyShown(0), machineCopy(nullptr), payoutPackage(nullptr),
      payoutTrunk(nullptr), lampPackage{}, lampTrunk{}, effectId{}, readyCamera{}, playCamera{}, spinWait(0),
      leverCounter(0), leverState(0), lightDir{}, pointLightPos{}
{
    // Init leaves the sound slots alone, which is why the set-up can call it again for a retry
    // without losing the two reserved here.
    Init();
    // This game takes its two slots after Init; they stay reserved until the
    // destructor.
    reelSeSlot = PedalTakeSeSlot();
    penaltySeSlot = PedalTakeSeSlot();
    payoutPackage = nullptr;
    payoutTrunk = nullptr;
    for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++) {
        lampPackage[i] = nullptr;
        lampTrunk[i] = nullptr;
    }
}

CPedalGame09::~CPedalGame09()
{
    // The clear phase may have run Destroy already, so it has to bear a second call.
    Destroy();
    // The play stops both slots in its end phases; here only the flags go.
    clearSlotFlag(reelSeSlot);
    clearSlotFlag(penaltySeSlot);
}

void CPedalGame09::Init()
{
    // Runs from the constructor and again at each set-up, so every value a play changes must be
    // put back here. Packages, trunks and the machine's copy are not touched; the set-up and
    // Destroy release those.
    jackpotPending = 0;
    successTimer = 0;
    playStarted = 0;
    pressMotion[0] = pressMotion[1] = 0;
    winHold = 0;
    holdCounter = 0;
    failedTimer = 0;
    panelBlink = 0;
    gaugeKey = 0;
    lastResult = 1000;
    cameraCounter = 0;
    lastStopper = 0;
    judgePending = winCameraOut = cameraBack = spinRestart = judged = resultShown = reelsFrozen = secondStopSe = 0;
    // Arms the sound that _ReadyFrame starts once and then disarms.
    readySe = 1;
    penaltyShown = 0;
    const SDRAWSTATE rest;
    bodyPos = rest.position;
    bodyRot = rest.rotation;
    bodyScale = rest.scale;

    // Pieces of an earlier play go with their last holder.
    DropPieces();

    for (int i = 0; i < PEDALGAME09_EFFECT_ID_NUM; i++)
        effectId[i] = kEffectIds[i];
    for (int i = 0; i < 4; i++) {
        readyCamera[i] = kReadyCamera[i];
        playCamera[i] = kPlayCamera[i];
    }
    spinWait = 0;
    leverCounter = 0;
    leverState = 1;
    lightDir[0] = 0.0f;
    lightDir[1] = 300.0f;
    lightDir[2] = 100.0f;
    pointLightPos[0] = 0.0f;
    pointLightPos[1] = 0.0f;
    pointLightPos[2] = 8.0f;
    sideMapping = playerMode;

    // The game manager passes levels 0 to 15; any other reads row 0 rather
    // than past the table.
    levelNo = (level >= 0 && level < 16) ? level : 0;
    pointDivisor = s_pointDivisor[levelNo];
    reelSpeed = s_reelSpeed[levelNo];

    LightMgr_InitLight();
    // The main layer starts from the unit matrix, so a transform set there earlier does not carry
    // over into this game.
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN)) {
            KfMatrixNNGL unit;
            KfUnitMatrix(&unit);
            env->SetCurrentMatrix(&unit);
        }
    }
}

void CPedalGame09::DropPieces()
{
    // Covers only what is held through shared pointers, so the raw pointers need their own release
    // in Destroy.
    PedalDrop(camera);
    for (auto& r : reels)
        PedalDrop(r);
    for (auto& b : buttons)
        PedalDrop(b);
    PedalDrop(machine);
    PedalDrop(lever);
    for (auto& d : displays)
        PedalDrop(d);
    for (auto& it : items)
        PedalDrop(it);
}

void CPedalGame09::Destroy()
{
    // The copy is a raw pointer with no shared owner, so dropping the pieces would not free it.
    PedalDestroyObject(machineCopy);
    DropPieces();
    // Each trunk before the package it was started from.
    PedalDelete(payoutTrunk);
    PedalDelete(payoutPackage);
    for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++) {
        PedalDelete(lampTrunk[i]);
        PedalDelete(lampPackage[i]);
    }
    // The game's own effects go one by one, and only those still alive; the call after the loop
    // then takes the rest.
    for (int k : kKillOrder) {
        if (PedalEffectAlive(effectId[k]))
            PedalKillEffect(effectId[k]);
    }
    PedalKillAllEffects();
}

void CPedalGame09::_DeletePayout()
{
    // Runs at every set-up and at both endings, often with no trunk or package there, so it must
    // accept null pointers.
    PedalDelete(payoutTrunk);
    PedalDelete(payoutPackage);
}

void CPedalGame09::InitAvpVizovezoAndTrunk(int package, int resources)
{
    // Only the package is loaded; no trunk is started on it here.
    _DeletePayout();
    payoutPackage = AvpVizovezo_LoadFromBank(B, package, resources, 0);
}

void CPedalGame09::SetLight()
{
    // Direction and place come from the values Init sets, so Init has to run before this.
    PedalSetParallelLight(0, 0, 2.0f, 1.6f, 1.0f, lightDir[0], lightDir[1], lightDir[2]);
    if (pLightMgr) {
        KfVectorNNGL at;
        setPoint(at, pointLightPos[0], pointLightPos[1], pointLightPos[2]);
        pLightMgr->SetPointLight(0, 1, 2.0f, 1.6f, 1.0f, &at, 1.0f, 50.0f, 1, 0.0f);
    }
}

// ---------------------------------------------------------------------------
// Set-up.

void CPedalGame09::_SetUpLamps()
{
    for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++) {
        // A retry's set-up finds the previous lamps: each trunk goes before
        // the package it runs on.
        PedalDelete(lampTrunk[i]);
        PedalDelete(lampPackage[i]);
        lampPackage[i] = AvpVizovezo_LoadFromBank(B, kLampEffect, kLampResources, 0);
        // A lamp whose package does not load is left out and the others are still made.
        if (!lampPackage[i])
            continue;
        CTrunk* trunk = new CTrunk(1.0f);
        // The trunk works on data and servers that belong to the package, so the package must
        // outlive it.
        trunk->Start(lampPackage[i]->GetDataInst(), 0, nullptr, lampPackage[i]->GetMomServer(),
                     lampPackage[i]->GetLightServer());
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        KfVectorNNGL t;
        // The lamps stand in a column 0.8 apart: lamp 0 at height 11.0, lamp 2 at 12.6.
        setPoint(t, 0.0f, 11.0f + 0.8f * static_cast<float>(i), 0.0f);
        KfSetMatrixTranslation(&m, &t);
        AcrSetTrunkMatrix(trunk, &m);
        lampTrunk[i] = trunk;
    }
}

void CPedalGame09::_SetUpPieces()
{
    machine = newPiece<CMachine>(1);
    buttons[SLOT09_BUTTON_ORNAMENT] = newPiece<CButton>(74);
    if (buttons[SLOT09_BUTTON_ORNAMENT])
        buttons[SLOT09_BUTTON_ORNAMENT]->InitMotion(B, kOrnamentMotion, 0.0f);
    for (int p = 0; p < 2; p++) {
        buttons[SLOT09_BUTTON_PEDAL1 + p] =
            newPiece<CButton>(p == 0 ? 44 : 43, s_buttonPos[p][0], s_buttonPos[p][1], s_buttonPos[p][2]);
        if (buttons[SLOT09_BUTTON_PEDAL1 + p])
            buttons[SLOT09_BUTTON_PEDAL1 + p]->InitMotion(B, kPedalMotion[p], 0.0f);
    }
    // The strips and the reel models come from the same set, so the symbols shown match the ones
    // the reel counts with; levelNo must already be limited to its range.
    const SLOTSTRIPSET& set = Slot09_StripSetOfLevel(levelNo);
    for (int r = 0; r < 2; r++) {
        reels[r] = newPiece<CSlot>(r == 0 ? set.leftModel : set.rightModel, s_reelPos[r][0], s_reelPos[r][1],
                                   s_reelPos[r][2]);
        if (reels[r]) {
            reels[r]->boost = kReelBoost[r];
            reels[r]->InitSlotType(r == 0 ? set.left : set.right);
        }
    }
    // Items are made in two runs, 0 to 9 here and the rest after the displays. An item's index is
    // its index in kItemModels in both.
    for (int i = 0; i < 10; i++)
        items[i] = newPiece<CItem>(kItemModels[i]);
    lever = newPiece<CMachine>(75, 4.491f, 11.008f, -3.032f);
    buttons[SLOT09_BUTTON_FLASH1] = newPiece<CButton>(42, 0.0f, 0.02f, 0.0f);
    if (buttons[SLOT09_BUTTON_FLASH1])
        buttons[SLOT09_BUTTON_FLASH1]->InitMotion(B, kFlashMotion[0], 2.0f);
    buttons[SLOT09_BUTTON_FLASH2] = newPiece<CButton>(15, 0.0f, 0.01f, 0.0f);
    if (buttons[SLOT09_BUTTON_FLASH2])
        buttons[SLOT09_BUTTON_FLASH2]->InitMotion(B, kFlashMotion[1], 0.0f);
    for (int i = 0; i < PEDALGAME09_DISPLAY_NUM; i++)
        displays[i] = newPiece<CMachine>(kDisplayModels[i]);
    for (int i = 10; i < PEDALGAME09_ITEM_NUM; i++)
        items[i] = newPiece<CItem>(kItemModels[i]);
}

void CPedalGame09::_SetUp()
{
    // Has to be first: it drops the old pieces and sets the level, light and camera values used
    // below.
    Init();
    InitCombo();
    InitAvpVizovezoAndTrunk(kPayoutEffect, kPayoutResources);
    _SetUpLamps();
    // The copy of an earlier set-up goes before the new one is taken.
    PedalDestroyObject(machineCopy);
    machineCopy = PedalDuplicateObject3D(B, 0);
    _SetUpPieces();
    camera = ObjectFactory::GetObject<CCameraCtrl>();
    // With the ready values the camera rests at (0, 23.3435, 34.5017) and looks at (0, 16.3934,
    // -1.1143).
    if (camera) {
        camera->mode = 0;
        setPoint(camera->restPos, 0.0f, readyCamera[0], readyCamera[1]);
        setPoint(camera->target, 0.0f, readyCamera[2], readyCamera[3]);
        camera->up.Set(0.0f, 1.0f, 0.0f);
        camera->up.w = 0.0f;
    }
    SetLight();
}

// ---------------------------------------------------------------------------
// Phases.

void CPedalGame09::_StopExtraSlots()
{
    // Stops the sounds but keeps the slot numbers, so the reservation holds for the next play. A
    // slot of -1 was never obtained and is skipped.
    for (int32_t slot : {reelSeSlot, penaltySeSlot})
        if (slot >= 0)
            PedalSeStop(slot);
}

void CPedalGame09::_ScrollDisplays()
{
    for (auto& d : displays)
        if (d)
            d->RotateUV(-0.012f, 0.0f);
}

void CPedalGame09::_AdvancePedalButtons(int doubled)
{
    for (int b : {SLOT09_BUTTON_PEDAL1, SLOT09_BUTTON_PEDAL2})
        if (buttons[b])
            buttons[b]->UpdateMotionFrame(1.0f, doubled, 0);
}

void CPedalGame09::_PedalMotion(int p, int motion, int looping)
{
    // Sets the looping flag along with the motion, which is why FailedInit does not go through
    // here.
    SharedPointer<CButton>& b = buttons[SLOT09_BUTTON_PEDAL1 + p];
    if (!b)
        return;
    b->InitMotion(B, motion, 0.0f);
    b->looping = looping;
}

void CPedalGame09::_ReadyFrame()
{
    Camera_READY_Move(camera);
    if (machine)
        machine->RotateUV(0.0f, 0.05f);
    for (auto& r : reels)
        if (r)
            r->NormalRotate(reelSpeed);
    _AdvancePedalButtons(1);
    if (buttons[SLOT09_BUTTON_FLASH1])
        buttons[SLOT09_BUTTON_FLASH1]->UpdateMotionFrame(26.0f, 0, 0);
    if (buttons[SLOT09_BUTTON_FLASH2])
        buttons[SLOT09_BUTTON_FLASH2]->UpdateMotionFrame(1.0f, 0, 0);
    if (buttons[SLOT09_BUTTON_ORNAMENT])
        buttons[SLOT09_BUTTON_ORNAMENT]->UpdateMotionFrame(1.0f, 0, 0);
    // Sounds once per set-up, since Init arms the flag again. Using the reserved slot lets
    // _StopExtraSlots silence it in the end phases.
    if (readySe) {
        readySe = 0;
        PedalSeStart(reelSeSlot, PEDALGAME09_SE_REELS_START);
    }
}

void CPedalGame09::_EndFrame(int32_t* timer, int32_t limit)
{
    _ScrollDisplays();
    _AdvancePedalButtons(0);
    _StopExtraSlots();
    // The result and close phases pass null: they keep the displays and buttons moving but have no
    // delayed event.
    if (!timer)
        return;
    *timer = PedalAdvance(*timer, FrameRateMgr_GetScale());
    // The limit itself does not fire: with 200 the event comes at 201, not at 200.
    if (*timer <= limit)
        return;
    // Far below the limit, so that this happens once.
    *timer = -100000;
    // The timer's address tells the endings apart, so callers must pass the member itself and not
    // a copy. Failure only plays its sound; the rest below belongs to success.
    if (timer == &failedTimer) {
        PedalSeStart(-1, PEDALGAME09_SE_FAILED);
        return;
    }
    for (int k : {2, 3})
        if (PedalEffectAlive(effectId[k]))
            PedalKillEffect(effectId[k]);
    for (int p = 0; p < 2; p++) {
        // Mode 0 skips index 1, mode 1 skips index 0, and mode 2 skips neither, so both players
        // get a life box.
        if (playerMode == 1 - p)
            continue;
        KfVectorNNGL at;
        setPoint(at, s_starPos[p][0], s_starPos[p][1], s_starPos[p][2]);
        GetLifeBox(static_cast<signed char>(p), &at);
    }
    PedalSeStart(-1, PEDALGAME09_SE_WIN_SMALL);
}

bool CPedalGame09::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        _SetUp();
        break;
    // The retry bonus phase moves the machine exactly as the ready phase does.
    case MG_RETRYBONUS:
    case MG_READY:
        _ReadyFrame();
        break;
    case MG_LOOP:
        PlayFrame();
        break;
    case MG_SUCCESS:
        // Success waits for its timer to pass 200, failure only 40.
        _EndFrame(&successTimer, 200);
        break;
    case MG_FAILED:
        _EndFrame(&failedTimer, 40);
        break;
    case MG_RESULT:
    case MG_CLOSE:
        _EndFrame(nullptr, 0);
        break;
    case MG_CLEAR:
        // The sound slots survive this and go only with the destructor, so a later set-up can
        // still use them.
        Destroy();
        break;
    default:
        break;
    }
    return true;
}

void CPedalGame09::SuccessInit()
{
    // The success motion loops because the buttons keep advancing through the end phases.
    for (int p = 0; p < 2; p++)
        _PedalMotion(p, kSuccessMotion[p], 1);
    reelsFrozen = 1;
    // Either smaller success effect of the play may still be running; it goes before the ending's
    // own effect starts.
    for (int k : {2, 3})
        if (PedalEffectAlive(effectId[k]))
            PedalKillEffect(effectId[k]);
    PedalCreateEffect(effectId[4], B, kSuccessEffect, kSuccessResources, ENV_LAYER_MAIN, 0.0f, 0.0f, 0.0f);
    if (pSoundMgr)
        pSoundMgr->StreamStart(1, PEDALGAME09_STREAM_SUCCESS);
    // The payout belongs to the play just ended; the next set-up loads its package afresh.
    _DeletePayout();
}

void CPedalGame09::FailedInit()
{
    // The looping flags stay as the play left them.
    for (int p = 0; p < 2; p++) {
        SharedPointer<CButton>& b = buttons[SLOT09_BUTTON_PEDAL1 + p];
        if (b)
            b->InitMotion(B, kFailedMotion[p], 0.0f);
    }
    reelsFrozen = 1;
    PedalCreateEffect(effectId[5], B, kFailedEffect, kFailedResources, ENV_LAYER_MAIN, 0.0f, 0.0f, 0.0f);
    if (pSoundMgr)
        pSoundMgr->StreamStart(1, PEDALGAME09_STREAM_FAILED);
    // The play's penalty effects must not run on under the failure effect.
    for (int k : {1, 0})
        if (PedalEffectAlive(effectId[k]))
            PedalKillEffect(effectId[k]);
    _DeletePayout();
}

namespace {

CMiniGame* newPedalGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame09(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame09_InstallHooks()
{
    // Only the maker function is handed over; no game is built until it is called.
    MiniGame_SetFactory(PEDALGAME09_GAME_NO, newPedalGame09);
}
