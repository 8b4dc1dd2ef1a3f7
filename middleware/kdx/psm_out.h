// Output of the sound output chain: six 16-bit rings at 48000 Hz that the mixer
// fills and the platform's sound library empties, the output thread whose
// period runs the external tap-in, the transfer callback and the library, and
// the exported recursive lock and error output that the platform library shares.
#pragma once
#include <cstdint>
#include <pthread.h>

#include "middleware/kdx/sj.h"

enum {
    PSMOUT_NUM_SJ = 6,
    PSMOUT_RING_SIZE = 8192,
    PSMOUT_XTR_SIZE = 4096,
};

// The exported lock record; the platform library brings records of this layout.
struct PSMCRS_OBJ {
    pthread_mutex_t mutex;
    pthread_t owner;  // (pthread_t)-1 while free
    int32_t count;
};
static_assert(sizeof(PSMCRS_OBJ) == 32, "lock record is 32 bytes");

// A period callback, called with its argument.
typedef void (*PSMOUT_CBFN)(void* arg);

struct PSMOUT_OBJ;
typedef PSMOUT_OBJ* PSMOUT_HANDLE;

// The first start makes the output thread and waits until it runs; the last
// finish ends it.
void PSMOUT_Init(void);
void PSMOUT_Finish(void);
// The output object; null when it exists already.
PSMOUT_HANDLE PSMOUT_Create(int32_t channel);
void PSMOUT_Destroy(PSMOUT_HANDLE out);
// Start and stop the platform library with the object; a stop returns only
// after a running period has ended.
void PSMOUT_Start(PSMOUT_HANDLE out);
void PSMOUT_Stop(PSMOUT_HANDLE out);
void PSMOUT_SetTransCb(PSMOUT_HANDLE out, PSMOUT_CBFN fn, void* arg);
void PSMOUT_SetExtCb(PSMOUT_HANDLE out, PSMOUT_CBFN fn, void* arg);
// Output joint i (0 .. 5); null for a null object or another number.
SJ_HANDLE PSMOUT_GetSj(PSMOUT_HANDLE out, int32_t i);
// Puts sj in place of output joint i and returns the one it replaces.
SJ_HANDLE PSMOUT_DebugReplaceSj(PSMOUT_HANDLE out, int32_t i, SJ_HANDLE sj);
void PSMOUT_SetupThrd(void* param);
// One period when the object is in use and running: under the output lock the
// external callback, then the transfer callback; then the platform library
// pulls what it needs through psmout_GetData.
void PSMOUT_ExecServer(void);
// For tests and benchmarks that run periods themselves: while sw is 1 the
// output thread idles and PSMOUT_ExecServer leaves the library alone, so the
// caller pulls the rings with psmout_GetData.
void PSMOUT_SetManualDrive(int32_t sw);
int32_t PSMOUT_GetManualDrive(void);
// Returns once the output thread has run n whole periods (idle or not) that
// began after the call; at once when it does not run.
void PSMOUT_WaitThrdPeriods(uint32_t n);
// The library's load is not measured: -1.
int32_t psmalsa_GetLoadUsTime(void);
// Delivers count samples of each of the six outputs into bufs, all or none:
// count, or 0 when any output holds fewer (the rings then stay unchanged).
int32_t psmout_GetData(void* obj, void* x, int16_t** bufs, int32_t count);

extern "C" {
int psmCrs_create(void* crs);
int psmCrs_destroy(void* crs);
int psmCrs_enter(void* crs);
int psmCrs_leave(void* crs);
// Prints "<name> error[<code>]. <text>" while the display flag is set.
void outputError(const char* name, const char* text, int32_t code);
void outputError2(const char* name, const char* text, int32_t code);
void psmError_Output(int32_t flag);
void psmError_Output2(int32_t flag);
}
