// The play command itself (tools/play --replay) on the build these tests
// belong to: it writes or keeps the checkout's data tree, runs the game
// program from a folder whose "../fs" is that tree, and plays a short
// script through the boot, the warning and the logo to the first advertise
// screen. The run's log names the data root and holds no line at error or
// fatal level; a bank, a shader, a movie or a sound archive that is not
// found fails the test.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cstdint>
#include <string>
#include <vector>

#include "tests/common/test_env.h"
#include "tools/make_fs/log_check.h"
#include "tools/make_fs/photo.h"

namespace {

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
    const std::string command = "ARCADE_PLAY_BUILD='" + build + "' timeout -s INT -k 60 900 '" + source +
                                "/tools/play' --replay '" + source + "/tests/tools/first_advertise.replay' >'" +
                                logFile + "' 2>&1";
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

}  // namespace
