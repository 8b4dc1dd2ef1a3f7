// Pause, one-frame step, standby and the decoding pause of the movie player
// core. The caller's pause and the underflow pause share one nesting count,
// so the audio output is paused once and resumed when both have let go.
#pragma once
#include <cstdint>

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

// Pause kinds passed to the clock and the audio output.
enum { SFPL2_RESUME = 0, SFPL2_PAUSE = 1, SFPL2_STEP = 2 };

// flag 1 pauses, 0 resumes; a pause while paused steps one frame. The audio
// output's result, or 0.
int32_t SFD_Pause(SFD_HANDLE hn, int32_t flag);
int32_t SFD_GetPaStat(SFD_HANDLE hn);
// While set, execution passes leave the handle alone; the clock runs on.
int32_t SFD_PauseDecoding(SFD_HANDLE hn, int32_t flag);
int32_t SFD_GetPauseDecodingStat(SFD_HANDLE hn);
// Requests the prepared state: the handle prepares and then waits.
int32_t SFD_Standby(SFD_HANDLE hn);
int32_t SFPL2_Standby(SFD_HANDLE hn);
// The nesting rule for the caller's and the underflow pause.
int32_t SFPL2_Pause(SFD_HANDLE hn, int32_t kind);
