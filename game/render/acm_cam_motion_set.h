// The game's motion-set module: plays a list of motion records on the leaf's
// model or camera, with repeats, waits, a blend at each switch and loop
// messages to the effect's holder. Every switch to another record raises
// gChgCameraNoAspectMotion, which the camera control manager takes as a
// camera cut for that frame.
#pragma once

#include <cstdint>

#include "utility/vuzurara/ack_mom_base.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"

// 1 from a record switch of the module until its next exec or destruction.
extern int32_t gChgCameraNoAspectMotion;

// The parameter block and the motion records share the engine motion set's
// layouts: order, loop count, random source, blend flag and length, the
// motion list, the message flag, kind and value; a record's motion number,
// speed, start, end, repeats, slot, time-sync kind, synced-loop counting,
// repeat wait, end wait and loop-from-default-start.
using _acmCameraMotionSetParam = _acmMotionSetParam;
using _acmCameraMotionRecord = _acmMotionEntry;

class _acmCameraNoAspectMotionSet : public _ackMomBase {
public:
    _acmCameraNoAspectMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    ~_acmCameraNoAspectMotionSet() override;
    static _ackMomBase* SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf);
    static unsigned GetId();

    void ExecCalling1st(SpMatrix* m, float step) override;
    void ExecCallingNow(SpMatrix* m, float step) override;
    void ExecCallingAfter(SpMatrix* m, float step) override;
    // Type 0 applies record `value` without a switch; 1 sets the frame and 2
    // the speed, the value's bits read as a float.
    void ControlCallback(int type, int value) override;

    // Applies the current record; with `change` it first raises the cut flag
    // and chooses the next record.
    void _SetMotionInfo(bool change);

    uint32_t recordNo;
    uint32_t recordCount;
    int32_t loopsLeft;
    const _acmCameraMotionRecord* record;
    float frame;
    float loopStart;
    float endFrame;
    float speed;
    int32_t repeatsLeft;
    _acdLeafResource* leafResources;
    int32_t unusedWord;
    float blendRate;
    float blendStep;
    float blendFrame;
    float repeatWait;
    float endWait;
    SpkEssenceBase* motion;

private:
    // The next record number by the order; false once list order has run out.
    bool _choose();
    uint32_t _draw() const;
    void _startBlend();
    void _loopMessage() const;
    float _range() const;
    bool _backward() const { return (workFlags & ACM_MOTION_REVERSE) != 0; }
    bool _started() const { return (workFlags & ACM_MOTION_PLAYED) != 0; }

    const _acmCameraMotionSetParam* block_;
};
