// The one error callback of the streaming libraries: every coded message of the
// KDX, KIX, stream-joint and server-manager modules ends up here.
#pragma once
#include <cstdint>

typedef void (*KELERR_CBFN)(void* obj, const char* msg);

// Installs the process-wide error callback; a null function silences reports
// (the object is stored all the same).
void KELERR_SetCbErr(KELERR_CBFN func, void* obj);
// Hands the message to the callback unless the notification level is -1.
void KELERR_CallErr(const char* msg);
void KELERR_SetErrNotifLevel(int32_t level);
int32_t KELERR_GetErrNotifLevel(void);
const char* KELERR_GetVersion(void);

// Error entry of the KIX player: forwards to the KDX error function.
void KIXERR_CallErr(const char* msg);
// Error entry of the stream joints: forwards to the server manager's report.
void SJERR_CallErr(const char* msg);
