/*
 * Adds to the table-driven door an idle loop, an effect during closing and, for one kind, the
 * removal of enemies. Main runs only the idle step while the door idles; otherwise the door's Main
 * moves state and frame first, and the additions are judged from the result. Side does the
 * geometry that GetParam hands to callers, while the removal relies on the m_bShutterSide flag
 * that each enemy carries.
 */
#include "game/stage/shutter01.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_vector.h"

CSHUTTER01::CSHUTTER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CDOOR01(parent, param, slot), m_EffectStarted(0)
{
    if (m_Kind == SHUTTER_KIND_DUST)
        PutMotion(SHUTTER_BANK, SHUTTER_IDLE_ENTRY_DUST, 0);
    else if (m_Kind == SHUTTER_KIND_CRUSH)
        PutMotion(SHUTTER_BANK, SHUTTER_IDLE_ENTRY_CRUSH, 0);
}

void CSHUTTER01::_idle()
{
    // The pose uses the frame from before this step; the advanced frame shows at the next one.
    PoseObject();
    SetFrame(GetFrame() + FrameRateMgr_GetScale());
    const HyMotion* motion = m_MotionCtrl.m_Num > 0 ? m_MotionCtrl.m_Motion[0] : nullptr;
    if (motion != nullptr) {
        const float max = motion->GetMaxMotionFrame();
        // With a last frame of 60, a motion whose loop flag is 1 restarts on reaching 60, any
        // other only beyond 60. The overshoot is dropped: 60.5 goes back to exactly the start
        // frame.
        const bool past = m_MotionCtrl.m_Loop[0] == 1 ? GetFrame() >= max : GetFrame() > max;
        if (past)
            SetFrame(motion->GetStartMotionFrame());
    }
    EndOfMotion();
    AdvanceEffect();
}

void CSHUTTER01::Main()
{
    if (g_CPauseMgr.GetLevel() > 0)
        return;
    if (m_ParamB == DOOR_STATE_IDLE) {
        _idle();
        return;
    }
    const int before = m_ParamB;
    CDOOR01::Main();
    // The flag is not cleared again, so later closings play no effect. The frame tests use >=
    // because a scaled step can jump over the exact frame, for example from 37.5 to 38.5.
    if (m_ParamB == DOOR_STATE_CLOSING && !m_EffectStarted) {
        if (m_Kind == SHUTTER_KIND_DUST && GetFrame() >= SHUTTER_EFFECT_FRAME_DUST) {
            StartEffect(SHUTTER_EFFECT_DUST, true);
            m_EffectStarted = 1;
        } else if (m_Kind == SHUTTER_KIND_CRUSH && GetFrame() >= SHUTTER_EFFECT_FRAME_CRUSH) {
            StartEffect(SHUTTER_EFFECT_CRUSH, true);
            m_EffectStarted = 1;
        }
    }
    // The state from before the door's step limits this to the one step in which the shutter
    // becomes closed.
    if (m_Kind == SHUTTER_KIND_CRUSH && before != DOOR_STATE_CLOSED && m_ParamB == DOOR_STATE_CLOSED)
        _killEnemiesOnSide();
}

void CSHUTTER01::_killEnemiesOnSide()
{
    if (pEnemyMgr == nullptr)
        return;
    for (CEnemyBase* enemy : pEnemyMgr->m_pEnemy) {
        if (enemy == nullptr || enemy->m_bShutterSide == 0)
            continue;
        // The manager's grab and throw references are cleared before Kill, so that they do not go
        // on pointing to a killed enemy.
        if (pEnemyMgr->m_bGrab && pEnemyMgr->m_pGrabEnemy == enemy) {
            pEnemyMgr->m_bGrab = 0;
            pEnemyMgr->m_pGrabEnemy = nullptr;
        }
        if (pEnemyMgr->m_pThrowEnemy == enemy) {
            pEnemyMgr->m_pThrowEnemy = nullptr;
            pEnemyMgr->m_bThrow = 0;
        }
        enemy->Kill();
    }
}

int CSHUTTER01::Side(const KfVectorNNGL& point) const
{
    KfMatrixNNGL frame;
    KfUnitMatrix(&frame);
    HyObject3DComposeTRS(&frame, &frame, &m_Position, &m_Rotation, nullptr);
    const KfVectorNNGL local = KfVectorPoint(SHUTTER_LINE_POINT_X, 0.0f, 0.0f);
    KfVectorNNGL p;
    KfCalcPoint(&p, &frame, &local);
    // Heights are dropped, so the test is made in the ground plane. For an unturned shutter at the
    // origin, p is (100, 0, 0) and a is (-100, 0, 0). The point (0, 0, -50) gives c.y = 5000 and
    // side 1, (0, 0, 50) gives -5000 and side 0. A point on the line gives 0, before the inversion
    // below.
    KfVectorNNGL a = KfVectorDirection(m_Position.x - p.x, 0.0f, m_Position.z - p.z);
    KfVectorNNGL b = KfVectorDirection(point.x - p.x, 0.0f, point.z - p.z);
    KfVectorNNGL c;
    KfOuterProduct(&c, &b, &a);
    int side = c.y > 0.0f ? 1 : 0;
    if (m_Kind == SHUTTER_KIND_CRUSH)
        side = !side;
    return side;
}

void CSHUTTER01::GetParam(int kind, void* in, void* out)
{
    if (kind != SHUTTER_PARAM_SIDE || in == nullptr || out == nullptr)
        return;
    *static_cast<int*>(out) = Side(*static_cast<const KfVectorNNGL*>(in));
}
