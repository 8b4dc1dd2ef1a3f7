// Tables and helpers of the stage-start, movie-text and stage-result
// elements of the in-game interface, and the install of the game manager's
// and credit manager's links to them and to the end-of-play sequences.
#pragma once

#include <cstdint>

#include "game/hud/game_ui.h"

// The result-board picture of each mini-game number (-1: none).
extern const int32_t s_ResultGameIDTbl[GAMEUI_MINI_GAME_NUM];

// The board's frame for a stage mark: 3 for mark 0, 0, 1, 2 for marks 1 to
// 3, 0 for any other.
int GameUI_ResultMarkFrame(int mark);

// The crops, texture and scene entries of a stage's movie text; 0 (with all
// entries 0) for a combination that has none.
int GameUI_MovieTextEntries(int stage, int text, int* crops, int* texture, int* scene);

// One item of a board composed in one sprite: the animation bank at the
// frame, evaluated over the casts the earlier items left.
void GameUI_Compose(CCsPlayer* sprite, const CellSprite::CScene* scene, int bank, int frame);
// `count` decimal digits of value (negative taken as 0), least significant
// first, each the frame of the next bank from `bank`.
void GameUI_ComposeDigits(CCsPlayer* sprite, const CellSprite::CScene* scene, int bank, int count, int32_t value);

