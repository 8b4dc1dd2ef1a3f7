// Mini game 18, the flying course: the course build from the area and set
// tables, the figures frame by frame on the simulated pedal against values
// integrated here, the terrain test on the compiled shapes, collection and
// hazards, the camera and the lights, the end phases and the clear phase,
// with sounds, effects and lights on the recording double.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/game_mgr.h"
#include "game/pedalgames/flying06/pedal_game06.h"
#include "graphics/hy_objmanager.h"
#include "tests/game/pedalgame18_bank.h"
#include "tests/game/pedalgame_fixture.h"

namespace {

using pgtest::PedalGameTest;
using namespace pedal06;

// Width of one course area. Area a lies a * kW to the right of its table coordinates, so area 2
// starts from 2 * kW.
constexpr float kW = PEDALGAME06_AREA_WIDTH;

// Two ways to a game: playing() enters it through the game manager and moves it with tick(), while
// made() builds one beside the manager, whose methods the tests call themselves. Both end by
// emptying the record, so later counts start from zero.
class PedalGame18Test : public PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone, so it has to be
        // asked for here before the hooks go in.
        if (HasFatalFailure())
            return;
        PedalGame06_InstallHooks();
    }
    void TearDown() override
    {
        // The game from made() belongs to the fixture, not to the game manager. It goes first,
        // while what the base class set up still stands.
        delete made_;
        made_ = nullptr;
        PedalGameTest::TearDown();
    }

    // Null when the manager holds no game or one of another class, so the callers check the result
    // before use.
    CPedalGame06* g18() const { return dynamic_cast<CPedalGame06*>(mg()); }

    void writeBank(int objects = pg18bank::kObjects, bool motions = true)
    {
        const std::vector<uint8_t> bytes = pg18bank::bank129(objects, motions);
        // The file must carry the name from the bank type table. writeBank therefore has to run
        // before toPlay enters the game.
        dir_.write(std::string(DataBankTypeTable[PEDALGAME06_BANK].name) + ".bnk", bytes.data(), bytes.size());
    }

    // The game entered through the game manager with bank 129 written, run
    // into its play phase and on until every playing figure steers.
    CPedalGame06* playing(bool p0 = true, bool p1 = false)
    {
        writeBank();
        toPlay(PEDALGAME06_GAME_NO, p0, p1);
        // The assertions inside toPlay return from toPlay alone. Without this check the code below
        // would go on with a game that never reached play.
        if (HasFatalFailure())
            return nullptr;
        CPedalGame06* g = g18();
        // A side without a figure doesn't hold up the wait; a figure still flying in does, since
        // its steer flag is 0.
        auto steering = [g] {
            for (int p = 0; p < 2; p++)
                if (g->Figure(p) && !g->Figure(p)->steer)
                    return false;
            return true;
        };
        // The bound keeps a figure that never steers from hanging the run. The expectation after
        // the loop then reports it.
        for (int i = 0; i < 300 && !steering(); i++)
            tick();
        EXPECT_TRUE(steering());
        clearRec();
        return g;
    }

    // A game made beside the game manager, Init run and set into its play
    // phase with the whole time left.
    CPedalGame06* made(int mode, int level = 0)
    {
        // Both sides in play under a game manager: the gauges start empty
        // and the lives are counted.
        if (!gm())
            startPlay(true, true);
        EXPECT_NE(gm(), nullptr);
        // The previous game is freed on each call, so a test that loops over cases must not use a
        // game or figure pointer from an earlier round.
        delete made_;
        made_ = dynamic_cast<CPedalGame06*>(MiniGame_New(root, PEDALGAME06_GAME_NO, static_cast<signed char>(mode),
                                                         static_cast<signed char>(level)));
        EXPECT_NE(made_, nullptr);
        if (!made_)
            return nullptr;
        made_->Init();
        // Phase and next phase are set together, so no change of phase is left pending and the
        // first Update already runs as play.
        made_->phase = made_->nextPhase = MG_LOOP;
        made_->timeLeft = 1200.0f;
        clearRec();
        return made_;
    }

    // Empties the logs of past events but leaves rec.live alone: effects started earlier still
    // count as alive, and a later kill of them can still be seen.
    void clearRec()
    {
        rec.se.clear();
        rec.created.clear();
        rec.kills.clear();
        rec.scales.clear();
        rec.lights.clear();
    }

    // Replaces the course with the given objects (course order).
    static void course(CPedalGame06* g, const std::vector<CFlyobj>& objects)
    {
        // The slots own their objects. All are freed and nulled first, so a shorter new course
        // leaves no old object behind its end.
        for (CFlyobj*& o : g->flyObjects) {
            delete o;
            o = nullptr;
        }
        // Constructing a CFlyobj raises the count, and the caller's list has already built some.
        // The reset stands after that and before the loop, so the new objects take slots 0, 1, 2
        // and so on.
        CFlyobj::count = 0;
        int j = 0;
        for (const CFlyobj& src : objects) {
            // Position and type are all that is taken over from the source; its other fields are
            // not copied.
            CFlyobj* o = new CFlyobj(src.x, src.y, src.type);
            // The running number moves on for objects with an effect, not for small ones. Small,
            // hazard, small, big gives 0, 16004, 0, 16005; the fourteenth object with an effect
            // gets 16004 again.
            o->effectId = src.type == CFlyobj::SMALL ? 0 : FLY_FX_OBJECT_FIRST + j++ % 13;
            g->flyObjects[CFlyobj::count - 1] = o;
        }
    }

    // Figure p steering at (x, y) with no speed, safe time over.
    static Cplayer* steerAt(CPedalGame06* g, int p, float x, float y)
    {
        // Returns null if side p has no figure in this mode. Callers that use the result pick a
        // mode with that side in it.
        Cplayer* f = g->Figure(p);
        if (!f)
            return nullptr;
        f->x = x;
        f->y = y;
        // The back offset is added to x in places, so it's zeroed to make x the figure's true
        // course position.
        f->backX = 0.0f;
        f->speedY = 0.0f;
        f->steer = 1;
        // With safe time left the figure would pass through items and hazards, and the touch tests
        // would see nothing.
        f->safeTime = 0;
        f->state = Cplayer::ST_FLY;
        return f;
    }

    // Frame rate scale, read anew on each call. Expected values multiply speeds by it so that they
    // hold at whatever scale the simulation runs.
    static float s() { return FrameRateMgr_GetScale(); }

    CPedalGame06* made_ = nullptr;
};

// ---------------------------------------------------------------------------
// The course.

TEST_F(PedalGame18Test, TheCourseIsLaidFromTheAreaAndSetOrders)
{
    struct Case {
        int mode, level;
        int objects;
        float rate;
        std::vector<int> sets;
    };
    // Mode 0 has figure one alone, mode 1 figure two alone, mode 2 both. The rate fixes the steps
    // to the half gauge: 0.5 at 1/100 takes 50, at 1/70 it takes 35. The two rows of mode 2 differ
    // in level, which changes the rate but not the course.
    const Case cases[] = {
        {0, 0, 155, 1.0f / 100, {32, 33, 0, 1, 2, 6, 3, 4, 5, 7}},
        {1, 15, 155, 1.0f / 300, {32, 33, 0, 1, 2, 6, 3, 4, 5, 7}},
        {2, 5, 225, 1.0f / 100, {30, 31, 15, 16, 17, 21, 18, 19, 20, 22}},
        {2, 0, 225, 1.0f / 70, {30, 31, 15, 16, 17, 21, 18, 19, 20, 22}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << c.mode << " level " << c.level);
        CPedalGame06* g = made(c.mode, c.level);
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->Rate(), c.rate);
        EXPECT_EQ(g->gaugeSteps, int(std::ceil(0.5f / c.rate)));
        EXPECT_EQ(CFlyobj::count, c.objects);
        EXPECT_EQ(total_obj, c.objects);
        EXPECT_EQ(int(g->player1Plays), int(c.mode != 1));
        EXPECT_EQ(int(g->player2Plays), int(c.mode != 0));
        EXPECT_EQ(g->player1 != nullptr, c.mode != 1);
        EXPECT_EQ(g->player2 != nullptr, c.mode != 0);
        if (g->player2) {
            // Side two starts 15 units further right when it shares the course with side one.
            EXPECT_EQ(g->player2->x, c.mode == 2 ? -405.0f : -420.0f);
        }
        EXPECT_EQ(g->scrollX, -400.0f);
        // Course order: each area's set in the set's own order.
        int i = 0;
        for (int a = 0; a < 10; a++) {
            const int k = c.sets[size_t(a)];
            EXPECT_EQ(obj_order[a], k);
            // j restarts with each set while i runs on over the whole course. Set 32 has 18
            // objects, so the first object of area 1 is course index 18, at its table x plus one
            // area width.
            for (int j = 0; j < Objset_num[k]; j++, i++) {
                ASSERT_NE(g->flyObjects[i], nullptr);
                EXPECT_FLOAT_EQ(g->flyObjects[i]->x, Objset_x_start[k][j] + float(a) * kW) << i;
                EXPECT_EQ(g->flyObjects[i]->y, Objset_y_start[k][j]) << i;
                EXPECT_EQ(g->flyObjects[i]->type, Objset_type_start[k][j]) << i;
                EXPECT_EQ(g->flyObjects[i]->active, 1);
                EXPECT_EQ(g->flyObjects[i]->effectOn, 0);
            }
        }
        EXPECT_EQ(i, c.objects);
        // The slot after the last object is still null, so nothing was laid beyond the count.
        EXPECT_EQ(g->flyObjects[i], nullptr);
        // Effect ids 16004 to 16016 in turn over the objects with effects.
        int withFx = 0;
        for (int n = 0; n < CFlyobj::count; n++) {
            const CFlyobj* o = g->flyObjects[n];
            // The laid sets contain no hearts. The tests that need one put it on the course
            // themselves.
            EXPECT_NE(o->type, CFlyobj::HEART);
            if (o->type == CFlyobj::SMALL)
                continue;
            // withFx counts the objects with effects, not the course index, because small items
            // take no id from the cycle.
            EXPECT_EQ(o->effectId, 16004 + withFx % 13) << n;
            withFx++;
        }
        EXPECT_GT(withFx, 13) << "the ids wrap at least once";
    }
}

TEST_F(PedalGame18Test, SetsHaveTheirCountsAndMixes)
{
    // One row per set that is laid on a course: its number, the terrain shape of its area, its
    // size and its make-up. Small, hazards and big add up to count, as in set 4 with 0 + 4 + 3 =
    // 7.
    struct Mix {
        int set, shapeArea, count, small, hazards, big;
    };
    // The first ten rows are the one-figure course in area order and sum to 155 objects. The other
    // ten are the two-figure course and sum to 225. A change to one count must also change the
    // totals in the other tests.
    const Mix mixes[] = {
        {32, 3, 18, 18, 0, 0}, {33, 3, 18, 18, 0, 0}, {0, 0, 12, 12, 0, 0},  {1, 1, 18, 18, 0, 0},
        {2, 2, 19, 18, 1, 0},  {6, 0, 15, 12, 2, 1},  {3, 0, 21, 18, 3, 0},  {4, 1, 7, 0, 4, 3},
        {5, 2, 17, 12, 4, 1},  {7, 1, 10, 10, 0, 0},  {30, 3, 33, 33, 0, 0}, {31, 3, 33, 33, 0, 0},
        {15, 0, 21, 21, 0, 0}, {16, 1, 18, 18, 0, 0}, {17, 2, 23, 21, 1, 1}, {21, 0, 25, 24, 1, 0},
        {18, 0, 6, 0, 2, 4},   {19, 1, 29, 27, 2, 0}, {20, 2, 21, 18, 2, 1}, {22, 1, 16, 16, 0, 0},
    };
    for (const Mix& m : mixes) {
        SCOPED_TRACE(m.set);
        ASSERT_EQ(Objset_num[m.set], m.count);
        int n[4] = {};
        for (int j = 0; j < m.count; j++) {
            const int t = Objset_type_start[m.set][j];
            // These two checks are fatal because t indexes n below, and a type outside 0 to 3
            // would write beyond the array.
            ASSERT_GE(t, 0);
            ASSERT_LE(t, 3);
            n[t]++;
        }
        EXPECT_EQ(n[0], m.small);
        EXPECT_EQ(n[1], m.hazards);
        EXPECT_EQ(n[2], m.big);
        EXPECT_EQ(n[3], 0);
    }
    // The sets that no course uses hold a single object each.
    for (int k : {8, 9, 10, 11, 12, 13, 14, 23, 24, 25, 26, 27, 28, 29})
        EXPECT_EQ(Objset_num[k], 1) << k;
    // The rows of set 0 and set 4 as laid out.
    EXPECT_FLOAT_EQ(Objset_x_start[0][0], -25.4f);
    EXPECT_FLOAT_EQ(Objset_y_start[0][5], 9.05f);
    EXPECT_FLOAT_EQ(Objset_x_start[4][1], -17.75f);
    EXPECT_FLOAT_EQ(Objset_y_start[4][5], -28.0f);
    EXPECT_EQ(Objset_type_start[4][4], CFlyobj::BIG);
}

TEST_F(PedalGame18Test, TheLinesHoldTheShapesOfTheAreasInUseAndTheStartAreasAreOpen)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    // Terrain shape by area. Shape 3 stands for an open area that adds no vertices, which is why
    // the loop skips it.
    const int shapes[10] = {3, 3, 0, 1, 2, 0, 0, 1, 2, 1};
    // Running positions in the joined ground and ceiling lines. They advance across areas, whereas
    // k restarts with each shape.
    int gi = 0, si = 0;
    for (int a = 0; a < 10; a++) {
        EXPECT_EQ(area_order[a], shapes[a]);
        const int m = shapes[a];
        if (m == 3)
            continue;
        for (int k = 0; k < Groud_area_size[m]; k++, gi++) {
            EXPECT_FLOAT_EQ(Groud_area_x[gi], Groud_area_x_start[m][k] + float(a) * kW);
            EXPECT_EQ(Groud_area_y[gi], Groud_area_y_start[m][k]);
        }
        for (int k = 0; k < Sky_area_size[m]; k++, si++) {
            EXPECT_FLOAT_EQ(Sky_area_x[si], Sky_area_x_start[m][k] + float(a) * kW);
            EXPECT_EQ(Sky_area_y[si], Sky_area_y_start[m][k]);
        }
    }
    EXPECT_EQ(g->groundPointCount, gi);
    EXPECT_EQ(g->skyPointCount, si);
    // Shapes 0 and 1 are used three times each and shape 2 twice: 132 + 87 + 54 = 273 ground
    // vertices, and 9 + 48 + 6 = 63 ceiling vertices.
    EXPECT_EQ(gi, 44 * 3 + 29 * 3 + 27 * 2);
    EXPECT_EQ(si, 3 * 3 + 16 * 3 + 3 * 2);
    // Each figure keeps its own vertex counts. Other tests set these to 0 to take the terrain away
    // from one figure.
    EXPECT_EQ(g->player1->groundCount, gi);
    EXPECT_EQ(g->player1->skyCount, si);
    // The first vertex lies in area 2: nothing to crash into before it.
    EXPECT_FLOAT_EQ(Groud_area_x[0], 2 * kW - 105.5f);
    EXPECT_FLOAT_EQ(Sky_area_x[0], 2 * kW - 101.2f);
    // Shape 0's given ends and ceiling shape 1's dip.
    EXPECT_EQ(Groud_area_y[3], -56.4f);
    // Vertex 43 is the last of shape 0's 44.
    EXPECT_EQ(Groud_area_y[43], -68.75f);
    EXPECT_EQ(Sky_area_y_start[1][7], 9.65f);
    for (int m = 0; m < 3; m++)
        for (int k = 0; k < Groud_area_size[m]; k++) {
            EXPECT_GE(Groud_area_y_start[m][k], -69.6f);
            EXPECT_LE(Groud_area_y_start[m][k], -20.3f);
            // Vertices never run backwards in x, since the figures step through them from left to
            // right. Equal values are allowed: they make the vertical steps.
            if (k > 0) {
                EXPECT_GE(Groud_area_x_start[m][k], Groud_area_x_start[m][k - 1]) << m << "," << k;
            }
        }
}

// ---------------------------------------------------------------------------
// The figures.

TEST_F(PedalGame18Test, HeldThePedalClimbsReleasedItSinksFrameByFrame)
{
    CPedalGame06* g = playing();
    ASSERT_NE(g, nullptr);
    Cplayer* f = g->player1;
    // Speed change per frame. It is a double, and each sum is cut back to float, so the expected
    // speed is rounded at every step and stays within the tight tolerance.
    const double step = 0.01736 * double(s());
    // Falling fast: the held pedal recovers three steps a frame.
    f->speedY = -0.1f;
    float v = f->speedY, y = f->y;
    pedal(0, true);
    for (int n = 0; n < 12; n++) {
        tick();
        v = float(v + step);
        // At scale 1 the first frame goes from -0.1 through -0.08264, still negative, and two more
        // steps bring it to -0.04792. The second ends at 0.00416. From the third on a single step
        // is added, giving 0.02152.
        if (v < 0.0f) {
            v = float(v + step);
            v = float(v + step);
        }
        // The height moves by the speed after this frame's change, not by the one before it.
        y += v * s();
        EXPECT_NEAR(f->speedY, v, 1e-6f) << n;
        EXPECT_NEAR(f->y, y, 1e-4f) << n;
        if (n == 0) {
            EXPECT_EQ(f->state, Cplayer::ST_CLIMB);
            EXPECT_EQ(rec.played(FLY_SE_PEDAL), 1);
        }
    }
    EXPECT_EQ(rec.played(FLY_SE_PEDAL), 1) << "only on the press";
    // The climb motion (frames 2 to 22, entered at 2 + 12, rate 1) ends at
    // frame 21, seven frames in: then the figure flies in state 0.
    EXPECT_EQ(f->state, Cplayer::ST_FLY);
    pedal(0, false);
    tick();
    v = float(v - step);
    EXPECT_NEAR(f->speedY, v, 1e-6f);
    EXPECT_EQ(f->state, Cplayer::ST_SINK);
    // Starts at 1 because the tick that entered the sink state has already been one frame of its
    // motion.
    int frames = 1;
    // The limit of 40 ends the loop if the sink motion never finishes; the frame count below then
    // fails.
    while (f->state == Cplayer::ST_SINK && frames < 40) {
        tick();
        frames++;
        v = float(v - step);
        EXPECT_NEAR(f->speedY, v, 1e-6f);
    }
    // Entered at frame 2 (advanced to 3 in the same frame), ends at 21.
    EXPECT_EQ(frames, 19);
    EXPECT_EQ(f->state, Cplayer::ST_GLIDE);
    // The glide motions from their starts: the body's as it is, the second
    // model's advanced in the same frame.
    EXPECT_EQ(f->bodyFrame, 2.0f);
    EXPECT_FLOAT_EQ(f->subFrame, 2.0f + 0.4f * s());
}

TEST_F(PedalGame18Test, TheClimbAndSinkStatesSwitchWithStartFrames)
{
    CPedalGame06* g = playing();
    ASSERT_NE(g, nullptr);
    Cplayer* f = g->player1;
    // Gliding is set by hand so that the next press has to enter the climb from another state.
    f->state = Cplayer::ST_GLIDE;
    pedal(0, true);
    tick();
    // Entered at 14, then advanced once by the climb rate.
    EXPECT_EQ(f->state, Cplayer::ST_CLIMB);
    EXPECT_FLOAT_EQ(f->bodyFrame, 14.0f + s());
    EXPECT_FLOAT_EQ(f->subFrame, 14.0f + s());
    // A steering figure in state 0 keeps it while held.
    f->state = Cplayer::ST_FLY;
    tick();
    EXPECT_EQ(f->state, Cplayer::ST_FLY);
    // Not steering: the pedal is ignored.
    f->steer = 0;
    const float v = f->speedY;
    pedal(0, false);
    // A state the pedal doesn't lead to in these tests, so any reaction to the release would
    // overwrite it and show.
    f->state = Cplayer::ST_SPARE;
    tick();
    EXPECT_EQ(f->speedY, v);
    EXPECT_EQ(f->state, Cplayer::ST_SPARE);
}

TEST_F(PedalGame18Test, TheHeightLimitsBounceAndRestartTheBurst)
{
    struct Case {
        float y;
        float speed;  // 0: no bounce
    };
    // Both limits are exclusive: exactly 30 or -70 leaves the speed alone, while 0.01 beyond turns
    // it to half a unit a frame back towards the middle.
    const Case cases[] = {{30.01f, -0.5f}, {30.0f, 0.0f}, {-70.0f, 0.0f}, {-70.01f, 0.5f}, {0.0f, 0.0f}};
    CPedalGame06* g = made(2);
    ASSERT_NE(g, nullptr);
    for (const Case& c : cases) {
        for (int p = 0; p < 2; p++) {
            SCOPED_TRACE(testing::Message() << "y " << c.y << " player " << p);
            Cplayer* f = steerAt(g, p, -300.0f, c.y);
            // A starting speed that no bounce produces, so an untouched speed can be told from one
            // that was set.
            f->speedY = 0.2f;
            clearRec();
            f->Player_range(p ? FLY_FX_CRASH2 : FLY_FX_CRASH1);
            const int id = p ? 16003 : 16002;
            if (c.speed != 0.0f) {
                EXPECT_EQ(f->speedY, c.speed);
                // The old burst is killed once before the new one is made under the same id, which
                // is what restarts it.
                ASSERT_EQ(rec.kills, std::vector<int>{id});
                const SAcrPlayCreateParam* e = rec.lastCreated(id);
                ASSERT_NE(e, nullptr);
                EXPECT_EQ(e->bank, 129);
                EXPECT_EQ(e->packageEntry, 3);
                EXPECT_EQ(e->resourceEntry, 22);
                EXPECT_EQ(e->layer, 5);
                EXPECT_EQ(e->loop, 0);
                EXPECT_EQ(e->rot[1], 0x8000);
                EXPECT_EQ(e->pos[0], -300.0f);
                EXPECT_EQ(e->pos[1], c.y);
                EXPECT_EQ(rec.played(FLY_SE_BOUNCE), 1);
            } else {
                EXPECT_EQ(f->speedY, 0.2f);
                EXPECT_TRUE(rec.created.empty());
            }
        }
    }
    // A figure thrown back by the ceiling still bounces; one hit by a wall
    // does not.
    Cplayer* f = steerAt(g, 0, -300.0f, -71.0f);
    // A ceiling hit takes the steering away while the figure keeps falling, so the lower limit has
    // to work without steer.
    f->steer = 0;
    f->state = Cplayer::ST_CEILING;
    f->Player_range(FLY_FX_CRASH1);
    EXPECT_EQ(f->speedY, 0.5f);
    f->state = Cplayer::ST_WALL;
    // Cleared so that the 0.5 left by the bounce above can't pass for a second one.
    f->speedY = 0.0f;
    f->Player_range(FLY_FX_CRASH1);
    EXPECT_EQ(f->speedY, 0.0f);
}

TEST_F(PedalGame18Test, TheTerrainTestOnTheCompiledShapes)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    // Course vertices: area 2 is ground shape 0 from vertex 0; area 3 shape
    // 1 from vertex 44; area 4 shape 2 from vertex 73. Ceiling: area 3's
    // shape 1 from vertex 3.
    auto G = [](int i) { return std::pair<float, float>{Groud_area_x[i], Groud_area_y[i]}; };
    auto S = [](int i) { return std::pair<float, float>{Sky_area_x[i], Sky_area_y[i]}; };
    struct Case {
        const char* what;
        // Each index names the right-hand vertex of the segment under or over the figure: 6 tests
        // the segment from vertex 5 to 6. Index 0 means the figure has not passed the first
        // vertex, so there is no segment to test.
        int groundIndex, skyIndex;
        float x, y;
        int want;
    };
    // Vertex 4 to 5 of shape 0 climbs gently from (-90.1, -56.4) to (-82.6,
    // -52.3); 5 to 6 is flat at -52.3; 6 to 7 is a vertical step.
    const float flatX = (G(5).first + G(6).first) / 2;
    // The middle of a segment keeps the test points away from its ends, where the neighbouring
    // segment could decide the result.
    const float slopeX = (G(4).first + G(5).first) / 2;
    const float slopeH = (G(4).second + G(5).second) / 2;
    // Shape 2's (-84.3, -52.7) to (-76.9, -40.35) rises steeper than 45 degrees.
    const int steep = 73 + 4;
    const float steepX = (G(steep).first + G(steep + 1).first) / 2;
    const float steepH = (G(steep).second + G(steep + 1).second) / 2;
    // Ceiling shape 1: flat at 13.4 between its vertices 3 and 4.
    const float skyX = (S(3 + 3).first + S(3 + 4).first) / 2;
    // The 2.9 and 3.1 offsets close in on a reach of about 3 units above and below the figure. The
    // step rows place the figure half a unit past vertex 7 with the index still at 6, as if it had
    // crossed the step in this frame; the height then decides between wall and free flight.
    const Case cases[] = {
        {"flat ground under the bottom", 6, 0, flatX, -52.3f + 2.9f, Cplayer::COL_GROUND},
        {"flat ground just clear", 6, 0, flatX, -52.3f + 3.1f, Cplayer::COL_NONE},
        {"gentle slope", 5, 0, slopeX, slopeH + 2.5f, Cplayer::COL_GROUND},
        {"steep slope is a wall", steep + 1, 0, steepX, steepH + 2.5f, Cplayer::COL_WALL},
        {"vertical step passed in the frame", 6, 0, G(7).first + 0.5f, -46.0f, Cplayer::COL_WALL},
        {"segment end passed above the step", 6, 0, G(7).first + 0.5f, -40.0f, Cplayer::COL_NONE},
        {"ceiling dip", 6, 3 + 4, skyX, 13.4f - 2.9f, Cplayer::COL_CEILING},
        {"under the dip", 6, 3 + 4, skyX, 13.4f - 3.1f, Cplayer::COL_NONE},
        {"before the first vertex", 0, 0, 200.0f, -69.0f, Cplayer::COL_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Cplayer* f = steerAt(g, 0, c.x, c.y);
        f->groundIndex = c.groundIndex;
        f->skyIndex = c.skyIndex;
        EXPECT_EQ(f->Bg_col(), c.want);
    }
    // The indices follow the figure one vertex a frame and stop at the
    // last vertex.
    Cplayer* f = steerAt(g, 0, 5000.0f, 0.0f);
    f->groundIndex = f->skyIndex = 0;
    f->backX = -4000.0f;  // the ground index uses x + backX
    f->Bg_col();
    EXPECT_EQ(f->groundIndex, 1);
    EXPECT_EQ(f->skyIndex, 1);
    f->backX = 0.0f;
    // 700 calls are more than the 273 ground and 63 ceiling vertices, so both indices must have
    // come to rest.
    for (int n = 0; n < 700; n++)
        f->Bg_col();
    EXPECT_EQ(f->groundIndex, g->groundPointCount);
    EXPECT_EQ(f->skyIndex, g->skyPointCount);
    // With the index equal to the count there is no next vertex. The test has to report no hit
    // there and not read on.
    EXPECT_EQ(f->Bg_col(), Cplayer::COL_NONE);
}

TEST_F(PedalGame18Test, CrashesThrowTheFigureBackAndItIsRebornWithSafeTime)
{
    struct Case {
        const char* what;
        // The back field is the offset right after the hit: a wall throws the figure 4.5 units
        // back at once, the ground leaves it where it is.
        float y;  // on the flat ground at -52.3 or under the ceiling dip
        int ground, sky;
        int state;
        std::vector<int> sounds;
        float back;
    };
    // The order in the sound list matters, as it is compared with the record entry by entry: first
    // the sound of the surface, then that of the crash.
    const Case cases[] = {
        {"ground", -52.3f + 2.0f, 6, 0, Cplayer::ST_GROUND, {FLY_SE_TERRAIN, FLY_SE_CRASH}, 0.0f},
        {"wall", -46.0f, 6, 0, Cplayer::ST_WALL, {FLY_SE_WALL, FLY_SE_CRASH}, -4.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CPedalGame06* g = playing();
        ASSERT_NE(g, nullptr);
        Cplayer* f = g->player1;
        // The wall case stands half a unit past the vertical step at vertex 7, the ground case in
        // the middle of the flat stretch between vertices 5 and 6.
        const float x = c.state == Cplayer::ST_WALL ? Groud_area_x[7] + 0.5f : (Groud_area_x[5] + Groud_area_x[6]) / 2;
        steerAt(g, 0, x, c.y);
        f->groundIndex = c.ground;
        f->skyIndex = c.sky;
        // Called directly, since a tick would also move and scroll the figure away from the chosen
        // spot before the test.
        f->Player_range(FLY_FX_CRASH1);
        EXPECT_EQ(f->state, c.state);
        EXPECT_EQ(f->steer, 0);
        EXPECT_EQ(f->backX, c.back);
        std::vector<int> ids;
        for (auto& e : rec.se)
            ids.push_back(e.second);
        EXPECT_EQ(ids, c.sounds);
        // A second report does nothing more.
        f->Player_range(FLY_FX_CRASH1);
        // The record still holds the sounds of the first hit, so an unchanged size means that the
        // second call played nothing.
        EXPECT_EQ(rec.se.size(), c.sounds.size());
        // Drift back by the scroll speed to -50, then fly in at twice it.
        f->groundCount = f->skyCount = 0;
        float back = f->backX;
        int n = 0;
        // The frame that passes -50 still belongs to the drift, which is why no rebirth sound is
        // expected directly after the loop.
        while (back > -50.0f) {
            tick();
            back -= PEDALGAME06_SCROLL * s();
            ASSERT_NEAR(f->backX, back, 1e-3f) << n;
            n++;
        }
        EXPECT_EQ(rec.played(FLY_SE_REBIRTH), 0);
        // This frame changes the state without moving: the back offset stays where the drift left
        // it, and the return starts with the next tick.
        tick();
        EXPECT_EQ(f->state, Cplayer::ST_FLY_IN);
        EXPECT_EQ(rec.played(FLY_SE_REBIRTH), 1);
        EXPECT_NEAR(f->backX, back, 1e-3f);
        while (back < 0.0f) {
            tick();
            back += 2 * PEDALGAME06_SCROLL * s();
            ASSERT_NEAR(f->backX, back, 1e-3f);
            EXPECT_EQ(f->steer, 0);
            EXPECT_EQ(f->y, -5.0f);
        }
        // The loop may end a little above zero. This frame puts the offset at exactly 0 and hands
        // back the steering together with 60 frames of safe time.
        tick();
        EXPECT_EQ(f->backX, 0.0f);
        EXPECT_EQ(f->steer, 1);
        EXPECT_EQ(f->safeTime, 60);
        // The safe time counts down while the figure steers.
        ticks(2);
        EXPECT_EQ(f->safeTime, 60 - int(2 * s()));
        // Readies the fixture for the next case, which enters the game anew through playing().
        again();
    }
}

// ---------------------------------------------------------------------------
// Collection and hazards.

TEST_F(PedalGame18Test, TouchWindowsTruncateEachDifference)
{
    struct Case {
        int type;
        float dx, dy;
        bool touches;
    };
    // Small items are touched within 3 units across and 6 up or down, big ones and hazards within
    // 5 and 8, with the limit itself outside. A difference of 2.9 truncates to 2 and touches; -3.9
    // truncates to -3 and does not.
    const Case cases[] = {
        {CFlyobj::SMALL, 2.9f, 0.0f, true},  {CFlyobj::SMALL, 3.0f, 0.0f, false}, {CFlyobj::SMALL, -3.9f, 0.0f, false},
        {CFlyobj::SMALL, -2.99f, 5.9f, true}, {CFlyobj::SMALL, 0.0f, 6.0f, false}, {CFlyobj::SMALL, 0.0f, -6.5f, false},
        {CFlyobj::BIG, 4.9f, 7.9f, true},    {CFlyobj::BIG, 5.0f, 0.0f, false},   {CFlyobj::BIG, 0.0f, -8.0f, false},
        {CFlyobj::BIG, -5.5f, 0.0f, false},  {CFlyobj::HAZARD, 4.5f, -7.5f, true}, {CFlyobj::HAZARD, 0.0f, 8.2f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " dx " << c.dx << " dy " << c.dy);
        CPedalGame06* g = made(0);
        ASSERT_NE(g, nullptr);
        // The differences are figure minus object.
        steerAt(g, 0, g->scrollX + 10.0f + c.dx, c.dy);
        course(g, {CFlyobj(g->scrollX + 10.0f, 0.0f, c.type)});
        g->flyobj_manage();
        const CFlyobj* o = g->flyObjects[0];
        // Hazards stay active when touched, so the hit has to be read from the figure's state. An
        // item shows it by going inactive.
        if (c.type == CFlyobj::HAZARD)
            EXPECT_EQ(g->player1->state == Cplayer::ST_HAZARD, c.touches);
        else
            EXPECT_EQ(o->active, c.touches ? 0 : 1);
    }
}

TEST_F(PedalGame18Test, FiftySmallItemsOrFiveBigOnesFillTheHalfGauge)
{
    struct Case {
        int type;
        int n;
        bool full;
    };
    // One item short of full and exactly full for each type. At a rate of 0.01 fifty small items
    // add 0.5; five big ones add as much, so a big item is worth ten small ones.
    const Case cases[] = {{CFlyobj::SMALL, 49, false}, {CFlyobj::SMALL, 50, true}, {CFlyobj::BIG, 4, false},
                          {CFlyobj::BIG, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.n << " of type " << c.type);
        CPedalGame06* g = made(0, 0);
        ASSERT_NE(g, nullptr);
        ASSERT_FLOAT_EQ(g->Rate(), 0.01f);
        const float x = g->scrollX + 10.0f;
        steerAt(g, 0, x, 0.0f);
        // All items share the figure's position, so one call of flyobj_manage collects the whole
        // lot.
        std::vector<CFlyobj> items(size_t(c.n), CFlyobj(x, 0.0f, c.type));
        course(g, items);
        const float before = g->gauge[0];
        g->flyobj_manage();
        const float added = g->gauge[0] - before;
        if (c.full)
            EXPECT_NEAR(added, 0.5f, 1e-4f);
        else
            EXPECT_LT(added, 0.5f - 1e-4f);
        // The combo counts items, not their worth: a big item raises it by one like a small one.
        EXPECT_EQ(g->combo[0], c.n);
        EXPECT_EQ(rec.played(FLY_SE_BIG_ITEM), c.type == CFlyobj::BIG ? c.n : 0);
    }
}

TEST_F(PedalGame18Test, PlayerOneTakesAnItemBothTouchAndAHeartAtTheMaximumIsUsedUp)
{
    CPedalGame06* g = made(2, 5);
    ASSERT_NE(g, nullptr);
    const float x = g->scrollX + 10.0f;
    steerAt(g, 0, x, 0.0f);
    // One unit off in each direction is well inside the window, so figure two would take the item
    // if figure one didn't come first.
    steerAt(g, 1, x + 1.0f, 1.0f);
    course(g, {CFlyobj(x, 0.0f, CFlyobj::SMALL)});
    const float g0 = g->gauge[0], g1 = g->gauge[1];
    g->flyobj_manage();
    EXPECT_FLOAT_EQ(g->gauge[0], g0 + g->Rate());
    EXPECT_EQ(g->gauge[1], g1);
    EXPECT_EQ(g->combo[1], 0);

    // Hearts: a life below the maximum, nothing at it; used up both times.
    ASSERT_NE(pConfigMgr, nullptr);
    const int max = pConfigMgr->GetLifeMax();
    // One life short of the maximum gains a life, and at the maximum the number stays as it is.
    for (int lives : {max - 1, max}) {
        gm()->life[0] = lives;
        course(g, {CFlyobj(x, 0.0f, CFlyobj::HEART)});
        // Marks the effect as running, in the object and on the recording double. Its removal can
        // then be checked on both sides.
        g->flyObjects[0]->effectOn = 1;
        rec.live.push_back(g->flyObjects[0]->effectId);
        g->flyobj_manage();
        EXPECT_EQ(gm()->life[0], std::min(lives + 1, max)) << lives;
        EXPECT_EQ(g->flyObjects[0]->active, 0);
        EXPECT_EQ(g->flyObjects[0]->effectOn, 0);
        EXPECT_FALSE(rec.alive(16004));
    }
}

TEST_F(PedalGame18Test, AKnockedBackFigureCannotCollectOrBeHurtAgainAndLosesItsCombo)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    const float x = g->scrollX + 10.0f;
    Cplayer* f = steerAt(g, 0, x, 0.0f);
    g->combo[0] = 7;
    // All three lie in reach at once. The first hazard comes before the item in course order, so
    // the figure is already knocked back when the item's turn comes.
    course(g, {CFlyobj(x, 0.0f, CFlyobj::HAZARD), CFlyobj(x + 1.0f, 0.0f, CFlyobj::HAZARD),
               CFlyobj(x, 1.0f, CFlyobj::SMALL)});
    g->flyobj_manage();
    EXPECT_EQ(f->state, Cplayer::ST_HAZARD);
    EXPECT_EQ(f->steer, 0);
    EXPECT_EQ(f->backX, -4.5f) << "once for both hazards";
    EXPECT_EQ(rec.played(FLY_SE_BOUNCE), 1);
    EXPECT_EQ(rec.played(FLY_SE_CRASH), 1);
    EXPECT_EQ(rec.played(FLY_SE_HAZARD1), 1);
    EXPECT_EQ(rec.createdCount(FLY_FX_CRASH1), 1);
    EXPECT_EQ(g->flyObjects[0]->active, 1) << "a hazard stays";
    EXPECT_EQ(g->flyObjects[2]->active, 1) << "no collection in the knock-back";
    EXPECT_EQ(g->combo[0], 7) << "the combo goes in the next frame";
    // Both hazards' effects started (scale 3).
    EXPECT_EQ(rec.createdCount(16004), 1);
    EXPECT_EQ(rec.createdCount(16005), 1);
    clearRec();
    // The second call finds the figure in its knock-back and clears the combo, while neither
    // hazard may hit, sound or push it again.
    g->flyobj_manage();
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_TRUE(rec.se.empty());
    EXPECT_EQ(f->backX, -4.5f);
    EXPECT_TRUE(rec.created.empty()) << "effects already on";
    // Steering again with safe time: nothing is touched until it runs out.
    f->steer = 1;
    f->state = Cplayer::ST_FLY;
    // Two frames of safe time are enough, since flyobj_manage is called directly and once before
    // they are set to 0.
    f->safeTime = 2;
    g->flyobj_manage();
    EXPECT_EQ(g->flyObjects[2]->active, 1);
    EXPECT_EQ(f->state, Cplayer::ST_FLY);
    f->safeTime = 0;
    g->flyobj_manage();
    EXPECT_EQ(f->state, Cplayer::ST_HAZARD);
    EXPECT_EQ(rec.played(FLY_SE_HAZARD1), 1);
}

TEST_F(PedalGame18Test, ObjectEffectsFollowTheLiveWindowAndOnlyHazardEffectsGoAtTheEnd)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    // Far behind the objects, so that nothing is touched and the effects are the one thing that
    // changes.
    steerAt(g, 0, g->scrollX - 300.0f, 0.0f);
    const float x = g->scrollX + 50.0f;
    // The effect ids follow the order of this list: hazard 16004, big item 16005, heart 16006.
    course(g, {CFlyobj(x, 0.0f, CFlyobj::HAZARD), CFlyobj(x, 20.0f, CFlyobj::BIG),
               CFlyobj(x, 40.0f, CFlyobj::HEART)});
    g->flyobj_manage();
    struct Want {
        int id, bank, entry, res;
        float scale;
    };
    const Want wants[] = {{16004, 129, 15, 34, 3.0f}, {16005, 129, 11, 30, 2.0f}, {16006, 112, 4, 20, 2.0f}};
    for (const Want& w : wants) {
        const SAcrPlayCreateParam* e = rec.lastCreated(w.id);
        ASSERT_NE(e, nullptr) << w.id;
        EXPECT_EQ(e->bank, w.bank);
        EXPECT_EQ(e->packageEntry, w.entry);
        EXPECT_EQ(e->resourceEntry, w.res);
        EXPECT_EQ(e->loop, 1);
        EXPECT_EQ(e->pos[0], x);
        EXPECT_NE(std::find(rec.scales.begin(), rec.scales.end(), std::pair<int, float>{w.id, w.scale}),
                  rec.scales.end());
    }
    // Out of the window the effects go; back in they start again.
    const float scroll = g->scrollX;
    // Puts the objects 140 units ahead of the scroll position, outside the live window; at 50
    // units they were inside it.
    g->scrollX = x - 140.0f;
    clearRec();
    g->flyobj_manage();
    EXPECT_EQ(rec.kills, (std::vector<int>{16004, 16005, 16006}));
    g->scrollX = scroll;
    g->flyobj_manage();
    EXPECT_EQ(rec.createdCount(16004), 1);
    EXPECT_EQ(rec.createdCount(16005), 1);
    EXPECT_EQ(rec.createdCount(16006), 1);
    // The end: every object inactive, only the hazard's effect killed.
    clearRec();
    g->phase = MG_FAILED;
    // A full Update is needed here, as the end phase is handled there and not in flyobj_manage.
    g->Update();
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(g->flyObjects[i]->active, 0);
    EXPECT_TRUE(rec.alive(16005));
    EXPECT_TRUE(rec.alive(16006));
    EXPECT_FALSE(rec.alive(16004));
    EXPECT_EQ(g->flyObjects[0]->effectOn, 0);
    // The flag of the big item stays on because its effect goes on running, although the object
    // itself is inactive.
    EXPECT_EQ(g->flyObjects[1]->effectOn, 1);
}

TEST_F(PedalGame18Test, ItemsSpinOnlyWhileActiveInTheWindow)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    steerAt(g, 0, g->scrollX - 300.0f, 0.0f);
    course(g, {CFlyobj(g->scrollX, 0.0f, CFlyobj::SMALL), CFlyobj(g->scrollX + 200.0f, 0.0f, CFlyobj::SMALL)});
    // The spin step is cut to a whole number after scaling: 3000 a frame at scale 1.
    const int per = int(3000.0f * s());
    // One step from here lands on 0x30001, just past the limit. At scale 1 that is 193609 + 3000 =
    // 196609, and the spin returns to 0 without keeping the excess.
    g->flyObjects[0]->spin = 0x30000 - per + 1;
    g->flyobj_manage();
    EXPECT_EQ(g->flyObjects[0]->spin, 0) << "past 0x30000 it starts again";
    g->flyobj_manage();
    EXPECT_EQ(g->flyObjects[0]->spin, per);
    // 200 units ahead lies outside the window, so two calls have left this one unturned.
    EXPECT_EQ(g->flyObjects[1]->spin, 0);
}

// ---------------------------------------------------------------------------
// Camera and light.

TEST_F(PedalGame18Test, TheCameraPullsBackAndFollowsTheLeadingFigure)
{
    // The camera steps expected below are plain numbers per frame without the scale, so they hold
    // at a scale of 1 alone.
    ASSERT_EQ(s(), 1.0f);
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    Cplayer* f = g->player1;
    // Flying in from -300: state 0 until the back offset passes -80.
    std::vector<int> states;
    float e = f->backX;
    for (int n = 0; n < 200; n++) {
        // Taken before the frame, because the camera in state 0 is placed from the back offset and
        // scroll as they stood before Update moved them.
        const float before = f->backX;
        const int was = g->cameraState;
        const float scroll = g->scrollX;
        g->Update();
        if (was == 0) {
            EXPECT_EQ(g->cameraState, before > -80.0f ? 1 : 0) << n;
            EXPECT_FLOAT_EQ(g->cameraPosition.x, -10.0f + before + scroll) << n;
            EXPECT_FLOAT_EQ(g->cameraPosition.z, 50.0f + g->cameraZoom);
        }
        if (was == 1 && g->cameraState == 2) {
            // The camera goes over to its last state once the figure has arrived, with no back
            // offset left.
            EXPECT_EQ(before, 0.0f);
        }
        // One figure alone needs no extra distance, so the zoom stays at 0 throughout.
        EXPECT_EQ(g->cameraZoom, 0.0f);
        EXPECT_GE(g->cameraHeight, -40.0f);
        EXPECT_LE(g->cameraHeight, 0.0f);
        // Keeps each state once per run of frames, so the list shows the order of changes and not
        // their length.
        if (states.empty() || states.back() != g->cameraState)
            states.push_back(g->cameraState);
        e = f->backX;
    }
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(e, 0.0f);
    EXPECT_FLOAT_EQ(g->cameraX, 29.0f);
    EXPECT_FLOAT_EQ(g->cameraZ, 140.0f);
    // The height follows the figure by half a unit a frame within -40..0.
    struct Case {
        float y, from, want;
    };
    // In row order: a half-unit step down, a remainder of 0.2 taken in full, a target held at -40,
    // a target held at 0 for a figure above it, and a half-unit step up.
    const Case cases[] = {{-10.0f, 0.0f, -0.5f}, {-10.0f, -9.8f, -10.0f}, {-60.0f, -40.0f, -40.0f},
                          {20.0f, -0.2f, 0.0f}, {-30.0f, -31.0f, -30.5f}};
    for (const Case& c : cases) {
        f->y = c.y;
        g->cameraHeight = c.from;
        EXPECT_FLOAT_EQ(g->get_camera_yz_offsit(), c.want) << c.y << " from " << c.from;
        EXPECT_EQ(g->cameraZoom, 0.0f);
    }
}

TEST_F(PedalGame18Test, TwoFiguresAreFramedTogether)
{
    CPedalGame06* g = made(2);
    ASSERT_NE(g, nullptr);
    // The figures are 40 units apart with their middle at -10. The expected camera height goes to
    // that middle and the zoom to 20.
    g->player1->y = -30.0f;
    g->player2->y = 10.0f;
    g->cameraHeight = 0.0f;
    g->cameraZoom = 0.0f;
    float zoom = 0.0f, h = 0.0f;
    // At half a unit a call the height arrives after 20 calls and the zoom after 40, so the last
    // 20 calls check that both hold still.
    for (int n = 0; n < 60; n++) {
        g->get_camera_yz_offsit();
        zoom = zoom < 20.0f - 0.5f ? zoom + 0.5f : 20.0f;
        h = h > -10.0f + 0.5f ? h - 0.5f : -10.0f;
        EXPECT_FLOAT_EQ(g->cameraZoom, zoom) << n;
        EXPECT_FLOAT_EQ(g->cameraHeight, h) << n;
    }
    EXPECT_EQ(g->cameraZoom, 20.0f);
    EXPECT_EQ(g->cameraHeight, -10.0f);
}

TEST_F(PedalGame18Test, SubPhasesDarkenTheLightsThatFollowTheLightning)
{
    CPedalGame06* g = made(0);
    ASSERT_NE(g, nullptr);
    struct Case {
        int sub;
        float time;
        int flash;
        int subAfter;
        float light0[3];  // the last light 0 of the call, by L
        float light1[3];
    };
    // Light 0 is its sub-phase colour times the lightning value, light 1 the plain colour. Timers
    // of -1 and 30 lie outside the 30 table entries and count as a factor of 1. The last row drops
    // below 400 frames, so it ends with the colours of sub-phase 4.
    const Case cases[] = {
        {0, 700.0f, 0, 0, {1, 1.2f, 1.2f}, {0.6f, 0.8f, 0.6f}},
        {0, 700.0f, 10, 0, {1, 1.2f, 1.2f}, {0.6f, 0.8f, 0.6f}},
        {2, 500.0f, 19, 2, {0.8f, 1, 1}, {0.4f, 0.6f, 0.4f}},
        {4, 100.0f, 26, 4, {0.5f, 0.6f, 0.6f}, {0.3f, 0.4f, 0.3f}},
        {4, 100.0f, 30, 4, {0.5f, 0.6f, 0.6f}, {0.3f, 0.4f, 0.3f}},
        {4, 100.0f, -1, 4, {0.5f, 0.6f, 0.6f}, {0.3f, 0.4f, 0.3f}},
        {2, 399.0f, 0, 4, {0.5f, 0.6f, 0.6f}, {0.3f, 0.4f, 0.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "sub " << c.sub << " flash " << c.flash);
        g->subPhase = static_cast<int8_t>(c.sub);
        g->timeLeft = c.time;
        g->flashTimer = c.flash;
        clearRec();
        g->phase_control();
        EXPECT_EQ(g->subPhase, c.subAfter);
        const float l = c.flash >= 0 && c.flash < 30 ? light_value[c.flash] : 1.0f;
        ASSERT_GE(rec.lights.size(), 2u);
        // Counted from the back, because a call that changes the sub-phase sets its lights twice
        // and the later pair is the one that stands.
        const auto& a = rec.lights[rec.lights.size() - 2];
        const auto& b = rec.lights.back();
        EXPECT_EQ(a.index, 0);
        EXPECT_FLOAT_EQ(a.r, c.light0[0] * l);
        EXPECT_FLOAT_EQ(a.g, c.light0[1] * l);
        EXPECT_FLOAT_EQ(a.b, c.light0[2] * l);
        EXPECT_FLOAT_EQ(a.dx, 1.0f);
        EXPECT_FLOAT_EQ(a.dy, 0.4f);
        EXPECT_EQ(b.index, 1);
        EXPECT_FLOAT_EQ(b.r, c.light1[0]);
        EXPECT_FLOAT_EQ(b.g, c.light1[1]);
        EXPECT_FLOAT_EQ(b.dx, -1.0f);
        const SAcrPlayCreateParam* e = rec.lastCreated(FLY_FX_COURSE);
        // The course effect is made on the change into sub-phase 4 and not again while it lasts.
        EXPECT_EQ(e != nullptr, c.subAfter != c.sub);
        if (e) {
            EXPECT_EQ(e->packageEntry, 14);
            EXPECT_EQ(e->resourceEntry, 33);
        }
    }
    // A change from 0 below 600 frames is followed by the sub-phase 2
    // lights in the same call.
    g->subPhase = 0;
    g->timeLeft = 599.0f;
    g->flashTimer = 0;
    clearRec();
    g->phase_control();
    EXPECT_EQ(g->subPhase, 2);
    // Two lights for sub-phase 0 and two more after the change. Entry 2 is therefore light 0 of
    // the second pair.
    ASSERT_EQ(rec.lights.size(), 4u);
    EXPECT_FLOAT_EQ(rec.lights[2].r, 0.8f);
}

TEST_F(PedalGame18Test, TheSubPhasesChangeBelowSixHundredAndFourHundredFramesInPlay)
{
    CPedalGame06* g = playing();
    ASSERT_NE(g, nullptr);
    // Keep the figure clear of everything.
    g->player1->groundCount = g->player1->skyCount = 0;
    std::vector<std::pair<int, float>> changes;  // new sub-phase, time left before the frame
    int thunder = 0;
    for (int n = 0; n < 4000 && g->phase == MG_LOOP && changes.size() < 2; n++) {
        // Set again before each tick, as the unheld pedal would otherwise let the figure sink to
        // the lower limit.
        g->player1->y = 0.0f;
        const int sub = g->subPhase;
        const float time = g->timeLeft;
        const int flash = g->flashTimer;
        tick();
        if (g->subPhase != sub)
            changes.push_back({g->subPhase, time});
        // The thunder belongs to the frame in which the flash timer runs down to 0. At scale 1
        // that is a timer of 1 before the tick: 1 - 1 = 0.
        if (flash > 0 && int(float(flash) - s()) == 0)
            thunder++;
        EXPECT_EQ(rec.played(FLY_SE_THUNDER), thunder);
    }
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].first, 2);
    EXPECT_LT(changes[0].second, 600.0f);
    // The time was read before the tick, so one frame earlier it was still 600 or more.
    EXPECT_GE(changes[0].second + s(), 600.0f) << "the first frame below";
    EXPECT_EQ(changes[1].first, 4);
    EXPECT_LT(changes[1].second, 400.0f);
    EXPECT_GE(changes[1].second + s(), 400.0f);
    EXPECT_GT(thunder, 0) << "the lightning flashed";
    EXPECT_EQ(rec.createdCount(FLY_FX_COURSE), 1) << "the night effect";
}

// ---------------------------------------------------------------------------
// The end and the clear.

TEST_F(PedalGame18Test, EndPhasesPutTheFiguresInTheirEndStatesAndBringThemHome)
{
    struct Case {
        int phase;
        int state;
        float step;
        bool won;
    };
    // The step is the drift towards height 0 per frame: from 12.3 a winner comes to 11.3 and a
    // loser to 11.8.
    const Case cases[] = {{MG_SUCCESS, Cplayer::ST_WIN, 1.0f, true}, {MG_FAILED, Cplayer::ST_LOSS, 0.5f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phase);
        CPedalGame06* g = made(2);
        ASSERT_NE(g, nullptr);
        steerAt(g, 0, 0.0f, 12.3f);
        Cplayer* f2 = steerAt(g, 1, 0.0f, -20.0f);
        f2->backX = -30.0f;
        // Figure two is still in a wall knock-back, 30 units behind. The end phase must replace
        // that state and bring it home as well.
        f2->state = Cplayer::ST_WALL;
        g->cameraX = 29.0f;
        g->succeeded = c.won;
        // Entered by hand as running effects: success kills all four, failure leaves at least one
        // alive.
        rec.live = {16020, 16021, 16022, 16023};
        g->phase = static_cast<int8_t>(c.phase);
        g->Update();
        EXPECT_EQ(g->player1->state, c.state);
        EXPECT_EQ(f2->state, c.state);
        EXPECT_EQ(rec.played(FLY_SE_WIN1), c.won ? 1 : 0);
        EXPECT_EQ(rec.played(FLY_SE_WIN2), c.won ? 1 : 0);
        EXPECT_EQ(rec.anyAliveIn(16020, 16023), !c.won);
        EXPECT_FLOAT_EQ(g->player1->y, 12.3f - c.step);
        EXPECT_FLOAT_EQ(g->cameraX, 28.0f);
        // Phase 11 keeps the choice; both drift home.
        g->phase = MG_RESULT;
        // Sixty frames cover the longest way: the loser at -20 needs 40 frames at half a unit
        // each, and the camera 39 from 29 to -10.
        for (int n = 0; n < 60; n++)
            g->Update();
        EXPECT_EQ(g->player1->state, c.state);
        EXPECT_EQ(rec.played(FLY_SE_WIN1), c.won ? 1 : 0) << "only when it changes";
        for (const Cplayer* f : {g->player1, f2}) {
            EXPECT_EQ(f->y, 0.0f);
            EXPECT_EQ(f->backX, 0.0f);
            EXPECT_EQ(f->speedY, 0.0f);
            EXPECT_EQ(f->steer, 0);
            EXPECT_EQ(f->safeTime, 0);
        }
        EXPECT_EQ(g->cameraX, -10.0f);
        EXPECT_FLOAT_EQ(g->cameraPosition.x, -10.0f + g->scrollX) << "after this frame's scroll";
        EXPECT_FLOAT_EQ(g->cameraTarget.z, 0.0f);
        // The end frame sets light 0 back to the day colour.
        ASSERT_FALSE(rec.lights.empty());
        EXPECT_FLOAT_EQ(rec.lights.back().r, 1.0f);
        EXPECT_FLOAT_EQ(rec.lights.back().g, 1.2f);
    }
}

TEST_F(PedalGame18Test, AWholePlayIsWonWithItemsAndTheClearLeavesNothing)
{
    CPedalGame06* g = playing();
    ASSERT_NE(g, nullptr);
    // The play set-up: the target counters, two course effects and the
    // figure's two effects.
    EXPECT_EQ(g->playSetUp, 1);
    // The two counters round up in different precision. At a rate of 1/100 the stored float is
    // slightly under 0.01, so the double quotient is 50.000001 and gives 51, while the float
    // quotient in the next line rounds to 50.
    EXPECT_EQ(g->targetCount[0], int(std::ceil(0.5 / double(g->Rate()))));
    EXPECT_EQ(g->gaugeSteps, int(std::ceil(0.5f / g->Rate())));
    EXPECT_EQ(rec.createdCount(FLY_FX_COURSE), 0) << "made before the play";
    // Fly the figure through enough items: put every small item in reach.
    Cplayer* f = g->player1;
    ASSERT_NE(f->bodyModel, nullptr);
    for (int n = 0; n < 600 && g->phase == MG_LOOP; n++) {
        for (int i = 0; i < CFlyobj::count; i++) {
            CFlyobj* o = g->flyObjects[i];
            if (o->active && o->type == CFlyobj::SMALL) {
                // Placed where the figure will be after this tick's own movement, so that the item
                // is in reach when the touch is tested.
                o->x = f->x + f->speedX * s();
                o->y = f->y;
                // One item a frame. The first active small one is moved and, once collected, the
                // next in course order takes its place.
                break;
            }
        }
        tick();
    }
    // The tolerance covers the rounding from adding the rate many times over.
    EXPECT_GE(g->gauge[0], 0.5f - 1e-4f);
    EXPECT_GE(g->maxCombo[0], g->gaugeSteps);
    // Lets the play run to its end. The limit stops a phase that never changes, and the assertion
    // below then fails.
    for (int n = 0; n < 5000 && g->phase == MG_LOOP; n++)
        tick();
    ASSERT_EQ(g->phase, MG_SUCCESS);
    tick();
    EXPECT_EQ(f->state, Cplayer::ST_WIN);
    ASSERT_NE(f->bodyModel, nullptr);
    // Read before the clear, since the counter keeps running and the growth alone tells that a
    // model container was destroyed.
    const unsigned destroyed = HyObjectManagerGetDestroyedContainerCount();
    // The comparison with mg() stands before the access to g, so a game the manager has already
    // replaced is not read.
    for (int n = 0; n < 2000 && mg() == g && g->player1; n++)
        tick();
    ASSERT_EQ(mg(), g);
    EXPECT_EQ(g->phase, MG_CLEAR) << "the clear phase frees the figures";
    EXPECT_EQ(g->player1, nullptr);
    EXPECT_EQ(CFlyobj::count, 0);
    for (CFlyobj* o : g->flyObjects)
        EXPECT_EQ(o, nullptr);
    EXPECT_GE(HyObjectManagerGetDestroyedContainerCount(), destroyed + 1);
    EXPECT_TRUE(rec.live.empty());
}

TEST_F(PedalGame18Test, ASecondPlayerJoiningStartsAFreshCourse)
{
    CPedalGame06* g = playing();
    ASSERT_NE(g, nullptr);
    ticks(30);
    // Marks the old course: if the objects were kept instead of laid anew, this one would still be
    // inactive further down.
    g->flyObjects[0]->active = 0;
    ASSERT_EQ(CFlyobj::count, 155);
    coin();
    button(1, gmtest::SW_START, true);
    tick();
    // The button is held for one tick and let go, so the game sees a single press.
    button(1, gmtest::SW_START, false);
    tick();
    ASSERT_EQ(g->joined, 1);
    for (int n = 0; n < 3000 && g->phase != MG_INIT; n++)
        tick();
    ASSERT_EQ(mg(), g);
    ASSERT_EQ(g->phase, MG_INIT);
    EXPECT_EQ(g->playerMode, 2);
    // The size of the two-figure course; 155 would mean that the one-figure course was laid again.
    EXPECT_EQ(CFlyobj::count, 225);
    EXPECT_EQ(g->flyObjects[0]->active, 1);
    ASSERT_NE(g->player2, nullptr);
    EXPECT_EQ(g->player2->x, -405.0f);
    // Figure one is back at its starting offset and flies in again together with the new figure.
    EXPECT_EQ(g->player1->backX, -300.0f);
    EXPECT_EQ(g->scrollX, -400.0f);
    EXPECT_EQ(g->cameraState, 0);
}

TEST_F(PedalGame18Test, MissingModelsAndMotionsStayNullAndTheFigureStillRuns)
{
    // A bank with ten objects and no motions. playing() is not used here because it would write
    // the full bank over this one.
    writeBank(10, false);
    toPlay(PEDALGAME06_GAME_NO);
    CPedalGame06* g = g18();
    ASSERT_NE(g, nullptr);
    Cplayer* f = g->player1;
    EXPECT_EQ(f->bodyModel, nullptr);
    EXPECT_EQ(f->subModel, nullptr);
    for (int st = 0; st < 12; st++)
        EXPECT_EQ(f->bodyMotion[st], nullptr);
    // Without motions the climb and sink end at once.
    steerAt(g, 0, -300.0f, 0.0f);
    pedal(0, true);
    tick();
    // With no motion to wait for, the climb passes into state 0 within the tick of the press; the
    // release below goes through the sink to the glide in the same way.
    EXPECT_EQ(f->state, Cplayer::ST_FLY);
    pedal(0, false);
    tick();
    EXPECT_EQ(f->state, Cplayer::ST_GLIDE);
    // A few more frames, so that the figure also runs on in its glide with null models and
    // motions.
    ticks(5);
}

}  // namespace
