#include "game/pedalgames/race10/pedal_game10.h"

#include "game/pedalgames/pedal_owned.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "utility/vuzurara/ack_trunk.h"

const int32_t CPedalGame10::s_heartTarget[2][16] = {
    {25, 30, 32, 34, 36, 38, 40, 45, 50, 55, 60, 65, 70, 75, 80, 85},
    {18, 20, 20, 22, 22, 24, 24, 28, 32, 36, 40, 45, 50, 53, 56, 60},
};

CPedalGame10::CPedalGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), heartTarget(PEDALGAME10_DEFAULT_TARGET),
      stageChange{0, 0, 0, 0}, stageNo(0), stageLength(0.0f), playWord(0), phaseChanges(0),
      phaseChangeStage{0, 0}, startSePending(0), setupPending(0), newStageAllowed(0), newStageHearts(0),
      crops(nullptr), scenes{}, laneMarks{0, 0, 0, 0}, effectPackage{}, effectTrunk{}
{
    ParamReset();
}

CPedalGame10::~CPedalGame10()
{
    Clear();
}

void CPedalGame10::ParamReset()
{
    PedalDrop(tovin);
    PedalDrop(tovina);
    // The previous segment stays until the next set-up replaces it.
    PedalDrop(curStage);
    PedalDrop(nextStage);
    PedalDrop(camera);
    for (auto& e : endScene)
        PedalDrop(e);
    for (auto& e : endSceneArray)
        PedalDrop(e);

    stageNo = 2;
    stageLength = PEDALGAME10_STAGE_LENGTH;
    phaseChanges = 0;
    phaseChangeStage[0] = 3;
    phaseChangeStage[1] = 5;
    for (int32_t& w : stageChange)
        w = 0;
    playWord = 0;
    for (int32_t& w : laneMarks)
        w = 0;
    startSePending = 1;
    setupPending = 1;
    newStageAllowed = 1;
    newStageHearts = 0;
    // Clear has freed these already; only the pointers are forgotten.
    crops = nullptr;
    for (auto& s : scenes)
        s = nullptr;
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        effectPackage[i] = nullptr;
        effectTrunk[i] = nullptr;
    }

    const int column = playerMode == 2 ? 1 : (playerMode == 0 || playerMode == 1) ? 0 : -1;
    if (column >= 0 && level >= 0 && level < 16)
        heartTarget = s_heartTarget[column][level];
}

void CPedalGame10::Clear()
{
    // The fog that the play switched on goes off for what is queued next.
    if (g_EnvMgr) {
        if (HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN)) {
            env->_stackAttribute();
            if (HyAttribute* a = env->GetCurrentAttribute())
                a->_setControl(~static_cast<uint32_t>(HY_ATTR_FOG), 0);
        }
    }
    for (int id = PEDALGAME10_FX_FIRST; id <= PEDALGAME10_FX_LAST; id++)
        PedalKillEffect(id);
    for (auto& s : scenes)
        PedalDelete(s);
    PedalDelete(crops);
    for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++) {
        PedalDelete(effectTrunk[i]);
        PedalDelete(effectPackage[i]);
    }
}

bool CPedalGame10::PhaseMain()
{
    if (phase == MG_CLEAR) {
        Clear();
        ParamReset();
    }
    return true;
}

namespace {

CMiniGame* newPedalGame10(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame10(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame10_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME10_GAME_NO, newPedalGame10);
}
