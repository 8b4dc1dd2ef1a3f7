// Demultiplexer unit of the movie player core: splits an MPEG-1 system stream
// from the supply ring into the video, audio and user buffers and into the
// joints an application redirected stream ids to.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_trn.h"
#include "middleware/mpeg/mps.h"

extern const SfdTrIf SFD_tr_sd_mps;

enum : uint32_t {
    SFMPS_ERR_INIT = 0xFF000D01u,
    SFMPS_ERR_DECHD = 0xFF000D03u,
    SFMPS_ERR_PKETHD = 0xFF000D06u,
    SFMPS_ERR_CREATE = 0xFF000D08u,
    SFMPS_ERR_ERRFN = 0xFF000D09u,
    SFMPS_ERR_DESTROY = 0xFF000D0Au,
    SFMPS_ERR_BUFACCESS = 0xFF000D0Bu,
    SFMPS_ERR_SEEK = 0xFF000D0Du,
    SFMPS_ERR_PAYLOAD = 0xFF000D0Eu,
    SFMPS_ERR_STMID = 0xFF000D0Fu,
    SFMPS_ERR_KIND = 0xFF000D10u,
    SFMPS_ERR_HN_SETELEMENTOUTSJ = 0xFF000171u
};

enum {
    SFMPS_ELEM_FIRST = 0xBC,
    SFMPS_ELEM_NUM = 0x100 - SFMPS_ELEM_FIRST,
    SFMPS_LIBWORK_SIZE = 2000,
    SFMPS_WAIT_BYTES = 64,   // contiguous bytes wanted before a pack or packet is decoded
    SFMPS_SYSHD_COPY = 176,  // bytes of a system header kept for a seek
    SFMPS_READPACK = 2048
};

// Conditions the unit reads.
enum {
    SFMPS_COND_PREP_AMOUNT = 22,
    SFMPS_COND_VIDEO_CH = 29,
    SFMPS_COND_AUDIO_CH = 30,
    SFMPS_COND_CYCLE_ORDER = 55,
    SFMPS_COND_VIDEO_CH_RULE = 59,
    SFMPS_COND_NO_VSYSHD = 73,
    SFMPS_COND_PASS_LIMIT = 75,
    SFMPS_COND_VIDEO_OFF = 79,
    SFMPS_COND_AUDIO_OFF = 80
};

typedef void (*SfdElemFn)(void* obj, int32_t stmid);

// The unit's record inside the handle.
struct SfdMpsWork {
    MPS_HANDLE* mps;
    int32_t nstm_video;
    int32_t nstm_audio;
    uint32_t apts_all_lo;  // earliest audio PTS since creation
    int32_t apts_all_hi;
    uint32_t apts_run_lo;  // earliest audio PTS of this run
    int32_t apts_run_hi;
    int32_t concat_cnt;
    int32_t last_vch;
    int32_t last_ach;
    int32_t first_vch;
    int32_t first_ach;
    int32_t sel_vch;
    int32_t sel_ach;
    SJ_HANDLE elem_sj[SFMPS_ELEM_NUM];
    SfdElemFn elem_fn;
    void* elem_obj;
    int32_t pad_allow;     // bytes skipped since the last end code, -1 after a packet
    uint32_t consumed;     // supply bytes consumed since creation
    const char* last_pack; // last pack handed to the read-pack callback
    uint32_t pts_off_lo;   // earliest audio PTS of this run minus the saved one
    int32_t pts_off_hi;
};

// The record a PES callback receives for each packet header.
struct SfdPesRec {
    int32_t stmid;
    uint32_t pts_lo;
    int32_t pts_hi;   // bit 32 of the PTS, negative for none
    uint32_t pos_lo;  // supply bytes consumed before the packet
    int32_t pos_hi;
};
static_assert(sizeof(SfdPesRec) == 5 * 4, "PES record is 5 words");

// A copy-packet function: (handle, channel, payload, length, PTS low, PTS
// high); 1 consumed, 0 no room yet, else an error code.
typedef int32_t (*SfmpsCopyFn)(SFD_HANDLE hn, int32_t ch, const char* payload, int32_t len, uint32_t pts_lo,
                               int32_t pts_hi);
// Indexed by packet kind: audio, video, private, padding. The private one
// reads the 18 header bytes before the payload, as a decoded pack holds them.
extern const SfmpsCopyFn sfmps_CopyPketFn[4];

int32_t SFMPS_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPS_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// Restores the stream state kept in an entered seek record.
int32_t SFMPS_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

// Routes one stream id (0xBC to 0xFF) into a joint; a null joint restores
// normal routing. The notification is shared by all ids.
int32_t SFD_SetElementOutSj(SFD_HANDLE hn, int32_t stmid, SJ_HANDLE sj, SfdElemFn fn, void* obj);
// The callback sees every pack at a 2048-byte boundary before it is decoded
// and may change it in place.
void SFD_SetCbReadPackFn(SFD_HANDLE hn, SfdReadPackFn fn, void* obj);
int32_t SFD_GetVideoCh(SFD_HANDLE hn);
int32_t SFD_GetAudioCh(SFD_HANDLE hn);
int32_t SFMPS_GetConcatCnt(SFD_HANDLE hn);
// Earliest audio PTS of this run minus the one in the seek record.
int64_t SFMPS_GetPtsOffset(SFD_HANDLE hn);
