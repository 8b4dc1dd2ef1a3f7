// The heart hunt's lances: the warp grid, rising out of a hole, warping,
// throwing the dagger, being caught, exploding and rising again.
#include <cstdlib>

#include "game/app/data_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "model/Math/Math/nnmath.h"
#include "utility/vuzurara/ack_trunk.h"

// Drives a lance through its states: rising from a hole (1), warping over a grid (6), throwing the
// dagger (7), and being caught (2), exploding (4) and rising again. MotionMgr runs one step;
// Execute comes first because the state methods test the motionEnded and lanceTimer it updates.
// The grid built here has eight cells to a row, so cell 12 is column 4 of row 1, at x 8.15 and z
// -16.7. The dagger flies independently of the state, but uses the lance's own direction and
// toTarget values.
CLance::CLance()
    : lanceState(1), lanceTimer(0), warpStarted(0), lanceIndex(0), rebornHole(0), warpCell(0), daggerModel(nullptr),
      daggerPosition(KfVectorPoint(0, 4, 0)), daggerScale(KfVectorPoint(2, 2, 2)), daggerSpeed(2.0f),
      daggerThrown(0), daggerFlying(0), daggerTarget(KfVectorPoint(0, 0, 0)), daggerPackage(nullptr),
      daggerTrunk(nullptr), daggerEffectOn(0), warpOutPackage(nullptr), warpOutTrunk(nullptr),
      warpInPackage(nullptr), warpInTrunk(nullptr)
{
    for (int i = 0; i < GUN08_WARP_CELL_NUM; i++)
        warpCells[i] = KfVectorPoint(float(i % 8) * 16.3f - 57.05f, 0.0f, float(i / 8) * 16.7f - 33.4f);
    daggerRotation.Set(0, 0, 0);
    daggerModel = CDataManager::DuplicateObject3D(GUN08_BANK, 19);
    daggerPackage = Gun08_LoadPackage(15, 34);
    warpOutPackage = Gun08_LoadPackage(18, 37);
    warpInPackage = Gun08_LoadPackage(17, 36);
}

CLance::~CLance()
{
    if (daggerModel)
        daggerModel->Destroy();
    daggerModel = nullptr;
    Gun08_FreeEffect(&daggerTrunk, &daggerPackage);
    Gun08_FreeEffect(&warpOutTrunk, &warpOutPackage);
    Gun08_FreeEffect(&warpInTrunk, &warpInPackage);
    GunFx_Kill(GUN08_FX_LANCE + lanceIndex);
}

// Maps a hole to the cell where warping begins. An index outside the table gives -1, which
// Main_Warp takes as a sign to keep its present cell.
int CLance::StartCell(int hole)
{
    static const int kCells[GUN08_HOLE_NUM] = {33, 35, 12, 29, 30};
    return hole >= 0 && hole < GUN08_HOLE_NUM ? kCells[hole] : -1;
}

// Cells a warp must not land on. A cell number is row times 8 plus column, so 14 is column 6 of
// row 1. The list has to change together with the grid in the constructor.
bool CLance::HoleCell(int c) { return c == 4 || c == 14 || c == 16 || c == 27 || c == 37; }

void CLance::MotionMgr()
{
    if (lanceState == 0)
        return;
    Execute();
    DaggerMove();
    switch (lanceState) {
    case 1: Main_Jump(); break;
    case 2: Main_Caught(); break;
    case 4: PlayExplode(); break;
    case 6: Main_Warp(); break;
    case 7: Main_Flydagger(); break;
    default: break;
    }
}

void CLance::Execute()
{
    const float k = mg::Scale();
    // The timer stands still while the lance rises, so the warp rhythm starts only after that.
    if (lanceState != 1) {
        const int32_t t = int32_t(float(lanceTimer) + k);
        lanceTimer = t > 720 ? 0 : t;
    }
    motionEnded = 0;
    motionFrame += k;
    const float end = motion ? motion->GetMaxMotionFrame() : 0.0f;
    // A looping motion returns to its start and others hold their last frame. motionEnded is
    // cleared at the top of each call, so for a loop it is seen for one step only.
    if (motionFrame > end - 1.0f) {
        motionFrame = loopMotion ? (motion ? motion->GetStartMotionFrame() : 0.0f) : end - 1.0f;
        motionEnded = 1;
    }
    if (model)
        model->SetFrameMotion(motionFrame);
    Gun08_StepTrunk(warpInTrunk);
}

void CLance::UpdateDirection(KfVectorNNGL target) { CZombie::UpdateDirection(target); }

void CLance::DaggerMove()
{
    // The dagger flies straight on and does not stop at its target; it ends when daggerFlying is
    // cleared by a hit on a figure or by DaggerReborn. Turning the lance with UpdateDirection
    // during the flight would also bend the dagger's path.
    if (!daggerFlying)
        return;
    const float k = mg::Scale();
    if (toTargetX != 0.0f)
        daggerPosition.x += daggerSpeed * KfCos(direction) * k;
    if (toTargetZ != 0.0f)
        daggerPosition.z -= daggerSpeed * KfSin(direction) * k;
    daggerRotation.y += 0x1500;
    if (daggerRotation.y > 0x10000)
        daggerRotation.y -= 0x10000;
}

void CLance::Main_Jump()
{
    if (motionEnded) {
        GiveMotion(82);
        lanceState = 6;
    }
}

// Lasts a single step. State 4 then waits in PlayExplode until exploding is set.
void CLance::Main_Caught()
{
    GiveMotion(82);
    lanceState = 4;
}

// Starts the explosion once at the lance's current cell and hides the model, then steps the effect
// until it ends and Reborn takes over. A cell number outside the grid falls back to cell 0.
void CLance::PlayExplode()
{
    if (!exploding)
        return;
    if (explodeStarted == 0) {
        const KfVectorNNGL& at = warpCells[warpCell >= 0 && warpCell < GUN08_WARP_CELL_NUM ? warpCell : 0];
        Gun08_StartTrunkAt(&explodeTrunk, explodePackage, Gun08_Placement(at, 4.0f, 4.0f, 4.0f));
        explodeStarted = 1;
        visible = 0;
    }
    if (explodeTrunk) {
        Gun08_StepTrunk(explodeTrunk);
        if (explodeTrunk->IsEnd())
            Reborn();
    }
}

// Puts back what a full round has changed. warpStarted must be cleared so that Main_Warp starts
// from the cell belonging to the new hole, and visible because PlayExplode has hidden the model.
void CLance::Reborn()
{
    DaggerReborn();
    lanceState = 1;
    lanceTimer = 0;
    warpStarted = 0;
    exploding = 0;
    explodeStarted = 0;
    visible = 1;
    daggerEffectOn = 0;
    rebornHole = static_cast<int8_t>(std::rand() % 5);
    position.x = CGunGame08::HolePosition[rebornHole][0];
    position.z = CGunGame08::HolePosition[rebornHole][2];
    GiveMotion(76);
}

// Takes its place from warpCell, not from position. Main_Warp therefore calls it once before
// changing warpCell, for the cell being left, and once after, for the cell reached.
void CLance::_warpEffect(AckTrunk** trunk, CAvpVizovezo* package)
{
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    KfTranslateMatrix(&m, &m, &warpCells[warpCell]);
    KfRotateMatrixXYZ(&m, &m, rotation.x, rotation.y, rotation.z);
    nnScaleMatrix(&m, &m, scale.x, scale.y, scale.z);
    Gun08_StartTrunkAt(trunk, package, m);
}

void CLance::Main_Warp()
{
    // Runs on the first step after rising. Setting the timer to 0 also lets the test below pass,
    // so the first warp follows at once and later ones come when the timer reaches a multiple of
    // 60.
    if (warpStarted == 0) {
        const int c = StartCell(rebornHole);
        if (c >= 0)
            warpCell = c;
        position.x = warpCells[warpCell].x;
        position.z = warpCells[warpCell].z;
        warpStarted = 1;
        lanceTimer = 0;
    }
    if (lanceTimer % 60 != 0)
        return;
    _warpEffect(&warpOutTrunk, warpOutPackage);
    const int from = warpCell;
    const int column = from % 8;
    int c;
    // Draws steps at random until one is allowed, so the step table must offer at least one legal
    // move from each cell the lance can reach.
    for (;;) {
        const int step = CGunGame08::Phase3EnemyMovePosionNo[std::rand() & 7];
        c = from + step;
        if (c < 0 || c > 39)
            continue;
        // In the outer columns a sideways step would come out at the far end of another row. From
        // cell 8 a step of -1 gives 7, and from cell 15 a step of 1 gives 16; both are refused.
        if (column == 0 && (step == -1 || step == -9 || step == 7))
            continue;
        if (column == 7 && (step == 1 || step == 9 || step == -7))
            continue;
        if (HoleCell(c))
            continue;
        break;
    }
    warpCell = c;
    position.x = warpCells[c].x;
    position.z = warpCells[c].z;
    _warpEffect(&warpInTrunk, warpInPackage);
    Gun08_Se(GUN08_SE_WARP);
}

void CLance::Main_Flydagger()
{
    if (subStep == 0) {
        GiveMotion(77);
        subStep = 1;
        return;
    }
    // The dagger leaves the hand around frame 64. At a small frame scale several steps fall inside
    // this window, and InitDaggerDir ignores the repeats.
    if (motionFrame > 63.0f && motionFrame < 65.0f)
        InitDaggerDir(daggerTarget);
    if (motionEnded) {
        GiveMotion(82);
        subStep = 0;
        lanceState = 6;
    }
}

void CLance::InitDaggerDir(KfVectorNNGL target)
{
    // The aim is fixed at the first call of a throw. Once daggerThrown and daggerEffectOn are both
    // set, further calls change nothing until DaggerReborn allows a new throw.
    if (daggerThrown == 0) {
        daggerPosition.x = position.x;
        daggerPosition.z = position.z;
        UpdateDirection(target);
        daggerEffectOn = 0;
        daggerFlying = 1;
        daggerThrown = 1;
    } else if (daggerEffectOn) {
        return;
    }
    Gun08_RestartTrunk(&daggerTrunk, daggerPackage);
    daggerEffectOn = 1;
    Gun08_Se(GUN08_SE_LAUNCH);
}

void CLance::DaggerReborn()
{
    daggerThrown = 0;
    daggerFlying = 0;
}

// The dagger and warp-out effects are stepped here, whereas Execute steps the warp-in effect and
// PlayExplode the explosion. Stepping those two here as well would run them at double speed.
void CLance::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->SetEnv(5))
        return;
    if (visible && model) {
        KfVectorNNGL p = position;
        KfRotationNNGL r = rotation;
        KfVectorNNGL s = scale;
        model->Draw(&p, &r, &s);
    }
    if (daggerFlying) {
        if (daggerModel) {
            KfVectorNNGL p = daggerPosition;
            KfRotationNNGL r = daggerRotation;
            KfVectorNNGL s = daggerScale;
            daggerModel->Draw(&p, &r, &s);
        }
        if (daggerTrunk) {
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            KfTranslateMatrix(&m, &m, &daggerPosition);
            KfRotateMatrixXYZ(&m, &m, daggerRotation.x, daggerRotation.y, daggerRotation.z);
            nnScaleMatrix(&m, &m, daggerScale.x, daggerScale.y, daggerScale.z);
            Gun08_PlaceTrunk(daggerTrunk, m);
            Gun08_StepTrunk(daggerTrunk);
            Gun08_QueueTrunk(daggerTrunk);
        }
    }
    Gun08_QueueTrunk(explodeTrunk);
    if (warpOutTrunk) {
        Gun08_StepTrunk(warpOutTrunk);
        Gun08_QueueTrunk(warpOutTrunk);
    }
    Gun08_QueueTrunk(warpInTrunk);
}
