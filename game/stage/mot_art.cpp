/*
 * Runs animated scenery from Draw alone: Main is empty in the three classes, so a frame step or
 * model change happens only when the object is drawn. Constructors take the start frame from the
 * creation record, and Message merely sets a flag that the next Draw reads. The background object
 * also compares its current model with the ambient light on each draw and replaces it before
 * drawing.
 */
#include "game/stage/mot_art.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

namespace {

// Word offsets of an object-group sub-entry past the crowd's.
const int kGroupBankWord = 13, kGroupEntryWord = 14, kGroupFrameWord = 15;

bool holdsLastFrame(int kind) { return kind == ARTICLE_KIND_HOLD_A || kind == ARTICLE_KIND_HOLD_B; }

}  // namespace

// --- CMOT00 ---

CMOT00::CMOT00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot), m_Stopped(0)
{
    m_Frame = ArticleCharaRecordFrame(param);
    if (m_ParamA != MOT_KIND_FROZEN)
        return;
    if (m_Motion != nullptr) {
        m_Frame = m_Motion->GetStartMotionFrame();
        if (m_Obj != nullptr)
            m_Obj->SetFrameMotion(m_Frame);
    }
    // Set even when there is no motion; the other kinds have returned above, so their flag stays
    // 0.
    m_Stopped = 1;
}

void CMOT00::Draw()
{
    ArticleCharaEnemyLodBias(1);
    // Freezing needs both the kind and the flag, so a released object of kind 52 runs on from its
    // start pose and then loops.
    const bool frozen = m_ParamA == MOT_KIND_FROZEN && m_Stopped;
    if (!ArticleCharaPaused() && !frozen && m_Motion != nullptr) {
        m_Frame += FrameRateMgr_GetScale();
        const float max = m_Motion->GetMaxMotionFrame();
        // With a max of 60, a frame of 60.5 becomes 59 for the holding kinds, which step and clamp
        // again on later draws; other kinds go back to the start frame and lose the extra 0.5.
        if (m_Frame >= max)
            m_Frame = holdsLastFrame(m_ParamA) ? max - 1.0f : m_Motion->GetStartMotionFrame();
        if (m_Obj != nullptr)
            m_Obj->SetFrameMotion(m_Frame);
    }
    CArticleBase::Draw();
    ArticleCharaEnemyLodBias(0);
}

void CMOT00::Message(int msg, int)
{
    if (msg == MOT_MSG_RELEASE)
        m_Stopped = 0;
}

// --- CMOT00_M ---

CMOT00_M::CMOT00_M(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot)
{
    m_Frame = ArticleCharaRecordFrame(param);
    // The callback fills parallel arrays, so index i must mean the same copy in kind, motion and
    // frame.
    m_Copies.Read(param, ARTICLE_MULTI_ENTRY_WORDS_GROUP, true, [this](int i, const int32_t* e) {
        m_Copies.m_Kind[i] = e[2];
        m_Copies.m_Motion[i] = ArticleGetMotion(e[kGroupBankWord], e[kGroupEntryWord]);
        m_Copies.m_Frame[i] = float(e[kGroupFrameWord]);
    });
}

void CMOT00_M::Draw() { ArticleCharaDrawInPlaceCopies(this, &m_Copies); }

// --- CMOTBG0001 ---

namespace {

struct DayNight {
    int day, night;
};
// Bank 246's day entries and their night versions.
const DayNight kDayNight[] = {{0, 3}, {5, 7}, {6, 8}};

}  // namespace

CMOTBG0001::CMOTBG0001(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleMotion(parent, param, slot), m_SwapRequest(0)
{
    m_Frame = ArticleCharaRecordFrame(param);
}

bool CMOTBG0001::IsDark()
{
    if (pLightMgr == nullptr)
        return false;
    float r = 1.0f, g = 1.0f, b = 1.0f;
    pLightMgr->GetGlobalAmbient(MOTBG_AMBIENT_SCENE, &r, &g, &b);
    return r < MOTBG_DARK_LEVEL && g < MOTBG_DARK_LEVEL && b < MOTBG_DARK_LEVEL;
}

void CMOTBG0001::SwapModel(int entry)
{
    // Entry 8 needs a bank of at least nine objects; a shorter bank leaves both index and object
    // unchanged.
    if (CDataManager::GetObject3DNum(m_ModelBank) <= entry)
        return;
    m_ModelIndex = entry;
    if (m_Obj != nullptr)
        m_Obj->Destroy();
    m_Obj = CDataManager::DuplicateObject3D(m_ModelBank, entry);
    if (m_Obj != nullptr)
        m_Obj->SetMotion(nullptr);
}

void CMOTBG0001::Draw()
{
    const bool dark = IsDark();
    if (m_SwapRequest) {
        m_SwapRequest = 0;
        SwapModel(dark ? MOTBG_DARK_ENTRY : MOTBG_BRIGHT_ENTRY);
    }
    if (m_ModelBank == MOTBG_BANK) {
        // The break matters: one swap settles the draw, and going on would test the new index
        // against later pairs.
        for (const DayNight& p : kDayNight) {
            if (dark && m_ModelIndex == p.day) {
                SwapModel(p.night);
                break;
            }
            if (!dark && m_ModelIndex == p.night) {
                SwapModel(p.day);
                break;
            }
        }
    }
    DrawCore(m_Obj, MOTBG_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    ArticleCharaDrawReflections(this, m_Obj, MOTBG_LIGHT_SCENE, MOTBG_REFLECT_FLAG);
}

void CMOTBG0001::Message(int, int) { m_SwapRequest = 1; }
