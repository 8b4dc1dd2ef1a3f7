// The set-up's supervisor (tools/supervise/) run alone: "supervise run"
// runs one command as a step and ends with its status; a request ends the
// step with all it started and the run by the request's signal, however it
// is sent; a step's own signals to its group are no request; a run killed
// outright takes its step with it; what a step leaves running ends with it,
// on a kernel without pidfds too; time stopped does not count towards the
// bound; a lock is held by the supervisor alone, and a second run waits for
// it, naming the holder, until a request ends the wait; a run below another
// in a terminal (a test run's shards under CTest) leaves the terminal to
// the outer one, so that the terminal's Ctrl-C and Ctrl-Z reach all of it.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>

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

// The same, as on a kernel before Linux 5.3: pidfd_open and
// pidfd_send_signal fail with ENOSYS (tests/tools/bin/without-pidfd).
std::vector<std::string> WithoutPidfds(std::vector<std::string> argv) {
    argv.insert(argv.begin(), testenv::sourceDir() + "/tests/tools/bin/without-pidfd");
    return argv;
}

// The lines of a file.
std::vector<std::string> Lines(const std::string& file) {
    std::vector<std::string> lines;
    std::ifstream in(file);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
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
    // A step that signals its own group (a script's clean-up: kill 0) has
    // done so for its own reasons: the run goes on and ends with its status.
    for (const Case& k : {Case{"exit 0", 0}, Case{"exit 3", 3}, Case{"kill -KILL $$", 128 + SIGKILL},
                          Case{"sleep 1006 & trap '' TERM; kill -TERM 0; wait; echo step done; exit 0", 0}}) {
        SCOPED_TRACE(k.script);
        testenv::CommandRun run(StepArgv(k.script), {});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), k.status) << run.Tail();
        // The supervisor itself ends by its exit code, the step's status.
        EXPECT_FALSE(run.Signalled()) << run.Tail();
    }
}

// However the run ends (a request, SIGKILL to it, the step's own end),
// nothing the step started runs on, in whatever group or session it is,
// on a kernel without pidfds too; a request ends the run by its signal, as
// the shell around it must see it (not by an exit code of 128 + N).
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
    for (const bool pidfds : {true, false}) {
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.name) + (pidfds ? "" : ", without pidfds"));
        // Ended by itself, the step leaves both children running.
        std::string script = kSpreading;
        if (k.signal == 0) {
            script.replace(script.rfind("wait"), 4, "exit 0");
        }
        testenv::CommandRun run(pidfds ? StepArgv(script) : WithoutPidfds(StepArgv(script)), {});
        ASSERT_TRUE(run.Started());
        const std::vector<testenv::ProcessRef> named = Named(run);
        ASSERT_EQ(named.size(), 3u) << run.Tail();
        if (k.signal != 0) {
            ASSERT_EQ(kill(run.Pid(), k.signal), 0);
        }
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), k.status) << run.Tail();
        EXPECT_EQ(run.Signalled(), k.signal != 0) << run.Tail();
        for (const testenv::ProcessRef& p : named) {
            EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(30))) << "process " << p.pid << " runs on";
        }
        if (!pidfds) {
            EXPECT_NE(run.Output().find("no pidfd_open"), std::string::npos) << run.Tail();
        }
    }
    }
}

// A step that takes SIGTERM, notes it and then takes a while to clean up
// (a couple of seconds of its own), noting any later SIGTERM, before it
// ends by itself. It names itself and its warden.
const char* kSlowToEnd =
    "took=0; trap 'echo took TERM >>\"$TRACE\"; took=1' TERM; echo \"pids: $$ $PPID\"; "
    "while [ $took = 0 ]; do sleep 1007 & wait $!; done; "
    "end=$((SECONDS + 2)); while [ $SECONDS -lt $end ]; do sleep 1 & wait $!; done; "
    "echo cleaned up >>\"$TRACE\"; exit 0";

// A request is one however it reaches the run: SIGTERM to every process of
// it at once (a service manager's stop) or to the supervisor alone: the
// step hears it once and has the bound to clean up (no SIGKILL cuts it
// short), and the run ends by the signal. SIGTERM that another process
// sends to the step's group alone, and not to the run, is the step's own
// business: it cleans up, and the run ends with its status.
TEST(Supervise, ARequestIsOneHoweverItIsSent) {
    enum class To { kEveryProcess, kSupervisor, kStepsGroup };
    struct Case {
        const char* name;
        To to;
        int status;
        bool signalled;
    };
    const Case cases[] = {
        {"every process at once", To::kEveryProcess, 143, true},
        {"the supervisor alone", To::kSupervisor, 143, true},
        {"the step's group alone", To::kStepsGroup, 0, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        testenv::TempDir dir;
        const std::string trace = dir.file("trace");
        // Far past the test's waits: only a second request would cut the
        // clean-up.
        testenv::CommandRun run(StepArgv(kSlowToEnd, {"--stop-seconds", std::to_string(testenv::ScaledSeconds(600))}),
                                {{"TRACE", trace}});
        ASSERT_TRUE(run.Started());
        const std::vector<testenv::ProcessRef> named = Named(run);
        ASSERT_EQ(named.size(), 2u) << run.Tail();
        const int step = named[0].pid;
        const int warden = named[1].pid;
        ASSERT_EQ(getpgid(step), warden);
        switch (k.to) {
            case To::kEveryProcess:
                ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
                ASSERT_EQ(kill(-warden, SIGTERM), 0);
                break;
            case To::kSupervisor:
                ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
                break;
            case To::kStepsGroup:
                ASSERT_EQ(kill(-warden, SIGTERM), 0);
                break;
        }
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), k.status) << run.Tail();
        EXPECT_EQ(run.Signalled(), k.signalled) << run.Tail();
        EXPECT_EQ(Lines(trace), (std::vector<std::string>{"took TERM", "cleaned up"})) << run.Tail();
    }
}

// Time the run spends stopped (Ctrl-Z, a SIGTSTP) after a request does not
// count towards the step's bound: stopped for longer than the bound, the
// step still has the rest of it once the run goes on.
TEST(Supervise, TimeStoppedDoesNotCountTowardsTheBound) {
    testenv::TempDir dir;
    const std::string trace = dir.file("trace");
    const int bound = testenv::ScaledSeconds(3);
    testenv::CommandRun run(StepArgv("trap 'echo took TERM >>\"$TRACE\"' TERM; echo \"pids: $$\"; "
                                     "while :; do sleep 1008 & wait $!; done",
                                     {"--stop-seconds", std::to_string(bound)}),
                            {{"TRACE", trace}});
    ASSERT_TRUE(run.Started());
    const std::vector<testenv::ProcessRef> named = Named(run);
    ASSERT_EQ(named.size(), 1u) << run.Tail();
    const auto requested = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(testwait::Until([&] { return !Lines(trace).empty(); }, "the step's taking of the request"));
    ASSERT_EQ(kill(run.Pid(), SIGTSTP), 0);
    ASSERT_TRUE(testwait::Until(
        [&] { return testenv::ProcessStopped(run.Pid()) && testenv::ProcessStopped(named[0].pid); },
        "the run's stop"));
    // At most this long ran before the stop.
    const auto ran = std::chrono::steady_clock::now() - requested;
    // The bound passes while the run is stopped.
    ASSERT_TRUE(testwait::Until(
        [&] { return std::chrono::steady_clock::now() - requested > std::chrono::seconds(bound) + std::chrono::milliseconds(500); },
        "the bound's passing"));
    EXPECT_TRUE(testenv::ProcessStopped(named[0].pid));
    const auto goesOn = std::chrono::steady_clock::now();
    ASSERT_EQ(kill(run.Pid(), SIGCONT), 0);
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
    EXPECT_GE(std::chrono::steady_clock::now() - goesOn,
              std::chrono::seconds(bound) - ran - std::chrono::milliseconds(50))
        << "the step was ended before the rest of its bound";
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
        StepArgv("for fd in /proc/$$/fd/* /proc/$PPID/fd/*; do case \"$(readlink \"$fd\")\" in *held.lock*) "
                 "echo \"step or warden holds the lock: $fd\";; esac; done; echo \"pids: $$\"; sleep 1005",
                 options),
        {});
    ASSERT_TRUE(first.Started());
    ASSERT_EQ(Named(first).size(), 1u) << first.Tail();
    testenv::CommandRun second(StepArgv("echo second step ran", options), {});
    ASSERT_TRUE(second.WaitForText("the test's folder is in use by test (process " + std::to_string(first.Pid()) + ")",
                                   60))
        << second.Tail();
    EXPECT_EQ(second.Output().find("second step ran"), std::string::npos);
    // A request ends a wait at once, the lock still held.
    testenv::CommandRun third(StepArgv("echo third step ran", options), {});
    ASSERT_TRUE(third.WaitForText("is in use by", 60)) << third.Tail();
    ASSERT_EQ(kill(third.Pid(), SIGTERM), 0);
    ASSERT_TRUE(third.WaitForEnd(60)) << third.Tail();
    EXPECT_EQ(third.Status(), 143) << third.Tail();
    EXPECT_EQ(third.Output().find("third step ran"), std::string::npos) << third.Tail();
    ASSERT_EQ(kill(first.Pid(), SIGTERM), 0);
    ASSERT_TRUE(first.WaitForEnd(60)) << first.Tail();
    EXPECT_EQ(first.Output().find("holds the lock"), std::string::npos) << first.Tail();
    ASSERT_TRUE(second.WaitForEnd(60)) << second.Tail();
    EXPECT_EQ(second.Status(), 0) << second.Tail();
    EXPECT_NE(second.Output().find("second step ran"), std::string::npos) << second.Tail();
}

// A test run in a terminal (tools/test: a supervisor whose step runs CTest,
// each shard under a supervisor of its own, a test's processes in groups
// and sessions of their own): the terminal stays with the outer run, so a
// Ctrl-C ends all of it at once with the interrupt's status, and a Ctrl-Z
// stops all of it until fg. The project is a CTest project of the test's.
TEST(Supervise, ATerminalsCtrlCAndCtrlZReachAWholeTestRun) {
    testenv::TempDir dir;
    const std::string pids = dir.file("pids");
    std::ofstream(dir.file("CMakeLists.txt"))
        << "cmake_minimum_required(VERSION 3.13)\nproject(shards NONE)\nenable_testing()\n"
           "foreach(i 1 2 3)\n"
           "  add_test(NAME shard${i} COMMAND \"" << Supervisor() << "\" run --as shard${i} -- bash -c\n"
           "    \"setsid sleep 1011 </dev/null >/dev/null 2>&1 & b=$!; set -m; sleep 1010 & "
           "echo \\\"$$ $b $!\\\" >>'" << pids << "'; wait\")\n"
           "endforeach()\n";
    ASSERT_EQ(std::system(("cmake -S '" + dir.path() + "' -B '" + dir.file("build") + "' >/dev/null").c_str()), 0);
    for (const bool stopFirst : {false, true}) {
        SCOPED_TRACE(stopFirst ? "Ctrl-Z, fg, then Ctrl-C" : "Ctrl-C");
        std::remove(pids.c_str());
        testenv::TerminalShell shell({});
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
        size_t mark = shell.Output().size();
        // The outer bound is far past the waits: only the request ends the run.
        shell.Type("cd '" + dir.file("build") + "' && '" + Supervisor() + "' run --as tools/test --stop-seconds " +
                   std::to_string(testenv::ScaledSeconds(600)) +
                   " -- bash -c 'status=0; ctest -j 3 || status=$?; exit $status'\n");
        std::vector<testenv::ProcessRef> named;
        ASSERT_TRUE(testwait::Until(
            [&] {
                named.clear();
                for (const std::string& line : Lines(pids)) {
                    std::istringstream words(line);
                    for (int pid = 0; words >> pid;) {
                        named.push_back(testenv::Identify(pid));
                    }
                }
                return named.size() == 9;
            },
            "the three shards' processes"))
            << shell.Output();
        if (stopFirst) {
            shell.Type("\x1a");
            ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
            ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
            for (const testenv::ProcessRef& p : named) {
                EXPECT_TRUE(testwait::Until([&] { return testenv::ProcessStopped(p.pid); }, "a shard's process stop"))
                    << p.pid;
            }
            mark = shell.Output().size();
            shell.Type("fg\n");
            for (const testenv::ProcessRef& p : named) {
                EXPECT_TRUE(testwait::Until([&] { return !testenv::ProcessStopped(p.pid); }, "a shard's process going on"))
                    << p.pid;
            }
        }
        shell.Type("\x03");
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << "no prompt after Ctrl-C:\n" << shell.Output();
        mark = shell.Output().size();
        shell.Type("echo \"status:$?\"\n");
        EXPECT_TRUE(shell.WaitForText("status:130", mark, 30)) << shell.Output();
        for (const testenv::ProcessRef& p : named) {
            EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(30))) << "process " << p.pid << " runs on";
        }
    }
}

}  // namespace
