// Output channels of the KDX playback handles over PSM channels: each takes a
// handle's one or two 16-bit PCM joints and turns the KDX units (tenths of a
// decibel, pan steps, semitones and cents, rational speeds) into PSM's, and
// appends silence after a stream so that its last samples leave the mixer.
#pragma once
#include <cstdint>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/sj.h"

enum {
    ALSARNA_MAX_HANDLE = 16,
    ALSARNA_MAX_CH = 2,
    ALSARNA_NUM_SPK = 6,
    ALSARNA_MAX_VOICE = 32,
    ALSARNA_WORK_SIZE = 131072,
    ALSARNA_VOL_MIN = -999,
    ALSARNA_PAN_MAX = 15,
    ALSARNA_SFREQ = 48000,
};

struct KDXRNA_OBJ {
    uint8_t used;
    int32_t nch_create;            // 1 or 2, fixed at creation
    SJ_HANDLE sj[ALSARNA_MAX_CH];  // the playback handle's PCM joints
    PSM_HANDLE psm;
    int32_t silence;               // bytes of silence appended since the fill began
    int32_t fill;                  // 1 while silence is appended
    int32_t sjsize;                // bytes joint 0 holds in all
    int32_t pan[ALSARNA_MAX_CH];
    int32_t vol;                   // tenths of a decibel, -999 .. 0
    uint8_t play_sw;
    uint8_t nch;                   // channels reset and filled
    uint8_t core;
    uint8_t prev_trans_sw;
    uint8_t trans_sw;
    uint8_t stopped;
    uint8_t discard_sw;
    int32_t balance;
    double speed;
    double transpose;
    int32_t config;
    float send[ALSARNA_MAX_CH][ALSARNA_NUM_SPK];
    uint8_t draining;              // transfer off while playing: PSM runs on for the fill
    uint8_t tail_marked;           // the fill has ended and tail_mark is set
    uint32_t tail_mark;            // bytes the mixer has taken from channel 0 once the stream's last are out
};
typedef KDXRNA_OBJ* KDXRNA_HANDLE;

// The linear gain, in 1/256 steps, of an attenuation of i tenths of a decibel.
int32_t ALSARNA_VolToGain(int32_t i);

// Counted. The first start starts PSM and gives it the layer's work buffer for
// 32 temporary buffers; returns the count. The last finish ends PSM and frees
// every output channel.
int32_t ALSARNA_Init(void);
void ALSARNA_Finish(void);
// Null when nch is not 1 or 2, joint 0 is missing, all 16 are in use or the
// PSM channel cannot be made.
KDXRNA_HANDLE ALSARNA_Create(SJ_HANDLE* joints, int32_t nch);
void ALSARNA_Destroy(KDXRNA_HANDLE h);
void ALSARNA_SetupVoice(KDXRNA_HANDLE h);
void ALSARNA_Start(KDXRNA_HANDLE h);
void ALSARNA_Stop(KDXRNA_HANDLE h);
void ALSARNA_ClearBuf(KDXRNA_HANDLE h);
void ALSARNA_Flush(KDXRNA_HANDLE h);
// 0 also ends a fill in progress and the conversion it keeps running.
void ALSARNA_SetPlaySw(KDXRNA_HANDLE h, int32_t sw);
// 1 discards what the joints hold and starts conversion afresh. Anything else
// stops conversion, except while playing: then conversion runs on and the next
// server pass starts the silence fill, which pushes the stream's last samples
// out; the play switch going off stops it.
void ALSARNA_SetTransSw(KDXRNA_HANDLE h, int32_t sw);
void ALSARNA_SetPause(KDXRNA_HANDLE h, int32_t sw);
int32_t ALSARNA_GetPause(KDXRNA_HANDLE h);
void ALSARNA_PauseAll(int32_t sw);
int32_t ALSARNA_GetStatPauseAll(void);
void ALSARNA_SetDiscardSw(KDXRNA_HANDLE h, int32_t sw);
void ALSARNA_SetConfig(KDXRNA_HANDLE h, int32_t config);
// Source samples of channel 0 consumed since the start, and 48000.
int32_t ALSARNA_GetTime(KDXRNA_HANDLE h, int32_t* count, int32_t* rate);
int32_t ALSARNA_GetNumData(KDXRNA_HANDLE h);
// Samples of the stream itself (not the silence of the fill) that the channel
// still holds on their way to the mixer: 0 once the fill has pushed a whole
// joint of silence after them and the mixer has taken the last of them, or
// once the conversion has stopped.
int32_t ALSARNA_GetNumStreamData(KDXRNA_HANDLE h);
int32_t ALSARNA_GetNumRoom(KDXRNA_HANDLE h);
void ALSARNA_SetNumChan(KDXRNA_HANDLE h, int32_t n);
void ALSARNA_SetSfreq(KDXRNA_HANDLE h, int32_t sfreq);
int32_t ALSARNA_GetSfreq(KDXRNA_HANDLE h);
void ALSARNA_SetOutVol(KDXRNA_HANDLE h, int32_t vol);
void ALSARNA_SetOutPan(KDXRNA_HANDLE h, int32_t ch, int32_t pan);
// Gives every channel the balance as its pan.
void ALSARNA_SetOutBalance(KDXRNA_HANDLE h, int32_t bal);
int32_t ALSARNA_GetOutVol(KDXRNA_HANDLE h);
int32_t ALSARNA_GetOutPan(KDXRNA_HANDLE h, int32_t ch);
int32_t ALSARNA_GetOutBalance(KDXRNA_HANDLE h);
int32_t ALSARNA_GetBitPerSmpl(KDXRNA_HANDLE h);
void ALSARNA_SetBitPerSmpl(KDXRNA_HANDLE h, int32_t bits);
void ALSARNA_SetStartSmpl(KDXRNA_HANDLE h, int32_t smpl);
int32_t ALSARNA_GetStartSmpl(KDXRNA_HANDLE h);
int32_t ALSARNA_IsOverflow(KDXRNA_HANDLE h);
void ALSARNA_ClearOverflow(KDXRNA_HANDLE h);
// Linear level 0.0 .. 1.0 of channel ch to speaker 0 .. 5 (a negative speaker
// is speaker 0); 0, or -1 for a null handle or a channel or speaker out of range.
int32_t ALSARNA_SetSendLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, float level);
int32_t ALSARNA_GetSendLevel(KDXRNA_HANDLE h, int32_t ch, int32_t speaker, float* level);
// Pitch by 2^((semitones x 100 + cents) / 1200); 0, or -1 for a null handle.
int32_t ALSARNA_SetTranspose(KDXRNA_HANDLE h, int32_t semitones, int32_t cents);
// Speed num / den (1.0 when equal or den is 0); 0, or -1 for a null handle.
int32_t ALSARNA_SetSpeedRational(KDXRNA_HANDLE h, int32_t num, int32_t den);
// The rate actually fed to the rate converter; 0, or -1 for a null or free
// handle or a null destination.
int32_t ALSARNA_GetFrequencyReal(KDXRNA_HANDLE h, int32_t* rate);
// Six external taps fed by fn(obj) every output period; 0, or -1.
int32_t ALSARNA_SetExtTapIn(int32_t n, int32_t* taps, SJ_HANDLE* joints, PSMOUT_CBFN fn, void* obj);
int32_t ALSARNA_CleanExtTapIn(int32_t n, int32_t* taps);
// One server pass of every output channel in use.
void ALSARNA_ExecServer(void);
