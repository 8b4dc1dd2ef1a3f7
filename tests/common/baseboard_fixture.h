// Test fixture of the baseboard channel over the simulated baseboard: a fresh
// simulation with its state folder in a temporary folder, a time of day that
// moves on by itself so the channel's pauses and limits pass at once, and an
// open helper for each driver interface.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <sys/time.h>

#include "cabinet/baseboard/bc_lib.h"
#include "cabinet/baseboard/bc_shm.h"
#include "tests/common/test_env.h"
#include "varenholt/lbb/lbb_sim.h"

namespace testenv {

// A time of day that every reading moves on by one step.
class SteppingClock {
public:
    static void install(int64_t stepUs)
    {
        step().store(stepUs);
        bcSetClock(&read);
    }
    static void remove() { bcSetClock(nullptr); }
    static int64_t nowUs() { return now().load(); }
    static void read(struct timeval* tv)
    {
        int64_t t = now().fetch_add(step().load());
        tv->tv_sec = (time_t)(t / 1000000);
        tv->tv_usec = (suseconds_t)(t % 1000000);
    }

private:
    static std::atomic<int64_t>& now()
    {
        static std::atomic<int64_t> value{1000000000LL * 1000};
        return value;
    }
    static std::atomic<int64_t>& step()
    {
        static std::atomic<int64_t> value{1000};
        return value;
    }
};

enum BcInterface { BC_OLD, BC_015, BC_100 };

inline const char* bcInterfaceName(BcInterface i)
{
    return i == BC_OLD ? "old" : i == BC_015 ? "v015" : "v100";
}

class BaseboardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        setenv("VARENHOLT_STATE_DIR", state.path().c_str(), 1);
        lbbSimReset();
        bcSetLogMask(0);
        SteppingClock::install(1000);
    }
    void TearDown() override
    {
        bcLibExit();
        SteppingClock::remove();
        bcSetLogMask(0);
        bcShmSetNodeMemory(nullptr, nullptr);
        lbbSimReset();
        unsetenv("VARENHOLT_STATE_DIR");
    }
    // Opens the channel over a driver of the given interface.
    void openChannel(BcInterface i)
    {
        if (i == BC_OLD)
            lbbSimSetVersion(0, 0x14, 0, 0);
        else if (i == BC_015)
            lbbSimSetVersion(0, 0x15, 0, 0);
        else
            lbbSimSetVersion(1, 0, 0, 0);
        ASSERT_EQ(bcLibInit(), 1);
    }
    TempDir state;
};

}  // namespace testenv
