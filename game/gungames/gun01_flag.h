// The outcome flag of the stage-1 boss's gun mini game: 1 once the players
// have won it, 0 from the mini game's start. The boss and the boss stage
// script read it every frame.
#pragma once

#include <cstdint>

extern int32_t g_SuccessFlag_Gun01;
