// The set-up's supervisor (tools/supervise/) run alone: "supervise run"
// runs one command as a step and ends with its status; a request ends the
// step with all it started and the run by the request's signal, however it
// is sent; a step's own signals to its group (kill 0 from any of its
// processes) are no request; a key at any instant from the run's start is
// carried out once; every hang-up of a closed terminal is one request; a
// run killed outright takes its step with it; what a step leaves running
// ends with it, on a kernel without pidfds too, and a stop reaches every
// process of the step where no pidfd can be had; time stopped does not
// count towards the bound, and a bound of 0 is none; a lock is held by the
// supervisor alone, and a second run waits for it, naming the holder, until
// a request ends the wait; a run below another in a terminal (a test run's
// shards under CTest) leaves the terminal to the outer one, so that the
// terminal's Ctrl-C and Ctrl-Z reach all of it, and gives its step nothing
// to read.
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/foreground_job.h"
#include "tests/common/process_info.h"
#include "tests/common/terminal_shell.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tests/tools/supervise_steps.h"

namespace {

using supervisesteps::Lines;
using supervisesteps::Quoted;
using supervisesteps::ReachInstant;
using supervisesteps::StepArgv;
using supervisesteps::StepLine;
using supervisesteps::Supervisor;
using testenv::ForegroundJob;

// The same, as on a kernel before Linux 5.3: pidfd_open and
// pidfd_send_signal fail with ENOSYS (tests/tools/bin/without-pidfd).
std::vector<std::string> WithoutPidfds(std::vector<std::string> argv) {
    argv.insert(argv.begin(), testenv::sourceDir() + "/tests/tools/bin/without-pidfd");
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

// A Ctrl-C typed into shell ends the run in it: the prompt comes back after
// mark, the status is the interrupt's and none of named runs on.
void CtrlCEndsTheRun(testenv::TerminalShell& shell, size_t mark, const std::vector<testenv::ProcessRef>& named) {
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << "no prompt after Ctrl-C:\n" << shell.Output();
    mark = shell.Output().size();
    shell.Type("echo \"status:$?\"\n");
    EXPECT_TRUE(shell.WaitForText("status:130", mark, 30)) << shell.Output();
    for (const testenv::ProcessRef& p : named) {
        EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(30))) << "process " << p.pid << " runs on";
    }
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
// it at once (a service manager's stop), to the step's group and half a
// second later to the supervisor from the same sender (a slow loop over a
// unit's processes), or to the supervisor alone: the
// step hears it once and has the bound to clean up (no SIGKILL cuts it
// short), and the run ends by the signal. SIGTERM that another process
// sends to the step's group alone, and not to the run, is the step's own
// business: it cleans up, and the run ends with its status.
TEST(Supervise, ARequestIsOneHoweverItIsSent) {
    enum class To { kEveryProcess, kGroupWellBeforeTheSupervisor, kSupervisor, kStepsGroup };
    struct Case {
        const char* name;
        To to;
        int status;
        bool signalled;
    };
    const Case cases[] = {
        {"every process at once", To::kEveryProcess, 143, true},
        // A service manager's loop over the processes of a unit may take
        // longer than a moment: one sender, one request.
        {"the step's group, then the supervisor", To::kGroupWellBeforeTheSupervisor, 143, true},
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
            case To::kGroupWellBeforeTheSupervisor: {
                const auto sent = std::chrono::steady_clock::now();
                ASSERT_EQ(kill(-warden, SIGTERM), 0);
                ASSERT_TRUE(testwait::Until([&] { return !Lines(trace).empty(); }, "the step's taking of the signal"));
                ReachInstant(sent + std::chrono::milliseconds(500));
                ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
                break;
            }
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
        CtrlCEndsTheRun(shell, mark, named);
    }
}

// A step's kill 0 is its own business whichever of its processes sends it:
// a short-lived one (a program, a subshell) that has ended by the time the
// warden reads the signal too. The step ignores the signal and ends with its
// own status, which is the run's, every time.
TEST(Supervise, AKillZeroFromAnyOfTheStepsProcessesIsNoRequest) {
    const char* const senders[] = {
        "/bin/kill -TERM 0",
        "( kill -TERM 0 )",
        "perl -e 'kill TERM, 0'",
        "sh -c 'kill -TERM 0'",
    };
    for (const char* sender : senders) {
        SCOPED_TRACE(sender);
        int requests = 0;
        std::string last;
        for (int i = 0; i < 20; i++) {
            testenv::CommandRun run(StepArgv(std::string("trap '' TERM; ") + sender + "; exit 7"), {});
            ASSERT_TRUE(run.Started());
            ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
            if (run.Status() != 7 || run.Signalled()) {
                requests++;
                last = "status " + std::to_string(run.Status()) + (run.Signalled() ? " (a signal)" : "") + ": " +
                       run.Tail();
            }
        }
        EXPECT_EQ(requests, 0) << "runs of 20 that did not end with the step's status 7; the last: " << last;
    }
}

// A step's own kill 0 hides no request: SIGTERM that someone sends the run
// a tenth of a second after the step signalled its group (which ignored it)
// still reaches the step, which ends by itself, and the run ends by the
// request.
TEST(Supervise, AStepsKillZeroHidesNoRequest) {
    testenv::TempDir dir;
    const std::string trace = dir.file("trace");
    testenv::CommandRun run(
        StepArgv("trap '' TERM; kill -TERM 0; trap 'echo REQ >>\"$TRACE\"; exit 0' TERM; echo ready >>\"$TRACE\"; "
                 "sleep 1017 & wait",
                 {"--stop-seconds", std::to_string(testenv::ScaledSeconds(20))}),
        {{"TRACE", trace}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(testwait::Until([&] { return !Lines(trace).empty(); }, "the step's start")) << run.Tail();
    ReachInstant(std::chrono::steady_clock::now() + std::chrono::milliseconds(100));
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(Lines(trace), (std::vector<std::string>{"ready", "REQ"})) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
    EXPECT_TRUE(run.Signalled()) << run.Tail();
}

// A service manager's SIGTERM to every process of the run in the moment
// after the step's command was forked, before the warden reads its signals
// (a hold there, for the test: the warden drops what came before): the
// command tells the supervisor that its group had it, and from whom, so the
// step hears the request once, and not again from the supervisor. The run
// is started with SIGTERM blocked, as a caller may, so that the step (perl)
// takes it once it has set its handler and counts each SIGTERM it gets.
TEST(Supervise, ARequestInTheMomentAfterTheCommandsForkReachesTheStepOnce) {
    testenv::TempDir dir;
    const std::string trace = dir.file("trace");
    const std::string hold = dir.file("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    const std::string step =
        "use POSIX; open(my $t, '>>', $ENV{TRACE}) or die; $t->autoflush(1); "
        "$SIG{TERM} = sub { print $t \"took TERM\\n\" }; "
        "sigprocmask(SIG_UNBLOCK, POSIX::SigSet->new(SIGTERM)); print $t \"ready\\n\"; "
        "my $end = time + 3; select(undef, undef, undef, 0.05) while time < $end; exit 0";
    std::vector<std::string> argv = {
        "perl", "-MPOSIX", "-e", "sigprocmask(SIG_BLOCK, POSIX::SigSet->new(SIGTERM)); exec @ARGV or die",
        Supervisor(), "run", "--as", "test", "--stop-seconds", std::to_string(testenv::ScaledSeconds(60)),
        "--", "perl", "-e", step};
    testenv::CommandRun run(argv, {{"TRACE", trace}, {"ARCADE_PLAY_WARDEN_HOLD", hold}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForText("the step's warden holds", 60)) << run.Tail();
    const std::vector<int> wardens = testenv::ChildrenNamed(run.Pid(), "run");
    ASSERT_EQ(wardens.size(), 1u) << run.Tail();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_EQ(kill(-wardens[0], SIGTERM), 0);
    {
        std::ofstream(hold) << "go\n";
    }
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(Lines(trace), (std::vector<std::string>{"took TERM", "ready"})) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
}

// A key typed at any instant from the run's start is carried out once. The
// run is a terminal's foreground job, and each key comes at one of 20
// instants over the first 50 ms after its exec, while the supervisor starts,
// the warden forks into a group of its own and the step's command comes to
// take the terminal:
// Ctrl-Z stops the run once, and after fg it runs to its step's end (status
// 5) without stopping again by itself; Ctrl-C reaches the step once it
// exists (a step whose trap was set notes INT once and cleans up, never
// running to its own end) and the run ends by the interrupt, nothing left.
// The test's own clock may run late (under an emulator, on a busy machine),
// so a key meant for the run's first instants may come when the run would
// have ended: the steps wait, a bounded while, for the key to have reached
// the terminal (its echo shows it was sent to the foreground group), so it
// always meets a run that is still there, and a failure says how late after
// the exec the key was typed.
TEST(Supervise, AKeyInTheRunsFirstInstantsIsCarriedOutOnce) {
    struct Case {
        const char* name;
        const char* key;
        const char* echo;
    };
    for (const Case& k : {Case{"Ctrl-Z", "\x1a", "^Z"}, Case{"Ctrl-C", "\x03", "^C"}}) {
        const bool stop = k.key[0] == '\x1a';
        for (int i = 0; i < 20; i++) {
            // Closer together at the start, where the windows are: the
            // supervisor's start before it reads its signals (about 1 ms),
            // the warden's fork and its move to a group of its own, the
            // command's readiness and the terminal's hand-over (1 to 10 ms
            // on a quiet machine, the first two some 20 us apart).
            const auto at = std::chrono::microseconds(50000 * i * i * i / (19 * 19 * 19));
            SCOPED_TRACE(std::string(k.name) + " " + std::to_string(at.count()) + " us after the exec");
            testenv::TempDir dir;
            const std::string typed = dir.file("typed");
            const std::string waitTyped = "end=$((SECONDS + " + std::to_string(testenv::ScaledSeconds(30)) +
                                          ")); while [ ! -e \"$TYPED\" ] && [ $SECONDS -lt $end ]; do sleep 0.05; done; ";
            const std::string script =
                stop ? "echo up >>\"$TRACE\"; " + waitTyped + "sleep 0.2; echo done >>\"$TRACE\"; exit 5"
                     : "trap 'echo INT >>\"$TRACE\"; n=1' INT; echo up >>\"$TRACE\"; " + waitTyped +
                           "end=$((SECONDS + " + std::to_string(testenv::ScaledSeconds(5)) +
                           ")); while [ -z \"$n\" ] && [ $SECONDS -lt $end ]; do sleep 0.05; done; "
                           "if [ -n \"$n\" ]; then sleep 0.3; echo cleaned >>\"$TRACE\"; exit 0; fi; "
                           "echo done >>\"$TRACE\"";
            ForegroundJob job(StepArgv(script, {"--stop-seconds", std::to_string(testenv::ScaledSeconds(30))}),
                              {{"TRACE", dir.file("trace")}, {"TYPED", typed}});
            ASSERT_TRUE(job.Started());
            ReachInstant(job.Execed() + at);
            job.Type(k.key);
            const auto late =
                std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - job.Execed());
            SCOPED_TRACE("typed " + std::to_string(late.count()) + " ms after the exec, on the test's clock");
            ASSERT_TRUE(job.WaitForOutput(k.echo, 30)) << job.Output();
            { std::ofstream(typed) << "typed\n"; }
            ForegroundJob::Report report;
            ASSERT_TRUE(job.Next(&report, 60)) << job.Output();
            if (stop) {
                ASSERT_EQ(report.kind, 'z') << "the run did not stop (wait status " << report.status << ", the step's "
                                            << Lines(dir.file("trace")).size() << " lines); " << job.Output();
                int stops = 1;
                job.Fg();
                while (job.Next(&report, 60) && report.kind == 'z') {
                    stops++;
                    job.Fg();
                }
                EXPECT_EQ(stops, 1) << "after fg the run stopped again by itself";
                ASSERT_EQ(report.kind, 'e') << job.Output();
                EXPECT_TRUE(WIFEXITED(report.status) && WEXITSTATUS(report.status) == 5)
                    << "wait status " << report.status << "; " << job.Output();
                EXPECT_EQ(Lines(dir.file("trace")), (std::vector<std::string>{"up", "done"}));
            } else {
                ASSERT_EQ(report.kind, 'e') << job.Output();
                EXPECT_TRUE(WIFSIGNALED(report.status) && WTERMSIG(report.status) == SIGINT)
                    << "wait status " << report.status << "; " << job.Output();
                const std::vector<std::string> lines = Lines(dir.file("trace"));
                const auto has = [&](const char* line) { return std::count(lines.begin(), lines.end(), line); };
                EXPECT_LE(has("INT"), 1);
                EXPECT_EQ(has("done"), 0) << "the step never heard the interrupt";
                if (has("up") != 0) {
                    EXPECT_EQ(has("INT"), 1) << "the step's trap was set, but it heard no interrupt";
                    EXPECT_EQ(has("cleaned"), 1);
                }
                EXPECT_TRUE(testwait::Until([&] { return testenv::ProcessesNamed(dir.path()).empty(); },
                                            "the end of the step's processes"));
            }
        }
    }
}

// A Ctrl-Z in the moment after the terminal's hand-over, before the step's
// command runs (a hold there, for the test): the warden stops the held
// command and the run stops with it; nothing continues the command behind
// the stop (a continue sent with the hand-over would), so the step runs
// only after fg, and to its end.
TEST(Supervise, ACtrlZAtTheTerminalsHandOverStopsTheStepUntilFg) {
    testenv::TempDir dir;
    const std::string hold = dir.file("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    ForegroundJob job(StepArgv("echo up >>\"$TRACE\"; sleep 0.3; echo done >>\"$TRACE\"; exit 5"),
                      {{"TRACE", dir.file("trace")}, {"ARCADE_PLAY_HANDOVER_HOLD", hold}});
    ASSERT_TRUE(job.Started());
    ASSERT_TRUE(job.WaitForOutput("is held after the terminal's hand-over", 60)) << job.Output();
    job.Type("\x1a");
    ASSERT_TRUE(job.WaitForOutput("^Z", 30)) << job.Output();
    {
        std::ofstream(hold) << "go\n";
    }
    ForegroundJob::Report report;
    ASSERT_TRUE(job.Next(&report, 60)) << job.Output();
    ASSERT_EQ(report.kind, 'z') << "wait status " << report.status << "; " << job.Output();
    // Long enough for the step to have run to its end, had it gone on.
    ReachInstant(std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(2)));
    EXPECT_TRUE(Lines(dir.file("trace")).empty()) << "the step ran while the run was stopped";
    job.Fg();
    ASSERT_TRUE(job.Next(&report, 60)) << job.Output();
    ASSERT_EQ(report.kind, 'e') << job.Output();
    EXPECT_TRUE(WIFEXITED(report.status) && WEXITSTATUS(report.status) == 5) << "wait status " << report.status;
    EXPECT_EQ(Lines(dir.file("trace")), (std::vector<std::string>{"up", "done"}));
}

// A stop and a continue of the run (SIGTSTP, then SIGCONT, as Ctrl-Z and
// fg) where no pidfd can be had: the continue is carried out once, each
// process of the step continued once (a second continue could go on with a
// step that has stopped again meanwhile, at a read from the background),
// and the children before their parents (a stopped parent cannot reap a
// child that the walk holds by its pid). The warden's signals are read
// with strace, on a step three levels deep.
TEST(Supervise, AContinueIsCarriedOutOnceChildrenBeforeTheirParents) {
    testenv::TempDir dir;
    const std::string traced = dir.file("strace");
    testenv::CommandRun run(
        WithoutPidfds(StepArgv("sleep 1018 & (sleep 1019 & wait) & sleep 0.1; echo \"pids: $PPID $$\"; wait")), {});
    ASSERT_TRUE(run.Started());
    const std::vector<testenv::ProcessRef> named = Named(run);
    ASSERT_EQ(named.size(), 2u) << run.Tail();
    const int warden = named[0].pid;
    // Every process of the step, with its parent.
    std::vector<std::pair<int, int>> tree;
    std::vector<int> parents = {named[1].pid};
    tree.push_back({named[1].pid, warden});
    while (!parents.empty()) {
        std::vector<int> next;
        for (const int parent : parents) {
            std::ifstream list("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
            for (int child = 0; list >> child;) {
                tree.push_back({child, parent});
                next.push_back(child);
            }
        }
        parents.swap(next);
    }
    ASSERT_EQ(tree.size(), 4u) << "the step, its two children and its subshell's child";
    testenv::CommandRun strace({"strace", "-qq", "-e", "trace=kill", "-e", "signal=none", "-o", traced, "-p",
                                std::to_string(warden)},
                               {});
    ASSERT_TRUE(strace.Started());
    ASSERT_TRUE(testwait::Until(
        [&] {
            std::ifstream status("/proc/" + std::to_string(warden) + "/status");
            for (std::string line; std::getline(status, line);) {
                if (line.rfind("TracerPid:", 0) == 0) {
                    return std::stoi(line.substr(10)) != 0;
                }
            }
            return false;
        },
        "strace's attach"))
        << strace.Tail();
    ASSERT_EQ(kill(run.Pid(), SIGTSTP), 0);
    ASSERT_TRUE(testwait::Until(
        [&] {
            return std::all_of(tree.begin(), tree.end(), [](const auto& p) { return testenv::ProcessStopped(p.first); });
        },
        "the step's stop"));
    ASSERT_EQ(kill(run.Pid(), SIGCONT), 0);
    // The order in which the warden continued them.
    std::vector<int> continued;
    const auto read = [&] {
        continued.clear();
        static const std::regex call("kill\\(([0-9]+), SIGCONT\\)");
        std::ifstream in(traced);
        for (std::string line; std::getline(in, line);) {
            std::smatch m;
            if (std::regex_search(line, m, call)) {
                continued.push_back(std::stoi(m[1].str()));
            }
        }
    };
    ASSERT_TRUE(testwait::Until(
        [&] {
            read();
            return continued.size() >= tree.size();
        },
        "the warden's continues"))
        << strace.Tail();
    // A continue carried out twice would come right after the first.
    ReachInstant(std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::milliseconds(500)));
    read();
    const auto at = [&](int pid) { return std::find(continued.begin(), continued.end(), pid) - continued.begin(); };
    for (const auto& [child, parent] : tree) {
        EXPECT_EQ(std::count(continued.begin(), continued.end(), child), 1) << "continues of process " << child;
        if (parent != warden) {
            EXPECT_LT(at(child), at(parent)) << "process " << child << " was continued after its parent " << parent;
        }
    }
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
}

// A supervisor run below another in a terminal's session gives its step no
// terminal to read: a read meets the end of its input at once instead of
// stopping the step in the background for good. The terminal's Ctrl-C still
// ends the whole run with the interrupt's status, nothing left.
TEST(Supervise, ANestedRunsStepReadsNoTerminal) {
    testenv::TerminalShell shell({});
    ASSERT_TRUE(shell.Started());
    ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
    size_t mark = shell.Output().size();
    // The inner step's child ends at the bound after the Ctrl-C (a script's
    // background job does not take the interrupt).
    const std::string inner =
        StepLine("read x; echo \"read:$?\"; sleep 1014 & echo \"pids: $$ $!\"; wait", "--stop-seconds 1");
    shell.Type(StepLine(inner) + "\n");
    ASSERT_TRUE(shell.WaitForText("read:1", mark, 20)) << "the nested step's read did not end:\n" << shell.Output();
    // The step's next line names it and its child.
    const size_t read = shell.Output().find("read:1", mark);
    ASSERT_TRUE(shell.WaitForText("pids: ", read, 20)) << shell.Output();
    const size_t line = shell.Output().find("pids: ", read);
    ASSERT_TRUE(shell.WaitForText("\n", line, 20)) << shell.Output();
    std::smatch m;
    static const std::regex pids("^pids: ([0-9]+) ([0-9]+)\r?\n");
    const std::string named_line = shell.Output().substr(line);
    ASSERT_TRUE(std::regex_search(named_line, m, pids)) << shell.Output();
    const std::vector<testenv::ProcessRef> named = {testenv::Identify(std::stoi(m[1].str())),
                                                   testenv::Identify(std::stoi(m[2].str()))};
    CtrlCEndsTheRun(shell, shell.Output().size(), named);
}

// A run that a script started from a terminal (the script is the shell's
// job, the run a process of it): the terminal's keys reach the whole job,
// as they would without the run. One Ctrl-Z stops all of it and gives the
// prompt back, and fg runs the run and then the script to their ends; a
// Ctrl-C ends the script with the run, so neither the script's next command
// nor the shell's runs.
TEST(Supervise, TheTerminalsKeysReachTheScriptThatStartedARun) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "Ctrl-Z" : "Ctrl-C");
        testenv::TerminalShell shell({});
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
        const std::string run =
            StepLine("echo up $((20 + 22)); sleep " + std::to_string(testenv::ScaledSeconds(5)) + "; echo step-done");
        shell.Type("bash -c " + Quoted(run + "; echo after:$?") + "; echo shell:$?\n");
        ASSERT_TRUE(shell.WaitForText("up 42", 0, 30)) << shell.Output();
        size_t mark = shell.Output().find("up 42");
        if (stop) {
            shell.Type("\x1a");
            ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
            ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
            // The shell's list went on when its job stopped; fg continues
            // the script where it was.
            mark = shell.Output().size();
            shell.Type("fg\n");
            ASSERT_TRUE(shell.WaitForText("after:0", mark, 60)) << shell.Output();
            EXPECT_NE(shell.Output().find("step-done", mark), std::string::npos) << shell.Output();
        } else {
            shell.Type("\x03");
            ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << shell.Output();
            const size_t prompt = shell.Output().size();
            shell.Type("echo \"status:$?\"\n");
            EXPECT_TRUE(shell.WaitForText("status:130", prompt, 30)) << shell.Output();
            const std::string after = shell.Output().substr(mark, prompt - mark);
            EXPECT_EQ(after.find("after:"), std::string::npos) << "the script went on:\n" << shell.Output();
            EXPECT_EQ(after.find("shell:"), std::string::npos) << "the shell's list went on:\n" << shell.Output();
        }
    }
}

// The terminal's Ctrl-C, then Ctrl-Z half a second later and fg after the
// step's bound has passed: the time stopped does not count towards the
// bound, so the run lasts the rest of it after fg, for a run alone and for
// one below another (the outer run stops all of it, the inner supervisor
// among them, in the middle of its wait).
TEST(Supervise, TimeStoppedByCtrlZDoesNotCountTowardsTheBound) {
    const int bound = testenv::ScaledSeconds(3);
    const std::string inner =
        StepLine("trap '' INT; echo \"up $((20 + 22))\"; while :; do sleep 1015 & wait; done",
                 "--stop-seconds " + std::to_string(bound));
    for (const bool nested : {false, true}) {
        SCOPED_TRACE(nested ? "nested" : "alone");
        testenv::TerminalShell shell({});
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
        size_t mark = shell.Output().size();
        // The outer run's own bound is far past the test's waits.
        shell.Type((nested ? StepLine(inner, "--stop-seconds " + std::to_string(testenv::ScaledSeconds(600)))
                           : inner) +
                   "\n");
        ASSERT_TRUE(shell.WaitForText("up 42", mark, 30)) << shell.Output();
        shell.Type("\x03");
        const auto interrupted = std::chrono::steady_clock::now();
        ReachInstant(interrupted + std::chrono::milliseconds(500));
        mark = shell.Output().size();
        shell.Type("\x1a");
        ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
        // At most this long ran after the request before the stop.
        const auto ran = std::chrono::steady_clock::now() - interrupted;
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
        ReachInstant(interrupted + std::chrono::seconds(bound) + std::chrono::seconds(1));
        mark = shell.Output().size();
        shell.Type("fg\n");
        const auto goesOn = std::chrono::steady_clock::now();
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << shell.Output();
        // The inner run's clock may count a tick of its wait (100 ms) that
        // the stop cut short.
        EXPECT_GE(std::chrono::steady_clock::now() - goesOn,
                  std::chrono::seconds(bound) - ran - std::chrono::milliseconds(200))
            << "the step was ended before the rest of its bound";
        mark = shell.Output().size();
        shell.Type("echo \"status:$?\"\n");
        EXPECT_TRUE(shell.WaitForText("status:130", mark, 30)) << shell.Output();
    }
}

// The session leader of the run's terminal passes SIGHUP on to the run (its
// foreground job, as bash does to its jobs when its terminal closes) and
// ends, a moment later or at once, which hangs the terminal up and makes the
// kernel send its own SIGHUP to the terminal's foreground group: one
// request. The step hears one hang-up, cleans up for a while and ends by
// itself.
TEST(Supervise, AClosedTerminalsHangUpsAreOneRequest) {
    struct Case {
        bool closed;  // the terminal's master closed (else the leader's end hangs it up)
        int delayMs;  // from the leader's SIGHUP to its end
    };
    for (const Case& k : {Case{false, 600}, Case{false, 0}, Case{true, 600}, Case{true, 0}}) {
        SCOPED_TRACE(std::string(k.closed ? "the terminal closed: " : "") + "the leader ends " +
                     std::to_string(k.delayMs) + " ms after its SIGHUP");
        testenv::TempDir dir;
        ForegroundJob job(StepArgv("trap 'echo HUP >>\"$TRACE\"; n=1' HUP; echo up >>\"$TRACE\"; "
                                   "while [ -z \"$n\" ]; do sleep 0.05; done; sleep 1.5; echo ended >>\"$TRACE\"",
                                   {"--stop-seconds", std::to_string(testenv::ScaledSeconds(60))}),
                          {{"TRACE", dir.file("trace")}});
        ASSERT_TRUE(job.Started());
        const testenv::ProcessRef run = testenv::Identify(job.Job());
        ASSERT_TRUE(testwait::Until([&] { return !Lines(dir.file("trace")).empty(); }, "the step's start"));
        if (k.closed) {
            job.CloseTerminal(k.delayMs);
        } else {
            job.HangUp();
            ReachInstant(std::chrono::steady_clock::now() + std::chrono::milliseconds(k.delayMs));
            job.Leave();
        }
        ASSERT_TRUE(testenv::Ends(run, std::chrono::seconds(30))) << "the run goes on";
        EXPECT_EQ(Lines(dir.file("trace")), (std::vector<std::string>{"up", "HUP", "ended"}));
    }
}

// --stop-seconds 0: after a request the step has as long as it needs, past
// the bound the environment sets too.
TEST(Supervise, AStopBoundOfZeroSecondsIsNoBound) {
    testenv::TempDir dir;
    const std::string trace = dir.file("trace");
    testenv::CommandRun run(StepArgv("took=0; trap 'echo took TERM >>\"$TRACE\"; took=1' TERM; echo \"pids: $$\"; "
                                     "while [ $took = 0 ]; do sleep 1016 & wait $!; done; "
                                     "sleep 2; echo cleaned up >>\"$TRACE\"",
                                     {"--stop-seconds", "0"}),
                            {{"TRACE", trace}, {"ARCADE_PLAY_SETUP_STOP_SECONDS", "1"}});
    ASSERT_TRUE(run.Started());
    ASSERT_EQ(Named(run).size(), 1u) << run.Tail();
    ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
    EXPECT_TRUE(run.Signalled()) << run.Tail();
    EXPECT_EQ(Lines(trace), (std::vector<std::string>{"took TERM", "cleaned up"})) << run.Tail();
}

// On a kernel without pidfd_open the run says so once, however many
// supervisors it has (a step that runs another).
TEST(Supervise, TheNoPidfdLineIsSaidOnceARun) {
    // A supervisor above the test's that said it would have said it for this run too.
    std::vector<std::string> argv = {"env", "-u", "ARCADE_SUPERVISOR_NO_PIDFDS_SAID"};
    const std::vector<std::string> run_argv = WithoutPidfds(StepArgv(StepLine("echo inner step ran")));
    argv.insert(argv.end(), run_argv.begin(), run_argv.end());
    testenv::CommandRun run(argv, {});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 0) << run.Tail();
    EXPECT_NE(run.Output().find("inner step ran"), std::string::npos) << run.Tail();
    size_t said = 0;
    for (size_t at = run.Output().find("no pidfd_open"); at != std::string::npos;
         at = run.Output().find("no pidfd_open", at + 1)) {
        said++;
    }
    EXPECT_EQ(said, 1u) << run.Tail();
}

// A stop (SIGTSTP to the run, as Ctrl-Z) stops every process of a step of
// many, and SIGCONT continues them all, where no process can be held by a
// pidfd: on a kernel without pidfd_open, and where the descriptors run out
// (a low limit, with more processes than descriptors left).
TEST(Supervise, AStopReachesEveryProcessOfTheStepWithoutPidfds) {
    const std::string step = "for i in $(seq 40); do sleep 1013 & done; echo pids: $$ $(jobs -p); wait";
    struct Case {
        const char* name;
        std::vector<std::string> argv;
    };
    // 16 descriptors leave the warden some ten, far fewer than the step's
    // 41 processes.
    std::vector<std::string> limited = {"bash", "-c", "ulimit -n 16 && exec \"$@\"", "bash"};
    const std::vector<std::string> plain = StepArgv(step);
    limited.insert(limited.end(), plain.begin(), plain.end());
    for (const Case& k : {Case{"a low descriptor limit", limited}, Case{"no pidfd_open", WithoutPidfds(plain)}}) {
        SCOPED_TRACE(k.name);
        testenv::CommandRun run(k.argv, {});
        ASSERT_TRUE(run.Started());
        const std::vector<testenv::ProcessRef> named = Named(run);
        ASSERT_EQ(named.size(), 41u) << run.Tail();
        const auto stopped = [&](bool all) {
            return std::all_of(named.begin(), named.end(),
                               [&](const testenv::ProcessRef& p) { return testenv::ProcessStopped(p.pid) == all; });
        };
        const auto which = [&](bool state) {
            std::string pids;
            for (const testenv::ProcessRef& p : named) {
                if (testenv::ProcessStopped(p.pid) == state) {
                    pids += " " + std::to_string(p.pid);
                }
            }
            return pids;
        };
        ASSERT_EQ(kill(run.Pid(), SIGTSTP), 0);
        EXPECT_TRUE(testwait::Until([&] { return stopped(true); }, "the stop of every process of the step",
                                    std::chrono::seconds(10)))
            << "running:" << which(false);
        ASSERT_EQ(kill(run.Pid(), SIGCONT), 0);
        EXPECT_TRUE(testwait::Until([&] { return stopped(false); }, "every process of the step going on",
                                    std::chrono::seconds(10)))
            << "stopped:" << which(true);
        ASSERT_EQ(kill(run.Pid(), SIGTERM), 0);
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), 143) << run.Tail();
        for (const testenv::ProcessRef& p : named) {
            EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(30))) << "process " << p.pid << " runs on";
        }
    }
}

}  // namespace
