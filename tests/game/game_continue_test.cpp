// Continue offers frame by frame over the simulated cabinet (coins, START and
// trigger through the JVS board), result recording, and the stage boss's
// judgment with the stage ranks from the rank thresholds.
#include <gtest/gtest.h>

#include <cstring>

#include "game/app/game_continue.h"
#include "game/app/mini_game_tbl.h"
#include "game/io/panel_mgr.h"
#include "tests/game/game_mgr_fixture.h"

namespace {

using gmtest::GameMgrTest;
using gmtest::SW_START;
using gmtest::SW_TRIGGER;

class GameContinueTest : public GameMgrTest {
protected:
    void SetUp() override
    {
        GameMgrTest::SetUp();
        CPanelMgr::Init();
        // With all thresholds at 0 a stage score of 0 or more reaches the best rank, so a test
        // that cares about ranks fills in its own.
        std::memset(g_ResultRankTbl, 0, sizeof g_ResultRankTbl);
        // The coin sounds' bank: the credit manager reports credit changes
        // only while it is in.
        savedCoinBank_ = DataBankEntryInfo[CREDIT_COIN_BANK];
        DataBankEntryInfo[CREDIT_COIN_BANK] = {};
        DataBankEntryInfo[CREDIT_COIN_BANK].state = DATA_BANK_STATE_LOADED;
    }
    void TearDown() override
    {
        // The entry goes back before the base class frees all data banks, because its loaded state
        // was only written in by hand and no load stands behind it.
        DataBankEntryInfo[CREDIT_COIN_BANK] = savedCoinBank_;
        CPanelMgr::Finish();
        std::memset(g_ResultRankTbl, 0, sizeof g_ResultRankTbl);
        GameMgrTest::TearDown();
    }
    // A play of the given players, past its first frame, held in a state
    // that waits (the stage-start animation does not end).
    void play(bool p0, bool p1)
    {
        // A failed ASSERT in startPlay returns only from startPlay; the wrapper makes this helper
        // stop as well, before it touches a manager that may not exist.
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        frame();
        // The scripted movie check now answers 0, so the manager stays in the stage-start state
        // while the offers are tested around it.
        world.stageStartEnd = 0;
        gm()->state = GM_STAGESTART;
    }
    void lose(int player, unsigned boss = 0)
    {
        gm()->life[player] = 0;
        // CheckContinue is called directly, so the offer is open as soon as lose returns, with no
        // frame taken off its time yet.
        gm()->CheckContinue(boss);
    }
    // Marks a player's play flag so that its end can be seen booked.
    void markPlayed(int p) { config->playFlags[p][CONFIG_PLAY_PLAYED] = 1; }
    // Tells something only after markPlayed has set the flag to 1; booking the end of a play
    // clears it.
    bool booked(int p) { return config->playFlags[p][CONFIG_PLAY_PLAYED] == 0; }
    // Ends the play so that another can start.
    void endPlay()
    {
        delete gm();
        // The mode controller still points at the manager just deleted, so the pointer is cleared
        // before the next play.
        mode->m_pModeTask = nullptr;
        mode->m_CurrentMode = MODE_TITLE;
        // startPlay looks at the last recorded request; an old one left here would let it pass
        // without a new start.
        mode->requests.clear();
        for (int p = 0; p < 2; p++)
            credit->inPlay[p] = credit->startPaid[p] = 0;
    }

private:
    DATABANKENTRYINFO savedCoinBank_{};
};

// The countdown opens at 2580 and loses 1 per frame. Its last 180 are not shown, which leaves the
// 2400 that the display gets as its total. The test checks the two things that move it otherwise:
// a coin, which sets it back, and a press, which takes off 240 within the middle range.
TEST_F(GameContinueTest, CoinRestartsAnOpenCountdownAndPressesShortenOnlyItsMiddle)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    lose(0);
    EXPECT_EQ(gm()->continueOn[0], 1);
    EXPECT_EQ(gm()->continueTime[0], 2580.0f);
    EXPECT_EQ(gm()->continueByLoss[0], 1);
    EXPECT_EQ(credit->inPlay[0], 0);
    EXPECT_EQ(gm()->continueMusic, 0) << "player 1 plays on";
    EXPECT_EQ(CPanelMgr::m_Mode, GM_PANEL_OFFER_P0);
    for (int i = 0; i < 100; i++)
        frame();
    EXPECT_EQ(gm()->continueTime[0], 2480.0f);
    EXPECT_EQ(world.continueShown[1], 2480.0f - 180.0f) << "the display shows the part above 180";
    coin();
    frame();
    frame();
    // Two frames have run since the coin, so at most 2 can be missing from 2580.
    EXPECT_GE(gm()->continueTime[0], 2578.0f) << "a coin sets it back to the start";

    // Trigger pulls: above 1860 nothing; from 1860 to above 420, 240 each.
    struct Case {
        float before;
        float after;  // after the press frame
    };
    // A pull costs 240 on top of the frame's own 1: 1860 becomes 1619. The range is tested before
    // that 1 comes off: 1861 falls only to 1860, while 421 still counts and ends at 180, and 420
    // is already outside.
    for (const Case& c : {Case{2000.0f, 1999.0f}, Case{1861.0f, 1860.0f}, Case{1860.0f, 1619.0f},
                          Case{700.0f, 459.0f}, Case{421.0f, 180.0f}, Case{420.0f, 419.0f}}) {
        SCOPED_TRACE(c.before);
        gm()->continueTime[0] = c.before;
        button(0, SW_TRIGGER, true);
        frame();
        // The switch is released and one more frame runs, so the next case's pull is seen as a new
        // press.
        button(0, SW_TRIGGER, false);
        EXPECT_EQ(gm()->continueTime[0], c.after);
        frame();
    }
    // A START without credit counts as a pull.
    gm()->continueTime[0] = 1000.0f;
    gm()->startNoCredit[0] = 1;
    frame();
    // 1000 - 240 - 1; the flag is cleared in the same frame, so one START counts once.
    EXPECT_EQ(gm()->continueTime[0], 759.0f);
    EXPECT_EQ(gm()->startNoCredit[0], 0);

    // Below 180 a coin changes nothing.
    gm()->continueTime[0] = 170.0f;
    coin();
    frame();
    frame();
    EXPECT_EQ(gm()->continueTime[0], 168.0f);
}

// Taking an offer closes it, counts a continue and books the end of the player's earlier play,
// while the other player's flag stays set. The paid start is used up by the continue, so it cannot
// also count as a first start. A bonus game becomes pending after an ordinary game but not after
// GM_LAST_BOSS.
TEST_F(GameContinueTest, StartWithCreditTakesAnOfferOpenedByALostLife)
{
    struct Case {
        int gameNo;
        int bonus;
    };
    for (const Case& c : {Case{2, 1}, Case{GM_LAST_BOSS, 0}}) {
        SCOPED_TRACE(c.gameNo);
        ASSERT_NO_FATAL_FAILURE(play(true, true));
        gm()->gameNo = c.gameNo;
        lose(0);
        markPlayed(0);
        markPlayed(1);
        coin();
        button(0, SW_START, true);
        frame();
        button(0, SW_START, false);
        EXPECT_EQ(gm()->continueOn[0], 0);
        EXPECT_EQ(gm()->continuing[0], 1);
        EXPECT_EQ(gm()->continuesUsed[0], 1);
        EXPECT_EQ(gm()->joinRequest[0], 1);
        EXPECT_EQ(gm()->continueByLoss[0], 0);
        EXPECT_EQ(credit->startPaid[0], 0) << "the start is the continue's";
        EXPECT_EQ(gm()->bonusPending, c.bonus);
        EXPECT_TRUE(booked(0));
        EXPECT_FALSE(booked(1));
        EXPECT_TRUE(world.called("freeContinue0"));
        endPlay();
    }
}

TEST_F(GameContinueTest, BothPlayersKeepTheirOffersALonePlayersBecomesTheSharedOne)
{
    struct Case {
        bool p0, p1;
        int on[3];
        int panel;
    };
    // Slots 0 and 1 of the expected offers are the players' own and slot 2 is the shared one. A
    // lone player's loss opens only the shared slot, yet the panel mode still names that player.
    for (const Case& c : {Case{true, true, {1, 1, 0}, GM_PANEL_OFFER_BOTH}, Case{true, false, {0, 0, 1}, GM_PANEL_OFFER_P0},
                          Case{false, true, {0, 0, 1}, GM_PANEL_OFFER_P1}}) {
        SCOPED_TRACE(testing::Message() << c.p0 << c.p1);
        ASSERT_NO_FATAL_FAILURE(play(c.p0, c.p1));
        // Starting the play has already logged calls, so the records are emptied to leave only
        // what CheckContinue does.
        world.streams.clear();
        world.calls.clear();
        // A player who is not in the play keeps 3 lives, so that the lost life belongs only to the
        // players of the case.
        gm()->life[0] = c.p0 ? 0 : 3;
        gm()->life[1] = c.p1 ? 0 : 3;
        gm()->CheckContinue(0);
        for (int s = 0; s < 3; s++)
            EXPECT_EQ(gm()->continueOn[s], c.on[s]) << s;
        EXPECT_EQ(gm()->continueMusic, 1) << "nobody is left";
        EXPECT_EQ(world.streams, (std::vector<gmtest::Sound>{{1, GM_CONTINUE_MUSIC_CUE}}));
        EXPECT_TRUE(world.called("createDark"));
        EXPECT_EQ(world.shown[GAMEUI_SHOWN_DARK], 1);
        EXPECT_EQ(CPanelMgr::m_Mode, c.panel);
        endPlay();
    }
}

TEST_F(GameContinueTest, TheOtherPlayerStartingHandsTheSharedOfferBackWithItsTime)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    lose(0);
    ASSERT_EQ(gm()->continueOn[2], 1);
    // The 30 frames bring the time down to about 2550, so a value of 2578 or more afterwards can
    // only come from the coin.
    for (int i = 0; i < 30; i++)
        frame();
    const float t = gm()->continueTime[2];
    coin();
    frame();
    frame();
    const float before = gm()->continueTime[2];
    EXPECT_GE(before, 2578.0f) << "the coin restarted it";
    button(1, SW_START, true);
    frame();
    button(1, SW_START, false);
    EXPECT_EQ(gm()->continueOn[2], 0);
    EXPECT_EQ(gm()->continueOn[0], 1) << "player 0's own offer again";
    // The shared time moves to player 0's own slot, and the frame of the START still takes its 1
    // off.
    EXPECT_EQ(gm()->continueTime[0], before - 1.0f);
    EXPECT_TRUE(world.called("continue0,0,1"));
    EXPECT_EQ(credit->inPlay[1], 1) << "player 1 joined";
    EXPECT_EQ(gm()->continueMusic, 0);
    EXPECT_EQ(gm()->continuesUsed[1], 0) << "a first start, not a continue";
    EXPECT_LT(t, before);
    // Player 1 plays on; player 0's offer runs out: player 1's is not open,
    // the lamps go off and the end of player 0 is booked at once.
    for (int i = 0; i < 3; i++)
        frame();  // the paid start changed the credit too
    markPlayed(0);
    // From 181 the next frame reaches 180, where the offer closes. The three frames before this
    // keep the credit change of the paid start from setting the time back again.
    gm()->continueTime[0] = 181.0f;
    frame();
    frame();
    EXPECT_TRUE(world.called("over0"));
    EXPECT_EQ(CPanelMgr::m_Mode, 0);
    EXPECT_TRUE(booked(0));
    EXPECT_EQ(gm()->endedPlayers, -1);
    // One offer has run out, but player 1 is still in play, so the game as a whole is not over.
    EXPECT_EQ(gm()->gameOver, 0);
}

TEST_F(GameContinueTest, SharedOfferRunningOutEndsThePlayAndTheBossGoesToTheRanking)
{
    ASSERT_NO_FATAL_FAILURE(play(true, false));
    gm()->state = GM_BOSS;
    gm()->step2 = 1;  // the boss game has been judged; waits for the music
    lose(0, 1);
    // 100 frames bring 300 down to 200, still above 180, so starts are accepted and the boss
    // waits. About 20 more close the offer, within the 40 allowed below.
    gm()->continueTime[2] = 300.0f;
    for (int i = 0; i < 100; i++)
        frame();
    EXPECT_EQ(gm()->state, GM_BOSS) << "waits while the continue music plays";
    EXPECT_EQ(credit->startAccept, 1);
    // The loop stops in the frame that sets gameOver, so the single frame after the checks is the
    // one in which the boss state moves on and clears it.
    for (int i = 0; i < 40 && !gm()->gameOver; i++)
        frame();
    EXPECT_TRUE(world.called("over2"));
    EXPECT_EQ(credit->startAccept, 0) << "no more starts once the window is over";
    EXPECT_NE(std::find(world.seStops.begin(), world.seStops.end(), gm()->seHandle[0]), world.seStops.end());
    frame();
    EXPECT_EQ(gm()->state, GM_NAMEENTRYINIT) << "16 passes to name entry without a ranking place";
    EXPECT_EQ(gm()->rankPos, -1);
    EXPECT_EQ(gm()->gameOver, 0);
    EXPECT_EQ(gm()->gameCleared, 0);
}

TEST_F(GameContinueTest, ForceContinueOverEndsTheFirstOpenPlayerOffer)
{
    EXPECT_EQ(GmMgr_ForceContinueOver(), 0) << "no game manager";
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    EXPECT_EQ(GmMgr_ForceContinueOver(), 0) << "no offer";
    // Only slot 1 has an offer, so the search has to pass over the closed slot 0 before it finds
    // one.
    lose(1);
    EXPECT_EQ(GmMgr_ForceContinueOver(), 1);
    EXPECT_EQ(gm()->continueTime[1], 181.0f);
    frame();
    EXPECT_LE(gm()->continueTime[1], 180.0f) << "closed within the frame";
    EXPECT_EQ(GmMgr_ForceContinueOver(), 0);
}

TEST_F(GameContinueTest, RecordScoreStoresTheSlotAndAddsToStageAndTotal)
{
    EXPECT_EQ(GmMgr_RecordScore(3, 0, 10, 20), 0) << "no game manager";
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    // A stage other than 0 shows that the scores land in the current stage: 300 + 5 and 120 + 6 go
    // to column 1 and column 0 stays empty.
    gm()->stage = 1;
    EXPECT_EQ(GmMgr_RecordScore(7, 2, 300, 120), 1);
    EXPECT_EQ(GmMgr_RecordScore(9, 3, 5, 6), 1);
    EXPECT_EQ(gm()->result[2].gameNo, 7);
    EXPECT_EQ(gm()->result[2].value[0], 300);
    EXPECT_EQ(gm()->result[2].value[1], 120);
    EXPECT_EQ(gm()->stageScore[0][1], 305);
    EXPECT_EQ(gm()->stageScore[1][1], 126);
    EXPECT_EQ(gm()->stageScore[0][0], 0);
    EXPECT_EQ(gm()->totalScore[0], 305);
    EXPECT_EQ(gm()->totalScore[1], 126);
    EXPECT_EQ(GmMgr_RecordScore(7, 5, 1, 1), 0) << "five slots only";
    // The refused slot leaves the totals alone too, so the range is checked before anything is
    // added.
    EXPECT_EQ(gm()->totalScore[0], 305);
}

// ---------------------------------------------------------------------------
// The boss judgment

TEST_F(GameContinueTest, StageRanksSumTheThresholdsOfTheStagesGamesFromTheirGroup)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    // Stage 0: its two games and the boss in slots 0 to 2; slot 3 is not
    // the stage's.
    const int games[4] = {2, 5, 0, 9};
    // The stage's three games add up to 111, 222 and 333 for the columns after the first. Counting
    // slot 3 as well would add 1000 to each of them and spoil the cases below.
    const int32_t one[4][4] = {{0, 10, 20, 30}, {0, 1, 2, 3}, {0, 100, 200, 300}, {0, 1000, 1000, 1000}};
    for (int i = 0; i < 4; i++) {
        gm()->result[i].gameNo = games[i];
        for (int w = 0; w < 4; w++) {
            g_ResultRankTbl[games[i]][w] = one[i][w];
            // The second group holds doubled values, so a rank taken from the wrong group shows up
            // as a wrong rank.
            g_ResultRankTbl[games[i]][RESULT_RANK_GROUP + w] = 2 * one[i][w];
        }
    }
    struct Case {
        int mode;
        int score;
        int rank;
    };
    // One player: 333, 222, 111; two players: twice that.
    for (const Case& c : {Case{0, 333, 0}, Case{0, 332, 1}, Case{0, 222, 1}, Case{0, 221, 2}, Case{0, 111, 2},
                          Case{0, 110, 3}, Case{2, 666, 0}, Case{2, 665, 1}, Case{2, 333, 2}, Case{2, 221, 3}}) {
        SCOPED_TRACE(testing::Message() << c.mode << " " << c.score);
        gm()->stage = 0;
        gm()->playerMode = int8_t(c.mode);
        gm()->stageScore[0][0] = c.score;
        // Player 1 has one point less, so the rank is the same or worse: at 333 player 0 gets 0,
        // while 332 gives player 1 rank 1.
        gm()->stageScore[1][0] = c.score - 1;
        gm()->JudgeStageRanks();
        EXPECT_EQ(gm()->stageRank[0][0], c.rank);
        EXPECT_GE(gm()->stageRank[1][0], c.rank);
    }
}

TEST_F(GameContinueTest, WonBossRaisesTheLevelAndLeadsToResultsOrTheRanking)
{
    struct Case {
        int stage;
        int level;
        int next;
        int levelAfter;
        int cleared;
    };
    // A win adds 2 to the level up to a limit of 15, so 6 becomes 8 but 14 only 15. Stage 3 with
    // GM_LAST_BOSS also marks the game as cleared and goes on to the ranking instead of the stage
    // results.
    for (const Case& c : {Case{0, 6, GM_RESULTINIT, 8, 0}, Case{3, 14, GM_CALCRANKINIT, 15, 1}}) {
        SCOPED_TRACE(c.stage);
        ASSERT_NO_FATAL_FAILURE(play(true, false));
        gm()->stage = c.stage;
        gm()->level = c.level;
        gm()->gameNo = c.stage == 0 ? 0 : GM_LAST_BOSS;
        gm()->EnterMiniGame();
        ASSERT_EQ(gm()->state, GM_BOSS);
        world.game->succeeded = 1;
        // The judgment starts when the table reports the game as ended; the succeeded flag set
        // before it decides which way it goes.
        g_MiniGameTbl[gm()->gameNo].status = MINIGAME_STATUS_ENDED;
        gm()->stageScore[0][c.stage] = 1;
        frameGame();
        EXPECT_EQ(gm()->level, c.levelAfter);
        EXPECT_EQ(gm()->gameCleared, c.cleared);
        EXPECT_EQ(gm()->stageRank[0][c.stage], 0) << "all thresholds 0";
        if (c.cleared)
            EXPECT_GE(gm()->state, GM_CALCRANKINIT);
        else
            EXPECT_EQ(gm()->state, c.next);
        endPlay();
    }
}

TEST_F(GameContinueTest, LostBossCostsLevelBonusAndLivesThenReplaysOrGoesToTheBonusGame)
{
    ASSERT_NO_FATAL_FAILURE(play(true, true));
    // The retry bonus adds up over the losses of the same game: 0.15 after the first and 0.25
    // after the second.
    const float bonus[2] = {0.15f, 0.25f};
    gm()->level = 4;
    for (int round = 0; round < 2; round++) {
        SCOPED_TRACE(round);
        gm()->life[0] = 3;
        gm()->life[1] = 3;
        gm()->gameNo = 0;
        gm()->EnterMiniGame();
        world.game->failed = 1;
        // shareDone spares player 1 the loss of a life although the game as a whole failed.
        world.game->shareDone[1] = 1;
        g_MiniGameTbl[0].status = MINIGAME_STATUS_ENDED;
        frame();
        EXPECT_FLOAT_EQ(g_MiniGameTbl[0].retryBonus, bonus[round]);
        EXPECT_EQ(gm()->life[0], 2);
        EXPECT_EQ(gm()->life[1], 3) << "its life was kept";
        frame();
        EXPECT_EQ(gm()->state, GM_BOSSINIT) << "played again";
        gm()->state = GM_STAGESTART;
    }
    EXPECT_EQ(gm()->level, 0) << "4 - 3, then not below 0";
    // A game other than the four bosses judged here takes the smaller step.
    gm()->gameNo = 5;
    gm()->EnterMiniGame();
    gm()->state = GM_BOSS;
    if (world.game)
        world.game->failed = 1;
    g_MiniGameTbl[5].status = MINIGAME_STATUS_ENDED;
    frame();
    EXPECT_FLOAT_EQ(g_MiniGameTbl[5].retryBonus, 0.1f);
    gm()->state = GM_STAGESTART;
    gm()->gameNo = 0;

    // A lone player loses the last life: the shared offer's music holds the
    // boss; taking it leads to the bonus game.
    credit->inPlay[1] = 0;
    gm()->life[0] = 1;
    gm()->EnterMiniGame();
    ASSERT_EQ(gm()->playerMode, 0);
    world.game->failed = 1;
    g_MiniGameTbl[0].status = MINIGAME_STATUS_ENDED;
    frame();
    ASSERT_EQ(gm()->continueMusic, 1);
    ASSERT_EQ(gm()->continueOn[2], 1);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(gm()->state, GM_BOSS);
    coin();
    frame();
    button(0, SW_START, true);
    frame();
    button(0, SW_START, false);
    EXPECT_EQ(credit->inPlay[0], 1);
    EXPECT_EQ(gm()->continuesUsed[0], 1);
    // The music stopped when the offer was taken, so the boss state moves on in this frame. The
    // pending bonus is used up here, and the state may already be past GM_BONUSGAMEINIT.
    frame();
    EXPECT_EQ(gm()->gameNo, MINIGAME_BONUS);
    EXPECT_GE(gm()->state, GM_BONUSGAMEINIT);
    EXPECT_EQ(gm()->bonusPending, 0);
}

}  // namespace
