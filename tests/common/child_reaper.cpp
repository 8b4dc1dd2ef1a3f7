#include "tests/common/child_reaper.h"

#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <thread>

#include "tests/common/process_info.h"
#include "tests/common/test_env.h"

namespace testenv {

namespace {

namespace fs = std::filesystem;

// The thread ids of a process (none when it is gone).
std::vector<std::string> Tasks(int pid) {
    std::vector<std::string> tasks;
    std::error_code ec;
    for (fs::directory_iterator it("/proc/" + std::to_string(pid) + "/task", ec), end; !ec && it != end;
         it.increment(ec)) {
        tasks.push_back(it->path().filename().string());
    }
    return tasks;
}

// The children of a process: those of each of its threads.
std::set<int> ChildrenOf(int pid) {
    std::set<int> children;
    for (const std::string& task : Tasks(pid)) {
        std::string text;
        if (!readFile("/proc/" + std::to_string(pid) + "/task/" + task + "/children", &text)) {
            continue;
        }
        std::istringstream words(text);
        for (int child = 0; words >> child;) {
            children.insert(child);
        }
    }
    return children;
}

// The state letter of a /proc stat file ('?' when it cannot be read).
char StateIn(const std::string& statFile) {
    std::string stat;
    if (!readFile(statFile, &stat)) {
        return '?';
    }
    // The command's name, in parentheses, may hold anything: the state
    // follows the last ')'.
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() ? stat[end + 2] : '?';
}

bool Ended(char state) { return state == 'Z' || state == 'X' || state == '?'; }

// Every thread of the process is stopped (or traced), or the process has
// ended: it runs nothing, so it starts and reaps nothing, until continued.
bool Settled(int pid) {
    const std::string dir = "/proc/" + std::to_string(pid);
    if (Ended(StateIn(dir + "/stat"))) {
        return true;
    }
    for (const std::string& task : Tasks(pid)) {
        const char state = StateIn(dir + "/task/" + task + "/stat");
        if (state != 'T' && state != 't' && !Ended(state)) {
            return false;
        }
    }
    return true;
}

int OpenProcess(int pid) {
#ifdef SYS_pidfd_open
    return int(syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// One process below this one, held by its descriptor.
struct Node {
    int pid = 0;
    int parent = 0;
    int fd = -1;         // its pidfd; -1 where the system has none
    bool ended = false;  // a zombie when found: it had ended already
    std::string command;
};

// The processes below this one, level by level, the program's children
// first; the descriptors are closed with it.
class Tree {
public:
    Tree() = default;
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;
    ~Tree() {
        for (const std::vector<Node>& level : levels_) {
            for (const Node& n : level) {
                if (n.fd >= 0) {
                    close(n.fd);
                }
            }
        }
    }

    // Stops the processes below this one but the kept children and theirs
    // (see EndLeftovers). One that does not stop within the bound (a parent
    // inside vfork, say) is not looked below: its children stay its own
    // until it ends, and they then become this program's.
    void Stop(const std::set<int>& keep, std::chrono::milliseconds bound) {
        const int self = int(getpid());
        std::vector<Node> level;
        for (int child : OwnChildren()) {
            if (keep.count(child) == 0) {
                // An unreaped child of this program: its pid is its own.
                level.push_back(Held(child, self));
            }
        }
        while (!level.empty()) {
            for (const Node& n : level) {
                Signal(n, SIGSTOP);
            }
            std::set<int> unsettled;
            for (const Node& n : level) {
                unsettled.insert(n.pid);
            }
            const auto deadline = std::chrono::steady_clock::now() + bound;
            while (!unsettled.empty() && std::chrono::steady_clock::now() < deadline) {
                for (auto it = unsettled.begin(); it != unsettled.end();) {
                    it = Settled(*it) ? unsettled.erase(it) : std::next(it);
                }
                if (!unsettled.empty()) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            }
            std::vector<Node> next;
            for (Node& n : level) {
                n.ended = Ended(StateIn("/proc/" + std::to_string(n.pid) + "/stat"));
                if (!n.ended) {
                    n.command = CommandLine(n.pid);
                    n.command.erase(n.command.find_last_not_of(' ') + 1);
                }
                if (n.ended || unsettled.count(n.pid) != 0) {
                    continue;
                }
                for (int child : ChildrenOf(n.pid)) {
                    Node c = Held(child, n.pid);
                    // Still listed by its stopped parent once held: the
                    // descriptor holds that child, not a later process.
                    if (c.fd >= 0 && ChildrenOf(n.pid).count(child) == 0) {
                        close(c.fd);
                        continue;
                    }
                    next.push_back(c);
                }
            }
            levels_.push_back(std::move(level));
            level = std::move(next);
        }
    }

    // Sends the signal to each process, the deepest level first, those that
    // had ended when found too when endedToo.
    void SignalAll(int signal, bool endedToo) const {
        for (auto level = levels_.rbegin(); level != levels_.rend(); ++level) {
            for (const Node& n : *level) {
                if (!n.ended || endedToo) {
                    Signal(n, signal);
                }
            }
        }
    }

    const std::vector<std::vector<Node>>& Levels() const { return levels_; }

private:
    static Node Held(int pid, int parent) {
        Node n;
        n.pid = pid;
        n.parent = parent;
        n.fd = OpenProcess(pid);
        return n;
    }

    // Through the descriptor; without one, only while the pid is sure to be
    // the process's: an unreaped child of this program, or one that its
    // stopped parent still lists (the levels are signalled deepest first,
    // while the levels above are stopped).
    static void Signal(const Node& n, int signal) {
#ifdef SYS_pidfd_send_signal
        if (n.fd >= 0) {
            syscall(SYS_pidfd_send_signal, n.fd, signal, nullptr, 0);
            return;
        }
#endif
        if (n.parent == int(getpid()) || ChildrenOf(n.parent).count(n.pid) != 0) {
            kill(n.pid, signal);
        }
    }

    std::vector<std::vector<Node>> levels_;
};

// Reaps this program's children but the kept as they end, until none is
// left or the bound passes; true when none is left.
bool ReapAll(const std::set<int>& keep, std::chrono::milliseconds bound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        bool left = false;
        for (int child : OwnChildren()) {
            int status = 0;
            if (keep.count(child) == 0 && waitpid(child, &status, WNOHANG) != child) {
                left = true;
            }
        }
        if (!left) {
            return true;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

}  // namespace

std::set<int> OwnChildren() { return ChildrenOf(int(getpid())); }

std::chrono::milliseconds LeftoverGrace() { return Scaled(std::chrono::milliseconds(2000)); }

Leftovers EndLeftovers(const std::set<int>& keep, std::chrono::milliseconds grace) {
    Leftovers report;
    bool any = false;
    for (int child : OwnChildren()) {
        any = any || keep.count(child) == 0;
    }
    if (!any) {
        return report;
    }
    // The bound of one level's stop and of the reaping after a SIGKILL: a
    // net for a process that never stops, not a wait of a working one.
    const std::chrono::milliseconds step = Scaled(std::chrono::milliseconds(5000));
    std::map<int, std::string> seen;  // every process found running, by pid
    const auto note = [&seen](const Tree& tree) {
        for (const std::vector<Node>& level : tree.Levels()) {
            for (const Node& n : level) {
                if (!n.ended) {
                    seen.emplace(n.pid, n.command);
                }
            }
        }
    };
    bool gone = false;
    {
        // A request first: a process may have its own to end.
        Tree tree;
        tree.Stop(keep, step);
        note(tree);
        tree.SignalAll(SIGTERM, false);
        tree.SignalAll(SIGCONT, true);
        gone = ReapAll(keep, grace);
    }
    // Then SIGKILL, for a few rounds: what a process that did not stop in
    // time started is taken up once that process has ended.
    for (int round = 0; round < 5 && !gone; round++) {
        Tree tree;
        tree.Stop(keep, step);
        note(tree);
        tree.SignalAll(SIGKILL, false);
        gone = ReapAll(keep, step);
    }
    std::set<int> running;
    if (!gone) {
        Tree tree;
        tree.Stop(keep, step);
        for (const std::vector<Node>& level : tree.Levels()) {
            for (const Node& n : level) {
                if (!n.ended) {
                    running.insert(n.pid);
                    seen.emplace(n.pid, n.command);
                }
            }
        }
        tree.SignalAll(SIGCONT, true);
    }
    for (const auto& [pid, command] : seen) {
        (running.count(pid) != 0 ? report.running : report.ended)
            .push_back(std::to_string(pid) + " (" + command + ")");
    }
    return report;
}

void ChildReaper::OnTestProgramStart(const ::testing::UnitTest&) {
    if (!adopts_) {
        std::printf("test cleanup: this program is no child subreaper (%s): a process that a test orphans "
                    "is not ended after it\n",
                    why_.c_str());
        std::fflush(stdout);
    }
}

void ChildReaper::OnTestStart(const ::testing::TestInfo&) { kept_ = OwnChildren(); }

void ChildReaper::OnTestEnd(const ::testing::TestInfo& info) {
    End(kept_, std::string(info.test_suite_name()) + "." + info.name());
    kept_.clear();
}

void ChildReaper::OnTestProgramEnd(const ::testing::UnitTest&) {
    End({}, "the program (a suite or environment)");
}

void ChildReaper::End(const std::set<int>& keep, const std::string& who) {
    const Leftovers left = EndLeftovers(keep, LeftoverGrace());
    for (const std::string& p : left.ended) {
        std::printf("test cleanup: ended process %s left running by %s\n", p.c_str(), who.c_str());
    }
    for (const std::string& p : left.running) {
        std::printf("test cleanup: could not end process %s, left running by %s\n", p.c_str(), who.c_str());
    }
    std::fflush(stdout);
}

}  // namespace testenv
