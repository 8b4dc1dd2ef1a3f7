// Frame conversion bridge between a movie handle and its converter.
#include "middleware/movie/mwsfdsfx.h"

#include <cstring>

#include "middleware/kdx/sj.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/mwsfdply.h"
#include "middleware/movie/mwsfdsvm.h"
#include "middleware/movie/sfd_uo.h"
#include "middleware/movie/sud.h"

// The core's user channel for the tag joint. MWSFTAG_SetAinfSj attaches on it and _mwsftagRead
// detaches on it, so both must use the same number.
enum { MWSFTAG_USR_CH = 2 };

// Marks that open and close the stream's tag block, zero-terminated for SJ_SearchTag. _mwsftagRead
// and MWSFTAG_TrimAinfSj share them, so both settle on the same block.
static const char kTagOpen[] = {0x43, 0x52, 0x49, 0x54, 0x41, 0x47, 0x53, 0};
static const char kTagClose[] = {0x43, 0x52, 0x49, 0x54, 0x41, 0x47, 0x45, 0};

// The message goes in as an argument, not as the format, so a percent sign in it is printed as it
// stands.
static void _mwsfsfxErr(void*, const char* msg) {
    MWSFSVM_Error("%s", msg);
}

// Routes the converter's errors into the movie library's own report. The setting is library-wide
// and not tied to a handle.
void MWSFSFX_Init(void) {
    SFX_Init();
    SFX_SetErrFn(_mwsfsfxErr, nullptr);
}

void MWSFSFX_Finish(void) {
    SFX_Finish();
}

// Also refuses a valid handle that has no converter, so callers may use ply->sfx straight after a
// 1. With a null msg the refusal is silent; the conversion calls use that, while many of the
// settings report.
static int32_t _mwsfsfxValid(MWPLY* ply, const char* msg) {
    if (MWSFD_IsValidHn(ply) && ply->sfx != nullptr)
        return 1;
    if (msg != nullptr)
        MWSFSVM_Error("%s", msg);
    return 0;
}

// Reads the flag from the header ring entry of the given file. An entry not marked valid counts as
// 0.
int32_t MWSFD_IsColAdjFile(MWPLY* ply, int32_t file) {
    const MwsfdHdrRingEnt* e = MWSFFRM_GetRingEnt(ply, file);
    return e->valid ? e->coladj : 0;
}

int32_t MWSFD_IsColHsyuvFile(MWPLY* ply, int32_t file) {
    const MwsfdHdrRingEnt* e = MWSFFRM_GetRingEnt(ply, file);
    return e->valid ? e->hsyuv : 0;
}

// Data that came with the frame wins over the file's header entry: when the frame carries any, its
// analysis alone decides, and only a result of 1 counts as yes. The file's flag is used just for
// frames without such data.
int32_t MWSFD_IsColAdjFrame(MWPLY* ply, const MwsfdFrmObj* frm) {
    if (frm->sudbuf != nullptr && frm->sudlen > 0)
        return SUD_AnalyTypeCcs(frm->sudbuf, frm->sudlen) == 1 ? 1 : 0;
    return MWSFD_IsColAdjFile(ply, frm->concat_cnt);
}

// Falls back to opaque for an entry that isn't valid. A valid entry may still hold -1, which
// MWSFSFX_CnvFrmInfToSfx turns into opaque as well.
int32_t MWSFD_GetFxType(MWPLY* ply, int32_t file) {
    const MwsfdHdrRingEnt* e = MWSFFRM_GetRingEnt(ply, file);
    return e->valid ? e->fx_type : SFX_COMPO_OPAQ;
}

// Formats 1 to 3 pass unchanged. Anything else, such as 0, is reported and treated as 3, the
// three-plane layout, so conversion goes on.
static int32_t _mwsfsfxBufFmt(int32_t fmt) {
    if (fmt == 1 || fmt == 2 || fmt == 3)
        return fmt;
    MWSFSVM_Error("E201184 MwsfdBufFmt value is invalid.");
    return 3;
}

// A value outside 0 and 1 is reported but still used, as 1.
static int32_t _mwsfsfxChromaPos(int32_t v) {
    if (v != 0 && v != 1)
        MWSFSVM_Error("E301274 chromapos is invalid.");
    return v == 0 ? 0 : 1;
}

// Gathers what the converter needs from the frame, the handle's picture details and the tags. The
// handle, its converter and the frame must have been checked by the caller. It is more than a
// copy: at its end it settles the composition mode and sets it in both the handle and the
// converter. The frame's buffers are referred to and not duplicated, so info is usable only as
// long as they are.
void MWSFSFX_CnvFrmInfToSfx(MWPLY* ply, const MwsfdFrmObj* frm, MwsfdSfxInf* info) {
    memset(info, 0, sizeof(*info));
    SfxFrmInf* s = &info->sfx;
    s->frmfmt = _mwsfsfxBufFmt(frm->buffmt);
    s->width = frm->width;
    s->height = frm->height;
    // Format 3 has separate Y, Cb and Cr planes, with chroma at half the luma height: a 480-line
    // frame gives 240-line Cb and Cr planes. The other formats are described by the first plane
    // alone, and the rest stay zero from the memset.
    if (s->frmfmt == 3) {
        MwsfdYccPlane p;
        mwPlyCalcYccPlane(frm->bufadr, frm->width, frm->height, &p);
        s->pln[0] = {reinterpret_cast<uint8_t*>(p.y_ptr), p.y_width, frm->height, 0};
        s->pln[1] = {reinterpret_cast<uint8_t*>(p.cb_ptr), p.cb_width, frm->height / 2, 0};
        s->pln[2] = {reinterpret_cast<uint8_t*>(p.cr_ptr), p.cr_width, frm->height / 2, 0};
    } else {
        s->pln[0] = {reinterpret_cast<uint8_t*>(frm->bufadr), frm->width, frm->height, 0};
    }
    // The frame number within its file, not within the whole playback. MWSFD_GetZfrmRange looks up
    // by the same number, so the two must stay alike.
    s->frmno = frm->fno_per_file;
    // Returns the tags that MWSFTAG_UpdateTagInf gave the converter.
    SFX_GetTagInf(ply->sfx, &info->tag, &info->taglen);
    // An out-of-range value is reported and replaced with 3, which is a frame picture in MPEG-2,
    // so the frame is still converted.
    const int32_t ps = ply->picdet[MWSFD_PD_PSTRUCT];
    if (ps < 1 || ps > 3)
        MWSFSVM_Error("E301272 picture_structure is invalid.");
    info->pstruct = ps >= 1 && ps <= 3 ? ps : 3;
    // The same treatment for the chroma format, with 1 (4:2:0 in MPEG-2) as the replacement.
    const int32_t cf = ply->picdet[MWSFD_PD_CHROMA];
    if (cf < 1 || cf > 3)
        MWSFSVM_Error("E301273 chroma_format is invalid.");
    info->chroma = cf >= 1 && cf <= 3 ? cf : 1;
    info->atr[0] = (uint8_t)ply->picdet[MWSFD_PD_B85];
    info->atr[1] = (uint8_t)ply->picdet[MWSFD_PD_B86];
    info->atr[2] = (uint8_t)ply->picdet[MWSFD_PD_B87];
    info->chromapos[0] = _mwsfsfxChromaPos(ply->picdet[MWSFD_PD_CPOS16]);
    info->chromapos[1] = _mwsfsfxChromaPos(ply->picdet[MWSFD_PD_CPOS17]);
    info->sud = frm->sudbuf;
    info->sudlen = frm->sudlen;
    s->coladj = MWSFD_IsColAdjFrame(ply, frm);
    s->fxtype = MWSFD_GetFxType(ply, frm->concat_cnt);
    // Automatic mode is resolved again for every frame, from the file the frame belongs to, so
    // joined files may differ in type. Only ply->compo takes the result; compo_usr keeps the
    // request, otherwise the first frame would end automatic mode. A type of -1 means opaque.
    int32_t mode = ply->compo_usr;
    if (mode == SFX_COMPO_AUTO)
        mode = s->fxtype == -1 ? SFX_COMPO_OPAQ : s->fxtype;
    ply->compo = mode;
    SFX_SetCompoMode(ply->sfx, mode);
}

// 1 when the frame may be handed to the converter.
static int32_t _mwsfsfxFrmOk(MWPLY* ply, const MwsfdFrmObj* frm) {
    return _mwsfsfxValid(ply, nullptr) && frm != nullptr && frm->bufadr != nullptr;
}

// The common path of the callback conversions: describe the frame, describe the destination with
// its clip rectangle, then convert. An unusable handle, frame or destination is passed over
// without a report. fn has to be set before SFX_CnvFrmByCbFunc, which doesn't take it as an
// argument.
void mwPlyFxCnvFrmByClipCbFunc(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, CftCnvFn fn, int32_t x, int32_t y,
                               int32_t w, int32_t h) {
    if (!_mwsfsfxFrmOk(ply, frm) || dst == nullptr)
        return;
    MwsfdSfxInf info;
    MWSFSFX_CnvFrmInfToSfx(ply, frm, &info);
    CftDstBuf d;
    SFX_Make1PlaneCftDstBuf(ply->sfx, &info.sfx, static_cast<uint8_t*>(dst), &d, x, y, w, h);
    SFX_SetCnvFrmCbFunc(ply->sfx, fn);
    SFX_CnvFrmByCbFunc(ply->sfx, &info.sfx, &d);
}

void mwPlyFxCnvFrmByCbFunc(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, CftCnvFn fn) {
    // Tested here because the frame's size is read for the clip rectangle before the callee can
    // check the pointer.
    if (frm != nullptr)
        mwPlyFxCnvFrmByClipCbFunc(ply, frm, dst, fn, 0, 0, frm->width, frm->height);
}

void mwPlyFxCnvFrmClipRgba8888(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, int32_t x, int32_t y, int32_t w,
                               int32_t h) {
    if (!_mwsfsfxValid(ply, nullptr))
        return;
    // These functions must match the RGBA output of the conversion function below. They go into
    // the same places as those given through mwPlyFxSetCopyAlphaCbFunc and the mwPlyFxSetMake...
    // calls, so they replace a caller's own functions and stay set afterwards.
    SFX_SetCopyAlphaCbFunc(ply->sfx, CFT_Ycc420plnToA256ofRGBA8888);
    SFX_SetMakeLumiTableCbFunc(ply->sfx, CFT_MakeAlpLumiTblYuvRgba);
    SFX_SetMakeAlp3TableCbFunc(ply->sfx, CFT_MakeAlp3211TblYuvRgba);
    SFX_SetMakeAlp3110TableCbFunc(ply->sfx, CFT_MakeAlp3110TblYuvRgba);
    SFX_SetMakeColAdjTableCbFunc(ply->sfx, CFT_MakeColAdjTblYuvRgba);
    mwPlyFxCnvFrmByClipCbFunc(ply, frm, dst, CFT_Ycc420plnToRgba8888ByCombi, x, y, w, h);
}

void mwPlyFxCnvFrmRgba8888(MWPLY* ply, const MwsfdFrmObj* frm, void* dst) {
    if (frm != nullptr)
        mwPlyFxCnvFrmClipRgba8888(ply, frm, dst, 0, 0, frm->width, frm->height);
}

// Builds the frame information for a depth operation; 0 after the report
// matching what is missing.
static int32_t _mwsfsfxZInf(MWPLY* ply, const MwsfdFrmObj* frm, MwsfdSfxInf* info, const char* bad_hn,
                            const char* bad_frm) {
    if (!_mwsfsfxValid(ply, bad_hn))
        return 0;
    if (frm == nullptr || frm->bufadr == nullptr) {
        MWSFSVM_Error("%s", bad_frm);
        return 0;
    }
    // As with a colour conversion, this also updates the composition mode of the handle and the
    // converter.
    MWSFSFX_CnvFrmInfToSfx(ply, frm, info);
    return 1;
}

// Unlike the RGBA conversions, the depth calls report a bad handle or an empty frame, each with
// its own message.
void mwPlyFxCnvFrmZ16(MWPLY* ply, const MwsfdFrmObj* frm, void* dst) {
    MwsfdSfxInf info;
    if (_mwsfsfxZInf(ply, frm, &info, "E2011911 mwPlyFxCnvFrmZ16: handle is invalid.",
                     "E2011912 mwPlyFxCnvFrmZ16: getfrm is failed."))
        SFX_CnvFrmZ16(ply->sfx, &info.sfx, static_cast<uint8_t*>(dst));
}

void mwPlyFxCnvFrmZ32(MWPLY* ply, const MwsfdFrmObj* frm, void* dst) {
    MwsfdSfxInf info;
    if (_mwsfsfxZInf(ply, frm, &info, "E2011913 mwPlyFxCnvFrmZ32: handle is invalid.",
                     "E2011914 mwPlyFxCnvFrmZ32: getfrm is failed."))
        SFX_CnvFrmZ32(ply->sfx, &info.sfx, static_cast<uint8_t*>(dst));
}

// Runs the same checks and frame description as the conversion, but has no destination: it only
// prepares the converter's depth table.
void MWSFD_MakeTblZ16(MWPLY* ply, const MwsfdFrmObj* frm) {
    MwsfdSfxInf info;
    if (_mwsfsfxZInf(ply, frm, &info, "E202283 MWSFD_MakeTblZ16: handle is invalid.",
                     "E202284 MWSFD_MakeTblZ16: getfrm is failed."))
        SFX_MakeTblZ16(ply->sfx, &info.sfx);
}

void MWSFD_MakeTblZ32(MWPLY* ply, const MwsfdFrmObj* frm) {
    MwsfdSfxInf info;
    if (_mwsfsfxZInf(ply, frm, &info, "E202285 MWSFD_MakeTblZ32: handle is invalid.",
                     "E202286 MWSFD_MakeTblZ32: getfrm is failed."))
        SFX_MakeTblZ32(ply->sfx, &info.sfx);
}

// Passes only the frame number and size, so, unlike the depth conversions, it leaves the
// composition mode alone. Both results are 0 when the handle or frame can't be used, and either
// output pointer may be null.
void MWSFD_GetZfrmRange(MWPLY* ply, const MwsfdFrmObj* frm, int32_t* znear, int32_t* zfar) {
    uint32_t n = 0, f = 0;
    if (_mwsfsfxValid(ply, nullptr) && frm != nullptr) {
        SfxFrmInf s;
        memset(&s, 0, sizeof(s));
        s.frmno = frm->fno_per_file;
        s.width = frm->width;
        s.height = frm->height;
        SFX_GetZfrmRange(ply->sfx, &s, &n, &f);
    }
    if (znear != nullptr)
        *znear = (int32_t)n;
    if (zfar != nullptr)
        *zfar = (int32_t)f;
}

void mwPlyFxSetCompoMode(MWPLY* ply, int32_t mode) {
    if (!_mwsfsfxValid(ply, "E201214 mwPlyFxSetCompoMode: handle is invalid."))
        return;
    // Depth and automatic modes depend on the stream's additional information, which needs the
    // joint made by MWSFTAG_CreateAinfSj. Without it they are refused and the former mode stays in
    // force.
    if (ply->ainf_sj == nullptr) {
        if (mode == SFX_COMPO_Z) {
            MWSFSVM_Error("E204011 mwPlyFxSetCompoMode: COMPO_Z needs setting in MWPLY Creation.");
            return;
        }
        if (mode == SFX_COMPO_AUTO) {
            MWSFSVM_Error("E204012 mwPlyFxSetCompoMode: COMPO_AUTO needs setting in MWPLY Creation.");
            return;
        }
    }
    ply->compo_usr = mode;
    int32_t m = mode;
    // During playback automatic mode is resolved at once from the current type. At other times the
    // converter gets the automatic value itself, until the first frame passes through
    // MWSFSFX_CnvFrmInfToSfx.
    if (mode == SFX_COMPO_AUTO && mwPlyGetStat(ply) == MWSFD_STAT_PLAYING) {
        m = mwPlyGetFxType(ply);
        if (m == -1)
            m = SFX_COMPO_OPAQ;
    }
    ply->compo = m;
    SFX_SetCompoMode(ply->sfx, m);
}

// Returns the mode that was asked for, so automatic stays automatic here even when ply->compo
// holds a resolved one.
int32_t mwPlyFxGetCompoMode(MWPLY* ply) {
    if (!_mwsfsfxValid(ply, "E2011915 mwPlyFxGetCompoMode: handle is invalid."))
        return 0;
    return ply->compo_usr;
}

void mwPlyFxSetOutBufPitchHeight(MWPLY* ply, int32_t pitch, int32_t height) {
    if (!_mwsfsfxValid(ply, "E306091 MWSFSFX_SetOutBufSize: handle is invalid."))
        return;
    SFX_SetOutBufSize(ply->sfx, pitch, height);
    // A new buffer size also puts the unit width back to 0, so a width set earlier doesn't outlast
    // it.
    SFX_SetUnitWidth(ply->sfx, 0);
}

void mwPlyFxSetOutBufSize(MWPLY* ply, int32_t pitch, int32_t height) {
    mwPlyFxSetOutBufPitchHeight(ply, pitch, height);
}

// Both values are 0 for an invalid handle, and either pointer may be null.
void mwPlyFxGetOutBufPitchHeight(MWPLY* ply, int32_t* pitch, int32_t* height) {
    int32_t p = 0, h = 0;
    if (_mwsfsfxValid(ply, "E307092 mwPlyFxGetOutBufPitchHeight: handle is invalid."))
        SFX_GetOutBufSize(ply->sfx, &p, &h);
    if (pitch != nullptr)
        *pitch = p;
    if (height != nullptr)
        *height = h;
}

void mwPlyFxGetOutBufSize(MWPLY* ply, int32_t* pitch, int32_t* height) {
    mwPlyFxGetOutBufPitchHeight(ply, pitch, height);
}

void mwPlyFxSetOutZscale(MWPLY* ply, int32_t v) {
    if (_mwsfsfxValid(ply, "E2011918 mwPlyFxSetOutZscale: handle is invalid."))
        SFX_SetOutZscale(ply->sfx, v);
}

int32_t mwPlyFxGetOutZscale(MWPLY* ply) {
    return _mwsfsfxValid(ply, "E2011919 mwPlyFxGetOutZscale: handle is invalid.") ? SFX_GetOutZscale(ply->sfx) : 0;
}

void mwPlyFxSetOutZoffset(MWPLY* ply, int32_t v) {
    if (_mwsfsfxValid(ply, "E2011920 mwPlyFxSetOutZoffset: handle is invalid."))
        SFX_SetOutZoffset(ply->sfx, v);
}

int32_t mwPlyFxGetOutZoffset(MWPLY* ply) {
    return _mwsfsfxValid(ply, "E2011921 mwPlyFxGetOutZoffset: handle is invalid.") ? SFX_GetOutZoffset(ply->sfx)
                                                                                      : 0;
}

// An invalid handle is ignored here without a report, and mwPlyFxGetZclip then gives 0 for both
// ends.
void mwPlyFxSetZclip(MWPLY* ply, float znear, float zfar) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetZclip(ply->sfx, znear, zfar);
}

void mwPlyFxGetZclip(MWPLY* ply, float* znear, float* zfar) {
    float n = 0.0f, f = 0.0f;
    if (_mwsfsfxValid(ply, nullptr))
        SFX_GetZclip(ply->sfx, &n, &f);
    if (znear != nullptr)
        *znear = n;
    if (zfar != nullptr)
        *zfar = f;
}

// Only sw 1 selects kind 1; every other value is stored as 0. mwPlyFxGetLumiPrm narrows the kind
// in the same way when reading.
void mwPlyFxSetLumiPrm(MWPLY* ply, int32_t lower, int32_t upper, int32_t sw) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetALumiPrm(ply->sfx, lower, upper, sw == 1 ? 1 : 0);
}

void mwPlyFxGetLumiPrm(MWPLY* ply, int32_t* lower, int32_t* upper, int32_t* sw) {
    int32_t lo = 0, up = 0, kind = 0;
    if (_mwsfsfxValid(ply, nullptr))
        SFX_GetALumiPrm(ply->sfx, &lo, &up, &kind);
    if (lower != nullptr)
        *lower = lo;
    if (upper != nullptr)
        *upper = up;
    if (sw != nullptr)
        *sw = kind == 1 ? 1 : 0;
}

void mwPlyFxSetAlp3Prm(MWPLY* ply, int32_t zero, int32_t half, int32_t full) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetAlp3Prm(ply->sfx, zero, half, full);
}

void mwPlyFxGetAlp3Prm(MWPLY* ply, int32_t* zero, int32_t* half, int32_t* full) {
    int32_t a = 0, b = 0, c = 0;
    if (_mwsfsfxValid(ply, nullptr))
        SFX_GetAlp3Prm(ply->sfx, &a, &b, &c);
    if (zero != nullptr)
        *zero = a;
    if (half != nullptr)
        *half = b;
    if (full != nullptr)
        *full = c;
}

void mwPlySetCnvBottomUp(MWPLY* ply, int32_t sw) {
    if (_mwsfsfxValid(ply, "E404010 mwPlySetCnvBottomUp: handle is invalid."))
        SFX_SetCnvBottomUp(ply->sfx, sw);
}

int32_t mwPlyGetCnvBottomUp(MWPLY* ply) {
    return _mwsfsfxValid(ply, "E404011 mwPlyGetCnvBottomUp: handle is invalid.") ? SFX_GetCnvBottomUp(ply->sfx) : 0;
}

// Takes no handle: the setting holds for the converter library as a whole, as does
// MWSFD_SetCcirFx.
void mwPlySetHighSpeedConversion(int32_t v) {
    SFX_SetHighSpeedConversion(v);
}

void MWSFD_SetSplitField(MWPLY* ply, int32_t v) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetSplitField(ply->sfx, v);
}

int32_t MWSFD_GetSplitField(MWPLY* ply) {
    return _mwsfsfxValid(ply, nullptr) ? SFX_GetSplitField(ply->sfx) : 0;
}

void MWSFD_SetProgOut(MWPLY* ply, int32_t v) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetProgOut(ply->sfx, v);
}

int32_t MWSFD_GetProgOut(MWPLY* ply) {
    return _mwsfsfxValid(ply, nullptr) ? SFX_GetProgOut(ply->sfx) : 0;
}

void MWSFD_SetCcirFx(int32_t v) {
    SFX_SetCcirFx(v);
}

int32_t MWSFD_GetCcirFx(void) {
    return SFX_GetCcirFx();
}

// Slots run from 0 to SFX_TBL_SLOTS - 1. A number outside is dropped silently here and gives null
// in MWSFD_GetSfxCnvTbl.
void MWSFD_SetSfxCnvTbl(MWPLY* ply, int32_t n, void* tbl) {
    if (_mwsfsfxValid(ply, nullptr) && n >= 0 && n < SFX_TBL_SLOTS)
        SFX_SetCnvTable(ply->sfx, n, tbl);
}

void* MWSFD_GetSfxCnvTbl(MWPLY* ply, int32_t n) {
    if (!_mwsfsfxValid(ply, nullptr) || n < 0 || n >= SFX_TBL_SLOTS)
        return nullptr;
    return SFX_GetCnvTable(ply->sfx, n);
}

void mwPlyFxSetCbFnMakeZTbl(MWPLY* ply, SfxzMakeZTblFn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetCbFnMakeZTbl(ply->sfx, fn);
}

// Takes effect for conversions through the callback calls. mwPlyFxCnvFrmClipRgba8888 puts its own
// function here, so set this again after using it.
void mwPlyFxSetCopyAlphaCbFunc(MWPLY* ply, CftCnvFn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetCopyAlphaCbFunc(ply->sfx, fn);
}

void mwPlyFxSetMakeLumiTableCbFunc(MWPLY* ply, SfxMakeLumiFn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetMakeLumiTableCbFunc(ply->sfx, fn);
}

void mwPlyFxSetMakeAlp3TableCbFunc(MWPLY* ply, SfxMakeAlp3Fn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetMakeAlp3TableCbFunc(ply->sfx, fn);
}

void mwPlyFxSetMakeAlp3110TableCbFunc(MWPLY* ply, SfxMakeAlp3Fn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetMakeAlp3110TableCbFunc(ply->sfx, fn);
}

void mwPlyFxSetMakeColAdjTableCbFunc(MWPLY* ply, SfxMakeColAdjFn fn) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetMakeColAdjTableCbFunc(ply->sfx, fn);
}

// The arguments don't matter; the converter asks for the same size whatever the frame.
int32_t mwPlyCalcCnvFrmWorkSize(int32_t, int32_t, int32_t) {
    return SFX_CalcCnvFrmWorkBuffer();
}

// The handle only has to be valid: the buffer is handed over without naming a converter, so it
// isn't bound to this movie. The same goes for its release.
void mwPlySetCnvFrmWorkBuffer(MWPLY* ply, void* buf, int32_t size) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_SetCnvFrmWorkBuffer(buf, size);
}

void mwPlyReleaseCnvFrmWorkBuffer(MWPLY* ply) {
    if (_mwsfsfxValid(ply, nullptr))
        SFX_ReleaseCnvFrmWorkBuffer();
}

// A short buffer draws a warning but is still used; _mwsftagRead then cuts the tags to its size.
// The memory remains the caller's and must outlive its use here, because ply->tag_ptr points into
// it after a read. A null buf returns to keeping the tags in the joint.
void mwPlyAttachAddInfBuf(MWPLY* ply, void* buf, int32_t size) {
    if (!MWSFD_IsValidHn(ply))
        return;
    if (size < MWSFD_SIZE_AINF)
        MWSFSVM_Error("W2121001 mwPlyAttachAddInfBuf(): bufsize is short.");
    ply->ainf_usrbuf = static_cast<char*>(buf);
    ply->ainf_usrsize = size;
}

// Hands out a pointer to the tags themselves, in the caller's buffer or the joint, and not a copy.
// The next tag read may change what it points to. Without tags the result is null and 0.
void MWSFD_GetAinfAll(MWPLY* ply, const char** addr, int32_t* len) {
    const char* a = nullptr;
    int32_t l = 0;
    if (MWSFD_IsValidHn(ply) && ply->tag_ptr != nullptr) {
        a = ply->tag_ptr;
        l = ply->tag_len;
    }
    if (addr != nullptr)
        *addr = a;
    if (len != nullptr)
        *len = l;
}

// The converter's part of a block of tags.
static SJ_CHUNK _mwsftagFxPart(const char* tags, int32_t len) {
    // Null tags become an empty range, so a stale length is never searched.
    SJ_CHUNK all = {const_cast<char*>(tags), tags != nullptr ? len : 0};
    SJ_CHUNK fx;
    SJ_SearchTag(&all, "SFXINFS", "SFXINFE", &fx);
    return fx;
}

// Searches the tag block afresh on each call and returns the converter's part, which lies inside
// the block.
void MWSFD_GetAinfFx(MWPLY* ply, const char** addr, int32_t* len) {
    SJ_CHUNK fx = {nullptr, 0};
    if (MWSFD_IsValidHn(ply))
        fx = _mwsftagFxPart(ply->tag_ptr, ply->tag_len);
    if (addr != nullptr)
        *addr = fx.data;
    if (len != nullptr)
        *len = fx.len;
}

// The joint works on the handle's own memory, so ainf_buf must stay until MWSFTAG_DestroyAinfSj.
// Returns 0 when the joint could not be made.
int32_t MWSFTAG_CreateAinfSj(MWPLY* ply) {
    ply->ainf_sj = SJRBF_Create(ply->ainf_buf, ply->ainf_bsize, 0);
    return ply->ainf_sj != nullptr ? 1 : 0;
}

void MWSFTAG_DestroyAinfSj(MWPLY* ply) {
    if (ply->ainf_sj != nullptr)
        ply->ainf_sj->vtbl->Destroy(ply->ainf_sj);
    // Null is how the rest of the code recognises a handle without tag support, and it makes a
    // second call harmless.
    ply->ainf_sj = nullptr;
}

int32_t MWSFTAG_SetAinfSj(MWPLY* ply) {
    // Having nothing to attach counts as success: no joint, no core, or a plain video stream. A 0
    // therefore means that the core refused the joint.
    if (ply->ainf_sj == nullptr || ply->sfd == nullptr || MWSFCRE_IsVideoEs(ply->cprm.stream_kind))
        return 1;
    return SFD_SetUsrSj(ply->sfd, MWSFTAG_USR_CH, ply->ainf_sj, nullptr) == 0 ? 1 : 0;
}

void MWSFTAG_ResetAinfSj(MWPLY* ply) {
    if (ply->ainf_sj != nullptr)
        ply->ainf_sj->vtbl->Reset(ply->ainf_sj);
}

// Hands all held data back as free room and then resets the joint, so that new data starts at the
// beginning of the buffer. _mwsftagRead depends on that, since it searches from the buffer's
// start.
void MWSFTAG_ClearUsrSj(MWPLY* ply) {
    SJ_HANDLE sj = ply->ainf_sj;
    if (sj == nullptr)
        return;
    const int32_t n = sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    if (n > 0) {
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_DATA, n, &ck);
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
    }
    sj->vtbl->Reset(sj);
}

// Clearing tag_taken lets MWSFTAG_SetTagInf read the tags again for the next playback. The old
// pointer is dropped with it, so tags of an earlier stream aren't handed out.
void MWSFTAG_InitTagInf(MWPLY* ply) {
    ply->tag_file = -1;
    ply->tag_taken = 0;
    ply->tag_ptr = nullptr;
    ply->tag_len = 0;
}

int32_t MWSFTAG_IsUseAinfSj(MWPLY* ply) {
    return ply->ainf_sj != nullptr ? 1 : 0;
}

// Finds the stream's tag block among the data the joint holds.
static void _mwsftagRead(MWPLY* ply) {
    SJ_HANDLE sj = ply->ainf_sj;
    const int32_t n = sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    ply->tag_ptr = nullptr;
    ply->tag_len = 0;
    if (n <= 0)
        return;
    // Looks at the bytes in place without taking them from the joint. The length is held to the
    // buffer size, so the search can't run past its end.
    SJ_CHUNK all = {SJRBF_GetBufPtr(sj), n < ply->ainf_bsize ? n : ply->ainf_bsize};
    SJ_CHUNK block;
    if (SJ_SearchTag(&all, kTagOpen, kTagClose, &block) == nullptr)
        return;
    // With a caller's buffer the block is copied, cut to the buffer's size: 3000 bytes into 2048
    // keep the first 2048. The joint is emptied after the copy, never before it, and can then
    // collect further tags.
    if (ply->ainf_usrbuf != nullptr) {
        const int32_t len = block.len < ply->ainf_usrsize ? block.len : ply->ainf_usrsize;
        memcpy(ply->ainf_usrbuf, block.data, (size_t)(len > 0 ? len : 0));
        ply->tag_ptr = ply->ainf_usrbuf;
        ply->tag_len = len > 0 ? len : 0;
        MWSFTAG_ClearUsrSj(ply);
    } else {
        // Without a caller's buffer tag_ptr points into the joint itself. The core is therefore
        // detached from the joint, or later data could overwrite the tags while they are in use.
        ply->tag_ptr = block.data;
        ply->tag_len = block.len;
        if (ply->sfd != nullptr)
            SFD_SetUsrSj(ply->sfd, MWSFTAG_USR_CH, nullptr, nullptr);
    }
}

void MWSFTAG_TrimAinfSj(MWPLY* ply) {
    SJ_HANDLE sj = ply->ainf_sj;
    // Without a caller's buffer the tags, once read, stay in the joint.
    if (sj == nullptr || ply->sfd == nullptr || (ply->tag_ptr != nullptr && ply->ainf_usrbuf == nullptr))
        return;
    // No private packet is longer than a pack.
    const int32_t room = ply->sfd->cp.pack_size > 2048 ? ply->sfd->cp.pack_size : 2048;
    // Acts only when the next packet might not fit. With a 4096-byte buffer holding 3000 bytes,
    // 1096 are free, which is less than 2048, so trimming goes ahead.
    if (sj->vtbl->GetNumData(sj, SJ_LIN_FREE) >= room)
        return;
    const int32_t n = sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    SJ_CHUNK all = {SJRBF_GetBufPtr(sj), n < ply->ainf_bsize ? n : ply->ainf_bsize};
    SJ_CHUNK block;
    const char* tag = all.len > 0 ? SJ_SearchTag(&all, kTagOpen, kTagClose, &block) : nullptr;
    // Keeps everything up to the end of the first complete block: a block at offset 100 with 600
    // bytes gives 700. Without a complete block the value is 0 and all the data is dropped.
    const int32_t keep = tag != nullptr ? (int32_t)(block.data + block.len - all.data) : 0;
    // Nothing lies behind the block, so trimming would win no room.
    if (keep >= all.len)
        return;
    MWSFSVM_Error("W2121002 MWSFTAG: additional information does not fit its buffer; skipped.");
    // The joint's data starts at its buffer (it is emptied at every start and
    // tag read), so the kept part stays where it is.
    MWSFTAG_ClearUsrSj(ply);
    if (keep > 0) {
        // Takes the kept length from the free side and puts it back as data. This marks the bytes
        // as held again without copying them.
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, keep, &ck);
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
    }
}

void MWSFTAG_UpdateTagInf(MWPLY* ply) {
    if (ply->ainf_sj != nullptr) {
        _mwsftagRead(ply);
        // Set even when no block was found, so MWSFTAG_SetTagInf doesn't search again until
        // MWSFTAG_InitTagInf clears it.
        ply->tag_taken = 1;
    }
    if (ply->sfx == nullptr)
        return;
    // Runs without a joint as well, so the converter is given whatever the handle holds now and
    // doesn't keep the tags of an earlier stream.
    SJ_CHUNK fx = _mwsftagFxPart(ply->tag_ptr, ply->tag_len);
    SFX_SetTagInf(ply->sfx, fx.data, fx.len);
}

// Reads the tags at most once per MWSFTAG_InitTagInf, so repeated calls cost nothing.
// MWSFTAG_UpdateTagInf is the way to force a new read.
void MWSFTAG_SetTagInf(MWPLY* ply) {
    if (ply->ainf_sj != nullptr && ply->tag_taken == 0)
        MWSFTAG_UpdateTagInf(ply);
}
