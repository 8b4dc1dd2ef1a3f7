// The apple-tree game's catchers: idle, walk and early walk, the stun and
// the one-time change of look after the first stun.
#include "game/gungames/apple04/gun_game05.h"
#include "game/gungames/apple04/gun_game05_local.h"
#include "game/app/data_mgr.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/acr_effect_task.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"

using namespace gun05;

namespace {

// Steps each catcher through a loop of standing, walking and turning round, in which the travel
// lies in the animation itself: catcherBase holds still while a motion plays and takes over the
// root node's x when it ends. A stun suspends the loop without losing its place, since
// catcherFrame is left alone until the stun model's motion has ended. The first such ending also
// calls _swap, which replaces the models, so the motion has to be set again afterwards.
const int kRootNode[2] = {1, 2};
// Yaw by catcher, then by facing, at 65536 units a turn. The rows are mirrored, so catchers with
// equal catcherFacing look opposite ways.
const int32_t kFacing[2][2] = {{0x4000, 0xc000}, {0xc000, 0x4000}};
const int kSwapCatcher[2] = {68, 66};
const int kSwapBasket[2] = {51, 49};
constexpr int kHeadNode = 17;

float Start(const HyMotion* m) { return m ? m->GetStartMotionFrame() : 0.0f; }

void SetMotion(HyObject3D* model, HyMotion* motion, float frame)
{
    if (model && motion) {
        model->SetMotion(motion);
        model->SetFrameMotion(frame);
    }
}

}  // namespace

void CGunGame05::MotionControl()
{
    _catcherStep(0);
    _catcherStep(1);
}

void CGunGame05::_catcherStep(int c)
{
    const float scale = mg::Scale();
    const int l = level >= 0 && level < 16 ? level : 0;
    const float idleStep = ((c == 0 ? 1.0f : 0.75f) + WalkSpeed[l]) * scale;
    const float walkStep = c == 0 ? (1.0f + WalkSpeed[l]) * scale : scale + WalkSpeed[l];
    const int state = catcherState[c];
    HyMotion* own = catcherMotion[c][state == CATCHER_IDLE ? MOT_IDLE : state == CATCHER_WALK ? MOT_WALK : MOT_EARLY];

    catcherPos[c] = catcherBase[c];
    if (stunTimer[c] > 0) {
        if (state != CATCHER_EARLY_WALK && MotionPlay(stunModel[c].model, scale) == 1) {
            stunTimer[c] = 0;
            if (!swapped[c])
                _swap(c);
            // After a swap catcher[c] is a new duplicate without this motion. It is set at the
            // held frame, and the next step goes on from there.
            SetMotion(catcher[c], own, catcherFrame[c]);
        }
    } else {
        catcherFrame[c] += state == CATCHER_IDLE ? idleStep : walkStep;
    }
    if (own && catcherFrame[c] >= own->GetMaxMotionFrame()) {
        // Read while the model still has the finished motion and the old yaw; after SetMotion or
        // the turn the node would give another x and the catcher would jump.
        catcherBase[c].x = NodePos(catcher[c], kRootNode[c], catcherPos[c], catcherRot[c], catcherScale[c]).x;
        catcherPos[c] = catcherBase[c];
        if (state == CATCHER_IDLE) {
            cycleCount[c] += 1;
            cycleCount[c] = 0;
            const bool early = subPhase == 0;
            catcherState[c] = early ? CATCHER_EARLY_WALK : CATCHER_WALK;
            HyMotion* walk = catcherMotion[c][early ? MOT_EARLY : MOT_WALK];
            catcherFrame[c] = Start(walk);
            SetMotion(catcher[c], walk, catcherFrame[c]);
        } else {
            catcherState[c] = CATCHER_IDLE;
            catcherFrame[c] = Start(catcherMotion[c][MOT_IDLE]);
            SetMotion(catcher[c], catcherMotion[c][MOT_IDLE], catcherFrame[c]);
            // Only a finished walk turns the catcher: from facing 0, catcher 0 goes to facing 1
            // and yaw 0x4000, a quarter turn, and catcher 1 to 0xc000.
            catcherFacing[c] = catcherFacing[c] == 0 ? 1 : 0;
            catcherRot[c].y = kFacing[c][catcherFacing[c] == 1 ? 0 : 1];
        }
    }
    if (catcher[c])
        catcher[c]->SetFrameMotion(catcherFrame[c]);
}

void CGunGame05::_swap(int c)
{
    if (catcher[c])
        catcher[c]->Destroy();
    catcher[c] = CDataManager::DuplicateObject3D(GUN05_BANK, kSwapCatcher[c]);
    if (basket[c])
        basket[c]->Destroy();
    basket[c] = CDataManager::DuplicateObject3D(GUN05_BANK, kSwapBasket[c]);
    if (c == 0) {
        KfMatrixNNGL m;
        if (!catcher[c] || !catcher[c]->GetNodeConverted(&m, &catcherPos[c], &catcherRot[c], &catcherScale[c], kHeadNode)) {
            // Without a head node the smoke gets the catcher's own placement. The unit matrix
            // comes first because the compose call also takes m as input.
            KfUnitMatrix(&m);
            HyObject3DComposeTRS(&m, &m, &catcherPos[c], &catcherRot[c], &catcherScale[c]);
        }
        delete headSmoke;
        CTrunk* t = new CTrunk(1.0f);
        headSmoke = t;
        AcrSetTrunkMatrix(t, &m);
        if (smokePackage)
            t->Start(smokePackage->GetDataInst(), 0, nullptr, smokePackage->GetMomServer(),
                     smokePackage->GetLightServer());
        else
            t->Start(nullptr, 0, nullptr, nullptr, nullptr);
    }
    swapped[c] = 1;
}
