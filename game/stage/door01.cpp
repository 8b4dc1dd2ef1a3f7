/*
 * Doors are stage articles driven by a table row: each kind's row names the opening and closing
 * motions, the wall material, up to four collision quads and an optional effect. The constructor
 * finds the row and poses the model to suit the start state in m_ParamB, which messages and the
 * end of a motion change later. Main poses the model, advances the frame, finishes a movement at
 * its end frame and runs the effect trunk, which Post completes. Pre submits the quads, and Draw
 * shows the model, the effect and any reflections. Two variants replace the drawing, one of them
 * placing the door relative to the train. Motion, frame and state are shared by nearly every
 * method, so they have to change together.
 */
#include "game/stage/door01.h"

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/mount_obj.h"
#include "game/stage/shutter01.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Table shorthands: a missing motion, a motion over its whole range, a
// missing quad.
#define DOOR_NO_MOTION {-1, -1, -1, -1}
// The two -1 values stand for the motion's own first and last frame; _setMotion resolves them once
// the motion is in place. Rows that play only part of a motion spell out all four numbers instead.
#define DOOR_MOTION(bank, entry) {bank, entry, -1, -1}
#define DOOR_NO_QUAD {DOOR_NODE_NONE, {}}
#define DOOR_QUAD(node, a, b, c, d) {node, {a, b, c, d}}
// The parentheses keep each corner a single macro argument. A bare {1, 33, 0} inside DOOR_QUAD
// would be split at its commas, because braces do not group macro arguments.
#define P(x, y, z) {x, y, z}

// Main and Post both test this, so the two halves of an effect step are skipped together.
bool paused() { return g_CPauseMgr.GetLevel() > 0; }

// Only bank and entry decide whether a motion exists. A -1 in the frame range is a default, not a
// missing motion.
bool hasMotion(const SDoorMotion& m) { return m.bank != -1 && m.entry != -1; }

// A trunk keeps the data instance of the stage package it was started from.
// When that package has gone (the manager deletes its packages before its
// articles) or was reloaded, ending the trunk must not reach into the freed
// data: the trunk is then ended without it.
void detachStale(AckTrunk* trunk)
{
    // With no article manager the package counts as gone, so the trunk is cut off from its data in
    // that case too.
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    // Comparing the instances catches a reload: the package pointer is valid again, but its data
    // is no longer what the trunk was started from.
    if (package == nullptr || package->GetDataInst() != trunk->status.dataInst)
        trunk->status.dataInst = nullptr;
}

}  // namespace

// clang-format off
const SDoorRow CDOOR01::MotionTable[DOOR_TABLE_ROWS] = {
    {1, 2, DOOR_MOTION(239, 81), DOOR_MOTION(239, 79), 7,
     {DOOR_QUAD(1, P(1, 33, 0), P(1, 0, 0), P(-15, 33, 0), P(-15, 0, 0)),
      DOOR_QUAD(2, P(15, 33, 0), P(15, 0, 0), P(-1, 33, 0), P(-1, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {2, 2, DOOR_MOTION(239, 81), DOOR_MOTION(239, 79), 7,
     {DOOR_QUAD(1, P(-15, 33, 0), P(-15, -1, 0), P(1, 33, 0), P(1, -1, 0)),
      DOOR_QUAD(2, P(-1, 33, 0), P(-1, -1, 0), P(15, 33, 0), P(15, -1, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {3, 0, DOOR_MOTION(239, 81), DOOR_MOTION(239, 79), 7,
     {DOOR_QUAD(1, P(1, 33, 0), P(1, -1, 0), P(-15, 33, 0), P(-15, -1, 0)),
      DOOR_QUAD(2, P(0, 33, -15), P(0, -1, -15), P(0, 33, 1), P(0, -1, 1)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {4, 0, DOOR_MOTION(239, 81), DOOR_MOTION(239, 79), 7,
     {DOOR_QUAD(1, P(-15, 33, 0), P(-15, -1, 0), P(1, 33, 0), P(1, -1, 0)),
      DOOR_QUAD(2, P(0, 33, 1), P(0, -1, 1), P(0, 33, -15), P(0, -1, -15)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {5, 0, DOOR_MOTION(239, 81), DOOR_MOTION(239, 79), 7,
     {DOOR_QUAD(1, P(0, 33, 1), P(0, -1, 1), P(0, 33, -15), P(0, -1, -15)),
      DOOR_QUAD(2, P(-15, 33, 0), P(-15, -1, 0), P(1, 33, 0), P(1, -1, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {6, 0, DOOR_MOTION(245, 17), DOOR_NO_MOTION, 7, {DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {7, 0, DOOR_MOTION(250, 31), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(22, 0, 22), P(22, 0, -22), P(-22, 0, 22), P(-22, 0, -22)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {8, 0, DOOR_MOTION(249, 10), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-18, 40, 0), P(-18, 0, 0), P(18, 40, 0), P(18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {9, 0, {257, 62, -1, 30}, {257, 62, 30, -1}, 7,
     {DOOR_QUAD(1, P(0, 25, 10), P(0, 0, 10), P(0, 25, 0), P(0, 0, 0)),
      DOOR_QUAD(2, P(0, 25, 0), P(0, 0, 0), P(0, 25, -10), P(0, 0, -10)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {10, 0, {257, 59, -1, 30}, {257, 59, 30, -1}, 7,
     {DOOR_QUAD(1, P(0, 25, 0), P(0, 0, 0), P(0, 25, 15), P(0, 0, 15)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {11, 0, DOOR_MOTION(261, 16), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(-12, 23, 0), P(-12, 0, 0), P(12, 23, 0), P(12, 0, 0)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, 3},
    {12, 0, DOOR_MOTION(261, 15), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 22, 9), P(0, -9, 9), P(0, 22, -9), P(0, -9, -9)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     4},
    {13, 0, DOOR_MOTION(257, 66), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(1, P(-41, 40, 0), P(-41, 0, 0), P(0, 40, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {14, 0, DOOR_MOTION(257, 70), DOOR_MOTION(257, 71), 7,
     {DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {15, 0, DOOR_MOTION(257, 65), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(0, 40, 0), P(0, 0, 0), P(40, 40, 0), P(40, 0, 0)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {16, 1, DOOR_MOTION(264, 9), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(1, P(1, 13.5f, 0), P(1, -12.5f, 0), P(-13, 13.5f, 0), P(-13, -12.5f, 0)),
      DOOR_QUAD(2, P(-13, 13.5f, 0), P(-13, -12.5f, 0), P(1, 13.5f, 0), P(1, -12.5f, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {17, 1, DOOR_MOTION(273, 8), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(1, P(0, 0, 8), P(8, 0, 8), P(0, 0, -8), P(8, 0, -8)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {18, 1, DOOR_MOTION(273, 9), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(1, P(0, 0, 8), P(8, 0, 8), P(0, 0, -8), P(8, 0, -8)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {19, 0, DOOR_MOTION(274, 5), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-17, 27, 0), P(-17, 0, 0), P(0, 27, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {20, 0, DOOR_MOTION(281, 90), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 21, 0), P(0, 0, 0), P(-11, 21, 0), P(-11, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {21, 1, DOOR_MOTION(276, 8), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 20, 9), P(0, 0, 9), P(0, 20, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {22, 0, DOOR_MOTION(276, 7), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 20, 0), P(0, 0, 0), P(0, 20, 12), P(0, 0, 12)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {23, 0, DOOR_MOTION(277, 9), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-15, 20, 0), P(-15, 0, 0), P(15, 20, 0), P(15, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {24, 0, DOOR_MOTION(280, 4), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 26, 0), P(0, 0, 0), P(0, 26, -13), P(0, 0, -13)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    // Kind 25 stands twice, identically; the lookup takes the last.
    {25, 0, DOOR_MOTION(280, 5), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 26, 13), P(0, 0, 13), P(0, 26, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {25, 0, DOOR_MOTION(280, 5), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 26, 13), P(0, 0, 13), P(0, 26, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {26, 4, DOOR_MOTION(282, 42), DOOR_NO_MOTION, 13,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(-19, 20, 0), P(-19, 0, 0), P(0, 20, 0), P(0, 0, 0)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {27, 0, DOOR_MOTION(287, 13), DOOR_NO_MOTION, 14,
     {DOOR_QUAD(0, P(-8, 23, 0), P(-8, 0, 0), P(8, 23, 0), P(8, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {28, 0, DOOR_MOTION(286, 16), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(4, P(0, 20, -10), P(0, 0, -10), P(0, 20, 10), P(0, 0, 10)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {29, 0, DOOR_MOTION(286, 14), DOOR_MOTION(286, 15), 7,
     {DOOR_QUAD(0, P(0, 22, 0), P(0, 0, 0), P(-18, 22, 0), P(-18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {30, 0, DOOR_MOTION(284, 3), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 22, 0), P(0, 0, 0), P(13, 22, 0), P(13, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {31, 0, DOOR_MOTION(285, 29), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-11, 21, 0), P(-11, 0, 0), P(0, 21, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {32, 0, DOOR_MOTION(287, 15), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-11, 21, 0), P(-11, 0, 0), P(0, 21, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {33, 0, DOOR_MOTION(285, 26), DOOR_MOTION(285, 31), 7,
     {DOOR_QUAD(0, P(-18, 40, 0), P(-18, 0, 0), P(18, 40, 0), P(18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {34, 0, DOOR_NO_MOTION, DOOR_MOTION(285, 24), 7,
     {DOOR_QUAD(0, P(-18, 40, 0), P(-18, 0, 0), P(18, 40, 0), P(18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {35, 1, DOOR_MOTION(288, 50), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 26, 0), P(0, 0, 0), P(0, 26, 7), P(0, 0, 7)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {36, 1, DOOR_MOTION(288, 51), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 26, -7), P(0, 0, -7), P(0, 26, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {37, 0, DOOR_MOTION(295, 22), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-18, 40, 0), P(-18, 0, 0), P(18, 40, 0), P(18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {38, 0, DOOR_MOTION(295, 20), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(-18, 40, 0), P(-18, 0, 0), P(18, 40, 0), P(18, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {39, 0, DOOR_MOTION(297, 51), DOOR_NO_MOTION, 7, {DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {40, 0, DOOR_MOTION(297, 51), DOOR_NO_MOTION, 7, {DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {41, 2, DOOR_MOTION(297, 49), DOOR_MOTION(297, 48), 7,
     {DOOR_QUAD(1, P(1, 30, 0), P(1, 0, 0), P(-12, 30, 0), P(-12, 0, 0)),
      DOOR_QUAD(2, P(12, 30, 0), P(12, 0, 0), P(-1, 30, 0), P(-1, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {42, 6, DOOR_MOTION(302, 17), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(17, 22, 0), P(17, 0, 0), P(-17, 22, 0), P(-17, 0, 0)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, 1},
    {43, 4, DOOR_MOTION(302, 18), DOOR_NO_MOTION, 13,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(-25, 0, -55), P(-25, 0, -19), P(0, 0, -55), P(0, 0, -19)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {44, 0, DOOR_MOTION(249, 11), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(0, P(0, 12, 12), P(0, -12, 12), P(0, 12, 0), P(0, -12, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {45, 0, DOOR_MOTION(278, 12), DOOR_NO_MOTION, 7,
     {DOOR_QUAD(1, P(0, 26, 13), P(0, 0, 13), P(0, 26, -13), P(0, 0, -13)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD},
     -1},
    {46, 0, {239, 88, -1, 29}, DOOR_MOTION(239, 83), 7,
     {DOOR_QUAD(0, P(0, 25, 12), P(0, 0, 12), P(0, 25, 0), P(0, 0, 0)), DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {47, 0, DOOR_NO_MOTION, DOOR_NO_MOTION, 7,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(-10, 0, -10), P(-10, 0, 10), P(10, 0, -10), P(10, 0, 10)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
    {48, 0, DOOR_MOTION(261, 14), DOOR_NO_MOTION, 15,
     {DOOR_QUAD(DOOR_NODE_FIXED, P(-6, 24, -53), P(-6, -10, -53), P(-6, 24, 53), P(-6, -10, 53)),
      DOOR_NO_QUAD, DOOR_NO_QUAD, DOOR_NO_QUAD}, -1},
};
// clang-format on

#undef DOOR_NO_MOTION
#undef DOOR_MOTION
#undef DOOR_NO_QUAD
#undef DOOR_QUAD
#undef P

// Answers null for a kind without a row. Such a door has no motions, quads or effect, and its
// material starts at 0, so users of m_Row have to test it.
const SDoorRow* CDOOR01::FindRow(int kind)
{
    const SDoorRow* found = nullptr;
    // The scan runs to the end on purpose: with a duplicated kind the later row wins. Leaving the
    // loop at the first match would reverse that, which matters as soon as two rows of one kind
    // differ.
    for (const SDoorRow& row : MotionTable) {
        if (row.kind == kind)
            found = &row;
    }
    return found;
}

// Order matters here. The motion control must be set up before _initialPose, since SetFrame does
// nothing while it has no channel, and the row must be known before its motions can be chosen.
CDOOR01::CDOOR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_Row(nullptr),
      m_Kind(param->param2),
      m_StartFrame(0.0f),
      m_EndFrame(0.0f),
      m_Playing(0),
      m_Reverse(0),
      m_Material(0)
{
    m_Vodozuvi.Init(this, 1);
    m_MotionCtrl.Init(this, 0, 1);
    m_Row = FindRow(m_Kind);
    // The material is copied out of the constant row because DOOR_MSG_MATERIAL can replace it for
    // this one door.
    if (m_Row != nullptr)
        m_Material = m_Row->material;
    _initialPose();
    PoseObject();
    // The door matrix is built from position and rotation, with no scale passed. AdvanceEffect
    // hands it to the trunk as the effect's place.
    KfUnitMatrix(&m_DoorMatrix);
    HyObject3DComposeTRS(&m_DoorMatrix, &m_DoorMatrix, &m_Position, &m_Rotation, nullptr);
}

CDOOR01::~CDOOR01() { ReleaseEffect(); }

// Runs from both Kill and the destructor. The stale check has to come before the release, because
// afterwards it would be too late to keep an ending trunk away from freed data.
void CDOOR01::ReleaseEffect()
{
    if (Trunk() != nullptr)
        detachStale(Trunk());
    m_Vodozuvi.Release();
}

// Answers from the table alone. A motion named there may still be absent from the motion control,
// which is why _setMotion tests the pointer again.
bool CDOOR01::HasOpenMotion() const { return m_Row != nullptr && hasMotion(m_Row->open); }
bool CDOOR01::HasCloseMotion() const { return m_Row != nullptr && hasMotion(m_Row->close); }

// Reads 0 when there is no motion channel, and SetFrame is then a no-op, so callers need no test
// of their own.
float CDOOR01::GetFrame() const { return m_MotionCtrl.m_Num > 0 ? m_MotionCtrl.m_Frame[0] : 0.0f; }

void CDOOR01::SetFrame(float frame)
{
    if (m_MotionCtrl.m_Num > 0)
        m_MotionCtrl.m_Frame[0] = frame;
}

// Null means either that the component has no slot or that its slot is empty. StartEffect tells
// the two apart by testing m_Num itself.
AckTrunk* CDOOR01::Trunk() const { return m_Vodozuvi.m_Num > 0 ? m_Vodozuvi.m_Trunk[0] : nullptr; }

void CDOOR01::PutMotion(int bank, int entry, int loop) { m_MotionCtrl.SetMotion(0, bank, entry, loop); }

// Puts the motion on channel 0 without looping and works out the frame range. Kind 9 shows why the
// range matters: opening runs entry 62 from its start to frame 30, and closing runs the same entry
// from 30 to its last frame. Without a motion the range becomes 0 to 0 and the channel keeps what
// it had.
void CDOOR01::_setMotion(const SDoorMotion& m)
{
    if (!hasMotion(m)) {
        m_StartFrame = m_EndFrame = 0.0f;
        return;
    }
    PutMotion(m.bank, m.entry, 0);
    const HyMotion* motion = m_MotionCtrl.m_Num > 0 ? m_MotionCtrl.m_Motion[0] : nullptr;
    // A motion that could not be fetched counts as running from 0 to 0, but frame numbers written
    // in the row still apply.
    const float start = motion != nullptr ? motion->GetStartMotionFrame() : 0.0f;
    const float max = motion != nullptr ? motion->GetMaxMotionFrame() : 0.0f;
    m_StartFrame = m.from == -1 ? start : float(m.from);
    m_EndFrame = m.to == -1 ? max : float(m.to);
}

void CDOOR01::SetOpenMotion()
{
    if (m_Row == nullptr) {
        m_StartFrame = m_EndFrame = 0.0f;
        return;
    }
    _setMotion(m_Row->open);
}

void CDOOR01::SetCloseMotion()
{
    if (m_Row == nullptr) {
        m_StartFrame = m_EndFrame = 0.0f;
        return;
    }
    _setMotion(m_Row->close);
}

// Chooses a direction's motion and stands at one end of it. The motion must be set first, because
// that call computes the start and end frames used here. For kind 9, closing at its start and
// opening at its end both give frame 30 of the same entry.
void CDOOR01::_pose(bool closing, bool atEnd)
{
    if (closing)
        SetCloseMotion();
    else
        SetOpenMotion();
    SetFrame(atEnd ? m_EndFrame : m_StartFrame);
}

// Poses the door for its start state without playing anything. The state's own motion is preferred
// when both exist, taken at its end; otherwise the opposite motion's start gives the same look. A
// closed door with both motions stands at the end of the closing, while kind 8, which only has an
// opening, stands at the opening's start.
void CDOOR01::_initialPose()
{
    const bool open = HasOpenMotion(), close = HasCloseMotion();
    const bool both = open && close;
    switch (m_ParamB) {
    case DOOR_STATE_OPEN:  // the open pose: the opening's end, or the closing's start
        if (both || close)
            _pose(!both, both);
        break;
    case DOOR_STATE_CLOSED:  // the closed pose: the closing's end, or the opening's start
        if (both || open)
            _pose(both, both);
        break;
    case DOOR_STATE_IDLE:  // the start of the opening, or of the closing alone
        if (both || close)
            _pose(!both, false);
        break;
    default:
        break;
    }
}

// Copies the channel's frame to the model object. The frame is kept in the motion control, not in
// the object, so a replaced object can be posed again by calling this once more.
void CDOOR01::PoseObject()
{
    if (m_MotionCtrl.m_Num <= 0 || m_MotionCtrl.m_ObjIndex[0] < 0)
        return;
    HyObject3D* obj = GetObj(m_MotionCtrl.m_ObjIndex[0]);
    if (obj != nullptr)
        obj->SetFrameMotion(m_MotionCtrl.m_Frame[0]);
}

// Starts a movement, or jumps straight to its result. Kind 8 has no closing motion, so closing it
// sets the opening's first frame and the closed state at once. Kind 34 has only a closing motion,
// so opening it shows that motion's first frame and the open state. With neither motion, as in
// kind 47, state and pose stay as they are.
void CDOOR01::_move(bool opening)
{
    const bool own = opening ? HasOpenMotion() : HasCloseMotion();
    const bool other = opening ? HasCloseMotion() : HasOpenMotion();
    if (own) {
        // The movement begins at the motion's start frame whatever the current frame is, so
        // reversing a door halfway jumps to the start of the other motion.
        _pose(!opening, false);
        m_ParamB = opening ? DOOR_STATE_OPENING : DOOR_STATE_CLOSING;
        m_Playing = 1;
    } else if (other) {
        // Without a motion of its own the door jumps to the end state, posed
        // at the start of the other direction's motion.
        _pose(opening, false);
        m_Playing = 0;
        m_ParamB = opening ? DOOR_STATE_OPEN : DOOR_STATE_CLOSED;
    }
}

// The effect is separate from the movement: it is started after _move even if that only jumped to
// the open state. Kind 11, for example, starts effect 3. A trunk already in the slot is left
// running.
void CDOOR01::Open()
{
    _move(true);
    if (m_Row != nullptr && m_Row->effect >= 0 && Trunk() == nullptr)
        StartEffect(m_Row->effect, false);
}

void CDOOR01::Close() { _move(false); }

void CDOOR01::Message(int msg, int arg)
{
    switch (msg) {
    case DOOR_MSG_OPEN:
    case DOOR_MSG_OPEN2:
        // Only the finished state blocks the message. A second open message while the door is
        // still opening passes this test and plays the motion again from its start frame.
        if (m_ParamB != DOOR_STATE_OPEN)
            Open();
        break;
    case DOOR_MSG_CLOSE:
        if (m_ParamB != DOOR_STATE_CLOSED)
            Close();
        break;
    // Opens only to half of the end frame. For kind 46 the opening ends at 29, so the end becomes
    // 14.5 and Main finishes the movement once the frame reaches 13.5. The state then becomes
    // fully open like after a normal opening, so later open messages are ignored.
    case DOOR_MSG_HALF_OPEN: {
        SetOpenMotion();
        const HyMotion* motion = m_MotionCtrl.m_Num > 0 && HasOpenMotion() ? m_MotionCtrl.m_Motion[0] : nullptr;
        m_StartFrame = motion != nullptr ? motion->GetStartMotionFrame() : 0.0f;
        // The frame number itself is halved, not the distance from the start frame.
        m_EndFrame *= 0.5f;
        SetFrame(m_StartFrame);
        m_ParamB = DOOR_STATE_OPENING;
        m_Playing = 1;
        break;
    }
    case DOOR_MSG_FLIP_FACING:
        // Affects only the corner order of the node quads in _addQuads; the model is drawn the
        // same way.
        m_Reverse = !m_Reverse;
        break;
    case DOOR_MSG_MATERIAL:
        m_Material = arg;
        break;
    default:
        break;
    }
}

// Fills the single effect slot. With replace false a running trunk wins; with replace true the old
// one is deleted before the new one is tried, so a failed start leaves the slot empty.
void CDOOR01::StartEffect(int n, bool replace)
{
    if (m_Vodozuvi.m_Num <= 0)
        return;
    // A reference to the slot, so the assignments below change the component itself.
    AckTrunk*& trunk = m_Vodozuvi.m_Trunk[0];
    if (trunk != nullptr) {
        if (!replace)
            return;
        detachStale(trunk);
        delete trunk;
        // Must be cleared at once: the returns below would otherwise leave the slot pointing at
        // the deleted trunk.
        trunk = nullptr;
    }
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    if (package == nullptr || package->GetDataInst() == nullptr)
        return;
    CTrunk* fresh = new CTrunk(1.0f);
    if (!fresh->Start(package->GetDataInst(), unsigned(n), nullptr, package->GetMomServer(),
                      package->GetLightServer())) {
        // A trunk that never started would hold the slot for nothing.
        delete fresh;
        return;
    }
    // The slot takes the trunk only after a successful start, so a non-null slot means a running
    // effect to the other methods.
    trunk = fresh;
}

// The first half of an effect step; Post does the second. Coordinate object and matrix are handed
// over before the trunk is run, so that the step uses the current ones.
void CDOOR01::AdvanceEffect()
{
    AckTrunk* trunk = Trunk();
    if (trunk == nullptr)
        return;
    if (m_Vodozuvi.m_Coordinate[0] != nullptr)
        trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
    // The cast relies on both matrix types having the same memory layout. Changing either one
    // breaks this copy without a compile error.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m_DoorMatrix));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

// Keeps the frame within the motion, whether or not the door is playing. With a range of 0 to 30,
// frame 31 becomes 1 if the channel loops and 30 if it does not. _setMotion asks for no looping,
// so door movements stop at the last frame.
void CDOOR01::EndOfMotion()
{
    if (m_MotionCtrl.m_Num <= 0 || m_MotionCtrl.m_Motion[0] == nullptr)
        return;
    const HyMotion* motion = m_MotionCtrl.m_Motion[0];
    const float max = motion->GetMaxMotionFrame();
    float& frame = m_MotionCtrl.m_Frame[0];
    if (frame >= max)
        frame = m_MotionCtrl.m_Loop[0] == 1 ? frame - (max - motion->GetStartMotionFrame()) : max;
}

void CDOOR01::Main()
{
    if (paused())
        return;
    // The pose is applied before the frame advances, so the model shows the frame reached in the
    // previous step.
    PoseObject();
    if (m_Playing) {
        SetFrame(GetFrame() + FrameRateMgr_GetScale());
        // A movement counts as finished one frame before its end. With an end of 30 and a
        // frame-time scale of 1, the step that reaches 29 changes the state and stops playing, and
        // the frame stays at 29.
        if (GetFrame() >= m_EndFrame - 1.0f) {
            if (m_ParamB == DOOR_STATE_OPENING)
                m_ParamB = DOOR_STATE_OPEN;
            else if (m_ParamB == DOOR_STATE_CLOSING)
                m_ParamB = DOOR_STATE_CLOSED;
            m_Playing = 0;
        }
    }
    EndOfMotion();
    AdvanceEffect();
}

// Completes the trunk step begun in Main and has the same pause test, so neither half runs without
// the other.
void CDOOR01::Post()
{
    if (paused())
        return;
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr)
        trunk->ServerPostExec();
}

// The effect is let go before the task itself is killed, while the component is still usable.
void CDOOR01::Kill()
{
    ReleaseEffect();
    MlTask::Kill();
}

// There is no pause test here, unlike in Main and Post, so the door keeps submitting its collision
// while the game is paused.
void CDOOR01::Pre() { _addQuads(); }

// Submits the row's quads in two ways. Quads with a node number follow that model node in every
// state, so they move with the door leaf. DOOR_NODE_FIXED quads stand still at the article's
// matrix and exist only while the door is closed; they are absent during opening and closing.
void CDOOR01::_addQuads()
{
    if (m_Row == nullptr)
        return;
    KfMatrixNNGL article;
    MakeMatrix(&article);
    for (const SDoorQuad& quad : m_Row->quad) {
        if (quad.node >= 0) {
            KfMatrixNNGL node;
            // Without a model object the node matrix stays the unit matrix, and the quad then sits
            // directly at the article.
            KfUnitMatrix(&node);
            if (m_Obj != nullptr)
                m_Obj->GetNodeMatrix(&node, quad.node);
            // For these rows the quad follows the node's movement but not its turning. The
            // rotation is cleared before the multiplication so that the article's own rotation is
            // still applied.
            if (m_Row->flags & DOOR_FLAG_POSITION_ONLY)
                KfUnitMatrixRotation(&node);
            KfMatrixNNGL m;
            KfMulMatrix4x3(&m, &node, &article);
            bool reversed = m_Reverse != 0;
            // The two conditions cancel out: a door flipped by message whose row also reverses
            // when open uses the table's corner order while it is open.
            if (m_ParamB == DOOR_STATE_OPEN && (m_Row->flags & DOOR_FLAG_REVERSE_OPEN))
                reversed = !reversed;
            IzVectorXYZ corners[4] = {quad.corner[0], quad.corner[1], quad.corner[2], quad.corner[3]};
            // Exchanging the first corner pair with the second reverses the winding, so the quad
            // faces the other way in the same place. For the first quad of kind 1 the edge at x
            // -15 then comes before the edge at x 1.
            if (reversed) {
                corners[0] = quad.corner[2];
                corners[1] = quad.corner[3];
                corners[2] = quad.corner[0];
                corners[3] = quad.corner[1];
            }
            QuadCollisionAdd(&m, corners, eMATBG(m_Material), this);
        } else if (quad.node == DOOR_NODE_FIXED && m_ParamB == DOOR_STATE_CLOSED) {
            IzVectorXYZ corners[4] = {quad.corner[0], quad.corner[1], quad.corner[2], quad.corner[3]};
            QuadCollisionAdd(&article, corners, eMATBG(m_Material), this);
        }
    }
}

// The hide flags end the whole method, so a hidden door shows no effect and no reflection either.
void CDOOR01::Draw()
{
    const int flags = GetRowFlags();
    if (m_ParamB == DOOR_STATE_CLOSED && (flags & DOOR_FLAG_HIDE_CLOSED))
        return;
    if (m_ParamB == DOOR_STATE_OPEN && (flags & DOOR_FLAG_HIDE_OPEN))
        return;
    DrawCore(m_Obj, DOOR_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    AckTrunk* trunk = Trunk();
    if (trunk != nullptr) {
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(DOOR_EFFECT_LIGHT_SCENE);
        HyVuzuraraDraw(trunk);
    }
    // This one kind is still drawn normally when open; only its reflections are left out.
    if (m_Kind == DOOR_KIND_NO_OPEN_REFLECTION && m_ParamB == DOOR_STATE_OPEN)
        return;
    if (pReflectMgr == nullptr)
        return;
    // The model is drawn once more for each active reflection plane whose mask includes the door
    // bit, in the layer that plane reports. The effect is not repeated there.
    for (int plane = 0; plane < DOOR_REFLECT_PLANES; plane++) {
        int layer = 0, mask = 0;
        if (pReflectMgr->IsReflect(plane, &layer, &mask, nullptr) && (mask & DOOR_REFLECT_FLAG) != 0)
            DrawCore(m_Obj, DOOR_LIGHT_SCENE, layer);
    }
}

// Replaces the base drawing completely: one draw in the layer chosen by GetDrawLayer, without the
// hide flags, the effect or the reflection passes.
void CACRYLDOOR01::Draw()
{
    if (!IsReady())
        return;
    DrawCore(m_Obj, DOOR_LIGHT_SCENE, GetDrawLayer());
}

CTRAIN01DOOR::CTRAIN01DOOR(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CDOOR01(parent, param, slot)
{
    // The model object is drawn as an object of its own, not as a copy that
    // shares the source's posed nodes: it is rebuilt over the same model,
    // motion and texture without the copy marker.
    if (m_Obj == nullptr)
        return;
    // This is a reference into the old object, so the new object has to be built from it before
    // Destroy is called.
    const HyObject3DDrawState& st = m_Obj->GetDrawState();
    HyObject3D* plain = new HyObject3D(st.model, st.motion, st.texture);
    m_Obj->Destroy();
    m_Obj = plain;
    // The base constructor posed the object that was just replaced. The new one needs the same
    // frame applied before it is drawn.
    PoseObject();
}

// Works out the door's place from the train's current mount matrix, so the door follows a moving
// train. Answers 0 and leaves out untouched when there is no manager or no usable train.
int CTRAIN01DOOR::TrainMatrix(KfMatrixNNGL* out) const
{
    if (pArticleMgr == nullptr)
        return 0;
    CMountObj* train = nullptr;
    for (CArticleBase* article : pArticleMgr->m_Slot) {
        if (article != nullptr && article->m_ScriptID == TRAIN_ARTICLE_ID) {
            // The search ends at the first article with the train's id, even if it turns out not
            // to be a mount object; the cast then gives null and the door has no place.
            train = dynamic_cast<CMountObj*>(article);
            break;
        }
    }
    if (train == nullptr)
        return 0;
    KfMatrixNNGL m = train->GetMountMatrix(0);
    const KfVectorNNGL car = KfVectorDirection(0.0f, 0.0f, -TRAIN_CAR_LENGTH);
    // Moves back along z by one car length for each car ahead and then by the door offset. Only
    // after that are the door's own position, rotation and scale applied, so they are relative to
    // that spot on the train.
    for (int i = 0; i < TRAIN_CARS_AHEAD; i++)
        KfTranslateMatrix(&m, &m, &car);
    const KfVectorNNGL back = KfVectorDirection(0.0f, 0.0f, -TRAIN_DOOR_OFFSET);
    KfTranslateMatrix(&m, &m, &back);
    HyObject3DComposeTRS(&m, &m, &m_Position, &m_Rotation, &m_Scale);
    *out = m;
    return 1;
}

// Draws with the matrix from TrainMatrix, which is worked out anew on each call. Without a train
// nothing is drawn.
void CTRAIN01DOOR::Draw()
{
    KfMatrixNNGL m;
    if (!TrainMatrix(&m) || g_EnvMgr == nullptr)
        return;
    HyEnv* env = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    if (env == nullptr)
        return;
    // The matrix, the light scene and the shadow setting belong to the environment and must be in
    // place before the object is drawn with them.
    env->SetCurrentMatrix(&m);
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(DOOR_LIGHT_SCENE);
    ShadowMgr_SetShadowCast(env);
    if (m_Obj != nullptr)
        m_Obj->Draw();
    // Clears the shadow-cast bits again after the draw, on a newly stacked attribute, so that the
    // setting made above does not carry over to what this environment draws next.
    if (pShadowMgr != nullptr) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_control &= ARTICLE_SHADOW_CAST_CLEAR_MASK;
    }
}

// Enters the creators of the three door classes and of the shutter in the article type table. It
// has to run before the article manager is asked to create any of these types.
void Door_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_DOOR01, ArticleCreateOf<CDOOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_ACRYLDOOR01, ArticleCreateOf<CACRYLDOOR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRAIN01DOOR, ArticleCreateOf<CTRAIN01DOOR>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_SHUTTER01, ArticleCreateOf<CSHUTTER01>);
}
