/*
 * Hands decoded frames from the core to the application and fills the caller's frame record on the
 * way. A frame is taken either as the current frame or by id; both paths convert the core's
 * record, then add tags, colour type and Z range, and each take has its own release call.
 * Separately, a header callback files what each accepted SFD header says in a ring of eight
 * entries and, at the first one, decides the audio routing. Taking a frame sets cur_file, which
 * picks the ring entry that the total-frame and fx-type queries read.
 */
#include "middleware/movie/mwsfdfrm.h"

#include <cstring>

#include "middleware/movie/mwsfdhdr.h"
#include "middleware/movie/mwsfdlib.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdsfx.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mpvf.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/movie/sfh.h"
#include "middleware/movie/sud.h"
#include "middleware/movie/uty.h"

// Mixing the two ways of taking frames is reported but not refused: the new kind is recorded
// anyway, so the error comes once per switch and not on every later call.
void mwsffrm_SetFrmApi(MWPLY* ply, int32_t kind) {
    if (ply->frm_if != MWSFD_FRMIF_NONE && ply->frm_if != kind)
        MWSFSVM_Error("E4110902 Don't use another type get/rel frame API together.");
    ply->frm_if = kind;
}

const MwsfdHdrRingEnt* MWSFFRM_GetRingEnt(const MWPLY* ply, int32_t file) {
    // The second modulo keeps a negative index inside the ring: file -1 gives -1 + 8 = 7, and file
    // 9 gives 1.
    return &ply->hdr[((file % MWSFD_NHDR_RING) + MWSFD_NHDR_RING) % MWSFD_NHDR_RING];
}

// Formats 1 and 2 pass through and everything else becomes 3, so converting an already converted
// value changes nothing.
static int32_t _mwsffrmConvBufFmt(int32_t fmt) {
    return fmt == 1 || fmt == 2 ? fmt : 3;
}

static int32_t _mwsffrmConvPtype(int32_t ptype) {
    if (ptype >= 1 && ptype <= 4)
        return ptype;
    MWSFSVM_Error("E05111910 mwl_convPtypeFromSFD : Invalid Ptype");
    return 1;
}

// Frame number of a time stamp, with fps in thousandths of a frame per second: time 2000 at tunit
// 1000 and fps 30000 gives 2000 * 30000 / 1000000 = 60. A tunit of 0 or less gives 0 and avoids
// the division.
static int32_t _mwsffrmFrmNo(int32_t time, int32_t fps, int32_t tunit) {
    if (tunit <= 0)
        return 0;
    return UTY_MulDiv(time, fps, tunit * 1000);
}

// Only structure 3 with atr_b85 set yields type 0 without an error; structures 1 and 2 yield 2,
// and an unknown structure is reported and keeps 0.
static int32_t _mwsffrmDecideFrmType(const SfdFrmInf* inf, const char* sud, int32_t sudlen) {
    int32_t type = 0;
    if (inf->atr14 == 3)
        type = inf->atr_b85 != 0 ? 0 : 2;
    else if (inf->atr14 == 1 || inf->atr14 == 2)
        type = 2;
    else
        MWSFSVM_Error("E301271 mwsffrm_DecideFrmType() : Invalid Pstruct");
    // The stream's own user data has the last word and can turn a type 0 into 2, but only while
    // picture user data is switched on.
    if (MWSFD_GetUsePicUsr() == 1 && sud != nullptr && SUD_AnalyTypeDivField(sud, sudlen) == 1)
        type = 2;
    return type;
}

// Fills frm from the core's frame; the frame id is left to the caller.
static void _mwsffrmFill(MWPLY* ply, const SfdFrmInf* inf, MwsfdFrmObj* frm) {
    // Clearing first means every field skipped below, such as the user-data pointers of a frame
    // without any, reads as null or 0.
    memset(frm, 0, sizeof(*frm));
    int32_t fps = 0;
    if (SFD_GetFps(ply->sfd, &fps) != 0) {
        MWSFSVM_Error("E201301 MWSFD: GetFps failed.");
        // With fps 0 both frame numbers below come out as 0, but the frame is still handed out.
        fps = 0;
    }
    frm->bufadr = inf->buf;
    frm->buffmt = _mwsffrmConvBufFmt(inf->buf_fmt);
    frm->width = inf->width;
    frm->height = inf->height;
    frm->x_mb = inf->mb_width;
    frm->y_mb = inf->mb_height;
    frm->ptype = _mwsffrmConvPtype(inf->ptype);
    frm->fps = fps;
    frm->time = inf->rec_time_concat;  // already the file's time plus the concatenation time
    frm->tunit = inf->tunit;
    frm->fno = _mwsffrmFrmNo(frm->time, fps, frm->tunit);
    frm->concat_cnt = inf->concat_idx;
    frm->time_per_file = inf->rec_time;
    frm->fno_per_file = _mwsffrmFrmNo(frm->time_per_file, fps, frm->tunit);
    frm->errcnt = inf->dct_cnt1;
    frm->rcvcnt = inf->dct_cnt2;
    const SfdPicUsrSlot* us = static_cast<const SfdPicUsrSlot*>(inf->usr_slot);
    // Raw user data is exposed only while the caller's own buffer is attached. The first 4 bytes
    // are left out, so a slot of 20 bytes gives 16, and one of 4 or fewer gives nothing. The
    // pointer leads into the slot; no bytes are copied.
    if (MWSFD_GetUsePicUsr() == 1 && ply->pu != &ply->pu_dfl && us != nullptr && us->addr != nullptr &&
        us->len > 4) {
        frm->usrdatbuf = us->addr + 4;
        frm->usrdatlen = us->len - 4;
    }
    // The search covers the whole slot, including the first 4 bytes, and runs for the default
    // buffer too. It has to come before the frame type, which is decided from sudbuf and sudlen.
    if (us != nullptr && us->addr != nullptr && us->len > 0) {
        const char* rec = nullptr;
        int32_t size = 0;
        SUD_SearchSudDat(us->addr, us->len, &rec, &size);
        frm->sudbuf = rec;
        frm->sudlen = rec != nullptr ? size : 0;
    }
    frm->frmtype = _mwsffrmDecideFrmType(inf, frm->sudbuf, frm->sudlen);
    static_assert(sizeof(frm->detail) == sizeof(SfdFrmInf) - offsetof(SfdFrmInf, fld_kind),
                  "the core's words after attribute word 17");
    memcpy(frm->detail, &inf->fld_kind, sizeof(frm->detail));
}

// What every frame handed out gets once it is filled: the tags of a later
// file, the colour type and the Z range.
static void _mwsffrmFinish(MWPLY* ply, MwsfdFrmObj* frm) {
    ply->cur_file = frm->concat_cnt;
    // tag_file only moves forward, so the tags are updated once when the first frame of a later
    // file is handed out, not for every frame of it.
    if (frm->concat_cnt > ply->tag_file) {
        ply->tag_file = frm->concat_cnt;
        MWSFTAG_UpdateTagInf(ply);
    }
    // The per-file HSYUV flag takes precedence; colour adjustment is looked at only when it is not
    // set.
    if (MWSFD_IsColHsyuvFile(ply, frm->concat_cnt))
        frm->coltype = 6;
    else
        frm->coltype = MWSFD_IsColAdjFrame(ply, frm) ? 2 : 1;
    MWSFD_GetZfrmRange(ply, frm, &frm->zmin, &frm->zmax);
}

static void _mwsffrmStoreDetail(MWPLY* ply, const SfdFrmInf* inf) {
    ply->picdet[MWSFD_PD_PSTRUCT] = inf->atr14;
    ply->picdet[MWSFD_PD_CHROMA] = inf->atr15;
    ply->picdet[MWSFD_PD_B85] = inf->atr_b85;
    ply->picdet[MWSFD_PD_B86] = inf->atr_b86;
    ply->picdet[MWSFD_PD_B87] = inf->atr_b87;
    ply->picdet[MWSFD_PD_CPOS16] = inf->atr16;
    ply->picdet[MWSFD_PD_CPOS17] = inf->atr17;
}

// Null means either that the core call failed or that no frame was available; callers treat both
// alike.
static SfdFrmInf* _mwsffrmTake(MWPLY* ply) {
    SfdFrmInf* inf = nullptr;
    if (SFD_GetFrm(ply->sfd, &inf) != 0)
        return nullptr;
    return inf;
}

void mwPlyGetCurFrm(MWPLY* ply, MwsfdFrmObj* frm) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122614 mwPlyGetCurFrm: handle is invalid.");
        if (frm != nullptr)
            memset(frm, 0, sizeof(*frm));
        return;
    }
    if (frm == nullptr)
        return;
    if (ply->sfd == nullptr) {
        memset(frm, 0, sizeof(*frm));
        return;
    }
    mwsffrm_SetFrmApi(ply, MWSFD_FRMIF_CUR);
    SfdFrmInf* inf = _mwsffrmTake(ply);
    if (inf == nullptr) {
        // Only bufadr is reset when there is no frame. The other fields keep what an earlier call
        // left in them, so callers must test bufadr before reading the rest.
        frm->bufadr = nullptr;
        return;
    }
    // With frame sync off, a late caller catches up: while a newer frame is ready, the one in hand
    // is released, counted as dropped and replaced. The pool size bounds the loop, so with a pool
    // of 3 at most 3 frames are dropped and the fourth is handed out.
    if (ply->frm_sync == 0 && ply->cprm.nfrm_pool_wk >= 1) {
        for (int32_t n = 0; n < ply->cprm.nfrm_pool_wk && SFD_IsNextFrmReady(ply->sfd) == 1; n++) {
            SFD_RelFrm(ply->sfd, inf);
            ply->ndrop_disp++;
            inf = _mwsffrmTake(ply);
            if (inf == nullptr) {
                frm->bufadr = nullptr;
                return;
            }
        }
    }
    ply->cur_frm = inf;
    // Counted once per frame handed out, not for those dropped above; mwPlyRelCurFrm compares this
    // with nrel.
    ply->ntaken++;
    _mwsffrmStoreDetail(ply, inf);
    _mwsffrmFill(ply, inf, frm);
    frm->frmid = frm->fno;
    _mwsffrmFinish(ply, frm);
}

void mwPlyRelCurFrm(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122615 mwPlyRelCurFrm: handle is invalid.");
        return;
    }
    mwsffrm_SetFrmApi(ply, MWSFD_FRMIF_CUR);
    // Releases only when a take is outstanding, so a second release in a row does nothing. Pulling
    // ntaken back to nrel lets one release settle repeated takes: 4 taken and 2 released become 3
    // and 3.
    if (ply->nrel < ply->ntaken) {
        if (ply->sfd != nullptr && ply->cur_frm != nullptr)
            SFD_RelFrm(ply->sfd, static_cast<SfdFrmInf*>(ply->cur_frm));
        ply->nrel++;
        ply->ntaken = ply->nrel;
    }
}

int32_t mwPlyIsNextFrmReady(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122618 mwPlyIsNextFrmReady: handle is invalid.");
        return 0;
    }
    if (ply->sfd == nullptr)
        return 0;
    return SFD_IsNextFrmReady(ply->sfd) == 1 ? 1 : 0;
}

// Value 0 lets mwPlyGetCurFrm drop frames to catch up; any other value makes it take one frame per
// call. mwPlyGetFrm does not look at this setting.
void mwPlySetFrmSync(MWPLY* ply, int32_t sw) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122629 mwPlySetFrmSync: handle is invalid.");
        return;
    }
    ply->frm_sync = sw;
}

int32_t mwPlyGetFrmSync(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E2010801 mwPlyGetFrmSync: handle is invalid.");
        return 0;
    }
    return ply->frm_sync;
}

// Returns 1 with a frame, 0 without one, or the core's error code. The record is wiped and frmid
// set to -1 before any check, so a failed call never leaves old data in it. Nothing is dropped
// here and ntaken is untouched: the id given out is what mwPlyRelFrm needs.
int32_t mwPlyGetFrm(MWPLY* ply, int32_t* id, MwsfdFrmObj* frm) {
    if (frm != nullptr) {
        memset(frm, 0, sizeof(*frm));
        frm->frmid = -1;
    }
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E410131 mwPlyGetFrm: handle is invalid.");
        return 0;
    }
    if (ply->sfd == nullptr || frm == nullptr)
        return 0;
    mwsffrm_SetFrmApi(ply, MWSFD_FRMIF_ID);
    int32_t fid = -1;
    SfdFrmInf* inf = nullptr;
    const int32_t rc = SFD_GetIdFrm(ply->sfd, &fid, &inf);
    // Written even when no frame came, in which case it is -1 unless the core set it.
    if (id != nullptr)
        *id = fid;
    if (rc != 0 || inf == nullptr)
        return rc != 0 ? rc : 0;
    _mwsffrmStoreDetail(ply, inf);
    _mwsffrmFill(ply, inf, frm);
    frm->frmid = fid;
    _mwsffrmFinish(ply, frm);
    return 1;
}

void mwPlyRelFrm(MWPLY* ply, int32_t id) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E410132 mwPlyRelFrm: handle is invalid.");
        return;
    }
    mwsffrm_SetFrmApi(ply, MWSFD_FRMIF_ID);
    if (ply->sfd != nullptr)
        SFD_RelIdFrm(ply->sfd, id);
}

int32_t mwPlyGetNumSkipDisp(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E202231 mwPlyGetNumSkipDisp: handle is invalid.");
        return 0;
    }
    return ply->ndrop_disp;
}

// Skips of empty B pictures are taken out of the total: 10 skips with 3 of them empty count as 7.
// Without a core, or if it gives no play information, the result is 0.
static int32_t _mwsffrmSkipDec(MWPLY* ply) {
    SfdPlyInf pi;
    if (ply->sfd == nullptr || SFD_GetPlyInf(ply->sfd, &pi) != 0)
        return 0;
    return pi.nskip - pi.unit0[0];  // the core counts empty-B skips in its first word
}

int32_t mwPlyGetNumSkipDec(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E1122619 mwPlyGetNumSkipDec: handle is invalid.");
        return 0;
    }
    return _mwsffrmSkipDec(ply);
}

int32_t mwPlyGetNumDropFrm(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E202232 mwPlyGetNumDropFrm: handle is invalid.");
        return 0;
    }
    return ply->ndrop_disp + _mwsffrmSkipDec(ply);
}

int32_t mwPlyGetNumRemainFrm(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply)) {
        MWSFSVM_Error("E409171 mwPlyGetNumRemainFrm: handle is invalid.");
        return 0;
    }
    return ply->sfd != nullptr ? SFD_GetNumRemainFrm(ply->sfd) : 0;
}

// Follows the file of the last frame handed out, not the last header read, so the value changes
// only once a frame of the next file is taken. It is 0 until that file's header is in the ring.
int32_t mwPlyGetTotalFrmNum(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply))
        return 0;
    const MwsfdHdrRingEnt* e = MWSFFRM_GetRingEnt(ply, ply->cur_file);
    return e->valid ? e->total_frm : 0;
}

int32_t mwPlyGetFxType(MWPLY* ply) {
    if (!MWSFD_IsValidHn(ply))
        return 17;
    const MwsfdHdrRingEnt* e = MWSFFRM_GetRingEnt(ply, ply->cur_file);
    const int32_t fx = e->valid ? e->fx_type : 17;
    // Types 97 and 81 are both reported to callers as 65; an absent header gives 17, the same
    // value the ring is initialised with.
    return fx == 97 || fx == 81 ? 65 : fx;
}

void mwPlyCalcYccPlane(void* buf, int32_t width, int32_t height, MwsfdYccPlane* out) {
    if (out == nullptr)
        return;
    MPV_PLANESET p;
    SFD_CalcYccPlane(static_cast<char*>(buf), width, height, &p);
    out->y_ptr = reinterpret_cast<char*>(p.y);
    out->cb_ptr = reinterpret_cast<char*>(p.cb);
    out->cr_ptr = reinterpret_cast<char*>(p.cr);
    out->y_width = p.ypitch;
    // The core gives one pitch for both chroma planes, so Cb and Cr share it.
    out->cb_width = p.cpitch;
    out->cr_width = p.cpitch;
}

void mwPlyAttachPicUsrBuf(MWPLY* ply, void* buf, int32_t size, int32_t slot) {
    if (!MWSFD_IsValidHn(ply))
        return;
    if (buf == nullptr) {
        ply->pu = &ply->pu_dfl;
    } else {
        // The buffer needs one slot for each pool frame plus three more: 64-byte slots with a pool
        // of 4 need 64 * 7 = 448 bytes. A shorter buffer is refused before anything changes, so
        // the previous attachment stays in force.
        if (size < slot * (ply->cprm.nfrm_pool_wk + 3)) {
            MWSFSVM_Error("E02120503 mwPlyAttachPicUsrBuf(): bufsize is short.");
            return;
        }
        // The record keeps the caller's pointer, so the memory has to stay valid for as long as it
        // is attached. A null buffer goes back to the default record.
        ply->pu_usr.buf = static_cast<char*>(buf);
        ply->pu_usr.size = size;
        ply->pu_usr.slot = slot;
        ply->pu = &ply->pu_usr;
    }
    mwsfcre_AttachPicUsrBuf(ply);
}

void mwPlyGetNextPicUsr(MWPLY* ply, void** data, int32_t* len) {
    char* a = nullptr;
    int32_t l = 0;
    if (!MWSFD_IsValidHn(ply))
        MWSFSVM_Error("E3122201 mwPlyGetNextPicUsr: handle is invalid.");
    else if (ply->sfd != nullptr)
        SFD_GetNextPicUsr(ply->sfd, &a, &l);
    // Drops the same 4 leading bytes as the frame record does. Data of exactly 4 bytes comes back
    // as a non-null pointer with length 0, and shorter data is returned unchanged.
    if (a != nullptr && l > 3) {
        a += 4;
        l -= 4;
    }
    if (data != nullptr)
        *data = a;
    if (len != nullptr)
        *len = l;
}

// The range test guards the table index, since a slot's channel can lie outside the 32 entries.
static int32_t _mwsffrmAudExists(const MWPLY* ply, int32_t ch) {
    return ch >= 0 && ch < MWSFD_NAUD_TBL && ply->aud[ch].exists;
}

// Connects the attached sound streams to the streams the first header names
// and decides whether the movie's own audio plays.
static void _mwsffrmDecideAudio(MWPLY* ply) {
    int32_t used[MWSFD_NSST] = {-1, -1};
    int32_t kix = 0;
    const MwsfdSstSlot* multi = &ply->sst[MWSST_SLOT_MULTI];
    // The multi slot is connected only to a stream of the KIX codec, while the voice slot below
    // accepts any codec.
    if (MWSST_IsEnable(multi) && multi->play_sw == 1 && _mwsffrmAudExists(ply, multi->ch) &&
        ply->aud[multi->ch].codec == MWSFD_ACODEC_KIX) {
        MWSFD_SetSstCh(ply, MWSST_SLOT_MULTI, multi->ch);
        used[0] = multi->ch;
        kix = 1;
    }
    const MwsfdSstSlot* voice = &ply->sst[MWSST_SLOT_VOICE];
    if (MWSST_IsEnable(voice) && voice->play_sw == 1 && _mwsffrmAudExists(ply, voice->ch)) {
        MWSFD_SetSstCh(ply, MWSST_SLOT_VOICE, voice->ch);
        used[1] = voice->ch;
    }
    if (used[0] >= 0 || used[1] >= 0)
        SFD_SetCond(ply->sfd, SFD_COND_UF_PAUSE, 0);
    int32_t n0 = 0, n1 = 0, n2 = 0;
    for (int32_t i = 0; i < MWSFD_NAUD_TBL; i++) {
        const MwsfdAudTblEnt& a = ply->aud[i];
        if (!a.exists || i == used[0] || i == used[1])
            continue;
        n0 += a.codec == 0;
        n1 += a.codec == MWSFD_ACODEC_KDX;
        n2 += a.codec == 2;
    }
    // The movie's own audio stays on only if the streams not claimed above include a KDX one and
    // none of codec 0 or 2. With two KDX streams and the voice slot on one, the other still plays;
    // if the voice slot takes the only stream, n1 is 0 and movie audio is turned off.
    if (n2 > 0 || n0 > 0 || n1 == 0)
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, 0);
    // A connected KIX stream switches the sync to user time and turns the movie's audio off, even
    // if a KDX stream is left over.
    if (kix) {
        mwPlySetSyncMode(ply, MWSFD_SYNCMODE_USRTIME);
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, 0);
    }
}

void mwsffrm_CallbackAnalyzeSfdHeader(void* obj, const char* data, int32_t size) {
    MWPLY* ply = static_cast<MWPLY*>(obj);
    // Counted before any check, so a rejected header still uses up a sequence number and seq
    // remains the header's position in the stream.
    ply->nhdr++;
    if (data == nullptr || size < 2048)
        return;
    SfhObj sfh;
    if (SFH_Create(data, size, &sfh) == nullptr) {
        MWSFSVM_Error("E7060505 SFH_Create return NULL.");
        return;
    }
    int32_t valid = 0;
    if (SFH_IsSfdHeader(&sfh, &valid) != 1 || valid != 1) {
        SFH_Destroy(&sfh);
        return;
    }
    MwsfdHdrRingEnt ent;
    memset(&ent, 0, sizeof(ent));
    MWSFHDR_ReadRingEnt(&sfh, &ent);
    // Only the first accepted header fills the audio table and routes the sound; later linked
    // files leave both alone until MWSFFRM_InitSfhInfTable clears the flag.
    if (ply->aud_tbl_flg == 0) {
        MWSFHDR_ReadAudTbl(&sfh, ply->aud);
        ply->aud_tbl_flg = 1;
        if (ply->sfd != nullptr)
            _mwsffrmDecideAudio(ply);
    }
    SFH_Destroy(&sfh);
    ent.seq = ply->nhdr - 1;
    ent.valid = 1;
    // The entry is built aside and stored complete. Only accepted headers advance the position,
    // and the ninth one overwrites the first.
    ply->hdr[ply->ring_pos] = ent;
    ply->ring_pos = (ply->ring_pos + 1) % MWSFD_NHDR_RING;
}

// Clearing valid makes the queries fall back to their defaults, and clearing aud_tbl_flg lets the
// next header decide the audio again.
void MWSFFRM_InitSfhInfTable(MWPLY* ply) {
    for (MwsfdHdrRingEnt& e : ply->hdr) {
        e.valid = e.seq = e.coladj = e.hsyuv = e.total_frm = 0;
        e.fx_type = 17;
    }
    ply->nhdr = ply->cur_file = ply->ring_pos = 0;
    ply->aud_tbl_flg = 0;
    memset(ply->aud, 0, sizeof(ply->aud));
}

// Passes the handle as the callback's object, which the callback casts back to MWPLY. Without a
// core nothing is registered.
void MWSFFRM_SetShfCbFn(MWPLY* ply) {
    if (ply->sfd != nullptr)
        SFD_SetSfdHeaderFn(ply->sfd, mwsffrm_CallbackAnalyzeSfdHeader, ply);
}

// Returns the state of the pool frame whose buffer starts exactly at addr, or -1 when none does.
// Unused entries have a null buffer and are passed over, so a null addr never matches.
int32_t MWSFD_GetFramePoolStatusByBufferAddress(MWPLY* ply, const void* addr, int32_t* index) {
    if (index != nullptr)
        *index = -1;
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return -1;
    const SfdMpvfFrm* f = SFMPVF_GetFrmObj(ply->sfd);
    for (int32_t i = 0; f != nullptr && i < SFMPVF_FRM_MAX; i++) {
        if (f[i].buf != nullptr && f[i].buf == addr) {
            if (index != nullptr)
                *index = i;
            return f[i].stat;
        }
    }
    return -1;
}

int32_t MWSFD_GetFramePoolStatusByBufferId(MWPLY* ply, int32_t id) {
    if (!MWSFD_IsValidHn(ply) || ply->sfd == nullptr)
        return -1;
    // The low 24 bits of the id are the pool index: 0x02000005 gives 5. The mask also rules out a
    // negative index, so only the upper bound is tested.
    const int32_t i = id & 0xFFFFFF;
    const SfdMpvfFrm* f = SFMPVF_GetFrmObj(ply->sfd);
    if (f == nullptr || i >= SFMPVF_FRM_MAX)
        return -1;
    return f[i].stat;
}

// While a frame is held, this is the number it will have once released: 3 taken and 2 released
// gives 3. It reads the handle without checking it, so the caller must pass a valid one.
int32_t MWSFD_GetLastFrmCnt(const MWPLY* ply) {
    if (ply->nrel < ply->ntaken)
        return ply->nrel + 1;
    return ply->nrel == ply->ntaken ? ply->ntaken : 0;
}

int32_t MWSFD_GetPlayingFileIdx(MWPLY* ply) {
    return MWSFD_IsValidHn(ply) ? ply->cur_file : 0;
}

// The reverse of _mwsffrmFill, for passing a frame back to the core. Fields neither set here nor
// covered by detail stay 0. A frame record that was only cleared has ptype 0, which is reported as
// invalid and becomes 1.
void mwl_convFrmInfToSFD(const MwsfdFrmObj* frm, SfdFrmInf* inf) {
    memset(inf, 0, sizeof(*inf));
    inf->buf = frm->bufadr;
    inf->buf_fmt = _mwsffrmConvBufFmt(frm->buffmt);
    inf->width = frm->width;
    inf->height = frm->height;
    inf->mb_width = frm->x_mb;
    inf->mb_height = frm->y_mb;
    inf->ptype = _mwsffrmConvPtype(frm->ptype);
    inf->tunit = frm->tunit;
    inf->rec_time = frm->time_per_file;
    inf->rec_time_concat = frm->time;
    inf->time = frm->time;
    inf->concat_idx = frm->concat_cnt;
    inf->dct_cnt1 = frm->errcnt;
    inf->dct_cnt2 = frm->rcvcnt;
    // The copy fits because the assertion in _mwsffrmFill ties the size of detail to the rest of
    // SfdFrmInf from fld_kind on.
    memcpy(&inf->fld_kind, frm->detail, sizeof(frm->detail));
}
