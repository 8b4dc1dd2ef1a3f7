// The game program started over a state folder that holds a state file it
// cannot read, or over one another run holds: the run ends at its start,
// before any device opens and before the game draws a frame, with status 1
// and the error naming the file (or the folder and the run that holds it)
// as its last line, and every file of the folder is left as it was (the
// other state files, the boot program's marker and a temporary file of a
// killed write beside it included). A start over a folder it can read
// removes such temporary files before its first frame.
// Each start runs in a process of its own, as build/bin/game starts it.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "game/app/my_app.h"
#include "tests/common/folder_lock.h"
#include "tests/common/folder_snapshot.h"
#include "tests/common/test_env.h"
#include "tests/play/play_harness.h"
#include "tools/make_fs/panel_play.h"
#include "varenholt/state/vh_state.h"

namespace {

namespace fs = std::filesystem;

// The line a drawn frame adds to the log; a run that ends at its start
// never prints it.
const char kStateCheckFrameLine[] = "state check test: a frame was drawn";

// A temporary file that a killed write of the backup memory left.
const char kLeftover[] = "state/lbb-sram.bin.tmp-k1LLed";

// One start of the game program in root/run over root/state, its output in
// log; ends the game at its first frame. The process's exit status, or -1.
int StateCheckStart(const std::string& root, const std::string& log) {
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        std::FILE* out = std::freopen(log.c_str(), "w", stderr);
        if (out == nullptr || dup2(fileno(stderr), 1) < 0 || chdir((root + "/run").c_str()) != 0) {
            std::_Exit(122);
        }
        setenv("VARENHOLT_STATE_DIR", (root + "/state").c_str(), 1);
        char name[] = "game";
        char* argv[] = {name, nullptr};
        const int result = panelplay::RunGame(1, argv, ".", [] {
            std::fprintf(stderr, "%s\n", kStateCheckFrameLine);
            if (myapp) {
                myapp->_bQuit = 1;
            }
        });
        std::fflush(nullptr);
        std::_Exit(result);
    }
    if (pid < 0) {
        return -1;
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(StartUpStateCheck, AnUnreadableStateFileOrAFolderInUseEndsTheRunAtItsStartAndTheFolderIsLeftAsItWas) {
    ASSERT_FALSE(testenv::displayName().empty());
    // A folder in place of the EEPROM's file (the game would play on
    // settings it never stores) and in place of the backup memory's (its
    // I/O-error mode), each beside the other state files; or every file
    // readable and the folder held by another run (this test's process),
    // whose write in progress the start must not cut.
    for (const char* unreadable : {VH_STATE_FILE_EEPROM, VH_STATE_FILE_LBB_SRAM, static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(unreadable ? unreadable : "the folder in use");
        testenv::TempDir root;
        fs::create_directories(root.file("run"));
        fs::create_directory_symlink(fs::canonical(testenv::sourceDir() + "/fs"), root.file("fs"));
        for (const char* file : vhStateFiles) {
            if (unreadable && std::string(file) == unreadable) {
                fs::create_directories(root.file(std::string("state/") + file));
            } else {
                root.write(std::string("state/") + file, std::string(0x10000, char(0x5A)));
            }
        }
        root.write("state/sysroot/tmp/tarqboot/test", "");
        root.write("state/hwmon/temp1_input", "45000\n");
        root.write(kLeftover, std::string(0x1000, char(0x5A)));
        // The lock file, as every run on the folder leaves it. A start that
        // holds the folder writes its name there; one refused it, not even that.
        root.write("state/" VH_STATE_LOCK_FILE, "");
        auto snapshot = [&] {
            return unreadable ? testenv::StateFolderSnapshot(root.file("state"))
                              : testenv::FolderSnapshot(root.file("state"));
        };
        const auto before = snapshot();
        std::optional<testenv::FolderLock> otherRun;
        if (!unreadable) {
            otherRun.emplace(root.file("state"));
            ASSERT_TRUE(otherRun->Locked());
        }

        const int status = StateCheckStart(root.path(), root.file("game.log"));
        std::string log;
        ASSERT_TRUE(testenv::readFile(root.file("game.log"), &log));
        const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
        EXPECT_EQ(status, 1) << tail;
        const std::string line =
            unreadable ? "state: cannot read the state file " + root.file(std::string("state/") + unreadable) +
                             ": Is a directory; the game does not start, and the file is left as it is\n"
                       : "state: the state folder " + root.file("state") + " is in use by another run (process " +
                             std::to_string(getpid()) + ", " + program_invocation_short_name +
                             "): one folder serves one run at a time; wait for that run to end, or name another "
                             "folder with VARENHOLT_STATE_DIR\n";
        ASSERT_GE(log.size(), line.size()) << tail;
        EXPECT_EQ(log.substr(log.size() - line.size()), line) << "the error is the run's last line:\n" << tail;
        EXPECT_EQ(log.find(kStateCheckFrameLine), std::string::npos) << "the game drew a frame:\n" << tail;
        EXPECT_EQ(snapshot(), before) << tail;
        EXPECT_TRUE(fs::exists(root.file(kLeftover)));
    }
}

TEST(StartUpStateCheck, AStartThatPassesTheCheckRemovesTheTemporaryFilesOfKilledWritesAndKeepsTheRest) {
    ASSERT_FALSE(testenv::displayName().empty());
    testenv::TempDir root;
    ASSERT_EQ(playrun::WriteRunTree(root.path()), "");
    std::vector<std::string> leftovers = {kLeftover};
    for (const char* file : {VH_STATE_FILE_EEPROM, VH_STATE_FILE_LBB_SECTOR}) {
        leftovers.push_back(std::string("state/") + file + ".tmp-0xA1b2");
    }
    for (const std::string& leftover : leftovers) {
        root.write(leftover, std::string(0x1000, char(0x5A)));
    }
    // Names beside them that are not temporary files of the state files.
    const std::vector<std::string> kept = {"state/lbb-sram.bin.tmp-", "state/notes.tmp-abcdef"};
    for (const std::string& name : kept) {
        root.write(name, "kept");
    }

    const int status = StateCheckStart(root.path(), root.file("game.log"));
    std::string log;
    ASSERT_TRUE(testenv::readFile(root.file("game.log"), &log));
    const std::string tail = log.size() > 4000 ? log.substr(log.size() - 4000) : log;
    EXPECT_EQ(status, 0) << tail;
    EXPECT_NE(log.find(kStateCheckFrameLine), std::string::npos) << "the game drew no frame:\n" << tail;
    for (const std::string& leftover : leftovers) {
        EXPECT_FALSE(fs::exists(root.file(leftover))) << leftover;
    }
    for (const std::string& name : kept) {
        EXPECT_TRUE(fs::exists(root.file(name))) << name;
    }
}

}  // namespace
