// KHX bit reader: hands the frame decoder the bits of a stream joint's data
// line, most significant first, taking chunks from the joint as it goes and
// giving consumed bytes back to the joint's free line.
#pragma once
#include <cstddef>
#include <cstdint>

#include "middleware/kdx/sj.h"

struct KHXBSR_OBJ {
    int32_t used;
    SJ_HANDLE sj;
    uint32_t bitbuf;     // the low nbits bits are buffered, oldest highest
    int32_t nbits;
    uint32_t nread;      // bits read since creation
    int32_t sjsize;      // free plus data bytes of the joint at creation
    int32_t reqsize;     // bytes asked for per chunk
    SJ_CHUNK ck;         // chunk taken from the data line
    int32_t ckleft;      // bytes of the chunk not yet loaded
    const uint8_t* rp;
    uint32_t sync_v;     // bits of a sync search that ran out of data
    int32_t sync_pending;
};
typedef KHXBSR_OBJ* KHXBSR_HANDLE;

// The area a reader needs after its start is rounded up to a multiple of 8.
constexpr int32_t KHXBSR_WORK_SIZE =
    sizeof(KHXBSR_OBJ) <= 52 ? 52 : (int32_t)((sizeof(KHXBSR_OBJ) + 7) / 8 * 8);
static_assert(sizeof(void*) != 4 || KHXBSR_WORK_SIZE == 52, "the bit reader fits its 52-byte area");

enum { KHXBSR_SYNC_NONE = -1, KHXBSR_SYNC_FRAME = 1, KHXBSR_SYNC_END = 2 };

void KHXBSR_Init(void);
void KHXBSR_Finish(void);
// Null when the area is too small.
KHXBSR_HANDLE KHXBSR_Create(SJ_HANDLE sj, void* area, int32_t size);
// Gives a held chunk back to its joint (the loaded part consumed) and clears
// the reader.
void KHXBSR_Destroy(KHXBSR_HANDLE h);
// Gives a held chunk back to the old joint, then starts afresh on sj.
void KHXBSR_Restruct(KHXBSR_HANDLE h, SJ_HANDLE sj);
// The next n bits (n up to 32). When the input holds fewer, the bits that are
// left count as read and 0 is returned.
uint32_t KHXBSR_GetBitStm(KHXBSR_HANDLE h, int32_t n);
int32_t KHXBSR_IsDataAvailable(KHXBSR_HANDLE h, int32_t n);
// Bits that can be read now: buffered, in the held chunk and on the data line.
int32_t KHXBSR_GetNumBits(KHXBSR_HANDLE h);
uint32_t KHXBSR_Tell(KHXBSR_HANDLE h);
// 1 when the joint's data line is empty and nothing is left in the reader.
int32_t KHXBSR_IsEos(KHXBSR_HANDLE h);
// Drops the bits up to the next byte boundary.
void KHXBSR_ByteAlign(KHXBSR_HANDLE h);
// From the next byte boundary, reads n bits and then 8 more at a time until
// they equal pattern; 1 when found, 0 when the input ran out.
int32_t KHXBSR_FindSync(KHXBSR_HANDLE h, uint32_t pattern, int32_t n);
// From the next byte boundary, in steps of 4 bits: 1 at a frame sync (12 one
// bits), 2 at the KDX end code 0x80 0x01 0x00 0x0C, -1 when the input runs
// out; a search that ran out resumes where it stopped at the next call.
int32_t KHXBSR_SearchSync(KHXBSR_HANDLE h);
