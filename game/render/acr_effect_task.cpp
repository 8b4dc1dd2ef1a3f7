/*
 * Runs one effect trunk per task. Each frame a task places its trunk, steps it by the frame-time
 * scale, draws it on its own render layer and closes the step in Post; it kills itself once the
 * trunk ends, the life time runs out or the boss link asks for it. The trunk is deleted and set to
 * null inside Kill, so the later calls of the same frame test the pointer before they use it.
 * Pausing stops the stepping and the timer but not the drawing, so a paused effect stays on
 * screen. The free functions supply the layer, light and placement steps used by the tasks.
 */
#include "game/render/acr_effect_task.h"

#include <cstring>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "graphics/hy_vuzurara.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/nn/hy_spk_math.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

const AcrTaskLinks kRealLinks = {BossMgr_EndAllEffects};
// Held by value, so a set passed to AcrTaskLinks_Install need not outlive that call.
AcrTaskLinks s_links = kRealLinks;

bool _paused() { return g_CPauseMgr.paused != 0; }

}  // namespace

const AcrTaskLinks& AcrTaskLinksGet() { return s_links; }

const AcrTaskLinks& AcrTaskLinksReal() { return kRealLinks; }

void AcrTaskLinks_Install(const AcrTaskLinks* links) { s_links = links != nullptr ? *links : kRealLinks; }

HyEnv* AcrSetLayerUnit(int n)
{
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(n) : nullptr;
    if (env == nullptr)
        return nullptr;
    // Both current matrices are reset because the layer and its scene-kit environment each hold
    // their own; one left over from earlier drawing would otherwise stay in force.
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env->SetCurrentMatrix(&unit);
    if (SpkEnv* spk = env->GetSpkEnv()) {
        SpMatrix kitUnit;
        SpkMatrixUnit(&kitUnit);
        spk->SetCurrentMatrix(&kitUnit);
    }
    return env;
}

void AcrSelectEffectLight()
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(ACR_TASK_LIGHT_SCENE);
}

void AcrSetTrunkMatrix(AckTrunk* trunk, const NNS_MTX44* m)
{
    // The trunk's matrix and the source are different matrix classes; assigning through NNS_MTX44
    // copies just the 4x4 elements.
    static_cast<NNS_MTX44&>(trunk->status.matrix) = *m;
}

NNS_MOTION* AcrNnMotion(const HyMotion* motion)
{
    HyNnMotion* nn = motion != nullptr ? motion->_getNnMotion() : nullptr;
    return nn != nullptr ? nn->GetMotion() : nullptr;
}

NNS_OBJECT* AcrNnObject(const HyObject3D* object)
{
    const HyModel* model = object != nullptr ? object->GetDrawState().model : nullptr;
    HyNnObject* nn = model != nullptr ? model->_getNnObject() : nullptr;
    return nn != nullptr ? nn->GetObject() : nullptr;
}

void AcrFeedCoordinate(SpkCordinateObject* c, KfMatrixNNGL* nodes, const HyObject3D* model, HyMotion* motion,
                       float frame)
{
    // The table is handed over by address and not copied, so the character's matrices must stay
    // alive while the coordinate object uses them.
    c->nodeMatrixTable = reinterpret_cast<SpMatrix*>(nodes);
    c->drawObject = AcrNnObject(model);
    if (motion != nullptr) {
        c->nodeMotion = AcrNnMotion(motion);
        // A motion that starts at frame 30 and stands at frame 35 gives 5 here. Without a motion
        // the coordinate object keeps the motion and frame it had.
        c->SetMotionFrame(frame - motion->GetStartMotionFrame());
    }
}

// ---------------------------------------------------------------------------
// The base: life time and the boss's end of all effects

CAcrBase::CAcrBase(MlTask* parent) : MlTask(parent), hasLife(0), life(0.0f), timer(0.0f), hidden(0) {}

void CAcrBase::PostOut()
{
    if (_paused() || IsKilled())
        return;
    // Tested before the life time, so it also ends tasks that have no life set.
    if (s_links.bossEndAllEffects != nullptr && s_links.bossEndAllEffects() != 0) {
        Kill();
        return;
    }
    if (!hasLife)
        return;
    timer += FrameRateMgr_GetScale();
    // With a life of 300 and a scale of 1 the task ends on the 300th unpaused call, with a scale
    // of 2 on the 150th.
    if (timer >= life)
        Kill();
}

// ---------------------------------------------------------------------------
// The effect at the origin over the scene

CAcrStandard::CAcrStandard(MlTask* parent) : CAcrBase(parent), trunk(nullptr) {}

CAcrStandard::~CAcrStandard()
{
    // Null already after Kill, and deleting null does nothing; this serves a task destroyed
    // without Kill.
    delete trunk;
    trunk = nullptr;
}

void CAcrStandard::Main()
{
    if (_paused())
        return;
    // A task whose trunk could not be started has nothing to play.
    if (trunk == nullptr) {
        Kill();
        return;
    }
    // The result is not needed here: the trunk steps even when the layer is missing, and Draw
    // tests for it by itself.
    AcrSetLayerUnit(ACR_TASK_LAYER_STANDARD);
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    AcrSetTrunkMatrix(trunk, &unit);
    trunk->ServerExec(FrameRateMgr_GetScale());
    if (trunk->IsEnd())
        Kill();
}

void CAcrStandard::Draw()
{
    if (hidden || trunk == nullptr || g_EnvMgr == nullptr || !g_EnvMgr->IsEnableRender(ACR_TASK_LAYER_STANDARD))
        return;
    if (AcrSetLayerUnit(ACR_TASK_LAYER_STANDARD) == nullptr)
        return;
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}

void CAcrStandard::Post()
{
    // Skipped under the same pause flag as Main, so a paused trunk gets neither half of a step.
    if (!_paused() && trunk != nullptr)
        trunk->ServerPostExec();
}

void CAcrStandard::Kill()
{
    delete trunk;
    trunk = nullptr;
    MlTask::Kill();
}

// ---------------------------------------------------------------------------
// The effect bound to a character

int AcrReadCharacter(MlTask* task, SAcrCharacter* out)
{
    if (task == nullptr || out == nullptr)
        return 0;
    // The enemy test comes first, so a task that is both an enemy and a CAcrCharacter is read as
    // an enemy.
    if (CEnemyBase* enemy = dynamic_cast<CEnemyBase*>(task)) {
        // An enemy without a motion union still counts as a character, with null node matrices.
        out->nodeMatrices = enemy->m_pMatShot != nullptr ? enemy->m_pMatShot->nodeMatrices : nullptr;
        out->motion = enemy->m_MainLink.m_pMotion;
        out->motionFrame = enemy->m_MainLink.m_fFrame;
        out->position = enemy->m_Pos;
        out->rotation = enemy->m_Rot;
        return 1;
    }
    if (CAcrCharacter* chara = dynamic_cast<CAcrCharacter*>(task))
        return chara->GetAcrCharacter(out);
    return 0;
}

CAcrCoordinate::CAcrCoordinate(MlTask* parent)
    : CAcrBase(parent),
      colourOverride(0),
      overrideValues{0.0f, 0.0f, 0.0f, 0.0f},
      trunk(nullptr),
      fixedMatrix(nullptr),
      followMode(0),
      coordinate(nullptr),
      followedObject(nullptr)
{
    KfUnitMatrix(&offsetMatrix);
}

CAcrCoordinate::~CAcrCoordinate()
{
    // The trunk goes before the coordinate object, because MainOut hands it that object's pointer.
    delete trunk;
    trunk = nullptr;
    delete coordinate;
    coordinate = nullptr;
}

void CAcrCoordinate::CharacterPlacement(const SAcrCharacter& chara, const KfMatrixNNGL& rootNode,
                                        KfMatrixNNGL* out) const
{
    // For a character at (100, 0, 50) without rotation and a root node at (3, 12, 4), mode 0
    // places the effect at (97, 0, 46) and mode 1 at (97, -12, 46), both before the offset matrix.
    KfVectorNNGL root;
    KfGetMatrixTranslation(&root, &rootNode);
    KfVectorNNGL back = KfVectorPoint(-root.x, -root.y, -root.z);
    // Modes 0, 2, 3 and 4 keep the character's own height; every other
    // mode takes the root node's height off as well.
    if (followMode == 0 || (followMode >= 2 && followMode <= 4))
        back.y = 0.0f;
    KfUnitMatrix(out);
    KfTranslateMatrix(out, out, &chara.position);
    KfRotateMatrixXYZ(out, out, chara.rotation.x, chara.rotation.y, chara.rotation.z);
    // Applied after the turn, so the root offset is taken out along the character's own axes and
    // not the world's.
    KfTranslateMatrix(out, out, &back);
    nnMultiplyMatrix(out, out, &offsetMatrix);
}

void CAcrCoordinate::MainOut()
{
    if (_paused() || IsKilled())
        return;
    if (trunk == nullptr) {
        Kill();
        return;
    }
    AcrSetLayerUnit(ACR_TASK_LAYER_COORDINATE);
    SAcrCharacter chara;
    // Without a coordinate object the parent is not read at all, even if it is a character.
    if (coordinate != nullptr && AcrReadCharacter(GetParent(), &chara)) {
        AcrFeedCoordinate(coordinate, chara.nodeMatrices, followedObject, chara.motion, chara.motionFrame);
        trunk->SetCoordinateObject(coordinate);
        SpMatrix root;
        // A unit root has no offset, so the effect then sits at the character's position itself.
        if (!coordinate->GetNodeMatrix(&root, unsigned(ACR_TASK_ROOT_NODE)))
            SpkMatrixUnit(&root);
        KfMatrixNNGL rootNode;
        static_cast<NNS_MTX44&>(rootNode) = root;
        KfMatrixNNGL place;
        CharacterPlacement(chara, rootNode, &place);
        AcrSetTrunkMatrix(trunk, &place);
    } else {
        // No character to follow: the fixed placement (the unit one when
        // none was given).
        KfMatrixNNGL place;
        KfUnitMatrix(&place);
        // Only read here and not deleted by this class, so whoever sets it must keep it alive.
        if (fixedMatrix != nullptr)
            static_cast<NNS_MTX44&>(place) = *fixedMatrix;
        AcrSetTrunkMatrix(trunk, &place);
    }
    trunk->ServerExec(FrameRateMgr_GetScale());
    if (trunk->IsEnd())
        Kill();
}

void CAcrCoordinate::Draw()
{
    if (hidden || trunk == nullptr)
        return;
    // The first value is the alpha: {0.5, 1, 0, 0} gives red 1 and alpha 0.5.
    if (colourOverride) {
        trunk->status.color.r = overrideValues[1];
        trunk->status.color.g = overrideValues[2];
        trunk->status.color.b = overrideValues[3];
        trunk->status.color.a = overrideValues[0];
    }
    if (AcrSetLayerUnit(ACR_TASK_LAYER_COORDINATE) == nullptr)
        return;
    AcrSelectEffectLight();
    HyVuzuraraDraw(trunk);
}

void CAcrCoordinate::Post()
{
    if (!_paused() && trunk != nullptr)
        trunk->ServerPostExec();
}

void CAcrCoordinate::Kill()
{
    // Only the trunk goes now; the coordinate object stays until the destructor.
    delete trunk;
    trunk = nullptr;
    MlTask::Kill();
}

// ---------------------------------------------------------------------------
// A branch's matrix out of a running trunk

CVodozuviMatrixCalculator::CVodozuviMatrixCalculator() : ownerWord(0), trunk(nullptr), node(0)
{
    KfUnitMatrix(&baseMatrix);
    // Unit until the first successful read, so a follower that asks too early gets the origin.
    KfUnitMatrix(&lastMatrix);
}

int CVodozuviMatrixCalculator::GetMatrix(KfMatrixNNGL* out)
{
    // The trunk is asked whether it ended, so the owner must clear this pointer before deleting
    // it.
    const SpMatrix* top = trunk != nullptr && !trunk->IsEnd() ? trunk->_getMatrixPtr(node) : nullptr;
    if (top != nullptr) {
        static_cast<NNS_MTX44&>(lastMatrix) = *top;
        if (out != nullptr)
            *out = lastMatrix;
        return 1;
    }
    // A follower keeps the last known place when the effect ends.
    if (out != nullptr)
        *out = lastMatrix;
    return 0;
}
