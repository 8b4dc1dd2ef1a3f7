/*
 * Checks the rotation modules by running each one on a leaf and comparing the resulting matrix
 * with angles computed independently here. A test loads module records by id, sets the trunk step
 * and branch time, makes a leaf and then steps it frame by frame. The expected side has to convert
 * degrees to integer angle units at the same points as the modules, because every conversion drops
 * a fraction and the losses add up over frames. Random modules are made predictable through the
 * leaf's make index for table draws, or by seeding the C library generator for kit draws. The last
 * tests cover the eraser module, whose effect depends on its place in the list and on its time
 * window.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "tests/utility/vuzurara/momentum/acm_transform_fixture.h"
#include "utility/vuzurara/momentum/acm_rotate_basic.h"
#include "utility/vuzurara/momentum/acm_rotate_random.h"
#include "utility/vuzurara/momentum/acm_rotate_sin.h"

namespace {

using namespace acmrs;
using AcmRotate = AcmTransformTest;

// Angles in the integer units Deg returns, about 182.04 to a degree and so 65536 to a turn. Sums
// are left unwrapped: the z angle of the late-leaf add case ends near 114941, well past one turn.
struct Angles {
    int32_t x, y, z;
};

// The angles the law gives after frame n (0 = the window's first frame).
using Law = std::function<Angles(int n)>;

// One row of the law table. step goes to the trunk and branchStart to the branch clock before the
// leaf is made, while the law itself counts frames from 0.
struct LawCase {
    const char* name;
    uint32_t id;
    Param param;
    float step;
    float branchStart;
    Law law;
};

// The product is formed in float and converted once per axis, so each call costs at most one
// truncation. Converting a sum is therefore not the same as summing conversions.
Angles DegOf(const float p[3], float f) { return {Deg(p[0] * f), Deg(p[1] * f), Deg(p[2] * f)}; }

// Add: deg(p x g0) at the start, then one separately truncated deg(p x step)
// per later frame.
Law AddLaw(const float* p, float g0, float step)
{
    // The capture copies the pointer and not the three floats, so the array behind p must outlive
    // the returned law.
    return [=](int n) {
        // The per-frame angle is truncated before it is multiplied by n. For rate 3.3 and step 0.5
        // a frame adds 1.65 degrees = 300 units, giving 2100 after 7 frames, where converting
        // 11.55 degrees in one go would give 2102.
        const Angles a = DegOf(p, g0), d = DegOf(p, step);
        return Angles{a.x + n * d.x, a.y + n * d.y, a.z + n * d.z};
    };
}

// Accel: the start angle (none for counter kind 0), then each frame adds the
// int increment that the frame before computed from its counter.
Law AccelLaw(const float* p, uint32_t kind, float g0, float step)
{
    return [=](int n) {
        // The branch counter starts the leaf as if it had been accelerating since branch time 0:
        // g0 = 4 gives 8 times the rate.
        Angles r = kind ? DegOf(p, 0.5f * g0 * g0) : Angles{0, 0, 0};
        Angles inc{0, 0, 0};
        for (int i = 0; i <= n; i++) {
            r = {r.x + inc.x, r.y + inc.y, r.z + inc.z};
            const float g = g0 + step * static_cast<float>(i);
            // Computed after the addition above, so frame 0 shows the start angle alone. From g =
            // 0 with step 1 the multipliers are 0.5, 1.5, 2.5, and their running sums 0.5, 2, 4.5
            // are g x g / 2.
            inc = DegOf(p, ((step + g) * (step + g) - g * g) * 0.5f);
        }
        return r;
    };
}

const float kP[3] = {3.3f, -7.7f, 45.1f};
const float kA[3] = {2.5f, -1.3f, 0.7f};

TEST_F(AcmRotate, LeafMatrixFollowsEachLawFrameByFrame)
{
    const Angles none{0, 0, 0};
    const LawCase cases[] = {
        {"normal step 1", 20, Floats({10, 20.5f, -33.3f}), 1, 0,
         [](int) { return Angles{Deg(10), Deg(20.5f), Deg(-33.3f)}; }},
        {"normal step 2 turns twice as far", 20, Floats({10, 20.5f, -33.3f}), 2, 0,
         [](int) { return Angles{Deg(20), Deg(41), Deg(-66.6f)}; }},
        {"normal step 0 turns nothing", 20, Floats({10, 20.5f, -33.3f}), 0, 0, [=](int) { return none; }},
        {"add own counter", 21, VectorRecord(kP, 0), 0.5f, 0, AddLaw(kP, 0, 0.5f)},
        {"add branch counter on a late leaf", 21, VectorRecord(kP, 1), 1, 7, AddLaw(kP, 7, 1)},
        {"accel own counter starts from 0", 22, VectorRecord(kA, 0), 1, 0, AccelLaw(kA, 0, 0, 1)},
        {"accel branch counter", 22, VectorRecord(kA, 1), 0.5f, 4, AccelLaw(kA, 1, 4, 0.5f)},
    };
    for (const LawCase& c : cases) {
        SCOPED_TRACE(c.name);
        LoadModules({{c.id, c.param}});
        trunk_.step = c.step;
        // Step and branch time must be in place before the leaf runs its first frame, since the
        // branch-counter laws take their start angle from the branch time.
        branch_.branchTime = c.branchStart;
        _ackLeaf* l = MakeLeaf();
        for (int n = 0; n < 8; n++) {
            const Angles a = c.law(n);
            EXPECT_TRUE(SameMatrix(Step(l), Rotated(a.x, a.y, a.z))) << "frame " << n;
        }
    }
}

// The early leaf reaches branch time 5 by adding five steps, while the late one starts there
// directly with 5 times the rate. Both then add the same step, so their angles differ only by
// truncation.
TEST_F(AcmRotate, AddOnTheBranchClockTurnsLeavesMadeAtDifferentTimesTogether)
{
    LoadModules({{21, VectorRecord(kP, 1)}});
    _ackLeaf* early = MakeLeaf();
    for (int n = 0; n < 5; n++) {
        Frame(early);
        branch_.branchTime += 1;
    }
    _ackLeaf* late = MakeLeaf();
    auto* a = static_cast<_acmRotateAdd*>(early->ModuleAt(0));
    auto* b = static_cast<_acmRotateAdd*>(late->ModuleAt(0));
    for (int n = 0; n < 5; n++) {
        Frame(early);
        Frame(late);
        branch_.branchTime += 1;
        // Equal up to one truncation per addition of the early leaf.
        EXPECT_NEAR(a->rotation.x, b->rotation.x, 11) << n;
        EXPECT_NEAR(a->rotation.z, b->rotation.z, 11) << n;
        // One truncation for the start angle plus one for each of the n steps after it.
        EXPECT_NEAR(b->rotation.z, Deg(kP[2] * (5 + n)), n + 1) << n;
    }
}

// The expected angle is the closed form in unwrapped units. At n = 29 the x axis stands at 2.5 x
// 841 / 2 = 1051.25 degrees, about 191374 units, so the comparison relies on rotation keeping
// whole turns.
TEST_F(AcmRotate, AccelStaysWithinTheTruncationsOfHalfAGSquared)
{
    LoadModules({{22, VectorRecord(kA, 0)}});
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmRotateAccel*>(l->ModuleAt(0));
    for (int n = 0; n < 30; n++) {
        Step(l);
        const float g = static_cast<float>(n);
        // n additions, each losing less than one angle unit.
        EXPECT_NEAR(m->rotation.x, kA[0] * g * g * 0.5f * 182.04444f, n + 1.0f);
        EXPECT_NEAR(m->rotation.z, kA[2] * g * g * 0.5f * 182.04444f, n + 1.0f);
    }
}

TEST_F(AcmRotate, SinSwingsBetweenItsBoundsAtQuarterTurnsOfItsPhase)
{
    // Period 8: 45 degrees per time unit; t = 0, 2, 4 are 0, 90, 180 degrees.
    LoadModules({{26, Floats({8, -30, 30, 0, 90, 10, 20, 0, 0})}});
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmRotateSin*>(l->ModuleAt(0));
    for (int n = 0; n <= 4; n++) {
        const SpMatrix& got = Step(l);
        const float s = SpkSin(Deg(45.0f * static_cast<float>(n)));
        // Each axis swings around the mean of its two bounds by half their distance: -30 and 30
        // give 0 + 30s, 0 and 90 give 45 + 45s, 10 and 20 give 15 + 5s. The first bounds would be
        // reached at t = 6, after the loop ends.
        const Angles want{Deg(0 + 30 * s), Deg(45 + 45 * s), Deg(15 + 5 * s)};
        EXPECT_TRUE(SameMatrix(got, Rotated(want.x, want.y, want.z))) << "t " << n;
        // Up to the truncation of the phase angle and of the result.
        if (n == 0 || n == 4) {
            EXPECT_NEAR(m->rotation.y, Deg(45), 1) << "the centre at 0 and 180 degrees";
        }
        if (n == 2) {
            EXPECT_NEAR(m->rotation.x, Deg(30), 1) << "the second bound at 90 degrees";
            EXPECT_NEAR(m->rotation.y, Deg(90), 1);
        }
    }
    // Degrees per time unit: 360 / period 8.
    EXPECT_FLOAT_EQ(m->speed, 45.0f);
}

TEST_F(AcmRotate, RandomSinOfKindTwoKeepsItsDrawsAndOscillatesLikeSin)
{
    // Each value of the sine record is given here as a pair of range ends, and the last pair is
    // the phase. Equal ends fix every draw, so the result can be compared with a plain sine.
    Param p = Floats({8, 8, -30, -30, 30, 30, 0, 0, 90, 90, 10, 10, 20, 20, 90, 90});
    p.words.push_back(W(int32_t{2}));
    p.words.push_back(0);
    LoadModules({{27, p}});
    _ackLeaf* l = MakeLeaf();
    auto* m = static_cast<_acmRotateRandomSin*>(l->ModuleAt(0));
    for (int n = 0; n < 6; n++) {
        // The phase of 90 degrees starts the swing at the second bounds (30, 90, 20). At n = 4 the
        // angle is 270 degrees and the first bounds (-30, 0, 10) are reached.
        const SpMatrix& got = Step(l);
        // Ranges of width 0 draw their first bound whatever the kit's draw.
        const float s = SpkSin(Deg(45.0f * static_cast<float>(n) + 90.0f));
        EXPECT_TRUE(SameMatrix(got, Rotated(Deg(30 * s), Deg(45 + 45 * s), Deg(15 + 5 * s)))) << "t " << n;
    }
    EXPECT_FLOAT_EQ(m->phase, 90.0f);
}

// A random record: first bounds, second bounds, random kind, counter kind.
Param RandomRecord(const float first[3], const float second[3], int32_t kind, uint32_t counter = 0)
{
    // The six bounds are floats, but kind and counter follow as integer words, so they are
    // appended separately. kind is signed because a test passes -1.
    Param p = Floats({first[0], first[1], first[2], second[0], second[1], second[2]});
    p.words.push_back(W(kind));
    p.words.push_back(counter);
    return p;
}

const float kZero[3] = {0, 0, 0};
// A table draw takes entry / 256 of the width between the bounds, so bounds 0 and 256 return the
// table entry itself.
const float k256[3] = {256, 256, 256};

TEST_F(AcmRotate, TableDrawsSeedFromMakeIndexAndCounterOrBranchTimeModulo256)
{
    struct Case {
        int32_t kind;
        unsigned makeIndex;
        float branchTime;
        unsigned seed;
    };
    // Kind 0 seeds from the make index alone, and kind 1 adds the whole part of the branch time: 3
    // + 10.7 gives 13. Seed 255 reads entries 255, 0 and 1, and seed 257 wraps to entry 1.
    const Case cases[] = {{0, 255, 0, 255}, {0, 4, 9.5f, 4}, {1, 3, 10.7f, 13}, {1, 250, 7, 257}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.makeIndex);
        LoadModules({{23, RandomRecord(kZero, k256, c.kind)}});
        branch_.branchTime = c.branchTime;
        _ackLeaf* l = MakeLeaf(c.makeIndex);
        const SpMatrix got = Step(l);
        auto* m = static_cast<_acmRotateRandomNormal*>(l->ModuleAt(0));
        const float want[3] = {float(_ackEffRndTable[c.seed & 255]), float(_ackEffRndTable[(c.seed + 1) & 255]),
                               float(_ackEffRndTable[(c.seed + 2) & 255])};
        EXPECT_FLOAT_EQ(m->value.x, want[0]);
        EXPECT_FLOAT_EQ(m->value.y, want[1]);
        EXPECT_FLOAT_EQ(m->value.z, want[2]);
        EXPECT_TRUE(SameMatrix(got, Rotated(Deg(want[0]), Deg(want[1]), Deg(want[2]))));
    }
}

TEST_F(AcmRotate, TableDrawLiesBetweenTheBoundsWhicheverIsLarger)
{
    const float hi[3] = {50, 50, 50}, lo[3] = {10, 10, 10};
    LoadModules({{23, RandomRecord(hi, lo, 0)}});
    _ackLeaf* l = MakeLeaf(6);  // entry 6 is 0: the first bound
    Step(l);
    auto* m = static_cast<_acmRotateRandomNormal*>(l->ModuleAt(0));
    EXPECT_FLOAT_EQ(m->value.x, 50.0f);
    // The width is second minus first, here 10 - 50 = -40, so the draw runs downwards from the
    // first bound. An entry of 255 would give 10.16, still short of the second bound.
    EXPECT_FLOAT_EQ(m->value.y, 50.0f + float(_ackEffRndTable[7]) / 256.0f * -40.0f);
    EXPECT_LE(m->value.z, 50.0f);
    EXPECT_GT(m->value.z, 10.0f);
}

// Three draws of the kit's random source, as kinds 2 and 3 make them.
SpVector KitDraws(const float first[3], const float second[3])
{
    // Every call advances the random sequence, so the axes must be drawn in the order x, y, z to
    // match the module.
    SpVector v;
    v.x = first[0] + SpkRandom(second[0] - first[0]);
    v.y = first[1] + SpkRandom(second[1] - first[1]);
    v.z = first[2] + SpkRandom(second[2] - first[2]);
    return v;
}

TEST_F(AcmRotate, KitDrawsOnceForKindTwoAndEveryLaterSteppingFrameForKindThree)
{
    const float first[3] = {5, -10, 100}, second[3] = {15, 10, 200};
    struct Case {
        int32_t kind;
        float step;
        int draws;  // draw sets used by frames 0..3
    };
    // Kind 2 keeps its first set. Kind 3 draws a new set each frame, but with step 0 it stays on
    // the first.
    const Case cases[] = {{2, 1, 1}, {3, 1, 4}, {3, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind * 10 + int(c.step));
        std::srand(4242);
        std::vector<SpVector> sets;
        for (int i = 0; i < 4; i++)
            sets.push_back(KitDraws(first, second));
        LoadModules({{23, RandomRecord(first, second, c.kind)}});
        trunk_.step = c.step;
        // Reseeding replays the sequence from which the expected sets were drawn. It comes after
        // LoadModules and directly before the leaf is made, because any draw in between would
        // shift every value.
        std::srand(4242);
        _ackLeaf* l = MakeLeaf();
        auto* m = static_cast<_acmRotateRandomNormal*>(l->ModuleAt(0));
        for (int n = 0; n < 4; n++) {
            const SpMatrix& got = Step(l);
            // Once the case has used up its draws, the last set is expected to hold.
            const SpVector& v = sets[n < c.draws ? n : c.draws - 1];
            EXPECT_FLOAT_EQ(m->value.x, v.x) << "frame " << n;
            EXPECT_FLOAT_EQ(m->value.z, v.z) << "frame " << n;
            // The step scales the angle and not the stored value, so with step 0 the value is
            // drawn but the leaf does not turn.
            EXPECT_TRUE(SameMatrix(got, Rotated(Deg(v.x * c.step), Deg(v.y * c.step), Deg(v.z * c.step))));
        }
    }
}

TEST_F(AcmRotate, KindOutsideZeroToThreeDrawsZeroNotTheFirstBound)
{
    const float first[3] = {5, 6, 7}, second[3] = {15, 16, 17};
    for (int32_t kind : {4, -1}) {
        LoadModules({{23, RandomRecord(first, second, kind)}});
        _ackLeaf* l = MakeLeaf();
        // A zero draw leaves the matrix unturned, where the first bound would turn it by 5, 6 and
        // 7 degrees.
        EXPECT_TRUE(SameMatrix(Step(l), Base())) << kind;
        auto* m = static_cast<_acmRotateRandomNormal*>(l->ModuleAt(0));
        EXPECT_EQ(m->value.x, 0.0f);
        EXPECT_EQ(m->value.z, 0.0f);
    }
}

TEST_F(AcmRotate, RandomAddStartsAtDrawnRateTimesCounterThenAddsTruncatedSteps)
{
    // Kind 1 and counter 1 use the branch time twice: it moves the seed from 20 to 23, and it
    // makes the start angle 3 times the drawn rate.
    LoadModules({{24, RandomRecord(kZero, k256, 1, 1)}});
    trunk_.step = 0.5f;
    branch_.branchTime = 3;
    _ackLeaf* l = MakeLeaf(20);  // seed 23
    const float v[3] = {float(_ackEffRndTable[23]), float(_ackEffRndTable[24]), float(_ackEffRndTable[25])};
    for (int n = 0; n < 6; n++) {
        const Angles a = AddLaw(v, 3, 0.5f)(n);
        EXPECT_TRUE(SameMatrix(Step(l), Rotated(a.x, a.y, a.z))) << "frame " << n;
    }
}

TEST_F(AcmRotate, RandomAccelOfKindThreeAddsTheIncrementOfThePreviousDrawFirst)
{
    const float first[3] = {1, 2, 3}, second[3] = {4, 8, 12};
    std::srand(99);
    std::vector<SpVector> sets;
    for (int i = 0; i < 5; i++)
        sets.push_back(KitDraws(first, second));
    LoadModules({{25, RandomRecord(first, second, 3)}});
    std::srand(99);
    _ackLeaf* l = MakeLeaf();
    SpRotation want;
    want.Set(0, 0, 0);
    SpVector increment(0, 0, 0);
    for (int n = 0; n < 5; n++) {
        // Frame n shows the increments of draws 0 to n - 1. Frame 1 has turned by draw 0 x 0.5 and
        // frame 2 adds draw 1 x 1.5, while the increment of the fifth draw is never seen.
        if (n > 0)
            AcmAddAngles(&want, Deg(increment.x), Deg(increment.y), Deg(increment.z));
        const float g = static_cast<float>(n);
        const float s = ((1 + g) * (1 + g) - g * g) * 0.5f;
        increment = SpVector(sets[n].x * s, sets[n].y * s, sets[n].z * s);
        EXPECT_TRUE(SameMatrix(Step(l), Rotated(want.x, want.y, want.z))) << "frame " << n;
    }
}

TEST_F(AcmRotate, EraserFirstClearsOnlyWhatTheBranchBroughtLastClearsEverything)
{
    SpMatrix parent;
    SpkMatrixUnit(&parent);
    SpkMatrixRotateXYZ(&parent, 3000, -2000, 1000, nullptr);
    SpkMatrixScaleXYZ(&parent, 2, 3, 4, nullptr);
    parent.m[12] = 5;
    parent.m[13] = -6;
    parent.m[14] = 7;
    const Module turn{20, Floats({10, 20, 30})};
    const Module grow{40, Floats({2, 2, 2})};
    const Module erase{31, Param{}};

    parent_ = parent;
    // Run first, the eraser removes the parent's turn and scale but keeps its translation. The
    // turn and growth that follow then act on a matrix holding only a position.
    LoadModules({erase, turn, grow}, 1);
    _ackLeaf* first = MakeLeaf();
    SpMatrix want;
    SpkMatrixUnit(&want);
    SpkMatrixSetTranslate(&want, &parent);
    SpkMatrixRotateXYZ(&want, Deg(10), Deg(20), Deg(30), nullptr);
    SpkMatrixScaleXYZ(&want, 2, 2, 2, nullptr);
    EXPECT_TRUE(SameMatrix(Step(first), want));

    parent_ = parent;
    // Run last, it also removes what the two modules before it did, leaving the parent's
    // translation alone.
    LoadModules({turn, grow, erase}, 1);
    _ackLeaf* last = MakeLeaf();
    SpkMatrixUnit(&want);
    SpkMatrixSetTranslate(&want, &parent);
    EXPECT_TRUE(SameMatrix(Step(last), want));
    EXPECT_EQ(std::string(last->ModuleAt(2)->GetTag(), 4), "MRER");
}

TEST_F(AcmRotate, EraserActsOnlyInsideItsWindow)
{
    SpkMatrixRotateXYZ(&parent_, 3000, 0, 0, nullptr);
    Module erase{31, Param{}};
    erase.start = 1;
    erase.end = 2;
    erase.flags = ACK_MOMREC_KEEP_WORKING | ACK_MOMREC_KEEP_AFFECTION;
    const SpMatrix parent = parent_;
    LoadModules({erase}, 1);
    _ackLeaf* l = MakeLeaf();
    // Both window ends count, so frames 1 and 2 are cleared. From frame 3 the parent's rotation
    // shows again, even with both keep flags set.
    const bool cleared[] = {false, true, true, false, false};
    for (bool c : cleared)
        EXPECT_TRUE(SameMatrix(Step(l), c ? Base() : parent)) << c;
}

}  // namespace
