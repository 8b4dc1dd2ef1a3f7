#include "tree.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>

namespace supervise {
namespace {

int PidfdOpen(pid_t pid) { return int(syscall(SYS_pidfd_open, pid, 0)); }

int PidfdSignal(int fd, int signal) { return int(syscall(SYS_pidfd_send_signal, fd, signal, nullptr, 0)); }

// Signals a held process: through its pidfd, or by its pid where the kernel
// has none (the pid is the process's own while it is held still).
void Send(const Held& held, int signal) {
    if (held.fd < 0 || (PidfdSignal(held.fd, signal) != 0 && errno == ENOSYS)) {
        kill(held.pid, signal);
    }
}

// How long EndTree goes on killing what does not end.
const long long kEndBoundMs = 30000;

// The most the still clock (StillMs) goes on by between two readings.
// A quarter of a second: a stop then costs a bound an eighth of the
// leftovers' 2 s at most, and it is far above the time between two readings
// of a process that runs (a nap of 1 to 10 ms and a walk's reads of /proc),
// even on a loaded machine, so running time counts whole (a longer gap would
// only make a bound longer, never shorter).
const long long kTickMs = 250;

// A process's command line, its words joined by spaces; a process that has
// none (a zombie) by its name in brackets, as ps shows it ("" when gone).
std::string CommandOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline");
    std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::replace(all.begin(), all.end(), '\0', ' ');
    while (!all.empty() && all.back() == ' ') {
        all.pop_back();
    }
    if (all.empty()) {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        if (std::getline(comm, name) && !name.empty()) {
            all = "[" + name + "]";
        }
    }
    return all;
}

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

// The clock of the bounds here: it stands still while this process is
// stopped. It goes on by the time between two readings, a tick at most, so
// that a stop (this process's own, or an outer run's, which stops every
// process below it) costs a bound a tick at most; while a bound runs it is
// read every few milliseconds.
long long StillMs() {
    static long long last = NowMs();
    static long long still = 0;
    const long long now = NowMs();
    still += std::min(now - last, kTickMs);
    last = now;
    return still;
}

void NapMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool Stopped(char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X' || state == '?'; }

// Holds child, a process that parent listed as its child: the pidfd names
// that very process once parent still lists it after the open (while
// listed, its pid is not free for another). Where no pidfd can be had (a
// kernel without them, or no descriptor left), the pid alone, as parent
// lists it: the caller uses it only while parent is held still, when the
// list cannot have changed. False when the process is gone.
bool HoldListed(pid_t parent, pid_t child, Held* held) {
    const int fd = PidfdOpen(child);
    if (fd < 0) {
        if (errno == ESRCH) {
            return false;
        }
        *held = {-1, child};
        return true;
    }
    const std::vector<pid_t> now = ChildrenOf(parent);
    if (std::find(now.begin(), now.end(), child) == now.end()) {
        if (fd >= 0) {
            close(fd);
        }
        return false;
    }
    *held = {fd, child};
    return true;
}

// Whether a child held by its pid alone keeps it: while its parent cannot
// reap it (the parent is stopped, or it is this process, which reaps only
// when it asks to).
bool PidHoldsStill(pid_t parent) {
    if (parent == getpid()) {
        return true;
    }
    const char state = StateOf(parent);
    return state == 'T' || state == 't';
}

// Walks the processes below this one level by level. Each process found is
// held and, with stop, stopped and waited for until it has stopped, so that
// its list of children holds still. Processes under except are left out. A
// process that can be held by its pid alone while its parent still runs is
// looked at again on the next pass, a bounded number of times.
// Returns the processes held, parents before their children.
std::vector<Held> Walk(bool stop, const std::vector<pid_t>& except) {
    std::vector<Held> held;
    std::set<pid_t> seen(except.begin(), except.end());
    const int kPasses = 100;
    for (int pass = 0; pass < kPasses; pass++) {
        bool found = false;
        bool waiting = false;
        std::vector<Held> parents = {{-1, getpid()}};
        while (!parents.empty()) {
            std::vector<Held> next;
            for (const Held& parent : parents) {
                for (const pid_t child : ChildrenOf(parent.pid)) {
                    if (std::find(except.begin(), except.end(), child) != except.end()) {
                        continue;
                    }
                    if (seen.count(child) != 0) {
                        // Held on an earlier pass: its children are looked
                        // at again.
                        for (const Held& h : held) {
                            if (h.pid == child) {
                                next.push_back(h);
                            }
                        }
                        continue;
                    }
                    Held h{};
                    if (!HoldListed(parent.pid, child, &h)) {
                        continue;
                    }
                    if (h.fd < 0 && !PidHoldsStill(parent.pid)) {
                        // Its parent still runs: looked at again once it
                        // has stopped.
                        waiting = true;
                        continue;
                    }
                    seen.insert(child);
                    found = true;
                    if (stop) {
                        Send(h, SIGSTOP);
                        // A stop takes effect when the process next leaves
                        // the kernel: a short wait, after which a process
                        // still running (a long uninterruptible read) is
                        // looked at again on the next pass.
                        const long long end = StillMs() + 200;
                        while (!Stopped(StateOf(child)) && StillMs() < end) {
                            NapMs(1);
                        }
                    }
                    // Once its parent holds still, its pid is as good as
                    // its pidfd: the descriptor goes, so that a tree of any
                    // size is walked with a few descriptors.
                    if (h.fd >= 0 && PidHoldsStill(parent.pid)) {
                        close(h.fd);
                        h.fd = -1;
                    }
                    held.push_back(h);
                    next.push_back(h);
                }
            }
            parents.swap(next);
        }
        if (!stop || (!found && !waiting)) {
            break;
        }
        if (!found) {
            NapMs(10);
        }
    }
    return held;
}

}  // namespace

bool PidfdsWork() {
    static const bool work = [] {
        const int fd = PidfdOpen(getpid());
        if (fd >= 0) {
            close(fd);
            return true;
        }
        return errno != ENOSYS;
    }();
    return work;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
    std::vector<pid_t> children;
    const std::string dir = "/proc/" + std::to_string(pid) + "/task";
    DIR* tasks = opendir(dir.c_str());
    if (tasks == nullptr) {
        return children;
    }
    while (dirent* task = readdir(tasks)) {
        if (task->d_name[0] == '.') {
            continue;
        }
        std::ifstream list(dir + "/" + task->d_name + "/children");
        for (pid_t child = 0; list >> child;) {
            if (std::find(children.begin(), children.end(), child) == children.end()) {
                children.push_back(child);
            }
        }
    }
    closedir(tasks);
    return children;
}

char StateOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return '?';
    }
    const size_t close = line.rfind(')');
    if (close == std::string::npos || close + 2 >= line.size()) {
        return '?';
    }
    return line[close + 2];
}

std::vector<Held> StopTree(const std::vector<pid_t>& except) { return Walk(true, except); }

void SignalAndClose(std::vector<Held>& held, int signal) {
    for (const Held& h : held) {
        if (signal != 0) {
            Send(h, signal);
        }
        if (h.fd >= 0) {
            close(h.fd);
        }
    }
    held.clear();
}

void ContinueTree(const std::vector<pid_t>& except) {
    // Children before their parents: a parent still stopped cannot reap a
    // child, so a child held by its pid keeps it until its continue.
    std::vector<Held> held = Walk(false, except);
    std::reverse(held.begin(), held.end());
    SignalAndClose(held, SIGCONT);
}

void ReapEnded(Reaped reaped, void* context) {
    for (;;) {
        int status = 0;
        const pid_t pid = waitpid(-1, &status, WNOHANG);
        if (pid <= 0) {
            return;
        }
        if (reaped != nullptr) {
            reaped(pid, status, context);
        }
    }
}

void EndTree(int grace_ms, const std::vector<pid_t>& except, const std::string& name, Reaped reaped,
             void* context) {
    auto left = [&] {
        for (const pid_t child : ChildrenOf(getpid())) {
            if (std::find(except.begin(), except.end(), child) == except.end()) {
                return true;
            }
        }
        return false;
    };
    ReapEnded(reaped, context);
    if (!left()) {
        return;
    }
    if (grace_ms > 0) {
        std::vector<Held> held = StopTree(except);
        for (const Held& h : held) {
            Send(h, SIGTERM);
        }
        // Children first: a parent still stopped cannot reap a child held
        // by its pid.
        std::reverse(held.begin(), held.end());
        SignalAndClose(held, SIGCONT);
        // On the still clock: a stop of this process (an outer run's
        // Ctrl-Z) does not eat the leftovers' time to clean up.
        const long long end = StillMs() + grace_ms;
        while (StillMs() < end) {
            ReapEnded(reaped, context);
            if (!left()) {
                return;
            }
            NapMs(10);
        }
    }
    // Each round stops what is left, kills it and reaps this process's
    // children; the orphans of a killed process become this process's
    // children and go in the next round. A process that a SIGKILL does not
    // end (one in an uninterruptible sleep that never returns) is named and
    // left once the bound has passed.
    const long long give_up = StillMs() + kEndBoundMs;
    while (left()) {
        if (StillMs() >= give_up) {
            std::string names;
            for (const pid_t child : ChildrenOf(getpid())) {
                if (std::find(except.begin(), except.end(), child) == except.end()) {
                    names += " " + std::to_string(child) + " (" + CommandOf(child) + ", state " + StateOf(child) + ")";
                }
            }
            const std::string line = name + ": these processes did not end " + std::to_string(kEndBoundMs / 1000) +
                                     " s after their SIGKILL and are left:" + names + "\n";
            if (write(2, line.data(), line.size()) < 0) {
            }
            break;
        }
        std::vector<Held> held = StopTree(except);
        SignalAndClose(held, SIGKILL);
        NapMs(5);
        ReapEnded(reaped, context);
    }
    ReapEnded(reaped, context);
}

}  // namespace supervise
