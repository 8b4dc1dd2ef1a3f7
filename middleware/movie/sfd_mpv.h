// Video decode unit of the movie player core: the decoder conditions that the
// core keeps across the in-place rebuild of a stop.
#pragma once
#include <cstdint>

struct SFD_OBJ;
typedef SFD_OBJ* SFD_HANDLE;

// Copies the decoder's conditions 0 to n-1, n = size / 4 (16 above 67 bytes);
// n, or 0 without a decoder.
int32_t SFMPV_SaveCond(SFD_HANDLE hn, int32_t* words, int32_t size);
void SFMPV_RestoreCond(SFD_HANDLE hn, const int32_t* words, int32_t n);
