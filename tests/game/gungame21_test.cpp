// The zombie-door game (mini game 11) and the placeholders (10 and 12): the
// schedules and tables, construction through the game manager, the
// placeholders' whole run, spawning frame by frame, and the shot and box
// tests.
#include <cmath>
#include <set>

#include "game/app/game_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "tests/game/gungame21_fixture.h"

namespace {

using namespace g21test;

// ---------------------------------------------------------------------------
// Tables

int UsedRows(const SZombieRec* rows)
{
    // Counts from the top and stops at the first row whose state is not 2, so a gap would hide the
    // rows behind it. The bound comes first in the condition, so a completely filled table is not
    // read past its end.
    int n = 0;
    while (n < GUN21_TBL_ROWS && rows[n].state == 2)
        n++;
    return n;
}

TEST(GunGame21Tables, WavesHoldTheirRowsTypesAndSides)
{
    // Wave index, number of used rows and the exact set of types. The sets are compared as a
    // whole, so a type that is missing from a wave fails the test just as an extra one does.
    const struct {
        int wave, rows;
        std::set<int> types;
    } cases[] = {{0, 19, {1}}, {1, 49, {0, 1}}, {2, 75, {0, 2}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wave);
        const SZombieRec* t = CGunGame21::m_ZombieTbl[c.wave];
        // This has to stop the test on failure, because the loops below split the table at c.rows:
        // used rows before it, zero rows from it on.
        ASSERT_EQ(UsedRows(t), c.rows);
        std::set<int> types;
        for (int r = 0; r < c.rows; r++) {
            types.insert(t[r].type);
            EXPECT_TRUE(t[r].angle == 0x4000 || t[r].angle == 0xc000) << r;
            EXPECT_GE(t[r].floor, 0);
            EXPECT_LE(t[r].floor, 2);
        }
        EXPECT_EQ(types, c.types);
        // The unused tail has to be zero because spawning does not stop at the last used row.
        // RowsAreUsedUpWhenEverySlotIsBusyAndZeroRowsStartAtTheEnd relies on these rows coming due
        // at time 0 with angle 0 and type 0.
        for (int r = c.rows; r < GUN21_TBL_ROWS; r++)
            ASSERT_TRUE(t[r].state == 0 && t[r].time == 0 && t[r].angle == 0) << r;
    }
    // Spot checks of single rows: time, floor, side, type.
    EXPECT_EQ(CGunGame21::m_ZombieTbl[0][0].time, 2950);
    // 0xc000 is the side that starts at x = 150 and walks towards smaller x; 0x4000 starts at x =
    // -150.
    EXPECT_EQ(CGunGame21::m_ZombieTbl[0][1].angle, 0xc000);
    EXPECT_EQ(CGunGame21::m_ZombieTbl[1][28].time, 1450);
    EXPECT_EQ(CGunGame21::m_ZombieTbl[2][74].floor, 2);
    // Row 74 is the last of the 75 used rows. Its time is 0 like that of the unused rows, so only
    // the state tells the two kinds apart.
    EXPECT_EQ(CGunGame21::m_ZombieTbl[2][74].time, 0);
}

TEST(GunGame21Tables, BombRowsAndDoorPlaces)
{
    const SZombieRec* first = CGunGame21::m_BombTbl[0];
    ASSERT_EQ(UsedRows(first), 1);
    EXPECT_EQ(first[0].time, 0);
    // Times are hundredths of a second left, not elapsed, so they fall from row to row while the
    // row index rises. 2950 is 29.5 seconds left, or 1770 frames.
    const int times[6] = {2950, 2400, 1900, 1400, 900, 400};
    for (int w : {1, 2}) {
        const SZombieRec* t = CGunGame21::m_BombTbl[w];
        ASSERT_EQ(UsedRows(t), 6) << w;
        for (int r = 0; r < 6; r++) {
            EXPECT_EQ(t[r].time, times[r]) << w << " " << r;
            EXPECT_TRUE(t[r].angle == 0x4000 || t[r].angle == 0xc000);
            EXPECT_EQ(t[r].type, 0);
        }
    }
    EXPECT_EQ(CGunGame21::m_BombTbl[1][0].floor, 2);
    EXPECT_EQ(CGunGame21::m_BombTbl[2][0].floor, 0) << "the third wave's first bomb walks the ground floor";
    // Four doors stand at x = -68 and 68 on the heights 83 and 0, and one in the middle at 41.5.
    // These three heights are also the y values at which zombies of floors 2, 0 and 1 start. The
    // values are exact in a float, so plain equality works.
    const float doors[5][3] = {{-68, 83, -13}, {68, 83, -13}, {0, 41.5f, -13}, {-68, 0, -13}, {68, 0, -13}};
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(CGunGame21::m_DoorPos[i].x, doors[i][0]);
        EXPECT_EQ(CGunGame21::m_DoorPos[i].y, doors[i][1]);
        EXPECT_EQ(CGunGame21::m_DoorPos[i].z, doors[i][2]);
        EXPECT_EQ(CGunGame21::m_DoorPos[i].w, 1.0f);
    }
}

// ---------------------------------------------------------------------------
// Construction and the norm

class GunGame21Test : public ZombieDoorTest {};

TEST_F(GunGame21Test, TheGameManagerMakesGameElevenWithItsThresholdsAndInitRun)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = GUN21_GAME_NO;
    gm()->level = 0;
    // Entered directly and without running a frame, so that the checks below see what construction
    // and Init leave behind, before any phase changes it.
    gm()->EnterMiniGame();
    CGunGame21* game = g();
    ASSERT_NE(game, nullptr);
    EXPECT_EQ(game->wave2Captures, 4);
    EXPECT_EQ(game->wave3Captures, 10);
    // The state Init leaves, before the game's own INIT phase has run.
    EXPECT_EQ(game->endHandDistance, 200.0f);
    EXPECT_EQ(game->endHandScale.x, 0.5f);
    EXPECT_EQ(game->holdLoopLimit, 25);
    EXPECT_EQ(game->firstCloseSound, 1);
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(game->doorStates[i], 1);
        EXPECT_EQ(game->heldBomb[i], -1);
        EXPECT_EQ(game->doorModels[i], nullptr) << "nothing is loaded before INIT";
    }
    // State 1 marks a free slot and state 2 one in use; CreateEnemy takes a slot only if it is
    // free.
    for (const SZombieRec& z : game->zombies) {
        EXPECT_EQ(z.state, 1);
        EXPECT_EQ(z.angle, 0x4000);
    }
}

TEST_F(GunGame21Test, NormFollowsTheLevelAndIsHalvedOnceForTwoPlayers)
{
    const int table[16] = {20, 22, 22, 22, 24, 24, 24, 26, 28, 32, 36, 40, 44, 48, 52, 54};
    for (int l = 0; l < 16; l++)
        EXPECT_EQ(CGunGame21::s_NormTbl[l], table[l]);
    struct Case {
        int level;
        bool two;
        int norm;
    };
    // One player keeps the table value, as level 9 does with 32. Two players get half: 54 / 2 = 27
    // at level 15 and 22 / 2 = 11 at level 1.
    for (const Case c : {Case{9, false, 32}, Case{15, true, 27}, Case{1, true, 11}}) {
        SCOPED_TRACE(c.level);
        gameLevel = c.level;
        ASSERT_NO_FATAL_FAILURE(play(true, c.two));
        EXPECT_EQ(g()->norm, c.norm);
        // A halving repeated in each frame would show here: 27 would already have dropped after
        // one more frame.
        frames(3);
        EXPECT_EQ(g()->norm, c.norm) << "halved once only";
        TearDown();
        // Each case needs a freshly built cabinet and game manager. Ending on SetUp also leaves a
        // live fixture after the last case for the framework's own TearDown.
        SetUp();
    }
}

// ---------------------------------------------------------------------------
// The placeholders

TEST_F(GunGame21Test, PlaceholdersOnlyRunOutTheirTime)
{
    for (int no : {int(GUN20_GAME_NO), int(GUN22_GAME_NO)}) {
        SCOPED_TRACE(no);
        ASSERT_NO_FATAL_FAILURE(enterToLoop(no));
        CMiniGame* game = current();
        ASSERT_TRUE(no == GUN20_GAME_NO ? dynamic_cast<CGunGame20*>(game) != nullptr
                                        : dynamic_cast<CGunGame22*>(game) != nullptr);
        const float startLeft = game->timeLeft;
        EXPECT_GT(startLeft, 5000.0f);
        // Entering the game has already recorded its loading and rule phases; from here on only
        // the phases of the run itself count.
        seen.clear();
        const size_t fxBefore = fx.made.size();
        bool endMarked = true;
        // The cap ends the test if MG_CLEAR is not reached. The game is looked up again each time
        // because a frame's clean-up can remove it.
        for (int i = 0; i < 7000 && current() && current()->phase != MG_CLEAR; i++) {
            frame();
            CMiniGame* c = current();
            if (!c)
                break;
            ASSERT_EQ(c->gauge[0], 0.0f);
            ASSERT_EQ(c->combo[0], 0);
            ASSERT_EQ(c->targetCount[0], 0);
            // The phase and the flag are read after the frame, so the end work must be done by the
            // end of the first frame spent in a result phase.
            if ((c->phase == MG_SUCCESS || c->phase == MG_FAILED) && !c->endWorkDone)
                endMarked = false;
        }
        EXPECT_TRUE(endMarked);
        EXPECT_NE(std::find(seen.begin(), seen.end(), int(MG_FAILED)), seen.end()) << "an untouched gauge fails";
        EXPECT_EQ(std::find(seen.begin(), seen.end(), int(MG_SUCCESS)), seen.end());
        EXPECT_EQ(fx.made.size(), fxBefore) << "no effect of its own";
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------
// Spawning

TEST_F(GunGame21Test, ARowStartsInTheFirstFrameItsTimeIsReached)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    quiet();
    game->zombieRow = 0;
    // timeLeft counts frames at 60 a second: 1771 * 100 / 60 is 2951.67, cut to 2951. That is
    // still above the first row's 2950, so nothing may start yet.
    game->timeLeft = 1771.0f;  // 2951 hundredths
    game->PlayLogic();
    EXPECT_EQ(game->zombieRow, 0);
    game->timeLeft = 1770.0f;  // 2950
    game->PlayLogic();
    EXPECT_EQ(game->zombieRow, 1);
    const SZombieRec& z = game->zombies[0];
    EXPECT_EQ(z.state, 2);
    EXPECT_EQ(z.type, 1);
    EXPECT_EQ(z.speed, 0.5f);
    EXPECT_EQ(game->zombiePositions[0].y, 41.5f);
    EXPECT_EQ(game->zombiePositions[0].z, 12.0f);
    // The spawn comes before the walk within one PlayLogic call, so a new zombie has already moved
    // by its speed when the call returns.
    EXPECT_NEAR(game->zombiePositions[0].x, -150.0f + 0.5f, 1e-4f) << "spawned, then one walking step";
}

TEST_F(GunGame21Test, NewZombiesStandBySideAndType)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    quiet();
    struct Case {
        int wave, row;
        float x, y, z, speed;
    };
    // Depth follows type and side: type 2 starts at z 0, type 0 at 6 and type 1 at 12, with 3
    // added on the right. Wave 1 row 1 is type 0 from the right, hence 9. Type 1 walks at 0.5, the
    // others at 1.8.
    const Case cases[] = {{1, 0, -150, 41.5f, 6, 1.8f},  {1, 1, 150, 41.5f, 9, 1.8f}, {1, 2, -150, 41.5f, 12, 0.5f},
                          {0, 1, 150, 0, 15, 0.5f},      {2, 0, -150, 83, 0, 1.8f},   {2, 2, 150, 83, 3, 1.8f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.wave << "/" << c.row);
        // With every slot freed, CreateEnemy takes slot 0 again, which is the one the checks read.
        for (SZombieRec& z : game->zombies)
            z.state = 1;
        game->wave = c.wave;
        // A leftover flag from the slot's previous zombie; the spawn has to clear it.
        game->knocked[0] = 1;
        // Called on its own, without PlayLogic, so no walking step follows and the start positions
        // can be compared exactly.
        game->CreateEnemy(c.row);
        EXPECT_EQ(game->zombies[0].state, 2);
        EXPECT_EQ(game->zombiePositions[0].x, c.x);
        EXPECT_EQ(game->zombiePositions[0].y, c.y);
        EXPECT_EQ(game->zombiePositions[0].z, c.z);
        EXPECT_EQ(game->zombies[0].speed, c.speed);
        EXPECT_EQ(game->knocked[0], 0);
        EXPECT_EQ(game->zombieMotions[0], DataMgr_GetData(GUN21_BANK, game->zombies[0].type == 0   ? 51
                                                                      : game->zombies[0].type == 1 ? 44
                                                                                                   : 49));
    }
}

TEST_F(GunGame21Test, RowsAreUsedUpWhenEverySlotIsBusyAndZeroRowsStartAtTheEnd)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    quiet();
    game->zombieRow = 0;
    game->bombRow = 0;
    // Just above zero, yet 0 in hundredths, so every row of the table is due at once and a single
    // PlayLogic call works through both tables to their ends.
    game->timeLeft = 0.005f;  // 0 hundredths
    game->PlayLogic();
    EXPECT_EQ(game->zombieRow, GUN21_TBL_ROWS);
    EXPECT_EQ(game->bombRow, GUN21_TBL_ROWS);
    int busy = 0, zeroRows = 0;
    for (int j = 0; j < GUN21_ZOMBIE_NUM; j++) {
        busy += game->zombies[j].state == 2;
        // The 19 used rows of the first wave fill slots 0 to 18, and the next 11 zero rows fill 19
        // to 29. Angle 0 is handled like the right side and type 0 walks at 1.8, which gives 150 -
        // 1.8 = 148.2.
        if (j >= 19) {
            zeroRows += game->zombies[j].angle == 0 && game->zombies[j].type == 0;
            EXPECT_NEAR(game->zombiePositions[j].x, 150.0f - 1.8f, 1e-3f) << j;
        }
    }
    EXPECT_EQ(busy, 30);
    EXPECT_EQ(zeroRows, 11);
    int bombs = 0;
    for (const SZombieRec& b : game->bombs)
        bombs += b.state == 2;
    // The first wave's bomb table has one used row, so 14 of these come from zero rows. Spawning
    // goes by a row's time and does not ask for state 2.
    EXPECT_EQ(bombs, 15);
    // With every slot busy a row changes nothing.
    const SZombieRec before = game->zombies[0];
    game->CreateEnemy(0);
    game->CreateSkull(0);
    EXPECT_EQ(game->zombies[0].time, before.time);
    EXPECT_EQ(game->zombies[0].floor, before.floor);
}

TEST_F(GunGame21Test, SkullsStartAtTheirFloorWithARunningTrunk)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    quiet();
    // Checked first, because the trunks expected below are started from this package.
    ASSERT_NE(game->skulls[0].package, nullptr);
    game->wave = 1;
    game->CreateSkull(0);  // 2950/2L
    game->CreateSkull(1);  // 2400/2R
    EXPECT_EQ(game->bombs[0].state, 2);
    EXPECT_EQ(game->skulls[0].position.x, -150.0f);
    // Skulls start 5 above their floor: 83 + 5 for floor 2.
    EXPECT_EQ(game->skulls[0].position.y, 88.0f);
    EXPECT_EQ(game->skulls[0].position.z, 3.0f);
    EXPECT_EQ(game->skulls[1].position.x, 150.0f);
    EXPECT_NE(game->skulls[0].trunk, nullptr);
    EXPECT_NE(game->skulls[1].trunk, nullptr);
    frame();
    // Both sides close in on the middle by 0.625 a frame, the left one with rising x and the right
    // one with falling x.
    EXPECT_NEAR(game->skulls[0].position.x, -150.0f + 0.625f, 1e-4f);
    EXPECT_NEAR(game->skulls[1].position.x, 150.0f - 0.625f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Shot and box tests

IzCollisionLine FrontLine(float x, float y, float z0, float length = 1.0f)
{
    IzCollisionLine l;
    l.pos = KfVectorPoint(x, y, z0);
    // The vector gives the direction towards the doors and is only one unit long by default. The
    // collision tests extend it far beyond that, as the hits from z = 100 show.
    l.vec = KfVectorDirection(0.0f, 0.0f, -length);
    return l;
}

TEST_F(GunGame21Test, ShotLinesHitTheDoorAndZombieRectangles)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    KfVectorNNGL d = KfVectorPoint(-68.0f, 83.0f, -13.0f);
    struct Case {
        float dx, dy, fromZ;
        int door, zombie;
    };
    // Offsets are from the door's bottom centre. The door's edges lie between 17.3 and 17.5 to
    // each side and between 26.3 and 26.5 up; the zombie's lie near 10 and 22. The last two cases
    // bracket the reach: from 286 the door at z = -13 is 299 away and hit, from 288 it is 301 away
    // and missed.
    const Case cases[] = {
        {0, 13, 100, 1, 1},      {17.3f, 0.1f, 100, 1, 0}, {-17.3f, 26.3f, 100, 1, 0}, {17.5f, 13, 100, 0, 0},
        {0, 26.5f, 100, 0, 0},   {0, -0.1f, 100, 0, 0},    {9.9f, 21.9f, 100, 1, 1},   {10.1f, 5, 100, 1, 0},
        {0, 22.1f, 100, 1, 0},   {0, 13, 286, 1, 1},       {0, 13, 288, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy << " from " << c.fromZ);
        IzCollisionLine l = FrontLine(d.x + c.dx, d.y + c.dy, c.fromZ);
        EXPECT_EQ(game->CheckShotCollision_Door(&d, &l), c.door);
        EXPECT_EQ(game->CheckShotCollision_Zombie(&d, &l), c.zombie);
    }
}

TEST_F(GunGame21Test, BoxTestsUseStrictBoundsAndTheirReach)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    KfVectorNNGL d = KfVectorPoint(0.0f, 41.5f, -13.0f);
    const float reach = 3.0f * 8.7f, far = 5.0f * 8.7f;
    // The points lie at z = 0 and the door at -13, so the expected hits also show that this depth
    // difference does not prevent one.
    auto at = [](float x, float y) { return KfVectorPoint(x, y, 0.0f); };
    struct Case {
        float x, y;
        int grab, bomb;
    };
    // The grab box ends at 26.1 to each side, and nextafter gives the closest float inside it, so
    // a bound that included its edge would fail. The bomb box is narrower, ending between 22.3 and
    // 22.4. Both share the height range: above 41.5 - 5 = 36.5 and below a limit between 67.8 and
    // 67.9.
    const Case cases[] = {
        {0, 41.5f, 1, 1},
        {std::nextafter(reach, 0.0f), 50, 1, 0},
        {reach, 50, 0, 0},
        {-std::nextafter(reach, 0.0f), 50, 1, 0},
        {22.3f, 50, 1, 1},
        {22.4f, 50, 1, 0},
        {-22.3f, 50, 1, 1},
        {-22.4f, 50, 1, 0},
        {0, 36.5f, 0, 0},
        {0, 36.6f, 1, 1},
        {0, 67.8f, 1, 1},
        {0, 67.9f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        KfVectorNNGL p = at(c.x, c.y);
        EXPECT_EQ(game->CheckDoorCollision_Zombie(&d, &p), c.grab);
        EXPECT_EQ(game->CheckDoorCollision_Bomb(&d, &p), c.bomb);
    }
    // The knock box lies on the approach side only, overlapping the grab
    // box between 17.4 and 26.1.
    game->zombies[0].angle = GUN21_ANGLE_LEFT;
    // The test takes a slot number and reads the side from that slot's angle, so slot 0 stands for
    // the left side and slot 1 for the right in the calls below.
    game->zombies[1].angle = GUN21_ANGLE_RIGHT;
    struct Knock {
        float x;
        int left, right;
    };
    // From the left, x must lie strictly between -43.5 and -17.4; the right side is the mirror
    // image. So -20 counts for the left only, and both edges count for neither.
    const Knock knocks[] = {{-20.0f, 1, 0}, {20.0f, 0, 1}, {-17.4f, 0, 0}, {-std::nextafter(far, 0.0f), 1, 0},
                            {-far, 0, 0},   {far, 0, 0},   {0.0f, 0, 0}};
    for (const Knock& k : knocks) {
        SCOPED_TRACE(k.x);
        KfVectorNNGL p = at(k.x, 50.0f);
        EXPECT_EQ(game->CheckDoorCollision_Zombie2(0, &d, &p), k.left);
        EXPECT_EQ(game->CheckDoorCollision_Zombie2(1, &d, &p), k.right);
    }
}

// ---------------------------------------------------------------------------
// Load and Clear

TEST_F(GunGame21Test, LoadMakesEverythingAndClearFreesItOnce)
{
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    // The stage uses the bank's own objects, whereas each door has a model of its own, as the
    // comparison of two doors further down shows.
    EXPECT_EQ(game->stageModels[0], DataMgr_GetObject3D(GUN21_BANK, 2));
    EXPECT_EQ(game->stageModels[1], DataMgr_GetObject3D(GUN21_BANK, 3));
    EXPECT_EQ(game->stageModels[2], DataMgr_GetObject3D(GUN21_BANK, 5));
    for (int i = 0; i < 5; i++) {
        EXPECT_NE(game->doorModels[i], nullptr);
        EXPECT_NE(game->handModels[i], nullptr);
        EXPECT_NE(game->markerScenes[i], nullptr);
        EXPECT_NE(game->markerCrops[i], nullptr);
        EXPECT_NE(game->paralysisEffects[i].package, nullptr);
        EXPECT_EQ(game->doorMotions[i], DataMgr_GetData(GUN21_BANK, 55));
    }
    // One model for each pair of type and slot, so any slot can take a zombie of any type.
    for (int t = 0; t < 3; t++)
        for (int j = 0; j < 30; j++)
            ASSERT_NE(game->zombieModels[t][j], nullptr);
    EXPECT_NE(game->doorModels[0], game->doorModels[1]) << "copies";
    game->Clear();
    // The second call must find the pointers already null; otherwise it would free the same
    // objects again.
    game->Clear();
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(game->doorModels[i], nullptr);
        EXPECT_EQ(game->markerScenes[i], nullptr);
        EXPECT_EQ(game->paralysisEffects[i].package, nullptr);
    }
    for (const SSkullAcro& s : game->skulls) {
        EXPECT_EQ(s.package, nullptr);
        EXPECT_EQ(s.trunk, nullptr);
    }
    EXPECT_EQ(game->zombieModels[2][29], nullptr);
}

TEST_F(GunGame21Test, AShortBankGivesNoMarkersOrPackagesAndTheGameStillRuns)
{
    // Both banks must be written before play(), because the game loads them in its own loading
    // phases.
    writeBuilt(GUN21_BANK, doorBank(9));  // entries 0 to 8: no paralysis, skull or model entries
    bankbuild::BankBuilder sceneOnly;  // entry 0 alone: no crops
    sceneOnly.scene(0, uitest::spriteScene(1, {60}));
    writeBuilt(GUN21_MARKER_BANK, sceneOnly);
    ASSERT_NO_FATAL_FAILURE(play());
    CGunGame21* game = g();
    for (int i = 0; i < 5; i++) {
        // The scene entry does exist in this bank, but without its crops the marker is given up as
        // a whole, so no half-built one remains.
        EXPECT_EQ(game->markerScenes[i], nullptr);
        EXPECT_EQ(game->markerCrops[i], nullptr);
        EXPECT_EQ(game->paralysisEffects[i].package, nullptr);
        EXPECT_EQ(game->doorModels[i], nullptr);
    }
    EXPECT_EQ(game->skulls[0].package, nullptr);
    game->wave = 1;
    // 1500 frames are 2500 hundredths, so rows with a later time left, such as the first bomb at
    // 2950, are due in the first of the frames that follow.
    game->timeLeft = 1500.0f;
    game->zombieRow = game->bombRow = 0;
    frames(120);
    EXPECT_EQ(g(), game);
    int active = 0;
    for (const SZombieRec& z : game->zombies)
        active += z.state == 2;
    // Zombies must still take slots and walk although there are no models to show them.
    EXPECT_GT(active, 0);
}

// Two-player results: each player's hits paid as the game pays one, over a
// saved retry bonus; the target value counts the bonus's whole steps plus
// the hits, and the score weighs it and the best combo with the game's
// two-player weights (60, 60).
struct ResultRow {
    int level;
    // Zero is a real setting here: it replaces the table's retry bonus, while a negative value
    // would leave that in place.
    float retry;
    int hits[2], combo[2];
    // With both weights at 60 a score is 60 * (bonus steps + hits) + 60 * best combo. 3 hits and a
    // combo of 2 give 180 + 120 = 300; 5 bonus steps, 1 hit and a combo of 1 give 360 + 60 = 420.
    int score[2];
};

class ZombieDoorResultTest : public ZombieDoorTest, public ::testing::WithParamInterface<ResultRow> {};

TEST_P(ZombieDoorResultTest, TwoPlayerScoresCountGrabsFromTheBonusSteps)
{
    const ResultRow r = GetParam();
    gameLevel = r.level;
    // Level and bonus must be set before play(), as they are handed over when the game is entered.
    retryBonus = r.retry;
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    CGunGame21* game = g();
    EXPECT_EQ(game->gaugeSteps, 2 * game->norm) << "the steps of the whole gauge, before the halving";
    // Half a gauge divided by the norm is one step: 0.05 at level 0, where the norm is 10. The
    // small extra keeps the sum just above a whole step, so 3 hits give 0.1503, or 3.006 steps,
    // and rounding cannot lose one.
    scoreHits(r.hits, r.combo, 0.5f / float(game->norm) + 0.0001f);
    EXPECT_EQ(game->score[0], r.score[0]);
    EXPECT_EQ(game->score[1], r.score[1]);
}

// Level 0 counts 20 grabs (10 a side), level 15 54 (27 a side); a bonus of
// 0.25 over 20 steps is 5 steps, shown as 5 grabs.
INSTANTIATE_TEST_SUITE_P(Hits, ZombieDoorResultTest,
                         ::testing::Values(ResultRow{0, 0.0f, {0, 0}, {0, 0}, {0, 0}},
                                           ResultRow{0, 0.0f, {3, 7}, {2, 7}, {300, 840}},
                                           ResultRow{15, 0.0f, {20, 5}, {10, 5}, {1800, 600}},
                                           ResultRow{0, 0.25f, {0, 1}, {0, 1}, {300, 420}}));

}  // namespace
