// Picture, slice and macroblock decoding of the MPEG-1 video decoder.
#include "middleware/mpeg/mpvdec.h"

#include <climits>
#include <cstring>

#include "middleware/kdx/sj_mem.h"
#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvumc.h"
#include "middleware/mpeg/mpvvlc.h"

// Unread bytes of a chunk at or below which the chunk is fetched again.
constexpr int MPVDEC_REFETCH = 2048;

void MPVDEC_InitPicFuncs(void)
{
    memset(mpvdec_picfuncs, 0, sizeof(mpvdec_picfuncs));
    MPV_PICFUNCS& i = mpvdec_picfuncs[1];
    i.mbdec = MPVDEC_DecIpicMb;
    i.skip = MPVUMC_PpicSkipped;
    i.intra[0] = i.intra[1] = MPVUMC_Intra;
    MPV_PICFUNCS& p = mpvdec_picfuncs[2];
    p = i;
    p.mbdec = MPVDEC_DecPpicMb;
    p.forward = MPVUMC_Forward;
    MPV_PICFUNCS& b = mpvdec_picfuncs[3];
    b = p;
    b.mbdec = MPVDEC_DecBpicMb;
    b.skip = MPVUMC_BpicSkipped;
    b.backward = MPVUMC_Backward;
    b.bidirect = MPVUMC_BiDirect;
    // Type 4 gets intra functions but no macroblock decoder, so _mpvdecCanDecode turns it down and
    // the picture is passed over.
    mpvdec_picfuncs[4].intra[0] = mpvdec_picfuncs[4].intra[1] = MPVUMC_Intra;
}

void MPVSL_Init(void) {}
void MPVSL_Finish(void) {}
void MPVSL_Create(void) {}
void MPVSL_Destroy(void) {}

// Clears predictor and vector only; the range fields taken from the picture header must survive
// until the next picture.
void MPVDEC_ResetMv(MPV_MVREC* mv) { mv->predx = mv->predy = mv->x = mv->y = 0; }

// 1024 is the mid-level DC value, 128 scaled by 8, from which the first intra block after a reset
// is predicted.
void MPVDEC_ResetDc(MPV_HANDLE* h) { h->dcpred[0] = h->dcpred[1] = h->dcpred[2] = 1024; }

// The joint's chunk the slice is read from: h->ckdata, h->cklen, with the bit
// reader at bit offset bitoff of its first byte.
static void _mpvdecFetch(MPV_HANDLE* h, SJ_HANDLE sj, int bitoff)
{
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, INT_MAX, &ck);
    h->ckdata = (const uint8_t*)ck.data;
    h->cklen = ck.len;
    // An empty chunk gets offset 0 and an end equal to its start, so the bit reader delivers only
    // zeros.
    h->bitoff = ck.len > 0 ? bitoff : 0;
    MPVBS_Init(&h->br, h->ckdata, h->bitoff, h->ckdata + (ck.len > 0 ? ck.len : 0));
}

// Gives the whole bytes read (all of them when round_up) back to the joint's
// free line and the rest of the chunk back to its data line; the bit offset
// into the next byte.
static int _mpvdecRelease(MPV_HANDLE* h, SJ_HANDLE sj, bool round_up)
{
    if (h->cklen <= 0)
        return 0;
    // With 21 bits read, the plain form frees 2 bytes and returns offset 5, while round_up frees 3
    // bytes and returns 0.
    int bits = MPVBS_Tell(&h->br, h->ckdata);
    int bytes = round_up ? (bits + 7) / 8 : bits / 8;
    int bitoff = round_up ? 0 : bits & 7;
    // The reader can run past the chunk, reading zeros there, so the count is limited to the bytes
    // really held.
    if (bytes >= h->cklen) {
        bytes = h->cklen;
        bitoff = 0;
    }
    SJ_CHUNK ck = {(char*)h->ckdata, h->cklen}, used, rest;
    SJ_SplitChunk(&ck, bytes, &used, &rest);
    if (rest.len > 0)
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &rest);
    if (used.len > 0)
        sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &used);
    // With the chunk marked as gone, a second release returns 0 and hands nothing back twice.
    h->ckdata = nullptr;
    h->cklen = 0;
    return bitoff;
}

int MPVDEC_DecMvComp(MPV_HANDLE* h, const MPV_MVREC* mv, int32_t* pred, int32_t* vec)
{
    // Works on the next 11 bits. If any of the top four is set, the code is short and the top five
    // bits index the small table; otherwise all 11 index the long one. An entry holds the code
    // length in its high byte and the signed motion code in its low byte, 0x7F meaning invalid.
    uint32_t w = MPVBS_Show(&h->br) >> 21;
    uint16_t e = w >= 128 ? mpvvlc_motion_1[w >> 6] : mpvvlc_motion_0[w];
    if ((e & 0xFF) == 0x7F)
        return -1;
    MPVBS_Skip(&h->br, e >> 8);
    int code = (int8_t)(e & 0xFF);
    int delta = code;
    if (code != 0 && mv->fcode1 > 0) {
        int r = (int)MPVBS_Get(&h->br, mv->fcode1);
        int a = code < 0 ? -code : code;
        // The code selects a step of 2^fcode1 and the extra bits the place within it. Code -3 with
        // fcode1 2 and r 1 gives (2 << 2) + 1 + 1 = 10, hence a delta of -10.
        delta = ((a - 1) << mv->fcode1) + r + 1;
        if (code < 0)
            delta = -delta;
    }
    // Shifting up and back wraps the sum into the signed range of the picture's f code. With shift
    // 27 five bits remain, -16 to 15, so 15 + 3 becomes -14. The predictor keeps this value; only
    // the vector is doubled for full-pel pictures.
    int v = (int)((uint32_t)(*pred + delta) << mv->shift) >> mv->shift;
    *pred = v;
    *vec = mv->fullpel ? v * 2 : v;
    return 0;
}

// The horizontal component comes first in the stream. If the vertical one fails, the horizontal
// predictor has already changed, so the caller must leave the slice.
static int _mpvdecMv(MPV_HANDLE* h, MPV_MVREC* mv)
{
    if (MPVDEC_DecMvComp(h, mv, &mv->predx, &mv->x) != 0)
        return -1;
    return MPVDEC_DecMvComp(h, mv, &mv->predy, &mv->y);
}

// The address increment and, when its code carries it, the macroblock type
// (flags with MPV_MB_INCLUDED); -1 for an invalid code.
template <int TYPE> static int _mpvdecIncrement(MPV_HANDLE* h, int* flags)
{
    // Table entries hold the code length in bits 0 to 3, the value in bits 4 to 9 and, above them,
    // the macroblock type flags. Value 34 is stuffing and adds nothing, 35 is the escape, and 36
    // or 0 is invalid.
    int inc = 0;
    for (;;) {
        uint32_t w = MPVBS_Show(&h->br);
        uint16_t e;
        if (TYPE == 1) {
            uint32_t x = w >> 20;
            e = x >= 256 ? mpvvlc_mbai_i_1[x >> 6] : mpvvlc_mbai_i_0[x];
        } else {
            uint32_t x = w >> 21;
            if (TYPE == 2)
                e = x >= 128 ? mpvvlc_mbai_p_1[x >> 6] : mpvvlc_mbai_p_0[x];
            else
                e = x >= 128 ? mpvvlc_mbai_b_1[x >> 6] : mpvvlc_mbai_b_0[x];
        }
        int val = (e >> 4) & 63;
        if (val == 36 || val == 0)
            return -1;
        MPVBS_Skip(&h->br, e & 15);
        if (val == 34)
            continue;
        if (val == 35) {
            // An increment of 40 arrives as one escape and then 7. The limit ends a run of escapes
            // as soon as the sum exceeds the picture's macroblock count.
            inc += 33;
            if (inc > h->mblast + 1)
                return -1;
            continue;
        }
        *flags = TYPE == 1 ? (e >> 10 & 0x1F) | MPV_MB_INCLUDED : e >> 10;
        return inc + val;
    }
}

template <int TYPE> static int _mpvdecType(MPV_HANDLE* h, int flags)
{
    // The increment's table lookup already consumed the type bits here, so reading a type again
    // would lose the stream position.
    if (flags & MPV_MB_INCLUDED)
        return flags & 0x1F;
    uint32_t w = MPVBS_Show(&h->br);
    // P types fit in 5 bits and B types in 6. The low byte of an entry is the code length, where 0
    // marks an invalid code, and the high byte holds the flags.
    uint16_t e = TYPE == 2 ? mpvvlc_p_mbtype[w >> 27] : mpvvlc_b_mbtype[w >> 26];
    if ((e & 0xFF) == 0)
        return -1;
    MPVBS_Skip(&h->br, e & 0xFF);
    return e >> 8;
}

// Per-macroblock end: the callback countdown and the chunk refetch; false
// when a stop is requested.
static bool _mpvdecMbDone(MPV_HANDLE* h, SJ_HANDLE sj)
{
    if (h->stop)
        return false;
    // With a reload value of 5 the callback runs at the fifth macroblock; with 0 or 1 it runs
    // after each one. MPVSL_DecSliceOne reloads the count too, so it starts afresh with each
    // slice.
    if (h->mbcount <= 1) {
        MPV_MBCBFN fn = (MPV_MBCBFN)h->cond[MPV_COND_MBCB_FUNC];
        if (fn)
            fn((int)h->cond[MPV_COND_MBCB_ARG]);
        h->mbcount = (int32_t)h->cond[MPV_COND_MBCB_EVERY];
    } else {
        h->mbcount--;
    }
    int unread = h->cklen - MPVBS_Tell(&h->br, h->ckdata) / 8;
    // Releasing first returns the unread bytes to the data line, so the new chunk begins with them
    // and continues into the data behind. The returned bit offset keeps the reader inside the same
    // byte.
    if (unread <= MPVDEC_REFETCH && sj->vtbl->GetNumData(sj, SJ_LIN_DATA) > 0)
        _mpvdecFetch(h, sj, _mpvdecRelease(h, sj, false));
    return true;
}

// The common macroblock loop of one slice of a picture of coding type TYPE.
template <int TYPE> static int _mpvdecSlice(MPV_HANDLE* h, SJ_HANDLE sj)
{
    bool first = true;
    int mbw = h->atr.mbw;
    // 23 zero bits mean that a start code follows or, since bits past the chunk read as zero, that
    // the data has ended.
    while (MPVBS_Show(&h->br) >> 9 != 0) {
        int flags = 0;
        int inc = _mpvdecIncrement<TYPE>(h, &flags);
        if (inc < 0 || h->mbaddr + inc > h->mblast)
            break;
        h->mbaddr += inc;
        h->mbrow = h->mbaddr / mbw;
        h->mbcol = h->mbaddr % mbw;
        // The first increment of a slice only gives the starting column. Later, an increment of n
        // means n - 1 skipped macroblocks, and h->mbaddr already names the one after them when
        // skip is called.
        if (TYPE != 1 && !first && inc > 1) {
            h->skip(h, inc);
            if (TYPE == 2)
                MPVDEC_ResetMv(&h->fmv);
            MPVDEC_ResetDc(h);
        }
        first = false;
        int type = TYPE == 1 ? flags & 0x1F : _mpvdecType<TYPE>(h, flags);
        if (type < 0 || (TYPE == 1 && !(type & MPV_MB_INTRA)))
            break;
        h->mbtype = type;
        // A new scale stays in force for the following macroblocks until another one replaces it.
        if (type & MPV_MB_QUANT)
            h->qscale = (int32_t)MPVBS_Get(&h->br, 5);
        if (TYPE != 1) {
            if ((type & MPV_MB_FORWARD) && _mpvdecMv(h, &h->fmv) != 0)
                break;
            if (TYPE == 3 && (type & MPV_MB_BACKWARD) && _mpvdecMv(h, &h->bmv) != 0)
                break;
            // A P macroblock without a vector is still predicted through h->forward below, so its
            // vector must be zero.
            if (TYPE == 2 && !(type & MPV_MB_FORWARD))
                MPVDEC_ResetMv(&h->fmv);
        }
        h->cbp = 0;
        if (type & MPV_MB_PATTERN) {
            // The low four bits of the entry are the code length, 0 for an invalid code; the
            // pattern above them is moved to the top of the 32-bit word.
            uint16_t e = mpvvlc_cbp[MPVBS_Show(&h->br) >> 23];
            if ((e & 15) == 0)
                break;
            MPVBS_Skip(&h->br, e & 15);
            h->cbp = (uint32_t)(e & ~15u) << 16;
        }
        if (type & MPV_MB_INTRA) {
            // Both branches have the same effect; the comparison only turns a call of the known
            // function into a direct one.
            if (h->intraloop == mpvcdec_IntraBlocksInt2)
                mpvcdec_IntraBlocksInt2(h);
            else
                h->intraloop(h);
            if (h->intra == MPVUMC_Intra)
                MPVUMC_Intra(h);
            else
                h->intra(h);
            if (TYPE == 3)
                MPVDEC_ResetMv(&h->bmv);
            if (TYPE != 1)
                MPVDEC_ResetMv(&h->fmv);
        } else {
            MPV_RECFN pred = h->forward;
            if (TYPE == 3) {
                bool f = type & MPV_MB_FORWARD, b = type & MPV_MB_BACKWARD;
                // A B macroblock with neither direction flag reuses the previous prediction, which
                // _mpvhdecSetPicFuncs sets to forward for each picture.
                pred = f && b ? h->bidirect : b ? h->backward : f ? h->forward : h->lastpred;
                h->lastpred = pred;
            }
            if (h->cbp) {
                if (h->nintraloop == mpvcdec_NintraBlocksInt2)
                    mpvcdec_NintraBlocksInt2(h);
                else
                    h->nintraloop(h);
            }
            if (pred == MPVUMC_Forward)
                MPVUMC_Forward(h);
            else if (pred == MPVUMC_Backward)
                MPVUMC_Backward(h);
            else if (pred == MPVUMC_BiDirect)
                MPVUMC_BiDirect(h);
            else
                pred(h);
            // DC prediction runs only between consecutive intra macroblocks, so any other kind
            // restarts it.
            MPVDEC_ResetDc(h);
        }
        // The AC error flag is left set, as MPVHDEC_RecoverSj counts and clears it before the next
        // slice.
        if (h->acerr || !_mpvdecMbDone(h, sj))
            break;
    }
    // The partly read byte is dropped, since start codes are byte aligned, and the search goes on
    // from the next whole byte.
    _mpvdecRelease(h, sj, true);
    return MPV_GoNextDelimSj(sj);
}

int MPVDEC_DecIpicMb(MPV_HANDLE* h, SJ_HANDLE sj) { return _mpvdecSlice<1>(h, sj); }
int MPVDEC_DecPpicMb(MPV_HANDLE* h, SJ_HANDLE sj) { return _mpvdecSlice<2>(h, sj); }
int MPVDEC_DecBpicMb(MPV_HANDLE* h, SJ_HANDLE sj) { return _mpvdecSlice<3>(h, sj); }

int MPVSL_DecSliceOne(MPV_HANDLE* h, SJ_HANDLE sj, MPVSL_OUT* out)
{
    int err0 = h->err.errcnt, rcv0 = h->err.rcvcnt;
    out->complete = 0;
    out->errinc = out->rcvinc = 0;
    h->mbcount = (int32_t)h->cond[MPV_COND_MBCB_EVERY];
    _mpvdecFetch(h, sj, 0);
    if (h->cklen < 4) {
        _mpvdecRelease(h, sj, false);
        return 0;
    }
    // The last start code byte is the macroblock row counted from 1. Row 3 in a picture 22
    // macroblocks wide sets the address to 43, so that an increment of 1 lands on 44, column 0.
    int v = h->ckdata[3];
    int prev = h->mbaddr;
    h->mbrow = v - 1;
    h->mbcol = -1;
    h->mbaddr = (v - 1) * h->atr.mbw - 1;
    MPVBS_Skip(&h->br, 32);
    h->qscale = (int32_t)MPVBS_Get(&h->br, 5);
    MPVDEC_ResetMv(&h->fmv);
    MPVDEC_ResetMv(&h->bmv);
    MPVDEC_ResetDc(h);
    // Each 1 bit announces 8 bits of extra information; the 0 bit that ends the list is consumed
    // as well.
    while (MPVBS_Get(&h->br, 1) && MPVBS_Tell(&h->br, h->ckdata) <= h->cklen * 8)
        MPVBS_Skip(&h->br, 8);
    if (MPVBS_Tell(&h->br, h->ckdata) > h->cklen * 8) {
        // The slice header runs past the data: pass its start code only.
        MPVBS_Init(&h->br, h->ckdata, 0, h->ckdata + h->cklen);
        // Consuming these four bytes keeps MPVSL_DecPicture from finding the same slice again.
        MPVBS_Skip(&h->br, 32);
        _mpvdecRelease(h, sj, true);
        return 0;
    }
    int before = h->mbaddr;
    h->mbdec(h, sj);
    if (h->mbaddr == before)
        h->mbaddr = prev;  // nothing decoded: the slice position proves nothing
    out->complete = h->mbaddr == h->mblast;
    out->errinc = h->err.errcnt - err0;
    out->rcvinc = h->err.rcvcnt - rcv0;
    return 0;
}

int MPVSL_DecPicture(MPV_HANDLE* h, SJ_HANDLE sj)
{
    h->req.nslice = 0;
    // Stays -1 unless a slice is decoded, so a picture without usable slices counts as incomplete
    // below.
    h->mbaddr = -1;
    for (;;) {
        if (h->stop)
            return 0;
        int r = MPVHDEC_RecoverSj(h, MPV_DLM_ANY, sj);
        if (r != 0)
            return MPVERR_SetCode(h, r);
        SJ_CHUNK ck;
        // Only a look ahead: the bytes go back to the data line, because the slice decoder, or the
        // header parser after the picture, needs the start code.
        sj->vtbl->GetChunk(sj, SJ_LIN_DATA, 4, &ck);
        int flags = ck.len >= 4 ? MPV_CheckDelim((const unsigned char*)ck.data) : 0;
        if (ck.len > 0)
            sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, &ck);
        if (!(flags & (MPV_DLM_SLICE | MPV_DLM_SLICE1)))
            break;
        h->req.nslice = (h->req.nslice + 1) & 0xFFFF;
        MPVSL_OUT out;
        MPVSL_DecSliceOne(h, sj, &out);
        // Leaving at the last macroblock avoids another search, which would report missing data
        // when the picture ends the stream.
        if (out.complete)
            break;
    }
    if (h->mbaddr != h->mblast)
        h->err.errcnt++;
    return 0;
}

// Whether the picture whose headers were read can be decoded into req.
static bool _mpvdecCanDecode(const MPV_HANDLE* h, const MPV_FRMREQ* req)
{
    int type = h->atr.pictype;
    if (!h->mbdec || !h->intra || !h->scan || h->atr.mbw <= 0 || h->atr.mbh <= 0)
        return false;
    if (!h->mc.outpl.y || !h->mc.outpl.cb || !h->mc.outpl.cr)
        return false;
    if (type == 1)
        return true;
    // P pictures need both reference frames set as well, although their macroblocks predict
    // through forward only.
    if (!h->skip || !h->forward || !req->fwd.y || !req->fwd.cb || !req->fwd.cr || !req->bwd.y || !req->bwd.cb ||
        !req->bwd.cr)
        return false;
    return type == 2 || (h->backward && h->bidirect);
}

int MPV_DecodeFrmSj(MPV_HANDLE* h, SJ_HANDLE sj, MPV_FRMREQ* req)
{
    if (!MPVLIB_IsValidHn(h) || !sj || !req || !req->atr)
        return MPVLIB_SetLibErr(MPV_ERR_DECFRM);
    if (h->version == 2)
        return MPVERR_SetCode(h, MPVM2V_DecodeFrm());
    int err0 = h->err.errcnt, rcv0 = h->err.rcvcnt;
    h->req = *req;
    // The address of the last macroblock: 22 by 15 macroblocks give 329.
    h->mblast = h->atr.mbw * h->atr.mbh - 1;
    MPVUMC_InitOutRfb(h);
    MPVCMC_InitMcOiRt(h);
    MPVCMC_SetCcnt(h);
    MPVCDEC_StartFrame(h);
    MPVBDEC_StartFrame(h);
    int r = 0;
    if (h->stop) {
        h->req.nslice = 0;
    } else if (_mpvdecCanDecode(h, req)) {
        r = MPVSL_DecPicture(h, sj);
        if (r == 0)
            MPVERR_SetCode(h, 0);
    } else {
        h->req.nslice = 0;
        h->err.errcnt++;
        MPVERR_SetCode(h, MPV_ERR_PICFUNC);
        // The undecodable picture is still consumed, so the joint ends up at the next picture, GOP
        // or sequence header or end code. If the data runs out first, condition word 1 selects the
        // result.
        int s = MPV_SkipFrmSj(h, sj);
        r = s == 0 ? 0 : MPVERR_SetCode(h, h->cond[MPV_COND_RECOVER] ? MPV_RES_NODATA : MPV_RES_END);
    }
    MPVUMC_EndOfFrame();
    // The attributes go through the caller's own pointer and the counts are set one by one, so the
    // frame buffers in req stay as given.
    memcpy(req->atr, &h->atr, sizeof(h->atr));
    req->errinc = h->err.errcnt - err0;
    req->rcvinc = h->err.rcvcnt - rcv0;
    req->nslice = h->req.nslice & 0xFFFF;
    return r;
}

int MPV_DecodeFrm(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used, MPV_FRMREQ* req)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_DECFRM);
    SJ_HANDLE sj = buf && buf->address && buf->size >= 0 ? SJMEM_Create((char*)buf->address, buf->size) : nullptr;
    if (!sj)
        return -1;
    int r = MPV_DecodeFrmSj(h, sj, req);
    // What is left on the data line was not consumed. This must be read before the joint is
    // destroyed.
    if (used)
        *used = buf->size - sj->vtbl->GetNumData(sj, SJ_LIN_DATA);
    SJMEM_Destroy(sj);
    return r;
}

int MPV_SkipFrmSj(MPV_HANDLE* h, SJ_HANDLE sj)
{
    if (!MPVLIB_IsValidHn(h) || !sj)
        return MPVLIB_SetLibErr(MPV_ERR_SKIPFRM);
    for (;;) {
        int flags = MPV_GoNextDelimSj(sj);
        if (!flags)
            return MPVERR_SetCode(h, MPV_ERR_NODATA);
        if (flags & MPV_DLM_PICTOP)
            return MPVERR_SetCode(h, 0);
        // Steps over a start code that does not begin a picture; otherwise the search would stop
        // at it again. A joint already at such a beginning returns at once with nothing consumed.
        MPV_MoveChunk2(sj, SJ_LIN_DATA, 4);
    }
}

int MPV_SkipFrm(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used)
{
    if (!MPVLIB_IsValidHn(h))
        return MPVLIB_SetLibErr(MPV_ERR_SKIPFRM);
    int n = buf && buf->address && buf->size > 0 ? buf->size : 0;
    const unsigned char* p = n ? buf->address : nullptr;
    // Tests each byte position that has four bytes left. The start code found is not counted as
    // used: with one at offset 40, used becomes 40. A null or empty buffer gives 0 and the no-data
    // code.
    for (int at = 0; p && at + 4 <= n; at++) {
        if (MPV_CheckDelim(p + at) & MPV_DLM_PICTOP) {
            if (used)
                *used = at;
            return MPVERR_SetCode(h, 0);
        }
    }
    if (used)
        *used = n;
    return MPVERR_SetCode(h, MPV_ERR_NODATA);
}
