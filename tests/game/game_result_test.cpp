// Stage results, the ranking decision, secret endings, final score, name
// entry, game-over bookkeeping and coming soon, frame by frame with the
// frame-time scale of 1 as the test clock.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>

#include "game/app/game_result.h"
#include "tests/game/game_mgr_fixture.h"

namespace {

using gmtest::GameMgrTest;
using gmtest::Sound;
using gmtest::SW_START;

// (sound, the state's timer when it was asked for)
using Timed = std::vector<std::pair<int, float>>;
// The sound hook has no captures, so it reaches the fixture's list through this pointer. It is
// valid from SetUp to TearDown.
Timed* g_timed = nullptr;

class GameResultTest : public GameMgrTest {
protected:
    void SetUp() override
    {
        GameMgrTest::SetUp();
        g_timed = &timed;
        // Takes the place of the base fixture's hook but still fills world.se, which the counting
        // checks read. It adds the timer at the moment of the call, or -1 when there is no game
        // manager.
        world.links.seStart = [](int slot, int id, float) {
            gmtest::World::self()->se.push_back({slot, id});
            g_timed->push_back({id, pGameMgr ? pGameMgr->timer : -1.0f});
        };
        world.links.createTime = [](signed char kind, float frames) {
            gmtest::World::self()->log("createTime" + std::to_string(kind) + "," + std::to_string(int(frames)));
        };
        world.links.destroyTime = [] { gmtest::World::self()->log("destroyTime"); };
        GameLinks_Install(&world.links);
    }
    void TearDown() override
    {
        g_timed = nullptr;
        GameMgrTest::TearDown();
    }
    void play(bool p0, bool p1)
    {
        // A fatal failure in here returns from this helper only, which is why the tests wrap their
        // calls to play() in ASSERT_NO_FATAL_FAILURE too.
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        frame();
    }
    // Frames until the state changes from `s`; the count, or -1 past limit.
    int runWhile(int s, int limit = 3000)
    {
        // The state is checked before each frame, so the count is the number of frames run while
        // in `s`, and 0 if it had already been left. Callers that only need the change test for >=
        // 0, which rules out the -1.
        for (int n = 0; n < limit; n++) {
            if (gm()->state != s)
                return n;
            frame();
        }
        return -1;
    }
    Timed timed;
};

TEST_F(GameResultTest, StageResultSoundsFireOnceAtTheirMarksAndTheNextStageStarts)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    struct Case {
        signed char kind;
        std::vector<Sound> streams;  // after the result music
    };
    // Kinds 0 and 1 each start one stream on channel 1; kind 2 starts both, with the second moved
    // to channel 2 so that they can sound together.
    for (const Case& c : {Case{0, {{1, 65606}}}, Case{1, {{1, 65645}}}, Case{2, {{1, 65645}, {2, 65606}}}}) {
        SCOPED_TRACE(int(c.kind));
        world.resultKind = c.kind;
        world.calls.clear();
        world.streams.clear();
        world.lightning.clear();
        timed.clear();
        gm()->stage = 1;  // three games, then the boss
        // Different ranks for the two players, 0 and 2, so that the resultCSE check below would
        // notice them swapped.
        gm()->stageRank[0][1] = 0;
        gm()->stageRank[1][1] = 2;
        gm()->state = GM_RESULTINIT;
        // The state and its step are set together: a step left over from the previous case would
        // enter the state in the middle.
        gm()->step = 0;
        ASSERT_GE(runWhile(GM_RESULTINIT, 50), 0);
        ASSERT_EQ(gm()->state, GM_RESULT);
        EXPECT_TRUE(world.called("createStageResult"));
        EXPECT_EQ(gm()->timer, 839.0f) << "the results start in the frame the banks are in";
        // From 839 the timer falls by 1 a frame: after 839 frames it is 0, which still counts as
        // running, and frame 840 takes it to -1.
        EXPECT_EQ(runWhile(GM_RESULT), 840) << "until the timer is below 0";
        // The timer runs down, so larger numbers come earlier: 722 is 117 frames after 839.
        // Comparing the whole list checks the order and also that no mark fires twice.
        const Timed want = {
            {1661405, 722}, {1661407, 722}, {1661416, 722}, {1661417, 722}, {1661402, 611},
            {1661401, 567}, {1661418, 539}, {1661419, 539}, {872092, 484},  {872092, 464},
            {872092, 444},  {872092, 424},  {872092, 404},  {872097, 314},  {872095, 314},
            {872117, 314},  {872120, 284},  {872093, 204},
        };
        EXPECT_EQ(timed, want);
        EXPECT_TRUE(world.called("resultCSE2,0,2"));
        EXPECT_EQ(gm()->resultKind, c.kind);
        std::vector<Sound> streams = {{0, 31}};
        streams.insert(streams.end(), c.streams.begin(), c.streams.end());
        EXPECT_EQ(world.streams, streams);
        EXPECT_EQ(std::count(world.lightning.begin(), world.lightning.end(), 12), 14);
        EXPECT_EQ(std::count(world.lightning.begin(), world.lightning.end(), 13), 9);
        EXPECT_EQ(gm()->stage, 2);
        EXPECT_EQ(gm()->state, GM_STAGESTARTINIT);
        // The result sound bank must be gone from the manager's own list, or it would still be
        // held in the next stage.
        EXPECT_EQ(std::count(std::begin(gm()->banks), std::end(gm()->banks), BANK_SE_RESULT), 0);
        // Unloading is done by jobs, so they have to run before the bank can be asked about.
        frameJobs();
        EXPECT_FALSE(DataMgr_IsLoadDataBank(BANK_MINIRESULT));
    }
}

TEST_F(GameResultTest, SyncRateFromTheShares)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    struct Case {
        std::vector<std::pair<int, int>> shares;
        int rate;
    };
    // The shares are weighed over the whole play, so 70/30 and 30/70 cancel out: (50 + 70 + 30) /
    // 3 is 50 for each player and gives 100. In the third case the means are 51 and 49 and give
    // 95. No shares at all and a wholly one-sided play both give 50.
    for (const Case& c : {Case{{}, 50}, Case{{{50, 50}, {70, 30}, {30, 70}}, 100},
                          Case{{{52, 48}, {51, 49}, {51, 49}, {50, 50}}, 95}, Case{{{100, 0}, {100, 0}}, 50}}) {
        SCOPED_TRACE(c.rate);
        // -1 marks a game without shares. The reset is needed because a case with fewer games
        // would otherwise keep entries of the one before.
        for (auto& s : gm()->share)
            s[0] = s[1] = -1;
        for (size_t g = 0; g < c.shares.size(); g++) {
            // Filling each third slot leaves gaps of -1 between the games, so the rate has to skip
            // empty slots and not stop at the first.
            gm()->share[g * 3][0] = c.shares[g].first;
            gm()->share[g * 3][1] = c.shares[g].second;
        }
        EXPECT_EQ(gm()->SyncRate(), c.rate);
    }
}

TEST_F(GameResultTest, RankingPositionAndContinuesInTheTotal)
{
    // A table from 1000 down to 100 in steps of 100, against which the cases can be worked out by
    // hand.
    for (int i = 0; i < 10; i++)
        config->rankings->solo[i].score = 1000 - 100 * i;
    struct Case {
        int cleared;
        int total;
        int used;
        int pos;
    };
    // Continues are added to the total, at most 9. 641 + 9 = 650 falls between 700 and 600, so
    // position 4. 998 + 2 = 1000 equals the top entry and still takes position 0. 40 is below the
    // last entry, and 991 gets no place because the game was not cleared.
    for (const Case& c : {Case{1, 641, 10, 4}, Case{1, 998, 2, 0}, Case{1, 40, 0, -1}, Case{0, 990, 1, -1}}) {
        SCOPED_TRACE(c.total);
        ASSERT_NO_FATAL_FAILURE(play(false, true));
        gm()->totalScore[1] = c.total;
        gm()->continuesUsed[1] = c.used;
        gm()->gameCleared = c.cleared;
        gm()->state = GM_CALCRANKINIT;
        frameGame();
        EXPECT_EQ(gm()->totalScore[1], c.total + std::min(c.used, 9));
        EXPECT_EQ(gm()->rankData.score, gm()->totalScore[1]);
        EXPECT_EQ(gm()->rankData.player, 1);
        EXPECT_EQ(gm()->rankPos, c.pos);
        EXPECT_EQ(gm()->state, c.cleared ? GM_ENDINGMOVIEINIT : GM_NAMEENTRYINIT);
        EXPECT_EQ(credit->startAccept, 0);
        // The play is deleted by hand, so the mode's task pointer must be cleared with it and the
        // mode put back to the title for the next play() to start. Start acceptance is restored as
        // well, since the decision switched it off.
        delete gm();
        mode->m_pModeTask = nullptr;
        mode->m_CurrentMode = MODE_TITLE;
        mode->requests.clear();
        credit->inPlay[0] = credit->inPlay[1] = 0;
        credit->startAccept = 1;
    }
}

TEST_F(GameResultTest, SecretEndingRulesInTheirOrder)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    struct Case {
        int r0[4], r1[4];
        int mode, sync, used, pattern;
    };
    // Each row is the first rule that holds. Row 1 has all four ranks in r0 too, so it would give
    // 2 if the rules were tried in another order. In mode 2 a sync of 90 gives 3, while 89 falls
    // through to the test for no continues. Row 7 has sync 100 but mode 0 and gets 4, so the sync
    // rule does not apply there.
    const Case cases[] = {
        {{1, 2, 3, 0}, {0, 0, 0, 0}, 2, 100, 1, 1},     // player 1's all best, before rule 2
        {{-1, -1, -1, -1}, {0, 0, 0, 0}, 1, 50, 1, 1},  // player 1 alone
        {{0, 1, 2, 2}, {3, 3, 3, 3}, 2, 100, 1, 2},     // all four ranks seen
        {{3, 1, 2, 0}, {-1, -1, -1, -1}, 0, 50, 1, 2},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 2, 90, 1, 3},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 2, 89, 0, 4},
        {{1, 1, 1, 1}, {-1, -1, -1, -1}, 0, 100, 0, 4},
        {{1, 1, 1, 1}, {1, 1, 1, 1}, 2, 89, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pattern);
        std::memcpy(gm()->stageRank[0], c.r0, sizeof c.r0);
        std::memcpy(gm()->stageRank[1], c.r1, sizeof c.r1);
        gm()->playerMode = int8_t(c.mode);
        gm()->continuesUsed[0] = 0;
        // Player 0 has no continues, so `used` stands for the continues of the whole play.
        gm()->continuesUsed[1] = c.used;
        EXPECT_EQ(gm()->SecretEndingPattern(c.sync), c.pattern);
    }
    // The decision of a cleared play stores it.
    gm()->playerMode = 2;
    // The ranks and the one continue of the last case are still in place, so the outcome now hangs
    // on the sync rate that the decision works out itself.
    gm()->gameCleared = 1;
    gm()->state = GM_CALCRANKINIT;
    frameGame();
    EXPECT_EQ(gm()->secretEnding, 0) << "sync rate 50 without shares, continues used";
}

TEST_F(GameResultTest, SecretEndingPlaysItsSoundsAtTheirFrames)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    gm()->secretEnding = 3;
    gm()->state = GM_SECRETENDINGINIT;
    world.secretEnd = 0;
    ASSERT_GE(runWhile(GM_SECRETENDINGINIT, 50), 0);
    EXPECT_TRUE(world.called("secret3"));
    EXPECT_EQ(world.streams.back(), (Sound{0, 68}));
    // Drops the sounds made while the scene was starting, so that the count below covers the sweep
    // alone.
    world.se.clear();
    // The scene's frame is fed in by hand, one step per game frame. Going on to 80 shows that a
    // mark already passed does not fire again.
    for (float f = 0.0f; f <= 80.0f; f += 1.0f) {
        world.secretFrame = f;
        frame();
    }
    EXPECT_EQ(world.count(872092), 3) << "frames 50, 60 and 70 once each";
    world.secretEnd = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_FINALSCOREINIT);
}

TEST_F(GameResultTest, FinalScoreCountsUpThePlayersStagesAndTheRankingLines)
{
    struct Case {
        int stage;
        int rankPos;
        Timed want;
    };
    // Here the timer runs up. The lines start at 55 and come 20 apart, one more than the stage
    // index: stage 3 gives 55, 75, 95 and 115, stage 1 gives 55 and 75. The sound at 135 comes in
    // both cases, and those at 165 and 255 need a ranking place.
    const Case cases[] = {
        {3, 2, {{872092, 55}, {872092, 75}, {872092, 95}, {872092, 115}, {872092, 135}, {1661412, 165}, {1661410, 255}}},
        {1, -1, {{872092, 55}, {872092, 75}, {872092, 135}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rankPos);
        ASSERT_NO_FATAL_FAILURE(play(true, false));
        gm()->stage = c.stage;
        gm()->rankPos = int8_t(c.rankPos);
        // The previous case left this at 1, which would end the screen before its sounds were
        // played.
        world.finalScoreEnd = 0;
        gm()->state = GM_FINALSCOREINIT;
        ASSERT_GE(runWhile(GM_FINALSCOREINIT, 50), 0);
        EXPECT_EQ(world.finalScoreBG, 1);
        ASSERT_FALSE(timed.empty());
        EXPECT_EQ(timed.front().first, 1661408) << "player 0's line";
        timed.clear();
        // 300 frames reach past the last mark at 255, so a sound that came too often would still
        // be caught.
        for (int i = 0; i < 300; i++)
            frame();
        EXPECT_EQ(timed, c.want);
        world.finalScoreEnd = 1;
        frame();
        EXPECT_EQ(gm()->state, GM_NAMEENTRYINIT);
        timed.clear();
        delete gm();
        mode->m_pModeTask = nullptr;
        mode->m_CurrentMode = MODE_TITLE;
        mode->requests.clear();
        credit->inPlay[0] = credit->inPlay[1] = 0;
    }
}

TEST_F(GameResultTest, NameEntryClockWarningStopAndTheRecordWritten)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    gm()->rankPos = 3;
    gm()->gameCleared = 1;
    gm()->rankData = {4321, {1, 2, 3, -1}, 0};
    gm()->state = GM_NAMEENTRYINIT;
    world.shown[GAMEUI_SHOWN_TIME_WARNING] = 1;  // left up by the selection's last seconds
    ASSERT_GE(runWhile(GM_NAMEENTRYINIT, 50), 0);
    ASSERT_EQ(gm()->state, GM_NAMEENTRY);
    EXPECT_TRUE(world.called("nameEntry0,3"));
    EXPECT_EQ(world.entryRecord, &gm()->rankData);
    EXPECT_TRUE(world.called("createTime0,1800"));
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME], 1);
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME_WARNING], 0) << "the digits first";
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME_WARNING_SECOND], 1) << "the warning's second sprite armed";
    EXPECT_EQ(world.finalScoreBG, 1) << "the background is made when it was not shown";
    const float t0 = gm()->timer;
    EXPECT_LE(t0, 1800.0f);
    // The clock passes below 600: the warning on the first handle, once.
    gm()->timer = 603.0f;
    // From 603 the fourth frame gives 599, the first value below 600; 600 itself does not warn.
    // The other six frames would show a repeat.
    for (int i = 0; i < 10; i++)
        frame();
    const Sound warning{gm()->seHandle[0], 872009};
    EXPECT_EQ(std::count(world.se.begin(), world.se.end(), warning), 1);
    // The list has not been cleared since SetUp, so the warning is also the first sound that this
    // play asked for.
    ASSERT_EQ(timed.size(), 1u);
    EXPECT_EQ(timed[0].second, 599.0f);
    // A stopped clock stands.
    world.entryStopped = 1;
    const float stood = gm()->timer;
    world.seStops.clear();
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(gm()->timer, stood);
    // Stopping the clock also stops a sound; otherwise the warning could go on over a clock that
    // stands still.
    EXPECT_FALSE(world.seStops.empty());
    EXPECT_EQ(gm()->state, GM_NAMEENTRY);
    // The entry finished: the record goes to the store at the position.
    world.entryFinished = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_GAMEOVERINIT);
    EXPECT_TRUE(world.called("deleteNameEntry"));
    EXPECT_EQ(gm()->nameEntry, nullptr);
    EXPECT_EQ(world.finalScoreBG, 0);
    // The whole record is compared, including the player field, and not just the score.
    EXPECT_EQ(std::memcmp(&config->rankings->solo[3], &gm()->rankData, sizeof(tagRANKDATA)), 0);
}

TEST_F(GameResultTest, RankingRecordOfTheNameEntryIsThereAfterARestart)
{
    // With both players in, the entry uses rankDataBoth and the pair table instead of rankData and
    // the solo table.
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    config->DeviceStart();  // the records on the cabinet's backup memory
    ASSERT_EQ(config->clockRunning, 1);
    gm()->rankPos = 1;
    gm()->gameCleared = 1;
    gm()->rankDataBoth = {5000, 4000, {1, 2, 3, -1}, {4, 5, 6, -1}, 95};
    world.entryFinished = 1;
    gm()->state = GM_NAMEENTRYINIT;
    ASSERT_GE(runWhile(GM_NAMEENTRYINIT, 50), 0);
    EXPECT_EQ(world.entryRecordBoth, &gm()->rankDataBoth);
    frame();
    ASSERT_EQ(gm()->state, GM_GAMEOVERINIT);
    // The screen marks the rankings when it closes; the store writes them.
    config->rankingsDirty = 1;
    // The name entry in this test is a stand-alone flag and sets no mark, so the dirty mark was
    // set by hand; the server call then does the writing.
    ConfigMgr_ExecServer();
    // A second manager shares no memory with the first, so what it shows after DeviceStart was
    // read back from the stored data.
    CConfigMgr again;
    again.Init(640, 480);
    again.DeviceStart();
    EXPECT_EQ(std::memcmp(&again.rankings->pair[1], &gm()->rankDataBoth, sizeof(tagRANKDATA_BOTH)), 0);
}

TEST_F(GameResultTest, NameEntryTimeRunsOutOnlyWithARankingPlace)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    gm()->rankPos = 0;
    gm()->state = GM_NAMEENTRYINIT;
    ASSERT_GE(runWhile(GM_NAMEENTRYINIT, 50), 0);
    gm()->timer = 2.0f;
    for (int i = 0; i < 4; i++)
        frame();
    // From 2 the timer passes 0 within the four frames, and a count of exactly 1 shows that the
    // time-up is not sent again on the frames after it.
    EXPECT_EQ(std::count(world.calls.begin(), world.calls.end(), "timeUp"), 1);
    EXPECT_TRUE(world.called("destroyTime"));
    EXPECT_EQ(gm()->state, GM_NAMEENTRY) << "the screen finishes the entry itself";
    delete gm();
    mode->m_pModeTask = nullptr;
    mode->m_CurrentMode = MODE_TITLE;
    credit->inPlay[0] = 0;
    mode->requests.clear();
    world.calls.clear();

    // A game over: no place, no clock, no record.
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    // A full copy of the tables, so that the last check catches a record written at any position
    // and not just at the top.
    const ConfigRankingData before = *config->rankings;
    gm()->rankData.score = 999999;
    gm()->gameCleared = 0;
    gm()->state = GM_CALCRANKINIT;
    frame();
    ASSERT_EQ(gm()->rankPos, -1);
    ASSERT_GE(runWhile(GM_NAMEENTRYINIT, 50), 0);
    EXPECT_TRUE(world.called("nameEntry0,-1"));
    EXPECT_FALSE(world.called("createTime0,1800"));
    EXPECT_TRUE(world.called("freeContinue-1"));
    gm()->timer = 2.0f;
    for (int i = 0; i < 4; i++)
        frame();
    EXPECT_FALSE(world.called("timeUp"));
    // The timer stands at 2 although the frames ran: without a ranking place the clock is not
    // counted down, so the entry can end only through the screen.
    EXPECT_EQ(gm()->timer, 2.0f);
    world.entryFinished = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_GAMEOVERINIT);
    EXPECT_EQ(std::memcmp(config->rankings, &before, sizeof before), 0) << "no ranking record";
}

TEST_F(GameResultTest, GameOverBooksTheEndedPlayersThenThePlay)
{
    struct Case {
        int ended;
        int cleared;
        bool p0, p1;
    };
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    // endedPlayers is 2 for both, 0 or 1 for one player and -1 for none. With -1 a cleared game
    // books whoever is still in play instead, which is player 0 here.
    for (const Case& c : {Case{2, 0, true, true}, Case{0, 0, true, false}, Case{1, 0, false, true},
                          Case{-1, 0, false, false}, Case{-1, 1, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.ended << " cleared " << c.cleared);
        // Player 1 is out of play in each case, so where his end is booked it comes from
        // endedPlayers and not from the credit state.
        credit->inPlay[0] = 1;
        credit->inPlay[1] = 0;
        // Player 0's end counts as a play ended, player 1's as a continued play.
        config->playFlags[0][CONFIG_PLAY_PLAYED] = 1;
        config->playFlags[1][2] = 1;
        // The counters run on from case to case, so each case is measured by the difference.
        const uint32_t ended0 = config->bookkeeping->playsEnded;
        const uint32_t ended1 = config->bookkeeping->continuedPlays;
        gm()->endedPlayers = int8_t(c.ended);
        gm()->gameCleared = c.cleared;
        gm()->state = GM_GAMEOVER;
        gm()->step = 0;
        frame();
        EXPECT_EQ(config->bookkeeping->playsEnded - ended0, c.p0 ? 1u : 0u);
        EXPECT_EQ(config->bookkeeping->continuedPlays - ended1, c.p1 ? 1u : 0u);
        EXPECT_EQ(config->playFlags[1][2], 0) << "the play's end clears the play state";
    }
}

TEST_F(GameResultTest, ComingSoonWaitsForTheMovieOrStartThenEndsAsCleared)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    // Both flags are set, so the state finds a movie that is running and must hold back the
    // coming-soon screen.
    world.movieRuns = 1;
    world.moviePlaying = 1;
    world.comingSoonEnd = 0;
    config->playFlags[0][CONFIG_PLAY_PLAYED] = 1;
    gm()->state = GM_COMINGSOONINIT;
    frame();
    EXPECT_EQ(gm()->state, GM_COMINGSOON);
    EXPECT_EQ(credit->startAccept, 0);
    EXPECT_EQ(credit->displayOn, 0);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_FALSE(world.called("createComingSoon")) << "the movie plays";
    // The movie's flags are left as they were, so it is the start button that cuts it short.
    button(0, SW_START, true);
    frame();
    button(0, SW_START, false);
    EXPECT_TRUE(world.called("createComingSoon"));
    EXPECT_EQ(world.movieReleases, 1);
    // One more frame with the screen's end flag at 0, to show that creating the screen does not
    // itself move the state on.
    frame();
    EXPECT_EQ(gm()->state, GM_COMINGSOON);
    world.comingSoonEnd = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_GAMEOVERINIT);
    // The test never sets this flag; reaching the end of the coming-soon screen is what counts the
    // play as cleared.
    EXPECT_EQ(gm()->gameCleared, 1);
    EXPECT_EQ(config->playFlags[0][CONFIG_PLAY_PLAYED], 0) << "the player in play is booked";
}

}  // namespace
