// What a test leaves running ends with the test (tests/common/child_reaper.h):
// a process orphaned below the program becomes the program's child, and a
// second run of this program, on cases that leave processes of every kind
// behind and then fail, leaves nothing running; a suite's process, started
// before its cases, lasts across them and ends with the program. The signals
// the caller ignores stay ignored in the program, also where it executes
// itself again to become a subreaper (under the emulator, or where a seccomp
// filter refuses its call).
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/child_reaper.h"
#include "tests/common/command_run.h"
#include "tests/common/process_info.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

extern char** environ;

namespace {
namespace child_reaper_test {

// Set in the second run only: its cases are disabled, and skip without it.
constexpr char kHelper[] = "ARCADE_CHILD_REAPER_HELPER";
// The mark of a start through the host's perl (child_reaper_registration.cc).
constexpr char kSubreaperMark[] = "ARCADE_TEST_SUBREAPER";

std::string OwnProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// A sleep's length no other run uses: "900.<this pid><n>" seconds.
std::string Length(int n) { return "900." + std::to_string(getpid()) + std::to_string(n); }

// The one process whose whole command line is "sleep <length>", once it
// shows; 0 when none shows within the bound.
int Sleep(const std::string& length) {
    int found = 0;
    testwait::Until(
        [&] {
            for (int pid : testenv::ProcessesNamed("sleep " + length)) {
                std::string line = testenv::CommandLine(pid);
                line.erase(line.find_last_not_of(' ') + 1);
                if (line == "sleep " + length) {
                    found = pid;
                }
            }
            return found != 0;
        },
        "sleep " + length);
    return found;
}

// Starts "sleep <length>" as a child of this process, not waited for, its
// output away from this run's.
pid_t SpawnSleep(const std::string& length) {
    std::string name = "sleep";
    std::string arg = length;
    char* argv[] = {name.data(), arg.data(), nullptr};
    posix_spawn_file_actions_t away;
    posix_spawn_file_actions_init(&away);
    posix_spawn_file_actions_addopen(&away, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&away, 1, 2);
    pid_t pid = 0;
    const bool started = posix_spawnp(&pid, "sleep", &away, nullptr, argv, environ) == 0;
    posix_spawn_file_actions_destroy(&away);
    return started ? pid : 0;
}

// Says which process the run left, for the case that checks its end:
// "leftover KIND PID START LENGTH".
void Report(const std::string& kind, int pid, const std::string& length) {
    const testenv::ProcessRef ref = testenv::Identify(pid);
    std::printf("leftover %s %d %lld %s\n", kind.c_str(), ref.pid, ref.startTicks, length.c_str());
    std::fflush(stdout);
}

// Forks a child that forks a grandchild (in a group of its own when
// ownGroup) and ends: the grandchild, an orphan, holds until the caller
// closes hold[1], the pipe's other end. Returns its pid, 0 when the child
// could not tell it.
int Orphan(int hold[2], bool ownGroup) {
    int told[2];
    if (pipe(told) != 0) {
        return 0;
    }
    std::fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const pid_t grandchild = fork();
        if (grandchild == 0) {
            if (ownGroup) {
                setpgid(0, 0);
            }
            close(hold[1]);
            char c;
            while (read(hold[0], &c, 1) > 0) {
            }
            _exit(0);
        }
        const int pid = int(grandchild);
        _exit(write(told[1], &pid, sizeof(pid)) == sizeof(pid) ? 0 : 1);
    }
    close(hold[0]);
    close(told[1]);
    int grandchild = 0;
    if (child < 0 || read(told[0], &grandchild, sizeof(grandchild)) != sizeof(grandchild)) {
        grandchild = 0;
    }
    close(told[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    return grandchild;
}

// The grandchild, in a process group of its own, outlives its parent: it
// becomes this program's child, not init's.
TEST(ChildReaper, AProcessOrphanedBelowTheProgramBecomesItsChild) {
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const int grandchild = Orphan(hold, true);
    const bool heard = grandchild > 0;
    EXPECT_TRUE(heard);
    int status = 0;
    // Its parent's end has passed: the orphan has its new parent.
    EXPECT_EQ(testenv::ReadProcess(grandchild).parent, int(getpid()));
    EXPECT_EQ(testenv::OwnChildren().count(grandchild), 1u);
    // The closed pipe ends it wherever it lives; reaped here when it is
    // this program's.
    close(hold[1]);
    if (heard && testenv::OwnChildren().count(grandchild) != 0) {
        EXPECT_EQ(waitpid(grandchild, &status, 0), grandchild);
    }
}

TEST(ChildReaper, WhatAFailedCaseLeavesRunningEndsWithItAndASuitesProcessWithTheProgram) {
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    const std::string self = OwnProgram();
    ASSERT_FALSE(self.empty());
    testenv::CommandRun run(
        {self, "--gtest_filter=ChildReaperLeftovers.*:ChildReaperKept.*", "--gtest_also_run_disabled_tests"},
        // The program runs whole, not as the shard this one is, and writes
        // no results over this shard's.
        {{kHelper, "1"}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}, {"GTEST_OUTPUT", ""}}, prefix);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
    const std::string& out = run.Output();
    EXPECT_EQ(run.Status(), 1) << out;
    struct Left {
        testenv::ProcessRef ref;
        std::string length;
    };
    std::map<std::string, Left> left;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream words(line);
        std::string word;
        std::string kind;
        Left l;
        if (words >> word >> kind >> l.ref.pid >> l.ref.startTicks >> l.length && word == "leftover") {
            left[kind] = l;
        }
    }
    const std::string failed = "left running by ChildReaperLeftovers.DISABLED_FailsLeavingProcessesOfEveryKind\n";
    const std::string atEnd = "left running by the program (a suite or environment)\n";
    const struct {
        const char* kind;
        const std::string& by;
    } kinds[] = {
        {"own-group", failed}, {"ignores-term", failed}, {"below-timeout", failed},
        {"stopped", failed},   {"child", failed},        {"kept", atEnd},
    };
    for (const auto& k : kinds) {
        SCOPED_TRACE(k.kind);
        ASSERT_EQ(left.count(k.kind), 1u) << out;
        const Left& l = left[k.kind];
        EXPECT_FALSE(testenv::Running(l.ref)) << testenv::CommandLine(l.ref.pid);
        // Its line names it by its process and by who left it; the command
        // line read for it may already be gone (a zombie shows none).
        const std::string named = "test cleanup: ended process " + std::to_string(l.ref.pid) + " (";
        const size_t at = out.find(named);
        ASSERT_NE(at, std::string::npos) << named << "\n" << out;
        const std::string line = out.substr(at, out.find('\n', at) + 1 - at);
        EXPECT_NE(line.find(") " + k.by), std::string::npos) << line;
    }
    // The suite's process lasted across its cases.
    EXPECT_NE(out.find("[       OK ] ChildReaperKept.DISABLED_StillHasItsProcess"), std::string::npos) << out;
}

// The program run again as the build runs it (under the emulator, where it
// executes itself again through the host's perl), by a shell that ignores
// the interrupt and the hang-up: its case finds both still ignored and
// outlives them.
TEST(ChildReaper, TheSignalsTheCallerIgnoresStayIgnored) {
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    const std::string self = OwnProgram();
    ASSERT_FALSE(self.empty());
    std::vector<std::string> argv = {"bash", "-c", "trap '' INT HUP; exec \"$@\"", "bash"};
    std::istringstream split(prefix);
    for (std::string word; split >> word;) {
        argv.push_back(word);
    }
    argv.insert(argv.end(), {self, "--gtest_filter=ChildReaperSignals.*", "--gtest_also_run_disabled_tests"});
    testenv::CommandRun run(argv, {{kHelper, "1"}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"},
                                   {"GTEST_OUTPUT", ""}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
    const std::string& out = run.Output();
    EXPECT_EQ(run.Status(), 0) << out;
    EXPECT_NE(out.find("[       OK ] ChildReaperSignals.DISABLED_StillIgnoresWhatItsCallerIgnores"),
              std::string::npos)
        << out;
    // It became a subreaper: under the emulator, through its second start.
    EXPECT_EQ(out.find("is no child subreaper"), std::string::npos) << out;
}

// Where the program's own call to become a subreaper is refused (as the
// emulator refuses its guest's), through tests/tools/bin/without-subreaper,
// it starts again through the host's perl on its own process, the mark of
// that start (its pid, "failed <pid>" when perl was refused too) read and
// taken out of its environment, the signals its caller ignores still
// ignored. Refused to the 32-bit program alone, perl's call makes it a
// subreaper; refused to every program, it says that it is none. The same
// on a machine that runs the programs natively and under the emulator (whose
// calls the filter sees as the host's).
struct Refusal {
    const char* name;
    const char* option;  // without-subreaper's option ("": none)
    bool adopts;         // perl's call takes: the program becomes a subreaper
};

void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

class ChildReaperRefused : public testing::TestWithParam<Refusal> {};

TEST_P(ChildReaperRefused, TheProgramStartsAgainThroughPerlOnItsOwnProcess) {
    const Refusal& c = GetParam();
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    const std::string self = OwnProgram();
    ASSERT_FALSE(self.empty());
    std::vector<std::string> argv = {"bash", "-c", "trap '' INT HUP; exec \"$@\"", "bash",
                                     testenv::sourceDir() + "/tests/tools/bin/without-subreaper"};
    if (*c.option != '\0') {
        argv.push_back(c.option);
    }
    std::istringstream split(prefix);
    for (std::string word; split >> word;) {
        argv.push_back(word);
    }
    argv.insert(argv.end(), {self, "--gtest_filter=ChildReaperSignals.*:ChildReaperRestart.*",
                             "--gtest_also_run_disabled_tests"});
    testenv::CommandRun run(argv, {{kHelper, "1"}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"},
                                   {"GTEST_OUTPUT", ""}});
    ASSERT_TRUE(run.Started());
    const pid_t began = run.Pid();
    ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
    const std::string& out = run.Output();
    EXPECT_EQ(run.Status(), 0) << out;
    EXPECT_NE(out.find("[       OK ] ChildReaperSignals.DISABLED_StillIgnoresWhatItsCallerIgnores"),
              std::string::npos)
        << out;
    // The helper's lines: "restart KEY VALUE".
    std::map<std::string, std::string> told;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("restart ", 0) == 0) {
            const size_t blank = line.find(' ', 8);
            told[line.substr(8, blank - 8)] = blank == std::string::npos ? "" : line.substr(blank + 1);
        }
    }
    ASSERT_EQ(told.count("pid"), 1u) << out;
    // Every start ran on the process the command began as.
    const std::string pid = told["pid"];
    EXPECT_EQ(pid, std::to_string(began));
    // The filter holds in the program, on that option alone.
    EXPECT_EQ(told["own-call"], "refused") << out;
    EXPECT_EQ(told["other-call"], "taken") << out;
    // Perl started it on its process, saying whether its call took; the
    // mark is not left for what the program starts.
    EXPECT_EQ(told["start-mark"], (c.adopts ? "" : "failed ") + pid) << out;
    EXPECT_EQ(told["mark-now"], "none") << out;
    EXPECT_EQ(told["orphan-parent"] == pid, c.adopts) << out;
    const std::string none = "is no child subreaper (PR_SET_CHILD_SUBREAPER: Invalid argument, and through the "
                             "host's perl too)";
    EXPECT_EQ(out.find(none) != std::string::npos, !c.adopts) << out;
}

INSTANTIATE_TEST_SUITE_P(Where, ChildReaperRefused,
                         testing::Values(Refusal{"ToTheProgramAlone", "--32-bit", true},
                                         Refusal{"ToEveryProgram", "", false}),
                         [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// What the restarted program's start left: its environment's mark, then and
// now, whether the calls of prctl take, and whose child an orphan becomes.
TEST(ChildReaperRestart, DISABLED_SaysHowItStarted) {
    if (std::getenv(kHelper) == nullptr) {
        GTEST_SKIP() << "run by ChildReaperRefused's cases only";
    }
    std::string start;
    // The environment the last exec gave the process (NUL separated).
    ASSERT_TRUE(testenv::readFile("/proc/self/environ", &start));
    std::string mark = "none";
    const std::string name = std::string(kSubreaperMark) + "=";
    std::istringstream entries(start);
    for (std::string entry; std::getline(entries, entry, '\0');) {
        if (entry.rfind(name, 0) == 0) {
            mark = entry.substr(name.size());
        }
    }
    const char* now = std::getenv(kSubreaperMark);
    char comm[16] = {};
    const bool ownCall = prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0;
    const bool otherCall = prctl(PR_GET_NAME, comm, 0, 0, 0) == 0;
    // An orphan below this process, held by a pipe that the closing of its
    // other end lets go.
    int hold[2];
    ASSERT_EQ(pipe(hold), 0);
    const int grandchild = Orphan(hold, false);
    ASSERT_GT(grandchild, 0);
    int status = 0;
    const int parent = testenv::ReadProcess(grandchild).parent;
    close(hold[1]);
    if (parent == int(getpid())) {
        EXPECT_EQ(waitpid(grandchild, &status, 0), grandchild);
    }
    std::printf("restart pid %d\nrestart own-call %s\nrestart other-call %s\nrestart start-mark %s\n"
                "restart mark-now %s\nrestart orphan-parent %d\n",
                int(getpid()), ownCall ? "taken" : "refused", otherCall ? "taken" : "refused", mark.c_str(),
                now ? now : "none", parent);
    std::fflush(stdout);
}

TEST(ChildReaperSignals, DISABLED_StillIgnoresWhatItsCallerIgnores) {
    if (std::getenv(kHelper) == nullptr) {
        GTEST_SKIP() << "run by the cases of ChildReaper and ChildReaperRefused only";
    }
    for (const int signal : {SIGINT, SIGHUP}) {
        SCOPED_TRACE(sigabbrev_np(signal));
        struct sigaction now = {};
        ASSERT_EQ(sigaction(signal, nullptr, &now), 0);
        EXPECT_EQ(now.sa_handler, SIG_IGN);
        // Ignored, the signal leaves the program running (at its default it
        // would end it here).
        ASSERT_EQ(kill(getpid(), signal), 0);
    }
}

// The second run's cases. A failed case leaves processes of each kind: an
// orphan in a group of its own, one that ignores SIGTERM, a sleep below a
// timeout below an orphaned shell, a stopped one and a child of the test
// program itself.
TEST(ChildReaperLeftovers, DISABLED_FailsLeavingProcessesOfEveryKind) {
    if (std::getenv(kHelper) == nullptr) {
        GTEST_SKIP() << "run by ChildReaper's case only";
    }
    const struct {
        const char* kind;
        const char* command;  // @: the sleep's length
        bool stop;            // the sleep is stopped (SIGSTOP) then
    } kinds[] = {
        {"own-group", "setsid sleep @ &", false},
        {"ignores-term", "(trap '' TERM; exec sleep @) &", false},
        {"below-timeout", "(timeout 900 sleep @; true) &", false},
        {"stopped", "sleep @ &", true},
    };
    int n = 0;
    for (const auto& k : kinds) {
        const std::string length = Length(++n);
        // Away from this run's output, which the case that runs it reads to
        // its end.
        std::string command = std::string("exec >/dev/null 2>&1; ") + k.command;
        command.replace(command.find('@'), 1, length);
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
        const int pid = Sleep(length);
        // The shell has ended: its orphan is this program's child.
        if (k.stop && testenv::OwnChildren().count(pid) != 0) {
            kill(pid, SIGSTOP);
        }
        Report(k.kind, pid, length);
    }
    const std::string length = Length(++n);
    Report("child", SpawnSleep(length), length);
    ADD_FAILURE() << "fails, as a case that leaves its processes running may";
}

// A suite's process, started before its cases: a case does not end it.
class ChildReaperKept : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (std::getenv(kHelper) != nullptr) {
            length_ = Length(9);
            process_ = testenv::Identify(SpawnSleep(length_));
        }
    }
    static testenv::ProcessRef process_;
    static std::string length_;
};
testenv::ProcessRef ChildReaperKept::process_;
std::string ChildReaperKept::length_;

TEST_F(ChildReaperKept, DISABLED_RunsBesideItsProcess) {
    if (std::getenv(kHelper) == nullptr) {
        GTEST_SKIP() << "run by ChildReaper's case only";
    }
    ASSERT_TRUE(testenv::Running(process_));
    Report("kept", process_.pid, length_);
}

TEST_F(ChildReaperKept, DISABLED_StillHasItsProcess) {
    if (std::getenv(kHelper) == nullptr) {
        GTEST_SKIP() << "run by ChildReaper's case only";
    }
    EXPECT_TRUE(testenv::Running(process_));
}

}  // namespace child_reaper_test
}  // namespace
