// The sparkling tail module: small textured particles left along the path of
// a moving leaf, spread over the stretch it covered since the previous frame,
// then flying on in world space with the particle emitters' colour, scale and
// cell rules, drawn as camera-facing sprites.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/momentum/acm_particle.h"

// The module's parameter record in the effect data; scale and colour keys are
// _acmParticleScaleKey and _acmParticleColorKey records.
struct _acmSparklingTailParam {
    uint32_t pathMode;  // 0 straight, 1 quadratic Bezier, 2 spline
    float startDelay;
    int32_t fewest;
    int32_t most;
    int32_t nodeIndex;
    float offset[3];
    _acmParticleRange width, height;
    uint32_t keepAspect;
    uint32_t scaleKeysOn;
    const _acmGoalKeyList* scaleKeys;
    uint32_t scaleLoop;
    uint32_t colorMode;
    uint32_t blendMode;
    int32_t poolSize;
    uint32_t stopRule;  // 1 after a count, 2 after a time
    float stopValue;
    _acmParticleRange rotation;  // degrees
    int32_t orientation;  // 1 exact, 2 or more piecewise
    uint32_t velocityMode;  // 0 per axis, 1 random direction
    _acmParticleRange velocityX, velocityY, velocityZ;
    _acmParticleRange speed;
    _acmParticleRange accelX, accelY, accelZ;
    uint32_t deathRule;  // 0 lifetime, 1 speed at least, 2 speed at most
    float deathValue;
    const _acmGoalKeyList* colorKeys;
    uint32_t colorLoop;
    uint32_t patternAnim;
    int32_t textureIndex;
    uint32_t recordWord;
    float cellTime;
    uint32_t patternLoop;
    int32_t columns;
    int32_t rows;
    int32_t firstCell;
    int32_t lastCell;
    uint32_t patternOrder;  // 0 forward, 1 backward
    uint32_t randomStart;
};

static_assert(offsetof(_acmSparklingTailParam, offset) == 0x14 && offsetof(_acmSparklingTailParam, width) == 0x20 &&
                  offsetof(_acmSparklingTailParam, keepAspect) == 0x30 &&
                  offsetof(_acmSparklingTailParam, colorMode) == 0x40 &&
                  offsetof(_acmSparklingTailParam, stopValue) == 0x50 &&
                  offsetof(_acmSparklingTailParam, orientation) == 0x5c &&
                  offsetof(_acmSparklingTailParam, speed) == 0x7c &&
                  offsetof(_acmSparklingTailParam, deathRule) == 0x9c &&
                  offsetof(_acmSparklingTailParam, recordWord) == 0xb4 &&
                  offsetof(_acmSparklingTailParam, randomStart) == 0xd4,
              "sparkling tail parameter record");
static_assert(sizeof(void*) != 4 || (sizeof(_acmSparklingTailParam) == 0xd8 &&
                                     offsetof(_acmSparklingTailParam, scaleKeys) == 0x38 &&
                                     offsetof(_acmSparklingTailParam, colorKeys) == 0xa4),
              "sparkling tail parameter record pointers");

// Built on the point-sprite emitter's particle pool, sprite output and rules;
// the emitter's own emission is not used.
class _acmSparklingTail : public _acmParticleBillboardPV {
public:
    // A particle; the first corner holds its drawn width and height.
    using _stParticlePV = _stParticle;

    _acmSparklingTail(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmSparklingTail() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;
    // Kind 0: value is the address of an SpVector added to every recorded
    // position and live particle (the whole trail shifts).
    void ControlCallback(int kind, int value) override;
    void _Release() override;

    int _CreatePointSplineObject();
    // position 0 x (1 - t) + position 1 x t.
    void _GetLinearPoint(SpVector* out, float t) const;
    // Node positions are not followed: leaves the position as it is.
    void _GetNodeWorldPos(SpVector* pos, SpMatrix* m);
    // Makes one live particle at `at`; 0 when the pool is used up.
    int _CreateSparkle(const SpVector* at);
    void _AdvanceSparkle(_stParticlePV* p, float step);

    SpVector* positions;  // newest first
    int32_t positionCount;
    int32_t validPositions;
    SpkInterpolationBezierAD3Point* bezier;
    SpkInterpolationKBSpline* pointSpline;
    SpkInterpolationKBSpline::Key* pointKeys;
    float* pointTimes;
    uint32_t zeroStepLatch;

private:
    const _acmSparklingTailParam* q_;
    void _Emit(int32_t count);
};
