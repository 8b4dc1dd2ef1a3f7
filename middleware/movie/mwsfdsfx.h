// Frame conversion bridge of a movie handle: the converter's frame
// information built from a frame record, the composition mode, the RGBA,
// callback and depth conversions, the converter settings, the additional
// information (tags) the stream carries, and the colour flags of a file.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/sfx_cnv.h"
#include "middleware/movie/sfx_zmv.h"

// The frame information given to the converter: the record it reads, then the
// picture detail filled for callers' use.
struct MwsfdSfxInf {
    SfxFrmInf sfx;
    const char* tag;
    int32_t taglen;
    int32_t reserved[2];
    int32_t pstruct;    // 1, 2 or 3
    int32_t chroma;     // 1, 2 or 3
    uint8_t atr[3];     // attribute bytes 85 to 87
    int32_t chromapos[2];
    const char* sud;
    int32_t sudlen;
};

void MWSFSFX_Init(void);
void MWSFSFX_Finish(void);
// Fills info from frm and the handle's picture detail and gives the converter
// the composition mode in effect for the frame.
void MWSFSFX_CnvFrmInfToSfx(MWPLY* ply, const MwsfdFrmObj* frm, MwsfdSfxInf* info);

void mwPlyFxCnvFrmRgba8888(MWPLY* ply, const MwsfdFrmObj* frm, void* dst);
void mwPlyFxCnvFrmClipRgba8888(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, int32_t x, int32_t y, int32_t w,
                               int32_t h);
void mwPlyFxCnvFrmByCbFunc(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, CftCnvFn fn);
void mwPlyFxCnvFrmByClipCbFunc(MWPLY* ply, const MwsfdFrmObj* frm, void* dst, CftCnvFn fn, int32_t x, int32_t y,
                               int32_t w, int32_t h);
void mwPlyFxCnvFrmZ16(MWPLY* ply, const MwsfdFrmObj* frm, void* dst);
void mwPlyFxCnvFrmZ32(MWPLY* ply, const MwsfdFrmObj* frm, void* dst);
void MWSFD_MakeTblZ16(MWPLY* ply, const MwsfdFrmObj* frm);
void MWSFD_MakeTblZ32(MWPLY* ply, const MwsfdFrmObj* frm);
void MWSFD_GetZfrmRange(MWPLY* ply, const MwsfdFrmObj* frm, int32_t* znear, int32_t* zfar);

void mwPlyFxSetCompoMode(MWPLY* ply, int32_t mode);
int32_t mwPlyFxGetCompoMode(MWPLY* ply);
void mwPlyFxSetOutBufPitchHeight(MWPLY* ply, int32_t pitch, int32_t height);
void mwPlyFxSetOutBufSize(MWPLY* ply, int32_t pitch, int32_t height);
void mwPlyFxGetOutBufPitchHeight(MWPLY* ply, int32_t* pitch, int32_t* height);
void mwPlyFxGetOutBufSize(MWPLY* ply, int32_t* pitch, int32_t* height);
void mwPlyFxSetOutZscale(MWPLY* ply, int32_t v);
int32_t mwPlyFxGetOutZscale(MWPLY* ply);
void mwPlyFxSetOutZoffset(MWPLY* ply, int32_t v);
int32_t mwPlyFxGetOutZoffset(MWPLY* ply);
void mwPlyFxSetZclip(MWPLY* ply, float znear, float zfar);
void mwPlyFxGetZclip(MWPLY* ply, float* znear, float* zfar);
void mwPlyFxSetLumiPrm(MWPLY* ply, int32_t lower, int32_t upper, int32_t sw);
void mwPlyFxGetLumiPrm(MWPLY* ply, int32_t* lower, int32_t* upper, int32_t* sw);
void mwPlyFxSetAlp3Prm(MWPLY* ply, int32_t zero, int32_t half, int32_t full);
void mwPlyFxGetAlp3Prm(MWPLY* ply, int32_t* zero, int32_t* half, int32_t* full);
void mwPlySetCnvBottomUp(MWPLY* ply, int32_t sw);
int32_t mwPlyGetCnvBottomUp(MWPLY* ply);
void mwPlySetHighSpeedConversion(int32_t v);
void MWSFD_SetSplitField(MWPLY* ply, int32_t v);
int32_t MWSFD_GetSplitField(MWPLY* ply);
void MWSFD_SetProgOut(MWPLY* ply, int32_t v);
int32_t MWSFD_GetProgOut(MWPLY* ply);
void MWSFD_SetCcirFx(int32_t v);
int32_t MWSFD_GetCcirFx(void);
void MWSFD_SetSfxCnvTbl(MWPLY* ply, int32_t n, void* tbl);
void* MWSFD_GetSfxCnvTbl(MWPLY* ply, int32_t n);
void mwPlyFxSetCbFnMakeZTbl(MWPLY* ply, SfxzMakeZTblFn fn);
void mwPlyFxSetCopyAlphaCbFunc(MWPLY* ply, CftCnvFn fn);
void mwPlyFxSetMakeLumiTableCbFunc(MWPLY* ply, SfxMakeLumiFn fn);
void mwPlyFxSetMakeAlp3TableCbFunc(MWPLY* ply, SfxMakeAlp3Fn fn);
void mwPlyFxSetMakeAlp3110TableCbFunc(MWPLY* ply, SfxMakeAlp3Fn fn);
void mwPlyFxSetMakeColAdjTableCbFunc(MWPLY* ply, SfxMakeColAdjFn fn);
int32_t mwPlyCalcCnvFrmWorkSize(int32_t a, int32_t b, int32_t c);
void mwPlySetCnvFrmWorkBuffer(MWPLY* ply, void* buf, int32_t size);
void mwPlyReleaseCnvFrmWorkBuffer(MWPLY* ply);

// Tags: found tags are copied into the caller's buffer when one is attached.
void mwPlyAttachAddInfBuf(MWPLY* ply, void* buf, int32_t size);
void MWSFD_GetAinfAll(MWPLY* ply, const char** addr, int32_t* len);
void MWSFD_GetAinfFx(MWPLY* ply, const char** addr, int32_t* len);
int32_t MWSFTAG_CreateAinfSj(MWPLY* ply);
void MWSFTAG_DestroyAinfSj(MWPLY* ply);
// Connects the additional-information joint to the core; 0 when refused.
int32_t MWSFTAG_SetAinfSj(MWPLY* ply);
void MWSFTAG_ResetAinfSj(MWPLY* ply);
// Takes everything out of the joint as free space and empties it.
void MWSFTAG_ClearUsrSj(MWPLY* ply);
void MWSFTAG_InitTagInf(MWPLY* ply);
// Reads the tags of the joint and gives the converter its part of them.
void MWSFTAG_UpdateTagInf(MWPLY* ply);
// The same, only while the tags have not been taken since the start.
void MWSFTAG_SetTagInf(MWPLY* ply);
int32_t MWSFTAG_IsUseAinfSj(MWPLY* ply);
// Keeps the connected joint able to take the next private packet: when it
// is nearly full, what follows the first tag block is dropped with a warning
// (only the tag block is ever read), so the stream does not stall.
void MWSFTAG_TrimAinfSj(MWPLY* ply);

int32_t MWSFD_IsColAdjFile(MWPLY* ply, int32_t file);
int32_t MWSFD_IsColHsyuvFile(MWPLY* ply, int32_t file);
int32_t MWSFD_IsColAdjFrame(MWPLY* ply, const MwsfdFrmObj* frm);
// The effect type of a file of the stream, 17 when its header is not known.
int32_t MWSFD_GetFxType(MWPLY* ply, int32_t file);
