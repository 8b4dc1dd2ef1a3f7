// The power-on mode driven frame by frame over the simulated cabinet: the
// countdown, the wait for the JVS manager, the initial shader build with its
// progress, the resident banks, the power-on text in every frame, and the
// hand-over to the region's first mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "cabinet/platform/am_jvs.h"
#include "game/app/app_clock.h"
#include "game/app/config_mgr.h"
#include "game/app/data_bank_table.h"
#include "game/app/jvs_flags.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/io/jvs_mgr.h"
#include "game/io/jvs_mode.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/platform_fixture.h"
#include "tests/common/test_env.h"
#include "tests/game/app_call_log.h"
#include "tests/system/iz_print_capture.h"
#include "toolkit/task/ml_task.h"
#include "varenholt/jvs/vh_jvs.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

void _noSleep(uint32_t) {}

IzTimerCount s_now = 0;
IzTimerCount _clock() { return s_now; }

enum { SHADER_STEPS = 4, JVS_WAIT_FRAMES = 3 };

// What one frame left behind.
struct Frame {
    int step;                        // the power-on task's step after the frame
    std::vector<std::string> lines;  // the power-on text printed
    bool sent, received;             // JVS packets went out / answers were taken
    std::vector<std::string> calls;
};

class PowerOnTest : public testenv::PlatformTest, public testing::WithParamInterface<int> {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        amJvsSetSleep(_noSleep);
        amCreditDebugLevel = 0;
        vhSysSetRoot(root.path().c_str());
        IzTimerInitialize(nullptr);
        AppClockSetSource(_clock, nullptr);
        s_now = 0;

        // main's part: the board, the JVS manager's power-on start, the settings.
        chain = std::make_unique<VhJvsChain>(1);
        chain->Install();
        bHaveJvs = 1;
        bEnableJvs = 0;
        JvsMgr_Init();
        ASSERT_EQ(JvsMgr_PowOnInit(), 2);
        ConfigMgr_Init(640, 480);
        char title[] = "test";
        app = new MyApp(title, 640, 480, 640, 480, 60, 0, nullptr);
        myapp = app;

        log.runPrefix = {"MlTaskSystem::", "new_PanelMgr", "new_PedalLampMgr", "ModeFactory:", "JvsMgr_CheckStart",
                         "IzArcadeServerExecute", "IzArcadeServerIdleExecute", "CJvsMgr::",
                         "AppGarbageCollectionOnce", "touch "};
        log.results["CheckIoValid"] = 1;
        log.resultOf = [this](const std::string& name) -> int {
            if (name == "InitialShaderBuildGetStatus") {
                return shaderSteps >= SHADER_STEPS;
            }
            if (name == "InitialShaderBuildGetStatus.permille") {
                return shaderSteps * 1000 / SHADER_STEPS;
            }
            auto it = log.results.find(name);
            return it == log.results.end() ? 0 : it->second;
        };
        log.onCall = [this](const std::string& name) {
            if (name == "InitialShaderBuildExecServer") {
                shaderSteps++;
            }
        };
        g_TaskSystem = new MlTaskSystem();
        NewMainMode(g_TaskSystem);
    }
    void TearDown() override {
        AppCallSetRecorder(nullptr);
        TaskExit();
        delete app;
        myapp = nullptr;
        delete pConfigMgr;
        pConfigMgr = nullptr;
        IzArcadeServerFinish();
        delete pJvsMgr;
        pJvsMgr = nullptr;
        bHaveJvs = 0;
        bEnableJvs = 0;
        chain.reset();
        amJvsSetSleep(nullptr);
        AppClockSetSource(nullptr, nullptr);
        vhSysSetRoot(nullptr);
        PlatformTest::TearDown();
    }

    Frame frame() {
        log.calls.clear();
        s_now += IzTimerMicroToCount(16667);
        app->Process();
        app->EndFrame();
        Frame f;
        CJvsCon* task = dynamic_cast<CJvsCon*>(ModeCtrl->m_pModeTask);
        f.step = task ? task->m_Step : -99;
        for (const std::string& c : log.calls) {
            if (c.compare(0, 8, "KfPrint:") == 0) {
                f.lines.push_back(c.substr(8));
            }
        }
        f.sent = log.Count("IzArcadeServerExecute") > 0;
        f.received = log.Count("IzArcadeServerIdleExecute") > 0;
        f.calls = log.calls;
        return f;
    }

    testenv::TempDir root;
    std::unique_ptr<VhJvsChain> chain;
    MyApp* app = nullptr;
    apptest::CallLog log;
    int shaderSteps = 0;
};

std::vector<std::string> _text(int progress) {
    return {"SYSTEM INITIALIZING...", "PROGRESS..." + std::to_string(progress) + "/100"};
}

TEST_P(PowerOnTest, StepsFrameByFrameThenHandsOverToTheRegionsFirstMode) {
    const int region = GetParam();
    const int firstMode = region == 0 ? MODE_WARNING : MODE_LOGO;
    ASSERT_NE(ModeCtrl, nullptr);
    ASSERT_NE(dynamic_cast<CJvsCon*>(ModeCtrl->m_pModeTask), nullptr) << "mode 0's task is made at start-up";

    // Frame 1: the layout is set and the countdown starts; the arcade
    // server's initialisation is held back a few frames so that the JVS
    // manager is not ready yet.
    Frame f = frame();
    EXPECT_EQ(f.step, 1);
    EXPECT_EQ(f.lines, _text(0));
    const int32_t layout[5] = {1, 80, 30, 8, 16};  // 4:3 takes 30 rows
    for (int i = 0; i < 5; i++) {
        EXPECT_EQ(AppPowerOnInitExecParam[i], layout[i]) << "word " << i;
    }
    EXPECT_EQ(log.Count("IzArcadeServerInitialize"), 1);

    // Frames 2 to 4: the countdown is over; step 2 waits for the JVS manager
    // and nothing goes out to the I/O board meanwhile.
    for (int i = 0; i < JVS_WAIT_FRAMES; i++) {
        f = frame();
        EXPECT_EQ(f.step, 2);
        EXPECT_EQ(f.lines, _text(0));
        EXPECT_FALSE(f.sent);
        EXPECT_FALSE(f.received);
        EXPECT_EQ(bEnableJvs, 0);
    }
    IzArcadeServerInitialize();
    IzArcadeServerGetSharedContext()->sysStatic.region = uint8_t(region);

    // The JVS manager is ready: the settings start and the voice archive
    // loads in the same frame, then the shader build runs a step per frame.
    for (int i = 0; i < SHADER_STEPS; i++) {
        f = frame();
        EXPECT_EQ(f.step, 3);
        EXPECT_EQ(f.lines, _text(i * 100 / SHADER_STEPS)) << "the progress counts up";
        EXPECT_EQ(bEnableJvs, 1);
        EXPECT_TRUE(f.sent && f.received) << "the JVS exchange runs once enabled";
        EXPECT_EQ(log.Count("CConfigMgr::DeviceStart"), i == 0 ? 1 : 0);
        EXPECT_EQ(log.Count("SoundMgr_LoadVoiceAfs"), i == 0 ? 1 : 0);
    }

    // The build is ready: the glare and post-effect managers, the resident
    // banks group by group in bank order, the flush, and the text once more.
    f = frame();
    EXPECT_EQ(f.step, -1);
    EXPECT_EQ(f.lines, _text(0));
    std::vector<std::string> expected = {"new_GlareMgr", "new_PEffectMgr", "HyNnSetTexMapDefaultTriLinear"};
    for (int group = 0; group <= 2; group++) {
        for (int bank = 0; bank < DATA_BANK_NUM; bank++) {
            if (DataBankTypeTable[bank].group == group) {
                expected.push_back("CJobManager::ReqEntryDataBank:" + std::to_string(bank));
            }
        }
    }
    expected.push_back("CJobManager::Flush");
    EXPECT_GT(expected.size(), 5u) << "the table has resident banks";
    EXPECT_EQ(log.Only({"new_Glare", "new_PEffect", "HyNnSetTexMap", "CJobManager::ReqEntry", "CJobManager::Flush"}), expected);
    EXPECT_EQ(ModeCtrl->m_ChangeRequest, 1);
    EXPECT_EQ(ModeCtrl->m_NextMode, firstMode);

    // The change takes the next two frames; the power-on task is not stepped again.
    IzPrintCapture printed;
    f = frame();
    EXPECT_TRUE(f.lines.empty());
    EXPECT_EQ(ModeCtrl->m_pModeTask, nullptr);
    EXPECT_EQ(ModeCtrl->m_CurrentMode, MODE_POWER_ON);
    frame();
    EXPECT_EQ(ModeCtrl->m_CurrentMode, firstMode);
    EXPECT_NE(printed.text().find("=== [" + std::to_string(firstMode) + "](0:00:00) ==="), std::string::npos);
    EXPECT_EQ(std::filesystem::exists(root.file("var/tmp/warning")), firstMode == MODE_WARNING)
        << "the warning mode leaves its marker below the simulated root";
}

INSTANTIATE_TEST_SUITE_P(Regions, PowerOnTest, testing::Values(0, 1, 2));

}  // namespace
