// A shell on a pseudo-terminal, as a person's: what it prints is read as it
// comes, keys are typed into it.
#pragma once
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/test_env.h"

namespace testenv {

// Owns the shell's process and the terminal's controlling end from construction to destruction.
// Typing only writes; output is collected only while WaitForText runs.
class TerminalShell {
public:
    explicit TerminalShell(const std::vector<std::pair<std::string, std::string>>& env) {
        // The child gets 0 here and has the terminal as its standard streams. In the parent a
        // failed fork gives -1, which Started() reports.
        pid_ = forkpty(&fd_, nullptr, nullptr, nullptr);
        if (pid_ == 0) {
            for (const auto& [name, value] : env) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            // Set after the caller's variables, so this prompt wins over a PS1 among them; without
            // startup files bash keeps it, and a test can wait for it.
            setenv("PS1", "ready> ", 1);
            setenv("TERM", "dumb", 1);
            execlp("bash", "bash", "--norc", "--noprofile", "-i", static_cast<char*>(nullptr));
            // Reached only when bash could not be started; _exit keeps the child from running on
            // as a second test program.
            _exit(127);
        }
    }
    ~TerminalShell() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (fd_ >= 0) {
            close(fd_);
        }
    }
    bool Started() const { return pid_ > 0 && fd_ >= 0; }
    pid_t Pid() const { return pid_; }
    void Type(const std::string& keys) { ASSERT_EQ(write(fd_, keys.data(), keys.size()), ssize_t(keys.size())); }
    // Reads until the output after from holds text; false when the seconds
    // pass first.
    bool WaitForText(const std::string& text, size_t from, int seconds) {
        const auto end = std::chrono::steady_clock::now() + Scaled(std::chrono::seconds(seconds));
        // Searches all output kept since from, so a text split between two reads is still found.
        while (output_.find(text, from) == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd p = {fd_, POLLIN, 0};
            if (poll(&p, 1, int(left.count())) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t n = read(fd_, buffer, sizeof(buffer));
            // Once the shell's side is closed the read fails or ends, and the wait gives up before
            // its deadline.
            if (n <= 0) {
                return false;
            }
            output_.append(buffer, size_t(n));
        }
        return true;
    }
    const std::string& Output() const { return output_; }

private:
    pid_t pid_ = -1;
    int fd_ = -1;
    std::string output_;
};

}  // namespace testenv
