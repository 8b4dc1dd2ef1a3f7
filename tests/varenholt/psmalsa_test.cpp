#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <unistd.h>

#include "tests/common/test_env.h"
#include "tests/common/wav_file.h"
#include "varenholt/psmalsa/psmalsa.h"

namespace {

const int64_t kBlock = PSMALSA_BLOCK_SMPL;

// The clock the library's wall-clock pulls follow, moved by the tests.
int64_t g_nowNs = 5000000000;
int64_t TestClock() { return g_nowNs; }
void Advance(int64_t us) { g_nowNs += us * 1000; }
// Samples per channel that come due in us microseconds.
int64_t Due(int64_t us) { return us * PSMALSA_SFREQ / 1000000; }

// A user of the library: channel c carries c x 1000 plus a running sample
// number mod 1000, so order, interleaving and gaps all show in a capture.
struct Source {
    bool give = true;
    int32_t requests = 0;
    int32_t badCount = 0;
    int64_t next = 0;
    static int32_t fn(void* obj, void*, int16_t** bufs, int32_t count)
    {
        Source* s = static_cast<Source*>(obj);
        s->requests++;
        if (count != PSMALSA_BLOCK_SMPL)
            s->badCount++;
        if (!s->give)
            return 0;
        for (int32_t i = 0; i < count; i++, s->next++)
            for (int c = 0; c < PSMALSA_NUM_CH; c++)
                bufs[c][i] = (int16_t)(c * 1000 + s->next % 1000);
        return count;
    }
};

class PsmalsaTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        psmalsa_SetDevice(nullptr);
        psmalsa_SetClock(TestClock);
        h = PSMALSA_Create();
        ASSERT_NE(h, nullptr);
        ASSERT_EQ(PSMALSA_SetNotifyCallback(h, &Source::fn, &src), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(PSMALSA_Destroy(h), 0);
        psmalsa_SetCapture(nullptr);
        psmalsa_SetDevice("default");
        psmalsa_SetClock(nullptr);
    }
    PSMALSA_STAT stat()
    {
        PSMALSA_STAT s{};
        EXPECT_EQ(psmalsa_GetStat(h, &s), 0);
        return s;
    }
    // Calls ExecuteMain once a period of 16666 microseconds for n periods.
    void runPeriods(int n)
    {
        for (int i = 0; i < n; i++) {
            Advance(16666);
            PSMALSA_ExecuteMain(h);
        }
    }

    PSMALSA_HANDLE h = nullptr;
    Source src;
    testenv::TempDir dir;
};

TEST_F(PsmalsaTest, WallClockPullsFortyEightThousandSamplesASecond)
{
    ASSERT_EQ(PSMALSA_Start(h), 0);
    runPeriods(45);
    PSMALSA_ExecuteMain(h);
    PSMALSA_STAT s = stat();
    EXPECT_EQ(s.running, 1);
    EXPECT_EQ(s.device, 0);
    EXPECT_EQ(s.executes, 46);
    EXPECT_EQ(s.lost, 0);
    EXPECT_EQ(s.refused, 0);
    EXPECT_EQ(src.badCount, 0);
    EXPECT_EQ(s.pulled, src.next);
    // All that came due between the start and the last call, in whole blocks.
    EXPECT_EQ(s.pulled, Due(45 * 16666) / kBlock * kBlock);
}

TEST_F(PsmalsaTest, RefusedRequestsWaitUntilTheSlackIsSpentThenCountAsLost)
{
    src.give = false;
    ASSERT_EQ(PSMALSA_Start(h), 0);
    Advance(10000);
    PSMALSA_ExecuteMain(h);
    PSMALSA_STAT s = stat();
    EXPECT_EQ(s.pulled, 0);
    EXPECT_EQ(s.refused, 1);  // one refusal ends a call
    Advance(150000);  // far past the slack of 4096 samples
    PSMALSA_ExecuteMain(h);
    s = stat();
    EXPECT_EQ(s.lost, Due(160000));
    // Once the source gives again, only what has come due since is pulled: the
    // lost time is not made up in a burst.
    src.give = true;
    Advance(50000);
    PSMALSA_ExecuteMain(h);
    s = stat();
    EXPECT_EQ(s.pulled, Due(50000) / kBlock * kBlock);
    EXPECT_LE(s.pulled + s.lost, Due(210000));
}

TEST_F(PsmalsaTest, CaptureHoldsEveryPulledFrameInterleavedInChannelOrder)
{
    std::string path = dir.file("cap.wav");
    psmalsa_SetCapture(path.c_str());
    ASSERT_EQ(PSMALSA_Start(h), 0);
    runPeriods(10);
    ASSERT_EQ(PSMALSA_Stop(h), 0);
    PSMALSA_STAT s = stat();
    EXPECT_EQ(s.running, 0);
    ASSERT_GT(s.pulled, 0);
    testenv::WavData w;
    ASSERT_TRUE(testenv::readWav(path, &w));
    EXPECT_EQ(w.channels, 6);
    EXPECT_EQ(w.rate, 48000);
    EXPECT_EQ(w.bits, 16);
    ASSERT_EQ((int64_t)w.frames(), s.pulled);
    for (size_t f = 0; f < w.frames(); f++)
        for (int c = 0; c < 6; c++)
            ASSERT_EQ(w.ch[(size_t)c][f], (int16_t)(c * 1000 + f % 1000)) << f << " " << c;
    // A further start replaces the capture; ExecuteMain after the stop pulls nothing.
    PSMALSA_ExecuteMain(h);
    EXPECT_EQ(stat().pulled, s.pulled);
    ASSERT_EQ(PSMALSA_Start(h), 0);
    EXPECT_EQ(stat().pulled, 0);
    ASSERT_EQ(PSMALSA_Stop(h), 0);
    ASSERT_TRUE(testenv::readWav(path, &w));
    EXPECT_EQ(w.frames(), 0u);
}

TEST_F(PsmalsaTest, UnwritableCaptureIsReportedAndPlayingGoesOn)
{
    std::string path = dir.file("no/such/folder.wav");
    psmalsa_SetCapture(path.c_str());
    testing::internal::CaptureStderr();
    ASSERT_EQ(PSMALSA_Start(h), 0);
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("cannot write the capture"), std::string::npos) << err;
    runPeriods(3);
    EXPECT_GT(stat().pulled, 0);
}

TEST_F(PsmalsaTest, DestroyWhileRunningFinishesTheCapture)
{
    std::string path = dir.file("cap.wav");
    psmalsa_SetCapture(path.c_str());
    ASSERT_EQ(PSMALSA_Start(h), 0);
    runPeriods(4);
    int64_t pulled = stat().pulled;
    EXPECT_EQ(PSMALSA_Destroy(h), 0);
    h = PSMALSA_Create();
    testenv::WavData w;
    ASSERT_TRUE(testenv::readWav(path, &w));
    EXPECT_EQ((int64_t)w.frames(), pulled);
}

TEST_F(PsmalsaTest, WithoutACallbackEveryRequestIsRefused)
{
    ASSERT_EQ(PSMALSA_SetNotifyCallback(h, nullptr, nullptr), 0);
    ASSERT_EQ(PSMALSA_Start(h), 0);
    runPeriods(2);
    PSMALSA_STAT s = stat();
    EXPECT_EQ(s.pulled, 0);
    EXPECT_GE(s.refused, 1);
    EXPECT_EQ(src.requests, 0);
}

TEST_F(PsmalsaTest, StartStopCyclesLeaveCompleteCaptures)
{
    std::string path = dir.file("cap.wav");
    psmalsa_SetCapture(path.c_str());
    for (int i = 0; i < 30; i++) {
        ASSERT_EQ(PSMALSA_Start(h), 0);
        Advance(6000 + 1000 * i);
        PSMALSA_ExecuteMain(h);
        ASSERT_EQ(PSMALSA_Stop(h), 0);
        testenv::WavData w;
        ASSERT_TRUE(testenv::readWav(path, &w)) << i;
        ASSERT_EQ((int64_t)w.frames(), stat().pulled) << i;
    }
}

// ALSA's null device takes the place of a sound card: the device path runs as
// with a real one, so the interleaved writes are exercised without hardware.
TEST_F(PsmalsaTest, AlsaDevicePathPullsWhatTheDeviceTakes)
{
    psmalsa_SetDevice("null");
    std::string path = dir.file("cap.wav");
    psmalsa_SetCapture(path.c_str());
    ASSERT_EQ(PSMALSA_Start(h), 0);
    ASSERT_EQ(stat().device, 1);
    runPeriods(5);
    PSMALSA_STAT s = stat();
    EXPECT_EQ(s.device, 1);
    EXPECT_GE(s.pulled, PSMALSA_BLOCK_SMPL);
    EXPECT_EQ(s.pulled % PSMALSA_BLOCK_SMPL, 0);
    EXPECT_EQ(src.badCount, 0);
    ASSERT_EQ(PSMALSA_Stop(h), 0);
    testenv::WavData w;
    ASSERT_TRUE(testenv::readWav(path, &w));
    EXPECT_EQ((int64_t)w.frames(), s.pulled);
}

TEST(Psmalsa, NullHandlesAreRefused)
{
    PSMALSA_STAT s;
    EXPECT_EQ(PSMALSA_SetNotifyCallback(nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(PSMALSA_Start(nullptr), -1);
    EXPECT_EQ(PSMALSA_Stop(nullptr), -1);
    EXPECT_EQ(PSMALSA_ExecuteMain(nullptr), -1);
    EXPECT_EQ(PSMALSA_Destroy(nullptr), -1);
    EXPECT_EQ(psmalsa_GetStat(nullptr, &s), -1);
}

}  // namespace
