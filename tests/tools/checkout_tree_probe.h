// The program-level check of the checkout tree's environment, for each
// program that registers it (test_tools, test_tools_display): the program
// run again with its tree stale and unwritable fails before its first case,
// naming the write that failed.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/common/command_run.h"
#include "tests/common/test_env.h"

namespace checkout_tree_probe {

// The case the program is run again on: it prints a line, which shows that
// a case ran.
constexpr char kFilter[] = "--gtest_filter=CheckoutTreeProbe.*";
constexpr char kRan[] = "the probe case ran";

inline std::string OwnProgram() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    return n > 0 ? std::string(path, size_t(n)) : std::string();
}

// Runs the program again on a tree of a temporary folder (ARCADE_FS_DIR):
// a fresh one is left alone and the case runs; a stale one that cannot be
// written (its folder would lie under a file) fails the program before its
// first case, naming the write and its status.
inline void ExpectTheTreeWrittenBeforeTheFirstCase(const std::string& program) {
    testenv::TempDir dir;
    dir.write("file", "a file where the tree's folder should be");
    const std::string stamp = dir.write("fresh/fs/test/.made", "");
    // Newer than the manifest and the writer, whenever they were made.
    std::filesystem::last_write_time(stamp,
                                     std::filesystem::file_time_type::clock::now() + std::chrono::hours(24));
    std::string prefix;
    testenv::readFile(testenv::buildDir() + "/run-prefix", &prefix);
    const std::string self = OwnProgram();
    ASSERT_FALSE(self.empty());
    const std::string stale = program + ": the data tree " + dir.file("file/fs") +
                              " is stale; writing it before the first test";
    const std::string failed = program + ": writing the data tree " + dir.file("file/fs") + " failed: " +
                               testenv::sourceDir() + "/tools/make-fs --if-stale --no-build " +
                               testenv::buildDir() + " ended with status 1";
    const struct {
        std::string tree;
        int status;
        bool ran;
    } cases[] = {
        {dir.file("fresh/fs"), 0, true},
        {dir.file("file/fs"), 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tree);
        testenv::CommandRun run({self, kFilter, "--gtest_also_run_disabled_tests"}, {{"ARCADE_FS_DIR", c.tree}, {"GTEST_TOTAL_SHARDS", "1"}, {"GTEST_SHARD_INDEX", "0"}, {"GTEST_OUTPUT", ""}},
                                prefix);
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(120)) << run.Tail();
        EXPECT_EQ(run.Status(), c.status) << run.Tail();
        EXPECT_EQ(run.Output().find(kRan) != std::string::npos, c.ran) << run.Tail();
        EXPECT_EQ(run.Output().find(stale) != std::string::npos, !c.ran) << run.Tail();
        EXPECT_EQ(run.Output().find(failed) != std::string::npos, !c.ran) << run.Tail();
    }
}

}  // namespace checkout_tree_probe
