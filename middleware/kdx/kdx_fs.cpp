/*
 * Reads files, and single files packed in AFS archives, in whole sectors through a pool of handles
 * that each own a KDXSTM reader. An open binds a name and a sector range, a read attaches a joint
 * and starts the reader, and _execHndl carries the reader's progress and end back to the handle. A
 * partition load uses such a handle to read an archive's table into a record supplied by the
 * caller, after which files can be opened by partition and file number. KDXF_Init comes first, as
 * it clears this shared state. Calls nest inside KDXCRS, so that lock has to allow re-entry.
 */
#include "middleware/kdx/kdx_fs.h"

#include <cstring>
#include <sched.h>

#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdxm.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/sj_rbf.h"

static const char kdxf_build[] = "\nKDXF/VARENHOLT_JR Ver.7.69 Build:Dec  3 2007 15:34:54\n";
static const char* kdxf_version = nullptr;

// The values index kdxf_hist_cnt, so a new command has to stay below KDXF_CMD_NUM.
enum {
    KDXF_CMD_OPEN = 1,
    KDXF_CMD_OPEN_AFS = 2,
    KDXF_CMD_CLOSE = 3,
    KDXF_CMD_READ = 4,
    KDXF_CMD_STOP = 5,
    KDXF_CMD_SEEK = 6,
    KDXF_CMD_STOP_NW = 7,
    KDXF_CMD_NUM = 8,
    KDXF_BUSY_LOOPS = 50000,
};

// One entry of the call history. The begin and the end of a call are separate entries, and the
// meaning of a and b depends on the command, such as sector count and result at the end of a read.
struct _KdxfHist {
    uint8_t cmd;
    uint8_t phase;  // 0 begin, 1 end
    uint16_t count;
    const void* obj;
    int32_t a;
    int32_t b;
};
// Holds with 4-byte pointers: 4 bytes of cmd, phase and count, then 4 + 4 + 4. With 8-byte
// pointers padding makes the entry 24 bytes and the build stops here.
static_assert(sizeof(_KdxfHist) == 16, "a history entry is 16 bytes");

static int32_t kdxf_init_count = 0;
static KDXF_OBJ kdxf_obj[KDXF_MAX_OBJ];
// Points at records owned by the callers of the load functions; a record has to stay in place for
// as long as its partition is used.
static KDXF_PTINFO* kdxf_pt[KDXF_MAX_PARTITION];
static uint8_t kdxf_pt_ready[KDXF_MAX_PARTITION];  // the table was loaded whole
static _KdxfHist kdxf_hist[KDXF_HIST_NUM];
static int32_t kdxf_hist_idx = 0;
static uint16_t kdxf_hist_cnt[KDXF_CMD_NUM];
static int32_t kdxf_ocbi_sw = 0;
static volatile int32_t kdxf_busy_sink;  // keeps the wait loop of the blocking load

// The one partition load.
static int32_t kdxf_ld_id = -1;
// Handle that reads the archive table, null once the load has ended.
static KDXF_HANDLE kdxf_ld_h = nullptr;
// Sizes stored so far, which is also the index of the next one.
static int32_t kdxf_ld_nstored = 0;
static char* kdxf_ld_buf = nullptr;
static int32_t kdxf_ld_bufsct = 0;
static int32_t kdxf_ld_stat = KDXF_PT_IDLE;
static int32_t kdxf_ld_hdr = 0;      // the header buffer has been taken
static int64_t kdxf_ld_sum = 0;      // sectors of the first file's start and the sizes stored
static int64_t kdxf_ld_arc_sct = 0;  // sectors of the archive
// Read buffer for loads that bring none of their own. One is enough because _ldBegin refuses a
// second load while one is running.
alignas(4) static char kdxf_ld_libbuf[KDXF_SCT_LEN];

static void _err(const char* msg) { KDXERR_CallErrFunc1_(msg); }

// Writes one entry into the ring, over the oldest when it is full. A begin entry advances the
// command's count and an end entry repeats it, so the two can be matched: the third read begins
// and ends with count 3.
static void _hist(int32_t cmd, int32_t phase, const void* obj, int32_t a, int32_t b)
{
    _KdxfHist* e = &kdxf_hist[kdxf_hist_idx];
    e->cmd = (uint8_t)cmd;
    e->phase = (uint8_t)phase;
    e->count = phase == 0 ? ++kdxf_hist_cnt[cmd] : kdxf_hist_cnt[cmd];
    e->obj = obj;
    e->a = a;
    e->b = b;
    kdxf_hist_idx = (kdxf_hist_idx + 1) % KDXF_HIST_NUM;
}

// Sectors needed for a byte length, rounded up: 0 bytes give 0, KDXF_SCT_LEN bytes give 1 and one
// byte more gives 2.
static int64_t _sctOf(int64_t bytes)
{
    int64_t s = bytes / KDXF_SCT_LEN;
    if (bytes % KDXF_SCT_LEN > 0)
        s++;
    return s;
}

// Reads byte by byte, lowest first, so p needs no alignment and the host's byte order does not
// matter: 01 02 00 00 gives 513.
static uint32_t _rdU32(const char* p)
{
    const unsigned char* b = (const unsigned char*)p;
    return (uint32_t)b[0] | ((uint32_t)b[1] << 8) | ((uint32_t)b[2] << 16) | ((uint32_t)b[3] << 24);
}

static char* _ptBytes(KDXF_PTINFO* pt) { return reinterpret_cast<char*>(pt); }

// Start of the archive's first file as the record keeps it: a byte offset in 4 bytes in the long
// form, a sector number in 2 bytes in the short form.
static int32_t _ptFirst(KDXF_PTINFO* pt)
{
    if (pt->longform) {
        int32_t v;
        memcpy(&v, _ptBytes(pt) + KDXF_PT_HDR_SIZE, 4);
        return v;
    }
    uint16_t v;
    memcpy(&v, _ptBytes(pt) + KDXF_PT_HDR_SIZE, 2);
    return v;
}

// Size of file k in the record's own unit, bytes in the long form and sectors in the short form,
// so a caller has to look at longform before using it. The range of k is the caller's concern.
static int32_t _ptSize(KDXF_PTINFO* pt, int32_t k)
{
    if (pt->longform) {
        int32_t v;
        memcpy(&v, _ptBytes(pt) + KDXF_PT_LONG_TBL + 4 * k, 4);
        return v;
    }
    uint16_t v;
    memcpy(&v, _ptBytes(pt) + KDXF_PT_SHORT_TBL + 2 * k, 2);
    return v;
}

// Bytes a record needs for nfiles files. The short form is cut to a multiple of 4: 3 files give
// 290, cut to 288, and 4 files give 292. In the long form 3 files give 300.
int32_t KDXF_CalcPtinfoSize(int32_t nfiles, int32_t longform)
{
    return longform ? 288 + 4 * nfiles : (284 + 2 * nfiles) & ~3;
}

void KDXF_SetOcbiSw(int32_t sw) { kdxf_ocbi_sw = sw; }

void KDXF_Ocbi(void) {}

static void _ocbi(void)
{
    if (kdxf_ocbi_sw == 1)
        KDXF_Ocbi();
}

// Forgets the joint of the current read, destroying it when KDXF made it.
static void _detachSj(KDXF_HANDLE h)
{
    // The reader lets go of the joint before it is destroyed, otherwise it would keep a pointer to
    // a freed one.
    if (h->stm)
        KDXSTM_SetSj(h->stm, nullptr);
    if (h->sj && !h->usr_sj) {
        _ocbi();
        SJRBF_Destroy(h->sj);
    }
    h->sj = nullptr;
    h->usr_sj = 0;
}

// Carries the reader's state into the handle. While a read runs, h->pos stays at its first sector
// and rd_sct is the reader's distance from there; pos moves on only when the read ends.
static void _execHndl(KDXF_HANDLE h)
{
    if (h->stm == nullptr)
        return;
    int32_t rst = KDXSTM_GetStat(h->stm);
    // Checked first, as the error state set here keeps the read branch below from running.
    if (rst == KDXSTM_STAT_ERR) {
        _detachSj(h);
        h->stat = KDXF_STAT_ERR;
    }
    if (h->stat == KDXF_STAT_READ) {
        // With the size unknown, _startRead cannot tell that the start lies past the end of the
        // file. Once the file is open that is decided here and the read is ended.
        if (h->fsize_sct == KDXF_SCT_UNKNOWN && KDXSTM_IsOpened(h->stm) &&
            h->abs_start >= KDXSTM_GetFileSct(h->stm)) {
            h->stat = KDXF_STAT_END;
            _detachSj(h);
        } else {
            // The reader's state is stored unchanged, so the KDXSTM and KDXF state numbers have to
            // agree.
            h->stat = (uint8_t)rst;
            // Taken before pos moves: a read from sector 10 that ends at 14 gives 4, and then pos
            // becomes 14. The other order would give 0.
            h->rd_sct = h->stm->pos - h->pos;
            if (rst == KDXSTM_STAT_END || rst == KDXSTM_STAT_ERR) {
                h->pos = h->stm->pos;
                _detachSj(h);
            }
        }
    }
    // Completes KDXF_StopNw once the reader has really stopped. pos is left at the start of the
    // read, so the next read begins there again.
    if (h->stopreq && KDXSTM_GetStat(h->stm) == KDXSTM_STAT_STOP) {
        h->rd_sct = h->stm->pos - h->pos;
        _detachSj(h);
        h->stat = KDXF_STAT_STOP;
        h->stopreq = 0;
    }
}

// Steps the handles in use under the lock. _execHndl is called from nowhere else, so a running
// read gets to its end state only through this pass.
void KDXF_ExecServer(void)
{
    KDXCRS_Enter();
    for (KDXF_OBJ& h : kdxf_obj)
        if (h.used)
            _execHndl(&h);
    KDXCRS_Leave();
}

// Only resets the tables and releases nothing, so open handles have to be closed before.
static void _clearState(void)
{
    memset(kdxf_obj, 0, sizeof(kdxf_obj));
    memset(kdxf_pt, 0, sizeof(kdxf_pt));
    memset(kdxf_pt_ready, 0, sizeof(kdxf_pt_ready));
    memset(kdxf_hist, 0, sizeof(kdxf_hist));
    memset(kdxf_hist_cnt, 0, sizeof(kdxf_hist_cnt));
    kdxf_hist_idx = 0;
    kdxf_ld_id = -1;
    kdxf_ld_h = nullptr;
    kdxf_ld_nstored = 0;
    kdxf_ld_stat = KDXF_PT_IDLE;
}

// Calls are counted and the new count is returned. Only the first clears the state, so a later one
// leaves open handles and loaded partitions alone.
int32_t KDXF_Init(void)
{
    KDXCRS_Enter();
    if (++kdxf_init_count == 1) {
        _clearState();
        kdxf_version = kdxf_build;
    }
    int32_t n = kdxf_init_count;
    KDXCRS_Leave();
    return n;
}

// Only the call that brings the count to 0 shuts down; further calls return 0 and change nothing.
int32_t KDXF_Finish(void)
{
    KDXCRS_Enter();
    if (kdxf_init_count > 0 && --kdxf_init_count == 0) {
        // Closing comes first because _clearState wipes the reader pointers that KDXF_Close needs.
        KDXF_CloseAll();
        _clearState();
    }
    int32_t n = kdxf_init_count;
    KDXCRS_Leave();
    return n;
}

// A free handle with its reader (normal pool), or null.
static KDXF_HANDLE _takeHandle(void)
{
    for (KDXF_OBJ& h : kdxf_obj) {
        if (h.used)
            continue;
        // The reader is created before the slot is marked used, so a failure leaves the slot free.
        KDXSTM_HANDLE stm = KDXSTM_Create(nullptr, 256);
        if (stm == nullptr)
            return nullptr;
        memset(&h, 0, sizeof(h));
        h.used = 1;
        h.stat = KDXF_STAT_STOP;
        h.stm = stm;
        h.fsize_sct = KDXF_SCT_UNKNOWN;
        h.rdsct = KDXSTM_DEF_REQ_SCT;
        return &h;
    }
    return nullptr;
}

// Hands the file to the reader and returns without waiting. Positions in the handle count from
// start_sct, so pos 0 is the first sector of the range.
static void _bind(KDXF_HANDLE h, const char* fname, void* dir, int32_t start_sct, int32_t nsct)
{
    h->dir = dir;
    h->file_start = start_sct;
    h->fsize_sct = nsct;
    h->pos = 0;
    // Multiplied in 64 bits and passed as a low and a high half: a length of 5 GiB goes as
    // 0x40000000 and 1.
    int64_t bytes = (int64_t)nsct * KDXF_SCT_LEN;
    KDXSTM_BindFileNw(h->stm, fname, dir, start_sct, (uint32_t)bytes, (int32_t)(bytes >> 32));
}

// Runs the servers once while a blocking call waits.
static void _waitOnce(void)
{
    KDXM_ExecMain();
    KDXSTM_ExecWaitSvr();
    sched_yield();
}

// Waits until the reader has finished opening (or failed); 1 when open.
static int32_t _waitOpen(KDXF_HANDLE h)
{
    while (h->stm->bindreq && KDXSTM_GetStat(h->stm) != KDXSTM_STAT_ERR)
        _waitOnce();
    return KDXSTM_IsOpened(h->stm) && KDXSTM_GetStat(h->stm) != KDXSTM_STAT_ERR;
}

// Returns before the file is open. Null means a null name, no free handle or no reader; a file
// that cannot be opened shows only later, as the error state.
KDXF_HANDLE KDXF_OpenNw(const char* fname, void* dir)
{
    if (fname == nullptr) {
        _err("E2005121503 : NULL pointer is passed.");
        return nullptr;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_OPEN, 0, fname, 0, 0);
    KDXF_HANDLE h = _takeHandle();
    if (h) {
        _bind(h, fname, dir, 0, KDXF_SCT_UNKNOWN);
        h->fsize_sct = KDXF_SCT_UNKNOWN;
    }
    _hist(KDXF_CMD_OPEN, 1, h, 0, 0);
    KDXCRS_Leave();
    return h;
}

// Waits for an open the way the blocking opens do: the main servers, the
// file-system pass and a vertical-blank tick per round.
static KDXF_HANDLE _waitOpened(KDXF_HANDLE h)
{
    for (;;) {
        KDXM_ExecMain();
        KDXSTM_ExecWaitSvr();
        // The handle is closed here on failure, so the callers get null and have nothing left to
        // release.
        if (KDXSTM_GetStat(h->stm) == KDXSTM_STAT_ERR) {
            KDXF_Close(h);
            return nullptr;
        }
        if (KDXSTM_IsOpened(h->stm) && !h->stm->bindreq)
            return h;
        // Neither open nor being opened: without this exit the loop would never end.
        if (!KDXSTM_IsOpenReq(h->stm)) {
            KDXF_Close(h);
            return nullptr;
        }
        KDXM_WaitVsync();
    }
}

KDXF_HANDLE KDXF_Open(const char* fname, void* dir)
{
    KDXCRS_Enter();
    KDXF_HANDLE h = KDXF_OpenNw(fname, dir);
    if (h)
        h = _waitOpened(h);
    KDXCRS_Leave();
    return h;
}

// Looks up where file flid lies in partition ptid and binds the archive with that sector range, so
// the handle then works like one on a file of its own.
KDXF_HANDLE KDXF_OpenAfsNw(int32_t ptid, int32_t flid)
{
    KDXCRS_Enter();
    _hist(KDXF_CMD_OPEN_AFS, 0, nullptr, ptid, flid);
    KDXF_HANDLE h = _takeHandle();
    if (h) {
        void* dir;
        int32_t start, nsct;
        if (KDXF_GetFnameRangeEx(ptid, flid, nullptr, &dir, &start, &nsct) == 0)
            _bind(h, kdxf_pt[ptid]->fname, dir, start, nsct);
    }
    _hist(KDXF_CMD_OPEN_AFS, 1, h, ptid, flid);
    KDXCRS_Leave();
    return h;
}

KDXF_HANDLE KDXF_OpenAfs(int32_t ptid, int32_t flid)
{
    KDXCRS_Enter();
    KDXF_HANDLE h = KDXF_OpenAfsNw(ptid, flid);
    if (h)
        h = _waitOpened(h);
    KDXCRS_Leave();
    return h;
}

// The size is known from nsct at once, so KDXF_GetFsizeSct later answers without measuring the
// file, unless nsct is KDXF_SCT_UNKNOWN.
KDXF_HANDLE KDXF_OpenRange(const char* fname, void* dir, int32_t start_sct, int32_t nsct)
{
    if (fname == nullptr) {
        _err("E2005121503 : NULL pointer is passed.");
        return nullptr;
    }
    KDXCRS_Enter();
    KDXF_HANDLE h = _takeHandle();
    if (h) {
        _bind(h, fname, dir, start_sct, nsct);
        h = _waitOpened(h);
    }
    KDXCRS_Leave();
    return h;
}

int32_t KDXF_IsOpened(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E2005121504 : NULL pointer is passed.");
        return 0;
    }
    return KDXSTM_IsOpened(kdxf->stm);
}

void KDXF_Close(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr || !kdxf->used)
        return;
    KDXCRS_Enter();
    _hist(KDXF_CMD_CLOSE, 0, kdxf, 0, 0);
    if (kdxf->stm) {
        // A reader with a pending open is not torn down; the wait ends when the open is done or
        // has failed.
        while (kdxf->stm->bindreq && KDXSTM_GetStat(kdxf->stm) != KDXSTM_STAT_ERR) {
            KDXSTM_ExecWaitSvr();
            sched_yield();
        }
        KDXSTM_Stop(kdxf->stm);
        _detachSj(kdxf);
        KDXSTM_Destroy(kdxf->stm);
    }
    // A load running on this handle loses it, and _ldStep then reads no further.
    if (kdxf == kdxf_ld_h)
        kdxf_ld_h = nullptr;
    // Zeroing also clears used, which gives the slot back to _takeHandle.
    memset(kdxf, 0, sizeof(*kdxf));
    _hist(KDXF_CMD_CLOSE, 1, kdxf, 0, 0);
    KDXCRS_Leave();
}

void KDXF_CloseAll(void)
{
    KDXCRS_Enter();
    for (KDXF_OBJ& h : kdxf_obj)
        if (h.used)
            KDXF_Close(&h);
    KDXCRS_Leave();
}

// Starts a read of nsct sectors into the attached joint; the sectors
// requested, 0 when nothing is left (state 3).
static int32_t _startRead(KDXF_HANDLE h, int32_t nsct)
{
    if (KDXSTM_GetStat(h->stm) != KDXSTM_STAT_STOP)
        KDXSTM_Stop(h->stm);
    // Counts from the start of the whole file, for KDXF_GetNumReqSct and the past-the-end test in
    // _execHndl.
    h->abs_start = h->pos + h->file_start;
    // The request is cut to what is left: size 10, pos 8 and nsct 5 give 2. While the size is
    // unknown, KDXF_SCT_UNKNOWN takes its place.
    int32_t req = h->fsize_sct - h->pos;
    if (nsct < req)
        req = nsct;
    if (req < 0)
        req = 0;
    h->req_sct = req;
    h->rd_sct = 0;
    // The reader is not started for an empty request; the handle goes straight to the end state.
    if (req == 0) {
        h->stat = KDXF_STAT_END;
        KDXSTM_ExecFsPass();
        return 0;
    }
    KDXSTM_SetEos(h->stm, h->fsize_sct);
    KDXSTM_SetSj(h->stm, h->sj);
    KDXSTM_SetReqRdSize(h->stm, h->rdsct);
    // Set before the reader starts, so that the pass at the end already finds a running read. An
    // old stop request is dropped, or it could end the new read.
    h->stat = KDXF_STAT_READ;
    h->stopreq = 0;
    KDXSTM_SetPause(h->stm, 0);
    // Seeks within the bound range, the same base as the reader position from which _execHndl
    // subtracts pos.
    KDXSTM_Seek(h->stm, h->pos);
    KDXSTM_Start2(h->stm, req);
    KDXSTM_ExecFsPass();
    return req;
}

// A read into buf (through a ring joint KDXF makes) or into the caller's joint.
static int32_t _read(KDXF_HANDLE h, int32_t nsct, char* buf, SJ_HANDLE usr_sj)
{
    // A read in progress is left as it is and answered with 0, the same value as when nothing is
    // left.
    if (h->stat == KDXF_STAT_READ)
        return 0;
    if (!KDXSTM_IsOpenReq(h->stm)) {
        h->stat = KDXF_STAT_ERR;
        return -1;
    }
    if (usr_sj == nullptr) {
        if (h->sj != nullptr) {
            _err("E9040821:'sj' must be NULL.(kdxf_ReadNw32)");
            return -1;
        }
        // The ring covers exactly nsct sectors of buf, so the caller has to keep buf in place
        // until the read has ended or been stopped.
        SJ_HANDLE sj = SJRBF_Create(buf, nsct * KDXF_SCT_LEN, 0);
        if (sj == nullptr)
            return -2;
        h->buf = buf;
        h->bsize = nsct * KDXF_SCT_LEN;
        _ocbi();
        h->sj = sj;
        h->usr_sj = 0;
    } else {
        // A different joint from before is let go first; the same one may be handed in again.
        if (h->sj && h->sj != usr_sj)
            _detachSj(h);
        h->buf = nullptr;
        h->bsize = 0;
        h->sj = usr_sj;
        h->usr_sj = 1;
    }
    int32_t r = _startRead(h, nsct);
    // No read is running now, so _execHndl would not detach the joint, and one left here would
    // make the next KDXF_ReadNw fail.
    if (r <= 0)
        _detachSj(h);
    return r;
}

// Starts a read at the current position and returns the sectors requested, which may be fewer than
// nsct. 0 means that nothing is left or a read is already running; -1 to -3 are failures.
int32_t KDXF_ReadNw(KDXF_HANDLE kdxf, int32_t nsct, void* buf)
{
    if (kdxf == nullptr) {
        _err("E9040816:'kdxf' is NULL.(kdxf_ReadNw32)");
        return -3;
    }
    if (nsct < 0) {
        _err("E9040817:'nsct' is negative.(kdxf_ReadNw32)");
        return -3;
    }
    if (nsct > KDXF_SCT_UNKNOWN) {
        _err("E2006080701:Buffer size must be less than 2GB.");
        return -3;
    }
    if (buf == nullptr) {
        _err("E9040818:'buf' is NULL.(kdxf_ReadNw32)");
        return -3;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_READ, 0, kdxf, nsct, 0);
    int32_t r = _read(kdxf, nsct, (char*)buf, nullptr);
    _hist(KDXF_CMD_READ, 1, kdxf, nsct, r);
    KDXCRS_Leave();
    return r;
}

int32_t KDXF_ReadNw32(KDXF_HANDLE kdxf, int32_t nsct, void* buf) { return KDXF_ReadNw(kdxf, nsct, buf); }

// Works as KDXF_ReadNw does, but the data goes into the caller's joint, which is detached at the
// end and not destroyed. The 1 in the begin entry tells it from a read into memory.
int32_t KDXF_ReadSj(KDXF_HANDLE kdxf, int32_t nsct, SJ_HANDLE sj)
{
    if (kdxf == nullptr) {
        _err("E9040811:'kdxf' is NULL.(kdxf_ReadSj32)");
        return -3;
    }
    if (nsct < 0) {
        _err("E9040812:'nsct'is negative.(kdxf_ReadSj32)");
        return -3;
    }
    if (sj == nullptr) {
        _err("E9040813:'sj'is NULL.(kdxf_ReadSj32)");
        return -3;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_READ, 0, kdxf, nsct, 1);
    int32_t r = _read(kdxf, nsct, nullptr, sj);
    _hist(KDXF_CMD_READ, 1, kdxf, nsct, r);
    KDXCRS_Leave();
    return r;
}

int32_t KDXF_ReadSj32(KDXF_HANDLE kdxf, int32_t nsct, SJ_HANDLE sj) { return KDXF_ReadSj(kdxf, nsct, sj); }

// Stops before it returns the position. A read cut short leaves pos at its first sector, so
// reading again repeats those sectors; rd_sct tells how far it had got.
int32_t KDXF_Stop(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E9040822:'kdxf' is NULL.(kdxf_Stop)");
        return -3;
    }
    if (kdxf->stm == nullptr) {
        _err("E9040823:'kdxf->stm' is NULL.(kdxf_Stop)");
        return -1;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_STOP, 0, kdxf, 0, 0);
    // A finished read has already settled pos and let go of its joint, so only the state changes.
    if (kdxf->stat == KDXF_STAT_END) {
        kdxf->stat = KDXF_STAT_STOP;
    } else {
        KDXSTM_Stop(kdxf->stm);
        if (kdxf->stat == KDXF_STAT_READ)
            kdxf->rd_sct = kdxf->stm->pos - kdxf->pos;
        _detachSj(kdxf);
        kdxf->stopreq = 0;
        kdxf->stat = KDXF_STAT_STOP;
    }
    int32_t pos = kdxf->pos;
    _hist(KDXF_CMD_STOP, 1, kdxf, pos, 0);
    KDXCRS_Leave();
    return pos;
}

// Asks for a stop and returns without waiting. A running read keeps its state until _execHndl
// finds the reader stopped.
int32_t KDXF_StopNw(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E2092301:'kdxf' is NULL.(kdxf_StopNw)");
        return -3;
    }
    if (kdxf->stm == nullptr) {
        _err("E2092302:'kdxf->stm' is NULL.(kdxf_StopNw)");
        return -1;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_STOP_NW, 0, kdxf, 0, 0);
    if (kdxf->stat == KDXF_STAT_END) {
        kdxf->stat = KDXF_STAT_STOP;
    } else if (kdxf->stat == KDXF_STAT_READ) {
        KDXSTM_StopNw(kdxf->stm);
        kdxf->stopreq = 1;
    }
    int32_t pos = kdxf->pos;
    _hist(KDXF_CMD_STOP_NW, 1, kdxf, pos, 0);
    KDXCRS_Leave();
    return pos;
}

// The size in sectors, waiting for the open when it is not known yet.
static int32_t _fsizeSct(KDXF_HANDLE h)
{
    // The size is kept after the first success, so later calls do not wait.
    if (h->fsize_sct == KDXF_SCT_UNKNOWN) {
        if (!_waitOpen(h))
            return -1;
        int64_t sct = _sctOf(KDXSTM_GetFileLen64(h->stm));
        // A file above 0xFFFFE (1048574) sectors gives -1 and its size stays unknown.
        if (sct > 0xFFFFE)
            return -1;
        h->fsize_sct = (int32_t)sct;
    }
    return h->fsize_sct;
}

int32_t KDXF_GetFsizeSct(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr)
        return -3;
    KDXCRS_Enter();
    int32_t n = _fsizeSct(kdxf);
    KDXCRS_Leave();
    return n;
}

// Moves the position, in sectors, relative to the start (type 0), the current position (1) or the
// end (2), and keeps it between 0 and the size. With 100 sectors and type 2, -10 gives 90 and +10
// gives 100.
int32_t KDXF_Seek(KDXF_HANDLE kdxf, int32_t pos, int32_t type)
{
    if (kdxf == nullptr) {
        _err("E9040825:'kdxf' is NULL.(kdxf_Seek)");
        return -3;
    }
    if (type < 0 || type > 2) {
        _err("E9040826:'type' is illigal.(kdxf_Seek)");
        return -3;
    }
    KDXCRS_Enter();
    _hist(KDXF_CMD_SEEK, 0, kdxf, pos, type);
    int32_t size = _fsizeSct(kdxf);
    // A size that cannot be found counts as 0, and the limits below then put the position at 0.
    if (size < 0)
        size = 0;
    // The stop leaves pos at the start of the running read, and type 1 counts from there.
    if (kdxf->stat == KDXF_STAT_READ)
        KDXF_Stop(kdxf);
    int64_t base = type == 0 ? 0 : type == 1 ? kdxf->pos : size;
    // The sum is 64-bit so that a large pos cannot overflow before it is limited.
    int64_t np = base + pos;
    if (np < 0)
        np = 0;
    if (np > size)
        np = size;
    kdxf->pos = (int32_t)np;
    _hist(KDXF_CMD_SEEK, 1, kdxf, kdxf->pos, type);
    KDXCRS_Leave();
    return kdxf->pos;
}

// During a read this is the sector the read began at; KDXF_GetNumReadSct gives the progress from
// there.
int32_t KDXF_Tell(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E9040827:'kdxf' is NULL.(KDXF_Tell)");
        return -3;
    }
    return kdxf->pos;
}

int32_t KDXF_GetStat(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E9040832:'kdxf' is NULL.(kdxf_GetStat)");
        return -3;
    }
    KDXCRS_Enter();
    // A caller that only polls the state still drives the file-system pass this way.
    KDXSTM_ExecFsPass();
    int32_t st = kdxf->stat;
    KDXCRS_Leave();
    return st;
}

int32_t KDXF_GetNumReadSct(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E9040831:'kdxf' is NULL.(kdxf_GetNumReadSct)");
        return -3;
    }
    return kdxf->rd_sct;
}

// start_sct counts from the start of the whole file, not of the bound range: a range at sector 50
// read from position 4 gives 54.
int32_t KDXF_GetNumReqSct(KDXF_HANDLE kdxf, int32_t* start_sct)
{
    if (kdxf == nullptr) {
        _err("E9040830:'kdxf' is NULL.(kdxf_GetNumReqSct)");
        if (start_sct)
            *start_sct = 0;
        return -3;
    }
    if (start_sct)
        *start_sct = kdxf->abs_start;
    return kdxf->req_sct;
}

// The value reaches the reader in _startRead, so it counts from the next read on and is refused
// during one.
int32_t KDXF_SetReqRdSct(KDXF_HANDLE kdxf, int32_t nsct)
{
    if (kdxf == nullptr)
        return -3;
    if (kdxf->stat == KDXF_STAT_READ) {
        _err("E0041201:state is reading(KDXF_SetReqRdSct)");
        return -1;
    }
    kdxf->rdsct = nsct;
    return 0;
}

int32_t KDXF_GetStatRead(KDXF_HANDLE kdxf) { return kdxf ? KDXSTM_GetReadFlg(kdxf->stm) : 0; }

// Waits for the open. Lengths above 0x7FFFF7FF give -1; KDXF_GetFsizeByte64 returns them whole.
int32_t KDXF_GetFsizeByte(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E2005101910:'kdxf' is NULL.(kdxf_GetFsizeByte)");
        return -3;
    }
    KDXCRS_Enter();
    _waitOpen(kdxf);
    int64_t len = KDXSTM_GetFileLen64(kdxf->stm);
    KDXCRS_Leave();
    return len > 0x7FFFF7FF ? -1 : (int32_t)len;
}

int64_t KDXF_GetFsizeByte64(KDXF_HANDLE kdxf)
{
    if (kdxf == nullptr) {
        _err("E2005101911:'kdxf' is NULL.(kdxf_GetFsizeByte64)");
        return -3;
    }
    KDXCRS_Enter();
    _waitOpen(kdxf);
    int64_t len = KDXSTM_GetFileLen64(kdxf->stm);
    KDXCRS_Leave();
    return len;
}

int32_t KDXF_GetFileSize(const char* fname) { return KDXSTM_GetFileSize(fname); }

int64_t KDXF_GetFileSize64(const char* fname) { return KDXSTM_GetFileSize64(fname); }

int32_t KDXF_IsExistFile(const char* fname)
{
    if (fname == nullptr) {
        _err("E2005072901: NULL pointer is passed.");
        return 0;
    }
    return KDXSTM_IsExistFile(fname);
}

// Finds the sector range of one archive file. The record holds no start per file, so it is the
// first file's start plus the sizes before: first 1 and sizes 3, 2, 5 put file 2 at 1 + 3 + 2 = 6
// with 5 sectors. On failure the outputs stay null and -1.
static int32_t _locate(int32_t ptid, int32_t flid, void** dir, int32_t* start_sct, int32_t* nsct, int32_t* bytes)
{
    *dir = nullptr;
    *start_sct = -1;
    *nsct = -1;
    *bytes = -1;
    // A table that is still loading is refused too, since its sizes are not all stored yet.
    if (ptid < 0 || ptid >= KDXF_MAX_PARTITION || kdxf_pt[ptid] == nullptr || !kdxf_pt_ready[ptid]) {
        _err("E9040828:'ptid' is range outside.");
        return -3;
    }
    KDXF_PTINFO* pt = kdxf_pt[ptid];
    if (flid < 0 || flid >= pt->nfiles) {
        _err("E9040828:'flid' is range outside.");
        return -3;
    }
    // Long-form values are bytes, and each is rounded up to sectors on its own because files are
    // taken to begin on a sector boundary. Rounding the sum instead could give too low a start.
    int64_t start = pt->longform ? _sctOf(_ptFirst(pt)) : _ptFirst(pt);
    for (int32_t k = 0; k < flid; k++)
        start += pt->longform ? _sctOf(_ptSize(pt, k)) : _ptSize(pt, k);
    int32_t size = _ptSize(pt, flid);
    *nsct = pt->longform ? (int32_t)_sctOf(size) : size;
    *bytes = pt->longform ? size : size * KDXF_SCT_LEN;
    *start_sct = (int32_t)(start + pt->start_sct);
    *dir = pt->dir;
    return 0;
}

int32_t KDXF_GetFnameRangeEx(int32_t ptid, int32_t flid, char* fname_out, void** dir, int32_t* start_sct,
                             int32_t* nsct)
{
    KDXCRS_Enter();
    void* d;
    int32_t s, n, b;
    int32_t r = _locate(ptid, flid, &d, &s, &n, &b);
    // The whole name field is copied, so fname_out needs KDXF_PT_NAME_LEN bytes. A failed lookup
    // gives an empty name.
    if (fname_out) {
        if (r == 0)
            memcpy(fname_out, kdxf_pt[ptid]->fname, KDXF_PT_NAME_LEN);
        else
            fname_out[0] = '\0';
    }
    if (dir)
        *dir = d;
    if (start_sct)
        *start_sct = s;
    if (nsct)
        *nsct = n;
    KDXCRS_Leave();
    return r;
}

int32_t KDXF_GetFnameRange(int32_t ptid, int32_t flid, char* fname_out, int32_t* start_sct, int32_t* nsct)
{
    return KDXF_GetFnameRangeEx(ptid, flid, fname_out, nullptr, start_sct, nsct);
}

// Exact in the long form; the short form keeps only sectors, so the result is a whole number of
// them. A failed lookup gives -1.
int32_t KDXF_GetFileSizeFromPt(int32_t ptid, int32_t flid)
{
    KDXCRS_Enter();
    void* d;
    int32_t s, n, b;
    _locate(ptid, flid, &d, &s, &n, &b);
    KDXCRS_Leave();
    return b;
}

// Unlike _locate it accepts a table that is not complete, so the queries built on it also answer
// during a load; the file count is 0 until the header has been read.
static KDXF_PTINFO* _ptOf(int32_t ptid)
{
    if (ptid < 0 || ptid >= KDXF_MAX_PARTITION || kdxf_pt[ptid] == nullptr) {
        _err("E9040828:'ptid' is range outside.");
        return nullptr;
    }
    return kdxf_pt[ptid];
}

int32_t KDXF_GetPtinfoSize(int32_t ptid)
{
    KDXF_PTINFO* pt = _ptOf(ptid);
    return pt ? pt->size : -3;
}

int32_t KDXF_GetNumFilesFromPt(int32_t ptid)
{
    KDXF_PTINFO* pt = _ptOf(ptid);
    return pt ? pt->nfiles : -3;
}

const char* KDXF_GetFnameFromPt(int32_t ptid)
{
    KDXF_PTINFO* pt = _ptOf(ptid);
    return pt ? pt->fname : nullptr;
}

// buf has to hold at least 8 bytes, the mark and the count at offset 4. The limit on the count is
// applied only in _ldHeader.
int32_t KDXF_GetNumFilesFromAfs(const void* buf)
{
    if (buf == nullptr || memcmp(buf, "AFS", 3) != 0)
        return -4;
    return (int32_t)_rdU32((const char*)buf + 4);
}

// Ends the load as failed. The partition's ready flag is still 0 at this point, so _locate keeps
// refusing it.
static void _ldFail(void)
{
    if (kdxf_ld_h)
        KDXF_Close(kdxf_ld_h);
    kdxf_ld_h = nullptr;
    kdxf_ld_stat = KDXF_PT_FAILED;
}

// The checks and set-up shared by every load start; 0 when the archive may
// be opened next.
static int32_t _ldBegin(int32_t ptid, KDXF_PTINFO* ptinfo, void* tmpbuf, int32_t tbsize)
{
    // Returns before anything is changed, so the running load goes on undisturbed.
    if (kdxf_ld_stat == KDXF_PT_LOADING) {
        _err("E20040917 : It is impossible to load AFS files in parallel.");
        return -1;
    }
    if (kdxf_ld_h)
        KDXF_Close(kdxf_ld_h);
    kdxf_ld_h = nullptr;
    kdxf_ld_id = -1;
    kdxf_ld_stat = KDXF_PT_IDLE;
    const char* msg = nullptr;
    if (tmpbuf == nullptr)
        msg = "E1110701:'tmpbuf' is null.(load partition)";
    else if (tbsize <= 0)
        msg = "E1110702:'tbsize' <= 0.(load partition)";
    else if (tbsize < KDXF_SCT_LEN)
        msg = "E1110703:'tbsize' is less than one sector.(load partition)";
    else if (ptid < 0 || ptid >= KDXF_MAX_PARTITION)
        msg = "E9040801:partition ID is range outside.(kdxf_ChkPrmPt)";
    else if (ptinfo == nullptr)
        msg = "E9040802:'ptinfo' is NULL.(kdxf_ChkPrmPt)";
    // kdxf_ld_id is still -1 here, so KDXF_GetPtStat answers a refused load with a parameter error
    // and not with the failed state.
    if (msg) {
        _err(msg);
        kdxf_ld_stat = KDXF_PT_FAILED;
        return -3;
    }
    kdxf_ld_stat = KDXF_PT_LOADING;
    kdxf_ld_id = ptid;
    kdxf_ld_nstored = 0;
    kdxf_ld_hdr = 0;
    kdxf_ld_sum = 0;
    kdxf_ld_arc_sct = 0;
    // From here on the partition's former table is no longer reachable, even if this load fails.
    memset(ptinfo, 0, KDXF_PT_CLEAR_SIZE);
    kdxf_pt[ptid] = ptinfo;
    kdxf_pt_ready[ptid] = 0;
    return 0;
}

static void _ldEnd(KDXF_PTINFO* ptinfo, void* dir, int32_t longform, void* tmpbuf, int32_t tbsize)
{
    ptinfo->dir = dir;
    ptinfo->longform = longform ? 1 : 0;
    ptinfo->nfiles = 0;
    kdxf_ld_buf = (char*)tmpbuf;
    // Only whole sectors are used: a buffer of two and a half sectors is filled two at a time.
    kdxf_ld_bufsct = tbsize / KDXF_SCT_LEN;
}

static int32_t _ldFromFile(int32_t ptid, const char* fname, void* dir, int32_t start_sct, int32_t nsct,
                           KDXF_PTINFO* ptinfo, int32_t longform, void* tmpbuf, int32_t tbsize)
{
    KDXCRS_Enter();
    int32_t r = _ldBegin(ptid, ptinfo, tmpbuf, tbsize);
    // A length equal to KDXF_PT_NAME_LEN is refused as well, because the terminator needs a byte.
    if (r == 0 && fname != nullptr && strlen(fname) >= KDXF_PT_NAME_LEN) {
        _err("E9040805:'fname' is too long.(load partition)");
        kdxf_ld_stat = KDXF_PT_FAILED;
        r = -3;
    }
    if (r == 0) {
        if (fname)
            strcpy(ptinfo->fname, fname);
        if (fname == nullptr) {
            kdxf_ld_h = nullptr;
        } else if ((kdxf_ld_h = _takeHandle()) != nullptr) {
            if (nsct == KDXF_SCT_UNKNOWN) {
                // The reader gets the record's copy of the name, so it does not depend on the
                // caller's string.
                _bind(kdxf_ld_h, ptinfo->fname, dir, 0, KDXF_SCT_UNKNOWN);
                kdxf_ld_h->file_start = 0;
            } else {
                _bind(kdxf_ld_h, ptinfo->fname, dir, start_sct, nsct);
            }
        }
        if (kdxf_ld_h == nullptr) {
            _err("E9040804:can't open file.(load partition)");
            kdxf_ld_stat = KDXF_PT_FAILED;
            r = -1;
        } else {
            // _locate adds this to a file's start, which turns sectors within the archive into
            // sectors of the file that holds it.
            ptinfo->start_sct = nsct == KDXF_SCT_UNKNOWN ? 0 : start_sct;
            _ldEnd(ptinfo, dir, longform, tmpbuf, tbsize);
        }
    }
    KDXCRS_Leave();
    return r;
}

static int32_t _ldFromAfs(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo, int32_t longform,
                          void* tmpbuf, int32_t tbsize)
{
    KDXCRS_Enter();
    int32_t r = _ldBegin(ptid, ptinfo, tmpbuf, tbsize);
    if (r == 0) {
        void* dir;
        int32_t start, nsct, bytes;
        // The outer partition has to be loaded and different from ptid: _ldBegin has just marked
        // ptid as not ready, so _locate would refuse it.
        r = _locate(afs_ptid, afs_flid, &dir, &start, &nsct, &bytes);
        if (r != 0) {
            kdxf_ld_stat = KDXF_PT_FAILED;
        } else if ((kdxf_ld_h = KDXF_OpenAfsNw(afs_ptid, afs_flid)) == nullptr) {
            _err("E9040804:can't open file.(load partition)");
            kdxf_ld_stat = KDXF_PT_FAILED;
            r = -1;
        } else {
            // Files of the inner archive are read from the outer file, so the record takes the
            // outer name and the inner archive's start: with the archive at sector 50, its file at
            // sector 4 is found at 54.
            memcpy(ptinfo->fname, kdxf_pt[afs_ptid]->fname, KDXF_PT_NAME_LEN);
            // The handle reads through the outer record's name, which stays.
            ptinfo->start_sct = start;
            _ldEnd(ptinfo, dir, longform, tmpbuf, tbsize);
        }
    }
    KDXCRS_Leave();
    return r;
}

// Short form: sizes are kept as 16-bit sector counts, so a file above 65535 sectors makes the load
// fail. The table is read one sector at a time.
int32_t KDXF_LoadPartitionNw(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo)
{
    return _ldFromFile(ptid, fname, dir, 0, KDXF_SCT_UNKNOWN, ptinfo, 0, kdxf_ld_libbuf, KDXF_SCT_LEN);
}

int32_t KDXF_LoadPartitionRangeNw(int32_t ptid, const char* fname, void* dir, int32_t start_sct, int32_t nsct,
                                  KDXF_PTINFO* ptinfo)
{
    return _ldFromFile(ptid, fname, dir, start_sct, nsct, ptinfo, 0, kdxf_ld_libbuf, KDXF_SCT_LEN);
}

int32_t KDXF_LoadPartitionFromAfsNw(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo)
{
    return _ldFromAfs(ptid, afs_ptid, afs_flid, ptinfo, 0, kdxf_ld_libbuf, KDXF_SCT_LEN);
}

// Long form: sizes are kept in bytes, for which the record needs KDXF_CalcPtinfoSize(n, 1) bytes.
int32_t KDXF_LoadPartitionFmgLongNw(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo)
{
    return _ldFromFile(ptid, fname, dir, 0, KDXF_SCT_UNKNOWN, ptinfo, 1, kdxf_ld_libbuf, KDXF_SCT_LEN);
}

int32_t KDXF_LoadPartitionFromAfsFmgLongNw(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo)
{
    return _ldFromAfs(ptid, afs_ptid, afs_flid, ptinfo, 1, kdxf_ld_libbuf, KDXF_SCT_LEN);
}

// tmpbuf stays in use until the load has ended; a larger one lets each step take in more of the
// table.
int32_t KDXF_LoadPtNwEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo, void* tmpbuf,
                        int32_t tbsize)
{
    return _ldFromFile(ptid, fname, dir, 0, KDXF_SCT_UNKNOWN, ptinfo, 0, tmpbuf, tbsize);
}

int32_t KDXF_LoadPtFromAfsNwEx(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo, void* tmpbuf,
                               int32_t tbsize)
{
    return _ldFromAfs(ptid, afs_ptid, afs_flid, ptinfo, 0, tmpbuf, tbsize);
}

int32_t KDXF_LoadPtFmgLongNwEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo, void* tmpbuf,
                               int32_t tbsize)
{
    return _ldFromFile(ptid, fname, dir, 0, KDXF_SCT_UNKNOWN, ptinfo, 1, tmpbuf, tbsize);
}

int32_t KDXF_LoadPtFromAfsFmgLongNwEx(int32_t ptid, int32_t afs_ptid, int32_t afs_flid, KDXF_PTINFO* ptinfo,
                                      void* tmpbuf, int32_t tbsize)
{
    return _ldFromAfs(ptid, afs_ptid, afs_flid, ptinfo, 1, tmpbuf, tbsize);
}

// Takes the archive header from the first buffer; 0 when it is refused.
static int32_t _ldHeader(KDXF_PTINFO* pt, int32_t nread)
{
    const char* b = kdxf_ld_buf;
    // 12 bytes cover the mark, the file count at 4 and the first file's offset at 8.
    if (nread < 12 || memcmp(b, "AFS", 3) != 0) {
        _err("E0040701:Illigal format(not AFS).(kdxf_GetPtStat)");
        return 0;
    }
    uint32_t count = _rdU32(b + 4);
    if (count > KDXF_PT_MAX_FILES) {
        _err("E0040702:Illigal number of file.(kdxf_GetPtStat)");
        return 0;
    }
    int64_t arc_bytes = KDXSTM_GetFileLen64(kdxf_ld_h->stm);
    kdxf_ld_arc_sct = _sctOf(arc_bytes);
    uint32_t first = _rdU32(b + 8);
    // The table takes 8 bytes and then 8 per file, 808 bytes for 100 files. The short form also
    // needs the first start to fit in 16 bits as a sector number.
    if (8 + 8 * (int64_t)count > arc_bytes || (int64_t)first > arc_bytes ||
        (!pt->longform && first / KDXF_SCT_LEN > 0xFFFF)) {
        _err("E0040703:AFS file table is out of the archive.(kdxf_GetPtStat)");
        return 0;
    }
    // The count is held whole; its 16-bit copy loses 65536.
    pt->nfiles = (int32_t)count;
    pt->nfiles16 = (uint16_t)count;
    pt->size = KDXF_CalcPtinfoSize((int32_t)count, pt->longform);
    if (pt->longform) {
        int32_t v = (int32_t)first;
        memcpy(_ptBytes(pt) + KDXF_PT_HDR_SIZE, &v, 4);
        kdxf_ld_sum = _sctOf(first);
    } else {
        uint16_t v = (uint16_t)(first / KDXF_SCT_LEN);
        memcpy(_ptBytes(pt) + KDXF_PT_HDR_SIZE, &v, 2);
        kdxf_ld_sum = v;
    }
    kdxf_ld_hdr = 1;
    return 1;
}

// Stores the sizes of one buffer; 0 when one of them is refused.
static int32_t _ldSizes(KDXF_PTINFO* pt, int32_t from, int32_t nread)
{
    // Sizes lie 8 bytes apart with the file offsets between them; those are skipped because
    // _locate works out the starts from the sizes.
    for (int32_t off = from; off + 4 <= nread && kdxf_ld_nstored < pt->nfiles; off += 8) {
        uint32_t size = _rdU32(kdxf_ld_buf + off);
        int64_t sct = _sctOf(size);
        int32_t k = kdxf_ld_nstored;
        if (pt->longform) {
            if (size > 0x7FFFFFFFu) {
                _err("E0040704:AFS inside file runs out of the archive.(kdxf_GetPtStat)");
                return 0;
            }
            int32_t v = (int32_t)size;
            memcpy(_ptBytes(pt) + KDXF_PT_LONG_TBL + 4 * k, &v, 4);
        } else {
            if (sct > 0xFFFF) {
                _err("E2122501:AFS file has 128MB or more of inside file.(kdxf_GetPtStat)");
                return 0;
            }
            uint16_t v = (uint16_t)sct;
            memcpy(_ptBytes(pt) + KDXF_PT_SHORT_TBL + 2 * k, &v, 2);
        }
        kdxf_ld_sum += sct;
        // Compared after each file, so the load stops at the first one that would end past the
        // archive: with 20 sectors, a first start of 1 and sizes 12 and 8 come to 21 and are
        // refused.
        if (kdxf_ld_sum > kdxf_ld_arc_sct) {
            _err("E0040704:AFS inside file runs out of the archive.(kdxf_GetPtStat)");
            return 0;
        }
        kdxf_ld_nstored++;
    }
    return 1;
}

// One step of the running load.
static int32_t _ldStep(void)
{
    KDXF_HANDLE h = kdxf_ld_h;
    // No handle means that the load has ended, and its result is returned again.
    if (h == nullptr)
        return kdxf_ld_stat;
    int32_t st = KDXF_GetStat(h);
    if (st == KDXF_STAT_ERR) {
        _ldFail();
        return kdxf_ld_stat;
    }
    if (!KDXF_IsOpened(h) || h->stm->bindreq)
        return kdxf_ld_stat;
    // Stopped means that the file is open and nothing has been read; later reads start from the
    // end state further down.
    if (st == KDXF_STAT_STOP) {
        if (KDXF_ReadNw(h, kdxf_ld_bufsct, kdxf_ld_buf) < 0)
            _ldFail();
        return kdxf_ld_stat;
    }
    if (st != KDXF_STAT_END)
        return kdxf_ld_stat;
    KDXF_PTINFO* pt = kdxf_pt[kdxf_ld_id];
    int32_t nread = KDXF_GetNumReadSct(h) * KDXF_SCT_LEN;
    // Size k lies at byte 12 + 8 * k of the archive. Later buffers begin at a multiple of 8,
    // provided the sector length is one, so their first size lies at 4.
    int32_t from = 4;
    if (!kdxf_ld_hdr) {
        if (!_ldHeader(pt, nread)) {
            _ldFail();
            return kdxf_ld_stat;
        }
        from = 12;
    }
    if (!_ldSizes(pt, from, nread)) {
        _ldFail();
        return kdxf_ld_stat;
    }
    // Also true at once for an archive with no files.
    if (kdxf_ld_nstored >= pt->nfiles) {
        kdxf_ld_stat = KDXF_PT_LOADED;
        kdxf_pt_ready[kdxf_ld_id] = 1;
        KDXF_Close(h);
        kdxf_ld_h = nullptr;
        return kdxf_ld_stat;
    }
    // Goes on at the sector after the last read. 0 sectors means that the archive ended before all
    // sizes were found.
    if (KDXF_ReadNw(h, kdxf_ld_bufsct, kdxf_ld_buf) <= 0) {
        _err("E0040703:AFS file table is out of the archive.(kdxf_GetPtStat)");
        _ldFail();
    }
    return kdxf_ld_stat;
}

// Moves the load on by one step and returns its state. Nothing else calls _ldStep, so a load begun
// by one of the Nw functions advances only while this is polled. Only the partition of the latest
// load is accepted.
int32_t KDXF_GetPtStat(int32_t ptid)
{
    KDXCRS_Enter();
    int32_t r;
    if (ptid != kdxf_ld_id || ptid < 0) {
        _err("E0041303:illigal parameter 'ptid'.(kdxf_GetPtStat)");
        r = -3;
    } else {
        r = _ldStep();
    }
    KDXCRS_Leave();
    return r;
}

// Gives up a running load, whose partition stays unready. After a finished load only the state
// goes back to idle, and the table can still be used.
void KDXF_StopPtLd(void)
{
    KDXCRS_Enter();
    if (kdxf_ld_h) {
        if (kdxf_ld_h->stat != KDXF_STAT_STOP)
            KDXF_Stop(kdxf_ld_h);
        KDXF_Close(kdxf_ld_h);
    }
    kdxf_ld_h = nullptr;
    kdxf_ld_stat = KDXF_PT_IDLE;
    KDXCRS_Leave();
}

// Starts a load and polls it to its end. Returns 0 on success, -1 when it fails on the way, or the
// code of a refused start.
int32_t KDXF_LoadPartitionEx(int32_t ptid, const char* fname, void* dir, KDXF_PTINFO* ptinfo)
{
    KDXCRS_Enter();
    int32_t r = KDXF_LoadPartitionNw(ptid, fname, dir, ptinfo);
    if (r >= 0) {
        for (;;) {
            int32_t st = KDXF_GetPtStat(ptid);
            if (st == KDXF_PT_LOADED) {
                r = 0;
                break;
            }
            if (st != KDXF_PT_LOADING) {
                r = -1;
                break;
            }
            _waitOnce();
            // Spaces out the polls by a fixed number of turns, so the time it takes depends on the
            // processor's speed.
            for (int32_t i = 0; i < KDXF_BUSY_LOOPS; i++)
                kdxf_busy_sink = i;
        }
    }
    KDXCRS_Leave();
    return r;
}

int32_t KDXF_LoadPartition(int32_t ptid, const char* fname, KDXF_PTINFO* ptinfo)
{
    return KDXF_LoadPartitionEx(ptid, fname, nullptr, ptinfo);
}
