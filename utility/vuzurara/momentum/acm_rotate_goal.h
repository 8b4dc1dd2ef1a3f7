// Keyed rotation modules: angles moving from key to key (28), the same with
// drawn keys (29), and a turning rate moving from key to key and accumulated
// (30). Control messages jump between keys.
#pragma once

#include "utility/vuzurara/momentum/acm_motion_law.h"

// Keeps its whole motion in walk, so the update and control paths work on the same state and
// _Apply only reads it.
class _acmRotateGoal : public _acmApplyModule {
public:
    _acmRotateGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    // A null key means the set-up did not run, and control messages are then ignored. _Apply turns
    // by walk.current.
    AcmGoalState<SpRotation> walk;

protected:
    void _Apply(SpMatrix* m) override;
};

// Works like _acmRotateGoal, but set-up, update and control also receive draw settings, since its
// keys hold ranges to draw from.
class _acmRotateRandomGoal : public _acmApplyModule {
public:
    _acmRotateRandomGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateRandomGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    AcmRandomGoalState<SpRotation> walk;

protected:
    void _Apply(SpMatrix* m) override;

private:
    // Builds the draw settings from the parameter record on each call, so the record must be
    // attached first.
    AcmGoalDraw _draw() const;
};

// Its keys give a turning rate, so a jump between keys concerns the speed of turning, and _Apply
// uses walk.value instead of a current key angle.
class _acmRotateAddGoal : public _acmApplyModule {
public:
    _acmRotateAddGoal(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateAddGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    AcmAddGoalState<SpRotation> walk;  // value: the accumulated rotation

protected:
    void _Apply(SpMatrix* m) override;
};
