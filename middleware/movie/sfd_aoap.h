// Audio output unit of the movie player core: the audio output record that
// the audio decoding unit fills, and the speed it forwards.
#pragma once
#include <cstdint>

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

// Filled by the audio decoding unit; the audio output slot's private record
// pointer points at it.
struct SfdAoutRec {
    void* output;
    void (*set_pan)(SFD_HANDLE hn, int32_t ch, int32_t pan);
    int32_t (*get_pan)(SFD_HANDLE hn, int32_t ch);
    void (*set_vol)(SFD_HANDLE hn, int32_t vol);
    int32_t (*get_vol)(SFD_HANDLE hn);
    void (*set_speed)(SFD_HANDLE hn, int32_t num, int32_t den);
};
static_assert(sizeof(SfdAoutRec) == 6 * 4, "audio output record is 6 words");

// With audio on and a speed function in the record, passes the speed on.
void SFAOAP_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den);
