// Event-script commands 0 to 75 with their exact calls: data banks and the
// job queue, backgrounds, effect plays, fog, reflections, the stage clear
// with its loop sounds, scene start, variables and their bounds, the
// enemy and timed waits with the stall rule, and the camera and player
// commands over the real managers.
#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/evt_cmd1.h"
#include "game/app/game_mgr.h"
#include "game/app/job_que.h"
#include "game/app/pause_mgr.h"
#include "game/app/sound_mgr.h"
#include "game/render/reflect_mgr.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "tests/game/cam_fixture.h"
#include "tests/game/evt_fixture.h"

namespace {

using evttest::Rig;

// Opcodes by name for the commands these tests use most; a few others appear below as bare
// numbers. The enum is unscoped so that a name passes as the int that One and Cmd take.
enum : int {
    SCENEINIT = 1, STAGECLEAR = 4, BANKENTRY = 5, BANKFREE = 6, BANKGROUPENTRY = 7, BANKFLUSH = 8,
    BGMODEL = 11, BGVODOZUVICLEAR = 17, BGSORTKEY = 18, REFLECTSTART = 19, REFLECTSTOP = 20,
    REFLECTCHANGE = 21, REFLECTSWITCH = 22, ACRMESSAGE = 24, ACRCREATE = 25, ACRDESTROY = 26, FOGSET = 31, SETVAR = 46,
    CAMMODE = 48, CAMPARAM = 52, BOSSSTAGE = 55, BOSSSTAGEMESSAGE = 56, WAIT = 60, CATCHPLAYER = 63,
    SETSWINGRATE = 65, PUSHDOWNPLAYER = 66, IF = 70,
};

// The value a script variable has while no command has set it.
const int U = EVT_VAR_UNSET;

// One command in a script of its own.
struct One {
    EvtScript s;
    // Writes the opcode, the argument count and the arguments into a script that holds nothing
    // else, so a test can run a single command without starting a script.
    One(int op, std::initializer_list<EvtWord> args) { s.Cmd(op, args); }
    // The pointer leads into the script held here, so the One has to live as long as the command
    // is being run.
    const int32_t* cmd() const { return s.Data(); }
};

// --- Data banks -------------------------------------------------------------

struct JobRig : Rig {
    // The base Rig is complete before the job manager starts, and the destructor finishes the job
    // manager before the base is taken down.
    JobRig() { JobMgr_Init(); }
    ~JobRig() { JobMgr_Finish(); }
    // The queued jobs as {category, kind, key}.
    std::vector<std::array<int32_t, 3>> jobs() const
    {
        std::vector<std::array<int32_t, 3>> out;
        // Follows the links from the head, so the result has the order of the queue. The queue
        // itself is only read and can be looked at more than once.
        for (JOB_ENTRY_QUE* n = g_pJobMgr->GetHead(); n; n = n->next)
            out.push_back({n->category, n->kind, n->key});
        return out;
    }
};

int32_t entryKey(int bank, unsigned flag)
{
    // A negative bank goes through uint32_t, and the mask keeps only its bank bits. Any nonzero
    // flag sets the one buffer bit, whatever its value.
    return int32_t((uint32_t(bank) & JOB_KEY_BANK_MASK) | (flag ? uint32_t(JOB_KEY_BUFFER_FLAG) : 0u));
}

TEST(EvtCmdBanks, BankEntryQueuesWithTheBuffersFlag)
{
    // 0 and 548 are the ends of the bank table; 549, 600 and -5 lie outside it.
    for (int bank : {111, 0, 548, 549, 600, -5}) {
        SCOPED_TRACE(bank);
        // A new rig for each bank, so the queue holds only the job of this command.
        JobRig rig;
        One c(BANKENTRY, {bank});
        EXPECT_EQ(rig.Run(c.cmd()), EVT_NEXT);
        // The range is checked before the table is read. For 549, 600 and -5 there is no row, and
        // the command is expected to queue the job with the buffer flag set.
        const unsigned flag = bank >= 0 && bank <= 548 ? DataBankTypeTable[bank].bufferFlag : 1u;
        ASSERT_EQ(rig.jobs().size(), 1u);
        EXPECT_EQ(rig.jobs()[0], (std::array<int32_t, 3>{JOB_CATEGORY_DATABANK, JOB_KIND_ENTRY, entryKey(bank, flag)}));
    }
    JobRig rig;
    One free(BANKFREE, {111});
    rig.Run(free.cmd());
    // A free carries the bare bank number as its key, without the buffer flag that an entry may
    // have.
    EXPECT_EQ(rig.jobs(), (std::vector<std::array<int32_t, 3>>{{JOB_CATEGORY_DATABANK, JOB_KIND_FREE, 111}}));
}

TEST(EvtCmdBanks, BankGroupEntryRequestsTheMaskedRowsNotLoadedThenOneCleanUp)
{
    JobRig rig;
    // Rows of group 0 with mask bit 1: banks 253 to 256; 254 is loaded.
    const uint32_t saved = DataBankEntryInfo[254].state;
    // Only the low three bits change, to 2, the state that the command takes as loaded. The upper
    // bits stay: 0x15 would become 0x12.
    DataBankEntryInfo[254].state = (saved & ~7u) | 2u;
    One c(BANKGROUPENTRY, {0, 2});
    EXPECT_EQ(rig.Run(c.cmd()), EVT_NEXT);
    // The table is global, so its state goes back at once, before a check can fail.
    DataBankEntryInfo[254].state = saved;
    std::vector<std::array<int32_t, 3>> want;
    for (int bank : {253, 255, 256})
        want.push_back({JOB_CATEGORY_DATABANK, JOB_KIND_ENTRY, entryKey(bank, DataBankTypeTable[bank].bufferFlag)});
    // The compaction job stands behind the entries and comes once, so the queue has four jobs:
    // three banks and the clean-up.
    want.push_back({JOB_CATEGORY_COMPACTION, JOB_KIND_ENTRY, 0});
    EXPECT_EQ(rig.jobs(), want);
    // Mask absent = 3: every row of the list.
    JobRig all;
    One three(BANKGROUPENTRY, {0});
    all.Run(three.cmd());
    // The one extra job is the compaction at the end.
    EXPECT_EQ(all.jobs().size(), size_t(GM_STAGE1_BANK_NUM) + 1);
    // Groups outside 0 to 6, and groups without a row, request nothing.
    for (int group : {-1, 1, 6, 7}) {
        JobRig none;
        One g(BANKGROUPENTRY, {group, 3});
        EXPECT_EQ(none.Run(g.cmd()), EVT_NEXT);
        // Empty covers the compaction job as well: without an entry to request, no clean-up is
        // queued either.
        EXPECT_TRUE(none.jobs().empty()) << group;
    }
}

TEST(EvtCmdBanks, BankFlushRunsTheQueueToItsEnd)
{
    JobRig rig;
    // The key packs two numbers: the signal 4 in the low half and its value 9 in the upper half, 9
    // * 65536 + 4 = 589828. GetSignal(4) gives the 9 back once the job has run.
    g_pJobMgr->AddJob(JOB_CATEGORY_SIGNAL, JOB_KIND_ENTRY, 4 | 9 << 16);
    // There must be work in the queue first, or the count of 0 after the flush would prove
    // nothing.
    ASSERT_NE(g_pJobMgr->GetTaken(), 0u);
    One c(BANKFLUSH, {});
    EXPECT_EQ(rig.Run(c.cmd()), EVT_NEXT);
    EXPECT_EQ(g_pJobMgr->GetTaken(), 0u);
    EXPECT_EQ(g_pJobMgr->GetSignal(4), 9);
}

// --- Managers still to come: the exact calls through their links ----------

TEST(EvtCmdLinks, CommandsPassTheirArgumentsInOrder)
{
    struct Case {
        int op;
        std::vector<EvtWord> args;
        std::vector<std::string> calls;
    };
    // 258 and 259 act as on and off, but commands differ on other values. ACRCREATE takes only 258
    // as on, so its fifth argument 1 gives 0. REFLECTSWITCH takes only 259 as off, so 7 gives 1.
    // Left-out arguments show their defaults: FOGSET is on without a sixth word, and ACRCREATE
    // repeats its first argument, 5, where a sixth would stand. BGSORTKEY gives 65535 for 70000
    // and for -1. An empty call list means that the command ends without reaching a manager.
    const Case cases[] = {
        {FOGSET, {0.5f, 0.25f, 1.0f, -35.0f, -600.0f}, {"fogSet 0.5 0.25 1 -35 -600 1 30"}},
        {FOGSET, {0.5f, 0.25f, 1.0f, -35.0f, -600.0f, 259}, {"fogSet 0.5 0.25 1 -35 -600 0 30"}},
        {BGSORTKEY, {70000}, {"bgSortKey 65535"}},
        {BGSORTKEY, {65534}, {"bgSortKey 65534"}},
        {BGSORTKEY, {-1}, {"bgSortKey 65535"}},
        {BGMODEL, {3, 4}, {"bgModel 3 4 0 0 0 0 0 0 0 0"}},
        {BGMODEL, {3, 4, 1.0f, 2.0f, 3.0f, 0.5f, 0.25f, 0.125f, 2.0f, 4.0f}, {"bgModel 3 4 1 2 3 0.5 0.25 0.125 2 4"}},
        {BGVODOZUVICLEAR, {7}, {"bgClearVodozuvi 7"}},
        {BGVODOZUVICLEAR, {7, 8}, {"bgClearVodozuvi -1"}},
        {ACRMESSAGE, {1, 55}, {"acrMessage 55 1 0"}},
        {ACRMESSAGE, {0, 55, 9}, {"acrMessage 55 0 9"}},
        {ACRCREATE, {5, 1, 2, 3, 258, 7}, {"acrCreate 5 0 1 2 3 0 0 7 1 0"}},
        {ACRCREATE, {5, 1, 2, 3}, {"acrCreate 5 0 1 2 3 0 0 5 0 0"}},
        {ACRCREATE, {5, 1, 2, 3, 1}, {"acrCreate 5 0 1 2 3 0 0 5 0 0"}},
        {ACRDESTROY, {-1}, {"acrKillAll"}},
        {ACRDESTROY, {88}, {"acrKill 88"}},
        {BOSSSTAGE, {287}, {"bossStageStart 0"}},
        {BOSSSTAGE, {288}, {"bossStageGo"}},
        {BOSSSTAGE, {289}, {"bossStageKill"}},
        {BOSSSTAGE, {290}, {}},
        {REFLECTSTOP, {2}, {"reflectStop 2"}},
        {REFLECTSTOP, {3}, {}},
        {REFLECTSTOP, {-1}, {}},
        {REFLECTSWITCH, {1, 259}, {"reflectSwitch 1 0"}},
        {REFLECTSWITCH, {1, 7}, {"reflectSwitch 1 1"}},
        {REFLECTSWITCH, {5, 258}, {}},
        {61, {}, {"hold 1"}},
        {62, {}, {"hold 0"}},
    };
    for (const Case& c : cases) {
        Rig rig;
        // The arguments come in a vector and not in a braced list, so the command is laid out by
        // hand: opcode, argument count, then the raw word of each argument, integer or float.
        EvtScript s;
        s.words.push_back(c.op);
        s.words.push_back(int32_t(c.args.size()));
        for (const EvtWord& a : c.args)
            s.words.push_back(a.w);
        EXPECT_EQ(rig.Run(s.Data()), EVT_NEXT) << c.op;
        EXPECT_EQ(rig.stand.log, c.calls) << c.op;
    }
}

TEST(EvtCmdLinks, BossStageMessageOnlyWithABossStage)
{
    Rig rig;
    One c(BOSSSTAGEMESSAGE, {3, 41});
    rig.Run(c.cmd());
    EXPECT_TRUE(rig.stand.log.empty());
    rig.stand.bossStage = 1;
    rig.Run(c.cmd());
    // One line after two runs: the message sent without a boss stage is dropped, not kept for
    // later.
    EXPECT_EQ(rig.stand.log, (std::vector<std::string>{"bossStageMessage 3 41"}));
}

TEST(EvtCmdLinks, ReflectionStartAndChangeWaitForTheCrossFade)
{
    Rig rig;
    One c(REFLECTSTART, {0.0f, 2.5f, 0.0f, 0.0f, 1.0f, 0.0f, 0, 1, 2, 3});
    // Setting the flag is enough, no fade has to run. EVT_WAIT leaves the script on the command,
    // so it is tried again until the flag is 0.
    rig.mgr->crossFading = 1;
    EXPECT_EQ(rig.Run(c.cmd()), EVT_WAIT);
    // 21 is REFLECTCHANGE, which waits on the same flag.
    One change(21, {0.0f, 2.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0});
    EXPECT_EQ(rig.Run(change.cmd()), EVT_WAIT);
    rig.mgr->crossFading = 0;
    EXPECT_EQ(rig.Run(c.cmd()), EVT_NEXT);
}

// Without links the reflection commands reach the reflection manager.
TEST(EvtCmdReflect, WithoutLinksTheCommandsReachTheReflectionManager)
{
    Rig rig;
    EvtLinks_Install(nullptr);
    ASSERT_NE(new_ReflectMgr(rig.root), nullptr);
    // The slot is filled by hand, so the commands below can be checked without a start command.
    // Slot 1 is the plane number that each of them names.
    CReflectMgr::REFLECT_WORK& w = pReflectMgr->work[1];
    w.active = 1;
    w.follow = 1;
    w.layer = 20;
    One change(REFLECTCHANGE, {0.0f, 2.5f, 0.0f, 0.0f, 2.0f, 0.0f, 1});
    EXPECT_EQ(rig.Run(change.cmd()), EVT_NEXT);
    EXPECT_EQ(w.plane.point.y, 2.5f);
    // The script gives the normal (0, 2, 0). Its length is 2, so the stored y is 2 / 2 = 1.
    EXPECT_FLOAT_EQ(w.plane.normal.y, 1.0f) << "normalised";
    One off(REFLECTSWITCH, {1, 259});
    EXPECT_EQ(rig.Run(off.cmd()), EVT_NEXT);
    EXPECT_EQ(w.follow, 0);
    One stop(REFLECTSTOP, {1});
    EXPECT_EQ(rig.Run(stop.cmd()), EVT_NEXT);
    EXPECT_EQ(w.active, 0);
    // An inactive slot is not switched on again.
    One on(REFLECTSWITCH, {1, 7});
    EXPECT_EQ(rig.Run(on.cmd()), EVT_NEXT);
    EXPECT_EQ(w.follow, 0);
    // A plane number of 3 starts nothing.
    One start(REFLECTSTART, {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 3, 20, 5, 0});
    EXPECT_EQ(rig.Run(start.cmd()), EVT_NEXT);
    for (const CReflectMgr::REFLECT_WORK& k : pReflectMgr->work)
        EXPECT_EQ(k.active, 0);
}

// --- Stage clear, scene start and loop sounds ------------------------------

TEST(EvtCmdStage, StageClearStopsLoopSoundsInUseAndKeepsTheScript)
{
    Rig rig;
    CSoundMgr sound;
    // Every sound slot starts as free, so slot 3, marked below, is the only one in use.
    std::memset(&sound, 0, sizeof sound);
    pSoundMgr = &sound;
    sound.seSlotInUse[3] = 1;
    SEvtContext& c = rig.mgr->main;
    // Each entry is {slot, sound id}. Of the three entries set here only this one may lead to a
    // stop call.
    c.loopSounds[0] = {3, 77};
    c.loopSounds[1] = {5, 78};  // its slot is not marked in use
    c.loopSounds[4] = {40, 79};  // outside the sound slots
    // Set beforehand to show that the stage clear leaves the script variables alone.
    c.vars[2] = 12;
    EvtScript s;
    s.Cmd(STAGECLEAR);
    rig.Start(s);
    EXPECT_EQ(rig.Run(s.Data()), EVT_NEXT);
    // Locals are destroyed in reverse order, so sound goes before rig. The pointer is cleared
    // here, or the clean-up of the rig could reach a sound manager that is gone.
    pSoundMgr = nullptr;
    // Comparing the whole list fixes the order as well as the calls. seStop appears once, for slot
    // 3; the entries with slots 5 and 40 give no call.
    EXPECT_EQ(rig.stand.log,
              (std::vector<std::string>{"articleKillAll", "acrKillAll", "killZakoAll", "bgDeleteVodozuviAll",
                                        "deleteVizovezoAll", "bossVanish", "killBlood", "bossStageKill", "seStop 3",
                                        "streamStop 2", "fogOff"}));
    // Slot -1 marks a free entry. Entries whose sound was not stopped are freed too.
    for (const SEvtLoopSound& l : c.loopSounds)
        EXPECT_EQ(l.slot, -1);
    EXPECT_EQ(sound.seSlotInUse[3], 0);
    EXPECT_EQ(c.current, s.Data());
    EXPECT_EQ(c.vars[2], 12);
}

TEST(EvtCmdStage, SceneInitResetsTheSceneState)
{
    Rig rig;
    SEvtContext& c = rig.mgr->main;
    EvtScript s;
    s.Cmd(SCENEINIT, {4});
    // Each field gets a value that a fresh scene does not have, so one that the command forgets to
    // reset shows up.
    c.elapsed = 10.0f;
    c.waitTimer = 3.0f;
    c.skip = 1;
    c.loopMark = s.Data();
    c.vars[7] = 3;
    EXPECT_EQ(rig.Run(s.Data()), EVT_NEXT);
    EXPECT_EQ(c.sceneKind, 4);
    EXPECT_EQ(c.elapsed, 0.0f);
    // -99 is the idle value of the timer, the same that a finished timed wait leaves behind.
    EXPECT_EQ(c.waitTimer, -99.0f);
    EXPECT_EQ(c.skip, 0);
    EXPECT_EQ(c.loopMark, nullptr);
    EXPECT_EQ(c.vars[7], U);
    EXPECT_EQ(rig.stand.log,
              (std::vector<std::string>{"hold 0", "sceneStart", "bossVanish", "killBlood", "bgClear"}));
}

// --- Variables and their bounds --------------------------------------------

TEST(EvtCmdVars, IndexesOutsideTheTableAreReportedAndTouchNothing)
{
    Rig rig;
    SEvtContext& c = rig.mgr->main;
    // A copy of the whole context, against which the variables and the state are compared after
    // the bad indexes.
    SEvtContext before = c;
    // -1 and 10 lie just outside the table; index 9, tried at the end, is the last that works.
    for (int index : {-1, 10, 1000}) {
        One set(SETVAR, {index, 5});
        EXPECT_EQ(rig.Run(set.cmd()), EVT_NEXT);
        One wait(WAIT, {270, index});
        // A wait on a variable outside the table has to end at once, or the script would stand
        // there for good.
        EXPECT_EQ(rig.Run(wait.cmd()), EVT_NEXT);
        One cond(IF, {270, index, U});
        // A condition that holds sets skip to 0. Starting from 1 shows whether the bad index was
        // taken as one that holds.
        c.skip = 1;
        EXPECT_EQ(rig.Run(cond.cmd()), EVT_NEXT);
        EXPECT_EQ(c.skip, 1) << "a bad index decides nothing";
        c.skip = 0;
    }
    EXPECT_EQ(std::memcmp(c.vars, before.vars, sizeof c.vars), 0);
    EXPECT_EQ(c.state, before.state);
    One set(SETVAR, {9, 5});
    rig.Run(set.cmd());
    EXPECT_EQ(c.vars[9], 5);
}

TEST(EvtCmdVars, ConditionKinds)
{
    struct Case {
        std::vector<EvtWord> args;
        int pattern;
        int skip;
    };
    // Skip 0 means that the condition holds. {270, 4, 6} compares variable 4, set to 6 below, with
    // 6 and holds; against 7 it does not. {324, 2} does the same with the ending pattern.
    const Case cases[] = {
        {{324, 2}, 2, 0}, {{324, 2}, 1, 1}, {{270, 4, 6}, 0, 0}, {{270, 4, 7}, 0, 1},
        {{316}, 0, 0},  // no player manager: both totals 0, s0 >= s1
        {{325}, 0, 1},  // no player manager: not a one-coin play
        {{323, 2, 0}, 0, 0},
        {{323, 2, 1}, 0, 1},
    };
    for (const Case& c : cases) {
        Rig rig;
        rig.mgr->main.vars[4] = 6;
        g_iEndingPattern = c.pattern;
        EvtScript s;
        s.words.push_back(IF);
        s.words.push_back(int32_t(c.args.size()));
        for (const EvtWord& a : c.args)
            s.words.push_back(a.w);
        // Starts from the opposite of the expected value, so a condition that writes nothing
        // fails.
        rig.mgr->main.skip = 1 - c.skip;
        rig.Run(s.Data());
        EXPECT_EQ(rig.mgr->main.skip, c.skip) << c.args[0].w << " " << (c.args.size() > 1 ? c.args[1].w : 0);
    }
    // The pattern is a global and would otherwise carry over into later tests.
    g_iEndingPattern = 0;
}

// --- Waits over the enemies, timers, boss stage and movies ------------------

TEST(EvtCmdWait, WaitsWithoutTheirManagersComplete)
{
    Rig rig;
    for (std::vector<EvtWord> args : std::vector<std::vector<EvtWord>>{
             {261}, {262, 1}, {263, 88}, {264, 0, 1.0f}, {265, 0}, {273, 279, 10}, {273, 280, 10}, {274},
             {275}, {276, 100, -1}, {277, 0}}) {
        EvtScript s;
        s.words.push_back(WAIT);
        s.words.push_back(int32_t(args.size()));
        for (const EvtWord& a : args)
            s.words.push_back(a.w);
        // A link table in which each entry is null. With nothing to ask, each kind of wait has to
        // end in its first run, even 276 with its 100 frames.
        EvtLinks none{};
        EvtLinks_Install(&none);
        EXPECT_EQ(rig.Run(s.Data()), EVT_NEXT) << args[0].w;
    }
}

TEST(EvtCmdWait, BossStageMovieAndEffectWaitsFollowTheirFlags)
{
    Rig rig;
    // Built once and run several times: the answer changes with the flags below, not with the
    // command.
    One end1(WAIT, {271}), end2(WAIT, {272}), movie(WAIT, {277, 0}), acr(WAIT, {263, 88});
    EXPECT_EQ(rig.Run(end1.cmd()), EVT_WAIT);
    rig.stand.bossStage = 1;
    rig.stand.bossEnded[1] = 1;
    EXPECT_EQ(rig.Run(end1.cmd()), EVT_NEXT);
    // The two waits read separate flags: 271 has ended through bossEnded[1], while 272 still waits
    // for bossEnded[2].
    EXPECT_EQ(rig.Run(end2.cmd()), EVT_WAIT);
    rig.stand.bossEnded[2] = 1;
    EXPECT_EQ(rig.Run(end2.cmd()), EVT_NEXT);
    rig.stand.moviePlaying = 1;
    EXPECT_EQ(rig.Run(movie.cmd()), EVT_WAIT);
    rig.stand.moviePlaying = 0;
    EXPECT_EQ(rig.Run(movie.cmd()), EVT_NEXT);
    EXPECT_EQ(rig.Run(acr.cmd()), EVT_WAIT);
    rig.stand.acrEnded = 1;
    EXPECT_EQ(rig.Run(acr.cmd()), EVT_NEXT);
}

TEST(EvtCmdWait, Wait276EndsOnItsTimerOrTheEnemyCount)
{
    Rig rig;
    // The first number is a time in frames and the second an enemy count. With -2 the count does
    // not end the wait here, so five runs wait and the sixth goes on.
    One w(WAIT, {276, 5, -2});
    for (int f = 0; f < 5; f++)
        EXPECT_EQ(rig.Run(w.cmd()), EVT_WAIT) << f;
    EXPECT_EQ(rig.Run(w.cmd()), EVT_NEXT);
    EXPECT_EQ(rig.mgr->main.waitTimer, -99.0f);
    rig.stand.enemies = 1;
    rig.stand.activeEnemies = 2;
    // Two active enemies meet the count of 2, so the wait ends in its first run with its 100
    // frames unused.
    One few(WAIT, {276, 100, 2});
    EXPECT_EQ(rig.Run(few.cmd()), EVT_NEXT);
}

// --- Camera and players over the real managers ------------------------------

class EvtCamTest : public camtest::CamTest {
protected:
    // The base comes first because it provides the root under which the camera manager is made.
    void SetUp() override
    {
        camtest::CamTest::SetUp();
        g_CPauseMgr.Init();
        rig_ = new Rig;
        cam_ = new_CamCtrlMgr(root_);
        ASSERT_NE(cam_, nullptr);
    }
    void TearDown() override
    {
        // The interpreter goes before the camera manager that its commands work on. A null rig_ is
        // fine here, and the player fixture relies on that.
        delete rig_;
        delete cam_;
        camtest::CamTest::TearDown();
    }
    // The command lives only for this call, which suits commands that finish at once. A test of a
    // wait keeps its own One and runs it again for each frame.
    int run(int op, std::initializer_list<EvtWord> args)
    {
        One c(op, args);
        return rig_->Run(c.cmd());
    }
    CCamCtrlMgr::CamCtrlWork* w() { return cam_->currentWork; }
    // One frame of the script alone: the interpreter's Main.
    int waitFrames(const One& c, int frames)
    {
        // Starting from EVT_WAIT lets the loop begin, and any other answer stops it. A returned
        // EVT_WAIT therefore means that all the frames asked for were spent waiting.
        int r = EVT_WAIT;
        for (int i = 0; i < frames && r == EVT_WAIT; i++)
            r = rig_->Run(c.cmd());
        return r;
    }

    Rig* rig_ = nullptr;
    CCamCtrlMgr* cam_ = nullptr;
};

TEST_F(EvtCamTest, CamModeAtOnceOrBlendedAndTheRotationLimit)
{
    // Mode 1 first, so that the switch to 0 is a real change. With 259 as the second argument the
    // mode changes at once, without a blend.
    run(CAMMODE, {1, 259});
    run(CAMMODE, {0, 259});
    EXPECT_EQ(w()->mode, 0);
    EXPECT_EQ(w()->interpOn, 0);
    // Cleared so that the next command has to switch the limit on itself.
    w()->rotLimitOn = 0;
    run(CAMMODE, {2});
    EXPECT_EQ(w()->mode, 2);
    EXPECT_EQ(w()->interpOn, 1);
    // Without a second argument the change is blended, over 10 frames.
    EXPECT_FLOAT_EQ(w()->interpLength, 10.0f);
    EXPECT_EQ(w()->rotLimitOn, 1);
    // The third argument decides on the rotation limit: 259 leaves it off, and left out, as above,
    // it is on.
    run(CAMMODE, {10, 259, 259});
    EXPECT_EQ(w()->rotLimitOn, 0);
}

TEST_F(EvtCamTest, CamParamKinds)
{
    struct Case {
        int a1, a2;
        int on, limit;
    };
    // Degrees become units of 65536 to a turn: 45 * 65536 / 360 = 8192, 90 gives 16384, and 1
    // gives 182.04, cut to 182. With 259 the limit goes off and the angle is not read, so -7
    // stays. The 1 in the third case switches it on just as 258 does.
    for (Case c : {Case{259, 45, 0, -7}, Case{258, 45, 1, 8192}, Case{1, 90, 1, 16384}, Case{258, 1, 1, 182}}) {
        // 5 and -7 differ from each expected new value, so an untouched field can be told from a
        // written one.
        w()->rotLimitOn = 5;
        w()->rotLimit = -7;
        run(CAMPARAM, {282, c.a1, c.a2});
        EXPECT_EQ(w()->rotLimitOn, c.on) << c.a1;
        EXPECT_EQ(w()->rotLimit, c.limit) << c.a1 << " " << c.a2;
    }
    run(CAMPARAM, {283, 2.5f});
    EXPECT_EQ(w()->lockSpeedMax, 2.5f);
    run(CAMPARAM, {284, 3.0f, 40.0f});
    EXPECT_EQ(w()->distNear, 3.0f);
    EXPECT_EQ(w()->distFar, 40.0f);
    run(CAMPARAM, {285, 258});
    EXPECT_EQ(w()->lockWithBoss, 1);
    // Here only 258 counts as true, unlike kind 282 above, where 1 switches the limit on.
    run(CAMPARAM, {285, 1});
    EXPECT_EQ(w()->lockWithBoss, 0);
}

TEST_F(EvtCamTest, Wait269SwitchesMode9To1WhileWaitingOnlyWithCameraFlag0)
{
    for (int flag : {0, 1}) {
        SCOPED_TRACE(flag);
        cam_->SetCamCtrlMode(9, 0, 0.0f);
        ASSERT_EQ(w()->mode, 9);
        One c(WAIT, {269, 60, flag});
        // All 60 frames wait and the run after them ends the wait. With flag 0 the camera spends
        // that time in mode 1 and then blends back to 9 over 10 frames; with flag 1 it stays in 9
        // throughout.
        EXPECT_EQ(waitFrames(c, 60), EVT_WAIT);
        EXPECT_EQ(w()->mode, flag == 0 ? 1 : 9);
        EXPECT_EQ(rig_->Run(c.cmd()), EVT_NEXT);
        EXPECT_EQ(w()->mode, 9);
        if (flag == 0) {
            EXPECT_EQ(w()->interpOn, 1);
            EXPECT_FLOAT_EQ(w()->interpLength, 10.0f);
        }
        EXPECT_EQ(rig_->mgr->main.waitTimer, -99.0f);
    }
}

TEST_F(EvtCamTest, EnemyWaitsAndTheStallRule)
{
    struct Case {
        int kind;
        int count;
        int pressure;
        bool killAt1200;
        int lockWithBoss;
    };
    // The stall rule acts only with a count of 0 and no pressure, so the second and the last case
    // expect no kill. Kind 264 sets lockWithBoss to 1 and 265 sets it to 0.
    for (Case c : {Case{264, 0, 0, true, 1}, Case{265, 0, 0, true, 0}, Case{264, 1, 0, false, 1},
                   Case{267, 0, 0, true, 1}, Case{264, 0, 1, false, 1}}) {
        SCOPED_TRACE(testing::Message() << c.kind << " count " << c.count << " pressure " << c.pressure);
        rig_->stand.log.clear();
        rig_->stand.enemies = 1;
        rig_->stand.activeEnemies = 3;
        rig_->stand.nearest = 3.0f;  // nearer than the 4.0 that 267 reads as its distance
        rig_->stand.pressure = c.pressure;
        rig_->mgr->main.stallTimer = -99.0f;
        cam_->SetCamCtrlMode(9, 0, 0.0f);
        // 7 is neither 0 nor 1, so the check sees whether the wait wrote the field.
        w()->lockWithBoss = 7;
        w()->rotLimitOn = 1;
        One wait(WAIT, {c.kind, c.count, 4.0f, 30.0f});
        EXPECT_EQ(rig_->Run(wait.cmd()), EVT_WAIT);
        EXPECT_EQ(w()->mode, 2);
        // The third argument, 4.0, becomes the lock speed limit for each of the kinds.
        EXPECT_EQ(w()->lockSpeedMax, 4.0f);
        if (c.kind != 267) {
            EXPECT_EQ(w()->lockWithBoss, c.lockWithBoss);
        }
        // The run above started the stall count, so these make 599 frames. The next one is frame
        // 600, where the rotation limit goes off. Another 599 reach 1199, and the last one is
        // frame 1200, where the remaining enemies are killed.
        waitFrames(wait, 599);
        EXPECT_EQ(w()->rotLimitOn, 1) << "599 frames of stall";
        waitFrames(wait, 1);
        // Under pressure the stall count does not run, so the limit stays on.
        EXPECT_EQ(w()->rotLimitOn, c.pressure ? 1 : 0);
        waitFrames(wait, 599);
        EXPECT_TRUE(rig_->stand.calls("killZakoAll").empty());
        waitFrames(wait, 1);
        EXPECT_EQ(rig_->stand.calls("killZakoAll").size(), c.killAt1200 ? 1u : 0u);
        EXPECT_EQ(rig_->mgr->main.stallTimer, c.pressure ? -99.0f : -99.0f);
        // The enemies thin out: done, mode 9 blended over 30 frames.
        rig_->stand.activeEnemies = c.count;
        // Now farther away than the 4.0 of kind 267, which needs the distance as well as the
        // count.
        rig_->stand.nearest = 100.0f;
        rig_->stand.pressure = 0;
        EXPECT_EQ(rig_->Run(wait.cmd()), EVT_NEXT);
        EXPECT_EQ(w()->mode, 9);
        // The blend length is the fourth argument of the wait, 30.
        EXPECT_FLOAT_EQ(w()->interpLength, 30.0f);
        if (c.kind == 267) {
            // Kind 267 also leaves its count in the countdown and switches the hold on.
            EXPECT_EQ(rig_->mgr->main.countdown, float(c.count));
            EXPECT_FALSE(rig_->stand.calls("hold 1").empty());
        }
    }
}

TEST_F(EvtCamTest, EnemyWaitsInSkipModeKillAndComplete)
{
    rig_->stand.enemies = 1;
    rig_->stand.activeEnemies = 3;
    for (int kind : {264, 265, 267}) {
        rig_->stand.log.clear();
        // Mode 2 set at once, so that mode 9 afterwards can only come from the wait.
        cam_->SetCamCtrlMode(2, 0, 0.0f);
        rig_->mgr->skipMode = 1;
        One wait(WAIT, {kind, 0});
        // Three enemies are active against a count of 0, yet the wait ends in one run: in skip
        // mode it kills them itself and sets mode 9 without a blend.
        EXPECT_EQ(rig_->Run(wait.cmd()), EVT_NEXT);
        rig_->mgr->skipMode = 0;
        EXPECT_EQ(w()->mode, 9);
        EXPECT_EQ(w()->interpOn, 0);
        EXPECT_EQ(rig_->stand.calls("killZakoAll").size(), 1u);
    }
}

TEST_F(EvtCamTest, CrossFadeContextStepsTheCrossFadeWorkRecord)
{
    EvtScript s;
    s.Cmd(2, {4});
    s.Cmd(57, {0, 0, 0});
    s.Cmd(CAMPARAM, {283, 7.0f});
    // 1000 frames keep the script in this wait for longer than the 120 frames that the test runs.
    s.Cmd(WAIT, {269, 1000, 1});
    cam_->work[0].lockSpeedMax = 1.0f;
    rig_->Start(s);
    rig_->Frame();
    ASSERT_EQ(rig_->mgr->crossFading, 1);
    EXPECT_EQ(cam_->crossFadeOn, 1);
    // Both contexts ran the CAMPARAM: the old scene into the cross-fade record.
    EXPECT_EQ(cam_->work[1].lockSpeedMax, 7.0f);
    // Stepping the old scene uses the second record only for a time; after the frame the manager
    // stands on the main record and the main camera again.
    EXPECT_EQ(cam_->currentWork, &cam_->work[0]);
    EXPECT_EQ(cam_->currentCamera, cam_->mainCamera);
    // With the first frame this makes 120, after which the cross-fade is over.
    rig_->Frames(119);
    EXPECT_EQ(cam_->crossFadeOn, 0);
}

}  // namespace

namespace {

class EvtPlayerTest : public EvtCamTest {
protected:
    void SetUp() override
    {
        EvtCamTest::SetUp();
        pl_ = new_PlayerMgr(root_);
        ASSERT_NE(pl_, nullptr);
        // One player in a play state, which the commands below need before they start anything.
        pl_->players[0]->state = PLSTATE_PLAY;
    }
    void TearDown() override
    {
        // The interpreter goes before the player manager it works on. With the pointer set to
        // null, the delete in the base class does nothing.
        delete rig_;
        rig_ = nullptr;
        delete pl_;
        EvtCamTest::TearDown();
    }
    CPlayerMgr* pl_ = nullptr;
};

TEST_F(EvtPlayerTest, CatchPlayerPassesItsKindWithTheScriptContext)
{
    // The catch needs a current player, so this is checked before the command runs.
    ASSERT_NE(pl_->GetNowPlayer(0), -1);
    run(CATCHPLAYER, {5, 1, 0.5f, 30, 77});
    EXPECT_EQ(pl_->catching, 1);
    // The command adds the bits of 12 to the kind: 5 | 12 = 13, and 0x20 | 12 = 0x2C further down.
    EXPECT_EQ(pl_->catchKind, 5 | 12);
    EXPECT_EQ(pl_->catchOwner, 77);
    EXPECT_EQ(pl_->catchTimeTotal, 30.0f);
    // 64 is the release: it ends the catch, so the next command starts a new one.
    run(64, {});
    EXPECT_EQ(pl_->catching, 0);
    run(CATCHPLAYER, {0x20, 1, 0.5f, 30});
    EXPECT_EQ(pl_->catchKind, 0x20 | 12);
    // Without a fifth argument the catch has no owner, written as -1.
    EXPECT_EQ(pl_->catchOwner, -1);
}

TEST_F(EvtPlayerTest, PushDownStartsOnlyWithAPlayerInPlayAndNothingRunning)
{
    run(PUSHDOWNPLAYER, {0x21, 40});
    EXPECT_EQ(pl_->pushDown, 1);
    EXPECT_EQ(pl_->catchKind, 0x21 | 12);
    EXPECT_EQ(pl_->catchTimeTotal, 40.0f);
    EXPECT_EQ(pl_->catchTimeLeft, 40.0f);
    // The gauge starts in the middle, 5 of 10.
    EXPECT_EQ(pl_->gauge, 5.0f);
    EXPECT_EQ(pl_->gaugeMax, 10.0f);
    EXPECT_EQ(pl_->pushFactor, 1.0f);
    // A push-down running, or nobody in a play state: nothing starts.
    pl_->catchKind = 0;
    run(PUSHDOWNPLAYER, {0x21, 40});
    // A second start would have written 0x21 | 12 = 45 here, so the 0 set before shows that
    // nothing was started.
    EXPECT_EQ(pl_->catchKind, 0);
    // The running push-down is cleared, which leaves the player state as the only thing that can
    // stop the next start.
    pl_->pushDown = 0;
    pl_->players[0]->state = PLSTATE_OFF;
    run(PUSHDOWNPLAYER, {0x21, 40});
    EXPECT_EQ(pl_->pushDown, 0);
}

TEST_F(EvtPlayerTest, SwingRateMovesTheGaugeRatioThroughVariable3)
{
    pl_->gauge = 2.5f;
    pl_->gaugeMax = 10.0f;
    run(SETSWINGRATE, {317, 318});
    float v;
    // The variable is an integer word that holds the bits of a float. Copying the bytes reads 2.5
    // / 10 = 0.25; a cast would turn the bit pattern into a large number.
    std::memcpy(&v, &rig_->mgr->main.vars[3], sizeof v);
    EXPECT_EQ(v, 0.25f);
    pl_->gaugeMax = 20.0f;
    run(SETSWINGRATE, {318, 317});
    // The other direction multiplies the stored ratio by the present maximum: 0.25 * 20 = 5.
    EXPECT_EQ(pl_->gauge, 5.0f);
    // With 316 the ratio comes from the third argument and not from the variable: 0.75 * 20 = 15.
    run(SETSWINGRATE, {318, 316, 0.75f});
    EXPECT_EQ(pl_->gauge, 15.0f);
    run(SETSWINGRATE, {318, 999});
    // A source the command does not know counts as a ratio of 0.
    EXPECT_EQ(pl_->gauge, 0.0f);
}

}  // namespace

namespace {

TEST_F(EvtPlayerTest, HoldModeOffRunsAndEndsTheFastForwardOnItself)
{
    EvtScript s;
    s.Cmd(37, {});
    s.Cmd(WAIT, {269, 100, 1});
    const long off = long(s.Cmd(38));
    s.Cmd(SETVAR, {0, 1});
    s.Cmd(0);
    rig_->Start(s);
    // One frame runs the hold-on and stops in the wait of 100 frames.
    rig_->Frame();
    EXPECT_EQ(pl_->holdOn, 1);
    EXPECT_EQ(pl_->holdSkippable, 1);
    EXPECT_EQ(rig_->mgr->EventSkip(), 1);
    EXPECT_EQ(pl_->holdOn, 0) << "the hold-off ran";
    // The fast-forward passes the wait, runs the hold-off and stops with the script still on that
    // command. The SETVAR behind it has not run, so variable 0 is unset.
    EXPECT_EQ(s.OffsetOf(rig_->mgr->main.current), off);
    EXPECT_EQ(rig_->mgr->main.vars[0], U);
    // Normal running resumes there next frame.
    rig_->Frame();
    EXPECT_EQ(rig_->mgr->main.vars[0], 1);
}

}  // namespace
