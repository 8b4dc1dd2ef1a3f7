// The sample shooting game.
#include "game/minigame/sample.h"

#include "game/app/data_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/mini_game_local.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"

namespace {

// Greatest distance from the target's position to the aim line that still counts as a hit.
constexpr float kHitRadius = 1.0f;
const int32_t kHitsByLevel[5] = {10, 15, 20, 25, 30};

}  // namespace

// A count of zero or less becomes 10, which keeps the division in _shoot valid. The target stays
// null until the INIT phase loads it.
CSample::CSample(MlTask* parent, int gameNo, signed char playerMode, signed char level, int32_t hits)
    : CMiniGame(parent, gameNo, playerMode, level), target(nullptr), targetPos(KfVectorPoint(0.0f, 0.0f, 0.0f)),
      hitsNeeded(hits > 0 ? hits : kHitsByLevel[0])
{
}

CSample::~CSample() {}

int32_t CSample::HitsNeeded(int level)
{
    return level >= 1 && level <= 5 ? kHitsByLevel[level - 1] : kHitsByLevel[0];
}

CMiniGame* CSample::Make(MlTask* parent, int gameNo, signed char playerMode, signed char level)
{
    return new CSample(parent, gameNo, playerMode, level, HitsNeeded(level));
}

void CSample::PlaceTarget()
{
    // The draw is in hundredths of a unit: 1234 becomes 12.34 - 15 = -2.66.
    targetPos.x = KfRandom(3000.0f) / 100.0f - 15.0f;
    targetPos.y = KfRandom(1000.0f) / 100.0f - 6.0f;
    targetPos.z = -30.0f;
    targetPos.w = 1.0f;
}

void CSample::_initScene()
{
    target = DataMgr_GetObject3D(SAMPLE_BANK, SAMPLE_TARGET_OBJECT);
    PlaceTarget();
    // Environment 5 is also the one Draw selects, so this camera is the one the target is seen
    // through.
    if (HyEnv* env = g_EnvMgr ? g_EnvMgr->GetEnv(5) : nullptr; env && env->m_camera) {
        env->m_camera->SetPosition(0.0f, 10.0f, 25.7f);
        env->m_camera->SetTarget(0.0f, 10.0f, 0.0f);
        env->m_camera->SetUpVector(0.0f, 1.0f, 0.0f);
    }
    if (pLightMgr) {
        KfVectorNNGL dir = KfVectorDirection(0.0f, -100.0f, 100.0f);
        pLightMgr->SetParallelLight(0, 0, 2.0f, 1.6f, 1.0f, &dir, 1, 60.0f, -1, -1);
        KfVectorNNGL pos = KfVectorPoint(0.0f, 0.0f, 10.0f);
        pLightMgr->SetPointLight(0, 1, 1.0f, 1.0f, 1.0f, &pos, 1.0f, 50.0f, 1, 0.0f);
    }
}

// A press whose aim gives no ray is a miss.
void CSample::_shoot(int side)
{
    const signed char player = static_cast<signed char>(side);
    if (!Input_GunPressSub(player))
        return;
    IzCollisionLine ray = {};
    if (!Input_GetTarget(player, 5, 0, &ray.pos, &ray.vec, nullptr, nullptr, nullptr))
        return;
    // The ray is treated as a line and the target as a point, so the model's shape plays no part
    // in the test.
    if (IzCollisionDistanceP2L(&targetPos, &ray, nullptr) > kHitRadius)
        return;
    // One share of the gauge per hit: with 20 hits needed, each adds 0.05. The call gets the
    // target's position, so it must run before PlaceTarget moves it.
    IncSuccessGauge(player, 1.0f / float(hitsNeeded), &targetPos, 0, 1, 0);
    PlaceTarget();
}

void CSample::Main()
{
    switch (phase) {
    case MG_INIT:
        _initScene();
        break;
    case MG_READY:
    case MG_LOOP:
        // Side 0 goes first. If it hits, the target has already moved when side 1's shot of the
        // same frame is tested.
        for (int side = 0; side < 2; side++)
            if (mg::InputEnabled() && mg::Playing(side))
                _shoot(side);
        break;
    case MG_SUCCESS:
    case MG_FAILED:
        // Set before the base's Main runs below, so the base can see it in the same call.
        endWorkDone = 1;
        break;
    default:
        break;
    }
    CMiniGame::Main();
}

void CSample::Draw()
{
    if (!g_EnvMgr || !g_EnvMgr->IsEnableRender(5))
        return;
    g_EnvMgr->SetEnv(5);
    // The range test relies on the phases from READY to FAILED being consecutive in the enum. A
    // missing target simply draws nothing.
    const bool shown = (phase >= MG_READY && phase <= MG_FAILED) || phase == MG_CLOSE;
    if (!shown || !target)
        return;
    const KfRotationNNGL rotation = {};
    const KfVectorNNGL scale = KfVectorPoint(1.0f, 1.0f, 1.0f);
    target->Draw(&targetPos, &rotation, &scale);
}
