// The phases of a mini game over the game manager and the simulated
// cabinet: lost roads and the finish, the retry bonus, games without a rule
// screen, the rule screen's tables, the play clock, a full gauge, the life
// displays of a failure, the join during play, press sounds and signs, and
// the coin hint.
#include <gtest/gtest.h>

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "game/hud/ui_star.h"
#include "tests/game/minigame_fixture.h"

namespace mgtest {
namespace {

using gmtest::SW_START;
using gmtest::SW_TRIGGER;
constexpr uint8_t SW_OFFSCREEN = 0x01;
constexpr uint8_t SW_PEDAL_P1 = 0x08;  // both pedals sit in player 1's switch byte
constexpr uint8_t SW_PEDAL_P2 = 0x04;

class MiniGamePhaseTest : public MiniGameTest {
protected:
    // The banks of the queued free jobs, in queue order.
    static std::vector<int> queuedFrees()
    {
        std::vector<int> banks;
        // Walks the queue without taking anything out of it. Jobs of other kinds are passed over,
        // so a load still waiting does not disturb the list.
        for (JOB_ENTRY_QUE* n = g_pJobMgr->GetHead(); n; n = n->next)
            if (n->kind == JOB_KIND_FREE)
                banks.push_back(n->key);
        return banks;
    }
    // Refers to the live record of the config manager, so a test sees what the game has booked so
    // far.
    ConfigBookkeepingData& book() { return *pConfigMgr->bookkeeping; }
};

TEST_F(MiniGamePhaseTest, LostGameFailsAtTimeOutAndTheFinishFreesItsBanksLastToFirst)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    g->gauge[0] = 0.2f;
    g->timeLeft = 3.0f;
    // The clock loses 1.0 a frame: 3.0 reaches 0 on the third step, which marks the failure and
    // asks for the phase FAILED.
    steps(3);
    EXPECT_EQ(g->failed, 1);
    EXPECT_EQ(g->failedInits, 1);
    EXPECT_EQ(phase(), MG_LOOP) << "the request takes effect on the next frame";
    EXPECT_EQ(g->nextPhase, MG_FAILED);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_FAILED), 1);
    EXPECT_TRUE(calls.played(872105) && calls.played(871973));
    EXPECT_EQ(book().single.loseRate[4][6], 1u) << "70 percent of the gauge (0.2 + the absent half)";
    step();
    EXPECT_EQ(framesIn(MG_FAILED), 186) << "185 frames counted down, one more, then CLOSE (no life icons here)";
    ASSERT_TRUE(runToPhase(MG_CLEAR, 400));
    EXPECT_FALSE(calls.alive(MG_EFFECT_FAILED)) << "CLEAR kills the failure's effect";
    ASSERT_EQ(g->nextPhase, MG_FINISH);
    // The finish must not ask for bank 72 a second time. The flush works this job off, so a 72 in
    // the list below would come from the finish.
    g_pJobMgr->ReqFreeDataBank(72, 0);  // bank 72 is already on its way out
    g_pJobMgr->Flush();
    // The queue is read directly after this step, while the free jobs still stand in it.
    stepGame();  // the finish
    EXPECT_EQ(queuedFrees(), (std::vector<int>{85, 58, 73, 171}))
        << "the rule bank, then the loaded banks last to first, then the sound-effect bank";
    EXPECT_EQ(g_MiniGameTbl[4].status, MINIGAME_STATUS_ENDED);
    EXPECT_EQ(gm()->banks[0], -1);
    // The end takes two steps: the finish leaves the row as ENDED, and on the next step the task
    // is gone and the row reads FAILED.
    step();
    EXPECT_EQ(game(), nullptr);
    EXPECT_EQ(g_MiniGameTbl[4].status, MINIGAME_STATUS_FAILED);
    // LOOP, FAILED, CLOSE, CLEAR and FINISH; a lost game passes no RESULT.
    EXPECT_EQ(road(), (std::vector<int>{8, 10, 12, 13, 14}));
}

TEST_F(MiniGamePhaseTest, WithoutASoundSlotTheGameStillRunsToItsFinish)
{
    // All slots are taken before the game enters, so it finds none and keeps -1.
    for (int s = 1; s <= 15; s++)
        pSoundMgr->seSlotInUse[s] = 1;
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    EXPECT_EQ(game()->seSlot, -1);
    // From 310 the clock crosses 300, where the second warning is due, and then runs out within
    // the 400 frames allowed.
    game()->timeLeft = 310.0f;
    ASSERT_TRUE(runToPhase(MG_FAILED, 400));
    EXPECT_TRUE(calls.started(-1, 872010)) << "the warning goes to the sound manager's own choice";
    ASSERT_TRUE(runToPhase(MG_FINISH, 800));
    step();
    EXPECT_EQ(game(), nullptr);
    // The finish must not free a slot the game never got, so the marks set above have to stand.
    for (int s = 1; s <= 15; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << s;
}

TEST_F(MiniGamePhaseTest, RetryBonusRuns240FramesAndARowWithoutRuleGoesStraightToReady)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    g_MiniGameTbl[4].retryBonus = 0.2f;  // after the play's reset of the table
    gm()->gameNo = 4;
    gm()->EnterMiniGame();
    ASSERT_TRUE(runToPhase(MG_RULE));
    // With a bonus in the row, START leads from the rule screen to RETRYBONUS; without one it
    // leads to READY.
    pressStep(0, SW_START);
    ASSERT_EQ(phase(), MG_RETRYBONUS);
    EXPECT_EQ(ui->retryBonusMode, 1);
    EXPECT_EQ(g_CPauseMgr.toggleRequest, 1) << "the retry bonus asks for the pause";
    EXPECT_EQ(framesIn(MG_RETRYBONUS), 241) << "a first frame and 240 counted down";
    EXPECT_EQ(phase(), MG_READY);
    EXPECT_EQ(ui->retryBonusMode, 0);
    EXPECT_EQ(g_CPauseMgr.paused, 0);
    EXPECT_FLOAT_EQ(game()->gauge[0], 0.2f);

    // Game 30's row has no rule bank.
    again();
    ASSERT_NO_FATAL_FAILURE(enterGame(30));
    ASSERT_TRUE(runToPhase(MG_INIT, 600));
    step();
    EXPECT_EQ(phase(), MG_READY);
    EXPECT_EQ(game()->changePhaseInits, 0) << "no rule screen";
    EXPECT_EQ(framesIn(MG_READY), 181);
    // The road goes from INIT (3) directly to READY (7) and LOOP (8), with neither a rule screen
    // nor a retry bonus between them.
    EXPECT_EQ(road(), (std::vector<int>{0, 1, 3, 7, 8}));
}

// The HUD flags the play phases set and clear: the start of play hides the
// gauge with its marks on; the retry bonus and the ready phase show the
// time with its clock and the warning's second sprite, life and the gauge;
// the success takes the time, its warning and the gauge down, and so does
// the game's end.
TEST_F(MiniGamePhaseTest, PlayPhasesSetAndClearTheTimeAndGaugeFlags)
{
    // Holds the address of the flag, so one loop can check it and also reset it for the next
    // phase.
    struct Flag {
        const char* name;
        int32_t* flag;
    };
    ASSERT_NO_FATAL_FAILURE(startPlay());
    g_MiniGameTbl[4].retryBonus = 0.2f;
    gm()->gameNo = 4;
    gm()->EnterMiniGame();
    // Both flags start at the opposite of the expected value, so the check at the rule screen sees
    // a change and not a leftover.
    ui->gaugeShown = 1;  // left shown by a game before
    ui->gaugeMarksEnabled = 0;
    ASSERT_TRUE(runToPhase(MG_RULE));
    EXPECT_EQ(ui->gaugeShown, 0) << "hidden from the start of play";
    EXPECT_EQ(ui->gaugeMarksEnabled, 1);
    pressStep(0, SW_START);
    for (int p : {MG_RETRYBONUS, MG_READY}) {
        SCOPED_TRACE(p);
        ASSERT_TRUE(runToPhase(p));
        for (const Flag& f : {Flag{"time", &ui->timeShown}, Flag{"clock", &ui->timeClockShown},
                              Flag{"warning second", &ui->timeWarningSecondShown}, Flag{"life", &ui->lifeShown},
                              Flag{"gauge", &ui->gaugeShown}}) {
            EXPECT_EQ(*f.flag, 1) << f.name;
            *f.flag = 0;  // the next phase sets it on its own
        }
    }
    ASSERT_TRUE(runToPhase(MG_LOOP));
    TestGame* g = game();
    // Game 4 does not end on a full gauge. The press fills it and the short clock then runs out,
    // which turns into the success.
    g->step = 1.0f;
    g->timeLeft = 2.0f;
    pressStep(0, SW_TRIGGER);
    ASSERT_TRUE(runToPhase(MG_SUCCESS));
    // Raised by hand, since the checks after the phase would prove nothing if the warning had
    // never been up.
    ui->timeWarningShown = ui->timeWarningSecondShown = 1;  // the warning up
    framesIn(MG_SUCCESS);
    for (const Flag& f : {Flag{"time", &ui->timeShown}, Flag{"clock", &ui->timeClockShown},
                          Flag{"warning", &ui->timeWarningShown}, Flag{"warning second", &ui->timeWarningSecondShown},
                          Flag{"gauge", &ui->gaugeShown}})
        EXPECT_EQ(*f.flag, 0) << f.name;

    again();
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    // The failure road: FAILED, CLOSE and CLEAR leave gaugeShown alone, and only the end of the
    // game resets it.
    game()->timeLeft = 1.0f;
    ASSERT_TRUE(runToPhase(MG_FINISH, 1000));
    EXPECT_EQ(ui->gaugeShown, 1) << "a failure leaves the gauge up";
    steps(2);
    ASSERT_EQ(game(), nullptr);
    EXPECT_EQ(ui->gaugeShown, 0) << "the game's end takes it down";
}

TEST_F(MiniGamePhaseTest, ASoundBankWithoutAFreeEntryIsNotRequestedAndTheWaitGoesOn)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Fills the whole bank list of the game manager, so the sound-effect bank 171 finds no free
    // entry.
    for (int i = 0; i < GM_BANK_LIST_NUM; i++)
        gm()->banks[i] = 500 + i;
    gm()->gameNo = 4;
    gm()->EnterMiniGame();
    // Bank 72 is loaded all the same, so after 120 frames it is bank 171 alone that these checks
    // show missing.
    steps(120);
    EXPECT_EQ(phase(), MG_LOADWAIT);
    EXPECT_EQ(DataMgr_IsLoadDataBank(171), 0);
    EXPECT_EQ(DataMgr_IsLoadDataBank(72), 1);
    // Loaded by other means, the wait ends.
    g_pJobMgr->ReqEntryDataBank(171, 0, 0);
    // The wait looks at whether the bank is loaded and not at who asked for it, so ten frames are
    // enough.
    ASSERT_TRUE(runToPhase(MG_RULE, 10));
}

TEST_F(MiniGamePhaseTest, RuleRowsOfGame4ForPlayer1AndStartEndsTheRule)
{
    ASSERT_NO_FATAL_FAILURE(enterGame(4));
    ASSERT_TRUE(runToPhase(MG_RULE));
    calls.clear();
    std::vector<float> presses, voices;
    float signOn = -1.0f;
    // Stops at 290, well before the row at 410, so the later check can show that START cancels
    // what is still to come.
    while (phase() == MG_RULE && game()->phaseTimer < 290.0f) {
        // The sizes before the step tell which entries it added; only these are paired with the
        // timer after it.
        const size_t se = calls.se.size(), streams = calls.streams.size();
        step();
        for (size_t i = se; i < calls.se.size(); i++)
            if (calls.se[i].id == 871977)
                presses.push_back(game()->phaseTimer);
        for (size_t i = streams; i < calls.streams.size(); i++) {
            EXPECT_EQ(calls.streams[i].first, 1);
            // Each voice takes two places in the list, its number and then the timer, so the
            // expected value reads 65575 at 2 and 65574 at 150.
            voices.push_back(float(calls.streams[i].second));
            voices.push_back(game()->phaseTimer);
        }
        // Keeps the first frame only; -1 means that the sign has not been allowed yet.
        if (signOn < 0.0f && ui->equipmentSignAllowed)
            signOn = game()->phaseTimer;
    }
    EXPECT_EQ(signOn, 141.0f) << "frame 140 is crossed on the step to 141";
    EXPECT_EQ(presses, (std::vector<float>{246.0f, 256.0f, 266.0f, 276.0f}));
    EXPECT_EQ(voices, (std::vector<float>{65575.0f, 2.0f, 65574.0f, 150.0f}));
    EXPECT_EQ(calls.count(871980), 0) << "player 2's press sound belongs to the other tables";
    const int clears = calls.clears;
    // The black element the rule screen opened with stands until the rule ends.
    EXPECT_EQ(ui->blackFirstShown, 1);
    EXPECT_EQ(ui->blackThirdShown, 1);
    EXPECT_NE(ui->blackCrops, nullptr);
    pressStep(0, SW_START);
    EXPECT_EQ(phase(), MG_READY);
    EXPECT_EQ(calls.clears, clears + 1) << "the rule end clears an ordinary game's sounds";
    EXPECT_EQ(ui->miniGameRuleShown, 0);
    EXPECT_EQ(ui->equipmentSignAllowed, 0);
    EXPECT_EQ(ui->blackFirstShown + ui->blackSecondShown + ui->blackThirdShown + ui->blackCuePending, 0)
        << "the rule end takes the black element down: the play is not drawn under it";
    EXPECT_EQ(ui->blackCrops, nullptr);
    // Voices from here on belong to READY and LOOP, where a rule row must no longer play.
    const size_t voicesAtEnd = calls.streams.size();
    step();
    EXPECT_EQ(ui->timeClockShown, 1) << "the clock face shows the limit while the game gets ready";
    steps(200);
    for (size_t i = voicesAtEnd; i < calls.streams.size(); i++)
        EXPECT_NE(calls.streams[i].second, 65573) << "the row at 410 never plays";
    EXPECT_EQ(phase(), MG_LOOP);
    EXPECT_EQ(ui->timeShown, 1);
    EXPECT_EQ(ui->timeClockShown, 0) << "in play the digits count down in place of the clock face";
}

TEST_F(MiniGamePhaseTest, RuleEndKeepsTheSoundsOfBossesAndTheBonusGame)
{
    const struct {
        int gameNo;
        int clears;
    } rows[] = {{20, 0}, {21, 0}, {5, 1}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gameNo);
        ASSERT_NO_FATAL_FAILURE(enterGame(r.gameNo));
        ASSERT_TRUE(runToPhase(MG_RULE));
        const int clears = calls.clears;
        pressStep(0, SW_START);
        // The next phase is left open, since it is the number of sound clears that differs between
        // these games.
        EXPECT_NE(phase(), MG_RULE);
        EXPECT_EQ(calls.clears - clears, r.clears);
        again();
    }
}

TEST_F(MiniGamePhaseTest, ClockWarningsPenaltyAndStops)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // Kept to check that both warnings play in the slot the game took for itself.
    const int slot = g->seSlot;
    // 601.5 goes to 600.5 and then to 599.5, so the mark at 600 is crossed on the second step and
    // not on the first.
    g->timeLeft = 601.5f;
    step();
    EXPECT_TRUE(calls.se.empty()) << "600 not crossed yet: " << g->timeLeft;
    step();
    EXPECT_TRUE(calls.played(872078) && calls.played(872039));
    EXPECT_TRUE(calls.started(slot, 872009));
    // A penalty is taken once, with the clock running.
    g->clockStop = 1;
    // With the clock stopped the penalty must wait: neither it nor the time changes over three
    // steps.
    g->timePenalty = 50.0f;
    const float stopped = g->timeLeft;
    steps(3);
    EXPECT_EQ(g->timeLeft, stopped);
    EXPECT_EQ(g->timePenalty, 50.0f);
    g->clockStop = 0;
    step();
    // The penalty of 50 and the ordinary 1 of the frame go together. The next step takes 1 again,
    // which shows that the penalty was used up.
    EXPECT_EQ(g->timeLeft, stopped - 51.0f);
    EXPECT_EQ(g->timePenalty, 0.0f);
    step();
    EXPECT_EQ(g->timeLeft, stopped - 52.0f);
    // An odd sub-phase stands the clock.
    g->subPhase = 1;
    steps(2);
    EXPECT_EQ(g->timeLeft, stopped - 52.0f);
    g->subPhase = 0;
    // 300.5 crosses 300 on the first of the two steps. The second one shows that the warning slot
    // is stopped only once; 872010 then plays in that slot.
    g->timeLeft = 300.5f;
    calls.clear();
    steps(2);
    ASSERT_EQ(calls.seStops.size(), 1u);
    EXPECT_EQ(calls.seStops[0], slot);
    EXPECT_TRUE(calls.started(slot, 872010));
}

TEST_F(MiniGamePhaseTest, FullGaugeSucceedsAtOnceOnlyInGames0_20_21And29)
{
    const struct {
        int gameNo;
        bool atOnce;
    } rows[] = {{0, true}, {20, true}, {21, true}, {29, true}, {4, false}, {30, false}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.gameNo);
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo));
        // One press adds 0.5. The side that is not playing counts as a full half, so a single
        // press fills the gauge.
        game()->step = 0.5f;
        pressStep(0, SW_TRIGGER);
        EXPECT_EQ(game()->succeeded, r.atOnce ? 1 : 0);
        again();
    }
}

TEST_F(MiniGamePhaseTest, Game4PlaysOnWithTheCountDownAndSucceedsAtTimeOut)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // Fills the gauge with one press, as the absent side supplies the other half; the clock still
    // has about 200 to run.
    g->step = 0.5f;
    g->timeLeft = 200.0f;
    pressStep(0, SW_TRIGGER);
    EXPECT_EQ(g->succeeded, 0);
    ASSERT_TRUE(runToPhase(MG_LOOP));
    // Leaves the loop on the first value below 180, the mark where the count-down starts.
    while (g->timeLeft >= 180.0f)
        step();
    EXPECT_TRUE(calls.started(g->seSlot, 872103));
    EXPECT_EQ(ui->countDownShown, 1);
    EXPECT_FALSE(calls.played(872009)) << "a full gauge has no hurry";
    // The time moves in whole steps, so this is 179: 179 frames bring the clock to 0, one more
    // marks the success, and the change of phase shows on the one after that, 181 in all.
    const int left = int(g->timeLeft);
    int n = 0;
    while (phase() == MG_LOOP && n < 400) {
        step();
        n++;
    }
    EXPECT_EQ(n, left + 2) << "the success comes on the frame after the clock reached 0";
    EXPECT_EQ(g->succeeded, 1);
    EXPECT_EQ(g->failed, 0);
}

TEST_F(MiniGamePhaseTest, TwoPlayersStoreTheirSharesUnderTheGameOrTheLastBossPhase)
{
    // The last boss stores its three phases in slots of their own, 26, 27 and 28 for the phases 0,
    // 2 and 4; game 20 uses its game number.
    const struct {
        int gameNo;
        int8_t bossPhase;
        int slot;
    } rows[] = {{20, 0, 20}, {29, 0, 26}, {29, 2, 27}, {29, 4, 28}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.slot);
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo, true, true, r.bossPhase));
        // The two parts add up to a full gauge. Both games in the table succeed at once on that,
        // so one step is enough to store the shares as percentages.
        game()->gauge[0] = 0.37f;
        game()->gauge[1] = 0.63f;
        step();
        EXPECT_EQ(game()->succeeded, 1);
        EXPECT_EQ(gm()->share[r.slot][0], 37);
        EXPECT_EQ(gm()->share[r.slot][1], 63);
        again();
    }
}

TEST_F(MiniGamePhaseTest, OnlyTheBeatenLastBossClearsTheCreditContinueFlag)
{
    const struct {
        int gameNo;
        int8_t bossPhase;
        int32_t flagAfter;
    } rows[] = {{20, 0, 1}, {29, 0, 1}, {29, 2, 1}, {29, 4, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.gameNo << " phase " << int(r.bossPhase));
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo, true, false, r.bossPhase));
        // Raised only after LOOP is reached, so a 0 after the step comes from the success and from
        // nothing on the way in.
        credit->continueFlag = 1;
        // Both halves are filled by hand and the step that follows ends the phase as won. Only
        // phase 4, the last one, may take the flag down.
        game()->gauge[0] = 0.5f;
        game()->gauge[1] = 0.5f;
        step();
        EXPECT_EQ(game()->succeeded, 1);
        EXPECT_EQ(credit->continueFlag, r.flagAfter);
        again();
    }
}

TEST_F(MiniGamePhaseTest, Game0BossHooksAndGame21SkipsTheResult)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(0));
    game()->step = 0.5f;
    pressStep(0, SW_TRIGGER);
    ASSERT_EQ(phase(), MG_SUCCESS);
    // The timer counts down. The loop stops just below 211, one step before the hook, so the
    // moment is tested from both sides; the five further steps show that the hook runs once.
    while (game()->phaseTimer >= 211.0f)
        step();
    EXPECT_EQ(game()->bossSuccesses, 0);
    step();
    EXPECT_EQ(game()->bossSuccesses, 1);
    steps(5);
    EXPECT_EQ(game()->bossSuccesses, 1);

    again();
    ASSERT_NO_FATAL_FAILURE(toLoop(0));
    game()->timeLeft = 1.0f;
    ASSERT_TRUE(runToPhase(MG_FAILED));
    // The same approach for the failure: just below 126 neither the hook nor the late effect has
    // come, and one step later both have.
    while (game()->phaseTimer >= 126.0f)
        step();
    EXPECT_EQ(game()->bossFailures, 0);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_FAILED_LATE), 0);
    step();
    EXPECT_EQ(game()->bossFailures, 1);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_FAILED_LATE), 1);
    EXPECT_TRUE(calls.played(872109) && calls.played(872108));

    for (bool win : {true, false}) {
        again();
        ASSERT_NO_FATAL_FAILURE(toLoop(21));
        if (win) {
            // Half a gauge wins at once, since the absent side counts as the other half.
            game()->gauge[0] = 0.5f;
        } else {
            game()->timeLeft = 1.0f;
        }
        ASSERT_TRUE(runToPhase(MG_CLOSE, 400));
        EXPECT_EQ(calls.effectCount(MG_EFFECT_SUCCESS) + calls.effectCount(MG_EFFECT_FAILED_LATE), 0);
        // From SUCCESS or FAILED directly to CLOSE (12): RESULT is passed over on both roads.
        EXPECT_EQ(road(), (std::vector<int>{8, win ? 9 : 10, 12}));
    }
}

TEST_F(MiniGamePhaseTest, FailureRunsTheLifeLostAnimationsOnceBeforeClose)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4, true, true));
    // Different counts for the two sides, so that a mix-up of the sides would show in the icons.
    gm()->life[0] = 3;
    gm()->life[1] = 1;
    ui->CreateLife();
    ui->lifeShown = 1;
    TestGame* g = game();
    g->shareDone[1] = 1;  // player 2 filled his half: keeps his life
    g->timeLeft = 1.0f;
    ASSERT_TRUE(runToPhase(MG_FAILED));
    // Runs the failure timer down to its last frame, so that the next step is the one that starts
    // the animation.
    while (g->phaseTimer > 1.0f)
        step();
    step();  // the timer reaches 0: the animation starts
    EXPECT_EQ(ui->lifeIcon[0].GetAnimBankNo(), LifeDieAnimBankTbl[20 + 2]) << "both playing, side 0, 3 lives";
    EXPECT_EQ(ui->lifeIcon[1].GetAnimBankNo(), LifeLiveAnimBankTbl[10]);
    EXPECT_EQ(calls.count(872012), 1);
    EXPECT_EQ(calls.count(871978), 1);
    // 871978 has played for the life player 1 lost, while 871981 stays silent because player 2
    // keeps his.
    EXPECT_EQ(calls.count(871981), 0);
    int n = 0;
    // Counts from the frame that started the animation: FAILED may only give way to CLOSE when it
    // has run out, kLifeEnd + 1 steps later.
    while (phase() == MG_FAILED && n < 100) {
        step();
        n++;
    }
    EXPECT_EQ(n, kLifeEnd + 1);
    EXPECT_EQ(calls.count(872012), 1) << "started once";
    EXPECT_EQ(ui->lifeIcon[0].GetAnimBankNo(), LifeLiveAnimBankTbl[2]);
    EXPECT_EQ(phase(), MG_CLOSE);
}

TEST_F(MiniGamePhaseTest, Player2JoinsDuringPlayAndTheGameRestartsForTwo)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    TestGame* g = game();
    // Away from the full 1800, so the value read after the restart shows a fresh clock and not an
    // untouched one.
    g->timeLeft = 900.0f;
    ui->CreateLife();
    coin();
    pressStep(1, SW_START);
    ASSERT_EQ(credit->inPlay[1], 1);
    // The paid start is used up by the join on the same step, so nothing is left to enter with a
    // second time.
    EXPECT_EQ(credit->startPaid[1], 0);
    EXPECT_EQ(g->joined, 1);
    EXPECT_EQ(g->playerMode, 2);
    EXPECT_EQ(gm()->playerMode, 2);
    EXPECT_TRUE(calls.voice(65657));
    EXPECT_EQ(gm()->life[1], ConfigMgr_GetLifeInitial());
    EXPECT_EQ(ui->lifeIcon[1].GetAnimBankNo(), LifeLiveAnimBankTbl[10 + ConfigMgr_GetLifeInitial()]);
    EXPECT_EQ(pConfigMgr->playFlags[1][CONFIG_PLAY_PLAYED], 1) << "a new side gets its play flags";
    EXPECT_EQ(g_CPauseMgr.paused, 1);
    EXPECT_EQ(input->inputEnabled, 0);
    // 180 frames stand, then the same task restarts through CLEAR and INIT.
    const int waited = framesIn(MG_LOOP) + 1;
    EXPECT_EQ(waited, 180);
    EXPECT_EQ(g_CPauseMgr.paused, 0);
    EXPECT_EQ(phase(), MG_CLEAR);
    step();
    EXPECT_EQ(phase(), MG_INIT);
    // No new task is made: the join sends this one from LOOP through CLEAR back to INIT, which
    // resets clock, shares and gauge.
    EXPECT_EQ(game(), g) << "the same task";
    EXPECT_EQ(g->timeLeft, 1800.0f) << "Init gives a fresh clock";
    EXPECT_EQ(g->shareDone[1], 0);
    EXPECT_EQ(g->gauge[1], 0.0f);
    EXPECT_EQ(g->joined, 0);
    EXPECT_EQ(ui->timeShown, 1);
    const std::vector<int> r = road();
    // Only the last three phases are compared, LOOP, CLEAR and INIT; the road from the entry to
    // play stands before them.
    EXPECT_EQ(std::vector<int>(r.end() - 3, r.end()), (std::vector<int>{8, 13, 3}));
}

TEST_F(MiniGamePhaseTest, AJoinWithTheBonusGamePendingClosesToTheFinish)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    gm()->continuing[1] = 1;  // the side played in this credit before
    // The request is placed directly, without coin and START. Since continuing is set, the join is
    // booked as a continue.
    gm()->joinRequest[1] = 1;
    gm()->bonusPending = 1;
    step();
    EXPECT_EQ(game()->joined, 1);
    EXPECT_EQ(gm()->joinRequest[1], 0);
    EXPECT_EQ(pConfigMgr->playFlags[1][CONFIG_PLAY_CONTINUE], 1) << "a continue is booked";
    // The pending bonus game changes the way out: after the wait the game closes and finishes
    // where it would otherwise restart for two.
    ASSERT_TRUE(runToPhase(MG_CLOSE, 200));
    ASSERT_TRUE(runToPhase(MG_FINISH, 400));
    step();
    EXPECT_EQ(game(), nullptr);
    EXPECT_EQ(gm()->gameNo, MINIGAME_BONUS) << "the game manager turns to the bonus game";
}

TEST_F(MiniGamePhaseTest, AnEntryOutsidePlayWaitsForPlay)
{
    ASSERT_NO_FATAL_FAILURE(enterGame(4));
    ASSERT_TRUE(runToPhase(MG_RULE));
    coin();
    pressStep(1, SW_START);
    // START on the rule screen pays the entry, but the join is held back: startPaid stays 1 and
    // the game runs on for one player.
    EXPECT_EQ(credit->startPaid[1], 1);
    EXPECT_EQ(game()->joined, 0);
    pressStep(0, SW_START);
    ASSERT_TRUE(runToPhase(MG_LOOP));
    // The first frame of play picks up the paid entry without a further press by player 2.
    step();
    EXPECT_EQ(game()->joined, 1);
    EXPECT_EQ(credit->inPlay[1], 1);
}

TEST_F(MiniGamePhaseTest, PressSoundsAndMuzzleFlashByRowAndDevice)
{
    // Game 13 and phase 2 of the last boss answer to the pedal, the other sounding rows to the
    // trigger. Game 1 has no press sound for the trigger.
    const struct {
        int gameNo;
        int8_t bossPhase;
        int side;
        uint8_t button;
        int sound;  // 0: none
    } rows[] = {
        {0, 0, 0, SW_TRIGGER, 247627},    {4, 0, 0, SW_TRIGGER, 871977},   {4, 0, 1, SW_TRIGGER, 871980},
        {1, 0, 0, SW_TRIGGER, 0},         {13, 0, 0, SW_PEDAL_P1, 871979}, {13, 0, 1, SW_PEDAL_P2, 871982},
        {13, 0, 0, SW_TRIGGER, 0},        {29, 2, 0, SW_PEDAL_P1, 871979}, {29, 2, 0, SW_TRIGGER, 0},
        {29, 0, 0, SW_PEDAL_P1, 0},       {29, 0, 0, SW_TRIGGER, 871977},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " side " << r.side << " button " << int(r.button));
        // Only the side under test plays, so a sound of the other side would be a mistake.
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo, r.side == 0, r.side == 1, r.bossPhase));
        // With a step of 0 the presses do not fill the gauge, so no row can end the game in the
        // middle of the checks.
        game()->step = 0.0f;
        // The pedal of player 2 is pressed through input 0, because both pedals are bits of that
        // switch byte.
        button(r.button == SW_PEDAL_P2 ? 0 : r.side, r.button, true);
        step();
        // The sum over all five press sounds catches a wrong or a second sound; the count below
        // then names the right one.
        const int presses = calls.count(247627) + calls.count(871977) + calls.count(871980) + calls.count(871979) +
                            calls.count(871982);
        EXPECT_EQ(presses, r.sound ? 1 : 0);
        if (r.sound) {
            EXPECT_EQ(calls.count(r.sound), 1);
        }
        // Released here so that the press with the input off is a new one and not a button still
        // held.
        button(r.button == SW_PEDAL_P2 ? 0 : r.side, r.button, false);
        // With the game input off nothing plays.
        input->inputEnabled = 0;
        calls.clear();
        // A frame with the button up and the input off comes first, so the silence afterwards
        // concerns the press itself.
        step();
        button(r.button == SW_PEDAL_P2 ? 0 : r.side, r.button, true);
        step();
        EXPECT_TRUE(calls.se.empty());
        button(r.button == SW_PEDAL_P2 ? 0 : r.side, r.button, false);
        again();
    }
}

TEST_F(MiniGamePhaseTest, ShotSoundNeedsTheSidesShotEffects)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    game()->step = 0.0f;
    // The trigger, the side and the game stay the same for both presses; only this flag decides
    // whether the shot is heard.
    game()->shotEffects[0] = 0;
    pressStep(0, SW_TRIGGER);
    EXPECT_EQ(calls.count(871977), 0);
    game()->shotEffects[0] = 1;
    pressStep(0, SW_TRIGGER);
    EXPECT_EQ(calls.count(871977), 1);
}

TEST_F(MiniGamePhaseTest, WrongDeviceSignsInPlay)
{
    // The last boss differs by phase: the pedal raises a sign in phase 0 but not in phase 4, and
    // in phase 2 the trigger raises none.
    const struct {
        int gameNo;
        int8_t bossPhase;
        bool pedal;  // press the pedal (off screen), else the trigger (aimed)
        int sound;
    } rows[] = {{4, 0, true, 872086}, {1, 0, true, 872155}, {13, 0, false, 872087},
                {29, 4, true, 0},     {29, 2, false, 0},     {29, 0, true, 872086}};
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " phase " << int(r.bossPhase));
        ASSERT_NO_FATAL_FAILURE(toLoop(r.gameNo, true, false, r.bossPhase));
        game()->step = 0.0f;
        if (r.pedal) {
            // The pedal rows press while the side points off screen; the trigger rows aim at a
            // point first and run four frames.
            button(0, SW_OFFSCREEN, true);
        } else {
            aim(0, 680.0f, 384.0f);
            steps(4);
        }
        // Clears what the frames before the press have played, so the counts below belong to the
        // press.
        calls.clear();
        button(0, r.pedal ? int(SW_PEDAL_P1) : int(SW_TRIGGER), true);
        step();
        // Adds up all six sign sounds: a row may play one at most, and it has to be the one named
        // in the row.
        int signSounds = 0;
        for (int id : {872086, 872047, 872155, 872154, 872087, 872048})
            signSounds += calls.count(id);
        EXPECT_EQ(signSounds, r.sound ? 1 : 0);
        if (r.sound) {
            EXPECT_EQ(calls.count(r.sound), 1);
        }
        // The sign and its sound go together: a row without a sound must not start the sign's time
        // either.
        EXPECT_EQ(ui->equipmentSignTime[0] > 0.0f, r.sound != 0);
        button(0, r.pedal ? int(SW_PEDAL_P1) : int(SW_TRIGGER), false);
        // Both switches are released in every row, although a trigger row never set this one.
        button(0, SW_OFFSCREEN, false);
        again();
    }
}

TEST_F(MiniGamePhaseTest, CoinHintFollowsTheCreditStatus)
{
    ASSERT_NO_FATAL_FAILURE(toLoop(4));
    step();
    EXPECT_EQ(ui->insertCoinShown, 1) << "no credit left after the start";
    // One coin is enough: the credit status becomes 2, and on the next frame the hint goes away.
    coin();
    step();
    EXPECT_EQ(amCreditGetStatus(0, 0), 2);
    EXPECT_EQ(ui->insertCoinShown, 0) << "enough coins";
    // Player 2 asking to enter is left out; a continue above 180 frames
    // asks the continue price.
    gm()->continueOn[1] = 1;
    gm()->continueTime[1] = 500.0f;
    step();
    // The expected value is worked out from the status for a continue, so the check holds whether
    // or not the one coin covers that price.
    EXPECT_EQ(ui->insertCoinShown, amCreditGetStatus(0, 1) == 2 ? 0 : 1);
}

}  // namespace
}  // namespace mgtest
