// The time-rate module (id 650): sets its leaf's local time rate every frame
// to the sum of what send-parameter modules sent it in that frame.
#pragma once

#include "utility/vuzurara/ack_mom_base.h"

class _acmTimeRate : public _ackMomBase {
public:
    _acmTimeRate(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    // Hands the leaf back its own time.
    ~_acmTimeRate() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l);
    static unsigned GetId();

    // A rate of 0 or more becomes the leaf's rate; a negative one changes nothing.
    void ExecCallingNow(SpMatrix* m, float step) override;
    // Index 0 adds to the rate of this frame; other indexes are ignored.
    void SetExternControlParam(unsigned index, float value) override;
    void ClearExternControlParam() override;

    float externRate;
};
