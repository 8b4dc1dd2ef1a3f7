/*
 * Reads a queue of file ranges one after another into a joint, so that several files arrive as one
 * continuous stream. Each handle holds a ring of entries: LSC_EntryFileRange adds at wr_idx, and
 * LSC_ExecServer polls the stream reading the entry at rd_idx, retires it when done and starts the
 * next. LSC_Init must come first, and a stream must be attached with LSC_SetStmHndl before an
 * entry can be read. Queue changes are made under the lock.
 */
#include "middleware/kdx/lsc.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "middleware/kdx/kel_crs.h"

static const char lsc_build[] = "\nLSC/VARENHOLT_JR Ver.2.29 Build:Dec  3 2007 15:35:34\n";
static const char* lsc_version = nullptr;

static LSC_OBJ lsc_obj[LSC_MAX_OBJ];
static int32_t lsc_init_count = 0;
static LSC_ERRFN lsc_errfn = nullptr;
static void* lsc_errobj = nullptr;
// Shared by all errors: the text passed to the callback lasts only until the next one.
static char lsc_errmsg[LSC_MSG_SIZE];
static LSC_STATFN lsc_statfn = nullptr;
static int32_t lsc_stat_first = 0;
static int32_t lsc_stat_second = 0;

// Adds up the bytes as unsigned values, so "ab" gives 97 + 98 = 195. It is used to notice that a
// queued name's buffer has been reused.
static int32_t _checksum(const char* s)
{
    uint32_t sum = 0;
    for (const unsigned char* p = (const unsigned char*)s; *p; p++)
        sum += *p;
    return (int32_t)sum;
}

// The lock has to nest: LSC_Finish, LSC_Destroy, LSC_Stop and LSC_ResetEntry each enter it while
// their caller already holds it.
void LSC_Enter(void) { KDXCRS_Enter(); }
void LSC_Leave(void) { KDXCRS_Leave(); }
void LSC_LockCrs(void) {}
void LSC_UnlockCrs(void) {}
void lsc_EntrySvrInt(void) {}
void lsc_DeleteSvrInt(void) {}
const char* LSC_GetVersion(void) { return lsc_version; }

void LSC_CallErrFunc_(const char* format, ...)
{
    // Without a callback the message is not even formatted.
    if (lsc_errfn == nullptr)
        return;
    va_list ap;
    va_start(ap, format);
    vsnprintf(lsc_errmsg, sizeof(lsc_errmsg), format, ap);
    va_end(ap);
    lsc_errfn(lsc_errobj, lsc_errmsg);
}

void LSC_EntryErrFunc(LSC_ERRFN fn, void* obj)
{
    LSC_Enter();
    lsc_errfn = fn;
    lsc_errobj = fn ? obj : nullptr;
    LSC_Leave();
}

void LSC_EntryChgStatFunc(LSC_STATFN fn, int32_t first, int32_t second)
{
    LSC_Enter();
    lsc_statfn = fn;
    lsc_stat_first = fn ? first : 0;
    lsc_stat_second = fn ? second : 0;
    LSC_Leave();
}

// Invoked by lsc_ExecHndl with the lock held, each time a queue runs empty.
void LSC_CallStatFunc(void)
{
    if (lsc_statfn)
        lsc_statfn(lsc_stat_first, lsc_stat_second);
}

void LSC_Init(void)
{
    lsc_version = lsc_build;
    // Calls are counted, and only the first resets the state. As that clears the error callback,
    // register it after initialising.
    if (++lsc_init_count != 1)
        return;
    KDXCRS_Init();
    LSC_Enter();
    memset(lsc_obj, 0, sizeof(lsc_obj));
    lsc_errfn = nullptr;
    lsc_errobj = nullptr;
    LSC_Leave();
}

void LSC_Finish(void)
{
    // The first test keeps surplus calls from driving the count below zero.
    if (lsc_init_count <= 0 || --lsc_init_count != 0)
        return;
    LSC_Enter();
    for (LSC_OBJ& l : lsc_obj)
        if (l.used)
            LSC_Destroy(&l);
    memset(lsc_obj, 0, sizeof(lsc_obj));
    lsc_errfn = nullptr;
    lsc_errobj = nullptr;
    LSC_Leave();
    // Must follow the last LSC_Leave, which still uses the lock.
    KDXCRS_Finish();
}

LSC_HANDLE LSC_Create(SJ_HANDLE sj)
{
    if (sj == nullptr) {
        LSC_CallErrFunc_("E2005012801: Illigal parameter=sj (LSC_Create)\n");
        return nullptr;
    }
    LSC_Enter();
    LSC_OBJ* lsc = nullptr;
    for (LSC_OBJ& l : lsc_obj) {
        if (!l.used) {
            lsc = &l;
            break;
        }
    }
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012802: Not enough instance (LSC_Create)\n");
    } else {
        memset(lsc, 0, sizeof(*lsc));
        lsc->used = 1;
        lsc->sj = sj;
        // Free plus filled bytes give the joint's capacity whatever it holds now; 64 bits keep the
        // sum from overflowing.
        int64_t total = (int64_t)sj->vtbl->GetNumData(sj, SJ_LIN_FREE) + sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
        lsc->total = total > INT32_MAX ? INT32_MAX : (int32_t)total;
        // Defaults to 80 percent of the capacity: 100000 bytes give 80000.
        lsc->flow_limit = (int32_t)(total * 8 / 10);
        lsc->stat = LSC_STAT_STOP;
    }
    LSC_Leave();
    return lsc;
}

void LSC_SetStmHndl(LSC_HANDLE lsc, KDXSTM_HANDLE stm)
{
    if (lsc == nullptr)
        return;
    LSC_Enter();
    lsc->stm = stm;
    LSC_Leave();
}

// Stops a running read before the slot is wiped. The attached stream is not destroyed, so it
// remains the caller's.
void LSC_Destroy(LSC_HANDLE lsc)
{
    if (lsc == nullptr)
        return;
    LSC_Enter();
    LSC_Stop(lsc);
    memset(lsc, 0, sizeof(*lsc));
    LSC_Leave();
}

// Returns the new entry's id, or -1 when the queue is full or an argument is null. Entries may be
// added in any state, but are read only after LSC_Start.
int32_t LSC_EntryFileRange(LSC_HANDLE lsc, const char* fname, void* dir, int32_t start_sct, int32_t nsct)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012803: Illigal parameter lsc=NULL\n");
        return -1;
    }
    if (fname == nullptr) {
        LSC_CallErrFunc_("E2005012804: Illigal parameter fname=%s\n", "(null)");
        return -1;
    }
    LSC_Enter();
    int32_t id = -1;
    if (lsc->count < LSC_MAX_ENTRY) {
        // The id follows that of the slot before, and adding LSC_MAX_ENTRY - 1 keeps the index
        // from going negative. The first entry of a new handle gets 1, because the zeroed last
        // slot holds 0.
        int32_t prev = lsc->entry[(lsc->wr_idx + LSC_MAX_ENTRY - 1) % LSC_MAX_ENTRY].id;
        id = prev == INT32_MAX ? 0 : prev + 1;
        LSC_ENTRY* e = &lsc->entry[lsc->wr_idx];
        e->id = id;
        // Only the pointer is kept, so the string must stay alive and unchanged until the entry
        // has been read; the checksum is compared before reading starts.
        e->fname = fname;
        e->checksum = _checksum(fname);
        e->dir = dir;
        e->start_sct = start_sct;
        e->nsct = nsct;
        e->stat = LSC_ENTRY_WAIT;
        e->rdsct = 0;
        lsc->count++;
        lsc->wr_idx = (lsc->wr_idx + 1) % LSC_MAX_ENTRY;
        // A started handle that ran dry resumes by itself; a stopped one keeps waiting for
        // LSC_Start.
        if (lsc->stat == LSC_STAT_WAIT)
            lsc->stat = LSC_STAT_EXEC;
    }
    LSC_Leave();
    return id;
}

int32_t LSC_EntryFname(LSC_HANDLE lsc, const char* fname)
{
    return LSC_EntryFileRange(lsc, fname, nullptr, 0, KDXSTM_NO_LIMIT);
}

void LSC_ResetEntry(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012805: Illigal parameter lsc=NULL\n");
        return;
    }
    LSC_Enter();
    // Ignored unless stopped, since moving the indices would pull the current entry from under the
    // server.
    if (lsc->stat == LSC_STAT_STOP) {
        lsc->wr_idx = 0;
        lsc->rd_idx = 0;
        lsc->count = 0;
    }
    LSC_Leave();
}

void LSC_Start(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012806: Illigal parameter lsc=NULL\n");
        return;
    }
    LSC_Enter();
    // Starting a handle that isn't stopped empties its queue, so it then waits for new entries.
    // Entries queued while stopped are kept.
    if (lsc->stat != LSC_STAT_STOP)
        LSC_Stop(lsc);
    lsc->stat = lsc->count > 0 ? LSC_STAT_EXEC : LSC_STAT_WAIT;
    LSC_Leave();
}

void LSC_Stop(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012807: Illigal parameter lsc=NULL\n");
        return;
    }
    LSC_Enter();
    if (lsc->stat != LSC_STAT_STOP) {
        // Set before LSC_ResetEntry is called, which does nothing in any other state.
        lsc->stat = LSC_STAT_STOP;
        if (lsc->running) {
            KDXSTM_Stop(lsc->stm);
            lsc->running = 0;
        }
        lsc->cur_nsct = 0;
        LSC_ResetEntry(lsc);
    }
    LSC_Leave();
}

void LSC_Pause(LSC_HANDLE lsc, int32_t sw)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012808: Illigal parameter lsc=NULL\n");
        return;
    }
    LSC_Enter();
    // Only exactly 1 pauses. The server then skips the handle, but a read already under way is not
    // stopped.
    lsc->pause = sw == 1 ? 1 : 0;
    LSC_Leave();
}

int32_t LSC_GetStat(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012809: Illigal parameter lsc=NULL\n");
        return -1;
    }
    return lsc->stat;
}

int32_t LSC_GetNumStm(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012810: Illigal parameter lsc=NULL\n");
        return -1;
    }
    return lsc->count;
}

// Position 0 is the entry being read or next in line; the index wraps around the ring.
int32_t LSC_GetStmId(LSC_HANDLE lsc, int32_t no)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012811: Illigal parameter lsc=NULL\n");
        return -1;
    }
    LSC_Enter();
    int32_t id = -1;
    if (no < 0 || no >= lsc->count)
        LSC_CallErrFunc_("E2005012812: Illigal parameter no=%d\n", no);
    else
        id = lsc->entry[(lsc->rd_idx + no) % LSC_MAX_ENTRY].id;
    LSC_Leave();
    return id;
}

// Searches all slots, including retired ones, so a finished entry can still be queried until its
// slot is reused. Call it with the lock held.
static LSC_ENTRY* _findEntry(LSC_HANDLE lsc, int32_t id)
{
    for (LSC_ENTRY& e : lsc->entry)
        if (e.id == id)
            return &e;
    return nullptr;
}

const char* LSC_GetStmFname(LSC_HANDLE lsc, int32_t id)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012813: Illigal parameter lsc=NULL\n");
        return nullptr;
    }
    LSC_Enter();
    LSC_ENTRY* e = _findEntry(lsc, id);
    if (e == nullptr)
        LSC_CallErrFunc_("E2005012814: Can not find stream ID =%d\n", id);
    const char* name = e ? e->fname : nullptr;
    LSC_Leave();
    return name;
}

int32_t LSC_GetStmStat(LSC_HANDLE lsc, int32_t id)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012815: Illigal parameter lsc=NULL\n");
        return -1;
    }
    LSC_Enter();
    LSC_ENTRY* e = _findEntry(lsc, id);
    if (e == nullptr)
        LSC_CallErrFunc_("E2005012816: Can not find stream ID =%d\n", id);
    int32_t st = e ? e->stat : -1;
    LSC_Leave();
    return st;
}

int32_t LSC_GetStmRdSct(LSC_HANDLE lsc, int32_t id)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012817: Illigal parameter lsc=NULL\n");
        return -1;
    }
    LSC_Enter();
    LSC_ENTRY* e = _findEntry(lsc, id);
    if (e == nullptr)
        LSC_CallErrFunc_("E2005012818: Can not find stream ID =%d\n", id);
    int32_t n = e ? e->rdsct : 0;
    LSC_Leave();
    return n;
}

void LSC_SetFlowLimit(LSC_HANDLE lsc, int32_t bytes)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012819: Illigal parameter lsc=NULL\n");
        return;
    }
    // The limit can't exceed the joint's capacity.
    if (bytes < 0 || bytes > lsc->total) {
        LSC_CallErrFunc_("E2005012820: Illigal parameter min_val=%d\n", bytes);
        return;
    }
    LSC_Enter();
    lsc->flow_limit = bytes;
    LSC_Leave();
}

int32_t LSC_GetFlowLimit(LSC_HANDLE lsc)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012821: Illigal parameter lsc=NULL\n");
        return -1;
    }
    return lsc->flow_limit;
}

void LSC_SetLpFlg(LSC_HANDLE lsc, int32_t sw)
{
    if (lsc == nullptr) {
        LSC_CallErrFunc_("E2005012822: Illigal parameter lsc=NULL\n");
        return;
    }
    LSC_Enter();
    lsc->loop = sw ? 1 : 0;
    LSC_Leave();
}

// Hands the current entry's range to the reader, unless its name changed
// after it was queued.
static void _startEntry(LSC_HANDLE lsc, LSC_ENTRY* e)
{
    // The previous file has to be stopped and released before the stream is bound to the next.
    KDXSTM_StopNw(lsc->stm);
    KDXSTM_ReleaseFileNw(lsc->stm);
    if (_checksum(e->fname) != e->checksum) {
        LSC_CallErrFunc_("E0013: '%s' is different from entry file name.(LSC_ExecServer)\n", e->fname);
        return;
    }
    // The length is computed in 64 bits and passed as low and high halves, as a long range may
    // exceed 32 bits.
    int64_t bytes = (int64_t)e->nsct * KDXSTM_SCT_LEN;
    KDXSTM_BindFileNw(lsc->stm, e->fname, e->dir, e->start_sct, (uint32_t)bytes, (int32_t)(bytes >> 32));
    KDXSTM_SetEos(lsc->stm, e->nsct);
    // Kept for the final sector count, which lsc_ExecHndl reports when the stream ends.
    lsc->cur_nsct = e->nsct;
    e->rdsct = 0;
    KDXSTM_SetBufSize(lsc->stm, lsc->flow_limit, lsc->total);
    KDXSTM_Seek(lsc->stm, 0);
    KDXSTM_Start(lsc->stm);
    lsc->running = 1;
    e->stat = LSC_ENTRY_READING;
}

// Polls the current entry, retires it when finished and starts the next in the same pass, so no
// pass is lost between files.
static void lsc_ExecHndl(LSC_HANDLE lsc)
{
    if (lsc->pause || lsc->stat != LSC_STAT_EXEC || lsc->count <= 0)
        return;
    if (lsc->stm == nullptr) {
        LSC_CallErrFunc_("E0007: lsc->fp=NULL\n");
        return;
    }
    LSC_ENTRY* e = &lsc->entry[lsc->rd_idx];
    if (e->stat == LSC_ENTRY_READING) {
        switch (KDXSTM_GetStat(lsc->stm)) {
        case KDXSTM_STAT_READ:
            e->rdsct = lsc->stm->pos;
            break;
        case KDXSTM_STAT_END:
            e->stat = LSC_ENTRY_READ;
            e->rdsct = lsc->cur_nsct;
            break;
        case KDXSTM_STAT_ERR:
            // The handle leaves the executing state and is skipped until it is started again.
            lsc->stat = LSC_STAT_ERR;
            return;
        default:
            break;
        }
    }
    if (e->stat == LSC_ENTRY_READ) {
        // Copied because re-queuing may overwrite this slot: in a full ring, the freed slot is the
        // next one written.
        LSC_ENTRY done = *e;
        lsc->count--;
        lsc->rd_idx = (lsc->rd_idx + 1) % LSC_MAX_ENTRY;
        if (lsc->count == 0) {
            // Runs before the state changes, so the callback still sees LSC_STAT_EXEC.
            LSC_CallStatFunc();
            lsc->stat = LSC_STAT_WAIT;
        }
        // Comes after the empty check, so a single looping entry reports an empty queue each time
        // round and is then set executing again by LSC_EntryFileRange.
        if (lsc->loop)
            LSC_EntryFileRange(lsc, done.fname, done.dir, done.start_sct, done.nsct);
    }
    // rd_idx may have moved on, so the entry is looked up again.
    e = &lsc->entry[lsc->rd_idx];
    if (lsc->stat == LSC_STAT_EXEC && lsc->count > 0 && e->stat == LSC_ENTRY_WAIT)
        _startEntry(lsc, e);
}

void LSC_ExecServer(void)
{
    LSC_Enter();
    for (LSC_OBJ& l : lsc_obj)
        if (l.used)
            lsc_ExecHndl(&l);
    LSC_Leave();
}
