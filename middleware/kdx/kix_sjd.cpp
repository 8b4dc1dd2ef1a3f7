/*
 * Splits a stream of interleaved tracks into one output joint per track, or copies a plain KDX
 * stream to the first output. Handles are slots of a static pool, and KIXSJD_ExecServer steps them
 * all. A started slot first parses and removes the stream header, then moves chunks until an end
 * chunk or an error. Whatever a step takes from a joint it gives back before returning: as data if
 * it is still to be read, as free space once used. State steps run under the KIXCRS lock.
 */
#include "middleware/kdx/kix_sjd.h"

#include <climits>
#include <cstring>

#include "middleware/kdx/kdx_hdr.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kel_err.h"

// A slot is free while its used flag is 0; the first Init and the last Finish zero the whole pool,
// which drops any handle still open.
static KIXSJD_OBJ kixsjd_obj[KIXSJD_MAX_HANDLE];
static int32_t kixsjd_init_cnt = 0;
static KIXSJD_SVRFN kixsjd_svr_start = nullptr, kixsjd_svr_end = nullptr;
static void* kixsjd_svr_start_obj = nullptr;
static void* kixsjd_svr_end_obj = nullptr;

// Marks compared byte for byte: the first opens a stream header, the next a track chunk, the third
// an end chunk. The six-byte one closes the header.
static const uint8_t kixsjd_tag_f[4] = {0x41, 0x49, 0x58, 0x46};
static const uint8_t kixsjd_tag_p[4] = {0x41, 0x49, 0x58, 0x50};
static const uint8_t kixsjd_tag_e[4] = {0x41, 0x49, 0x58, 0x45};
static const uint8_t kixsjd_mark[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};

enum {
    KIXSJD_PARSE_SHORT = -1,
    KIXSJD_PARSE_PHRASES = -2,
    KIXSJD_PARSE_SIZE = -3,     // the size field puts the header beyond the bytes at hand
    KIXSJD_PARSE_CORRUPT = -4,  // tables beyond the header or beyond the record
    // Belongs to the step functions, not to the parser, so it does not meet KIXSJD_PARSE_SIZE,
    // which has the same value.
    KIXSJD_NO_CHUNK = -3,
};

// Each byte is widened to unsigned before its shift, because a top byte of 0x80 or more would not
// fit a signed int. Bytes 00 00 17 F8 give 6136.
static uint32_t _be32(const uint8_t* p) { return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3]; }
static uint16_t _be16(const uint8_t* p) { return (uint16_t)(p[0] << 8 | p[1]); }

void KIXSJD_Init(void)
{
    if (kixsjd_init_cnt++ == 0)
        memset((void*)kixsjd_obj, 0, sizeof(kixsjd_obj));
}

void KIXSJD_Finish(void)
{
    if (kixsjd_init_cnt > 0 && --kixsjd_init_cnt == 0)
        memset((void*)kixsjd_obj, 0, sizeof(kixsjd_obj));
}

KIXSJD_HANDLE KIXSJD_Create(int32_t ntr, SJ_HANDLE insj, SJ_HANDLE* outsj)
{
    if (ntr < 0 || ntr > KIXSJD_MAX_TRACK || (ntr > 0 && outsj == nullptr))
        return nullptr;
    for (KIXSJD_OBJ& o : kixsjd_obj) {
        if (o.used)
            continue;
        memset((void*)&o, 0, sizeof(o));
        o.stat = KIXSJD_STAT_STOP;
        o.insj = insj;
        for (int32_t i = 0; i < ntr; i++)
            o.outsj[i] = outsj[i];
        o.nout = (uint8_t)ntr;
        o.hdr.phcap = KIXSJD_DEF_PHRASE;
        // The phrase pointer refers to the table inside this very slot, so a plain copy of the
        // header record would still point here.
        o.hdr.ph = o.hdr.phint;
        o.used = 1;
        return &o;
    }
    return nullptr;
}

void KIXSJD_Destroy(KIXSJD_HANDLE h)
{
    // Zeroing frees the slot. The joints and any phrase work area remain the caller's.
    if (h != nullptr)
        memset((void*)h, 0, sizeof(*h));
}

void KIXSJD_SetPhraseWork(KIXSJD_HANDLE h, void* work, int32_t size)
{
    // The least size is 80 bytes: 64 for rounding and one entry of 16.
    if (h == nullptr || work == nullptr || size < KIXSJD_WORK_ALIGN + (int32_t)sizeof(KIXSJD_PHRASE))
        return;
    uintptr_t w = (uintptr_t)work;
    // Work at 0x1010 with size 1024 gives a table at 0x1040 with (1024 - 64) / 16 = 60 entries.
    // Rounding skips at most 63 bytes, so the 64 taken off cover it.
    h->hdr.ph = (KIXSJD_PHRASE*)((w + KIXSJD_WORK_ALIGN - 1) / KIXSJD_WORK_ALIGN * KIXSJD_WORK_ALIGN);
    h->hdr.phcap = (size - KIXSJD_WORK_ALIGN) / (int32_t)sizeof(KIXSJD_PHRASE);
}

// The pause and link switches and the last parsed header survive a restart; the header is replaced
// when the new one is parsed.
void KIXSJD_Start(KIXSJD_HANDLE h)
{
    if (h == nullptr)
        return;
    h->consumed = h->cnt1 = h->cnt2 = 0;
    h->stat = KIXSJD_STAT_HDR;
}

void KIXSJD_Stop(KIXSJD_HANDLE h)
{
    if (h != nullptr)
        h->stat = KIXSJD_STAT_STOP;
}

int32_t KIXSJD_GetStat(KIXSJD_HANDLE h) { return h ? (int32_t)h->stat : (int32_t)KIXSJD_STAT_STOP; }
void KIXSJD_SetInSj(KIXSJD_HANDLE h, SJ_HANDLE sj)
{
    if (h)
        h->insj = sj;
}
SJ_HANDLE KIXSJD_GetInSj(KIXSJD_HANDLE h) { return h ? h->insj : nullptr; }
// A pause holds back only the moving of data; a header is still parsed while paused.
void KIXSJD_SetPauseSw(KIXSJD_HANDLE h, int32_t sw)
{
    if (h)
        h->pause = (uint8_t)(sw != 0);
}
// With the switch on, an end chunk does not end the slot, so a following stream part in the same
// input is read on. It is cleared when the input is empty after an end chunk.
void KIXSJD_SetLnkSw(KIXSJD_HANDLE h, int32_t sw)
{
    if (h)
        h->lnksw = (uint8_t)(sw != 0);
}
// The function is called for KIX headers only, inside the header step and with the lock held. A
// negative result refuses the stream.
void KIXSJD_SetCbHdrInfo(KIXSJD_HANDLE h, KIXSJD_HDRFN fn, void* obj)
{
    if (h) {
        h->hdr_fn = fn;
        h->hdr_obj = obj;
    }
}

int32_t KIXSJD_GetNumTr(KIXSJD_HANDLE h) { return h ? h->hdr.ntr : 0; }
static bool _trOk(KIXSJD_HANDLE h, int32_t tr) { return h && tr >= 0 && tr < h->hdr.ntr && tr < KIXSJD_MAX_TRACK; }
int32_t KIXSJD_GetSfreq(KIXSJD_HANDLE h, int32_t tr) { return _trOk(h, tr) ? h->hdr.tr[tr].sfreq : 0; }
int32_t KIXSJD_GetNumChan(KIXSJD_HANDLE h, int32_t tr) { return _trOk(h, tr) ? h->hdr.tr[tr].nch : 0; }
int32_t KIXSJD_GetNumPh(KIXSJD_HANDLE h) { return h ? h->hdr.nph : 0; }

static const KIXSJD_PHRASE* _ph(KIXSJD_HANDLE h, int32_t ph)
{
    // nph comes from the stream and phcap from the table in use, so the index is held to both.
    return h && ph >= 0 && ph < h->hdr.nph && ph < h->hdr.phcap ? &h->hdr.ph[ph] : nullptr;
}

void KIXSJD_GetPhMediaInf(KIXSJD_HANDLE h, int32_t ph, int32_t* offset, int32_t* length)
{
    const KIXSJD_PHRASE* p = _ph(h, ph);
    if (offset)
        *offset = p ? p->offset : 0;
    if (length)
        *length = p ? p->length : 0;
}

void KIXSJD_GetPhTime(KIXSJD_HANDLE h, int32_t ph, int32_t* nsmpl, int32_t* fourth)
{
    const KIXSJD_PHRASE* p = _ph(h, ph);
    if (nsmpl)
        *nsmpl = p ? p->nsmpl : 0;
    if (fourth)
        *fourth = p ? p->fourth : 0;
}

int32_t KIXSJD_GetNumSong(KIXSJD_HANDLE h) { return h ? h->hdr.nsong : 0; }

// An output pointer may be null, and a song out of range gives zeros.
void KIXSJD_GetSngInf(KIXSJD_HANDLE h, int32_t song, int32_t* a, int32_t* b, int32_t* c, int32_t* d)
{
    bool ok = h && song >= 0 && song < h->hdr.nsong && song < KIXSJD_MAX_SONG;
    int32_t* out[4] = {a, b, c, d};
    for (int32_t i = 0; i < 4; i++)
        if (out[i])
            *out[i] = ok ? h->hdr.song[song][i] : 0;
}

// A plain KDX stream has one phrase holding its header's total, so the same sum serves both
// formats.
int32_t KIXSJD_GetTotalNumSmpl(KIXSJD_HANDLE h)
{
    int32_t n = 0;
    for (int32_t i = 0; h && i < h->hdr.nph && i < h->hdr.phcap; i++)
        n += h->hdr.ph[i].nsmpl;
    return n;
}

int32_t KIXSJD_GetFmt(KIXSJD_HANDLE h) { return h ? h->fmt : 0; }

// The header at buf into info; see KIXSJD_GetHdrInfo for the results.
static int32_t _parseHeader(const uint8_t* buf, int32_t len, KIXSJD_HDRINFO* info)
{
    // The whole 6144 bytes are needed before anything is judged, even for a stream without a KIX
    // header.
    if (len < KIXSJD_HDR_LEN)
        return KIXSJD_PARSE_SHORT;
    if (memcmp(buf, kixsjd_tag_f, 4) != 0) {
        // The phrase table belongs to the owner, so its pointer and capacity are carried over the
        // clearing. The rest describes a single phrase, song and track, whose details the caller
        // fills in.
        KIXSJD_PHRASE* ph = info->ph;
        int32_t cap = info->phcap;
        memset((void*)info, 0, sizeof(*info));
        info->ph = ph;
        info->phcap = cap;
        info->nph = 1;
        info->nsong = 1;
        info->song[0][1] = 1;
        info->ntr = 1;
        return 0;
    }
    const uint32_t size = _be32(buf + 4);
    // The 8 is taken from len, which is at least 6144 here; adding it to size could wrap around.
    // For 6144 bytes the largest size accepted is 6136.
    if (size > (uint32_t)len - 8u || size < 8)
        return KIXSJD_PARSE_SIZE;
    const int32_t hlen = (int32_t)size + 8;
    // The mark fills the last six bytes of the header: size 6136 makes it 6144 long with the mark
    // at 6138. Without the mark the header counts as not yet complete.
    if (memcmp(buf + size + 2, kixsjd_mark, 6) != 0)
        return KIXSJD_PARSE_SHORT;
    info->b8 = buf[8];
    info->b9 = buf[9];
    info->v10 = (float)_be16(buf + 10);
    info->v12 = (int32_t)_be32(buf + 12);
    // A table smaller than the built-in one is not used; the four entries inside the record
    // replace it.
    if (info->phcap < KIXSJD_DEF_PHRASE || info->ph == nullptr) {
        info->phcap = KIXSJD_DEF_PHRASE;
        info->ph = info->phint;
    }
    // Every table must end before the closing mark.
    const int32_t limit = hlen - 6;
    const int32_t nph = _be16(buf + 24);
    // Checked before the first entry is written, since the count comes from the stream.
    if (nph > info->phcap) {
        KIXERR_CallErr("E2006121801 : Too many phrases.Use the KIXP_SetPhraseWork function.");
        return KIXSJD_PARSE_PHRASES;
    }
    int32_t pos = 32;
    // The extra 8 bytes are the song count record behind the phrases. Four phrases need 32 + 64 +
    // 8 = 104 bytes before the mark.
    if (pos + 16 * nph + 8 > limit)
        return KIXSJD_PARSE_CORRUPT;
    for (int32_t i = 0; i < nph; i++, pos += 16) {
        KIXSJD_PHRASE& p = info->ph[i];
        p.offset = (int32_t)_be32(buf + pos);
        p.length = (int32_t)_be32(buf + pos + 4);
        p.nsmpl = (int32_t)_be32(buf + pos + 8);
        p.fourth = (int32_t)_be32(buf + pos + 12);
    }
    // Read as a signed byte, so values above 127 turn negative and are refused below. The track
    // count is treated the same way.
    const int32_t nsong = (int8_t)buf[pos];
    pos += 8;
    // The last 8 bytes reserve the track count record, which is read right after the songs.
    if (nsong < 0 || nsong > KIXSJD_MAX_SONG || pos + 8 * nsong + 8 > limit)
        return KIXSJD_PARSE_CORRUPT;
    for (int32_t s = 0; s < nsong; s++, pos += 8)
        for (int32_t i = 0; i < 4; i++)
            info->song[s][i] = (int16_t)_be16(buf + pos + 2 * i);
    const int32_t ntr = (int8_t)buf[pos];
    pos += 8;
    if (ntr < 0 || ntr > KIXSJD_MAX_TRACK || pos + 8 * ntr > limit)
        return KIXSJD_PARSE_CORRUPT;
    for (int32_t t = 0; t < ntr; t++, pos += 8) {
        info->tr[t].sfreq = (int32_t)_be32(buf + pos);
        info->tr[t].nch = (int8_t)buf[pos + 4];
    }
    // The counts are stored only after all three tables have passed their limits.
    info->nph = nph;
    info->nsong = nsong;
    info->ntr = (int8_t)ntr;
    return hlen;
}

// For a KIX header ph and phcap of info are read before they are written: set them to a phrase
// table, or to zero for the built-in four entries.
int32_t KIXSJD_GetHdrInfo(const void* buf, int32_t len, KIXSJD_HDRINFO* info)
{
    if (buf == nullptr || len <= 0 || info == nullptr) {
        KIXERR_CallErr("E2003080101 : Illegal parameter is passed.");
        return -1;
    }
    return _parseHeader((const uint8_t*)buf, len, info);
}

// Puts the unread input back and stops the slot in the error state, which only a new start or a
// stop leaves. msg is null when the parser has already reported the error or the owner's callback
// refused the header.
static void _fail(KIXSJD_HANDLE h, SJ_HANDLE sj, SJ_CHUNK* ck, const char* msg)
{
    if (msg)
        KIXERR_CallErr(msg);
    if (ck)
        sj->vtbl->UngetChunk(sj, SJ_LIN_DATA, ck);
    h->stat = KIXSJD_STAT_ERR;
}

static void _statHdr(KIXSJD_HANDLE h)
{
    SJ_HANDLE in = h->insj;
    SJ_CHUNK ck;
    in->vtbl->GetChunk(in, SJ_LIN_DATA, KIXSJD_HDR_LEN, &ck);
    int32_t r = _parseHeader((const uint8_t*)ck.data, ck.len, &h->hdr);
    // Everything goes back to the input and the state stays, so the next step parses again with
    // more data.
    if (r == KIXSJD_PARSE_SHORT) {
        in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
        return;
    }
    if (r == KIXSJD_PARSE_PHRASES)
        return _fail(h, in, &ck, nullptr);
    if (r == KIXSJD_PARSE_SIZE)
        return _fail(h, in, &ck, "E2003043002 : Illegal header size.");
    if (r == KIXSJD_PARSE_CORRUPT)
        return _fail(h, in, &ck, "E2006022301 : Illegal file header.");
    int32_t hlen = r;
    // hlen stays 0 for a plain KDX stream: its header is only looked at, and the split below
    // returns every byte, so the output receives the stream from its start.
    if (r == 0) {
        KDXT_HDRINFO k;
        memset(&k, 0, sizeof(k));
        KDXT_GetHdrInfo((const uint8_t*)ck.data, ck.len, &k);
        if (k.kind != 1)
            return _fail(h, in, &ck, "E2006022301 : Illegal file header.");
        h->hdr.ph[0] = KIXSJD_PHRASE{0, 0, k.total, 0};
        h->hdr.tr[0].nch = (int8_t)k.nch;
        h->hdr.tr[0].sfreq = k.sfreq;
        h->fmt = KIXSJD_FMT_KDX;
    } else {
        // The header has to fill exactly the 6144 bytes taken, so its size field must be 6136
        // here.
        if (hlen != ck.len)
            return _fail(h, in, &ck, "E2003043002 : Illegal header size.");
        h->fmt = KIXSJD_FMT_KIX;
        if (h->hdr_fn != nullptr && h->hdr_fn(h->hdr_obj, &h->hdr) < 0)
            return _fail(h, in, &ck, nullptr);
    }
    SJ_CHUNK used, rest;
    SJ_SplitChunk(&ck, hlen, &used, &rest);
    in->vtbl->UngetChunk(in, SJ_LIN_DATA, &rest);
    in->vtbl->PutChunk(in, SJ_LIN_FREE, &used);
    h->consumed += hlen;
    h->stat = KIXSJD_STAT_EXEC;
}

// Tries every byte position, without regard to alignment, and accepts a tag only when all four
// bytes lie within len.
static int32_t _findId(const uint8_t* p, int32_t len, int32_t from)
{
    for (int32_t i = from; i + 4 <= len; i++)
        if (memcmp(p + i, kixsjd_tag_p, 4) == 0 || memcmp(p + i, kixsjd_tag_e, 4) == 0)
            return i;
    return -1;
}

// Frees the first n bytes of ck on the input and keeps the rest in ck.
static void _consume(KIXSJD_HANDLE h, SJ_CHUNK* ck, int32_t n)
{
    // h->consumed is not touched; the callers add the bytes themselves.
    SJ_CHUNK used, rest;
    SJ_SplitChunk(ck, n, &used, &rest);
    h->insj->vtbl->PutChunk(h->insj, SJ_LIN_FREE, &used);
    *ck = rest;
}

static void _copyOut(SJ_HANDLE out, const char* src, int32_t n)
{
    int32_t done = 0;
    // Free space may come in several pieces, so it is filled piece by piece. The loop gives up
    // when none is left; _demux checks the room beforehand.
    while (done < n) {
        SJ_CHUNK ck;
        out->vtbl->GetChunk(out, SJ_LIN_FREE, n - done, &ck);
        if (ck.len <= 0) {
            out->vtbl->UngetChunk(out, SJ_LIN_FREE, &ck);
            break;
        }
        memcpy(ck.data, src + done, (size_t)ck.len);
        out->vtbl->PutChunk(out, SJ_LIN_DATA, &ck);
        done += ck.len;
    }
}

static int32_t _demux(KIXSJD_HANDLE h)
{
    SJ_HANDLE in = h->insj;
    int32_t result = KIXSJD_NO_CHUNK;
    // Handles up to one chunk per track in a call, and tries at least one when the header names no
    // track.
    for (int32_t n = 0; n < h->hdr.ntr || n == 0; n++) {
        SJ_CHUNK ck;
        in->vtbl->GetChunk(in, SJ_LIN_DATA, INT_MAX, &ck);
        // Bytes in front of the next tag are skipped and freed; without a tag the whole piece is
        // dropped.
        const int32_t at = _findId((const uint8_t*)ck.data, ck.len, 0);
        h->consumed += at < 0 ? ck.len : at;
        _consume(h, &ck, at < 0 ? ck.len : at);
        const uint8_t* p = (const uint8_t*)ck.data;
        // The 16-byte chunk header must be complete before its fields are read.
        if (ck.len < KIXSJD_CHUNK_HDR) {
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
            break;
        }
        if (memcmp(p, kixsjd_tag_e, 4) == 0) {
            // The search starts behind the first 8 bytes so that it does not find this chunk's own
            // tag. Everything up to the next tag, or to the end of the piece, goes with the end
            // chunk.
            const int32_t next = _findId(p, ck.len, 8);
            const int32_t len = next < 0 ? ck.len : next;
            _consume(h, &ck, len);
            h->consumed += len;
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
            if (in->vtbl->GetNumData(in, SJ_LIN_DATA) == 0)
                h->lnksw = 0;
            if (!h->lnksw)
                h->stat = KIXSJD_STAT_END;
            break;
        }
        const uint32_t size = _be32(p + 4);
        const int32_t tr = p[8];
        const int32_t l = (int16_t)_be16(p + 10);
        // size counts the bytes after the first 8, so at least the other 8 header bytes must be
        // there. The upper bound keeps size + 8 within an int32_t.
        if (size < KIXSJD_CHUNK_HDR - 8 || size > (uint32_t)INT32_MAX - 8u) {
            _fail(h, in, &ck, "E2003043004 : Illegal track length.");
            break;
        }
        // A chunk is moved only when it is there in full; until then it stays in the input.
        if ((int64_t)ck.len < (int64_t)size + 8) {
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
            break;
        }
        if (tr >= h->nout || h->outsj[tr] == nullptr) {
            _fail(h, in, &ck, "E2003043003 : Illegal track number.");
            break;
        }
        SJ_HANDLE out = h->outsj[tr];
        // A full output holds back its chunk and those behind it, whatever their track, so the
        // stream order is kept.
        if (l > 0 && out->vtbl->GetNumData(out, SJ_LIN_FREE) < l) {
            in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ck);
            break;
        }
        // The payload may be shorter than the chunk: size 2056 leaves room for 2048 bytes, and
        // with l at 2016 the other 32 are skipped. The input moves on by 2064.
        const int32_t dlen = (int32_t)size - 8;
        if (l < 0 || dlen < l) {
            _fail(h, in, &ck, "E2003043004 : Illegal track length.");
            break;
        }
        result = (int32_t)_be32(p + 12);
        SJ_CHUNK chunk, rest;
        SJ_SplitChunk(&ck, (int32_t)size + 8, &chunk, &rest);
        in->vtbl->UngetChunk(in, SJ_LIN_DATA, &rest);
        // The copy comes before the chunk is returned as free space, because its bytes may be
        // overwritten after that.
        _copyOut(out, chunk.data + KIXSJD_CHUNK_HDR, l);
        in->vtbl->PutChunk(in, SJ_LIN_FREE, &chunk);
        h->consumed += (int32_t)size + 8;
    }
    return result;
}

// Moves as much as fits in one piece on both sides and returns the remainder to the input. It does
// not change the state, so a plain stream stays in execution until it is stopped.
static void _passThrough(KIXSJD_HANDLE h)
{
    SJ_HANDLE in = h->insj, out = h->outsj[0];
    if (out == nullptr)
        return;
    SJ_CHUNK ick, ock;
    in->vtbl->GetChunk(in, SJ_LIN_DATA, INT_MAX, &ick);
    out->vtbl->GetChunk(out, SJ_LIN_FREE, ick.len, &ock);
    const int32_t n = ock.len;
    if (n > 0)
        memcpy(ock.data, ick.data, (size_t)n);
    out->vtbl->PutChunk(out, SJ_LIN_DATA, &ock);
    _consume(h, &ick, n);
    in->vtbl->UngetChunk(in, SJ_LIN_DATA, &ick);
    h->consumed += n;
}

int32_t KIXSJD_ExecHndl(KIXSJD_HANDLE h)
{
    int32_t r = KIXSJD_NO_CHUNK;
    if (h == nullptr || !h->used || h->insj == nullptr)
        return r;
    KIXCRS_Lock();
    if (h->stat == KIXSJD_STAT_HDR) {
        _statHdr(h);
    } else if (h->stat == KIXSJD_STAT_EXEC && !h->pause) {
        if (h->fmt == KIXSJD_FMT_KIX) {
            r = _demux(h);
            // A last chunk value of -1 brings one more pass in the same step, but not a third. The
            // state is tested again because the first pass may have met the end or an error.
            if (r == -1 && h->stat == KIXSJD_STAT_EXEC)
                r = _demux(h);
        } else {
            _passThrough(h);
        }
    }
    KIXCRS_Unlock();
    return r;
}

void KIXSJD_ExecServer(void)
{
    if (kixsjd_svr_start)
        kixsjd_svr_start(kixsjd_svr_start_obj);
    // Eight rounds over the pool rather than eight steps per slot, so the streams advance side by
    // side. Free slots return at once, and the two callbacks run outside the lock.
    for (int32_t k = 0; k < 8; k++)
        for (KIXSJD_OBJ& o : kixsjd_obj)
            KIXSJD_ExecHndl(&o);
    if (kixsjd_svr_end)
        kixsjd_svr_end(kixsjd_svr_end_obj);
}

// Either function may be null, which leaves out that call.
void KIXSJD_SetServerCallback(KIXSJD_SVRFN start_fn, void* start_obj, KIXSJD_SVRFN end_fn, void* end_obj)
{
    kixsjd_svr_start = start_fn;
    kixsjd_svr_start_obj = start_obj;
    kixsjd_svr_end = end_fn;
    kixsjd_svr_end_obj = end_obj;
}
