// The set-up's supervisor (tools/supervise/) run alone: "supervise run"
// runs one command as a step and ends with its status; a request ends the
// step with all it started and the run by the request's signal; a run
// killed outright takes its step with it; what a step leaves running ends
// with it; a lock is held by the supervisor alone, and a second run waits
// for it, naming the holder.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>

#include <chrono>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/process_info.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace {

// The supervisor's path, built if its sources are newer (as tools/play
// builds it).
const std::string& Supervisor() {
    static const std::string path = [] {
        std::string out;
        FILE* p = popen(("'" + testenv::sourceDir() + "/tools/build-supervisor'").c_str(), "r");
        if (p != nullptr) {
            char line[4096];
            if (fgets(line, sizeof(line), p) != nullptr) {
                out = line;
            }
            pclose(p);
        }
        while (!out.empty() && out.back() == '\n') {
            out.pop_back();
        }
        return out;
    }();
    return path;
}

std::vector<std::string> StepArgv(const std::string& script, const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {Supervisor(), "run", "--as", "test"};
    argv.insert(argv.end(), options.begin(), options.end());
    argv.insert(argv.end(), {"--", "bash", "-c", script});
    return argv;
}

// The processes a script names in a line "pids: A B", known by their starts.
std::vector<testenv::ProcessRef> Named(testenv::CommandRun& run) {
    std::vector<testenv::ProcessRef> refs;
    if (!run.WaitForText("pids:", 60) || !run.WaitForText("\n", 10)) {
        return refs;
    }
    static const std::regex line("pids:([0-9 ]+)\n");
    std::smatch m;
    const std::string out = run.Output();
    if (!std::regex_search(out, m, line)) {
        return refs;
    }
    std::istringstream words(m[1].str());
    for (int pid = 0; words >> pid;) {
        refs.push_back(testenv::Identify(pid));
    }
    return refs;
}

// A step that starts a child in a session of its own and one in a group of
// its own, names them and waits.
const char* kSpreading = "setsid sleep 1003 </dev/null >/dev/null 2>&1 & a=$!; set -m; sleep 1004 & b=$!; set +m; "
                         "echo \"pids: $$ $a $b\"; wait";

TEST(Supervise, AStepsStatusIsTheRunsStatus) {
    struct Case {
        const char* script;
        int status;
    };
    for (const Case& k : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -KILL $$", 128 + SIGKILL}}) {
        SCOPED_TRACE(k.script);
        testenv::CommandRun run(StepArgv(k.script), {});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), k.status) << run.Tail();
    }
}

// However the run ends (a request, SIGKILL to it, the step's own end),
// nothing the step started runs on, in whatever group or session it is.
TEST(Supervise, NothingAStepStartedOutlivesTheRun) {
    struct Case {
        const char* name;
        int signal;  // to the supervisor, 0 for none (the step ends by itself)
        int status;
    };
    const Case cases[] = {
        {"SIGTERM", SIGTERM, 143},
        {"SIGINT", SIGINT, 130},
        {"SIGKILL", SIGKILL, 128 + SIGKILL},
        {"the step's end", 0, 0},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Ended by itself, the step leaves both children running.
        std::string script = kSpreading;
        if (k.signal == 0) {
            script.replace(script.rfind("wait"), 4, "exit 0");
        }
        testenv::CommandRun run(StepArgv(script), {});
        ASSERT_TRUE(run.Started());
        const std::vector<testenv::ProcessRef> named = Named(run);
        ASSERT_EQ(named.size(), 3u) << run.Tail();
        if (k.signal != 0) {
            ASSERT_EQ(kill(run.Pid(), k.signal), 0);
        }
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), k.status) << run.Tail();
        for (const testenv::ProcessRef& p : named) {
            EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(30))) << "process " << p.pid << " runs on";
        }
    }
}

// A second run on a held lock waits, naming the first by its process, and
// runs its step once the first has ended; the step of the first holds no
// descriptor of the lock.
TEST(Supervise, ASecondRunOnAHeldLockWaitsNamingTheHolder) {
    testenv::TempDir dir;
    // In a folder not made yet, as a clean checkout's build folder.
    const std::string lock = dir.file("new/build/held.lock");
    const std::vector<std::string> options = {"--lock", lock, "--what", "the test's folder"};
    testenv::CommandRun first(
        StepArgv("for fd in /proc/$$/fd/*; do case \"$(readlink \"$fd\")\" in *held.lock*) echo \"step holds the lock\";; "
            "esac; done; echo \"pids: $$\"; sleep 1005",
            options),
        {});
    ASSERT_TRUE(first.Started());
    ASSERT_EQ(Named(first).size(), 1u) << first.Tail();
    testenv::CommandRun second(StepArgv("echo second step ran", options), {});
    ASSERT_TRUE(second.WaitForText("the test's folder is in use by test (process " + std::to_string(first.Pid()) + ")",
                                   60))
        << second.Tail();
    EXPECT_EQ(second.Output().find("second step ran"), std::string::npos);
    ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
    ASSERT_TRUE(first.WaitForEnd(60)) << first.Tail();
    EXPECT_EQ(first.Output().find("step holds the lock"), std::string::npos) << first.Tail();
    ASSERT_TRUE(second.WaitForEnd(60)) << second.Tail();
    EXPECT_EQ(second.Status(), 0) << second.Tail();
    EXPECT_NE(second.Output().find("second step ran"), std::string::npos) << second.Tail();
}

}  // namespace
