/*
 * Runs the boss stage as a numbered script: an init step builds a block of corridor and starts its
 * camera motion, and the steps after it wait on St1BossStateTable until a row's condition holds. A
 * block can repeat, and its entry in m_iLoop then counts how many segments the fight has moved
 * along. Those counters also give the origins of later blocks, so they are cleared just once, in
 * ST01AINIT_func. Requests and results reach the script as flags, which StateTableProc reads and
 * _buildBlock resets. Blocks 06 and 09 repeat until the boss is gone or out of health, which leads
 * to the end steps.
 */
#include "game/enemies/st1boss_stage.h"

#include "game/app/data_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/gungames/gun01_flag.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/bg_colli_sub.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/stage/article_base.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "graphics/hy_camera.h"

// Rows: step, kind, frame, alternative, camera bank, camera index, next step.
const St1BossStateRow St1BossStateTable[ST1BOSS_STATE_ROWS] = {
    {3, 8, 0.0f, 0.0f, -1, -1, 4},
    {5, 1, 300.0f, 0.0f, 239, 12, 7},
    {5, 3, 366.0f, 0.0f, -1, -1, 6},
    {6, 2, 620.0f, 0.0f, 239, 14, 7},
    {7, 5, 0.0f, 0.0f, -1, -1, 8},
    {7, 6, 0.0f, 0.0f, -1, -1, 4},
    {9, 2, 835.0f, 0.0f, 239, 29, 10},
    {10, 4, 0.0f, 0.0f, -1, -1, 11},
    {12, 0, 448.0f, 0.0f, 239, 31, 13},
    {13, 7, 14.0f, 25.0f, -1, -1, 14},
    {13, 6, 0.0f, 0.0f, -1, -1, 11},
    {15, 1, 640.0f, 0.0f, 239, 33, 17},
    {15, 3, 806.0f, 0.0f, -1, -1, 16},
    {16, 2, 960.0f, 0.0f, 239, 34, 17},
    {17, 5, 0.0f, 0.0f, -1, -1, 18},
    {17, 6, 0.0f, 0.0f, -1, -1, 14},
    {19, 1, 660.0f, 0.0f, 239, 36, 21},
    {19, 3, 726.0f, 0.0f, -1, -1, 20},
    {20, 2, 980.0f, 0.0f, 239, 37, 21},
    {21, 5, 0.0f, 0.0f, -1, -1, 22},
    {21, 6, 0.0f, 0.0f, -1, -1, 18},
    {23, 0, 438.0f, 0.0f, -1, -1, 24},
    {24, 6, 0.0f, 0.0f, -1, -1, 22},
    {26, 0, 448.0f, 0.0f, 239, 40, 27},
    {27, 5, 0.0f, 0.0f, -1, -1, 28},
    {27, 6, 0.0f, 0.0f, -1, -1, 25},
    {29, 1, 640.0f, 0.0f, 239, 42, 31},
    {29, 3, 806.0f, 0.0f, -1, -1, 30},
    {30, 2, 960.0f, 0.0f, 239, 43, 31},
    {31, 5, 0.0f, 0.0f, -1, -1, 32},
    {31, 6, 0.0f, 0.0f, -1, -1, 28},
    {33, 0, 618.0f, 0.0f, -1, -1, 34},
    {34, 6, 0.0f, 0.0f, -1, -1, 32},
};

namespace {

// Segments are placed edge to edge by these lengths, so a changed value shifts every later segment
// and block origin in that direction, along with the camera.
constexpr float kSegPlus = 355.5356f;   // D+ along z, Dx along x
constexpr float kSegMinus = 401.4931f;  // D- (negative z) and Dz (positive z)
constexpr float kBlendFrames = 20.0f;
constexpr float kModeFrames = 10.0f;
constexpr float kReflectLevel = -32.5f;
constexpr float kReflectFrame = 330.0f;

enum Dir { DIR_NONE, DIR_PLUS, DIR_MINUS, DIR_X, DIR_Z };
enum IdSel { ID_NONE, ID_A, ID_B };

struct SetPlace {
    int32_t set;  // -1 ends a list
    int32_t kind;
    int32_t id;   // IdSel
};

// One block of the corridor.
struct BlockDesc {
    int32_t first;        // first sub-step
    int32_t loop;         // loop counter, -1 none
    Dir dir;              // direction of the repeating segment
    SetPlace entry[3];    // sets at the origin when n = 0
    SetPlace entryAtOne;  // set at the origin when n = 1 (block 07)
    int32_t segment;      // repeating set, -1 none
    int32_t extra;        // last index n + extra
    int32_t minIndex;     // segments below this index are left out
    int32_t firstKind0;   // n = 0: segment 0 placed as scenery only
    SetPlace closing[3];  // sets at the segment origin
    int32_t camIndex;
    float firstFrame;     // camera frame when n = 0, < 0 none
    float repeatFrame;    // camera frame when n > 0, < 0 none
    int32_t killFrom;     // ids exchanged and cleared only when n >= killFrom
    int32_t b21;          // message 21 also goes to id B
};

// Fills unused slots: the place helper in _buildBlock skips a set of -1.
constexpr SetPlace kNone = {-1, 0, ID_NONE};

// Row b describes block b + 1, and _buildBlock uses the same index for its origins array, so both
// must keep this order. The field first must match the steps in the state table: block 04 begins
// at step 15, and its repeat rows lead back to 14, its init step.
const BlockDesc kBlocks[9] = {
    // 01
    {5, ST1BOSS_LOOP_01, DIR_PLUS, {{1, 0, ID_NONE}, kNone, kNone}, kNone, 2, 1, 0, 1, {kNone, kNone, kNone}, 10, -1.0f,
     -1.0f, 1, 0},
    // 02
    {9, -1, DIR_NONE, {{2, 0, ID_NONE}, {3, 1, ID_A}, {4, 2, ID_B}}, kNone, -1, 0, 0, 0, {kNone, kNone, kNone}, 28, -1.0f,
     -1.0f, 0, 0},
    // 03
    {12, ST1BOSS_LOOP_03, DIR_MINUS, {{3, 0, ID_NONE}, kNone, kNone}, kNone, 4, 0, 0, 0,
     {{5, 1, ID_B}, {6, 1, ID_B}, {8, 0, ID_NONE}}, 30, -1.0f, 190.0f, 0, 0},
    // 04
    {15, ST1BOSS_LOOP_04, DIR_X, {{5, 0, ID_NONE}, {6, 0, ID_NONE}, {8, 0, ID_NONE}}, kNone, 7, 0, 0, 0,
     {{12, 2, ID_B}, kNone, kNone}, 32, 51.0f, 340.0f, 1, 1},
    // 05
    {19, ST1BOSS_LOOP_05, DIR_PLUS, {{7, 0, ID_NONE}, {12, 1, ID_A}, kNone}, kNone, 13, 0, 0, 0,
     {{14, 2, ID_B}, {15, 2, ID_B}, kNone}, 35, 51.0f, 360.0f, 0, 0},
    // 06
    {23, ST1BOSS_LOOP_06, DIR_Z, {{13, 0, ID_NONE}, {14, 1, ID_A}, kNone}, kNone, 15, 1, 0, 0, {kNone, kNone, kNone}, 38,
     41.0f, 180.0f, 0, 0},
    // 07
    {26, ST1BOSS_LOOP_07, DIR_MINUS, {{4, 0, ID_NONE}, {5, 0, ID_NONE}, {6, 0, ID_NONE}}, {6, 0, ID_NONE}, 6, 0, 1,
     0, {{8, 2, ID_B}, kNone, kNone}, 39, 51.0f, 190.0f, 2, 1},
    // 08
    {29, ST1BOSS_LOOP_08, DIR_X, {{8, 1, ID_A}, kNone, kNone}, kNone, 9, 0, 0, 0, {{10, 2, ID_B}, kNone, kNone}, 41, 51.0f,
     340.0f, 0, 0},
    // 09
    {33, ST1BOSS_LOOP_09, DIR_Z, {{9, 0, ID_NONE}, {10, 1, ID_A}, kNone}, kNone, 11, 1, 0, 0, {kNone, kNone, kNone}, 44,
     51.0f, 360.0f, 0, 0},
};

// DIR_NONE gives a zero vector, so block 02 stays at its origin whatever the index.
KfVectorNNGL dirVector(Dir d) {
    switch (d) {
        case DIR_PLUS:
            return KfVectorPoint(0.0f, 0.0f, kSegPlus);
        case DIR_MINUS:
            return KfVectorPoint(0.0f, 0.0f, -kSegMinus);
        case DIR_X:
            return KfVectorPoint(kSegPlus, 0.0f, 0.0f);
        case DIR_Z:
            return KfVectorPoint(0.0f, 0.0f, kSegMinus);
        default:
            return KfVectorPoint(0.0f, 0.0f, 0.0f);
    }
}

// o + n * d (w stays 1).
KfVectorNNGL along(const KfVectorNNGL& o, int n, Dir d) {
    const KfVectorNNGL v = dirVector(d);
    return KfVectorPoint(o.x + float(n) * v.x, o.y + float(n) * v.y, o.z + float(n) * v.z);
}

float motionMaxFrame() {
    if (pCamCtrlMgr == nullptr || pCamCtrlMgr->currentWork == nullptr) {
        return 0.0f;
    }
    HyCameraMotion* m = pCamCtrlMgr->currentWork->motion;
    return m ? m->GetMaxMotionFrame() : 0.0f;
}

void placeSet(int set, const KfVectorNNGL& at, int kind, int id) {
    if (pBgMgr) {
        // AddBgSet takes a pointer to a non-const vector, so it is given a copy and the caller's
        // origin stays as it was.
        KfVectorNNGL p = at;
        pBgMgr->AddBgSet(set, &p, kind, id, 0);
    }
}

void vanishArticles() {
    if (pArticleMgr == nullptr) {
        return;
    }
    for (CArticleBase* a : pArticleMgr->m_Slot) {
        if (a) {
            a->Vanish();
        }
    }
}

void cameraMode0() {
    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetCamCtrlMode(0, 0, kModeFrames);
    }
}

}  // namespace

// Removes the placed background sets and the collision objects together, so a new block doesn't
// collide with the geometry of the old one. Articles aren't touched here; they are handled by id
// or by vanishArticles.
void St1BossStage_ClearScene() {
    if (pBgMgr) {
        pBgMgr->SetBgClear();
    }
    for (auto& entry : CBgColliMgr::ms_pList) {
        delete entry.second;
    }
    // The container still holds the deleted pointers at this point, so it must be emptied before
    // anything looks up a collision object.
    CBgColliMgr::ms_pList.clear();
}

CBossStage_St1a::CBossStage_St1a(MlTask* parent)
    : CBossStageBase(parent),
      m_bAttackCancel(0),
      m_bCatchCancel(0),
      m_bAttackCancelReq(0),
      m_bCatchCancelReq(0),
      m_bBlockClear(0),
      m_vOrigin(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      m_iLoop() {
    m_iStep = 1;
}

CBossStage_St1a::~CBossStage_St1a() = default;

// The stage's own scene, articles and effects go first, and the base class's Kill comes last.
void CBossStage_St1a::Kill() {
    St1BossStage_ClearScene();
    vanishArticles();
    AcrPlyMgr_KillAcrPlayAll();
    CBossStageBase::Kill();
}

// Just records the request. StateTableProc takes it up when it reaches a row of the current step
// that accepts a cancel, and building a block discards a request still waiting.
int CBossStage_St1a::BossAttackCancel() {
    m_bAttackCancelReq = 1;
    return 0;
}

int CBossStage_St1a::BossCatchCancel() {
    m_bCatchCancelReq = 1;
    return 0;
}

// Reads the same table that drives the script, so a row added there with a cancel condition is
// reported here without further changes.
int CBossStage_St1a::CanBossAttackCancel() {
    for (const St1BossStateRow& r : St1BossStateTable) {
        if (r.step == m_iStep && (r.kind == ST1BOSS_COND_FRAME_CANCEL || r.kind == ST1BOSS_COND_CANCELLED)) {
            return 1;
        }
    }
    return 0;
}

int CBossStage_St1a::CanBossCatchCancel() {
    for (const St1BossStateRow& r : St1BossStateTable) {
        if (r.step == m_iStep && r.kind == ST1BOSS_COND_CATCH) {
            return 1;
        }
    }
    return 0;
}

// Each step change must go through here: the step time restarts at zero, which the end step's wait
// relies on, and a pending step request is dropped.
void CBossStage_St1a::_transition(int next) {
    m_iStep = next;
    m_iReqStep = BOSS_STEP_NONE;
    m_fStepTime = 0.0f;
}

// Tests the rows of the current step in table order and takes the first that holds, so at most one
// step change happens per call and the order of rows matters. Returns 1 when the step changed. The
// counter may be null for steps that don't repeat.
int CBossStage_St1a::StateTableProc(int32_t* counter) {
    const float f = CamCtrlMgr_GetCamMotionFrame();
    // Without a camera motion the maximum is 0, so a frame of 0 or more already counts as ended
    // and the script can't hang on a missing motion.
    const bool ended = f >= motionMaxFrame();
    for (const St1BossStateRow& r : St1BossStateTable) {
        if (r.step != m_iStep) {
            continue;
        }
        bool holds = false;
        int cut = 0;  // 1: without blend, 2: with the 20-frame blend
        int next = r.next;
        switch (r.kind) {
            case ST1BOSS_COND_FRAME_CANCEL:
                // The request is taken up even before the frame is reached; it then waits in
                // m_bAttackCancel and decides whether the camera cuts.
                if (m_bAttackCancelReq) {
                    m_bAttackCancel = 1;
                    m_bAttackCancelReq = 0;
                }
                if (f >= r.frame) {
                    cut = m_bAttackCancel ? 1 : 0;
                    holds = true;
                }
                break;
            case ST1BOSS_COND_CANCELLED:
                // Two cases with a mark at frame 300: a request taken up at 250 waits and changes
                // the camera at 300 without a blend, while one arriving at 320 takes effect at
                // once and blends over 20 frames. If no request comes, this row doesn't hold and
                // the step's later rows decide.
                if (m_bAttackCancel) {
                    if (f >= r.frame) {
                        cut = 1;
                        holds = true;
                    }
                } else if (m_bAttackCancelReq) {
                    m_bAttackCancel = 1;
                    m_bAttackCancelReq = 0;
                    if (f >= r.frame) {
                        cut = 2;
                        holds = true;
                    }
                }
                break;
            case ST1BOSS_COND_CATCH:
                // A won gun game turns the coming camera change into a cut, but the step still
                // waits for the row's frame.
                if (!m_bCatchCancel && g_SuccessFlag_Gun01) {
                    m_bCatchCancel = 1;
                    m_bCatchCancelReq = 0;
                }
                if (f >= r.frame) {
                    cut = m_bCatchCancel ? 1 : 0;
                    holds = true;
                }
                break;
            case ST1BOSS_COND_FRAME:
                holds = f >= r.frame;
                break;
            case ST1BOSS_COND_END:
                holds = ended;
                break;
            case ST1BOSS_COND_END_CLEARED:
                holds = ended && m_bBlockClear;
                break;
            case ST1BOSS_COND_END_REPEAT:
                holds = ended && !m_bBlockClear;
                // Counts the repeat before the step changes, because the init step that follows
                // reads this counter as its segment number.
                if (holds && counter) {
                    (*counter)++;
                }
                break;
            case ST1BOSS_COND_END_ROUTE:
                if (ended && m_bBlockClear) {
                    holds = true;
                    // In a route row the two frame columns hold step numbers. For step 13 an odd
                    // draw leads to step 14 and an even one to step 25, the init steps of blocks
                    // 04 and 07.
                    next = (EnemyMgr_RandomDraw() & 1u) ? int(r.frame) : int(r.alt);
                }
                break;
            case ST1BOSS_COND_CLEARED:
                holds = m_bBlockClear != 0;
                break;
            default:
                break;
        }
        if (!holds) {
            continue;
        }
        // Without a cut, or in a row without a camera, the running camera motion simply goes on
        // into the next step.
        if (cut && r.camBank >= 0 && r.camIndex >= 0 && pCamCtrlMgr) {
            const unsigned blend = cut == 2 ? 1u : 0u;
            pCamCtrlMgr->SetCamMotion(r.camBank, r.camIndex, blend, cut == 2 ? kBlendFrames : 0.0f, &m_vOrigin, 0);
        }
        _transition(next);
        return 1;
    }
    return 0;
}

// ---- the opening

int CBossStage_St1a::ST01AINIT_func() {
    // The block origins are sums over these counters, so values left from an earlier run would
    // move the whole corridor.
    for (int32_t& c : m_iLoop) {
        c = 0;
    }
    m_iWordA = ST1BOSS_ID_A;
    m_iWordB = ST1BOSS_ID_B;
    vanishArticles();
    BossMgr_InitVizovezo();
    if (pBossMgr) {
        pBossMgr->SetVizovezo(0, ST1BOSS_PACKAGE_BANK, 0, 2);
        pBossMgr->SetVizovezo(1, ST1BOSS_PACKAGE_BANK, 1, 3);
    }
    _transition(2);
    return 1;
}

int CBossStage_St1a::ST01AEVENTINIT_func() {
    St1BossStage_ClearScene();
    const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
    // These two sets carry id A. The first build of block 01 keeps that id and places the same
    // sets again without one.
    placeSet(1, origin, 1, m_iWordA);
    placeSet(2, origin, 1, m_iWordA);
    cameraMode0();
    _transition(3);
    return 1;
}

int CBossStage_St1a::ST01AEVENT_func() { return StateTableProc(nullptr); }

// ---- building a block

int CBossStage_St1a::_buildBlock(int b) {
    const BlockDesc& d = kBlocks[b];
    // n is the number of repeats so far and also the index of the current segment; block 02 has no
    // counter and stays at 0.
    const int n = d.loop >= 0 ? m_iLoop[d.loop] : 0;

    St1BossStage_ClearScene();

    // The messages must go out before the ids are exchanged below, while m_iWordA still names the
    // articles of the segment being left.
    ArticleMgr_MessageArticleFromID(m_iWordA, ST1BOSS_MSG_LEAVE, 0);
    ArticleMgr_MessageArticleFromID(m_iWordB, ST1BOSS_MSG_LEAVE, 0);
    ArticleMgr_MessageArticleFromID(m_iWordA, ST1BOSS_MSG_PASSED, 0);
    if (d.b21) {
        ArticleMgr_MessageArticleFromID(m_iWordB, ST1BOSS_MSG_PASSED, 0);
    }

    // The exchange lets the articles of the last segment live on under id B while the former B is
    // emptied for the new segment. With A = 10 and B = 11, A becomes 11, whatever carried 11 is
    // killed, and B becomes 10. Block 01 skips this on its first build and block 07 on its first
    // two.
    if (n >= d.killFrom) {
        const int32_t a = m_iWordA;
        m_iWordA = m_iWordB;
        m_iWordB = a;
        ArticleMgr_KillArticleFromID(m_iWordA);
        AcrPlyMgr_KillAcrPlayFromID(m_iWordA);
    }

    // The block's origin chains through the loop counters of the blocks before.
    const int* c = m_iLoop;
    const KfVectorNNGL o01 = KfVectorPoint(0.0f, 0.0f, 0.0f);
    // With three repeats of block 01, block 03 starts at z = 1066.6068; one repeat of block 03
    // then puts block 04 at z = 665.1137.
    const KfVectorNNGL o03 = along(o01, c[ST1BOSS_LOOP_01], DIR_PLUS);
    const KfVectorNNGL o04 = along(o03, c[ST1BOSS_LOOP_03], DIR_MINUS);
    const KfVectorNNGL o05 = along(o04, c[ST1BOSS_LOOP_04], DIR_X);
    const KfVectorNNGL o06 = along(o05, c[ST1BOSS_LOOP_05], DIR_PLUS);
    const KfVectorNNGL o08 = along(o04, c[ST1BOSS_LOOP_07], DIR_MINUS);
    const KfVectorNNGL o09 = along(o08, c[ST1BOSS_LOOP_08], DIR_X);
    // Blocks 02 and 03 share an origin, and so do blocks 04 and 07, which are the two routes out
    // of block 03. The chain to block 08 therefore passes through the counter of block 07 and not
    // that of block 04.
    const KfVectorNNGL origins[9] = {o01, o03, o03, o04, o05, o06, o04, o08, o09};
    const KfVectorNNGL& o = origins[b];

    auto idOf = [this](int32_t sel) { return sel == ID_A ? m_iWordA : sel == ID_B ? m_iWordB : 0; };
    auto place = [&](const SetPlace& p, const KfVectorNNGL& at) {
        if (p.set >= 0) {
            placeSet(p.set, at, p.kind, idOf(p.id));
        }
    };

    if (n == 0) {
        for (const SetPlace& p : d.entry) {
            place(p, o);
        }
    } else if (n == 1) {
        place(d.entryAtOne, o);
    }
    if (d.segment >= 0) {
        // One segment behind the current one is kept, so the corridor doesn't end right behind the
        // players. Block 07 starts at index 1 because its entry lists already place set 6 at the
        // origin.
        int from = n - 1 < 0 ? 0 : n - 1;
        if (from < d.minIndex) {
            from = d.minIndex;
        }
        for (int i = from; i <= n + d.extra; i++) {
            const KfVectorNNGL at = along(o, i, d.dir);
            // For block 01 with n = 2, segment 1 is scenery without an id, segment 2 is the
            // current one with id A, and segment 3 lies ahead with id B. With n = 0 its segment 0
            // is scenery too, as the opening has already placed that set with id A.
            if (i < n || (i == n && d.firstKind0 && n == 0)) {
                placeSet(d.segment, at, 0, 0);
            } else if (i == n) {
                placeSet(d.segment, at, 1, m_iWordA);
            } else {
                placeSet(d.segment, at, 2, m_iWordB);
            }
        }
    }
    // The closing sets, the camera motion below and later camera cuts in StateTableProc are all
    // placed from this point, so it must be set before them.
    m_vOrigin = along(o, n, d.dir);
    for (const SetPlace& p : d.closing) {
        place(p, m_vOrigin);
    }

    if (pCamCtrlMgr) {
        pCamCtrlMgr->SetCamMotion(ST1BOSS_CAM_BANK, d.camIndex, 0, 0.0f, &m_vOrigin, 0);
        // A repeat joins the camera motion later than a first pass: block 04 starts at frame 51
        // and then at 340. A negative value leaves the frame as SetCamMotion set it.
        const float start = n > 0 ? d.repeatFrame : d.firstFrame;
        if (start >= 0.0f) {
            pCamCtrlMgr->SetCamMotionFrame(start, 0, kModeFrames);
        }
    }

    _transition(d.first);
    // Cancels and the clear flag belong to one pass; left set, they would cut short or end the
    // pass that starts now.
    m_bAttackCancel = 0;
    m_bCatchCancel = 0;
    m_bAttackCancelReq = 0;
    m_bCatchCancelReq = 0;
    m_bBlockClear = 0;
    return 1;
}

int CBossStage_St1a::_lastBlockStep(int loop) {
    const CEnemyBase* boss = pEnemyMgr ? pEnemyMgr->m_pBoss : nullptr;
    // Tested before the table, so a beaten boss ends the fight at once instead of waiting for the
    // camera motion. A missing boss counts as beaten, which keeps the block from repeating for
    // ever.
    if (boss == nullptr || boss->m_fHp <= 0.0f) {
        _transition(35);
        return 1;
    }
    return StateTableProc(&m_iLoop[loop]);
}

// The steps of a block hand over that block's own counter, which a repeat row raises; the wrong
// index would shift the origins of other blocks.
int CBossStage_St1a::ST01ABLOCK01INIT_func() { return _buildBlock(0); }
int CBossStage_St1a::ST01ABLOCK0101_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_01]); }
int CBossStage_St1a::ST01ABLOCK0102_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_01]); }
int CBossStage_St1a::ST01ABLOCK0103_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_01]); }

int CBossStage_St1a::ST01ABLOCK02INIT_func() { return _buildBlock(1); }

int CBossStage_St1a::ST01ABLOCK0201_func() {
    // Late in the block the floor's mirror drops below the corridor's floor.
    if (pCamCtrlMgr && pCamCtrlMgr->currentWork && pCamCtrlMgr->currentWork->motion &&
        DataMgr_IsLoadDataBank(pCamCtrlMgr->currentWork->motionBank) &&
        CamCtrlMgr_GetCamMotionFrame() >= kReflectFrame && pReflectMgr) {
        ReflectPlane plane;
        int layer = 0;
        int mask = 0;
        // The height test makes this a one-time change: after the plane has moved to -32.5 it
        // fails on later frames. Without an active reflection nothing happens.
        if (pReflectMgr->IsReflect(0, &layer, &mask, &plane) && plane.point.y >= 0.0f) {
            plane.point.y = kReflectLevel;
            pReflectMgr->ChangeReflectParam(&plane, 0);
        }
    }
    return StateTableProc(nullptr);
}

int CBossStage_St1a::ST01ABLOCK0202_func() { return StateTableProc(nullptr); }

int CBossStage_St1a::ST01ABLOCK03INIT_func() { return _buildBlock(2); }
int CBossStage_St1a::ST01ABLOCK0301_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_03]); }
int CBossStage_St1a::ST01ABLOCK0302_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_03]); }

int CBossStage_St1a::ST01ABLOCK04INIT_func() { return _buildBlock(3); }
int CBossStage_St1a::ST01ABLOCK0401_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_04]); }
int CBossStage_St1a::ST01ABLOCK0402_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_04]); }
int CBossStage_St1a::ST01ABLOCK0403_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_04]); }

int CBossStage_St1a::ST01ABLOCK05INIT_func() { return _buildBlock(4); }
int CBossStage_St1a::ST01ABLOCK0501_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_05]); }
int CBossStage_St1a::ST01ABLOCK0502_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_05]); }
int CBossStage_St1a::ST01ABLOCK0503_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_05]); }

int CBossStage_St1a::ST01ABLOCK06INIT_func() { return _buildBlock(5); }
// The table rows for this block's last step lead just back to its init step, so the health test in
// _lastBlockStep is the way out; block 09 works the same way.
int CBossStage_St1a::ST01ABLOCK0601_func() { return _lastBlockStep(ST1BOSS_LOOP_06); }
int CBossStage_St1a::ST01ABLOCK0602_func() { return _lastBlockStep(ST1BOSS_LOOP_06); }

int CBossStage_St1a::ST01ABLOCK07INIT_func() { return _buildBlock(6); }
int CBossStage_St1a::ST01ABLOCK0701_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_07]); }
int CBossStage_St1a::ST01ABLOCK0702_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_07]); }

int CBossStage_St1a::ST01ABLOCK08INIT_func() { return _buildBlock(7); }
int CBossStage_St1a::ST01ABLOCK0801_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_08]); }
int CBossStage_St1a::ST01ABLOCK0802_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_08]); }
int CBossStage_St1a::ST01ABLOCK0803_func() { return StateTableProc(&m_iLoop[ST1BOSS_LOOP_08]); }

int CBossStage_St1a::ST01ABLOCK09INIT_func() { return _buildBlock(8); }
int CBossStage_St1a::ST01ABLOCK0901_func() { return _lastBlockStep(ST1BOSS_LOOP_09); }
int CBossStage_St1a::ST01ABLOCK0902_func() { return _lastBlockStep(ST1BOSS_LOOP_09); }

// ---- the end

int CBossStage_St1a::ST01AENDINIT_func() {
    cameraMode0();
    _transition(36);
    return 1;
}

int CBossStage_St1a::ST01AEND_func() {
    // The step time counts from the change to step 36. The request is raised again on each call
    // until m_bFinished is set, and the step itself doesn't move on.
    if (m_fStepTime >= float(ST1BOSS_END_FRAMES) && !m_bFinished) {
        m_bEndRequest = 1;
    }
    return 0;
}

CBossStageBase* St1BossStage_Create(MlTask* parent) { return new CBossStage_St1a(parent); }

// Hands the boss manager the function that creates this stage, so the manager needs no knowledge
// of the class.
void St1BossStage_InstallHooks() { BossMgr_SetStageFactory(St1BossStage_Create); }
