/*
 * Runs the translation modules that walk key lists (ids 8 to 11) and compares the leaf position
 * its spangle receives frame by frame with hand-worked values or a reference curve. Builders
 * flatten key structs into word records, and KeyList wraps them into a Module's parameter block. A
 * test calls LoadModules, sets the clock, step or coordinate object it needs, makes a leaf and
 * then steps it. Some tests also cast the leaf's first module to its class to read walk state such
 * as the key index. Between two effects in one test, inst_ is deleted and nulled.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/utility/vuzurara/momentum/acm_translate_fixture.h"
#include "utility/vuzurara/ack_interpolation.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_translate_goal.h"

namespace {

using namespace acmtr;

// LoadModules gives the parent matrix this translation, so the leaf stays here while its module
// adds nothing, and a local goal of (4, 0, 0) ends at (5, 2, 3).
constexpr Vec kBase{1, 2, 3};

// Member order differs from the record order, which Words sets. The brace lists in the tests
// follow this struct, so {{4, 0, 0}, 4, 0} means goal, duration, mode.
struct GoalKey {
    Vec goal;
    float duration = 0;
    // 0 takes the goal as a local offset, 1 as an absolute point, 2 as relative to the leaf and -1
    // as relative to a node of the coordinate object. A mode such as 3 yields no goal.
    int32_t mode = 0;
    // At 1 the walk goes on to another key when this one ends; at 0 it holds this key's goal.
    uint32_t proceed = 1;
    int32_t interpolation = 0;
    uint32_t ease = 0;
    float power = 1;
    int32_t node = 0;
    // Index of the key that a control call of kind 0 switches to while this key is current.
    int32_t jump = 0;
};

// Packs the eleven words of one key in record order. All of them are plain uint32_t, so a swapped
// pair would still compile and merely give the module a wrong value.
std::vector<uint32_t> Words(const GoalKey& k)
{
    return {W(k.goal.x), W(k.goal.y), W(k.goal.z), W(k.interpolation), W(k.duration), W(k.power),
            k.ease,      W(k.mode),   W(k.node),   k.proceed,           W(k.jump)};
}

// Module 8, with the counter kind as the single tail word. A control call reaches the module when
// its first argument equals controlId.
Module Goal(const std::vector<GoalKey>& keys, uint32_t counter = 0, int32_t controlId = 0)
{
    std::vector<std::vector<uint32_t>> words;
    for (const GoalKey& k : keys)
        words.push_back(Words(k));
    Module m{8, KeyList(words, {counter})};
    m.controlId = controlId;
    return m;
}

// Velocity keys of the add-goal module.
struct VelocityKey {
    Vec velocity;
    float duration = 0;
    uint32_t proceed = 1;
    int32_t interpolation = 0;
    int32_t jump = 0;
};

// These keys have nine words, without the mode and node of a goal key. Power 1 and ease 0 are
// fixed, and the first three words are a velocity to reach, not a point.
Module AddGoal(const std::vector<VelocityKey>& keys, uint32_t counter = 0, int32_t controlId = 0)
{
    std::vector<std::vector<uint32_t>> words;
    for (const VelocityKey& k : keys)
        words.push_back({W(k.velocity.x), W(k.velocity.y), W(k.velocity.z), W(k.interpolation), W(k.duration),
                         W(1.0f), 0, k.proceed, W(k.jump)});
    Module m{10, KeyList(words, {counter})};
    m.controlId = controlId;
    return m;
}

struct SplineKey {
    // The gap since the previous key rather than an absolute time: gaps of 2, 4, 4 and 2 place
    // four keys at 2, 6, 10 and 12.
    float time;
    Vec position;
    float tension = 0, continuity = 0, bias = 0, easeIn = 0, easeOut = 0;
};

// The setting chooses how the curve point is used: -1 as a local offset, 0 as the position itself,
// 1 as a world offset added to the leaf's position.
Module Spline(const std::vector<SplineKey>& keys, int32_t setting, uint32_t counter = 0)
{
    std::vector<std::vector<uint32_t>> words;
    for (const SplineKey& k : keys)
        words.push_back({W(k.time), W(k.position.x), W(k.position.y), W(k.position.z), W(k.tension),
                         W(k.continuity), W(k.bias), W(k.easeIn), W(k.easeOut)});
    return {9, KeyList(words, {counter, W(setting), 0})};
}

// A coordinate object whose node n lies 10 n along x from the base matrix.
struct NodeObject : SpkSpangleBase {
    int AttachResource(SpkEssenceBase*) override { return 1; }
    // The input matrix is copied first, so the shift adds to whatever base the module passes in:
    // node 2 turns x 1 into 21, and x 100 into 120.
    int GetNodeConverted(SpMatrix* out, const SpMatrix* in, int node) override
    {
        *out = *in;
        out->m[12] += 10.0f * node;
        return 1;
    }
};

// The cast is unchecked, so the leaf's first module has to be one derived from the goal base
// class.
_acmTranslateGoalBase* GoalModule(_ackLeaf* l) { return static_cast<_acmTranslateGoalBase*>(l->ModuleAt(0)); }

TEST_F(AcmTranslateTest, GoalKeysInEachCoordinateModeMoveFromTheLeafToTheGoal)
{
    NodeObject object;
    struct Case {
        const char* what;
        GoalKey key;
        uint32_t branchCoordMode;
        Vec from, to;  // where the leaf is at the key's start and end
    };
    // With node 2 and goal (0, 0, 1), the mode -1 cases differ in their base matrix. From the
    // leaf's own base the goal is (1 + 20, 2, 3 + 1); from the trunk's it is (100 + 20, 0, 1).
    const Case cases[] = {
        {"mode 0: local offsets", {{10, 0, -5}, 10, 0, 0}, 0, kBase, {11, 2, -2}},
        {"mode 1: from the leaf to the absolute point", {{11, 12, 3}, 10, 1, 0}, 0, kBase, {11, 12, 3}},
        {"mode 2: relative to the leaf", {{0, 5, 0}, 10, 2, 0}, 0, kBase, {1, 7, 3}},
        {"mode -1: a node of the coordinate object", {{0, 0, 1}, 10, -1, 0, 0, 0, 1, 2}, 0, kBase, {21, 2, 4}},
        {"mode -1 on the trunk's matrix", {{0, 0, 1}, 10, -1, 0, 0, 0, 1, 2}, 1, kBase, {120, 0, 1}},
    };
    for (const Case& c : cases) {
        LoadModules({Goal({c.key})}, 0, c.branchCoordMode);
        SpkMatrixUnit(&trunk_.matrix);
        // An x far from the leaf's own 1 makes it plain which matrix the node was converted from.
        trunk_.matrix.m[12] = 100;
        branch_.coordinateObject = &object;
        _ackLeaf* l = MakeLeaf();
        const std::vector<Vec> at = Run(l, 13);
        // The first frame shows the start point, so a duration of 10 takes eleven positions, from
        // rate 0 at frame 0 to rate 1 at frame 10.
        for (int f = 0; f <= 10; f++) {
            const float r = f / 10.0f;
            const Vec want{c.from.x + (c.to.x - c.from.x) * r, c.from.y + (c.to.y - c.from.y) * r,
                           c.from.z + (c.to.z - c.from.z) * r};
            EXPECT_TRUE(Near(at[f], want)) << c.what << ", frame " << f;
        }
        EXPECT_TRUE(Near(at[12], c.to)) << c.what << ": continue flag 0 holds the goal";
        // A fresh instance is needed for each case, and nulling the pointer keeps it from dangling
        // until the next effect is loaded.
        delete inst_;
        inst_ = nullptr;
    }
    // Keys without a goal point (a node key without a coordinate object, an
    // unknown mode) leave the leaf where it is.
    branch_.coordinateObject = nullptr;
    for (int32_t mode : {-1, 3}) {
        LoadModules({Goal({{{0, 0, 1}, 10, mode}})});
        EXPECT_TRUE(Near(Run(MakeLeaf(), 3)[2], kBase)) << "mode " << mode;
        delete inst_;
        inst_ = nullptr;
    }
}

// A start point kept in the first key's space and read in the second's would make the leaf leap at
// the key change. Both orders here pass through (5, 2, 3) at frame 4 and then climb in y, 3 at
// frame 5 and 6 at frame 8.
TEST_F(AcmTranslateTest, GoalConvertsTheStartPointBetweenLocalAndWorldKeysWithoutAJump)
{
    struct Case {
        const char* what;
        GoalKey first, second;
    };
    const Case cases[] = {
        {"local then world", {{4, 0, 0}, 4, 0}, {{5, 6, 3}, 4, 1, 0}},
        {"world then local", {{5, 2, 3}, 4, 1}, {{4, 4, 0}, 4, 0, 0}},
    };
    for (const Case& c : cases) {
        LoadModules({Goal({c.first, c.second})});
        _ackLeaf* l = MakeLeaf();
        const std::vector<Vec> at = Run(l, 10);
        EXPECT_TRUE(Near(at[4], {5, 2, 3})) << c.what;
        // The second key starts where the first ended and walks a quarter per frame.
        for (int f = 5; f <= 8; f++)
            EXPECT_TRUE(Near(at[f], {5, float(f - 2), 3})) << c.what << ", frame " << f;
        EXPECT_TRUE(Near(at[9], {5, 6, 3})) << c.what << ": continue flag 0 holds";
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, GoalStopsOnUntimedListsLoopsOnATimedKeyAndWalksALateStart)
{
    // Keys of duration 0 only: stopped in the first frame, nothing applied.
    LoadModules({Goal({{{5, 0, 0}, 0}, {{0, 5, 0}, 0}})});
    _ackLeaf* l = MakeLeaf();
    // The position is still the base and the module is off after this one step. If no key has a
    // duration, a walk that kept moving on to the next key would never use up any time.
    EXPECT_TRUE(Near(Step(l), kBase));
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    delete inst_;
    inst_ = nullptr;
    // One timed key: the walk returns to it for ever.
    LoadModules({Goal({{{3, 0, 0}, 3}})});
    l = MakeLeaf();
    const std::vector<Vec> loop = Run(l, 40);
    EXPECT_FALSE(l->ModuleAt(0)->IsOff());
    EXPECT_TRUE(Near(loop[1], {2, 2, 3}));
    // Frame 39 is the end of the thirteenth span of three frames, so the full offset applies and x
    // is 1 + 3 = 4.
    EXPECT_TRUE(Near(loop[39], {4, 2, 3}));
    delete inst_;
    inst_ = nullptr;
    // Counter kind 1 at branch time 7 starts inside the second key.
    LoadModules({Goal({{{4, 0, 0}, 4}, {{4, 4, 0}, 4, 0, 0}}, 1)});
    branch_.branchTime = 7;
    l = MakeLeaf();
    const std::vector<Vec> late = Run(l, 3);
    // Seven frames count as already walked: four cover the first key and three of four the second,
    // so x is 1 + 4 and y is 2 + 3. One frame later the goal is reached, and proceed 0 holds it.
    EXPECT_TRUE(Near(late[0], {5, 5, 3}));
    EXPECT_TRUE(Near(late[1], {5, 6, 3}));
    EXPECT_TRUE(Near(late[2], {5, 6, 3}));
    delete inst_;
    inst_ = nullptr;
    // An empty list: stopped from set-up.
    LoadModules({Goal({})});
    l = MakeLeaf();
    // Checked before any Step, because the empty list must turn the module off while the leaf is
    // being made.
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    EXPECT_TRUE(Near(Step(l), kBase));
}

TEST_F(AcmTranslateTest, GoalInterpolationKindsAndEaseForms)
{
    struct Case {
        int32_t kind;
        uint32_t ease;
        float power;
        float rateAtHalf;
    };
    // Frame 5 of 10 is the halfway point. Kind 0 is linear and ignores ease; kind 1 gives sin 45
    // degrees, or 1 - cos 45 degrees with ease 1; kind 2 gives 0.5 to the power with ease 1, or
    // one minus that with ease 0. Power 3 gives 0.125 and 0.875.
    const Case cases[] = {
        {0, 0, 1, 0.5f},      {0, 1, 1, 0.5f},       {1, 0, 1, 0.70710678f}, {1, 1, 1, 0.29289322f},
        {2, 1, 2, 0.25f},     {2, 0, 2, 0.75f},      {2, 1, 3, 0.125f},      {2, 0, 3, 0.875f},
    };
    for (const Case& c : cases) {
        GoalKey k{{10, 0, 0}, 10, 0};
        k.interpolation = c.kind;
        k.ease = c.ease;
        k.power = c.power;
        LoadModules({Goal({k})});
        const std::vector<Vec> at = Run(MakeLeaf(), 6);
        EXPECT_TRUE(Near(at[5], {1 + 10 * c.rateAtHalf, 2, 3}, 2e-3f))
            << "kind " << c.kind << " ease " << c.ease << " power " << c.power;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, GoalControlJumpsToValidKeysOnly)
{
    std::vector<GoalKey> keys = {{{10, 0, 0}, 10}, {{0, 10, 0}, 10}, {{0, 0, 10}, 10}};
    keys[0].jump = 2;
    LoadModules({Goal(keys, 0, 5)});
    _ackLeaf* l = MakeLeaf();
    Run(l, 4);
    _acmTranslateGoalBase* g = GoalModule(l);
    const Vec before{g->result.x, g->result.y, g->result.z};
    // With three keys, index 3 is one past the end and -1 is below the start, while 2 is not a
    // known control kind. Each call must leave the current key alone.
    for (auto [kind, value] : {std::pair{1, 3}, {2, 0}, {1, -1}}) {
        l->_setMomentumControlId(5, kind, value);
        EXPECT_EQ(g->keyIndex, 0) << kind << ", " << value;
    }
    l->_setMomentumControlId(4, 1, 1);
    EXPECT_EQ(g->keyIndex, 0) << "another control id";
    // The value 99 is no valid index, yet the jump succeeds, which shows that kind 0 ignores the
    // value and reads the key's own jump, here 2.
    l->_setMomentumControlId(5, 0, 99);
    EXPECT_EQ(g->keyIndex, 2) << "kind 0 takes the key's jump index";
    // The new key starts from the position held at the moment of the jump and gets its full ten
    // frames, so the leaf does not leap.
    EXPECT_TRUE(Near({g->startPoint.x, g->startPoint.y, g->startPoint.z}, before));
    EXPECT_FLOAT_EQ(g->remainingTime, 10.0f);
    l->_setMomentumControlId(5, 1, 1);
    EXPECT_EQ(g->keyIndex, 1);
    // From the held result toward key 1's goal over its ten frames.
    const std::vector<Vec> at = Run(l, 10);
    // Ten steps after the jump reach the goal. Unlike a new leaf's first frame, which shows the
    // start point, the first frame after a jump already walks a tenth of the way.
    EXPECT_TRUE(Near(at[9], {1, 12, 3}));
}

TEST_F(AcmTranslateTest, RandomGoalKind3DrawsGoalAndPowerEachFrameButKeepsTheDuration)
{
    // Each ranged value takes a low and a high word, giving sixteen words: three goal ranges,
    // interpolation 2, duration 20 to 80, power 1 to 5, then ease, mode, node, proceed and jump. A
    // duration of at least 20 keeps the five steps below inside one key.
    const std::vector<uint32_t> key = {W(0.0f),  W(100.0f), W(0.0f), W(100.0f), W(0.0f), W(100.0f), W(2),
                                       W(20.0f), W(80.0f),  W(1.0f), W(5.0f),   1,       0,         0,
                                       1,        0};
    LoadModules({{11, KeyList({key}, {W(3), 0})}});
    std::srand(3);
    _ackLeaf* l = MakeLeaf();
    auto* g = static_cast<_acmTranslateRandomGoal*>(l->ModuleAt(0));
    EXPECT_EQ(std::string(g->GetTag(), 4), "MTGO");
    // Read before any Step, so the duration is drawn while the leaf is being made.
    const float duration = g->duration;
    EXPECT_GE(duration, 20.0f);
    EXPECT_LT(duration, 80.0f);
    Step(l);
    Vec goal{g->goalPoint.x, g->goalPoint.y, g->goalPoint.z};
    float power = g->power;
    for (int f = 0; f < 4; f++) {
        Step(l);
        EXPECT_FLOAT_EQ(g->duration, duration);
        const Vec next{g->goalPoint.x, g->goalPoint.y, g->goalPoint.z};
        // A change in either the goal or the power counts as a redraw.
        EXPECT_FALSE(Near(next, goal) && g->power == power) << "frame " << f;
        goal = next;
        power = g->power;
    }
    delete inst_;
    inst_ = nullptr;
    // Random kind 0 draws from the table: duration at 0, goal at 1 to 3, power at 4.
    LoadModules({{11, KeyList({key}, {W(0), 0})}});
    l = MakeLeaf(6);
    g = static_cast<_acmTranslateRandomGoal*>(l->ModuleAt(0));
    // The seed is the make index 6 plus the component number, so the power, component 4, uses
    // table entry 10.
    auto draw = [](float lo, float hi, unsigned c) { return lo + _ackGetEasyRndFloat(6 + c) * (hi - lo); };
    EXPECT_FLOAT_EQ(g->duration, draw(20, 80, 0));
    EXPECT_FLOAT_EQ(g->goalPoint.x, draw(0, 100, 1));
    EXPECT_FLOAT_EQ(g->goalPoint.z, draw(0, 100, 3));
    EXPECT_FLOAT_EQ(g->power, draw(1, 5, 4));
}

TEST_F(AcmTranslateTest, AddGoalAdvancesItsKeysOneFramePerCallAndIntegratesTheStep)
{
    const std::vector<VelocityKey> keys = {{{1, 0, 0}, 4, 0}};
    // The rate climbs by a quarter per call, 0, 0.25, 0.5, 0.75, 1, and then holds at 1; these are
    // its running sums. At step 2 the rates per call stay the same and only the distance doubles,
    // so frame 3 gives 1 + 2 x 1.5 = 4.
    const float atStep1[] = {0, 0.25f, 0.75f, 1.5f, 2.5f, 3.5f};
    for (float step : {1.0f, 2.0f}) {
        LoadModules({AddGoal(keys)});
        trunk_.step = step;
        _ackLeaf* l = MakeLeaf();
        EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), "MTAG");
        const std::vector<Vec> at = Run(l, 6);
        for (int f = 0; f < 6; f++)
            EXPECT_TRUE(Near(at[f], {1 + step * atStep1[f], 2, 3})) << "step " << step << ", frame " << f;
        delete inst_;
        inst_ = nullptr;
    }
    // Started with the counter past every key: stopped in its first frame.
    LoadModules({AddGoal({{{1, 0, 0}, 4}, {{0, 1, 0}, 4}}, 1)});
    // The two keys last 4 + 4 = 8 frames, so a counter of 20 lies beyond both.
    branch_.branchTime = 20;
    _ackLeaf* l = MakeLeaf();
    EXPECT_TRUE(Near(Step(l), kBase));
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    delete inst_;
    inst_ = nullptr;
    // Control: kind 1 jumps to a valid key, other kinds and indices change nothing.
    LoadModules({AddGoal({{{1, 0, 0}, 4}, {{0, 2, 0}, 4}}, 0, 3)});
    l = MakeLeaf();
    Run(l, 2);
    auto* a = static_cast<_acmTranslateAddGoal*>(l->ModuleAt(0));
    // Index 2 is one past the last of the two keys.
    l->_setMomentumControlId(3, 1, 2);
    l->_setMomentumControlId(3, 2, 0);
    EXPECT_EQ(a->walk.keyIndex, 0);
    const float velocity = a->walk.rate.x;
    l->_setMomentumControlId(3, 1, 1);
    EXPECT_EQ(a->walk.keyIndex, 1);
    // The jump blends from the velocity in force at that moment toward the new key's, so the speed
    // does not break.
    EXPECT_FLOAT_EQ(a->walk.from.x, velocity);
    EXPECT_FLOAT_EQ(a->walk.to.y, 2.0f);
}

TEST_F(AcmTranslateTest, SplineFollowsTheCurveAtTheCounterInEachCoordinateSetting)
{
    const std::vector<SplineKey> keys = {
        {2, {0, 0, 0}}, {4, {4, 2, 0}, 0.5f, 0, 0.2f}, {4, {8, -2, 2}, 0, 0.3f}, {2, {6, 0, 4}, 0, 0, 0, 0.5f}};
    // The reference uses the same spline class as the module, so this checks how the module reads
    // its keys, counter and coordinates, not the curve's own maths. SetKey takes absolute times,
    // hence the running sum.
    _ackInterpolationKBSpline::Key curveKeys[4];
    float time = 0;
    for (int i = 0; i < 4; i++) {
        const SplineKey& k = keys[i];
        time += k.time;
        _ackInterpolationKBSpline::SetKey(curveKeys[i], time, k.position.x, k.position.y, k.position.z, k.tension,
                                          k.continuity, k.bias, k.easeIn, k.easeOut);
    }
    _ackInterpolationKBSpline curve;
    ASSERT_EQ(curve.Create(curveKeys, 4), 1);
    struct Case {
        int32_t setting;
        const char* what;
    };
    for (const Case& c : {Case{-1, "local"}, Case{0, "set"}, Case{1, "add"}}) {
        LoadModules({Spline(keys, c.setting)}, 1);
        _ackLeaf* l = MakeLeaf();
        EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), "MTSP");
        // Frames 0 to 13 also cover the time before the first key at 2 and after the last at 12.
        for (int f = 0; f < 14; f++) {
            SpVector p;
            curve.GetPosition(p, float(f));
            // The parent is turned a quarter turn about z: local (x, y) is world (-y, x).
            Vec want{p.x, p.y, p.z};
            if (c.setting == -1)
                want = {1 - p.y, 2 + p.x, 3 + p.z};
            else if (c.setting == 1)
                want = {1 + p.x, 2 + p.y, 3 + p.z};
            EXPECT_TRUE(Near(Step(l), want, 1e-3f)) << c.what << ", frame " << f;
        }
        delete inst_;
        inst_ = nullptr;
    }
    LoadModules({Spline({{2, {5, 5, 5}}}, 0)});
    _ackLeaf* l = MakeLeaf();
    EXPECT_TRUE(l->ModuleAt(0)->IsOff()) << "one key";
    EXPECT_TRUE(Near(Step(l), kBase));
}

}  // namespace
