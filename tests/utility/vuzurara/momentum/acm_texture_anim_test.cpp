/*
 * Plays keyed texture animations one frame at a time and compares what the scene object was told
 * with the expected texture, surface and rectangle. Keyed packs a key list into a module, LoadLeaf
 * takes it with the surface count of each texture, MakeIndexed creates the leaf, and Frame
 * advances it. A recording spangle keeps the current state as well as the list of messages, so
 * tests clear that list after set-up when they count what a frame sends. Ended and stopped are
 * separate states: a list that runs out has ended, while one that can't go on is stopped.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_texture_fixture.h"
#include "utility/vuzurara/momentum/acm_texture_anim.h"

namespace {

using namespace acmtx;
using AcmTextureKeyed = AcmModuleTest;

// A keyed block: key list, loop flag and (ids 250 and 251) random start.
Module Keyed(unsigned id, const std::vector<std::vector<uint32_t>>& keys, uint32_t loop, uint32_t randomStart = 0)
{
    Module m{id, {}};
    // The list reference is reserved first and becomes word 0, but the keys are written after the
    // flags. Id 255 has no random start word, so its header is one word shorter.
    const size_t list = m.block.Ref();
    m.block.W(loop);
    if (id != 255)
        m.block.W(randomStart);
    m.block.List(list, keys);
    return m;
}

std::vector<uint32_t> ListKey(float d, uint32_t tex) { return {Fw(d), tex}; }
std::vector<uint32_t> SurfaceKey(float d, uint32_t tex, int32_t surface) { return {Fw(d), tex, uint32_t(surface)}; }
// The widest key. The cell is counted within a grid of cols by rows, and 0 rows means as many rows
// as columns.
std::vector<uint32_t> PatternKey(float d, uint32_t tex, uint32_t surface, int32_t cols, int32_t rows, int32_t cell)
{
    return {Fw(d), tex, surface, uint32_t(cols), uint32_t(rows), uint32_t(cell)};
}

struct View {
    int texture;  // index in the leaf's list
    // The value ~0u stands for no surface, as with the keys of id 255, which carry none.
    unsigned surface;
    float uv[4];
};

TEST_F(AcmTextureKeyed, KeysShowForTheirDurationsFrameByFrameAndANonLoopingListEndsOnItsLastKey)
{
    struct Case {
        const char* name;
        Module module;
        std::vector<View> calls;  // what the scene object shows after each call
        int endsInCall;            // 0: never within the calls
    };
    // In the first case each key lasts two calls, so calls 1 to 6 show textures 0, 0, 1, 1, 2, 2.
    // Call 7 runs past the last key, which sets the ended state and leaves texture 2 showing. In
    // the pattern case, cell 5 of 4 columns and 0 rows lies in column 1, row 1 of a 4 by 4 grid,
    // hence 0.25 to 0.5 both ways.
    const Case cases[] = {
        {"list, three keys of 2 frames",
         Keyed(255, {ListKey(2, 0), ListKey(2, 1), ListKey(2, 2)}, 0),
         {{0, ~0u, {0, 0, 1, 1}},
          {0, ~0u, {0, 0, 1, 1}},
          {1, ~0u, {0, 0, 1, 1}},
          {1, ~0u, {0, 0, 1, 1}},
          {2, ~0u, {0, 0, 1, 1}},
          {2, ~0u, {0, 0, 1, 1}},
          {2, ~0u, {0, 0, 1, 1}}},
         7},
        {"surface, looping",
         Keyed(250, {SurfaceKey(1, 0, 1), SurfaceKey(2, 1, 2)}, 1),
         {{0, 1, {0, 0, 1, 1}},
          {1, 2, {0, 0, 1, 1}},
          {1, 2, {0, 0, 1, 1}},
          {0, 1, {0, 0, 1, 1}},
          {1, 2, {0, 0, 1, 1}}},
         0},
        {"pattern, looping cells of two grids",
         Keyed(251, {PatternKey(1, 0, 1, 4, 0, 5), PatternKey(1, 1, 0, 2, 1, 1)}, 1),
         {{0, 1, {0.25f, 0.25f, 0.5f, 0.5f}},
          {1, 0, {0.5f, 0, 1, 1}},
          {0, 1, {0.25f, 0.25f, 0.5f, 0.5f}},
          {1, 0, {0.5f, 0, 1, 1}}},
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second argument gives the surface count of textures 0, 1 and 2, so surface 2 is
        // valid for texture 1 only.
        LoadLeaf({c.module}, {2, 3, 1});
        _ackLeaf* l = MakeIndexed(0, 1);
        ASSERT_FALSE(l->InError());
        auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
        RecordingSpangle* s = Shown(l);
        for (size_t call = 1; call <= c.calls.size(); call++) {
            Frame(l);
            const View& want = c.calls[call - 1];
            EXPECT_EQ(s->texture, Texture(want.texture)) << "call " << call;
            EXPECT_EQ(s->surface, want.surface) << "call " << call;
            for (int i = 0; i < 4; i++)
                EXPECT_FLOAT_EQ(s->uv[i], want.uv[i]) << "call " << call << " uv " << i;
            EXPECT_EQ(m->IsEnded(), c.endsInCall != 0 && int(call) >= c.endsInCall) << "call " << call;
            EXPECT_FALSE(m->IsStopped());
        }
        // The leaf is deleted before inst_, and both are dropped from the fixture so that no
        // pointer to a deleted object remains when the next case loads.
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTextureKeyed, ALoopingListOfZeroDurationsStopsInTheCallThatPassesThemAll)
{
    LoadLeaf({Keyed(255, {ListKey(0, 0), ListKey(0, 1), ListKey(0, 2)}, 1)}, {1, 1, 1});
    _ackLeaf* l = MakeIndexed(0, 1);
    auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
    RecordingSpangle* s = Shown(l);
    s->told.clear();
    Frame(l);
    EXPECT_TRUE(m->IsStopped());
    // One frame applies keys 0, 1 and 2, then key 0 again. Having come round without using any
    // time, the walk has to stop, or it would loop forever inside the call.
    ASSERT_EQ(s->told.size(), 4u);
    const int order[] = {0, 1, 2, 0};
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(s->told[size_t(i)].texture, Texture(unsigned(order[i])));
    s->told.clear();
    Frame(l);
    EXPECT_TRUE(s->told.empty());
}

TEST_F(AcmTextureKeyed, NegativeDurationsCountAsZeroSoTheWalkEnds)
{
    // Key 0 takes no time and key 1 takes one frame, so each pass uses some time and the list can
    // loop without stopping. After every frame the walk rests on key 1.
    LoadLeaf({Keyed(255, {ListKey(-1, 0), ListKey(1, 1)}, 1)}, {1, 1});
    _ackLeaf* l = MakeIndexed(0, 1);
    auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
    for (int f = 0; f < 4; f++)
        Frame(l);
    EXPECT_FALSE(m->IsStopped());
    EXPECT_EQ(Shown(l)->texture, Texture(1));
}

TEST_F(AcmTextureKeyed, AKeyThatCannotBeAppliedStopsTheAnimationAndLeavesThePreviousTexture)
{
    struct Case {
        const char* name;
        Module module;
    };
    // The first key of each case is valid and shows texture 1; the second can't be applied. Where
    // a third key follows it is valid and names texture 0, so skipping the bad key would change
    // the texture. In the pattern cases the bad key names a valid texture and surface, which
    // leaves the grid as the only reason to stop.
    const Case cases[] = {
        {"texture past the list", Keyed(255, {ListKey(1, 1), ListKey(1, 5), ListKey(1, 0)}, 1)},
        {"surface past the texture", Keyed(250, {SurfaceKey(1, 1, 0), SurfaceKey(1, 0, 2), SurfaceKey(1, 0, 0)}, 1)},
        {"negative surface", Keyed(250, {SurfaceKey(1, 1, 0), SurfaceKey(1, 0, -1), SurfaceKey(1, 0, 0)}, 1)},
        {"pattern key of 0 columns", Keyed(251, {PatternKey(1, 1, 0, 2, 0, 1), PatternKey(1, 0, 0, 0, 0, 3)}, 1)},
        {"pattern key of negative rows", Keyed(251, {PatternKey(1, 1, 0, 2, 0, 1), PatternKey(1, 0, 0, 2, -1, 3)}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoadLeaf({c.module}, {2, 1});
        _ackLeaf* l = MakeIndexed(0, 1);
        auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
        RecordingSpangle* s = Shown(l);
        Frame(l);
        EXPECT_EQ(s->texture, Texture(1));
        // Counted after the first key is on show, so the difference below covers just the frames
        // in which the bad key is met.
        const size_t told = s->told.size();
        for (int f = 0; f < 4; f++)
            Frame(l);
        EXPECT_TRUE(m->IsStopped());
        EXPECT_EQ(s->texture, Texture(1));
        // The pattern animation sends the rectangle it kept in the call that stops.
        EXPECT_EQ(s->told.size(), told + (c.module.id == 251 ? 1u : 0u)) << "nothing else told after the stop";
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTextureKeyed, APatternKeyOfZeroColumnsAtTheStartStopsWithoutSendingARectangle)
{
    // With the bad key in first place there is no earlier rectangle to send again, so even the
    // stopping call stays silent.
    LoadLeaf({Keyed(251, {PatternKey(1, 0, 0, 0, 0, 5)}, 1)}, {1});
    _ackLeaf* l = MakeIndexed(0, 1);
    auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
    RecordingSpangle* s = Shown(l);
    s->told.clear();
    for (int f = 0; f < 3; f++)
        Frame(l);
    EXPECT_TRUE(m->IsStopped());
    EXPECT_TRUE(s->told.empty());
}

TEST_F(AcmTextureKeyed, AnEmptyOrUnreadableKeyListStopsAtSetUpAndReadsNoKey)
{
    Module empty = Keyed(255, {}, 1);
    // Without its entry in refs, word 0 is never turned into a list address and reads as 0.
    Module outside = Keyed(250, {SurfaceKey(1, 0, 0)}, 1);
    outside.block.refs.clear();  // the key list reference stays 0
    outside.block.words[0] = 0;
    for (const Module& mod : {empty, outside}) {
        LoadLeaf({mod}, {1});
        _ackLeaf* l = MakeIndexed(0, 1);
        auto* m = static_cast<_acmTextureKeyed*>(l->ModuleAt(0));
        // Checked before any Frame, since the stop has to come from set-up.
        EXPECT_TRUE(m->IsStopped());
        Shown(l)->told.clear();
        Frame(l);
        EXPECT_TRUE(Shown(l)->told.empty());
        delete leaves_.back();
        leaves_.pop_back();
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTextureKeyed, RandomStartBeginsAtTheDrawnKey)
{
    LoadLeaf({Keyed(250, {SurfaceKey(9, 0, 0), SurfaceKey(9, 1, 0), SurfaceKey(9, 2, 0), SurfaceKey(9, 3, 0)}, 1, 1)},
             {1, 1, 1, 1});
    std::set<int> seen;
    for (unsigned seed = 1; seed <= 12; seed++) {
        // Seeding twice with the same value makes the module repeat the draw just predicted. This
        // holds only while the start key is the first random number taken in MakeIndexed. The
        // durations of 9 keep that key on show in the frame that follows.
        std::srand(seed);
        const int want = int(SpkRandomI(4));
        std::srand(seed);
        _ackLeaf* l = MakeIndexed(0, 1);
        Frame(l);
        EXPECT_EQ(static_cast<_acmTextureKeyed*>(l->ModuleAt(0))->keyIndex, want);
        EXPECT_EQ(Shown(l)->texture, Texture(unsigned(want)));
        seen.insert(want);
    }
    EXPECT_GT(seen.size(), 1u);
}

TEST(AcmTextureCell, CellsAreNumberedRowByRow)
{
    struct Case {
        int cell, columns, rows;
        float uv[4];
    };
    // The rectangle is left, top, right, bottom. Cell 7 of 4 columns and 2 rows is column 7 % 4 =
    // 3 and row 7 / 4 = 1, so u runs from 0.75 to 1 and v from 0.5 to 1.
    const Case cases[] = {
        {5, 4, 4, {0.25f, 0.25f, 0.5f, 0.5f}},
        {0, 1, 1, {0, 0, 1, 1}},
        {7, 4, 2, {0.75f, 0.5f, 1, 1}},
        {2, 3, 2, {2.0f / 3.0f, 0, 1, 0.5f}},
    };
    for (const Case& c : cases) {
        float uv[4];
        _acmTextureCellUV(uv, c.cell, c.columns, c.rows);
        for (int i = 0; i < 4; i++)
            EXPECT_FLOAT_EQ(uv[i], c.uv[i]) << "cell " << c.cell << " of " << c.columns << " x " << c.rows;
    }
}

}  // namespace
