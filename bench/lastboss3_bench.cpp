// One battle frame of the last boss's third phase: the controller's
// Main_Logic and Draw up to the queued draw entries (nothing rendered), with
// the boss circling, eighteen fire balls in flight, the ice ball flying, the
// shield effect up and a shot whose body test walks nodes 4 to 104 without a
// hit. The balls' flight clocks are set back each frame so that they stay in
// flight; the draw entries are dropped after each frame. Set against the
// 16.7 ms of a frame at 60 frames per second.
//
// The peer, BM_LastBoss3DrawOnly, is the same scene in the same state (the
// same controller, boss, balls, ice ball and shield, posed by one full frame
// before timing) queueing the same draw entries into the same layers through
// the draw pass alone: no input, boss, camera, ball or trunk stepping and no
// shot test. Both run in one program on one set of layers and banks and both
// report the entries they queue, so the pair shows what the battle's own
// logic adds to the least work that puts this frame in the layers.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The test data first: the display headers define names that clash with them.
#include "tests/game/lastboss3_fixture.h"

#include "bench/game_layers.h"
#include "bench/test_effects.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/minigame/lastboss/last_boss03.h"
#include "game/minigame/lastboss/lb3_balls.h"
#include "game/minigame/lastboss/lb3_common.h"
#include "game/minigame/mini_game.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace {

constexpr int kBalls = 18;

struct Scene {
    benchlayers::GameLayers base;
    benchlayers::TestEffects effects;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CMiniGame* owner = nullptr;
    CLastBoss03* ctrl = nullptr;
    benchlayers::BankFolder folder;
    bool ok = false;
    std::string error = base.error;

    Scene()
    {
        if (!base.ok)
            return;
        effects.Start(base.server.get());
        g_CPauseMgr.Init();

        if (!folder.Open("lb3")) {
            error = "bank folder";
            return;
        }
        if (!folder.Load(lb3test::kBank, lb3test::bossBankBytes()) ||
            !folder.Load(lb3test::kSpriteBank, lb3test::spriteBankBytes())) {
            error = "phase banks";
            return;
        }
        HyCamera* cam = g_CamMgr->GetCamera(5);
        const KfVectorNNGL p = KfVectorPoint(0, 200, 0), t = KfVectorPoint(0, 200, -100),
                           u = KfVectorDirection(0, 1, 0);
        cam->SetPosition(&p);
        cam->SetTarget(&t);
        cam->SetUpVector(&u);

        root = new MlTask(&tasks);
        new_AcrPlayMgr(root);
        owner = new CMiniGame(root, 29, 0, 0);
        ctrl = new CLastBoss03(owner);
        ctrl->Init();
        ctrl->gameState = ctrl->nextGameState = GS_BATTLE;
        CBOSS03& boss = *ctrl->boss;
        boss.state = boss.nextState = BS_CIRCLE;
        boss.position = KfVectorPoint(0, 150, -1000);
        for (uint8_t& v : boss.volleyDone)
            v = 1;
        for (int i = 0; i < kBalls; i++) {
            const float u = float(i % 6) * 0.2f - 0.5f, v = 0.5f - float(i / 6) * 0.2f;
            ctrl->fireBalls.push_back(new CFireBall(KfVectorPoint(600 * u, 200 + 300 * v, -1100),
                                                    KfVectorPoint(10 * u, 200 + 6 * v, -15), boss.ballPackageA,
                                                    boss.ballPackageB));
        }
        ok = ctrl->boss->firePackage != nullptr && ctrl->fireBalls.size() == size_t(kBalls) &&
             static_cast<CFireBall*>(ctrl->fireBalls.front())->trunk != nullptr;
        if (!ok)
            error = "effect packages or fire balls";
    }

    ~Scene()
    {
        if (ctrl != nullptr) {
            ctrl->Clear();
            delete ctrl;
        }
        tasks.KillAllTask();
        tasks.ExecCleanUp();
        folder.Close();
    }

    // Keeps the frame's work the same: the boss in the middle of its
    // circle, every ball in flight, the ice ball on its way, the shield
    // effect showing.
    void keep()
    {
        CBOSS03& boss = *ctrl->boss;
        boss.state = boss.nextState = BS_CIRCLE;
        boss.motionFrame = 250;
        boss.hp = 100;
        for (CObjectBoss3* o : ctrl->fireBalls) {
            CFireBall* b = static_cast<CFireBall*>(o);
            b->state = FB_FLY;
            b->elapsed = 20;
        }
        CIceBall& ice = *ctrl->iceBall;
        if (ice.state != IB_TO_PLAYERS) {
            ice.InitIceBall(KfVectorPoint(0, 150, -1000), KfVectorPoint(0, 200, -100), IB_TO_PLAYERS);
            ice.Update();
        }
        ice.elapsed = 20;
        if (!lb3::Alive(LB3_SHIELD_EFFECT))
            lb3::Effect(LB3_SHIELD_EFFECT, lb3::BANK, 14, 34, 5, lb3::ROT_HALF);
    }

    void frame()
    {
        ctrl->Main_Logic();
        // A shot that passes every body node at a distance: the whole test runs.
        ctrl->player->shotNow = 1;
        ctrl->player->aimLine.pos = KfVectorPoint(0, 200, 0);
        ctrl->player->aimLine.vec = KfVectorDirection(1, 0, 0);
        ctrl->CheckShotCollision();
        ctrl->Draw();
        benchmark::DoNotOptimize(g_EnvMgr->GetEnv(5)->GetEntryCount());
    }

    void dropEntries()
    {
        for (int n : {5, 15, 16})
            g_EnvMgr->GetEnv(n)->_cleanupEntry();
    }
};

// Entries queued in the boss's layers by the frame.
int QueuedEntries()
{
    int n = 0;
    for (int l : {5, 15, 16})
        n += g_EnvMgr->GetEnv(l)->GetEntryCount();
    return n;
}

// One scene for both benchmarks: the display and the graphics system start
// once per program.
Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

// Times battle frames, or with logic false the same frame's draw entries
// queued by the draw pass alone.
void RunFrames(benchmark::State& state, bool logic)
{
    Scene& scene = SharedScene();
    if (!scene.ok) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // One whole frame first, so that the boss, balls and camera stand where
    // the battle frame leaves them.
    scene.keep();
    scene.frame();
    scene.dropEntries();
    int entries = 0;
    for (auto _ : state) {
        scene.keep();
        if (logic)
            scene.frame();
        else
            scene.ctrl->Draw();
        entries = QueuedEntries();
        benchmark::DoNotOptimize(entries);
        scene.dropEntries();
    }
    state.counters["balls"] = double(scene.ctrl->fireBalls.size());
    state.counters["entries"] = double(entries);
}

void BM_LastBoss3BattleFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_LastBoss3BattleFrame)->Unit(benchmark::kMillisecond);

// The peer: the same frame's draw entries queued by the draw pass alone.
void BM_LastBoss3DrawOnly(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_LastBoss3DrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
