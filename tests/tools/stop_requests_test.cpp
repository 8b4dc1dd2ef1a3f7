// How a run stops, through the commands themselves: tools/play (and
// play_replay run alone) around the boot program's stand-in game
// (tests/tools/standin/play_replay_standin.cc: the real boot program, a game
// that takes the stop signals through the game's own module). One request
// to stop, however it reaches the run (a log piped into a tee that the same
// Ctrl-C ends included), is one stop that goes on to the game as the
// case's own signal: the game shuts down, no SIGKILL, and the run ends with
// the signal's status (or timeout's own); a second request, a bound passing
// or a game that draws no frame ends it with SIGKILL; Ctrl-Z stops the whole
// run and fg lets it go on; a start removes the temporary state files that
// cut writes left. The set-up before the game stops as any terminal program
// does; nothing of a run outlives it, its headless X server and that
// server's folder included; a state folder serves one run at a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/folder_lock.h"
#include "tests/common/folder_snapshot.h"
#include "tests/common/process_info.h"
#include "tests/common/terminal_shell.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace {

using testenv::ProcessStopped;

// The process's state letter in /proc, '?' when it is gone.
char ProcessState(int pid) { return testenv::ReadProcess(pid).state; }

std::string Prefix() {
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    prefix.erase(prefix.find_last_not_of(" \n") + 1);
    return prefix;
}

// The highest frame the stand-in has reported by now: what the run wrote is
// read first (frames left in the pipe would pass for later ones), and a
// frame counts in a whole line only (a read may end within one).
int LastFrame(testenv::CommandRun& run) {
    run.ReadWaiting();
    const std::string& output = run.Output();
    int last = 0;
    static const std::regex frame("stand-in game: frame ([0-9]+)\n");
    for (auto it = std::sregex_iterator(output.begin(), output.end(), frame); it != std::sregex_iterator(); ++it) {
        last = std::max(last, std::stoi((*it)[1].str()));
    }
    return last;
}

// Who a signal goes to.
enum class To {
    kGroup,       // the run's whole process group: a terminal's Ctrl-C, a service manager
    kCommand,     // the command's own process alone
    kBootProgram  // play_replay alone
};

// What the run is started as.
enum class Command {
    kPlay,               // tools/play (a person's play)
    kPlayReplay,         // tools/play --replay with a script
    kBootProgram,        // play_replay alone
    kTimeoutPlay,        // timeout -s SIGNAL 45 tools/play
    kTimeoutForeground,  // timeout --foreground -s SIGNAL 45 tools/play
    kTimeoutBoot,        // timeout -s SIGNAL 45 play_replay
    kPipedPlay           // tools/play 2>&1 | tee, in a shell that outlives the signal
};

struct StopCase {
    const char* name;
    Command command;
    const char* game;  // STANDIN_GAME
    std::vector<std::pair<To, int>> signals;  // sent in turn, each once the run has shown the last
    const char* stopBound;                    // ARCADE_PLAY_STOP_SECONDS, "" for its default
    int status;
    const char* killLine;  // the SIGKILL line's start, "" when the game shuts down by itself
};

void PrintTo(const StopCase& c, std::ostream* out) { *out << c.name; }

class StopRequests : public testing::TestWithParam<StopCase> {
protected:
    StopRequests() {
        std::filesystem::create_directories(dir_.file("state"));
        dir_.write("play.replay", "wait mode warning\nquit\n");
    }

    // The run, started as the case says, with its timeout's signal and the
    // variables of more besides the case's.
    std::unique_ptr<testenv::CommandRun> Start(const StopCase& c,
                                               const std::vector<std::pair<std::string, std::string>>& more = {}) {
        const std::string play = testenv::sourceDir() + "/tools/play";
        const int timeoutSignal = c.signals.empty() ? SIGTERM : c.signals[0].second;
        std::vector<std::string> argv;
        switch (c.command) {
            case Command::kTimeoutPlay:
            case Command::kTimeoutForeground:
            case Command::kTimeoutBoot:
                // Long enough for the stand-in to have taken the signals
                // (the test checks its frames) under an emulator.
                argv = {"timeout", "-s", std::to_string(timeoutSignal),
                        std::to_string(testenv::ScaledSeconds(45))};
                if (c.command == Command::kTimeoutForeground) {
                    argv.insert(argv.begin() + 1, "--foreground");
                }
                break;
            default:
                break;
        }
        if (c.command == Command::kBootProgram || c.command == Command::kTimeoutBoot) {
            // play_replay alone, as tools/play runs it, in the folder it
            // would use (the stand-in reads no data).
            std::istringstream split(Prefix());
            for (std::string word; split >> word;) {
                argv.push_back(word);
            }
            argv.insert(argv.end(), {ARCADE_PLAY_STANDIN_BIN, "--power-on", "--panel"});
        } else {
            if (c.command == Command::kPipedPlay) {
                // The README's way to keep the log; the shell around it
                // takes the terminal's signals and reports tools/play's status.
                argv = {"bash", "-c", "trap : INT HUP; \"$0\" 2>&1 | tee; exit \"${PIPESTATUS[0]}\""};
            }
            argv.push_back(play);
            if (c.command == Command::kPlayReplay) {
                argv.insert(argv.end(), {"--replay", dir_.file("play.replay")});
            }
        }
        std::vector<std::pair<std::string, std::string>> env = {
            {"ARCADE_PLAY_BUILD", testenv::buildDir()},
            {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
            {"VARENHOLT_STATE_DIR", dir_.file("state")},
            {"STANDIN_GAME", c.game},
            // A bound that a running stand-in must not reach between two
            // frames, on a loaded machine too.
            {"ARCADE_PLAY_FRAME_SECONDS", std::to_string(testenv::ScaledSeconds(2))},
            {"STANDIN_TRACE", dir_.file("trace.txt")},
        };
        if (*c.stopBound != '\0') {
            env.emplace_back("ARCADE_PLAY_STOP_SECONDS", c.stopBound);
        }
        env.insert(env.end(), more.begin(), more.end());
        return std::make_unique<testenv::CommandRun>(argv, env);
    }

    // What the stand-in game wrote to its trace file (its lines past a cut
    // output included).
    std::string Trace() const {
        std::string trace;
        testenv::readFile(dir_.file("trace.txt"), &trace);
        return trace;
    }

    // The stand-in's process and its boot program's, from its first line:
    // the game known by the start it names, the boot program by its start
    // as read now (it runs while its game does).
    static bool Pids(const testenv::CommandRun& run, testenv::ProcessRef* game, testenv::ProcessRef* boot) {
        std::smatch m;
        static const std::regex line("stand-in game: process ([0-9]+), boot program ([0-9]+), started ([0-9]+)\n");
        if (!std::regex_search(run.Output(), m, line)) {
            return false;
        }
        *game = {std::stoi(m[1].str()), std::stoll(m[3].str())};
        *boot = testenv::Identify(std::stoi(m[2].str()));
        return true;
    }

    testenv::TempDir dir_;
};

TEST_P(StopRequests, EndTheRunAsOneRequestEach) {
    const StopCase& c = GetParam();
    auto run = Start(c);
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForText("stand-in game: process ", 300)) << run->Tail();
    testenv::ProcessRef game, boot;
    ASSERT_TRUE(testwait::Until([&] { return run->WaitForText("\n", 1) && Pids(*run, &game, &boot); },
                                "the stand-in's first line"))
        << run->Tail();
    const bool timeout = c.command == Command::kTimeoutPlay || c.command == Command::kTimeoutForeground ||
                         c.command == Command::kTimeoutBoot;
    if (std::strcmp(c.game, "stops") == 0) {
        ASSERT_TRUE(testwait::Until([game] { return ProcessStopped(game.pid); }, "the stand-in's own stop"));
    } else if (std::strcmp(c.game, "idle") != 0) {
        // The game has taken the signals once it draws.
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 60)) << run->Tail();
    }
    for (size_t i = 0; i < c.signals.size() && !timeout; i++) {
        const auto [to, signal] = c.signals[i];
        const int pid = to == To::kGroup ? -run->Pid() : to == To::kCommand ? run->Pid() : boot.pid;
        ASSERT_EQ(kill(pid, signal), 0);
        if (i + 1 < c.signals.size()) {
            // The next comes once the game hangs, so well after this one.
            ASSERT_TRUE(run->WaitForText("stand-in game: it hangs", 60)) << run->Tail();
        }
    }
    ASSERT_TRUE(run->WaitForEnd(90)) << "the run goes on 90 s after its last signal:\n" << run->Tail();
    EXPECT_EQ(run->Status(), c.status) << run->Tail();
    const std::string& out = run->Output();
    const std::string trace = Trace();
    EXPECT_EQ(out.find("starts again"), std::string::npos) << run->Tail();
    // The first request went on to the game as the case's own signal (a
    // hang-up as SIGTERM), once: not as a hang-up that a dying parent left.
    if (!c.signals.empty() && (std::strcmp(c.game, "runs") == 0 || std::strcmp(c.game, "hangs") == 0)) {
        const int sent = c.signals[0].second;
        const int taken = sent == SIGHUP ? SIGTERM : sent;
        EXPECT_NE(trace.find("stand-in game: took signal " + std::to_string(taken) + "\n"), std::string::npos)
            << trace << run->Tail();
        if (c.command != Command::kPipedPlay) {
            const char* name = sent == SIGINT ? "interrupt (SIGINT)" : sent == SIGHUP ? "hang-up (SIGHUP)" : "SIGTERM";
            EXPECT_NE(out.find(std::string("play_replay: the ") + name + " goes on to the game"), std::string::npos)
                << run->Tail();
        }
    }
    if (c.command == Command::kPipedPlay) {
        // The output's reader was gone: only the trace shows the shut-down.
        EXPECT_NE(trace.find("stand-in game: shut down"), std::string::npos) << trace << run->Tail();
    } else if (*c.killLine != '\0') {
        EXPECT_NE(out.find(c.killLine), std::string::npos) << run->Tail();
        if (std::strstr(c.killLine, "no frame for ") != nullptr) {
            EXPECT_NE(out.find(std::string(c.killLine) + std::to_string(testenv::ScaledSeconds(2)) + " s"),
                      std::string::npos)
                << run->Tail();
        }
        EXPECT_NE(out.find("it is ended with SIGKILL"), std::string::npos) << run->Tail();
        EXPECT_EQ(out.find("stand-in game: shut down"), std::string::npos) << run->Tail();
    } else {
        // One stop: the game took it once and shut down, and nothing was killed.
        EXPECT_NE(out.find("the game shuts down"), std::string::npos) << run->Tail();
        EXPECT_NE(out.find("stand-in game: shut down"), std::string::npos) << run->Tail();
        EXPECT_NE(out.find("play_replay: the game shut down after the "), std::string::npos) << run->Tail();
        EXPECT_EQ(out.find("SIGKILL"), std::string::npos) << run->Tail();
        EXPECT_EQ(out.find("a second stop signal came"), std::string::npos) << run->Tail();
    }
    // The game's own bound steps aside under the boot program: only its line ends a game.
    EXPECT_EQ(out.find("stop signals: the game has not ended"), std::string::npos) << run->Tail();
    // Nothing of the run is left (a process still exiting is waited for).
    EXPECT_TRUE(testenv::Ends(game));
    EXPECT_TRUE(testenv::Ends(boot));
}

const StopCase kStopCases[] = {
    {"CtrlCToTheGroup", Command::kPlay, "runs", {{To::kGroup, SIGINT}}, "", 130, ""},
    {"SigtermToTheGroup", Command::kPlay, "runs", {{To::kGroup, SIGTERM}}, "", 143, ""},
    {"SigtermToTheReplaysGroup", Command::kPlayReplay, "runs", {{To::kGroup, SIGTERM}}, "", 143, ""},
    {"SigintToToolsPlayAlone", Command::kPlay, "runs", {{To::kCommand, SIGINT}}, "", 130, ""},
    {"SigtermToToolsPlayAlone", Command::kPlay, "runs", {{To::kCommand, SIGTERM}}, "", 143, ""},
    {"SigintToPlayReplayAlone", Command::kPlay, "runs", {{To::kBootProgram, SIGINT}}, "", 130, ""},
    {"SigtermToPlayReplayUnderToolsPlay", Command::kPlay, "runs", {{To::kBootProgram, SIGTERM}}, "", 143, ""},
    {"SigtermToPlayReplayRunAlone", Command::kBootProgram, "runs", {{To::kGroup, SIGTERM}}, "", 143, ""},
    {"HangUpToTheGroup", Command::kPlay, "runs", {{To::kGroup, SIGHUP}}, "", 129, ""},
    {"TimeoutInterruptsToolsPlay", Command::kTimeoutPlay, "runs", {{To::kGroup, SIGINT}}, "", 124, ""},
    {"TimeoutForegroundTerminatesToolsPlay", Command::kTimeoutForeground, "runs", {{To::kGroup, SIGTERM}}, "",
     124, ""},
    {"TimeoutTerminatesPlayReplay", Command::kTimeoutBoot, "runs", {{To::kGroup, SIGTERM}}, "", 124, ""},
    {"ASecondCtrlC", Command::kPlay, "hangs", {{To::kGroup, SIGINT}, {To::kGroup, SIGINT}}, "", 130,
     "play_replay: after the interrupt (SIGINT), a second stop signal came"},
    {"SigtermThenCtrlC", Command::kPlay, "hangs", {{To::kGroup, SIGTERM}, {To::kGroup, SIGINT}}, "", 143,
     "play_replay: after the SIGTERM, a second stop signal came"},
    // A terminal hangs up once: a hang-up after a hang-up, however late (the
    // kernel's when the shell that passed its own on ends), is the same
    // request, and the game that hangs is ended by the bound; a request of
    // another kind after it is a second one.
    {"ALateSecondHangUp", Command::kPlay, "hangs", {{To::kGroup, SIGHUP}, {To::kGroup, SIGHUP}}, "3", 129,
     "play_replay: the game has not ended 3 s after the hang-up (SIGHUP)"},
    {"HangUpThenCtrlC", Command::kPlay, "hangs", {{To::kGroup, SIGHUP}, {To::kGroup, SIGINT}}, "", 129,
     "play_replay: after the hang-up (SIGHUP), a second stop signal came"},
    {"TheBoundSetOnAGameThatHangs", Command::kPlay, "hangs", {{To::kGroup, SIGINT}}, "3", 130,
     "play_replay: the game has not ended 3 s after the interrupt (SIGINT)"},
    {"TheBoundOnAGameStoppedAlone", Command::kPlay, "stops", {{To::kGroup, SIGTERM}}, "2", 143,
     "play_replay: the game has not ended 2 s after the SIGTERM"},
    {"AReplayThatDrawsNoFrame", Command::kPlayReplay, "idle", {}, "", 4,
     "replay: the game has drawn no frame for "},
    {"APipedLogCutByCtrlC", Command::kPipedPlay, "runs", {{To::kGroup, SIGINT}}, "", 130, ""},
    {"APipedLogCutByAClosedTerminal", Command::kPipedPlay, "runs", {{To::kGroup, SIGHUP}}, "", 129, ""},
};

INSTANTIATE_TEST_SUITE_P(Ways, StopRequests, testing::ValuesIn(kStopCases),
                         [](const testing::TestParamInfo<StopCase>& info) { return std::string(info.param.name); });

// Ctrl-Z stops the whole run, the game included, and fg (SIGCONT to the
// group) lets it go on where it was: its frames count on; a Ctrl-C then
// ends it as before. Time the run spends stopped does not count towards the
// shut-down bound: a game that hangs after a Ctrl-C, stopped for longer
// than the bound, is not ended at the moment it goes on.
TEST_F(StopRequests, CtrlZStopsTheWholeRunAndFgLetsItGoOn) {
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "a game that hangs after the Ctrl-C" : "a game that runs");
        const std::string bound = std::to_string(testenv::ScaledSeconds(6));
        const StopCase c = {"", Command::kPlay, hangs ? "hangs" : "runs", {}, hangs ? bound.c_str() : "", 0, ""};
        auto run = Start(c);
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 300)) << run->Tail();
        testenv::ProcessRef game, boot;
        ASSERT_TRUE(Pids(*run, &game, &boot)) << run->Tail();
        const auto requested = std::chrono::steady_clock::now();
        if (hangs) {
            ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
            ASSERT_TRUE(run->WaitForText("goes on to the game", 60)) << run->Tail();
        }
        ASSERT_EQ(kill(-run->Pid(), SIGTSTP), 0);
        const int command = run->Pid();
        ASSERT_TRUE(testwait::Until(
            [&] { return ProcessStopped(command) && ProcessStopped(boot.pid) && ProcessStopped(game.pid); },
            "the whole run's stop"));
        // At most this much of the bound ran before the stop.
        const auto ran = std::chrono::steady_clock::now() - requested;
        // Every frame the game drew before its stop: the ones after fg are
        // new.
        const int frame = LastFrame(*run);
        if (hangs) {
            // Stopped for longer than the bound: nothing comes.
            EXPECT_FALSE(run->WaitForText("SIGKILL", 8)) << run->Tail();
        }
        const auto goesOn = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(-run->Pid(), SIGCONT), 0);
        if (hangs) {
            ASSERT_TRUE(run->WaitForText("it is ended with SIGKILL", 60)) << run->Tail();
            // The bound's rest, not at once: the stopped time did not count.
            EXPECT_GE(std::chrono::steady_clock::now() - goesOn,
                      std::chrono::seconds(testenv::ScaledSeconds(6)) - ran - std::chrono::milliseconds(50))
                << run->Tail();
            ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
            EXPECT_EQ(run->Status(), 130) << run->Tail();
            continue;
        }
        ASSERT_TRUE(run->WaitForText("stand-in game: frame " + std::to_string(frame + 10) + "\n", 60))
            << run->Tail();
        EXPECT_FALSE(ProcessStopped(game.pid));
        ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 130) << run->Tail();
        EXPECT_NE(run->Output().find("stand-in game: shut down"), std::string::npos) << run->Tail();
        EXPECT_EQ(run->Output().find("SIGKILL"), std::string::npos) << run->Tail();
    }
}

// A start removes the temporary files that writes cut by a kill left in the
// state folder; the state files and anything else stay.
TEST_F(StopRequests, AStartRemovesTheTemporaryStateFilesLeftByCutWrites) {
    dir_.write("state/lbb-sram.bin.tmp-Ab12Cd", std::string(4096, 'x'));
    dir_.write("state/i2c0-eeprom.bin.tmp-zZ9y8X", "half");
    dir_.write("state/lbb-sram.bin", std::string(4096, 's'));
    dir_.write("state/notes.tmp-Ab12Cd", "kept");
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    auto run = Start(c);
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 300)) << run->Tail();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("state/lbb-sram.bin.tmp-Ab12Cd")));
    EXPECT_FALSE(std::filesystem::exists(dir_.file("state/i2c0-eeprom.bin.tmp-zZ9y8X")));
    EXPECT_EQ(std::filesystem::file_size(dir_.file("state/lbb-sram.bin")), 4096u);
    EXPECT_TRUE(std::filesystem::exists(dir_.file("state/notes.tmp-Ab12Cd")));
    ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
    ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
    EXPECT_EQ(run->Status(), 130) << run->Tail();
}

}  // namespace

namespace {

// The headless X server's process named in its state folder, or 0.
int ServerPid(const std::string& state) {
    std::string pid;
    return testenv::readFile(state + "/pid", &pid) && !pid.empty() ? std::atoi(pid.c_str()) : 0;
}

// A run without a display names the X server it starts in the state folder
// the caller gives (HEADLESS_X_STATE), so the caller can stop it, and stops
// it at its end; a server the caller already runs there is used and left
// running.
TEST_F(StopRequests, ARunUsesTheCallersHeadlessXStateFolder) {
    for (const bool callers : {false, true}) {
        SCOPED_TRACE(callers ? "the caller's server" : "a server of the run's own");
        testenv::TempDir state;
        const std::string tool = testenv::sourceDir() + "/tools/headless-x";
        if (callers) {
            const std::string start = "HEADLESS_X_STATE='" + state.path() + "' '" + tool + "' start >/dev/null";
            ASSERT_EQ(std::system(start.c_str()), 0);
        }
        const int before = ServerPid(state.path());
        auto run = std::make_unique<testenv::CommandRun>(
            std::vector<std::string>{testenv::sourceDir() + "/tools/play"},
            std::vector<std::pair<std::string, std::string>>{{"ARCADE_PLAY_BUILD", testenv::buildDir()},
                                                             {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
                                                             {"VARENHOLT_STATE_DIR", dir_.file("state")},
                                                             {"DISPLAY", ""},
                                                             {"HEADLESS_X_STATE", state.path()}});
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 300)) << run->Tail();
        const int server = ServerPid(state.path());
        ASSERT_NE(server, 0) << run->Tail();
        const testenv::ProcessRef serverRef = testenv::Identify(server);
        EXPECT_TRUE(testenv::Running(serverRef));
        if (callers) {
            EXPECT_EQ(server, before);
        }
        ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 130) << run->Tail();
        if (callers) {
            EXPECT_TRUE(testenv::Running(serverRef)) << run->Tail();
        } else {
            EXPECT_TRUE(testenv::Ends(serverRef)) << run->Tail();
        }
        const std::string stop = "HEADLESS_X_STATE='" + state.path() + "' '" + tool + "' stop";
        EXPECT_EQ(std::system(stop.c_str()), 0);
    }
}

}  // namespace

namespace {

// A Ctrl-C from the command's first instant ends the run, with the
// interrupt's status, and leaves nothing of it running: the moment the
// command runs, and at the hand-over itself, the moment the command's process becomes the boot
// program (its command line names the boot program, before the boot
// program can have taken the signals), several times.
TEST_F(StopRequests, ACtrlCFromTheFirstInstantEndsTheRun) {
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    for (int attempt = 0; attempt < 4; attempt++) {
        const bool handOver = attempt > 0;
        SCOPED_TRACE(handOver ? "at the hand-over, attempt " + std::to_string(attempt) : "as the command starts");
        auto run = Start(c);
        ASSERT_TRUE(run->Started());
        const int pid = run->Pid();
        // The command itself: under an emulator, a signal that reaches this
        // test's own child before its exec is lost with the emulator's queue.
        const std::string word = handOver ? ARCADE_PLAY_STANDIN_BIN : "tools/play";
        ASSERT_TRUE(testwait::Until([&] { return testenv::CommandLine(pid).find(word) != std::string::npos; },
                                    handOver ? "the hand-over to the boot program" : "the command's start"));
        ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 130) << run->Tail();
        testenv::ProcessRef game, boot;
        if (Pids(*run, &game, &boot)) {
            EXPECT_TRUE(testenv::Ends(game));
        }
        EXPECT_EQ(run->Output().find("starts again"), std::string::npos) << run->Tail();
    }
}

// A build folder of the test's own whose tree writer (bin/make_fs, which
// tools/make-fs runs as the set-up's step when the test's own data tree is
// stale) is the stand-in step (tests/tools/standin/setup_step.pl: it says
// its process and that of a child in a group of its own, then waits; a
// request ends it at any instant after its line; STANDIN_STEP=churn,
// slow or read make it start processes without end, take and note every
// request, or read a line). Nothing of the checkout's build or tree is
// touched, and no lock that another test needs is held.
class SetUpSteps : public StopRequests {
protected:
    SetUpSteps() {
        std::filesystem::create_directories(dir_.file("build/bin"));
        dir_.write("build/run-prefix", "");
        std::filesystem::copy_file(testenv::sourceDir() + "/tests/tools/standin/setup_step.pl",
                                   dir_.file("build/bin/make_fs"));
        std::filesystem::permissions(dir_.file("build/bin/make_fs"), std::filesystem::perms::owner_all);
    }
    // The variables that make tools/play's set-up run the stand-in step
    // (no boot program to ask about the state folder), and those of more.
    std::vector<std::pair<std::string, std::string>> StepEnv(
        const std::vector<std::pair<std::string, std::string>>& more = {}) const {
        std::vector<std::pair<std::string, std::string>> env = {
            {"ARCADE_PLAY_BUILD", dir_.file("build")},
            {"ARCADE_FS_DIR", dir_.file("tree")},
            {"ARCADE_PLAY_BOOT", dir_.file("build/bin/play_replay")},
        };
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
    // Waits for the step's line, then gives the step's process (the fake
    // cmake) and its child in a group of its own, known by their starts as
    // read now; false when the line does not come.
    static bool StepProcesses(testenv::CommandRun& run, testenv::ProcessRef* step, testenv::ProcessRef* child) {
        static const std::regex line("stand-in step: process ([0-9]+), child ([0-9]+)\n");
        std::smatch m;
        if (!run.WaitForText("stand-in step: process ", 300) ||
            !testwait::Until([&] { return run.WaitForText("\n", 1) && std::regex_search(run.Output(), m, line); },
                             "the step's line")) {
            return false;
        }
        *step = testenv::Identify(std::stoi(m[1].str()));
        *child = testenv::Identify(std::stoi(m[2].str()));
        return step->pid != 0 && child->pid != 0;
    }
    // The lines the slow step noted.
    std::vector<std::string> StepTrace() const {
        std::string text;
        testenv::readFile(dir_.file("step-trace.txt"), &text);
        std::vector<std::string> lines;
        std::istringstream in(text);
        for (std::string line; std::getline(in, line);) {
            lines.push_back(line);
        }
        return lines;
    }
};

// A request to stop during a set-up step ends the step, with every process
// under it (those in groups of their own included), and the command at once
// by that signal: SIGTERM or SIGHUP to the command alone (a service manager,
// a closed terminal), Ctrl-C and Ctrl-\, a step that starts processes
// without end (a build's) included. Each is sent the instant the step's
// line is read, several times over: whatever the step is doing then (its
// next fork included), the request ends it.
TEST_F(SetUpSteps, ARequestToStopEndsTheRunningStepAndTheCommandAtOnce) {
    struct Case {
        int signal;
        bool group;
        int status;
        const char* step;  // STANDIN_STEP
    };
    for (const Case& k : {Case{SIGTERM, false, 143, ""}, Case{SIGHUP, false, 129, ""}, Case{SIGINT, true, 130, ""},
                          Case{SIGQUIT, true, 131, ""}, Case{SIGTERM, false, 143, "churn"}}) {
    for (int attempt = 0; attempt < 5; attempt++) {
        SCOPED_TRACE("signal " + std::to_string(k.signal) + (k.group ? " to the group" : " to the command") + " " +
                     k.step + ", attempt " + std::to_string(attempt));
        const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
        // Far past the wait below: a step that the request did not end would
        // be ended only by this bound.
        auto run = Start(c, StepEnv({{"STANDIN_STEP", k.step}, {"ARCADE_PLAY_SETUP_STOP_SECONDS", std::to_string(testenv::ScaledSeconds(600))}}));
        ASSERT_TRUE(run->Started());
        testenv::ProcessRef step, child;
        ASSERT_TRUE(StepProcesses(*run, &step, &child)) << run->Tail();
        ASSERT_EQ(kill(k.group ? -run->Pid() : run->Pid(), k.signal), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << "the set-up goes on 60 s after the signal:\n" << run->Tail();
        EXPECT_EQ(run->Status(), k.status) << run->Tail();
        EXPECT_EQ(run->Output().find("stand-in game:"), std::string::npos) << run->Tail();
        EXPECT_TRUE(testenv::Ends(step, std::chrono::seconds(30)));
        EXPECT_TRUE(testenv::Ends(child, std::chrono::seconds(30))) << "the step's child in a group of its own";
    }
    }
}

// A step that takes a request and is slow to end hears that request once
// (not once from the terminal and again from the command), and is ended
// with SIGKILL when the bound after the request passes or at once on a
// second request; the command then ends by the first request's signal.
TEST_F(SetUpSteps, AStepSlowToEndHearsARequestOnceAndIsKilledByTheBoundOrASecondRequest) {
    struct Case {
        const char* name;
        std::pair<To, int> first;
        int second;  // sent to the command once the step has taken the first, 0 for none
        int bound;  // seconds on a quiet machine
        int status;
        const char* taken;
    };
    const Case cases[] = {
        {"Ctrl-C, the bound passing", {To::kGroup, SIGINT}, 0, 2, 130, "INT"},
        {"Ctrl-\\, the bound passing", {To::kGroup, SIGQUIT}, 0, 2, 131, "QUIT"},
        {"SIGTERM to the command, then SIGINT", {To::kCommand, SIGTERM}, SIGINT, 600, 143, "TERM"},
        {"Ctrl-C twice", {To::kGroup, SIGINT}, SIGINT, 600, 130, "INT"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(dir_.file("step-trace.txt"));
        const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
        auto run = Start(c, StepEnv({{"STANDIN_STEP", "slow"},
                                     {"STANDIN_STEP_TRACE", dir_.file("step-trace.txt")},
                                     {"ARCADE_PLAY_SETUP_STOP_SECONDS", std::to_string(testenv::ScaledSeconds(k.bound))}}));
        ASSERT_TRUE(run->Started());
        testenv::ProcessRef step, child;
        ASSERT_TRUE(StepProcesses(*run, &step, &child)) << run->Tail();
        ASSERT_EQ(kill(k.first.first == To::kGroup ? -run->Pid() : run->Pid(), k.first.second), 0);
        ASSERT_TRUE(testwait::Until([&] { return !StepTrace().empty(); }, "the step's taking of the request"))
            << run->Tail();
        if (k.second != 0) {
            ASSERT_EQ(kill(run->Pid(), k.second), 0);
        }
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), k.status) << run->Tail();
        EXPECT_TRUE(testenv::Ends(step, std::chrono::seconds(30)));
        EXPECT_TRUE(testenv::Ends(child, std::chrono::seconds(30)));
        EXPECT_EQ(StepTrace(), std::vector<std::string>{std::string("stand-in step: took ") + k.taken});
    }
}

// A request in the instant a step is forked, before the command has noted
// it, still ends the step: the command knows its jobs from their fork.
TEST_F(SetUpSteps, ARequestAsAStepIsForkedEndsIt) {
    for (int attempt = 0; attempt < 3; attempt++) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
        auto run = Start(c, StepEnv());
        ASSERT_TRUE(run->Started());
        const int pid = run->Pid();
        // The kernel's list of the command's children, read as quickly as it
        // can be: the tree writer's step the moment it is forked.
        testenv::ProcessRef forked;
        ASSERT_TRUE(testwait::Until(
            [&] {
                std::string children;
                testenv::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children",
                                  &children);
                std::istringstream list(children);
                for (int child = 0; list >> child;) {
                    const testenv::ProcessRef ref = testenv::Identify(child);
                    const std::string line = testenv::CommandLine(child);
                    if (line.find("sleep") == std::string::npos && line.find("state-check") == std::string::npos &&
                        testenv::ReadProcess(child).state != 'Z') {
                        forked = ref;
                        return true;
                    }
                }
                return false;
            },
            "the step's fork"));
        ASSERT_EQ(kill(pid, SIGTERM), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 143) << run->Tail();
        EXPECT_TRUE(testenv::Ends(forked, std::chrono::seconds(30))) << testenv::CommandLine(forked.pid);
        EXPECT_TRUE(testenv::ProcessesNamed(dir_.file("build/bin/make_fs")).empty());
    }
}

// A signal the caller ignores stays ignored in every phase: the interrupt
// of a script's background job, during a set-up step and during the play.
// An interrupt sent before a SIGTERM would be carried out first: the run
// ends by the SIGTERM.
TEST_F(SetUpSteps, AnInterruptTheCallerIgnoresStaysIgnoredInEveryPhase) {
    for (const bool setUp : {true, false}) {
        SCOPED_TRACE(setUp ? "during a set-up step" : "during the play");
        std::vector<std::pair<std::string, std::string>> env = {
            {"ARCADE_PLAY_BUILD", testenv::buildDir()},
            {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
            {"VARENHOLT_STATE_DIR", dir_.file("state")},
            {"STANDIN_TRACE", dir_.file("trace.txt")},
        };
        if (setUp) {
            const auto step = StepEnv();
            env.insert(env.end(), step.begin(), step.end());
        }
        std::filesystem::remove(dir_.file("trace.txt"));
        testenv::CommandRun run({"bash", "-c", "trap '' INT; exec \"$0\"", testenv::sourceDir() + "/tools/play"},
                                env);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForText(setUp ? "stand-in step: process " : "stand-in game: frame ", 300)) << run.Tail();
        ASSERT_EQ(kill(-run.Pid(), SIGINT), 0);
        ASSERT_EQ(kill(-run.Pid(), SIGTERM), 0);
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), 143) << run.Tail();
        if (!setUp) {
            EXPECT_NE(Trace().find("stand-in game: took signal 15\n"), std::string::npos) << Trace() << run.Tail();
            EXPECT_EQ(Trace().find("stand-in game: took signal 2\n"), std::string::npos) << Trace();
        }
    }
}

// Ctrl-Z during a set-up step gives the prompt back at once, with the
// command, its step and what the step started in groups of its own
// stopped, also when the output goes through a pipe into tee (the README's
// way to keep a log: the whole job stops as one); fg lets all of it go on,
// and a Ctrl-C then ends the command with the interrupt's status.
TEST_F(SetUpSteps, CtrlZDuringASetUpStepGivesThePromptBack) {
    for (const bool piped : {false, true}) {
        SCOPED_TRACE(piped ? "tools/play 2>&1 | tee" : "tools/play");
        testenv::TerminalShell shell(StepEnv({{"VARENHOLT_STATE_DIR", dir_.file("state")}}));
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
        const std::string play = "'" + testenv::sourceDir() + "/tools/play'";
        // With pipefail the pipeline's status is tools/play's (tee ends with 0).
        shell.Type(piped ? "set -o pipefail; " + play + " 2>&1 | tee '" + dir_.file("log") + "'\n" : play + "\n");
        ASSERT_TRUE(shell.WaitForText("stand-in step: process ", 0, 300)) << shell.Output();
        ASSERT_TRUE(shell.WaitForText("\n", shell.Output().find("stand-in step: process "), 30));
        std::smatch m;
        static const std::regex line("stand-in step: process ([0-9]+), child ([0-9]+)");
        ASSERT_TRUE(std::regex_search(shell.Output(), m, line)) << shell.Output();
        const testenv::ProcessRef stepRef = testenv::Identify(std::stoi(m[1].str()));
        const testenv::ProcessRef childRef = testenv::Identify(std::stoi(m[2].str()));
        const int step = stepRef.pid;
        const int child = childRef.pid;
        ASSERT_NE(step, 0) << shell.Output();
        ASSERT_NE(child, 0) << shell.Output();
        std::vector<int> tee;
        if (piped) {
            tee = testenv::ProcessesNamed(dir_.file("log"));
            ASSERT_EQ(tee.size(), 1u) << shell.Output();
        }
        size_t mark = shell.Output().size();
        shell.Type("\x1a");
        ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << "no prompt after Ctrl-Z:\n" << shell.Output();
        EXPECT_TRUE(testwait::Until([&] { return ProcessStopped(step); }, "the step's stop"));
        // What the step started in a group of its own (a build's compilers)
        // stops with it.
        EXPECT_TRUE(testwait::Until([&] { return ProcessStopped(child); }, "the stop of the step's child"));
        for (const int pid : tee) {
            EXPECT_TRUE(ProcessStopped(pid)) << "tee runs on";
        }
        mark = shell.Output().size();
        shell.Type("fg\n");
        for (const int pid : {step, child}) {
            ASSERT_TRUE(testwait::Until([&] { return ProcessState(pid) != 'T' && ProcessState(pid) != '?'; },
                                        "the step going on"))
                << pid << "\n"
                << shell.Output();
        }
        shell.Type("\x03");
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << "no prompt after Ctrl-C:\n" << shell.Output();
        mark = shell.Output().size();
        shell.Type("echo \"status:$?\"\n");
        ASSERT_TRUE(shell.WaitForText("status:130", mark, 30)) << shell.Output();
        EXPECT_TRUE(testenv::Ends(stepRef, std::chrono::seconds(30)));
        EXPECT_TRUE(testenv::Ends(childRef, std::chrono::seconds(30)));
    }
}

// A step started while the command has the terminal has it too: what is
// typed reaches it (a package manager's prompt, sudo asking again), and a
// Ctrl-C then reaches it once, from the terminal, and ends the command with
// the interrupt's status.
TEST_F(SetUpSteps, AStepStartedWithTheTerminalReadsWhatIsTypedAndHearsACtrlCOnce) {
    struct Case {
        const char* name;
        const char* step;  // STANDIN_STEP
        const char* keys;  // typed once the step runs ("" for none)
        int signal;        // sent to the command alone once the step runs (0 for none)
        const char* shown;  // what the run then shows
        int status;
    };
    const Case cases[] = {
        {"a line typed", "read", "a line for the step\n", 0, "stand-in step: read a line for the step", 3},
        {"Ctrl-C", "slow", "\x03", 0, "ready> ", 130},
        // The command passes it to the step's group, which has the terminal:
        // the step hears it once, not again as the terminal's.
        {"SIGINT to the command", "slow", "", SIGINT, "ready> ", 130},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::filesystem::remove(dir_.file("step-trace.txt"));
        testenv::TerminalShell shell(StepEnv({{"VARENHOLT_STATE_DIR", dir_.file("state")},
                                     {"STANDIN_STEP", k.step},
                                     {"STANDIN_STEP_TRACE", dir_.file("step-trace.txt")},
                                     {"ARCADE_PLAY_SETUP_STOP_SECONDS", std::to_string(testenv::ScaledSeconds(2))}}));
        ASSERT_TRUE(shell.Started());
        ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
        size_t mark = shell.Output().size();
        shell.Type("'" + testenv::sourceDir() + "/tools/play'\n");
        ASSERT_TRUE(shell.WaitForText("stand-in step: process ", mark, 300)) << shell.Output();
        mark = shell.Output().find("stand-in step: process ");
        ASSERT_TRUE(shell.WaitForText("\n", mark, 30)) << shell.Output();
        if (k.signal != 0) {
            const std::vector<int> commands = testenv::ChildrenNamed(shell.Pid(), "supervise play");
            ASSERT_EQ(commands.size(), 1u) << shell.Output();
            ASSERT_EQ(kill(commands[0], k.signal), 0);
        }
        shell.Type(k.keys);
        ASSERT_TRUE(shell.WaitForText(k.shown, mark, 30)) << shell.Output();
        ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
        mark = shell.Output().size();
        shell.Type("echo \"status:$?\"\n");
        ASSERT_TRUE(shell.WaitForText("status:" + std::to_string(k.status), mark, 30)) << shell.Output();
        if (std::strcmp(k.step, "slow") == 0) {
            EXPECT_EQ(StepTrace(), std::vector<std::string>{"stand-in step: took INT"});
        }
    }
}

// The boot program takes the supervisor's process at the set-up's end, but
// not its part as a child subreaper: it reaps its own children, not the
// orphans of processes it never knew. The boot program here is a stand-in
// that reports the attribute (through the host's perl, as an emulated
// program cannot ask).
TEST_F(SetUpSteps, TheBootProgramIsNoChildSubreaper) {
    dir_.write("build/bin/boot",
               "#!/usr/bin/perl\n"
               "use Config;\n"
               "my %prctl = (x86_64 => 157, aarch64 => 167, riscv64 => 167, loongarch64 => 167,\n"
               "             powerpc64 => 171, powerpc64le => 171, s390x => 172);\n"
               "my ($arch) = $Config{archname} =~ /^([^-]+)/;\n"
               "my $value = pack('i', -1);\n"
               "syscall($prctl{$arch}, 37, $value, 0, 0, 0) == 0 or die \"boot stand-in: prctl: $!\\n\";\n"
               "print STDERR 'boot stand-in: process ', $$, ', child subreaper ', unpack('i', $value), \"\\n\";\n");
    std::filesystem::permissions(dir_.file("build/bin/boot"), std::filesystem::perms::owner_all);
    testenv::CommandRun run({testenv::sourceDir() + "/tools/play"},
                            StepEnv({{"STANDIN_STEP", "done"}, {"ARCADE_PLAY_BOOT", dir_.file("build/bin/boot")}}));
    ASSERT_TRUE(run.Started());
    const int command = run.Pid();
    ASSERT_TRUE(run.WaitForEnd(300)) << run.Tail();
    EXPECT_EQ(run.Status(), 0) << run.Tail();
    // The same process as the command: the boot program took it over.
    EXPECT_NE(run.Output().find("boot stand-in: process " + std::to_string(command)), std::string::npos)
        << run.Tail();
    EXPECT_NE(run.Output().find("child subreaper 0\n"), std::string::npos) << run.Tail();
}

// A step that reads the terminal, sent to the background by Ctrl-Z and bg,
// stops the run as it would stop a job of the shell's (the shell says so),
// and fg gives it the terminal back: the line then typed reaches it.
TEST_F(SetUpSteps, AStepThatReadsTheTerminalGoesOnAfterCtrlZBgAndFg) {
    testenv::TerminalShell shell(StepEnv({{"VARENHOLT_STATE_DIR", dir_.file("state")}, {"STANDIN_STEP", "read"}}));
    ASSERT_TRUE(shell.Started());
    ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
    shell.Type("'" + testenv::sourceDir() + "/tools/play'\n");
    ASSERT_TRUE(shell.WaitForText("stand-in step: process ", 0, 300)) << shell.Output();
    size_t mark = shell.Output().find("stand-in step: process ");
    ASSERT_TRUE(shell.WaitForText("\n", mark, 30)) << shell.Output();
    std::smatch m;
    static const std::regex line("stand-in step: process ([0-9]+)");
    ASSERT_TRUE(std::regex_search(shell.Output(), m, line)) << shell.Output();
    const int step = std::stoi(m[1].str());
    const std::vector<int> commands = testenv::ChildrenNamed(shell.Pid(), "supervise play");
    ASSERT_EQ(commands.size(), 1u) << shell.Output();
    const int command = commands[0];
    mark = shell.Output().size();
    shell.Type("\x1a");
    ASSERT_TRUE(shell.WaitForText("Stopped", mark, 30)) << shell.Output();
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
    mark = shell.Output().size();
    shell.Type("bg\n");
    // bg has continued the command by the time its prompt comes; the
    // step's read then stops all of the run again.
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
    EXPECT_TRUE(testwait::Until([&] { return ProcessStopped(command) && ProcessStopped(step); },
                                "the run's stop at the step's read"))
        << shell.Output();
    mark = shell.Output().size();
    shell.Type("fg\n");
    ASSERT_TRUE(testwait::Until([&] { return !ProcessStopped(step); }, "the step going on")) << shell.Output();
    shell.Type("a line for the step\n");
    ASSERT_TRUE(shell.WaitForText("stand-in step: read a line for the step", mark, 30)) << shell.Output();
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 30)) << shell.Output();
    mark = shell.Output().size();
    shell.Type("echo \"status:$?\"\n");
    EXPECT_TRUE(shell.WaitForText("status:3", mark, 30)) << shell.Output();
}

// After the set-up's steps, each of which had the terminal, the terminal is
// the command's again and so the game's: a Ctrl-C typed during the play
// reaches the game, which shuts down, and the command ends with 130.
TEST_F(StopRequests, ACtrlCTypedDuringThePlayReachesTheGameAfterTheSetUp) {
    testenv::TerminalShell shell({{"ARCADE_PLAY_BUILD", testenv::buildDir()},
                                  {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
                                  {"VARENHOLT_STATE_DIR", dir_.file("state")},
                                  {"STANDIN_GAME", "runs"},
                                  {"ARCADE_PLAY_FRAME_SECONDS", std::to_string(testenv::ScaledSeconds(2))},
                                  {"STANDIN_TRACE", dir_.file("trace.txt")}});
    ASSERT_TRUE(shell.Started());
    ASSERT_TRUE(shell.WaitForText("ready> ", 0, 30)) << shell.Output();
    shell.Type("'" + testenv::sourceDir() + "/tools/play'\n");
    ASSERT_TRUE(shell.WaitForText("stand-in game: frame ", 0, 300)) << shell.Output();
    const size_t mark = shell.Output().size();
    shell.Type("\x03");
    ASSERT_TRUE(shell.WaitForText("ready> ", mark, 60)) << "no prompt after Ctrl-C:\n" << shell.Output();
    const size_t after = shell.Output().size();
    shell.Type("echo \"status:$?\"\n");
    EXPECT_TRUE(shell.WaitForText("status:130", after, 30)) << shell.Output();
    EXPECT_NE(Trace().find("stand-in game: took signal 2\n"), std::string::npos) << Trace();
    EXPECT_NE(Trace().find("stand-in game: shut down"), std::string::npos) << Trace();
}

// A command ended outright (SIGKILL to it alone or to its group, or
// timeout -s KILL at its time: a test's clean-up, a script's bound) takes
// its running set-up step with it, what the step started in a group of its
// own included.
TEST_F(SetUpSteps, ACommandKilledOutrightTakesItsStepWithIt) {
    enum class How { kCommand, kGroup, kTimeout };
    for (const How how : {How::kCommand, How::kGroup, How::kTimeout}) {
        SCOPED_TRACE(how == How::kCommand ? "SIGKILL to the command"
                     : how == How::kGroup ? "SIGKILL to the group"
                                          : "timeout -s KILL");
        // timeout's time is the test's to choose: its SIGALRM is the time
        // passing.
        const StopCase c = {
            "", how == How::kTimeout ? Command::kTimeoutPlay : Command::kPlay, "runs", {{To::kCommand, SIGKILL}}, "",
            0,  ""};
        auto run = Start(c, StepEnv());
        ASSERT_TRUE(run->Started());
        testenv::ProcessRef step, child;
        ASSERT_TRUE(StepProcesses(*run, &step, &child)) << run->Tail();
        const int signal = how == How::kTimeout ? SIGALRM : SIGKILL;
        ASSERT_EQ(kill(how == How::kGroup ? -run->Pid() : run->Pid(), signal), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 128 + SIGKILL);
        EXPECT_TRUE(testenv::Ends(step, std::chrono::seconds(30))) << "the step";
        EXPECT_TRUE(testenv::Ends(child, std::chrono::seconds(30))) << "the step's child in a group of its own";
    }
}

// A request in the instant before a step's fork, when the command has no
// step to pass it to yet, reaches the step that the fork then starts (not
// the group of whatever the command started before it): the step ends at
// once (it is ended before its writer has even begun) and the command with
// it, long before the bound after a request passes.
TEST_F(SetUpSteps, ARequestJustBeforeAStepsForkReachesThatStep) {
    const std::string hold = dir_.file("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    auto run = Start(c, StepEnv({{"ARCADE_PLAY_FORK_HOLD", hold}, {"ARCADE_PLAY_SETUP_STOP_SECONDS", std::to_string(testenv::ScaledSeconds(600))}}));
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForText("is held before its fork", 300)) << run->Tail();
    ASSERT_EQ(kill(run->Pid(), SIGTERM), 0);
    // The script has the FIFO open for reading and writing: this open does
    // not wait.
    const int fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\n", 1), 1);
    close(fd);
    ASSERT_TRUE(run->WaitForEnd(60)) << "the step did not hear the request:\n" << run->Tail();
    EXPECT_EQ(run->Status(), 143) << run->Tail();
    EXPECT_TRUE(testenv::ProcessesNamed(dir_.file("build/bin/make_fs")).empty());
}

// A step that ends while the command is stopped (Ctrl-Z; here its whole
// group is killed) is found ended once the command goes on: the command
// ends with the step's status, and what the step started in a group of its
// own ends too, instead of the command waiting for it for ever.
TEST_F(SetUpSteps, AStepThatEndsWhileTheCommandIsStoppedIsFoundEnded) {
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    auto run = Start(c, StepEnv());
    ASSERT_TRUE(run->Started());
    testenv::ProcessRef step, child;
    ASSERT_TRUE(StepProcesses(*run, &step, &child)) << run->Tail();
    const pid_t group = getpgid(step.pid);  // the step's own group
    ASSERT_GT(group, 0);
    ASSERT_NE(group, getpgid(run->Pid()));
    ASSERT_EQ(kill(run->Pid(), SIGTSTP), 0);
    ASSERT_TRUE(testwait::Until([&] { return ProcessStopped(run->Pid()); }, "the command's stop"));
    ASSERT_EQ(kill(-group, SIGKILL), 0);
    ASSERT_TRUE(testenv::Ends(step, std::chrono::seconds(30)));
    ASSERT_EQ(kill(run->Pid(), SIGCONT), 0);
    EXPECT_TRUE(run->WaitForEnd(60)) << "the command waits for a step that has ended:\n" << run->Tail();
    EXPECT_EQ(run->Status(), 128 + SIGKILL) << run->Tail();
    EXPECT_TRUE(testenv::Ends(child, std::chrono::seconds(30))) << "the step's child in a group of its own";
}

// Only the run that takes the build folder's lock holds it: the step it
// runs under the lock (here the configure's cmake, a stand-in first in
// PATH) has no descriptor of the lock file, and a process that the step
// leaves behind in a session of its own (setsid) neither holds it nor
// outlives the step, so the next run on the folder goes straight to its
// set-up without waiting.
TEST_F(SetUpSteps, AStepHoldsNoLockAndWhatItLeavesDoesNotHoldUpTheNextRun) {
    std::filesystem::create_directories(dir_.file("bin"));
    dir_.write("bin/cmake",
               "#!/bin/bash\n"
               "for fd in /proc/$$/fd/*; do\n"
               "  case \"$(readlink \"$fd\")\" in *.setup.lock*) echo \"stand-in step: holds the lock\" >&2 ;; esac\n"
               "done\n"
               "setsid sleep 1002 </dev/null >/dev/null 2>&1 &\n"
               "echo \"stand-in step: left process $!\" >&2\n"
               "exit 3\n");
    std::filesystem::permissions(dir_.file("bin/cmake"), std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ARCADE_PLAY_BUILD", ""},
        {"BUILD_DIR", dir_.file("own-build")},
        {"ARCADE_FS_DIR", dir_.file("tree")},
        {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/bin:/bin")}};
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    for (int run = 0; run < 2; run++) {
        SCOPED_TRACE("run " + std::to_string(run + 1));
        auto first = Start(c, env);
        ASSERT_TRUE(first->Started());
        ASSERT_TRUE(first->WaitForEnd(300)) << first->Tail();
        EXPECT_EQ(first->Status(), 3) << first->Tail();
        EXPECT_EQ(first->Output().find("holds the lock"), std::string::npos) << first->Tail();
        EXPECT_EQ(first->Output().find("is in use by"), std::string::npos) << first->Tail();
        std::smatch m;
        static const std::regex left("stand-in step: left process ([0-9]+)");
        ASSERT_TRUE(std::regex_search(first->Output(), m, left)) << first->Tail();
        const testenv::ProcessRef leftover = testenv::Identify(std::stoi(m[1].str()));
        EXPECT_TRUE(testenv::Ends(leftover, std::chrono::seconds(30))) << "the step's leftover runs on";
    }
}

// One set-up per build folder: a second tools/play that would build in the
// folder where a first one's set-up runs waits for it, saying so and naming
// it, and builds only once the first has ended. The stand-in step is the
// configure's cmake, first in PATH; the build folder is the test's own.
TEST_F(SetUpSteps, ASecondRunWaitsForTheSetUpOfTheFirstInItsBuildFolder) {
    std::filesystem::create_directories(dir_.file("bin"));
    std::filesystem::copy_file(dir_.file("build/bin/make_fs"), dir_.file("bin/cmake"));
    const char* path = std::getenv("PATH");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ARCADE_PLAY_BUILD", ""},
        {"BUILD_DIR", dir_.file("own-build")},
        {"ARCADE_FS_DIR", dir_.file("tree")},
        {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/bin:/bin")}};
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    auto first = Start(c, env);
    ASSERT_TRUE(first->Started());
    testenv::ProcessRef step, child;
    ASSERT_TRUE(StepProcesses(*first, &step, &child)) << first->Tail();
    auto second = Start(c, env);
    ASSERT_TRUE(second->Started());
    ASSERT_TRUE(second->WaitForText("is in use by tools/play (process " + std::to_string(first->Pid()) + ")", 60))
        << second->Tail();
    EXPECT_EQ(second->Output().find("stand-in step:"), std::string::npos) << second->Tail();
    ASSERT_EQ(kill(first->Pid(), SIGTERM), 0);
    ASSERT_TRUE(first->WaitForEnd(60)) << first->Tail();
    EXPECT_EQ(first->Status(), 143) << first->Tail();
    testenv::ProcessRef secondStep, secondChild;
    EXPECT_TRUE(StepProcesses(*second, &secondStep, &secondChild)) << second->Tail();
    ASSERT_EQ(kill(second->Pid(), SIGTERM), 0);
    ASSERT_TRUE(second->WaitForEnd(60)) << second->Tail();
    EXPECT_EQ(second->Status(), 143) << second->Tail();
}

// A second run that waited for the first's set-up asks about the state
// folder again once it has the build folder: the first may be playing on
// it by now. Held then, the second ends with 1 before any step of its own
// (no build, no tree, no X server). The held folder is the test's own lock
// on it, taken while the second waits.
TEST_F(SetUpSteps, ASecondRunThatWaitedChecksTheStateFolderAgainBeforeItsSetUp) {
    std::filesystem::create_directories(dir_.file("bin"));
    std::filesystem::copy_file(dir_.file("build/bin/make_fs"), dir_.file("bin/cmake"));
    std::filesystem::create_directories(dir_.file("own-build"));
    dir_.write("own-build/run-prefix", Prefix() + "\n");
    const char* path = std::getenv("PATH");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"ARCADE_PLAY_BUILD", ""},
        {"BUILD_DIR", dir_.file("own-build")},
        {"ARCADE_FS_DIR", dir_.file("tree")},
        {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
        {"VARENHOLT_STATE_DIR", dir_.file("state")},
        {"DISPLAY", ""},
        {"PATH", dir_.file("bin") + ":" + (path ? path : "/usr/bin:/bin")}};
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    auto first = Start(c, env);
    ASSERT_TRUE(first->Started());
    testenv::ProcessRef step, child;
    ASSERT_TRUE(StepProcesses(*first, &step, &child)) << first->Tail();
    auto second = Start(c, env);
    ASSERT_TRUE(second->Started());
    ASSERT_TRUE(second->WaitForText("is in use by tools/play (process " + std::to_string(first->Pid()) + ")", 60))
        << second->Tail();
    testenv::FolderLock held(dir_.file("state"));
    ASSERT_TRUE(held.Locked());
    ASSERT_EQ(kill(first->Pid(), SIGTERM), 0);
    ASSERT_TRUE(first->WaitForEnd(60)) << first->Tail();
    ASSERT_TRUE(second->WaitForEnd(60)) << second->Tail();
    EXPECT_EQ(second->Status(), 1) << second->Tail();
    EXPECT_EQ(second->Output().find("stand-in step:"), std::string::npos) << second->Tail();
    EXPECT_EQ(second->Output().find("headless X server"), std::string::npos) << second->Tail();
    EXPECT_NE(second->LastLine().find(dir_.file("state")), std::string::npos) << second->Tail();
}

// Two writers of one data tree: the second waits for the first, saying so,
// then finds the tree fresh and writes nothing. The tree and the writer
// (a stand-in that writes when a line comes on a FIFO) are the test's own.
TEST_F(SetUpSteps, ASecondTreeWriterWaitsForTheFirstAndFindsTheTreeFresh) {
    const std::string hold = dir_.file("hold");
    ASSERT_EQ(mkfifo(hold.c_str(), 0600), 0);
    dir_.write("build/bin/make_fs",
               "#!/bin/bash\n"
               "echo \"stand-in writer: process $$\" >&2\n"
               "read -r _ <>\"$STANDIN_HOLD\"\n"
               "mkdir -p \"$2/test\"\n");
    const std::vector<std::string> argv = {testenv::sourceDir() + "/tools/make-fs", "--if-stale", "--no-build",
                                           dir_.file("build")};
    const std::vector<std::pair<std::string, std::string>> env = {{"ARCADE_FS_DIR", dir_.file("tree")},
                                                                   {"STANDIN_HOLD", hold}};
    testenv::CommandRun first(argv, env);
    ASSERT_TRUE(first.WaitForText("stand-in writer: process ", 300)) << first.Tail();
    testenv::CommandRun second(argv, env);
    ASSERT_TRUE(second.WaitForText("another writer is writing the data tree", 60)) << second.Tail();
    const int fd = open(hold.c_str(), O_WRONLY | O_NONBLOCK);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, "\n", 1), 1);
    close(fd);
    ASSERT_TRUE(first.WaitForEnd(60)) << first.Tail();
    EXPECT_EQ(first.Status(), 0) << first.Tail();
    ASSERT_TRUE(second.WaitForEnd(60)) << second.Tail();
    EXPECT_EQ(second.Status(), 0) << second.Tail();
    EXPECT_EQ(second.Output().find("stand-in writer:"), std::string::npos) << second.Tail();
    EXPECT_TRUE(std::filesystem::exists(dir_.file("tree/test/.made")));
}

// A run on a machine without a display, with an X server and its folder of
// its own under a temporary folder of the test's: nothing of it outlives
// it, however it ends (the game, the boot program, the server and the
// process that keeps it, the folder).
class HeadlessRuns : public StopRequests {
protected:
    std::unique_ptr<testenv::CommandRun> StartHeadless() {
        const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
        return Start(c, {{"DISPLAY", ""}, {"HEADLESS_X_STATE", ""}, {"TMPDIR", tmp_.path()}});
    }
    // The processes that name the test's temporary folder (the server, whose
    // log lies in it) and the one that keeps the server for run.
    std::vector<int> Left(int run) const {
        std::vector<int> left = testenv::ProcessesNamed(tmp_.path());
        for (int keeper : testenv::ProcessesNamed("serve --parent " + std::to_string(run) + " ")) {
            left.push_back(keeper);
        }
        return left;
    }
    bool FolderEmpty() const { return std::filesystem::is_empty(tmp_.path()); }

    testenv::TempDir tmp_;
};

TEST_F(HeadlessRuns, NothingOfARunOutlivesItHoweverItEnds) {
    enum class How { kKillPlaying, kKillStopped, kCtrlCDuringTheServersStart, kSecondCtrlCAtTheEnd };
    struct Case {
        const char* name;
        How how;
        int status;
    };
    const Case cases[] = {
        {"SIGKILL while the game plays", How::kKillPlaying, 128 + SIGKILL},
        {"SIGKILL while Ctrl-Z holds the run", How::kKillStopped, 128 + SIGKILL},
        {"Ctrl-C during the X server's start", How::kCtrlCDuringTheServersStart, 130},
        {"a second Ctrl-C as the command ends", How::kSecondCtrlCAtTheEnd, 130},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        auto run = StartHeadless();
        ASSERT_TRUE(run->Started());
        const int pid = run->Pid();
        testenv::ProcessRef game, boot;
        if (k.how == How::kCtrlCDuringTheServersStart) {
            // Once the server program itself runs (past the wrapper script
            // and any session or signal set-up in front of it).
            ASSERT_TRUE(testwait::Until(
                [&] {
                    for (int server : testenv::ProcessesNamed(tmp_.path())) {
                        const std::string line = testenv::CommandLine(server);
                        const std::string first = line.substr(0, line.find(' '));
                        if (first.size() >= 5 && first.compare(first.size() - 5, 5, "/Xorg") == 0) {
                            return true;
                        }
                    }
                    return false;
                },
                "the X server's process"));
            ASSERT_EQ(kill(-pid, SIGINT), 0);
        } else {
            ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 300)) << run->Tail();
            ASSERT_TRUE(Pids(*run, &game, &boot)) << run->Tail();
            ASSERT_FALSE(Left(pid).empty()) << "no server found for the run";
            if (k.how == How::kKillStopped) {
                ASSERT_EQ(kill(-pid, SIGTSTP), 0);
                ASSERT_TRUE(testwait::Until([&] { return ProcessStopped(pid) && ProcessStopped(game.pid); },
                                            "the whole run's stop"));
            }
            if (k.how == How::kSecondCtrlCAtTheEnd) {
                ASSERT_EQ(kill(-pid, SIGINT), 0);
                ASSERT_TRUE(run->WaitForText("play_replay: the game shut down after", 60)) << run->Tail();
                // The command ends: the second Ctrl-C comes while it stops
                // the server (a child that does so), or once it has ended.
                ASSERT_TRUE(testwait::Until(
                    [&] {
                        const char state = ProcessState(pid);
                        if (state == 'Z' || state == '?') {
                            return true;
                        }
                        // The kernel's list of the command's children: quicker
                        // than a walk through /proc, so the moment is not missed.
                        std::string children;
                        testenv::readFile("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children",
                                          &children);
                        std::istringstream list(children);
                        for (int child = 0; list >> child;) {
                            if (testenv::CommandLine(child).find("headless-x") != std::string::npos) {
                                return true;
                            }
                        }
                        return false;
                    },
                    "the command's end"));
                // The group may be gone with the command.
                kill(-pid, SIGINT);
                EXPECT_NE(Trace().find("stand-in game: took signal 2\n"), std::string::npos) << Trace();
            } else {
                ASSERT_EQ(kill(pid, SIGKILL), 0);
            }
        }
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), k.status) << run->Tail();
        EXPECT_TRUE(testwait::Until([&] { return Left(pid).empty() && FolderEmpty(); }, "the run's leftovers gone",
                                    std::chrono::seconds(15)))
            << "left: " << Left(pid).size() << " processes; folder empty: " << FolderEmpty() << "\n"
            << run->Tail();
        if (game.pid != 0) {
            // Ended (a zombie whose new parent has not reaped it counts).
            EXPECT_TRUE(testenv::Ends(game));
        }
    }
}

// The X server is the game's until the game has ended: a Ctrl-C goes to
// the game, which shuts down on its display, and not to the server or the
// process that keeps it (a session of its own), which end only once the run
// has; a game that hangs after the Ctrl-C still has its display.
TEST_F(HeadlessRuns, TheServerOutlivesACtrlCUntilTheGameHasEnded) {
    // The game's bound after the Ctrl-C, long enough for the look at the server.
    const std::string bound = std::to_string(testenv::ScaledSeconds(3));
    const StopCase c = {"", Command::kPlay, "hangs", {}, bound.c_str(), 0, ""};
    auto run = Start(c, {{"DISPLAY", ""}, {"HEADLESS_X_STATE", ""}, {"TMPDIR", tmp_.path()}});
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 300)) << run->Tail();
    testenv::ProcessRef server;
    for (int pid : testenv::ProcessesNamed(tmp_.path())) {
        const std::string line = testenv::CommandLine(pid);
        const std::string first = line.substr(0, line.find(' '));
        if (first == "Xorg" || (first.size() >= 5 && first.compare(first.size() - 5, 5, "/Xorg") == 0)) {
            server = testenv::Identify(pid);
        }
    }
    ASSERT_NE(server.pid, 0) << "no server found for the run";
    ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
    ASSERT_TRUE(run->WaitForText("stand-in game: it hangs", 60)) << run->Tail();
    EXPECT_TRUE(testenv::Running(server)) << "the server ended with the Ctrl-C, before the game";
    ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
    EXPECT_EQ(run->Status(), 130) << run->Tail();
    EXPECT_TRUE(testenv::Ends(server));
    EXPECT_TRUE(testwait::Until([&] { return Left(run->Pid()).empty() && FolderEmpty(); }, "the run's leftovers gone",
                                std::chrono::seconds(15)));
}

// A run started under nohup outlives its terminal: the hang-up that it was
// started to ignore stays ignored (the game plays on), and a Ctrl-C still
// ends it.
TEST_F(StopRequests, AHangUpIgnoredByTheCallerStaysIgnored) {
    std::vector<std::string> argv = {"nohup", testenv::sourceDir() + "/tools/play"};
    testenv::CommandRun run(argv, {{"ARCADE_PLAY_BUILD", testenv::buildDir()},
                                   {"ARCADE_PLAY_BOOT", ARCADE_PLAY_STANDIN_BIN},
                                   {"VARENHOLT_STATE_DIR", dir_.file("state")}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForText("stand-in game: frame ", 300)) << run.Tail();
    ASSERT_EQ(kill(-run.Pid(), SIGHUP), 0);
    const int frame = LastFrame(run);
    ASSERT_TRUE(run.WaitForText("stand-in game: frame " + std::to_string(frame + 20) + "\n", 60)) << run.Tail();
    EXPECT_EQ(run.Output().find("goes on to the game"), std::string::npos) << run.Tail();
    ASSERT_EQ(kill(-run.Pid(), SIGINT), 0);
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 130) << run.Tail();
    EXPECT_NE(run.Output().find("stand-in game: took signal 2"), std::string::npos) << run.Tail();
}

// A second run on a state folder that a run holds ends at once, before it
// changes anything in the folder, with status 1 and a last line that names
// the folder, the run that holds it and VARENHOLT_STATE_DIR; the first run
// plays on and ends as before.
TEST_F(StopRequests, ASecondRunOnAHeldStateFolderEndsAtOnceAndChangesNothing) {
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    dir_.write("state/lbb-sram.bin", std::string(4096, 's'));
    auto first = Start(c);
    ASSERT_TRUE(first->Started());
    ASSERT_TRUE(first->WaitForText("stand-in game: frame ", 300)) << first->Tail();
    // A write the first run is making, cut short as far as a second start sees.
    dir_.write("state/lbb-sram.bin.tmp-Ab12Cd", "in progress");
    std::filesystem::create_directories(dir_.file("state/sysroot/tmp/tarqboot"));
    dir_.write("state/sysroot/tmp/tarqboot/test", "");
    const auto before = testenv::FolderSnapshot(dir_.file("state"));
    // Found before any set-up step: a data tree of the test's own that the
    // tree writer's step would begin to write, and no display, so that an X
    // server would be started in a temporary folder of the test's.
    testenv::TempDir tmp;
    auto second = Start(c, {{"ARCADE_FS_DIR", dir_.file("tree")},
                            {"DISPLAY", ""},
                            {"HEADLESS_X_STATE", ""},
                            {"TMPDIR", tmp.path()}});
    ASSERT_TRUE(second->Started());
    ASSERT_TRUE(second->WaitForEnd(60)) << second->Tail();
    EXPECT_EQ(second->Status(), 1) << second->Tail();
    EXPECT_FALSE(std::filesystem::exists(dir_.file("tree"))) << "the tree writer's step began";
    EXPECT_EQ(second->Output().find("headless X server"), std::string::npos) << second->Tail();
    EXPECT_TRUE(std::filesystem::is_empty(tmp.path()));
    const std::string last = second->LastLine();
    EXPECT_NE(last.find(dir_.file("state")), std::string::npos) << last;
    EXPECT_NE(last.find("process " + std::to_string(first->Pid())), std::string::npos) << last;
    EXPECT_NE(last.find("VARENHOLT_STATE_DIR"), std::string::npos) << last;
    EXPECT_EQ(second->Output().find("stand-in game:"), std::string::npos) << second->Tail();
    EXPECT_EQ(testenv::FolderSnapshot(dir_.file("state")), before);
    // The first plays on.
    const int frame = LastFrame(*first);
    ASSERT_TRUE(first->WaitForText("stand-in game: frame " + std::to_string(frame + 10) + "\n", 60))
        << first->Tail();
    ASSERT_EQ(kill(-first->Pid(), SIGINT), 0);
    ASSERT_TRUE(first->WaitForEnd(60)) << first->Tail();
    EXPECT_EQ(first->Status(), 130) << first->Tail();
    EXPECT_NE(first->Output().find("stand-in game: shut down"), std::string::npos) << first->Tail();
}

}  // namespace
