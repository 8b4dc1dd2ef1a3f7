// Seeking of the movie player core: the seek record a caller may enter to
// learn byte rate and duration during a head analysis, time and position
// conversion, the seek itself, and the I-picture start that skips pictures
// read before the wanted I picture.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_ply.h"

// The demultiplexer's header information.
struct SfdSeekMpsInf {
    int32_t valid;
    int32_t rate;   // bytes per second
    int32_t word;
    int32_t unit[8];
};
static_assert(sizeof(SfdSeekMpsInf) == 11 * 4, "demultiplexer information is 11 words");

enum { SFD_SEEK_SYSHD_MAX = 176 };

// The starts of the first video and audio system headers, which the
// demultiplexer decodes again after a seek.
struct SfdSeekMpsHdr {
    int32_t vlen;
    uint8_t vhdr[SFD_SEEK_SYSHD_MAX];
    int32_t alen;
    uint8_t ahdr[SFD_SEEK_SYSHD_MAX];
};

enum { SFD_SEEK_SHC_MAX = 140 };

// The video unit's header information, with the sequence header it saved.
struct SfdSeekVidInf {
    int32_t valid;
    int32_t rate;
    int32_t word;
    SfdTimeRec time;
    int32_t shc_len;
    uint8_t shc[SFD_SEEK_SHC_MAX];
};

// The audio unit's header information.
struct SfdSeekAudInf {
    int32_t valid;
    int32_t rate;
    int32_t word;
    int32_t nch;
    int32_t sfreq;
    int32_t nsmpl;
};

struct SfdSeekRec {
    int32_t done;        // head analysis done
    int32_t anly_rate;   // analysed byte rate
    int32_t anly_word;
    SfdFhd fhd;
    SfdSeekMpsInf mps;
    SfdSeekVidInf vid;
    SfdSeekAudInf aud;
    int32_t eff_rate;    // effective byte rate
    int32_t data_start;  // stream position where the data starts
    int32_t pb_count;    // playback length from the clock, (-8, 1) at first
    int32_t pb_ticks;
    int32_t vplay;       // video present, -1 until known
    int32_t aplay;
    const int32_t* pos_tbl;
    int32_t file_size;
    int32_t tot_count;   // total time, (-8, 1) at first
    int32_t tot_ticks;
    int32_t byte_rate;
    int32_t seek_pos;    // -1 for none
    SfdSeekMpsHdr mps_hdr;
};

int32_t SFD_InitSeek(SfdSeekRec* recs, int32_t n);
int32_t SFD_EntrySeek(SFD_HANDLE hn, SfdSeekRec* rec);
int32_t SFD_SetSeekPosTbl(SFD_HANDLE hn, const int32_t* table);
int32_t SFD_SetFileSize(SFD_HANDLE hn, int32_t bytes);
int32_t SFD_SetTotTime(SFD_HANDLE hn, int32_t count, int32_t ticks);
int32_t SFD_SetByteRate(SFD_HANDLE hn, int32_t rate);
int32_t SFD_SetSeekPos(SFD_HANDLE hn, int32_t pos);
int32_t SFD_StartHeadAnaly(SFD_HANDLE hn);
int32_t SFD_IsHeadAnalyEnd(SFD_HANDLE hn, int32_t* flag);
int32_t SFD_IsSeekAble(SFD_HANDLE hn, int32_t* flag);
int32_t SFD_CnvTimeToPos(SFD_HANDLE hn, int32_t count, int32_t ticks, int32_t* pos);
int32_t SFD_CnvPosToTime(SFD_HANDLE hn, int32_t pos, int32_t* count, int32_t* ticks);
// Stops (rebuilds) the handle and tells every unit to seek to the target.
int32_t SFD_Seek(SFD_HANDLE hn, const int32_t target[3]);

// Run by every execution pass.
void SFSEE_ExecServer(SFD_HANDLE hn);
// At the end of preparation: which of video and audio play.
void SFSEE_FixAvPlay(SFD_HANDLE hn, int32_t vplay, int32_t aplay);

// I-picture start. Table entries are pairs (byte offset, picture number);
// size counts entries. A null table clears the record.
int32_t SFD_SetIpicturePara(SFD_HANDLE hn, int32_t start, int32_t pictures, const int32_t* table, int32_t size,
                            int32_t align);
// 1 when the video unit is to skip the next picture; *active whether an
// I-picture start is in effect.
int32_t SFSEEKI_IsSkip(SFD_HANDLE hn, int32_t* active);
