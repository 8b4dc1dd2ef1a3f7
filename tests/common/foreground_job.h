// A command as the foreground job of a pseudo-terminal of its own, with a
// session leader that plays the shell's part (for the tests of how a run
// takes the terminal's keys, stops and hang-ups).
#pragma once
#include <errno.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/common/test_env.h"

namespace testenv {

// A command as the foreground job of a terminal of its own, with the
// variables of env set. A session leader (a child of the test whose
// controlling terminal is a fresh pseudo-terminal) starts it in a process
// group of its own, gives that
// group the terminal and only then lets it exec, and plays the shell's
// part: at each stop of the job it takes the terminal back and says so;
// Fg() gives the terminal to the job again and continues its group, as fg
// does; HangUp() sends SIGHUP to the job's group, as a shell does to its
// jobs when its terminal goes; Leave() ends the leader, so the kernel hangs
// the terminal up.
class ForegroundJob {
public:
    struct Report {
        char kind = 0;   // 'z' the job stopped, 'e' it ended
        int status = 0;  // its wait status, for 'e'
    };

    ForegroundJob(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env) {
        int commands[2], reports[2], execd[2];
        if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(reports, O_CLOEXEC) != 0 || pipe2(execd, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<char*> words;
        for (const std::string& word : argv) {
            words.push_back(const_cast<char*>(word.c_str()));
        }
        words.push_back(nullptr);
        fflush(nullptr);
        leader_ = forkpty(&master_, nullptr, nullptr, nullptr);
        if (leader_ == 0) {
            close(commands[1]);
            close(reports[0]);
            close(execd[0]);
            for (const auto& [name, value] : env) {
                setenv(name.c_str(), value.c_str(), 1);
            }
            Lead(words, commands[0], reports[1], execd[1]);
        }
        close(commands[0]);
        close(reports[1]);
        close(execd[1]);
        commands_ = commands[1];
        reports_ = reports[0];
        if (leader_ < 0) {
            close(execd[0]);
            return;
        }
        fcntl(master_, F_SETFL, O_NONBLOCK);
        // The exec closes the job's end of execd, the last one open.
        pollfd exec = {execd[0], POLLIN, 0};
        char byte = 0;
        if (poll(&exec, 1, int(testenv::Scaled(std::chrono::seconds(30)).count())) == 1 &&
            read(execd[0], &byte, 1) == 0) {
            execed_ = std::chrono::steady_clock::now();
        }
        close(execd[0]);
        Report first;
        if (execed_ != std::chrono::steady_clock::time_point() && Next(&first, 30) && first.kind == 'p') {
            job_ = first.status;
        }
    }

    ~ForegroundJob() {
        if (job_ > 0 && !ended_) {
            kill(-job_, SIGKILL);
        }
        if (leader_ > 0) {
            kill(leader_, SIGKILL);
            waitpid(leader_, nullptr, 0);
        }
        // A job whose leader has gone is this program's child (a subreaper).
        if (job_ > 0) {
            waitpid(job_, nullptr, WNOHANG);
        }
        for (const int fd : {master_, commands_, reports_}) {
            if (fd >= 0) {
                close(fd);
            }
        }
    }

    ForegroundJob(const ForegroundJob&) = delete;
    ForegroundJob& operator=(const ForegroundJob&) = delete;

    bool Started() const { return job_ > 0; }
    pid_t Job() const { return job_; }
    // The instant the job's command took its process (its exec).
    std::chrono::steady_clock::time_point Execed() const { return execed_; }
    void Type(const std::string& keys) {
        ASSERT_EQ(write(master_, keys.data(), keys.size()), ssize_t(keys.size()));
    }
    void Fg() { Tell('f'); }
    void HangUp() { Tell('h'); }
    void Leave() { Tell('x'); }
    void CloseTerminal(int leaveAfterMs) {
        Tell('c');
        ASSERT_EQ(write(commands_, &leaveAfterMs, sizeof(leaveAfterMs)), ssize_t(sizeof(leaveAfterMs)));
        close(master_);
        master_ = -1;
        terminal_open_ = false;
    }

    // The leader's next report; false when the seconds (times the time
    // factor) pass first.
    bool Next(Report* report, int seconds) {
        const auto end = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(seconds));
        for (;;) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) {
                return false;
            }
            pollfd watch[2] = {{reports_, POLLIN, 0}, {master_, POLLIN, 0}};
            if (poll(watch, terminal_open_ ? 2 : 1, int(left.count())) < 0 && errno != EINTR) {
                return false;
            }
            if (terminal_open_ && (watch[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                // What the terminal shows is read, so that no write to it
                // waits.
                ReadTerminal();
            }
            if ((watch[0].revents & (POLLIN | POLLHUP)) != 0) {
                Record record{};
                if (read(reports_, &record, sizeof(record)) != ssize_t(sizeof(record))) {
                    return false;
                }
                *report = {record.kind, record.value};
                ended_ = ended_ || record.kind == 'e';
                return true;
            }
        }
    }

    const std::string& Output() const { return output_; }

    // Reads what the terminal shows until it holds text; false when the
    // seconds (times the time factor) pass first. Reports that come
    // meanwhile wait for Next.
    bool WaitForOutput(const std::string& text, int seconds) {
        const auto end = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(seconds));
        while (output_.find(text) == std::string::npos) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !terminal_open_) {
                return false;
            }
            pollfd watch = {master_, POLLIN, 0};
            if (poll(&watch, 1, int(left.count())) > 0) {
                ReadTerminal();
            }
        }
        return true;
    }

    // The job's wait status at its end, also when its leader has ended
    // first (after CloseTerminal): the leader's report when it saw the end,
    // else the job's own wait, this program being the subreaper the
    // leader's orphans pass to (a test program is one). Reports of stops on
    // the way are dropped. False when the seconds (times the time factor)
    // pass first.
    bool WaitForEnd(int* status, int seconds) {
        const auto end = std::chrono::steady_clock::now() + testenv::Scaled(std::chrono::seconds(seconds));
        const auto left = [&] {
            return int(std::max<long long>(
                0, std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now())
                       .count()));
        };
        while (!ended_ && leader_ > 0) {
            if (left() == 0) {
                return false;
            }
            pollfd watch = {reports_, POLLIN, 0};
            if (poll(&watch, 1, left()) < 0 && errno != EINTR) {
                return false;
            }
            if ((watch.revents & (POLLIN | POLLHUP)) == 0) {
                continue;
            }
            Record record{};
            const ssize_t n = read(reports_, &record, sizeof(record));
            if (n == ssize_t(sizeof(record))) {
                if (record.kind == 'e') {
                    ended_ = true;
                    *status = record.value;
                    return true;
                }
                continue;
            }
            // The leader is ending (its end of the pipe closed): once it has,
            // the job is this program's child.
            while (waitpid(leader_, nullptr, 0) < 0 && errno == EINTR) {
            }
            leader_ = -1;
        }
        if (ended_ || job_ <= 0) {
            return false;
        }
        int wait_status = 0;
        pid_t reaped = 0;
        while (left() > 0) {
            reaped = waitpid(job_, &wait_status, WNOHANG);
            if (reaped != 0 && !(reaped < 0 && errno == EINTR)) {
                break;
            }
            std::this_thread::yield();
        }
        if (reaped != job_) {
            return false;
        }
        ended_ = true;
        *status = wait_status;
        return true;
    }

private:
    struct Record {
        char kind;
        int value;
    };

    static void Send(int reports, char kind, int value) {
        const Record record{kind, value};
        if (write(reports, &record, sizeof(record)) < 0) {
        }
    }

    // The session leader: never returns.
    [[noreturn]] static void Lead(std::vector<char*>& argv, int commands, int reports, int execd) {
        sigset_t held;
        sigemptyset(&held);
        sigaddset(&held, SIGCHLD);
        sigaddset(&held, SIGHUP);
        sigaddset(&held, SIGTTOU);
        sigprocmask(SIG_BLOCK, &held, nullptr);
        sigset_t read_here;
        sigemptyset(&read_here);
        sigaddset(&read_here, SIGCHLD);
        sigaddset(&read_here, SIGHUP);
        const int signals = signalfd(-1, &read_here, SFD_CLOEXEC);
        int go[2];
        if (signals < 0 || pipe2(go, O_CLOEXEC) != 0) {
            _exit(126);
        }
        const pid_t job = fork();
        if (job == 0) {
            setpgid(0, 0);
            char byte = 0;
            while (read(go[0], &byte, 1) < 0 && errno == EINTR) {
            }
            // As an interactive shell starts a job: default dispositions,
            // nothing blocked.
            for (const int s : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGPIPE, SIGCHLD}) {
                signal(s, SIG_DFL);
            }
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            execvp(argv[0], argv.data());
            _exit(127);
        }
        close(execd);
        setpgid(job, job);
        if (tcsetpgrp(0, job) != 0) {
            // A job without the terminal would never hear its keys: the
            // test learns so (it does not start) rather than losing them.
            Send(reports, 'F', errno);
            kill(job, SIGKILL);
            _exit(1);
        }
        if (write(go[1], "g", 1) < 0) {
        }
        close(go[0]);
        close(go[1]);
        Send(reports, 'p', job);
        bool ended = false;
        int leave_after_ms = 0;
        // After the terminal's hang-up: when the leader ends.
        std::chrono::steady_clock::time_point leave_at{};
        for (;;) {
            int wait_ms = -1;
            if (leave_at != std::chrono::steady_clock::time_point()) {
                wait_ms = int(std::max<long long>(0, std::chrono::duration_cast<std::chrono::milliseconds>(
                                                         leave_at - std::chrono::steady_clock::now())
                                                         .count()));
                if (wait_ms == 0) {
                    _exit(0);
                }
            }
            pollfd watch[2] = {{commands, POLLIN, 0}, {signals, POLLIN, 0}};
            if (poll(watch, 2, wait_ms) < 0) {
                continue;
            }
            // Commands first: a hang-up that the test brings about comes
            // after the command that says what to do on it.
            if ((watch[0].revents & (POLLIN | POLLHUP)) != 0) {
                char word = 0;
                if (read(commands, &word, 1) <= 0 || word == 'x') {
                    _exit(0);
                }
                if (word == 'f' && !ended) {
                    tcsetpgrp(0, job);
                    kill(-job, SIGCONT);
                } else if (word == 'h' && !ended) {
                    kill(-job, SIGHUP);
                } else if (word == 'c' &&
                           read(commands, &leave_after_ms, sizeof(leave_after_ms)) != ssize_t(sizeof(leave_after_ms))) {
                    _exit(0);
                }
            }
            if ((watch[1].revents & POLLIN) != 0) {
                signalfd_siginfo info{};
                if (read(signals, &info, sizeof(info)) != ssize_t(sizeof(info))) {
                    continue;
                }
                if (info.ssi_signo == SIGHUP) {
                    // The terminal was hung up: the job hears of it from
                    // here, as from a shell, and the leader ends a while
                    // later.
                    if (leave_at == std::chrono::steady_clock::time_point()) {
                        if (!ended) {
                            kill(-job, SIGHUP);
                        }
                        leave_at = std::chrono::steady_clock::now() + std::chrono::milliseconds(leave_after_ms);
                    }
                    continue;
                }
                int status = 0;
                while (!ended && waitpid(job, &status, WNOHANG | WUNTRACED) == job) {
                    if (WIFSTOPPED(status)) {
                        tcsetpgrp(0, getpgrp());
                        Send(reports, 'z', WSTOPSIG(status));
                    } else {
                        ended = true;
                        Send(reports, 'e', status);
                    }
                }
            }
        }
    }

    // Reads what the terminal shows now; a hung-up terminal shows nothing
    // more.
    void ReadTerminal() {
        char buffer[4096];
        const ssize_t n = read(master_, buffer, sizeof(buffer));
        if (n > 0) {
            output_.append(buffer, size_t(n));
        } else if (n == 0 || errno != EAGAIN) {
            terminal_open_ = false;
        }
    }

    void Tell(char word) { ASSERT_EQ(write(commands_, &word, 1), 1); }

    pid_t leader_ = -1;
    pid_t job_ = -1;
    int master_ = -1;
    int commands_ = -1;
    int reports_ = -1;
    bool terminal_open_ = true;
    bool ended_ = false;
    std::chrono::steady_clock::time_point execed_{};
    std::string output_;
};

}  // namespace testenv
