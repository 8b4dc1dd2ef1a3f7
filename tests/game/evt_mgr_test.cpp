// The event interpreter: timed waits under the frame-time scale, branches,
// loops, variables, end and reserved opcodes, tables and the stored scripts,
// scene changes (hard cut and the 120-frame cross-fade), stage end by scene
// kind, the fast-forward and the fade overlay.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/app/app_server.h"
#include "game/app/evt_cmd1.h"
#include "game/app/job_que.h"
#include "game/app/mode_ctrl.h"
#include "game/app/pause_mgr.h"
#include "game/hud/subtitle_mgr.h"
#include "game/io/gun_mgr.h"
#include "tests/game/evt_fixture.h"

namespace {

using evttest::Rig;

// Opcodes as the test scripts use them. A command in a script is its opcode word, then the
// argument count, then the arguments, so SETVAR {0, 1} takes four words: 46, 2, 0, 1. Opcodes
// without a name here are written as plain numbers in the tests.
enum : int {
    SELECTINIT = 2, STAGECLEAR = 4, BANKENTRY = 5, HOLDMODEOFF = 38, SETVAR = 46, CAMPARAM = 52,
    SCENECHANGE = 57, NEXTSCENE = 58, STAGEEND = 59, WAIT = 60, ENEMYHOLDON = 61, IF = 70, ELSEIF = 71,
    ELSE = 72, ENDIF = 73, LOOPMARK = 74, JUMP = 75,
};

// Value of a script variable that has not been written. It compares like an ordinary value, so the
// condition {270, 0, U} is true while variable 0 is untouched.
const int U = EVT_VAR_UNSET;

// Looks for one whole log entry, arguments included. It tells nothing about order or repeats;
// tests that care about those compare the log itself.
bool has(const std::vector<std::string>& log, const std::string& entry)
{
    return std::find(log.begin(), log.end(), entry) != log.end();
}

// --- Stepping ---------------------------------------------------------------

TEST(EvtMgrRun, TimedWaitResumesAfterScaledFramesAndRunsOnToTheNextWait)
{
    struct Case {
        float scale;
        int frames;
    };
    // The wait is 60 units long and a frame adds the scale to it, so it takes 60 / 2 = 30 frames
    // at scale 2 and 60 / 0.5 = 120 at scale 0.5.
    for (Case c : {Case{1.0f, 60}, Case{2.0f, 30}, Case{0.5f, 120}}) {
        SCOPED_TRACE(c.scale);
        Rig rig;
        rig.rate.frameScale = c.scale;
        EvtScript s;
        s.Cmd(SELECTINIT, {0});
        const long wait = long(s.Cmd(WAIT, {269, 60, 1}));
        s.Cmd(SETVAR, {0, 1});
        s.Cmd(SETVAR, {1, 2});
        const long next = long(s.Cmd(WAIT, {269, 1000, 1}));
        s.Cmd(SETVAR, {2, 3});
        rig.Start(s);
        for (int f = 1; f <= c.frames; f++) {
            rig.Frame();
            ASSERT_EQ(s.OffsetOf(rig.mgr->main.current), wait) << "frame " << f;
            ASSERT_EQ(rig.mgr->main.vars[0], U);
        }
        // The frame that reaches a wait sets its timer to 0 and does not count towards it, so the
        // release comes one frame after 60 / scale: at scale 1, frame 1 reads 0 and frame 61 reads
        // 60. That same frame then runs both SETVARs and starts the next wait.
        rig.Frame();
        EXPECT_EQ(rig.mgr->main.vars[0], 1);
        EXPECT_EQ(rig.mgr->main.vars[1], 2);
        EXPECT_EQ(rig.mgr->main.vars[2], U);
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), next);
        EXPECT_EQ(rig.mgr->main.waitTimer, 0.0f) << "the next wait has started";
        // Elapsed time has no such starting frame. It counts the releasing frame too, giving 61 at
        // scale 1, 62 at scale 2 and 60.5 at scale 0.5.
        EXPECT_FLOAT_EQ(rig.mgr->main.elapsed, c.scale * float(c.frames + 1));
    }
}

TEST(EvtMgrRun, BranchesStepOverTheFalseBranchButRunSceneChange57)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, std::vector<EvtWord>>> cmds;
        int vars[4];  // expected variables 2 to 5
        bool endsWithoutScript;
    };
    // The condition {270, variable, value} tests for equality. {270, 0, 5} is therefore false
    // while variable 0 is unset and true after SETVAR {0, 5}. The two scene-change cases select
    // scene kind 4 first, because a hard cut there leaves the context without a script, which
    // tells a command that ran from one that was stepped over.
    const Case cases[] = {
        {"if false, else, endif",
         {{IF, {270, 0, 5}}, {SETVAR, {2, 1}}, {ELSE, {}}, {SETVAR, {3, 1}}, {ENDIF, {}}, {SETVAR, {4, 1}}},
         {U, 1, 1, U},
         false},
        {"if true, else, endif",
         {{SETVAR, {0, 5}}, {IF, {270, 0, 5}}, {SETVAR, {2, 1}}, {ELSE, {}}, {SETVAR, {3, 1}}, {ENDIF, {}}},
         {1, U, U, U},
         false},
        {"elseif after a false if",
         {{IF, {324, 77}}, {SETVAR, {2, 1}}, {ELSEIF, {270, 0, U}}, {SETVAR, {3, 1}}, {ENDIF, {}}},
         {U, 1, U, U},
         false},
        {"elseif after a taken branch skips",
         {{IF, {270, 0, U}}, {SETVAR, {2, 1}}, {ELSEIF, {270, 0, U}}, {SETVAR, {3, 1}}, {ENDIF, {}}},
         {1, U, U, U},
         false},
        {"unknown condition kind leaves skip", {{IF, {999}}, {SETVAR, {2, 1}}, {ENDIF, {}}}, {1, U, U, U}, false},
        {"57 in a false branch runs (hard cut)",
         {{SELECTINIT, {4}}, {IF, {270, 0, 5}}, {SCENECHANGE, {0, 0, 294}}, {SETVAR, {2, 1}}, {ENDIF, {}}},
         {U, U, U, U},
         true},
        {"58 in a false branch is stepped over",
         {{SELECTINIT, {4}}, {IF, {270, 0, 5}}, {NEXTSCENE, {0, 0, 294}}, {ENDIF, {}}, {SETVAR, {5, 1}}},
         {U, U, U, 1},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig rig;
        EvtScript s;
        // The commands come from the case table, so their words are laid out by hand in the usual
        // order. The count has to match the arguments, since the interpreter finds the next
        // command from it.
        for (const auto& [op, args] : c.cmds) {
            s.words.push_back(op);
            s.words.push_back(int32_t(args.size()));
            for (const EvtWord& a : args)
                s.words.push_back(a.w);
        }
        const long end = long(s.Cmd(0));
        rig.Start(s);
        rig.Frame();
        for (int i = 0; i < 4; i++)
            EXPECT_EQ(rig.mgr->main.vars[2 + i], c.vars[i]) << "variable " << 2 + i;
        // Opcode 0 holds the script in place, so a case that ran through rests on it. An offset of
        // -1 stands for a null script pointer, as the hard cut leaves it.
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), c.endsWithoutScript ? -1 : end);
    }
}

TEST(EvtMgrRun, LoopMarkAndJumpRepeatABlockAndJumpWithoutMarkStepsOver)
{
    Rig rig;
    EvtScript s;
    s.Cmd(JUMP);  // no mark yet: steps over itself
    s.Cmd(SETVAR, {0, 1});
    const long mark = long(s.Cmd(LOOPMARK));
    s.Cmd(ENEMYHOLDON);
    s.Cmd(WAIT, {269, 2, 1});
    s.Cmd(JUMP);
    s.Cmd(SETVAR, {1, 1});
    rig.Start(s);
    // Frame 1 runs the block and starts the wait at 0, frame 2 reads 1, and frame 3 reads 2,
    // passes the wait, jumps back and runs the block again, all in the same frame. Frame 5 repeats
    // this and frame 6 is in the middle of the fourth wait period's predecessor, so six frames
    // give three hold calls.
    rig.Frames(6);
    EXPECT_EQ(rig.mgr->main.vars[0], 1);
    EXPECT_EQ(rig.mgr->main.vars[1], U) << "the loop never leaves";
    EXPECT_EQ(rig.stand.calls("hold 1").size(), 3u) << "frames 1, 3 and 5";
    // The mark is kept as the address of the LOOPMARK command itself, so a jump lands on that
    // command and runs it again.
    EXPECT_EQ(s.OffsetOf(rig.mgr->main.loopMark), mark);
}

TEST(EvtMgrRun, LoopWithoutWaitIsCutOffInsteadOfHanging)
{
    Rig rig;
    EvtScript s;
    s.Cmd(LOOPMARK);
    s.Cmd(SETVAR, {0, 1});
    s.Cmd(JUMP);
    rig.Start(s);
    // With no wait between mark and jump the script never gives the frame back by itself. That
    // this call returns is the main check; the two below show that the block ran and that the
    // cut-off did not drop the script.
    rig.Frame();
    EXPECT_EQ(rig.mgr->main.vars[0], 1);
    ASSERT_NE(rig.mgr->main.current, nullptr);
}

TEST(EvtMgrRun, Wait270WaitsForItsVariable)
{
    Rig rig;
    EvtScript s;
    // This kind has no time limit. It holds for as long as variable 3 is unset.
    const long wait = long(s.Cmd(WAIT, {270, 3}));
    s.Cmd(SETVAR, {0, 1});
    s.Cmd(0);
    rig.Start(s);
    rig.Frames(5);
    EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), wait);
    // A SETVAR of variable 3 in the same context releases it.
    EvtScript set;
    // The value written is 0 on purpose: being written is what counts, so a release that tested
    // for nonzero would fail here.
    set.Cmd(SETVAR, {3, 0});
    EXPECT_EQ(rig.Run(set.Data()), EVT_NEXT);
    // Writing the variable does not move the waiting script. The wait looks at it again when the
    // interpreter next runs, hence the extra frame.
    rig.Frame();
    EXPECT_EQ(rig.mgr->main.vars[0], 1);
}

TEST(EvtMgrRun, EndRestsUnknownWaitKindsWaitAndReservedOpcodesAreSteppedOver)
{
    {
        Rig rig;
        EvtScript s;
        const long end = long(s.Cmd(0));
        s.Cmd(SETVAR, {0, 1});
        rig.Start(s);
        // Resting on opcode 0 has to hold over several frames. An interpreter that stepped past it
        // once would reach the SETVAR behind it.
        rig.Frames(3);
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), end);
        EXPECT_EQ(rig.mgr->main.vars[0], U);
    }
    for (int kind : {260, 278, 0, -1}) {
        Rig rig;
        EvtScript s;
        const long wait = long(s.Cmd(WAIT, {kind}));
        s.Cmd(SETVAR, {0, 1});
        rig.Start(s);
        // A long run, so that a wait kind that merely times out after a while would be noticed.
        rig.Frames(1000);
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), wait) << kind;
    }
    // Besides numbers within the opcode range, 500 and -3 check that the opcode is tested before
    // it is used as a table index. The three arguments must be passed over by their count;
    // otherwise the word 1 would be read as the next opcode and variable 0 would not become 7 as
    // expected.
    for (int op : {9, 23, 34, 43, 44, 45, 53, 54, 101, 112, 114, 139, 500, -3}) {
        Rig rig;
        EvtScript s;
        s.Cmd(op, {1, 2, 3});
        s.Cmd(SETVAR, {0, 7});
        const long end = long(s.Cmd(0));
        rig.Start(s);
        rig.Frame();
        EXPECT_EQ(rig.mgr->main.vars[0], 7) << op;
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), end) << op;
    }
}

TEST(EvtMgrRun, PausedGameRunsNothing)
{
    Rig rig;
    EvtScript s;
    s.Cmd(SETVAR, {0, 1});
    s.Cmd(0);
    rig.Start(s);
    // The pause flag is global and outlives the rig, so it is put back right after the frame and
    // before the checks.
    g_CPauseMgr.paused = 1;
    rig.Frame();
    g_CPauseMgr.paused = 0;
    EXPECT_EQ(rig.mgr->main.vars[0], U);
    EXPECT_EQ(rig.mgr->main.elapsed, 0.0f);
}

// --- Creation, tables and the stored scripts --------------------------------

TEST(EvtMgrTables, CreationStateAndGlobals)
{
    // A nonzero value first, so that the reset on creation can be seen. The same is done with 2
    // before the rig leaves its scope, to see the reset on destruction.
    ExtraServerExecTimes = 3;
    {
        Rig rig;
        EXPECT_EQ(pEvtMgr, rig.mgr);
        EXPECT_EQ(ExtraServerExecTimes, 0);
        EXPECT_EQ(rig.mgr->run, &rig.mgr->main);
        // Both contexts must start in the same idle state. Timers and variables use -99 rather
        // than 0 because 0 is a valid reading: a wait that has just started has its timer at 0.
        for (const SEvtContext* c : {&rig.mgr->main, &rig.mgr->crossFade}) {
            EXPECT_EQ(c->state, 0);
            EXPECT_EQ(c->current, nullptr);
            EXPECT_EQ(c->waitTimer, -99.0f);
            EXPECT_EQ(c->countdown, -99.0f);
            EXPECT_EQ(c->stallTimer, -99.0f);
            for (const SEvtLoopSound& l : c->loopSounds)
                EXPECT_EQ(l.slot, -1);
            for (int32_t v : c->vars)
                EXPECT_EQ(v, -99);
        }
        ExtraServerExecTimes = 2;
    }
    EXPECT_EQ(pEvtMgr, nullptr);
    EXPECT_EQ(ExtraServerExecTimes, 0);
}

TEST(EvtMgrTables, SetEventTableStartsAtTheKeyOrTheFirstWord)
{
    Rig rig;
    struct Case {
        int key;
        long offset;
    };
    // Keys 0 and 1 both map to offset 0 and key 2 to word 57. Keys 7 and -1 are not in the index
    // and fall back to the first word instead of failing.
    for (Case c : {Case{0, 0}, Case{1, 0}, Case{2, 57}, Case{7, 0}, Case{-1, 0}}) {
        EXPECT_EQ(rig.mgr->SetEventTable(0, 0, c.key), 1);
        EXPECT_EQ(rig.mgr->main.current, EventScript_stage01_boss + c.offset) << c.key;
    }
    // A row or table the data does not have leaves the context without a script.
    EXPECT_EQ(rig.mgr->SetEventTable(0, 1, 0), 0);
    EXPECT_EQ(rig.mgr->main.current, nullptr);
    EXPECT_EQ(rig.mgr->SetEventTable(1, 0, 0), 0);
    EXPECT_EQ(rig.mgr->SetExtraEventTable(1, 2), 1);
    EXPECT_EQ(rig.mgr->main.current, EventScript_advertise);
}

TEST(EvtMgrTables, StoredScriptsAreWholeCommandLists)
{
    struct Case {
        const char* name;
        const SEvtTable* table;
        int words;
        int key2;
        int kind;
    };
    // The columns are the length in words, the offset of key 2, and the scene kind passed to the
    // opening SELECTINIT. In the two short-offset scripts key 2 is word 3, just behind that first
    // command of opcode, count and one argument.
    const Case cases[] = {
        {"stage01_boss", &g_EventData[0][0], 289, 57, 0},
        {"advertise", &g_ExtraEventData[0], 46, 3, 4},
        {"ending", &g_ExtraEventData[1], 530, 3, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(c.table->indexCount, 3);
        EXPECT_EQ(c.table->index[0].key, 0);
        EXPECT_EQ(c.table->index[0].offset, 0);
        EXPECT_EQ(c.table->index[1].key, 1);
        EXPECT_EQ(c.table->index[1].offset, 0);
        EXPECT_EQ(c.table->index[2].key, 2);
        EXPECT_EQ(c.table->index[2].offset, c.key2);
        const int32_t* w = c.table->script;
        EXPECT_EQ(w[0], SELECTINIT);
        EXPECT_EQ(w[2], c.kind);
        // Walking command by command lands on every index entry and on the end.
        int at = 0, lastOp = -1, prevOp = -1;
        bool key2Seen = false;
        // A step is two words for opcode and count plus the arguments. A wrong count anywhere puts
        // the walk out of step, so it misses the key 2 offset or ends beyond the expected length.
        // The check that counts are not negative also keeps the walk moving forward.
        while (at < c.words) {
            ASSERT_GE(w[at], 0);
            ASSERT_LT(w[at], EVT_OPCODE_NUM);
            ASSERT_GE(w[at + 1], 0);
            key2Seen |= at == c.key2;
            prevOp = lastOp;
            lastOp = w[at];
            at += 2 + w[at + 1];
        }
        EXPECT_EQ(at, c.words);
        EXPECT_TRUE(key2Seen);
        EXPECT_EQ(prevOp, STAGEEND);
        EXPECT_EQ(lastOp, 0);
    }
}

// --- Scene changes ----------------------------------------------------------

TEST(EvtMgrScene, RouteOtherThanVariable1OnlyStepsOver)
{
    Rig rig;
    // Variable 1 holds the route taken, and the first argument of a scene change names the route
    // it belongs to. Several scene changes can thus follow one another in a script, with the one
    // for the current route going through. The other tests pass 0 there, which goes through while
    // variable 1 is unset.
    rig.mgr->main.vars[1] = 291;
    EvtScript s;
    s.Cmd(SCENECHANGE, {292, 0, 294});
    rig.Start(s);
    EXPECT_EQ(rig.Run(s.Data()), EVT_NEXT);
    EXPECT_EQ(rig.mgr->main.current, s.Data()) << "the handler leaves advancing to the interpreter";
    EXPECT_EQ(rig.mgr->crossFading, 0);
    EXPECT_TRUE(rig.stand.log.empty());
    // The matching route goes through.
    EvtScript go;
    go.Cmd(SCENECHANGE, {291, 0, 294});
    EXPECT_EQ(rig.Run(go.Data()), EVT_GOTO);
    EXPECT_EQ(rig.mgr->main.current, EventScript_stage01_boss + 57);
}

TEST(EvtMgrScene, HardCutStartsTheNewTableAtKey2AndClearsAtOnce)
{
    Rig rig;
    rig.mgr->main.elapsed = 33.0f;
    EvtScript s;
    s.Cmd(SCENECHANGE, {0, 0, 294, 0x101});
    rig.Start(s);
    // EVT_GOTO tells the interpreter that the handler has already moved the script pointer.
    // Advancing by the length of the old command as well would skip into the new table.
    EXPECT_EQ(rig.Run(s.Data()), EVT_GOTO);
    EXPECT_EQ(rig.mgr->main.current, EventScript_stage01_boss + 57);
    EXPECT_EQ(rig.mgr->main.elapsed, 0.0f);
    EXPECT_EQ(rig.mgr->crossFading, 0);
    // The whole log is compared, so both the order and the absence of any cross-fade call are
    // checked.
    EXPECT_EQ(rig.stand.log, (std::vector<std::string>{"hold 0", "sceneReset", "bgClear"}));
    // Outside a stage the context waits without a script.
    Rig attract;
    attract.mgr->main.sceneKind = EVT_SCENE_ADVERTISE;
    attract.Start(s);
    EXPECT_EQ(attract.Run(s.Data()), EVT_HALT);
    EXPECT_EQ(attract.mgr->main.current, nullptr);
}

TEST(EvtMgrScene, CrossFadeRunsBothScenesFor120FramesThenKillsTheOldScene)
{
    Rig rig;
    rig.mgr->main.vars[4] = 44;
    EvtScript s;
    s.Cmd(SELECTINIT, {0});
    // A third argument of 0 asks for the cross-fade, where 294 in the other tests asks for the
    // hard cut. The old script goes on behind this command, in the second context.
    s.Cmd(SCENECHANGE, {0, 0, 0});
    const long oldWait = long(s.Cmd(WAIT, {269, 1000, 1}));
    rig.Start(s);
    rig.Frame();
    SEvtContext& oldScene = rig.mgr->crossFade;
    EXPECT_EQ(rig.mgr->crossFading, 1);
    EXPECT_EQ(s.OffsetOf(oldScene.current), oldWait);
    EXPECT_EQ(oldScene.vars[4], 44) << "the old scene is a copy of the main context";
    EXPECT_EQ(oldScene.waitTimer, 0.0f);
    // The new scene waits on its reflection start while the fade runs.
    EXPECT_EQ(rig.mgr->main.current[0], 19);
    const std::vector<std::string> start = {"reflectStop 0", "crossFadePass 1 1.0000", "blurOff", "bgStartCF",
                                            "enemyStartCF", "articleStartCF", "acrStartCF"};
    ASSERT_GE(rig.stand.log.size(), start.size());
    // Only the front of the log is compared, since the new scene's own commands add entries behind
    // it in the same frame.
    EXPECT_EQ(std::vector<std::string>(rig.stand.log.begin(), rig.stand.log.begin() + start.size()), start);
    // The count left after frame n is 120 - n, so it is 1 after frame 119. The blend is passed
    // before the count goes down: 120/120 on frame 1 and 2/120 = 0.0167 on frame 119.
    rig.Frames(118);
    EXPECT_EQ(rig.mgr->crossFading, 1);
    EXPECT_FLOAT_EQ(rig.mgr->crossFadeLeft, 1.0f);
    EXPECT_TRUE(rig.stand.calls("bgFinishCF").empty());
    EXPECT_TRUE(has(rig.stand.log, "crossFadePass 1 0.0167")) << "blend 2/120 on frame 119";
    rig.Frame();
    EXPECT_EQ(rig.mgr->crossFading, 0);
    // The wait started at 0 on frame 1 and grew by 1 on the other 119 frames.
    EXPECT_FLOAT_EQ(oldScene.waitTimer, 119.0f) << "the old scene ran on every one of the 120 frames";
    const std::vector<std::string> finish = {"crossFadePass 0 0.0000", "bgFinishCF", "enemyFinishCF",
                                             "articleFinishCF", "acrFinishCF"};
    // The finish calls must stand together in this order, but other entries may surround them, so
    // the sequence is searched for instead of compared at a fixed place.
    auto it = std::search(rig.stand.log.begin(), rig.stand.log.end(), finish.begin(), finish.end());
    EXPECT_NE(it, rig.stand.log.end());
    rig.Frame();
    EXPECT_FLOAT_EQ(oldScene.waitTimer, 119.0f) << "the old scene no longer runs";
    EXPECT_NE(rig.mgr->main.current[0], 19) << "the new scene went past the reflection start";
}

// --- Stage end --------------------------------------------------------------

TEST(EvtMgrScene, StageEndBySceneKind)
{
    struct Case {
        int kind;
        int state;
        int advertise;
        int ending;
    };
    // Kinds 1, 4 and 5 stop the context by setting its state to 1. Of these, 4 also raises the
    // advertise flag and 5 the ending flag. Kinds 0, 3 and 6 lose their script but keep state 0,
    // so a new table can run in them at once.
    for (Case c : {Case{0, 0, 0, 0}, Case{1, 1, 0, 0}, Case{4, 1, 1, 0}, Case{5, 1, 0, 1}, Case{3, 0, 0, 0},
                   Case{6, 0, 0, 0}}) {
        SCOPED_TRACE(c.kind);
        // Both flags are globals that outlast the rig. They are cleared before each case so that
        // one case cannot pass on what the previous one raised.
        Advertise_Finish_flag = Ending_Finish_flag = 0;
        Rig rig;
        EvtScript s;
        s.Cmd(SELECTINIT, {c.kind});
        s.Cmd(STAGEEND);
        s.Cmd(SETVAR, {0, 1});
        rig.Start(s);
        rig.Frame();
        EXPECT_EQ(rig.mgr->main.current, nullptr);
        EXPECT_EQ(rig.mgr->main.state, c.state);
        EXPECT_EQ(Advertise_Finish_flag, c.advertise);
        EXPECT_EQ(Ending_Finish_flag, c.ending);
        EXPECT_EQ(rig.mgr->main.vars[0], U);
        EXPECT_TRUE(has(rig.stand.log, "streamStop 2"));
        if (c.state == 1) {
            // A stopped context runs nothing, even with a script.
            rig.Start(s);
            rig.Frame();
            EXPECT_EQ(rig.mgr->main.current, s.Data());
        }
    }
    Advertise_Finish_flag = Ending_Finish_flag = 0;
}

// --- Fast-forward -----------------------------------------------------------

TEST(EvtMgrSkip, SkipCompletesWaitsAndStopsAtTheNextStopper)
{
    struct Case {
        int op;
        std::vector<EvtWord> args;
    };
    // Commands at which a skip has to stop without running them. Waits differ by kind: those
    // listed here stop it, while kinds 277, 269 and 270 in the script below are completed.
    const Case cases[] = {
        {STAGEEND, {}},   {SCENECHANGE, {0, 0, 294}}, {STAGECLEAR, {}}, {0, {}},       {3, {}},
        {NEXTSCENE, {0, 0, 294}}, {WAIT, {266}}, {WAIT, {268}}, {WAIT, {271}}, {WAIT, {272}},
        {WAIT, {273, 278}}, {WAIT, {274}}, {WAIT, {275}}, {HOLDMODEOFF, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.op);
        Rig rig;
        rig.stand.moviePlaying = 1;
        EvtScript s;
        s.Cmd(SELECTINIT, {0});
        const long movie = long(s.Cmd(WAIT, {277, 0}));
        s.Cmd(SETVAR, {0, 1});
        s.Cmd(WAIT, {269, 500, 1});
        // Variable 0 is 1 by now, so the comparison with 9 is false. The STAGEEND inside is a
        // stopper, but in a branch not taken it must neither stop the skip nor run.
        s.Cmd(IF, {270, 0, 9});
        s.Cmd(STAGEEND);  // stepped over inside the false branch
        s.Cmd(ENDIF);
        // Nothing writes variable 8, so in normal play this wait would hold for good. The skip has
        // to complete it without its condition being met.
        s.Cmd(WAIT, {270, 8});
        s.Cmd(SETVAR, {1, 2});
        const size_t at = s.words.size();
        s.words.push_back(c.op);
        s.words.push_back(int32_t(c.args.size()));
        for (const EvtWord& a : c.args)
            s.words.push_back(a.w);
        s.Cmd(SETVAR, {2, 3});
        s.Cmd(0);
        rig.Start(s);
        // The movie flag is set, so the script is held at its first wait. The log is then cleared
        // to leave just the calls made by the skip.
        rig.Frames(2);
        ASSERT_EQ(s.OffsetOf(rig.mgr->main.current), movie);
        rig.stand.log.clear();
        EXPECT_EQ(rig.mgr->EventSkip(), 1);
        EXPECT_EQ(rig.mgr->skipMode, 0);
        EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), long(at));
        EXPECT_EQ(rig.mgr->main.vars[0], 1);
        EXPECT_EQ(rig.mgr->main.vars[1], 2);
        EXPECT_EQ(rig.mgr->main.vars[2], U);
        // The skip leaves the timer at its idle value, so if the stopper is a wait, it starts
        // afresh in the next normal frame.
        EXPECT_EQ(rig.mgr->main.waitTimer, -99.0f);
        EXPECT_TRUE(has(rig.stand.log, "streamStop 1"));
        EXPECT_TRUE(rig.stand.calls("bossStageKill").empty()) << "no stage clear or end ran";
    }
}

TEST(EvtMgrSkip, SkipRefusesDuringCrossFadeWithoutScriptOrWithPendingJobs)
{
    Rig rig;
    EvtScript s;
    s.Cmd(WAIT, {269, 100, 1});
    s.Cmd(SETVAR, {0, 1});
    s.Cmd(0);
    // No script.
    EXPECT_EQ(rig.mgr->EventSkip(), 0);
    rig.Start(s);
    rig.Frame();
    // The fade flag is set by hand to test this refusal alone, with no second scene present.
    rig.mgr->crossFading = 1;
    EXPECT_EQ(rig.mgr->EventSkip(), 0);
    rig.mgr->crossFading = 0;
    JobMgr_Init();
    g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 1);
    EXPECT_EQ(rig.mgr->EventSkip(), 0);
    JobMgr_Finish();
    // A refused skip must leave no trace: the script still stands on its first command and the
    // timer still reads 0 from the single frame that was run.
    EXPECT_EQ(rig.mgr->main.current, s.Data());
    EXPECT_EQ(rig.mgr->main.waitTimer, 0.0f);
    EXPECT_EQ(rig.mgr->main.vars[0], U);
    EXPECT_TRUE(rig.stand.calls("streamStop 1").empty());
    // Allowed now: runs to the end of the script.
    rig.mgr->main.countdown = 12.0f;
    EXPECT_EQ(rig.mgr->EventSkip(), 1);
    EXPECT_EQ(rig.mgr->main.vars[0], 1);
    EXPECT_EQ(rig.mgr->main.countdown, -99.0f);
    EXPECT_TRUE(has(rig.stand.log, "hold 0"));
}

TEST(EvtMgrSkip, BankJobsQueuedDuringASkipStopItAtTheJobWait)
{
    Rig rig;
    JobMgr_Init();
    EvtScript s;
    s.Cmd(WAIT, {269, 100, 1});
    // The queue is empty when the skip begins, so it is allowed. This command then queues a job
    // during the skip, and the wait of kind 261 behind it cannot be completed while that job is
    // pending.
    s.Cmd(BANKENTRY, {111});
    const long wait = long(s.Cmd(WAIT, {261}));
    s.Cmd(SETVAR, {0, 1});
    rig.Start(s);
    rig.Frame();
    EXPECT_EQ(rig.mgr->EventSkip(), 1);
    EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), wait);
    EXPECT_EQ(rig.mgr->main.vars[0], U);
    JobMgr_Finish();
}

// --- Fade overlay -----------------------------------------------------------

TEST(EvtMgrFade, OverlayColourAtStartMiddleAndEnd)
{
    struct Case {
        int type;
        uint32_t start, middle, end;
        bool staysOn;
    };
    // Alpha is the top byte and the colour below it stays fixed, also at alpha 0. Halfway through
    // 20 frames alpha is 255 * 10 / 20 = 127.5, cut to 0x7F. A fade out stays up at full cover
    // until something replaces it, whereas a fade in switches the overlay off.
    const Case cases[] = {
        {EVT_FADE_BLACK_OUT, 0x00000000u, 0x7F000000u, 0xFF000000u, true},
        {EVT_FADE_BLACK_IN, 0xFF000000u, 0x7F000000u, 0x00000000u, false},
        {EVT_FADE_WHITE_OUT, 0x00FFFFFFu, 0x7FFFFFFFu, 0xFFFFFFFFu, true},
        {EVT_FADE_WHITE_IN, 0xFFFFFFFFu, 0x7FFFFFFFu, 0x00FFFFFFu, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        Rig rig;
        rig.mgr->StartFade(c.type, 20);
        EXPECT_EQ(rig.mgr->FadeColor(), c.start);
        rig.Frames(10);
        EXPECT_EQ(rig.mgr->FadeColor(), c.middle);
        rig.Frames(10);
        EXPECT_EQ(rig.mgr->FadeColor(), c.end);
        rig.Frames(100);
        EXPECT_EQ(rig.mgr->fadeOn, c.staysOn ? 1 : 0);
        if (c.staysOn) {
            EXPECT_EQ(rig.mgr->FadeColor(), c.end);
        }
    }
}

TEST(EvtMgrFade, SkipModeJumpsFadesToTheirEnd)
{
    Rig rig;
    // No frame is run in this test, so the end colour has to be in place as soon as StartFade
    // returns. Otherwise a skipped script would leave a fade still running.
    rig.mgr->skipMode = 1;
    rig.mgr->StartFade(EVT_FADE_BLACK_OUT, 20);
    EXPECT_EQ(rig.mgr->FadeColor(), 0xFF000000u);
    rig.mgr->StartFade(EVT_FADE_BLACK_IN, 20);
    EXPECT_EQ(rig.mgr->fadeOn, 0);
    EXPECT_EQ(rig.mgr->FadeColor(), 0u);
}

}  // namespace

namespace {

TEST(EvtMgrStored, AttractScriptLoadsMovie90WaitsForItsEndAndFinishes)
{
    Advertise_Finish_flag = 0;
    Rig rig;
    JobMgr_Init();
    rig.mgr->ClearEventTable();
    rig.mgr->SetExtraEventTable(0, 0);
    // State 1 marks a stopped context, which would not run the script that was just set.
    rig.mgr->main.state = 0;
    rig.stand.moviePlaying = 1;
    rig.Frame();
    // Bank 111 is queued and waited for.
    EXPECT_EQ(rig.mgr->main.sceneKind, EVT_SCENE_ADVERTISE);
    ASSERT_NE(g_pJobMgr->GetHead(), nullptr);
    EXPECT_EQ(g_pJobMgr->GetHead()->key & JOB_KEY_BANK_MASK, 111);
    EXPECT_EQ(rig.mgr->main.current, EventScript_advertise + 9);
    // Emptying the queue has the same effect on the script as the bank jobs being done: the wait
    // at word 9 passes in the next frame.
    g_pJobMgr->Init();
    for (int f = 0; f < 10; f++) {
        rig.Frame();
        ASSERT_EQ(rig.mgr->main.current, EventScript_advertise + 27) << "waiting on the movie";
    }
    // What ran before the wait: movie 90 loaded into slot 0 and played.
    EXPECT_EQ(std::vector<int32_t>(EventScript_advertise + 18, EventScript_advertise + 27),
              (std::vector<int32_t>{133, 4, 0, 90, 0, 2, 135, 1, 0}));
    // The two commands before it take 6 and 3 words, which leads from word 18 to this wait at word
    // 27.
    EXPECT_EQ(std::vector<int32_t>(EventScript_advertise + 27, EventScript_advertise + 31),
              (std::vector<int32_t>{WAIT, 2, 277, 0}));
    EXPECT_EQ(Advertise_Finish_flag, 0);
    // The wait ends with the movie, and the same frame goes on to the stage end. For scene kind 4
    // that raises the advertise flag and stops the context.
    rig.stand.moviePlaying = 0;
    rig.Frame();
    EXPECT_EQ(Advertise_Finish_flag, 1);
    EXPECT_EQ(rig.mgr->main.state, 1);
    EXPECT_EQ(rig.mgr->main.current, nullptr);
    EXPECT_TRUE(has(rig.stand.log, "reflectStop 0"));
    rig.stand.log.clear();
    rig.Frame();
    EXPECT_TRUE(rig.stand.log.empty()) << "the stopped context does nothing";
    JobMgr_Finish();
    Advertise_Finish_flag = 0;
}

TEST(EvtMgrStored, StageScriptRunsToTheBossStageWithStandIns)
{
    Rig rig;
    rig.mgr->SetEventTable(0, 0, 0);
    rig.Frame();
    // No job queue: straight through key 0 and key 2 to the first effect wait.
    const int32_t* at = rig.mgr->main.current;
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(std::vector<int32_t>(at, at + 4), (std::vector<int32_t>{WAIT, 2, 263, 88}));
    EXPECT_TRUE(has(rig.stand.log, "fogSet 0.1 0.1 0.15 -35 -600 1 30"));
    EXPECT_TRUE(has(rig.stand.log, "bossStageStart 0"));
    // Reports the awaited effect as ended, which is the one thing holding the script here.
    rig.stand.acrEnded = 1;
    rig.Frame();
    at = rig.mgr->main.current;
    EXPECT_EQ(std::vector<int32_t>(at, at + 3), (std::vector<int32_t>{WAIT, 1, 272}));
    // This is the variable that scene changes compare their route argument with.
    EXPECT_EQ(rig.mgr->main.vars[1], 291);
    EXPECT_TRUE(has(rig.stand.log, "bossStageGo"));
}

}  // namespace

namespace {

TEST(EvtMgrClear, ClearEventTableClearsTheWholeStageInOrder)
{
    Rig rig;
    EvtScript s;
    s.Cmd(SETVAR, {0, 1});
    rig.Start(s);
    rig.mgr->main.elapsed = 9.0f;
    EXPECT_EQ(rig.mgr->ClearEventTable(), 1);
    EXPECT_EQ(rig.mgr->main.current, nullptr);
    EXPECT_EQ(rig.mgr->main.elapsed, 0.0f);
    // Comparing the full log fixes the order of the teardown. The last three entries are what a
    // scene clear does by itself, as checked below.
    EXPECT_EQ(rig.stand.log,
              (std::vector<std::string>{"articleKillAll", "acrKillAll", "killZakoAll", "bgDeleteVodozuviAll",
                                        "killEffectChildren", "deleteVizovezoAll", "bossVanish", "killBlood",
                                        "bossStageKill", "streamStop 2", "fogOff", "screenEffectsOff", "hold 0",
                                        "sceneReset", "bgClear"}));
    rig.stand.log.clear();
    rig.Start(s);
    EXPECT_EQ(rig.mgr->ClearEventTableScene(1), 1);
    EXPECT_EQ(rig.mgr->main.current, nullptr);
    EXPECT_EQ(rig.stand.log, (std::vector<std::string>{"hold 0", "sceneReset", "bgClear"}));
}

TEST(EvtMgrClear, ReportToScriptWritesVariable1OfTheRunContext)
{
    // Runs before the rig exists, while the global interpreter pointer is null, and must return
    // without writing.
    EvtMgr_ReportToScript(291);  // no interpreter: nothing
    Rig rig;
    EvtMgr_ReportToScript(292);
    EXPECT_EQ(rig.mgr->main.vars[1], 292);
    // The report follows the run pointer, not the main context, so during a cross-fade it reaches
    // the scene being run. The pointer is put back before the rig goes away.
    rig.mgr->run = &rig.mgr->crossFade;
    EvtMgr_ReportToScript(291);
    EXPECT_EQ(rig.mgr->crossFade.vars[1], 291);
    EXPECT_EQ(rig.mgr->main.vars[1], 292);
    rig.mgr->run = &rig.mgr->main;
}

}  // namespace

namespace {

TEST(EvtMgrTables, StartingATableTellsTheGunManagerAboutTheDemonstration)
{
    Rig rig;
    CGunMgr* gun = new_GunMgr(rig.root);
    MlTaskSystem modeTasks;
    CModeCtrl* modes = new CModeCtrl(&modeTasks);
    ModeCtrl = modes;
    struct Case {
        int mode;
        bool crossFadeSide;
        int32_t before, after;
    };
    // The first two cases start from the opposite of the expected value, so a missing write shows:
    // mode 6 sets the request and mode 5 clears it. With the cross-fade context running the
    // request must stay as it was, even in mode 6.
    for (Case c : {Case{6, false, 0, 1}, Case{5, false, 1, 0}, Case{6, true, 0, 0}, Case{7, true, 1, 1}}) {
        modes->m_CurrentMode = c.mode;
        gun->demoRequest = c.before;
        rig.mgr->run = c.crossFadeSide ? &rig.mgr->crossFade : &rig.mgr->main;
        rig.mgr->SetEventTable(0, 0, 0);
        EXPECT_EQ(gun->demoRequest, c.after) << c.mode << " " << c.crossFadeSide;
    }
    rig.mgr->run = &rig.mgr->main;
    // The mode is still 7 from the last case. Starting an extra table clears the request.
    gun->demoRequest = 1;
    rig.mgr->SetExtraEventTable(0, 0);
    EXPECT_EQ(gun->demoRequest, 0);
    // The global is cleared before the object is deleted so that it does not point to freed
    // memory.
    ModeCtrl = nullptr;
    delete modes;
}

}  // namespace

namespace {

TEST(EvtMgrSkip, SkipStepsOverSubtitlesAndClearsTheShownOnes)
{
    Rig rig;
    CSubTitleMgr* subtitles = new_SubTitleMgr(rig.root);
    rig.stand.moviePlaying = 1;
    EvtScript s;
    s.Cmd(35, {0, 3, 100, -1});
    s.Cmd(WAIT, {277, 0});
    // These two come after the movie wait, so they are reached during the skip alone and must not
    // leave a subtitle in a buffer.
    s.Cmd(35, {1, 4, 100, -1});
    s.Cmd(35, {1, 5, 100, -1});
    const long end = long(s.Cmd(0));
    rig.Start(s);
    rig.Frame();
    ASSERT_EQ(subtitles->textBuf[0].use, 1);
    EXPECT_EQ(subtitles->textBuf[0].line, 3);
    EXPECT_EQ(rig.mgr->EventSkip(), 1);
    EXPECT_EQ(s.OffsetOf(rig.mgr->main.current), end);
    for (const CSubTitleMgr::TEXT_BUF& b : subtitles->textBuf)
        EXPECT_EQ(b.use, 0);
    EXPECT_TRUE(has(rig.stand.log, "streamStop 1"));
}

}  // namespace
