/*
 * Drives the goal modules, which carry a scale or a rotation from key to key, one update at a
 * time, and compares the leaf's matrix with one worked out beside it. A test loads module records,
 * makes a leaf from them and then calls Step; the first key is already loaded when MakeLeaf
 * returns, so the walk can be read before any Step. Modules 28 and 48 approach the target itself,
 * 30 and 50 treat it as a rate that adds up, and 29 and 49 draw their keys from ranges. A walk
 * that cannot go on sets the stopped flag, and the matrix is then left as if the module were not
 * there.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/utility/vuzurara/momentum/acm_transform_fixture.h"
#include "utility/vuzurara/momentum/acm_rotate_goal.h"
#include "utility/vuzurara/momentum/acm_scale_goal.h"

namespace {

using namespace acmrs;
using AcmGoalWalk = AcmTransformTest;

// The defaults describe a key that moves on to the next one when its time is up and that names key
// 0 as its jump key.
Key MakeKey(float x, float y, float z, float time, uint32_t proceed = 1, int32_t jumpKey = 0)
{
    Key k;
    k.target[0] = x;
    k.target[1] = y;
    k.target[2] = z;
    k.time = time;
    k.proceed = proceed;
    k.jumpKey = jumpKey;
    return k;
}

bool Stopped(const _ackMomBase* m) { return (m->flags & ACM_FLAG_STOPPED) != 0; }

// Goes through SpkVectorInterpolate, so expected values come from the library's interpolation and
// not from a second formula with its own rounding.
SpVector Lerp(const SpVector& a, const SpVector& b, float r)
{
    SpVector v;
    SpkVectorInterpolate(&v, &a, &b, r);
    return v;
}

// A single key wraps to itself. With time 4, frame n shows n / 4 of the way from scale 1 to the
// target: frame 0 is still 1, frame 2 is (1.5, 2, 2.5), and from frame 4 on the scale stays at the
// target because each new lap starts where the last one ended.
TEST_F(AcmGoalWalk, OneProceedingKeyKeepsItsTargetAndNeverStopsWhileItHasTime)
{
    LoadModules({{48, Keys<Key>({MakeKey(2, 3, 4, 4)}, {0})}});
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmScaleGoal*>(l->ModuleAt(0));
    const SpVector one(1, 1, 1), target(2, 3, 4);
    for (int n = 0; n < 20; n++) {
        const SpVector v = n < 4 ? Lerp(one, target, static_cast<float>(n) / 4) : target;
        EXPECT_TRUE(SameMatrix(Step(l), Scaled(v.x, v.y, v.z))) << n;
    }
    EXPECT_FALSE(Stopped(m));
    EXPECT_FLOAT_EQ(m->walk.from.y, 3.0f) << "each lap runs from the target to itself";
}

// All three axes share the range lo to hi. The power range of 0 to 256 is only a default; a test
// that needs a known curve has to narrow it, as the test with ranges of no width does.
RandomKey MakeRandomKey(float lo, float hi, float time0, float time1)
{
    RandomKey k;
    for (auto& t : k.target) {
        t[0] = lo;
        t[1] = hi;
    }
    k.time[0] = time0;
    k.time[1] = time1;
    k.power[0] = 0;
    k.power[1] = 256;
    return k;
}

// Every key here has time 0, so going on to the next key never gives the walk any time to spend.
// The module stops in its first update and the matrix stays at the base, without even the first
// target showing.
TEST_F(AcmGoalWalk, KeysThatTakeTheirTargetAtOnceAndProceedStopTheWalkOnItsFirstUpdate)
{
    for (uint32_t id : {28u, 29u, 30u, 48u, 49u, 50u}) {
        // Modules 29 and 49 read RandomKey lists and the other four read Key lists, so the record
        // has to be built to match the id.
        const bool drawn = id == 29 || id == 49;
        const RandomKey atOnce = MakeRandomKey(20, 40, 0, 0);
        LoadModules({{id, drawn ? Keys<RandomKey>({atOnce, atOnce}, {W(int32_t{1}), 0, 0})
                                : Keys<Key>({MakeKey(20, 30, 40, 0), MakeKey(5, 5, 5, 0)}, {0, 0, 0})}});
        _ackLeaf* l = MakeLeaf();
        for (int n = 0; n < 3; n++)
            EXPECT_TRUE(SameMatrix(Step(l), Base())) << id << " frame " << n;
        EXPECT_TRUE(Stopped(l->ModuleAt(0))) << id;
    }
}

// With proceed 0 the walk takes two updates to reach the target and then holds it. Key 1 is there
// to be noticed if it is ever entered: its target of 10 on each axis would show in the matrix and
// keyIndex would leave 0.
TEST_F(AcmGoalWalk, KeyThatDoesNotProceedHoldsItsTargetForGood)
{
    LoadModules({{28, Keys<Key>({MakeKey(90, 0, -45, 2, 0), MakeKey(10, 10, 10, 1)}, {0})}});
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmRotateGoal*>(l->ModuleAt(0));
    EXPECT_EQ(m->walk.to.x, Deg(90)) << "targets become angles when a key loads";
    EXPECT_EQ(m->walk.to.z, Deg(-45));
    for (int n = 0; n < 12; n++) {
        SpRotation want, from;
        from.Set(0, 0, 0);
        // Interpolates between rotations that are already converted, from zero to walk.to, so
        // frame 1 expects the halfway point between 0 and Deg(90) on x.
        SpkRotationInterpolate(&want, &from, &m->walk.to, n < 2 ? static_cast<float>(n) / 2 : 1.0f);
        EXPECT_TRUE(SameMatrix(Step(l), Rotated(want.x, want.y, want.z))) << n;
    }
    EXPECT_EQ(m->walk.keyIndex, 0);
    EXPECT_FALSE(Stopped(m));
}

// Both modules get the same two keys and the same late start, but only the goal may go round its
// list. The add goal stops when the keys run out, so the matrix below shows the scale of the goal
// alone.
TEST_F(AcmGoalWalk, CounterBeyondAllKeyTimesWalksTheListInOneUpdateOrStopsTheAddGoal)
{
    const std::vector<Key> keys = {MakeKey(2, 2, 2, 2), MakeKey(3, 3, 3, 3)};
    LoadModules({{48, Keys<Key>(keys, {1})}, {50, Keys<Key>(keys, {1})}});
    branch_.branchTime = 12;
    _ackLeaf* l = MakeLeaf();
    auto* goal = static_cast<_acmScaleGoal*>(l->ModuleAt(0));
    auto* addGoal = static_cast<_acmScaleAddGoal*>(l->ModuleAt(1));
    // 12 = 2 + 3 + 2 + 3 + 2: the walk ends at the start of key 1.
    EXPECT_TRUE(SameMatrix(Step(l), Scaled(2, 2, 2)));
    EXPECT_EQ(goal->walk.keyIndex, 1);
    // Key 1 was entered with nothing left to spend, so its whole time of 3 remains and the scale
    // is still key 0's target of 2.
    EXPECT_FLOAT_EQ(goal->walk.remaining, 3.0f);
    EXPECT_FALSE(Stopped(goal));
    EXPECT_TRUE(Stopped(addGoal));
}

// The rates of the three updates are 0, 3.33 and 6.67 degrees, so the turn adds up to about 10
// degrees before the key's time is used up.
TEST_F(AcmGoalWalk, AddGoalWithOneProceedingKeyStopsWhenItsTimeRunsOut)
{
    LoadModules({{30, Keys<Key>({MakeKey(10, 0, 0, 3)}, {0})}});
    _ackLeaf* l = MakeLeaf();
    int32_t x = 0;
    for (int n = 0; n < 3; n++) {
        // The rate runs from 0 toward 10 degrees per unit over 3 updates.
        x += Deg(10.0f * (static_cast<float>(n) / 3));
        EXPECT_TRUE(SameMatrix(Step(l), Rotated(x, 0, 0))) << n;
    }
    // Once the module has stopped, the turn gathered so far is no longer applied either: the
    // matrix returns to the base and does not stay at 10 degrees.
    for (int n = 3; n < 6; n++)
        EXPECT_TRUE(SameMatrix(Step(l), Base())) << n;
    EXPECT_TRUE(Stopped(l->ModuleAt(0)));
}

// The key has time 0 and does not proceed, so the full rate applies from the first update on. With
// a step of 0.7 each update adds 7.21 degrees on x and -2.31 on y.
TEST_F(AcmGoalWalk, AddGoalRotationAddsTheTruncatedRateTimesStepEveryUpdate)
{
    LoadModules({{30, Keys<Key>({MakeKey(10.3f, -3.3f, 0, 0, 0)}, {0})}});
    trunk_.step = 0.7f;
    _ackLeaf* l = MakeLeaf();
    for (int n = 1; n <= 6; n++) {
        // Deg is taken once for a single update and then multiplied by n, because the module
        // converts in each update. Converting n times the angle at the end would lose the fraction
        // only once and could differ.
        const SpMatrix want = Rotated(n * Deg(10.3f * 0.7f), n * Deg(-3.3f * 0.7f), 0);
        EXPECT_TRUE(SameMatrix(Step(l), want)) << n;
    }
}

// Kind 0 jumps to the jump key of the current key and pays no heed to the value, kind 1 jumps to
// the index in the value. An index outside the list, another kind or another control id must leave
// the walk as it was.
TEST_F(AcmGoalWalk, ControlMessagesJumpToTheJumpKeyOrTheGivenIndexAndIgnoreTheRest)
{
    struct Case {
        int controlId;
        int kind;
        int value;
        int32_t index;  // -1: ignored
    };
    const Case cases[] = {{5, 0, 9, 2}, {5, 1, 1, 1}, {5, 1, 0, 0}, {5, 1, 3, -1},
                          {5, 1, -1, -1}, {5, 2, 1, -1}, {6, 1, 1, -1}};
    // Key 0 lasts 4 units, so after two updates it is still the current key, and its jump key 2 is
    // what kind 0 must reach. The third key has different targets and a different time, so landing
    // on the wrong key shows.
    const std::vector<Key> keys = {MakeKey(2, 2, 2, 4, 1, 2), MakeKey(3, 3, 3, 4), MakeKey(5, 6, 7, 6)};
    for (uint32_t id : {48u, 50u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(id) + " kind " + std::to_string(c.kind) + " value " +
                         std::to_string(c.value));
            Module mod{id, Keys<Key>(keys, {0})};
            mod.controlId = 5;
            LoadModules({mod});
            _ackLeaf* l = MakeLeaf();
            Step(l);
            Step(l);
            // One of the two casts gives null for each id, and the conditional expressions below
            // use that to pick the walk to read.
            auto* goal = dynamic_cast<_acmScaleGoal*>(l->ModuleAt(0));
            auto* add = dynamic_cast<_acmScaleAddGoal*>(l->ModuleAt(0));
            const int32_t indexBefore = goal ? goal->walk.keyIndex : add->walk.keyIndex;
            const float advance = goal ? goal->walk.advance : add->walk.advance;
            const float remaining = goal ? goal->walk.remaining : add->walk.remaining;
            // The goal holds a current value and the add goal a rate; after a jump either one
            // becomes the point the new key starts from.
            const SpVector held = goal ? goal->walk.current : add->walk.rate;
            l->_setMomentumControlId(c.controlId, c.kind, c.value);
            const int32_t index = goal ? goal->walk.keyIndex : add->walk.keyIndex;
            const SpVector from = goal ? goal->walk.from : add->walk.from;
            const SpVector to = goal ? goal->walk.to : add->walk.to;
            // A jump changes the key but not the advance, so this is checked for ignored messages
            // as well.
            EXPECT_FLOAT_EQ(goal ? goal->walk.advance : add->walk.advance, advance);
            if (c.index < 0) {
                EXPECT_EQ(index, indexBefore);
                EXPECT_FLOAT_EQ(goal ? goal->walk.remaining : add->walk.remaining, remaining);
                continue;
            }
            EXPECT_EQ(index, c.index);
            EXPECT_FLOAT_EQ(from.x, held.x) << "from is the value held when the message came";
            EXPECT_FLOAT_EQ(to.z, keys[c.index].target[2]);
            EXPECT_FLOAT_EQ(goal ? goal->walk.remaining : add->walk.remaining, keys[c.index].time);
        }
    }
}

// An empty list has a count of 0, while nullList has no list at all. The third module, a plain
// turn of 10 degrees, shows that the leaf goes on working after both stopped modules have been
// sent messages.
TEST_F(AcmGoalWalk, EmptyOrMissingKeyListStopsAtSetUpAndIgnoresMessages)
{
    Param nullList;
    nullList.words = {0, 0, 0, 0};
    for (uint32_t id : {28u, 29u, 30u, 48u, 49u, 50u}) {
        Module empty{id, Keys<Key>({}, {0, 0, 0})};
        empty.controlId = 1;
        Module none{id, nullList};
        none.controlId = 1;
        LoadModules({empty, none, {20, Floats({10, 0, 0})}});
        _ackLeaf* l = MakeLeaf();
        EXPECT_TRUE(Stopped(l->ModuleAt(0))) << id;
        EXPECT_TRUE(Stopped(l->ModuleAt(1))) << id;
        // Index 0 would be valid in any list that has a key, so this message and the jump key one
        // below both ask for a key that does not exist.
        l->_setMomentumControlId(1, 1, 0);
        l->_setMomentumControlId(1, 0, 0);
        for (int n = 0; n < 3; n++)
            EXPECT_TRUE(SameMatrix(Step(l), Rotated(Deg(10), 0, 0))) << id;
    }
}

// Both keys take no time, so the first update stops the module. The message then names key 1,
// which exists, yet it must not clear the flag or bring scale 4 into the matrix.
TEST_F(AcmGoalWalk, StoppedModuleStaysStoppedAfterAControlMessage)
{
    Module mod{48, Keys<Key>({MakeKey(2, 2, 2, 0), MakeKey(4, 4, 4, 0)}, {0})};
    mod.controlId = 3;
    LoadModules({mod});
    _ackLeaf* l = MakeLeaf();
    Step(l);
    ASSERT_TRUE(Stopped(l->ModuleAt(0)));
    l->_setMomentumControlId(3, 1, 1);
    for (int n = 0; n < 3; n++)
        EXPECT_TRUE(SameMatrix(Step(l), Base()));
}

// The times -1 and 1 add up to 0, so a full lap brings the walk no nearer to its end, and a loop
// that waits for the time to run out would never finish.
TEST_F(AcmGoalWalk, KeysWhoseLapUsesNoTimeStopTheWalkInsteadOfLoopingForever)
{
    LoadModules({{48, Keys<Key>({MakeKey(2, 2, 2, -1), MakeKey(3, 3, 3, 1)}, {0})}});
    _ackLeaf* l = MakeLeaf();
    EXPECT_TRUE(SameMatrix(Step(l), Base()));
    EXPECT_TRUE(Stopped(l->ModuleAt(0)));
}

TEST_F(AcmGoalWalk, KeyListOutsideTheEffectDataIsRefusedWithAnError)
{
    // Static storage keeps the list valid for as long as the effect points at it, and puts it
    // outside the effect's own data.
    static const _acmGoalKeyList outside{1, nullptr};
    Param p = Floats({0});
    // A pointer takes 8 bytes on a 64-bit build, more than the one float holds, so a second word
    // makes room for the address written over them below.
    p.words.push_back(0);
    LoadModules({{48, p}});
    *reinterpret_cast<const _acmGoalKeyList**>(effect_.at(effect_.params[0])) = &outside;
    // The capture has to start before MakeLeaf, because the list is checked while the module is
    // being set up.
    testing::internal::CaptureStderr();
    _ackLeaf* l = MakeLeaf();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[Doz][Err]Momentum 48: goal keys outside the data.\n"), std::string::npos) << err;
    EXPECT_TRUE(Stopped(l->ModuleAt(0)));
    EXPECT_TRUE(SameMatrix(Step(l), Base()));
}

// The leaf's number 30 picks the place in the random table. Offset 0 gives the time, 1 to 3 the
// target axes and 4 the power; with uniform set, all axes use offset 1 but the power still comes
// from offset 4.
TEST_F(AcmGoalWalk, RandomGoalDrawsTimeTargetAndPowerOfEachKeyAtOffsetsZeroToFour)
{
    // A range of 0 to 256 makes a target equal to the table entry itself. An entry of 128 would
    // give target 128 and, from the time range 4 to 8, a duration of 6.
    const RandomKey k = MakeRandomKey(0, 256, 4, 8);
    const auto t = [](unsigned i) { return float(_ackEffRndTable[(30 + i) & 255]); };
    for (uint32_t uniform : {0u, 1u}) {
        LoadModules({{49, Keys<RandomKey>({k}, {W(int32_t{0}), 0, uniform})}, {29, Keys<RandomKey>({k}, {0, 0})}});
        _ackLeaf* l = MakeLeaf(30);
        auto* scale = static_cast<_acmScaleRandomGoal*>(l->ModuleAt(0));
        auto* turn = static_cast<_acmRotateRandomGoal*>(l->ModuleAt(1));
        EXPECT_FLOAT_EQ(scale->walk.duration, 4 + t(0) / 256 * 4);
        EXPECT_FLOAT_EQ(scale->walk.remaining, scale->walk.duration);
        EXPECT_FLOAT_EQ(scale->walk.to.x, t(1));
        EXPECT_FLOAT_EQ(scale->walk.to.y, uniform ? t(1) : t(2));
        EXPECT_FLOAT_EQ(scale->walk.to.z, uniform ? t(1) : t(3));
        EXPECT_FLOAT_EQ(scale->walk.power, t(4));
        EXPECT_EQ(turn->walk.to.y, Deg(t(2)));
        EXPECT_EQ(turn->walk.to.z, Deg(t(3)));
    }
}

// Ranges with equal ends leave nothing to chance, so module 49 must follow the same straight line
// as module 48. Both sit on one leaf and their scales multiply: at frame 2 they are 1.5 and 2,
// which gives 3.
TEST_F(AcmGoalWalk, RandomGoalWithRangesOfNoWidthWalksLikeTheGoal)
{
    RandomKey k = MakeRandomKey(2, 2, 4, 4);
    // Power 1 makes the progress linear, which the expected values rely on.
    k.power[0] = k.power[1] = 1;
    k.proceed = 0;
    LoadModules({{49, Keys<RandomKey>({k}, {W(int32_t{2}), 0, 0})}, {48, Keys<Key>({MakeKey(3, 3, 3, 4, 0)}, {0})}});
    _ackLeaf* l = MakeLeaf();
    const SpVector one(1, 1, 1), two(2, 2, 2), three(3, 3, 3);
    for (int n = 0; n < 7; n++) {
        const float r = n < 4 ? static_cast<float>(n) / 4 : 1;
        const SpVector a = Lerp(one, two, r), b = Lerp(one, three, r);
        EXPECT_TRUE(SameMatrix(Step(l), Scaled(a.x * b.x, a.y * b.y, a.z * b.z), 1e-5f)) << n;
    }
}

// The expected values are found by replaying the same seed in the order in which the module draws:
// time, three axes, power, then three axes again with no new time.
TEST_F(AcmGoalWalk, RandomGoalOfKindThreeRedrawsTargetAndPowerButKeepsTheTime)
{
    const RandomKey k = MakeRandomKey(-100, 100, 10, 20);
    std::srand(7);
    const float duration = 10 + SpkRandom(10);
    SpVector first;
    first.x = -100 + SpkRandom(200);
    first.y = -100 + SpkRandom(200);
    first.z = -100 + SpkRandom(200);
    // The result is thrown away. The draw stands for the first power and keeps the values after it
    // in step with the module's.
    SpkRandom(256);
    SpVector second;
    second.x = -100 + SpkRandom(200);
    second.y = -100 + SpkRandom(200);
    second.z = -100 + SpkRandom(200);
    LoadModules({{49, Keys<RandomKey>({k}, {W(int32_t{3}), 0, 0})}});
    // Seeding again right before MakeLeaf makes the module's first draw the same as the one that
    // gave duration above.
    std::srand(7);
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmScaleRandomGoal*>(l->ModuleAt(0));
    Step(l);
    EXPECT_FLOAT_EQ(m->walk.to.x, first.x) << "no redraw in the first update";
    Step(l);
    EXPECT_FLOAT_EQ(m->walk.duration, duration);
    // Two updates have used only one unit, since the first one shows the start of the key. The
    // duration is at least 10, so the key does not change during the test.
    EXPECT_FLOAT_EQ(m->walk.remaining, duration - 1);
    EXPECT_FLOAT_EQ(m->walk.from.y, first.y);
    EXPECT_FLOAT_EQ(m->walk.to.y, second.y);
    EXPECT_FLOAT_EQ(m->walk.to.z, second.z);
}

}  // namespace
