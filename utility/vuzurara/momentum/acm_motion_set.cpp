/*
 * Plays the entries of a motion list on the leaf's spangle, one after another, forward or in
 * reverse. The first window call chooses an entry, attaches its motion where the leaf kind needs
 * one and derives the frame range. Each later update writes the current frame to the spangle
 * before advancing it, then loops, holds or goes on to the next entry. Bits in workFlags carry the
 * state between these calls: whether a frame has played, the direction and a running blend. The
 * free functions take the module base and hold the rules for selection, blending and the end of
 * the window.
 */
#include "utility/vuzurara/momentum/acm_motion_set.h"

#include <cmath>

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

// Table 0 reads list A, any other value list B. An index past that list's count gives null, as
// does a missing leaf, list, entry or data instance.
SpkEssenceBase* AcmLeafResource(const _ackMomBase* m, unsigned table, unsigned i)
{
    const _acdLeafResource* r = m->leafStatus ? m->leafStatus->resourceList : nullptr;
    if (!r || !m->dataInst)
        return nullptr;
    const uint32_t count = table == 0 ? r->countA : r->countB;
    int32_t** list = table == 0 ? r->listA : r->listB;
    if (i >= count || !list || !list[i])
        return nullptr;
    return m->dataInst->GetResourcePtr(static_cast<unsigned>(*list[i]));
}

unsigned AcmLeafMotionCount(const _ackMomBase* m)
{
    const _acdLeafResource* r = m->leafStatus ? m->leafStatus->resourceList : nullptr;
    return r ? r->countB : 0;
}

// Source 2 draws from the kit, source 1 seeds the table with the branch time, any other with the
// module's counter. Table draws keep 8 bits before the modulo: with 3 entries, index 0 takes 86 of
// the 256 values and the others 85.
uint32_t AcmMotionRandomIndex(const _ackMomBase* m, uint32_t source, uint32_t infoNum)
{
    if (infoNum == 0)
        return 0;
    if (source == 2)
        return SpkRandomI(infoNum);
    const int32_t kind = source == 1 ? 1 : 0;
    return static_cast<uint32_t>(_ackGetEasyRndInteger(AcmRandomSeed(m, kind)) & 255) % infoNum;
}

void AcmMotionMessage(const _ackMomBase* m, int32_t a, int32_t b)
{
    if (m->trunkStatus && m->trunkStatus->messageCallBack)
        m->trunkStatus->messageCallBack(3, m->GetMyCounter(), a, b);
}

// Selection 0 goes through the list in order, selection 1 draws on every call, selection 2 draws
// only until a frame has played. Two entries with repeat 1 give 0, 1, 0, 1 and then false; a
// negative repeat never runs out.
bool AcmMotionNextIndex(const _ackMomBase* m, uint32_t selection, uint32_t source, uint32_t infoNum, int32_t* repeat,
                        uint32_t* index)
{
    const bool played = (m->workFlags & ACM_MOTION_PLAYED) != 0;
    if (selection == 0) {
        // The index moves only once a frame has played, so the first choice keeps entry 0.
        if (played && ++*index >= infoNum) {
            if (*repeat == 0)
                return false;
            if (*repeat > 0)
                --*repeat;
            *index = 0;
        }
    } else if (selection == 1 || (selection == 2 && !played)) {
        *index = AcmMotionRandomIndex(m, source, infoNum);
    }
    return true;
}

void AcmMotionAfterWindow(_ackMomBase* m)
{
    if (m->IsOff() || (m->flags & ACM_MOTION_STOPPED) || m->_isKeepAffection())
        return;
    m->workFlags &= static_cast<uint16_t>(~ACM_MOTION_HOLDS_OBJECT);
    m->flags |= ACM_MOTION_STOPPED;
}

void AcmMotionLinkStep(_ackMomBase* m, float linkFrame, float* linkRate, float linkSpeed, float step)
{
    SpkSpangleBase* s = m->leafStatus ? m->leafStatus->spangle : nullptr;
    if (!(m->workFlags & ACM_MOTION_LINKING) || !s)
        return;
    s->primitiveFlags |= SPK_PRIM_MOTION_LINK;
    // The rate is written before it grows: at speed 0.25 and step 1 the spangle gets 0, 0.25, 0.5,
    // 0.75 and 1, and the fifth call ends the blend.
    s->SetMotionLinkFrame(linkFrame, *linkRate);
    *linkRate += linkSpeed * step;
    if (*linkRate > 1.0f) {
        s->primitiveFlags &= ~static_cast<uint32_t>(SPK_PRIM_MOTION_LINK);
        m->workFlags &= static_cast<uint16_t>(~ACM_MOTION_LINKING);
    }
}

_acmMotionSet::_acmMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      infoIndex(0),
      infoNum(0),
      repeat(0),
      info(nullptr),
      frame(0.0f),
      loopStart(0.0f),
      loopEnd(0.0f),
      speed(0.0f),
      loopCount(0),
      resourceList(nullptr),
      linkRate(0.0f),
      linkSpeed(0.0f),
      linkFrame(0.0f),
      holdTime(0.0f),
      waitTime(0.0f),
      motion(nullptr),
      block_(nullptr)
{
    SetTag("MMTS");
    block_ = static_cast<const _acmMotionSetParam*>(AcmParamRecord(this, sizeof(_acmMotionSetParam)));
    if (!block_)
        return;
    repeat = block_->repeat;
    // A length of 8 gives 0.125 per time unit. Length -1 stands for the new motion's own length,
    // and _SetMotionInfo replaces this speed when such a blend starts.
    linkSpeed = 1.0f / block_->linkLength;
    // If the list is refused, infoNum stays 0 and the first _SetMotionInfo switches the module
    // off.
    if (AcmNeedList(this, block_->list, sizeof(_acmMotionEntry), 1))
        infoNum = block_->list->count;
}

_acmMotionSet::~_acmMotionSet() { _ReleaseObject(); }

_ackMomBase* _acmMotionSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmMotionSet(trunk, branch, leaf);
}

unsigned _acmMotionSet::GetId() { return 500; }

void _acmMotionSet::_ReleaseObject() { workFlags &= static_cast<uint16_t>(~ACM_MOTION_HOLDS_OBJECT); }


// In reverse loopEnd lies below loopStart, hence the absolute value.
float _acmMotionSet::_Span() const { return std::fabs(loopEnd - loopStart); }

// With choose false the present infoIndex is loaded as it stands, which is how a control message
// picks an entry. A used-up list returns before info and frame change, so the last entry stays in
// place.
void _acmMotionSet::_SetMotionInfo(bool choose)
{
    const bool played = (workFlags & ACM_MOTION_PLAYED) != 0;
    if (choose && !AcmMotionNextIndex(this, block_->selection, block_->randomSource, infoNum, &repeat, &infoIndex)) {
        flags |= ACM_MOTION_STOPPED;
        return;
    }
    if (infoIndex >= infoNum) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    info = static_cast<const _acmMotionEntry*>(block_->list->Data(infoIndex));
    speed = info->speed;
    if (speed < 0.0f)
        workFlags |= ACM_MOTION_REVERSE;
    else
        workFlags &= static_cast<uint16_t>(~ACM_MOTION_REVERSE);

    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    const uint32_t kind = leafStatus ? leafStatus->resourceKind : ~0u;
    float length = 0.0f;
    if (kind == 0 || kind == 5) {
        if (!s || info->motionNo >= AcmLeafMotionCount(this)) {
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
        motion = AcmLeafResource(this, 1, info->motionNo);
        length = kind == 5 ? SpkCameraMotionGetMaxFrame(motion) : SpkMotionGetMaxFrame(motion);
        s->AttachResource(motion);
        // Only slot 0 blends, and only after a frame has played, since the first motion has
        // nothing to blend from. Clearing the bit first drops a blend still running from the entry
        // before.
        if (kind == 0 && info->slot == 0) {
            workFlags &= static_cast<uint16_t>(~ACM_MOTION_LINKING);
            if (block_->link && played) {
                linkRate = 0.0f;
                linkFrame = block_->linkLength == -1.0f ? length : block_->linkLength;
                // A blend over the new motion's length runs at its own pace.
                if (block_->linkLength == -1.0f)
                    linkSpeed = length > 0.0f ? 1.0f / length : 2.0f;
                workFlags |= ACM_MOTION_LINKING;
            }
        }
    } else if (kind == 4) {
        if (!s || info->motionNo >= (resourceList ? resourceList->countA : 0u)) {
            flags |= ACK_MOM_FLAG_OFF;
            return;
        }
        motion = AcmLeafResource(this, 0, info->motionNo);
        length = s->GetCellSpriteMotionMaxFrame();
        s->SetCellSpriteActionNo(info->slot);
    } else if (kind != 7) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    // Needs the length found above; kind 7 attaches nothing and leaves it at 0.
    _SetFrames(length);
    if (s)
        s->SetMotionFrame(info->slot, frame);
}

// A negative start or end means the motion's own limit: length 30 runs from 0 to loopEnd 30
// forward, from 29 to 0 in reverse. loopBack widens the span to the motion's limit: start 10, end
// 30 loops over 30 frames instead of 20.
void _acmMotionSet::_SetFrames(float length)
{
    float last;
    if (!_Reverse()) {
        frame = info->start < 0.0f ? 0.0f : info->start;
        loopEnd = info->end < 0.0f ? length : info->end;
        loopStart = info->loopBack ? 0.0f : frame;
        last = info->end < 0.0f ? length - 1.0f : info->end;
    } else {
        frame = info->start < 0.0f ? length - 1.0f : info->start;
        loopEnd = info->end < 0.0f ? 0.0f : info->end;
        loopStart = info->loopBack ? length - 1.0f : frame;
        last = loopEnd;
    }
    loopCount = info->loopCount;
    holdTime = info->hold;
    waitTime = info->wait;
    const float span = _Span();
    // The span test also keeps the division below away from 0.
    if (info->syncClock == 0 || !(span > 0.0f))
        return;
    // Starts the entry where the clock would have brought it. Speed 1, clock 70 and span 30 move
    // the frame by 10 and use up 2 loops; with only 1 loop allowed, it starts on the last frame
    // instead.
    const float g = speed * AcmCounter(this, info->syncClock);
    frame += SpkMod(g, span);
    if (!info->syncLoop || loopCount < 0)
        return;
    const uint32_t n = static_cast<uint32_t>(std::abs(AcmTruncate(g / span)));
    if (n > static_cast<uint32_t>(loopCount)) {
        frame = last;
        loopCount = 0;
    } else {
        loopCount -= static_cast<int32_t>(n);
    }
}

void _acmMotionSet::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    // Must come before _SetMotionInfo, which checks cell sprite entries against this list's
    // countA.
    resourceList = leafStatus ? leafStatus->resourceList : nullptr;
    _SetMotionInfo(true);
}

void _acmMotionSet::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    // From here on the next choice moves through the list and may blend.
    workFlags |= ACM_MOTION_PLAYED;
    SpkSpangleBase* s = leafStatus->spangle;
    // Written before the stop test, so a stopped module goes on holding its frame.
    if (s)
        s->SetMotionFrame(info->slot, frame);
    if (flags & ACM_MOTION_STOPPED)
        return;
    const float nf = frame + speed * step;
    const bool reverse = _Reverse();
    if (loopCount != 0 && (reverse ? nf <= loopEnd : nf >= loopEnd)) {
        // The hold keeps the last frame of the pass and delays the wrap until its time is used up.
        if (holdTime > 0.0f) {
            frame = reverse ? loopEnd : loopEnd - 1.0f;
            holdTime -= step;
        } else {
            frame = nf;
            if (block_->message)
                AcmMotionMessage(this, block_->messageA, block_->messageB);
            // Subtracting the span keeps the fraction: with loopEnd and span 30, frame 30.5
            // becomes 0.5.
            frame += reverse ? _Span() : -_Span();
            if (loopCount > 0)
                --loopCount;
            holdTime = info->hold;
        }
    } else if (loopCount == 0 && (reverse ? nf < loopEnd : nf > loopEnd - 1.0f)) {
        // The final pass is clamped to its last frame, 29 for a loopEnd of 30, while the wait runs
        // down.
        frame = reverse ? loopEnd : loopEnd - 1.0f;
        if (waitTime > 0.0f) {
            waitTime -= step;
        } else if (block_->selection != 2) {
            // Selection 2 never gets here: it stays on the last frame and sends no end message.
            if (block_->message)
                AcmMotionMessage(this, block_->messageA, block_->messageB);
            _SetMotionInfo(true);
        }
    } else {
        frame = nf;
    }
    // Runs last, so a blend started by the entry change above gets its rate 0 in the same update.
    AcmMotionLinkStep(this, linkFrame, &linkRate, linkSpeed, step);
}

void _acmMotionSet::ExecCallingAfter(SpMatrix*, float) { AcmMotionAfterWindow(this); }

void _acmMotionSet::ControlCallback(int type, int value)
{
    if (IsOff())
        return;
    // Type 0 loads the entry at value without using a repeat and ignores an index outside the
    // list. Types 1 and 2 set frame and speed, which the next entry loaded overwrites.
    if (type == 0) {
        if (value >= 0 && static_cast<uint32_t>(value) < infoNum) {
            infoIndex = static_cast<uint32_t>(value);
            _SetMotionInfo(false);
        }
    } else if (type == 1) {
        frame = static_cast<float>(value);
    } else if (type == 2) {
        speed = static_cast<float>(value);
    }
}
