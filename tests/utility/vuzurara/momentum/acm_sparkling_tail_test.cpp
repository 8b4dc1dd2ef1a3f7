/*
 * Checks module 105, which leaves a trail of particles behind a moving leaf. Each test starts from
 * a Tail, a plain record plus its two key lists, changes a few fields, loads it as the leaf's
 * single module and steps frame by frame, sometimes with a new leaf position. Results are read
 * from the module's counters and live list, or from the sprites of the last frame. The live list
 * runs from newest to oldest, which many checks rely on. Reset parts one case from the next.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>

#include "tests/utility/vuzurara/momentum/acm_trail_fixture.h"
#include "utility/vuzurara/momentum/acm_sparkling_tail.h"

namespace {

using namespace acmtr;

// A straight-path tail emitting one still, never-dying, 1 x 1 white
// particle a frame from a pool of 32.
_acmSparklingTailParam TailParam()
{
    // Zeroing first leaves every field not named here at 0: straight path, no delay, no stop rule,
    // no speed, and scale keys, cell animation and loops off. Ranges are pairs, and equal ends
    // make their random draw a fixed value.
    _acmSparklingTailParam p;
    std::memset(&p, 0, sizeof(p));
    p.fewest = p.most = 1;
    p.width = {1, 1};
    p.height = {1, 1};
    p.blendMode = 4;
    p.poolSize = 32;
    p.deathRule = 3;
    p.cellTime = 1;
    p.recordWord = 0x55;
    return p;
}

// The keys are kept outside the parameters because the record refers to them as lists; Build joins
// the two. The scale list may stay empty while scaleKeysOn is 0, but the colour list needs a key
// or the module switches off.
struct Tail {
    _acmSparklingTailParam param = TailParam();
    Keys scaleKeys;
    Keys colorKeys = {{0, 1, 1, 1, 1}};
    Module Build() const
    {
        // The offsets name the record words that must refer to each list, so they follow the
        // struct if its layout changes.
        return BuildRecord(_acmSparklingTail::GetId(), param,
                           {{offsetof(_acmSparklingTailParam, scaleKeys), scaleKeys},
                            {offsetof(_acmSparklingTailParam, colorKeys), colorKeys}});
    }
};

class AcmSparklingTail : public AcmTrailTest {
protected:
    // Hides the base Load that takes a list of modules. A test that must change the Module itself,
    // such as its end frame, calls the base version by its full name.
    _ackLeaf* Load(const Tail& t) { return AcmTrailTest::Load({t.Build()}); }
    // Valid because the tail is module 0 in every leaf loaded here.
    static _acmSparklingTail* Sparkle(_ackLeaf* l) { return static_cast<_acmSparklingTail*>(l->ModuleAt(0)); }
    // Sprites drawn in the last frame.
    static const std::vector<_spkPrimitiveParticle>& Drawn(_ackLeaf* l) { return Prim(l)->sprites; }
};

// Sorted, so front() is the leftmost sprite whatever the draw order.
std::vector<float> Xs(const std::vector<_spkPrimitiveParticle>& sprites)
{
    std::vector<float> xs;
    for (const _spkPrimitiveParticle& s : sprites)
        xs.push_back(s.x);
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST_F(AcmSparklingTail, TheTrailFamilyRegistersTheSparklingTailAsModule105)
{
    // The family has two entries and this module is the second, so the index below depends on
    // their order.
    const AcmModuleFamily f = AcmTrailModules();
    ASSERT_EQ(f.count, 2u);
    EXPECT_EQ(f.entries[1].id(), 105u);
    _ackLeaf* l = Load(Tail{});
    EXPECT_EQ(std::string(Sparkle(l)->GetTag(), 4), "MPBT");
    EXPECT_NE(Sparkle(l)->state & ACK_MOM_DRAWS, 0u);
    Step(l, 1);
    ASSERT_EQ(Drawn(l).size(), 1u);
    EXPECT_EQ(Drawn(l)[0].word, 0x55u);
    EXPECT_EQ(Prim(l)->blendMode, 4u);
    EXPECT_NE(Prim(l)->primitiveFlags & SPK_PRIM_NO_WORLD_MATRIX, 0u);
}

TEST_F(AcmSparklingTail, EmissionCountsFollowStepsPoolAndStopRules)
{
    struct Case {
        const char* name;
        void (*change)(_acmSparklingTailParam&);
        std::vector<float> steps;
        std::vector<int> created;  // after each frame
    };
    // A first emitting frame makes one particle whatever the count, so 4 a frame gives 1, 5, 9.
    // The pool of 8 has room for 2 after 6. Stop rule 1 is tested between frames: 9 is short of
    // the limit, so a whole further batch is made and the total overshoots to 13. The time limit
    // 2.5 lets frames 1 and 2 emit. The delay of 2 skips only the first frame.
    const Case cases[] = {
        {"two zero steps: one particle, then nothing", [](_acmSparklingTailParam&) {}, {0, 0, 1}, {1, 1, 2}},
        {"the first emitting frame makes exactly one",
         [](_acmSparklingTailParam& p) { p.fewest = p.most = 4; }, {1, 1, 1}, {1, 5, 9}},
        {"a pool of 8 at 5 a frame fills and stops",
         [](_acmSparklingTailParam& p) {
             p.fewest = p.most = 5;
             p.poolSize = 8;
         },
         {1, 1, 1, 1, 1}, {1, 6, 8, 8, 8}},
        {"stop rule 1 at 10.7 stops after the frame reaching 10",
         [](_acmSparklingTailParam& p) {
             p.fewest = p.most = 4;
             p.stopRule = 1;
             p.stopValue = 10.7f;
         },
         {1, 1, 1, 1, 1}, {1, 5, 9, 13, 13}},
        {"stop rule 2 after a time",
         [](_acmSparklingTailParam& p) {
             p.stopRule = 2;
             p.stopValue = 2.5f;
         },
         {1, 1, 1, 1}, {1, 2, 2, 2}},
        {"start delay",
         [](_acmSparklingTailParam& p) { p.startDelay = 2; }, {1, 1, 1}, {0, 1, 2}},
        {"counts drawn between fewest and most",
         [](_acmSparklingTailParam& p) {
             p.fewest = 2;
             p.most = 3;
         },
         {1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tail t;
        c.change(t.param);
        _ackLeaf* l = Load(t);
        for (size_t f = 0; f < c.steps.size(); f++) {
            Step(l, c.steps[f]);
            // createdCount is a running total that deaths do not lower. The drawn count can be
            // derived from it here because these particles do not die.
            EXPECT_EQ(Sparkle(l)->createdCount, c.created[f]) << "frame " << f + 1;
            EXPECT_EQ(int(Drawn(l).size()), std::min(c.created[f], t.param.poolSize)) << "frame " << f + 1;
        }
        Reset();
    }
}

TEST_F(AcmSparklingTail, PerFrameCountsStayWithinFewestAndMost)
{
    Tail t;
    t.param.fewest = 2;
    t.param.most = 4;
    // At most 1 + 30 x 4 = 121 particles are made, so the pool never cuts a frame's count short.
    t.param.poolSize = 200;
    _ackLeaf* l = Load(t);
    // The first emitting frame makes a single particle, below the minimum of 2, so it is stepped
    // past before counting.
    Step(l, 1);
    std::vector<int> seen(6, 0);
    for (int f = 0; f < 30; f++) {
        const int before = Sparkle(l)->createdCount;
        Step(l, 1);
        const int n = Sparkle(l)->createdCount - before;
        // These bounds must be asserted before n is used as an index into seen. The product after
        // the loop is zero if any of the three counts never came up.
        ASSERT_GE(n, 2);
        ASSERT_LE(n, 4);
        seen[n]++;
    }
    EXPECT_GT(seen[2] * seen[3] * seen[4], 0) << "every count in the range occurs";
}

TEST_F(AcmSparklingTail, ADeadParticleFreesItsPlaceForTheNextEmission)
{
    Tail t;
    t.param.fewest = t.param.most = 5;
    t.param.poolSize = 8;
    t.param.deathRule = 0;
    t.param.deathValue = 3.5f;
    _ackLeaf* l = Load(t);
    // The first particle dies in frame 4's draw and is culled in frame 5
    // after its emission, so frame 6 emits into its place.
    const int created[] = {1, 6, 8, 8, 8, 9};
    // Sprites vanish before their places are freed. Frame 4 hides the first particle, leaving 7 of
    // 8; frame 5 hides the five made in frame 2, leaving 2; frame 6 hides the two of frame 3 and
    // shows the new one.
    const size_t drawn[] = {1, 6, 8, 7, 2, 1};
    for (int f = 0; f < 6; f++) {
        Step(l, 1);
        EXPECT_EQ(Sparkle(l)->createdCount, created[f]) << "frame " << f + 1;
        EXPECT_EQ(Drawn(l).size(), drawn[f]) << "frame " << f + 1;
    }
}

TEST_F(AcmSparklingTail, ParticlesSpreadAlongTheStretchTheLeafCovered)
{
    struct Case {
        const char* name;
        uint32_t pathMode;
        int frames;  // the leaf moves 4 units along X per frame
        std::vector<float> xs;  // of the last frame's emission
    };
    // Four particles share a stretch of 4 units, so they sit 1 apart. The new position is included
    // and the previous one is not, as that point belongs to the frame before: moving from 0 to 4
    // gives 1, 2, 3, 4. A curved path through positions on a line gives the same spacing in the
    // Bezier case.
    const Case cases[] = {
        {"straight from the new position toward the previous", 0, 2, {1, 2, 3, 4}},
        {"Bezier before three positions are known runs straight", 1, 2, {1, 2, 3, 4}},
        {"Bezier over three positions", 1, 3, {5, 6, 7, 8}},
        {"spline before five positions are known runs straight", 2, 4, {9, 10, 11, 12}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tail t;
        t.param.pathMode = c.pathMode;
        t.param.fewest = t.param.most = 4;
        _ackLeaf* l = Load(t);
        for (int f = 0; f < c.frames; f++) {
            const SpVector at(4.0f * f, 0, 0);
            Step(l, 1, &at);
        }
        std::vector<float> emitted;
        // New particles go to the head of the live list, so its first four nodes are the last
        // frame's emission.
        int k = 0;
        for (const _stParticle* p = Sparkle(l)->liveList; p && k < 4; p = p->next, k++)
            emitted.push_back(p->position.x);
        std::sort(emitted.begin(), emitted.end());
        ASSERT_EQ(emitted.size(), c.xs.size());
        for (size_t i = 0; i < c.xs.size(); i++)
            EXPECT_NEAR(emitted[i], c.xs[i], 1e-4f) << i;
        // Particles stay where they were made: the first one still sits at 0.
        EXPECT_EQ(Xs(Drawn(l)).front(), 0.0f);
        Reset();
    }
}

TEST_F(AcmSparklingTail, SplinePathStartsAtTheNewPositionAndRunsTowardThePrevious)
{
    Tail t;
    t.param.pathMode = 2;
    t.param.fewest = t.param.most = 4;
    _ackLeaf* l = Load(t);
    // Five frames supply the five positions the spline needs, 0 to 16; with fewer, the path falls
    // back to a straight line.
    for (int f = 0; f < 5; f++) {
        const SpVector at(4.0f * f, 0, 0);
        Step(l, 1, &at);
    }
    std::vector<float> xs;
    int k = 0;
    for (const _stParticle* p = Sparkle(l)->liveList; p && k < 4; p = p->next, k++) {
        xs.push_back(p->position.x);
        EXPECT_NEAR(p->position.y, 0.0f, 1e-4f);
    }
    // Newest first: the last made is the farthest along the curve.
    ASSERT_EQ(xs.size(), 4u);
    // The first particle made sits exactly on the new position. For the others, only their order
    // and place between 12 and 16 are checked, since a spline need not space them evenly.
    EXPECT_NEAR(xs[3], 16.0f, 1e-4f);
    for (int i = 0; i < 3; i++) {
        EXPECT_LT(xs[i], xs[i + 1]);
        EXPECT_GT(xs[i], 12.0f);
    }
}

TEST_F(AcmSparklingTail, ColourFollowsTheKeysOverTheParticleClock)
{
    struct Case {
        uint32_t loop;
        int clock;
        uint32_t color;
    };
    // Colours are packed as RGBA. Black fades to red over clock 0 to 10 and red to green over 10
    // to 20, so clock 5 is half red (127.5 cut to 0x7f) and clock 12 is 0.8 red with 0.2 green.
    // The first key's 2 units close the cycle at 22. With the loop on, 27 - 22 = 5 gives half red
    // again.
    const Case cases[] = {
        {0, 5, 0x7f0000ffu}, {0, 12, 0xcc3300ffu}, {0, 20, 0x00ff00ffu},
        {0, 22, 0x00ff00ffu}, {0, 30, 0x00ff00ffu}, {1, 27, 0x7f0000ffu},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        Tail t;
        // A pool of one holds a single particle made in frame 1, so its clock equals the number of
        // steps taken.
        t.param.poolSize = 1;
        t.param.colorLoop = c.loop;
        t.colorKeys = {{2, 0, 0, 0, 1}, {10, 1, 0, 0, 1}, {10, 0, 1, 0, 1}};
        _ackLeaf* l = Load(t);
        for (int f = 0; f < c.clock; f++)
            Step(l, 1);
        EXPECT_EQ(Sparkle(l)->colorLength, 22.0f);
        ASSERT_EQ(Drawn(l).size(), 1u);
        EXPECT_EQ(Drawn(l)[0].color, c.color);
        Reset();
    }
}

TEST_F(AcmSparklingTail, CellsRunAcrossTheSheetEndFromFirstToLast)
{
    struct Case {
        uint32_t order;
        uint32_t loop;
        int first, last;
        std::vector<int> cells;  // distinct cells in the order shown
    };
    // A sheet of 4 x 2 has cells 0 to 7. Order 0 counts up and passes from 7 to 0; order 1 counts
    // down and passes from 0 to 7. With the loop on, the run starts over at the first cell after
    // the last.
    const Case cases[] = {
        {0, 0, 6, 1, {6, 7, 0, 1}},
        {0, 1, 6, 1, {6, 7, 0, 1, 6, 7}},
        {0, 0, 2, 4, {2, 3, 4}},
        {1, 0, 1, 6, {1, 0, 7, 6}},
        {1, 1, 4, 2, {4, 3, 2, 4, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "order " << c.order << " loop " << c.loop << " " << c.first << "-"
                                        << c.last);
        Tail t;
        t.param.poolSize = 1;
        t.param.patternAnim = 1;
        t.param.columns = 4;
        t.param.rows = 2;
        t.param.firstCell = c.first;
        t.param.lastCell = c.last;
        t.param.patternOrder = c.order;
        t.param.patternLoop = c.loop;
        t.param.cellTime = 2;
        _ackLeaf* l = Load(t);
        std::vector<int> cells;
        // Each cell lasts two frames, and four more are run as slack. Repeats are folded into one
        // entry, and the list is cut to the expected length because a loop runs on.
        for (int f = 0; f < 2 * int(c.cells.size()) + 4; f++) {
            Step(l, 1);
            ASSERT_EQ(Drawn(l).size(), 1u);
            const _spkPrimitiveParticle& s = Drawn(l)[0];
            // Turns the texture corner back into a cell number; adding 0.5 rounds to the nearest.
            // For cell 6, u0 = 0.5 gives column 2 and v0 = 0.5 gives row 1: 2 + 4 x 1 = 6.
            const int cell = int(s.u0 * 4 + 0.5f) + 4 * int(s.v0 * 2 + 0.5f);
            EXPECT_FLOAT_EQ(s.u1 - s.u0, 0.25f);
            EXPECT_FLOAT_EQ(s.v1 - s.v0, 0.5f);
            if (cells.empty() || cells.back() != cell)
                cells.push_back(cell);
        }
        cells.resize(std::min(cells.size(), c.cells.size()));
        EXPECT_EQ(cells, c.cells);
        Reset();
    }
}

TEST_F(AcmSparklingTail, OrientationTurnsParticlesAlongTheirScreenMotion)
{
    struct Case {
        const char* name;
        int32_t orientation;
        float vx, vy;
        int32_t rotation;
        int32_t tolerance;
    };
    // Sprite rotation has 65536 units to a turn, with 0 pointing up and 16384 to the right. The
    // record's birth rotation is in degrees, so 90 becomes 16384. The up and down cases expect
    // other values, which shows that the motion replaced it; the last case moves down yet keeps
    // it.
    const Case cases[] = {
        {"piecewise, straight up", 2, 0, 1, 0, 0},
        {"piecewise, straight down", 2, 0, -1, 32768, 0},
        {"exact, straight up", 1, 0, 1, 0, 1},
        {"exact, straight down", 1, 0, -1, 32768, 1},
        {"exact, to the right", 1, 1, 0, 16384, 1},
        {"off keeps the birth rotation", 0, 0, -1, 16384, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tail t;
        t.param.orientation = c.orientation;
        t.param.rotation = {90, 90};
        t.param.velocityX = {c.vx, c.vx};
        t.param.velocityY = {c.vy, c.vy};
        _ackLeaf* l = Load(t);
        Step(l, 1);
        ASSERT_EQ(Drawn(l).size(), 1u);
        EXPECT_NEAR(Drawn(l)[0].rotation, c.rotation, c.tolerance);
        Reset();
    }
}

TEST_F(AcmSparklingTail, MotionScaleAndSizeFollowTheRecord)
{
    Tail t;
    t.param.width = {2, 2};
    t.param.height = {3, 3};
    t.param.velocityMode = 1;
    t.param.speed = {2, 2};
    t.param.scaleKeysOn = 1;
    // Over 4 units the scale goes from 1 to 3 in width and from 1 to 2 in height. At clock 2 it is
    // half way: 2 and 1.5, so the sprite measures 4 by 4.5.
    t.scaleKeys = {{0, 1, 1, 0, 0, 0, 0, 0}, {4, 3, 2, 0, 0, 0, 0, 0}};
    _ackLeaf* l = Load(t);
    Step(l, 1);
    Step(l, 1);
    ASSERT_EQ(Drawn(l).size(), 2u);
    // The older particle: two steps at speed 2 from the origin, scale clock 2.
    const _spkPrimitiveParticle& s = Drawn(l)[1];
    // The distance is compared rather than a point, so the check holds whatever direction the
    // particle took.
    EXPECT_NEAR(std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z), 4.0f, 1e-4f);
    EXPECT_FLOAT_EQ(s.width, 2.0f * 2.0f);
    EXPECT_FLOAT_EQ(s.height, 3.0f * 1.5f);
}

// The remembered leaf positions must move along with the particles. If they stayed behind, the
// next emission would stretch from the old place to the new one. Kind 1 must change nothing.
TEST_F(AcmSparklingTail, ControlKindZeroShiftsTheWholeTrail)
{
    for (int kind : {0, 1}) {
        SCOPED_TRACE(kind);
        Tail t;
        _ackLeaf* l = Load(t);
        const SpVector a(1, 2, 3), b(5, 2, 3);
        Step(l, 1, &a);
        Step(l, 1, &b);
        _acmSparklingTail* m = Sparkle(l);
        std::vector<SpVector> before;
        for (const _stParticle* p = m->liveList; p; p = p->next)
            before.push_back(p->position);
        const SpVector p0 = m->positions[0], p1 = m->positions[1];
        const SpVector shift(1, 0, 0);
        // The callback takes an int, so the vector's address is passed as one and the vector must
        // live until the call returns.
        m->ControlCallback(kind, int(reinterpret_cast<uintptr_t>(&shift)));
        const float dx = kind == 0 ? 1.0f : 0.0f;
        EXPECT_EQ(m->positions[0].x, p0.x + dx);
        EXPECT_EQ(m->positions[1].x, p1.x + dx);
        EXPECT_EQ(m->positions[1].y, p1.y);
        size_t i = 0;
        for (const _stParticle* p = m->liveList; p; p = p->next, i++) {
            EXPECT_EQ(p->position.x, before[i].x + dx);
            EXPECT_EQ(p->position.z, before[i].z);
        }
        // Guards the loop above, which would pass without comparing anything if the list were
        // empty.
        EXPECT_EQ(i, 2u);
        Reset();
    }
}

TEST_F(AcmSparklingTail, DataTheModuleCannotRunOnSwitchesItOff)
{
    struct Case {
        const char* name;
        // Takes the whole Tail, not just the parameters, because some cases break the key lists.
        void (*change)(Tail&);
    };
    const Case cases[] = {
        {"unknown path mode", [](Tail& t) { t.param.pathMode = 3; }},
        {"scale keys on with one key",
         [](Tail& t) {
             t.param.scaleKeysOn = 1;
             t.scaleKeys = {{1, 1, 1, 0, 0, 0, 0, 0}};
         }},
        {"negative colour duration", [](Tail& t) { t.colorKeys = {{0, 1, 1, 1, 1}, {-2, 1, 1, 1, 1}}; }},
        {"no colour keys", [](Tail& t) { t.colorKeys.clear(); }},
        {"first cell outside the sheet",
         [](Tail& t) {
             t.param.patternAnim = 1;
             t.param.columns = 2;
             t.param.firstCell = 4;
         }},
        {"texture index beyond the list", [](Tail& t) { t.param.textureIndex = 1; }},
        {"no pool", [](Tail& t) { t.param.poolSize = 0; }},
        {"a pool beyond the heap", [](Tail& t) { t.param.poolSize = 100000; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tail t;
        c.change(t);
        _ackLeaf* l = Load(t);
        // Two frames are run so that both a refusal at set-up and one while running count. Nothing
        // may be drawn in the last of them.
        Step(l, 1);
        Step(l, 1);
        EXPECT_TRUE(Sparkle(l)->IsOff());
        EXPECT_TRUE(Drawn(l).empty());
        Reset();
    }
}

TEST_F(AcmSparklingTail, TheWindowsEndFreesEverything)
{
    Tail t;
    // Selects the spline path, so that there is a pointSpline to free as well as the positions and
    // the particles.
    t.param.pathMode = 2;
    Module mod = t.Build();
    mod.end = 2;
    _ackLeaf* l = AcmTrailTest::Load({mod});
    // The end of 2 is inclusive, so these three frames all emit and the fourth does the freeing.
    for (int f = 0; f < 3; f++)
        Step(l, 1);
    _acmSparklingTail* m = Sparkle(l);
    EXPECT_EQ(m->LiveCount(), 3u);
    Step(l, 1);
    EXPECT_EQ(m->liveList, nullptr);
    EXPECT_EQ(m->positions, nullptr);
    EXPECT_EQ(m->pointSpline, nullptr);
    // Running past the window is a different state from off, which marks data the module cannot
    // run on.
    EXPECT_FALSE(m->IsOff());
}

}  // namespace
