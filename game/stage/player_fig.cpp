/*
 * Draws character figures as stage scenery. CPLAYER00 does its whole step in Draw: it advances the
 * motion frame, poses the model, draws it with its reflections, then places the held objects that
 * are due, reading the hand from the pose just set. Its motion and its held objects both follow
 * from m_ParamA and m_Selector, so the motion table and the held-object tables must agree about
 * kinds. CCPLAYER00 leaves stepping to the character article and only decides the light scene and
 * the layers to draw into.
 */
#include "game/stage/player_fig.h"

#include "game/app/data_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

const int kKindFirstSet = 18, kKindSecondSet = 19, kKindFirstSetObjects = 20;
// Motion entries of bank 241 by kind (18, 19) and selector (1, other).
const int kMotionEntry[2][2] = {{17, 18}, {15, 16}};

const int kHand = ARTICLE_CHARACTER_HAND_NODE;
const int kGrip[3] = {0x4000, -0x8000, 0};

// Kinds 18 and 20.
const PlayerFigHeld kFirstSetSel1[] = {
    {PLAYER_FIG_WEAPON_BANK, 1, kHand, {0.9329f, -0.2295f, 0.1811f}, {16494, -1235, -29192}, 1505.0f}};
const PlayerFigHeld kFirstSetOther[] = {
    {PLAYER_FIG_WEAPON_BANK, 3, kHand, {0.9318f, 0.0f, 0.1141f}, {kGrip[0], kGrip[1], kGrip[2]}, 0.0f}};
// Kind 19.
const PlayerFigHeld kSecondSetSel1[] = {
    {PLAYER_FIG_WEAPON_BANK, 3, kHand, {0.9224f, 0.0f, 0.1198f}, {kGrip[0], kGrip[1], kGrip[2]}, 800.0f},
    {PLAYER_FIG_GEAR_BANK, 1, 33, {0, 0, 0}, {0, 0, 0}, 0.0f}};
const PlayerFigHeld kSecondSetOther[] = {
    {PLAYER_FIG_WEAPON_BANK, 3, kHand, {0.9224f, 0.0f, 0.1198f}, {kGrip[0], kGrip[1], kGrip[2]}, 0.0f},
    {PLAYER_FIG_GEAR_BANK, 1, 33, {0, 0, 0}, {0, 0, 0}, 0.0f}};

}  // namespace

// --- CPLAYER00 ---

CPLAYER00::CPLAYER00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot), m_Selector(param->param3)
{
    m_Frame = ArticleCharaRecordFrame(param);
    // Kind 20 does not come in here: it keeps the motion it already has and the frame taken from
    // the record, although HeldObjects gives it the objects of kind 18.
    if (m_ParamA == kKindFirstSet || m_ParamA == kKindSecondSet) {
        const bool first = m_Selector == PLAYER_FIG_SELECTOR_FIRST;
        // Kind 19 with selector 1 reads row 1, column 0, which is entry 15; kind 18 with any other
        // selector reads entry 18.
        m_Motion = ArticleGetMotion(PLAYER_FIG_MOTION_BANK, kMotionEntry[m_ParamA - kKindFirstSet][first ? 0 : 1]);
        if (m_Obj != nullptr)
            m_Obj->SetMotion(m_Motion);
        // Without the intro bank the figure stands still and holds nothing.
        if (m_Motion == nullptr)
            m_Frame = 0.0f;
        else
            m_Frame = first ? m_Motion->GetStartMotionFrame() : float(PLAYER_FIG_OTHER_START);
    }
}

// The arrays are static, so the caller must not free them. The returned counts are written out by
// hand and must follow the table lengths when rows are added or removed.
int CPLAYER00::HeldObjects(const PlayerFigHeld** out) const
{
    const bool first = m_Selector == PLAYER_FIG_SELECTOR_FIRST;
    if (m_ParamA == kKindFirstSet || m_ParamA == kKindFirstSetObjects) {
        *out = first ? kFirstSetSel1 : kFirstSetOther;
        return 1;
    }
    if (m_ParamA == kKindSecondSet) {
        *out = first ? kSecondSetSel1 : kSecondSetOther;
        return 2;
    }
    *out = nullptr;
    return 0;
}

int CPLAYER00::DrawHeld(const PlayerFigHeld& held)
{
    // The limit counts from the motion's start: with a start frame of 10, an object with from 800
    // is first drawn at frame 810, and goes away once the loop takes the frame back below that.
    if (m_Motion == nullptr || m_Obj == nullptr || m_Frame < m_Motion->GetStartMotionFrame() + held.from)
        return 0;
    if (CDataManager::GetObject3DNum(held.bank) <= held.object)
        return 0;
    HyObject3D* object = DataMgr_GetObject3D(held.bank, held.object);
    KfMatrixNNGL node;
    // The node matrix is used only when GetNodeMatrix reports success, so an object whose node is
    // missing is left out instead of being drawn at an undefined place.
    if (object == nullptr || !m_Obj->GetNodeMatrix(&node, held.node) || g_EnvMgr == nullptr)
        return 0;
    HyEnv* env = g_EnvMgr->SetEnv(GetDrawLayer());
    if (env == nullptr)
        return 0;
    KfMatrixNNGL placed, m;
    MakeMatrix(&placed);
    // The article's placement goes in front of the node matrix. Offset and turn come after it, so
    // they are measured in the hand's own axes and follow the hand as it moves.
    nnMultiplyMatrix(&m, &placed, &node);
    const KfVectorNNGL offset = KfVectorPoint(held.offset[0], held.offset[1], held.offset[2]);
    KfTranslateMatrix(&m, &m, &offset);
    KfRotateMatrixXYZ(&m, &m, held.turn[0], held.turn[1], held.turn[2]);
    env->SetCurrentMatrix(&m);
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(PLAYER_FIG_LIGHT_SCENE);
    object->Draw();
    return 1;
}

void CPLAYER00::Draw()
{
    // Main is empty, so this is the only place where the frame advances. While paused the pose
    // stays as it is, but the drawing below still runs.
    if (!ArticleCharaPaused() && m_Motion != nullptr) {
        ArticleCharaLoopFrame(m_Motion, &m_Frame);
        if (m_Obj != nullptr)
            m_Obj->SetFrameMotion(m_Frame);
    }
    CArticleBase::Draw();
    ArticleCharaDrawReflections(this, m_Obj, PLAYER_FIG_LIGHT_SCENE, PLAYER_FIG_REFLECT_FLAG);
    if (m_Motion == nullptr)
        return;
    const PlayerFigHeld* held = nullptr;
    // DrawHeld draws only on the article's own draw layer, so the held objects do not appear in
    // the reflections.
    const int n = HeldObjects(&held);
    for (int i = 0; i < n; i++)
        DrawHeld(held[i]);
}

// --- CCPLAYER00 ---

CCPLAYER00::CCPLAYER00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleCharacter(parent, param, slot), m_Kind(param->param2)
{
    m_LoopEnd = 0;
    m_LightScene = (m_Kind >= 1 && m_Kind <= 4) ? int(PLAYER_FIG_LIGHT_SCENE) : int(ZOMBIE_LIGHT_SCENE);
}

void CCPLAYER00::Main()
{
    if (!ArticleCharaPaused())
        CArticleCharacter::Main();
}

void CCPLAYER00::Draw()
{
    // A negative layer means that the figure is not drawn for this plane.
    for (int n = 0; n < ARTICLE_REFLECT_PLANES; n++) {
        const int layer = ArticleCharaReflectLayer(n, PLAYER_FIG_REFLECT_FLAG);
        if (layer >= 0)
            CArticleCharacter::Draw(layer);
    }
    if (m_Kind != 5 && m_Kind != 6)
        CArticleCharacter::Draw(ARTICLE_LAYER_NEW);
}
