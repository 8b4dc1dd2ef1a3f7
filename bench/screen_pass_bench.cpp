// One frame of the render layers on the headless display with the main
// scene pasted, glare on (bright areas, two blurs, additive composite) and
// depth of field on (two blurs and the composite), from RenderEnv(-1) to
// glFinish; beside it, in the same run, the same frame with the main-scene
// paste alone. Both are set against the 16.7 ms of a frame at 60 frames per
// second; the GL is Mesa's software renderer.
#define GL_GLEXT_PROTOTYPES 1
#include <benchmark/benchmark.h>

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_display.h"
#include "bench/game_layers.h"
#include "bench/pc_sampler.h"
#include "game/app/mode_ctrl.h"
#include "game/app/startup.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/glare_mgr.h"
#include "game/render/peffect_mgr.h"
#include "game/render/shader_load.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "system/iz_error.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/game/solid_rects.h"
#include "toolkit/task/ml_task.h"

namespace {

// The main scene: a dark backdrop with a few bright panels.
const std::vector<solidrects::Rect> kPanels = {
    {-1.0f, -1.0f, 1.0f, 1.0f, 0.1f, 0.15f, 0.2f}, {-0.6f, -0.4f, -0.2f, 0.4f, 1.0f, 0.95f, 0.8f},
    {0.1f, 0.2f, 0.5f, 0.6f, 0.9f, 0.3f, 0.2f},    {0.2f, -0.7f, 0.8f, -0.3f, 1.0f, 1.0f, 1.0f},
};

// The render layers as the game sets them up, with both managers made and
// prepared as a stage set-up does.
struct Layers {
    benchlayers::GameLayers base;
    MlTask* root = nullptr;
    bool ok = false;
    std::string error = base.error;

    Layers() {
        if (!base.ok) {
            return;
        }
        IzFileServerInitLibrary();
        IzFileServerInit();
        // ARCADE_BENCH_SHADERS=<folder/> reads the pass programs from another
        // folder, so that two versions of them can be measured side by side.
        const char* folder = std::getenv("ARCADE_BENCH_SHADERS");
        const std::string shaders =
            folder && *folder ? std::string(folder) : std::string(ARCADE_SOURCE_DIR) + "/fs/shader/";
        IzFileServerAssign(SHADER_FILE_DEVICE, IZFS_DEVICE_HOST, shaders.c_str(), 0);
        root = new MlTask(&base.tasks);
        new_GlareMgr(root);
        new_PEffectMgr(root);
        if (pGlareMgr == nullptr || pPEffectMgr == nullptr || pGlareMgr->shader[GLARE_PASS_COMPOSE].program == 0 ||
            pPEffectMgr->shader[PEFFECT_SHADER_DOF].program == 0) {
            error = "pass programs";
            return;
        }
        ScreenEffects_PrepareForPlay();
        GlareParam glare{5.0f, 1.0f, 0.6f};
        GlareMgr_On(&glare);
        DoFParam dof{3.0f, 1.0f, 2.0f, 50.0f, 500.0f};
        pPEffectMgr->Set_DoFParam(&dof);
        pPEffectMgr->effect = PEFFECT_DOF;
        pPEffectMgr->on = 1;
        ok = true;
    }

    // What the tasks' Draw phase records this frame.
    void record(bool passes) {
        HyEnv* env = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
        HySpkEnvEntry* e = env ? env->_getHySpkEntryPrimitive() : nullptr;
        if (e) {
            e->drawFunc = solidrects::draw;
            e->data = const_cast<std::vector<solidrects::Rect>*>(&kPanels);
        }
        if (passes) {
            pGlareMgr->Draw();
            pPEffectMgr->Draw();
        }
    }

    ~Layers() {
        delete root;
        IzFileServerFinish();
    }
};

constexpr int kWarmUpFrames = 3;

// Per frame, engine_ms is RenderEnv(-1) with its GL calls, renderer_ms the
// GL driver finishing the frame (glFinish); the recording and the frame's
// end are outside the timing.
void runFrames(benchmark::State& state, bool passes) {
    Layers layers;
    if (!layers.ok) {
        state.SkipWithError(layers.error.c_str());
        return;
    }
    // The first frames pay the GL driver's one-time set-up: its shader
    // variants are compiled over the first three frames (the second and third
    // meet state the first did not), and none after them.
    for (int frame = 0; frame < kWarmUpFrames; frame++) {
        layers.record(passes);
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        glFinish();
        HySystemEndFrame();
    }
    benchdisplay::FrameSplit split;
    // ARCADE_BENCH_PROFILE=<file>: a sampling profile of the timed loop
    // (bench/profile.py names its functions).
    const char* profile = std::getenv("ARCADE_BENCH_PROFILE");
    if (profile && *profile) {
        pcsampler::start();
    }
    for (auto _ : state) {
        state.PauseTiming();
        layers.record(passes);
        g_EnvMgr->SetSpkCamera(-1);
        state.ResumeTiming();
        split.start();
        g_EnvMgr->RenderEnv(-1);
        split.engineDone();
        glFinish();
        split.rendererDone();
        state.PauseTiming();
        HySystemEndFrame();
        state.ResumeTiming();
    }
    if (profile && *profile) {
        pcsampler::stop();
        pcsampler::write(std::string(profile) + (passes ? ".passes" : ".paste"));
    }
    split.report(state);
    state.counters["passes"] = passes ? 7 : 0;
}

void BM_GlareAndDoFFrame(benchmark::State& state) { runFrames(state, true); }
BENCHMARK(BM_GlareAndDoFFrame)->Unit(benchmark::kMillisecond);

void BM_MainScenePasteFrame(benchmark::State& state) { runFrames(state, false); }
BENCHMARK(BM_MainScenePasteFrame)->Unit(benchmark::kMillisecond);

}  // namespace
