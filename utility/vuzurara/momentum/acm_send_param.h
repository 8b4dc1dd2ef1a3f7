// Send-parameter modules (ids 700 to 712): each computes one float per frame
// by its own law and hands it, through slot 13, to the first later module of
// its leaf that is not itself a sender, for every index of its send list.
#pragma once

#include <cstdint>

#include "spangle/nn/hy_spk_interpolation.h"
#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

// What every sender shares: the receiver search, the send list and the
// falling silent after the window.
class _acmSendParamBase : public _ackMomBase {
public:
    // Marks the module a sender; it is off when the record is missing, does
    // not lie in the effect data (paramBytes from its start) or has an empty
    // send list.
    _acmSendParamBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, unsigned paramBytes);

    // None of the senders declared here overrides this, so they share one rule for the end of the
    // window.
    void ExecCallingAfter(SpMatrix* m, float step) override;

    // Borrowed from the module chain, not owned. It is null until the search in the start hook
    // succeeds, and a search that reaches the end of the chain leaves it null.
    _ackMomBase* receiver;
    // Holds the law's raw result: the rate and acceleration laws clamp only the sent copy, and the
    // equal-space law multiplies only the sent copy by the step.
    float sendValue;

protected:
    // Finds the receiver; without one the module turns off and false comes back.
    bool _findReceiver();
    // Sends v to the receiver for every entry of the send list.
    void _send(float v);
    // Tested by Exec before _send, which uses the receiver without checking it.
    bool _sending() const { return AcmApplies(this); }
    // Byte view of the record, so the readers below can add plain byte offsets whatever the layout
    // of the module's record is.
    const uint8_t* _param() const { return reinterpret_cast<const uint8_t*>(param); }
    // The offset is in bytes, and the four bytes read must lie within the paramBytes given to the
    // constructor: in a 24-byte record the last usable offset is 20.
    float _f32(unsigned offset) const;
    uint32_t _u32(unsigned offset) const;
    // Reads a pointer stored in the record; the list it leads to is not copied, so it has to stay
    // in place while the module sends.
    const AcmParamList* _list(unsigned offset) const;
    float _counter(unsigned offset) const;
};

// Takes its value at start and sends that same number each time, so a later change to the record
// is not seen until the next start.
class _acmSendParamNormal : public _acmSendParamBase {
public:
    _acmSendParamNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
};

// The value follows the counter directly and holds no history, so a counter that jumps takes the
// value with it.
class _acmSendParamAdd : public _acmSendParamBase {
public:
    _acmSendParamAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
};

// Reads the same 24-byte record layout as the rate law, limits included; only the formula on the
// counter differs.
class _acmSendParamAccel : public _acmSendParamBase {
public:
    _acmSendParamAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
};

// Bounds and period are read once at start, while the phase and the counter kind are read again on
// each update.
class _acmSendParamSin : public _acmSendParamBase {
public:
    _acmSendParamSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    // Degrees per counter unit: 360 divided by the period.
    float speed;
    // Mean of the two bounds, the value the swing moves around.
    float center;
    // Half the distance between the bounds, so it is not negative whichever bound is larger.
    float amplitude;
};

// The draw helper is const and returns its number, so its caller has to store it. The class adds
// no field of its own, which leaves sendValue of the base as the place to keep a result.
class _acmSendParamRandomNormal : public _acmSendParamBase {
public:
    _acmSendParamRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamRandomNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

private:
    float _GetValueRandom(float a, float b, unsigned k) const;
};

class _acmSendParamRandomAdd : public _acmSendParamBase {
public:
    _acmSendParamRandomAdd(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamRandomAdd() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    // A member because a drawn rate would be lost after the call that drew it; the plain rate law
    // can reread its rate from the record instead.
    float rate;

private:
    float _GetValueRandom(float a, float b, unsigned k) const;
};

class _acmSendParamRandomAccel : public _acmSendParamBase {
public:
    _acmSendParamRandomAccel(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamRandomAccel() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    float increment;
    // Kept for the same reason as a drawn rate: it cannot be read back from the record, which the
    // plain acceleration law does on each update.
    float acceleration;

private:
    float _GetValueRandom(float a, float b, unsigned k) const;
};

class _acmSendParamRandomSin : public _acmSendParamBase {
public:
    _acmSendParamRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamRandomSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    float speed;
    float center;
    float amplitude;
    // The plain sine law has no such field, as it reads a fixed phase from the record; a drawn
    // phase has to be remembered here.
    float phase;

private:
    // Returns nothing, so what it draws can only reach the other methods through members.
    void _SetValueRandom();
    float _GetValueRandom(float a, float b, unsigned k) const;
    // Being const, it can evaluate the swing at g without changing the wave; storing the returned
    // value is up to the caller.
    float _SetResult(float g) const;
};

// Overrides ControlCallback, which the formula-based senders above do not, so control messages can
// act on this module's walk.
class _acmSendParamGoal : public _acmSendParamBase {
public:
    _acmSendParamGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    // A member, so that the update hook and ControlCallback can work on the same walk.
    AcmScalarWalk walk;

private:
    void _SetParam(unsigned i);
};

class _acmSendParamAddGoal : public _acmSendParamBase {
public:
    _acmSendParamAddGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamAddGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    // Since the keys steer a rate here, the accumulated number has to be held outside walk.value.
    AcmScalarWalk walk;  // walk.value is the rate

private:
    void _SetParam(unsigned i);
};

// Unlike the key walkers beside it, this sender declares no ControlCallback, so it adds no
// handling of its own for control messages.
class _acmSendParamSpline : public _acmSendParamBase {
public:
    _acmSendParamSpline(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamSpline() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    // Held by value, so it is built and destroyed together with the module.
    SpkInterpolationKBSpline spline;
};

class _acmSendParamRandomGoal : public _acmSendParamBase {
public:
    _acmSendParamRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamRandomGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
    void ControlCallback(int kind, int value) override;

    AcmScalarWalk walk;

private:
    void _SetParam(unsigned i);
    // const, so asking for the draw settings leaves the walk untouched.
    AcmScalarDraw _draw() const;
};

// The value comes from makeIndex and makeCount of the leaf status, read once at start. A count
// that changes later does not move it, and with no update hook of its own only the step varies
// what is sent.
class _acmSendParamEqualSpace : public _acmSendParamBase {
public:
    _acmSendParamEqualSpace(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSendParamEqualSpace() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;
};
