// How a run stops, through the commands themselves: tools/play (and
// play_replay run alone) around the boot program's stand-in game
// (tests/tools/standin/play_replay_standin.cc: the real boot program, a game
// that takes the stop signals through the game's own module). One request
// to stop, however it reaches the run, is one stop: the game shuts down, no
// SIGKILL, and the run ends with the signal's status (or timeout's own); a
// second request, a bound passing or a game that draws no frame ends it with
// SIGKILL; Ctrl-Z stops the whole run and fg lets it go on; a start removes
// the temporary state files that cut writes left.
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>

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
#include "tests/common/process_info.h"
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

// The highest frame the stand-in has reported.
int LastFrame(const std::string& output) {
    int last = 0;
    static const std::regex frame("stand-in game: frame ([0-9]+)");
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
    kTimeoutBoot         // timeout -s SIGNAL 45 play_replay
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

    // The run, started as the case says, with its timeout's signal.
    std::unique_ptr<testenv::CommandRun> Start(const StopCase& c) {
        const std::string play = testenv::sourceDir() + "/tools/play";
        const int timeoutSignal = c.signals.empty() ? SIGTERM : c.signals[0].second;
        std::vector<std::string> argv;
        switch (c.command) {
            case Command::kTimeoutPlay:
            case Command::kTimeoutForeground:
            case Command::kTimeoutBoot:
                // Long enough for the stand-in to have taken the signals
                // (the test checks its frames) under an emulator.
                argv = {"timeout", "-s", std::to_string(timeoutSignal), "45"};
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
            {"ARCADE_PLAY_FRAME_SECONDS", "2"},
        };
        if (*c.stopBound != '\0') {
            env.emplace_back("ARCADE_PLAY_STOP_SECONDS", c.stopBound);
        }
        return std::make_unique<testenv::CommandRun>(argv, env);
    }

    // The stand-in's process and its boot program's, from its first line.
    static bool Pids(const testenv::CommandRun& run, int* game, int* boot) {
        std::smatch m;
        static const std::regex line("stand-in game: process ([0-9]+), boot program ([0-9]+)");
        if (!std::regex_search(run.Output(), m, line)) {
            return false;
        }
        *game = std::stoi(m[1].str());
        *boot = std::stoi(m[2].str());
        return true;
    }

    testenv::TempDir dir_;
};

TEST_P(StopRequests, EndTheRunAsOneRequestEach) {
    const StopCase& c = GetParam();
    auto run = Start(c);
    ASSERT_TRUE(run->Started());
    ASSERT_TRUE(run->WaitForText("stand-in game: process ", 120)) << run->Tail();
    int game = 0, boot = 0;
    ASSERT_TRUE(run->WaitForText("\n", 10));
    ASSERT_TRUE(Pids(*run, &game, &boot)) << run->Tail();
    const bool timeout = c.command == Command::kTimeoutPlay || c.command == Command::kTimeoutForeground ||
                         c.command == Command::kTimeoutBoot;
    if (std::strcmp(c.game, "stops") == 0) {
        ASSERT_TRUE(testwait::Until([game] { return ProcessStopped(game); }, "the stand-in's own stop"));
    } else if (std::strcmp(c.game, "idle") != 0) {
        // The game has taken the signals once it draws.
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 60)) << run->Tail();
    }
    for (size_t i = 0; i < c.signals.size() && !timeout; i++) {
        const auto [to, signal] = c.signals[i];
        const int pid = to == To::kGroup ? -run->Pid() : to == To::kCommand ? run->Pid() : boot;
        ASSERT_EQ(kill(pid, signal), 0);
        if (i + 1 < c.signals.size()) {
            // The next comes once the game hangs, so well after this one.
            ASSERT_TRUE(run->WaitForText("stand-in game: it hangs", 60)) << run->Tail();
        }
    }
    ASSERT_TRUE(run->WaitForEnd(90)) << "the run goes on 90 s after its last signal:\n" << run->Tail();
    EXPECT_EQ(run->Status(), c.status) << run->Tail();
    const std::string& out = run->Output();
    EXPECT_EQ(out.find("starts again"), std::string::npos) << run->Tail();
    if (*c.killLine != '\0') {
        EXPECT_NE(out.find(c.killLine), std::string::npos) << run->Tail();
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
    // Nothing of the run is left.
    EXPECT_EQ(ProcessState(game), '?');
    EXPECT_EQ(ProcessState(boot), '?');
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
    {"TheBoundSetOnAGameThatHangs", Command::kPlay, "hangs", {{To::kGroup, SIGINT}}, "3", 130,
     "play_replay: the game has not ended 3 s after the interrupt (SIGINT)"},
    {"TheBoundOnAGameStoppedAlone", Command::kPlay, "stops", {{To::kGroup, SIGTERM}}, "2", 143,
     "play_replay: the game has not ended 2 s after the SIGTERM"},
    {"AReplayThatDrawsNoFrame", Command::kPlayReplay, "idle", {}, "", 4,
     "replay: the game has drawn no frame for 2 s"},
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
        const StopCase c = {"", Command::kPlay, hangs ? "hangs" : "runs", {}, hangs ? "6" : "", 0, ""};
        auto run = Start(c);
        ASSERT_TRUE(run->Started());
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 120)) << run->Tail();
        int game = 0, boot = 0;
        ASSERT_TRUE(Pids(*run, &game, &boot)) << run->Tail();
        if (hangs) {
            ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
            ASSERT_TRUE(run->WaitForText("goes on to the game", 60)) << run->Tail();
        }
        ASSERT_EQ(kill(-run->Pid(), SIGTSTP), 0);
        const int command = run->Pid();
        ASSERT_TRUE(testwait::Until(
            [&] { return ProcessStopped(command) && ProcessStopped(boot) && ProcessStopped(game); }, "the whole run's stop"));
        const int frame = LastFrame(run->Output());
        if (hangs) {
            // Stopped for longer than the bound: nothing comes.
            EXPECT_FALSE(run->WaitForText("SIGKILL", 8)) << run->Tail();
        }
        const auto goesOn = std::chrono::steady_clock::now();
        ASSERT_EQ(kill(-run->Pid(), SIGCONT), 0);
        if (hangs) {
            ASSERT_TRUE(run->WaitForText("it is ended with SIGKILL", 60)) << run->Tail();
            // The bound's rest, not at once: the stopped time did not count.
            EXPECT_GE(std::chrono::steady_clock::now() - goesOn, std::chrono::seconds(2)) << run->Tail();
            ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
            EXPECT_EQ(run->Status(), 130) << run->Tail();
            continue;
        }
        ASSERT_TRUE(run->WaitForText("stand-in game: frame " + std::to_string(frame + 10) + "\n", 60))
            << run->Tail();
        EXPECT_FALSE(ProcessStopped(game));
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
    ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 120)) << run->Tail();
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
        ASSERT_TRUE(run->WaitForText("stand-in game: frame ", 120)) << run->Tail();
        const int server = ServerPid(state.path());
        ASSERT_NE(server, 0) << run->Tail();
        EXPECT_EQ(kill(server, 0), 0);
        if (callers) {
            EXPECT_EQ(server, before);
        }
        ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 130) << run->Tail();
        EXPECT_EQ(ProcessState(server) != '?' && ProcessState(server) != 'Z', callers) << run->Tail();
        const std::string stop = "HEADLESS_X_STATE='" + state.path() + "' '" + tool + "' stop";
        EXPECT_EQ(std::system(stop.c_str()), 0);
    }
}

}  // namespace

namespace {

// A Ctrl-C from the command's first instant ends the run, with the
// interrupt's status, and leaves nothing of it running: at once, and the
// moment the boot program exists (before it can have taken the signals: a
// shell leaves a background job's SIGINT ignored, which must not drop it).
TEST_F(StopRequests, ACtrlCFromTheFirstInstantEndsTheRun) {
    const StopCase c = {"", Command::kPlay, "runs", {}, "", 0, ""};
    for (const bool once : {false, true}) {
        SCOPED_TRACE(once ? "as the boot program starts" : "at once");
        auto run = Start(c);
        ASSERT_TRUE(run->Started());
        int boot = 0;
        if (once) {
            const std::string name = std::filesystem::path(ARCADE_PLAY_STANDIN_BIN).filename();
            ASSERT_TRUE(testwait::Until(
                [&] {
                    const std::vector<int> boots = testenv::ChildrenNamed(run->Pid(), name);
                    boot = boots.empty() ? 0 : boots[0];
                    return boot != 0;
                },
                "the boot program's process"));
        }
        ASSERT_EQ(kill(-run->Pid(), SIGINT), 0);
        ASSERT_TRUE(run->WaitForEnd(60)) << run->Tail();
        EXPECT_EQ(run->Status(), 130) << run->Tail();
        int game = 0;
        if (Pids(*run, &game, &boot)) {
            EXPECT_EQ(ProcessState(game), '?');
        }
        if (boot != 0) {
            EXPECT_EQ(ProcessState(boot), '?');
        }
    }
}

}  // namespace
