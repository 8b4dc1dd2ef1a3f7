// tools/install-deps on a machine of its own: stand-ins for dpkg, dpkg-query,
// apt-get and sudo first in PATH, which report the packages and the
// architecture a case says are present and note every change they are asked
// for. --check says what is missing, or that all is installed, and changes
// nothing; a plain run installs what is missing and is silent when nothing
// is; anything else is refused, by name, before anything is looked at.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/test_env.h"

namespace {
namespace install_deps_test {

// Each stand-in that changes the machine notes its command line in
// STANDIN_CALLS; sudo runs its command after that, unnoted.
constexpr char kDpkg[] = R"sh(#!/bin/sh
if [ "$1" = --print-foreign-architectures ]; then
  if [ -n "$STANDIN_I386" ]; then echo i386; fi
  exit 0
fi
echo "dpkg $*" >>"$STANDIN_CALLS"
)sh";
constexpr char kDpkgQuery[] = R"sh(#!/bin/sh
for package; do :; done
case " $STANDIN_MISSING " in *" $package "*) exit 1 ;; esac
printf 'install ok installed'
)sh";
constexpr char kAptGet[] = R"sh(#!/bin/sh
echo "apt-get $*" >>"$STANDIN_CALLS"
)sh";
constexpr char kSudo[] = R"sh(#!/bin/sh
exec "$@"
)sh";

struct Case {
    const char* name;
    std::vector<std::string> args;
    bool i386;            // dpkg has the i386 architecture
    const char* missing;  // the packages dpkg-query does not find
    int status;
    const char* output;   // the whole output, standard output and error
    const char* calls;    // the changes asked for
};

TEST(InstallDeps, ChecksInstallsOrRefusesAsItsArgumentsSay) {
    testenv::TempDir dir;
    for (const auto& [name, text] : {std::pair{"dpkg", kDpkg}, std::pair{"dpkg-query", kDpkgQuery},
                                     std::pair{"apt-get", kAptGet}, std::pair{"sudo", kSudo}}) {
        chmod(dir.write(std::string("bin/") + name, text).c_str(), 0755);
    }
    const std::string usage = "usage: tools/install-deps [--check]\n";
    // A refused argument is named before the usage.
    const std::string bogus = "install-deps: unknown option --bogus\n" + usage;
    const std::string shortOption = "install-deps: unknown option -c\n" + usage;
    const std::string empty = "install-deps: unknown option ''\n" + usage;
    const Case cases[] = {
        {"--check, all there", {"--check"}, true, "", 0, "install-deps: all installed\n", ""},
        {"--check, a package missing", {"--check"}, true, "libyuv-dev:i386 mjpegtools", 1,
         "mjpegtools\nlibyuv-dev:i386\n", ""},
        {"--check, the architecture missing", {"--check"}, false, "", 1,
         "the i386 architecture (dpkg --add-architecture i386)\n", ""},
        {"an unknown option", {"--bogus"}, false, "mjpegtools", 2, bogus.c_str(), ""},
        {"a short unknown option before --check", {"-c", "--check"}, true, "", 2, shortOption.c_str(), ""},
        {"--check and more", {"--check", "--bogus"}, true, "", 2, bogus.c_str(), ""},
        {"an empty argument", {""}, true, "", 2, empty.c_str(), ""},
        {"--help", {"--help"}, false, "mjpegtools", 0, usage.c_str(), ""},
        {"no option, all there", {}, true, "", 0, "", ""},
        {"no option, a package and the architecture missing", {}, false, "mjpegtools", 0,
         "install-deps: installing mjpegtools\n",
         "dpkg --add-architecture i386\napt-get update -qq\n"
         "apt-get install -y -qq --no-install-recommends mjpegtools\n"},
    };
    const char* path = std::getenv("PATH");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(dir.file("calls"));
        std::vector<std::string> argv = {testenv::sourceDir() + "/tools/install-deps"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        testenv::CommandRun run(argv, {{"PATH", dir.file("bin") + ":" + (path ? path : "/usr/bin:/bin")},
                                       {"STANDIN_I386", c.i386 ? "1" : ""},
                                       {"STANDIN_MISSING", c.missing},
                                       {"STANDIN_CALLS", dir.file("calls")}});
        ASSERT_TRUE(run.Started());
        ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
        EXPECT_EQ(run.Status(), c.status) << run.Tail();
        EXPECT_EQ(run.Output(), c.output);
        std::string calls;
        testenv::readFile(dir.file("calls"), &calls);
        EXPECT_EQ(calls, c.calls);
    }
}

}  // namespace install_deps_test
}  // namespace
