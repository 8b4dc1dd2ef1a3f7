/*
 * Runs a pedal mini-game in which one or two players stamp on spiders, from setup to the success
 * or failure ending. PhaseMain does the work of a frame: _phase3 builds the round, _readyFrame
 * plays the opening, and three stages follow, the first two each clearing their own flag, setting
 * the next one and calling ChangePhase. The stages share the figure's motion frame, the camera
 * control and the gauges. An effect is a pair: its package lasts for the round, while its trunk is
 * replaced at every start. Managers, objects and bank entries may be absent, so their users test
 * the pointers.
 */
#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/pedalgames/spider03/pedal_game03_local.h"

#include <algorithm>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/stage/trunk.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "graphics/kf_varn/kf_matrix.h"

// One row per level. _phase3 reads the row of the level being played; Init only borrows the stage
// goal of row 0 as a first value.
const PedalGame03Level pedalgame03_level_table[16] = {
    {30.0f, 230, 15}, {35.0f, 220, 20}, {35.0f, 215, 20}, {35.0f, 210, 20}, {40.0f, 205, 25}, {40.0f, 200, 25},
    {40.0f, 195, 25}, {45.0f, 190, 25}, {50.0f, 185, 25}, {55.0f, 180, 30}, {60.0f, 170, 30}, {65.0f, 160, 30},
    {70.0f, 150, 30}, {75.0f, 140, 40}, {80.0f, 130, 40}, {85.0f, 120, 40},
};

namespace {

constexpr int B = PEDALGAME03_BANK;
constexpr float kStage3Speed = 0.2f;

// Bank entries (effect, resources) of the packages, in the order they are
// made: stamp and needle hit of player 1, of player 2, the golden burst.
constexpr int kStampEntry[2][2] = {{2, 22}, {5, 25}};
constexpr int kNeedleEntry[2][2] = {{4, 24}, {7, 27}};
constexpr int kGoldenEntry[2] = {0, 20};
constexpr int kMarkerEntry[2][2] = {{8, 28}, {9, 29}};
constexpr int kSuccessEntry[2] = {12, 32};
constexpr int kBaseObject = 8;
constexpr int kFigureObject = 4;
constexpr int kScrollObject = 2;
constexpr int kMotionIdle = 237;
constexpr int kMotionSuccess = 238;
// This motion runs once when stage 3 begins; _stage3 then goes back to the idle motion and loops
// it.
constexpr int kMotionStage3 = 239;
// The end of this motion is what lets CameraDescentStep begin, in the ready phase or in stage 1.
constexpr int kCameraOpening = 40;
constexpr int kCameraSuccess = 41;

}  // namespace

namespace pg03 {

float Scale()
{
    return FrameRateMgr_GetScale();
}

void DeleteTrunk(AckTrunk*& trunk)
{
    // A CTrunk goes back to the scene kit's heap through its own delete.
    delete trunk;
    // Cleared so that a second call, or StepTrunk, finds no trunk instead of a freed one.
    trunk = nullptr;
}

void DeletePair(PedalGame03Effect& e)
{
    // The trunk goes before the package, because it was started on the data instance and the two
    // servers that the package handed out.
    DeleteTrunk(e.trunk);
    delete e.package;
    e.package = nullptr;
}

void StartPairAt(PedalGame03Effect& e, float x, float z, bool turned)
{
    // The old trunk is dropped before the package is tested, so a pair never holds more than one
    // trunk, and a start without a loaded package leaves it with none.
    DeleteTrunk(e.trunk);
    if (!e.package || !e.package->IsLoaded())
        return;
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfVectorNNGL t = KfVectorPoint(x, 0.0f, z);
    KfSetMatrixTranslation(&m, &t);
    if (turned)
        KfRotateMatrixY(&m, &m, 0x8000);
    CTrunk* trunk = new CTrunk(1.0f);
    AcrSetTrunkMatrix(trunk, &m);
    trunk->Start(e.package->GetDataInst(), 0, nullptr, e.package->GetMomServer(), e.package->GetLightServer());
    e.trunk = trunk;
}

void* BankItem(int index, int kind)
{
    // An index outside the bank gives null, so callers can treat a missing entry and one of the
    // wrong kind alike. The result is untyped: the kind asked for must match the type the caller
    // casts it to.
    if (index < 0 || CDataManager::GetDataNum(B) <= index)
        return nullptr;
    return DataMgr_GetDataOfKind(B, index, kind);
}

void StepTrunk(AckTrunk* trunk, float s)
{
    if (!trunk)
        return;
    trunk->ServerExec(s);
    trunk->ServerPostExec();
}

}  // namespace pg03

using namespace pg03;

KfVectorNNGL CPedalGame03::Centre()
{
    return KfVectorPoint(5.0f, 0.0f, 6.0f);
}

// The pointers and effect pairs must be null before the body runs, because Init hands the object
// pointers to PedalDestroyObject before it sets them, and DeletePair later deletes whatever a pair
// holds.
CPedalGame03::CPedalGame03(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), orbitRadius(7.0f), widenRadius(7.0f),
      goldenModelFrame(0), demoModelFrame(0), cameraSettled(0), figureMotionSwitch(1), figureMotionLoop(0),
      goldenOrder{}, baseObject(nullptr), scrollObject(nullptr), scrollUV{1.0f, 1.0f}, figureObject(nullptr),
      figureMotion(nullptr), figureFrame(0.0f), targetValue(100.0f), stage3Speed(kStage3Speed), startPending(1),
      slotSoundPending(1), soundSlot(-1), foot{}, footCentre{}, cameraHeight(0.0f), cameraDepth(0.0f),
      lookHeight(0.0f), lookDepth(0.0f), stage3Timer(0), lightRed(1.0f), lightDrift(0.0f), orbitAngleA(0),
      orbitAngleB(65536), stampEffect{}, needleEffect{}, goldenEffect{}, stage1Active(1), stage2Active(0),
      stage3Active(0), stage2Goal(0), pathWidened(0), managerTuned(0), goldenEffectStarted(0)
{
    // The game's own slot; its flag is given back on destruction, and the
    // sound in it is stopped only at success.
    soundSlot = PedalTakeSeSlot();
    Init();
}

CPedalGame03::~CPedalGame03()
{
    // Clear also runs in the MG_CLEAR phase, so it may come here a second time. That works because
    // it leaves null or empty pointers behind.
    Clear();
    if (pSoundMgr && soundSlot >= 0 && soundSlot < 16)
        pSoundMgr->ReleaseSeSlot(soundSlot);
    soundSlot = -1;
}

// playerMode 0 is player 1 alone, 1 is player 2 alone and 2 is both. p is the player index, 0 or
// 1; any other value counts as absent.
int CPedalGame03::IsPresent(int p) const
{
    if (p == 0)
        return playerMode != 1;
    if (p == 1)
        return playerMode != 0;
    return 0;
}

// Runs from the constructor and again at the start of each _phase3. It leaves the effect pairs,
// the managers and the sound slot as they are, so _phase3 replaces the first two itself.
void CPedalGame03::Init()
{
    PedalRequest30Fps();
    const bool two = playerMode == 2;
    orbitRadius = two ? 3.0f : 7.0f;
    widenRadius = orbitRadius;
    goldenModelFrame = 0;
    demoModelFrame = 0;
    cameraSettled = 0;
    figureMotionSwitch = 1;
    figureMotionLoop = 0;
    // The zeros are needed by the draw below: numbers left from an earlier Init would count as
    // already drawn, and the loop could spin without finding a free one.
    for (int8_t& o : goldenOrder)
        o = 0;
    for (int k = 0; k < 6; k++) {
        int v;
        do {
            // Draws again until the number is not yet in the array, so the six places hold six
            // different numbers.
            v = static_cast<int>(KfRandomI(6)) + 1;
        } while (std::find(std::begin(goldenOrder), std::end(goldenOrder), v) != std::end(goldenOrder));
        goldenOrder[k] = static_cast<int8_t>(v);
    }
    // The copies go back to the object manager rather than being forgotten,
    // so that an Init with objects still held leaks nothing.
    PedalDestroyObject(baseObject);
    PedalDestroyObject(scrollObject);
    PedalDestroyObject(figureObject);
    scrollUV[0] = scrollUV[1] = 1.0f;
    figureMotion = nullptr;
    figureFrame = 0.0f;
    // A first value only, like the orbit period of 180 further down; _phase3 overwrites both from
    // the level table.
    targetValue = two ? 170.0f : 100.0f;
    stage3Speed = kStage3Speed;
    startPending = 1;
    slotSoundPending = 1;
    // The two areas lie mirrored about x = 5, the x of Centre: their middles are at -8.5 and 18.5,
    // each 13.5 away.
    static const Rect kArea[2] = {{-11.0f, -6.0f, 1.0f, 9.0f}, {16.0f, 21.0f, 1.0f, 9.0f}};
    for (int p = 0; p < 2; p++) {
        FootControl& f = foot[p];
        f.stampDelay = 2;
        f.stampTimer = -1;
        f.area = kArea[p];
        f.orbitCounter = 0;
        f.orbitPeriod = 180;
        f.stunned = 0;
        f.stunTimer = 0;
        f.stunDuration = 60;
        footCentre[p][0] = footCentre[p][1] = 0.0f;
    }
    cameraHeight = 50.446419f;
    cameraDepth = 20.137295f;
    lookHeight = 0.0f;
    lookDepth = 5.0f;
    stage3Timer = 0;
    lightRed = 1.0f;
    lightDrift = 0.0f;
    orbitAngleA = 0;
    orbitAngleB = 65536;
    stage1Active = 1;
    stage2Active = 0;
    stage3Active = 0;
    stage2Goal = pedalgame03_level_table[0].stage2Goal;
    pathWidened = 0;
    managerTuned = 0;
    goldenEffectStarted = 0;
    for (SharedPointer<CSpider>& s : goldenSpiders)
        s = SharedPointer<CSpider>();
    for (SharedPointer<CSpider>& s : demoSpiders)
        s = SharedPointer<CSpider>();
}

void CPedalGame03::Clear()
{
    PedalRestoreFrameRate();
    spiderManager = SharedPointer<CSpiderManager>();
    pathManager = SharedPointer<CPathManager>();
    cameraCtrl = SharedPointer<CCameraCtrl>();
    PedalDestroyObject(baseObject);
    PedalDestroyObject(figureObject);
    PedalDestroyObject(scrollObject);
    figureMotion = nullptr;
    for (int id = PEDALGAME03_EFFECT_FIRST; id <= PEDALGAME03_EFFECT_LAST; id++)
        if (PedalEffectAlive(id))
            PedalKillEffect(id);
    PedalKillAllEffects();
    // The packages go only after the running effects have been killed, and the pairs end up null,
    // so that a repeated Clear deletes nothing twice.
    for (int p = 0; p < 2; p++) {
        DeletePair(stampEffect[p]);
        DeletePair(needleEffect[p]);
    }
    DeletePair(goldenEffect);
    for (SharedPointer<CSpider>& s : goldenSpiders)
        s = SharedPointer<CSpider>();
    for (SharedPointer<CSpider>& s : demoSpiders)
        s = SharedPointer<CSpider>();
}

void CPedalGame03::ChangePhaseInit() {}

// ---------------------------------------------------------------------------
// Phases.

bool CPedalGame03::PhaseMain()
{
    switch (phase) {
    case MG_INIT:
        _phase3();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        _readyFrame();
        break;
    case MG_LOOP:
        // The stages run in sub-phases 0, 2 and 4; in any other one only the texture scrolls. The
        // active flag is a second lock: a stage that has ended does not run again even if the
        // sub-phase still shows its number.
        if (subPhase == 0) {
            if (stage1Active)
                _stage1();
        } else if (subPhase == 2) {
            if (stage2Active)
                _stage2();
        } else if (subPhase == 4) {
            if (stage3Active)
                _stage3();
        }
        RotateUV(0.0f, 0.002f);
        break;
    case MG_SUCCESS:
    case MG_RESULT:
    case MG_CLOSE:
        _endFrame(1.0f, false);
        break;
    case MG_FAILED:
        _endFrame(4.0f, true);
        break;
    case MG_CLEAR:
        Clear();
        break;
    default:
        break;
    }
    return true;
}

void CPedalGame03::_phase3()
{
    // Init has to come first, since it empties the golden and demonstration spiders made below and
    // sets defaults that the level row then replaces.
    Init();
    InitCombo();
    if (HyEnv* env = g_EnvMgr ? g_EnvMgr->SetEnv(5) : nullptr) {
        env->_stackAttribute();
        if (HyAttribute* a = env->GetCurrentAttribute())
            a->m_depthWriteOff[0] = a->m_depthWriteOff[1] = a->m_depthWriteOff[2] = 0;
    }
    const KfVectorNNGL centre = Centre();
    Init_RadiusGoldenSpider(centre);
    if (playerMode == 2)
        Init_DemonstrateSpider_2player(centre);
    else
        Init_DemonstrateSpider(centre);

    // A missing entry leaves the pair without a package: its stamps then
    // start no trunk, and the play goes on.
    PedalGame03Effect* pairs[5] = {&stampEffect[0], &needleEffect[0], &stampEffect[1], &needleEffect[1],
                                   &goldenEffect};
    // Runs parallel to pairs: entry i here belongs to pair i there, so a change of order must be
    // made in both arrays.
    const int* entries[5] = {kStampEntry[0], kNeedleEntry[0], kStampEntry[1], kNeedleEntry[1], kGoldenEntry};
    for (int i = 0; i < 5; i++) {
        // Init does not touch the pairs, so a package left from an earlier round is freed here
        // before the pointer is overwritten.
        DeletePair(*pairs[i]);
        // Only effect data and its resources make a package: an entry of
        // another kind would build a package that cannot play, so it is
        // left out (and reported by the data manager, both items asked).
        const bool data = BankItem(entries[i][0], DATA_KIND_ABDA) != nullptr;
        const bool resources = BankItem(entries[i][1], DATA_KIND_ABRS) != nullptr;
        if (data && resources)
            pairs[i]->package = AvpVizovezo_LoadFromBank(B, entries[i][0], entries[i][1], 0);
    }

    PedalDestroyObject(baseObject);
    PedalDestroyObject(figureObject);
    PedalDestroyObject(scrollObject);
    baseObject = PedalDuplicateObject3D(B, kBaseObject);
    figureObject = PedalDuplicateObject3D(B, kFigureObject);
    scrollObject = PedalDuplicateObject3D(B, kScrollObject);
    // Needs figureObject from just above; without it the motion would be stored but never handed
    // to the model.
    _setFigureMotion(kMotionIdle);

    cameraCtrl = ObjectFactory::GetObject<CCameraCtrl>();
    if (CCameraCtrl* c = cameraCtrl.Get()) {
        // Mode 0 is set before _playCameraMotion at the end of this method, which rewinds and
        // starts a motion only when the mode is not already 4.
        c->mode = 0;
        c->nextMode = 0;
        c->InitShake();
        c->restPos = KfVectorPoint(5.0f, 50.0f, 20.0f);
        c->target = KfVectorPoint(5.0f, 0.0f, 5.0f);
        c->up = KfVectorPoint(0.0f, 0.0f, -1.0f);
        // An up axis is a direction, so w is 0 and a translation in a matrix does not move it.
        c->up.w = 0.0f;
        c->fovy = 8191;
        c->motion = nullptr;
        c->counter = 0;
        c->delay = 0.0f;
        c->hold = 0;
        c->finished = 0;
    }

    pathManager = ObjectFactory::GetObject<CPathManager>();
    spiderManager = ObjectFactory::GetObject<CSpiderManager>();
    // The spider manager gets its path manager before any path or spider is created.
    if (spiderManager)
        spiderManager->LinkToPathMgr(pathManager);
    if (pathManager)
        pathManager->CreatePath(playerMode);

    // A level outside the table plays as level 0, so that the feet, the
    // stage goal and the first schedule are always set.
    const int lv = level >= 0 && level < 16 ? level : 0;
    const PedalGame03Level& row = pedalgame03_level_table[lv];
    targetValue = row.targetValue;
    foot[0].orbitPeriod = foot[1].orbitPeriod = row.orbitPeriod;
    stage2Goal = row.stage2Goal;
    stage3Speed = kStage3Speed;
    if (spiderManager)
        spiderManager->CreateSpider("spider1.txt");
    // Two players share a smaller target: 30 becomes 18. stage2Goal is not reduced, which raises
    // the share of the target that _stage2 asks for.
    if (playerMode == 2)
        targetValue *= 0.6f;

    for (int p = 0; p < 2; p++) {
        if (!IsPresent(p))
            continue;
        const Rect& a = foot[p].area;
        PedalStartEffect(p == 0 ? PEDALGAME03_MARKER_P1 : PEDALGAME03_MARKER_P2, B, kMarkerEntry[p][0],
                         kMarkerEntry[p][1], 5, (a.xMin + a.xMax) * 0.5f, 0.0f, (a.zMin + a.zMax) * 0.5f);
    }

    _playCameraMotion(kCameraOpening);
    // Taken last, from the target after the two-player cut, with any fraction dropped.
    gaugeSteps = static_cast<int32_t>(targetValue);
}

// When the bank has no such motion, figureMotion becomes null and the frame 0, while the object
// keeps the motion it had. The frame steps therefore test figureMotion as well as the object.
void CPedalGame03::_setFigureMotion(int item)
{
    figureMotion = static_cast<HyMotion*>(BankItem(item, DATA_KIND_HMOT));
    figureFrame = figureMotion ? figureMotion->GetStartMotionFrame() : 0.0f;
    if (figureObject && figureMotion) {
        figureObject->SetMotion(figureMotion);
        figureObject->SetFrameMotion(figureFrame);
    }
}

// The camera control plays the bank's camera motion. Without the motion
// there is nothing to play: the control stays fixed and counts as having
// ended its motion, so that the descent and the pedals are not held up.
void CPedalGame03::_playCameraMotion(int item)
{
    CCameraCtrl* c = cameraCtrl.Get();
    if (!c)
        return;
    c->motion = static_cast<HyCameraMotion*>(BankItem(item, DATA_KIND_HCAM));
    if (!c->motion) {
        if (c->mode == 4)
            c->mode = 0;
        c->finished = 1;
        return;
    }
    // Mode 4 means that a motion is playing. If it is already set, only the motion pointer above
    // changes, and the frame, counter and finished flag stay as they are.
    if (c->mode != 4) {
        c->motion->SetFrame(0.0f);
        c->mode = 4;
        c->counter = 0;
        c->finished = 0;
    }
}

void CPedalGame03::_whiteLight()
{
    PedalSetParallelLight(0, 0, 1.0f, 1.0f, 1.0f, 0.0f, 10.0f, 0.0f);
}

// Loops the current motion, going back to its start once the frame passes the end less 1: with an
// end of 100, 99.5 wraps. _readyFrame has its own copy of this step because it also plays a sound
// at the wrap.
void CPedalGame03::_advanceFigure()
{
    figureFrame += Scale();
    if (figureMotion && figureFrame > figureMotion->GetMaxMotionFrame() - 1.0f)
        figureFrame = figureMotion->GetStartMotionFrame();
    if (figureObject && figureMotion)
        figureObject->SetFrameMotion(figureFrame);
}

void CPedalGame03::_readyFrame()
{
    const float s = Scale();
    if (CCameraCtrl* c = cameraCtrl.Get())
        c->hold = 0;
    // Started once per round and in the game's own slot, so that SuccessInit can stop this very
    // sound later.
    if (slotSoundPending) {
        PedalSeStart(soundSlot, PEDALGAME03_SE_SLOT, 1.0f);
        slotSoundPending = 0;
    }
    // Also once per round, as Init sets the flag again. The target is final by now, because
    // _phase3 has run.
    if (startPending) {
        PedalSeStart(-1, PEDALGAME03_SE_READY, 1.0f);
        _whiteLight();
        startPending = 0;
        init_target_value(static_cast<int>(targetValue));
    }
    const KfVectorNNGL centre = Centre();
    Move_DemonstrateSpider(centre);
    for (int p = 0; p < 2; p++)
        if (IsPresent(p))
            OrbitStep(p, true);
    figureFrame += s;
    if (figureMotion && figureFrame > figureMotion->GetMaxMotionFrame() - 1.0f) {
        figureFrame = figureMotion->GetStartMotionFrame();
        PedalSeStart(-1, PEDALGAME03_SE_FIGURE_WRAP, 1.0f);
    }
    if (figureObject && figureMotion)
        figureObject->SetFrameMotion(figureFrame);
    RotateUV(0.0f, 0.002f);
    if (playerMode != 2)
        MoveAround(centre);
    // At scale 1.0 a full turn of 65536 takes 256 frames. The test is >, so 65536 itself stands
    // for a frame before the angle wraps.
    orbitAngleA += static_cast<int>(256.0f * s);
    if (orbitAngleA > 65536)
        orbitAngleA -= 65536;
    // The descent waits until the opening camera motion has ended, or until _playCameraMotion has
    // marked a missing one as finished.
    if (cameraCtrl && cameraCtrl->finished)
        CameraDescentStep();
}

void CPedalGame03::_footTest()
{
    CSpiderManager* m = spiderManager.Get();
    if (!m)
        return;
    // A single player is tested only against the area of their own side, so mode 1 must pick area
    // 1. The stages call this after the pedals have been handled, so it works on this frame's
    // state.
    if (playerMode == 2)
        m->ExecuteIfSpiderIsInFootArea(foot[0].area, foot[1].area);
    else
        m->ExecuteIfSpiderIsInFootArea(foot[playerMode == 1 ? 1 : 0].area);
}

// Moves the stamp and needle trunks of both players on by a frame, absent players included, as
// their trunks are null and get skipped. The golden trunk is stepped only in stage 3.
void CPedalGame03::_stepFootTrunks(bool golden)
{
    const float s = Scale();
    for (int p = 0; p < 2; p++) {
        StepTrunk(stampEffect[p].trunk, s);
        StepTrunk(needleEffect[p].trunk, s);
    }
    if (golden)
        StepTrunk(goldenEffect.trunk, s);
}

void CPedalGame03::_stage1()
{
    const float s = Scale();
    _whiteLight();
    if (cameraCtrl && cameraCtrl->finished)
        CameraDescentStep();
    CtrlP1();
    CtrlP2();
    const KfVectorNNGL centre = Centre();
    if (playerMode != 2)
        MoveAround(centre);
    orbitAngleA += static_cast<int>(256.0f * s);
    orbitAngleB -= static_cast<int>(256.0f * s);
    if (orbitAngleA > 65536)
        orbitAngleA -= 65536;
    Move_DemonstrateSpider(centre);
    _footTest();

    // Counted afresh from the flags in every frame, after the pedals and the foot test, so no
    // running total has to be kept in step.
    int stamped = 0;
    for (const SharedPointer<CSpider>& d : demoSpiders)
        if (d && d->stamped)
            stamped++;
    // A single player needs 6 stamped spiders, two players need 8 between them.
    const bool ended = playerMode == 2 ? stamped >= 8 : stamped > 5;
    if (ended) {
        if (playerMode != 2) {
            // A single player's demonstration spiders all go to the dying state together, stamped
            // or not, with their timers restarted. With two players they are left as they are.
            for (SharedPointer<CSpider>& d : demoSpiders) {
                if (d) {
                    d->state = SPIDER_STATE_DYING;
                    d->timer = 0;
                }
            }
        }
        stage1Active = 0;
        stage2Active = 1;
        ChangePhase();
    }
    _stepFootTrunks(false);
    _advanceFigure();
}

void CPedalGame03::_stage2()
{
    // Done once, on the first frame of the stage. The radius is set before CreatePath, so that the
    // path is made anew with 9.0 already in place.
    if (!pathWidened) {
        orbitRadius = 9.0f;
        if (pathManager) {
            pathManager->radius = 9.0f;
            pathManager->CreatePath(playerMode);
        }
        pathWidened = 1;
        _whiteLight();
    }
    CameraRiseStep();
    CtrlP1();
    CtrlP2();
    // Stage 1 does not run the manager, so the spiders of the first schedule begin to move here.
    if (spiderManager)
        spiderManager->Main();
    _footTest();
    _stepFootTrunks(false);
    _advanceFigure();

    // A goal of 15 with a target of 30 gives 0.25, and the gauge must go above that, not just meet
    // it. With two players the target is 18, the threshold about 0.417, and the sum of both gauges
    // is compared.
    const double threshold = static_cast<double>(stage2Goal) * 0.5 / static_cast<double>(targetValue);
    double progress;
    if (playerMode == 2)
        progress = static_cast<double>(gauge[0]) + static_cast<double>(gauge[1]);
    else
        progress = gauge[playerMode == 1 ? 1 : 0];
    if (progress > threshold) {
        stage2Active = 0;
        stage3Active = 1;
        ChangePhase();
        _setFigureMotion(kMotionStage3);
    }
}

void CPedalGame03::_stage3()
{
    const float s = Scale();
    CameraRiseStep();
    figureFrame += s;
    const float last = figureMotion ? figureMotion->GetMaxMotionFrame() - 1.0f : 0.0f;
    // The stage motion plays to its end once, then the switch flag hands over to the idle motion
    // and the loop flag keeps that one going round.
    if (figureMotion && figureFrame > last && figureMotionSwitch) {
        _setFigureMotion(kMotionIdle);
        figureMotionSwitch = 0;
        figureMotionLoop = 1;
    } else if (figureMotion && figureFrame > last && figureMotionLoop) {
        figureFrame = figureMotion->GetStartMotionFrame();
    }
    if (figureObject && figureMotion)
        figureObject->SetFrameMotion(figureFrame);

    CSpiderManager* m = spiderManager.Get();
    // Opens the stage: living spiders are sent away, spawning is held and the second schedule is
    // loaded. The timer alone decides, with no flag, so more than one frame can pass: at scale 1.0
    // the limit is 2.0, and timers of 0 and 1 both lie below it.
    if (static_cast<float>(stage3Timer) < s + 1.0f && m) {
        m->AliveSpiderEscape();
        m->spawnStop = 1;
        m->CreateSpider("spider2.txt");
    }
    // New spiders are held back until the timer has passed 260, which gives the old ones time to
    // leave.
    if (stage3Timer > 260 && m)
        m->spawnStop = 0;
    if (m)
        m->Main();
    stage3Timer = PedalAdvance(stage3Timer, s);
    // The drift is moved before LightPulseStep, in place of the plain white light of the earlier
    // stages.
    lightDrift += 0.007f * s;
    LightPulseStep();
    CtrlP1();
    CtrlP2();
    GoldenEscapeStep();
    // Done once, and after Main, so the common speed counts from the next frame on. Without a
    // manager the flag stays 0 and nothing is set.
    if (!managerTuned && m) {
        m->speedMode = 3;
        m->uniformSpeed = stage3Speed;
        managerTuned = 1;
    }
    _footTest();
    _stepFootTrunks(true);
}

void CPedalGame03::_endFrame(float speed, bool repeat)
{
    // Motion and frame are read from the object's draw state and not from figureFrame, so this
    // carries on with whatever the object was last given, such as the motion set by SuccessInit.
    if (figureObject && figureObject->GetDrawState().motion) {
        HyMotion* motion = figureObject->GetDrawState().motion;
        const float last = motion->GetMaxMotionFrame() - 1.0f;
        float frame = figureObject->GetDrawState().frame + speed * Scale();
        // With an end of 100 the last frame is 99. At speed 4 and scale 1.0, frame 97 would reach
        // 101: a repeating motion goes back to just before its start, any other holds at 99.
        if (frame >= last)
            frame = repeat ? motion->GetStartMotionFrame() - 1.0f : last;
        figureObject->SetFrameMotion(frame);
    }
    RotateUV(0.0f, 0.002f);
    // The manager keeps running after the play has ended, so that spiders sent off by FailedInit
    // can still leave.
    if (spiderManager)
        spiderManager->Main();
}

// ---------------------------------------------------------------------------
// Hooks.

void CPedalGame03::SuccessInit()
{
    PedalSeStop(soundSlot);
    figureMotion = static_cast<HyMotion*>(BankItem(kMotionSuccess, DATA_KIND_HMOT));
    // Starts from frame 0 and not from the motion's own start as _setFigureMotion does; _endFrame
    // then moves on from the frame given to the object.
    figureFrame = 0.0f;
    if (figureObject && figureMotion) {
        figureObject->SetMotion(figureMotion);
        figureObject->SetFrameMotion(0.0f);
    }
    _playCameraMotion(kCameraSuccess);
    PedalSeStart(-1, PEDALGAME03_SE_SUCCESS, 1.0f);
    // An effect still alive under this id is ended first, so that the new one does not share the
    // id with it.
    if (PedalEffectAlive(PEDALGAME03_SUCCESS_EFFECT))
        PedalKillEffect(PEDALGAME03_SUCCESS_EFFECT);
    PedalStartEffect(PEDALGAME03_SUCCESS_EFFECT, B, kSuccessEntry[0], kSuccessEntry[1], 5, 5.0f, 0.0f, 6.0f);
}

void CPedalGame03::FailedInit()
{
    if (CSpiderManager* m = spiderManager.Get()) {
        // Spawning stops before the living spiders are sent away, so that no new one follows them.
        m->spawnStop = 1;
        m->AliveSpiderEscape();
    }
    PedalSeStart(-1, PEDALGAME03_SE_FAILED, 1.0f);
}

// ---------------------------------------------------------------------------
// Installation.

namespace {

// Matches the factory signature that MiniGame_SetFactory takes. The game is made with new, and its
// deletion is left to whoever receives it.
CMiniGame* newPedalGame03(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CPedalGame03(parent, gameNo, playerMode, level);
}

}  // namespace

// Only registers the function; no game is made and no sound slot taken until the factory is called
// for this game number.
void PedalGame03_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME03_GAME_NO, newPedalGame03);
}
