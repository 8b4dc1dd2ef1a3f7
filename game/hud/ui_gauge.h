// What the success gauge and the target-value counter read of the current
// mini game (player mode, per-side gauge rate and half-reached flag) and the
// voice streams the retry bonus starts. The mini-game framework installs
// its own reader of the current game; until then the game manager's mini
// game gives its player mode with rates 0 and no side half reached.
#pragma once

#include <cstdint>

struct GameUIMiniGameView {
    int8_t playerMode;
    float rate[2];
    int32_t halfReached[2];
};

// Fills *out from the current mini game; 0 when there is none.
typedef int (*GameUIMiniGameFunc)(GameUIMiniGameView* out);
// Null restores the reader over the game manager.
void GameUI_SetMiniGameSource(GameUIMiniGameFunc func);
int GameUI_ReadMiniGame(GameUIMiniGameView* out);

// Starts a stream on a port (the sound manager's StreamStart by default;
// null restores it).
typedef void (*GameUIStreamFunc)(int port, int id);
void GameUI_SetStreamPlayer(GameUIStreamFunc func);
void GameUI_StreamStart(int port, int id);
