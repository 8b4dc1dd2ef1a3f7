// Output paced by the test: the sound output stand-in's clock moves one output
// period for each pass the test runs, and the test waits for the output thread
// to run that period. The output then never takes more than the passes have
// made, so a loaded machine that starves the test thread cannot open a gap in
// what comes out, and the test never waits for a length of time.
#pragma once
#include <atomic>
#include <cstdint>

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
    // After a pass: the file reads it asked for are finished, the clock moves
    // one output period and the output thread runs a whole period after the
    // move (not waited for while the test drives the output itself).
    void Step()
    {
        lxCiFinishPending();
        clockNs_ += int64_t(PSMTHRD_PERIOD_US) * 1000;
        if (PSMOUT_GetManualDrive() == 0)
            PSMOUT_WaitThrdPeriods(1);
    }

private:
    static int64_t Clock() { return Get().clockNs_.load(); }
    bool paced_ = false;
    std::atomic<int64_t> clockNs_{1000000000};
};

}  // namespace kdxtt
