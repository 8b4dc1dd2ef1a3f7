/*
 * Checks the translation modules that follow a fixed or random law, and the camera wrap, by
 * comparing the leaf position in each frame with formulas stated in the test. Builders lay out the
 * parameter words of each module id; LoadModules writes them into a one-leaf effect, MakeLeaf
 * creates the leaf and Step runs a frame and moves the branch clock on. Random kinds are checked
 * by repeating the draw with the same seed. The last tests cover tags, absent parameters and
 * registration ids.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "spangle/nn/hy_spk_util.h"
#include "tests/utility/vuzurara/momentum/acm_translate_fixture.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_translate.h"
#include "utility/vuzurara/momentum/acm_translate_goal.h"

namespace {

using namespace acmtr;

// The translation LoadModules gives the parent matrix, and so the leaf's place while its module
// contributes nothing.
constexpr Vec kBase{1, 2, 3};

Vec Plus(const Vec& a, float k, const Vec& v) { return {a.x + k * v.x, a.y + k * v.y, a.z + k * v.z}; }

// Kind selects the space of the vector, as the translate kinds test below spells out: 0 local, 1
// world offset, 2 absolute position, 3 and 4 relative to the camera.
Module Normal(Vec v, int32_t kind = 0) { return {0, Words({W(v.x), W(v.y), W(v.z), W(kind), 0})}; }
// Shared by ids 1 and 2, which use the same layout and read the vector as a velocity or an
// acceleration. The counter kind comes before the translate kind.
Module Rate(uint32_t id, Vec v, uint32_t counter = 0, int32_t kind = 0)
{
    return {id, Words({W(v.x), W(v.y), W(v.z), counter, W(kind), 0})};
}
// The three low values come first and then the three high ones, unlike the sine modules, which
// store their values in pairs axis by axis.
Module RandomNormal(Vec lo, Vec hi, int32_t random, int32_t kind = 0)
{
    return {3, Words({W(lo.x), W(lo.y), W(lo.z), W(hi.x), W(hi.y), W(hi.z), W(random), W(kind), 0})};
}
Module RandomRate(uint32_t id, Vec lo, Vec hi, int32_t random, uint32_t counter = 0, int32_t kind = 0)
{
    return {id, Words({W(lo.x), W(lo.y), W(lo.z), W(hi.x), W(hi.y), W(hi.z), W(random), counter, W(kind), 0})};
}
// The two extremes of an axis sit next to each other: x first, x second, y first and so on,
// between the period and the phase.
Module Sin(float period, Vec first, Vec second, float phase, uint32_t counter = 0)
{
    return {6, Words({W(period), W(first.x), W(second.x), W(first.y), W(second.y), W(first.z), W(second.z), W(phase),
                      counter, 0, 0})};
}
// Ranges of zero width: the draw gives the value itself for random kinds 0 and 1.
Module RandomSin(float period, Vec first, Vec second, float phase, int32_t random = 0)
{
    return {7, Words({W(period), W(period), W(first.x), W(first.x), W(second.x), W(second.x), W(first.y), W(first.y),
                      W(second.y), W(second.y), W(first.z), W(first.z), W(second.z), W(second.z), W(phase), W(phase),
                      W(random), 0, 0, 0})};
}

// The sine law as the test states it: centre + half the span times the sine
// of (360 / period x t + phase) degrees.
float Swing(float a, float b, float period, float phase, float t)
{
    const double turn = (360.0 / period * t + phase) * M_PI / 180.0;
    // The span is taken as an absolute value, so swapping the extremes gives the same motion. A
    // period of 0 cannot be passed here, as it would divide by zero; that case states its centre
    // directly.
    return float((a + b) / 2.0 + std::fabs(a - b) / 2.0 * std::sin(turn));
}

TEST_F(AcmTranslateTest, EachLawPlacesTheLeafFrameByFrame)
{
    struct Case {
        std::string what;
        Module module;
        float step;
        std::function<Vec(float t)> at;  // t: the counter of the frame
    };
    const Vec v{1, -2, 0.5f};
    // Normal scales its offset by the step and does not grow, while Add and Accel follow the
    // counter: at step 0.5, frame 4 has t = 2 and Accel gives 2 x v. Sin with phase 30 starts at
    // centre 2 plus 2 x sin 30 degrees = 3, so y is 5. With period 0 the centre (1 + 3) / 2 = 2 is
    // held.
    const Case cases[] = {
        {"Normal at step 1, its kind 2 ignored", Normal(v, 2), 1.0f, [&](float) { return Plus(kBase, 1, v); }},
        {"Normal at step 0.5", Normal(v), 0.5f, [&](float) { return Plus(kBase, 0.5f, v); }},
        {"Add grows by its velocity from 0", Rate(1, v), 1.0f, [&](float t) { return Plus(kBase, t, v); }},
        {"Accel", Rate(2, v), 1.0f, [&](float t) { return Plus(kBase, t * t / 2, v); }},
        {"Accel at step 0.5", Rate(2, v), 0.5f, [&](float t) { return Plus(kBase, t * t / 2, v); }},
        {"RandomNormal of one value, times the step", RandomNormal(v, v, 0), 0.5f,
         [&](float) { return Plus(kBase, 0.5f, v); }},
        {"RandomAdd of one value", RandomRate(4, v, v, 0), 1.0f, [&](float t) { return Plus(kBase, t, v); }},
        {"RandomAccel, counter kind 0: 0, 0.5, 2, 4.5 a", RandomRate(5, v, v, 0), 1.0f,
         [&](float t) { return Plus(kBase, t * t / 2, v); }},
        {"RandomAccel, counter kind 1 from its own start", RandomRate(5, v, v, 0, 1), 1.0f,
         [&](float t) { return Plus(kBase, t * t / 2, v); }},
        {"Sin", Sin(8, {1, 0, -2}, {3, 0, 2}, 0), 1.0f,
         [&](float t) { return Vec{1 + Swing(1, 3, 8, 0, t), 2, 3 + Swing(-2, 2, 8, 0, t)}; }},
        {"Sin with its values swapped", Sin(8, {3, 0, 2}, {1, 0, -2}, 0), 1.0f,
         [&](float t) { return Vec{1 + Swing(1, 3, 8, 0, t), 2, 3 + Swing(-2, 2, 8, 0, t)}; }},
        {"Sin with a phase", Sin(12, {0, 4, 0}, {0, 0, 0}, 30), 1.0f,
         [&](float t) { return Vec{1, 2 + Swing(4, 0, 12, 30, t), 3}; }},
        {"Sin with a period of 0 holds its centre", Sin(0, {1, 0, 0}, {3, 0, 0}, 0), 1.0f,
         [&](float) { return Vec{1 + 2, 2, 3}; }},
        {"RandomSin of one value", RandomSin(8, {1, 0, 0}, {3, 0, 0}, 0), 1.0f,
         [&](float t) { return Vec{1 + Swing(1, 3, 8, 0, t), 2, 3}; }},
    };
    for (const Case& c : cases) {
        LoadModules({c.module});
        trunk_.step = c.step;
        branch_.branchTime = 0;
        _ackLeaf* l = MakeLeaf();
        // The counter in frame f is f times the step, as the first frame runs at 0.
        for (int f = 0; f < 5; f++)
            EXPECT_TRUE(Near(Step(l), c.at(f * c.step), 2e-3f)) << c.what << ", frame " << f;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, SinReachesTheLargerValueOfEachAxisAtNinetyDegrees)
{
    LoadModules({Sin(8, {5, -1, 0}, {-3, 4, 0}, 0)});
    _ackLeaf* l = MakeLeaf();
    const std::vector<Vec> at = Run(l, 3);
    // With a period of 8, t = 2 is a quarter turn. On x the centre is 1 and the amplitude 4,
    // giving 5; on y they are 1.5 and 2.5, giving 4. The larger value is reached whichever one is
    // written first.
    EXPECT_TRUE(Near(at[2], {1 + 5, 2 + 4, 3}, 1e-3f));
}

// The table draw of random kinds 0 and 1: min + table[seed + component] / 256 x span.
float TableDraw(float lo, float hi, unsigned seed, unsigned component)
{
    // The component number is added to the seed, so x, y and z use neighbouring table entries.
    return lo + _ackGetEasyRndFloat(seed + component) * (hi - lo);
}

TEST_F(AcmTranslateTest, RandomKindsDrawFromTheTableTheKitSourceOrNothing)
{
    const Vec lo{0, -10, 5}, hi{10, 10, 6};
    // Kind 0: seeded by makeIndex and the module's own counter.
    for (unsigned makeIndex : {3u, 7u}) {
        LoadModules({RandomNormal(lo, hi, 0)});
        _ackLeaf* a = MakeLeaf(makeIndex);
        _ackLeaf* b = MakeLeaf(makeIndex);
        // Moved after both leaves exist, and moved on again by the first Step, so the equal draws
        // also show that kind 0 does not use the branch clock.
        branch_.branchTime = 40;
        const Vec pa = Step(a), pb = Step(b);
        const Vec want{1 + TableDraw(0, 10, makeIndex, 0), 2 + TableDraw(-10, 10, makeIndex, 1),
                       3 + TableDraw(5, 6, makeIndex, 2)};
        EXPECT_TRUE(Near(pa, want)) << "makeIndex " << makeIndex;
        EXPECT_TRUE(Near(pb, pa)) << "equal makeIndex and counter draw equally";
        delete inst_;
        inst_ = nullptr;
    }
    // Kind 1: seeded by the branch time, so leaves made later differ.
    std::vector<Vec> byTime;
    for (float branchTime : {0.0f, 5.0f, 5.5f}) {
        LoadModules({RandomNormal(lo, hi, 1)});
        _ackLeaf* l = MakeLeaf(2);
        // Set after the leaf is made and still part of the expected seed, so the draw happens in
        // the first frame. Times 0, 5 and 5.5 with make index 2 give the seeds 2, 7 and 7.
        branch_.branchTime = branchTime;
        byTime.push_back(Step(l));
        const unsigned seed = 2 + unsigned(branchTime);
        EXPECT_TRUE(Near(byTime.back(), {1 + TableDraw(0, 10, seed, 0), 2 + TableDraw(-10, 10, seed, 1),
                                         3 + TableDraw(5, 6, seed, 2)}))
            << "branch time " << branchTime;
        delete inst_;
        inst_ = nullptr;
    }
    EXPECT_FALSE(Near(byTime[0], byTime[1]));
    EXPECT_TRUE(Near(byTime[1], byTime[2])) << "the seed takes the branch time's integer part";
    // Kind 2: the kit's source, the same draws as SpkRandom after the same seed.
    std::srand(11);
    // A braced list is evaluated from left to right, so x, y and z take the first, second and
    // third random numbers, the order the module has to match.
    const Vec drawn{SpkRandom(10), -10 + SpkRandom(20), 5 + SpkRandom(1)};
    LoadModules({RandomNormal(lo, hi, 2)});
    _ackLeaf* k2 = MakeLeaf();
    // Reseeded right before the first frame, where the draw takes place, so that random numbers
    // used in between cannot shift the sequence.
    std::srand(11);
    EXPECT_TRUE(Near(Step(k2), Plus(kBase, 1, drawn)));
    EXPECT_TRUE(Near(Step(k2), Plus(kBase, 1, drawn))) << "kind 2 draws once";
    delete inst_;
    inst_ = nullptr;
    // Any other kind: the zero vector.
    for (int32_t kind : {4, 5, -1}) {
        // Kind 3 is absent from this list because it draws again in later frames and has its own
        // test.
        LoadModules({RandomNormal(lo, hi, kind)});
        _ackLeaf* l = MakeLeaf();
        EXPECT_TRUE(Near(Step(l), kBase)) << "random kind " << kind;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, RandomKind3RedrawsOnlyInLaterFramesWithAStep)
{
    struct Case {
        uint32_t id;
        const char* what;
    };
    const Case cases[] = {{4, "RandomAdd velocity"}, {5, "RandomAccel acceleration"}};
    for (const Case& c : cases) {
        // The wide range of 0 to 1000 makes it very unlikely that two separate draws agree within
        // the tolerance of Near.
        LoadModules({RandomRate(c.id, {0, 0, 0}, {1000, 1000, 1000}, 3)});
        _ackLeaf* l = MakeLeaf();
        auto drawn = [&]() {
            _ackMomBase* m = l->ModuleAt(0);
            // The cast must match the module id, since the two classes keep the drawn vector in
            // different members.
            const SpVector& v = c.id == 4 ? static_cast<_acmTranslateRandomAdd*>(m)->velocity
                                          : static_cast<_acmTranslateRandomAccel*>(m)->acceleration;
            return Vec{v.x, v.y, v.z};
        };
        std::srand(5);
        trunk_.step = 1;
        Step(l);
        const Vec first = drawn();
        // A frame with step 0 must keep the values, or a paused effect would jitter in place.
        trunk_.step = 0;
        Step(l);
        EXPECT_TRUE(Near(drawn(), first)) << c.what << ": no redraw with step 0";
        trunk_.step = 1;
        Step(l);
        const Vec second = drawn();
        EXPECT_FALSE(Near(second, first)) << c.what << ": redrawn in a later frame";
        Step(l);
        EXPECT_FALSE(Near(drawn(), second)) << c.what << ": redrawn every later frame";
        delete inst_;
        inst_ = nullptr;
    }
    // RandomSin redraws its whole motion the same way.
    LoadModules({{7, Words({W(4.0f), W(40.0f), W(0.0f), W(50.0f), W(0.0f), W(50.0f), W(0.0f), W(50.0f), W(0.0f),
                            W(50.0f), W(0.0f), W(50.0f), W(0.0f), W(50.0f), W(0.0f), W(90.0f), W(3), 0, 0, 0})}});
    _ackLeaf* sine = MakeLeaf();
    auto* rs = static_cast<_acmTranslateRandomSin*>(sine->ModuleAt(0));
    // Folds the drawn speed, centre, amplitude and phase into one Vec so that Near can compare a
    // whole motion at once.
    auto motion = [&]() { return Vec{rs->angularSpeed, rs->centre.x + rs->amplitude.y, rs->phase}; };
    std::srand(7);
    Step(sine);
    const Vec drawnFirst = motion();
    trunk_.step = 0;
    Step(sine);
    EXPECT_TRUE(Near(motion(), drawnFirst)) << "RandomSin: no redraw with step 0";
    trunk_.step = 1;
    Step(sine);
    EXPECT_FALSE(Near(motion(), drawnFirst)) << "RandomSin: redrawn in a later frame";
    delete inst_;
    inst_ = nullptr;
    // RandomNormal redraws its vector from the second frame on.
    LoadModules({RandomNormal({0, 0, 0}, {1000, 1000, 1000}, 3)});
    _ackLeaf* l = MakeLeaf();
    std::srand(9);
    // Two declarators in one declaration are evaluated in order, so a is the first frame and b the
    // second.
    const Vec a = Step(l), b = Step(l);
    EXPECT_FALSE(Near(a, b));
}

TEST_F(AcmTranslateTest, TranslateKindsWithAndWithoutACamera)
{
    // The parent is turned a quarter turn about z: local x is world y.
    const Vec v{1, 0, 0};
    struct Case {
        int32_t kind;
        bool camera;
        Vec want;
    };
    // The camera at the origin looks along +x: its right is world +z.
    const Case cases[] = {
        {0, false, {1, 3, 3}}, {1, false, {2, 2, 3}}, {2, false, {1, 0, 0}}, {3, false, kBase},
        {4, false, kBase},     {3, true, {1, 2, 4}},  {4, true, {0, 0, 1}},  {5, true, kBase},
        {6, false, kBase},     {9, false, kBase},
    };
    for (const Case& c : cases) {
        if (c.camera)
            Camera({0, 0, 0}, {5, 0, 0});
        else
            _gpCurrentEnv = nullptr;
        LoadModules({RandomNormal(v, v, 0, c.kind)}, 1);
        _ackLeaf* l = MakeLeaf();
        EXPECT_TRUE(Near(Step(l), c.want)) << "kind " << c.kind << (c.camera ? " with" : " without") << " camera";
        const bool drawTime = c.kind == ACM_TRANS_DRAW_A || c.kind == ACM_TRANS_DRAW_B;
        // The draw flag depends on the kind alone, so it is expected even in cases without a
        // camera.
        EXPECT_EQ((l->ModuleAt(0)->state & ACK_MOM_DRAWS) != 0, drawTime) << "kind " << c.kind;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, AfterTheWindowKeepAffectionHoldsTheLastOffset)
{
    const Vec v{1, 0, 0};
    struct Case {
        uint32_t flags;
        // Used as a yes or no: any nonzero value means the last offset is held after the window.
        float afterOffset;
    };
    // Bits 0x1 and 0x2 together hold the offset; with 0x1 alone, or no flags, the leaf returns to
    // its base.
    const Case cases[] = {{0x1 | 0x2, 2}, {0x1, 0}, {0x0, 0}};
    for (const Case& c : cases) {
        for (uint32_t id : {1u, 6u}) {
            Module m = id == 1 ? Rate(1, v) : Sin(8, {0, 0, 0}, {2, 0, 0}, 0);
            m.flags = c.flags;
            m.end = 2;
            LoadModules({m});
            _ackLeaf* l = MakeLeaf();
            const std::vector<Vec> at = Run(l, 6);
            // Both modules happen to stand at 2 here: Add has moved 1 per frame for two frames,
            // and the sine is at a quarter turn with centre 1 and amplitude 1. Frame 2 still
            // belongs to the window that ends at 2.
            const float last = id == 1 ? 2.0f : Swing(0, 2, 8, 0, 2);
            EXPECT_TRUE(Near(at[2], Plus(kBase, last, v), 1e-3f)) << "id " << id << " flags " << c.flags;
            for (int f = 3; f < 6; f++)
                EXPECT_TRUE(Near(at[f], Plus(kBase, c.afterOffset ? last : 0, v), 1e-3f))
                    << "id " << id << " flags " << c.flags << " frame " << f;
            delete inst_;
            inst_ = nullptr;
        }
    }
}

TEST_F(AcmTranslateTest, WrapKeepsLeavesInABoxAheadOfTheCamera)
{
    struct Case {
        const char* what;
        Vec camera, target;
        int32_t size[3];
        int32_t distance;
        Vec want;
    };
    // The distance from the box centre is shifted by half the size and brought back into the range
    // above -5 up to and including 5. So 3.5 becomes 8.5 and wraps to -1.5, -3.5 becomes 1.5, and
    // 0 becomes 5. In the fourth case the camera at z 7 looks toward -z, so a distance of 4 puts
    // the centre at 3 and the leaf at 8.
    const Case cases[] = {
        // Leaf at (1, 2, 3); box centre at the camera when the distance is 0.
        {"3.5 right of the centre goes 1.5 left of it", {-2.5f, 2, 3}, {-2.5f, 2, 0}, {10, 0, 0}, 0, {-4, 2, 3}},
        {"at the centre goes 5 right of it", {1, 2, 3}, {1, 2, 0}, {10, 0, 0}, 0, {6, 2, 3}},
        {"an axis of size 0 keeps its coordinate", {1, 40, 3}, {1, 40, 0}, {10, 0, 0}, 0, {6, 2, 3}},
        {"the box centre lies the distance ahead", {1, 2, 7}, {1, 2, 0}, {0, 0, 10}, 4, {1, 2, 8}},
        {"moving the camera moves the box", {21, 2, 3}, {21, 2, 0}, {10, 10, 0}, 0, {26, 7, 3}},
        {"3.5 left of the centre goes 1.5 right of it", {4.5f, 2, 3}, {4.5f, 2, 0}, {10, 0, 0}, 0, {6, 2, 3}},
    };
    for (const Case& c : cases) {
        Camera(c.camera, c.target);
        // Sizes and distance are written as integers, not as float bits.
        LoadModules({{810001, Words({W(c.size[0]), W(c.size[1]), W(c.size[2]), W(c.distance)})}});
        _ackLeaf* l = MakeLeaf();
        EXPECT_TRUE(Near(Step(l), c.want)) << c.what;
        delete inst_;
        inst_ = nullptr;
    }
    _gpCurrentEnv = nullptr;
    LoadModules({{810001, Words({W(10), W(10), W(10), 0})}});
    EXPECT_TRUE(Near(Step(MakeLeaf()), kBase)) << "no camera, no wrap";
}

TEST_F(AcmTranslateTest, ModulesCarryTheirTagsAndAMissingRecordTurnsThemOff)
{
    struct Case {
        Module module;
        const char* tag;
    };
    const Case cases[] = {
        {Normal({1, 1, 1}), "MTNO"},
        {Rate(1, {1, 1, 1}), "MTAD"},
        {Rate(2, {1, 1, 1}), "MTAX"},
        {RandomNormal({1, 1, 1}, {1, 1, 1}, 0), "TRNO"},
        {RandomRate(4, {1, 1, 1}, {1, 1, 1}, 0), "TRAD"},
        {RandomRate(5, {1, 1, 1}, {1, 1, 1}, 0), "TRAX"},
        {Sin(4, {1, 1, 1}, {1, 1, 1}, 0), "MTSI"},
        {RandomSin(4, {1, 1, 1}, {1, 1, 1}, 0), "TRSI"},
        {{810001, Words({W(10), W(10), W(10), 0})}, "TRSR"},
    };
    for (const Case& c : cases) {
        LoadModules({c.module});
        _ackLeaf* l = MakeLeaf();
        // A fatal check, so that a module that was not created ends the test before GetTag is
        // called through a null pointer.
        ASSERT_NE(l->ModuleAt(0), nullptr);
        EXPECT_EQ(std::string(l->ModuleAt(0)->GetTag(), 4), c.tag);
        EXPECT_FALSE(l->ModuleAt(0)->IsOff()) << c.tag;
        delete inst_;
        inst_ = nullptr;
        // The same module without its parameter record moves nothing.
        Module bare = c.module;
        // Without words or references the leaf record carries no parameters; the id stays the
        // same, so the module is still created but must be off before its first frame.
        bare.block = Block{};
        LoadModules({bare});
        _ackLeaf* s = MakeLeaf();
        EXPECT_TRUE(s->ModuleAt(0)->IsOff()) << c.tag;
        EXPECT_TRUE(Near(Step(s), kBase)) << c.tag;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AcmTranslateTest, TheGamePassRegistersEveryTranslationModuleUnderItsId)
{
    // A separate server filled by the game's own registration call, as the fixture's server holds
    // just the translation family that SetUp attached.
    AckMomServer server;
    EXPECT_GT(AcmRegisterGameModules(&server), 0);
    const struct {
        unsigned id;
        AckMomSetupFunc setup;
    } expected[] = {
        {0, _acmTranslateNormal::SetUp},       {1, _acmTranslateAdd::SetUp},
        {2, _acmTranslateAccel::SetUp},        {3, _acmTranslateRandomNormal::SetUp},
        {4, _acmTranslateRandomAdd::SetUp},    {5, _acmTranslateRandomAccel::SetUp},
        {6, _acmTranslateSin::SetUp},          {7, _acmTranslateRandomSin::SetUp},
        {8, _acmTranslateGoal::SetUp},         {9, _acmTranslateSpline::SetUp},
        {10, _acmTranslateAddGoal::SetUp},     {11, _acmTranslateRandomGoal::SetUp},
        {810001, _acmTranslateWrap::SetUp},
    };
    // Comparing the set-up function pointers catches two modules registered under each other's
    // ids, which a mere check for presence would miss.
    for (const auto& e : expected)
        EXPECT_EQ(server._GetMomentumSetup(e.id), e.setup) << "id " << e.id;
}

}  // namespace
