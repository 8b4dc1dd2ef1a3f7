// The river crossing's stage objects and segments: the per-frame motions of
// boxes, cans, frogs, hearts and the duck against values computed here at
// frame-time scales 1 and 2, the motion step, the placement from the tables
// by segment number and player mode, moving a segment, and a dropped
// segment taking its objects with it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "tests/game/pedalgame22_fixture.h"

namespace {

using namespace p22test;

// A quarter-turn phase for the bob's sine: subtracted it starts the wave at its trough, added at
// its crest. That is how a bob can begin exactly at the height where sinking or rising ended.
const float kHalfPi = 1.5707964f;

// These tests step single objects, directly or through a bare stage filled by hand, so an expected
// height depends only on values set in the test.
class StageObjectTest : public RiverTest {};

// A box placed at `y` with its bob clock known.
std::unique_ptr<CWoodbox> box(float y, float clock)
{
    auto b = std::make_unique<CWoodbox>(vec(0.0f, y, 0.0f), rot(0, 0, 0), vec(2.5f, 2.5f, 2.5f));
    // The clock is overwritten after construction because the expected sine needs a known phase;
    // boxes built by a segment can start anywhere from 0 up to 600.
    b->bobClock = clock;
    return b;
}

// Writes a contact record as if a player had just landed or left. Record 0 serves as the first
// player and record 1 as the second. The kind stays P10_KIND_PLAYER even when `on` is false, so
// leaving is signalled by the contact flag alone.
void stand(P10_Object& o, int record, bool on)
{
    o.contact[record].kind = P10_KIND_PLAYER;
    o.contact[record].contact = on ? 1 : 0;
}

// Walks a box through its statuses in order: 0 emerging, 1 bobbing, 2 sinking, 3 rising, then
// bobbing again. Each phase starts from the height the one before left, so the phases cannot be
// reordered.
TEST_F(StageObjectTest, ABoxBobsSinksUnderItsLoadAndRisesWhenItLeaves)
{
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        setScale(s);
        // The box already stands at the surface height, so its first step only finishes emerging:
        // the height stays 0 and the clock of 100 is not used up.
        auto b = box(0.0f, 100.0f);
        EXPECT_NE(b->model, nullptr);
        EXPECT_EQ(b->kind, P10_KIND_BOX);
        b->ExecMotion();
        EXPECT_EQ(b->status, 0);
        EXPECT_FLOAT_EQ(b->position.y, 0.0f) << "emerged at the surface";
        // Free: +-2 about 0 from the clock it has.
        float clock = 100.0f;
        for (int k = 0; k < 40; k++) {
            b->ExecMotion();
            ASSERT_EQ(b->status, 1);
            // The bob height comes from the clock, not from adding to the last height. With the
            // clock at 100 the first free step gives 2 * sin(100 / 60), about 1.99.
            EXPECT_NEAR(b->position.y, 2.0f * std::sin(clock / 60.0f), 1e-4f) << k;
            clock += 4.0f * s;
        }
        // The first player lands: sinking by e^(-y/50) a frame, whatever the
        // scale, to -7.
        stand(*b, 0, true);
        // The start of the sinking is read back from the box because the last bob height differs
        // between the two scales.
        float y = b->position.y;
        int frames = 0;
        for (;;) {
            b->ExecMotion();
            ASSERT_EQ(b->status, 2);
            frames++;
            // The step grows with depth: from 0 it is 1, from -1 it is about 1.02. The scale `s`
            // is left out here on purpose of the check, while the bob clock and the rising speed
            // both include it.
            const float next = y - std::exp(-y / 50.0f);
            // The stop is the load of -5 less the bob's reach of 2. The step that would pass -7 is
            // clamped there and raises the ended flag, which lets the next step go back to
            // bobbing.
            if (next < -7.0f) {
                EXPECT_FLOAT_EQ(b->position.y, -7.0f);
                EXPECT_EQ(b->ended, 1);
                break;
            }
            EXPECT_NEAR(b->position.y, next, 1e-4f);
            EXPECT_EQ(b->ended, 0);
            y = next;
            // From a crest of +2 the box needs about nine steps to reach -7, so this limit is met
            // only if the sinking stalls, and it keeps the loop from running forever.
            ASSERT_LT(frames, 40);
        }
        // Then about -5, starting exactly where the sinking stopped.
        clock = 0.0f;
        for (int k = 0; k < 30; k++) {
            b->ExecMotion();
            ASSERT_EQ(b->status, 1);
            // At clock 0 this gives -5 + 2 * sin(-pi/2) = -7, the height where sinking ended, so
            // the change of status causes no jump.
            EXPECT_NEAR(b->position.y, -5.0f + 2.0f * std::sin(clock / 60.0f - kHalfPi), 1e-4f) << k;
            clock += 4.0f * s;
        }
        // Leaving: up 0.25 a frame to +2, then about 0 from +2.
        stand(*b, 0, false);
        y = b->position.y;
        for (;;) {
            b->ExecMotion();
            ASSERT_EQ(b->status, 3);
            // Rising is linear and does follow the scale: 0.25 a frame at scale 1 and 0.5 at scale
            // 2. It is clamped at +2, the crest of the unloaded bob.
            const float next = y + 0.25f * s;
            if (next >= 2.0f) {
                EXPECT_FLOAT_EQ(b->position.y, 2.0f);
                break;
            }
            EXPECT_NEAR(b->position.y, next, 1e-4f);
            y = next;
        }
        clock = 0.0f;
        for (int k = 0; k < 10; k++) {
            b->ExecMotion();
            // The clock has restarted at 0 and the added quarter turn gives 2 * sin(pi/2) = 2, so
            // the free bob continues from where the rising stopped.
            EXPECT_NEAR(b->position.y, 2.0f * std::sin(clock / 60.0f + kHalfPi), 1e-4f) << k;
            clock += 4.0f * s;
        }
        const float before = b->position.y;
        b->ExecMotion();
        EXPECT_FLOAT_EQ(b->prevPosition.y, before) << "the position before the step";
    }
}

// The loads of the two contact records add up: -5 for the first and -3 for the second make a bob
// centre of -8, and sinking goes on to 2 below that.
TEST_F(StageObjectTest, BothPlayersSinkABoxToMinusTenAndBobItAboutMinusEight)
{
    auto b = box(0.0f, 0.0f);
    // The first step ends the emerging and the second enters the bob at clock 0, which leaves the
    // box at height 0 when the players land.
    b->ExecMotion();
    b->ExecMotion();
    ASSERT_EQ(b->status, 1);
    stand(*b, 0, true);
    stand(*b, 1, true);
    b->ExecMotion();
    ASSERT_EQ(b->status, 2);
    // The loop ends on the step that has already returned to status 1. That step is the first bob
    // frame, at clock 0, and its height is -8 - 2 = -10.
    for (int k = 0; k < 60 && b->status == 2; k++)
        b->ExecMotion();
    ASSERT_EQ(b->status, 1);
    EXPECT_FLOAT_EQ(b->position.y, -10.0f) << "-5 - 3 - 2";
    EXPECT_FLOAT_EQ(b->load[0], -5.0f);
    EXPECT_FLOAT_EQ(b->load[1], -3.0f);
    // Clock 0 was used by the last step of the loop above, so the comparison picks up at the
    // second bob frame.
    float clock = 4.0f;
    for (int k = 0; k < 20; k++) {
        b->ExecMotion();
        EXPECT_NEAR(b->position.y, -8.0f + 2.0f * std::sin(clock / 60.0f - kHalfPi), 1e-4f);
        clock += 4.0f;
    }
    // A contact of another kind keeps the load it had.
    b->contact[1].kind = P10_KIND_FROG;
    b->ExecMotion();
    EXPECT_FLOAT_EQ(b->load[1], -3.0f);
}

// The player stands on the box from the first step, yet status 0 runs to its end before the load
// counts. The bob that follows is centred on -5 but keeps the old clock and has no quarter-turn
// phase.
TEST_F(StageObjectTest, ALoadWhileEmergingStartsNoSinkingAndTheBoxBobsAboutItOnceUp)
{
    auto b = box(-1.0f, 30.0f);
    stand(*b, 0, true);
    float y = -1.0f;
    // From -1 the heights are -0.7, -0.4 and -0.1. The next step would reach 0.2, so the loop
    // leaves it to the clamp at 0 checked below.
    while (y + 0.3f <= 0.0f) {
        b->ExecMotion();
        y += 0.3f;
        ASSERT_EQ(b->status, 0);
        EXPECT_NEAR(b->position.y, y, 1e-5f);
    }
    b->ExecMotion();
    EXPECT_FLOAT_EQ(b->position.y, 0.0f);
    b->ExecMotion();
    EXPECT_EQ(b->status, 1);
    // The clock is still 30, as emerging does not advance it: -5 + 2 * sin(0.5) is about -4.04,
    // reached in one step from 0.
    EXPECT_NEAR(b->position.y, -5.0f + 2.0f * std::sin(30.0f / 60.0f), 1e-4f);
}

// Replays the can's whole cycle beside the code with a second height and clock. The timer alone
// selects the phase: 160 to 0 floats, -1 to -19 hops, -20 to -90 dives, and the step after -90
// starts over.
TEST_F(StageObjectTest, ACanSurfacesWobblesHopsAndDivesOnItsTimer)
{
    P10_Stage stage;
    // The timer and the wobble clock are random at construction, so just their ranges are checked.
    // The can is stepped through the stage because CansMotionExec works on the stage's list.
    auto* can = new COilcan(RACE10_BANK, P10_MODEL_CAN, vec(0.0f, 0.0f, 0.0f), rot(0, 0, 0), vec(1, 1, 1), 0);
    stage.cans.push_back(can);
    EXPECT_GE(can->diveTimer, -30);
    EXPECT_LE(can->diveTimer, 90);
    EXPECT_GE(can->wobbleClock, 0.0f);
    EXPECT_LT(can->wobbleClock, 600.0f);
    EXPECT_FLOAT_EQ(can->restHeight, -4.0f);
    // The can starts at 0, above its rest height of -4, so a single emerging step clamps it down
    // to -4.
    stage.CansMotionExec();
    EXPECT_FLOAT_EQ(can->position.y, -4.0f) << "emerging stops at the rest height";
    // The next step restarts the cycle at 160.
    can->diveTimer = -90;
    // The random clock is copied from the can, so the replay matches whatever phase the
    // constructor chose.
    float y = can->position.y;
    float clock = can->wobbleClock;
    // The terms are the frames of each phase: 161 afloat, 19 hopping, 71 diving, and one more to
    // see the timer restart.
    for (int f = 1; f <= 161 + 19 + 71 + 1; f++) {
        stage.CansMotionExec();
        ASSERT_EQ(can->status, 1);
        if (f <= 161) {
            ASSERT_EQ(can->diveTimer, 161 - f);
            y += 1.0f;
            // The unit rise is only a test of whether the can is back above its rest height; if so
            // the sine replaces it. A trough of -5.2 gives -4.2, not above -4, so the clock is
            // zeroed. The next frame gives -3.2 and the sine restarts from -4.
            if (y > -4.0f) {
                y = -4.0f + 4.0f * std::sin(clock / 60.0f);
                clock += 4.0f;
            } else {
                clock = 0.0f;
            }
        } else if (f <= 180) {
            ASSERT_EQ(can->diveTimer, 161 - f);
            y += 0.3f;
        } else if (f <= 251) {
            ASSERT_EQ(can->diveTimer, 161 - f);
            // The hop ends at most 5.7 above the surface, and 71 frames at 0.7 cover 49.7, so the
            // floor of -30 is reached well before the dive ends.
            y = std::max(-30.0f, y - 0.7f);
        } else {
            EXPECT_EQ(can->diveTimer, 160);
            y += 1.0f;
            if (y > -4.0f) {
                y = -4.0f + 4.0f * std::sin(clock / 60.0f);
                clock += 4.0f;
            }
        }
        ASSERT_NEAR(can->position.y, y, 2e-3f) << "frame " << f;
        if (f == 251) {
            EXPECT_FLOAT_EQ(can->position.y, -30.0f) << "at the bottom of its dive";
        }
    }
}

// Checks one step of a frog at each edge of its field and just inside it. The upper edge is 250 /
// 2.2, about 113.64, and the lower is -250 / 1.5, about -166.67.
TEST_F(StageObjectTest, AFrogRisesLoopsItsMotionAndWrapsAcrossItsSwimField)
{
    struct Case {
        signed char direction;
        float z, speed, wantZ;
        int turn;
    };
    // Crossing an edge shifts the frog by the full field, about 280.3, and keeps the overshoot:
    // 113.6 + 0.5 = 114.1 lands near -166.2. The last two cases stop short of the edge and must
    // not wrap.
    const Case cases[] = {
        {3, 113.6f, 0.5f, 114.1f - 250.0f / 1.5f - 250.0f / 2.2f, 0},
        {2, -166.5f, 0.5f, -167.0f + 250.0f / 2.2f + 250.0f / 1.5f, 0x8000},
        {3, 100.0f, 0.5f, 100.5f, 0},
        {2, -166.0f, 0.5f, -166.5f, 0x8000},
    };
    for (float s : {1.0f, 2.0f}) {
        setScale(s);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.z);
            // The speed is divided by the scale so that the frog covers the same distance at both
            // scales and one wantZ serves each case. The turn of 123 is there to be replaced by
            // the one that belongs to the swim direction.
            CCorpseFrog frog(RACE10_BANK, P10_MODEL_FROG, P10_MOTION_FROG, vec(10.0f, -1.0f, c.z), rot(0, 123, 0),
                             vec(2.5f, 2.5f, 2.5f), c.direction, 1.0f, c.speed / s, false, 0);
            EXPECT_EQ(frog.rotation.y, c.turn);
            EXPECT_EQ(frog.kind, P10_KIND_FROG);
            EXPECT_FLOAT_EQ(frog.motionFrame, span(P10_MOTION_FROG).start);
            frog.ExecAllMotion(0.0f);
            EXPECT_NEAR(frog.position.z, c.wantZ, 1e-3f);
            EXPECT_FLOAT_EQ(frog.prevPosition.z, c.z);
            EXPECT_NEAR(frog.position.y, std::min(0.0f, -1.0f + 0.3f * s), 1e-6f);
            EXPECT_FLOAT_EQ(frog.motionFrame, span(P10_MOTION_FROG).start + 1.0f + s)
                << "the ended flag of a new frog restarts its motion first";
        }
    }
    setScale(1.0f);
    CCorpseFrog frog(RACE10_BANK, P10_MODEL_FROG, P10_MOTION_FROG, vec(0.0f, -1.0f, 0.0f), rot(0, 0, 0),
                     vec(1, 1, 1), 3, 1.0f, 0.0f, false, 0);
    // At 0.3 a frame the surface is reached on the fourth step; the others show that the height is
    // held at 0.
    for (int i = 0; i < 10; i++)
        frog.ExecAllMotion(0.0f);
    EXPECT_FLOAT_EQ(frog.position.y, 0.0f) << "it stays at the surface";
}

// Follows the fall at 5 units a frame times the scale, then hands the hovering heart a falling
// clock. The size depends on that clock alone, while the spin depends on the scale.
TEST_F(StageObjectTest, AHeartFallsToItsHoverHeightThenSpinsAndPulses)
{
    for (float s : {1.0f, 2.0f}) {
        SCOPED_TRACE(s);
        setScale(s);
        P10Heart h(P10_MODEL_HEART, vec(50.0f, 60.0f, 18.75f), 20.0f);
        EXPECT_NE(h.shadow, nullptr);
        EXPECT_EQ(h.kind, P10_KIND_HEART);
        EXPECT_EQ(h.rotation.x, -8192);
        EXPECT_FLOAT_EQ(h.scale.x, 4.0f);
        float y = 60.0f;
        int frames = 0;
        while (h.status == 0 || frames == 0) {
            h.ExecAllMotion(0.0f);
            frames++;
            if (h.status != 0)
                break;
            y = std::max(20.0f, y - 5.0f * s);
            ASSERT_FLOAT_EQ(h.position.y, y) << frames;
            ASSERT_LT(frames, 30);
        }
        // At scale 1 the eighth frame lands on 20, the ninth would go to 15 and is clamped, and
        // the tenth hovers. At scale 2 the fourth lands, the fifth is clamped and the sixth
        // hovers.
        EXPECT_EQ(frames, s == 1.0f ? 10 : 6) << "9 (5) falling frames, then hovering";
        EXPECT_FLOAT_EQ(h.position.y, 20.0f);
        // Hovering: the size pulses by the clock between 4 and 6, the matrix
        // taking the frame before's size.
        float lastK = h.scale.x;
        int spin = h.rotation.y;
        for (int k = 0; k < 40; k++) {
            const float clock = 1800.0f - float(k);
            h.ExecAllMotion(clock);
            const float want = std::sin(0.25f * clock) + 5.0f;
            EXPECT_FLOAT_EQ(h.scale.x, want);
            EXPECT_GE(want, 4.0f);
            EXPECT_LE(want, 6.0f);
            // The sum is cut back to an integer on each frame as the rotation is stored as one,
            // which allows an exact comparison.
            spin = int(float(spin) + 768.0f * s);
            EXPECT_EQ(h.rotation.y, spin);
            // The matrix's x axis has the length of the size before.
            const float* m = h.world.m;
            // Rotation does not change the length of an axis, so the length of the first three
            // elements is the scale the matrix was built with.
            const float len = std::sqrt(m[0] * m[0] + m[1] * m[1] + m[2] * m[2]);
            EXPECT_NEAR(len, lastK, 5e-4f) << k;
            lastK = want;
        }
        EXPECT_FLOAT_EQ(h.position.y, 20.0f);
    }
}

TEST_F(StageObjectTest, TheDuckPaddlesAndTurnsAtItsTwoEnds)
{
    P10_Stage stage;
    stage.position = vec(0.0f, 0.0f, 0.0f);
    stage.duck = new P10_Duck(vec(25.0f, 0.0f, 99.9f), rot(0, 0x4000, 0), vec(2, 2, 2), 3);
    P10_Duck* d = stage.duck.Get();
    EXPECT_NE(d->model, nullptr);
    stage.clock = 600.0f;
    stage.AllLogic();
    EXPECT_EQ(d->status, 3);
    // One step of 0.35 takes the duck from 99.9 to 100.25. Passing 100 only files a request; the
    // status itself changes on the next step, but the heading and the side, 25 or -25, are already
    // new.
    EXPECT_NEAR(d->position.z, 100.25f, 1e-4f);
    EXPECT_EQ(d->statusRequest, 2) << "turned past z = 100";
    EXPECT_EQ(d->rotation.y, -0x4000);
    EXPECT_TRUE(d->position.x == 25.0f || d->position.x == -25.0f);
    EXPECT_EQ(d->rotation.z, int(std::sin(600.0f / 12.0f) * 4096.0f));
    stage.AllLogic();
    EXPECT_NEAR(d->position.z, 100.1f, 1e-4f) << "0.15 a frame towards -z";
    // The duck is put near the far end by hand, since swimming 300 units at 0.15 a frame would
    // take 2000 steps.
    d->position.z = -199.9f;
    stage.AllLogic();
    EXPECT_EQ(d->statusRequest, 3) << "turned past z = -200";
    EXPECT_EQ(d->rotation.y, 0x4000);
    stage.AllLogic();
    EXPECT_NEAR(d->position.z, -200.05f + 0.35f, 1e-3f) << "0.35 a frame towards +z";
}

// A motion plays between one frame after its start and three before its end. Leaving that range
// parks it at the end position and sets the ended flag, which a looping call needs in order to
// restart it.
TEST_F(StageObjectTest, AMotionStepClampsAtItsEndAndALoopRestartsIt)
{
    CBackGround o(P10_MODEL_BG1, vec(0, 0, 0), rot(0, 0, 0), vec(1, 1, 1));
    o.ResetMotion(RACE10_BANK, P10_MOTION_FROG);
    const MotionSpan m = span(P10_MOTION_FROG);
    ASSERT_NE(o.motion, nullptr);
    EXPECT_FLOAT_EQ(o.motionFrame, m.start + 1.0f);
    o.ExecMotion(10.0f);
    EXPECT_FLOAT_EQ(o.motionFrame, m.start + 11.0f);
    EXPECT_EQ(o.ended, 0);
    o.ExecMotion(100.0f);
    EXPECT_FLOAT_EQ(o.motionFrame, m.end - 3.0f);
    EXPECT_EQ(o.ended, 1);
    o.ExecLoopMotion(false, 1.0f);
    EXPECT_FLOAT_EQ(o.motionFrame, m.end - 3.0f) << "no loop, no step";
    EXPECT_EQ(o.ended, 1);
    setScale(2.0f);
    o.ExecLoopMotion(true, 1.0f);
    // The restart goes to start + 1 and the same call then steps by 1 times the scale of 2.
    EXPECT_FLOAT_EQ(o.motionFrame, m.start + 1.0f + 2.0f);
    EXPECT_EQ(o.ended, 0);
    o.ExecMotion(-5.0f);
    EXPECT_FLOAT_EQ(o.motionFrame, m.end - 3.0f) << "below the start clamps to the end too";
}

// The previous status is copied on each step and so catches up with the current one, while the
// last other status is written only when the status really changes.
TEST_F(StageObjectTest, TheStatusStepKeepsThePreviousAndTheLastOtherStatus)
{
    P10_Duck d;
    d.statusRequest = 2;
    d.StatusStep();
    EXPECT_EQ(d.status, 2);
    EXPECT_EQ(d.prevStatus, 0);
    EXPECT_EQ(d.lastOtherStatus, 0);
    d.StatusStep();
    EXPECT_EQ(d.prevStatus, 2);
    EXPECT_EQ(d.lastOtherStatus, 0) << "unchanged without a change";
    d.statusRequest = 3;
    d.StatusStep();
    EXPECT_EQ(d.lastOtherStatus, 2);
}

// ---------------------------------------------------------------------------
// Segments

class StageTest : public RiverTest {
protected:
    // Reduces a list to its ground positions so that order does not matter; objects at the same
    // place count as one. Comparing floats exactly works because the lane and row values are all
    // exact in binary.
    static std::set<std::pair<float, float>> xz(const std::vector<P10_Object*>& list)
    {
        std::set<std::pair<float, float>> out;
        for (P10_Object* o : list)
            out.insert({o->position.x, o->position.z});
        return out;
    }
    // A vector of pointers to a derived class does not convert to one of base pointers, so the
    // elements are copied over one by one.
    template <class T>
    static std::vector<P10_Object*> all(const std::vector<T*>& list)
    {
        return std::vector<P10_Object*>(list.begin(), list.end());
    }
    // Four lanes centred on z = 0: -56.25, -18.75, 18.75 and 56.25.
    static float lane(int j) { return -56.25f + 37.5f * float(j); }
    // Frogs use a finer grid of eight lanes, from -98.4375 to 98.4375.
    static float frogLane(int j) { return -98.4375f + 28.125f * float(j); }
    // Rows run along x at -50, 0 and 50 for 0 to 2. Golden hearts of the fourth row stand at x =
    // 90 instead and are outside this formula.
    static float row(int r) { return -50.0f + 50.0f * float(r); }
};

TEST_F(StageTest, SegmentsArePlacedFromTheTablesBySegmentNumberAndPlayerMode)
{
    struct Case {
        int segment;
        signed char mode;
        std::set<std::pair<float, float>> boxes, cans, frogs;
        int marks[4];
    };
    auto at = [](std::initializer_list<std::pair<int, int>> rowLane, bool frog = false) {
        std::set<std::pair<float, float>> s;
        for (auto [r, j] : rowLane)
            s.insert({row(r), frog ? frogLane(j) : lane(j)});
        return s;
    };
    // A row of frogs fills six of the eight lanes; lanes 2 and 5 stay open.
    auto frogRow = [&](int r) { return at({{r, 0}, {r, 1}, {r, 3}, {r, 4}, {r, 6}, {r, 7}}, true); };
    auto merge = [](std::set<std::pair<float, float>> a, const std::set<std::pair<float, float>>& b) {
        a.insert(b.begin(), b.end());
        return a;
    };
    // In segments 1 and 2 the mode picks the lane: 0 uses lane 1, 1 uses lane 2, and 2 fills both
    // where segment 2 shows it. The marks are non-zero just in the rows that hold frogs.
    const Case cases[] = {
        {0, 0, at({{0, 1}, {1, 1}, {2, 1}}), {}, {}, {0, 0, 0, 0}},
        {1, 0, at({{0, 1}, {2, 1}}), at({{1, 1}}), {}, {0, 0, 0, 0}},
        {1, 1, at({{0, 2}, {2, 2}}), at({{1, 2}}), {}, {0, 0, 0, 0}},
        {2, 1, at({{1, 2}}), at({{0, 2}, {2, 2}}), {}, {0, 0, 0, 0}},
        {2, 2, at({{1, 1}, {1, 2}}), at({{0, 1}, {0, 2}, {2, 1}, {2, 2}}), {}, {0, 0, 0, 0}},
        {3, 0, at({{0, 1}, {0, 2}, {1, 1}, {1, 2}}), {}, frogRow(2), {0, 0, 2, 0}},
        {4, 1, at({{1, 0}, {1, 2}, {2, 0}, {2, 2}}), {}, frogRow(0), {1, 0, 0, 0}},
        {5, 2, at({{1, 1}, {1, 2}}), {}, merge(frogRow(0), frogRow(2)), {2, 0, 1, 0}},
        {6, 0, {}, {}, merge(merge(frogRow(0), frogRow(1)), frogRow(2)), {2, 1, 2, 0}},
        {8, 0, {}, at({{1, 0}, {1, 1}, {1, 2}, {1, 3}}), merge(frogRow(0), frogRow(2)), {2, 0, 1, 0}},
        {12, 1, {}, at({{1, 0}, {1, 1}, {1, 2}, {1, 3}}), merge(frogRow(0), frogRow(2)), {2, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "segment " << c.segment << " mode " << int(c.mode));
        P10_Stage s(150.0f, 150.0f, vec(0, 0, 0), 0.0f, c.segment, c.mode);
        EXPECT_EQ(s.placed, 1);
        EXPECT_EQ(xz(all(s.boxes)), c.boxes);
        EXPECT_EQ(xz(all(s.cans)), c.cans);
        EXPECT_EQ(xz(all(s.frogs)), c.frogs);
        for (int r = 0; r < 4; r++)
            EXPECT_EQ(s.laneMarks[r], c.marks[r]) << "row " << r;
        for (CWoodbox* b : s.boxes) {
            EXPECT_FLOAT_EQ(b->position.y, 0.0f);
            EXPECT_FLOAT_EQ(b->scale.x, 2.5f);
            EXPECT_GE(b->rotation.y, 0);
            EXPECT_LT(b->rotation.y, 65536);
            EXPECT_GE(b->bobClock, 0.0f);
            EXPECT_LT(b->bobClock, 600.0f);
        }
        for (CCorpseFrog* f : s.frogs) {
            // Inverts row(): x = -50 gives 0 and x = 50 gives 2, with rounding against float
            // error.
            const int r = int(std::lround((f->position.x + 50.0f) / 50.0f));
            // The table holds ten bytes a row. Byte 8 is the swim direction and byte 9 the speed
            // in fiftieths, so a stored 25 would mean 0.5 a frame.
            const int8_t* entry = P10_BoxTableEntry(c.segment, c.mode);
            EXPECT_EQ(f->swimDirection, entry[r * 10 + 8]);
            EXPECT_FLOAT_EQ(f->swimSpeed, float(entry[r * 10 + 9]) / 50.0f);
            EXPECT_GE(f->motionSpeed, 0.5f);
            EXPECT_LT(f->motionSpeed, 1.5f);
            EXPECT_FLOAT_EQ(f->fieldWidth, 250.0f);
            EXPECT_TRUE(f->motion == DataMgr_GetMotion(RACE10_BANK, P10_MOTION_FROG) ||
                        f->motion == DataMgr_GetMotion(RACE10_BANK, P10_MOTION_FROG_RARE));
        }
        for (int i = 0; i < 3; i++) {
            ASSERT_TRUE(s.backgrounds[i]);
            EXPECT_FLOAT_EQ(s.backgrounds[i]->position.z, -11.0f);
            EXPECT_FLOAT_EQ(s.backgrounds[i]->frontEdge, 75.0f);
            EXPECT_FLOAT_EQ(s.backgrounds[i]->bankHeight, 17.0f);
        }
        // The third background depends on how far the crossing has come: object 5 up to segment 2,
        // object 6 for 3 and 4, and object 7 after that.
        const int third = c.segment <= 2 ? 5 : c.segment <= 4 ? 6 : 7;
        EXPECT_TRUE(copyOfObject(s.backgrounds[2]->model, third));
        EXPECT_TRUE(copyOfObject(s.backgrounds[0]->model, 3));
        EXPECT_TRUE(copyOfObject(s.backgrounds[1]->model, 9));
    }
    // A mode outside 0 to 2 copies no layout for segments below 3.
    P10_Stage none(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 1, 3);
    EXPECT_TRUE(none.boxes.empty() && none.cans.empty() && none.frogs.empty());
}

TEST_F(StageTest, HeartsHoverOverTheRowsWithBoxesAsSupportsAndGoldenOnesOverTheBank)
{
    P10_Stage s(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 4, 2);
    EXPECT_TRUE(s.hearts.empty()) << "the constructor places no hearts";
    // Hearts are a separate step after construction because each looks for a support among the
    // boxes and cans already placed.
    s.Hearts_init(150.0f, 150.0f, 4, 2, 0);
    // Entry 4: hearts in lanes 0 and 2 of rows 0 to 2, golden hearts in
    // lanes 0 and 2 of row 3.
    std::set<std::pair<float, float>> want;
    for (int r = 0; r < 3; r++)
        for (int j : {0, 2})
            want.insert({row(r), lane(j)});
    EXPECT_EQ(xz(all(s.hearts)), want);
    EXPECT_EQ(xz(all(s.goldHearts)), (std::set<std::pair<float, float>>{{90.0f, lane(0)}, {90.0f, lane(2)}}));
    for (P10Heart* h : s.goldHearts) {
        EXPECT_FLOAT_EQ(h->hoverHeight, 27.1f);
        EXPECT_TRUE(copyOfObject(h->model, 0));
        EXPECT_EQ(h->contact[0].contact, 0) << "golden hearts have no support";
    }
    // Boxes stand in rows 1 and 2, lanes 0 and 2: those hearts rest on them,
    // the ones of row 0 over frogs on nothing.
    for (P10Heart* h : s.hearts) {
        EXPECT_FLOAT_EQ(h->position.y, 60.0f);
        EXPECT_FLOAT_EQ(h->hoverHeight, 20.0f);
        EXPECT_TRUE(copyOfObject(h->model, 1));
        EXPECT_TRUE(copyOfObject(h->shadow, RACE10_SHADOW_MODEL));
        if (h->position.x == row(0)) {
            EXPECT_EQ(h->contact[0].contact, 0);
            EXPECT_EQ(h->contact[0].partner, nullptr);
            continue;
        }
        ASSERT_EQ(h->contact[0].contact, 1);
        EXPECT_EQ(h->contact[0].kind, P10_KIND_BOX);
        P10_Object* b = h->contact[0].partner;
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->kind, P10_KIND_BOX);
        // The support is the object in the heart's own row and lane, so the positions agree
        // exactly.
        EXPECT_EQ(b->position.x, h->position.x);
        EXPECT_EQ(b->position.z, h->position.z);
    }
    // They fall to their hover heights; the golden ones at 27.1.
    for (int i = 0; i < 10; i++)
        s.AllLogic();
    for (P10Heart* h : s.goldHearts)
        EXPECT_FLOAT_EQ(h->position.y, 27.1f);
    for (P10Heart* h : s.hearts)
        EXPECT_FLOAT_EQ(h->position.y, 20.0f);

    // A second call appends a second set.
    s.Hearts_init(150.0f, 150.0f, 4, 2, 0);
    EXPECT_EQ(s.hearts.size(), 12u);
    EXPECT_EQ(s.goldHearts.size(), 4u);

    // A heart over a can takes the can; the single-player tables of
    // segment 1 put a can in row 1 of lane 1.
    P10_Stage single(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 1, 0);
    single.Hearts_init(150.0f, 150.0f, 1, 0, 0);
    ASSERT_EQ(single.hearts.size(), 3u);
    ASSERT_EQ(single.goldHearts.size(), 1u);
    EXPECT_FLOAT_EQ(single.goldHearts[0]->position.z, lane(1));
    // The hearts are listed by row, so index 1 is the one in row 1, over the can; the boxes of
    // rows 0 and 2 are entries 0 and 1 of their own list.
    EXPECT_EQ(single.hearts[1]->contact[0].kind, P10_KIND_CAN);
    EXPECT_EQ(single.hearts[1]->contact[0].partner, single.cans[0]);
    EXPECT_EQ(single.hearts[0]->contact[0].partner, single.boxes[0]);
    EXPECT_EQ(single.hearts[2]->contact[0].partner, single.boxes[1]);
}

TEST_F(StageTest, OnlySegmentsOneToFourSometimesHaveADuck)
{
    // Whether a duck appears varies between constructions, so appearances are counted over 24
    // rounds. For segments 1 to 4 both outcomes must turn up at least once.
    int ducks[9] = {};
    for (int round = 0; round < 24; round++) {
        for (int seg = 0; seg <= 8; seg++) {
            P10_Stage s(150.0f, 150.0f, vec(265.3342f, 0, 0), 0.0f, seg, 2);
            if (!s.duck)
                continue;
            ducks[seg]++;
            const P10_Duck& d = *s.duck;
            // The duck's x is taken from the segment's own position, which is why the segment is
            // built away from the origin here.
            EXPECT_TRUE(d.position.x == 265.3342f + 25.0f || d.position.x == 265.3342f - 25.0f);
            EXPECT_TRUE(d.position.z == 37.5f || d.position.z == -37.5f);
            EXPECT_FLOAT_EQ(d.scale.x, 2.0f);
            if (d.statusRequest == 2) {
                EXPECT_EQ(d.rotation.y, -0x4000);
            } else {
                EXPECT_TRUE(d.statusRequest == 3 && d.rotation.y == 0x4000);
            }
        }
    }
    EXPECT_EQ(ducks[0], 0);
    for (int seg = 5; seg <= 8; seg++)
        EXPECT_EQ(ducks[seg], 0) << seg;
    for (int seg = 1; seg <= 4; seg++) {
        EXPECT_GT(ducks[seg], 0) << seg;
        EXPECT_LT(ducks[seg], 24) << seg;
    }
}

TEST_F(StageTest, TheFirstSegmentsObjectsRiseFromBelowAndLaterOnesStartAtTheSurface)
{
    P10_Stage first(150.0f, 150.0f, vec(0, 0, 0), -60.0f, 3, 2);
    P10_Stage later(150.0f, 150.0f, vec(265.3342f, 0, 0), 0.0f, 3, 2);
    first.Hearts_init(150.0f, 150.0f, 3, 2, 0);
    // With an empty list the frog loops below would pass without checking anything.
    ASSERT_FALSE(first.frogs.empty());
    for (P10_Object* o : all(first.boxes))
        EXPECT_FLOAT_EQ(o->position.y, -60.0f);
    for (P10_Object* o : all(first.frogs))
        EXPECT_FLOAT_EQ(o->position.y, -60.0f);
    for (P10_Object* o : all(later.boxes))
        EXPECT_FLOAT_EQ(o->position.y, 0.0f);
    for (P10_Object* o : all(later.frogs))
        EXPECT_FLOAT_EQ(o->position.y, 0.0f);
    for (P10Heart* h : first.hearts)
        EXPECT_FLOAT_EQ(h->position.y, 60.0f) << "hearts do not take the depth";
    // 0.3 a frame: 200 frames bring them to the surface.
    for (int f = 1; f <= 205; f++) {
        first.AllLogic();
        if (f == 100) {
            for (CWoodbox* b : first.boxes)
                EXPECT_NEAR(b->position.y, -30.0f, 1e-3f);
            for (CCorpseFrog* fr : first.frogs)
                EXPECT_NEAR(fr->position.y, -30.0f, 1e-3f);
        }
    }
    for (CWoodbox* b : first.boxes) {
        EXPECT_EQ(b->status, 1);
        EXPECT_LE(std::fabs(b->position.y), 2.0f);
    }
    for (CCorpseFrog* fr : first.frogs)
        EXPECT_FLOAT_EQ(fr->position.y, 0.0f);
}

// Records all positions, moves the stage and compares. Two segments are used so that boxes, cans,
// hearts, frogs and a duck are all covered; only the first one has hearts, so the matrix check
// concerns that one.
TEST_F(StageTest, MovingASegmentMovesEveryObjectByTheSameStep)
{
    P10_Stage s(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 2, 2);
    s.Hearts_init(150.0f, 150.0f, 2, 2, 0);
    P10_Stage frogs(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 7, 2);
    frogs.duck = new P10_Duck(vec(25.0f, 0, 37.5f), rot(0, 0x4000, 0), vec(2, 2, 2), 3);
    // Five frames: the hearts are still falling in.
    for (int i = 0; i < 5; i++) {
        s.AllLogic();
        frogs.AllLogic();
    }
    for (P10_Stage* stage : {&s, &frogs}) {
        std::vector<P10_Object*> objects = all(stage->boxes);
        for (auto* list : {&stage->cans})
            objects.insert(objects.end(), list->begin(), list->end());
        objects.insert(objects.end(), stage->frogs.begin(), stage->frogs.end());
        objects.insert(objects.end(), stage->hearts.begin(), stage->hearts.end());
        objects.insert(objects.end(), stage->goldHearts.begin(), stage->goldHearts.end());
        for (auto& bg : stage->backgrounds)
            objects.push_back(bg.Get());
        if (stage->duck)
            objects.push_back(stage->duck.Get());
        ASSERT_GT(objects.size(), 5u);
        std::vector<KfVectorNNGL> before;
        for (P10_Object* o : objects)
            before.push_back(o->position);
        std::vector<KfMatrixNNGL> worlds;
        for (P10Heart* h : stage->hearts)
            worlds.push_back(h->world);
        const KfVectorNNGL start = stage->startPosition;

        const float dx = -4.0f;
        // SetStagePos takes the new absolute position, and the objects move by its difference from
        // the old one. The stage stood at 0, so the difference is exactly -4 and the positions can
        // be compared without a tolerance.
        stage->SetStagePos(vec(stage->position.x + dx, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(stage->position.x, dx);
        EXPECT_FLOAT_EQ(stage->startPosition.x, start.x) << "the start position stays";
        for (size_t i = 0; i < objects.size(); i++) {
            EXPECT_EQ(objects[i]->position.x, before[i].x + dx) << i;
            EXPECT_EQ(objects[i]->position.y, before[i].y) << i;
            EXPECT_EQ(objects[i]->position.z, before[i].z) << i;
        }
        // Each heart's matrix moved by dx in one element, the rest unchanged.
        for (size_t i = 0; i < stage->hearts.size(); i++) {
            // Only the x translation may change. A rebuilt matrix would alter other elements as
            // well, and an untouched one would leave the count at 0.
            int moved = 0;
            for (int e = 0; e < 16; e++) {
                const float d = stage->hearts[i]->world.m[e] - worlds[i].m[e];
                if (d != 0.0f) {
                    moved++;
                    EXPECT_NEAR(d, dx, 1e-4f);
                }
            }
            EXPECT_EQ(moved, 1) << "heart " << i;
        }
    }
}

TEST_F(StageTest, ADroppedSegmentDeletesAllItsObjects)
{
    // Both counters are global and already hold what earlier work left, so the test compares
    // differences from these starting values.
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    const int pointers = Countable<SharedPointer<int>>::s_cnt;
    {
        SharedPointer<P10_Stage> s;
        s = new P10_Stage(150.0f, 150.0f, vec(0, 0, 0), 0.0f, 7, 2);
        s->Hearts_init(150.0f, 150.0f, 7, 2, 0);
        // Entry 7: 12 frogs and 4 cans, 2 hearts and 4 golden hearts (each
        // with a shadow), three backgrounds.
        ASSERT_EQ(s->frogs.size(), 12u);
        ASSERT_EQ(s->cans.size(), 4u);
        ASSERT_EQ(s->hearts.size(), 2u);
        ASSERT_EQ(s->goldHearts.size(), 4u);
        // Each object accounts for one model container and each heart for a second one, its
        // shadow: 12 + 4 + 4 + 8 + 3 = 31, plus one if there is a duck.
        const unsigned models = 12 + 4 + 2 * 2 + 4 * 2 + 3 + (s->duck ? 1 : 0);
        // Assigning null drops the last reference while `s` is still in scope, so the check that
        // follows shows the objects go at once and not at the end of the block.
        s = static_cast<P10_Stage*>(nullptr);
        EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyed + models);
    }
    // Compared after the block, when `s` itself is gone too and cannot add to the count.
    EXPECT_EQ(Countable<SharedPointer<int>>::s_cnt, pointers);
}

}  // namespace
