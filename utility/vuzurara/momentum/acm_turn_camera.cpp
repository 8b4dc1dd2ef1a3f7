/*
 * Turns the leaf to face the camera and can then shift it along the line to the camera.
 * ExecCallingNow measures that line, lets the record's mode choose one of three turns, and applies
 * the shift last; RefreshDependCamera runs the same path again. The turn methods rely on its
 * camera check and do not test for a camera themselves.
 */
#include "utility/vuzurara/momentum/acm_turn_camera.h"

#include <cmath>
#include <cstring>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_contact_lens.h"
#include "utility/vuzurara/momentum/acm_send_param_lib.h"

namespace {

constexpr unsigned kMode = 0;
constexpr unsigned kDistance = 4;
constexpr unsigned kAxis = 8;
// Equals 65536 / (2 * pi): integer angles count 0x10000 to a full turn, so a quarter turn of
// 1.5707963 radians becomes 16384.
constexpr float kRadianToAngle = 10430.378f;

uint32_t _word(const _ackMomBase* m, unsigned offset)
{
    uint32_t v;
    // Copied bytewise, so the field needs no particular alignment or type.
    std::memcpy(&v, reinterpret_cast<const uint8_t*>(m->param) + offset, sizeof(v));
    return v;
}

// Camera position minus the leaf's translation.
bool _toCamera(const SpMatrix* m, SpVector* d)
{
    if (!_gpCurrentEnv || !_gpCurrentEnv->camera)
        return false;
    SpVector cam;
    _gpCurrentEnv->camera->GetPosition(&cam);
    d->Set(cam.x - m->m[12], cam.y - m->m[13], cam.z - m->m[14], 0.0f);
    return true;
}

// d in the leaf's own axes: the inverse of its rotation applied to d.
void _toLeafSpace(SpVector* out, const SpMatrix* m, const SpVector* d)
{
    SpMatrix rot = *m;
    // With the translation cleared, the inverse undoes only the leaf's axes and not its place.
    rot.m[12] = rot.m[13] = rot.m[14] = 0.0f;
    SpMatrix inv;
    SpkMatrixInvert(&inv, &rot);
    SpkMatrixCalcVector(out, &inv, d);
}

}  // namespace

_acmTurnCamera::_acmTurnCamera(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l) : _ackMomBase(t, b, l)
{
    SetTag("MTCM");
    if (leafStatus)
        leafStatus->leafFlags |= ACK_LEAF_RUNS_REPEATED;
    // The 12 bytes cover the words at offsets 0, 4 and 8. The returned pointer is not kept, as
    // _word reads param directly.
    AcmParamRecord(this, 12);
}

_acmTurnCamera::~_acmTurnCamera() = default;

_ackMomBase* _acmTurnCamera::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTurnCamera(t, b, l);
}

unsigned _acmTurnCamera::GetId() { return 150; }

void _acmTurnCamera::ExecCallingNow(SpMatrix* m, float)
{
    if (IsOff() || !m)
        return;
    SpVector d;
    if (!_toCamera(m, &d))
        return;
    const uint32_t mode = _word(this, kMode);
    if (mode == 0)
        _turnRotateOnly(m);
    else if (mode == 1)
        _turnSameUpVec(m);
    else
        _turnFixAxis(m);
    float distance;
    const uint32_t bits = _word(this, kDistance);
    std::memcpy(&distance, &bits, sizeof(distance));
    if (distance != 0.0f) {
        SpVector n;
        SpkVectorNormalize(&n, &d);
        // The direction runs from the leaf to the camera in the same axes as the translation, so a
        // positive distance brings the leaf closer and a negative one moves it away.
        m->m[12] += n.x * distance;
        m->m[13] += n.y * distance;
        m->m[14] += n.z * distance;
    }
    _debugDrawMatrix(m, 1.0f);
}

void _acmTurnCamera::RefreshDependCamera(SpMatrix* m) { ExecCallingNow(m, 0.0f); }

void _acmTurnCamera::_turnRotateOnly(SpMatrix* m)
{
    SpVector d, l;
    _toCamera(m, &d);
    _toLeafSpace(&l, m, &d);
    SpkVectorNormalize(&l, &l);
    const SpVector z(0.0f, 0.0f, 1.0f, 0.0f);
    SpMatrix r;
    // A failed arc is handled as the camera lying straight behind, where a half turn about y
    // (0x8000) brings +z round to it.
    if (!_rotationArc(&r, &z, &l)) {
        SpkMatrixRotateY(m, 0x8000, m);
        return;
    }
    SpkMatrixMul(m, &r, nullptr);
}

void _acmTurnCamera::_turnSameUpVec(SpMatrix* m)
{
    SpVector d;
    _toCamera(m, &d);
    SpMatrix view;
    SpkMatrixTranspose(&view, _gpCurrentEnv->camera->GetMatrix());
    SpVector up, z, x;
    SpkMatrixGetRotateColumn(&up, &view, 1);
    SpkVectorNormalize(&up, &up);
    SpkVectorNormalize(&z, &d);
    // The result is perpendicular to both up and z. The three unit columns then overwrite the
    // leaf's axes, so its earlier rotation and scale are lost in this mode.
    SpkVectorOuterProduct(&x, &up, &z);
    SpkVectorNormalize(&x, &x);
    SpkMatrixSetRotateColumn(m, 0, &x);
    SpkMatrixSetRotateColumn(m, 1, &up);
    SpkMatrixSetRotateColumn(m, 2, &z);
    _debugDrawLine(&up, &z, 1.0f, 0xffffffffu);
}

void _acmTurnCamera::_turnFixAxis(SpMatrix* m)
{
    SpVector d, l;
    _toCamera(m, &d);
    _toLeafSpace(&l, m, &d);
    const uint32_t axis = _word(this, kAxis);
    // Turning about x or y aims the leaf's +z at the camera; a turn about z cannot move that axis,
    // so +x is aimed instead. The x case is negated because a positive turn about x takes +z
    // towards -y. For l = (1, 0, 1) the y turn is about 8192, an eighth of a circle.
    if (axis == 0)
        SpkMatrixRotateX(m, -static_cast<int>(std::atan2(l.y, l.z) * kRadianToAngle), m);
    else if (axis == 1)
        SpkMatrixRotateY(m, static_cast<int>(std::atan2(l.x, l.z) * kRadianToAngle), m);
    else
        SpkMatrixRotateZ(m, static_cast<int>(std::atan2(l.y, l.x) * kRadianToAngle), m);
}

int _acmTurnCamera::_rotationArc(SpMatrix* out, const SpVector* from, const SpVector* to)
{
    return _acmCameraContactLens::_RotationArc(out, from, to);
}

// Both debug hooks are empty, so the calls to them above draw nothing.
void _acmTurnCamera::_debugDrawMatrix(const SpMatrix*, float) {}

void _acmTurnCamera::_debugDrawLine(const SpVector*, const SpVector*, float, unsigned) {}
