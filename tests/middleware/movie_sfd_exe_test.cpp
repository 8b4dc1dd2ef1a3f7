// Player execution: the state walk, start condition and end trigger, clock
// choice, stop with the in-place rebuild, frames, underflow pause and
// stagnation, server status; pause, step, standby and the decoding pause.
// The vertical blank is driven by hand.
#include <gtest/gtest.h>

#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_pl2.h"
#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

// The pause kinds the audio output received, in order.
std::vector<int32_t> g_kinds;
std::vector<int32_t> PauseKinds()
{
    return g_kinds;
}

// The pause kind comes as an address in a, so its value is copied at the time of the call. Passing
// the call on to the stock stub keeps that stub's behaviour for this slot.
int32_t AoutPause(SFD_HANDLE hn, intptr_t a, intptr_t b, intptr_t c)
{
    g_kinds.push_back(*(const int32_t*)a);
    return TestOp<SFD_TRSLOT_AOUT, SFD_TROP_PAUSE>(hn, a, b, c);
}

// Tallies the matching entries of g_calls since the list was last cleared, so a test clears it
// just before the step it wants to measure.
int CountOf(int unit, int op)
{
    int n = 0;
    for (const Call& c : g_calls)
        n += c.unit == unit && c.op == op;
    return n;
}

// A frame-holding video output: GetRead hands out g_frame, AddRead records.
SfdFrmInf g_frame;
// Null stands for "no frame due"; a test points it at g_frame to make one due.
SfdFrmInf* g_due = nullptr;
int g_getread = 0;
std::vector<intptr_t> g_addread;

// The frame pointer is written on each call, null included, but the id only when a frame is due. A
// caller that sees id -1 therefore got it from the player and not from this stub.
int32_t VoutGetRead(SFD_HANDLE, intptr_t a, intptr_t b, intptr_t)
{
    g_getread++;
    *(SfdFrmInf**)a = g_due;
    if (b != 0 && g_due != nullptr)
        *(int32_t*)b = 77;
    return 0;
}

// A release by pointer passes the frame in a; a release by id leaves a zero and passes the address
// of the id in b. The list thus holds frame addresses or plain ids, depending on the interface
// used.
int32_t VoutAddRead(SFD_HANDLE, intptr_t a, intptr_t b, intptr_t)
{
    g_addread.push_back(a != 0 ? a : *(const int32_t*)b);
    return 0;
}

// Fixture that swaps in its own video and audio outputs. They are copies of the kUnits entries, so
// the shared table stays untouched, and they are members because the slot lists keep their
// addresses for as long as the handles use them.
class SfdExe : public SfdLibTest {
protected:
    void SetUp() override
    {
        SfdLibTest::SetUp();
        vout_ = kUnits[SFD_TRSLOT_VOUT];
        vout_.op[SFD_TROP_GETREAD] = VoutGetRead;
        vout_.op[SFD_TROP_ADDREAD] = VoutAddRead;
        aout_ = kUnits[SFD_TRSLOT_AOUT];
        aout_.op[SFD_TROP_PAUSE] = AoutPause;
        full_.slot[SFD_TRSLOT_AOUT] = &aout_;
        // These lists and counters are globals and would otherwise carry over from the test
        // before.
        g_kinds.clear();
        g_due = nullptr;
        g_getread = 0;
        g_addread.clear();
    }

    // A handle with video, audio and a demultiplexer whose elementary
    // buffers have carried data, so that both streams stay on.
    SFD_HANDLE Full()
    {
        SFD_HANDLE hn = Create(full_);
        EXPECT_NE(nullptr, hn);
        // As much is read as was written, so the ring ends up empty, yet the stream counts as
        // having moved bytes.
        Feed(hn, SFD_BUF_VIDEO, 100, 100);
        Feed(hn, SFD_BUF_AUDIO, 100, 100);
        return hn;
    }

    // Has to return void, because a failing ASSERT leaves the function with a bare return. Full()
    // returns a handle and so uses EXPECT.
    static void Feed(SFD_HANDLE hn, int32_t b, int32_t in, int32_t out)
    {
        ASSERT_EQ(0, SFBUF_RingAddWrite(hn, b, in));
        ASSERT_EQ(0, SFBUF_RingAddRead(hn, b, out));
    }

    // One vertical blank and one server pass, as the servers would run them.
    static void Tick(int n = 1)
    {
        // The blank comes before the pass, so each pass works with the time that its own blank has
        // set.
        for (int i = 0; i < n; i++) {
            SFD_VbIn();
            SFD_ExecServer();
        }
    }

    // Raises the flags by hand in place of the outputs. Both are set even on handles that have
    // only one of the two outputs.
    static void Prepared(SFD_HANDLE hn)
    {
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_VOUT, 1);
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_AOUT, 1);
    }

    // Starts and runs passes until the handle plays.
    void StartPlaying(SFD_HANDLE hn)
    {
        // The start only records a request. The first of the two passes enters the preparing state
        // and the second, finding both outputs ready, goes on to playing.
        ASSERT_EQ(0, SFD_Start(hn));
        Prepared(hn);
        Tick(2);
        ASSERT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
        Tick();  // the clock gives its first time
    }

    SfdTrIf vout_;
    SfdTrIf aout_;
    Slots full_{0, 1, 2, 3, 6, 8};
};

TEST_F(SfdExe, StatesWalkFromStoppedThroughPreparingToPlayingAndEnded)
{
    SFD_HANDLE hn = Full();
    EXPECT_EQ(SFD_STAT_STOP, SFD_GetHnStat(hn));
    // Passes alone must not move the handle: the state follows reqstat, which still asks for
    // nothing.
    Tick(3);
    EXPECT_EQ(SFD_STAT_STOP, SFD_GetHnStat(hn)) << "no request, no move";
    EXPECT_TRUE(CallsOf(SFD_TROP_EXECSERVER).empty()) << "stopped handles serve no unit";

    ASSERT_EQ(0, SFD_Start(hn));
    EXPECT_EQ(SFD_STAT_PLAYING, hn->reqstat);
    Tick();
    EXPECT_EQ(SFD_STAT_PREP, SFD_GetHnStat(hn));
    Tick(3);
    EXPECT_EQ(SFD_STAT_PREP, SFD_GetHnStat(hn)) << "outputs not prepared yet";
    std::vector<int> served = CallsOf(SFD_TROP_EXECSERVER);
    ASSERT_GE(served.size(), 7u);
    // One pass serves the units in rising slot order. Slots 4 and 5 are empty in this set and are
    // skipped. Only the first seven calls are compared, since several passes have run by now.
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), std::vector<int>(served.begin(), served.begin() + 7));
    SFTRN_SetPrepFlg(hn, SFD_TRSLOT_VOUT, 1);
    Tick();
    EXPECT_EQ(SFD_STAT_PREP, SFD_GetHnStat(hn)) << "audio not prepared yet";
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_AOUT, 1);  // a terminated output counts as ready
    g_calls.clear();
    Tick();
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    EXPECT_EQ(1, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_START));
    EXPECT_EQ(1, hn->cond[SFD_COND_VPLAY]);
    EXPECT_EQ(1, hn->cond[SFD_COND_APLAY]);

    // etrg 0 (the timer runs and the tracker is on): both outputs and the
    // demultiplexer must have ended.
    EXPECT_EQ(0, hn->cond[SFD_COND_ETRG]);
    // From here the ends are raised one at a time, audio, video, then demultiplexer, with passes
    // after each, so that a trigger firing too early would show up at the step that caused it.
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_AOUT, 1);
    Tick(2);
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_VOUT, 1);
    Tick(2);
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn)) << "the demultiplexer has not ended";
    EXPECT_EQ(0, SFD_IsDemuxEnd(hn));
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_DEMUX, 1);
    EXPECT_EQ(1, SFD_IsDemuxEnd(hn));
    g_calls.clear();
    Tick();
    EXPECT_EQ(SFD_STAT_PLAYEND, SFD_GetHnStat(hn));
    // The request follows the state to the end, so later passes find nothing left to do for this
    // handle.
    EXPECT_EQ(SFD_STAT_PLAYEND, hn->reqstat);
    EXPECT_EQ(1, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_STOP));
    EXPECT_EQ(1, SFD_IsDemuxEnd(hn));
    g_calls.clear();
    Tick(2);
    EXPECT_TRUE(g_calls.empty()) << "an ended handle is not served";
}

TEST_F(SfdExe, HeadAnalysisAndStandbyStopInThePreparedState)
{
    // Both ways of asking for preparation only, the standby call and the head analysis condition,
    // must lead to the same request and the same resting state.
    for (int standby : {0, 1}) {
        SCOPED_TRACE(standby);
        SFD_HANDLE hn = Full();
        if (standby) {
            ASSERT_EQ(0, SFD_Standby(hn));
        } else {
            SFD_SetCond(hn, SFD_COND_HEAD_ANALY, 1);
            ASSERT_EQ(0, SFD_Start(hn));
        }
        EXPECT_EQ(SFD_STAT_PREPEND, hn->reqstat);
        Prepared(hn);
        g_calls.clear();
        // Two passes are enough to start playing elsewhere, so five show that the handle really
        // rests here although both outputs are ready.
        Tick(5);
        EXPECT_EQ(SFD_STAT_PREPEND, SFD_GetHnStat(hn));
        EXPECT_EQ(0, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_START));
        // The condition has to be cleared before the second start, because a start made while it
        // is set asks for the prepared state again.
        SFD_SetCond(hn, SFD_COND_HEAD_ANALY, 0);
        ASSERT_EQ(0, SFD_Start(hn));
        // One pass is enough now, as the preparation is already complete.
        Tick();
        EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
        EXPECT_EQ(1, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_START));
        SFD_Destroy(hn);
    }
}

TEST_F(SfdExe, DisplaySynchronisedReleaseWaitsForTheFirstDisplaySync)
{
    SFD_HANDLE hn = Full();
    SFD_SetCond(hn, SFD_COND_DISP_SYNC, 1);
    SFD_SetCond(hn, SFD_COND_DRAW_OFFSET, 1000000);  // the start counter never reaches it here
    ASSERT_EQ(0, SFD_Start(hn));
    Prepared(hn);
    Tick(4);
    // Playing has been requested and the outputs are ready, but the handle is held one step short
    // until a display sync is reported.
    EXPECT_EQ(SFD_STAT_PREPEND, SFD_GetHnStat(hn));
    SFD_OutDispSync(hn, 0, 1);
    Tick();
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
}

TEST_F(SfdExe, UnpreparedStreamsThatMovedNoByteAreSwitchedOff)
{
    SFD_HANDLE hn = Create(kFull);
    // Only the video ring receives bytes. The audio output is flagged as prepared below and is
    // still switched off, so the byte count decides and not the flag.
    Feed(hn, SFD_BUF_VIDEO, 10, 0);
    ASSERT_EQ(0, SFD_Start(hn));
    SFTRN_SetPrepFlg(hn, SFD_TRSLOT_VOUT, 1);
    SFTRN_SetPrepFlg(hn, SFD_TRSLOT_AOUT, 1);
    Tick(2);
    EXPECT_EQ(1, hn->cond[SFD_COND_VPLAY]);
    EXPECT_EQ(0, hn->cond[SFD_COND_APLAY]);
    EXPECT_EQ(1, hn->ucond[SFD_COND_APLAY]) << "only the working value changes";
    // End trigger values as these tests use them: 0 waits for both outputs, 1 is audio only, 2 is
    // video only and 3 takes whichever output ends first.
    EXPECT_EQ(2, hn->cond[SFD_COND_ETRG]) << "video only";
}

TEST_F(SfdExe, ClockIsFixedToTheStreamsThatPlay)
{
    // Each row gives the filled slots and the requested clock, then the clock and end trigger that
    // must result. In the first row audio sync is requested without any audio unit, so the choice
    // falls back to the vertical blank with trigger 2.
    struct Case {
        std::vector<int> slots;
        int32_t sync;
        bool ext;
        int32_t want_sync;
        int32_t want_etrg;
    } cases[] = {
        {{0, 2, 6}, SFD_SYNC_AUDIO, false, SFD_SYNC_VSYNC, 2},
        {{0, 3, 7}, SFD_SYNC_VSYNC, false, SFD_SYNC_AUDIO, 1},
        {{0, 2, 6}, SFD_SYNC_VSYNC, true, SFD_SYNC_EXTCLOCK, 2},
        {{0, 1, 2, 3, 6, 7, 8}, SFD_SYNC_AUDIO, false, SFD_SYNC_AUDIO, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.want_sync);
        Slots s{};
        for (int slot : c.slots)
            s.slot[slot] = &kUnits[slot];
        SFD_HANDLE hn = Create(s);
        ASSERT_NE(nullptr, hn);
        // Both rings get data in every row, even for a stream without units, so the outcome
        // depends on which units exist and not on missing bytes.
        Feed(hn, SFD_BUF_VIDEO, 10, 0);
        Feed(hn, SFD_BUF_AUDIO, 10, 0);
        SFD_SetCond(hn, SFD_COND_SYNC_MODE, c.sync);
        // An external clock function overrides the requested mode: the third row asks for VSYNC
        // and must end up with EXTCLOCK.
        if (c.ext)
            SFD_SetExtClockFn(hn, [](void*, int32_t* r, int32_t* t) { *r = 0, *t = 1000; }, 0, nullptr);
        ASSERT_EQ(0, SFD_Start(hn));
        Prepared(hn);
        Tick(2);
        EXPECT_EQ(c.want_sync, hn->cond[SFD_COND_SYNC_MODE]);
        EXPECT_EQ(c.want_etrg, hn->cond[SFD_COND_ETRG]);
        SFD_Destroy(hn);
    }
}

TEST_F(SfdExe, EitherTriggerEndsOnTheFirstOutput)
{
    SFD_HANDLE hn = Full();
    SFD_SetCond(hn, SFD_COND_ETRG, 3);
    StartPlaying(hn);
    // A trigger set by the caller survives the start, although both streams play and the default
    // would stay 0.
    EXPECT_EQ(3, hn->cond[SFD_COND_ETRG]);
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_DEMUX, 1);
    // The audio output has not ended. Under trigger 0 the handle would go on playing here.
    SFTRN_SetTermFlg(hn, SFD_TRSLOT_VOUT, 1);
    Tick();
    EXPECT_EQ(SFD_STAT_PLAYEND, SFD_GetHnStat(hn));
}

TEST_F(SfdExe, EndTimeAndRequestStopEndPlayback)
{
    SFD_HANDLE hn = Full();
    SFD_SetCond(hn, SFD_COND_END_TIME, 1);  // one second
    SFD_SetCond(hn, SFD_COND_END_TUNIT, 1);
    StartPlaying(hn);
    // At about 1/60 s per blank, 58 blanks come to some 0.97 s and stay below the limit; the four
    // that follow make 62, about 1.03 s, and pass it.
    Tick(58);
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    Tick(4);
    EXPECT_EQ(SFD_STAT_PLAYEND, SFD_GetHnStat(hn));

    SFD_HANDLE h2 = Full();
    EXPECT_EQ(0, SFD_RequestStop(h2)) << "a stopped handle ignores it";
    EXPECT_EQ(0, h2->stop_req);
    StartPlaying(h2);
    g_calls.clear();
    // One unit is made to fail. Its code reaches the caller, yet units 1, 2 and 3 are all still
    // asked, and the next pass ends playback regardless.
    g_result[SFD_TRSLOT_ADEC][SFD_TROP_REQUESTSTOP] = 0x55;
    EXPECT_EQ(0x55, SFD_RequestStop(h2));
    EXPECT_EQ((std::vector<int>{1, 2, 3}), CallsOf(SFD_TROP_REQUESTSTOP));
    Tick();
    EXPECT_EQ(SFD_STAT_PLAYEND, SFD_GetHnStat(h2));
}

TEST_F(SfdExe, GetFrmTwiceWithoutReleaseGivesTheSameFrameCountedOnce)
{
    Slots s{0, 1, 2, 3, 7, 8};
    s.slot[SFD_TRSLOT_VOUT] = &vout_;
    SFD_HANDLE hn = Create(s);
    ASSERT_NE(nullptr, hn);
    // Starts out non-null, so the null checked below must have been written by the call.
    SfdFrmInf* f = &g_frame;
    EXPECT_EQ(0, SFD_GetFrm(hn, &f));
    EXPECT_EQ(nullptr, f) << "no frame due";
    g_due = &g_frame;
    EXPECT_EQ(0, SFD_GetFrm(hn, &f));
    EXPECT_EQ(&g_frame, f);
    EXPECT_EQ(0, SFD_GetFrm(hn, &f));
    EXPECT_EQ(&g_frame, f);
    // The second get returned the frame still held, so it is not counted again. Only after a
    // release does the next get count, which gives 2 further down.
    EXPECT_EQ(1, hn->plyinf.nout);
    EXPECT_EQ(0, hn->plyinf.nrel);
    // Cleared first, so that the 1 seen afterwards can only come from the release.
    hn->exec_req = 0;
    EXPECT_EQ(0, SFD_RelFrm(hn, f));
    EXPECT_EQ(1, hn->plyinf.nrel);
    EXPECT_EQ(1, hn->exec_req) << "a release wakes the server";
    ASSERT_EQ(1u, g_addread.size());
    EXPECT_EQ((intptr_t)&g_frame, g_addread[0]);
    EXPECT_EQ(0, SFD_RelFrm(hn, f));
    EXPECT_EQ(1, hn->plyinf.nrel) << "releases never pass the frames handed out";
    EXPECT_EQ(0, SFD_GetFrm(hn, &f));
    EXPECT_EQ(2, hn->plyinf.nout);

    // The id interface on the same handle is refused and does nothing.
    int calls = g_getread;
    // Neither 0 nor -1, so the -1 below proves that the refused call wrote the id.
    int32_t id = 5;
    // The refusal still returns 0, which is also the answer for "no frame". The caller learns of
    // it from the error info and from the state value, which turns negative.
    EXPECT_EQ(0, SFD_GetIdFrm(hn, &id, &f));
    EXPECT_EQ(-1, id);
    EXPECT_EQ(nullptr, f);
    EXPECT_EQ(calls, g_getread);
    SfdErrInf err;
    SFD_GetErrInf(hn, &err);
    EXPECT_EQ((int32_t)0xFF000207u, err.code);
    EXPECT_LT(hn->stat, 0);
}

TEST_F(SfdExe, FrameIdInterfaceCountsAndRefusesThePointerInterface)
{
    Slots s{0, 1, 2, 3, 7, 8};
    s.slot[SFD_TRSLOT_VOUT] = &vout_;
    SFD_HANDLE hn = Create(s);
    int32_t id = 0;
    SfdFrmInf* f = nullptr;
    EXPECT_EQ(0, SFD_GetIdFrm(hn, &id, &f));
    EXPECT_EQ(-1, id);
    g_due = &g_frame;
    // The return value is 1 when a frame was delivered and 0 when none was, unlike SFD_GetFrm,
    // which returns 0 in both cases.
    EXPECT_EQ(1, SFD_GetIdFrm(hn, &id, &f));
    EXPECT_EQ(77, id);
    EXPECT_EQ(1, SFD_GetIdFrm(hn, &id, &f));
    // Here each get counts, even when the same id comes back; the single-frame rule of the pointer
    // interface does not apply.
    EXPECT_EQ(2, hn->plyinf.nout);
    EXPECT_EQ(0, SFD_RelIdFrm(hn, 77));
    EXPECT_EQ(1, hn->plyinf.nrel);
    EXPECT_EQ((std::vector<intptr_t>{77}), g_addread);
    // The refused release does return its code, and neither the counter nor the video output sees
    // it.
    EXPECT_EQ((int32_t)0xFF000207u, SFD_RelFrm(hn, f));
    EXPECT_EQ(1, hn->plyinf.nrel);
    EXPECT_EQ(1u, g_addread.size());
}

TEST_F(SfdExe, StopOfAStoppedHandleDoesNotRebuild)
{
    SFD_HANDLE hn = Full();
    SFD_SetCond(hn, 38, 9);
    g_calls.clear();
    EXPECT_EQ(0, SFD_Stop(hn));
    EXPECT_TRUE(CallsOf(SFD_TROP_DESTROY).empty());
    EXPECT_TRUE(CallsOf(SFD_TROP_CREATE).empty());
    EXPECT_EQ(SFD_STAT_STOP, SFD_GetHnStat(hn));
}

void HdrFn(void*, const char*, int32_t) {}
void TimeFn(void*, int32_t* c, int32_t* t)
{
    *c = 0, *t = 1;
}

TEST_F(SfdExe, StopRebuildsKeepingCallerSettingsAndDroppingUnitValues)
{
    SFD_HANDLE hn = Full();
    std::vector<uint32_t> errs;
    int obj = 0;
    // Set through the public call, so the value lands in both cond and ucond and can be restored
    // from ucond after the rebuild.
    SFD_SetCond(hn, 23, 7);
    SFD_SetSfdHeaderFn(hn, HdrFn, &obj);
    SFD_SetErrFn(hn, ErrRecorder, &errs);
    SFD_SetUsrTimeFn(hn, TimeFn, &obj);
    SFD_SetSpeedRational(hn, 2, 1);
    SFD_SetLimitTime(hn, 5000);
    StartPlaying(hn);
    // This call changes only the working value in cond. The rebuild starts again from ucond, so
    // the 5 is lost and 1 comes back.
    SFSET_SetCond(hn, 38, 5);  // as a unit would
    SFD_PauseDecoding(hn, 1);
    hn->plyinf.ndec = 12;
    // Remembered to show that the rebuild reuses the same memory, which keeps the caller's handle
    // pointer valid after a stop.
    void* work = hn->cp.work;
    g_calls.clear();

    EXPECT_EQ(0, SFD_Stop(hn));
    EXPECT_EQ(1, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_STOP));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), CallsOf(SFD_TROP_DESTROY));
    EXPECT_EQ((std::vector<int>{0, 1, 2, 3, 6, 7, 8}), CallsOf(SFD_TROP_CREATE));
    EXPECT_EQ(work, hn->cp.work);
    EXPECT_EQ(hn, SFLIB_libwork.hn[0]) << "same control work, same slot";
    EXPECT_EQ(SFD_STAT_STOP, SFD_GetHnStat(hn));
    EXPECT_EQ(SFD_STAT_STOP, hn->reqstat);
    EXPECT_EQ(0, SFPLY_GetResetFlg());
    EXPECT_EQ(7, hn->cond[23]);
    EXPECT_EQ(7, hn->ucond[23]);
    EXPECT_EQ(1, hn->cond[38]) << "the unit's value is dropped";
    EXPECT_EQ(0, hn->plyinf.ndec);
    EXPECT_EQ((SfdSfdHdrFn)HdrFn, hn->cb.sfdhdr_fn);
    EXPECT_EQ(&obj, hn->cb.sfdhdr_obj);
    EXPECT_EQ((SfdErrFn)ErrRecorder, hn->errinf.func);
    EXPECT_EQ((SfdUsrTimeFn)TimeFn, hn->tim.usrtime_fn);
    EXPECT_EQ(2, hn->tim.speed_num);
    EXPECT_EQ(1, hn->tim.speed_den);
    EXPECT_EQ(5000, hn->tim.limit_ms);
    EXPECT_EQ(1, SFD_GetPauseDecodingStat(hn));
    EXPECT_EQ(-1, hn->mvinf.nstm_audio);

    // A library-wide change after the stop applies until the next stop,
    // which restores the handle's own value.
    SFD_SetCond(nullptr, 23, 11);
    EXPECT_EQ(11, hn->cond[23]);
    // The decoding pause outlived the stop, and no unit of a handle under it is served, so it is
    // lifted before playing again.
    SFD_PauseDecoding(hn, 0);
    StartPlaying(hn);
    EXPECT_EQ(0, SFD_Stop(hn));
    // The library-wide 11 reached only cond; ucond still held 7, and the rebuild brought that
    // back.
    EXPECT_EQ(7, hn->cond[23]);
}

TEST_F(SfdExe, FailingAudioStopKeepsTheHandlePlaying)
{
    SFD_HANDLE hn = Full();
    StartPlaying(hn);
    // The audio output is stopped before anything is torn down, so a failure there can abandon the
    // stop with every unit still in place.
    g_result[SFD_TRSLOT_AOUT][SFD_TROP_STOP] = 0x66;
    g_calls.clear();
    EXPECT_EQ(0x66, SFD_Stop(hn));
    EXPECT_TRUE(CallsOf(SFD_TROP_DESTROY).empty());
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    g_result[SFD_TRSLOT_AOUT][SFD_TROP_STOP] = 0;
}

TEST_F(SfdExe, DestroyStopsFirstAndFreesTheSlot)
{
    SFD_HANDLE hn = Full();
    StartPlaying(hn);
    g_calls.clear();
    EXPECT_EQ(0, SFD_Destroy(hn));
    ASSERT_FALSE(g_calls.empty());
    EXPECT_EQ(SFD_TRSLOT_AOUT, g_calls[0].unit);
    EXPECT_EQ(SFD_TROP_STOP, g_calls[0].op);
    // Seven units are destroyed twice: once in the rebuild made by the stop, once in the final
    // teardown, 14 in all.
    EXPECT_EQ(14u, CallsOf(SFD_TROP_DESTROY).size()) << "the rebuild's and the final destroy";
    EXPECT_EQ(nullptr, SFLIB_libwork.hn[0]);
}

TEST_F(SfdExe, RebuildFailureLeavesADeadHandleAndGivesBackTheSlot)
{
    SFD_HANDLE hn = Full();
    StartPlaying(hn);
    // Makes the create half of the rebuild fail after the old units are gone, so there is no
    // working handle to go back to. The caller gets the player's own code, not the unit's 0x77.
    g_result[SFD_TRSLOT_VOUT][SFD_TROP_CREATE] = 0x77;
    EXPECT_EQ((int32_t)0xFF000202u, SFD_Stop(hn));
    EXPECT_EQ(0, SFD_GetHnStat(hn));
    // The code also goes to the library-wide error handler, which is where lib_errs_ is filled.
    EXPECT_EQ(0xFF000202u, lib_errs_.front());
    EXPECT_EQ(nullptr, SFLIB_libwork.hn[0]);
    g_result[SFD_TRSLOT_VOUT][SFD_TROP_CREATE] = 0;
    EXPECT_NE(nullptr, Create(kFull)) << "the slot is free again";
}

int32_t g_atime = 0;
// Gives the time as a count over a rate: a g_atime of 48000 means one second. Tests move the clock
// by changing g_atime.
void AudioClock(SFD_HANDLE, int32_t* c, int32_t* t)
{
    *c = g_atime;
    *t = 48000;
}

TEST_F(SfdExe, AClockThatStopsWhileAudioPlaysEndsWithStagnation)
{
    SFD_HANDLE hn = Full();
    SFD_SetCond(hn, SFD_COND_SYNC_MODE, SFD_SYNC_AUDIO);
    SFD_SetCond(hn, SFD_COND_STAGNANT_SEC, 1);
    SFTIM_SetTimeFn(hn, AudioClock, SFD_SYNC_AUDIO);
    g_atime = 0;
    StartPlaying(hn);
    // 200 blanks last about 3.3 s, well past the one-second limit, so a clock that keeps moving
    // must not be taken for a stagnant one.
    for (int i = 0; i < 200; i++) {
        g_atime += 800;  // the audio moves: 1/60 s per blank
        Tick();
    }
    EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
    // The audio stops: after more than one second of blanks the pass ends it.
    int ticks = 0;
    // The bound of 400 keeps the test from hanging if the stagnation is never noticed.
    while (SFD_GetHnStat(hn) == SFD_STAT_PLAYING && ticks < 400) {
        Tick();
        ticks++;
    }
    // The limit of one second is about 60 blanks, so an earlier end would be wrong. The upper
    // bound leaves room for the check to run later than the exact moment.
    EXPECT_GT(ticks, 60);
    EXPECT_LE(ticks, 130);
    SfdErrInf err;
    SFD_GetErrInf(hn, &err);
    EXPECT_EQ((int32_t)0xFF000222u, err.code);
    // An error keeps the state it happened in, with the sign reversed, so the handle no longer
    // reads as playing.
    EXPECT_EQ(-SFD_STAT_PLAYING, hn->stat);
    EXPECT_EQ(SFD_STAT_PLAYEND, hn->reqstat);
    EXPECT_EQ(1, CountOf(SFD_TRSLOT_AOUT, SFD_TROP_STOP));
    EXPECT_EQ(2, SFD_GetSvrStat());
}

// An audio-only handle whose audio clock runs past the latest decoded frame
// while its input ring is empty.
class SfdUnderflow : public SfdExe {
protected:
    // Brings the handle to playing with the audio clock level with the last decoded frame, both at
    // 1 s, so nothing underflows during the start. Then the clock jumps to 2 s (96000 / 48000)
    // while the ring is empty, and a single pass has to decide whether to pause.
    SFD_HANDLE Starved(int32_t cond67)
    {
        Slots s{0, 3};
        s.slot[SFD_TRSLOT_AOUT] = &aout_;
        SFD_HANDLE hn = Create(s, {0, 0, 4096});
        EXPECT_NE(nullptr, hn);
        Feed(hn, SFD_BUF_AUDIO, 100, 100);
        SFD_SetCond(hn, SFD_COND_UF_PAUSE, cond67);
        SFTIM_SetTimeFn(hn, AudioClock, SFD_SYNC_AUDIO);
        g_atime = 48000;
        hn->tim.lastdec_count = 1000;  // the latest decoded frame at 1 s
        hn->tim.lastdec_ticks = 1000;
        EXPECT_EQ(0, SFD_Start(hn));
        SFTRN_SetPrepFlg(hn, SFD_TRSLOT_AOUT, 1);
        Tick(2);
        EXPECT_EQ(SFD_STAT_PLAYING, SFD_GetHnStat(hn));
        // Cleared after the start, so the tests see only what the starved pass sent to the audio
        // output.
        g_calls.clear();
        g_kinds.clear();
        g_atime = 48000 * 2;  // the clock at 2 s
        Tick();
        return hn;
    }
};

TEST_F(SfdUnderflow, ConditionSixtySevenDecidesWhetherAnEmptyInputPauses)
{
    // The condition's value doubles as the expected flag, underflow count and pause count: 0 for
    // no pause, 1 for exactly one.
    for (int32_t allowed : {0, 1}) {
        SCOPED_TRACE(allowed);
        SFD_HANDLE hn = Starved(allowed);
        EXPECT_EQ(allowed, hn->plyinf.uf_pause);
        EXPECT_EQ(allowed, hn->plyinf.uf_count);
        EXPECT_EQ(allowed, hn->pause_cnt);
        EXPECT_EQ(allowed ? std::vector<int32_t>{SFPL2_PAUSE} : std::vector<int32_t>{}, PauseKinds());
        SFD_Destroy(hn);
    }
}

TEST_F(SfdUnderflow, RefillResumesAndAUserPauseMeanwhileHoldsAfterIt)
{
    SFD_HANDLE hn = Starved(1);
    ASSERT_EQ(1, hn->plyinf.uf_pause);
    int32_t vb = hn->tim.vbtime;
    Tick(3);
    EXPECT_EQ(vb, hn->tim.vbtime) << "the clock stands while paused";

    g_kinds.clear();
    EXPECT_EQ(0, SFD_Pause(hn, 1));
    // The count holds one entry for the underflow and one for the user. The output hears of a
    // pause only when the count leaves 0 and of a resume only when it returns to 0.
    EXPECT_EQ(2, hn->pause_cnt);
    EXPECT_TRUE(PauseKinds().empty()) << "the audio output is paused already";
    // Enough input for the next pass to end the underflow pause. That removes one entry only, so
    // the count falls from 2 to 1 and no resume is sent.
    SFBUF_RingAddWrite(hn, SFD_BUF_AUDIO, 3600);
    Tick();
    EXPECT_EQ(0, hn->plyinf.uf_pause);
    EXPECT_EQ(1, hn->pause_cnt);
    EXPECT_EQ(1, SFD_GetPaStat(hn));
    EXPECT_TRUE(PauseKinds().empty());
    Tick(2);
    EXPECT_EQ(vb, hn->tim.vbtime) << "still held by the user pause";
    // The last holder lets go, the count reaches 0, and this is the one resume the output
    // receives.
    EXPECT_EQ(0, SFD_Pause(hn, 0));
    EXPECT_EQ(0, hn->pause_cnt);
    EXPECT_EQ(std::vector<int32_t>{SFPL2_RESUME}, PauseKinds());
    Tick();
    EXPECT_GT(hn->tim.vbtime, vb);
}

TEST_F(SfdExe, PausePauseResumeStepsOneFrameOnTheSecondPause)
{
    SFD_HANDLE hn = Full();
    StartPlaying(hn);
    hn->mvinf.frate_code = 4;  // 29.97: one frame is 200 ticks of 5994 per second
    g_kinds.clear();
    int32_t vb = hn->tim.vbtime;
    std::vector<int32_t> counts;
    // A second user pause does not nest: it becomes a step and the count stays at 1, so a single
    // resume is enough to continue.
    for (int32_t flag : {1, 1, 0}) {
        SFD_Pause(hn, flag);
        counts.push_back(hn->pause_cnt);
    }
    EXPECT_EQ((std::vector<int32_t>{1, 1, 0}), counts);
    EXPECT_EQ((std::vector<int32_t>{SFPL2_PAUSE, SFPL2_STEP, SFPL2_RESUME}), PauseKinds());
    // No blank ran in this test after vb was read, so the whole advance comes from the step: 5994
    // / 29.97 = 200 ticks.
    EXPECT_EQ(vb + 200, hn->tim.vbtime);
    EXPECT_EQ(0, SFD_GetPaStat(hn));
    EXPECT_EQ(0, SFD_Pause(hn, 0)) << "a resume while not paused does nothing";
    EXPECT_EQ(0, hn->pause_cnt);
}

TEST_F(SfdExe, PauseBeforeStartOnlyCounts)
{
    SFD_HANDLE hn = Full();
    g_calls.clear();
    EXPECT_EQ(0, SFD_Pause(hn, 1));
    // The pause is remembered on the handle, but the audio output is not told, as it has not been
    // started.
    EXPECT_EQ(1, hn->pause_cnt);
    EXPECT_EQ(1, SFD_GetPaStat(hn));
    EXPECT_TRUE(PauseKinds().empty());
    EXPECT_EQ(0, SFD_Pause(hn, 1));  // a step is carried out only while playing
    EXPECT_TRUE(PauseKinds().empty());
}

TEST_F(SfdExe, DecodingPauseKeepsTheClockRunningSoDecodedFramesBecomeDue)
{
    SFD_HANDLE hn = Full();
    StartPlaying(hn);
    EXPECT_EQ(0, SFD_PauseDecoding(hn, 1));
    g_calls.clear();
    const int32_t frame = hn->tim.pb_count + 5994 / 2;  // half a second ahead
    EXPECT_EQ(0, SFTIM_IsGetFrmTimeTunit(hn, frame, 5994));
    // 40 blanks are about 0.67 s, more than the half second to the frame, so it falls due if the
    // clock kept running.
    Tick(40);
    EXPECT_EQ(1, SFD_IsHnSvrWait(hn));
    EXPECT_EQ(1, SFD_IsSvrWait());
    EXPECT_TRUE(CallsOf(SFD_TROP_EXECSERVER).empty());
    EXPECT_EQ(1, SFTIM_IsGetFrmTimeTunit(hn, frame, 5994));
    EXPECT_EQ(0, SFD_PauseDecoding(hn, 0));
    EXPECT_EQ(0, SFD_IsHnSvrWait(hn));
    // A pass without a blank: the units are served again as soon as the pause is lifted, whatever
    // the clock does.
    SFD_ExecServer();
    EXPECT_FALSE(CallsOf(SFD_TROP_EXECSERVER).empty());
}

TEST_F(SfdExe, ServerStatusIsBusyThenEndedThenIdle)
{
    EXPECT_EQ(0, SFD_GetSvrStat());
    SFD_HANDLE a = Full();
    // The status is 0 with no handles, 1 while at least one has not ended, and 2 when all that
    // remain have ended.
    EXPECT_EQ(1, SFD_ExecServer()) << "a stopped handle counts as busy";
    SFD_HANDLE b = Full();
    SFD_SetCond(b, SFD_COND_ETRG, 3);
    StartPlaying(b);
    SFTRN_SetTermFlg(b, SFD_TRSLOT_DEMUX, 1);
    SFTRN_SetTermFlg(b, SFD_TRSLOT_AOUT, 1);
    Tick();
    ASSERT_EQ(SFD_STAT_PLAYEND, SFD_GetHnStat(b));
    // Handle a is merely stopped, and one such handle outweighs the ended b. Once a is destroyed
    // the status turns to 2.
    EXPECT_EQ(1, SFD_GetSvrStat());
    SFD_Destroy(a);
    EXPECT_EQ(2, SFD_GetSvrStat());
    SFD_Destroy(b);
    EXPECT_EQ(0, SFD_GetSvrStat());
}

TEST_F(SfdExe, SupplyEndsOnceAndWakesTheServer)
{
    SFD_HANDLE hn = Full();
    EXPECT_EQ(0, SFPLY_IsTermSupply(hn));
    hn->exec_req = 0;
    EXPECT_EQ(0, SFD_TermSupply(hn));
    EXPECT_EQ(1, SFPLY_IsTermSupply(hn));
    EXPECT_EQ(1, SFBUF_GetTermFlg(hn, SFD_BUF_SYSTEM));
    EXPECT_EQ(1, hn->exec_req);
    // Cleared again to show that a repeated end of supply returns 0 but does not wake the server a
    // second time.
    hn->exec_req = 0;
    EXPECT_EQ(0, SFD_TermSupply(hn));
    EXPECT_EQ(0, hn->exec_req);
    g_calls.clear();
    SfdRingWnd wnd;
    SFD_GetWritePtr(hn, &wnd);
    SFD_AddWritePtr(hn, 12, 0);
    // Each call becomes exactly one operation on the unit in slot 0, and the window's address is
    // handed on unchanged.
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(SFD_TROP_GETWRITE, g_calls[0].op);
    EXPECT_EQ((intptr_t)&wnd, g_calls[0].a);
    EXPECT_EQ(SFD_TROP_ADDWRITE, g_calls[1].op);
    EXPECT_EQ(0, g_calls[1].unit);
}

TEST_F(SfdExe, SpeedAndChannelSettings)
{
    SFD_HANDLE hn = Full();
    // The speed is given in thousandths and stored as a fraction: 1500 becomes 1500 / 1000, one
    // and a half times normal.
    EXPECT_EQ(0, SFD_SetSpeed(hn, 1500));
    EXPECT_EQ(1500, hn->tim.speed_num);
    EXPECT_EQ(1000, hn->tim.speed_den);
    SFD_SetAudioCh(hn, 2);
    SFD_SetVideoCh(hn, 1);
    EXPECT_EQ(2, hn->ucond[30]);
    EXPECT_EQ(1, hn->ucond[29]);
}

TEST_F(SfdExe, DeadHandlesReportTheirOperationCodes)
{
    SFD_HANDLE dead = Full();
    // The pointer is kept on purpose; each call below must recognise the destroyed handle and
    // report it through the library-wide handler.
    SFD_Destroy(dead);
    lib_errs_.clear();
    SfdFrmInf* f;
    int32_t id;
    SFD_Start(dead);
    SFD_Stop(dead);
    SFD_GetFrm(dead, &f);
    SFD_RelFrm(dead, nullptr);
    SFD_ExecOne(dead);
    SFD_GetIdFrm(dead, &id, &f);
    SFD_RelIdFrm(dead, 0);
    SFD_RequestStop(dead);
    SFD_TermSupply(dead);
    SFD_Pause(dead, 1);
    SFD_GetPaStat(dead);
    SFD_Standby(dead);
    SFD_PauseDecoding(dead, 1);
    SFD_GetPauseDecodingStat(dead);
    // One code per call, in call order, 14 in all. The codes do not simply rise: the pause calls
    // give 0x142 before 0x141, and the decoding pause 0x148 before 0x147.
    EXPECT_EQ((std::vector<uint32_t>{0xFF000132u, 0xFF000133u, 0xFF000136u, 0xFF000137u, 0xFF000138u, 0xFF00013Au,
                                     0xFF00013Bu, 0xFF00013Cu, 0xFF00013Du, 0xFF000142u, 0xFF000141u, 0xFF000143u,
                                     0xFF000148u, 0xFF000147u}),
              lib_errs_);
}

}  // namespace
