// One frame of the spider manager of game 15: Main and Draw up to the queued
// draw entries (nothing rendered) at frame-time scale 2.0, on the widened
// figure-eight graph, with about 150 live spiders, 40 stamped ones dying
// with their splash trunks and all 200 splats active, over the banks its
// tests write. Spawning is stopped; the crowd is topped up outside the timed
// part whenever spiders have left it, and the draw entries are dropped after
// each frame.
//
// The peer, BM_SpiderManagerDrawOnly, is the same scene in the same state
// (the same crowd, dying spiders and splats, posed by one full frame before
// timing) queueing the same kind of draw entries into the same layer through
// Draw alone: no creeping, hopping, fading or splat ageing. Both run in one
// program on one set of layers and banks and both report the entries they
// queue, so the pair shows what the manager's own stepping adds to the least
// work that puts this frame in the layer.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The test data first: the display headers define names that clash with them.
#include "tests/game/pedalgame15_bank.h"

#include "bench/game_layers.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/job_que.h"
#include "game/pedalgames/spider03/spider_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_math.h"

namespace {

struct Scene {
    benchlayers::GameLayers base;
    CFrameRateMgr rate;
    SharedPointer<CSpiderManager> mgr;
    SharedPointer<CPathManager> graph;
    benchlayers::BankFolder folder;
    bool ok = false;
    std::string error = base.error;

    Scene()
    {
        if (!base.ok)
            return;
        rate.frameScale = 2.0f;
        pFrameRateMgr = &rate;
        if (!folder.Open("spider")) {
            error = "bank folder";
            return;
        }
        if (!folder.Load(SPIDER_BANK, spider15bank::bank126()) ||
            !folder.Load(SPIDER_GATE_BANK, spider15bank::bank58(true))) {
            error = "spider banks";
            return;
        }
        KfRandomSeedI(15);
        mgr = ObjectFactory::GetObject<CSpiderManager>();
        graph = ObjectFactory::GetObject<CPathManager>();
        graph->CreatePath(2);
        graph->radius = 9.0f;
        graph->CreatePath(2);
        mgr->LinkToPathMgr(graph);
        mgr->spawnStop = 1;
        // Every splat slot in use and fading.
        for (SpiderSplat& p : mgr->splat) {
            p.active = 1;
            p.age = 35;
            p.position.Set(5.0f, -0.1f, 6.0f);
        }
        mgr->nextSplat = SPIDER_SPLAT_MAX;
        refill();
        ok = mgr->aliveList.size() + mgr->needleList.size() >= 150 && mgr->dyingList.size() >= 40;
        if (!ok)
            error = "spider set-up";
    }

    ~Scene()
    {
        mgr = SharedPointer<CSpiderManager>();
        graph = SharedPointer<CPathManager>();
        folder.Close();
        pFrameRateMgr = nullptr;
    }

    // Up to 150 walking spiders (one in ten a needle spider) and 40 stamped
    // ones dying; spiders spread over both routes' first segments.
    void refill()
    {
        int i = 0;
        while (mgr->dyingList.size() < 40) {
            mgr->NewSpider(i % 3 == 0 ? SPIDER_GOLDEN : SPIDER_MEDIUM, i % 2);
            CSpider& s = *mgr->aliveList.back();
            s.position.x += float(i % 7);
            mgr->_killSpiderInArea(s.position.x - 0.01f, s.position.z - 0.01f, s.position.x + 0.01f,
                                   s.position.z + 0.01f);
            i++;
        }
        mgr->nextSplat = SPIDER_SPLAT_MAX;
        while (mgr->aliveList.size() + mgr->needleList.size() < 150) {
            mgr->NewSpider(i % 10 == 0 ? SPIDER_NEEDLE_MEDIUM : i % 4, i % 2);
            i++;
        }
    }
};

// One frame per iteration: Main and Draw, or Draw alone for the peer.
void RunFrames(benchmark::State& state, bool logic)
{
    static Scene scene;
    if (!scene.ok) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // One whole frame first, so that both sides start where a frame leaves
    // the scene.
    scene.mgr->Main();
    scene.mgr->Draw();
    g_EnvMgr->GetEnv(5)->_cleanupEntry();
    int entries = 0;
    for (auto _ : state) {
        if (scene.mgr->aliveList.size() + scene.mgr->needleList.size() < 140 || scene.mgr->dyingList.size() < 30) {
            state.PauseTiming();
            scene.refill();
            state.ResumeTiming();
        }
        if (logic)
            scene.mgr->Main();
        scene.mgr->Draw();
        entries = g_EnvMgr->GetEnv(5)->GetEntryCount();
        benchmark::DoNotOptimize(entries);
        g_EnvMgr->GetEnv(5)->_cleanupEntry();
    }
    state.counters["entries"] = entries;
    state.counters["spiders"] = double(scene.mgr->aliveList.size() + scene.mgr->needleList.size());
    state.counters["dying"] = double(scene.mgr->dyingList.size());
}

void BM_SpiderManagerFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_SpiderManagerFrame)->Unit(benchmark::kMillisecond);

// The peer: the same frame's draw entries queued by Draw alone.
void BM_SpiderManagerDrawOnly(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_SpiderManagerDrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
