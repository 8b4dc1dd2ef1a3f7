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

// Opens a pidfd for child, a process that parent listed as its child: the
// pidfd names that very process once parent still lists it after the open
// (while listed, its pid is not free for another). -1 when it is gone.
int OpenListed(pid_t parent, pid_t child) {
    const int fd = PidfdOpen(child);
    if (fd < 0) {
        return -1;
    }
    const std::vector<pid_t> now = ChildrenOf(parent);
    if (std::find(now.begin(), now.end(), child) == now.end()) {
        close(fd);
        return -1;
    }
    return fd;
}

// Walks the processes below this one level by level. Each process found is
// opened as a pidfd, given signal (when not 0) and, with stop, waited for
// until it has stopped so that its list of children holds still. Processes
// under except are left out. Returns the pidfds.
std::vector<int> Walk(bool stop, int signal, const std::vector<pid_t>& except) {
    std::vector<int> fds;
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
                    const int fd = OpenListed(parent, child);
                    if (fd < 0) {
                        continue;
                    }
                    seen.insert(child);
                    found = true;
                    if (stop) {
                        PidfdSignal(fd, SIGSTOP);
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
                        PidfdSignal(fd, signal);
                    }
                    fds.push_back(fd);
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

std::vector<int> StopTree(const std::vector<pid_t>& except) { return Walk(true, 0, except); }

void SignalAndClose(std::vector<int>& pidfds, int signal) {
    for (const int fd : pidfds) {
        PidfdSignal(fd, signal);
        close(fd);
    }
    pidfds.clear();
}

void ContinueTree(const std::vector<pid_t>& except) {
    std::vector<int> fds = Walk(false, SIGCONT, except);
    SignalAndClose(fds, 0);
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
        std::vector<int> fds = StopTree(except);
        for (const int fd : fds) {
            PidfdSignal(fd, SIGTERM);
        }
        SignalAndClose(fds, SIGCONT);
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
        std::vector<int> fds = StopTree(except);
        SignalAndClose(fds, SIGKILL);
        NapMs(5);
        ReapEnded(reaped, context);
    }
    ReapEnded(reaped, context);
}

}  // namespace supervise
