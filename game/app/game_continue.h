// Continue offers, result recording and the stage ranks of a boss game: the
// game manager's calls that other parts of the game make.
#pragma once

#include <cstdint>

// Countdown of an offer in frames: it starts at 2580 and is open while above
// 180; the display shows the part above 180 out of 2400. Trigger or pedal
// presses while 420 < countdown <= 1860 take 240 frames each.
constexpr float GM_CONTINUE_START = 2580.0f;
constexpr float GM_CONTINUE_SHORTEN_LOW = 420.0f;
constexpr float GM_CONTINUE_SHORTEN_HIGH = 1860.0f;
constexpr float GM_CONTINUE_SHORTEN_STEP = 240.0f;
constexpr float GM_CONTINUE_FORCED_END = 181.0f;
constexpr float GM_CONTINUE_HUD_SCALE = 2400.0f;

enum : int32_t {
    GM_CONTINUE_SLOT_SHARED = 2,
    GM_CONTINUE_MUSIC_CUE = 65538,  // on the voice stream
    GM_PANEL_OFFER_BOTH = 23,
    GM_PANEL_OFFER_P1 = 24,
    GM_PANEL_OFFER_P0 = 25,
    GM_LAST_BOSS = 29,
};

// The first open offer of player 0 or 1 ends within the next frame; 1 when
// there was one, 0 without a game manager or open player offer.
int GmMgr_ForceContinueOver();
// Stores (gameNo, value0, value1) in result slot `slot` (0 to 4) and adds the
// values to the players' current stage scores and totals. 1, or 0 without a
// game manager or for a slot outside the five.
int GmMgr_RecordScore(int gameNo, int slot, int value0, int value1);
