// Creation-information probe of the movie player core: looks at the first
// bytes of a movie and says which units can play it, with picture size,
// rates and audio format.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_trn.h"

// The unit tables the probe names; naming them here pulls the units into
// every program that uses the probe.
extern const SfdTrIf SFD_tr_sd_mps;
extern const SfdTrIf SFD_tr_vd_mpv;
extern const SfdTrIf SFD_tr_ad_kdxt;

struct SfdCreInf {
    uint8_t valid;
    uint8_t playable;
    uint8_t zero[2];
    const SfdTrIf* sd;   // demultiplexer, or null
    const SfdTrIf* vd;   // video decoder, or null
    const SfdTrIf* ad;   // audio decoder, or null
    int32_t pack_intvl;  // 0 no regular packs, -1 packs not evenly spaced
    int32_t width;
    int32_t height;
    int32_t byte_rate;   // bytes per second
    int32_t pic_rate;    // frames per 1000 seconds
    int32_t vbv_size;    // bytes
    int32_t nch;         // the first byte counts
    int32_t sfreq;
    int32_t reserved[4];
};
static_assert(sizeof(SfdCreInf) == 16 * 4, "probe result is 16 words");

// Probes the first len bytes; always fills the record.
int32_t SFD_AnalyCreInf(const void* data, int32_t len, SfdCreInf* inf);
// Bytes of the first MPEG-1 audio frame, or -1 (none, or a free or invalid
// bit-rate index).
int32_t SFCRE_AnalyAauSiz(const void* data, int32_t len);
// The bit rate of that frame in bits per second, or -1.
int32_t SFCRE_AnalyMpaBitrate(const void* data, int32_t len);
