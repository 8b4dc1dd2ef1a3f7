/*
 * Checks how module 230 picks which of a leaf's models its scene object gets: by a fixed index, by
 * one random draw, or by draws repeated on a timer. The tests play a leaf for some frames, then
 * read the attachments recorded per frame and whether the module went off. Random choices are
 * predicted by seeding, drawing through SpkRandomI, and seeding again just before the leaf plays.
 */
#include <cstdlib>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_motion_fixture.h"
#include "utility/vuzurara/momentum/acm_model_set.h"

namespace {

using acmmt::F;

class ModelSet : public acmmt::MotionTest {
protected:
    _ackLeaf* Leaf(uint32_t index, uint32_t kind, float interval = 0, unsigned models = 3)
    {
        // The interval goes in as the bits of a float. Models fill the package slots from 0, so
        // Resource(n) is the model of index n.
        return MotionLeaf({acmsc::Mod(230, {index, kind, F(interval)})}, 0, models, {});
    }
};

TEST_F(ModelSet, FixedIndexAttachesThatModelOnce)
{
    _ackLeaf* l = Leaf(1, 0);
    Play(l, 5);
    const acmmt::RecordingSpangle* o = Object(l);
    ASSERT_EQ(o->frames.size(), 5u);
    ASSERT_EQ(o->frames[0].attached.size(), 1u);
    EXPECT_EQ(o->frames[0].attached[0], Resource(1));
    EXPECT_EQ(Attached(o).size(), 1u);
    EXPECT_FALSE(l->ModuleAt(0)->IsOff());
}

TEST_F(ModelSet, IndexAtOrPastTheModelCountSwitchesItOff)
{
    struct Case {
        uint32_t index, kind;
        unsigned models;
    };
    // With 3 models the last usable index is 2, so 3 is the first one past the end; with no models
    // even 0 is.
    for (const Case& k : {Case{3, 0, 3}, Case{7, 0, 3}, Case{0, 0, 0}}) {
        SCOPED_TRACE(k.index);
        Reset();
        _ackLeaf* l = Leaf(k.index, k.kind, 0, k.models);
        Play(l, 3);
        EXPECT_TRUE(l->ModuleAt(0)->IsOff());
        EXPECT_TRUE(Attached(Object(l)).empty());
    }
}

TEST_F(ModelSet, RandomOnceDrawsOneIndexUpToTheRecordIndex)
{
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        Reset();
        std::srand(seed);
        const unsigned expected = SpkRandomI(3);
        _ackLeaf* l = Leaf(2, 1);
        std::srand(seed);
        Play(l, 20);
        const std::vector<SpkEssenceBase*> a = Attached(Object(l));
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0], Resource(expected));
    }
}

TEST_F(ModelSet, RandomAtEveryIntervalDrawsAgainAndAttachesChanges)
{
    const unsigned seed = 11;
    const float interval = 3;
    const int frames = 40;
    // The draws: one at the first frame, then one each time the timer has
    // counted the interval and is reset.
    std::srand(seed);
    std::vector<unsigned> expected(frames, ~0u);
    expected[0] = SpkRandomI(3);
    float timer = 0;
    for (int f = 0; f < frames; ++f) {
        // With interval 3 the timer reaches 3 in frame 2, so frame 3 draws and resets it, then
        // frames 7, 11 and so on: four frames apart, because a drawing frame does not count.
        if (timer < interval) {
            timer += 1;
        } else {
            expected[f] = SpkRandomI(3);
            timer = 0;
        }
    }
    _ackLeaf* l = Leaf(2, 2, interval);
    std::srand(seed);
    Play(l, frames);
    const acmmt::RecordingSpangle* o = Object(l);
    SpkEssenceBase* shown = nullptr;
    int changes = 0;
    for (int f = 0; f < frames; ++f) {
        SCOPED_TRACE(f);
        std::vector<SpkEssenceBase*> want;
        // A draw that repeats the model already shown must attach nothing.
        if (expected[f] != ~0u && Resource(expected[f]) != shown) {
            shown = Resource(expected[f]);
            want.push_back(shown);
            ++changes;
        }
        EXPECT_EQ(o->frames[f].attached, want);
    }
    EXPECT_GT(changes, 2);
}

TEST_F(ModelSet, RandomIntervalDrawPastTheModelsSwitchesItOff)
{
    // Draws run up to index 9 over 3 models: some draw falls past them.
    _ackLeaf* l = nullptr;
    for (unsigned seed = 1; seed < 50; ++seed) {
        Reset();
        std::srand(seed);
        // Takes a seed whose first draw fits the 3 models, so the switch-off has to come from a
        // later draw.
        if (SpkRandomI(10) < 3) {
            l = Leaf(9, 2, 0);
            std::srand(seed);
            break;
        }
    }
    ASSERT_NE(l, nullptr);
    Play(l, 60);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
}

}  // namespace
