// Background collision queries on a stage-sized mesh: about 34000 triangles
// in 400 groups (a bumpy 240 x 240 ground in 12-unit tiles, each tile with a
// crate), queried by lines as the attack pass sends shots and by swept
// spheres as the camera and the sub-weapons send them; one frame's worth of
// queries is measured against the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "game/players/bg_colli_mgr.h"
#include "tests/game/bg_mesh_writer.h"

namespace {

using bgmesh::Vtx;

const int TILES = 20;          // tiles per side
const float TILE = 12.0f;      // tile size
const int CELLS_PER_TILE = 6;  // quads per tile side
const int STAGE_KEY = 0x10000;
// Queries in one busy frame: two players' aim probes and shots, the camera
// and two sub-weapons, and a few attack spheres.
const int FRAME_LINES = 8;
const int FRAME_SPHERES = 8;

float _height(float x, float z) { return 1.5f * std::sin(x * 0.11f) * std::cos(z * 0.07f); }

// Adds the outward-facing faces of a box to the group.
void _crate(bgmesh::Group* g, Vtx lo, Vtx hi) {
    const Vtx c[8] = {{lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z},
                      {lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {lo.x, hi.y, hi.z}, {hi.x, hi.y, hi.z}};
    const int faces[6][4] = {{0, 2, 1, 3}, {4, 5, 6, 7}, {0, 4, 2, 6}, {1, 3, 5, 7}, {2, 6, 3, 7}, {0, 1, 4, 5}};
    for (const auto& f : faces) {
        for (const auto& t : bgmesh::quad(c[f[0]], c[f[1]], c[f[2]], c[f[3]])) {
            g->strips.push_back(bgmesh::triangleStrip(t[0], t[1], t[2]));
        }
    }
}

std::vector<uint8_t> _stageBlock(int* triangles) {
    bgmesh::Mesh mesh;
    mesh.radius = TILES * TILE;
    mesh.objects.resize(1);
    *triangles = 0;
    const float half = TILES * TILE * 0.5f;
    const float step = TILE / CELLS_PER_TILE;
    for (int tz = 0; tz < TILES; tz++) {
        for (int tx = 0; tx < TILES; tx++) {
            bgmesh::Group g;
            g.material = (tx * 7 + tz * 3) % 12;
            const float x0 = -half + tx * TILE, z0 = -half + tz * TILE;
            g.centre = {x0 + TILE * 0.5f, 2.0f, z0 + TILE * 0.5f};
            g.radius = TILE;
            // The ground of the tile as strips of quads, one strip per row.
            for (int r = 0; r < CELLS_PER_TILE; r++) {
                bgmesh::Strip s;
                for (int c = 0; c <= CELLS_PER_TILE; c++) {
                    const float x = x0 + c * step;
                    const float za = z0 + r * step, zb = za + step;
                    s.push_back({{{x, _height(x, za), za}}});
                    s.push_back({{{x, _height(x, zb), zb}}});
                }
                *triangles += 2 * CELLS_PER_TILE;
                g.strips.push_back(s);
            }
            const float cx = x0 + 3.0f + float((tx * 5 + tz) % 5), cz = z0 + 3.0f + float((tx + tz * 3) % 5);
            _crate(&g, {cx, 0.0f, cz}, {cx + 2.0f, 2.0f + float((tx + tz) % 3), cz + 2.0f});
            *triangles += 12;
            mesh.objects[0].groups.push_back(g);
        }
    }
    return bgmesh::block(mesh);
}

KfVectorNNGL _vec(float x, float y, float z) {
    KfVectorNNGL v;
    v.Set(x, y, z);
    v.w = 1.0f;
    return v;
}

// The stage mesh in the manager's map for the life of the program.
struct Stage {
    Stage() {
        const std::vector<uint8_t> block = _stageBlock(&triangles);
        KfMatrixNNGL m;
        KfUnitMatrix(&m);
        CBgColliSub* mesh = new CBgColliSub;
        built = mesh->BuildFromBlock(&m, block.data(), uint32_t(block.size()));
        CBgColliMgr::ms_pList[STAGE_KEY] = mesh;
        // Shots from a camera 15 units up at the stage's edge towards points
        // spread over the ground ahead, 200 units long.
        for (int i = 0; i < 256; i++) {
            const KfVectorNNGL eye = _vec(float(i % 17) * 4.0f - 32.0f, 15.0f, -110.0f + float(i % 13) * 6.0f);
            const KfVectorNNGL aim = _vec(float((i * 37) % 200) - 100.0f, 0.0f, float((i * 53) % 180) - 70.0f);
            KfVectorNNGL d = aim - eye;
            d.Unit();
            lines.push_back({eye, d * 200.0f});
            // A sphere of radius 1 near the ground (camera, sub-weapon)
            // moving about half a unit, every second one 2.4 units down into it.
            const KfVectorNNGL from = _vec(aim.x, 2.0f + float(i % 3), aim.z);
            spheres.push_back({from, _vec(aim.x + 0.3f, from.y - 0.4f - float(i % 2) * 2.0f, aim.z + 0.3f)});
        }
    }
    int triangles = 0;
    int built = 0;
    std::vector<IzCollisionLine> lines;
    std::vector<std::pair<KfVectorNNGL, KfVectorNNGL>> spheres;
};

Stage& _stage() {
    static Stage stage;
    return stage;
}

void BM_BgLineQuery(benchmark::State& state) {
    Stage& s = _stage();
    size_t i = 0;
    int64_t hits = 0;
    for (auto _ : state) {
        IzCollisionLine line = s.lines[i++ & 255];
        hits += CBgColliMgr::CheckCollision(&line, 0, eColOrder(0), 0);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
    state.counters["triangles"] = s.triangles;
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BgLineQuery);

// Camera: first contact, order 3; sub-weapon: nearest contact, order 0.
void BM_BgSphereQuery(benchmark::State& state) {
    Stage& s = _stage();
    const bool nearest = state.range(0) != 0;
    size_t i = 0;
    int64_t hits = 0;
    KfVectorNNGL mode;
    for (auto _ : state) {
        const auto& q = s.spheres[i++ & 255];
        IzCollisionSphere sphere = {q.second, 1.0f};
        KfVectorNNGL from = q.first;
        hits += CBgColliMgr::CheckCollision(&sphere, &from, 0, nearest ? &mode : nullptr,
                                            eColOrder(nearest ? 0 : 3), 0);
    }
    state.counters["hit_rate"] = double(hits) / double(state.iterations());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BgSphereQuery)->ArgName("nearest")->Arg(0)->Arg(1);

// One busy frame: FRAME_LINES lines and FRAME_SPHERES spheres (half nearest).
void BM_BgFrameQueries(benchmark::State& state) {
    Stage& s = _stage();
    size_t i = 0;
    KfVectorNNGL mode;
    for (auto _ : state) {
        int hits = 0;
        for (int n = 0; n < FRAME_LINES; n++) {
            IzCollisionLine line = s.lines[(i + size_t(n) * 31) & 255];
            hits += CBgColliMgr::CheckCollision(&line, 0, eColOrder(0), 0);
        }
        for (int n = 0; n < FRAME_SPHERES; n++) {
            const auto& q = s.spheres[(i + size_t(n) * 29) & 255];
            IzCollisionSphere sphere = {q.second, 1.0f};
            KfVectorNNGL from = q.first;
            hits += CBgColliMgr::CheckCollision(&sphere, &from, 0, (n & 1) ? &mode : nullptr,
                                                eColOrder((n & 1) ? 0 : 3), 0);
        }
        benchmark::DoNotOptimize(hits);
        i++;
    }
    state.counters["queries"] = FRAME_LINES + FRAME_SPHERES;
}
BENCHMARK(BM_BgFrameQueries)->Unit(benchmark::kMillisecond);

// Building the stage mesh from its block (a stage load).
void BM_BgBuildStageMesh(benchmark::State& state) {
    int triangles = 0;
    const std::vector<uint8_t> block = _stageBlock(&triangles);
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    for (auto _ : state) {
        CBgColliSub mesh;
        benchmark::DoNotOptimize(mesh.BuildFromBlock(&m, block.data(), uint32_t(block.size())));
    }
    state.counters["triangles"] = triangles;
}
BENCHMARK(BM_BgBuildStageMesh)->Unit(benchmark::kMillisecond);

}  // namespace
