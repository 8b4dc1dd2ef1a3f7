/*
 * Moves the leaf along a Kochanek-Bartels spline through the record's key positions. The
 * constructor checks the keys and picks the way the result is applied; ExecCalling1st builds the
 * spline, which ExecCallingNow samples at the counter into result. Exec applies that result, or
 * leaves it to Draw for the two draw settings; in debug mode Draw can also show the curve.
 */
#include "utility/vuzurara/momentum/acm_translate_goal.h"

#include <new>

#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_translate.h"

_acmTranslateSpline::_acmTranslateSpline(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), result(0, 0, 0, 0), transKind(0), block_(nullptr)
{
    SetTag("MTSP");
    SpkMatrixUnit(&debugBase);
    block_ = static_cast<const _acmTranslateSplineParam*>(AcmParamRecord(this, sizeof(_acmTranslateSplineParam)));
    if (!block_)
        return;
    // A curve needs at least two keys; with fewer the module stops before the draw flags and the
    // kind are set.
    if (!AcmGoalKeysValid(this, block_->keys, sizeof(_acmTranslateSplineKey)) || !block_->keys ||
        block_->keys->count < 2) {
        flags |= ACM_FLAG_STOPPED;
        return;
    }
    const int32_t setting = block_->coordSetting;
    if (setting == ACM_TRANS_DRAW_A || setting == ACM_TRANS_DRAW_B) {
        // Bit 0x1 makes Exec pass, so for these settings the translation is applied in Draw and
        // not twice.
        state |= ACK_MOM_DRAWS;
        workFlags |= 0x1;
    }
    if (IsDebug())
        state |= ACK_MOM_DRAWS;
    transKind = _kindOfSetting(setting);
}

_acmTranslateSpline::~_acmTranslateSpline() = default;

_ackMomBase* _acmTranslateSpline::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateSpline(t, b, l);
}

unsigned _acmTranslateSpline::GetId() { return 9; }

int32_t _acmTranslateSpline::_kindOfSetting(int32_t setting)
{
    switch (setting) {
    case -1:
        return ACK_TRANS_LOCAL;
    case 0:
        return ACK_TRANS_SET;
    case 1:
        return ACK_TRANS_ADD;
    default:
        return setting;
    }
}

void _acmTranslateSpline::ExecCalling1st(SpMatrix* m, float)
{
    const _acmGoalKeyList* list = block_->keys;
    auto* keys = new (std::nothrow) _ackInterpolationKBSpline::Key[list->count];
    if (!keys) {
        flags |= ACM_FLAG_STOPPED;
        return;
    }
    float time = 0.0f;
    for (uint32_t i = 0; i < list->count; i++) {
        const auto* k = static_cast<const _acmTranslateSplineKey*>(list->entries[i]->record);
        // Key times are intervals, while the spline is given running totals: intervals 0, 10 and 5
        // become times 0, 10 and 15.
        time += k->time;
        _ackInterpolationKBSpline::SetKey(keys[i], time, k->position[0], k->position[1], k->position[2], k->tension,
                                          k->continuity, k->bias, k->easeIn, k->easeOut);
    }
    const int made = spline.Create(keys, list->count);
    // Only scratch for Create, and released before the result is tested so that a failed build
    // frees it too.
    delete[] keys;
    if (!made) {
        flags |= ACM_FLAG_STOPPED;
        return;
    }
    if (IsDebug()) {
        // Taken once at the start, so the debug curve stays where the motion began while the leaf
        // moves on.
        debugBase = *m;
        if (transKind == ACK_TRANS_ADD)
            SpkMatrixUnitRotate(&debugBase, &debugBase);
    }
    AcmStartApply(this);
}

void _acmTranslateSpline::ExecCallingNow(SpMatrix*, float)
{
    spline.GetPosition(result, AcmCounter(this, block_->counterKind));
}

void _acmTranslateSpline::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmTranslateSpline::Exec(SpMatrix* m, float)
{
    if (AcmApplies(this) && !(workFlags & 0x1))
        CalcTranslateVectorMain(m, static_cast<_TRANS_VEC_TYPE>(transKind), &result, block_->drawArg);
}

void _acmTranslateSpline::Draw(SpMatrix* m, float)
{
    if (!AcmApplies(this))
        return;
    CalcTranslateVectorDraw(m, static_cast<_TRANS_VEC_TYPE>(transKind), &result, block_->drawArg);
    if (!IsDebug() || transKind < ACK_TRANS_LOCAL || transKind > ACK_TRANS_SET)
        return;
    // The sum of the intervals equals the time given to the last key, hence the full extent of the
    // curve.
    float length = 0.0f;
    for (uint32_t i = 0; i < block_->keys->count; i++)
        length += static_cast<const _acmTranslateSplineKey*>(block_->keys->entries[i]->record)->time;
    SpMatrix unit;
    SpkMatrixUnit(&unit);
    // Set positions do not build on the leaf's matrix, so their curve is drawn from the unit
    // matrix.
    _ackDebugDrawKBSpline(&spline, length, transKind == ACK_TRANS_SET ? &unit : &debugBase, 100, 0xFFFFFFFFu);
}
