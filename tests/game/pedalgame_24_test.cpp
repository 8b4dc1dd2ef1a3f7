// Mini game 24 entered through the game manager over the simulated cabinet:
// with no input it runs the base's phases to the end on its 5940 play
// frames, frame for frame as a plain mini-game base would apart from the
// end-show flag it raises in the end phases, and the game manager books the
// failure. Its Main runs the base in every phase, also while paused.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "game/app/mini_game_tbl.h"
#include "game/app/pause_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/pedalgame21/pedal_game21.h"
#include "tests/game/game_mgr_fixture.h"

namespace {

// The base's fields after one frame.
struct Snapshot {
    int32_t gameNo;
    int8_t playerMode, level, subPhase, phase, nextPhase;
    float phaseTimer, timeLeft, gauge0, gauge1, gaugeTotal0, gaugeTotal1;
    int32_t phaseStep, succeeded, failed, shareDone0, shareDone1, joined, clockStop;
    int32_t combo0, combo1, seSlot;

    explicit Snapshot(const CMiniGame& g)
        : gameNo(g.gameNo), playerMode(g.playerMode), level(g.level), subPhase(g.subPhase), phase(g.phase),
          nextPhase(g.nextPhase), phaseTimer(g.phaseTimer), timeLeft(g.timeLeft), gauge0(g.gauge[0]),
          gauge1(g.gauge[1]), gaugeTotal0(g.gaugeTotal[0]), gaugeTotal1(g.gaugeTotal[1]), phaseStep(g.phaseStep),
          succeeded(g.succeeded), failed(g.failed), shareDone0(g.shareDone[0]), shareDone1(g.shareDone[1]),
          joined(g.joined), clockStop(g.clockStop), combo0(g.combo[0]), combo1(g.combo[1]), seSlot(g.seSlot)
    {
    }
    bool operator==(const Snapshot&) const = default;
};

void PrintTo(const Snapshot& s, std::ostream* os)
{
    *os << "game " << s.gameNo << " mode " << int(s.playerMode) << " level " << int(s.level) << " sub "
        << int(s.subPhase) << " phase " << int(s.phase) << "->" << int(s.nextPhase) << " timer " << s.phaseTimer
        << " time " << s.timeLeft << " gauge " << s.gauge0 << "/" << s.gauge1 << " total " << s.gaugeTotal0 << "/"
        << s.gaugeTotal1 << " step " << s.phaseStep << " won " << s.succeeded << " lost " << s.failed << " done "
        << s.shareDone0 << "/" << s.shareDone1 << " joined " << s.joined << " stop " << s.clockStop << " combo "
        << s.combo0 << "/" << s.combo1 << " slot " << s.seSlot;
}

// What one run of game 24 showed.
struct GameRun {
    std::vector<Snapshot> frames;
    std::vector<int32_t> endShow;  // the end-show flag after each frame
    bool wasPedalGame = false;
    int endState = -1;
    int livesLost = 0;
    float retryBonus = 0.0f;
};

class PedalGame24Test : public gmtest::GameMgrTest {
protected:
    void SetUp() override
    {
        GameMgrTest::SetUp();
        if (HasFatalFailure())
            return;
        // The game manager makes its games through the mini-game registry.
        GameMgrLinks links = GameLinks();
        links.newMiniGame = MiniGame_New;
        GameLinks_Install(&links);
    }
    void TearDown() override
    {
        MiniGame_SetFactory(PEDALGAME21_GAME_NO, nullptr);
        GameMgrTest::TearDown();
    }

    // The game's frame with the task tree's order below the game manager:
    // the manager hands over the phase, then the mini game's Main and Draw.
    void playFrame()
    {
        exchange();
        input->Main();
        credit->Main();
        pGameMgr->Main();
        if (CMiniGame* g = pGameMgr->miniGame) {
            g->Main();
            g->Draw();
        }
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }

    // Game 24 entered for player 1 (who must be in play) and run until the
    // manager is done with it.
    GameRun playGame24()
    {
        GameRun run;
        const int lives = gm()->life[0];
        gm()->gameNo = PEDALGAME21_GAME_NO;
        gm()->EnterMiniGame();
        CMiniGame* game = gm()->miniGame;
        if (!game) {
            ADD_FAILURE() << "no task for game 24";
            return run;
        }
        run.wasPedalGame = dynamic_cast<CPedalGame21*>(game) != nullptr;
        EXPECT_EQ(game->gameNo, PEDALGAME21_GAME_NO);
        EXPECT_EQ(game->playerMode, 0);
        for (int i = 0; i < 7000 && gm()->miniGame; i++) {
            playFrame();
            if (gm()->miniGame) {
                run.frames.push_back(Snapshot(*gm()->miniGame));
                run.endShow.push_back(gm()->miniGame->endWorkDone);
            }
        }
        run.endState = gm()->state;
        run.livesLost = lives - gm()->life[0];
        run.retryBonus = g_MiniGameTbl[PEDALGAME21_GAME_NO].retryBonus;
        return run;
    }
};

TEST_F(PedalGame24Test, InstallRegistersTheGameForNumberTwentyFourOnly)
{
    MiniGame_SetFactory(PEDALGAME21_GAME_NO, nullptr);
    MiniGame_SetFactory(23, nullptr);
    EXPECT_EQ(MiniGame_New(root, PEDALGAME21_GAME_NO, 0, 0), nullptr);
    PedalGame21_InstallHooks();
    CMiniGame* game = MiniGame_New(root, PEDALGAME21_GAME_NO, 2, 5);
    ASSERT_NE(dynamic_cast<CPedalGame21*>(game), nullptr);
    EXPECT_EQ(game->gameNo, 24);
    EXPECT_EQ(game->playerMode, 2);
    EXPECT_EQ(game->level, 5);
    EXPECT_EQ(game->phase, MG_LOADINIT);
    EXPECT_EQ(MiniGame_New(root, 23, 0, 0), nullptr) << "no other number taken";
    delete game;
}

TEST_F(PedalGame24Test, WithoutInputTheBaseRunsItsPhasesToTheEndOnTheRowsTime)
{
    const MINIGAME_TBL& row = g_MiniGameTbl[PEDALGAME21_GAME_NO];
    ASSERT_EQ(row.kind, 0xff);
    ASSERT_EQ(row.timeLimit, 5940.0f);
    ASSERT_EQ(row.device, 1);
    ASSERT_EQ(row.ruleBank, -1);

    PedalGame21_InstallHooks();
    ASSERT_NO_FATAL_FAILURE(startPlay());
    const GameRun run = playGame24();
    ASSERT_TRUE(run.wasPedalGame);
    ASSERT_FALSE(run.frames.empty());

    // The phases in the order they were current, and the play frames.
    std::vector<int> phases;
    int playFrames = 0;
    for (const Snapshot& s : run.frames) {
        if (phases.empty() || phases.back() != s.phase)
            phases.push_back(s.phase);
        playFrames += s.phase == MG_LOOP;
    }
    EXPECT_EQ(phases, (std::vector<int>{MG_LOADINIT, MG_LOADWAIT, MG_INIT, MG_READY, MG_LOOP, MG_FAILED, MG_CLOSE,
                                        MG_CLEAR, MG_FINISH}))
        << "no rule screen, no retry bonus, lost on time";
    EXPECT_EQ(playFrames, 5940);
    const Snapshot& last = run.frames.back();
    EXPECT_EQ(last.failed, 1);
    EXPECT_EQ(last.succeeded, 0);
    EXPECT_EQ(last.timeLeft, 0.0f);
    EXPECT_EQ(last.gauge0, 0.0f) << "no input filled nothing";

    EXPECT_EQ(run.endState, GM_SELECTINIT);
    EXPECT_EQ(run.livesLost, 1);
    EXPECT_GT(run.retryBonus, 0.0f) << "the failure saved a retry bonus";
}

// Game 24's Main, Draw and hooks add nothing: a plain mini-game base made
// for the same number goes through the same fields frame for frame.
TEST_F(PedalGame24Test, EveryFrameMatchesThePlainBase)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    PedalGame21_InstallHooks();
    const int level = gm()->level;
    const GameRun pedal = playGame24();
    ASSERT_TRUE(pedal.wasPedalGame);

    // The same number again from the same start, as a plain base: the
    // failure's lowered level and saved bonus are put back.
    gm()->level = level;
    g_MiniGameTbl[PEDALGAME21_GAME_NO].status = MINIGAME_STATUS_AVAILABLE;
    g_MiniGameTbl[PEDALGAME21_GAME_NO].retryBonus = 0.0f;
    MiniGame_SetFactory(PEDALGAME21_GAME_NO,
                        [](MlTask* parent, int gameNo, signed char playerMode, signed char level) {
                            return new CMiniGame(parent, gameNo, playerMode, level);
                        });
    const GameRun plain = playGame24();
    ASSERT_FALSE(plain.wasPedalGame);
    ASSERT_EQ(pedal.frames.size(), plain.frames.size());
    for (size_t i = 0; i < pedal.frames.size(); i++)
        ASSERT_EQ(pedal.frames[i], plain.frames[i]) << "frame " << i;
    EXPECT_EQ(pedal.endState, plain.endState);
    EXPECT_EQ(pedal.livesLost, plain.livesLost);

    // The end-show flag: game 24 raises it in the failure phase and keeps it
    // to the end; the plain base never does.
    bool failedSeen = false;
    for (size_t i = 0; i < pedal.frames.size(); i++) {
        const int phase = pedal.frames[i].phase;
        if (phase <= MG_LOOP) {
            ASSERT_EQ(pedal.endShow[i], 0) << "frame " << i;
        }
        if (failedSeen) {
            ASSERT_EQ(pedal.endShow[i], 1) << "frame " << i << " phase " << phase;
        }
        failedSeen = failedSeen || phase == MG_FAILED;
        ASSERT_EQ(plain.endShow[i], 0) << "frame " << i;
    }
    EXPECT_TRUE(failedSeen);
    EXPECT_EQ(pedal.endShow.back(), 1);
}

// Main raises the end-show flag in phases 9 and 10 only when it is 0, and
// the base's phase machine runs in every one of these frames, paused or not.
TEST_F(PedalGame24Test, MainMarksTheEndShowInPhasesNineAndTenAndAlwaysRunsTheBase)
{
    PedalGame21_InstallHooks();
    const struct {
        int8_t phase;
        bool paused;
        int32_t before, after;
    } rows[] = {
        {MG_SUCCESS, false, 0, 1}, {MG_SUCCESS, true, 0, 1}, {MG_FAILED, false, 0, 1}, {MG_FAILED, true, 0, 1},
        {MG_SUCCESS, false, 2, 2}, {MG_FAILED, true, 5, 5},  {MG_LOOP, false, 0, 0},   {MG_LOOP, true, 0, 0},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "phase " << int(r.phase) << (r.paused ? " paused" : "") << " flag "
                                        << r.before);
        CMiniGame* game = MiniGame_New(root, PEDALGAME21_GAME_NO, 0, 0);
        ASSERT_NE(dynamic_cast<CPedalGame21*>(game), nullptr);
        game->phase = game->nextPhase = r.phase;
        game->phaseTimer = 100.0f;
        game->timeLeft = 1000.0f;
        game->endWorkDone = r.before;
        g_CPauseMgr.paused = r.paused ? 1 : 0;
        game->Main();
        g_CPauseMgr.paused = 0;
        EXPECT_EQ(game->endWorkDone, r.after);
        if (r.phase == MG_LOOP)
            EXPECT_LT(game->timeLeft, 1000.0f) << "the play phase counted down";
        else
            EXPECT_LT(game->phaseTimer, 100.0f) << "the end phase counted down";
        delete game;
    }
}

}  // namespace
