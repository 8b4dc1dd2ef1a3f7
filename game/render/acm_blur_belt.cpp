#include "game/render/acm_blur_belt.h"

#include <cmath>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_billboard_tail.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

constexpr float kEpsilon = 0.0001f;
// Trails longer than this are refused as bad data rather than sized.
constexpr uint32_t kMaxPoints = 1u << 20;

// Without a positive fade time the trail never fades and the step is 0:
// raising it until it covers 255 would not end.
int32_t _fadeAlphaStep(float alpha, float fadeTime)
{
    return fadeTime > 0.0f ? AcmBlurBeltAlphaStep(alpha, fadeTime) : 0;
}

}  // namespace

_acmBlurBelt2::_acmBlurBelt2(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _acmBlurBelt(trunk, branch, leaf), blendMode(3), rangeWidth{0.0f, 0.0f}, lengthUnit(1.0f), block_(nullptr)
{
    // The engine belt's constructor checked its own record; this one is a word longer.
    if (!IsOff())
        block_ = static_cast<const _acmBlurBelt2Param*>(AcmParamRecord(this, sizeof(_acmBlurBelt2Param)));
    if (block_) {
        rangeWidth[0] = block_->belt.unused[1] - block_->belt.unused[0];
        rangeWidth[1] = block_->belt.unused[3] - block_->belt.unused[2];
    }
}

_ackMomBase* _acmBlurBelt2::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmBlurBelt2(trunk, branch, leaf);
}

unsigned _acmBlurBelt2::GetId() { return 5031; }

void _acmBlurBelt2::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || !block_)
        return;
    const _acmBlurBeltParam& r = block_->belt;
    // A trail needs two history entries and one pair; sizes past any real
    // trail are refused before they reach the heap.
    if (r.history < 1 || r.segments >= kMaxPoints || r.history >= kMaxPoints) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    const float alpha = r.edge[0].color[3] > r.edge[1].color[3] ? r.edge[0].color[3] : r.edge[1].color[3];
    alphaStep = _fadeAlphaStep(alpha, r.fadeTime);
    blendMode = int32_t(r.blendMode);
    SpkSpangleBase* sp = leafStatus ? leafStatus->spangle : nullptr;
    if (sp)
        sp->blendMode = r.blendMode;
    SpkEssenceBase* t = AcmRibbonLeafTexture(this);
    if (t)
        texture = t;
    if (!_Allocate(r.segments + 1, r.history + 1) || !texture || !sp) {
        _Release();
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    lengthUnit = block_->lengthUnit;
    _SetInit();
}

void _acmBlurBelt2::ExecCallingNow(SpMatrix* m, float step)
{
    if (IsOff() || !block_ || !vertices || !branchStatus || !branchStatus->coordinateObject)
        return;
    const _acmBlurBeltParam& r = block_->belt;
    const float a = r.timeSource == 0 ? GetMyCounter() : branchStatus->coordinateObject->GetMotionFrame(0);
    if (a < r.start)
        return;
    if (a <= r.start + kEpsilon)
        _SetInit();
    previousWhole = SpkFloor(clock);
    clock += step;
    // fadeStart is the life; a negative fade time leaves the trail frozen.
    if (clock <= r.fadeStart || r.fadeStart < 0.0f) {
        _UpdateVertex(step, m);
        _LengthUV();
    } else if (r.fadeTime >= 0.0f && clock <= r.fadeStart + r.fadeTime) {
        _UpdateVertex(step, m);
        _LengthUV();
        _FadeOut();
    }
}

void _acmBlurBelt2::_LengthUV()
{
    if (!sampleFlags || !sampleFlags[1])
        return;
    // From the oldest pair toward the newest, the walked length along the B
    // side; both points of a pair share their u.
    float walked = 0.0f;
    for (int32_t k = pointCount - 1; k >= 0; k--) {
        if (k < pointCount - 1) {
            const _spkPrimitivePolygon& b = vertices[2 * k + 1];
            const _spkPrimitivePolygon& older = vertices[2 * k + 3];
            const float dx = b.x - older.x, dy = b.y - older.y, dz = b.z - older.z;
            walked += std::sqrt(dx * dx + dy * dy + dz * dz);
        }
        const float u = lengthUnit != 0.0f ? walked / lengthUnit : walked;
        vertices[2 * k].u = u;
        vertices[2 * k].v = 0.0f;
        vertices[2 * k + 1].u = u;
        vertices[2 * k + 1].v = 1.0f;
    }
}
