// Audio/video time tracker: pass-through, clamping, re-anchoring, moving-average
// adjustment and a never-decreasing output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "middleware/movie/sfd_tst.h"

namespace {

class SfdTstTest : public ::testing::Test {
protected:
    void SetUp() override { SFTST_Create(&tst_); }

    SfdTime64 Step(int64_t master, int64_t mu, int64_t help, int64_t hu = 1000000)
    {
        SfdTime64 m = {master, mu}, h = {help, hu}, out = {-99, -99};
        SFTST_Calc(&tst_, &m, &h, &out);
        return out;
    }

    SfdTst tst_;
};

TEST_F(SfdTstTest, WithoutHelpTimerOrSwitchedOffTheOutputIsTheMaster)
{
    SfdTime64 o = Step(4800, 48000, 123, 1);
    EXPECT_EQ(4800, o.count);
    EXPECT_EQ(48000, o.ticks);
    SFTST_SetTstFlg(&tst_, 0);
    o = Step(100, 48000, 5000000);
    EXPECT_EQ(100, o.count);
    EXPECT_EQ(48000, o.ticks);
    o = Step(9600, 44100, 6000000);
    EXPECT_EQ(9600, o.count);
    EXPECT_EQ(44100, o.ticks);
}

TEST_F(SfdTstTest, StalledMasterLetsTheOutputRunOnlyUpToTheLargestMasterTime)
{
    // The audio output took a second of data while paused.
    SFTST_Pause(&tst_, 1);
    EXPECT_EQ(0, Step(0, 48000, 0).count);
    EXPECT_EQ(0, Step(48000, 48000, 0).count);
    SFTST_Pause(&tst_, 0);
    struct {
        int64_t help, out;
        int32_t clamps;
    } steps[] = {
        {250000, 12000, 0},   // runs on the help timer
        {900000, 43200, 0},
        {1200000, 48000, 1},  // would pass the largest master time: held
        {1500000, 48000, 2},
    };
    for (auto s : steps) {
        SfdTime64 o = Step(48000, 48000, s.help);
        EXPECT_EQ(s.out, o.count) << s.help;
        EXPECT_EQ(48000, o.ticks);
        EXPECT_EQ(s.clamps, tst_.adj_limit) << s.help;
        EXPECT_EQ(0, tst_.adjmode);
    }
    // The master moves again: the tracker follows it from there.
    EXPECT_EQ(52800, Step(52800, 48000, 1600000).count);
    EXPECT_EQ(1, tst_.adjmode);
    EXPECT_EQ(57600, Step(52800, 48000, 1700000).count);
}

TEST_F(SfdTstTest, JumpOfMoreThanTheExcessErrorReanchorsAtOnce)
{
    Step(0, 48000, 0);
    EXPECT_EQ(4800, Step(4800, 48000, 100000).count);
    EXPECT_EQ(9600, Step(9600, 48000, 200000).count);
    // 0.19 s ahead of the prediction: kept in the history, not re-anchored.
    SfdTime64 o = Step(14400 + 9120, 48000, 300000);
    EXPECT_EQ(0, tst_.excesserr);
    EXPECT_LT(o.count, 14400 + 9120);
    // 0.25 s ahead: the output jumps to the master.
    o = Step(19200 + 12000 + 9120, 48000, 400000);
    EXPECT_EQ(1, tst_.excesserr);
    EXPECT_EQ(19200 + 12000 + 9120, o.count);
}

TEST_F(SfdTstTest, MovingAverageOutsideTheToleranceShiftsTheReference)
{
    SFTST_SetMovaveRange(&tst_, 1);
    struct {
        int64_t diff, shift;
        int32_t front, rear;
    } cases[] = {
        {40000, 25024, 3, 0},
        {-40000, -25024, 0, 3},
        {16683, 0, 0, 0},
        {-16683, 0, 0, 0},
        {16684, 0, 0, 0},  // J = 2, I = 1: half a tolerance, rounded toward zero
    };
    for (auto c : cases) {
        SFTST_Create(&tst_);
        SFTST_SetMovaveRange(&tst_, 1);
        Step(1000, 1000000, 0);
        int64_t predicted = 1000 + 100000;
        SfdTime64 o = Step(predicted + c.diff, 1000000, 100000);
        if (c.diff == 16684) {
            EXPECT_EQ(predicted + 8341, o.count);
            EXPECT_EQ(1, tst_.adj_front);
            continue;
        }
        EXPECT_EQ(predicted + c.shift, o.count) << c.diff;
        // Only an adjustment moves the reference, to the help time of the step.
        EXPECT_EQ(c.shift != 0 ? predicted + c.shift : 1000, tst_.ref_master) << c.diff;
        EXPECT_EQ(c.front, tst_.adj_front) << c.diff;
        EXPECT_EQ(c.rear, tst_.adj_rear) << c.diff;
        EXPECT_EQ((int32_t)c.diff, tst_.movave_1st);
        EXPECT_EQ((int32_t)(c.diff - c.shift), tst_.movave_2nd);
    }
}

TEST_F(SfdTstTest, DefaultLengthAveragesTenDifferences)
{
    Step(1000, 1000000, 0);
    // Every step runs 20000 us ahead of the prediction; with the first
    // difference 0 the average is 2000 us per step and passes the tolerance
    // at the ninth.
    int adjusted_at = -1;
    for (int i = 1; i <= 10 && adjusted_at < 0; i++) {
        int64_t h = 100000 * i;
        Step(tst_.ref_master + (h - tst_.ref_help) + 20000, 1000000, h);
        if (tst_.adj_front > 0)
            adjusted_at = i;
    }
    EXPECT_EQ(9, adjusted_at);
    EXPECT_EQ(18000, tst_.movave_1st);
}

TEST_F(SfdTstTest, OutputNeverDecreases)
{
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (int64_t)((seed >> 8) % 20000);
    };
    int64_t master = 0, help = 0;
    SfdTime64 last = {0, 48000};
    for (int i = 0; i < 400; i++) {
        help += 16683;
        int64_t r = next();
        if (r < 2000)
            master -= r * 10;  // occasional jumps back
        else if (r < 4000)
            master += r * 10;  // and forward
        else if (r % 3 != 0)
            master += 800;
        if (i == 150)
            SFTST_Pause(&tst_, 1);
        if (i == 180)
            SFTST_Pause(&tst_, 0);
        SfdTime64 o = Step(master, 48000, help);
        ASSERT_EQ(48000, o.ticks);
        ASSERT_GE(o.count, last.count) << "step " << i;
        last = o;
    }
}

TEST_F(SfdTstTest, StepAdvancesTheOutputOnlyWithoutAdjustment)
{
    Step(4800, 48000, 0);
    Step(9600, 48000, 100000);
    SFTST_GoNextFrame(&tst_, 1601, 48000);
    EXPECT_EQ(9600, tst_.out_time.count);
    SFTST_SetAdjFlg(&tst_, 0);
    SFTST_GoNextFrame(&tst_, 1601, 48000);
    EXPECT_EQ(11201, tst_.out_time.count);
    SFTST_GoNextFrame(&tst_, 1, 2);
    EXPECT_EQ(11201 + 24000, tst_.out_time.count);
}

TEST_F(SfdTstTest, SettersKeepTheirRanges)
{
    SFTST_SetMovaveRange(&tst_, 0);
    EXPECT_EQ(10, tst_.movave_len);
    SFTST_SetMovaveRange(&tst_, 500);
    EXPECT_EQ(SFTST_HIST_MAX, tst_.movave_len);
    SFTST_SetTolerance(&tst_, 5, 0);
    EXPECT_EQ(16683, tst_.tolerance.count);
    EXPECT_EQ(1000000, tst_.tolerance.ticks);
    SFTST_SetExcessErr(&tst_, 1, 10);
    EXPECT_EQ(1, tst_.excess_err.count);
    EXPECT_EQ(10, tst_.excess_err.ticks);
}

TEST_F(SfdTstTest, DebugTextGetsTheHeaderAndOneLinePerStep)
{
    std::string buf(4096, 'x');
    SFDEB_InitTst(buf.data(), (int32_t)buf.size());
    SFTST_SetAudioStat(0);
    SFTST_Create(&tst_);
    Step(4800, 48000, 100000);
    SFTST_SetAudioStat(3);
    Step(9600, 48000, 200000);
    SFTST_SetAudioStat(0);
    SFDEB_InitTst(nullptr, 0);
    std::string text(buf.c_str());
    // The last column is the audio player's status stored at the step.
    EXPECT_NE(std::string::npos, text.find(", 0\n")) << text;
    EXPECT_EQ(text.size() - 4, text.rfind(", 3\n")) << text;
    EXPECT_EQ(0u, text.find("tst, help_time_sec, help_time_msec,"));
    EXPECT_NE(std::string::npos, text.find("kdxt_stat \n\n"));
    size_t lines = 0;
    for (char ch : text)
        lines += ch == '\n';
    EXPECT_EQ(4u, lines);
    // Wrapping keeps every write inside the buffer.
    std::string small(1500, 'x');
    small.push_back('Z');
    SFDEB_InitTst(small.data(), 1500);
    SFTST_Create(&tst_);
    for (int i = 0; i < 50; i++)
        Step(4800 * i, 48000, 100000 * i);
    SFDEB_InitTst(nullptr, 0);
    EXPECT_EQ('Z', small[1500]);
}

}  // namespace
