/*
 * Drives doors from stage messages and gives them collision that follows their leaves. Both
 * animated doors keep one frame counter: a message starts it, a step advances it by the frame rate
 * scale unless paused, and it is clamped to one below the motion's end. The motion door steps in
 * Main and poses in Pre, while the morph door steps and poses in Draw. Each Pre adds quads placed
 * by the model's node matrices, so the collision depends on the pose set last.
 */
#include "game/stage/motdoor.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/door01.h"
#include "game/stage/st1ctr01.h"
#include "game/stage/trigdoor01.h"
#include "graphics/hy_morph.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

// The motion of a door kind by the state given: bank and entry, or bank -1.
struct SMotDoorMotion {
    int kind;
    int bank;
    int entryOpen;   // when the state given is 2
    int entryOther;  // any other state
    bool quads;
};

// Only kinds 26 and 27 have two different entries: kind 26 takes 82 in the open state and 87 in
// any other.
const SMotDoorMotion kMotDoorTable[] = {
    {21, 239, 81, 81, true},   {22, 239, 85, 85, true},   {23, 239, 86, 86, true},
    {24, 245, 15, 15, false},  {25, 245, 16, 16, false},  {26, 239, 82, 87, false},
    {27, 239, 83, 88, false},
};

const SMotDoorMotion* motDoorRow(int kind)
{
    for (const SMotDoorMotion& row : kMotDoorTable) {
        if (row.kind == kind)
            return &row;
    }
    return nullptr;
}

// Entry of a loaded bank of the wanted kind, else null.
void* dataOfKind(int bank, int entry, int kind)
{
    if (entry < 0 || entry >= CDataManager::GetDataNum(bank))
        return nullptr;
    return DataMgr_GetDataOfKind(bank, entry, kind);
}

// Carries a quad from node space through the node matrix and then the article matrix, so it moves
// with the leaf.
void addQuad(const KfMatrixNNGL& article, HyObject3D* obj, int node, const IzVectorXYZ (&c)[4], int material,
             bool quarterTurn)
{
    KfMatrixNNGL nodeM;
    // Without an object the node matrix stays identity and the quad sits directly in the article's
    // space.
    KfUnitMatrix(&nodeM);
    if (obj != nullptr)
        obj->GetNodeMatrix(&nodeM, node);
    KfMatrixNNGL m;
    KfMulMatrix4x3(&m, &nodeM, &article);
    if (quarterTurn)
        KfRotateMatrixY(&m, &m, MOTDOOR_QUAD2_TURN);
    // The call gets a local copy, so the shared corner tables cannot be changed through it.
    IzVectorXYZ corners[4] = {c[0], c[1], c[2], c[3]};
    QuadCollisionAdd(&m, corners, eMATBG(material), nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------
// CMOTDOOR00

CMOTDOOR00::CMOTDOOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot), m_Playing(0)
{
    // This value lasts only when no motion is found; otherwise the motion's start frame replaces
    // it below.
    m_Frame = param->param17 > 0 ? float(param->param17) : 0.0f;
    SetDoorMoveMotion(m_ParamA, m_ParamB);
    if (m_Motion != nullptr)
        m_Frame = m_Motion->GetStartMotionFrame();
}

void CMOTDOOR00::SetDoorMoveMotion(int kind, int state)
{
    const SMotDoorMotion* row = motDoorRow(kind);
    if (row == nullptr) {
        m_Motion = nullptr;
        return;
    }
    // The state passed in is the one the door is leaving, so closing an open door of kind 26 plays
    // entry 82 and opening a closed one plays 87.
    m_Motion = ArticleGetMotion(row->bank, state == DOOR_STATE_OPEN ? row->entryOpen : row->entryOther);
    HyObject3D* obj = GetObj(0);
    if (obj != nullptr)
        obj->SetMotion(m_Motion);
    if (m_Motion != nullptr)
        m_Frame = m_Motion->GetStartMotionFrame();
}

void CMOTDOOR00::Message(int msg, int)
{
    const int state = m_ParamB;
    switch (msg) {
    case 1:
        // Runs the motion without touching the door state, so reaching the end changes the state
        // only if the door was already opening or closing.
        m_Playing = 1;
        break;
    case 2:
        // A door that is still closing is accepted too; its motion restarts from the start frame
        // instead of reversing from where it stands.
        if (state == DOOR_STATE_CLOSED || state == DOOR_STATE_CLOSING) {
            m_Playing = 1;
            SetDoorMoveMotion(m_ParamA, state);
            m_ParamB = DOOR_STATE_OPENING;
        }
        break;
    case 3:
        if (state == DOOR_STATE_OPEN || state == DOOR_STATE_OPENING) {
            m_Playing = 1;
            SetDoorMoveMotion(m_ParamA, state);
            m_ParamB = DOOR_STATE_CLOSING;
        }
        break;
    default:
        break;
    }
}

void CMOTDOOR00::Main()
{
    if (paused() || m_Motion == nullptr)
        return;
    // m_Playing is a factor of 0 or 1, so a door not yet started keeps its frame.
    m_Frame += float(m_Playing) * FrameRateMgr_GetScale();
    const float max = m_Motion->GetMaxMotionFrame();
    // With a max of 60 the frame rests at 59. m_Playing stays set, so later calls step and clamp
    // again, which is harmless to the state because it has already left opening or closing.
    if (m_Frame >= max) {
        m_Frame = max - 1.0f;
        if (m_ParamB == DOOR_STATE_OPENING)
            m_ParamB = DOOR_STATE_OPEN;
        else if (m_ParamB == DOOR_STATE_CLOSING)
            m_ParamB = DOOR_STATE_CLOSED;
    }
}

void CMOTDOOR00::Pre()
{
    // The pose has to come before the quads, since addQuad reads the node matrices it produces.
    HyObject3D* obj = GetObj(0);
    if (obj != nullptr)
        obj->SetFrameMotion(m_Frame);
    // A kind missing from the table still gets quads; only rows marked false return here.
    const SMotDoorMotion* row = motDoorRow(m_ParamA);
    if (row != nullptr && !row->quads)
        return;
    static const IzVectorXYZ quad1[4] = {{-12, 30, 0.6f}, {-12, 0, 0.6f}, {1, 30, 0.6f}, {1, 0, 0.6f}};
    static const IzVectorXYZ quad2[4] = {{-1, 30, 0.6f}, {-1, 0, 0.6f}, {12, 30, 0.6f}, {12, 0, 0.6f}};
    KfMatrixNNGL article;
    MakeMatrix(&article);
    addQuad(article, obj, 1, quad1, MOTDOOR_MATERIAL, false);
    addQuad(article, obj, 2, quad2, MOTDOOR_MATERIAL, true);
}

void CMOTDOOR00::Draw()
{
    DrawCore(m_Obj, MOTDOOR_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    if (pReflectMgr == nullptr)
        return;
    // The door is drawn once more into the layer of each active reflection plane whose mask
    // contains the door flag.
    for (int plane = 0; plane < MOTDOOR_REFLECT_PLANES; plane++) {
        int layer = 0, mask = 0;
        if (pReflectMgr->IsReflect(plane, &layer, &mask, nullptr) && (mask & MOTDOOR_REFLECT_FLAG) != 0)
            DrawCore(m_Obj, MOTDOOR_LIGHT_SCENE, layer);
    }
}

// ---------------------------------------------------------------------------
// CMMTDOOR00

CMMTDOOR00::CMMTDOOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_MorphMotion(nullptr),
      m_MorphTarget(nullptr),
      m_Motion(nullptr),
      m_Frame(0.0f),
      m_Speed(0.0f),
      m_SoundFlags(0),
      m_Kind(param->param2)
{
    // Other kinds keep null motions, so they are drawn but never step, and Pre adds no quads for
    // them.
    if (m_Kind != MMTDOOR_KIND_A && m_Kind != MMTDOOR_KIND_F)
        return;
    const int bank = m_Kind == MMTDOOR_KIND_A ? MMTDOOR_BANK_A : MMTDOOR_BANK_F;
    m_MorphMotion = static_cast<HyMorphMotion*>(dataOfKind(bank, MMTDOOR_ENTRY_MORPH, DATA_KIND_HMMT));
    m_MorphTarget = static_cast<HyMorphTarget*>(dataOfKind(bank, MMTDOOR_ENTRY_TARGET, DATA_KIND_HMRT));
    m_Motion = ArticleGetMotion(bank, MMTDOOR_ENTRY_MOTION);
    HyObject3D* obj = GetObj(0);
    if (obj != nullptr) {
        obj->SetMotion(m_Motion);
        // A morph motion needs the model it is bound to.
        if (m_MorphMotion != nullptr && obj->GetDrawState().model != nullptr)
            obj->SetMorphMotion(m_MorphMotion);
    }
    if (m_MorphMotion != nullptr && m_MorphTarget != nullptr)
        m_MorphMotion->SetTarget(m_MorphTarget);
    // Kind 2 is posed at once at its start frame, while kind 1 begins at frame 0 and is first
    // posed by Draw.
    if (m_Kind == MMTDOOR_KIND_F) {
        m_Frame = MMTDOOR_START_F;
        if (obj != nullptr) {
            obj->SetFrameMorphMotion(MMTDOOR_START_F);
            if (m_Motion != nullptr)
                obj->SetFrameMotion(MMTDOOR_START_F);
        }
    }
}

// The message number is ignored and only the sign of arg counts. A negative arg leaves the speed
// alone, so a kind 2 door that was never started stands still at the frame it jumped to.
void CMMTDOOR00::Message(int, int arg)
{
    if (arg >= 0)
        m_Speed = 1.0f;
    else if (m_Kind == MMTDOOR_KIND_F)
        m_Frame = MMTDOOR_JUMP_F;
}

void CMMTDOOR00::Main()
{
    if (m_Kind != MMTDOOR_KIND_A)
        return;
    // Each sound has its own bit, set when played and not cleared here, so it is heard once per
    // door. Testing for a frame past the mark, not equal to it, still catches marks that a large
    // step jumps over.
    for (int i = 0; i < 3; i++) {
        const int bit = 1 << i;
        if ((m_SoundFlags & bit) == 0 && m_Frame > MMTDOOR_SOUND_FRAME[i]) {
            m_SoundFlags |= bit;
            SoundMgr_SePlay(MMTDOOR_SE, 1.0f);
        }
    }
}

void CMMTDOOR00::Draw()
{
    HyObject3D* obj = GetObj(0);
    if (!paused() && m_MorphMotion != nullptr) {
        // At a scale of 1, kind 1 advances 1 frame per draw and kind 2 advances 1 + 1/5 = 1.2.
        // Before the start message the speed is 0, so the step is 0 as well.
        const float step = m_Speed * FrameRateMgr_GetScale();
        m_Frame += step;
        if (m_Kind == MMTDOOR_KIND_F)
            m_Frame += step / 5.0f;
        // The end comes from the object's morph motion, so the clamp and both poses need an
        // object; the plain motion gets the same frame to stay in step.
        if (obj != nullptr) {
            const float max = obj->GetFrameMorphMotionMax();
            if (m_Frame >= max)
                m_Frame = max - 1.0f;
            obj->SetFrameMorphMotion(m_Frame);
            if (m_Motion != nullptr)
                obj->SetFrameMotion(m_Frame);
        }
    }
    DrawCore(m_Obj, MOTDOOR_LIGHT_SCENE, ARTICLE_LAYER_NEW);
}

void CMMTDOOR00::Pre()
{
    KfMatrixNNGL article;
    MakeMatrix(&article);
    HyObject3D* obj = GetObj(0);
    // Nothing is posed here, so the quads use the node matrices as the last pose left them. Kind 1
    // has one quad per leaf, on nodes 1 and 2; kind 2 has a single panel, 24 wide and 29 high,
    // centred on node 1.
    if (m_Kind == MMTDOOR_KIND_A) {
        static const IzVectorXYZ a[4] = {{0, 30, 0}, {0, -0.1f, 0}, {12, 30, 0}, {12, -0.1f, 0}};
        static const IzVectorXYZ b[4] = {{-12, 30, 0}, {-12, -0.1f, 0}, {0.1f, 30, 0}, {0.1f, -0.1f, 0}};
        addQuad(article, obj, 1, a, MMTDOOR_MATERIAL, false);
        addQuad(article, obj, 2, b, MMTDOOR_MATERIAL, false);
    } else if (m_Kind == MMTDOOR_KIND_F) {
        static const IzVectorXYZ q[4] = {{-12, 14.5f, 0}, {-12, -14.5f, 0}, {12, 14.5f, 0}, {12, -14.5f, 0}};
        addQuad(article, obj, 1, q, MMTDOOR_MATERIAL, false);
    }
}

void DoorMore_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_DOOR00, ArticleCreateOf<CDOOR00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MOTDOOR00, ArticleCreateOf<CMOTDOOR00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MMTDOOR00, ArticleCreateOf<CMMTDOOR00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRIGDOOR01, ArticleCreateOf<CTRIGDOOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ST1CTR01, ArticleCreateOf<CST1CTR01>);
}
