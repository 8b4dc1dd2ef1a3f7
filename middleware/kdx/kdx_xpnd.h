// ADPCM expansion of KDX streams: prediction coefficients, the block decoders
// (18-byte blocks of 32 four-bit samples) and the expansion handle that runs
// one decoding job at a time and keeps the prediction history between jobs.
#pragma once
#include <cstdint>

// Every block decoder reads fixed 18-byte blocks: a scale word and 16 bytes of
// packed samples, whatever a stream header says.
enum { KDX_BLK_LEN = 18, KDX_BLK_SMPL = 32 };

// Coefficients in units of 1/4096 for a cutoff frequency and sampling rate.
void KDX_GetCoefficient(int32_t cutoff, int32_t rate, int16_t* coef1, int16_t* coef2);

// hist is {s1, s2}: the last sample and the one before it. Each returns the
// blocks decoded; a block whose scale word has its top bit set stops the
// decode, and the history is then left as it was.
int32_t KDX_DecodeMono4(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                        int16_t coef2);
// nblk counts the blocks of both channels; pairs of (channel 0, channel 1)
// blocks are decoded and an odd last block is left.
int32_t KDX_DecodeSte4(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                       int16_t* hist1, int16_t coef1, int16_t coef2);
int32_t KDX_DecodeSte4AsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                            int16_t* hist1, int16_t coef1, int16_t coef2);
// Both channels mixed to 7 * (L + R) / 10, written to out0 and out1.
int32_t KDX_DecodeSte4AsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                             int16_t* hist1, int16_t coef1, int16_t coef2);
// Module-wide: nonzero makes the stereo decoders mix to mono.
void KDX_SetDecodeSteAsMonoSw(int32_t sw);

// The same decoding with the history in floating point (sample * 65536) and
// no clipping; results differ from the integer decoders by their rounding.
int32_t KDX_DecodeMonoFloat(const uint8_t* in, int32_t nblk, int16_t* out, int16_t* hist, int16_t coef1,
                            int16_t coef2);
int32_t KDX_DecodeSteFloat(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                           int16_t* hist1, int16_t coef1, int16_t coef2);
int32_t KDX_DecodeSteFloatAsSte(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                int16_t* hist1, int16_t coef1, int16_t coef2);
int32_t KDX_DecodeSteFloatAsMono(const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* hist0, int16_t* out1,
                                 int16_t* hist1, int16_t coef1, int16_t coef2);

enum { KDXPD_MAX_OBJ = 16 };
enum { KDXPD_STAT_IDLE = 0, KDXPD_STAT_START = 1, KDXPD_STAT_EXEC = 2, KDXPD_STAT_END = 3 };

struct KDXPD_OBJ {
    int32_t used;
    int32_t index;
    int32_t mode;
    int32_t stat;
    int32_t nblk_dec;   // blocks decoded by the last job
    int32_t chmode;     // 1 one channel, 2 two interleaved channels
    const uint8_t* in;
    int32_t nblk;       // blocks requested (of both channels for chmode 2)
    int16_t* out0;
    int16_t* out1;
    int16_t hist0[2];   // channel 0 {s1, s2}
    int16_t hist1[2];   // channel 1 {s1, s2}
    int16_t coef1;
    int16_t coef2;
};
static_assert(sizeof(void*) != 4 || sizeof(KDXPD_OBJ) == 52, "expansion handle is 52 bytes");
typedef KDXPD_OBJ* KDXPD_HANDLE;

void KDXPD_Init(void);
void KDXPD_Finish(void);
// Null when all 16 slots are taken. A new handle uses the coefficients of
// 500 Hz at 44100 Hz.
KDXPD_HANDLE KDXPD_Create(void);
void KDXPD_Destroy(KDXPD_HANDLE h);
void KDXPD_SetCoef(KDXPD_HANDLE h, int32_t rate, int32_t cutoff);
void KDXPD_SetDly(KDXPD_HANDLE h, const int16_t* s1, const int16_t* s2);
void KDXPD_GetDly(KDXPD_HANDLE h, int16_t* s1, int16_t* s2);
void KDXPD_SetMode(KDXPD_HANDLE h, int32_t mode);
int32_t KDXPD_GetStat(KDXPD_HANDLE h);
// Each returns 1 with the job stored, or 0 (nothing changed) unless idle.
int32_t KDXPD_EntryMono(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1);
int32_t KDXPD_EntrySte(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1);
int32_t KDXPD_EntryPl2(KDXPD_HANDLE h, const uint8_t* in, int32_t nblk, int16_t* out0, int16_t* out1);
void KDXPD_Start(KDXPD_HANDLE h);
// Back to idle from any state; the history of both channels becomes 0.
void KDXPD_Stop(KDXPD_HANDLE h);
// From done back to idle; the history is kept so the next job continues.
void KDXPD_Reset(KDXPD_HANDLE h);
int32_t KDXPD_GetNumBlk(KDXPD_HANDLE h);
// Runs a started job to its end; returns the state.
int32_t KDXPD_ExecHndl(KDXPD_HANDLE h);
void KDXPD_ExecServer(void);
