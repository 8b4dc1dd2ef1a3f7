/*
 * Compares file times to decide whether a generated data tree is out of date and, if it is, runs
 * the external writer and waits for it. The test environment's SetUp resolves the folder and
 * passes it to WriteStaleTree, which asks TreeFresh first and starts a child process only on a
 * false answer. Problems travel back as text, an empty string meaning success, and SetUp turns any
 * other text into a fatal failure.
 */
#include "tests/common/checkout_tree.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "tests/common/test_env.h"

namespace testenv {

namespace {

namespace fs = std::filesystem;

// The file's modification time; false when it cannot be read.
bool ModifiedAt(const fs::path& path, fs::file_time_type* at) {
    // The error_code overload keeps a missing file from throwing.
    std::error_code ec;
    *at = fs::last_write_time(path, ec);
    return !ec;
}

// Runs argv without a shell, its output the program's; its exit status, or
// 128 plus the signal that ended it, or -1 when it could not be started.
int Run(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& a : argv) {
        // These pointers borrow the strings of argv, which must outlive the execv call.
        args.push_back(const_cast<char*>(a.c_str()));
    }
    args.push_back(nullptr);
    // Empties the stdio buffers so that lines printed so far come out ahead of the child's own
    // output.
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        return -1;
    }
    if (pid == 0) {
        // A blocked signal mask survives execv, so it is cleared for the new program.
        sigset_t none;
        sigemptyset(&none);
        sigprocmask(SIG_SETMASK, &none, nullptr);
        execv(args[0], args.data());
        // Reached only when execv fails, so a missing program reports status 127, not -1.
        _exit(127);
    }
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by SIGKILL (9) gives 137.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

class CheckoutTree : public ::testing::Environment {
public:
    explicit CheckoutTree(std::string program) : program_(std::move(program)) {}
    void SetUp() override {
        const std::string problem =
            WriteStaleTree(sourceDir(), buildDir(), CheckoutTreeFolder(sourceDir()), program_);
        if (!problem.empty()) {
            FAIL() << program_ << ": " << problem
                   << "; no test runs (the tools tests run tools/play on that tree)";
        }
    }

private:
    std::string program_;
};

}  // namespace

std::string CheckoutTreeFolder(const std::string& source) {
    const char* named = std::getenv("ARCADE_FS_DIR");
    if (named == nullptr || *named == '\0') {
        return source + "/fs";
    }
    // With source "/src", the value "data" gives "/src/data".
    return named[0] == '/' ? std::string(named) : source + "/" + named;
}

bool TreeFresh(const std::string& source, const std::string& build, const std::string& tree) {
    fs::file_time_type stamp;
    if (!ModifiedAt(fs::path(tree) / "test/.made", &stamp)) {
        return false;
    }
    for (const fs::path& older : {fs::path(source) / "fs-src/manifest.txt", fs::path(build) / "bin/make_fs"}) {
        fs::file_time_type at;
        // Equal times count as stale, since the stamp must be strictly newer.
        if (ModifiedAt(older, &at) && !(stamp > at)) {
            return false;
        }
    }
    return true;
}

std::string WriteStaleTree(const std::string& source, const std::string& build, const std::string& tree,
                           const std::string& program) {
    if (TreeFresh(source, build, tree)) {
        return "";
    }
    std::printf("%s: the data tree %s is stale; writing it before the first test (about a minute)\n",
                program.c_str(), tree.c_str());
    const std::vector<std::string> argv = {source + "/tools/make-fs", "--if-stale", "--no-build", build};
    // The command is not given `tree`; the child works from the environment it inherits.
    const int status = Run(argv);
    if (status == 0) {
        return "";
    }
    std::string command;
    for (const std::string& a : argv) {
        command += (command.empty() ? "" : " ") + a;
    }
    return "writing the data tree " + tree + " failed: " + command +
           (status < 0 ? std::string(" could not be started") : " ended with status " + std::to_string(status));
}

::testing::Environment* CheckoutTreeEnvironment(const std::string& program) { return new CheckoutTree(program); }

}  // namespace testenv
