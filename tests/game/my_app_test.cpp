// The application object's order of calls, checked through the recorder:
// the start-up, one frame with its server rounds and periodic services, the
// end of a frame with and without the JVS exchange, the shut-down, and the
// quit signals ending the loop after the current frame.
#include <gtest/gtest.h>

#include <signal.h>

#include <string>
#include <vector>

#include "game/app/app_clock.h"
#include "game/app/app_server.h"
#include "game/app/job_que.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/app/stop_signals.h"
#include "game/io/jvs_mgr.h"
#include "tests/game/app_call_log.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"

namespace {

using apptest::Append;
using apptest::Repeat;

IzTimerCount s_now = 0;
IzTimerCount _clock() { return s_now; }

const std::vector<std::string> kServers = {"HyTextureSystemServerExecute", "IzFileServerExecute",
                                           "IzKdxSystemExecute", "ArServerExecute"};
const std::vector<std::string> kServices = {"CJvsMgr::ExecServer", "ConfigMgr_ExecServer", "CreditMgr_ExecServer",
                                            "CSoundMgr::ExecServer"};

std::vector<std::string> _startUp() {
    std::vector<std::string> s = {"RavurApplication::Initialize",
                                  // InitVizuza
                                  "IzHeapSetGlobal", "IzThreadServerInitialize", "ArSystemInitBegin",
                                  "IzKdxSystemInit", "ArSystemInitEnd", "AcvMgrInit", "EnvMgrInit", "CamMgrInit",
                                  "BindInterfaceLayer",
                                  // NNInit and the timers
                                  "nnConfigureSystemGL", "IzTimerInitialize", "IzTimerClear",
                                  // AppInit
                                  "nnSetScreenFocusScale", "IzFileServerAssign:fsys+", "IzFileServerAssign:data+",
                                  "IzFileServerAssign:afs+", "IzFileServerAssign:shader+", "IzFileServerAssign:bgm+",
                                  "PadInit", "AfsMgr_Init", "JobMgr_Init", "DataMgr_Init", "CPauseMgr::Init",
                                  "NNInitStandardShader", "SoundMgr_Init", "MlSfdSystemSetup", "FrameRateMgr_Init",
                                  // TaskInit and NewMainMode
                                  "new MlTaskSystem", "new CModeCtrl", "new_CreditMgr", "new_GunMgr", "new_GameUI",
                                  "new_GameInput", "new_AcrPlayMgr", "new_SfdMgr", "new_PanelMgr",
                                  "new_PedalLampMgr", "CModeCtrl::SetEnv", "HySystemSetBackColor",
                                  "ClearGunDemoFlag", "ModeFactory:0", "InitPowerOnTimer",
                                  // the signals
                                  "AppStopSignalsTake(SIGINT)", "AppStopSignalsTake(SIGTERM)", "signal(SIGHUP)"};
    return s;
}

std::vector<std::string> _shutDown() {
    return {"CModeCtrl::Kill", "delete MlTaskSystem", "CJobManager::ReqFreeAllDataBank", "CJobManager::Flush",
            "CJobManager::Flush", "HyNnReleaseStandardShaderSource", "ReleaseStdShaderSpk", "HyNnShaderRelease",
            "HyNnSetBuildShaderSynchMode", "SfdMgr_DeleteYuvProgram", "DataMgr_Finish", "JobMgr_Finish",
            "MlSfdSystemFinish", "SoundMgr_Finish", "FrameRateMgr_Finish", "AfsMgr_Finish", "IzPadServerUnassignKey",
            "IzFileServerUnassign:fsys+", "IzFileServerUnassign:data+", "IzFileServerUnassign:afs+",
            "IzFileServerUnassign:shader+", "IzFileServerUnassign:bgm+", "PadExit",
            // ExitVizuza
            "CamMgrExit", "EnvMgrExit", "AcvMgrExit", "IzKdxSystemFinish", "ArSystemFinish", "IzThreadServerClose",
            "HyNnObjectFinish", "RavurApplication::Finalize"};
}

// One frame's work before the server rounds.
std::vector<std::string> _appMain(bool tasks) {
    std::vector<std::string> s = {"glClear", "PadUpdate", "CPauseMgr::Main"};
    Append(&s, Repeat("CEnvMgr::SetSpkCamera", 25));
    if (tasks) {
        Append(&s, {"MlTaskSystem::ExecPre", "MlTaskSystem::ExecMain", "MlTaskSystem::ExecDraw"});
    }
    Append(&s, {"MlSfdSystemServer", "CEnvMgr::RenderEnv"});
    if (tasks) {
        Append(&s, {"MlTaskSystem::ExecPost", "MlTaskSystem::ExecCleanUp"});
    }
    Append(&s, {"glViewport", "HyNnObjectSetDrawType", "CJobManager::DoAJob", "HyNnExecBuild1Shader"});
    return s;
}

// An application object without a window; the recorder holds back every
// outside call but the task tree, the job manager and the signals.
class MyAppTest : public testing::Test {
protected:
    void SetUp() override {
        char title[] = "test";
        app = new MyApp(title, 640, 480, 640, 480, 60, 0, nullptr);
        myapp = app;
        app->_bKeyboard = app->_bMouse = app->_bPad = app->_bFileServer = 0;
        log.run = {"new MlTaskSystem", "JobMgr_Init", "delete MlTaskSystem", "JobMgr_Finish", "AppStopSignalsTake(SIGINT)",
                   "AppStopSignalsTake(SIGTERM)", "signal(SIGHUP)"};
        IzTimerInitialize(nullptr);
        s_now = 0;
        ExecServerPrevTimer = 0;
        ExtraServerExecTimes = 0;
        AppClockSetSource(_clock, nullptr);
        bHaveJvs = 1;
        bEnableJvs = 0;
    }
    void TearDown() override {
        AppCallSetRecorder(nullptr);
        if (g_TaskSystem) {
            TaskExit();
        }
        JobMgr_Finish();
        for (int slot = 0; slot < APP_SERVICE_NUM; slot++) {
            AppSetPeriodicService(slot, nullptr);
        }
        delete app;
        myapp = nullptr;
        AppClockSetSource(nullptr, nullptr);
        ExtraServerExecTimes = 0;
        bHaveJvs = 0;
        bEnableJvs = 0;
        AppStopSignalsTake(SIGINT, nullptr);
        AppStopSignalsTake(SIGTERM, nullptr);
        signal(SIGHUP, SIG_DFL);
    }
    void initialize() {
        ASSERT_TRUE(app->Initialize());
        log.calls.clear();
    }

    MyApp* app = nullptr;
    apptest::CallLog log;
};

TEST_F(MyAppTest, InitializeRunsTheStartUpInOrder) {
    IzPrintCapture printed;
    EXPECT_TRUE(app->Initialize());
    EXPECT_NE(printed.text().find("MyApp::Initialize()\n"), std::string::npos);
    EXPECT_NE(printed.text().find("InitDeviceObjects\n"), std::string::npos);
    EXPECT_EQ(log.calls, _startUp());
    ASSERT_NE(g_TaskSystem, nullptr);
    ASSERT_NE(ModeCtrl, nullptr);
    EXPECT_EQ(ModeCtrl->GetSystem(), g_TaskSystem);
    EXPECT_EQ(ModeCtrl->m_pModeTbl, MainModeInitFuncTbl);
    EXPECT_EQ(ModeCtrl->m_CurrentMode, 0);
}

TEST_F(MyAppTest, WithoutATaskTreeInitializeStillAnswersOneAndSkipsThePowerOnTimer) {
    log.run.erase("new MlTaskSystem");
    EXPECT_TRUE(app->Initialize());
    std::vector<std::string> expected = _startUp();
    const auto tree = std::find(expected.begin(), expected.end(), "new MlTaskSystem");
    const auto timer = std::find(expected.begin(), expected.end(), "InitPowerOnTimer");
    expected.erase(tree + 1, timer + 1);
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(g_TaskSystem, nullptr);
    EXPECT_EQ(ModeCtrl, nullptr);

    // Frames then skip the task phases.
    log.calls.clear();
    app->Process();
    std::vector<std::string> frame = _appMain(false);
    Append(&frame, kServers);
    frame.push_back("RavurApplication::Process");
    EXPECT_EQ(log.calls, frame);
}

TEST_F(MyAppTest, FinalizeShutsDownInReverseOrder) {
    initialize();
    IzPrintCapture printed;
    EXPECT_TRUE(app->Finalize());
    EXPECT_NE(printed.text().find("MyApp::Finalize()\n"), std::string::npos);
    EXPECT_EQ(log.calls, _shutDown());
    EXPECT_EQ(g_TaskSystem, nullptr);
    EXPECT_EQ(ModeCtrl, nullptr);
    EXPECT_EQ(g_pJobMgr, nullptr);
}

// Server rounds and periodic services of one frame by the extra rounds the
// stage script asks and the time that passes.
struct FrameCase {
    int extra;
    int frameMicro;    // wall time before the frame
    int roundMicro;    // wall time each server round takes
    int serviceRuns;   // rounds in which the periodic services run
};

class MyAppFrameTest : public MyAppTest, public testing::WithParamInterface<FrameCase> {};

TEST_P(MyAppFrameTest, ServersRunEveryRoundAndServicesAtMostOncePer8000Microseconds) {
    const FrameCase& c = GetParam();
    initialize();
    ExtraServerExecTimes = c.extra;
    s_now = IzTimerMicroToCount(c.frameMicro);
    log.onCall = [&](const std::string& name) {
        if (name == "ArServerExecute") {
            s_now += IzTimerMicroToCount(c.roundMicro);
        }
    };
    EXPECT_TRUE(app->Process());

    std::vector<std::string> expected = _appMain(true);
    int servicesLeft = c.serviceRuns;
    for (int round = 0; round <= (c.extra > 0 ? c.extra : 0); round++) {
        Append(&expected, kServers);
        // The check follows each round: in the first once the frame's time
        // is over 8000 us, in a later one only when the rounds took that long.
        if (servicesLeft > 0 && (round == 0 || c.roundMicro > 8000)) {
            Append(&expected, kServices);
            servicesLeft--;
        }
    }
    expected.push_back("RavurApplication::Process");
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(log.Count("CJvsMgr::ExecServer"), c.serviceRuns);
}

INSTANTIATE_TEST_SUITE_P(Rounds, MyAppFrameTest,
                         testing::Values(FrameCase{0, 16667, 0, 1},   // one round, services once
                                         FrameCase{3, 16667, 0, 1},   // four rounds, services still once
                                         FrameCase{0, 30000, 0, 1},   // a 30 ms frame: once, not three times
                                         FrameCase{-2, 16667, 0, 1},  // a negative count adds no rounds
                                         FrameCase{3, 5000, 0, 0},    // under 8000 us: none
                                         FrameCase{2, 9000, 9000, 3}  // slow rounds: once per round at most
                                         ));

struct EndFrameCase {
    int have, enable;
    bool exchange;
};

class MyAppEndFrameTest : public MyAppTest, public testing::WithParamInterface<EndFrameCase> {};

TEST_P(MyAppEndFrameTest, TheJvsExchangeRunsOnlyWhileBothFlagsAreSet) {
    const EndFrameCase& c = GetParam();
    bHaveJvs = c.have;
    bEnableJvs = c.enable;
    EXPECT_TRUE(app->EndFrame());
    std::vector<std::string> expected = {"VadevApplication::EndFrame"};
    if (c.exchange) {
        Append(&expected, {"CJvsMgr::JvspReqGeneralOutput1", "IzArcadeServerExecute"});
    }
    Append(&expected, {"HySystemEndFrame", "glXSwapBuffers", "CFrameRateMgr::Exec"});
    if (c.exchange) {
        expected.push_back("IzArcadeServerIdleExecute");
    }
    EXPECT_EQ(log.calls, expected);
}

INSTANTIATE_TEST_SUITE_P(Flags, MyAppEndFrameTest,
                         testing::Values(EndFrameCase{1, 0, false}, EndFrameCase{0, 1, false},
                                         EndFrameCase{0, 0, false}, EndFrameCase{1, 1, true}));

// SIGHUP is ignored; SIGINT and SIGTERM end the loop after the frame in
// which they arrive, and the full shut-down follows.
class MyAppSignalTest : public MyAppTest, public testing::WithParamInterface<int> {};

// Delivers a signal as the game takes it: SIGHUP through the disposition
// start-up installed (ignored), SIGINT and SIGTERM through the function the
// stop signals' thread calls (stop_signals.h). No handler may be installed
// for those two: under the emulator a thread returning from one goes on as
// another thread.
void deliver(int sig) {
    struct sigaction sa = {};
    ASSERT_EQ(sigaction(sig, nullptr, &sa), 0);
    if (sig == SIGHUP) {
        ASSERT_EQ(sa.sa_handler, SIG_IGN);
        return;
    }
    ASSERT_EQ(sa.sa_handler, SIG_DFL) << "start-up installed a handler for signal " << sig;
    void (*const taken)(int) = AppStopSignalsTaken(sig);
    ASSERT_NE(taken, nullptr) << "start-up did not take signal " << sig;
    taken(sig);
}

TEST_P(MyAppSignalTest, ASignalEndsTheLoopAfterTheCurrentFrameWithTheFullShutDown) {
    const int quitSignal = GetParam();
    int frames = 0;
    log.onCall = [&](const std::string& name) {
        if (name != "glClear") {
            return;
        }
        frames++;
        if (frames == 2) {
            struct sigaction hup = {};
            ASSERT_EQ(sigaction(SIGHUP, nullptr, &hup), 0);
            EXPECT_EQ(hup.sa_handler, SIG_IGN) << "SIGHUP is ignored";
            deliver(SIGHUP);
            EXPECT_EQ(app->_bQuit, 0) << "SIGHUP does not end the program";
        }
        if (frames == 3) {
            deliver(quitSignal);
            EXPECT_EQ(app->_bQuit, 1);
        }
    };
    IzPrintCapture printed;
    EXPECT_EQ(app->Run(), 0);
    EXPECT_EQ(frames, 3) << "the frame in which the signal came is completed, and no other";
    EXPECT_EQ(log.Count("glXSwapBuffers"), 3);
    // The third frame ends before the shut-down begins.
    const auto lastSwap = std::find(log.calls.rbegin(), log.calls.rend(), "CFrameRateMgr::Exec");
    const std::vector<std::string> tail(lastSwap.base(), log.calls.end());
    EXPECT_EQ(tail, _shutDown());
}

INSTANTIATE_TEST_SUITE_P(Quit, MyAppSignalTest, testing::Values(SIGINT, SIGTERM));

}  // namespace
