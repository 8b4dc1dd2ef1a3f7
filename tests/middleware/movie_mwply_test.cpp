// Playback control of the movie library with the servers driven by hand.
#include <gtest/gtest.h>

#include <functional>

#include "middleware/kdx/kdxm.h"
#include "tests/common/test_env.h"
#include "tests/middleware/kdx_afs_writer.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

// The frame size is a multiple of 16 both ways (10 by 7 macroblocks). Twelve is the number of
// frames a whole play must give, which the tests compare with what came out.
constexpr int kW = 160, kH = 112, kFrames = 12;

// SetUp leaves one soundless handle in `ply`. `frames` and `msgs` come from MwEnv: ticks gather
// the frames taken in the first, and library reports land in the second, so a test that starts
// several plays clears them in between.
class MwPly : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so the failure is
        // asked for here before anything is built on a half-made environment.
        if (HasFatalFailure())
            return;
        // The skip returns from SetUp with `ply` still null, and gtest then does not run the test
        // body.
        if (!mplextest::toolsPresent())
            GTEST_SKIP() << "mpeg2enc or mplex not installed";
        ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH));
        ASSERT_NE(ply, nullptr);
    }
    // The mplex movie as a host file.
    std::string MovieFile(const char* name = "m.mpg")
    {
        // Encoded on the first call and kept for the rest of the process, so later calls and later
        // tests write the same bytes out again without running the tools.
        static mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
        EXPECT_FALSE(enc.mpg.empty());
        // The bytes are kept beside the file for the tests that play from memory, from a joint or
        // out of an archive. Those call MovieFile() for this effect and ignore the name it
        // returns.
        movie.assign(enc.mpg.begin(), enc.mpg.end());
        return hostFile(name, movie);
    }
    // A ring joint over buf that holds bytes; null when it cannot be made.
    static SJ_HANDLE JointHolding(std::vector<char>& buf, const std::string& bytes)
    {
        // The buffer belongs to the caller and must outlive the joint made over it. It has 4096
        // bytes more than the movie, so the movie fits with room to spare.
        buf.assign(bytes.size() + 4096, 0);
        SJ_HANDLE sj = SJRBF_Create(buf.data(), (int32_t)buf.size(), 0);
        if (sj == nullptr)
            return nullptr;
        SJ_CHUNK ck;
        sj->vtbl->GetChunk(sj, SJ_LIN_FREE, (int32_t)bytes.size(), &ck);
        // A chunk may be shorter than asked for. That is reported here, and the copy goes by the
        // chunk's own length, so it stays inside the piece that the joint gave out.
        EXPECT_EQ(ck.len, (int32_t)bytes.size());
        memcpy(ck.data, bytes.data(), (size_t)ck.len);
        // The piece taken from the free side is handed in on the data side, which is what makes
        // the bytes available to a reader of the joint.
        sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
        return sj;
    }
    bool PlayToEnd(int max_ticks = 3000)
    {
        // The comparison also ends the wait on a status ordered after PLAYEND, so a true result
        // alone does not prove a normal end. Tests that need the exact status compare it
        // afterwards.
        return TickUntil(ply, [&] { return mwPlyGetStat(ply) >= MWSFD_STAT_PLAYEND; }, max_ticks);
    }

    MWPLY* ply = nullptr;
    std::string movie;
};

TEST_F(MwPly, FileStartReturnsInPrepAndOpensTheFileAtTheNextMainPass)
{
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
    EXPECT_EQ(ply->req_flg, 1);
    // The start has only recorded a request in req_flg. The main pass below takes the request,
    // clears the flag and sets the reader going.
    EXPECT_NE(MWSTM_GetStat(ply->stm), KDXSTM_STAT_READ);
    SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);
    EXPECT_EQ(ply->req_flg, 0);
    EXPECT_EQ(MWSTM_GetStat(ply->stm), KDXSTM_STAT_READ);
}

TEST_F(MwPly, StatusWalksPrepPlayingPlayendAndEveryFrameComesOutOnce)
{
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    // The list begins with the status right after the start, before any tick, and then grows only
    // on a change. A step back or a detour through another status would therefore show up as an
    // extra entry.
    std::vector<int32_t> seen = {mwPlyGetStat(ply)};
    for (int i = 0; i < 3000 && seen.back() < MWSFD_STAT_PLAYEND; i++) {
        Tick(ply);
        if (mwPlyGetStat(ply) != seen.back())
            seen.push_back(mwPlyGetStat(ply));
    }
    EXPECT_EQ(seen, (std::vector<int32_t>{MWSFD_STAT_PREP, MWSFD_STAT_PLAYING, MWSFD_STAT_PLAYEND}));
    EXPECT_EQ(frames.size(), (size_t)kFrames);
    EXPECT_EQ(MWSFD_GetErrCode(), 0);
}

TEST_F(MwPly, ReaderThatCannotStartEndsInErrorWithItsText)
{
    // Taking the reader away makes the start fail inside the request pass, whatever the file name.
    // The pointer is cleared too, so the handle does not keep the address of a destroyed reader.
    MWSTM_Destroy(ply->stm);
    ply->stm = nullptr;
    mwPlyStartFname(ply, "gone.mpg");
    // The start itself cannot report this failure, because the reader is not touched until the
    // main pass. The status is still PREP here and turns to ERROR one pass later.
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
    SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_ERROR);
    EXPECT_EQ(MWSFD_GetErrCode(), MWSFD_ERR_STM_START);
    EXPECT_TRUE(msgs.Has("E211141 MWSTM_ReqStart: can't start 'gone.mpg'"));
    EXPECT_EQ(ply->req_flg, 0);
}

TEST_F(MwPly, MissingFileEndsInError)
{
    // Unlike the test above, the reader exists and accepts the start. The failure comes out only
    // while the passes run, hence the wait of up to 500 ticks.
    mwPlyStartFname(ply, "missing.mpg");
    EXPECT_TRUE(TickUntil(ply, [&] { return mwPlyGetStat(ply) == MWSFD_STAT_ERROR; }, 500));
}

TEST_F(MwPly, NamesAndRangesOfTheStartsAreRecordedForTheRequestPass)
{
    // The name is built from the sector in eight hex digits and the length in sectors: 4096 bytes
    // / 2048 = 2, which gives 00001234.00000002. The range then covers that file from its sector
    // 0.
    mwPlyStartLsn(ply, 0x1234, 4096);
    EXPECT_STREQ(ply->fname, "00001234.00000002");
    EXPECT_EQ(ply->req_sct, 0);
    EXPECT_EQ(ply->req_nsct, 0xFFFFF);

    // The start sector 7 is kept as given, while the count 0x200000 is above the limit and is cut
    // to 0xFFFFF, the same value a start without a range records.
    mwPlyStartFnameRange(ply, "r.mpg", 7, 0x200000);
    EXPECT_STREQ(ply->fname, "r.mpg");
    EXPECT_EQ(ply->req_sct, 7);
    EXPECT_EQ(ply->req_nsct, 0xFFFFF);
    EXPECT_EQ(ply->req_flg, 1);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);

    msgs.Clear();
    // A name that is too long is reported but still used: 255 of the 300 characters are kept,
    // followed by the terminating zero.
    std::string longname(300, 'n');
    mwPlyStartFname(ply, longname.c_str());
    EXPECT_EQ(msgs.list, std::vector<std::string>{"E211121 filename is longer."});
    EXPECT_EQ(std::string(ply->fname), std::string(255, 'n'));

    msgs.Clear();
    // Eleven calls with a null name or a null handle must leave eleven messages in the order of
    // the calls. The whole list is compared, so an extra report fails the test as much as a
    // missing one.
    mwPlyStartFname(ply, nullptr);
    mwPlyStartFnameRange(ply, nullptr, 0, 1);
    mwPlyStartFname(nullptr, "x");
    mwPlyStartAfs(nullptr, 0, 0);
    mwPlyStartMem(nullptr, nullptr, 0);
    mwPlyStop(nullptr);
    mwPlyRequestStop(nullptr);
    mwPlyPause(nullptr, 1);
    mwPlyStepFrame(nullptr);
    mwPlySetSyncMode(nullptr, 1);
    mwPlySetFrameOutputCycle(nullptr, 1, 2);
    EXPECT_EQ(msgs.list, (std::vector<std::string>{
                             "E10915C mwPlyStartFname: fname is NULL.",
                             "E407022 mwPlyStartFnameRange: fname is NULL.",
                             "E1122601 mwPlyStartFname: handle is invalid.",
                             "E1122638 mwPlyStartAfs: handle is invalid.",
                             "E1122610 mwPlyStartMem: handle is invalid.",
                             "E1122602 mwSfdStop: handle is invalid.",
                             "E5090602 mwPlyRequestStop: handle is invalid.",
                             "E1122604 mwPlyPause; handle is invalid.",
                             "E11226041 mwPlyStepFrame; handle is invalid.",
                             "E1122626 mwPlySetSyncMode: handle is invalid.",
                             "E1122644 mwPlySetFrameOutputCycle: handle is invalid.",
                         }));
}

TEST_F(MwPly, LogicalSectorStartPlaysTheFileNamedBySectorAndCount)
{
    // The content is no movie, so the test does not wait for frames. It waits until the reader has
    // bound the file and is reading, then checks the size, which shows that the name made from
    // sector and length found this file.
    std::string bytes((size_t)4096, 'z');
    hostFile("00001234.00000002", bytes);
    mwPlyStartLsn(ply, 0x1234, 4096);
    // The file's bind and read complete on the file system's own passes, as
    // the other file starts wait for them: the same bound of passes.
    ASSERT_TRUE(TickUntil(ply, [&] { return MWSTM_GetReadFlg(ply->stm) == 1 && ply->stm->bindreq == 0; }));
    EXPECT_EQ(MWSTM_GetFsizeByte(ply->stm, nullptr), 4096);
}

TEST_F(MwPly, MemoryStartOfAnElementaryStreamHandleIsRefused)
{
    // This handle is made for a bare video stream, unlike the fixture's own. The refusal must
    // leave one message and the status at STOP, so that no half-made start remains.
    MWPLY* es = Create(mwtest::Prm(MWSFD_FTYPE_MPV, kW, kH));
    ASSERT_NE(es, nullptr);
    static const char data[2048] = {};
    msgs.Clear();
    mwPlyStartMem(es, data, sizeof(data));
    EXPECT_EQ(msgs.list,
              std::vector<std::string>{
                  "E4111701 mwPlyStartMem: can't play file type MPV. Use memory file system(MFS)."});
    EXPECT_EQ(mwPlyGetStat(es), MWSFD_STAT_STOP);
}

TEST_F(MwPly, SyncModesAreKeptInCondition15)
{
    // Each row holds the mode set, the value then found in the core's condition and the mode read
    // back. Mode 2 is stored as 1. Mode 6 stores 0 yet reads back as 6, so it is remembered
    // outside the condition. Mode 3 is refused.
    struct Case {
        int32_t mode, cond, back;
    } cases[] = {{0, 0, 0}, {1, 1, 1}, {2, 1, 1}, {4, 4, 4}, {5, 5, 5}, {6, 0, 6}, {3, 0, 0}};
    for (const Case& c : cases) {
        // Back to 0 before each case, so that the refused mode 3 is seen to leave 0 in place.
        // Without this it would be compared with what mode 6, the case before it, had left.
        mwPlySetSyncMode(ply, 0);
        msgs.Clear();
        mwPlySetSyncMode(ply, c.mode);
        int32_t cond = -1;
        SFD_GetCond(ply->sfd, SFD_COND_SYNC_MODE, &cond);
        EXPECT_EQ(cond, c.cond) << c.mode;
        EXPECT_EQ(mwPlyGetSyncMode(ply), c.back) << c.mode;
        EXPECT_EQ(msgs.Has("E6020801 syncmode is invalid."), c.mode == 3);
    }
}

TEST_F(MwPly, SyncMode6FollowsThirtyFramesUntilTheMoviesRateIsKnown)
{
    int32_t f30 = 0, v30 = 0, f25 = 0, v25 = 0;
    SFD_CalcCycleFromFps(30000, &f30, &v30);
    SFD_CalcCycleFromFps(25000, &f25, &v25);
    // The two cycles are compared as fractions by cross-multiplying. If they were equal, the later
    // checks could not tell the switch to the movie's rate from no switch at all.
    ASSERT_NE(f30 * v25, f25 * v30);
    mwPlySetSyncMode(ply, 6);
    EXPECT_EQ(ply->sfd->tim.cyc_frames, f30);
    EXPECT_EQ(ply->sfd->tim.cyc_vsyncs, v30);
    // The flag marks the 30 frame cycle as provisional. It drops once the movie's rate has been
    // taken over, which is what the wait below looks for.
    EXPECT_EQ(ply->cyc_pending, 1);
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    ASSERT_TRUE(TickUntil(ply, [&] { return ply->cyc_pending == 0; }, 1000));
    EXPECT_EQ(ply->sfd->tim.cyc_frames, f25);
    EXPECT_EQ(ply->sfd->tim.cyc_vsyncs, v25);
    EXPECT_EQ(mwPlyGetSyncMode(ply), 6);

    // A cycle set by hand outranks mode 6: choosing the mode again neither marks the cycle as
    // pending nor replaces 1 frame in 3 blanks. Going to mode 1 does clear it, to 0 frames.
    mwPlySetFrameOutputCycle(ply, 1, 3);
    EXPECT_EQ(ply->sfd->tim.cyc_frames, 1);
    EXPECT_EQ(ply->sfd->tim.cyc_vsyncs, 3);
    mwPlySetSyncMode(ply, 6);
    EXPECT_EQ(ply->cyc_pending, 0);
    EXPECT_EQ(ply->sfd->tim.cyc_vsyncs, 3);
    mwPlySetSyncMode(ply, 1);
    EXPECT_EQ(ply->sfd->tim.cyc_frames, 0);
}

TEST_F(MwPly, PauseTwiceSendsOnePauseAndAStepWhilePausedOneMoreFrame)
{
    mwPlySetSyncMode(ply, 1);
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    ASSERT_TRUE(TickUntil(ply, [&] { return frames.size() >= 2; }));
    mwPlyPause(ply, 1);
    mwPlyPause(ply, 1);
    EXPECT_EQ(mwPlyIsPause(ply), 1);
    // The second call asks for the state the handle is already in and is not passed on, so the
    // core has counted one pause.
    EXPECT_EQ(ply->sfd->pause_cnt, 1);
    size_t paused_at = frames.size();
    // Sixty ticks are five for each frame of the movie, which gives a play that had not really
    // paused time to bring out another frame.
    for (int i = 0; i < 60; i++)
        Tick(ply);
    EXPECT_EQ(frames.size(), paused_at);
    mwPlyStepFrame(ply);
    for (int i = 0; i < 60; i++)
        Tick(ply);
    EXPECT_EQ(frames.size(), paused_at + 1);
    mwPlyPause(ply, 0);
    EXPECT_EQ(mwPlyIsPause(ply), 0);
    ASSERT_TRUE(TickUntil(ply, [&] { return mwPlyGetStat(ply) == MWSFD_STAT_PLAYEND; }));
    // The total is still twelve, so the stepped frame was one of the movie's own, neither shown
    // again nor lost after the pause.
    EXPECT_EQ(frames.size(), (size_t)kFrames);
}

TEST_F(MwPly, RequestedStopCompletesInALaterMainPass)
{
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    ASSERT_TRUE(TickUntil(ply, [&] { return mwPlyGetStat(ply) == MWSFD_STAT_PLAYING; }));
    // The request only sets stop_req; the status stays PLAYING until a later pass carries out the
    // stop. A second request before that changes nothing and reports nothing.
    mwPlyRequestStop(ply);
    EXPECT_EQ(ply->stop_req, 1);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYING);
    msgs.Clear();
    mwPlyRequestStop(ply);
    EXPECT_EQ(ply->stop_req, 1);
    EXPECT_TRUE(msgs.list.empty());
    // Counted after the request, to show that no further frame comes out while the stop is being
    // completed.
    const size_t taken = frames.size();
    int mains = 0;
    while (mwPlyGetStat(ply) != MWSFD_STAT_STOP && mains < 200) {
        Tick(ply);
        mains++;
    }
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);
    EXPECT_GE(mains, 1);
    EXPECT_EQ(ply->stop_req, 0);
    EXPECT_EQ(frames.size(), taken);
    // On a stopped handle the request must not stay behind in the flag, where a pass during the
    // next play could still find it.
    mwPlyRequestStop(ply);
    EXPECT_EQ(ply->stop_req, 0);
}

TEST_F(MwPly, StopAfterAStartDropsTheDeferredOpen)
{
    std::string name = MovieFile();
    mwPlyStartFname(ply, name.c_str());
    // The file has not been opened yet, only asked for. The stop has to withdraw that request too,
    // or one of the main passes in the ticks below would open the file on a stopped handle.
    mwPlyStop(ply);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);
    for (int i = 0; i < 20; i++)
        Tick(ply);
    EXPECT_EQ(MWSTM_GetReadFlg(ply->stm), 0);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);
}

// A stop leaves the bytes the reader had already put into the input ring; a
// new file start must not let the core take them before its file is opened
// (and the ring emptied), or the movie starts with the old play's bytes.
TEST_F(MwPly, ARestartedFileIgnoresTheStoppedPlaysBytesLeftInTheRing)
{
    std::string name = MovieFile();
    mwPlySetSyncMode(ply, 0);
    mwPlyStartFname(ply, name.c_str());
    SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);  // opens the file and starts the reader
    auto inRing = [&] { return ply->sj_ring->vtbl->GetNumData(ply->sj_ring, SJ_LIN_DATA); };
    // Only vertical blank passes and finished reads run here, with no explicit decode pass, so the
    // bytes gather in the ring and are still there when the play is stopped.
    for (int i = 0; i < 500 && inRing() == 0; i++) {
        SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
        lxCiFinishPending();
    }
    const int32_t left = inRing();
    ASSERT_GT(left, 0);
    mwPlyStop(ply);
    mwPlyStartFname(ply, name.c_str());
    // The core's state right after the restart is the reference. If a decode pass below fed it old
    // bytes, the ring would shrink or this state would move on.
    const int32_t standby = SFD_GetHnStat(ply->sfd);
    // Vertical blanks and decode passes, but no main pass yet.
    for (int i = 0; i < 8; i++) {
        SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
        mwPlyExecDecServer();
    }
    EXPECT_EQ(inRing(), left);
    EXPECT_EQ(SFD_GetHnStat(ply->sfd), standby);

    // The ticks now include main passes, which open the file and empty the ring first. Exactly
    // twelve frames show that nothing of the stopped play was decoded ahead of the movie.
    ASSERT_TRUE(PlayToEnd());
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    EXPECT_EQ(frames.size(), (size_t)kFrames);
}

// Holds mwPlyStartAfs at its archive look-up, as a file system busy with
// another read would, and runs `during` there before looking the entry up.
class HeldAfsLookup {
public:
    explicit HeldAfsLookup(std::function<void()> during) : prev_(mwsfply_afs_lookup)
    {
        // The work is stored before the hook goes in, so Held cannot find an empty function to
        // call. The destructor goes the other way round: the old look-up is back before the work
        // is dropped.
        Work() = std::move(during);
        mwsfply_afs_lookup = &Held;
    }
    ~HeldAfsLookup()
    {
        mwsfply_afs_lookup = prev_;
        Work() = nullptr;
    }

private:
    // The hook is a plain function pointer and carries no object, so the work sits in a static
    // that Held can reach. Two of these objects at once would share it, so only one may be alive
    // at a time.
    static std::function<void()>& Work()
    {
        static std::function<void()> work;
        return work;
    }
    static int32_t Held(int32_t pid, int32_t fid, char* name, void** dir, int32_t* sct, int32_t* nsct)
    {
        Work()();
        // After the work the real look-up runs with the same arguments, so the start goes on with
        // a true result, found or not.
        return KDXF_GetFnameRangeEx(pid, fid, name, dir, sct, nsct);
    }
    MwsfdAfsLookup prev_;
};

// The decoder runs on while an archive start waits for its look-up: those
// passes must not feed the stopped play's bytes, still in the input ring, to
// the core. A found entry then plays whole; a missing one leaves the handle
// preparing with an empty ring, so no later pass takes the old bytes either.
TEST_F(MwPly, DecodePassesDuringAnArchiveStartsLookUpLeaveTheStoppedPlaysBytes)
{
    MovieFile();
    // The filler puts the movie at entry 1, away from the front of the archive. With two entries,
    // number 7 in the cases below does not exist.
    std::vector<std::string> files = {std::string(5000, 'x'), movie};
    std::string arc = hostFile("movies.afs", afs::build(files));
    std::vector<unsigned char> pt((size_t)KDXF_CalcPtinfoSize((int32_t)files.size(), 1));
    ASSERT_EQ(KDXF_LoadPartition(2, arc.c_str(), reinterpret_cast<KDXF_PTINFO*>(pt.data())), 0);
    mwPlySetSyncMode(ply, 0);
    auto inRing = [&] { return ply->sj_ring->vtbl->GetNumData(ply->sj_ring, SJ_LIN_DATA); };

    const struct {
        int32_t fid;
        bool found;
    } cases[] = {{1, true}, {7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fid);
        // Both cases first play the entry that exists, in order to leave undecoded bytes in the
        // ring. The start under test is the later one, made inside the hook's scope.
        mwPlyStartAfs(ply, 2, 1);
        SVM_ExecSvrFunc(SVM_SVTYPE_MAIN);  // opens the entry and starts the reader
        for (int i = 0; i < 500 && inRing() == 0; i++) {
            SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
            lxCiFinishPending();
        }
        const int32_t left = inRing();
        ASSERT_GT(left, 0);
        mwPlyStop(ply);
        frames.clear();
        msgs.Clear();

        // The -1 values reveal a hook that was never called: ring_before would then differ from
        // `left`, which is above 0. The two core values alone would not show it, since -1 equals
        // -1.
        int32_t ring_before = -1, ring_after = -1, core_before = -1, core_after = -1;
        {
            HeldAfsLookup hold([&] {
                ring_before = inRing();
                core_before = SFD_GetHnStat(ply->sfd);
                for (int i = 0; i < 8; i++) {  // what the decoder's thread runs meanwhile
                    SVM_ExecSvrFunc(SVM_SVTYPE_VSYNC);
                    // Decode passes repeat while they return non-zero, at most 64 for each blank,
                    // so a decoder that always reports work cannot hang the test.
                    for (int j = 0; j < 64 && mwPlyExecDecServer() != 0; j++) {
                    }
                }
                ring_after = inRing();
                core_after = SFD_GetHnStat(ply->sfd);
            });
            mwPlyStartAfs(ply, 2, c.fid);
        }
        EXPECT_EQ(ring_before, left);
        EXPECT_EQ(ring_after, left);
        EXPECT_EQ(core_after, core_before);
        EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
        EXPECT_EQ(ply->req_flg, c.found ? 1 : 0);
        EXPECT_EQ(msgs.Has("E211151 KDXF_GetFnameRangeEx() faild."), !c.found);

        if (c.found) {
            ASSERT_TRUE(PlayToEnd());
            EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
            EXPECT_EQ(frames.size(), (size_t)kFrames);
        } else {
            // No request is pending after a failed look-up, so no main pass will empty the ring
            // later. The start has to have done it already, from `left` bytes down to 0.
            EXPECT_EQ(inRing(), 0);
            for (int i = 0; i < 20; i++)
                Tick(ply);
            EXPECT_EQ(inRing(), 0);
            EXPECT_LE(SFD_GetHnStat(ply->sfd), SFD_STAT_PREP);
            EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
            EXPECT_TRUE(frames.empty());
        }
    }
}

TEST_F(MwPly, FileAndAfsEntryGiveTheSameFrames)
{
    std::string name = MovieFile();
    mwPlySetSyncMode(ply, 1);
    mwPlyStartFname(ply, name.c_str());
    ASSERT_TRUE(PlayToEnd());
    // Copied, because the archive play below collects into the same list after it is cleared.
    std::vector<mwtest::Frame> from_file = frames;
    ASSERT_EQ(from_file.size(), (size_t)kFrames);

    std::vector<std::string> files = {std::string(5000, 'x'), movie, std::string(100, 'y')};
    std::string arc = hostFile("movies.afs", afs::build(files));
    std::vector<unsigned char> pt((size_t)KDXF_CalcPtinfoSize(3, 1));
    ASSERT_EQ(KDXF_LoadPartition(2, arc.c_str(), reinterpret_cast<KDXF_PTINFO*>(pt.data())), 0);
    frames.clear();
    mwPlyStartAfs(ply, 2, 1);
    EXPECT_EQ(ply->req_sct, (int32_t)afs::startSector(files, 1));
    ASSERT_TRUE(PlayToEnd());
    ASSERT_EQ(frames.size(), from_file.size());
    for (size_t i = 0; i < frames.size(); i++) {
        EXPECT_EQ(frames[i].hash, from_file[i].hash) << i;
        // The times may have different units, so they are compared as fractions: 1/25 and 40/1000
        // match because 1 * 1000 = 40 * 25. The products are taken in 64 bits so that they do not
        // overflow.
        EXPECT_EQ((int64_t)frames[i].time * from_file[i].tunit, (int64_t)from_file[i].time * frames[i].tunit) << i;
    }

    msgs.Clear();
    mwPlyStartAfs(ply, 2, 7);
    EXPECT_TRUE(msgs.Has("E211151 KDXF_GetFnameRangeEx() faild."));
    EXPECT_EQ(ply->req_flg, 0);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
}

TEST_F(MwPly, PlayingFromMemoryWritesNothingOutsideTheWorkArea)
{
    MovieFile();
    MwsfdCrePrm c = mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH, MWSFD_COMPO_AUTO);
    const int32_t size = mwPlyCalcWorkCprmSfd(&c);
    constexpr size_t kGuard = 4096;
    // The work area lies between two strips of 4096 bytes, all filled with 0xA5. It runs from
    // kGuard up to kGuard + size, so a write just before or just after it changes a strip.
    std::vector<uint8_t> area(size + 2 * kGuard, 0xA5);
    c.work_area = area.data() + kGuard;
    c.work_area_size = size;
    MWPLY* mem = mwPlyCreateSfd(&c);
    ASSERT_NE(mem, nullptr);
    mwPlySetSyncMode(mem, 0);
    mwPlyStartMem(mem, movie.data(), (int32_t)movie.size());
    EXPECT_TRUE(TickUntil(mem, [&] { return mwPlyGetStat(mem) == MWSFD_STAT_PLAYEND; }));
    EXPECT_EQ(frames.size(), (size_t)kFrames);
    // Destroyed before the strips are checked, so writes made while taking the handle down are
    // covered too, and before `area` is freed at the end of the test.
    mwPlyDestroy(mem);
    for (size_t i = 0; i < kGuard; i++) {
        ASSERT_EQ(area[i], 0xA5) << i;
        ASSERT_EQ(area[kGuard + size + i], 0xA5) << i;
    }
}

TEST_F(MwPly, CallersJointPlaysLinkedUntilTheSupplyEnds)
{
    MovieFile();
    std::vector<char> buf;
    SJ_HANDLE sj = JointHolding(buf, movie);
    ASSERT_NE(sj, nullptr);
    mwPlySetSyncMode(ply, 0);
    mwPlyStartSj(ply, sj);
    EXPECT_EQ(ply->link_flg, 1);
    EXPECT_EQ(ply->sj_in, sj);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PREP);
    for (int i = 0; i < 20; i++)
        Tick(ply);
    // The ring holds the whole movie, but on a linked handle more could follow. Twenty ticks must
    // not bring PLAYEND; only the terminated supply below allows it.
    EXPECT_NE(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);  // linked: the end waits for the supply
    mwPlyTermSupply(ply);
    EXPECT_TRUE(PlayToEnd());
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    EXPECT_EQ(frames.size(), (size_t)kFrames);
    // The handle still has the joint as its input, so it is stopped before the joint is destroyed.
    mwPlyStop(ply);
    sj->vtbl->Destroy(sj);
}

// Without the system end code a movie ends once its input is complete and
// every byte has been consumed: a movie in memory is complete from the
// start, a caller's joint once the supply is terminated.
TEST_F(MwPly, MovieWithoutEndCodeEndsWhenItsCompleteInputIsConsumed)
{
    MovieFile();
    const uint8_t end[] = {0x00, 0x00, 0x01, 0xB9};
    ASSERT_GE(movie.size(), 4u);
    // Makes sure that the four bytes cut off below are exactly the MPEG program end code and not
    // picture data, so all twelve frames can still be expected.
    ASSERT_EQ(memcmp(movie.data() + movie.size() - 4, end, 4), 0);
    std::string cut(movie.begin(), movie.end() - 4);
    for (bool fromMemory : {true, false}) {
        SCOPED_TRACE(fromMemory ? "memory" : "caller's joint");
        frames.clear();
        std::vector<char> buf;
        SJ_HANDLE sj = nullptr;
        mwPlySetSyncMode(ply, 0);
        if (fromMemory) {
            mwPlyStartMem(ply, cut.data(), (int32_t)cut.size());
        } else {
            sj = JointHolding(buf, cut);
            ASSERT_NE(sj, nullptr);
            mwPlyStartSj(ply, sj);
            // Ended right after the start, with all bytes already in the joint. The memory start
            // needs no such call, because its length is known from the beginning.
            mwPlyTermSupply(ply);
        }
        EXPECT_TRUE(PlayToEnd());
        EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
        EXPECT_EQ(frames.size(), (size_t)kFrames);
        mwPlyStop(ply);
        if (sj != nullptr)
            sj->vtbl->Destroy(sj);
    }
}

TEST_F(MwPly, TimeStartsAtZeroOverOneAndRunsWhilePlaying)
{
    // Starting from -5 shows that the call writes both outputs. Before any play the time is 0 over
    // 1, so a caller can divide by the unit without a check.
    int32_t t = -5, u = -5;
    mwPlyGetTime(ply, &t, &u);
    EXPECT_EQ(t, 0);
    EXPECT_EQ(u, 1);
    std::string name = MovieFile();
    mwPlySetSyncMode(ply, 1);
    mwPlyStartFname(ply, name.c_str());
    ASSERT_TRUE(TickUntil(ply, [&] { return frames.size() >= 4; }));
    mwPlyGetTime(ply, &t, &u);
    ASSERT_GT(u, 0);
    EXPECT_GT((int64_t)t * 1000 / u, 0);
    // A null handle is reported and still gives 0 over 1, replacing the running time that the last
    // call left in t and u.
    mwPlyGetTime(nullptr, &t, &u);
    EXPECT_TRUE(msgs.Has("E1122603 mwPlyGetTime; handle is invalid."));
    EXPECT_EQ(t, 0);
    EXPECT_EQ(u, 1);
}

TEST_F(MwPly, LoopedPlayShowsPlayingWhileItRestarts)
{
    struct Case {
        int32_t stat, sl_sw, active, phase, shown;
    } cases[] = {
        {MWSFD_STAT_PLAYEND, 1, 1, 2, MWSFD_STAT_PLAYING}, {MWSFD_STAT_PLAYEND, 1, 1, 3, MWSFD_STAT_PLAYING},
        {MWSFD_STAT_PLAYEND, 1, 1, 1, MWSFD_STAT_PLAYEND}, {MWSFD_STAT_PLAYEND, 0, 1, 2, MWSFD_STAT_PLAYEND},
        {MWSFD_STAT_PLAYEND, 1, 0, 2, MWSFD_STAT_PLAYEND}, {MWSFD_STAT_ERROR, 1, 1, 2, MWSFD_STAT_ERROR},
    };
    // The fields are set directly and nothing is played. PLAYEND is shown as PLAYING only with
    // sl_sw and lp_active set and the phase at 2 or 3; phase 1 or either switch at 0 lets it
    // through, and ERROR is not hidden. mwPlyGetRareStat gives the stored status in every case.
    for (const Case& c : cases) {
        ply->stat = c.stat;
        ply->sl_sw = c.sl_sw;
        ply->lp_active = c.active;
        ply->lp_phase = c.phase;
        EXPECT_EQ(mwPlyGetStat(ply), c.shown) << c.stat << c.sl_sw << c.active << c.phase;
        EXPECT_EQ(mwPlyGetRareStat(ply), c.stat);
    }
}

TEST_F(MwPly, IPictureStartChecksItsTableAndPlaysTheRangeOfItsEntries)
{
    // Three pairs, each beginning with a byte offset. The second numbers rise by one here, while
    // the refused table below jumps from 0 to 3. The count is in pairs, so a start of 3 is already
    // past the end.
    const int32_t table[] = {0, 0, 4096, 1, 10240, 2};
    struct Case {
        const char* name;
        int32_t start, num;
        const int32_t* tbl;
        int32_t count;
    } bad[] = {{"i.sfd", 3, 1, table, 3}, {"i.sfd", 0, 1, table, 0}, {nullptr, 0, 1, table, 3},
               {"i.sfd", 0, 1, nullptr, 3}};
    for (const Case& c : bad) {
        msgs.Clear();
        mwPlyStartIpicture(ply, c.name, c.start, c.num, c.tbl, c.count);
        EXPECT_EQ(msgs.list, std::vector<std::string>{"E7021901 mwPlyStartIpicture: parametar error."});
    }
    const int32_t notonly[] = {0, 0, 4096, 3};
    msgs.Clear();
    mwPlyStartIpicture(ply, "i.sfd", 0, 1, notonly, 2);
    EXPECT_EQ(msgs.list, std::vector<std::string>{
                             "E7021901 mwPlyStartIpicture: seekipic_tbl indicates that data is not only I picture."});
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP);

    // Entry 1 begins at byte 4096, which is sector 2, and the next entry at 10240, which is sector
    // 5. The count is that distance plus two sectors: 5 - 2 + 2 = 5.
    mwPlyStartIpicture(ply, "i.sfd", 1, 1, table, 3);
    EXPECT_EQ(ply->req_sct, 2);
    EXPECT_EQ(ply->req_nsct, 10240 / 2048 - 2 + 2);
    int32_t c73 = 0;
    SFD_GetCond(ply->sfd, 73, &c73);
    EXPECT_EQ(c73, 1);
    mwPlyStartIpicture(ply, "i.sfd", 1, 0, table, 3);
    EXPECT_EQ(ply->req_nsct, 10240 / 2048 - 2 + 2);  // 0 entries count as 1
    // Nine entries from entry 1 run past the table, so there is no following offset to end the
    // range at, and the count becomes the largest one, 0xFFFFF.
    mwPlyStartIpicture(ply, "i.sfd", 1, 9, table, 3);
    EXPECT_EQ(ply->req_nsct, 0xFFFFF);
}

TEST_F(MwPly, StartsAndStopsWhileTheServerThreadsRunLeaveNoHandleHalfStarted)
{
    std::string name = MovieFile();
    mwPlySetSyncMode(ply, 0);
    // From here real server threads run the passes beside the test, unlike the tests above, which
    // drive them by hand.
    ASSERT_EQ(KDXM_SetupFramework(3, nullptr), 1);
    for (int i = 0; i < 30; i++) {
        mwPlyStartFname(ply, name.c_str());
        // Until the main pass opens the file no decode pass may move the
        // handle on: it is in PREP with its core reset and asked to stand by.
        ASSERT_EQ(ply->stat, MWSFD_STAT_PREP) << i;
        ASSERT_EQ(ply->req_flg, 1);
        ASSERT_EQ(ply->sfd->reqstat, SFD_STAT_PREPEND);
        ASSERT_EQ(SFD_GetHnStat(ply->sfd), SFD_STAT_STOP) << i;
        // Between 0 and 5 main passes go by before the stop, so it meets the play at different
        // stages. Since i % 6 is even just when i is, direct stops come after 0, 2 or 4 passes and
        // requested ones after 1, 3 or 5.
        for (int k = 0; k < i % 6; k++) {
            KDXM_ExecMain();
            SfdFrmInf* f = nullptr;
            if (SFD_GetFrm(ply->sfd, &f) == 0 && f != nullptr)
                SFD_RelFrm(ply->sfd, f);
            // The framework's server threads run beside this one by design:
            // the next vertical blank lets their passes fall between the calls.
            KDXM_WaitVsync();
        }
        if (i % 2 == 0) {
            mwPlyStop(ply);
            // A direct stop is complete when it returns, even with the threads running, and has
            // withdrawn any open still asked for. The requested stop in the other branch has to be
            // waited for.
            ASSERT_EQ(ply->stat, MWSFD_STAT_STOP);
            ASSERT_EQ(ply->req_flg, 0);
        } else {
            mwPlyRequestStop(ply);
            for (int k = 0; k < 2000 && mwPlyGetStat(ply) != MWSFD_STAT_STOP; k++) {
                KDXM_ExecMain();
                // The stop completes in a pass of the server threads, which run at the blanks.
                KDXM_WaitVsync();
            }
            ASSERT_EQ(mwPlyGetStat(ply), MWSFD_STAT_STOP) << i;
        }
    }
    // After thirty broken-off plays the same handle must still give one whole movie, with no frame
    // lost or left over from before.
    mwPlyStartFname(ply, name.c_str());
    int taken = 0;
    for (int k = 0; k < 20000 && mwPlyGetStat(ply) != MWSFD_STAT_PLAYEND; k++) {
        KDXM_ExecMain();
        SfdFrmInf* f = nullptr;
        while (SFD_GetFrm(ply->sfd, &f) == 0 && f != nullptr) {
            taken++;
            SFD_RelFrm(ply->sfd, f);
            // Cleared so that the next round of the loop tests what that call delivered, and a
            // frame already released cannot be counted or released again.
            f = nullptr;
        }
        // As the game's main loop does, one pass for each vertical blank.
        KDXM_WaitVsync();
    }
    // The framework is shut down before the results are compared, so its server threads are not
    // left running into the fixture's teardown.
    KDXM_ShutdownFramework();
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    EXPECT_EQ(taken, kFrames);
}

}  // namespace
