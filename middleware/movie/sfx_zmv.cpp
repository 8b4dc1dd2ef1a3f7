// Depth movie support.
#include "middleware/movie/sfx_zmv.h"

#include <cstring>

#include "middleware/kdx/sj.h"
#include "middleware/movie/sfx_local.h"

// Turns the depth range stored for a movie frame into a 256-entry table from luminance to
// depth-buffer values. SFXZ_SetTagInf finds the header and frame tags, SFXZ_GetZfrmRange reads one
// frame's near and far values from them, and SFXZ_MakeCnvZTbl spreads that range over the
// luminance codes. A handle needs its tags and Z clip set before a table is built. Handles come
// from a fixed pool, and the buffer type in that pool record is shared by all of them.
struct SfxzHn_ {
    int32_t used;
    int32_t zbit;
    int32_t tag_set;
    const char* tag_addr;
    int32_t tag_len;
    int32_t hdr_found;
    SJ_CHUNK hdr;
    int32_t frm_found;
    SJ_CHUNK frm;
    float znear;
    float zfar;
    SfxzMakeZTblFn make_ztbl;
    SfxzMakeZPalFn make_zpal;
};

namespace {
struct SfxzWork {
    int32_t nhn;
    int32_t maxhn;
    int32_t zbuf_type;
    SfxzHn_ hn[SFX_MAX_HN];
};
SfxzWork sfxz_work;
const uint32_t SFXZ_FAR_MAX = 0x7FFFFFFF;

// Reads hexadecimal digits after any blanks, within [*pos, len).
uint32_t _sfxzReadHex(const char* s, int32_t len, int32_t* pos)
{
    while (*pos < len && (s[*pos] == ' ' || s[*pos] == '\t'))
        (*pos)++;
    uint32_t v = 0;
    while (*pos < len) {
        const char c = s[*pos];
        int32_t d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        // Digits past the eighth push the earliest ones out of the 32-bit value. With no digit at
        // all the result is 0, and the position stays on the character that stopped the scan.
        v = v * 16 + (uint32_t)d;
        (*pos)++;
    }
    return v;
}
} // namespace

void SFXZ_Init(void)
{
    // Besides freeing every slot, this resets the shared buffer type to 0, which selects the
    // perspective mapping.
    memset(&sfxz_work, 0, sizeof sfxz_work);
    sfxz_work.maxhn = SFX_MAX_HN;
}

void SFXZ_Finish(void) {}

SFXZ_HN SFXZ_Create(void)
{
    for (int32_t i = 0; i < sfxz_work.maxhn; i++) {
        SfxzHn_* z = &sfxz_work.hn[i];
        if (z->used)
            continue;
        // The zeroed clip values are what SFXZ_IsSetZclip reads as "not set", so this wipe also
        // forgets the last owner's clip.
        memset(z, 0, sizeof *z);
        z->used = 1;
        sfxz_work.nhn++;
        return z;
    }
    return nullptr;
}

void SFXZ_Destroy(SFXZ_HN zhn)
{
    if (zhn == nullptr || !zhn->used)
        return;
    zhn->used = 0;
    sfxz_work.nhn--;
}

void SFXZ_SetTagInf(SFXZ_HN zhn, const char* data, int32_t len)
{
    zhn->tag_set = 1;
    // Only the address is kept, so the tag text must stay in memory while the handle uses it.
    zhn->tag_addr = data;
    zhn->tag_len = data ? len : 0;
    SJ_CHUNK ck = {const_cast<char*>(data), zhn->tag_len};
    SJ_SearchTag(&ck, "ZMHDR", "SFXINFE", &zhn->hdr);
    SJ_SearchTag(&ck, "ZMVFRM", "SFXINFE", &zhn->frm);
    zhn->hdr_found = 1;
    zhn->frm_found = 1;
}

void SFXZ_GetTagInf(SFXZ_HN zhn, const char** data, int32_t* len)
{
    *data = zhn->tag_set ? zhn->tag_addr : nullptr;
    *len = zhn->tag_set ? zhn->tag_len : 0;
}

// Entries in ZMFDATA all have the same length, given in hexadecimal by ZMFSIZE, so a frame is
// found by multiplication. A size text of "1A" means 26 characters, which puts frame 3 at offset
// 78. Without frame data or a size, the range is the full 0 to 0x7FFFFFFF.
void SFXZ_GetZfrmRange(SFXZ_HN zhn, int32_t frmno, uint32_t* znear, uint32_t* zfar)
{
    SJ_CHUNK content;
    if (zhn->frm.data == nullptr || SJ_SearchTag(&zhn->frm, "ZMFSIZE", "SFXINFE", &content) == nullptr) {
        *znear = 0;
        *zfar = SFXZ_FAR_MAX;
        return;
    }
    int32_t pos = 0;
    const uint32_t esize = _sfxzReadHex(content.data, content.len, &pos);
    if (SJ_SearchTag(&zhn->frm, "ZMFDATA", "SFXINFE", &content) == nullptr) {
        *znear = SFXZ_FAR_MAX;
        return;
    }
    // The product is formed in 64 bits so that a large frame number cannot wrap to a small offset.
    // An offset past the end is held at the end, where both reads give 0.
    const uint64_t off = (uint64_t)esize * (uint32_t)(frmno < 0 ? 0 : frmno);
    pos = off < (uint64_t)content.len ? (int32_t)off : content.len;
    // The first number of an entry is read only to step over it; near and far follow. Blanks must
    // separate them, because any other character stops the reader in place.
    _sfxzReadHex(content.data, content.len, &pos);
    *znear = _sfxzReadHex(content.data, content.len, &pos);
    *zfar = _sfxzReadHex(content.data, content.len, &pos);
}

void SFX_GetZfrmRange(SFX_HN hn, const SfxFrmInf* frm, uint32_t* znear, uint32_t* zfar)
{
    SFXZ_GetZfrmRange(hn->zhn, frm->frmno, znear, zfar);
}

void SFXZ_SetZclip(SFXZ_HN zhn, float znear, float zfar)
{
    // Written as a negation so that equal values and a NaN are reported too.
    if (!(znear < zfar))
        SFXLIB_Error(nullptr, nullptr, "E201314: SFXZ_SetZclip : zclip is invalid.");
    zhn->znear = znear;
    zhn->zfar = zfar;
}

void SFXZ_GetZclip(SFXZ_HN zhn, float* znear, float* zfar)
{
    *znear = zhn->znear;
    *zfar = zhn->zfar;
}

int32_t SFXZ_IsSetZclip(SFXZ_HN zhn)
{
    // A clip of 0 to 0 cannot be told apart from one never set.
    return zhn->znear != 0 || zhn->zfar != 0;
}

void SFXZ_SetZbufType(int32_t type) { sfxz_work.zbuf_type = type; }
int32_t SFXZ_GetZbufType(void) { return sfxz_work.zbuf_type; }

// Maps a 31-bit depth to a perspective buffer value from 0 to range. The depth is first scaled to
// z = f * d / 2147483647; z equal to n gives 0 and z equal to f gives range. With n = 1 and f = 2,
// the largest d gives z = 2 and so the full range. The formula divides by f - n and by f, so
// neither may be zero.
static double _sfxzPersp(double f, double n, double d, double range)
{
    // A depth of 0 would make z zero and divide by it.
    if (d == 0)
        d = 1;
    return f * range / (f - n) - f * n * range / (f - n) / (f * d / 2147483647.0);
}

int32_t SFXZ_MakeCnvZTbl(SFXZ_HN zhn, int32_t frmno, void* table)
{
    uint32_t znear = 0, zfar = 0;
    SFXZ_GetZfrmRange(zhn, frmno, &znear, &zfar);
    if (znear == 0x80000000u)
        znear = SFXZ_FAR_MAX;
    if (zfar == 0x80000000u)
        zfar = SFXZ_FAR_MAX;
    uint8_t* base = (uint8_t*)table;
    // The working maps share the caller's buffer: output fills at most bytes 0 to 1023, depth
    // starts at 1024, dmap at 2048 and lmap at 3072. The final loop writes output while still
    // reading depth, so these areas must not overlap.
    uint32_t* depth = (uint32_t*)(base + 1024);
    uint32_t* dmap = (uint32_t*)(base + 2048);
    uint8_t* lmap = base + 3072;
    // Codes 17 to 223 form 207 steps. For a range of 0 to 2070 the step is 10, code 17 gives 0,
    // code 223 gives 2060, and codes 224 to 239 give the far value itself.
    const uint32_t step = (zfar - znear) / 207;
    for (int i = 0; i < 256; i++) {
        if (i <= 8)
            dmap[i] = 0;
        else if (i <= 16)
            dmap[i] = znear;
        else if (i <= 223)
            dmap[i] = znear == zfar ? znear : znear + (uint32_t)(i - 17) * step;
        else if (i <= 239)
            dmap[i] = zfar;
        else
            dmap[i] = SFXZ_FAR_MAX;
        // Stretches codes 16 to 235 towards the full byte range: 126 becomes 128 and 235 becomes
        // 254. Codes outside that span are pinned to 0 or 255.
        lmap[i] = i < 16 ? 0 : i > 235 ? 255 : (uint8_t)(int32_t)((float)(i - 16) * 1.164f);
    }
    for (int i = 0; i < 256; i++)
        depth[i] = SFX_GetCcirFx() == 1 ? dmap[lmap[i]] : dmap[i];
    // The callback's depth argument lies inside the table it is given, so writing past the first
    // 1024 bytes would overwrite its own input.
    if (zhn->make_ztbl)
        return zhn->make_ztbl(depth, zhn->znear, zhn->zfar, table);
    const double n = zhn->znear, f = zhn->zfar;
    const int32_t linear = sfxz_work.zbuf_type == 1;
    for (int i = 0; i < 256; i++) {
        const uint32_t d = depth[i];
        if (zhn->zbit == 16) {
            ((uint16_t*)table)[i] = linear ? (uint16_t)(d >> 15) : (uint16_t)(int32_t)_sfxzPersp(f, n, d, 65535.0);
        } else {
            ((uint32_t*)table)[i] = linear ? (d & 0x7FFFFF80u) * 2 : (uint32_t)(int64_t)_sfxzPersp(f, n, d, 16777215.0);
        }
    }
    return 1;
}

void SFX_SetCbFnMakeZTbl(SFX_HN hn, SfxzMakeZTblFn fn) { hn->zhn->make_ztbl = fn; }
void SFX_SetCbFnMakeZTexPallet(SFX_HN hn, SfxzMakeZPalFn fn) { hn->zhn->make_zpal = fn; }
void SFX_SetZclip(SFX_HN hn, float znear, float zfar) { SFXZ_SetZclip(hn->zhn, znear, zfar); }
void SFX_GetZclip(SFX_HN hn, float* znear, float* zfar) { SFXZ_GetZclip(hn->zhn, znear, zfar); }
void SFX_SetZbit(SFX_HN hn, int32_t bits) { hn->zhn->zbit = bits; }
int32_t SFX_GetZbit(SFX_HN hn) { return hn->zhn->zbit; }

// Shared front end of the three depth conversions. It stores the depth width on the handle, so a
// width set through SFX_SetZbit is replaced, and then checks clip, format and width before asking
// for a table.
static void _sfxzCnvFrmZcmn(SFX_HN hn, SfxFrmInf* frm, int32_t bits)
{
    hn->zhn->zbit = bits;
    if (hn->compo == SFX_COMPO_AUTO)
        hn->compo = SFX_COMPO_OPAQ;
    if (!SFXZ_IsSetZclip(hn->zhn)) {
        SFXLIB_Error(hn, frm, "E201315: sfxcnv_CnvFrmZcmn : zclip is not set.");
        return;
    }
    if (frm->frmfmt == 3 || frm->frmfmt == 2) {
        const int32_t three = frm->frmfmt == 3;
        if (hn->out_pitch == 0)
            SFXLIB_Error(hn, frm, three ? "E05070810: please set pitch by mwPlyFxSetOutBufPitchHeight()."
                                        : "E05070812: please set pitch by mwPlyFxSetOutBufPitchHeight().");
        if (hn->out_height == 0)
            SFXLIB_Error(hn, frm, three ? "E05070811: please set pitch by mwPlyFxSetOutBufPitchHeight()."
                                        : "E05070813: please set pitch by mwPlyFxSetOutBufPitchHeight().");
    } else {
        SFXLIB_Error(hn, frm, "E201191: SFX_CnvFrmZcmn : frmfmt is not support.");
        return;
    }
    if (bits != 16 && bits != 24 && bits != 32) {
        SFXLIB_Error(hn, frm, "E201313: sfxcnv_CnvZbitToCft : zbit is invalid.");
        return;
    }
    if (frm->frmfmt == 3 && bits == 16)
        SFX_MakeTable(hn, frm, 11);
    else if (bits == 32)
        SFX_MakeTable(hn, frm, 13);
}

void SFX_CnvFrmZ16(SFX_HN hn, SfxFrmInf* frm, uint8_t*) { _sfxzCnvFrmZcmn(hn, frm, 16); }
void SFX_CnvFrmZ24(SFX_HN hn, SfxFrmInf* frm, uint8_t*) { _sfxzCnvFrmZcmn(hn, frm, 24); }
void SFX_CnvFrmZ32(SFX_HN hn, SfxFrmInf* frm, uint8_t*) { _sfxzCnvFrmZcmn(hn, frm, 32); }

void SFX_MakeTblZ16(SFX_HN hn, const SfxFrmInf* frm)
{
    if (!SFXZ_IsSetZclip(hn->zhn)) {
        SFXLIB_Error(hn, frm, "E202282: SFX_MakeTblZ16 : zclip is not set.");
        return;
    }
    // Must come before the build, which chooses 16- or 32-bit entries from zbit.
    hn->zhn->zbit = 16;
    SFXZ_MakeCnvZTbl(hn->zhn, frm->frmno, hn->tbl[0]);
}

void SFX_MakeTblZ32(SFX_HN hn, const SfxFrmInf* frm)
{
    if (!SFXZ_IsSetZclip(hn->zhn)) {
        SFXLIB_Error(hn, frm, "E202281: SFX_MakeTblZ32 : zclip is not set.");
        return;
    }
    hn->zhn->zbit = 32;
    SFXZ_MakeCnvZTbl(hn->zhn, frm->frmno, hn->tbl[0]);
}
