// The last-boss task over the simulated cabinet with a recording phase
// object: the phase object's logic by phase (none while paused), its
// creation by last-boss phase, the failure effect once per failure, the
// clean-up at CLEAR and in the destructor, and game 29 through its three
// phases with the game manager.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/minigame/mini_game_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/lastboss_recorder.h"
#include "tests/game/minigame_fixture.h"

namespace {

using lbtest::Log;
using lbtest::RecordingBoss;

// Stands in for the effect system. One alive flag serves every id: create sets it and kill clears
// it. A test may also set it by hand to play an effect that has outlived its try.
struct Effects {
    std::vector<SAcrPlayCreateParam> made;
    std::vector<int> kills;
    bool alive = false;
    // The effect lambdas capture nothing, so they reach the fixture's record through this static
    // pointer. It is returned by reference so that SetUp can set it and TearDown can empty it.
    static Effects*& current()
    {
        static Effects* e = nullptr;
        return e;
    }
};

class LastBossTest : public mgtest::MiniGameTest {
protected:
    void SetUp() override
    {
        // An ASSERT in the base SetUp only returns from that function, so the failure has to be
        // asked for here before the fixture builds on it.
        MiniGameTest::SetUp();
        if (HasFatalFailure())
            return;
        Log::current() = &log_;
        Effects::current() = &fx_;
        // Only 0, 2 and 4 get a phase object; the three boss phases are numbered in steps of two.
        for (int sub : {0, 2, 4})
            LastBoss_SetPhaseFactory(sub, RecordingBoss::make);
        LastBossEffectCalls c = {};
        c.create = [](SAcrPlayCreateParam* p) {
            Effects::current()->made.push_back(*p);
            Effects::current()->alive = true;
            return 1;
        };
        // An id other than LASTBOSS_FAIL_EFFECT reads as dead even while the flag is set, so a
        // query with the wrong id would show up as a missing kill.
        c.alive = [](int id) { return id == LASTBOSS_FAIL_EFFECT && Effects::current()->alive ? 1 : 0; };
        c.kill = [](int id) {
            Effects::current()->kills.push_back(id);
            Effects::current()->alive = false;
            return 1;
        };
        LastBoss_SetEffectCalls(&c);
        // EnterMiniGame then builds a CLastBoss for each game number of this range, where the base
        // fixture would have its test game.
        for (int g = LASTBOSS_FIRST_GAME; g <= MINIGAME_LAST_BOSS; g++)
            MiniGame_SetFactory(g, CLastBoss::Make);
        // The managers are not needed here.
        GameMgrLinks links = GameLinks();
        links.miniGameCreateMgr = nullptr;
        GameLinks_Install(&links);
    }
    // The order matters: the task is killed and cleaned up while the factories, the effect calls
    // and the log are still in place, because the destructor of CLastBoss clears its phase object
    // and that call is recorded. The pointers are emptied afterwards, since log_ and fx_ die with
    // the fixture.
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        for (int sub : {0, 2, 4})
            LastBoss_SetPhaseFactory(sub, nullptr);
        LastBoss_SetEffectCalls(nullptr);
        Log::current() = nullptr;
        Effects::current() = nullptr;
        MiniGameTest::TearDown();
    }

    // Gives null without a game manager, without a mini game, or with a mini game of another
    // class. The tests therefore use it as the end condition of their loops.
    CLastBoss* boss() const { return pGameMgr ? dynamic_cast<CLastBoss*>(pGameMgr->miniGame) : nullptr; }
    // -1 is no phase number, so a wait for a phase cannot succeed by chance once the task is gone.
    int bossPhase() const { return boss() ? boss()->phase : -1; }
    // One frame with the last boss in place of the fixture's test game.
    void frameBoss()
    {
        // A lookup is handed over instead of a pointer, because the game manager may make or
        // delete the task between frames.
        frameWith([this] { return boss(); });
    }
    // Frames (a rule screen skipped with START) until the phase is p.
    bool bossTo(int p, int limit = 3000)
    {
        // The phase is tested before a frame runs, so a boss already at p costs none. A pass
        // through the rule screen runs two frames, one with START down and one after its release,
        // so limit counts passes and not frames.
        for (int i = 0; i < limit && bossPhase() != p; i++) {
            if (bossPhase() == MG_RULE) {
                button(0, gmtest::SW_START, true);
                frameBoss();
                button(0, gmtest::SW_START, false);
            }
            frameBoss();
        }
        return bossPhase() == p;
    }
    // Runs the boss at phase p for one Main with the log cleared.
    std::vector<std::string> logicAt(CLastBoss& b, int p)
    {
        log_.calls.clear();
        // Both fields are set so that Main finds no phase change waiting and runs the logic of p
        // itself.
        b.phase = b.nextPhase = static_cast<int8_t>(p);
        b.Main();
        return log_.calls;
    }

    Log log_;
    Effects fx_;
};

using Calls = std::vector<std::string>;

TEST_F(LastBossTest, EachPhaseRunsItsLogicOnThePhaseObjectAndNothingWhilePaused)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // This task is driven by hand through Main; the game manager does not know it. It dies at the
    // end of the test body, before TearDown takes the log away.
    CLastBoss b(root, MINIGAME_LAST_BOSS, 0, 0);
    EXPECT_EQ(b.phaseObject, nullptr);
    EXPECT_EQ(b.failEffectOn, 0);
    b.subPhase = 0;
    // INIT has to come first, as it makes the phase object on which the rows below are recorded.
    EXPECT_EQ(logicAt(b, MG_INIT), Calls({"Init@0"}));
    ASSERT_NE(b.phaseObject, nullptr);
    // The calls are compared in order. RETRYBONUS runs its own logic and then that of READY, while
    // RULE and DEMO leave the phase object alone although it exists.
    struct Row {
        int phase;
        Calls calls;
    } rows[] = {
        {MG_RULE, {}},
        {MG_DEMO, {}},
        {MG_RETRYBONUS, {"ReTryLogic@0", "ReadyLogic@0"}},
        {MG_READY, {"ReadyLogic@0"}},
        {MG_LOOP, {"Main@0"}},
        {MG_SUCCESS, {"SuccessLogic@0"}},
        {MG_FAILED, {"FailLogic@0"}},
        {MG_RESULT, {"ResultLogic@0"}},
        {MG_CLOSE, {"CloseLogic@0"}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.phase);
        EXPECT_EQ(logicAt(b, r.phase), r.calls);
    }
    // The pause holds back CLEAR as well: the object outlives this loop, which is why the CLEAR
    // after it still finds something to clear.
    g_CPauseMgr.paused = 1;
    for (int p : {int(MG_INIT), int(MG_RETRYBONUS), int(MG_LOOP), int(MG_FAILED), int(MG_CLEAR)}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(logicAt(b, p), Calls());
    }
    EXPECT_EQ(log_.made[0], 1) << "a paused INIT makes nothing";
    g_CPauseMgr.paused = 0;
    EXPECT_EQ(logicAt(b, MG_CLEAR), Calls({"Clear@0"}));
    EXPECT_EQ(b.phaseObject, nullptr);
    EXPECT_EQ(log_.deleted, 1);
    EXPECT_EQ(logicAt(b, MG_CLEAR), Calls()) << "nothing is left to clear";
}

TEST_F(LastBossTest, InitMakesThePhaseObjectOfTheLastBossPhaseAndKeepsItForOtherValues)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    CLastBoss b(root, MINIGAME_LAST_BOSS, 0, 0);
    for (int sub : {0, 2, 4}) {
        SCOPED_TRACE(sub);
        b.subPhase = static_cast<int8_t>(sub);
        // Set to 1 before each INIT, so the 0 read afterwards shows that INIT reset it.
        b.failEffectOn = 1;
        // A replaced object is cleared before the new one starts.
        Calls want = {"Init@" + std::to_string(sub)};
        // For sub 2 the wanted list becomes Clear@0, Init@2. Sub 0 comes first and has nothing to
        // replace.
        if (sub != 0)
            want.insert(want.begin(), "Clear@" + std::to_string(sub - 2));
        EXPECT_EQ(logicAt(b, MG_INIT), want);
        ASSERT_NE(b.phaseObject, nullptr);
        // The cast holds because RecordingBoss::make is the one factory installed for these
        // values.
        EXPECT_EQ(static_cast<RecordingBoss*>(b.phaseObject)->made, sub);
        EXPECT_EQ(b.failEffectOn, 0);
    }
    EXPECT_EQ(log_.deleted, 2) << "a replaced object is cleared and deleted";
    CBaseBoss* kept = b.phaseObject;
    // 3 has no phase object of its own, so INIT starts the object of phase 4 again: the call reads
    // Init@4 and the pointer stays the same.
    b.subPhase = 3;
    EXPECT_EQ(logicAt(b, MG_INIT), Calls({"Init@4"}));
    EXPECT_EQ(b.phaseObject, kept);
    // Without a phase object for the value nothing is made or called.
    LastBoss_SetPhaseFactory(2, nullptr);
    // A fresh task is needed here, since b still holds an object that would take the calls.
    CLastBoss none(root, MINIGAME_LAST_BOSS, 0, 0);
    none.subPhase = 2;
    EXPECT_EQ(logicAt(none, MG_INIT), Calls());
    EXPECT_EQ(none.phaseObject, nullptr);
    EXPECT_EQ(logicAt(none, MG_LOOP), Calls());
}

TEST_F(LastBossTest, FailureEffectStartsOncePerFailureAndClearKillsItWhenAlive)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    CLastBoss b(root, MINIGAME_LAST_BOSS, 0, 0);
    b.subPhase = 0;
    logicAt(b, MG_INIT);
    // FailLogic runs on each of the six frames but only one effect is made: failEffectOn is 1
    // after the first start and holds the others back.
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(logicAt(b, MG_FAILED), Calls({"FailLogic@0"}));
    ASSERT_EQ(fx_.made.size(), 1u);
    // The reference points into the vector, so it may only be read before the second effect is
    // added, which can move the storage.
    const SAcrPlayCreateParam& p = fx_.made[0];
    EXPECT_EQ(p.id, 33001);
    EXPECT_EQ(p.kind, int(ACR_KIND_PACKAGE));
    EXPECT_EQ(p.bank, 105);
    EXPECT_EQ(p.packageEntry, 0);
    EXPECT_EQ(p.resourceEntry, 1);
    EXPECT_EQ(p.layer, 5);
    EXPECT_EQ(p.rot[0], 0);
    EXPECT_EQ(p.rot[1], 0x8000);
    EXPECT_EQ(p.rot[2], 0);
    EXPECT_EQ(p.loop, 0);
    EXPECT_EQ(b.failEffectOn, 1);
    EXPECT_TRUE(fx_.kills.empty()) << "nothing was alive before the start";
    logicAt(b, MG_CLEAR);
    EXPECT_EQ(fx_.kills, std::vector<int>({33001}));
    logicAt(b, MG_CLEAR);
    EXPECT_EQ(fx_.kills.size(), 1u) << "a dead effect is not killed again";
    // A new try (INIT) may start it again; one still alive is replaced.
    b.subPhase = 0;
    // CLEAR deleted the phase object, so INIT makes a new one; it also resets failEffectOn,
    // without which the second failure would start no effect.
    logicAt(b, MG_INIT);
    // The kill at CLEAR had set this to false. Raised by hand, it makes the next start find an
    // effect still alive, which adds one kill and one creation: two of each in all.
    fx_.alive = true;
    logicAt(b, MG_FAILED);
    EXPECT_EQ(fx_.made.size(), 2u);
    EXPECT_EQ(fx_.kills.size(), 2u);
}

TEST_F(LastBossTest, DestructorClearsAndDeletesALivePhaseObject)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    {
        CLastBoss b(root, MINIGAME_LAST_BOSS, 0, 0);
        b.subPhase = 2;
        logicAt(b, MG_INIT);
        // Drops the Init call, so that what the log holds after the inner scope was written by the
        // destructor alone.
        log_.calls.clear();
    }
    EXPECT_EQ(log_.calls, Calls({"Clear@2"}));
    EXPECT_EQ(log_.deleted, 1);
}

// Game 29 with the game manager: three phases won in turn (the banks of
// each phase requested, the demonstration skipped with START, the move to
// the next phase at CLEAR) and the end through the result without CLOSE.
TEST_F(LastBossTest, Game29RunsItsThreePhasesAndEndsThroughTheResult)
{
    // The test fills no gauge itself; with this set the recording object wins its phases. The
    // lost-phase test leaves it off and lets the clock run out.
    log_.fillGauge = true;
    ASSERT_NO_FATAL_FAILURE(startPlay());
    gm()->gameNo = MINIGAME_LAST_BOSS;
    gm()->EnterMiniGame();
    ASSERT_NE(boss(), nullptr);
    EXPECT_EQ(boss()->subPhase, 0);
    ASSERT_TRUE(bossTo(MG_INIT));
    EXPECT_EQ(DataMgr_IsLoadDataBank(93), 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(106), 1);
    ASSERT_TRUE(bossTo(MG_SUCCESS));
    EXPECT_EQ(log_.made[0], 1);
    ASSERT_TRUE(bossTo(MG_DEMO));
    // The small limit demands a quick end of the demonstration; the next test writes a bank whose
    // scene lasts 300 frames.
    ASSERT_TRUE(bossTo(MG_CLEAR, 50));
    // bossTo stops as soon as the phase reads CLEAR. One more frame runs its logic, which moves
    // subPhase from 0 to 2 and stores it in the game manager.
    frameBoss();
    CLastBoss* b = boss();
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->subPhase, 2);
    EXPECT_EQ(b->keepMusic, 1);
    EXPECT_EQ(gm()->lastBossPhase, 2);
    EXPECT_EQ(g_MiniGameTbl[MINIGAME_LAST_BOSS].retryBonus, 0.0f);
    EXPECT_EQ(b->phaseObject, nullptr);
    EXPECT_EQ(log_.deleted, 1);
    // Both records start afresh, so the road and the music checks below cover phase 2 alone.
    calls.clear();
    phases.clear();
    ASSERT_TRUE(bossTo(MG_INIT));
    EXPECT_EQ(road(), std::vector<int>({MG_LASTBOSSLOAD, MG_INIT})) << "the banks and the curtain awaited";
    EXPECT_EQ(DataMgr_IsLoadDataBank(94), 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(107), 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(108), 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(93), 0);
    EXPECT_EQ(DataMgr_IsLoadDataBank(106), 0);
    // Reaching INIT makes nothing yet; the phase object appears on the frame that runs it.
    frameBoss();
    EXPECT_EQ(log_.made[2], 1);
    ASSERT_TRUE(bossTo(MG_LOOP));
    {
        const std::vector<int> r = road();
        EXPECT_EQ(std::find(r.begin(), r.end(), int(MG_RULE)), r.end()) << "no rule screen for phase 2";
        EXPECT_TRUE(calls.streams.empty()) << "the music is not restarted";
        EXPECT_EQ(calls.clears, 0);
    }
    ASSERT_TRUE(bossTo(MG_SUCCESS));
    // Phase 3.
    ASSERT_TRUE(bossTo(MG_LOOP));
    EXPECT_EQ(boss()->subPhase, 4);
    EXPECT_EQ(log_.made[4], 1);
    EXPECT_EQ(DataMgr_IsLoadDataBank(109), 1);
    phases.clear();
    // The loop ends when the game manager has deleted the task; 3000 frames bound a game that
    // never finishes.
    for (int i = 0; i < 3000 && boss(); i++)
        frameBoss();
    EXPECT_EQ(boss(), nullptr) << "the game manager deleted the finished game";
    const std::vector<int> r = road();
    EXPECT_NE(std::find(r.begin(), r.end(), int(MG_RESULT)), r.end());
    EXPECT_EQ(std::find(r.begin(), r.end(), int(MG_CLOSE)), r.end()) << "the last phase ends without CLOSE";
    // Each object made over the three phases was also deleted, whether at a change of phase or at
    // the end.
    EXPECT_EQ(log_.made[0] + log_.made[2] + log_.made[4], log_.deleted);
}

// The demonstration after phase 1 (bank 93's crops 2 and scene 0, written
// here to last 300 frames) plays the phase-2 sound table on its frames;
// START ends it at once.
TEST_F(LastBossTest, AfterPhaseOneTheDemoPlaysThePhaseTwoSoundsAndStartSkipsIt)
{
    bankbuild::BankBuilder demo;
    demo.crops(2, {uitest::pictureCrops()});
    demo.scene(0, uitest::spriteScene(1, {300}));
    const std::vector<uint8_t> bytes = demo.build();
    // The file takes its name from the bank table and is written before the play starts, so that
    // the load of bank 93 finds it.
    const std::string file = std::string(DataBankTypeTable[93].name) + ".bnk";
    log_.fillGauge = true;
    for (bool skip : {false, true}) {
        SCOPED_TRACE(skip);
        dir_.write(file, bytes.data(), bytes.size());
        ASSERT_NO_FATAL_FAILURE(startPlay());
        gm()->gameNo = MINIGAME_LAST_BOSS;
        gm()->EnterMiniGame();
        ASSERT_TRUE(bossTo(MG_DEMO));
        CLastBoss* b = boss();
        calls.clear();
        std::vector<std::pair<int, float>> played;  // sound, demo frame
        int frames = 0;
        // The comparison with b comes first, so the phase is not read from a task that has been
        // deleted or replaced.
        while (boss() == b && b->phase == MG_DEMO && frames < 400) {
            // Frame 80 lies between the second sound at 75 and the third at 102, so exactly two
            // sounds are expected. The button stays down until the loop has ended.
            if (skip && frames == 80)
                button(0, gmtest::SW_START, true);
            // Only the entries added by this frame are paired with the timer.
            const size_t before = calls.se.size();
            frameBoss();
            frames++;
            for (size_t i = before; i < calls.se.size(); i++)
                played.push_back({calls.se[i].id, b->phaseTimer});
        }
        button(0, gmtest::SW_START, false);
        std::vector<int> ids;
        for (const auto& p : played)
            ids.push_back(p.first);
        if (!skip) {
            EXPECT_GE(frames, 290) << "the demonstration runs to its end";
            EXPECT_EQ(ids, std::vector<int>({1870080, 1870080, 1870080, 1870080, 1870080, 1870080, 1870081}));
            // The timer is read after the frame that crossed the mark, so the sound of 75 must
            // come with a timer above 75 and at most 76.
            const float at[7] = {10, 75, 102, 111, 149, 171, 194};
            // Bounded by both sizes: the list check above does not stop the test when sounds are
            // missing.
            for (size_t i = 0; i < played.size() && i < 7; i++) {
                EXPECT_GT(played[i].second, at[i]) << i;
                EXPECT_LE(played[i].second, at[i] + 1.0f) << i;
            }
        } else {
            EXPECT_LE(frames, 82) << "START ends it";
            EXPECT_EQ(ids, std::vector<int>({1870080, 1870080})) << "only the sounds before the press";
        }
        EXPECT_EQ(b->phase, MG_CLEAR) << "the demonstration hands over to CLEAR";
        EXPECT_EQ(b->nextPhase, MG_LASTBOSSLOAD);
        if (!skip)
            again();
    }
}

// A phase lost by time goes through FAILED, CLOSE and CLEAR to the finish;
// a new task for game 29 starts at the stored phase with cleared combos.
TEST_F(LastBossTest, ALostPhaseEndsThroughCloseAndANewTaskStartsAtTheStoredPhase)
{
    ASSERT_NO_FATAL_FAILURE(startPlay());
    // Set before EnterMiniGame, because the new task takes its starting sub-phase from here.
    gm()->lastBossPhase = 2;
    gm()->gameNo = MINIGAME_LAST_BOSS;
    gm()->EnterMiniGame();
    ASSERT_NE(boss(), nullptr);
    EXPECT_EQ(boss()->subPhase, 2);
    ASSERT_TRUE(bossTo(MG_LOOP));
    EXPECT_EQ(log_.made[2], 1);
    // Values other than zero, so that the zeros of the task built at the end show that it inherits
    // none of them.
    boss()->combo[0] = 5;
    boss()->maxCombo[0] = 7;
    boss()->timeLeft = 2.0f;
    phases.clear();
    for (int i = 0; i < 3000 && boss(); i++)
        frameBoss();
    EXPECT_EQ(boss(), nullptr);
    std::vector<int> r = road();
    // The road was emptied while the boss was still in LOOP, so it may open with that phase; only
    // what follows is compared.
    while (!r.empty() && r.front() == MG_LOOP)
        r.erase(r.begin());
    EXPECT_EQ(r, std::vector<int>({MG_FAILED, MG_CLOSE, MG_CLEAR, MG_FINISH}));
    EXPECT_EQ(fx_.made.size(), 1u);
    EXPECT_EQ(log_.deleted, 1);
    EXPECT_EQ(gm()->lastBossPhase, 2);
    // lastBossPhase is still 2 after the loss, so this task starts at sub-phase 2 and not at 0.
    CLastBoss again(root, MINIGAME_LAST_BOSS, 0, 0);
    EXPECT_EQ(again.subPhase, 2);
    EXPECT_EQ(again.combo[0], 0);
    EXPECT_EQ(again.maxCombo[0], 0);
}

}  // namespace
