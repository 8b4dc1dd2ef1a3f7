/*
 * Plays motion records on the leaf's object by counting a frame number and writing it to the
 * object at each exec. ExecCalling1st applies the first record through _SetMotionInfo;
 * ExecCallingNow then shows the frame, advances it, and at the end of a record's repeats and waits
 * calls _SetMotionInfo again for the next one. _choose decides which record that is, and the
 * PLAYED bit, set by the first ExecCallingNow, tells it a first choice from a later one. All
 * instances share the global cut flag.
 */
#include "game/render/acm_cam_motion_set.h"

#include <bit>
#include <cmath>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

int32_t gChgCameraNoAspectMotion = 0;

_acmCameraNoAspectMotionSet::_acmCameraNoAspectMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                         _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      recordNo(0),
      recordCount(0),
      loopsLeft(0),
      record(nullptr),
      frame(0.0f),
      loopStart(0.0f),
      endFrame(0.0f),
      speed(0.0f),
      repeatsLeft(0),
      leafResources(nullptr),
      unusedWord(-1),
      blendRate(0.0f),
      blendStep(0.0f),
      blendFrame(0.0f),
      repeatWait(0.0f),
      endWait(0.0f),
      motion(nullptr),
      block_(nullptr)
{
    SetTag("MMTS");
    block_ = static_cast<const _acmCameraMotionSetParam*>(AcmParamRecord(this, sizeof(_acmCameraMotionSetParam)));
    // block_ stays null here, and the exec methods and ControlCallback test it before they touch
    // anything.
    if (!block_)
        return;
    loopsLeft = block_->repeat;
    // The share of the blend gained per frame: a length of 10 gives 0.1.
    blendStep = 1.0f / block_->linkLength;
    // An empty or unreadable list leaves the module off.
    if (AcmNeedList(this, block_->list, sizeof(_acmCameraMotionRecord), 1))
        recordCount = block_->list->count;
}

_acmCameraNoAspectMotionSet::~_acmCameraNoAspectMotionSet() { gChgCameraNoAspectMotion = 0; }

_ackMomBase* _acmCameraNoAspectMotionSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch,
                                                _ackLeafStatus* leaf)
{
    return new _acmCameraNoAspectMotionSet(trunk, branch, leaf);
}

unsigned _acmCameraNoAspectMotionSet::GetId() { return 5000; }

// Picks a record at random by the block's source. Sources 0 and 1 mix the leaf's serial with a
// time, keep the low 8 bits and reduce them by the count: 200 with 3 records gives record 2. The
// count must not be 0 here; an empty list has already turned the module off.
uint32_t _acmCameraNoAspectMotionSet::_draw() const
{
    const uint32_t source = block_->randomSource;
    if (source == 2)
        return SpkRandomI(recordCount);
    if (source > 1)
        return recordNo;
    const float t = source == 0 ? GetMyCounter() : (branchStatus ? branchStatus->branchTime : 0.0f);
    const uint32_t serial = leafStatus ? leafStatus->makeIndex : 0u;
    return uint32_t(_ackGetEasyRndInteger(serial + uint32_t(AcmTruncate(t))) & 255) % recordCount;
}

// Order 0 runs through the list, 1 draws at each switch, 2 draws once. With order 0, three records
// and loopsLeft 1, the records are 0 1 2 0 1 2, then false. A negative loopsLeft is not counted
// down, so the list repeats without end.
bool _acmCameraNoAspectMotionSet::_choose()
{
    const uint32_t order = block_->selection;
    if (order == 0) {
        if (!_started())
            return true;
        if (recordNo + 1 < recordCount) {
            recordNo++;
            return true;
        }
        if (loopsLeft == 0)
            return false;
        if (loopsLeft > 0)
            loopsLeft--;
        recordNo = 0;
    } else if (order == 1 || (order == 2 && !_started())) {
        recordNo = _draw();
    }
    return true;
}

float _acmCameraNoAspectMotionSet::_range() const { return std::fabs(endFrame - loopStart); }

void _acmCameraNoAspectMotionSet::_startBlend()
{
    // Ends a blend still running from the previous switch before deciding on a new one. The very
    // first record has no earlier pose to blend from, hence the _started test.
    workFlags &= uint16_t(~ACM_MOTION_LINKING);
    if (!block_->link || !_started())
        return;
    // A length of -1.0 would give a step of -1 and a blend that never ends:
    // such a blend ends at once.
    if (block_->linkLength == -1.0f) {
        if (SpkSpangleBase* s = leafStatus->spangle)
            s->primitiveFlags &= ~uint32_t(SPK_PRIM_MOTION_LINK);
        return;
    }
    blendRate = 0.0f;
    blendFrame = block_->linkLength;
    workFlags |= ACM_MOTION_LINKING;
}

void _acmCameraNoAspectMotionSet::_loopMessage() const
{
    if (block_->message)
        AcmMotionMessage(this, block_->messageA, block_->messageB);
}

// Rebuilds frame, end, repeats and waits from the record, so nothing is left over from the one
// before. A list that has run out only stops the advance; a bad record number, a missing motion or
// an unhandled resource kind turns the module off.
void _acmCameraNoAspectMotionSet::_SetMotionInfo(bool change)
{
    if (change) {
        gChgCameraNoAspectMotion = 1;
        if (!_choose()) {
            flags |= ACM_MOTION_STOPPED;
            return;
        }
    }
    if (recordNo >= recordCount) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    record = static_cast<const _acmCameraMotionRecord*>(block_->list->Data(recordNo));
    speed = record->speed;
    if (speed < 0.0f)
        workFlags |= ACM_MOTION_REVERSE;
    else
        workFlags &= uint16_t(~ACM_MOTION_REVERSE);

    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    const uint32_t kind = leafStatus ? leafStatus->resourceKind : ~0u;
    float maxFrame = 0.0f;
    if (kind == 0 || kind == 5) {
        SpkEssenceBase* e = record->motionNo < AcmLeafMotionCount(this) ? AcmLeafResource(this, 1, record->motionNo)
                                                                          : nullptr;
        if (!s || !e) {
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
        motion = e;
        maxFrame = kind == 5 ? SpkCameraMotionGetMaxFrame(motion) : SpkMotionGetMaxFrame(motion);
        s->AttachResource(motion);
        if (kind == 0 && record->slot == 0)
            _startBlend();
    } else if (kind == 7) {
        motion = nullptr;
    } else {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }

    const bool back = _backward();
    // Frames run from 0 up to, but not including, maxFrame: with 30 frames a forward motion starts
    // at 0 and ends at 30, a reverse one starts at 29 and ends at 0. A negative start or end in
    // the record asks for these defaults.
    const float defaultStart = back ? maxFrame - 1.0f : 0.0f;
    frame = record->start < 0.0f ? defaultStart : record->start;
    endFrame = record->end < 0.0f ? (back ? 0.0f : maxFrame) : record->end;
    loopStart = record->loopBack ? defaultStart : frame;
    repeatsLeft = record->loopCount;
    repeatWait = record->hold;
    endWait = record->wait;

    const float range = _range();
    if (record->syncClock != 0 && range > 0.0f) {
        // Starts the record where it would be had it run since the clock began. For b of 70 and a
        // range of 30, round(2.33) takes 2 loops off the repeats.
        const float b = speed * AcmCounter(this, record->syncClock);
        frame += SpkMod(b, range);
        if (record->syncLoop) {
            const float loops = std::round(std::fabs(b / range));
            if (loops > float(repeatsLeft)) {
                frame = record->end >= 0.0f ? record->end : (back ? 0.0f : maxFrame - 1.0f);
                repeatsLeft = 0;
            } else {
                repeatsLeft -= int32_t(loops);
            }
        }
    }
    if (s)
        s->SetMotionFrame(record->slot, frame);
}

void _acmCameraNoAspectMotionSet::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff() || !block_)
        return;
    leafResources = leafStatus ? leafStatus->resourceList : nullptr;
    _SetMotionInfo(true);
}

void _acmCameraNoAspectMotionSet::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff() || !block_)
        return;
    // Must come before the advance below, or a switch made in this same exec would lose its flag.
    gChgCameraNoAspectMotion = 0;
    workFlags |= ACM_MOTION_PLAYED;
    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    if (s && record)
        s->SetMotionFrame(record->slot, frame);
    if (IsOff() || !record)
        return;
    if (!(flags & ACM_MOTION_STOPPED)) {
        const float n = frame + speed * step;
        const bool back = _backward();
        if (repeatsLeft != 0) {
            if (back ? n <= endFrame : n >= endFrame) {
                if (repeatWait > 0.0f) {
                    // Holds on the last frame shown until the repeat wait is used up.
                    frame = back ? endFrame : endFrame - 1.0f;
                    repeatWait -= step;
                } else {
                    frame = n;
                    _loopMessage();
                    // Steps back by the whole range and keeps the overshoot: 30.5 in a loop from 0
                    // to 30 goes on at 0.5. Negative repeatsLeft is never counted down and loops
                    // without end.
                    frame += back ? _range() : -_range();
                    if (repeatsLeft > 0)
                        repeatsLeft--;
                    repeatWait = record->hold;
                }
            } else {
                frame = n;
            }
        } else if (back ? n < endFrame : n > endFrame - 1.0f) {
            frame = back ? endFrame : endFrame - 1.0f;
            if (endWait > 0.0f) {
                // Order 2 stays on its last frame for good: once the wait is over it sends no
                // message and makes no switch.
                endWait -= step;
            } else if (block_->selection != 2) {
                _loopMessage();
                _SetMotionInfo(true);
            }
        } else {
            frame = n;
        }
    }
    // Outside the stopped test, so a blend begun at the last switch still gets its steps.
    AcmMotionLinkStep(this, blendFrame, &blendRate, blendStep, step);
}

void _acmCameraNoAspectMotionSet::ExecCallingAfter(SpMatrix*, float) { AcmMotionAfterWindow(this); }

void _acmCameraNoAspectMotionSet::ControlCallback(int type, int value)
{
    if (IsOff() || !block_)
        return;
    if (type == 0) {
        // Numbers outside the list are ignored rather than read past it.
        if (value >= 0 && uint32_t(value) < recordCount) {
            recordNo = uint32_t(value);
            _SetMotionInfo(false);
        }
    } else if (type == 1) {
        // The integer carries the bits of a float: 0x3F800000 sets frame 1.0.
        frame = std::bit_cast<float>(value);
    } else if (type == 2) {
        speed = std::bit_cast<float>(value);
    }
}
