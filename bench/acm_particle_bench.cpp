// One frame of a heavy effect at step 1: a branch keeping about 300 primitive
// leaves alive, each moved, turned, scaled and coloured by its modules and
// carrying a billboard emitter and a point-sprite emitter (about 6000 live
// particles in all). Timed: the trunk's exec, post-exec and draw phases. In
// the first benchmark the primitive spangle takes its queue without GL; in the
// second it draws the queue with GL into a 640 x 480 pixel buffer of the
// display, and the frame is finished each time.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "bench/bench_display.h"
#include "bench/effect_bench_parts.h"
#include "model/System/nnsystem.h"
#include "spangle/kernel/hy_spk_camera.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"
#include "utility/vuzurara/momentum/acm_particle.h"
#include "utility/vuzurara/momentum/acm_registration.h"
#include "utility/vuzurara/momentum/acm_translate.h"

namespace {

// Writes an effect and its resource package in memory, loads them through AckDataInst and times
// frames of the AckTrunk that plays them. HeavyLeaf and its helpers describe the effect; the
// HeavyScene constructor sets up heap, servers, modules and environment in that order, starts the
// trunk and warms it up, and the destructor takes it down again. The kit is reached through
// program-wide pointers and benchfx::drawWithGl, so two scenes must not exist at once. Each
// benchmark checks Ok() before calling Frame(), then uses Count() to see that the load was really
// there.
constexpr unsigned kHeapBytes = 24u << 20;
constexpr float kLeafLife = 100;
constexpr float kLeavesPerFrame = 3;
constexpr int32_t kParticlesPerEmitter = 10;

using benchfx::BenchTextureId;
using benchfx::Kind8;
using benchfx::MakeBenchTexture;
using benchfx::MakeDrawing;
using benchfx::MakeQueueOnly;
using benchfx::Record;

// Copies the bits instead of converting the value, since the parameter block is made of 32-bit
// words: 1.0f becomes 0x3F800000, not 1.
uint32_t Word(float f)
{
    uint32_t w;
    std::memcpy(&w, &f, 4);
    return w;
}

// Appends a list of float records to the block and aims word at it.
void AppendList(ackw::Mom& m, uint32_t word, const std::vector<std::vector<float>>& records)
{
    // Mind the units: here() gives the end of the block as a byte offset, while ref() takes a word
    // index and a byte target. ref() also records where it wrote in paramRefs, which tells stored
    // offsets from plain numbers.
    auto here = [&m] { return uint32_t(4 * m.param.size()); };
    auto ref = [&m](uint32_t at, uint32_t target) {
        m.param[at] = target;
        m.paramRefs.push_back(4 * at);
    };
    // Layout: a header (count, 0, offset of the table), the table with one offset per record, then
    // for each record 0, 0, the offset of its floats and the floats. With two records of 8 floats
    // on a block of 100 words, word gets 400, the header is words 100 to 102, the table 103 and
    // 104, and the records start at words 105 and 116, so the table holds 420 and 464.
    ref(word, here());
    m.param.push_back(uint32_t(records.size()));
    m.param.push_back(0);
    ref(uint32_t(m.param.size() - 1), here());
    const uint32_t table = uint32_t(m.param.size());
    // The table gets its full size before any record is appended, so its entries stay side by
    // side. They are filled by index because the vector may move as it grows.
    m.param.resize(m.param.size() + records.size());
    for (size_t i = 0; i < records.size(); i++) {
        ref(table + uint32_t(i), here());
        m.param.push_back(0);
        m.param.push_back(0);
        ref(uint32_t(m.param.size() - 1), here());
        for (float f : records[i])
            m.param.push_back(Word(f));
    }
}

// One particle per interval of 1 with a life of 10 keeps about 10 alive, which is also the cap;
// both come from kParticlesPerEmitter. It is a template because two parameter types with the same
// field names are filled.
template <class R>
void Emitter(R& p)
{
    p.emitShape = 0;
    p.radius = 0.5f;
    p.width = {0.2f, 0.4f};
    p.height = {0.2f, 0.4f};
    p.keepAspect = 1;
    p.scaleCurve = 1;
    p.blendMode = SPK_PRIM_BLEND_ADD;
    p.maxParticles = kParticlesPerEmitter;
    p.interval = 1;
    p.emitCount = 1;
    p.angle = {0, 360};
    p.rotationMode = 1;
    p.velocityX = p.velocityY = p.velocityZ = {-0.05f, 0.05f};
    p.accelY = {-0.002f, -0.001f};
    p.deathMode = 0;
    p.life = float(kParticlesPerEmitter);
    p.frameTime = 1;
}

// The parameters must lie at the start of the block, since offsetof / 4 serves as a word index
// into it. The lists go behind them, and the words of scaleKeys and colorKeys are overwritten with
// their offsets.
template <class R>
ackw::Mom EmitterRecord(uint32_t id, R p)
{
    ackw::Mom m = Record(id, p);
    // AppendList stores the number of records but not their length, so keep eight floats for each
    // scale key and five for each colour key.
    AppendList(m, offsetof(R, scaleKeys) / 4, {{0, 1, 1, 0, 0, 0, 0, 0}, {10, 0.3f, 0.3f, 0, 0, 0, 0, 0}});
    AppendList(m, offsetof(R, colorKeys) / 4, {{0, 1, 0.9f, 0.5f, 1}, {5, 1, 0.5f, 0.2f, 0.8f}, {5, 0.5f, 0.1f, 0, 0}});
    return m;
}

// Three leaves per interval of 1 with a fixed life of 100 give 3 x 100 = 300 leaves, and two
// emitters of 10 particles on each give 300 x 2 x 10 = 6000. Changing these numbers also calls for
// new limits at the end of both benchmarks.
ackw::Leaf HeavyLeaf()
{
    ackw::Leaf leaf;
    leaf.flags = 0x2;  // no leaf polygon: the particles are what is drawn
    leaf.lifeMin = leaf.lifeMax = kLeafLife;
    leaf.interval = 1;
    leaf.nearMin = kLeavesPerFrame;
    leaf.resourceKind = 8;
    leaf.drawType = SPK_PRIM_BLEND_ADD;
    leaf.lists[0] = {0};
    ackw::MomList list;
    _acmTranslateRandomRateParam drift{};
    for (int i = 0; i < 3; i++)
        drift.min[i] = -0.05f, drift.max[i] = 0.05f;
    drift.randomKind = 2;
    list.moms.push_back(Record(4, drift));
    const _acmVectorParam turn{{0, 0, 3}, 0};
    list.moms.push_back(Record(21, turn));
    _acmSinParam pulse{};
    pulse.period = 60;
    for (auto& b : pulse.bounds)
        b[0] = 0.8f, b[1] = 1.2f;
    list.moms.push_back(Record(46, pulse));
    const float colour[13] = {40, 0.5f, 1, 0.5f, 1, 0.5f, 1, 1, 1, 0, 0, 0, 0};
    list.moms.push_back(Record(201, colour));
    // Zeroed first because Emitter() does not set every field, the two key lists among them.
    _acmParticleParam quads{};
    Emitter(quads);
    list.moms.push_back(EmitterRecord(_acmParticleBillboardEx::GetId(), quads));
    _acmParticleParamPV sprites{};
    Emitter(sprites);
    list.moms.push_back(EmitterRecord(_acmParticleBillboardPV::GetId(), sprites));
    // This copies the list, so it has to follow the last push_back.
    leaf.momLists = {list};
    return leaf;
}

class HeavyScene {
public:
    explicit HeavyScene(bool withGl) : block_(kHeapBytes / 4 + 16), heap_(block_.data(), kHeapBytes, 32)
    {
        benchfx::drawWithGl = withGl;
        if (withGl) {
            gl_ = std::make_unique<benchdisplay::GlContext>(640, 480);
            // Leaving here keeps started_ false, so the destructor skips the servers and heap that
            // were not set up. trunk_ stays null, which is why Frame() and Count() must not be
            // called unless Ok() is true.
            if (!gl_->ok())
                return;
            NNS_SCREEN_CONFIG config = {640, 480};
            nnConfigureSystemGL(&config);
            glViewport(0, 0, 640, 480);
        }
        started_ = true;
        _spkHeapSystemInit();
        // Set before the first kit object is created; the destructor finishes the heap system
        // after the last one is deleted.
        _spkHeapSetGlobal(&heap_);
        SpkEraseDefaultEssenceServer();
        SpkEraseDefaultSpangleServer();
        essences_ = new SpkEssenceServer;
        essences_->AttachEssence(MakeBenchTexture, BenchTextureId);
        SpkSetDefaultEssenceServer(essences_);
        spangles_ = new SpkSpangleServer(0);
        spangles_->AttachSpangle(withGl ? MakeDrawing : MakeQueueOnly, Kind8);
        SpkSetDefaultSpangleServer(spangles_);
        moms_ = new AckMomServer;
        // Start() below is given moms_, so the modules the leaf names by record id have to be
        // registered by then.
        AcmRegisterGameModules(moms_);
        env_ = new SpkEnv(4, 0);
        env_->camera->SetPosition(0, 3, 25);
        env_->camera->SetTarget(0, 0, 0);
        env_->camera->SetUpVector(0, 1, 0);
        // The same size as the pixel buffer and the viewport above; change them together.
        env_->screenWidth = 640;
        env_->screenHeight = 480;
        _gpCurrentEnv = env_;

        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = {HeavyLeaf()};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        ackw::Effect effect;
        effect.trunks = {trunk};
        effect_ = ackw::WriteABDA(effect);
        ackw::Package pkg;
        pkg.resources.resize(1);
        pkg.resources[0].magic = "BTEX";
        pkg.resources[0].payload = {1};
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        inst_->AttachResource(package_.chunk());
        trunk_ = new AckTrunk(1.0f);
        ok_ = trunk_->Start(inst_, 0, nullptr, moms_, nullptr) == 1;
        // Until the leaves and their particles have filled up; with GL, these
        // frames draw into one pixel only, to keep the set-up short.
        if (gl_) {
            // The scissor limits glClear as well as drawing, so both touch a single pixel.
            glEnable(GL_SCISSOR_TEST);
            glScissor(0, 0, 1, 1);
        }
        // 120 frames: 100 until the first leaves reach the end of their life and births and deaths
        // balance, and 20 more, twice the life of a particle. Nothing runs if Start() failed.
        for (int f = 0; ok_ && f < int(kLeafLife) + 20; f++)
            Frame();
        if (gl_)
            glDisable(GL_SCISSOR_TEST);
    }
    // Users go before what they use: the trunk before its data instance, and _gpCurrentEnv is
    // cleared before its environment is deleted. The default servers are erased before the objects
    // behind them go.
    ~HeavyScene()
    {
        benchfx::drawWithGl = false;
        if (!started_)
            return;
        delete trunk_;
        delete inst_;
        _gpCurrentEnv = nullptr;
        delete env_;
        delete moms_;
        SpkEraseDefaultSpangleServer();
        delete spangles_;
        SpkEraseDefaultEssenceServer();
        delete essences_;
        _spkHeapSystemFinish();
    }

    bool Ok() const { return ok_; }

    void Frame()
    {
        if (gl_)
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        trunk_->ServerExec(1.0f);
        trunk_->ServerPostExec();
        trunk_->ServerDraw();
    }

    // Live leaves and live particles of the branch.
    void Count(unsigned* leaves, unsigned* particles) const
    {
        *leaves = *particles = 0;
        // Empty branch slots and branches without leaf lists count as nothing. Each of the
        // controlCount lists is a chain that ends in null.
        for (unsigned b = 0; b < trunk_->branchNum; b++) {
            const _ackBranch* branch = trunk_->branches[b];
            if (!branch || !branch->leafLists)
                continue;
            for (unsigned c = 0; c < branch->controlCount; c++) {
                for (const _ackLeaf* l = branch->leafLists[c]; l; l = l->next) {
                    ++*leaves;
                    // The cast gives null for modules that neither are nor derive from
                    // _acmParticleBillboardEx, so the moving and colouring modules add no
                    // particles.
                    for (_ackMomBase* m = l->momentumList; m; m = m->next)
                        if (auto* e = dynamic_cast<_acmParticleBillboardEx*>(m))
                            *particles += e->LiveCount();
                }
            }
        }
    }

private:
    // Declared first and so destroyed last: the GL context outlives the destructor's body and the
    // other members.
    std::unique_ptr<benchdisplay::GlContext> gl_;
    // Must stay ahead of heap_, which is constructed on block_.data(). The 16 extra words leave 64
    // bytes beyond the size the heap is told.
    std::vector<uint32_t> block_;
    SpkHeap heap_;
    SpkEssenceServer* essences_ = nullptr;
    SpkSpangleServer* spangles_ = nullptr;
    AckMomServer* moms_ = nullptr;
    SpkEnv* env_ = nullptr;
    // Members rather than locals, because inst_ is built on the chunks of these images.
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    AckTrunk* trunk_ = nullptr;
    bool ok_ = false;
    bool started_ = false;
};

void BM_HeavyEffectFrame(benchmark::State& state)
{
    HeavyScene scene(false);
    if (!scene.Ok()) {
        state.SkipWithError("the effect did not start");
        return;
    }
    for (auto _ : state)
        scene.Frame();
    unsigned leaves = 0, particles = 0;
    scene.Count(&leaves, &particles);
    state.counters["leaves"] = leaves;
    state.counters["particles"] = particles;
    // The limits lie well under the expected 300 and 6000, so small swings pass, but a half-empty
    // scene is reported as an error instead of a good time.
    if (leaves < 250 || particles < 3000)
        state.SkipWithError("the scene did not fill up");
}
BENCHMARK(BM_HeavyEffectFrame)->Unit(benchmark::kMillisecond);

void BM_HeavyEffectFrameGL(benchmark::State& state)
{
    HeavyScene scene(true);
    if (!scene.Ok()) {
        state.SkipWithError("no display, or the effect did not start");
        return;
    }
    // Finishes the drawing left from the warm-up, which would otherwise be charged to the renderer
    // part of the first frame.
    glFinish();
    benchdisplay::FrameSplit split;
    for (auto _ : state) {
        // Three readings of the process's CPU clock split the frame: at 1.000, 1.003 and 1.008 s
        // the engine gets 3 ms and the renderer 5 ms. Time spent merely waiting is not in these
        // figures.
        split.start();
        scene.Frame();
        split.engineDone();
        glFinish();
        split.rendererDone();
    }
    split.report(state);
    unsigned leaves = 0, particles = 0;
    scene.Count(&leaves, &particles);
    state.counters["leaves"] = leaves;
    state.counters["particles"] = particles;
    // Zero means GL recorded no error; the warm-up frames are covered too, as nothing here reads
    // the flag earlier.
    state.counters["gl_error"] = double(glGetError());
    if (leaves < 250 || particles < 3000)
        state.SkipWithError("the scene did not fill up");
}
BENCHMARK(BM_HeavyEffectFrameGL)->Unit(benchmark::kMillisecond);

}  // namespace
