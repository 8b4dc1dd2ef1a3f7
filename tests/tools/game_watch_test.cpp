// The boot program's watch over a start that does not end when asked: a
// stand-in game (tests/tools/standin/) that ignores the stop signals or
// stops itself is ended with SIGKILL on a second stop signal or when the
// bound after the first passes, and one that draws no frame within its
// bound is ended so too; the run's status is play_replay's.
#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/test_env.h"
#include "tests/common/wait_until.h"

namespace {

// The process is stopped (its state in /proc is T).
bool ProcessStopped(int pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && (stat[end + 2] == 'T' || stat[end + 2] == 't');
}

struct WatchCase {
    const char* name;
    const char* mode;        // the stand-in's
    const char* stopBound;   // ARCADE_PLAY_STOP_SECONDS
    const char* frameBound;  // ARCADE_PLAY_FRAME_SECONDS
    std::vector<int> signals;  // sent one by one, each once the run has taken the last
    int status;
    const char* line;  // the line that says how the stand-in ended
};

TEST(GameWatch, AStartThatDoesNotEndWhenAskedIsEndedWithSigkill) {
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    const WatchCase cases[] = {
        {"a second Ctrl-C", "ignore", "0", "0", {SIGINT, SIGINT}, 130, "a second stop signal came"},
        {"SIGTERM, then Ctrl-C", "ignore", "0", "0", {SIGTERM, SIGINT}, 143, "a second stop signal came"},
        {"the bound after a SIGTERM", "ignore", "1", "0", {SIGTERM}, 143,
         "the game has not ended 1 s after the SIGTERM"},
        {"the bound after a Ctrl-C, stopped", "stopped", "1", "0", {SIGINT}, 130,
         "the game has not ended 1 s after the interrupt (SIGINT)"},
        {"no frame drawn", "idle", "0", "1", {}, 4, "the game has drawn no frame for 1 s"},
        // A start that takes the stop at its default ends by itself.
        {"one Ctrl-C, taken", "idle", "0", "0", {SIGINT}, 130, ""},
    };
    for (const WatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        testenv::CommandRun run({ARCADE_WATCH_STANDIN_BIN, c.mode},
                                {{"ARCADE_PLAY_STOP_SECONDS", c.stopBound}, {"ARCADE_PLAY_FRAME_SECONDS", c.frameBound}},
                                prefix);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForText("stand-in: running, process ", 60)) << run.Tail();
        // Its line is the run's first: the first end of line ends it.
        ASSERT_TRUE(run.WaitForText("\n", 60)) << run.Tail();
        if (std::string(c.mode) == "stopped") {
            // Signalled only once it has stopped: a stop signal before that
            // would end it at its default.
            const size_t at = run.Output().find("stand-in: running, process ");
            const int pid = std::atoi(run.Output().c_str() + at + std::strlen("stand-in: running, process "));
            ASSERT_TRUE(testwait::Until([pid] { return ProcessStopped(pid); }, "the stand-in's stop"));
        }
        for (size_t i = 0; i < c.signals.size(); i++) {
            ASSERT_EQ(kill(run.Pid(), c.signals[i]), 0);
            if (i + 1 < c.signals.size()) {
                ASSERT_TRUE(run.WaitForText("goes on to the game", 60)) << run.Tail();
            }
        }
        ASSERT_TRUE(run.WaitForEnd(60)) << "the run goes on 60 s after its last signal:\n" << run.Tail();
        EXPECT_EQ(run.Status(), c.status) << run.Tail();
        const bool killed = *c.line != '\0';
        if (killed) {
            EXPECT_NE(run.Output().find(std::string(c.line) + ": it is ended with SIGKILL"), std::string::npos)
                << run.Tail();
        } else {
            EXPECT_EQ(run.Output().find("SIGKILL"), std::string::npos) << run.Tail();
        }
    }
}

}  // namespace
