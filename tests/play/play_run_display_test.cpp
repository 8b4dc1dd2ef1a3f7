// The game on the generated data tree: the game's own start-up (TarqMain, as
// the game program runs it) over the simulated cabinet on a headless X
// display, for a bounded number of frames. The run is watched through the
// start-up's call recorder, which sees every frame's calls: it records the
// mode controller's modes and the game manager's states, saves photographs
// of each screen under the test's working folder (play-screens/), lets the
// attract loop go round once, plays the cabinet input script (a coin when the
// loop comes back to the advertise screen, then START) through the simulated
// board, and ends the run on the route selection of stage 1.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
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
#include "game/io/jvs_mode.h"
#include "graphics/kf_varn/kf_notify.h"
#include "system/iz_error.h"
#include "system/varn/iz_timer.h"
#include "tests/common/raster_cut.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

namespace fs = std::filesystem;

const char* modeName(int mode) {
    static const char* names[MODE_NUM] = {"power-on", "advertise", "title", "rating", "rating-go", "tutorial",
                                          "demo",     "ranking",   "game",  "warning", "logo",      "io-error"};
    return mode >= 0 && mode < MODE_NUM ? names[mode] : "none";
}

struct ModeVisit {
    int mode;
    int frame;
};

// Screens are photographed this many frames into each visit (an early one,
// since the logo is short, and a later one once the screen has built its
// sprites), and the route selection this many frames after it begins.
constexpr int kEarlyShot = 15;
constexpr int kLateShot = 90;
constexpr int kSelectShot = 30;

class PlayRun : public AppCallRecorder {
public:
    PlayRun(replay::Player& player, std::string shots, int limit)
        : player_(player), shots_(std::move(shots)), limit_(limit) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
            start = playrun::Now();
        }
        // Screens that count their frames (power-on, the warning's 600, the
        // logo, the tutorial, the ranking) take them without waiting out the
        // wall clock.
        if (std::strcmp(name, "CFrameRateMgr::Exec") == 0) {
            playrun::idlewait::SkipIdleWaitOutsideMovies();
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    std::vector<ModeVisit> modes;
    std::vector<int> gameStates;
    std::vector<std::string> shots;  // "<label> <colours>"
    std::vector<std::string> shotFiles;
    std::vector<int> shotVisits;  // index in `modes` of the visit each shot was taken in
    bool residentAtFirstMode = false;
    int regionColumn = -1;
    int creditBefore = -1;
    int creditAfterCoin = -1;
    int coinVisit = -1;  // index in `modes` of the advertise visit that took the coin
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

    int visits(int mode) const {
        int n = 0;
        for (const ModeVisit& v : modes) {
            n += v.mode == mode;
        }
        return n;
    }

    void shoot(const std::string& label) {
        const std::string file = shots_ + "/" + std::to_string(shots.size()) + "-" + label + ".ppm";
        playrun::SaveFrame(file, myapp->_width, myapp->_height);
        shots.push_back(label + " " + std::to_string(playrun::ColourCount(myapp->_width, myapp->_height)));
        shotFiles.push_back(file);
        shotVisits.push_back(int(modes.size()) - 1);
    }

    void endFrame() {
        frames++;
        frameEnds.push_back(playrun::Now() - start);
        // Progress in the log, so a slow or stuck run shows where it is.
        if (frames % 100 == 0) {
            std::fprintf(stderr, "play: frame %d at %.1f s, mode %s, game state %d\n", frames, frameEnds.back(),
                         modeName(ModeCtrl ? ModeCtrl->m_CurrentMode : -1), pGameMgr ? pGameMgr->state : -1);
        }
        if (!pendingShot_.empty() && myapp) {
            shoot(pendingShot_);
            pendingShot_.clear();
        }
        const int mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        if (mode >= 0 && (modes.empty() || modes.back().mode != mode)) {
            if (mode != MODE_POWER_ON && !firstScreen_) {
                firstScreen_ = true;
                regionColumn = JvsMode_RegionColumn();
                residentAtFirstMode = true;
                for (int b = 0; b < DATA_BANK_NUM; b++) {
                    if (DataBankTypeTable[b].group <= DATA_BANK_GROUP_RESIDENT2 && !DataMgr_IsLoadDataBank(b)) {
                        residentAtFirstMode = false;
                    }
                }
            }
            modes.push_back({mode, frames});
        }
        if (!modes.empty() && modes.back().mode != MODE_POWER_ON) {
            const int into = frames - modes.back().frame;
            if (into == kEarlyShot || into == kLateShot) {
                pendingShot_ = modeName(modes.back().mode);
            }
        }
        if (pGameMgr && (gameStates.empty() || gameStates.back() != pGameMgr->state)) {
            gameStates.push_back(pGameMgr->state);
            if (pGameMgr->state == GM_SELECT) {
                selectFrame_ = frames;
            }
        }
        if (selectFrame_ >= 0 && frames == selectFrame_ + kSelectShot) {
            pendingShot_ = "route-selection";
        }
        // The cabinet input comes from the script: a coin on the second
        // advertise screen, START on the title.
        replay::GameView view;
        view.mode = mode;
        view.state = pGameMgr ? pGameMgr->state : -1;
        const size_t before = player_.NextStep();
        player_.Frame(view);
        for (size_t step = before; step < player_.NextStep(); step++) {
            if (step == kCoinStep) {
                coinVisit = int(modes.size()) - 1;
                creditBefore = credit();
            }
            if (step == kStartStep) {
                creditAfterCoin = credit();
            }
        }
        // Only the frames photographed (and the one before each, for
        // screens that build on the previous frame) are rasterised.
        rastercut::Set(!shotWithin(2));
        // The run ends just after the route selection's photograph, or at
        // the limit.
        if (frames >= limit_ || (selectFrame_ >= 0 && frames >= selectFrame_ + kSelectShot + 2)) {
            if (myapp) {
                myapp->_bQuit = 1;
            }
        }
    }

    // Whether a photograph is taken at the end of one of the next `ahead`
    // frames.
    bool shotWithin(int ahead) const {
        if (!pendingShot_.empty()) {
            return true;
        }
        for (int k = 1; k < ahead; k++) {
            if (!modes.empty() && modes.back().mode != MODE_POWER_ON) {
                const int into = frames + k - modes.back().frame;
                if (into == kEarlyShot || into == kLateShot) {
                    return true;
                }
            }
            if (selectFrame_ >= 0 && frames + k == selectFrame_ + kSelectShot) {
                return true;
            }
        }
        return false;
    }

    // Steps of the script: the coin, then the START press.
    static constexpr size_t kCoinStep = 1;
    static constexpr size_t kStartStep = 2;

    replay::Player& player_;
    std::string shots_;
    int limit_;
    std::string pendingShot_;
    int selectFrame_ = -1;
    bool firstScreen_ = false;
};

TEST(PlayRunTest, TheGameBootsRunsTheAttractLoopAndStartsACreditPlay) {
    // The tree: generated banks, the committed shaders and effect data.
    testenv::TempDir root;
    const double treeStart = playrun::Now();
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    std::printf("tree written in %.1f s\n", playrun::Now() - treeStart);
    const std::string shots = fs::absolute("play-screens").string();
    fs::create_directories(shots);
    VhJvsChain board(1);
    const int limit = std::getenv("PLAY_RUN_FRAMES") ? std::atoi(std::getenv("PLAY_RUN_FRAMES")) : 6000;
    std::string script;
    ASSERT_TRUE(makefs::ReadFile(testenv::sourceDir() + "/tests/play/coin_and_start.replay", &script));
    replay::Script parsed = replay::ParseScript(script);
    ASSERT_TRUE(parsed.errors.empty()) << parsed.errors.front();
    ASSERT_EQ(parsed.steps.size(), 4u);
    ASSERT_EQ(parsed.steps[1].op, replay::Op::Coin);
    ASSERT_EQ(parsed.steps[2].op, replay::Op::Press);
    replay::Player player(std::move(parsed), board);
    PlayRun run(player, shots, limit);
    playrun::idlewait::Install();
    const int result = playrun::RunGame(root.path(), board, run);
    playrun::idlewait::Remove();
    rastercut::Set(false);  // the program's later cases draw without the cut
    const std::string log = playrun::GameLog();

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
    std::printf("frames %d\nmodes %s\ngame states %s\nshots %s\ncredit %d -> %d\n", run.frames, seen.c_str(),
                states.c_str(), shotList.c_str(), run.creditBefore, run.creditAfterCoin);
    std::ofstream(shots + "/log.txt") << log;

    EXPECT_EQ(result, 0);
    EXPECT_EQ(player.Failure(), "") << "a wait of the script passed its bound: " << seen;
    // Power-on: the resident banks are all loaded before the first screen
    // and none failed; every movie and the sound archives were found.
    EXPECT_TRUE(run.residentAtFirstMode);
    EXPECT_EQ(log.find("couldn't init databank"), std::string::npos);
    EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << "a movie is missing";
    EXPECT_EQ(logcheck::UnexpectedErrors(log), "") << "lines at error or fatal level";

    // The attract loop: power-on hands over to the warning, and from there
    // every screen hands over to the one the mode table names for the
    // cabinet's region, until the coin on the second advertise screen.
    ASSERT_GE(run.regionColumn, 0);
    ASSERT_GE(run.coinVisit, 3) << "the loop never came back to the advertise screen: " << seen;
    EXPECT_EQ(run.modes[0].mode, MODE_POWER_ON) << seen;
    EXPECT_EQ(run.modes[1].mode, MODE_WARNING) << seen;
    std::vector<int> loop;
    for (int i = 1; i <= run.coinVisit; i++) {
        const int mode = run.modes[size_t(i)].mode;
        loop.push_back(mode);
        if (i < run.coinVisit) {
            EXPECT_EQ(run.modes[size_t(i) + 1].mode, MainModeInitFuncTbl[mode].next[run.regionColumn])
                << "after " << modeName(mode) << ": " << seen;
        }
    }
    // Every attract screen is passed, and the loop comes back to its start
    // (the logo, where the ranking hands over).
    for (int mode : {MODE_WARNING, MODE_LOGO, MODE_ADVERTISE, MODE_TITLE, MODE_TUTORIAL, MODE_DEMO, MODE_RANKING}) {
        EXPECT_NE(std::find(loop.begin(), loop.end(), mode), loop.end()) << modeName(mode) << ": " << seen;
    }
    EXPECT_EQ(std::count(loop.begin(), loop.end(), int(MODE_LOGO)), 2) << seen;
    // Each screen ends by its own rule before the one bound the mode table
    // sets (the demonstration's 1200 frames): the demonstration and the
    // advertise screen by the end of their movies, the ranking by its own
    // count of about 1040 frames.
    for (int i = 1; i < run.coinVisit; i++) {
        const int frames = run.modes[size_t(i) + 1].frame - run.modes[size_t(i)].frame;
        EXPECT_GT(frames, 5) << modeName(run.modes[size_t(i)].mode) << ": " << seen;
        EXPECT_LT(frames, 1200) << modeName(run.modes[size_t(i)].mode) << ": " << seen;
    }
    // The warning ends by its 600-frame timer, which the frame-rate scale
    // runs faster on a slow machine (each frame counts the ticks it took),
    // plus the frames its data takes to load on the loader's wall clock,
    // which frames without their idle wait pass quickly on a fast machine.
    const int warningFrames = run.modes[2].frame - run.modes[1].frame;
    EXPECT_GT(warningFrames, 60) << seen;
    EXPECT_LE(warningFrames, 630) << seen;

    // A coin raises the credit and switches to the title; START begins a
    // credit play that reaches stage 1's start, its movie and the route
    // selection.
    EXPECT_GE(run.creditBefore, 0);
    EXPECT_GT(run.creditAfterCoin, run.creditBefore);
    ASSERT_GE(run.modes.size(), size_t(run.coinVisit) + 3) << seen;
    EXPECT_EQ(run.modes[size_t(run.coinVisit) + 1].mode, MODE_TITLE) << seen;
    EXPECT_EQ(run.modes[size_t(run.coinVisit) + 2].mode, MODE_GAME) << seen;
    for (int state : {GM_STAGESTART, GM_MOVIE, GM_SELECTINIT, GM_SELECT}) {
        EXPECT_NE(std::find(run.gameStates.begin(), run.gameStates.end(), state), run.gameStates.end())
            << "state " << state << ": " << states;
    }

    // A photograph of each attract screen and of the route selection shows
    // the labelled placeholders (a blank frame has one colour, a label on
    // its ground at least three).
    for (const char* label : {"warning", "logo", "advertise", "title", "tutorial", "demo", "ranking",
                              "route-selection"}) {
        int best = 0;
        for (const std::string& shot : run.shots) {
            const size_t space = shot.rfind(' ');
            if (shot.substr(0, space) == label) {
                best = std::max(best, std::atoi(shot.c_str() + space + 1));
            }
        }
        EXPECT_GE(best, 3) << label << ": " << shotList;
    }

    // Every screen, the attract loop's and the title's under the black
    // element among them, shows its pictures at full brightness: the element
    // frames them with bands and fades the frame out only at a stage movie's
    // end.
    std::vector<std::vector<uint8_t>> pictures(run.shotFiles.size());
    int w = 0, h = 0;
    for (size_t i = 0; i < run.shotFiles.size(); i++) {
        ASSERT_TRUE(photo::Load(run.shotFiles[i], &w, &h, &pictures[i])) << run.shotFiles[i];
        ASSERT_EQ(w * h * 3, int(pictures[i].size()));
        EXPECT_GE(*std::max_element(pictures[i].begin(), pictures[i].end()), 224) << run.shotFiles[i];
    }
    // The credit display shows the count: the title's first photograph after
    // the coin differs from the one of its visit before it (the same movie
    // frame, both taken as early into the visit) where the count's first
    // character stands, "1" in place of "0".
    int titleBefore = -1, titleAfter = -1;
    for (size_t i = 0; i < run.shots.size(); i++) {
        const bool title = run.shots[i].rfind("title ", 0) == 0;
        if (title && run.shotVisits[i] < run.coinVisit && titleBefore < 0) {
            titleBefore = int(i);
        }
        if (title && run.shotVisits[i] == run.coinVisit + 1 && titleAfter < 0) {
            titleAfter = int(i);
        }
    }
    ASSERT_GE(titleBefore, 0) << shotList;
    ASSERT_GE(titleAfter, 0) << shotList;
    // The first character's cell: 640 to 664 across and 680 to 712 down the
    // 1360 x 768 layout (its place 610 drawn 70 lower).
    int changed = 0;
    for (int y = 680 * h / 768; y < 712 * h / 768; y++) {
        for (int x = 640 * w / 1360; x < 664 * w / 1360; x++) {
            const size_t at = (size_t(y) * size_t(w) + size_t(x)) * 3;
            changed += std::memcmp(&pictures[size_t(titleBefore)][at], &pictures[size_t(titleAfter)][at], 3) != 0;
        }
    }
    EXPECT_GT(changed, 10) << run.shotFiles[size_t(titleBefore)] << " and " << run.shotFiles[size_t(titleAfter)];
}

}  // namespace
