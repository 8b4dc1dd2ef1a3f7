/*
 * Implements five stage articles that turn shots or script messages into motions, effects, model
 * changes and messages to other articles. Message stores a request or starts an effect, Main
 * advances angles, motions and trunks, Draw shows the result, and Post finishes the trunks' frame.
 * The two trigger classes hold their effects in trunk places, release them in both Kill and the
 * destructor, and stand still while paused; the handle and the lever do not test the pause.
 * TrigObj_InstallHooks ties the classes to their type codes, together with several articles
 * defined elsewhere.
 */
#include "game/stage/trigobj01.h"

#include "game/app/data_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/branch00.h"
#include "game/stage/container_st2branch.h"
#include "game/stage/crane01.h"
#include "game/stage/put01.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_parts.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return StageObj_Paused(); }
void lightScene(int scene) { StageObj_LightScene(scene); }
HyEnv* setEnv(int layer) { return StageObj_SetEnv(layer); }
void unitCurrent(HyEnv* env) { StageObj_UnitCurrent(env); }

// Both package getters give null without an article manager, so their users must accept a null
// package.
CAvpVizovezo* stagePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr; }
CAvpVizovezo* basePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_BaseVodozuvi : nullptr; }

// Unit, translated by the position, rotated in X, Y, Z order.
void placeMatrix(const CArticleBase* a, KfMatrixNNGL* m)
{
    KfUnitMatrix(m);
    HyObject3DComposeTRS(m, m, &a->m_Position, &a->m_Rotation, nullptr);
}

// Gives the trunk its coordinate object (when one is set) and matrix, and
// advances it by the frame-time scale.
void advanceTrunk(AckTrunk* trunk, SpkSpangleBase* coordinate, const KfMatrixNNGL* m)
{
    // A null trunk is accepted, so callers can pass an empty trunk place directly.
    if (trunk == nullptr)
        return;
    if (coordinate != nullptr)
        trunk->SetCoordinateObject(coordinate);
    // The cast relies on both matrix types having the same memory layout. The matrix is copied
    // before ServerExec so that the step uses this frame's placement.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(m));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

}  // namespace

void TrigObj_SetBranchKey(int key)
{
    if (pEvtMgr == nullptr)
        return;
    SEvtContext* ctx = pEvtMgr->run != nullptr ? pEvtMgr->run : &pEvtMgr->main;
    ctx->vars[BRANCH_KEY_VAR] = key;
}

int TrigObj_MotionEnded(const CIArticle_Motion& m, int ch)
{
    // A missing channel or motion counts as not ended. A caller for which an empty slot means
    // finished has to test that itself, as CLEVER01::Main does.
    if (ch < 0 || ch >= m.m_Num || m.m_Motion[ch] == nullptr)
        return 0;
    return m.m_Frame[ch] >= m.m_Motion[ch]->GetMaxMotionFrame() ? 1 : 0;
}

// ---------------------------------------------------------------------------
// CTRIGOBJ01

int CTRIGOBJ01::HitPointsOf(int variant)
{
    // Firing needs the count to drop below zero, so it takes one shot more than the value given
    // here: 5 points fire on the sixth shot, 10 on the eleventh and 1 on the second.
    if (variant == TRIGOBJ_VARIANT_HP5)
        return 5;
    if (variant == TRIGOBJ_VARIANT_EFFECT)
        return 10;
    return 1;
}

CTRIGOBJ01::CTRIGOBJ01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, TRIGOBJ_HIT_KIND, nullptr),
      m_HitPoints(HitPointsOf(param->param2)),
      m_HitsEnabled(0),
      m_Variant(param->param2),
      m_MotionEnded(0),
      m_Fired(0)
{
    // The collision base was built without shapes, so the capsule is attached here.
    capsule = &m_Capsule;
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);
    m_Vodozuvi.Init(this, 1);
    m_MotionCtrl.Init(this, 0, 1);
    MakeMatrix(&m_Matrix);
    // Elements 12 to 14 are the matrix translation. The capsule is set from them once; Main
    // rebuilds the matrix but does not move the capsule.
    const KfVectorNNGL centre = KfVectorPoint(m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14]);
    m_Capsule.start = centre;
    m_Capsule.end = KfVectorPoint(centre.x, centre.y + TRIGOBJ_CAPSULE_HEIGHT, centre.z);
    m_Capsule.radius = TRIGOBJ_RADIUS;
}

// Covers an object destroyed without a Kill before it.
CTRIGOBJ01::~CTRIGOBJ01() { CarrierReleaseTrunks(&m_Vodozuvi); }

void CTRIGOBJ01::Message(int msg, int)
{
    if (msg == TRIGOBJ_MSG_ARM) {
        // m_HitsEnabled gates ColliHitMsg while disabled switches the hit shape, so the two change
        // together. Arming again after firing enables the shape, but m_Fired still rejects the
        // shots.
        m_HitsEnabled = 1;
        disabled = 0;
    } else if (msg == TRIGOBJ_MSG_DISARM) {
        m_HitsEnabled = 0;
        disabled = 1;
    }
}

void CTRIGOBJ01::ColliHitMsg(HitMsgParam* hit)
{
    // Hits without a part number and hits after firing are dropped before the count changes, so
    // the trigger fires at most once.
    if (hit == nullptr || hit->kind != HITMSG_SHOT || hit->part == -1 || !m_HitsEnabled || m_Fired)
        return;
    m_HitPoints--;
    // Only players 0 and 1 are notified, though a shot carrying another player number still costs
    // a hit point.
    if ((hit->player == 0 || hit->player == 1) && pPlayerMgr != nullptr)
        pPlayerMgr->SendMessage(hit->player, TRIGOBJ_PLAYER_MSG_HIT, 0, 0);
    if (m_HitPoints < 0)
        _fire();
}

void CTRIGOBJ01::_fire()
{
    if (m_Variant == TRIGOBJ_VARIANT_MOTION)
        m_MotionCtrl.SetMotion(0, TRIGOBJ_MOTION_BANK, TRIGOBJ_MOTION_ENTRY, 0);
    if (m_Variant == TRIGOBJ_VARIANT_EFFECT) {
        // The effect starts only in an empty place, so a trunk already there is neither replaced
        // nor leaked.
        if (m_Vodozuvi.m_Num > 0 && m_Vodozuvi.m_Trunk[0] == nullptr)
            m_Vodozuvi.m_Trunk[0] = StageParts_StartTrunk(stagePackage(), TRIGOBJ_EFFECT);
        if (pArticleMgr != nullptr)
            ArticleMgr_MessageArticleFromID(TRIGOBJ_POINTS_ID, TRIGOBJ_POINTS_MSG, TRIGOBJ_POINTS_ITEM);
    }
    // The partner message and the branch key are common to all variants; the motion and the effect
    // above are extras of single variants.
    if (pArticleMgr != nullptr)
        ArticleMgr_MessageArticleFromID(TRIGOBJ_PARTNER_ID, TRIGOBJ_PARTNER_MSG, 0);
    TrigObj_SetBranchKey(TRIGOBJ_BRANCH_KEY);
    m_Fired = 1;
    disabled = 1;
}

void CTRIGOBJ01::Main()
{
    if (paused())
        return;
    m_MotionCtrl.Advance();
    // Latched: nothing here clears it, and from then on Draw shows neither model nor effect.
    if (TrigObj_MotionEnded(m_MotionCtrl, 0))
        m_MotionEnded = 1;
    MakeMatrix(&m_Matrix);
    advanceTrunk(Trunk(), m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Coordinate[0] : nullptr, &m_Matrix);
}

void CTRIGOBJ01::Draw()
{
    if (m_MotionEnded)
        return;
    lightScene(TRIGOBJ_LIGHT_SCENE_MODEL);
    AckTrunk* trunk = Trunk();
    // Once the effect's trunk exists it replaces the model. If no trunk could be made, the model
    // stays visible.
    if (m_Variant == TRIGOBJ_VARIANT_EFFECT && trunk != nullptr) {
        unitCurrent(setEnv(GetDrawLayer()));
        lightScene(TRIGOBJ_LIGHT_SCENE_EFFECT);
        HyVuzuraraDraw(trunk);
        return;
    }
    DrawCore(m_Obj, TRIGOBJ_LIGHT_SCENE_MODEL, ARTICLE_LAYER_NEW);
}

void CTRIGOBJ01::Post()
{
    if (paused())
        return;
    MlTask::Post();
    // Completes the step that Main began with ServerExec, under the same pause test.
    if (Trunk() != nullptr)
        Trunk()->ServerPostExec();
}

void CTRIGOBJ01::Kill()
{
    CarrierReleaseTrunks(&m_Vodozuvi);
    MlTask::Kill();
    // Stops the hit shape from taking part after the task is killed.
    disabled = 1;
}

// ---------------------------------------------------------------------------
// CACRTRIGGER01

CACRTRIGGER01::CACRTRIGGER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_Variant(param->param2)
{
    m_Vodozuvi.Init(this, 2);
    // The looping variant has its effect and idle branch running from the start; other variants
    // begin with both trunk places empty.
    if (m_Variant == ACRTRIGGER_VARIANT_LOOP) {
        StartEffect(0, stagePackage(), ACRTRIGGER_EFFECT_START);
        if (Trunk(0) != nullptr)
            Trunk(0)->StartBranch(ACRTRIGGER_BRANCH_IDLE, 1);
    }
}

CACRTRIGGER01::~CACRTRIGGER01() { CarrierReleaseTrunks(&m_Vodozuvi); }

// The new trunk belongs to the trunk place and is freed by CarrierReleaseTrunks, so callers must
// not delete the result.
AckTrunk* CACRTRIGGER01::EnsureTrunk(int i)
{
    if (i < 0 || i >= m_Vodozuvi.m_Num)
        return nullptr;
    if (m_Vodozuvi.m_Trunk[i] == nullptr)
        m_Vodozuvi.m_Trunk[i] = new CTrunk(1.0f);
    return m_Vodozuvi.m_Trunk[i];
}

void CACRTRIGGER01::StartEffect(int i, CAvpVizovezo* package, int n)
{
    // The trunk is created before the package is checked. With a missing package the place
    // therefore holds an unstarted trunk, which Draw already takes as a reason not to draw the
    // model.
    AckTrunk* trunk = EnsureTrunk(i);
    if (trunk == nullptr || package == nullptr || package->GetDataInst() == nullptr)
        return;
    trunk->Start(package->GetDataInst(), unsigned(n), nullptr, package->GetMomServer(), package->GetLightServer());
}

void CACRTRIGGER01::Message(int msg, int arg)
{
    if (msg != ACRTRIGGER_MSG)
        return;
    if (m_Vodozuvi.m_Num >= 2)
        EnsureTrunk(1);
    // The idle branch is put to sleep for either argument. A nonzero argument goes on within the
    // running effect by starting branch 2000; zero leaves that effect in place and starts effect
    // 14 on the second trunk, so both can be drawn together.
    if (m_Variant == ACRTRIGGER_VARIANT_LOOP) {
        if (Trunk(0) != nullptr)
            Trunk(0)->SleepBranch(ACRTRIGGER_BRANCH_IDLE);
        if (arg != 0) {
            if (Trunk(0) != nullptr)
                Trunk(0)->StartBranch(ACRTRIGGER_BRANCH_SWITCH, 1);
        } else {
            StartEffect(1, stagePackage(), ACRTRIGGER_EFFECT_SWITCH);
        }
    } else if (m_Variant == ACRTRIGGER_VARIANT_BASE) {
        StartEffect(0, basePackage(), ACRTRIGGER_BASE_EFFECT);
    }
}

void CACRTRIGGER01::Main()
{
    if (paused())
        return;
    KfMatrixNNGL m, unit;
    placeMatrix(this, &m);
    KfUnitMatrix(&unit);
    for (int i = 0; i < 2; i++) {
        // The pause is looked at again before each trunk.
        if (paused())
            return;
        // The looping variant's second effect gets a unit matrix, so its coordinates are not
        // shifted by the article's position or rotation; other trunks follow the article.
        const KfMatrixNNGL* at = (m_Variant == ACRTRIGGER_VARIANT_LOOP && i == 1) ? &unit : &m;
        advanceTrunk(Trunk(i), i < m_Vodozuvi.m_Num ? m_Vodozuvi.m_Coordinate[i] : nullptr, at);
    }
}

void CACRTRIGGER01::Draw()
{
    lightScene(TRIGOBJ_LIGHT_SCENE_MODEL);
    HyEnv* env = setEnv(ARTICLE_LAYER_NEW);
    if (m_Variant == ACRTRIGGER_VARIANT_LOOP) {
        env = setEnv(ARTICLE_LAYER_NEW);
        HyAttribute* attr = env != nullptr ? env->GetCurrentAttribute() : nullptr;
        if (attr != nullptr)
            attr->m_sortPriority = ACRTRIGGER_SORT_FRONT;
        if (Trunk(0) != nullptr) {
            unitCurrent(env);
            lightScene(TRIGOBJ_LIGHT_SCENE_EFFECT);
            HyVuzuraraDraw(Trunk(0));
        } else {
            CArticleBase::Draw();
        }
        if (attr != nullptr)
            attr->m_sortPriority = ACRTRIGGER_SORT_DEFAULT;
        if (Trunk(1) != nullptr) {
            unitCurrent(setEnv(ACRTRIGGER_FLIGHT_LAYER));
            lightScene(TRIGOBJ_LIGHT_SCENE_EFFECT);
            HyVuzuraraDraw(Trunk(1));
        }
        return;
    }
    if (Trunk(0) != nullptr) {
        unitCurrent(env);
        lightScene(TRIGOBJ_LIGHT_SCENE_EFFECT);
        HyVuzuraraDraw(Trunk(0));
        return;
    }
    // Until its effect has a trunk, this variant shows nothing at all; the remaining variants fall
    // through to their model.
    if (m_Variant == ACRTRIGGER_VARIANT_BASE)
        return;
    CArticleBase::Draw();
}

void CACRTRIGGER01::Post()
{
    if (paused())
        return;
    for (int i = 0; i < 2; i++)
        if (Trunk(i) != nullptr)
            Trunk(i)->ServerPostExec();
}

void CACRTRIGGER01::Kill()
{
    CarrierReleaseTrunks(&m_Vodozuvi);
    MlTask::Kill();
}

// ---------------------------------------------------------------------------
// CHANDLE01

CHANDLE01::CHANDLE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_Target(0), m_Angle(0)
{
}

void CHANDLE01::Message(int msg, int)
{
    // The step counts from the current angle, not the old target, so repeated messages before the
    // handle moves do not add up. From 0x2400 the division gives 1 and the target becomes 0x4000;
    // from exactly 0x2000 it is also 0x4000. The spin target is absolute, 30 turns from angle
    // zero.
    if (msg == HANDLE_MSG_STEP)
        m_Target = m_Angle / HANDLE_STEP * HANDLE_STEP + HANDLE_STEP;
    else if (msg == HANDLE_MSG_SPIN)
        m_Target = HANDLE_SPIN;
}

void CHANDLE01::Main()
{
    // Adds a fixed amount a call and stops at the first angle at or past the target: from 0 to
    // 0x2000 takes six calls and rests at 0x2400. The rounding down in Message absorbs that
    // excess. The angle never decreases.
    if (m_Angle < m_Target)
        m_Angle += HANDLE_SPEED;
}

void CHANDLE01::Draw()
{
    lightScene(TRIGOBJ_LIGHT_SCENE_MODEL);
    HyEnv* env = setEnv(ARTICLE_LAYER_NEW);
    HyObject3D* obj = GetObj(0);
    if (env == nullptr || obj == nullptr)
        return;
    KfMatrixNNGL m;
    MakeMatrix(&m);
    // The turn is applied on top of the article's placement in a local matrix, so m_Rotation stays
    // unchanged.
    KfRotateMatrixX(&m, &m, m_Angle);
    env->SetCurrentMatrix(&m);
    obj->Draw();
}

// ---------------------------------------------------------------------------
// CLEVER01

CLEVER01::CLEVER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_AtRest(1), m_PullRequest(0), m_ResetRequest(0)
{
    m_MotionCtrl.Init(this, 0, 1);
}

void CLEVER01::Message(int msg, int)
{
    if (msg == LEVER_MSG_PULL) {
        // A pull during a motion is dropped here, not queued.
        if (m_AtRest)
            m_PullRequest = 1;
    } else if (msg == LEVER_MSG_RESET) {
        m_ResetRequest = 1;
    }
}

void CLEVER01::Main()
{
    // A reset wins over a pull and may interrupt a running motion. If both are pending, the pull
    // waits for the next call, where it plays only if the lever is at rest again and is otherwise
    // discarded.
    if (m_ResetRequest) {
        m_ResetRequest = 0;
        m_MotionCtrl.SetMotion(0, LEVER_MOTION_BANK, LEVER_RESET_ENTRY, 0);
        m_AtRest = 0;
    } else if (m_PullRequest) {
        m_PullRequest = 0;
        if (m_AtRest) {
            m_MotionCtrl.SetMotion(0, LEVER_MOTION_BANK, LEVER_PULL_ENTRY, 0);
            m_AtRest = 0;
        }
    } else if (m_AtRest) {
        // At rest with no request the motion is not advanced, so the lever holds its last pose.
        return;
    }
    m_MotionCtrl.Advance();
    // A slot without a motion (the bank lacks the entry) has nothing to play:
    // the lever is at rest again at once.
    const bool ended = m_MotionCtrl.m_Motion[0] == nullptr || TrigObj_MotionEnded(m_MotionCtrl, 0);
    if (ended && !m_ResetRequest)
        m_AtRest = 1;
}

void CLEVER01::Draw()
{
    lightScene(TRIGOBJ_LIGHT_SCENE_MODEL);
    DrawCore(GetObj(0), TRIGOBJ_LIGHT_SCENE_MODEL, ARTICLE_LAYER_NEW);
}

// ---------------------------------------------------------------------------
// CPAT01

void CPAT01::Message(int msg, int arg)
{
    // An entry outside the bank is refused before anything changes, so the current model stays.
    if (msg != PAT_MSG_ENTRY || arg < 0 || arg >= CDataManager::GetDataNum(m_ModelBank))
        return;
    m_ModelIndex = arg;
    // The old model is destroyed before its pointer is overwritten, since it would otherwise leak.
    if (m_Obj != nullptr)
        m_Obj->Destroy();
    m_Obj = CDataManager::DuplicateObject3D(m_ModelBank, arg);
}

void TrigObj_InstallHooks()
{
    // Each entry pairs a type code with the function that creates its class; a new article class
    // needs its own line here or in another such table setup.
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRIGOBJ01, &ArticleCreateOf<CTRIGOBJ01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ACRTRIGGER01, &ArticleCreateOf<CACRTRIGGER01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_HANDLE01, &ArticleCreateOf<CHANDLE01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_LEVER01, &ArticleCreateOf<CLEVER01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_PAT01, &ArticleCreateOf<CPAT01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_CONTAINER_ST2BRANCH, &ArticleCreateOf<CCONTAINER_ST2BRANCH>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_PUT01, &ArticleCreateOf<CPUT01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_PRIMITIVEPUT, &ArticleCreateOf<CPRIMITIVEPUT>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_MONITOR00, &ArticleCreateOf<CMONITOR00>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_POSTER01, &ArticleCreateOf<CPOSTER01>);
}
