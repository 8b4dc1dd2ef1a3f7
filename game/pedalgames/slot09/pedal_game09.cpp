#include "game/pedalgames/slot09/pedal_game09.h"

#include "game/app/sound_mgr.h"
#include "game/pedalgames/draw_state.h"
#include "game/pedalgames/pedal_owned.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "utility/vuzurara/ack_trunk.h"

const int32_t CPedalGame09::s_pointDivisor[16] = {5, 7, 9, 10, 11, 12, 14, 15, 16, 17, 18, 19, 20, 30, 40, 50};
const int32_t CPedalGame09::s_reelSpeed[16] = {160, 164, 168, 172, 176, 180, 180, 180,
                                               180, 180, 180, 180, 180, 180, 180, 180};

namespace {

// The id table of Init, and the order Destroy visits it in.
const int32_t kEffectIds[PEDALGAME09_EFFECT_ID_NUM] = {
    PEDALGAME09_FX_PRESS_PENALTY, PEDALGAME09_FX_PENALTY, PEDALGAME09_FX_SUCCESS_A,
    PEDALGAME09_FX_SUCCESS_B,     PEDALGAME09_FX_SUCCESS, PEDALGAME09_FX_FAILED,
};
const int kKillOrder[PEDALGAME09_EFFECT_ID_NUM] = {2, 3, 4, 5, 1, 0};

const float kReadyCamera[4] = {23.3435f, 34.5017f, 16.3934f, -1.1143f};
const float kPlayCamera[4] = {12.5813f, 10.8655f, 10.1813f, -14.1175f};

// A sound flag of the game's own: cleared, the slot left playing.
void clearSlotFlag(int32_t& slot)
{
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
    Destroy();
    // The play stops both slots in its end phases; here only the flags go.
    clearSlotFlag(reelSeSlot);
    clearSlotFlag(penaltySeSlot);
}

void CPedalGame09::Init()
{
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
    PedalDestroyObject(machineCopy);
    DropPieces();
    // Each trunk before the package it was started from.
    PedalDelete(payoutTrunk);
    PedalDelete(payoutPackage);
    for (int i = 0; i < PEDALGAME09_LAMP_NUM; i++) {
        PedalDelete(lampTrunk[i]);
        PedalDelete(lampPackage[i]);
    }
    for (int k : kKillOrder) {
        if (PedalEffectAlive(effectId[k]))
            PedalKillEffect(effectId[k]);
    }
    PedalKillAllEffects();
}

bool CPedalGame09::PhaseMain()
{
    switch (phase) {
    case MG_SUCCESS:
    case MG_FAILED:
    case MG_RESULT:
    case MG_CLOSE:
        for (int32_t slot : {reelSeSlot, penaltySeSlot})
            if (slot >= 0)
                PedalSeStop(slot);
        break;
    case MG_CLEAR:
        Destroy();
        break;
    default:
        break;
    }
    return true;
}

namespace {

CMiniGame* newPedalGame09(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame09(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame09_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME09_GAME_NO, newPedalGame09);
}
