// Shared helpers of the mini-game base task's source files: the outlets for
// sounds and effect players, the row of the game, the players and devices,
// timer crossings and the pause requests.
#pragma once

#include <cstdint>

#include "game/app/mini_game_tbl.h"
#include "game/minigame/mini_game.h"

namespace mg {

const MiniGameCalls& Calls();

void sePlay(int id);
void seStart(int slot, int id);
void seStop(int slot);
void streamStart(int port, int key);
void streamStop(int port);
void clearOnGame();
void effect(int id, int packageEntry, int resourceEntry, int layer);
void killEffect(int id);
void killAllEffects();

// The game's row (a row of zeros with kind 255 outside 0 to 30).
const MINIGAME_TBL& Row(int gameNo);
// The credit manager marks the side playing (0 without it).
int Playing(int side);
int InputEnabled();
void SetInput(int on);
// 1 while the pause manager holds the game.
int Paused();
// Requests a pause (when not held) or its end (when held).
void RequestPause();
void EndPause();
float Scale();

// Counting down / up, N is crossed between prev and now.
inline bool CrossedDown(float prev, float now, float n) { return prev >= n && now < n; }
inline bool CrossedUp(float prev, float now, float n) { return prev <= n && now > n; }
// A value within 1e-4 of zero counts as zero.
inline float Snap(float v) { return v > -1e-4f && v < 1e-4f ? 0.0f : v; }

// Heart code of the gauge from the shares done: 2 both, 0 player 1, 1
// player 2, 3 neither.
int HeartCode(const int32_t shareDone[2]);
// Bookkeeping kind by the sides playing: 2 both, 1 player 2 alone, 0
// otherwise (and without credit manager).
int PlayKind();

// The hurry post effect on (strength set separately) or off.
void HurryOn();
void HurryStrength(float strength);
void HurryOff();

}  // namespace mg
