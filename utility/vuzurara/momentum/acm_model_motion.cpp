/*
 * Plays the motions of a list on the leaf's scene object and moves the leaf along with them.
 * ExecCalling1st attaches the first motion through _SetMotionInfo; ExecCallingNow then advances
 * frame and handles loops, holds, waits and the change to the next entry. When carry is set, a
 * loop end stores the root node's matrix in moved and raises movedReady; the next Exec multiplies
 * it into accumulated once and applies accumulated to the leaf matrix on each call. A stopped list
 * ends only the playing, so Exec goes on applying what was accumulated.
 */
#include "utility/vuzurara/momentum/acm_model_motion.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "spangle/nn/hy_spk_util_essence.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_motion_set.h"

namespace {

// Degrees to angle units as the module's records count them.
constexpr int32_t kDegreeUnits = 182;

// Which of x, y, z a fix code holds fixed; false for codes past 6.
bool _acmFixedAxes(uint32_t fix, bool axes[3])
{
    // The row is the fix code and the columns are x, y, z: code 5 holds x and z and leaves y free.
    static const bool kAxes[7][3] = {{false, false, false}, {true, false, false}, {false, true, false},
                                     {false, false, true},  {true, true, false},  {true, false, true},
                                     {false, true, true}};
    if (fix > 6)
        return false;
    for (int i = 0; i < 3; ++i)
        axes[i] = kAxes[fix][i];
    return true;
}

}  // namespace

_acmModelMotionSet::_acmModelMotionSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      startFrame(0.0f),
      speed(0.0f),
      infoIndex(0),
      infoNum(0),
      repeat(0),
      info(nullptr),
      frame(0.0f),
      loopEnd(0.0f),
      loopCount(0),
      resourceList(nullptr),
      linkRate(0.0f),
      linkSpeed(0.0f),
      linkFrame(0.0f),
      holdTime(0.0f),
      waitTime(0.0f),
      movedReady(0),
      played(0),
      motion(nullptr),
      block_(nullptr)
{
    SetTag("MMT2");
    // Unit matrices make Exec leave the leaf matrix unchanged until a first displacement is
    // stored.
    SpkMatrixUnit(&accumulated);
    SpkMatrixUnit(&moved);
    block_ = static_cast<const _acmModelMotionParam*>(AcmParamRecord(this, sizeof(_acmModelMotionParam)));
    if (!block_)
        return;
    speed = block_->speed;
    repeat = block_->repeat;
    linkSpeed = 1.0f / block_->linkLength;
    if (AcmNeedList(this, block_->list, sizeof(_acmModelMotionEntry), 1))
        infoNum = block_->list->count;
}

_acmModelMotionSet::~_acmModelMotionSet() { _ReleaseObject(); }

_ackMomBase* _acmModelMotionSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmModelMotionSet(trunk, branch, leaf);
}

unsigned _acmModelMotionSet::GetId() { return 501; }

void _acmModelMotionSet::_ReleaseObject() { workFlags &= static_cast<uint16_t>(~ACM_MOTION_HOLDS_OBJECT); }

// Starts a blend from the motion still held in motion, so it must run before _SetMotionInfo
// replaces that. ExecCallingNow sets ACM_MOTION_PLAYED after its first update, which is why the
// first motion starts without a blend.
void _acmModelMotionSet::_SetMotionLink()
{
    workFlags &= static_cast<uint16_t>(~ACM_MOTION_LINKING);
    if (!block_->link || !(workFlags & ACM_MOTION_PLAYED))
        return;
    linkRate = 0.0f;
    linkFrame = block_->linkFrame == -1.0f ? SpkMotionGetMaxFrame(motion) : block_->linkFrame;
    workFlags |= ACM_MOTION_LINKING;
}

void _acmModelMotionSet::_SetMotionInfo()
{
    if (!AcmMotionNextIndex(this, block_->selection, block_->randomSource, infoNum, &repeat, &infoIndex)) {
        if (block_->message)
            AcmMotionMessage(this, block_->messageA, block_->messageB);
        _ReleaseObject();
        flags |= ACM_MOTION_STOPPED;
        return;
    }
    if (infoIndex >= infoNum) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    info = static_cast<const _acmModelMotionEntry*>(block_->list->Data(infoIndex));
    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    if (!s || leafStatus->resourceKind != 0) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    float length = 0.0f;
    if (info->motionNo >= AcmLeafMotionCount(this)) {
        flags |= ACK_MOM_FLAG_OFF;
    } else {
        _SetMotionLink();
        motion = AcmLeafResource(this, 1, info->motionNo);
        length = SpkMotionGetMaxFrame(motion);
        s->AttachResource(motion);
    }
    frame = startFrame < 0.0f ? 0.0f : startFrame;
    loopEnd = info->end < 0.0f ? length : info->end;
    loopCount = info->loopCount;
    holdTime = info->hold;
    waitTime = info->wait;
    s->SetMotionFrame(frame);
    ++played;
}

void _acmModelMotionSet::_CalculateMotionMoved()
{
    SpkSpangleBase* s = leafStatus->spangle;
    if (!s->GetNodeMatrix(&moved, block_->rootNode))
        SpkMatrixUnit(&moved);
    if (info->translationFix != 0 || info->rotationFix != 0) {
        // The turn is rebuilt from the direction the node's z axis points to. One direction holds
        // no roll about itself, so an entry with a fix code loses the roll.
        const SpVector ahead(0.0f, 0.0f, 100.0f, 0.0f);
        SpVector d;
        SpkMatrixCalcVector(&d, &moved, &ahead);
        SpRotation r;
        SpkVectorToRotation(&r, d.x, d.y, d.z);
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        SpMatrix turned = unit;
        bool fixed[3];
        // Code 0 keeps all three angles; a code past 6 skips the block and leaves turned without
        // rotation.
        if (_acmFixedAxes(info->rotationFix, fixed)) {
            const int32_t free[3] = {r.x, r.y, r.z};
            int32_t a[3];
            // A fixed angle of 90 degrees becomes 90 * 182 = 16380 units.
            for (int i = 0; i < 3; ++i)
                a[i] = fixed[i] ? info->fixedAngle[i] * kDegreeUnits : free[i];
            SpkMatrixRotateXYZ(&turned, a[0], a[1], a[2], &unit);
        }
        SpVector node;
        SpkMatrixGetTranslate(&node, &moved);
        SpVector t(0.0f, 0.0f, 0.0f, 1.0f);
        if (_acmFixedAxes(info->translationFix, fixed)) {
            const float free[3] = {node.x, node.y, node.z};
            float v[3];
            for (int i = 0; i < 3; ++i)
                v[i] = fixed[i] ? info->fixedTranslation[i] : free[i];
            t.Set(v[0], v[1], v[2], 1.0f);
        }
        SpkMatrixSetTranslate(&turned, &t);
        moved = turned;
    }
    movedReady = 1;
}

void _acmModelMotionSet::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    resourceList = leafStatus ? leafStatus->resourceList : nullptr;
    _SetMotionInfo();
    if (IsOff())
        return;
    const float a = startFrame;
    // A start frame past the end is wrapped into the loop: 70 with a loopEnd of 30 gives 70 - 30 *
    // 2 = 10. loopEnd above 0 is needed for the division.
    if (a >= loopEnd && a != 0.0f && loopEnd > 0.0f)
        frame = a - loopEnd * static_cast<float>(AcmTruncate(a / loopEnd));
    else
        frame = a;
    flags |= 0x8;
}

void _acmModelMotionSet::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff())
        return;
    SpkSpangleBase* s = leafStatus->spangle;
    if (!(flags & ACM_MOTION_STOPPED)) {
        s->SetMotionFrame(frame);
        const float nf = frame + speed * step;
        // A positive loopCount counts restarts, so 2 gives three passes; a negative one is never
        // counted down and loops for ever.
        if (loopCount != 0 && nf >= loopEnd) {
            // The pose stays while the hold runs out: a hold of 2 with steps of 1 uses up two
            // updates and the third restarts the motion.
            if (holdTime > 0.0f) {
                holdTime -= step;
            } else {
                // The root node must be read before the frame returns to 0, while the object still
                // shows the end of the loop.
                if (block_->carry)
                    _CalculateMotionMoved();
                frame = 0.0f;
                if (loopCount > 0)
                    --loopCount;
                holdTime = info->hold;
                s->SetMotionFrame(0.0f);
            }
        } else if (loopCount == 0 && nf >= loopEnd) {
            if (waitTime > 0.0f) {
                waitTime -= step;
            } else {
                if (block_->carry)
                    _CalculateMotionMoved();
                frame = loopEnd;
                // Selection 2 keeps its one motion at loopEnd; otherwise the next entry sets frame
                // anew, or the list's end leaves it here.
                if (block_->selection != 2)
                    _SetMotionInfo();
            }
        } else {
            frame = nf;
        }
    }
    AcmMotionLinkStep(this, linkFrame, &linkRate, linkSpeed, step);
    workFlags |= ACM_MOTION_PLAYED;
}

void _acmModelMotionSet::Exec(SpMatrix* m, float)
{
    if (IsOff() || !(flags & 0x8))
        return;
    if (infoIndex < infoNum && movedReady) {
        SpkMatrixMul(&accumulated, &accumulated, &moved);
        movedReady = 0;
    }
    SpkMatrixMul(m, m, &accumulated);
}

void _acmModelMotionSet::ExecCallingAfter(SpMatrix*, float) { AcmMotionAfterWindow(this); }

void _acmModelMotionSet::SetExternControlParam(unsigned index, float value)
{
    if (index == 0)
        startFrame = value;
    else if (index == 1)
        speed = value;
}

void _acmModelMotionSet::ClearExternControlParam()
{
    startFrame = 0.0f;
    // block_ is null when the constructor found no valid record.
    speed = block_ ? block_->speed : 0.0f;
}
