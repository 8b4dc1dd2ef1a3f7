// The headless X server tool (tools/headless-x): a server that fails to start
// is reported in Xorg's own words, by a message that names no file the tool
// removes; one that hangs is ended once its start's bound, times the test
// run's time factor, has passed; a server kept by "serve" ends with its
// keeper, however the keeper ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <ostream>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/process_info.h"
#include "tests/common/test_env.h"

namespace {

std::string Tool() { return testenv::sourceDir() + "/tools/headless-x"; }

// The paths below folder that text names and that do not exist.
std::vector<std::string> MissingPaths(const std::string& text, const std::string& folder) {
    std::vector<std::string> missing;
    size_t at = text.find(folder);
    while (at != std::string::npos) {
        const size_t end = text.find_first_of(" \t\n\"'", at);
        std::string path = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
        while (!path.empty() && std::strchr(".,:;)", path.back())) {
            path.pop_back();
        }
        if (!std::filesystem::exists(path)) {
            missing.push_back(path);
        }
        at = end == std::string::npos ? end : text.find(folder, end);
    }
    return missing;
}

struct FailedStart {
    const char* name;
    bool writesLog;  // the stand-in writes its log (and names it, as Xorg does) before it exits
    int status;
};

void PrintTo(const FailedStart& c, std::ostream* out) { *out << c.name; }

class HeadlessXFailedStart : public testing::TestWithParam<FailedStart> {};

// Each command that starts a server, around a stand-in Xorg that fails at
// once: it ends non-zero with the stand-in's status and its lines, names
// only files that still exist, and a command that made its own folder leaves
// nothing of it.
TEST_P(HeadlessXFailedStart, SaysWhyInXorgsOwnWords) {
    const FailedStart& c = GetParam();
    testenv::TempDir dir;
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    std::string script =
        "#!/bin/sh\n"
        "log=\n"
        "while [ $# -gt 0 ]; do\n"
        "  if [ \"$1\" = -logfile ]; then log=\"$2\"; fi\n"
        "  shift\n"
        "done\n"
        "echo 'stand-in Xorg: its output'\n"
        "echo 'stand-in Xorg: its error output' >&2\n";
    if (c.writesLog) {
        script +=
            "echo \"(++) Log file: \\\"$log\\\"\"\n"
            "echo 'stand-in Xorg: its log' >\"$log\"\n";
    }
    script += "exit " + std::to_string(c.status) + "\n";
    const std::string standIn = dir.write("bin/Xorg", script);
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    const std::vector<std::pair<std::string, std::string>> env = {
        {"PATH", dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin")},
        {"TMPDIR", tmp},
        {"HEADLESS_X_STATE", tmp + "/state"}};

    struct Command {
        std::vector<std::string> argv;
        bool ownFolder;  // the command makes its folder under TMPDIR and removes it
    };
    // "start" last: its folder stays under TMPDIR.
    const Command commands[] = {
        {{Tool(), "run", "--", "true"}, true},
        {{Tool(), "serve", "--parent", std::to_string(getpid()), "--own-folder"}, true},
        {{Tool(), "start"}, false},
    };
    for (const Command& command : commands) {
        SCOPED_TRACE("headless-x " + command.argv[1]);
        testenv::CommandRun run(command.argv, env);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        const std::string& out = run.Output();
        EXPECT_NE(run.Status(), 0) << out;
        EXPECT_NE(out.find("status " + std::to_string(c.status)), std::string::npos) << out;
        EXPECT_NE(out.find("stand-in Xorg: its output\n"), std::string::npos) << out;
        EXPECT_NE(out.find("stand-in Xorg: its error output\n"), std::string::npos) << out;
        EXPECT_EQ(out.find("stand-in Xorg: its log\n") != std::string::npos, c.writesLog) << out;
        EXPECT_EQ(out.find("cannot open"), std::string::npos) << out;
        EXPECT_EQ(MissingPaths(out, tmp), std::vector<std::string>{}) << out;
        if (command.ownFolder) {
            EXPECT_TRUE(std::filesystem::is_empty(tmp)) << out;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Xorg, HeadlessXFailedStart,
                         testing::Values(FailedStart{"WritesItsLog", true, 1},
                                         FailedStart{"EndsBeforeItsLog", false, 3}),
                         [](const testing::TestParamInfo<FailedStart>& info) { return info.param.name; });

struct HungStart {
    const char* name;
    const char* factor;  // ARCADE_TEST_TIME_FACTOR, set ("" as tools/play has none)
    int seconds;         // the bound the wait takes, of 2 s on a quiet machine
};

void PrintTo(const HungStart& c, std::ostream* out) { *out << c.name; }

class HeadlessXHungStart : public testing::TestWithParam<HungStart> {};

// A stand-in Xorg that neither accepts connections nor ends: the wait for it
// lasts its bound (HEADLESS_X_START_SECONDS times the test run's time factor
// when that is one, rounded up), then the server is ended and the message
// names the bound.
TEST_P(HeadlessXHungStart, WaitsItsBoundTimesTheTimeFactorThenEndsTheServer) {
    const HungStart& c = GetParam();
    testenv::TempDir dir;
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    // A sleep's length no other run uses, to find the stand-in by.
    const std::string sleep = "sleep 900." + std::to_string(getpid());
    const std::string standIn = dir.write("bin/Xorg", "#!/bin/sh\nexec " + sleep + "\n");
    std::filesystem::permissions(standIn, std::filesystem::perms::owner_all);
    const char* path = std::getenv("PATH");
    testenv::CommandRun run({Tool(), "run", "--", "true"},
                            {{"PATH", dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin")},
                             {"TMPDIR", tmp},
                             {"HEADLESS_X_START_SECONDS", "2"},
                             {"ARCADE_TEST_TIME_FACTOR", c.factor}});
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_NE(run.Status(), 0) << run.Output();
    EXPECT_NE(run.Output().find("it did not accept connections within " + std::to_string(c.seconds) + " s\n"),
              std::string::npos)
        << run.Output();
    // The bound counts whole seconds of the clock: the wait ends within the
    // last second before it.
    EXPECT_GE(waited, std::chrono::seconds(c.seconds - 1)) << run.Output();
    EXPECT_EQ(testenv::ProcessesNamed(sleep), std::vector<int>{}) << "the stand-in outlived the wait";
    EXPECT_TRUE(std::filesystem::is_empty(tmp)) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Factor, HeadlessXHungStart,
                         testing::Values(HungStart{"Empty", "", 2}, HungStart{"TwoAndAHalf", "2.5", 5},
                                         HungStart{"NoFactor", "fast", 2}),
                         [](const testing::TestParamInfo<HungStart>& info) { return info.param.name; });

// The Xorg processes whose command line names folder.
std::vector<int> XorgNaming(const std::string& folder) {
    std::vector<int> found;
    for (const int pid : testenv::ProcessesNamed(folder)) {
        const std::string line = testenv::CommandLine(pid);
        const std::string first = line.substr(0, line.find(' '));
        if (first == "Xorg" || (first.size() >= 5 && first.compare(first.size() - 5, 5, "/Xorg") == 0)) {
            found.push_back(pid);
        }
    }
    return found;
}

struct KeeperEnd {
    const char* name;
    int signal;         // sent to the keeper alone
    bool removesFolder; // the keeper lives to stop the server and remove its folder
};

void PrintTo(const KeeperEnd& c, std::ostream* out) { *out << c.name; }

class HeadlessXServe : public testing::TestWithParam<KeeperEnd> {};

// The real server under "serve --own-folder": once it accepts connections,
// the end of its keeper ends it, a SIGKILL that leaves the keeper no say
// included (the kernel's parent-death signal); a keeper that is asked to
// stop also removes the folder.
TEST_P(HeadlessXServe, TheServerEndsWithItsKeeper) {
    const KeeperEnd& c = GetParam();
    testenv::TempDir dir;
    const std::string tmp = dir.file("tmp");
    std::filesystem::create_directories(tmp);
    testenv::CommandRun keeper({Tool(), "serve", "--parent", std::to_string(getpid()), "--own-folder"},
                               {{"TMPDIR", tmp}});
    ASSERT_TRUE(keeper.Started());
    ASSERT_TRUE(keeper.WaitForText("\n", 90)) << keeper.Tail();
    ASSERT_TRUE(std::regex_match(keeper.Output(), std::regex(":[0-9]+\n"))) << keeper.Tail();
    const std::vector<int> servers = XorgNaming(tmp);
    ASSERT_EQ(servers.size(), 1u) << keeper.Tail();
    const testenv::ProcessRef server = testenv::Identify(servers[0]);
    ASSERT_NE(server.pid, 0);

    ASSERT_EQ(kill(keeper.Pid(), c.signal), 0);
    EXPECT_TRUE(testenv::Ends(server, std::chrono::seconds(30))) << "Xorg outlived its keeper: " << keeper.Tail();
    if (c.removesFolder) {
        ASSERT_TRUE(keeper.WaitForEnd(60)) << keeper.Tail();
        EXPECT_TRUE(std::filesystem::is_empty(tmp)) << keeper.Tail();
    }
}

INSTANTIATE_TEST_SUITE_P(Keeper, HeadlessXServe,
                         testing::Values(KeeperEnd{"Killed", SIGKILL, false}, KeeperEnd{"Terminated", SIGTERM, true}),
                         [](const testing::TestParamInfo<KeeperEnd>& info) { return info.param.name; });

}  // namespace
