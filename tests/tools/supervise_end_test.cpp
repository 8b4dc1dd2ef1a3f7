// How the set-up's supervisor (tools/supervise/) ends what a step left
// running: the leftovers' grace and the bound on what SIGKILL cannot end
// count on a clock that stands still while the run is stopped, so a Ctrl-Z
// of an outer run in the grace leaves the leftovers the rest of it after
// fg; a process that SIGKILL cannot end is waited for once (30 s) and
// named once, by the run's name.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/process_info.h"
#include "tests/common/terminal_shell.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/tools/supervise_steps.h"

// Named, not anonymous: test files compile in batches, and the helpers'
// names here may be another file's too.
namespace supervise_end_test {

using supervisesteps::Lines;
using supervisesteps::Quoted;
using supervisesteps::ReachInstant;
using supervisesteps::StepLine;
using supervisesteps::Supervisor;

// tests/tools/bin/hold-zombie tracing process pid from outside the run:
// once that process has ended, its parent cannot reap it, until this
// object's end closes the tracer's input and the tracer hands it back.
class ZombieHolder {
public:
    explicit ZombieHolder(pid_t pid) {
        const std::string tool = testenv::sourceDir() + "/tests/tools/bin/hold-zombie";
        const std::string target = std::to_string(pid);
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0) {
            return;
        }
        if (pipe2(out, O_CLOEXEC) != 0) {
            close(in[0]);
            close(in[1]);
            return;
        }
        fflush(nullptr);
        tracer_ = fork();
        if (tracer_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execl(tool.c_str(), tool.c_str(), target.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~ZombieHolder() {
        if (input_ >= 0) {
            close(input_);
        }
        if (tracer_ > 0) {
            while (waitpid(tracer_, nullptr, 0) < 0 && errno == EINTR) {
            }
        }
        if (output_ >= 0) {
            close(output_);
        }
    }
    // The tracer's first line: "held", or why it cannot trace.
    std::string FirstLine() {
        std::string line;
        const testwait::Deadline deadline(std::chrono::seconds(30));
        while (tracer_ > 0 && !deadline.Passed()) {
            pollfd p = {output_, POLLIN, 0};
            if (poll(&p, 1, 100) <= 0) {
                continue;
            }
            char c = 0;
            if (read(output_, &c, 1) != 1 || c == '\n') {
                break;
            }
            line += c;
        }
        return line;
    }

private:
    pid_t tracer_ = -1;
    int input_ = -1;
    int output_ = -1;
};

// A run below another in a terminal; the inner step leaves a process of a
// session of its own running, whose SIGTERM trap cleans up for a second (ten
// sleeps of a tenth, so that it needs that time after any stop). The
// terminal's Ctrl-Z comes 0.3 s into the leftover's grace: the outer run
// stops all of it, the inner warden among them. fg 4 s later: the grace's
// time stopped is not counted, the leftover finishes its clean-up, and the
// run ends with the step's status, nothing left.
TEST(SuperviseEnd, CtrlZInTheLeftoversGraceLeavesThemTheRestOfItNested) {
    testenv::TempDir dir;
    const std::string trace = dir.file("trace");
    std::ofstream(dir.file("leftover.sh"))
        << "trace=\"$1\"\n"
           "trap 'echo took TERM >>\"$trace\"; for i in 1 2 3 4 5 6 7 8 9 10; do sleep 0.1; done; "
           "echo cleaned up >>\"$trace\"; exit 0' TERM\n"
           "echo \"up $$\" >>\"$trace\"\n"
           "while :; do sleep 1031 & wait $!; done\n";
    const std::string inner = StepLine("setsid bash " + Quoted(dir.file("leftover.sh")) + " " + Quoted(trace) +
                                       " </dev/null >/dev/null 2>&1 & "
                                       "until [ -s " + Quoted(trace) + " ]; do sleep 0.05; done; exit 6");
    testenv::TerminalShell shell({});
    ASSERT_TRUE(shell.Started());
    ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
    size_t mark = shell.Output().size();
    shell.Type(StepLine(inner) + "\n");
    ASSERT_TRUE(testwait::Until([&] { return Lines(trace).size() >= 2; }, "the leftover's SIGTERM"))
        << shell.Output();
    const auto took = std::chrono::steady_clock::now();
    const std::vector<std::string> up = Lines(trace);
    ASSERT_EQ(up[0].rfind("up ", 0), 0u) << up[0];
    const testenv::ProcessRef leftover = testenv::Identify(std::stoi(up[0].substr(3)));
    ReachInstant(took + std::chrono::milliseconds(300));
    shell.Type("\x1a");
    ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
    const auto stopped = std::chrono::steady_clock::now();
    ASSERT_TRUE(testwait::Until([&] { return testenv::ProcessStopped(leftover.pid); }, "the leftover's stop"));
    // The stop came in the middle of the clean-up.
    ASSERT_EQ(Lines(trace).size(), 2u) << "the clean-up was done before the Ctrl-Z took effect";
    ReachInstant(stopped + std::chrono::seconds(4));
    mark = shell.Output().size();
    shell.Type("fg\n");
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << shell.Output();
    mark = shell.Output().size();
    shell.Type("echo \"status:$?\"\n");
    EXPECT_TRUE(shell.WaitForText("status:6", mark, 30)) << shell.Output();
    const std::vector<std::string> lines = Lines(trace);
    EXPECT_EQ(std::vector<std::string>(lines.begin() + 1, lines.end()),
              (std::vector<std::string>{"took TERM", "cleaned up"}))
        << "the leftover was ended before the rest of its grace";
    EXPECT_TRUE(testenv::Ends(leftover, std::chrono::seconds(30)));
    EXPECT_TRUE(testwait::Until([&] { return testenv::ProcessesNamed(dir.path()).empty(); },
                                "the end of the step's processes"));
}

// A leftover that no SIGKILL ends: a process traced from outside the run
// (tests/tools/bin/hold-zombie), whose zombie its parents (the warden, then
// the supervisor) cannot reap. The warden waits the 30 s bound for it once
// and names it in one line by the run's name; the run then ends with the
// step's status, without a second wait.
TEST(SuperviseEnd, AProcessThatSigkillCannotEndIsWaitedForOnceAndNamedOnceByTheRun) {
    testenv::TempDir dir;
    const std::string go = dir.file("go");
    testenv::CommandRun run({Supervisor(), "run", "--as", "test", "--", "bash", "-c",
                             "setsid sleep 1032 </dev/null >/dev/null 2>&1 & echo \"pids: $!\"; "
                             "until [ -e \"$GO\" ]; do sleep 0.05; done; exit 0"},
                            {{"GO", go}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForText("pids: ", 60) && run.WaitForText("\n", 10)) << run.Tail();
    std::smatch m;
    static const std::regex named("pids: ([0-9]+)\n");
    const std::string out = run.Output();
    ASSERT_TRUE(std::regex_search(out, m, named)) << run.Tail();
    const pid_t held = std::stoi(m[1].str());
    const testenv::ProcessRef ref = testenv::Identify(held);
    ZombieHolder holder(held);
    const std::string said = holder.FirstLine();
    if (said != "held") {
        GTEST_SKIP() << "no process here can be traced: " << said;
    }
    std::ofstream(go) << "go\n";
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.WaitForEnd(120)) << "the run waits for good for a process it cannot end:\n" << run.Tail();
    const auto took = std::chrono::steady_clock::now() - released;
    EXPECT_EQ(run.Status(), 0) << run.Tail();
    // The leftovers' 2 s, then the 30 s bound, once: never shorter (the
    // clock never goes faster than time), and not twice.
    EXPECT_GE(took, std::chrono::seconds(32)) << run.Tail();
    EXPECT_LT(took, std::chrono::seconds(55)) << run.Tail();
    std::vector<std::string> lines;
    std::istringstream split(run.Output());
    for (std::string line; std::getline(split, line);) {
        if (line.find("did not end") != std::string::npos) {
            lines.push_back(line);
        }
    }
    ASSERT_EQ(lines.size(), 1u) << run.Tail();
    EXPECT_EQ(lines[0].rfind("test: these processes did not end 30 s after their SIGKILL and are left: ", 0), 0u)
        << lines[0];
    EXPECT_NE(lines[0].find(" " + std::to_string(held) + " ("), std::string::npos) << lines[0];
    EXPECT_FALSE(testenv::Running(ref));
}

}  // namespace supervise_end_test
