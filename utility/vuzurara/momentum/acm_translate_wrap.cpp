/*
 * Keeps the leaf near the camera by wrapping its position around a point ahead of the view.
 * ExecCallingNow does all the work from the current camera and matrix, with no state carried
 * between calls; without a record or a camera the matrix is left alone.
 */
#include "utility/vuzurara/momentum/acm_translate.h"

#include "spangle/kernel/hy_spk_env.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"

_acmTranslateWrap::_acmTranslateWrap(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
    : _ackMomBase(t, b, l), block_(nullptr)
{
    SetTag("TRSR");
    block_ = static_cast<const _acmTranslateWrapParam*>(AcmParamRecord(this, sizeof(_acmTranslateWrapParam)));
}

_acmTranslateWrap::~_acmTranslateWrap() = default;

_ackMomBase* _acmTranslateWrap::SetUp(_ackTrunkStatus* t, _ackBranchStatus* b, _ackLeafStatus* l)
{
    return new _acmTranslateWrap(t, b, l);
}

unsigned _acmTranslateWrap::GetId() { return 810001; }

void _acmTranslateWrap::ExecCalling1st(SpMatrix*, float) {}

void _acmTranslateWrap::ExecCallingAfter(SpMatrix*, float) {}

void _acmTranslateWrap::ExecCallingNow(SpMatrix* m, float)
{
    if (!block_ || !_gpCurrentEnv || !_gpCurrentEnv->camera)
        return;
    SpVector p, target, d;
    _gpCurrentEnv->camera->GetPosition(&p);
    _gpCurrentEnv->camera->GetTarget(&target);
    const SpVector view(target.x - p.x, target.y - p.y, target.z - p.z);
    SpkVectorUnit(&d, &view);
    const float distance = static_cast<float>(block_->distance);
    // With the camera at the origin looking along +z and a distance of 20, the centre is (0, 0,
    // 20).
    const SpVector c(p.x + d.x * distance, p.y + d.y * distance, p.z + d.z * distance);
    SpVector pos;
    SpkMatrixGetTranslate(&pos, m);
    // Offsets are measured from the centre along the axes of the matrix translation, so the wrap
    // box does not turn with the camera. A leaf at z = 26 with the centre at z = 20 passes 6 to
    // the z wrap.
    const SpVector wrapped(c.x + AcmTranslateWrapAxis(pos.x - c.x, block_->size[0]),
                           c.y + AcmTranslateWrapAxis(pos.y - c.y, block_->size[1]),
                           c.z + AcmTranslateWrapAxis(pos.z - c.z, block_->size[2]));
    SpkMatrixSetTranslate(m, &wrapped);
}
