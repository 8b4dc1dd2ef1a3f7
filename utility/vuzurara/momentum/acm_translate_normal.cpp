/*
 * Moves the leaf by a constant vector from the record, scaled by the frame step. The module keeps
 * no running offset: Exec and Draw compute the vector afresh and apply it to the matrix they get,
 * with Exec standing aside when _isDrawTime holds so that the move is left to Draw.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateNormal::_acmTranslateNormal(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _acmTranslateBase(t, b, l, sizeof(_acmTranslateNormalParam), 0x1)
{
    SetTag("MTNO");
    if (const auto* p = static_cast<const _acmTranslateNormalParam*>(block_))
        _setKind(p->transKind, p->drawArg);
}

_acmTranslateNormal::~_acmTranslateNormal() = default;

_ackMomBase* _acmTranslateNormal::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateNormal(t, b, l);
}

unsigned _acmTranslateNormal::GetId() { return 0; }

void _acmTranslateNormal::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmTranslateNormal::_vector(SpVector* v, float step) const
{
    const auto* p = static_cast<const _acmTranslateNormalParam*>(block_);
    v->Set(p->value[0], p->value[1], p->value[2], 0.0f);
    // A step of 0.5 turns a value of (2, 0, 0) into (1, 0, 0); a full step needs no scaling.
    if (step != 1.0f)
        v->Set(v->x * step, v->y * step, v->z * step);
}

void _acmTranslateNormal::Exec(SpMatrix* m, float step)
{
    if (!AcmApplies(this) || _isDrawTime())
        return;
    SpVector v;
    _vector(&v, step);
    SpkMatrixTranslate(m, &v, nullptr);
}

void _acmTranslateNormal::Draw(SpMatrix* m, float step)
{
    if (!AcmApplies(this))
        return;
    SpVector v;
    _vector(&v, step);
    _applyDraw(m, &v);
}
