/*
 * Wraps the pause, light and layer calls with tests for missing managers, so callers can chain
 * them: a null from StageObj_SetEnv may go straight into StageObj_UnitCurrent.
 */
#include "game/stage/stage_draw.h"

#include "game/app/pause_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_matrix.h"

bool StageObj_Paused() { return g_CPauseMgr.GetLevel() > 0; }

void StageObj_LightScene(int scene)
{
    if (pLightMgr != nullptr)
        pLightMgr->SetLightScene(scene);
}

HyEnv* StageObj_SetEnv(int layer) { return g_EnvMgr != nullptr ? g_EnvMgr->SetEnv(layer) : nullptr; }

void StageObj_UnitCurrent(HyEnv* env)
{
    if (env == nullptr)
        return;
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env->SetCurrentMatrix(&unit);
}
