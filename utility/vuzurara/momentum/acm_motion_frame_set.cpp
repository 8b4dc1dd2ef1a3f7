/*
 * Sets the start frame on the leaf's scene object once, then moves the motion on by speed times
 * step in each update until the end frame, if there is one. The frame is read back from the
 * object, so the module keeps no count of its own.
 */
#include "utility/vuzurara/momentum/acm_motion_frame_set.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmMotionFrameSet::_acmMotionFrameSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf), block_(nullptr)
{
    SetTag("MBMT");
    block_ = static_cast<const _acmMotionFrameSetParam*>(AcmParamRecord(this, sizeof(_acmMotionFrameSetParam)));
}

_acmMotionFrameSet::~_acmMotionFrameSet() {}

_ackMomBase* _acmMotionFrameSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmMotionFrameSet(trunk, branch, leaf);
}

unsigned _acmMotionFrameSet::GetId() { return 502; }

void _acmMotionFrameSet::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    if (!leafStatus || !leafStatus->spangle) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    leafStatus->spangle->SetMotionFrame(block_->start);
    flags |= 0x8;
}

void _acmMotionFrameSet::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    SpkSpangleBase* s = leafStatus->spangle;
    const float f = s->GetMotionFrame(0);
    // The test uses the frame before the step, so the last step can pass the end: with an end of
    // 10, a speed of 2 and a step of 1, frame 9 goes to 11 and stays there.
    if (block_->end == -1.0f || block_->end > f)
        s->SetMotionFrame(f + block_->speed * step);
}
