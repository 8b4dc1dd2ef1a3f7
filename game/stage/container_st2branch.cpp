/*
 * Runs a lockable container as a small state machine held in m_ParamB. Shots and script messages
 * raise request flags, and Main turns these into motions, branch keys and the caption, moving from
 * start to shut, opening and open. The lock is a separate model: _placeLock derives its matrix
 * from the container's placement, and that one matrix places the drawn lock, the hit capsule and
 * the burst effect. The effect trunk is stepped in Main, finished in Post and drawn in Draw.
 */
#include "game/stage/container_st2branch.h"

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/crane01.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_parts.h"
#include "game/stage/trigobj01.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return StageObj_Paused(); }
void lightScene(int scene) { StageObj_LightScene(scene); }

// The two wall quads: node and corners.
struct WallQuad {
    int node;
    IzVectorXYZ corner[4];
};
// Both quads lie in their node's XY plane and measure 13 by 25 units (x from -12 to 1, y from
// -11.5 to 13.5). The second lists the x sides in the opposite order, which reverses its winding.
const WallQuad kWalls[2] = {
    {CONTAINER_WALL_NODE_A, {{1.0f, 13.5f, 0.0f}, {1.0f, -11.5f, 0.0f}, {-12.0f, 13.5f, 0.0f}, {-12.0f, -11.5f, 0.0f}}},
    {CONTAINER_WALL_NODE_B, {{-12.0f, 13.5f, 0.0f}, {-12.0f, -11.5f, 0.0f}, {1.0f, 13.5f, 0.0f}, {1.0f, -11.5f, 0.0f}}},
};

}  // namespace

// A full circle is 65536 turn units and the cast drops the fraction: axis 0 gives 0.5129173 x
// 10430.378 = 5349.92, so 5349.
int CCONTAINER_ST2BRANCH::LockTurn(int axis) { return int(CONTAINER_LOCK_ANGLES[axis] * CONTAINER_RADIAN_TO_TURN); }

// The collision base is built before m_LockCapsule, so only the capsule's address may be used at
// that point; its values are filled in by the body.
CCONTAINER_ST2BRANCH::CCONTAINER_ST2BRANCH(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CCharaCollision(nullptr, nullptr, nullptr, nullptr, &m_LockCapsule, nullptr, CONTAINER_HIT_KIND, nullptr),
      CArticleBase(parent, param, slot),
      m_OpenRequest(0),
      m_ShakeRequest(0),
      m_Shaking(0),
      m_HitCount(0),
      m_LockModel(nullptr),
      m_LockRadius(CONTAINER_LOCK_RADIUS)
{
    capsule = &m_LockCapsule;
    m_Vodozuvi.Init(this, 1);
    m_MotionCtrl.Init(this, 0, 2);
    m_LockModel = CDataManager::DuplicateObject3D(CONTAINER_BANK, CONTAINER_LOCK_ENTRY);
    m_LockOffset = KfVectorPoint(CONTAINER_LOCK_OFFSET[0], CONTAINER_LOCK_OFFSET[1], CONTAINER_LOCK_OFFSET[2]);
    for (int i = 0; i < 3; i++)
        m_LockAngles[i] = CONTAINER_LOCK_ANGLES[i];
    m_LockCapsule.radius = CONTAINER_LOCK_RADIUS;
    // Needs the offset, angles and radius set above, and runs before Add so that the capsule
    // already stands at the lock when the collision manager receives it.
    _placeLock();
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);
}

CCONTAINER_ST2BRANCH::~CCONTAINER_ST2BRANCH()
{
    KillInfoTelop();
    CarrierReleaseTrunks(&m_Vodozuvi);
    if (m_LockModel != nullptr) {
        m_LockModel->Destroy();
        m_LockModel = nullptr;
    }
}

// Chains the container's position and rotation, the lock's offset in container space and the
// lock's own turn. No scale is passed in, so a scaled container would not move its lock outwards.
void CCONTAINER_ST2BRANCH::_placeLock()
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    HyObject3DComposeTRS(&m, &m, &m_Position, &m_Rotation, nullptr);
    KfTranslateMatrix(&m, &m, &m_LockOffset);
    KfRotationNNGL turn = {};
    turn.x = int(m_LockAngles[0] * CONTAINER_RADIAN_TO_TURN);
    turn.y = int(m_LockAngles[1] * CONTAINER_RADIAN_TO_TURN);
    turn.z = int(m_LockAngles[2] * CONTAINER_RADIAN_TO_TURN);
    HyObject3DComposeTRS(&m_LockMatrix, &m, nullptr, &turn, nullptr);
    KfGetMatrixTranslation(&m_LockPosition, &m_LockMatrix);
    m_LockPosition.w = 1.0f;
    m_LockCapsule.start = m_LockPosition;
    // The capsule is only 0.1 high against a radius of 3, so it behaves almost like a sphere
    // around the lock.
    m_LockCapsule.end = KfVectorPoint(m_LockPosition.x, m_LockPosition.y + CONTAINER_CAPSULE_HEIGHT, m_LockPosition.z);
    m_LockCapsule.radius = m_LockRadius;
    m_EffectMatrix = m_LockMatrix;
    // Scales the nine rotation elements and skips 3, 7 and 11; the translation is left alone, so
    // the effect shrinks in place.
    for (int i = 0; i < 12; i++)
        if (i % 4 != 3)
            m_EffectMatrix.m[i] *= CONTAINER_EFFECT_SCALE;
}

// The effect starts at once, while the state change waits for Main. Only the shut state reads the
// request, so a call after the opening restarts the effect without changing the state.
void CCONTAINER_ST2BRANCH::Open()
{
    m_OpenRequest = 1;
    if (Trunk() != nullptr) {
        // Trunk() is null both when no trunk runs and when there is no place for one, hence the
        // second test on m_Num.
        Trunk()->Restart();
    } else if (m_Vodozuvi.m_Num > 0) {
        m_Vodozuvi.m_Trunk[0] = StageParts_StartTrunk(pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr,
                                                   CONTAINER_EFFECT);
    }
}

void CCONTAINER_ST2BRANCH::Message(int msg, int)
{
    switch (msg) {
    case CONTAINER_MSG_OPEN: Open(); break;
    case CONTAINER_MSG_SHAKE: m_ShakeRequest = 1; break;
    case CONTAINER_MSG_HIT_OFF: disabled = 1; break;
    default: break;
    }
}

void CCONTAINER_ST2BRANCH::ColliHitMsg(HitMsgParam* hit)
{
    if (hit == nullptr || m_ParamB == CONTAINER_STATE_START || hit->kind != HITMSG_SHOT || hit->part == -1 ||
        (hit->player != 0 && hit->player != 1))
        return;
    // The count is 0 to 4 before the first five accepted hits, which shake; at 5 the sixth goes to
    // Open. The count then stays at 5, so later hits call Open too.
    if (m_HitCount < CONTAINER_SHAKES) {
        m_ShakeRequest = 1;
        m_HitCount++;
    } else {
        Open();
    }
    if (pPlayerMgr != nullptr)
        pPlayerMgr->SendMessage(hit->player, CONTAINER_PLAYER_MSG_HIT, 0, 0);
}

// Fills slot 1 by hand and gives the lock model the same motion, so the frame Main copies over
// belongs to the motion the model holds. A motion that is not found leaves null and frame 0.
void CCONTAINER_ST2BRANCH::_lockMotion(int entry)
{
    if (m_MotionCtrl.m_Num < 2)
        return;
    m_MotionCtrl.m_MotionID[1][0] = CONTAINER_BANK;
    m_MotionCtrl.m_MotionID[1][1] = entry;
    HyMotion* motion = ArticleGetMotion(CONTAINER_BANK, entry);
    m_MotionCtrl.m_Motion[1] = motion;
    if (m_LockModel != nullptr)
        m_LockModel->SetMotion(motion);
    m_MotionCtrl.m_Frame[1] = motion != nullptr ? motion->GetStartMotionFrame() : 0.0f;
    m_MotionCtrl.m_Loop[1] = 0;
}

void CCONTAINER_ST2BRANCH::Main()
{
    if (!paused()) {
        // One state is handled per unpaused frame. Requests raised during the start state are kept
        // until the shut state reads them.
        switch (m_ParamB) {
        case CONTAINER_STATE_START:
            m_ParamB = CONTAINER_STATE_SHUT;
            break;
        case CONTAINER_STATE_SHUT:
            if (m_OpenRequest) {
                m_ParamB = CONTAINER_STATE_OPENING;
                m_MotionCtrl.SetMotion(0, CONTAINER_BANK, CONTAINER_OPEN_ENTRY, 0);
                _lockMotion(CONTAINER_LOCK_OPEN_ENTRY);
                m_OpenRequest = 0;
            }
            if (m_ShakeRequest) {
                _lockMotion(CONTAINER_LOCK_SHAKE_ENTRY);
                m_Shaking = 1;
                m_ShakeRequest = 0;
            }
            // This also runs in the frame that takes the open request, so the open key follows one
            // unpaused frame later.
            TrigObj_SetBranchKey(CONTAINER_KEY_SHUT);
            break;
        case CONTAINER_STATE_OPENING: {
            TrigObj_SetBranchKey(CONTAINER_KEY_OPEN);
            // Without a configuration manager the class is -1, which selects the normal caption
            // animation.
            const int aspect = pConfigMgr != nullptr ? pConfigMgr->aspectClass : -1;
            STelopCreateParam telop = {CONTAINER_TELOP_KIND,    CONTAINER_TELOP_BANK,
                                       CONTAINER_TELOP_CROPS,   CONTAINER_TELOP_SCENE,
                                       CONTAINER_TELOP_TEXTURE, aspect == 2 || aspect == 4 ? CONTAINER_TELOP_ANIM_WIDE
                                                                                           : CONTAINER_TELOP_ANIM};
            TelopMgr_CreateTelop(&telop);
            m_ParamB = CONTAINER_STATE_OPEN;
            break;
        }
        default:
            break;
        }
        m_MotionCtrl.Advance();
        if (m_MotionCtrl.m_Num > 1 && m_MotionCtrl.m_Motion[1] != nullptr && TrigObj_MotionEnded(m_MotionCtrl, 1))
            m_Shaking = 0;
        // The lock model is not the article's own object, so the frame just advanced has to be
        // handed to it here.
        if (m_MotionCtrl.m_Num > 1 && m_MotionCtrl.m_ObjIndex[1] >= 0 && m_LockModel != nullptr)
            m_LockModel->SetFrameMotion(m_MotionCtrl.m_Frame[1]);
    }
    // The lock follows the container also while paused.
    _placeLock();
    AckTrunk* trunk = Trunk();
    if (!paused() && trunk != nullptr) {
        if (m_Vodozuvi.m_Coordinate[0] != nullptr)
            trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
        // The matrix goes in before ServerExec so that the step uses this frame's placement. The
        // cast relies on both matrix types having the same layout.
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m_EffectMatrix));
        trunk->ServerExec(FrameRateMgr_GetScale());
    }
}

void CCONTAINER_ST2BRANCH::Pre()
{
    KfMatrixNNGL article;
    MakeMatrix(&article);
    for (const WallQuad& wall : kWalls) {
        KfMatrixNNGL node;
        // If the article has no model the node matrix stays unit and the quad is placed by the
        // article's matrix alone.
        KfUnitMatrix(&node);
        if (m_Obj != nullptr)
            m_Obj->GetNodeMatrix(&node, wall.node);
        KfMatrixNNGL m;
        KfMulMatrix4x3(&m, &node, &article);
        // A copy is passed, so the constant table cannot change whatever the call does with the
        // corners.
        IzVectorXYZ corners[4] = {wall.corner[0], wall.corner[1], wall.corner[2], wall.corner[3]};
        QuadCollisionAdd(&m, corners, eMATBG(CONTAINER_WALL_MATERIAL), nullptr);
    }
}

void CCONTAINER_ST2BRANCH::Draw()
{
    CArticleBase::Draw();
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(GetDrawLayer()) : nullptr;
    if (env == nullptr)
        return;
    if (m_LockModel != nullptr) {
        env->SetCurrentMatrix(&m_LockMatrix);
        lightScene(CONTAINER_LIGHT_SCENE_MODEL);
        m_LockModel->Draw();
    }
    if (Trunk() != nullptr) {
        KfMatrixNNGL unit;
        KfUnitMatrix(&unit);
        // The trunk already carries its placement in status.matrix; drawing it under the lock's
        // matrix would apply that placement twice.
        env->SetCurrentMatrix(&unit);
        lightScene(CONTAINER_LIGHT_SCENE_EFFECT);
        HyVuzuraraDraw(Trunk());
    }
}

void CCONTAINER_ST2BRANCH::Post()
{
    if (!paused() && Trunk() != nullptr)
        Trunk()->ServerPostExec();
}

void CCONTAINER_ST2BRANCH::Kill()
{
    CarrierReleaseTrunks(&m_Vodozuvi);
    MlTask::Kill();
}
