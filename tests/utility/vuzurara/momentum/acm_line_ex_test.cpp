/*
 * Tests the line trail, which spawns lines, moves their heads, lets the other points follow and
 * writes them out as ribbons or as plain points. Most tests adjust one field of a basic record,
 * load it and call Step, then read both the module's own list of lines and the strips handed to
 * the primitive. Others call ExecCalling1st, _create and ExecCallingNow themselves, in that order,
 * to look at a line before it has moved. New lines go to the front of the list, so m->lines is the
 * newest. Reset clears the scene before the next case of a loop.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/utility/vuzurara/momentum/acm_trail_fixture.h"
#include "utility/vuzurara/momentum/acm_line_ex.h"

namespace {

using namespace acmtr;

// Ribbon lines of 4 points starting at the origin, flying along +X at one
// unit a frame, spawned one every 5 frames, living 12, white.
_acmLineExParam LineParam()
{
    _acmLineExParam p;
    // Clearing the record leaves growth, acceleration, pre-run and key looping off, and the start
    // point at the origin.
    std::memset(&p, 0, sizeof(p));
    p.drawType = 1;
    p.pointCount = 4;
    p.shape = 2;
    p.width = 2;
    p.blend = 4;
    // A negative end means that spawning never stops.
    p.emitEnd = -1;
    p.interval = 5;
    p.life = 12;
    p.perSpawn = 1;
    // Both ends of the range are equal, so the random draw always gives a speed of 1.
    p.velocityX[0] = p.velocityX[1] = 1;
    return p;
}

struct Trail {
    _acmLineExParam param = LineParam();
    // A key is a time followed by red, green, blue and alpha.
    Keys keys = {{0, 1, 1, 1, 1}};
    Module Build() const
    {
        // The keys are stored apart from the parameter block, and the offset names the field that
        // has to refer to them.
        return BuildRecord(_acmLineEx::GetId(), param, {{offsetof(_acmLineExParam, colorKeys), keys}});
    }
};

class AcmLineEx : public AcmTrailTest {
protected:
    // Hides the base class's Load, which is why the call has to name AcmTrailTest; a test with a
    // record of its own does the same.
    _ackLeaf* Load(const Trail& t) { return AcmTrailTest::Load({t.Build()}); }
    static _acmLineEx* Line(_ackLeaf* l) { return static_cast<_acmLineEx*>(l->ModuleAt(0)); }
};

void ExpectVector(const SpVector& v, float x, float y, float z)
{
    EXPECT_NEAR(v.x, x, 1e-5f);
    EXPECT_NEAR(v.y, y, 1e-5f);
    EXPECT_NEAR(v.z, z, 1e-5f);
}

SpVector At(const _spkPrimitivePolygon& v) { return SpVector(v.x, v.y, v.z); }

TEST_F(AcmLineEx, TheTrailFamilyRegistersTheLineTrailAsModule102)
{
    const AcmModuleFamily f = AcmTrailModules();
    ASSERT_GE(f.count, 1u);
    EXPECT_EQ(f.entries[0].id(), 102u);
    _ackLeaf* l = Load(Trail{});
    EXPECT_EQ(std::string(Line(l)->GetTag(), 4), "MPBE");
    EXPECT_NE(Line(l)->state & ACK_MOM_DRAWS, 0u);
}

// A life of 12 covers 2.4 intervals of 5, which is rounded up to 3 spawns, and with 2 lines per
// spawn that makes 6 slots. The texture coordinates are fixed in the first step: u is 0 and 1
// across the ribbon, and v runs from 0 at the head to 1 at the last point.
TEST_F(AcmLineEx, SlotsAndRibbonCoordinatesFollowIntervalLifeAndPointCount)
{
    Trail t;
    t.param.interval = 5;
    t.param.life = 12;
    t.param.perSpawn = 2;
    t.param.pointCount = 8;
    _ackLeaf* l = Load(t);
    Step(l, 1);
    _acmLineEx* m = Line(l);
    ASSERT_FALSE(m->IsOff());
    EXPECT_EQ(m->slotCount, 6u);
    for (unsigned slot = 0; slot < 6; slot++) {
        for (unsigned j = 0; j < 8; j++) {
            // Slots lie one after another, each with 8 points of two vertices, so point j of a
            // slot begins at vertex 2 * (slot * 8 + j).
            const _spkPrimitivePolygon* pair = &m->polygonVertices[2 * (slot * 8 + j)];
            EXPECT_EQ(pair[0].u, 0.0f);
            EXPECT_EQ(pair[1].u, 1.0f);
            EXPECT_FLOAT_EQ(pair[0].v, j / 7.0f);
            EXPECT_FLOAT_EQ(pair[1].v, j / 7.0f);
        }
    }
    // Spawns at frames 1, 6 and 11 fill all six slots: 96 vertices in
    // strips of 16, one strip per line.
    for (int f = 2; f <= 11; f++)
        Step(l, 1);
    EXPECT_EQ(m->LiveLines(), 6u);
    ASSERT_EQ(Prim(l)->strips.size(), 1u);
    EXPECT_EQ(Prim(l)->strips[0].vertices.size(), 96u);
    EXPECT_EQ(Prim(l)->strips[0].stripLength, 16u);
    EXPECT_EQ(Prim(l)->blendMode, 4u);
}

// Draw type 0 writes three floats per point and makes no polygons. After two steps the head is at
// x = 2, followed by 1 and 0; the fourth point still waits at the start, so 0 appears twice.
TEST_F(AcmLineEx, PointModeFillsThePointBufferAndDrawsNothing)
{
    Trail t;
    t.param.drawType = 0;
    t.param.base[1] = 2;
    _ackLeaf* l = Load(t);
    Step(l, 1);
    Step(l, 1);
    _acmLineEx* m = Line(l);
    ASSERT_NE(m->pointBuffer, nullptr);
    EXPECT_EQ(m->polygonVertices, nullptr);
    const float expected[4][3] = {{2, 2, 0}, {1, 2, 0}, {0, 2, 0}, {0, 2, 0}};
    for (int i = 0; i < 4; i++)
        for (int c = 0; c < 3; c++)
            EXPECT_FLOAT_EQ(m->pointBuffer[3 * i + c], expected[i][c]) << i << "," << c;
    EXPECT_TRUE(Prim(l)->strips.empty());
}

// A life of 100 keeps lines from dying, so the live count equals the number spawned.
TEST_F(AcmLineEx, SpawningFollowsTheIntervalAndTheFirstStepSpawnsAtOnce)
{
    struct Case {
        const char* name;
        float interval;
        int perSpawn;
        std::vector<float> steps;
        std::vector<unsigned> live;
        std::vector<float> timer;
    };
    // In the second case the first step of 3 is longer than the interval, but it makes one line
    // and leaves the timer at 0, not 1. The line after it therefore comes two units later, in the
    // third step.
    const Case cases[] = {
        {"first frame spawns, then every fifth", 5, 2, {1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 4}, {0, 1, 2, 3, 4, 0}},
        {"timer resets to 0, not by the interval", 2, 1, {3, 1, 1}, {1, 1, 2}, {0, 1, 0}},
        {"a zero step does not count", 2, 1, {1, 0, 1, 1}, {1, 1, 1, 2}, {0, 0, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trail t;
        t.param.interval = c.interval;
        t.param.perSpawn = c.perSpawn;
        t.param.life = 100;
        _ackLeaf* l = Load(t);
        for (size_t f = 0; f < c.steps.size(); f++) {
            Step(l, c.steps[f]);
            EXPECT_EQ(Line(l)->LiveLines(), c.live[f]) << "frame " << f + 1;
            EXPECT_EQ(Line(l)->spawnTimer, c.timer[f]) << "frame " << f + 1;
        }
        Reset();
    }
}

// A pre-run is rounded up to whole steps, except that a tiny value such as 0.0001 counts as none:
// 0.5 gives one step and 2.5 gives three. Each step spawns a line and ages it at once, so three
// steps leave the ages 1, 2 and 3.
TEST_F(AcmLineEx, PreRunStepsWholeFramesWithoutWritingTheBuffers)
{
    struct Case {
        float preRun;
        std::vector<float> ages;  // newest first
    };
    const Case cases[] = {{0, {}}, {0.0001f, {}}, {0.5f, {1}}, {2.5f, {1, 2, 3}}, {3, {1, 2, 3}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.preRun);
        Trail t;
        t.param.interval = 1;
        t.param.life = 100;
        t.param.preRun = c.preRun;
        _ackLeaf* l = Load(t);
        _acmLineEx* m = Line(l);
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        // Called directly, so that only the pre-run happens and no normal frame adds a step to the
        // ages.
        m->ExecCalling1st(&unit, 1);
        ASSERT_FALSE(m->IsOff());
        EXPECT_EQ(m->started, 1u);
        std::vector<float> ages;
        for (const _acmLineEx::_line* line = m->lines; line; line = line->next)
            ages.push_back(line->age);
        EXPECT_EQ(ages, c.ages);
        // Two vertices for each of the 4 points in every slot. Any line written during the pre-run
        // would have its head at x = 1 or beyond.
        const unsigned vertices = 2 * m->slotCount * 4;
        for (unsigned i = 0; i < vertices; i++)
            ASSERT_EQ(At(m->polygonVertices[i]).x, 0.0f) << "vertex " << i << " written during the pre-run";
        Reset();
    }
}

// One line comes per frame as long as the counter has not passed the end. An end of 30 lets the
// counter values 0 to 30 spawn, which is 31 lines, and an end of 0 still allows the first.
TEST_F(AcmLineEx, EmitEndStopsSpawningOnceTheCounterPassesIt)
{
    struct Case {
        float emitEnd;
        unsigned lines;  // after 40 frames
    };
    for (const Case& c : {Case{-1, 40}, Case{30, 31}, Case{0, 1}}) {
        SCOPED_TRACE(c.emitEnd);
        Trail t;
        t.param.interval = 1;
        t.param.life = 100;
        t.param.pointCount = 2;
        t.param.emitEnd = c.emitEnd;
        _ackLeaf* l = Load(t);
        for (int f = 0; f < 40; f++)
            Step(l, 1);
        _acmLineEx* m = Line(l);
        EXPECT_EQ(m->LiveLines(), c.lines);
        // The oldest line lives on and keeps moving.
        const _acmLineEx::_line* oldest = m->lines;
        // New lines are put in front, so the oldest one is at the end of the list.
        while (oldest->next)
            oldest = oldest->next;
        EXPECT_EQ(oldest->age, 40.0f);
        EXPECT_FLOAT_EQ(oldest->points[0].x, 40.0f);
        Reset();
    }
}

// At age 5 the colour is halfway between the keys: red 0.5 gives 7f and green 0.25 gives 3f. After
// the last key the colour holds, or with looping the age wraps at the total of 10, so 15 reads
// like 5.
TEST_F(AcmLineEx, ColourFollowsTheKeysOverTheLineAge)
{
    struct Case {
        const char* name;
        uint32_t loop;
        float age;
        uint32_t color;
    };
    const Case cases[] = {
        {"start", 0, 0, 0x000000ffu},  {"halfway at 5", 0, 5, 0x7f3f00ffu}, {"second key at 10", 0, 10, 0xff7f00ffu},
        {"holds after", 0, 25, 0xff7f00ffu}, {"loop wraps 15 to 5", 1, 15, 0x7f3f00ffu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trail t;
        t.param.loopKeys = c.loop;
        t.keys = {{0, 0, 0, 0, 1}, {10, 1, 0.5f, 0, 1}};
        _ackLeaf* l = Load(t);
        // The key total is worked out when the module first runs, so one step has to come before
        // the colour is asked for.
        Step(l, 1);
        EXPECT_EQ(Line(l)->keyTotal, 10.0f);
        EXPECT_EQ(Line(l)->_getLineColor(c.age), c.color);
        Reset();
    }
}

// The long interval leaves a single line, whose age is 5 after five steps. All its vertices share
// the colour for that age; there is no gradient along the ribbon.
TEST_F(AcmLineEx, RibbonVerticesCarryTheColourOfTheLineAge)
{
    Trail t;
    t.param.life = 100;
    t.param.interval = 100;
    t.keys = {{0, 0, 0, 0, 1}, {10, 1, 0.5f, 0, 1}};
    _ackLeaf* l = Load(t);
    for (int f = 0; f < 5; f++)
        Step(l, 1);
    ASSERT_EQ(Prim(l)->strips.size(), 1u);
    for (const _spkPrimitivePolygon& v : Prim(l)->strips[0].vertices)
        EXPECT_EQ(v.color, 0x7f3f00ffu);
}

// The head moves by velocity plus acceleration times age, all scaled by 1 plus growth times age,
// where the age already includes the current step. With acceleration 1 it moves by 1, 2 and 3, so
// x goes 2, 4, 7. With growth 1 the scales are 2, 3 and 4, giving 3, 6, 10.
TEST_F(AcmLineEx, ANewLineStartsWhollyAtItsStartPointAndOnlyTheHeadMovesFirst)
{
    struct Case {
        const char* name;
        float velocity, acceleration, growth;
        uint32_t clamp;
        float head[3];  // point 0's x after frames 1 to 3
    };
    const Case cases[] = {
        {"constant velocity", 1, 0, 0, 0, {2, 3, 4}},
        {"acceleration times age", 0, 1, 0, 0, {2, 4, 7}},
        {"growth scales the velocity", 1, 0, 1, 0, {3, 6, 10}},
        {"negative scale reverses", 1, 0, -1, 0, {1, 0, -2}},
        {"clamped scale stops at 0", 1, 0, -1, 1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trail t;
        t.param.base[0] = 1;
        t.param.base[1] = 2;
        t.param.base[2] = 3;
        t.param.interval = 100;
        t.param.life = 100;
        t.param.velocityX[0] = t.param.velocityX[1] = c.velocity;
        t.param.accelerationX[0] = t.param.accelerationX[1] = c.acceleration;
        t.param.velocityGrowth = c.growth;
        t.param.clampScale = c.clamp;
        _ackLeaf* l = Load(t);
        _acmLineEx* m = Line(l);
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        m->ExecCalling1st(&unit, 1);
        ASSERT_EQ(m->_create(), 1);
        // The timer is started so that the first step would spawn at once. Setting it to 0
        // prevents that; otherwise a second line would take the front of the list and be checked
        // in place of this one.
        m->spawnTimer = 0;
        for (int i = 0; i < 4; i++)
            ExpectVector(m->lines->points[i], 1, 2, 3);
        for (int f = 0; f < 3; f++) {
            m->ExecCallingNow(&unit, 1);
            const _acmLineEx::_line* line = m->lines;
            ExpectVector(line->points[0], c.head[f], 2, 3);
            for (int i = 1; i < 4; i++) {
                // Point i holds what the head held i frames earlier, or the start point if the
                // line is not that old. After the second frame the points are head[1], head[0], 1
                // and 1.
                const float x = i <= f ? c.head[f - i] : 1.0f;
                ExpectVector(line->points[i], x, 2, 3);
            }
        }
        Reset();
    }
}

// A line that reaches the end of its life is marked dead but stays in the list until the next step
// that has a length. The zero step must leave that mark, the positions and the timer alone.
TEST_F(AcmLineEx, AZeroStepMovesSpawnsAndPurgesNothing)
{
    Trail t;
    t.param.interval = 1;
    t.param.life = 2;
    _ackLeaf* l = Load(t);
    Step(l, 1);
    Step(l, 1);  // the first line dies here
    _acmLineEx* m = Line(l);
    ASSERT_EQ(m->LiveLines(), 2u);
    std::vector<float> before;
    for (const _acmLineEx::_line* line = m->lines; line; line = line->next)
        before.push_back(line->points[0].x);
    const float timer = m->spawnTimer;
    Step(l, 0);
    std::vector<float> after;
    for (const _acmLineEx::_line* line = m->lines; line; line = line->next)
        after.push_back(line->points[0].x);
    EXPECT_EQ(after, before);
    EXPECT_EQ(m->spawnTimer, timer);
    // The older of the two lines, which has lived its 2 units, is still waiting to be purged.
    EXPECT_EQ(m->lines->next->dead, 1u);
    Step(l, 1);
    EXPECT_EQ(m->LiveLines(), 2u) << "the dead line goes, a new one comes";
}

// Each pair of vertices must lie the full width of 3 apart, with the trail point in its middle,
// and the line between them must be at right angles both to the view and to the direction of
// flight.
TEST_F(AcmLineEx, RibbonVerticesLieHalfTheWidthEitherSideAcrossTheView)
{
    struct Case {
        const char* name;
        SpVector camera;
        float velocity[3];
    };
    const Case cases[] = {
        {"camera on +Z, line along X", SpVector(0, 0, 10), {1, 0, 0}},
        {"camera on +X, line along Y", SpVector(10, 0, 0), {0, 1, 0}},
        {"oblique camera, diagonal line", SpVector(5, 5, 5), {1, 0.5f, -0.25f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Camera(c.camera, SpVector(0, 0, 0));
        Trail t;
        t.param.width = 3;
        t.param.interval = 100;
        t.param.life = 100;
        t.param.velocityX[0] = t.param.velocityX[1] = c.velocity[0];
        t.param.velocityY[0] = t.param.velocityY[1] = c.velocity[1];
        t.param.velocityZ[0] = t.param.velocityZ[1] = c.velocity[2];
        _ackLeaf* l = Load(t);
        // Four steps put the points at 4, 3, 2 and 1 times the velocity, so no two of them
        // coincide and each stretch of the ribbon has a direction.
        for (int f = 0; f < 4; f++)
            Step(l, 1);
        ASSERT_EQ(Prim(l)->strips.size(), 1u);
        const std::vector<_spkPrimitivePolygon>& v = Prim(l)->strips[0].vertices;
        ASSERT_EQ(v.size(), 8u);
        // The camera looks at the origin, so the view direction is its position reversed; this one
        // direction is used for all points of the line.
        SpVector view(-c.camera.x, -c.camera.y, -c.camera.z);
        view.Unit();
        SpVector dir(c.velocity[0], c.velocity[1], c.velocity[2]);
        for (int i = 0; i < 4; i++) {
            const _acmLineEx::_line* line = Line(l)->lines;
            const SpVector a = At(v[2 * i]), b = At(v[2 * i + 1]);
            EXPECT_NEAR(Distance(a, b), 3.0f, 1e-4f) << i;
            const SpVector mid((a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2);
            EXPECT_NEAR(Distance(mid, line->points[i]), 0.0f, 1e-5f) << i;
            const SpVector across(a.x - b.x, a.y - b.y, a.z - b.z);
            EXPECT_NEAR(SpkVectorInnerProduct(&across, &view), 0.0f, 1e-4f) << i;
            EXPECT_NEAR(SpkVectorInnerProduct(&across, &dir), 0.0f, 1e-4f) << i;
        }
        Reset();
    }
}

// The buffer is sized for the number of lines expected at one time, so writing has to stop at the
// slot count and not at the end of the list.
TEST_F(AcmLineEx, LinesBeyondTheSlotsLiveOnButAreNeitherWrittenNorDrawn)
{
    // Interval 5 and life 12 give 3 slots; a large step on a spawning frame
    // ages the oldest line while a fourth is already made.
    Trail t;
    _ackLeaf* l = Load(t);
    _acmLineEx* m = Line(l);
    // Each 4.75 and 0.25 together reach the interval, so lines come in steps 1, 3, 5 and 6. The
    // first line is 10.25 old before the last step and 15.25 after it, past its life of 12, but it
    // is purged only in the step that follows.
    for (float s : {0.25f, 4.75f, 0.25f, 4.75f, 0.25f, 5.0f})
        Step(l, s);
    EXPECT_EQ(m->slotCount, 3u);
    EXPECT_EQ(m->lineCount, 4u);
    ASSERT_EQ(Prim(l)->strips.size(), 1u);
    EXPECT_EQ(Prim(l)->strips[0].vertices.size(), 3u * 8u);
    // A fourth line written into the buffer would go past its end and damage the heap.
    EXPECT_TRUE(HeapSound());
    Step(l, 1);
    EXPECT_EQ(m->LiveLines(), 3u) << "the oldest line died and was purged";
}

// Each case changes one thing in a record that otherwise works. The module must switch itself off
// and hold neither lines nor vertices.
TEST_F(AcmLineEx, DataTheModuleCannotRunOnSwitchesItOff)
{
    struct Case {
        const char* name;
        void (*change)(Trail&);
    };
    const Case cases[] = {
        {"no colour keys", [](Trail& t) { t.keys.clear(); }},
        {"negative key time", [](Trail& t) { t.keys = {{0, 1, 1, 1, 1}, {-1, 1, 1, 1, 1}}; }},
        {"zero interval", [](Trail& t) { t.param.interval = 0; }},
        {"no lines per spawn", [](Trail& t) { t.param.perSpawn = 0; }},
        {"a ribbon of one point", [](Trail& t) { t.param.pointCount = 1; }},
        {"no points", [](Trail& t) { t.param.pointCount = 0; }},
        {"buffers beyond any heap", [](Trail& t) { t.param.perSpawn = 1000000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Trail t;
        c.change(t);
        _ackLeaf* l = Load(t);
        Step(l, 1);
        // A second step shows that the module stays off and does not try to set itself up again.
        Step(l, 1);
        _acmLineEx* m = Line(l);
        EXPECT_TRUE(m->IsOff());
        EXPECT_EQ(m->lines, nullptr);
        EXPECT_EQ(m->polygonVertices, nullptr);
        EXPECT_TRUE(Prim(l)->strips.empty());
        Reset();
    }
}

// The failure comes in the middle of a spawn, when some lines already exist, so those have to be
// freed as well as the shared buffer.
TEST_F(AcmLineEx, RunningOutOfHeapReleasesEverythingAndSwitchesOff)
{
    // The point buffer of 300 lines of 64 points fits the test heap, but the
    // lines' own point histories do not.
    Trail t;
    // Point mode needs one buffer of 300 x 64 x 3 = 57,600 floats, and each of the 300 lines then
    // asks for a history of its own.
    t.param.drawType = 0;
    t.param.pointCount = 64;
    t.param.perSpawn = 300;
    t.param.life = 1;
    t.param.interval = 2;
    _ackLeaf* l = Load(t);
    Step(l, 1);
    _acmLineEx* m = Line(l);
    EXPECT_TRUE(m->IsOff());
    EXPECT_EQ(m->lines, nullptr);
    EXPECT_EQ(m->pointBuffer, nullptr);
}

// With an end of 3 the fourth step still runs and the fifth ends the window. Its memory is then
// freed, but the module does not count as off, since that state is for data it cannot run on.
TEST_F(AcmLineEx, TheWindowsEndFreesEveryLineAndBuffer)
{
    Trail t;
    Module mod = t.Build();
    mod.end = 3;
    _ackLeaf* l = AcmTrailTest::Load({mod});
    for (int f = 0; f < 4; f++)
        Step(l, 1);
    _acmLineEx* m = Line(l);
    EXPECT_EQ(m->LiveLines(), 1u);
    Step(l, 1);
    EXPECT_EQ(m->lines, nullptr);
    EXPECT_EQ(m->polygonVertices, nullptr);
    EXPECT_FALSE(m->IsOff());
}

// The camera looks along -Z from z = 10, so 4 behind it is z = 14. The start point becomes (2, 3,
// 14).
TEST_F(AcmLineEx, CameraRelativeCentreSitsBesideAboveAndBehindTheCamera)
{
    Camera(SpVector(0, 0, 10), SpVector(0, 0, 0));
    Trail t;
    t.param.cameraRelative = 1;
    t.param.base[0] = 2;  // sideways along forward x up, which is +X here
    t.param.base[1] = 3;
    t.param.base[2] = 4;  // behind the camera, away from its target
    t.param.velocityX[0] = t.param.velocityX[1] = 0;
    _ackLeaf* l = Load(t);
    SpMatrix unit;
    SpkMatrixUnit(&unit);
    _acmLineEx* m = Line(l);
    m->ExecCalling1st(&unit, 1);
    // The line is made by hand and not moved, so its first point is the start point itself.
    ASSERT_EQ(m->_create(), 1);
    ExpectVector(m->lines->points[0], 2, 3, 14);
}

// Shape 0 fills a sphere, 1 is its surface, 2 fills a box and 3 is the box's surface. The box
// sizes are full edge lengths, so 2, 4 and 6 allow 1, 2 and 3 to either side of the centre.
TEST_F(AcmLineEx, StartShapesPlaceLinesOnOrInsideTheirShape)
{
    struct Case {
        uint32_t shape;
        bool (*inside)(const SpVector&);
    };
    const Case cases[] = {
        {0, [](const SpVector& p) { return Distance(p, SpVector(0, 0, 0)) <= 2.0001f; }},
        {1, [](const SpVector& p) { return std::fabs(Distance(p, SpVector(0, 0, 0)) - 2.0f) < 1e-4f; }},
        {2, [](const SpVector& p) { return std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3; }},
        {3,
         [](const SpVector& p) {
             const bool in = std::fabs(p.x) <= 1 && std::fabs(p.y) <= 2 && std::fabs(p.z) <= 3;
             // A start point on a face has that coordinate at exactly half the edge length, so
             // this compares without a tolerance.
             return in && (std::fabs(p.x) == 1 || std::fabs(p.y) == 2 || std::fabs(p.z) == 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Trail t;
        t.param.shape = c.shape;
        t.param.radius = 2;
        t.param.boxSize[0] = 2;
        t.param.boxSize[1] = 4;
        t.param.boxSize[2] = 6;
        _ackLeaf* l = Load(t);
        _acmLineEx* m = Line(l);
        SpMatrix unit;
        SpkMatrixUnit(&unit);
        m->ExecCalling1st(&unit, 1);
        // The places are random, so many lines are made and each has to fit its shape; the newest
        // is at the front.
        for (int i = 0; i < 30; i++) {
            ASSERT_EQ(m->_create(), 1);
            EXPECT_TRUE(c.inside(m->lines->points[0]))
                << m->lines->points[0].x << " " << m->lines->points[0].y << " " << m->lines->points[0].z;
        }
        Reset();
    }
}

// Start points lie at distance 2 from the centre and the speed is 3, so the velocity is the start
// point times 3 / 2.
TEST_F(AcmLineEx, RadialVelocityPointsAwayFromTheCentre)
{
    Trail t;
    t.param.shape = 1;
    t.param.radius = 2;
    t.param.velocityMode = 1;
    t.param.speed[0] = t.param.speed[1] = 3;
    _ackLeaf* l = Load(t);
    _acmLineEx* m = Line(l);
    SpMatrix unit;
    SpkMatrixUnit(&unit);
    m->ExecCalling1st(&unit, 1);
    for (int i = 0; i < 10; i++) {
        ASSERT_EQ(m->_create(), 1);
        const _acmLineEx::_line* line = m->lines;
        const SpVector& p = line->points[0];
        const SpVector& v = line->velocity;
        EXPECT_NEAR(v.x, p.x * 1.5f, 1e-4f);
        EXPECT_NEAR(v.y, p.y * 1.5f, 1e-4f);
        EXPECT_NEAR(v.z, p.z * 1.5f, 1e-4f);
    }
}

// Turning the first vector by the quaternion must give the second. The rotation is written out
// with t = 2 (u x a) and the result a + w t + u x t, which holds only if the quaternion has length
// 1.
TEST_F(AcmLineEx, CreateQuaternionTurnsOneUnitVectorIntoAnother)
{
    struct Case {
        SpVector a, b;
    };
    const Case cases[] = {
        {SpVector(1, 0, 0), SpVector(0, 1, 0)},
        {SpVector(0, 0, 1), SpVector(0.6f, 0, 0.8f)},
        {SpVector(0, 1, 0), SpVector(0, 0, -1)},
    };
    for (const Case& c : cases) {
        SpQuaternion q;
        _acmLineEx::_createQuaternion(&q, &c.a, &c.b);
        // q a q*: rotate a by the quaternion.
        const SpVector u(q.x, q.y, q.z);
        SpVector t;
        SpkVectorOuterProduct(&t, &u, &c.a);
        t = t * 2.0f;
        SpVector ut;
        SpkVectorOuterProduct(&ut, &u, &t);
        const SpVector r(c.a.x + t.x * q.w + ut.x, c.a.y + t.y * q.w + ut.y, c.a.z + t.z * q.w + ut.z);
        EXPECT_NEAR(Distance(r, c.b), 0.0f, 2e-3f);
    }
    // Equal vectors have a zero cross product and so no axis to turn about; the result must be
    // exactly the identity.
    SpQuaternion same;
    const SpVector x(1, 0, 0);
    _acmLineEx::_createQuaternion(&same, &x, &x);
    EXPECT_EQ(same.w, 1.0f);
    EXPECT_EQ(same.x, 0.0f);
}

}  // namespace
