// Audio output unit of the movie player core: the audio output record that
// the audio decoding unit fills, and the speed it forwards.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_trn.h"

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

// The unit's table.
extern const SfdTrIf SFD_tr_ao_auto_p;

// The handle's audio output record, for the audio decoding unit to fill.
SfdAoutRec* SFAOAP_GetRec(SFD_HANDLE hn);
// With audio on and a speed function in the record, passes the speed on.
void SFAOAP_SetSpeed(SFD_HANDLE hn, int32_t num, int32_t den);
// Unit operations; buffer access is not supported (0xFF000A01).
int32_t SFAOAP_Nop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFAOAP_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFAOAP_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFAOAP_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFAOAP_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFAOAP_Pause(SFD_HANDLE hn, intptr_t type, intptr_t b, intptr_t c);
int32_t SFAOAP_NoAccess(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

// Volume and pan of the movie's sound; the getters answer 0 with audio off.
int32_t SFD_SetOutVol(SFD_HANDLE hn, int32_t vol);
int32_t SFD_GetOutVol(SFD_HANDLE hn);
int32_t SFD_SetOutPan(SFD_HANDLE hn, int32_t ch, int32_t pan);
int32_t SFD_GetOutPan(SFD_HANDLE hn, int32_t ch);
