// Video decode unit: walks the video elementary stream start code by start
// code, decides for each picture whether to decode or skip it, decodes into
// pool frames, handles end codes and seams, and declares its output prepared
// and terminated.
#include "middleware/movie/sfd_mpv.h"

#include <cstring>

#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_trn.h"
#include "middleware/mpeg/mpvdec.h"
#include "middleware/mpeg/mpvhdec.h"

enum : uint32_t {
    SFMPV_ERR_INIT = 0xFF000F01u,
    SFMPV_ERR_PICDEC = 0xFF000F06u,
    SFMPV_ERR_PICSKIP = 0xFF000F07u,
    SFMPV_ERR_CREATE = 0xFF000F0Au,
    SFMPV_ERR_ERRFN = 0xFF000F0Bu,
    SFMPV_ERR_DESTROY = 0xFF000F0Cu,
    SFMPV_ERR_NOWRITE = 0xFF000F0Du,
    SFMPV_ERR_SETCOND = 0xFF000F12u,
    SFMPV_ERR_INITWORK = 0xFF000F13u,
    SFMPV_ERR_SAVEDSHC = 0xFF000F1Bu,
    SFMPV_ERR_SMALLBUF = 0xFF000F1Cu,
    // The HN codes are for calls whose handle failed SFLIB_CheckHn, so they are reported against a
    // null handle instead of the one passed in.
    SFMPV_ERR_HN_SETCOND = 0xFF000181u,
    SFMPV_ERR_HN_GETNUMFRM = 0xFF000182u,
    SFMPV_ERR_HN_USRSJ = 0xFF000184u
};

// _COND_MAX_PIC and _COND_MAX_GOP take -1 for no limit, and _COND_NFRM_PREP takes -1 to leave the
// frame pool size as the only threshold.
enum {
    _COND_I = 2, _COND_P = 3, _COND_B = 4, _COND_EMPTY = 7, _COND_NFRM_PREP = 23,
    _COND_COLOR = 28, _COND_LATE_MAX = 38, _COND_DEC_ALL = 39, _COND_LATE_T = 42,
    _COND_LATE_U = 43, _COND_SKIP_ALL = 47, _COND_SAVED_SHC = 48, _COND_OPEN_GOP = 73,
    _COND_MAX_PIC = 76, _COND_MAX_GOP = 77
};

// Player information words the unit keeps.
enum { _PI_EMPTY_B = 0, _PI_EMPTY_P = 1, _PI_DCT1 = 2, _PI_DCT2 = 3, _PI_WAIT_SUPPLY = 0, _PI_WAIT_FRM = 1 };

// The two masks differ only in bit 0x02. The loop looks for sections with the wider one, while the
// search for the end of a section and the discarding use the narrower one.
enum { _LIBWORK_SIZE = 73856, _MASK_SECTION = 0xCE, _MASK_HEADER = 0xCC };

// The 8 must stay equal to the count SFMPV_Init passes to MPV_Init, because the static work area
// is checked for that count only.
static_assert(MPV_CalcWorkSize(8) <= _LIBWORK_SIZE, "decoder library work fits");
alignas(16) static uint8_t sfmpv_libwork[_LIBWORK_SIZE];

// Registered twice: library-wide with a null object, and for each decoder with its player handle
// as the object. Codes 0, -2 and -3 are dropped here because the callers handle those results
// themselves, as SFMPV_Seek does.
static void _sfmpvErrFn(void* obj, int code) {
    if (code == 0 || code == -2 || code == -3)
        return;
    SFLIB_SetErr((SFD_HANDLE)obj, code);
}

// Gives null both for a null handle and for a handle whose decoder was not created, so callers
// need only the one test.
static MPV_HANDLE* _sfmpvDecoder(SFD_HANDLE hn) {
    return hn != nullptr ? sfmpv_GetWork(hn)->mpv : nullptr;
}

int32_t SFMPV_Init(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    int r = MPV_Init(8, sfmpv_libwork);
    if (r != 0)
        return SFLIB_SetErr(nullptr, (int32_t)((uint32_t)r == 0xFF03FF05u ? SFMPV_ERR_INITWORK : SFMPV_ERR_INIT));
    if (MPV_SetErrFunc(nullptr, _sfmpvErrFn, nullptr) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPV_ERR_ERRFN);
    SFMPVF_InitPool();
    return 0;
}

int32_t SFMPV_Finish(SFD_HANDLE, intptr_t, intptr_t, intptr_t) {
    MPV_Finish();
    return 0;
}

// Without video playback this returns before anything is set up. The decoder pointer is cleared
// first, and cleared again if the error function can't be registered, so the other methods can
// take a null pointer to mean that there is no decoder.
int32_t SFMPV_Create(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    if (hn->cond[SFD_COND_VPLAY] == 0)
        return 0;
    int32_t err = SFMPVF_ReadGlobalMpvPara(hn);
    if (err != 0)
        return err;
    SfdMpvWork* w = sfmpv_GetWork(hn);
    w->mpv = nullptr;
    sfmpv_InitWork(w);
    hn->tr[SFD_TRSLOT_VDEC].work = w;
    SFMPVF_InitFrmPool(hn);
    SFMPVF_InitPicUsr(hn);
    w->mpv = MPV_Create();
    if (w->mpv == nullptr)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_CREATE);
    if (MPV_SetErrFunc(w->mpv, _sfmpvErrFn, hn) != 0) {
        MPV_Destroy(w->mpv);
        w->mpv = nullptr;
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_ERRFN);
    }
    MPV_SetCond(w->mpv, 1, hn->cond[0]);
    MPV_SetCond(w->mpv, 2, hn->cond[1]);
    MPV_SetCond(w->mpv, 6, hn->cp.buf_fmt);
    if (SFLIB_libwork.reset_flg)
        SFMPVF_ResetPicUsrBuf(hn);
    return 0;
}

// The parameters are written back while the decoder still exists. The pointer is cleared even if
// MPV_Destroy reports an error, so a second call does nothing.
int32_t SFMPV_Destroy(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpvWork* w = sfmpv_GetWork(hn);
    if (w->mpv == nullptr)
        return 0;
    SFMPVF_WriteGlobalMpvPara(hn);
    int r = MPV_Destroy(w->mpv);
    w->mpv = nullptr;
    return r != 0 ? SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_DESTROY) : 0;
}

int32_t SFMPV_RequestStop(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv != nullptr)
        MPV_RequestStop(mpv);
    return 0;
}

// Start, stop and pause need no work here, since decoding advances only when SFMPV_ExecServer is
// called.
int32_t SFMPV_Start(SFD_HANDLE, intptr_t, intptr_t, intptr_t) { return 0; }
int32_t SFMPV_Stop(SFD_HANDLE, intptr_t, intptr_t, intptr_t) { return 0; }
int32_t SFMPV_Pause(SFD_HANDLE, intptr_t, intptr_t, intptr_t) { return 0; }

// The output is whole frames from the pool, filled by this unit itself, so nobody may ask it for a
// place to write.
int32_t SFMPV_GetWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_NOWRITE);
}

int32_t SFMPV_AddWrite(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_NOWRITE);
}

// a and b carry pointers for the frame record and the frame id, passed as integers to fit the
// common unit signature.
int32_t SFMPV_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t) {
    return SFMPVF_GetRead(hn, (SfdFrmInf**)a, (int32_t*)b, sfmpv_SetFrmInf);
}

// A null id pointer becomes -1, so the frame is then named by its record alone.
int32_t SFMPV_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t) {
    int32_t id = b != 0 ? *(const int32_t*)b : -1;
    return SFMPVF_AddRead(hn, (SfdFrmInf*)a, id);
}

// The seek record's video part, which applies only to the first of concatenated files.
static SfdSeekVidInf* _sfmpvSeekVid(SFD_HANDLE hn) {
    SfdSeekRec* r = (SfdSeekRec*)hn->seek;
    return r != nullptr && sfmpv_GetWork(hn)->concat_cnt <= 0 ? &r->vid : nullptr;
}

// Primes the decoder with the sequence header saved in the seek record, so that decoding can
// resume in mid-stream. Results -2 and -3 are tolerated; any other failure returns before the
// states are reset. With _COND_SAVED_SHC set, the unit then accepts a group as its entry point;
// otherwise it waits for a new sequence header.
int32_t SFMPV_Seek(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdMpvWork* w = sfmpv_GetWork(hn);
    SfdSeekVidInf* v = _sfmpvSeekVid(hn);
    int decoded = 0;
    if (v != nullptr && v->valid && w->mpv != nullptr) {
        hn->tim.vtime[0] = v->time;
        MPV_STMBUF sb{};
        sb.address = v->shc;
        sb.size = v->shc_len;
        int used = 0;
        int r = MPV_DecodePicAtr(w->mpv, &sb, &used);
        if (r != 0 && r != -2 && r != -3)
            return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_SAVEDSHC);
        decoded = 1;
    }
    w->refstat = SFMPV_REF_NONE;
    w->hdrstat = decoded && hn->cond[_COND_SAVED_SHC] != 0 ? SFMPV_HDR_GOP : SFMPV_HDR_WAITSEQ;
    return 0;
}

// A null handle is allowed and passes a null decoder on to MPV_SetCond. A handle that is given
// must be valid and have a decoder, or the call fails.
int32_t SFD_SetMpvCond(SFD_HANDLE hn, int32_t index, int32_t value) {
    if (hn != nullptr && SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPV_ERR_HN_SETCOND);
    if (index == MPV_COND_CCNT)
        value = 0;
    MPV_HANDLE* mpv = hn != nullptr ? _sfmpvDecoder(hn) : nullptr;
    if (hn != nullptr && mpv == nullptr)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_SETCOND);
    if (MPV_SetCond(mpv, index, value) != 0)
        return SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_SETCOND);
    return 0;
}

// size is in bytes and the result is the number of words saved, which is what SFMPV_RestoreCond
// expects as n. At most 16 conditions are saved: 40 bytes give 10, while 64 bytes or more give 16.
int32_t SFMPV_SaveCond(SFD_HANDLE hn, int32_t* words, int32_t size) {
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv == nullptr || words == nullptr || size <= 0)
        return 0;
    int32_t n = size > 67 ? 16 : size / 4;
    for (int32_t i = 0; i < n; i++) {
        int v = 0;
        MPV_GetCond(mpv, i, &v);
        words[i] = v;
    }
    return n;
}

void SFMPV_RestoreCond(SFD_HANDLE hn, const int32_t* words, int32_t n) {
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv == nullptr || words == nullptr)
        return;
    for (int32_t i = 0; i < n; i++)
        MPV_SetCond(mpv, i, words[i]);
}

int32_t SFD_SetVideoUsrSj(SFD_HANDLE hn, int32_t level, SJ_HANDLE sj, MPV_USRFN fn, void* obj) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPV_ERR_HN_USRSJ);
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv != nullptr)
        MPV_SetUsrSj(mpv, level, sj, fn, obj);
    return 0;
}

// The settings are stored in the handle as well as given to the decoder, so they are kept even
// when no decoder exists.
int32_t SFD_SetMbCb(SFD_HANDLE hn, int32_t every, MPV_MBCBFN fn, int32_t arg) {
    if (SFLIB_CheckHn(hn) != 0)
        return SFLIB_SetErr(nullptr, (int32_t)SFMPV_ERR_HN_SETCOND);
    hn->cb.mb[0] = every;
    hn->cb.mb[1] = (intptr_t)fn;
    hn->cb.mb[2] = arg;
    MPV_HANDLE* mpv = _sfmpvDecoder(hn);
    if (mpv != nullptr)
        MPV_SetMbCb(mpv, every, fn, arg);
    return 0;
}

// The count is set to 0 on a bad handle, so a caller that ignores the error doesn't read an
// uninitialised value.
int32_t SFD_GetNumFrm(SFD_HANDLE hn, int32_t* count) {
    if (SFLIB_CheckHn(hn) != 0) {
        if (count != nullptr)
            *count = 0;
        return SFLIB_SetErr(nullptr, (int32_t)SFMPV_ERR_HN_GETNUMFRM);
    }
    if (count != nullptr)
        *count = SFMPVF_GetNumFrm(hn);
    return 0;
}

// The kind of the start code whose fourth byte is c.
static int32_t _sfmpvKind(uint8_t c) {
    switch (c) {
    case 0x00: return SFMPV_SC_PIC;
    case 0x01: return SFMPV_SC_SLICE | SFMPV_SC_SLICE1;
    case 0xB2: return SFMPV_SC_USR;
    case 0xB3: return SFMPV_SC_SEQ;
    case 0xB5: return SFMPV_SC_EXT;
    case 0xB7: return SFMPV_SC_END;
    case 0xB8: return SFMPV_SC_GOP;
    default: return c <= 0xAF ? SFMPV_SC_SLICE : 0;
    }
}

// The readable bytes of a ring window as one sequence across the wrap.
struct _SfmpvView {
    const SfdRingWnd* w;
    int32_t len;
    // With len1 = 3, index 4 reads ptr2[1]. There is no range check here; callers keep i below
    // len.
    uint8_t at(int32_t i) const {
        return (uint8_t)(i < w->len1 ? w->ptr1[i] : w->ptr2[i - w->len1]);
    }
    char* addr(int32_t i) const { return i < w->len1 ? w->ptr1 + i : w->ptr2 + (i - w->len1); }
    // Turns a ring address back into a window offset. -1 means the address is no longer in the
    // readable part, for example because the data was consumed.
    int32_t offset(const char* p) const {
        if (p >= w->ptr1 && p < w->ptr1 + w->len1)
            return (int32_t)(p - w->ptr1);
        if (w->ptr2 != nullptr && p >= w->ptr2 && p < w->ptr2 + w->len2)
            return w->len1 + (int32_t)(p - w->ptr2);
        return -1;
    }
    // Reads through at(), so a start code split by the ring wrap is still recognised. All four
    // bytes must be readable, otherwise the result is 0.
    int32_t kindAt(int32_t i) const {
        if (i < 0 || i + 3 >= len || at(i) != 0 || at(i + 1) != 0 || at(i + 2) != 1)
            return 0;
        return _sfmpvKind(at(i + 3));
    }
    // Returns the first match at or after from. *kind is left untouched when nothing is found, so
    // callers preset it.
    int32_t find(int32_t from, int32_t mask, int32_t* kind) const {
        for (int32_t i = from; i + 3 < len; i++) {
            int32_t k = kindAt(i);
            if (k & mask) {
                *kind = k;
                return i;
            }
        }
        return -1;
    }
    int32_t findBack(int32_t mask) const {
        for (int32_t i = len - 4; i >= 0; i--)
            if (kindAt(i) & mask)
                return i;
        return -1;
    }
};

// The offset of the last header start code in the buffer, remembered with
// the data end so that the data is searched again only when it has grown.
static int32_t _sfmpvLastHeader(SFD_HANDLE hn, int32_t b, const _SfmpvView& v) {
    char* ptr = nullptr;
    int32_t end = 0;
    int32_t wtot = SFBUF_GetWTot(hn, b);
    SFBUF_RingGetDlm(hn, b, &ptr, &end);
    if (ptr != nullptr && end == wtot) {
        int32_t off = v.offset(ptr);
        if (off >= 0)
            return off;
    }
    int32_t off = v.findBack(_MASK_HEADER);
    SFBUF_RingSetDlm(hn, b, off >= 0 ? v.addr(off) : nullptr, wtot);
    return off;
}

// Whether the section that begins at offset 0 with kind k has all its data.
static int _sfmpvSectionComplete(SFD_HANDLE hn, int32_t b, const _SfmpvView& v, int32_t k) {
    int32_t last = _sfmpvLastHeader(hn, b, v);
    if (last < 4)
        return 0;
    if (k & (SFMPV_SC_SEQ | SFMPV_SC_GOP)) {
        // The group and picture headers that follow belong to this section.
        int32_t kk = 0;
        int32_t pic = v.find(4, SFMPV_SC_PIC, &kk);
        return pic >= 0 && last > pic;
    }
    return 1;
}

// Adds to a 64-bit count kept in two words; a sum smaller than the old low word means a carry.
// 0xFFFFFFF0 plus 0x20 gives 0x10 and raises the high word. n must not be negative.
static void _sfmpvAddVread(SfdMpvWork* w, int32_t n) {
    uint32_t lo = w->vread_lo + (uint32_t)n;
    if (lo < w->vread_lo)
        w->vread_hi++;
    w->vread_lo = lo;
}

// Discards the readable bytes up to the next header start code after offset 0.
static int32_t _sfmpvDiscard(SFD_HANDLE hn, int32_t b, const _SfmpvView& v, int32_t from) {
    int32_t k = 0;
    int32_t at = v.find(from, _MASK_HEADER, &k);
    int32_t n = at >= 0 ? at : (v.len > 3 ? v.len - 3 : 0);
    if (n <= 0)
        return 0;
    SFBUF_RingAddRead(hn, b, n);
    SfdMpvWork* w = sfmpv_GetWork(hn);
    _sfmpvAddVread(w, n);
    // A run that begins with zeros is ordinary stuffing between MPEG start codes, so only runs
    // with a non-zero byte among the first three are added to this 64-bit count.
    if (v.at(0) != 0 || (n > 1 && v.at(1) != 0) || (n > 2 && v.at(2) != 0)) {
        uint32_t* lo = (uint32_t*)&hn->plyinf.unit1[2];
        uint32_t nl = *lo + (uint32_t)n;
        if (nl < *lo)
            hn->plyinf.unit1[3]++;
        *lo = nl;
    }
    return n;
}

// Gives the time of the current picture relative to the start time, in the current picture's unit.
// A start of 3000 in units of 1/30000 becomes 6000 for a picture counted in 1/60000. Until a start
// time is valid, t is 0 and so is the result.
static int32_t _sfmpvPicTime(SFD_HANDLE hn, int32_t* t, int32_t* u) {
    const SfdTimeRec* cur = &hn->tim.vtime[3];
    const SfdTimeRec* st = &hn->tim.vtime[SFTIM_VTIME_START];
    *u = cur->tunit;
    if (!st->valid) {
        *t = 0;
        return 0;
    }
    int32_t start = st->time;
    if (st->tunit > 0 && st->tunit != *u)
        start = (int32_t)((int64_t)start * *u / st->tunit);
    *t = cur->time - start + hn->tim.concat_time;
    return 1;
}

// Rule 9: the picture would be shown too late to be worth decoding.
static int _sfmpvIsLate(SFD_HANDLE hn, SfdMpvWork* w) {
    int32_t t = 0, u = 1;
    _sfmpvPicTime(hn, &t, &u);
    // An application callback replaces the whole lateness test, including the limit on skips in a
    // row.
    if (hn->tim.usr_isskip != nullptr)
        return hn->tim.usr_isskip(hn, t, u) != 0;
    if (w->atr.pictype == 1)
        SFTIM_UpdateItime(&hn->tim.itime, t);
    if (w->atr.pictype == 1 || w->atr.pictype == 2)
        t = SFTIM_GetNextItime(&hn->tim.itime, t);
    int fast = (int64_t)hn->tim.speed_num > (int64_t)hn->tim.speed_den;
    // At normal speed or slower, at most _COND_LATE_MAX pictures are skipped for lateness before
    // one must be decoded, so the display can't freeze for good. A completed frame resets the
    // count. Above normal speed the limit is off.
    if (!(fast || w->lateskip < hn->cond[_COND_LATE_MAX]))
        return 0;
    int32_t pc = hn->tim.pb_count, pu = hn->tim.pb_ticks;
    // The units must be positive, or multiplying the inequality out would turn its direction.
    // Example: picture at 3000/30000 s, margin 20/1000 s and clock at 90/1000 s give 2.7e9 against
    // 3.0e9 - 0.6e9 = 2.4e9, so the picture is late.
    if (pc < 0 || pu <= 0 || u <= 0 || hn->cond[_COND_LATE_U] <= 0)
        return 0;
    // pc/pu > t/u - c42/c43
    int64_t lhs = (int64_t)pc * u * hn->cond[_COND_LATE_U];
    int64_t rhs = (int64_t)t * pu * hn->cond[_COND_LATE_U] - (int64_t)hn->cond[_COND_LATE_T] * pu * u;
    if (lhs <= rhs)
        return 0;
    w->lateskip++;
    return 1;
}

// Decision rules; 1 to skip. *rule gets the rule that decided.
static int _sfmpvDecide(SFD_HANDLE hn, SfdMpvWork* w, const _SfmpvView& v, int* rule) {
    int32_t pt = w->atr.pictype;
    *rule = 1;
    if (hn->cond[_COND_SKIP_ALL] == 1)
        return 1;
    int32_t active = 0;
    *rule = 2;
    int32_t s = SFSEEKI_IsSkip(hn, &active);
    if (active)
        return s != 0;
    *rule = 3;
    if (hn->cond[_COND_DEC_ALL] == 1)
        return 0;
    *rule = 4;
    // Such a picture follows the fate of the one before it: carried_skip is set when a picture
    // without this mark is skipped and cleared when one is decoded. This keeps the two together.
    if (w->atr.aspect[0] != 0)
        return w->carried_skip;
    *rule = 5;
    const SfdTimeRec* st = &hn->tim.vtime[SFTIM_VTIME_START];
    if (hn->seek_tgt[0] > 0 && hn->seek_tgt[1] > 0 && !st->valid &&
        !SFD_CmpTime(hn->seek_tgt[0], hn->seek_tgt[1], hn->tim.vtime[3].time, hn->tim.vtime[3].tunit))
        return 1;
    *rule = 6;
    if ((pt == 1 && hn->cond[_COND_I] == 0) || (pt == 2 && hn->cond[_COND_P] == 0) ||
        (pt == 3 && hn->cond[_COND_B] == 0))
        return 1;
    *rule = 7;
    // The check is on when the condition is 0. It looks at the first run of the window only, not
    // past the ring wrap, and counts what it finds separately for P and B pictures.
    if (hn->cond[_COND_EMPTY] == 0 && (pt == 2 || pt == 3)) {
        int32_t nmb = w->atr.mbw * w->atr.mbh;
        int32_t n = v.w->len1;
        const unsigned char* d = (const unsigned char*)v.w->ptr1;
        int empty = pt == 3 ? MPV_IsEmptyBpic(d, n, nmb) : MPV_IsEmptyPpic(d, n, nmb);
        if (empty) {
            hn->plyinf.unit0[pt == 3 ? _PI_EMPTY_B : _PI_EMPTY_P]++;
            return 1;
        }
    }
    *rule = 8;
    // P pictures need one reference and B pictures two; without them the result would be built on
    // missing data.
    if ((w->refstat == SFMPV_REF_NONE && (pt == 2 || pt == 3)) || (w->refstat == SFMPV_REF_ONE && pt == 3))
        return 1;
    *rule = 9;
    if (_sfmpvIsLate(hn, w))
        return 1;
    *rule = 10;
    return 0;
}

// Callers read this before and after a decoder call; the difference is the number of bytes the
// decoder took from the joint.
static int32_t _sfmpvFlowOut(SJ_HANDLE sj) {
    int32_t in = 0, out = 0;
    SFBUF_GetFlowCnt(sj, &in, &out);
    return out;
}

static int32_t _sfmpvSkipPic(SFD_HANDLE hn, SfdMpvWork* w, SJ_HANDLE sj) {
    int32_t t = 0, u = 1;
    const SfdTimeRec* st = &hn->tim.vtime[SFTIM_VTIME_START];
    if (_sfmpvPicTime(hn, &t, &u) && !SFD_CmpTime(st->time, st->tunit, hn->tim.vtime[3].time, hn->tim.vtime[3].tunit))
        hn->tim.vtime[4] = hn->tim.vtime[3];
    else if (!st->valid)
        hn->tim.vtime[4] = hn->tim.vtime[3];
    int32_t o0 = _sfmpvFlowOut(sj);
    int r = MPV_SkipFrmSj(w->mpv, sj);
    int32_t err = sfmpv_ChkDecResult(hn, r, _sfmpvFlowOut(sj) - o0, (int32_t)SFMPV_ERR_PICSKIP);
    if (w->atr.aspect[0] == 0)
        w->carried_skip = 1;
    // Clearing this makes the loop ignore first-slice codes until another picture header has been
    // decoded.
    w->pichdr = 0;
    SFPLY_AddSkipPic(hn, 1, w->atr.pictype);
    return err;
}

// Plane description of a pool frame.
static void _sfmpvPlanes(const SfdMpvfFrm* f, const MPV_PICATR* atr, MPV_PLANESET* p) {
    SFD_CalcYccPlane(f->buf, atr->hsize, atr->vsize, p);
}

// 1 when a frame was decoded or consumed, 0 when no frame is free, <0 error.
static int32_t _sfmpvDecodePic(SFD_HANDLE hn, SfdMpvWork* w, SJ_HANDLE sj) {
    // A pending frame has had its first part decoded and waits for the second, which goes into the
    // same frame. No new frame is allocated then, and the reference shift below is left out so
    // that it happens once for each frame.
    int second = w->pending != nullptr;
    SfdMpvfFrm* frm = second ? w->pending : SFMPVF_AllocFrm(hn);
    if (frm == nullptr) {
        hn->plyinf.uf_word[_PI_WAIT_FRM] = 1;
        return 0;
    }
    hn->plyinf.uf_word[_PI_WAIT_FRM] = 0;
    const MPV_PICATR* a = &w->atr;
    int32_t pt = a->pictype;
    frm->width = (int16_t)a->hsize;
    frm->height = (int16_t)a->vsize;
    frm->mb_width = (int16_t)a->mbw;
    frm->mb_height = (int16_t)a->mbh;
    frm->ptype = pt;
    frm->atr = *a;
    frm->pts_lo = w->pts_lo;
    frm->pts_hi = w->pts_hi;
    frm->seq_cnt = a->nseq;
    frm->grp_cnt = a->ngop;
    frm->disp_key = a->dispkey;
    MPV_FRMREQ req{};
    // In this format the pool frames serve as references themselves; in the others the references
    // live in two separate buffers.
    int fmt3 = hn->cp.buf_fmt == SFMPVF_BUF_FMT_REF;
    if (fmt3) {
        if ((pt == 1 || pt == 2) && !second) {
            if (w->older != nullptr)
                SFMPVF_EndRefFrm(w->older);
            w->older = w->newer;
            w->newer = frm;
        }
        SfdMpvfFrm* fwd = w->older != nullptr ? w->older : w->newer;
        SfdMpvfFrm* bwd = w->newer != nullptr ? w->newer : frm;
        _sfmpvPlanes(fwd != nullptr ? fwd : frm, a, &req.fwd);
        _sfmpvPlanes(bwd, a, &req.bwd);
        // A frame starts with the counts of the frames it is predicted from, because damage in a
        // reference carries over. For a B picture with counts 2 and 3 in its references the start
        // is 5; its own increments are added after decoding.
        if (pt == 2 && w->older != nullptr) {
            frm->dct_cnt1 = w->older->dct_cnt1;
            frm->dct_cnt2 = w->older->dct_cnt2;
        } else if (pt == 3 && w->older != nullptr && w->newer != nullptr) {
            frm->dct_cnt1 = w->older->dct_cnt1 + w->newer->dct_cnt1;
            frm->dct_cnt2 = w->older->dct_cnt2 + w->newer->dct_cnt2;
        }
    } else {
        // Swapping the indices makes the latest reference the forward one and frees the older
        // buffer for use as the backward one.
        if ((pt == 1 || pt == 2) && !second) {
            int32_t t = w->fwd_idx;
            w->fwd_idx = w->bwd_idx;
            w->bwd_idx = t;
        }
        req.fwd = w->refbuf[w->fwd_idx];
        req.bwd = w->refbuf[w->bwd_idx];
    }
    _sfmpvPlanes(frm, a, &req.out);
    req.base = (uint8_t*)frm->buf;
    // The decoder refuses a request without a record for the decoded picture's attributes.
    req.atr = &frm->atr;
    SfdMpvfWork* pw = SFMPVF_GetWork(hn);
    // The frame's index in the pool also selects its user data slot. The copy is cut to the slot
    // size: 300 collected bytes with a size of 256 store 256.
    int32_t slot = (int32_t)(frm - SFMPVF_GetFrmObj(hn));
    if (slot >= 0 && slot < SFMPVF_FRM_MAX && pw->usr.collect != nullptr) {
        SfdPicUsrSlot* us = &pw->usr.slot[slot];
        int32_t n = pw->usr.collect_len < pw->usr.size ? pw->usr.collect_len : pw->usr.size;
        if (us->addr != nullptr && n > 0)
            memcpy(us->addr, pw->usr.collect, n);
        us->len = n > 0 ? n : 0;
        frm->usr = us;
    }
    sfmpv_SetStartTtu(hn);
    int64_t t0 = SFTMR_GetTmr(hn);
    int32_t o0 = _sfmpvFlowOut(sj);
    int r = MPV_DecodeFrmSj(w->mpv, sj, &req);
    int32_t used = _sfmpvFlowOut(sj) - o0;
    // Types 1 to 4 have their own timing sums at 0 to 3; anything else goes to 4.
    int32_t kind = pt >= 1 && pt <= 4 ? pt - 1 : 4;
    SFTMR_AddTsum(&hn->tmr.tsum[kind], SFTMR_GetTmr(hn) - t0);
    hn->plyinf.unit0[_PI_DCT1] += req.errinc;
    hn->plyinf.unit0[_PI_DCT2] += req.rcvinc;
    int32_t err = sfmpv_ChkDecResult(hn, r, used, (int32_t)SFMPV_ERR_PICDEC);
    // A second part's frame is not freed, as w->pending still refers to it.
    if (err != 0) {
        if (!second)
            SFMPVF_FreeFrm(frm);
        return err;
    }
    // The decoder took nothing, so this isn't counted as a decoded picture. The 0 ends the pass,
    // and the picture stays in the buffer for a later one.
    if (used <= 0) {
        if (!second)
            SFMPVF_FreeFrm(frm);
        return 0;
    }
    SFMPVF_SetGopStat(hn, 0);
    sfmpv_SetFrmTime(hn, frm);
    frm->concat_idx = w->concat_cnt;
    frm->dct_cnt1 += req.errinc + w->torder;
    frm->dct_cnt2 += req.rcvinc;
    if (!second)
        w->refstat = w->refstat == SFMPV_REF_NONE ? SFMPV_REF_ONE : SFMPV_REF_BOTH;
    // The frame is handed over for output only when whole: either this picture covers all of it,
    // or this was the second part.
    int complete = a->fixed14[0] == 3 || second;
    w->pending = complete ? nullptr : frm;
    w->carried_skip = 0;
    w->pichdr = 0;
    if (complete) {
        if (fmt3 && (pt == 1 || pt == 2))
            SFMPVF_RefStbyFrm(frm);
        else
            SFMPVF_StbyFrm(frm);
        int d1 = 0, d2 = 0;
        MPV_GetDctCnt(w->mpv, &d1, &d2);
        hn->plyinf.unit0[_PI_DCT1] = d1;
        hn->plyinf.unit0[_PI_DCT2] = d2;
        w->lateskip = 0;
    }
    SFPLY_AddDecPic(hn, 1, pt);
    return 1;
}

// The first slice: decide, then skip or decode. 1 to go on, 0 to end the loop.
static int32_t _sfmpvPicture(SFD_HANDLE hn, SfdMpvWork* w, const _SfmpvView& v, SJ_HANDLE sj, int32_t* err) {
    int rule = 0;
    int skip = _sfmpvDecide(hn, w, v, &rule);
    if (rule >= 5 && w->newgop) {
        int closed = 0, broken = 0;
        MPV_GetLinkFlg(w->mpv, &closed, &broken);
        if (closed)
            w->refstat = SFMPV_REF_BOTH;
        if (broken || (!closed && !hn->tim.vtime[SFTIM_VTIME_START].valid && hn->cond[_COND_OPEN_GOP] == 1))
            w->refstat = SFMPV_REF_NONE;
    }
    if (skip) {
        if (w->atr.pictype == 1 || w->atr.pictype == 2)
            w->refstat = SFMPV_REF_NONE;
        *err = _sfmpvSkipPic(hn, w, sj);
        return *err == 0;
    }
    int32_t r = _sfmpvDecodePic(hn, w, sj);
    if (r < 0)
        *err = r;
    return r > 0;
}

// An end code at offset 0; 1 when it was passed over (a seam), 0 when it ends decoding.
static int32_t _sfmpvEndCode(SFD_HANDLE hn, SfdMpvWork* w, int32_t b, const _SfmpvView& v, int* wait) {
    SfdTrSlot* slot = &hn->tr[SFD_TRSLOT_VDEC];
    // Records once, at the first end code, the stream position just behind its 4 bytes; -1 means
    // not yet set.
    if (slot->stm_pos == -1)
        slot->stm_pos = SFBUF_GetRTot(hn, b) + 4;
    if (!hn->tim.vtime[2].valid && hn->tim.vtime[1].valid)
        hn->tim.vtime[2] = hn->tim.vtime[1];
    int concat = hn->cond[SFD_COND_CONCAT] != 0;
    if (!concat && !SFCON_IsVideoEndcodeSkip(hn))
        return 0;
    if (concat) {
        int32_t dur = 0;
        SfdTimRec* tim = &hn->tim;
        const SfdTimeRec* st = &tim->vtime[SFTIM_VTIME_START];
        int32_t su = st->tunit > 0 ? st->tunit : 1;
        if (hn->cond[SFD_COND_APLAY] != 0) {
            int32_t smpl = 0, rate = 44100;
            if (hn->tr[SFD_TRSLOT_ADEC].trif == &SFD_tr_ad_kdxt) {
                // The length of the finished file's audio isn't known yet. The end code stays in
                // the buffer and is looked at again on the next pass.
                if (SFCON_ReadTotSmplQue(hn, &smpl, &rate) == 0) {
                    *wait = 1;
                    return 0;
                }
            }
            tim->smpl_tot += smpl;
            // The length comes from the running sample total less the time already passed. With
            // 176400 samples at 44100, a unit of 30000 and concat_time at 60000, it is 120000 -
            // 60000 = 60000.
            if (rate > 0)
                dur = (int32_t)((int64_t)tim->smpl_tot * su / rate) - tim->concat_time;
        } else if (tim->vtime[1].valid) {
            // The next picture position itself: no temporal reference or own fields on top.
            SfdTcode nx = tim->vtime[1].tcode;
            nx.add_pictures = 0;
            nx.half0 = 0;
            sfmpv_NextTc(&tim->vtime[1].tcode, &nx);
            int32_t t = 0, u = 1;
            SFTIM_Tc2Time(&nx, &t, &u);
            const SfdTimeRec* f = &tim->vtime[0];
            int64_t rel = (int64_t)t * su / u - (int64_t)f->time * su / (f->tunit > 0 ? f->tunit : 1);
            dur = (int32_t)rel;
        }
        if (dur < 0)
            dur = 0;
        // A seam without any length moves neither the time nor concat_cnt. Once concat_cnt is
        // above 0, _sfmpvSeekVid no longer offers the seek record.
        if (dur > 0) {
            SFCON_UpdateConcatTime(hn, dur);
            w->concat_cnt++;
        }
        // The old file's picture times must not carry into the next one, which also has to bring
        // its own sequence header.
        memset(&tim->vtime[1], 0, sizeof(tim->vtime[1]));
        memset(&tim->vtime[3], 0, sizeof(tim->vtime[3]));
        w->hdrstat = SFMPV_HDR_WAITSEQ;
    }
    int32_t n = 0;
    // Takes end codes that follow one another directly in one go: two of them give n = 8.
    while (v.kindAt(n) == SFMPV_SC_END)
        n += 4;
    SFBUF_RingAddRead(hn, b, n);
    _sfmpvAddVread(w, n);
    return 1;
}

// Rules for ending the decoding at the current section.
static int _sfmpvIsDecEnd(SFD_HANDLE hn, SfdMpvWork* w, int32_t k, int incomplete, int32_t b) {
    if (k == SFMPV_SC_END)
        return 1;
    if (incomplete && SFBUF_GetTermFlg(hn, b))
        return 1;
    if (hn->cond[_COND_MAX_PIC] != -1 && hn->plyinf.ndec >= hn->cond[_COND_MAX_PIC])
        return 1;
    if (hn->cond[_COND_MAX_GOP] != -1 && w->atr.ngop > hn->cond[_COND_MAX_GOP])
        return 1;
    return 0;
}

// One pass over the input buffer.
static void _sfmpvDecodeLoop(SFD_HANDLE hn, SfdMpvWork* w, int32_t b) {
    SJ_HANDLE sj = nullptr;
    SFBUF_RingGetSj(hn, b, &sj);
    // Each turn fetches the window afresh, because the step before may have consumed data. The
    // section at its start is then sorted into garbage, incomplete or whole, and only whole
    // sections are decoded.
    while (!hn->stop_req && !SFMPVF_IsTermDec(hn)) {
        hn->plyinf.uf_word[_PI_WAIT_SUPPLY] = 0;
        SfdRingWnd wnd{};
        if (SFBUF_RingGetRead(hn, b, &wnd) != 0 || sj == nullptr)
            return;
        _SfmpvView v{&wnd, wnd.len1 + wnd.len2};
        int32_t k = 0;
        int32_t at = v.len > 0 ? v.find(0, _MASK_SECTION, &k) : -1;
        int garbage = at != 0 && v.len > 3;
        int incomplete = 0;
        if (v.len == 0 || (at != 0 && !garbage)) {
            incomplete = 1;
            k = 0;
        } else if (at == 0 && k != SFMPV_SC_END && !_sfmpvSectionComplete(hn, b, v, k)) {
            incomplete = 1;
        }
        // The section is still incomplete but the ring has no room for another pack, so waiting
        // would never end. With a 65536-byte ring and 2048-byte packs, this is reached when 64000
        // bytes are held and 1536 are free.
        if (incomplete && !SFBUF_GetTermFlg(hn, b) && hn->cp.pack_size > 0 &&
            SFBUF_RingGetFreeSiz(hn, b) < hn->cp.pack_size && v.len >= SFBUF_GetRingBufSiz(hn, b) - hn->cp.pack_size) {
            SFLIB_SetErr(hn, (int32_t)SFMPV_ERR_SMALLBUF);
            return;
        }
        if (!garbage) {
            // A first slice counts only after a picture header was accepted. Otherwise the bit is
            // dropped and the slice falls through to the discarding below.
            if (!(w->hdrstat == SFMPV_HDR_PIC && w->pichdr))
                k &= ~SFMPV_SC_SLICE1;
            if (k & (SFMPV_SC_SEQ | SFMPV_SC_GOP | SFMPV_SC_END))
                SFMPVF_SetGopStat(hn, 1);
            if (k == SFMPV_SC_END && !incomplete) {
                int wait = 0;
                if (_sfmpvEndCode(hn, w, b, v, &wait))
                    continue;
                if (wait)
                    return;
            }
            if (_sfmpvIsDecEnd(hn, w, incomplete ? 0 : k, incomplete, b)) {
                SFMPVF_TermDec(hn);
                return;
            }
            if (incomplete) {
                hn->plyinf.uf_word[_PI_WAIT_SUPPLY] = 1;
                return;
            }
            if (k & (SFMPV_SC_SEQ | SFMPV_SC_GOP | SFMPV_SC_PIC)) {
                int32_t result = 0;
                int32_t n = wnd.len1 >= 4 ? wnd.len1 : v.len;
                if (sfmpv_DecodePicAtr(hn, wnd.ptr1, n, sj, k, &result) != 0)
                    return;
                if (result == 0) {
                    // hdrstat doubles as a mask of the header kinds that may start decoding. While
                    // it waits for a sequence, a group or picture header leaves it unchanged, and
                    // slices are still ignored.
                    if (k & w->hdrstat)
                        w->hdrstat = SFMPV_HDR_PIC;
                    w->pichdr = 1;
                } else if (result == -2 && (k & SFMPV_SC_SEQ)) {
                    w->hdrstat = SFMPV_HDR_WAITSEQ;
                }
                continue;
            }
            if (k & SFMPV_SC_SLICE1) {
                int32_t err = 0;
                if (!_sfmpvPicture(hn, w, v, sj, &err))
                    return;
                continue;
            }
        }
        if (k == SFMPV_SC_END)
            return;
        // Garbage is searched from offset 0. An unwanted section is searched from 1, so that its
        // own start code isn't found again and the loop moves on.
        if (_sfmpvDiscard(hn, b, v, garbage ? 0 : 1) <= 0)
            return;
    }
}

// Whether enough frames wait for the output to be declared prepared.
static int _sfmpvEnoughFrames(SFD_HANDLE hn, SfdMpvWork* w, int32_t bin) {
    int32_t n = SFMPVF_GetNumFrm(hn);
    if (hn->frm_if == 2)
        n += hn->plyinf.nout;
    int32_t need = hn->cp.nfrm_pool;
    int32_t c23 = hn->cond[_COND_NFRM_PREP];
    if (c23 != -1 && c23 < need)
        need = c23;
    if (n < need)
        return 0;
    if (SFBUF_GetTermFlg(hn, bin))
        return 1;
    if (hn->fhd.processed && hn->fhd.ftr_valid && hn->fhd.fix_flg == 0)
        return 1;
    if (hn->mvinf.bitrate == 0x3FFFF)
        return 1;
    if (SFBUF_RingGetDataSiz(hn, bin) >= w->prep_amount)
        return 1;
    // As a last resort it is enough that the supply ring has been filled once in total, even if
    // part of it was read since. With a demultiplexer that is the system ring, otherwise the video
    // ring.
    int32_t sup = hn->tr[SFD_TRSLOT_DEMUX].trif != nullptr ? SFD_BUF_SYSTEM : SFD_BUF_VIDEO;
    return SFBUF_GetWTot(hn, sup) >= SFBUF_GetRingBufSiz(hn, sup);
}

// One server call: runs the decode loop, updates the input count, then declares the output
// prepared and finally terminated. Once the output is terminated, or when video is off, it does
// nothing.
int32_t SFMPV_ExecServer(SFD_HANDLE hn, intptr_t, intptr_t, intptr_t) {
    SfdTrSlot* slot = &hn->tr[SFD_TRSLOT_VDEC];
    int32_t bin = slot->in_buf;
    int32_t bout = slot->out_buf[0];
    if (hn->cond[SFD_COND_VPLAY] == 0 || SFBUF_GetTermFlg(hn, bout))
        return 0;
    SfdMpvWork* w = sfmpv_GetWork(hn);
    if (w->mpv == nullptr)
        return 0;
    if (hn->cond[_COND_COLOR] != 0 && hn->fhd.col_type != -1 && hn->fhd.ftr_valid)
        SFD_SetMpvCond(hn, MPV_COND_CCNT, hn->fhd.col_type);
    // While preparing without a sequence header, one supplied by the application can stand in for
    // it, and decoding may then begin at a group. If it fails to decode, the unit goes on waiting
    // for one from the stream.
    if (hn->stat == SFD_STAT_PREP && w->hdrstat == SFMPV_HDR_WAITSEQ && hn->cb.aux_shc != nullptr &&
        hn->cb.aux_shc_len != 0) {
        MPV_STMBUF sb{};
        sb.address = (const uint8_t*)hn->cb.aux_shc;
        sb.size = hn->cb.aux_shc_len;
        int used = 0;
        if (MPV_DecodePicAtr(w->mpv, &sb, &used) == 0) {
            w->refstat = SFMPV_REF_NONE;
            w->hdrstat = SFMPV_HDR_GOP;
        }
    }
    if (!SFMPVF_IsTermDec(hn))
        _sfmpvDecodeLoop(hn, w, bin);
    SJ_HANDLE sj = nullptr;
    if (SFBUF_RingGetSj(hn, bin, &sj) == 0 && sj != nullptr) {
        int32_t in = 0, out = 0;
        SFBUF_GetFlowCnt(sj, &in, &out);
        SFBUF_UpdateFlowCnt(&hn->plyinf.flow[SFD_BUF_VIDEO].in_lo, &hn->plyinf.flow[SFD_BUF_VIDEO].in_hi, in);
    }
    // The input must be prepared first. A finished decoding also counts as prepared, because a
    // short stream may never reach the frame threshold.
    if (!SFBUF_GetPrepFlg(hn, bout) && SFBUF_GetPrepFlg(hn, bin) &&
        (SFMPVF_IsTermDec(hn) || _sfmpvEnoughFrames(hn, w, bin))) {
        SFBUF_SetPrepFlg(hn, bout, 1);
        sfmpv_FixedStartTtu(hn);
    }
    int32_t nw = SFMPVF_GetNumFrm(hn);
    // With frm_if at 1, a single remaining frame that was handed out but not released must not
    // hold up termination.
    int held = hn->frm_if == 1 && nw == 1 && hn->plyinf.nout > hn->plyinf.nrel;
    if (nw == -1 || (SFMPVF_IsTermDec(hn) && (nw == 0 || held))) {
        SFBUF_SetTermFlg(hn, bout, 1);
        // Nothing was ever decoded, so video playback is switched off for this handle.
        if (hn->plyinf.ndec == 0)
            hn->cond[SFD_COND_VPLAY] = 0;
    }
    return 0;
}

// The entries are matched by position and share one signature, so the compiler wouldn't notice two
// of them swapped; keep the order of SfdTrIf.
const SfdTrIf SFD_tr_vd_mpv = {{SFMPV_Init, SFMPV_Finish, SFMPV_ExecServer, SFMPV_Create, SFMPV_Destroy,
                                SFMPV_RequestStop, SFMPV_Start, SFMPV_Stop, SFMPV_Pause, SFMPV_GetWrite,
                                SFMPV_AddWrite, SFMPV_GetRead, SFMPV_AddRead, SFMPV_Seek}};
