// The game's scratch strip (5032) on a primitive leaf following a stand-in
// model whose root node moves along x.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "game/render/acm_scratch.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/acm_ribbon_game_fixture.h"
#include "utility/vuzurara/momentum/acm_particle.h"

namespace {

using acmrb::MovingNodes;

// 8 vertices in time 0 to 4, offsets (0, 1, 0) and (0, -1, 0), u 0.5 per
// unit of length, seed 77, no jitter.
_acmScratchParam Param()
{
    _acmScratchParam p;
    // Zeroing first leaves the fields that are not set below, widthJitter and lengthJitter among
    // them, at 0, so the tests can compare positions and u with plain geometry.
    std::memset(&p, 0, sizeof(p));
    p.vertexCount = 8;
    p.startTime = 0;
    p.endTime = 4;
    p.offset1[1] = 1;
    p.offset2[1] = -1;
    p.textureScale = 0.5f;
    p.seed = 77;
    return p;
}

class Scratch : public acmgame::GameRibbonTest {
protected:
    void SetUp() override
    {
        GameRibbonTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so this check keeps
        // Model from running on a half-built fixture.
        if (HasFatalFailure())
            return;
        // Node 0 at (2 f, 0, 0) at motion frame f; the others stay at the origin.
        Model(MovingNodes({SpVector(0, 0, 0)}, {SpVector(2, 0, 0)}));
    }
    _ackLeaf* LoadScratch(const _acmScratchParam& p) { return Load(acmrb::Record(_acmScratch::GetId(), p)); }
    // The record from LoadScratch holds one module, so index 0 is the strip; the cast gives null
    // if another type sits there.
    static _acmScratch* Module(_ackLeaf* l) { return dynamic_cast<_acmScratch*>(l->ModuleAt(0)); }
    // Frame f: the model at motion frame f; how many vertices were drawn.
    size_t Drawn(_ackLeaf* l, int f) { return Run(l, 0, 0, float(f)).size(); }
};

// A frame writes one pair into the 8-vertex buffer and the draw covers the vertices below
// writeIndex. Frames 0 to 2 give 2, 4 and 6; frame 3 fills slots 6 and 7, the index returns to 0
// and nothing is drawn; frame 4 rewrites slots 0 and 1 and draws 2. The end time of 4 is
// inclusive.
TEST_F(Scratch, DrawsTheStripUpToTheWriteIndexWhichWraps)
{
    _ackLeaf* l = LoadScratch(Param());
    ASSERT_NE(Module(l), nullptr);
    std::vector<size_t> drawn;
    for (int f = 0; f < 5; f++)
        drawn.push_back(Drawn(l, f));
    EXPECT_EQ(drawn, (std::vector<size_t>{2, 4, 6, 0, 2})) << "the fourth frame wraps to 0";
    EXPECT_NE(Strip(l)->primitiveFlags & 0x40000u, 0u);
    EXPECT_EQ(Strip(l)->stripLength, 0u);
    // Past its end time it draws what it built and adds nothing.
    const _acmScratch* m = Module(l);
    // The copy takes all 8 vertices, not just the 2 drawn, so that a write to a slot past the
    // index is noticed too.
    const std::vector<_spkPrimitivePolygon> built(m->vertices, m->vertices + 8);
    for (int f = 5; f < 8; f++) {
        EXPECT_EQ(Drawn(l, f), 2u) << f;
        EXPECT_EQ(m->writeIndex, 2);
        EXPECT_EQ(std::memcmp(built.data(), m->vertices, sizeof(_spkPrimitivePolygon) * 8), 0) << f;
    }
}

TEST_F(Scratch, WaitsForItsStartTime)
{
    _acmScratchParam p = Param();
    p.startTime = 2;
    // The end lies far off so that the start time alone shapes the counts: the first pair appears
    // in frame 2 itself.
    p.endTime = 100;
    _ackLeaf* l = LoadScratch(p);
    std::vector<size_t> drawn;
    for (int f = 0; f < 5; f++)
        drawn.push_back(Drawn(l, f));
    EXPECT_EQ(drawn, (std::vector<size_t>{0, 0, 2, 4, 6}));
}

TEST_F(Scratch, PairsSitAtTheOffsetPointsWithLengthTexture)
{
    _ackLeaf* l = LoadScratch(Param());
    trunk_.color.r = 1, trunk_.color.g = 0.5f, trunk_.color.b = 0.25f, trunk_.color.a = 1;
    std::vector<_spkPrimitivePolygon> s;
    // Three frames stay short of the wrap, so the last Run returns the whole strip, with the pair
    // laid at frame k at indices 2k and 2k + 1.
    for (int f = 0; f < 3; f++)
        s = Run(l, 0, 0, float(f));
    ASSERT_EQ(s.size(), 6u);
    for (int k = 0; k < 3; k++) {
        SCOPED_TRACE(k);
        EXPECT_NEAR(s[2 * k].x, 2.0f * k, 1e-5f);
        EXPECT_NEAR(s[2 * k].y, 1.0f, 1e-5f);
        EXPECT_NEAR(s[2 * k + 1].x, 2.0f * k, 1e-5f);
        EXPECT_NEAR(s[2 * k + 1].y, -1.0f, 1e-5f);
        // The node walks 2 a frame; u = length x 0.5.
        EXPECT_NEAR(s[2 * k].u, 1.0f * k, 1e-5f);
        EXPECT_EQ(s[2 * k + 1].u, s[2 * k].u);
        EXPECT_EQ(s[2 * k].v, 0.0f);
        EXPECT_EQ(s[2 * k + 1].v, 1.0f);
        EXPECT_EQ(s[2 * k].color, AcmPackColor(1, 0.5f, 0.25f, 1));
    }
}

TEST_F(Scratch, JitterComesFromTheSeedAndLeavesTheGameGeneratorAlone)
{
    _acmScratchParam p = Param();
    p.widthJitter = 0.5f;
    p.lengthJitter = 2;
    p.seed = 9998;
    auto strip = [&](int32_t seed) {
        Reset();
        _acmScratchParam q = p;
        q.seed = seed;
        _ackLeaf* l = LoadScratch(q);
        std::vector<_spkPrimitivePolygon> s;
        for (int f = 0; f < 3; f++) {
            // The generator gets a known state before the run; the second call returns the state
            // that Run left behind.
            KfRandomSeed(12345);
            s = Run(l, 0, 0, float(f));
            EXPECT_EQ(KfRandomSeed(12345), 12345u) << "the generator's state is put back";
        }
        // One step a frame: 9998 + 3 = 10001 becomes 1, and 31 becomes 34.
        EXPECT_EQ(Module(l)->seed, (seed + 3) % 10000) << "the seed steps and wraps at 10000";
        return s;
    };
    const auto a = strip(9998);
    const auto b = strip(9998);
    const auto c = strip(31);
    ASSERT_EQ(a.size(), 6u);
    ASSERT_EQ(b.size(), 6u);
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof(_spkPrimitivePolygon) * 6), 0) << "same seed, same strip";
    EXPECT_NE(std::memcmp(a.data(), c.data(), sizeof(_spkPrimitivePolygon) * 6), 0);
    // Both sides move apart along the line between the points by the same amount.
    for (int k = 0; k < 3; k++) {
        // The offset points lie 2 apart, so a width jitter of 0.5 moves a side by less than 0.5 x
        // 2 = 1 and the upper y stays in [1, 2).
        EXPECT_NEAR(a[2 * k].y - 1.0f, -(a[2 * k + 1].y + 1.0f), 1e-5f) << k;
        EXPECT_GE(a[2 * k].y, 1.0f);
        EXPECT_LT(a[2 * k].y, 2.0f) << "r below 1: at most the width jitter times the distance";
    }
}

TEST_F(Scratch, AnOddOrEmptyCountStopsTheModuleBeforeItWrites)
{
    // 7 and 1 are odd; 0 and -2 are even but leave no room for a pair. Both kinds must end the
    // same way.
    for (int32_t n : {7, 1, 0, -2}) {
        SCOPED_TRACE(n);
        Reset();
        _acmScratchParam p = Param();
        p.vertexCount = n;
        _ackLeaf* l = LoadScratch(p);
        for (int f = 0; f < 5; f++)
            EXPECT_EQ(Drawn(l, f), 0u);
        EXPECT_TRUE(Module(l)->IsOff());
        EXPECT_EQ(Module(l)->vertices, nullptr);
        EXPECT_EQ(Module(l)->writeIndex, 0);
    }
}

TEST_F(Scratch, GivesItsBufferBackWhenItsWindowEnds)
{
    SpkHeapStatus loaded;
    _ackLeaf* l = Load(acmrb::Record(_acmScratch::GetId(), Param(), 0, 2));
    // The baseline is taken after loading, so it includes the leaf and module, but before the
    // first frame, which allocates the vertex buffer.
    heap_.GetStatus(&loaded, 0);
    Drawn(l, 0);
    EXPECT_NE(Module(l)->vertices, nullptr);
    for (int f = 1; f < 5; f++)
        Drawn(l, f);
    // The module outlives its window, so its cleared pointer can still be read here.
    EXPECT_EQ(Module(l)->vertices, nullptr);
    SpkHeapStatus after;
    heap_.GetStatus(&after, 0);
    EXPECT_EQ(after.usedCount, loaded.usedCount);
}

}  // namespace

namespace {

// The strip in a whole effect whose trunk is bound to the model.
using ScratchEffect = acmgame::RibbonEffectTest;

TEST_F(ScratchEffect, LaysItsStripAlongTheModelsRootNode)
{
    _acmScratchParam p = Param();
    // Six frames run past the usual end time of 4; 100 keeps the strip growing after the wrap.
    p.endTime = 100;
    PlayOnModel({acmrb::Record(_acmScratch::GetId(), p)});
    std::vector<size_t> counts;
    for (int f = 0; f < 6; f++) {
        const auto drawn = StepAt(f);
        ASSERT_EQ(drawn.size(), 1u) << f;
        counts.push_back(drawn[0].v.size());
        if (!drawn[0].v.empty()) {
            // The newest pair ends the drawn range, so size - 2 is its vertex at the first offset.
            // The root moves 1 a frame here, which makes x equal to f.
            const _spkPrimitivePolygon& newest = drawn[0].v[drawn[0].v.size() - 2];
            EXPECT_NEAR(newest.x, float(f), 1e-5f) << f;
            EXPECT_NEAR(newest.y, 1.0f, 1e-5f) << f;
        }
    }
    EXPECT_EQ(counts, (std::vector<size_t>{2, 4, 6, 0, 2, 4}));
}

}  // namespace
