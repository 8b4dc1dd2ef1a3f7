/*
 * Turns WAV, AIFF, AU and SPSD streams into 16-bit samples for the basic decoder. A recogniser
 * looks at the leading bytes, a reader pulls the stream fields out of the header, and a header
 * decoder stores them in the handle through one shared routine that also checks the channel count.
 * After that the job functions pick a sample converter by sub-format and run the common step,
 * which copies frames from the handle's input into its job buffer. Multi-byte fields are put
 * together byte by byte, so neither the alignment of the input nor the byte order of the host
 * matters.
 */
#include "middleware/kdx/kdx_pcm.h"

#include <array>
#include <cstring>

static inline uint32_t _pcmLe16(const uint8_t* p) { return (uint32_t)p[0] | ((uint32_t)p[1] << 8); }
static inline uint32_t _pcmLe32(const uint8_t* p) { return _pcmLe16(p) | (_pcmLe16(p + 2) << 16); }
static inline uint32_t _pcmBe16(const uint8_t* p) { return ((uint32_t)p[0] << 8) | (uint32_t)p[1]; }
static inline uint32_t _pcmBe32(const uint8_t* p) { return (_pcmBe16(p) << 16) | _pcmBe16(p + 2); }

// Mu-law bytes are stored inverted, so the bits are flipped first: low four are the mantissa, next
// three the shift, top one the sign. The bias 0x84 is added before the shift and taken off after
// it. Byte 0xFF gives 0x84 - 0x84 = 0; byte 0x00 gives (0x78 + 0x84) << 7 = 32256, and so 132 -
// 32256 = -32124.
static constexpr int16_t _pcmUlawOne(uint8_t b)
{
    const uint32_t u = (uint8_t)~b;
    const int32_t t = (int32_t)((((u & 0x0F) << 3) + 0x84) << ((u & 0x70) >> 4));
    return (int16_t)((u & 0x80) ? (0x84 - t) : (t - 0x84));
}

static constexpr std::array<int16_t, 256> _pcmUlawTable()
{
    std::array<int16_t, 256> t{};
    for (int i = 0; i < 256; i++)
        t[i] = _pcmUlawOne((uint8_t)i);
    return t;
}

// Being constexpr, the table is complete before any code runs and needs no set-up call.
static constexpr std::array<int16_t, 256> kdxpcm_ulaw = _pcmUlawTable();

int16_t KDXPCM_Ulaw(uint8_t b) { return kdxpcm_ulaw[b]; }

int32_t KDXB_CheckSpsd(const uint8_t* buf) { return buf != nullptr && memcmp(buf, "SPSD", 4) == 0; }

// No length is passed, so the caller must have 12 bytes ready; bytes 8 to 11 are looked at only
// after the first tag matches.
int32_t KDXB_CheckWav(const uint8_t* buf)
{
    return buf != nullptr && memcmp(buf, "RIFF", 4) == 0 && memcmp(buf + 8, "WAVE", 4) == 0;
}

int32_t KDXB_CheckAiff(const uint8_t* buf)
{
    return buf != nullptr && memcmp(buf, "FORM", 4) == 0 && memcmp(buf + 8, "AIFF", 4) == 0;
}

int32_t KDXB_CheckAu(const uint8_t* buf)
{
    // Comparing four bytes of ".sd" takes in its terminator, so the second form matches only when
    // the fourth byte is zero.
    return buf != nullptr && (memcmp(buf, ".snd", 4) == 0 || memcmp(buf, ".sd", 4) == 0);
}

// First offset of a four-byte tag whose following need bytes lie inside buf.
static int32_t _pcmFindTag(const uint8_t* buf, int32_t len, const char* tag, int32_t need)
{
    // The search goes byte by byte and does not follow chunk sizes. The first match decides: if
    // its need bytes do not fit, the result is -1 and no later match is tried.
    for (int32_t i = 0; i + 4 <= len; i++)
        if (memcmp(buf + i, tag, 4) == 0)
            return (int64_t)i + need <= len ? i : -1;
    return -1;
}

int32_t KDX_DecodeInfoWav(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                          uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                          int16_t* subfmt)
{
    if (buf == nullptr)
        return -1;
    // 24 bytes are the tag, the chunk size and the 16 bytes of format fields, which covers every
    // read from f below.
    const int32_t fmt = _pcmFindTag(buf, len, "fmt ", 24);
    if (fmt < 0)
        return -1;
    const uint8_t* f = buf + fmt;
    // The format tag is compared as a signed value: 0 and 1 pass, and so does 0xFFFE (the
    // extensible format), which reads as -2.
    if ((int16_t)_pcmLe16(f + 8) > 1)
        return -1;
    // Only the tag and the size field have to be present; the samples themselves may still be
    // outside buf.
    const int32_t data = _pcmFindTag(buf, len, "data", 8);
    if (data < 0)
        return -1;
    const int32_t chan = (int32_t)_pcmLe16(f + 10);
    const int32_t sfreq = (int32_t)_pcmLe32(f + 12);
    const int8_t align = (int8_t)(uint8_t)_pcmLe16(f + 20);
    const uint8_t bps = (uint8_t)_pcmLe16(f + 22);
    const int32_t size = (int32_t)_pcmLe32(buf + data + 4);
    // A block length of 0 or above 127 bytes, or a data size above 2 GB,
    // cannot give a sample count.
    if (align <= 0 || size < 0 || (chan != 1 && chan != 2) || sfreq == 0)
        return -1;
    *hdrlen = data + 8;
    *type = KDXB_ENC_PCM;
    *rate = sfreq;
    *nch = (uint8_t)chan;
    *bits = bps;
    *blklen = (uint8_t)align;
    *total = size / align;
    *blksmpl = 1;
    // The outputs above are already written here, so a caller must not rely on them being
    // unchanged after -1.
    switch (bps) {
    case 16: *subfmt = KDXPCM_WAV_16; break;
    case 8: *subfmt = KDXPCM_WAV_8; break;
    // The data is counted as 16-bit samples, whatever block length the header gives. With 4096
    // data bytes and two channels, blklen is 4 and total is 4096 / 2 / 2 = 1024 frames.
    case 4:
        *blklen = (uint8_t)(2 * chan);
        *blksmpl = 4;
        *total = (size / 2) / chan;
        *bits = 16;
        *subfmt = KDXPCM_WAV_4;
        break;
    default:
        // Only 4, 8 and 16-bit samples have a job.
        return -1;
    }
    return 0;
}

int32_t KDX_ScanInfoCodeWav(const uint8_t* buf, int32_t len, int32_t* pos)
{
    *pos = 0;
    if (buf == nullptr)
        return -1;
    // The last offset tried is len - 4, where four bytes still fit; a run shorter than that skips
    // the loop.
    for (int32_t i = 0; i < len - 3; i++)
        if (memcmp(buf + i, "RIFF", 4) == 0) {
            *pos = i;
            return 0;
        }
    return -1;
}

int32_t KDX_DecodeInfoAiff(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                           uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl)
{
    *hdrlen = 0;
    // A shorter run gives -1, which KDXB_DecodeHeaderAiff turns into a wait for more data.
    if (buf == nullptr || len < 4096)
        return -1;
    if (!KDXB_CheckAiff(buf))
        return -1;
    // The FORM size counts from byte 8. It is widened to 64 bits because a large 32-bit size plus
    // 8 would wrap.
    const int64_t end = 8 + (int64_t)_pcmBe32(buf + 4);
    const int64_t stop = end < len ? end : len;
    bool comm = false;
    int64_t start = -1;
    uint32_t chan = 0, frames = 0, ssize = 0, sfreq = 0;
    // Each chunk advances the walk by at least its 8-byte head, so the walk
    // ends; every field is read only when it lies inside buf.
    for (int64_t p = 12; p + 8 <= stop && !(comm && start >= 0);) {
        const uint8_t* c = buf + p;
        const uint32_t size = _pcmBe32(c + 4);
        if (!comm && memcmp(c, "COMM", 4) == 0) {
            if (size < 18)
                return -1;
            if (p + 8 + 18 > len)
                return -1;
            comm = true;
            chan = _pcmBe16(c + 8);
            frames = _pcmBe32(c + 10);
            ssize = _pcmBe16(c + 14);
            const uint32_t expo = _pcmBe16(c + 16);
            const uint32_t mant = _pcmBe16(c + 18);
            // The rate is an 80-bit float, of which only the exponent and the top 16 mantissa bits
            // are used. 22050 Hz has exponent 16397 and mantissa 44100, so the shift is 1. The
            // mask keeps the shift within 0 to 31: 96000 Hz has exponent 16399, which wraps to a
            // shift of 31, gives 0 and is refused below.
            sfreq = mant >> ((16398u - expo) & 31u);
        } else if (start < 0 && memcmp(c, "SSND", 4) == 0) {
            if (p + 16 > len)
                return -1;
            // The sound data follows the 8-byte chunk head, the offset field and the block size
            // field, plus the offset itself.
            start = p + 16 + (int64_t)_pcmBe32(c + 8);
        }
        // Chunks are padded to an even length: a size of 5 advances by 14.
        p += 8 + (int64_t)size + (size & 1);
    }
    if (start < 0)
        return -1;
    // The header length has to survive a round trip through 16 bits. A start of 70000 becomes
    // 4464, differs from start and is refused.
    const int16_t hl = (int16_t)(uint16_t)start;
    if (hl <= 0 || hl != start)
        return KDXPCM_REFUSED;
    if (!comm || (chan != 1 && chan != 2) || (ssize != 8 && ssize != 16) || sfreq == 0)
        return KDXPCM_REFUSED;
    *hdrlen = hl;
    *rate = (int32_t)sfreq;
    *nch = (uint8_t)chan;
    *bits = (uint8_t)ssize;
    *total = (int32_t)frames;
    *type = KDXB_ENC_PCM;
    *blklen = (uint8_t)(chan * ssize / 8);
    *blksmpl = 1;
    return 0;
}

int32_t KDX_DecodeInfoAu(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                         uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                         int16_t* subfmt)
{
    *hdrlen = 0;
    // The fixed header is 24 bytes.
    if (buf == nullptr || len < 24)
        return -1;
    if (!KDXB_CheckAu(buf))
        return -1;
    const uint32_t ofst = _pcmBe32(buf + 4);
    // The sample data must begin within the bytes at hand; until then the result is -1, which the
    // header decoder reports as a wait.
    if ((int64_t)len < (int64_t)ofst)
        return -1;
    int16_t sub = 0;
    uint8_t bps = 0;
    switch (_pcmBe32(buf + 12)) {
    case 1: sub = KDXPCM_AU_ULAW; bps = 8; break;
    case 2: sub = KDXPCM_AU_8; bps = 8; break;
    case 3: sub = KDXPCM_AU_16; bps = 16; break;
    default: return -1;
    }
    // The size is in bytes and total in frames: 4000 bytes of 16-bit stereo give 1000.
    const uint32_t size = _pcmBe32(buf + 8);
    const uint32_t sfreq = _pcmBe32(buf + 16);
    const uint32_t chan = _pcmBe32(buf + 20);
    if ((chan != 1 && chan != 2) || sfreq == 0 || ofst < 24 || ofst >= 32768)
        return KDXPCM_REFUSED;
    *subfmt = sub;
    *total = (int32_t)(bps == 16 ? size / 2 / chan : size / chan);
    *hdrlen = (int32_t)ofst;
    *rate = (int32_t)sfreq;
    *nch = (uint8_t)chan;
    *bits = bps;
    *type = KDXB_ENC_PCM;
    *blklen = (uint8_t)(chan * bps / 8);
    *blksmpl = 1;
    return 0;
}

// The signature is not tested here. Byte 7 holds the header length in units of 16 bytes, so 4
// means 64. The channel field can give 1 to 4, and _pcmSetHeader rejects what is above 2.
int32_t KDX_DecodeInfoSpsd(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                           uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                           int16_t* subfmt)
{
    // The rate field ends at byte 44.
    if (buf == nullptr || len < 44)
        return -1;
    *hdrlen = buf[7] * 16;
    *nch = (uint8_t)((buf[9] & 3) + 1);
    *rate = (int32_t)_pcmLe16(buf + 42);
    switch (buf[8]) {
    case 0: *subfmt = 0; break;
    case 1: *subfmt = 1; break;
    case 2:
    case 3: *subfmt = 2; break;
    default: break;
    }
    *bits = 16;
    *blklen = 2;
    *blksmpl = 1;
    *total = (int32_t)(_pcmLe32(buf + 12) / 2);
    *type = KDXB_ENC_PCM;
    return 0;
}

// Stream fields common to every container once its header has decoded.
static int32_t _pcmSetHeader(KDXB_HANDLE h, int32_t fmt, int32_t hdrlen)
{
    // A handle made for one channel has no buffer for a second.
    if (h->nch < 1 || h->nch > 2 || h->nch > h->create_nch)
        return -1;
    h->fmt = (int16_t)fmt;
    h->hdr_decoded = 1;
    // None of the readers here returns loop data, so values left in the handle by an earlier
    // stream are cleared.
    h->cof = 0;
    h->lp_ins = 0;
    h->nloop = 0;
    h->lp_type = 0;
    h->lp_start_pos = 0;
    h->lp_start_ofst = 0;
    h->lp_end_pos = 0;
    h->lp_end_ofst = 0;
    KDXB_SetJobLayout(h);
    h->def_wrpos = 0;
    h->def_nwr = 0;
    return hdrlen;
}

int32_t KDXB_DecodeHeaderWav(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    int32_t hdrlen = 0;
    if (KDX_DecodeInfoWav(buf, len, &hdrlen, &h->enc_type, &h->bps, &h->blklen, &h->nch, &h->sfreq, &h->total,
                          &h->blksmpl, &h->subfmt) != 0)
        return -1;
    return _pcmSetHeader(h, KDXB_FMT_WAV, hdrlen);
}

// A refused header ends in -1, while other failures become 0 so that the caller tries again with
// more data.
int32_t KDXB_DecodeHeaderAiff(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    int32_t hdrlen = 0;
    const int32_t r = KDX_DecodeInfoAiff(buf, len, &hdrlen, &h->enc_type, &h->bps, &h->blklen, &h->nch,
                                         &h->sfreq, &h->total, &h->blksmpl);
    if (r != 0)
        return r == KDXPCM_REFUSED ? -1 : 0;
    // The AIFF reader has no sub-format output; it lets only 8 and 16 bits through, so the depth
    // alone decides.
    h->subfmt = h->bps == 8 ? KDXPCM_AIFF_8 : KDXPCM_AIFF_16;
    return _pcmSetHeader(h, KDXB_FMT_AIFF, hdrlen);
}

int32_t KDXB_DecodeHeaderAu(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    int32_t hdrlen = 0;
    const int32_t r = KDX_DecodeInfoAu(buf, len, &hdrlen, &h->enc_type, &h->bps, &h->blklen, &h->nch, &h->sfreq,
                                       &h->total, &h->blksmpl, &h->subfmt);
    if (r != 0)
        return r == KDXPCM_REFUSED ? -1 : 0;
    return _pcmSetHeader(h, KDXB_FMT_AU, hdrlen);
}

int32_t KDXB_DecodeHeaderSpsd(KDXB_HANDLE h, const uint8_t* buf, int32_t len)
{
    int32_t hdrlen = 0;
    if (KDX_DecodeInfoSpsd(buf, len, &hdrlen, &h->enc_type, &h->bps, &h->blklen, &h->nch, &h->sfreq, &h->total,
                           &h->blksmpl, &h->subfmt) != 0)
        return 0;
    return _pcmSetHeader(h, KDXB_FMT_SPSD, hdrlen);
}

typedef int16_t (*PCM_CONVFN)(const uint8_t* p);

static int16_t _pcmLe(const uint8_t* p) { return (int16_t)_pcmLe16(p); }
static int16_t _pcmBe(const uint8_t* p) { return (int16_t)_pcmBe16(p); }
// Unsigned 8-bit samples are centred on 128: 0 becomes -32768, 128 becomes 0 and 255 becomes
// 32512.
static int16_t _pcmU8(const uint8_t* p) { return (int16_t)((p[0] - 128) * 256); }
static int16_t _pcmS8(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] << 8); }
static int16_t _pcmMu(const uint8_t* p) { return kdxpcm_ulaw[p[0]]; }

// One PCM job step: take the write window, convert the frames that fit, then
// hand them to the owner. Frames are bytes x channels long; channel 1's sample
// starts chstep bytes after channel 0's. A job never writes past the buffer end.
static void _pcmExec(KDXB_HANDLE h, PCM_CONVFN conv, int32_t bytes, int32_t chstep)
{
    if (h->stat == KDXB_STAT_START && KDXPD_GetStat(h->pd) == KDXPD_STAT_IDLE) {
        int32_t d = 0, a = 0, g = 0;
        h->getwr_fn(h->getwr_obj, &d, &a, &g);
        const int32_t nch = h->job_nch;
        int32_t n = 0;
        // With an unusable window or no input n stays 0, and the job still runs through to its end
        // with nothing converted. Otherwise n is the smallest of three limits: with job_bsize
        // 4096, d 4000, room for 500 and 300 frames of input, 96 frames are converted.
        if (d >= 0 && d <= h->job_bsize && (nch == 1 || nch == 2) && h->data != nullptr) {
            n = h->job_bsize - d;
            if (a < n)
                n = a;
            if (h->ndata < n)
                n = h->ndata;
            if (n < 0)
                n = 0;
        }
        // A rejected d may lie outside the buffer, so it is added only when there is something to
        // write.
        int16_t* out0 = h->job_buf + (n > 0 ? d : 0);
        int16_t* out1 = out0 + h->job_chdist;
        const uint8_t* in = h->data;
        for (int32_t i = 0; i < n; i++, in += bytes * nch) {
            out0[i] = conv(in);
            if (nch == 2)
                out1[i] = conv(in + chstep);
        }
        h->wr_pos = d;
        h->dec_nsmpl = n;
        h->dec_dtlen = n * nch * bytes;
        h->stat = KDXB_STAT_EXEC;
    }
    // A job started above falls through to here, so one call can take it from start to end.
    if (h->stat != KDXB_STAT_EXEC)
        return;
    if (h->addwr_fn != nullptr)
        h->addwr_fn(h->addwr_obj, h->dec_dtlen, h->dec_nsmpl);
    // Set after the callback, which therefore still finds the job in the EXEC state.
    h->stat = KDXB_STAT_END;
}

// Four-byte stereo frames b0 b1 b2 b3 carry channel 0 as b0 + 256 b2 and
// channel 1 as b1 + 256 b3; one channel is plain 16-bit little-endian.
static int16_t _pcmW4(const uint8_t* p) { return (int16_t)(uint16_t)(p[0] | (p[2] << 8)); }

void KDXB_ExecOneWav16(KDXB_HANDLE h) { _pcmExec(h, _pcmLe, 2, 2); }
void KDXB_ExecOneWav8(KDXB_HANDLE h) { _pcmExec(h, _pcmU8, 1, 1); }

void KDXB_ExecOneWav4(KDXB_HANDLE h)
{
    // In stereo, bytes 34 78 12 56 (hex) give 0x1234 for channel 0 and, one byte further on,
    // 0x5678 for channel 1. Mono cannot use _pcmW4, since p[2] would belong to the next sample.
    if (h->job_nch == 2)
        _pcmExec(h, _pcmW4, 2, 1);
    else
        _pcmExec(h, _pcmLe, 2, 2);
}

void KDXB_ExecOneWav(KDXB_HANDLE h)
{
    switch (h->subfmt) {
    case KDXPCM_WAV_16: KDXB_ExecOneWav16(h); break;
    case KDXPCM_WAV_8: KDXB_ExecOneWav8(h); break;
    case KDXPCM_WAV_4: KDXB_ExecOneWav4(h); break;
    default: break;
    }
}

void KDXB_ExecOneSpsd(KDXB_HANDLE h) { _pcmExec(h, _pcmLe, 2, 2); }

void KDXB_ExecOneAiff16(KDXB_HANDLE h) { _pcmExec(h, _pcmBe, 2, 2); }
void KDXB_ExecOneAiff8(KDXB_HANDLE h) { _pcmExec(h, _pcmS8, 1, 1); }

void KDXB_ExecOneAiff(KDXB_HANDLE h)
{
    // Any sub-format other than the 8-bit one runs as 16-bit big-endian.
    if (h->subfmt == KDXPCM_AIFF_8)
        KDXB_ExecOneAiff8(h);
    else
        KDXB_ExecOneAiff16(h);
}

void KDXB_ExecOneAu16(KDXB_HANDLE h) { _pcmExec(h, _pcmBe, 2, 2); }
void KDXB_ExecOneAu8(KDXB_HANDLE h) { _pcmExec(h, _pcmS8, 1, 1); }
void KDXB_ExecOneAuUlaw(KDXB_HANDLE h) { _pcmExec(h, _pcmMu, 1, 1); }

void KDXB_ExecOneAu(KDXB_HANDLE h)
{
    if (h->subfmt == KDXPCM_AU_ULAW)
        KDXB_ExecOneAuUlaw(h);
    else if (h->subfmt == KDXPCM_AU_8)
        KDXB_ExecOneAu8(h);
    else
        KDXB_ExecOneAu16(h);
}
