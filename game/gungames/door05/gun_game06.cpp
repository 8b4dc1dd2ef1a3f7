// The nailed-door game: construction, set-up, the per-frame work by phase,
// the waves and their nail tables, and the registration.
#include "game/gungames/door05/gun_game06.h"

#include "game/app/data_mgr.h"
#include "game/gungames/door05/gun_game06_local.h"
#include "game/gungames/gun_fx.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"

using namespace gun06;

// ---------------------------------------------------------------------------
// Tables

const float CGunGame06::kNailTargetOne[16] = {20, 22, 22, 22, 24, 24, 24, 26, 28, 30, 32, 36, 40, 44, 48, 52};
// Targets per level when playerMode is 2. All are even, so halving them for gaugeSteps loses
// nothing.
const float CGunGame06::kNailTargetTwo[16] = {36, 38, 38, 38, 40, 40, 40, 42, 44, 46, 48, 52, 58, 64, 70, 76};

// Three rows of 30 per level (waves 1, 2 and 3); a row ends at its first 0.
// Every level holds the same rows.
namespace {
struct NailTables {
    int32_t one[16][3][30];
    int32_t two[16][3][30];
};
// Copies one set of rows into all 16 levels at compile time. Shorter rows are padded with zeros,
// which serve as their end mark; the longest has 28 numbers, so every row has one.
constexpr NailTables MakeNailTables()
{
    constexpr int32_t one[3][30] = {{4, 8, 12, 13},
                                    {1, 2, 3, 7, 11, 15, 16, 18},
                                    {9, 10, 17, 19, 20, 1, 2, 7, 8, 11, 15, 16, 3, 4, 5, 6, 12, 13, 14, 18}};
    constexpr int32_t two[3][30] = {
        {4, 8, 12, 13, 17, 10},
        {1, 2, 3, 7, 11, 15, 16, 18, 8, 22, 28, 26, 27, 25},
        {9, 10, 17, 19, 20, 1, 2, 7, 8, 11, 15, 16, 3, 4, 5, 6, 12, 13, 14, 18, 21, 22, 23, 24, 25, 26, 27, 28}};
    NailTables t{};
    for (int l = 0; l < 16; l++)
        for (int w = 0; w < 3; w++)
            for (int k = 0; k < 30; k++) {
                t.one[l][w][k] = one[w][k];
                t.two[l][w][k] = two[w][k];
            }
    return t;
}
constexpr NailTables kTables = MakeNailTables();
}  // namespace

// The class members are references to the one table, so nothing is copied, and the rows keep their
// full array type for indexing by level, wave and position.
const int32_t (&CGunGame06::nail_list_one_player)[16][3][30] = kTables.one;
const int32_t (&CGunGame06::nail_list_two_player)[16][3][30] = kTables.two;

namespace {

const float kSpeedList[16] = {1.0f, 1.5f, 1.6f, 1.7f, 1.8f, 1.9f, 2.0f, 2.4f,
                              2.6f, 3.0f, 3.2f, 3.4f, 3.6f, 3.8f, 4.0f, 5.0f};

KfRotationNNGL Zero()
{
    KfRotationNNGL r;
    r.Set(0, 0, 0);
    return r;
}

// An effect of bank 74.
void Fx(int id, int a, int b, int layer, const KfVectorNNGL& pos) { GunFx_Play(id, GUN06_BANK, a, b, layer, pos); }

// Gives null when there is no env manager, so callers test the result before touching a camera.
HyEnv* Layer(int n) { return g_EnvMgr ? g_EnvMgr->GetEnv(n) : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

CGunGame06::CGunGame06(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), subPhaseStarted(0), gaugeStep(0.1f), subPhaseTargets(0.0f),
      lifeBoxTime(0), lifeBoxWindow(0), lifeBoxPos(KfVectorPoint(0, 0, 0)), lifeBoxSpare(KfVectorPoint(0, 0, 0)),
      lifeBoxRot(Zero()), lifeBoxScale(KfVectorPoint(1.0f, 1.0f, 1.0f)), lifeBoxRadius(0.0f), lifeBoxShown(1),
      lifeBoxEffectPending(1), readySetUp(0), failSetUp(0), playStarted(0), roomModel(nullptr),
      frontModel(nullptr), frontMotion(nullptr), frontFrame(0.0f), drawExtra(1), frontModelCopy(nullptr),
      savedLayer15Camera(nullptr), coolDownP1(1), coolDownP2(1), playCounter(0)
{
    lifeBoxPos.w = lifeBoxSpare.w = 0.0f;
}

CGunGame06::~CGunGame06()
{
    // A game ended before CLEAR still gives layer 15 its own camera back.
    if (savedLayer15Camera)
        if (HyEnv* l15 = Layer(15))
            l15->m_camera = savedLayer15Camera;
    // Users are released before what they use: the hands and jesus were given the door, and the
    // door the camera.
    hand2 = SharedPointer<CHand>();
    hand1 = SharedPointer<CHand>();
    jesus = SharedPointer<CJesus>();
    door = SharedPointer<CDoor>();
    camera = SharedPointer<CCameraCtrl>();
}

// Clearing the flag lets the next sub-phase run its one-time set-up, the push of its nails
// included, in phase_manage.
void CGunGame06::ChangePhaseInit() { subPhaseStarted = 0; }

// ---------------------------------------------------------------------------
// Set-up

void CGunGame06::InitLifeBox()
{
    lifeBoxPos = KfVectorPoint(10.0f, 16.536f, 1.339f);
    lifeBoxScale = KfVectorPoint(0.5f, 0.5f, 0.5f);
    lifeBoxTime = -100;
    // The window is a base of 60 plus a random part, so it differs from one set-up to the next.
    lifeBoxWindow = int32_t(60 + KfRandomI(31));
    lifeBoxRadius = 1.0f;
    lifeBoxShown = 1;
}

void CGunGame06::SetLight()
{
    if (!pLightMgr)
        return;
    KfVectorNNGL dir = KfVectorDirection(0.0f, 300.0f, 100.0f);
    pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.0f, &dir, 1, 60.0f, -1, -1);
    KfVectorNNGL pos = KfVectorPoint(0.0f, 0.0f, 8.0f);
    pLightMgr->SetPointLight(0, 1, 2.0f, 1.6f, 1.0f, &pos, 1.0f, 50.0f, 1, 0.0f);
}

void CGunGame06::Init()
{
    for (int i = 0; i < 16; i++)
        G06_mot_speed_list[i] = kSpeedList[i];
    // A level outside 0 to 15 uses entry 0. Level 7, for example, gives a speed of 2.4.
    G06_mot_speed = G06_mot_speed_list[level >= 0 && level < 16 ? level : 0];
    InitLifeBox();
    gaugeStep = 0.1f;
    // The one-time flags must be cleared here, or a second run of the game would skip its ready,
    // wave and ending set-ups.
    subPhaseStarted = readySetUp = failSetUp = 0;
    playStarted = 0;
    coolDownP1 = coolDownP2 = 1;
    playCounter = 0;
    lifeBoxEffectPending = 1;
    InitCombo();
    SetLight();

    camera = SharedPointer<CCameraCtrl>(new CCameraCtrl());
    camera->restPos = KfVectorPoint(-5.0f, 12.0f, 38.0f);
    camera->target = KfVectorPoint(-5.0f, 12.0f, -84.0f);
    camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
    camera->fovy = 8191;
    if (g_EnvMgr)
        if (HyEnv* env = g_EnvMgr->SetEnv(5); env && env->m_camera)
            env->m_camera->SetNNFovy(8191);

    roomModel = Object(13);
    // The door is made after the camera and before jesus and the hands, because it is given the
    // one and handed to the others.
    door = ObjectFactory::GetObject<CDoor>();
    if (door)
        door->SetCamera(camera);
    jesus = ObjectFactory::GetObject<CJesus>();
    if (jesus)
        jesus->SetDoor(door);
    hand1 = ObjectFactory::GetObject<CHand>();
    hand2 = ObjectFactory::GetObject<CHand>();
    if (hand1) {
        hand1->Set_mod_mot(Object(8), Item(70), Item(71), Item(73), Item(72));
        hand1->SetDoor(door);
    }
    if (hand2) {
        hand2->Set_mod_mot(Object(18), Item(95), Item(92), Item(94), Item(93));
        hand2->SetDoor(door);
    }

    frontModel = Object(14);
    frontMotion = Item(78);
    frontFrame = StartOf(frontMotion);
    Pose(frontModel, frontMotion, frontFrame);
    // A second copy of object 14, separate from frontModel, which faild() later replaces with
    // object 2.
    frontModelCopy = Object(14);
    const struct {
        G06Anim* a;
        int object, item;
    } anims[3] = {{&side, 15, 91}, {&prop1, 4, 64}, {&prop2, 5, 65}};
    // Each prop is posed on its motion's first frame and waits there; set_picture moves it on once
    // the third wave begins.
    for (const auto& e : anims) {
        e.a->model = Object(e.object);
        e.a->motion = Item(e.item);
        e.a->frame = StartOf(e.a->motion);
        Pose(e.a->model, e.a->motion, e.a->frame);
    }
    drawExtra = 1;

    // Layer 15 borrows layer 5's camera so that its effects are seen through
    // the game's camera. Its own camera is kept only while it is not lent
    // yet: a second set-up would otherwise keep the borrowed one and CLEAR
    // could never give the original back.
    HyEnv* l5 = Layer(5);
    HyEnv* l15 = Layer(15);
    if (l5 && l15) {
        if (!savedLayer15Camera)
            savedLayer15Camera = l15->m_camera;
        l15->m_camera = l5->m_camera;
    }

    // Outside MG_LOOP this only works out subPhaseTargets, which ApplyTargetValue reads next, so
    // the two calls cannot be swapped.
    phase_manage();
    ApplyTargetValue();
}

void CGunGame06::ApplyTargetValue()
{
    const int n = int(subPhaseTargets);
    // With two players the target is halved: at level 0, 36 becomes 18, while one player keeps the
    // full 20.
    gaugeSteps = playerMode == 2 ? n / 2 : n;
}

// ---------------------------------------------------------------------------
// Waves

float CGunGame06::NailTarget() const
{
    const int l = level >= 0 && level < 16 ? level : 0;
    return playerMode == 2 ? kNailTargetTwo[l] : kNailTargetOne[l];
}

const int32_t* CGunGame06::NailRow(int wave) const
{
    const int l = level >= 0 && level < 16 ? level : 0;
    // Waves count from 1. Any other number than 1 to 3 gives the first row, so the returned
    // pointer has 30 readable entries.
    const int w = wave >= 1 && wave <= 3 ? wave - 1 : 0;
    return playerMode == 2 ? nail_list_two_player[l][w] : nail_list_one_player[l][w];
}

// Raises each nail listed in the row by 200, but not beyond its own maximum. Numbers count from 1,
// so 4 means nails[3].
void CGunGame06::_pushRow(const int32_t* row)
{
    if (!door)
        return;
    for (int k = 0; k < 30 && row[k] >= 1; k++) {
        // A number above the nail count is passed over and does not end the row; only a value
        // below 1 or the 30th entry does.
        if (row[k] > GUN06_NAIL_NUM)
            continue;
        CNail* n = door->nails[row[k] - 1].Get();
        if (!n)
            continue;
        const float q = n->extension + 200.0f;
        // A nail at 0 with a maximum below 200 goes straight to that maximum, with the full-push
        // sound and an effect at its position. One that stays within its limit gets the other
        // sound and no effect.
        if (q > n->maxExtension) {
            n->extension = n->maxExtension;
            Se(GUN06_SE_PUSH_FULL);
            Fx(GUN06_FX_PUSHED, 15, 33, 5, n->position);
        } else if (q < 0.0f) {
            n->extension = 0.0f;
        } else {
            n->extension = q;
            Se(GUN06_SE_PUSH_PART);
        }
    }
}

// Sized so that gaugeSteps steps come to just over one half. At level 0 one player gets 0.5 / 20 +
// 0.00001 = 0.02501, and 20 of these make 0.5002; two players get 1 / 36 + 0.00001, and 18 make
// 0.50018. The small addition keeps rounding from leaving the sum short. subPhaseTargets must be
// set and not zero.
void CGunGame06::_setGaugeStep() { gaugeStep = (playerMode == 2 ? 1.0f : 0.5f) / subPhaseTargets + 0.00001f; }

void CGunGame06::_shake()
{
    if (door)
        door->Shake();
}

void CGunGame06::set_picture()
{
    for (G06Anim* a : {&side, &prop1, &prop2}) {
        a->frame += mg::Scale();
        // The motion does not loop: it is held one frame before its maximum.
        if (a->motion && a->frame > a->motion->GetMaxMotionFrame() - 1.0f)
            a->frame = a->motion->GetMaxMotionFrame() - 1.0f;
        SetFrame(a->model, a->frame);
    }
}

// Recalculates the target on every call, then, during MG_LOOP only, runs the waves. Sub-phases 0,
// 2 and 4 are waves 1, 2 and 3; other numbers do nothing here. Each wave pushes its nails out once
// and then waits until the door reports all of them in.
void CGunGame06::phase_manage()
{
    // A level outside 0 to 15 plays the level-0 table and target.
    const int l = level >= 0 && level < 16 ? level : 0;
    int32_t rows[3][30];
    const int32_t(*table)[30] = playerMode == 2 ? nail_list_two_player[l] : nail_list_one_player[l];
    for (int w = 0; w < 3; w++)
        for (int k = 0; k < 30; k++)
            rows[w][k] = table[w][k];
    subPhaseTargets = NailTarget();
    // Init and _mainReady depend on the target being set before this return, as they call in
    // phases where no wave may start.
    if (phase != MG_LOOP)
        return;
    // Without a door this is false, so a wave does not end.
    auto allIn = [this] { return door && door->AllIn(); };
    switch (subPhase) {
    case 0:
        if (!subPhaseStarted) {
            _pushRow(rows[0]);
            _setGaugeStep();
            subPhaseStarted = 1;
        }
        if (allIn())
            ChangePhase();
        break;
    case 2:
        if (!subPhaseStarted) {
            if (jesus)
                jesus->Go_out();
            if (door)
                door->parts[0].partSpeed = 1.0f;
            // The nails must be pushed before the check below. The last wave ended with all of
            // them in, so checking first would end this one at once.
            _pushRow(rows[1]);
            _setGaugeStep();
            subPhaseStarted = 1;
            _shake();
        }
        if (allIn())
            ChangePhase();
        break;
    case 4:
        // Runs on every frame of the third wave, not just the first, since it advances the three
        // props.
        set_picture();
        drawExtra = 0;
        if (!subPhaseStarted) {
            if (hand1)
                hand1->ComeOut();
            if (door)
                door->parts[1].partSpeed = 1.0f;
            if (hand2)
                hand2->ComeOut();
            if (door)
                door->parts[2].partSpeed = 1.0f;
            _pushRow(rows[2]);
            _setGaugeStep();
            subPhaseStarted = 1;
            _shake();
        }
        // The last wave has no ChangePhase. When all nails are in, the same row is pushed again,
        // and this repeats for as long as MG_LOOP lasts. The highest one-player target, 52, equals
        // 4 + 8 + 20 nails plus one repeat of 20; for two players, 76 is 6 + 14 + 28 + 28.
        if (allIn()) {
            _pushRow(rows[2]);
            _shake();
        }
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame06::_sceneMotion()
{
    frontFrame += mg::Scale();
    // Holds the front motion one frame before its maximum, so the later phases that still call
    // this keep a still pose.
    if (frontMotion && frontFrame > frontMotion->GetMaxMotionFrame() - 1.0f)
        frontFrame = frontMotion->GetMaxMotionFrame() - 1.0f;
    SetFrame(frontModel, frontFrame);
}

void CGunGame06::_updateObjects()
{
    // The door goes first, so jesus and the hands, which were given it in Init, run when it has
    // already been stepped for this frame.
    if (door)
        door->Main();
    if (jesus)
        jesus->Main();
    if (hand1)
        hand1->Main();
    if (hand2)
        hand2->Main();
}

void CGunGame06::_mainReady()
{
    // MG_RETRYBONUS and MG_READY share this flag, so passing from one to the other does not repeat
    // the set-up.
    if (!readySetUp) {
        if (camera) {
            camera->restPos = KfVectorPoint(-3.028f, 62.427f, -18.093f);
            camera->target = KfVectorPoint(-3.028f, 10.756f, -42.407f);
            camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
        }
        phase_manage();
        // The same halving as in ApplyTargetValue. phase_manage has to run first to fill in
        // subPhaseTargets.
        init_target_value(playerMode == 2 ? int(subPhaseTargets) / 2 : int(subPhaseTargets));
        readySetUp = 1;
        Fx(GUN06_FX_READY, 16, 34, 5, KfVectorPoint(0.0f, 0.0f, 0.0f));
        Se(GUN06_SE_READY);
    }
    _sceneMotion();
}

void CGunGame06::_mainLoop()
{
    GunFx_Kill(GUN06_FX_READY);
    if (camera) {
        // Leaves the high view of the ready phase for the playing view. It is written every frame,
        // so other changes to these three vectors do not outlast a frame.
        camera->restPos = KfVectorPoint(-5.0f, 12.0f, 38.0f);
        camera->target = KfVectorPoint(-5.0f, 12.0f, -84.0f);
        camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
    }
    playStarted = 1;
    // Mode 0 is the first player alone, 1 the second player alone and 2 both.
    if (playerMode == 0 || playerMode == 2)
        CtrlP1();
    if (playerMode == 1 || playerMode == 2)
        CtrlP2();
    // Controls come first, then the objects, then the wave check, so phase_manage judges the nails
    // as this frame's updates left them.
    _updateObjects();
    phase_manage();
}

void CGunGame06::_mainSuccess()
{
    // The flag is shared with _mainFailed: whichever ending comes first does its set-up, and
    // neither does so again until Init clears it.
    if (!failSetUp) {
        failSetUp = 1;
        if (hand1)
            hand1->Leave();
        if (hand2)
            hand2->Leave();
        if (jesus) {
            jesus->state = G06_LEAVE_SUCCESS;
            jesus->motion = Item(69);
            jesus->frame = StartOf(jesus->motion);
            Pose(jesus->model, jesus->motion, jesus->frame);
        }
        if (door) {
            for (SharedPointer<CNail>& n : door->nails)
                if (n)
                    n->extension = n->maxExtension < 0.0f ? n->maxExtension : 0.0f;
            door->doorMotion = Item(62);
            if (door->doorModel && door->doorMotion)
                door->doorModel->SetMotion(door->doorMotion);
            door->nailRigMotion = Item(77);
            if (door->nailRig && door->nailRigMotion)
                door->nailRig->SetMotion(door->nailRigMotion);
            door->doorState = 3;
            // The frame is taken from the motion set just above, so it has to follow that
            // assignment.
            door->doorFrame = StartOf(door->doorMotion);
        }
        GunFx_Kill(GUN06_FX_P1);
        GunFx_Kill(GUN06_FX_P2);
    }
    _updateObjects();
    endWorkDone = 1;
}

// Swaps the front model and motion for those of the failed ending. The frame is reset from the new
// motion, so _sceneMotion plays it from its start.
void CGunGame06::faild()
{
    frontModel = Object(2);
    frontMotion = Item(63);
    frontFrame = StartOf(frontMotion);
    Pose(frontModel, frontMotion, frontFrame);
}

void CGunGame06::_mainFailed()
{
    if (!failSetUp) {
        // Stops ten effect numbers in a row, 21010 to 21019, before the ending starts.
        for (int id = 21010; id <= 21019; id++)
            GunFx_Kill(id);
        failSetUp = 1;
        if (hand1)
            hand1->faild();
        if (hand2)
            hand2->faild();
        if (jesus)
            jesus->faild();
        if (door)
            door->faild();
        faild();
        if (camera) {
            camera->motion = DataMgr_GetCameraMotion(GUN06_BANK, 36);
            // Rewinds the camera motion and its counters only when entering mode 4, so a camera
            // already in that mode is not restarted.
            if (camera->mode != 4) {
                if (camera->motion)
                    camera->motion->SetFrame(0.0f);
                camera->mode = 4;
                camera->counter = 0;
                camera->delay = 0.0f;
            }
            camera->fovy = 0x1fff;
        }
        GunFx_Kill(GUN06_FX_P1);
        GunFx_Kill(GUN06_FX_P2);
    }
    _updateObjects();
    _sceneMotion();
    // Set on every frame of the ending, after the objects and the front motion have been stepped.
    endWorkDone = 1;
}

void CGunGame06::_mainClear()
{
    if (!g_EnvMgr)
        return;
    if (HyEnv* env = g_EnvMgr->SetEnv(5); env && env->m_camera)
        env->m_camera->SetNNFovy(0x1fff);
    HyEnv* l15 = Layer(15);
    if (l15 && savedLayer15Camera) {
        l15->m_camera = savedLayer15Camera;
        // Forgetting the pointer once the camera is returned keeps the destructor from writing it
        // to layer 15 again. If the layer is absent, it is kept for a later try.
        savedLayer15Camera = nullptr;
    }
}

void CGunGame06::Main()
{
    // While paused, only the base class runs: no phase work is done, so motions, nails and waves
    // stay as they are.
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    switch (phase) {
    case MG_INIT:
        Init();
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        _mainReady();
        break;
    case MG_LOOP:
        _mainLoop();
        break;
    case MG_SUCCESS:
        _mainSuccess();
        break;
    case MG_FAILED:
        _mainFailed();
        break;
    case MG_RESULT:
    case MG_CLOSE:
        _sceneMotion();
        endWorkDone = 1;
        break;
    case MG_CLEAR:
        _mainClear();
        break;
    default:
        break;
    }
    // The base runs after the phase's own work, so it finds endWorkDone and the targets as this
    // frame set them.
    CMiniGame::Main();
}

// ---------------------------------------------------------------------------
// Registration

namespace {
// Matches the maker signature that MiniGame_SetFactory takes. The object is allocated here and
// handed to the caller.
CMiniGame* MakeGunGame06(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame06(parent, gameNo, playerMode, level);
}
}  // namespace

// Ties the maker to GUN06_GAME_NO, so it has to run before a game of that number is requested.
void GunGame06_InstallHooks() { MiniGame_SetFactory(GUN06_GAME_NO, MakeGunGame06); }
