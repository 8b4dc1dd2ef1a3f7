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
volatile sig_atomic_t s_count = 0;  // stop signals so far
volatile sig_atomic_t s_game = 0;   // the running start's process (and group)
sigset_t s_unheld;                  // the mask before HoldStops

// A page shared with every start: the frames it has drawn.
std::atomic<unsigned>* s_frames = nullptr;

void OnStop(int signal) {
    if (s_first == 0) {
        s_first = signal;
    }
    s_count = s_count + 1;
    // Only the first goes on: the watch ends the start on a second.
    if (s_count == 1 && s_game > 0) {
        kill(-pid_t(s_game), signal);
    }
}

double Now() {
    timespec t = {};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

double Seconds(const char* name, double byDefault) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') {
        return byDefault;
    }
    char* end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0' || value < 0) {
        std::fprintf(stderr, "play_replay: %s=%s is not a number of seconds; %g is used\n", name, text, byDefault);
        return byDefault;
    }
    return value;
}

const char* StopName(int signal) { return signal == SIGINT ? "interrupt (SIGINT)" : "SIGTERM"; }

unsigned Frames() { return s_frames ? s_frames->load(std::memory_order_relaxed) : 0; }

}  // namespace

Bounds BoundsFromEnvironment(bool replay) {
    Bounds bounds;
    bounds.afterStop = Seconds("ARCADE_PLAY_STOP_SECONDS", 60);
    bounds.noFrame = replay ? Seconds("ARCADE_PLAY_FRAME_SECONDS", 600) : 0;
    return bounds;
}

void TakeStopSignals() {
    struct sigaction take = {};
    take.sa_handler = OnStop;
    sigemptyset(&take.sa_mask);
    sigaction(SIGINT, &take, nullptr);
    sigaction(SIGTERM, &take, nullptr);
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
    const sigset_t stops = AppStopSignalSet();
    sigprocmask(SIG_BLOCK, &stops, &s_unheld);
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
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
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

int StopStatus(int result, bool killedAfterStop) {
    const int stop = s_first;
    if (stop != 0 && (result == 0 || result == 128 + stop || killedAfterStop)) {
        return 128 + stop;
    }
    return -1;
}

Outcome Watch(const Start& start, const Bounds& bounds,
              const std::function<void(int stream, std::string_view bytes)>& sink) {
    Outcome outcome;
    pollfd fds[2] = {{start.out[0], POLLIN, 0}, {start.out[1], POLLIN, 0}};
    int open = 2;
    bool reaped = false;
    bool killed = false;
    double stopAt = 0;
    double reapedAt = 0;
    unsigned frames = Frames();
    double frameAt = Now();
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
        const double now = Now();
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
            if (stopAt == 0) {
                stopAt = now;
                std::fprintf(stderr,
                             "play_replay: the %s goes on to the game, which shuts down; a second one ends it at "
                             "once\n",
                             StopName(s_first));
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
    return outcome;
}

}  // namespace gamewatch
