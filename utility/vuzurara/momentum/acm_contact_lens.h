// The camera contact lens module (id 612): holds its element in front of the
// current environment's camera, along the view, toward a point, at an offset
// with a clamped height, or facing the camera.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

struct _acmContactLensParam {
    uint32_t mode;  // 0 view direction, 1 toward a point, 2 clamped offset, 3 facing; other: nothing
    float distance;
    float x;
    float y;
    float z;
    float lowest;
    float highest;
};
static_assert(sizeof(_acmContactLensParam) == 28 && offsetof(_acmContactLensParam, lowest) == 20,
              "contact lens record");

// SpkBase flag of a contact lens in effect.
inline constexpr uint16_t ACM_FLAG_LENS_IN_EFFECT = 0x8;

class _acmCameraContactLens : public _ackMomBase {
public:
    _acmCameraContactLens(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmCameraContactLens() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    // Moves the leaf matrix by the record's mode; nothing without a camera.
    void ExecCallingNow(SpMatrix* m, float step) override;
    // The in-effect flag goes unless the record keeps affection.
    void ExecCallingAfter(SpMatrix* m, float step) override;

    // Mode 0: distance along the view direction, turned from +Z onto it.
    void _execMode1(SpMatrix* m);
    // Mode 1: distance toward the record's point, turned onto it (position and
    // rotation only; the leaf matrix is moved by ExecCallingNow).
    void _execMode2();
    // Mode 2: the camera position plus the offset, its height clamped.
    void _execMode3();
    // Mode 3: in front of the camera, shifted by the leaf's translation, facing it.
    void _execMode4(SpMatrix* m);
    // out = the shortest-arc rotation turning unit vector a onto unit vector b;
    // 1. When they point nearly opposite, out = unit and 0.
    static int _RotationArc(SpMatrix* out, const SpVector* a, const SpVector* b);

    SpVector position;
    SpMatrix rotation;

private:
    // Position and rotation for the unit direction d from camera c.
    void _along(const SpVector* c, const SpVector* d);
    void _apply(SpMatrix* m) const;
};
