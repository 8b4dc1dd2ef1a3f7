// Mini game 15, the spider stamping game, over the simulated cabinet at the
// 30 frames per second it asks for: its set-up on the level table, the feet
// driven by the pedals, landings on needle, ordinary, golden and life
// spiders, the three stages driven by stamps, the camera, the light pulse,
// the demonstration spiders and the scroll, the end hooks, and a second
// player joining during the play.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/pedalgames/spider03/pedal_game03.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/camera/camera_ctrl.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_math.h"
#include "tests/game/pedalgame15_game_bank.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/system/iz_print_capture.h"

namespace {

using pgtest::PedalGameTest;

// The system timer as the frame pacing reads it: one tick of 1/300 s more
// at every reading, so that a frame lasts exactly its least number of ticks.
IzTimerCount g_clock = 0;
// Timer counts added per reading. SetUp replaces it with the pacer's own tick length, so the value
// 1 holds only until then and while the pacer gives none.
IzTimerCount g_tick = 1;
IzTimerCount fakeClock()
{
    // The clock moves on before the value is returned, so no two readings are equal. Code that
    // polls the timer for a number of ticks therefore gets there without real time passing.
    g_clock += g_tick;
    return g_clock;
}

// Middle of a foot's area on the ground plane, at y = 0. The tests put spiders here to be sure
// that a stamp covers them.
KfVectorNNGL centreOf(const Rect& a)
{
    return KfVectorPoint((a.xMin + a.xMax) / 2.0f, 0.0f, (a.zMin + a.zMax) / 2.0f);
}

// Fixture that runs the game on a pacer of its own and a simulated clock. Tests that loop over
// cases call TearDown and SetUp by hand between them, so both must stay repeatable within one test
// object.
class PedalGame15Test : public PedalGameTest {
protected:
    void SetUp() override
    {
        PedalGameTest::SetUp();
        // A fatal assertion in the base SetUp returns from that function alone. Without this check
        // the set-up would go on over a half-built cabinet.
        if (HasFatalFailure())
            return;
        PedalGame03_InstallHooks();
        CamMgrInit();
        // Saved before the pacer is initialised and the game asks for its rate, so that TearDown
        // can put the shared configuration back for the tests that follow.
        savedConfig_ = cfg_backup;
        // The simulated clock has to be in place before the pacer is initialised and first run, or
        // those calls would read another clock than the later ones.
        AppClockSetSource(nullptr, fakeClock);
        const tagFRAMERATE_CONFIG startUp = {0, 1, 5, 20, 5};
        rate_.Init(&startUp);
        // The pacing's tick in timer counts (1 when the timer gives none).
        g_tick = rate_.tickLength > 0 ? IzTimerCount(rate_.tickLength) : 1;
        // The game and FrameRateMgr_GetScale reach the pacer through this global, so it must point
        // at the fixture's pacer before a game is made.
        pFrameRateMgr = &rate_;
        rate_.Exec();
        // Starting point of the scale tests: 1.0 before the game asks for its rate, 2.0 once its
        // 30 frames per second hold.
        ASSERT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);
        // The live counts are noted here and compared in TearDown as differences, so objects that
        // existed before the test do not disturb the check.
        spiders_ = Countable<CSpider>::s_cnt;
        points_ = Countable<CPathPoint>::s_cnt;
    }
    // The base teardown runs first, while the pacer and the clock are still installed. The object
    // counts are compared last, because the game has to be gone by then.
    void TearDown() override
    {
        PedalGameTest::TearDown();
        CamMgrExit();
        pFrameRateMgr = nullptr;
        AppClockSetSource(nullptr, nullptr);
        cfg_backup = savedConfig_;
        EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_) << "every spider deleted with the game";
        EXPECT_EQ(Countable<CPathPoint>::s_cnt, points_) << "every path point deleted with the game";
    }

    // Null when there is no current mini game or when it is of another class, which is why the
    // callers test the result.
    CPedalGame03* g15() const { return dynamic_cast<CPedalGame03*>(mg()); }

    // A frame and the frame pacing at its end.
    void frame()
    {
        // The pacer runs after the game's tick, so a rate asked for during a frame is applied at
        // that frame's end and not in its middle.
        tick();
        rate_.Exec();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // Writes the two bank files under the names of the game's own bank table. Both users call it
    // before startPlay, so the files exist when the game comes to load them. The options alter
    // bank 126 alone; the gate bank has the same content every time.
    void writeBanks(const pg15bank::Options& o = pg15bank::Options())
    {
        const std::vector<uint8_t> b126 = pg15bank::bank126(o);
        const std::vector<uint8_t> b58 = spider15bank::bank58(true);
        dir_.write(std::string(DataBankTypeTable[PEDALGAME03_BANK].name) + ".bnk", b126.data(), b126.size());
        dir_.write(std::string(DataBankTypeTable[SPIDER_GATE_BANK].name) + ".bnk", b58.data(), b58.size());
    }
    // Enters game 15 for the sides over the test banks and runs it to its
    // first play frame; the recording starts afresh there.
    CPedalGame03* playing(bool p0 = true, bool p1 = false, const pg15bank::Options& o = pg15bank::Options())
    {
        writeBanks(o);
        startPlay(p0, p1);
        if (HasFatalFailure())
            return nullptr;
        // Number and level are set by hand just before entering, which leads straight to game 15
        // at level 0 without any selection.
        gm()->gameNo = PEDALGAME03_GAME_NO;
        gm()->level = 0;
        gm()->EnterMiniGame();
        // The count limits the run, so a game stuck in an earlier phase fails the phase check
        // below instead of hanging the test.
        for (int i = 0; i < 3000 && mg() && mg()->phase != MG_LOOP; i++) {
            // The rules wait for the start button of a player who takes part. Pressing and
            // releasing it in separate frames makes each pass a fresh press.
            if (mg()->phase == MG_RULE) {
                button(p0 ? 0 : 1, gmtest::SW_START, true);
                frame();
                button(p0 ? 0 : 1, gmtest::SW_START, false);
            }
            frame();
        }
        CPedalGame03* g = g15();
        EXPECT_NE(g, nullptr);
        if (!g)
            return nullptr;
        EXPECT_EQ(g->phase, MG_LOOP);
        // The list of live effects is carried over the reset, because effects created before the
        // play, such as the foot markers, are still running. Everything else counted afterwards
        // belongs to the play.
        const std::vector<int> live = rec.live;
        rec = pgtest::Rec();
        rec.live = live;
        return g;
    }
    // Press in this frame: the pedal goes down, the frame runs, the pedal
    // comes up again for the next.
    void pressFrame(int p)
    {
        pedal(p, true);
        frame();
        pedal(p, false);
    }
    // The stamp lands at once: a stamp under way at its delay, one call.
    static void landNow(CPedalGame03* g, int p)
    {
        // Raising the timer to its delay makes the next control call the landing. No whole frame
        // runs in between, so spiders placed just before still stand where the test put them.
        g->foot[p].stampTimer = g->foot[p].stampDelay;
        if (p == 0)
            g->CtrlP1();
        else
            g->CtrlP2();
    }
    // Jumps to a stage by setting subPhase and the three flags and nothing else. Stage timers,
    // schedules and the like stay as they were, so a test that needs them sets them itself.
    static void toStage(CPedalGame03* g, int stage)
    {
        // The stages sit on the even values: stage 1 is 0, stage 2 is 2 and stage 3 is 4.
        g->subPhase = static_cast<int8_t>(stage == 1 ? 0 : stage == 2 ? 2 : 4);
        g->stage1Active = stage == 1;
        g->stage2Active = stage == 2;
        g->stage3Active = stage == 3;
    }
    // A spider of the manager at (x, z).
    static CSpider* addSpider(CPedalGame03* g, int kind, float x, float z)
    {
        CSpiderManager* m = g->spiderManager.Get();
        m->NewSpider(kind, 0);
        // The manager keeps needle spiders in a list of their own, so the kind decides where the
        // new one is found. It was just appended, hence the last entry. The returned pointer is
        // borrowed: the manager's list holds the shared pointer.
        CSpider* s = (kind >= SPIDER_NEEDLE_SMALL && kind <= SPIDER_NEEDLE_LARGE)
                         ? static_cast<CSpider*>(m->needleList.back().Get())
                         : m->aliveList.back().Get();
        s->position.Set(x, 0.0f, z);
        return s;
    }
    // Moves the demonstration spiders out of reach, so that a stamp meant for nothing or for other
    // spiders does not catch them. With one player the game sets them back on their ring every
    // frame, so the call has to be repeated before each frame in which a stamp may land.
    static void demoAway(CPedalGame03* g)
    {
        for (SharedPointer<CSpider>& d : g->demoSpiders)
            d->position.Set(100.0f, 0.0f, 100.0f);
    }
    int seCount(int id, float volume) const
    {
        int n = 0;
        // The two record lists run in parallel, one entry per sound played. The volume is compared
        // exactly, which suits whole values such as 10.0.
        for (size_t i = 0; i < rec.se.size(); i++)
            if (rec.se[i].second == id && rec.seVolume[i] == volume)
                n++;
        return n;
    }

    // The pacer that pFrameRateMgr points to between SetUp and TearDown; tests also run it
    // directly.
    CFrameRateMgr rate_;
    tagFRAMERATE_CONFIG savedConfig_ = {};
    int spiders_ = 0;
    int points_ = 0;
};

// ---------------------------------------------------------------------------
// Set-up.

TEST_F(PedalGame15Test, SetUpFollowsTheLevelTableAndThePlayerMode)
{
    // One expected row per mode and level. Mode 2, two players, has six tenths of the single
    // player's target: 18 against 30 at level 0, 51 against 85 at level 15.
    struct Case {
        int mode, level;
        float target;
        int period, goal, points;
    };
    // A level outside the table plays as level 0.
    const Case cases[] = {{0, 0, 30.0f, 230, 15, 16}, {2, 0, 18.0f, 230, 15, 18},  {1, 7, 45.0f, 190, 25, 16},
                          {0, 15, 85.0f, 120, 40, 16}, {2, 15, 51.0f, 120, 40, 18}, {0, 20, 30.0f, 230, 15, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // The game is made directly, without the cabinet's phases around it, so the test drives
        // the phases by hand and deletes the game itself.
        auto* g = dynamic_cast<CPedalGame03*>(
            MiniGame_New(root, 15, static_cast<signed char>(c.mode), static_cast<signed char>(c.level)));
        ASSERT_NE(g, nullptr);
        EXPECT_FLOAT_EQ(g->orbitRadius, c.mode == 2 ? 3.0f : 7.0f);
        // The constructor's target of 100 or 170 is provisional. The initialisation phase below
        // replaces it with the level's own value.
        EXPECT_FLOAT_EQ(g->targetValue, c.mode == 2 ? 170.0f : 100.0f);
        g->phase = MG_INIT;
        g->PhaseMain();
        EXPECT_FLOAT_EQ(g->targetValue, c.target);
        EXPECT_EQ(g->foot[0].orbitPeriod, c.period);
        // Both feet receive the period even when one player is alone.
        EXPECT_EQ(g->foot[1].orbitPeriod, c.period);
        EXPECT_EQ(g->stage2Goal, c.goal);
        EXPECT_FLOAT_EQ(g->stage3Speed, 0.2f);
        EXPECT_EQ(g->gaugeSteps, static_cast<int>(c.target));
        ASSERT_TRUE(g->spiderManager);
        ASSERT_TRUE(g->pathManager);
        // The spider manager and the game must share one path object, since stage 2 makes the path
        // again while the spiders are in play.
        EXPECT_EQ(g->spiderManager->pathMgr.Get(), g->pathManager.Get()) << "linked";
        EXPECT_EQ(g->pathManager->points.size(), size_t(c.points));
        EXPECT_EQ(g->spiderManager->entryCount, 35) << "the first schedule";
        for (const auto& d : g->demoSpiders)
            EXPECT_TRUE(d);
        for (const auto& s : g->goldenSpiders)
            EXPECT_TRUE(s);
        // Without the opening camera motion the camera stays fixed and counts
        // as having ended its motion.
        ASSERT_TRUE(g->cameraCtrl);
        EXPECT_EQ(g->cameraCtrl->mode, 0);
        EXPECT_EQ(g->cameraCtrl->finished, 1);
        EXPECT_FLOAT_EQ(g->cameraCtrl->restPos.y, 50.0f);
        EXPECT_EQ(g->cameraCtrl->fovy, 8191);
        // Without this the spiders and path points of each case would still be counted as alive
        // when TearDown compares.
        delete g;
    }
}

TEST_F(PedalGame15Test, GoldenOrderIsAPermutationDrawnFromTheSharedGenerator)
{
    for (uint64_t seed : {1ull, 77ull, 20261213ull}) {
        KfRandomSeedI(seed);
        // The order the generator gives: draws of 1..6, repeats drawn again.
        std::vector<int> expected;
        // Collects six different values. Draws of 3, 3 and 5, for instance, give 3 and 5, the
        // second 3 being dropped but still using up a draw.
        while (expected.size() < 6) {
            const int v = int(KfRandomI(6)) + 1;
            if (std::find(expected.begin(), expected.end(), v) == expected.end())
                expected.push_back(v);
        }
        // The same seed again, so that the constructor sees the sequence from its start. A draw
        // added to the constructor before the golden order would shift every value and fail here.
        KfRandomSeedI(seed);
        auto* g = dynamic_cast<CPedalGame03*>(MiniGame_New(root, 15, 0, 0));
        ASSERT_NE(g, nullptr);
        EXPECT_EQ(std::vector<int>(std::begin(g->goldenOrder), std::end(g->goldenOrder)), expected) << seed;
        delete g;
    }
}

TEST_F(PedalGame15Test, TheGameAsksForThirtyFramesPerSecondAndClearGivesTheStandardBack)
{
    auto* g = dynamic_cast<CPedalGame03*>(MiniGame_New(root, 15, 0, 0));
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(rate_.changeRequest, 1);
    // Ten ticks of 1/300 s are 1/30 s. With the least and the greatest equal, the frame length is
    // fixed.
    EXPECT_EQ(rate_.pending.minTicks, 10);
    EXPECT_EQ(rate_.pending.maxTicks, 10);
    // Applied at the end of the frame that asked, so from the next frame on.
    rate_.Exec();
    // The call that applied the change still closed a frame of the old length, so the scale turns
    // to 2.0 one call later.
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);
    for (int f = 0; f < 3; f++) {
        rate_.Exec();
        EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f) << "steady";
    }
    g->Clear();
    // Five ticks are 1/60 s, the frame length that corresponds to a scale of 1.0.
    EXPECT_EQ(rate_.pending.minTicks, 5);
    EXPECT_EQ(rate_.pending.maxTicks, 10);
    // Two calls again: the first applies the change and the second measures a frame of the new
    // length.
    rate_.Exec();
    rate_.Exec();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 1.0f);
    delete g;
}

TEST_F(PedalGame15Test, PhaseThreeBuildsCopiesPackagesCameraMarkersAndTheScene)
{
    writeBanks();
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = PEDALGAME03_GAME_NO;
    gm()->level = 0;
    gm()->EnterMiniGame();
    CPedalGame03* g = g15();
    ASSERT_NE(g, nullptr);
    // Relies on the phase values being in running order. The loop stops at the first phase past
    // the initialisation, when all that it builds exists.
    for (int i = 0; i < 600 && g->phase <= MG_INIT; i++)
        frame();
    ASSERT_GT(g->phase, MG_INIT);
    ASSERT_EQ(CDataManager::GetObject3DNum(PEDALGAME03_BANK), pg15bank::kObjects);
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f);
    EXPECT_NE(g->baseObject, nullptr);
    EXPECT_NE(g->figureObject, nullptr);
    EXPECT_NE(g->scrollObject, nullptr);
    EXPECT_NE(g->baseObject, DataMgr_GetObject3D(PEDALGAME03_BANK, 8)) << "a copy";
    // Unlike the objects, the motion is not copied: the game points into the loaded bank.
    EXPECT_EQ(g->figureMotion, DataMgr_GetData(PEDALGAME03_BANK, 237));
    EXPECT_EQ(g->figureObject->GetDrawState().motion, g->figureMotion);
    for (const PedalGame03Effect* e :
         {&g->stampEffect[0], &g->needleEffect[0], &g->stampEffect[1], &g->needleEffect[1], &g->goldenEffect}) {
        EXPECT_NE(e->package, nullptr);
        // The package is built once at set-up, while the trunk is the playing instance and appears
        // with the first stamp that uses it.
        EXPECT_EQ(e->trunk, nullptr) << "no trunk before a stamp";
    }
    // The opening camera motion, item 40, plays in mode 4.
    ASSERT_TRUE(g->cameraCtrl);
    EXPECT_EQ(g->cameraCtrl->motion, DataMgr_GetData(PEDALGAME03_BANK, 40));
    EXPECT_EQ(g->cameraCtrl->mode, 4);
    EXPECT_EQ(g->cameraCtrl->finished, 0);
    EXPECT_EQ(g->gaugeSteps, 30);
    // Player 1's foot marker alone, at its area's centre.
    const SAcrPlayCreateParam* m = rec.lastCreated(PEDALGAME03_MARKER_P1);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->bank, 126);
    EXPECT_EQ(m->packageEntry, 8);
    EXPECT_EQ(m->resourceEntry, 28);
    EXPECT_EQ(m->layer, 5);
    EXPECT_FLOAT_EQ(m->pos[0], -8.5f);
    EXPECT_FLOAT_EQ(m->pos[2], 5.0f);
    EXPECT_EQ(m->rot[1], 0x8000);
    EXPECT_EQ(rec.createdCount(PEDALGAME03_MARKER_P2), 0);
    // The demonstration ring and the hidden golden spiders.
    const KfVectorNNGL c = CPedalGame03::Centre();
    for (int i = 0; i < 8; i++) {
        const CSpider* d = g->demoSpiders[i].Get();
        ASSERT_NE(d, nullptr);
        // A full turn is 65536 units, so 8192 puts the eight spiders an eighth of a turn apart on
        // a radius of 4.8. Spider 2 is at 16384, a quarter turn, where the cosine is 0 and the
        // sine 1. The table then shifts each one by its own offset.
        EXPECT_NEAR(d->position.x, c.x + 4.8f * KfCos(8192 * i) + pedalgame03_ring_offset[i][0], 1e-4f) << i;
        EXPECT_NEAR(d->position.z, c.z + 4.8f * KfSin(8192 * i) + pedalgame03_ring_offset[i][1], 1e-4f) << i;
        EXPECT_FLOAT_EQ(d->size, 0.6f);
        EXPECT_NE(d->drawGate, nullptr);
    }
    for (int i = 0; i < 6; i++) {
        const CSpider* s = g->goldenSpiders[i].Get();
        ASSERT_NE(s, nullptr);
        // The golden spiders wait almost on top of one another, 0.1 from the centre, until stage 3
        // sends them off.
        EXPECT_NEAR(std::hypot(s->position.x - c.x, s->position.z - c.z), 0.1f, 1e-4f);
        EXPECT_EQ(s->model, DataMgr_GetObject3D(PEDALGAME03_BANK, 94));
        EXPECT_FLOAT_EQ(s->size, 1.0f);
    }
}

TEST_F(PedalGame15Test, ABankWithoutEffectsAndMotionsLeavesThemOutAndPlaysOn)
{
    pg15bank::Options o;
    o.openingCameraEnd = 0.0f;  // items 40 and 41 are then of another kind
    o.effects = false;
    o.motions = false;
    CPedalGame03* g = playing(true, false, o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->figureMotion, nullptr);
    EXPECT_EQ(g->cameraCtrl->motion, nullptr);
    EXPECT_EQ(g->cameraCtrl->mode, 0);
    EXPECT_EQ(g->cameraSettled, 1) << "the descent ran without the opening motion";
    for (const PedalGame03Effect* e : {&g->stampEffect[0], &g->needleEffect[0], &g->goldenEffect})
        EXPECT_EQ(e->package, nullptr);
    demoAway(g);
    pressFrame(0);
    // A timer of -1 means no stamp under way, and 0 means a press taken in this very frame. The
    // missing effect must not keep the press from being taken.
    EXPECT_EQ(g->foot[0].stampTimer, 0) << "the press is taken";
    EXPECT_EQ(g->stampEffect[0].trunk, nullptr) << "nothing to play";
    frames(2);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), 1) << "landed";
    // The success hook is called directly to reach the closing camera motion, which this bank
    // lacks. The controller has to stay without a motion and count as finished.
    g->SuccessInit();
    EXPECT_EQ(g->cameraCtrl->motion, nullptr);
    EXPECT_EQ(g->cameraCtrl->finished, 1);
}

// An effect item of another kind builds no package: the data manager reports
// it once, as it reports any reader's wrong kind, the other pairs load, and
// the play goes on without that pair's effect.
TEST_F(PedalGame15Test, AnEffectItemOfAnotherKindIsReportedOnceAndBuildsNoPackage)
{
    // Must exist before the game is entered, because the wrong kinds are reported while the
    // effects are being loaded.
    IzPrintCapture capture;
    pg15bank::Options o;
    // Puts camera items at entries 2 and 24, so one pair loses its data and the other its
    // resources. Either half missing has to be enough to leave the package out.
    o.cameraAt = {2, 24};  // player 1's stamp data and needle resources
    CPedalGame03* g = playing(true, false, o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->stampEffect[0].package, nullptr);
    EXPECT_EQ(g->needleEffect[0].package, nullptr);
    for (const PedalGame03Effect* e : {&g->stampEffect[1], &g->needleEffect[1], &g->goldenEffect})
        EXPECT_NE(e->package, nullptr);
    demoAway(g);
    pressFrame(0);
    frames(2);
    EXPECT_EQ(g->stampEffect[0].trunk, nullptr) << "nothing to play";
    EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), 1) << "landed";
    const std::string printed = IzPrintCapture::text();
    for (const char* line : {"DataMgr: bank 126 entry 2, ABDA asked: it holds HCAM",
                             "DataMgr: bank 126 entry 24, ABRS asked: it holds HCAM"}) {
        size_t n = 0;
        // Counts the occurrences, resuming one character after each hit. Finding the line at all
        // would not show that it is printed just once.
        for (size_t at = printed.find(line); at != std::string::npos; at = printed.find(line, at + 1))
            n++;
        EXPECT_EQ(n, 1u) << line << "\n" << printed;
    }
}

// ---------------------------------------------------------------------------
// Feet.

TEST_F(PedalGame15Test, APressLandsTwoFramesLaterAndTheNextIsTakenFromTheFourth)
{
    // In the first case the press of frame 0 lands in frame 2, so the press of frame 2 is lost and
    // that of frame 4 is taken. In the second the press of frame 3 is still too early and that of
    // frame 5 counts.
    struct Case {
        std::vector<int> presses;  // frames with a press, from 0
        std::vector<int> taken;
    };
    const Case cases[] = {{{0, 2, 4}, {0, 4}}, {{0, 3, 5}, {0, 5}}, {{0, 1}, {0}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.presses.size() + 10 * c.presses[1]);
        // Each case enters the game anew, after the teardown and set-up at the end of the loop, so
        // no timer carries over from the case before.
        CPedalGame03* g = playing();
        ASSERT_NE(g, nullptr);
        ASSERT_EQ(g->cameraSettled, 1) << "the camera came down in the ready phase";
        ASSERT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f);
        demoAway(g);
        std::vector<int> taken, landed;
        Rect pressedAt = {};
        for (int f = 0; f < 8; f++) {
            const int stampsBefore = rec.played(PEDALGAME03_SE_EMPTY);
            // Timer and sound count are read before the frame. A change from -1 to 0 across the
            // frame then marks a press taken in it, and a higher sound count a landing.
            const int timer = g->foot[0].stampTimer;
            const bool press = std::find(c.presses.begin(), c.presses.end(), f) != c.presses.end();
            if (press)
                pressFrame(0);
            else
                frame();
            demoAway(g);
            if (timer == -1 && g->foot[0].stampTimer == 0) {
                taken.push_back(f);
                pressedAt = g->foot[0].area;
                EXPECT_NE(g->stampEffect[0].trunk, nullptr);
            }
            // Looking at the timer both before and after the frame includes the landing frame
            // itself, in which the timer is already back at -1 but the foot must not have moved
            // yet.
            if (g->foot[0].stampTimer >= 0 || timer >= 0) {
                EXPECT_FLOAT_EQ(g->foot[0].area.xMin, pressedAt.xMin) << "standing, frame " << f;
                EXPECT_FLOAT_EQ(g->foot[0].area.zMin, pressedAt.zMin) << "standing, frame " << f;
            }
            if (rec.played(PEDALGAME03_SE_EMPTY) > stampsBefore)
                landed.push_back(f);
        }
        EXPECT_EQ(taken, c.taken);
        std::vector<int> expectedLandings;
        // Expects a landing two frames after each press taken, leaving out those that would fall
        // beyond the eight frames watched.
        for (int t : c.taken)
            if (t + 2 < 8)
                expectedLandings.push_back(t + 2);
        EXPECT_EQ(landed, expectedLandings);
        TearDown();
        SetUp();
    }
}

TEST_F(PedalGame15Test, NoPressCountsBeforeTheOpeningCameraMotionHasEnded)
{
    pg15bank::Options o;
    // A motion this long is still running when the play begins, which is the state under test.
    o.openingCameraEnd = 4000.0f;
    CPedalGame03* g = playing(true, false, o);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(g->cameraCtrl->finished, 0);
    EXPECT_EQ(g->cameraSettled, 0);
    EXPECT_FLOAT_EQ(g->cameraHeight, 50.446419f) << "no descent";
    EXPECT_FLOAT_EQ(g->lookDepth, 5.0f);
    for (int i = 0; i < 3; i++) {
        // One number for both coordinates: the foot orbits, so its change shows that the foot has
        // moved.
        const float before = g->foot[0].area.xMin + g->foot[0].area.zMin;
        pressFrame(0);
        frame();
        EXPECT_EQ(g->foot[0].stampTimer, -1) << "the press is not taken";
        EXPECT_NE(g->foot[0].area.xMin + g->foot[0].area.zMin, before) << "the foot keeps orbiting";
    }
    EXPECT_FLOAT_EQ(g->cameraHeight, 50.446419f);
}

TEST_F(PedalGame15Test, FootCentresFollowTheOrbitByStageAndPlayerCount)
{
    struct Case {
        int mode, stage, p, counter;
        bool ready;
    };
    const Case cases[] = {{0, 1, 0, 50, false}, {0, 3, 0, 50, false}, {1, 1, 1, 100, false},
                          {2, 1, 0, 40, false}, {2, 1, 1, 40, false}, {2, 2, 1, 60, false},
                          {2, 3, 0, 119, false}, {0, 1, 0, 229, true}, {2, 1, 1, 10, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.mode << " stage " << c.stage << " p " << c.p);
        auto* g = dynamic_cast<CPedalGame03*>(MiniGame_New(root, 15, static_cast<signed char>(c.mode), 0));
        ASSERT_NE(g, nullptr);
        g->phase = MG_INIT;
        g->PhaseMain();
        toStage(g, c.stage);
        FootControl& f = g->foot[c.p];
        // The counter is set directly to test one point of the orbit per case, including the last
        // values before the wrap.
        f.orbitCounter = c.counter;
        const float widenBefore = g->widenRadius;
        const float oldCentre[2] = {g->footCentre[c.p][0], g->footCentre[c.p][1]};
        g->OrbitStep(c.p, c.ready);
        const bool two = c.mode == 2;
        // The orbit takes 120 counts with one player in stage 3 and with two players outside stage
        // 2. Otherwise it takes the level's period, 230 at level 0.
        const int limit = (!two && c.stage == 3) || (two && c.stage != 2) ? 120 : 230;
        // The counter is a share of the full turn of 65536, cut to a whole number, and player 2 is
        // half a turn ahead. Count 60 of 230 gives 17096, or 49864 for player 2.
        const int a = c.counter * 65536 / limit + (c.p == 1 ? 0x8000 : 0);
        // In stage 2 the radius grows by 0.1 before it is used, up to 9, so the position already
        // reflects the widened value.
        const float r = c.stage == 2 ? std::fmin(widenBefore + 0.1f, 9.0f) : g->orbitRadius;
        const double z = r * KfSin(a) + 6.0;
        // A single player's foot runs on an ellipse around (5, 6), twice as wide in x as in z: at
        // count 0 with radius 7, player 1's x is 5 - 14 = -9. Two players have circles of their
        // own around x = -7 and x = 17, mirrored in direction.
        const double x = !two ? 5.0 - 2.0 * r * KfCos(a) : c.p == 0 ? -7.0 - r * KfCos(a) : 17.0 + r * KfCos(a);
        EXPECT_NEAR((f.area.xMin + f.area.xMax) / 2.0f, x, 1e-4);
        EXPECT_NEAR((f.area.zMin + f.area.zMax) / 2.0f, z, 1e-4);
        EXPECT_NEAR(f.area.xMax - f.area.xMin, 5.0f, 1e-4f) << "the area keeps its size";
        EXPECT_NEAR(f.area.zMax - f.area.zMin, 8.0f, 1e-4f);
        // In the ready phases the area moves but the stored centre stays, so code reading
        // footCentre sees the last value from the play.
        if (c.ready) {
            EXPECT_EQ(g->footCentre[c.p][0], oldCentre[0]) << "not stored in the ready phases";
            EXPECT_EQ(g->footCentre[c.p][1], oldCentre[1]);
        } else {
            EXPECT_NEAR(g->footCentre[c.p][0], x, 1e-4);
            EXPECT_NEAR(g->footCentre[c.p][1], z, 1e-4);
        }
        // The counter advances by the scale and wraps at the limit.
        const int next = c.counter + 1;  // scale 1.0 outside the frame loop
        // Counts 119 of 120 and 229 of 230 both step onto the limit and start again at 0.
        EXPECT_EQ(f.orbitCounter, next >= limit ? 0 : next);
        delete g;
    }
}

TEST_F(PedalGame15Test, StageTwoWidensTheOrbitToNineAndAnAbsentFootStaysPut)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    const Rect absent = g->foot[1].area;
    // Stops the manager from adding spiders of its own, so that nothing but the test decides what
    // is on the field.
    g->spiderManager->spawnStop = 1;
    toStage(g, 2);
    float last = g->widenRadius;
    ASSERT_FLOAT_EQ(last, 7.0f);
    for (int i = 0; i < 30; i++) {
        // Player 2's pedal goes up and down on alternate frames, which gives the absent foot real
        // presses to ignore.
        pedal(1, i % 2 == 0);
        frame();
        // The step is 0.1 per frame even at a scale of 2.0. From 7 to 9 takes twenty frames, so
        // the thirty here also cover the stay at the limit.
        EXPECT_NEAR(g->widenRadius, std::fmin(last + 0.1f, 9.0f), 1e-5f);
        last = g->widenRadius;
        EXPECT_EQ(g->foot[1].stampTimer, -1) << "player 2 does not stamp";
        EXPECT_EQ(g->foot[1].area.xMin, absent.xMin) << "nor orbit";
        EXPECT_EQ(g->foot[1].area.zMin, absent.zMin);
    }
    EXPECT_FLOAT_EQ(g->widenRadius, 9.0f);
    EXPECT_FLOAT_EQ(g->orbitRadius, 9.0f);
    EXPECT_FLOAT_EQ(g->pathManager->radius, 9.0f);
    // Set-up gives 16 points with one player, so the count of 32 shows that the path was made
    // again.
    EXPECT_EQ(g->pathManager->points.size(), 32u) << "the path made again on the wider radius";
    EXPECT_NEAR(g->foot[0].area.xMax - g->foot[0].area.xMin, 5.0f, 1e-4f);
}

// ---------------------------------------------------------------------------
// Landings.

TEST_F(PedalGame15Test, ANeedleSpoilsTheStampAndStunsForThirtyFramesWhileTheMarkerShakes)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    g->spiderManager->spawnStop = 1;
    demoAway(g);
    // A combo to lose: starting from 0, the reset by the needle could not be seen.
    g->combo[0] = 3;
    // The press comes before the spiders are placed, because the foot stands still from then on
    // and its centre holds until the landing.
    pressFrame(0);
    ASSERT_EQ(g->foot[0].stampTimer, 0);
    const Rect at = g->foot[0].area;
    const KfVectorNNGL c = centreOf(at);
    CSpider* plain = addSpider(g, SPIDER_MEDIUM, c.x, c.z);
    // One unit off the centre is well inside the area, which is 5 wide. The ordinary spider lies
    // at the centre itself, so only the needle's precedence can spare it.
    addSpider(g, SPIDER_NEEDLE_SMALL, c.x + 1.0f, c.z);
    demoAway(g);
    frame();
    demoAway(g);
    frame();
    ASSERT_EQ(g->foot[0].stunned, 1) << "landed in the second frame";
    EXPECT_EQ(g->foot[0].stampTimer, -1);
    EXPECT_EQ(plain->state, SPIDER_STATE_ALIVE) << "nothing killed";
    EXPECT_EQ(plain->stamped, 0);
    EXPECT_EQ(g->combo[0], 0);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_NEEDLE_P1), 1);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_NEEDLE), 1);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_SCORED), 0);
    EXPECT_NE(g->needleEffect[0].trunk, nullptr);
    int stunnedFrames = 0;
    for (int f = 0; f < 40 && g->foot[0].stunned; f++) {
        // Presses in every stunned frame, so that a press slipping through would show in the stamp
        // timer at once.
        pressFrame(0);
        stunnedFrames++;
        EXPECT_EQ(g->foot[0].stampTimer, -1) << "no press taken while stunned";
        EXPECT_FLOAT_EQ(g->foot[0].area.xMin, at.xMin) << "standing";
    }
    EXPECT_EQ(stunnedFrames, 31) << "30 frames of stun, then the frame that ends it";
    EXPECT_EQ(g->foot[0].stunTimer, 0);
    // One more frame is needed, since the frame that ends the stun still leaves the foot standing.
    frame();
    EXPECT_NE(g->foot[0].area.xMin, at.xMin) << "orbiting again";
}

TEST_F(PedalGame15Test, TenSpidersAtOnceScoreTenCombosOneGaugeStepAndFiveStars)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    toStage(g, 2);
    g->spiderManager->spawnStop = 1;
    const KfVectorNNGL c = centreOf(g->foot[0].area);
    // The spiders lie at most 0.9 from the centre, within the half width of 2.5, so a single stamp
    // covers all ten.
    for (int i = 0; i < 10; i++)
        addSpider(g, i % 2 ? SPIDER_SMALL : SPIDER_MEDIUM, c.x + 0.1f * float(i), c.z);
    const float gaugeBefore = g->gauge[0];
    const int comboBefore = g->combo[0];
    // Brings the star ring back to its first slot, so that the index afterwards is the number of
    // stars given.
    ui->starNext[0] = 0;
    landNow(g, 0);
    EXPECT_EQ(g->spiderManager->lastKillCount, 10);
    EXPECT_EQ(g->combo[0], comboBefore + 10);
    // Each spider adds half a step of the target: 10 x 0.5 / 30, or about 0.167.
    EXPECT_NEAR(g->gauge[0] - gaugeBefore, 10.0f * 0.5f / 30.0f, 1e-6f);
    EXPECT_EQ(ui->starNext[0], 5) << "(10 + 1) / 2 stars";
    EXPECT_EQ(ui->starRecord[0][0].kind, 5);
    // One sound for the whole stamp, at a volume of 10 for the ten spiders, rather than one sound
    // for each.
    EXPECT_EQ(seCount(PEDALGAME03_SE_SCORED, 10.0f), 1);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), 0);
    // A stamp on nothing plays the empty sound.
    landNow(g, 0);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), 1);
    EXPECT_EQ(g->combo[0], comboBefore + 10);
}

TEST_F(PedalGame15Test, ALifeSpiderAddsALifeBelowTheMaximumOnly)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    toStage(g, 2);
    g->spiderManager->spawnStop = 1;
    const int max = pConfigMgr->GetLifeMax();
    // One life short of the maximum first, then at the maximum. Both passes run in the same game,
    // so recorded sounds add up across them.
    for (int lives : {max - 1, max}) {
        SCOPED_TRACE(lives);
        gm()->life[0] = lives;
        // Cleared so that a time above 0 afterwards can only come from this stamp.
        ui->addLifeRecord[0].flyTime = 0;
        const int comboBefore = g->combo[0];
        const KfVectorNNGL c = centreOf(g->foot[0].area);
        addSpider(g, SPIDER_LIFE, c.x, c.z);
        landNow(g, 0);
        // The kill scores nothing; the life alone is a combo step.
        EXPECT_EQ(g->combo[0], comboBefore + 1);
        // A life spider alone counts as an empty stamp for the sound, once per pass: one after the
        // first, two after the second.
        EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), lives == max ? 2 : 1);
        EXPECT_EQ(gm()->life[0], std::min(lives + 1, max));
        EXPECT_EQ(ui->addLifeRecord[0].flyTime > 0, lives < max) << "the add-life effect";
        // The count of stamped life spiders has to be used up by the landing, or the next one
        // would give a life again.
        EXPECT_EQ(g->spiderManager->lifeStamped, 0);
    }
}

TEST_F(PedalGame15Test, GoldenSpidersCountInStageThreeOnlyAfterTheTimerAndByAFixedStep)
{
    struct Case {
        int mode;
        float target;
        int timer;
        float step;  // 0: nothing caught
    };
    // Timer 130 still catches nothing and 131 does, so the limit must be passed. The step is the
    // same for targets 30 and 85, and doubles to 0.1 with two players.
    const Case cases[] = {{0, 30.0f, 130, 0.0f}, {0, 30.0f, 131, 0.05f}, {0, 85.0f, 200, 0.05f}, {2, 18.0f, 131, 0.1f}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.timer + 1000 * k.mode);
        CPedalGame03* g = playing(true, k.mode == 2);
        ASSERT_NE(g, nullptr);
        toStage(g, 3);
        g->spiderManager->spawnStop = 1;
        g->targetValue = k.target;
        // toStage leaves the timer alone, so it is set here right at the limit under test.
        g->stage3Timer = k.timer;
        const KfVectorNNGL c = centreOf(g->foot[0].area);
        g->goldenSpiders[0]->position.Set(c.x, 0.0f, c.z);
        g->goldenSpiders[1]->position.Set(c.x + 1.0f, 0.0f, c.z);
        const float before = g->gauge[0];
        landNow(g, 0);
        const bool caught = k.step > 0.0f;
        // Two golden spiders lie under the foot, so the gauge gains two steps at once: 0.1 for one
        // player, 0.2 for two.
        EXPECT_NEAR(g->gauge[0] - before, caught ? 2.0f * k.step : 0.0f, 1e-6f);
        EXPECT_EQ(g->goldenSpiders[0]->stamped, caught ? 1 : 0);
        EXPECT_EQ(g->goldenSpiders[0]->state, caught ? SPIDER_STATE_DYING : SPIDER_STATE_ALIVE);
        EXPECT_EQ(rec.played(PEDALGAME03_SE_GOLDEN), caught ? 1 : 0);
        // The empty sound of the golden test when nothing was caught, and
        // that of the manager's empty stamp in every case.
        EXPECT_EQ(rec.played(PEDALGAME03_SE_EMPTY), caught ? 1 : 2);
        TearDown();
        SetUp();
    }
}

// ---------------------------------------------------------------------------
// Stages.

TEST_F(PedalGame15Test, StageOneEndsAtTheSixthStampedDemonstrationSpiderWithOnePlayerAndTheEighthWithTwo)
{
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        CPedalGame03* g = playing(true, two);
        ASSERT_NE(g, nullptr);
        // With one player, two of the eight spiders remain unstamped when the stage ends; the last
        // check wants them dying as well.
        const int needed = two ? 8 : 6;
        for (int k = 0; k < needed; k++) {
            ASSERT_EQ(g->subPhase, 0) << k;
            // All are moved away first and then one is put under the foot, so each landing counts
            // exactly one spider.
            demoAway(g);
            const KfVectorNNGL c = centreOf(g->foot[0].area);
            g->demoSpiders[k]->position.Set(c.x, 0.0f, c.z);
            const float before = g->gauge[0];
            landNow(g, 0);
            EXPECT_EQ(g->demoSpiders[k]->stamped, 1);
            EXPECT_NEAR(g->gauge[0] - before, 0.5f / g->targetValue, 1e-6f);
            // The landing only marks the spider; the change of stage is looked for after a whole
            // frame. The check at the loop's start thus also proves that the stage did not end too
            // early.
            frame();
        }
        EXPECT_EQ(g->subPhase, 2);
        EXPECT_EQ(g->stage1Active, 0);
        EXPECT_EQ(g->stage2Active, 1);
        for (const auto& d : g->demoSpiders)
            EXPECT_EQ(d->state, SPIDER_STATE_DYING);
        TearDown();
        SetUp();
    }
}

TEST_F(PedalGame15Test, StageTwoEndsPastItsGoalAndStageThreeRunsItsScheduleLightAndGoldenSpiders)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    toStage(g, 2);
    g->spiderManager->spawnStop = 1;
    // Fifteen spiders give exactly 0.25: not past the goal.
    auto stampOn = [&](int n) {
        // Drops whatever is left from the stamp before, so that the landing kills exactly n
        // spiders.
        g->spiderManager->aliveList.clear();
        const KfVectorNNGL c = centreOf(g->foot[0].area);
        for (int i = 0; i < n; i++)
            addSpider(g, SPIDER_SMALL, c.x, c.z);
        landNow(g, 0);
        frame();
    };
    stampOn(15);
    EXPECT_FLOAT_EQ(g->gauge[0], 0.25f);
    EXPECT_EQ(g->subPhase, 2);
    // The goal is 15 x 0.5 / 30 = 0.25 and has to be exceeded. The sixteenth spider brings the
    // gauge to about 0.267.
    stampOn(1);
    ASSERT_EQ(g->subPhase, 4) << "past 15 x 0.5 / 30";
    EXPECT_EQ(g->stage3Active, 1);
    EXPECT_EQ(g->figureMotion, DataMgr_GetData(PEDALGAME03_BANK, 239));
    EXPECT_EQ(g->stage3Timer, 0) << "stage 3 has not run yet";

    // Stage 3's first frames call the spiders off and load the second
    // schedule with spawning stopped.
    CSpiderManager* m = g->spiderManager.Get();
    // Far from the foot, so the spider is there to be called off and not stamped.
    const KfVectorNNGL far = KfVectorPoint(-20.0f, 0.0f, 6.0f);
    CSpider* runner = addSpider(g, SPIDER_SMALL, far.x, far.z);
    frame();
    // A second manager loads the schedule by name and supplies the expected count, so the test
    // does not depend on the length of the list.
    SharedPointer<CSpiderManager> fresh = ObjectFactory::GetObject<CSpiderManager>();
    fresh->CreateSpider("spider2.txt");
    EXPECT_EQ(m->entryCount, fresh->entryCount) << "the second schedule";
    EXPECT_EQ(m->speedMode, 3);
    EXPECT_FLOAT_EQ(m->uniformSpeed, 0.2f);
    EXPECT_EQ(m->spawnStop, 1);
    EXPECT_EQ(runner->subState, SPIDER_SUB_ESCAPE) << "called off";
    std::vector<std::pair<int, int>> leaves;  // timer, order
    std::vector<KfVectorNNGL> start(6);
    // The starting places are kept because a golden spider's departure is recognised by its first
    // change of x.
    for (int k = 0; k < 6; k++)
        start[k] = g->goldenSpiders[k]->position;
    bool seenFlash = false, seenRed = false;
    int burstAt = -1;
    // At two timer counts per frame, 150 frames bring the timer past 262, where spawning must be
    // allowed again.
    for (int f = 0; f < 150; f++) {
        const size_t lights = rec.lights.size();
        frame();
        const int t = g->stage3Timer;
        EXPECT_GE(g->lightRed, 1.0f);
        EXPECT_LE(g->lightRed, 5.0f);
        ASSERT_GT(rec.lights.size(), lights);
        const float red = rec.lights.back().r;
        // The light runs in spans of 8 counts, and every third span is at the plain 1.0: counts 0
        // to 7, 24 to 31 and so on. The spans between may rise above it, up to 5.
        if ((t / 8) % 3 == 0) {
            EXPECT_FLOAT_EQ(red, 1.0f) << t;
        }
        seenFlash |= red == 1.0f;
        seenRed |= red > 1.0f;
        // Keeps the first timer value at which the burst is seen. The timer moves in twos, so 90
        // does not count yet and 92 is the first value past it.
        if (burstAt < 0 && g->goldenEffectStarted)
            burstAt = t;
        for (int k = 0; k < 6; k++) {
            const bool moved = g->goldenSpiders[k]->position.x != start[k].x;
            const bool listed = std::any_of(leaves.begin(), leaves.end(), [k](auto& l) { return l.second == k; });
            if (moved && !listed)
                leaves.push_back({t, k});
        }
        EXPECT_EQ(m->spawnStop, t > 262 ? 0 : 1) << t;
    }
    EXPECT_TRUE(seenFlash && seenRed);
    EXPECT_EQ(burstAt, 92) << "once past 90";
    EXPECT_NE(g->goldenEffect.trunk, nullptr);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_GOLDEN_BURST), 1);
    ASSERT_EQ(leaves.size(), 6u);
    // The drawn order spaces the departures 10 counts apart: order 1 leaves at 112 and order 6 at
    // 162.
    for (const auto& [t, k] : leaves)
        EXPECT_EQ(t, g->goldenOrder[k] * 10 + 102) << "spider " << k;

    // Success at a gauge of 0.5.
    const int slot = g->soundSlot;
    // Each spider is worth 0.5 / 30 = 1/60, so the missing gauge times 60 is the number needed.
    // One more covers rounding and a limit that must be exceeded.
    stampOn(int(std::ceil((0.5f - g->gauge[0]) * 60.0f)) + 1);
    EXPECT_FLOAT_EQ(g->gauge[0] + g->gauge[1], 1.0f) << "the base counts the gauge full";
    // The play then runs on to the end of its time, and is won.
    for (int i = 0; i < 4000 && g->phase == MG_LOOP; i++)
        frame();
    // Reaching the gauge does not end the play; the phase changes when its time has run out, hence
    // the long bounded loop above.
    EXPECT_EQ(g->phase, MG_SUCCESS);
    EXPECT_NE(std::find(rec.seStops.begin(), rec.seStops.end(), slot), rec.seStops.end()) << "the own slot stopped";
    EXPECT_EQ(g->cameraCtrl->motion, DataMgr_GetData(PEDALGAME03_BANK, 41));
    EXPECT_EQ(g->cameraCtrl->mode, 4);
    EXPECT_EQ(rec.createdCount(PEDALGAME03_SUCCESS_EFFECT), 1);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_SUCCESS), 1);
    EXPECT_EQ(g->figureMotion, DataMgr_GetData(PEDALGAME03_BANK, 238));
}

TEST_F(PedalGame15Test, WithTwoPlayersStageTwoEndsPastTheSumOfBothGauges)
{
    CPedalGame03* g = playing(true, true);
    ASSERT_NE(g, nullptr);
    ASSERT_FLOAT_EQ(g->targetValue, 18.0f);
    toStage(g, 2);
    g->spiderManager->spawnStop = 1;
    // The gauges are written directly, so the test covers the comparison alone and not the
    // scoring.
    g->gauge[0] = 0.2f;
    g->gauge[1] = 0.2f;
    frame();
    EXPECT_EQ(g->subPhase, 2) << "0.4 is below 15 x 0.5 / 18";
    // The goal is 15 x 0.5 / 18, about 0.41667. The sum is now 0.4167, just past it, while neither
    // player's gauge would reach it alone.
    g->gauge[1] = 0.2167f;
    frame();
    EXPECT_EQ(g->subPhase, 4);
}

// ---------------------------------------------------------------------------
// Camera, scene and end hooks.

TEST_F(PedalGame15Test, TheCameraDescendsToItsFloorsThenRisesInLaterStages)
{
    // The steps are per unit of scale. Both they and the floors differ between one and two
    // players, in the order height, depth, look height, look depth.
    struct Case {
        int mode;
        float step[4], floor[4];
    };
    const Case cases[] = {{0, {-1.0f, -0.3f, -1.0f, -0.3f}, {40.154f, 17.047f, -10.1528f, 1.95f}},
                          {2, {-2.0f, -0.64f, -2.0f, -0.64f}, {35.62f, 15.68f, -14.65f, 0.6f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        auto* g = dynamic_cast<CPedalGame03*>(MiniGame_New(root, 15, static_cast<signed char>(c.mode), 0));
        ASSERT_NE(g, nullptr);
        g->phase = MG_INIT;
        g->PhaseMain();
        // Brings the pacer to 30 frames per second: the first call applies the game's request and
        // the second measures a frame at it.
        rate_.Exec();
        rate_.Exec();
        const float s = FrameRateMgr_GetScale();
        ASSERT_FLOAT_EQ(s, 2.0f);
        float v[4] = {g->cameraHeight, g->cameraDepth, g->lookHeight, g->lookDepth};
        for (int f = 0; f < 60; f++) {
            g->CameraDescentStep();
            // The camera gets the values from before the step and the step follows, so the
            // controller runs one call behind the game's own fields.
            EXPECT_FLOAT_EQ(g->cameraCtrl->restPos.y, v[0]);
            EXPECT_FLOAT_EQ(g->cameraCtrl->restPos.z, v[1]);
            EXPECT_FLOAT_EQ(g->cameraCtrl->target.y, v[2]);
            EXPECT_FLOAT_EQ(g->cameraCtrl->target.z, v[3]);
            // Each of the four values stops at its own floor, independently of the others. A
            // height of 50.446419 falling by 2 per call is at 40.446 after five calls and is held
            // at 40.154 by the sixth.
            for (int k = 0; k < 4; k++)
                v[k] = std::max(v[k] + c.step[k] * s, c.floor[k]);
            EXPECT_FLOAT_EQ(g->cameraHeight, v[0]);
            EXPECT_FLOAT_EQ(g->cameraDepth, v[1]);
            EXPECT_FLOAT_EQ(g->lookHeight, v[2]);
            EXPECT_FLOAT_EQ(g->lookDepth, v[3]);
            // The height alone decides that the camera has settled; the other values may still be
            // on their way.
            EXPECT_EQ(g->cameraSettled, v[0] == c.floor[0] ? 1 : 0) << f;
        }
        EXPECT_EQ(g->cameraSettled, 1);
        for (int f = 0; f < 10; f++) {
            const float h = g->cameraHeight;
            g->CameraRiseStep();
            EXPECT_FLOAT_EQ(g->cameraCtrl->restPos.y, h);
            EXPECT_FLOAT_EQ(g->cameraCtrl->restPos.z, 20.137295f);
            // Rising goes by 6 per call up to a limit of 47.446419. From 40.154 the first call
            // gives 46.154 and the second is cut off at the limit.
            EXPECT_FLOAT_EQ(g->cameraHeight, std::min(h + 6.0f, 47.446419f));
        }
        EXPECT_FLOAT_EQ(g->cameraHeight, 47.446419f);
        delete g;
    }
}

TEST_F(PedalGame15Test, DemonstrationModelsAndTheScrollAdvanceByTheScale)
{
    for (bool two : {false, true}) {
        SCOPED_TRACE(two);
        CPedalGame03* g = playing(true, two);
        ASSERT_NE(g, nullptr);
        std::vector<KfVectorNNGL> where;
        for (const auto& d : g->demoSpiders)
            where.push_back(d->position);
        // Read before the first frame checked, because the counter has already been running in the
        // frames that led to the play.
        int counter = g->demoModelFrame;
        float v;
        g->scrollObject->GetUvOffset(nullptr, &v);
        float expectV = g->scrollUV[1];
        for (int f = 0; f < 12; f++) {
            demoAway(g);  // no stamp catches them; MoveAround puts them back
            frame();
            for (int i = 0; i < 8; i++) {
                // All eight spiders share one counter, and it moves on for each spider rather than
                // once per frame. Neighbours therefore show different models, and a frame advances
                // it by 16. From 58 the next value would be 60, which is past 59 and becomes 0.
                counter += 2;
                if (counter > 59)
                    counter = 0;
                EXPECT_EQ(g->demoSpiders[i]->model,
                          DataMgr_GetObject3D(PEDALGAME03_BANK, g_Spider_ModelTbl[counter]))
                    << "spider " << i << " frame " << f;
            }
            EXPECT_EQ(g->demoModelFrame, counter);
            float u;
            g->scrollObject->GetUvOffset(&u, &v);
            EXPECT_FLOAT_EQ(u, 1.0f);
            EXPECT_NEAR(v, expectV, 1e-6f);
            // The scroll object shows the value from before the step, so the expected value is
            // lowered after the comparison. The 0.004 is the rate of 0.002 times the scale of 2.0.
            expectV -= 0.004f;
            if (expectV < 0.0f)
                expectV += 1.0f;
        }
        // With two players the demonstration spiders do not circle, so nothing brings them back to
        // the ring.
        if (two) {
            for (int i = 0; i < 8; i++) {
                EXPECT_NE(g->demoSpiders[i]->position.x, where[i].x) << "moved away by the test";
            }
            // Without MoveAround they stay where the test left them.
            EXPECT_FLOAT_EQ(g->demoSpiders[0]->position.x, 100.0f);
        } else {
            EXPECT_NE(g->demoSpiders[0]->position.x, 100.0f) << "circling";
        }
        TearDown();
        SetUp();
    }
}

TEST_F(PedalGame15Test, TheScrollWrapsBelowZeroAndFailureCallsTheSpidersOffWithoutStoppingTheSlot)
{
    CPedalGame03* g = playing();
    ASSERT_NE(g, nullptr);
    g->scrollUV[1] = 0.003f;
    g->RotateUV(0.0f, 0.002f);
    // 0.003 less 0.004 would be -0.001; adding 1 brings it to 0.999, which keeps the offset from
    // falling below zero.
    EXPECT_NEAR(g->scrollUV[1], 1.003f - 0.004f, 1e-6f);
    toStage(g, 2);
    CSpider* s = addSpider(g, SPIDER_SMALL, 0.0f, 0.0f);
    CSpider* n = addSpider(g, SPIDER_NEEDLE_MEDIUM, 1.0f, 0.0f);
    // The hook is called directly. Ordinary and needle spiders are in separate lists, so one of
    // each is there to show that both lists are called off.
    g->FailedInit();
    EXPECT_EQ(g->spiderManager->spawnStop, 1);
    EXPECT_EQ(s->subState, SPIDER_SUB_ESCAPE);
    EXPECT_EQ(n->subState, SPIDER_SUB_ESCAPE);
    EXPECT_EQ(rec.played(PEDALGAME03_SE_FAILED), 1);
    g->Clear();
    EXPECT_TRUE(rec.seStops.empty()) << "neither failure nor Clear stops the own slot";
}

// ---------------------------------------------------------------------------
// A second player joins.

TEST_F(PedalGame15Test, ASecondPlayerJoiningLeavesNothingOfTheFirstStart)
{
    // The steps of playing are written out here because the pointer count has to be taken right
    // after entering, before the set-up creates anything.
    writeBanks();
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    gm()->gameNo = PEDALGAME03_GAME_NO;
    gm()->level = 0;
    gm()->EnterMiniGame();
    CPedalGame03* g = g15();
    ASSERT_NE(g, nullptr);
    // What the empty game holds: its own empty shared pointers.
    const int pointers = Countable<SharedPointer<int> >::s_cnt;
    for (int i = 0; i < 3000 && g->phase != MG_LOOP; i++) {
        if (g->phase == MG_RULE) {
            button(0, gmtest::SW_START, true);
            frame();
            button(0, gmtest::SW_START, false);
        }
        frame();
    }
    ASSERT_EQ(g->phase, MG_LOOP);
    // Stamps so that trunks, splats and dying spiders exist.
    toStage(g, 2);
    const KfVectorNNGL c = centreOf(g->foot[0].area);
    addSpider(g, SPIDER_SMALL, c.x, c.z);
    // The needle lies away from the foot, so it stays alive and the restart has to remove a living
    // one as well as the stamped spider.
    addSpider(g, SPIDER_NEEDLE_SMALL, 30.0f, 2.0f);
    landNow(g, 0);
    frame();
    pressFrame(0);
    frames(4);
    ASSERT_NE(g->stampEffect[0].trunk, nullptr);
    // Guards for the later checks: unless spiders and path points exist now, finding none after
    // the restart would prove nothing.
    ASSERT_GT(Countable<CSpider>::s_cnt, spiders_);
    ASSERT_GT(Countable<CPathPoint>::s_cnt, points_);
    ASSERT_TRUE(rec.alive(PEDALGAME03_MARKER_P1));
    const unsigned destroyedBefore = HyObjectManagerGetDestroyedContainerCount();
    // Kept only to compare addresses after the restart. The copy it points to is destroyed by
    // then, so it must not be used as an object.
    const HyObject3D* firstBase = g->baseObject;

    // The second player needs a credit before the start button can bring them in.
    coin();
    button(1, gmtest::SW_START, true);
    frame();
    button(1, gmtest::SW_START, false);
    // The frame of the clear phase: Clear has run, phase 3 comes next.
    bool cleared = false;
    for (int i = 0; i < 400 && g15() == g && !cleared; i++) {
        frame();
        // The camera controller is released by Clear and built by the initialisation, so its
        // absence marks the frames in between.
        cleared = !g->cameraCtrl;
    }
    // The restart clears and reuses the same game object. What Clear leaves behind would therefore
    // carry over into the second start.
    ASSERT_EQ(g15(), g) << "the same task";
    ASSERT_TRUE(cleared);
    EXPECT_TRUE(g->phase == MG_CLEAR || g->phase == MG_INIT) << int(g->phase);
    EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_) << "no spider of the first start";
    EXPECT_EQ(Countable<CPathPoint>::s_cnt, points_) << "no path point";
    EXPECT_EQ(Countable<SharedPointer<int> >::s_cnt, pointers) << "only the game's own empty pointers";
    // The three copies and the manager's 200 splat copies.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), destroyedBefore + 203u);
    for (const PedalGame03Effect* e :
         {&g->stampEffect[0], &g->needleEffect[0], &g->stampEffect[1], &g->needleEffect[1], &g->goldenEffect}) {
        EXPECT_EQ(e->package, nullptr);
        EXPECT_EQ(e->trunk, nullptr);
    }
    EXPECT_FALSE(rec.anyAliveIn(PEDALGAME03_EFFECT_FIRST, PEDALGAME03_EFFECT_LAST));
    EXPECT_EQ(g->baseObject, nullptr);
    EXPECT_FALSE(g->spiderManager);
    EXPECT_FALSE(g->cameraCtrl);

    // The second start builds everything again for two players.
    for (int i = 0; i < 10 && !g->cameraCtrl; i++)
        frame();
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_NE(g->baseObject, nullptr);
    EXPECT_NE(g->baseObject, firstBase);
    // The two-player target shows that the level table was read again and the single player's 30
    // was not kept.
    EXPECT_FLOAT_EQ(g->targetValue, 18.0f);
    EXPECT_EQ(g->stage1Active, 1);
    EXPECT_EQ(g->subPhase, 0);
    EXPECT_TRUE(rec.alive(PEDALGAME03_MARKER_P1));
    EXPECT_TRUE(rec.alive(PEDALGAME03_MARKER_P2));
    // One more frame, since a requested rate shows in the scale only after a frame at the new
    // length.
    frame();
    EXPECT_FLOAT_EQ(FrameRateMgr_GetScale(), 2.0f) << "30 frames per second again";
}

}  // namespace
