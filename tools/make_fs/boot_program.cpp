#include "tools/make_fs/boot_program.h"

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

#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/game_watch.h"
#include "tools/make_fs/log_check.h"
#include "varenholt/state/vh_state.h"
#include "varenholt/sysroot/vh_sysroot.h"

namespace bootprogram {

namespace {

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

int Main(int argc, char** argv, const Game& game) {
    // --state-check: whether a run holds the state folder, asked before a
    // set-up spends its time on a run that could not start.
    if (argc >= 2 && std::strcmp(argv[1], "--state-check") == 0) {
        if (!vhStateHold()) {
            return kStateHeld;
        }
        vhStateRelease();
        return 0;
    }
    // Taken first of all: a stop from the program's first instant ends the
    // run (none is dropped, nothing is started after it).
    gamewatch::TakeStopSignals();
    // The state folder is the run's alone for as long as it runs, its
    // starts of the game included (they inherit the hold): a second run on
    // it ends here, before anything in it changes.
    if (!vhStateHold()) {
        return 1;
    }
    // --power-on: the run is a power-on of the cabinet, whose /tmp starts
    // empty, so the marker an earlier session left for the boot program
    // does not send the first start to the operator test mode. A state file
    // that cannot be read stops the run first, with nothing written.
    if (argc >= 2 && std::strcmp(argv[1], "--power-on") == 0) {
        if (!vhStateCheckReadable()) {
            return 1;
        }
        vhStateRemoveTemporaries();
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

    const gamewatch::Bounds bounds = gamewatch::BoundsFromEnvironment(!panel);

    logcheck::Checker checkers[2];
    // Output whose reader is gone (a tee or pager that a Ctrl-C ended too)
    // is dropped from then on; the run goes on to its end.
    bool gone[2] = {false, false};
    const auto passOn = [&checkers, &gone](int stream, std::string_view bytes) {
        if (!gone[stream - 1] && !WriteAll(stream, bytes.data(), bytes.size())) {
            gone[stream - 1] = true;
        }
        checkers[stream - 1].Feed(bytes);
    };
    size_t first = 0;
    int result = 0;
    bool failed = false;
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
        const gamewatch::Start started = gamewatch::StartGame([&]() -> int {
            close(pipeEnds[0]);
            if (panel) {
                close(pipeEnds[1]);
                return game.panel(argc - 1, argv + 1);
            }
            Progress progress;
            const int result = game.scripted(script, first, &progress, argc - 1, argv + 1);
            if (write(pipeEnds[1], &progress, sizeof(progress)) != ssize_t(sizeof(progress))) {
                std::fprintf(stderr, "play_replay: cannot report the start's progress\n");
            }
            close(pipeEnds[1]);
            return result;
        });
        close(pipeEnds[1]);
        if (started.pid < 0) {
            close(pipeEnds[0]);
            return 1;
        }
        const gamewatch::Outcome outcome = gamewatch::Watch(started, bounds, passOn);
        Progress progress;
        const bool reported = read(pipeEnds[0], &progress, sizeof(progress)) == ssize_t(sizeof(progress));
        close(pipeEnds[0]);
        result = gamewatch::StartResult(outcome);
        if (outcome.ended == gamewatch::Ended::kNoFrame) {
            break;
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
    // One status for a signal at any moment: a run that a stop reached ends
    // as a program the signal ended at its default, whatever the game's
    // shut-down ended with (a game whose X server went with the same stop
    // ends with 1); the log keeps the game's lines and the watch's.
    const int stopStatus = gamewatch::StopStatus();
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

void EndRun(int status) {
    std::fflush(nullptr);
    const int stop = gamewatch::StopSignal();
    if (stop != 0 && status == 128 + stop) {
        struct sigaction fallback = {};
        fallback.sa_handler = SIG_DFL;
        sigaction(stop, &fallback, nullptr);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, stop);
        sigprocmask(SIG_UNBLOCK, &only, nullptr);
        raise(stop);
    }
    std::exit(status);
}

}  // namespace bootprogram
