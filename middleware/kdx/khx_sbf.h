// KHX synthesis filter: the 32-band polyphase synthesis of MPEG audio, turning
// 32 subband values into 32 PCM samples per call.
#pragma once
#include <cstdint>

enum { KHXSBF_RING = 1024, KHXSBF_NSB = 32, KHXSBF_NCH = 2 };

struct KHXSBF_OBJ {
    int32_t used;
    int32_t ofs[KHXSBF_NCH];   // ring offset of the newest 64 values, per channel
    const float* mat;          // 64 x 32 matrixing table
    const float* win;          // 32 x 16 window table, by output sample
    float ring[KHXSBF_RING];   // shared by both channels' offsets
};
typedef KHXSBF_OBJ* KHXSBF_HANDLE;

// The area a filter needs after its start is rounded up to a multiple of 8.
constexpr int32_t KHXSBF_WORK_SIZE =
    sizeof(KHXSBF_OBJ) <= 4124 ? 4124 : (int32_t)((sizeof(KHXSBF_OBJ) + 7) / 8 * 8);
static_assert(sizeof(void*) != 4 || KHXSBF_WORK_SIZE == 4124, "the synthesis filter fits its 4124-byte area");

// The first half (taps 0 to 256) of the MPEG audio synthesis window in units
// of 2^-16; tap 512 - n has the magnitude of tap n. An analysis filter bank
// uses the same window.
extern const int32_t khxsbf_window_base[257];

// Counted; the first start prepares the tables.
void KHXSBF_Init(void);
void KHXSBF_Finish(void);
// Null when the area is too small; both ring offsets start at 64.
KHXSBF_HANDLE KHXSBF_Create(void* area, int32_t size);
void KHXSBF_Destroy(KHXSBF_HANDLE h);
// 32 subband values of channel ch (0 or 1) in, 32 samples out.
void KHXSBF_Synthesize(KHXSBF_HANDLE h, const float* samples32, int32_t ch, int16_t* out);
int32_t KHXSBF_GetRingOfst(KHXSBF_HANDLE h, int32_t ch);
