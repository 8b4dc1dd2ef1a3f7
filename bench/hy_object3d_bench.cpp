// One frame of 3-D objects: 200 objects of a 32-node model, each posed by a
// node motion at its own frame, queued in one environment at their own world
// matrices, rendered through both passes into a 640 x 480 pixel buffer of
// the display ($DISPLAY, or a headless X server of its own) and the frame
// ended. The variants pose through the
// motion at draw time or through node matrices the objects compute when they
// queue (a node override on the root).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include <GL/gl.h>
#include <GL/glx.h>

#include "bench/bench_display.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_model_draw.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "tests/graphics/nn_model_file.h"

namespace {

constexpr int kObjects = 200;
constexpr int kNodes = 32;
constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A binary tree of 32 nodes, the root drawing a quad, and a motion moving
// eight of its nodes along x over frames 0 to 10.
std::vector<uint32_t> modelFile() {
    const NNS_VEC3 one = {1, 1, 1};
    std::vector<hytest::NodeSpec> nodes;
    for (int i = 0; i < kNodes; i++) {
        nodes.push_back({i == 0 ? -1 : (i - 1) / 2, {0.1f, 0.2f, 0.0f}, {0, 0, 0}, one});
    }
    hytest::ModelFile f;
    uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, nodes, 1, true, 0.5f));
    std::vector<uint32_t> file = f.build();
    return file;
}

std::vector<uint32_t> motionFile() {
    std::vector<std::pair<int, std::vector<hytest::KeyF>>> channels;
    for (int n = 0; n < kNodes; n += 4) {
        channels.push_back({n, {{0, 0}, {5, 0.5f}, {10, 0}}});
    }
    return hytest::motionFile(channels);
}

struct Scene {
    benchdisplay::GlContext gl{kWidth, kHeight};
    void* buffer = nullptr;
    std::vector<uint32_t> kitBlock;
    std::unique_ptr<SpkHeap> kitHeap;
    SpkSpangleServer* server = nullptr;
    std::vector<uint32_t> modelData = modelFile();
    std::vector<uint32_t> motionData = motionFile();
    HyModel* model = nullptr;
    HyMotion* motion = nullptr;
    std::vector<HyObject3D*> objects;
    std::vector<KfMatrixNNGL> world;
    std::unique_ptr<HyEnv> env;
    HyCamera* camera = nullptr;
    HyScreen* screen = nullptr;
    bool ok = false;

    explicit Scene(bool nodeMatrices) {
        if (!gl.ok()) {
            return;
        }
        kitBlock.assign((4u << 20) / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap = std::make_unique<SpkHeap>(kitBlock.data(), 4u << 20, 32);
        _spkHeapSetGlobal(kitHeap.get());
        HySystemConfigure c = {};
        c.framePerSecond = 60.0f;
        c.frameChangeCount = 1;
        c.displayWidth = kWidth;
        c.displayHeight = kHeight;
        c.frameBufferWidth = kWidth;
        c.frameBufferHeight = kHeight;
        c.userUniformNum = 4;
        c.textureSystemParam = 4096;
        c.entryWorkSize = 1u << 21;
        c.graphicsHeapSize = 16u << 20;
        c.vertexPoolSize = 65536;
        c.printCharNum = 1024;
        c.printLineSize = 512;
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer = std::aligned_alloc(64, (size + 63) & ~size_t(63));
        if (HySystemInit(reinterpret_cast<_XDisplay*>(gl.display), gl.drawable,
                         reinterpret_cast<__GLXcontextRec*>(gl.context), &c, buffer) != 1) {
            return;
        }
        server = new SpkSpangleServer(4096);
        SpkSetDefaultSpangleServer(server);

        model = new HyModel(modelData.data(), 0);
        motion = new HyMotion(motionData.data());
        for (int i = 0; i < kObjects; i++) {
            HyObject3D* o = new HyObject3D(model, motion);
            o->SetFrameMotion(float(i % 10));
            if (nodeMatrices) {
                o->SetNodeCalculateMatrixType(0, HY_NODE_CALC_ZERO_Z);
            }
            objects.push_back(o);
            KfMatrixNNGL m;
            KfUnitMatrix(&m);
            m.m[12] = float(i % 20) - 9.5f;
            m.m[13] = float(i / 20) - 4.5f;
            m.m[14] = -float(i % 7);
            world.push_back(m);
        }
        env = std::make_unique<HyEnv>(kObjects + 16);
        camera = new HyCamera();
        camera->SetPosition(0.0f, 0.0f, 20.0f);
        camera->SetTarget(0.0f, 0.0f, 0.0f);
        camera->SetUpVector(0.0f, 1.0f, 0.0f);
        camera->SetNNFovy(0x2000);
        camera->SetNNAspect(float(kWidth) / float(kHeight));
        camera->SetNNZNear(1.0f);
        camera->SetNNZFar(100.0f);
        screen = new HyScreen();
        screen->SetRect(0.0f, 0.0f, float(kWidth), float(kHeight));
        screen->SetCenter(kWidth / 2.0f, kHeight / 2.0f);
        env->m_camera = camera;
        env->m_screen = screen;
        ok = model->GetReadyWord() == 3;
    }

    // Queues every object and renders the environment; the records drawn.
    int frame() {
        _hy_env_current = env.get();
        for (int i = 0; i < kObjects; i++) {
            objects[size_t(i)]->Draw(&world[size_t(i)]);
        }
        const int queued = env->GetEntryCount();
        env->Render(1, 1, 1);
        HySystemEndFrame();
        return queued;
    }

    ~Scene() {
        _hy_env_current = nullptr;
        env.reset();
        for (HyObject3D* o : objects) {
            o->Destroy();
        }
        if (camera) {
            camera->Destroy();
            screen->Destroy();
        }
        if (motion) {
            motion->Destroy();
        }
        if (model) {
            model->Destroy();
        }
        if (server) {
            SpkEraseDefaultSpangleServer();
            delete server;
            HySystemFinish();
            _spkHeapSystemFinish();
        }
        std::free(buffer);
    }
};

// Per frame, the counters split the time: engine_ms is the queueing, posing,
// sorting and GL calls up to the frame's end; renderer_ms is the GL driver
// finishing the frame's drawing (glFinish).
void runFrames(benchmark::State& state, bool nodeMatrices) {
    Scene scene(nodeMatrices);
    if (!scene.ok) {
        state.SkipWithError("no display or graphics system");
        return;
    }
    // The first frame pays the GL driver's one-time set-up.
    scene.frame();
    glFinish();
    int queued = 0;
    HyDrawModel_ResetCullingInfo();
    benchdisplay::FrameSplit split;
    for (auto _ : state) {
        split.start();
        queued = scene.frame();
        split.engineDone();
        glFinish();
        split.rendererDone();
    }
    split.report(state);
    int requests = 0;
    int culled = 0;
    HyDrawModel_GetCullingInfo(requests, culled);
    state.counters["objects/frame"] = double(queued);
    state.counters["culled"] = double(culled);
}

void BM_Object3DFrameMotion200(benchmark::State& state) { runFrames(state, false); }
void BM_Object3DFrameNodeMatrices200(benchmark::State& state) { runFrames(state, true); }

// Process CPU time, the software GL's threads included when it has any.
BENCHMARK(BM_Object3DFrameMotion200)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Object3DFrameNodeMatrices200)->Unit(benchmark::kMillisecond);

}  // namespace
