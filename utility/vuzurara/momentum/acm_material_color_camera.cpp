/*
 * Two colour modules that pick the leaf's colour from a table by where the camera is: one looks up
 * the distance between leaf and camera, the other the angle between a set direction and the
 * camera's line of sight. The constructor has the key list checked, ExecCalling1st marks the
 * module as applying, and each ExecCallingNow writes color through AcmColorTableLookup. With the
 * module off or no current camera, color keeps its last value.
 */
#include "utility/vuzurara/momentum/acm_material_color.h"

#include <cmath>

#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_util.h"

namespace {

constexpr unsigned kDistTable = 8;
constexpr unsigned kDireTable = 20;
constexpr size_t kEntryBytes = 20;

SpkCamera* _camera() { return _gpCurrentEnv ? _gpCurrentEnv->camera : nullptr; }

}  // namespace

_acmMaterialColorSetByCamDist::_acmMaterialColorSetByCamDist(_ackTrunkStatus* t, _ackBranchStatus* b,
                                                             _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 12, 0)
{
    SetTag("MCCD");
    AcmNeedList(this, _list(kDistTable), kEntryBytes, 0);
}

_acmMaterialColorSetByCamDist::~_acmMaterialColorSetByCamDist() = default;

_ackMomBase* _acmMaterialColorSetByCamDist::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorSetByCamDist(t, b, l);
}

unsigned _acmMaterialColorSetByCamDist::GetId() { return 206; }

void _acmMaterialColorSetByCamDist::ExecCalling1st(SpMatrix*, float) { AcmStartApply(this); }

void _acmMaterialColorSetByCamDist::ExecCallingNow(SpMatrix* m, float)
{
    SpkCamera* camera = _camera();
    if (IsOff() || !camera || !m)
        return;
    // Elements 12 to 14 of the matrix are its translation, taken as the leaf's position.
    SpVector leaf(m->m[12], m->m[13], m->m[14], 0.0f), eye;
    camera->GetPosition(&eye);
    AcmColorTableLookup(_list(kDistTable), SpkCollisionDistanceP2P(&leaf, &eye), &color);
}

_acmMaterialColorSetByCamDire::_acmMaterialColorSetByCamDire(_ackTrunkStatus* t, _ackBranchStatus* b,
                                                             _ackLeafStatus* l)
    : _acmMaterialColorBase(t, b, l, 24, 12), direction(0.0f, 0.0f, 1.0f, 0.0f)
{
    SetTag("MCCD");
    AcmNeedList(this, _list(kDireTable), kEntryBytes, 1);
}

_acmMaterialColorSetByCamDire::~_acmMaterialColorSetByCamDire() = default;

_ackMomBase* _acmMaterialColorSetByCamDire::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmMaterialColorSetByCamDire(t, b, l);
}

unsigned _acmMaterialColorSetByCamDire::GetId() { return 207; }

void _acmMaterialColorSetByCamDire::ExecCalling1st(SpMatrix*, float)
{
    // Unit length here is what lets the dot product be read as a cosine.
    const SpVector d(_f32(0), _f32(4), _f32(8), 0.0f);
    SpkVectorNormalize(&direction, &d);
    AcmStartApply(this);
}

// Arc cosine of the dot product, in degrees, built from an arc tangent: acos(d) = atan(-d / sqrt(1
// - d * d)) + a quarter turn. 16383 is that quarter turn in angle units, and 0.0054931641 is 360 /
// 65536. With d = 0 the arc tangent is 0, which gives 16383 units or about 89.99.
float _acmMaterialColorSetByCamDire::_Vector2Angle(const SpVector* v) const
{
    const float d = direction.x * v->x + direction.y * v->y + direction.z * v->z;
    int a;
    // Written as a negation so that a NaN also gives 0.
    if (!(d < 1.0f))
        a = 0;
    else if (d <= -1.0f)
        a = SpkArcTan(INFINITY) + 16383;  // the square root below would be of nothing or less
    else
        a = SpkArcTan(-d / SpkSqrt(1.0f - d * d)) + 16383;
    return static_cast<float>(a < 0 ? -a : a) * 0.0054931641f;
}

void _acmMaterialColorSetByCamDire::ExecCallingNow(SpMatrix*, float)
{
    SpkCamera* camera = _camera();
    if (IsOff() || !camera)
        return;
    SpVector eye, target;
    camera->GetPosition(&eye);
    camera->GetTarget(&target);
    SpVector sight(target.x - eye.x, target.y - eye.y, target.z - eye.z, 0.0f);
    SpkVectorNormalize(&sight, &sight);
    AcmColorTableLookup(_list(kDireTable), _Vector2Angle(&sight), &color);
}
