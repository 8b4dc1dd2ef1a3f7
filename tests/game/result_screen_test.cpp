// The stand-alone result screen over bank 162 from the bank builder, made
// as its creator would (both records, stage, subtitle row and column, value
// slot 0 set) under a task root with the real player and subtitle managers,
// run frame by frame at scale 1: the sounds of its timeline, the stage-rank
// count-up, the bonus lives granted at 380, ended at 440, the end after 900
// once the job queue is empty, an absent player, and the meters' fill and
// digits.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "game/app/app_server.h"
#include "game/hud/subtitle_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/screens/result.h"
#include "tests/game/game_ui_fixture.h"
#include "tests/game/mode_screen_fixture.h"

namespace {

// Drives the result screen one frame at a time and checks what it did through recorded calls and
// the fields of the live objects. The fixture builds and loads a small bank, then replaces the
// sound and stream links with lambdas that write into the file-level variables. Each screen test
// creates its screen with make, moves it on with step or runTo, and counts the sounds that fell
// between two timer values. The link lambdas read g_screen, so it must point at a live screen or
// be null at every moment. The two digit and fill tests call plain functions and need no screen.
std::vector<float> g_soundTimes;
std::vector<int> g_streamStops;
std::vector<std::pair<int, int>> g_streams;
// Null until make has returned and again once the screen is killed, which switches sound recording
// off outside a screen's life.
CResultScreen* g_screen = nullptr;

// End frames given to the built animations. They are short so that an intro is over soon after it
// starts, and the time windows in the tests depend on them.
constexpr int32_t kLetterEnd = 80;
constexpr int32_t kBonusIntroEnd = 20;
constexpr int32_t kMeterLetterEnd = 5;

// Puts both managers under the task root before any screen exists, and gives both players known
// values that the bonus checks count from.
class ResultScreenTest : public screentest::ModeScreenTest {
protected:
    void SetUp() override
    {
        ModeScreenTest::SetUp();
        // A fatal failure in the base set-up only returns from that function, so it has to be
        // tested here before the bank is built on top of it.
        if (HasFatalFailure())
            return;
        config(0, 0, 1);  // the small layout: the second bank of each pair
        bankbuild::BankBuilder b;
        b.crops(RESULT_ENTRY_CROPS, {uitest::pictureCrops()});
        b.scene(RESULT_ENTRY_TEXTURE, bankbuild::placeholderScene());
        // 24 animation banks, each ending at frame 200.
        const std::vector<int32_t> many(24, 200);
        for (int e : {int(RESULT_ENTRY_FRAME), int(RESULT_ENTRY_BANNER), int(RESULT_ENTRY_PANEL_1P), int(RESULT_ENTRY_PANEL_2P), 5, 9, 1})
            b.scene(e, uitest::spriteScene(e + 1, many));
        b.scene(RESULT_ENTRY_LETTER_A, uitest::spriteScene(20, std::vector<int32_t>(24, kLetterEnd)));
        b.scene(RESULT_ENTRY_LETTER_B, uitest::spriteScene(21, std::vector<int32_t>(24, kLetterEnd)));
        b.scene(RESULT_ENTRY_BONUS, uitest::spriteScene(22, std::vector<int32_t>(12, kBonusIntroEnd)));
        b.scene(3, uitest::spriteScene(23, std::vector<int32_t>(24, kMeterLetterEnd)));
        b.scene(2, uitest::spriteScene(24, std::vector<int32_t>(6, 10)));
        write(RESULT_BANK, b);
        load(RESULT_BANK);
        // The screen does not become ready while this slot is 0. The tests start with it set, and
        // the first one clears it again.
        g_pJobMgr->SetSignal(0, 1);

        players_ = new_PlayerMgr(root_);
        subtitles_ = new_SubTitleMgr(root_);
        for (int p = 0; p < 2; p++) {
            // Life 1 of 5 leaves room for the largest bonus used, 1 + 2 = 3, without reaching the
            // maximum. Sub-weapons start at 0 and their start value is 3, so a refill shows as a
            // change from 0 to 3.
            CPlayer* pl = players_->players[p];
            pl->state = PLSTATE_PLAY;
            pl->life = 1;
            pl->lifeMax = 5;
            pl->subWeapons = 0;
            pl->subWeaponStart = 3;
        }
        // These variables outlive the fixture object, so entries from an earlier test would be
        // counted in this one.
        g_soundTimes.clear();
        g_streamStops.clear();
        g_streams.clear();
        g_screen = nullptr;
        ScreenLinks& links = ScreenLinksGet();
        // Keeps the screen's timer value instead of the sound's number. Only sound 0 is recorded,
        // so other sounds never enter the counts.
        links.sePlay = [](int id, float) {
            if (id == 0 && g_screen)
                g_soundTimes.push_back(g_screen->timer);
        };
        links.streamStop = [](int ch) { g_streamStops.push_back(ch); };
        links.streamStart = [](int ch, int id) { g_streams.push_back({ch, id}); };
    }
    void TearDown() override
    {
        // Cleared first, so that a sound played during the base tear-down does not read the timer
        // of a deleted screen.
        g_screen = nullptr;
        ModeScreenTest::TearDown();
    }

    // The fields not set here are zero. The headshot counts 3 and 8 at indices 0 and 3 are the
    // values the last test looks for in the bars.
    static TRESULTPLAYERINFO record(int stageRank, int bonusLives, float accuracy = 50.0f, int score = 4321)
    {
        TRESULTPLAYERINFO r{};
        r.inPlay = 1;
        r.accuracy = accuracy;
        r.accuracyRank = 1;
        r.headshots[0] = 3;
        r.headshots[3] = 8;
        r.headshotRank = 2;
        r.stageSum = score;
        r.scoreRank = 3;
        r.stageRank = stageRank;
        r.bonusLives = bonusLives;
        return r;
    }
    CResultScreen* make(const TRESULTPLAYERINFO& p1, const TRESULTPLAYERINFO& p2, int row = 1, int column = 2)
    {
        const TRESULTPLAYERINFO info[2] = {p1, p2};
        g_screen = new CResultScreen(root_, info, 1, row, column);
        return g_screen;
    }
    // One frame; a screen that killed itself is forgotten before the
    // clean-up deletes it.
    void step()
    {
        system_.ExecPre();
        system_.ExecMain();
        system_.ExecDraw();
        system_.ExecPost();
        // The kill flag and the timer must be read before ExecCleanUp, because the screen's memory
        // is gone after it.
        const bool killed = g_screen && g_screen->IsKilled();
        if (killed)
            endTimer_ = g_screen->timer;
        system_.ExecCleanUp();
        if (killed)
            g_screen = nullptr;
    }
    // Frames until the screen's timer has passed t or the screen has ended.
    void runTo(float t)
    {
        // Stops at the first timer value above t, so at one unit per frame runTo(439) leaves the
        // timer at 440. The limit of 2000 frames ends the loop if the timer stands still.
        for (int i = 0; i < 2000 && g_screen && !(g_screen->timer > t); i++)
            step();
    }
    // The window leaves out from and includes to, so neighbouring windows such as 0 to 60 and 60
    // to 64 never count a sound twice.
    static int soundsIn(float from, float to)
    {
        return int(std::count_if(g_soundTimes.begin(), g_soundTimes.end(),
                                 [&](float t) { return t > from && t <= to; }));
    }

    CPlayerMgr* players_ = nullptr;
    CSubTitleMgr* subtitles_ = nullptr;
    // The timer in the screen's last frame, kept because the screen can no longer be asked after
    // step returns.
    float endTimer_ = 0.0f;
};

TEST_F(ResultScreenTest, WaitsForValueSlotThenSetsUpMusicRateAndSubtitles)
{
    // Undoes the value from the set-up, so the three frames that follow must leave the screen
    // waiting and the music unstarted.
    g_pJobMgr->SetSignal(0, 0);
    CResultScreen* s = make(record(2, 0), record(2, 0));
    step();
    step();
    step();
    EXPECT_FALSE(s->IsReady()) << "value slot 0 still 0";
    EXPECT_TRUE(g_streams.empty());
    g_pJobMgr->SetSignal(0, 1);
    step();
    ASSERT_TRUE(s->IsReady());
    EXPECT_EQ(g_streams, (std::vector<std::pair<int, int>>{{0, RESULT_MUSIC}}));
    EXPECT_EQ(rate_.changeRequest, 1);
    EXPECT_EQ(rate_.pending.minTicks, 10);
    EXPECT_EQ(rate_.pending.maxTicks, 20);
    EXPECT_EQ(s->bannerSprite.GetAnimBankNo(), 14) << "stage 1 in the small layout: 12 + 2";
    EXPECT_EQ(s->bannerSprite.nextAnimBank, 15);
    EXPECT_EQ(s->bannerSprite.priority, 4000);
    // Row 1, column 2: entry 8 of both tables; the remark waits 500 frames.
    const CSubTitleMgr::TEXT_BUF& remark = subtitles_->textBuf[0];
    const CSubTitleMgr::TEXT_BUF& reply = subtitles_->textBuf[1];
    EXPECT_EQ(remark.use, 1);
    EXPECT_EQ(remark.window, 1);
    EXPECT_EQ(remark.line, 46);
    EXPECT_FLOAT_EQ(remark.time, 160.0f);
    EXPECT_NEAR(remark.delay, 500.0f, 1.0f) << "one frame of the manager may have passed";
    EXPECT_EQ(reply.use, 1);
    EXPECT_EQ(reply.line, 54);
    EXPECT_FLOAT_EQ(reply.time, 160.0f);
    EXPECT_FLOAT_EQ(reply.delay, 0.0f);
    // The screen fills exactly two subtitle buffers, and the third stays free.
    EXPECT_EQ(subtitles_->textBuf[2].use, 0);
}

TEST_F(ResultScreenTest, TimelineSoundsCountUpBonusEndedAndEnd)
{
    // lifeAfter is the starting life of 1 plus the bonus: 1, 2 and 3 for the three cases.
    struct Case {
        int rank, bonus, lifeAfter;
    };
    for (const Case c : {Case{5, 0, 1}, Case{0, 1, 2}, Case{3, 2, 3}}) {
        SCOPED_TRACE(testing::Message() << "rank " << c.rank << " bonus " << c.bonus);
        g_soundTimes.clear();
        g_streamStops.clear();
        // The previous screen's free of bank 162 is done, the bank in again.
        g_pJobMgr->Flush();
        load(RESULT_BANK);
        // The case before has raised life and refilled the sub-weapons of the same player object,
        // so both go back to their starting values.
        CPlayer* pl = players_->players[0];
        pl->life = 1;
        pl->subWeapons = 0;
        // With the second player absent, every counted sound comes from the screen itself or from
        // player one.
        TRESULTPLAYERINFO absent{};
        CResultScreen* s = make(record(c.rank, c.bonus), absent);
        step();
        ASSERT_TRUE(s->IsReady());
        runTo(379.0f);
        EXPECT_EQ(pl->life, 1) << "nothing granted before 380";
        EXPECT_EQ(pl->subWeapons, 0);
        // Panels at 60 with the first sound.
        EXPECT_EQ(soundsIn(0.0f, 60.0f), 0);
        EXPECT_EQ(soundsIn(60.0f, 64.0f), 1);
        // The meters wait 96 frames and tick every 3 frames while they fill
        // (timer 20 to 56 after the delay: 116 to 152).
        std::vector<float> ticks;
        // The lower bound leaves out the panel sound just after 60. The fill lasts 36 frames at
        // one tick per 3 frames, which gives 36 / 3 = 12 ticks.
        for (float t : g_soundTimes)
            if (t > 100.0f && t <= 154.0f)
                ticks.push_back(t);
        // Fatal on purpose: front() below must not be called on an empty vector.
        ASSERT_EQ(ticks.size(), 12u);
        EXPECT_GT(ticks.front(), 116.0f);
        for (size_t i = 1; i < ticks.size(); i++)
            EXPECT_FLOAT_EQ(ticks[i] - ticks[i - 1], 3.0f);
        // The rank letters of the three meters, 29 frames apart, once their
        // intro (5 frames here) is over.
        EXPECT_EQ(soundsIn(152.0f, 160.0f), 1);
        EXPECT_EQ(soundsIn(181.0f, 189.0f), 1);
        EXPECT_EQ(soundsIn(210.0f, 218.0f), 1);
        // The gaps between the three letter windows must be silent, so a late or doubled letter
        // sound is caught.
        EXPECT_EQ(soundsIn(160.0f, 181.0f) + soundsIn(189.0f, 210.0f) + soundsIn(218.0f, 280.0f), 0);
        // The stage rank counts up with 6 - r ticks, one per 10 frames.
        EXPECT_EQ(soundsIn(280.0f, 340.0f), 6 - c.rank);
        // One less than the number of ticks, since the first tick comes without a step: rank 0
        // gives 6 sounds and 5 steps, rank 5 gives 1 sound and none.
        EXPECT_EQ(s->players[0]->rankSteps, 5 - c.rank);
        // The second letter at frame 16 of its intro.
        EXPECT_EQ(soundsIn(340.0f, 379.0f), 1);
        // Runs to just past 401, which is beyond the grant at 380 and the 20 frames of the bonus
        // intro.
        runTo(381.0f + kBonusIntroEnd);
        EXPECT_EQ(pl->life, c.lifeAfter);
        EXPECT_EQ(pl->subWeapons, 3) << "message 5 in every case";
        EXPECT_EQ(soundsIn(380.0f, 404.0f), 1);
        runTo(439.0f);
        EXPECT_FLOAT_EQ(s->timer, 440.0f);
        // The flag is still clear in the frame that brings the timer to 440, and the next step
        // sets it.
        EXPECT_FALSE(s->ended);
        step();
        EXPECT_TRUE(s->ended);
        EXPECT_EQ(s->players[0]->panel.GetAnimBankNo(), 8) << "final panel in the small layout";
        // The granting happens once.
        runTo(899.0f);
        EXPECT_EQ(pl->life, c.lifeAfter);
        // Set to a value other than 0 so that the reset by the destructor can be seen.
        ExtraServerExecTimes = 2;
        runTo(902.0f);
        ASSERT_EQ(g_screen, nullptr) << "ended";
        EXPECT_GT(endTimer_, RESULT_END_TIME);
        // Together with the check above, this pins the end to the first frame past the end time.
        EXPECT_LT(endTimer_, RESULT_END_TIME + 1.5f);
        EXPECT_EQ(ExtraServerExecTimes, 0) << "deleted: the destructor reset the extra rounds";
        EXPECT_EQ(g_streamStops, std::vector<int>{0});
        EXPECT_EQ(rate_.pending.minTicks, RESULT_RESTORE_RATE_MIN);
        EXPECT_EQ(rate_.pending.maxTicks, RESULT_RESTORE_RATE_CAP);
    }
}

TEST_F(ResultScreenTest, EndWaitsForAnEmptyJobQueue)
{
    CResultScreen* s = make(record(2, 0), record(2, 0));
    step();
    runTo(880.0f);
    // Queues a job and leaves it there: step does not work the queue off, so the job stays until
    // Flush.
    g_pJobMgr->ReqEntryDataBank(RESULT_BANK + 1, 0, 0);
    ExtraServerExecTimes = 2;
    // Forty frames from about 881 take the timer to about 921, well past the normal end.
    for (int i = 0; i < 40; i++)
        step();
    // Must come before s is used again, because step clears g_screen when the screen dies and s
    // would then dangle.
    ASSERT_EQ(g_screen, s) << "a queued job holds the end";
    EXPECT_GT(s->timer, 910.0f);
    EXPECT_TRUE(g_streamStops.empty());
    g_pJobMgr->Flush();
    step();
    EXPECT_EQ(g_screen, nullptr);
    EXPECT_EQ(ExtraServerExecTimes, 0);
    EXPECT_EQ(g_streamStops, std::vector<int>{0});
    // The destructor queued the free of bank 162.
    g_pJobMgr->Flush();
    EXPECT_EQ(loadState(RESULT_BANK), 0u);
}

TEST_F(ResultScreenTest, PlayerNotInPlayGetsNoPanelMetersOrBonus)
{
    TRESULTPLAYERINFO absent{};
    // A bonus is set although inPlay is 0, so the check at the end shows that absence blocks the
    // grant, not a bonus of zero.
    absent.bonusLives = 2;
    CResultScreen* s = make(record(2, 2), absent);
    step();
    ASSERT_TRUE(s->IsReady());
    CResultPlayer* off = s->players[1];
    EXPECT_TRUE(off->absent);
    EXPECT_FALSE(off->IsReady());
    EXPECT_EQ(off->meter[0], nullptr);
    EXPECT_EQ(off->panelScene, nullptr);
    EXPECT_NE(s->players[0]->meter[2], nullptr);
    // Late enough for the grant at 380, and before the bonus part ends at 440.
    runTo(420.0f);
    EXPECT_EQ(players_->players[0]->life, 3);
    EXPECT_EQ(players_->players[1]->life, 1) << "no bonus for the absent player";
    EXPECT_EQ(players_->players[1]->subWeapons, 0);
}

// Index 0 is the units digit and -1 means blank. 4321 reads 1, 2, 3, 4 and then blanks, while
// zeros below the leading digit stay visible, as in 10 and 1000000.
TEST(ScoreMeterDigits, BlankLeadingDigitsAndSingleZero)
{
    struct Case {
        int value;
        int digits[METER_DIGITS];
    };
    const Case cases[] = {
        {0, {0, -1, -1, -1, -1, -1, -1}},
        {7, {7, -1, -1, -1, -1, -1, -1}},
        {10, {0, 1, -1, -1, -1, -1, -1}},
        {4321, {1, 2, 3, 4, -1, -1, -1}},
        {9999999, {9, 9, 9, 9, 9, 9, 9}},
        {1000000, {0, 0, 0, 0, 0, 0, 1}},
    };
    for (const Case& c : cases)
        for (int i = 0; i < METER_DIGITS; i++)
            EXPECT_EQ(ScoreMeter_Digit(c.value, i), c.digits[i]) << c.value << " digit " << i;
}

// The fill is (timer - start) / 36 held between 0 and 1: (38 - 20) / 36 = 0.5, and likewise (28 -
// 10) / 36 = 0.5 with the earlier start.
TEST(ScoreMeterFill, ClampedFromStartOverThirtySixFrames)
{
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(0.0f, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(20.0f, 20.0f), 0.0f);
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(38.0f, 20.0f), 0.5f);
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(56.0f, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(500.0f, 20.0f), 1.0f);
    EXPECT_FLOAT_EQ(ScoreMeter_Fill(28.0f, 10.0f), 0.5f);
}

TEST_F(ResultScreenTest, ScoreMeterShowsTheFilledValueInItsDigits)
{
    CResultScreen* s = make(record(2, 0, 80.0f, 4321), TRESULTPLAYERINFO{});
    step();
    CResultMeter* score = s->players[0]->meter[METER_SCORE];
    CResultMeter* accuracy = s->players[0]->meter[METER_ACCURACY];
    ASSERT_NE(score, nullptr);
    while (!(score->timer >= 38.0f))
        step();
    ASSERT_FLOAT_EQ(score->timer, 38.0f);
    // Half of 4321 is 2160.5, and the fraction is dropped.
    EXPECT_EQ(score->Shown(), 2160);
    EXPECT_FLOAT_EQ(accuracy->bar.GetFrame(), 40.0f) << "c x 80 at half fill";
    // Past 56 the fill is complete, so the digits and bars show their final values.
    while (!(score->timer > 56.0f))
        step();
    // 4321 in the small layout: shown digits bank 4, blank ones bank 5.
    const int expected[METER_DIGITS] = {1, 2, 3, 4, -1, -1, -1};
    for (int i = 0; i < METER_DIGITS; i++) {
        SCOPED_TRACE(i);
        if (expected[i] >= 0) {
            EXPECT_EQ(score->digit[i].GetAnimBankNo(), 4);
            // The frame of a digit's animation is the digit itself.
            EXPECT_FLOAT_EQ(score->digit[i].GetFrame(), float(expected[i]));
        } else {
            EXPECT_EQ(score->digit[i].GetAnimBankNo(), 5);
        }
    }
    EXPECT_FLOAT_EQ(accuracy->bar.GetFrame(), 80.0f);
    CResultMeter* heads = s->players[0]->meter[METER_HEADSHOT];
    // The headshot bars use the counts from the record directly as frames.
    EXPECT_FLOAT_EQ(heads->headBar[0].GetFrame(), 3.0f);
    EXPECT_FLOAT_EQ(heads->headBar[3].GetFrame(), 8.0f);
}

}  // namespace
