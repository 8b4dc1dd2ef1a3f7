// Decoded-frame pool: frame states, output order, release, locks, readiness,
// picture user data, frame-buffer parameters and plane geometry.
#include "middleware/movie/sfd_mpvf.h"

#include <cstring>

#include "middleware/movie/sfd_ply.h"

// The handle stores the pool as raw words that SFMPVF_GetWork and SFMPVF_GetFrmObj cast to these
// types. Growth of a record past its words would overwrite neighbouring handle fields, so the
// build stops instead.
static_assert(sizeof(SfdMpvfWork) <= SFD_MPVF_WORK_WORDS * 4, "pool record fits the handle");
static_assert(SFD_MPVF_FRM_WORDS * 4 == sizeof(SfdMpvfFrm), "frame objects fill their handle words");

enum { SFMPVF_FRMIF_PTR = 1, SFMPVF_FRMIF_ID = 2 };

static SfdMpvParaAll sfmpvf_para;

// The picture user-data buffer the last destroyed handle used.
static struct {
    char* base;
    int32_t num;
    int32_t size;
} sfmpvf_usr;

// Rounds up to the next 128-byte boundary. Null stays null (0 + 127 masks back to 0), and the null
// tests on bases and table entries in this file depend on that.
static char* _sfmpvfAlign(char* p) {
    return (char*)(((uintptr_t)p + SFMPVF_PLANE_ALIGN - 1) & ~(uintptr_t)(SFMPVF_PLANE_ALIGN - 1));
}

static int32_t _sfmpvfAlign32(int32_t v) {
    return (v + SFMPVF_PLANE_ALIGN - 1) & ~(SFMPVF_PLANE_ALIGN - 1);
}

void SFMPVF_InitPool(void) {
    memset(&sfmpvf_para, 0, sizeof(sfmpvf_para));
    memset(&sfmpvf_usr, 0, sizeof(sfmpvf_usr));
}

// Clamps a count to 0 to 16 for table loops. The raw nfrm is stored as given, and
// SFMPVF_ReadGlobalMpvPara rejects it when it is out of range.
static int32_t _sfmpvfTblCount(int32_t n) {
    return n < 0 ? 0 : n > SFMPVF_FRM_MAX ? SFMPVF_FRM_MAX : n;
}

// Table mode: the caller gives one address per buffer. Both area bases are set to null because
// _sfmpvfAreaMode tells the modes apart by them. A null para leaves the earlier settings in place
// and still returns 0.
int32_t SFD_SetMpvParaTbl(const SfdMpvPara* para, char* const ref[2], char* const* tbl) {
    if (para == nullptr)
        return 0;
    SfdMpvParaAll* p = &sfmpvf_para;
    // Copies the seven words before nfrm; the two bases and nfrm are set explicitly below.
    memcpy(&p->para, para, 7 * sizeof(int32_t));
    p->para.ref_base = nullptr;
    p->para.frm_base = nullptr;
    p->para.nfrm = para->nfrm;
    for (int i = 0; i < 2; i++)
        p->ref[i] = ref != nullptr ? _sfmpvfAlign(ref[i]) : nullptr;
    int32_t n = _sfmpvfTblCount(para->nfrm);
    for (int32_t i = 0; i < SFMPVF_FRM_MAX; i++)
        p->tbl[i] = i < n && tbl != nullptr ? _sfmpvfAlign(tbl[i]) : nullptr;
    return 0;
}

// Area mode: two contiguous areas, which SFMPVF_SetupPool cuts into buffers once the picture size
// is known. Clearing the table makes a call with one base missing fail later in
// SFMPVF_ReadGlobalMpvPara, rather than run on addresses from an earlier table call.
int32_t SFD_SetMpvPara(const SfdMpvPara* para) {
    if (para == nullptr)
        return 0;
    SfdMpvParaAll* p = &sfmpvf_para;
    p->para = *para;
    p->para.ref_base = _sfmpvfAlign(para->ref_base);
    p->para.frm_base = _sfmpvfAlign(para->frm_base);
    memset(p->ref, 0, sizeof(p->ref));
    memset(p->tbl, 0, sizeof(p->tbl));
    return 0;
}

SfdMpvfWork* SFMPVF_GetWork(SFD_HANDLE hn) {
    return (SfdMpvfWork*)hn->mpvf_work;
}

SfdMpvfFrm* SFMPVF_GetFrmObj(SFD_HANDLE hn) {
    return (SfdMpvfFrm*)hn->mpvf_frm;
}

static int _sfmpvfAreaMode(const SfdMpvParaAll* p) {
    return p->para.ref_base != nullptr && p->para.frm_base != nullptr;
}

// Validates before copying, so a failure leaves the handle's own parameters untouched. The handle
// works on its copy: later library-wide settings do not reach it until this is called again.
int32_t SFMPVF_ReadGlobalMpvPara(SFD_HANDLE hn) {
    const SfdMpvParaAll* p = &sfmpvf_para;
    int32_t n = p->para.nfrm;
    if (n < 1 || n > SFMPVF_FRM_MAX)
        return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PARA);
    if (!_sfmpvfAreaMode(p)) {
        if (p->ref[0] == nullptr || p->ref[1] == nullptr)
            return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PARA);
        for (int32_t i = 0; i < n; i++)
            if (p->tbl[i] == nullptr)
                return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PARA);
    }
    SFMPVF_GetWork(hn)->para = *p;
    return 0;
}

// Hands the handle's parameters and user-data buffer back to the library-wide state, for a later
// SFMPVF_ReadGlobalMpvPara and SFMPVF_ResetPicUsrBuf. In area mode the table copied here holds
// addresses cut for this handle's picture size; that does no harm, as SFMPVF_SetupPool computes
// them again from the bases.
void SFMPVF_WriteGlobalMpvPara(SFD_HANDLE hn) {
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    sfmpvf_para = w->para;
    sfmpvf_usr.base = w->usr.base;
    sfmpvf_usr.num = w->usr.num;
    sfmpvf_usr.size = w->usr.size;
}

// Pitches and macroblock rows of a w x h frame buffer.
static void _sfmpvfGeometry(int32_t w, int32_t h, int32_t* ypitch, int32_t* cpitch, int32_t* rows) {
    *ypitch = _sfmpvfAlign32((w + 15) & ~15);
    *cpitch = _sfmpvfAlign32((w + 15) / 16 * 8);
    *rows = (h + 15) / 16;
}

// The extra 128 bytes let a buffer of this size have its start rounded up by as much as 127 and
// still hold all three planes. For 352 x 240: 384 * 240 + 256 * 240 + 128 = 153728. The result is
// a multiple of 128, so buffers laid end to end keep the alignment.
int32_t SFMPVF_CalcFrmSize(int32_t width, int32_t height) {
    int32_t yp, cp, rows;
    _sfmpvfGeometry(width, height, &yp, &cp, &rows);
    return yp * 16 * rows + cp * 16 * rows + SFMPVF_PLANE_ALIGN;
}

// The base is taken as it is, so it must already be aligned. The planes follow each other as Y,
// Cb, Cr: for 352 x 240, Cb starts at 92160 and Cr 30720 bytes after it. Both offsets are
// multiples of 128.
void SFD_CalcYccPlane(char* base, int32_t width, int32_t height, MPV_PLANESET* plane) {
    int32_t yp, cp, rows;
    _sfmpvfGeometry(width, height, &yp, &cp, &rows);
    plane->y = (uint8_t*)base;
    plane->cb = (uint8_t*)base + yp * 16 * rows;
    plane->cr = plane->cb + cp * 8 * rows;
    plane->cpitch = (int16_t)cp;
    plane->ypitch = (int16_t)yp;
}

int32_t SFD_MakeRfbInfo(const SfdFrmInf* src, MPV_PLANESET* plane) {
    SFD_CalcYccPlane(src->buf, src->width, src->height, plane);
    int32_t yp, cp, rows;
    _sfmpvfGeometry(src->width, src->height, &yp, &cp, &rows);
    return cp * 8 * rows;
}

void SFMPVF_InitFrmPool(SFD_HANDLE hn) {
    SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    for (int32_t i = 0; i < SFMPVF_FRM_MAX; i++) {
        SfdMpvfFrm* o = &f[i];
        memset(o, 0, sizeof(*o));
        o->buf = w->para.tbl[i];
        o->ptype = 5;
        // The frame points at its slot, not at the buffer, so buffers set later by
        // sfmpvf_SetPicUsrBuf take effect without touching the frames.
        o->usr = &w->usr.slot[i];
        o->id = -1;
        // Fills the attributes with -1 words, so values that were never decoded can be told from a
        // real 0.
        memset(&o->atr, 0xFF, sizeof(o->atr));
        o->pts_lo = 0xFFFFFFFFu;
        o->pts_hi = -1;
    }
    w->nfrm = 0;
    w->termdec = 0;
    w->gopstat = 0;
    w->lastout = nullptr;
}

// Needs the handle's parameters from SFMPVF_ReadGlobalMpvPara and the frame objects from
// SFMPVF_InitFrmPool. Until it succeeds nfrm is 0 and SFMPVF_AllocFrm finds nothing.
int32_t SFMPVF_SetupPool(SFD_HANDLE hn, int32_t width, int32_t height, MPV_PLANESET ref[2]) {
    SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvParaAll* p = &w->para;
    int32_t fs = SFMPVF_CalcFrmSize(width, height);
    int32_t max_fs = SFMPVF_CalcFrmSize(p->para.max_width, p->para.max_height);
    int32_t nbuf = _sfmpvfTblCount(p->para.nfrm);
    // The limit is on bytes, not on each side: a picture wider than max_width passes if its buffer
    // is no larger than the maximum one. This also has to come before the division by fs.
    if (width <= 0 || height <= 0 || fs > max_fs)
        return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PICSIZE);
    int32_t n = nbuf;
    if (_sfmpvfAreaMode(p)) {
        // Smaller pictures get more buffers out of the same area. With 4 buffers of at most 640 x
        // 480 (491648 bytes) and a 352 x 240 picture (153728 bytes), 4 * 491648 / 153728 gives 12.
        // The 64-bit product avoids overflow.
        int64_t fit = (int64_t)nbuf * max_fs / fs;
        n = fit > SFMPVF_FRM_MAX ? SFMPVF_FRM_MAX : (int32_t)fit;
        if (n < nbuf)
            return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PICSIZE);
        p->ref[0] = p->para.ref_base;
        p->ref[1] = p->para.ref_base + fs;
        for (int32_t i = 0; i < SFMPVF_FRM_MAX; i++)
            p->tbl[i] = i < n ? p->para.frm_base + (intptr_t)i * fs : nullptr;
    }
    for (int i = 0; i < 2; i++)
        if (ref != nullptr)
            SFD_CalcYccPlane(p->ref[i], width, height, &ref[i]);
    SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    SFLIB_LockCs();
    // In this format the two references take objects 0 and 1, and 14 + 2 fills the 16 objects.
    // They start as allocated so that SFMPVF_AllocFrm does not hand them out as free. In other
    // formats the references stay outside the pool.
    if (hn->cp.buf_fmt == SFMPVF_BUF_FMT_REF) {
        if (n > SFMPVF_FMT3_MAX)
            n = SFMPVF_FMT3_MAX;
        f[0].buf = p->ref[0];
        f[1].buf = p->ref[1];
        for (int32_t i = 0; i < n; i++)
            f[2 + i].buf = p->tbl[i];
        f[0].stat = SFMPVF_ALLOC;
        f[1].stat = SFMPVF_ALLOC;
        w->nfrm = n + 2;
    } else {
        for (int32_t i = 0; i < n; i++)
            f[i].buf = p->tbl[i];
        w->nfrm = n;
    }
    SFLIB_UnlockCs();
    return 0;
}

// Takes the first free object, or returns null when there is none. A frame released while the
// application still has it locked is already free by state, so the lock count must be tested too.
SfdMpvfFrm* SFMPVF_AllocFrm(SFD_HANDLE hn) {
    SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    SfdMpvfFrm* got = nullptr;
    SFLIB_LockCs();
    for (int32_t i = 0; i < w->nfrm && got == nullptr; i++)
        if (f[i].stat == SFMPVF_FREE && f[i].lock == 0)
            got = &f[i];
    if (got != nullptr)
        got->stat = SFMPVF_ALLOC;
    SFLIB_UnlockCs();
    return got;
}

// A frame's state changes under the library lock: the decoder changes it on
// its server thread while the application releases frames on its own, and
// the end of a reference duty and the end of the drawing each read the state
// the other may be writing.
static void _sfmpvfSetStat(SfdMpvfFrm* frm, int32_t stat) {
    if (frm == nullptr)
        return;
    SFLIB_LockCs();
    frm->stat = stat;
    SFLIB_UnlockCs();
}

void SFMPVF_FreeFrm(SfdMpvfFrm* frm) {
    _sfmpvfSetStat(frm, SFMPVF_FREE);
}

void SFMPVF_StbyFrm(SfdMpvfFrm* frm) {
    _sfmpvfSetStat(frm, SFMPVF_STBY);
}

void SFMPVF_RefStbyFrm(SfdMpvfFrm* frm) {
    _sfmpvfSetStat(frm, SFMPVF_REFSTBY);
}

// The two duties of a reference frame may end in either order. Reference first: REFSTBY, STBY,
// then FREE after drawing. Drawing first: REFSTBY, REFONLY, then FREE here. A frame in plain STBY
// would be freed without being shown, so call this only for a frame that still serves as a
// reference.
void SFMPVF_EndRefFrm(SfdMpvfFrm* frm) {
    if (frm == nullptr)
        return;
    SFLIB_LockCs();
    frm->stat = frm->stat == SFMPVF_REFSTBY ? SFMPVF_STBY : SFMPVF_FREE;
    SFLIB_UnlockCs();
}

void SFMPVF_EndDrawFrm(SfdMpvfFrm* frm) {
    if (frm == nullptr)
        return;
    SFLIB_LockCs();
    // The id must go even if the frame stays on as a reference: it makes a second release with the
    // same id fail.
    frm->id = -1;
    frm->stat = frm->stat == SFMPVF_REFSTBY ? SFMPVF_REFONLY : SFMPVF_FREE;
    SFLIB_UnlockCs();
}

// A frame handed out by id keeps its waiting state but has an id, so it drops out of the output
// order. With the pointer interface the id stays -1 and the frame counts as waiting until it is
// released.
static int _sfmpvfIsWaiting(const SfdMpvfFrm* f) {
    return (f->stat == SFMPVF_STBY || f->stat == SFMPVF_REFSTBY) && f->id == -1;
}

// Output order: concatenation index, sequence count, group count, display key.
static int _sfmpvfBefore(const SfdMpvfFrm* a, const SfdMpvfFrm* b) {
    if (a->concat_idx != b->concat_idx)
        return a->concat_idx < b->concat_idx;
    if (a->seq_cnt != b->seq_cnt)
        return a->seq_cnt < b->seq_cnt;
    if (a->grp_cnt != b->grp_cnt)
        return a->grp_cnt < b->grp_cnt;
    // The key is compared unsigned, so 0x80000000 sorts after 0x7FFFFFFF and -1 comes last. The
    // counts above are compared signed.
    return (uint32_t)a->disp_key < (uint32_t)b->disp_key;
}

// The first and second waiting frames in output order; their count.
static int32_t _sfmpvfOrder(SFD_HANDLE hn, SfdMpvfFrm** first, SfdMpvfFrm** second) {
    SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    SfdMpvfFrm *a = nullptr, *b = nullptr;
    int32_t n = 0;
    for (int32_t i = 0; i < w->nfrm; i++) {
        SfdMpvfFrm* o = &f[i];
        if (!_sfmpvfIsWaiting(o))
            continue;
        n++;
        if (a == nullptr || _sfmpvfBefore(o, a)) {
            b = a;
            a = o;
        } else if (b == nullptr || _sfmpvfBefore(o, b)) {
            b = o;
        }
    }
    *first = a;
    *second = b;
    return n;
}

int32_t SFMPVF_GetNumFrm(SFD_HANDLE hn) {
    SfdMpvfFrm *a, *b;
    SFLIB_LockCs();
    int32_t n = _sfmpvfOrder(hn, &a, &b);
    SFLIB_UnlockCs();
    // -1 means that nothing is waiting and decoding is over; 0 means that nothing is waiting yet.
    return n == 0 && SFMPVF_GetWork(hn)->termdec ? -1 : n;
}

SfdMpvfFrm* SFMPVF_HoldFrm(SFD_HANDLE hn) {
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvfFrm *a, *b;
    SFLIB_LockCs();
    int32_t n = _sfmpvfOrder(hn, &a, &b);
    // A single waiting frame is held back, since a picture decoded after it may have to be shown
    // before it. The end of decoding, or a gopstat of 1, lifts this.
    if (n == 1 && !w->termdec && w->gopstat != 1)
        a = nullptr;
    SFLIB_UnlockCs();
    return a;
}

int32_t sfmpvf_SearchStbyFrm(SFD_HANDLE hn, SfdMpvfFrm** first, SfdMpvfFrm** second) {
    int32_t n = _sfmpvfOrder(hn, first, second);
    // While decoding runs, the last waiting frame does not count: 2 waiting frames give only the
    // first, 3 give both. Unlike SFMPVF_HoldFrm, this does not look at gopstat. The return value
    // is still the full count.
    int32_t usable = SFMPVF_GetWork(hn)->termdec ? n : n - 1;
    if (usable <= 0)
        *first = nullptr;
    if (usable <= 1)
        *second = nullptr;
    return n;
}

SfdMpvfFrm* sfmpvf_ReferNextFrmReady(SFD_HANDLE hn) {
    if (hn->stat != SFD_STAT_PLAYING)
        return nullptr;
    SfdMpvfFrm *a, *b;
    sfmpvf_SearchStbyFrm(hn, &a, &b);
    if (b == nullptr)
        return nullptr;
    if (hn->cond[SFD_COND_SYNC_MODE] == SFD_SYNC_NONE || SFTIM_IsGetFrmTimeTunit(hn, b->frm_time, b->frm_tunit))
        return b;
    return nullptr;
}

SfdMpvfFrm* SFMPVF_SearchFrmObj(SFD_HANDLE hn, const SfdFrmInf* inf) {
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    // Records are matched by address, so the caller must pass the pointer it was given; a copy of
    // the record is not found.
    for (int32_t i = 0; i < w->nfrm; i++)
        if (&hn->vfrm[i].inf == inf)
            return &SFMPVF_GetFrmObj(hn)[i];
    return nullptr;
}

SfdMpvfFrm* SFMPVF_SearchFrmObjFromId(SFD_HANDLE hn, int32_t id) {
    const SfdMpvfWork* w = SFMPVF_GetWork(hn);
    SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    // -1 marks frames without an id, so searching for it would match an arbitrary one.
    if (id == -1)
        return nullptr;
    for (int32_t i = 0; i < w->nfrm; i++)
        if (f[i].id == id)
            return &f[i];
    return nullptr;
}

SfdVfrmRec* SFMPVF_SearchVfrmData(SFD_HANDLE hn, const SfdMpvfFrm* frm) {
    const SfdMpvfFrm* f = SFMPVF_GetFrmObj(hn);
    // Frame objects and records share the same index. Null and foreign pointers give null, which
    // lets callers pass on a failed search unchecked.
    if (frm == nullptr || frm < f || frm >= f + SFMPVF_FRM_MAX)
        return nullptr;
    return &hn->vfrm[frm - f];
}

void sfmpv_SetFrmInf(SFD_HANDLE hn, const SfdMpvfFrm* frm, SfdFrmInf* inf) {
    // The attributes are read by word and byte offset, so a change to the layout of MPV_PICATR
    // would shift these values without a compile error.
    const int32_t* aw = (const int32_t*)&frm->atr;
    const uint8_t* ab = (const uint8_t*)&frm->atr;
    inf->width = frm->width;
    inf->height = frm->height;
    inf->mb_width = frm->mb_width;
    inf->mb_height = frm->mb_height;
    inf->ptype = frm->ptype;
    inf->time = frm->frm_time;
    inf->tunit = frm->frm_tunit;
    inf->buf_fmt = hn->cp.buf_fmt;
    inf->buf = frm->buf;
    inf->dct_cnt1 = frm->dct_cnt1;
    inf->dct_cnt2 = frm->dct_cnt2;
    inf->concat_idx = frm->concat_idx;
    inf->rec_time = frm->rec_time;
    inf->rec_time_concat = frm->rec_time_concat;
    inf->usr_slot = frm->usr;
    inf->atr16 = aw[16];
    inf->atr17 = aw[17];
    inf->fld_kind = aw[16] == 0 ? 2 : 1;
    inf->pts_lo = frm->pts_lo;
    inf->pts_hi = frm->pts_hi;
    inf->atr14 = aw[14];
    inf->atr15 = aw[15];
    inf->atr18 = aw[18];
    inf->atr19 = aw[19];
    inf->atr20_lo = frm->atr.fixed20[0];
    inf->atr20_hi = frm->atr.fixed20[1];
    inf->atr_b85 = ab[85];
    inf->atr_b86 = ab[86];
    inf->atr_b87 = ab[87];
    memcpy(inf->atr_b89_100, ab + 89, sizeof(inf->atr_b89_100));
    inf->pad = 0;
    inf->dec_value = frm->dec_value;
    inf->pad2 = 0;
}

// Wraps from INT32_MAX to 0. This avoids signed overflow and keeps a counter that starts at 0 or
// above from ever reaching -1, the mark for no id.
int32_t SFMPVF_IssueFrmId(SFD_HANDLE hn) {
    int32_t id = hn->frm_id;
    hn->frm_id = id == INT32_MAX ? 0 : id + 1;
    return id;
}

int32_t SFMPVF_GetRead(SFD_HANDLE hn, SfdFrmInf** inf, int32_t* id, SfmpvfFillFn fill) {
    if (inf == nullptr)
        return 0;
    *inf = nullptr;
    if (hn->cond[SFD_COND_SYNC_MODE] == SFD_SYNC_NONE && hn->pause_usr)
        return 0;
    if (fill == nullptr)
        fill = sfmpv_SetFrmInf;
    // SFMPVF_HoldFrm takes the same lock again inside this section, so the lock must allow nested
    // entry by one thread.
    SFLIB_LockCs();
    SfdMpvfFrm* frm = SFMPVF_HoldFrm(hn);
    SfdVfrmRec* rec = SFMPVF_SearchVfrmData(hn, frm);
    if (rec != nullptr) {
        // The record is filled before the time check because the check reads it. A frame that is
        // not due therefore has its record written on each attempt, without being marked in use.
        fill(hn, frm, &rec->inf);
        // Only a due frame is handed out; it then counts as shown.
        if (SFTIM_IsGetFrmTime(hn, &rec->inf) && SFTIM_ExecCyclicFrameOutput(hn)) {
            rec->inuse = 1;
            *inf = &rec->inf;
            SFMPVF_GetWork(hn)->lastout = frm;
            hn->tim.lastout_count = frm->frm_time;
            hn->tim.lastout_ticks = frm->frm_tunit;
            // The id takes the frame out of the waiting set, so the next call can hand out the
            // following frame before this one is released. With the pointer interface the frame
            // stays in the set.
            if (hn->frm_if == SFMPVF_FRMIF_ID) {
                frm->id = SFMPVF_IssueFrmId(hn);
                if (id != nullptr)
                    *id = frm->id;
            }
        }
    }
    SFLIB_UnlockCs();
    return 0;
}

int32_t SFMPVF_AddRead(SFD_HANDLE hn, SfdFrmInf* inf, int32_t id) {
    int32_t ret = 0;
    SFLIB_LockCs();
    if (hn->frm_if == SFMPVF_FRMIF_ID) {
        SfdMpvfFrm* frm = SFMPVF_SearchFrmObjFromId(hn, id);
        if (frm == nullptr) {
            ret = (int32_t)SFMPVF_ERR_FRMID;
        } else {
            // The frame came from this pool, so its record always exists.
            SFMPVF_SearchVfrmData(hn, frm)->inuse = 0;
            SFMPVF_EndDrawFrm(frm);
        }
    } else {
        SfdMpvfFrm* frm = SFMPVF_SearchFrmObj(hn, inf);
        SfdVfrmRec* rec = SFMPVF_SearchVfrmData(hn, frm);
        // Pointer releases are accepted only for the frame last handed out. lastout is not cleared
        // by a release; the in-use mark is what refuses a second one.
        if (rec == nullptr || !rec->inuse)
            ret = (int32_t)SFMPVF_ERR_RELNOTUSED;
        else if (frm != SFMPVF_GetWork(hn)->lastout)
            ret = (int32_t)SFMPVF_ERR_RELOTHER;
        else {
            rec->inuse = 0;
            SFMPVF_EndDrawFrm(frm);
        }
    }
    SFLIB_UnlockCs();
    return SFLIB_SetErr(hn, ret);
}

// From here on the last waiting frame is no longer held back, and SFMPVF_GetNumFrm answers -1 once
// none is left. SFMPVF_InitFrmPool clears the flag.
void SFMPVF_TermDec(SFD_HANDLE hn) {
    SFMPVF_GetWork(hn)->termdec = 1;
}

int32_t SFMPVF_IsTermDec(SFD_HANDLE hn) {
    return SFMPVF_GetWork(hn)->termdec;
}

void SFMPVF_SetGopStat(SFD_HANDLE hn, int32_t stat) {
    SFMPVF_GetWork(hn)->gopstat = stat;
}

static int32_t* _sfmpvfNlock(SFD_HANDLE hn) {
    return &hn->plyinf.unit1[SFMPVF_PLYINF_NLOCK];
}

// Locks are counted, so a frame locked twice needs two unlocks before it can be allocated again. A
// lock does not stop release or state changes. With a bad handle the error is recorded without
// one.
int32_t SFD_LockFrm(SFD_HANDLE hn, const SfdFrmInf* inf) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPVF_ERR_HN_LOCKFRM);
    SFLIB_LockCs();
    SfdMpvfFrm* frm = SFMPVF_SearchFrmObj(hn, inf);
    if (frm != nullptr)
        frm->lock++;
    (*_sfmpvfNlock(hn))++;
    SFLIB_UnlockCs();
    return frm != nullptr ? 0 : SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_LOCK);
}

int32_t SFD_UnlockFrm(SFD_HANDLE hn, const SfdFrmInf* inf) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPVF_ERR_HN_UNLOCKFRM);
    SFLIB_LockCs();
    SfdMpvfFrm* frm = SFMPVF_SearchFrmObj(hn, inf);
    // The count stops at 0: an unlock too many has no effect on the frame and still returns 0.
    if (frm != nullptr && frm->lock > 0)
        frm->lock--;
    if (*_sfmpvfNlock(hn) > 0)
        (*_sfmpvfNlock(hn))--;
    SFLIB_UnlockCs();
    return frm != nullptr ? 0 : SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_UNLOCK);
}

int32_t SFD_IsNextFrmReady(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        SFLIB_SetErr(nullptr, (int32_t)SFMPVF_ERR_HN_ISNEXTFRMREADY);
        return 0;
    }
    SFLIB_LockCs();
    int32_t ready = sfmpvf_ReferNextFrmReady(hn) != nullptr ? 1 : 0;
    SFLIB_UnlockCs();
    return ready;
}

static int _sfmpvfIsDue(SFD_HANDLE hn, const SfdMpvfFrm* f) {
    return hn->cond[SFD_COND_SYNC_MODE] == SFD_SYNC_NONE || SFTIM_IsGetFrmTimeTunit(hn, f->frm_time, f->frm_tunit);
}

// Counts the due frames among the first two in output order, so the result is 0 to 2. The second
// counts only while playing.
int32_t SFD_GetNumRemainFrm(SFD_HANDLE hn) {
    if (SFLIB_CheckHn(hn) != 0) {
        SFLIB_SetErr(nullptr, (int32_t)SFMPVF_ERR_HN_GETNUMREMAINFRM);
        return 0;
    }
    SFLIB_LockCs();
    SfdMpvfFrm *a, *b;
    sfmpvf_SearchStbyFrm(hn, &a, &b);
    int32_t n = 0;
    if (a != nullptr && _sfmpvfIsDue(hn, a)) {
        n = 1;
        if (b != nullptr && hn->stat == SFD_STAT_PLAYING && _sfmpvfIsDue(hn, b))
            n = 2;
    }
    // With the pointer interface a frame that is out but not yet released still counts as waiting,
    // so it is taken off: two due frames with one out give 1. Frames out by id have already left
    // the set.
    if (hn->frm_if == SFMPVF_FRMIF_PTR && hn->plyinf.nout > hn->plyinf.nrel && n > 0)
        n--;
    SFLIB_UnlockCs();
    return n;
}

// Gives the slot's own address, not a copy, so the data lasts only until that slot is written
// again. A bad handle or no ready frame gives null and 0. Either output pointer may be null.
void SFD_GetNextPicUsr(SFD_HANDLE hn, char** addr, int32_t* len) {
    char* a = nullptr;
    int32_t l = 0;
    if (SFLIB_CheckHn(hn) == 0) {
        SFLIB_LockCs();
        SfdMpvfFrm* f = sfmpvf_ReferNextFrmReady(hn);
        if (f != nullptr && f->usr != nullptr) {
            a = f->usr->addr;
            l = f->usr->len;
        }
        SFLIB_UnlockCs();
    }
    if (addr != nullptr)
        *addr = a;
    if (len != nullptr)
        *len = l;
}

void SFMPVF_InitPicUsr(SFD_HANDLE hn) {
    memset(&SFMPVF_GetWork(hn)->usr, 0, sizeof(SfdPicUsrBuf));
}

int32_t sfmpvf_SetPicUsrBuf(SFD_HANDLE hn, char* bufs, int32_t number, int32_t size) {
    SfdPicUsrBuf* u = &SFMPVF_GetWork(hn)->usr;
    // No buffer, or a count or size of 0 or less, switches picture user data off and is not an
    // error.
    if (bufs == nullptr || number <= 0 || size <= 0) {
        SFMPVF_InitPicUsr(hn);
        return 0;
    }
    // Too few buffers is an error, and the buffers set before stay in use.
    if (number < hn->cp.nfrm_pool + 3)
        return SFLIB_SetErr(hn, (int32_t)SFMPVF_ERR_PICUSR);
    SFLIB_LockCs();
    memset(u, 0, sizeof(*u));
    u->base = bufs;
    u->num = number;
    u->size = size;
    u->collect = bufs;
    // Buffer 0 collects, so one fewer is left for the slots. With 8 buffers of 256 bytes, slots 0
    // to 6 start at offsets 256 to 1792, and slots 7 to 15 keep a null address.
    int32_t k = number - 1 < SFMPVF_FRM_MAX ? number - 1 : SFMPVF_FRM_MAX;
    for (int32_t i = 0; i < k; i++)
        u->slot[i].addr = bufs + (intptr_t)(i + 1) * size;
    SFLIB_UnlockCs();
    return 0;
}

int32_t SFD_SetPicUsrBuf(SFD_HANDLE hn, char* bufs, int32_t number, int32_t size) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPVF_ERR_HN_SETPICUSRBUF);
    return sfmpvf_SetPicUsrBuf(hn, bufs, number, size);
}

// Uses what SFMPVF_WriteGlobalMpvPara saved. If nothing was saved the values are zero, and the
// call just clears the handle's user data.
void SFMPVF_ResetPicUsrBuf(SFD_HANDLE hn) {
    sfmpvf_SetPicUsrBuf(hn, sfmpvf_usr.base, sfmpvf_usr.num, sfmpvf_usr.size);
}

int32_t SFMPVF_ChkImageSize(SFD_HANDLE hn, int32_t width, int32_t height) {
    const SfdMvInf* mv = &hn->mvinf;
    // Until the movie's size is known, its width and height are not positive and this test lets
    // the picture through. The handle's check function is then asked, if one is set, and it
    // refuses with a nonzero result.
    if (mv->width > 0 && mv->height > 0 && (mv->width != width || mv->height != height))
        return -1;
    if (hn->cb.imgsize_fn != nullptr && hn->cb.imgsize_fn(hn->cb.imgsize_obj, width, height) != 0)
        return -1;
    return 0;
}
