/*
 * Simulates a swinging crane and a floating box as point masses joined by links of fixed length.
 * CtrlPointInit places the points in the world and measures the links; each step then moves the
 * points by their velocity, relaxes the links over several passes and lets CtrlPointSettle derive
 * the next velocity from the movement that remains. For the crane, messages and hits only set
 * flags and counters, which CalcCrane uses before it rebuilds the matrices and capsule that Draw,
 * Pre and the hit test depend on. Carrier and sound helpers shared by the crane's methods complete
 * the code.
 */
#include "game/stage/crane01.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/elevator.h"
#include "game/stage/stage_parts.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_math.h"
#include "system/iz_heap.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// The link arrays must be allocated and freed under the same tag.
constexpr uint32_t HEAP_TAG = 0;

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

CAvpVizovezo* stagePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr; }

int defaultStreamStart(int port, int id) { return pSoundMgr != nullptr ? pSoundMgr->StreamStart(port, id) : 0; }

const CraneSoundLinks kRealSound = {SoundMgr_SeStop, defaultStreamStart};
CraneSoundLinks s_Sound = kRealSound;

// Point 0 is the anchor. Points 1 to 7 start together 100 below it, point 8 lies 25 lower still,
// and points 9 to 12 form a square of side 25 centred on point 8.
const float kCraneLocal[CRANE_POINT_NUM][3] = {
    {0, 0, 0},          {0, -100, 0},       {0, -100, 0},         {0, -100, 0},
    {0, -100, 0},       {0, -100, 0},       {0, -100, 0},         {0, -100, 0},
    {0, -125, 0},       {12.5f, -125, 12.5f}, {12.5f, -125, -12.5f}, {-12.5f, -125, -12.5f},
    {-12.5f, -125, 12.5f},
};

// A cube of side 8 around the origin, with points 0 to 3 as its bottom face and 4 to 7 directly
// above them.
const float kFloatLocal[FLOAT_POINT_NUM][3] = {
    {-4, -4, -4}, {4, -4, -4}, {4, -4, 4}, {-4, -4, 4},
    {-4, 4, -4},  {4, 4, -4},  {4, 4, 4},  {-4, 4, 4},
};

// The quad under the crane's mount point while it lowers.
const IzVectorXYZ kCraneQuad[4] = {{-22, 0, 12}, {22, 0, 12}, {-22, 0, -12}, {22, 0, -12}};

KfVectorNNGL sub(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    KfVectorNNGL r;
    KfSubVector(&r, &a, &b);
    return r;
}

KfVectorNNGL unit(const KfVectorNNGL& v)
{
    KfVectorNNGL r;
    KfNormalizeVector(&r, &v);
    return r;
}

KfVectorNNGL cross(const KfVectorNNGL& a, const KfVectorNNGL& b)
{
    KfVectorNNGL r;
    KfOuterProduct(&r, &a, &b);
    return r;
}

// The three rows must already be unit length and perpendicular, as nothing is normalised here. The
// position is rebuilt as a point, so the w of the vector passed in has no influence.
void setRows(KfMatrixNNGL* m, const KfVectorNNGL& r0, const KfVectorNNGL& r1, const KfVectorNNGL& r2,
             const KfVectorNNGL& at)
{
    KfUnitMatrix(m);
    KfSetMatrixRotationRow(m, 0, &r0);
    KfSetMatrixRotationRow(m, 1, &r1);
    KfSetMatrixRotationRow(m, 2, &r2);
    const KfVectorNNGL t = KfVectorPoint(at.x, at.y, at.z);
    KfSetMatrixTranslation(m, &t);
}

}  // namespace

// clang-format off
const CtrlBindPair g_CraneBindTable[CRANE_BIND_NUM + 1] = {
    {0, 1}, {3, 9}, {4, 10}, {5, 11}, {6, 12}, {8, 9}, {8, 10}, {8, 11}, {8, 12},
    {9, 10}, {10, 11}, {11, 12}, {12, 9}, {7, 8}, {-1, -1},
};
// Twelve edges and the four space diagonals. Edges alone would let the cube fold or shear; the
// diagonals, about 13.86 long for side 8, hold its shape. The row of -1 ends the table.
const CtrlBindPair g_FloatBindTable[FLOAT_BIND_NUM + 1] = {
    {0, 1}, {1, 2}, {2, 3}, {3, 0}, {4, 5}, {5, 6}, {6, 7}, {7, 4},
    {0, 4}, {1, 5}, {2, 6}, {3, 7}, {0, 6}, {1, 7}, {2, 4}, {3, 5}, {-1, -1},
};
// clang-format on

void Crane_SetSoundLinks(const CraneSoundLinks* links)
{
    // Starting from the real calls means that a null table restores both, and a null entry keeps
    // the real call for that one.
    s_Sound = kRealSound;
    if (links == nullptr)
        return;
    if (links->seStop != nullptr)
        s_Sound.seStop = links->seStop;
    if (links->streamStart != nullptr)
        s_Sound.streamStart = links->streamStart;
}

const CraneSoundLinks& Crane_GetSoundLinks() { return s_Sound; }

const CraneSoundLinks& Crane_RealSoundLinks() { return kRealSound; }

// ---------------------------------------------------------------------------
// The point-mass solver

CtrlBindType* CtrlPointInit(ControlPointType* points, const float (*local)[3], int n, const KfMatrixNNGL* m,
                            const CtrlBindPair* table, int* count)
{
    const KfVectorNNGL rest = KfVectorPoint(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < n; i++) {
        const KfVectorNNGL at = KfVectorPoint(local[i][0], local[i][1], local[i][2]);
        KfCalcPoint(&points[i].pos, m, &at);
        points[i].pos.w = 1.0f;
        // With prev equal to pos the points start at rest, and the first settle sees only the
        // movement of the first step.
        points[i].prev = points[i].pos;
        points[i].vel = rest;
        points[i].ext = rest;
    }
    int rows = 0;
    // Counts up to the row holding -1 twice; a table without that row would be read past its end.
    while (table[rows].a != -1 || table[rows].b != -1)
        rows++;
    *count = 0;
    // On failure the count is still 0, so the callers' relax loops run over no links instead of
    // reading a null array.
    CtrlBindType* binds = static_cast<CtrlBindType*>(IzHeapAlloc(unsigned(rows) * sizeof(CtrlBindType), HEAP_TAG));
    if (binds == nullptr)
        return nullptr;
    for (int i = 0; i < rows; i++) {
        binds[i].a = table[i].a;
        binds[i].b = table[i].b;
        const KfVectorNNGL d = sub(points[table[i].a].pos, points[table[i].b].pos);
        // Lengths are measured between the placed points, not read from the table: in the crane,
        // points 8 and 9 differ by 12.5 in x and z, which gives about 17.68.
        binds[i].length = KfSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
        binds[i].lengthCopy = binds[i].length;
    }
    *count = rows;
    return binds;
}

void CtrlBindFree(CtrlBindType* binds)
{
    if (binds != nullptr)
        IzHeapFree(binds, HEAP_TAG);
}

// Moves both ends along the link by the same amount, the length error times POINT_MASS_FACTOR. A
// link of 100 stretched to 110 has an error of 10, and its ends move towards each other; one that
// is too short gives a negative c, and they move apart. Correcting one link disturbs its
// neighbours, which is why callers make several passes.
void CtrlBindRelax(ControlPointType* points, const CtrlBindType& b)
{
    KfVectorNNGL& pa = points[b.a].pos;
    KfVectorNNGL& pb = points[b.b].pos;
    const KfVectorNNGL n = unit(sub(pb, pa));
    const KfVectorNNGL d = sub(pa, pb);
    const float len = KfSqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const float c = (len - b.length) * POINT_MASS_FACTOR;
    pb.x -= n.x * c;
    pb.y -= n.y * c;
    pb.z -= n.z * c;
    pa.x += n.x * c;
    pa.y += n.y * c;
    pa.z += n.z * c;
}

// Takes the velocity from the distance really covered, so link corrections and pins feed into the
// next step, reduced by the damping. Call it once per step, after the last relax pass; an earlier
// call would lose the later corrections.
void CtrlPointSettle(ControlPointType* points, int n)
{
    for (int i = 0; i < n; i++) {
        ControlPointType& p = points[i];
        p.vel.x = (p.pos.x - p.prev.x) * POINT_MASS_DAMPING;
        p.vel.y = (p.pos.y - p.prev.y) * POINT_MASS_DAMPING;
        p.vel.z = (p.pos.z - p.prev.z) * POINT_MASS_DAMPING;
        p.prev = p.pos;
    }
}

// ---------------------------------------------------------------------------
// CCRANE01

CCRANE01::CCRANE01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CMountObj(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, CRANE_HIT_KIND, nullptr),
      m_HitRadius(CRANE_HIT_RADIUS),
      m_HitCount(0),
      m_Attached(1),
      m_HookObj(nullptr),
      m_RopeObj(nullptr),
      m_Hit(0),
      m_Bind(nullptr),
      m_SwayCount(0),
      m_BindNum(0),
      m_Lowering(0),
      m_Reached(0),
      m_End(0),
      m_SeSlot(-1)
{
    m_Vodozuvi.Init(this, 1);
    noRagDoll = 1;
    capsule = &m_Capsule;
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);

    // The start matrix is the article's placement moved up by CRANE_RAISE along its own Y axis, so
    // the points hang down from above the article.
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    HyObject3DComposeTRS(&m, &m, &m_Position, &m_Rotation, nullptr);
    const KfVectorNNGL raise = KfVectorDirection(0.0f, CRANE_RAISE, 0.0f);
    KfTranslateMatrix(&m, &m, &raise);
    m_Bind = CtrlPointInit(m_Point, kCraneLocal, CRANE_POINT_NUM, &m, g_CraneBindTable, &m_BindNum);
    for (int& pin : m_Pin)
        pin = 1;

    // m_Anchor moves with the lowering and the sway; m_AnchorRest keeps the start position, from
    // which the depth limits and the sway are measured.
    m_Anchor = m_Point[0].pos;
    m_AnchorRest = m_Point[0].pos;
    KfUnitMatrix(&m_HookMatrix);
    // The rope is drawn only after a step has placed it; until then it stands
    // at the unit matrix rather than at an undefined one.
    KfUnitMatrix(&m_RopeMatrix);
    KfUnitMatrix(&m_MountMatrix);
    m_HitCentre = m_Point[1].pos;
    m_Capsule.start = m_HitCentre;
    m_Capsule.end = KfVectorPoint(m_HitCentre.x, m_HitCentre.y + CRANE_CAPSULE_HEIGHT, m_HitCentre.z);
    m_Capsule.radius = m_HitRadius;

    m_HookObj = CDataManager::DuplicateObject3D(CRANE_MODEL_BANK, CRANE_HOOK_MODEL);
    m_RopeObj = CDataManager::DuplicateObject3D(CRANE_MODEL_BANK, CRANE_ROPE_MODEL);
}

CCRANE01::~CCRANE01()
{
    if (m_HookObj != nullptr)
        m_HookObj->Destroy();
    if (m_RopeObj != nullptr)
        m_RopeObj->Destroy();
    m_HookObj = m_RopeObj = nullptr;
    CtrlBindFree(m_Bind);
    m_Bind = nullptr;
    m_BindNum = 0;
    _releaseSeSlot();
    CarrierReleaseTrunks(&m_Vodozuvi);
    // The collision part leaves its managers in its own destructor.
}

// May be called repeatedly: the -1 left behind makes later calls do nothing. The sound is stopped
// first, while the slot still belongs to the crane.
void CCRANE01::_releaseSeSlot()
{
    if (m_SeSlot < 0)
        return;
    s_Sound.seStop(m_SeSlot);
    if (pSoundMgr != nullptr)
        pSoundMgr->ReleaseSeSlot(m_SeSlot);
    m_SeSlot = -1;
}

void CarrierReleaseTrunks(CIArticle_Vodozuvi* v)
{
    for (int i = 0; i < v->m_Num; i++) {
        // A trunk whose package has gone is ended without its data.
        StageParts_DeleteTrunk(v->m_Trunk[i], stagePackage());
        // Cleared so that a second call, as when Kill is followed by the destructor, does not hand
        // over the same trunk again.
        v->m_Trunk[i] = nullptr;
    }
    v->Release();
}

void CCRANE01::Message(int msg, int)
{
    if (msg == CRANE_MSG_ACTIVATE) {
        m_ParamB = CRANE_STATE_ACTIVE;
    } else if (msg == CRANE_MSG_LOWER) {
        // Lowering may be requested before activation; the flag then waits, because Main steps the
        // crane only in the active state. The slot test keeps a repeated message from reserving a
        // second slot.
        m_Lowering = 1;
        if (m_SeSlot < 0 && pSoundMgr != nullptr)
            m_SeSlot = pSoundMgr->ReserveSeSlot();
    }
}

void CCRANE01::Main()
{
    if (m_ParamB == CRANE_STATE_ACTIVE)
        CalcCrane();
}

// Holds point 0 on the anchor and makes the pinned points complete copies of point 1, including
// prev and velocity. What the links do to a pinned point is thereby thrown away, so the hook
// follows the rope but does not pull on it.
void CCRANE01::CtrlPointFix()
{
    ControlPointType& top = m_Point[0];
    top.pos = m_Anchor;
    top.prev = m_Anchor;
    top.vel = KfVectorPoint(0.0f, 0.0f, 0.0f);
    top.ext = KfVectorPoint(0.0f, 0.0f, 0.0f);
    for (int i = 2; i <= 7; i++) {
        if (m_Pin[i])
            m_Point[i] = m_Point[1];
    }
}

void CCRANE01::CalcCrane()
{
    if (paused())
        return;
    // Lowering: the anchor sinks until it is CRANE_LOWER_DEPTH below its rest.
    if (m_Lowering) {
        const float y = m_Anchor.y - CRANE_LOWER_STEP * FrameRateMgr_GetScale();
        // The last step is cut to the exact depth. The lowering flag stays set, so this branch
        // repeats on later steps with the anchor held at the limit and the slot already released.
        if (y >= m_AnchorRest.y - CRANE_LOWER_DEPTH) {
            m_Anchor.y = y;
        } else {
            m_Anchor.y = m_AnchorRest.y - CRANE_LOWER_DEPTH;
            m_Reached = 1;
            _releaseSeSlot();
        }
    }
    // The product is wrapped at 65536, one full turn, so the sway repeats smoothly. It is added to
    // the rest position, not accumulated, and the counter stands still during a pause.
    m_Anchor.x = m_AnchorRest.x - CRANE_SWAY * KfSin((m_SwayCount * CRANE_SWAY_STEP) % 65536);

    // One push per step however many hits arrived. While point 2 is pinned its own push is
    // overwritten by the copy of point 1; after the release it counts separately.
    if (m_Hit) {
        m_Point[1].vel.z += CRANE_HIT_PUSH;
        m_Point[2].vel.z += CRANE_HIT_PUSH;
    }
    for (ControlPointType& p : m_Point) {
        p.vel.y -= CRANE_GRAVITY;
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
        p.pos.z += p.vel.z;
    }
    // The points are fixed again after each link, not just after each pass, so the next link
    // already sees the anchor and pins in their proper places.
    for (int pass = 0; pass < POINT_MASS_PASSES; pass++) {
        CtrlPointFix();
        for (int i = 0; i < m_BindNum; i++) {
            CtrlBindRelax(m_Point, m_Bind[i]);
            CtrlPointFix();
        }
    }
    CtrlPointSettle(m_Point, CRANE_POINT_NUM);

    const KfVectorNNGL& p8 = m_Point[8].pos;
    // At rest the rows are the directions (12.5, 0, -12.5), (0, 25, 0) and (12.5, 0, 12.5), which
    // are perpendicular. The X and Z axes therefore follow the diagonals of the square until the
    // turn below is applied.
    setRows(&m_HookMatrix, unit(sub(m_Point[10].pos, p8)), unit(sub(m_Point[2].pos, p8)),
            unit(sub(m_Point[9].pos, p8)), m_Point[2].pos);
    KfRotateMatrixY(&m_HookMatrix, &m_HookMatrix, CRANE_HOOK_TURN);

    const KfVectorNNGL drop = KfVectorDirection(0.0f, -CRANE_MOUNT_DROP, 0.0f);
    KfTranslateMatrix(&m_MountMatrix, &m_HookMatrix, &drop);

    AckTrunk* trunk = Trunk();
    if (!paused() && trunk != nullptr) {
        if (m_Vodozuvi.m_Coordinate[0] != nullptr)
            trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m_HookMatrix));
        trunk->ServerExec(FrameRateMgr_GetScale());
    }

    // r runs up the rope from point 1 to the anchor. Crossing a diagonal of the hook with r, and r
    // with that result, gives two axes perpendicular to the rope even when the hook hangs askew;
    // the Y axis points down the rope.
    const KfVectorNNGL r = sub(m_Point[0].pos, m_Point[1].pos);
    const KfVectorNNGL x = cross(sub(m_Point[8].pos, m_Point[10].pos), r);
    const KfVectorNNGL z = cross(r, x);
    const KfVectorNNGL y = KfVectorDirection(-r.x, -r.y, -r.z);
    setRows(&m_RopeMatrix, unit(x), unit(y), unit(z), m_Point[1].pos);
    const KfVectorNNGL up = KfVectorDirection(0.0f, CRANE_ROPE_RAISE, 0.0f);
    KfTranslateMatrix(&m_RopeMatrix, &m_RopeMatrix, &up);

    // The hit capsule follows point 1, which stays on the rope, so it does not fall with the hook
    // after the release.
    m_HitCentre = m_Point[1].pos;
    m_Capsule.start = m_Point[1].pos;
    m_Capsule.end = KfVectorPoint(m_Point[1].pos.x, m_Point[1].pos.y + CRANE_CAPSULE_HEIGHT, m_Point[1].pos.z);
    m_Capsule.radius = m_HitRadius;

    // Checked after the solver, so the hook comes free on the next step. The count is not reset,
    // and Deatach is called again on each later step.
    if (m_HitCount > CRANE_HITS_HELD)
        Deatach();
    m_Hit = 0;
    m_SwayCount++;
    // The end flag needs both the release and the fall: point 8 must sink CRANE_END_DEPTH below
    // the anchor's rest height.
    if (!m_Attached && m_Point[8].pos.y < m_AnchorRest.y - CRANE_END_DEPTH)
        m_End = 1;
}

// Written to be called repeatedly: the stream depends on m_Attached, the effect on an empty trunk
// place, and the rest has no further effect once done.
void CCRANE01::Deatach()
{
    if (m_Attached) {
        s_Sound.streamStart(CRANE_RELEASE_PORT, SoundMgrStreamId(0, CRANE_RELEASE_STREAM));
        m_Attached = 0;
    }
    // The effect starts once: a trunk already made keeps running.
    if (m_Vodozuvi.m_Num > 0 && m_Vodozuvi.m_Trunk[0] == nullptr)
        m_Vodozuvi.m_Trunk[0] = StageParts_StartTrunk(stagePackage(), CRANE_RELEASE_EFFECT);
    // Each freed point keeps the velocity last copied from point 1, so the hook leaves with the
    // swing it had. Points 0 and 1 stay joined by their link and remain as the hanging rope.
    for (int i = 2; i <= 7; i++)
        m_Pin[i] = 0;
    _releaseSeSlot();
}

void CCRANE01::ColliHitMsg(HitMsgParam* hit)
{
    if (hit == nullptr || hit->kind != 0)
        return;
    // Hits before activation are neither counted nor answered.
    if (hit->part == -1 || m_ParamB != CRANE_STATE_ACTIVE)
        return;
    m_Hit = 1;
    m_HitCount++;
    // Hits from other sources still push and count; only the message is limited to players 0 and
    // 1.
    if ((hit->player == 0 || hit->player == 1) && pPlayerMgr != nullptr)
        pPlayerMgr->SendMessage(hit->player, CRANE_PLAYER_HIT_MSG, 0, 0);
}

void CCRANE01::Pre()
{
    if (!m_Lowering)
        return;
    IzVectorXYZ corners[4] = {kCraneQuad[0], kCraneQuad[1], kCraneQuad[2], kCraneQuad[3]};
    // Uses the matrix from the latest step. The quad keeps being added after the full depth is
    // reached, since the lowering flag is not cleared.
    QuadCollisionAdd(&m_MountMatrix, corners, eMATBG(CRANE_QUAD_MATERIAL), nullptr);
}

void CCRANE01::Draw()
{
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(CRANE_DRAW_LAYER) : nullptr;
    if (env != nullptr) {
        if (m_ParamB == CRANE_STATE_ACTIVE) {
            env->SetCurrentMatrix(&m_HookMatrix);
            if (m_HookObj != nullptr)
                m_HookObj->Draw();
            // The article's own model and the rope model share this matrix, so it is set once for
            // both.
            env->SetCurrentMatrix(&m_RopeMatrix);
            if (m_Obj != nullptr)
                m_Obj->Draw();
            if (m_RopeObj != nullptr)
                m_RopeObj->Draw();
        } else if (m_Obj != nullptr) {
            // Outside the active state the crane's own model stands at the
            // article's placement (position, rotation, scale).
            KfMatrixNNGL m;
            MakeMatrix(&m);
            env->SetCurrentMatrix(&m);
            m_Obj->Draw();
        }
    }
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr) {
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(CRANE_EFFECT_LIGHT_SCENE);
        HyVuzuraraDraw(trunk);
    }
}

void CCRANE01::Post()
{
    if (paused())
        return;
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr)
        trunk->ServerPostExec();
}

void CCRANE01::Kill()
{
    CarrierReleaseTrunks(&m_Vodozuvi);
    MlTask::Kill();
    // Hits are turned off as well, so the crane takes none between Kill and its destruction.
    disabled = 1;
}

// ---------------------------------------------------------------------------
// CFloatObj

CFloatObj::CFloatObj(const KfVectorNNGL& position, const KfRotationNNGL& rotation, float waterLevel)
    : m_Bind(nullptr), m_BindNum(0), m_WaterLevel(waterLevel)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const KfVectorNNGL at = KfVectorPoint(position.x, position.y, position.z);
    HyObject3DComposeTRS(&m, &m, &at, &rotation, nullptr);
    m_Bind = CtrlPointInit(m_Point, kFloatLocal, FLOAT_POINT_NUM, &m, g_FloatBindTable, &m_BindNum);
    // Makes the mount matrix valid before the first step has run.
    _mountMatrix();
}

CFloatObj::~CFloatObj() { CtrlBindFree(m_Bind); }

void CFloatObj::CalcOnly()
{
    if (paused())
        return;
    for (ControlPointType& p : m_Point) {
        p.vel.y -= FLOAT_GRAVITY;
        // Lift grows with depth: a point 2 units under the surface gains twice FLOAT_BUOYANCY, and
        // one at or above it gains nothing. Lift and gravity cancel where the depth equals
        // FLOAT_GRAVITY / FLOAT_BUOYANCY.
        if (p.pos.y < m_WaterLevel) {
            const float depth = p.pos.y - m_WaterLevel;
            p.vel.y += (depth < 0.0f ? -depth : depth) * FLOAT_BUOYANCY;
        }
        p.pos.x += p.vel.x;
        p.pos.y += p.vel.y;
        p.pos.z += p.vel.z;
    }
    // No point is fixed here, unlike in the crane, so the box is free to drift and tilt as a
    // whole.
    for (int pass = 0; pass < POINT_MASS_PASSES; pass++) {
        for (int i = 0; i < m_BindNum; i++)
            CtrlBindRelax(m_Point, m_Bind[i]);
    }
    CtrlPointSettle(m_Point, FLOAT_POINT_NUM);
    _mountMatrix();
}

// Builds the frame from the bottom face. For the unmoved cube a is (-8, 0, 0) and c is (0, 0, 8),
// so y becomes (0, -64, 0) and x (-512, 0, 0): both point the opposite way to the cube's axes
// before the final turn about Z. The second cross product keeps x perpendicular when the face is
// distorted, and the centre is the midpoint of points 0 and 2.
void CFloatObj::_mountMatrix()
{
    const KfVectorNNGL a = sub(m_Point[0].pos, m_Point[1].pos);
    const KfVectorNNGL c = sub(m_Point[3].pos, m_Point[0].pos);
    const KfVectorNNGL y = cross(c, a);
    const KfVectorNNGL x = cross(y, c);
    const KfVectorNNGL& p0 = m_Point[0].pos;
    const KfVectorNNGL& p2 = m_Point[2].pos;
    const KfVectorNNGL centre = KfVectorPoint((p0.x + p2.x) * 0.5f, (p0.y + p2.y) * 0.5f, (p0.z + p2.z) * 0.5f);
    setRows(&m_MountMatrix, unit(x), unit(y), unit(c), centre);
    KfRotateMatrixZ(&m_MountMatrix, &m_MountMatrix, FLOAT_TURN);
}

void Crane_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_CRANE01, ArticleCreateOf<CCRANE01>);
    // The elevator types are entered from here too, so leaving out this call would drop them along
    // with the crane.
    Elevator_InstallTypes();
}
