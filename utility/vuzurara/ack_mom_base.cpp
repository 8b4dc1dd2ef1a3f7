/*
 * Runs one momentum module through the time window of its record and gives derived modules their
 * shared helpers. The leaf calls _serverExec, which compares the module's local time with the
 * window, calls the matching hooks and records the progress in state bits. _serverDraw follows
 * those bits instead of the time, so exec has to come first. The helpers read counters and leaf
 * resources, change the leaf's status through a shared pointer, and do the common translation,
 * colour and easing sums.
 */
#include "utility/vuzurara/ack_mom_base.h"

#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_data_inst.h"

// The records are taken from the data instance's current selection, so the leaf selects the
// module's record before making it. Without a record the module is marked off and its momData
// stays null.
_ackMomBase::_ackMomBase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : dataInst(trunk ? trunk->dataInst : nullptr),
      momData(nullptr),
      leafData(nullptr),
      state(0),
      localTime(0.0f),
      next(nullptr),
      trunkStatus(trunk),
      branchStatus(branch),
      leafStatus(leaf),
      workFlags(0),
      param(nullptr)
{
    SetTag("AKMB");
    flags &= static_cast<uint16_t>(~0x3u);
    if (dataInst) {
        momData = dataInst->curMom;
        leafData = dataInst->curLeaf;
    }
    if (momData)
        param = momData->param;
    else
        flags |= ACK_MOM_FLAG_OFF;
}

_ackMomBase::~_ackMomBase() { flags |= 0x10; }

// The hooks do nothing here; _serverExec calls the Exec ones and _serverDraw the Draw ones.
void _ackMomBase::ExecCalling1st(SpMatrix*, float) {}
void _ackMomBase::ExecCallingNow(SpMatrix*, float) {}
void _ackMomBase::ExecCallingFinished(SpMatrix*, float) {}
void _ackMomBase::ExecCallingAfter(SpMatrix*, float) {}
void _ackMomBase::Exec(SpMatrix*, float) {}
void _ackMomBase::DrawCalling1st(SpMatrix*, float) {}
void _ackMomBase::DrawCallingNow(SpMatrix*, float) {}
void _ackMomBase::DrawCallingFinished(SpMatrix*, float) {}
void _ackMomBase::DrawCallingAfter(SpMatrix*, float) {}
void _ackMomBase::Draw(SpMatrix*, float) {}
void _ackMomBase::ControlCallback(int, int) {}
void _ackMomBase::SetExternControlParam(unsigned, float) {}
void _ackMomBase::ClearExternControlParam() {}

// With start 2, end 4 and step 1, time 2 calls the first-time hook, times 2 to 4 the "now" hook,
// and time 5 the finished hook once. The keep-working flag adds the "after" hook from then on and
// runs Exec on each pass, even before the start.
void _ackMomBase::_serverExec(SpMatrix* m, float step)
{
    if (IsOff())
        return;
    const float start = momData->start;
    const float end = momData->end;
    const bool keepWorking = (momData->flags & ACK_MOMREC_KEEP_WORKING) != 0;
    // Both ends belong to the window, and a negative end leaves it open. A step that jumps over
    // the whole window starts nothing, so the finished hook is not called either.
    const bool inside = start <= localTime && (end < 0.0f || localTime <= end);
    if (inside) {
        if (!(state & ACK_MOM_STARTED)) {
            ExecCalling1st(m, step);
            state |= ACK_MOM_STARTED | ACK_MOM_INSIDE;
        }
        ExecCallingNow(m, step);
    } else if (state & ACK_MOM_STARTED) {
        if (!(state & ACK_MOM_FINISHED)) {
            ExecCallingFinished(m, step);
            state &= ~ACK_MOM_INSIDE;
            state |= ACK_MOM_FINISHED;
        }
        if (keepWorking)
            ExecCallingAfter(m, step);
    }
    if ((state & ACK_MOM_INSIDE) || keepWorking)
        Exec(m, step);
}

// Entry and exit are taken from the INSIDE bit that _serverExec keeps. The draw bits are separate,
// so a module that was never drawn inside its window gets no finished call for drawing.
void _ackMomBase::_serverDraw(SpMatrix* m, float step)
{
    if (IsOff() || !(state & ACK_MOM_DRAWS))
        return;
    const bool keepWorking = (momData->flags & ACK_MOMREC_KEEP_WORKING) != 0;
    if (state & ACK_MOM_INSIDE) {
        if (!(state & ACK_MOM_DRAW_STARTED)) {
            DrawCalling1st(m, step);
            state |= ACK_MOM_DRAW_STARTED;
        }
        DrawCallingNow(m, step);
    } else if (state & ACK_MOM_DRAW_STARTED) {
        if (!(state & ACK_MOM_DRAW_FINISHED)) {
            DrawCallingFinished(m, step);
            state |= ACK_MOM_DRAW_FINISHED;
        }
        if (keepWorking)
            DrawCallingAfter(m, step);
    }
    if ((state & ACK_MOM_INSIDE) || keepWorking)
        Draw(m, step);
}

// Chooses the step by the same rules as the leaf: fixed step first, then the local rate, then the
// trunk step. Without a trunk it is 0.
float _ackMomBase::_getStep() const
{
    if (!trunkStatus)
        return 0.0f;
    if (momData && (momData->flags & ACK_MOMREC_FIXED_STEP))
        return trunkStatus->fixedStep;
    if (leafStatus && (leafStatus->leafFlags & ACK_LEAF_TIME_RATE))
        return trunkStatus->step * leafStatus->localTimeRate;
    return trunkStatus->step;
}

void _ackMomBase::_setMomentumControlId(int id, int a, int b)
{
    if (momData && id == momData->controlId)
        ControlCallback(a, b);
}

// Time since the window opened: local time 5 with start 2 gives 3. A negative start counts as 0,
// so local time 5 with start -1 gives 5.
float _ackMomBase::GetMyCounter() const
{
    const float start = momData ? momData->start : 0.0f;
    return localTime - (start < 0.0f ? 0.0f : start);
}

// Apart from the module's own counter, the kinds count from the branch's time. At branch time 10,
// with leaf start 3 and module start 2, they give 10, 7 and 5. A negative module start is not
// raised to 0 here.
float _ackMomBase::GetGTCounter(_GT_COUNTER kind) const
{
    if (kind == ACK_GT_OWN)
        return GetMyCounter();
    const float branchTime = branchStatus ? branchStatus->branchTime : 0.0f;
    switch (kind) {
    case ACK_GT_BRANCH:
        return branchTime;
    case ACK_GT_LEAF_RECORD:
        return branchTime - (leafData ? leafData->startTime : 0.0f);
    case ACK_GT_WINDOW:
        return branchTime - (leafData ? leafData->startTime : 0.0f) - (momData ? momData->start : 0.0f);
    default:
        return 0.0f;
    }
}

bool _ackMomBase::IsSendParam() const { return (state & ACK_MOM_SEND_PARAM) != 0; }

void _ackMomBase::SetSendParam() { state |= ACK_MOM_SEND_PARAM; }

bool _ackMomBase::IsDebug() const
{
    return trunkStatus && trunkStatus->debug && momData && (momData->flags & ACK_MOMREC_DEBUG);
}

bool _ackMomBase::_isKeepAffection() const { return momData && (momData->flags & ACK_MOMREC_KEEP_AFFECTION); }

// Only sets a flag; the leaf saves its parent's matrix after all modules of the pass have run.
void _ackMomBase::DetachCoordinate()
{
    if (leafStatus)
        leafStatus->leafFlags |= ACK_LEAF_DETACHED;
}

// The rate works for the whole leaf: it scales the leaf's own clock and the modules without a
// fixed step. Resetting clears the flag only and leaves the stored rate.
void _ackMomBase::SetLocalTimeRate(float rate)
{
    if (!leafStatus)
        return;
    leafStatus->localTimeRate = rate;
    leafStatus->leafFlags |= ACK_LEAF_TIME_RATE;
}

void _ackMomBase::ResetLocalTimeRate()
{
    if (leafStatus)
        leafStatus->leafFlags &= static_cast<uint16_t>(~ACK_LEAF_TIME_RATE);
}

// The index is checked against count before the list is read; entries are pointers to resource
// numbers.
SpkEssenceBase* _ackMomBase::_leafEssence(uint32_t count, int32_t** list, unsigned i) const
{
    if (i >= count || !list || !list[i] || !dataInst)
        return nullptr;
    return dataInst->GetResourcePtr(static_cast<unsigned>(*list[i]));
}

unsigned _ackMomBase::GetLeafModelCount() const
{
    if (!leafStatus || !leafStatus->spangle || leafStatus->resourceKind != 0 || !leafStatus->resourceList)
        return 0;
    return leafStatus->resourceList->countA;
}

// Only kind 0 has models, taken from list A.
SpkEssenceBase* _ackMomBase::GetLeafModel(unsigned i) const
{
    if (!leafStatus || !leafStatus->spangle || leafStatus->resourceKind != 0 || !leafStatus->resourceList)
        return nullptr;
    return _leafEssence(leafStatus->resourceList->countA, leafStatus->resourceList->listA, i);
}

unsigned _ackMomBase::GetLeafTextureCount() const
{
    if (!leafStatus || !leafStatus->resourceList)
        return 0;
    const _acdLeafResource* r = leafStatus->resourceList;
    // Primitives (kind 8) keep their textures in list A, other kinds in list D; GetLeafTexture
    // makes the same choice.
    return (leafStatus->spangle && leafStatus->resourceKind == 8) ? r->countA : r->countD;
}

SpkEssenceBase* _ackMomBase::GetLeafTexture(unsigned i) const
{
    if (!leafStatus || !leafStatus->spangle || !leafStatus->resourceList)
        return nullptr;
    const _acdLeafResource* r = leafStatus->resourceList;
    if (leafStatus->resourceKind == 8)
        return _leafEssence(r->countA, r->listA, i);
    return _leafEssence(r->countD, r->listD, i);
}

float _ackMomBase::CalcGoalInterpolationRate(_GOAL_INTERPOLATION kind, float t, float length, unsigned flag,
                                             float power)
{
    const float r = t / length;
    if (kind == ACK_GOAL_LINEAR)
        return r;
    if (kind == ACK_GOAL_SINE) {
        // Turns the quarter turn into angle units of 65536 to a full circle, so r = 0.5, or 45
        // degrees, gives about 8192.
        const int a = static_cast<int>(r * 90.0f * 182.04445f);
        return flag ? 1.0f - SpkCos(a) : SpkSin(a);
    }
    return flag ? SpkPow(r, power) : 1.0f - SpkPow((length - t) / length, power);
}

void _ackMomBase::CalcTranslateVectorMain(SpMatrix* m, _TRANS_VEC_TYPE kind, const SpVector* v, int)
{
    SpVector pos;
    switch (kind) {
    case ACK_TRANS_LOCAL:
        SpkMatrixTranslate(m, v, nullptr);
        return;
    case ACK_TRANS_ADD:
        SpkMatrixGetTranslate(&pos, m);
        pos.Set(pos.x + v->x, pos.y + v->y, pos.z + v->z);
        SpkMatrixSetTranslate(m, &pos);
        return;
    case ACK_TRANS_SET:
        SpkMatrixSetTranslate(m, v);
        return;
    case ACK_TRANS_ADD_CAMERA:
    case ACK_TRANS_SET_CAMERA: {
        if (!_gpCurrentEnv || !_gpCurrentEnv->camera)
            return;
        SpMatrix toWorld;
        // For a pure rotation the transpose is the inverse, so it turns v from the camera's axes
        // to the world's. Without a camera the matrix is left as it was.
        SpkMatrixTranspose(&toWorld, _gpCurrentEnv->camera->GetMatrix());
        SpVector turned;
        SpkMatrixCalcVector(&turned, &toWorld, v);
        if (kind == ACK_TRANS_ADD_CAMERA) {
            SpkMatrixGetTranslate(&pos, m);
            turned.Set(pos.x + turned.x, pos.y + turned.y, pos.z + turned.z);
        }
        SpkMatrixSetTranslate(m, &turned);
        return;
    }
    default:
        return;
    }
}

void _ackMomBase::CalcTranslateVectorDraw(SpMatrix*, _TRANS_VEC_TYPE, const SpVector*, int) {}

// Without a base the result builds on out itself, so repeated calls accumulate. Nothing is limited
// to 0..1: adding 0.5 to 0.8 gives 1.3. Other modes leave out unchanged.
void _ackMomBase::SetColor(SpColorReal* out, _COLOR_BLEND_MODE mode, const SpColorReal* value,
                           const SpColorReal* base)
{
    if (!base)
        base = out;
    switch (mode) {
    case ACK_COLOR_MULTIPLY:
        out->r = base->r * value->r;
        out->g = base->g * value->g;
        out->b = base->b * value->b;
        out->a = base->a * value->a;
        return;
    case ACK_COLOR_ADD:
        out->r = value->r + base->r;
        out->g = value->g + base->g;
        out->b = value->b + base->b;
        out->a = value->a + base->a;
        return;
    case ACK_COLOR_SUBTRACT:
        out->r = base->r - value->r;
        out->g = base->g - value->g;
        out->b = base->b - value->b;
        out->a = base->a - value->a;
        return;
    default:
        return;
    }
}
