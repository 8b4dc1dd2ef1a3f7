// The game's swing trail: the engine's blur belt between two points of the
// followed model, with texture coordinates laid by the length walked along
// the trail, so the texture keeps its scale however fast the swing is.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/momentum/acm_blur_belt.h"

// Parameter block: the engine belt's record followed by the length unit.
struct _acmBlurBelt2Param {
    _acmBlurBeltParam belt;  // word 2 life, word 3 fade time, words 33 to 36 two ranges
    float lengthUnit;        // word 37: trail length per texture repeat; 0 takes the length itself
};
static_assert(sizeof(_acmBlurBelt2Param) == 152 && offsetof(_acmBlurBelt2Param, lengthUnit) == 148,
              "blur belt 2 parameter block");

class _acmBlurBelt2 : public _acmBlurBelt {
public:
    _acmBlurBelt2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // Lays u by the trail length from its oldest pair on, one u per pair.
    void _LengthUV();

    int32_t blendMode;
    float rangeWidth[2];
    float lengthUnit;

private:
    const _acmBlurBelt2Param* block_;
};
