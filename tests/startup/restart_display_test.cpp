// The game started twice in one process, as a cabinet program that goes back
// to its start would start it: each run opens its window, grabs the pointer
// and runs the boot's screens, and on its way out gives back the grab, the
// window, its GL context and the globals it set, so that the second start
// finds the process and the X server as the first one found them. Between
// the starts the boot program's part is played: it takes the marker that
// each shut-down leaves (a marker left opens the operator test mode).
#include <gtest/gtest.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "game/app/app_call.h"
#include "game/app/config_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/io/jvs_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_pbuffer.h"
#include "graphics/varn/hy_system_varn.h"
#include "spangle/kernel/hy_spk_base.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "system/varn/iz_application_varn.h"
#include "tests/common/link_tables.h"
#include "tests/common/test_env.h"
#include "tests/common/x_observer.h"
#include "tests/play/play_harness.h"
#include "varenholt/bootmark/vh_bootmark.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

// Runs the boot up to the logo screen that follows the warning, recording
// the screens, then ends the run.
class BootScreens : public AppCallRecorder {
public:
    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
        }
        if (std::strcmp(name, "CFrameRateMgr::Exec") == 0) {
            playrun::idlewait::SkipIdleWaitOutsideMovies();
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            frames++;
            const int mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
            if (mode >= 0 && (modes.empty() || modes.back() != mode)) {
                modes.push_back(mode);
            }
            if ((mode == MODE_LOGO || frames >= kLimit) && myapp) {
                myapp->_bQuit = 1;
            }
        }
        return true;
    }

    static constexpr int kLimit = 3000;
    int frames = 0;
    std::vector<int> modes;
};

// What a run leaves in the process: the globals that the start-up sets
// (each application, system and manager it makes, and the handles the
// graphics and effect systems share) with a value other than null.
std::vector<std::string> GlobalsLeftSet() {
    const struct {
        const char* name;
        const void* value;
    } globals[] = {
        {"myapp", myapp},
        {"g_pApp", g_pApp},
        {"g_TaskSystem", g_TaskSystem},
        {"ModeCtrl", ModeCtrl},
        {"pGameMgr", pGameMgr},
        {"pJvsMgr", pJvsMgr},
        {"pConfigMgr", pConfigMgr},
        {"pFrameRateMgr", pFrameRateMgr},
        {"pSfdMgr", pSfdMgr},
        {"g_pEnvPBuffer", g_pEnvPBuffer},
        {"the graphics system's display", HySystemGetDisplayHandle()},
        {"the graphics system's context", HySystemGetWindowContext()},
        {"the pixel buffers' display", HyPBuffer::m_pDisplay},
        {"the pixel buffers' window context", HyPBuffer::m_pOldContext},
        {"the effect objects' heap", SpkBase::_pHeap},
        {"the effect system's global heap", _spkHeapGetGlobal()},
        {"the current GL context", glXGetCurrentContext()},
    };
    std::vector<std::string> set;
    for (const auto& g : globals) {
        if (g.value != nullptr) {
            set.push_back(g.name);
        }
    }
    return set;
}

class GameRestart : public ::testing::Test {
protected:
    void SetUp() override {
        observer_ = XOpenDisplay(nullptr);
        ASSERT_NE(observer_, nullptr);
    }
    void TearDown() override {
        if (observer_) {
            XCloseDisplay(observer_);
        }
    }
    Display* observer_ = nullptr;
};

TEST_F(GameRestart, ASecondStartInTheProcessRunsAsTheFirstAndEachGivesBackWhatItTook) {
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    const std::vector<Window> windowsBefore = testenv::RootChildren(observer_);
    ASSERT_EQ(testenv::TryGrabPointer(observer_), GrabSuccess);
    ASSERT_EQ(GlobalsLeftSet(), std::vector<std::string>{});
    std::vector<int> firstModes;
    for (int start = 1; start <= 2; start++) {
        SCOPED_TRACE("start " + std::to_string(start));
        VhJvsChain board(1);
        BootScreens run;
        playrun::idlewait::Install();
        const int result = playrun::RunGame(root.path(), board, run);
        playrun::idlewait::Remove();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(playrun::GameLog().find("Can't grab"), std::string::npos) << playrun::GameLog();
        EXPECT_LT(run.frames, BootScreens::kLimit);
        EXPECT_EQ(run.modes, (std::vector<int>{MODE_POWER_ON, MODE_WARNING, MODE_LOGO}));
        if (start == 1) {
            firstModes = run.modes;
        } else {
            EXPECT_EQ(run.modes, firstModes);
        }
        // What the run took is given back.
        EXPECT_EQ(testenv::RootChildren(observer_), windowsBefore) << "the game's window is gone";
        EXPECT_EQ(testenv::TryGrabPointer(observer_), GrabSuccess);
        EXPECT_EQ(GlobalsLeftSet(), std::vector<std::string>{});
        EXPECT_EQ(linktables::MissingEntries(), std::vector<std::string>{});
        // The whole shut-down ran: its last step leaves the marker.
        setenv("VARENHOLT_STATE_DIR", (root.path() + "/state").c_str(), 1);
        EXPECT_EQ(vhBootMarkerTake(BOOT_MARKER_TEST), 1);
        unsetenv("VARENHOLT_STATE_DIR");
    }
}

}  // namespace
