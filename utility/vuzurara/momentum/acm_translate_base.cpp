/*
 * Holds what the translation modules share: choosing between frame-time and draw-time application,
 * random draws, the sine offset and the box wrap. A derived constructor reports its kind through
 * _setKind, its per-frame code fills the offset, and Exec or Draw then applies it, depending on
 * that kind.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateBase::_acmTranslateBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l,
                                     unsigned paramBytes, uint16_t drawTimeBit)
    : _ackMomBase(t, b, l), offset(0, 0, 0, 0), block_(nullptr), transKind_(0), drawArg_(0),
      drawTimeBit_(drawTimeBit)
{
    block_ = AcmParamRecord(this, paramBytes);
}

void _acmTranslateBase::ExecCallingAfter(SpMatrix*, float) { AcmAfterWindow(this); }

void _acmTranslateBase::Exec(SpMatrix* m, float) { _apply(m, &offset); }

void _acmTranslateBase::Draw(SpMatrix* m, float) { _applyDraw(m, &offset); }

void _acmTranslateBase::_setKind(int32_t kind, int32_t drawArg)
{
    transKind_ = kind;
    drawArg_ = drawArg;
    // Both settings are needed: the state bit asks for the draw phase, and the work flag makes
    // _apply skip the matrix, so the offset is not applied twice.
    if (kind == ACM_TRANS_DRAW_A || kind == ACM_TRANS_DRAW_B) {
        state |= ACK_MOM_DRAWS;
        workFlags |= drawTimeBit_;
    }
}

void _acmTranslateBase::_apply(SpMatrix* m, const SpVector* v) const
{
    if (AcmApplies(this) && !_isDrawTime())
        CalcTranslateVectorMain(m, static_cast<_TRANS_VEC_TYPE>(transKind_), v, drawArg_);
}

void _acmTranslateBase::_applyDraw(SpMatrix* m, const SpVector* v) const
{
    // The kind is not tested here, because _setKind requests the draw phase for the draw-time
    // kinds alone.
    if (AcmApplies(this))
        CalcTranslateVectorDraw(m, static_cast<_TRANS_VEC_TYPE>(transKind_), v, drawArg_);
}

_acmTranslateRandomBase::_acmTranslateRandomBase(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l,
                                                 unsigned paramBytes)
    : _acmTranslateBase(t, b, l, paramBytes, 0x2), randomKind_(0)
{
}

float _acmTranslateRandomBase::_GetValueRandom(float min, float max, unsigned index) const
{
    return AcmRandomValue(this, randomKind_, min, max, index);
}

void _acmTranslateRandomBase::_SetValueRandomVector(SpVector* out, const float min[3], const float max[3]) const
{
    // x, y, z in this order: kinds 2 and 3 draw from one sequence.
    const float x = _GetValueRandom(min[0], max[0], 0);
    const float y = _GetValueRandom(min[1], max[1], 1);
    const float z = _GetValueRandom(min[2], max[2], 2);
    out->Set(x, y, z, 0.0f);
}

bool _acmTranslateRandomBase::_isFirst() const { return !AcmUpdatedOnce(this); }

void _acmTranslateRandomBase::_setNotFirst() { AcmSetUpdatedOnce(this); }

void AcmTranslateSinValue(SpVector* out, float speed, float phase, const SpVector* centre, const SpVector* amplitude,
                          float t)
{
    // Speed 9 at t = 10 with phase 0 is 90 degrees, or 16384 units: a quarter turn, where the
    // result is centre plus amplitude.
    const float s = SpkSin(AcmTruncate((speed * t + phase) * ACM_TRANSLATE_DEGREE_TO_ANGLE));
    out->Set(centre->x + amplitude->x * s, centre->y + amplitude->y * s, centre->z + amplitude->z * s, 0.0f);
}

float AcmTranslateWrapAxis(float r, int32_t size)
{
    // Also keeps the remainder below from dividing by zero.
    if (size <= 0)
        return r;
    // Only the whole part is wrapped; the fraction, negative for negative r, is added back at the
    // end so motion stays smooth.
    const int32_t n = AcmTruncate(r);
    const float f = r - static_cast<float>(n);
    const int32_t m = n % size;
    // The remainder takes the sign of n, so each sign shifts by half a box the other way. With
    // size 10, 7.25 becomes 2.25 and -3.5 becomes 1.5; a remainder of 0 goes to +5.
    const int32_t wrapped = m > 0 ? m - size / 2 : m + size / 2;
    return static_cast<float>(wrapped) + f;
}
