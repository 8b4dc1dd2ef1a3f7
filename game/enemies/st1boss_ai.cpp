/*
 * Runs the frame cycle of the stage-1 boss around its states, which are reached through _stateInit
 * and _stateExit. The constructor prepares the sphere attacks, publishes the object in
 * ms_pCST1BOSSAI and calls Init to enter the first state. Main tests the gun game's success,
 * applies slow motion, lets CBossBase::Main act, then updates the cloth, capsule and spheres from
 * the result; MainOut and Draw build and use the matrices that follow from it. A success empties
 * the hit points, and in a permitted stage step it also breaks the area and staggers the boss. The
 * free functions at the end let other code create the boss or query it through the static pointer,
 * answering 0 when there is none.
 */
#include "game/enemies/st1boss_ai.h"

#include "game/app/difficulty.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/gun01_flag.h"
#include "game/hud/cs_player.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/sub_weapon.h"
#include "graphics/hy_shot.h"
#include "model/Math/Math/nnmath.h"

const int g_St1BossSphereNode[ST1BOSS_SPHERES] = {153, 101, 65, 39};

KfMatrixNNGL g_BossHeadMtx;
KfMatrixNNGL g_BossChinMtx;

CST1BOSSAI* CST1BOSSAI::ms_pCST1BOSSAI = nullptr;
int32_t CST1BOSSAI::s_iGachatimes = 0;

namespace {

bool _gamePaused() { return g_CPauseMgr.GetLevel() > 0; }

// Without a camera manager the frame reads 0, so timing based on it starts from the beginning.
float _camFrame() { return pCamCtrlMgr ? CamCtrlMgr_GetCamMotionFrame() : 0.0f; }

// Slows the stage camera together with the boss, whose motions are timed against the camera's
// frame; changing only one speed would pull them apart.
void _camSpeed(float speed) {
    if (pCamCtrlMgr && pCamCtrlMgr->currentWork) {
        pCamCtrlMgr->currentWork->motionSpeed = speed;
    }
}

// Boss stage steps in which an area may break.
const int kDamageSteps[] = {5, 7, 12, 15, 17, 19, 21, 23, 26, 29, 31, 33};

// Motions that stagger into motion 31.
bool _staggers(int m) {
    return m == 12 || m == 13 || (m >= 16 && m <= 24) || (m >= 26 && m <= 29) || (m >= 34 && m <= 38) || m == 40 ||
           m == 42;
}

}  // namespace

// Both hit-point pools take the same difficulty rate, so their ratio stays 50 to 250 at every
// difficulty.
CST1BOSSAI::CST1BOSSAI(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** owner)
    : CBossBase(parent, param, owner),
      m_bArea03CueDone{0, 0, 0},
      m_fReleaseCueWait(0.0f),
      m_bSuspended(1),
      m_bSlowMotion(0),
      m_fSlowTimer(0.0f),
      m_bSlowDeep(1),
      m_pMotionRow(nullptr),
      m_pAttackTbl(nullptr),
      m_iPhase(0),
      m_fRetryFrame(0.0f),
      m_fAreaHP(ST1BOSS_AREA_HP * Difficulty_GetBossHPRate()),
      m_fTotalHP(ST1BOSS_TOTAL_HP * Difficulty_GetBossHPRate()),
      m_fChainStart(0.0f),
      m_iChainLoops(0),
      m_iLocalState(0),
      m_iPrevLocalState(-1),
      m_iAreaStep(0),
      m_bAreaBroken(0),
      m_fCamFrame(0.0f),
      m_fEatFrame(0.0f),
      m_iMotionNo(-1),
      m_iAttackStep(0),
      m_bWeakHidden(0),
      m_bWeakShown(0),
      m_iArea01Entries(0),
      m_vHome(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      m_bReleased(0),
      m_bFromSubweapon(0),
      m_bEating(0),
      m_bCancelShowPending(0),
      m_bCancelHidePending(0),
      m_fCancelTimer(0.0f),
      m_bArea06Retry(0),
      m_bArea04Retry(0),
      m_bArea01Retry(0),
      m_bKickCueDone(0),
      m_bReqSent(0),
      m_fDownCoord(0.0f),
      m_iDispHold{0, 0, 0, 0} {
    m_iChainSlot = 1;
    m_bChainOff = 1;
    m_iFlag[ST1SND_FLAG_CHAIN] = 0;
    for (int i = 0; i < ST1BOSS_SPHERES; i++) {
        m_vSphere[i] = KfVectorPoint(0.0f, 0.0f, 0.0f);
        // The request is given the address of m_vSphere[i], not a position, so the array must stay
        // in place as long as the request is in use.
        m_AttackReq[i] = CAttackRequest::BossSphere(i, &m_vSphere[i], ST1BOSS_SPHERE_RADIUS);
    }
    for (KfVectorNNGL& v : m_vAreaMove) {
        v = KfVectorPoint(0.0f, 0.0f, 0.0f);
    }
    ms_pCST1BOSSAI = this;
    m_bSuspended = 0;
    Init();
    m_bHpDisp = 0;
}

CST1BOSSAI::~CST1BOSSAI() {
    // The sphere requests were built on addresses inside this object, so they are withdrawn before
    // its members go.
    if (g_pCAttackColliMgr) {
        g_pCAttackColliMgr->DestroyBossSphereReqAttack();
    }
    _stateExit(m_iState);
    // Cleared only if it still points here, so that destroying an old boss can't unpublish a newer
    // one.
    if (ms_pCST1BOSSAI == this) {
        ms_pCST1BOSSAI = nullptr;
    }
}

void CST1BOSSAI::_stateInit(int state) {
    switch (state) {
        case ST1BOSS_STATE_WAIT: ST1BOSS_WAIT_Init(); break;
        case ST1BOSS_STATE_PRESTART: ST1BOSS_PRESTART_Init(); break;
        case ST1BOSS_STATE_AREA01: ST1BOSS_AREA01_Init(); break;
        case ST1BOSS_STATE_AREA03: ST1BOSS_AREA03_Init(); break;
        case ST1BOSS_STATE_AREA04: ST1BOSS_AREA04_Init(); break;
        case ST1BOSS_STATE_AREA06: ST1BOSS_AREA06_Init(); break;
        case ST1BOSS_STATE_SUBWEAPON: ST1BOSS_SUBWEAPON_Init(); break;
        case ST1BOSS_STATE_EPILOGUE: ST1BOSS_EPILOGUE_Init(); break;
        default: break;
    }
}

void CST1BOSSAI::_stateExit(int state) {
    switch (state) {
        case ST1BOSS_STATE_WAIT: ST1BOSS_WAIT_Exit(); break;
        case ST1BOSS_STATE_PRESTART: ST1BOSS_PRESTART_Exit(); break;
        case ST1BOSS_STATE_AREA01: ST1BOSS_AREA01_Exit(); break;
        case ST1BOSS_STATE_AREA03: ST1BOSS_AREA03_Exit(); break;
        case ST1BOSS_STATE_AREA04: ST1BOSS_AREA04_Exit(); break;
        case ST1BOSS_STATE_AREA06: ST1BOSS_AREA06_Exit(); break;
        case ST1BOSS_STATE_SUBWEAPON: ST1BOSS_SUBWEAPON_Exit(); break;
        case ST1BOSS_STATE_EPILOGUE: ST1BOSS_EPILOGUE_Exit(); break;
        default: break;
    }
}

// Enters m_iNextState, then resets the per-area bookkeeping. The order matters: whatever the
// state's own Init writes to m_iPhase, m_iLocalState, the retry flags or the other fields reset
// below is overwritten.
void CST1BOSSAI::Init() {
    m_bWeakShown = 0;
    m_fCamFrame = 0.0f;
    m_bCancelDisp = 0;
    m_iAreaStep = 0;
    m_bAreaBroken = 0;
    _stateInit(m_iNextState);
    if (m_fAreaHP > 0.0f) {
        m_fBossHp = m_fAreaHP;
        m_fBossHpMax = m_fAreaHP;
        m_bBossHpZero = 0;
        m_fHpDispFloor = m_fHp;
    }
    if (m_fTotalHP > 0.0f) {
        // With the starting values this is 50 x 4 / 250 = 0.8; the difficulty rate cancels out.
        SetHpCancelLine(m_fAreaHP * 4.0f / m_fTotalHP);
    }
    m_fChainStart = _camFrame();
    m_iChainLoops = 0;
    m_iAttackStep = 0;
    m_iMotionNo = -1;
    if (!m_bWeakHidden) {
        HideWeakPoint();
    }
    m_iPrevLocalState = -1;
    m_iArea01Entries = 0;
    m_bReleased = 0;
    m_bFromSubweapon = 0;
    m_bEating = 0;
    m_iLocalState = 0;
    m_bCancelShowPending = 0;
    m_bCancelHidePending = 0;
    m_iPhase = 0;
    m_bArea01Retry = 0;
    m_bArea04Retry = 0;
    m_bArea06Retry = 0;
}

void CST1BOSSAI::Pre() {
    if (!m_bSuspended) {
        CEnemyBase::Pre();
    }
}

void CST1BOSSAI::_clothPre() {
    KfVectorNNGL base;
    GetBasePos(base);
    ClothPreCalc(&base, &m_Rot, m_pMatShot);
}

// The success test comes before the suspend and pause check, so it is made even in frames where
// the rest of Main is skipped.
void CST1BOSSAI::Main() {
    CheckSuccess();
    if (m_bSuspended || _gamePaused()) {
        return;
    }
    const float scale = FrameRateMgr_GetScale();
    if (m_bSlowMotion) {
        // The slow speed is set only while the timer is still at 0, so whoever sets m_bSlowMotion
        // must also reset m_fSlowTimer. At a scale of 1 normal speed returns in the 60th frame; at
        // a scale of 2, in the 30th.
        if (m_fSlowTimer <= 0.0f) {
            const float factor = m_bSlowDeep ? ST1BOSS_SLOW_DEEP : ST1BOSS_SLOW;
            m_MainLink.m_fSpeed = factor;
            _camSpeed(factor);
        }
        m_fSlowTimer += scale;
        if (m_fSlowTimer >= ST1BOSS_SLOW_TIME) {
            m_MainLink.m_fSpeed = 1.0f;
            _camSpeed(1.0f);
            m_bSlowMotion = 0;
        }
    }
    m_fCamFrame = _camFrame();
    // The cloth's preparation normally runs before CBossBase::Main, on the position and matrices
    // left by the previous frame. In the cloth's first frame it is put off until after that call,
    // and clearing the flag there keeps it to one run per frame.
    if (!CST1BOSSCLOTH::m_bFirstFrame) {
        _clothPre();
    }
    m_bFromSubweapon = 0;
    m_fReleaseCueWait -= scale;
    if (m_fReleaseCueWait < 0.0f) {
        m_fReleaseCueWait = 0.0f;
    }
    CBossBase::Main();
    KfVectorNNGL base;
    GetBasePos(base);
    m_CapsuleTop = base;
    m_CapsuleBottom = KfVectorPoint(base.x, base.y + ST1BOSS_CAPSULE_HEIGHT, base.z);
    m_fCapsuleRadius = ST1BOSS_CAPSULE_RADIUS;
    if (CST1BOSSCLOTH::m_bFirstFrame) {
        CST1BOSSCLOTH::m_bFirstFrame = 0;
        _clothPre();
    }
    ClothCalc(&base, &m_Rot, m_pMatShot);
    // Done after CBossBase::Main and before the requests are first sent, so the attacks never
    // start from the zero positions set in the constructor.
    for (int i = 0; i < ST1BOSS_SPHERES; i++) {
        GetNodePos(m_vSphere[i], g_St1BossSphereNode[i]);
    }
    // The requests go out once; from then on only the positions in m_vSphere are refreshed.
    if (!m_bReqSent) {
        m_bReqSent = 1;
        if (g_pCAttackColliMgr) {
            for (const CAttackRequest& r : m_AttackReq) {
                g_pCAttackColliMgr->ReqAttack(&r);
            }
        }
    }
    CalcCancel();
}

void CST1BOSSAI::MainOut() {
    if (m_bSuspended || _gamePaused()) {
        return;
    }
    CalcCollisionMatrix();
    CalcDrawMatrix();
    MainOut_Extend();
}

void CST1BOSSAI::Draw() {
    if (m_bSuspended) {
        return;
    }
    // The boss part makes layer 16 current when it is drawn, then draws the enemy.
    CBossBase::Draw();
    ClothDraw();
    const HyNnMatrixShot* shot = m_pMatShot;
    if (shot && shot->nodeMatrices) {
        // Each matrix is guarded by itself: a shot of 113 nodes refreshes the head (111) but
        // leaves the chin (115) as it was.
        if (shot->nodeCount > ST1BOSS_NODE_HEAD) {
            nnMultiplyMatrix(&g_BossHeadMtx, &m_ColliMatrix, &shot->nodeMatrices[ST1BOSS_NODE_HEAD]);
        }
        if (shot->nodeCount > ST1BOSS_NODE_CHIN) {
            nnMultiplyMatrix(&g_BossChinMtx, &m_ColliMatrix, &shot->nodeMatrices[ST1BOSS_NODE_CHIN]);
        }
    }
}

void CST1BOSSAI::Kill() {
    KillFamily();
    MlTask::Kill();
}

int CST1BOSSAI::IsEnableDamageState() {
    const CBossStageBase* s = BossMgr_GetStage();
    if (s == nullptr) {
        return 0;
    }
    for (int step : kDamageSteps) {
        if (s->m_iStep == step) {
            return 1;
        }
    }
    return 0;
}

// m_bWeakHidden also gates CheckSuccess, so an area can break only while the marker counts as
// shown. The cancel gauge is switched only when its state differs.
void CST1BOSSAI::ShowWeakPoint() {
    SetWeakPointDisp(1, ST1BOSS_TYPE, ST1BOSS_NODE_WEAK, nullptr, 0, 0);
    m_bWeakHidden = 0;
    if (!m_bCancelDisp) {
        SetCancelDisp(1, 0);
    }
}

void CST1BOSSAI::HideWeakPoint() {
    SetWeakPointDisp(0, ST1BOSS_TYPE, -1, nullptr, 0, 0);
    m_bWeakHidden = 1;
    if (m_bCancelDisp) {
        SetCancelDisp(0, 0);
    }
}

// Replaces one coordinate of the base position with m_fDownCoord: x in phases 0 and 4 of area 1
// and phases 2, 5, 6 and 8 of area 6, z throughout area 4. Otherwise the base position is returned
// unchanged.
void CST1BOSSAI::_standPos(KfVectorNNGL& out) {
    KfVectorNNGL pos;
    GetBasePos(pos);
    const int p = m_iPhase;
    if ((m_iState == ST1BOSS_STATE_AREA01 && (p == 0 || p == 4)) ||
        (m_iState == ST1BOSS_STATE_AREA06 && (p == 2 || p == 5 || p == 6 || p == 8))) {
        pos.x = m_fDownCoord;
    } else if (m_iState == ST1BOSS_STATE_AREA04) {
        pos.z = m_fDownCoord;
    }
    out = pos;
}

void CST1BOSSAI::_stagger() {
    const bool down = m_iMotionNo == 44;
    if (!down && !_staggers(m_iMotionNo)) {
        return;
    }
    _standPos(m_Pos);
    // Must come before StartMotion, because it reads the end of the motion still playing. With a
    // start of 100, an end frame of 60 and 2 loops the new start is 220, and the count begins
    // again at 1.
    m_fChainStart += PlayingMotionEnd() * float(m_iChainLoops);
    m_iChainLoops = 1;
    const int motion = down ? ST1BOSS_MOTION_DOWN : ST1BOSS_MOTION_STAGGER;
    StartMotion(motion, 0.0f);
    StopChain();
    m_iMotionNo = motion;
    // Motion 44 goes on through the rows of m_02Down, whereas the others get the single stagger
    // motion.
    if (down) {
        m_pMotionRow = m_02Down;
        SetMotionManage();
    }
}

int CST1BOSSAI::CheckSuccess() {
    if (!g_SuccessFlag_Gun01 || !m_bDamageEnable || m_fLiveTime < m_fDrawDelay || m_bAreaBroken || m_bWeakHidden) {
        return 0;
    }
    // A step of 1000 far exceeds the area's base 50 points, so one call normally empties them.
    if (m_fBossHp <= ST1BOSS_HP_STEP) {
        m_fBossHp = 0.0f;
        m_fHpDispFloor = m_fHp;
        m_bBossHpZero = 1;
        CCsPlayer& bar = m_Hud[BOSS_HUD_CANCEL_BAR].player;
        // If the gauge is playing this animation, it jumps to the last frame and is recalculated
        // at once.
        if (m_bCancelDisp && m_Hud[BOSS_HUD_CANCEL_BAR].scene && bar.GetAnimBankNo() == Bank(0, 3)) {
            bar.SetFrame(float(EndFrame(&bar)));
            bar.CalcScene(false);
        }
    } else {
        m_fBossHp -= ST1BOSS_HP_STEP;
    }
    // The points may run out in a step that allows no break. m_bBossHpZero then stays set, and a
    // later call breaks the area once the stage reaches a permitted step and the conditions above
    // still hold.
    if (!IsEnableDamageState() || !m_bBossHpZero) {
        return 0;
    }
    // Set before the stagger; the test at the top then keeps the same area from breaking twice.
    m_bAreaBroken = 1;
    m_fHpDispFloor = m_fHp;
    s_iGachatimes = 0;
    HideWeakPoint();
    if (CBossStageBase* s = BossMgr_GetStage()) {
        s->BossAttackCancel();
    }
    _stagger();
    return 1;
}

// Carries out a delayed change of the cancel gauge: a timer of 3 at a scale of 1 acts on the third
// call. If both requests are pending the gauge flips, and both are dropped afterwards even if
// nothing had to change.
void CST1BOSSAI::CalcCancel() {
    if (!m_bCancelShowPending && !m_bCancelHidePending) {
        return;
    }
    m_fCancelTimer -= FrameRateMgr_GetScale();
    if (m_fCancelTimer > 0.0f) {
        return;
    }
    if (m_bCancelShowPending && !m_bCancelDisp) {
        SetCancelDisp(1, 0);
    } else if (m_bCancelHidePending && m_bCancelDisp) {
        SetCancelDisp(0, 0);
    }
    m_bCancelShowPending = 0;
    m_bCancelHidePending = 0;
}

void CreateFootStepWater(unsigned) {}

CEnemyBase* St1BossAI_Create(MlTask* parent, SEnemyCreateParam* param, CEnemyBase** slot) {
    if (param == nullptr || param->type != ST1BOSS_TYPE) {
        return nullptr;
    }
    return new CST1BOSSAI(parent, param, slot);
}

int St1BossAI_EatsSubweapon(float gunX, int thrower) {
    const CBossStageBase* s = BossMgr_GetStage();
    CST1BOSSAI* boss = CST1BOSSAI::ms_pCST1BOSSAI;
    // Both limits are inclusive: steps 5 and 34 still ask the boss, 4 and 35 answer 0.
    if (s == nullptr || boss == nullptr || s->m_iStep < 5 || s->m_iStep > 34) {
        return 0;
    }
    return boss->IsEatSubweapon(gunX, thrower, 0);
}

int St1BossAI_NodePos(int node, KfVectorNNGL* out) {
    CST1BOSSAI* boss = CST1BOSSAI::ms_pCST1BOSSAI;
    if (boss == nullptr || out == nullptr) {
        return 0;
    }
    boss->GetNodePos(*out, node);
    return 1;
}

// Has to run before a boss is requested from the enemy manager; the factory returns null for types
// other than 33.
void St1BossAI_InstallHooks() { EnemyMgr_SetBossFactory(St1BossAI_Create); }
