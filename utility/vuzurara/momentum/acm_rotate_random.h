// Rotation modules with drawn values: angles per step (23), a turning rate
// (24) and an angular acceleration (25), each drawn from ranges of degrees.
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// Holds no running angle: rotation is rebuilt from value and the step at each update, so only the
// latest draw counts.
class _acmRotateRandomNormal : public _acmApplyModule {
public:
    _acmRotateRandomNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateRandomNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;
    // Set by the first ExecCalling1st, not by the constructor, and kept until a redraw.
    SpVector value;  // drawn degrees

protected:
    void _Apply(SpMatrix* m) override;

private:
    void _SetValueRandom();
};

// Accumulates in rotation, so earlier draws stay part of the angle after value has been replaced.
class _acmRotateRandomAdd : public _acmApplyModule {
public:
    _acmRotateRandomAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateRandomAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // Running total in integer angles; _Apply reads it without changing it.
    SpRotation rotation;
    SpVector value;  // drawn rates

protected:
    void _Apply(SpMatrix* m) override;

private:
    // Replaces value alone, so it can be called in mid-motion without disturbing rotation.
    void _SetValueRandom();
};

// Carries an increment from one update to the next, which puts the effect of a redraw one update
// behind.
class _acmRotateRandomAccel : public _acmApplyModule {
public:
    _acmRotateRandomAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateRandomAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;
    SpVector increment;  // degrees added at the next update
    SpVector value;      // drawn acceleration

protected:
    void _Apply(SpMatrix* m) override;

private:
    // Leaves the pending increment as it is; only the next one computed uses the new value.
    void _SetValueRandom();
};
