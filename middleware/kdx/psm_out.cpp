/*
 * Runs the sound output in periods: the external and transfer callbacks first, then the platform
 * library, which pulls samples from six rings through psmout_GetData. The first init starts a
 * thread that runs the periods unless manual drive is set. Two locks nest: the execution mutex
 * outside guards the object's lifetime and the library handle, and the object's recursive lock
 * inside guards the callbacks. The execution mutex is not recursive, so a callback must not start,
 * stop or destroy the output. The recursive lock and the error printing are also exported with C
 * linkage.
 */
#include "middleware/kdx/psm_out.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/psm_thrd.h"
#include "middleware/kdx/sj_rbf.h"
#include "varenholt/psmalsa/psmalsa.h"

struct PSMOUT_OBJ {
    uint8_t used;
    uint8_t running;
    uint8_t channel;
    PSMCRS_OBJ crs;
    SJ_HANDLE sj[PSMOUT_NUM_SJ];
    PSMOUT_CBFN trans_fn;
    void* trans_arg;
    PSMOUT_CBFN ext_fn;
    void* ext_arg;
    // Memory of the six rings, 8192 + 4096 = 12288 bytes each. It lives in the object, so the
    // rings must be destroyed before the object is wiped.
    alignas(16) char buf[PSMOUT_NUM_SJ][PSMOUT_RING_SIZE + PSMOUT_XTR_SIZE];
};

static int32_t psmout_init_count;
static PSMOUT_OBJ psmout_obj;
static PSMALSA_HANDLE psmout_alsa;
static PSMTHRD_OBJ psmout_thrd;
static void* psmout_thrd_param;
// Set by a caller's thread and read by the output thread, hence accessed only through atomic
// operations.
static int32_t psmout_manual;
// Held for a whole period and by start, stop and destruction, so that neither
// the object nor the library handle changes under a running period.
static pthread_mutex_t psmout_exec_mutex = PTHREAD_MUTEX_INITIALIZER;
static int32_t psmerr_display;
static int32_t psmerr_display2;

// Marks a lock nobody holds; it has to differ from the id of any thread that enters.
static const pthread_t PSMCRS_NO_OWNER = (pthread_t)-1;

void psmError_Output(int32_t flag) { psmerr_display = flag; }

void psmError_Output2(int32_t flag) { psmerr_display2 = flag; }

void outputError(const char* name, const char* text, int32_t code)
{
    if (!psmerr_display)
        return;
    printf("%s error[%d]. %s\n", name, (int)code, text);
    // The error function gets only the name, not the text or code, and a cleared display flag
    // silences it along with the print.
    PSMERR_CallErrFunc1(name);
}

void outputError2(const char* name, const char* text, int32_t code)
{
    if (psmerr_display2)
        printf("%s error[%d]. %s\n", name, (int)code, text);
}

int psmCrs_create(void* crs)
{
    PSMCRS_OBJ* c = static_cast<PSMCRS_OBJ*>(crs);
    memset((void*)c, 0, sizeof(*c));
    // The wipe leaves zero, which is not the free mark, so the owner is set separately.
    c->owner = PSMCRS_NO_OWNER;
    if (pthread_mutex_init(&c->mutex, nullptr) != 0) {
        outputError("Crs", "pthread_mutex_init failed.", 0);
        return 0;
    }
    return 1;
}

int psmCrs_destroy(void* crs)
{
    PSMCRS_OBJ* c = static_cast<PSMCRS_OBJ*>(crs);
    // While the mutex is reported busy, destruction is tried again every 20 ms, so the holder has
    // to leave before this returns.
    while (pthread_mutex_destroy(&c->mutex) == EBUSY)
        usleep(20000);
    memset((void*)c, 0, sizeof(*c));
    return 0;
}

int psmCrs_enter(void* crs)
{
    PSMCRS_OBJ* c = static_cast<PSMCRS_OBJ*>(crs);
    pthread_t self = pthread_self();
    // Only a thread itself stores its own id here, so a match means it already holds the mutex and
    // merely counts one level deeper. Two enters give count 2 and need two leaves.
    if (!pthread_equal(__atomic_load_n(&c->owner, __ATOMIC_ACQUIRE), self)) {
        if (pthread_mutex_lock(&c->mutex) != 0) {
            outputError("Crs", "pthread_mutex_lock failed.", 0);
            return 0;
        }
        __atomic_store_n(&c->owner, self, __ATOMIC_RELEASE);
    }
    c->count++;
    if (c->count < 0) {
        outputError("Crs", "Lock counter overflowed.", 0);
        return 0;
    }
    return 1;
}

int psmCrs_leave(void* crs)
{
    PSMCRS_OBJ* c = static_cast<PSMCRS_OBJ*>(crs);
    // Only the owner may leave; anyone else has entered nothing.
    if (c->count <= 0 || !pthread_equal(__atomic_load_n(&c->owner, __ATOMIC_ACQUIRE), pthread_self())) {
        outputError("Crs", "Leave has been executed before enter.", 0);
        return 0;
    }
    if (--c->count == 0) {
        // The owner is cleared before the unlock. Afterwards another thread could already have
        // entered, and its id would be overwritten.
        __atomic_store_n(&c->owner, PSMCRS_NO_OWNER, __ATOMIC_RELEASE);
        if (pthread_mutex_unlock(&c->mutex) != 0) {
            outputError("Crs", "pthread_mutex_unlock failed.", 0);
            return 0;
        }
    }
    return 1;
}

static void _psmoutThrdServer(void*)
{
    if (!__atomic_load_n(&psmout_manual, __ATOMIC_ACQUIRE))
        PSMOUT_ExecServer();
}

void PSMOUT_Init(void)
{
    if (++psmout_init_count != 1)
        return;
    memset((void*)&psmout_obj, 0, sizeof(psmout_obj));
    PSMTHRD_PARAM param = {SCHED_FIFO, 10, -2, _psmoutThrdServer, nullptr};
    // Waits only when the thread was made; otherwise there is no start to wait for.
    if (psmThrd_create(&psmout_thrd, &param))
        psmThrd_waitForThreadStart(&psmout_thrd);
}

void PSMOUT_Finish(void)
{
    if (psmout_init_count <= 0)
        return;
    if (--psmout_init_count != 0)
        return;
    // The thread's periods read the object, so it has to end before the wipe.
    psmThrd_waitForThreadExit(&psmout_thrd);
    memset((void*)&psmout_obj, 0, sizeof(psmout_obj));
}

void PSMOUT_SetManualDrive(int32_t sw) { __atomic_store_n(&psmout_manual, sw, __ATOMIC_RELEASE); }

int32_t PSMOUT_GetManualDrive(void) { return __atomic_load_n(&psmout_manual, __ATOMIC_ACQUIRE); }

void PSMOUT_WaitThrdPeriods(uint32_t n) { psmThrd_waitForPasses(&psmout_thrd, n); }

int32_t psmalsa_GetLoadUsTime(void) { return -1; }

PSMOUT_HANDLE PSMOUT_Create(int32_t channel)
{
    PSMOUT_OBJ* o = &psmout_obj;
    if (o->used)
        return nullptr;
    psmCrs_create(&o->crs);
    o->trans_fn = nullptr;
    o->trans_arg = nullptr;
    o->ext_fn = nullptr;
    o->ext_arg = nullptr;
    for (int32_t i = 0; i < PSMOUT_NUM_SJ; i++)
        o->sj[i] = SJRBF_Create(o->buf[i], PSMOUT_RING_SIZE, PSMOUT_XTR_SIZE);
    o->running = 0;
    o->channel = (uint8_t)channel;
    psmout_alsa = PSMALSA_Create();
    // The object is passed along as the argument and comes back as obj in psmout_GetData.
    PSMALSA_SetNotifyCallback(psmout_alsa, psmout_GetData, o);
    // Set last, since the output thread may already be running and its periods skip an object not
    // marked used.
    o->used = 1;
    return o;
}

static void _psmoutStop(PSMOUT_HANDLE out)
{
    // Callers hold the execution mutex. Start and destroy need a stop while holding it, so the
    // locking is left to them.
    if (!out->running)
        return;
    out->running = 0;
    PSMALSA_Stop(psmout_alsa);
}

void PSMOUT_Destroy(PSMOUT_HANDLE out)
{
    if (out == nullptr)
        return;
    pthread_mutex_lock(&psmout_exec_mutex);
    // Tested under the mutex, so a second destroy finds the object unused and does nothing. The
    // library goes before the rings because it pulls from them.
    if (out->used) {
        _psmoutStop(out);
        out->used = 0;
        PSMALSA_SetNotifyCallback(psmout_alsa, nullptr, nullptr);
        PSMALSA_Destroy(psmout_alsa);
        psmout_alsa = nullptr;
        psmCrs_destroy(&out->crs);
        for (SJ_HANDLE sj : out->sj)
            if (sj)
                SJRBF_Destroy(sj);
        memset((void*)out, 0, sizeof(*out));
    }
    pthread_mutex_unlock(&psmout_exec_mutex);
}

void PSMOUT_Start(PSMOUT_HANDLE out)
{
    if (out == nullptr)
        return;
    pthread_mutex_lock(&psmout_exec_mutex);
    // Starting a running output restarts the library instead of starting it twice.
    _psmoutStop(out);
    PSMALSA_Start(psmout_alsa);
    out->running = 1;
    pthread_mutex_unlock(&psmout_exec_mutex);
}

void PSMOUT_Stop(PSMOUT_HANDLE out)
{
    if (out == nullptr)
        return;
    pthread_mutex_lock(&psmout_exec_mutex);
    _psmoutStop(out);
    pthread_mutex_unlock(&psmout_exec_mutex);
}

void PSMOUT_SetTransCb(PSMOUT_HANDLE out, PSMOUT_CBFN fn, void* arg)
{
    if (out == nullptr)
        return;
    // A period holds this lock during its callbacks, so it cannot see a new function with an old
    // argument. As the lock is recursive, a callback may call this itself.
    psmCrs_enter(&out->crs);
    out->trans_fn = fn;
    out->trans_arg = arg;
    psmCrs_leave(&out->crs);
}

void PSMOUT_SetExtCb(PSMOUT_HANDLE out, PSMOUT_CBFN fn, void* arg)
{
    if (out == nullptr)
        return;
    psmCrs_enter(&out->crs);
    out->ext_fn = fn;
    out->ext_arg = arg;
    psmCrs_leave(&out->crs);
}

SJ_HANDLE PSMOUT_GetSj(PSMOUT_HANDLE out, int32_t i)
{
    if (out == nullptr || i < 0 || i >= PSMOUT_NUM_SJ)
        return nullptr;
    return out->sj[i];
}

SJ_HANDLE PSMOUT_DebugReplaceSj(PSMOUT_HANDLE out, int32_t i, SJ_HANDLE sj)
{
    if (out == nullptr || i < 0 || i >= PSMOUT_NUM_SJ)
        return nullptr;
    psmCrs_enter(&out->crs);
    SJ_HANDLE old = out->sj[i];
    // Destruction destroys whatever joints it finds in this array, so the joint returned here
    // becomes the caller's to put back or release.
    out->sj[i] = sj;
    psmCrs_leave(&out->crs);
    return old;
}

void PSMOUT_SetupThrd(void* param) { psmout_thrd_param = param; }

void PSMOUT_ExecServer(void)
{
    PSMOUT_OBJ* o = &psmout_obj;
    pthread_mutex_lock(&psmout_exec_mutex);
    if (o->used && o->running) {
        psmCrs_enter(&o->crs);
        // The external callback runs first, so what it supplies is there for the transfer in the
        // same period.
        if (o->ext_fn)
            o->ext_fn(o->ext_arg);
        if (o->trans_fn)
            o->trans_fn(o->trans_arg);
        psmCrs_leave(&o->crs);
        // The object's lock is already released here, but the execution mutex is still held, which
        // keeps the library handle in place during the pull.
        if (!__atomic_load_n(&psmout_manual, __ATOMIC_ACQUIRE))
            PSMALSA_ExecuteMain(psmout_alsa);
    }
    pthread_mutex_unlock(&psmout_exec_mutex);
}

int32_t psmout_GetData(void* obj, void*, int16_t** bufs, int32_t count)
{
    PSMOUT_OBJ* o = static_cast<PSMOUT_OBJ*>(obj);
    // A ring of 8192 bytes holds 4096 samples, so a larger request could not be met.
    if (o == nullptr || bufs == nullptr || count <= 0 || count > PSMOUT_RING_SIZE / 2)
        return 0;
    for (int32_t i = 0; i < PSMOUT_NUM_SJ; i++)
        if (bufs[i] == nullptr)
            return 0;
    SJ_CHUNK ck[PSMOUT_NUM_SJ];
    int32_t nbyte = count * 2;
    // The chunks of all six rings are taken before anything is copied. If one is short, it and
    // those before it go back, which keeps the outputs in step.
    for (int32_t i = 0; i < PSMOUT_NUM_SJ; i++) {
        o->sj[i]->vtbl->GetChunk(o->sj[i], SJ_LIN_DATA, nbyte, &ck[i]);
        if (ck[i].len < nbyte) {
            for (int32_t k = i; k >= 0; k--)
                o->sj[k]->vtbl->UngetChunk(o->sj[k], SJ_LIN_DATA, &ck[k]);
            return 0;
        }
    }
    for (int32_t i = 0; i < PSMOUT_NUM_SJ; i++) {
        memcpy(bufs[i], ck[i].data, (size_t)nbyte);
        // Returning the chunk as free space gives the mixer room again, so it follows the copy.
        o->sj[i]->vtbl->PutChunk(o->sj[i], SJ_LIN_FREE, &ck[i]);
    }
    return count;
}
