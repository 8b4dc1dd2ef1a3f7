// The blur belt: a motion-blur ribbon between two points fixed to nodes of the
// branch's model, sampled over the last units of time, smoothed by a spline
// per edge and drawn as one textured strip through the leaf's primitive
// spangle, fading along its length and, at a set time, as a whole.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"

// One edge of the belt in the parameter record.
struct _acmBlurBeltEdge {
    int32_t node;  // edge B: negative = edge A's node
    float offset[3];  // in the node's frame
    float color[4];
    uint32_t widthMode;  // 0 none, 1 growing, 2 tent
    float width;
    float uvStep;  // read by texture-coordinate mode 2
};

// The belt's parameter record in the effect data.
struct _acmBlurBeltParam {
    uint32_t timeSource;  // 0 the module's counter, other the coordinate object's motion frame
    float start;
    float fadeStart;  // on the belt's clock; negative = never
    float fadeTime;
    uint32_t history;   // h: h + 1 samples per edge
    uint32_t segments;  // n: n + 1 points per edge
    float alphaFall;    // alpha lost per point along the strip
    uint32_t uvMode;    // 0 along the belt
    uint32_t blendMode;
    _acmBlurBeltEdge edge[2];
    uint32_t colorMode;  // 0 edge colours, 1 material colour, 2 sum, 3 product
    float approach;
    float unused[4];
};

static_assert(sizeof(_acmBlurBeltEdge) == 44 && offsetof(_acmBlurBeltEdge, color) == 16 &&
              offsetof(_acmBlurBeltEdge, widthMode) == 32);
static_assert(sizeof(_acmBlurBeltParam) == 148 && offsetof(_acmBlurBeltParam, alphaFall) == 24 &&
                  offsetof(_acmBlurBeltParam, blendMode) == 32 && offsetof(_acmBlurBeltParam, edge) == 36 &&
                  offsetof(_acmBlurBeltParam, colorMode) == 124 && offsetof(_acmBlurBeltParam, approach) == 128,
              "blur belt parameter record");

// The smallest whole alpha step from trunc(alpha x 255 / fadeTime) up that
// takes 255 to 0 within the fade time (fadeTime above 0), kept within int.
int32_t AcmBlurBeltAlphaStep(float alpha, float fadeTime);

class _acmBlurBelt : public _ackMomBase {
public:
    _acmBlurBelt(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmBlurBelt() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;

    void _SetInit();
    // The vertex, alpha, history and spline arrays for `points` point pairs
    // and `history` samples per edge; false when any of them is missing.
    bool _Allocate(uint32_t points, uint32_t history);
    void _UpdateVertex(float step, SpMatrix* leafMatrix);
    // The world positions of the two edges this frame.
    void _GetNodeWorldPos2(SpVector* a, SpVector* b, const SpMatrix* leafMatrix) const;
    void _GetUseMatrix(SpMatrix* out, const SpMatrix* leafMatrix) const;
    // Widens point j of both edges along d, the unit vector from A to B.
    void _RevisionVertex(SpVector* a, SpVector* b, const SpVector& d, int32_t j) const;
    void _ApproachToPoint(SpVector* p, const SpVector& camera) const;
    uint32_t _GetUseColor(int edge, int32_t baseAlpha) const;
    void _FadeOut();
    void _CalculateFBUV(SpVector* p, float* u, float* v);
    void _Release();

    _spkPrimitivePolygon* vertices;
    SpkEssenceBase* texture;
    int32_t* baseAlphas;
    SpkInterpolationKBSpline* splines[2];
    SpkInterpolationKBSpline::Key* keys[2];
    SpVector* samples[2];
    float* sampleTimes;
    int32_t* sampleFlags;
    struct {
        _spkPrimEntryTex3D entry;
        int32_t word;
    } drawEntry;
    int32_t vertexCount;
    int32_t pointCount;
    int32_t newestSample;
    int32_t sampleCount;
    int32_t alphaStep;
    float clock;
    float previousWhole;

private:
    void _off() { flags |= ACK_MOM_FLAG_OFF; }
    void _storeSample(int32_t k, const SpVector* pos, float time);
    const _acmBlurBeltParam* p_;
};
