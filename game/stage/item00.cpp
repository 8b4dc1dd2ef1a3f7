/*
 * Runs a shootable box article and the item hidden in it, from closed box to collected prize.
 * CITEM00 decodes its creation code into a box kind and an item, owns the enclosure and the inner,
 * and steps them in that order, because the inner reads the box's state and matrices from the same
 * frame. Shots arrive through ColliHitMsg and are acted on in the next Main. Enough of them break
 * the box, which lets the item emerge, move in its own way, and finally pay the last shooter
 * through player messages. Both halves share trunk stepping, shaking and capsule handling from
 * CItemBoxParts.
 */
#include "game/stage/item00.h"

#include <cstring>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_components.h"
#include "game/stage/article_mgr.h"
#include "game/stage/crane01.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_parts.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

// Selectors are compared whole, so a code must match one of these exactly. The kind is also the
// row number in Item00Table_Enclosure.
const Item00Selector Item00_ARSUBtoEnclosure[ITEM_ENCLOSURE_KIND_NUM] = {
    {0x100, 0},   {0x200, 1},   {0x300, 2},   {0x400, 3},   {0x500, 4},   {0x600, 5},   {0x700, 6},
    {0x800, 7},   {0x900, 8},   {0xA00, 9},   {0xB00, 10},  {0xC00, 11},  {0xD00, 12},  {0xE00, 13},
    {0xF00, 14},  {0x1000, 15}, {0x1100, 16}, {0x1200, 17}, {0x1300, 18}, {0x1400, 19},
};

// Indexed by kind. Kind 0 starts already open in CItemBoxEnclosure::Init, so the -1 entries in its
// row are not used for a break.
const Item00EnclosureRow Item00Table_Enclosure[ITEM_ENCLOSURE_KIND_NUM] = {
    {1, {0, 0, 0}, {0, 0, 0}, 1.0f, -1, -1, -1, -1, -1},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 4.0f, 3, 0, 1000, 7000, 0},
    {1, {0, 8.0f, 0}, {0, 0, 0}, 5.0f, 3, 0, 2000, 7001, 0},
    {1, {0, 0, 0}, {0, 0, 0}, 5.0f, 3, 0, 3000, 7002, 0},
    {1, {0, 4.0f, 0}, {0, 4.0f, 0}, 5.0f, 3, 0, 1000, 7000, 0},
    {1, {0, 2.0f, 0}, {0, 2.0f, 0}, 5.0f, 3, 0, 2000, 7000, 0},
    {1, {0, 4.0f, 0}, {0, 4.0f, 0}, 5.0f, 3, 0, 4000, 7000, 0},
    {1, {0, 5.0f, 0}, {0, 5.0f, 0}, 5.0f, 3, 0, 3000, 7000, 0},
    {1, {0, 5.0f, 0}, {0, 5.0f, 0}, 5.0f, 3, 0, 5000, 7001, 0},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 4.0f, 3, 0, 1000, 7000, 0},
    {1, {0, 1.0f, 0}, {0, 0, 0}, 3.5f, 3, 0, 2000, 7000, 0},
    {1, {0, 4.5f, 0}, {0, 0, 0}, 6.0f, 3, 0, 3000, 7000, 0},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 5.0f, 3, 0, 5000, 7000, 0},
    {1, {0, 4.0f, 0}, {0, 0, 0}, 5.0f, 3, 0, 1000, 7000, 0},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 5.0f, 3, 0, 2000, 7000, 0},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 5.0f, 3, 0, 3000, 7000, 0},
    {1, {0, 4.0f, 0}, {0, 4.0f, 0}, 5.0f, 3, 0, 4000, 7000, 0},
    {1, {0, 4.5f, 0}, {0, 0, 0}, 6.0f, 3, 0, 6000, 7000, 0},
    {1, {0, 4.0f, 0}, {0, 0, 0}, 5.0f, 3, 0, 1000, 7000, 0},
    {1, {0, 2.5f, 0}, {0, 0, 0}, 5.0f, 3, 0, 1000, 7000, 0},
};

// Indexed by item number. A negative bank or index means the item has no model, and CItemBoxInner
// then keeps a null m_Object.
const Item00InnerRow Item00Table_Inner[ITEM_NUM] = {
    {-1, -1, 4.0f, -1, 0}, {62, 19, 4.0f, 2, 1}, {62, 17, 4.0f, 1, 1}, {62, 13, 4.0f, 3, 1},
    {62, 15, 4.0f, 3, 1},  {62, 14, 4.0f, 3, 1}, {62, 18, 4.0f, 3, 1}, {62, 10, 4.0f, 3, 20},
    {62, 16, 4.0f, 3, 1},  {62, 21, 4.0f, 3, 1}, {62, 11, 4.0f, 3, 20},
};

// Keeps bits 8 to 23 of the code and looks them up. For example 0x0305 becomes 0x0300 and gives
// kind 2. An unlisted selector gives 0, the same result as selector 0x100.
int Item00_DecodeKind(int code)
{
    const int selector = code & 0xFFFF00;
    for (const Item00Selector& pair : Item00_ARSUBtoEnclosure)
        if (pair.selector == selector)
            return pair.kind;
    return 0;
}

namespace {


// Shared by every item. While it is null, sounds go to the sound manager.
ItemSePlayer s_SePlayer = nullptr;

// The items' sounds: the installed player, else the sound manager's.
void playSe(int id, float volume)
{
    if (s_SePlayer != nullptr)
        s_SePlayer(id, volume);
    else
        SoundMgr_SePlay(id, volume);
}

bool paused() { return StageObj_Paused(); }
void setLightScene(int scene) { StageObj_LightScene(scene); }
HyEnv* setEnv(int layer) { return StageObj_SetEnv(layer); }
void unitCurrent(HyEnv* env) { StageObj_UnitCurrent(env); }

// Callers pass an identity or a pure rotation, so there is no translation for the scale to
// disturb.
void scaleMatrix(KfMatrixNNGL* m, float s)
{
    for (int i = 0; i < 12; ++i)
        m->m[i] *= s;
}

// Without a player manager the message is dropped.
void sendMessage(int player, int type, int value, int arg)
{
    if (pPlayerMgr != nullptr)
        pPlayerMgr->SendMessage(player, type, value, arg);
}

AckTrunk* startTrunk(CAvpVizovezo* package, int trunkNo) { return StageParts_StartTrunk(package, trunkNo); }

// Releases a trunk; one whose package has been released or reloaded is ended
// without reaching into the freed data.
void releaseTrunk(AckTrunk*& trunk)
{
    if (trunk == nullptr)
        return;
    // Only pointers are compared here, so nothing behind a stale data pointer is read. With no
    // article manager both sides are null, and a trunk that still names some data is detached from
    // it as well.
    const AckDataInst* base = pArticleMgr != nullptr && pArticleMgr->m_BaseVodozuvi != nullptr
                                  ? pArticleMgr->m_BaseVodozuvi->GetDataInst()
                                  : nullptr;
    const AckDataInst* stage = pArticleMgr != nullptr && pArticleMgr->m_StageVodozuvi != nullptr
                                   ? pArticleMgr->m_StageVodozuvi->GetDataInst()
                                   : nullptr;
    if (trunk->status.dataInst != base && trunk->status.dataInst != stage)
        trunk->status.dataInst = nullptr;
    delete trunk;
    // The parameter is a reference, so the caller's slot is cleared and a second release returns
    // at once.
    trunk = nullptr;
}

// The trunk goes through releaseTrunk first, so it gets the same check against the loaded
// packages, and calc->trunk is null by the time the calculator is deleted.
void releaseCalculator(CVodozuviMatrixCalculator*& calc)
{
    if (calc == nullptr)
        return;
    releaseTrunk(calc->trunk);
    delete calc;
    calc = nullptr;
}

// Leaves baseMatrix unset. Whoever starts a trunk on the calculator must fill baseMatrix and node
// first, as the enclosure's Main and ItemGet do.
CVodozuviMatrixCalculator* newCalculator()
{
    CVodozuviMatrixCalculator* calc = new CVodozuviMatrixCalculator();
    calc->ownerWord = 0;
    calc->trunk = nullptr;
    calc->node = -1;
    return calc;
}

// Steps a calculator's trunk and reads its matrix: 0 once it has ended.
int stepCalculator(CVodozuviMatrixCalculator* calc, KfMatrixNNGL* out)
{
    // These trunks are not in m_Trunk, so CommonStep and Post never reach them. Both halves of the
    // step are therefore done here, after the base matrix has been handed over.
    if (calc->trunk != nullptr) {
        SpkMatrixCopy(&calc->trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&calc->baseMatrix));
        calc->trunk->ServerExec(FrameRateMgr_GetScale());
        calc->trunk->ServerPostExec();
    }
    return calc->GetMatrix(out);
}

void setRotation(KfMatrixNNGL* m, const KfMatrixNNGL& rotation) { KfCopyMatrixRotation(m, &rotation); }

}  // namespace

// ---------------------------------------------------------------------------
// CItemBoxParts

CItemBoxParts::CItemBoxParts(CITEM00* owner)
    : CCharaCollision(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, ITEM_HIT_KIND, nullptr),
      m_Owner(owner),
      m_HitHold(0),
      m_State(0),
      m_StateFrames(0),
      m_TrunkNum(0),
      m_Trunk(nullptr),
      m_TrunkMatrix(nullptr),
      m_Hit(0),
      m_LastPlayer(0),
      m_HitCount(0),
      m_FrameCounter(int(KfRandomI(60)))
{
    // A stand-by shape until SetShape places the real one.
    m_Capsule.start = KfVectorPoint(0.0f, 0.0f, 0.0f);
    m_Capsule.end = KfVectorPoint(0.0f, 0.1f, 0.0f);
    m_Capsule.radius = 1.0f;
    // The collision base class works through this pointer, so later changes to m_Capsule need no
    // new registration.
    capsule = &m_Capsule;
    noRagDoll = 1;
    // Collision starts off. The enclosure calls ColiHitOn once its shape is set, the inner only
    // after it has emerged, so neither can be hit with the stand-by capsule.
    disabled = 1;
    KfUnitMatrix(&m_ShakeMatrix);
    m_ShakeOffset = KfVectorPoint(0.0f, 0.0f, 0.0f);
    m_ShakeVelocity = KfVectorPoint(0.0f, 0.0f, 0.0f);
    if (g_pCAttackColliMgr != nullptr)
        g_pCAttackColliMgr->Add(this);
}

CItemBoxParts::~CItemBoxParts()
{
    CItemBoxParts::Kill();
}

// Can be called again: the old trunks and arrays go first. Slots stay null until an effect is
// started. State, hit counts and shake are left as they were.
void CItemBoxParts::Init(int trunkNum)
{
    CItemBoxParts::Kill();
    m_TrunkNum = trunkNum;
    m_Trunk = new AckTrunk*[trunkNum];
    m_TrunkMatrix = new KfMatrixNNGL[trunkNum];
    for (int i = 0; i < trunkNum; ++i) {
        m_Trunk[i] = nullptr;
        KfUnitMatrix(&m_TrunkMatrix[i]);
    }
}

// The subclasses' Main adds one at its end, so after a change made during Main, the next Main
// already sees m_StateFrames at 1.
void CItemBoxParts::SetState(int state)
{
    m_State = state;
    m_StateFrames = 0;
}

void CItemBoxParts::ColliHitMsg(HitMsgParam* hit)
{
    // Only shots that struck a real part count; other hit messages leave no trace.
    if (hit->kind != HITMSG_SHOT || hit->part == -1)
        return;
    m_Hit = 1;
    m_LastPlayer = hit->player;
    // During a hold the shot still sets m_Hit and m_LastPlayer, but does not bring the part closer
    // to its hit limit.
    if (!m_HitHold)
        ++m_HitCount;
    if (hit->player == 0 || hit->player == 1)
        sendMessage(hit->player, 9, 0, 0);
    // Each shot restarts the shake from rest with a random vertical kick, so quick hits do not add
    // up to a growing swing. CommonStep plays it out.
    m_ShakeOffset = KfVectorPoint(0.0f, 0.0f, 0.0f);
    m_ShakeVelocity = KfVectorPoint(0.0f, KfRandom(0.6f) - 0.3f, 0.0f);
}

void CItemBoxParts::Main()
{
    ++m_StateFrames;
    CommonStep();
}

// Shared end of every Main. The subclass must read m_Hit before calling this, since the flag is
// cleared here.
void CItemBoxParts::CommonStep()
{
    if (m_Trunk == nullptr)
        return;
    for (int i = 0; i < m_TrunkNum; ++i) {
        AckTrunk* trunk = m_Trunk[i];
        if (trunk == nullptr)
            continue;
        // The layer is chosen per trunk, because TrunkLayer can put a flying prize on another
        // layer than the rest.
        unitCurrent(setEnv(TrunkLayer(i)));
        // The matrix is passed on every step, so an effect follows changes made to m_TrunkMatrix
        // in the same Main.
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m_TrunkMatrix[i]));
        trunk->ServerExec(FrameRateMgr_GetScale());
    }
    m_Hit = 0;
    // Starts at a random value, so items created together do not make their periodic sounds on the
    // same frame.
    ++m_FrameCounter;
    // A damped spring: the offset pulls the velocity back, the velocity moves the offset, then 0.6
    // damps it. A kick of 0.2 gives offset 0.2 and leaves velocity 0.12; the next step gives 0.12
    // - 0.18 = -0.06 and offset 0.14. It runs per call and is not scaled by the frame rate as the
    // trunks are.
    m_ShakeVelocity.x += m_ShakeOffset.x * -0.9f;
    m_ShakeVelocity.y += m_ShakeOffset.y * -0.9f;
    m_ShakeVelocity.z += m_ShakeOffset.z * -0.9f;
    m_ShakeOffset.x += m_ShakeVelocity.x;
    m_ShakeOffset.y += m_ShakeVelocity.y;
    m_ShakeOffset.z += m_ShakeVelocity.z;
    KfUnitMatrix(&m_ShakeMatrix);
    KfTranslateMatrix(&m_ShakeMatrix, &m_ShakeMatrix, &m_ShakeOffset);
    m_ShakeVelocity.x *= 0.6f;
    m_ShakeVelocity.y *= 0.6f;
    m_ShakeVelocity.z *= 0.6f;
}

void CItemBoxParts::DrawTrunk(int i)
{
    AckTrunk* trunk = m_Trunk[i];
    if (trunk == nullptr)
        return;
    // Drawing other parts may have left another layer current, so the trunk's own layer is
    // selected again here.
    unitCurrent(setEnv(TrunkLayer(i)));
    setLightScene(ITEM_LIGHT_SCENE_TRUNK);
    HyVuzuraraDraw(trunk);
}

void CItemBoxParts::Draw()
{
    for (int i = 0; m_Trunk != nullptr && i < m_TrunkNum; ++i)
        DrawTrunk(i);
}

// Second half of the trunk step that CommonStep began with ServerExec.
void CItemBoxParts::Post()
{
    for (int i = 0; m_Trunk != nullptr && i < m_TrunkNum; ++i)
        if (m_Trunk[i] != nullptr)
            m_Trunk[i]->ServerPostExec();
}

// Clears the pointers and the count, so the destructor's later call finds nothing left to release.
// Draw, Post and CommonStep test m_Trunk for null and do nothing afterwards.
void CItemBoxParts::Kill()
{
    if (m_Trunk != nullptr)
        for (int i = 0; i < m_TrunkNum; ++i)
            releaseTrunk(m_Trunk[i]);
    delete[] m_Trunk;
    delete[] m_TrunkMatrix;
    m_Trunk = nullptr;
    m_TrunkMatrix = nullptr;
    m_TrunkNum = 0;
}

// Takes the points in the matrix's own space and stores them transformed. The radius is stored as
// given, so a scaled matrix moves the end points but does not fatten the capsule.
void CItemBoxParts::SetShape(const KfMatrixNNGL* m, const KfVectorNNGL& a, const KfVectorNNGL* b, float radius)
{
    KfVectorNNGL pa;
    KfCalcPoint(&pa, m, &a);
    m_Capsule.start = pa;
    // Without a second point the capsule is a near sphere that still has some length. For a = (0,
    // 2.5, 0) under an unrotated matrix at height 10, it runs from 12.5 to 12.6.
    if (b == nullptr) {
        m_Capsule.end = KfVectorPoint(pa.x, pa.y + 0.1f, pa.z);
    } else {
        KfVectorNNGL pb;
        KfCalcPoint(&pb, m, b);
        m_Capsule.end = pb;
    }
    m_Capsule.radius = radius;
}

void CItemBoxParts::DrawOtherObj(HyObject3D* object, const KfMatrixNNGL* matrix)
{
    if (object == nullptr)
        return;
    HyEnv* env = setEnv(m_Owner != nullptr ? m_Owner->GetDrawLayer() : ARTICLE_LAYER_NEW);
    if (env == nullptr)
        return;
    // The matrix, light scene and shadow setting have to be in place before Draw, which works from
    // the current environment.
    env->SetCurrentMatrix(matrix);
    setLightScene(ITEM_LIGHT_SCENE_MODEL);
    ShadowMgr_SetShadowCast(env);
    object->Draw();
}

// ---------------------------------------------------------------------------
// CItemBoxEnclosure

CItemBoxEnclosure::CItemBoxEnclosure(CITEM00* owner)
    : CItemBoxParts(owner),
      m_Rise(nullptr),
      m_Kind(-1),
      m_Row(nullptr),
      m_Carrier(nullptr),
      m_Package(nullptr),
      m_Model(nullptr),
      m_ExplosionRadius(0.0f),
      m_Spin(0)
{
    KfUnitMatrix(&m_Matrix);
    KfUnitMatrix(&m_InnerBase);
    m_ExplosionCentre = KfVectorPoint(0.0f, 0.0f, 0.0f);
}

// The base destructor can only run the base Kill, so the rise calculator has to be released here.
CItemBoxEnclosure::~CItemBoxEnclosure() { releaseCalculator(m_Rise); }

// Must allocate the two trunk slots before filling their matrices. Slot 0 holds the break effect,
// slot 1 the extra effect that depends on the item.
void CItemBoxEnclosure::_initCommon(int kind, CAvpVizovezo* package, const KfMatrixNNGL* matrix,
                                    HyObject3D* model)
{
    CItemBoxParts::Init(2);
    // An out-of-range kind falls back to 0, so m_Row always points into the table.
    if (kind < 0 || kind >= ITEM_ENCLOSURE_KIND_NUM)
        kind = 0;
    m_Kind = kind;
    m_Package = package;
    m_Row = &Item00Table_Enclosure[kind];
    m_Model = model;
    m_Matrix = *matrix;
    m_TrunkMatrix[0] = *matrix;
    m_TrunkMatrix[1] = *matrix;
}

void CItemBoxEnclosure::Init(int kind, CAvpVizovezo* package, const KfMatrixNNGL* matrix, HyObject3D* model)
{
    _initCommon(kind, package, matrix, model);
    m_Carrier = nullptr;
    releaseCalculator(m_Rise);
    // Kind 0 has no box to shoot: it begins in state 2, with collision off and no rise calculator.
    // The other kinds stay in state 0 until they break.
    if (m_Kind == 0) {
        SetState(2);
    } else {
        UpdateCollision();
        ColiHitOn();
        m_Rise = newCalculator();
    }
    KfUnitMatrix(&m_InnerBase);
}

// Variant for a box riding on a carrier. The carrier belongs to CITEM00 and is only borrowed here.
void CItemBoxEnclosure::Init(int kind, CAvpVizovezo* package, CIArticle_Mount* carrier, HyObject3D* model)
{
    // Brings the mount matrix up to date before it is copied below.
    carrier->CalcOnly();
    const KfMatrixNNGL mount = carrier->GetMountMatrix(0);
    _initCommon(kind, package, &mount, model);
    m_Carrier = carrier;
    releaseCalculator(m_Rise);
    UpdateCollision();
    ColiHitOn();
    m_Rise = newCalculator();
    KfUnitMatrix(&m_InnerBase);
}

void CItemBoxEnclosure::UpdateCollision()
{
    if (m_Row == nullptr)
        return;
    const KfVectorNNGL a = KfVectorPoint(m_Row->a[0], m_Row->a[1], m_Row->a[2]);
    const KfVectorNNGL b = KfVectorPoint(m_Row->b[0], m_Row->b[1], m_Row->b[2]);
    // With the sphere flag set, point b is ignored and SetShape makes its own short capsule.
    SetShape(&m_Matrix, a, m_Row->sphere ? nullptr : &b, m_Row->radius);
}

// Starts the effects, the sound and, for two kinds, a blast. Main calls it once, when the hit
// limit is reached. A missing package suppresses only the effects.
void CItemBoxEnclosure::StartBreak()
{
    if (m_Package != nullptr && m_Trunk != nullptr) {
        releaseTrunk(m_Trunk[0]);
        m_Trunk[0] = startTrunk(m_Package, m_Row->trunk);
        if (m_Trunk[0] != nullptr)
            m_Trunk[0]->StartBranch(m_Row->breakBranch, 1);
        const int item = m_Owner != nullptr && m_Owner->m_Inner != nullptr ? m_Owner->m_Inner->m_Item : -1;
        if (item != ITEM_NONE) {
            // The offset selects the item's own effect next to the plain break. With a breakBranch
            // of 1000, a bomb box plays 1000 in slot 0 and 1002 in slot 1.
            const int extra = item == ITEM_LIFE ? 1 : item == ITEM_BOMB ? 2 : 3;
            releaseTrunk(m_Trunk[1]);
            m_Trunk[1] = startTrunk(m_Package, m_Row->trunk);
            if (m_Trunk[1] != nullptr)
                m_Trunk[1]->StartBranch(m_Row->breakBranch + extra, 1);
        }
    }
    // A negative sound number means the box breaks silently.
    if (m_Row->sound >= 0)
        playSe(m_Row->sound, 1.0f);
    if (m_Kind == ITEM_KIND_EXPLODE_A || m_Kind == ITEM_KIND_EXPLODE_B) {
        KfVectorNNGL t;
        KfGetMatrixTranslation(&t, &m_Matrix);
        m_ExplosionCentre = KfVectorPoint(t.x, t.y + ITEM_EXPLOSION_RISE, t.z);
        m_ExplosionRadius = ITEM_EXPLOSION_RADIUS;
        // The attack request carries the shooter as its player, so it is made only for player 0 or
        // 1. The centre and radius are recorded either way.
        if ((m_LastPlayer == 0 || m_LastPlayer == 1) && g_pCAttackColliMgr != nullptr) {
            const CAttackRequest req = CAttackRequest::Sphere(m_LastPlayer, m_ExplosionCentre, m_ExplosionRadius, 1);
            g_pCAttackColliMgr->ReqAttackAfterLoop(&req);
        }
    }
}

// State 0 is the closed box, 1 the item rising out of it, 2 open. The carrier is advanced in all
// of them.
void CItemBoxEnclosure::Main()
{
    if (m_Carrier != nullptr)
        m_Carrier->CalcOnly();
    if (m_State == 0) {
        // Repeated each frame because a carried box moves. m_Matrix is refreshed from the mount in
        // Draw, so the capsule follows the place where the box was last drawn.
        UpdateCollision();
        if (m_Row != nullptr && m_HitCount >= m_Row->hits) {
            StartBreak();
            SetState(1);
            const int item = m_Owner != nullptr && m_Owner->m_Inner != nullptr ? m_Owner->m_Inner->m_Item : -1;
            // The frog does not ride a rise path: it is enlarged in place and the box goes
            // straight to state 2, replacing the state 1 set above.
            if (item == ITEM_FROG) {
                scaleMatrix(&m_InnerBase, ITEM_SCALE_BIG);
                SetState(2);
            } else if (m_Rise != nullptr) {
                // The path starts from identity because it is relative to the box; the inner
                // multiplies it by the box's matrix. The same number serves as the branch to play
                // and the node to read.
                KfUnitMatrix(&m_Rise->baseMatrix);
                m_Rise->node = m_Row->riseBranch;
                releaseTrunk(m_Rise->trunk);
                m_Rise->trunk = startTrunk(m_Package, m_Row->trunk);
                if (m_Rise->trunk != nullptr)
                    m_Rise->trunk->StartBranch(m_Row->riseBranch, 1);
            }
            ColiHitOff();
        }
    } else if (m_State == 1) {
        // Each step writes the path's matrix into m_InnerBase for the inner to pick up. Without a
        // calculator the rise ends at once.
        if (m_Rise == nullptr || stepCalculator(m_Rise, &m_InnerBase) == 0)
            SetState(2);
    } else if (m_State == 2 && m_Kind == 0) {
        m_Spin += ITEM_SPIN_STEP;
        // Rebuilt from identity each frame with the total angle, so neither the scale nor rounding
        // builds up.
        KfUnitMatrix(&m_InnerBase);
        KfRotateMatrixY(&m_InnerBase, &m_InnerBase, m_Spin);
        scaleMatrix(&m_InnerBase, ITEM_SCALE_BIG);
    }
    ++m_StateFrames;
    CommonStep();
}

// The model is drawn only while the box is closed; trunk effects are drawn in every state.
void CItemBoxEnclosure::Draw()
{
    if (m_State == 0) {
        KfMatrixNNGL m;
        bool draw = true;
        if (m_Carrier != nullptr) {
            // The mount is read at draw time and stored, so the break effects and the emerging
            // item start where the box was last seen.
            m = m_Carrier->GetMountMatrix(0);
            m_Matrix = m;
            if (m_TrunkMatrix != nullptr)
                for (int i = 0; i < m_TrunkNum; ++i)
                    m_TrunkMatrix[i] = m;
        } else if (m_Kind == 0) {
            draw = false;
        } else {
            m = m_Matrix;
        }
        if (draw) {
            KfMatrixNNGL shaken;
            // The first operand acts first, so the shake moves the model within the box's own
            // space.
            KfMulMatrix4x3(&shaken, &m_ShakeMatrix, &m);
            DrawOtherObj(m_Model, &shaken);
        }
    }
    CItemBoxParts::Draw();
}

void CItemBoxEnclosure::Kill()
{
    releaseCalculator(m_Rise);
    CItemBoxParts::Kill();
}

// ---------------------------------------------------------------------------
// CItemBoxInner

CItemBoxInner::CItemBoxInner(CITEM00* owner)
    : CItemBoxParts(owner),
      m_BellCount(-1),
      m_Item(-1),
      m_Row(nullptr),
      m_Object(nullptr),
      m_Package(nullptr),
      m_Flight(nullptr),
      m_Getter(0),
      m_Started(0),
      m_SkipFirstDraw(1)
{
    KfUnitMatrix(&m_Matrix);
    KfUnitMatrix(&m_FrogMatrix);
    m_Magician.position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    m_Magician.trailCount = m_Magician.moveCount = m_Magician.vertical = m_Magician.horizontal = 0;
    m_Magician.resting = m_Magician.timer = 0;
    for (KfVectorNNGL& t : m_Magician.trail)
        t = m_Magician.position;
    m_Magician.step = KfVectorDirection(0.0f, 0.0f, 0.0f);
    std::memset(m_BusParam, 0, sizeof(m_BusParam));
    m_Bell.motion = nullptr;
    m_Bell.frame = 0.0f;
    m_Bell.rings[0] = m_Bell.rings[1] = 0;
    m_Flog.motion = nullptr;
    m_Flog.frame = 0.0f;
}

// Kill leaves the model alone, so this is where the last copy is destroyed.
CItemBoxInner::~CItemBoxInner()
{
    releaseCalculator(m_Flight);
    if (m_Object != nullptr)
        m_Object->Destroy();
    m_Object = nullptr;
}

// Loads the item's model as a copy this object owns, destroying any earlier one first. An item out
// of range becomes ITEM_NONE.
void CItemBoxInner::Init(int item, CAvpVizovezo* package)
{
    CItemBoxParts::Init(1);
    if (item < 0 || item >= ITEM_NUM)
        item = ITEM_NONE;
    m_Item = item;
    m_Row = &Item00Table_Inner[item];
    m_Package = package;
    if (m_Object != nullptr)
        m_Object->Destroy();
    m_Object = nullptr;
    if (m_Row->bank >= 0 && m_Row->index >= 0)
        m_Object = CDataManager::DuplicateObject3D(m_Row->bank, m_Row->index);
    KfUnitMatrix(&m_Matrix);
    releaseCalculator(m_Flight);
    m_Flight = newCalculator();
}

// Swaps the item, its row and its model, while state, hit count and m_Started carry on unchanged.
void CItemBoxInner::SetItem(int n)
{
    if (n < 0 || n >= ITEM_NUM)
        return;  // no row to read: the item stays as it is
    m_Item = n;
    m_Row = &Item00Table_Inner[n];
    if (m_Object != nullptr)
        m_Object->Destroy();
    m_Object = nullptr;
    if (m_Row->bank >= 0 && m_Row->index >= 0)
        m_Object = CDataManager::DuplicateObject3D(m_Row->bank, m_Row->index);
}

// The caller must supply at least sizeof(m_BusParam) bytes. Calc_Bus reads them only on its first
// pass, so they have to arrive before the item becomes active.
void CItemBoxInner::SetParam(int kind, void* data)
{
    if (kind == ITEM_PARAM_BUS && data != nullptr)
        std::memcpy(m_BusParam, data, sizeof(m_BusParam));
}

// Only a life or bomb prize flies, so only their first trunk uses the flight layer.
int CItemBoxInner::TrunkLayer(int i) const
{
    return i == 0 && (m_Item == ITEM_LIFE || m_Item == ITEM_BOMB) ? int(ITEM_LAYER_FLIGHT) : int(ARTICLE_LAYER_NEW);
}

void CItemBoxInner::UpdateCollision()
{
    KfVectorNNGL a;
    switch (m_Item) {
    case ITEM_BELL:
        SetShape(&m_Matrix, KfVectorPoint(0.0f, -0.7f, 0.0f), nullptr, 2.5f);
        break;
    case ITEM_FROG:
        // The frog's animation carries it away from m_Matrix, so its capsule follows m_FrogMatrix
        // instead.
        SetShape(&m_FrogMatrix, KfVectorPoint(0.0f, 0.3f, 0.0f), nullptr, 2.5f);
        break;
    case ITEM_MAGICIAN: {
        const KfVectorNNGL b = KfVectorPoint(0.0f, -1.5f, 0.0f);
        SetShape(&m_Matrix, KfVectorPoint(0.0f, 1.5f, 0.0f), &b, 1.0f);
        break;
    }
    case ITEM_BUS: {
        const KfVectorNNGL b = KfVectorPoint(0.0f, 0.75f, -0.7f);
        SetShape(&m_Matrix, KfVectorPoint(0.0f, 0.75f, 0.7f), &b, 1.7f);
        break;
    }
    default:
        a = KfVectorPoint(0.0f, 0.0f, 0.0f);
        SetShape(&m_Matrix, a, nullptr, 2.5f);
        break;
    }
}

// State 0 waits for the box, 3 emerges, 4 can be shot, 5 flies as a prize, and 6 only lets the
// remaining effects play out.
void CItemBoxInner::Main()
{
    CItemBoxEnclosure* box = m_Owner != nullptr ? m_Owner->m_Enclosure : nullptr;
    switch (m_State) {
    case 0:
        // A box of kind 0 is open from the start, so its item leaves state 0 on the first Main.
        if (box != nullptr && box->GetState() != 0) {
            if (m_Item != ITEM_NONE)
                SetState(3);
            m_FrogMatrix = m_Matrix;
        }
        break;
    case 3:
        if (box != nullptr)
            KfMulMatrix4x3(&m_Matrix, &box->m_InnerBase, &box->m_Matrix);
        // An item without a box skips the wait. The shape is set before collision is switched on,
        // and the count starts from zero.
        if (m_StateFrames > ITEM_EMERGE_FRAMES || (m_Owner != nullptr && m_Owner->m_EnclosureKind == 0)) {
            UpdateCollision();
            SetState(4);
            m_HitCount = 0;
            ColiHitOn();
        }
        break;
    case 4: {
        // This rebuilds the whole matrix every frame, so each Calc function must put back the part
        // it controls: rotation for bell and frog, position for the magician, both for the bus.
        if (box != nullptr)
            KfMulMatrix4x3(&m_Matrix, &box->m_InnerBase, &box->m_Matrix);
        // The first pass of a Calc function only records starting values; movement begins with the
        // next one.
        const int first = !m_Started;
        switch (m_Item) {
        case ITEM_BELL: Calc_Bell(first); break;
        case ITEM_FROG: Calc_Flog(first); break;
        case ITEM_MAGICIAN: Calc_Magician(first); break;
        case ITEM_BUS: Calc_Bus(first); break;
        default: break;
        }
        m_Started = 1;
        // Has to follow the Calc call, so the capsule sits where the item has just moved.
        UpdateCollision();
        // The bell ignores its hit count: it ends once both players' rings together reach the
        // limit.
        if (m_Item == ITEM_BELL) {
            if (m_Bell.rings[0] + m_Bell.rings[1] >= ITEM_BELL_RINGS)
                ItemGet();
        } else if (m_Row != nullptr && m_HitCount >= m_Row->hits) {
            ItemGet();
        }
        break;
    }
    case 5: {
        if (m_Flight == nullptr)
            break;
        KfMatrixNNGL m;
        stepCalculator(m_Flight, &m);
        // The path calculator supplies the position and trunk 0 is the visible prize, so the
        // matrix is carried from one to the other.
        if (m_TrunkMatrix != nullptr)
            m_TrunkMatrix[0] = m;
        if (m_Flight->trunk == nullptr || m_Flight->trunk->IsEnd())
            ItemGotten();
        break;
    }
    default:
        break;
    }
    ++m_StateFrames;
    CommonStep();
}

// Pays the player who shot last, then either sends the prize flying or plays its effect on the
// spot.
void CItemBoxInner::ItemGet()
{
    m_Getter = m_LastPlayer;
    if (m_Row != nullptr) {
        switch (m_Item) {
        case ITEM_LIFE: sendMessage(m_Getter, 2, 0, 0); break;
        case ITEM_BOMB: sendMessage(m_Getter, 4, 0, 0); break;
        // These four send values 0 to 3, so item 5 sends 2. Value 4 belongs to the bell, which
        // sends it per ring from Calc_Bell.
        case 3: case 4: case 5: case 6: sendMessage(m_Getter, 1, m_Item - 3, 0); break;
        case ITEM_FROG: sendMessage(m_Getter, 1, 5, 0); break;
        case ITEM_MAGICIAN: sendMessage(m_Getter, 1, 6, 0); break;
        case ITEM_BUS: sendMessage(m_Getter, 1, 7, 0); break;
        default: break;  // nothing, and the bell that paid per ring
        }
    }
    // Without a package there is no effect to play, so the item goes directly to its final state;
    // the payment has already been sent.
    if (m_Package == nullptr || m_Package->GetDataInst() == nullptr || m_Trunk == nullptr) {
        SetState(6);
        return;
    }
    ColiHitOff();
    releaseTrunk(m_Trunk[0]);
    m_Trunk[0] = startTrunk(m_Package, 0);
    // Player 0 gets one set of branches, any other value the second set.
    const bool first = m_Getter == 0;
    if (m_Item == ITEM_LIFE || m_Item == ITEM_BOMB) {
        if (m_Trunk[0] != nullptr)
            m_Trunk[0]->StartBranch(first ? 10 : 20, 1);
        SetState(5);
        KfMatrixNNGL camera, m;
        GetCameraMatrix(&camera);
        // The prize's path is based on a point 200 units along the camera's z axis.
        const KfVectorNNGL ahead = KfVectorDirection(0.0f, 0.0f, 200.0f);
        KfMatrixNNGL t;
        KfUnitMatrix(&t);
        KfTranslateMatrix(&t, &t, &ahead);
        // t acts first, then the camera, then the item matrix.
        KfMulMatrix4x3(&m, &t, &camera);
        KfMulMatrix4x3(&m, &m, &m_Matrix);
        // Only the position is kept; the path itself starts unrotated.
        KfUnitMatrixRotation(&m);
        if (m_Flight == nullptr)
            m_Flight = newCalculator();
        m_Flight->baseMatrix = m;
        m_Flight->node = m_Item == ITEM_LIFE ? (first ? 8001 : 8101) : (first ? 8000 : 8100);
        releaseTrunk(m_Flight->trunk);
        // A second trunk that only drives the path. The visible one is m_Trunk[0], and state 5
        // lasts until this one ends.
        m_Flight->trunk = startTrunk(m_Package, 0);
        if (m_Flight->trunk != nullptr)
            m_Flight->trunk->StartBranch(m_Flight->node, 1);
        return;
    }
    // The other items vanish where they are. The matrix array exists here because Init allocates
    // it together with m_Trunk, which was tested above.
    m_TrunkMatrix[0] = m_Item == ITEM_FROG ? m_FrogMatrix : m_Matrix;
    if (m_Trunk[0] != nullptr)
        m_Trunk[0]->StartBranch(first ? 11 : 21, 1);
    SetState(6);
}

// Ends the flying effect and starts the closing one on the same trunk, so it plays where the
// flight stopped.
void CItemBoxInner::ItemGotten()
{
    const bool first = m_Getter == 0;
    if (m_Trunk != nullptr && m_Trunk[0] != nullptr) {
        m_Trunk[0]->FinishBranch(first ? 10 : 20, 0);
        m_Trunk[0]->StartBranch(first ? 11 : 21, 1);
    }
    SetState(6);
}

// Each accepted shot rings the bell, pays its shooter and starts a short hold in which further
// shots are ignored.
void CItemBoxInner::Calc_Bell(int first)
{
    if (first) {
        m_Bell.frame = 0.0f;
        m_Bell.motion = nullptr;
        m_Bell.rings[0] = m_Bell.rings[1] = 0;
        // Keeps the rotation from the moment the bell became active, so later turning of the box's
        // inner matrix does not turn it.
        m_Bell.rotation = m_Matrix;
        KfUnitMatrixTranslation(&m_Bell.rotation);
        return;
    }
    setRotation(&m_Matrix, m_Bell.rotation);
    if (m_HitHold) {
        // With a hold of 3 the count runs 2, 1, 0, -1, so the fourth Main after a ring releases
        // it, and a shot noted for that Main rings again.
        if (--m_BellCount < 0)
            m_HitHold = 0;
    }
    if (m_Hit && !m_HitHold) {
        playSe(0, 1.0f);
        // The motion is attached on the first ring. Later rings restart it only from its last
        // frame, so a ring in mid swing lets the swing finish.
        if (m_Bell.motion == nullptr) {
            m_Bell.motion = ArticleGetMotion(ITEM_BANK, ITEM_BELL_MOTION_ENTRY);
            if (m_Bell.motion != nullptr) {
                if (m_Object != nullptr)
                    m_Object->SetMotion(m_Bell.motion);
                m_Bell.frame = m_Bell.motion->GetStartMotionFrame();
            }
        } else if (m_Bell.frame >= m_Bell.motion->GetMaxMotionFrame() - 1.0f) {
            m_Bell.frame = m_Bell.motion->GetStartMotionFrame();
        }
        const int side = m_LastPlayer == 0 ? 0 : 1;
        ++m_Bell.rings[side];
        // Sends the shooter's own ring count, not the total, and stops once the total has passed
        // the limit.
        if (m_Bell.rings[0] + m_Bell.rings[1] <= ITEM_BELL_RINGS)
            sendMessage(m_LastPlayer, 1, 4, m_Bell.rings[side]);
        m_HitHold = 1;
        m_BellCount = ITEM_BELL_HOLD;
    }
    if (m_Bell.motion != nullptr) {
        const float last = m_Bell.motion->GetMaxMotionFrame() - 1.0f;
        m_Bell.frame += FrameRateMgr_GetScale();
        // Holds the last frame, which is also what lets the next ring restart the motion.
        if (m_Bell.frame > last)
            m_Bell.frame = last;
        if (m_Object != nullptr)
            m_Object->SetFrameMotion(m_Bell.frame);
    }
}

void CItemBoxInner::Calc_Flog(int first)
{
    if (first) {
        m_Flog.rotation = m_Matrix;
        KfUnitMatrixTranslation(&m_Flog.rotation);
        m_Flog.motion = ArticleGetMotion(ITEM_BANK, ITEM_FROG_MOTION_ENTRY);
        m_Flog.frame = 0.0f;
        if (m_Flog.motion != nullptr) {
            if (m_Object != nullptr)
                m_Object->SetMotion(m_Flog.motion);
            m_Flog.frame = m_Flog.motion->GetStartMotionFrame();
        }
        m_FrogMatrix = m_Matrix;
        return;
    }
    setRotation(&m_Matrix, m_Flog.rotation);
    if (m_Flog.motion != nullptr) {
        m_Flog.frame += FrameRateMgr_GetScale();
        // Unlike the bell's, this motion loops for as long as the frog is active.
        if (m_Flog.frame >= m_Flog.motion->GetMaxMotionFrame() - 1.0f)
            m_Flog.frame = m_Flog.motion->GetStartMotionFrame();
        if (m_Object != nullptr)
            m_Object->SetFrameMotion(m_Flog.frame);
    }
    KfMatrixNNGL node;
    // Node 0 carries the animated movement and must be read after the frame is set. The result
    // places the capsule and the collecting effect; without a node the item matrix serves.
    if (m_Object != nullptr && m_Object->GetNodeMatrix(&node, 0))
        KfMulMatrix4x3(&m_FrogMatrix, &node, &m_Matrix);
    else
        m_FrogMatrix = m_Matrix;
    if (m_FrameCounter % 50 == 0)
        playSe(0, 1.0f);
}

// Moves in diagonal hops with pauses. A full cycle is 15 moving passes, one to choose the next
// step, 10 resting and one to start again.
void CItemBoxInner::Calc_Magician(int first)
{
    ItemMagicianRam& r = m_Magician;
    if (first) {
        KfGetMatrixTranslation(&r.position, &m_Matrix);
        r.position.w = 1.0f;
        for (KfVectorNNGL& t : r.trail)
            t = r.position;
        r.trailCount = 6;
        r.moveCount = 0;
        r.vertical = 0;
        r.horizontal = int(KfRandomI(2));
        // With a zero step, the first 15 moving passes stand still.
        r.step = KfVectorDirection(0.0f, 0.0f, 0.0f);
        r.resting = 1;
        r.timer = 0;
        return;
    }
    // Applied before this pass's movement, so a step shows on the following pass.
    KfSetMatrixTranslation(&m_Matrix, &r.position);
    if (r.trailCount > 0) {
        // Spaces out the trail samples: from 5 the count goes 3, 1, -1, and the pass after that
        // takes a sample, so one is stored every fourth pass.
        r.trailCount -= 2;
    } else {
        // Copies from the oldest end, so no entry is overwritten before it has moved on.
        for (int i = ITEM_MAGICIAN_TRAIL - 1; i > 0; --i)
            r.trail[i] = r.trail[i - 1];
        r.trail[0] = r.position;
        r.trailCount = 5;
    }
    if (r.resting) {
        if (r.timer > 0) {
            --r.timer;
        } else {
            r.resting = 0;
            r.timer = 15;
        }
    } else if (r.timer > 0) {
        --r.timer;
        r.position.x += r.step.x;
        r.position.y += r.step.y;
        r.position.z += r.step.z;
    } else {
        // One fifteenth of the hop, so 15 passes cover 2.5 sideways and 3.75 vertically in the
        // item's own axes.
        const KfVectorNNGL local =
            KfVectorDirection((r.horizontal ? -2.5f : 2.5f) / 15.0f, (r.vertical ? -3.75f : 3.75f) / 15.0f, 0.0f);
        KfMatrixNNGL rot = m_Matrix;
        KfUnitMatrixTranslation(&rot);
        KfCalcVector(&r.step, &rot, &local);
        // These flags apply to the next hop. Each pair of hops goes out and back sideways while
        // keeping one vertical direction, then the vertical flips. With a steady rotation, the
        // height runs from 0 to 7.5 and back to 0.
        if (r.moveCount & 1) {
            r.moveCount = 0;
            r.vertical ^= 1;
            r.horizontal = int(KfRandomI(2));
        } else {
            r.horizontal ^= 1;
            ++r.moveCount;
        }
        r.timer = 10;
        r.resting = 1;
    }
    if (m_FrameCounter % 70 == 0)
        playSe(0, 1.0f);
}

// Drives towards a point supplied through SetParam, with a single jump at the start.
void CItemBoxInner::Calc_Bus(int first)
{
    BUS_RAM& b = m_Bus;
    if (first) {
        KfVectorNNGL base;
        // The article's placement is the ground level, not the height the item has risen to.
        KfGetMatrixTranslation(&base, m_Owner != nullptr ? &m_Owner->m_Placement : &m_Matrix);
        b.ground = base.y;
        KfGetMatrixTranslation(&b.position, &m_Matrix);
        float dest[3];
        std::memcpy(dest, m_BusParam, sizeof(dest));
        b.destination = KfVectorPoint(dest[0], dest[1], dest[2]);
        KfVectorNNGL dir = KfVectorDirection(b.destination.x - b.position.x, b.destination.y - b.position.y,
                                             b.destination.z - b.position.z);
        KfMatrixNNGL rot;
        KfUnitMatrix(&rot);
        // An angle about y where zero faces along +z.
        KfRotateMatrixY(&rot, &rot, KfArcTan2(dir.x, dir.z));
        scaleMatrix(&rot, ITEM_SCALE_BIG);
        setRotation(&m_Matrix, rot);
        b.rotation = rot;
        KfVectorNNGL unit = dir;
        // A destination equal to the start has no direction to normalise; the bus then only jumps
        // in place.
        if (dir.x != 0.0f || dir.y != 0.0f || dir.z != 0.0f)
            KfNormalizeVector(&unit, &dir);
        // The height difference takes part in the normalising, so it slows the drive: a direction
        // of (3, 4, 0) gives 0.6 of the full speed along x. The destination sets only the heading,
        // and no later pass compares against it.
        b.velocity = KfVectorDirection(unit.x * ITEM_BUS_SPEED, ITEM_BUS_JUMP, unit.z * ITEM_BUS_SPEED);
        return;
    }
    if (m_Hit)
        playSe(0, 1.0f);
    setRotation(&m_Matrix, b.rotation);
    b.velocity.y -= ITEM_BUS_GRAVITY;
    b.position.x += b.velocity.x;
    b.position.y += b.velocity.y;
    b.position.z += b.velocity.z;
    // The downward speed is not reset on landing, so this clamp keeps the bus on the ground in
    // each later pass.
    if (b.position.y < b.ground)
        b.position.y = b.ground;
    b.position.w = 1.0f;
    KfSetMatrixTranslation(&m_Matrix, &b.position);
    if (m_FrameCounter % 60 == 0)
        playSe(0, 1.0f);
}

namespace {

// The layer's attribute made private to the draws that follow: entries
// already recorded keep the values they were recorded with.
HyAttribute* ownAttribute(HyEnv* env)
{
    if (env == nullptr)
        return nullptr;
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

// Draw passes 0 before a flying prize is drawn and 1 afterwards, so later entries on the layer
// have the third switch on again.
void setDepthSwitches(HyEnv* env, int third)
{
    HyAttribute* attr = ownAttribute(env);
    if (attr == nullptr)
        return;
    attr->m_depthTestOn[0] = 1;
    attr->m_depthTestOn[1] = 1;
    attr->m_depthTestOn[2] = uint8_t(third);
}

}  // namespace

void CItemBoxInner::Draw()
{
    HyEnv* env = setEnv(m_Owner != nullptr ? m_Owner->GetDrawLayer() : ARTICLE_LAYER_NEW);
    const bool flying = m_State == 5 && env != nullptr;
    if (flying)
        setDepthSwitches(env, 0);
    KfMatrixNNGL m;
    KfMulMatrix4x3(&m, &m_ShakeMatrix, &m_Matrix);
    if (env != nullptr) {
        env->SetCurrentMatrix(&m);
        setLightScene(ITEM_LIGHT_SCENE_TRUNK);
        ShadowMgr_SetShadowCast(env);
        // The model shows only while emerging or active. Once collected, only the trunk effects
        // remain.
        if ((m_State == 3 || m_State == 4) && m_Object != nullptr) {
            m_Object->Draw();
            // The trail holds real positions only after Calc_Magician's first pass, which
            // m_Started marks.
            if (m_Item == ITEM_MAGICIAN && m_Started) {
                HyEnv* layer = setEnv(ARTICLE_LAYER_NEW);
                for (int i = 0; layer != nullptr && i < ITEM_MAGICIAN_TRAIL; ++i) {
                    KfMatrixNNGL after = m;
                    KfSetMatrixTranslation(&after, &m_Magician.trail[i]);
                    layer->SetCurrentMatrix(&after);
                    HyAttribute* a = ownAttribute(layer);
                    a->m_control |= HY_ATTR_ALPHA;
                    // Older copies are fainter: 0.5 for the newest, 0.3125 for the fourth. Each
                    // copy takes its own attribute, so the values do not overwrite one another.
                    a->m_alpha = 0.5f - 0.0625f * float(i);
                    setLightScene(ITEM_LIGHT_SCENE_MODEL);
                    m_Object->Draw();
                }
                // Restores opaque drawing for whatever is drawn on this layer next.
                if (HyAttribute* a = ownAttribute(layer)) {
                    a->m_control &= ~uint32_t(HY_ATTR_ALPHA);
                    a->m_alpha = 1.0f;
                }
            }
        }
    }
    for (int i = 0; m_Trunk != nullptr && i < m_TrunkNum; ++i) {
        if (m_Trunk[i] == nullptr)
            continue;
        // In the Main that starts a flight, the trunk is stepped before state 5 has supplied a
        // path matrix. Skipping one draw keeps it from appearing at the wrong place.
        if (TrunkLayer(i) == ITEM_LAYER_FLIGHT && m_SkipFirstDraw) {
            m_SkipFirstDraw = 0;
            continue;
        }
        DrawTrunk(i);
    }
    if (flying)
        setDepthSwitches(setEnv(m_Owner != nullptr ? m_Owner->GetDrawLayer() : ARTICLE_LAYER_NEW), 1);
}

void CItemBoxInner::Kill()
{
    releaseCalculator(m_Flight);
    CItemBoxParts::Kill();
}

// ---------------------------------------------------------------------------
// CITEM00

CITEM00::CITEM00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleBase(parent, param, slot),
      m_Code(param->param2),
      m_Float(nullptr),
      m_Enclosure(nullptr),
      m_Inner(nullptr),
      m_EnclosureKind(Item00_DecodeKind(param->param2))
{
    // The rotations are applied in the order z, y, x on top of the translation.
    KfUnitMatrix(&m_Placement);
    KfTranslateMatrix(&m_Placement, &m_Placement, &m_Position);
    KfRotateMatrixZ(&m_Placement, &m_Placement, m_Rotation.z);
    KfRotateMatrixY(&m_Placement, &m_Placement, m_Rotation.y);
    KfRotateMatrixX(&m_Placement, &m_Placement, m_Rotation.x);

    const int item = Item00_DecodeItem(m_Code);
    m_Enclosure = new CItemBoxEnclosure(this);
    m_Inner = new CItemBoxInner(this);
    // The inner's item decides the break effects: set it before the box.
    m_Inner->m_Item = item < ITEM_NUM ? item : ITEM_NONE;
    // The box takes its effects from the stage package and the item from the base package, the two
    // that releaseTrunk compares against.
    CAvpVizovezo* stage = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    CAvpVizovezo* base = pArticleMgr != nullptr ? pArticleMgr->m_BaseVodozuvi : nullptr;
    if (m_EnclosureKind == ITEM_KIND_FLOAT) {
        // A floating box gets a small random tilt of -4 to 3 degrees on two axes. A full turn is
        // 65536 units, so 3 degrees becomes 546.
        const int jx = int(KfRandomI(8)) - 4;
        const int jy = int(KfRandomI(8)) - 4;
        KfRotationNNGL rot = m_Rotation;
        rot.x += jx * 65536 / 360;
        rot.y += jy * 65536 / 360;
        const KfVectorNNGL pos = KfVectorPoint(m_Position.x, m_Position.y + ITEM_FLOAT_RISE, m_Position.z);
        m_Float = new CFloatObj(pos, rot, m_Position.y - ITEM_FLOAT_WATER_DROP);
        m_Enclosure->Init(m_EnclosureKind, stage, m_Float, m_Obj);
    } else {
        m_Enclosure->Init(m_EnclosureKind, stage, &m_Placement, m_Obj);
    }
    m_Inner->Init(item, base);
}

CITEM00::~CITEM00()
{
    // The enclosure holds a pointer to m_Float as its carrier, so it is deleted before it.
    delete m_Enclosure;
    delete m_Inner;
    delete m_Float;
    m_Enclosure = nullptr;
    m_Inner = nullptr;
    m_Float = nullptr;
}

// A pause stops Pre, Main and Post alike, so the halves of a trunk step stay paired. Draw
// continues.
void CITEM00::Pre()
{
    if (paused())
        return;
    m_Enclosure->Pre();
    m_Inner->Pre();
}

void CITEM00::Main()
{
    if (paused())
        return;
    // The box goes first: the item reads its new state and inner matrix in the same frame.
    m_Enclosure->Main();
    m_Inner->Main();
}

void CITEM00::Post()
{
    if (paused())
        return;
    m_Enclosure->Post();
    m_Inner->Post();
}

void CITEM00::Draw()
{
    m_Enclosure->Draw();
    m_Inner->Draw();
}

// Releases the effects only; both parts stay allocated until the destructor.
void CITEM00::Kill()
{
    m_Enclosure->Kill();
    m_Inner->Kill();
    MlTask::Kill();
}

void CITEM00::Message(int msg, int arg)
{
    if (msg == ITEM_MSG_SET_ITEM)
        m_Inner->SetItem(arg);
}

void CITEM00::SetParam(int kind, void* data)
{
    m_Enclosure->SetParam(kind, data);
    m_Inner->SetParam(kind, data);
}

// Passing null returns the items to the sound manager.
void Item_SetSePlayer(ItemSePlayer player) { s_SePlayer = player; }

// Has to run before the article manager is asked to create this type, because it supplies the
// function that constructs CITEM00.
void Item_InstallHooks()
{
    ArticleMgr_RegisterType(ARTICLE_TYPE_ITEM00, &ArticleCreateOf<CITEM00>);
}
