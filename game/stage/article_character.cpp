/*
 * Plays motions on a stage character and turns the travel inside a looping motion into movement of
 * the article. Construction or a message picks the motion and its first frame, Main advances that
 * frame and writes the pose into the matrix shot, and Draw reads the hand node from the same shot
 * to place a held prop. RootMotion overwrites that shot as work space, so Main has to pose after
 * the loop step. Posing is skipped without a model, a motion or a shot.
 */
#include "game/stage/article_character.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/render/env_mgr.h"
#include "game/stage/article_components.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "system/iz_heap.h"

namespace {

constexpr uint32_t HEAP_TAG = 0;
// Message 23 puts the character here.
const float PLACE_X = 4.21f, PLACE_Y = 0.0f, PLACE_Z = -80.0f;
// The prop's grip relative to the hand node.
const float GRIP_X = 0.9318f, GRIP_Y = 0.0f, GRIP_Z = 0.1141f;
// 16-bit turn units, 65536 to a full turn: 0x4000 is a quarter turn, -0x8000 a half turn.
const int GRIP_ROT_X = 0x4000, GRIP_ROT_Y = -0x8000, GRIP_ROT_Z = 0;

const HyModel* modelOf(const HyObject3D* obj) { return obj != nullptr ? obj->GetDrawState().model : nullptr; }

}  // namespace

CArticleCharacter::CArticleCharacter(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_Frame(0.0f),
      m_Model(nullptr),
      m_MatShot(nullptr),
      m_MotionBank(-1),
      m_Motion(nullptr),
      m_Speed(1.0f),
      m_Hold(0),
      m_LoopEnd(0),
      m_HeldProp(0),
      m_LightScene(ARTICLE_LIGHT_SCENE),
      m_AuxObj(nullptr)
{
    KfUnitMatrix(&m_WorldMatrix);
    if (param->param15 != -1 && param->param16 != -1) {
        m_MotionBank = param->param15;
        ChangeMotion(param->param15, param->param16, param->param17);
    }
    // ChangeMotion reaches the model through GetObj, so it can run before Init has cached m_Model.
    // Init leaves the motion, frame and hold flag alone.
    Init();
}

CArticleCharacter::~CArticleCharacter()
{
    if (m_AuxObj != nullptr)
        m_AuxObj->Destroy();
    m_AuxObj = nullptr;
    if (m_MatShot != nullptr)
        IzHeapFree(m_MatShot, HEAP_TAG);
    m_MatShot = nullptr;
}

void CArticleCharacter::Init()
{
    m_Model = GetObj(0);
    // The shot is sized for one model, so a repeated Init has to replace it.
    if (m_MatShot != nullptr)
        IzHeapFree(m_MatShot, HEAP_TAG);
    m_MatShot = nullptr;
    const HyModel* model = modelOf(m_Model);
    if (model != nullptr) {
        m_MatShot = static_cast<HyNnMatrixShot*>(IzHeapAlloc(HyMatrixShotGetSize(model), HEAP_TAG));
        // A failed allocation leaves the pointer null, which Main, RootMotion and Draw test before
        // using the shot.
        if (m_MatShot != nullptr)
            HyInitMatrixShot(m_MatShot, model);
    }
    m_AuxObj = nullptr;
    m_HeldProp = 0;
}

void CArticleCharacter::_setMotion(HyMotion* motion)
{
    m_Motion = motion;
    HyObject3D* obj = GetObj(0);
    if (obj != nullptr)
        obj->SetMotion(motion);
}

void CArticleCharacter::ChangeMotion(int bank, int index, float frame)
{
    _setMotion(ArticleGetMotion(bank, index));
    if (m_Motion != nullptr) {
        // The max frame itself is outside the range: with start 10 and max 50, a request for 49.5
        // is kept, while 50 or 5 gives 10.
        const float start = m_Motion->GetStartMotionFrame();
        m_Frame = (start <= frame && frame < m_Motion->GetMaxMotionFrame()) ? frame : start;
    } else {
        m_Frame = 0.0f;
    }
    // Makes the next unpaused Main show this frame before any time is added to it.
    m_Hold = 1;
}

KfVectorNNGL CArticleCharacter::RootMotion(float f)
{
    KfVectorNNGL root = KfVectorDirection(0.0f, 0.0f, 0.0f);
    const HyModel* model = modelOf(m_Model);
    if (model == nullptr || m_MatShot == nullptr || m_Motion == nullptr ||
        m_MatShot->nodeCount <= ARTICLE_CHARACTER_ROOT_NODE)
        return root;
    HyMatrixShotMakeByMotion(m_MatShot, model, m_Motion, f, nullptr);
    const KfMatrixNNGL& node = m_MatShot->nodeMatrices[ARTICLE_CHARACTER_ROOT_NODE];
    // Elements 12 to 14 are the node's translation in model space; scale and then rotation bring
    // it into the space of m_Position.
    const KfVectorNNGL scaled =
        KfVectorDirection(node.m[12] * m_Scale.x, node.m[13] * m_Scale.y, node.m[14] * m_Scale.z);
    KfMatrixNNGL turn;
    KfUnitMatrix(&turn);
    KfRotateMatrixXYZ(&turn, &turn, m_Rotation.x, m_Rotation.y, m_Rotation.z);
    KfCalcVector(&root, &turn, &scaled);
    // Height is dropped, so repeated loops cannot make the character climb or sink.
    root.y = 0.0f;
    root.w = 0.0f;
    return root;
}

void CArticleCharacter::Main()
{
    // Returning before the hold flag is read lets a held frame survive the pause.
    if (g_CPauseMgr.GetLevel() > 0)
        return;
    if (m_Hold) {
        m_Hold = 0;
    } else if (m_Motion != nullptr) {
        m_Frame += m_Speed * FrameRateMgr_GetScale();
        const float max = m_Motion->GetMaxMotionFrame();
        if (m_Frame >= max) {
            const float start = m_Motion->GetStartMotionFrame();
            // The position takes over the distance the wrap would undo. With start 0, max 60 and
            // frame 60.5, node 1 going from z 0 to z 3 at rotation 0 and scale 1 adds 3 to z, and
            // the frame becomes 0.5. With m_LoopEnd set the end is sampled at 59.
            const KfVectorNNGL to = RootMotion(m_LoopEnd ? max - 1.0f : max);
            const KfVectorNNGL from = RootMotion(start);
            m_Position.x += to.x - from.x;
            m_Position.y += to.y - from.y;
            m_Position.z += to.z - from.z;
            m_Frame = m_Frame - max + start;
        }
    }
    const HyModel* model = modelOf(m_Model);
    if (model != nullptr && m_MatShot != nullptr && m_Motion != nullptr) {
        // Has to follow the RootMotion calls, which leave the shot posed at the start frame.
        HyMatrixShotMakeByMotion(m_MatShot, model, m_Motion, m_Frame, nullptr);
        m_Model->CopyNodeMatrix(m_MatShot->nodeMatrices, m_MatShot->nodeCount);
    }
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    HyObject3DComposeTRS(&m_WorldMatrix, &unit, &m_Position, &m_Rotation, nullptr);
}

void CArticleCharacter::Message(int msg, int arg)
{
    switch (msg) {
    case ARTICLE_MSG_HOLD_PROP:
        m_HeldProp = arg;
        break;
    case ARTICLE_MSG_CHANGE_MOTION:
    case ARTICLE_MSG_CHANGE_MOTION_PLACE:
        if (msg == ARTICLE_MSG_CHANGE_MOTION && m_MotionBank == -1)
            break;
        _setMotion(ArticleGetMotion(m_MotionBank, arg));
        // Same result as asking ChangeMotion for frame 0: start -10 and max 30 give 0, start 5 and
        // max 40 give 5.
        if (m_Motion == nullptr)
            m_Frame = 0.0f;
        else if (m_Motion->GetStartMotionFrame() <= 0.0f && m_Motion->GetMaxMotionFrame() > 0.0f)
            m_Frame = 0.0f;
        else
            m_Frame = m_Motion->GetStartMotionFrame();
        m_Hold = 1;
        if (msg == ARTICLE_MSG_CHANGE_MOTION_PLACE)
            m_Position = KfVectorPoint(PLACE_X, PLACE_Y, PLACE_Z);
        break;
    default:
        break;
    }
}

void CArticleCharacter::Draw(int layer)
{
    DrawCore(m_Model, m_LightScene, layer);
    if (m_HeldProp != 1 && m_HeldProp != 2)
        return;
    // The prop is drawn directly on the environment, not through DrawCore, so the ready flag is
    // tested here too.
    if (!IsReady() || m_MatShot == nullptr || m_MatShot->nodeCount <= ARTICLE_CHARACTER_HAND_NODE)
        return;
    const int entry = m_HeldProp == 1 ? 3 : 1;
    if (CDataManager::GetObject3DNum(ARTICLE_PROP_BANK) <= entry)
        return;
    HyObject3D* prop = DataMgr_GetObject3D(ARTICLE_PROP_BANK, entry);
    if (prop == nullptr)
        return;
    // The same choice of layer as DrawCore: the old scene's layer during a
    // cross-fade, the current environment for a negative layer, none past 24.
    const int chosen = m_NewScene ? layer : ARTICLE_LAYER_OLD;
    HyEnv* env = nullptr;
    if (chosen < 0)
        env = _hy_env_current;
    else if (chosen < ARTICLE_LAYER_NUM && g_EnvMgr != nullptr)
        env = g_EnvMgr->SetEnv(chosen);
    if (env == nullptr)
        return;
    KfMatrixNNGL unit, placed, m;
    KfUnitMatrix(&unit);
    // Composed afresh from the current position, so a message 23 received since the last Main
    // already moves the prop.
    HyObject3DComposeTRS(&placed, &unit, &m_Position, &m_Rotation, nullptr);
    // Node first, then placement; the grip offset and turn that follow are therefore measured in
    // the hand's own axes.
    KfMulMatrix4x3(&m, &m_MatShot->nodeMatrices[ARTICLE_CHARACTER_HAND_NODE], &placed);
    const KfVectorNNGL grip = KfVectorPoint(GRIP_X, GRIP_Y, GRIP_Z);
    KfTranslateMatrix(&m, &m, &grip);
    KfRotateMatrixXYZ(&m, &m, GRIP_ROT_X, GRIP_ROT_Y, GRIP_ROT_Z);
    env->SetCurrentMatrix(&m);
    prop->Draw();
}
