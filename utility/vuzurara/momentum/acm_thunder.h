// Lightning (module 600): a Kochanek-Bartels spline through jittered path keys,
// sampled into a poly-line whose points are pushed off the path at random and
// drawn as camera-facing textured strips with a width and colour per point,
// through the leaf's primitive spangle. Path and point jitter are redrawn at
// their own intervals, so the bolt flickers.
#pragma once

#include <cstddef>
#include <cstdint>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "utility/vuzurara/ack_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// The module's parameter record. Each record field leads to an entry whose
// second word is the record; the path keys are a goal-key-style list.
struct _acmThunderParam {
    uint32_t segments;  // the poly-line has segments + 1 points
    float unused;
    uint32_t groups;  // strips the poly-line is drawn as
    int32_t repeat;   // V runs from 0 to this along each strip
    uint32_t blend;
    int32_t colorBlendMode;
    const _acmGoalKeyEntry* width;
    const _acmGoalKeyEntry* startStyle;
    const _acmGoalKeyEntry* middleStyle;
    const _acmGoalKeyEntry* endStyle;
    const _acmGoalKeyEntry* refresh;
    const _acmGoalKeyEntry* ramp;
    const _acmGoalKeyList* path;
};

struct _acmThunderWidth {
    float width;
    float tolerance;
};

// Jitter amplitude per axis, then each colour channel with its tolerance.
struct _acmThunderStyle {
    float jitter[3];
    float red, redTolerance;
    float green, greenTolerance;
    float blue, blueTolerance;
    float alpha, alphaTolerance;
};

struct _acmThunderRefresh {
    float pathInterval;  // frames; 0 or less: the path is jittered once
    float lineInterval;  // frames; 0 or less: points, widths and colours drawn once
};

struct _acmThunderRamp {
    uint32_t start;  // points from the start to the middle colour
    uint32_t end;    // points from the middle to the end colour
};

// A path key. Modes: -1 a node of the branch's coordinate object, 0 leaf
// space, 1 absolute, 2 relative to the leaf's position.
struct _acmThunderKey {
    float time;
    int32_t mode;
    int32_t node;
    float x, jitterX;
    float y, jitterY;
    float z, jitterZ;
    float tension, continuity, bias, easeIn, easeOut;
};

struct _acmThunderPoint {
    SpVector spline;
    SpVector jitter;
    SpVector position;
    const _acmThunderStyle* style;
    float width;
    SpColorReal color;
    int32_t rampMark;  // -1 in the start ramp, 1 in the end ramp
};

// Current, base and tolerance of one of the three colours.
struct _acmThunderColor {
    SpColorReal current;
    SpColorReal base;
    SpColorReal tolerance;
};

struct _acmThunderStrip {
    _spkPrimEntryTex3D entry;
    uint32_t spare;
};

static_assert(sizeof(void*) != 4 || (sizeof(_acmThunderParam) == 52 && offsetof(_acmThunderParam, width) == 0x18 &&
                                     offsetof(_acmThunderParam, path) == 0x30),
              "lightning record");
static_assert(offsetof(_acmThunderParam, colorBlendMode) == 0x14, "lightning record");
static_assert(sizeof(_acmThunderWidth) == 8 && sizeof(_acmThunderStyle) == 44 && sizeof(_acmThunderRefresh) == 8 &&
                  sizeof(_acmThunderRamp) == 8 && sizeof(_acmThunderKey) == 56 &&
                  offsetof(_acmThunderKey, tension) == 0x24,
              "lightning records");

// Module flag bits (in workFlags).
inline constexpr uint16_t ACM_THUNDER_REFRESHED = 0x01;
inline constexpr uint16_t ACM_THUNDER_START_TOLERANCE = 0x02;
inline constexpr uint16_t ACM_THUNDER_MIDDLE_TOLERANCE = 0x04;
inline constexpr uint16_t ACM_THUNDER_END_TOLERANCE = 0x08;
inline constexpr uint16_t ACM_THUNDER_WIDTH_TOLERANCE = 0x10;
inline constexpr uint16_t ACM_THUNDER_PATH_INTERVAL = 0x20;
inline constexpr uint16_t ACM_THUNDER_LINE_INTERVAL = 0x40;

class _acmThunder : public _ackMomBase {
public:
    _acmThunder(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmThunder() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingFinished(SpMatrix* m, float step) override;
    void DrawCallingNow(SpMatrix* m, float step) override;

    // Converts the (jittered) keys to leaf space, rebuilds the spline and
    // samples the points along it.
    void _RefreshCenterPos(const SpMatrix* leaf, unsigned jitter);
    // Redraws the colours, the point jitter and the widths.
    void _RefreshPolyLine();
    // Builds the strip vertices facing the camera.
    void _Refresh(const SpMatrix* leaf);
    static void _SetRandomColor(SpColorReal* out, const SpColorReal* base, const SpColorReal* tolerance);
    // tolerance = min(tolerance, value), and at most 1 - value.
    static void _ClipColorTolerance(SpColorReal* tolerance, const SpColorReal* value);
    void _release();

    // The first point and the number of points of strip g.
    unsigned GroupFirst(unsigned g) const;
    unsigned GroupPoints(unsigned g) const;

    _acmThunderStrip* groupEntries;
    uint32_t blendMode;
    _ackInterpolationKBSpline spline;
    _ackInterpolationKBSpline::Key* splineKeys;
    uint32_t keyCount;
    SpVector* keyPositions;
    _spkPrimitivePolygon* stripVertices;  // each strip's own vertex pairs, one after the other
    _acmThunderPoint* points;
    uint32_t pointCount;
    float pointCountF;
    float width;
    float widthTolerance;
    _acmThunderColor colors[3];  // start, middle, end
    SpMatrix inverseLeaf;
    uint32_t groupCount;
    uint32_t segmentsPerGroup;
    float pathTimer;
    float lineTimer;
    float startRamp;
    float endRamp;
    float repeat;

private:
    const _acmThunderParam* p_;
    const _acmThunderKey* _key(unsigned i) const;
    template <class R>
    const R* _record(const _acmGoalKeyEntry* e) const
    {
        return static_cast<const R*>(e->record);
    }
    uint64_t _vertexPairs() const;
};
