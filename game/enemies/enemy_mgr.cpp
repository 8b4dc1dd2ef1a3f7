/*
 * Keeps the table of ordinary enemies, the single boss, the blood effects and the loaded packages,
 * and turns what the enemies do into calls on the players, the camera and the sound. Main compares
 * this frame's counts of enemy flags with the stored ones and acts on a rise, while MainOut pushes
 * overlapping enemies apart. The free functions serve the script, CEnemyMgrQuery answers questions
 * about the enemies, and the link functions are thin adapters over both. They reach the manager
 * through the global pEnemyMgr, which the constructor sets, and give a neutral answer while it is
 * null.
 */
#include "game/enemies/enemy_mgr.h"

#include <algorithm>
#include <cmath>

#include "game/io/gun_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_links.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/enemy_query.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/blood_effect.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_shader_manager.h"

// Set by the constructor and cleared by the destructor of the same object, so code outside the
// class has to test it before use.
CEnemyMgr* pEnemyMgr = nullptr;

namespace {

// Supplied through EnemyMgr_SetBossFactory; until then EnemyMgr_CreateBoss refuses each request.
EnemyBossFactory s_bossFactory = nullptr;
void _realSeStart(int slot, int id, float volume) {
    if (pSoundMgr) {
        pSoundMgr->SeStart(slot, id, volume);
    }
}

int _realLoadPackage(CAvpVizovezo* package, IzChunk* data, IzChunk* resources) {
    return package->Load(data, resources);
}

// The sound manager's calls and the package's own load; tests put in theirs.
const EnemyMgrIoLinks kRealIo = {_realSeStart, SoundMgr_SeStop, SoundMgr_SePlay, _realLoadPackage};
// The table in use. A null seStart, seStop or loadPackage entry falls back to kRealIo at the call,
// so a replacement table may fill in just the entries it cares about.
EnemyMgrIoLinks s_io = kRealIo;

// The push-down record the manager writes into the player manager when its
// enemies push the players down.
const float PUSHDOWN_GAUGE_MAX = 10.0f;
const float PUSHDOWN_GAUGE = 5.0f;
const int32_t PUSHDOWN_KIND = 0x700;
const int CAM_MODE_PUSHDOWN = 5;
const float CAM_PUSHDOWN_FRAMES = 10.0f;
// The two camera modes in which _targetBalance shares the ordinary enemies out between the
// players.
const int CAM_MODE_LOCK = 2;
const int CAM_MODE_LOCK_ALL = 10;

bool _paused() { return g_CPauseMgr.GetLevel() > 0; }

float _scale() { return FrameRateMgr_GetScale(); }

bool _living(const CEnemyBase* e) { return e->m_fHp > 0.0f; }

KfVectorNNGL _zero() { return KfVectorPoint(0.0f, 0.0f, 0.0f); }

// An enemy the stage script and the camera still count: alive and not
// waiting before the shutter, or kept counted by the camera until its end.
bool _active(const CEnemyBase* e) {
    if (e->m_fHp > 0.0f && !e->m_bBeforeShutter) {
        return true;
    }
    return e->m_bShutterCamCount && e->m_iMode != ENEMY_MODE_END;
}

// Unlike _active this does not look at hit points, so a dead enemy that is past the shutter still
// counts as present as long as it has a slot.
bool _camPresent(const CEnemyBase* e) {
    return !e->m_bBeforeShutter || (e->m_bShutterCamCount && e->m_iMode != ENEMY_MODE_END);
}

void _seStart(int slot, int id, float volume) { (s_io.seStart ? s_io.seStart : kRealIo.seStart)(slot, id, volume); }

void _seStop(int slot) { (s_io.seStop ? s_io.seStop : kRealIo.seStop)(slot); }

// The crowd weight of the lynch and push-down attack centres: never squared.
float _crowdWeight(CEnemyBase* e) {
    // Falls in a straight line from 1 at distance 0 to 0 at the crowd range, so half the range
    // gives 0.5. It is clamped before the camera weight is applied, and the result is then raised
    // to the minimum weight.
    float w = (ENEMY_MGR_CROWD_RANGE - e->GetDistance()) / ENEMY_MGR_CROWD_RANGE;
    if (w < 0.0f) {
        w = 0.0f;
    }
    w *= e->m_fCamWeight;
    return w < ENEMY_MGR_MIN_WEIGHT ? ENEMY_MGR_MIN_WEIGHT : w;
}

// Half of a weighted mean: the caller has to add the same w to its own total, which _divide later
// uses.
void _addWeighted(KfVectorNNGL* sum, const KfVectorNNGL& p, float w) {
    sum->x += p.x * w;
    sum->y += p.y * w;
    sum->z += p.z * w;
}

// With no weight at all it leaves out untouched and returns 0, which also avoids a division by
// zero. Callers that promise a zero vector on failure must clear out first.
int _divide(KfVectorNNGL* out, const KfVectorNNGL& sum, float total) {
    if (total <= 0.0f) {
        return 0;
    }
    *out = KfVectorPoint(sum.x / total, sum.y / total, sum.z / total);
    return 1;
}

void _setPos(CEnemyBase* e, const KfVectorNNGL& p) {
    e->m_Pos.x = p.x;
    e->m_Pos.y = p.y;
    e->m_Pos.z = p.z;
}

}  // namespace

// A 64-bit linear congruential step on the shared global seed. The upper half is returned because
// the low bits of such a generator repeat with short periods, and the mask drops the top bit so
// that the result also fits a signed int. Each call changes what later users of the seed will
// draw.
uint32_t EnemyMgr_RandomDraw() {
    _zelk_random_seed_int = _zelk_random_seed_int * 0x5851F42D4C957F2DULL + 1;
    return uint32_t(_zelk_random_seed_int >> 32) & 0x7FFFFFFFu;
}

void EnemyMgr_SetBossFactory(EnemyBossFactory factory) { s_bossFactory = factory; }

// The table is copied, so the caller's struct need not outlive the call. Null puts the real calls
// back.
void EnemyMgrIoLinks_Install(const EnemyMgrIoLinks* links) { s_io = links ? *links : kRealIo; }

const EnemyMgrIoLinks& EnemyMgrIoLinksGet() { return s_io; }

const EnemyMgrIoLinks& EnemyMgrIoLinksReal() { return kRealIo; }

// ---------------------------------------------------------------------------
// Creation and destruction

CEnemyMgr::CEnemyMgr(MlTask* parent)
    : MlTask(parent),
      m_pBoss(nullptr),
      m_iCatchFlags(-1),
      m_iJumpCount(0),
      m_iCatchCount(0),
      m_bThrow(0),
      m_fTargetTimer(0.0f),
      m_iPushDownCount(0),
      m_iPushDownAttackCount(0),
      m_bPushDownAttackLock(0),
      m_pThrowEnemy(nullptr),
      m_iCatchGaugeRank(12),
      m_fCatchGaugeScale(1.0f),
      m_fCatchStartValue(0.0f),
      m_bShutterMove(1),
      m_iTaigunChannel(-1),
      m_fTaigunTime(0.0f),
      m_bGrab(0),
      m_pGrabEnemy(nullptr),
      m_fTexLODBias(ENEMY_MGR_LOD_BIAS),
      m_fSavedTexLODBias(0.0f) {
    for (CEnemyBase*& e : m_pEnemy) {
        e = nullptr;
    }
    for (CAvpVizovezo*& p : m_pVizovezo) {
        p = nullptr;
    }
    for (CBloodEffect*& b : m_pBloodEffect) {
        b = nullptr;
    }
    // The newest manager takes over the global; an older one that is destroyed later leaves it
    // alone, because the destructor compares before clearing.
    pEnemyMgr = this;
}

// The global is cleared first, so code that tests pEnemyMgr while the packages are being deleted
// already finds no manager. Enemies and blood effects are not deleted in this body.
CEnemyMgr::~CEnemyMgr() {
    if (pEnemyMgr == this) {
        pEnemyMgr = nullptr;
    }
    for (int i = 0; i < ENEMY_MGR_PACKAGE_NUM; i++) {
        DeleteVizovezo(i);
    }
    _stopTaigun();
}

CEnemyMgr* new_EnemyMgr(MlTask* parent) { return new CEnemyMgr(parent); }

// Main calls this on each frame without sound time left, so it has to be harmless to repeat: a
// negative channel means nothing is held, and the channel is set back to -1 at the end.
void CEnemyMgr::_stopTaigun() {
    if (m_iTaigunChannel < 0) {
        return;
    }
    // The sound is stopped while the slot is still reserved; once the slot is released it can be
    // handed to another sound.
    _seStop(m_iTaigunChannel);
    if (pSoundMgr) {
        pSoundMgr->ReleaseSeSlot(m_iTaigunChannel);
    }
    m_iTaigunChannel = -1;
}

// Drops the grab and the throw held by this enemy, each pointer together with its flag, so that a
// set flag is not left with an empty pointer. The enemy keeps its place in the slot table; Forget
// is the call that clears that too.
void CEnemyMgr::ReleaseReferences(CEnemyBase* enemy) {
    if (m_pGrabEnemy == enemy) {
        m_pGrabEnemy = nullptr;
        m_bGrab = 0;
    }
    if (m_pThrowEnemy == enemy) {
        m_pThrowEnemy = nullptr;
        m_bThrow = 0;
    }
}

// Removes each pointer to the enemy that the manager uses to reach it: the slot, the boss pointer
// and, through ReleaseReferences, the grab and the throw. The pointer is only compared, not
// followed, so this suits an enemy that is in the middle of its destruction.
void CEnemyMgr::Forget(CEnemyBase* enemy) {
    for (CEnemyBase*& e : m_pEnemy) {
        if (e == enemy) {
            e = nullptr;
        }
    }
    if (m_pBoss == enemy) {
        m_pBoss = nullptr;
    }
    ReleaseReferences(enemy);
}

// Returns the address of the empty slot rather than an index, so that the new effect can be given
// the place where its own pointer is stored. With all slots taken the result is null, and
// ColliHitMsg then makes no blood.
CBloodEffect** CEnemyMgr::FreeBloodSlot() {
    for (CBloodEffect*& b : m_pBloodEffect) {
        if (b == nullptr) {
            return &b;
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Per frame

void CEnemyMgr::Main() {
    const bool paused = _paused();
    // The crowd sound's time runs down without regard to the paused flag, by the frame-rate scale
    // instead of a fixed 1. Time that has run out, or was never set, leads to _stopTaigun.
    if (m_fTaigunTime > 0.0f) {
        m_fTaigunTime -= _scale();
    }
    if (m_fTaigunTime <= 0.0f) {
        _stopTaigun();
    }
    if (!paused) {
        _groupEvents();
    }
    _targetBalance(paused);
}

// Turns enemy flags into single calls on the player manager. The flags are counted afresh and
// compared with the counts of the previous run: going from 1 to 2 fires, staying at 2 does not,
// and falling to 0 only makes the next rise possible. While paused it does not run, so the stored
// counts stay as they were.
void CEnemyMgr::_groupEvents() {
    int jumping = 0, catching = 0, pushing = 0, attacking = 0;
    for (CEnemyBase* e : m_pEnemy) {
        if (e == nullptr) {
            continue;
        }
        jumping += e->m_bJump ? 1 : 0;
        catching += e->m_bCatch ? 1 : 0;
        // A push-down counts only from a living enemy, while a jump or a catch counts whatever the
        // hit points are. For the boss below, none of the four looks at the hit points.
        pushing += _living(e) && e->m_bPushDown ? 1 : 0;
        attacking += _living(e) && e->m_bPushDownAttack ? 1 : 0;
    }
    if (m_pBoss) {
        jumping += m_pBoss->m_bJump ? 1 : 0;
        catching += m_pBoss->m_bCatch ? 1 : 0;
        pushing += m_pBoss->m_bPushDown ? 1 : 0;
        attacking += m_pBoss->m_bPushDownAttack ? 1 : 0;
    }

    if (jumping > m_iJumpCount && pPlayerMgr) {
        pPlayerMgr->JumpingEnemy(2, 0);
    }
    // The catch settings are members of the manager, so whoever starts a catch must have set them
    // before this frame's count shows the rise.
    if (catching > m_iCatchCount && pPlayerMgr) {
        pPlayerMgr->CatchPlayer(2, m_iCatchFlags, m_iCatchGaugeRank, m_fCatchGaugeScale, m_fCatchStartValue, -1, -1,
                                -1, -1.0f);
    }
    // The push-down starts only when GetNowPlayer(0) gives a player and no push-down, catch or
    // push attack is running. The new count is stored in either case, so a rise refused here is
    // not tried again on the next frame.
    if (pushing > m_iPushDownCount && pPlayerMgr && pPlayerMgr->GetNowPlayer(0) != -1 && !pPlayerMgr->pushDown &&
        !pPlayerMgr->catching && !pPlayerMgr->pushAttack) {
        CPlayerMgr& p = *pPlayerMgr;
        p.pushDown = 1;
        p.gaugeMax = PUSHDOWN_GAUGE_MAX;
        p.catchTimeTotal = 0.0f;
        p.catchKind = PUSHDOWN_KIND;
        // A fresh struggle: the swing totals and both catch times are cleared, and the gauge
        // starts at 5 of 10, halfway.
        p.swingTotal[0] = p.swingTotal[1] = 0.0f;
        p.gauge = PUSHDOWN_GAUGE;
        p.swingAccepted = 0;
        p.pushFactor = 1.0f;
        p.catchTimeLeft = 0.0f;
        if (pCamCtrlMgr) {
            pCamCtrlMgr->SetCamCtrlMode(CAM_MODE_PUSHDOWN, 0, CAM_PUSHDOWN_FRAMES);
            KfVectorNNGL amp = KfVectorDirection(0.0f, -0.5f, 1.0f);
            pCamCtrlMgr->SetShake(&amp, 10.0f, 1024, 2, 0.0f);
        }
    }
    if (attacking > m_iPushDownAttackCount && pPlayerMgr) {
        pPlayerMgr->PushDownAttackPlayer(2);
    }
    // Stored after all four comparisons, since these are the values the next run compares against.
    // m_iCatchCount is also what IsCatchEnd reads in between.
    m_iPushDownCount = pushing;
    m_iPushDownAttackCount = attacking;
    m_iCatchCount = catching;
    m_iJumpCount = jumping;
}

// Hands out targets only in the two lock camera modes. During a pause the timer stands still, but
// the check below still runs, so an undecided enemy gets its target even then.
void CEnemyMgr::_targetBalance(bool paused) {
    const int mode = pCamCtrlMgr && pCamCtrlMgr->currentWork ? pCamCtrlMgr->currentWork->mode : 0;
    if (mode == CAM_MODE_LOCK || mode == CAM_MODE_LOCK_ALL) {
        if (!paused) {
            m_fTargetTimer -= _scale();
            if (m_fTargetTimer < 0.0f) {
                m_fTargetTimer = 0.0f;
            }
        }
        bool undecided = false;
        int toPlayer1 = 0, toPlayer2 = 0;
        for (CEnemyBase* e : m_pEnemy) {
            if (e == nullptr) {
                continue;
            }
            undecided |= e->m_iTargetPlayer == ENEMY_TARGET_UNDECIDED;
            toPlayer1 += e->m_iTargetPlayer == ENEMY_TARGET_PLAYER1 ? 1 : 0;
            toPlayer2 += e->m_iTargetPlayer == ENEMY_TARGET_PLAYER2 ? 1 : 0;
        }
        // An undecided enemy forces a new share-out at once. Otherwise the split must differ by
        // more than one and the timer must have run out: 3 against 1 qualifies, 2 against 1 does
        // not. Restarting the timer keeps the enemies from switching targets on each frame.
        if (undecided || (std::abs(toPlayer1 - toPlayer2) > 1 && m_fTargetTimer <= 0.0f)) {
            SetZakoTarget();
            m_fTargetTimer = ENEMY_MGR_TARGET_TIME;
        }
    }
    bool anyActive = false;
    for (CEnemyBase* e : m_pEnemy) {
        if (e && _active(e)) {
            anyActive = true;
            break;
        }
    }
    // With no active enemy left the timer is cleared, so an uneven next group can be balanced
    // without waiting out the old time. This happens in all camera modes.
    if (!anyActive) {
        m_fTargetTimer = 0.0f;
    }
}

// Gives targets in two steps: first by position, where an enemy on the outer side of a player goes
// to that player, then by count for those still undecided. An enemy that already has a target and
// lies on neither outer side keeps it.
void CEnemyMgr::SetZakoTarget() {
    int countA = 0, countB = 0;
    for (CEnemyBase* e : m_pEnemy) {
        if (e) {
            countA += e->m_iTargetPlayer == ENEMY_TARGET_PLAYER1 ? 1 : 0;
            countB += e->m_iTargetPlayer == ENEMY_TARGET_PLAYER2 ? 1 : 0;
        }
    }
    KfVectorNNGL p1 = _zero(), p2 = _zero();
    if (pPlayerMgr) {
        pPlayerMgr->GetPlayerPosition(&p1, 0, 1.0f, 0);
        pPlayerMgr->GetPlayerPosition(&p2, 1, 1.0f, 0);
    }
    const KfVectorNNGL m = KfVectorPoint((p1.x + p2.x) * 0.5f, (p1.y + p2.y) * 0.5f, (p1.z + p2.z) * 0.5f);
    // True when the enemy lies past player p as seen from the midpoint m, by the sign of a dot
    // product. With players at x 0 and 4, m is 2: an enemy at -1 gives (-1 - 0) * (0 - 2) = 2 and
    // belongs to player 1, while one at 1 gives -2 and -6 and belongs to neither. If both players
    // stand on one point the product is 0, and position decides nothing.
    auto beyond = [&m](const KfVectorNNGL& e, const KfVectorNNGL& p) {
        return (e.x - p.x) * (p.x - m.x) + (e.y - p.y) * (p.y - m.y) + (e.z - p.z) * (p.z - m.z) > 0.0f;
    };
    for (CEnemyBase* e : m_pEnemy) {
        if (e == nullptr) {
            continue;
        }
        KfVectorNNGL pos;
        e->GetPos(pos);
        if (beyond(pos, p1)) {
            e->m_iTargetPlayer = ENEMY_TARGET_PLAYER1;
            countA++;
        } else if (beyond(pos, p2)) {
            e->m_iTargetPlayer = ENEMY_TARGET_PLAYER2;
            countB++;
        }
    }
    for (CEnemyBase* e : m_pEnemy) {
        if (e && e->m_iTargetPlayer == ENEMY_TARGET_UNDECIDED) {
            // The smaller side gets the next enemy, and a tie goes to player 1. From counts 2 and
            // 1 the first undecided enemy goes to player 2 and the next, now at 2 and 2, to player
            // 1.
            if (countB < countA) {
                e->m_iTargetPlayer = ENEMY_TARGET_PLAYER2;
                countB++;
            } else {
                e->m_iTargetPlayer = ENEMY_TARGET_PLAYER1;
                countA++;
            }
        }
    }
}

void CEnemyMgr::MainOut() {
    // The separation writes positions, so a pause has to stop it or the enemies would go on
    // drifting apart.
    if (_paused()) {
        return;
    }
    _CheckEnemyHajiki();
}

// Pushes overlapping enemies apart in two separate passes. Living ground enemies are compared in
// the x-z plane by their previous positions and moved a small, frame-scaled step; body enemies are
// compared in all three axes and moved a quarter of the overlap each. An enemy belongs to at most
// one pass through its separation class, so the two kinds do not push each other.
void CEnemyMgr::_CheckEnemyHajiki() {
    // The ground pass reads what it compares from one packed table in slot
    // order. The pairs within reach are found by a sweep along x over the
    // table sorted by x, then pushed in slot order (i before j), which gives
    // the same positions as walking every pair: the others push nothing.
    struct Ground {
        float x, z, radius;
        int group;
        CEnemyBase* e;
    };
    Ground ground[ENEMY_MGR_SLOT_NUM];
    uint16_t byX[ENEMY_MGR_SLOT_NUM];
    CEnemyBase* body[ENEMY_MGR_SLOT_NUM];
    int nGround = 0, nBody = 0;
    float maxRadius = 0.0f;
    for (CEnemyBase* e : m_pEnemy) {
        if (e == nullptr) {
            continue;
        }
        if (e->m_iSeparationClass == ENEMY_SEPARATION_GROUND && _living(e)) {
            // byX holds indices into ground, not slot numbers. Both tables are filled in slot
            // order, so comparing indices still compares slot order.
            byX[nGround] = uint16_t(nGround);
            ground[nGround++] = {e->m_PrevPos.x, e->m_PrevPos.z, e->m_fCapsuleRadius, e->m_iPushGroup, e};
            maxRadius = std::max(maxRadius, e->m_fCapsuleRadius);
        } else if (e->m_iSeparationClass == ENEMY_SEPARATION_BODY && e->m_bPushApart) {
            body[nBody++] = e;
        }
    }
    std::sort(byX, byX + nGround, [&ground](uint16_t l, uint16_t r) { return ground[l].x < ground[r].x; });
    // No pair can reach further than this, because 0.75 * (ra + rb) is at most 0.75 * 2 *
    // maxRadius. With radii 1 and 2 the pair's reach is 2.25 and the bound is 3. A smaller bound
    // would end the sweep too early and miss pairs.
    const float maxReach = 1.5f * maxRadius;
    int nPairs = 0;
    for (int p = 0; p < nGround; p++) {
        const Ground& a = ground[byX[p]];
        // The table is sorted by x, so once the gap reaches the bound all later entries are at
        // least as far away and the inner loop may stop.
        for (int q = p + 1; q < nGround && ground[byX[q]].x - a.x < maxReach; q++) {
            const Ground& b = ground[byX[q]];
            const float dx = b.x - a.x, dz = b.z - a.z;
            const float reach = 0.75f * (a.radius + b.radius);
            const float d2 = dx * dx + dz * dz;
            // A distance of exactly 0 is left out here because the push below divides by it.
            if (d2 > 0.0f && d2 < reach * reach) {
                // The sweep meets a pair in x order, so the smaller index is put first again and
                // packed into the upper half: 1 and 3 become 0x00010003. Sorting these numbers
                // then sorts by i and, within one i, by j. Indices have to stay below 65536, and
                // m_aHajikiPair needs room for each pair of slots.
                const uint32_t i = std::min(byX[p], byX[q]), j = std::max(byX[p], byX[q]);
                m_aHajikiPair[nPairs++] = i << 16 | j;
            }
        }
    }
    std::sort(m_aHajikiPair, m_aHajikiPair + nPairs);
    const float scale = _scale();
    for (int n = 0; n < nPairs; n++) {
        const Ground& a = ground[m_aHajikiPair[n] >> 16];
        const Ground& b = ground[m_aHajikiPair[n] & 0xFFFF];
        const float dx = b.x - a.x;
        const float dz = b.z - a.z;
        const float reach = 0.75f * (a.radius + b.radius);
        const float dist = std::sqrt(dx * dx + dz * dz);
        // Enemies of the same push group part at half the speed of enemies from different groups.
        const float k = a.group == b.group ? 0.04f : 0.08f;
        // Dividing by dist turns dx and dz into a unit direction. With radii 1 and 1, a distance
        // of 1, scale 1 and one common group: reach is 1.5, f is 0.5 * 0.04 = 0.02, and the step
        // is 0.02.
        const float f = (reach - dist) / dist * scale * k;
        const float px = dx * f, pz = dz * f;
        // The step comes from the table, but it is added to the base position read now, so that
        // the pushes from several neighbours add up instead of replacing each other.
        KfVectorNNGL pa, pb;
        a.e->GetBasePos(pa);
        b.e->GetBasePos(pb);
        // The lower group gives way. Between groups 1 and 2 only the enemy of group 1 moves,
        // within one group both move, and a group at or above ENEMY_PUSH_GROUP_FIXED stays where
        // it is while still pushing others.
        if (b.group < ENEMY_PUSH_GROUP_FIXED && b.group <= a.group) {
            _setPos(b.e, KfVectorPoint(pb.x + px, pb.y, pb.z + pz));
        }
        if (a.group < ENEMY_PUSH_GROUP_FIXED && a.group <= b.group) {
            _setPos(a.e, KfVectorPoint(pa.x - px, pa.y, pa.z - pz));
        }
    }
    for (int i = 0; i < nBody; i++) {
        CEnemyBase* a = body[i];
        if (a->m_iMode == ENEMY_MODE_END) {
            continue;
        }
        for (int j = i + 1; j < nBody; j++) {
            CEnemyBase* b = body[j];
            // Both positions are read again for each pair, since an earlier pair of this pass may
            // have moved either enemy.
            KfVectorNNGL pa, pb;
            a->GetBasePos(pa);
            b->GetBasePos(pb);
            const float dx = pa.x - pb.x, dy = pa.y - pb.y, dz = pa.z - pb.z;
            const float reach = a->m_fCapsuleRadius + b->m_fCapsuleRadius;
            // The test that follows is a negated less-than, so a NaN distance skips the pair too
            // instead of spreading into both positions.
            const float d2 = dx * dx + dy * dy + dz * dz;
            // Two enemies at one point have no direction to part along.
            if (!(d2 < reach * reach) || d2 <= 0.0f) {
                continue;
            }
            const float dist = std::sqrt(d2);
            // Each side moves a quarter of the overlap: with radii 1 and 1 at distance 1 both move
            // 0.25, and the distance becomes 1.5. The overlap therefore shrinks over several
            // frames without a jump. No frame-rate scale is applied here.
            const float s = (reach - dist) * 0.25f / dist;
            _setPos(a, KfVectorPoint(pa.x + dx * s, pa.y + dy * s, pa.z + dz * s));
            _setPos(b, KfVectorPoint(pb.x - dx * s, pb.y - dy * s, pb.z - dz * s));
        }
    }
}

// ---------------------------------------------------------------------------
// Group positions

float CEnemyMgr::GetEnemyCamWeight(KfVectorNNGL* sum, CEnemyBase* enemy, float range, unsigned strict) {
    // Adds the weighted centre to sum and returns the weight, which the caller must add to its
    // total. The weight falls from 1 at distance 0 to 0 at range, and a range of 0 or less gives 0
    // instead of a division by zero.
    float w = 0.0f;
    if (range > 0.0f) {
        w = (range - enemy->GetDistance()) / range;
        if (w < 0.0f) {
            w = 0.0f;
        }
    }
    w *= enemy->m_fCamWeight;
    // Strict lets an enemy out of range drop out with weight 0; otherwise it is lifted to the
    // minimum weight.
    if (strict) {
        w = w < 0.0f ? 0.0f : w;
    } else {
        w = w < ENEMY_MGR_MIN_WEIGHT ? ENEMY_MGR_MIN_WEIGHT : w;
    }
    // Squaring draws the centre towards near enemies: weights 0.9 and 0.5 become 0.81 and 0.25.
    // Camera class 2 keeps its plain weight.
    if (enemy->m_iCamClass != 2) {
        w *= w;
    }
    KfVectorNNGL c;
    enemy->GetCenterPos(c);
    _addWeighted(sum, c, w);
    return w;
}

// Weighted centre of the living enemies and, on request, of the boss, whose hit points are not
// tested. Since out is cleared first, a return of 0 always comes with a zero vector.
int CEnemyMgr::GetEnemyCenter(KfVectorNNGL* out, float range, unsigned strict, unsigned withBoss) {
    *out = _zero();
    KfVectorNNGL sum = _zero();
    float total = 0.0f;
    for (CEnemyBase* e : m_pEnemy) {
        if (e && _living(e)) {
            total += GetEnemyCamWeight(&sum, e, range, strict);
        }
    }
    if (withBoss && m_pBoss) {
        total += GetEnemyCamWeight(&sum, m_pBoss, range, strict);
    }
    if (total <= 0.0f) {
        if (strict) {
            return 0;
        }
        // Second try when not strict and nothing had weight. If at least one enemy still counts as
        // present for the camera, all filled slots are weighed, dead enemies included, so the
        // camera can go on looking at them. The boss takes no part here.
        int present = 0;
        for (CEnemyBase* e : m_pEnemy) {
            present += e && _camPresent(e) ? 1 : 0;
        }
        if (present == 0) {
            return 0;
        }
        sum = _zero();
        total = 0.0f;
        for (CEnemyBase* e : m_pEnemy) {
            if (e) {
                total += GetEnemyCamWeight(&sum, e, range, 0);
            }
        }
    }
    return _divide(out, sum, total);
}

// Position of a node of the enemy that is throwing, or a zero vector and 0 when there is none. The
// flag and the pointer are both required.
int CEnemyMgr::GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame) {
    out->x = out->y = out->z = 0.0f;
    if (!m_bThrow || m_pThrowEnemy == nullptr) {
        return 0;
    }
    if (m_pThrowEnemy->m_bMirror) {
        // A mirrored enemy has its sides exchanged, so nodes 27 and 38 trade places and the others
        // stay as asked.
        node = node == 27 ? 38 : node == 38 ? 27 : node;
    }
    // The head node is read by GetNodePos and takes no account of the frame argument; the other
    // nodes are evaluated for the given frame.
    if (node == ENEMY_CAPSULE_HEAD) {
        m_pThrowEnemy->GetNodePos(*out, node);
    } else {
        m_pThrowEnemy->GetNodePosByFrameNo(*out, node, frame);
    }
    return 1;
}

float CEnemyMgr::GetThrowingEnemyFrameNo() {
    if (!m_bThrow || m_pThrowEnemy == nullptr || m_pThrowEnemy->m_MainLink.m_pMotion == nullptr) {
        return 0.0f;
    }
    // Counted from the start of the motion: at frame 35 of a motion that starts at 30 the result
    // is 5. The 0 returned without a thrower looks the same as the first frame, so callers who
    // need the difference must ask HasThrowingEnemy.
    return m_pThrowEnemy->m_MainLink.m_fFrame - m_pThrowEnemy->m_MainLink.m_pMotion->GetStartMotionFrame();
}

// Compares two moments: m_iCatchCount is the count of the last _groupEvents, the flags are read
// now. The answer is 1 only between the last catch flag going down and the next _groupEvents,
// which stores 0 and ends the window. A pause holds the window open.
int CEnemyMgr::IsCatchEnd() {
    if (m_iCatchCount <= 0) {
        return 0;
    }
    for (CEnemyBase* e : m_pEnemy) {
        if (e && e->m_bCatch) {
            return 0;
        }
    }
    return m_pBoss && m_pBoss->m_bCatch ? 0 : 1;
}

// ---------------------------------------------------------------------------
// Modes, sound, damage, packages

int CEnemyMgr::ChangeModeAll(int id, int mode) {
    // The id is tested before SetMode in each condition, so other enemies are not touched. The
    // result is 1 if at least one SetMode reported success, not merely because the id was found.
    int any = 0;
    for (CEnemyBase* e : m_pEnemy) {
        if (e && e->m_iId == id && e->SetMode(mode)) {
            any = 1;
        }
    }
    if (m_pBoss && m_pBoss->m_iId == id && m_pBoss->SetMode(mode)) {
        any = 1;
    }
    return any;
}

// The flag stays down until enemySetSceneReset raises it for a new scene; enemies read it through
// enemymgr_link::shutterMove. Those already waiting before the shutter are sent to the wait mode
// here.
void CEnemyMgr::BeforeShutterMoveDisable() {
    m_bShutterMove = 0;
    for (CEnemyBase* e : m_pEnemy) {
        if (e && e->m_bBeforeShutter) {
            e->SetMode(ENEMY_MODE_WAIT);
        }
    }
}

int CEnemyMgr::SetTaigunSE(int kind, float time) {
    // Refused before anything is stopped, so a call without a positive time leaves a running crowd
    // sound alone.
    if (time <= 0.0f) {
        return 0;
    }
    // Every kind plays the one crowd sound; a random kind still takes its draw.
    if (kind < 0 || kind > 2) {
        EnemyMgr_RandomDraw();
    }
    // The old slot is given back before a new one is reserved, so at most one slot is held and the
    // old one is free for this very request.
    _stopTaigun();
    if (pSoundMgr == nullptr) {
        return 0;
    }
    m_iTaigunChannel = pSoundMgr->ReserveSeSlot();
    // Any negative answer is stored as -1, and _stopTaigun then has nothing to release.
    if (m_iTaigunChannel < 0) {
        m_iTaigunChannel = -1;
        return 0;
    }
    // Main counts this down and stops the sound when it reaches 0, so the caller need not stop it.
    m_fTaigunTime = time;
    _seStart(m_iTaigunChannel, ENEMY_MGR_TAIGUN_SOUND, 1.0f);
    return 1;
}

// The attacking enemy is not used, and the answer is 1 even when there is no player manager to
// take the damage.
int CEnemyMgr::SetPlayerDamage(int target, int kind, CEnemyBase*) {
    if (pPlayerMgr) {
        pPlayerMgr->DamagePlayer(target, kind);
    }
    return 1;
}

int CEnemyMgr::SetVizovezo(int index, int bank, int entry1, int entry2) {
    // Deleting the old package doubles as the range check: on failure the index is unusable, and
    // on success the slot is empty and ready. The 1 returned at the end says that the index was
    // valid, not that the load went well.
    if (!DeleteVizovezo(index)) {
        return 0;
    }
    m_pVizovezo[index] = EnemyMgr_LoadPackage(bank, entry1, entry2);
    return 1;
}

CAvpVizovezo* EnemyMgr_LoadPackage(int bank, int entry1, int entry2) {
    // The shader flag table is global state, so the load has to stand between this call and the
    // one that puts the default back. Otherwise the package would be loaded with the default
    // flags, or later drawing objects would inherit these. The caller owns the returned package.
    HyNnSetShaderFlagTable(ShaderFlagTblList[ENEMY_MGR_PACKAGE_SHADER_TABLE]);
    CAvpVizovezo* package = new CAvpVizovezo();
    IzChunk* data = DataMgr_GetChunkAs(bank, entry1, DATA_KIND_ABDA);
    IzChunk* resources = DataMgr_GetChunkAs(bank, entry2, DATA_KIND_ABRS);
    (s_io.loadPackage ? s_io.loadPackage : kRealIo.loadPackage)(package, data, resources);
    HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());
    return package;
}

int CEnemyMgr::DeleteVizovezo(int index) {
    if (index < 0 || index >= ENEMY_MGR_PACKAGE_NUM) {
        return 0;
    }
    // Deleting null does nothing, so an empty slot also returns 1. Clearing the slot keeps a
    // second call from deleting the same package twice.
    delete m_pVizovezo[index];
    m_pVizovezo[index] = nullptr;
    return 1;
}

// Calls come as on, then off. On saves the current bias before writing its own, and off writes the
// saved one back, so a second on without an off between them would save the enemy bias as if it
// were the old one. Without an earlier on, the saved value is the constructor's 0.
void CEnemyMgr::SetEnemyTextureLODBias(unsigned on) {
    HyEnv* env = _hy_env_current;
    if (env == nullptr) {
        return;
    }
    if (on) {
        m_fSavedTexLODBias = env->GetCurrentAttribute()->m_lodBias;
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_lodBias = m_fTexLODBias;
    } else {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_lodBias = m_fSavedTexLODBias;
    }
}

// ---------------------------------------------------------------------------
// The script interface

int EnemyMgr_CreateZako(SEnemyCreateParam*) { return 0; }

int EnemyMgr_CreateBoss(SEnemyCreateParam* param) {
    // A second boss is refused while m_pBoss is set, so the old one must be forgotten first. The
    // factory gets the address of the boss pointer and its return value is stored there as well; a
    // null return leaves no boss and gives 0.
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr || param == nullptr || m->m_pBoss != nullptr || param->type != ENEMY_MGR_BOSS_TYPE ||
        s_bossFactory == nullptr) {
        return 0;
    }
    CEnemyBase* boss = s_bossFactory(m, param, &m->m_pBoss);
    m->m_pBoss = boss;
    return boss ? 1 : 0;
}

namespace {

// Kills the ordinary enemies that pass the test, each after the manager's
// references to it are cleared; 1 if any.
template <class Test>
int _killZako(Test test) {
    // The boss is not considered. The loop works on a copy of each pointer and does not use it
    // after Kill, so it does not matter if the slot is cleared during that call.
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr) {
        return 0;
    }
    int any = 0;
    for (CEnemyBase* e : m->m_pEnemy) {
        if (e && test(e)) {
            m->ReleaseReferences(e);
            e->Kill();
            any = 1;
        }
    }
    return any;
}

// Turns the screen test around for the two KillZakoBack functions, which remove only enemies that
// are off the screen.
bool _offScreen(CEnemyBase* e) { return !e->IsInScreen(0.01f); }

}  // namespace

int EnemyMgr_KillZakoFromID(int id) {
    return _killZako([id](CEnemyBase* e) { return e->m_iId == id; });
}

int EnemyMgr_KillZakoAll() {
    return _killZako([](CEnemyBase*) { return true; });
}

int EnemyMgr_KillZakoBackFromID(int id) {
    return _killZako([id](CEnemyBase* e) { return e->m_iId == id && _offScreen(e); });
}

int EnemyMgr_KillZakoBackAll() { return _killZako(_offScreen); }

int EnemyMgr_KillBloodEffect() {
    if (pEnemyMgr == nullptr) {
        return 0;
    }
    int any = 0;
    // Both the slot the effect points back to and the slot being walked are cleared before Kill,
    // so neither still names the effect once it is going away.
    for (CBloodEffect*& b : pEnemyMgr->m_pBloodEffect) {
        CBloodEffect* effect = b;
        if (effect == nullptr) {
            continue;
        }
        if (effect->slot) {
            *effect->slot = nullptr;
        }
        b = nullptr;
        effect->Kill();
        any = 1;
    }
    return any;
}

int EnemyMgr_DeleteVizovezoAll() {
    if (pEnemyMgr == nullptr) {
        return 0;
    }
    for (int i = 0; i < ENEMY_MGR_PACKAGE_NUM; i++) {
        pEnemyMgr->DeleteVizovezo(i);
    }
    return 1;
}

int EnemyMgr_BossVanish() {
    if (pEnemyMgr == nullptr || pEnemyMgr->m_pBoss == nullptr) {
        return 0;
    }
    // The boss pointer is kept here, so until the boss is forgotten the queries still find it and
    // CreateBoss still refuses a new one.
    pEnemyMgr->m_pBoss->Vanish();
    return 1;
}

int EnemyMgr_ChangeStateAll(int id, int state) {
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr) {
        return 0;
    }
    int any = 0;
    for (CEnemyBase* e : m->m_pEnemy) {
        // Ordinary enemies and the boss are asked with different state levels. As in
        // ChangeModeAll, the result tells whether some SetState accepted, not whether the id
        // exists.
        if (e && e->m_iId == id && e->SetState(state, STATE_LEVEL_MGR_ENEMY)) {
            any = 1;
        }
    }
    if (m->m_pBoss && m->m_pBoss->m_iId == id && m->m_pBoss->SetState(state, STATE_LEVEL_MGR_BOSS)) {
        any = 1;
    }
    return any;
}

void EnemyMgr_ReleaseCatched() {
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr) {
        return;
    }
    for (CEnemyBase* e : m->m_pEnemy) {
        // Enemies with ENEMY_MGR_RELEASE_ID are released even when they hold nobody. The flags and
        // the grab are cleared before ReleaseCatchMsg, so code run by that message already finds
        // the enemy free.
        if (e && (e->m_bCatch || e->m_iId == ENEMY_MGR_RELEASE_ID)) {
            e->m_bJump = 0;
            e->m_bCatch = 0;
            if (m->m_pGrabEnemy == e) {
                m->m_pGrabEnemy = nullptr;
                m->m_bGrab = 0;
            }
            e->ReleaseCatchMsg();
        }
    }
    if (m->m_pBoss && m->m_pBoss->m_bCatch) {
        m->m_pBoss->ReleaseCatch();
        m->m_pBoss->ReleaseCatchMsg();
    }
}

// Ends the push-down, either plainly or, with attack set, by turning the pushers into attackers.
// With two living pushers and no lock, the push flags drop and the attack flags rise, so the next
// _groupEvents sees 0 become 2 and calls PushDownAttackPlayer once, unless PushDownCancelMsg
// changes the flags.
int EnemyMgr_PushDownEnd(unsigned attack) {
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr) {
        return 0;
    }
    auto end = [m, attack](CEnemyBase* e) {
        if (attack && !m->m_bPushDownAttackLock) {
            e->m_bPushDownAttack = 1;
        }
        e->m_bPushDown = 0;
        return e->PushDownCancelMsg(attack);
    };
    for (CEnemyBase* e : m->m_pEnemy) {
        if (e && e->m_bPushDown) {
            end(e);
        }
    }
    if (m->m_pBoss && m->m_pBoss->m_bPushDown) {
        // If the boss was pushing, its answer to the cancel message is the result; otherwise it is
        // the attack argument itself. The answers of ordinary enemies are dropped.
        return end(m->m_pBoss);
    }
    return int(attack);
}

int EnemyMgr_EvtMessage(int id, int message, int value) {
    CEnemyMgr* m = pEnemyMgr;
    if (m == nullptr) {
        return 0;
    }
    int any = 0;
    for (CEnemyBase* e : m->m_pEnemy) {
        // An id of -1 addresses all ordinary enemies but is no wildcard for the boss, who needs
        // his exact id. The result means that someone was addressed, not that the message had an
        // effect.
        if (e && (id == -1 || e->m_iId == id)) {
            e->OnEnemyMessage(message, value, -1);
            any = 1;
        }
    }
    if (m->m_pBoss && m->m_pBoss->m_iId == id) {
        m->m_pBoss->OnEnemyMessage(message, value, -1);
        any = 1;
    }
    return any;
}

// First half of a scene change: marks all current enemies and the boss as old. Those whose
// m_bNewScene is still 0 when EnemyMgr_FinishCrossFade runs are killed there, so an enemy that
// should survive must get the flag between the two calls.
void EnemyMgr_StartCrossFade() {
    if (pEnemyMgr == nullptr) {
        return;
    }
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        if (e) {
            e->m_bNewScene = 0;
        }
    }
    if (pEnemyMgr->m_pBoss) {
        pEnemyMgr->m_pBoss->m_bNewScene = 0;
    }
}

void EnemyMgr_FinishCrossFade() {
    if (pEnemyMgr == nullptr) {
        return;
    }
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        if (e && !e->m_bNewScene) {
            e->Kill();
        }
    }
    if (pEnemyMgr->m_pBoss && !pEnemyMgr->m_pBoss->m_bNewScene) {
        pEnemyMgr->m_pBoss->Kill();
    }
}

// The boss is not counted. A result of -1 means that there is no manager, which differs from 0 for
// a manager without active enemies.
int EnemyMgr_GetNumActive() {
    if (pEnemyMgr == nullptr) {
        return -1;
    }
    int n = 0;
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        n += e && _active(e) ? 1 : 0;
    }
    return n;
}

int EnemyMgr_IsPressure() {
    // Each count is compared with > 0, so the -1 that stands for no manager reads as no pressure.
    return EnemyMgr_GetNumAttack() > 0 || EnemyMgr_GetNumJump() > 0 || EnemyMgr_GetNumCatched() > 0 ||
                   EnemyMgr_GetNumPushDown() > 0 || EnemyMgr_GetNumPushDownAttack() > 0 || EnemyMgr_GetNumLynch() > 0
               ? 1
               : 0;
}

// ---------------------------------------------------------------------------
// The queries of the players and the camera

namespace {

// Holds no data of its own and looks up pEnemyMgr on each call, so one object serves whichever
// manager exists at the time. Mind the result without a manager: the attack, jump, catch and
// push-down counts give -1, while the camera counts and the lynch count give 0.
class CEnemyMgrQuery : public CEnemyQuery {
public:
    // Counts the ordinary enemies that pass the test and, if asked, the boss under the same test.
    // Where the boss follows another rule, the caller passes false and adds him itself.
    template <class Test>
    static int count(Test test, bool boss) {
        CEnemyMgr* m = pEnemyMgr;
        if (m == nullptr) {
            return -1;
        }
        int n = 0;
        for (CEnemyBase* e : m->m_pEnemy) {
            n += e && test(e) ? 1 : 0;
        }
        if (boss && m->m_pBoss && test(m->m_pBoss)) {
            n++;
        }
        return n;
    }

    int GetCamPresentCount() override {
        return pEnemyMgr ? count(_camPresent, false) : 0;
    }
    int GetCamLiveCount() override {
        return pEnemyMgr ? count([](CEnemyBase* e) { return _camPresent(e) && _living(e); }, false) : 0;
    }
    int IsBossPresent() override { return pEnemyMgr && pEnemyMgr->m_pBoss ? 1 : 0; }
    int IsBossAlive() override { return pEnemyMgr && pEnemyMgr->m_pBoss && _living(pEnemyMgr->m_pBoss) ? 1 : 0; }
    int GetEnemyCenter(KfVectorNNGL* out, float range, unsigned strict, unsigned withBoss) override {
        if (pEnemyMgr == nullptr) {
            *out = _zero();
            return 0;
        }
        return pEnemyMgr->GetEnemyCenter(out, range, strict, withBoss);
    }
    float GetNearestEnemyDistance(const KfVectorNNGL* eye) override {
        if (pEnemyMgr == nullptr || eye == nullptr) {
            return ENEMY_FAR;
        }
        // A dead boss is left out here, whereas GetDistanceNearestZako hands the boss over without
        // looking at his hit points.
        CEnemyBase* boss = pEnemyMgr->m_pBoss && _living(pEnemyMgr->m_pBoss) ? pEnemyMgr->m_pBoss : nullptr;
        return nearest(*eye, boss);
    }
    // Distance from eye to the nearest living ordinary enemy or to boss (when given).
    static float nearest(const KfVectorNNGL& eye, CEnemyBase* boss) {
        // Starting from ENEMY_FAR makes that value both the answer when nobody qualifies and the
        // upper limit of the result. The caller must have checked pEnemyMgr.
        float best = ENEMY_FAR;
        auto consider = [&best, &eye](CEnemyBase* e) {
            KfVectorNNGL p;
            e->GetPos(p);
            const float dx = p.x - eye.x, dy = p.y - eye.y, dz = p.z - eye.z;
            const float d = std::sqrt(dx * dx + dy * dy + dz * dz);
            best = d < best ? d : best;
        };
        for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
            if (e && _living(e)) {
                consider(e);
            }
        }
        if (boss) {
            consider(boss);
        }
        return best;
    }
    int GetNumAttack() override {
        return count([](CEnemyBase* e) { return e->m_bAttack != 0; }, true);
    }
    int GetNumJump() override {
        return count([](CEnemyBase* e) { return e->m_bJump != 0; }, true);
    }
    int GetNumCatched() override {
        return count([](CEnemyBase* e) { return e->m_bCatch != 0; }, true);
    }
    int GetNumPushDown() override {
        const int n = count([](CEnemyBase* e) { return _living(e) && e->m_bPushDown; }, false);
        // The boss is added apart because his push-down counts without a hit-point test, the same
        // rule _groupEvents uses. A negative n means no manager, so it is returned before
        // pEnemyMgr is followed.
        return n < 0 ? n : n + (pEnemyMgr->m_pBoss && pEnemyMgr->m_pBoss->m_bPushDown ? 1 : 0);
    }
    int GetNumPushDownAttack() override {
        const int n = count([](CEnemyBase* e) { return _living(e) && e->m_bPushDownAttack; }, false);
        return n < 0 ? n : n + (pEnemyMgr->m_pBoss && pEnemyMgr->m_pBoss->m_bPushDownAttack ? 1 : 0);
    }
    int GetNumLynch() override {
        return pEnemyMgr ? count([](CEnemyBase* e) { return e->m_iMode == ENEMY_MODE_LYNCH; }, false) : 0;
    }
    float GetDistanceNearestZako(unsigned withBoss) override {
        KfVectorNNGL eye;
        // The distance is measured from the camera, so a missing camera position gives ENEMY_FAR
        // just as a missing manager does.
        if (pEnemyMgr == nullptr || pCamCtrlMgr == nullptr || !pCamCtrlMgr->GetCamPosition(&eye)) {
            return ENEMY_FAR;
        }
        return nearest(eye, withBoss ? pEnemyMgr->m_pBoss : nullptr);
    }
    int GetPushDownFirstEnemyPosition(KfVectorNNGL* out) override {
        if (pEnemyMgr == nullptr) {
            return 0;
        }
        for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
            // Looks for the living pusher whose order is 0. If there is none the result is 0 and
            // out keeps its old content. The boss is not searched.
            if (e && _living(e) && e->m_bPushDown && e->m_iPushDownOrder == 0) {
                if (e->m_bCenterIsPos) {
                    e->GetPos(*out);
                } else {
                    e->GetNodePos(*out, ENEMY_MGR_PUSHDOWN_FIRST_NODE);
                }
                return 1;
            }
        }
        return 0;
    }
    // Weighted mean of the lynch centres of the chosen enemies. Centres at x 0 and 10 with weights
    // 1 and 0.25 give 2.5 / 1.25 = 2, so the heavier enemy dominates. The boss is admitted by his
    // own push-attack flag, not by the test, and so without a look at his hit points.
    template <class Test>
    static int crowdCenter(KfVectorNNGL* out, Test test, bool boss) {
        out->x = out->y = out->z = 0.0f;
        if (pEnemyMgr == nullptr) {
            return 0;
        }
        KfVectorNNGL sum = _zero();
        float total = 0.0f;
        auto add = [&sum, &total](CEnemyBase* e) {
            const float w = _crowdWeight(e);
            KfVectorNNGL c;
            e->GetCenterPosForLynch(c);
            _addWeighted(&sum, c, w);
            total += w;
        };
        for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
            if (e && test(e)) {
                add(e);
            }
        }
        if (boss && pEnemyMgr->m_pBoss && pEnemyMgr->m_pBoss->m_bPushDownAttack) {
            add(pEnemyMgr->m_pBoss);
        }
        return _divide(out, sum, total);
    }
    int GetPushDownAttackEnemyCenter(KfVectorNNGL* out) override {
        return crowdCenter(out, [](CEnemyBase* e) { return _living(e) && e->m_bPushDownAttack; }, true);
    }
    int GetLynchEnemyCenter(KfVectorNNGL* out) override {
        return crowdCenter(out, [](CEnemyBase* e) { return e->m_iMode == ENEMY_MODE_LYNCH; }, false);
    }
    int HasThrowingEnemy() override { return pEnemyMgr && pEnemyMgr->m_bThrow && pEnemyMgr->m_pThrowEnemy ? 1 : 0; }
    float GetThrowingEnemyFrameNo() override { return pEnemyMgr ? pEnemyMgr->GetThrowingEnemyFrameNo() : 0.0f; }
    int GetThrowingEnemyNodeCenter(KfVectorNNGL* out, int node, float frame) override {
        if (pEnemyMgr == nullptr) {
            out->x = out->y = out->z = 0.0f;
            return 0;
        }
        return pEnemyMgr->GetThrowingEnemyNodeCenter(out, node, frame);
    }
};

CEnemyMgrQuery s_query;

// ---- link adapters

}  // namespace

int evtcmd2_link::enemyCreateZako(SEnemyZakoCreateParam* p) { return EnemyMgr_CreateZako(p ? &p->base : nullptr); }

void evtcmd2_link::enemyChangeModeAll(int id, int mode) {
    if (pEnemyMgr) {
        pEnemyMgr->ChangeModeAll(id, mode);
    }
}

void evtcmd2_link::enemyEvtMessage(int id, int message, int value) { EnemyMgr_EvtMessage(id, message, value); }

void evtcmd2_link::enemySetTaigunSE(int kind, float time) {
    if (pEnemyMgr) {
        pEnemyMgr->SetTaigunSE(kind, time);
    }
}

int evtcmd2_link::enemySetVizovezo(int index, int bank, int entry1, int entry2) {
    return pEnemyMgr ? pEnemyMgr->SetVizovezo(index, bank, entry1, entry2) : 0;
}

void evtcmd2_link::enemyDeleteVizovezo(int index) {
    if (pEnemyMgr) {
        pEnemyMgr->DeleteVizovezo(index);
    }
}

int evtcmd2_link::enemyEffectPackage(int index, AckDataInst** data, AckMomServer** mom, AckLightServer** light) {
    // The index is checked here because the array is read directly. A package without a data
    // instance counts as missing, and the three outputs are written only when the result is 1.
    if (pEnemyMgr == nullptr || index < 0 || index >= ENEMY_MGR_PACKAGE_NUM) {
        return 0;
    }
    CAvpVizovezo* p = pEnemyMgr->m_pVizovezo[index];
    if (p == nullptr || p->GetDataInst() == nullptr) {
        return 0;
    }
    *data = p->GetDataInst();
    *mom = p->GetMomServer();
    *light = p->GetLightServer();
    return 1;
}

void evtcmd2_link::enemySetLodBias(float bias) {
    if (pEnemyMgr) {
        // Only stored; it takes effect the next time SetEnemyTextureLODBias is switched on.
        pEnemyMgr->m_fTexLODBias = bias;
    }
}

void evt_link::enemyKillZakoAll() { EnemyMgr_KillZakoAll(); }

void evt_link::enemyDeleteVizovezoAll() { EnemyMgr_DeleteVizovezoAll(); }

void evt_link::bossVanish() { EnemyMgr_BossVanish(); }

void evt_link::enemyKillBloodEffect() { EnemyMgr_KillBloodEffect(); }

void evt_link::enemySetScriptHold(int on) {
    if (pEnemyMgr) {
        // While this is set, EnemyMgr_PushDownEnd still ends a push-down but makes no new
        // attackers.
        pEnemyMgr->m_bPushDownAttackLock = on ? 1 : 0;
    }
}

// A new scene lets the enemies before the shutter move again.
void evt_link::enemySetSceneReset() {
    if (pEnemyMgr) {
        pEnemyMgr->m_bShutterMove = 1;
    }
}

int evt_link::enemyExists() { return pEnemyMgr ? 1 : 0; }

float evt_link::enemyNearestDistance() { return EnemyMgr_GetDistanceNearestZako(1); }

int playermgr_link::isCatchEnd() { return pEnemyMgr ? pEnemyMgr->IsCatchEnd() : 0; }

void playermgr_link::pushDownEnd(unsigned attack) { EnemyMgr_PushDownEnd(attack); }

void playermgr_link::pushDownToAttack() { EnemyMgr_PushDownEnd(1); }

int playermgr_link::countPushers() {
    const int n = EnemyMgr_GetNumPushDown();
    // The players expect a plain count, so the -1 for a missing manager becomes 0.
    return n < 0 ? 0 : n;
}

int playermgr_link::countPushAttackers() {
    const int n = EnemyMgr_GetNumPushDownAttack();
    return n < 0 ? 0 : n;
}

// The manager's throw flag holds a throw until the thrower lets go.
int playermgr_link::throwLock() { return pEnemyMgr && pEnemyMgr->m_bThrow ? 1 : 0; }

// The enemies (and the boss) in state 10, throwing the player.
int playermgr_link::countThrowing() {
    if (pEnemyMgr == nullptr) {
        return 0;
    }
    int n = 0;
    for (CEnemyBase* e : pEnemyMgr->m_pEnemy) {
        // The hit points are not looked at, so an enemy counts for as long as it stays in this
        // state.
        n += e != nullptr && e->m_iState == 10 ? 1 : 0;
    }
    n += pEnemyMgr->m_pBoss != nullptr && pEnemyMgr->m_pBoss->m_iState == 10 ? 1 : 0;
    return n;
}

void enemymgr_link::releaseGrab(CEnemyBase* e) {
    // Only the enemy that holds the grab can give it up; a late call from another enemy leaves the
    // present grab alone. releaseThrow follows the same rule.
    if (pEnemyMgr && pEnemyMgr->m_pGrabEnemy == e) {
        pEnemyMgr->m_pGrabEnemy = nullptr;
        pEnemyMgr->m_bGrab = 0;
    }
}

void enemymgr_link::releaseThrow(CEnemyBase* e) {
    if (pEnemyMgr && pEnemyMgr->m_pThrowEnemy == e) {
        pEnemyMgr->m_pThrowEnemy = nullptr;
        pEnemyMgr->m_bThrow = 0;
    }
}

// Without a manager nothing forbids movement, so the answer is 1.
int enemymgr_link::shutterMove() { return pEnemyMgr ? pEnemyMgr->m_bShutterMove : 1; }

void enemymgr_link::setTextureLodBias(unsigned on) {
    if (pEnemyMgr) {
        pEnemyMgr->SetEnemyTextureLODBias(on);
    }
}

void enemymgr_link::forgetEnemy(CEnemyBase* e) {
    if (pEnemyMgr) {
        pEnemyMgr->Forget(e);
    }
}

void EnemyMgr_InstallHooks() {
    // May run before a manager exists, since s_query has static storage and looks for the manager
    // only when it is asked.
    EnemyQuery_Set(&s_query);
}
