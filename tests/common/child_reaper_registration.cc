// Makes every test program a child subreaper from its start and registers
// the listener that ends what a test leaves running (child_reaper.h). Linked
// into each test program as an object of its own (tests/CMakeLists.txt), not
// through test_common: nothing refers to it, and a static library's member
// that nothing refers to is left out of the link.
//
// Under qemu-i386 (the build's run-prefix) the emulator refuses
// PR_SET_CHILD_SUBREAPER for its guest. The setting outlives an exec, so the
// program then executes itself again through the host's perl, which sets it
// on the process (the same pid) and executes the emulator on the program
// with the same arguments; a variable holding the pid tells that run that
// it has been done (and tells another program, which has another pid,
// nothing). A signal the caller ignores stays ignored across that: the
// emulator keeps the program's dispositions to itself, and the host's exec
// of perl sets the signals it handles for the program back to their
// defaults, so perl is told which the program ignores and ignores them
// again before it executes the emulator, which takes them on.
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/child_reaper.h"
#include "tests/common/test_env.h"

namespace {

constexpr char kMark[] = "ARCADE_TEST_SUBREAPER";

// Set before the program's other static objects are made, so plain data
// that needs no construction.
bool g_adopts = false;
char g_why[200] = "not tried";

void SetWhy(const std::string& why) {
    std::strncpy(g_why, why.c_str(), sizeof(g_why) - 1);
    g_why[sizeof(g_why) - 1] = '\0';
}

// The host's perl ignores the signals its first argument names (blank
// separated, as "INT HUP"), sets the attribute with the host's prctl call
// number and executes its other arguments; its mark says whether the call
// took.
constexpr char kPerl[] = R"pl(
use Config;
$SIG{$_} = 'IGNORE' for split ' ', shift @ARGV;
my %prctl = (x86_64 => 157, aarch64 => 167, riscv64 => 167, loongarch64 => 167,
             powerpc64 => 171, powerpc64le => 171, ppc64 => 171, ppc64le => 171, s390x => 172);
my ($arch) = $Config{archname} =~ /^([^-]+)/;
my $nr = $prctl{$arch};
my $ok = defined $nr && syscall($nr, 36, 1, 0, 0, 0) == 0;
$ENV{ARCADE_TEST_SUBREAPER} = ($ok ? "" : "failed ") . $$;
exec { $ARGV[0] } @ARGV;
die "test cleanup: cannot run $ARGV[0]: $!\n";
)pl";

// The names of the signals this program ignores ("INT HUP"), as perl's %SIG
// takes them; the real-time signals are left out.
std::string IgnoredSignals() {
    std::string names;
    for (int signal = 1; signal < 32; signal++) {
        struct sigaction now = {};
        const char* name = sigabbrev_np(signal);
        if (name != nullptr && sigaction(signal, nullptr, &now) == 0 && now.sa_handler == SIG_IGN) {
            names += names.empty() ? "" : " ";
            names += name;
        }
    }
    return names;
}

std::string ReadWhole(const std::string& path) {
    std::string text;
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return text;
    }
    char buffer[512];
    for (ssize_t n; (n = read(fd, buffer, sizeof(buffer))) > 0;) {
        text.append(buffer, size_t(n));
    }
    close(fd);
    return text;
}

// Before main and the program's other static objects: nothing has started
// a process or a thread yet. glibc passes the program's arguments.
__attribute__((constructor(101))) void BecomeSubreaper(int argc, char** argv, char**) {
    if (prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0) == 0) {
        g_adopts = true;
        return;
    }
    const std::string refused = std::string("PR_SET_CHILD_SUBREAPER: ") + std::strerror(errno);
    const std::string pid = std::to_string(getpid());
    if (const char* mark = std::getenv(kMark)) {
        const std::string m = mark;
        unsetenv(kMark);
        if (m == pid) {
            g_adopts = true;
            return;
        }
        if (m == "failed " + pid) {
            SetWhy(refused + ", and through the host's perl too");
            return;
        }
    }
    // A listing runs no test: it is not worth a second start.
    for (int i = 1; i < argc; i++) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            SetWhy("listing the tests");
            return;
        }
    }
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof(self) - 1);
    if (n <= 0) {
        SetWhy(refused + "; the program's own path is unknown");
        return;
    }
    std::vector<std::string> words = {"perl", "-e", kPerl, "--", IgnoredSignals()};
    // The emulator's words, as the build wrote them.
    const std::string prefix = ReadWhole(testenv::buildDir() + "/run-prefix");
    for (size_t at = 0; at < prefix.size();) {
        const size_t start = prefix.find_first_not_of(" \t\n", at);
        if (start == std::string::npos) {
            break;
        }
        const size_t end = std::min(prefix.find_first_of(" \t\n", start), prefix.size());
        words.push_back(prefix.substr(start, end - start));
        at = end;
    }
    words.push_back(std::string(self, size_t(n)));
    for (int i = 1; i < argc; i++) {
        words.push_back(argv[i]);
    }
    std::vector<char*> args;
    for (std::string& w : words) {
        args.push_back(w.data());
    }
    args.push_back(nullptr);
    execvp(args[0], args.data());
    SetWhy(refused + "; perl cannot be run: " + std::strerror(errno));
}

const bool kRegistered = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new testenv::ChildReaper(g_adopts, g_why));
    return true;
}();

}  // namespace
