// Video decode unit of the movie player core: its work record, the header
// step (picture attributes, PTS, time codes, the movie information at the first
// sequence header), frame times, and the decoder conditions that the core keeps
// across the in-place rebuild of a stop.
#pragma once
#include <cstdint>

#include "middleware/movie/sfd_buf.h"
#include "middleware/movie/sfd_mpvf.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/mpeg/mpvlib.h"

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

enum : uint32_t {
    SFMPV_ERR_HDRDEC = 0xFF000F04u,
    SFMPV_ERR_PICATR = 0xFF000F05u,
    SFMPV_ERR_BITRATE = 0xFF000F16u,
    SFMPV_ERR_PICSIZE = 0xFF000F17u
};

// Start-code kinds (the decoder's delimiter flags).
enum {
    SFMPV_SC_SLICE = 0x01,
    SFMPV_SC_SLICE1 = 0x02,
    SFMPV_SC_PIC = 0x04,
    SFMPV_SC_GOP = 0x08,
    SFMPV_SC_EXT = 0x10,
    SFMPV_SC_USR = 0x20,
    SFMPV_SC_SEQ = 0x40,
    SFMPV_SC_END = 0x80
};

// Header states: the start-code kinds accepted.
enum { SFMPV_HDR_WAITSEQ = 0xC0, SFMPV_HDR_GOP = 0xC8, SFMPV_HDR_PIC = 0xCC };
// Reference states.
enum { SFMPV_REF_NONE = 2, SFMPV_REF_ONE = 3, SFMPV_REF_BOTH = 5 };

// Conditions read by the header step.
enum {
    SFMPV_COND_DEC_B = 4,
    SFMPV_COND_TC_SRC = 52,    // 0 group time codes, 1 synthesised
    SFMPV_COND_TC_JUMP = 53,   // seconds of forward jump that switch to synthesis
    SFMPV_COND_PREP_VBV = 60
};

enum { SFMPV_FRING = 64 };

// Continuity of PTS over pictures that share one PES packet's PTS.
struct SfdMpvPtsRec {
    int32_t base_tref;   // temporal reference of the picture that carried the PTS
    int32_t acc;         // accumulated picture count
    int32_t maxd;        // largest temporal distance seen
    SfdPtsEntry last;    // the last queue entry
};

// The unit's work record inside the handle.
struct SfdMpvWork {
    MPV_HANDLE* mpv;
    int32_t refstat;
    int32_t hdrstat;
    int32_t lateskip;
    int32_t concat_cnt;
    MPV_PICATR atr;
    int32_t last_ngop;
    int32_t newgop;
    int32_t prep_amount;
    SfdMpvPtsRec ptsrec;
    int32_t fwd_idx;
    int32_t bwd_idx;
    MPV_PLANESET refbuf[2];
    SfdMpvfFrm* older;
    SfdMpvfFrm* newer;
    SfdMpvfFrm* pending;
    int32_t carried_skip;
    int32_t pichdr;
    int32_t torder;
    uint32_t pts_lo;
    int32_t pts_hi;
    int16_t fring[SFMPV_FRING][2];  // field count and cumulative field count, -1 unknown
    uint32_t vread_lo;              // video bytes read
    int32_t vread_hi;
};

// Drop-frame conversion: frames per hour, per 10 minutes, in the first minute
// of 10, in another minute, in the first second of a dropped minute, per
// second, minutes per block, dropped frames per minute.
extern const int32_t sfmpv_conv_29_97[8];
extern const int32_t sfmpv_conv_59_94[8];
extern const int32_t sfmpv_fps_round[SFD_PRATE_NUM];

SfdMpvWork* sfmpv_GetWork(SFD_HANDLE hn);
// Sets the work to its creation values (decoder handle kept).
void sfmpv_InitWork(SfdMpvWork* w);

// frames * 90000000 / rate (rate in thousandths of a frame per second).
int64_t sfmpv_Nfrm2Pts(int64_t frames, int32_t rate);
// The time code that follows the source picture.
void sfmpv_NextTc(const SfdTcode* src, SfdTcode* dst);
// Time code of frame n at a rate code, drop-frame at 29.97 and 59.94.
void sfmpv_Frm2Tc(int32_t n, int32_t rate_code, int32_t drop, SfdTcode* tc);

// The header step at the start code kind of chunk (len readable bytes);
// *result gets the decoder's result. 0 or an error code.
int32_t sfmpv_DecodePicAtr(SFD_HANDLE hn, const char* chunk, int32_t len, SJ_HANDLE sj,
                           int32_t kind, int32_t* result);
// Adds consumed bytes to the totals and checks a decoder result against them.
int32_t sfmpv_ChkDecResult(SFD_HANDLE hn, int32_t r, int32_t used, int32_t code);
void sfmpv_SetStartTtu(SFD_HANDLE hn);
void sfmpv_FixedStartTtu(SFD_HANDLE hn);
void sfmpv_SetFrmTime(SFD_HANDLE hn, SfdMpvfFrm* frm);
void sfmpv_CalcFrmTime(SFD_HANDLE hn, SfdMpvfFrm* frm);

// Unit operations (the table is SFD_tr_vd_mpv).
int32_t SFMPV_Init(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Finish(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_ExecServer(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Create(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Destroy(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_RequestStop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Start(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Stop(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_Pause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// Buffer write access is not supported: 0xFF000F0D.
int32_t SFMPV_GetWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_AddWrite(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// a: SfdFrmInf** (GetRead) or SfdFrmInf* (AddRead); b: the frame id word.
int32_t SFMPV_GetRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
int32_t SFMPV_AddRead(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);
// Restores the saved first sequence header and time record after a seek.
int32_t SFMPV_Seek(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c);

// Decoder condition of the handle's decoder, or the library default for a
// null handle; condition 5 is always given 0.
int32_t SFD_SetMpvCond(SFD_HANDLE hn, int32_t index, int32_t value);
int32_t SFD_SetVideoUsrSj(SFD_HANDLE hn, int32_t level, SJ_HANDLE sj, MPV_USRFN fn, void* obj);
// Macroblock callback, kept in the handle so that a rebuild registers it again.
int32_t SFD_SetMbCb(SFD_HANDLE hn, int32_t every, MPV_MBCBFN fn, int32_t arg);
// Frames waiting for output.
int32_t SFD_GetNumFrm(SFD_HANDLE hn, int32_t* count);

// Copies the decoder's conditions 0 to n-1, n = size / 4 (16 above 67 bytes);
// n, or 0 without a decoder.
int32_t SFMPV_SaveCond(SFD_HANDLE hn, int32_t* words, int32_t size);
void SFMPV_RestoreCond(SFD_HANDLE hn, const int32_t* words, int32_t n);
