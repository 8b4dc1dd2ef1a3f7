// Rotation modules with a law from their parameters alone: fixed angles per
// step (20), a constant turning rate (21) and a constant angular
// acceleration (22), all in degrees of the effect data.
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

class _acmRotateNormal : public _acmApplyModule {
public:
    _acmRotateNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;

protected:
    void _Apply(SpMatrix* m) override;
};

class _acmRotateAdd : public _acmApplyModule {
public:
    _acmRotateAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;

protected:
    void _Apply(SpMatrix* m) override;
};

class _acmRotateAccel : public _acmApplyModule {
public:
    _acmRotateAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpRotation rotation;
    SpRotation increment;  // int angles added at the next update

protected:
    void _Apply(SpMatrix* m) override;
};
