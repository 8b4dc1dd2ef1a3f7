// The mini-game task over the game manager and the simulated cabinet:
// construction and the per-try reset, sound slots, the phase roads of won
// and lost games, the load wait and the finish's bank releases.
#include <gtest/gtest.h>

#include <cstring>

#include "game/minigame/mini_game_local.h"
#include "tests/game/minigame_fixture.h"

namespace mgtest {
namespace {

using gmtest::SW_START;
using gmtest::SW_TRIGGER;

TEST(MiniGameHeartCode, FollowsTheSharesDone)
{
    // The code is the number of the side whose share is done when only one is, so {1, 0} gives 0
    // and {0, 1} gives 1. Both done gives 2 and neither gives 3, which makes 0 a real answer and
    // not a sign of "nobody".
    const struct {
        int32_t done[2];
        int code;
    } rows[] = {{{1, 1}, 2}, {{1, 0}, 0}, {{0, 1}, 1}, {{0, 0}, 3}};
    for (const auto& r : rows)
        EXPECT_EQ(mg::HeartCode(r.done), r.code) << r.done[0] << r.done[1];
}

TEST(MiniGameRuleTables, RowCountsAndSidesFollowTheScripts)
{
    for (const MG_RULE_EQUIPMENT& r : s_RuleEquipmentTbl_P1)
        EXPECT_EQ(r.side, 0);
    for (const MG_RULE_EQUIPMENT& r : s_RuleEquipmentTbl_P2)
        EXPECT_EQ(r.side, 1);
    // Game 4's player-2 script ends with a lone press at 450 before the off.
    int presses = 0, releases = 0;
    // Code 1 adds to the presses and code 0 to the releases. A higher code also selects presses,
    // but r.code <= 1 is then 0 and adds nothing, so other kinds of row leave both counts alone.
    for (const MG_RULE_EQUIPMENT& r : s_RuleEquipmentTbl_P2)
        if (r.gameNo == 4)
            (r.code == 1 ? presses : r.code == 0 ? releases : presses) += r.code <= 1;
    // Nine presses against eight releases: the one left over is the lone press at 450.
    EXPECT_EQ(presses, 9);
    EXPECT_EQ(releases, 8);
    // Game 6 with both players: side 0's second part opens with a release.
    bool release702 = false;
    for (const MG_RULE_EQUIPMENT& r : s_RuleEquipmentTbl_Both)
        release702 = release702 || (r.gameNo == 6 && r.side == 0 && r.frame == 702 && r.code == 0);
    EXPECT_TRUE(release702);
}

class MiniGameTaskTest : public MiniGameTest {};

TEST_F(MiniGameTaskTest, ConstructionSharesAndClockByPlayersRetryAndLastBossPhase)
{
    // A side that nobody plays starts with half the gauge, 0.5, and its share marked done. With
    // both sides in play each starts at the table's retry bonus, 0.2 in the third row. Game 29
    // also takes its sub-phase from the game manager, and of the phases listed only 2 shortens the
    // clock, to 600.
    const struct {
        int gameNo;
        bool p0, p1;
        float retry;
        int8_t bossPhase;
        float gauge0, gauge1;
        int done0, done1;
        int subPhase;
        float timeLeft;
    } rows[] = {
        {4, true, false, 0.0f, 0, 0.0f, 0.5f, 0, 1, 0, 1800.0f},
        {4, false, true, 0.0f, 0, 0.5f, 0.0f, 1, 0, 0, 1800.0f},
        {4, true, true, 0.2f, 0, 0.2f, 0.2f, 0, 0, 0, 1800.0f},
        {29, true, false, 0.0f, 0, 0.0f, 0.5f, 0, 1, 0, 5940.0f},
        {29, true, false, 0.0f, 2, 0.0f, 0.5f, 0, 1, 2, 600.0f},
        {29, true, false, 0.0f, 4, 0.0f, 0.5f, 0, 1, 4, 5940.0f},
    };
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "game " << r.gameNo << " p0 " << r.p0 << " p1 " << r.p1);
        // The players, the retry bonus and the boss phase must be in place before the constructor
        // runs, because the checks below read what it made of them.
        credit->inPlay[0] = r.p0;
        credit->inPlay[1] = r.p1;
        g_MiniGameTbl[r.gameNo].retryBonus = r.retry;
        gm()->lastBossPhase = r.bossPhase;
        // The game lives for one row only. Its destructor switches the game input back on and
        // gives the sound slot back, so the next row starts from the same state.
        TestGame g(root, r.gameNo, 0, 0);
        EXPECT_EQ(g.gauge[0], r.gauge0);
        EXPECT_EQ(g.gauge[1], r.gauge1);
        EXPECT_EQ(g.gaugeTotal[0], r.gauge0);
        EXPECT_EQ(g.gaugeTotal[1], r.gauge1);
        EXPECT_EQ(g.shareDone[0], r.done0);
        EXPECT_EQ(g.shareDone[1], r.done1);
        EXPECT_EQ(g.subPhase, r.subPhase);
        EXPECT_EQ(g.timeLeft, r.timeLeft);
        // The previous time starts one above the clock, so a clock of 1800 comes with 1801.
        EXPECT_EQ(g.timeLeftPrev, r.timeLeft + 1.0f);
        EXPECT_EQ(g.phase, 0);
        EXPECT_EQ(g.nextPhase, 0);
        EXPECT_EQ(input->inputEnabled, 0) << "Init switches the game input off";
        EXPECT_EQ(g.shotEffects[0], 1);
        // The mini-game table is global, so the bonus is taken out again before another row or
        // test reads it.
        g_MiniGameTbl[r.gameNo].retryBonus = 0.0f;
    }
}

TEST_F(MiniGameTaskTest, LastBossTakesNoPhaseWithoutGameManagerAndKeepsCombosThroughInit)
{
    {
        // This game is built before startPlay, the one moment in the test without a game manager
        // to take a phase from.
        TestGame g(root, 29, 0, 0);
        // The cast makes the check independent of the field's sign: an 8-bit -1 and 255 are the
        // same bits.
        EXPECT_EQ(uint8_t(g.subPhase), 255) << "no game manager";
    }
    ASSERT_NO_FATAL_FAILURE(startPlay());
    for (int gameNo : {29, 4}) {
        TestGame g(root, gameNo, 0, 0);
        EXPECT_EQ(g.combo[0], 0);
        g.combo[0] = 7;
        g.maxCombo[1] = 9;
        // A second Init on the same object acts as a new try. Game 29 keeps the 7 and the 9 set
        // just before, while game 4 goes back to 0.
        g.Init();
        EXPECT_EQ(g.combo[0], gameNo == 29 ? 7 : 0) << gameNo;
        EXPECT_EQ(g.maxCombo[1], gameNo == 29 ? 9 : 0) << gameNo;
    }
}

TEST_F(MiniGameTaskTest, SoundSlotIsTheFirstFreeAndTheDestructorFreesOnlyIt)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Slots 1 to 14 are taken by hand, which leaves 15 as the only one the search can find.
    for (int s = 1; s <= 14; s++)
        pSoundMgr->seSlotInUse[s] = 1;
    {
        TestGame g(root, 4, 0, 0);
        EXPECT_EQ(g.seSlot, 15);
        EXPECT_EQ(pSoundMgr->seSlotInUse[15], 1);
        {
            // With slot 15 held by the outer game the search finds nothing and the slot stays -1.
            // The inner scope ends this game first, so that its destructor can be checked while
            // the outer one still holds 15.
            TestGame none(root, 4, 0, 0);
            EXPECT_EQ(none.seSlot, -1);
        }
        for (int s = 1; s <= 15; s++)
            EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << "a game without a slot frees nothing: " << s;
        // The inner game's destructor has run already and could have switched the input on.
        // Clearing it here makes the last check speak for the outer game's destructor alone.
        input->inputEnabled = 0;
    }
    EXPECT_EQ(pSoundMgr->seSlotInUse[15], 0);
    for (int s = 1; s <= 14; s++)
        EXPECT_EQ(pSoundMgr->seSlotInUse[s], 1) << s;
    EXPECT_EQ(input->inputEnabled, 1) << "the destructor switches the game input on";
}

TEST_F(MiniGameTaskTest, TheDestructorFreesTheStarPackagesAndHidesTheStars)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    {
        TestGame g(root, 4, 0, 0);
        for (CAvpVizovezo* p : ui->starPackage)
            ASSERT_NE(p, nullptr) << "the game's stars are loaded";
        KfVectorNNGL at = KfVectorPoint(0.0f, 0.0f, 0.0f);
        // A star is put up and side 1's next index moved to 3, so that the checks after the scope
        // have something to find cleared.
        ui->UpdateGameStarA(0, 0, &at, 1, 100, 1, 0);
        ui->starNext[1] = 3;
    }
    for (CAvpVizovezo* p : ui->starPackage)
        EXPECT_EQ(p, nullptr);
    for (int side = 0; side < 2; side++) {
        EXPECT_EQ(ui->starNext[side], 0) << side;
        for (int s = 0; s < GAMEUI_STAR_NUM; s++) {
            EXPECT_EQ(ui->starTrunk[side][s], nullptr) << side << " " << s;
            EXPECT_EQ(ui->starTrunkSecond[side][s], nullptr) << side << " " << s;
        }
    }
    EXPECT_EQ(ui->starShown, 0);
}

TEST_F(MiniGameTaskTest, WonGunGameWithRuleScreenRunsItsRoadFrameByFrame)
{
    // The rule curtain has to exist before the game is entered, since the load wait below runs
    // until the curtain reaches frame 360.
    ui->CreateLoadingRule(20, 0, 0);
    ASSERT_NO_FATAL_FAILURE(enterGame(20));
    TestGame* g = game();
    // With a step of 0.25, two presses make 0.5, the half that one player has to fill.
    g->step = 0.25f;

    // Load wait: every bank loaded, then the curtain's frame 360.
    ASSERT_TRUE(runToPhase(MG_LOADWAIT, 5));
    EXPECT_EQ(gm()->banks[0], 186) << "the sound-effect bank takes the first free entry";
    // Stopping at 355 leaves a few frames of the wait, so the banks can be checked while the phase
    // is still LOADWAIT.
    while (phase() == MG_LOADWAIT && ui->loadingRule.GetFrame() < 355.0f)
        step();
    ASSERT_EQ(phase(), MG_LOADWAIT);
    for (int bank : {132, 61, 58, 320, 101, 186})
        EXPECT_EQ(DataMgr_IsLoadDataBank(bank), 1) << bank;
    // The frame is read before each step, so after the loop lastSeen is the one the final LOADWAIT
    // step found. The bound of 400 ends the loop if the phase never changes.
    float lastSeen = 0.0f;
    while (phase() == MG_LOADWAIT && lastSeen < 400.0f) {
        lastSeen = ui->loadingRule.GetFrame();
        step();
    }
    ASSERT_EQ(phase(), MG_INIT);
    EXPECT_EQ(lastSeen, 360.0f) << "the wait ends on the first frame that finds the curtain at 360";
    EXPECT_EQ(ui->loadingRuleShown, 0) << "the curtain is taken down";

    step();  // INIT
    EXPECT_EQ(phase(), MG_RULE);
    EXPECT_EQ(g->changePhaseInits, 1) << "INIT opens the rule screen with the hook";
    EXPECT_EQ(calls.streams.back(), std::make_pair(0, 50)) << "game 20 plays its own music from INIT";
    // The rule ends with START of the playing side.
    steps(5);
    EXPECT_EQ(phase(), MG_RULE);
    pressStep(0, SW_START);
    EXPECT_EQ(phase(), MG_READY);
    const int ready = framesIn(MG_READY);
    EXPECT_EQ(ready, 181) << "a first frame, then 180 counted down";
    EXPECT_EQ(phase(), MG_LOOP);
    EXPECT_EQ(input->inputEnabled, 1);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_READY), 1);
    EXPECT_FALSE(calls.alive(MG_EFFECT_READY));

    // Two trigger presses fill player 1's half: the boss game succeeds at once.
    pressStep(0, SW_TRIGGER);
    EXPECT_EQ(phase(), MG_LOOP);
    pressStep(0, SW_TRIGGER);
    EXPECT_EQ(g->succeeded, 1);
    EXPECT_EQ(g->successInits, 1);
    EXPECT_EQ(phase(), MG_SUCCESS);
    EXPECT_EQ(calls.effectCount(MG_EFFECT_SUCCESS), 1);
    EXPECT_TRUE(calls.played(871985));
    EXPECT_EQ(input->inputEnabled, 0);
    EXPECT_EQ(framesIn(MG_SUCCESS), 270);
    EXPECT_FALSE(calls.alive(MG_EFFECT_SUCCESS));
    ASSERT_EQ(phase(), MG_RESULT);
    // The pause may still be a request or already be in force when the phase changes, and either
    // one makes the OR 1.
    EXPECT_EQ(g_CPauseMgr.toggleRequest | g_CPauseMgr.paused, 1) << "the result holds the game";
    ASSERT_TRUE(runToPhase(MG_CLOSE, 400));
    ASSERT_TRUE(runToPhase(MG_CLEAR, 400));
    step();
    EXPECT_EQ(phase(), MG_FINISH);
    // This step deletes the game, so g dangles from here on and the checks use the table, the
    // manager and the recorded calls instead.
    step();
    // The finish ran and the game manager ended the game.
    EXPECT_EQ(game(), nullptr) << "deleted by the game manager";
    EXPECT_EQ(g_MiniGameTbl[20].status, MINIGAME_STATUS_CLEARED);
    EXPECT_EQ(gm()->banks[0], -1) << "the sound-effect entry is given back";
    // The jobs get one more run before the banks are looked at, as their release may still be
    // queued. Banks 61 and 58 were loaded too but are left out of the list.
    frameJobs();
    for (int bank : {132, 320, 186, 101})
        EXPECT_EQ(DataMgr_IsLoadDataBank(bank), 0) << bank;
    // The road starts at the constructor's phase 0 and goes through LOADWAIT 1, INIT 3, RULE 4,
    // READY 7, LOOP 8, SUCCESS 9 and RESULT 11 to FINISH 14.
    EXPECT_EQ(road(), (std::vector<int>{0, 1, 3, 4, 7, 8, 9, 11, 12, 13, 14}));
}

TEST_F(MiniGameTaskTest, InstallFillsTheRankThresholdsAndTheLinkMakesTheRegisteredTask)
{
    // The table is cleared first, so that the thresholds read below can only come from the
    // install.
    std::memset(g_ResultRankTbl, 0, sizeof g_ResultRankTbl);
    MiniGame_InstallHooks();
    const GameMgrLinks& now = GameLinks();
    EXPECT_EQ(g_ResultRankTbl[4][1], 2200);
    EXPECT_EQ(g_ResultRankTbl[4][RESULT_RANK_GROUP + 3], 4200);
    EXPECT_EQ(g_ResultRankTbl[21][3], 9999);

    // The link makes the registered task; a number without one has none.
    MiniGame_SetFactory(7, nullptr);
    EXPECT_EQ(now.newMiniGame(root, 7, 0, 0), nullptr);
    ASSERT_NO_FATAL_FAILURE(enterGame(4, true, true));
    // The two sides get different values, so a view that swapped them or read the wrong field
    // would show.
    game()->gauge[0] = 0.3f;
    game()->shareDone[1] = 1;
    GameUIMiniGameView view;
    ASSERT_EQ(GameUI_ReadMiniGame(&view), 1) << "the interface reads the running game";
    EXPECT_EQ(view.playerMode, 2);
    EXPECT_EQ(view.rate[0], 0.3f);
    EXPECT_EQ(view.halfReached[0], 0);
    EXPECT_EQ(view.halfReached[1], 1);
}

}  // namespace
}  // namespace mgtest
