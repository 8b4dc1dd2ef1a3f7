// Software vertical sync: a thread that ticks every 16666 microseconds and
// wakes every thread waiting for the tick.
#pragma once
#include <cstdint>

void LXSYNC_Init(void);
void LXSYNC_Finish(void);
void LXSYNC_SetSchedParam(int32_t policy, int32_t priority);
// Waits for the next tick; sleeps 16666 microseconds while no tick runs.
void LXSYNC_WaitSync(void);
// Length of the tick thread's last period in microseconds.
int32_t LXSYNC_GetElapseTime(void);
// Number of ticks since the tick thread started.
uint32_t LXSYNC_GetTickCount(void);
const char* LXSYNC_GetVersion(void);

// Notes, once per process, that real-time scheduling was refused for lack of
// rights and the middleware threads run at the default policy instead.
void LXSYNC_NoteSchedRefused(void);
// Microsecond stamp that wraps every 2048 seconds, and the time since one.
int32_t LXSYNC_GetUsTime(void);
int32_t LXSYNC_GetElapseUsTime(int32_t since);
