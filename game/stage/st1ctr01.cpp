/*
 * Runs a target that counts gun hits and is replaced by an effect when they are used up. Hits
 * arrive in ColliHitMsg, which counts down and calls _break at zero; _break starts the effect
 * trunk, sets the branch variable of the script, shows the caption and disables the hit shape.
 * From then on Main and Post step the trunk and Draw shows it in place of the model. m_Broken
 * records the break itself, so it can be set while no trunk exists. The trunk uses the stage
 * package's data and is released only through releaseEffect.
 */
#include "game/stage/st1ctr01.h"

#include "game/app/config_mgr.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/branch00.h"
#include "game/stage/trunk.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

// The manager may free or reload the stage package before its articles go;
// a trunk whose package is gone is then ended without its data.
void releaseEffect(CIArticle_Vodozuvi& v)
{
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    for (int i = 0; i < v.m_Num; i++) {
        AckTrunk* trunk = v.m_Trunk[i];
        // A trunk whose data still belongs to the current package keeps its pointer and is ended
        // normally.
        if (trunk != nullptr && (package == nullptr || package->GetDataInst() != trunk->status.dataInst))
            trunk->status.dataInst = nullptr;
    }
    v.Release();
}

}  // namespace

CST1CTR01::CST1CTR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ST1CTR_HIT_KIND, nullptr),
      m_LastPlayer(0),
      m_HitsLeft(ST1CTR_HITS),
      m_Broken(0)
{
    // The collision base is constructed before the member m_Capsule, so it was given null shapes;
    // the pointer is set here, before the manager learns of the object.
    capsule = &m_Capsule;
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);
    m_Vodozuvi.Init(this, 1);
    KfUnitMatrix(&m_Matrix);
    HyObject3DComposeTRS(&m_Matrix, &m_Matrix, &m_Position, &m_Rotation, nullptr);
    // Elements 12 to 14 hold the translation. At height 20 the capsule runs from 20 to 20.1 with
    // radius 5, so it is nearly a sphere. It is set only here; Main rebuilds m_Matrix but not the
    // capsule.
    m_Capsule.start = KfVectorPoint(m_Matrix.m[12], m_Matrix.m[13], m_Matrix.m[14]);
    m_Capsule.end = KfVectorPoint(m_Matrix.m[12], m_Matrix.m[13] + ST1CTR_CAPSULE_HEIGHT, m_Matrix.m[14]);
    m_Capsule.radius = ST1CTR_RADIUS;
}

CST1CTR01::~CST1CTR01() { releaseEffect(m_Vodozuvi); }

// Null until _break has started the effect, and also when it could not start.
AckTrunk* CST1CTR01::_trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }

bool CST1CTR01::IsBroken() const { return m_Broken != 0; }

int CST1CTR01::TelopAnimBank(int aspectClass)
{
    return aspectClass == 2 || aspectClass == 4 ? ST1CTR_TELOP_ANIM_WIDE : ST1CTR_TELOP_ANIM;
}

void CST1CTR01::_break()
{
    if (m_Broken)
        return;
    // Broken once, even when the package is missing and no effect runs: the
    // branch and the caption happen once.
    m_Broken = 1;
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    if (m_Vodozuvi.m_Num > 0 && package != nullptr && package->GetDataInst() != nullptr) {
        CTrunk* trunk = new CTrunk(1.0f);
        // Only a started trunk enters the slot, from where releaseEffect ends it; one that fails
        // to start still belongs to this method and is deleted here.
        if (trunk->Start(package->GetDataInst(), ST1CTR_EFFECT, nullptr, package->GetMomServer(),
                         package->GetLightServer()))
            m_Vodozuvi.m_Trunk[0] = trunk;
        else
            delete trunk;
    }
    if (pEvtMgr != nullptr) {
        // The key goes to the script context that is running, or to the main one when none is.
        SEvtContext* ctx = pEvtMgr->run != nullptr ? pEvtMgr->run : &pEvtMgr->main;
        ctx->vars[BRANCH_KEY_VAR] = ST1CTR_BRANCH_KEY;
    }
    // Without a config manager the class is -1, which selects the ordinary caption animation.
    STelopCreateParam telop = {ST1CTR_TELOP_KIND, ST1CTR_TELOP_BANK, ST1CTR_TELOP_CROPS, ST1CTR_TELOP_SCENE,
                               ST1CTR_TELOP_TEXTURE,
                               TelopAnimBank(pConfigMgr != nullptr ? pConfigMgr->aspectClass : -1)};
    TelopMgr_CreateTelop(&telop);
    disabled = 1;
}

void CST1CTR01::ColliHitMsg(HitMsgParam* hit)
{
    if (hit == nullptr || hit->kind != HITMSG_SHOT || hit->part == -1)
        return;
    // Ten hits take the count from 10 to 0 and break the target. A further hit that still arrives
    // takes it below 0, but m_Broken turns the second _break into nothing, while the player still
    // gets the hit message.
    m_HitsLeft--;
    if (m_HitsLeft <= 0)
        _break();
    // Any player number is stored, but only players 0 and 1 are sent the message.
    m_LastPlayer = hit->player;
    if ((hit->player == 0 || hit->player == 1) && pPlayerMgr != nullptr)
        pPlayerMgr->SendMessage(hit->player, ST1CTR_PLAYER_MSG_HIT, 0, 0);
}

void CST1CTR01::Message(int msg, int)
{
    if (msg == ST1CTR_MSG_HIT_OFF)
        disabled = 1;
}

void CST1CTR01::Main()
{
    // The matrix is refreshed before the pause test, so it follows the article even while the
    // effect stands still.
    KfUnitMatrix(&m_Matrix);
    HyObject3DComposeTRS(&m_Matrix, &m_Matrix, &m_Position, &m_Rotation, nullptr);
    AckTrunk* trunk = _trunk();
    if (paused() || trunk == nullptr)
        return;
    if (m_Vodozuvi.m_Coordinate[0] != nullptr)
        trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
    // The matrix has to be in the trunk before ServerExec, which runs the step with it.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m_Matrix));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

void CST1CTR01::Draw()
{
    AckTrunk* trunk = _trunk();
    // The test is on m_Broken and not on the trunk: when the effect could not start, the broken
    // target draws nothing instead of its old model.
    if (!m_Broken) {
        CArticleBase::Draw();
        return;
    }
    // The break effect replaces the model.
    if (trunk == nullptr)
        return;
    if (g_EnvMgr != nullptr)
        g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(ST1CTR_LIGHT_SCENE);
    HyVuzuraraDraw(trunk);
}

void CST1CTR01::Post()
{
    AckTrunk* trunk = _trunk();
    if (!paused() && trunk != nullptr)
        trunk->ServerPostExec();
}

void CST1CTR01::Kill()
{
    // The destructor calls releaseEffect again, so Release has to bear a second call. Disabling
    // the hit shape keeps hits away from the killed task until it is deleted.
    releaseEffect(m_Vodozuvi);
    MlTask::Kill();
    disabled = 1;
}
