// KDX audio unit of the movie player core: its library-wide parameters and the
// tests for the KDX header and end code as movies carry them.
#pragma once
#include <cstdint>

enum { SFKDXT_HDR_SIZE = 288, SFKDXT_ENDCODE_SIZE = 18 };

// 1 when the bytes begin with a 288-byte KDX header: 0x80 0x00 first and the
// six bytes 0x28 0x63 0x29 0x43 0x52 0x49 at 282. *size gets 288.
int32_t SFKDXT_IsHeader(const uint8_t* data, int32_t len, int32_t* size);
// 1 when the bytes begin with the 18-byte end code 0x80 0x01. *size gets 18.
int32_t SFKDXT_IsEndcode(const uint8_t* data, int32_t len, int32_t* size);

// KDX parameters, set before a handle is created.
struct SfdKdxtPara {
    int32_t ibuf_size;    // input ring size in bytes
    int32_t ibuf_spare;   // input ring spare size in bytes
    char* ibuf;           // input ring, aligned up to 32
    int32_t max_nch;
    int32_t sfreq;        // kept, not read by the unit
    int32_t work_size;    // KDX player work
    char* work;           // aligned up to 32
};
static_assert(sizeof(SfdKdxtPara) == 7 * 4, "KDX parameters are 7 words");

// Sets the library's KDX parameters (a null record clears them).
int32_t SFD_SetKdxtPara(const SfdKdxtPara* para);
void SFKDXT_GetPara(SfdKdxtPara* para);
