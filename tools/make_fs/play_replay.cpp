// play_replay: the cabinet's boot program around the game program, with
// the cabinet's inputs from a script of steps or from the game's window.
//     play_replay [--power-on] <script> [game arguments]
//     play_replay [--power-on] --panel [game arguments]
// --power-on (tools/play's) empties the simulated /tmp of the state folder
// first, after checking that every state file is absent or readable (a run
// with one that is not ends at once with status 1, its line last).
// Each start of the game runs in a process of its own, which starts as the
// game program does (system services, the simulated I/O board, the game's
// start-up) with SIGINT and SIGTERM at their defaults until the game takes
// them, so that an interrupt ends it at any moment.
//
// With a script, its steps are fed through the board frame by frame; a
// "quit" step ends the game, otherwise it runs on after the script for a
// person to watch. Photographs the script asks for go to the working folder.
// A wait that passes its bound (or a "quit after" bound that comes before the
// script's end) ends the game through its own shut-down and the run with
// status 4, after a line that names the step, its line, what it waited for
// and where the game was.
// When the game ends with steps of the script still to come (TEST ends it),
// the game is started again on the same state folder and the script goes on
// from there.
//
// With --panel a person plays on the keyboard and mouse of the game's window
// (tools/make_fs/panel_play.h), and the game is started again whenever it
// ends by itself (TEST ends it) with status 0.
//
// SIGINT or SIGTERM to this program goes on to the running start (a process
// group of its own, so that a Ctrl-C reaches it once, through here), and no
// start follows; the run then ends with 128 plus the signal's number (130
// for an interrupt, as a shell reports a program the signal ended), whether
// the game was still starting (the signal at its default ends it) or had
// taken the signal and shut down, unless the game ended with a fault. A
// second stop signal, or a game still running a minute after the first,
// ends the game with SIGKILL (game_watch.h), with the same status; a
// replayed game that draws no frame for ten minutes is ended so too, with
// status 4. Each start's output passes through this program on its
// way to ours, which reads it for lines at error or fatal level
// (log_check.h): a run that printed any line the run does not expect ends
// with status 3 (unless the game's own status is already a failure) after
// listing them.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/app/app_call.h"
#include "game/app/game_mgr.h"
#include "game/app/mode_ctrl.h"
#include "game/app/my_app.h"
#include "game/app/startup.h"
#include "game/io/jvs_mgr.h"
#include "game/minigame/mini_game.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/game_watch.h"
#include "tools/make_fs/game_targets.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/panel_play.h"
#include "tools/make_fs/photo.h"
#include "tools/make_fs/replay.h"
#include "varenholt/jvs/vh_jvs.h"
#include "varenholt/state/vh_state.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace {

class ReplayDriver : public AppCallRecorder {
public:
    explicit ReplayDriver(replay::Player& player) : player_(player) {}

    bool Call(const char* name) override {
        if (std::strcmp(name, "glXSwapBuffers") == 0) {
            gamewatch::FrameDrawn();
            replay::GameView view;
            view.mode = ModeCtrl ? ModeCtrl->m_CurrentMode : -1;
            view.state = pGameMgr ? pGameMgr->state : -1;
            view.phase = pGameMgr && pGameMgr->miniGame ? pGameMgr->miniGame->phase : -1;
            const ARCADE_CONTEXT* context = pJvsMgr ? pJvsMgr->GetArcadeContext(0) : nullptr;
            view.testMode = context && context->testMode;
            view.nearestTarget = replay::NearestGameTarget;
            // The game manager's state changes go to the log, so a person
            // (or a script's author) sees how far the play has come.
            if (view.state != lastState_) {
                std::fprintf(stderr, "replay: frame %d, game state %d\n", player_.Frames(), view.state);
                lastState_ = view.state;
            }
            // A line now and then, so that a slow stretch shows how far it is.
            if (player_.Frames() % 300 == 0) {
                std::fprintf(stderr, "replay: frame %d, mode %s\n", player_.Frames(), replay::ModeName(view.mode));
            }
            const size_t before = player_.NextStep();
            player_.Frame(view);
            if (player_.NextStep() != before) {
                std::fprintf(stderr, "replay: frame %d, mode %s, %zu of the script's steps done\n", player_.Frames(),
                             replay::ModeName(view.mode), player_.NextStep());
            }
            for (const std::string& name : player_.TakePhotos()) {
                const std::string file = name + ".ppm";
                if (myapp && photo::Save(file, myapp->_width, myapp->_height)) {
                    std::fprintf(stderr, "replay: frame %d, photograph %s\n", player_.Frames(), file.c_str());
                } else {
                    std::fprintf(stderr, "replay: frame %d, cannot write the photograph %s\n", player_.Frames(),
                                 file.c_str());
                }
            }
            if (!player_.Failure().empty() && !failureShown_) {
                std::fprintf(stderr, "replay: frame %d, the play ends, %s\n", player_.Frames(),
                             player_.Failure().c_str());
                failureShown_ = true;
            }
            if (player_.QuitRequested() && myapp) {
                myapp->_bQuit = 1;
            }
        }
        return true;
    }

private:
    replay::Player& player_;
    int lastState_ = -1;
    bool failureShown_ = false;
};


// What one start of the game tells the boot program's side when it ends.
struct Progress {
    size_t next = 0;  // the script's next step
    int quit = 0;     // a quit step ended it
    int failed = 0;   // a bound of the script ended it
};

// One start of the game, in the child process: the script from step first.
int RunGame(const replay::Script& script, size_t first, int report, int argc, char** argv) {
    Progress progress;
    const int result = panelplay::WithCabinet([&](VhJvsChain& ioBoard) {
        replay::Player player(script, ioBoard, first);
        ReplayDriver driver(player);
        AppCallSetRecorder(&driver);
        const int game = TarqMain(argc, argv);
        AppCallSetRecorder(nullptr);
        progress.next = player.NextStep();
        progress.quit = player.QuitRequested() ? 1 : 0;
        progress.failed = player.Failure().empty() ? 0 : 1;
        return game;
    });
    if (write(report, &progress, sizeof(progress)) != ssize_t(sizeof(progress))) {
        std::fprintf(stderr, "play_replay: cannot report the start's progress\n");
    }
    close(report);
    return result;
}

bool WriteAll(int fd, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// Lists the lines at error or fatal level that the run does not expect;
// the run's status: the game's, or 3 when the game ended well but printed
// such lines.
int JudgeOutput(logcheck::Checker (&checkers)[2], int result) {
    size_t count = 0;
    std::string lines;
    for (logcheck::Checker& c : checkers) {
        c.Finish();
        count += c.UnexpectedCount();
        lines += c.Unexpected();
    }
    if (count == 0) {
        return result;
    }
    constexpr size_t kShown = 4000;
    std::fprintf(stderr,
                 "play_replay: the game printed %zu lines at error or fatal level that the run does not expect "
                 "(tools/make_fs/log_check.cpp lists those it expects):\n%s%s",
                 count, lines.substr(0, kShown).c_str(), lines.size() > kShown ? "...\n" : "");
    return result != 0 ? result : 3;
}

}  // namespace

int main(int argc, char** argv) {
    // --power-on: the run is a power-on of the cabinet, whose /tmp starts
    // empty, so the marker an earlier session left for the boot program
    // does not send the first start to the operator test mode. A state file
    // that cannot be read stops the run first, with nothing written.
    if (argc >= 2 && std::strcmp(argv[1], "--power-on") == 0) {
        if (!vhStateCheckReadable()) {
            return 1;
        }
        std::error_code ignored;
        std::filesystem::remove_all(vhSysRoot() + "/tmp", ignored);
        argv[1] = argv[0];
        argv++;
        argc--;
    }
    const bool panel = argc >= 2 && std::strcmp(argv[1], "--panel") == 0;
    if (argc < 2) {
        std::fprintf(stderr, "usage: play_replay [--power-on] <script> [game arguments]\n"
                             "       play_replay [--power-on] --panel [game arguments]\n");
        return 2;
    }
    replay::Script script;
    if (!panel) {
        std::string text;
        if (!makefs::ReadFile(argv[1], &text)) {
            std::fprintf(stderr, "play_replay: cannot read %s\n", argv[1]);
            return 1;
        }
        script = replay::ParseScript(text);
        for (const std::string& e : script.errors) {
            std::fprintf(stderr, "%s: %s\n", argv[1], e.c_str());
        }
        if (!script.errors.empty()) {
            return 1;
        }
        std::fprintf(stderr, "replay: the script drives the cabinet's I/O board; the keys and mouse of the game's "
                             "window do nothing\n");
    }
    const std::string scriptFile = panel ? "" : argv[1];
    // The game sees its own name and the arguments after the first.
    argv[1] = argv[0];

    gamewatch::TakeStopSignals();
    const gamewatch::Bounds bounds = gamewatch::BoundsFromEnvironment(!panel);

    logcheck::Checker checkers[2];
    const auto passOn = [&checkers](int stream, std::string_view bytes) {
        WriteAll(stream, bytes.data(), bytes.size());
        checkers[stream - 1].Feed(bytes);
    };
    size_t first = 0;
    int result = 0;
    bool failed = false;
    bool killedAfterStop = false;
    for (int start = 1;; start++) {
        gamewatch::HoldStops();
        if (gamewatch::StopSignal()) {
            gamewatch::ReleaseStops();
            break;
        }
        int pipeEnds[2];
        if (pipe2(pipeEnds, O_CLOEXEC) != 0) {
            std::perror("play_replay: pipe");
            return 1;
        }
        const gamewatch::Start game = gamewatch::StartGame([&]() -> int {
            close(pipeEnds[0]);
            if (panel) {
                close(pipeEnds[1]);
                return panelplay::RunGame(argc - 1, argv + 1, ".");
            }
            return RunGame(script, first, pipeEnds[1], argc - 1, argv + 1);
        });
        close(pipeEnds[1]);
        if (game.pid < 0) {
            close(pipeEnds[0]);
            return 1;
        }
        const gamewatch::Outcome outcome = gamewatch::Watch(game, bounds, passOn);
        Progress progress;
        const bool reported = read(pipeEnds[0], &progress, sizeof(progress)) == ssize_t(sizeof(progress));
        close(pipeEnds[0]);
        result = gamewatch::StartResult(outcome);
        if (outcome.ended == gamewatch::Ended::kNoFrame) {
            break;
        }
        if (outcome.ended != gamewatch::Ended::kItself) {
            killedAfterStop = true;
        }
        if (gamewatch::StopSignal()) {
            break;
        }
        // Started again only when the game ended by itself: with status 0 on
        // a person's play; on its way through the script otherwise (not
        // after a quit step, after the script's end, a start that took no
        // step, or a fault).
        if (panel) {
            if (result != 0) {
                std::fprintf(stderr, "play: the game ended with status %d (start %d); it is not started again\n",
                             result, start);
                break;
            }
            std::fprintf(stderr, "play: the game ended (start %d); %s, as the cabinet's boot program starts it\n",
                         start, std::string(logcheck::kRestartLine).c_str());
        } else {
            failed = reported && progress.failed;
            if (!reported || progress.quit || progress.next >= script.steps.size() || progress.next == first) {
                break;
            }
            std::fprintf(stderr, "replay: start %d of the game ended with %zu of the script's %zu steps done; %s\n",
                         start, progress.next, script.steps.size(), std::string(logcheck::kRestartLine).c_str());
            first = progress.next;
        }
        for (logcheck::Checker& c : checkers) {
            c.Finish();
            c.LaterStart();
        }
    }
    // One status for a signal at any moment: a game that took it and shut
    // down well, one ended with SIGKILL after it, or a signal between two
    // starts, ends the run as a game the signal ended at its default.
    const int stopStatus = gamewatch::StopStatus(result, killedAfterStop);
    if (stopStatus >= 0) {
        result = stopStatus;
    } else if (failed) {
        std::fprintf(stderr, "play_replay: the play went another way than %s expects (the \"the play ends\" line "
                             "above); status %d\n",
                     scriptFile.c_str(), result != 0 ? result : gamewatch::kBoundPassed);
        result = result != 0 ? result : gamewatch::kBoundPassed;
    }
    return JudgeOutput(checkers, result);
}
