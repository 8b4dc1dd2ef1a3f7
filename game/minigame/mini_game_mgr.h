// The managers a mini game runs on and the task classes of the sample game
// and the last boss, registered with the mini-game registry.
#pragma once

#include "toolkit/task/ml_task.h"

// Creates under parent, in order, the boss, camera control, fog, light,
// enemy, enemy effect, article, reflection and motion-blur managers; resets
// the glare and post-effect managers (common parameters, switched off); then
// the shadow, attack collision and body collision managers.
void MiniGameCreateMgr(MlTask* parent);

// Registers the sample game (30) and the last boss (26 to 29) with the
// mini-game registry and MiniGameCreateMgr with the game manager's links
// (read-modify-write).
void MiniGame_InstallGames();
