// One LOOP frame of mini game 1, the stage show: the frame work of Main and
// Draw up to the queued draw entries (nothing rendered), with both players'
// rays lighting both zombies, the crowd at 84 members, all three background
// lights and six fireworks running, over the banks its tests write. The
// zombies, gauges and effects are put back before each frame so that every
// frame does the same work; the draw entries are dropped after it. Set
// against the 16.7 ms of a frame at 60 frames per second.
//
// The peer, BM_GunGame02DrawOnly, is the same game in the same state (posed
// by one full frame before timing, then put back the same way before each
// frame) queueing the same draw entries into the same layers through its draw
// pass alone: no rays, zombie motion, crowd, light or firework stepping.
// Both run in one program over the same banks and layers and both report
// the layer-5 entries they queue, so the pair shows what the show's own
// frame logic adds to the least work that puts this frame in the layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The test data first: the display headers define names that clash with them.
#include "tests/game/gungame02_bank.h"

#include "bench/game_layers.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/stage01/gun_game02.h"
#include "game/minigame/mini_game.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"

namespace {

// The effect players the game believes in: ids alive, nothing drawn.
std::vector<int> s_live;
int Create(const SAcrPlayCreateParam* p)
{
    s_live.push_back(p->id);
    return 1;
}
int Kill(int id)
{
    s_live.erase(std::remove(s_live.begin(), s_live.end(), id), s_live.end());
    return 1;
}
int Alive(int id) { return std::find(s_live.begin(), s_live.end(), id) != s_live.end() ? 1 : 0; }
void Move(int, KfVectorNNGL) {}
// Both players aim along -z through the zombies' upper bones.
bool Ray(int player, KfVectorNNGL* point, KfVectorNNGL* dir)
{
    *point = KfVectorPoint(player ? 3.0f : -3.0f, 14.0f, 100.0f);
    *dir = KfVectorDirection(0.0f, 0.0f, -1.0f);
    return true;
}

void Se(int, float) {}
void SeStart(int, int, float) {}
void SeStop(int) {}
void Stream(int, int) {}
void StreamStop(int) {}
void Nothing() {}
int Effect(int, int, int, int) { return 1; }
int KillId(int) { return 1; }
int KillAll() { return 1; }

struct Scene {
    benchlayers::GameLayers base;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CGunGame02* game = nullptr;
    benchlayers::BankFolder folder;
    bool ok = false;
    std::string error = base.error;

    Scene()
    {
        if (!base.ok)
            return;
        g_CPauseMgr.Init();
        const MiniGameCalls quiet = {Se, SeStart, SeStop, Stream, StreamStop, Nothing, Effect, KillId, KillAll};
        MiniGame_SetCalls(&quiet);
        const GunFxCalls calls = {Create, Kill, Alive, Move, nullptr, Move, Ray, nullptr, nullptr};
        GunFx_SetCalls(&calls);
        if (!folder.Open("g02")) {
            error = "bank folder";
            return;
        }
        if (!folder.Load(GUN02_BANK, g02test::showBank()) ||
            !folder.Load(GUN02_SPRITE_BANK, g02test::spriteBank(true))) {
            error = "show banks";
            return;
        }
        root = new MlTask(&tasks);
        game = new CGunGame02(root, GUN02_GAME_NO, 2, 0);
        game->phase = game->nextPhase = MG_INIT;
        game->Main();
        game->phase = game->nextPhase = MG_LOOP;
        game->timeLeft = game->timeLeftPrev = 1000.0f;
        game->gauge[0] = game->gauge[1] = 0.45f;
        game->UpPhases();
        game->UpPhases();
        ok = game->showPhase == 2 && game->zombieObj[1] != nullptr && game->audienceModels[4][17] != nullptr;
        if (!ok)
            error = "game set-up";
    }

    ~Scene()
    {
        delete game;
        tasks.KillAllTask();
        tasks.ExecCleanUp();
        folder.Close();
        GunFx_SetCalls(nullptr);
        MiniGame_SetCalls(nullptr);
    }

    // The same frame each time: both zombies standing in the rays, the
    // gauges where the crowd is full and the lights at their top level,
    // every firework in the air and not yet due to end.
    void keep()
    {
        for (int z = 0; z < 2; z++) {
            game->zombieDraw[z].position = KfVectorPoint(0.0f, -8.0f, -20.0f * float(z));
            game->zombieState[z] = 17;
            game->motionFrame[z] = 1.0f;
        }
        // (int)(0.96 x 84 + 5) is above 84: the whole crowd.
        game->gauge[0] = game->gauge[1] = 0.48f;
        game->timeLeft = game->timeLeftPrev = 1000.0f;
        for (int i = 0; i < GUN02_FIREWORKS; i++) {
            if (!Alive(game->fireworkEffectIds[i]))
                s_live.push_back(game->fireworkEffectIds[i]);
            game->fireStamp[i] = CGunGame02::Now();
        }
    }

    void frame()
    {
        game->_frameWork(CGunGame02::Now());
        game->Draw();
        benchmark::DoNotOptimize(g_EnvMgr->GetEnv(5)->GetEntryCount());
    }

    void dropEntries()
    {
        for (int n : {5, 15, 16})
            g_EnvMgr->GetEnv(n)->_cleanupEntry();
    }
};

// One scene for both benchmarks: the display and the graphics system start
// once per program.
Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

// Times loop frames, or with logic false the same frame's draw entries
// queued by the draw pass alone.
void RunFrames(benchmark::State& state, bool logic)
{
    Scene& scene = SharedScene();
    if (!scene.ok) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // One whole frame first, so that the zombies are lit, the crowd is up
    // and the lights stand where the loop frame leaves them.
    scene.keep();
    scene.frame();
    scene.dropEntries();
    int lit = 0, entries = 0;
    for (auto _ : state) {
        scene.keep();
        if (logic)
            scene.frame();
        else
            scene.game->Draw();
        lit = scene.game->zombieLit[0] + scene.game->zombieLit[1];
        entries = g_EnvMgr->GetEnv(5)->GetEntryCount();
        benchmark::DoNotOptimize(entries);
        scene.dropEntries();
    }
    state.counters["zombies_lit"] = double(lit);
    state.counters["layer5_entries"] = double(entries);
    state.counters["crowd"] = double(std::min(84, int((scene.game->gauge[0] + scene.game->gauge[1]) * 84.0f + 5.0f)));
    state.counters["lights"] = double(scene.game->bgLightDone[0] + scene.game->bgLightDone[1] +
                                      scene.game->bgLightDone[2]);
}

void BM_GunGame02LoopFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_GunGame02LoopFrame)->Unit(benchmark::kMillisecond);

// The peer: the same frame's draw entries queued by the draw pass alone.
void BM_GunGame02DrawOnly(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_GunGame02DrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
