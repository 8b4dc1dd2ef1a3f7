// Output paced by the test: the sound output stand-in's clock moves one output
// period for each pass the test runs, and the test waits for the output thread
// to run that period. The output then never takes more than the passes have
// made, so a loaded machine that starves the test thread cannot open a gap in
// what comes out, and the test never waits for a length of time.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "middleware/kdx/lxci.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/psm_thrd.h"
#include "varenholt/psmalsa/psmalsa.h"

namespace kdxtt {

class OutputPacing {
public:
    static OutputPacing& Get()
    {
        static OutputPacing p;
        return p;
    }
    // Before the output starts (it reads the clock at its start).
    void Begin()
    {
        paced_ = true;
        psmalsa_SetClock(&Clock);
    }
    void End()
    {
        psmalsa_SetClock(nullptr);
        paced_ = false;
    }
    bool Paced() const { return paced_; }
    // Called from the output thread's period hook.
    void Period()
    {
        std::lock_guard<std::mutex> g(m_);
        periods_++;
        cv_.notify_all();
    }
    // After a pass: the file reads it asked for are finished, the clock moves
    // one output period and the output thread runs that period (not waited
    // for while the test drives the output itself; the minute only bounds a
    // broken output thread). Two runs are waited for, as the one running at
    // the step may have read the clock before it moved.
    void Step()
    {
        lxCiFinishPending();
        std::unique_lock<std::mutex> lk(m_);
        const uint64_t seen = periods_;
        clockNs_ += int64_t(PSMTHRD_PERIOD_US) * 1000;
        if (PSMOUT_GetManualDrive() == 0)
            cv_.wait_for(lk, std::chrono::seconds(60), [&] { return periods_ >= seen + 2; });
    }

private:
    static int64_t Clock() { return Get().clockNs_.load(); }
    bool paced_ = false;
    std::atomic<int64_t> clockNs_{1000000000};
    std::mutex m_;
    std::condition_variable cv_;
    uint64_t periods_ = 0;
};

}  // namespace kdxtt
