#include "game/pedalgames/piedodge22/pedal_game22.h"

#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "spangle/cellsprite/cs_data.h"
#include "utility/vuzurara/ack_trunk.h"

CP22CamMgr::CP22CamMgr(MlTask* parent) : MlTask(parent) {}

CP22CamMgr::~CP22CamMgr() = default;

bool P22_ObjOwnsModel(int slot)
{
    return slot == 1 || slot == 3 || slot == 4 || slot == 6;
}

CPedalGame22::CPedalGame22(MlTask* parent, int gameNo, signed char playerMode, signed char level)
    : CPedalGameFrame(parent, gameNo, playerMode, level, 0), camMgr(nullptr), phaseNeed1(4), phaseNeed2(10),
      savedLayerCamera(nullptr)
{
    for (SAgentMoveAcro* kind : {vanishFx, appearFx})
        for (int a = 0; a < P22_AGENT_NUM; a++) {
            kind[a].package = nullptr;
            kind[a].trunk = nullptr;
            kind[a].position.Init();
        }
    for (int i = 0; i < 2; i++) {
        spriteCrops[i] = nullptr;
        spriteScenes[i] = nullptr;
    }
    for (S_P22_OBJ& o : objs)
        o.model = nullptr;
}

CPedalGame22::~CPedalGame22()
{
    ClearData();
}

bool CPedalGame22::PhaseMain()
{
    if (phase == MG_CLEAR)
        ClearData();
    return true;
}

namespace {

template <typename T>
void deleteAndForget(T*& p)
{
    delete p;
    p = nullptr;
}

}  // namespace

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

void PedalGame22_InstallHooks()
{
    MiniGame_SetFactory(PEDALGAME22_GAME_NO, newPedalGame22);
}
