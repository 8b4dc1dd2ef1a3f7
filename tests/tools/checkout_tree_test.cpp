// The checkout's data tree before this program's first case: written when
// its stamp is not newer than the manifest and the writer (tools/make-fs's
// own rule), by tools/make-fs, and a write that fails stops the program.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "tests/common/checkout_tree.h"
#include "tests/common/test_env.h"
#include "tests/tools/checkout_tree_probe.h"

namespace {
namespace checkout_tree_test {

namespace fs = std::filesystem;

const ::testing::Environment* const kTree =
    ::testing::AddGlobalTestEnvironment(testenv::CheckoutTreeEnvironment("test_tools"));

// A checkout and a build of their own: the manifest and the writer an hour
// old, and a stand-in tools/make-fs that notes its arguments and ends with
// the status it is given.
struct FakeCheckout {
    testenv::TempDir dir;
    fs::file_time_type made = fs::file_time_type::clock::now() - std::chrono::hours(1);
    explicit FakeCheckout(int status = 0) {
        Age(dir.write("src/fs-src/manifest.txt", "bank 1\n"), 0);
        Age(dir.write("build/bin/make_fs", "the writer"), 0);
        const std::string tool = dir.write("src/tools/make-fs",
                                           "#!/bin/sh\nprintf '%s\\n' \"$*\" >>\"$(dirname \"$0\")/calls\"\nexit " +
                                               std::to_string(status) + "\n");
        chmod(tool.c_str(), 0755);
    }
    // Sets the file's time to `made` plus seconds.
    void Age(const std::string& file, int seconds) const {
        fs::last_write_time(file, made + std::chrono::seconds(seconds));
    }
    std::string source() const { return dir.file("src"); }
    std::string build() const { return dir.file("build"); }
    std::string tree() const { return dir.file("src/fs"); }
    std::string Calls() const {
        std::string calls;
        testenv::readFile(dir.file("src/tools/calls"), &calls);
        return calls;
    }
};

TEST(CheckoutTree, AStampNotNewerThanTheManifestAndTheWriterIsStale) {
    const struct {
        const char* what;
        int stamp;     // seconds after the manifest's time; none when below -100
        int writer;    // the writer's, likewise
        bool fresh;
    } cases[] = {
        {"no stamp", -1000, 0, false},
        {"older than both", -1, 0, false},
        {"newer than the manifest, older than the writer", 1, 2, false},
        {"as old as the writer", 1, 1, false},
        {"as old as the manifest", 0, -1, false},
        {"newer than both", 2, 1, true},
        {"newer than the manifest, no writer", 1, -1000, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FakeCheckout co;
        if (c.stamp > -100) {
            co.Age(co.dir.write("src/fs/test/.made", ""), c.stamp);
        }
        if (c.writer > -100) {
            co.Age(co.dir.file("build/bin/make_fs"), c.writer);
        } else {
            fs::remove(co.dir.file("build/bin/make_fs"));
        }
        EXPECT_EQ(testenv::TreeFresh(co.source(), co.build(), co.tree()), c.fresh);
        ::testing::internal::CaptureStdout();
        const std::string problem = testenv::WriteStaleTree(co.source(), co.build(), co.tree(), "prog");
        const std::string printed = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(problem, "");
        if (c.fresh) {
            EXPECT_EQ(co.Calls(), "");
            EXPECT_EQ(printed, "");
        } else {
            EXPECT_EQ(co.Calls(), "--if-stale --no-build " + co.build() + "\n");
            EXPECT_EQ(printed, "prog: the data tree " + co.tree() +
                                   " is stale; writing it before the first test (about a minute)\n");
        }
    }
}

TEST(CheckoutTree, AWriteThatFailsIsNamedWithItsStatus) {
    const FakeCheckout co(3);
    ::testing::internal::CaptureStdout();
    const std::string problem = testenv::WriteStaleTree(co.source(), co.build(), co.tree(), "prog");
    ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(problem, "writing the data tree " + co.tree() + " failed: " + co.source() +
                           "/tools/make-fs --if-stale --no-build " + co.build() + " ended with status 3");
    EXPECT_EQ(co.Calls(), "--if-stale --no-build " + co.build() + "\n");
}

TEST(CheckoutTree, ThisProgramWritesAStaleTreeBeforeItsFirstCase) {
    checkout_tree_probe::ExpectTheTreeWrittenBeforeTheFirstCase("test_tools");
}

// Run only by the case above, in a second run of this program.
TEST(CheckoutTreeProbe, DISABLED_RunsAfterTheTree) { std::printf("%s\n", checkout_tree_probe::kRan); }

}  // namespace checkout_tree_test
}  // namespace
