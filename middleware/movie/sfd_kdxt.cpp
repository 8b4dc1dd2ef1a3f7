// KDX audio unit: header and end-code tests.
#include "middleware/movie/sfd_kdxt.h"

#include <cstring>

int32_t SFKDXT_IsHeader(const uint8_t* data, int32_t len, int32_t* size) {
    static const uint8_t tail[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};
    if (size != nullptr)
        *size = SFKDXT_HDR_SIZE;
    if (data == nullptr || len < SFKDXT_HDR_SIZE)
        return 0;
    return data[0] == 0x80 && data[1] == 0x00 && memcmp(data + 282, tail, 6) == 0 ? 1 : 0;
}

int32_t SFKDXT_IsEndcode(const uint8_t* data, int32_t len, int32_t* size) {
    if (size != nullptr)
        *size = SFKDXT_ENDCODE_SIZE;
    if (data == nullptr || len < SFKDXT_ENDCODE_SIZE)
        return 0;
    return data[0] == 0x80 && data[1] == 0x01 ? 1 : 0;
}
