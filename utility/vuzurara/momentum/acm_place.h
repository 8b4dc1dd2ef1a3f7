// Placement modules: the leaves a branch makes together are spread out once,
// when the module's window opens, from each leaf's index in its batch: around
// a fan, along a line, along a polygonal path with an orientation, or at one
// of a list of predefined transforms.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// SpkBase flag of the select-location module: its placement matrix is built.
inline constexpr uint16_t ACM_PLACE_MATRIX_READY = 0x8;

struct _acmPlaceFanParam {
    uint32_t axis;  // 0 X, 1 Y, 2 Z
    int32_t startAngle;
    int32_t endAngle;
    float radius;
    uint32_t rotateMode;  // non-zero: turn about the axis, then push out
};

struct _acmPlaceLineParam {
    float start[3];
    float end[3];
};

struct _acmPlaceSelectParam {
    const _acmGoalKeyList* locations;  // records of nine floats: translation, rotation (degrees), scale
    uint32_t kind;
};

struct _acmPlacePolygonParam {
    uint32_t closed;
    uint32_t spacingByCounts;
    uint32_t upDirection;  // 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z
    const _acmGoalKeyList* vertices;
};

struct _acmPlaceVertex {
    float position[3];
    int32_t count;  // leaves on the segment that starts here
    int32_t turnMode;
};

struct _acmPlacePathPoint {
    SpVector position;
    int32_t count;
    int32_t turnMode;
};

static_assert(sizeof(_acmPlaceFanParam) == 20 && sizeof(_acmPlaceLineParam) == 24 &&
                  sizeof(_acmPlaceVertex) == 20 && offsetof(_acmPlaceVertex, turnMode) == 16 &&
                  sizeof(_acmPlacePathPoint) == 24,
              "placement records");
static_assert(sizeof(void*) != 4 || (sizeof(_acmPlaceSelectParam) == 8 && sizeof(_acmPlacePolygonParam) == 16),
              "placement blocks");

class _acmPlaceFanShaped : public _ackMomBase {
public:
    _acmPlaceFanShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmPlaceFanShaped() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    int32_t angle;

private:
    const _acmPlaceFanParam* block_;
};

class _acmPlaceLineShaped : public _ackMomBase {
public:
    _acmPlaceLineShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmPlaceLineShaped() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector position;

private:
    const _acmPlaceLineParam* block_;
};

class _acmPlaceSelectLocation : public _ackMomBase {
public:
    _acmPlaceSelectLocation(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmPlaceSelectLocation() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    SpMatrix placement;
    unsigned locationIndex;

private:
    // Selects a location by the kind and builds the placement matrix from it.
    void _SetRandomParam();
    void _build();

    const _acmPlaceSelectParam* block_;
    unsigned count_;
};

class _acmPlacePolygonShaped : public _ackMomBase {
public:
    _acmPlacePolygonShaped(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    // Frees the work array.
    ~_acmPlacePolygonShaped() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // q turns from onto to (both taken as unit); when they are opposite it is a
    // half turn about unit(fallback), or without one about unit(from x X)
    // (Y when from lies along X).
    static void _TwoVectors_to_Quaternion(SpQuaternion* q, const SpVector* from, const SpVector* to,
                                          const SpVector* fallback);
    // v turned by -a about the axis (the axis taken at its length).
    static void _ArbitraryRotation(SpVector* v, SpVector* axis, int a);

    SpVector position;
    SpRotation rotation;
    SpVector side;
    SpVector up;
    int32_t vertexCount;
    _acmPlacePathPoint* currentVertex;
    _acmPlacePathPoint* work;

private:
    // The rotation that turns Y onto up and then X onto up x dir.
    void _Establishment(const SpVector* upVector, const SpVector* dir);
    // Segment k and the distance r along it of this leaf.
    void _chooseSegment(int segments, unsigned* k, float* r) const;

    const _acmPlacePolygonParam* block_;
};
