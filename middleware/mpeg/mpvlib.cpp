// MPEG-1 video decoder library: work area, handles, conditions, errors.
#include "middleware/mpeg/mpvlib.h"

#include <cstring>

#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "middleware/mpeg/mpvumc.h"

// Manages the decoder library's lifetime and its pool of handles inside memory supplied by the
// caller. MPV_Init aligns that memory, lays out one stride per handle plus a last stride for the
// shared tables, and starts the other modules; MPV_Create then claims a free slot and MPV_Destroy
// gives it back. The setters and getters first check the handle against the pool, then work on its
// record or, where a null handle is accepted, on the library's defaults or error record. Failures
// with a code pass through one report routine, which stores the code and calls the registered
// callback.
static const char mpv_version_text[] = "\nKEL MPV/VARENHOLT2.6 Ver.2.059 Build:Apr  9 2008 16:15:30\n";
static const char mpv_build_version[] = "2.059";

// Layout of the shared area after the handles.
enum {
    MPVLIB_VLC_OFS = 0,
    MPVLIB_BLK_OFS = 1536,
    MPVLIB_CLIP_OFS = 2048,
    MPVLIB_CLIP_SIZE = 1024,
    MPVLIB_CLIP_ZERO = 384,
};
// The shared tables get a single handle stride, so the clip table's end, 2048 + 1024 = 3072, must
// not pass MPV_HN_SIZE.
static_assert(MPVLIB_VLC_OFS + MPVVLC_WORK_SIZE <= MPVLIB_BLK_OFS, "tables do not overlap");
static_assert(MPVLIB_BLK_OFS + MPVBDEC_WORK_SIZE <= MPVLIB_CLIP_OFS, "tables do not overlap");
static_assert(MPVLIB_CLIP_OFS + MPVLIB_CLIP_SIZE <= MPV_HN_SIZE, "shared area fits its stride");

MPV_PICFUNCS mpvdec_picfuncs[5];

// Words 1 and 2 start at 1 and word 6 at 3; words 7 to 15 are not listed and so start at 0.
static const intptr_t mpvlib_cond_init[MPV_NUM_DFLCOND] = {0, 1, 1, 0, 0, 0, 3};

// A null hn marks the library as not started; MPV_Create and the handle check both test it.
static struct {
    intptr_t dflcond[MPV_NUM_DFLCOND];
    uint8_t* shared;
    uint8_t* blkarea;
    int nhn;
    MPV_HANDLE* hn;
} mpvlib;
static MPV_ERRREC mpvlib_err;

static uint8_t mpvlib_clip_static[MPVLIB_CLIP_SIZE];
static const uint8_t* mpvlib_clip;

// The code is stored before the callback runs, so a callback that reads the record sees the new
// code. A code of 0 overwrites the last one without a call. Returning the code lets callers report
// and return in one statement.
static int _mpvlibReport(MPV_ERRREC* rec, int code)
{
    rec->code = code;
    if (code != 0 && rec->func)
        rec->func(rec->user, code);
    return code;
}

int MPVLIB_SetLibErr(int code) { return _mpvlibReport(&mpvlib_err, code); }

int MPVERR_SetCode(MPV_HANDLE* h, int code) { return _mpvlibReport(&h->err, code); }

// Compares addresses as integers and reads the state only once h is known to be the start of a
// slot, so a stray pointer is rejected without being dereferenced. A slot in state 1 fails too,
// which catches a destroyed handle until its slot is claimed again.
int MPVLIB_IsValidHn(const MPV_HANDLE* h)
{
    if (!h || !mpvlib.hn)
        return 0;
    uintptr_t first = (uintptr_t)mpvlib.hn;
    uintptr_t at = (uintptr_t)h;
    if (at < first || (at - first) % sizeof(MPV_HANDLE) != 0 ||
        (at - first) / sizeof(MPV_HANDLE) >= (uintptr_t)mpvlib.nhn)
        return 0;
    return h->state == 2;
}

const uint8_t* MPVLIB_GetClipTbl(void) { return mpvlib_clip; }

static void _mpvlibBuildClip(uint8_t* dst)
{
    // Entry 0 stands for -384 and gives 0, entry 484 for 100 and gives 100, entry 1023 for 639 and
    // gives 255.
    for (int i = 0; i < MPVLIB_CLIP_SIZE; i++) {
        int v = i - MPVLIB_CLIP_ZERO;
        mpvlib_clip_static[i] = (uint8_t)(v < 0 ? 0 : v > 255 ? 255 : v);
    }
    memcpy(dst, mpvlib_clip_static, sizeof(mpvlib_clip_static));
    // The base points at the entry for zero, so negative indexes down to -384 stay inside the
    // table.
    mpvlib_clip = dst + MPVLIB_CLIP_ZERO;
}

int MPV_Init(int handles, void* work)
{
    if (MPVVLC_IsVlcSizErr() != 0)
        return MPVLIB_SetLibErr(MPV_ERR_VLCSIZE);
    if (MPVDEC_CheckVersion(mpv_build_version, (int)sizeof(MPV_HANDLE), MPV_WORK_ALIGN) != 0)
        return MPVLIB_SetLibErr(MPV_ERR_VERSION);
    if (handles < 1 || !work)
        return MPVLIB_SetLibErr(MPV_ERR_INIT);

    // Rounds up to the alignment: with 16, 0x1005 becomes 0x1010. This skips at most
    // MPV_WORK_ALIGN - 1 bytes, which MPV_CalcWorkSize includes.
    uint8_t* base = (uint8_t*)(((uintptr_t)work + MPV_WORK_ALIGN - 1) & ~(uintptr_t)(MPV_WORK_ALIGN - 1));
    // Zeroing leaves the slots in state 0, which neither MPV_Create nor the handle check accepts,
    // until the loop below marks them free.
    memset(base, 0, (size_t)(handles + 1) * MPV_HN_SIZE);
    memcpy(mpvlib.dflcond, mpvlib_cond_init, sizeof(mpvlib.dflcond));
    mpvlib.nhn = handles;
    mpvlib.hn = (MPV_HANDLE*)base;
    mpvlib.shared = base + (size_t)handles * MPV_HN_SIZE;
    mpvlib.blkarea = mpvlib.shared + MPVLIB_BLK_OFS;
    // A successful start drops the library's error callback, so it has to be registered after
    // MPV_Init; the defaults above are likewise reset.
    memset(&mpvlib_err, 0, sizeof(mpvlib_err));
    MPVHDEC_InitDelimTbl();
    MPVDEC_InitPicFuncs();
    MPVVLC_Init(mpvlib.shared + MPVLIB_VLC_OFS);
    MPVBDEC_Init(mpvlib.blkarea);
    MPVUMC_Init();
    MPVCDEC_Init(mpvlib.blkarea);
    _mpvlibBuildClip(mpvlib.shared + MPVLIB_CLIP_OFS);
    for (int i = 0; i < handles; i++)
        mpvlib.hn[i].state = 1;
    MPVM2V_Init();
    return 0;
}

// Dropping the pool makes existing handles fail the check and MPV_Create return null. The work
// area is not freed here; it belongs to the caller.
void MPV_Finish(void)
{
    MPVUMC_Finish();
    MPVM2V_Finish();
    mpvlib.hn = nullptr;
    mpvlib.nhn = 0;
}

// The defaults of the picture attribute record that no MPEG-1 header sets.
static void _mpvlibInitAtr(MPV_PICATR* a)
{
    static const uint8_t w21[4] = {0, 255, 255, 255}, w22[4] = {0, 1, 0, 0}, w24[4] = {255, 0, 255, 255},
                         w25[4] = {255, 0, 0, 0};
    memset(a, 0, sizeof(*a));
    a->fixed14[0] = 3;
    a->fixed14[1] = a->fixed14[2] = a->fixed14[3] = 1;
    a->fixed20[0] = a->fixed20[1] = -1;
    memcpy(a->fixed21, w21, 4);
    memcpy(a->aspect, w22, 4);
    memcpy(a->fixed23, w21, 4);
    memcpy(a->fixed24, w24, 4);
    memcpy(a->fixed25, w25, 4);
}

// Takes the first free slot, or returns null when none is left or the library is not started.
// State 2 is set last, so the handle passes the check only once it is filled in.
MPV_HANDLE* MPV_Create(void)
{
    MPV_HANDLE* h = nullptr;
    for (int i = 0; i < mpvlib.nhn && mpvlib.hn; i++) {
        if (mpvlib.hn[i].state == 1) {
            h = &mpvlib.hn[i];
            break;
        }
    }
    if (!h)
        return nullptr;
    memset((void*)h, 0, sizeof(*h));
    h->state = 1;
    h->rl8 = mpvvlc_run_level_8;
    h->rl4 = mpvvlc_run_level_4;
    h->rl2 = mpvvlc_run_level_2;
    h->rl1 = mpvvlc_run_level_1;
    h->rl0a = mpvvlc_run_level_0a;
    h->rl0b = mpvvlc_run_level_0b;
    h->rl0c = mpvvlc_run_level_0c;
    h->clip = mpvlib_clip;
    h->bitmsk = mpvbdec_bitmsk;
    h->scan = MPVBDEC_GetScanTbl();
    // Coefficient blocks run Y0 to Y3, Cb, Cr but residual blocks start with Cb, Cr: block 0 (Y0)
    // goes to resid[2], block 4 (Cb) to resid[0].
    static const int dst[6] = {2, 3, 4, 5, 0, 1};
    for (int k = 0; k < 6; k++)
        h->blkdst[k] = h->resid[dst[k]];
    for (int i = 0; i < MPV_NUM_DFLCOND; i++)
        h->cond[i] = mpvlib.dflcond[i];
    // The largest period stands in until MPV_SetMbCb sets one; the callback and argument words
    // stay 0 from the clearing above.
    h->cond[MPV_COND_MBCB_EVERY] = 0x7fffffff;
    MPVCMC_InitObj(h);
    _mpvlibInitAtr(&h->atr);
    MPVM2V_Create();
    h->state = 2;
    return h;
}

int MPV_Destroy(MPV_HANDLE* h)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_DESTROY);
    MPVM2V_Destroy();
    // The contents stay until MPV_Create clears the slot for its next owner.
    h->state = 1;
    return 0;
}

static bool _mpvlibCondOk(int index, int value, int count)
{
    if (index < 0 || index >= count)
        return false;
    return index != MPV_COND_FASTHALF || value == 0 || value == 1;
}

int MPV_SetCond(MPV_HANDLE* h, int index, int value)
{
    if (!h) {
        if (!_mpvlibCondOk(index, value, MPV_NUM_DFLCOND))
            return MPVLIB_SetLibErr(MPV_ERR_SETCOND);
        mpvlib.dflcond[index] = value;
        // Free slots are passed over, as they copy the defaults when created.
        for (int i = 0; i < mpvlib.nhn && mpvlib.hn; i++)
            if (mpvlib.hn[i].state == 2)
                mpvlib.hn[i].cond[index] = value;
        MPVM2V_SetCond();
        return 0;
    }
    if (!MPVLIB_IsValidHn(h) || !_mpvlibCondOk(index, value, MPV_NUM_COND))
        return MPVLIB_SetLibErr(MPV_ERR_SETCOND);
    h->cond[index] = value;
    MPVM2V_SetCond();
    return 0;
}

int MPV_GetCond(MPV_HANDLE* h, int index, int* value)
{
    if (!value)
        return MPVLIB_SetLibErr(MPV_ERR_GETCOND);
    if (!h) {
        if (index < 0 || index >= MPV_NUM_DFLCOND)
            return MPVLIB_SetLibErr(MPV_ERR_GETCOND);
        *value = (int)mpvlib.dflcond[index];
        return 0;
    }
    if (!MPVLIB_IsValidHn(h) || index < 0 || index >= MPV_NUM_COND)
        return MPVLIB_SetLibErr(MPV_ERR_GETCOND);
    *value = (int)h->cond[index];
    return 0;
}

void MPV_SetMbCb(MPV_HANDLE* h, int every, MPV_MBCBFN func, int argument)
{
    if (!MPVLIB_IsValidHn(h))
        return;
    h->cond[MPV_COND_MBCB_EVERY] = every;
    h->cond[MPV_COND_MBCB_FUNC] = (intptr_t)func;
    h->cond[MPV_COND_MBCB_ARG] = argument;
    MPVM2V_SetMbCb();
}

int MPV_SetErrFunc(MPV_HANDLE* h, MPV_ERRFN func, void* user)
{
    MPV_ERRREC* rec = &mpvlib_err;
    if (h) {
        if (!MPVLIB_IsValidHn(h))
            return MPVLIB_SetLibErr(MPV_ERR_SETERRFN);
        rec = &h->err;
    }
    rec->func = func;
    rec->user = user;
    return 0;
}

int MPV_GetErrInf(MPV_HANDLE* h, int out[5])
{
    if (!out || (h && !MPVLIB_IsValidHn(h)))
        return MPVLIB_SetLibErr(MPV_ERR_GETERRINF);
    const MPV_ERRREC* rec = h ? &h->err : &mpvlib_err;
    out[0] = (int)(intptr_t)rec->func;
    out[1] = (int)(intptr_t)rec->user;
    out[2] = rec->code;
    out[3] = rec->errcnt;
    out[4] = rec->rcvcnt;
    return 0;
}

// A bad handle or a level outside 0 to 3 is ignored without an error report.
void MPV_SetUsrSj(MPV_HANDLE* h, int level, SJ_HANDLE sj, MPV_USRFN func, void* user)
{
    if (!MPVLIB_IsValidHn(h) || level < 0 || level > 3)
        return;
    h->usr[level].sj = sj;
    h->usr[level].func = func;
    h->usr[level].user = user;
}

// The handle keeps the pointer without copying, so the buffer must outlive its use. A null buffer
// or a size below 1 is kept as size 0, and the stored length restarts at 0.
void MPV_SetPicUsrBuf(MPV_HANDLE* h, void* buffer, int size)
{
    if (!MPVLIB_IsValidHn(h))
        return;
    h->picusr = (uint8_t*)buffer;
    h->picusrsize = buffer && size > 0 ? size : 0;
    h->picusrlen = 0;
}

void MPV_GetPicUsr(MPV_HANDLE* h, void** buffer, int* length)
{
    bool ok = MPVLIB_IsValidHn(h);
    if (buffer)
        *buffer = ok ? h->picusr : nullptr;
    if (length)
        *length = ok ? h->picusrlen : 0;
}

int MPV_RequestStop(MPV_HANDLE* h)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_REQSTOP);
    // Only raises a flag in the handle; nothing is waited for here.
    h->stop = 1;
    MPVM2V_RequestStop();
    return 0;
}

void MPV_GetDctCnt(MPV_HANDLE* h, int* first, int* second)
{
    bool ok = MPVLIB_IsValidHn(h);
    if (first)
        *first = ok ? h->dctcnt[0] : 0;
    if (second)
        *second = ok ? h->dctcnt[1] : 0;
}

// The pointer leads into the handle itself, so writing through it changes the handle's own matrix.
uint8_t* MPV_GetIqmAdr(MPV_HANDLE* h) { return MPVLIB_IsValidHn(h) ? h->iqm : nullptr; }

uint8_t* MPV_GetNqmAdr(MPV_HANDLE* h) { return MPVLIB_IsValidHn(h) ? h->nqm : nullptr; }

const char* MPV_GetVersionStr(void) { return mpv_version_text; }

void MPVM2V_Init(void) {}
void MPVM2V_Finish(void) {}
int MPVM2V_IsSetup(void) { return 0; }
int MPVM2V_Create(void) { return 0; }
void MPVM2V_Destroy(void) {}
void MPVM2V_SetCond(void) {}
void MPVM2V_SetMbCb(void) {}
void MPVM2V_RequestStop(void) {}
// Both decode stubs return -1, the result that tells the caller the stream is MPEG-2.
int MPVM2V_DecodePicAtr(void) { return MPV_RES_MPEG2; }
int MPVM2V_DecodeFrm(void) { return MPV_RES_MPEG2; }
