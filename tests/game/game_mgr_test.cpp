// The game manager: the tables of the route maps and mini games, a credit
// play driven frame by frame over the simulated cabinet with scripted HUD and
// mini-game doubles, the choosing of signs, the judgment of a mini game, the
// path and random-sign bookkeeping, mini-game entry and reset, the game-over
// mode change, and the manager's own resources.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/app/check_point.h"
#include "game/app/evt_mgr.h"
#include "game/app/game_select.h"
#include "game/app/mini_game_tbl.h"
#include "game/io/panel_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/hud/telop_mgr.h"
#include "game/players/player_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/blur_mgr.h"
#include "game/render/fog_mgr.h"
#include "game/render/light_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/render/shadow_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/enemies/boss_mgr.h"
#include "game/enemies/enemy_base.h"
#include "game/enemies/enemy_mgr.h"
#include "game/stage/article_mgr.h"
#include "game/stage/bg_mgr.h"
#include "tests/game/game_mgr_fixture.h"

using gmtest::GameMgrTest;
using gmtest::Sound;
using gmtest::SW_START;
using gmtest::SW_TRIGGER;

// The row size is pinned at compile time, so adding, dropping or widening a field stops the build
// here. The initialisers of the table are positional data, and a shifted field would otherwise
// only show up as odd values at run time.
static_assert(sizeof(MINIGAME_TBL) == 36, "36-byte mini-game row");
// The ten words are the sign state and game number, then four for the rectangle and two for each
// of the two markers. The row test below relies on this when it names a failing coordinate by its
// word number.
static_assert(sizeof(SELECT_TBL) == 10 * 4, "10-word selection row");

// ---------------------------------------------------------------------------
// Tables

TEST(GameTables, MiniGameRowsHoldTheirValues)
{
    // The first eight columns after the game number are table fields; the last two are results of
    // MiniGame_NextState and MiniGame_HasTask. Games 3 and 14 are the rows without a task, yet
    // they still have a next state, 9.
    const struct {
        int no, kind;
        float time;
        int device, inputSe, flash, preview, rule, next, hasTask;
    } rows[] = {
        {0, 1, 1800, 0, 1, 0, -1, 82, 11, 1},    {2, 0, 600, 0, 0, 0, 141, 84, 9, 1},
        {3, 255, 5940, 0, 0, 0, -1, -1, 9, 0},   {4, 0, 1800, 0, 1, 1, 142, 85, 9, 1},
        {13, 0, 1200, 1, 1, 0, 149, 95, 9, 1},   {14, 255, 5940, 1, 1, 0, -1, -1, 9, 0},
        {19, 1, 2400, 1, 1, 0, -1, 100, 11, 1},  {20, 1, 2400, 0, 1, 1, -1, 101, 11, 1},
        {21, 0, 1200, 1, 1, 0, -1, 102, 13, 1},  {25, 0, 1800, 1, 1, 0, 157, 104, 9, 1},
        {27, 2, 600, 1, 1, 0, -1, -1, 9, 1},     {29, 2, 5940, 2, 1, 1, -1, 92, 11, 1},
        {30, 255, 1800, 0, 1, 1, -1, -1, 9, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.no);
        const MINIGAME_TBL& t = g_MiniGameTblInit[r.no];
        EXPECT_EQ(t.kind, r.kind);
        EXPECT_EQ(t.timeLimit, r.time);
        EXPECT_EQ(t.device, r.device);
        EXPECT_EQ(t.inputSe, r.inputSe);
        EXPECT_EQ(t.muzzleFlash, r.flash);
        EXPECT_EQ(t.previewBank, r.preview);
        EXPECT_EQ(t.ruleBank, r.rule);
        // Status and retry bonus change during play, so the check reads g_MiniGameTblInit and not
        // the live g_MiniGameTbl that other tests write to. That keeps the result independent of
        // the order in which tests run.
        EXPECT_EQ(t.status, 0);
        EXPECT_EQ(t.retryBonus, 0.0f);
        EXPECT_EQ(MiniGame_NextState(r.no), r.next);
        EXPECT_EQ(MiniGame_HasTask(r.no), r.hasTask);
    }
    // No selection row names the numbers without a task.
    for (auto& stage : g_SelectTbl)
        for (auto& step : stage)
            for (SELECT_TBL& row : step)
                EXPECT_TRUE(row.gameNo != 3 && row.gameNo != 14);
    int demoEntries = 0;
    // The comparison adds 1 for each row of game 16 and 0 for the others. Together with the check
    // of the last row's sound, this catches rows lost in the middle as well as a table cut short.
    for (const MINIGAME_DEMO_SE& e : s_MiniGameDemoSETbl)
        demoEntries += e.gameNo == 16;
    EXPECT_EQ(demoEntries, 6);
    EXPECT_EQ(s_MiniGameDemoSETbl[MINIGAME_DEMO_SE_NUM - 1].sound, 1716965);
}

TEST(GameTables, SelectRowsHoldTheirValues)
{
    // The rows that AssignRandomGame writes into g_SelectTbl need care here, because an earlier
    // test may have left its picks in them. 3/1/1 is such a row; 2/0/1 and 2/2/1 are others and
    // are not listed.
    const struct {
        int stage, step, row, game;
        float x0, y0, x1, y1, mx, my, m2x, m2y;
    } rows[] = {
        {0, 0, 1, 15, 290, 415, 663, 767, 470, 560, 470, 498},
        {0, 2, 0, 0, -1, -1, -1, -1, 1271, 446, -1, -1},
        {1, 1, 2, 16, 430, 576, 757, 767, 579, 700, 579, 638},
        {1, 3, 0, 20, -1, -1, -1, -1, 1225, 283, -1, -1},
        {2, 1, 1, 9, 490, 330, 800, 500, 631, 467, 631, 405},
        {2, 3, 0, 19, -1, -1, -1, -1, 1195, 429, -1, -1},
        {3, 1, 1, -2, 710, 325, 1120, 700, 892, 596, 892, 534},  // filled at stage start
        {3, 3, 2, -1, -1, -1, -1, -1, -1, -1, -1, -1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stage << "/" << r.step << "/" << r.row);
        const SELECT_TBL& t = g_SelectTbl[r.stage][r.step][r.row];
        // -2 marks a row whose game number must not be compared, while its coordinates still are.
        // -1 could not serve for this, since it is itself an expected game number, as in 3/3/2.
        if (r.game != -2) {
            EXPECT_EQ(t.gameNo, r.game);
        }
        const float want[8] = {r.x0, r.y0, r.x1, r.y1, r.mx, r.my, r.m2x, r.m2y};
        const float got[8] = {t.rect[0], t.rect[1], t.rect[2], t.rect[3], t.marker[0], t.marker[1], t.marker2[0],
                              t.marker2[1]};
        // Flattening both sides lets one loop name the failing word. For example, i = 4 is
        // marker[0] and is reported as word 6, after the two leading words and the four of the
        // rectangle.
        for (int i = 0; i < 8; i++)
            EXPECT_EQ(got[i], want[i]) << "word " << i + 2;
    }
    EXPECT_EQ(g_EnemyPosTbl[2][3].x, 1010.0f);
    EXPECT_EQ(g_EnemyPosTbl[0][3].y, -1.0f);
    EXPECT_EQ(g_EnemyPosTbl[1][1].w, 1.0f);
    EXPECT_EQ(s_MiniGameSETbl[13], 1716977);
    EXPECT_EQ(s_MiniGameSETbl[29], 1716976);
    EXPECT_EQ(s_MiniGameSETbl[21], -1);
    // The arguments are stage, step and row. A position is valid when it holds an ordinary game,
    // so boss rows and empty rows both give 0. Stage 4 lies past the highest stage used here, 3,
    // and must give 0 as well.
    EXPECT_EQ(GmMgr_IsSelectPosValid(0, 0, 0), 1);
    EXPECT_EQ(GmMgr_IsSelectPosValid(0, 2, 0), 0) << "the stage boss";
    EXPECT_EQ(GmMgr_IsSelectPosValid(3, 2, 0), 0) << "the last boss";
    EXPECT_EQ(GmMgr_IsSelectPosValid(0, 0, 2), 0) << "no game";
    EXPECT_EQ(GmMgr_IsSelectPosValid(4, 0, 0), 0);
}

// ---------------------------------------------------------------------------
// A credit play

TEST_F(GameMgrTest, CreditPlayRunsFromStageStartThroughSelectionToAClearedMiniGame)
{
    // The movie double keeps running until something ends it, so the state stays in GM_MOVIE long
    // enough to test the skip with START.
    world.movieRuns = 1;
    // A failed ASSERT inside a helper returns from that helper alone. The wrapper turns it into a
    // stop of the whole test, so nothing below dereferences a manager that was not created.
    ASSERT_NO_FATAL_FAILURE(startPlay());
    EXPECT_EQ(gm()->state, GM_INIT);
    const int lives = ConfigMgr_GetLifeInitial();
    frame();
    EXPECT_EQ(gm()->state, GM_STAGESTARTINIT);
    EXPECT_EQ(gm()->life[0], lives);
    EXPECT_EQ(gm()->life[1], 0) << "player 1 is not in play";
    EXPECT_TRUE(world.called("lifeSprite0=" + std::to_string(lives)));
    EXPECT_FALSE(world.called("lifeSprite1=" + std::to_string(lives)));
    EXPECT_EQ(world.cursorWrites, 1) << "only player 0's cursor";

    // Stage start: the stage, movie and stage-1 banks, and one compaction job.
    frameGame();
    EXPECT_EQ(gm()->step, 1);
    std::vector<int> loads;
    int compactions = 0;
    // The requests are read while they still stand in the job queue. Masking the key strips its
    // flag bits and leaves the bank number, and the walk follows the queue order, so the vector
    // compared below pins the order of loading too.
    for (JOB_ENTRY_QUE* j = g_pJobMgr->GetHead(); j; j = j->next) {
        if (j->category == JOB_CATEGORY_DATABANK && j->kind == JOB_KIND_ENTRY)
            loads.push_back(j->key & JOB_KEY_BANK_MASK);
        compactions += j->category == JOB_CATEGORY_COMPACTION;
    }
    EXPECT_EQ(loads, (std::vector<int>{121, 117, 324, 1, 239, 240, 9}));
    EXPECT_EQ(compactions, 1);
    // The frame the banks are in, the stage-start animation begins and the
    // state moves on at once.
    world.stageStartEnd = 0;
    // With the animation's end withheld, runTo stops in GM_STAGESTART and the next frame can prove
    // the wait. Had the end been reported already, there would be no telling a real wait from a
    // state left after one frame.
    ASSERT_TRUE(runTo(GM_STAGESTART));
    EXPECT_TRUE(world.called("createLoading0"));
    EXPECT_TRUE(world.called("stageStart0"));
    EXPECT_EQ(world.streams, (std::vector<Sound>{{0, 55}, {1, 65616}}));
    frame();
    EXPECT_EQ(gm()->state, GM_STAGESTART) << "waits for the animation";
    world.stageStartEnd = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_MOVIEINIT);
    frame();
    EXPECT_EQ(gm()->state, GM_MOVIE) << "the movie's set-up passes on in its frame";
    EXPECT_EQ(world.movies, std::vector<int>{79});
    EXPECT_EQ(world.moviePlays, 1);
    for (int i = 0; i < 5; i++)
        frame();
    EXPECT_EQ(gm()->state, GM_MOVIE) << "the movie plays on";
    // START of the player in play skips it.
    press(0, SW_START);
    // One press has to release the movie, open the loading screen, create the hint and start the
    // next stream. The same START must not also count as a join, which is why player 1 is checked
    // to be still out of play.
    EXPECT_EQ(world.movieReleases, 1);
    EXPECT_TRUE(world.called("updateLoading231"));
    EXPECT_TRUE(world.called("createHint"));
    EXPECT_EQ(world.streams.back(), (Sound{1, 65619}));
    EXPECT_EQ(credit->inPlay[1], 0) << "START consumed by the skip, nobody joins";

    // Selection: banks, then the map; 5 -> 6 in one frame once the curtain is open.
    ASSERT_TRUE(runTo(GM_SELECTINIT));
    // Holding the loading curtain closed keeps the selection in its set-up state, so what the
    // set-up created can be checked before the state moves on. The loop's limit of 20 frames turns
    // a set-up that never finishes into a failed check.
    world.loadingEnd = 0;
    world.shown[GAMEUI_SHOWN_TIME_WARNING] = 1;  // left up by an earlier countdown
    for (int i = 0; i < 20 && gm()->step2 == 0; i++)
        frame();
    ASSERT_EQ(gm()->step2, 1);
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME], 1);
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME_WARNING], 0) << "the digits first";
    EXPECT_EQ(world.shown[GAMEUI_SHOWN_TIME_WARNING_SECOND], 1) << "the warning's second sprite armed";
    EXPECT_TRUE(DataMgr_IsLoadDataBank(115) && DataMgr_IsLoadDataBank(232) && DataMgr_IsLoadDataBank(193));
    // The manager's bank list must name the selection's sound bank exactly once. The same count is
    // taken again after the mini game has been entered, where it has to be 0.
    EXPECT_EQ(std::count(std::begin(gm()->banks), std::end(gm()->banks), 193), 1);
    EXPECT_TRUE(world.called("createSelect"));
    EXPECT_EQ(gm()->enemyMarker.x, 50.0f);
    world.loadingEnd = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_SELECTDEMO);
    EXPECT_EQ(gm()->firstSelect, 0);
    EXPECT_EQ(world.streams.back(), (Sound{1, 65635}));
    // 60 frames of demonstration, then 7 in the same frame.
    for (int i = 0; i < 58; i++)
        frame();
    // The frame that opened the curtain already counted as the first frame of the demonstration.
    // The 58 frames of the loop make 59, so the state must still hold here, and the next frame is
    // the 60th.
    EXPECT_EQ(gm()->state, GM_SELECTDEMO);
    frame();
    EXPECT_EQ(gm()->state, GM_SELECT);
    // The countdown starts at 1800 and loses 1 per frame. A value of 1799 shows that the choice
    // ran once in the very frame that ended the demonstration.
    EXPECT_EQ(gm()->timer, 1799.0f) << "the choice's first frame ran with the switch";

    // Aim at sign 0 of stage 0 and pull the trigger.
    aim(0, 500, 200);
    EXPECT_EQ(gm()->aimRow[0], 0);
    EXPECT_EQ(gm()->rowLit[0], 1);
    EXPECT_EQ(world.count(1716939), 1) << "lit once";
    EXPECT_EQ(world.count(s_MiniGameSETbl[4]), 1) << "title voice of game 4";
    // The cursor passes through the simulated gun input, so it only has to land near the aimed
    // point. It must still be a whole number, which the cast to int and back below verifies.
    EXPECT_NEAR(world.cursor[0][0], 500.0f, 6.0f);
    EXPECT_NEAR(world.cursor[0][1], 200.0f, 3.0f);
    EXPECT_EQ(world.cursor[0][0], float(int(world.cursor[0][0])));
    EXPECT_EQ(world.cursor[0][3], 1.0f);
    // Withholding the end of the marker's walk separates the decision from the state change: the
    // row and game number are fixed in the frame of the trigger, but the mini game's demonstration
    // must wait until the walk is reported as finished.
    world.selectPlayerEnd = 0;
    press(0, SW_TRIGGER);
    EXPECT_EQ(gm()->selectDecided, 1);
    EXPECT_EQ(gm()->pathRow, 0);
    EXPECT_EQ(gm()->gameNo, 4);
    EXPECT_EQ(world.decided, 1);
    EXPECT_EQ(world.count(1716986), 1);
    EXPECT_EQ(world.count(1716944), 1);
    EXPECT_TRUE(world.called("selectPlayer-1,0"));
    frame();
    EXPECT_EQ(gm()->state, GM_SELECT) << "waits for the marker's walk";
    world.selectPlayerEnd = 1;
    ASSERT_TRUE(runTo(GM_MINIGAMEDEMO, 20));
    EXPECT_TRUE(world.called("pic4"));

    // The rule demonstration and its sounds in their frames.
    for (int i = 0; i < 20 && !world.called("demo4,-2"); i++)
        frame();
    ASSERT_TRUE(world.called("demo4,-2"));
    EXPECT_TRUE(DataMgr_IsLoadDataBank(85));
    // Clearing the record lets the vectors below be compared whole. Demo time 1.5 adds one sound
    // and 78.25 a second; 79.25 adds nothing, so a sound whose frame has passed must not be
    // repeated.
    world.se.clear();
    world.demoFrame = 1.5f;
    frame();
    EXPECT_EQ(world.se, (std::vector<Sound>{{-1, 1716961}}));
    world.demoFrame = 78.25f;
    frame();
    EXPECT_EQ(world.se, (std::vector<Sound>{{-1, 1716961}, {-1, 1716964}}));
    world.demoFrame = 79.25f;
    frame();
    EXPECT_EQ(world.se.size(), 2u) << "each sound in its own frame only";
    EXPECT_EQ(GmMgr_IsInGame(), 0);
    // The level is saved before the game starts because clearing it raises the level by 2, up to
    // 15. The starting level comes from the configuration side, so the expected value is computed
    // from it and not written as a number.
    const int level = gm()->level;
    world.demoEnd = 1;
    frame();
    EXPECT_EQ(gm()->state, GM_MINIGAME) << "entered in the same frame";
    ASSERT_NE(world.game, nullptr);
    EXPECT_TRUE(world.called("new4,0," + std::to_string(level)));
    EXPECT_TRUE(world.called("miniGameCreateMgr"));
    EXPECT_FALSE(world.called("st1BossCreateMgr"));
    EXPECT_TRUE(world.called("rule4,0,0"));
    EXPECT_EQ(gm()->miniGame, world.game);
    EXPECT_EQ(GmMgr_IsInGame(), 1);
    EXPECT_EQ(std::count(std::begin(gm()->banks), std::end(gm()->banks), 193), 0) << "selection left";

    // The game hands its phase over and is cleared.
    world.game->nextPhase = 3;
    frame();
    EXPECT_EQ(world.game->phase, 3);
    // A verdict needs two parts: the success flag on the game object and the ended status in the
    // table. The manager acts on the ended status and replaces it by the verdict, here cleared.
    // The status without a flag is a separate case, tested further down.
    world.game->succeeded = 1;
    g_MiniGameTbl[4].status = MINIGAME_STATUS_ENDED;
    frame();
    EXPECT_EQ(gm()->state, GM_SELECTINIT);
    EXPECT_EQ(g_MiniGameTbl[4].status, MINIGAME_STATUS_CLEARED);
    EXPECT_EQ(gm()->clearCount, 1);
    EXPECT_EQ(gm()->prevPathRow, 0);
    EXPECT_EQ(gm()->level, std::min(level + 2, 15));
    // Clearing a game also runs the path bookkeeping. Taking row 0 at step 0 of stage 0 marks path
    // word 0 with 2 and opens the sign of row 0 at step 1, which the path test below covers in
    // full.
    EXPECT_EQ(g_PathState[0], 2);
    EXPECT_EQ(g_SelectTbl[0][1][0].sign, SIGN_OPEN);
    EXPECT_EQ(gm()->miniGame, nullptr);
    EXPECT_EQ(GmMgr_IsInGame(), 0);
    EXPECT_EQ(world.gamesDeleted, 1) << "the killed game is gone after the clean-up";
    EXPECT_EQ(gm()->life[0], lives);
}

TEST_F(GameMgrTest, StageOneListSkipsLoadedBanksAndKeepsEachBanksBufferFlag)
{
    // The bank must be in before the play starts, so the queue is flushed at once. Without the
    // flush the request would itself still be a job in the queue that this test reads.
    g_pJobMgr->ReqEntryDataBank(239, 0, 0);
    g_pJobMgr->Flush();
    ASSERT_NO_FATAL_FAILURE(startPlay());
    frame();
    ASSERT_EQ(gm()->state, GM_STAGESTARTINIT);
    frameGame();
    std::vector<int> loads;
    for (JOB_ENTRY_QUE* j = g_pJobMgr->GetHead(); j; j = j->next) {
        if (j->category != JOB_CATEGORY_DATABANK || j->kind != JOB_KIND_ENTRY)
            continue;
        const int bank = j->key & JOB_KEY_BANK_MASK;
        loads.push_back(bank);
        if (bank != 121 && bank != 117) {
            // Both sides are reduced to true or false before comparing, since the flag is a bit
            // inside the job key but a plain field in the type table. Banks 121 and 117 are left
            // out of this comparison.
            EXPECT_EQ((j->key & JOB_KEY_BUFFER_FLAG) != 0, DataBankTypeTable[bank].bufferFlag != 0) << bank;
        }
    }
    EXPECT_EQ(loads, (std::vector<int>{121, 117, 324, 1, 240, 9})) << "239 is loaded already";
}

TEST_F(GameMgrTest, TimeOutChoosesByAimInPlayOrTheDefaultRow)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    ASSERT_TRUE(runTo(GM_SELECT, 2000));
    // Player 0 at sign 1, player 1 at sign 0: player 0 wins.
    aim(0, 450, 500);
    aim(1, 500, 200);
    EXPECT_EQ(gm()->aimRow[0], 1);
    EXPECT_EQ(gm()->aimRow[1], 0);
    // The timer falls by 1 per frame. From 1.5 the first frame leaves 0.5 and nothing is chosen;
    // the second passes zero, the row is chosen, and the timer is held at 0 and not left at -0.5.
    gm()->timer = 1.5f;
    frame();
    frame();
    EXPECT_EQ(gm()->pathRow, 1);
    EXPECT_EQ(gm()->gameNo, 15);
    EXPECT_EQ(gm()->timer, 0.0f);
}

TEST_F(GameMgrTest, TimeOutRuleOnTable)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    // The columns are who is in play, each player's aimed row, the stage, the step, the row taken
    // before and the expected row. In stages 1 and 2 at step 1, row 0 is closed after row 1 was
    // taken, so the default there has to be row 1. Anywhere else in the list the default is row 0.
    const struct {
        int in0, in1, aim0, aim1, stage, step, prev, want;
    } rows[] = {
        {1, 1, 1, 0, 0, 0, -1, 1},  // player 0 in play wins
        {0, 1, 1, 0, 0, 0, -1, 0},  // player 0 out: player 1's aim
        {1, 1, -1, 0, 0, 0, -1, 0}, // player 0 aims nowhere: player 1's aim
        {1, 0, -1, 1, 0, 0, -1, 0}, // nobody: row 0
        {1, 0, -1, -1, 1, 1, 1, 1}, // stages 1 and 2 at step 1 after row 1: row 1
        {1, 0, -1, -1, 2, 1, 1, 1},
        {1, 0, -1, -1, 2, 1, 0, 0},
        {1, 0, -1, -1, 3, 1, 1, 0},
        {1, 0, -1, -1, 1, 2, 1, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "stage " << r.stage << " step " << r.step << " prev " << r.prev);
        credit->inPlay[0] = r.in0;
        credit->inPlay[1] = r.in1;
        gm()->aimRow[0] = r.aim0;
        gm()->aimRow[1] = r.aim1;
        gm()->stage = r.stage;
        gm()->clearCount = r.step;
        gm()->prevPathRow = r.prev;
        // The row and the decided flag left by the previous table entry are wiped, so a stale
        // answer cannot pass for a new one and the choice is open again.
        gm()->pathRow = -1;
        gm()->selectDecided = 0;
        // Half a frame is left, so a single direct call of MainSelect runs the countdown out and
        // applies the time-out rule without going through whole frames.
        gm()->timer = 0.5f;
        gm()->MainSelect();
        EXPECT_EQ(gm()->pathRow, r.want);
        EXPECT_EQ(gm()->selectDecided, 1);
    }
}

TEST_F(GameMgrTest, OverlappingSignsTakeTheLaterRowUnlessAnExcludedRowComesFirst)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // The rectangle of row 1 at 2/1 spans 490 to 800 by 330 to 500, so it contains both (600,335)
    // and (600,400). After row 1 was taken, the first point also hits the closed row 0 and gives
    // -1, although row 1 lies there too. The second point misses row 0 and gives 1.
    const struct {
        int stage, step, prev;
        float x, y;
        int want;
    } rows[] = {
        {2, 1, 0, 600, 335, 1},   // rows 0 and 1 overlap: the later wins
        {2, 1, -1, 600, 335, 1},
        {2, 1, 1, 600, 335, -1},  // row 0 excluded after row 1: the scan ends
        {2, 1, 1, 600, 400, 1},
        {2, 1, 0, 600, 600, -1},  // row 2 excluded after row 0
        {1, 1, 1, 600, 200, -1},
        {1, 1, 0, 600, 200, 0},
        {0, 0, -1, 646, 378, 0},  // edges are inside
        {0, 0, -1, 647, 378, -1},
        {0, 2, -1, 1271, 446, -1}, // the boss row is never aimed at
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.stage << "/" << r.step << " prev " << r.prev << " at " << r.x << ","
                                        << r.y);
        gm()->stage = r.stage;
        gm()->clearCount = r.step;
        gm()->prevPathRow = r.prev;
        // AimRow is called directly with screen coordinates, so the exact edges can be tested.
        // Through the simulated gun the position may be off by a few units, which would blur the
        // difference between x = 646 and 647.
        EXPECT_EQ(gm()->AimRow(r.x, r.y), r.want);
    }
}

TEST_F(GameMgrTest, TenSecondWarningSoundsOncePerSelection)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    ASSERT_TRUE(runTo(GM_SELECT, 2000));
    // The warning belongs at 600, ten seconds of 60 frames. From 602.5 the timer passes 601.5 and
    // 600.5 and drops below 600 on the third frame, so six frames cross the mark with room to
    // spare.
    gm()->timer = 602.5f;
    for (int i = 0; i < 6; i++)
        frame();
    EXPECT_EQ(world.count(SE_SELECT_WARNING), 1);
    // The warning has to play in the sound slot that the manager reserved for itself, not in a
    // slot picked at random for the call. The next six frames then make sure that being below 600
    // does not trigger it again.
    for (const Sound& s : world.se)
        if (s.id == SE_SELECT_WARNING) {
            EXPECT_EQ(s.slot, gm()->seHandle[0]);
        }
    for (int i = 0; i < 6; i++)
        frame();
    EXPECT_EQ(world.count(SE_SELECT_WARNING), 1);
}

TEST_F(GameMgrTest, BossRowIsChosenAtOnceWhenTheStageGamesAreDone)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    ASSERT_TRUE(runTo(GM_SELECTINIT, 2000));
    // Step 2 of stage 0 holds the boss in row 0, as game 0. The values are set before the
    // selection's set-up reads them, so that it prepares the boss step and not an ordinary choice.
    gm()->clearCount = 2;
    gm()->prevPathRow = 1;
    gm()->bossNext = 1;
    // The movie double is made to run on, so that the boss movie can be observed as playing. It is
    // ended by hand further down, and the boss state must not be entered before that.
    world.movieRuns = 1;
    ASSERT_TRUE(runTo(GM_SELECTDEMO, 200));
    while (gm()->state == GM_SELECTDEMO)
        frame();
    // The choice's first frame chose the boss by the time-out rule and left.
    EXPECT_EQ(gm()->state, GM_MINIGAMEDEMO);
    // No trigger was pulled and no countdown was waited for. The timer is already 0 in the
    // choice's first frame, so the time-out rule picks its default, row 0, and the selection is
    // left within that same frame.
    EXPECT_EQ(gm()->timer, 0.0f);
    EXPECT_EQ(gm()->selectDecided, 1);
    EXPECT_EQ(gm()->pathRow, 0);
    EXPECT_EQ(gm()->gameNo, 0);
    EXPECT_EQ(gm()->enemyMarkerTime, 119.0f);
    // The boss movie instead of the demonstration.
    for (int i = 0; i < 20 && world.movies.size() < 2; i++)
        frame();
    EXPECT_EQ(world.movies.back(), 80);
    frame();
    EXPECT_EQ(gm()->state, GM_MINIGAMEDEMO) << "the movie plays on";
    // For a boss the movie takes the place of the rule demonstration, so the demonstration for
    // game 0 must not have been created at any point up to here.
    EXPECT_FALSE(world.called("demo0,-2"));
    world.moviePlaying = 0;
    frame();
    EXPECT_EQ(gm()->state, GM_BOSS);
    EXPECT_TRUE(world.called("st1BossCreateMgr"));
    EXPECT_FALSE(world.called("miniGameCreateMgr"));
    EXPECT_EQ(GmMgr_IsInGame(), 1);
}

// ---------------------------------------------------------------------------
// Judgment of an ordinary game

TEST_F(GameMgrTest, FailureCostsLevelRetryBonusAndTheLivesNotKept)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, true));
    // The players receive their starting lives in the manager's first frame. Without it the lives
    // would still be 0 and the losses below could not be measured.
    frame();
    const int lives = ConfigMgr_GetLifeInitial();
    ASSERT_EQ(gm()->life[1], lives);
    // The retry bonus grows by 0.1 with each failure of the same game and stops at 0.25: 0.1, 0.2,
    // then 0.25 where 0.3 would follow. The level falls by 3 and stops at 0: 4, 1, 0, 0.
    const float bonus[3] = {0.1f, 0.2f, 0.25f};
    const int levels[3] = {1, 0, 0};
    gm()->level = 4;
    for (int round = 0; round < 3; round++) {
        SCOPED_TRACE(round);
        gm()->gameNo = 2;
        gm()->EnterMiniGame();
        ASSERT_EQ(gm()->state, GM_MINIGAME);
        ASSERT_NE(world.game, nullptr);
        EXPECT_EQ(world.game->playerMode, 2);
        world.game->failed = 1;
        // A player whose share is done keeps the life although the game is lost. Only player 0 is
        // marked, so player 1 alone pays, one life per round: after round 2 player 1 has three
        // fewer than at the start.
        world.game->shareDone[0] = 1;
        g_MiniGameTbl[2].status = MINIGAME_STATUS_ENDED;
        frame();
        EXPECT_EQ(gm()->state, GM_SELECTINIT);
        EXPECT_EQ(g_MiniGameTbl[2].status, MINIGAME_STATUS_FAILED);
        EXPECT_FLOAT_EQ(g_MiniGameTbl[2].retryBonus, bonus[round]);
        EXPECT_EQ(gm()->level, levels[round]);
        EXPECT_EQ(gm()->life[0], lives);
        EXPECT_EQ(gm()->life[1], lives - 1 - round);
        EXPECT_EQ(gm()->clearCount, 0);
        gm()->state = GM_STAGESTART;  // keep the selection from starting
    }
    // Success: the level is capped at 15.
    gm()->level = 14;
    gm()->gameNo = 13;
    gm()->pathRow = 1;
    gm()->EnterMiniGame();
    world.game->succeeded = 1;
    g_MiniGameTbl[13].status = MINIGAME_STATUS_ENDED;
    frame();
    // 14 + 2 would be 16, so the cap applies. The path row was set before entry because a clear,
    // unlike a failure, goes on to the path bookkeeping that reads it.
    EXPECT_EQ(gm()->level, 15);
    EXPECT_EQ(g_MiniGameTbl[13].status, MINIGAME_STATUS_CLEARED);
    EXPECT_EQ(gm()->clearCount, 1);
    // Three failures and one success make four games, and each must have been destroyed by the end
    // of its own judgment. A count below 4 would mean that a finished game outlives its result.
    EXPECT_EQ(world.gamesDeleted, 4);
}

TEST_F(GameMgrTest, GameEndedWithoutVerdictLeadsToTheBonusGameOrBackToTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    frame();
    // No verdict, no continue taken: back to the selection, the game open again.
    gm()->gameNo = 5;
    gm()->EnterMiniGame();
    g_MiniGameTbl[5].status = MINIGAME_STATUS_ENDED;
    const int level = gm()->level;
    frame();
    EXPECT_EQ(gm()->state, GM_SELECTINIT);
    EXPECT_EQ(g_MiniGameTbl[5].status, MINIGAME_STATUS_AVAILABLE);
    EXPECT_EQ(gm()->level, level);
    EXPECT_EQ(gm()->miniGame, nullptr);
    // A continue was taken: the bonus game follows.
    gm()->gameNo = 5;
    gm()->EnterMiniGame();
    // The pending bonus is a one-time ticket: with it, an ended game without a verdict leads to
    // the bonus game and the ticket is used up. The boss flag is set as well, to show that it is
    // withdrawn while the bonus game is played.
    gm()->bonusPending = 1;
    gm()->bossNext = 1;
    g_MiniGameTbl[5].status = MINIGAME_STATUS_ENDED;
    frame();
    EXPECT_EQ(g_MiniGameTbl[5].status, MINIGAME_STATUS_AVAILABLE);
    EXPECT_EQ(gm()->bonusPending, 0);
    EXPECT_EQ(gm()->bossNext, 0);
    EXPECT_EQ(gm()->gameNo, MINIGAME_BONUS);
    ASSERT_TRUE(runTo(GM_BONUSGAME, 20));
    EXPECT_TRUE(DataMgr_IsLoadDataBank(102)) << "the bonus game's rule bank";
    EXPECT_TRUE(world.called("rule21,1,0"));
    ASSERT_NE(gm()->miniGame, nullptr);
    EXPECT_EQ(gm()->miniGame->gameNo, MINIGAME_BONUS);
    // The bonus game's end: its row is open again, no level change; the
    // stage's last ordinary game cleared earlier makes the boss next.
    gm()->clearCount = 2;
    // Success in the bonus game must have none of the effects of an ordinary clear on status or
    // level. Its row goes back to available, so the bonus game can be offered again after another
    // continue.
    world.game->succeeded = 1;
    g_MiniGameTbl[MINIGAME_BONUS].status = MINIGAME_STATUS_ENDED;
    frame();
    EXPECT_EQ(g_MiniGameTbl[MINIGAME_BONUS].status, MINIGAME_STATUS_AVAILABLE);
    EXPECT_EQ(gm()->level, level);
    // The detour had cleared the boss flag, so it must be worked out again from the clear count.
    // With two games cleared the stage's ordinary games are done and the boss comes next.
    EXPECT_EQ(gm()->bossNext, 1);
    EXPECT_EQ(gm()->state, GM_SELECTINIT);
    EXPECT_EQ(gm()->miniGame, nullptr);
}

TEST_F(GameMgrTest, InGameAndGunQueries)
{
    EXPECT_EQ(GmMgr_IsInGame(), 0) << "no manager";
    EXPECT_EQ(GmMgr_IsUseGun(), 0);
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // The state alone is not enough to count as in game; a mini-game object must exist too.
    // Setting the state by hand produces the one without the other.
    gm()->state = GM_MINIGAME;
    EXPECT_EQ(GmMgr_IsInGame(), 0) << "not created yet";
    // The expected gun use matches the device column of the mini-game table. Games 4 and 20 have
    // device 0 and use the gun; 13 and 19 have device 1 and do not. Game 29 has device 2, and
    // there the answer changes with the sub-phase: 0 and 1 use the gun, 2 does not.
    const struct {
        int game, subPhase, gun;
    } rows[] = {{4, 0, 1}, {13, 0, 0}, {29, 0, 1}, {29, 2, 0}, {29, 1, 1}, {20, 0, 1}, {19, 0, 0}};
    for (const auto& r : rows) {
        SCOPED_TRACE(r.game);
        gm()->gameNo = r.game;
        gm()->EnterMiniGame();
        world.game->subPhase = int8_t(r.subPhase);
        EXPECT_EQ(GmMgr_IsUseGun(), r.gun);
        EXPECT_EQ(GmMgr_IsInGame(), gm()->state == GM_MINIGAME || gm()->state == GM_BOSS ? 1 : 0);
        gm()->DeleteMiniGame();
        EXPECT_EQ(GmMgr_IsInGame(), 0);
        // Both queries must fall back to 0 as soon as the game is deleted, even though the state
        // and the game number still name it.
        EXPECT_EQ(GmMgr_IsUseGun(), 0);
    }
    // The input layer's links answer from the manager.
    ASSERT_NE(InputGame, nullptr);
    // The input layer reaches the manager through this table of function pointers and does not
    // call it directly. Each link is checked by its effect on, or its answer from, the same
    // manager fields.
    EXPECT_EQ(InputGame->gameMgrExists(), 1);
    InputGame->setStartRefused(1);
    EXPECT_EQ(gm()->startNoCredit[1], 1);
    gm()->joinRequest[0] = 1;
    EXPECT_EQ(InputGame->joinPending(0), 1);
}

// ---------------------------------------------------------------------------
// Paths and random signs

TEST_F(GameMgrTest, ChangePathStateFollowsThePathTable)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Sign value 1 means open, 3 is the sign just taken and 4 the one passed over. The path words
    // use 1 for open, 2 for taken and 3 for passed over, so the two number series must not be
    // mixed up.
    struct Sign {
        int step, row, sign;
    };
    // The words set beforehand stand for the route taken so far. The same row can be reached by
    // different routes, and they decide which path words change. At step 1, row 0 of stage 0, word
    // 2 being open gives 2 and 3 in words 2 and 3, while word 4 being open puts them in words 4
    // and 5. Both open word 6.
    struct Row {
        std::vector<int> stages;
        int step, row;
        std::vector<std::pair<int, int>> before;  // path words set first
        std::vector<int> path;                    // expected 14 words
        std::vector<Sign> signs;
    };
    const std::vector<Row> rows = {
        {{0, 3}, 0, 0, {}, {2, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 3}, {0, 1, 4}, {1, 0, 1}, {1, 1, 1}}},
        {{0, 3}, 0, 1, {}, {3, 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 4}, {0, 1, 3}, {1, 0, 1}, {1, 1, 1}}},
        {{0, 3}, 1, 0, {{2, 1}}, {0, 0, 2, 3, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0}, {{1, 0, 3}, {1, 1, 4}, {2, 0, 1}}},
        {{0, 3}, 1, 0, {{4, 1}}, {0, 0, 0, 0, 2, 3, 1, 0, 0, 0, 0, 0, 0, 0}, {{1, 0, 3}, {1, 1, 4}, {2, 0, 1}}},
        {{0, 3}, 1, 1, {{3, 1}}, {0, 0, 3, 2, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}, {{1, 0, 4}, {1, 1, 3}, {2, 0, 1}}},
        {{0, 3}, 1, 1, {{5, 1}}, {0, 0, 0, 0, 3, 2, 0, 1, 0, 0, 0, 0, 0, 0}, {{1, 0, 4}, {1, 1, 3}, {2, 0, 1}}},
        {{1, 2}, 0, 0, {}, {2, 3, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 3}, {0, 1, 4}, {1, 0, 1}, {1, 1, 1}}},
        {{1, 2}, 0, 1, {}, {3, 2, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0}, {{0, 0, 4}, {0, 1, 3}, {1, 1, 1}, {1, 2, 1}}},
        {{1, 2}, 1, 0, {}, {0, 0, 2, 3, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0}, {{1, 0, 3}, {1, 1, 4}, {2, 0, 1}, {2, 1, 1}}},
        {{1, 2}, 1, 1, {{3, 1}}, {0, 0, 3, 2, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0},
         {{1, 0, 4}, {1, 1, 3}, {2, 0, 1}, {2, 1, 1}}},
        {{1, 2}, 1, 1, {{4, 1}}, {0, 0, 0, 0, 2, 3, 0, 0, 1, 1, 0, 0, 0, 0},
         {{1, 2, 4}, {1, 1, 3}, {2, 0, 1}, {2, 1, 1}}},
        {{1, 2}, 1, 2, {}, {0, 0, 0, 0, 3, 2, 0, 0, 0, 0, 1, 1, 0, 0}, {{1, 1, 4}, {1, 2, 3}, {2, 0, 1}, {2, 1, 1}}},
        {{1, 2}, 2, 0, {{8, 1}, {9, 1}}, {0, 0, 0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 1, 0}, {{2, 0, 3}, {2, 1, 4}, {3, 0, 1}}},
        {{1, 2}, 2, 0, {{6, 1}, {10, 1}}, {0, 0, 0, 0, 0, 0, 2, 3, 0, 0, 1, 0, 1, 0},
         {{2, 0, 3}, {2, 1, 4}, {3, 0, 1}}},
        {{1, 2}, 2, 1, {{10, 1}, {11, 1}}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 2, 0, 1},
         {{2, 0, 4}, {2, 1, 3}, {3, 0, 1}}},
        {{0}, 2, 0, {}, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, {}},  // not in the table: nothing
    };
    for (const Row& r : rows) {
        for (int stage : r.stages) {
            SCOPED_TRACE(testing::Message() << "stage " << stage << " step " << r.step << " row " << r.row);
            gm()->stage = stage;
            // The reset returns the path words and signs to 0, so each table entry starts from a
            // known map. It also clears the step and row, so those have to be set after it.
            gm()->ResetMiniGame();
            for (auto [i, v] : r.before)
                g_PathState[i] = v;
            gm()->clearCount = r.step;
            gm()->pathRow = r.row;
            gm()->ChangePathState();
            EXPECT_EQ(std::vector<int>(g_PathState, g_PathState + PATH_STATE_NUM), r.path);
            int changed = 0;
            for (auto& step : g_SelectTbl[stage])
                for (SELECT_TBL& row : step)
                    changed += row.sign != 0;
            // Counting the signs that are not 0 proves that no other sign of the stage was
            // touched. Comparing the listed signs alone would miss an extra one opened by mistake.
            EXPECT_EQ(changed, int(r.signs.size()));
            for (const Sign& s : r.signs)
                EXPECT_EQ(g_SelectTbl[stage][s.step][s.row].sign, s.sign) << s.step << "/" << s.row;
        }
    }
}

TEST_F(GameMgrTest, StageTwoOffersTheStageZeroGamesNotCleared)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // The picks are the first two games not yet done in the order 4, 15, 2, 13. With 4 and 2 done
    // the list shrinks to 15 and 13; with nothing done it gives 4 and 15. When the list runs out,
    // game 0 is written.
    const struct {
        std::vector<int> cleared;
        int first, second;
    } rows[] = {
        {{4, 2}, 15, 13}, {{4, 13}, 15, 2}, {{15, 2}, 4, 13}, {{15, 13}, 4, 2}, {{}, 4, 15}, {{4, 15, 2, 13}, 0, 0},
    };
    for (const auto& r : rows) {
        gm()->stage = 2;
        gm()->ResetMiniGame();
        for (int g : r.cleared)
            g_MiniGameTbl[g].status = MINIGAME_STATUS_DONE;
        gm()->AssignRandomGame();
        EXPECT_EQ(g_SelectTbl[2][0][1].gameNo, r.first);
        EXPECT_EQ(g_SelectTbl[2][2][1].gameNo, r.second);
        // The mini-game table is global and outlives the test, and the manager's reset keeps
        // earlier clears. The status is therefore zeroed by hand, or the next entry and later
        // tests would see these games as done.
        for (MINIGAME_TBL& row : g_MiniGameTbl)
            row.status = 0;
    }
}

TEST_F(GameMgrTest, StageThreePicksStrikeOutClearedGamesAndRepeatWithTheSeed)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    gm()->stage = 3;
    auto picks = [] {
        return std::vector<int>{g_SelectTbl[3][0][0].gameNo, g_SelectTbl[3][0][1].gameNo,
                                g_SelectTbl[3][1][0].gameNo, g_SelectTbl[3][1][1].gameNo};
    };
    // Step 0 draws from the first pool and step 1 from the second, two different games each.
    // Membership is tested and not exact numbers, because the picks depend on the seed.
    const std::set<int> pool1 = {5, 22, 16, 1, 11, 17, 18}, pool2 = {8, 7, 6, 25, 9};
    gm()->AssignRandomGame();
    const std::vector<int> first = picks();
    EXPECT_TRUE(pool1.count(first[0]) && pool1.count(first[1]) && first[0] != first[1]);
    EXPECT_TRUE(pool2.count(first[2]) && pool2.count(first[3]) && first[2] != first[3]);
    gm()->AssignRandomGame();
    EXPECT_EQ(picks(), first) << "the same seed, the same picks";
    // Cleared games are struck out; one left gives it and game 0.
    for (int g : {5, 16, 1, 17, 18, 8, 7, 6, 25})
        g_MiniGameTbl[g].status = MINIGAME_STATUS_DONE;
    for (uint64_t seed : {1u, 2u, 3u, 99u}) {
        world.seed = seed;
        gm()->AssignRandomGame();
        const std::vector<int> p = picks();
        // Striking out 5, 16, 1, 17 and 18 leaves 22 and 11, which the seed may put in either
        // order, so they are compared as a set. In the second pool 9 alone is left; it has to come
        // first, and game 0 fills the other place.
        EXPECT_EQ(std::set<int>(p.begin(), p.begin() + 2), (std::set<int>{22, 11}));
        EXPECT_EQ(p[2], 9);
        EXPECT_EQ(p[3], 0);
    }
    for (int g : {22, 11, 9})
        g_MiniGameTbl[g].status = MINIGAME_STATUS_DONE;
    gm()->AssignRandomGame();
    EXPECT_EQ(picks(), (std::vector<int>{0, 0, 0, 0})) << "no candidate: game 0, without a zero draw";
    for (MINIGAME_TBL& row : g_MiniGameTbl)
        row.status = 0;
}

// ---------------------------------------------------------------------------
// Mini-game entry and reset

TEST_F(GameMgrTest, EnterMiniGameSetsPlayerModeAndTheNextState)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // The mode is 0 for player 0 alone, 1 for player 1 alone and 2 for both. It is also 2 when
    // nobody is in play, as the entry for game 22 shows. The last column says whether a game
    // object is expected.
    const struct {
        int in0, in1, game, mode, next, created;
    } rows[] = {
        {1, 0, 4, 0, 9, 1},   {0, 1, 0, 1, 11, 1},  {1, 1, 19, 2, 11, 1}, {1, 1, 20, 2, 11, 1},
        {1, 1, 29, 2, 11, 1}, {1, 1, 21, 2, 13, 1}, {0, 0, 22, 2, 9, 1},  {0, 1, 3, 1, 9, 0},
        {1, 0, 14, 0, 9, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.game);
        credit->inPlay[0] = r.in0;
        credit->inPlay[1] = r.in1;
        world.calls.clear();
        world.game = nullptr;
        CMiniGame* before = gm()->miniGame;
        gm()->gameNo = r.game;
        // Both step counters are set to 1 first, so the later check for 0 proves that entering a
        // game resets them and that they were not simply 0 already.
        gm()->step = gm()->step2 = 1;
        gm()->EnterMiniGame();
        EXPECT_EQ(gm()->playerMode, r.mode);
        EXPECT_EQ(gm()->state, r.next);
        EXPECT_EQ(gm()->step, 0);
        EXPECT_EQ(gm()->step2, 0);
        if (r.created) {
            ASSERT_NE(world.game, nullptr);
            EXPECT_EQ(gm()->miniGame, world.game);
            EXPECT_EQ(world.game->gameNo, r.game);
            EXPECT_EQ(world.called("st1BossCreateMgr"), r.game == 0);
            EXPECT_EQ(world.called("miniGameCreateMgr"), r.game != 0);
            gm()->DeleteMiniGame();
        } else {
            // A number without a task still changes the player mode and the state, but creates
            // neither a game object nor a scene manager. The manager's pointer must keep the value
            // it had before the call.
            EXPECT_EQ(world.game, nullptr);
            EXPECT_EQ(gm()->miniGame, before);
            EXPECT_TRUE(world.calls.empty());
        }
    }
}

TEST_F(GameMgrTest, ResetMiniGameKeepsOnlyEarlierClearsAndClearsRetryBonuses)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Status 3 becomes 5 and 5 stays 5, so a clear made in the play just reset is carried on as an
    // earlier one. 0, 2 and 4 become 0. The values go into rows 1 to 5 of the table, hence the
    // index i + 1.
    const int before[5] = {0, 2, 3, 4, 5}, after[5] = {0, 0, 5, 0, 5};
    for (int i = 0; i < 5; i++) {
        g_MiniGameTbl[i + 1].status = before[i];
        g_MiniGameTbl[i + 1].retryBonus = 0.2f;
    }
    gm()->gameNo = 4;
    gm()->pathRow = gm()->prevPathRow = 1;
    gm()->bossNext = gm()->clearCount = gm()->gameOver = 1;
    g_PathState[3] = 2;
    g_SelectTbl[1][1][1].sign = 3;
    // The result entry, like the fields above it, gets values that differ from the reset ones, so
    // that a field the reset forgets shows up as a failure.
    gm()->result[2] = {7, {10, 20}};
    gm()->ResetMiniGame();
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(g_MiniGameTbl[i + 1].status, after[i]) << before[i];
        EXPECT_EQ(g_MiniGameTbl[i + 1].retryBonus, 0.0f);
    }
    EXPECT_EQ(gm()->gameNo, -1);
    EXPECT_EQ(gm()->pathRow, -1);
    EXPECT_EQ(gm()->prevPathRow, -1);
    EXPECT_EQ(gm()->bossNext, 0);
    EXPECT_EQ(gm()->clearCount, 0);
    EXPECT_EQ(gm()->gameOver, 0);
    EXPECT_EQ(gm()->firstSelect, 1);
    EXPECT_EQ(g_PathState[3], 0);
    EXPECT_EQ(g_SelectTbl[1][1][1].sign, 0);
    EXPECT_EQ(gm()->result[2].gameNo, -1);
    EXPECT_EQ(gm()->result[2].value[1], 0);
    EXPECT_EQ(gm()->playerMode, 0);
    for (MINIGAME_TBL& row : g_MiniGameTbl)
        row.status = 0;
}

// ---------------------------------------------------------------------------
// Game over

TEST_F(GameMgrTest, GameOverBooksTheGameClearsPlayAndRequestsTheRegionsNextMode)
{
    // Each pair is a region and the mode requested after game over. Region 1 goes to
    // MODE_RATING_GO; regions 0 and 2 go to the ranking.
    const int regions[3][2] = {{0, MODE_RANKING}, {1, MODE_RATING_GO}, {2, MODE_RANKING}};
    ARCADE_CONTEXT* ctx = pJvsMgr->GetArcadeContext(0);
    ASSERT_NE(ctx, nullptr);
    // The arcade context is obtained from pJvsMgr and not created here, so the region is saved and
    // put back at the end. Otherwise tests that run later would see region 2.
    const uint8_t saved = ctx->sysStatic.region;
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    CPanelMgr::Init();
    for (const auto& r : regions) {
        SCOPED_TRACE(r[0]);
        ctx->sysStatic.region = uint8_t(r[0]);
        credit->inPlay[0] = credit->inPlay[1] = 1;
        // The lamps start in a mode other than 0, so finding 0 afterwards proves that game over
        // turned them off. The earlier requests are dropped too, which makes the vector below
        // belong to this region alone.
        CPanelMgr::ChangeMode(24);
        mode->requests.clear();
        config->playFlags[0][CONFIG_PLAY_PLAYED] = 1;
        world.gameOverEnd = 0;
        gm()->state = GM_GAMEOVER;
        gm()->step = 0;
        frame();
        EXPECT_TRUE(mode->requests.empty()) << "waits for the animation";
        world.gameOverEnd = 1;
        frame();
        EXPECT_EQ(mode->requests, std::vector<int>{r[1]});
        EXPECT_EQ(credit->inPlay[0], 0);
        EXPECT_EQ(credit->inPlay[1], 0);
        EXPECT_EQ(config->playFlags[0][CONFIG_PLAY_PLAYED], 0) << "the play's end is booked";
        EXPECT_EQ(CPanelMgr::m_Mode, 0) << "panel lamps off";
        frame();
        // The state stays at game over after the request, and the animation still reports its end.
        // The extra frame makes sure that this does not send a second mode change.
        EXPECT_EQ(mode->requests.size(), 1u) << "asked once";
    }
    ctx->sysStatic.region = saved;
    CPanelMgr::Finish();
}

TEST_F(GameMgrTest, PlayerStartSetsPanelLampsByTheOtherPlayersOffer)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    CPanelMgr::Init();
    // An offer counts when it is on and has enough time left: 900 does, 180 and 100 do not. Player
    // 1's open offer selects lamp mode 24 and player 0's selects 25. The lamps start in mode 7, so
    // both switching off to 0 and leaving them alone can be told apart.
    const struct {
        int player, on0, on1;
        float t0, t1;
        int before, after;
    } rows[] = {
        {0, 0, 0, 0, 0, 7, 0},      // no offers: off
        {0, 0, 1, 0, 900, 7, 24},   // player 1's offer open
        {0, 0, 1, 0, 180, 7, 0},    // expired
        {1, 1, 0, 900, 0, 7, 25},   // player 0's offer open
        {1, 1, 0, 100, 0, 7, 0},
        {0, 1, 0, 900, 0, 7, 7},    // only the starting player's own offer: unchanged
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "player " << r.player << " offers " << r.on0 << r.on1);
        CPanelMgr::ChangeMode(r.before);
        gm()->continueOn[0] = r.on0;
        gm()->continueOn[1] = r.on1;
        gm()->continueTime[0] = r.t0;
        gm()->continueTime[1] = r.t1;
        // The player is taken out of play first, so that the check after the call shows the start
        // itself marking the player.
        credit->inPlay[r.player] = 0;
        gm()->StartPlayerReq(r.player);
        EXPECT_EQ(credit->inPlay[r.player], 1);
        EXPECT_EQ(CPanelMgr::m_Mode, r.after);
    }
    // A continued start is booked as such and keeps the results; a fresh one
    // clears the player's results.
    gm()->totalScore[1] = 500;
    // The same call behaves differently by this flag. With it set, the score of 500 survives; once
    // it is cleared, the next start wipes the score to 0 and the stage rank to -1, the value for
    // no rank.
    gm()->continuing[1] = 1;
    gm()->StartPlayerReq(1);
    EXPECT_EQ(gm()->totalScore[1], 500);
    EXPECT_EQ(config->continueSeen[1], 1) << "booked as a continued game";
    EXPECT_EQ(config->playFlags[1][CONFIG_PLAY_FIRST_CONTINUE], 1);
    gm()->continuing[1] = 0;
    gm()->stageRank[1][2] = 1;
    gm()->StartPlayerReq(1);
    EXPECT_EQ(gm()->totalScore[1], 0);
    EXPECT_EQ(gm()->stageRank[1][2], -1);
    EXPECT_EQ(config->playFlags[1][CONFIG_PLAY_PLAYED], 1);
    CPanelMgr::Finish();
}

TEST_F(GameMgrTest, StartLampBlinksForAPlayerWhoCanStart)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    frame();
    gm()->Main();
    EXPECT_EQ(credit->lampRequest[1], 0) << "no credit";
    coin();
    gm()->Main();
    EXPECT_EQ(credit->lampRequest[0], 0) << "player 0 is in play";
    EXPECT_EQ(credit->lampRequest[1], 1);
    // The request is cleared by hand, since the previous call left it at 1. Without this the next
    // check could not tell a lamp held back from one requested earlier.
    credit->lampRequest[1] = 0;
    gm()->joinRequest[1] = 1;
    gm()->Main();
    EXPECT_EQ(credit->lampRequest[1], 0) << "a join is pending";
    gm()->joinRequest[1] = 0;
    credit->startAccept = 0;
    gm()->Main();
    EXPECT_EQ(credit->lampRequest[1], 0) << "starts are not accepted";
}

TEST_F(GameMgrTest, SharedContinueJoinStartsThePlayerAndEndsItsMusic)
{
    ASSERT_NO_FATAL_FAILURE(startPlay(true, false));
    frame();
    credit->inPlay[0] = 0;
    // Index 2 is the offer shared by both players, used here with neither of them in play. Once
    // player 1 starts it cannot stay shared, so it moves to index 0 for the player who is still
    // out.
    gm()->continueOn[2] = 1;
    gm()->continueTime[2] = 2000.0f;
    gm()->continueMusic = 1;
    gm()->joinRequest[1] = 1;
    world.calls.clear();
    frame();
    // Player 1 starting hands the shared offer to player 0's slot.
    EXPECT_EQ(gm()->continueOn[2], 0);
    EXPECT_EQ(gm()->continueOn[0], 1);
    EXPECT_EQ(gm()->joinRequest[1], 0);
    EXPECT_EQ(credit->inPlay[1], 1);
    EXPECT_EQ(gm()->life[1], ConfigMgr_GetLifeInitial());
    EXPECT_TRUE(world.called("lifeSprite1=" + std::to_string(ConfigMgr_GetLifeInitial())));
    // The music stops although player 0 still has an offer open, because someone is now in play.
    // Stream 1 is stopped exactly once.
    EXPECT_EQ(gm()->continueMusic, 0);
    EXPECT_EQ(world.streamStops, std::vector<int>{1});
    // Music without any offer just stops.
    gm()->continueOn[2] = 0;
    gm()->continueMusic = 1;
    frame();
    EXPECT_EQ(gm()->continueMusic, 0);
}

// ---------------------------------------------------------------------------
// Resources and absent parts

TEST_F(GameMgrTest, WithoutCreditManagerNobodyPlays)
{
    delete credit;
    // The fixture's member still points at the deleted object, so it is cleared here. The next
    // check shows that the destructor has also cleared the global pointer, which is what the game
    // code looks at.
    credit = nullptr;
    ASSERT_EQ(pCreditMgr, nullptr);
    mode->m_CurrentMode = MODE_GAME;
    NewGAME();
    ASSERT_NE(gm(), nullptr);
    for (int i = 0; i < 3; i++)
        frame();
    EXPECT_EQ(gm()->state, GM_STAGESTARTINIT);
    EXPECT_EQ(world.cursorWrites, 0);
    EXPECT_EQ(gm()->life[0], 0);
    EXPECT_EQ(gm()->life[1], 0);
    // Starting a player writes to the credit manager and the lamps, so this call and the next one
    // exercise those paths with no manager to write to.
    gm()->StartPlayerReq(0);  // nothing to mark, nothing breaks
    EXPECT_EQ(GmMgr_ClearPlayerResult(0), 1);
}

TEST_F(GameMgrTest, SoundHandlesTakeWhatIsFreeAndGiveBackOnlyThose)
{
    CSoundMgr sound{};
    pSoundMgr = &sound;
    for (int s = 1; s < 15; s++)
        sound.seSlotInUse[s] = 1;  // only 15 is free
    CGameMgr* m = new CGameMgr(root);
    EXPECT_EQ(m->seHandle[0], 15);
    // The second reservation fails and is kept as -1. The destructor has to skip that handle and
    // release slot 15 alone, leaving the fourteen slots taken by others untouched.
    EXPECT_EQ(m->seHandle[1], -1);
    EXPECT_EQ(sound.seSlotInUse[15], 1);
    // Both flags are set to the opposite of what the destructor should leave, so the checks after
    // the delete show that it wrote them.
    g_TipFlag = 1;
    g_TipInputFlag = 0;
    delete m;
    EXPECT_EQ(g_TipFlag, 0) << "the tips input starts over";
    EXPECT_EQ(g_TipInputFlag, 1);
    EXPECT_EQ(sound.seSlotInUse[15], 0);
    for (int s = 1; s < 15; s++)
        EXPECT_EQ(sound.seSlotInUse[s], 1) << s;
    // Both free: two numbers.
    sound.seSlotInUse[3] = 0;
    // Slot 3 is now free beside 15, and the lower number is handed out first. Two different
    // handles also show that the first is marked as taken before the second is sought.
    m = new CGameMgr(root);
    EXPECT_EQ(m->seHandle[0], 3);
    EXPECT_EQ(m->seHandle[1], 15);
    delete m;
    EXPECT_EQ(sound.seSlotInUse[3], 0);
    EXPECT_EQ(sound.seSlotInUse[15], 0);
    // The sound manager is a local object, so the global pointer is cleared before it goes out of
    // scope and nothing run later can follow it.
    pSoundMgr = nullptr;
}

TEST_F(GameMgrTest, BanksOfThePlayAreFreedOnceAndNoneRemainsAfterTheMode)
{
    // Another holder keeps its own reference to the selection's sound bank.
    g_pJobMgr->ReqEntryDataBank(193, 0, 0);
    g_pJobMgr->Flush();
    ASSERT_NO_FATAL_FAILURE(startPlay());
    ASSERT_TRUE(runTo(GM_SELECTDEMO, 2000));
    // The reference count sits in one byte of the state word. The shift binds tighter than the
    // mask, so the byte is moved down first and then cut out. The count is 2: one for the holder
    // above and one for the manager.
    EXPECT_EQ(DataMgr_GetBankState(193) >> DATA_BANK_REF_SHIFT & 0xFF, 2u);
    // The mode ends: the manager goes with the mode's tasks, then the mode
    // change frees the on-demand group.
    delete gm();
    EXPECT_EQ(pGameMgr, nullptr);
    g_pJobMgr->Flush();
    // Deleting the manager queues a single free for its own reference. A second free of the same
    // bank would take the count to 0 and unload it while the other holder still uses it.
    EXPECT_EQ(DataMgr_GetBankState(193) >> DATA_BANK_REF_SHIFT & 0xFF, 1u) << "one free, the other holder's stays";
    EXPECT_TRUE(DataMgr_IsLoadDataBank(193));
    g_pJobMgr->ReqFreeAllDataBank(3);
    g_pJobMgr->Flush();
    // Nothing may still be allocated once the group has been freed. The loop after it repeats the
    // check bank by bank, so a failure names the bank that was left behind.
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    for (int bank : gmtest::playBanks())
        EXPECT_FALSE(DataMgr_IsLoadDataBank(bank)) << bank;
}

TEST_F(GameMgrTest, GameInitMgrCreatesTheSceneManagersInOrder)
{
    MlTask* scene = new MlTask(root);
    GameInitMgr(scene);
    // The boss manager follows the event interpreter; the player manager comes
    // after the light and before the background; the enemy, enemy-effect and
    // stage-object managers follow the sub-weapons, before the telops.
    std::vector<MlTask*> order;
    for (MlTask* c = scene->GetFirstChild(); c; c = c->GetNextSibling())
        order.push_back(c);
    const std::vector<MlTask*> head = {pEvtMgr, pBossMgr, pFogMgr, pLightMgr, pPlayerMgr, pBgMgr,
                                       pSubWeaponMgr, pEnemyMgr, pEnemyEffectMgr, pArticleMgr, pTelopMgr};
    ASSERT_GE(order.size(), head.size());
    // Only the first eleven children are compared by position. Their order is the order of
    // creation under the scene, so moving a creation call fails here even if each manager still
    // exists.
    EXPECT_EQ(std::vector<MlTask*>(order.begin(), order.begin() + head.size()), head);
    EXPECT_EQ(std::count(head.begin(), head.end(), nullptr), 0);
    // The reflection manager is the game's own, right after the telop manager.
    ASSERT_NE(pReflectMgr, nullptr);
    EXPECT_EQ(pTelopMgr->GetNextSibling(), pReflectMgr);
    // The blur manager right after the reflection manager (the camera
    // control between the boss and fog managers is absent here).
    ASSERT_NE(pBlurMgr, nullptr);
    EXPECT_EQ(pReflectMgr->GetNextSibling(), pBlurMgr);
    // The telop and subtitle managers are the game's own.
    EXPECT_NE(pTelopMgr, nullptr);
    EXPECT_NE(pSubTitleMgr, nullptr);
    // The event interpreter is the game's own, created first.
    EXPECT_NE(pEvtMgr, nullptr);
    EXPECT_EQ(scene->GetFirstChild(), pEvtMgr);
    // The light and shadow managers are the game's own.
    EXPECT_NE(pLightMgr, nullptr);
    EXPECT_NE(pShadowMgr, nullptr);
    // The check-point manager is the game's own.
    EXPECT_NE(pCheckPointMgr, nullptr);
    EXPECT_NE(pPlayerMgr, nullptr);
    EXPECT_NE(pSubWeaponMgr, nullptr);
    EXPECT_EQ(pCamCtrlMgr, nullptr) << "camera control needs the camera set, absent here";
    EXPECT_NE(CBgColliMgr::ms_pCBgColliMgr, nullptr);
    EXPECT_NE(g_pCAttackColliMgr, nullptr);
    EXPECT_NE(g_pCBodyColliMgr, nullptr);
    int children = 0;
    for (MlTask* c = scene->GetFirstChild(); c; c = c->GetNextSibling())
        children++;
    // The total catches a manager added or lost after the part whose order is checked. A new
    // manager in GameInitMgr needs this number raised, and its global pointer belongs in the
    // checks after the delete.
    EXPECT_EQ(children, 19);
    EXPECT_EQ(pGameMgr, nullptr) << "no credit play is started";
    // Deleting the scene task takes its children with it, and each manager has to clear its own
    // global pointer. A pointer left behind would make the next test take a deleted manager for a
    // live one.
    delete scene;
    EXPECT_EQ(pReflectMgr, nullptr);
    EXPECT_EQ(pFogMgr, nullptr);
    EXPECT_EQ(pBlurMgr, nullptr);
    EXPECT_EQ(pTelopMgr, nullptr);
    EXPECT_EQ(pSubTitleMgr, nullptr);
    EXPECT_EQ(pLightMgr, nullptr);
    EXPECT_EQ(pShadowMgr, nullptr);
    EXPECT_EQ(pPlayerMgr, nullptr);
    EXPECT_EQ(pSubWeaponMgr, nullptr);
    EXPECT_EQ(pCheckPointMgr, nullptr);
    EXPECT_EQ(pBossMgr, nullptr);
    EXPECT_EQ(pBgMgr, nullptr);
    EXPECT_EQ(pEnemyMgr, nullptr);
    EXPECT_EQ(pEnemyEffectMgr, nullptr);
    EXPECT_EQ(pArticleMgr, nullptr);
}
