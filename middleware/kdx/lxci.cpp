/*
 * Serves files to the virtual file system without making the caller wait for an open or a read.
 * lxCiOpen and lxCiReqRd pass a request block inside the handle to the delegate lxci_dlg, whose
 * worker runs lxci_open_func or lxci_read_func. The results stay in that block until
 * lxCiExecServer finds the request completed and copies them into the handle, so a handle makes
 * progress only while the server is called. The first lxCiInit clears the root, so lxCiSetRootDir
 * has to follow it. lxCiIsExistFile and lxCiGetFileSize bypass the worker and use the disk on the
 * calling thread.
 */
#include "middleware/kdx/lxci.h"

#include <cerrno>
#include <cstring>
#include <sched.h>

#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_dlg_linux.h"
#include "middleware/kdx/kel_err.h"

static const char lxci_build[] = "\nLXCI/VARENHOLT_JR Ver.1.03 Build:Dec  3 2007 15:35:43\n";
static const char* lxci_version = nullptr;

static int32_t lxci_init_count = 0;
static KELCRS_HANDLE lxci_lock = nullptr;
alignas(4) static unsigned char lxci_lock_work[KELCRS_WORK_SIZE];
static KELDLG_HANDLE lxci_dlg = nullptr;
alignas(4) static unsigned char lxci_dlg_work[KELDLG_WORK_SIZE];
// Kept outside the delegate so that values set before lxCiInit are still applied when the worker
// is created.
static int32_t lxci_policy = SCHED_RR;
static int32_t lxci_priority = 8;
static char lxci_root[LXCI_PATH_LEN];
static LXCI_OBJ lxci_handles[LXCI_HANDLE_MAX];

// Does nothing while no lock exists, which lets functions such as lxCiSetIoThreadParam run before
// lxCiInit.
static void _lxciLock(void)
{
    if (lxci_lock)
        KELCRS_Enter(lxci_lock);
}

static void _lxciUnlock(void)
{
    if (lxci_lock)
        KELCRS_Leave(lxci_lock);
}

// Reports "<func>(<no>) : <text>".
static void _lxciErr(const char* func, int32_t no, const char* text)
{
    char msg[384];
    snprintf(msg, sizeof(msg), "%s(%d) : %s", func, no, text);
    KELERR_CallErr(msg);
}

static const char lxci_null_text[] = "NULL pointer is passed.";
static const char lxci_invalid_text[] = "Invalid handle is passed.";

// 1 when the handle is open; otherwise reports the null or invalid text.
static int32_t _lxciCheck(LXCI_HANDLE h, const char* func, int32_t nullNo, int32_t invalidNo,
                          const char* nullText = lxci_null_text, const char* invalidText = lxci_invalid_text)
{
    // The null test has to come first because the next one reads through the handle. A caller that
    // gets 0 just skips its work, as the error has already been reported.
    if (h == nullptr) {
        _lxciErr(func, nullNo, nullText);
        return 0;
    }
    if (h->in_use == 0) {
        _lxciErr(func, invalidNo, invalidText);
        return 0;
    }
    return 1;
}

// Expects lxci_lock to be held, since it reads lxci_root. A null or empty name gives the root
// itself, and a name starting with '/' is taken as a full path without the root. The root already
// ends in '/', so "data/" and "a.bin" join to "data/a.bin".
static int32_t lxci_appendRtDir(char* dst, const char* name)
{
    int n;
    if (name == nullptr || name[0] == '\0')
        n = snprintf(dst, LXCI_PATH_LEN, "%s", lxci_root);
    else if (name[0] == '/')
        n = snprintf(dst, LXCI_PATH_LEN, "%s", name);
    else
        n = snprintf(dst, LXCI_PATH_LEN, "%s%s", lxci_root, name);
    // snprintf returns the length it wanted to write, without the terminator: 255 characters fit,
    // 256 do not. A cut path could name another file, so the result is emptied instead.
    if (n < 0 || n >= LXCI_PATH_LEN) {
        dst[0] = '\0';
        return 0;
    }
    return 1;
}

// Size of an open file in bytes, -1 when it cannot be measured; the file is
// left at its start.
static long _lxciMeasure(FILE* fp)
{
    long size = -1;
    if (fseek(fp, 0, SEEK_END) == 0)
        size = ftell(fp);
    fseek(fp, 0, SEEK_SET);
    return size;
}

// Worker side: opens the file and measures it.
static void lxci_open_func(void* arg)
{
    // The worker does not take lxci_lock. It writes only to the request block, and the server
    // reads that block after KELDLG_IsCompleted, so nothing else may reuse it in between.
    LXCI_OPEN_REQ* req = (LXCI_OPEN_REQ*)arg;
    req->fp = fopen(req->path, "rb");
    // Saved at once, before a later library call can change errno; it has a meaning only when fp
    // is null.
    req->err_no = errno;
    if (req->fp == nullptr) {
        req->error = -1;
        return;
    }
    long size = _lxciMeasure(req->fp);
    if (size < 0) {
        fclose(req->fp);
        req->fp = nullptr;
        req->error = -1;
        return;
    }
    req->file_size = (int32_t)size;
    // Rounds up so that a partly filled last sector counts: 5000 bytes give 2 + 1 = 3 sectors,
    // 4096 bytes give exactly 2.
    req->sct_count = (int32_t)(size / LXCI_SECTOR_LEN) + (size % LXCI_SECTOR_LEN != 0 ? 1 : 0);
    req->error = 0;
}

// Worker side: reads whole sectors; whatever the file does not fill is zero.
static void lxci_read_func(void* arg)
{
    LXCI_READ_REQ* req = (LXCI_READ_REQ*)arg;
    if (fseek(req->fp, req->offset, SEEK_SET) != 0) {
        req->error = -1;
        return;
    }
    size_t n = fread(req->buf, 1, (size_t)req->length, req->fp);
    if (ferror(req->fp)) {
        // The stream is kept for further reads and its error flag is sticky; left set, it would
        // make the next good read look failed.
        clearerr(req->fp);
        req->error = -1;
        return;
    }
    // Happens in the last sector of a file: with 5000 bytes, sector 2 holds 904 bytes of data
    // followed by 1144 zeros.
    if (n < (size_t)req->length)
        memset((char*)req->buf + n, 0, (size_t)req->length - n);
    req->error = 0;
}

// Expects a handle in use. The request has to be ended before anything else, because the worker
// may still be using the path, the stream and the request block that are given up below.
static void lxci_Close(LXCI_HANDLE h)
{
    if (h->request_id > 0 && lxci_dlg)
        KELDLG_EndInvoke(lxci_dlg, h->request_id);
    if (h->fp == nullptr)
        h->fp = h->open_req.fp;  // an open that finished but was not collected
    if (h->fp)
        fclose(h->fp);
    // Clears in_use as well, which returns the slot to the table; the caller's handle is invalid
    // from here on.
    memset(h, 0, sizeof(*h));
}

void lxCiInit(void)
{
    lxci_version = lxci_build;
    // Nested calls only raise the count; root, handles and worker stay as they are.
    if (++lxci_init_count != 1)
        return;
    lxci_lock = KELCRS_Create(lxci_lock_work, sizeof(lxci_lock_work));
    if (lxci_lock == nullptr)
        _lxciErr("lxCiInit", 181, "Can not create critical section.");
    _lxciLock();
    lxci_root[0] = '\0';
    memset(lxci_handles, 0, sizeof(lxci_handles));
    KELDLG_Init();
    lxci_dlg = KELDLG_Create(lxci_dlg_work, sizeof(lxci_dlg_work));
    if (lxci_dlg == nullptr)
        _lxciErr("lxci_Init", 204, "Can not create delegate.");
    else
        KELDLG_SetSchedParam(lxci_dlg, lxci_policy, lxci_priority);
    _lxciUnlock();
}

void lxCiFinish(void)
{
    if (lxci_init_count <= 0)
        return;
    if (--lxci_init_count != 0)
        return;
    // Handles are closed while the delegate still exists, since lxci_Close ends their requests
    // through it. Other threads must have finished with the device by now, because the lock is
    // destroyed too.
    for (LXCI_OBJ& h : lxci_handles)
        if (h.in_use)
            lxci_Close(&h);
    if (lxci_dlg)
        KELDLG_Destroy(lxci_dlg);
    lxci_dlg = nullptr;
    KELDLG_Finish();
    if (lxci_lock)
        KELCRS_Destroy(lxci_lock);
    lxci_lock = nullptr;
}

const char* lxCiGetVersion(void) { return lxci_version; }

void lxCiSetRootDir(const char* dir)
{
    _lxciLock();
    size_t len = dir ? strlen(dir) : 0;
    // Room for a missing '/' is counted before anything is copied: 254 characters without one need
    // 255 and fit, 255 without one are refused, 255 that already end in '/' fit. An empty or null
    // directory gets no '/', so names are then used as they are.
    int32_t slash = len > 0 && dir[len - 1] != '/' ? 1 : 0;
    if (len + (size_t)slash >= LXCI_PATH_LEN) {
        // Cutting the root would send every open somewhere else: keep the old one.
        _lxciErr("lxCiSetRootDir", 240, "Root directory is too long.");
    } else {
        lxci_root[0] = '\0';
        if (dir) {
            memcpy(lxci_root, dir, len);
            if (slash)
                lxci_root[len++] = '/';
            lxci_root[len] = '\0';
        }
    }
    _lxciUnlock();
}

// Points at the live buffer, so its text changes with the next lxCiSetRootDir.
const char* lxCiGetRootDir(void) { return lxci_root; }

int32_t lxCiAppendRtDir(char* dst, const char* name)
{
    if (dst == nullptr)
        return 0;
    _lxciLock();
    int32_t ok = lxci_appendRtDir(dst, name);
    _lxciUnlock();
    return ok;
}

void lxCiSetIoThreadParam(int32_t policy, int32_t priority)
{
    _lxciLock();
    lxci_policy = policy;
    lxci_priority = priority;
    if (lxci_dlg)
        KELDLG_SetSchedParam(lxci_dlg, policy, priority);
    _lxciUnlock();
}

// The callback is ignored; errors of this device go to KELERR_CallErr.
void lxCiEntryErrFunc(CVFS_ERRFN, void*) {}

// Opens a name below the root on the calling thread; null when it cannot.
static FILE* _lxciOpenNow(const char* name, const char* func, int32_t nullNo)
{
    char path[LXCI_PATH_LEN];
    if (name == nullptr) {
        _lxciErr(func, nullNo, lxci_null_text);
        return nullptr;
    }
    // The lock is held just while the path is built, so a slow fopen here does not hold up the
    // server. A path that is too long gives null without a report. The caller has to close the
    // returned stream.
    if (!lxCiAppendRtDir(path, name))
        return nullptr;
    return fopen(path, "rb");
}

int32_t lxCiIsExistFile(const char* name)
{
    FILE* fp = _lxciOpenNow(name, "lxCiIsExistFile", 419);
    if (fp == nullptr)
        return 0;
    fclose(fp);
    return 1;
}

// Returns 0 for a missing file as well as for an empty one; lxCiIsExistFile tells them apart.
int32_t lxCiGetFileSize(const char* name)
{
    FILE* fp = _lxciOpenNow(name, "lxCiGetFileSize", 448);
    if (fp == nullptr)
        return 0;
    long size = _lxciMeasure(fp);
    fclose(fp);
    // A failed measurement is no size at all, not a huge one.
    return size < 0 ? 0 : (int32_t)(size & 0x7FFFFFFF);
}

LXCI_HANDLE lxCiOpen(const char* name, void*, int32_t mode)
{
    _lxciLock();
    LXCI_HANDLE h = nullptr;
    if (name == nullptr) {
        _lxciErr("lxci_Open", 564, lxci_null_text);
    } else if (mode != 0) {
        _lxciErr("lxci_Open", 568, "File open mode is illegal.");
    } else if (lxci_dlg == nullptr) {
        _lxciErr("lxci_Init", 204, "Can not create delegate.");
    } else {
        for (LXCI_OBJ& e : lxci_handles) {
            if (!e.in_use) {
                h = &e;
                break;
            }
        }
        if (h == nullptr) {
            _lxciErr("lxci_Open", 583, "Not enough handle resource.");
        } else {
            memset(h, 0, sizeof(*h));
            // in_use is still 0 here, so refusing the name leaves the slot free without any
            // cleanup.
            if (!lxci_appendRtDir(h->path, name)) {
                char detail[320];
                snprintf(detail, sizeof(detail), "File name is too long (%.200s).", name);
                _lxciErr("lxci_Open", 587, detail);
                h = nullptr;
            } else {
                // The worker reads the path later, so it gets the copy in the handle and not the
                // caller's string.
                h->open_req.path = h->path;
                // A refused request is no error: the id is then below 1, and lxci_ExecHndl offers
                // the open again on each server pass until it is accepted.
                h->request_id = KELDLG_TryBeginInvoke(lxci_dlg, lxci_open_func, &h->open_req);
                h->stat = CVFS_STAT_IDLE;
                h->in_use = 1;
            }
        }
    }
    _lxciUnlock();
    return h;
}

void lxCiClose(LXCI_HANDLE h)
{
    _lxciLock();
    if (_lxciCheck(h, "lxci_Close", 661, 665))
        lxci_Close(h);
    _lxciUnlock();
}

int32_t lxCiSeek(LXCI_HANDLE h, int32_t offset, int32_t origin)
{
    _lxciLock();
    int32_t result = 0;
    if (_lxciCheck(h, "lxci_Seek", 715, 719)) {
        // sct_count is 0 until the server has collected the open, so a seek made earlier is worked
        // out against a length of 0.
        h->position = cvFsSeekSector(h->position, h->sct_count, offset, origin, 0);
        result = h->position;
    }
    _lxciUnlock();
    return result;
}

int32_t lxCiTell(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = _lxciCheck(h, "lxci_Tell", 757, 761) ? h->position : 0;
    _lxciUnlock();
    return result;
}

// A read waiting to be collected; its handle's request block must not be
// reused, and the worker serves one request at a time anyway.
static int32_t _lxciReadPending(void)
{
    for (const LXCI_OBJ& e : lxci_handles)
        if (e.in_use && e.stat == CVFS_STAT_EXEC)
            return 1;
    return 0;
}

int32_t lxCiReqRd(LXCI_HANDLE h, int32_t nsct, void* buf)
{
    _lxciLock();
    int32_t result = 0;
    if (buf == nullptr) {
        _lxciErr("lxci_ReqRd", 790, lxci_null_text);
    } else if (!_lxciCheck(h, "lxci_ReqRd", 790, 794)) {
    } else if (nsct < 0) {
        _lxciErr("lxci_ReqRd", 798, "Illegal request size.");
    } else if (nsct == 0) {
        // Nothing to transfer, so the read completes without the worker and needs no server pass.
        h->stat = CVFS_STAT_COMPLETE;
    } else if (h->fp == nullptr) {
        _lxciErr("lxci_ReqRd", 800, "File is not opened.");
    } else if (h->stat == CVFS_STAT_EXEC) {
        // Its own read is still running: its request id must stay for the
        // server to wait on.
    } else if (_lxciReadPending()) {
        h->request_id = -1;
    } else {
        // Cuts the request at the end of the file: at position 8 of 10 sectors, a request for 4 is
        // accepted as 2. The return value tells the caller how many were taken.
        int32_t count = nsct < h->sct_count - h->position ? nsct : h->sct_count - h->position;
        h->read_req.fp = h->fp;
        h->read_req.offset = h->position * LXCI_SECTOR_LEN;
        h->read_req.length = count * LXCI_SECTOR_LEN;
        h->read_req.buf = buf;
        h->read_req.error = 0;
        h->request_id = KELDLG_TryBeginInvoke(lxci_dlg, lxci_read_func, &h->read_req);
        if (h->request_id < 0) {
            h->request_id = -1;
        } else {
            h->req_sct = count;
            // Moves on when the read is accepted, not when it completes, so lxCiTell already gives
            // the sector after it. A failed or stopped read does not move it back.
            h->position += count;
            h->stat = CVFS_STAT_EXEC;
            h->num_tr = 0;
            result = count;
        }
    }
    _lxciUnlock();
    return result;
}

void lxCiFinishPending(void)
{
    _lxciLock();
    // Only the worker's part is finished here; the handle keeps its state until the next
    // lxCiExecServer collects the result.
    if (lxci_dlg != nullptr && lxci_dlg->request_id > 0)
        KELDLG_EndInvoke(lxci_dlg, lxci_dlg->request_id);
    _lxciUnlock();
}

void lxCiStopTr(LXCI_HANDLE h)
{
    _lxciLock();
    if (_lxciCheck(h, "lxci_StopTr", 883, 887)) {
        // Ending the request makes sure the worker no longer writes to the caller's buffer. An
        // open in progress has state IDLE, so it skips this and keeps its request id.
        if (h->stat == CVFS_STAT_EXEC) {
            KELDLG_EndInvoke(lxci_dlg, h->request_id);
            h->request_id = 0;
        }
        h->stat = CVFS_STAT_IDLE;
    }
    _lxciUnlock();
}

int32_t lxCiGetStat(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = _lxciCheck(h, "lxci_GetStat", 921, 925) ? h->stat : 0;
    _lxciUnlock();
    return result;
}

int32_t lxCiGetSctLen(LXCI_HANDLE) { return LXCI_SECTOR_LEN; }

void lxCiSetSctLen(LXCI_HANDLE, int32_t)
{
    _lxciLock();
    _lxciErr("lxCiSetSctLen", 950, "Can not change sector size.");
    _lxciUnlock();
}

int32_t lxCiGetNumTr(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = _lxciCheck(h, "lxci_GetNumTr", 975, 979) ? h->num_tr : 0;
    _lxciUnlock();
    return result;
}

int32_t lxCiGetNumTrLower(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = _lxciCheck(h, "lxci_GetNumTrLower", 1079, 1083) ? h->num_tr : 0;
    _lxciUnlock();
    return result;
}

int32_t lxCiGetNumTrUpper(LXCI_HANDLE) { return 0; }

int32_t lxCiGetFileSizeByHndl(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = _lxciCheck(h, "lxci_GetFileSizeByHndl", 522, 526) ? (h->file_size & 0x7FFFFFFF) : 0;
    _lxciUnlock();
    return result;
}

// Gives 1 only after the server has collected a successful open, not as soon as lxCiOpen returns.
int32_t lxCiIsFileOpened(LXCI_HANDLE h)
{
    _lxciLock();
    int32_t result = 0;
    if (_lxciCheck(h, "lxci_IsFileOpened", 1111, 1115, "E2005060801 : NULL pointer is passed.",
                   "E2005060802 : Invalid handle is passed."))
        result = h->fp != nullptr ? 1 : 0;
    _lxciUnlock();
    return result;
}

int32_t lxCiOptionFunc(LXCI_HANDLE h, int32_t code, int32_t, int32_t)
{
    switch (code) {
    case CVFS_OPT_NUMTR_UPPER:
        return lxCiGetNumTrUpper(h);
    case CVFS_OPT_NUMTR_LOWER:
        return lxCiGetNumTrLower(h);
    case CVFS_OPT_FILE_SIZE:
        return lxCiGetFileSizeByHndl(h);
    case CVFS_OPT_IS_OPENED:
        return lxCiIsFileOpened(h);
    default:
        return -1;
    }
}

// One handle's step of the server; the lock is held.
static void lxci_ExecHndl(LXCI_HANDLE h)
{
    char detail[320];
    // An open handle in state IDLE has its stream set and falls through both branches, so it costs
    // nothing per pass.
    if (h->stat == CVFS_STAT_IDLE && h->fp == nullptr) {
        if (h->request_id < 1) {
            h->request_id = KELDLG_TryBeginInvoke(lxci_dlg, lxci_open_func, &h->open_req);
            return;
        }
        if (!KELDLG_IsCompleted(lxci_dlg, h->request_id))
            return;
        if (h->open_req.error) {
            snprintf(detail, sizeof(detail), "E2005060810 : Can not open file (errno = %d, file = %s).",
                     h->open_req.err_no, h->path);
            _lxciErr("lxci_ExecHndl", 324, detail);
            // Leaving IDLE stops the branch above from trying the same open again on every pass.
            h->stat = CVFS_STAT_ERR;
        }
        h->request_id = 0;
        h->fp = h->open_req.fp;
        h->file_size = h->open_req.file_size;
        h->sct_count = h->open_req.sct_count;
    } else if (h->stat == CVFS_STAT_EXEC) {
        if (!KELDLG_IsCompleted(lxci_dlg, h->request_id))
            return;
        if (h->read_req.error) {
            snprintf(detail, sizeof(detail), "E2005072815 : Reading error occurred (%s).", h->path);
            _lxciErr("lxci_ExecHndl", 358, detail);
            h->stat = CVFS_STAT_ERR;
            h->num_tr = 0;
        } else {
            h->stat = CVFS_STAT_COMPLETE;
            // Counts whole sectors, including the zeros after the end of the file: 3 sectors of a
            // 5000-byte file give 6144.
            h->num_tr = h->req_sct * LXCI_SECTOR_LEN;
        }
        h->request_id = 0;
    }
}

void lxCiExecServer(void)
{
    _lxciLock();
    if (lxci_dlg)
        for (LXCI_OBJ& h : lxci_handles)
            if (h.in_use)
                lxci_ExecHndl(&h);
    _lxciUnlock();
}

// Filled by position, so the order has to match the fields of CVFS_DEVICE_IF; a null entry is an
// operation this device does not provide.
static const CVFS_DEVICE_IF lxci_interface = {
    lxCiExecServer,
    lxCiEntryErrFunc,
    lxCiGetFileSize,
    nullptr,
    CvfsOpenOp<lxCiOpen>::call,
    CvfsHandleOp<lxCiClose>::call,
    CvfsHandleOp<lxCiSeek>::call,
    CvfsHandleOp<lxCiTell>::call,
    CvfsHandleOp<lxCiReqRd>::call,
    nullptr,
    CvfsHandleOp<lxCiStopTr>::call,
    CvfsHandleOp<lxCiGetStat>::call,
    CvfsHandleOp<lxCiGetSctLen>::call,
    CvfsHandleOp<lxCiSetSctLen>::call,
    CvfsHandleOp<lxCiGetNumTr>::call,
    nullptr,
    lxCiIsExistFile,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    nullptr,
    CvfsHandleOp<lxCiOptionFunc>::call,
    nullptr,
};

const CVFS_DEVICE_IF* lxCiGetInterface(void) { return &lxci_interface; }
