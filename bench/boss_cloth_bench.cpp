// The stage-1 boss's cloth per frame: the full set of fourteen pieces (every
// PreCalc, each cloth piece's Calc, both pendulum steps) against a dozen
// body capsules registered for joint tests, and the in-game boss's two
// stepped pieces with its joint scan. Bank 324 is written by the tests'
// cloth bank writer and loaded through the data manager; no drawing.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/enemies/st1boss_cloth.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "graphics/hy_objmanager.h"
#include "graphics/hy_shot.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "toolkit/task/ml_task.h"

// Last: X11's headers define macros that clash with names above.
#include <GL/gl.h>
#include <GL/glx.h>

#include "bench/bench_display.h"

namespace {

// Advances one boss cloth object frame by frame on a World that is built once and shared by both
// benchmarks. The constructor brings the engine up in dependency order: GL context, global heap,
// graphics system, file server, job and data managers, the cloth bank, then the collision manager
// with its capsules, and last the cloth. A failed check returns early with ok still false, and the
// benchmarks then skip. fullFrame and bossFrame step the same cloth from the same fixed pose, so
// its motion carries over from frame to frame and from one benchmark to the next.
constexpr int kShapes = 12;
constexpr int kBossNodes = 170;

int benchCamera(KfVectorNNGL* out) {
    *out = KfVectorPoint(0.0f, 5.0f, 200.0f);
    return 1;
}

// Starts from identity, then moves and turns the same matrix in place. The two steps do not
// commute, so swapping them would give other node poses.
KfMatrixNNGL placed(float x, float y, float z, int ax, int ay, int az) {
    KfMatrixNNGL m;
    KfUnitMatrix(&m);
    const KfVectorNNGL t = KfVectorDirection(x, y, z);
    KfTranslateMatrix(&m, &m, &t);
    KfRotateMatrixXYZ(&m, &m, ax, ay, az);
    return m;
}

// Graphics on a small pixel buffer, the data banks with bank 324 loaded,
// an attack collision manager with a dozen body capsules around the boss,
// the boss's cloth and a boss pose.
struct World {
    // Members are destroyed in reverse order, so the context, being first, outlives the others.
    benchdisplay::GlContext gl{64, 64};
    std::vector<unsigned char> heapArea;
    std::unique_ptr<IzHeap> heap;
    void* buffer = nullptr;
    std::string dir;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    std::vector<IzCollisionCapsule> capsules;
    std::vector<std::unique_ptr<CCharaCollision>> holders;
    std::unique_ptr<CST1BOSSCLOTH> cloth;
    HyNnMatrixShot shot;
    std::vector<KfMatrixNNGL> nodes;
    KfVectorNNGL position;
    KfRotationNNGL rotation;
    bool ok = false;

    World() {
        if (!gl.ok()) {
            return;
        }
        heapArea.resize(64u << 20);
        heap = std::make_unique<IzHeap>(heapArea.data(), unsigned(heapArea.size()), 32);
        IzHeapSetGlobal(heap.get());
        HySystemConfigure c = {};
        c.framePerSecond = 60.0f;
        c.frameChangeCount = 1;
        c.displayWidth = c.frameBufferWidth = 64;
        c.displayHeight = c.frameBufferHeight = 64;
        c.userUniformNum = 4;
        c.textureSystemParam = 4096;
        c.entryWorkSize = 1u << 20;
        c.graphicsHeapSize = 16u << 20;
        c.vertexPoolSize = 65536;
        c.printCharNum = 256;
        c.printLineSize = 256;
        // The size depends on the configuration, so it is asked for after the fields are set.
        // aligned_alloc wants a multiple of the alignment, hence the rounding: a result of 100
        // becomes 164 with the margin and then 192.
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        buffer = std::aligned_alloc(64, (size + 63) & ~size_t(63));
        if (HySystemInit(reinterpret_cast<_XDisplay*>(gl.display), gl.drawable,
                         reinterpret_cast<__GLXcontextRec*>(gl.context), &c, buffer) != 1) {
            return;
        }
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/arcade-cloth-benchXXXXXX";
        if (mkdtemp(tmpl) == nullptr) {
            return;
        }
        dir = tmpl;
        const std::vector<uint8_t> bank = clothtest::clothBank();
        const std::string file = dir + "/" + DataBankTypeTable[CLOTH_BANK].name + ".bnk";
        FILE* f = std::fopen(file.c_str(), "wb");
        if (f == nullptr || std::fwrite(bank.data(), 1, bank.size(), f) != bank.size()) {
            if (f) {
                std::fclose(f);
            }
            return;
        }
        std::fclose(f);
        IzFileServerInitLibrary();
        if (IzFileServerInit() != 1 || IzFileServerAssign("data+", IZFS_DEVICE_HOST, (dir + "/").c_str(), 0) != 1) {
            return;
        }
        JobMgr_Init();
        DataMgr_Init();
        DataMgr_SetLanguage(0);
        // Flush has to follow the request, because the next check already reads the bank's object
        // count.
        g_pJobMgr->ReqEntryDataBank(CLOTH_BANK, 0, 0);
        g_pJobMgr->Flush();
        if (CDataManager::GetObject3DNum(CLOTH_BANK) != 7) {
            return;
        }

        root = new MlTask(&tasks);
        new_AttackColliMgr(root);
        g_pfnAttackColliGetCamPosition = benchCamera;
        // Sized once before the loop: the holders are given element addresses, and growing the
        // vector later could move the elements.
        capsules.resize(kShapes);
        for (int i = 0; i < kShapes; i++) {
            IzCollisionCapsule& cap = capsules[size_t(i)];
            // The capsules stand 1 unit apart from x = -6 to 5 at three staggered depths, leaning
            // 2 units in z over their height. For i = 4, x is -2 and z runs from 18 to 20, close
            // to the boss's position at z = 20.
            cap.start = KfVectorPoint(-6.0f + float(i), 0.0f, 19.0f - float(i % 3));
            cap.end = KfVectorPoint(-6.0f + float(i), 18.0f, 21.0f - float(i % 3));
            cap.radius = 0.8f;
            holders.push_back(std::make_unique<CCharaCollision>(nullptr, nullptr, nullptr, nullptr, &cap,
                                                                CharaColliNoModel(), COLLI_KIND_OBJ_CAPSULE, nullptr));
            g_pCAttackColliMgr->AddVsJoint(holders.back().get());
        }

        cloth = std::make_unique<CST1BOSSCLOTH>();
        nodes.resize(kBossNodes);
        for (int n = 0; n < kBossNodes; n++) {
            // Nodes fill rows of 20, 0.08 apart in x and 0.1 in y: n = 45 is column 5 of row 2, at
            // x = -0.4 and y = 2.2.
            nodes[size_t(n)] = placed(0.08f * float(n % 20) - 0.8f, 2.0f + 0.1f * float(n / 20), 0.0f, n * 37,
                                      n * 101, n * -53);
        }
        // The shot points into nodes and holds no copy, so nodes must not be resized after this.
        shot = {};
        shot.nodeCount = kBossNodes;
        shot.nodeMatrices = nodes.data();
        position = KfVectorPoint(0.0f, 0.0f, 20.0f);
        rotation.Set(0, 4096, 0);
        ok = true;
    }

    // The capsules leave the collision manager before root, the task it was created under, is
    // deleted. The banks are freed through the job queue, so that comes before the managers
    // finish.
    ~World() {
        cloth.reset();
        for (auto& h : holders) {
            if (g_pCAttackColliMgr) {
                g_pCAttackColliMgr->RemoveVsJoint(h.get());
            }
        }
        holders.clear();
        delete root;
        if (g_pJobMgr) {
            g_pJobMgr->ReqFreeAllDataBank();
            g_pJobMgr->Flush();
        }
        DataMgr_Finish();
        JobMgr_Finish();
        IzFileServerFinish();
        if (buffer) {
            for (int i = 0; i < 3; i++) {
                _hyObjectManagerServer();
            }
            // buffer is the graphics system's working memory, so it is freed after the shutdown
            // and not before.
            HySystemFinish();
            std::free(buffer);
        }
        // dir stays empty until mkdtemp has succeeded, so the removal command is never built
        // around an empty path.
        if (!dir.empty()) {
            const std::string cmd = "rm -rf '" + dir + "'";
            if (std::system(cmd.c_str()) != 0) {
                std::fprintf(stderr, "could not remove %s\n", dir.c_str());
            }
        }
        // The heap member is destroyed after this body ends, so the global pointer to it is
        // cleared first.
        IzHeapSetGlobal(nullptr);
    }

    // One frame of every piece: pre-steps, the joint scan, the steps.
    void fullFrame() {
        CST1BOSSCLOTH& c = *cloth;
        c.CalcAttachMatrix(&position, &rotation, &shot);
        for (int i = 0; i < ST1BOSSCLOTH_CLOTHS; i++) {
            c.GetClothPiece(i)->PreCalc(&c.m_AttachMtx[i]);
        }
        // The two pierce pieces take the attach matrices from ST1BOSSCLOTH_PIERCE_FIRST onwards,
        // and are stepped below through their m_pSwing.
        for (int i = 0; i < 2; i++) {
            c.m_pPierce00[i]->PreCalc(&c.m_AttachMtx[ST1BOSSCLOTH_PIERCE_FIRST + i]);
        }
        g_pCAttackColliMgr->ScanVsJoint();
        for (int i = 0; i < ST1BOSSCLOTH_CLOTHS; i++) {
            c.GetClothPiece(i)->Calc(&c.m_AttachMtx[i]);
        }
        for (int i = 0; i < 2; i++) {
            c.m_pPierce00[i]->m_pSwing->Calc(&c.m_AttachMtx[ST1BOSSCLOTH_PIERCE_FIRST + i]);
        }
        g_pCAttackColliMgr->PostOut();
    }

    // One frame as the boss runs it: the pre-step and ClothCalc.
    void bossFrame() {
        // Unlike fullFrame, this makes no ScanVsJoint call of its own and passes the raw pose
        // instead of attach matrices.
        cloth->ClothPreCalc(&position, &rotation, &shot);
        cloth->ClothCalc(&position, &rotation, &shot);
        g_pCAttackColliMgr->PostOut();
    }
};

// The local static is built on the first call, ahead of the timed loop, and reused when the
// library calls a benchmark function again to settle its iteration count. Set-up is therefore
// never part of a measurement.
World* world() {
    static World w;
    return &w;
}

void BM_BossClothFullSet(benchmark::State& state) {
    World* w = world();
    if (!w->ok) {
        state.SkipWithError("no display, graphics system or bank 324");
        return;
    }
    for (auto _ : state) {
        w->fullFrame();
    }
    benchmark::DoNotOptimize(w->cloth->m_pHead00->m_pJoint[0]->m_Velocity);
}

void BM_BossClothInGame(benchmark::State& state) {
    World* w = world();
    if (!w->ok) {
        state.SkipWithError("no display, graphics system or bank 324");
        return;
    }
    for (auto _ : state) {
        w->bossFrame();
    }
    benchmark::DoNotOptimize(w->cloth->m_pL00->m_pJoint[0]->m_Velocity);
}

}  // namespace

// One iteration is one frame; compare its CPU time with the 16.7 ms frame.
BENCHMARK(BM_BossClothFullSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BossClothInGame)->Unit(benchmark::kMillisecond);
