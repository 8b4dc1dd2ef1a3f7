// Start codes, headers and picture attributes of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvhdec.h"

#include <climits>
#include <cstring>

#include "middleware/kdx/sj_mem.h"
#include "middleware/mpeg/mpvbdec.h"

static uint8_t mpvhdec_delim[256];

enum {
    MPVHDEC_SEQ_MIN = 12,     // sequence header without matrices
    MPVHDEC_GOP_SIZE = 8,
    MPVHDEC_NEED_MORE = 0,    // a header parser's result: not yet whole
};

void MPVHDEC_InitDelimTbl(void)
{
    memset(mpvhdec_delim, 0, sizeof(mpvhdec_delim));
    mpvhdec_delim[0x00] = MPV_DLM_PIC;
    mpvhdec_delim[0x01] = MPV_DLM_SLICE | MPV_DLM_SLICE1;
    for (int i = 0x02; i <= 0xAF; i++)
        mpvhdec_delim[i] = MPV_DLM_SLICE;
    mpvhdec_delim[0xB2] = MPV_DLM_USR;
    mpvhdec_delim[0xB3] = MPV_DLM_SEQ;
    mpvhdec_delim[0xB5] = MPV_DLM_EXT;
    mpvhdec_delim[0xB7] = MPV_DLM_END;
    mpvhdec_delim[0xB8] = MPV_DLM_GOP;
}

static bool _mpvhdecIsPrefix(const unsigned char* p) { return p[0] == 0 && p[1] == 0 && p[2] == 1; }

int MPV_CheckDelim(const unsigned char* p)
{
    if (!p || !_mpvhdecIsPrefix(p))
        return 0;
    return mpvhdec_delim[p[3]];
}

const unsigned char* MPV_SearchDelim(const unsigned char* p, int n, int mask)
{
    if (!p)
        return nullptr;
    for (int i = 0; i + 4 <= n; i++) {
        if (p[i + 2] > 1) {
            i += 2;  // no prefix can end at or before i + 2
            continue;
        }
        if (_mpvhdecIsPrefix(p + i) && (mpvhdec_delim[p[i + 3]] & mask))
            return p + i;
    }
    return nullptr;
}

const unsigned char* MPV_BsearchDelim(const unsigned char* p, int n, int mask)
{
    if (!p)
        return nullptr;
    for (int back = 4; back <= n; back++) {
        const unsigned char* q = p - back;
        if (_mpvhdecIsPrefix(q) && (mpvhdec_delim[q[3]] & mask))
            return q;
    }
    return nullptr;
}

// The first 00 00 01 prefix whose code byte lies within the n bytes at p.
static const unsigned char* _mpvhdecSearchAny(const unsigned char* p, int n)
{
    for (int i = 0; i + 4 <= n; i++)
        if (_mpvhdecIsPrefix(p + i))
            return p + i;
    return nullptr;
}

const unsigned char* MPV_CopyStm(unsigned char* dst, const unsigned char* src, int n, int mask)
{
    if (!dst || !src || n <= 0)
        return src;
    const unsigned char* q = MPV_SearchDelim(src, n, mask);
    int len = q ? (int)(q - src) + 4 : n;
    memcpy(dst, src, (size_t)len);
    return src + len;
}

int MPVHDEC_GoNextDelim(const unsigned char** p, int* n, int* count)
{
    if (!p || !*p || !n)
        return 0;
    const unsigned char* q = MPV_SearchDelim(*p, *n, MPV_DLM_ANY);
    int passed = q ? (int)(q - *p) : (*n > 0 ? *n : 0);
    *p += passed;
    *n -= passed;
    if (count)
        *count += passed;
    return q ? MPV_CheckDelim(q) : 0;
}

static void _mpvhdecGet(SJ_HANDLE sj, SJ_CHUNK* ck) { sj->vtbl->GetChunk(sj, SJ_LIN_DATA, INT_MAX, ck); }

static void _mpvhdecUnget(SJ_HANDLE sj, SJ_CHUNK* ck)
{
    if (ck->len > 0)
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, ck);
}

// Gives the first n bytes of a chunk taken from the data line back as free
// space and returns the rest to the data line.
static void _mpvhdecConsume(SJ_HANDLE sj, SJ_CHUNK* ck, int n)
{
    SJ_CHUNK used, rest;
    SJ_SplitChunk(ck, n, &used, &rest);
    _mpvhdecUnget(sj, &rest);
    if (used.len > 0)
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &used);
}

// While a chunk of the data line is held: true when it holds all the joint's
// data and the joint has room for more, so a missing end may still arrive.
static bool _mpvhdecMayGrow(SJ_HANDLE sj)
{
    return sj->vtbl->GetNumData(sj, SJ_LIN_DATA) == 0 && sj->vtbl->GetNumData(sj, SJ_LIN_FREE) > 0;
}

static int _mpvhdecNextDelimSj(SJ_HANDLE sj, int* code)
{
    *code = 0;
    if (!sj)
        return 0;
    for (;;) {
        SJ_CHUNK ck;
        _mpvhdecGet(sj, &ck);
        if (ck.len < 4) {
            _mpvhdecUnget(sj, &ck);
            return 0;
        }
        const unsigned char* data = (const unsigned char*)ck.data;
        const unsigned char* q = MPV_SearchDelim(data, ck.len, MPV_DLM_ANY);
        if (q) {
            int flags = MPV_CheckDelim(q);
            *code = 0x100 + q[3];
            _mpvhdecConsume(sj, &ck, (int)(q - data));
            return flags;
        }
        // Keep the last 3 bytes: they may begin a start code that the next
        // chunk completes.
        _mpvhdecConsume(sj, &ck, ck.len - 3);
    }
}

int MPV_GoNextDelimSj(SJ_HANDLE sj)
{
    int code;
    return _mpvhdecNextDelimSj(sj, &code);
}

int MPV_GoGetNextDelimSj(SJ_HANDLE sj, int* code)
{
    int c;
    int flags = _mpvhdecNextDelimSj(sj, &c);
    if (code)
        *code = flags ? c : 0;
    return flags;
}

int MPV_MoveChunk(SJ_HANDLE sj, int line, int n)
{
    if (!sj || n <= 0 || (line != SJ_LIN_FREE && line != SJ_LIN_DATA))
        return 0;
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, line, n, &ck);
    if (ck.len <= 0)
        return 0;
    sj->vtbl->PutChunk(sj, 1 - line, &ck);
    return ck.len;
}

int MPV_MoveChunk2(SJ_HANDLE sj, int line, int n)
{
    int moved = MPV_MoveChunk(sj, line, n);
    if (moved < n)
        moved += MPV_MoveChunk(sj, line, n - moved);
    return moved;
}

static int _mpvhdecNoData(const MPV_HANDLE* h)
{
    return h->cond[MPV_COND_RECOVER] ? MPV_RES_NODATA : MPV_RES_END;
}

int MPVHDEC_RecoverSj(MPV_HANDLE* h, int mask, SJ_HANDLE sj)
{
    if (h->acerr) {
        h->acerr = 0;
        h->acerrcnt++;
        h->err.errcnt++;
        if (!h->cond[MPV_COND_RECOVER])
            return MPV_RES_END;
        h->err.rcvcnt++;
    }
    for (;;) {
        int flags = MPV_GoNextDelimSj(sj);
        if (!flags)
            return _mpvhdecNoData(h);
        if (flags & mask)
            return 0;
        MPV_MoveChunk2(sj, SJ_LIN_DATA, 4);
    }
}

// Bytes of the sequence header at p (start code included), 0 when the n
// bytes there do not hold it whole.
static int _mpvhdecSeqLen(const unsigned char* p, int n)
{
    if (n < MPVHDEC_SEQ_MIN)
        return 0;
    int len = MPVHDEC_SEQ_MIN;
    if (p[11] & 0x02) {  // intra matrix: the non-intra flag moves 64 bytes on
        len += 64;
        if (n < len)
            return 0;
        if (p[len - 1] & 0x01)
            len += 64;
    } else if (p[11] & 0x01) {
        len += 64;
    }
    return n < len ? 0 : len;
}

// The MPEG version a sequence header of len bytes at p implies from the start
// code that follows it in the n bytes there; 0 when none follows yet.
static int _mpvhdecVersionAfter(const unsigned char* p, int len, int n)
{
    const unsigned char* q = _mpvhdecSearchAny(p + len, n - len);
    if (!q)
        return 0;
    return q[3] == 0xB5 ? 2 : 1;
}

static void _mpvhdecDetectVersion(MPV_HANDLE* h, SJ_HANDLE sj)
{
    SJ_CHUNK ck;
    _mpvhdecGet(sj, &ck);
    const unsigned char* data = (const unsigned char*)ck.data;
    const unsigned char* p = ck.len > 0 ? MPV_SearchDelim(data, ck.len, MPV_DLM_SEQ) : nullptr;
    if (p) {
        int n = ck.len - (int)(p - data);
        int len = _mpvhdecSeqLen(p, n);
        if (len)
            h->version = _mpvhdecVersionAfter(p, len, n);
    }
    _mpvhdecUnget(sj, &ck);
}

static void _mpvhdecClearCounters(MPV_HANDLE* h)
{
    h->refcnt = 0;
    h->bcnt = 0;
    h->atr.dispkey = 0;
}

// Sequence header: the bytes to consume, MPVHDEC_NEED_MORE, or -1 when it
// shows the stream to be MPEG-2.
static int _mpvhdecSeq(MPV_HANDLE* h, SJ_HANDLE sj, const unsigned char* p, int n)
{
    int len = _mpvhdecSeqLen(p, n);
    if (!len)
        return MPVHDEC_NEED_MORE;
    if (h->version == 0) {
        int version = _mpvhdecVersionAfter(p, len, n);
        if (!version) {
            if (_mpvhdecMayGrow(sj))
                return MPVHDEC_NEED_MORE;
            version = 1;
        }
        h->version = version;
    }
    if (h->version == 2)
        return MPV_RES_MPEG2;

    const uint8_t* scan = MPVBDEC_GetScanTbl();
    h->scan = scan;
    h->idcprec = 0;
    h->stc[0] = 0;
    h->usrlevel = 1;
    h->atr.nseq++;
    _mpvhdecClearCounters(h);

    MPV_BITRD br;
    MPVBS_Init(&br, p + 4, 0, p + len);
    h->atr.hsize = (int)MPVBS_Get(&br, 12);
    h->atr.vsize = (int)MPVBS_Get(&br, 12);
    h->aspect = (int)MPVBS_Get(&br, 4);
    h->atr.frate = (int)MPVBS_Get(&br, 4);
    h->bitrate = (int)MPVBS_Get(&br, 18);
    MPVBS_Skip(&br, 1);
    h->vbvsize = (int)MPVBS_Get(&br, 10);
    h->constrained = (int)MPVBS_Get(&br, 1);
    if (MPVBS_Get(&br, 1)) {
        for (int i = 0; i < 64; i++)
            h->iqm[scan[i]] = (uint8_t)MPVBS_Get(&br, 8);
    } else {
        memcpy(h->iqm, MPVBDEC_GetDflIqm(), 64);
    }
    if (MPVBS_Get(&br, 1)) {
        for (int i = 0; i < 64; i++)
            h->nqm[scan[i]] = (uint8_t)MPVBS_Get(&br, 8);
    } else {
        memset(h->nqm, 16, 64);
    }
    h->atr.mbw = (h->atr.hsize + 15) / 16;
    h->atr.mbh = (h->atr.vsize + 15) / 16;
    h->mblast = h->atr.mbw * h->atr.mbh - 1;
    h->atr.bitrate = h->bitrate;
    h->atr.vbvsize = h->vbvsize;
    h->atr.aspect[1] = (uint8_t)h->aspect;
    h->atr.aspect[2] = (uint8_t)h->constrained;
    return len;
}

static int _mpvhdecGop(MPV_HANDLE* h, const unsigned char* p, int n)
{
    if (n < MPVHDEC_GOP_SIZE)
        return MPVHDEC_NEED_MORE;
    h->atr.ngop++;
    h->usrlevel = 2;
    _mpvhdecClearCounters(h);
    MPV_BITRD br;
    MPVBS_Init(&br, p + 4, 0, p + MPVHDEC_GOP_SIZE);
    h->atr.drop = (int)MPVBS_Get(&br, 1);
    h->atr.hour = (int)MPVBS_Get(&br, 5);
    h->atr.minute = (int)MPVBS_Get(&br, 6);
    MPVBS_Skip(&br, 1);
    h->atr.second = (int)MPVBS_Get(&br, 6);
    h->atr.picture = (int)MPVBS_Get(&br, 6);
    h->closedgop = (int)MPVBS_Get(&br, 1);
    h->brokenlink = (int)MPVBS_Get(&br, 1);
    return MPVHDEC_GOP_SIZE;
}

static void _mpvhdecSetMv(MPV_MVREC* mv, int fullpel, int fcode)
{
    if (fcode == 0)
        fcode = 1;  // forbidden value: decode with the smallest range
    mv->fullpel = fullpel;
    mv->fcode1 = fcode - 1;
    mv->shift = 28 - fcode;
    mv->f = 1 << (fcode - 1);
}

// The decoding functions of a picture coding type (missing ones stay null).
static void _mpvhdecSetPicFuncs(MPV_HANDLE* h, int type)
{
    const MPV_PICFUNCS* t = type >= 0 && type <= 4 ? &mpvdec_picfuncs[type] : nullptr;
    bool family = t && h->cond[MPV_COND_FAMILY] == 3;
    h->mbdec = t ? t->mbdec : nullptr;
    h->skip = family ? t->skip : nullptr;
    h->intra = family ? t->intra[h->cond[MPV_COND_INTRAOUT] ? 1 : 0] : nullptr;
    h->forward = family ? t->forward : nullptr;
    h->backward = family ? t->backward : nullptr;
    h->bidirect = family ? t->bidirect : nullptr;
    h->lastpred = h->forward;
}

static int _mpvhdecPic(MPV_HANDLE* h, const unsigned char* p, int n)
{
    MPV_BITRD br;
    MPVBS_Init(&br, p + 4, 0, p + n);
    int tref = (int)MPVBS_Get(&br, 10);
    int type = (int)MPVBS_Get(&br, 3);
    int vbvdelay = (int)MPVBS_Get(&br, 16);
    int fwd = -1, ffull = 0, bwd = -1, bfull = 0;
    if (type == 2 || type == 3) {
        ffull = (int)MPVBS_Get(&br, 1);
        fwd = (int)MPVBS_Get(&br, 3);
    }
    if (type == 3) {
        bfull = (int)MPVBS_Get(&br, 1);
        bwd = (int)MPVBS_Get(&br, 3);
    }
    // Extra information: 8 bits after each 1 bit; bits past the chunk read
    // as 0 and end the loop, and the length check below then waits for them.
    while (MPVBS_Get(&br, 1))
        MPVBS_Skip(&br, 8);
    int len = 4 + (MPVBS_Tell(&br, p + 4) + 7) / 8;
    if (len > n)
        return MPVHDEC_NEED_MORE;

    h->usrlevel = 3;
    h->atr.tref = tref;
    h->atr.pictype = type;
    h->vbvdelay = vbvdelay;
    if (fwd >= 0)
        _mpvhdecSetMv(&h->fmv, ffull, fwd);
    if (bwd >= 0)
        _mpvhdecSetMv(&h->bmv, bfull, bwd);
    if (type == 1 || type == 2) {
        h->refcnt++;
        h->bcnt = 0;
        h->atr.dispkey = h->refcnt * 65536;
    } else {
        h->bcnt++;
        h->atr.dispkey = (h->refcnt - 1) * 65536 + h->bcnt;
    }
    _mpvhdecSetPicFuncs(h, type);
    return len;
}

// The decimal number at offset at of the n bytes at p (0 when none is there).
static int _mpvhdecDecimal(const unsigned char* p, int n, int at)
{
    if (at < 0 || at >= n)
        return 0;
    bool neg = p[at] == '-';
    if (neg || p[at] == '+')
        at++;
    long long v = 0;
    for (; at < n && p[at] >= '0' && p[at] <= '9'; at++)
        if (v < INT_MAX)
            v = v * 10 + (p[at] - '0');
    if (v > INT_MAX)
        v = INT_MAX;
    return (int)(neg ? -v : v);
}

// The "IDCPREC" and "STCCODE" keys of sequence user data.
static void _mpvhdecUsrKeys(MPV_HANDLE* h, const unsigned char* p, int extent)
{
    for (int i = 4; i + 7 <= extent; i++) {
        if (i + 3 <= extent && _mpvhdecIsPrefix(p + i))
            break;
        if (memcmp(p + i, "IDCPREC", 7) == 0) {
            h->idcprec = _mpvhdecDecimal(p, extent, i + 16) != 0 ? 3 : 0;
        } else if (memcmp(p + i, "STCCODE", 7) == 0) {
            for (int k = 0; k < 3; k++)
                h->stc[k] = _mpvhdecDecimal(p, extent, i + 16 + 8 * k);
        }
    }
}

// Writes the user data into a slot's joint through at most two free chunks.
static void _mpvhdecUsrOut(MPV_HANDLE* h, const unsigned char* p, int extent)
{
    MPV_USRSLOT* slot = &h->usr[h->usrlevel];
    if (!slot->sj)
        return;
    SJ_HANDLE out = slot->sj;
    int done = 0;
    for (int k = 0; k < 2 && done < extent; k++) {
        SJ_CHUNK ck;
        out->vtbl->GetChunk(out, SJ_LIN_FREE, extent - done, &ck);
        if (ck.len <= 0 || !ck.data)
            break;
        memcpy(ck.data, p + done, (size_t)ck.len);
        done += ck.len;
        out->vtbl->PutChunk(out, SJ_LIN_DATA, &ck);
    }
    if (slot->func)
        slot->func(slot->user, h->usrlevel);
}

// User data: acts on its extent and consumes only its start code; the search
// for the next start code passes over the rest.
static int _mpvhdecUsr(MPV_HANDLE* h, SJ_HANDLE sj, const unsigned char* p, int n)
{
    const unsigned char* q = _mpvhdecSearchAny(p + 4, n - 4);
    int extent;
    if (q) {
        extent = (int)(q - p);
    } else {
        if (_mpvhdecMayGrow(sj))
            return MPVHDEC_NEED_MORE;
        extent = n - 3 > 4 ? n - 3 : 4;
    }
    if (h->usrlevel == 1)
        _mpvhdecUsrKeys(h, p, extent);
    _mpvhdecUsrOut(h, p, extent);
    if (h->usrlevel == 3 && h->picusr) {
        int len = extent < h->picusrsize ? extent : h->picusrsize;
        memcpy(h->picusr, p, (size_t)len);
        h->picusrlen = len;
    }
    return 4;
}

int MPV_DecodePicAtrSj(MPV_HANDLE* h, SJ_HANDLE sj)
{
    if (!MPVLIB_IsValidHn(h) || !sj)
        return MPVLIB_SetLibErr(MPV_ERR_PICATR);
    h->picusrlen = 0;
    if (h->version == 0)
        _mpvhdecDetectVersion(h, sj);
    if (h->version == 2)
        return MPVERR_SetCode(h, MPVM2V_DecodePicAtr());
    for (;;) {
        int r = MPVHDEC_RecoverSj(h, MPV_DLM_ANY, sj);
        if (r != 0)
            return MPVERR_SetCode(h, r);
        SJ_CHUNK ck;
        _mpvhdecGet(sj, &ck);
        const unsigned char* p = (const unsigned char*)ck.data;
        int flags = ck.len >= 4 ? MPV_CheckDelim(p) : 0;
        if (!flags || (flags & (MPV_DLM_SLICE | MPV_DLM_SLICE1))) {
            _mpvhdecUnget(sj, &ck);
            return MPVERR_SetCode(h, 0);
        }
        if (flags & MPV_DLM_END) {
            _mpvhdecUnget(sj, &ck);
            return MPV_RES_END;
        }
        int used;
        if (flags & MPV_DLM_SEQ)
            used = _mpvhdecSeq(h, sj, p, ck.len);
        else if (flags & MPV_DLM_GOP)
            used = _mpvhdecGop(h, p, ck.len);
        else if (flags & MPV_DLM_PIC)
            used = _mpvhdecPic(h, p, ck.len);
        else if (flags & MPV_DLM_USR)
            used = _mpvhdecUsr(h, sj, p, ck.len);
        else
            used = 4;  // extension: its start code only
        if (used <= 0) {
            _mpvhdecUnget(sj, &ck);
            return MPVERR_SetCode(h, used < 0 ? used : _mpvhdecNoData(h));
        }
        _mpvhdecConsume(sj, &ck, used);
    }
}

int MPV_DecodePicAtr(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_PICATR);
    SJ_HANDLE sj = buf && buf->address ? SJMEM_Create((char*)buf->address, buf->size) : nullptr;
    if (!sj)
        return MPV_RES_MPEG2;
    int r = MPV_DecodePicAtrSj(h, sj);
    if (used)
        *used = buf->size - sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    SJMEM_Destroy(sj);
    return r;
}

int MPV_GetPicAtr(MPV_HANDLE* h, MPV_PICATR* atr)
{
    if (!MPVLIB_IsValidHn(h) || !atr)
        return MPVLIB_SetLibErr(MPV_ERR_PICATR);
    *atr = h->atr;
    return 0;
}

int MPV_GetBitRate(MPV_HANDLE* h, int* bitrate)
{
    if (!MPVLIB_IsValidHn(h) || !bitrate)
        return MPVLIB_SetLibErr(MPV_ERR_BITRATE);
    *bitrate = h->atr.bitrate;
    return 0;
}

int MPV_GetVbvBufSiz(MPV_HANDLE* h, int* bytes, int* vbvdelay, int* occupancy)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_VBVBUF);
    if (bytes)
        *bytes = h->vbvsize * 2048;
    if (vbvdelay)
        *vbvdelay = h->vbvdelay;
    if (occupancy) {
        long long v = (long long)h->bitrate * h->vbvdelay / 1800;
        *occupancy = h->bitrate == 0x3FFFF ? -1 : v > INT_MAX ? INT_MAX : (int)v;
    }
    return 0;
}

int MPV_GetLinkFlg(MPV_HANDLE* h, int* closedgop, int* brokenlink)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_LINKFLG);
    if (closedgop)
        *closedgop = h->closedgop;
    if (brokenlink)
        *brokenlink = h->brokenlink;
    return 0;
}

int MPV_IsConformable(const unsigned char* data, int n)
{
    const unsigned char* p = MPV_SearchDelim(data, n, MPV_DLM_SEQ);
    if (!p)
        return 0;
    int rest = n - (int)(p - data);
    if (rest < 5)
        return 0;
    const unsigned char* q = _mpvhdecSearchAny(p + 4, rest - 4);
    return q && q[3] != 0xB5 ? 1 : 0;
}

// Macroblock address increment at the reader, read with the I-picture table
// (whose entries include the one- or two-bit type after the increment):
// consumes the increment code alone and gives its value (1 to 33, 34
// stuffing, 35 escape, 36 invalid).
static int _mpvhdecIncrement(MPV_BITRD* br)
{
    uint32_t w = MPVBS_Show(br) >> 20;
    uint16_t e = w >= 256 ? mpvvlc_mbai_i_1[w >> 6] : mpvvlc_mbai_i_0[w];
    int value = (e >> 4) & 0x3F;
    int len = e & 15;
    if (value <= 33)
        len -= (e >> 10) & 0x10 ? 2 : 1;
    if (value >= 36 || len <= 0)
        return 36;
    MPVBS_Skip(br, len);
    return value;
}

// Consumes one of the given macroblock codes (type and two zero motion
// codes, right-aligned in bits, of len bits); false when none is there.
static bool _mpvhdecEmptyMb(MPV_BITRD* br, const uint32_t* codes, const int* lens, int count)
{
    uint32_t w = MPVBS_Show(br);
    for (int i = 0; i < count; i++) {
        if (w >> (32 - lens[i]) == codes[i]) {
            MPVBS_Skip(br, lens[i]);
            return true;
        }
    }
    return false;
}

// The slice shape both tests share; the bytes up to the end of the last
// macroblock, or 0 when the data does not have that shape.
static int _mpvhdecEmptySlice(const unsigned char* data, int size, int mbcount, const uint32_t* codes,
                              const int* lens, int count)
{
    if (!data || size < 4 || mbcount < 2 || !_mpvhdecIsPrefix(data) || data[3] != 0x01)
        return 0;
    MPV_BITRD br;
    MPVBS_Init(&br, data + 4, 0, data + size);
    MPVBS_Skip(&br, 5);
    if (MPVBS_Get(&br, 1) != 0)
        return 0;
    if (_mpvhdecIncrement(&br) != 1 || !_mpvhdecEmptyMb(&br, codes, lens, count))
        return 0;
    int remain = mbcount - 1;
    for (;;) {
        int v = _mpvhdecIncrement(&br);
        if (v == 35) {
            remain -= 33;
            if (remain <= 0)
                return 0;
            continue;
        }
        if (v != remain)
            return 0;
        break;
    }
    if (!_mpvhdecEmptyMb(&br, codes, lens, count))
        return 0;
    int len = 4 + (MPVBS_Tell(&br, data + 4) + 7) / 8;
    return len <= size ? len : 0;
}

int MPV_IsEmptyBpic(const unsigned char* data, int size, int mbcount)
{
    static const uint32_t codes[2] = {0x0B, 0x0B};  // 0010 1 1 forward, 010 1 1 backward
    static const int lens[2] = {6, 5};
    return _mpvhdecEmptySlice(data, size, mbcount, codes, lens, 2) ? 1 : 0;
}

int MPV_IsEmptyPpic(const unsigned char* data, int size, int mbcount)
{
    static const uint32_t codes[1] = {0x07};  // 001 1 1
    static const int lens[1] = {5};
    int pos = _mpvhdecEmptySlice(data, size, mbcount, codes, lens, 1);
    if (!pos)
        return 0;
    for (;;) {
        const unsigned char* q = MPV_SearchDelim(data + pos, size - pos, MPV_DLM_PICTOP);
        if (!q)
            return 0;
        int at = (int)(q - data);
        int flags = MPV_CheckDelim(q);
        if (flags & MPV_DLM_END)
            return 1;
        if (flags & MPV_DLM_GOP)
            return at + 8 <= size && (data[at + 7] & 0x40) ? 1 : 0;
        if (flags & MPV_DLM_PIC) {
            // A following B picture leaves the result to what comes after it.
            if (at + 6 > size || ((data[at + 5] >> 3) & 7) != 3)
                return 0;
        }
        pos = at + 4;
    }
}
