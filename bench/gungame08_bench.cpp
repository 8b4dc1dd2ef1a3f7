// One play frame of mini game 7, the heart hunt, in its third play stage:
// the game's Main (the play step) and Draw up to the queued draw entries
// (nothing rendered) for two players, with all 300 dropped hearts active
// and glowing, 50 pickup effects running, the six enemies exploding with
// their effects, two lances warping (each starting its warp-out and warp-in
// effects) and the third launching its dagger while all three daggers fly,
// over the banks its tests write (their effects made to run for ever, so
// that none ends between frames). The figures, lances, daggers, enemies and
// hole glasses are put back before each frame so that every frame does the
// same work; the draw entries are dropped after it. Set against the 16.7 ms
// of a frame at 60 frames per second.
//
// The peer, BM_GunGame08DrawOnly, is the same game in the same state (posed
// by whole frames before timing, then put back the same way before each
// frame) queueing the same draw entries into the same layers through its
// draw pass alone: no shots, figure, enemy, lance, dagger, heart or gauge
// stepping. Both run in one program over the same banks and layers and both
// report the layer-5 entries they queue, so the pair shows what the play
// step adds to the least work that puts this frame in the layers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// The test data first: the display headers define names that clash with them.
#include "tests/game/gungame08_bank.h"

#include "bench/game_layers.h"
#include "bench/test_effects.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/gungames/gun_fx.h"
#include "game/gungames/heart08/gun_game08.h"
#include "game/minigame/mini_game.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/light_mgr.h"
#include "graphics/hy_env.h"
#include "utility/vuzurara/ack_trunk.h"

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
// No trigger is pulled: the frame's work is the field's, not a shot's.
bool NoRay(int, KfVectorNNGL*, KfVectorNNGL*) { return false; }

// The warps and dagger launches of the last frame, counted from their sounds.
int s_warps = 0, s_launches = 0;
void Se(int, float) {}
void SeStart(int, int id, float)
{
    if (id == GUN08_SE_WARP)
        s_warps++;
    else if (id == GUN08_SE_LAUNCH)
        s_launches++;
}
void SeStop(int) {}
void Stream(int, int) {}
void StreamStop(int) {}
void Nothing() {}
int Effect(int, int, int, int) { return 1; }
int KillId(int) { return 1; }
int KillAll() { return 1; }

// Effects whose leaves never die.
constexpr float kForever = -1.0f;
// The figures slide along the far wall, out of reach of the lances, whose
// warp cells end 8.35 short of it.
constexpr float kFigureX = 30.0f, kFigureZ = 41.5f;
// Warp cells of the lances on the timed frame: two warp, the third throws.
constexpr int kLanceCells[3] = {10, 13, 19};

struct Scene {
    benchlayers::GameLayers base;
    benchlayers::TestEffects effects;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CGunGame08* game = nullptr;
    benchlayers::BankFolder folder;
    bool ok = false;
    std::string error = base.error;

    Scene()
    {
        if (!base.ok)
            return;
        effects.Start(base.server.get());
        g_CPauseMgr.Init();
        const MiniGameCalls quiet = {Se, SeStart, SeStop, Stream, StreamStop, Nothing, Effect, KillId, KillAll};
        MiniGame_SetCalls(&quiet);
        const GunFxCalls calls = {Create, Kill, Alive, Move, nullptr, Move, NoRay, nullptr, nullptr};
        GunFx_SetCalls(&calls);
        if (!folder.Open("g08")) {
            error = "bank folder";
            return;
        }
        if (!folder.Load(GUN08_BANK, g08test::heartBank(kForever).build()) ||
            !folder.Load(GUN08_UI_BANK, g08test::uiBank().build())) {
            error = "heart hunt banks";
            return;
        }
        root = new MlTask(&tasks);
        new CLightMgr(root);
        game = new CGunGame08(root, GUN08_GAME_NO, 2, 0);
        game->phase = game->nextPhase = MG_INIT;
        game->Main();
        std::srand(1234);
        game->phase = game->nextPhase = MG_LOOP;
        game->timeLeft = game->timeLeftPrev = 5000.0f;
        // Stages 2 and 3 come as the hearts bring them: 15 hearts' worth.
        game->heartCount = game->stage3Hearts;
        frame();
        frame();
        if (game->subPhase != 4 || game->lanceCount != 3) {
            error = "play stage 3";
            return;
        }
        // The lances rise out of their holes and start warping; the field
        // hearts fly in and land.
        for (int i = 0; i < 150; i++) {
            keepFigures();
            frame();
            dropEntries();
        }
        // The busy field, then the timed frame once.
        pose();
        keepFigures();
        frame();
        dropEntries();
        keep();
        frame();
        dropEntries();
        ok = check();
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

    // The busy field, made once through the game's own steps where it has
    // them: every dropped heart lands on a grid short of the figures and
    // becomes active with its glow on the next frame (the heart update's
    // own step), every pickup slot
    // starts its effect, the figures' kick markers run, the enemies start
    // exploding and each lance throws a dagger.
    void pose()
    {
        for (int i = 0; i < GUN08_DROP_HEART_NUM; i++) {
            CHeart* h = game->droppedHearts[i].Get();
            if (!h)
                continue;
            h->position = KfVectorPoint(-60.0f + 6.0f * float(i % 20), 4.0f, -40.0f + 4.6f * float(i / 20));
            h->dropping = 1;
            h->dropTimer = 15;
            h->active = 0;
        }
        for (int s = 0; s < GUN08_PICKUP_NUM; s++)
            Gun08_StartTrunkAt(&game->pickupTrunks[s], game->pickupEffects[s],
                               Gun08_Placement(CGunGame08::HeartPositionArray[s % GUN08_FIELD_HEART_NUM], 1, 1, 1));
        for (auto& m : game->markerEffect)
            Gun08_RestartTrunk(&m.trunk, m.package);
        for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
            CEnemy* e = game->enemies[i].Get();
            if (!e)
                continue;
            e->position = KfVectorPoint(-50.0f + 20.0f * float(i), 0.0f, -10.0f);
            e->explodeStarted = 0;
        }
        for (int i = 0; i < game->lanceCount; i++) {
            CLance* l = game->lances[i].Get();
            if (!l)
                continue;
            l->GiveMotion(i == 2 ? 77 : 82);
            l->position = l->warpCells[kLanceCells[i]];
            l->DaggerReborn();
            l->InitDaggerDir(KfVectorPoint(0, 0, 40));
        }
    }

    // The figures sliding fast along the far wall, away from each other.
    void keepFigures()
    {
        for (int p = 0; p < 2; p++) {
            CRuleplayer* f = game->rulePlayers[p].Get();
            if (!f)
                continue;
            f->state = 1;
            f->position = KfVectorPoint(p == 0 ? -kFigureX : kFigureX, 0.0f, kFigureZ);
            f->direction = p == 0 ? 0 : 0x8000;
            f->heading.y = f->direction + 0x4000;
            f->stopped = 0;
            f->speedBoost = 1.0f;
            f->spinRate = 0x400;
            f->stateTimer = 0;
            game->kickPending[p] = 0;
        }
    }

    // The same frame each time; for the draw pass alone, the third lance's
    // dagger stands as the play step leaves it, launched and flying.
    void keep(bool drawOnly = false)
    {
        keepFigures();
        game->timeLeft = game->timeLeftPrev = 5000.0f;
        for (int i = 0; i < game->lanceCount; i++) {
            CLance* l = game->lances[i].Get();
            if (!l)
                continue;
            const int cell = kLanceCells[i];
            l->warpCell = cell;
            l->position = l->warpCells[cell];
            l->visible = 1;
            l->exploding = 0;
            l->daggerPosition = KfVectorPoint(l->position.x, 4.0f, l->position.z);
            game->lanceChaseTimers[i] = 0;
            game->lanceRestTimers[i] = 0;
            if (i < 2) {
                // Warping: the timer reaches 60 on this frame.
                l->lanceState = 6;
                l->warpStarted = 1;
                l->lanceTimer = 59;
                l->daggerThrown = l->daggerFlying = 1;
                l->daggerEffectOn = 1;
            } else {
                // Throwing: the motion enters the launch window on this frame.
                l->lanceState = 7;
                l->subStep = 1;
                l->motionFrame = 63.0f;
                l->daggerThrown = l->daggerFlying = drawOnly ? 1 : 0;
                l->daggerEffectOn = drawOnly ? 1 : 0;
            }
        }
        for (int i = 0; i < GUN08_ENEMY_NUM; i++) {
            CEnemy* e = game->enemies[i].Get();
            if (!e)
                continue;
            e->state = 11;
            e->exploding = 1;
            e->presence = 3;
        }
        for (auto& h : game->droppedHearts)
            if (h)
                h->active = 1;
        for (auto& g : game->holeGlasses)
            if (g)
                g->alpha = 1.0f;
        s_warps = s_launches = 0;
    }

    void frame()
    {
        game->Main();
        game->Draw();
        benchmark::DoNotOptimize(g_EnvMgr->GetEnv(5)->GetEntryCount());
    }

    void dropEntries()
    {
        for (int n : {5, 15, 16})
            g_EnvMgr->GetEnv(n)->_cleanupEntry();
    }

    int activeDropped() const
    {
        int n = 0;
        for (const auto& h : game->droppedHearts)
            n += h && h->active && h->glowTrunk && !h->glowTrunk->IsEnd() ? 1 : 0;
        return n;
    }
    int pickups() const
    {
        int n = 0;
        for (AckTrunk* t : game->pickupTrunks)
            n += t && !t->IsEnd() ? 1 : 0;
        return n;
    }
    int enemyEffects() const
    {
        int n = 0;
        for (const auto& e : game->enemies)
            n += e && e->explodeTrunk && !e->explodeTrunk->IsEnd() ? 1 : 0;
        return n;
    }
    int daggers() const
    {
        int n = 0;
        for (int i = 0; i < game->lanceCount; i++)
            n += game->lances[i] && game->lances[i]->daggerFlying && game->lances[i]->daggerTrunk ? 1 : 0;
        return n;
    }

    // The posed frame has everything the benchmark claims, and the figures
    // were neither caught nor hurt.
    bool check()
    {
        const char* missing = nullptr;
        if (game->phase != MG_LOOP || game->subPhase != 4)
            missing = "play stage 3";
        else if (activeDropped() != GUN08_DROP_HEART_NUM)
            missing = "300 active dropped hearts";
        else if (pickups() != GUN08_PICKUP_NUM)
            missing = "50 pickup effects";
        else if (enemyEffects() != GUN08_ENEMY_NUM)
            missing = "six enemy explosions";
        else if (s_warps != 2 || s_launches != 1 || daggers() != 3)
            missing = "two warps, one launch and three daggers";
        else if (game->rulePlayers[0]->state != 1 || game->rulePlayers[1]->state != 1)
            missing = "figures in play";
        if (missing)
            error = std::string("posed frame: ") + missing;
        return missing == nullptr;
    }
};

// One scene for both benchmarks: the display and the graphics system start
// once per program.
Scene& SharedScene()
{
    static Scene scene;
    return scene;
}

// Times play frames, or with logic false the same frame's draw entries
// queued by the draw pass alone.
void RunFrames(benchmark::State& state, bool logic)
{
    Scene& scene = SharedScene();
    if (!scene.ok) {
        state.SkipWithError(scene.error.c_str());
        return;
    }
    // One whole frame first, so that every piece stands where the play
    // frame leaves it.
    scene.keep();
    scene.frame();
    scene.dropEntries();
    int entries = 0, warps = 0, launches = 0;
    // Heap use across the timed frames: a frame that is put back leaves none.
    const SpkHeapStatus kitBefore = effbank::kitHeapStatus();
    const IzHeapStatus engineBefore = effbank::engineHeapStatus();
    for (auto _ : state) {
        scene.keep(!logic);
        if (logic)
            scene.frame();
        else
            scene.game->Draw();
        entries = g_EnvMgr->GetEnv(5)->GetEntryCount();
        warps = s_warps;
        launches = s_launches;
        benchmark::DoNotOptimize(entries);
        scene.dropEntries();
    }
    state.counters["layer5_entries"] = double(entries);
    state.counters["dropped_hearts"] = double(scene.activeDropped());
    state.counters["pickups"] = double(scene.pickups());
    state.counters["enemy_effects"] = double(scene.enemyEffects());
    state.counters["warps"] = double(warps);
    state.counters["launches"] = double(launches);
    state.counters["daggers"] = double(scene.daggers());
    state.counters["kit_heap_growth"] = double(effbank::kitHeapStatus().usedBytes) - double(kitBefore.usedBytes);
    state.counters["heap_growth"] = double(effbank::engineHeapStatus().usedBytes) - double(engineBefore.usedBytes);
}

void BM_GunGame08PlayFrame(benchmark::State& state) { RunFrames(state, true); }
BENCHMARK(BM_GunGame08PlayFrame)->Unit(benchmark::kMillisecond);

// The peer: the same frame's draw entries queued by the draw pass alone.
void BM_GunGame08DrawOnly(benchmark::State& state) { RunFrames(state, false); }
BENCHMARK(BM_GunGame08DrawOnly)->Unit(benchmark::kMillisecond);

}  // namespace
