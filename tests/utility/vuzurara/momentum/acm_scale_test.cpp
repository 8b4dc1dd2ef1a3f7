/*
 * Checks the scale modules by stepping a leaf and comparing its matrix, or the module's own
 * fields, with factors worked out here. The laws follow the pattern of rotation, but factors stay
 * in float, so closed forms can be compared directly or within a small rounding tolerance. Add and
 * accel grow from a factor of 1, whereas the goal module grows from 0. Random modules draw
 * consecutive table entries starting at the leaf's make index, which lets the tests name the exact
 * entry behind each value.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/utility/vuzurara/momentum/acm_transform_fixture.h"
#include "utility/vuzurara/momentum/acm_scale_basic.h"
#include "utility/vuzurara/momentum/acm_scale_goal.h"
#include "utility/vuzurara/momentum/acm_scale_random.h"
#include "utility/vuzurara/momentum/acm_scale_sin.h"

namespace {

using namespace acmrs;
using AcmScale = AcmTransformTest;

// The factors the law gives after frame n at counter g.
using Law = std::function<SpVector(int n, float g)>;

// One row of the law table. branchCounter tells the loop whether the law's g is the branch time or
// the leaf's own count of steps.
struct LawCase {
    const char* name;
    uint32_t id;
    Param param;
    float step;
    float branchStart;
    bool branchCounter;
    Law law;
};

// The negative y rate takes its factor through 0 at g = 2 and on to -1.5 at g = 5, so the factors
// are expected to pass zero without being clamped.
const float kP[3] = {0.25f, -0.5f, 1.5f};

TEST_F(AcmScale, LeafMatrixFollowsEachLawFrameByFrame)
{
    const LawCase cases[] = {
        {"normal step 1", 40, Floats({2, 0.5f, 3}), 1, 0, false, [](int, float) { return SpVector(2, 0.5f, 3); }},
        {"normal step 2", 40, Floats({2, 0.5f, 3}), 2, 0, false, [](int, float) { return SpVector(4, 1, 6); }},
        {"normal step 0 scales to nothing", 40, Floats({2, 0.5f, 3}), 0, 0, false,
         [](int, float) { return SpVector(0, 0, 0); }},
        {"add own counter", 41, VectorRecord(kP, 0), 1, 0, false,
         [](int, float g) { return SpVector(kP[0] * g + 1, kP[1] * g + 1, kP[2] * g + 1); }},
        {"add branch counter starts at 1 + rate x branch time", 41, VectorRecord(kP, 1), 0.5f, 5, true,
         [](int, float g) { return SpVector(kP[0] * g + 1, kP[1] * g + 1, kP[2] * g + 1); }},
        {"accel", 42, VectorRecord(kP, 0), 1, 0, false,
         [](int, float g) {
             const float h = (g * g) * 0.5f;
             return SpVector(kP[0] * h + 1, kP[1] * h + 1, kP[2] * h + 1);
         }},
        {"sin pulses between half and one and a half", 46, Floats({4, 0.5f, 1.5f, 1.5f, 0.5f, 1, 1, 0, 0}), 1, 0,
         false,
         [](int, float g) {
             // Period 4 gives 90 degrees per time unit. The y bounds come in reverse order, yet y
             // rises together with x because the amplitude is the absolute half distance. The
             // equal z bounds leave that factor at 1.
             const float s = SpkSin(Deg(90.0f * g));
             return SpVector(1 + 0.5f * s, 1 + 0.5f * s, 1 + 0 * s);
         }},
    };
    for (const LawCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadModules({{c.id, c.param}});
        trunk_.step = c.step;
        branch_.branchTime = c.branchStart;
        _ackLeaf* l = MakeLeaf();
        for (int n = 0; n < 6; n++) {
            // Read before Step, so g is the counter value that this frame's update works with.
            const float g = c.branchCounter ? branch_.branchTime : c.step * static_cast<float>(n);
            const SpVector v = c.law(n, g);
            EXPECT_TRUE(SameMatrix(Step(l), Scaled(v.x, v.y, v.z))) << "frame " << n;
        }
    }
}

TEST_F(AcmScale, RandomAddAccumulatesToTheClosedFormOfAdd)
{
    Param p = Floats({0, 0, 0, 1, 1, 1});
    p.words.insert(p.words.end(), {W(int32_t{0}), 0, 0});
    LoadModules({{44, p}});
    _ackLeaf* l = MakeLeaf(1);
    for (int n = 0; n < 10; n++) {
        Step(l);
        auto* m = static_cast<_acmScaleRandomAdd*>(l->ModuleAt(0));
        const float g = static_cast<float>(n);
        // The module adds value x step every frame, so rounding builds up against the closed form
        // and the comparison needs a tolerance.
        EXPECT_NEAR(m->scale.x, m->value.x * g + 1, 1e-5f) << n;
        EXPECT_NEAR(m->scale.z, m->value.z * g + 1, 1e-5f) << n;
    }
}

TEST_F(AcmScale, RandomAccelStartsFromOneAndAddsTheStepOfHalfAGSquared)
{
    Param p = Floats({0, 0, 0, 1, 2, 4});
    p.words.insert(p.words.end(), {W(int32_t{0}), 0, 0});
    LoadModules({{45, p}});
    _ackLeaf* l = MakeLeaf(10);
    // Entry / 256 times the widths 1, 2 and 4, for three consecutive entries from make index 10.
    const SpVector a(float(_ackEffRndTable[10]) / 256, float(_ackEffRndTable[11]) / 128,
                     float(_ackEffRndTable[12]) / 64);
    SpVector want(1, 1, 1);
    for (int n = 0; n < 6; n++) {
        EXPECT_TRUE(SameMatrix(Step(l), Scaled(want.x, want.y, want.z), 1e-5f)) << n;
        const float g = static_cast<float>(n);
        const float s = ((1 + g) * (1 + g) - g * g) * 0.5f;
        // Prepared for the next frame, so frame 0 is compared with a factor of 1.
        want = SpVector(want.x + a.x * s, want.y + a.y * s, want.z + a.z * s);
    }
    // The six multipliers 0.5 to 5.5 add up to 18 = 6 x 6 / 2. This is the factor one frame beyond
    // the last one stepped.
    EXPECT_NEAR(want.y, 1 + a.y * 36 * 0.5f, 1e-4f);
}

TEST_F(AcmScale, UniformFlagUsesOneDrawForAllAxes)
{
    // With the uniform flag only the x bounds 0 and 256 count. The y and z bounds differ from
    // them, so a separate draw for those axes would show.
    Param normal = Floats({0, 100, 100, 256, 0, 0});
    normal.words.insert(normal.words.end(), {W(int32_t{0}), 1});
    Param sin = Floats({4, 4, 0, 256, 0, 256, 9, 9, 9, 9, 9, 9, 9, 9, 0, 256});
    sin.words.insert(sin.words.end(), {W(int32_t{0}), 0, 1});
    LoadModules({{43, normal}, {47, sin}});
    _ackLeaf* l = MakeLeaf(40);
    const SpMatrix got = Step(l);
    auto* n = static_cast<_acmScaleRandomNormal*>(l->ModuleAt(0));
    auto* s = static_cast<_acmScaleRandomSin*>(l->ModuleAt(1));
    const float x = float(_ackEffRndTable[40]);
    // The two modules multiply per axis, so the matrix holds the drawn factor times the sine's
    // current scale.
    EXPECT_TRUE(SameMatrix(got, Scaled(x * s->scale.x, x * s->scale.y, x * s->scale.z), 1e-4f));
    EXPECT_FLOAT_EQ(n->value.x, x);
    EXPECT_FLOAT_EQ(n->value.y, x);
    EXPECT_FLOAT_EQ(n->value.z, x);
    // Both modules start from entry 40. The sine spends it on its period, although that range has
    // no width, then takes 41 and 42 for the bounds and 43 for the phase.
    const float b2 = float(_ackEffRndTable[41]), b1 = float(_ackEffRndTable[42]);
    EXPECT_FLOAT_EQ(s->speed, 90.0f);
    EXPECT_FLOAT_EQ(s->center.z, (b1 + b2) * 0.5f);
    EXPECT_FLOAT_EQ(s->amplitude.y, SpkAbs(b1 - b2) * 0.5f);
    EXPECT_FLOAT_EQ(s->phase, float(_ackEffRndTable[43]));
}

TEST_F(AcmScale, RandomSinWithoutUniformDrawsBoundTwoBeforeBoundOne)
{
    Param sin = Floats({2, 6, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256, 0, 256});
    sin.words.insert(sin.words.end(), {W(int32_t{0}), 0, 0});
    LoadModules({{47, sin}});
    _ackLeaf* l = MakeLeaf(100);
    Step(l);
    auto* s = static_cast<_acmScaleRandomSin*>(l->ModuleAt(0));
    const auto t = [](unsigned k) { return float(_ackEffRndTable[100 + k]); };
    // The period lies between 2 and 6, so an entry of 128 would give period 4 and a speed of 90
    // degrees.
    EXPECT_FLOAT_EQ(s->speed, 360.0f / (2 + t(0) / 256 * 4));
    for (unsigned axis = 0; axis < 3; axis++) {
        // After the period come three draws for bound two and then three for bound one, so x pairs
        // draws 1 and 4, y 2 and 5, z 3 and 6. The phase takes draw 7.
        const float b2 = t(1 + axis), b1 = t(4 + axis);
        EXPECT_FLOAT_EQ((&s->center.x)[axis], (b1 + b2) * 0.5f) << axis;
        EXPECT_FLOAT_EQ((&s->amplitude.x)[axis], SpkAbs(b1 - b2) * 0.5f) << axis;
    }
    EXPECT_FLOAT_EQ(s->phase, t(7));
    const float v = s->center.x + s->amplitude.x * SpkSin(Deg(s->phase));
    EXPECT_FLOAT_EQ(s->scale.x, v) << "the first update keeps the start value";
}

TEST_F(AcmScale, AddGoalStartsAtZeroAndRunsItsFirstRateFromOne)
{
    Key k;
    k.target[0] = k.target[1] = k.target[2] = 3;
    k.time = 4;
    k.proceed = 0;
    LoadModules({{50, Keys<Key>({k}, {0})}});
    trunk_.step = 0.5f;
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmScaleAddGoal*>(l->ModuleAt(0));
    // The rate climbs from 1 to the target 3 over four updates and then stays there. Each update
    // adds rate x step 0.5, so the factor runs 0.5, 1.25, 2.25, 3.5, 5.
    float want = 0;
    for (int n = 0; n < 8; n++) {
        // The key clock moves one unit per update whatever the step.
        const float rate = n < 4 ? 1 + 2 * (static_cast<float>(n) / 4) : 3;
        want += rate * 0.5f;
        EXPECT_TRUE(SameMatrix(Step(l), Scaled(want, want, want), 1e-5f)) << n;
    }
    EXPECT_FLOAT_EQ(m->walk.rate.x, 3.0f);
}

}  // namespace
