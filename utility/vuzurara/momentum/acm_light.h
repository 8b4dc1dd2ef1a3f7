// Light modules (ids 370, 373, 374): each frame of its window the element
// becomes a light of the current environment, filling a free light record.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

struct _acmPointLightParam {
    uint32_t unused;
    float value[3];  // light parameters 1 to 3
};
static_assert(sizeof(_acmPointLightParam) == 16, "point light record");

struct _acmSpecularLightParam {
    uint32_t unused;
    uint32_t colorSource;  // 0: the colour below, other: the element's colour
    float red;
    float green;
    float blue;
};
static_assert(sizeof(_acmSpecularLightParam) == 20 && offsetof(_acmSpecularLightParam, red) == 8,
              "specular light record");

// Light kind of a specular light record.
inline constexpr uint32_t ACM_LIGHT_SPECULAR = 2;

class _acmPointLightDirect : public _ackMomBase {
public:
    _acmPointLightDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmPointLightDirect() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    // A point light at the leaf, of the element's colour; a parameter sent
    // this frame replaces the record's. Nothing when no record is free.
    void ExecCallingNow(SpMatrix* m, float step) override;
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float sent[3];  // -1: nothing sent
};

class _acmSpecularLightDirect : public _ackMomBase {
public:
    _acmSpecularLightDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmSpecularLightDirect() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    // A specular light toward the leaf, of the record's colour (alpha 0) or
    // the element's. Nothing when no record is free.
    void ExecCallingNow(SpMatrix* m, float step) override;
};

// Registered for the data that names it; it has no effect.
class _acmLightIDSetDirect : public _ackMomBase {
public:
    _acmLightIDSetDirect(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmLightIDSetDirect() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
};
