/*
 * Runs three moving stage parts that scripts drive by message: an escalator, an elevator built on
 * the door class, and a shutter lift. A message starts a motion or stores a request, and the next
 * unpaused Main advances the frame by the frame-rate scale and poses the model. The escalator and
 * the lift share the helpers at the top and need them in a fixed order: addFrame, then
 * motionRunOut, then wrapAndPose, because wrapping removes the overshoot that the run-out test
 * looks for. The escalator turns finished cycles into a seat-to-node mapping, the elevator feeds
 * its car's matrix to the door code, and the lift ties its motions to states, an effect and the
 * killing of enemies.
 */
#include "game/stage/elevator.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/crane01.h"
#include "game/stage/stage_parts.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_const.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

CAvpVizovezo* stagePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr; }

void selectLightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

void lodBias(unsigned on)
{
    if (pArticleMgr != nullptr)
        pArticleMgr->SetArticleTextureLODBias(on);
}

// translate(position) . rotateXYZ(rotation)
void placement(KfMatrixNNGL* m, const KfVectorNNGL& position, const KfRotationNNGL& rotation)
{
    // No scale goes in here, unlike nodeMatrix, so distances given in local units keep their
    // length whatever the article's scale is.
    KfUnitMatrix(m);
    HyObject3DComposeTRS(m, m, &position, &rotation, nullptr);
}

// The article's full matrix (position, rotation, scale) . the matrix of the
// model object's node (the unit matrix without a model).
void nodeMatrix(KfMatrixNNGL* out, const CArticleBase* article, int node)
{
    KfMatrixNNGL base;
    KfUnitMatrix(&base);
    HyObject3DComposeTRS(&base, &base, &article->m_Position, &article->m_Rotation, &article->m_Scale);
    // Set to unit first, so that an article without a model yields its own base matrix instead of
    // uninitialised values.
    KfMatrixNNGL local;
    KfUnitMatrix(&local);
    if (article->m_Obj != nullptr)
        article->m_Obj->GetNodeMatrix(&local, node);
    KfMulMatrix4x3(out, &local, &base);
}

// Whether channel 0's motion has run out: at or past its max with the loop
// flag 1, strictly past it with 0.
bool motionRunOut(const CIArticle_Motion& mc)
{
    // An empty channel never counts as run out, so callers need no check of their own before the
    // first SetMotion.
    if (mc.m_Num <= 0 || mc.m_Motion[0] == nullptr)
        return false;
    const float max = mc.m_Motion[0]->GetMaxMotionFrame();
    // The two comparisons match wrapAndPose. A looping frame is wrapped as soon as it reaches max,
    // so reaching it completes the cycle. A one-shot frame is clamped to max and may rest there,
    // so only a step beyond it counts; while frames keep being added, this stays true on every
    // later call.
    return mc.m_Loop[0] == 1 ? mc.m_Frame[0] >= max : mc.m_Frame[0] > max;
}

void addFrame(CIArticle_Motion& mc)
{
    const float scale = FrameRateMgr_GetScale();
    for (int i = 0; i < mc.m_Num; i++)
        mc.m_Frame[i] += scale;
}

// Wraps (loop) or clamps every channel at its max, then poses its object.
void wrapAndPose(CIArticle_Motion& mc)
{
    for (int i = 0; i < mc.m_Num; i++) {
        const HyMotion* motion = mc.m_Motion[i];
        if (motion != nullptr) {
            const float max = motion->GetMaxMotionFrame();
            if (mc.m_Frame[i] >= max)
                mc.m_Frame[i] = mc.m_Loop[i] == 1 ? mc.m_Frame[i] - max + motion->GetStartMotionFrame() : max;
        }
        HyObject3D* obj = mc.m_Owner != nullptr && mc.m_ObjIndex[i] >= 0 ? mc.m_Owner->GetObj(mc.m_ObjIndex[i])
                                                                          : nullptr;
        if (obj != nullptr && motion != nullptr)
            obj->SetFrameMotion(mc.m_Frame[i]);
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// CESCALATOR01

CESCALATOR01::CESCALATOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CMountObj(parent, param, slot), m_Direction(param->param2), m_StepCount(0)
{
    m_MotionCtrl.Init(this, 0, 1);
}

// Inverse of Node: gives the seat that is now on zero-based node n. Going up with phase 5, n = 2
// gives 2 - 5 = -3, wrapped to 44, and Node(44) is (5 + 44) % 47 + 1 = 3, the same node counted
// from 1. Any change to one formula has to be mirrored in the other.
int CESCALATOR01::GetMountNo(int n)
{
    const int k = Phase();
    if (m_Direction == ESCALATOR_UP)
        return ((n - k) % ESCALATOR_STEP_NUM + ESCALATOR_STEP_NUM) % ESCALATOR_STEP_NUM;
    return ((k + n) % ESCALATOR_STEP_NUM + ESCALATOR_STEP_NUM) % ESCALATOR_STEP_NUM;
}

int CESCALATOR01::Node(int m) const
{
    const int k = Phase();
    const int at = m_Direction == ESCALATOR_UP ? (k + m) : (m - k);
    // The remainder of a negative number is negative in C++, so 47 is added and the remainder
    // taken again. Seat 0 at phase 5 going down gives -5, then 42, then node 43. The final 1 skips
    // node 0, which is no step.
    return ((at % ESCALATOR_STEP_NUM) + ESCALATOR_STEP_NUM) % ESCALATOR_STEP_NUM + 1;
}

// A rider keeps the same seat number for the whole ride; the node behind it changes with the
// phase, so the matrix has to be fetched anew each frame.
KfMatrixNNGL CESCALATOR01::GetMountMatrix(int m)
{
    KfMatrixNNGL out;
    nodeMatrix(&out, this, Node(m));
    const KfVectorNNGL offset = KfVectorDirection(-4.0f, 2.0f, 0.0f);
    KfTranslateMatrix(&out, &out, &offset);
    return out;
}

// The end of the ride in zero-based nodes: 46 going up, since nodes rise with the phase, and 0 or
// 1 for every other direction code, where they fall.
int CESCALATOR01::IsReach(int m)
{
    const int node = Node(m) - 1;
    if (m_Direction == ESCALATOR_UP)
        return node == ESCALATOR_STEP_NUM - 1 ? 1 : 0;
    return node == 0 || node == 1 ? 1 : 0;
}

void CESCALATOR01::Message(int msg, int)
{
    if (msg != ESCALATOR_MSG_START)
        return;
    // Entry 9 serves direction 3 and also any code not listed below. Of all these codes only 3
    // counts the nodes upwards in Node, GetMountNo and IsReach.
    int entry = 9;
    if (m_Direction == 4)
        entry = 7;
    else if (m_Direction == 5)
        entry = 10;
    else if (m_Direction == 6)
        entry = 8;
    m_MotionCtrl.SetMotion(0, ESCALATOR_MOTION_BANK, entry, 1);
    // Every channel's pose at once.
    for (int i = 0; i < m_MotionCtrl.m_Num; i++) {
        HyObject3D* obj = m_MotionCtrl.m_ObjIndex[i] >= 0 ? GetObj(m_MotionCtrl.m_ObjIndex[i]) : nullptr;
        if (obj != nullptr && m_MotionCtrl.m_Motion[i] != nullptr)
            obj->SetFrameMotion(m_MotionCtrl.m_Frame[i]);
    }
}

void CESCALATOR01::Main()
{
    if (paused())
        return;
    addFrame(m_MotionCtrl);
    // Must come before the wrap and in the same frame. The wrap sends each step back to where its
    // cycle began, while the raised count hands each seat on to the next node; the two cancel out,
    // and riders move on without a jump.
    if (motionRunOut(m_MotionCtrl))
        m_StepCount++;
    wrapAndPose(m_MotionCtrl);
}

// ---------------------------------------------------------------------------
// CELEVATOR01

// clang-format off
const int32_t CELEVATOR01::m_ElevatorPartsTable[ELEVATOR_PARTS_ROWS][ELEVATOR_PARTS_WORDS] = {
    {268, 19, 20, -1, 257, 69},
    {296, 1, -1, 2, 297, 50},
    {296, 3, -1, 2, 297, 50},
};
// clang-format on

const int32_t* CELEVATOR01::ChooseRow(int kind)
{
    // Works on the kind that the door constructor has already stored, as the base class is built
    // before this initialiser runs. Kinds without a row of their own share row 0, so the result is
    // never null.
    if (kind == ELEVATOR_KIND_A)
        return m_ElevatorPartsTable[1];
    if (kind == ELEVATOR_KIND_B)
        return m_ElevatorPartsTable[2];
    return m_ElevatorPartsTable[0];
}

CELEVATOR01::CELEVATOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CDOOR01(parent, param, slot),
      m_CarObj(nullptr),
      m_ExtraObj(nullptr),
      m_TravelMotion(nullptr),
      m_TravelFrame(0.0f),
      m_Moving(0),
      m_PartsRow(ChooseRow(m_Kind))
{
    const int32_t* row = m_PartsRow;
    // A negative word in the row means that the part is absent. The objects are duplicates owned
    // by this elevator, and its destructor destroys them.
    if (row[ELEVATOR_ROW_CAR] >= 0)
        m_CarObj = CDataManager::DuplicateObject3D(row[ELEVATOR_ROW_BANK], row[ELEVATOR_ROW_CAR]);
    if (row[ELEVATOR_ROW_EXTRA] >= 0)
        m_ExtraObj = CDataManager::DuplicateObject3D(row[ELEVATOR_ROW_BANK], row[ELEVATOR_ROW_EXTRA]);
    if (row[ELEVATOR_ROW_EFFECT] >= 0) {
        StartEffect(row[ELEVATOR_ROW_EFFECT], false);
        if (Trunk() != nullptr)
            Trunk()->StartBranch(m_Kind == ELEVATOR_KIND_A ? 1000 : 3000, 1);
    }
    // Gives the cage matrix a valid value from the start, since Draw can run before the first
    // unpaused Main.
    _cageMatrix();
}

CELEVATOR01::~CELEVATOR01()
{
    if (m_CarObj != nullptr)
        m_CarObj->Destroy();
    if (m_ExtraObj != nullptr)
        m_ExtraObj->Destroy();
}

// Message 1 would open a plain door, but here it is taken for the travel and never reaches
// CDOOR01. The doors of an elevator therefore open by message 2, or half open by 17. Sending 1
// again restarts the travel from its first frame.
void CELEVATOR01::Message(int msg, int arg)
{
    if (msg != ELEVATOR_MSG_TRAVEL) {
        CDOOR01::Message(msg, arg);
        return;
    }
    // ArticleGetMotion answers null for an entry outside the bank: no travel.
    m_TravelMotion = ArticleGetMotion(m_PartsRow[ELEVATOR_ROW_MOTION_BANK], m_PartsRow[ELEVATOR_ROW_MOTION_ENTRY]);
    if (m_CarObj != nullptr)
        m_CarObj->SetMotion(m_TravelMotion);
    m_TravelFrame = m_TravelMotion != nullptr ? m_TravelMotion->GetStartMotionFrame() : 0.0f;
    // Set even when no motion was found, and not cleared anywhere in this class, so the extra
    // object goes on being drawn after the car has arrived.
    m_Moving = 1;
    AckTrunk* trunk = Trunk();
    if (trunk == nullptr)
        return;
    if (m_Kind == ELEVATOR_KIND_A) {
        trunk->SleepBranch(1000);
        trunk->StartBranch(2000, 1);
    } else if (m_Kind == ELEVATOR_KIND_B) {
        trunk->SleepBranch(4000);
        trunk->StartBranch(4000, 1);
    }
}

// Combines the car's node 0, which carries the travel motion, with the article's position and then
// its rotation. It reads the car's current pose, so the car must be posed first. Without a car the
// node part stays unit and the cage stands at the article's own place.
void CELEVATOR01::_cageMatrix()
{
    KfMatrixNNGL t;
    KfUnitMatrix(&t);
    KfTranslateMatrix(&t, &t, &m_Position);
    KfMatrixNNGL node;
    KfUnitMatrix(&node);
    if (m_CarObj != nullptr)
        m_CarObj->GetNodeMatrix(&node, 0);
    KfMulMatrix4x3(&m_CageMatrix, &node, &t);
    const KfVectorNNGL none = KfVectorDirection(0.0f, 0.0f, 0.0f);
    HyObject3DComposeTRS(&m_CageMatrix, &m_CageMatrix, &none, &m_Rotation, nullptr);
}

void CELEVATOR01::Main()
{
    if (paused())
        return;
    if (m_TravelMotion != nullptr) {
        const float max = m_TravelMotion->GetMaxMotionFrame();
        m_TravelFrame += FrameRateMgr_GetScale();
        // Holding the frame at max keeps the car at its destination, since the travel motion stays
        // set after arrival.
        if (m_TravelFrame > max)
            m_TravelFrame = max;
        if (m_CarObj != nullptr)
            m_CarObj->SetFrameMotion(m_TravelFrame);
    }
    // The order matters: the car has just been posed, the cage matrix follows from that pose, and
    // the door matrix has to be in place before CDOOR01::Main advances the effect at it.
    _cageMatrix();
    m_DoorMatrix = m_CageMatrix;
    CDOOR01::Main();
}

void CELEVATOR01::Draw()
{
    if (g_EnvMgr == nullptr)
        return;
    if (IsReady()) {
        HyEnv* env = g_EnvMgr->SetEnv(GetDrawLayer());
        if (env != nullptr) {
            lodBias(1);
            // The car is drawn with the plain article matrix because its own motion already moves
            // it. Using the cage matrix here would apply the travel twice.
            KfMatrixNNGL m;
            MakeMatrix(&m);
            env->SetCurrentMatrix(&m);
            selectLightScene(ELEVATOR_LIGHT_SCENE);
            ShadowMgr_SetShadowCast(env);
            if (m_CarObj != nullptr)
                m_CarObj->Draw();
            if (pShadowMgr != nullptr) {
                env->_stackAttribute();
                env->GetCurrentAttribute()->m_control &= ARTICLE_SHADOW_CAST_CLEAR_MASK;
            }
            lodBias(0);
        }
    }
    // The door model has no travel motion of its own, so it gets the cage matrix and rides along
    // with the car. This pass does not depend on IsReady.
    HyEnv* env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    if (env != nullptr) {
        env->SetCurrentMatrix(&m_CageMatrix);
        selectLightScene(ELEVATOR_LIGHT_SCENE);
        lodBias(1);
        if (m_Obj != nullptr)
            m_Obj->Draw();
        lodBias(0);
        if (m_Moving && m_Kind != ELEVATOR_KIND_A && m_Kind != ELEVATOR_KIND_B && m_ExtraObj != nullptr) {
            env->SetCurrentMatrix(&m_CageMatrix);
            m_ExtraObj->Draw();
        }
    }
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr) {
        selectLightScene(DOOR_EFFECT_LIGHT_SCENE);
        HyVuzuraraDraw(trunk);
    }
}

// ---------------------------------------------------------------------------
// CSHUTTER_ST2_LIFT

const int32_t CSHUTTER_ST2_LIFT::ReqMotTable[5] = {4, 6, 7, 8, 5};

namespace {
// States by request number 0 to 3, parallel to the first four entries of ReqMotTable. Request 2,
// for example, plays entry 7 and sets state 10.
const int kLiftStates[4] = {6, 9, 10, 11};
// An upright panel 40 wide and 40 high, standing on the origin of the node it follows. The corners
// run top then bottom on one side, then top and bottom on the other, not around the edge.
const IzVectorXYZ kLiftQuad[4] = {{20, 40, 0}, {20, 0, 0}, {-20, 40, 0}, {-20, 0, 0}};
}  // namespace

CSHUTTER_ST2_LIFT::CSHUTTER_ST2_LIFT(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_Request(LIFT_REQ_NONE), m_EffectFired(0)
{
    m_Vodozuvi.Init(this, 1);
    m_MotionCtrl.Init(this, 0, 1);
    // With any other initial state the channel stays empty, and Pre adds no wall until a request
    // has set a motion.
    if (m_ParamB == LIFT_STATE_IDLE)
        m_MotionCtrl.SetMotion(0, LIFT_MOTION_BANK, ReqMotTable[LIFT_REQ_IDLE], 1);
}

CSHUTTER_ST2_LIFT::~CSHUTTER_ST2_LIFT()
{
    // Leaves the shutter flag at 1, the value message 2 also sets, so that it does not depend on
    // how far the lift had got when it was destroyed.
    if (pEnemyMgr != nullptr)
        pEnemyMgr->m_bShutterMove = 1;
    CarrierReleaseTrunks(&m_Vodozuvi);
}

void CSHUTTER_ST2_LIFT::Close_Failure()
{
    m_Request = 3;
    if (pEnemyMgr != nullptr)
        pEnemyMgr->BeforeShutterMoveDisable();
}

// Only the request number waits for Main; the calls on the enemy manager take effect at once, even
// during a pause. A second message before the next Main replaces the first request but does not
// undo its effect on the enemies.
void CSHUTTER_ST2_LIFT::Message(int msg, int)
{
    switch (msg) {
    case 2:
        m_Request = 0;
        if (pEnemyMgr != nullptr)
            pEnemyMgr->m_bShutterMove = 1;
        break;
    case 13:
        m_Request = 2;
        if (pEnemyMgr != nullptr)
            pEnemyMgr->BeforeShutterMoveDisable();
        break;
    case 14:
        Close_Failure();
        break;
    case 15:
        m_Request = 1;
        break;
    default:
        break;
    }
}

// Expects in to point to a KfVectorNNGL and out to an int32_t; out is left untouched if the kind
// differs or either pointer is null.
void CSHUTTER_ST2_LIFT::GetParam(int kind, void* in, void* out)
{
    if (kind != LIFT_PARAM_SIDE || in == nullptr || out == nullptr)
        return;
    const KfVectorNNGL& point = *static_cast<const KfVectorNNGL*>(in);
    KfMatrixNNGL m;
    placement(&m, m_Position, m_Rotation);
    const KfVectorNNGL local = KfVectorPoint(LIFT_SIDE_POINT_X, 0.0f, 0.0f);
    KfVectorNNGL q;
    KfCalcPoint(&q, &m, &local);
    // The sign of the y part of a x b tells the side of the line from q to the lift. For an
    // unrotated lift at the origin, q is (100, 0, 0) and b is (-100, 0, 0). A point at z = -50 and
    // x = 0 gives y = 5000 and the answer 1; z = 50 gives -5000 and 0. A point on the line itself
    // counts as 1. Heights are zeroed, so they have no influence.
    const KfVectorNNGL a = KfVectorDirection(point.x - q.x, 0.0f, point.z - q.z);
    const KfVectorNNGL b = KfVectorDirection(m_Position.x - q.x, 0.0f, m_Position.z - q.z);
    KfVectorNNGL c;
    KfOuterProduct(&c, &a, &b);
    *static_cast<int32_t*>(out) = c.y >= 0.0f ? 1 : 0;
}

void CSHUTTER_ST2_LIFT::Pre()
{
    if (m_MotionCtrl.m_Num <= 0 || m_MotionCtrl.m_Motion[0] == nullptr)
        return;
    KfMatrixNNGL m;
    // Taking the node's matrix rather than the article's makes the wall follow the panel as the
    // motion moves it.
    nodeMatrix(&m, this, LIFT_QUAD_NODE);
    IzVectorXYZ corners[4] = {kLiftQuad[0], kLiftQuad[1], kLiftQuad[2], kLiftQuad[3]};
    QuadCollisionAdd(&m, corners, eMATBG(LIFT_QUAD_MATERIAL), nullptr);
}

void CSHUTTER_ST2_LIFT::_fire()
{
    if (m_Vodozuvi.m_Num > 0 && m_Vodozuvi.m_Trunk[0] == nullptr)
        m_Vodozuvi.m_Trunk[0] = StageParts_StartTrunk(stagePackage(), LIFT_EFFECT);
    // Set whether or not an effect started or an enemy manager exists, and never reset in this
    // class, so the effect and the kills below happen at most once in the lift's life.
    m_EffectFired = 1;
    if (pEnemyMgr == nullptr)
        return;
    for (CEnemyBase* enemy : pEnemyMgr->m_pEnemy) {
        if (enemy == nullptr || !enemy->m_bBeforeShutter)
            continue;
        // References to the enemy are dropped before the kill, while the object is still valid.
        pEnemyMgr->ReleaseReferences(enemy);
        enemy->Kill();
    }
}

void CSHUTTER_ST2_LIFT::Main()
{
    if (paused())
        return;
    // The range check guards both tables. kLiftStates has just four entries, so the idle index 4
    // must not get through here; the constructor sets the idle loop directly.
    if (m_Request >= 0 && m_Request <= 3) {
        m_MotionCtrl.SetMotion(0, LIFT_MOTION_BANK, ReqMotTable[m_Request], 0);
        m_ParamB = kLiftStates[m_Request];
    }
    m_Request = LIFT_REQ_NONE;
    addFrame(m_MotionCtrl);
    if (!m_EffectFired && m_MotionCtrl.m_Num > 0) {
        const float frame = m_MotionCtrl.m_Frame[0];
        // Compared with >= because the frame advances by a variable scale and may step over the
        // exact value, for instance from 355.6 to 356.6.
        if ((m_ParamB == 11 && frame >= LIFT_EFFECT_FRAME_CLOSE) || (m_ParamB == 10 && frame >= LIFT_EFFECT_FRAME_OPEN))
            _fire();
    }
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr) {
        if (m_Vodozuvi.m_Coordinate[0] != nullptr)
            trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
        KfMatrixNNGL m;
        placement(&m, m_Position, m_Rotation);
        // The cast copies the matrix as it stands, so KfMatrixNNGL and SpMatrix have to keep the
        // same memory layout.
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
        trunk->ServerExec(FrameRateMgr_GetScale());
    }
    // Tested before the clamp below: with a max of 400, frame 400.5 ends the motion, but once
    // clamped to 400 it would no longer count as past the end. Only the state returns to idle; the
    // idle loop is not put on, so the model holds the last pose of the finished motion.
    if (motionRunOut(m_MotionCtrl) && (m_ParamB == 6 || m_ParamB == 9 || m_ParamB == 10 || m_ParamB == 11))
        m_ParamB = LIFT_STATE_IDLE;
    wrapAndPose(m_MotionCtrl);
}

void CSHUTTER_ST2_LIFT::Draw()
{
    CArticleBase::Draw();
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr) {
        selectLightScene(ARTICLE_LIGHT_SCENE);
        HyVuzuraraDraw(trunk);
    }
}

void CSHUTTER_ST2_LIFT::Post()
{
    // Same pause test as in Main, so the post step does not run on frames where the effect was not
    // advanced.
    if (paused())
        return;
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr)
        trunk->ServerPostExec();
}

void CSHUTTER_ST2_LIFT::Kill()
{
    // The effect is released while the article still exists, before the task itself is killed.
    CarrierReleaseTrunks(&m_Vodozuvi);
    MlTask::Kill();
}

// ---------------------------------------------------------------------------

int IsElevatorExist()
{
    if (pGameMgr == nullptr || pGameMgr->stage != 1)
        return 0;
    // A boss stage task that has already been killed is treated like a missing one, and its step
    // is not read.
    if (pBossMgr == nullptr || pBossMgr->m_pStage == nullptr || pBossMgr->m_pStage->IsKilled())
        return 0;
    return pBossMgr->m_pStage->m_iStep != 0 ? 1 : 0;
}

void CalcElevatorVector(KfVectorNNGL* v)
{
    if (v == nullptr)
        return;
    KfMatrixNNGL unit;
    KfSetMatrix(&unit, IZ_UNIT_MATRIX);
    const KfVectorNNGL in = *v;
    KfVectorNNGL r;
    KfCalcVector(&r, &unit, &in);
    // The translation is added by hand on top of KfCalcVector; in the unit matrix these three
    // elements are 0. w is copied from the input, so the caller gets back the value it passed in.
    r.x += unit.m[12];
    r.y += unit.m[13];
    r.z += unit.m[14];
    r.w = in.w;
    *v = r;
}

void Elevator_InstallTypes()
{
    // Codes 30, 28 and 25 do not overlap with those entered by Door_InstallHooks (21, 26, 29 and
    // 32), so neither function replaces the other's entries.
    ArticleMgr_RegisterType(ARTICLE_TYPE_ESCALATOR01, ArticleCreateOf<CESCALATOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ELEVATOR01, ArticleCreateOf<CELEVATOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_SHUTTER_ST2_LIFT, ArticleCreateOf<CSHUTTER_ST2_LIFT>);
}
