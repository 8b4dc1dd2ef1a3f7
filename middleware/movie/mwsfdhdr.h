// Header information of a movie held in memory: what kind of stream it is,
// its picture size and rates, what its SFD header says, and the audio detail;
// also the same record for the movie a handle is playing.
#pragma once
#include <cstdint>

#include "middleware/movie/mwsfdcre.h"
#include "middleware/movie/sfh.h"

struct MwsfdHdrInf {
    int32_t valid;
    int32_t ftype;
    int32_t width;
    int32_t height;
    int32_t fps;        // thousandths of a frame per second
    int32_t frmnum;     // -1 when unknown
    int32_t fxtype;     // -1 when the sector held no SFD header
    int32_t avbps;
    int32_t nvstm;
    int32_t nastm;
    int32_t sfreq;
    int32_t nch;
    int32_t max_picsiz;
};
static_assert(sizeof(MwsfdHdrInf) == 13 * 4, "header information is 13 words");

struct MwsfdHdrAudioDetail {
    int32_t valid;
    MwsfdAudTblEnt aud[MWSFD_NAUD_TBL];
};
static_assert(sizeof(MwsfdHdrAudioDetail) == 129 * 4, "audio detail is 129 words");

void mwPlyGetHdrInf(const void* data, int32_t size, MwsfdHdrInf* inf);
void mwPlyGetHdrAudioDetail(const void* data, int32_t size, MwsfdHdrAudioDetail* out);
// Without a key this is mwPlyGetHdrInf over whole 2048-byte sectors.
void mwPlyGetHdrInfWithKey(const void* data, int32_t size, const char* key, MwsfdHdrInf* inf);
void mwPlyGetPlayingHdrInf(MWPLY* ply, MwsfdHdrInf* inf);
// The SFD-header words of the record (frames, effect type, bit rate, stream
// counts, largest picture).
void MWSFFRM_AnalyzeSfdHeader(const void* data, int32_t size, MwsfdHdrInf* inf);

// Fields of an opened SFD header as the header ring keeps them.
void MWSFHDR_ReadRingEnt(SfhObj* obj, MwsfdHdrRingEnt* ent);
// Effect type of the header's effect field: 1 -> 33, 3 -> 81, 6 -> 97, else 17.
int32_t MWSFHDR_ConvFxType(int32_t fx);
// The library's audio codec numbers.
enum { MWSFD_ACODEC_NONE = 0, MWSFD_ACODEC_KDX = 1, MWSFD_ACODEC_KIX = 5 };
// The library's audio codec number of a header's audio codec.
int32_t MWSFHDR_ConvAudioCodec(int32_t codec);
// The audio-table entries of the 32 audio stream ids of an opened header.
void MWSFHDR_ReadAudTbl(SfhObj* obj, MwsfdAudTblEnt* tbl);
