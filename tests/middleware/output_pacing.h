// Two ways for a test to have the sound output take exactly what its passes
// made, so that a loaded machine that starves the test thread cannot open a
// gap in what comes out, and the test never waits for a length of time:
// - ManualOutput: the output thread idles and the test runs each output
//   period itself, keeping what the sound device would pull;
// - OutputPacing: the sound output stand-in's clock moves one output period
//   for each pass the test runs, and the test waits for the output thread to
//   run that period (for tests of the output thread and its device).
#pragma once
#include <atomic>
#include <cstdint>
#include <vector>

#include "middleware/kdx/lxci.h"
#include "middleware/kdx/psm.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/psm_thrd.h"
#include "tests/common/wav_file.h"
#include "varenholt/psmalsa/psmalsa.h"

namespace kdxtt {

// The output's manual mode, with the pull of each period kept as the capture.
class ManualOutput {
public:
    static ManualOutput& Get()
    {
        static ManualOutput m;
        return m;
    }
    // Before the output starts: its thread idles from its first period on.
    void Begin()
    {
        for (std::vector<int16_t>& ch : capture_)
            ch.clear();
        PSMOUT_SetManualDrive(1);
        on_ = true;
    }
    void End()
    {
        PSMOUT_SetManualDrive(0);
        on_ = false;
    }
    bool On() const { return on_; }
    // One output period, as the output thread runs it, and the pull of one
    // period's samples of every output by the sound device. A pull the
    // outputs cannot meet yet takes nothing.
    void Period()
    {
        PSMOUT_ExecServer();
        std::vector<int16_t> period[PSMOUT_NUM_SJ];
        int16_t* bufs[PSMOUT_NUM_SJ];
        for (int i = 0; i < PSMOUT_NUM_SJ; i++) {
            period[i].assign(kPeriodSmpl, 0);
            bufs[i] = period[i].data();
        }
        if (psmout_GetData(PSM_GetOut(), nullptr, bufs, kPeriodSmpl) != kPeriodSmpl)
            return;
        for (int i = 0; i < PSMOUT_NUM_SJ; i++)
            capture_[(size_t)i].insert(capture_[(size_t)i].end(), period[i].begin(), period[i].end());
    }
    // Samples of output 0 pulled so far.
    size_t Pulled() const { return capture_[0].size(); }
    testenv::WavData Capture() const
    {
        testenv::WavData w;
        w.channels = PSMOUT_NUM_SJ;
        w.rate = 48000;
        w.bits = 16;
        w.ch = capture_;
        return w;
    }

private:
    static constexpr int32_t kPeriodSmpl = 800;  // one output period at 48000 Hz
    bool on_ = false;
    std::vector<std::vector<int16_t>> capture_ = std::vector<std::vector<int16_t>>(PSMOUT_NUM_SJ);
};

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
