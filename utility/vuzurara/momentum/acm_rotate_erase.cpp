/*
 * Resets the rotation of the matrix it is given directly in ExecCallingNow, so it holds no angles,
 * attaches no parameter record and has no separate apply stage.
 */
#include "utility/vuzurara/momentum/acm_rotate_erase.h"

_acmRotateErase::_acmRotateErase(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
    : _ackMomBase(trunk, branch, leaf)
{
    SetTag("MRER");
}

_acmRotateErase::~_acmRotateErase() = default;

_ackMomBase* _acmRotateErase::SetUp(_ackTrunkStatus* trunk, _ackBranchStatus* branch, _ackLeafStatus* leaf)
{
    return new _acmRotateErase(trunk, branch, leaf);
}

unsigned _acmRotateErase::GetId() { return 31; }

void _acmRotateErase::ExecCallingNow(SpMatrix* m, float) { SpkMatrixUnitRotate(m, nullptr); }
