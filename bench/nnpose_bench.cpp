// Time to pose a 64-node hierarchy from a motion into a matrix palette, the
// per-model work of every drawn frame, through matrices and through TRS lists.
#include <benchmark/benchmark.h>

#include <vector>

#include "model/Math/Interpolate/nninterpolate.h"
#include "model/Matrix/nnmatrixpalette.h"
#include "model/Matrix/nntrs.h"

namespace {

constexpr int kNodes = 64;

// A skeleton of four limbs of sixteen bones each hanging from the root, every
// bone with a three-angle rotation channel and the limb ends with a
// translation channel, as a character motion has them.
struct Rig {
    std::vector<NNS_NODE> nodes;
    // One set of four keys is shared by the rotation channels of all nodes.
    std::vector<NNS_KEY_A32_3> rot_keys;
    NNS_KEY_F3 trans_keys[4] = {{0, 0, 0, 0}, {20, 1, 2, 3}, {40, 0, 1, 0}, {60, 0, 0, 0}};
    std::vector<NNS_SUBMOTION> subs;
    NNS_MOTION motion;
    NNS_OBJECT object = {};

    Rig() : nodes(kNodes)
    {
        for (int i = 0; i < kNodes; ++i) {
            NNS_NODE& n = nodes[i];
            n = {};
            n.matrix_id = static_cast<int16_t>(i);
            // Nodes 1, 17, 33 and 49 hang from the root and the others from the node before: 18
            // from 17. The last limb ends at 63, one bone short of the others.
            n.parent = static_cast<int16_t>(i == 0 ? -1 : ((i - 1) % 16 == 0 ? 0 : i - 1));
            n.child = n.sibling = -1;
            n.translation = {0.0f, 0.5f, 0.1f * static_cast<float>(i % 3)};
            n.rotation = {0x100 * i, 0, 0x80 * i};
            n.scale = {1.0f, 1.0f, 1.0f};
            n.inv_init_mtx = nngUnitMatrix;
            n.type = (i % 3 == 1) ? 0x100u : 0u;
        }
        // Each node is put at the head of its parent's child list. Going from the last node down
        // leaves the lists in rising order: the root's child is 1, followed by siblings 17, 33 and
        // 49.
        for (int i = kNodes - 1; i > 0; --i) {
            NNS_NODE& p = nodes[nodes[i].parent];
            nodes[i].sibling = p.child;
            p.child = static_cast<int16_t>(i);
        }
        // The keys stand at frames 0, 20, 40 and 60, and must all be in place before their address
        // goes into the submotions below.
        for (int k = 0; k < 4; ++k)
            rot_keys.push_back({20.0f * k, 0x400 * k, -0x300 * k, 0x200 * k});
        for (int i = 0; i < kNodes; ++i) {
            subs.push_back({0x3800, NNE_MOTIONIP_LINEAR | 0x40000u, i, 0, 60, 0, 60, 4, 0,
                            rot_keys.data()});
            // Nodes 0, 16, 32 and 48 also get a translation, which makes 68 submotions in all.
            // They point at this object's own key array, so a Rig must not be copied or moved.
            if (i % 16 == 0)
                subs.push_back({0x700, NNE_MOTIONIP_LINEAR | 0x40000u, i, 0, 60, 0, 60, 4, 0,
                                trans_keys});
        }
        // Taken once subs has stopped growing, since its storage may move while it does.
        motion = {0x1 | 0x40000u, 0, 60, static_cast<int>(subs.size()), subs.data()};
        object.node_count = kNodes;
        object.nodes = nodes.data();
        object.matrix_count = kNodes;
    }
};

void BM_PosePaletteFromMotion(benchmark::State& state)
{
    Rig rig;
    std::vector<NNS_MTX44> palette(kNodes), stack_block(kNodes + 2);
    NNS_MATRIX_STACK stack;
    // The stack works in stack_block, which must outlive it. The deepest path is the root and
    // sixteen bones, well within the size given.
    nnSetUpMatrixStack(&stack, stack_block.data(), kNodes + 1);
    float frame = 0.0f;
    for (auto _ : state) {
        nnCalcMatrixPaletteMotion(palette.data(), nullptr, &rig.object, &rig.motion, frame, nullptr,
                                  &stack, 0);
        benchmark::DoNotOptimize(palette.data());
        // Half-frame steps put most poses between two keys, so interpolation is part of the cost.
        // The frame is not wrapped: after 120 iterations it reaches the motion's end at 60 and
        // goes on.
        frame += 0.5f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosePaletteFromMotion);

// Poses the same rig in two timed steps: the motion fills the TRS list, then the palette is built
// from that list. The second call reads what the first wrote, so their order matters.
void BM_PosePaletteThroughTRSList(benchmark::State& state)
{
    Rig rig;
    std::vector<NNS_MTX44> palette(kNodes), stack_block(kNodes + 2);
    std::vector<NNS_TRS> trs(kNodes);
    NNS_MATRIX_STACK stack;
    nnSetUpMatrixStack(&stack, stack_block.data(), kNodes + 1);
    float frame = 0.0f;
    for (auto _ : state) {
        nnCalcTRSListMotion(trs.data(), &rig.object, &rig.motion, frame);
        nnCalcMatrixPaletteTRSList(palette.data(), nullptr, &rig.object, trs.data(), nullptr,
                                   &stack, 0);
        benchmark::DoNotOptimize(palette.data());
        frame += 0.5f;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PosePaletteThroughTRSList);

}  // namespace
