// Depth (Z) movie support: the depth handle, its tags, the Z clip, the
// per-frame depth range and the luminance-to-depth tables.
#pragma once
#include <cstdint>

#include "middleware/movie/sfx_cnv.h"

typedef int32_t (*SfxzMakeZTblFn)(const uint32_t* depth, float znear, float zfar, void* table);
typedef void (*SfxzMakeZPalFn)(void* obj);

void SFXZ_GetTagInf(SFXZ_HN zhn, const char** data, int32_t* len);
void SFXZ_GetZfrmRange(SFXZ_HN zhn, int32_t frmno, uint32_t* znear, uint32_t* zfar);
void SFX_GetZfrmRange(SFX_HN hn, const SfxFrmInf* frm, uint32_t* znear, uint32_t* zfar);
void SFXZ_SetZclip(SFXZ_HN zhn, float znear, float zfar);
void SFXZ_GetZclip(SFXZ_HN zhn, float* znear, float* zfar);
int32_t SFXZ_IsSetZclip(SFXZ_HN zhn);
void SFXZ_SetZbufType(int32_t type);
int32_t SFXZ_GetZbufType(void);
// Table: 256 depth entries (16- or 32-bit by the depth bits) at its start; the
// rest of its 3328 bytes holds working maps. Returns the callback's result or 1.
int32_t SFXZ_MakeCnvZTbl(SFXZ_HN zhn, int32_t frmno, void* table);
enum { SFXZ_TBL_BYTES = 3328 };

void SFX_SetCbFnMakeZTbl(SFX_HN hn, SfxzMakeZTblFn fn);
void SFX_SetCbFnMakeZTexPallet(SFX_HN hn, SfxzMakeZPalFn fn);
void SFX_SetZclip(SFX_HN hn, float znear, float zfar);
void SFX_GetZclip(SFX_HN hn, float* znear, float* zfar);
void SFX_SetZbit(SFX_HN hn, int32_t bits);
int32_t SFX_GetZbit(SFX_HN hn);
void SFX_CnvFrmZ16(SFX_HN hn, SfxFrmInf* frm, uint8_t* out);
void SFX_CnvFrmZ24(SFX_HN hn, SfxFrmInf* frm, uint8_t* out);
void SFX_CnvFrmZ32(SFX_HN hn, SfxFrmInf* frm, uint8_t* out);
void SFX_MakeTblZ16(SFX_HN hn, const SfxFrmInf* frm);
void SFX_MakeTblZ32(SFX_HN hn, const SfxFrmInf* frm);
