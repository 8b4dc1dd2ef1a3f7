// A sampling profile for the benchmark programs: SIGPROF every millisecond
// of the process's CPU time records the interrupted program counter; write()
// saves the process's mappings and the counts by address for
// bench/profile.py, which names the functions.
#pragma once

#include <signal.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>
#include <ucontext.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>

namespace pcsampler {

constexpr size_t kMax = 1 << 20;
inline uintptr_t* samples = nullptr;
inline volatile size_t count = 0;

inline void onSignal(int, siginfo_t*, void* context) {
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (count < kMax) {
#if defined(__i386__)
        samples[count] = uintptr_t(uc->uc_mcontext.gregs[REG_EIP]);
#else
        samples[count] = uintptr_t(uc->uc_mcontext.gregs[REG_RIP]);
#endif
        count = count + 1;
    }
}

// An empty sample buffer and the signal's handler.
inline void prepare() {
    if (samples == nullptr) {
        samples = new uintptr_t[kMax];
    }
    count = 0;
    struct sigaction sa = {};
    sa.sa_sigaction = onSignal;
    sa.sa_flags = SA_SIGINFO | SA_RESTART;
    sigaction(SIGPROF, &sa, nullptr);
}

inline void start() {
    prepare();
    itimerval every = {{0, 1000}, {0, 1000}};
    setitimer(ITIMER_PROF, &every, nullptr);
}

// start(true): the calling thread's own CPU clock drives the samples instead
// of the process's, so they are that thread's alone (a game's start-up
// without its sound mixer) and the other threads never see the signal.
inline timer_t threadTimer;
inline bool threadTimed = false;

inline void start(bool callingThreadOnly) {
    if (!callingThreadOnly) {
        start();
        return;
    }
    prepare();
    sigevent ev = {};
    ev.sigev_notify = SIGEV_THREAD_ID;
    ev.sigev_signo = SIGPROF;
    ev._sigev_un._tid = pid_t(syscall(SYS_gettid));
    if (timer_create(CLOCK_THREAD_CPUTIME_ID, &ev, &threadTimer) != 0) {
        return;
    }
    threadTimed = true;
    itimerspec every = {{0, 1000000}, {0, 1000000}};
    timer_settime(threadTimer, 0, &every, nullptr);
}

inline void stop() {
    if (threadTimed) {
        timer_delete(threadTimer);
        threadTimed = false;
        return;
    }
    itimerval off = {};
    setitimer(ITIMER_PROF, &off, nullptr);
}

inline void write(const std::string& path) {
    std::map<uintptr_t, int> byAddress;
    for (size_t i = 0; i < count; i++) {
        byAddress[samples[i]]++;
    }
    FILE* f = std::fopen(path.c_str(), "w");
    if (f == nullptr) {
        return;
    }
    if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
        char line[512];
        while (std::fgets(line, sizeof(line), maps) != nullptr) {
            std::fprintf(f, "map %s", line);
        }
        std::fclose(maps);
    }
    for (const auto& [address, n] : byAddress) {
        std::fprintf(f, "pc 0x%lx %d\n", static_cast<unsigned long>(address), n);
    }
    std::fclose(f);
}

}  // namespace pcsampler
