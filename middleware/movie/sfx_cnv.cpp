// Frame converter library, handles, tables and the conversion itself.
#include <cstdint>
#include <cstring>

#include "middleware/kdx/sj.h"
#include "middleware/movie/sfx_local.h"
#include "middleware/movie/sfx_zmv.h"
#include "middleware/movie/sud.h"

namespace {
// Converts movie frames into caller-supplied pixel buffers through callbacks stored on handles
// from a fixed pool. SFX_Init must come first, since it sets the pool limit and starts the
// sub-libraries; SFX_Create then takes a free slot and attaches the caller's work memory.
// SFX_CnvFrmByCbFunc picks a table pattern from the handle's compo, SFX_MakeTable builds or reuses
// that table in the work memory, and _sfxConvert describes the planes and runs the callback. The
// pool, the error handler and the ccir flag are shared by all handles in sfx_libwork.
struct SfxLibWork {
    int32_t nhn;
    int32_t maxhn;
    SfxErrFn errfn;
    void* errobj;
    int32_t nerr;
    int32_t ccir;
    SfxHn_ hn[SFX_MAX_HN];
};
SfxLibWork sfx_libwork;
// Kept outside SfxLibWork because SFX_Init clears that struct and the count of nested calls must
// survive.
int32_t sfx_init_count = 0;
int32_t sfxcnv_forcesplit = 0;
const char sfx_ver_text[] = "SFX Ver.1.00 Build:" __DATE__ " " __TIME__;
const char* sfx_ver_str = nullptr;

// Describes the frame's planes without copying pixels, so src stays valid only as long as the
// frame memory. Formats 1 and 2 use one plane; format 3 uses three, with chroma at half the width.
// Any other format is reported and sets *ok to 0, and the caller must then not use src.
void _sfxMakeSrcBuf(SFX_HN hn, const SfxFrmInf* frm, CftSrcBuf* src, int32_t* ok)
{
    memset(src, 0, sizeof *src);
    *ok = 1;
    if (frm->frmfmt == 1 || frm->frmfmt == 2) {
        src->format = CFT_FMT_1PLANE;
        src->y = {frm->pln[0].addr, frm->width, frm->pln[0].rows, frm->pln[0].pitch};
    } else if (frm->frmfmt == 3) {
        src->format = CFT_FMT_3PLANE;
        src->y = {frm->pln[0].addr, frm->width, frm->pln[0].rows, frm->pln[0].pitch};
        src->cb = {frm->pln[1].addr, frm->width / 2, frm->pln[1].rows, frm->pln[1].pitch};
        src->cr = {frm->pln[2].addr, frm->width / 2, frm->pln[2].rows, frm->pln[2].pitch};
    } else {
        SFXLIB_Error(hn, frm, "E4111901: sfxcnv_MakeCftSrcBuf : frame format is invalid.");
        *ok = 0;
    }
}

void _sfxConvert(SFX_HN hn, const SfxFrmInf* frm, CftDstBuf* dst, int32_t with_table)
{
    CftSrcBuf src;
    int32_t ok;
    _sfxMakeSrcBuf(hn, frm, &src, &ok);
    if (!ok)
        return;
    CftTblPair pair = {with_table ? hn->tbl[0] : nullptr, hn->work};
    // This changes the caller's dst, not a copy. Flipping is its own inverse, so converting twice
    // with the same dst would turn the output the right way up again.
    if (hn->bottom_up == 1)
        SFX_SetBottomUpDstBuf(dst);
    if (hn->cnv_fn)
        hn->cnv_fn(&src, dst, &pair);
}

// Mode 33: the luminance of the lower half becomes the alpha of the output.
void _sfxCopyAlpha(SFX_HN hn, const SfxFrmInf* frm, const CftDstBuf* dst)
{
    if (frm->frmfmt <= 0 || frm->frmfmt > 3) {
        SFXLIB_Error(hn, frm, "E4011801: sfxcnv_ExecCopyAlphaByCbFunc : frame format is invalid.");
        return;
    }
    // One-plane frames and bottom-up output have no lower-half destination.
    if (frm->frmfmt != 3 || hn->bottom_up == 1)
        return;
    CftSrcBuf src;
    int32_t ok;
    _sfxMakeSrcBuf(hn, frm, &src, &ok);
    // Half of the luminance plane in bytes: 960 rows with a pitch of 640 give 307200, the start of
    // row 480.
    const int32_t half = (frm->pln[0].rows * frm->pln[0].pitch) / 2;
    src.y.addr += half;
    src.cb.addr += half / 2;
    src.cr.addr += half / 2;
    // A copy is taken so that the pitch set for the alpha pass does not reach the caller's dst.
    CftDstBuf adst = *dst;
    if (hn->out_pitch != 0) {
        adst.pitch = hn->out_pitch;
    } else {
        SFXLIB_Error(hn, frm, "E05070807: please set pitch by mwPlyFxSetOutBufPitchHeight().");
        adst.pitch = adst.width * 4;
    }
    // The table is the one SFX_CnvFrmByCbFunc had built as pattern 1 just before; with the ccir
    // flag off the callback gets none.
    CftTblPair pair = {sfx_libwork.ccir == 1 ? hn->tbl[0] : nullptr, hn->work};
    if (hn->copy_alpha_fn)
        hn->copy_alpha_fn(&src, &adst, &pair);
}

void _sfxInitHn(SFX_HN hn, void* work, int32_t size)
{
    memset(hn, 0, sizeof *hn);
    // The tables start at the first 32-byte boundary in the work memory, up to 31 bytes in, and
    // lie 1024 bytes apart. The memory stays the caller's and must outlive the handle.
    uint8_t* base = (uint8_t*)(((uintptr_t)work + 31) & ~(uintptr_t)31);
    for (int k = 0; k < 4; k++)
        hn->tbl[k] = base + 1024 * k;
    hn->work = work;
    hn->worksize = size;
    hn->zscale = 1;
    hn->split_field = -1;
    hn->used = 1;
}
} // namespace

void SFXLIB_Error(SFX_HN, const SfxFrmInf*, const char* msg)
{
    sfx_libwork.nerr++;
    if (sfx_libwork.errfn)
        sfx_libwork.errfn(sfx_libwork.errobj, msg);
}

// Calls nest: only the first one initialises, and each needs its own SFX_Finish. The clearing also
// drops the error handler and the ccir setting, so both have to be set after the first SFX_Init.
void SFX_Init(void)
{
    if (sfx_init_count++ > 0)
        return;
    sfx_ver_str = sfx_ver_text;
    memset(&sfx_libwork, 0, sizeof sfx_libwork);
    sfx_libwork.maxhn = SFX_MAX_HN;
    sfx_libwork.ccir = 1;
    CFT_Init();
    SUD_Init();
    SFXZ_Init();
    SFXA_Init();
    sfxcnv_forcesplit = 0;
}

void SFX_Finish(void)
{
    if (sfx_init_count <= 0)
        return;
    // Only the call that brings the count to zero shuts the sub-libraries down; surplus calls are
    // stopped by the test above.
    if (--sfx_init_count > 0)
        return;
    SFXZ_Finish();
    SFXA_Finish();
    SUD_Finish();
    CFT_Finish();
}

void SFX_SetErrFn(SfxErrFn fn, void* obj)
{
    sfx_libwork.errfn = fn;
    sfx_libwork.errobj = obj;
}

void SFX_SetCcirFx(int32_t flag) { sfx_libwork.ccir = flag; }
int32_t SFX_GetCcirFx(void) { return sfx_libwork.ccir; }
void SFX_SetForceSplitField(int32_t value) { sfxcnv_forcesplit = value; }
int32_t SFX_GetForceSplitField(void) { return sfxcnv_forcesplit; }
void SFX_SetHighSpeedConversion(int32_t flag) { CFT_OptimizeSpeed(flag); }
int32_t SFXINF_GetStmInf(void) { return SFX_COMPO_OPAQ; }
const char* sfx_GetVersionStr(void) { return sfx_ver_str; }
// Conversion needs no extra frame buffer here: the required size is 0, and setting or releasing
// one has no effect.
void SFX_SetCnvFrmWorkBuffer(void*, int32_t) {}
void SFX_ReleaseCnvFrmWorkBuffer(void) {}
int32_t SFX_CalcCnvFrmWorkBuffer(void) { return 0; }

// Returns null when no slot is free, without a report, and also before SFX_Init, when maxhn is
// still 0. Short work memory or a failing sub-handle is reported through the error handler as
// well.
SFX_HN SFX_Create(void* work, int32_t size)
{
    SFX_HN hn = nullptr;
    for (int32_t i = 0; i < sfx_libwork.maxhn && i < SFX_MAX_HN; i++)
        if (!sfx_libwork.hn[i].used) {
            hn = &sfx_libwork.hn[i];
            break;
        }
    if (hn == nullptr)
        return nullptr;
    if (work == nullptr || size < SFX_WORK_SIZE) {
        SFXLIB_Error(nullptr, nullptr, "E201194: sfx_InitHn: work size is short.");
        return nullptr;
    }
    // This marks the slot as used, so each failure below has to clear the mark again and release
    // what was already created, or the slot would be lost.
    _sfxInitHn(hn, work, size);
    hn->zhn = SFXZ_Create();
    if (hn->zhn == nullptr) {
        SFXLIB_Error(hn, nullptr, "E201281: SfxZHn: can't create.");
        hn->used = 0;
        return nullptr;
    }
    hn->ahn = SFXA_Create();
    if (hn->ahn == nullptr) {
        SFXLIB_Error(hn, nullptr, "E202011: SfxAHn: can't create.");
        SFXZ_Destroy(hn->zhn);
        hn->used = 0;
        return nullptr;
    }
    sfx_libwork.nhn++;
    return hn;
}

void SFX_Destroy(SFX_HN hn)
{
    if (hn == nullptr || !hn->used)
        return;
    hn->used = 0;
    SFXZ_Destroy(hn->zhn);
    SFXA_Destroy(hn->ahn);
    hn->zhn = nullptr;
    hn->ahn = nullptr;
    sfx_libwork.nhn--;
}

SFXZ_HN SFX_GetZHn(SFX_HN hn) { return hn->zhn; }

// Only the pointer is stored, so data must stay valid for as long as SFX_GetTagInf may hand it
// out. The part found under the SFXINFE tag goes on to the Z handle; null data is searched as an
// empty chunk.
void SFX_SetTagInf(SFX_HN hn, const char* data, int32_t len)
{
    hn->tag_set = 1;
    hn->tag_addr = data;
    hn->tag_len = len;
    SJ_CHUNK ck = {const_cast<char*>(data), data ? len : 0};
    SJ_CHUNK content;
    SJ_SearchTag(&ck, "SFXZ", "SFXINFE", &content);
    SFXZ_SetTagInf(hn->zhn, content.data, content.len);
}

void SFX_GetTagInf(SFX_HN hn, const char** data, int32_t* len)
{
    *data = hn->tag_set ? hn->tag_addr : nullptr;
    *len = hn->tag_set ? hn->tag_len : 0;
}

void SFX_ShiftYccPtrByPix(SfxFrmInf* frm, int32_t x, int32_t y)
{
    // Positions are rounded to even numbers because one chroma sample covers two pixels each way.
    // With x = 5 and y = 17 the luminance moves by 4 pixels and 16 rows, the chroma by 2 and 8.
    x = x / 2 * 2;
    y = y / 2 * 2;
    frm->pln[0].addr += y * frm->pln[0].pitch + x;
    frm->pln[0].rows -= y;
    for (int k = 1; k < 3; k++) {
        frm->pln[k].addr += (y / 2) * frm->pln[k].pitch + x / 2;
        frm->pln[k].rows -= y / 2;
    }
}

void SFX_ShiftYccPtrByLine(SfxFrmInf* frm, int32_t lines)
{
    SFX_ShiftYccPtrByPix(frm, 0, lines);
}

// Rounds down to an even count so that chroma gets exactly half: 481 becomes 480 and 240.
void SFX_SetMaxRowToYccPln(SfxFrmInf* frm, int32_t rows)
{
    rows = rows / 2 * 2;
    frm->pln[0].rows = rows;
    frm->pln[1].rows = frm->pln[2].rows = rows / 2;
}

// Width and height are taken as given, while the start is rounded to even pixels. The plane row
// counts shrink by the rows skipped but are not limited to h.
void SFX_SetClipping(SFX_HN, SfxFrmInf* frm, int32_t x, int32_t y, int32_t w, int32_t h)
{
    frm->width = w;
    frm->height = h;
    SFX_ShiftYccPtrByPix(frm, x, y);
}

// Points at the last row and walks upwards: with pitch 2560 and height 480 the address moves by
// 2560 x 479 and the pitch becomes -2560. The height must be final before this call.
void SFX_SetBottomUpDstBuf(CftDstBuf* dst)
{
    dst->addr += dst->pitch * (dst->height - 1);
    dst->pitch = -dst->pitch;
}

void SFX_SetBottomUpPlnBuf(CftPlane* pln)
{
    pln->addr += pln->pitch * (pln->height - 1);
    pln->pitch = -pln->pitch;
}

void SFX_SetBottomUpYcc422Pix2(CftPlane* pln)
{
    SFX_SetBottomUpPlnBuf(pln);
}

// Answers 1 for the modes whose picture fills only the upper half of the frame. An unknown mode is
// reported and treated as a full frame.
int32_t SFXCNV_IsCnvUpHalf(SFX_HN hn, int32_t mode)
{
    switch (mode) {
    case 33:
    case 257:
        return 1;
    case 17: case 49: case 65: case 81: case 97: case 113: case 241: case 273: case 4097:
        return 0;
    default:
        SFXLIB_Error(hn, nullptr, "E201312: sfxcnv_IsCnvUpHalf : compo is invalid.");
        return 0;
    }
}

void SFX_Make1PlaneCftDstBuf(SFX_HN hn, SfxFrmInf* frm, uint8_t* out, CftDstBuf* dst, int32_t x, int32_t y, int32_t w, int32_t h)
{
    SFX_SetClipping(hn, frm, x, y, w, h);
    dst->format = 1;
    dst->addr = out;
    dst->width = frm->width;
    dst->height = frm->height;
    // In these two modes the output has half the frame's height, so the clipped height is halved
    // after it is copied from the frame.
    if (hn->compo == SFX_COMPO_ALPHFULL || hn->compo == SFX_COMPO_Z)
        dst->height /= 2;
    dst->pitch = hn->out_pitch;
    if (dst->pitch == 0) {
        SFXLIB_Error(hn, frm, "E05070809: please set pitch by mwPlyFxSetOutBufPitchHeight().");
        dst->pitch = frm->width;
    }
}

// Stretches the luminance range 16 to 235 to 0 to 255 and clamps what lies outside. For example
// 126 gives 110 x 1.164 + 0.5 = 128.54, stored as 128, and 235 gives 255.
void SFXCNV_MakeCcirFromY(uint8_t* table)
{
    for (int i = 0; i < 256; i++) {
        if (i < 16)
            table[i] = 0;
        else if (i > 235)
            table[i] = 255;
        else
            table[i] = (uint8_t)(int32_t)((float)(i - 16) * 1.164f + 0.5f);
    }
}

int32_t SFX_DecideTableAlph3(SFX_HN hn, const SfxFrmInf* frm)
{
    if (hn->compo == SFX_COMPO_ALPH3110)
        return 4;
    if (hn->compo == SFX_COMPO_ALPH3211)
        return 5;
    // The handle leaves the choice open, so the frame's own fxtype decides; anything but the 3110
    // type uses pattern 5.
    return frm->fxtype == SFX_COMPO_ALPH3110 ? 4 : 5;
}

void SFX_MakeTable(SFX_HN hn, const SfxFrmInf* frm, int32_t pattern)
{
    // A table supplied by the user is never overwritten, whatever pattern is asked for.
    if (hn->tblptn == SFX_TBLPTN_USER)
        return;
    // Reuses the table when the pattern has not changed. Pattern 2 is rebuilt once its limits are
    // marked as changed, and patterns 11 and 13 are rebuilt on each call because they depend on
    // the frame number.
    if (pattern == hn->tblptn) {
        if (pattern == 1 || pattern == 4 || pattern == 5 || pattern == 21)
            return;
        if (pattern == 2 && hn->ahn->need_update != 1)
            return;
    }
    CftCnvTbl* tbl = (CftCnvTbl*)hn->tbl[0];
    SfxaHn* a = hn->ahn;
    switch (pattern) {
    case 1:
        SFXCNV_MakeCcirFromY((uint8_t*)tbl);
        break;
    case 2:
        if (a->make_lumi)
            a->make_lumi(a->kind, a->lower, a->upper, tbl);
        a->need_update = 0;
        break;
    case 4:
        if (a->make_3110)
            a->make_3110(tbl, a->zero, a->half, a->full);
        break;
    case 5:
        if (a->make_3211)
            a->make_3211(tbl, a->zero, a->half, a->full);
        break;
    case 11:
    case 13:
        SFXZ_MakeCnvZTbl(hn->zhn, frm ? frm->frmno : 0, tbl);
        break;
    case 21:
        if (hn->make_coladj)
            hn->make_coladj(tbl, frm, 21);
        break;
    default:
        SFXLIB_Error(hn, frm, "E201311: sfxcnv_MakeTable : compo is not support.");
        return;
    }
    // Recorded only after a supported pattern, so an unknown one leaves the previous table in
    // force.
    hn->tblptn = pattern;
}

void SFX_CnvFrmByCbFunc(SFX_HN hn, SfxFrmInf* frm, CftDstBuf* dst)
{
    // The automatic mode is settled here for good: the handle itself is changed, so later frames
    // are opaque too.
    if (hn->compo == SFX_COMPO_AUTO)
        hn->compo = SFX_COMPO_OPAQ;
    int32_t pattern = 0;
    switch (hn->compo) {
    case SFX_COMPO_OPAQ:
        pattern = frm->coladj == 1 ? 21 : 0;
        break;
    case SFX_COMPO_Z:
        break;
    case SFX_COMPO_ALPHFULL:
        // The table must be ready before the alpha pass. The colour pass runs first and without a
        // table; the alpha pass then works on the same output.
        SFX_MakeTable(hn, frm, 1);
        _sfxConvert(hn, frm, dst, 0);
        _sfxCopyAlpha(hn, frm, dst);
        return;
    case SFX_COMPO_ALPHLUMI:
        pattern = 2;
        break;
    case SFX_COMPO_ALPH3:
    case SFX_COMPO_ALPH3110:
    case SFX_COMPO_ALPH3211:
        pattern = SFX_DecideTableAlph3(hn, frm);
        break;
    case SFX_COMPO_COLADJ:
        pattern = 21;
        break;
    default:
        SFXLIB_Error(hn, frm, "E4111902: sfxcnv_ChkCompoByCbFunc : compo is not support.");
        return;
    }
    if (pattern != 0)
        SFX_MakeTable(hn, frm, pattern);
    // Pattern 0 means no table, as for Z mode and for opaque frames without colour adjustment.
    _sfxConvert(hn, frm, dst, pattern != 0);
}
