// Stage ranks over the real player manager with statistics set by the test:
// accuracy, weighted headshot rate and score ranks on a table of cases, the
// score thresholds of stage 0 for one and two players, the once-per-stage
// life and item bonus and the rank each player stores, and the worst ranks
// without a player manager or for a player out of play.
#include <gtest/gtest.h>

#include "game/app/evt_cmd2.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/screens/stage_rank.h"
#include "tests/game/bank_fixture.h"

namespace {

class StageRankTest : public banktest::BankTest {
protected:
    void SetUp() override
    {
        // A fatal failure in the base SetUp returns only from that function, so it has to be asked
        // for here before anything is built on top.
        BankTest::SetUp();
        if (HasFatalFailure())
            return;
        root_ = new MlTask(&tasks_);
        mgr_ = new_PlayerMgr(root_);
        ASSERT_EQ(pPlayerMgr, mgr_);
    }
    void TearDown() override
    {
        // Deleting the root takes the player manager with it, which must also clear the global
        // pointer. This comes before the base TearDown; after a SetUp that stopped early the root
        // is null and the delete does nothing.
        delete root_;
        EXPECT_EQ(pPlayerMgr, nullptr);
        BankTest::TearDown();
    }
    CPlayer* pl(int p) { return mgr_->players[p]; }
    // Players in play; the others off.
    void inPlay(bool p0, bool p1)
    {
        pl(0)->state = p0 ? PLSTATE_PLAY : PLSTATE_OFF;
        pl(1)->state = p1 ? PLSTATE_PLAY : PLSTATE_OFF;
    }
    // Current-stage statistics of player p (slot 0 is stage 0's).
    void stats(int p, int shots, int hits, const int (&hitKinds)[6], int score)
    {
        pl(p)->shots[0] = shots;
        pl(p)->hits[0] = hits;
        // hitKinds is indexed by kind first and by stage second, the other way round from what the
        // name stats suggests.
        for (int c = 0; c < 6; c++)
            pl(p)->hitKinds[c][0] = hitKinds[c];
        pl(p)->score[0] = score;
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CPlayerMgr* mgr_ = nullptr;
};

TEST_F(StageRankTest, RanksFromAccuracyHeadshotRateAndScore)
{
    struct Case {
        const char* what;
        int shots, hits;
        int kinds[6];
        int score;
        float accuracy, rate;
        int accuracyRank, headshotRank, scoreRank, points, stageRank, bonusLives;
    };
    // The rates fit a weighted mean over the counted kinds, not over hits: kind 1 weighs 0, kind 2
    // weighs 1, kind 3 weighs 2, kinds 4 and 5 together 12, so the fourth case gives (0 + 2 + 12)
    // / 4 = 3.5. The points fit 8, 6, 4, 2 and 1 for ranks 0 to 4, so "middle" gives 6 + 4 + 4 =
    // 14.
    const Case cases[] = {
        {"no shots", 0, 0, {0, 0, 0, 0, 0, 0}, 0, 0.0f, 0.0f, 4, 4, 4, 3, 5, 0},
        {"only plain hits", 10, 5, {0, 5, 0, 0, 0, 0}, 0, 50.0f, 0.0f, 3, 4, 4, 4, 5, 0},
        {"best", 10, 7, {0, 0, 0, 0, 1, 1}, 61760, 70.0f, 6.0f, 0, 0, 0, 24, 0, 2},
        {"rate exactly 3.5", 100, 70, {0, 1, 0, 1, 1, 1}, 61760, 70.0f, 3.5f, 0, 0, 0, 24, 0, 2},
        {"middle", 100, 62, {0, 1, 0, 1, 0, 0}, 32000, 62.0f, 1.0f, 1, 2, 2, 14, 2, 1},
        {"just below", 100, 61, {0, 1, 1, 0, 0, 0}, 31999, 61.0f, 0.5f, 2, 3, 3, 8, 4, 0},
    };
    inPlay(true, false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        stats(0, c.shots, c.hits, c.kinds, c.score);
        // The case before stored its rank here, so the stage is made unranked again. That makes
        // the bonus due, and the zero life and items below keep it at nothing, so the score stays
        // the table's.
        pl(0)->grades[0] = 6;
        pl(0)->life = 0;
        pl(0)->subWeapons = 0;
        TRESULTPLAYERINFO info;
        EXPECT_EQ(CalcPlayerInfo(&info, 0), c.stageRank);
        EXPECT_EQ(info.inPlay, 1u);
        EXPECT_FLOAT_EQ(info.accuracy, c.accuracy);
        EXPECT_FLOAT_EQ(info.headshotRate, c.rate);
        EXPECT_EQ(info.accuracyRank, c.accuracyRank);
        EXPECT_EQ(info.headshotRank, c.headshotRank);
        EXPECT_EQ(info.scoreRank, c.scoreRank);
        EXPECT_EQ(info.rankPoints, c.points);
        EXPECT_EQ(info.stageRank, c.stageRank);
        EXPECT_EQ(info.bonusLives, c.bonusLives);
        EXPECT_EQ(pl(0)->grades[0], c.stageRank) << "the rank stored for stage 0";
    }
}

// Each threshold is tried at its exact value and one below. With two players it is halved: 30880
// still gives rank 0 and 30879 gives rank 1.
TEST_F(StageRankTest, Stage0ScoreThresholdsForOneAndTwoPlayers)
{
    const int kinds[6] = {};
    const int thresholds[4] = {61760, 45760, 32000, 24000};
    for (bool both : {false, true}) {
        inPlay(true, both);
        for (int k = 0; k < 4; k++) {
            const int at = both ? thresholds[k] / 2 : thresholds[k];
            for (int score : {at, at - 1}) {
                SCOPED_TRACE(testing::Message() << (both ? "two" : "one") << " players, score " << score);
                stats(0, 0, 0, kinds, score);
                pl(0)->grades[0] = 0;  // no bonus: the score stays the test's
                TRESULTPLAYERINFO info;
                CalcPlayerInfo(&info, 0);
                EXPECT_EQ(info.scoreRank, score == at ? k : k + 1);
                EXPECT_EQ(info.totalScore, score);
            }
        }
    }
}

TEST_F(StageRankTest, TheBonusIsPaidOncePerStageAndTheRankStored)
{
    inPlay(true, true);
    const int kinds[6] = {};
    stats(0, 0, 0, kinds, 1000);
    stats(1, 0, 0, kinds, 2000);
    pl(0)->life = 3;
    pl(0)->subWeapons = 2;
    pl(1)->life = 1;
    pl(1)->subWeapons = 0;
    // The bonus is paid only while the stage has no rank yet, so this is the state the first call
    // needs.
    ASSERT_EQ(pl(0)->grades[0], RESULT_NO_RANK);
    Result_SetPlayerRank();
    // Three lives at 700 and two items at 300 raise 1000 to 3700.
    EXPECT_EQ(pl(0)->score[0], 1000 + 3 * 700 + 2 * 300);
    EXPECT_EQ(pl(1)->score[0], 2000 + 700);
    // No shots and a low score give the worst rank three times, hence 3 points and stage rank 5,
    // as in the "no shots" case.
    EXPECT_EQ(pl(0)->grades[0], 5);
    EXPECT_EQ(pl(1)->grades[0], 5);
    // The rank stored by the first call now marks the bonus as paid, so the scores must not grow
    // again.
    Result_SetPlayerRank();
    EXPECT_EQ(pl(0)->score[0], 1000 + 3 * 700 + 2 * 300) << "paid once";
    EXPECT_EQ(pl(1)->score[0], 2000 + 700);
    EXPECT_EQ(pl(0)->grades[0], 5) << "the rank is stored again";
}

TEST_F(StageRankTest, APlayerOutOfPlayAndNoPlayerManagerGetTheWorstRanksWithoutMessages)
{
    inPlay(true, false);
    const int kinds[6] = {0, 0, 0, 0, 3, 3};
    // These figures would rank high if they were read, so the worst ranks below show that the
    // player's state decides.
    stats(1, 10, 10, kinds, 99999);
    pl(1)->grades[0] = 6;
    TRESULTPLAYERINFO info;
    EXPECT_EQ(CalcPlayerInfo(&info, 1), 5);
    EXPECT_EQ(info.inPlay, 0u);
    EXPECT_EQ(info.rankPoints, 3) << "an inactive player reads zero statistics";
    EXPECT_EQ(info.bonusLives, 0);
    EXPECT_EQ(pl(1)->grades[0], 6) << "no rank message";

    // The manager is only hidden, not deleted, and must be back before TearDown checks that
    // deleting it clears the pointer.
    CPlayerMgr* saved = pPlayerMgr;
    pPlayerMgr = nullptr;
    // Index 2 lies beyond the two players used here; without a manager it too must give the worst
    // ranks.
    for (int p : {0, 1, 2}) {
        EXPECT_EQ(CalcPlayerInfo(&info, p), 5);
        EXPECT_EQ(info.accuracyRank, 4);
        EXPECT_EQ(info.headshotRank, 4);
        EXPECT_EQ(info.scoreRank, 4);
        EXPECT_EQ(info.inPlay, 0u);
    }
    pPlayerMgr = saved;
    // This player was never given a rank, so the initial value must still stand.
    EXPECT_EQ(pl(0)->grades[0], 6);
}

TEST_F(StageRankTest, TheEndingPatternCommandCallsIt)
{
    inPlay(true, false);
    EvtDecideEndingPattern();
    // Only the fact that some rank was stored is checked; its value is covered by the tests above.
    EXPECT_NE(pl(0)->grades[0], RESULT_NO_RANK);
}

}  // namespace
