// Uncompressed PCM containers played by the basic decoder: WAV (RIFF), AIFF,
// AU and SPSD recognisers, header readers and the sample-copy jobs.
#pragma once
#include <cstdint>

#include "middleware/kdx/kdx_bsc.h"

// Sub-formats of the PCM jobs.
enum { KDXPCM_WAV_16 = 0, KDXPCM_WAV_8 = 1, KDXPCM_WAV_4 = 2 };
enum { KDXPCM_AIFF_16 = 0, KDXPCM_AIFF_8 = 1 };
enum { KDXPCM_AU_16 = 0, KDXPCM_AU_8 = 1, KDXPCM_AU_ULAW = 2 };
// Result of the AU and AIFF readers for a header that is complete but can never
// be played (no channels, more than two, no rate): refused, not waited for.
enum { KDXPCM_REFUSED = -2 };

// The recognisers read the first 12 bytes of buf.
int32_t KDXB_CheckSpsd(const uint8_t* buf);
int32_t KDXB_CheckWav(const uint8_t* buf);
int32_t KDXB_CheckAiff(const uint8_t* buf);
int32_t KDXB_CheckAu(const uint8_t* buf);

// Header readers: 0 and the stream fields, or a negative result.
int32_t KDX_DecodeInfoWav(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                          uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                          int16_t* subfmt);
int32_t KDX_DecodeInfoAiff(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                           uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl);
int32_t KDX_DecodeInfoAu(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                         uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                         int16_t* subfmt);
int32_t KDX_DecodeInfoSpsd(const uint8_t* buf, int32_t len, int32_t* hdrlen, uint8_t* type, uint8_t* bits,
                           uint8_t* blklen, uint8_t* nch, int32_t* rate, int32_t* total, int32_t* blksmpl,
                           int16_t* subfmt);
// First offset of "RIFF" in buf: 0 and *pos, or -1 and *pos = 0.
int32_t KDX_ScanInfoCodeWav(const uint8_t* buf, int32_t len, int32_t* pos);

// Header decoders of the basic decoder: the header length, 0 to wait for more
// data, or negative for a stream this handle cannot play.
int32_t KDXB_DecodeHeaderSpsd(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderWav(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderAiff(KDXB_HANDLE h, const uint8_t* buf, int32_t len);
int32_t KDXB_DecodeHeaderAu(KDXB_HANDLE h, const uint8_t* buf, int32_t len);

void KDXB_ExecOneWav(KDXB_HANDLE h);
void KDXB_ExecOneWav16(KDXB_HANDLE h);
void KDXB_ExecOneWav8(KDXB_HANDLE h);
void KDXB_ExecOneWav4(KDXB_HANDLE h);
void KDXB_ExecOneSpsd(KDXB_HANDLE h);
void KDXB_ExecOneAiff(KDXB_HANDLE h);
void KDXB_ExecOneAiff16(KDXB_HANDLE h);
void KDXB_ExecOneAiff8(KDXB_HANDLE h);
void KDXB_ExecOneAu(KDXB_HANDLE h);
void KDXB_ExecOneAu16(KDXB_HANDLE h);
void KDXB_ExecOneAu8(KDXB_HANDLE h);
void KDXB_ExecOneAuUlaw(KDXB_HANDLE h);

// G.711 mu-law byte to 16-bit linear.
int16_t KDXPCM_Ulaw(uint8_t b);
