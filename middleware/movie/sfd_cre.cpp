// Creation-information probe: packs, the SFD header, KDX and MPEG audio in
// audio packets, and the MPEG video sequence header.
#include "middleware/movie/sfd_cre.h"

#include <cstring>

#include "middleware/movie/sfd_hds.h"
#include "middleware/movie/sfd_kdxt.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/mpeg/mps.h"
#include "middleware/mpeg/mpvhdec.h"

// Examines the first bytes of a movie and fills a record with the units that can play it, picture
// size, rates and audio format. It looks for three evenly spaced packs; with them it reads the mux
// rate, the SFD header, the audio packets and the video sequence header in that order, so a later
// step can refine or overwrite an earlier one. With fewer than three packs the bytes are tried as
// bare video, KDX or MPEG audio. The scratch block and header record are shared statics, so that
// path runs under the library lock.
enum { SFCRE_SCRATCH = 2048, SFCRE_NPACK_HDR = 4, SFCRE_SEQHDR_LEN = 12 };

// Scratch storage of the probe, used under the library lock.
static uint8_t sfcre_scratch[SFCRE_SCRATCH];
static SfdFhd sfcre_fhd;

struct SfcreFound {
    int mps, mpv, kdxt;
};

static int _sfcreIsPack(const uint8_t* p) {
    return MPS_CheckDelim(p) == MPS_DELIM_PACK;
}

// The delimiter table of the video decoder is built by its library start;
// the probe may run before it.
static void _sfcreInitDelim(void) {
    static const uint8_t seq[4] = {0x00, 0x00, 0x01, 0xB3};
    if (MPV_CheckDelim(seq) == 0)
        MPVHDEC_InitDelimTbl();
}

static int _sfcreProbeVideo(const uint8_t* d, int32_t len, SfdCreInf* inf, SfcreFound* f) {
    _sfcreInitDelim();
    const uint8_t* end = d + len;
    const uint8_t* p = d;
    while (p < end) {
        const uint8_t* q = MPV_SearchDelim(p, (int)(end - p), MPV_DLM_SEQ);
        if (q == nullptr)
            return 0;
        p = q + 4;
        if (end - q < SFCRE_SEQHDR_LEN)
            return 0;
        int32_t aspect = q[7] >> 4, rate = q[7] & 0x0F;
        // Aspect 0, a rate outside 1 to 8 or a clear marker bit shows that the match is no real
        // sequence header, and the search goes on behind its start code. The rate test also keeps
        // the index into SFTIM_prate within 1 to 8.
        if (aspect == 0 || rate < 1 || rate > 8 || (q[10] & 0x20) == 0)
            continue;
        // Width and height are 12 bits each, sharing the middle byte: 14 00 F0 gives 0x140 = 320
        // by 0x0F0 = 240.
        inf->width = (q[4] << 4) | (q[5] >> 4);
        inf->height = ((q[5] & 0x0F) << 8) | q[6];
        int32_t bitrate = (q[8] << 10) | (q[9] << 2) | (q[10] >> 6);
        // The bit-rate field counts 400 bit/s, which is 50 bytes per second, so 3000 gives 150000.
        // A rate already taken from the mux or the SFD header stays.
        if (inf->byte_rate <= 0)
            inf->byte_rate = bitrate * 50;
        inf->pic_rate = SFTIM_prate[rate];
        inf->vbv_size = (((q[10] & 0x1F) << 5) | (q[11] >> 3)) * 2048;
        f->mpv = 1;
        return 1;
    }
    return 0;
}

// The scan steps by words, so four start offsets, even ones first, are needed to reach each byte
// alignment. A try looks at no more than 2048 bytes behind its offset, and the caller must hold
// the library lock for the scratch block.
static int _sfcreProbeKdx(const uint8_t* d, int32_t len, SfdCreInf* inf, SfcreFound* f) {
    static const int32_t offsets[4] = {0, 2, 1, 3};
    for (int32_t ofs : offsets) {
        if (ofs >= len)
            continue;
        int32_t n = len - ofs < SFCRE_SCRATCH ? len - ofs : SFCRE_SCRATCH;
        memcpy(sfcre_scratch, d + ofs, n);
        for (int32_t j = 0; j < n; j += 4) {
            int32_t size;
            if (SFKDXT_IsHeader(sfcre_scratch + j, n - j, &size)) {
                const uint8_t* h = sfcre_scratch + j;
                inf->nch = h[7];
                inf->sfreq = (int32_t)(((uint32_t)h[8] << 24) | (h[9] << 16) | (h[10] << 8) | h[11]);
                f->kdxt = 1;
                return 1;
            }
        }
    }
    return 0;
}

// The first MPEG-1 audio frame header in the bytes, or null.
static const uint8_t* _sfcreFindMpa(const uint8_t* d, int32_t len) {
    for (int32_t i = 0; i + 4 <= len; i++) {
        const uint8_t* p = d + i;
        // The second byte must be F8 or more: the rest of the sync word and the MPEG-1 bit.
        if (p[0] != 0xFF || p[1] < 0xF8)
            continue;
        // Reserved layer bits 0, bit-rate index 15 and sampling index 3 are refused, which also
        // keeps the table lookups of the callers in bounds. FF FB 90 passes as layer III, 128
        // kbit/s at 44100 Hz.
        if (((p[1] >> 1) & 3) == 0 || (p[2] >> 4) == 15 || ((p[2] >> 2) & 3) == 3)
            continue;
        return p;
    }
    return nullptr;
}

static const int32_t sfcre_mpa_hz[3] = {44100, 48000, 32000};

// Fills in the format without marking anything as found, so MPEG audio alone leaves the record
// without an audio decoder and not valid.
static int _sfcreProbeMpa(const uint8_t* d, int32_t len, SfdCreInf* inf) {
    const uint8_t* p = _sfcreFindMpa(d, len);
    if (p == nullptr)
        return 0;
    inf->nch = (p[3] >> 6) == 3 ? 1 : 2;
    inf->sfreq = sfcre_mpa_hz[(p[2] >> 2) & 3];
    return 1;
}

// Kilobits per second by layer (I, II, III) and bit-rate index.
static const int32_t sfcre_mpa_kbps[3][15] = {
    {0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448},
    {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384},
    {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320},
};

// The first frame's bit rate in kbit/s (0 for a free bit rate, -1 without a
// frame), its layer 0 (I), 1 (II) or 2 (III) and its sampling rate.
static int32_t _sfcreFirstMpa(const void* data, int32_t len, int32_t* layer, int32_t* hz) {
    const uint8_t* p = data != nullptr ? _sfcreFindMpa((const uint8_t*)data, len) : nullptr;
    if (p == nullptr)
        return -1;
    *layer = 3 - ((p[1] >> 1) & 3);
    *hz = sfcre_mpa_hz[(p[2] >> 2) & 3];
    return sfcre_mpa_kbps[*layer][p[2] >> 4];
}

int32_t SFCRE_AnalyMpaBitrate(const void* data, int32_t len) {
    int32_t layer, hz;
    int32_t kbps = _sfcreFirstMpa(data, len, &layer, &hz);
    return kbps > 0 ? kbps * 1000 : -1;
}

int32_t SFCRE_AnalyAauSiz(const void* data, int32_t len) {
    int32_t layer, hz;
    int32_t kbps = _sfcreFirstMpa(data, len, &layer, &hz);
    if (kbps <= 0)
        return -1;
    int32_t samples = layer == 0 ? 384 : 1152;
    // Bits of one frame are rate times samples over frequency; 128 kbit/s, 1152 samples and 44100
    // Hz give 417 bytes, rounded down and without a padding byte.
    return (int32_t)((int64_t)kbps * samples * 1000 / ((int64_t)hz * 8));
}

// The mux rate of the pack header at p, 0 when it cannot be decoded.
static int32_t _sfcreMuxRate(const uint8_t* p, int32_t len) {
    MPS_HANDLE* mps = MPS_Create();
    if (mps == nullptr)
        return 0;
    int used = 0, kinds = 0;
    int pack[4] = {0, 0, 0, 0};
    int32_t rate = 0;
    if (MPS_DecHd(mps, p, len, &used, &kinds) == 0 && (kinds & MPS_DELIM_PACK) && MPS_GetPackHd(mps, pack) == 0)
        rate = pack[3];
    MPS_Destroy(mps);
    return rate;
}

// Length of the packet header at p: from the header decoder, else 6.
static int32_t _sfcrePketHdrLen(const uint8_t* p, int32_t len) {
    int32_t hlen = 6;
    MPS_HANDLE* mps = MPS_Create();
    if (mps != nullptr) {
        int used = 0, kinds = 0;
        if (MPS_DecHd(mps, p, len, &used, &kinds) == 0 && (kinds & MPS_DELIM_PACKET) && used > 0)
            hlen = used;
        MPS_Destroy(mps);
    }
    return hlen;
}

// The SFD header at the start of one of the first packs.
static void _sfcreProbeSfdHdr(const uint8_t* d, int32_t len, int32_t p1, int32_t intvl, SfdCreInf* inf,
                              SfcreFound* f) {
    // The first header found ends the search even when it fails to process. Its positive values
    // replace the mux rate, and a picture rate counts as proof of video.
    for (int32_t k = 0; k < SFCRE_NPACK_HDR; k++) {
        int64_t at = (int64_t)p1 + (int64_t)k * intvl;
        if (at >= len)
            return;
        if (!SFHDS_IsSfdHeader(d + at, len - (int32_t)at))
            continue;
        SFHDS_InitFhd(&sfcre_fhd);
        sfcre_fhd.hdr_len = SFD_FHD_HDR_MAX;
        memcpy(sfcre_fhd.hdr, d + at, SFD_FHD_HDR_MAX);
        if (SFHDS_ProcessHdr(&sfcre_fhd) != 0)
            return;
        if (sfcre_fhd.byte_rate > 0)
            inf->byte_rate = sfcre_fhd.byte_rate;
        if (sfcre_fhd.width > 0)
            inf->width = sfcre_fhd.width;
        if (sfcre_fhd.height > 0)
            inf->height = sfcre_fhd.height;
        if (sfcre_fhd.pic_rate > 0) {
            inf->pic_rate = sfcre_fhd.pic_rate;
            f->mpv = 1;
        }
        return;
    }
}

// Audio packets: KDX, then MPEG audio, in at most one pack interval of payload.
static void _sfcreProbeAudioPkets(const uint8_t* d, int32_t len, int32_t p1, int32_t intvl, SfdCreInf* inf,
                                  SfcreFound* f) {
    for (int32_t i = p1; i + 4 <= len; i++) {
        const uint8_t* p = d + i;
        if (MPS_CheckDelim(p) != MPS_DELIM_PACKET || p[3] < 0xC0 || p[3] > 0xDF)
            continue;
        int32_t start = i + _sfcrePketHdrLen(p, len - i);
        if (start >= len)
            return;
        int32_t n = len - start < intvl ? len - start : intvl;
        if (_sfcreProbeKdx(d + start, n, inf, f) || _sfcreProbeMpa(d + start, n, inf))
            return;
    }
}

int32_t SFD_AnalyCreInf(const void* data, int32_t len, SfdCreInf* inf) {
    if (inf == nullptr)
        return 0;
    memset(inf, 0, sizeof(*inf));
    if (data == nullptr || len <= 0)
        return 0;
    const uint8_t* d = (const uint8_t*)data;
    SFLIB_LockCs();
    SfcreFound f = {0, 0, 0};
    int32_t pk[3];
    int32_t npk = 0;
    for (int32_t i = 0; i + 4 <= len && npk < 3; i++)
        if (_sfcreIsPack(d + i))
            pk[npk++] = i;
    int only_uneven = 0;
    if (npk == 3) {
        int32_t intvl = pk[1] - pk[0];
        // Packs at 0, 2048 and 4096 give an interval of 2048; packs at 100, 2148 and 4196 are just
        // as regular but do not start on a multiple of it, so they count as uneven. The positions
        // rise strictly, so the division never sees zero.
        if (intvl == pk[2] - pk[1] && pk[0] % intvl == 0) {
            inf->pack_intvl = intvl;
            int32_t mux = _sfcreMuxRate(d + pk[0], len - pk[0]);
            if (mux > 0)
                inf->byte_rate = mux * 50;
            f.mps = 1;
            _sfcreProbeSfdHdr(d, len, pk[0], intvl, inf, &f);
            _sfcreProbeAudioPkets(d, len, pk[0], intvl, inf, &f);
            _sfcreProbeVideo(d, len, inf, &f);
        } else {
            inf->pack_intvl = -1;
            only_uneven = 1;
        }
    } else if (!_sfcreProbeVideo(d, len, inf, &f) && !_sfcreProbeKdx(d, len, inf, &f)) {
        _sfcreProbeMpa(d, len, inf);
    }
    inf->sd = f.mps ? &SFD_tr_sd_mps : nullptr;
    inf->vd = f.mpv ? &SFD_tr_vd_mpv : nullptr;
    inf->ad = f.kdxt ? &SFD_tr_ad_kdxt : nullptr;
    // Playable needs video or KDX; unevenly spaced packs alone make the record valid but not
    // playable.
    if (f.mpv || f.kdxt) {
        inf->valid = 1;
        inf->playable = 1;
    } else if (only_uneven) {
        inf->valid = 1;
    }
    SFLIB_UnlockCs();
    return 0;
}
