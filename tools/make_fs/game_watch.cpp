#include "tools/make_fs/game_watch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "game/app/stop_signals.h"

namespace gamewatch {

namespace {

volatile sig_atomic_t s_first = 0;  // the first stop signal that came
volatile sig_atomic_t s_count = 0;  // requests to stop so far
volatile sig_atomic_t s_hungUp = 0;  // a hang-up came with a request
volatile sig_atomic_t s_game = 0;   // the running start's process (and group)
// When the last request to stop came, in milliseconds of the run's clock.
volatile sig_atomic_t s_requestAtMs = 0;
// Milliseconds the whole run has spent stopped (Ctrl-Z): the run's clock,
// and so every bound, leaves them out.
volatile sig_atomic_t s_stoppedMs = 0;
sigset_t s_unheld;  // the mask before HoldStops
// SIGPIPE as the program found it, for the starts: the boot program itself
// ignores it, so that a reader of its output that is gone (a tee ended by
// the same Ctrl-C) costs the output, not the run.
struct sigaction s_pipeAtStart = {};

// A page shared with every start: the frames it has drawn.
std::atomic<unsigned>* s_frames = nullptr;

// Stops that come this close after a request are that request reaching the
// boot program again: timeout signals the program, then its group; a
// wrapper passes on what its group also got. A person's second Ctrl-C
// comes later than this.
constexpr int kSameRequestMs = 250;

long long MonotonicMs() {
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (long long)t.tv_sec * 1000 + t.tv_nsec / 1000000;
}

// The run's clock in milliseconds: monotonic time less the time stopped.
// The first reading is 0-based so that it fits a sig_atomic_t.
long long s_clockBase = -1;
long long RunMs() {
    if (s_clockBase < 0) {
        s_clockBase = MonotonicMs();
    }
    return MonotonicMs() - s_clockBase - s_stoppedMs;
}

// The signal a stop goes on to the game as: the game takes SIGINT and
// SIGTERM, and a hang-up asks it to shut down as SIGTERM does.
int ToGame(int signal) { return signal == SIGHUP ? SIGTERM : signal; }

void OnStop(int signal) {
    const int saved = errno;
    const long long now = RunMs();
    // A terminal hangs up once: every hang-up after the one that came with
    // a request is that request, however late. The shell passes its SIGHUP
    // on to its job, and the kernel sends its own to the group that had the
    // terminal when the shell ends, which on a busy machine is long after.
    const bool sameHangUp = signal == SIGHUP && s_hungUp;
    if (signal == SIGHUP) {
        s_hungUp = 1;
    }
    if (sameHangUp || (s_count > 0 && now - s_requestAtMs < kSameRequestMs)) {
        errno = saved;
        return;
    }
    s_requestAtMs = sig_atomic_t(now);
    if (s_first == 0) {
        s_first = signal;
    }
    s_count = s_count + 1;
    // Only the first goes on: the watch ends the start on a second.
    if (s_count == 1 && s_game > 0) {
        kill(-pid_t(s_game), ToGame(signal));
    }
    errno = saved;
}

// Ctrl-Z: the start's group stops, then the boot program; SIGCONT (fg)
// lets the boot program go on, and it lets the start go on.
void OnSuspend(int) {
    const int saved = errno;
    const pid_t game = s_game;
    if (game > 0) {
        kill(-game, SIGSTOP);
    }
    const long long before = MonotonicMs();
    raise(SIGSTOP);
    s_stoppedMs = sig_atomic_t(s_stoppedMs + (MonotonicMs() - before));
    if (game > 0) {
        kill(-game, SIGCONT);
    }
    errno = saved;
}

// The requests to stop the boot program takes, and with them Ctrl-Z.
constexpr int kStops[] = {SIGINT, SIGTERM, SIGHUP};

sigset_t TakenSet() {
    sigset_t set;
    sigemptyset(&set);
    for (int stop : kStops) {
        sigaddset(&set, stop);
    }
    sigaddset(&set, SIGTSTP);
    return set;
}

const char* StopName(int signal) {
    switch (signal) {
        case SIGINT:
            return "interrupt (SIGINT)";
        case SIGHUP:
            return "hang-up (SIGHUP)";
        default:
            return "SIGTERM";
    }
}

double RunSeconds() { return double(RunMs()) / 1000; }

unsigned Frames() { return s_frames ? s_frames->load(std::memory_order_relaxed) : 0; }

}  // namespace

Bounds BoundsFromEnvironment(bool replay) {
    Bounds bounds;
    bounds.afterStop = AppSecondsFromEnvironment("ARCADE_PLAY_STOP_SECONDS", 60);
    bounds.noFrame = replay ? AppSecondsFromEnvironment("ARCADE_PLAY_FRAME_SECONDS", 600) : 0;
    return bounds;
}

void TakeStopSignals() {
    RunMs();
    struct sigaction take = {};
    take.sa_handler = OnStop;
    // One handler at a time: a stop does not cut into a Ctrl-Z's stop.
    take.sa_mask = TakenSet();
    for (int signal : kStops) {
        struct sigaction was = {};
        sigaction(signal, nullptr, &was);
        // A stop the caller ignores stays ignored: a hang-up under nohup
        // (the run is meant to outlive its terminal), an interrupt for a
        // script's background job (a Ctrl-C at the terminal is not for it).
        if (was.sa_handler == SIG_IGN) {
            continue;
        }
        sigaction(signal, &take, nullptr);
    }
    struct sigaction ignore = {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &ignore, &s_pipeAtStart);
    struct sigaction suspend = take;
    suspend.sa_handler = OnSuspend;
    sigaction(SIGTSTP, &suspend, nullptr);
    if (s_frames == nullptr) {
        void* page = mmap(nullptr, sizeof(std::atomic<unsigned>), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS,
                          -1, 0);
        if (page != MAP_FAILED) {
            s_frames = new (page) std::atomic<unsigned>(0);
        }
    }
}

int StopSignal() { return s_first; }

void HoldStops() {
    const sigset_t held = TakenSet();
    sigprocmask(SIG_BLOCK, &held, &s_unheld);
}

void ReleaseStops() { sigprocmask(SIG_SETMASK, &s_unheld, nullptr); }

void FrameDrawn() {
    if (s_frames) {
        s_frames->fetch_add(1, std::memory_order_relaxed);
    }
}

Start StartGame(const std::function<int()>& body) {
    Start start;
    int out[2][2];
    if (pipe2(out[0], O_CLOEXEC) != 0) {
        std::perror("play_replay: pipe");
        ReleaseStops();
        return start;
    }
    if (pipe2(out[1], O_CLOEXEC) != 0) {
        std::perror("play_replay: pipe");
        close(out[0][0]);
        close(out[0][1]);
        ReleaseStops();
        return start;
    }
    std::fflush(nullptr);
    const pid_t parent = getpid();
    const pid_t child = fork();
    if (child < 0) {
        std::perror("play_replay: fork");
        for (auto& ends : out) {
            close(ends[0]);
            close(ends[1]);
        }
        ReleaseStops();
        return start;
    }
    if (child == 0) {
        setpgid(0, 0);
        // A boot program that is gone (killed, say) takes its start with it.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent) {
            _exit(128 + SIGKILL);
        }
        for (int stop : kStops) {
            struct sigaction was = {};
            sigaction(stop, nullptr, &was);
            if (was.sa_handler != SIG_IGN) {
                signal(stop, SIG_DFL);
            }
        }
        signal(SIGTSTP, SIG_DFL);
        sigaction(SIGPIPE, &s_pipeAtStart, nullptr);
        // This program keeps the run's bound and ends the game on a second
        // request: the game's own rules for them step aside.
        AppStopSignalsSupervised();
        ReleaseStops();
        for (int i = 0; i < 2; i++) {
            close(out[i][0]);
            dup2(out[i][1], i + 1);
            close(out[i][1]);
        }
        std::exit(body());
    }
    // Set on both sides: whichever runs first, the group exists before a
    // stop goes on to it.
    setpgid(child, child);
    s_game = child;
    ReleaseStops();
    start.pid = child;
    for (int i = 0; i < 2; i++) {
        close(out[i][1]);
        start.out[i] = out[i][0];
    }
    return start;
}

int StartResult(const Outcome& outcome) {
    if (outcome.ended == Ended::kNoFrame) {
        return kBoundPassed;
    }
    return WIFEXITED(outcome.status) ? WEXITSTATUS(outcome.status) : 128 + WTERMSIG(outcome.status);
}

int StopStatus() {
    const int stop = s_first;
    return stop != 0 ? 128 + stop : -1;
}

Outcome Watch(const Start& start, const Bounds& bounds,
              const std::function<void(int stream, std::string_view bytes)>& sink) {
    Outcome outcome;
    pollfd fds[2] = {{start.out[0], POLLIN, 0}, {start.out[1], POLLIN, 0}};
    int open = 2;
    bool reaped = false;
    bool killed = false;
    double stopAt = -1;
    double reapedAt = 0;
    unsigned frames = Frames();
    double frameAt = RunSeconds();
    char buffer[4096];
    constexpr int kTickMs = 200;
    // Output still open this long after the start's end (a process it left
    // behind holds it) is no longer waited for.
    constexpr double kAfterEndSeconds = 5;
    const auto endGroup = [&](Ended why, const std::string& line) {
        std::fprintf(stderr, "%s\n", line.c_str());
        kill(-start.pid, SIGKILL);
        killed = true;
        outcome.ended = why;
    };
    while (open > 0 || !reaped) {
        const int ready = open > 0 ? poll(fds, 2, kTickMs) : poll(nullptr, 0, kTickMs);
        if (ready > 0) {
            for (int i = 0; i < 2; i++) {
                if (fds[i].fd < 0 || fds[i].revents == 0) {
                    continue;
                }
                const ssize_t n = read(fds[i].fd, buffer, sizeof(buffer));
                if (n > 0) {
                    sink(i + 1, std::string_view(buffer, size_t(n)));
                } else if (n == 0 || errno != EINTR) {
                    close(fds[i].fd);
                    fds[i].fd = -1;
                    open--;
                }
            }
        }
        const double now = RunSeconds();
        if (!reaped) {
            int status = 0;
            if (waitpid(start.pid, &status, WNOHANG) == start.pid) {
                reaped = true;
                reapedAt = now;
                outcome.status = status;
                s_game = 0;
            }
        } else if (open > 0 && now - reapedAt > kAfterEndSeconds) {
            for (pollfd& p : fds) {
                if (p.fd >= 0) {
                    close(p.fd);
                    p.fd = -1;
                }
            }
            open = 0;
        }
        if (reaped || killed) {
            continue;
        }
        if (s_count >= 2) {
            endGroup(Ended::kSecondStop, std::string("play_replay: after the ") + StopName(s_first) +
                                             ", a second stop signal came: it is ended with SIGKILL");
        } else if (s_first != 0) {
            if (stopAt < 0) {
                stopAt = now;
                std::fprintf(stderr,
                             "play_replay: the %s goes on to the game%s, which shuts down; a second one ends it at "
                             "once\n",
                             StopName(s_first), s_first == SIGHUP ? " as SIGTERM" : "");
            } else if (bounds.afterStop > 0 && now - stopAt >= bounds.afterStop) {
                char line[200];
                std::snprintf(line, sizeof(line),
                              "play_replay: the game has not ended %g s after the %s: it is ended with SIGKILL",
                              bounds.afterStop, StopName(s_first));
                endGroup(Ended::kStopBound, line);
            }
        } else if (bounds.noFrame > 0) {
            const unsigned drawn = Frames();
            if (drawn != frames) {
                frames = drawn;
                frameAt = now;
            } else if (now - frameAt >= bounds.noFrame) {
                char line[200];
                std::snprintf(line, sizeof(line),
                              "replay: the game has drawn no frame for %g s: it is ended with SIGKILL",
                              bounds.noFrame);
                endGroup(Ended::kNoFrame, line);
            }
        }
    }
    // What ended a start that a stop reached: the line says it, as the
    // SIGKILL lines above do for the watch's own ends.
    if (!killed && s_first != 0 && stopAt >= 0) {
        if (WIFSIGNALED(outcome.status)) {
            std::fprintf(stderr, "play_replay: the game was ended by signal %d at its default\n",
                         WTERMSIG(outcome.status));
        } else {
            std::fprintf(stderr, "play_replay: the game shut down after the %s, with status %d\n", StopName(s_first),
                         WEXITSTATUS(outcome.status));
        }
    }
    return outcome;
}

}  // namespace gamewatch
