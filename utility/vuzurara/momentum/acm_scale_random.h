// Scale modules with drawn values: factors per step (43), a growth rate (44)
// and a growth acceleration (45); the uniform flag draws one value for all axes.
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// Keeps no running total: after an update the size depends on the current draw and that update's
// step alone.
class _acmScaleRandomNormal : public _acmApplyModule {
public:
    _acmScaleRandomNormal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleRandomNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector scale;
    // Drawn in the start hook, before an update reads it; the constructor does not assign it.
    SpVector value;  // drawn factors

protected:
    void _Apply(SpMatrix* m) override;

private:
    void _SetValueRandom();
};

// The size is a running sum, so after a redraw it can no longer be rebuilt from the current rate
// and counter.
class _acmScaleRandomAdd : public _acmApplyModule {
public:
    _acmScaleRandomAdd(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleRandomAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector scale;
    SpVector value;  // drawn rates

protected:
    void _Apply(SpMatrix* m) override;

private:
    void _SetValueRandom();
};

// Works one update ahead: each update after the first adds the growth prepared last time, then
// prepares the next from the counter, the step and the acceleration in force.
class _acmScaleRandomAccel : public _acmApplyModule {
public:
    _acmScaleRandomAccel(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleRandomAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector scale;
    // Zero until the first update, which fills it without adding anything to scale.
    SpVector increment;  // factors added at the next update
    SpVector value;      // drawn acceleration

protected:
    void _Apply(SpMatrix* m) override;

private:
    void _SetValueRandom();
};
