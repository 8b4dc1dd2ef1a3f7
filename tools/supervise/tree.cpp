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

long long NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1000LL + t.tv_nsec / 1000000;
}

void NapMs(int ms) {
    timespec t{ms / 1000, (ms % 1000) * 1000000L};
    while (nanosleep(&t, &t) != 0 && errno == EINTR) {
    }
}

bool Stopped(char state) { return state == 'T' || state == 't' || state == 'Z' || state == 'X' || state == '?'; }

// Holds child, a process that parent listed as its child: the pidfd names
// that very process once parent still lists it after the open (while
// listed, its pid is not free for another). Without pidfds, the pid alone,
// as parent lists it. False when it is gone.
bool HoldListed(pid_t parent, pid_t child, Held* held) {
    const int fd = PidfdOpen(child);
    if (fd < 0 && errno != ENOSYS) {
        return false;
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

// Walks the processes below this one level by level. Each process found is
// held, given signal (when not 0) and, with stop, waited for until it has
// stopped so that its list of children holds still. Processes under except
// are left out. Returns the processes held.
std::vector<Held> Walk(bool stop, int signal, const std::vector<pid_t>& except) {
    std::vector<Held> fds;
    std::set<pid_t> seen(except.begin(), except.end());
    for (bool found = true; found;) {
        found = false;
        std::vector<pid_t> parents = {getpid()};
        while (!parents.empty()) {
            std::vector<pid_t> next;
            for (const pid_t parent : parents) {
                for (const pid_t child : ChildrenOf(parent)) {
                    if (seen.count(child) != 0) {
                        if (std::find(except.begin(), except.end(), child) == except.end()) {
                            next.push_back(child);
                        }
                        continue;
                    }
                    Held held{};
                    if (!HoldListed(parent, child, &held)) {
                        continue;
                    }
                    seen.insert(child);
                    found = true;
                    if (stop) {
                        Send(held, SIGSTOP);
                        // A stop takes effect when the process next leaves
                        // the kernel: a short wait, after which a process
                        // still running (a long uninterruptible read) is
                        // looked at again on the next pass.
                        const long long end = NowMs() + 200;
                        while (!Stopped(StateOf(child)) && NowMs() < end) {
                            NapMs(1);
                        }
                    }
                    if (signal != 0) {
                        Send(held, signal);
                    }
                    fds.push_back(held);
                    next.push_back(child);
                }
            }
            parents.swap(next);
        }
        if (!stop) {
            break;
        }
    }
    return fds;
}

}  // namespace

bool PidfdsWork() {
    const int fd = PidfdOpen(getpid());
    if (fd >= 0) {
        close(fd);
        return true;
    }
    return errno != ENOSYS;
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

pid_t ParentOf(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) {
        return 0;
    }
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return 0;
    }
    std::istringstream rest(line.substr(close + 1));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    return parent;
}

std::vector<Held> StopTree(const std::vector<pid_t>& except) { return Walk(true, 0, except); }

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
    std::vector<Held> held = Walk(false, SIGCONT, except);
    SignalAndClose(held, 0);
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

void EndTree(int grace_ms, const std::vector<pid_t>& except, Reaped reaped, void* context) {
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
        SignalAndClose(held, SIGCONT);
        const long long end = NowMs() + grace_ms;
        while (NowMs() < end) {
            ReapEnded(reaped, context);
            if (!left()) {
                return;
            }
            NapMs(10);
        }
    }
    // Each round stops what is left, kills it and reaps this process's
    // children; the orphans of a killed process become this process's
    // children and go in the next round.
    while (left()) {
        std::vector<Held> held = StopTree(except);
        SignalAndClose(held, SIGKILL);
        NapMs(5);
        ReapEnded(reaped, context);
    }
    ReapEnded(reaped, context);
}

}  // namespace supervise
