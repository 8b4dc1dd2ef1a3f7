// Environment modules (ids 607, 401, 602): the current environment's clear
// colour from the element's colour, the model library's linear fog, and the
// freeing of a leaf from its branch's frame once a clock passes a threshold.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

struct _acmFogParam {
    uint32_t fogSwitch;  // handed to the fog switch unchanged
    float start;
    float end;
    float red;
    float green;
    float blue;
};
static_assert(sizeof(_acmFogParam) == 24 && offsetof(_acmFogParam, red) == 12, "fog record");

struct _acmDetachParam {
    float threshold;
    uint32_t clockKind;  // a _GT_COUNTER value
};
static_assert(sizeof(_acmDetachParam) == 8, "detach record");

// SpkBase flag of a detach module that has freed its leaf.
inline constexpr uint16_t ACM_FLAG_DETACHED = 0x10;

// The clear colour word: red in bits 24-31 down to alpha in bits 0-7, each
// channel the low byte of its value x 255 truncated (values outside 0 to 1 wrap).
uint32_t AcmColorWord(const SpColorReal* c);

class _acmBackgroundColorSet : public _ackMomBase {
public:
    _acmBackgroundColorSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmBackgroundColorSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // The environment's background colour from the leaf's material colour.
    void ExecCallingNow(SpMatrix* m, float step) override;
};

class _acmFogSet : public _ackMomBase {
public:
    _acmFogSet(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmFogSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // Switch, colour (alpha 1) and range of the fog, in each draw phase.
    void DrawCallingNow(SpMatrix* m, float step) override;
};

class _acmDetachCoordinate : public _ackMomBase {
public:
    _acmDetachCoordinate(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    ~_acmDetachCoordinate() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();
    // Frees the leaf once, in the first frame its clock reaches the threshold.
    void Exec(SpMatrix* m, float step) override;

    uint32_t done;
};
