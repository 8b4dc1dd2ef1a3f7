// Chooses which of the leaf's models its scene object shows: a fixed index,
// one drawn once, or one drawn again at every interval.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"

struct _acmModelSetParam {
    uint32_t index;  // for the random kinds the highest index drawn
    uint32_t kind;   // 0 fixed, 1 random once, 2 random at every interval
    float interval;
};

static_assert(sizeof(_acmModelSetParam) == 12 && offsetof(_acmModelSetParam, interval) == 8, "model set record");

class _acmModelSet : public _ackMomBase {
public:
    _acmModelSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmModelSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    // Records model a (0 when outside the leaf's models) as the selection;
    // it is attached by no later step.
    void ControlCallback(int a, int b) override;

    SpkEssenceBase* model;
    SpkEssenceBase* attached;
    uint32_t modelNum;
    uint32_t modelNo;
    float timer;

private:
    unsigned _GetModelCount() const;
    void _GetModel();
    void _SetModel();
    // Picks modelNo by the record's kind and attaches it; an index past the
    // leaf's models switches the module off. False when it did.
    bool _Choose();

    const _acmModelSetParam* block_;
};
