// The play command itself (tools/play --replay) on the build these tests
// belong to: it writes or keeps the checkout's data tree, runs the game
// program from a folder whose "../fs" is that tree, and plays a short
// script through the boot, the warning and the logo to the first advertise
// screen. The run's log names the data root and holds no line at error or
// fatal level; a bank, a shader, a movie or a sound archive that is not
// found fails the test. A person's run (no script) ends on an interrupt at
// any moment of the game's start-up, by a service manager's stop during
// play though its X server goes with it, and by its closed terminal's
// hang-ups as one request.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "game/app/data_bank_table.h"
#include "tests/common/command_run.h"
#include "tests/common/folder_lock.h"
#include "tests/common/folder_snapshot.h"
#include "tests/common/foreground_job.h"
#include "tests/common/process_info.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"
#include "tools/make_fs/fs_manifest.h"
#include "tools/make_fs/fs_tree.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/photo.h"

namespace {

// A command's bound in seconds, as on a quiet machine, times the run's time
// factor: a net for a run that hangs, never a measure of its speed.
std::string Bound(int quietSeconds) { return std::to_string(testenv::ScaledSeconds(quietSeconds)); }

std::string realPath(const std::string& path) {
    char resolved[PATH_MAX];
    return realpath(path.c_str(), resolved) ? resolved : "";
}

TEST(PlayCommand, ReplaysTheBootToTheFirstAdvertiseScreenOnTheWholeTreeWithACleanLog) {
    ASSERT_FALSE(testenv::displayName().empty());
    const std::string source = testenv::sourceDir();
    const std::string build = testenv::buildDir();
    const std::string run = build + "/play/run";
    std::remove((run + "/advertise.ppm").c_str());
    testenv::TempDir dir;
    const std::string logFile = dir.file("play.log");
    // The build is made: the command runs its programs without building. A
    // run that never reaches the script's end (a game without its data
    // waits on its first movie for ever) is ended by SIGINT after fifteen
    // minutes, through the game's own shut-down.
    // A state folder of its own: a run holds its folder, and other tests run at once.
    const std::string command = testenv::ReplayBoundsAssignments() + "VARENHOLT_STATE_DIR='" + dir.file("state") +
                                "' ARCADE_PLAY_BUILD='" + build + "' timeout -s INT -k " + Bound(60) + " " +
                                Bound(900) + " '" + source + "/tools/play' --replay '" + source +
                                "/tests/tools/first_advertise.replay' >'" + logFile + "' 2>&1";
    const int status = std::system(command.c_str());
    std::string log;
    ASSERT_TRUE(testenv::readFile(logFile, &log));
    const std::string tail = log.size() > 6000 ? log.substr(log.size() - 6000) : log;
    ASSERT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(WEXITSTATUS(status), 0) << tail;

    // The game's first lines name the data root: the checkout's tree.
    const std::string root = realPath(source + "/fs");
    ASSERT_FALSE(root.empty());
    EXPECT_NE(log.find("data root: " + root + " (../fs of " + realPath(run) + ")"), std::string::npos)
        << log.substr(0, 2000);

    // The script ran to its end: the photograph, then the quit.
    EXPECT_NE(log.find("photograph advertise.ppm"), std::string::npos) << tail;
    EXPECT_NE(log.find("4 of the script's steps done"), std::string::npos) << tail;

    // Everything the boot and the attract screens read was found, and the
    // shut-down freed nothing twice or null: no line at error or fatal level
    // (the engine's progress notices through its error print are no errors).
    for (const char* missing : {"cannot read", "couldn't init databank", "cannot be loaded", "is failed",
                                "no data tree"}) {
        EXPECT_EQ(log.find(missing), std::string::npos) << missing;
    }
    EXPECT_EQ(logcheck::UnexpectedErrors(log), "");

    // The photograph shows the screen's labelled placeholders, not black.
    int w = 0, h = 0;
    std::vector<uint8_t> rgb;
    ASSERT_TRUE(photo::Load(run + "/advertise.ppm", &w, &h, &rgb));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_GE(photo::ColourCount(rgb), 3);
}

// Writes the checkout's data tree when it is stale, as the play command
// does, its log in dir; false when the writer fails.
bool WriteCheckoutTree(const testenv::TempDir& dir) {
    const std::string fresh = "'" + testenv::sourceDir() + "/tools/make-fs' --if-stale --no-build '" + testenv::buildDir() +
                              "' >'" + dir.file("fs.log") + "' 2>&1";
    return std::system(fresh.c_str()) == 0;
}

// Two runs of the play command at once on one machine, neither with a
// display of its own: each starts its own headless X server, and the first
// run's end (which stops its server) does not end the second's. The short
// run quits on the warning screen, the long one plays to the title.
TEST(PlayCommand, TwoRunsAtOnceEachHaveAnXServerOfTheirOwnAndBothRunToTheirEnd) {
    const std::string source = testenv::sourceDir();
    const std::string build = testenv::buildDir();
    testenv::TempDir dir;
    // The checkout's tree is written (when stale) before the runs, so that
    // they only read it.
    ASSERT_TRUE(WriteCheckoutTree(dir));
    {
        std::ofstream shortScript(dir.file("short.replay"));
        shortScript << "wait mode warning\nquit\n";
    }
    auto run = [&](const std::string& name, const std::string& script) {
        // Each with a state folder of its own: a run holds its folder.
        return "(env -u DISPLAY -u HEADLESS_X_STATE " + testenv::ReplayBoundsAssignments() + "VARENHOLT_STATE_DIR='" +
               dir.file(name + "-state") + "' ARCADE_PLAY_BUILD='" + build + "' timeout -s INT -k " + Bound(60) + " " +
               Bound(900) + " '" + source + "/tools/play' --replay '" + script + "' >'" + dir.file(name + ".log") +
               "' 2>&1; echo $? >'" + dir.file(name + ".status") + "')";
    };
    const std::string both = run("short", dir.file("short.replay")) + " & " +
                             run("long", source + "/tests/tools/first_advertise.replay") + " & wait";
    ASSERT_EQ(std::system(both.c_str()), 0);

    std::string display[2];
    const char* names[2] = {"short", "long"};
    for (int k = 0; k < 2; k++) {
        std::string log, status;
        ASSERT_TRUE(testenv::readFile(dir.file(std::string(names[k]) + ".log"), &log));
        ASSERT_TRUE(testenv::readFile(dir.file(std::string(names[k]) + ".status"), &status));
        const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
        EXPECT_EQ(status, "0\n") << names[k] << ": " << tail;
        std::smatch m;
        ASSERT_TRUE(std::regex_search(log, m, std::regex("headless X server \\((:[0-9]+)\\)"))) << tail;
        display[k] = m[1].str();
        EXPECT_EQ(log.find("X connection to"), std::string::npos) << names[k] << ": " << tail;
    }
    EXPECT_NE(display[0], display[1]);
    // The short run had ended, its server stopped, while the long one ran.
    EXPECT_LT(std::filesystem::last_write_time(dir.file("short.status")),
              std::filesystem::last_write_time(dir.file("long.status")));
    std::string log;
    ASSERT_TRUE(testenv::readFile(dir.file("long.log"), &log));
    EXPECT_NE(log.find("photograph advertise.ppm"), std::string::npos) << "the long run's end";
}

// Each run of the play command is a power-on: it clears the boot program's
// marker in the state folder the game uses, also when VARENHOLT_STATE_DIR
// names one. The operator test mode's marker left in a named folder does not
// send the run's first start to the test menu: the run reaches the warning
// screen, which the test menu would keep it from (the wait's bound ends such
// a run with a failure; it leaves room over the whole boot to the first
// advertise screen, about 220 frames under the emulator, where its screens
// that count frames pass on four frames of game time a frame).
TEST(PlayCommand, ARunClearsTheTestModesMarkerInTheStateFolderItIsGiven) {
    ASSERT_FALSE(testenv::displayName().empty());
    const std::string source = testenv::sourceDir();
    const std::string build = testenv::buildDir();
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    std::filesystem::create_directories(dir.file("state/sysroot/tmp/tarqboot"));
    dir.write("state/sysroot/tmp/tarqboot/test", "");
    dir.write("warning.replay", "wait mode warning within 1200\nquit\n");
    const std::string command = testenv::ReplayBoundsAssignments() + "VARENHOLT_STATE_DIR='" + dir.file("state") +
                                "' ARCADE_PLAY_BUILD='" + build + "' timeout -s INT -k " + Bound(60) + " " +
                                Bound(900) + " '" + source + "/tools/play' --replay '" + dir.file("warning.replay") +
                                "' >'" + dir.file("play.log") + "' 2>&1";
    const int status = std::system(command.c_str());
    std::string log;
    ASSERT_TRUE(testenv::readFile(dir.file("play.log"), &log));
    const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
    ASSERT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(WEXITSTATUS(status), 0) << tail;
    EXPECT_EQ(log.find("/tmp/tarqboot/test was left"), std::string::npos) << tail;
    EXPECT_NE(log.find("mode warning, 2 of the script's steps done"), std::string::npos) << tail;
    // The game kept its state in the folder named: its end left the marker
    // there again, for the boot program.
    EXPECT_TRUE(std::filesystem::exists(dir.file("state/sysroot/tmp/tarqboot/test")));
}

// A state file that is there but cannot be read (a folder in the EEPROM
// file's place) ends a person's run before the game starts: status 1, not
// an interrupt's, the file and the reason in the last line, and the state
// folder exactly as it was, the boot program's marker and the backup
// memory's file beside it included.
TEST(PlayCommand, AnUnreadableStateFileEndsTheRunBeforeTheGameWithTheFolderUnchanged) {
    ASSERT_FALSE(testenv::displayName().empty());
    const std::string source = testenv::sourceDir();
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    std::filesystem::create_directories(dir.file("state/i2c0-eeprom.bin"));
    std::filesystem::create_directories(dir.file("state/sysroot/tmp/tarqboot"));
    dir.write("state/sysroot/tmp/tarqboot/test", "");
    dir.write("state/lbb-sram.bin", std::string(4096, '\x5a'));
    // The lock file, as every run on the folder leaves it: the run holds the
    // folder and writes its name there.
    dir.write("state/" VH_STATE_LOCK_FILE, "");
    dir.write("warning.replay", "wait mode warning within 1200\nquit\n");
    const auto before = testenv::StateFolderSnapshot(dir.file("state"));
    for (const bool replay : {true, false}) {
        SCOPED_TRACE(replay ? "a replay" : "a person's play");
        std::vector<std::string> argv = {source + "/tools/play"};
        if (replay) {
            argv.insert(argv.end(), {"--replay", dir.file("warning.replay")});
        }
        std::vector<std::pair<std::string, std::string>> env = testenv::ReplayBounds();
        env.insert(env.end(),
                   {{"ARCADE_PLAY_BUILD", testenv::buildDir()}, {"VARENHOLT_STATE_DIR", dir.file("state")}});
        testenv::CommandRun run(argv, env);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
        EXPECT_EQ(run.Status(), 1) << run.Tail();
        const std::string last = run.LastLine();
        EXPECT_EQ(last.rfind("state: cannot read the state file " + dir.file("state/i2c0-eeprom.bin") + ": Is a directory",
                             0),
                  0u)
            << run.Tail();
        EXPECT_EQ(run.Output().find("InitDeviceObjects"), std::string::npos) << "the game started:\n" << run.Tail();
        EXPECT_EQ(testenv::StateFolderSnapshot(dir.file("state")), before);
    }
}

// A wait of the script that passes its bound ends the play: the game shuts
// down as on a quit, the log names the step, its line, what it waited for
// and where the game was, and play_replay (so the play command) ends with
// status 4. The script waits for a name entry that a game in its power-on
// never shows.
TEST(PlayCommand, AWaitThatPassesItsBoundEndsTheRunWithAStatusAndTheStepNamed) {
    ASSERT_FALSE(testenv::displayName().empty());
    const std::string source = testenv::sourceDir();
    const std::string build = testenv::buildDir();
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    std::filesystem::create_directories(dir.file("run"));
    std::filesystem::create_symlink(std::filesystem::canonical(source + "/fs"), dir.file("fs"));
    dir.write("run/bound.replay",
              "# a name entry in the power-on\n"
              "wait mode power-on\n"
              "wait state 26 within 30\n"
              "coin 1\n");
    std::string prefix;
    testenv::readFile(build + "/run-prefix", &prefix);
    prefix.erase(prefix.find_last_not_of(" \n") + 1);
    const std::string command = "cd '" + dir.file("run") + "' && " + testenv::ReplayBoundsAssignments() +
                                "VARENHOLT_STATE_DIR='" + dir.file("state") + "' timeout --foreground -s INT -k " +
                                Bound(60) + " " + Bound(900) + " " + prefix + " '" + build +
                                "/bin/play_replay' bound.replay >play.log 2>&1";
    const int status = std::system(command.c_str());
    std::string log;
    ASSERT_TRUE(testenv::readFile(dir.file("run/play.log"), &log));
    const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
    ASSERT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(WEXITSTATUS(status), 4) << tail;
    EXPECT_TRUE(std::regex_search(
        log, std::regex("replay: frame [0-9]+, the play ends, a wait passed its bound of 30 frames: line 3, \"wait "
                        "state 26 within 30\", waits for the game manager's state 26; at frame [0-9]+ the game is "
                        "in mode [a-z-]+, game state -1, mini game phase -1\n")))
        << tail;
    EXPECT_NE(log.find("play_replay: the play went another way than bound.replay expects"), std::string::npos)
        << tail;
    EXPECT_EQ(log.find("of the script's steps done; the game starts again"), std::string::npos) << tail;
    EXPECT_EQ(logcheck::UnexpectedErrors(log), "");
}

// tools/play without a script, as a person starts it, in a process group of
// its own (as a terminal's foreground job), its output read as it comes.
class PersonsRun : public testenv::CommandRun {
public:
    // On a state folder of its own: a run holds its folder, and other tests
    // run at once. The boot program's bound after a request, 600 s, is far
    // past the tests' waits for the run's end after one (180 s at most),
    // both times the run's time factor, so that a game shut down by its
    // SIGKILL shows as one (its line), however loaded the machine.
    explicit PersonsRun(const testenv::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& more = {})
        : CommandRun({testenv::sourceDir() + "/tools/play"}, Environment(dir, more)) {}

private:
    static std::vector<std::pair<std::string, std::string>> Environment(
        const testenv::TempDir& dir, const std::vector<std::pair<std::string, std::string>>& more) {
        std::vector<std::pair<std::string, std::string>> env = {{"ARCADE_PLAY_BUILD", testenv::buildDir()},
                                                                {"VARENHOLT_STATE_DIR", dir.file("state")},
                                                                {"ARCADE_PLAY_STOP_SECONDS", Bound(600)}};
        env.insert(env.end(), more.begin(), more.end());
        return env;
    }
};

// An interrupt ends a person's run at any moment of the start-up, and no
// start of the game follows it: Ctrl-C (SIGINT to the whole foreground
// group) or SIGTERM to the command alone, from the first line the game
// prints (its control table, before its start-up) and once its start-up
// has taken the signals over ("InitDeviceObjects"). The command ends with
// one status for each signal, 128 plus its number (130 for Ctrl-C), whether
// the signal ended the game at its default or the game took it and shut
// down.
TEST(PlayCommand, AnInterruptDuringTheGamesStartUpEndsAPersonsRunAndStartsNoMore) {
    ASSERT_FALSE(testenv::displayName().empty());
    // The checkout's tree is written (when stale) before the runs, so that
    // the start-up is timed from the game's first line.
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    struct Case {
        const char* when;  // the output's line after which the signal goes
        int signal;
        bool group;  // to the run's whole process group, as Ctrl-C
        int seconds;  // the run's end within
        int status;   // the command's
    };
    const Case cases[] = {
        {"The cabinet's controls on the game's window", SIGINT, true, 120, 130},
        {"The cabinet's controls on the game's window", SIGTERM, false, 120, 143},
        {"InitDeviceObjects", SIGINT, true, 120, 130},
        // A service manager's stop: SIGTERM to the whole group, once.
        {"InitDeviceObjects", SIGTERM, true, 120, 143},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.when) + ", signal " + std::to_string(c.signal));
        PersonsRun run(dir);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForText(c.when, 300)) << run.Tail();
        ASSERT_EQ(kill(c.group ? -run.Pid() : run.Pid(), c.signal), 0);
        EXPECT_TRUE(run.WaitForEnd(c.seconds)) << "the run goes on " << c.seconds << " s after the signal:\n"
                                               << run.Tail();
        EXPECT_EQ(run.Status(), c.status) << run.Tail();
        EXPECT_EQ(run.Output().find("starts again"), std::string::npos) << run.Tail();
        // One request reaches the game once: never as a second stop.
        EXPECT_EQ(run.Output().find("a second stop signal came"), std::string::npos) << run.Tail();
        EXPECT_EQ(run.Output().find("SIGKILL"), std::string::npos) << run.Tail();
        if (std::string(c.when) == "InitDeviceObjects") {
            // The game had taken the signal: it shut down through its own end.
            EXPECT_NE(run.Output().find("stop signals: signal " + std::to_string(c.signal) + ": the game shuts down"),
                      std::string::npos)
                << run.Tail();
            EXPECT_NE(run.Output().find("play_replay: the game shut down after the "), std::string::npos)
                << run.Tail();
        }
    }
}

// Every process of a run, its command first and then those below it, and
// their command lines, one a line, in names.
std::vector<testenv::ProcessRef> ProcessesOfTheRun(int command, std::string* names) {
    std::vector<testenv::ProcessRef> processes = {testenv::Identify(command)};
    for (size_t i = 0; i < processes.size(); i++) {
        for (int child : testenv::ChildrenNamed(processes[i].pid, "")) {
            const testenv::ProcessRef found = testenv::Identify(child);
            if (found.pid != 0) {
                processes.push_back(found);
            }
        }
    }
    for (const testenv::ProcessRef& p : processes) {
        *names += testenv::CommandLine(p.pid) + "\n";
    }
    return processes;
}

// A service manager's stop during play: SIGTERM to every process of a run
// on a headless X server of its own, in one loop (the boot program, the
// game, the server and the process that keeps it). The server goes at once,
// so the game, shutting down on its stop, loses its display and ends with a
// status of its own; the run still ends by the stop, 143, with the game's
// shut-down in its log, and nothing of it is left a few seconds later, the
// server's folder included.
TEST(PlayCommand, AServiceManagersStopDuringPlayEndsTheRunBySigtermThoughTheXServerGoesAtOnce) {
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    std::filesystem::create_directories(dir.file("tmp"));
    PersonsRun run(dir, {{"DISPLAY", ""}, {"HEADLESS_X_STATE", ""}, {"TMPDIR", dir.file("tmp")}});
    ASSERT_TRUE(run.Started());
    // The first mode's line: the game's loop runs and draws.
    ASSERT_TRUE(run.WaitForText("=== [", 300)) << run.Tail();
    // Every process of the run, as a service manager finds them in its unit.
    std::string names;
    const std::vector<testenv::ProcessRef> processes = ProcessesOfTheRun(run.Pid(), &names);
    // The boot program, its game, the server's keeper and the server.
    ASSERT_TRUE(names.find("headless-x serve") != std::string::npos && names.find("Xorg") != std::string::npos &&
                processes.size() >= 4)
        << names;
    for (const testenv::ProcessRef& p : processes) {
        kill(p.pid, SIGTERM);
    }
    ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
    EXPECT_EQ(run.Status(), 143) << run.Tail();
    EXPECT_TRUE(run.Signalled()) << run.Tail();
    EXPECT_NE(run.Output().find("stop signals: signal 15: the game shuts down"), std::string::npos) << run.Tail();
    EXPECT_NE(run.Output().find("play_replay: the game shut down after the SIGTERM, with status "), std::string::npos)
        << run.Tail();
    EXPECT_EQ(run.Output().find("SIGKILL"), std::string::npos) << run.Tail();
    for (const testenv::ProcessRef& p : processes) {
        EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(5))) << "process " << p.pid << " of:\n" << names;
    }
    EXPECT_TRUE(testwait::Until([&] { return std::filesystem::is_empty(dir.file("tmp")); }, "the server's folder gone",
                                std::chrono::seconds(5)));
}

// The output of a run whose terminal is hung up before its end: its
// standard output and error go to a pipe that the test reads (a hung-up
// terminal shows nothing more). The pipe's end comes when every process of
// the run has closed it, the headless X server's keeper last.
class OutputPipe {
public:
    OutputPipe() {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC) == 0) {
            read_ = ends[0];
            write_ = ends[1];
            // The run inherits the write end; the read end stays here.
            fcntl(write_, F_SETFD, 0);
        }
    }
    ~OutputPipe() {
        for (const int fd : {read_, write_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }
    OutputPipe(const OutputPipe&) = delete;
    OutputPipe& operator=(const OutputPipe&) = delete;

    bool Made() const { return read_ >= 0; }
    // The command line that runs command with its output and error here.
    std::vector<std::string> Argv(const std::string& command) const {
        return {"bash", "-c", "exec \"$0\" >&" + std::to_string(write_) + " 2>&1 " + std::to_string(write_) + ">&-",
                command};
    }
    // Once the run has started: only the run holds the write end now.
    void Started() {
        close(write_);
        write_ = -1;
    }
    // Reads until the output holds text; false at its end or when the
    // seconds (times the time factor) pass first.
    bool WaitForText(const std::string& text, int seconds) {
        const auto end = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(seconds));
        while (output_.find(text) == std::string::npos) {
            if (!ReadUntil(end)) {
                return false;
            }
        }
        return true;
    }
    // Reads to the output's end; false when the seconds (times the time
    // factor) pass first.
    bool WaitForEnd(int seconds) {
        const auto end = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(seconds));
        while (ReadUntil(end)) {
        }
        return read_ < 0;
    }
    const std::string& Output() const { return output_; }
    std::string Tail() const { return output_.size() > 4000 ? output_.substr(output_.size() - 4000) : output_; }

private:
    // One read; false at the output's end (the pipe then closed) or the deadline.
    bool ReadUntil(std::chrono::steady_clock::time_point end) {
        const long long left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        if (read_ < 0 || left <= 0) {
            return false;
        }
        pollfd p = {read_, POLLIN, 0};
        const int ready = poll(&p, 1, int(left));
        if (ready < 0) {
            return errno == EINTR;
        }
        if (ready == 0) {
            return false;
        }
        char buffer[4096];
        const ssize_t n = read(read_, buffer, sizeof(buffer));
        if (n > 0) {
            output_.append(buffer, size_t(n));
            return true;
        }
        if (n < 0 && errno == EINTR) {
            return true;
        }
        close(read_);
        read_ = -1;
        return false;
    }

    int read_ = -1;
    int write_ = -1;
    std::string output_;
};

// A closed terminal during play, the run its foreground job: the terminal's
// master closes, its session leader (the shell) passes SIGHUP on to the
// run's group and ends a while later (0.6 s, as a shell on a busy machine)
// or at once, and then the kernel sends SIGHUP to the group that had the
// terminal, the run's own, however late. Both are the one hang-up: it goes
// on to the game once, the game shuts down through its own end, the run ends
// by SIGHUP (129) without a SIGKILL, and nothing of it is left, the headless
// X server's folder included.
TEST(PlayCommand, AClosedTerminalDuringPlayIsOneHangUpThatEndsTheRunBySighup) {
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    for (const int leaveAfterMs : {600, 0}) {
        SCOPED_TRACE("the leader ends " + std::to_string(leaveAfterMs) + " ms after its SIGHUP");
        const std::string tmp = dir.file("tmp-" + std::to_string(leaveAfterMs));
        std::filesystem::create_directories(tmp);
        OutputPipe out;
        ASSERT_TRUE(out.Made());
        testenv::ForegroundJob job(out.Argv(testenv::sourceDir() + "/tools/play"),
                                   {{"ARCADE_PLAY_BUILD", testenv::buildDir()},
                                    {"VARENHOLT_STATE_DIR", dir.file("state")},
                                    {"ARCADE_PLAY_STOP_SECONDS", Bound(600)},
                                    {"DISPLAY", ""},
                                    {"HEADLESS_X_STATE", ""},
                                    {"TMPDIR", tmp}});
        out.Started();
        ASSERT_TRUE(job.Started());
        // The first mode's line: the game's loop runs and draws.
        ASSERT_TRUE(out.WaitForText("=== [", 300)) << out.Tail();
        // Every process of the run: the boot program (the job), its game,
        // the server's keeper and the server.
        std::string names;
        const std::vector<testenv::ProcessRef> processes = ProcessesOfTheRun(job.Job(), &names);
        ASSERT_TRUE(names.find("play_replay") != std::string::npos &&
                    names.find("headless-x serve") != std::string::npos && names.find("Xorg") != std::string::npos &&
                    processes.size() >= 4)
            << names;
        job.CloseTerminal(leaveAfterMs);
        ASSERT_TRUE(out.WaitForEnd(180)) << "the run goes on 180 s after the hang-up:\n" << out.Tail();
        int status = 0;
        ASSERT_TRUE(job.WaitForEnd(&status, 30)) << out.Tail();
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGHUP) << "wait status " << status << "\n"
                                                                        << out.Tail();
        EXPECT_NE(out.Output().find("play_replay: the hang-up (SIGHUP) goes on to the game as SIGTERM"),
                  std::string::npos)
            << out.Tail();
        EXPECT_NE(out.Output().find("stop signals: signal 15: the game shuts down"), std::string::npos)
            << out.Tail();
        EXPECT_NE(out.Output().find("play_replay: the game shut down after the hang-up (SIGHUP), with status 0"),
                  std::string::npos)
            << out.Tail();
        EXPECT_EQ(out.Output().find("SIGKILL"), std::string::npos) << out.Tail();
        for (const testenv::ProcessRef& p : processes) {
            EXPECT_TRUE(testenv::Ends(p, std::chrono::seconds(5))) << "process " << p.pid << " of:\n" << names;
        }
        EXPECT_TRUE(testwait::Until([&] { return std::filesystem::is_empty(tmp); }, "the server's folder gone",
                                    std::chrono::seconds(5)));
    }
}

// Ctrl-Z on a person's run of the game: the whole run stops, the game
// included (it uses no processor time while stopped); fg (SIGCONT to the
// run's group) lets it go on, and a Ctrl-C then shuts it down as before.
TEST(PlayCommand, CtrlZStopsThePlayingGameAndFgLetsItGoOn) {
    ASSERT_FALSE(testenv::displayName().empty());
    testenv::TempDir dir;
    ASSERT_TRUE(WriteCheckoutTree(dir));
    PersonsRun run(dir);
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForText("InitDeviceObjects", 300)) << run.Tail();
    // The command is the boot program once the set-up is done; the game is
    // its child.
    const std::vector<int> boots = {run.Pid()};
    EXPECT_NE(testenv::CommandLine(run.Pid()).find("play_replay"), std::string::npos);
    int game = 0;
    ASSERT_TRUE(testwait::Until(
        [&] {
            const std::vector<int> games = testenv::ChildrenNamed(boots[0], "play_replay");
            game = games.empty() ? 0 : games[0];
            return game != 0;
        },
        "the game's process"));
    ASSERT_EQ(kill(-run.Pid(), SIGTSTP), 0);
    ASSERT_TRUE(testwait::Until(
        [&] {
            return testenv::ProcessStopped(run.Pid()) && testenv::ProcessStopped(boots[0]) &&
                   testenv::ProcessStopped(game);
        },
        "the whole run's stop"));
    const long long used = testenv::ReadProcess(game).cpuTicks;
    ASSERT_EQ(kill(-run.Pid(), SIGCONT), 0);
    // Going on, the game draws again: its processor time grows.
    ASSERT_TRUE(testwait::Until([&] { return testenv::ReadProcess(game).cpuTicks > used + 10; }, "the game going on",
                                std::chrono::seconds(120)));
    ASSERT_EQ(kill(-run.Pid(), SIGINT), 0);
    ASSERT_TRUE(run.WaitForEnd(180)) << run.Tail();
    EXPECT_EQ(run.Status(), 130) << run.Tail();
    EXPECT_NE(run.Output().find("stop signals: signal 2: the game shuts down"), std::string::npos) << run.Tail();
    EXPECT_EQ(run.Output().find("SIGKILL"), std::string::npos) << run.Tail();
}

// A replayed run fails on an entry the tree only fills: with the warning
// screen's scene (bank 111 entry 5) taken out of the manifest, the bank is
// written with a filler there, and the run through the warning screen ends
// with the log check's status, naming the bank, the entry and the kind its
// reader asks for. Every other file is the test run's tree (or the
// checkout's), linked.
TEST(PlayCommand, AReplayedRunThatReadsAnEntryTheTreeOnlyFillsFailsNamingIt) {
    ASSERT_FALSE(testenv::displayName().empty());
    const std::string source = testenv::sourceDir();
    const std::string build = testenv::buildDir();
    namespace fs = std::filesystem;
    std::string base;
    const char* shared = std::getenv("ARCADE_RUN_TREE");
    if (shared != nullptr && *shared != '\0' && fs::exists(fs::path(shared) / ".complete")) {
        base = shared;
    } else {
        const std::string fresh = "'" + source + "/tools/make-fs' --if-stale --no-build '" + build + "' >/dev/null 2>&1";
        ASSERT_EQ(std::system(fresh.c_str()), 0);
        base = source + "/fs";
    }
    std::string text;
    ASSERT_TRUE(makefs::ReadFile(source + "/fs-src/manifest.txt", &text));
    makefs::Manifest manifest = makefs::ParseManifest(text);
    ASSERT_EQ(manifest.banks.at(111).entries.at(5).kind, "HCSA");
    manifest.banks.at(111).entries.erase(5);
    const std::string bankFile = std::string(DataBankTypeTable[111].name) + ".bnk";

    testenv::TempDir dir;
    const fs::path tree = dir.file("fs");
    fs::create_directories(tree / "test");
    for (const auto& item : fs::directory_iterator(base)) {
        if (item.path().filename() != "test") {
            fs::create_symlink(fs::canonical(item.path()), tree / item.path().filename());
        }
    }
    for (const auto& item : fs::directory_iterator(fs::path(base) / "test")) {
        if (item.path().filename() != bankFile) {
            fs::create_symlink(fs::canonical(item.path()), tree / "test" / item.path().filename());
        }
    }
    const std::vector<uint8_t> bytes = makefs::BuildBank(111, manifest.banks.at(111));
    dir.write("fs/test/" + bankFile, bytes.data(), bytes.size());
    fs::create_directories(dir.file("run"));
    fs::create_directories(dir.file("state"));
    dir.write("run/warning.replay", "wait mode logo\nquit\n");

    std::string prefix;
    testenv::readFile(build + "/run-prefix", &prefix);
    prefix.erase(prefix.find_last_not_of(" \n") + 1);
    const std::string command = "cd '" + dir.file("run") + "' && " + testenv::ReplayBoundsAssignments() +
                                "VARENHOLT_STATE_DIR='" + dir.file("state") + "' timeout --foreground -s INT -k " +
                                Bound(60) + " " + Bound(900) + " " + prefix + " '" + build +
                                "/bin/play_replay' warning.replay >play.log 2>&1";
    const int status = std::system(command.c_str());
    std::string log;
    ASSERT_TRUE(testenv::readFile(dir.file("run/play.log"), &log));
    const std::string tail = log.size() > 6000 ? log.substr(log.size() - 6000) : log;
    ASSERT_TRUE(WIFEXITED(status)) << tail;
    EXPECT_EQ(WEXITSTATUS(status), 3) << tail;
    const std::string line = "DataMgr: bank 111 entry 5, HCSA asked: the data tree only fills it";
    EXPECT_NE(logcheck::UnexpectedErrors(log).find(line), std::string::npos) << tail;
    // The run went on as the game does on a miss: through the warning to the logo.
    EXPECT_NE(log.find("mode logo, 2 of the script's steps done"), std::string::npos) << tail;
}

}  // namespace
