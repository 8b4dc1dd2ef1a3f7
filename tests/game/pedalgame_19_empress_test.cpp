// Mini game 19 (the stage-3 boss) through the game manager over the
// simulated cabinet, with bank 130 written with quads and motions of known
// lengths: sound slots, the course profile and table, the scroll, the camera
// trail and shake, runners jumping on the pedal, touches, crashes, catches,
// the empress's arrivals, attack windows, tails, strikes and breaks, the end
// phases, teardown and a restart after a join. The game's trunks, packages,
// light reset and equipment signs go to recording doubles.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "game/app/sound_mgr.h"
#include "game/pedalgames/empress07/pedal_game07.h"
#include "graphics/hy_model.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/pedalgame19_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/test_frame_rate.h"

namespace {

using pgtest::PedalGameTest;

// The doubles behind the game's trunks, packages, lights and signs: each
// package and trunk a live token of its own.
struct Doubles {
    // One recorded createSign call, with its arguments kept as they came, so that a test can
    // compare player, time, kind and item afterwards.
    struct Sign {
        int player;
        float time;
        int kind, item;
    };
    std::map<void*, int> packages;  // live package -> its place 0..5 in the empress's loading
    std::map<void*, int> trunks;    // live trunk -> its package's place
    std::vector<int> trunkStarts;   // package place of each start
    // Counts loads over the whole test and is never taken back by a release. Its remainder by 6 is
    // the package's place, so the seventh load, the first of a second empress, is place 0 again.
    // This holds as long as each empress loads six packages in the same order.
    int loads = 0;
    int trunkReleases = 0;
    int packageReleases = 0;
    int runs = 0;
    int draws = 0;
    int lightInits = 0;
    std::vector<Sign> signs;
    std::vector<int> signRemovals;

    // The lambdas in doubles() capture nothing, so they reach the running test's record through
    // this one static pointer. SetUp points it at the fixture's dbl and TearDown sets it back to
    // null; a double called outside that span would dereference null.
    static Doubles*& cur()
    {
        static Doubles* d = nullptr;
        return d;
    }
    // Counts starts, not live trunks: a trunk that was released still counts here, so the numbers
    // only grow during a test.
    int startsOf(int place) const { return int(std::count(trunkStarts.begin(), trunkStarts.end(), place)); }
};

PedalGame07Calls doubles()
{
    PedalGame07Calls c = {};
    c.loadPackage = [](int, int, int) {
        // The one-byte allocation is there for its address, which is unique among live tokens and
        // serves as the map key. The doubles never look through the cast pointer; the release
        // casts it back to char* so that delete[] matches this new[].
        void* p = new char[1];
        Doubles::cur()->packages[p] = Doubles::cur()->loads++ % 6;
        return static_cast<CAvpVizovezo*>(p);
    };
    c.releasePackage = [](CAvpVizovezo* p) {
        Doubles* d = Doubles::cur();
        // ASSERT_EQ leaves just this lambda when it fails, so a package released twice is reported
        // and not deleted a second time. The test itself runs on.
        ASSERT_EQ(d->packages.count(p), 1u) << "a live package";
        d->packages.erase(p);
        d->packageReleases++;
        delete[] reinterpret_cast<char*>(p);
    };
    c.startTrunk = [](CAvpVizovezo* p) -> AckTrunk* {
        Doubles* d = Doubles::cur();
        // An EXPECT and not an ASSERT, because ASSERT_EQ returns without a value and does not
        // compile in a lambda that must return a pointer.
        EXPECT_EQ(d->packages.count(p), 1u) << "started from a live package";
        void* t = new char[1];
        // The trunk keeps its package's place and not the package's pointer, so packages and
        // trunks can be released in either order without leaving a stale key here.
        d->trunks[t] = d->packages[p];
        d->trunkStarts.push_back(d->packages[p]);
        return static_cast<AckTrunk*>(t);
    };
    c.releaseTrunk = [](AckTrunk* t) {
        Doubles* d = Doubles::cur();
        ASSERT_EQ(d->trunks.count(t), 1u) << "a live trunk";
        d->trunks.erase(t);
        d->trunkReleases++;
        delete[] reinterpret_cast<char*>(t);
    };
    c.runTrunk = [](AckTrunk* t, const KfMatrixNNGL*, float) {
        EXPECT_EQ(Doubles::cur()->trunks.count(t), 1u);
        Doubles::cur()->runs++;
    };
    c.drawTrunk = [](AckTrunk*) { Doubles::cur()->draws++; };
    c.initLight = [] {
        Doubles::cur()->lightInits++;
        return 1;
    };
    c.createSign = [](int p, float time, int kind, int item) { Doubles::cur()->signs.push_back({p, time, kind, item}); };
    c.removeSign = [](int p) { Doubles::cur()->signRemovals.push_back(p); };
    return c;
}

class PedalGame19Test : public PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        // A failed ASSERT in the base's SetUp returns from that function alone, so it has to be
        // asked for here before anything is built on the base.
        if (HasFatalFailure())
            return;
        // The record is in place before the calls are installed, so the first call through them
        // already finds it.
        Doubles::cur() = &dbl;
        const PedalGame07Calls c = doubles();
        PedalGame07_SetCalls(&c);
        PedalGame07_InstallHooks();
        const std::vector<uint8_t> bytes = pg19bank::bank130();
        // The bank goes into the test directory under the name the bank table gives it. Tests
        // create their games after SetUp, so the file is there by the time a game asks for its
        // bank.
        dir_.write(std::string(DataBankTypeTable[PEDALGAME07_BANK].name) + ".bnk", bytes.data(), bytes.size());
    }
    void TearDown() override
    {
        // The base is torn down first, while the doubles and their record are still in place, so
        // that a package or trunk released on the way still finds its entry. Clearing the calls or
        // the pointer earlier would send such a release elsewhere or through null.
        PedalGameTest::TearDown();
        PedalGame07_SetCalls(nullptr);
        Doubles::cur() = nullptr;
        rate_.Restore();
    }

    // Gives null when no mini game runs or when the running one is of another class, which is why
    // the tests assert on the result before using it.
    CPedalGame07* g19() const { return dynamic_cast<CPedalGame07*>(mg()); }
    CPedalGame07* playing(bool p0 = true, bool p1 = false)
    {
        toPlay(PEDALGAME07_GAME_NO, p0, p1);
        return g19();
    }
    // A frame-time scale of the test's own.
    void setScale(float s)
    {
        rate_.Install(s);
    }
    // Every course object out of the way, so that only what a test places
    // is touched.
    static void clearCourse(CPedalGame07* g)
    {
        // Goes up to seedCount and not over the whole array, since the entries behind it are null
        // when one lane is played. The objects stay in the array with their type and lane, so
        // place() can bring them back.
        for (int i = 0; i < g->seedCount; i++)
            g->objects[i]->visible = g->objects[i]->active = 0;
    }
    // The first object of a type on the lane of x, made visible and active at z.
    static C_p07_obj* place(CPedalGame07* g, int type, float x, float z)
    {
        // Takes the first match in array order, whether it is in use or not. Two calls with the
        // same type and lane therefore give the same object, moved to the second z. The comparison
        // of x is exact: it finds objects still standing at the lane's own value, -105 or -75.
        for (int i = 0; i < g->seedCount; i++) {
            C_p07_obj* o = g->objects[i];
            if (o->type == type && o->position.x == x) {
                o->visible = o->active = 1;
                // A catcher used by an earlier row may still be marked as holding, so the mark is
                // cleared to make it a fresh one.
                o->holding = 0;
                o->position.z = z;
                return o;
            }
        }
        // No such object on the lane (a second standing obstacle is random):
        // a standing one becomes it.
        if (type != P07_STAND) {
            // Goes one level deep at most, because the inner call asks for P07_STAND and so cannot
            // come here again. It has already set the flags and z. The new type is permanent for
            // this course: the next call finds the object directly, and the lane has one standing
            // obstacle fewer.
            C_p07_obj* o = place(g, P07_STAND, x, z);
            if (o)
                o->type = type;
            return o;
        }
        // Reached for P07_STAND alone, as other types return above. A null from the inner call has
        // therefore already been reported as a failure.
        ADD_FAILURE() << "no object of type " << type;
        return nullptr;
    }
    void press(int player)
    {
        // The pedal is down for exactly one tick, so a press also moves the game on by one frame.
        // Frame counts in the tests must include it.
        pedal(player, true);
        tick();
        pedal(player, false);
    }
    int slotFlags() const
    {
        return int(std::count(std::begin(pSoundMgr->seSlotInUse), std::end(pSoundMgr->seSlotInUse), 1));
    }

    // Runs a play to its win or loss and on to the end.
    void endPhase(bool win);

    // gtest builds a new fixture for each test, so the counts and maps here start empty every
    // time.
    Doubles dbl;
    pgtest::TestFrameRate rate_;
};

// ---------------------------------------------------------------------------
// Construction and teardown of the slots

TEST_F(PedalGame19Test, TheNineSlotsTakeTheNextFreeOnesAndTheDestructorClearsThemWithoutStopping)
{
    // The game asks for ten slots and the highest number is 15. With 0 or 3 taken all ten fit.
    // With 6 taken the base gets 7, the empress 8 and the obstacles 9 to 15, and the eighth
    // obstacle gets -1. With 13 taken the base and the empress get 14 and 15 and the obstacles
    // nothing; with 15 taken there is nothing for anyone.
    for (int before : {0, 3, 6, 13, 15}) {
        SCOPED_TRACE(before);
        std::fill(std::begin(pSoundMgr->seSlotInUse), std::end(pSoundMgr->seSlotInUse), 0);
        for (int s = 1; s <= before; s++)
            pSoundMgr->seSlotInUse[s] = 1;
        // The recorder lives through the whole loop, so it is emptied for each round; otherwise
        // the counts below would include stops from the round before.
        rec.seStops.clear();
        CPedalGame07* g = new CPedalGame07(root, PEDALGAME07_GAME_NO, 0, 0);
        // The base takes the first free slot, then the empress's and the
        // eight obstacles' in turn.
        int next = before + 1;
        EXPECT_EQ(g->seSlot, next <= 15 ? next : -1);
        next++;
        EXPECT_EQ(g->bossSoundSlot, next <= 15 ? next : -1);
        for (int i = 0; i < 8; i++) {
            next++;
            EXPECT_EQ(g->objectSoundSlots[i], next <= 15 ? next : -1) << i;
        }
        EXPECT_EQ(slotFlags(), std::min(15, before + 10));
        // A slot that could not be taken is never stopped: the end phase
        // silences only the slots the game holds.
        g->Init();
        // Every moving obstacle is marked as sounding, including those whose slot is -1. That puts
        // the end phase in the position where it could stop slot -1, which the count below rules
        // out.
        for (int i = 0; i < g->seedCount; i++)
            if (g->objects[i]->type == P07_MOVING)
                g->objects[i]->soundOn = 1;
        g->phase = MG_SUCCESS;
        g->PhaseMain();
        EXPECT_EQ(std::count(rec.seStops.begin(), rec.seStops.end(), -1), 0);
        EXPECT_EQ(std::count(rec.seStops.begin(), rec.seStops.end(), g->bossSoundSlot), g->bossSoundSlot < 0 ? 0 : 1);
        for (int i = 0; i < g->seedCount; i++)
            EXPECT_EQ(g->objects[i]->soundOn, 0);
        // The list is copied before the game is deleted, since its members cannot be read
        // afterwards. The base's own seSlot is not in it, so the check below says nothing about
        // that slot.
        std::vector<int> mine = {g->bossSoundSlot};
        mine.insert(mine.end(), std::begin(g->objectSoundSlots), std::end(g->objectSoundSlots));
        // Forgets the end phase's stops, so that what is counted from here on comes from the
        // destructor.
        rec.seStops.clear();
        delete g;
        EXPECT_EQ(slotFlags(), before) << "exactly the game's flags cleared";
        for (int s : mine)
            if (s >= 0) {
                EXPECT_EQ(std::count(rec.seStops.begin(), rec.seStops.end(), s), 0) << "slot " << s << " not stopped";
            }
    }
}

// ---------------------------------------------------------------------------
// The course

TEST_F(PedalGame19Test, TheCourseHeightRisesFallsAndStaysFlatByItsProfile)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->segmentCount, 22);
    // The slopes climb or fall 42 over a length of 105, which is 0.4 per unit of z. The rise
    // begins at -480: at -520 it is 40 along and 16 high, at -585 it is 105 along and at the top.
    // On the falling segment from -2880 the crest lasts 58 units, so -3000 is 62 down the slope
    // and 42 - 24.8 = 17.2 high.
    const struct {
        float z, y;
    } rows[] = {
        {0.0f, 0.0f},     {-200.0f, 0.0f},  // flat first segment
        {-420.0f, 0.0f},  {-480.0f, 0.0f},  // rise: 0 while c > -160
        {-520.0f, 16.0f}, {-585.0f, 42.0f}, // linear slope, then the top
        {-600.0f, 42.0f}, {-660.0f, 42.0f}, // crest across the segment border
        {-740.0f, 25.2f}, {-803.0f, 0.0f},  // fall: 42 - (100 - 58) / 105 * 42, then 0
        {-900.0f, 0.0f},  {-1800.0f, 0.0f}, // bottom of the fall, flat segment 5
        {-2900.0f, 42.0f}, {-3000.0f, 17.2f},  // segment 9 starts on its crest and falls
        {-7000.0f, 0.0f}, {-9000.0f, 0.0f}, {50.0f, 0.0f},  // flat past both ends
    };
    for (const auto& r : rows)
        EXPECT_NEAR(g->calc_y(r.z), r.y, 1e-3f) << r.z;
}

TEST_F(PedalGame19Test, FromAStandstillTheScrollReachesItsLimitIn21Frames)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    // With the course empty no crash or catch can change the speed while it is measured.
    clearCourse(g);
    g->scrollSpeed = 0.0f;  // a standstill
    float z = g->courseZ;
    for (int f = 1; f <= 21; f++) {
        tick();
        EXPECT_NEAR(g->scrollSpeed, -0.05f * f, 1e-5f) << f;
        // The step of a frame uses the speed already raised in that frame, so the first frame from
        // a standstill moves the course by 0.05 and not by 0.
        EXPECT_NEAR(g->courseZ, z + g->scrollSpeed, 1e-4f);
        z = g->courseZ;
    }
    for (int f = 0; f < 3; f++)
        tick();
    // An exact comparison, unlike the ones above: the speed has to be set to the limit itself. A
    // mere sum of 21 steps of 0.05 could be off in the last digits.
    EXPECT_EQ(g->scrollSpeed, -1.05f) << "held at the limit";
}

TEST_F(PedalGame19Test, EachPlayingLaneGetsTheCourseAndUpToTwoStandingObstaclesChange)
{
    // The table: 193 rows of 48 standing, 9 moving, 132 items and 4 catchers.
    int counts[5] = {};
    // The course runs toward negative z, so the farthest row is the smallest value.
    float far = 0.0f;
    for (int k = 0; k < P07_COURSE_ROWS; k++) {
        counts[CPedalGame07::Objset_type[k]]++;
        far = std::min(far, CPedalGame07::Objset_z[k]);
    }
    EXPECT_EQ(counts[0], 48);
    EXPECT_EQ(counts[1], 9);
    EXPECT_EQ(counts[2], 132);
    EXPECT_EQ(counts[3], 4);
    EXPECT_EQ(far, -4056.0f);
    EXPECT_EQ(CPedalGame07::Objset_z[0], -177.0f);
    EXPECT_EQ(CPedalGame07::Objset_type[4], 1);
    EXPECT_EQ(CPedalGame07::Objset_z[5], -701.0f);

    CPedalGame07* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    ASSERT_EQ(g->seedCount, 2 * P07_COURSE_ROWS);
    int changed = 0;
    int moving = 0;
    for (int k = 0; k < g->seedCount; k++) {
        // The objects lie lane after lane with all the table's rows in each. Object 200, for
        // example, is lane 200 / 193 = 1 and row 200 - 193 = 7.
        const int lane = k / P07_COURSE_ROWS;
        const int row = k % P07_COURSE_ROWS;
        const C_p07_obj* o = g->objects[k];
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(g->seeds[k].x, P07_LANE_X[lane]);
        EXPECT_EQ(g->seeds[k].z, CPedalGame07::Objset_z[row]);
        // The random change may touch the type alone, and of standing obstacles alone; lane and z
        // must still be the table's.
        if (g->seeds[k].type != CPedalGame07::Objset_type[row]) {
            EXPECT_EQ(CPedalGame07::Objset_type[row], P07_STAND);
            EXPECT_EQ(g->seeds[k].type, P07_STAND2);
            changed++;
        }
        // Break effects count the moving obstacles made before: 1-10 and 11-20.
        EXPECT_EQ(o->effectId, moving % 10 + (lane ? 11 : 1)) << k;
        if (o->type == P07_MOVING) {
            // Eight slots serve up to eighteen moving obstacles, so the ninth shares slot 0 with
            // the first.
            EXPECT_EQ(o->soundSlot, g->objectSoundSlots[moving % 8]);
            moving++;
        }
        // Items hang 10 above the course; everything else stands on its profile.
        EXPECT_NEAR(o->position.y, g->calc_y(o->position.z) + (o->type == P07_ITEM ? 10.0f : 0.0f), 1e-4f);
    }
    EXPECT_LE(changed, 2);
    EXPECT_EQ(moving, 18);
    EXPECT_EQ(g->player1->position.x, -105.0f);
    EXPECT_EQ(g->player2->position.x, -75.0f);

    // One lane alone: player 2's at x = -75.
    g->playerMode = 1;
    // Init is called again on the same game, so it has to leave nothing of the two-lane course
    // behind. The null right after the last object of the one lane checks that.
    g->Init();
    EXPECT_EQ(g->seedCount, P07_COURSE_ROWS);
    EXPECT_EQ(g->player1, nullptr);
    ASSERT_NE(g->player2, nullptr);
    for (int k = 0; k < g->seedCount; k++)
        EXPECT_EQ(g->objects[k]->position.x, -75.0f);
    EXPECT_EQ(g->objects[P07_COURSE_ROWS], nullptr);
}

TEST_F(PedalGame19Test, TheRandomChangeStopsAtItsSecondChangeAndIsFixedByTheSeed)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    // Replays the generator over one lane's standing obstacles: the rows it
    // changes, and the number of draws until it stops.
    auto replay = [](uint64_t seed, std::vector<int>& rows) {
        // The replay has to draw in just the order the game does: pass by pass, row by row,
        // skipping rows already changed and ending at the second change. One draw more or less
        // would put the generator out of step and fail the comparison of the following number.
        KfRandomSeedI(seed);
        rows.clear();
        int draws = 0;
        for (int pass = 0; pass < 10 && rows.size() < 2; pass++)
            for (int k = 0; k < P07_COURSE_ROWS && rows.size() < 2; k++)
                if (CPedalGame07::Objset_type[k] == 0 && std::find(rows.begin(), rows.end(), k) == rows.end()) {
                    draws++;
                    if (KfRandomI(101) == 100)
                        rows.push_back(k);
                }
        return draws;
    };
    auto changedRows = [&] {
        std::vector<int> rows;
        for (int k = 0; k < g->seedCount; k++)
            if (g->seeds[k].type == P07_STAND2)
                rows.push_back(k);
        return rows;
    };
    // A seed with two changes within the passes, and one with fewer.
    uint64_t two = 0, fewer = 0;
    std::vector<int> rows;
    // The search starts at seed 1 because 0 stands for "not found yet" in both variables.
    for (uint64_t s = 1; s < 2000 && (!two || !fewer); s++) {
        const int draws = replay(s, rows);
        // Ten full passes take more than 470 draws, so a seed done in under 300 shows that the
        // drawing really stops early and does not just finish its passes.
        if (rows.size() == 2 && draws < 300 && !two)
            two = s;
        if (rows.size() < 2 && !fewer)
            fewer = s;
    }
    ASSERT_NE(two, 0u);
    ASSERT_NE(fewer, 0u);
    for (uint64_t seed : {two, fewer}) {
        SCOPED_TRACE(seed);
        const int draws = replay(seed, rows);
        // The next number after the replay marks the state the generator is left in. Init starts
        // from the same seed, and if it drew equally often its next number is the same. This must
        // follow the replay directly and come before the reseeding.
        const uint32_t following = KfRandomI(1000000);
        KfRandomSeedI(seed);
        g->Init();
        // The replay lists rows in the order they were changed, and a later pass can change a
        // lower row. changedRows() lists them by index, so a sorted copy is compared.
        std::vector<int> sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        EXPECT_EQ(changedRows(), sorted);
        EXPECT_EQ(KfRandomI(1000000), following) << "it drew exactly " << draws << " times";
    }
    // Ten whole passes over the rows still standing (a changed row is no
    // longer drawn for).
    const int drawn = replay(fewer, rows);
    EXPECT_LT(rows.size(), 2u);
    // With no change all ten passes draw for 48 rows, 480 in all. One change in the first pass
    // saves a draw in each of the nine others, which gives the lower bound of 471.
    EXPECT_GE(drawn, 10 * 48 - 9);
    EXPECT_LE(drawn, 10 * 48);

    // The seed the fixture starts with gives the same course every time.
    KfRandomSeedI(20261213);
    g->Init();
    const std::vector<int> first = changedRows();
    KfRandomSeedI(20261213);
    g->Init();
    EXPECT_EQ(changedRows(), first);
    EXPECT_EQ(first.size(), 2u);
    // These rows follow from the seed, the generator, the table and the order of the draws;
    // changing any of them moves the rows.
    EXPECT_EQ(first, (std::vector<int>{117, 134}));
}

// ---------------------------------------------------------------------------
// The camera

TEST_F(PedalGame19Test, TheCameraStandsFortyTrailStepsBehindTheCoursePoint)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    // Flat ground from -50 to -450: the course point's height is 20.
    const struct {
        // The trail has 40 slots and moves int(scale) slots a frame. At scale 1 a point comes back
        // after 40 frames, at 2 after 20. At 0.5 the step is 0, so the camera keeps reading its
        // first slot.
        float scale;
        int framesBehind;  // 0: it does not move
    } rows[] = {{1.0f, 40}, {2.0f, 20}, {0.5f, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.scale);
        g->courseZ = -50.0f;
        g->shake = 0;
        // The whole trail is filled with the starting point, so the camera reads a known -50 until
        // the first recorded points come round. Each scale starts from the same state.
        for (KfVectorNNGL& v : g->cameraTrail)
            v = KfVectorPoint(-95.0f, 20.0f, -50.0f);
        g->trailSlot = 0;
        setScale(r.scale);
        std::vector<float> course;
        // 45 frames reach past the 40 of the slowest moving case, so that its last five read
        // recorded points. The last z is -50 - 8 * 44 = -402, still on the flat ground that keeps
        // the height constant.
        for (int k = 0; k < 45; k++) {
            g->courseZ = -50.0f - 8.0f * float(k);
            course.push_back(g->courseZ);
            const int slot = g->trailSlot;
            // Called alone and not through a tick, so that the scroll does not alter the course
            // point set above.
            g->camera_control();
            EXPECT_EQ(g->trailSlot, (slot + int(r.scale)) % 40) << "steps per frame";
            // At scale 1, frame 40 reads course[0] = -50 and frame 41 reads course[1] = -58.
            // Before that, and for the case that never moves, it is the point the trail was filled
            // with.
            const float baseZ = r.framesBehind && k >= r.framesBehind ? course[size_t(k - r.framesBehind)] : -50.0f;
            EXPECT_NEAR(g->cameraPosition.z, baseZ + 30.0f - 10.0f, 1e-3f) << k;
            EXPECT_NEAR(g->cameraPosition.y, 20.0f + 90.0f, 1e-3f);
            // The target follows the course point in the same frame; the delay applies to the
            // camera's position.
            EXPECT_NEAR(g->cameraTarget.z, g->courseZ - 10.0f, 1e-3f);
        }
    }
}

TEST_F(PedalGame19Test, AHitShakesTheCameraByItsOffsetsForFourCounts)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    g->scrollSpeed = -1.05f;
    tick();
    // A standing obstacle at the runner: crash, shake 4.
    place(g, P07_STAND, -105.0f, g->player1->position.z);
    // The size of the offset is the count that is left, from 4 down to 0. Its sign changes from
    // frame to frame, and z goes the opposite way to y.
    const float offsets[5][2] = {{-4, 4}, {3, -3}, {-2, 2}, {1, -1}, {0, 0}};  // y, z
    for (int f = 0; f < 5; f++) {
        tick();
        const float y = g->calc_y(g->courseZ) + 20.0f;
        // Taking away the course's height and the usual 20 leaves the shake alone. In z the same
        // is done by adding back the 10 by which the target lies ahead.
        EXPECT_NEAR(g->cameraTarget.y - y, offsets[f][0], 1e-3f) << f;
        // The course moved on after the camera (its z was taken this frame).
        EXPECT_NEAR(g->cameraTarget.z + 10.0f - g->courseZ, offsets[f][1], 1e-3f) << f;
        EXPECT_EQ(g->cameraTarget.x, -95.0f);
    }
    EXPECT_EQ(g->player1->state, P07_CRASH);
}

// ---------------------------------------------------------------------------
// Runners on the pedal

TEST_F(PedalGame19Test, APressJumpsAStandingRunnerWhichIsAirborneFromItsThirdToItsFortyFourthFrame)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_player* r = g->player1;
    ASSERT_NE(r, nullptr);
    ASSERT_NE(r->motion[P07_JUMP], nullptr);
    tick();
    press(0);
    EXPECT_EQ(r->state, P07_JUMP);
    EXPECT_EQ(r->frame, 0.0f);
    EXPECT_EQ(rec.played(P07_SE_JUMP1_A), 1);
    EXPECT_EQ(rec.played(P07_SE_JUMP1_B), 1);
    std::vector<int> air;
    // The press took the first frame of the jump, so f = 1 is its second. Airborne from f = 2 to
    // 43 is then the third to the forty-fourth frame, 42 in all.
    for (int f = 1; f < 60 && r->state == P07_JUMP; f++) {
        if (f == 20) {
            // Stands in for the tick of this round, so the loop still counts one frame per turn.
            press(0);  // in the air: no new jump
            EXPECT_EQ(rec.played(P07_SE_JUMP1_A), 1);
        } else {
            tick();
        }
        if (r->airborne)
            air.push_back(f);
    }
    ASSERT_FALSE(air.empty());
    EXPECT_EQ(air.front(), 2);
    EXPECT_EQ(air.back(), 43);
    EXPECT_EQ(air.size(), 42u);
    EXPECT_EQ(r->state, P07_RUN) << "the jump motion ended";
    EXPECT_EQ(rec.createdCount(P07_FX_BURST), 1) << "the landing dust";
    EXPECT_EQ(rec.lastCreated(P07_FX_BURST)->packageEntry, 7);

    // A caught runner and a runner that cannot act do not jump.
    for (int state : {P07_CAUGHT, P07_CRASH}) {
        r->state = state;
        // A long hold keeps the caught runner from getting free by itself during these frames.
        r->holdTime = 1000.0f;
        // The caught runner may act, so its state alone has to prevent the jump; the crashing one
        // is held back as a runner that cannot act.
        r->canAct = state == P07_CAUGHT ? 1 : 0;
        r->frame = 0.0f;
        pedal(0, true);
        tick();
        pedal(0, false);
        EXPECT_NE(r->state, P07_JUMP) << state;
        tick();
    }
    EXPECT_EQ(rec.played(P07_SE_JUMP1_A), 1);
}

TEST_F(PedalGame19Test, AnAirborneRunnerPassesOverObstaclesAndCatchersButCollectsItems)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_player* r = g->player1;
    const struct {
        int type;
        bool airborne;
        int state;  // the runner's state after the touch
        bool kept;  // the object stays active
    } rows[] = {
        {P07_STAND, true, P07_JUMP, true},    {P07_MOVING, true, P07_JUMP, true},
        {P07_CATCHER, true, P07_JUMP, true},  {P07_STAND2, true, P07_JUMP, true},
        {P07_ITEM, true, P07_JUMP, false},    {P07_STAND, false, P07_CRASH, true},
        {P07_MOVING, false, P07_CRASH, false}, {P07_CATCHER, false, P07_CAUGHT, false},
        {P07_ITEM, false, P07_RUN, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.type << " airborne " << row.airborne);
        clearCourse(g);
        // Each row sets up the runner afresh, because the row before may have left it crashing or
        // caught, the course held or the camera shaking.
        r->state = row.airborne ? P07_JUMP : P07_RUN;
        r->airborne = row.airborne ? 1 : 0;
        r->canAct = 1;
        r->safeTime = 0.0f;
        g->holdFlag = 0;
        g->shake = 0;
        const float gauge = g->gauge[0];
        // Three units ahead is well within the touch depth of 8, so the result depends on the type
        // and on being airborne and not on the distance.
        C_p07_obj* o = place(g, row.type, -105.0f, r->position.z - 3.0f);
        // Only the handling of objects runs, so the airborne flag set by hand is what decides and
        // no motion frame can replace it.
        g->obj_manage(true);
        EXPECT_EQ(r->state, row.state);
        EXPECT_EQ(o->active != 0, row.kept);
        EXPECT_EQ(g->gauge[0] > gauge, row.type == P07_ITEM);
        EXPECT_EQ(g->shake, row.state == P07_CRASH ? 4 : 0);
        o->visible = o->active = 0;
        o->holding = 0;
    }
    EXPECT_EQ(rec.played(P07_SE_CRASH), 1) << "the standing obstacle";
    EXPECT_EQ(rec.played(P07_SE_BREAK), 1) << "the moving obstacle breaks";
    EXPECT_EQ(rec.played(P07_SE_HURT1), 2);
    EXPECT_EQ(rec.played(P07_SE_CAUGHT), 1);
}

TEST_F(PedalGame19Test, TouchesUseTheDifferencesTruncatedTowardZero)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    C_p07_player* r = g->player1;
    // A touch needs both truncated differences small: under 5 across and under 8 along. -7.9
    // becomes -7 and touches, which rounding down to -8 would deny; 8.0 and -8.5 both become 8 in
    // size and miss.
    const struct {
        float dx, dz;
        bool touched;
    } rows[] = {
        {0.0f, 7.9f, true},   {0.0f, -7.9f, true}, {0.0f, 8.0f, false}, {0.0f, -8.5f, false},
        {4.9f, 0.0f, true},   {-4.9f, 0.0f, true}, {5.0f, 0.0f, false}, {-5.2f, 0.0f, false},
        {4.99f, 7.99f, true}, {0.0f, 0.0f, true},
    };
    for (const auto& row : rows) {
        clearCourse(g);
        r->state = P07_RUN;
        r->safeTime = 0.0f;
        C_p07_obj* o = place(g, P07_ITEM, -105.0f, r->position.z - row.dz);
        // Moving the item sideways also takes it off the lane's exact x, so place() gives another
        // item for the next row. With dx = 0 it is the same one again, which place() makes active
        // once more.
        o->position.x = -105.0f - row.dx;
        g->obj_manage(true);
        EXPECT_EQ(o->active == 0, row.touched) << row.dx << ", " << row.dz;
    }
}

TEST_F(PedalGame19Test, ACrashFallsBackCatchesUpWithSafeTimeAndTouchesNothingWhileItLasts)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_player* r = g->player1;
    // The full speed takes 21 frames from a standstill, so 25 are enough to reach it.
    for (int f = 0; f < 25; f++)
        tick();
    ASSERT_EQ(g->scrollSpeed, -1.05f);
    place(g, P07_STAND, -105.0f, r->position.z);
    tick();
    ASSERT_EQ(r->state, P07_CRASH);
    EXPECT_EQ(g->combo[0], 0);
    std::vector<int> road = {r->state};
    float safeAtCatchUp = -1.0f, safeAtRun = -1.0f, maxBack = 0.0f;
    // The runner starts and ends in a changed state list, so the end is P07_RUN with more than two
    // entries in the list, that is after both the crash and the catching up have been seen.
    for (int f = 0; f < 100 && !(r->state == P07_RUN && road.size() > 2); f++) {
        tick();
        maxBack = std::max(maxBack, r->backZ);
        if (r->state != road.back()) {
            road.push_back(r->state);
            // The drawing of the same frame already counted one frame down.
            if (r->state == P07_CATCHUP)
                safeAtCatchUp = r->safeTime;
            if (r->state == P07_RUN)
                safeAtRun = r->safeTime;
        }
        if (r->state == P07_CRASH || r->state == P07_CATCHUP) {
            EXPECT_EQ(r->canAct, 0);
        }
    }
    EXPECT_EQ(road, (std::vector<int>{P07_CRASH, P07_CATCHUP, P07_RUN}));
    // One frame has been counted down already, so the time given is 600 on catching up, and 60
    // when the runner runs again.
    EXPECT_EQ(safeAtCatchUp, 599.0f);
    EXPECT_EQ(safeAtRun, 59.0f);
    EXPECT_GT(maxBack, 15.0f) << "fell behind while crashing";
    EXPECT_EQ(r->backZ, 0.0f);
    EXPECT_EQ(r->canAct, 1);

    // Any safe time left: no touch at all, items included.
    for (int type : {P07_ITEM, P07_STAND, P07_CATCHER}) {
        clearCourse(g);
        // The drawing counts the safe time down, and obj_manage is called without it here, so the
        // half frame is still left when the touches are looked at.
        r->safeTime = 0.5f;
        C_p07_obj* o = place(g, type, -105.0f, r->position.z);
        g->obj_manage(true);
        EXPECT_EQ(o->active, 1) << type;
        EXPECT_EQ(r->state, P07_RUN);
    }
    r->safeTime = 0.0f;
    C_p07_obj* o = place(g, P07_ITEM, -105.0f, r->position.z);
    g->obj_manage(true);
    EXPECT_EQ(o->active, 0) << "collected at a safe time of exactly 0";
}

// ---------------------------------------------------------------------------
// Catches

TEST_F(PedalGame19Test, ACatchStopsTheCourseWhichEitherPlayersPressesPushesUntilTheHoldIsUsedUp)
{
    CPedalGame07* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    for (int f = 0; f < 25; f++)
        tick();
    C_p07_player* r = g->player1;
    C_p07_obj* catcher = place(g, P07_CATCHER, -105.0f, r->position.z - 2.0f);
    tick();
    ASSERT_EQ(r->state, P07_CAUGHT);
    EXPECT_EQ(r->holdTime, 30.0f);
    EXPECT_EQ(g->holdFlag, 1);
    EXPECT_EQ(g->scrollSpeed, 0.0f);
    EXPECT_EQ(catcher->holding, 1);
    EXPECT_EQ(rec.played(P07_SE_CAUGHT), 1);
    ASSERT_EQ(dbl.signs.size(), 2u);
    // Both players get a sign although only player 1 is caught, since either one's presses push
    // the course on.
    for (int q = 0; q < 2; q++) {
        EXPECT_EQ(dbl.signs[size_t(q)].player, q);
        EXPECT_EQ(dbl.signs[size_t(q)].time, 99999.0f);
        EXPECT_EQ(dbl.signs[size_t(q)].kind, 1);
        EXPECT_EQ(dbl.signs[size_t(q)].item, 3);
    }

    tick();
    EXPECT_NEAR(g->scrollSpeed, -0.06f, 1e-6f) << "the crawl";
    // The hold is used up by the distance the course moves and not by time, which is why a faster
    // push shortens the catch.
    EXPECT_NEAR(r->holdTime, 30.0f - 0.06f, 1e-4f);
    // Player 2's press pushes it 0.2 faster, then it eases back by 0.01.
    press(1);
    // A push adds 0.2 to the crawl and the easing takes 0.01 off within the same frame: -0.06 -
    // 0.2 + 0.01 = -0.25. The next frame gives -0.24, and the press after that -0.24 - 0.2 + 0.01
    // = -0.43.
    EXPECT_NEAR(g->scrollSpeed, -0.06f - 0.2f + 0.01f, 1e-5f);
    EXPECT_EQ(rec.played(P07_SE_PUSH), 1);
    tick();
    EXPECT_NEAR(g->scrollSpeed, -0.24f, 1e-5f);
    EXPECT_NEAR(catcher->position.z, g->courseZ + 0.2f, 1e-4f) << "it rides along (then moves on its own)";
    // The caught player's own press counts too (and does not jump it).
    press(0);
    EXPECT_NEAR(g->scrollSpeed, -0.43f, 1e-5f);
    EXPECT_EQ(rec.played(P07_SE_PUSH), 2);
    EXPECT_EQ(r->state, P07_CAUGHT);

    // Pressing on until the hold is used up.
    int frames = 0;
    for (; frames < 600 && r->state == P07_CAUGHT; frames++) {
        // Even frames press and odd frames release, so that every press is a new one. The players
        // take turns: frames 0 and 1 belong to player 1, frames 2 and 3 to player 2.
        pedal(frames % 4 < 2 ? 0 : 1, frames % 2 == 0);
        tick();
    }
    // The loop can end on a frame with a pedal down, and a press left over would make the freed
    // runner jump.
    pedal(0, false);
    pedal(1, false);
    ASSERT_EQ(r->state, P07_RUN);
    EXPECT_LT(frames, 150) << "the presses shortened the catch";
    EXPECT_EQ(rec.played(P07_SE_RELEASE), 0);
    // The runner is free one frame before the catcher lets go; the release sound, the signs and
    // the hold flag follow in this tick.
    tick();
    EXPECT_EQ(catcher->holding, 0);
    EXPECT_EQ(rec.played(P07_SE_RELEASE), 1);
    EXPECT_EQ(dbl.signRemovals, (std::vector<int>{0, 1}));
    EXPECT_EQ(g->holdFlag, 0);
    tick();
    EXPECT_LT(g->scrollSpeed, -0.06f) << "the course speeds up again";
}

TEST_F(PedalGame19Test, UnpushedTheCatchLastsAboutFiveHundredFramesAndEndsForOnePlayerToo)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_player* r = g->player1;
    place(g, P07_CATCHER, -105.0f, r->position.z);
    tick();
    ASSERT_EQ(r->state, P07_CAUGHT);
    EXPECT_EQ(dbl.signs.size(), 1u) << "one sign for the one player";
    int frames = 0;
    for (; frames < 700 && r->state == P07_CAUGHT; frames++)
        tick();
    // The hold of 30 at the crawl of 0.06 a frame lasts 30 / 0.06 = 500 frames. The tolerance
    // takes in the rounding of that many subtractions and the frames at either end.
    EXPECT_NEAR(frames, 500, 2);
    tick();
    EXPECT_EQ(rec.played(P07_SE_RELEASE), 1);
    EXPECT_EQ(dbl.signRemovals, (std::vector<int>{0, 1})) << "both players' signs";
}

// ---------------------------------------------------------------------------
// The empress

TEST_F(PedalGame19Test, TheEmpressArrivesAheadLeavesAndComesBackBehind)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_empress* e = g->empress;
    ASSERT_NE(e, nullptr);
    for (int f = 0; f < 25; f++)
        tick();
    // Large enough to outlast the test while it is counted down frame by frame.
    g->player1->safeTime = 1e6f;  // her strikes are tested elsewhere
    // Placed one unit short, so that the scroll of -1.05 crosses -1600 within the tick. The steps
    // to -2599 and -3029.5 further down do the same for her leaving and her return.
    g->courseZ = -1599.0f;
    tick();
    ASSERT_EQ(g->subPhase, 2);
    EXPECT_EQ(e->active, 1);
    EXPECT_EQ(e->rotation.y, 0);
    EXPECT_LT(e->position.z, g->courseZ) << "ahead of the runners";
    EXPECT_EQ(rec.played(P07_SE_ARRIVE), 1);
    EXPECT_EQ(rec.played(P07_SE_AHEAD), 1);
    // The recorder keeps pairs of slot and sound, so this finds the loop only if it was started in
    // the empress's own slot.
    const auto boss = std::find(rec.se.begin(), rec.se.end(), std::make_pair(int(g->bossSoundSlot), int(P07_SE_BOSS_LOOP)));
    EXPECT_NE(boss, rec.se.end()) << "the loop in the boss slot";
    EXPECT_EQ(e->effectsOn, 1);
    EXPECT_EQ(dbl.trunks.size(), 6u);
    EXPECT_TRUE(rec.alive(P07_FX_HAND1));
    EXPECT_TRUE(rec.alive(P07_FX_HAND2));
    int first = 0;
    for (; first < 300 && e->state == 0; first++) {
        g->courseZ = -1700.0f;  // held in sub-phase 2
        tick();
    }
    EXPECT_EQ(first, 140) << "the first attack 140 frames after she arrived";
    EXPECT_EQ(e->state, 1);

    // In the middle of the attack she leaves.
    for (int f = 0; f < 60; f++) {
        g->courseZ = -1700.0f;
        tick();
    }
    ASSERT_TRUE(rec.alive(P07_FX_WARN1)) << "her warning on lane 1";
    // Taken just before she leaves, so that exactly one more stop of her slot can be asked for.
    const int stops = int(std::count(rec.seStops.begin(), rec.seStops.end(), g->bossSoundSlot));
    g->courseZ = -2599.0f;
    tick();
    EXPECT_EQ(g->subPhase, 4);
    EXPECT_EQ(e->active, 0);
    EXPECT_EQ(rec.played(P07_SE_LEAVE), 1);
    EXPECT_EQ(std::count(rec.seStops.begin(), rec.seStops.end(), g->bossSoundSlot), stops + 1);
    EXPECT_TRUE(dbl.trunks.empty()) << "her trunks stop in the frame she goes";
    EXPECT_FALSE(rec.alive(P07_FX_HAND1));
    EXPECT_FALSE(rec.alive(P07_FX_HAND2));
    EXPECT_TRUE(rec.alive(P07_FX_WARN1)) << "the warning stays";
    EXPECT_EQ(e->effectsOn, 0);

    // Behind the runners from -3030 on.
    g->courseZ = -3000.0f;
    tick();
    EXPECT_EQ(e->active, 0);
    // Her attack ran on while she was away; idle again for the return.
    e->state = 0;
    g->courseZ = -3029.5f;
    tick();
    ASSERT_EQ(e->active, 1);
    EXPECT_EQ(e->rotation.y, 0x8000);
    EXPECT_GT(e->position.z, g->courseZ) << "behind the runners";
    EXPECT_EQ(rec.played(P07_SE_BEHIND), 1);
    // The timer has been counted once in the tick of her return, so it was set to 200. From 199 it
    // takes 199 frames to reach 0 and one more to start the attack, which makes the 200 counted
    // below.
    EXPECT_EQ(e->attackTimer, 199);
    for (first = 0; first < 300 && e->state == 0; first++) {
        g->courseZ = -3100.0f;
        tick();
    }
    EXPECT_EQ(first, 200) << "the first attack 200 frames after she came back";
}

// Runs her state machine alone while active; per frame the motion frame
// offset and the flags it set.
struct Sample {
    int state;
    // Counted from the start of the state's own motion, so the windows of each attack can be
    // written without knowing where its motion lies.
    float d;
    uint8_t warn1, warn2, strike1, strike2;
    // Running totals since the test began, not starts in this frame; they carry over from one
    // attack to the next.
    int leftStarts, rightStarts;
};

std::vector<Sample> runAttack(C_p07_empress* e, Doubles& dbl, int frames)
{
    std::vector<Sample> out;
    for (int f = 0; f < frames; f++) {
        // Called directly, without boss_control, so the flags in a sample are those this step left
        // behind, before the game has acted on them.
        e->empress_state_control();
        const float start = e->motion[e->state] ? e->motion[e->state]->GetStartMotionFrame() : 0.0f;
        // Left tails restart trunks 3 and 5, right tails 4 and 6.
        out.push_back({e->state, e->frame - start, e->warn1, e->warn2, e->strike1, e->strike2, dbl.startsOf(2),
                       dbl.startsOf(3)});
    }
    return out;
}

TEST_F(PedalGame19Test, HerAttacksRunOneThreeTwoAndBackToIdleWithTheirWindows)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    C_p07_empress* e = g->empress;
    e->active = 1;
    e->state = 1;
    e->frame = 0.0f;
    const std::vector<Sample> s = runAttack(e, dbl, 1200);
    std::vector<int> road = {1};
    for (const Sample& x : s)
        if (x.state != road.back())
            road.push_back(x.state);
    EXPECT_EQ(road, (std::vector<int>{1, 3, 2, 0})) << "then idle";

    // Attack 1: frames d of its motion with the flags they raise.
    auto at = [&](int state, float d) -> const Sample* {
        for (const Sample& x : s)
            if (x.state == state && x.d == d)
                return &x;
        return nullptr;
    };
    // The rows sit on the edges of the windows. In attack 1 the warning is off at 40, on from 41
    // to 79 and off at 80, where nothing is raised; the strike is on from 81 to 89 and off at 90.
    const struct {
        int state;
        float d;
        uint8_t warn1, warn2, strike1, strike2;
    } rows[] = {
        {1, 40, 0, 0, 0, 0},  {1, 41, 1, 0, 0, 0},  {1, 79, 1, 0, 0, 0},   {1, 80, 0, 0, 0, 0},
        {1, 81, 0, 0, 1, 0},  {1, 89, 0, 0, 1, 0},  {1, 90, 0, 0, 0, 0},   {1, 164, 0, 1, 0, 0},
        {1, 204, 0, 0, 0, 1}, {1, 213, 0, 0, 0, 0}, {2, 50, 1, 1, 0, 0},   {2, 90, 0, 0, 1, 1},
        {2, 150, 1, 1, 0, 0}, {2, 180, 0, 0, 1, 1}, {3, 50, 1, 0, 0, 0},   {3, 75, 0, 0, 1, 0},
        {3, 260, 0, 0, 0, 1}, {3, 430, 0, 0, 1, 1}, {3, 498, 0, 0, 1, 1},  {3, 500, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        const Sample* x = at(r.state, r.d);
        ASSERT_NE(x, nullptr) << r.state << " " << r.d;
        EXPECT_EQ(x->warn1, r.warn1) << r.state << " " << r.d;
        EXPECT_EQ(x->warn2, r.warn2) << r.state << " " << r.d;
        EXPECT_EQ(x->strike1, r.strike1) << r.state << " " << r.d;
        EXPECT_EQ(x->strike2, r.strike2) << r.state << " " << r.d;
    }
    // Tails: attack 1 fires two left tails, attack 3 (next) four left and
    // four right, attack 2 two left (one for both rows of one window) and one
    // right.
    EXPECT_EQ(at(1, 50)->leftStarts, 0);
    EXPECT_EQ(at(1, 51)->leftStarts, 1);
    EXPECT_EQ(at(1, 59)->leftStarts, 1) << "not twice within 10 frames";
    EXPECT_EQ(at(1, 174)->leftStarts, 2);
    EXPECT_EQ(at(1, 220)->leftStarts, 2);
    EXPECT_EQ(at(1, 220)->rightStarts, 0);
    EXPECT_EQ(at(3, 45)->rightStarts, 1);
    // Totals in the order the attacks run, 1, 3, 2: the left tails go from 2 to 6 to 8, the right
    // ones from 0 to 4 to 5.
    EXPECT_EQ(at(3, 510)->leftStarts, 6);
    EXPECT_EQ(at(3, 510)->rightStarts, 4);
    EXPECT_EQ(s.back().leftStarts, 8);
    EXPECT_EQ(s.back().rightStarts, 5);
    EXPECT_EQ(dbl.startsOf(4), 8) << "trunk 5 with every left tail";
    EXPECT_EQ(dbl.startsOf(5), 5) << "trunk 6 with every right tail";
    // The places 2 to 5 were started 8 + 5 + 8 + 5 = 26 times, yet one trunk for each of them is
    // alive.
    EXPECT_EQ(dbl.trunks.size(), 4u) << "each restart released the trunk before";
    // Idle for 100 frames and again.
    e->attackTimer = 100;
    int idle = 0;
    for (; idle < 200 && e->state == 0; idle++)
        e->empress_ai();
    // The timer runs from 100 to 0 and the attack begins on the call after that, hence 101.
    EXPECT_EQ(idle, 101);
}

TEST_F(PedalGame19Test, TheLateCueFiresOncePerPassBeyondFrame360OfAttack3)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_empress* e = g->empress;
    g->player1->safeTime = 1e6f;
    for (int pass = 0; pass < 2; pass++) {
        e->state = 3;
        // Starting at 300 lets the 150 ticks run past 360 without playing the whole attack first.
        e->frame = 300.0f;
        e->lateLatch = 0;
        g->courseZ = -1700.0f;
        // Needed in the first pass alone: one tick beyond -1600 brings the game into sub-phase 2,
        // and it is still there for the second.
        if (g->subPhase == 0) {
            g->courseZ = -1601.0f;
            tick();
        }
        ASSERT_EQ(g->subPhase, 2);
        int cueFrames = 0;
        for (int f = 0; f < 150; f++) {
            g->courseZ = -1700.0f;
            tick();
            cueFrames += e->lateCue;
        }
        EXPECT_EQ(cueFrames, 1) << "set for one frame: the game plays and clears it";
        EXPECT_EQ(rec.played(P07_SE_LATE_AHEAD), pass + 1);
    }
    e->state = 3;
    e->frame = 380.0f;
    // With the latch already set, a frame beyond 360 must raise no cue; going back to frame 100
    // clears the latch, so that the next pass can give its cue.
    e->lateLatch = 1;
    e->empress_state_control();
    EXPECT_EQ(e->lateCue, 0) << "latched";
    e->frame = 100.0f;
    e->empress_state_control();
    EXPECT_EQ(e->lateLatch, 0);
}

TEST_F(PedalGame19Test, AStrikeCrashesOnlyARunnerOnTheGroundOfAPlayingLaneAndSubPhase4SwapsTheLanes)
{
    CPedalGame07* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_empress* e = g->empress;
    e->active = 1;
    const struct {
        int state;
        float safe;
        bool crashes;
    } rows[] = {
        {P07_RUN, 0.0f, true},        {P07_CAUGHT, 0.0f, true},  {P07_JUMP, 0.0f, false},
        {P07_CATCHUP, 0.0f, false},   {P07_CRASH, 0.0f, false},  {P07_RUN, 0.5f, false},
        {P07_CAUGHT, 0.01f, false},
    };
    for (int sub : {2, 4}) {
        g->subPhase = static_cast<int8_t>(sub);
        for (const auto& r : rows) {
            for (int lane = 0; lane < 2; lane++) {
                SCOPED_TRACE(testing::Message() << "sub " << sub << " state " << r.state << " lane " << lane);
                // Both runners get the same state, so the one that is not struck shows by its
                // unchanged state that the strike kept to its lane.
                for (C_p07_player* p : {g->player1, g->player2}) {
                    p->state = r.state;
                    p->safeTime = r.safe;
                    p->holdTime = 100.0f;
                }
                e->strike1 = lane == 0;
                e->strike2 = lane == 1;
                // Idle with a long time to go, so that no attack begins and the strike flags set
                // by hand stay as they are.
                e->state = 0;
                e->attackTimer = 1000;
                const int strikes = rec.played(P07_SE_STRIKE);
                g->boss_control();
                // Facing the other way in sub-phase 4, her lanes change places.
                const int hit = sub == 4 ? 1 - lane : lane;
                C_p07_player* struck = hit == 0 ? g->player1 : g->player2;
                C_p07_player* other = hit == 0 ? g->player2 : g->player1;
                // A runner that was already crashing stays in that state without being struck, so
                // the state cannot tell the two apart; the count of strike sounds below does.
                EXPECT_EQ(struck->state == P07_CRASH, r.crashes || r.state == P07_CRASH);
                EXPECT_EQ(other->state, r.state);
                EXPECT_EQ(rec.played(P07_SE_STRIKE), strikes + (r.crashes ? 1 : 0));
            }
        }
    }
    EXPECT_GT(rec.played(P07_SE_HURT1), 0);
    EXPECT_GT(rec.played(P07_SE_HURT2), 0);
}

TEST_F(PedalGame19Test, ALaneWhosePlayerDoesNotPlayGetsNoWarningAndNoStrike)
{
    CPedalGame07* g = playing();  // player 1 alone
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_empress* e = g->empress;
    e->active = 1;
    g->subPhase = 2;
    e->attackTimer = 1000;
    e->warn1 = e->warn2 = 1;
    e->strike2 = 1;
    g->player1->state = P07_RUN;
    g->boss_control();
    EXPECT_TRUE(rec.alive(P07_FX_WARN1));
    const SAcrPlayCreateParam* w = rec.lastCreated(P07_FX_WARN1);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->bank, PEDALGAME07_ACR_BANK);
    EXPECT_EQ(w->packageEntry, 0);
    EXPECT_EQ(w->resourceEntry, 2);
    EXPECT_EQ(w->layer, 15);
    EXPECT_EQ(w->pos[2], 0.0f);
    EXPECT_EQ(rec.createdCount(P07_FX_WARN2), 0);
    EXPECT_EQ(g->player1->state, P07_RUN) << "lane 2's strike hits nobody";
    EXPECT_EQ(rec.played(P07_SE_STRIKE), 0);
    // The warning ends when its window closes.
    e->warn1 = 0;
    e->lastWarn1 = 1;
    g->boss_control();
    EXPECT_FALSE(rec.alive(P07_FX_WARN1));
}

TEST_F(PedalGame19Test, ObstaclesNearHerBreakButItemsAndFartherObstaclesDoNot)
{
    CPedalGame07* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    C_p07_empress* e = g->empress;
    // Keeps both runners from touching anything, so whatever breaks was broken by the empress.
    g->player1->safeTime = g->player2->safeTime = 1e6f;
    e->position = KfVectorPoint(-90.0f, 0.0f, g->courseZ - 60.0f);
    // Her node 2 stands over her position in z.
    const float z = e->position.z;
    // The distances are truncated here too: 7.9 and 7.5 become 7 and are within reach, 8.5 becomes
    // 8 and is not. The first two stand on different lanes, so she is shown to break obstacles on
    // both.
    C_p07_obj* near1 = place(g, P07_STAND, -105.0f, z - 7.9f);
    C_p07_obj* near2 = place(g, P07_MOVING, -75.0f, z + 7.5f);
    C_p07_obj* far = place(g, P07_STAND, -75.0f, z - 8.5f);
    C_p07_obj* item = place(g, P07_ITEM, -105.0f, z);
    e->active = 0;
    g->obj_manage(true);
    EXPECT_EQ(near1->active, 1) << "not while she is away";
    e->active = 1;
    g->obj_manage(true);
    EXPECT_EQ(near1->active, 0);
    EXPECT_EQ(near1->visible, 0);
    EXPECT_EQ(near2->active, 0);
    EXPECT_EQ(far->active, 1);
    EXPECT_EQ(item->active, 1);
    EXPECT_EQ(rec.played(P07_SE_BREAK), 2);
    EXPECT_EQ(g->shake, 4);
    const SAcrPlayCreateParam* fx = rec.lastCreated(near2->effectId);
    ASSERT_NE(fx, nullptr);
    EXPECT_EQ(fx->packageEntry, 4);
    EXPECT_EQ(fx->resourceEntry, 16);
    EXPECT_EQ(fx->pos[2], near2->position.z);
    EXPECT_GE(near2->effectId, 11);
    EXPECT_LE(near2->effectId, 20);
}

// ---------------------------------------------------------------------------
// End phases and teardown

void PedalGame19Test::endPhase(bool win)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    // A moving obstacle sounding in its slot, a warning up and left by her
    // going away.
    C_p07_obj* mover = place(g, P07_MOVING, -105.0f, g->courseZ - 300.0f);
    tick();
    ASSERT_EQ(mover->soundOn, 1);
    C_p07_empress* e = g->empress;
    e->active = 1;
    e->warn1 = 1;
    g->subPhase = 2;
    e->attackTimer = 1000;
    g->boss_control();
    ASSERT_TRUE(rec.alive(P07_FX_WARN1));
    e->active = 0;
    // Forgets removals made earlier in the play, so the list checked below holds those of the end
    // phase alone.
    dbl.signRemovals.clear();
    if (win)
        g->gauge[0] = 0.5f;
    // Little enough to run out within the ten ticks below. The gauge then decides: raised to 0.5
    // it is a win, left alone a loss.
    g->timeLeft = 2.0f;
    for (int f = 0; f < 10 && g->phase == MG_LOOP; f++)
        tick();
    ASSERT_EQ(g->phase, win ? MG_SUCCESS : MG_FAILED);
    for (int f = 0; f < 20; f++)
        tick();
    int bursts = 0;
    // The landing dust uses the same id with another package entry, so the entry is compared as
    // well: 10 for the win, 6 for the loss. Twenty ticks were run before counting, so a burst
    // repeated in each frame would show.
    for (const SAcrPlayCreateParam& p : rec.created)
        if (p.id == P07_FX_BURST && p.packageEntry == (win ? 10 : 6)) {
            bursts++;
            EXPECT_EQ(p.resourceEntry, win ? 22 : 18);
        }
    EXPECT_EQ(bursts, 1);
    EXPECT_FALSE(rec.alive(P07_FX_WARN1));
    EXPECT_FALSE(rec.alive(P07_FX_WARN2));
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), g->bossSoundSlot), rec.seStops.end());
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), mover->soundSlot), rec.seStops.end());
    EXPECT_EQ(mover->soundOn, 0);
    EXPECT_EQ(dbl.signRemovals, (std::vector<int>{0, 1}));
    // On to the end: the game and everything it held go.
    for (int f = 0; f < 3000 && mg(); f++)
        tick();
    ASSERT_EQ(mg(), nullptr);
    EXPECT_TRUE(dbl.trunks.empty());
    EXPECT_TRUE(dbl.packages.empty());
    EXPECT_TRUE(rec.live.empty());
}

TEST_F(PedalGame19Test, AWinBurstsOnceKillsTheWarningsAndSilencesTheSounds)
{
    endPhase(true);
}

TEST_F(PedalGame19Test, ALossBurstsOnceKillsTheWarningsAndSilencesTheSounds)
{
    endPhase(false);
}

TEST_F(PedalGame19Test, Phase13AndTheDestructorDeleteEverythingAndEndEveryEffect)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    clearCourse(g);
    g->empress->active = 1;
    g->subPhase = 2;
    // With the empress active this one call starts all six of her trunks, so there is something
    // live to tear down.
    g->boss_control();
    ASSERT_EQ(dbl.trunks.size(), 6u);
    ASSERT_EQ(dbl.packages.size(), 6u);
    ASSERT_FALSE(rec.live.empty());
    g->phase = MG_CLEAR;
    g->PhaseMain();
    EXPECT_EQ(g->empress, nullptr);
    EXPECT_EQ(g->player1, nullptr);
    EXPECT_TRUE(std::all_of(std::begin(g->objects), std::end(g->objects), [](C_p07_obj* o) { return !o; }));
    EXPECT_TRUE(dbl.trunks.empty());
    EXPECT_TRUE(dbl.packages.empty());
    EXPECT_EQ(dbl.packageReleases, 6);
    EXPECT_TRUE(rec.live.empty());

    // Killed in the middle of the play: the destructor does the same.
    g->phase = MG_INIT;
    g->PhaseMain();
    g->phase = MG_LOOP;
    g->empress->active = 1;
    g->boss_control();
    ASSERT_EQ(dbl.trunks.size(), 6u);
    g->Kill();
    // The manager's pointer is cleared by hand before the clean-up deletes the killed game, so
    // that it does not keep the address of a deleted object.
    pGameMgr->miniGame = nullptr;
    modeTasks.ExecCleanUp();
    tasks.ExecCleanUp();
    EXPECT_TRUE(dbl.trunks.empty());
    EXPECT_TRUE(dbl.packages.empty());
    EXPECT_TRUE(rec.live.empty());
}

TEST_F(PedalGame19Test, ASecondPlayerJoiningStartsAFreshCourse)
{
    CPedalGame07* g = playing();
    ASSERT_NE(g, nullptr);
    for (int f = 0; f < 200; f++)
        tick();
    g->empress->active = 1;
    ticks(2);
    // Far enough from the starting -50 for the restart to be visible in courseZ.
    ASSERT_LT(g->courseZ, -100.0f);
    coin();
    button(1, gmtest::SW_START, true);
    tick();
    button(1, gmtest::SW_START, false);
    tick();
    ASSERT_EQ(g->joined, 1);
    bool clean = false;
    // The game must restart in the same object, so the loop also ends if the manager holds another
    // one. It stops at the rule or ready phase, before the new course has begun to move.
    for (int i = 0; i < 400 && g19() == g && g->phase != MG_RULE && g->phase != MG_READY; i++) {
        tick();
        if (g->phase == MG_INIT)
            clean = rec.live.empty() || (rec.live.size() == 1 && rec.live[0] == P07_FX_COURSE);
    }
    ASSERT_EQ(g19(), g);
    EXPECT_TRUE(clean) << "no effect of the first start";
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(g->seedCount, 2 * P07_COURSE_ROWS);
    ASSERT_NE(g->player2, nullptr);
    EXPECT_EQ(g->courseZ, -50.0f);
    EXPECT_EQ(g->scrollSpeed, 0.0f);
    EXPECT_EQ(g->subPhase, 0);
    ASSERT_NE(g->empress, nullptr);
    EXPECT_EQ(g->empress->active, 0);
    EXPECT_TRUE(dbl.trunks.empty()) << "the first empress's trunks went with her";
    // The packages of the first empress must have been released: twelve were loaded by now, and a
    // leak would leave more than six here.
    EXPECT_EQ(dbl.packages.size(), 6u) << "only the new empress's packages";
    for (int k = 0; k < g->seedCount; k++) {
        EXPECT_EQ(g->objects[k]->active, 1);
        EXPECT_EQ(g->objects[k]->visible, 1);
        EXPECT_EQ(g->objects[k]->soundOn, 0);
    }
}

}  // namespace
