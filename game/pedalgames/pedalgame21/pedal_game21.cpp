/*
 * Runs the bare base machine as a playable slot: Main prepares one flag and hands the frame to
 * CMiniGame, the end hooks do nothing, and the registered factory creates the object.
 */
#include "game/pedalgames/pedalgame21/pedal_game21.h"

#include "game/render/env_mgr.h"

static_assert(sizeof(CPedalGame21) == sizeof(CMiniGame), "game 24 keeps nothing of its own");

CPedalGame21::CPedalGame21(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CMiniGame(parent, gameNo, playerMode, level)
{
}

CPedalGame21::~CPedalGame21() = default;

// The flag is set before the base runs so that the base sees it in the same frame; a nonzero value
// is left alone.
void CPedalGame21::Main()
{
    // No pause test: the end phases mark their show begun at once, and the
    // base runs in every phase.
    if ((phase == MG_SUCCESS || phase == MG_FAILED) && endWorkDone == 0)
        endWorkDone = 1;
    CMiniGame::Main();
}

void CPedalGame21::Draw()
{
    if (g_EnvMgr && g_EnvMgr->IsEnableRender(ENV_LAYER_MAIN))
        g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
}

void CPedalGame21::SuccessInit() {}

void CPedalGame21::FailedInit() {}

namespace {

CMiniGame* newPedalGame21(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame21(parent, gameNo, playerMode, level);
}

}  // namespace

void PedalGame21_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME21_GAME_NO, newPedalGame21);
}
