// Stand-in of the cabinet's sound output library: pulls six 16-bit channels at
// 48000 Hz from its user through a notification callback and plays them on
// ALSA's default device, or, when no device opens, pulls them on the wall clock
// and discards them. What it pulls can be captured to a WAV file for tests.
#pragma once
#include <cstdint>

enum {
    PSMALSA_NUM_CH = 6,
    PSMALSA_SFREQ = 48000,
    PSMALSA_BLOCK_SMPL = 256,  // samples per channel asked for in one notification
    PSMALSA_SLACK_SMPL = 4096, // how late the wall clock lets a pull be before it counts as lost
};

// Asked for count samples of each channel into bufs[0..5]; returns count, or 0
// when it has nothing to give (the request is then taken as empty).
typedef int32_t (*PSMALSA_NOTIFY_FN)(void* obj, void* lib, int16_t** bufs, int32_t count);

struct PSMALSA_OBJ;
typedef PSMALSA_OBJ* PSMALSA_HANDLE;

// Null when no handle can be made. The others return 0, or -1 for a null handle.
PSMALSA_HANDLE PSMALSA_Create(void);
int32_t PSMALSA_SetNotifyCallback(PSMALSA_HANDLE h, PSMALSA_NOTIFY_FN fn, void* obj);
// Opens the device (or starts the wall clock) and the capture, when one is set.
int32_t PSMALSA_Start(PSMALSA_HANDLE h);
// Closes the device and finishes the capture file.
int32_t PSMALSA_Stop(PSMALSA_HANDLE h);
// Pulls what the device can take now, or what the wall clock has made due.
int32_t PSMALSA_ExecuteMain(PSMALSA_HANDLE h);
int32_t PSMALSA_Destroy(PSMALSA_HANDLE h);

// Settings of the stand-in, read at every start. The ALSA PCM name to open
// ("default" at first); null or "" opens none and runs on the wall clock.
void psmalsa_SetDevice(const char* name);
// The WAV file every later start captures into (replacing it); null for none.
void psmalsa_SetCapture(const char* path);
// The clock the wall-clock pulls follow, in nanoseconds; null restores the
// system's monotonic clock. Set between runs; tests drive the pulls with it.
void psmalsa_SetClock(int64_t (*nowNs)(void));

struct PSMALSA_STAT {
    int32_t running;    // between start and stop
    int32_t device;     // 1 while an ALSA device plays, 0 on the wall clock
    int64_t pulled;     // samples per channel delivered since the start
    int64_t lost;       // samples per channel the wall clock went without (a
                        // device reports its own underruns and recovers)
    int32_t refused;    // requests answered with 0
    int32_t executes;   // ExecuteMain calls while running
};
// Counters of the current (or last) run; -1 for a null handle or destination.
int32_t psmalsa_GetStat(PSMALSA_HANDLE h, PSMALSA_STAT* stat);
