// The game's scratch trail: a strip of vertex pairs laid between two offset
// points near the followed model's root node, one pair per frame with a
// jitter in width and in texture length, drawn as a textured strip of the
// leaf's primitive object. The write index wraps through the buffer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_mom_base.h"

struct _acmScratchParam {
    uint32_t word0;
    int32_t vertexCount;  // even
    float startTime;
    float endTime;
    uint32_t word4;
    float offset1[3];
    uint32_t word8;
    float offset2[3];
    float textureScale;  // u per unit of trail length
    int32_t seed;
    float widthJitter;
    float lengthJitter;
};
static_assert(sizeof(_acmScratchParam) == 64 && offsetof(_acmScratchParam, offset1) == 20 &&
                  offsetof(_acmScratchParam, offset2) == 36 && offsetof(_acmScratchParam, seed) == 52,
              "scratch parameter block");

class _acmScratch : public _ackMomBase {
public:
    _acmScratch(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScratch() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;

    _spkPrimitivePolygon* vertices;
    struct {
        _spkPrimEntryTex3D entry;
        int32_t word;
    } drawEntry;
    int32_t vertexCount;
    int32_t writeIndex;
    int32_t seed;
    float length;

private:
    // A value in [0, 1) from the game's float generator seeded with the
    // module's seed; the generator's own state is put back.
    float _draw();
    void _point(SpVector* out, const SpMatrix* base, const float offset[3]) const;
    void _release();

    const _acmScratchParam* block_;
};
