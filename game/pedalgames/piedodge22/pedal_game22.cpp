/*
 * Runs the life of one pie-dodging game outside its throw cycle: set-up, the ready and failure
 * shows, the success scene and the release of what it made. PhaseMain picks the work by the base's
 * phase and then copies the camera task's view into camEye and camTarget, which Draw reads.
 * SetupScene loads models and motions, lets Init fill the play's numbers from g_configData and the
 * level tables, and then makes the camera task from the view Init has set. ClearData undoes this
 * and can run repeatedly, since it nulls the pointers it frees.
 */
#include "game/pedalgames/piedodge22/pedal_game22.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/pedalgames/piedodge22/p22_config.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

constexpr int B = PEDALGAME22_BANK;
// Angles are 16-bit turns, so 0x8000 is 180 degrees and 0x4000 is 90.
constexpr int kHalfTurn = 0x8000;

// Bank 138's objects by slot, and whether the slot holds a copy.
constexpr int kSlotObject[P22_OBJ_NUM] = {25, 24, 1, 1, 1, 4, 4, 13};
constexpr int kStage2Object = 14;
constexpr int kShadowObject = 23;
// Indexed by the P22_P1_, P22_P2_ and P22_MOT_ values, so the order must match those enums; for
// example, P22_MOT_ENEMY_LONG is 9 and takes entry 65.
constexpr int kMotionEntry[P22_MOTION_NUM] = {71, 72, 70, 74, 75, 73, 68, 67, 67, 65, 81, 82, 83, 84};

// Failure sounds by frame of the failed phase.
struct TimedSe {
    int frame;
    int id;
    float volume;
};
constexpr TimedSe kFailedSe[] = {
    {35, SoundMgrSeId(24, 34019), 1.0f},
    {165, SoundMgrSeId(24, 34013), 2.0f},
    {170, SoundMgrSeId(13, 20102), 1.0f},
    {175, SoundMgrSeId(13, 20063), 2.0f},
};

// The success scene's five pies.
const float kSuccessPie[P22_SUCCESS_PIES][3] = {
    {12.0f, 15.0f, -40.0f}, {8.0f, 5.0f, -75.0f}, {0.0f, 10.0f, -35.0f}, {-8.0f, 17.0f, -90.0f}, {-12.0f, 15.0f, -40.0f},
};

// Factor for steps counted in frames: clocks and movements multiply by it so that their pace does
// not depend on the frame rate.
float Scale()
{
    return FrameRateMgr_GetScale();
}

float C(int word)
{
    return g_configData[word];
}

KfRotationNNGL Rot(int x, int y, int z)
{
    KfRotationNNGL r;
    r.Set(x, y, z);
    r.reserved = 0;
    return r;
}

}  // namespace

// Slots 2, 3 and 4 come from the same bank object, and so do 5 and 6. A copy gives a slot its own
// motion and frame; ClearData uses this same test to decide which models to destroy.
bool P22_ObjOwnsModel(int slot)
{
    return slot == 1 || slot == 3 || slot == 4 || slot == 6;
}

// The pointers must start null because Init deletes the agents' trunks and packages before loading
// new ones, and ClearData deletes whatever it finds.
CPedalGame22::CPedalGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), camMgr(nullptr), camera(nullptr), motions{},
      throwStart(0.0f), throwType(-1.0f), throwLane(0), laneCount(1), pieSpeed{}, pieHit{}, pieCredited{},
      piesInFlight(0), trailStep{}, trailCount{}, itemSpeed{}, successStep(0), spriteActive{}, jumpSeDone(0),
      landSeDone(0), flightSePending(0), readyDone(0), nextThrowIndex(0), throwIndex(0), retargetDone(0),
      spreadPercent(0.0f), flightFrames{}, throwTimer(0.0f), flightTime(0.0f), throwState(P22_THROW_WAIT),
      slowRate(1.0f), norm(1.0f), successCount(0), playPhase(0), phaseNeed1(4), phaseNeed2(10),
      stageModel2(nullptr), shadowModels{}, failedFrames(0), delayedSeFrames(0), savedLayerCamera(nullptr)
{
    camEye.Init();
    camTarget.Init();
    // The list holds pointers to the first elements of the two member arrays, so kind[a] writes
    // the members themselves, not copies.
    for (SAgentMoveAcro* kind : {vanishFx, appearFx})
        for (int a = 0; a < P22_AGENT_NUM; a++) {
            kind[a].package = nullptr;
            kind[a].trunk = nullptr;
            kind[a].position.Init();
        }
    for (int i = 0; i < 2; i++) {
        spriteCrops[i] = nullptr;
        spriteScenes[i] = nullptr;
        piePrevPos[i].Init();
        pieDir[i].Init();
        KfUnitMatrix(&handMatrix[i]);
        players[i] = {};
    }
    for (S_P22_OBJ& o : objs)
        o = {};
}

CPedalGame22::~CPedalGame22()
{
    ClearData();
}

// Modes 0 and 1 are one player alone, as player 0 or player 1; mode 2 is both.
bool CPedalGame22::Plays(int i) const
{
    return playerMode == 2 || playerMode == i;
}

// Does nothing when the slot has no model. An index outside the motion table sets a null motion
// instead of reading past the table.
void CPedalGame22::PlayMotion(int slot, int index, float frame)
{
    HyObject3D* m = objs[slot].model;
    if (!m)
        return;
    m->SetMotion(index >= 0 && index < P22_MOTION_NUM ? motions[index] : nullptr);
    m->SetFrameMotion(frame);
}

bool CPedalGame22::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        SetupScene();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        _ReadyFrame();
        break;
    case MG_LOOP:
        if (PedalEffectAlive(P22_FX_READY))
            PedalKillEffect(P22_FX_READY);
        MainLoop();
        break;
    case MG_SUCCESS:
    case MG_RESULT:
        SuccessLoop();
        break;
    case MG_FAILED:
        _FailedFrame();
        break;
    case MG_CLEAR:
        ClearData();
        for (int i = 0; i < 2; i++) {
            spriteCrops[i] = nullptr;
            spriteScenes[i] = nullptr;
        }
        for (SAgentMoveAcro* kind : {vanishFx, appearFx})
            for (int a = 0; a < P22_AGENT_NUM; a++)
                kind[a].package = nullptr, kind[a].trunk = nullptr;
        for (S_P22_OBJ& o : objs)
            o.model = nullptr;
        break;
    default:
        break;
    }
    if (phase == MG_LOOP || phase == MG_SUCCESS || phase == MG_FAILED || phase == MG_CLOSE)
        _StagePlay();
    // The camera task runs after its parent in a frame, so this takes the view it left in the
    // previous one. Once ClearData has forgotten the task, the last view stays.
    if (camMgr) {
        camEye = camMgr->eye;
        camTarget = camMgr->target;
    }
    return true;
}

// Play 27012 always shows its first frame: it is made anew every frame.
void CPedalGame22::_StagePlay()
{
    PedalKillEffect(P22_FX_STAGE);
    PedalCreateEffect(P22_FX_STAGE, B, 3, 22, 5, 0.0f, 0.0f, 0.0f);
}

namespace {

// Layer 5's attribute, copied first so that what is queued keeps its own.
HyAttribute* changingMain()
{
    HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    if (!env)
        return nullptr;
    env->_stackAttribute();
    return env->GetCurrentAttribute();
}

// The first argument is the mask of control bits to keep and the second the bits to add; ClearData
// passes the inverse pair to turn fog off.
void fogOn()
{
    if (HyAttribute* a = changingMain())
        a->_setControl(0xFFFFFFFFu, HY_ATTR_FOG);
}

}  // namespace

void CPedalGame22::_ReadyFrame()
{
    // Repeated in each ready frame, so the play phase begins with half of C(48) on the timer
    // instead of the 0 left by SetupScene.
    throwTimer = C(48) * 0.5f;
    // The rest happens once per play; Init clears the flag for the next one.
    if (readyDone)
        return;
    readyDone = 1;
    init_target_value(static_cast<int>(norm));
    fogOn();
    PedalCreateEffect(P22_FX_READY, B, 18, 37, 5, 0.0f, 0.0f, 0.0f);
}

void CPedalGame22::_FailedFrame()
{
    const int before = failedFrames;
    failedFrames = PedalAdvance(failedFrames, Scale());
    // A sound starts when the clock passes its frame, not when it equals it. A step from 34 to 36
    // still starts the sound of frame 35, and the next step cannot start it again because before
    // is then 36.
    for (const TimedSe& t : kFailedSe)
        if (before < t.frame && failedFrames >= t.frame)
            PedalSeStart(-1, t.id, t.volume);
}

// Restarts the clock that _FailedFrame reads and hides slots 0 to 6. Slot 7, the stage, is left
// alone.
void CPedalGame22::FailedInit()
{
    PedalCreateEffect(P22_FX_FAILED, B, 13, 32, 5, 0.0f, 0.0f, 0.0f);
    failedFrames = 0;
    for (int s = 0; s <= 6; s++)
        objs[s].visible = 0;
}

// The order matters: models and motions come before PlayMotion, and Init comes before the camera
// task, which copies the view that Init sets.
void CPedalGame22::SetupScene()
{
    // A second set-up without a clean-up first lets go of the first one's.
    if (camMgr) {
        // Kill must come first, because ClearData only nulls camMgr and the old task would go on
        // running in the tree.
        camMgr->Kill();
        ClearData();
    }
    for (int s = 0; s < P22_OBJ_NUM; s++) {
        S_P22_OBJ& o = objs[s];
        o.slot = s;
        o.animate = 0;
        o.loop = 0;
        o.model = P22_ObjOwnsModel(s) ? PedalDuplicateObject3D(B, kSlotObject[s]) : PedalGetObject3D(B, kSlotObject[s]);
    }
    stageModel2 = PedalGetObject3D(B, kStage2Object);
    // The five entries name the same bank object; it is simply drawn at five places.
    for (HyObject3D*& m : shadowModels)
        m = PedalGetObject3D(B, kShadowObject);
    for (int i = 0; i < P22_MOTION_NUM; i++)
        motions[i] = DataMgr_GetMotion(B, kMotionEntry[i]);

    PlayMotion(0, P22_P1_STAND, 1.0f);
    PlayMotion(1, P22_P2_STAND, 1.0f);
    for (int s = 2; s <= 4; s++)
        PlayMotion(s, P22_MOT_ENEMY_STAND, 1.0f);
    // Players and enemies have their motions advanced; pies and stage keep animate at 0 and are
    // skipped by that step.
    for (int s = 0; s <= 4; s++)
        objs[s].animate = 1;

    // Player 1's sprite from crops 3 (texture list 5) and scene 1, player
    // 2's from crops 2 (texture list 4) and scene 0.
    const int crops[2][2] = {{3, 5}, {2, 4}};
    const int scenes[2] = {1, 0};
    for (int i = 0; i < 2; i++) {
        spriteCrops[i] = CsNewCrops(PEDALGAME22_UI_BANK, crops[i][0], crops[i][1]);
        spriteScenes[i] = CsNewScene(PEDALGAME22_UI_BANK, scenes[i]);
        // A sprite is initialised only when both its crops and its scene were made.
        if (spriteCrops[i] && spriteScenes[i]) {
            sprites[i].Initialize(spriteCrops[i], spriteScenes[i], 1, 1.0f, CS_DEFAULT_PRIORITY);
            sprites[i].SetAnimBankNo(0);
            sprites[i].SetFrame(0.0f);
            sprites[i].SetLoop(0);
        }
    }

    HyEnv* main = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    camera = main ? main->m_camera : nullptr;
    if (camera)
        camera->SetUpVector(0.0f, 1.0f, 0.0f);
    if (g_EnvMgr)
        g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    if (HyAttribute* a = changingMain()) {
        a->_setControl(0xFFFFFFFFu, HY_ATTR_FOG);
        a->m_fogNear = 100.0f;
        a->m_fogFar = 300.0f;
        a->m_fogNearAmount = 0.0f;
        a->m_fogFarAmount = 50.0f;
        // Packs to 0x7FB27F, one byte for each colour part.
        a->m_fogColor = 127u << 16 | 178u << 8 | 127u;
    }
    PedalSetParallelLight(0, 0, 1.0f, 1.0f, 1.0f, 30.0f, 30.0f, 20.0f);
    if (pLightMgr) {
        KfVectorNNGL at = KfVectorPoint(0.0f, 5.0f, -35.0f);
        pLightMgr->SetPointLight(0, 1, 1.0f, 1.0f, 1.0f, &at, 1.0f, 50.0f, 1, 0.0f);
    }

    Init();

    camMgr = new CP22CamMgr(this);
    // PhaseMain copies eye and target back in this same call, so without these lines the task's
    // initial zeros would replace the view from Init. Home and both table views start equal to it
    // too.
    camMgr->eye = camMgr->homeEye = camMgr->viewAEye = camMgr->viewBEye = camEye;
    camMgr->target = camMgr->homeTarget = camMgr->viewATarget = camMgr->viewBTarget = camTarget;

    throwState = P22_THROW_WAIT;
    throwTimer = 0.0f;
    gaugeSteps = static_cast<int32_t>(norm);
}

// Can run again without a clean-up: the effect agents are released before they are reloaded, and
// the lent camera is saved only once.
void CPedalGame22::Init()
{
    // Must come before the level's values are written below, since it restores all the words,
    // including 40 to 47.
    ConfigRead();
    InitCombo();
    // Keeps the table index in range: level -1 plays as 0 and level 20 as 15.
    const int L = level < 0 ? 0 : level >= P22_LEVELS ? P22_LEVELS - 1 : level;
    // Grows by 2 per level, from 0 at level 0 to 30 at level 15.
    spreadPercent = 2.0f * static_cast<float>(L);
    // Words 40 to 47 become the level's flight frames for throw kinds 0 to 7. The pie set-up
    // further down reads C(41), so it gets the level's value and not the default.
    for (int k = 0; k < P22_THROW_KINDS; k++)
        g_configData[40 + k] = static_cast<float>(s_EnemyPieSpdTbl[L][k]);
    const bool both = playerMode == 2;
    norm = static_cast<float>(both ? s_BothNormTbl[L] : s_NormTbl[L]);
    // With two players, the success counts needed for play phases 1 and 2 rise from 3 and 9 to 5
    // and 12.
    phaseNeed1 = both ? 5 : 3;
    phaseNeed2 = both ? 12 : 9;

    slowRate = 1.0f;
    throwState = P22_THROW_WAIT;
    throwTimer = flightTime = 0.0f;
    flightFrames[0] = flightFrames[1] = 0.0f;
    throwLane = successCount = playPhase = nextThrowIndex = throwIndex = retargetDone = successStep = 0;
    spriteActive[0] = spriteActive[1] = 0;
    jumpSeDone = landSeDone = flightSePending = readyDone = 0;
    piesInFlight = 0;
    laneCount = 1;
    trailStep[0] = trailStep[1] = trailCount[0] = trailCount[1] = 0;

    camEye = KfVectorPoint(C(0), C(1), C(2));
    camTarget = KfVectorPoint(C(3), C(4), C(5));

    const float s = C(12);
    for (int i = 0; i < 2; i++) {
        S_P22_Player& p = players[i];
        p.index = i;
        p.objSlot = i;
        // Mirrors the two players about x = 0: if C(9) were 6, player 0 would stand at 6 and
        // player 1 at 6 - 12 = -6.
        p.position = KfVectorPoint(C(9) - 2.0f * C(9) * static_cast<float>(i), 0.0f, C(10));
        S_P22_OBJ& o = objs[i];
        o.visible = Plays(i) ? 1 : 0;
        // The hit heights scale with C(12), the scale Draw gives the players, so they stay on the
        // drawn bodies. At scale 1 they are 20.6 and 12.5, and the first player's point also lies
        // 2 units lower in z.
        if (i == 0) {
            p.hitHeight = 20.6f * s;
            p.hitPoint = KfVectorPoint(p.position.x, p.hitHeight, p.position.z - 2.0f * s);
        } else {
            p.hitHeight = 12.5f * s;
            p.hitPoint = KfVectorPoint(p.position.x, p.hitHeight, p.position.z);
        }
        o.position = p.position;
        // A half turn, so the players face the opposite way to the enemies, whose rotation is 0.
        o.rotation = Rot(0, kHalfTurn, 0);
        o.loop = 1;
        p.ready = 1;
        p.readyDelay = 0.0f;
        p.dodging = 0;
        p.dodgeRemaining = 0.0f;
        p.armed = 1;
        p.rearmCooldown = 0.0f;
        // 0 in both records: player 2's first dodge or hit sets its own.
        p.state = 0;
        p.hitTimer = 0;
        p.judged = 0;
    }

    const KfVectorNNGL enemy = KfVectorPoint(C(13), 0.0f, C(14));
    objs[2].position = enemy;
    objs[2].rotation = Rot(0, 0, 0);
    objs[2].visible = 1;
    // The side enemies stand 20 units left and right of the main one and start hidden.
    for (int k = 0; k < 2; k++) {
        S_P22_OBJ& side = objs[3 + k];
        side.position = KfVectorPoint(C(13) + (k == 0 ? -20.0f : 20.0f), 0.0f, C(14));
        side.rotation = Rot(0, 0, 0);
        side.visible = 0;
    }
    for (int j = 0; j < 2; j++) {
        S_P22_OBJ& pie = objs[5 + j];
        pie.position = enemy;
        pie.rotation = Rot(0, 0, 0);
        pie.visible = 0;
        piePrevPos[j] = enemy;
        pieDir[j] = KfVectorDirection(0.0f, 0.0f, 0.0f);
        pieSpeed[j] = C(41);
        pieHit[j] = pieCredited[j] = 0;
    }
    objs[7].visible = 1;
    objs[7].position = KfVectorPoint(0.0f, 0.0f, 0.0f);
    objs[7].rotation = Rot(0, 0, 0);

    for (int a = 0; a < P22_AGENT_NUM; a++) {
        for (SAgentMoveAcro* agent : {&vanishFx[a], &appearFx[a]}) {
            // The trunk was started from the package, so it has to go first. The package pointer
            // is not nulled here because the load below overwrites it.
            delete agent->trunk;
            agent->trunk = nullptr;
            delete agent->package;
            agent->position = KfVectorPoint(0.0f, 0.0f, 0.0f);
        }
        vanishFx[a].package = AvpVizovezo_LoadFromBank(B, 9, 28, 0);
        appearFx[a].package = AvpVizovezo_LoadFromBank(B, 8, 27, 0);
    }

    HyEnv* main = g_EnvMgr ? g_EnvMgr->GetEnv(ENV_LAYER_MAIN) : nullptr;
    HyEnv* front = g_EnvMgr ? g_EnvMgr->GetEnv(15) : nullptr;
    if (main && front) {
        // Saved only the first time. On a second Init layer 15 already holds layer 5's camera, and
        // saving that would lose its own for good.
        if (!savedLayerCamera)
            savedLayerCamera = front->m_camera;
        front->m_camera = main->m_camera;
    }
    slowRate = 1.0f;
    delayedSeFrames = 0;
}

// Step 0 sets the scene, step 1 plays it and step 2 reports the end with 1. Init sets the step
// back to 0.
int CPedalGame22::SuccessLoop()
{
    const float scale = Scale();
    switch (successStep) {
    case 0:
        // The throw cycle's flight clock serves as the scene's clock from here on.
        flightTime = 0.0f;
        PlayMotion(0, P22_P1_DODGE, 0.0f);
        PlayMotion(1, P22_P2_DODGE, 0.0f);
        for (int i = 0; i < 2; i++) {
            players[i].position = KfVectorPoint(C(9) - 2.0f * C(9) * static_cast<float>(i), 0.0f, C(10));
            S_P22_OBJ& o = objs[i];
            // Both players are shown, even when only one took part.
            o.visible = 1;
            o.position = players[i].position;
            o.rotation = Rot(0, kHalfTurn, 0);
            if (o.model)
                o.model->SetFrameMotion(20.0f);
            o.loop = 0;
        }
        for (int s = 2; s <= 4; s++) {
            PlayMotion(s, P22_MOT_ENEMY_LONG, 50.0f);
            objs[s].loop = 0;
        }
        // Slot 5 stands for all five scene pies: Draw checks its visible flag and draws its model
        // at each itemPos. Slot 6 is not needed.
        objs[5].visible = 1;
        objs[6].visible = 0;
        for (int k = 0; k < P22_SUCCESS_PIES; k++) {
            itemPos[k] = KfVectorPoint(kSuccessPie[k][0], kSuccessPie[k][1], kSuccessPie[k][2]);
            itemDir[k] = KfVectorDirection(0.0f, 0.0f, 1.0f);
            itemSpeed[k] = 0.75f;
            itemRot[k] = Rot(0x4000, 0, 0);
        }
        if (camMgr)
            camMgr->SetMoveType(P22_CAM_ORBIT);
        // Slows the motions to a twentieth, while the pies and the clock keep full speed. At scale
        // 1, the first 180 frames move a motion on by only about 9.
        slowRate = 0.05f;
        successStep = 1;
        return 0;
    case 1:
        flightTime += scale;
        for (int k = 0; k < P22_SUCCESS_PIES; k++)
            itemPos[k] += itemDir[k] * (itemSpeed[k] * scale);
        for (int s = 0; s < P22_OBJ_NUM; s++) {
            S_P22_OBJ& o = objs[s];
            if (!o.animate || !o.model)
                continue;
            const float frame = o.model->GetDrawState().frame + scale * slowRate;
            // A motion ends one frame before its maximum: with a maximum of 40, a next frame of 39
            // or more counts as the end.
            if (frame < o.model->GetFrameMotionMax() - 1.0f) {
                o.model->SetFrameMotion(frame);
                continue;
            }
            // At the end, a looping motion starts over, a player goes from the dodge to a looping
            // stand, and the main enemy goes to its stand. The side enemies repeat the motion they
            // have.
            if (o.loop) {
                o.model->SetFrameMotion(0.0f);
            } else if (s <= 1) {
                players[s].state = s == 0 ? P22_P1_STAND : P22_P2_STAND;
                PlayMotion(s, players[s].state, 0.0f);
                o.loop = 1;
            } else if (s == 2) {
                PlayMotion(s, P22_MOT_ENEMY_STAND, 0.0f);
                o.loop = 0;
            } else {
                o.model->SetFrameMotion(0.0f);
            }
        }
        if (flightTime > 180.0f)
            slowRate = 1.0f;
        // Waits for the camera's orbit to return to idle as well as for the clock; without a
        // camera task, the clock alone decides.
        if (flightTime > 240.0f && (!camMgr || camMgr->moveType == P22_CAM_IDLE))
            successStep = 2;
        return 0;
    default:
        return 1;
    }
}

namespace {

// Takes the pointer by reference, so the member itself becomes null and a second call deletes
// nothing.
template <typename T>
void deleteAndForget(T*& p)
{
    delete p;
    p = nullptr;
}

}  // namespace

// Called by the clean-up phase, by a repeated set-up and by the destructor, so it has to work on a
// game that is already cleared.
void CPedalGame22::ClearData()
{
    for (int i = 0; i < 2; i++) {
        deleteAndForget(spriteCrops[i]);
        deleteAndForget(spriteScenes[i]);
    }
    // Each trunk goes before the package it was started from.
    for (int a = 0; a < P22_AGENT_NUM; a++)
        for (SAgentMoveAcro* agent : {&vanishFx[a], &appearFx[a]}) {
            deleteAndForget(agent->trunk);
            deleteAndForget(agent->package);
        }
    for (int slot = 0; slot < P22_OBJ_NUM; slot++)
        if (P22_ObjOwnsModel(slot))
            PedalDestroyObject(objs[slot].model);
    // The bank's own models are only forgotten.
    for (S_P22_OBJ& o : objs)
        o.model = nullptr;
    for (int id = P22_EFFECT_ID_FIRST; id <= P22_EFFECT_ID_LAST; id++)
        PedalKillEffect(id);

    HyEnv* main = g_EnvMgr ? g_EnvMgr->SetEnv(ENV_LAYER_MAIN) : nullptr;
    if (main && main->m_camera)
        main->m_camera->SetNNFovy(P22_CLEAR_FOVY);
    // The task belongs to the task tree, so it is forgotten here and not deleted.
    camMgr = nullptr;
    if (main) {
        // A copy of the current attribute, so that draws already queued keep
        // their fog.
        main->_stackAttribute();
        if (HyAttribute* a = main->GetCurrentAttribute())
            a->_setControl(~uint32_t(HY_ATTR_FOG), 0);
    }
    // Layer 15 gets its own camera back only when the play lent it layer
    // 5's and saved it; otherwise it is left as it is.
    if (savedLayerCamera) {
        // The saved pointer is nulled afterwards, so a later run leaves layer 15 alone.
        if (HyEnv* front = g_EnvMgr ? g_EnvMgr->GetEnv(15) : nullptr)
            front->m_camera = savedLayerCamera;
        savedLayerCamera = nullptr;
    }
}

namespace {

CMiniGame* newPedalGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame22(parent, gameNo, playerMode, level);
}

}  // namespace

// Has to run before mini game 25 is started, since it supplies the factory that makes the task.
void PedalGame22_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME22_GAME_NO, newPedalGame22);
}
