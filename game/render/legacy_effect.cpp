/*
 * Steps and draws effect trunks, each owned by a task's record or an element that deletes it once
 * it has ended. MainOut places the trunk and advances it by the frame-time scale; the post-frame
 * step comes from Post in CEffectTask, but from MainOut itself in CEffectPlayer. A pause stops the
 * stepping, not the drawing. Releasing a trunk sets its pointer to null, which the other per-frame
 * calls test before they use it.
 */
#include "game/render/legacy_effect.h"

#include <algorithm>
#include <cmath>

#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_class_wrapper.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool _paused() { return g_CPauseMgr.paused != 0; }

}  // namespace

// ---------------------------------------------------------------------------
// The drawable object

CObject3D::CObject3D()
    : object(nullptr),
      materialMotion(nullptr),
      model(nullptr),
      drawFlag(0),
      motionSpeed(1.0f),
      materialFrame(0.0f),
      materialSpeed(1.0f)
{
    std::fill(words, words + OBJECT3D_WORDS, -1);
    KfUnitMatrix(&matrix);
}

CObject3D::~CObject3D() { Clear(); }

KfMatrixNNGL* CObject3D::VehicleGetMatrix() { return &matrix; }

NNS_OBJECT* CObject3D::VehicleGetObject() { return AcrNnObject(object); }

NNS_MOTION* CObject3D::VehicleGetMotion() { return object != nullptr ? AcrNnMotion(object->GetDrawState().motion) : nullptr; }

float CObject3D::VehicleGetFrame() { return object != nullptr ? object->GetDrawState().frame : 0.0f; }

void CObject3D::Main()
{
    const float dt = FrameRateMgr_GetScale();
    if (object != nullptr && object->GetDrawState().motion != nullptr) {
        const float end = object->GetDrawState().motion->GetMaxMotionFrame();
        // The frame stops at the end rather than looping: 59.5 plus 1 with an end of 60 gives 60.
        object->SetFrameMotion(std::min(object->GetDrawState().frame + motionSpeed * dt, end));
    }
    if (materialMotion != nullptr) {
        materialFrame += materialSpeed * dt;
        const float end = materialMotion->GetMaxMotionFrame();
        // fmod by 0 would give NaN, so a motion without length is left unwrapped. fmod keeps the
        // sign, so a negative speed needs the shift below: -0.5 with an end of 30 becomes 29.5.
        if (end > 0.0f) {
            materialFrame = std::fmod(materialFrame, end);
            if (materialFrame < 0.0f)
                materialFrame += end;
        }
    }
}

void CObject3D::Draw()
{
    if (object == nullptr || !drawFlag)
        return;
    if (materialMotion != nullptr && model != nullptr)
        model->ExecMaterialMotion(materialMotion, materialFrame);
    HyEnv* env = g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(LEGACY_EFFECT_LAYER) : nullptr;
    if (env == nullptr)
        return;
    env->SetCurrentMatrix(&matrix);
    object->Draw();
}

// Can be called again, as the destructor does, because the pointers are null afterwards. The draw
// flag, matrix, speeds and material frame are kept for the next object.
int CObject3D::Clear()
{
    if (object != nullptr)
        object->Destroy();
    object = nullptr;
    if (model != nullptr)
        model->Destroy();
    model = nullptr;
    materialMotion = nullptr;
    std::fill(words, words + OBJECT3D_WORDS, -1);
    return -1;
}

// ---------------------------------------------------------------------------
// The effect record and the tasks around it

CEffect::CEffect()
    : trunk(nullptr),
      word(0),
      layer(LEGACY_EFFECT_LAYER),
      timeScale(1.0f),
      coordinate(nullptr),
      matrixSource(nullptr),
      followed(nullptr),
      coordinateSource(nullptr)
{
}

CEffect::~CEffect() { End(); }

// The trunk goes first, as it may have been handed the coordinate object by SetCoordinateObject.
// Kill and both destructors call this in turn, so each pointer must be null once deleted.
// coordinateSource is not reset.
void CEffect::End()
{
    matrixSource = nullptr;
    followed = nullptr;
    delete trunk;
    trunk = nullptr;
    delete coordinate;
    coordinate = nullptr;
}

CEffectTask::CEffectTask(MlTask* parent) : MlTask(parent) {}

CEffectTask::~CEffectTask() { effect.End(); }

void CEffectTask::MainOut()
{
    if (_paused() || IsKilled())
        return;
    AckTrunk* trunk = effect.trunk;
    // A task without a trunk dies at its first unpaused MainOut, so the trunk must be set before
    // that.
    if (trunk == nullptr || trunk->IsEnd()) {
        Kill();
        return;
    }
    KfMatrixNNGL place;
    KfUnitMatrix(&place);
    // One source places the trunk, tried in the order matrixSource, followed, coordinateSource.
    // With none of them, or a null matrix, it is placed at the identity.
    if (effect.matrixSource != nullptr) {
        if (const KfMatrixNNGL* m = effect.matrixSource->VehicleGetMatrix())
            place = *m;
    } else if (effect.followed != nullptr) {
        CObject3D* o = effect.followed;
        if (effect.coordinate != nullptr) {
            effect.coordinate->nodeMotion = o->VehicleGetMotion();
            effect.coordinate->SetMotionFrame(o->VehicleGetFrame());
            trunk->SetCoordinateObject(effect.coordinate);
        }
        if (const KfMatrixNNGL* m = o->VehicleGetMatrix())
            place = *m;
    } else if (effect.coordinateSource != nullptr) {
        CCoordinateSource* src = effect.coordinateSource;
        if (const KfMatrixNNGL* m = src->GetMatrix())
            place = *m;
        if (effect.coordinate != nullptr) {
            // The cast takes the table as it is, so both matrix types must share one memory
            // layout.
            effect.coordinate->nodeMatrixTable = reinterpret_cast<SpMatrix*>(src->GetNodeMatrices());
            trunk->SetCoordinateObject(effect.coordinate);
        }
    }
    AcrSetTrunkMatrix(trunk, &place);
    // A time scale of 0.5 at a frame-time scale of 2 steps the trunk by 1.
    trunk->ServerExec(effect.timeScale * FrameRateMgr_GetScale());
}

void CEffectTask::Draw()
{
    if (effect.trunk == nullptr || g_EnvMgr == nullptr || g_EnvMgr->SetEnv(effect.layer) == nullptr)
        return;
    AcrSelectEffectLight();
    HyVuzuraraDraw(effect.trunk);
}

void CEffectTask::Post()
{
    if (!_paused() && effect.trunk != nullptr)
        effect.trunk->ServerPostExec();
}

void CEffectTask::Kill()
{
    // Ended now and not at deletion, so Draw and Post find a null trunk if they still run for the
    // killed task.
    effect.End();
    MlTask::Kill();
}

// effect.matrixSource is not set here; the matrix moves the effect only once matrixSource points
// at this task.
CMatrixEffectTask::CMatrixEffectTask(MlTask* parent) : CEffectTask(parent) { KfUnitMatrix(&matrix); }

// ---------------------------------------------------------------------------
// The element and its player

CEffectElement::CEffectElement()
    : words{0, 0, 0},
      active(0),
      draw(0),
      lightFlag(0),
      detached(0),
      followNodes(0),
      character(nullptr),
      coordinate(nullptr),
      modelObject(nullptr),
      alive(0),
      trunk(nullptr),
      moreWords{0, 0},
      fade(0),
      fadeTimer(0.0f),
      blendFlag(0)
{
    KfUnitMatrix(&matrix);
}

CEffectElement::~CEffectElement() { Exit(); }

void CEffectElement::Execute(KfMatrixNNGL* m)
{
    if (trunk == nullptr || !active)
        return;
    // detached stops the binding to the nodes only; the matrix passed in is still taken below.
    if (followNodes && !detached && character != nullptr && coordinate != nullptr) {
        if (SEffectNodeRecord* rec = character->GetNodeRecord()) {
            AcrFeedCoordinate(coordinate, rec->nodeMatrices, modelObject, rec->motion, rec->motionFrame);
            trunk->SetCoordinateObject(coordinate);
        }
    }
    if (m != nullptr)
        matrix = *m;
    const float dt = FrameRateMgr_GetScale();
    if (fade) {
        // 30 frames into the fade the factor is 1 - 30/60 = 0.5, on alpha as well as on the
        // colours. At 0 the element still lives on until its trunk ends.
        fadeTimer = std::min(fadeTimer + dt, EFFECT_ELEMENT_FADE_FRAMES);
        const float a = 1.0f - fadeTimer / EFFECT_ELEMENT_FADE_FRAMES;
        trunk->status.color.r = trunk->status.color.g = trunk->status.color.b = trunk->status.color.a = a;
    }
    AcrSetTrunkMatrix(trunk, &matrix);
    trunk->ServerExec(dt);
    // Exit deletes the trunk, so a caller has to test alive or trunk before touching it again.
    if (trunk->IsEnd())
        Exit();
}

void CEffectElement::Exit()
{
    delete trunk;
    trunk = nullptr;
    delete coordinate;
    coordinate = nullptr;
    alive = 0;
}

CEffectPlayer::CEffectPlayer(MlTask* parent) : MlTask(parent) {}

CEffectPlayer::~CEffectPlayer() { element.Exit(); }

void CEffectPlayer::MainOut()
{
    if (_paused() || IsKilled())
        return;
    KfMatrixNNGL* world = nullptr;
    // A parent of another type leaves the matrix null, and the element then keeps its last place.
    if (element.followNodes)
        if (CEffectCharacter* parent = dynamic_cast<CEffectCharacter*>(GetParent()))
            world = parent->GetWorldMatrix();
    element.Execute(world);
    // alive starts at 0, so whoever fills in the element must set it, or the first unpaused
    // MainOut kills the player.
    if (!element.alive) {
        Kill();
        return;
    }
    if (element.active && element.trunk != nullptr)
        element.trunk->ServerPostExec();
}

void CEffectPlayer::Draw()
{
    if (!element.alive || element.trunk == nullptr || !element.draw || !element.active)
        return;
    HyEnv* env = AcrSetLayerUnit(LEGACY_EFFECT_LAYER);
    if (env == nullptr)
        return;
    if (element.blendFlag) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_sortPriority = int16_t(LEGACY_EFFECT_BLEND_GROUP);
    }
    AcrSelectEffectLight();
    HyVuzuraraDraw(element.trunk);
    // Puts back the fixed group 127, not the priority found before; later draws with this
    // attribute would otherwise go on under 128.
    if (element.blendFlag) {
        env->_stackAttribute();
        env->GetCurrentAttribute()->m_sortPriority = int16_t(LEGACY_EFFECT_DEFAULT_GROUP);
    }
}

void CEffectPlayer::Kill()
{
    element.Exit();
    MlTask::Kill();
}
