/*
 * Queues files or AFS entries in a handle's stream controller and starts the handle decoding from
 * that queue. The entry functions just add to the queue, and KDXT_StartSeamless then starts
 * reading and decoding. The looping variants do it in one call: they stop the controller, queue
 * one item, set the loop flag and start. Work on the handle is done under the KDX library lock.
 */
#include "middleware/kdx/kdxt_sls.h"

#include "middleware/kdx/kdx_fs.h"
#include "middleware/kdx/kel_crs.h"

static void _err(const char* msg) { KDXERR_CallErrFunc1_(msg); }

static void _err2(const char* head, int32_t a, int32_t b)
{
    char num[32];
    KDXERR_ItoA2(a, b, num, sizeof(num));
    KDXERR_CallErrFunc2_(head, num);
}

// Returns 1 when the range was queued and 0 after a report. The name is tested first, so a null
// name does not reach the controller and is reported as an empty string.
static int32_t _entry(KDXT_HANDLE h, const char* fname, void* dir, int32_t start_sct, int32_t nsct)
{
    if (fname == nullptr || LSC_EntryFileRange(h->lsc, fname, dir, start_sct, nsct) < 0) {
        KDXERR_CallErrFunc2_("E4063001:Can't entry file ", fname ? fname : "");
        return 0;
    }
    return 1;
}

void KDXT_EntryFname(KDXT_HANDLE kdxt, const char* fname)
{
    KDXT_EntryFnameRange(kdxt, fname, 0, KDXT_WHOLE_FILE_SCT);
}

void KDXT_EntryFnameRange(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct)
{
    KDXCRS_Enter();
    if (kdxt == nullptr)
        _err("E02080848 kdxt_EntryFnameRange: parameter error");
    else
        _entry(kdxt, fname, nullptr, start_sct, nsct);
    KDXCRS_Leave();
}

struct _AfsEntry {
    const char* arc;
    void* dir;
    int32_t start;
    int32_t nsct;
};

// Locates file flid of partition ptid; false after a failed look-up.
static bool _lookupAfs(KDXT_HANDLE h, int32_t ptid, int32_t flid, _AfsEntry* e)
{
    *e = _AfsEntry{KDXF_GetFnameFromPt(ptid), nullptr, 0, 0};
    // The archive name and the file's range come from separate calls, and a failure of either one
    // rejects the entry.
    if (KDXF_GetFnameRangeEx(ptid, flid, h->fname, &e->dir, &e->start, &e->nsct) != 0 || e->arc == nullptr) {
        _err2("E0071301 kdxt_EntryAfs: can't entry ", ptid, flid);
        return false;
    }
    return true;
}

static void _entryAfs(KDXT_HANDLE h, int32_t ptid, int32_t flid)
{
    _AfsEntry e;
    if (_lookupAfs(h, ptid, flid, &e))
        _entry(h, e.arc, e.dir, e.start, e.nsct);
}

void KDXT_EntryAfs(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid)
{
    KDXCRS_Enter();
    if (kdxt == nullptr)
        _err("E02080855 kdxt_EntryAfs: parameter error");
    else
        _entryAfs(kdxt, ptid, flid);
    KDXCRS_Leave();
}

// The caller holds the library lock and passes a non-null handle. Old playback ends before the new
// mode is set, and the controller starts after the input buffer has been reset and the flow limit
// set, so its reading begins with both in place.
static void _startSeamless(KDXT_HANDLE h)
{
    // Another play mode's reader lets go of its file; the controller's
    // reading is left alone.
    if (h->pmode == KDXT_PMODE_SLFILE)
        KDXT_StopWithoutLsc(h);
    else
        kdxt_Stop(h);
    h->pmode = KDXT_PMODE_SLFILE;
    kdxt_StartDec(h, h->sjibuf);
    h->sjibuf->vtbl->Reset(h->sjibuf);
    LSC_SetFlowLimit(h->lsc, h->reload * KDXT_SCT_LEN);
    LSC_Start(h->lsc);
    KDXT_SetLnkSw(h, 1);
}

void KDXT_StartSeamless(KDXT_HANDLE kdxt)
{
    KDXCRS_Enter();
    if (kdxt == nullptr)
        _err("E02080850 kdxt_StartSeamless: parameter error");
    else
        _startSeamless(kdxt);
    KDXCRS_Leave();
}

void KDXT_SetSeamlessLp(KDXT_HANDLE kdxt, int32_t sw)
{
    KDXCRS_Enter();
    if (kdxt == nullptr)
        _err("E02080851 kdxt_SetSeamlessLp: parameter error");
    else
        LSC_SetLpFlg(kdxt->lsc, sw);
    KDXCRS_Leave();
}

void KDXT_StartFnameLp(KDXT_HANDLE kdxt, const char* fname)
{
    KDXT_StartFnameRangeLp(kdxt, fname, 0, KDXT_WHOLE_FILE_SCT);
}

void KDXT_StartFnameRangeLp(KDXT_HANDLE kdxt, const char* fname, int32_t start_sct, int32_t nsct)
{
    if (kdxt == nullptr || fname == nullptr) {
        _err("E02080852 kdxt_StartFnameRangeLp: parameter error");
        return;
    }
    KDXCRS_Enter();
    // _startSeamless leaves the controller running when the handle is already in this mode, so it
    // is stopped here before the new item is queued.
    LSC_Stop(kdxt->lsc);
    _entry(kdxt, fname, nullptr, start_sct, nsct);
    LSC_SetLpFlg(kdxt->lsc, 1);
    _startSeamless(kdxt);
    KDXCRS_Leave();
}

void KDXT_StartAfsLp(KDXT_HANDLE kdxt, int32_t ptid, int32_t flid)
{
    // The cast turns a negative file number into a huge unsigned one, so the single comparison
    // rejects it too: -1 becomes 4294967295.
    if (kdxt == nullptr || ptid > 0 || (uint32_t)flid > 65536u) {
        _err("E0405100 kdxt_StartAfsLp: parameter error");
        return;
    }
    KDXCRS_Enter();
    _AfsEntry e;
    // The look-up comes before the stop, so a failed look-up leaves the current playback as it
    // was.
    if (_lookupAfs(kdxt, ptid, flid, &e)) {
        LSC_Stop(kdxt->lsc);
        _entry(kdxt, e.arc, e.dir, e.start, e.nsct);
        LSC_SetLpFlg(kdxt->lsc, 1);
        _startSeamless(kdxt);
    }
    KDXCRS_Leave();
}

// Returns -1 for a null handle, which keeps that case apart from an empty queue.
int32_t KDXT_GetNumFiles(KDXT_HANDLE kdxt)
{
    if (kdxt == nullptr) {
        _err("E02080854 kdxt_GetNumFiles: parameter error");
        return -1;
    }
    KDXCRS_Enter();
    int32_t n = LSC_GetNumStm(kdxt->lsc);
    KDXCRS_Leave();
    return n;
}

void KDXT_ResetEntry(KDXT_HANDLE kdxt)
{
    KDXCRS_Enter();
    if (kdxt == nullptr)
        _err("E02080849 kdxt_ResetEntry: parameter error");
    else if (kdxt->stat == KDXT_STAT_STOP)
        LSC_ResetEntry(kdxt->lsc);
    KDXCRS_Leave();
}

void KDXT_ReleaseSeamless(void) {}
