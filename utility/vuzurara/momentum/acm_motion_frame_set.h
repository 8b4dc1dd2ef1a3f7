// Plays the current motion of the leaf's scene object at a given speed from a
// start frame, for ever or up to an end frame.
#pragma once

#include <cstddef>
#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"

struct _acmMotionFrameSetParam {
    uint32_t unused;
    float speed;  // frames per time unit
    float start;
    float end;  // -1: no end
};

static_assert(sizeof(_acmMotionFrameSetParam) == 16 && offsetof(_acmMotionFrameSetParam, end) == 12,
              "motion frame set record");

class _acmMotionFrameSet : public _ackMomBase {
public:
    _acmMotionFrameSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmMotionFrameSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;

private:
    const _acmMotionFrameSetParam* block_;
};
