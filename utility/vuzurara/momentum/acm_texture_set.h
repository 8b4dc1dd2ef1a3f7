// Sets one texture of the leaf's texture list and one surface of it on the
// leaf's scene object, chosen or drawn at random, switchable from outside.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"

struct _acmTextureSetParam {
    uint32_t texture;
    uint32_t randomTexture;
    uint32_t surface;
    uint32_t randomSurface;
};

static_assert(sizeof(_acmTextureSetParam) == 16, "texture set block");

class _acmTextureSet : public _ackMomBase {
public:
    _acmTextureSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmTextureSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    // (texture index, surface number): an index outside the leaf's list
    // selects texture 0, a surface past the texture's surfaces selects -1.
    void ControlCallback(int textureIndex, int surface) override;

    SpkEssenceBase* texture;
    int32_t textureCount;
    int32_t surfaceCount;
    int32_t textureIndex;
    int32_t surfaceNumber;

private:
    SpkEssenceBase* _GetTexture(unsigned i) const;
    unsigned _GetTextureCount() const;
    void _SetTexture();

    const _acmTextureSetParam* block_;
};
