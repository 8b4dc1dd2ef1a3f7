// Mini game 24: a game without content of its own. It runs the base's phase
// machine, marks the end show begun in the success and failure phases, draws
// nothing and has no fields beyond the base's.
#pragma once

#include "game/minigame/mini_game.h"

class CPedalGame21 : public CMiniGame {
public:
    CPedalGame21(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame21() override;

    // Sets the end-show flag to 1 in phases 9 and 10 when it is 0, then
    // runs the base's Main, in every phase and also while paused.
    void Main() override;
    // Makes layer 5 the current drawing environment when it can render;
    // queues nothing.
    void Draw() override;
    void SuccessInit() override;
    void FailedInit() override;
};

// The game number this class plays.
inline constexpr int PEDALGAME21_GAME_NO = 24;

// Registers CPedalGame21 as the task of mini game 24.
void PedalGame21_InstallHooks();
