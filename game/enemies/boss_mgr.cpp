/*
 * Runs a boss stage as a script of numbered steps and gives the rest of the game a narrow way to
 * start, query and kill it. The manager, reached through pBossMgr, holds the current stage task
 * and the effect packages loaded for it; the stage's Main runs steps from a table and its Post
 * publishes the end. The link functions go through the manager and answer 0 or do nothing when it
 * or the stage is absent. The manager and the stage factory must therefore be in place before a
 * stage is started.
 */
#include "game/enemies/boss_mgr.h"

#include "game/app/check_point.h"
#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_links.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"

CBossMgr* pBossMgr = nullptr;

namespace {

BossStageFactory s_stageFactory = nullptr;

typedef int (CBossStageBase::*StepOp)();
// Step n sits at index n - 1, so the order here must follow the step numbers; step 0 has no entry
// and means that nothing runs.
const StepOp kSteps[BOSS_STEP_LAST] = {
    &CBossStageBase::ST01AINIT_func,        &CBossStageBase::ST01AEVENTINIT_func,
    &CBossStageBase::ST01AEVENT_func,       &CBossStageBase::ST01ABLOCK01INIT_func,
    &CBossStageBase::ST01ABLOCK0101_func,   &CBossStageBase::ST01ABLOCK0102_func,
    &CBossStageBase::ST01ABLOCK0103_func,   &CBossStageBase::ST01ABLOCK02INIT_func,
    &CBossStageBase::ST01ABLOCK0201_func,   &CBossStageBase::ST01ABLOCK0202_func,
    &CBossStageBase::ST01ABLOCK03INIT_func, &CBossStageBase::ST01ABLOCK0301_func,
    &CBossStageBase::ST01ABLOCK0302_func,   &CBossStageBase::ST01ABLOCK04INIT_func,
    &CBossStageBase::ST01ABLOCK0401_func,   &CBossStageBase::ST01ABLOCK0402_func,
    &CBossStageBase::ST01ABLOCK0403_func,   &CBossStageBase::ST01ABLOCK05INIT_func,
    &CBossStageBase::ST01ABLOCK0501_func,   &CBossStageBase::ST01ABLOCK0502_func,
    &CBossStageBase::ST01ABLOCK0503_func,   &CBossStageBase::ST01ABLOCK06INIT_func,
    &CBossStageBase::ST01ABLOCK0601_func,   &CBossStageBase::ST01ABLOCK0602_func,
    &CBossStageBase::ST01ABLOCK07INIT_func, &CBossStageBase::ST01ABLOCK0701_func,
    &CBossStageBase::ST01ABLOCK0702_func,   &CBossStageBase::ST01ABLOCK08INIT_func,
    &CBossStageBase::ST01ABLOCK0801_func,   &CBossStageBase::ST01ABLOCK0802_func,
    &CBossStageBase::ST01ABLOCK0803_func,   &CBossStageBase::ST01ABLOCK09INIT_func,
    &CBossStageBase::ST01ABLOCK0901_func,   &CBossStageBase::ST01ABLOCK0902_func,
    &CBossStageBase::ST01AENDINIT_func,     &CBossStageBase::ST01AEND_func,
};

}  // namespace

// ---- the stage script

CBossStageBase::CBossStageBase(MlTask* parent)
    : MlTask(parent),
      m_iWordA(0),
      m_iWordB(0),
      m_iStep(0),
      m_iReqStep(BOSS_STEP_NONE),
      m_fStepTime(0.0f),
      m_bFinished(0),
      m_bEndRequest(0) {}

// The packages are freed when this stage is still the current one or when the slot is empty, as
// after KillStage. If another stage already fills the slot, the packages may be its own, so an old
// stage that dies late leaves them alone.
CBossStageBase::~CBossStageBase() {
    if (pBossMgr == nullptr) {
        return;
    }
    if (pBossMgr->m_pStage == this) {
        pBossMgr->m_pStage = nullptr;
        pBossMgr->InitVizovezo();
    } else if (pBossMgr->m_pStage == nullptr) {
        pBossMgr->InitVizovezo();
    }
}

int CBossStageBase::RunStep(int n) {
    if (n < BOSS_STEP_FIRST || n > BOSS_STEP_LAST) {
        return 0;
    }
    return (this->*kSteps[n - 1])();
}

void CBossStageBase::Main() {
    if (g_CPauseMgr.GetLevel() > 0) {
        return;
    }
    // A request made while paused stays pending until the pause ends. The first frame of a step
    // sees time 0; at a frame scale of 0.5 the third sees 1.0.
    if (m_iReqStep != BOSS_STEP_NONE) {
        m_iStep = m_iReqStep;
        m_iReqStep = BOSS_STEP_NONE;
        m_fStepTime = 0.0f;
    } else {
        m_fStepTime += FrameRateMgr_GetScale();
    }
    // m_iStep is read again on each pass, so a step can change it and return nonzero to enter the
    // next step in the same frame. A step must return 0 in the end, or the frame never finishes. A
    // step set through m_iReqStep waits for the next Main.
    while (RunStep(m_iStep)) {
    }
    MainProc();
}

void CBossStageBase::Post() {
    PostProc();
    // Checked after PostProc, so an end requested there is published in the same frame.
    if (m_bEndRequest) {
        m_bFinished = 1;
        m_bEndRequest = 0;
    }
}

// ---- the manager

CBossMgr::CBossMgr(MlTask* parent) : MlTask(parent), m_iStage(-1), m_pStage(nullptr), m_pVizovezo() {
    pBossMgr = this;
}

CBossMgr::~CBossMgr() {
    // Cleared before the stage is killed, so that the stage's destructor finds no manager and
    // leaves the packages to the call below. The comparison spares a newer manager's pointer.
    if (pBossMgr == this) {
        pBossMgr = nullptr;
    }
    if (m_pStage) {
        m_pStage->Kill();
        m_pStage = nullptr;
    }
    InitVizovezo();
}

void CBossMgr::InitVizovezo() {
    for (CAvpVizovezo*& p : m_pVizovezo) {
        delete p;
        p = nullptr;
    }
}

int CBossMgr::SetVizovezo(int index, int bank, int entry1, int entry2) {
    if (index < 0 || index >= BOSS_MGR_PACKAGE_NUM) {
        return 0;
    }
    delete m_pVizovezo[index];
    // Emptied before the load, so the slot never names the deleted package while the new one is
    // being read.
    m_pVizovezo[index] = nullptr;
    m_pVizovezo[index] = EnemyMgr_LoadPackage(bank, entry1, entry2);
    return 1;
}

// Empties the slot at once, so queries see no stage from here on; the packages are left to the
// stage's destructor.
void CBossMgr::KillStage() {
    if (m_pStage) {
        m_pStage->Kill();
        m_pStage = nullptr;
    }
}

CBossMgr* new_BossMgr(MlTask* parent) { return new CBossMgr(parent); }

void BossMgr_SetStageFactory(BossStageFactory factory) { s_stageFactory = factory; }

void BossMgr_StartBossStage(int stage) {
    CBossMgr* m = pBossMgr;
    if (m == nullptr) {
        return;
    }
    m->KillStage();
    m->m_iStage = stage;
    // Other stage numbers are recorded but get no script, and neither does this one until a
    // factory is set.
    if (stage == BOSS_STAGE_ST1 && s_stageFactory) {
        m->m_pStage = s_stageFactory(m);
    }
}

void BossMgr_InitVizovezo() {
    if (pBossMgr) {
        pBossMgr->InitVizovezo();
    }
}

CBossStageBase* BossMgr_GetStage() { return pBossMgr ? pBossMgr->m_pStage : nullptr; }

void St1BossCreateMgr(MlTask* parent) {
    new_EvtMgr(parent);
    new_BossMgr(parent);
    new_CamCtrlMgr(parent);
    new_FogMgr(parent);
    new_LightMgr(parent);
    new_PlayerMgr(parent);
    new_BgMgr(parent);
    new_EnemyMgr(parent);
    new_EnemyEffectMgr(parent);
    new_ArticleMgr(parent);
    new_TelopMgr(parent);
    new_ReflectMgr(parent);
    new_BlurMgr(parent);
    ScreenEffects_PrepareForPlay();
    new_CheckPointMgr(parent);
    new_ShadowMgr(parent);
    new_AttackColliMgr(parent);
    new_BodyColliMgr(parent);
    new_BgColliMgr(parent);
}

// ---- links

void evt_link::bossStageStart(int stage) { BossMgr_StartBossStage(stage); }

void evt_link::bossStageGo() {
    if (CBossStageBase* s = BossMgr_GetStage()) {
        s->SetBlockClear();
    }
}

int evt_link::bossStageExists() { return BossMgr_GetStage() ? 1 : 0; }

int evt_link::bossStageEnded(int which) {
    CBossStageBase* s = BossMgr_GetStage();
    if (s == nullptr) {
        return 0;
    }
    if (which == BOSS_STAGE_END_STARTED) {
        // The step stays 0 until Main takes up the first request, so a stage that was just
        // created, or is held by a pause, does not count as started.
        return s->m_iStep != 0 ? 1 : 0;
    }
    if (which == BOSS_STAGE_END_FINISHED) {
        return s->m_bFinished ? 1 : 0;
    }
    return 0;
}

void evt_link::bossStageKill() {
    if (pBossMgr) {
        pBossMgr->KillStage();
    }
}

void evt_link::bossStageMessage(int message, int* value) {
    if (CBossStageBase* s = BossMgr_GetStage()) {
        s->SetBossStageParam(message, value);
    }
}

int playermgr_link::bossCanCatchCancel() {
    CBossStageBase* s = BossMgr_GetStage();
    return s && s->CanBossCatchCancel() ? 1 : 0;
}

// Ends nothing itself: it reports whether the current stage has finished, and 0 without a stage.
int BossMgr_EndAllEffects() {
    CBossStageBase* s = BossMgr_GetStage();
    return s && s->m_bFinished ? 1 : 0;
}

CAvpVizovezo* BossMgr_Package(int n) {
    // The whole && chain is the condition of the ?:, so a missing manager or an index out of range
    // gives null, just as an empty slot does.
    return pBossMgr && n >= 0 && n < BOSS_MGR_PACKAGE_NUM ? pBossMgr->m_pVizovezo[n] : nullptr;
}

