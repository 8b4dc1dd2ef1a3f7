// The scripted cabinet input: the script's steps and its errors, and the
// player feeding a simulated board frame by frame, waiting on modes and
// states, with buttons, pedals, coins, gun aim and the end of the play.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/mode_ctrl.h"
#include "game/io/gun_mgr.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"

namespace {

using replay::Op;

TEST(ReplayScript, StepsTakeTheirDelaysOperandsAndLines) {
    const replay::Script s = replay::ParseScript(
        "# a play\n"
        "wait mode advertise 2\n"
        "+10 coin 1\n"
        "+3 coin 2 4   # four coins\n"
        "press start 1\n"
        "+4 release trigger 2\n"
        "press pedal 2\n"
        "press subweapon 1\n"
        "aim 2 10 250\n"
        "wait state 7\n"
        "+60 quit\n"
        "wait phase 4\n"
        "+5 photo Route_select-2\n"
        "pedal 2 4 120\n"
        "aim 1 target\n"
        "pull 2 30\n"
        "+1 pull 1 0 4\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors.front();
    struct Want {
        int delay;
        Op op;
        int player, a, b, line;
    };
    const Want want[] = {
        {0, Op::WaitMode, 0, MODE_ADVERTISE, 2, 2},
        {10, Op::Coin, 0, 1, 0, 3},
        {3, Op::Coin, 1, 4, 0, 4},
        {0, Op::Press, 0, VH_JVS_START, 0, 5},
        {4, Op::Release, 1, VH_JVS_TRIGGER, 0, 6},
        {0, Op::Press, 0, 0x04, 0, 7},  // player 2's pedal is on player 1's byte
        {0, Op::Press, 0, VH_JVS_SUBWEAPON, 1, 8},
        {0, Op::Aim, 1, 10, 250, 9},
        {0, Op::WaitState, 0, 7, 0, 10},
        {60, Op::Quit, 0, 0, 0, 11},
        {0, Op::WaitPhase, 0, 4, 0, 12},
        {5, Op::Photo, 0, 0, 0, 13},
        {0, Op::Pedal, 1, 4, 120, 14},
        {0, Op::AimTarget, 0, 0, 0, 15},
        {0, Op::Pull, 1, 30, 8, 16},
        {1, Op::Pull, 0, 0, 4, 17},
    };
    ASSERT_EQ(s.steps.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].delay, want[i].delay);
        EXPECT_EQ(s.steps[i].op, want[i].op);
        EXPECT_EQ(s.steps[i].player, want[i].player);
        EXPECT_EQ(s.steps[i].a, want[i].a);
        EXPECT_EQ(s.steps[i].b, want[i].b);
        EXPECT_EQ(s.steps[i].line, want[i].line);
    }
    EXPECT_EQ(s.steps[11].name, "Route_select-2");
}

// A tap is a press and a release, 4 frames apart and 4 frames before the
// next press; the TEST switch sits on the system byte and names no player.
TEST(ReplayScript, TapsBecomePressesAndReleasesAndTestIsTheSystemSwitch) {
    const replay::Script s = replay::ParseScript(
        "+7 tap service 2 2\n"
        "wait test\n"
        "press test\n"
        "+3 release test\n"
        "tap test\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors.front();
    struct Want {
        int delay;
        Op op;
        int player, a, b, line;
    };
    const Want want[] = {
        {7, Op::Press, 1, VH_JVS_SERVICE, 0, 1},  {4, Op::Release, 1, VH_JVS_SERVICE, 0, 1},
        {4, Op::Press, 1, VH_JVS_SERVICE, 0, 1},  {4, Op::Release, 1, VH_JVS_SERVICE, 0, 1},
        {0, Op::WaitTest, 0, 0, 0, 2},           {0, Op::Press, 0, VH_JVS_TEST, -1, 3},
        {3, Op::Release, 0, VH_JVS_TEST, -1, 4}, {0, Op::Press, 0, VH_JVS_TEST, -1, 5},
        {4, Op::Release, 0, VH_JVS_TEST, -1, 5},
    };
    ASSERT_EQ(s.steps.size(), std::size(want));
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].delay, want[i].delay);
        EXPECT_EQ(s.steps[i].op, want[i].op);
        EXPECT_EQ(s.steps[i].player, want[i].player);
        EXPECT_EQ(s.steps[i].a, want[i].a);
        EXPECT_EQ(s.steps[i].b, want[i].b);
        EXPECT_EQ(s.steps[i].line, want[i].line);
    }
}

TEST(ReplayScript, EachBadLineIsReportedWithItsNumberAndLeftOut) {
    const std::string bad[] = {
        "+x coin 1",        "+-3 coin 1",       "+5",           "wait mode nowhere", "wait mode title 0",
        "wait state -1",    "wait frames 3",    "coin 3",       "coin 1 0",          "coin 1 100",
        "press jump 1",     "press start 3",    "release start", "aim 1 256 0",      "aim 3 1 1",
        "aim 1 -1 0",       "quit now",         "quit after",   "quit after 0",     "quit after x",
        "quit later 5",         "shoot 1 2 3",  "photo",             "photo a b",
        "photo ../a",       "photo /tmp/a",     "photo a.ppm",  "photo " + std::string(65, 'a'),
        "pedal 1 4",        "pedal 3 4 60",     "pedal 1 31 60", "pedal 1 -1 60",    "pedal 1 4 0",
        "aim 3 target",     "aim 1 targets",    "aim 1 target 2", "pull 1",          "pull 3 5",
        "pull 1 -1",        "pull 1 5 1",       "pull 1 5 8 8",   "press test 1",    "tap test 1 2",
        "tap service 1 0",  "tap service 1 100", "tap service",   "tap jump 1",      "wait test now",
        "tap test x",       "wait phase -1",    "wait phase",   "wait phase 4 1",
        "wait state 5 within 0", "wait state 5 within x", "wait state 5 within", "wait mode title within 5 5",
        "coin 1 within 5",  "quit within 5",
    };
    for (const std::string& line : bad) {
        const replay::Script s = replay::ParseScript("coin 1\n" + line + "\nquit\n");
        ASSERT_EQ(s.errors.size(), 1u) << line;
        EXPECT_EQ(s.errors[0].rfind("line 2: ", 0), 0u) << s.errors[0];
        EXPECT_EQ(s.steps.size(), 2u) << line;
    }
}

TEST(ReplayScript, ModeNamesGoBothWays) {
    for (int mode = 0; mode < MODE_NUM; mode++) {
        EXPECT_EQ(replay::ModeByName(replay::ModeName(mode)), mode);
    }
    EXPECT_EQ(replay::ModeByName("ranking"), MODE_RANKING);
    EXPECT_EQ(replay::ModeByName("Ranking"), -1);
    EXPECT_STREQ(replay::ModeName(MODE_NUM), "none");
}

// Every wait has a bound: the default, or its own after "within".
TEST(ReplayScript, EveryWaitHasABoundItsOwnOrTheDefault) {
    const replay::Script s = replay::ParseScript(
        "wait mode advertise 2 within 900\n"
        "+5 wait state 7\n"
        "wait phase 8 within 40\n"
        "wait test within 1\n"
        "coin 1\n");
    ASSERT_TRUE(s.errors.empty()) << s.errors.front();
    ASSERT_EQ(s.steps.size(), 5u);
    const struct {
        Op op;
        int a, b, bound;
    } want[] = {{Op::WaitMode, MODE_ADVERTISE, 2, 900},
                {Op::WaitState, 7, 0, replay::kWaitBound},
                {Op::WaitPhase, 8, 0, 40},
                {Op::WaitTest, 0, 0, 1},
                {Op::Coin, 1, 0, 0}};
    for (size_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        EXPECT_EQ(s.steps[i].op, want[i].op);
        EXPECT_EQ(s.steps[i].a, want[i].a);
        EXPECT_EQ(s.steps[i].b, want[i].b);
        EXPECT_EQ(s.steps[i].bound, want[i].bound);
    }
    EXPECT_EQ(s.steps[1].delay, 5);
    EXPECT_EQ(s.steps[1].text, "wait state 7");
}

// Every script under tests/ and fs-src/replay/ parses, and says in its first
// lines whether it plays under tools/play --replay as it claims or needs the
// plan of the test that runs it.
TEST(ReplayScript, EveryCommittedScriptParsesAndSaysWhetherItNeedsItsTestsPlan) {
    namespace fs = std::filesystem;
    std::vector<fs::path> files;
    for (const char* folder : {"/tests", "/fs-src/replay"}) {
        for (const auto& item : fs::recursive_directory_iterator(testenv::sourceDir() + folder)) {
            if (item.path().extension() == ".replay") {
                files.push_back(item.path());
            }
        }
    }
    EXPECT_GE(files.size(), 11u);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        std::string text;
        ASSERT_TRUE(makefs::ReadFile(file.string(), &text));
        const replay::Script s = replay::ParseScript(text);
        EXPECT_TRUE(s.errors.empty()) << (s.errors.empty() ? "" : s.errors.front());
        EXPECT_GE(s.steps.size(), 4u);
        // The comment that opens the script.
        std::string head;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line) && line.rfind("#", 0) == 0;) {
            head += line + "\n";
        }
        const bool plays = head.find("Plays under tools/play --replay") != std::string::npos;
        const bool needs = head.find("Needs the test's plan") != std::string::npos;
        EXPECT_TRUE(plays != needs) << "its first lines say one of the two:\n" << head;
    }
}

// The player over a board that is not installed: its node's switches and
// coin counts show what the game would read.
class ReplayPlayerTest : public testing::Test {
protected:
    replay::Player make(const std::string& text) {
        replay::Script s = replay::ParseScript(text);
        EXPECT_TRUE(s.errors.empty()) << s.errors.front();
        return replay::Player(std::move(s), board_);
    }
    static replay::GameView at(int mode, int state = -1) {
        replay::GameView v;
        v.mode = mode;
        v.state = state;
        return v;
    }
    VhJvsChain board_{1};
};

TEST_F(ReplayPlayerTest, WaitsForTheNthVisitOfAModeThenCountsItsDelaysInFrames) {
    replay::Player p = make(
        "wait mode advertise 2\n"
        "+10 coin 1\n"
        "+30 press start 1\n"
        "+4 release start 1\n");
    // First visit of the advertise screen, then the title: nothing yet.
    for (int mode : {MODE_ADVERTISE, MODE_ADVERTISE, MODE_TITLE}) {
        p.Frame(at(mode));
    }
    EXPECT_EQ(p.NextStep(), 0u);
    p.Frame(at(MODE_ADVERTISE));  // the second visit begins
    EXPECT_EQ(p.NextStep(), 1u);
    for (int i = 0; i < 9; i++) {
        p.Frame(at(MODE_ADVERTISE));
    }
    EXPECT_EQ(board_.Node(0).CoinCount(1), 0) << "nine frames after the wait";
    p.Frame(at(MODE_ADVERTISE));
    EXPECT_EQ(board_.Node(0).CoinCount(1), 1) << "the tenth frame, slot 1";
    EXPECT_EQ(board_.Node(0).CoinCount(2), 0);
    for (int i = 0; i < 30; i++) {
        p.Frame(at(MODE_TITLE));
    }
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_START, VH_JVS_START);
    EXPECT_FALSE(p.Finished());
    for (int i = 0; i < 4; i++) {
        p.Frame(at(MODE_TITLE));
    }
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_START, 0);
    EXPECT_TRUE(p.Finished());
    EXPECT_FALSE(p.QuitRequested());
    EXPECT_EQ(p.Frames(), 48);
}

TEST_F(ReplayPlayerTest, StepsDueInOneFrameRunTogetherAndStatesAreWaitedFor) {
    replay::Player p = make(
        "press trigger 2\n"
        "press pedal 1\n"
        "press pedal 2\n"
        "press subweapon 2\n"
        "wait state 5\n"
        "release pedal 1\n"
        "+2 quit\n"
        "coin 1\n");
    p.Frame(at(MODE_GAME, 3));
    EXPECT_EQ(p.NextStep(), 4u) << "four steps in the first frame, then the wait";
    EXPECT_EQ(board_.Node(0).Switch(1, 0), VH_JVS_TRIGGER);
    EXPECT_EQ(board_.Node(0).Switch(0, 0), 0x08 | 0x04) << "both pedals on player 1's byte";
    EXPECT_EQ(board_.Node(0).Switch(1, 1), VH_JVS_SUBWEAPON);
    p.Frame(at(MODE_GAME, 4));
    EXPECT_EQ(p.NextStep(), 4u);
    p.Frame(at(MODE_GAME, 5));
    EXPECT_EQ(board_.Node(0).Switch(0, 0), 0x04);
    p.Frame(at(MODE_GAME, 5));
    EXPECT_FALSE(p.QuitRequested());
    p.Frame(at(MODE_GAME, 5));
    EXPECT_TRUE(p.QuitRequested());
    p.Frame(at(MODE_GAME, 5));
    EXPECT_EQ(board_.Node(0).CoinCount(1), 0) << "nothing runs after quit";
}

// A bound on the play: "quit after" ends it that many frames later even
// while a step still waits, and the steps before it run as usual.
TEST_F(ReplayPlayerTest, QuitAfterEndsThePlayAtItsFrameWhileAStepStillWaits) {
    replay::Player p = make(
        "quit after 3\n"
        "coin 1\n"
        "wait state 15\n"
        "coin 2\n");
    for (int frame = 1; frame <= 3; frame++) {
        EXPECT_FALSE(p.QuitRequested()) << "frame " << frame;
        p.Frame(at(MODE_GAME, 7));
    }
    EXPECT_EQ(board_.Node(0).CoinCount(1), 1);
    EXPECT_EQ(p.NextStep(), 2u) << "still waiting for state 15";
    EXPECT_FALSE(p.QuitRequested()) << "three frames after its step, which ran in the first";
    EXPECT_EQ(p.Failure(), "");
    p.Frame(at(MODE_GAME, 7));
    EXPECT_TRUE(p.QuitRequested());
    // The bound came before the script's end: the play failed.
    EXPECT_EQ(p.Failure(),
              "the bound of \"quit after\" (line 1) came before the script's end: line 3, \"wait state 15\", waits "
              "for the game manager's state 15; at frame 4 the game is in mode game, game state 7, mini game phase -1");
    p.Frame(at(MODE_GAME, 15));
    EXPECT_EQ(board_.Node(0).CoinCount(2), 0) << "nothing runs after the end";
}

// A "quit after" whose bound comes after the script's last step ends the
// play as the script's own end, no failure.
TEST_F(ReplayPlayerTest, QuitAfterTheLastStepEndsThePlayWithoutAFailure) {
    replay::Player p = make(
        "quit after 5\n"
        "wait state 7\n"
        "coin 1\n");
    for (int frame = 1; frame <= 6; frame++) {
        p.Frame(at(MODE_GAME, 7));
    }
    EXPECT_TRUE(p.Finished());
    EXPECT_TRUE(p.QuitRequested());
    EXPECT_EQ(p.Failure(), "");
}

// A wait unmet for its bound's frames (counted once its delay is over) ends
// the play with a failure that names the step, its line, what it waited for
// and where the game was, and not a frame before.
TEST_F(ReplayPlayerTest, AWaitUnmetWithinItsBoundEndsThePlayNamingTheStep) {
    struct Case {
        const char* script;
        int frames;  // frames given before the game reaches what the step waits for
        replay::GameView view;
        const char* failure;  // "" when the play goes on
    };
    replay::GameView ranking = at(MODE_RANKING);
    replay::GameView select = at(MODE_GAME, 7);
    select.phase = 3;
    replay::GameView test = at(MODE_WARNING);
    const Case cases[] = {
        {"coin 1\n+10 wait state 26 within 20\ncoin 2\n", 31, ranking,
         "a wait passed its bound of 20 frames: line 2, \"wait state 26 within 20\", waits for the game manager's "
         "state 26; at frame 31 the game is in mode ranking, game state -1, mini game phase -1"},
        {"coin 1\n+10 wait state 26 within 20\ncoin 2\n", 30, ranking, ""},
        {"wait mode advertise 2 within 3\ncoin 2\n", 3, select,
         "a wait passed its bound of 3 frames: line 1, \"wait mode advertise 2 within 3\", waits for the mode "
         "advertise, visit 2; at frame 3 the game is in mode game, game state 7, mini game phase 3"},
        {"wait phase 8 within 4\ncoin 2\n", 4, select,
         "a wait passed its bound of 4 frames: line 1, \"wait phase 8 within 4\", waits for the mini game's phase 8; "
         "at frame 4 the game is in mode game, game state 7, mini game phase 3"},
        {"# the test mode\n\nwait test within 2\ncoin 2\n", 2, test,
         "a wait passed its bound of 2 frames: line 3, \"wait test within 2\", waits for the operator test mode; at "
         "frame 2 the game is in mode warning, game state -1, mini game phase -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script + std::string(" after ") + std::to_string(c.frames) + " frames");
        VhJvsChain board(1);
        replay::Script s = replay::ParseScript(c.script);
        ASSERT_TRUE(s.errors.empty());
        replay::Player p(std::move(s), board);
        // What the game shows first, then (when the play goes on) what the
        // step waits for.
        for (int f = 1; f <= c.frames; f++) {
            p.Frame(f == 1 ? at(MODE_ADVERTISE) : c.view);
        }
        EXPECT_EQ(p.Failure(), c.failure);
        EXPECT_EQ(p.QuitRequested(), *c.failure != '\0');
        if (*c.failure == '\0') {
            continue;
        }
        // Nothing runs once the play has failed, whatever the game does.
        replay::GameView met = at(MODE_ADVERTISE, 26);
        met.phase = 8;
        met.testMode = true;
        p.Frame(met);
        p.Frame(met);
        EXPECT_EQ(board.Node(0).CoinCount(2), 0);
    }
}

// Without a bound of its own a wait takes the default: unmet, it fails on
// the default's frame and not before.
TEST_F(ReplayPlayerTest, AWaitWithoutABoundOfItsOwnTakesTheDefault) {
    replay::Player p = make("wait state 26\n");
    for (int f = 1; f < replay::kWaitBound; f++) {
        p.Frame(at(MODE_GAME, 9));
    }
    EXPECT_EQ(p.Failure(), "");
    p.Frame(at(MODE_GAME, 9));
    EXPECT_NE(p.Failure().find("a wait passed its bound of " + std::to_string(replay::kWaitBound) + " frames"),
              std::string::npos)
        << p.Failure();
}

// A mini game's phase is waited for as a state is: the START of a script
// that cuts a game's rules short comes once they show.
TEST_F(ReplayPlayerTest, PhasesOfTheRunningMiniGameAreWaitedFor) {
    replay::Player p = make(
        "wait state 9\n"
        "wait phase 4\n"
        "+2 press start 1\n");
    replay::GameView view = at(MODE_GAME, 9);
    for (int phase : {-1, 1, 3}) {
        view.phase = phase;
        p.Frame(view);
    }
    EXPECT_EQ(p.NextStep(), 1u) << "in state 9, before phase 4";
    view.phase = 4;
    p.Frame(view);
    EXPECT_EQ(p.NextStep(), 2u);
    p.Frame(view);
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_START, 0);
    p.Frame(view);
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_START, VH_JVS_START);
    EXPECT_TRUE(p.Finished());
}

// The operator test mode: TEST held and let go on the system byte, a wait
// for the test mode, and a later start of the game that goes on from the
// step the earlier one reached.
TEST_F(ReplayPlayerTest, TestSwitchWaitsForTheTestModeAndALaterStartGoesOnFromItsStep) {
    const std::string text =
        "press test\n"
        "+2 release test\n"
        "wait test\n"
        "press service 1\n";
    replay::Player first = make(text);
    first.Frame(at(MODE_WARNING));
    EXPECT_EQ(board_.Node(0).SystemSwitches(), VH_JVS_TEST);
    EXPECT_EQ(board_.Node(0).Switch(0, 0), 0) << "no player's byte";
    first.Frame(at(MODE_WARNING));
    first.Frame(at(MODE_WARNING));
    EXPECT_EQ(board_.Node(0).SystemSwitches(), 0);
    EXPECT_EQ(first.NextStep(), 2u);

    VhJvsChain next(1);
    replay::Player later(replay::ParseScript(text), next, first.NextStep());
    replay::GameView view = at(MODE_POWER_ON);
    for (int i = 0; i < 5; i++) {
        later.Frame(view);
    }
    EXPECT_EQ(later.NextStep(), 2u) << "waits while the test mode does not run";
    view.testMode = true;
    later.Frame(view);
    EXPECT_EQ(next.Node(0).Switch(0, 0), VH_JVS_SERVICE);
    EXPECT_EQ(next.Node(0).SystemSwitches(), 0) << "the steps before its first are not run again";
    EXPECT_TRUE(later.Finished());
}

TEST_F(ReplayPlayerTest, PhotographsAreAskedForInTheFrameTheirStepsRunAndTakenOnce) {
    replay::Player p = make(
        "wait mode title\n"
        "photo first\n"
        "photo second\n"
        "+2 photo third\n");
    p.Frame(at(MODE_ADVERTISE));
    EXPECT_TRUE(p.TakePhotos().empty());
    p.Frame(at(MODE_TITLE));
    EXPECT_EQ(p.TakePhotos(), (std::vector<std::string>{"first", "second"}));
    EXPECT_TRUE(p.TakePhotos().empty()) << "taken once";
    p.Frame(at(MODE_TITLE));
    EXPECT_TRUE(p.TakePhotos().empty());
    p.Frame(at(MODE_TITLE));
    EXPECT_EQ(p.TakePhotos(), std::vector<std::string>{"third"});
}

// Player 2 pedals 4 times a second for 60 frames (8 frames down, 7 up)
// while a later step still runs; player 1's rhythm of 30 is cut short by
// a step of 0 presses.
TEST_F(ReplayPlayerTest, PedalRhythmsPressAndReleaseBesideTheFollowingSteps) {
    replay::Player p = make(
        "pedal 2 4 60\n"
        "+20 coin 1\n"
        "pedal 1 30 100\n"
        "+5 pedal 1 0 1\n");
    std::string p1, p2;
    for (int i = 0; i < 70; i++) {
        p.Frame(at(MODE_GAME, 9));
        const uint8_t sw = board_.Node(0).Switch(0, 0);
        p1 += sw & 0x08 ? '#' : '.';
        p2 += sw & 0x04 ? '#' : '.';
    }
    EXPECT_EQ(p2, "########.......########.......########.......########......." + std::string(10, '.'));
    EXPECT_EQ(p1, std::string(20, '.') + "#.#.#." + std::string(44, '.'));
    EXPECT_EQ(board_.Node(0).CoinCount(1), 1) << "the coin step ran during the rhythm";
    EXPECT_TRUE(p.Finished());
}

// The view's targets: a gun position the test moves, or none.
int g_targetX = -1, g_targetY = -1;
bool fakeTarget(int* x, int* y) {
    if (g_targetX < 0) {
        return false;
    }
    *x = g_targetX;
    *y = g_targetY;
    return true;
}

TEST_F(ReplayPlayerTest, ATrackingGunFollowsTheNearestTargetUntilTheNextAimAndStaysWhenThereIsNone) {
    replay::Player p = make(
        "aim 1 target\n"
        "+4 aim 1 200 200\n");
    auto raw = [](int x, int y) {
        unsigned short rx = 0, ry = 0;
        replay::GunRawFor(0, x, y, &rx, &ry);
        return std::pair<int, int>(rx, ry);
    };
    auto gun = [&] { return std::pair<int, int>(board_.Node(0).Analog(0), board_.Node(0).Analog(1)); };
    replay::GameView v = at(MODE_GAME, 9);
    v.nearestTarget = fakeTarget;
    g_targetX = 40, g_targetY = 60;
    p.Frame(v);
    EXPECT_EQ(gun(), raw(40, 60)) << "from the step's own frame";
    g_targetX = 100, g_targetY = 120;
    p.Frame(v);
    EXPECT_EQ(gun(), raw(100, 120));
    g_targetX = 30, g_targetY = 220;
    p.Frame(v);
    EXPECT_EQ(gun(), raw(30, 220)) << "moved with the target";
    g_targetX = -1;
    p.Frame(v);
    EXPECT_EQ(gun(), raw(30, 220)) << "no target: the gun stays";
    g_targetX = 10, g_targetY = 10;
    p.Frame(v);
    EXPECT_EQ(gun(), raw(200, 200)) << "a plain aim ends the tracking";
    p.Frame(v);
    EXPECT_EQ(gun(), raw(200, 200));
}

TEST_F(ReplayPlayerTest, PullsRunBesideTheStepsForTheirCountAndAStopReleasesTheTrigger) {
    replay::Player p = make(
        "pull 2 3 4\n"
        "wait state 9\n"
        "pull 1 5\n"
        "+2 pull 1 0\n");
    // Player 2: pressed on frames 1, 5, 9, released two frames after each.
    std::string seen;
    for (int f = 0; f < 14; f++) {
        p.Frame(at(MODE_GAME, 7));
        seen += board_.Node(0).Switch(1, 0) & VH_JVS_TRIGGER ? 'X' : '.';
    }
    EXPECT_EQ(seen, "XX..XX..XX....");
    p.Frame(at(MODE_GAME, 9));
    p.Frame(at(MODE_GAME, 9));
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_TRIGGER, VH_JVS_TRIGGER);
    p.Frame(at(MODE_GAME, 9));
    EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_TRIGGER, 0) << "the stop releases a held trigger";
    for (int f = 0; f < 20; f++) {
        p.Frame(at(MODE_GAME, 9));
        EXPECT_EQ(board_.Node(0).Switch(0, 0) & VH_JVS_TRIGGER, 0) << f;
    }
}

TEST_F(ReplayPlayerTest, AimPutsTheGunWhereTheGamesAdjustmentReadsTheWantedUnits) {
    const struct {
        int player, x, y;
    } want[] = {{0, 40, 200}, {1, 128, 20}, {0, 20, 235}, {1, 235, 128}};
    for (const auto& w : want) {
        SCOPED_TRACE(testing::Message() << w.player << " " << w.x << " " << w.y);
        GunAdjustValueType adjust = GunMgr_GetAdjust(unsigned(w.player))->position;
        unsigned short rx = 0, ry = 0;
        ASSERT_TRUE(replay::GunRawFor(w.player, w.x, w.y, &rx, &ry));
        unsigned char x = 0, y = 0;
        EXPECT_EQ(GetAdjstGunPos(&x, &y, rx, ry, &adjust, 0), 1) << "read as on the screen";
        EXPECT_EQ(x, w.x);
        EXPECT_EQ(y, w.y);
    }
}

}  // namespace
