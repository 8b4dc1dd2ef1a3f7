// The spoken countdown of a continue: each frame the game manager hands over
// the countdown before and after the frame's step, and every whole-second
// mark (240 frames apart, from 2400 down to 240) that the step crossed is
// said aloud in the selected voice sets.
#pragma once

enum : int {
    CONTINUE_SE_SET_A = 0,
    CONTINUE_SE_SET_B = 1,
    CONTINUE_SE_SET_BOTH = 2,
    CONTINUE_SE_PACK = 13,
    // Cue of mark k (1 to 10) is base + k.
    CONTINUE_SE_CUE_BASE_A = 20083,
    CONTINUE_SE_CUE_BASE_B = 20044,
};

// voices: 0 set A, 1 set B, 2 both, anything else none. A mark m is crossed
// when before >= m and after < m; marks are said highest first, set A before
// set B for each.
void ContinueSE(signed char voices, float before, float after);

// Where the voices are played: SoundMgr_SePlay unless another player is
// installed (tests); null puts SoundMgr_SePlay back.
typedef void (*ContinueSEPlayFunc)(int id, float volume);
void ContinueSE_SetPlayer(ContinueSEPlayFunc play);
