// Rotation modules whose angles swing between two bounds: fixed period,
// bounds and phase (26), or all of them drawn from ranges (27).
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// Keeps only the derived form of the swing; the phase and the counter kind stay in the parameter
// record.
class _acmRotateSin : public _acmApplyModule {
public:
    _acmRotateSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;
    float speed;  // degrees per time unit
    // Midpoint data in degrees, zero until ExecCalling1st derives it from the bounds.
    SpVector center;
    SpVector amplitude;

protected:
    void _Apply(SpMatrix* m) override;
};

// Needs its own phase field, unlike the fixed module, because the phase is drawn along with the
// rest.
class _acmRotateRandomSin : public _acmApplyModule {
public:
    _acmRotateRandomSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateRandomSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;
    float speed;
    SpVector center;
    SpVector amplitude;
    float phase;  // drawn, degrees

protected:
    void _Apply(SpMatrix* m) override;

private:
    // Must run before _SetResult, which reads the four values it fills.
    void _SetValueRandomParam();
    // Recomputes rotation from the counter and the present draw, with no dependence on the
    // previous angle.
    void _SetResult();
};
