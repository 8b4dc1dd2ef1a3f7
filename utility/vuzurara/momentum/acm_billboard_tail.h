// The billboard tail: a camera-facing ribbon trailing behind the leaf or a node
// of the branch's model, smoothed through its recent positions, tapered and
// faded along its length and drawn through the leaf's primitive spangle.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"

// The tail's parameter record in the effect data.
struct _acmBillboardTailParam {
    int32_t immediate;  // with a coordinate object: do not wait for startTime
    float startTime;
    float endTime;  // below 0: never fades
    float fadeTime;
    int32_t historyPoints;  // the history holds historyPoints + 1 positions
    int32_t segments;
    float alphaStep;  // alpha lost per vertex pair from the head
    int32_t uvMode;   // 0 fixed 0..1 per section, 1 the spangle's rectangle, 2 zero
    uint32_t blendMode;
    int32_t node;  // below 0: the leaf's position
    float headWidth;
    float tailWidth;
    int32_t faceEachPoint;
    int32_t linear;
    float nodeOffset[3];
    float color[3];
    float headAlpha;
    int32_t colorMode;
    float approach;
    float uvRect[4];
    int32_t sections;
};

static_assert(sizeof(_acmBillboardTailParam) == 0x70 && offsetof(_acmBillboardTailParam, alphaStep) == 0x18 &&
                  offsetof(_acmBillboardTailParam, node) == 0x24 &&
                  offsetof(_acmBillboardTailParam, faceEachPoint) == 0x30 &&
                  offsetof(_acmBillboardTailParam, nodeOffset) == 0x38 &&
                  offsetof(_acmBillboardTailParam, color) == 0x44 &&
                  offsetof(_acmBillboardTailParam, headAlpha) == 0x50 &&
                  offsetof(_acmBillboardTailParam, approach) == 0x58 &&
                  offsetof(_acmBillboardTailParam, uvRect) == 0x5c &&
                  offsetof(_acmBillboardTailParam, sections) == 0x6c,
              "billboard tail parameter record");

// Helpers of the ribbon modules (billboard tail and blur belt).
// The current environment's camera position; 0 (and the origin) without one.
int AcmRibbonCameraPosition(SpVector* out);
// Moves p by distance along the unit vector toward target; a point at the
// target stays.
void AcmRibbonApproach(SpVector* p, const SpVector& target, float distance);
// The leaf's first texture for resource kinds 0 and 8; null otherwise.
SpkEssenceBase* AcmRibbonLeafTexture(const _ackMomBase* m);
// The base matrix of node lookups by the running branch's coordinate mode:
// 1 the trunk's matrix, 2 the leaf matrix, otherwise the unit matrix.
void AcmRibbonCoordinateBase(const _ackMomBase* m, const SpMatrix* leafMatrix, SpMatrix* out);

// SpkBase flag of a tail that has faded out and no longer updates.
inline constexpr uint16_t ACM_TAIL_FINISHED = 0x10;

class _acmBillboardTail : public _ackMomBase {
public:
    _acmBillboardTail(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmBillboardTail() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    // Status 0: b is the address of three floats by which every recorded
    // position moves. Other statuses do nothing.
    void ControlCallback(int status, int b) override;

    void _SetInit();
    void _UpdateVertex(float step, SpMatrix* leafMatrix);
    void _GetNodeWorldPos(SpVector* out, const SpMatrix* leafMatrix) const;
    void _GetLinearPosition(SpVector* out, int point) const;
    void _ApproachToPoint(SpVector* p, const SpVector& camera) const;
    void _FadeOut();
    uint32_t _GetUseColor(float tableAlpha) const;
    void _CalculateFBUV();
    void _Release();

    uint32_t blendMode;
    int32_t vertexCount;
    int32_t stripPoints;
    int32_t newestSlot;
    int32_t historyCount;
    int32_t sectionPoints;
    float time;
    float alphaDecay;
    float headHalfWidth;
    float halfWidthStep;
    int32_t useSpline;
    struct {
        _spkPrimEntryTex3D entry;
        int32_t word;
    } drawEntry;
    SpkSpangleBase* spangle;
    SpkEssenceBase* texture;
    _spkPrimitivePolygon* vertices;
    float* alphaTable;
    SpkInterpolationKBSpline::Key* keys;
    int32_t* filled;
    SpVector* history;
    SpVector* points;
    float* keyTimes;
    SpkInterpolationKBSpline* spline;

private:
    void _off() { flags |= ACK_MOM_FLAG_OFF; }
    void _setKey(int slot);
    const _acmBillboardTailParam* p_;
};
