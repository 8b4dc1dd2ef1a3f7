// The second phase of the last boss: the pedal climb and its scene.
#include "game/minigame/lastboss/last_boss02.h"

#include <algorithm>
#include <cmath>

#include "game/app/data_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/lastboss/lb1_common.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

// Boss model nodes by trunk index: _followBoss puts trunk i on entry i, so trunk 0 rides node 23.
// The order must match the effect indices that Load starts the trunks with.
const int32_t FIRE_NODE_PH2[LB2_TRUNK_NUM] = {23, 96, 97, 98, 99, 102, 103, 104, 105};
// How many steps make up the 82-unit climb, by level. At level 0 a press lifts 82 / 40 = 2.05, and
// from the starting height of 2.5 it takes 39 presses to pass the top.
const float m_ndiff[16] = {40, 45, 45, 45, 50, 50, 50, 55, 55, 55, 60, 60, 60, 60, 60, 60};
// Used when both sides play. The smaller numbers make each step longer: 82 / 30, about 2.73, at
// level 0.
const float m_ndiff_2P[16] = {30, 35, 35, 35, 40, 40, 40, 45, 45, 45, 50, 50, 50, 50, 50, 50};

namespace {

constexpr float kTop = 82.0f;
// The two effect heights are 70 and 90 percent of kTop, so they should move with it if the climb's
// length changes.
constexpr float kLowFxHeight = 57.4f;
constexpr float kHighFxHeight = 73.8f;
constexpr float kSpeedLimit = 4.0f;
// Taken off once per _ownClimb call, not scaled by lb1::Scale. Falling from the limit of 4 back to
// 1 takes about 100 calls without a press.
constexpr float kSpeedDecay = 0.03f;
constexpr float kGaugeOffset = 5.0f;
constexpr int kHalfTurn = 0x8000;
// Angles count 65536 to the full turn, so 5461 is just under 30 degrees and 0x8000 is 180.
constexpr int kSlopeTilt = 5461;  // 30 degrees about x
// Distance along z for one unit of height, about 1.732. It describes the same 30-degree slope as
// kSlopeTilt, so the two must change together.
const double kSlopeTan = std::tan(3.14159265358979323846 / 3.0);

// Effect ids of the phase.
enum : int32_t {
    FX_READY_A = 32001,
    FX_READY_B = 32002,
    FX_CYCLE_P1 = 32005,
    FX_CYCLE_P2 = 32006,
    FX_NEAR_TOP_P1 = 32007,
    FX_NEAR_TOP_P2 = 32008,
    FX_GUIDE_P2 = 32009,
    FX_GUIDE_P1 = 32010,
    FX_SUCCESS = 32011,
};

HyMotion* bankMotion(int item)
{
    // A motion of the other kind (HMAT) is not taken here.
    return DataMgr_GetNodeMotion(LB2_BANK, item);
}

void killAlive(int id)
{
    if (AcrPlyMgr_IsAliveTheID(id))
        AcrPlyMgr_KillAcrPlayFromID(id);
}

KfRotationNNGL rotation(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

// Takes the pointer's address so that it can be nulled after Destroy, which makes a second call on
// the same member do nothing.
void destroyModel(HyObject3D** m)
{
    if (*m != nullptr)
        (*m)->Destroy();
    *m = nullptr;
}

void drawModel(HyObject3D* m, const KfVectorNNGL& pos, const KfRotationNNGL& rot)
{
    static const KfVectorNNGL kUnit = KfVectorPoint(1.0f, 1.0f, 1.0f);
    if (m != nullptr)
        m->Draw(&pos, &rot, &kUnit);
}

}  // namespace

// ---------------------------------------------------------------------------
// COBJECT

COBJECT::COBJECT()
    : pos(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      model(nullptr),
      scale(KfVectorPoint(1.0f, 1.0f, 1.0f)),
      rot(rotation(0, 0, 0)),
      motion(nullptr)
{
}

// The model belongs to this object and is destroyed with it; the motion is only pointed to and is
// left alone.
COBJECT::~COBJECT() { destroyModel(&model); }

// The motion is remembered even without a model, since Advance takes its end frame from it. With a
// model the frame goes to the new motion's start, because the old frame number means nothing
// there.
void COBJECT::SetMotion(HyMotion* m)
{
    motion = m;
    if (model == nullptr)
        return;
    model->SetMotion(m);
    model->SetFrameMotion(lb1::StartFrame(m));
}

float COBJECT::Frame() const { return model != nullptr ? model->GetDrawState().frame : 0.0f; }

// Moves the motion on by s frames and returns true on the call that wraps it. Any overshoot is
// dropped: with an end frame of 60, frame 59.5 plus 1 goes to the start frame, not half a frame
// past it. Without a model it never reports a wrap.
bool COBJECT::Advance(float s)
{
    if (model == nullptr)
        return false;
    const float f = Frame();
    if (f + s >= lb1::EndFrame(motion)) {
        model->SetFrameMotion(lb1::StartFrame(motion));
        return true;
    }
    model->SetFrameMotion(f + s);
    return false;
}

KfVectorNNGL COBJECT::NodePos(int node) const { return lb1::NodePos(model, node, pos, rot, scale); }

// ---------------------------------------------------------------------------
// CLastBoss02

CLastBoss02::CLastBoss02(CMiniGame* o)
    : owner(o),
      stageModel0(nullptr),
      stageModel3(nullptr),
      stageModel1(nullptr),
      stageModel2(nullptr),
      climbMotion{},
      topMotion{},
      bossMotion(nullptr),
      climber{},
      boss(nullptr),
      climbSpeed{1.0f, 1.0f},
      loopFirst(1),
      readyFirst(1),
      stepSeToggle{1, 1},
      climbState{0, 0},
      camPos(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      camTarget(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      camUp(KfVectorPoint(0.0f, 1.0f, 0.0f)),
      stageModel3Rot(rotation(0, 0, 0)),
      shakeCount(0),
      phaseSeSlot(lb1::ReserveSlot()),
      successFirst(1),
      successTime(0.0f),
      successSePending(1),
      uvScroll(0.0f),
      fxLowPending{1, 1},
      fxHighPending{1, 1},
      spriteScene(nullptr),
      spriteCrops(nullptr),
      fxPackage(nullptr),
      bossTrunks{}
{
}

CLastBoss02::~CLastBoss02()
{
    Clear();
    // The sound slot is reserved once in the constructor and survives Init and Clear, so it is
    // given back only here, after its sound has been stopped.
    lb1::SeStop(phaseSeSlot);
    lb1::ReleaseSlot(phaseSeSlot);
}

float CLastBoss02::GetDifficultNum() const
{
    // Keeps the index inside the 16-entry tables: level 20 reads entry 15 and a negative level
    // reads entry 0.
    const int l = std::clamp(static_cast<int>(owner->level), 0, 15);
    return owner->playerMode == 2 ? m_ndiff_2P[l] : m_ndiff[l];
}

void CLastBoss02::Init()
{
    // A repeated Init (a restart) releases the previous scene first; the
    // music and the effects are left alone.
    _release();
    successTime = 0.0f;
    // These flags make one-time steps run once, so a restart has to arm them all again or the
    // openings, near-top effects and success sound would not come back.
    loopFirst = readyFirst = successFirst = successSePending = 1;
    stepSeToggle[0] = stepSeToggle[1] = 1;
    fxLowPending[0] = fxLowPending[1] = 1;
    fxHighPending[0] = fxHighPending[1] = 1;

    // The three objects, and the camera below, must exist before Load, which writes models and
    // motions into them.
    climber[0] = new COBJECT;
    climber[1] = new COBJECT;
    boss = new COBJECT;
    climber[0]->pos = KfVectorPoint(-6.0f, 2.5f, 5.0f);
    climber[1]->pos = KfVectorPoint(6.0f, 2.5f, 5.0f);
    boss->pos = KfVectorPoint(0.0f, 75.5f, -172.73f);
    for (COBJECT* c : {climber[0], climber[1], boss}) {
        c->rot = rotation(kSlopeTilt, 0, 0);
        c->scale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    }
    camera = ObjectFactory::GetObject<CCameraCtrl>();

    climbSpeed[0] = climbSpeed[1] = 1.0f;
    camPos = KfVectorPoint(0.0f, 20.0f, 60.0f);
    camTarget = KfVectorPoint(0.0f, 20.0f, 0.0f);
    camUp = KfVectorPoint(0.0f, 1.0f, 0.0f);
    stageModel3Rot = rotation(kSlopeTilt, 0, 0);
    climbState[0] = climbState[1] = LB2_STATE_CLIMB;
    shakeCount = 0;
    uvScroll = 0.0f;

    Load();

    if (camera) {
        camera->restPos = camPos;
        camera->target = camTarget;
        camera->up = camUp;
    }
    if (pLightMgr != nullptr) {
        KfVectorNNGL d0 = KfVectorDirection(-2.0f, 1.0f, -1.0f);
        KfVectorNNGL d1 = KfVectorDirection(2.5f, 1.0f, 1.0f);
        pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.126f, &d0, 1, 60.0f, -1, -1);
        pLightMgr->SetParallelLight(0, 1, 0.5f, 0.48f, 0.32f, &d1, 1, 60.0f, -1, -1);
        pLightMgr->SetGlobalAmbient(2, 0.007f, 0.396f, 0.824f, 60.0f);
        pLightMgr->SetLightExtraType(2, 0, 6, 1.77f, 0.35f, 0.5f, 60.0f);
    }
    owner->gaugeSteps = 100;
}

void CLastBoss02::Load()
{
    // Duplicates are taken because this object destroys its models itself, in _release and in
    // COBJECT's destructor. Note that side 0 uses item 2 and side 1 item 1.
    climber[0]->model = CDataManager::DuplicateObject3D(LB2_BANK, 2);
    climber[1]->model = CDataManager::DuplicateObject3D(LB2_BANK, 1);
    boss->model = CDataManager::DuplicateObject3D(LB2_BANK, 0);
    stageModel3 = CDataManager::DuplicateObject3D(LB2_STAGE_BANK, 3);
    stageModel0 = CDataManager::DuplicateObject3D(LB2_STAGE_BANK, 0);
    stageModel1 = CDataManager::DuplicateObject3D(LB2_STAGE_BANK, 1);
    stageModel2 = CDataManager::DuplicateObject3D(LB2_STAGE_BANK, 2);

    climbMotion[0] = bankMotion(29);
    topMotion[0] = bankMotion(35);
    climbMotion[1] = bankMotion(28);
    topMotion[1] = bankMotion(32);
    bossMotion = bankMotion(24);
    if (camera) {
        camera->motion = DataMgr_GetCameraMotion(LB2_BANK, 20);
    }

    // Motions are set only after the models are in place; otherwise SetMotion would just store the
    // pointer and the model would never receive it.
    climber[0]->SetMotion(climbMotion[0]);
    climber[1]->SetMotion(climbMotion[1]);
    boss->SetMotion(bossMotion);

    spriteCrops = CsNewCrops(LB2_SPRITE_BANK, 17, 22);
    spriteScene = CsNewScene(LB2_SPRITE_BANK, 0);
    sprite.Initialize(spriteCrops, spriteScene, 0, 1.0f, CS_DEFAULT_PRIORITY);
    sprite.SetAnimBankNo(0);
    sprite.SetFrame(0.0f);
    sprite.CalcScene(false);

    fxPackage = AvpVizovezo_LoadFromBank(LB2_BANK, 3, 13, 0);
    for (int i = 0; i < LB2_TRUNK_NUM; i++) {
        // If the package did not load, the remaining entries stay null. The loops that move, draw
        // and delete the trunks allow for that, so the phase runs on without these effects.
        if (fxPackage == nullptr || !fxPackage->IsLoaded())
            break;
        CTrunk* t = new CTrunk(1.0f);
        if (t == nullptr)
            break;
        t->Start(fxPackage->GetDataInst(), unsigned(i), nullptr, fxPackage->GetMomServer(),
                 fxPackage->GetLightServer());
        bossTrunks[i] = t;
    }
}

// playerMode 0 means side 0 alone, 1 means side 1 alone, and 2 means both.
bool CLastBoss02::_inGame(int s) const
{
    const int m = owner->playerMode;
    return s == 0 ? (m == 0 || m == 2) : (m == 1 || m == 2);
}

bool CLastBoss02::_pressed(int s) const
{
    return mg::InputEnabled() && mg::Playing(s) && Input_PedalPressSub(static_cast<signed char>(s));
}

void CLastBoss02::_effect(int id, int bank, int packageItem, int resourceItem, int layer, const KfVectorNNGL& pos)
{
    lb1::BankEffect(bank, id, packageItem, resourceItem, layer, pos);
}

void CLastBoss02::_followBoss()
{
    if (boss == nullptr)
        return;
    for (int i = 0; i < LB2_TRUNK_NUM; i++) {
        if (bossTrunks[i] != nullptr)
            lb1::TrunkFollow(bossTrunks[i], lb1::NodeMatrix(boss->model, FIRE_NODE_PH2[i], boss->pos, boss->rot,
                                                            boss->scale));
    }
}

// Keeps the offset from 0 up to 1 by wrapping: 0 becomes -0.001 and then 0.999. At a scale of 1 a
// full round takes 1000 calls.
void CLastBoss02::_scroll()
{
    uvScroll -= 0.001f * lb1::Scale();
    if (uvScroll < 0.0f)
        uvScroll += 1.0f;
}

// Shakes the view by nudging camTarget at five points of a 16-call cycle. The nudges add up to
// zero on both axes, so a whole cycle leaves no drift. They are relative because _ownClimb moves
// the same target; changing one step means balancing it in another.
void CLastBoss02::CamShock()
{
    shakeCount = shakeCount >= 15 ? 0 : shakeCount + 1;
    switch (shakeCount) {
    case 0:
        camTarget.y += 0.5f;
        break;
    case 3:
        camTarget.y -= 0.5f;
        camTarget.x += 0.5f;
        break;
    case 6:
        camTarget.x -= 0.5f;
        camTarget.y += 0.5f;
        break;
    case 9:
        camTarget.y -= 0.5f;
        camTarget.x -= 0.5f;
        break;
    case 12:
        camTarget.x += 0.5f;
        break;
    default:
        break;
    }
}

// Moves a climber one step along the slope. With 40 steps that is 2.05 up and about 3.55 towards
// negative z, so it stays on the 30-degree incline.
void CLastBoss02::_step(COBJECT* c) const
{
    const float rise = kTop / GetDifficultNum();
    c->pos.y += rise;
    c->pos.z -= float(kSlopeTan) * rise;
}

void CLastBoss02::_stepSound(int s)
{
    lb1::Se(-1, stepSeToggle[s] == 1 ? 1870040 : 1870041);
    stepSeToggle[s] = stepSeToggle[s] == 1 ? 0 : 1;
}

// Phase 7 is the ready step: it sets the scene up once, then only scrolls and keeps the trunks on
// the boss. Other phase values run the climb, in which input, movement and effects come first and
// the camera is updated last.
void CLastBoss02::_logic(int phase)
{
    if (climber[0] == nullptr || climber[1] == nullptr || boss == nullptr)
        return;
    if (phase == 7) {
        if (readyFirst) {
            lb1::Se(phaseSeSlot, 1870044);
            const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
            _effect(FX_READY_B, LB2_BANK, 9, 19, 5, origin);
            _effect(FX_READY_A, LB2_BANK, 2, 12, 5, origin);
            // A side with a saved share starts that far up the slope.
            for (int s = 0; s < 2; s++) {
                const float g = owner->gauge[s];
                if (g < 0.0f || !_inGame(s))
                    continue;
                // A share of 0.5 stands for the whole 82 units, hence the doubling. A saved 0.25
                // gives a rise of 41, so the climber starts at height 43.5 and z about -66. A
                // negative share is skipped.
                const double rise = double(g) * 2.0 * double(kTop);
                climber[s]->pos.y = float(double(climber[s]->pos.y) + rise);
                climber[s]->pos.z = float(double(climber[s]->pos.z) - kSlopeTan * rise);
            }
            // The mode test keeps a camera already in mode 4 from being rewound; otherwise its
            // motion is started from frame 0.
            if (camera && camera->mode != 4) {
                if (camera->motion != nullptr)
                    camera->motion->SetFrame(0.0f);
                camera->mode = 4;
                camera->counter = 0;
                camera->finished = 0;
            }
            readyFirst = 0;
        }
        _followBoss();
        _scroll();
        return;
    }

    if (loopFirst) {
        const KfVectorNNGL origin = KfVectorPoint(0.0f, 0.0f, 0.0f);
        if (_inGame(0))
            _effect(FX_GUIDE_P1, LB2_ACR_BANK, 0, 2, 15, origin);
        if (_inGame(1))
            _effect(FX_GUIDE_P2, LB2_ACR_BANK, 1, 3, 15, origin);
        // From the first climb frame this view replaces the one set by Init. Both vectors reach
        // the camera at the end of the function.
        camPos = KfVectorPoint(120.6f, 16.9f, 213.0f);
        camTarget = KfVectorPoint(96.0f, 22.06f, 158.4f);
        mg::streamStart(LB2_STREAM_PORT, LB2_STREAM_KEY);
        loopFirst = 0;
    }
    sprite.NextFrameSkip(1.0f);
    sprite.CalcScene(false);
    CamShock();
    _scroll();
    _followBoss();
    // This holds on every later frame too; killAlive checks that the effect is alive first, so
    // repeating it does no more than that check.
    if (owner->timeLeft <= 300.0f) {
        killAlive(FX_GUIDE_P1);
        killAlive(FX_GUIDE_P2);
    }
    for (int s = 0; s < 2; s++) {
        if (climbState[s] == LB2_STATE_CLIMB) {
            _ownClimb(s);
        } else if (climbState[s] == LB2_STATE_TOP) {
            climber[s]->Advance(lb1::Scale());
            // A climber who has arrived can push the partner, but only in two-player mode and only
            // while the partner is still climbing. Once both are at the top, presses no longer
            // have an effect here.
            if (owner->playerMode == 2 && climbState[1 - s] == LB2_STATE_CLIMB && _pressed(s))
                _push(s);
        }
    }
    boss->Advance(lb1::Scale());
    // Copied after the shake and the climb, so the camera gets this frame's movement and not the
    // last one's.
    if (camera) {
        camera->restPos = camPos;
        camera->target = camTarget;
    }
}

void CLastBoss02::_push(int s)
{
    const int o = 1 - s;
    climbSpeed[o] = std::min(kSpeedLimit, climbSpeed[o] + 0.5f);
    _step(climber[o]);
    KfVectorNNGL at = climber[s]->pos;
    owner->IncSuccessGauge(static_cast<signed char>(s), 0.5f / GetDifficultNum(), &at, 0, 1, 0);
    _stepSound(s);
}

// One frame of a side that is still climbing. A press moves the climber and fills the gauge; the
// rest runs with or without one: the effect follows, the speed decays, the motion advances and the
// height is tested. That last test also catches a climber lifted by the partner's _push.
void CLastBoss02::_ownClimb(int s)
{
    COBJECT* c = climber[s];
    const int fx = s == 0 ? FX_NEAR_TOP_P1 : FX_NEAR_TOP_P2;
    const int node = s == 0 ? 1 : 2;
    // The effect has to be started first, because its rotation and scale are then set through its
    // id.
    auto nearTop = [&](int packageItem, int resourceItem) {
        _effect(fx, LB2_BANK, packageItem, resourceItem, 5, c->NodePos(node));
        if (pAcrPlayMgr != nullptr) {
            pAcrPlayMgr->SetRot(fx, rotation(kSlopeTilt, 0, 0));
            pAcrPlayMgr->SetScl(fx, KfVectorPoint(5.0f, 5.0f, 5.0f));
        }
    };
    if (_pressed(s)) {
        // The near-top effects take the height before the press moves the climber.
        if (fxLowPending[s] && c->pos.y >= kLowFxHeight) {
            nearTop(1, 11);
            fxLowPending[s] = 0;
        }
        if (fxHighPending[s] && c->pos.y >= kHighFxHeight) {
            // Both near-top effects share one id per side, so the lower one is ended before the
            // higher one takes the id over.
            killAlive(fx);
            nearTop(0, 10);
            fxHighPending[s] = 0;
        }
        _stepSound(s);
        // Only the speed of the climbing motion depends on this value; the height gained by a
        // press is fixed by _step. A press adds 0.3 for side 0 and 0.5 for side 1, up to the limit
        // of 4.
        climbSpeed[s] = std::min(kSpeedLimit, climbSpeed[s] + (s == 0 ? 0.3f : 0.5f));
        _step(c);
        const int mode = owner->playerMode;
        // With one player the camera climbs too. Position and target move by the same amounts as
        // _step, so the viewing direction is kept. With two players the climb does not move the
        // camera, since the climbers may be at different heights.
        if ((mode == 0 && s == 0) || (mode == 1 && s == 1)) {
            const float rise = kTop / GetDifficultNum();
            camTarget.y += rise;
            camPos.y += rise;
            camTarget.z -= float(kSlopeTan) * rise;
            camPos.z -= float(kSlopeTan) * rise;
        }
        KfVectorNNGL at = c->pos;
        // The offset lets the gauge run ahead of the climb. Alone at level 0 a press asks for 0.5
        // / 35, so 35 presses add up to 0.5 while the top takes 39. The smallest table value is
        // 30, so the divisor cannot reach zero.
        owner->IncSuccessGauge(static_cast<signed char>(s), 0.5f / (GetDifficultNum() - kGaugeOffset), &at, 0, 1, 0);
    }
    if (AcrPlyMgr_IsAliveTheID(fx) && pAcrPlayMgr != nullptr)
        pAcrPlayMgr->SetPos(fx, c->NodePos(node));
    // The test comes before the subtraction, so the speed can end slightly under 1: from 1.5 it
    // settles near 0.99.
    if (climbSpeed[s] > 1.0f)
        climbSpeed[s] -= kSpeedDecay;
    // Each time the climbing motion wraps, the side's cycle effect is ended and started again at
    // the climber's new place. Faster pressing speeds the motion up and so brings the effect more
    // often.
    if (c->Advance(climbSpeed[s] * lb1::Scale())) {
        const int cycleFx = s == 0 ? FX_CYCLE_P1 : FX_CYCLE_P2;
        killAlive(cycleFx);
        if (_inGame(s)) {
            KfVectorNNGL at = s == 0 ? climber[0]->NodePos(3) : climber[1]->NodePos(2);
            if (s == 1)
                at.y -= 2.0f;
            _effect(cycleFx, LB2_BANK, 7, 17, 5, at);
            if (pAcrPlayMgr != nullptr)
                pAcrPlayMgr->SetRot(cycleFx, rotation(kSlopeTilt, kHalfTurn, 0));
        }
    }
    // The height must be above 82, not equal to it. Motion and state change together, because from
    // the next frame _logic advances the motion itself and no longer calls _ownClimb for this
    // side.
    if (c->pos.y > kTop) {
        c->SetMotion(topMotion[s]);
        climbState[s] = LB2_STATE_TOP;
    }
}

void CLastBoss02::SuccessLogic()
{
    if (successFirst) {
        lb1::SeStop(phaseSeSlot);
        // FX_READY_A is not in this list and may play on through the success scene; FailLogic and
        // Clear do end it.
        for (int id : {FX_READY_B, FX_GUIDE_P2, FX_GUIDE_P1, FX_NEAR_TOP_P1, FX_NEAR_TOP_P2})
            killAlive(id);
        _effect(FX_SUCCESS, LB2_BANK, 6, 16, 5, KfVectorPoint(0.0f, 0.0f, 0.0f));
        successFirst = 0;
    }
    successTime += lb1::Scale();
    _scroll();
    // The time grows by the frame scale and may step over 30 exactly, so the test is a threshold
    // and the flag keeps the sound to a single start.
    if (successTime >= 30.0f && successSePending) {
        lb1::Se(-1, 1870025);
        successSePending = 0;
    }
}

void CLastBoss02::FailLogic()
{
    lb1::SeStop(phaseSeSlot);
    for (int id : {FX_READY_A, FX_READY_B, FX_GUIDE_P2, FX_GUIDE_P1, FX_NEAR_TOP_P1, FX_NEAR_TOP_P2})
        killAlive(id);
}

// The cycle effects and the success effect stay for the owner's clear.
void CLastBoss02::Clear()
{
    for (int id : {FX_READY_A, FX_READY_B, FX_GUIDE_P2, FX_GUIDE_P1, FX_NEAR_TOP_P1, FX_NEAR_TOP_P2})
        killAlive(id);
    mg::streamStop(LB2_STREAM_PORT);
    _release();
    // Turns off control bit 0x40, which _drawScene turns on in this layer, so that the setting
    // does not outlast the phase.
    if (HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(5) : nullptr) {
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->_setControl(~0x40u, 0);
    }
}

// Frees the scene for Init, Clear and the destructor alike. Each pointer is nulled after its
// release, so running it twice, or before anything was loaded, does nothing harmful.
void CLastBoss02::_release()
{
    for (COBJECT** o : {&climber[0], &climber[1], &boss}) {
        delete *o;
        *o = nullptr;
    }
    for (HyObject3D** m : {&stageModel3, &stageModel0, &stageModel1, &stageModel2})
        destroyModel(m);
    delete spriteScene;
    spriteScene = nullptr;
    delete spriteCrops;
    spriteCrops = nullptr;
    // The trunks were started on the package's data and servers, so they have to go before the
    // package is deleted.
    for (AckTrunk*& t : bossTrunks)
        lb1::TrunkDelete(&t);
    delete fxPackage;
    fxPackage = nullptr;
    // Assigning an empty pointer gives up this object's share of the camera; Init fetches one
    // again.
    camera = SharedPointer<CCameraCtrl>();
}

// ---------------------------------------------------------------------------
// Drawing

void CLastBoss02::_drawScene(int phase)
{
    // Nothing in the layer has been changed yet, so leaving here needs no undoing.
    if (g_EnvMgr == nullptr || !g_EnvMgr->IsEnableRender(5))
        return;
    HyEnv* env = g_EnvMgr->SetEnv(5);
    if (env == nullptr)
        return;
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    env->SetCurrentMatrix(&m);
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->_setControl(~0x40u, 0x40);
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute()) {
        a->m_fogNear = 100.0f;
        a->m_fogFar = 5000.0f;
        a->m_fogNearAmount = 0.0f;
        a->m_fogFarAmount = 100.0f;
    }
    env->_stackAttribute();
    if (HyAttribute* a = env->GetCurrentAttribute())
        a->m_fogColor = 0xFE000000u;

    for (AckTrunk* t : bossTrunks) {
        if (t == nullptr)
            continue;
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(4);
        HyVuzuraraDraw(t);
    }
    for (int s = 0; s < 2; s++) {
        if (_inGame(s) && climber[s] != nullptr && climber[s]->model != nullptr)
            climber[s]->model->Draw(&climber[s]->pos, &climber[s]->rot, &climber[s]->scale);
    }
    // The play animation in screen space, in the scene's layer.
    if (phase == 8 && owner->phase == MG_LOOP && sprite.visible) {
        KfMatrixNNGL place;
        CsTranslation(&place, 100.0f, 200.0f, 0.0f);
        // Entries 0, 5 and 10 are the diagonal, so the animation is drawn at half size. They are
        // written after CsTranslation has filled the matrix, and the shift to (100, 200) stays as
        // it was.
        place.m[0] = place.m[5] = place.m[10] = 0.5f;
        sprite._DrawProcess(0, &place);
    }
    if (boss != nullptr && boss->model != nullptr) {
        const int scene = pLightMgr != nullptr ? pLightMgr->currentScene : 1;
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(2);
        boss->model->Draw(&boss->pos, &boss->rot, &boss->scale);
        if (pLightMgr != nullptr)
            pLightMgr->SetLightScene(scene);
    }
    const KfRotationNNGL zero = rotation(0, 0, 0);
    const KfVectorNNGL low = KfVectorPoint(0.0f, -100.0f, 0.0f);
    // Only this model is tilted to the slope the climbers move on; the other three are level and
    // placed 100 units down.
    drawModel(stageModel3, KfVectorPoint(0.0f, 0.0f, 10.0f), stageModel3Rot);
    drawModel(stageModel0, low, zero);
    drawModel(stageModel1, low, zero);
    if (stageModel1 != nullptr)
        stageModel1->SetUvOffset(uvScroll, 1.0f);
    drawModel(stageModel2, low, zero);
    if (camera)
        camera->Draw();
}

// Draws just two of the four stage models. SuccessLogic keeps calling _scroll, so the texture goes
// on moving after the climb has ended.
void CLastBoss02::SuccessDraw()
{
    const KfRotationNNGL zero = rotation(0, 0, 0);
    const KfVectorNNGL low = KfVectorPoint(0.0f, -100.0f, 0.0f);
    drawModel(stageModel0, low, zero);
    drawModel(stageModel1, low, zero);
    if (stageModel1 != nullptr)
        stageModel1->SetUvOffset(uvScroll, 1.0f);
}

// Makes this class the one created for phase 2, so it has to run before the last-boss task asks
// for that phase.
void LastBoss02_InstallHooks() { LastBoss_SetPhaseFactory(2, CLastBoss02::Make); }
