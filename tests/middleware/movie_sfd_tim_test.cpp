// Playback clock: clock modes against simulated blanks and clocks, due tests,
// time codes, cycles, stepping, stagnation and concatenation.
#include <gtest/gtest.h>

#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

// Works on handles put straight into the playing state, so the clock moves only when a test calls
// for blanks or changes a clock reading. The test units answer zero unless a test sets a result.
class SfdTim : public SfdLibTest {
protected:
    // A playing handle whose clock is the given mode.
    SFD_HANDLE Playing(int32_t mode, const Slots& setup = kFull)
    {
        // The default set-up has both video and audio units; a test that needs a movie without
        // audio passes its own slots.
        SFD_HANDLE hn = Create(setup);
        EXPECT_NE(nullptr, hn);
        SFD_SetCond(hn, SFD_COND_SYNC_MODE, mode);
        Play(hn);
        return hn;
    }

    // At 59.94 Hz and normal speed, each blank adds 100 ticks of 1/5994 s to the clock of a
    // playing handle.
    void Blanks(int n)
    {
        for (int i = 0; i < n; i++)
            SFD_VbIn();
    }
};

// The audio clock of the tests: a time the test sets.
int32_t g_audio_count, g_audio_ticks = 1;

// Ignores the handle and reads globals, which keep their values from one test to the next, so a
// test sets both before it relies on them.
void AudioClock(SFD_HANDLE, int32_t* count, int32_t* ticks)
{
    *count = g_audio_count;
    *ticks = g_audio_ticks;
}

// The tick pair keeps the exact ratio tps / tick = mhz / 1000. 59940 reduces to 5994 / 100, but
// 59941 does not divide by ten and stays 59941 / 1000.
TEST_F(SfdTim, VerticalBlankTicksFollowTheRate)
{
    struct {
        int32_t mhz, tps, tick;
    } cases[] = {{60000, 6000, 100}, {59940, 5994, 100}, {59941, 59941, 1000}};
    for (auto c : cases) {
        // SetUp has already started the library at 59.94 Hz, so it must be finished before it
        // starts again at another rate.
        SFD_Finish();
        StartLib(c.mhz);
        EXPECT_EQ(c.mhz, SFLIB_libwork.clock.vsync_mhz);
        EXPECT_EQ(c.tps, SFLIB_libwork.clock.vb_tps) << c.mhz;
        EXPECT_EQ(c.tick, SFLIB_libwork.clock.vb_tick) << c.mhz;
        SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
        Blanks(3);
        int32_t t, u;
        ASSERT_EQ(0, SFD_GetTime(hn, &t, &u));
        EXPECT_EQ(3 * c.tick, t);
        EXPECT_EQ(c.tps, u);
    }
}

// Either pause flag alone holds the clock: seven blanks run before the first check, but only the
// first two count, giving 200. At speed 3/2 a blank adds 150, so two more give 500.
TEST_F(SfdTim, ClockStopsWhilePausedAndSpeedScalesTheStep)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    Blanks(2);
    hn->pause_usr = 1;
    Blanks(5);
    hn->pause_usr = 0;
    hn->plyinf.uf_pause = 1;
    Blanks(5);
    hn->plyinf.uf_pause = 0;
    EXPECT_EQ(200, hn->tim.vbtime);
    SFTIM_SetSpeed(hn, 3, 2);
    Blanks(2);
    EXPECT_EQ(500, hn->tim.vbtime);
    int32_t fps;
    // Rate code 4 is 29.97 fps. The playing rate is scaled by the speed, 29970 * 3 / 2 = 44955,
    // while the movie's own rate stays as it is.
    hn->mvinf.frate_code = 4;
    SFD_GetPlayFps(hn, &fps);
    EXPECT_EQ(44955, fps);
    SFD_GetFps(hn, &fps);
    EXPECT_EQ(29970, fps);
    // A stopped handle's clock does not run and reports no time.
    hn->stat = SFD_STAT_STOP;
    // The clock keeps its 500 ticks after the stop, yet the reported time is -1 over 1, the answer
    // for no time.
    Blanks(3);
    EXPECT_EQ(500, hn->tim.vbtime);
    int32_t t, u;
    SFD_GetNowTime(hn, &t, &u);
    EXPECT_EQ(-1, t);
    EXPECT_EQ(1, u);
}

// A count is frames times ticks per frame, 100 at 2997 and 250 at 5994 for rate code 1. Drop codes
// skip two frame numbers each minute except every tenth: ten minutes at code 4 are 10 * 1798 + 2 =
// 17982 frames, and an hour is six times that, 107892.
TEST(SfdTimCode, TimeCodesConvertByRateAndDropFlag)
{
    struct Case {
        SfdTcode tc;
        int32_t count, ticks;
    } cases[] = {
        {{4, 0, 0, 0, 1, 0, 0, 0, 0}, 3000, 2997},
        {{4, 1, 0, 10, 0, 0, 0, 0, 0}, 100 * (10 * 1798 + 2), 2997},
        {{4, 1, 1, 0, 0, 0, 0, 0, 0}, 100 * 107892, 2997},
        {{3, 0, 1, 0, 0, 5, 0, 0, 0}, 3600 * 2500 + 500, 2500},
        {{1, 0, 0, 0, 0, 12, 0, 0, 0}, 3000, 5994},
        {{1, 1, 0, 1, 0, 0, 0, 0, 0}, 250 * 1438, 5994},
        {{7, 1, 0, 1, 0, 0, 0, 0, 0}, 100 * 3598, 5994},
        {{7, 0, 0, 0, 1, 0, 0, 0, 0}, 6000, 5994},
        {{5, 0, 0, 0, 0, 1, 1, 0, 1}, 250, 3000},
    };
    for (const Case& c : cases) {
        // Neither output is expected to be -9, so a conversion that leaves one unwritten fails the
        // test.
        int32_t count = -9, ticks = -9;
        EXPECT_EQ(0, SFTIM_Tc2Time(&c.tc, &count, &ticks));
        EXPECT_EQ(c.count, count) << "rate " << c.tc.rate_code << " drop " << c.tc.drop;
        EXPECT_EQ(c.ticks, ticks) << "rate " << c.tc.rate_code;
    }
}

// Rate codes run from 1 to 8, so 0, 9 and -1 have no converter. The outputs are still set, to 0
// over 1, which stays a valid fraction. The call takes no handle, and the error arrives at the
// library's error function.
TEST_F(SfdTim, TimeCodeWithoutConverterRecordsItsCode)
{
    for (int32_t code : {0, 9, -1}) {
        lib_errs_.clear();
        SfdTcode tc = {code, 0, 0, 0, 1, 0, 0, 0, 0};
        int32_t count = -9, ticks = -9;
        EXPECT_EQ((int32_t)0xFF000221u, SFTIM_Tc2Time(&tc, &count, &ticks));
        EXPECT_EQ(0, count);
        EXPECT_EQ(1, ticks);
        EXPECT_EQ((std::vector<uint32_t>{0xFF000221u}), lib_errs_);
    }
}

// The answer depends on decisions remembered from earlier calls, so the steps form one sequence
// and cannot be reordered or run alone. A frame within 41 ticks of the clock is undecided: 1030
// against 1000 is 30 away, while 1030 against 1100 is 70 away and clearly due.
TEST_F(SfdTim, AudioClockDueTestKeepsUndecidedAnswersNearTheClock)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_AUDIO);
    SFTIM_SetTimeFn(hn, AudioClock, SFD_SYNC_AUDIO);
    g_audio_ticks = 10000;  // tolerance 41 ticks
    struct Step {
        int32_t now, t, frate_code, due;
    } steps[] = {
        {1000, 1030, 0, 0},  // undecided, decided afresh: later than the clock
        {1035, 1030, 0, 0},  // undecided again with no clear decision between: repeated
        {1100, 1030, 0, 1},  // clearly due; the frame was the undecided one, not counted
        {1100, 1090, 0, 0},  // undecided, still no clear decision: repeated
        {1200, 1100, 0, 1},  // clearly due, counted
        {1200, 1100, 0, 1},  // the same frame is not counted twice
        {1200, 1190, 0, 1},  // undecided after one clear decision: decided afresh
        {1200, 1230, 0, 1},  // undecided: repeated although later than the clock
        {1200, 1300, 0, 0},  // clearly not due
        // 23.976 fps on 59.94 Hz needs two clear decisions.
        {2000, 1900, 1, 1},
        {2000, 2030, 1, 1},  // one clear decision only: repeated
        {2100, 2000, 1, 1},
        {2100, 2050, 1, 1},
        {2100, 2130, 1, 0},  // two clear decisions: decided afresh
    };
    for (const Step& s : steps) {
        g_audio_count = s.now;
        hn->mvinf.frate_code = s.frate_code;
        // No blank runs in this loop, so the new audio reading has to be taken into the handle
        // here before the due test compares against it.
        SFTIM_UpdateTime(hn);
        int32_t due = -1;
        SFTIM_IsExecTime(hn, s.t, 10000, &due, 0);
        EXPECT_EQ(s.due, due) << "clock " << s.now << " frame " << s.t;
    }
}

// Audio mode is chosen but no time function is set, so the test falls back on blanks counted since
// the first frame. The second frame, at 1000 / 29970 s, equals 200 / 5994 s exactly; it is refused
// at zero blanks and due after two, so reaching the time is enough.
TEST_F(SfdTim, DueTestBeforeTheFirstTimeUsesTheStartCounter)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_AUDIO);
    int32_t due = -1;
    // The first frame is due at once and starts the counter.
    SFTIM_IsExecTime(hn, 0, 29970, &due, 0);
    EXPECT_EQ(1, due);
    EXPECT_EQ(0, hn->tim.start_cnt);
    SFTIM_IsExecTime(hn, 1000, 29970, &due, 0);
    EXPECT_EQ(0, due);
    Blanks(2);
    SFTIM_IsExecTime(hn, 1000, 29970, &due, 0);
    EXPECT_EQ(1, due);
    // With no synchronisation even a frame 1 << 30 seconds ahead is due.
    SFD_SetCond(hn, SFD_COND_SYNC_MODE, SFD_SYNC_NONE);
    SFTIM_IsExecTime(hn, 1 << 30, 1, &due, 0);
    EXPECT_EQ(1, due);
}

// Counts, blank by blank, the frames of a movie that become due for hand-out.
std::vector<int> DuePerBlank(SFD_HANDLE hn, int32_t fps, int blanks)
{
    std::vector<int> per_blank;
    // Index of the next frame to hand out; its time is next * 1000 over the rate in thousandths of
    // a frame per second.
    int32_t next = 0;
    for (int n = 0; n < blanks; n++) {
        SFD_VbIn();
        int due = 0;
        // Several frames may fall due in one blank. The first one refused keeps its index and is
        // asked for again after the next blank.
        while (SFTIM_IsGetFrmTimeTunit(hn, next * 1000, fps)) {
            next++;
            due++;
        }
        per_blank.push_back(due);
    }
    return per_blank;
}

// One frame lasts 1000 / 29970 s, which is 200 / 5994 s or exactly two blanks. A rounding slip in
// the due test would show as a frame moved to an even index.
TEST_F(SfdTim, NtscMovieOnNtscDisplayMakesOneFrameDueEverySecondBlank)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    std::vector<int> due = DuePerBlank(hn, 29970, 240);
    int total = 0;
    // The first ten blanks are left out so that only the settled rhythm is judged. The 230 that
    // remain hold 115 odd indexes.
    for (int n = 10; n < 240; n++) {
        EXPECT_EQ(n % 2 == 1 ? 1 : 0, due[n]) << "blank " << n;
        total += due[n];
    }
    EXPECT_EQ(115, total);
}

// A film frame lasts 60 / 24 = 2.5 blanks, so whole-blank gaps must alternate between two and
// three. The 240 blanks examined hold about 96 frames, and the lower bound of 90 guards against a
// nearly empty list passing the gap check.
TEST_F(SfdTim, FilmMovieOnSixtyHertzFollowsTheTwoThreePattern)
{
    SFD_Finish();
    StartLib(60000);
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    std::vector<int> due = DuePerBlank(hn, 24000, 250);
    std::vector<int> due_blanks;
    for (int n = 10; n < 250; n++) {
        EXPECT_LE(due[n], 1) << "blank " << n;
        if (due[n] == 1)
            due_blanks.push_back(n);
    }
    ASSERT_GE(due_blanks.size(), 90u);
    // Starts at the third due blank, because each check compares two neighbouring gaps.
    for (size_t i = 2; i < due_blanks.size(); i++) {
        int gap = due_blanks[i] - due_blanks[i - 1];
        int prev = due_blanks[i - 1] - due_blanks[i - 2];
        EXPECT_TRUE((gap == 2 && prev == 3) || (gap == 3 && prev == 2)) << "frame " << i;
    }
}

// Without a cycle the call lets every frame through. With 2 in 5, the expected row matches n * 2
// mod 5 < 2 for blank n counted from zero: 0, 2, 4, 1, 3 gives 1, 0, 0, 1, 0, and then repeats.
TEST_F(SfdTim, CyclicOutputLetsTwoFramesThroughEveryFiveBlanks)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    EXPECT_EQ(1, SFTIM_ExecCyclicFrameOutput(hn));
    ASSERT_EQ(0, SFD_SetCyclicFrameOutput(hn, 2, 5));
    std::vector<int> out;
    for (int n = 0; n < 10; n++) {
        SFD_VbIn();
        out.push_back(SFTIM_ExecCyclicFrameOutput(hn));
    }
    EXPECT_EQ((std::vector<int>{1, 0, 0, 1, 0, 1, 0, 0, 1, 0}), out);
}

// The cycle is the frame rate over the blank rate as a small fraction: 24000 / 60000 is 2 / 5. It
// may be approximate, as 25000 / 59940 is about 0.4171 and 5 / 12 about 0.4167. A rate of zero
// gives 0 and 0.
TEST_F(SfdTim, CycleFromFrameRate)
{
    struct {
        int32_t mhz, fps, frames, vsyncs;
    } cases[] = {
        {59940, 29970, 1, 2}, {60000, 24000, 2, 5}, {59940, 25000, 5, 12}, {60000, 60000, 1, 1},
        {60000, 50000, 5, 6}, {60000, 20000, 1, 3}, {60000, 15000, 1, 4},  {60000, 120000, 2, 1},
        {60000, 240000, 4, 1}, {59940, 0, 0, 0},
    };
    int32_t current = 59940;
    for (auto c : cases) {
        // The library is restarted only when the display rate changes; the first case uses the
        // rate SetUp started with.
        if (c.mhz != current) {
            SFD_Finish();
            StartLib(c.mhz);
            current = c.mhz;
        }
        int32_t f = -1, v = -1;
        SFD_CalcCycleFromFps(c.fps, &f, &v);
        EXPECT_EQ(c.frames, f) << c.fps << " on " << c.mhz;
        EXPECT_EQ(c.vsyncs, v) << c.fps << " on " << c.mhz;
    }
}

int32_t g_ext_reading;

void ExtClock(void*, int32_t* reading, int32_t* ticks)
{
    *reading = g_ext_reading;
    *ticks = 1000;
}

// The first reading only sets the base, so it reports 0. From 0xFFF0 to 0xFFFF is 15 ticks; going
// from the highest value 0xFFFF to 0 is one more tick, giving 16, and 5 then gives 21.
TEST_F(SfdTim, ExternalClockWrapAddsOneTick)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_EXTCLOCK);
    ASSERT_EQ(0, SFD_SetExtClockFn(hn, ExtClock, 0xFFFF, nullptr));
    struct {
        int32_t reading, acc;
    } steps[] = {{0xFFF0, 0}, {0xFFFF, 15}, {0, 16}, {5, 21}};
    for (auto s : steps) {
        g_ext_reading = s.reading;
        int32_t t, u;
        SFD_GetNowTime(hn, &t, &u);
        EXPECT_EQ(s.acc, t) << s.reading;
        EXPECT_EQ(1000, u);
    }
    // Readings while paused do not count.
    hn->pause_usr = 1;
    g_ext_reading = 500;
    int32_t t, u;
    SFD_GetNowTime(hn, &t, &u);
    EXPECT_EQ(21, t);
    hn->pause_usr = 0;
    // The reading of 500 taken during the pause became the new base, so only 510 - 500 = 10 is
    // added to 21. Counting from the last reading before the pause would give 526.
    g_ext_reading = 510;
    SFD_GetNowTime(hn, &t, &u);
    EXPECT_EQ(31, t);
}

// Pause value 1 holds the clock and value 2 steps it. A frame at 29.97 fps is 200 ticks of 1/5994
// s, so the step moves the clock from 100 to 300, and the start counter ends at the same value.
TEST_F(SfdTim, StepAdvancesTheClockByOneFrame)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    hn->mvinf.frate_code = 4;
    hn->tim.start_cnt = 0;
    Blanks(1);
    SFTIM_Pause(hn, 1);
    EXPECT_EQ(100, hn->tim.vbtime);
    SFTIM_Pause(hn, 2);
    EXPECT_EQ(300, hn->tim.vbtime);
    EXPECT_EQ(300, hn->tim.start_cnt);
    int32_t c, u;
    SFTIM_GetTimeOneFrmVideo(hn, &c, &u);
    EXPECT_EQ(1000, c);
    EXPECT_EQ(29970, u);
    // An unknown frame rate gives a frame of zero length, but the ticks stay non-zero so the pair
    // can still be used as a fraction.
    hn->mvinf.frate_code = 0;
    SFTIM_GetTimeOneFrmVideo(hn, &c, &u);
    EXPECT_EQ(0, c);
    EXPECT_EQ(29970, u);
}

// The time must stand still for longer than the limit, counted from the blank that saw it change.
// After 180 blanks 179 have passed since the change, below 179.82; one more makes 180 and crosses
// it.
TEST_F(SfdTim, PlaybackTimeThatDoesNotMoveWhileAudioPlaysIsStagnation)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_AUDIO);
    std::vector<uint32_t> errs;
    SFD_SetErrFn(hn, ErrRecorder, &errs);
    SFTIM_SetTimeFn(hn, AudioClock, SFD_SYNC_AUDIO);
    SFD_SetCond(hn, SFD_COND_STAGNANT_SEC, 2);
    g_audio_ticks = 48000;
    g_audio_count = 4800;
    // The time changes at the first blank and then stays: 2 seconds at
    // 59.94 Hz are 179.82 blanks.
    Blanks(180);
    EXPECT_EQ(0, SFTIM_IsStagnant(hn));
    // Moving the clock by a single tick starts the count again, so another 180 blanks are still
    // within the limit.
    g_audio_count = 4801;
    Blanks(180);
    EXPECT_EQ(0, SFTIM_IsStagnant(hn));
    Blanks(1);
    EXPECT_EQ(1, SFTIM_IsStagnant(hn));
    EXPECT_EQ((std::vector<uint32_t>{0xFF000222u}), errs);
    // The failed handle keeps the state it was in as a negative status.
    EXPECT_EQ(-SFD_STAT_PLAYING, hn->stat);
    // Without audio there is no stagnation.
    SFD_HANDLE silent = Playing(SFD_SYNC_VSYNC, Slots{0, 2, 6});
    hn->stat = SFD_STAT_STOP;
    Blanks(400);
    // Puts the last change far into the past, so the idle span is large whatever the blanks above
    // recorded.
    silent->tim.change_moment = -1000000;
    EXPECT_EQ(0, SFTIM_IsStagnant(silent));
}

// With equal ticks the offset is simply added, 4800 + 960 = 5760; the time after a seek leaves it
// out.
TEST_F(SfdTim, ReportedTimeAddsTheStartOffset)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_AUDIO);
    SFTIM_SetTimeFn(hn, AudioClock, SFD_SYNC_AUDIO);
    g_audio_count = 4800;
    g_audio_ticks = 48000;
    SFTIM_UpdateTime(hn);
    SFTIM_SetStartTime(hn, 960, 48000);
    int32_t t, u;
    SFD_GetTime(hn, &t, &u);
    EXPECT_EQ(5760, t);
    EXPECT_EQ(48000, u);
    SFD_GetTimeAfterSeek(hn, &t, &u);
    EXPECT_EQ(4800, t);
    // Other ticks: the video start time converted.
    SFTIM_SetStartTime(hn, 0, 44100);
    // The offset's 44100 ticks do not match the clock's 48000, so the video start is used: 3 / 30
    // s is 4800 ticks at 48000.
    hn->tim.vtime[SFTIM_VTIME_START] = {1, {}, 3, 30};
    SFD_GetTime(hn, &t, &u);
    EXPECT_EQ(4800 + 4800, t);
}

// Drawing is held back to the frame's time only under display synchronisation. With a requested
// state of prepare-end the two questions part: drawing is refused even for time 0, while fetching
// is allowed even for a frame far ahead.
TEST_F(SfdTim, DrawTimeFollowsDisplaySynchronisedRelease)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    int32_t r = -1;
    SFD_IsDrawTime(hn, 1 << 30, 1, &r);
    EXPECT_EQ(1, r);
    SFD_SetCond(hn, SFD_COND_DISP_SYNC, 1);
    Blanks(1);
    SFD_IsDrawTime(hn, 1 << 30, 1, &r);
    EXPECT_EQ(0, r);
    SFD_IsDrawTime(hn, 0, 1, &r);
    EXPECT_EQ(1, r);
    hn->reqstat = SFD_STAT_PREPEND;
    SFD_IsDrawTime(hn, 0, 1, &r);
    EXPECT_EQ(0, r);
    EXPECT_EQ(1, SFTIM_IsGetFrmTimeTunit(hn, 1 << 30, 1));
}

// With nothing decoded there is nothing to wait for, so video counts as ended at once. Otherwise
// the last frame at 200 / 5994 s plus two blanks makes 400, reached exactly at the fourth blank.
TEST_F(SfdTim, VideoEndsTwoBlanksAfterTheLastFrameHandedOut)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    EXPECT_EQ(1, SFTIM_IsVideoTerm(hn));
    hn->plyinf.ndec = 1;
    EXPECT_EQ(0, SFTIM_IsVideoTerm(hn));
    hn->tim.lastout_count = 1000;
    hn->tim.lastout_ticks = 29970;
    Blanks(2);  // 200 / 5994 s: not yet 1000/29970 + 2 blank periods
    EXPECT_EQ(0, SFTIM_IsVideoTerm(hn));
    Blanks(2);
    EXPECT_EQ(1, SFTIM_IsVideoTerm(hn));
}

// A negative last time means no picture yet, and the largest integer means no estimate. A longer
// gap replaces the interval at once, 3000 to 3003, while a shorter one pulls it down by an eighth
// of the difference: 3003 - 2003 / 8 = 2753. A repeated time changes nothing.
TEST(SfdTimItime, IntervalEstimateFollowsPictureTimes)
{
    SfdItime rec = {-5, 2147483647, 0, 2147483647};
    SFTIM_UpdateItime(&rec, 0);
    EXPECT_EQ(0, rec.last);
    EXPECT_EQ(2147483647, rec.interval);
    SFTIM_UpdateItime(&rec, 3000);
    EXPECT_EQ(3000, rec.interval);
    SFTIM_UpdateItime(&rec, 3000);
    SFTIM_UpdateItime(&rec, 6003);
    EXPECT_EQ(3003, rec.interval);
    SFTIM_UpdateItime(&rec, 7003);
    EXPECT_EQ(3003 - (3003 - 1000) / 8, rec.interval);
    EXPECT_EQ(3003, rec.max);
    EXPECT_EQ(1000, rec.min);
    // The forecast is the last time plus the interval, 9756. Once the given time has passed that,
    // the longest gap is used instead, 10006; when that is reached too, no forecast is left.
    EXPECT_EQ(7003 + 2753, SFTIM_GetNextItime(&rec, 9000));
    EXPECT_EQ(7003 + 3003, SFTIM_GetNextItime(&rec, 9800));
    EXPECT_EQ(2147483647, SFTIM_GetNextItime(&rec, 10006));
}

// Durations add up to boundaries at 1000 and 2500, and the file is the number of boundaries
// passed. The time may use other ticks: 7000 / 2000 is 3.5 s, the boundary at 2.5 s is 5000 in
// those ticks, and 2000 remain.
TEST_F(SfdTim, TimePerFileCountsFromTheLatestBoundary)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    hn->tim.vtime[SFTIM_VTIME_START] = {1, {}, 0, 1000};
    SFCON_UpdateConcatTime(hn, 1000);
    SFCON_UpdateConcatTime(hn, 1500);
    struct {
        int32_t now, ticks, file, t;
    } cases[] = {{3500, 1000, 2, 1000}, {1200, 1000, 1, 200}, {500, 1000, 0, 500}, {7000, 2000, 2, 2000}};
    for (auto c : cases) {
        hn->tim.pb_count = c.now;
        hn->tim.pb_ticks = c.ticks;
        int32_t t, u, file;
        ASSERT_EQ(0, SFD_GetTimePerFile(hn, &t, &u, &file));
        EXPECT_EQ(c.file, file) << c.now;
        EXPECT_EQ(c.t, t) << c.now;
        EXPECT_EQ(c.ticks, u);
    }
    EXPECT_EQ(2500, hn->tim.concat_time);
    EXPECT_EQ(2, hn->tim.concat_cnt);
}

// A write to a full queue is refused without overwriting, so 9999 never comes out. Reading one
// entry frees room for one write, and that entry leaves last, which checks the order across the
// wrap. An empty queue reports -1 samples.
TEST_F(SfdTim, SampleQueueHoldsThirtyTwoEntries)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(1, SFCON_WriteTotSmplQue(hn, 1000 + i, 48000)) << i;
    EXPECT_EQ(0, SFCON_WriteTotSmplQue(hn, 9999, 48000));
    int32_t samples, rate;
    EXPECT_EQ(1, SFCON_ReadTotSmplQue(hn, &samples, &rate));
    EXPECT_EQ(1000, samples);
    EXPECT_EQ(48000, rate);
    EXPECT_EQ(1, SFCON_WriteTotSmplQue(hn, 2000, 44100));
    for (int i = 1; i < 32; i++) {
        ASSERT_EQ(1, SFCON_ReadTotSmplQue(hn, &samples, &rate));
        EXPECT_EQ(1000 + i, samples);
    }
    ASSERT_EQ(1, SFCON_ReadTotSmplQue(hn, &samples, &rate));
    EXPECT_EQ(2000, samples);
    EXPECT_EQ(44100, rate);
    EXPECT_EQ(0, SFCON_ReadTotSmplQue(hn, &samples, &rate));
    EXPECT_EQ(-1, samples);
}

// Condition 56 turns on the system skip alone; concatenated play turns on the general and video
// skips as well.
TEST_F(SfdTim, EndCodeSkipsFollowTheirConditions)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    EXPECT_EQ(0, SFCON_IsEndcodeSkip(hn));
    SFD_SetCond(hn, 56, 1);
    EXPECT_EQ(1, SFCON_IsSystemEndcodeSkip(hn));
    EXPECT_EQ(0, SFCON_IsVideoEndcodeSkip(hn));
    EXPECT_EQ(0, SFD_SetConcatPlay(hn));
    EXPECT_EQ(1, SFCON_IsEndcodeSkip(hn));
    EXPECT_EQ(1, hn->ucond[SFD_COND_CONCAT]);
    EXPECT_EQ(1, SFCON_IsVideoEndcodeSkip(hn));
}

// -1 stands for no limit, so it must not win the comparison as the smaller number; a single limit
// holds alone, and of 5000 and 3000 the latter applies.
TEST_F(SfdTim, LimitTimeIsTheSmallerOfConditionAndOwnLimit)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    int32_t ms;
    SFD_GetLimitTime(hn, &ms);
    EXPECT_EQ(-1, ms);
    SFD_SetLimitTime(hn, 5000);
    SFD_GetLimitTime(hn, &ms);
    EXPECT_EQ(5000, ms);
    SFD_SetCond(hn, SFD_COND_LIMIT_MS, 3000);
    SFD_GetLimitTime(hn, &ms);
    EXPECT_EQ(3000, ms);
}

TEST_F(SfdTim, MeasurementTimerFallsBackToExternalClockThenBlankCount)
{
    SFD_HANDLE hn = Playing(SFD_SYNC_VSYNC);
    EXPECT_EQ(1000000, SFTMR_GetTmrUnit(hn));
    // A timer unit of 1 makes the measurement leave the system timer. Seven blanks then read 700
    // over 5994, until an external clock is set and takes precedence. TearDown restores the unit
    // for the tests that follow.
    UTY_SetTmrUnit(1, 0);
    Blanks(7);
    EXPECT_EQ(700, SFTMR_GetTmr(hn));
    EXPECT_EQ(5994, SFTMR_GetTmrUnit(hn));
    g_ext_reading = 4242;
    SFD_SetExtClockFn(hn, ExtClock, 0xFFFF, nullptr);
    EXPECT_EQ(4242, SFTMR_GetTmr(hn));
    EXPECT_EQ(1000, SFTMR_GetTmrUnit(hn));
}

}  // namespace
