/*
 * Draws simple props and runs a monitor whose picture is rendered live. CPUT01 places one shared
 * model with its own matrix. CMONITOR00 shows render layer 0 on its model: the constructor binds
 * the layer's colour texture and starts the effects, Main advances them, Post finishes the step,
 * and Draw renders them to layer 0 before it draws the model on the normal layer. The effects use
 * the data of the monitor's package, so they must go before it. CPOSTER01 only turns two messages
 * into an effect start.
 */
#include "game/stage/put01.h"

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/app/shader_flag_tbl.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/stage_draw.h"
#include "game/stage/stage_parts.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_model.h"
#include "graphics/hy_nn_shader_manager.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_texture.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/nn/hy_spk_math.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

bool paused() { return StageObj_Paused(); }
void lightScene(int scene) { StageObj_LightScene(scene); }
HyEnv* setEnv(int layer) { return StageObj_SetEnv(layer); }
// Fetches a layer for work on its lights, where setEnv is for making it the current one.
HyEnv* layerEnv(int layer) { return g_EnvMgr != nullptr ? g_EnvMgr->GetEnv(layer) : nullptr; }
void unitCurrent(HyEnv* env) { StageObj_UnitCurrent(env); }

}  // namespace

// ---------------------------------------------------------------------------
// CPUT01 and CPRIMITIVEPUT

HyObject3D* CPUT01::SharedObject()
{
    if (CDataManager::GetObject3DNum(PUT_SHARED_BANK) <= PUT_SHARED_OBJECT)
        return nullptr;
    return DataMgr_GetObject3D(PUT_SHARED_BANK, PUT_SHARED_OBJECT);
}

void CPUT01::Draw()
{
    HyObject3D* shared = SharedObject();
    HyEnv* env = setEnv(ARTICLE_LAYER_NEW);
    if (shared == nullptr || env == nullptr)
        return;
    // The model is shared by all these props, so the placement goes into the environment's current
    // matrix just before drawing and is not stored in the object.
    KfMatrixNNGL m;
    MakeMatrix(&m);
    env->SetCurrentMatrix(&m);
    lightScene(PUT_LIGHT_SCENE);
    shared->Draw();
}

// ---------------------------------------------------------------------------
// CMONITOR00

CMONITOR00::CMONITOR00(MlTask* parent, const SArticleCreateParam* param, CArticleBase** slot)
    : CArticleRenderTex(parent, param, slot), m_Package(nullptr), m_Trunk{nullptr, nullptr}, m_Ambient(nullptr),
      m_Parallel(nullptr)
{
    m_Layer[0] = MONITOR_LAYER;
    m_TexWidth = m_TexHeight = MONITOR_TEX_SIZE;
    m_ScreenWidth = m_ScreenHeight = MONITOR_TEX_SIZE;
    m_Aspect = MONITOR_ASPECT;
    Init(MONITOR_LAYER);

    HyTexture* textures = m_Obj != nullptr ? m_Obj->GetDrawState().texture : nullptr;
    // Without a colour texture for the layer, the model keeps its own texture in this slot.
    if (textures != nullptr && g_EnvMgr != nullptr && g_EnvMgr->m_pColorTex[MONITOR_LAYER] != nullptr)
        textures->ChangeTextureBySurface(g_EnvMgr->m_pColorTex[MONITOR_LAYER], MONITOR_SCREEN_TEXTURE);

    // The package's shaders are made with the effect list's flag table. A
    // bank without the entries leaves the monitor without a picture.
    HyNnSetShaderFlagTable(ShaderFlagTblList[MONITOR_SHADER_FLAG_TABLE]);
    m_Package = AvpVizovezo_LoadFromBank(MONITOR_BANK, MONITOR_DATA_ENTRY, MONITOR_RESOURCE_ENTRY, 0);
    // StageParts_StartTrunk gives null for a missing package or an effect that does not start, so
    // each slot may be null on its own and every loop over m_Trunk has to test it.
    for (int i = 0; i < MONITOR_TRUNKS; i++)
        m_Trunk[i] = StageParts_StartTrunk(m_Package, i);
    // The flag table is global. Without this, shaders made later for other objects would be built
    // with the effect table.
    HyNnSetShaderFlagTable(GetDefaultDrawObjShaderFlagTbl());

    if (HyEnv* env = layerEnv(MONITOR_LAYER)) {
        KfColorNNGL ambient, colour;
        ambient.r = 0.2f;
        ambient.g = 0.25f;
        ambient.b = 0.3f;
        ambient.a = 1.0f;
        colour.r = 0.9f;
        colour.g = 0.95f;
        colour.b = 1.0f;
        colour.a = 1.0f;
        // Brings the direction to length 1: the length is about 0.539, which gives about (0,
        // 0.928, 0.371).
        const float length = std::sqrt(0.5f * 0.5f + 0.2f * 0.2f);
        KfVectorNNGL direction = KfVectorDirection(0.0f, 0.5f / length, 0.2f / length);
        m_Ambient = new HyLight();
        m_Ambient->SetLightAmbient(&ambient);
        m_Parallel = new HyLight();
        m_Parallel->SetLightParallel(&direction, &colour);
        // The light pack keeps these pointers, so the destructor has to take them out again before
        // the lights go.
        env->GetBaseLightPack()->_setLightAmbient(m_Ambient);
        env->GetBaseLightPack()->_setLight(0, m_Parallel);
    }
}

CMONITOR00::~CMONITOR00()
{
    // The trunks run on the package's data and must be deleted first.
    for (AckTrunk*& trunk : m_Trunk) {
        delete trunk;
        trunk = nullptr;
    }
    delete m_Package;
    m_Package = nullptr;
    if (m_Ambient != nullptr || m_Parallel != nullptr) {
        if (HyEnv* env = layerEnv(MONITOR_LAYER)) {
            HyLightPack* pack = env->GetBaseLightPack();
            // A light is taken out only while the pack still holds this monitor's own. If another
            // monitor has set its lights on the layer since, those stay.
            if (pack->ambient == m_Ambient)
                pack->_setLightAmbient(nullptr);
            if (pack->lights[0] == m_Parallel)
                pack->_setLight(0, nullptr);
        }
        // Lights belong to the object manager, which deletes them at a later
        // frame end.
        if (m_Ambient != nullptr)
            m_Ambient->Destroy();
        if (m_Parallel != nullptr)
            m_Parallel->Destroy();
        m_Ambient = m_Parallel = nullptr;
    }
}

void CMONITOR00::Main()
{
    if (paused() || m_Package == nullptr)
        return;
    HyEnv* env = setEnv(MONITOR_LAYER);
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    for (AckTrunk* trunk : m_Trunk) {
        if (trunk == nullptr)
            continue;
        // env may be null here; unitCurrent then does nothing and the effect is advanced all the
        // same.
        unitCurrent(env);
        // The unit matrix runs the effect around the origin of layer 0, because its picture does
        // not depend on where the monitor stands in the stage.
        SpkMatrixCopy(&trunk->status.matrix, reinterpret_cast<const SpMatrix*>(&unit));
        trunk->ServerExec(FrameRateMgr_GetScale());
    }
}

void CMONITOR00::Draw()
{
    // There is no pause test, so the picture is still drawn while paused and merely stops moving,
    // since Main and Post do not advance it.
    HyEnv* env = setEnv(MONITOR_LAYER);
    if (m_Package != nullptr && env != nullptr) {
        unitCurrent(env);
        for (AckTrunk* trunk : m_Trunk) {
            if (trunk == nullptr)
                continue;
            lightScene(MONITOR_LIGHT_SCENE_EFFECT);
            HyVuzuraraDraw(trunk);
        }
    }
    DrawCore(m_Obj, MONITOR_LIGHT_SCENE_MODEL, ARTICLE_LAYER_NEW);
}

void CMONITOR00::Post()
{
    if (paused() || m_Package == nullptr)
        return;
    setEnv(MONITOR_LAYER);
    for (AckTrunk* trunk : m_Trunk)
        if (trunk != nullptr)
            trunk->ServerPostExec();
}

// ---------------------------------------------------------------------------
// CPOSTER01

void CPOSTER01::Message(int msg, int)
{
    if (msg != POSTER_MSG_A && msg != POSTER_MSG_B)
        return;
    // The package is looked up for each message and not kept, because the article manager owns it
    // and may reload it.
    CAvpVizovezo* package = pArticleMgr != nullptr ? pArticleMgr->m_StageVodozuvi : nullptr;
    StartEffect(0, package, POSTER_EFFECT);
}
