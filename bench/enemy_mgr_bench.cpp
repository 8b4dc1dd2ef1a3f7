// The enemy manager with all 512 ordinary slots filled by enemies standing
// close together (every one within reach of its neighbours): one frame of
// the manager (Main with the group counts and the target balance in the
// camera's lock mode, MainOut with the separation, and the camera's
// GetEnemyCenter), and the separation and the centre alone. The enemies
// carry no model; no drawing.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/enemies/enemy_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_objmanager.h"
#include "system/iz_fileserver.h"
#include "system/iz_heap.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kColumns = 32;
constexpr float kSpacing = 3.0f;  // reach of two enemies is 0.75 x (4.5 + 4.5) = 6.75

// An ordinary enemy kind that the ground separation pushes apart.
class BenchEnemy : public CEnemyBase {
public:
    BenchEnemy(MlTask* parent, SEnemyCreateParam* p) : CEnemyBase(parent, p) {
        m_iSeparationClass = ENEMY_SEPARATION_GROUND;
        m_bCenterIsPos = 1;
        m_iCamClass = 1;
    }
};

struct World {
    std::vector<unsigned char> heapArea;
    std::unique_ptr<IzHeap> heap;
    MlTaskSystem tasks;
    MlTask* root = nullptr;
    CEnemyMgr* mgr = nullptr;
    bool ok = false;

    World() {
        heapArea.resize(64u << 20);
        heap = std::make_unique<IzHeap>(heapArea.data(), unsigned(heapArea.size()), 32);
        IzHeapSetGlobal(heap.get());
        IzFileServerInitLibrary();
        if (IzFileServerInit() != 1 || _hyObjectManagerOpenLibrary() != 1 || _hyObjectManagerInit(nullptr) != 1) {
            return;
        }
        JobMgr_Init();
        DataMgr_Init();
        g_CPauseMgr.Init();
        CamMgrInit();
        root = new MlTask(&tasks);
        CCamCtrlMgr* cam = new_CamCtrlMgr(root);
        KfVectorNNGL p = KfVectorPoint(0, 20, 40), t = KfVectorPoint(0, 0, -50), u = KfVectorPoint(0, 1, 0);
        if (cam == nullptr || cam->SetFixPosition(&p, &t, &u) != 1) {
            return;
        }
        cam->Main();
        cam->currentWork->mode = 2;  // a lock mode: the target balance runs
        EnemyMgr_InstallHooks();
        mgr = new_EnemyMgr(root);
        for (int i = 0; i < ENEMY_MGR_SLOT_NUM; i++) {
            SEnemyCreateParam rec = {};
            rec.id = i % 8;
            rec.type = 1;
            rec.param = -1;
            rec.pos[0] = kSpacing * float(i % kColumns) - 48.0f;
            rec.pos[2] = -kSpacing * float(i / kColumns) - 10.0f;
            BenchEnemy* e = new BenchEnemy(mgr, &rec);
            e->m_iPushGroup = 1 + i % 3;
            e->m_iTargetPlayer = i % 2;
            e->m_bJump = i % 5 == 0;
            mgr->m_pEnemy[i] = e;
        }
        ok = true;
    }
    ~World() {
        delete root;
        CamMgrExit();
        DataMgr_Finish();
        JobMgr_Finish();
        IzFileServerFinish();
        IzHeapSetGlobal(nullptr);
    }
};

// The world, or null (the benchmark skipped) when it could not be set up.
World* world(benchmark::State& state) {
    static World w;
    if (!w.ok) {
        state.SkipWithError("no object manager, file server or camera control");
        return nullptr;
    }
    return &w;
}

void BM_EnemyMgrFrame512(benchmark::State& state) {
    World* w = world(state);
    if (w == nullptr) {
        return;
    }
    KfVectorNNGL c;
    for (auto _ : state) {
        w->mgr->Main();
        w->mgr->MainOut();
        benchmark::DoNotOptimize(w->mgr->GetEnemyCenter(&c, 100.0f, 0, 1));
    }
    benchmark::DoNotOptimize(c);
}

void BM_EnemySeparation512(benchmark::State& state) {
    World* w = world(state);
    if (w == nullptr) {
        return;
    }
    for (auto _ : state) {
        w->mgr->_CheckEnemyHajiki();
    }
    benchmark::DoNotOptimize(w->mgr->m_pEnemy[0]->m_Pos);
}

void BM_EnemyCenter512(benchmark::State& state) {
    World* w = world(state);
    if (w == nullptr) {
        return;
    }
    KfVectorNNGL c;
    for (auto _ : state) {
        benchmark::DoNotOptimize(w->mgr->GetEnemyCenter(&c, 100.0f, 0, 1));
    }
    benchmark::DoNotOptimize(c);
}

}  // namespace

// One iteration of the first is one frame; compare its CPU time with the 16.7 ms frame.
BENCHMARK(BM_EnemyMgrFrame512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemySeparation512)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnemyCenter512)->Unit(benchmark::kMicrosecond);
