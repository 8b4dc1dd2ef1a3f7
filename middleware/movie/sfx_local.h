// The frame converter's handle and library records, shared by its modules.
#pragma once
#include "middleware/movie/sfx_cnv.h"

// Holds the state behind one converter handle: SfxHn_ carries the general settings and points to
// an alpha record and a depth handle. Those two come from fixed pools, through SFXA_Create and
// SFXZ_Create, and go back through the matching destroy calls. Setters for alpha and depth values
// write through these pointers, so both must be in place first.
struct SfxaHn {
    int32_t used;
    int32_t need_update;
    int32_t kind;
    int32_t lower;
    int32_t upper;
    uint8_t zero, half, full;
    SfxMakeLumiFn make_lumi;
    SfxMakeAlp3Fn make_3110;
    SfxMakeAlp3Fn make_3211;
};

struct SfxHn_ {
    int32_t used;
    int32_t compo;
    int32_t out_pitch;
    int32_t out_height;
    int32_t unit_width;
    int32_t tag_set;
    const char* tag_addr;
    int32_t tag_len;
    SFXZ_HN zhn;
    int32_t zscale;
    int32_t zoffset;
    SfxaHn* ahn;
    // Goes to 100 when a caller installs a table and back to 0 when the three alpha levels change.
    int32_t tblptn;
    void* tbl[SFX_TBL_SLOTS];
    void* work;
    int32_t worksize;
    int32_t split_field;
    int32_t prog_out;
    int32_t bottom_up;
    CftCnvFn cnv_fn;
    CftCnvFn copy_alpha_fn;
    SfxMakeColAdjFn make_coladj;
};

// The depth side, called by the converter.
void SFXZ_Init(void);
void SFXZ_Finish(void);
SFXZ_HN SFXZ_Create(void);
void SFXZ_Destroy(SFXZ_HN zhn);
void SFXZ_SetTagInf(SFXZ_HN zhn, const char* data, int32_t len);

void SFXA_Init(void);
void SFXA_Finish(void);
SfxaHn* SFXA_Create(void);
void SFXA_Destroy(SfxaHn* a);
