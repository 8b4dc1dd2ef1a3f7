// KDX audio unit: library parameters, header and end-code tests.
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

static SfdKdxtPara sfkdxt_para;

static char* _sfkdxtAlign32(char* p) {
    return p == nullptr ? nullptr : (char*)(((uintptr_t)p + 31) & ~(uintptr_t)31);
}

int32_t SFD_SetKdxtPara(const SfdKdxtPara* para) {
    if (para == nullptr) {
        memset(&sfkdxt_para, 0, sizeof(sfkdxt_para));
        return 0;
    }
    sfkdxt_para = *para;
    sfkdxt_para.ibuf = _sfkdxtAlign32(para->ibuf);
    sfkdxt_para.work = _sfkdxtAlign32(para->work);
    return 0;
}

void SFKDXT_GetPara(SfdKdxtPara* para) {
    if (para != nullptr)
        *para = sfkdxt_para;
}
