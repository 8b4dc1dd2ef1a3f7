// A person's play through the keyboard and mouse of the game's window,
// driven only by X input events (XTest) on the generated data tree. Each
// start of the game runs as tools/play runs it: the game program's set-up
// (the simulated I/O board whose control panel is the window's input) in a
// process of its own, in run/ beside ../state, started again on the same
// state folder when it ends, the simulated /tmp emptied only before the
// first start. The game's own records tell what it took: its coin count and
// credits, its mode, player 1's and 2's aim, the bookkeeping's trigger
// presses and the operator test mode's flag. The logs go to
// panel-play-logs/ of the working folder, and each is read for lines at
// error or fatal level as the replayed runs' are.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdio_ext.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "cabinet/platform/am_credit.h"
#include "game/app/config_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/io/gun_mgr.h"
#include "game/io/jvs_mgr.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/panel_play.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"

namespace {

namespace fs = std::filesystem;

// What the game's records hold at the end of a frame.
struct Probe {
    int32_t frame = 0;
    int32_t mode = -1;
    int32_t testMode = 0;
    int32_t sightX[2] = {-1, -1}, sightY[2] = {-1, -1};  // gun units
    int32_t offScreen = 1;
    int32_t triggerPresses = -1;  // player 1's, in the bookkeeping
    int32_t coins = 0;            // counted by the credit module
    int32_t credits = 0;
    uint32_t window = 0;
    int32_t lineBuffered = 0;  // the game's standard output
};

// One start of the game program in a child process, as tools/play starts
// build/bin/game, with a frame observer that writes the game's records to a
// pipe.
int RunStart(const std::string& run, int report) {
    if (chdir(run.c_str()) != 0) {
        return 120;
    }
    int frame = 0;
    char name[] = "game";
    char* argv[] = {name, nullptr};
    return panelplay::RunGame(1, argv, ".", [&frame, report]() {
        Probe p;
        p.frame = ++frame;
        p.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
        const ARCADE_CONTEXT* context = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
        p.testMode = context && context->testMode ? 1 : 0;
        if (pGunMgr) {
            for (int k = 0; k < 2; k++) {
                p.sightX[k] = pGunMgr->input[k].x;
                p.sightY[k] = pGunMgr->input[k].y;
            }
            p.offScreen = pGunMgr->input[0].offScreen;
        }
        p.triggerPresses =
            pConfigMgr && pConfigMgr->bookkeeping ? int32_t(pConfigMgr->bookkeeping->player[0].triggerPresses) : -1;
        p.coins = int32_t(amCreditInfo.bookkeeping[AM_CREDIT_BOOK_TOTAL_COIN]);
        p.credits = amCreditInfo.data[0].credit;
        p.window = myapp ? uint32_t(myapp->_window) : 0;
        p.lineBuffered = __flbf(stdout) != 0 ? 1 : 0;
        if (write(report, &p, sizeof(p)) != ssize_t(sizeof(p))) {
            std::_Exit(121);
        }
    });
}

class Start {
public:
    Start(const std::string& run, const std::string& log) {
        int ends[2];
        if (pipe(ends) != 0) {
            return;
        }
        std::fflush(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            close(ends[0]);
            std::FILE* out = std::freopen(log.c_str(), "w", stderr);
            if (out == nullptr || dup2(fileno(stderr), 1) < 0) {
                std::_Exit(122);
            }
            // A log file: the C library buffers standard output by blocks.
            std::setvbuf(stdout, nullptr, _IOFBF, BUFSIZ);
            // Standard error stays unbuffered, as in a run whose shell sends
            // it to a file (freopen buffered it), so its lines are in the log
            // when they are printed.
            std::setvbuf(stderr, nullptr, _IONBF, 0);
            const int result = RunStart(run, ends[1]);
            std::fflush(nullptr);
            std::_Exit(result);
        }
        close(ends[1]);
        fd_ = ends[0];
    }
    ~Start() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            End();
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool Running() const { return pid_ > 0 && fd_ >= 0; }

    // The next frame's records; false once the game has ended (or no frame
    // came for five minutes, times the run's time factor).
    bool Next() {
        static const int limit = int(testenv::Scaled(std::chrono::minutes(5)).count());
        pollfd p = {fd_, POLLIN, 0};
        if (poll(&p, 1, limit) != 1) {
            return false;
        }
        size_t got = 0;
        while (got < sizeof(last_)) {
            const ssize_t n = read(fd_, reinterpret_cast<char*>(&last_) + got, sizeof(last_) - got);
            if (n <= 0) {
                if (n < 0 && errno == EINTR) {
                    continue;
                }
                return false;
            }
            got += size_t(n);
        }
        return true;
    }
    // Frames until the condition holds, at most `frames` of them. The X
    // server may deliver the test's input late on a loaded machine while the
    // game's frames go on: bounds are generous, and only the checks that
    // nothing happens wait them out.
    bool WaitFor(const std::function<bool(const Probe&)>& condition, int frames) {
        for (int i = 0; i < frames; i++) {
            if (!Next()) {
                return false;
            }
            if (condition(last_)) {
                return true;
            }
        }
        return false;
    }
    // Lets n frames pass; false when the game ends first.
    bool Skip(int n) {
        for (int i = 0; i < n; i++) {
            if (!Next()) {
                return false;
            }
        }
        return true;
    }
    // Reads to the game's end and gives its exit status (-1 on a signal).
    int End() {
        while (fd_ >= 0 && Next()) {
        }
        int status = 0;
        while (pid_ > 0 && waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Interrupt() { kill(pid_, SIGINT); }
    const Probe& Last() const { return last_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    Probe last_;
};

// Input through the X server's test extension, as a person's keyboard and
// mouse give it: keys reach the window that has the focus (the game sets
// it to its window), the pointer moves over the screen.
class Hands {
public:
    Hands() : display_(XOpenDisplay(nullptr)) {}
    ~Hands() {
        if (display_) {
            XCloseDisplay(display_);
        }
    }
    bool Ready() {
        int event = 0, error = 0, major = 0, minor = 0;
        return display_ && XTestQueryExtension(display_, &event, &error, &major, &minor);
    }
    void Key(KeySym sym, bool down) {
        XTestFakeKeyEvent(display_, XKeysymToKeycode(display_, sym), down, CurrentTime);
        XFlush(display_);
    }
    void Button(unsigned button, bool down) {
        XTestFakeButtonEvent(display_, button, down, CurrentTime);
        XFlush(display_);
    }
    // The pointer over pixel (x, y) of the window.
    bool MoveOver(uint32_t window, int x, int y) {
        int rx = 0, ry = 0;
        Window child = 0;
        if (!XTranslateCoordinates(display_, window, DefaultRootWindow(display_), x, y, &rx, &ry, &child)) {
            return false;
        }
        XTestFakeMotionEvent(display_, DefaultScreen(display_), rx, ry, CurrentTime);
        XFlush(display_);
        return true;
    }

private:
    Display* display_;
};

// A key held for four frames, then left up for four, as a person taps it.
bool Tap(Hands& hands, Start& game, KeySym key) {
    hands.Key(key, true);
    const bool held = game.Skip(4);
    hands.Key(key, false);
    return held && game.Skip(4);
}

std::string Tail(const std::string& log) {
    std::string text;
    testenv::readFile(log, &text);
    return text.size() > 4000 ? text.substr(text.size() - 4000) : text;
}

// A start's whole log holds no line at error or fatal level that the
// replayed runs do not expect; laterStart: a start after the first over the
// same state folder.
void ExpectCleanLog(const std::string& log, bool laterStart) {
    std::string text;
    ASSERT_TRUE(testenv::readFile(log, &text)) << log;
    logcheck::Checker checker;
    if (laterStart) {
        checker.LaterStart();
    }
    checker.Feed(text);
    checker.Finish();
    EXPECT_EQ(checker.Unexpected(), "") << log;
}

TEST(PanelPlay, KeysAndMouseOfTheWindowPlayACreditAndTestOpensTheMenuAfterTheRestart) {
    ASSERT_FALSE(testenv::displayName().empty());
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    const std::string run = root.file("run");
    const std::string logs = fs::absolute("panel-play-logs").string();
    fs::remove_all(logs);
    fs::create_directories(logs);
    // The power-on of tools/play's run: the simulated /tmp starts empty.
    fs::remove_all(root.file("state/sysroot/tmp"));
    Hands hands;
    ASSERT_TRUE(hands.Ready());
    const int advertise = replay::ModeByName("advertise");
    const int gameMode = replay::ModeByName("game");
    auto inMode = [](int mode) { return [mode](const Probe& p) { return p.mode == mode; }; };

    // The first start: the attract loop.
    {
        Start game(run, logs + "/start-1.log");
        ASSERT_TRUE(game.Running());
        const std::string log = logs + "/start-1.log";
        ASSERT_TRUE(game.WaitFor(inMode(advertise), 20000)) << Tail(log);
        EXPECT_EQ(game.Last().coins, 0);
        // A log keeps the order the game printed its lines in.
        EXPECT_EQ(game.Last().lineBuffered, 1) << "the game's standard output goes out line by line";

        // The photograph key saves the frame on the screen: the advertise
        // screen's labelled placeholders once its movie is up.
        ASSERT_TRUE(game.Skip(30));
        ASSERT_TRUE(Tap(hands, game, XK_F12));
        int w = 0, h = 0;
        std::vector<uint8_t> rgb;
        ASSERT_TRUE(photo::Load(run + "/screen-1.ppm", &w, &h, &rgb)) << Tail(log);
        EXPECT_EQ(w, 640);
        EXPECT_EQ(h, 480);
        EXPECT_GE(photo::ColourCount(rgb), 3);
        // Its line names the folder it is in (the game runs in run/ and is
        // given "."), so a person finds it.
        std::string text;
        ASSERT_TRUE(testenv::readFile(log, &text));
        EXPECT_NE(text.find("play: photograph " + fs::canonical(run).string() + "/screen-1.ppm\n"), std::string::npos)
            << Tail(log);

        // A coin by its key, then START on the title it brings: a credit play.
        ASSERT_TRUE(Tap(hands, game, XK_5));
        ASSERT_TRUE(game.WaitFor([](const Probe& p) { return p.coins == 1; }, 3000)) << Tail(log);
        EXPECT_GE(game.Last().credits, 1);
        // Two quick taps, sent at once: two coins.
        for (int tap = 0; tap < 2; tap++) {
            hands.Key(XK_5, true);
            hands.Key(XK_5, false);
        }
        ASSERT_TRUE(game.WaitFor([](const Probe& p) { return p.coins == 3; }, 3000))
            << "coins " << game.Last().coins << "\n"
            << Tail(log);
        EXPECT_FALSE(game.WaitFor([](const Probe& p) { return p.coins != 3; }, 30)) << "two taps, two coins";
        const int credits = game.Last().credits;
        ASSERT_TRUE(game.Skip(30));
        ASSERT_TRUE(Tap(hands, game, XK_1));
        ASSERT_TRUE(game.WaitFor(inMode(gameMode), 20000)) << Tail(log);
        EXPECT_EQ(game.Last().credits, credits - 1) << "a credit paid the start";

        // The pointer over the window: player 1's sight lands under it. The
        // game puts gun unit u at u / 255 of the screen.
        const uint32_t window = game.Last().window;
        ASSERT_NE(window, 0u);
        struct Spot {
            int x, y;
        };
        for (const Spot spot : {Spot{160, 360}, Spot{500, 100}, Spot{320, 240}}) {
            ASSERT_TRUE(hands.MoveOver(window, spot.x, spot.y));
            const bool landed = game.WaitFor(
                [&](const Probe& p) {
                    return std::abs(p.sightX[0] * 640.0 / 255.0 - spot.x) <= 2.0 &&
                           std::abs(p.sightY[0] * 480.0 / 255.0 - spot.y) <= 2.0;
                },
                3000);
            EXPECT_TRUE(landed) << "pointer at " << spot.x << "," << spot.y << ": sight at unit "
                                << game.Last().sightX[0] << "," << game.Last().sightY[0];
            EXPECT_EQ(game.Last().offScreen, 0);
        }

        // A click of the left button: one trigger press in the bookkeeping.
        const int presses = game.Last().triggerPresses;
        ASSERT_GE(presses, 0);
        hands.Button(1, true);
        ASSERT_TRUE(game.WaitFor([&](const Probe& p) { return p.triggerPresses == presses + 1; }, 3000))
            << "trigger presses " << game.Last().triggerPresses << " after " << presses;
        hands.Button(1, false);
        EXPECT_FALSE(game.WaitFor([&](const Probe& p) { return p.triggerPresses != presses + 1; }, 30))
            << "one click, one press";
        // A double click, sent at once: two presses.
        for (int click = 0; click < 2; click++) {
            hands.Button(1, true);
            hands.Button(1, false);
        }
        ASSERT_TRUE(game.WaitFor([&](const Probe& p) { return p.triggerPresses == presses + 3; }, 3000))
            << "trigger presses " << game.Last().triggerPresses << " after " << presses + 1;
        EXPECT_FALSE(game.WaitFor([&](const Probe& p) { return p.triggerPresses != presses + 3; }, 30))
            << "two clicks, two presses";

        // Player 2's sight follows its keys while they are held.
        const int x2 = game.Last().sightX[1];
        hands.Key(XK_Right, true);
        EXPECT_TRUE(game.WaitFor([&](const Probe& p) { return p.sightX[1] >= x2 + 30; }, 3000)) << x2;
        hands.Key(XK_Right, false);

        // TEST ends the game, as on the cabinet.
        hands.Key(XK_F2, true);
        EXPECT_EQ(game.End(), 0) << Tail(log);
        hands.Key(XK_F2, false);
        ExpectCleanLog(log, false);
    }

    // The boot program starts it again on the same state folder: the marker
    // the game left opens the operator test mode.
    {
        const std::string log = logs + "/start-2.log";
        Start game(run, log);
        ASSERT_TRUE(game.Running());
        ASSERT_TRUE(game.WaitFor([](const Probe& p) { return p.testMode == 1; }, 20000)) << Tail(log);
        ASSERT_TRUE(game.Skip(8));

        // SERVICE moves the menu's cursor from its first link down to EXIT,
        // the thirteenth; TEST takes it back to the attract loop.
        for (int i = 0; i < 12; i++) {
            ASSERT_TRUE(Tap(hands, game, XK_9)) << i;
        }
        ASSERT_TRUE(Tap(hands, game, XK_F2));
        ASSERT_TRUE(game.WaitFor([&](const Probe& p) { return p.testMode == 0 && p.mode == advertise; }, 20000))
            << Tail(log);

        // Ctrl-C ends the run: the game shuts down by itself.
        game.Interrupt();
        EXPECT_EQ(game.End(), 0) << Tail(log);
        std::string text;
        ASSERT_TRUE(testenv::readFile(log, &text));
        EXPECT_NE(text.find("boot: /tmp/tarqboot/test was left"), std::string::npos) << Tail(log);
        ExpectCleanLog(log, true);
    }
}

}  // namespace
