// Effect players: 128 players kept alive by the effect player manager, each
// playing one trunk of a small effect (six quad leaves that drift and turn
// through translation and rotation modules), timed per frame over the task
// phases Pre, Main, Draw and Post, the render of their layer and the frame
// end. The peer is the same 128 effects on the same data, driven directly
// through their trunks (placement, exec, queue, render, post-exec) with no
// manager or tasks. No GL context: the render's GL calls are no-ops and the
// quads are queued and dropped, so the figures are the engine's own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/effect_bench_parts.h"
#include "game/app/pause_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/trunk.h"
#include "graphics/hy_env.h"
#include "graphics/hy_vuzurara.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "system/iz_heap.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "toolkit/task/ml_task.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"
#include "utility/vuzurara/momentum/acm_motion_law.h"
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_translate.h"

namespace {

// Plays one shared effect as kPlayers copies, either through the manager and its tasks or straight
// on the trunks, so the gap between the two times shows what manager and tasks cost. Scene builds
// a common base of heaps, graphics system, servers, environment and source_, then fills either the
// manager's slots or trunks_. Frame() keeps one order in both ways: the quads are queued before
// the render, and the post work follows it. The constructor sets global pointers that the
// destructor clears or restores, so scenes must follow one another, not overlap.
constexpr int kPlayers = ACR_PLAY_SLOT_NUM;
// With 128 players this makes 128 x 6 = 768 leaves, the exact number run() asks for.
constexpr int kLeaves = 6;
constexpr unsigned kKitBytes = 24u << 20;
constexpr unsigned kHeapBytes = 16u << 20;
// Passed to both the spangle server and the environment.
constexpr int kEntries = 4096;

using benchfx::Record;

// A quad leaf living for ever that drifts (module 4) and turns (module 21).
ackw::Leaf MovingQuad(int i)
{
    // The life is left at the writer's default; the exact count in run() relies on no leaf dying.
    ackw::Leaf leaf;
    leaf.resourceKind = 8;
    leaf.drawType = 3;  // alpha blend
    leaf.halfWidth = leaf.halfHeight = 0.5f;
    leaf.lists[0] = {0};
    ackw::MomList list;
    _acmTranslateRandomRateParam drift{};
    for (int k = 0; k < 3; k++)
        drift.min[k] = -0.02f, drift.max[k] = 0.02f;
    drift.randomKind = 2;
    list.moms.push_back(Record(4, drift));
    // Leaf 0 turns by 2 and leaf 5 by 7, so the leaves of one effect do not move in step.
    const _acmVectorParam turn{{0, 0, 2.0f + float(i)}, 0};
    list.moms.push_back(Record(21, turn));
    leaf.momLists = {list};
    return leaf;
}

// The 128 effects on one data instance, with or without the manager.
class Scene {
public:
    // An early return leaves ok_ false but still yields a complete object, so the destructor runs
    // and takes down what was set up so far.
    explicit Scene(bool managed)
        : managed_(managed), heapArea_(kHeapBytes), heap_(heapArea_.data(), kHeapBytes, 32),
          kitBlock_(kKitBytes / 4 + 16), kit_(kitBlock_.data(), kKitBytes, 32)
    {
        // Remembered so that the destructor can put the earlier global heap back.
        previousHeap_ = IzHeapGetGlobal();
        IzHeapSetGlobal(&heap_);
        _spkHeapSystemInit();
        // The effect kit gets a heap of its own beside the IzHeap above. Both are in place before
        // any server, environment or trunk is created.
        _spkHeapSetGlobal(&kit_);
        HySystemConfigure c = {};
        c.framePerSecond = 60.0f;
        c.displayWidth = 640;
        c.displayHeight = 480;
        c.userUniformNum = 4;
        c.textureSystemParam = 4096;
        c.entryWorkSize = 1u << 20;
        c.graphicsHeapSize = 4u << 20;
        c.vertexPoolSize = 65536;
        const size_t size = size_t(HySystemCalcBufferSize(&c)) + 64;
        // aligned_alloc wants a size that is a multiple of the alignment, hence the rounding: a
        // calculated 1000 bytes become 1064 with the spare 64, then 1088.
        buffer_ = std::aligned_alloc(64, (size + 63) & ~size_t(63));
        HySystemInit(nullptr, 0, nullptr, &c, buffer_);
        SpkEraseDefaultEssenceServer();
        SpkEraseDefaultSpangleServer();
        essences_ = new SpkEssenceServer;
        essences_->AttachEssence(benchfx::MakeBenchTexture, benchfx::BenchTextureId);
        SpkSetDefaultEssenceServer(essences_);
        spangles_ = new SpkSpangleServer(kEntries);
        spangles_->AttachSpangle(benchfx::MakeQueueOnly, benchfx::Kind8);
        SpkSetDefaultSpangleServer(spangles_);
        moms_ = new AckMomServer;
        AcmRegisterGameModules(moms_);
        env_ = new HyEnv(kEntries);
        env_->GetSpkEnv()->camera->SetPosition(0, 3, 60);
        env_->GetSpkEnv()->camera->SetTarget(0, 0, 0);
        env_->GetSpkEnv()->camera->SetUpVector(0, 1, 0);
        env_->GetSpkEnv()->screenWidth = 640;
        env_->GetSpkEnv()->screenHeight = 480;
        // Two globals lead to one environment: the HyEnv itself and the SpkEnv it hands out. Set
        // and clear them together, since env_ stands behind both.
        _hy_env_current = env_;
        _gpCurrentEnv = env_->GetSpkEnv();
        // This manager is program-wide, so it is initialised for each scene instead of carrying
        // over state from the one before.
        g_CPauseMgr.Init();

        ackw::Branch branch;
        branch.flags = 0x1;
        for (int i = 0; i < kLeaves; i++)
            branch.leaves.push_back(MovingQuad(i));
        ackw::Trunk trunk;
        trunk.branches = {branch};
        ackw::Effect effect;
        effect.trunks = {trunk};
        effect_ = ackw::WriteABDA(effect);
        ackw::Package pkg;
        pkg.resources.resize(1);
        pkg.resources[0].magic = "BTEX";
        pkg.resources[0].payload = {1};
        resources_ = ackw::WriteABRS(pkg);
        source_ = new CAvpVizovezo;
        source_->startTrunks = 0;
        source_->momServer = moms_;
        // Every player or trunk below uses this one source, so if it fails to load there is
        // nothing to start.
        if (!source_->Load(reinterpret_cast<IzChunk*>(effect_.chunk()), reinterpret_cast<IzChunk*>(resources_.chunk())))
            return;

        if (managed_) {
            root_ = new MlTask(&tasks_);
            // Neither the root task nor the manager is deleted by hand; the destructor clears them
            // through tasks_.
            new_AcrPlayMgr(root_);
            for (int i = 0; i < kPlayers; i++) {
                // Zeroed anew for each player, so a field not set below is zero and not left from
                // the player before.
                SAcrPlayCreateParam p{};
                p.id = i;
                p.kind = ACR_KIND_TRUNK;
                p.package = source_;
                p.layer = -1;
                p.loop = 1;
                Place(i, p.pos, p.rot);
                if (!AcrPlyMgr_CreateAcrPlay(&p))
                    return;
            }
        } else {
            for (int i = 0; i < kPlayers; i++) {
                AckTrunk* t = new CTrunk(1.0f);
                // A trunk that fails to start is not in trunks_ yet, so it is deleted here; the
                // destructor deletes the ones already listed.
                if (!t->Start(source_->GetDataInst(), 0, nullptr, moms_, nullptr)) {
                    delete t;
                    return;
                }
                t->SetMessageCallBack(AcrPlyMgr_MessageCallback);
                trunks_.push_back(t);
            }
        }
        ok_ = true;
        // Ten untimed frames keep the first births of leaves out of the measurement. ok_ is set
        // before them and so means that everything started, not that the leaves are alive, which
        // run() checks by counting.
        for (int f = 0; f < 10; f++)
            Frame();
    }
    // The order matters: tasks and trunks go before source_, whose data they play, and the globals
    // are cleared before env_ is deleted. HySystemFinish() comes before its buffer is freed, the
    // kit heap is finished once the kit objects are gone, and the earlier global heap returns
    // last.
    ~Scene()
    {
        tasks_.KillAllTask();
        tasks_.ExecCleanUp();
        for (AckTrunk* t : trunks_)
            delete t;
        delete source_;
        _hy_env_current = nullptr;
        _gpCurrentEnv = nullptr;
        delete env_;
        delete moms_;
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        SpkEraseDefaultEssenceServer();
        delete essences_;
        HySystemFinish();
        std::free(buffer_);
        _spkHeapSystemFinish();
        IzHeapSetGlobal(previousHeap_);
    }

    bool Ok() const { return ok_; }

    // Player i's place on a 16 x 8 grid, turned by its number.
    static void Place(int i, float pos[3], int32_t rot[3])
    {
        // The remainder is the column and the quotient the row, 3 units apart: player 37 is in
        // column 5, row 2, at x = 15 - 24 = -9 and y = 6 - 12 = -6.
        pos[0] = float(i % 16) * 3.0f - 24.0f;
        pos[1] = float(i / 16) * 3.0f - 12.0f;
        pos[2] = 0.0f;
        rot[0] = 0;
        rot[1] = 0x8000;
        // Player 127 gets 0xFE00, so each of the 128 has a different angle and all stay below
        // 0x10000.
        rot[2] = i * 0x200;
    }

    void Frame()
    {
        if (managed_) {
            // The render stands between Draw and Post because it consumes what the draw phase
            // queued. The clean-up ends each frame, so it is part of the measured time.
            tasks_.ExecPre();
            tasks_.ExecMain();
            tasks_.ExecDraw();
            env_->Render(1, 1, 0);
            tasks_.ExecPost();
            tasks_.ExecCleanUp();
        } else {
            // What each player does, without the manager and the tasks.
            for (int i = 0; i < kPlayers; i++) {
                float pos[3];
                int32_t rot[3];
                Place(i, pos, rot);
                KfMatrixNNGL m;
                // Rebuilt each frame although the place does not change, as this work belongs to
                // the comparison. Translation and rotation must keep their order, since swapping
                // them gives another matrix; the scale of 1 changes no value but costs its time.
                KfUnitMatrix(&m);
                const KfVectorNNGL v = KfVectorPoint(pos[0], pos[1], pos[2]);
                KfTranslateMatrix(&m, &m, &v);
                KfRotateMatrixXYZ(&m, &m, rot[0], rot[1], rot[2]);
                nnScaleMatrix(&m, &m, 1.0f, 1.0f, 1.0f);
                // Assigned through the NNS_MTX44 type, so the matrix values alone are copied, and
                // before ServerExec() so that this frame runs with them.
                static_cast<NNS_MTX44&>(trunks_[size_t(i)]->status.matrix) = m;
                trunks_[size_t(i)]->ServerExec(1.0f);
            }
            // A separate loop: all trunks have run before the first is queued, and all are queued
            // before the single render.
            for (AckTrunk* t : trunks_)
                HyVuzuraraDraw(t);
            env_->Render(1, 1, 0);
            for (AckTrunk* t : trunks_)
                t->ServerPostExec();
        }
        HySystemEndFrame();
    }

    // Live leaves over all effects.
    unsigned Leaves() const
    {
        unsigned n = 0;
        // Accepts a null trunk, a missing branch table, null branches and branches without leaf
        // lists; each adds nothing.
        auto count = [&n](const AckTrunk* t) {
            for (unsigned b = 0; t && t->branches && b < t->branchNum; b++) {
                const _ackBranch* branch = t->branches[b];
                for (unsigned c = 0; branch && branch->leafLists && c < branch->controlCount; c++)
                    for (const _ackLeaf* l = branch->leafLists[c]; l; l = l->next)
                        n++;
            }
        };
        // No leaf is counted twice: trunks_ stays empty when managed, and the slots are not read
        // otherwise.
        if (managed_ && pAcrPlayMgr) {
            for (const CAcrPlayBase* p : pAcrPlayMgr->slots)
                if (p)
                    count(p->trunk);
        }
        for (const AckTrunk* t : trunks_)
            count(t);
        return n;
    }

private:
    bool managed_;
    // Must be declared before heap_, which is constructed on its memory.
    std::vector<uint8_t> heapArea_;
    IzHeap heap_;
    IzHeap* previousHeap_ = nullptr;
    // Must be declared before kit_ for the same reason; it holds 64 bytes more than the heap is
    // told.
    std::vector<uint32_t> kitBlock_;
    SpkHeap kit_;
    void* buffer_ = nullptr;
    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
    AckMomServer* moms_ = nullptr;
    HyEnv* env_ = nullptr;
    // Kept for the life of the scene, because source_ is loaded from the chunks of these images.
    ackw::Image effect_, resources_;
    CAvpVizovezo* source_ = nullptr;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    // Owned by the scene and indexed by player number in Frame().
    std::vector<AckTrunk*> trunks_;
    bool ok_ = false;
};

void run(benchmark::State& state, bool managed)
{
    Scene scene(managed);
    // Has to come before the loop: after a failed start trunks_ may hold fewer than kPlayers
    // entries, and Frame() would index past its end.
    if (!scene.Ok()) {
        state.SkipWithError("the effects did not start");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    const unsigned leaves = scene.Leaves();
    state.counters["leaves"] = leaves;
    // An exact test, since a leaf too few or too many would make the two benchmarks unequal and
    // their times not comparable.
    if (leaves != unsigned(kPlayers * kLeaves))
        state.SkipWithError("not every effect is playing all its leaves");
}

void BM_AcrPlayers128(benchmark::State& state) { run(state, true); }
void BM_DirectTrunks128(benchmark::State& state) { run(state, false); }
BENCHMARK(BM_AcrPlayers128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DirectTrunks128)->Unit(benchmark::kMillisecond);

}  // namespace
