/*
 * Builds a row of stage scenery from a fixed position table, once as written and once mirrored
 * across x = 0, and keeps the resulting parts in one list owned by the assembly. Each part carries
 * its own world matrix, model, hit capsule and break effect, and the per-kind table decides which.
 * A hit arrives at a part from the collision side or by message, and both paths end in Hit, which
 * counts it, starts the effect and swaps the model. The assembly's task steps then advance, draw
 * and delete those effects. Its matrix has to be finished before the first part is made, because
 * parts copy it.
 */
#include "game/stage/stage_parts_asm.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/stage_parts.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return g_CPauseMgr.GetLevel() > 0; }

void selectLightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

// Looked up afresh at each use instead of being kept, so the callers get null once the article
// manager has gone.
CAvpVizovezo* stagePackage() { return pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr; }

// How a kind's capsule lies around the part position.
enum CapsuleShape {
    CAPSULE_NONE,     // no hit shape (doors)
    CAPSULE_POINT,    // (x, y, z) to (x, y + 0.1, z)
    CAPSULE_LEFT,     // (x - 4.5, y - 2, z) to (x - 4.5, y - 8, z)
    CAPSULE_RIGHT,    // (x + 4.5, y - 2, z) to (x + 4.5, y - 8, z)
    CAPSULE_SLANT,    // a slanted bar, leaning by the side of x
    CAPSULE_UPRIGHT,  // (x, y + 3, z) to (x, y - 3, z)
};

// One row per kind, indexed directly by the kind number, so the order of kKindTable must not
// change.
struct KindRow {
    int model;
    int effect;  // -1 none
    CapsuleShape shape;
    float radius;
    int brokenModel;  // model entry after the first hit; -1 hidden; -2 a random one of 62 to 65
};

// Kind 1, for example, shows model 6, has a capsule of radius 3 to its left, and on its first hit
// starts effect 6 and changes to model 7. Only kinds 1, 2 and 6 have a model after breaking, and
// ShowsModel names the same three.
const KindRow kKindTable[STAGEPARTS02_KINDS] = {
    {38, 12, CAPSULE_POINT, 3.0f, -1},   {6, 6, CAPSULE_LEFT, 3.0f, 7},     {8, 7, CAPSULE_RIGHT, 3.0f, 9},
    {5, 1, CAPSULE_POINT, 5.5f, -1},     {5, 2, CAPSULE_POINT, 5.5f, -1},   {20, 10, CAPSULE_SLANT, 0.5f, -1},
    {61, 3, CAPSULE_POINT, 3.0f, -2},    {12, -1, CAPSULE_NONE, 0.0f, -1},  {13, -1, CAPSULE_NONE, 0.0f, -1},
    {15, -1, CAPSULE_NONE, 0.0f, -1},    {16, -1, CAPSULE_NONE, 0.0f, -1},  {11, 9, CAPSULE_UPRIGHT, 3.0f, -1},
    {11, 9, CAPSULE_UPRIGHT, 3.0f, -1},  {11, 9, CAPSULE_UPRIGHT, 3.0f, -1}, {11, 9, CAPSULE_UPRIGHT, 3.0f, -1},
};

const int kRandomModelFirst = 62;
const int kRandomModels = 4;

// The door kinds have no capsule and no effect, and the break-all message passes them over.
bool isDoorKind(int kind) { return kind >= 7 && kind <= 10; }

// Gives 0 for a kind outside the table, so callers need no range check of their own.
int attributeFlags(int kind)
{
    return kind >= 0 && kind < STAGEPARTS02_KINDS ? CSTAGEPARTS02_Parts::m_PartsAttributeTable[kind][0] : 0;
}

// The door quads in part space, by kind 7 and 9.
IzVectorXYZ kQuadKind7[4] = {{0, 26, -12}, {0, 0, -12}, {0, 26, 12}, {0, 0, 12}};
// The same 24 by 26 rectangle in the plane x = 0 as for kind 7, but with the z values exchanged,
// which reverses the winding of the corners.
IzVectorXYZ kQuadKind9[4] = {{0, 26, 12}, {0, 0, 12}, {0, 26, -12}, {0, 0, -12}};

// Stacks a new attribute only when the group really changes, so a run of parts with equal groups
// adds a single one. The priority is written after the stacking, into the attribute that is
// current by then.
void setSortGroup(HyEnv* env, int16_t group)
{
    if (env->GetCurrentAttribute()->m_sortPriority == group)
        return;
    env->_stackAttribute();
    env->GetCurrentAttribute()->m_sortPriority = group;
}

}  // namespace

// clang-format off
const int32_t CSTAGEPARTS02_Parts::m_PartsAttributeTable[STAGEPARTS02_KINDS][2] = {
    {0, STAGEPARTS02_SORT_GROUP}, {3, STAGEPARTS02_SORT_GROUP}, {3, STAGEPARTS02_SORT_GROUP},
    {0, STAGEPARTS02_SORT_GROUP}, {0, STAGEPARTS02_SORT_GROUP}, {5, STAGEPARTS02_SORT_GROUP},
    {0, STAGEPARTS02_SORT_GROUP}, {3, STAGEPARTS02_SORT_GROUP}, {3, STAGEPARTS02_SORT_GROUP},
    {3, STAGEPARTS02_SORT_GROUP}, {3, STAGEPARTS02_SORT_GROUP}, {1, STAGEPARTS02_SORT_GROUP},
    {1, STAGEPARTS02_SORT_GROUP}, {1, STAGEPARTS02_SORT_GROUP}, {1, STAGEPARTS02_SORT_GROUP},
};

#define ROW(kind, flags, x, y, z, ax, ay, az) {kind, flags, x, y, z, ax, ay, az, 0}
// Only one side is listed; the constructor derives the other by negating x. Kinds 1, 7, 8, 11 and
// 12 therefore have no rows here and arise only through MirroredKind. Angles count 0x10000 to a
// full turn, so 0x515 is about 7 degrees.
const SStagePartsPosition CSTAGEPARTS02::PositionData[STAGEPARTS02_ROWS] = {
    // Rows 0 to 13: kind 0.
    ROW(0, 0, -15.504f, 6.533f, -8.060f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -46.252f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -52.404f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -58.625f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -64.830f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -103.252f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -109.404f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -115.625f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -121.830f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -160.252f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -166.404f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -172.625f, 0, 0, 0),
    ROW(0, 0, -15.461f, 6.533f, -178.830f, 0, 0, 0),
    ROW(0, 0, -15.504f, 6.533f, -217.060f, 0, 0, 0),
    // Rows 14 to 21: kind 2.
    ROW(2, 0, -17.001f, 14.000f, -14.401f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -39.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -71.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -96.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -128.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -153.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -185.400f, 0, 0, 0),
    ROW(2, 0, -17.001f, 14.000f, -210.400f, 0, 0, 0),
    // Rows 22 to 29: kinds 4 and 3 in turn, half a turn about Y.
    ROW(4, 0, -13.000f, 9.200f, -14.500f, 0, 0x8000, 0),
    ROW(3, 0, -13.000f, 9.200f, -39.500f, 0, 0x8000, 0),
    ROW(4, 0, -13.000f, 9.200f, -71.500f, 0, 0x8000, 0),
    ROW(3, 0, -13.000f, 9.200f, -96.500f, 0, 0x8000, 0),
    ROW(4, 0, -13.000f, 9.200f, -128.500f, 0, 0x8000, 0),
    ROW(3, 0, -13.000f, 9.200f, -153.500f, 0, 0x8000, 0),
    ROW(4, 0, -13.000f, 9.200f, -185.500f, 0, 0x8000, 0),
    ROW(3, 0, -13.000f, 9.200f, -210.500f, 0, 0x8000, 0),
    // Rows 30 to 37: kind 5, leaning about Z.
    ROW(5, 0, -11.799f, 20.500f, -14.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -39.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -71.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -96.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -128.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -153.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -185.500f, 0, 0, 0x515),
    ROW(5, 0, -11.795f, 20.500f, -210.500f, 0, 0, 0x515),
    // Rows 38 to 56: kind 6.
    ROW(6, 0, -14.997f, 4.581f, -5.000f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -11.050f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -55.500f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -61.725f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -49.276f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -43.052f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -67.949f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -100.052f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -106.276f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -112.500f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -118.724f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -124.948f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -157.056f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -163.280f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -169.504f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -175.728f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -181.952f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -213.946f, 0, 0, 0),
    ROW(6, 0, -14.997f, 4.581f, -220.170f, 0, 0, 0),
    // Rows 57 to 64: the door pairs, kinds 9 and 10.
    ROW(9, 0xBC, -16.000f, 0.000f, -27.000f, 0, 0, 0),
    ROW(10, 0xBC, -16.000f, 0.000f, -27.000f, 0, 0, 0),
    ROW(9, 0xBC, -16.000f, 0.000f, -84.000f, 0, 0, 0),
    ROW(10, 0xBC, -16.000f, 0.000f, -84.000f, 0, 0, 0),
    ROW(9, 0x3C, -16.000f, 0.000f, -141.000f, 0, 0, 0),
    ROW(10, 0x3C, -16.000f, 0.000f, -141.000f, 0, 0, 0),
    ROW(9, 0x3D, -16.000f, 0.000f, -198.000f, 0, 0, 0),
    ROW(10, 0x3D, -16.000f, 0.000f, -198.000f, 0, 0, 0),
    // Rows 65 to 72: kinds 13 and 14 in turn.
    ROW(13, 0, -17.4456f, 17.2562f, -22.2496f, 0, 0, 0),
    ROW(14, 0, -17.4456f, 17.2562f, -31.7504f, 0, 0, 0),
    ROW(13, 0, -17.4456f, 17.2562f, -79.2496f, 0, 0, 0),
    ROW(14, 0, -17.4456f, 17.2562f, -88.7504f, 0, 0, 0),
    ROW(13, 0, -17.4456f, 17.2562f, -136.2496f, 0, 0, 0),
    ROW(14, 0, -17.4456f, 17.2562f, -145.7504f, 0, 0, 0),
    ROW(13, 1, -17.4456f, 17.2562f, -193.2496f, 0, 0, 0),
    ROW(14, 1, -17.4456f, 17.2562f, -202.7504f, 0, 0, 0),
};
#undef ROW
// clang-format on

// ---------------------------------------------------------------------------
// A part

CSTAGEPARTS02_Parts::CSTAGEPARTS02_Parts(const KfMatrixNNGL* assembly, int layout, int kind, float x, float y,
                                         float z, int angleX, int angleY, int angleZ)
    : CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, STAGEPARTS02_HIT_KIND, nullptr),
      m_Model(nullptr),
      m_EffectNo(-1),
      m_HitCount(0),
      m_OwnerLayout(layout),
      m_Kind(kind),
      m_Trunk(nullptr),
      m_ModelEntry(-1)
{
    // The base class works through a pointer to the capsule; the storage belongs to the part and
    // lives exactly as long as it does.
    capsule = &m_Capsule;
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);

    // Starts from a copy of the assembly matrix, so later changes to the assembly do not reach the
    // part by themselves.
    m_PartMatrix = *assembly;
    const KfVectorNNGL at = KfVectorPoint(x, y, z);
    KfTranslateMatrix(&m_PartMatrix, &m_PartMatrix, &at);
    KfRotateMatrixX(&m_PartMatrix, &m_PartMatrix, angleX);
    KfRotateMatrixY(&m_PartMatrix, &m_PartMatrix, angleY);
    KfRotateMatrixZ(&m_PartMatrix, &m_PartMatrix, angleZ);
    // Read back from elements 12 to 14 of the finished matrix, so it is the world position
    // including the assembly's placement, not the table's x, y, z.
    m_Position = KfVectorPoint(m_PartMatrix.m[12], m_PartMatrix.m[13], m_PartMatrix.m[14]);

    // Gives the capsule a defined, zero-sized state for the early return below.
    m_Capsule.start = m_Capsule.end = m_Position;
    m_Capsule.radius = 0.0f;
    if (kind < 0 || kind >= STAGEPARTS02_KINDS) {
        // A kind outside the table has nothing to show or hit.
        disabled = 1;
        return;
    }
    const KindRow& row = kKindTable[kind];
    _setModel(row.model);
    m_EffectNo = row.effect;
    // The capsule offsets are added to the world position along the world axes; a turn of the
    // assembly moves the capsule but does not tilt it.
    const float px = m_Position.x, py = m_Position.y, pz = m_Position.z;
    switch (row.shape) {
    case CAPSULE_NONE:
        disabled = 1;
        break;
    case CAPSULE_POINT:
        m_Capsule.start = KfVectorPoint(px, py, pz);
        m_Capsule.end = KfVectorPoint(px, py + 0.1f, pz);
        break;
    // Mirroring turns kind 2 into kind 1, which keeps the capsules symmetric. With the assembly
    // unturned at the origin, a kind 2 part at x = -17.001 has its capsule at -12.501, and its
    // kind 1 counterpart at 17.001 has it at 12.501.
    case CAPSULE_LEFT:
        m_Capsule.start = KfVectorPoint(px - 4.5f, py - 2.0f, pz);
        m_Capsule.end = KfVectorPoint(px - 4.5f, py - 8.0f, pz);
        break;
    case CAPSULE_RIGHT:
        m_Capsule.start = KfVectorPoint(px + 4.5f, py - 2.0f, pz);
        m_Capsule.end = KfVectorPoint(px + 4.5f, py - 8.0f, pz);
        break;
    case CAPSULE_SLANT: {
        // The upper end leans away from x = 0 on either side. A part at (-11.799, 20.5) gets its
        // start at (-12.499, 25.5) and its end at (-11.099, 15.5).
        const float lean = px < 0.0f ? -0.7f : 0.7f;
        m_Capsule.start = KfVectorPoint(px + lean, py + 5.0f, pz);
        m_Capsule.end = KfVectorPoint(px - lean, py - 5.0f, pz);
        break;
    }
    case CAPSULE_UPRIGHT:
        m_Capsule.start = KfVectorPoint(px, py + 3.0f, pz);
        m_Capsule.end = KfVectorPoint(px, py - 3.0f, pz);
        break;
    }
    m_Capsule.radius = row.radius;
}

CSTAGEPARTS02_Parts::~CSTAGEPARTS02_Parts()
{
    if (m_Model != nullptr)
        m_Model->Destroy();
    m_Model = nullptr;
    _deleteTrunk();
}

// The old model is destroyed even when the new entry is missing, unlike CSTAGEPARTS00, which keeps
// its old one. m_ModelEntry is -1 exactly when there is no model.
void CSTAGEPARTS02_Parts::_setModel(int entry)
{
    // Only entries the bank holds are duplicated; otherwise the part keeps
    // no model and draws nothing.
    HyObject3D* fresh = nullptr;
    if (entry >= 0 && entry < CDataManager::GetObject3DNum(STAGEPARTS02_MODEL_BANK))
        fresh = CDataManager::DuplicateObject3D(STAGEPARTS02_MODEL_BANK, entry);
    if (m_Model != nullptr)
        m_Model->Destroy();
    m_Model = fresh;
    m_ModelEntry = fresh != nullptr ? entry : -1;
}

void CSTAGEPARTS02_Parts::_deleteTrunk()
{
    StageParts_DeleteTrunk(m_Trunk, stagePackage());
    m_Trunk = nullptr;
}

// Stops hits and ends the effect, but leaves the model to the destructor.
void CSTAGEPARTS02_Parts::Kill()
{
    disabled = 1;
    _deleteTrunk();
}

void CSTAGEPARTS02_Parts::ColliHitMsg(HitMsgParam* hit)
{
    if (hit == nullptr)
        return;
    // A boss capsule, or a shot whose part is -1, counts as forced and can break the kinds that
    // ignore ordinary hits.
    const int forced = hit->kind == HITMSG_BOSS_CAPSULE || (hit->kind == HITMSG_SHOT && hit->part == -1);
    Hit(forced);
}

// Shared by collision hits and the break-all message. An ordinary hit on a forced-only kind
// returns before the count, so it leaves the part intact and visible. The count goes up before the
// tests below, which makes 1 mean the first hit.
void CSTAGEPARTS02_Parts::Hit(int forced)
{
    if (!forced && (attributeFlags(m_Kind) & STAGEPARTS02_ATTR_FORCED_ONLY))
        return;
    m_HitCount++;
    if (m_EffectNo >= 0 && m_Trunk == nullptr) {
        // Kind 6 stays hittable and plays its effect again on a later hit, once the previous one
        // has ended and m_Trunk is null. The other kinds with an effect are disabled and play it
        // on the first hit only; the count check matters because a message can still reach a
        // disabled part.
        if (m_Kind == 6) {
            m_Trunk = StageParts_StartTrunk(stagePackage(), m_EffectNo);
        } else {
            disabled = 1;
            if (m_HitCount == 1)
                m_Trunk = StageParts_StartTrunk(stagePackage(), m_EffectNo);
        }
    }
    // The model changes once, so a kind 6 part keeps the random entry drawn on its first hit. The
    // range check protects the table access below.
    if (m_HitCount != 1 || m_Kind < 0 || m_Kind >= STAGEPARTS02_KINDS)
        return;
    const int broken = kKindTable[m_Kind].brokenModel;
    if (broken == -2)
        _setModel(kRandomModelFirst + int(KfRandomI(kRandomModels)));
    else if (broken >= 0)
        _setModel(broken);
}

// Kinds 1, 2 and 6 go on showing their broken model; the rest vanish with the first counted hit. A
// kind given a broken model in kKindTable must be added here too, or the new model is loaded but
// never drawn.
bool CSTAGEPARTS02_Parts::ShowsModel() const { return m_HitCount == 0 || m_Kind == 1 || m_Kind == 2 || m_Kind == 6; }

// Kinds 8 and 10 add nothing: each door pair stands at one position, and the quad of its kind 7 or
// 9 half serves both.
void CSTAGEPARTS02_Parts::AddQuad()
{
    if (m_Kind == 7)
        QuadCollisionAdd(&m_PartMatrix, kQuadKind7, eMATBG(STAGEPARTS02_QUAD_MATERIAL), nullptr);
    else if (m_Kind == 9)
        QuadCollisionAdd(&m_PartMatrix, kQuadKind9, eMATBG(STAGEPARTS02_QUAD_MATERIAL), nullptr);
}

// ---------------------------------------------------------------------------
// The assembly

int CSTAGEPARTS02::IsLeftOut(const SStagePartsPosition& row, int layout, int mirrored)
{
    // A layout outside the range leaves nothing out, so every row is built on both sides.
    if (layout < STAGEPARTS02_LAYOUT_FIRST || layout > STAGEPARTS02_LAYOUT_LAST)
        return 0;
    // Each layout owns two bits, the even one for the row as written and the odd one for its
    // mirror image. For the first layout, 0x3D has bit 0 set and bit 1 clear: the written part is
    // left out and the mirrored one is built.
    const int bit = 2 * (layout - STAGEPARTS02_LAYOUT_FIRST) + (mirrored ? 1 : 0);
    return (row.leaveOut >> bit) & 1;
}

int CSTAGEPARTS02::MirroredKind(int kind)
{
    // The mapping runs one way for kinds 1, 7, 8, 11 and 12, which come back unchanged. That is
    // enough while the position table holds only their counterparts; a row of kind 1 would not
    // turn into kind 2.
    switch (kind) {
    case 2: return 1;
    case 3: return 4;
    case 4: return 3;
    case 9: return 7;
    case 10: return 8;
    case 13: return 11;
    case 14: return 12;
    default: return kind;
    }
}

int CSTAGEPARTS02::CountParts(int layout)
{
    // Uses the same test as the constructor's two loops, so the reserved size matches the number
    // of parts made.
    int count = 0;
    for (int mirrored = 0; mirrored < 2; mirrored++) {
        for (const SStagePartsPosition& row : PositionData)
            count += !IsLeftOut(row, layout, mirrored);
    }
    return count;
}

CSTAGEPARTS02::CSTAGEPARTS02(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot), m_Layout(param->param2), m_PartCount(0)
{
    // Translation first, then Z, Y and X; the parts apply their own angles in the order X, Y, Z.
    KfUnitMatrix(&m_Matrix);
    KfTranslateMatrix(&m_Matrix, &m_Matrix, &m_Position);
    KfRotateMatrixZ(&m_Matrix, &m_Matrix, m_Rotation.z);
    KfRotateMatrixY(&m_Matrix, &m_Matrix, m_Rotation.y);
    KfRotateMatrixX(&m_Matrix, &m_Matrix, m_Rotation.x);

    m_Parts.reserve(size_t(CountParts(m_Layout)));
    for (const SStagePartsPosition& row : PositionData) {
        if (!IsLeftOut(row, m_Layout, 0))
            m_Parts.emplace_back(new CSTAGEPARTS02_Parts(&m_Matrix, m_Layout, row.kind, row.x, row.y, row.z,
                                                         row.angleX, row.angleY, row.angleZ));
    }
    for (const SStagePartsPosition& row : PositionData) {
        if (IsLeftOut(row, m_Layout, 1))
            continue;
        const int kind = MirroredKind(row.kind);
        // The flags belong to the mirrored kind, not to the kind in the row.
        const int flags = attributeFlags(kind);
        // Mirrored parts normally get an extra half turn to face the other way. A kind 4 row
        // already at 0x8000 becomes kind 3, which has no flags, and ends at a full turn, the same
        // as none.
        const int angleY = (flags & STAGEPARTS02_ATTR_KEEP_YAW) ? row.angleY : row.angleY + STAGEPARTS02_HALF_TURN;
        const int angleZ = (flags & STAGEPARTS02_ATTR_NEGATE_ROLL) ? -row.angleZ : row.angleZ;
        m_Parts.emplace_back(
            new CSTAGEPARTS02_Parts(&m_Matrix, m_Layout, kind, -row.x, row.y, row.z, row.angleX, angleY, angleZ));
    }
    m_PartCount = int(m_Parts.size());
}

CSTAGEPARTS02::~CSTAGEPARTS02() { m_Parts.clear(); }

void CSTAGEPARTS02::Pre()
{
    for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
        // The pause is tested for each part, so no further quads are added once it is seen.
        if (paused())
            return;
        if (part->m_OwnerLayout != STAGEPARTS02_NO_QUAD_LAYOUT)
            part->AddQuad();
    }
}

void CSTAGEPARTS02::Main()
{
    if (paused())
        return;
    for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
        AckTrunk* trunk = part->m_Trunk;
        if (trunk == nullptr)
            continue;
        // Copied before every step, because a message may have shifted the part matrix since the
        // last one. The cast relies on both matrix types having the same memory layout.
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&part->m_PartMatrix));
        trunk->ServerExec(FrameRateMgr_GetScale());
        // Tested after the step, so an effect that ends in this step is deleted at once. Clearing
        // m_Trunk keeps the destructor from deleting it again and lets kind 6 start a new one.
        if (trunk->IsEnd()) {
            StageParts_DeleteTrunk(trunk, stagePackage());
            part->m_Trunk = nullptr;
        }
    }
}

void CSTAGEPARTS02::Draw()
{
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW) : nullptr;
    if (env == nullptr)
        return;
    // Remembered before the parts change it and put back after the loop, so that whatever draws
    // into this layer next finds its own sort group.
    const int16_t saved = env->GetCurrentAttribute()->m_sortPriority;
    for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
        env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
        // A kind outside the table borrows row 0, which keeps the access in range; such a part has
        // no model or effect to draw.
        const int kind = part->m_Kind >= 0 && part->m_Kind < STAGEPARTS02_KINDS ? part->m_Kind : 0;
        setSortGroup(env, int16_t(CSTAGEPARTS02_Parts::m_PartsAttributeTable[kind][1]));
        // Selected anew for each part, since the effect of the part before may have switched the
        // light scene.
        selectLightScene(STAGEPARTS02_LIGHT_SCENE);
        if (part->m_Trunk != nullptr) {
            selectLightScene(STAGEPARTS02_EFFECT_LIGHT_SCENE);
            HyVuzuraraDraw(part->m_Trunk);
        }
        env->SetCurrentMatrix(&part->m_PartMatrix);
        if (part->ShowsModel() && part->m_Model != nullptr)
            part->m_Model->Draw();
    }
    env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    setSortGroup(env, saved);
}

void CSTAGEPARTS02::Post()
{
    for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
        if (paused())
            return;
        if (part->m_Trunk != nullptr)
            part->m_Trunk->ServerPostExec();
    }
}

void CSTAGEPARTS02::Kill()
{
    // The parts are only silenced here; they stay in the list until the assembly is destroyed.
    for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts)
        part->Kill();
    MlTask::Kill();
}

void CSTAGEPARTS02::Message(int msg, int)
{
    switch (msg) {
    case STAGEPARTS02_MSG_BREAK_ALL:
        for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
            // Parts broken earlier are hit again too. For them only the count rises, except that
            // kind 6 can replay its effect.
            if (!isDoorKind(part->m_Kind))
                part->Hit(1);
        }
        break;
    case STAGEPARTS02_MSG_RELATIVE:
        // Takes the assembly's origin out of each part's translation: with the assembly at z =
        // 100, a part at z = 92 moves to -8. Models, effects and door quads follow the matrix,
        // while m_Position and the capsule keep their values. Each further message subtracts the
        // origin again.
        for (const std::unique_ptr<CSTAGEPARTS02_Parts>& part : m_Parts) {
            part->m_PartMatrix.m[12] -= m_Matrix.m[12];
            part->m_PartMatrix.m[13] -= m_Matrix.m[13];
            part->m_PartMatrix.m[14] -= m_Matrix.m[14];
        }
        break;
    default:
        break;
    }
}
