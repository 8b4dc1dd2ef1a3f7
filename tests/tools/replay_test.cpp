// The scripted cabinet input: the script's steps and its errors, and the
// player feeding a simulated board frame by frame, waiting on modes and
// states, with buttons, pedals, coins, gun aim and the end of the play.
#include <gtest/gtest.h>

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
        "+5 photo Route_select-2\n");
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
        {5, Op::Photo, 0, 0, 0, 12},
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
    EXPECT_EQ(s.steps.back().name, "Route_select-2");
}

TEST(ReplayScript, EachBadLineIsReportedWithItsNumberAndLeftOut) {
    const std::string bad[] = {
        "+x coin 1",        "+-3 coin 1",       "+5",           "wait mode nowhere", "wait mode title 0",
        "wait state -1",    "wait frames 3",    "coin 3",       "coin 1 0",          "coin 1 100",
        "press jump 1",     "press start 3",    "release start", "aim 1 256 0",      "aim 3 1 1",
        "aim 1 -1 0",       "quit now",         "shoot 1 2 3",  "photo",             "photo a b",
        "photo ../a",       "photo /tmp/a",     "photo a.ppm",  "photo " + std::string(65, 'a'),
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

TEST(ReplayScript, TheProjectsScriptsParse) {
    for (const char* file : {"/tests/play/coin_and_start.replay", "/fs-src/replay/stage1_route.replay"}) {
        std::string text;
        ASSERT_TRUE(makefs::ReadFile(testenv::sourceDir() + file, &text)) << file;
        const replay::Script s = replay::ParseScript(text);
        EXPECT_TRUE(s.errors.empty()) << file << ": " << (s.errors.empty() ? "" : s.errors.front());
        EXPECT_GE(s.steps.size(), 4u) << file;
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
