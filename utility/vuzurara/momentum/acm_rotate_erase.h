// The rotation eraser (31): inside its window it resets the rotation and
// scale part of the leaf matrix to unit, keeping the translation.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

class _acmRotateErase : public _ackMomBase {
public:
    _acmRotateErase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmRotateErase() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCallingNow(SpMatrix* m, float step) override;
};
