// Helpers on model object records.
#include "model/DrawObj/nnobject.h"

size_t nnGetMaterialRecordSize(uint32_t type)
{
    // The shader bit is tested first, so 0x3 counts as a shader record: 28 bytes, or 32 when bit
    // 0x4 adds user_profile.
    if (type & NNE_MATERIALTYPE_STDSHADER)
        return (type & NNE_MATERIALTYPE_USER_PROFILE) ? sizeof(NNS_MATERIAL_STDSHADER_DESC)
                                                      : offsetof(NNS_MATERIAL_STDSHADER_DESC, user_profile);
    if (type & NNE_MATERIALTYPE_GLDESC)
        return sizeof(NNS_MATERIAL_GLDESC);
    return 0;
}

bool nnIsSubObjectDrawn(uint32_t subobj_type, uint32_t mask)
{
    // Both groups must survive the mask: 0x201 under 0x307 passes, 0x200 fails.
    const uint32_t t = subobj_type & mask;
    return (t & NNE_SUBOBJTYPE_KIND_MASK) != 0 && (t & NNE_SUBOBJTYPE_DRAW_MASK) != 0;
}
