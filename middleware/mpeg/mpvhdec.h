// Start codes and headers of MPEG-1 video: searches in memory and in stream
// joints, the sequence, GOP, picture and user-data headers kept in a handle's
// picture attribute record, and the tests for pictures that change nothing.
#pragma once
#include <cstdint>

#include "middleware/kdx/sj.h"
#include "middleware/mpeg/mpvlib.h"

// Start-code flags, by the byte after 00 00 01.
enum {
    MPV_DLM_SLICE = 0x01,
    MPV_DLM_SLICE1 = 0x02,  // the first slice row
    MPV_DLM_PIC = 0x04,
    MPV_DLM_GOP = 0x08,
    MPV_DLM_EXT = 0x10,
    MPV_DLM_USR = 0x20,
    MPV_DLM_SEQ = 0x40,
    MPV_DLM_END = 0x80,
    MPV_DLM_ANY = 0xFF,
    MPV_DLM_PICTOP = 0xCC,  // picture, GOP, sequence header or end
};

// A coded buffer in memory.
struct MPV_STMBUF {
    const uint8_t* address;
    int32_t size;
};

// Builds the start-code flag table (from MPV_Init).
void MPVHDEC_InitDelimTbl(void);

// Flags of the start code at p, 0 when p does not begin with 00 00 01.
int MPV_CheckDelim(const unsigned char* p);
// The first start code whose 4 bytes lie in the n bytes at p and whose flags
// meet mask; null when none.
const unsigned char* MPV_SearchDelim(const unsigned char* p, int n, int mask);
// Backwards from p: the nearest such start code wholly before p, starting no
// earlier than p - n.
const unsigned char* MPV_BsearchDelim(const unsigned char* p, int n, int mask);
// Copies up to and including the code byte of the first start code meeting
// mask, or n bytes; returns the source byte after the last one copied.
const unsigned char* MPV_CopyStm(unsigned char* dst, const unsigned char* src, int n, int mask);
// Moves *p to the next start code (flags not 0), lowering *n and raising
// *count by the bytes passed; its flags, or 0 after passing the whole buffer.
int MPVHDEC_GoNextDelim(const unsigned char** p, int* n, int* count);

// Discards the joint's data up to the next start code whose flags are not 0
// and returns its flags; 0 when fewer than 4 bytes are left.
int MPV_GoNextDelimSj(SJ_HANDLE sj);
// The same; *code gets 0x100 plus the code byte, or 0.
int MPV_GoGetNextDelimSj(SJ_HANDLE sj, int* code);
// Moves up to n bytes from line to the other line; the bytes moved. The
// second form tries once more when the first move is short.
int MPV_MoveChunk(SJ_HANDLE sj, int line, int n);
int MPV_MoveChunk2(SJ_HANDLE sj, int line, int n);
// Positions the joint at the next start code meeting mask, consuming others;
// 0, or -3 (-2 with condition word 1 cleared) when the data runs out.
int MPVHDEC_RecoverSj(MPV_HANDLE* h, int mask, SJ_HANDLE sj);

// Reads the headers before a picture's first slice. 0 with the joint at the
// slice; -2 at a sequence end code; -3 (-2 with condition word 1 cleared)
// when the data runs out, including a header not yet wholly in the joint's
// first chunk (nothing of it is consumed, so the call may be repeated once
// more data has arrived); -1 for MPEG-2; MPV_ERR_PICATR for a bad handle.
// A ring joint needs an extra area of at least 140 bytes (the longest
// sequence header) so that a header across its end is seen whole.
int MPV_DecodePicAtrSj(MPV_HANDLE* h, SJ_HANDLE sj);
// The same over a buffer in memory; *used gets the bytes consumed.
int MPV_DecodePicAtr(MPV_HANDLE* h, const MPV_STMBUF* buf, int* used);
int MPV_GetPicAtr(MPV_HANDLE* h, MPV_PICATR* atr);
int MPV_GetBitRate(MPV_HANDLE* h, int* bitrate);
// Buffer size in bytes, the VBV delay, and the bytes arriving during the
// delay (-1 for the variable bit rate, capped at 0x7fffffff).
int MPV_GetVbvBufSiz(MPV_HANDLE* h, int* bytes, int* vbvdelay, int* occupancy);
int MPV_GetLinkFlg(MPV_HANDLE* h, int* closedgop, int* brokenlink);
// 1 when the first sequence header of the buffer is followed by a start code
// that is not an extension (so the stream is MPEG-1), else 0.
int MPV_IsConformable(const unsigned char* data, int n);

// On the coded data of one picture from its first slice start code: 1 when
// the picture is one slice that predicts macroblock 0 and the last one with
// zero motion and no coefficients and skips everything between.
int MPV_IsEmptyBpic(const unsigned char* data, int size, int mbcount);
int MPV_IsEmptyPpic(const unsigned char* data, int size, int mbcount);
