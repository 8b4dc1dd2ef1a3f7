/*
 * Moves, poses and draws trains and road vehicles from motion channels, with background collisions
 * that follow them. Messages start motions and effects. For a road vehicle, Pre rebuilds
 * m_DrawMatrix from the channels and then moves the collision; Main, Draw, the mount matrix and
 * the hit shapes of the derived cars read that matrix, so it has to be current first. A train
 * instead derives its matrices on demand from its placement and a node of object 0. Effects live
 * in slot 0 of m_Vodozuvi: Message or a constructor starts the trunk, Main steps it, Post finishes
 * the step and Draw shows it.
 */
#include "game/stage/vehicle.h"

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/nn/hy_spk_math.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// Any level above zero counts as paused, so nested pauses hold the vehicles until the last one is
// lifted.
bool paused() { return g_CPauseMgr.GetLevel() > 0; }

// Translate(position) · rotateXYZ(rotation), without scale.
void placeMatrix(const CArticleBase* a, KfMatrixNNGL* out)
{
    KfUnitMatrix(out);
    HyObject3DComposeTRS(out, out, &a->m_Position, &a->m_Rotation, nullptr);
}

// out = base · local (local acts first).
void mulLocal(KfMatrixNNGL* out, const KfMatrixNNGL& base, const KfMatrixNNGL& local)
{
    // The product goes through a temporary because callers pass the same matrix as out and base,
    // as in mulLocal(&m, m, local); writing straight into out would overwrite base while it is
    // still being read.
    KfMatrixNNGL r;
    KfMulMatrix4x3(&r, &local, &base);
    *out = r;
}

// A bank object drawn as an object of its own rather than as a copy sharing
// the source's posed nodes: rebuilt over the same model, motion and texture
// without the copy markers.
HyObject3D* plainObject(int bank, int entry)
{
    HyObject3D* dup = CDataManager::DuplicateObject3D(bank, entry);
    if (dup == nullptr)
        return nullptr;
    // st refers to state inside dup, so the new object has to be built from it before dup is
    // destroyed.
    const HyObject3DDrawState& st = dup->GetDrawState();
    HyObject3D* plain = new HyObject3D(st.model, st.motion, st.texture);
    dup->Destroy();
    return plain;
}

// Takes the pointer by reference and clears it, so a second call does nothing. Other code relies
// on the null: a cleared m_BreakingObj is neither drawn nor breakable again.
void destroyObject(HyObject3D*& obj)
{
    if (obj != nullptr)
        obj->Destroy();
    obj = nullptr;
}

// Gives the stage's effect package only while it has data to start from; callers treat null as "no
// effect" and carry on without one.
CAvpVizovezo* stagePackage()
{
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    return package != nullptr && package->GetDataInst() != nullptr ? package : nullptr;
}

// The vehicles use a single effect place, slot 0. A count of zero means the slot must not be read
// at all.
AckTrunk* trunkOf(const CIArticle_Vodozuvi& v) { return v.m_Num > 0 ? v.m_Trunk[0] : nullptr; }

// The trunk place, made when empty; null without a place.
AckTrunk* ensureTrunk(CIArticle_Vodozuvi& v)
{
    if (v.m_Num <= 0)
        return nullptr;
    if (v.m_Trunk[0] == nullptr)
        v.m_Trunk[0] = new CTrunk(1.0f);
    return v.m_Trunk[0];
}

// Releases the effect place. A trunk whose package has gone or been reloaded
// is ended without reaching into the freed data.
void releaseEffect(CIArticle_Vodozuvi& v)
{
    // Both Kill and the destructors come here, so the trunk may already be gone. The comparison
    // has to come before Release: a trunk still pointing at the data instance of an unloaded
    // package gets a null instance first. A reloaded package shows up as a different instance
    // pointer.
    AckTrunk* trunk = trunkOf(v);
    if (trunk != nullptr) {
        CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
        if (package == nullptr || package->GetDataInst() != trunk->status.dataInst)
            trunk->status.dataInst = nullptr;
    }
    v.Release();
}

void drawTrunk(const CIArticle_Vodozuvi& v)
{
    AckTrunk* trunk = trunkOf(v);
    if (trunk == nullptr)
        return;
    // The effect has its own light scene, and it stays selected afterwards. That is why the
    // vehicles draw their models first and set their own scene again at the next draw.
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(VEHICLE_EFFECT_LIGHT_SCENE);
    HyVuzuraraDraw(trunk);
}

void postTrunk(const CIArticle_Vodozuvi& v)
{
    if (paused())
        return;
    AckTrunk* trunk = trunkOf(v);
    if (trunk != nullptr)
        trunk->ServerPostExec();
}

// Wraps (loop) or clamps the channel's frame at its motion's end.
void wrapChannel(CIArticle_Motion& m, int ch)
{
    const HyMotion* motion = m.m_Motion[ch];
    if (motion == nullptr)
        return;
    // Reaching the end exactly already counts as past it. With a motion from 10 to 60, frame 62
    // becomes 62 - 60 + 10 = 12 when looping and 60 otherwise. The length is taken off once per
    // call, which is enough as long as a step is shorter than the motion.
    const float end = motion->GetMaxMotionFrame();
    float& frame = m.m_Frame[ch];
    if (frame >= end)
        frame = m.m_Loop[ch] == 1 ? frame - end + motion->GetStartMotionFrame() : end;
}

}  // namespace

// ---------------------------------------------------------------------------
// CTRAIN01

CTRAIN01::CTRAIN01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CMountObj(parent, param, slot), m_Running(0), m_CarObj(nullptr), m_RearObj(nullptr), m_BgKey(-1)
{
    m_MotionCtrl.Init(this, 0, 1);
    m_Vodozuvi.Init(this, 1);
    m_CarObj = plainObject(VEHICLE_BANK_ZBOSS, TRAIN01_CAR_MODEL);
    m_RearObj = plainObject(VEHICLE_BANK_ZBOSS, TRAIN01_REAR_MODEL);
    // The collision is created at the train's own placement; Pre then carries it to car 3.
    KfMatrixNNGL m;
    placeMatrix(this, &m);
    m_BgKey = CBgColliMgr::CreateMoveBgCollision(VEHICLE_BANK_ZBOSS, TRAIN01_BG_MESH, &m, nullptr);
}

CTRAIN01::~CTRAIN01()
{
    // A negative key means that no collision is held, which is also the value before creation.
    if (m_BgKey >= 0)
        CBgColliMgr::DestroyBgCollisionMulti(m_BgKey);
    destroyObject(m_CarObj);
    destroyObject(m_RearObj);
    releaseEffect(m_Vodozuvi);
}

// Placement times the current pose of node 0, so the cars and riders follow the lead model's
// animation and not just the article's position. The result is therefore as fresh as object 0's
// pose.
void CTRAIN01::_baseMatrix(KfMatrixNNGL* out)
{
    HyObject3D* obj = GetObj(0);
    if (obj == nullptr) {
        KfUnitMatrix(out);
        return;
    }
    KfMatrixNNGL base, node;
    MakeMatrix(&base);
    KfUnitMatrix(&node);
    obj->GetNodeMatrix(&node, 0);
    mulLocal(out, base, node);
}

KfMatrixNNGL CTRAIN01::GetMountMatrix(int n)
{
    KfMatrixNNGL m;
    _baseMatrix(&m);
    if (GetObj(0) == nullptr)
        return m;
    // Each step is applied in the matrix's own axes, so the cars line up behind the lead model
    // whichever way it faces. For n = 3 the offset is 3 * 230 = 690 along local -z; n of zero or
    // less leaves the lead position.
    const KfVectorNNGL step = KfVectorDirection(0.0f, 0.0f, -TRAIN01_CAR_STEP);
    for (int i = 0; i < n; i++)
        KfTranslateMatrix(&m, &m, &step);
    return m;
}

int CTRAIN01::IsReach(int)
{
    if (pArticleMgr == nullptr)
        return 0;
    // The search ends at the first article with the door's id, whatever its state, so a second
    // article with the same id would not be looked at.
    for (CArticleBase* a : pArticleMgr->m_Slot) {
        if (a != nullptr && a->m_ScriptID == TRAIN01_DOOR_ID)
            return a->m_ParamB == TRAIN01_DOOR_OPEN ? 1 : 0;
    }
    return 0;
}

void CTRAIN01::Message(int msg, int)
{
    if (msg != VEHICLE_MSG_DEPART)
        return;
    // Running and the motion are set before the effect is tried, so the train departs even when
    // the package or the trunk place is lacking.
    m_Running = 1;
    m_MotionCtrl.SetMotion(0, VEHICLE_BANK_STAGE03, TRAIN01_DEPART_MOTION, 0);
    CAvpVizovezo* package = stagePackage();
    if (package == nullptr)
        return;
    AckTrunk* trunk = ensureTrunk(m_Vodozuvi);
    if (trunk == nullptr)
        return;
    HyObject3D* obj = GetObj(0);
    // The coordinate object is made once and kept for later departures. It takes its node layout
    // from the lead model; the motion and frame are filled in by _effectStep before the trunk is
    // stepped.
    if (obj != nullptr && m_Vodozuvi.m_Coordinate[0] == nullptr) {
        SpkCordinateObject* c = new SpkCordinateObject();
        if (c != nullptr) {
            const HyModel* model = obj->GetDrawState().model;
            HyNnObject* nn = model != nullptr ? model->_getNnObject() : nullptr;
            c->drawObject = nn != nullptr ? nn->GetObject() : nullptr;
            c->nodeMatrixTable = nullptr;
            m_Vodozuvi.m_Coordinate[0] = c;
        }
    }
    // A trunk already started (or ended) refuses to start again.
    trunk->Start(package->GetDataInst(), TRAIN01_EFFECT, m_Vodozuvi.m_Coordinate[0], package->GetMomServer(),
                 package->GetLightServer());
}

void CTRAIN01::Main()
{
    if (paused())
        return;
    if (m_Running)
        m_MotionCtrl.Advance();
    // Runs whether or not the train has departed, since _effectStep checks for itself that there
    // is a motion and a trunk.
    _effectStep();
}

void CTRAIN01::_effectStep()
{
    AckTrunk* trunk = trunkOf(m_Vodozuvi);
    if (m_MotionCtrl.m_Num <= 0 || m_MotionCtrl.m_Motion[0] == nullptr || trunk == nullptr)
        return;
    // This is the placement alone, without node 0. The animation reaches the effect through the
    // coordinate object, which gets the same motion and frame as the lead model.
    KfMatrixNNGL m;
    MakeMatrix(&m);
    SpkSpangleBase* coordinate = m_Vodozuvi.m_Coordinate[0];
    if (coordinate != nullptr) {
        SpkCordinateObject* c = static_cast<SpkCordinateObject*>(coordinate);
        HyNnMotion* nn = m_MotionCtrl.m_Motion[0]->_getNnMotion();
        c->nodeMotion = nn != nullptr ? nn->GetMotion() : nullptr;
        c->SetMotionFrame(m_MotionCtrl.m_Frame[0]);
        trunk->SetCoordinateObject(coordinate);
    }
    // The matrix must be in place before ServerExec, which runs the step with it. The cast relies
    // on both matrix types having the same memory layout.
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

void CTRAIN01::Pre()
{
    // Car 3 is the last one, 690 behind the lead, where Draw places m_RearObj.
    const KfMatrixNNGL m = GetMountMatrix(TRAIN01_COLLI_CAR);
    CBgColliMgr::MoveBg(m_BgKey, &m);
}

void CTRAIN01::Post() { postTrunk(m_Vodozuvi); }

void CTRAIN01::Kill()
{
    releaseEffect(m_Vodozuvi);
    MlTask::Kill();
}

void CTRAIN01::Draw()
{
    // The lead model is drawn through the article's own path; the cars below are drawn by hand,
    // because one object serves several places.
    DrawCore(GetObj(0), VEHICLE_LIGHT_SCENE, ARTICLE_LAYER_NEW);
    KfMatrixNNGL b;
    _baseMatrix(&b);
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW) : nullptr;
    if (env != nullptr && pArticleMgr != nullptr) {
        // The bias covers the cars and the effect and is put back to 0 afterwards, so that
        // articles drawn later are not affected.
        pArticleMgr->SetArticleTextureLODBias(1);
        env->SetCurrentMatrix(&b);
        if (m_CarObj != nullptr)
            m_CarObj->Draw();
        const KfVectorNNGL step = KfVectorDirection(0.0f, 0.0f, -TRAIN01_CAR_STEP);
        // m_CarObj has already been drawn at the base matrix. The loop draws it again at 230 and
        // 460 behind, then m_RearObj at 690. The matrix has to be set before each Draw, since the
        // same object is reused. These offsets must stay in step with GetMountMatrix, or riders
        // and collision would leave the visible cars.
        for (int i = 0; i < 3; i++) {
            KfTranslateMatrix(&b, &b, &step);
            env->SetCurrentMatrix(&b);
            HyObject3D* car = i == 2 ? m_RearObj : m_CarObj;
            if (car != nullptr)
                car->Draw();
        }
        drawTrunk(m_Vodozuvi);
        pArticleMgr->SetArticleTextureLODBias(0);
    } else {
        // Without an environment the cars are skipped, but the effect is still drawn.
        drawTrunk(m_Vodozuvi);
    }
}

// ---------------------------------------------------------------------------
// CTRAIN02

CTRAIN02::CTRAIN02(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CMountObj(parent, param, slot), m_Started(0)
{
    m_MotionCtrl.Init(this, 0, 1);
}

KfMatrixNNGL CTRAIN02::GetMountMatrix(int)
{
    KfMatrixNNGL m;
    HyObject3D* obj = GetObj(0);
    if (obj == nullptr) {
        KfUnitMatrix(&m);
        return m;
    }
    KfMatrixNNGL base, node;
    MakeMatrix(&base);
    KfUnitMatrix(&node);
    obj->GetNodeMatrix(&node, 1);
    mulLocal(&m, base, node);
    return m;
}

void CTRAIN02::Message(int msg, int)
{
    if (msg != VEHICLE_MSG_DEPART)
        return;
    // This flag both lets Main advance the motion and is the answer of IsReach, so riders may
    // mount as soon as the departure message has arrived.
    m_Started = 1;
    m_MotionCtrl.SetMotion(0, VEHICLE_BANK_ZBOSS, TRAIN02_MOTION, 0);
}

void CTRAIN02::Main()
{
    if (paused() || !m_Started)
        return;
    m_MotionCtrl.Advance();
}

void CTRAIN02::GetParam(int code, void*, void* out)
{
    if (code != VEHICLE_PARAM_MOUNT_MATRIX || out == nullptr)
        return;
    const KfMatrixNNGL m = GetMountMatrix(0);
    // The caller's buffer must hold 16 floats, 64 bytes; its size cannot be checked here.
    std::memcpy(out, m.m, sizeof(float) * 16);
}

// ---------------------------------------------------------------------------
// Road vehicles

const SCarVariant& CarVariant(int variant)
{
    static const SCarVariant rows[] = {
        {8, 3, 4, 5, 1, -1, -1, 0},
        {10, 7, 8, -1, 4, 3, -1, 0},
        {11, -1, -1, -1, 3, -1, 2, 1},
        {12, -1, -1, -1, 3, -1, 1, 1},
        {-1, -1, -1, -1, 2, -1, -1, 0},  // every other variant
    };
    // The search leaves out the last row, which is the fallback and not a match for variant -1.
    // Variant 10 gives intact 7, breaking 8, no broken part, mesh 4 and start effect 3; variant 9
    // is not listed and gets no parts, mesh 2 and no effects. New rows must go before the last
    // one.
    const int n = int(sizeof(rows) / sizeof(rows[0]));
    for (int i = 0; i < n - 1; i++) {
        if (rows[i].variant == variant)
            return rows[i];
    }
    return rows[n - 1];
}

CCAR01::CCAR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CMountObj(parent, param, slot),
      m_Variant(param->param2),
      m_BgKey(-1),
      m_IntactObj(nullptr),
      m_BreakingObj(nullptr),
      m_BrokenObj(nullptr),
      m_Broken(0),
      m_BreakFinished(0),
      m_BreakMotion(nullptr),
      m_BreakFrame(0.0f)
{
    m_MotionCtrl.Init(this, 0, 3);
    m_MotionCtrl.m_ObjIndex[1] = 0;
    m_MotionCtrl.m_ObjIndex[2] = 0;
    // The path motion moves the draw matrix, not the model.
    m_MotionCtrl.m_ObjIndex[0] = -1;
    m_MotionCtrl.SetMotion(1, VEHICLE_BANK_CAR, CAR_RUN_MOTION, 1);
    m_MotionCtrl.m_ObjIndex[0] = 0;
    m_Vodozuvi.Init(this, 1);
    KfUnitMatrix(&m_DrawMatrix);

    // An entry of -1 leaves its pointer null, and drawing, breaking and destruction all accept
    // that. A variant without a breaking part cannot be broken by hits.
    const SCarVariant& row = CarVariant(m_Variant);
    if (row.intact >= 0)
        m_IntactObj = CDataManager::DuplicateObject3D(VEHICLE_BANK_CAR, row.intact);
    if (row.breaking >= 0)
        m_BreakingObj = CDataManager::DuplicateObject3D(VEHICLE_BANK_CAR, row.breaking);
    if (row.broken >= 0)
        m_BrokenObj = CDataManager::DuplicateObject3D(VEHICLE_BANK_CAR, row.broken);
    KfMatrixNNGL m;
    placeMatrix(this, &m);
    m_BgKey = CBgColliMgr::CreateMoveBgCollision(VEHICLE_BANK_CAR, row.mesh, &m, nullptr);
    if (row.effectAtStart >= 0)
        StartEffect(row.effectAtStart);
}

CCAR01::~CCAR01()
{
    if (m_BgKey >= 0)
        CBgColliMgr::DestroyBgCollisionMulti(m_BgKey);
    destroyObject(m_IntactObj);
    destroyObject(m_BreakingObj);
    destroyObject(m_BrokenObj);
    releaseEffect(m_Vodozuvi);
}

void CCAR01::StartEffect(int n)
{
    CAvpVizovezo* package = stagePackage();
    if (package == nullptr)
        return;
    // The start effect and the path effect share this one trunk, and a trunk that has started will
    // not start again. That works because no row of the table has both effects; a row with both
    // would show just the first.
    AckTrunk* trunk = ensureTrunk(m_Vodozuvi);
    if (trunk != nullptr)
        trunk->Start(package->GetDataInst(), unsigned(n), nullptr, package->GetMomServer(),
                     package->GetLightServer());
}

void CCAR01::PutMotion(int ch, int entry, int loop)
{
    // Only the running and extra motions pose the model.
    m_MotionCtrl.SetMotion(ch, VEHICLE_BANK_CAR, entry, loop);
}

void CCAR01::EndOfMotion(int ch) { wrapChannel(m_MotionCtrl, ch); }

void CCAR01::ChannelMatrix(int ch, KfMatrixNNGL* out)
{
    // The identity is set first, so a missing object or motion contributes nothing to the product.
    // The matrix is computed from the motion and the model at the channel's frame and does not
    // depend on how the object is posed at the moment.
    KfUnitMatrix(out);
    HyObject3D* obj = GetObj(0);
    const HyMotion* motion = m_MotionCtrl.m_Motion[ch];
    if (obj == nullptr || motion == nullptr)
        return;
    motion->GetLocalMatrix(out, obj->GetDrawState().model, m_MotionCtrl.m_Frame[ch], 1);
}

void CCAR01::Message(int msg, int arg)
{
    if (msg != CAR_MSG_PATH)
        return;
    // The object index is -1 just while the path motion is set, so that motion is not applied to
    // object 0. It then goes back to 0, and RebuildMatrix reads the path through ChannelMatrix
    // instead.
    m_MotionCtrl.m_ObjIndex[0] = -1;
    m_MotionCtrl.SetMotion(0, VEHICLE_BANK_CAR, arg, 0);
    m_MotionCtrl.m_ObjIndex[0] = 0;
    // Rebuilding now puts the car on its new path before anything draws it or mounts on it,
    // without waiting for the next Pre.
    RebuildMatrix();
    const int effect = CarVariant(m_Variant).effectOnPath;
    if (effect >= 0)
        StartEffect(effect);
}

void CCAR01::CalcFrame()
{
    // Frames may run past the end here; RebuildMatrix brings channels 0 and 1 back with
    // EndOfMotion before it reads them.
    for (int ch = 0; ch < m_MotionCtrl.m_Num; ch++)
        m_MotionCtrl.m_Frame[ch] += FrameRateMgr_GetScale();
}

void CCAR01::RebuildMatrix()
{
    // This is more than a recalculation: each call advances the frames through the virtual
    // CalcFrame, and a running break as well. An extra call within one frame therefore moves time
    // on by an extra step.
    CalcFrame();
    EndOfMotion(0);
    const bool placed = CarVariant(m_Variant).placed != 0;
    KfMatrixNNGL m, local;
    if (placed)
        placeMatrix(this, &m);
    else
        KfUnitMatrix(&m);
    // The order is placement, path, extra, running, each multiplied on the right. The running
    // motion thus acts first, in the car's own axes, and a bounce still lifts the body correctly
    // after the path has turned it. Swapping the steps would apply it in the wrong axes. Placed
    // variants, 11 and 12, leave out the extra motion.
    if (m_MotionCtrl.m_Motion[0] != nullptr) {
        ChannelMatrix(0, &local);
        mulLocal(&m, m, local);
    }
    if (m_MotionCtrl.m_Motion[2] != nullptr && !placed) {
        ChannelMatrix(2, &local);
        mulLocal(&m, m, local);
    }
    EndOfMotion(1);
    if (m_MotionCtrl.m_Motion[1] != nullptr) {
        ChannelMatrix(1, &local);
        mulLocal(&m, m, local);
    }
    m_DrawMatrix = m;

    // Plays the breaking part until its motion ends, then destroys it. The finished flag keeps
    // this from running again, while m_Broken stays set so that Draw goes on showing the broken
    // part.
    if (m_Broken && !m_BreakFinished) {
        m_BreakFrame += FrameRateMgr_GetScale();
        if (m_BreakMotion == nullptr || m_BreakFrame >= m_BreakMotion->GetMaxMotionFrame()) {
            destroyObject(m_BreakingObj);
            m_BreakFinished = 1;
        } else if (m_BreakingObj != nullptr) {
            m_BreakingObj->SetFrameMotion(m_BreakFrame);
        }
    }
}

void CCAR01::StartBreak(int entry)
{
    // The entry is checked against the bank's count before it is looked up, so an entry past the
    // end gives no motion, and the code below ends the break at once.
    m_BreakMotion = entry < CDataManager::GetDataNum(VEHICLE_BANK_CAR) ? ArticleGetMotion(VEHICLE_BANK_CAR, entry)
                                                                        : nullptr;
    m_BreakFrame = 0.0f;
    if (m_BreakMotion != nullptr) {
        if (m_BreakingObj != nullptr)
            m_BreakingObj->SetMotion(m_BreakMotion);
        m_BreakFrame = m_BreakMotion->GetStartMotionFrame();
    }
    m_BreakFinished = 0;
    m_Broken = 1;
    // Without a break motion the breaking part has nothing to play: the break
    // finishes at once and the part leaves.
    if (m_BreakMotion == nullptr) {
        // m_Broken stays 1 here, so the car still counts as broken and the intact part does not
        // come back.
        destroyObject(m_BreakingObj);
        m_BreakFinished = 1;
    }
}

void CCAR01::ReportHit(const HitMsgParam* param)
{
    // Part -1 means that no part was hit. Hits from anyone but players 0 and 1 are dropped, since
    // the message is addressed by player index.
    if (param->part == -1 || (param->player != 0 && param->player != 1) || pPlayerMgr == nullptr)
        return;
    pPlayerMgr->SendMessage(param->player, VEHICLE_PLAYER_HIT_MSG, 0, 0);
}

void CCAR01::Pre()
{
    if (paused())
        return;
    // CPLAYERCAR01 replaces CalcFrame with one that sets channel 0 alone, so for that class these
    // lines are the whole advance of channels 1 and 2.
    m_MotionCtrl.m_Frame[1] += FrameRateMgr_GetScale();
    if (m_MotionCtrl.m_Motion[2] != nullptr)
        m_MotionCtrl.m_Frame[2] += FrameRateMgr_GetScale();
    // The rebuild must come before MoveBg, otherwise the collision would trail the drawn car by
    // one frame.
    RebuildMatrix();
    if (m_BgKey >= 0)
        CBgColliMgr::MoveBg(m_BgKey, &m_DrawMatrix);
}

void CCAR01::Main()
{
    if (paused())
        return;
    AckTrunk* trunk = trunkOf(m_Vodozuvi);
    if (trunk == nullptr)
        return;
    if (m_Vodozuvi.m_Coordinate[0] != nullptr)
        trunk->SetCoordinateObject(m_Vodozuvi.m_Coordinate[0]);
    KfMatrixNNGL m;
    // For placed variants the effect is laid out around the world origin and must not move with
    // the car; for the others it follows the draw matrix.
    if (CarVariant(m_Variant).placed)
        KfUnitMatrix(&m);
    else
        m = m_DrawMatrix;
    SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
    trunk->ServerExec(FrameRateMgr_GetScale());
}

void CCAR01::Post() { postTrunk(m_Vodozuvi); }

void CCAR01::Kill()
{
    releaseEffect(m_Vodozuvi);
    MlTask::Kill();
}

void CCAR01::Draw()
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(VEHICLE_LIGHT_SCENE);
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW) : nullptr;
    if (env != nullptr) {
        env->SetCurrentMatrix(&m_DrawMatrix);
        HyObject3D* obj = GetObj(0);
        if (obj != nullptr)
            obj->Draw();
        // The parts share the car's matrix. Once the break starts, the intact part is replaced by
        // two: the breaking one for as long as it plays, and the broken one, which is shown from
        // the first frame of the break and stays.
        if (!m_Broken) {
            if (m_IntactObj != nullptr)
                m_IntactObj->Draw();
        } else {
            if (m_BreakingObj != nullptr)
                m_BreakingObj->Draw();
            if (m_BrokenObj != nullptr)
                m_BrokenObj->Draw();
        }
    }
    drawTrunk(m_Vodozuvi);
}

// ---------------------------------------------------------------------------
// CTRAILER01

namespace {

// A capsule whose ends are the point and the point raised by 0.1.
void standingCapsule(IzCollisionCapsule* c, const KfVectorNNGL& p, float radius)
{
    // The axis is only 0.1 long, so with a radius of 11 the capsule behaves almost like a sphere
    // around p.
    c->start = p;
    c->end = p + KfVectorDirection(0.0f, 0.1f, 0.0f);
    c->radius = radius;
}

KfVectorNNGL pointBy(const KfMatrixNNGL& m, float x, float y, float z)
{
    const KfVectorNNGL local = KfVectorPoint(x, y, z);
    KfVectorNNGL out;
    KfCalcPoint(&out, &m, &local);
    // w is set explicitly, so the result can be used as a point in later matrix and collision
    // work.
    out.w = 1.0f;
    return out;
}

// The vehicle holds a free capsule on the attack collision manager only.
void leaveBodyList(CCharaCollision* h)
{
    if (g_pCBodyColliMgr != nullptr)
        g_pCBodyColliMgr->Remove(h);
}

}  // namespace

CTRAILER01::CTRAILER01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CCAR01(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, &m_Capsule, CharaColliNoModel(), COLLI_KIND_OBJ_CAPSULE,
                      nullptr),
      m_HitRadius(TRAILER_HIT_RADIUS)
{
    // The base receives the address of m_Capsule before that member has been constructed, so the
    // shape is given its first values here, at the article's position. Pre moves it onto the car
    // from then on.
    noRagDoll = 1;
    leaveBodyList(this);
    standingCapsule(&m_Capsule, KfVectorPoint(m_Position.x, m_Position.y, m_Position.z), TRAILER_HIT_RADIUS);
}

CTRAILER01::~CTRAILER01() = default;

void CTRAILER01::Pre()
{
    CCAR01::Pre();
    // Placed after the base Pre so that it uses this frame's matrix. The base returns early when
    // paused, but this line still runs and leaves the capsule at the last position of the car.
    standingCapsule(&m_Capsule, pointBy(m_DrawMatrix, 0.0f, 19.0f, 25.0f), m_HitRadius);
}

void CTRAILER01::ColliHitMsg(HitMsgParam* param)
{
    // Only the first real hit gets through: StartBreak sets m_Broken, and later hits end here
    // without being reported. Variants without a breaking part ignore hits altogether.
    if (m_Broken || param->kind == HITMSG_FICTITIOUS || m_BreakingObj == nullptr)
        return;
    StartBreak(CAR_BREAK_MOTION_TRAILER);
    ReportHit(param);
}

// ---------------------------------------------------------------------------
// CPLAYERCAR01

CPLAYERCAR01::CPLAYERCAR01(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CCAR01(parent, param, slot),
      CCharaCollision(nullptr, nullptr, nullptr, nullptr, &m_Capsule, CharaColliNoModel(), COLLI_KIND_OBJ_CAPSULE,
                      nullptr),
      m_AttackPoint(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      m_AttackRadius(0.0f),
      m_Attack(0)
{
    noRagDoll = 1;
    leaveBodyList(this);
    standingCapsule(&m_Capsule, KfVectorPoint(m_Position.x, m_Position.y, m_Position.z), PLAYERCAR_CAPSULE_RADIUS);
}

CPLAYERCAR01::~CPLAYERCAR01() = default;

void CPLAYERCAR01::Message(int msg, int arg)
{
    switch (msg) {
    case CAR_MSG_EXTRA_LOOP:
        PutMotion(2, CAR_EXTRA_MOTION_LOOP, 1);
        break;
    case CAR_MSG_EXTRA_A:
        PutMotion(2, CAR_EXTRA_MOTION_A, 0);
        break;
    case CAR_MSG_EXTRA_B:
        PutMotion(2, CAR_EXTRA_MOTION_B, 0);
        break;
    case CAR_MSG_ATTACK_ON:
        m_Attack = 1;
        break;
    case CAR_MSG_ATTACK_OFF:
        m_Attack = 0;
        break;
    case CAR_MSG_SHAKE:
        if (pCamCtrlMgr != nullptr) {
            KfVectorNNGL amp = KfVectorDirection(0.0f, 0.8f, 0.0f);
            amp.w = 1.0f;
            pCamCtrlMgr->SetShake(&amp, 30.0f, 0, 2, 0.0f);
        }
        break;
    case CAR_MSG_BREAK_GLASS:
        // Breaking by message reports no hit to a player; that is left to ColliHitMsg.
        BreakGlass();
        break;
    default:
        // Messages not handled above, the path message among them, go to the road vehicle.
        CCAR01::Message(msg, arg);
        break;
    }
}

void CPLAYERCAR01::CalcFrame()
{
    float frame = 0.0f;
    // The tests run from left to right, and the bank is checked before the motion is read, because
    // the motion belongs to data that may have been unloaded. If any test fails, the car stands at
    // frame 0 of its path.
    if (pCamCtrlMgr != nullptr && pCamCtrlMgr->currentWork != nullptr &&
        pCamCtrlMgr->currentWork->motion != nullptr && DataMgr_IsLoadDataBank(pCamCtrlMgr->currentWork->motionBank))
        frame = pCamCtrlMgr->currentWork->motion->GetFrame();
    // The frame is assigned, not accumulated, so the car stays locked to the camera even when the
    // camera motion jumps. EndOfMotion then clamps it: the path does not loop, so camera frame 130
    // on a path ending at 120 holds the car at 120.
    m_MotionCtrl.m_Frame[0] = frame;
}

void CPLAYERCAR01::Pre()
{
    CCAR01::Pre();
    // The request is made anew on each Pre while the attack is on, at the car's current position,
    // so switching it off by message takes effect simply by no further request being made.
    if (m_Attack && g_pCAttackColliMgr != nullptr) {
        m_AttackPoint = pointBy(m_DrawMatrix, 0.0f, 10.0f, 10.0f);
        m_AttackRadius = PLAYERCAR_ATTACK_RADIUS;
        const CAttackRequest req = CAttackRequest::Sphere(-1, m_AttackPoint, PLAYERCAR_ATTACK_RADIUS, 1);
        g_pCAttackColliMgr->ReqAttack(&req);
    } else if (m_Attack) {
        m_AttackPoint = pointBy(m_DrawMatrix, 0.0f, 10.0f, 10.0f);
        m_AttackRadius = PLAYERCAR_ATTACK_RADIUS;
    }
    // Unlike the trailer's capsule, this one lies across the car: 7.5 between its ends, plus the
    // radius of 3 on either side, spans 13.5 in the car's x.
    m_Capsule.start = pointBy(m_DrawMatrix, 3.75f, 11.447f, 0.407f);
    m_Capsule.end = pointBy(m_DrawMatrix, -3.75f, 11.447f, 0.407f);
    m_Capsule.radius = PLAYERCAR_CAPSULE_RADIUS;
}

void CPLAYERCAR01::GetParam(int code, void* in, void* out)
{
    if (in == nullptr)
        return;
    // The input point doubles as the output for the distance query, so the caller's x is lost.
    // With the car at the origin, point (3, 0, 4) comes back with x = 5.
    KfVectorNNGL* point = static_cast<KfVectorNNGL*>(in);
    if (code == VEHICLE_PARAM_DISTANCE) {
        KfVectorNNGL at;
        KfGetMatrixTranslation(&at, &m_DrawMatrix);
        KfVectorNNGL d = KfVectorDirection(point->x - at.x, point->y - at.y, point->z - at.z);
        point->x = KfGetVectorScalar(&d);
    } else if (code == VEHICLE_PARAM_ANGLE && out != nullptr) {
        KfMatrixNNGL inv;
        // Inverting the draw matrix takes the point into the car's own axes. The angle is measured
        // from the car's +z towards +x, so a point straight ahead at local (0, 0, 5) gives 0;
        // height is ignored.
        nnInvertMatrix(&inv, &m_DrawMatrix);
        const KfVectorNNGL p = KfVectorPoint(point->x, point->y, point->z);
        KfVectorNNGL local;
        KfCalcPoint(&local, &inv, &p);
        *static_cast<int*>(out) = KfArcTan2(local.x, local.z);
    }
}

void CPLAYERCAR01::BreakGlass()
{
    if (m_Broken || m_BreakingObj == nullptr)
        return;
    StartBreak(CAR_BREAK_MOTION_GLASS);
    // Once the glass is gone the car's hit shape has no further use, so the collision is switched
    // off along with the break.
    disabled = 1;
}

void CPLAYERCAR01::ColliHitMsg(HitMsgParam* param)
{
    // These tests repeat those of BreakGlass, which returns nothing: without them a hit that broke
    // nothing would still be reported to the player.
    if (param->kind == HITMSG_FICTITIOUS || m_Broken || m_BreakingObj == nullptr)
        return;
    BreakGlass();
    ReportHit(param);
}

void Vehicle_InstallHooks()
{
    // Each code is tied to a creation function for its class, so this has to run before the stage
    // script asks for an article of these types.
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRAIN01, ArticleCreateOf<CTRAIN01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRAIN02, ArticleCreateOf<CTRAIN02>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_CAR01, ArticleCreateOf<CCAR01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_TRAILER01, ArticleCreateOf<CTRAILER01>);
    ArticleMgr_RegisterType(ARTICLE_TYPE_PLAYERCAR01, ArticleCreateOf<CPLAYERCAR01>);
}
