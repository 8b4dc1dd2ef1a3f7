/*
 * Keeps an enemy attached to a carrier's mount point and steps its posed model through a list like
 * a flip-book. A ride request stores the enemy's position in the mount's own space; the per-frame
 * step adds the motion travel there and converts back to world space, so the enemy follows the
 * carrier. The flip-book remembers the first display object, replaces it from the list as time
 * passes and puts it back on restore.
 */
#include "game/app/frame_rate_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/stage/article_mgr.h"
#include "game/stage/mount_obj.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_quaternion.h"
#include "model/Math/Math/nnmath.h"

// Riding on a carrier's mount point, and the flip-book swap of the posed model.

void CEnemyBase::MountInit() {
    m_bRiding = 0;
    m_iMountId = 0;
    m_iMountNo = 0;
    m_bGetOffAtEnd = 0;
    m_bMountRotate = 0;
}

int CEnemyBase::MountRideRequest(int id, int point, int flags) {
    CMountObj* carrier = ArticleMgr_GetMountObject(id);
    if (carrier == nullptr) {
        return 0;
    }
    m_iMountNo = carrier->GetMountNo(point);
    m_bRiding = 1;
    m_iMountId = id;
    m_bGetOffAtEnd = (uint32_t(flags) & ENEMY_CREATE_GET_OFF_AT_END) ? 1 : 0;
    m_bMountRotate = (uint32_t(flags) & ENEMY_CREATE_MOUNT_ROTATE) ? 1 : 0;
    carrier->RideOn();
    KfMatrixNNGL inverse = carrier->GetMountMatrix(m_iMountNo);
    // The inverse mount matrix turns the world position into one seen from the mount, which
    // MountExec later carries along.
    nnInvertMatrix(&inverse, &inverse);
    KfVectorNNGL base;
    GetBasePos(base);
    base.w = 1.0f;
    KfCalcPoint(&m_MountLocalPos, &inverse, &base);
    m_MountLocalPos.w = 1.0f;
    return 1;
}

void CEnemyBase::MountExec() {
    if (!m_bRiding) {
        return;
    }
    CMountObj* carrier = ArticleMgr_GetMountObject(m_iMountId);
    if (carrier == nullptr) {
        m_bRiding = 0;
        return;
    }
    m_MountMatrix = carrier->GetMountMatrix(m_iMountNo);
    KfMatrixNNGL inverse = m_MountMatrix;
    nnInvertMatrix(&inverse, &inverse);
    KfVectorNNGL step = m_MotionStep;
    // The step is a direction, so w is 0 and the mount's translation must not enter; the position
    // below is a point with w 1.
    KfCalcVector(&m_MotionStep, &inverse, &step);
    m_MotionStep.w = 0.0f;
    m_MountLocalPos.x += m_MotionStep.x;
    m_MountLocalPos.y += m_MotionStep.y;
    m_MountLocalPos.z += m_MotionStep.z;
    m_MountLocalPos.w = 1.0f;
    KfCalcPoint(&m_Pos, &m_MountMatrix, &m_MountLocalPos);
    m_Pos.w = 1.0f;
    if (m_bMountRotate) {
        KfQuaternionNNGL q;
        KfRotationNNGL r;
        KfMatrixToQuaternion(&q, &m_MountMatrix);
        KfQuaternionToRotationXYZ(&r, &q);
        m_Rot.x = r.x + m_MountRotOffset.x;
        m_Rot.y = r.y + m_MountRotOffset.y;
        m_Rot.z = r.z + m_MountRotOffset.z;
    }
    // Once the carrier has ended, only the time since then adds up and the get-off check below is
    // not reached.
    if (carrier->IsEnd()) {
        m_fMountEndTime += FrameRateMgr_GetScale();
        return;
    }
    if (carrier->IsReach(m_iMountNo) && m_bGetOffAtEnd) {
        carrier->RideOff();
        m_bRiding = 0;
    }
}

void CEnemyBase::PatAnimInitialize() {
    m_pPatSaveObj = nullptr;
    m_bPatAnim = 0;
    m_ppPatObj = nullptr;
    m_iPatNo = 0;
    m_iPatNum = 0;
    m_fPatFrame = 0.0f;
    m_fPatSpeed = 1.0f;
}

void CEnemyBase::PatAnimStart(HyObject3D** models, int count, float speed) {
    if (models == nullptr || count <= 0) {
        return;
    }
    // The list is kept by pointer, not copied, so it must outlive the playback.
    m_ppPatObj = models;
    m_iPatNum = count;
    m_iPatNo = 0;
    m_fPatFrame = 0.0f;
    m_fPatSpeed = speed;
    m_bPatAnim = 1;
}

void CEnemyBase::PatAnimProcess() {
    // A list of no models has nothing to step through.
    if (!m_bPatAnim || m_ppPatObj == nullptr || m_iPatNum <= 0) {
        return;
    }
    if (m_pPatSaveObj == nullptr) {
        m_pPatSaveObj = m_pDispObj[0];
    }
    // Whole units step the list and the rest carries over: 0.75 plus a step of 0.5 gives 1.25, so
    // one model on and 0.25 kept.
    float x = m_fPatSpeed * FrameRateMgr_GetScale() + m_fPatFrame;
    while (x > 1.0f) {
        m_iPatNo = (m_iPatNo + 1) % m_iPatNum;
        x -= 1.0f;
    }
    m_fPatFrame = x;
    HyObject3D* next = m_ppPatObj[m_iPatNo];
    m_pDispObj[0] = next;
    if (next == nullptr) {
        return;
    }
    SetMotionObject(next);
}

void CEnemyBase::PatAnimRestore() {
    if (m_pPatSaveObj == nullptr) {
        return;
    }
    m_pDispObj[0] = m_pPatSaveObj;
    m_pPatSaveObj = nullptr;
    m_bPatAnim = 0;
    // The posed object may be a model of the list, which the enemy does not own.
    SetMotionObject(m_pDispObj[0]);
}
