// The game on the generated data tree: the game's own start-up (TarqMain, as
// the game program runs it) over the simulated cabinet on a headless X
// display, for a bounded number of frames. The run is watched through the
// start-up's call recorder, which sees every frame's calls: it records the
// mode controller's modes and the game manager's states, saves a screenshot
// of each screen under the test's working folder (play-screens/), drops a
// coin and presses START on the advertise screen, and ends the run a few
// frames into stage 1's start.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "cabinet/platform/am_credit.h"
#include "game/app/app_call.h"
#include "game/app/data_bank_table.h"
#include "game/app/data_mgr.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

namespace fs = std::filesystem;

const char* modeName(int mode) {
    static const char* names[MODE_NUM] = {"power-on", "advertise", "title", "rating", "rating-go", "tutorial",
                                          "demo",     "ranking",   "game",  "warning", "logo",      "io-error"};
    return mode >= 0 && mode < MODE_NUM ? names[mode] : "none";
}

// Writes the back buffer as a binary PPM (rows top first).
void saveFrame(const std::string& path, int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::ofstream f(path, std::ios::binary);
    f << "P6\n" << w << " " << h << "\n255\n";
    for (int y = h - 1; y >= 0; y--) {
        f.write(reinterpret_cast<const char*>(rgb.data() + size_t(y) * w * 3), std::streamsize(w) * 3);
    }
}

// How many distinct colours a frame shows (a blank frame shows one).
int colourCount(int w, int h) {
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadBuffer(GL_BACK);
    glReadPixels(0, 0, w, h, GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
    std::vector<bool> seen(1 << 15, false);
    int n = 0;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3) {
        const unsigned key = unsigned(rgb[i] >> 3) << 10 | unsigned(rgb[i + 1] >> 3) << 5 | unsigned(rgb[i + 2] >> 3);
        if (!seen[key]) {
            seen[key] = true;
            n++;
        }
    }
    return n;
}

// The game's log: the start-up restarts the error system (which drops any
// capture installed before it), so the run installs this once its window
// is up.
std::string& gameLog() {
    static std::string log;
    return log;
}
void collectLog(const char* text) { gameLog() += text; }

double now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct ModeVisit {
    int mode;
    int frame;
};

class PlayRun : public AppCallRecorder {
public:
    PlayRun(VhJvsChain& board, std::string shots, int limit) : board_(board), shots_(std::move(shots)), limit_(limit) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(collectLog);
            start = now();
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    std::vector<ModeVisit> modes;
    std::vector<int> gameStates;
    std::vector<std::string> shots;  // "<mode> <colours>"
    bool residentAtFirstMode = false;
    int creditBefore = -1;
    int creditAfterCoin = -1;
    int frames = 0;
    double start = 0;
    std::vector<double> frameEnds;

private:
    static int credit() {
        int c = 0;
        for (const AM_CREDIT_DATA& d : amCreditInfo.data) {
            c += d.credit;
        }
        return c;
    }

    void endFrame() {
        frames++;
        frameEnds.push_back(now() - start);
        if (drawNow_ && myapp) {
            const std::string mode = modeName(modes.empty() ? -1 : modes.back().mode);
            const std::string file = shots_ + "/" + std::to_string(shots.size()) + "-" + mode + ".ppm";
            saveFrame(file, myapp->_width, myapp->_height);
            shots.push_back(mode + " " + std::to_string(colourCount(myapp->_width, myapp->_height)));
            drawNow_ = false;
        }
        const int mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        if (mode >= 0 && (modes.empty() || modes.back().mode != mode)) {
            if (mode != MODE_POWER_ON && !firstScreen_) {
                firstScreen_ = true;
                residentAtFirstMode = true;
                for (int b = 0; b < DATA_BANK_NUM; b++) {
                    if (DataBankTypeTable[b].group <= DATA_BANK_GROUP_RESIDENT2 && !DataMgr_IsLoadDataBank(b)) {
                        residentAtFirstMode = false;
                    }
                }
            }
            modes.push_back({mode, frames});
        }
        // A screenshot 90 frames into each screen (the screens have built
        // their sprites by then).
        if (!modes.empty() && frames == modes.back().frame + 90) {
            drawNow_ = true;
        }
        if (pGameMgr && (gameStates.empty() || gameStates.back() != pGameMgr->state)) {
            gameStates.push_back(pGameMgr->state);
        }
        // Once the advertise screen has been shown: a coin, then START.
        const bool advertised = !modes.empty() && modes.back().mode == MODE_ADVERTISE &&
                                frames >= modes.back().frame + 100;
        if (advertised && coinFrame_ < 0) {
            coinFrame_ = frames;
            creditBefore = credit();
            board_.Node(0).InsertCoins(1, 1);
        }
        if (coinFrame_ >= 0 && frames == coinFrame_ + 30) {
            creditAfterCoin = credit();
            board_.Node(0).SetButton(0, 0, VH_JVS_START, true);
        }
        if (coinFrame_ >= 0 && frames == coinFrame_ + 34) {
            board_.Node(0).SetButton(0, 0, VH_JVS_START, false);
        }
        // The run ends a few frames into stage 1's start, or at the limit.
        if (stageStartFrame_ < 0 && pGameMgr && pGameMgr->state == GM_STAGESTART) {
            stageStartFrame_ = frames;
        }
        if (frames >= limit_ || (stageStartFrame_ >= 0 && frames >= stageStartFrame_ + 10)) {
            if (myapp) {
                myapp->_bQuit = 1;
            }
        }
    }

    VhJvsChain& board_;
    std::string shots_;
    int limit_;
    bool drawNow_ = false;
    int coinFrame_ = -1;
    int stageStartFrame_ = -1;
    bool firstScreen_ = false;
};

TEST(PlayRunTest, TheGameBootsRunsTheAttractLoopAndStartsACreditPlay) {
    // The tree: generated banks, the committed shaders and effect data.
    testenv::TempDir root;
    std::string text;
    ASSERT_TRUE(makefs::ReadFile(testenv::sourceDir() + "/fs-src/manifest.txt", &text));
    const makefs::Manifest manifest = makefs::ParseManifest(text);
    ASSERT_TRUE(manifest.errors.empty());
    const makefs::TreeReport tree = makefs::WriteTree(manifest, root.path() + "/fs");
    ASSERT_TRUE(tree.errors.empty()) << tree.errors.front();
    fs::create_directory_symlink(testenv::sourceDir() + "/fs/shader", root.path() + "/fs/shader");
    fs::create_directory_symlink(testenv::sourceDir() + "/fs/effect", root.path() + "/fs/effect");
    fs::create_directories(root.path() + "/run");
    fs::create_directories(root.path() + "/state");
    const std::string shots = fs::absolute("play-screens").string();
    fs::create_directories(shots);
    const fs::path before = fs::current_path();
    fs::current_path(root.path() + "/run");
    setenv("VARENHOLT_STATE_DIR", (root.path() + "/state").c_str(), 1);

    // As the game program starts.
    KfInitNotify();
    _izErrorSystemInit();
    IzTimerSystemInitialize(nullptr);
    IzTimerInitialize(nullptr);
    IzTimerClear();
    VhJvsChain board(1);
    board.Install();
    int result = -1;
    const int limit = std::getenv("PLAY_RUN_FRAMES") ? std::atoi(std::getenv("PLAY_RUN_FRAMES")) : 1600;
    PlayRun run(board, shots, limit);
    gameLog().clear();
    AppCallSetRecorder(&run);
    char arg0[] = "game";
    char* argv[] = {arg0, nullptr};
    result = TarqMain(1, argv);
    AppCallSetRecorder(nullptr);
    const std::string log = gameLog();
    IzTimerSystemFinish();
    _izErrorSystemFinish();
    fs::current_path(before);
    unsetenv("VARENHOLT_STATE_DIR");

    std::string seen;
    for (const ModeVisit& v : run.modes) {
        seen += std::string(modeName(v.mode)) + "@" + std::to_string(v.frame) + " ";
    }
    std::string states;
    for (int s : run.gameStates) {
        states += std::to_string(s) + " ";
    }
    std::string shotList;
    for (const std::string& s : run.shots) {
        shotList += s + "; ";
    }
    for (size_t i = 0; i < run.frameEnds.size(); i += 25) {
        std::printf("frame %zu at %.1f s\n", i, run.frameEnds[i]);
    }
    std::printf("frames %d\nmodes %s\ngame states %s\nshots %s\ncredit %d -> %d\n", run.frames, seen.c_str(),
                states.c_str(), shotList.c_str(), run.creditBefore, run.creditAfterCoin);
    std::ofstream(shots + "/log.txt") << log;

    EXPECT_EQ(result, 0);
    // Power-on: the resident banks are all loaded before the first screen
    // and none failed.
    EXPECT_TRUE(run.residentAtFirstMode);
    EXPECT_EQ(log.find("couldn't init databank"), std::string::npos);

    // The attract loop in the simulated cabinet's region order, each screen
    // handing over by its own rule well inside its bound. The advertise
    // screen waits for a movie the tree does not have yet, so the run takes
    // the coin there: the credit switches the attract loop to the title, and
    // START leaves it for the game. The tutorial, demonstration, ranking and
    // the return to the logo are not reached.
    const int expected[] = {MODE_POWER_ON, MODE_WARNING, MODE_LOGO, MODE_ADVERTISE, MODE_TITLE, MODE_GAME};
    ASSERT_GE(run.modes.size(), std::size(expected)) << seen;
    for (size_t i = 0; i < std::size(expected); i++) {
        EXPECT_EQ(run.modes[i].mode, expected[i]) << i << ": " << seen;
    }
    // The warning ends by its 600-frame timer, which the frame-rate scale
    // runs faster on a slow machine (each frame counts the ticks it took);
    // the logo by the end of its scene, 60 frames.
    const int warningFrames = run.modes[2].frame - run.modes[1].frame;
    EXPECT_GT(warningFrames, 60) << seen;
    EXPECT_LE(warningFrames, 610) << seen;
    const int logoFrames = run.modes[3].frame - run.modes[2].frame;
    EXPECT_GT(logoFrames, 10) << seen;
    EXPECT_LE(logoFrames, 90) << seen;

    // The advertise screen shows its labelled placeholder (a blank frame
    // has one colour).
    bool advertiseShot = false;
    for (const std::string& shot : run.shots) {
        if (shot.rfind("advertise ", 0) == 0) {
            advertiseShot = true;
            EXPECT_GT(std::atoi(shot.c_str() + 10), 2) << shotList;
        }
    }
    EXPECT_TRUE(advertiseShot) << shotList;

    // A coin raises the credit; START begins a credit play that reaches
    // stage 1's start.
    EXPECT_GE(run.creditBefore, 0);
    EXPECT_GT(run.creditAfterCoin, run.creditBefore);
    bool stageStart = false;
    for (int state : run.gameStates) {
        stageStart |= state == GM_STAGESTART;
    }
    EXPECT_TRUE(stageStart) << states;
}

}  // namespace
