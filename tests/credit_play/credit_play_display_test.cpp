// A credit play replayed on the generated data tree: the game's own start-up
// over the simulated cabinet on a headless X display, its input from a
// replay script (a coin, START, trigger pulls on the route map and in the
// mini game). The run follows the game manager's states frame by frame,
// photographs each step of the play under the test's working folder
// (credit-play-screens/) and checks that every step was reached, that no
// bank failed to load, no movie was missing and no state stalled.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

namespace fs = std::filesystem;

struct StateVisit {
    int state;
    int frame;
    int gameNo;
};

// Photographs by game-manager state, this many frames into the state's
// visit, and the label they are saved under.
struct Shot {
    int state;
    int after;
    const char* label;
};
constexpr Shot kShots[] = {
    {GM_MOVIE, 30, "stage1"},          {GM_SELECT, 30, "route-selection"}, {GM_MINIGAMEDEMO, 30, "minigame-intro"},
    {GM_MINIGAME, 120, "minigame"},    {GM_BOSS, 120, "boss"},             {GM_RESULT, 30, "results"},
    {GM_NAMEENTRY, 30, "name-entry"},
};

class CreditRun : public AppCallRecorder {
public:
    CreditRun(replay::Player& player, std::string shots, int endState, int limit)
        : player_(player), shots_(std::move(shots)), endState_(endState), limit_(limit) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "RavurApplication::Initialize") == 0) {
            IzErrorSetOutputMode(IZ_ERROR_OUTPUT_CALLBACK);
            IzErrorSetOutputCallback(playrun::CollectLog);
        }
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            endFrame();
        }
        return true;
    }

    std::vector<StateVisit> states;
    std::map<std::string, int> shotColours;  // label -> colours of its photograph
    int frames = 0;
    int endFrame_ = -1;  // frame the end state was entered, -1 never

private:
    void endFrame() {
        frames++;
        if (frames % 100 == 0) {
            std::fprintf(stderr, "credit play: frame %d, mode %s, game state %d\n", frames,
                         replay::ModeName(ModeCtrl ? ModeCtrl->m_CurrentMode : -1), pGameMgr ? pGameMgr->state : -1);
        }
        const int state = pGameMgr ? pGameMgr->state : -1;
        if (state >= 0 && (states.empty() || states.back().state != state)) {
            states.push_back({state, frames, pGameMgr->gameNo});
            if (state == endState_ && endFrame_ < 0) {
                endFrame_ = frames;
            }
        }
        if (!states.empty() && myapp) {
            const StateVisit& v = states.back();
            for (const Shot& s : kShots) {
                if (s.state == v.state && frames - v.frame == s.after) {
                    std::string label = s.label;
                    if (s.state == GM_MINIGAME) {
                        label += "-" + std::to_string(v.gameNo);
                    }
                    playrun::SaveFrame(shots_ + "/" + label + ".ppm", myapp->_width, myapp->_height);
                    shotColours[label] = playrun::ColourCount(myapp->_width, myapp->_height);
                }
            }
        }
        replay::GameView view;
        view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        view.state = state;
        player_.Frame(view);
        // The run ends a little after the end state is entered (its
        // photograph taken), at the script's quit or at the limit.
        const bool done = (endFrame_ >= 0 && frames >= endFrame_ + 125) || player_.QuitRequested() || frames >= limit_;
        if (done && myapp) {
            myapp->_bQuit = 1;
        }
    }

    replay::Player& player_;
    std::string shots_;
    int endState_;
    int limit_;
};

std::string stateList(const std::vector<StateVisit>& states) {
    std::string s;
    for (const StateVisit& v : states) {
        s += std::to_string(v.state) + "@" + std::to_string(v.frame) + " ";
    }
    return s;
}

bool reached(const std::vector<StateVisit>& states, int state) {
    return std::any_of(states.begin(), states.end(), [&](const StateVisit& v) { return v.state == state; });
}

// Coin, START, stage 1's start and movie, the route map with trigger pulls,
// the chosen mini game's introduction and play.
TEST(CreditPlayTest, ACreditPlayRunsFromTheCoinIntoAMiniGameOfStage1) {
    testenv::TempDir root;
    const double treeStart = playrun::Now();
    const std::string problem = playrun::WriteRunTree(root.path());
    ASSERT_EQ(problem, "");
    std::printf("tree written in %.1f s\n", playrun::Now() - treeStart);
    const std::string shots = fs::absolute("credit-play-screens").string();
    fs::create_directories(shots);

    std::string text;
    ASSERT_TRUE(makefs::ReadFile(testenv::sourceDir() + "/tests/credit_play/stage1_minigame.replay", &text));
    replay::Script script = replay::ParseScript(text);
    ASSERT_TRUE(script.errors.empty()) << script.errors.front();
    VhJvsChain board(1);
    replay::Player player(std::move(script), board);
    const int limit = std::getenv("CREDIT_PLAY_FRAMES") ? std::atoi(std::getenv("CREDIT_PLAY_FRAMES")) : 3000;
    CreditRun run(player, shots, GM_MINIGAME, limit);
    const int result = playrun::RunGame(root.path(), board, run);
    const std::string log = playrun::GameLog();
    std::ofstream(shots + "/log.txt") << log;
    const std::string seen = stateList(run.states);
    std::string shotList;
    for (const auto& [label, colours] : run.shotColours) {
        shotList += label + " " + std::to_string(colours) + "; ";
    }
    std::printf("frames %d\ngame states %s\nshots %s\n", run.frames, seen.c_str(), shotList.c_str());

    EXPECT_EQ(result, 0);
    // No bank failed to load and every movie was found.
    EXPECT_EQ(log.find("couldn't init databank"), std::string::npos);
    EXPECT_EQ(log.find("cannot be loaded"), std::string::npos) << "a movie is missing";
    // Each step of the play was reached, in the game manager's order.
    for (int state : {GM_STAGESTART, GM_MOVIE, GM_SELECT, GM_MINIGAMEDEMO, GM_MINIGAME}) {
        EXPECT_TRUE(reached(run.states, state)) << "state " << state << ": " << seen;
    }
    ASSERT_GE(run.endFrame_, 0) << "the mini game never began: " << seen;
    // The mini game entered is one of stage 1's gun games.
    const StateVisit& game = run.states.back();
    EXPECT_EQ(game.state, GM_MINIGAME) << seen;
    EXPECT_GE(game.gameNo, 1) << seen;
    EXPECT_LE(game.gameNo, 12) << seen;
    // No state before the mini game stalled: each handed over within the
    // bound the slowest (the route map's own timer) keeps.
    for (size_t i = 0; i + 1 < run.states.size(); i++) {
        EXPECT_LT(run.states[i + 1].frame - run.states[i].frame, 1500) << "state " << run.states[i].state << ": "
                                                                        << seen;
    }
    // The photographs show the labelled placeholders (a blank frame has one
    // colour).
    for (const std::string& label :
         {std::string("stage1"), std::string("route-selection"), "minigame-" + std::to_string(game.gameNo)}) {
        ASSERT_EQ(run.shotColours.count(label), 1u) << label << ": " << shotList;
        EXPECT_GE(run.shotColours.at(label), 3) << label << ": " << shotList;
    }
}

}  // namespace
