// Material-colour modules (ids 200 to 207): each computes an RGBA colour every
// frame of its window (a constant, an oscillation, random draws, key walks per
// channel, or a lookup by the camera's distance or direction) and blends it
// into the material or general colour of its leaf's scene object.
#pragma once

#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

// The colour and how it is applied: the colour target and blend mode are
// consecutive words of every record of the family, at a per-class offset.
class _acmMaterialColorBase : public _ackMomBase {
public:
    // Off when the record of paramBytes does not lie in the effect data.
    _acmMaterialColorBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l, unsigned paramBytes,
                          unsigned targetOffset);

    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Target 0: material colour, with the spangle's primitive flag 0x02 and
    // the leaf's colour flag; any other target: general colour, no flags.
    void Exec(SpMatrix* m, float step) override;

    SpColorReal color;

protected:
    float _f32(unsigned offset) const;
    uint32_t _u32(unsigned offset) const;
    const AcmParamList* _list(unsigned offset) const;
    float _counter(unsigned offset) const;
    void _setColor(float r, float g, float b, float a);

private:
    uint32_t targetOffset_;
};

class _acmMaterialColorNormal : public _acmMaterialColorBase {
public:
    _acmMaterialColorNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
};

class _acmMaterialColorSin : public _acmMaterialColorBase {
public:
    _acmMaterialColorSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    float speed;
    float halfRange[4];
};

class _acmMaterialColorRandomNormal : public _acmMaterialColorBase {
public:
    _acmMaterialColorRandomNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorRandomNormal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

private:
    void _SetValueRandomVector();
    float _GetValueRandom(float a, float b, unsigned k) const;
};

class _acmMaterialColorRandomSin : public _acmMaterialColorBase {
public:
    _acmMaterialColorRandomSin(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorRandomSin() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    float speed;
    float low[4];
    float halfRange[4];
    float phase;

private:
    void _SetRandomParam();
    float _GetValueRandom(float a, float b, unsigned k) const;
    void _SetResult(float g);
};

class _acmMaterialColorGoal : public _acmMaterialColorBase {
public:
    _acmMaterialColorGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    // Bits 0 to 3 of value pick the channels; kind 0 jumps each to its key's
    // jump key, kind 1 to the key in the upper 16 bits of value.
    void ControlCallback(int kind, int value) override;

    AcmScalarWalk channels[4];  // red, green, blue, alpha; key null = stopped

private:
    void _SetParam(unsigned channel, unsigned i);
};

class _acmMaterialColorRandomGoal : public _acmMaterialColorBase {
public:
    _acmMaterialColorRandomGoal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorRandomGoal() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

    AcmScalarWalk channels[4];

private:
    AcmScalarDraw _draw(unsigned channel) const;
};

class _acmMaterialColorSetByCamDist : public _acmMaterialColorBase {
public:
    _acmMaterialColorSetByCamDist(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorSetByCamDist() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // The colour at the leaf's distance to the camera; kept without a camera.
    void ExecCallingNow(SpMatrix* m, float step) override;
};

class _acmMaterialColorSetByCamDire : public _acmMaterialColorBase {
public:
    _acmMaterialColorSetByCamDire(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmMaterialColorSetByCamDire() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    void ExecCalling1st(SpMatrix* m, float step) override;
    // The colour at the angle between the direction and the line of sight.
    void ExecCallingNow(SpMatrix* m, float step) override;

    SpVector direction;

private:
    // The angle in degrees, 0 to 180, between direction and the unit v.
    float _Vector2Angle(const SpVector* v) const;
};

// Looks x up in a colour table (entries of key, red, green, blue, alpha in
// ascending key order): the first entry whose key is at least x, blended
// with the one before it; past the last key, the last colour. An empty table
// leaves out as it is.
void AcmColorTableLookup(const AcmParamList* table, float x, SpColorReal* out);
