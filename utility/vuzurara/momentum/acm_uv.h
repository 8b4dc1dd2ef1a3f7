// UV modules (ids 300 to 303): they shift the texture coordinates of their
// leaf's spangle for the present frame, by a scroll, an oscillation, the
// camera's direction, or values sent by send-parameter modules.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

// Scrolls by a speed per counter frame, wrapping into [0, 1).
class _acmUvScrollNormal : public _ackMomBase {
public:
    _acmUvScrollNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmUvScrollNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    float u;
    float v;
};

// Swings u and v between two bounds each, on UV channel 0.
class _acmUvScrollSin : public _ackMomBase {
public:
    _acmUvScrollSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmUvScrollSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    float u;
    float v;
    float speed;
    float centreU;
    float centreV;
    float amplitudeU;
    float amplitudeV;
};

// Maps the camera's yaw to u and its pitch to v through tables of degree
// ranges; off when either table is empty.
class _acmUvScrollByCameraDirection : public _ackMomBase {
public:
    _acmUvScrollByCameraDirection(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmUvScrollByCameraDirection() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    void Exec(SpMatrix* m, float step) override;

    float u;
    float v;
    SpVector vector;
};

// Sets the UV rectangle (two or four values) from what it was sent this frame.
class _acmUvSet : public _ackMomBase {
public:
    _acmUvSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmUvSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCallingNow(SpMatrix* m, float step) override;
    // Indexes 0 to 3 add to their value; others are ignored.
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float externValues[4];
};

// The UV offset of one range table for an angle in degrees: the ranges
// before the one holding |angle| count whole, that one up to |angle|; the
// sign follows the angle and the result is brought into [0, 1] once. 0 when
// no range holds it.
float AcmUvRangeOffset(const AcmParamList* table, float angle);
