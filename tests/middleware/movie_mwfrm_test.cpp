// Frame interface of the movie library: taking and giving back frames, the
// drop rule, the plane layout, the header ring and its audio decisions.
#include <gtest/gtest.h>


#include "middleware/movie/mwsfdfrm.h"
#include "tests/common/test_env.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

// Both sizes are multiples of 16, giving 10 x 7 macroblocks, so the kW / 16 compared below is
// exact.
constexpr int kW = 160, kH = 112, kFrames = 12;

class MwFrm : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        // A failed ASSERT in the base SetUp returns only from that function, so it has to be asked
        // for here before the handle is made.
        if (HasFatalFailure())
            return;
        if (!mplextest::toolsPresent())
            GTEST_SKIP() << "mpeg2enc or mplex not installed";
        ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH));
        ASSERT_NE(ply, nullptr);
    }
    void StartMovie()
    {
        // Being static, the movie is encoded once and shared by the tests of a run. The file is
        // written again for each start.
        static mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
        ASSERT_FALSE(enc.mpg.empty());
        std::string name = hostFile("m.mpg", std::string(enc.mpg.begin(), enc.mpg.end()));
        mwPlyStartFname(ply, name.c_str());
    }
    // Drives the servers without taking frames until one is shown.
    bool TickUntilFrame(MwsfdFrmObj* frm)
    {
        // On success the frame is still taken. The caller has to release it with mwPlyRelCurFrm
        // before it can get a different one.
        return TickUntil(ply, [&] {
            Tick(ply, false);
            mwPlyGetCurFrm(ply, frm);
            return frm->bufadr != nullptr;
        });
    }
    // Decoded frames of the pool waiting for output.
    int32_t Waiting()
    {
        // Reads the core's frame table directly and takes nothing, so counting does not change
        // what is waiting. Entries without a buffer are skipped, and both standby states count,
        // the one for reference frames included.
        const SfdMpvfFrm* f = SFMPVF_GetFrmObj(ply->sfd);
        int32_t n = 0;
        for (int i = 0; i < SFMPVF_FRM_MAX; i++)
            n += f[i].buf != nullptr && (f[i].stat == SFMPVF_STBY || f[i].stat == SFMPVF_REFSTBY);
        return n;
    }
    // Ticks without taking frames until the core has at least n frames waiting.
    bool WaitReady(int32_t n)
    {
        // The limit of 200 ticks ends the wait when the core cannot hold n frames ready. The
        // result is then false and the test fails instead of hanging.
        for (int i = 0; i < 200 && Waiting() < n; i++)
            Tick(ply, false);
        return Waiting() >= n;
    }
    SfdPlyInf CoreInf()
    {
        SfdPlyInf pi;
        // A function that returns a value cannot use ASSERT, so a failure is recorded here and the
        // record is returned all the same.
        EXPECT_EQ(SFD_GetPlyInf(ply->sfd, &pi), 0);
        return pi;
    }
    static sfdw::Bytes Header(int fx, std::vector<uint8_t> audio_codecs, uint32_t frames = kFrames)
    {
        return mwtest::MovieHeader(kW, kH, frames, fx, audio_codecs);
    }
    void FeedHeader(const sfdw::Bytes& h) { mwtest::FeedHeader(ply, h); }

    MWPLY* ply = nullptr;
};

TEST_F(MwFrm, FrameTakenTwiceIsTheSameAndOneReleaseGivesItBack)
{
    StartMovie();
    MwsfdFrmObj a, b;
    ASSERT_TRUE(TickUntilFrame(&a));
    mwPlyGetCurFrm(ply, &b);
    EXPECT_EQ(b.bufadr, a.bufadr);
    EXPECT_EQ(b.fno, a.fno);
    // The core's release counter shows whether a release went through. Two gets and two releases
    // may raise it by one only, since the second get hands out the frame already held and the
    // second release finds none.
    const int32_t rel0 = CoreInf().nrel;
    mwPlyRelCurFrm(ply);
    EXPECT_EQ(CoreInf().nrel, rel0 + 1);
    mwPlyRelCurFrm(ply);
    EXPECT_EQ(CoreInf().nrel, rel0 + 1);
    EXPECT_EQ(a.width, kW);
    EXPECT_EQ(a.height, kH);
    EXPECT_EQ(a.x_mb, kW / 16);
    EXPECT_EQ(a.buffmt, 3);
}

TEST_F(MwFrm, WithoutFrameSyncOneCallDropsTheDueFramesButTheLast)
{
    StartMovie();
    mwPlySetFrmSync(ply, 0);
    EXPECT_EQ(mwPlyGetFrmSync(ply), 0);
    MwsfdFrmObj f;
    ASSERT_TRUE(TickUntilFrame(&f));
    const int32_t first = f.fno;
    mwPlyRelCurFrm(ply);
    // With no frame taken during these ticks, several become due at once, which is what the drop
    // rule needs.
    for (int i = 0; i < 20; i++)
        Tick(ply, false);
    ASSERT_EQ(mwPlyIsNextFrmReady(ply), 1);
    const int32_t before = mwPlyGetNumSkipDisp(ply);
    mwPlyGetCurFrm(ply, &f);
    ASSERT_NE(f.bufadr, nullptr);
    const int32_t dropped = mwPlyGetNumSkipDisp(ply) - before;
    // At least one frame has to be dropped or the test would prove nothing, and one call may not
    // drop more than nfrm_pool_wk.
    EXPECT_GE(dropped, 1);
    EXPECT_LE(dropped, ply->cprm.nfrm_pool_wk);
    // If frame 0 was shown first and 2 frames are dropped, those are 1 and 2, and 0 + 2 + 1 = 3 is
    // shown.
    EXPECT_EQ(f.fno, first + dropped + 1) << "the frame after the dropped ones is shown";
    // Dropping ends for one of two reasons: the limit was reached, or no further frame is due
    // after the one shown.
    EXPECT_TRUE(dropped == ply->cprm.nfrm_pool_wk || mwPlyIsNextFrmReady(ply) == 0);
    EXPECT_EQ(mwPlyGetNumDropFrm(ply), mwPlyGetNumSkipDisp(ply) + mwPlyGetNumSkipDec(ply));
}

// The core keeps fewer ready frames than its pool, so four ready frames under
// a limit of 3 come from a larger pool with the handle's limit set to 3.
TEST_F(MwFrm, WithoutFrameSyncOneCallDropsAtMostThePoolSize)
{
    // This handle takes the place of the one from SetUp in the member, because the pool size is
    // fixed at creation.
    ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH, 17, 8));
    ASSERT_NE(ply, nullptr);
    StartMovie();
    mwPlySetFrmSync(ply, 0);
    MwsfdFrmObj f;
    ASSERT_TRUE(TickUntilFrame(&f));
    const int32_t first = f.fno;
    mwPlyRelCurFrm(ply);
    ASSERT_TRUE(WaitReady(6));
    // Waiting frames are not yet due frames. These ticks let the movie's time pass so that more
    // than three can be dropped.
    for (int i = 0; i < 6; i++)
        Tick(ply, false);
    // The limit is lowered only around the one call and put back at once, as the pool itself still
    // has 8 frames. After frame 0, the call drops 1, 2 and 3 and shows 4, with later frames still
    // ready.
    ply->cprm.nfrm_pool_wk = 3;
    const int32_t before = mwPlyGetNumSkipDisp(ply);
    mwPlyGetCurFrm(ply, &f);
    ply->cprm.nfrm_pool_wk = 8;
    ASSERT_NE(f.bufadr, nullptr);
    EXPECT_EQ(mwPlyGetNumSkipDisp(ply) - before, 3);
    EXPECT_EQ(f.fno, first + 4) << "three dropped, the fourth shown";
    EXPECT_EQ(mwPlyIsNextFrmReady(ply), 1);
}

TEST_F(MwFrm, WithFrameSyncEveryFrameNumberAppearsOnce)
{
    StartMovie();
    std::vector<int32_t> fnos;
    // Frame sync is on from creation, so nothing sets it here. The loop ends when the status
    // reaches play end, and 3000 ticks bound it if that never happens.
    for (int i = 0; i < 3000 && mwPlyGetStat(ply) < MWSFD_STAT_PLAYEND; i++) {
        Tick(ply, false);
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply, &f);
        if (f.bufadr != nullptr) {
            fnos.push_back(f.fno);
            // Without this release the next call would return the same frame and its number would
            // be listed again.
            mwPlyRelCurFrm(ply);
        }
    }
    std::vector<int32_t> want;
    for (int i = 0; i < kFrames; i++)
        want.push_back(i);
    EXPECT_EQ(fnos, want);
    EXPECT_EQ(mwPlyGetNumSkipDisp(ply), 0);
}

TEST_F(MwFrm, MixingTheTwoInterfacesIsReportedAndStillProceeds)
{
    StartMovie();
    MwsfdFrmObj f;
    // TickUntilFrame takes its frame with mwPlyGetCurFrm, so the handle already belongs to that
    // interface when mwPlyGetFrm is called below.
    ASSERT_TRUE(TickUntilFrame(&f));
    mwPlyRelCurFrm(ply);
    EXPECT_FALSE(msgs.Has("E4110902 Don't use another type get/rel frame API together."));
    int32_t id = 0;
    mwPlyGetFrm(ply, &id, &f);
    EXPECT_TRUE(msgs.Has("E4110902 Don't use another type get/rel frame API together."));
    // The message is only a warning: the call goes on and switches the handle to the interface
    // with frame IDs.
    EXPECT_EQ(ply->frm_if, MWSFD_FRMIF_ID);
}

TEST_F(MwFrm, InvalidHandlesReportAndGiveNeutralResults)
{
    MwsfdFrmObj f;
    // The fill makes the clearing visible, because a call that merely returned would leave 0x5A in
    // the record.
    memset(&f, 0x5A, sizeof(f));
    mwPlyGetCurFrm(nullptr, &f);
    EXPECT_TRUE(msgs.Has("E1122614 mwPlyGetCurFrm: handle is invalid."));
    const MwsfdFrmObj zero{};
    EXPECT_EQ(memcmp(&f, &zero, sizeof(f)), 0);
    int32_t id = 7;
    EXPECT_EQ(mwPlyGetFrm(nullptr, &id, &f), 0);
    EXPECT_EQ(f.frmid, -1);
    EXPECT_EQ(mwPlyGetNumSkipDisp(nullptr), 0);
    EXPECT_EQ(mwPlyIsNextFrmReady(nullptr), 0);
    for (const char* m : {"E410131 mwPlyGetFrm: handle is invalid.", "E202231 mwPlyGetNumSkipDisp: handle is invalid.",
                          "E1122618 mwPlyIsNextFrmReady: handle is invalid."})
        EXPECT_TRUE(msgs.Has(m)) << m;
}

TEST(MwFrmPlane, PlanesFollowTheFrameBufferLayout)
{
    // Pitches round up to 128 and heights to whole macroblocks. For 100 x 50, luma is 112 wide, so
    // 128, and 64 lines high, while chroma is 56 wide, also 128, and 32 lines high. Cb thus starts
    // at 128 * 64 = 8192 and Cr 4096 bytes later.
    struct Case {
        int w, h;
        int32_t ypitch, cpitch, cb, cr;
    } cases[] = {
        {640, 480, 640, 384, 307200, 307200 + 92160},
        {100, 50, 128, 128, 128 * 64, 128 * 64 + 128 * 32},
        {16, 16, 128, 128, 128 * 16, 128 * 16 + 128 * 8},
    };
    // One byte is enough because only addresses are compared. The luma pointer must equal the
    // address passed in, with no rounding up.
    static char buf[1];
    for (const Case& c : cases) {
        MwsfdYccPlane p;
        mwPlyCalcYccPlane(buf, c.w, c.h, &p);
        EXPECT_EQ(p.y_ptr, buf) << c.w;
        EXPECT_EQ(p.y_width, c.ypitch) << c.w;
        EXPECT_EQ(p.cb_width, c.cpitch) << c.w;
        EXPECT_EQ(p.cr_width, c.cpitch) << c.w;
        EXPECT_EQ(p.cb_ptr - buf, c.cb) << c.w;
        EXPECT_EQ(p.cr_ptr - buf, c.cr) << c.w;
    }
}

TEST_F(MwFrm, ShortPictureUserBufferIsRefusedAndChangesNothing)
{
    // With 64 bytes for each picture, room for five is refused and room for six accepted. The
    // refusal leaves pu on the default buffer, and a null buffer later brings the handle back to
    // it.
    static char small[64 * 5];
    mwPlyAttachPicUsrBuf(ply, small, (int32_t)sizeof(small), 64);
    EXPECT_TRUE(msgs.Has("E02120503 mwPlyAttachPicUsrBuf(): bufsize is short."));
    EXPECT_EQ(ply->pu, &ply->pu_dfl);
    static char big[64 * 6];
    mwPlyAttachPicUsrBuf(ply, big, (int32_t)sizeof(big), 64);
    EXPECT_EQ(ply->pu, &ply->pu_usr);
    EXPECT_EQ(ply->pu_usr.buf, big);
    mwPlyAttachPicUsrBuf(ply, nullptr, 0, 0);
    EXPECT_EQ(ply->pu, &ply->pu_dfl);
}

TEST_F(MwFrm, HeaderRingMapsEffectTypesAndLinkedFilesTakeSuccessiveEntries)
{
    EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 0);
    // Each pair is the effect type in the header and the number stored for it. Types 0 and 5 have
    // no number of their own and become 17.
    const int32_t fx[][2] = {{1, 33}, {3, 81}, {6, 97}, {0, 17}, {5, 17}};
    int n = 0;
    for (const auto& c : fx) {
        // Every header gets its own frame total, from 100 upwards, so the entry that a query reads
        // can be told from its answer.
        FeedHeader(Header(c[0], {}, (uint32_t)(100 + n)));
        const MwsfdHdrRingEnt& e = ply->hdr[n];
        EXPECT_EQ(e.valid, 1) << n;
        EXPECT_EQ(e.seq, n);
        EXPECT_EQ(e.fx_type, c[1]) << c[0];
        EXPECT_EQ(e.total_frm, 100 + n);
        EXPECT_EQ(e.width, kW);
        n++;
    }
    ply->cur_file = 1;
    EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 101);
    // Entry 1 stores 81, yet the query answers 65, while the 33 of entry 0 comes back unchanged.
    // The stored value and the reported one are therefore not interchangeable.
    EXPECT_EQ(mwPlyGetFxType(ply), 65);
    ply->cur_file = 0;
    EXPECT_EQ(mwPlyGetFxType(ply), 33);
    // Together with the five above, this feeds one header more than the ring holds. The last one
    // wraps round and replaces entry 0, with MWSFD_NHDR_RING as its sequence number.
    for (int i = n; i < MWSFD_NHDR_RING + 1; i++)
        FeedHeader(Header(1, {}));
    EXPECT_EQ(ply->hdr[0].seq, MWSFD_NHDR_RING);
    EXPECT_EQ(ply->ring_pos, 1);
    sfdw::Bytes shortHdr = Header(1, {});
    // At 2047 bytes the data is one short of a 2048-byte header. It takes no ring entry, but nhdr
    // still counts it, so the counter may run ahead of the ring.
    mwsffrm_CallbackAnalyzeSfdHeader(ply, reinterpret_cast<const char*>(shortHdr.data()), 2047);
    EXPECT_EQ(ply->ring_pos, 1);
    EXPECT_EQ(ply->nhdr, MWSFD_NHDR_RING + 2);
    MWSFFRM_InitSfhInfTable(ply);
    EXPECT_EQ(mwPlyGetTotalFrmNum(ply), 0);
    EXPECT_EQ(mwPlyGetFxType(ply), 17);
}

TEST_F(MwFrm, FirstHeaderDecidesWhetherTheMoviesOwnAudioPlays)
{
    struct Case {
        std::vector<uint8_t> codecs;
        int32_t aplay;
    } cases[] = {
        {{0x21}, 1},
        {{}, 0},
    };
    ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD, kW, kH));
    ASSERT_NE(ply, nullptr);
    for (const Case& c : cases) {
        // Clearing the table stands in for a new start: the next header counts as the first again.
        MWSFFRM_InitSfhInfTable(ply);
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, 1);
        FeedHeader(Header(1, c.codecs));
        int32_t v = -1;
        SFD_GetCond(ply->sfd, SFD_COND_APLAY, &v);
        EXPECT_EQ(v, c.aplay) << c.codecs.size();
        EXPECT_EQ(ply->aud_tbl_flg, 1);
        // Audio is switched back on, so that a second header without audio would turn it off if it
        // were still allowed to decide.
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, 1);
        FeedHeader(Header(1, {}));
        SFD_GetCond(ply->sfd, SFD_COND_APLAY, &v);
        EXPECT_EQ(v, 1) << "only the first header after a start decides";
    }
}

}  // namespace
