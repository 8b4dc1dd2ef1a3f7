// Frame converter settings and the alpha handles.
#include "middleware/movie/sfx_local.h"

namespace {
// A fixed pool of alpha records, so creating one allocates no memory. The used flag in each slot
// decides whether it is free; nhn only counts the live ones. Before SFXA_Init runs, maxhn is zero
// and SFXA_Create finds no slot.
struct SfxaWork {
    int32_t nhn;
    int32_t maxhn;
    SfxaHn hn[SFX_MAX_HN];
};
SfxaWork sfxa_work;
} // namespace

void SFXA_Init(void)
{
    // Clears every slot, so alpha records handed out earlier become free and must not be used
    // after a second initialisation.
    sfxa_work = SfxaWork{};
    sfxa_work.maxhn = SFX_MAX_HN;
}

void SFXA_Finish(void) {}

SfxaHn* SFXA_Create(void)
{
    for (int32_t i = 0; i < sfxa_work.maxhn; i++) {
        SfxaHn* a = &sfxa_work.hn[i];
        if (a->used)
            continue;
        *a = SfxaHn{};
        a->used = 1;
        // Starts raised so that a new record reports its luminance table as due even if no
        // parameter is ever set.
        a->need_update = 1;
        a->lower = 31;
        a->upper = 100;
        a->half = 127;
        a->full = 255;
        sfxa_work.nhn++;
        return a;
    }
    return nullptr;
}

void SFXA_Destroy(SfxaHn* a)
{
    // Ignoring a record that is already free keeps nhn from being lowered twice for one slot.
    if (a == nullptr || !a->used)
        return;
    a->used = 0;
    sfxa_work.nhn--;
}

void SFX_SetCompoMode(SFX_HN hn, int32_t mode) { hn->compo = mode; }
int32_t SFX_GetCompoMode(SFX_HN hn) { return hn->compo; }

void SFX_SetOutBufSize(SFX_HN hn, int32_t pitch, int32_t height)
{
    hn->out_pitch = pitch;
    hn->out_height = height;
}

void SFX_GetOutBufSize(SFX_HN hn, int32_t* pitch, int32_t* height)
{
    *pitch = hn->out_pitch;
    *height = hn->out_height;
}

void SFX_SetUnitWidth(SFX_HN hn, int32_t width) { hn->unit_width = width; }

void SFX_SetCnvTable(SFX_HN hn, int32_t slot, void* table)
{
    // A slot outside 0 to 5 changes neither the tables nor the pattern number.
    if (slot < 0 || slot >= SFX_TBL_SLOTS)
        return;
    hn->tbl[slot] = table;
    // One pattern number covers all six slots, so installing a single table marks the whole set as
    // the caller's, even when the pointer is null.
    hn->tblptn = SFX_TBLPTN_USER;
}

void* SFX_GetCnvTable(SFX_HN hn, int32_t slot)
{
    return slot < 0 || slot >= SFX_TBL_SLOTS ? nullptr : hn->tbl[slot];
}

void SFXSET_SetTblPtn(SFX_HN hn, int32_t pattern) { hn->tblptn = pattern; }
int32_t SFXSET_GetTblPtn(SFX_HN hn) { return hn->tblptn; }
void SFX_SetOutZscale(SFX_HN hn, int32_t scale) { hn->zscale = scale; }
int32_t SFX_GetOutZscale(SFX_HN hn) { return hn->zscale; }
void SFX_SetOutZoffset(SFX_HN hn, int32_t offset) { hn->zoffset = offset; }
int32_t SFX_GetOutZoffset(SFX_HN hn) { return hn->zoffset; }
void SFX_SetSplitField(SFX_HN hn, int32_t value) { hn->split_field = value; }
int32_t SFX_GetSplitField(SFX_HN hn) { return hn->split_field; }
void SFX_SetProgOut(SFX_HN hn, int32_t value) { hn->prog_out = value; }
int32_t SFX_GetProgOut(SFX_HN hn) { return hn->prog_out; }
void SFX_SetCnvBottomUp(SFX_HN hn, int32_t flag) { hn->bottom_up = flag; }
int32_t SFX_GetCnvBottomUp(SFX_HN hn) { return hn->bottom_up; }
void SFX_SetCnvFrmCbFunc(SFX_HN hn, CftCnvFn fn) { hn->cnv_fn = fn; }
void SFX_SetCopyAlphaCbFunc(SFX_HN hn, CftCnvFn fn) { hn->copy_alpha_fn = fn; }
void SFX_SetMakeColAdjTableCbFunc(SFX_HN hn, SfxMakeColAdjFn fn) { hn->make_coladj = fn; }
// The three alpha builders live in the alpha record, not in the handle, so hn->ahn must be valid
// before any of them is set.
void SFX_SetMakeLumiTableCbFunc(SFX_HN hn, SfxMakeLumiFn fn) { hn->ahn->make_lumi = fn; }
void SFX_SetMakeAlp3TableCbFunc(SFX_HN hn, SfxMakeAlp3Fn fn) { hn->ahn->make_3211 = fn; }
void SFX_SetMakeAlp3110TableCbFunc(SFX_HN hn, SfxMakeAlp3Fn fn) { hn->ahn->make_3110 = fn; }

void SFX_SetALumiPrm(SFX_HN hn, int32_t lower, int32_t upper, int32_t kind)
{
    hn->ahn->lower = lower;
    hn->ahn->upper = upper;
    hn->ahn->kind = kind;
    // The flag is raised even when the new values equal the old ones; no comparison is made.
    hn->ahn->need_update = 1;
}

void SFX_GetALumiPrm(SFX_HN hn, int32_t* lower, int32_t* upper, int32_t* kind)
{
    *lower = hn->ahn->lower;
    *upper = hn->ahn->upper;
    *kind = hn->ahn->kind;
}

void SFX_SetAlp3Prm(SFX_HN hn, int32_t zero, int32_t half, int32_t full)
{
    // The casts keep the low eight bits: 255 stays 255, while 256 would become 0.
    hn->ahn->zero = (uint8_t)zero;
    hn->ahn->half = (uint8_t)half;
    hn->ahn->full = (uint8_t)full;
    // Drops the recorded pattern, since a table built from the old levels no longer matches. This
    // also removes the mark 100 left by SFX_SetCnvTable.
    hn->tblptn = 0;
}

void SFX_GetAlp3Prm(SFX_HN hn, int32_t* zero, int32_t* half, int32_t* full)
{
    *zero = hn->ahn->zero;
    *half = hn->ahn->half;
    *full = hn->ahn->full;
}

int32_t SFX_IsNeedUpdateLumiTbl(SFX_HN hn) { return hn->ahn->need_update; }
