// KDX audio unit of the movie player core: the tests for the KDX header and
// end code as movies carry them.
#pragma once
#include <cstdint>

enum { SFKDXT_HDR_SIZE = 288, SFKDXT_ENDCODE_SIZE = 18 };

// 1 when the bytes begin with a 288-byte KDX header: 0x80 0x00 first and the
// six bytes 0x28 0x63 0x29 0x43 0x52 0x49 at 282. *size gets 288.
int32_t SFKDXT_IsHeader(const uint8_t* data, int32_t len, int32_t* size);
// 1 when the bytes begin with the 18-byte end code 0x80 0x01. *size gets 18.
int32_t SFKDXT_IsEndcode(const uint8_t* data, int32_t len, int32_t* size);
