/*
 * Forks a command into a process group of its own, with one pipe for both its outputs, and gathers
 * what it writes. Every wait ends in ReadFor, which alone polls, reads and appends to output_. At
 * the end of the output it sets fd_ to -1, which is how WaitForEnd tells a finished run from a
 * passed deadline. pid_ stays positive until WaitForEnd has reaped the command, so the destructor
 * kills and waits only for one not yet reaped.
 */
#include "tests/common/command_run.h"

#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <sstream>

#include "tests/common/test_env.h"

namespace testenv {

CommandRun::CommandRun(const std::vector<std::string>& argv,
                       const std::vector<std::pair<std::string, std::string>>& env, const std::string& prefix) {
    std::vector<std::string> words;
    std::istringstream split(prefix);
    for (std::string word; split >> word;) {
        words.push_back(word);
    }
    words.insert(words.end(), argv.begin(), argv.end());
    if (words.empty()) {
        return;
    }
    std::vector<char*> args;
    for (std::string& w : words) {
        args.push_back(w.data());
    }
    args.push_back(nullptr);
    int ends[2];
    if (pipe(ends) != 0) {
        return;
    }
    std::fflush(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        setpgid(0, 0);
        dup2(ends[1], 1);
        dup2(ends[1], 2);
        close(ends[0]);
        close(ends[1]);
        for (const auto& [name, value] : env) {
            setenv(name.c_str(), value.c_str(), 1);
        }
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid_ > 0) {
        // Set on both sides of the fork: whichever process runs first, the group exists before the
        // destructor signals -pid_.
        setpgid(pid_, pid_);
    }
    // While this process held a write end, read would never report the end of the output.
    close(ends[1]);
    fd_ = ends[0];
}

CommandRun::~CommandRun() {
    if (pid_ > 0) {
        kill(-pid_, SIGKILL);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (fd_ >= 0) {
        close(fd_);
    }
}

bool CommandRun::WaitForText(const std::string& text, int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(seconds));
    // Searches all the output so far, so text split between two reads is found, and text already
    // read needs no wait.
    while (output_.find(text) == std::string::npos) {
        if (!ReadSome(deadline)) {
            return false;
        }
    }
    return true;
}

bool CommandRun::WaitForEnd(int seconds) {
    const auto deadline = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(seconds));
    while (ReadSome(deadline)) {
    }
    if (fd_ >= 0) {
        return false;
    }
    int status = 0;
    while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    pid_ = -1;
    // A command ended by SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    signalled_ = WIFSIGNALED(status);
    return true;
}

bool CommandRun::ReadSome(std::chrono::steady_clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    return left.count() > 0 && ReadFor(int(left.count()));
}

bool CommandRun::ReadFor(int ms) {
    if (fd_ < 0) {
        return false;
    }
    pollfd p = {fd_, POLLIN, 0};
    const int ready = poll(&p, 1, ms);
    if (ready < 0 && errno == EINTR) {
        // An interrupted call counts as progress: the caller loops, and ReadSome works out the
        // time left afresh.
        return true;
    }
    if (ready <= 0) {
        return false;
    }
    char buffer[4096];
    const ssize_t n = read(fd_, buffer, sizeof(buffer));
    if (n < 0 && errno == EINTR) {
        return true;
    }
    if (n <= 0) {
        close(fd_);
        fd_ = -1;
        return false;
    }
    output_.append(buffer, size_t(n));
    return true;
}

void CommandRun::ReadWaiting() {
    while (ReadFor(0)) {
    }
}

std::string CommandRun::LastLine() const {
    std::string last = output_;
    while (!last.empty() && last.back() == '\n') {
        last.pop_back();
    }
    // Without a newline rfind gives npos, and npos + 1 wraps to 0: the whole text is the line.
    return last.substr(last.rfind('\n') + 1);
}

}  // namespace testenv
