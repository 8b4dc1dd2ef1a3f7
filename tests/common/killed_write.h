// A write killed part-way: runs it in a forked child that stops at a chosen
// stage of the n-th replacement of a simulated device's state file, where the
// parent kills it with SIGKILL, as a power cut would.
#pragma once

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

#include "varenholt/state/vh_state.h"

namespace testenv {

struct KilledWrite {
    bool stopped = false;  // the child reached its stop point and was killed there
    int status = 0;        // the child's wait status
};

namespace killed_write_detail {
struct StopPoint {
    const char* file;
    int transfer;
    int stage;
    int seen;
    int notify;
};
inline StopPoint& stop()
{
    static StopPoint s;
    return s;
}
inline void hook(const char* name, int stage)
{
    StopPoint& s = stop();
    if (std::strcmp(name, s.file) != 0)
        return;
    if (stage == VH_STATE_TEMP_WRITTEN)
        s.seen++;
    if (s.seen == s.transfer && stage == s.stage) {
        // Tell the parent, then wait for its SIGKILL.
        char c = 'k';
        if (write(s.notify, &c, 1) == 1)
            for (;;)
                pause();
    }
}
}  // namespace killed_write_detail

// How many times write() replaces the state file named file when nothing
// stops it: the transfers a killed write can be stopped in.
inline int CountReplacements(const char* file, const std::function<void()>& write)
{
    killed_write_detail::StopPoint& s = killed_write_detail::stop();
    s = {file, 0, 0, 0, -1};
    vhStateSetHook([](const char* name, int stage) {
        killed_write_detail::StopPoint& p = killed_write_detail::stop();
        if (std::strcmp(name, p.file) == 0 && stage == VH_STATE_REPLACED)
            p.seen++;
    });
    write();
    vhStateSetHook(nullptr);
    return s.seen;
}

// In the child: prepare() runs first, unwatched; then write() runs with the
// stop point armed for the transfer-th replacement (counted from 1) of the
// state file named file, at stage (VH_STATE_TEMP_WRITTEN or
// VH_STATE_REPLACED). The child exits with write()'s result when it never
// reaches the stop point.
inline KilledWrite RunKilledAt(const char* file, int transfer, int stage, const std::function<void()>& prepare,
                               const std::function<int()>& write)
{
    KilledWrite result;
    int pipefd[2];
    if (pipe(pipefd) != 0) {
        ADD_FAILURE() << "pipe";
        return result;
    }
    fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        ADD_FAILURE() << "fork";
        ::close(pipefd[0]);
        ::close(pipefd[1]);
        return result;
    }
    if (pid == 0) {
        ::close(pipefd[0]);
        if (prepare)
            prepare();
        killed_write_detail::stop() = {file, transfer, stage, 0, pipefd[1]};
        vhStateSetHook(killed_write_detail::hook);
        _exit(write());
    }
    ::close(pipefd[1]);
    char c;
    const ssize_t n = read(pipefd[0], &c, 1);
    if (n == 1)
        kill(pid, SIGKILL);
    if (waitpid(pid, &result.status, 0) != pid)
        ADD_FAILURE() << "waitpid";
    ::close(pipefd[0]);
    result.stopped = n == 1;
    return result;
}

}  // namespace testenv
