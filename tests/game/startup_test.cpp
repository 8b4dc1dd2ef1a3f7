// The program's start-up and shut-down: the screen rows, the graphics
// configuration words, the OpenGL entry-point loader and main's order of
// calls, with the marker for the boot program left whatever the loop's result
// and the state folder held for the whole run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/jvs_flags.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/app/tarqgl.h"
#include "game/io/jvs_mgr.h"
#include "graphics/varn/hy_system_varn.h"
#include "system/varn/iz_arcade_server.h"
#include "tests/common/folder_lock.h"
#include "tests/common/folder_snapshot.h"
#include "tests/common/test_env.h"
#include "tests/game/app_call_log.h"
#include "varenholt/state/vh_state.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

class ScreenRowTest : public testing::Test {
protected:
    void SetUp() override {
        eCurrentResolution = SCREEN_RESOLUTION_DEFAULT;
        GameScreenWidth = 850;
    }
    // The row and the width are globals, so the same defaults are set again for whichever test
    // comes next.
    void TearDown() override { SetUp(); }
};

TEST_F(ScreenRowTest, MonitorSettingSelectsItsRowAndEveryRowIs640x480) {
    // The setting sits in the top three bits of the byte. Setting 3 gives 3 << 5 | 0x1F = 0x7F and
    // must select row 13; the rows do not rise with the setting.
    const int rows[MONITOR_SETTING_NUM] = {1, 4, 10, 13, 6, 8, 17, 20};
    for (int setting = 0; setting < MONITOR_SETTING_NUM; setting++) {
        SCOPED_TRACE(setting);
        // Both globals are reset on each turn, so the values read below come from this setting and
        // not from the one before.
        eCurrentResolution = SCREEN_RESOLUTION_DEFAULT;
        GameScreenWidth = 850;
        // The low five bits of the DIP byte are other switches.
        EXPECT_EQ(SelectScreenRowFromDipsw(uint8_t(setting << 5 | 0x1F)), rows[setting]);
        EXPECT_EQ(eCurrentResolution, rows[setting]);
        const SCREEN_SIZE& row = GetCurrentScreenSize();
        EXPECT_EQ(row.windowWidth, 640u);
        EXPECT_EQ(row.windowHeight, 480u);
        EXPECT_EQ(row.displayWidth, 640u);
        EXPECT_EQ(row.displayHeight, 480u);
        EXPECT_EQ(SetInitialResolution(0, nullptr), 0);
        unsigned w = 0, h = 0;
        // The height is returned as well as written through the pointer, so both ways are checked.
        EXPECT_EQ(GetRenderResolution(&w, &h), 480u);
        EXPECT_EQ(w, 640u);
        EXPECT_EQ(h, 480u);
    }
    // This covers the whole table, including the rows that no monitor setting selects.
    for (const SCREEN_SIZE& row : screenSizeTbl) {
        EXPECT_EQ(row.gameWidth, 640u);
        EXPECT_EQ(row.gameHeight, 480u);
    }
}

TEST_F(ScreenRowTest, GameWidthOnlyEverLowersAndHeightKeepsTheRowsRatio) {
    EXPECT_EQ(GameScreenWidth, 850u) << "before start-up";
    GameScreenWidth = 320;
    SetInitialResolution(0, nullptr);
    EXPECT_EQ(GameScreenWidth, 320u) << "a narrower width stays";
    unsigned w = 0, h = 0;
    // The height follows from the row's ratio: 320 * 480 / 640 = 240.
    EXPECT_EQ(GetRenderResolution(&w, &h), 240u);
    EXPECT_EQ(w, 320u);
    GameScreenWidth = 850;
    SetInitialResolution(0, nullptr);
    // The row's 640 is below 850, so this time the width is lowered.
    EXPECT_EQ(GameScreenWidth, 640u);
}

TEST(SetHySystemConfigure, FillsTheTwentyFourWordsAndClearsTheRest) {
    HySystemConfigure config;
    // Filled with a nonzero pattern, so a word expected to be 0 passes only if the function really
    // wrote it.
    std::memset(&config, 0xA5, sizeof(config));
    EXPECT_EQ(SetHySystemConfigure(&config, 640, 480), 1);
    uint32_t words[24];
    std::memcpy(words, &config, sizeof(words));
    // Word 0 holds a float, so it is copied into one and compared as such; the loop below starts
    // at word 1.
    float fps;
    std::memcpy(&fps, &words[0], 4);
    EXPECT_FLOAT_EQ(fps, 59.94f);
    // The first entry merely repeats what was read and keeps the indices aligned. Words 2 to 5
    // carry the given size twice.
    const uint32_t expected[24] = {words[0], 1, 640, 480, 640, 480, 0, 0, 0, 0, 0,      1,
                                   0,        4, 0,   0,   0,   4096, 0x140000, 0, 0, 2048, 512, 0x1C000};
    for (int i = 1; i < 24; i++) {
        EXPECT_EQ(words[i], expected[i]) << "word " << i;
    }
}

// ---------------------------------------------------------------------------

int s_lookups = 0;
// Plays a driver that knows every name but one. The pointer it returns is no function, so the
// loaded entry points may be compared with null but must not be called.
__GLXextFuncPtr _driverWithout(const GLubyte* name, const char* missing) {
    s_lookups++;
    if (std::strcmp(reinterpret_cast<const char*>(name), missing) == 0) {
        return nullptr;
    }
    return reinterpret_cast<__GLXextFuncPtr>(&s_lookups);
}
// The loader passes only a name to its lookup function, so each missing name needs a wrapper of
// its own.
__GLXextFuncPtr _noSwapInterval(const GLubyte* name) { return _driverWithout(name, "glXSwapIntervalSGI"); }
__GLXextFuncPtr _noCreateProgram(const GLubyte* name) { return _driverWithout(name, "glCreateProgram"); }

TEST(Tarqgl, LoadsEveryNameOnceInItsOrderAndLeavesAMissingOneNull) {
    ASSERT_EQ(TARQGL_PROC_NUM, 1100);
    EXPECT_STREQ(tarqglProcTbl[0].name, "glBlendColor");
    EXPECT_STREQ(tarqglProcTbl[TARQGL_PROC_NUM - 1].name, "glXSwapIntervalSGI");
    // The ARB group runs from glActiveTextureARB to glClampColorARB.
    int arbFirst = -1, arbLast = -1;
    // The first index keeps its first match and the second its latest one, so together they span
    // the group.
    for (int i = 0; i < TARQGL_PROC_NUM; i++) {
        arbFirst = arbFirst < 0 && std::strcmp(tarqglProcTbl[i].name, "glActiveTextureARB") == 0 ? i : arbFirst;
        arbLast = std::strcmp(tarqglProcTbl[i].name, "glClampColorARB") == 0 ? i : arbLast;
    }
    // The sum is 241, the number of names ahead of the group. The group ends at index 444 and so
    // holds 204 names.
    EXPECT_EQ(arbFirst, 38 + 46 + 45 + 19 + 93);
    EXPECT_EQ(arbLast, arbFirst + 203);

    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    s_lookups = 0;
    tarqglSetLookup(_noSwapInterval);
    // The result is the last entry point loaded, so it is null only because the missing name is
    // the last in the table.
    EXPECT_EQ(tarqglInitProcAddress(), nullptr) << "the last entry point is missing";
    EXPECT_EQ(s_lookups, TARQGL_PROC_NUM);
    EXPECT_EQ(_glXSwapIntervalSGI, nullptr);
    EXPECT_NE(_glCreateProgram, nullptr);

    tarqglSetLookup(_noCreateProgram);
    // With a name missing from the middle the result is not null, so it tells a caller nothing
    // about the other entry points.
    EXPECT_NE(tarqglInitProcAddress(), nullptr);
    EXPECT_EQ(_glCreateProgram, nullptr);
    // Null after the first load and set now: a second load writes the pointers afresh.
    EXPECT_NE(_glXSwapIntervalSGI, nullptr);
    EXPECT_NE(_glBlendColor, nullptr);
    tarqglSetLookup(nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "a missing entry point prints nothing";
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    // The pointers still hold the address of the counter. They are cleared so that no later test
    // can call through them.
    for (const TarqglProc& proc : tarqglProcTbl) {
        *proc.pointer = nullptr;
    }
}

// ---------------------------------------------------------------------------
// main's order, every outside call held back by the recorder.

class TarqMainTest : public testing::Test {
protected:
    // The flags and the screen row start with values other than those main must set, so the checks
    // made during the loop cannot pass by accident.
    void SetUp() override {
        root = dir.path();
        // The string is a member, so the pointer handed over stays valid until TearDown withdraws
        // it.
        vhSysSetRoot(root.c_str());
        // main holds the state folder: a folder of the case's own, never the
        // one beside the build that other shards' cases would hold at once.
        setenv("VARENHOLT_STATE_DIR", (root + "/state").c_str(), 1);
        eCurrentResolution = SCREEN_RESOLUTION_DEFAULT;
        GameScreenWidth = 850;
        bHaveJvs = 0;
        bEnableJvs = 1;
    }
    void TearDown() override {
        vhSysSetRoot(nullptr);
        unsetenv("VARENHOLT_STATE_DIR");
        // A test may let the managers really be created while their deletion is held back, so what
        // remains is freed here. Where there is none, the delete does nothing.
        delete pConfigMgr;
        pConfigMgr = nullptr;
        delete pJvsMgr;
        pJvsMgr = nullptr;
        bHaveJvs = 0;
        bEnableJvs = 0;
        eCurrentResolution = SCREEN_RESOLUTION_DEFAULT;
        GameScreenWidth = 850;
    }
    bool markerWritten() const { return std::filesystem::exists(root + "/tmp/tarqboot/test"); }

    testenv::TempDir dir;
    std::string root;
    // The recorder lists the names in calls, answers with the values in results, carries out only
    // those named in run, and passes each name to onCall while main is still under way.
    apptest::CallLog log;
};

// Creating the window is the last step, so the same list holds whether that step succeeds or
// fails. The marker is taken before it.
const std::vector<std::string> kStartUp = {"SetFlushToZero",        "tarqglInitProcAddress",
                                           "JvsMgr_Init",           "JvsMgr_PowOnInit",
                                           "ConfigMgr_Init",        "take /tmp/tarqboot/test",
                                           "VadevApplicationBase::Create"};
// The list is the same on each way out that got past start-up, and the marker is left last.
const std::vector<std::string> kShutDown = {"delete MyApp", "delete CConfigMgr", "IzArcadeServerFinish",
                                            "delete CJvsMgr", "touch /tmp/tarqboot/test"};

TEST_F(TarqMainTest, StartsInOrderRunsTheLoopAndShutsDownInReverseLeavingTheMarker) {
    log.results["VadevApplicationBase::Create"] = 1;
    log.results["VadevApplicationBase::Run"] = 7;
    // Only the touch is really carried out, so that the file can be looked for at the end.
    log.run.insert("touch /tmp/tarqboot/test");
    // Set inside the callback; without it, a loop that never ran would skip all the checks there
    // unnoticed.
    bool sawApp = false;
    log.onCall = [&](const std::string& name) {
        if (name != "VadevApplicationBase::Run") {
            return;
        }
        sawApp = true;
        // A failed ASSERT in a lambda leaves only the lambda, which is enough here to avoid
        // reading through a null pointer.
        ASSERT_NE(myapp, nullptr);
        EXPECT_EQ(bHaveJvs, 1);
        EXPECT_EQ(bEnableJvs, 0);
        EXPECT_STREQ(myapp->_pTitle, "ZeLk(VARENHOLT)");
        EXPECT_EQ(myapp->_width, 640);
        EXPECT_EQ(myapp->_height, 480);
        EXPECT_EQ(myapp->_displayWidth, 640);
        EXPECT_EQ(myapp->_displayHeight, 480);
        EXPECT_EQ(myapp->_frameRate, 60);
        EXPECT_EQ(myapp->m_configure.userUniformNum, 4u) << "the configuration is the game's";
        EXPECT_EQ(myapp->m_configure.vertexPoolSize, 0x1C000u);
        EXPECT_EQ(myapp->m_screenFlag, 1u);
        EXPECT_EQ(myapp->m_screenSwitchRequest, 0u);
        EXPECT_EQ(eCurrentResolution, 1) << "no arcade record reads as monitor setting 0";
        EXPECT_EQ(GameScreenWidth, 640u);
        EXPECT_FALSE(markerWritten());
    };
    // The 7 differs from both 0 and the 1 that main returns without a window, so it can only be
    // the loop's own result.
    EXPECT_EQ(TarqMain(0, nullptr), 7) << "main returns the loop's result";
    EXPECT_TRUE(sawApp);

    std::vector<std::string> expected = kStartUp;
    expected.push_back("VadevApplicationBase::Run");
    apptest::Append(&expected, kShutDown);
    EXPECT_EQ(log.calls, expected);
    EXPECT_EQ(myapp, nullptr);
    EXPECT_EQ(pConfigMgr, nullptr);
    EXPECT_EQ(pJvsMgr, nullptr);
    EXPECT_TRUE(markerWritten()) << "written below the simulated root";
}

// The marker a run leaves sends the next start to the operator test mode:
// start-up takes it away (so only that start goes there) and leaves it again
// at its own end.
TEST_F(TarqMainTest, AMarkerLeftByTheRunBeforeIsTakenAndAsksForTheTestMode) {
    for (bool left : {true, false}) {
        SCOPED_TRACE(left);
        // The first turn leaves a marker at its end, so the second must remove it to start without
        // one.
        std::filesystem::remove(root + "/tmp/tarqboot/test");
        if (left) {
            std::filesystem::create_directories(root + "/tmp/tarqboot");
            std::ofstream(root + "/tmp/tarqboot/test").put('\n');
        }
        // Preset to the opposite of the expected value, so that start-up has to write the flag in
        // both turns.
        g_BootTestMode = left ? 0 : 1;  // a request from an earlier start does not carry over
        log.calls.clear();
        log.results["VadevApplicationBase::Create"] = 1;
        log.results["VadevApplicationBase::Run"] = 0;
        // Here the taking is carried out too, since the test is about the file really disappearing
        // and coming back.
        log.run = {"take /tmp/tarqboot/test", "touch /tmp/tarqboot/test"};
        // This and the value below are ones the checks reject, so the test fails if the loop is
        // never reached.
        int requestInLoop = -1;
        bool markerInLoop = true;
        log.onCall = [&](const std::string& name) {
            if (name == "VadevApplicationBase::Run") {
                requestInLoop = g_BootTestMode;
                markerInLoop = markerWritten();
            }
        };
        testing::internal::CaptureStdout();
        TarqMain(0, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(requestInLoop, left ? 1 : 0);
        EXPECT_FALSE(markerInLoop) << "taken at start-up";
        EXPECT_TRUE(markerWritten()) << "left again at the end";
        g_BootTestMode = 0;
    }
}

TEST_F(TarqMainTest, AWindowThatCannotBeMadeSkipsTheLoopButNotTheShutDown) {
    log.results["VadevApplicationBase::Create"] = 0;
    log.run.insert("touch /tmp/tarqboot/test");
    testing::internal::CaptureStderr();
    EXPECT_EQ(TarqMain(0, nullptr), 1);
    testing::internal::GetCapturedStderr();
    std::vector<std::string> expected = kStartUp;
    // The expected list has no Run between the two halves, yet the shut-down is complete.
    apptest::Append(&expected, kShutDown);
    EXPECT_EQ(log.calls, expected);
    EXPECT_TRUE(markerWritten());
}

// main holds the state folder from before its first call to its return, on
// every way out: the loop run, the window not made, a state file that cannot
// be read.
TEST_F(TarqMainTest, HoldsTheStateFolderForTheWholeRunAndLetsItGoOnEveryWayOut) {
    const std::string state = root + "/state";
    const struct {
        const char* name;
        int created;      // VadevApplicationBase::Create's result
        bool unreadable;  // a folder in the EEPROM file's place
        int result;
    } cases[] = {
        {"the loop runs", 1, false, 0},
        {"no window", 0, false, 1},
        {"an unreadable state file", 1, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without the folder, so nothing written by the run before can affect it.
        std::filesystem::remove_all(state);
        if (c.unreadable) {
            // A folder at the file's path exists but cannot be read as a file, which brings about
            // the failure without touching permissions.
            std::filesystem::create_directories(state + "/" VH_STATE_FILE_EEPROM);
        }
        log.calls.clear();
        log.results["VadevApplicationBase::Create"] = c.created;
        log.results["VadevApplicationBase::Run"] = 0;
        std::vector<std::string> unheld;  // calls made while the folder was free
        log.onCall = [&](const std::string& name) {
            // The lock is tested at every recorded call, so a hold that began late or ended early
            // shows up with the name of the call.
            if (!testenv::FolderLocked(state)) {
                unheld.push_back(name);
            }
        };
        testing::internal::CaptureStderr();
        EXPECT_EQ(TarqMain(0, nullptr), c.result);
        testing::internal::GetCapturedStderr();
        // The unreadable file ends main before its first recorded call; in the other two cases
        // calls must have been made.
        EXPECT_EQ(log.calls.empty(), c.unreadable);
        EXPECT_EQ(unheld, std::vector<std::string>{});
        EXPECT_FALSE(testenv::FolderLocked(state)) << "still held after main returned";
    }
}

// A state folder another run holds ends main at once: 1, no call made,
// nothing written (not even the marker), and the run's last line names the
// folder, the run that holds it and how to name another folder.
TEST_F(TarqMainTest, AStateFolderAnotherRunHoldsEndsMainAtOnce) {
    const std::string state = root + "/state";
    std::filesystem::create_directories(state);
    // The touch would really happen if main got that far, so the missing marker below is a true
    // sign that it did not.
    log.run.insert("touch /tmp/tarqboot/test");
    // The lock is held by the test's own process, which is why the message expected below names
    // this process id and program.
    testenv::FolderLock other(state);
    ASSERT_TRUE(other.Locked());
    // Taken after the lock, so anything the lock itself leaves in the folder is part of both
    // snapshots.
    const auto before = testenv::FolderSnapshot(root);
    testing::internal::CaptureStderr();
    EXPECT_EQ(TarqMain(0, nullptr), 1);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(log.calls, std::vector<std::string>{});
    EXPECT_FALSE(markerWritten());
    EXPECT_EQ(testenv::FolderSnapshot(root), before);
    EXPECT_EQ(err, "state: the state folder " + state + " is in use by another run (process " +
                       std::to_string(getpid()) + ", " + program_invocation_short_name +
                       "): one folder serves one run at a time; wait for that run to end, or name another folder "
                       "with VARENHOLT_STATE_DIR\n");
}

TEST_F(TarqMainTest, TheRowFollowsTheMonitorSettingOfTheArcadeRecord) {
    log.results["VadevApplicationBase::Create"] = 0;
    // Both managers are really created here, because the callback reads the size kept by the
    // configuration manager.
    log.run = {"JvsMgr_Init", "ConfigMgr_Init"};
    // The setting goes into the top three bits, so 7 is stored as 0xE0.
    IzArcadeServerGetSharedContext()->dipswAtStart = 7 << 5;
    int rowDuringRun = -1;
    log.onCall = [&](const std::string& name) {
        // This is the first call of the shut-down: the row is already chosen and the configuration
        // manager still exists.
        if (name == "delete MyApp") {
            rowDuringRun = eCurrentResolution;
            ASSERT_NE(pConfigMgr, nullptr);
            EXPECT_EQ(pConfigMgr->screenWidth, 640u);
            EXPECT_EQ(pConfigMgr->screenHeight, 480u);
        }
    };
    testing::internal::CaptureStderr();
    TarqMain(0, nullptr);
    testing::internal::GetCapturedStderr();
    // The shared record outlives the test, so the setting is put back to 0, which the start-up
    // order test relies on.
    IzArcadeServerGetSharedContext()->dipswAtStart = 0;
    EXPECT_EQ(rowDuringRun, 20) << "setting 7: the row current before start-up";
}

}  // namespace
