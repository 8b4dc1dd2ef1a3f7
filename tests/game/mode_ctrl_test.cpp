// The mode controller over a test mode table: the two-frame change, the last
// request winning, the demonstration's duration by region, TEST and DIP
// switch 1 as quit, the I/O check sending the cabinet to the error mode, the
// interface-layer walk, the mode lines, the memory compaction, the tips
// sequence and the mode factories of the real table.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_game_host.h"
#include "game/io/jvs_mgr.h"
#include "game/io/panel_mgr.h"
#include "game/io/pedal_lamp_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/hy_screen.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/game/app_call_log.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"
#include "varenholt/kswap/kswap.h"

namespace {

using apptest::CallLog;

// A mode task that knows its mode and counts the live ones.
class ModeTask : public MlTask {
public:
    // The count goes up here and down in the destructor, so it tells when a killed task is really
    // deleted and not just when Kill was called.
    ModeTask(MlTask* parent, int m) : MlTask(parent), mode(m) { alive++; }
    ~ModeTask() override { alive--; }
    int mode;
    static int alive;
};
int ModeTask::alive = 0;

// The factories called, in order, by mode number; -1 stands for the factory that makes no task.
std::vector<int> s_created;

template <int M>
void _factory() {
    // The controller gets its task through m_pModeTask, which the factory fills in itself. A
    // factory that leaves it null counts as having made nothing.
    s_created.push_back(M);
    ModeCtrl->m_pModeTask = new ModeTask(ModeCtrl, M);
}

// A factory whose task cannot be made.
void _failingFactory() { s_created.push_back(-1); }

// The row number is the mode. A row holds the factory, a duration in frames and the next mode for
// each of three regions. Mode 6 alone has a duration, 1200, and its successors 7, 4 and 2 all
// differ so that the region used can be told from the result. Mode 8 has the factory that makes no
// task, and the last row marks the end.
const INITFUNCTBL_TYPE kTestTbl[MODE_NUM + 1] = {
    {_factory<0>, 0, {9, 10, 10}},     {_factory<1>, 0, {2, 2, 2}},      {_factory<2>, 0, {5, 3, 5}},
    {_factory<3>, 0, {5, 5, 5}},       {_factory<4>, 0, {7, 7, 7}},      {_factory<5>, 0, {6, 6, 6}},
    {_factory<6>, 1200, {7, 4, 2}},    {_factory<7>, 0, {10, 10, 10}},   {_failingFactory, 0, {7, 4, 7}},
    {_factory<9>, 0, {10, 10, 10}},    {_factory<10>, 0, {1, 1, 1}},     {_factory<11>, 0, {-1, -1, -1}},
    {nullptr, MODE_TABLE_END, {MODE_TABLE_END, MODE_TABLE_END, MODE_TABLE_END}},
};

// The interface layer's position, moved by each offset call.
float s_uiX = 0.0f, s_uiY = 0.0f;
// The offsets are relative, so they are summed here and the tests compare the position reached.
int _moveUi(float dx, float dy) {
    s_uiX += dx;
    s_uiY += dy;
    return 1;
}


IzTimerCount s_now = 0;
IzTimerCount _clock() { return s_now; }
IzTimerCount s_sysNow = 0;
IzTimerCount s_sysStep = 0;
// Each read returns the current time and then moves it on by one step. Two reads around a piece of
// work therefore measure exactly one step, with no real time involved.
IzTimerCount _sysClock() {
    const IzTimerCount t = s_sysNow;
    s_sysNow += s_sysStep;
    return t;
}

class ModeCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        IzTimerInitialize(nullptr);
        IzTimerSystemInitialize(nullptr);
        s_now = 0;
        s_sysNow = 0;
        s_sysStep = 0;
        AppClockSetSource(_clock, _sysClock);
        // With the power-on time at 0, the time in the mode line is simply s_now.
        g_PowerOnTimer = 0;
        s_created.clear();
        s_uiX = s_uiY = 0.0f;
        scoff = 0;
        InitTips();
        // The hooks are global, so they go back to the real set first and only then is the offset
        // call replaced.
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        g_ModeCtrlHooks.setUIEnvOffset = _moveUi;
        // The gun manager whose live readings the tips read; its tree is not
        // run, so the test's readings stay as set.
        gunRoot = new MlTask(&gunTasks);
        new_GunMgr(gunRoot);
        vhKswapScript(nullptr, 0);
        // The I/O check passes by default. Otherwise the controller would ask for the error mode
        // in nearly every test.
        log.results["CheckIoValid"] = 1;
        // These calls are carried out as well as recorded: the tests depend on the layer's move,
        // the compaction loop and the printed lines they produce.
        log.run = {"EnvMgr_SetUIEnvOffset", "AppGarbageCollectionOnce", "CJobManager::ReqFreeAllDataBank(3)",
                   "CJobManager::Flush"};
        char title[] = "test";
        app = new MyApp(title, 640, 480, 640, 480, 60, 0, nullptr);
        myapp = app;
        ctrl = new CModeCtrl(&system);
        ModeCtrl = ctrl;
        ctrl->Init(kTestTbl, 0);
        ModeCtrl_InstallHost();
        // Swallows the mode lines printed during the tests. It is made last and dropped first in
        // TearDown.
        quiet = std::make_unique<IzPrintCapture>();
    }
    void TearDown() override {
        quiet.reset();
        AppCallSetRecorder(nullptr);
        delete gunRoot;
        // Kill only marks the tasks and the clean-up deletes them, the controller included, so
        // ctrl is not deleted by hand. ModeCtrl is cleared after that, as it would otherwise
        // dangle.
        system.KillAllTask();
        system.ExecCleanUp();
        ModeCtrl = nullptr;
        JvsGameHost_Set(nullptr);
        delete app;
        myapp = nullptr;
        g_ModeCtrlHooks = ModeCtrlHooksReal;
        JobMgr_Finish();
        delete pJvsMgr;
        pJvsMgr = nullptr;
        bHaveJvs = 0;
        bEnableJvs = 0;
        // The arcade record is shared by the whole process, and a region or switch left in it
        // would reach the next test.
        std::memset(IzArcadeServerGetSharedContext(), 0, sizeof(ARCADE_CONTEXT));
        AppClockSetSource(nullptr, nullptr);
        vhKswapScript(nullptr, 0);
        InitTips();
    }
    // The passes run in the order of a real frame. Because the clean-up comes last, a task killed
    // during the frame is already deleted when this returns.
    void frame() {
        system.ExecPre();
        system.ExecMain();
        system.ExecDraw();
        system.ExecPost();
        system.ExecCleanUp();
    }
    // From no mode task a change completes in one frame.
    void enter(int mode) {
        ctrl->SetNextMode(mode);
        frame();
        // A request still standing means that the first frame went into killing an old task, and
        // the factory is called in the next one.
        if (ctrl->m_ChangeRequest) {
            frame();
        }
        ASSERT_EQ(ctrl->m_CurrentMode, mode);
    }
    // JVS present and enabled, so the controller reads the shared record.
    void enableJvs() {
        // The manager is made before the two flags go up, so nothing can take JVS as ready without
        // it.
        JvsMgr_Init();
        bHaveJvs = 1;
        bEnableJvs = 1;
    }
    ARCADE_CONTEXT& ctx() { return *IzArcadeServerGetSharedContext(); }

    CallLog log;
    MlTaskSystem gunTasks;
    MlTask* gunRoot = nullptr;
    MlTaskSystem system;
    CModeCtrl* ctrl = nullptr;
    MyApp* app = nullptr;
    std::unique_ptr<IzPrintCapture> quiet;
};

TEST_F(ModeCtrlTest, AChangeKillsTheOldTaskInTheFirstFrameAndCallsTheFactoryInTheSecond) {
    enter(1);
    ASSERT_EQ(s_created, std::vector<int>{1});
    ASSERT_EQ(ModeTask::alive, 1);
    ctrl->SetNextMode(2);

    frame();
    EXPECT_EQ(ModeTask::alive, 0) << "killed in the first frame, deleted at its clean-up";
    EXPECT_EQ(ctrl->m_pModeTask, nullptr);
    EXPECT_EQ(ctrl->m_CurrentMode, 1);
    // Between the two frames the request stays up and the current mode is still the old one,
    // although its task is gone. Code that runs in this gap has to cope with a null mode task.
    EXPECT_EQ(ctrl->m_ChangeRequest, 1);
    EXPECT_EQ(s_created, std::vector<int>{1});

    frame();
    EXPECT_EQ(s_created, (std::vector<int>{1, 2}));
    EXPECT_EQ(ctrl->m_CurrentMode, 2);
    EXPECT_EQ(ctrl->m_ChangeRequest, 0);
    EXPECT_EQ(ctrl->m_Frame, 1) << "the frame the task was made in counts";
    ASSERT_NE(ctrl->m_pModeTask, nullptr);
    EXPECT_EQ(static_cast<ModeTask*>(ctrl->m_pModeTask)->mode, 2);
}

TEST_F(ModeCtrlTest, TheLastRequestBeforeTheChangeIsCarriedOutWins) {
    enter(1);
    ctrl->SetNextMode(2);
    // No frame runs between the two requests, so the second one overwrites the first and mode 2 is
    // never made.
    ctrl->SetNextMode(5);
    frame();
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, 5);

    ctrl->SetNextMode(7);
    frame();
    // Mode 1 or 5's task is killed in one frame and the next mode is read only in the following
    // one. A request in between replaces 7 by 3, and 7 does not show up among the created modes.
    ctrl->SetNextMode(3);  // between the two frames of the change
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, 3);
    EXPECT_EQ(s_created, (std::vector<int>{1, 5, 3}));
}

TEST_F(ModeCtrlTest, AFactoryThatMakesNoTaskLeavesTheNextChangeToOneFrame) {
    // Mode 8's factory leaves m_pModeTask null. The next change has no task to kill, so it goes
    // straight to the factory and one frame is enough.
    enter(8);
    EXPECT_EQ(ctrl->m_pModeTask, nullptr);
    ctrl->SetNextMode(7);
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, 7);
}

class ModeCtrlDemoTest : public ModeCtrlTest, public testing::WithParamInterface<int> {};

TEST_P(ModeCtrlDemoTest, TheDemoRequestsItsRegionsSuccessorInThePostOfIts1200thFrame) {
    const int region = GetParam();
    // The successors of row 6 in the test table, indexed by region.
    const int next[3] = {7, 4, 2};
    enableJvs();
    // The region has to be in the shared record, with JVS enabled, before the demonstration
    // starts, so that its end picks the right column.
    ctx().sysStatic.region = uint8_t(region);
    enter(6);
    // The frame that entered the mode counts as the first. The loop adds 1198 more, which makes
    // 1199, one short of the duration.
    for (int i = 1; i < 1199; i++) {
        frame();
    }
    EXPECT_EQ(ctrl->m_Frame, 1199);
    EXPECT_EQ(ctrl->m_ChangeRequest, 0);
    frame();
    EXPECT_EQ(ctrl->m_Frame, 1200);
    EXPECT_EQ(ctrl->m_ChangeRequest, 1);
    EXPECT_EQ(ctrl->m_NextMode, next[region]);
    EXPECT_EQ(ModeTask::alive, 1) << "the task lives to the next frame";
    // The request came in the Post of frame 1200, too late for that frame. This one kills the task
    // and the next one calls the successor's factory.
    frame();
    EXPECT_EQ(ModeTask::alive, 0);
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, next[region]);
}

INSTANTIATE_TEST_SUITE_P(Regions, ModeCtrlDemoTest, testing::Values(0, 1, 2));

TEST_F(ModeCtrlTest, TestOrDipSwitchOneQuitsInEveryModeButPowerOn) {
    struct Switch {
        const char* name;
        void (*press)(ARCADE_CONTEXT&);
        int bits;  // GetSwSysPress
        bool quits;
    };
    // Each row presses one input and gives the word GetSwSysPress must return. SERVICE and DIP 2
    // are seen in that word but do not quit, and a TEST that is merely held gives 0 because only
    // the pressed edge counts.
    const Switch switches[] = {
        {"TEST", [](ARCADE_CONTEXT& c) { c.node[0].sysSw.pressed = 0x80; }, 0x80, true},
        {"DIP 1", [](ARCADE_CONTEXT& c) { c.dipsw.pressed = 0x01; }, 0x01, true},
        {"DIP 2", [](ARCADE_CONTEXT& c) { c.dipsw.pressed = 0x02; }, 0x02, false},
        {"SERVICE", [](ARCADE_CONTEXT& c) { c.node[0].plSw[0][1].pressed = 0x40; }, 0x10000, false},
        {"TEST held, not pressed", [](ARCADE_CONTEXT& c) { c.node[0].sysSw.current = 0x80; }, 0, false},
    };
    for (const Switch& sw : switches) {
        // The record is cleared for each row, so that the bits of one switch do not add to those
        // of the next.
        std::memset(&ctx(), 0, sizeof(ARCADE_CONTEXT));
        sw.press(ctx());
        EXPECT_EQ(GetSwSysPress(), 0) << sw.name << ": nothing while JVS is not enabled";
        enableJvs();
        EXPECT_EQ(GetSwSysPress(), sw.bits) << sw.name;
        for (int mode = 0; mode < MODE_NUM; mode++) {
            SCOPED_TRACE(std::string(sw.name) + " in mode " + std::to_string(mode));
            // The mode is written directly and Pre is called on its own, so no change or factory
            // gets in the way of the quit flag.
            ctrl->m_CurrentMode = mode;
            app->_bQuit = 0;
            ctrl->Pre();
            // Mode 0 is the power-on mode, where even TEST and DIP 1 leave the flag at 0.
            EXPECT_EQ(app->_bQuit, sw.quits && mode != 0 ? 1 : 0);
        }
        // JVS goes off again, because the next row starts by checking that nothing is read without
        // it.
        bEnableJvs = 0;
    }
}

// At file scope because the getGameUI hook below is a lambda without captures.
MlTask* s_ui = nullptr;

TEST_F(ModeCtrlTest, AFailedIoCheckRequestsTheErrorModeWhichKillsTheLampAndDisplayManagers) {
    for (int mode = 0; mode < MODE_NUM; mode++) {
        ctrl->m_CurrentMode = mode;
        ctrl->m_ChangeRequest = 0;
        log.results["CheckIoValid"] = 0;
        // With no mode task the change needs no kill, so Pre may enter the error mode on the spot.
        // The task made that way is removed below before the next round.
        ctrl->m_pModeTask = nullptr;
        ctrl->Pre();
        if (ctrl->m_pModeTask) {  // the error mode entered at once, from no task
            ctrl->m_pModeTask->Kill();
            system.ExecCleanUp();
        }
        // Modes 0 and 11 do not run the check at all, so a failure cannot interrupt the power-on
        // mode or restart the error mode.
        const bool checked = mode != 0 && mode != 11;
        EXPECT_EQ(log.Count("CheckIoValid"), checked ? 1 : 0) << mode;
        if (checked) {
            EXPECT_EQ(ctrl->m_NextMode, MODE_IO_ERROR) << mode;
        }
        // The log is emptied and the controller set up again, so that each round counts its own
        // calls and starts without a pending request.
        log.calls.clear();
        ctrl->Init(kTestTbl, 0);
    }

    // The permanent managers survive ordinary changes and go with mode 11.
    log.results["CheckIoValid"] = 1;
    new_PanelMgr(ctrl);
    new_PedalLampMgr(ctrl);
    s_ui = new MlTask(ctrl);
    new ModeTask(s_ui, 99);
    g_ModeCtrlHooks.getGameUI = [] { return s_ui; };
    enter(1);
    enter(2);
    EXPECT_NE(g_pTPanelMgr, nullptr);
    EXPECT_NE(g_pTPedalLampMgr, nullptr);
    EXPECT_EQ(ModeTask::alive, 2);

    log.results["CheckIoValid"] = 0;
    // The check fails in this frame, and the mode task, both lamp managers and the interface go in
    // the same frame. The error mode's own task comes in the next one.
    frame();
    EXPECT_EQ(g_pTPanelMgr, nullptr);
    EXPECT_EQ(g_pTPedalLampMgr, nullptr);
    EXPECT_EQ(ModeTask::alive, 0) << "the mode task and the interface's family are gone";
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, MODE_IO_ERROR);
    // The check would still fail here. A further frame shows that the error mode does not request
    // itself again.
    frame();
    EXPECT_EQ(ctrl->m_CurrentMode, MODE_IO_ERROR) << "the error mode is not left and not re-entered";
    EXPECT_EQ(ctrl->m_ChangeRequest, 0);
}

TEST_F(ModeCtrlTest, EachChangeWalksTheInterfaceLayerRoundAFourPixelSquareAndPrintsItsLines) {
    IzPrintCapture printed;
    enter(1);
    // The positions are running sums of the moves (0, 4), (4, 0), (0, -4) and (-4, 0). The fourth
    // change is back at the origin and the fifth begins the round again.
    const float expected[5][2] = {{0, 4}, {4, 4}, {4, 0}, {0, 0}, {0, 4}};
    const int modes[5] = {2, 3, 4, 5, 7};
    // 3725 seconds is 1:02:05. 90061 is 25:01:01, which shows that the hours run on past 24 and do
    // not wrap.
    const IzTimerCount seconds[5] = {0, 59, 3725, 86399, 90061};
    const char* lines[5] = {"=== [2](0:00:00) ===", "=== [3](0:00:59) ===", "=== [4](1:02:05) ===",
                            "=== [5](23:59:59) ===", "=== [7](25:01:01) ==="};
    for (int i = 0; i < 5; i++) {
        SCOPED_TRACE(i);
        // The earlier output is dropped, so each search sees only the lines of its own change.
        IzPrintCapture::pieces().clear();
        s_now = IzTimerMicroToCount(seconds[i] * 1000000ull);
        ctrl->SetNextMode(modes[i]);
        frame();
        EXPECT_NEAR(s_uiX, expected[i][0], 1e-4);
        EXPECT_NEAR(s_uiY, expected[i][1], 1e-4);
        // The release of the data banks is reported in the first frame, when the old task is
        // killed.
        EXPECT_NE(printed.text().find("modecontrol: ReqFreeAllDataBank\n"), std::string::npos);
        EXPECT_EQ(printed.text().find("==="), std::string::npos) << "the mode line belongs to the second frame";
        frame();
        EXPECT_NE(printed.text().find(lines[i]), std::string::npos) << printed.text();
    }
    EXPECT_EQ(scoff, 5) << "entering the first mode from no task counts no change";
}

struct CompactionCase {
    // The pages freed by each successive call; once the list is used up, or if it is empty, a call
    // frees none.
    std::vector<int> counts;
    int stepMicro;  // system time per clock read
    int calls;
    const char* line;
};

class ModeCtrlCompactionTest : public ModeCtrlTest, public testing::WithParamInterface<CompactionCase> {};

TEST_P(ModeCtrlCompactionTest, CollectsWhileACallFreesMoreThan128PagesWithin133328Microseconds) {
    const CompactionCase& c = GetParam();
    // The script decides how much each call frees and the system clock's step how long it seems to
    // take, so both limits of the loop can be reached exactly.
    vhKswapScript(c.counts.data(), int(c.counts.size()));
    s_sysStep = IzTimerSystemMicroToCount(c.stepMicro);
    testing::internal::CaptureStderr();
    ctrl->ModeChangeInit();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(vhKswapCalls(), c.calls);
    EXPECT_NE(err.find(c.line), std::string::npos) << err;
}

// The line shows the pages freed in all and in KB, the last call's pages, the time and the calls.
// In the second case 300 + 200 + 129 + 128 is 757 pages, 3028 KB at 4 KB each; 128 is not above
// the limit, so the 999 is never asked for. In the third, 100000 us allows another call and 150000
// does not. In the last, two steps of 66664 give exactly 133328, which already stops the loop.
INSTANTIATE_TEST_SUITE_P(
    Budget, ModeCtrlCompactionTest,
    testing::Values(CompactionCase{{}, 0, 1, "AppGarbageCollectionOnce:[0(0KB)][0][0us][1]\n"},
                    CompactionCase{{300, 200, 129, 128, 999}, 0, 4, "AppGarbageCollectionOnce:[757(3028KB)][128][0us][4]\n"},
                    CompactionCase{{500, 500, 500, 500, 500}, 50000, 3,
                                   "AppGarbageCollectionOnce:[1500(6000KB)][500][150000us][3]\n"},
                    CompactionCase{{500, 500, 500}, 66664, 2,
                                   "AppGarbageCollectionOnce:[1000(4000KB)][500][133328us][2]\n"}));

// ---------------------------------------------------------------------------
// Tips.

class ModeCtrlTipsTest : public ModeCtrlTest {
protected:
    void SetUp() override {
        ModeCtrlTest::SetUp();
        // The keys are read as the controller runs its frames, so a mode is entered first, and one
        // that is not the game mode.
        enter(1);
    }
    // One press of a key ('T' trigger, 'S' sub-weapon button) by a player,
    // held for some frames, then released.
    void press(char key, int player = 0, int frames = 1) {
        CGunMgr::INPUT_SET& in = pGunMgr->live[player];
        (key == 'T' ? in.trigger : in.subWeaponButton) = 1;
        // The gun manager's own tasks do not run here, so the reading stays as set through all
        // these frames, like a held key.
        for (int i = 0; i < frames; i++) {
            frame();
        }
        in.trigger = in.subWeaponButton = 0;
        // One frame with both keys up lets the next press count as new. Without it two presses of
        // the same key in a row would be read as one long press.
        frame();
    }
    void keys(const char* text) {
        for (const char* k = text; *k; k++) {
            press(*k);
        }
    }
    std::string recorded() const {
        std::string s;
        // Unused entries are 0 and are skipped, so a buffer that is only partly filled gives just
        // the keys recorded.
        for (char c : g_TipBuf) {
            if (c) {
                s += c;
            }
        }
        return s;
    }
};

TEST_F(ModeCtrlTipsTest, AHeldTriggerIsOneKeyAndTheTriggerOutranksTheSubWeaponButton) {
    press('T', 0, 5);
    EXPECT_EQ(recorded(), "T");
    // The second player's button goes into the same buffer as the first player's trigger.
    press('S', 1, 3);
    EXPECT_EQ(recorded(), "TS");
    // Both keys go down in the same frame, each from a different player, and only the trigger is
    // recorded: one T, no S.
    pGunMgr->live[1].trigger = pGunMgr->live[0].subWeaponButton = 1;
    frame();
    pGunMgr->live[1].trigger = pGunMgr->live[0].subWeaponButton = 0;
    frame();
    EXPECT_EQ(recorded(), "TST");
    EXPECT_EQ(g_TipFlag, 0);
}

TEST_F(ModeCtrlTipsTest, TheSequenceCountsOnlyInTheLastSevenKeys) {
    // The sequence is TTTSTTT. This one differs in its last key alone.
    keys("TTTSTTS");
    EXPECT_EQ(g_TipFlag, 0);
    keys("SSSST");  // the buffer's older keys now hold the start of a sequence
    EXPECT_EQ(g_TipFlag, 0);
    keys("TTTTSTTT");  // the last seven are the sequence
    // The first T of the eight is surplus. A match compares only the newest seven keys, so what
    // came before them does not spoil it.
    EXPECT_EQ(g_TipFlag, 1);
    EXPECT_EQ(log.Count("SoundMgr_SePlay"), 1);
    const std::string before = recorded();
    keys("TS");
    EXPECT_EQ(recorded(), before) << "recording stops once the sequence is found";
    EXPECT_EQ(log.Count("SoundMgr_SePlay"), 1);

    // Clears the buffer and the found flag, after which the sequence can be entered again from
    // nothing.
    InitTips();
    EXPECT_EQ(recorded(), "");
    keys("TTTSTTT");
    EXPECT_EQ(g_TipFlag, 1);
}

TEST_F(ModeCtrlTipsTest, NothingIsRecordedInTheGameMode) {
    enter(MODE_GAME);
    // The full sequence, which sets the flag in another mode, leaves neither a key nor the flag
    // here.
    keys("TTTSTTT");
    EXPECT_EQ(recorded(), "");
    EXPECT_EQ(g_TipFlag, 0);
}

// ---------------------------------------------------------------------------
// Factories of the real table.

struct FactoryCase {
    int mode;
    const char* task;  // the hook that made the mode task
    bool attractLamps;
};

std::string s_made;
// A string literal cannot be a template argument, so the template takes the address of one of the
// named pointers below. Each name then gives a separate plain function that fits a hook.
template <const char* const* NAME>
MlTask* _screen(MlTask* parent) {
    s_made = *NAME;
    return new ModeTask(parent, 100);
}
// The ranking's hook also takes a mode number, which goes into the recorded name so that the test
// can check the value passed.
MlTask* _ranking(MlTask* parent, int mode) {
    s_made = "CRanking(" + std::to_string(mode) + ")";
    return new ModeTask(parent, 100);
}
const char* const kAdvertise = "CAdvertise";
const char* const kTitle = "CTitle";
const char* const kRating = "CRatingScreen";
const char* const kTutorial = "CTutorial";
const char* const kDemo = "CDemo";
const char* const kWarn = "CWarnDisp";
const char* const kLogo = "CLogoScreen";
const char* const kGame = "CGameMgr";

class ModeFactoryTest : public ModeCtrlTest, public testing::WithParamInterface<FactoryCase> {};

TEST_P(ModeFactoryTest, EachModeMakesItsScreenAndTheAttractScreensSetTheLamps) {
    const FactoryCase& c = GetParam();
    // The real table replaces the test one, while the screens it would make are replaced through
    // the hooks.
    ctrl->Init(MainModeInitFuncTbl, 0);
    g_ModeCtrlHooks.newAdvertise = _screen<&kAdvertise>;
    g_ModeCtrlHooks.newTitle = _screen<&kTitle>;
    g_ModeCtrlHooks.newRatingScreen = _screen<&kRating>;
    g_ModeCtrlHooks.newTutorial = _screen<&kTutorial>;
    g_ModeCtrlHooks.newDemo = _screen<&kDemo>;
    g_ModeCtrlHooks.newRanking = _ranking;
    g_ModeCtrlHooks.newWarnDisp = _screen<&kWarn>;
    g_ModeCtrlHooks.newLogoScreen = _screen<&kLogo>;
    g_ModeCtrlHooks.newGameMgr = _screen<&kGame>;
    // Calls whose names begin with "new " are carried out and not just recorded. Without that the
    // hooks above would not be reached and no task would be made.
    log.runPrefix = {"new "};
    // Both managers exist before the mode is entered, so the factory has somewhere to set the
    // lamps.
    new_PanelMgr(ctrl);
    new_PedalLampMgr(ctrl);
    s_made.clear();
    enter(c.mode);
    EXPECT_EQ(s_made, c.task);
    ASSERT_NE(ctrl->m_pModeTask, nullptr);
    EXPECT_EQ(ctrl->m_pModeTask->GetParent(), ctrl);
    // The attract screens put the panel in mode 20 and the pedal lamps in mode 5; the others leave
    // both at 0. Modes 3 and 4 make the same screen and both set the lamps.
    EXPECT_EQ(CPanelMgr::m_Mode, c.attractLamps ? 20 : 0);
    EXPECT_EQ(CPedalLampMgr::m_Mode, c.attractLamps ? 5 : 0);
}

INSTANTIATE_TEST_SUITE_P(Modes, ModeFactoryTest,
                         testing::Values(FactoryCase{1, "CAdvertise", false}, FactoryCase{2, "CTitle", true},
                                         FactoryCase{3, "CRatingScreen", true}, FactoryCase{4, "CRatingScreen", true},
                                         FactoryCase{5, "CTutorial", false}, FactoryCase{6, "CDemo", false},
                                         FactoryCase{7, "CRanking(0)", false}, FactoryCase{8, "CGameMgr", false},
                                         FactoryCase{9, "CWarnDisp", false}, FactoryCase{10, "CLogoScreen", true}));

TEST_F(ModeCtrlTest, TheTitleAsksForItsBanksAndSetsTheSignalOnceBothAreQueued) {
    ctrl->Init(MainModeInitFuncTbl, 0);
    JobMgr_Init();
    // The signal is raised beforehand, so that the 0 read later shows it was cleared by the
    // title's factory.
    g_pJobMgr->SetSignal(0, 1);
    log.calls.clear();
    // The job manager's calls have to run for real here, because the test looks into the queue
    // after them.
    log.runPrefix = {"CJobManager::"};
    // The factory is called directly and no frame follows, so its jobs stay in the queue to be
    // inspected.
    NewTITLE();
    EXPECT_EQ(log.Only({"new CTitle", "SoundMgr_ClearOnGame", "CJobManager::", "HySystemSetBackColorRGBA"}),
              (std::vector<std::string>{"new CTitle", "SoundMgr_ClearOnGame", "CJobManager::ReqEntryDataBank:206",
                                        "CJobManager::ReqEntryDataBank:308", "CJobManager::AddJob(signal)",
                                        "HySystemSetBackColorRGBA"}));
    EXPECT_EQ(g_pJobMgr->GetSignal(0), 0) << "cleared before the banks are requested";
    // Two bank requests and the signal job. The signal is at the tail, behind both banks, so
    // raising it tells that their requests have been dealt with.
    ASSERT_EQ(g_pJobMgr->GetTaken(), 3u);
    const JOB_ENTRY_QUE* last = g_pJobMgr->GetTail();
    EXPECT_EQ(last->category, JOB_CATEGORY_SIGNAL);
    EXPECT_EQ(last->key, 1 << 16) << "sets word 0 to 1";
}

}  // namespace
