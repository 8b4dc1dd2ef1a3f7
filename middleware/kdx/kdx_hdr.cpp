/*
 * Reads and writes the big-endian stream header: two magic bytes, a 16-bit offset N that makes the
 * header N + 4 bytes long, fixed fields, then optional extension and loop data. The KDX_DecodeInfo
 * readers each repeat the magic and length checks and fetch one group of fields, so they can be
 * called in any order. KDX_DecodeHeader instead fills one record in a single pass, and
 * KDXT_GetHdrInfo reduces that record to a summary. No state is kept between calls; results go
 * straight into the caller's memory.
 */
#include "middleware/kdx/kdx_hdr.h"

#include <cstring>

#include "middleware/kdx/kdx_err.h"

// Forms the last six bytes of a header, at N - 2 up to N + 4; KDX_IsKdxFmt looks for it there.
const uint8_t KDX_HDR_MARKER[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};

enum {
    KDX_LOOP_OFS_V4 = 32,     // loop block of a version-4 header
    KDX_LOOP_OFS = 20,        // loop block of every other version
    KDX_LOOP_ENTRY_LEN = 20,
    KDX_AINF_LEN = 32,
    KDX_PLAYPRM_LEN = 12,
};

static inline uint32_t _kdxBe16(const uint8_t* p) { return ((uint32_t)p[0] << 8) | p[1]; }

// The casts come before the shifts because a byte of 0x80 or more shifted by 24 would overflow a
// signed int.
static inline uint32_t _kdxBe32(const uint8_t* p)
{
    return ((uint32_t)p[0] << 24) | ((uint32_t)p[1] << 16) | ((uint32_t)p[2] << 8) | p[3];
}

// Reads two bytes without a length check, so callers must test the length first.
static inline bool _kdxIsHdrMagic(const uint8_t* p) { return p[0] == KDX_HDR_MAGIC0 && p[1] == KDX_HDR_MAGIC1; }

// The header offset N as a signed 16-bit value, for the minimum checks.
static inline int32_t _kdxSignedOfs(const uint8_t* buf) { return (int16_t)_kdxBe16(buf + 2); }

static inline int32_t _kdxLoopOfs(uint8_t version) { return version == 4 ? KDX_LOOP_OFS_V4 : KDX_LOOP_OFS; }

// Returns -1 for a short buffer and -2 for wrong magic, leaving the outputs untouched in both
// cases; the other KDX_DecodeInfo readers use the same codes.
int32_t KDX_DecodeInfo(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                       uint8_t* blksize, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl)
{
    if (len < 16)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -2;
    *hdrlen = (int32_t)_kdxBe16(buf + 2) + 4;
    *type = buf[4];
    *blksize = buf[5];
    *bits = buf[6];
    *nch = buf[7];
    *rate = (int32_t)_kdxBe32(buf + 8);
    *total = (int32_t)_kdxBe32(buf + 12);
    // Samples per block: two bytes of each block are not counted, so a block size of 18 with 4
    // bits gives (144 - 16) / 4 = 32. Zero bits yields 0 instead of a division by zero.
    const int32_t sbits = (int8_t)buf[6];
    *blksmpl = sbits == 0 ? 0 : ((int8_t)buf[5] * 8 - 16) / sbits;
    return 0;
}

int32_t KDX_DecodeInfoExADPCM2(const uint8_t* buf, int32_t len, uint16_t* cutoff)
{
    if (len < 18)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -2;
    // N must be at least 14, a header of 18 bytes, to cover the field at 16 and 17. Offsets from
    // 0x8000 up read as negative and are rejected too.
    if (_kdxSignedOfs(buf) <= 13)
        return -1;
    *cutoff = (uint16_t)_kdxBe16(buf + 16);
    return 0;
}

int32_t KDX_DecodeInfoExVer(const uint8_t* buf, int32_t len, uint8_t* version, uint8_t* flags)
{
    if (len < 20)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -2;
    if (_kdxSignedOfs(buf) <= 15)
        return -1;
    *version = buf[18];
    *flags = buf[19];
    return 0;
}

// s1 and s2 each need room for two values, which are stored interleaved. Any failure of the
// version check, wrong magic included, comes back as -1.
int32_t KDX_DecodeInfoExIdly(const uint8_t* buf, int32_t len, int16_t* s1, int16_t* s2)
{
    uint8_t version, flags;
    if (KDX_DecodeInfoExVer(buf, len, &version, &flags) != 0)
        return -1;
    // Versions up to 3 count as success with all values zero, so the caller needs no version test.
    if (version <= 3) {
        s1[0] = s2[0] = s1[1] = s2[1] = 0;
        return 0;
    }
    if (len < 32)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -2;
    if (_kdxSignedOfs(buf) <= 27)
        return -1;
    s1[0] = (int16_t)_kdxBe16(buf + 24);
    s2[0] = (int16_t)_kdxBe16(buf + 26);
    s1[1] = (int16_t)_kdxBe16(buf + 28);
    s2[1] = (int16_t)_kdxBe16(buf + 30);
    return 0;
}

// Version and the size checks shared by the loop and AINF readers; stores the
// loop block's offset.
static int32_t _kdxCheckLoopHdr(const uint8_t* buf, int32_t len, int32_t need_v4, int32_t need, int32_t* lofs)
{
    uint8_t version, flags;
    const int32_t r = KDX_DecodeInfoExVer(buf, len, &version, &flags);
    if (r != 0)
        return r;
    // Version 4 has its loop block 12 bytes later (32 instead of 20), so its minimum is 12 bytes
    // larger.
    if (version == 4)
        need = need_v4;
    if (len < need)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -2;
    // The header itself must reach the minimum, not just the buffer: a need of 48 requires N of at
    // least 44.
    if (_kdxSignedOfs(buf) < need - 4)
        return -1;
    *lofs = _kdxLoopOfs(version);
    return 0;
}

int32_t KDX_DecodeInfoExLoop(const uint8_t* buf, int32_t len, int32_t* ins, int16_t* nloop, int16_t* type,
                             int32_t* start_smpl, int32_t* start_ofst, int32_t* end_smpl, int32_t* end_ofst)
{
    *nloop = 0;
    int32_t l = 0;
    const int32_t r = _kdxCheckLoopHdr(buf, len, 60, 48, &l);
    if (r != 0)
        return r;
    *ins = (int16_t)_kdxBe16(buf + l);
    *nloop = (int16_t)_kdxBe16(buf + l + 2);
    // Only a count of exactly one is accepted. The count read stays in *nloop on this path, so a
    // nonzero *nloop alone does not mean the loop fields were set.
    if (*nloop != 1)
        return -2;
    *type = (int16_t)_kdxBe16(buf + l + 6);
    *start_smpl = (int32_t)_kdxBe32(buf + l + 8);
    *start_ofst = (int32_t)_kdxBe32(buf + l + 12);
    *end_smpl = (int32_t)_kdxBe32(buf + l + 16);
    *end_ofst = (int32_t)_kdxBe32(buf + l + 20);
    return 0;
}

// Returns 0 even when no loop could be read; the caller must test *loop instead.
int32_t KDX_DecodeInfoExLoopEncTime(const uint8_t* buf, int32_t len, int32_t* loop, int32_t* start, int32_t* end)
{
    int32_t ins = 0, start_smpl = 0, start_ofst = 0, end_smpl = 0, end_ofst = 0;
    int16_t nloop = 0, type = 0;
    const int32_t r =
        KDX_DecodeInfoExLoop(buf, len, &ins, &nloop, &type, &start_smpl, &start_ofst, &end_smpl, &end_ofst);
    if (r == 0) {
        // Both loop points move back by the part of ins beyond a multiple of 2048: with ins 2100
        // the remainder is 52, and a start of 10052 becomes 10000. A negative ins leaves a
        // negative remainder and moves them forward.
        const int32_t rem = ins % 2048;
        *loop = 1;
        // Stored sample numbers are any 32-bit values: the difference wraps
        // as the cabinet's 32-bit arithmetic wraps.
        *start = (int32_t)((uint32_t)start_smpl - (uint32_t)rem);
        *end = (int32_t)((uint32_t)end_smpl - (uint32_t)rem);
    } else {
        *loop = 0;
        *start = 0;
        *end = 0;
    }
    return 0;
}

int32_t KDX_DecodeInfoAinf(const uint8_t* buf, int32_t len, int32_t* ainf_len, uint8_t* id, int16_t* volume,
                           int16_t* pan)
{
    *ainf_len = 0;
    int32_t l = 0;
    const int32_t r = _kdxCheckLoopHdr(buf, len, 72, 60, &l);
    if (r != 0)
        return r;
    // With no loops the block follows the 4-byte start of the loop block; otherwise it lies one
    // entry further, at 20 + 4 + 20 = 44 for version 3.
    const int32_t pos = _kdxBe16(buf + l + 2) == 0 ? l + 4 : l + 4 + KDX_LOOP_ENTRY_LEN;
    // Behind a loop entry the block may reach past the minimum length.
    if (pos + 4 > len)
        return -1;
    if (memcmp(buf + pos, "AINF", 4) != 0)
        return -2;
    if (pos + KDX_AINF_LEN > len)
        return -1;
    *ainf_len = (int32_t)_kdxBe32(buf + pos + 4);
    // Copies 16 raw bytes and adds no terminator; id must have room for all of them.
    memcpy(id, buf + pos + 8, 16);
    *volume = (int16_t)_kdxBe16(buf + pos + 24);
    pan[0] = (int16_t)_kdxBe16(buf + pos + 28);
    pan[1] = (int16_t)_kdxBe16(buf + pos + 30);
    return 0;
}

// The footer shares the first magic byte with the header and differs in the second. Its length is
// also the stored value plus 4.
int32_t KDX_DecodeFooter(const uint8_t* buf, int32_t len, int32_t* ftrlen)
{
    if (len < 16)
        return -1;
    if (buf[0] != KDX_HDR_MAGIC0 || buf[1] != KDX_FTR_MAGIC1)
        return -2;
    *ftrlen = (int32_t)_kdxBe16(buf + 2) + 4;
    return 0;
}

int32_t KDX_ScanInfoCode(const uint8_t* buf, int32_t len, int32_t* pos)
{
    // Tests even offsets only, so a header at an odd offset is not found. The bound keeps the
    // second magic byte inside the buffer.
    for (int32_t i = 0; i < len - 1; i += 2) {
        if (_kdxIsHdrMagic(buf + i)) {
            *pos = i;
            return 0;
        }
    }
    *pos = 0;
    // *pos is 0 here as well as for a match at the start; only the return value tells them apart.
    return -1;
}

// Answers 1 or 0 rather than an error code, and writes hdrlen, which may be null, only on 1.
int32_t KDX_IsKdxFmt(const uint8_t* buf, int32_t len, int32_t* hdrlen)
{
    if (len < 16 || !_kdxIsHdrMagic(buf) || len < KDX_ISFMT_MIN_LEN)
        return 0;
    const int32_t n = (int32_t)_kdxBe16(buf + 2);
    // The marker must lie inside the run: N - 2 >= 0 and N + 4 <= len.
    if (n < 2 || n + 4 > len)
        return 0;
    // With N = 32 the marker is expected at bytes 30 to 35, and the header ends at 36.
    if (memcmp(buf + n - 2, KDX_HDR_MARKER, sizeof(KDX_HDR_MARKER)) != 0)
        return 0;
    if (hdrlen != nullptr)
        *hdrlen = n + 4;
    return 1;
}

uint32_t KDX_CalcHdrInfoLen(const void* loop_info, uint32_t a, uint32_t b, uint32_t align)
{
    if (align == 0)
        align = 1;
    // A loop adds 24 bytes, as many as the 4-byte start of a loop block plus one entry.
    const uint32_t fixed = loop_info == nullptr ? 33u : 57u;
    // Picks the length that, with b added, lands on the first multiple of align strictly above a +
    // b + fixed. For a = 0, b = 100, align = 2048 and no loop: 2048 * (2181 / 2048) - 100 = 1948.
    return align * ((a + b + align + fixed) / align) - b;
}

// Consumes 12 bytes. A value whose leading switch is not positive is skipped, so the record keeps
// what it held before.
static void _kdxReadPlayPrm(const uint8_t* p, KDXHDR_PLAYPRM* pp)
{
    pp->a = (int16_t)_kdxBe16(p);
    if (pp->a > 0)
        pp->b = (uint16_t)_kdxBe16(p + 2);
    for (int32_t i = 0; i < KDXHDR_PP_NUM; i++) {
        pp->pair[i].sw = (int8_t)p[4 + 2 * i];
        if (pp->pair[i].sw > 0)
            pp->pair[i].value = p[5 + 2 * i];
    }
}

// Returns -1 below 4 bytes, -4 for wrong magic and -2 for an incomplete or too small header,
// unlike the KDX_DecodeInfo readers. Parts the header lacks are left unwritten although 0 is
// returned, so callers should clear info first.
int32_t KDX_DecodeHeader(const uint8_t* buf, int32_t len, int32_t* ofs, KDXHDR_INFO* info)
{
    if (ofs != nullptr)
        *ofs = 0;
    if (len <= 3)
        return -1;
    if (!_kdxIsHdrMagic(buf))
        return -4;
    const int32_t n = (int32_t)_kdxBe16(buf + 2);
    if (ofs != nullptr)
        *ofs = n;
    // Without a record the call only checks the magic and reports N, which is not yet the header
    // length N + 4.
    if (info == nullptr)
        return 0;
    if (n + 4 > len || n <= 21)
        return -2;
    info->type = buf[4];
    info->blksize = buf[5];
    info->bits = buf[6];
    info->nch = (int8_t)buf[7];
    info->sfreq = _kdxBe32(buf + 8);
    info->total = _kdxBe32(buf + 12);
    info->cutoff = (uint16_t)_kdxBe16(buf + 16);
    info->version = buf[18];
    info->flags = buf[19];

    // Everything read below lies before byte N + 2: R counts the bytes from
    // the first loop entry up to there.
    int32_t rest = n - 22 - (info->version == 4 ? 12 : 0);
    if (rest <= 3)
        return 0;
    const int32_t l = _kdxLoopOfs(info->version);
    const int32_t nloop = (int16_t)_kdxBe16(buf + l + 2);
    info->nloop = (int16_t)nloop;
    // A count that is negative or needs more bytes than remain ends decoding with success; nloop
    // is already stored, but the loop fields are not.
    if (nloop < 0 || KDX_LOOP_ENTRY_LEN * nloop > rest)
        return 0;
    // The record keeps the first loop entry; further ones are skipped.
    const uint8_t* e = buf + l + 4;
    if (nloop >= 1) {
        info->loop.reserved = (int16_t)_kdxBe16(e);
        info->loop.type = (int16_t)_kdxBe16(e + 2);
        info->loop.start_smpl = (int32_t)_kdxBe32(e + 4);
        info->loop.start_ofst = (int32_t)_kdxBe32(e + 8);
        info->loop.end_smpl = (int32_t)_kdxBe32(e + 12);
        info->loop.end_ofst = (int32_t)_kdxBe32(e + 16);
    }
    rest -= KDX_LOOP_ENTRY_LEN * nloop;
    const uint8_t* p = e + KDX_LOOP_ENTRY_LEN * nloop;
    // Each set needs its full 12 bytes. For version 3 with N = 66 and one loop, rest is 44, then
    // 24 after the entry, enough for both sets.
    for (int32_t ch = 0; ch < 2 && rest >= KDX_PLAYPRM_LEN; ch++) {
        _kdxReadPlayPrm(p, &info->playprm[ch]);
        p += KDX_PLAYPRM_LEN;
        rest -= KDX_PLAYPRM_LEN;
    }
    return 0;
}

int32_t KDX_EncodeHeader(uint8_t* buf, int32_t size, int32_t* written, const KDXHDR_INFO* info)
{
    if (written != nullptr)
        *written = 0;
    if (buf == nullptr || info == nullptr || size < KDX_ENC_HDR_LEN)
        return -1;
    buf[0] = KDX_HDR_MAGIC0;
    buf[1] = KDX_HDR_MAGIC1;
    // Readers add 4 to this value to get the header length, so 4 is taken off here.
    KDXHDR_WriteBeShort(buf + 2, KDX_ENC_HDR_LEN - 4);
    buf[4] = info->type;
    buf[5] = info->blksize;
    buf[6] = info->bits;
    buf[7] = (uint8_t)info->nch;
    KDXHDR_WriteBeLong(buf + 8, (int32_t)info->sfreq);
    KDXHDR_WriteBeLong(buf + 12, (int32_t)info->total);
    KDXHDR_WriteBeShort(buf + 16, info->cutoff);
    buf[18] = info->version;
    buf[19] = info->flags;
    // Clears the loop count at 22 as well, so versions other than 4 read back as having no loops;
    // the record's loop and play parameters are not written.
    memset(buf + 20, 0, 10);
    memcpy(buf + 30, KDX_HDR_MARKER, sizeof(KDX_HDR_MARKER));
    if (written != nullptr)
        *written = KDX_ENC_HDR_LEN;
    return 0;
}

void KDXT_GetHdrInfo(const uint8_t* buf, int32_t len, KDXT_HDRINFO* hdrinfo)
{
    if (buf == nullptr || hdrinfo == nullptr) {
        KDXERR_CallErrFunc1_("E02041201: NULL pointer is passed.(KDXT_GetHdrInfo)");
        return;
    }
    KDXHDR_INFO info;
    // Needed because KDX_DecodeHeader can succeed without touching the loop fields; a stream
    // without loops then reports 0 for both loop points.
    memset(&info, 0, sizeof(info));
    int32_t ofs = 0;
    const int32_t r = KDX_DecodeHeader(buf, len, &ofs, &info);
    if (r == -4) {
        KDXERR_CallErrFunc1_("E02041201: Can not get header information.(KDXT_GetHdrInfo)");
        return;
    }
    // Both length errors, -1 and -2, end in this one message, and hdrinfo stays unchanged as on
    // the other error paths.
    if (r < 0) {
        KDXERR_CallErrFunc1_("E02041201: Buffer size is too short.(KDXT_GetHdrInfo)");
        return;
    }
    hdrinfo->kind = info.version == 6 ? 2 : 1;
    hdrinfo->sfreq = (int32_t)info.sfreq;
    hdrinfo->nch = info.nch;
    hdrinfo->bits = info.bits;
    hdrinfo->total = (int32_t)info.total;
    hdrinfo->nloop = info.nloop;
    hdrinfo->lp_start = info.loop.start_smpl;
    hdrinfo->lp_end = info.loop.end_smpl;
}

// Stores only the low 16 bits: 0x12345 is written as 0x23, 0x45.
void KDXHDR_WriteBeShort(uint8_t* p, int32_t v)
{
    p[0] = (uint8_t)(v >> 8);
    p[1] = (uint8_t)v;
}

void KDXHDR_WriteLeShort(uint8_t* p, int32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)(v >> 8);
}

void KDXHDR_WriteBeLong(uint8_t* p, int32_t v)
{
    // Shifting the unsigned value gives the same bytes for negative numbers on any compiler.
    p[0] = (uint8_t)((uint32_t)v >> 24);
    p[1] = (uint8_t)((uint32_t)v >> 16);
    p[2] = (uint8_t)((uint32_t)v >> 8);
    p[3] = (uint8_t)v;
}

void KDXHDR_WriteLeLong(uint8_t* p, int32_t v)
{
    p[0] = (uint8_t)v;
    p[1] = (uint8_t)((uint32_t)v >> 8);
    p[2] = (uint8_t)((uint32_t)v >> 16);
    p[3] = (uint8_t)((uint32_t)v >> 24);
}
