/*
 * Gives stage articles their shared life: building from a creation record, drawing and cleaning
 * up. Draw and DrawCore get an environment from _chooseEnv and pass it to _drawWith, which sets
 * matrix, light scene and shadow bits, draws, then takes back the shadow bits and the LOD bias.
 * DrawMultiMotion follows the same path by itself, without the LOD bias. The matrix and light
 * scene are not restored afterwards.
 */
#include "game/stage/article_base.h"

#include "game/app/data_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/stage/article_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"

namespace {

// Turns the manager's LOD bias on or off for the current environment; nothing
// without a manager.
void lodBias(unsigned on)
{
    if (pArticleMgr != nullptr)
        pArticleMgr->SetArticleTextureLODBias(on);
}

void selectLightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

// Clears the shadow-cast control bits that ShadowMgr_SetShadowCast set.
void clearShadowCast(HyEnv* env)
{
    if (pShadowMgr == nullptr)
        return;
    env->_stackAttribute();
    // The mask leaves the other control bits as they are.
    env->GetCurrentAttribute()->m_control &= ARTICLE_SHADOW_CAST_CLEAR_MASK;
}

}  // namespace

CArticleBase::CArticleBase(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : MlTask(parent),
      m_Obj(nullptr),
      m_Slot(nullptr),
      m_NewScene(0),
      m_ScriptID(param->id),
      m_TypeCode(param->type),
      m_ParamB(param->param3),
      m_ModelBank(param->param13),
      m_ModelIndex(param->param14)
{
    m_Position = KfVectorPoint(param->pos[0], param->pos[1], param->pos[2]);
    m_Rotation.x = param->rot[0];
    m_Rotation.y = param->rot[1];
    m_Rotation.z = param->rot[2];
    m_Rotation.reserved = 0;
    m_Scale = KfVectorPoint(param->scale[0], param->scale[1], param->scale[2]);
    // A negative index means an article without a model: m_Obj stays null and drawing does its
    // setup but skips the object.
    if (m_ModelIndex >= 0) {
        m_Obj = CDataManager::DuplicateObject3D(m_ModelBank, m_ModelIndex);
        if (m_Obj != nullptr)
            m_Obj->SetMotion(nullptr);
    }
    SetReady(true);
    // Only remembered here; nothing is written through the slot until the destructor clears it.
    m_Slot = slot;
    m_NewScene = 1;
}

CArticleBase::~CArticleBase()
{
    if (m_Obj != nullptr) {
        m_Obj->Destroy();
        m_Obj = nullptr;
    }
    // Clearing the slot keeps its holder from using a deleted article, so the slot has to outlive
    // the article.
    if (m_Slot != nullptr) {
        *m_Slot = nullptr;
        m_Slot = nullptr;
    }
}

HyObject3D* CArticleBase::GetObj(int) { return m_Obj; }
// Stays 1 even without a model, so a caller that loops over the count must still expect null from
// GetObj.
int CArticleBase::GetNumObjs() { return 1; }
void CArticleBase::Vanish() { Kill(); }
void CArticleBase::Message(int, int) {}
void CArticleBase::GetParam(int, void*, void*) {}
void CArticleBase::SetParam(int, void*) {}

void CArticleBase::MakeMatrix(KfMatrixNNGL* out) const
{
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    HyObject3DComposeTRS(out, &unit, &m_Position, &m_Rotation, &m_Scale);
}

HyEnv* CArticleBase::_chooseEnv(int layer) const
{
    // Comes before the range tests, so with m_NewScene at 0 even a negative layer is replaced.
    // Otherwise a negative layer means the current environment, and one too high, or no manager,
    // gives null, on which the callers draw nothing.
    if (!m_NewScene)
        layer = ARTICLE_LAYER_OLD;
    if (layer < 0)
        return _hy_env_current;
    if (layer >= ARTICLE_LAYER_NUM || g_EnvMgr == nullptr)
        return nullptr;
    return g_EnvMgr->SetEnv(layer);
}

void CArticleBase::_drawWith(HyEnv* env, HyObject3D* object, int lightScene)
{
    // Switched off again at the end, so an early return added in between would leave the bias on
    // for later drawing.
    lodBias(1);
    KfMatrixNNGL m;
    MakeMatrix(&m);
    env->SetCurrentMatrix(&m);
    selectLightScene(lightScene);
    ShadowMgr_SetShadowCast(env);
    if (object != nullptr)
        object->Draw();
    clearShadowCast(env);
    lodBias(0);
}

void CArticleBase::Draw()
{
    if (!IsReady())
        return;
    HyEnv* env = _chooseEnv(GetDrawLayer());
    if (env != nullptr)
        _drawWith(env, m_Obj, ARTICLE_LIGHT_SCENE);
}

// Draws any given object at this article's position, rotation and scale, with the light scene and
// layer chosen by the caller.
void CArticleBase::DrawCore(HyObject3D* object, int lightScene, int layer)
{
    if (!IsReady())
        return;
    HyEnv* env = _chooseEnv(layer);
    if (env != nullptr)
        _drawWith(env, object, lightScene);
}

void CArticleBase::DrawMultiMotion(HyObject3D* object, KfMatrixNNGL* matrices, int count, const HyMotion** motions,
                                   float* frames, int, int)
{
    if (!IsReady())
        return;
    HyEnv* env = _chooseEnv(GetDrawLayer());
    if (env == nullptr)
        return;
    KfMatrixNNGL m;
    MakeMatrix(&m);
    env->SetCurrentMatrix(&m);
    selectLightScene(ARTICLE_LIGHT_SCENE_MULTI);
    ShadowMgr_SetShadowCast(env);
    // The cast only fits the callee's parameter type. With no object or a count of 0 the draw is
    // skipped, but the shadow bits are still set and cleared.
    if (object != nullptr && count > 0)
        object->DrawMultiMotion(matrices, count, const_cast<HyMotion**>(motions), frames);
    clearShadowCast(env);
}
