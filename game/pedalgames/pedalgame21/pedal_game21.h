// Mini game 24: a game without content of its own. It runs the base's phase
// machine unchanged, draws nothing and has no fields beyond the base's.
#pragma once

#include "game/minigame/mini_game.h"

class CPedalGame21 : public CMiniGame {
public:
    CPedalGame21(MlTask* parent, int gameNo, signed char playerMode, signed char level);
    ~CPedalGame21() override;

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
