// Seamless and looped play of the movie library, frames counted against the
// vertical blank driven by hand: endless loops without a gap at the joins,
// entered files back to back, the entry limit, and the single-loop pass.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <thread>

#include "middleware/kdx/kdxt.h"
#include "middleware/kdx/lxci.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdlsc.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsvm.h"
#include "tests/common/test_env.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

constexpr int kW = 160, kH = 112, kFrames = 12;

class MwLsc : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        if (HasFatalFailure())
            return;
        if (!mplextest::toolsPresent())
            GTEST_SKIP() << "mpeg2enc or mplex not installed";
        ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH));
        ASSERT_NE(ply, nullptr);
    }
    // The movie as a host file; names stay alive for the controller.
    const char* MovieFile(const std::string& name)
    {
        static mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
        EXPECT_FALSE(enc.mpg.empty());
        names.push_back(hostFile(name, std::string(enc.mpg.begin(), enc.mpg.end())));
        return names.back().c_str();
    }
    // One tick; the frame due is recorded (frame number and file) and released.
    void Step()
    {
        Tick(ply, false);
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply, &f);
        if (f.bufadr != nullptr) {
            fnos.push_back(f.fno);
            files.push_back(f.concat_cnt);
            mwPlyRelCurFrm(ply);
        }
    }
    // As TickUntil: each step finishes the file reads it asked for.
    template <class F> bool StepUntil(F pred, int max_ticks = 3000)
    {
        for (int i = 0; i < max_ticks && !pred(); i++) {
            Step();
            lxCiFinishPending();
        }
        return pred();
    }
    int32_t InRing() const { return ply->sj_ring->vtbl->GetNumData(ply->sj_ring, SJ_LIN_DATA); }
    // Starts a file play of `name`, runs the request pass, then file passes
    // until pred holds: the file server's, then the readers' step, each
    // step's open or read finished on the I/O thread. No decode pass runs.
    template <class F> bool FilePlayUntil(const char* name, F pred)
    {
        mwPlyStartFname(ply, name);
        mwPlyExecRequestServer();
        for (int i = 0; i < 400 && !pred(); i++) {
            KDXSTM_ExecFsSvr();
            KDXSTM_ExecServer();
            lxCiFinishPending();
        }
        return pred();
    }
    // Enters two files of the movie and starts them seamlessly.
    void StartTwoEntries()
    {
        mwPlyEntryFname(ply, MovieFile("e1.mpg"));
        mwPlyEntryFname(ply, MovieFile("e2.mpg"));
        mwPlySetSeamlessLp(ply, 0);
        mwPlyStartSeamless(ply);
    }
    // Releases the seamless play and plays it out: the two entered files back
    // to back, and nothing before them.
    void ExpectTheEntriesAloneToPlay()
    {
        mwPlyReleaseSeamless(ply);
        ASSERT_TRUE(StepUntil([&] { return mwPlyGetStat(ply) >= MWSFD_STAT_PLAYEND; }));
        EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
        EXPECT_EQ(fnos, Run(0, 2 * kFrames));
        ASSERT_EQ(files.size(), 2u * kFrames);
        EXPECT_EQ(files.front(), 0);
        EXPECT_EQ(files.back(), 1);
        EXPECT_TRUE(msgs.list.empty());
    }
    static std::vector<int32_t> Run(int32_t from, int32_t n)
    {
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; i++)
            v.push_back(from + i);
        return v;
    }

    MWPLY* ply = nullptr;
    std::deque<std::string> names;  // stable addresses: the controller keeps the pointers
    std::vector<int32_t> fnos, files;
};

TEST_F(MwLsc, LoopStartPlaysTheFileOverAndOverUntilReleased)
{
    mwPlyStartFnameLp(ply, MovieFile("loop.mpg"));
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 1);
    EXPECT_STREQ(mwPlyGetSlFname(ply, 0), names[0].c_str());
    EXPECT_EQ(ply->lp_kind, MWSFLSC_KIND_FNAME);
    EXPECT_EQ(ply->lp_phase, 1);
    ASSERT_TRUE(StepUntil([&] { return fnos.size() >= 3 * kFrames + 2; }));
    EXPECT_NE(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    mwPlyReleaseLp(ply);
    EXPECT_EQ(ply->lp_phase, 4);
    ASSERT_TRUE(StepUntil([&] { return mwPlyGetStat(ply) >= MWSFD_STAT_PLAYEND; }));
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    ASSERT_EQ(fnos.size() % kFrames, 0u) << "the last file plays to its end";
    EXPECT_EQ(fnos, Run(0, (int32_t)fnos.size())) << "no frame missing or repeated at the joins";
    for (size_t i = 0; i < files.size(); i++)
        ASSERT_EQ(files[i], (int32_t)(i / kFrames)) << i;
    EXPECT_TRUE(msgs.list.empty());
}

TEST_F(MwLsc, LoopStartEndsWithStop)
{
    mwPlyStartFnameLp(ply, MovieFile("loop.mpg"));
    ASSERT_TRUE(StepUntil([&] { return fnos.size() >= 2 * kFrames + 3; }));
    mwPlyStop(ply);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);
    EXPECT_EQ(ply->lp_active, 0);
    EXPECT_EQ(ply->lp_kind, 0);
    const size_t n = fnos.size();
    for (int i = 0; i < 20; i++)
        Step();
    EXPECT_EQ(fnos.size(), n);
    EXPECT_EQ(fnos, Run(0, (int32_t)n));
}

TEST_F(MwLsc, EnteredFilesPlayBackToBackAndEndOnlyAfterTheRelease)
{
    mwPlyEntryFname(ply, MovieFile("a.mpg"));
    mwPlyEntryFname(ply, MovieFile("b.mpg"));
    EXPECT_EQ(ply->nentry, 2);
    mwPlySetSeamlessLp(ply, 0);
    mwPlyStartSeamless(ply);
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 2);
    EXPECT_STREQ(mwPlyGetSlFname(ply, 1), names[1].c_str());
    EXPECT_EQ(mwPlyGetSlFname(ply, 2), nullptr);
    ASSERT_TRUE(StepUntil([&] { return fnos.size() >= kFrames + 6; }));
    for (int i = 0; i < 200; i++)
        Step();
    EXPECT_LE(fnos.size(), 2u * kFrames);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYING) << "linked: the core waits for more supply";
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 0);
    mwPlyReleaseSeamless(ply);
    ASSERT_TRUE(StepUntil([&] { return mwPlyGetStat(ply) >= MWSFD_STAT_PLAYEND; }));
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    EXPECT_EQ(fnos, Run(0, 2 * kFrames));
    EXPECT_EQ(files.front(), 0);
    EXPECT_EQ(files.back(), 1);
}

// Holds mwPlyStartSeamless just after its controller start and runs `after`
// there, as the file and stream servers' threads may at that instant.
class HeldLscStart {
public:
    explicit HeldLscStart(std::function<void()> after) : prev_(mwsflsc_lsc_start)
    {
        Work() = std::move(after);
        mwsflsc_lsc_start = &Held;
    }
    ~HeldLscStart()
    {
        mwsflsc_lsc_start = prev_;
        Work() = nullptr;
    }

private:
    static std::function<void()>& Work()
    {
        static std::function<void()> work;
        return work;
    }
    static void Held(LSC_HANDLE lsc)
    {
        LSC_Start(lsc);
        Work()();
    }
    MwsflscStart prev_;
};

// Once the controller is started the file and stream servers feed the
// entered files into the input ring. A seamless start must not empty the
// ring after that: the bytes the servers put there at once are the first
// files' (the controller has moved on), and the play would lose them. The
// servers run at that instant until the first bytes are in, and until both
// files are (the play then had no frame at all).
TEST_F(MwLsc, ServersRunJustAfterTheSeamlessStartsControllerStartLoseNoBytes)
{
    EXPECT_EQ(mwsflsc_lsc_start, &LSC_Start) << "the seam holds the real start";
    auto inRing = [&] { return ply->sj_ring->vtbl->GetNumData(ply->sj_ring, SJ_LIN_DATA); };
    const char* a = MovieFile("s1.mpg");
    const char* b = MovieFile("s2.mpg");
    std::string bytes;
    ASSERT_TRUE(testenv::readFile(dir.file(a), &bytes));
    const int32_t file_bytes = (int32_t)bytes.size();
    ASSERT_GT(file_bytes, 0);
    for (const bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "both files read" : "the first bytes read");
        mwPlyStop(ply);
        fnos.clear();
        files.clear();
        msgs.Clear();
        mwPlyEntryFname(ply, a);
        mwPlyEntryFname(ply, b);
        mwPlySetSeamlessLp(ply, 0);
        int32_t landed = -1, lsc_stat = -1;
        {
            HeldLscStart hold([&] {
                for (int i = 0; i < 400 && MWSFLSC_GetStat(ply) == LSC_STAT_EXEC && (whole || inRing() == 0); i++) {
                    KDXT_ExecLscSvr();
                    KDXT_ExecFsSvr();
                    lxCiFinishPending();
                    KDXT_ExecFsSvr();
                }
                landed = inRing();
                lsc_stat = MWSFLSC_GetStat(ply);
            });
            mwPlyStartSeamless(ply);
        }
        EXPECT_EQ(mwsflsc_lsc_start, &LSC_Start) << "the test put the real start back";
        ASSERT_GT(landed, 0) << "the servers fed the ring at the instant";
        if (whole) {
            EXPECT_EQ(lsc_stat, LSC_STAT_WAIT) << "the controller went through both files";
            EXPECT_EQ(landed, 2 * file_bytes);
        }
        EXPECT_EQ(inRing(), landed) << "the start kept what the servers had fed";
        mwPlyReleaseSeamless(ply);
        ASSERT_TRUE(StepUntil([&] { return mwPlyGetStat(ply) >= MWSFD_STAT_PLAYEND; }));
        EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
        EXPECT_EQ(fnos, Run(0, 2 * kFrames));
        EXPECT_EQ(files.size(), 2u * kFrames);
        if (!files.empty()) {
            EXPECT_EQ(files.front(), 0);
            EXPECT_EQ(files.back(), 1);
        }
        EXPECT_TRUE(msgs.list.empty());
    }
}

// A file play's read is in flight (done on the I/O thread, not yet collected)
// when a seamless start stops the play. The file server collects it on its
// own thread, which the library lock does not hold off: the start waits for it
// before it empties the ring, or the stopped play's bytes would come first in
// the emptied ring. The file server runs here right after the start, before
// the controller's server.
TEST_F(MwLsc, StoppedPlaysReadInFlightLandsBeforeTheSeamlessStartEmptiesTheRing)
{
    ASSERT_TRUE(FilePlayUntil(MovieFile("old.mpg"), [&] { return KDXSTM_GetReadFlg(ply->stm) == 1; }));
    ASSERT_EQ(InRing(), 0);
    StartTwoEntries();
    KDXT_ExecFsSvr();
    EXPECT_EQ(InRing(), 0) << "no byte of the stopped play in the emptied ring";
    ExpectTheEntriesAloneToPlay();
}

// A file start's request is served by the request pass. A seamless start
// made before that pass replaces the play that asked: served after the start,
// the request would empty the ring under the controller and read the old file
// into it, and the decode passes wait for it meanwhile.
TEST_F(MwLsc, SeamlessStartDropsTheUnservedFileRequestOfThePlayItReplaces)
{
    mwPlyStartFname(ply, MovieFile("old.mpg"));
    StartTwoEntries();
    ExpectTheEntriesAloneToPlay();
}

// Runs `work` on this thread each time it gives up the library lock wholly:
// the instants at which a server thread's pass gets the lock.
class PassesWhereTheLockIsFree {
public:
    explicit PassesWhereTheLockIsFree(std::function<void()> work) : prev_(mwsfcrs_leave)
    {
        Work() = std::move(work);
        Thread() = std::this_thread::get_id();
        mwsfcrs_leave = &Leave;
    }
    ~PassesWhereTheLockIsFree()
    {
        mwsfcrs_leave = prev_;
        Work() = nullptr;
    }

private:
    static std::function<void()>& Work()
    {
        static std::function<void()> work;
        return work;
    }
    static std::thread::id& Thread()
    {
        static std::thread::id id;
        return id;
    }
    static void Leave()
    {
        static bool busy = false;
        MWSFCRS_LeaveLock();
        if (std::this_thread::get_id() != Thread() || busy || MWSFCRS_IsHeld())
            return;
        busy = true;
        Work()();
        busy = false;
    }
    MwsfcrsLeave prev_;
};

// A seamless start stops a file play whose bytes are in the ring, not yet
// decoded. The decode server gets the library lock whenever the start gives
// it up: until the ring is emptied, it would take the stopped play's bytes
// as the first of the entered files. At each such instant decode passes run,
// a vertical blank before each, while the ring holds bytes.
TEST_F(MwLsc, DecodePassesWhereTheSeamlessStartGivesUpTheLockTakeNoByteOfTheStoppedPlay)
{
    EXPECT_EQ(mwsfcrs_leave, &MWSFCRS_LeaveLock) << "the seam holds the real leave";
    ASSERT_TRUE(FilePlayUntil(MovieFile("old.mpg"), [&] { return InRing() > 0; }));
    int instants = 0;
    {
        PassesWhereTheLockIsFree passes([&] {
            instants++;
            for (int i = 0; i < 100 && InRing() > 0; i++) {
                mwPlyExecVsyncServer();
                for (int j = 0; j < 64 && mwPlyExecDecServer() != 0; j++) {
                }
            }
        });
        StartTwoEntries();
    }
    EXPECT_EQ(mwsfcrs_leave, &MWSFCRS_LeaveLock) << "the test put the real leave back";
    EXPECT_GE(instants, 1);
    ExpectTheEntriesAloneToPlay();
}

TEST_F(MwLsc, LinkedFilesFillSuccessiveHeaderRingEntries)
{
    std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, kFrames);
    ASSERT_FALSE(video.empty());
    for (int n : {100, 200}) {
        sfdw::Bytes m = mwtest::BuildSfd(video, kW, kH, n, false);
        names.push_back(hostFile("h" + std::to_string(n) + ".sfd", std::string(m.begin(), m.end())));
        mwPlyEntryFname(ply, names.back().c_str());
    }
    mwPlyStartSeamless(ply);
    std::vector<int32_t> totals;
    ASSERT_TRUE(StepUntil([&] {
        if (!fnos.empty() && (totals.size() < fnos.size()))
            totals.push_back(mwPlyGetTotalFrmNum(ply));
        return fnos.size() >= kFrames + 4;
    }));
    EXPECT_EQ(ply->hdr[0].valid, 1);
    EXPECT_EQ(ply->hdr[0].seq, 0);
    EXPECT_EQ(ply->hdr[0].total_frm, 100);
    EXPECT_EQ(ply->hdr[1].valid, 1);
    EXPECT_EQ(ply->hdr[1].seq, 1);
    EXPECT_EQ(ply->hdr[1].total_frm, 200);
    ASSERT_GE(totals.size(), (size_t)kFrames + 2);
    EXPECT_EQ(totals[0], 100);
    EXPECT_EQ(totals.back(), 200) << "a frame's file selects its header";
    EXPECT_EQ(fnos, Run(0, (int32_t)fnos.size()));
}

TEST_F(MwLsc, SeventeenthEntryIsRefusedWithErrorStatus)
{
    for (int i = 0; i < 16; i++)
        mwPlyEntryFname(ply, MovieFile("e" + std::to_string(i) + ".mpg"));
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 16);
    EXPECT_NE(mwPlyGetStat(ply), MWSFD_STAT_ERROR);
    mwPlyEntryFname(ply, MovieFile("e16.mpg"));
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_ERROR);
    EXPECT_TRUE(msgs.Has("E204021: mwPlyEntryFname: Can't entry file'" + names[16] + "'"));
    EXPECT_EQ(ply->nentry, 16);
    EXPECT_STREQ(mwPlyGetSlFname(ply, 15), names[15].c_str());
}

TEST_F(MwLsc, BadArgumentsReportAndChangeNothing)
{
    EXPECT_EQ(mwPlyGetSlFname(ply, -1), nullptr);
    EXPECT_TRUE(msgs.Has("E10821B : Invalid value of stm_no : -1"));
    mwPlyEntryFname(ply, nullptr);
    mwPlyStartFnameLp(ply, nullptr);
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 0);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);
    MWPLY* bad = reinterpret_cast<MWPLY*>(&names);
    mwPlyEntryFname(bad, "x");
    mwPlyEntryAfs(bad, 0, 0);
    mwPlyStartSeamless(bad);
    mwPlyReleaseSeamless(bad);
    mwPlyReleaseLp(bad);
    mwPlySetSeamlessLp(bad, 1);
    mwPlyStartFnameLp(bad, "x");
    mwPlyStartAfsLp(bad, 0, 0);
    mwPlyStartFnameRangeLp(bad, "x", 0, 1);
    EXPECT_EQ(mwPlyGetSlFname(bad, 0), nullptr);
    mwPlyEntryAfs(ply, 7, 3);
    for (const char* m :
         {"E10915B mwPlyEntryFname: fname is NULL.", "E10915A mwPlyStartFnameLp: fname is NULL.",
          "E1122633 mwPlyEntryFname: handle is invalid.", "E1122636 mwPlyEntryAfs: handle is invalid.",
          "E1122634 mwPlyStartSeamless: handle is invalid.", "E1122635 mwPlyReleaseSeamless: handle is invalid.",
          "E1122631 mwPlyReleaseLp: handle is invalid.", "E1122641 mwPlySetLpFlg: handle is invalid.",
          "E1122630 mwPlyStartFnameLp: handle is invalid.", "E1122632 mwPlyStartAfsLp: handle is invalid.",
          "E407024 mwPlyStartFnameRangeLp: handle is invalid.", "E1122637 mwPlyGetSlFname: handle is invalid.",
          "E008311 mwPlyEntryAfs: can't entry pid=7 fid=3"})
        EXPECT_TRUE(msgs.Has(m)) << m;
    EXPECT_EQ(mwPlyGetNumSlFiles(ply), 0) << "a failed AFS lookup adds nothing";
    EXPECT_NE(mwPlyGetStat(ply), MWSFD_STAT_ERROR) << "and only reports";
}

TEST_F(MwLsc, SingleLoopWithoutLimitTimeSimplyLoops)
{
    mwPlySetInfiniteSingleLoop(ply, 1);
    mwPlyStartFnameLp(ply, MovieFile("single.mpg"));
    ASSERT_TRUE(StepUntil([&] { return fnos.size() >= 3 * kFrames; }));
    EXPECT_EQ(fnos, Run(0, (int32_t)fnos.size()));
    EXPECT_EQ(mwPlyGetInfiniteLoopCount(ply), 0);
    int32_t limit = 0;
    MWSFD_GetCond(ply, SFD_COND_LIMIT_MS, &limit);
    EXPECT_EQ(ply->lp_reltime, limit) << "the core's largest time: the loop is never released";
    EXPECT_GT(ply->lp_reltime / 1000, 3600);
}

TEST_F(MwLsc, SingleLoopRestartsAtPlayEndWhileTheStatusStaysPlaying)
{
    mwPlySetInfiniteSingleLoop(ply, 1);
    MWSFD_SetCond(ply, SFD_COND_LIMIT_MS, 1000);
    mwPlyStartFnameLp(ply, MovieFile("single.mpg"));
    ASSERT_TRUE(StepUntil([&] { return mwPlyGetStat(ply) == MWSFD_STAT_PLAYING; }));
    std::vector<int32_t> stats;
    ASSERT_TRUE(StepUntil([&] {
        stats.push_back(mwPlyGetStat(ply));
        return mwPlyGetInfiniteLoopCount(ply) >= 2;
    }));
    EXPECT_EQ(ply->lp_reltime, 1000) << "the limit time less 1.5 x the whole seconds of the file (0)";
    EXPECT_EQ(std::count(stats.begin(), stats.end(), MWSFD_STAT_PLAYING), (long)stats.size())
        << "the restarts are hidden";
    EXPECT_EQ(ply->lp_kind, MWSFLSC_KIND_FNAME);
    EXPECT_EQ(ply->lp_active, 1);
    // Each pass plays the file looped up to the limit time, then starts again.
    std::vector<size_t> starts;
    for (size_t i = 0; i < fnos.size(); i++)
        if (fnos[i] == 0)
            starts.push_back(i);
    ASSERT_GE(starts.size(), 2u);
    const size_t pass = starts[1] - starts[0];
    EXPECT_GE(pass, 2u * kFrames) << "the file looped within the pass";
    EXPECT_LE(pass, 32u);
    for (size_t i = starts[0]; i < starts[1]; i++)
        ASSERT_EQ(fnos[i], (int32_t)(i - starts[0])) << i;
}

}  // namespace
