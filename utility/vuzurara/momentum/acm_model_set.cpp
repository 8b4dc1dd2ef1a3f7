/*
 * Attaches one of the leaf's models to its scene object. ExecCalling1st counts the models and
 * chooses; ExecCallingNow chooses again only for kind 2, each time the interval has passed.
 * _Choose sets modelNo, _GetModel fetches the model and _SetModel attaches it unless it is already
 * attached.
 */
#include "utility/vuzurara/momentum/acm_model_set.h"

#include "spangle/kernel/hy_spk_spangle.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmModelSet::_acmModelSet(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf),
      model(nullptr),
      attached(nullptr),
      modelNum(0),
      modelNo(0),
      timer(0.0f),
      block_(nullptr)
{
    SetTag("MMDS");
    block_ = static_cast<const _acmModelSetParam*>(AcmParamRecord(this, sizeof(_acmModelSetParam)));
}

_acmModelSet::~_acmModelSet() {}

_ackMomBase* _acmModelSet::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmModelSet(trunk, branch, leaf);
}

unsigned _acmModelSet::GetId() { return 230; }

unsigned _acmModelSet::_GetModelCount() const { return GetLeafModelCount(); }

void _acmModelSet::_GetModel() { model = GetLeafModel(modelNo); }

void _acmModelSet::_SetModel()
{
    SpkSpangleBase* s = leafStatus ? leafStatus->spangle : nullptr;
    if (!s || !model || model == attached)
        return;
    s->AttachResource(model);
    attached = model;
}

bool _acmModelSet::_Choose()
{
    // The random kinds draw from index + 1 values: an index of 3 gives 0 to 3. Another kind leaves
    // modelNo as it was.
    if (block_->kind == 0)
        modelNo = block_->index;
    else if (block_->kind == 1 || block_->kind == 2)
        modelNo = SpkRandomI(block_->index + 1);
    if (modelNo >= modelNum) {
        flags |= ACK_MOM_FLAG_OFF;
        return false;
    }
    _GetModel();
    _SetModel();
    return true;
}

void _acmModelSet::ExecCalling1st(SpMatrix*, float)
{
    if (IsOff())
        return;
    modelNum = _GetModelCount();
    if (modelNum == 0) {
        flags |= ACK_MOM_FLAG_OFF;
        return;
    }
    _Choose();
}

void _acmModelSet::ExecCallingNow(SpMatrix*, float step)
{
    if (IsOff() || block_->kind != 2)
        return;
    // The timer is tested before step is added: an interval of 2 with steps of 1 fills it in two
    // updates and the third chooses. Any time past the interval is dropped.
    if (timer < block_->interval) {
        timer += step;
        return;
    }
    if (_Choose())
        timer = 0.0f;
}

void _acmModelSet::ControlCallback(int a, int)
{
    if (IsOff())
        return;
    modelNo = (a >= 0 && static_cast<uint32_t>(a) < modelNum) ? static_cast<uint32_t>(a) : 0;
    _GetModel();
}
