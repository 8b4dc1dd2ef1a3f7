/*
 * Poses, steps and draws a character together with fourteen cloth and pendulum pieces hung on
 * nodes of its model. Main pre-calculates the pieces from the old pose and then lets the base
 * class run the character; Draw takes fresh attach matrices, then steps and draws the pieces after
 * the body. The simulation therefore advances in Draw, once per unpaused call. One piece index
 * picks the node and, split at CBOSS00_CLOTHS, the array that holds the piece.
 */
#include "game/stage/cboss00.h"

#include <new>

#include "game/render/env_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/zombie_art.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_shot.h"
#include "model/Math/Math/nnmath.h"

// Indexed by piece, so the order must match the order of construction below: piece 6, the first
// chain, hangs on node 137, and the pendulums 12 and 13 hang on nodes 127 and 128.
const int CCBOSS00::msc_NodeNum[CBOSS00_PIECES] = {160, 161, 162, 163, 125, 126, 137,
                                                   57,  85,  31,  19,  11,  127, 128};

CCBOSS00::CCBOSS00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleCharacter(parent, param, slot), m_ClothStarted(0), m_pCloth{}, m_pPierce{}, m_Variant(param->param2)
{
    m_LightScene = CBOSS00_LIGHT_SCENE;
    m_LoopEnd = 1;
    if (m_Variant != CBOSS00_VARIANT_CLOTH)
        return;
    int i = 0;
    m_pCloth[i++] = new (std::nothrow) CCloth_L00();
    m_pCloth[i++] = new (std::nothrow) CCloth_L01();
    m_pCloth[i++] = new (std::nothrow) CCloth_S00();
    m_pCloth[i++] = new (std::nothrow) CCloth_S00();
    m_pCloth[i++] = new (std::nothrow) CCloth_Head00();
    m_pCloth[i++] = new (std::nothrow) CCloth_Head01();
    // i is 6 here, so the chains fill slots 6 to 11. A failed allocation leaves a null slot, which
    // the piece helpers skip.
    while (i < CBOSS00_CLOTHS)
        m_pCloth[i++] = new (std::nothrow) CCloth_Chain00();
    for (CCloth_Pierce00*& p : m_pPierce)
        p = new (std::nothrow) CCloth_Pierce00();
}

CCBOSS00::~CCBOSS00()
{
    for (CClothPiece*& c : m_pCloth) {
        delete c;
        c = nullptr;
    }
    for (CCloth_Pierce00*& p : m_pPierce) {
        delete p;
        p = nullptr;
    }
}

void CCBOSS00::AttachMatrix(int piece, KfMatrixNNGL* out) const
{
    KfUnitMatrix(out);
    KfTranslateMatrix(out, out, &m_Position);
    KfRotateMatrixXYZ(out, out, m_Rotation.x, m_Rotation.y, m_Rotation.z);
    const int node = msc_NodeNum[piece];
    // Without a usable node matrix the piece falls back to the article's own position and
    // rotation.
    if (m_MatShot != nullptr && m_MatShot->nodeMatrices != nullptr && node < m_MatShot->nodeCount)
        nnMultiplyMatrix(out, out, &m_MatShot->nodeMatrices[node]);
}

void CCBOSS00::PreCalcPiece(int i, const KfMatrixNNGL* m)
{
    if (i < CBOSS00_CLOTHS) {
        if (m_pCloth[i] != nullptr)
            m_pCloth[i]->PreCalc(m);
    } else if (m_pPierce[i - CBOSS00_CLOTHS] != nullptr) {
        m_pPierce[i - CBOSS00_CLOTHS]->PreCalc(m);
    }
}

void CCBOSS00::StepPiece(int i, const KfMatrixNNGL* m)
{
    if (i < CBOSS00_CLOTHS) {
        if (m_pCloth[i] != nullptr)
            m_pCloth[i]->Calc(m);
        return;
    }
    // Pieces 12 and 13 map to pendulums 0 and 1. Their step goes straight to the swing object,
    // which needs its own null test.
    CCloth_Pierce00* p = m_pPierce[i - CBOSS00_CLOTHS];
    if (p != nullptr && p->m_pSwing != nullptr)
        p->m_pSwing->Calc(m);
}

void CCBOSS00::DrawPiece(int i, const KfMatrixNNGL* m)
{
    if (i < CBOSS00_CLOTHS) {
        if (m_pCloth[i] != nullptr)
            m_pCloth[i]->Draw(m, CBOSS00_BODY_LAYER);
    } else if (m_pPierce[i - CBOSS00_CLOTHS] != nullptr) {
        m_pPierce[i - CBOSS00_CLOTHS]->Draw(m, CBOSS00_BODY_LAYER);
    }
}

void CCBOSS00::Main()
{
    if (ArticleCharaPaused())
        return;
    if (m_Variant == CBOSS00_VARIANT_CLOTH) {
        // This must stay ahead of the base Main: afterwards the matrices would already hold the
        // new pose that Draw steps with.
        for (int i = 0; i < CBOSS00_PIECES; i++) {
            KfMatrixNNGL m;
            AttachMatrix(i, &m);
            PreCalcPiece(i, &m);
        }
    }
    CArticleCharacter::Main();
}

void CCBOSS00::Draw()
{
    for (int n = 0; n < ARTICLE_REFLECT_PLANES; n++) {
        int layer = -1;
        if (pReflectMgr != nullptr && pReflectMgr->IsReflect(n, &layer, nullptr, nullptr))
            CArticleCharacter::Draw(layer);
    }
    for (int n = 0; n < SHADOW_WORK_NUM; n++) {
        if (pShadowMgr == nullptr || !pShadowMgr->work[n].enabled || g_EnvMgr == nullptr)
            continue;
        HyEnv* env = g_EnvMgr->GetEnv(ARTICLE_SHADOW_LAYER_FIRST + n);
        if (env == nullptr)
            continue;
        // The bit is on for this layer's draw and is cleared in the same environment afterwards,
        // so later draws there do not inherit it.
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control |= ARTICLE_SHADOW_MAP_BIT;
        CArticleCharacter::Draw(ARTICLE_SHADOW_LAYER_FIRST + n);
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control &= ~ARTICLE_SHADOW_MAP_BIT;
    }
    // Kept in a local so that the cast state is set and masked off on the same environment, even
    // if the body's draw selects another.
    HyEnv* current = _hy_env_current;
    if (current != nullptr)
        ShadowMgr_SetShadowCast(current);
    CArticleCharacter::Draw(CBOSS00_BODY_LAYER);
    if (current != nullptr && pShadowMgr != nullptr) {
        current->_stackAttribute();
        current->GetCurrentAttribute()->m_control &= ARTICLE_SHADOW_CAST_CLEAR_MASK;
    }
    if (m_Variant != CBOSS00_VARIANT_CLOTH)
        return;
    KfMatrixNNGL m[CBOSS00_PIECES];
    for (int i = 0; i < CBOSS00_PIECES; i++)
        AttachMatrix(i, &m[i]);
    // All pieces are prepared at the current pose before the first of them is stepped.
    if (!m_ClothStarted) {
        for (int i = 0; i < CBOSS00_PIECES; i++)
            PreCalcPiece(i, &m[i]);
        m_ClothStarted = 1;
    }
    const bool paused = ArticleCharaPaused();
    for (int i = 0; i < CBOSS00_PIECES; i++) {
        if (!paused)
            StepPiece(i, &m[i]);
        DrawPiece(i, &m[i]);
    }
}
