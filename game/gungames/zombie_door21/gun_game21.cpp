// The zombie-door game: tables, construction, Init, Clear, the per-frame
// work by phase with the play logic and the end animation, the end hooks
// and the registration of mini games 10, 11 and 12.
#include "game/gungames/zombie_door21/gun_game21.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/zombie_door21/gun_game21_local.h"
#include "game/hud/game_ui.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_object3d.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

using namespace gun21;

// ---------------------------------------------------------------------------
// Tables

const int32_t CGunGame21::s_ZombieMotTbl[3][3][2] = {
    {{80, 51}, {80, 50}, {80, 52}},
    {{80, 44}, {80, 40}, {80, 43}},
    {{80, 49}, {80, 45}, {80, 48}},
};
// The six rows match the six EHandKind values in order, each a bank and an entry, so a new hand
// kind needs a row at the same index.
const int32_t CGunGame21::s_HandMotTbl[6][2] = {{80, 34}, {80, 35}, {80, 37}, {80, 38}, {80, 39}, {80, 36}};
// Base grab target by level. Init takes entry 0 for a level outside 0 to 15, and Main halves the
// value when playerMode is 2, so level 15 gives 54, or 27 after halving.
const int32_t CGunGame21::s_NormTbl[16] = {20, 22, 22, 22, 24, 24, 24, 26, 28, 32, 36, 40, 44, 48, 52, 54};
// Hit-reaction blend entries by type: walking towards +x, towards -x.
const int32_t CGunGame21::s_HitBlendTbl[3][2] = {{57, 56}, {42, 41}, {47, 46}};

KfVectorNNGL CGunGame21::m_DoorPos[GUN21_DOOR_NUM];
// Rows past the written ones stay all zero. Their time of 0 keeps them from coming due before the
// clock in PlayLogic has run down to 0.
SZombieRec CGunGame21::m_ZombieTbl[GUN21_WAVES][GUN21_TBL_ROWS];
SZombieRec CGunGame21::m_BombTbl[GUN21_WAVES][GUN21_TBL_ROWS];

namespace {

// A schedule row as written: time, floor, side ('L' or 'R'), type.
struct Row {
    // The play reads rows in order and stops at the first one not yet due, so a row placed after a
    // lower time waits for that lower time.
    int16_t time;
    int8_t floor;
    // Fill tests for 'L' alone; any other character means the right side.
    char side;
    int8_t type;
};

const Row kZombies1[] = {
    {2950, 1, 'L', 1}, {2450, 0, 'R', 1}, {2300, 2, 'L', 1}, {2250, 0, 'L', 1}, {2100, 2, 'R', 1},
    {1950, 2, 'L', 1}, {1800, 1, 'R', 1}, {1650, 0, 'L', 1}, {1500, 2, 'L', 1}, {1350, 1, 'R', 1},
    {1200, 0, 'L', 1}, {1050, 2, 'R', 1}, {900, 1, 'L', 1},  {750, 0, 'R', 1},  {600, 2, 'R', 1},
    {450, 0, 'L', 1},  {300, 2, 'R', 1},  {150, 0, 'L', 1},  {0, 1, 'R', 1},
};
// Some rows are out of order, which groups their spawns. Row 3 is due at 3800 and the next two say
// 3900 and 3890, so all three start in the frame when the clock reaches 3800.
const Row kZombies2[] = {
    {4000, 1, 'L', 0}, {4000, 1, 'R', 0}, {3850, 1, 'L', 1}, {3800, 0, 'R', 0}, {3900, 2, 'L', 1},
    {3890, 0, 'L', 0}, {3490, 2, 'R', 1}, {3450, 0, 'R', 1}, {3420, 2, 'R', 0}, {3290, 1, 'L', 0},
    {3100, 1, 'L', 0}, {3100, 1, 'R', 0}, {3010, 0, 'R', 0}, {2900, 1, 'R', 1}, {2840, 0, 'L', 0},
    {2710, 2, 'R', 1}, {2700, 2, 'L', 1}, {2640, 1, 'L', 0}, {2400, 0, 'L', 0}, {2300, 2, 'R', 1},
    {2200, 2, 'R', 0}, {2080, 0, 'R', 1}, {1950, 2, 'R', 1}, {1840, 1, 'L', 0}, {1700, 0, 'L', 1},
    {1700, 0, 'R', 1}, {1500, 2, 'L', 0}, {1400, 0, 'R', 1}, {1450, 0, 'L', 0}, {1420, 2, 'R', 0},
    {1290, 1, 'L', 1}, {1100, 1, 'L', 0}, {1010, 0, 'R', 1}, {840, 2, 'L', 0},  {700, 2, 'R', 1},
    {650, 0, 'L', 1},  {600, 0, 'L', 0},  {550, 2, 'R', 1},  {500, 1, 'R', 0},  {450, 0, 'L', 1},
    {400, 2, 'L', 0},  {350, 1, 'R', 1},  {300, 0, 'L', 0},  {250, 2, 'R', 1},  {200, 0, 'L', 0},
    {150, 1, 'R', 1},  {100, 1, 'R', 0},  {50, 2, 'L', 1},   {0, 2, 'L', 0},
};
const Row kZombies3[] = {
    {4000, 2, 'L', 2}, {3900, 2, 'L', 0}, {3850, 2, 'R', 2}, {3750, 0, 'R', 0}, {3740, 0, 'R', 0},
    {3650, 0, 'L', 2}, {3500, 1, 'L', 0}, {3480, 2, 'R', 2}, {3430, 2, 'L', 0}, {3200, 1, 'L', 0},
    {3200, 2, 'R', 2}, {2950, 2, 'L', 2}, {2910, 2, 'R', 0}, {2870, 0, 'L', 2}, {2830, 0, 'R', 0},
    {2800, 2, 'L', 0}, {2790, 2, 'L', 0}, {2740, 0, 'R', 2}, {2650, 0, 'L', 0}, {2640, 0, 'L', 0},
    {2480, 2, 'R', 2}, {2430, 2, 'L', 0}, {2200, 1, 'L', 0}, {2200, 1, 'R', 0}, {2190, 1, 'L', 0},
    {2190, 1, 'R', 0}, {2180, 1, 'R', 0}, {2180, 1, 'L', 0}, {2000, 0, 'R', 2}, {1990, 2, 'L', 2},
    {1950, 0, 'R', 0}, {1940, 0, 'R', 0}, {1870, 2, 'L', 2}, {1840, 2, 'L', 0}, {1780, 2, 'R', 0},
    {1750, 1, 'R', 0}, {1650, 0, 'L', 0}, {1640, 0, 'L', 0}, {1500, 0, 'R', 0}, {1490, 0, 'L', 2},
    {1480, 2, 'L', 0}, {1470, 2, 'L', 0}, {1300, 1, 'R', 0}, {1270, 2, 'R', 2}, {1250, 2, 'L', 2},
    {1200, 0, 'L', 0}, {1190, 2, 'R', 2}, {1000, 1, 'L', 0}, {1000, 1, 'R', 0}, {990, 1, 'R', 0},
    {990, 1, 'L', 0},  {980, 1, 'R', 0},  {980, 1, 'L', 0},  {950, 2, 'R', 2},  {900, 2, 'L', 0},
    {890, 2, 'R', 0},  {880, 0, 'L', 2},  {850, 0, 'L', 0},  {840, 0, 'R', 0},  {750, 1, 'R', 0},
    {700, 2, 'L', 2},  {700, 0, 'L', 0},  {600, 0, 'L', 2},  {600, 2, 'R', 0},  {500, 1, 'R', 0},
    {450, 0, 'L', 2},  {400, 2, 'L', 0},  {350, 1, 'R', 2},  {300, 0, 'L', 0},  {250, 2, 'R', 2},
    {200, 0, 'L', 0},  {150, 1, 'R', 2},  {100, 1, 'R', 0},  {50, 2, 'L', 2},   {0, 2, 'L', 0},
};
// An array needs at least one row, and time 0 keeps this one from coming due until the clock shows
// 0.
const Row kBombs1[] = {{0, 2, 'L', 0}};
const Row kBombs2[] = {{2950, 2, 'L', 0}, {2400, 2, 'R', 0}, {1900, 0, 'R', 0},
                        {1400, 2, 'L', 0}, {900, 0, 'L', 0},  {400, 2, 'R', 0}};
// Differs from kBombs2 in the first row alone, which starts on floor 0 instead of floor 2.
const Row kBombs3[] = {{2950, 0, 'L', 0}, {2400, 2, 'R', 0}, {1900, 0, 'R', 0},
                       {1400, 2, 'L', 0}, {900, 0, 'L', 0},  {400, 2, 'R', 0}};

// N comes from the array itself, so rows can be added without a count. Nothing checks it against
// GUN21_TBL_ROWS, the room in each wave's table, so keep schedules at 500 rows or fewer.
template <size_t N>
void Fill(SZombieRec* out, const Row (&rows)[N])
{
    // Each written row gets state 2, which sets it apart from the zero rows behind it. Mode and
    // speed are left at 0 in the table.
    for (size_t k = 0; k < N; k++)
        out[k] = {2, rows[k].time, rows[k].floor, rows[k].side == 'L' ? int32_t(GUN21_ANGLE_LEFT)
                                                                        : int32_t(GUN21_ANGLE_RIGHT),
                  rows[k].type, 0, 0.0f};
}

// Fills the door places and the schedules (with their angles) once, before
// any game runs.
struct StartUp {
    // Runs during static initialization. The object stands below the tables it fills because
    // definitions in one source file are initialized from top to bottom. Static initializers in
    // other source files can't count on the tables being ready.
    StartUp()
    {
        // Doors 0 and 1 are the upper left and right, door 2 is in the middle, and doors 3 and 4
        // are the lower left and right. The index ties together every per-door array of the class.
        const float pos[GUN21_DOOR_NUM][3] = {
            {-68.0f, 83.0f, -13.0f}, {68.0f, 83.0f, -13.0f}, {0.0f, 41.5f, -13.0f}, {-68.0f, 0.0f, -13.0f},
            {68.0f, 0.0f, -13.0f}};
        for (int i = 0; i < GUN21_DOOR_NUM; i++)
            CGunGame21::m_DoorPos[i] = KfVectorPoint(pos[i][0], pos[i][1], pos[i][2]);
        Fill(CGunGame21::m_ZombieTbl[0], kZombies1);
        Fill(CGunGame21::m_ZombieTbl[1], kZombies2);
        Fill(CGunGame21::m_ZombieTbl[2], kZombies3);
        Fill(CGunGame21::m_BombTbl[0], kBombs1);
        Fill(CGunGame21::m_BombTbl[1], kBombs2);
        Fill(CGunGame21::m_BombTbl[2], kBombs3);
    }
} s_startUp;

const KfRotationNNGL kEffectRot = [] {
    KfRotationNNGL r;
    r.Set(0, 0x8000, 0);
    return r;
}();

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

namespace gun21 {

HyMotion* Item(int bank, int n) { return DataMgr_GetMotion(bank, n); }
float StartOf(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }
// A missing motion counts as length 0, so tests such as frame >= LastOf(motion) hold at once
// instead of waiting for an end that can't come.
float LastOf(const HyMotion* m) { return m ? m->GetMaxMotionFrame() : 0.0f; }
void SetFrame(HyObject3D* model, float frame)
{
    // A frame is passed on only to a model that has a motion attached, so callers may hand in a
    // null or motionless model.
    if (model && model->GetDrawState().motion)
        model->SetFrameMotion(frame);
}
void Se(int id) { mg::Calls().seStart(-1, id, 2.5f); }
void Fx(int id, int a, int b, const KfVectorNNGL& pos) { GunFx_Play(id, GUN21_BANK, a, b, 5, pos); }
void FxScaled(int id, int a, int b, const KfVectorNNGL& pos, const KfVectorNNGL& scale)
{
    // The effect is started first, since the scale is applied through its id.
    Fx(id, a, b, pos);
    GunFx_Calls().setScl(id, scale);
}
void KillFx(int id) { GunFx_Kill(id); }
void DeleteTrunk(AckTrunk** t)
{
    // Deleting null does nothing and the pointer is cleared afterwards, so Clear can run both in
    // MG_CLEAR and again from the destructor.
    delete *t;
    *t = nullptr;
}
void DeletePackage(CAvpVizovezo** p)
{
    delete *p;
    *p = nullptr;
}
void StartTrunk(AckTrunk** t, CAvpVizovezo* package)
{
    // The old trunk goes before the package is checked, so a missing or unloaded package leaves
    // null here, which RunTrunk skips.
    DeleteTrunk(t);
    if (!package || !package->IsLoaded())
        return;
    CTrunk* n = new CTrunk(1.0f);
    // The trunk works on data and servers taken from the package, so the package has to outlive
    // it. Clear deletes each trunk before its package for this reason.
    n->Start(package->GetDataInst(), 0, nullptr, package->GetMomServer(), package->GetLightServer());
    *t = n;
}
void RunTrunk(AckTrunk* t, const KfVectorNNGL& pos, float sx, float sy, float sz)
{
    if (!t)
        return;
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    // Translation comes before scale so that the scale sizes the effect about its own position.
    // The other order would scale the position as well.
    KfTranslateMatrix(&m, &m, &pos);
    nnScaleMatrix(&m, &m, sx, sy, sz);
    SpkMatrixCopy(&t->status.matrix, reinterpret_cast<const SpMatrix*>(&m));
    t->ServerExec(mg::Scale());
}

}  // namespace gun21

// ---------------------------------------------------------------------------
// Construction

CGunGame21::CGunGame21(MlTask* parent, int gameNo_, signed char playerMode_, signed char level_)
    : CMiniGame(parent, gameNo_, playerMode_, level_), wave2Captures(4), wave3Captures(10), markersQueued(0)
{
    // This array has no initializer in the class, unlike the other model arrays, so it is nulled
    // here.
    for (HyObject3D*& m : stageModels)
        m = nullptr;
    bgRot.Set(0, 0, 0);
}

CGunGame21::~CGunGame21() { Clear(); }

// Resets all play state. It runs once from GunGame21_New and again in MG_INIT. Pointers are
// overwritten without being freed, so once Load has created objects, Clear must come before
// another Init.
void CGunGame21::Init()
{
    const KfVectorNNGL colours[5] = {KfVectorPoint(0.3f, 0.9f, 1.1f), KfVectorPoint(0.5f, 0.6f, 0.0f),
                                     KfVectorPoint(2.5f, 2.0f, 2.0f), KfVectorPoint(1.4f, 1.4f, 1.4f),
                                     KfVectorPoint(0.3f, 0.9f, 1.1f)};
    for (int k = 0; k < 5; k++)
        lightColours[k] = colours[k];
    norm = s_NormTbl[level >= 0 && level < 16 ? level : 0];
    holdLoopLimit = 25;
    targetShown = zombieRow = bombRow = captures = wave = 0;

    const KfVectorNNGL zero = KfVectorPoint(0.0f, 0.0f, 0.0f);
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        doorModels[i] = handModels[i] = nullptr;
        doorMotions[i] = nullptr;
        doorFrames[i] = 0.0f;
        doorLights[i] = {nullptr, nullptr, zero};
        paralysisEffects[i].package = nullptr;
        paralysisEffects[i].trunk = nullptr;
        paralysisEffects[i].position = zero;
        markerCrops[i] = nullptr;
        markerScenes[i] = nullptr;
        // The motion kind is carried over the reset while the rest of the record is cleared. On
        // the first run it is 0, HAND_COME_OUT, from the class initializer.
        const int32_t kind = hands[i].motionKind;
        hands[i] = {0, kind, nullptr, nullptr, 0.0f, 0.0f, 0.0f};
        handOffsets[i] = zero;
        // Slot 0 is a valid bomb, so -1 stands for an empty hand.
        heldBomb[i] = -1;
        holdLoops[i] = catchCounts[i] = bombHeld[i] = closeEffectDone[i] = handStates[i] = 0;
        markerFrames[i] = 0.0f;
        doorOpener[i] = 0;
        // Doors start in state 1, open, not 0. The first frames of play therefore take them
        // through a full cycle of hand out, hand in and door shut without a shot.
        doorStates[i] = 1;
    }
    for (int t = 0; t < 3; t++)
        for (int j = 0; j < GUN21_ZOMBIE_NUM; j++)
            zombieModels[t][j] = nullptr;
    const SZombieRec rest = {1, 0, 0, GUN21_ANGLE_LEFT, 0, 0, 0.0f};
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
        zombieMotions[j] = nullptr;
        zombieFrames[j] = 0.0f;
        zombies[j] = rest;
        zombiePositions[j] = zero;
        knocked[j] = 0;
        hitBlends[j] = {0, nullptr, 0.0f};
    }
    for (int j = 0; j < GUN21_BOMB_NUM; j++) {
        skulls[j].package = nullptr;
        skulls[j].trunk = nullptr;
        skulls[j].live = 1;
        skulls[j].caught = 0;
        skulls[j].timer = 0.0f;
        skulls[j].position = zero;
        bombs[j] = rest;
    }
    firstCloseSound = 1;
    endHandScale = KfVectorPoint(0.5f, 0.5f, 0.5f);
    endHandDistance = 200.0f;
    markersQueued = 0;
    InitCombo();
    CameraSet();
}

// Frees what the slots own and nulls each pointer, which makes a second call harmless. The zombie,
// bomb and door states are left as they are; Init resets those.
void CGunGame21::Clear()
{
    for (SSkullAcro& s : skulls) {
        DeleteTrunk(&s.trunk);
        DeletePackage(&s.package);
    }
    for (auto& row : zombieModels)
        for (HyObject3D*& m : row)
            if (m) {
                m->Destroy();
                m = nullptr;
            }
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        for (HyObject3D** m : {&handModels[i], &doorModels[i]})
            if (*m) {
                (*m)->Destroy();
                *m = nullptr;
            }
        delete markerScenes[i];
        markerScenes[i] = nullptr;
        delete markerCrops[i];
        markerCrops[i] = nullptr;
        DeleteTrunk(&doorLights[i].trunk);
        DeletePackage(&doorLights[i].package);
        DeleteTrunk(&paralysisEffects[i].trunk);
        DeletePackage(&paralysisEffects[i].package);
    }
}

void CGunGame21::ReadConfigZombie() {}
void CGunGame21::ReadConfigBomb() {}

// ---------------------------------------------------------------------------
// Per frame

void CGunGame21::Main()
{
    // While paused, no play or end work is done and no frame counter here advances; the base still
    // gets its call.
    if (mg::Paused()) {
        CMiniGame::Main();
        return;
    }
    switch (phase) {
    case MG_INIT:
        Init();
        Load();
        LightSet();
        // Taken from the full target, before the halving for playerMode 2 in the next phases.
        gaugeSteps = norm;
        break;
    case MG_RETRYBONUS:
    case MG_READY:
        // This block may run once per game. Without the flag, the halving below would repeat every
        // frame: 54, 27, 13 and so on.
        if (!targetShown) {
            targetShown = 1;
            if (playerMode == 2)
                norm = int32_t(std::floor(float(norm) * 0.5f));
            init_target_value(norm);
        }
        // All doors close together at the start, so one pair of shut sounds stands for all five.
        // _doorsAndHands keeps its own shut sounds quiet during MG_READY to match. Frame 11 is the
        // same moment at which it shows the shut effect.
        if (firstCloseSound)
            for (int i = 0; i < GUN21_DOOR_NUM; i++)
                if (doorStates[i] == 2 && doorFrames[i] >= 11.0f) {
                    Se(GUN21_SE_SHUT_A);
                    Se(GUN21_SE_SHUT_B);
                    firstCloseSound = 0;
                    break;
                }
        PlayLogic();
        break;
    case MG_LOOP:
        PlayLogic();
        break;
    case MG_CLOSE:
        // Until the result is decided, the play goes on during MG_CLOSE, so a late grab still
        // counts. After that the end motions take over.
        if (!succeeded && !failed)
            PlayLogic();
        else
            EndAnimation();
        break;
    case MG_SUCCESS:
    case MG_FAILED:
    case MG_RESULT:
        EndAnimation();
        break;
    case MG_CLEAR:
        Clear();
        LightSet();
        break;
    default:
        break;
    }
    CMiniGame::Main();
}

void CGunGame21::EndAnimation()
{
    const float dt = mg::Scale();
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        doorFrames[i] += dt;
        const float doorLimit = LastOf(doorMotions[i]) - 1.0f;
        if (doorFrames[i] > doorLimit)
            doorFrames[i] = doorLimit;
        SetFrame(doorModels[i], doorFrames[i]);
        if (doorFrames[i] >= 15.0f) {
            SHandRec& h = hands[i];
            h.frame += 0.3f * dt;
            if (h.frame > LastOf(h.motion) - 1.0f)
                h.frame = StartOf(h.motion);
            SetFrame(handModels[i], h.frame);
        }
    }
    // Set on each call without waiting for a motion to finish, as the looping hands have no end.
    endWorkDone = 1;
}

// One step of play. Grabs come before knock-backs, and both come before the doors and hands
// advance, so a hand that _doorsAndHands brings out starts grabbing on the next frame.
void CGunGame21::PlayLogic()
{
    // Turns ticks of 1/60 second into hundredths of a second, the unit of the schedules. With 1770
    // ticks left this gives 2950, when the first zombie row of the first wave is due.
    const int now = int(timeLeft * 100.0f / 60.0f);

    // The capture count runs on through the waves, so with 4 and 10 the second change needs six
    // more grabs after the first. Wave 2 has no way out, which keeps the table index below
    // GUN21_WAVES.
    if ((wave == 0 && captures >= wave2Captures) || (wave == 1 && captures >= wave3Captures)) {
        ChangePhase();
        wave += 1;
        mg::Calls().sePlay(wave == 1 ? GUN21_SE_WAVE2 : GUN21_SE_WAVE3, 2.5f);
        // The new wave starts at its first row still to come, so the rows whose time has passed
        // don't all spawn at once. At 2000 in wave 1 the scan stops at row 22, time 1950. If no
        // row is left, the index stays at 500 and nothing spawns.
        int first = GUN21_TBL_ROWS;
        for (int r = 0; r < GUN21_TBL_ROWS; r++)
            if (m_ZombieTbl[wave][r].time < now) {
                first = r;
                break;
            }
        zombieRow = first;
        first = GUN21_TBL_ROWS;
        for (int r = 0; r < GUN21_TBL_ROWS; r++)
            if (m_BombTbl[wave][r].time < now) {
                first = r;
                break;
            }
        bombRow = first;
    }
    // A loop, since several rows can fall due in one frame. The bound is tested before the table
    // is read, and the row is used up whatever CreateEnemy does with it.
    while (zombieRow < GUN21_TBL_ROWS && m_ZombieTbl[wave][zombieRow].time >= now) {
        CreateEnemy(zombieRow);
        zombieRow += 1;
    }
    while (bombRow < GUN21_TBL_ROWS && m_BombTbl[wave][bombRow].time >= now) {
        CreateSkull(bombRow);
        bombRow += 1;
    }
    _shots(0);
    _shots(1);
    for (int i = 0; i < GUN21_DOOR_NUM; i++)
        if (doorStates[i] == 1 && handStates[i] == 2)
            _grab(i);
    _knockBack();
    for (int i = 0; i < GUN21_DOOR_NUM; i++)
        _doorsAndHands(i);
    _zombies();
    _bombs();
    _markers();
}

// Handles one player's trigger press. One ray may hit several zombies and doors at once; zombies
// merely flinch, while closed doors open.
void CGunGame21::_shots(int p)
{
    const signed char player = static_cast<signed char>(p);
    if (!mg::InputEnabled() || !mg::Playing(p) || !Input_GunPressSub(player))
        return;
    // Without an aim ray nothing can be hit: the press opens nothing and is
    // not a miss either.
    IzCollisionLine line = {};
    if (!GunFx_Calls().aimRay(p, &line.pos, &line.vec))
        return;
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++)
        if (zombies[j].state == 2 && zombies[j].mode == ZOMBIE_WALK &&
            CheckShotCollision_Zombie(&zombiePositions[j], &line))
            ZombieMotionBlend(j, EZombieType(zombies[j].type));
    // Zombie hits don't count here, so a shot that meets a zombie but no door still gives the miss
    // sound.
    bool any = false;
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        if (!CheckShotCollision_Door(&m_DoorPos[i], &line))
            continue;
        // Set before the state test, so shooting a door that is already open is not a miss.
        any = true;
        if (doorStates[i] != 0)
            continue;
        // The opener is credited with what the hand grabs, and loses the combo if it comes back
        // empty or with a bomb. Only a closed door gets here, so the other player can't take over
        // an open one.
        doorOpener[i] = player;
        doorStates[i] = 1;
        // The hand waits in state 1 until _doorsAndHands sees the door at frame 15.
        handStates[i] = 1;
        FxScaled(GUN21_FX_DOOR_OPEN, 1, 13, m_DoorPos[i], KfVectorPoint(1.2f, 1.2f, 0.0f));
        Se(GUN21_SE_OPEN_C);
        Se(GUN21_SE_OPEN_A);
        Se(GUN21_SE_OPEN_B);
    }
    if (!any)
        Se(GUN21_SE_MISS);
}

// Called while door i is open and its hand is in state 2. Bombs are tested first, because a caught
// bomb ends the grab and shuts out zombies for this opening.
void CGunGame21::_grab(int i)
{
    KfVectorNNGL* door = &m_DoorPos[i];
    const signed char opener = doorOpener[i];
    for (int j = 0; j < GUN21_BOMB_NUM; j++) {
        if (bombs[j].state != 2 || skulls[j].caught || !CheckDoorCollision_Bomb(door, &skulls[j].position))
            continue;
        bombHeld[i] = 1;
        skulls[j].caught = 1;
        handStates[i] = 4;
        heldBomb[i] = j;
        ChangeHandMotion(i, HAND_HOLD_BOMB, 0);
        // State 3 keeps the door open until the bomb has been thrown back.
        doorStates[i] = 3;
        if (opener == 0 || opener == 1) {
            combo[opener] = 0;
            if (g_pGameUI)
                g_pGameUI->DestroyCombo(opener);
        }
        catchCounts[i] = 0;
        Se(GUN21_SE_BOMB_CAUGHT);
        SParalysisAcro& e = paralysisEffects[i];
        StartTrunk(&e.trunk, e.package);
        e.position = skulls[j].position;
        e.position.y += 13.2f;
        // Zombies already in this hand are dropped and their slots freed. The gauge and captures
        // they earned stay.
        for (int k = 0; k < GUN21_ZOMBIE_NUM; k++)
            if (zombies[k].state == 2 && zombies[k].mode == ZOMBIE_GRABBED &&
                CheckDoorCollision_Zombie(door, &zombiePositions[k]))
                zombies[k].state = 1;
        break;
    }
    if (doorStates[i] != 3) {
        for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
            SZombieRec& z = zombies[j];
            KfVectorNNGL& p = zombiePositions[j];
            // Skipping grabbed zombies makes each one count once, although the test runs on every
            // frame of the grab. A knocked zombie can still be caught.
            if (z.state != 2 || z.mode == ZOMBIE_GRABBED || !CheckDoorCollision_Zombie(door, &p))
                continue;
            // A zombie close to the middle keeps its x, and one further out is pulled to the
            // centre and checked for overlap. At the door at x 68, one at 60 is 8 off and stays,
            // while one at 78 is 10 off and moves to 68.
            if (std::fabs(p.x - door->x) > 8.7f) {
                p.x = door->x;
                ZombieOverlapCheck(j);
            }
            p.y = door->y + 8.3f;
            p.z = door->z;
            z.angle = 0;
            z.mode = ZOMBIE_GRABBED;
            ChangeZombieMotion(j, EZombieType(z.type), ZOMBIE_GRABBED);
            // The zombie takes over the hand's frame after its motion has changed, so both play in
            // step, including the slow stretch from frame 26 to 30.
            zombieFrames[j] = hands[i].frame;
            // A full norm of grabs adds up to just over 0.5. With norm 20 each gives 0.0251, and
            // twenty give 0.502. The extra 0.0001 keeps rounding from leaving the sum short. The
            // test on norm avoids a division by zero.
            IncSuccessGauge(opener, 0.5f / float(norm > 0 ? norm : 1) + 0.0001f, door, 0, 1, 0);
            captures += 1;
            Combo(opener);
            catchCounts[i] += 1;
            KillFx(GUN21_FX_KNOCK + j);
        }
    }
    // From hand frame 7 on nothing more is grabbed, as state 3 stops the calls to this method. An
    // empty hand changes to the withdraw motion at the same frame number, which is saved before
    // the change. A hand with a bomb is in state 4 and skips this.
    if (handStates[i] == 2 && hands[i].frame >= 7.0f) {
        if (catchCounts[i] == 0) {
            const float keep = hands[i].frame;
            ChangeHandMotion(i, HAND_WITHDRAW, 0);
            hands[i].frame = keep;
        }
        handStates[i] = 3;
    }
}

// A hand that is out also pushes zombies that touch it. They jump 10 units against their walking
// direction and play the knocked motion.
void CGunGame21::_knockBack()
{
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        if (handStates[i] < 2)
            continue;
        for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
            SZombieRec& z = zombies[j];
            if (z.state != 2 || knocked[j] || !CheckDoorCollision_Zombie2(j, &m_DoorPos[i], &zombiePositions[j]))
                continue;
            zombiePositions[j].x += z.angle == GUN21_ANGLE_LEFT ? -10.0f : 10.0f;
            z.mode = ZOMBIE_KNOCKED;
            ChangeZombieMotion(j, EZombieType(z.type), ZOMBIE_KNOCKED);
            // The flag outlasts the motion, so a zombie still within reach is not thrown back
            // again on the next frame.
            knocked[j] = 1;
            Fx(GUN21_FX_KNOCK + j, 4, 16, zombiePositions[j]);
        }
    }
}

// Advances one door and its hand. Door states: 0 closed, 1 open, 2 closing, 3 held open by a bomb.
// Hand states: 0 in, 1 waiting for the door, 2 grabbing, 3 past grabbing, 4 holding or throwing a
// bomb.
void CGunGame21::_doorsAndHands(int i)
{
    const float dt = mg::Scale();
    const signed char opener = doorOpener[i];
    SHandRec& h = hands[i];
    if (doorStates[i] != 0)
        doorFrames[i] += dt;
    SParalysisAcro& para = paralysisEffects[i];
    if (para.trunk)
        RunTrunk(para.trunk, para.position, 2.5f, 2.5f, 1.0f);

    const float doorLast = LastOf(doorMotions[i]);
    switch (doorStates[i]) {
    case 1:
        // Testing for less than 2 also lets through the hands Init leaves in state 0, which gives
        // the opening cycle without a shot.
        if (doorFrames[i] >= 15.0f && handStates[i] < 2)
            handStates[i] = 2;
        break;
    case 2:
        if (doorFrames[i] >= 11.0f && !closeEffectDone[i]) {
            FxScaled(GUN21_FX_DOOR_SHUT, 0, 12, m_DoorPos[i], KfVectorPoint(1.2f, 1.2f, 0.0f));
            if (phase != MG_READY) {
                Se(GUN21_SE_SHUT_A);
                Se(GUN21_SE_SHUT_B);
            }
            // The frame test stays true until the door is closed, so this flag limits the effect
            // and sounds to one per closing.
            closeEffectDone[i] = 1;
        }
        // The door counts as closed 15 frames before its motion ends and can be shot again from
        // then on. Everything the last opening left behind is cleared, and the opening motion is
        // set up for the next shot.
        if (doorFrames[i] >= doorLast - 15.0f) {
            doorStates[i] = 0;
            handStates[i] = 0;
            ChangeHandMotion(i, HAND_COME_OUT, 0);
            heldBomb[i] = -1;
            catchCounts[i] = bombHeld[i] = closeEffectDone[i] = 0;
            ChangeDoorMotion(i, GUN21_BANK, 55);
        }
        break;
    case 3:
        // Holds the door open just short of its last frame for as long as the hand has the bomb.
        if (doorFrames[i] >= doorLast)
            doorFrames[i] = doorLast - 1.0f;
        if (h.motionKind == HAND_THROW_BOMB && h.frame >= LastOf(h.motion)) {
            doorStates[i] = 2;
            ChangeDoorMotion(i, GUN21_BANK, 54);
        }
        break;
    default:
        break;
    }

    if (handStates[i] >= 2) {
        // With a catch, frames 26 to 30 run at 0.3 speed, so these four frames take about 13
        // steps. _zombies uses the same range and factor for grabbed zombies.
        const float step = catchCounts[i] > 0 && h.frame >= 26.0f && h.frame < 30.0f ? 0.3f * dt : dt;
        h.frame += step;
        if (h.linkActive) {
            h.linkFrame += step;
            // The blend reaches full weight four calls after a rate of 0. It grows per call and is
            // not scaled by the frame time.
            h.linkRate = std::fmin(h.linkRate + 0.25f, 1.0f);
            if (handModels[i])
                handModels[i]->SetLink(h.linkMotion, h.linkFrame, h.linkRate);
        }
    }
    // The hand has finished, so the door closes. A catch shakes the camera and plays its sound; an
    // empty hand costs the opener the combo.
    if ((handStates[i] == 2 || handStates[i] == 3) && h.frame >= LastOf(h.motion)) {
        h.frame = StartOf(h.motion);
        doorStates[i] = 2;
        ChangeDoorMotion(i, GUN21_BANK, 54);
        if (catchCounts[i] > 0) {
            if (pCamCtrlMgr) {
                KfVectorNNGL amp = KfVectorPoint(0.0f, 0.0f, 5.0f);
                pCamCtrlMgr->SetShake(&amp, 3.0f, 0, 0, 0.0f);
            }
            Se(GUN21_SE_CATCH_SHUT);
        } else if (opener == 0 || opener == 1) {
            combo[opener] = 0;
            if (g_pGameUI)
                g_pGameUI->DestroyCombo(opener);
        }
        handStates[i] = 0;
        ChangeHandMotion(i, HAND_COME_OUT, 0);
    }
    if ((handStates[i] == 2 || handStates[i] == 3) && catchCounts[i] > 0) {
        if (h.frame >= 15.0f && h.frame < 15.5f)
            Se(GUN21_SE_CATCH_15);
        // The half-frame window gives one sound in the slow stretch. At normal speed, 0.3 steps
        // from 26 reach 29.9 and then 30.2, and the next full step leaves the window at 31.2.
        if (h.frame >= 30.0f && h.frame < 30.5f)
            Se(GUN21_SE_CATCH_30);
    }
    if (handStates[i] == 4 && h.motionKind == HAND_HOLD_BOMB) {
        const int b = heldBomb[i];
        // Keeps the held bomb from running out. _bombs frees a caught bomb once its timer reaches
        // 30, so that count effectively starts with the throw.
        if (b >= 0 && b < GUN21_BOMB_NUM)
            skulls[b].timer = 0.0f;
        if (h.frame >= LastOf(h.motion)) {
            h.frame = 0.0f;
            holdLoops[i] += 1;
            // After 25 passes of the hold motion the hand throws. The hand offset is saved across
            // the motion change, the paralysis effect ends, and the bomb's own effect is switched
            // according to the side it came from.
            if (holdLoops[i] >= holdLoopLimit) {
                holdLoops[i] = 0;
                const KfVectorNNGL keep = handOffsets[i];
                ChangeHandMotion(i, HAND_THROW_BOMB, 0);
                handOffsets[i] = keep;
                DeleteTrunk(&para.trunk);
                if (b >= 0 && b < GUN21_BOMB_NUM && skulls[b].trunk) {
                    AckTrunk* t = skulls[b].trunk;
                    t->SetCurrentMomlistId(-1, 1, bombs[b].angle == GUN21_ANGLE_LEFT ? 3 : 1);
                    t->SetCurrentMomlistId(-1, 2, 1);
                    t->SetCurrentMomlistId(-1, 3, 1);
                }
            }
        }
    }
}

void CGunGame21::_zombies()
{
    const float dt = mg::Scale();
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
        SZombieRec& z = zombies[j];
        if (z.state != 2)
            continue;
        float& f = zombieFrames[j];
        KfVectorNNGL& p = zombiePositions[j];
        HyObject3D* model = z.type >= 0 && z.type < 3 ? zombieModels[z.type][j] : nullptr;
        // Grabbed zombies follow the hand's timing. Otherwise type 2 plays at normal speed and the
        // other types at double speed.
        if (z.mode == ZOMBIE_GRABBED)
            f += f >= 26.0f && f < 30.0f ? 0.3f * dt : dt;
        else
            f += z.type == 2 ? dt : 2.0f * dt;

        SHitBlend& hb = hitBlends[j];
        if (hb.active) {
            hb.frame += dt;
            // The hit reaction runs on top of the main motion and takes itself off the model when
            // it ends.
            if (hb.frame >= LastOf(hb.motion)) {
                if (model)
                    model->ResetMotionBlend();
                hb.active = 0;
            } else if (model) {
                model->SetMotionBlend(hb.frame);
            }
        }

        const float last = LastOf(zombieMotions[j]);
        const float dir = z.angle == GUN21_ANGLE_LEFT ? 1.0f : -1.0f;
        switch (z.mode) {
        case ZOMBIE_WALK:
            if (f >= last)
                f = StartOf(zombieMotions[j]) + 1.0f;
            // Type 2 moves forward only during frames 41 to 64 of its motion and stands still in
            // between; the other types move all the time.
            if (z.type != 2 || (f >= 41.0f && f <= 64.0f))
                p.x += dir * z.speed * dt;
            break;
        case ZOMBIE_GRABBED:
            // The slot becomes free when the grabbed motion ends, without waiting for the door.
            if (f >= last)
                z.state = 1;
            break;
        case ZOMBIE_KNOCKED:
            // A knocked zombie first drifts slightly forward. From frame 50 the types other than 2
            // already move back the way they came, so the turn below continues that movement.
            if (f <= 40.0f || z.type == 2)
                p.x += dir * 0.05f * dt;
            if (z.type != 2 && f >= 50.0f)
                p.x -= dir * z.speed * dt;
            if (f >= last) {
                // After a knock-back the zombie walks the other way: one that came from the left
                // now heads towards -x and leaves on the side where it entered.
                z.angle = z.angle == GUN21_ANGLE_LEFT ? GUN21_ANGLE_RIGHT : GUN21_ANGLE_LEFT;
                z.mode = ZOMBIE_WALK;
                ChangeZombieMotion(j, EZombieType(z.type), ZOMBIE_WALK);
            }
            break;
        default:
            break;
        }
        // Past 150 units on either side the slot is freed and its knock effect killed. Until then
        // a live effect is moved along with the zombie.
        if (p.x > 150.0f || p.x < -150.0f) {
            z.state = 1;
            KillFx(GUN21_FX_KNOCK + j);
        } else if (GunFx_Calls().alive(GUN21_FX_KNOCK + j)) {
            GunFx_Calls().setPos(GUN21_FX_KNOCK + j, p);
        }
    }
}

void CGunGame21::_bombs()
{
    const float dt = mg::Scale();
    for (int j = 0; j < GUN21_BOMB_NUM; j++) {
        if (bombs[j].state != 2)
            continue;
        SSkullAcro& s = skulls[j];
        // A free bomb moves 0.625 units a frame, so 300 units take 480 frames. A caught one stays
        // in place and counts its timer instead.
        if (!s.caught)
            s.position.x += bombs[j].angle == GUN21_ANGLE_LEFT ? 0.625f * dt : -0.625f * dt;
        else
            s.timer += dt;
        RunTrunk(s.trunk, s.position, 2.0f, 2.0f, 2.0f);
        if (s.position.x > 150.0f || s.position.x < -150.0f || s.timer >= 30.0f) {
            bombs[j].state = 1;
            // The trunk alone is deleted; the package stays with the slot until Clear.
            DeleteTrunk(&s.trunk);
        }
    }
}

void CGunGame21::_markers()
{
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        markerFrames[i] += mg::Scale();
        // The marker player is used only where a scene exists, while the frame counter runs and
        // wraps past 30 either way.
        if (markerScenes[i]) {
            markers[i].SetFrame(markerFrames[i]);
            markers[i].CalcScene(false);
        }
        if (markerFrames[i] > 30.0f)
            markerFrames[i] = 0.0f;
    }
}

// ---------------------------------------------------------------------------
// The end hooks

void CGunGame21::SuccessInit()
{
    for (int id = GUN21_FX_KNOCK; id < GUN21_FX_KNOCK + GUN21_ZOMBIE_NUM; id++)
        KillFx(id);
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        ChangeHandMotion(i, HAND_SUCCESS, 0);
        ChangeDoorMotion(i, GUN21_BANK, 55);
    }
}

void CGunGame21::FailedInit()
{
    for (int id = GUN21_FX_KNOCK; id < GUN21_FX_KNOCK + GUN21_ZOMBIE_NUM; id++)
        KillFx(id);
    for (int i = 0; i < GUN21_DOOR_NUM; i++) {
        ChangeHandMotion(i, HAND_FAILURE, 0);
        ChangeDoorMotion(i, GUN21_BANK, 55);
    }
}

// ---------------------------------------------------------------------------
// Registration

CMiniGame* GunGame21_New(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    CGunGame21* g = new CGunGame21(parent, gameNo, playerMode, level);
    g->wave2Captures = 4;
    g->wave3Captures = 10;
    // Init is called once the object is complete, since the constructor leaves it out. It keeps
    // the two wave thresholds set above.
    g->Init();
    return g;
}

namespace {
CMiniGame* MakeGunGame20(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    // Unlike GunGame21_New, this maker does no setup after construction.
    return new CGunGame20(parent, gameNo, playerMode, level);
}
CMiniGame* MakeGunGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CGunGame22(parent, gameNo, playerMode, level);
}
}  // namespace

void GunGame21_InstallHooks()
{
    MiniGame_SetFactory(GUN20_GAME_NO, MakeGunGame20);
    MiniGame_SetFactory(GUN21_GAME_NO, GunGame21_New);
    MiniGame_SetFactory(GUN22_GAME_NO, MakeGunGame22);
}
