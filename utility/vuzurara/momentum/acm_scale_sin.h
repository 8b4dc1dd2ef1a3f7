// Scale modules whose factors swing between two bounds: fixed period, bounds
// and phase (46), or all of them drawn from ranges (47).
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

class _acmScaleSin : public _acmApplyModule {
public:
    _acmScaleSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector scale;
    float speed;  // degrees per time unit
    SpVector center;
    SpVector amplitude;

protected:
    void _Apply(SpMatrix* m) override;
};

class _acmScaleRandomSin : public _acmApplyModule {
public:
    _acmScaleRandomSin(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleRandomSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector scale;
    float speed;
    SpVector center;
    SpVector amplitude;
    float phase;  // drawn, degrees

protected:
    void _Apply(SpMatrix* m) override;

private:
    void _SetValueRandomParam();
    void _SetResult();
};
