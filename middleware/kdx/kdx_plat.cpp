/*
 * Connects the KDX library to Linux: it brings up the file system layer with its devices, and
 * feeds sound from a user callback into the sound output through an external tap. The tap lives in
 * one static record shared by all users and counted, so the first set call builds it and the last
 * clean call takes it down. In between, the pull function asks the callback for float blocks and
 * puts them as 16-bit samples into one ring buffer joint per channel.
 */
#include "middleware/kdx/kdx_plat.h"

#include <cstring>

#include "middleware/kdx/alsarna.h"
#include "middleware/kdx/kdx_rna.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/lxci.h"
#include "middleware/kdx/lxsync.h"
#include "middleware/kdx/mfci.h"
#include "middleware/kdx/sj_rbf.h"

static const char kdxlinux_build[] = "\nKDXLINUX/VARENHOLT_JR Ver.1.18 Build:Dec  3 2007 15:35:14\n";
static const char* kdxlinux_version = nullptr;

struct _ExtTap {
    int32_t count;
    KDXVARENHOLT_TAPFN fn;
    int32_t arg;
    int32_t taps[KDXVARENHOLT_TAP_NCH];
    SJ_HANDLE sj[KDXVARENHOLT_TAP_NCH];
    char buf[KDXVARENHOLT_TAP_NCH][KDXVARENHOLT_TAP_BUF];
    float flt[KDXVARENHOLT_TAP_NFLT][KDXVARENHOLT_TAP_FLTSMPL];
};
static _ExtTap kdxvarenholt_tap;

static void _passFsErr(void*, const char* msg, void*) { KDXERR_CallErrFunc1_(msg); }

void KDXLINUX_SetupFileSystem(void* param)
{
    // KDXLINUX_GetVersion returns null until this has run.
    kdxlinux_version = kdxlinux_build;
    cvFsInit();
    // Entered before the devices are added, so that messages from that point on can reach the KDX
    // error function.
    cvFsEntryErrFunc(_passFsErr, nullptr);
    cvFsAddDev("MFS", mfCiGetInterface, nullptr);
    lxCiInit();
    cvFsAddDev("LX", lxCiGetInterface, nullptr);
    cvFsSetDefDev("LX");
    // param points to a string pointer, not to the string itself; a null param passes on a null
    // root directory.
    lxCiSetRootDir(param != nullptr ? *(const char* const*)param : nullptr);
}

void KDXLINUX_ShutdownFileSystem(void)
{
    cvFsFinish();
    lxCiFinish();
}

void KDXLINUX_SetupSound(void) {}

void KDXLINUX_ShutdownSound(void) {}

const char* KDXLINUX_GetVersion(void) { return kdxlinux_version; }

static int16_t _toPcm(float v)
{
    if (v >= 1.0f)
        return 32767;
    if (v <= -1.0f)
        return -32767;
    return (int16_t)(v * 32767.0f);
}

void KDXVARENHOLT_PullExtTap(void* rec)
{
    _ExtTap* t = static_cast<_ExtTap*>(rec);
    // CHUNK is in bytes, 512 samples per channel, and CALLS is how many callback blocks fill it.
    // The block size in bytes must divide CHUNK, or the end of each chunk would stay unfilled.
    enum { CHUNK = 1024, PASSES = 2, CALLS = CHUNK / (KDXVARENHOLT_TAP_FLTSMPL * 2) };
    float* bufs[KDXVARENHOLT_TAP_NFLT];
    for (int32_t i = 0; i < KDXVARENHOLT_TAP_NFLT; i++)
        bufs[i] = t->flt[i];
    for (int32_t pass = 0; pass < PASSES; pass++) {
        SJ_CHUNK ck[KDXVARENHOLT_TAP_NCH];
        int32_t got = 0;
        for (; got < KDXVARENHOLT_TAP_NCH; got++) {
            SJ_HANDLE sj = t->sj[got];
            sj->vtbl->GetChunk(sj, SJ_LIN_FREE, CHUNK, &ck[got]);
            // Every channel must have a whole chunk free before any is written. Otherwise the
            // short chunk and those already taken go back and the call ends, which keeps the
            // channels in step.
            if (ck[got].len < CHUNK) {
                sj->vtbl->UngetChunk(sj, SJ_LIN_FREE, &ck[got]);
                break;
            }
        }
        if (got < KDXVARENHOLT_TAP_NCH) {
            for (int32_t c = got - 1; c >= 0; c--)
                t->sj[c]->vtbl->UngetChunk(t->sj[c], SJ_LIN_FREE, &ck[c]);
            return;
        }
        for (int32_t k = 0; k < CALLS; k++) {
            // Without a callback the tap still delivers data, namely silence.
            if (t->fn != nullptr)
                t->fn(t->arg, KDXVARENHOLT_TAP_NFLT, bufs, KDXVARENHOLT_TAP_FLTSMPL);
            else
                memset(t->flt, 0, sizeof(t->flt));
            for (int32_t c = 0; c < KDXVARENHOLT_TAP_NCH; c++) {
                int16_t* out = (int16_t*)ck[c].data + k * KDXVARENHOLT_TAP_FLTSMPL;
                for (int32_t i = 0; i < KDXVARENHOLT_TAP_FLTSMPL; i++)
                    out[i] = _toPcm(t->flt[c][i]);
            }
        }
        for (int32_t c = 0; c < KDXVARENHOLT_TAP_NCH; c++)
            t->sj[c]->vtbl->PutChunk(t->sj[c], SJ_LIN_DATA, &ck[c]);
    }
}

// Null entries are skipped, so this also cleans up after only some of the joints were created.
static void _destroyTapJoints(_ExtTap* t)
{
    for (SJ_HANDLE& sj : t->sj)
        if (sj != nullptr) {
            SJRBF_Destroy(sj);
            sj = nullptr;
        }
}

int32_t KDXVARENHOLT_SetExtTapIn(KDXVARENHOLT_TAPFN fn, int32_t arg)
{
    KDXCRS_Enter();
    _ExtTap* t = &kdxvarenholt_tap;
    // Only the first user's fn and arg take effect; later calls just raise the count.
    if (t->count++ == 0) {
        bool ok = true;
        for (int32_t c = 0; ok && c < KDXVARENHOLT_TAP_NCH; c++)
            ok = (t->sj[c] = SJRBF_Create(t->buf[c], KDXVARENHOLT_TAP_BUF, 0)) != nullptr;
        t->fn = fn;
        t->arg = arg;
        memset(t->taps, 0, sizeof(t->taps));
        // fn and arg are stored before this call, because the pull function may run once it is
        // registered. On failure the count returns to 0, so a later call tries again; the caller
        // still gets 0 and learns of it only through the error function.
        if (!ok || ALSARNA_SetExtTapIn(KDXVARENHOLT_TAP_NCH, t->taps, t->sj, KDXVARENHOLT_PullExtTap, t) < 0) {
            KDXERR_CallErrFunc1_("KDXVARENHOLT_SetExtTapIn: can't set the external tap.");
            _destroyTapJoints(t);
            t->count = 0;
        }
    }
    KDXCRS_Leave();
    return 0;
}

int32_t KDXVARENHOLT_CleanExtTapIn(void)
{
    KDXCRS_Enter();
    _ExtTap* t = &kdxvarenholt_tap;
    // A surplus call leaves the count at 0 instead of taking it below.
    if (t->count > 0 && --t->count == 0) {
        // The tap is removed before its joints are destroyed, as it was given those joints to work
        // with.
        ALSARNA_CleanExtTapIn(KDXVARENHOLT_TAP_NCH, t->taps);
        _destroyTapJoints(t);
        t->fn = nullptr;
    }
    int32_t n = t->count;
    KDXCRS_Leave();
    return n;
}

int32_t KDXVARENHOLT_GetBufferHandle(void) { return 0; }

void KDXVARENHOLT_SetSendFxLevel(void)
{
    KDXCRS_Enter();
    KDXCRS_Leave();
}

int32_t KDXVARENHOLT_GetSendFxLevel(void) { return 0; }

int32_t KDXVARENHOLT_GetVirtualIntervalTime(void) { return LXSYNC_GetElapseTime(); }

int32_t KDXVARENHOLT_GetSfreqReal(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr || !kdxt->used)
        return -1;
    return KDXRNA_GetSfreqReal(kdxt->rna);
}
