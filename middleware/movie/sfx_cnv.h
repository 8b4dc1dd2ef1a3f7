// Frame converter: turns one decoded movie frame into pixels in a caller's
// buffer through a named pixel routine, choosing, building or reusing the
// conversion table the frame's composition mode needs.
#pragma once
#include <cstdint>

#include "middleware/movie/cft_8888_combination.h"

// Ties together a handle that keeps settings, a frame record passed with each conversion, and the
// calls that read both. Settings such as composition mode, output pitch and table pointers stay on
// the handle until something changes them. Six table slots sit there beside one pattern number,
// which becomes 100 when the caller installs a table of its own. The depth conversions check the
// handle and the frame first, then ask SFX_MakeTable for a numbered pattern.
enum {
    SFX_COMPO_AUTO = 0,
    SFX_COMPO_OPAQ = 17,
    SFX_COMPO_ALPHFULL = 33,
    SFX_COMPO_ALPHLUMI = 49,
    SFX_COMPO_ALPH3 = 65,
    SFX_COMPO_ALPH3110 = 81,
    SFX_COMPO_ALPH3211 = 97,
    SFX_COMPO_Z = 257,
    SFX_COMPO_COLADJ = 4097,
};
// SFX_MAX_HN sizes the alpha pool and the depth pool alike, so a ninth live handle of either kind
// is refused with null. SFX_TBL_SLOTS limits slot numbers to 0 through 5.
enum { SFX_WORK_SIZE = 8223, SFX_MAX_HN = 8, SFX_TBL_SLOTS = 6, SFX_TBLPTN_USER = 100 };

struct SfxPlane {
    uint8_t* addr;
    int32_t pitch;
    int32_t rows;
    int32_t spare;
};

// Frame information the movie interface fills for each conversion.
struct SfxFrmInf {
    // The depth conversions accept 2 and 3 and report any other value as an error.
    int32_t frmfmt;       // 1 or 2: one plane; 3: Y, Cb, Cr 4:2:0
    SfxPlane pln[3];
    int32_t width;
    int32_t height;
    // The depth lookup treats a negative number as frame 0.
    int32_t frmno;        // selects the frame's depth range in a Z movie
    int32_t coladj;       // 1 when the frame's colours were adjusted
    int32_t fxtype;       // 17 when the file says nothing
};

struct SfxHn_;
typedef SfxHn_* SFX_HN;
struct SfxzHn_;
typedef SfxzHn_* SFXZ_HN;

typedef void (*SfxErrFn)(void* obj, const char* msg);
typedef void (*SfxMakeColAdjFn)(CftCnvTbl* tbl, const void* frm_inf, int32_t pattern);
typedef void (*SfxMakeLumiFn)(int32_t inverse, int32_t low, int32_t high, CftCnvTbl* tbl);
typedef void (*SfxMakeAlp3Fn)(CftCnvTbl* tbl, int32_t a, int32_t b, int32_t c);

void SFX_Init(void);
void SFX_Finish(void);
void SFX_SetErrFn(SfxErrFn fn, void* obj);
void SFX_SetCcirFx(int32_t flag);
int32_t SFX_GetCcirFx(void);
void SFX_SetForceSplitField(int32_t value);
int32_t SFX_GetForceSplitField(void);
void SFX_SetHighSpeedConversion(int32_t flag);
int32_t SFXINF_GetStmInf(void);
const char* sfx_GetVersionStr(void);
void SFX_SetCnvFrmWorkBuffer(void* work, int32_t size);
void SFX_ReleaseCnvFrmWorkBuffer(void);
int32_t SFX_CalcCnvFrmWorkBuffer(void);
// Counts the message and passes it to the error callback.
void SFXLIB_Error(SFX_HN hn, const SfxFrmInf* frm, const char* msg);

SFX_HN SFX_Create(void* work, int32_t size);
void SFX_Destroy(SFX_HN hn);
SFXZ_HN SFX_GetZHn(SFX_HN hn);

// The stored mode can change without this call: a depth conversion that finds SFX_COMPO_AUTO
// replaces it with SFX_COMPO_OPAQ, and SFX_GetCompoMode then returns 17.
void SFX_SetCompoMode(SFX_HN hn, int32_t mode);
int32_t SFX_GetCompoMode(SFX_HN hn);
// Set both values before a depth conversion, which reports an error for each one that is still
// zero.
void SFX_SetOutBufSize(SFX_HN hn, int32_t pitch, int32_t height);
void SFX_GetOutBufSize(SFX_HN hn, int32_t* pitch, int32_t* height);
void SFX_SetUnitWidth(SFX_HN hn, int32_t width);
// Keeps the pointer without copying the table, so the memory must outlive its use by the handle.
// SFX_MakeTblZ16 and SFX_MakeTblZ32 write into slot 0, which must then offer SFXZ_TBL_BYTES bytes.
void SFX_SetCnvTable(SFX_HN hn, int32_t slot, void* table);
void* SFX_GetCnvTable(SFX_HN hn, int32_t slot);
void SFXSET_SetTblPtn(SFX_HN hn, int32_t pattern);
int32_t SFXSET_GetTblPtn(SFX_HN hn);
void SFX_SetOutZscale(SFX_HN hn, int32_t scale);
int32_t SFX_GetOutZscale(SFX_HN hn);
void SFX_SetOutZoffset(SFX_HN hn, int32_t offset);
int32_t SFX_GetOutZoffset(SFX_HN hn);
void SFX_SetSplitField(SFX_HN hn, int32_t value);
int32_t SFX_GetSplitField(SFX_HN hn);
void SFX_SetProgOut(SFX_HN hn, int32_t value);
int32_t SFX_GetProgOut(SFX_HN hn);
void SFX_SetCnvBottomUp(SFX_HN hn, int32_t flag);
int32_t SFX_GetCnvBottomUp(SFX_HN hn);
void SFX_SetCnvFrmCbFunc(SFX_HN hn, CftCnvFn fn);
void SFX_SetCopyAlphaCbFunc(SFX_HN hn, CftCnvFn fn);
void SFX_SetMakeColAdjTableCbFunc(SFX_HN hn, SfxMakeColAdjFn fn);
void SFX_SetMakeLumiTableCbFunc(SFX_HN hn, SfxMakeLumiFn fn);
// Fills the make_3211 entry of the alpha record; the 3110 builder has its own setter.
void SFX_SetMakeAlp3TableCbFunc(SFX_HN hn, SfxMakeAlp3Fn fn);
void SFX_SetMakeAlp3110TableCbFunc(SFX_HN hn, SfxMakeAlp3Fn fn);
void SFX_SetALumiPrm(SFX_HN hn, int32_t lower, int32_t upper, int32_t kind);
void SFX_GetALumiPrm(SFX_HN hn, int32_t* lower, int32_t* upper, int32_t* kind);
// Each value is kept as one byte, so pass 0 to 255.
void SFX_SetAlp3Prm(SFX_HN hn, int32_t zero, int32_t half, int32_t full);
void SFX_GetAlp3Prm(SFX_HN hn, int32_t* zero, int32_t* half, int32_t* full);
// The flag starts at 1 on a new alpha record and is raised again by SFX_SetALumiPrm.
int32_t SFX_IsNeedUpdateLumiTbl(SFX_HN hn);

void SFX_SetTagInf(SFX_HN hn, const char* data, int32_t len);
void SFX_GetTagInf(SFX_HN hn, const char** data, int32_t* len);

void SFX_Make1PlaneCftDstBuf(SFX_HN hn, SfxFrmInf* frm, uint8_t* out, CftDstBuf* dst, int32_t x, int32_t y, int32_t w, int32_t h);
void SFX_SetClipping(SFX_HN hn, SfxFrmInf* frm, int32_t x, int32_t y, int32_t w, int32_t h);
void SFX_ShiftYccPtrByPix(SfxFrmInf* frm, int32_t x, int32_t y);
void SFX_ShiftYccPtrByLine(SfxFrmInf* frm, int32_t lines);
void SFX_SetMaxRowToYccPln(SfxFrmInf* frm, int32_t rows);
void SFX_SetBottomUpDstBuf(CftDstBuf* dst);
void SFX_SetBottomUpPlnBuf(CftPlane* pln);
void SFX_SetBottomUpYcc422Pix2(CftPlane* pln);
void SFX_CnvFrmByCbFunc(SFX_HN hn, SfxFrmInf* frm, CftDstBuf* dst);
// The depth conversions pass pattern 11 for a 16-bit, three-plane frame and 13 for 32 bits.
void SFX_MakeTable(SFX_HN hn, const SfxFrmInf* frm, int32_t pattern);
int32_t SFX_DecideTableAlph3(SFX_HN hn, const SfxFrmInf* frm);
void SFXCNV_MakeCcirFromY(uint8_t* table);
// 1 for the modes that convert only the upper half (33, 257).
int32_t SFXCNV_IsCnvUpHalf(SFX_HN hn, int32_t mode);
