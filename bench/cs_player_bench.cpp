// One frame of a 200-cast cell-sprite scene: advancing the frame and
// evaluating every cast into the draw queue (tracks, hierarchy, quads).
#include <benchmark/benchmark.h>

#include <memory>

#include "spangle/cellsprite/cs_player.h"
#include "tests/spangle/cs_block_writer.h"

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
            c.matrix = f * 100 + k;
            c.face = f * 100 + k;
            c.pivx = 8.0f;
            c.pivy = 8.0f;
            c.child = k % 4 != 3 ? k + 1 : -1;
            c.next = k % 4 == 0 && k + 4 < 20 ? k + 4 : -1;
            fam.casts.push_back(c);
            cstest::Face face;
            face.matrix = f * 100 + k;
            face.w = face.h = 16;
            face.patterns = {{0, 1}, {0, 2}};
            fam.faces.push_back(face);
            cstest::Motion m;
            m.id = f * 100 + k;
            m.tracks[cstest::T_POS_X].loop = true;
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
    const std::vector<uint8_t> sceneBytes = cstest::sceneBlock(benchScene());
    const std::vector<uint8_t> cropBytes =
        cstest::cropBlock({{0, "t", {{1, 0.0f, 0.0f, 0.5f, 1.0f}, {2, 0.5f, 0.0f, 1.0f, 1.0f}}}});
    CellSprite::CScene scene(const_cast<uint8_t*>(sceneBytes.data()));
    CellSprite::CTexCrops crops(const_cast<uint8_t*>(cropBytes.data()));
    CellSprite::CSpritePlayer player;
    player.SetTexCrops(&crops);
    player.SetScene(&scene);
    player.InitializeScene();
    player.SetLoop(true);
    for (auto _ : state) {
        player.NextFrame(1.0f);
        benchmark::DoNotOptimize(player.CalcScene(false));
        benchmark::ClobberMemory();
    }
    state.counters["casts"] = player.GetQueueCount();
}
BENCHMARK(BM_CellSpriteFrame200Casts);

} // namespace
