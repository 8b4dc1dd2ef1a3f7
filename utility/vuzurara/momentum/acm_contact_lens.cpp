/*
 * Places the leaf matrix relative to the current camera on each run, in one of four ways chosen by
 * the record. Three of them first work out the position and rotation members, which _apply then
 * combines with the leaf's own matrix; the facing mode instead overwrites the matrix axes and
 * translation directly. The members keep their values between runs.
 */
#include "utility/vuzurara/momentum/acm_contact_lens.h"

#include <algorithm>
#include <cmath>

#include "spangle/kernel/hy_spk_camera.h"
#include "utility/vuzurara/momentum/acm_camera.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

namespace {

void _unit(SpVector* out, float x, float y, float z)
{
    const SpVector v(x, y, z, 0.0f);
    SpkVectorNormalize(out, &v);
}

}  // namespace

_acmCameraContactLens::_acmCameraContactLens(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), position(0.0f, 0.0f, 0.0f, 0.0f)
{
    SetTag("MTNO");
    SpkMatrixUnit(&rotation);
    AcmParamRecord(this, sizeof(_acmContactLensParam));
}

_acmCameraContactLens::~_acmCameraContactLens() = default;

_ackMomBase* _acmCameraContactLens::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmCameraContactLens(t, b, l);
}

unsigned _acmCameraContactLens::GetId() { return 612; }

void _acmCameraContactLens::ExecCalling1st(SpMatrix*, float)
{
    flags |= ACM_FLAG_LENS_IN_EFFECT;
}

void _acmCameraContactLens::ExecCallingAfter(SpMatrix*, float)
{
    if (!_isKeepAffection())
        flags &= static_cast<uint16_t>(~ACM_FLAG_LENS_IN_EFFECT);
}

void _acmCameraContactLens::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !m || !AcmCurrentCamera())
        return;
    // The method names count from one and the record's modes from zero. _execMode1 calls _apply
    // itself, while the next two leave that to this switch.
    switch (AcmParam<_acmContactLensParam>(this)->mode) {
    case 0:
        _execMode1(m);
        break;
    case 1:
        _execMode2();
        _apply(m);
        break;
    case 2:
        // Only position is computed here; rotation keeps what it held, the constructor's unit
        // matrix if no other mode has run.
        _execMode3();
        _apply(m);
        break;
    case 3:
        _execMode4(m);
        break;
    default:
        break;
    }
}

void _acmCameraContactLens::_execMode1(SpMatrix* m)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (!camera || !m)
        return;
    SpVector c, t, d;
    camera->GetPosition(&c);
    camera->GetTarget(&t);
    _unit(&d, t.x - c.x, t.y - c.y, t.z - c.z);
    _along(&c, &d);
    _apply(m);
}

void _acmCameraContactLens::_execMode2()
{
    SpkCamera* camera = AcmCurrentCamera();
    if (!camera)
        return;
    const _acmContactLensParam* p = AcmParam<_acmContactLensParam>(this);
    SpVector c, d;
    camera->GetPosition(&c);
    _unit(&d, p->x - c.x, p->y - c.y, p->z - c.z);
    _along(&c, &d);
}

void _acmCameraContactLens::_execMode3()
{
    SpkCamera* camera = AcmCurrentCamera();
    if (!camera)
        return;
    const _acmContactLensParam* p = AcmParam<_acmContactLensParam>(this);
    SpVector c;
    camera->GetPosition(&c);
    position.Set(c.x + p->x, c.y + p->y, c.z + p->z);
    // With limits 0 and 10, a camera at height 8 and an offset of 5 give 13, held to 10. The lower
    // limit is applied last, so it wins if the two are crossed.
    position.y = std::max(p->lowest, std::min(p->highest, position.y));
}

void _acmCameraContactLens::_execMode4(SpMatrix* m)
{
    SpkCamera* camera = AcmCurrentCamera();
    if (!camera || !m)
        return;
    const float distance = AcmParam<_acmContactLensParam>(this)->distance;
    SpVector c, t, d;
    camera->GetPosition(&c);
    camera->GetTarget(&t);
    _unit(&d, t.x - c.x, t.y - c.y, t.z - c.z);
    // The leaf's translation is added along world axes, not camera axes. It must be read before
    // the end of this method overwrites those matrix elements.
    const SpVector p(c.x + d.x * distance + m->m[12], c.y + d.y * distance + m->m[13],
                     c.z + d.z * distance + m->m[14], 1.0f);
    SpMatrix view;
    SpkMatrixTranspose(&view, camera->GetMatrix());
    SpVector up, z, x;
    SpkMatrixGetRotateColumn(&up, &view, 1);
    SpkVectorNormalize(&up, &up);
    _unit(&z, c.x - p.x, c.y - p.y, c.z - p.z);
    // The product is shorter than 1 when up and z are not at right angles, as when the leaf's
    // translation lifts the point off the view axis, so x is normalized again.
    SpkVectorOuterProduct(&x, &up, &z);
    SpkVectorNormalize(&x, &x);
    SpkMatrixSetRotateColumn(m, 0, &x);
    SpkMatrixSetRotateColumn(m, 1, &up);
    SpkMatrixSetRotateColumn(m, 2, &z);
    m->m[12] = p.x;
    m->m[13] = p.y;
    m->m[14] = p.z;
}

int _acmCameraContactLens::_RotationArc(SpMatrix* out, const SpVector* a, const SpVector* b)
{
    SpkMatrixUnit(out);
    SpVector h;
    SpkVectorOuterProduct(&h, a, b);
    // For an angle t between the vectors, s is 2cos(t/2), so h / s has length sin(t/2) and s / 2
    // is the quaternion's w. At 90 degrees s is 1.414 and both come to 0.707; for equal vectors s
    // is 2 and the result is no turn.
    const float s = std::sqrt((1.0f + SpkVectorInnerProduct(a, b)) * 2.0f);
    // Stops the division by a tiny s within about 0.6 degrees of opposite. The negated test also
    // catches NaN, which the root gives if rounding takes the inner product below -1.
    if (!(s >= 0.01f))
        return 0;
    SpQuaternion q;
    q.x = h.x / s;
    q.y = h.y / s;
    q.z = h.z / s;
    q.w = s * 0.5f;
    SpkQuaternionQuaternionToMatrix(out, &q);
    return 1;
}

void _acmCameraContactLens::_along(const SpVector* c, const SpVector* d)
{
    const float distance = AcmParam<_acmContactLensParam>(this)->distance;
    position.Set(c->x + d->x * distance, c->y + d->y * distance, c->z + d->z * distance);
    const SpVector z(0.0f, 0.0f, 1.0f, 0.0f);
    // On failure rotation is already the unit matrix and d points close to -Z, so a half turn
    // about Y brings +Z round to it.
    if (!_RotationArc(&rotation, &z, d))
        SpkMatrixRotateY(&rotation, 0x8000, nullptr);
}

void _acmCameraContactLens::_apply(SpMatrix* m) const
{
    SpkMatrixTranslate(m, &position, m);
    SpkMatrixMul(m, &rotation, nullptr);
}
