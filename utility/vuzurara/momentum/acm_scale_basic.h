// Scale modules with a law from their parameters alone: factors per step
// (40), 1 + rate x counter (41) and 1 + acceleration x counter^2 / 2 (42).
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// SetUp takes the same three arguments as the constructor and returns the base type, so its
// address can stand beside those of other modules.
class _acmScaleNormal : public _acmApplyModule {
public:
    _acmScaleNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // _Apply receives no step, so factors that depend on it have to be stored in the object before
    // the matrix is scaled.
    SpVector scale;

protected:
    void _Apply(SpMatrix* m) override;
};

class _acmScaleAdd : public _acmApplyModule {
public:
    _acmScaleAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // Under this law a rate of 0.5 at counter 4 gives 1 + 0.5 x 4 = 3 on that axis.
    SpVector scale;

protected:
    void _Apply(SpMatrix* m) override;
};

class _acmScaleAccel : public _acmApplyModule {
public:
    _acmScaleAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    // An acceleration of 0.5 at counter 4 gives 1 + 0.5 x 16 / 2 = 5, where the same number used
    // as a rate would give 3.
    SpVector scale;

protected:
    void _Apply(SpMatrix* m) override;
};
