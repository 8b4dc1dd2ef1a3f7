// Keyed scale modules: factors moving from key to key (48), the same with
// drawn keys (49), and a growth rate moving from key to key and accumulated
// (50). Control messages jump between keys.
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// Needs an accepted parameter record before the start hook runs, since the hooks read the counter
// kind and the key list from it on each call instead of keeping their own copy.
class _acmScaleGoal : public _acmApplyModule {
public:
    _acmScaleGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    // key is null until the constructor's set-up runs; current holds the factors that _Apply uses.
    AcmGoalState<SpVector> walk;

protected:
    void _Apply(SpMatrix* m) override;
};

// Same order of hooks as the fixed-key module, but set-up, update and control each receive the
// draw settings as well.
class _acmScaleRandomGoal : public _acmApplyModule {
public:
    _acmScaleRandomGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleRandomGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    AcmRandomGoalState<SpVector> walk;

protected:
    void _Apply(SpMatrix* m) override;

private:
    // Reads the parameter record without a test, so it may be called only once the record has been
    // accepted.
    AcmGoalDraw _draw() const;
};

// The keys steer the growth rate, so reaching a new key bends the size curve instead of setting a
// size directly.
class _acmScaleAddGoal : public _acmApplyModule {
public:
    _acmScaleAddGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmScaleAddGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    AcmAddGoalState<SpVector> walk;  // value: the accumulated scale

protected:
    void _Apply(SpMatrix* m) override;
};
