/*
 * Moves sectors of a file into a stream joint; each reader is a slot of a fixed table, stepped by
 * a server. Bind, release and stop are recorded as flags; _execHndl carries them out between
 * requests, and _readStep then collects the request in flight and issues the next. The waiting
 * calls loop over _waitPass until the flags show the work done. A slot needs a joint, a bind, an
 * end sector and a start; the end sector begins at 0 and caps each request, so nothing is read
 * before KDXSTM_SetEos. Nested calls take the library lock again, so it has to be reentrant.
 */
#include "middleware/kdx/kdx_stmc.h"

#include <climits>
#include <cstring>
#include <sched.h>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_sjd.h"
#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/svm.h"

static KDXSTM_OBJ kdxstm_obj[KDXSTM_MAX_OBJ];
static int32_t kdxstm_init_count = 0;
// Failures in a row that are tolerated. At the initial 0 the first failed read already leads to
// the error state. Init does not reset it.
static int32_t kdxstm_retry_max = 0;
static int32_t kdxstm_svr_busy = 0;
static int32_t kdxstm_upd_busy = 0;
static int32_t kdxstm_internal_err = 0;

// Rounds up to whole sectors: 4096 bytes give 2, 4097 give 3. A negative length has no positive
// remainder, so it is not rounded up.
static int32_t _sctOf(int64_t bytes)
{
    int64_t s = bytes / KDXSTM_SCT_LEN;
    if (bytes % KDXSTM_SCT_LEN > 0)
        s++;
    return s > INT32_MAX ? INT32_MAX : (int32_t)s;
}

// len_lo is unsigned, so widening it brings in no sign bits that would spoil the high word.
static int64_t _lenOf(const KDXSTM_OBJ* h) { return ((int64_t)h->len_hi << 32) | h->len_lo; }

static void _setLen(KDXSTM_OBJ* h, int64_t bytes)
{
    h->len_lo = (uint32_t)bytes;
    h->len_hi = (int32_t)(bytes >> 32);
    h->nsct = _sctOf(bytes);
}

// The chunk pointer doubles as the in-flight mark, so ck has to be cleared on each path that ends
// a request; otherwise a stop, release or bind would wait forever.
static int32_t _inFlight(const KDXSTM_OBJ* h) { return h->ck.data != nullptr; }

// Free plus data is the joint's whole size only while no chunk is taken out of it. Both thresholds
// are reset to that size, so KDXSTM_SetBufSize has to come after the attach. With a null joint the
// old sizes stay.
static void _attachSj(KDXSTM_OBJ* h, SJ_HANDLE sj)
{
    h->sj = sj;
    if (sj) {
        int32_t total = sj->vtbl->GetNumData(sj, SJ_LIN_FREE) + sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
        h->capacity = total;
        h->chunk_max = total;
        h->refill = total;
    }
}

// Hands the chunk in flight back to the joint's free line.
static void _returnChunk(KDXSTM_OBJ* h)
{
    if (h->sj && h->ck.data && h->ck.len > 0)
        h->sj->vtbl->UngetChunk(h->sj, SJ_LIN_FREE, &h->ck);
    h->ck = {};
    h->req_sct = 0;
}

// With a limit of 2, two failures in a row raise retry to 2 and reading goes on; the third sets
// the error state. A negative limit never sets it, and the counter then stops at INT32_MAX. A
// completed read puts retry back to 0.
static void _countFailure(KDXSTM_OBJ* h)
{
    if (kdxstm_retry_max < 0) {
        if (h->retry < INT32_MAX)
            h->retry++;
    } else if (h->retry >= kdxstm_retry_max) {
        h->stat = KDXSTM_STAT_ERR;
    } else {
        h->retry++;
    }
}

static void _reportOpen(const char* head, const char* name) { KDXERR_CallErrFunc2_(head, name ? name : ""); }

static void _closeFs(KDXSTM_OBJ* h)
{
    if (h->fs)
        cvFsClose(h->fs);
    h->fs = nullptr;
    h->openflg = 0;
}

// Opening of a bound file: its size becomes known and the range is cut to it.
static void _bindStep(KDXSTM_OBJ* h)
{
    // A file already open is kept and only the new range is worked out against it, so binding
    // another file needs a release first.
    if (h->openflg == 0) {
        h->openflg = 1;
        if (h->fs == nullptr) {
            h->fs = cvFsOpen(h->fname, h->dir, 0);
            if (h->fs == nullptr) {
                _reportOpen("E02110501 kdxstmf_stat_exec: can't open ", h->fname);
                h->openflg = 0;
                h->stat = KDXSTM_STAT_ERR;
                // Clearing bindreq on failure too is what ends the wait in KDXSTM_BindFile.
                h->bindreq = 0;
                return;
            }
        }
    }
    if (h->fs == nullptr)
        return;
    if (cvFsGetStat(h->fs) == CVFS_STAT_ERR) {
        _reportOpen("E05072801 kdxstmf_stat_exec: can't open ", h->fname);
        _closeFs(h);
        h->stat = KDXSTM_STAT_ERR;
        h->bindreq = 0;
        return;
    }
    // Still opening: bindreq stays set and the next step asks again.
    if (cvFsIsFileOpened(h->fs) != 1)
        return;
    int64_t bytes;
    int32_t file_sct;
    // With dir set, the size is the sector position at the end of the file, so it is a multiple of
    // the sector length. The second seek goes back to the start.
    if (h->dir) {
        file_sct = cvFsSeek(h->fs, 0, 2);
        cvFsSeek(h->fs, 0, 0);
        if (file_sct < 0)
            file_sct = 0;
        bytes = (int64_t)file_sct * KDXSTM_SCT_LEN;
    } else {
        bytes = cvFsGetFileSizeByHndl(h->fs);
        if (bytes < 0)
            bytes = cvFsGetFileSize(h->fname);
        if (bytes < 0)
            bytes = 0;
        file_sct = _sctOf(bytes);
    }
    int64_t len = _lenOf(h);
    if (h->len_hi == 0 && h->len_lo == KDXSTM_WHOLE_FILE)
        len = bytes;
    if (h->start_sct < 0)
        h->start_sct = 0;
    if (h->start_sct > file_sct)
        h->start_sct = file_sct;
    // A file of 10000 bytes has 5 sectors. From sector 3 the room is 10000 - 6144 = 3856 bytes,
    // which makes nsct 2. From sector 5 it is 10000 - 10240 = -240, hence the cut to 0.
    int64_t room = bytes - (int64_t)h->start_sct * KDXSTM_SCT_LEN;
    if (room < 0)
        room = 0;
    if (len > room)
        len = room;
    if (len < 0)
        len = 0;
    _setLen(h, len);
    h->pos = 0;
    h->bindreq = 0;
}

// Collects a finished request and issues the next one.
static void _readStep(KDXSTM_OBJ* h)
{
    if (_inFlight(h)) {
        int32_t st = cvFsGetStat(h->fs);
        if (st == CVFS_STAT_COMPLETE) {
            SJ_CHUNK first, rest;
            // Only the sectors read become data: of a 10000-byte chunk with 4 sectors requested,
            // 8192 bytes go to the data line and 1808 back to the free line.
            SJ_SplitChunk(&h->ck, h->req_sct * KDXSTM_SCT_LEN, &first, &rest);
            h->sj->vtbl->PutChunk(h->sj, SJ_LIN_DATA, &first);
            if (rest.data && rest.len > 0)
                h->sj->vtbl->UngetChunk(h->sj, SJ_LIN_FREE, &rest);
            h->rdbytes += (uint32_t)h->req_sct * KDXSTM_SCT_LEN;
            h->pos += h->req_sct;
            // Cleared before the callback, so a seek, stop or start made from it finds no request
            // in flight.
            h->ck = {};
            h->req_sct = 0;
            h->rdflg = 0;
            // Requests are cut at eos, so pos lands on it exactly. The callback runs before the
            // end test below: if it seeks back, pos is below nsct again and reading goes on, which
            // allows a loop.
            if (h->pos == h->eos && h->eosfn)
                h->eosfn(h->eosobj);
            // rdbytes counts from the last start, not from the start of the range, so a seek does
            // not disturb the limit.
            if (h->pos >= h->nsct || (h->rdlimit <= 0xFFFFE && h->rdbytes / KDXSTM_SCT_LEN >= h->rdlimit))
                h->stat = KDXSTM_STAT_END;
            h->retry = 0;
        } else if (st == CVFS_STAT_ERR) {
            _returnChunk(h);
            h->rdflg = 0;
            _countFailure(h);
        } else {
            return;
        }
        if (h->stat != KDXSTM_STAT_READ)
            return;
    }
    if (h->rdflg)
        return;
    // Set while a request is being issued, so a nested step returns above instead of taking a
    // second chunk. Once a request is accepted it stays set until that request is collected.
    h->rdflg = 1;
    if (!h->pause && !h->stopreq) {
        if (h->nsct == 0) {
            h->rdflg = 0;
            h->stat = KDXSTM_STAT_END;
            return;
        }
        if (h->sj == nullptr) {
            h->rdflg = 0;
            kdxstm_internal_err++;
            return;
        }
        // Bytes that are not free, whether unread data or taken out by the consumer. With a
        // capacity of 65536 and 16384 free, 49152 are held, and a read goes out only if refill is
        // larger.
        int32_t held = h->capacity - h->sj->vtbl->GetNumData(h->sj, SJ_LIN_FREE);
        if (held < h->refill) {
            SJ_CHUNK ck;
            h->sj->vtbl->GetChunk(h->sj, SJ_LIN_FREE, h->chunk_max, &ck);
            int64_t n = ck.len / KDXSTM_SCT_LEN;
            // The smallest of chunk, eos, range, request size and start limit wins. A pos beyond
            // eos makes n negative, and nothing is requested.
            if (n > (int64_t)h->eos - h->pos)
                n = (int64_t)h->eos - h->pos;
            if (n > (int64_t)h->nsct - h->pos)
                n = (int64_t)h->nsct - h->pos;
            if (n > h->rdsct)
                n = h->rdsct;
            // Seeking before each request makes a changed pos or start sector take effect here.
            cvFsSeek(h->fs, h->start_sct + h->pos, 0);
            if (h->rdlimit <= 0xFFFFE && n > (int64_t)h->rdlimit - h->rdbytes / KDXSTM_SCT_LEN)
                n = (int64_t)h->rdlimit - h->rdbytes / KDXSTM_SCT_LEN;
            // A chunk below one sector asks for nothing: the reader waits for space.
            int32_t got = (n > 0 && ck.data) ? cvFsReqRd(h->fs, (int32_t)n, ck.data) : 0;
            if (got > 0) {
                h->ck = ck;
                h->req_sct = got;
                return;
            }
            // The chunk goes back whole, or its space would be lost to the joint.
            if (ck.data && ck.len > 0)
                h->sj->vtbl->UngetChunk(h->sj, SJ_LIN_FREE, &ck);
            h->rdflg = 0;
            // A refused request counts as a failure only if the file system reports an error;
            // otherwise the next step simply tries again.
            if (n > 0 && cvFsGetStat(h->fs) == CVFS_STAT_ERR)
                _countFailure(h);
            return;
        }
    }
    h->rdflg = 0;
}

// Stop, release and bind wait until nothing is in flight, because a running request still uses the
// chunk and the file. Closing comes before binding, so a bind recorded after a release opens its
// own file in the same step.
static void _execHndl(KDXSTM_OBJ* h)
{
    if (!_inFlight(h)) {
        if (h->stopreq) {
            h->stopreq = 0;
            // A start made after the stop request wins: startflg keeps the reading state and only
            // the stop request is dropped.
            if (!h->startflg)
                h->stat = KDXSTM_STAT_STOP;
        }
        if (h->relreq) {
            _closeFs(h);
            h->relreq = 0;
        }
        if (h->bindreq && !h->relreq)
            _bindStep(h);
        h->startflg = 0;
    }
    // A start may come before the open is done; reading begins once the bind is settled.
    if (h->stat == KDXSTM_STAT_READ && h->openflg && h->fs && !h->bindreq)
        _readStep(h);
}

// One wait pass for handle h: the servers, and h's own step when its pass is
// already running further up on this thread (the library lock is held, so a
// taken busy flag is this thread's).
static void _waitPass(KDXSTM_OBJ* h)
{
    KDXSTM_ExecWaitSvr();
    if (kdxstm_svr_busy) {
        KDXSTM_ExecFsSvr();
        _execHndl(h);
    }
    sched_yield();
}

void KDXSTM_ExecFsPass(void) { KDXT_ExecFsSvr(); }

void KDXSTM_ExecWaitSvr(void)
{
    KDXCRS_Enter();
    KDXT_ExecFsSvr();
    KDXT_ExecServer();
    KDXCRS_Leave();
}

void KDXSTM_Init(void)
{
    KDXCRS_Enter();
    if (++kdxstm_init_count == 1) {
        memset(kdxstm_obj, 0, sizeof(kdxstm_obj));
        kdxstm_internal_err = 0;
    }
    KDXCRS_Leave();
}

void KDXSTM_Finish(void)
{
    KDXCRS_Enter();
    // Clearing the slots neither stops reads nor closes files, so handles have to be destroyed
    // before the last Finish.
    if (kdxstm_init_count > 0 && --kdxstm_init_count == 0)
        memset(kdxstm_obj, 0, sizeof(kdxstm_obj));
    KDXCRS_Leave();
}

void KDXSTM_Reset(void) {}
void KDXSTM_ExecFsIdle(void) {}
void KDXSTM_EntryErrFunc(void) {}

KDXSTM_HANDLE KDXSTM_Create(SJ_HANDLE sj, int32_t pool)
{
    KDXCRS_Enter();
    int32_t first = pool > 255 ? KDXT_GetNrmlFirstStm() : KDXSTM_RT_FIRST;
    int32_t num = pool > 255 ? KDXT_GetNrmlNumStm() : KDXT_GetRtimeNumStm();
    if (first < 0)
        first = 0;
    // Keeps the search inside the table: from slot 24, a count of 20 is cut to 16.
    if (num > KDXSTM_MAX_OBJ - first)
        num = KDXSTM_MAX_OBJ - first;
    KDXSTM_OBJ* h = nullptr;
    for (int32_t i = first; i < first + num; i++) {
        if (!kdxstm_obj[i].used) {
            h = &kdxstm_obj[i];
            break;
        }
    }
    if (h) {
        memset(h, 0, sizeof(*h));
        h->used = 1;
        h->pool = pool > 255 ? 0 : 1;
        h->stat = KDXSTM_STAT_STOP;
        h->rdlimit = KDXSTM_NO_LIMIT;
        h->rdsct = KDXSTM_DEF_REQ_SCT;
        _attachSj(h, sj);
    }
    KDXCRS_Leave();
    return h;
}

// Stop and release come before the wipe, which would otherwise forget the open file and the chunk
// in flight without giving them back.
void KDXSTM_Destroy(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return;
    KDXCRS_Enter();
    KDXSTM_Stop(stm);
    KDXSTM_ReleaseFile(stm);
    memset(stm, 0, sizeof(*stm));
    KDXCRS_Leave();
}

// Only the pointers fname and dir are kept, so both must stay valid: the name is used again by the
// open, the size lookup and the error reports. The length is provisional until _bindStep cuts it
// to the file.
int32_t KDXSTM_BindFileNw(KDXSTM_HANDLE stm, const char* fname, void* dir, int32_t start_sct, uint32_t len_lo,
                          int32_t len_hi)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    stm->fname = fname;
    stm->dir = dir;
    stm->start_sct = start_sct;
    _setLen(stm, ((int64_t)len_hi << 32) | len_lo);
    stm->pos = 0;
    stm->bindreq = 1;
    KDXCRS_Leave();
    return 1;
}

// Returns 1 even if the open failed; the failure shows as the error state in KDXSTM_GetStat.
int32_t KDXSTM_BindFile(KDXSTM_HANDLE stm, const char* fname, void* dir, int32_t start_sct, uint32_t len_lo,
                        int32_t len_hi)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    KDXSTM_BindFileNw(stm, fname, dir, start_sct, len_lo, len_hi);
    _execHndl(stm);
    while (stm->bindreq)
        _waitPass(stm);
    KDXCRS_Leave();
    return 1;
}

// Drops a pending bind and closes at once if nothing is in flight; otherwise relreq stays set and
// a later server step closes the file.
int32_t KDXSTM_ReleaseFileNw(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    KDXSTM_StopNw(stm);
    if (stm->openflg || stm->fs)
        stm->relreq = 1;
    stm->bindreq = 0;
    _execHndl(stm);
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_ReleaseFile(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    KDXSTM_Stop(stm);
    KDXSTM_ReleaseFileNw(stm);
    while (stm->openflg || stm->fs || stm->relreq)
        _waitPass(stm);
    KDXCRS_Leave();
    return 1;
}

// A file waiting for its release still counts as opened; one whose bind is pending does not.
int32_t KDXSTM_IsOpened(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return 0;
    return (stm->relreq || (stm->openflg && !stm->bindreq)) ? 1 : 0;
}

int32_t KDXSTM_IsOpenReq(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return 0;
    return (stm->bindreq || stm->openflg) ? 1 : 0;
}

int32_t KDXSTM_IsOpenedFile(KDXSTM_HANDLE stm) { return stm ? stm->openflg : 0; }

// Reading continues from the current pos, which is not rewound here.
static int32_t _start(KDXSTM_HANDLE stm, uint32_t limit)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    // A request still running is cancelled and its chunk given back, so the
    // joint loses no space and no old sectors land in it later.
    if (_inFlight(stm)) {
        if (stm->fs)
            cvFsStopTr(stm->fs);
        _returnChunk(stm);
    }
    stm->rdlimit = limit;
    stm->rdbytes = 0;
    stm->retry = 0;
    stm->rdflg = 0;
    stm->ck = {};
    stm->req_sct = 0;
    stm->startflg = 1;
    stm->stat = stm->nsct == 0 ? KDXSTM_STAT_END : KDXSTM_STAT_READ;
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_Start(KDXSTM_HANDLE stm) { return _start(stm, KDXSTM_NO_LIMIT); }

// A negative count becomes a huge unsigned limit, which means no limit.
int32_t KDXSTM_Start2(KDXSTM_HANDLE stm, int32_t nsct) { return _start(stm, (uint32_t)nsct); }

int32_t KDXSTM_StopNw(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    // The running request is left to finish. Clearing startflg keeps an earlier start from
    // overriding this stop.
    if (stm->stat == KDXSTM_STAT_READ && _inFlight(stm)) {
        stm->stopreq = 1;
        stm->startflg = 0;
    } else {
        stm->stat = KDXSTM_STAT_STOP;
    }
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_Stop(KDXSTM_HANDLE stm)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    KDXSTM_StopNw(stm);
    while (stm->stat != KDXSTM_STAT_STOP || _inFlight(stm))
        _waitPass(stm);
    KDXCRS_Leave();
    return 1;
}

// Clamps to 0 through nsct. Call it with nothing in flight: a completing request adds its sectors
// to whatever pos holds by then.
int32_t KDXSTM_Seek(KDXSTM_HANDLE stm, int32_t sct)
{
    if (stm == nullptr)
        return 0;
    KDXCRS_Enter();
    if (sct < 0)
        sct = 0;
    stm->pos = sct < stm->nsct ? sct : stm->nsct;
    int32_t pos = stm->pos;
    KDXCRS_Leave();
    return pos;
}

int32_t KDXSTM_Tell(KDXSTM_HANDLE stm) { return (stm && stm->fs) ? stm->pos : 0; }

int32_t KDXSTM_GetCurOfst(KDXSTM_HANDLE stm, int32_t* sct)
{
    int32_t pos = KDXSTM_Tell(stm);
    if (sct)
        *sct = pos;
    return pos;
}

int32_t KDXSTM_SetOfst(KDXSTM_HANDLE stm, int32_t sct)
{
    if (stm == nullptr)
        return 0;
    KDXCRS_Enter();
    stm->start_sct = sct;
    int32_t pos = KDXSTM_Seek(stm, 0);
    KDXCRS_Leave();
    return pos;
}

int32_t KDXSTM_SetEos(KDXSTM_HANDLE stm, int32_t sct)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    // nsct is read at the time of the call, so a negative value belongs after the bind has
    // finished.
    stm->eos = sct < 0 ? stm->nsct : sct;
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_EntryEosFunc(KDXSTM_HANDLE stm, KDXSTM_EOSFN fn, void* obj)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    stm->eosfn = fn;
    stm->eosobj = obj;
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_SetSj(KDXSTM_HANDLE stm, SJ_HANDLE sj)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    _attachSj(stm, sj);
    KDXCRS_Leave();
    return 1;
}

SJ_HANDLE KDXSTM_GetSj(KDXSTM_HANDLE stm) { return stm ? stm->sj : nullptr; }

int32_t KDXSTM_SetBufSize(KDXSTM_HANDLE stm, int32_t refill_bytes, int32_t chunk_bytes)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    stm->refill = refill_bytes;
    stm->chunk_max = chunk_bytes;
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_GetBufSize(KDXSTM_HANDLE stm, int32_t* refill_bytes, int32_t* chunk_bytes)
{
    if (stm == nullptr)
        return -1;
    if (refill_bytes)
        *refill_bytes = stm->refill;
    if (chunk_bytes)
        *chunk_bytes = stm->chunk_max;
    return 1;
}

int32_t KDXSTM_SetReqRdSize(KDXSTM_HANDLE stm, int32_t nsct)
{
    if (stm == nullptr)
        return -1;
    stm->rdsct = nsct;
    return 1;
}

// Holds back new requests only: the one in flight still lands in the joint, and the state stays
// reading.
int32_t KDXSTM_SetPause(KDXSTM_HANDLE stm, int32_t sw)
{
    if (stm == nullptr)
        return -1;
    stm->pause = sw ? 1 : 0;
    return 1;
}

int32_t KDXSTM_GetPause(KDXSTM_HANDLE stm) { return stm ? stm->pause : 0; }

// Not checked against the file here, though a bind still pending cuts it later.
int32_t KDXSTM_SetRdSct(KDXSTM_HANDLE stm, int32_t nsct)
{
    if (stm == nullptr)
        return -1;
    KDXCRS_Enter();
    _setLen(stm, (int64_t)nsct * KDXSTM_SCT_LEN);
    KDXCRS_Leave();
    return 1;
}

int32_t KDXSTM_GetStat(KDXSTM_HANDLE stm) { return stm ? stm->stat : 0; }

int32_t KDXSTM_GetReadFlg(KDXSTM_HANDLE stm) { return stm ? stm->rdflg : 0; }

int32_t KDXSTM_GetFileSct(KDXSTM_HANDLE stm) { return stm ? stm->nsct : 0; }

int32_t KDXSTM_GetFileLen(KDXSTM_HANDLE stm) { return stm ? (int32_t)stm->len_lo : 0; }

int64_t KDXSTM_GetFileLen64(KDXSTM_HANDLE stm) { return stm ? _lenOf(stm) : 0; }

int32_t KDXSTM_GetCvdfsStat(KDXSTM_HANDLE stm, int32_t* st)
{
    KDXCRS_Enter();
    int32_t s = (stm && stm->fs) ? cvFsGetStat(stm->fs) : CVFS_STAT_IDLE;
    KDXCRS_Leave();
    if (st)
        *st = s;
    return s;
}

int32_t KDXSTM_GetFad(KDXSTM_HANDLE, int32_t* fad)
{
    if (fad)
        *fad = 0;
    return 0;
}

int32_t KDXSTM_GetNumErr(KDXSTM_HANDLE stm) { return stm ? stm->retry : 0; }

int32_t KDXSTM_GetNumInternalErr(void) { return kdxstm_internal_err; }

int32_t KDXSTM_GetFileSize(const char* fname)
{
    KDXCRS_Enter();
    int32_t size = cvFsGetFileSize(fname);
    KDXCRS_Leave();
    return size;
}

int64_t KDXSTM_GetFileSize64(const char* fname) { return (int64_t)KDXSTM_GetFileSize(fname); }

int32_t KDXSTM_GetFsizeByte(const char* fname, int32_t* bytes)
{
    int32_t size = KDXSTM_GetFileSize(fname);
    if (bytes)
        *bytes = size;
    return 1;
}

int32_t KDXSTM_GetFsizeSct(const char* fname, int32_t* sct)
{
    int32_t size = KDXSTM_GetFileSize(fname);
    if (sct)
        *sct = _sctOf(size);
    return 1;
}

int32_t KDXSTM_IsExistFile(const char* fname)
{
    KDXCRS_Enter();
    int32_t r = cvFsIsExistFile(fname);
    KDXCRS_Leave();
    return r;
}

void KDXT_SetNumRetry(int32_t n) { kdxstm_retry_max = n; }

int32_t KDXT_GetNumRetry(void) { return kdxstm_retry_max; }

// The busy flag makes a nested call, such as one from the eos callback, return without stepping;
// _waitPass tests the same flag to step its own handle.
int32_t KDXSTM_ExecServer(void)
{
    KDXCRS_Enter();
    if (SVM_TestAndSet(&kdxstm_svr_busy)) {
        for (KDXSTM_OBJ& h : kdxstm_obj)
            if (h.used)
                _execHndl(&h);
        kdxstm_svr_busy = 0;
    }
    KDXCRS_Leave();
    return 0;
}

// Carries out no stop, release or bind. A requested stop holds back new reads here, but the state
// changes only in _execHndl.
int32_t KDXSTM_UpdateAllHndl(void)
{
    KDXCRS_Enter();
    if (SVM_TestAndSet(&kdxstm_upd_busy)) {
        for (KDXSTM_OBJ& h : kdxstm_obj)
            if (h.used && h.stat == KDXSTM_STAT_READ && h.openflg && h.fs && !h.bindreq)
                _readStep(&h);
        kdxstm_upd_busy = 0;
    }
    KDXCRS_Leave();
    return 0;
}

int32_t KDXSTM_ExecFsSvr(void)
{
    KDXCRS_Enter();
    cvFsExecServer();
    KDXCRS_Leave();
    return 0;
}
