// One frame of a 200-cast cell-sprite scene: advancing the frame and
// evaluating every cast into the draw queue (tracks, hierarchy, quads); and
// the same frame drawn as textured quads through the model library's 2-D
// primitives into a 640 x 480 pixel buffer of the display, GL included.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/bench_display.h"
#include "model/System/nnsystem.h"
#include "model/Texture/nntexlist.h"
#include "spangle/cellsprite/cs_player.h"
#include "spangle/cellsprite/cs_player_sp.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "tests/spangle/cs_block_writer.h"
#include "tests/spangle/cs_test_texture.h"

namespace {

using cstest::ckey;
using cstest::fkey;
using cstest::ikey;

// Ten families of 20 casts: chains of 4 under each of 5 roots, every cast animated.
cstest::Scene benchScene()
{
    cstest::Scene s;
    cstest::Bank bank;
    bank.end = 120;
    for (int f = 0; f < 10; f++) {
        cstest::Family fam;
        for (int k = 0; k < 20; k++) {
            cstest::Cast c;
            // Matrix, face and motion share one number per cast, unique across the bank because a
            // family has fewer than 100 casts: family 3, cast 7 is 307.
            c.matrix = f * 100 + k;
            c.face = f * 100 + k;
            c.pivx = 8.0f;
            c.pivy = 8.0f;
            // The links are indices within the family, with -1 for none. Cast 0 has child 1 and
            // next 4, cast 3 ends its chain, and cast 16 is the last root.
            c.child = k % 4 != 3 ? k + 1 : -1;
            c.next = k % 4 == 0 && k + 4 < 20 ? k + 4 : -1;
            fam.casts.push_back(c);
            cstest::Face face;
            face.matrix = f * 100 + k;
            face.w = face.h = 16;
            // Two patterns from crop group 0, with crop ids 1 and 2, the left and right halves of
            // the texture in the crop block below. The pattern track switches from the first to
            // the second at frame 60.
            face.patterns = {{0, 1}, {0, 2}};
            fam.faces.push_back(face);
            cstest::Motion m;
            m.id = f * 100 + k;
            m.tracks[cstest::T_POS_X].loop = true;
            // Goes from 0 to 40 and back to 0 at frame 120, the bank's end, so the loop has no
            // jump.
            m.tracks[cstest::T_POS_X].keys = {fkey(1, 0.0f, 0), fkey(3, 40.0f, 60, 0.5f, 0.5f), fkey(1, 0.0f, 120)};
            m.tracks[cstest::T_POS_Y].keys = {fkey(1, float(k * 10), 0), fkey(1, float(k * 10 + 20), 120)};
            m.tracks[cstest::T_ROT].keys = {fkey(1, 0.0f, 0), fkey(1, 360.0f, 120)};
            m.tracks[cstest::T_SCALE_X].keys = {fkey(2, 1.0f, 0)};
            m.tracks[cstest::T_SCALE_Y].keys = {fkey(2, 1.0f, 0)};
            m.tracks[cstest::T_COLOR].keys = {ckey(1, 255, 255, 255, 255, 0), ckey(1, 128, 64, 255, 200, 120)};
            m.tracks[cstest::T_HIDE].keys = {ikey(2, 0, 0)};
            m.tracks[cstest::T_PATTERN].keys = {ikey(2, 0, 0), ikey(2, 1, 60)};
            fam.casts.back().flags = 0x1F;
            bank.motions.push_back(m);
        }
        s.families.push_back(fam);
    }
    s.banks.push_back(bank);
    return s;
}

void BM_CellSpriteFrame200Casts(benchmark::State& state)
{
    // The scene and crop objects are built over these byte blocks, so the blocks are declared
    // first and outlive them.
    const std::vector<uint8_t> sceneBytes = cstest::sceneBlock(benchScene());
    const std::vector<uint8_t> cropBytes =
        cstest::cropBlock({{0, "t", {{1, 0.0f, 0.0f, 0.5f, 1.0f}, {2, 0.5f, 0.0f, 1.0f, 1.0f}}}});
    CellSprite::CScene scene(const_cast<uint8_t*>(sceneBytes.data()));
    CellSprite::CTexCrops crops(const_cast<uint8_t*>(cropBytes.data()));
    CellSprite::CSpritePlayer player;
    // Crops and scene are set before InitializeScene, which starts the player on them.
    player.SetTexCrops(&crops);
    player.SetScene(&scene);
    player.InitializeScene();
    // The benchmark runs far more than the 120 frames of the motion, so the player has to loop to
    // keep animating.
    player.SetLoop(true);
    for (auto _ : state) {
        player.NextFrame(1.0f);
        benchmark::DoNotOptimize(player.CalcScene(false));
        benchmark::ClobberMemory();
    }
    // Taken from the queue and not from the scene description, so it shows how many casts were
    // really queued.
    state.counters["casts"] = player.GetQueueCount();
}
BENCHMARK(BM_CellSpriteFrame200Casts);

void BM_CellSpriteFrame200CastsGL(benchmark::State& state)
{
    benchdisplay::GlContext gl(640, 480);
    if (!gl.ok()) {
        state.SkipWithError("no display");
        return;
    }
    // Counted in 32-bit words: 262,160 words are 1,048,640 bytes, 64 more than the 1 MiB the heap
    // is told it has.
    std::vector<uint32_t> kitBlock((1u << 20) / 4 + 16);
    _spkHeapSystemInit();
    SpkHeap kitHeap(kitBlock.data(), 1u << 20, 32);
    // The heap is made global before the environment and the primitives are set up.
    _spkHeapSetGlobal(&kitHeap);
    NNS_SCREEN_CONFIG config = {640, 480};
    nnConfigureSystemGL(&config);
    SpkEnv* env = new SpkEnv(-1, 0);
    env->screenWidth = 640;
    env->screenHeight = 480;
    _gpCurrentEnv = env;
    SpkPrimitiveCleanup();
    glViewport(0, 0, 640, 480);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    // Without a depth test the quads cover one another in the order they are drawn.
    glDisable(GL_DEPTH_TEST);
    GLuint texName = cstest::makeTestTexture();
    NNS_TEXINFO texInfo{};
    texInfo.texname = texName;
    NNS_TEXLIST texList{};
    texList.count = 1;
    texList.entries = &texInfo;
    {
        // The inner block destroys the player, crops and scene before the primitives, texture,
        // environment and heap system are taken down. A failed start also leaves through here, so
        // the clean-up still runs.
        std::vector<uint8_t> sceneBytes = cstest::sceneBlock(benchScene());
        std::vector<uint8_t> cropBytes = cstest::cropBlock({cstest::halfCrops()});
        CellSprite::CScene scene(sceneBytes.data());
        CellSprite::CCsTextureCropsSP crops(cropBytes.data());
        crops.SetTexture(&texList);
        CellSprite::CCsPlayerNN player;
        if (!player.Initialize(&crops, &scene, 1, 1.0f, 5000)) {
            state.SkipWithError("the player did not start");
        } else {
            player.SetLoop(true);
            auto frame = [&]() {
                glClear(GL_COLOR_BUFFER_BIT);
                player.NextFrame(1.0f);
                player.CalcScene(false);
                player.Draw(nullptr);
            };
            // The first frame pays the GL driver's one-time set-up.
            frame();
            // Waits for the warm-up frame's GL work, which would otherwise run into the first
            // measured frame.
            glFinish();
            benchdisplay::FrameSplit split;
            for (auto _ : state) {
                split.start();
                frame();
                // Time up to here is the engine's evaluation and GL calls; the glFinish that
                // follows makes the remaining drawing count as the renderer's share.
                split.engineDone();
                glFinish();
                split.rendererDone();
            }
            split.report(state);
            state.counters["casts"] = player.GetQueueCount();
        }
    }
    SpkPrimitiveCleanup();
    glDeleteTextures(1, &texName);
    // Cleared before the delete, so the global never points at a destroyed environment.
    _gpCurrentEnv = nullptr;
    delete env;
    _spkHeapSystemFinish();
}
BENCHMARK(BM_CellSpriteFrame200CastsGL)->Unit(benchmark::kMillisecond);

} // namespace
