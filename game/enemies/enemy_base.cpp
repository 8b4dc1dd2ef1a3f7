/*
 * Runs an enemy's frame and answers where its body and nodes are. Pre drops any stale position
 * request, Main runs the state, the motion and then the placement, MainOut builds the matrices
 * from the result, and Draw uses them. The position is split in two: m_Pos is the ground point,
 * and m_fHeightOfs is the height of the motion's root node, which changes with the pose. Functions
 * that take or give a body position must therefore remove or add that height exactly once. Calls
 * to the enemy manager go through a replaceable set of function pointers, except the one that
 * empties its slots.
 */
#include "game/enemies/enemy_base.h"

#include <cmath>
#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"

// ---------------------------------------------------------------------------
// Tables

namespace {

// The data block the type data row refers to; nothing reads it.
const int32_t s_TypeBlock[4] = {0, 0, 0, 0};

}  // namespace

// The constructor reads this row for every enemy, so its hit points, gacha limit time and attack
// distance apply to types other than 33 as well.
const SEnemyDataRow g_DatafromID[1] = {
    {33, 324, 250.0f, 0, s_TypeBlock, {0, 0, 0, 16}, 1.0f, 0.0f, 1000.0f, {0, 0, 0, 0, 1}, -1},
};

// The constructor uses row 0 alone: model 7 of bank 324, with display object 7 of the same bank
// and no further display objects.
const int32_t g_ModelfromID[ENEMY_MODEL_ROWS][ENEMY_MODEL_COLUMNS] = {
    {33, -1, 324, 7, 324, 7, -1, -1, -1, -1}, {34, -1, 325, 0, 325, 0, -1, -1, -1, -1},
    {35, -1, 326, 0, 326, 0, -1, -1, -1, -1}, {36, -1, 327, 0, 327, 0, -1, -1, -1, -1},
    {37, -1, 328, 0, 328, 0, -1, -1, -1, -1}, {38, -1, 329, 8, 329, 8, -1, -1, -1, -1},
};

// ---------------------------------------------------------------------------
// Enemy manager links

constexpr EnemyMgrLinks EnemyMgrLinksReal = {
    .releaseGrab = enemymgr_link::releaseGrab,
    .releaseThrow = enemymgr_link::releaseThrow,
    .shutterMove = enemymgr_link::shutterMove,
    .setTextureLodBias = enemymgr_link::setTextureLodBias,
};

namespace {

// Constant initialisation puts the real set in place before any run-time initialiser, so the links
// can be used from program start.
constinit EnemyMgrLinks s_mgrLinks = EnemyMgrLinksReal;

// Columns of a g_ModelfromID row. The display indices start at column 5 and run to the row's end,
// so another column before them shifts the constructor's copy loop.
enum : int {
    MODEL_ROW_BANK = 2,
    MODEL_ROW_INDEX = 3,
    MODEL_ROW_DISP_BANK = 4,
    MODEL_ROW_DISP = 5,
};

const float MOVE_LENGTH_FULL = 0.4f;  // horizontal step of a full turn rate
const float TURN_RATE_MIN = 0.3f;
const float CAPSULE_HEAD = 0.1f;     // head above the root when the model has no head node

// Reads the word's bits as a float instead of converting its value: 0x3F800000 gives 1.0, while a
// cast would give 1065353216.0.
float _word(int32_t w) {
    float f;
    std::memcpy(&f, &w, sizeof f);
    return f;
}

KfVectorNNGL _point(float x, float y, float z) { return KfVectorPoint(x, y, z); }

float _horizontal(const KfVectorNNGL& a, const KfVectorNNGL& b) {
    const float dx = a.x - b.x;
    const float dz = a.z - b.z;
    return std::sqrt(dx * dx + dz * dz);
}

// Resets the matrix first because the translation and the rotation are both applied to it in
// place.
void _placeMatrix(KfMatrixNNGL* out, const KfVectorNNGL& pos, const KfRotationNNGL& rot) {
    KfUnitMatrix(out);
    KfSetMatrixTranslation(out, &pos);
    KfRotateMatrixXYZ(out, out, rot.x, rot.y, rot.z);
}

}  // namespace

const EnemyMgrLinks& EnemyMgrLinksGet() { return s_mgrLinks; }

void EnemyMgrLinks_Install(const EnemyMgrLinks* links) { s_mgrLinks = links ? *links : EnemyMgrLinksReal; }

// ---------------------------------------------------------------------------
// Creation and destruction

CEnemyBase::CEnemyBase(MlTask* parent, SEnemyCreateParam* param) : CEnemyBase(parent, *param, -1, 0) {}

CEnemyBase::CEnemyBase(MlTask* parent, SEnemyCreateRideParam* param)
    : CEnemyBase(parent, param->base, param->mountId, param->mountPoint) {}

// The collision base gets addresses of members that are filled only in the body below. The cast
// treats m_CapsuleTop and what follows as one IzCollisionCapsule, so top, bottom and radius must
// stay adjacent and in this order.
CEnemyBase::CEnemyBase(MlTask* parent, const SEnemyCreateParam& param, int32_t mountId, int32_t mountPoint)
    : MlTask(parent),
      CCharaCollision(nullptr, nullptr, nullptr, &m_ColliMatrix, reinterpret_cast<IzCollisionCapsule*>(&m_CapsuleTop),
                      &m_pObject, param.type, &m_pMatShot) {
    m_CapsuleTop = _point(0.0f, CAPSULE_HEAD, 0.0f);
    m_CapsuleBottom = _point(0.0f, -CAPSULE_HEAD, 0.0f);
    m_fCapsuleRadius = ENEMY_CAPSULE_RADIUS;
    KfUnitMatrix(&m_ColliMatrix);
    KfUnitMatrix(&m_DrawMatrix);

    const uint32_t flags = uint32_t(param.word3);
    m_iId = param.id;
    m_iType = param.type;
    // All three states start equal, so the first real change of state records the creation state
    // as the previous one.
    m_iState = m_iNextState = m_iPrevState = param.param;
    m_Pos = _point(param.pos[0], param.pos[1], param.pos[2]);
    m_PrevPos = m_Pos;
    m_Rot.Set(param.rot[0], param.rot[1], param.rot[2]);
    m_Rot.reserved = 0;
    // Negative values and NaN both fail this comparison and become 0.
    const float word10 = _word(param.extra[0]);
    m_fCreateWord10 = word10 > 0.0f ? word10 : 0.0f;
    m_fDrawDelay = _word(param.extra[1]);
    m_fStartFrame = _word(param.extra[2]);
    m_iCreateWord13 = param.extra[3];
    m_iStateLevel = 0;
    m_fMoveLength = 0.0f;
    m_fHeightOfs = 0.0f;
    m_bDamageEnable = 1;
    m_bAttack = m_bCatch = m_bJump = m_bPushDown = m_bPushDownAttack = 0;
    m_iPushDownOrder = -1;
    m_fCamWeight = 1.0f;
    m_iPushGroup = 1;
    m_bPushApart = 1;
    m_iSeparationClass = 0;
    m_bHide = (flags & ENEMY_CREATE_HIDE) ? 1 : 0;
    m_bShutterCamCount = (flags & ENEMY_CREATE_SHUTTER_CAM_COUNT) ? 1 : 0;
    m_bShutterLineCheck = (flags & ENEMY_CREATE_SHUTTER_LINE) ? 1 : 0;
    m_bBeforeShutter = (flags & ENEMY_CREATE_BEFORE_SHUTTER) ? 1 : 0;
    m_bShutterSide = 0;
    // Class 0 wins when both flags are set, and an enemy with neither flag gets class 2.
    m_iCamClass = (flags & ENEMY_CREATE_CAM_CLASS_0) ? 0 : (flags & ENEMY_CREATE_CAM_CLASS_1) ? 1 : 2;
    m_fLiveTime = 0.0f;
    m_fStateTime = 0.0f;

    // Only the first rows are compared; a type without a row takes their
    // values all the same, without display objects.
    const SEnemyDataRow& data = g_DatafromID[0];
    const int32_t* model = g_ModelfromID[0];
    int dispNo[MOTION_UNION_DISP_INDICES] = {-1, -1, -1, -1, -1};
    // Type 33 ends up with {7, -1, -1, -1, -1}; any other type keeps five times -1.
    if (data.type == m_iType) {
        for (int i = 0; i < MOTION_UNION_DISP_INDICES; i++) {
            dispNo[i] = model[MODEL_ROW_DISP + i];
        }
    }
    m_iMotionBank = data.motionBank;
    m_fHp = m_fHpMax = data.hp;
    m_bCenterIsPos = data.centerIsPos;
    m_aTableWord[0] = int32_t(reinterpret_cast<uintptr_t>(data.block));
    for (int i = 0; i < 4; i++) {
        m_aTableWord[1 + i] = data.kept5[i];
    }
    // Copies the float's bits, since an assignment would convert the value to an integer.
    std::memcpy(&m_aTableWord[5], &data.kept9, sizeof(int32_t));
    m_fGachaLimitTime = data.gachaLimitTime;
    m_fAttackDist = data.attackDist;
    m_iModelBank = model[MODEL_ROW_BANK];
    SetupObjects(m_iModelBank, model[MODEL_ROW_INDEX], model[MODEL_ROW_DISP_BANK], dispNo);

    m_fTintLevel = m_fTintR = m_fTintG = m_fTintB = 0.0f;
    m_iTargetPlayer = 2;
    m_SetPos = m_Pos;
    m_bSetPos = 0;
    m_bSetPosRaw = 0;
    m_bNewScene = 1;
    m_MotionStep = KfVectorDirection(0.0f, 0.0f, 0.0f);
    m_iMode = m_iPrevMode = ENEMY_MODE_NONE;
    m_iModeStep = -1;
    PatAnimInitialize();
    MountInit();
    m_MountLocalPos = m_Pos;
    m_MountRotOffset = m_Rot;
    KfUnitMatrix(&m_MountMatrix);
    m_fMountEndTime = 0.0f;
    // The ride comes after the defaults so that the carrier's local position stays.
    if (flags & ENEMY_CREATE_RIDE) {
        MountRideRequest(mountId, mountPoint, int(flags));
    }
    // The no-mirror flag overrides the mirror flag: 0x800 gives 1, 0x802 gives 0.
    m_bMirror = (flags & ENEMY_CREATE_MIRROR) && !(flags & ENEMY_CREATE_NO_MIRROR) ? 1 : 0;
    SetFlags(GetFlags() | ENEMY_FLAG_DRAWABLE);
}

// Undoes the pattern swap while the motion union is still whole, so that its own destructor, which
// runs after this body, finds the original display object in place.
CEnemyBase::~CEnemyBase() {
    PatAnimRestore();
    if (s_mgrLinks.releaseGrab) {
        s_mgrLinks.releaseGrab(this);
    }
    enemymgr_link::forgetEnemy(this);
}

// ---------------------------------------------------------------------------
// Frame steps

bool CEnemyBase::_paused() const { return g_CPauseMgr.GetLevel() > 0; }

// The request is dropped even while paused. One made during a pause is therefore never applied,
// because Main returns early and the next Pre clears it.
void CEnemyBase::Pre() {
    m_bSetPos = 0;
    if (_paused()) {
        return;
    }
    CMotionUnion::Pre();
}

void CEnemyBase::Main() {
    if (_paused()) {
        return;
    }
    RunState();
    // Without a request this is the position before the motion step. With one, the branch below
    // overwrites it with the old m_Pos.
    GetBasePos(m_PrevPos);
    const float scale = FrameRateMgr_GetScale();
    m_fLiveTime += scale;
    m_fStateTime += scale;
    PatAnimProcess();

    // A pending state change blocks the removal, so a state requested by RunState in this frame is
    // entered first.
    if (m_iMode == ENEMY_MODE_END && m_fStateTime >= ENEMY_END_REMOVE_TIME && IsDeleteOK() &&
        m_iStateLevel == STATE_LEVEL_NONE) {
        Vanish();
    } else {
        KfVectorNNGL camera;
        // Removes a rider the camera has left behind: with the camera at y 100, a rider below y 56
        // goes. The order of the tests matters, as camera is filled by GetCamPosition just before
        // it is read. Main carries on after Vanish, so the object must outlive this call.
        if (m_bRiding && m_fMountEndTime > 0.0f && pCamCtrlMgr && pCamCtrlMgr->GetCamPosition(&camera) &&
            camera.y - ENEMY_PASSED_HEIGHT > m_Pos.y) {
            Vanish();
        }
        _commitState();
    }

    CMotionUnion::Main();
    // Element 13 is the y translation of node 1. It is read only after CMotionUnion::Main has
    // advanced the pose, and the count test keeps index 1 within the array.
    const bool rooted = m_MainLink.m_pMotion && m_pMatShot && m_pMatShot->nodeCount > 1;
    m_fHeightOfs = rooted ? m_pMatShot->nodeMatrices[1].m[13] : 0.0f;

    // Only a step added in this frame carries a rider.
    m_MotionStep = KfVectorDirection(0.0f, 0.0f, 0.0f);
    if (m_bSetPos) {
        m_PrevPos = m_Pos;
        m_Pos = m_SetPos;
        // A raw request loses the height of the new pose: y 10 with a height of 3 stores 7, and
        // GetPos then answers 10. Other requests already lost the height in SetPos.
        if (m_bSetPosRaw) {
            m_Pos.y = m_SetPos.y - m_fHeightOfs;
            m_bSetPosRaw = 0;
        }
        m_bSetPos = 0;
    } else {
        // The motion's own step is taken only when no request placed the enemy, so a request
        // replaces the step instead of adding to it.
        Approach();
    }
    // The capsule depends on the new m_Pos and height offset, so it must follow both.
    SetCapsule();
    MountExec();
    _shutterLine();
    // Comes after _shutterLine, which may just have updated m_bBeforeShutter. Change_DominoMode is
    // called again each frame while the conditions hold.
    if (m_bBeforeShutter && s_mgrLinks.shutterMove && !s_mgrLinks.shutterMove() && m_iMode == ENEMY_MODE_DOMINO) {
        Change_DominoMode();
    }
    KfVectorNNGL now;
    GetPos(now);
    // Only x and z count here, so it does not matter that now includes the height offset and
    // m_PrevPos does not. ConvertPlusRot uses the result.
    m_fMoveLength = _horizontal(now, m_PrevPos);
    Main_Extend();
}

void CEnemyBase::MainOut() {
    if (_paused()) {
        return;
    }
    // Built last, from the position Main settled on. While paused the old matrices stay, and Draw
    // can still use them.
    CalcCollisionMatrix();
    CalcDrawMatrix();
    MainOut_Extend();
}

// Entering the same state again restarts its time but keeps m_iPrevState: in state 5 with previous
// state 2, a request for 5 leaves 2 there.
void CEnemyBase::_commitState() {
    if (m_iStateLevel <= STATE_LEVEL_NONE) {
        return;
    }
    if (m_iState != m_iNextState) {
        m_iPrevState = m_iState;
    }
    m_iStateLevel = STATE_LEVEL_NONE;
    m_iState = m_iNextState;
    m_fStateTime = 0.0f;
}

void CEnemyBase::_shutterLine() {
    if (!m_bShutterLineCheck) {
        return;
    }
    if (pGameMgr && pGameMgr->stage == ENEMY_SHUTTER_STAGE) {
        if (pArticleMgr == nullptr) {
            return;
        }
        // The search does not stop at the first match, so with several such articles the last one
        // to write m_bShutterSide decides. m_bBeforeShutter is left alone in this stage.
        for (CArticleBase* article : pArticleMgr->m_Slot) {
            if (article && article->m_ScriptID == ENEMY_SHUTTER_ARTICLE) {
                article->GetParam(1, &m_Pos, &m_bShutterSide);
            }
        }
        return;
    }
    // A z of -700 gives 1, a z of -720 gives 0.
    m_bBeforeShutter = m_Pos.z > ENEMY_SHUTTER_Z ? 1 : 0;
}

// ---------------------------------------------------------------------------
// Position

void CEnemyBase::GetPos(KfVectorNNGL& out) {
    // The height is not added to a pending request: after SetPos with y 10 and a height of 3, this
    // gives 7 until Main applies it, then 10.
    if (m_bSetPos) {
        out = m_SetPos;
        return;
    }
    out = m_Pos;
    out.y += m_fHeightOfs;
}

void CEnemyBase::GetBasePos(KfVectorNNGL& out) { out = m_bSetPos ? m_SetPos : m_Pos; }

// Holds one request only; a second call before Main replaces the first.
void CEnemyBase::SetPos(KfVectorNNGL& pos, unsigned raw) {
    m_SetPos = pos;
    m_bSetPos = 1;
    m_bSetPosRaw = raw ? 1 : 0;
    if (!raw) {
        m_SetPos.y -= m_fHeightOfs;
    }
}

// Takes effect at once and leaves m_bSetPos alone, so a request already pending still overwrites
// this position in Main.
void CEnemyBase::SetPosQuick(KfVectorNNGL& pos) {
    m_Pos = pos;
    m_Pos.y -= m_fHeightOfs;
}

// Turns the vector by the yaw alone and discards y. At a quarter turn (0, 0, 1) becomes (1, 0, 0).
// Callers that need y must save it first.
void CEnemyBase::RotateVector(KfVectorNNGL* v) {
    float s, c;
    KfSinCos(&s, &c, m_Rot.y);
    const float x = v->x;
    const float z = v->z;
    v->x = s * z + c * x;
    v->z = c * z - s * x;
    v->y = 0.0f;
}

// Adds the height offset itself, so callers must add the result to m_Pos; adding it to GetPos
// would count the height twice.
void CEnemyBase::RotateNodeVector(KfVectorNNGL& v) {
    const float y = v.y;
    RotateVector(&v);
    v.y = y + m_fHeightOfs;
}

// Moves along the ground only, since RotateVector clears y. Vertical root motion reaches the body
// through m_fHeightOfs instead.
int CEnemyBase::Approach() {
    KfVectorNNGL step;
    if (!GetMotionDiff(&step)) {
        return 0;
    }
    RotateVector(&step);
    step.w = 0.0f;
    m_MotionStep = step;
    m_Pos.x += step.x;
    m_Pos.z += step.z;
    return 1;
}

// The caller's step is rotated in place even when it is not added to the position.
void CEnemyBase::FirstApproach(KfVectorNNGL* step) {
    RotateVector(step);
    if (m_iType == 28 || m_fStartFrame >= 1.0f) {
        m_Pos.x += step->x;
        m_Pos.y += step->y;
        m_Pos.z += step->z;
    }
}

// Updates the height offset at once, so positions asked for before the next Main already fit the
// new motion. A refused change keeps the old height.
int CEnemyBase::ChangeMotion(int index, unsigned link, float start, float speed, int bank, unsigned direct) {
    const int result = CMotionUnion::ChangeMotion(index, link, start, speed, bank, direct);
    if (result) {
        const bool rooted = m_MainLink.m_pMotion && m_pMatShot && m_pMatShot->nodeCount > 1;
        m_fHeightOfs = rooted ? m_RootPos.y : 0.0f;
    }
    return result;
}

// ---------------------------------------------------------------------------
// Matrices and nodes

int CEnemyBase::CalcCollisionMatrix() {
    // Uses m_Pos without the height offset, because the node matrices already contain it;
    // CalcMatrix, in contrast, starts from GetPos.
    _placeMatrix(&m_ColliMatrix, m_Pos, m_Rot);
    return 1;
}

int CEnemyBase::CalcDrawMatrix() {
    _placeMatrix(&m_DrawMatrix, m_Pos, m_Rot);
    return 1;
}

void CEnemyBase::CalcMatrix(KfMatrixNNGL& out) {
    KfVectorNNGL pos;
    GetPos(pos);
    _placeMatrix(&out, pos, m_Rot);
}

void CEnemyBase::GetNodePos(KfVectorNNGL& out, int node) {
    KfVectorNNGL offset;
    // The qualified call matters: an unqualified one would reach this override again and never
    // return.
    CMotionUnion::GetNodePos(offset, node);
    RotateNodeVector(offset);
    out = _point(m_Pos.x + offset.x, m_Pos.y + offset.y, m_Pos.z + offset.z);
}

void CEnemyBase::GetPrevNodePos(KfVectorNNGL& out, int node) {
    KfVectorNNGL offset;
    CMotionUnion::GetPrevNodePos(offset, node);
    RotateNodeVector(offset);
    // Only the position and the pose are the previous ones; the rotation and the height offset are
    // the current ones.
    out = _point(m_PrevPos.x + offset.x, m_PrevPos.y + offset.y, m_PrevPos.z + offset.z);
}

void CEnemyBase::GetNodePosByFrameNo(KfVectorNNGL& out, int node, float frame) {
    KfVectorNNGL offset;
    const HyMotion* motion = m_MainLink.m_pMotion;
    // The union answers the current frame through GetNodePos, which here is
    // already in world space: take its model-space offset directly.
    if (motion && motion->GetStartMotionFrame() + frame == m_MainLink.m_fFrame) {
        CMotionUnion::GetNodePos(offset, node);
    } else {
        CMotionUnion::GetNodePosByFrameNo(offset, node, frame);
    }
    RotateNodeVector(offset);
    out = _point(m_Pos.x + offset.x, m_Pos.y + offset.y, m_Pos.z + offset.z);
}

void CEnemyBase::GetEndNodePos(KfVectorNNGL& out, int node) {
    const HyMotion* motion = m_MainLink.m_pMotion;
    // A motion from frame 10 to 40 gives 30, its last frame counted from the start. Without a
    // motion frame 0 is asked for.
    const float length = motion ? motion->GetMaxMotionFrame() - motion->GetStartMotionFrame() : 0.0f;
    GetNodePosByFrameNo(out, node, length);
}

void CEnemyBase::GetNodeMatrix(KfMatrixNNGL& out, int node) {
    KfMatrixNNGL place, local;
    CalcMatrix(place);
    CMotionUnion::GetNodeMatrix(local, node);
    nnMultiplyMatrix(&out, &place, &local);
}

void CEnemyBase::GetPrevNodeMatrix(KfMatrixNNGL& out, int node) {
    KfMatrixNNGL place, local;
    // The previous local matrix is placed with the current position and rotation, unlike
    // GetPrevNodePos, which starts from m_PrevPos.
    CalcMatrix(place);
    CMotionUnion::GetPrevNodeMatrix(local, node);
    nnMultiplyMatrix(&out, &place, &local);
}

void CEnemyBase::GetCenterPos(KfVectorNNGL& out) {
    if (m_bCenterIsPos) {
        GetPos(out);
        return;
    }
    KfVectorNNGL end;
    GetNodePos(out, ENEMY_CENTRE_NODE);
    GetEndNodePos(end, ENEMY_CENTRE_NODE);
    // x and z follow the current pose, but y comes from the motion's last frame, so the centre
    // does not bob while the motion plays.
    out.y = end.y;
}

void CEnemyBase::GetCenterPosForLynch(KfVectorNNGL& out) {
    if (m_bCenterIsPos) {
        GetPos(out);
        return;
    }
    GetNodePosByFrameNo(out, ENEMY_CENTRE_NODE, 0.0f);
}

void CEnemyBase::_capsulePoint(KfVectorNNGL* out, int node) {
    if (node < 0) {
        GetPos(*out);
    } else {
        GetNodePos(*out, node);
    }
}

// The capsule is centred on the root and mirrors the head below it: a root at y 10 and a head at y
// 14 give ends at 14 and 6. Models without node 31 use a point 0.1 above the root, and those with
// fewer than two nodes use the body position as root.
void CEnemyBase::SetCapsule() {
    const int n = m_pMatShot ? m_pMatShot->nodeCount : 0;
    KfVectorNNGL root, head;
    if (n > ENEMY_CAPSULE_HEAD) {
        _capsulePoint(&head, ENEMY_CAPSULE_HEAD);
        _capsulePoint(&root, ENEMY_CAPSULE_ROOT);
    } else {
        _capsulePoint(&root, n >= 2 ? ENEMY_CAPSULE_ROOT : -1);
        head = _point(root.x, root.y + CAPSULE_HEAD, root.z);
    }
    const float dx = head.x - root.x;
    const float dy = head.y - root.y;
    const float dz = head.z - root.z;
    const float cy = m_Pos.y + m_fHeightOfs;
    m_CapsuleTop = _point(root.x + dx, cy + dy, root.z + dz);
    m_CapsuleBottom = _point(root.x - dx, cy - dy, root.z - dz);
}

// ---------------------------------------------------------------------------
// Distances and aiming

float CEnemyBase::GetDistance() {
    KfVectorNNGL camera;
    if (pCamCtrlMgr == nullptr || !pCamCtrlMgr->GetCamPosition(&camera)) {
        return ENEMY_FAR;
    }
    KfVectorNNGL pos;
    GetPos(pos);
    const float dx = pos.x - camera.x;
    float dy = pos.y - camera.y;
    const float dz = pos.z - camera.z;
    // A height difference smaller than the height offset counts as none: with an offset of 10, a
    // camera 8 higher is measured horizontally, while one 12 higher counts in full.
    if (std::fabs(dy) < std::fabs(m_fHeightOfs)) {
        dy = 0.0f;
    }
    return std::sqrt(dx * dx + dy * dy + dz * dz);
}

float CEnemyBase::GetDistanceToTarget(KfVectorNNGL* target) {
    if (target == nullptr) {
        return ENEMY_FAR;
    }
    KfVectorNNGL pos;
    GetPos(pos);
    return _horizontal(pos, *target);
}

int CEnemyBase::GetNearestPlayer() {
    if (pPlayerMgr == nullptr) {
        return -1;
    }
    const int now = pPlayerMgr->GetNowPlayer(0);
    // Any answer but 2 is returned as it is; 2 makes players 0 and 1 compete by distance.
    if (now != 2) {
        return now;
    }
    KfVectorNNGL pos, p[2];
    GetPos(pos);
    float d[2];
    for (int i = 0; i < 2; i++) {
        p[i] = _point(0.0f, 0.0f, 0.0f);
        pPlayerMgr->GetPlayerPosition(&p[i], i, 1.0f, 0);
        const float dx = p[i].x - pos.x;
        const float dy = p[i].y - pos.y;
        const float dz = p[i].z - pos.z;
        d[i] = dx * dx + dy * dy + dz * dz;
    }
    // Squared distances are enough for the comparison, and a tie goes to player 0.
    return d[1] < d[0] ? 1 : 0;
}

// Scales a turn by the last frame's movement: a step of 0.2 turns an angle of 1000 into 500,
// standing still gives 300, and 0.4 or more gives the full 1000. The result is cut toward zero.
int CEnemyBase::ConvertPlusRot(int angle) {
    float rate = m_fMoveLength / MOVE_LENGTH_FULL;
    if (rate < TURN_RATE_MIN) {
        rate = TURN_RATE_MIN;
    }
    if (rate > 1.0f) {
        rate = 1.0f;
    }
    return int(float(angle) * rate);
}

int CEnemyBase::IsInScreen(float radius) {
    // Tests against the camera of layer 5 even for an enemy that is drawn in the old scene's
    // layer.
    HyCamera* camera = g_CamMgr ? g_CamMgr->GetCamera(ENEMY_LAYER_NEW) : nullptr;
    if (camera == nullptr) {
        return 0;
    }
    KfVectorNNGL pos;
    GetPos(pos);
    return camera->CheckInnerSphere(nullptr, &pos, radius, nullptr);
}

int CEnemyBase::CreateDispObj() { return CMotionUnion::CreateDispObj(); }

// ---------------------------------------------------------------------------
// Drawing

void CEnemyBase::Draw() {
    if (!(GetFlags() & ENEMY_FLAG_DRAWABLE) || m_bHide || m_fDrawDelay > m_fLiveTime) {
        return;
    }
    const int layer = m_bNewScene ? ENEMY_LAYER_NEW : ENEMY_LAYER_OLD;
    if (g_EnvMgr == nullptr || g_EnvMgr->GetEnv(layer) == nullptr) {
        return;
    }
    DrawBefore();
    if (m_pMotionObj) {
        m_pMotionObj->Draw();
    }
    DrawAfter();
    if (pShadowMgr) {
        HyEnv* env = g_EnvMgr->GetEnv(layer);
        env->_stackAttribute();
        // The first argument masks the bits to keep and the second holds the bits to set, so this
        // clears just the shadow bits after the model is drawn.
        env->GetCurrentAttribute()->_setControl(~ENEMY_ATTR_SHADOW_CAST, 0);
    }
}

void CEnemyBase::DrawBefore() {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(m_bNewScene ? ENEMY_LAYER_NEW : ENEMY_LAYER_OLD) : nullptr;
    if (env == nullptr) {
        return;
    }
    ShadowMgr_SetShadowCast(env);
    env->SetCurrentMatrix(&m_DrawMatrix);
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    uint32_t bits = ENEMY_ATTR_DIFFUSE;
    // A level of 0 leaves both the tint bit and the alpha untouched; a level of -0.5 gives an
    // alpha of 0.5.
    if (m_fTintLevel != 0.0f) {
        bits |= ENEMY_ATTR_TINT;
        a->m_alpha = m_fTintLevel + 1.0f;
    }
    a->_setControl(0xFFFFFFFFu, bits);
    a->m_color[0] = m_fTintR;
    a->m_color[1] = m_fTintG;
    a->m_color[2] = m_fTintB;
    if (pLightMgr) {
        pLightMgr->SetLightScene(ENEMY_LIGHT_SCENE);
    }
    if (s_mgrLinks.setTextureLodBias) {
        s_mgrLinks.setTextureLodBias(1);
    }
}

void CEnemyBase::DrawAfter() {
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(m_bNewScene ? ENEMY_LAYER_NEW : ENEMY_LAYER_OLD) : nullptr;
    if (env == nullptr) {
        return;
    }
    env->_stackAttribute();
    HyAttribute* a = env->GetCurrentAttribute();
    a->m_alpha = 1.0f;
    a->m_color[0] = a->m_color[1] = a->m_color[2] = 0.0f;
    // Clears both bits DrawBefore may have set, whether or not the tint was in use.
    a->_setControl(~(ENEMY_ATTR_TINT | ENEMY_ATTR_DIFFUSE), 0);
    if (s_mgrLinks.setTextureLodBias) {
        s_mgrLinks.setTextureLodBias(0);
    }
}

// ---------------------------------------------------------------------------
// Removal

void CEnemyBase::Vanish() {
    // The manager's records are cleared before the kill, so neither still names this enemy once it
    // is going away.
    if (s_mgrLinks.releaseGrab) {
        s_mgrLinks.releaseGrab(this);
    }
    if (s_mgrLinks.releaseThrow) {
        s_mgrLinks.releaseThrow(this);
    }
    Kill();
}

void CEnemyBase::Kill() {
    KillFamily();
    MlTask::Kill();
}

// Clears the grab record only; a throw record that names this enemy stays until Vanish.
void CEnemyBase::ReleaseCatch() {
    m_bCatch = 0;
    m_bJump = 0;
    if (s_mgrLinks.releaseGrab) {
        s_mgrLinks.releaseGrab(this);
    }
}
