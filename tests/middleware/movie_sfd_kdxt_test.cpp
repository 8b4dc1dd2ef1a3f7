// KDX audio unit and audio output unit of the movie player core: a movie of
// test-made video and KDX sound played through the core with its sound
// captured from the output stand-in, and the unit's own cases (creation,
// player errors, pause and step, the audio clock, seek alignment).
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "middleware/kdx/psm.h"
#include "middleware/kdx/psm_out.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_kdxt.h"
#include "middleware/movie/sfd_mem.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_mpvf.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_see.h"
#include "middleware/movie/sfd_vom.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_sfd_writer.h"

namespace {

using namespace kdxtt;

// A zero-initialised unit, so it offers the core no work to do; Create puts it in the video decode
// slot when a test needs sound alone.
const SfdTrIf kIdleUnit = {};

// Receives the vector as the user object given to SFD_SetErrFn. Codes are kept unsigned so that
// they compare directly with literals such as 0xFF000C06u, which are negative as int32_t.
void RecordErr(void* obj, int32_t code)
{
    static_cast<std::vector<uint32_t>*>(obj)->push_back((uint32_t)code);
}

// An SFD movie: the header pack, then video and audio packs of 2048 bytes
// interleaved in proportion to their sizes.
std::vector<uint8_t> WriteMovie(const std::vector<uint8_t>& m1v, const std::vector<uint8_t>& kdx)
{
    const uint32_t mux = 2000;
    std::vector<uint8_t> out = sfdw::writeHeader(sfdw::sampleHeader(mux, mux * 50), sfdw::sampleStreams());
    std::vector<uint8_t> v = sfdw::writePackets(0xE0, m1v, mux), a = sfdw::writePackets(0xC0, kdx, mux);
    // The division counts whole 2048-byte packs, so both inputs must be a multiple of that size; a
    // partial pack at the end would not be copied.
    size_t nv = v.size() / 2048, na = a.size() / 2048, iv = 0, ia = 0;
    while (iv < nv || ia < na) {
        // Takes video while its share iv/nv is not ahead of the audio share ia/na,
        // cross-multiplied so that an empty audio side divides by nothing. Once one side runs out
        // the other supplies the rest. With nv = 4 and na = 2 the packs come out as V A V V A V.
        bool video = ia >= na || (iv < nv && iv * na <= ia * nv);
        const std::vector<uint8_t>& src = video ? v : a;
        size_t& i = video ? iv : ia;
        out.insert(out.end(), src.begin() + (long)(i * 2048), src.begin() + (long)((i + 1) * 2048));
        i++;
    }
    return out;
}

// Fixture around one player handle. SetUp starts the library and hands over the work memory,
// Create builds the handle with its supply joint, and a test then either supplies a movie through
// the core or calls the unit functions directly. The library works in vectors owned by the
// fixture, so they must not be resized while a handle exists.
class SfdKdxt : public KdxtEnv {
protected:
    // Set in the constructor because gtest runs it before SetUp, so the flag is in place when
    // KdxtEnv::SetUp starts.
    SfdKdxt() { capture_ = true; }

    void SetUp() override
    {
        KdxtEnv::SetUp();
        // A failed ASSERT inside the base SetUp returns from that function alone, so the failure
        // has to be checked here before going on.
        if (HasFatalFailure())
            return;
        static const SfdTrIf* entries[] = {&SFD_tr_in_mem, &SFD_tr_sd_mps,    &SFD_tr_vd_mpv,
                                           &SFD_tr_ad_kdxt, &SFD_tr_ao_auto_p, &SFD_tr_vo_manu, nullptr};
        // The unit list ends with a null entry. 59940 is the vertical blank rate in thousandths of
        // a hertz, 59.94 Hz, the figure the picture test uses again for its display tolerance.
        SfdInitPara para = {entries, 59940};
        ASSERT_EQ(SFD_Init(&para), 0);
        // Set after SFD_Init has succeeded, so TearDown never finishes a library that did not
        // start.
        started_ = true;
        // A null handle installs the library-wide error function, which catches errors raised when
        // there is no valid handle to report them on.
        SFD_SetErrFn(nullptr, RecordErr, &liberrs);
        // The extra SFMPVF_PLANE_ALIGN bytes per frame leave room for aligning planes, since a
        // char vector promises no such alignment. Two frames go to the reference area and four to
        // the output area, matching nfrm below.
        int32_t fs = SFMPVF_CalcFrmSize(320, 240) + SFMPVF_PLANE_ALIGN;
        ref_.assign(2 * (size_t)fs, 0);
        frm_.assign(4 * (size_t)fs, 0);
        SfdMpvPara mp{};
        mp.max_width = 320;
        mp.max_height = 240;
        mp.nfrm = 4;
        mp.ref_base = ref_.data();
        mp.frm_base = frm_.data();
        ASSERT_EQ(SFD_SetMpvPara(&mp), 0);
        kibuf_.assign(24012 + 288 + 32, 0);
        kwork_.assign((size_t)WorkSize(2, 1) + 64, 0);
        // The work size passed is 32 bytes less than the vector holds, which keeps the stated
        // range inside the storage even if its start is moved up to a 32-byte boundary. The input
        // buffer has 32 spare bytes for the same reason.
        para_ = {24012, 288, kibuf_.data(), 2, 48000, (int32_t)kwork_.size() - 32, kwork_.data()};
        SFD_SetKdxtPara(&para_);
    }

    void TearDown() override
    {
        // The handle goes first, because it reads from the supply joint, then the joint, then the
        // library, and the base environment last. The null checks let this run after a SetUp or
        // Create that stopped halfway.
        if (hn_ != nullptr)
            SFD_Destroy(hn_);
        if (supply_sj_ != nullptr)
            supply_sj_->vtbl->Destroy(supply_sj_);
        if (started_)
            SFD_Finish();
        KdxtEnv::TearDown();
    }

    // A handle with the memory input and the demultiplexer; the video slot
    // holds the video decode unit or nothing that plays.
    SFD_HANDLE Create(bool video, bool must_succeed = true)
    {
        slots_[SFD_TRSLOT_INPUT] = &SFD_tr_in_mem;
        slots_[SFD_TRSLOT_DEMUX] = &SFD_tr_sd_mps;
        slots_[SFD_TRSLOT_VDEC] = video ? &SFD_tr_vd_mpv : &kIdleUnit;
        slots_[SFD_TRSLOT_ADEC] = &SFD_tr_ad_kdxt;
        slots_[SFD_TRSLOT_VOUT] = &SFD_tr_vo_manu;
        slots_[SFD_TRSLOT_AOUT] = &SFD_tr_ao_auto_p;
        // Room for the 64 KiB video and 32 KiB audio buffers with 256 bytes to spare. Buffer sizes
        // not set below stay zero through the initialiser of cp.
        area_.assign(65536 + 32768 + 256, 0);
        work_.assign(16384, 0);
        SfdCrePara cp = {};
        cp.trsetup = slots_;
        cp.buf = area_.data();
        cp.bufsize[SFD_BUF_VIDEO] = 65536;
        cp.bufsize[SFD_BUF_AUDIO] = 32768;
        cp.pack_size = 2048;
        cp.nfrm_pool = 4;
        cp.max_width = 320;
        cp.max_height = 240;
        cp.buf_fmt = 3;
        cp.work = work_.data();
        cp.worksize = (int32_t)work_.size();
        hn_ = SFD_Create(&cp, 0);
        // hn_ stays null here, so TearDown skips the destroy. The message shows the first library
        // code, or 0 when none was recorded; a test that expects the failure passes must_succeed
        // as false and inspects liberrs itself.
        if (hn_ == nullptr) {
            if (must_succeed)
                ADD_FAILURE() << "creation failed: " << std::hex << (liberrs.empty() ? 0u : liberrs[0]);
            return nullptr;
        }
        // From here on errors of this handle go to errs, separate from the library-wide liberrs.
        SFD_SetErrFn(hn_, RecordErr, &errs);
        supply_.assign(1 << 20, 0);
        supply_sj_ = SJRBF_Create(supply_.data(), (int32_t)supply_.size(), 0);
        SfdSupply sup = {0, supply_sj_, supply_.data(), (int32_t)supply_.size(), 0, 0};
        EXPECT_EQ(SFD_SetSupplySj(hn_, &sup), 0);
        // The video slot holds the idle unit in this case, so video playback is switched off and
        // the core has no pictures to wait for.
        if (!video)
            SFD_SetCond(hn_, SFD_COND_VPLAY, 0);
        return hn_;
    }

    void Supply(const std::vector<uint8_t>& data)
    {
        SfdRingWnd wnd;
        SFD_GetWritePtr(hn_, &wnd);
        // The whole movie must fit in the first contiguous window, so this works for one call on a
        // fresh 1 MiB ring. Supply is then terminated, which is what lets playback reach its end.
        ASSERT_GE((size_t)wnd.len1, data.size());
        memcpy(wnd.ptr1, data.data(), data.size());
        SFD_AddWritePtr(hn_, (int32_t)data.size(), 0);
        SFD_TermSupply(hn_);
    }

    // Valid only after Create has succeeded, as it looks the work up through hn_.
    SfdKdxtWork* W() { return SFKDXT_GetWork(hn_); }

    // Plays a KDX stream until a tenth of a second of samples has played,
    // then holds the output still, so that the samples played stay put;
    // the player's time then. False when the player never gets there.
    bool PlayPastAndHold(int32_t* smpl, int32_t* rate)
    {
        Kdx k = MakeKdx(KdxShape{});
        if (!FeedPlayer(k.bytes))
            return false;
        SFKDXT_Start(hn_, 0, 0, 0);
        // The status is forced by hand because this path never calls SFD_Start or SFD_ExecOne, and
        // the audio clock gives no time outside playing. Callers put the status back to stop when
        // they are done.
        hn_->stat = SFD_STAT_PLAYING;
        const bool played = runUntil([&] {
            KDXT_GetTime(W()->player, smpl, rate);
            return *smpl > 4800;
        });
        // With manual drive on, output periods no longer run by themselves. The time is read again
        // afterwards because more samples may have played between the last poll and the hold.
        PSMOUT_SetManualDrive(1);
        KDXT_GetTime(W()->player, smpl, rate);
        return played;
    }

    // Puts KDX bytes straight into the player's joint and runs the KDX
    // passes until the player has decoded its header.
    bool FeedPlayer(const std::string& bytes)
    {
        int32_t pos = 0;
        // The copy may take less than it is offered, down to nothing when the ring is full, so pos
        // advances by what was taken and a pass gives the player a chance to make room. After 200
        // rounds the loop stops; the result depends on the header being decoded, not on all bytes
        // having gone in.
        for (int i = 0; i < 200 && pos < (int32_t)bytes.size(); i++) {
            pos += sfkdxt_CopyData(hn_, (const uint8_t*)bytes.data() + pos, (int32_t)bytes.size() - pos);
            pass();
        }
        return runUntil([&] { return KDXT_GetStat(W()->player) > KDXT_STAT_HDRDEC; }, 2000);
    }

    SfdKdxtPara para_{};
    bool started_ = false;
    SFD_HANDLE hn_ = nullptr;
    SJ_HANDLE supply_sj_ = nullptr;
    const SfdTrIf* slots_[SFD_TRSLOT_NUM] = {};
    std::vector<char> ref_, frm_, area_, work_, supply_, kibuf_, kwork_;
    std::vector<uint32_t> errs, liberrs;
};

struct Frame {
    int32_t time, tunit;
    int32_t smpl, rate;  // samples played when it was taken
};

// Plays a whole movie with the test as its clock. Each round is one vertical blank: a core pass, a
// sound pass, a look at the time, the collection of due pictures, and last one output period of
// 800 samples. Picture times are then checked against the samples played, and the captured sound
// against the decoder's own output.
TEST_F(SfdKdxt, MoviePlaysItsPicturesOnTheAudioClockAndItsSoundEqualsTheDecoder)
{
    if (!mplextest::toolsPresent())
        GTEST_SKIP() << "mpeg2enc not installed";
    mplextest::Encoded enc = mplextest::encode(64, 48, 12);
    ASSERT_FALSE(enc.m1v.empty());
    KdxShape sp;
    // The twelve pictures at 25 a second last 0.48 s, so the sound is still playing when the last
    // one comes out.
    sp.nblk = 900;  // 28800 samples: 0.6 s, longer than the pictures
    Kdx k = MakeKdx(sp);
    ASSERT_NE(Create(true), nullptr);
    EXPECT_EQ(hn_->cond[SFD_COND_SYNC_MODE], SFD_SYNC_AUDIO);
    // The test runs the output periods itself, one per vertical blank, so
    // the audio clock advances exactly 800 samples a frame however busy the
    // machine is.
    PSMOUT_SetManualDrive(1);
    std::vector<std::vector<int16_t>> out(6);
    // Runs one output period and appends its 800 samples to the capture of the six channels. A
    // period that does not deliver the full 800 adds nothing.
    auto period = [&] {
        PSMOUT_ExecServer();
        std::vector<int16_t> buf[6];
        int16_t* bp[6];
        for (int i = 0; i < 6; i++) {
            buf[i].assign(800, 0);
            bp[i] = buf[i].data();
        }
        if (psmout_GetData(PSM_GetOut(), nullptr, bp, 800) == 800)
            for (int i = 0; i < 6; i++)
                out[(size_t)i].insert(out[(size_t)i].end(), buf[i].begin(), buf[i].end());
    };
    Supply(WriteMovie(enc.m1v, k.s.bytes));
    ASSERT_EQ(SFD_Start(hn_), 0);
    std::vector<Frame> frames;
    int32_t last = -1, lastu = 1;
    for (int i = 0; i < 100000 && hn_->stat != SFD_STAT_PLAYEND; i++) {
        SFD_VbIn();
        hn_->exec_req = 1;
        SFD_ExecOne(hn_);
        pass();
        int32_t t = 0, u = 1;
        SFD_GetTime(hn_, &t, &u);
        // A negative time means the clock has not started, so it takes no part in the comparison.
        // The two times may have different units and are therefore cross-multiplied in 64 bits:
        // t/u must not be below last/lastu.
        if (t >= 0 && last >= 0) {
            ASSERT_GE((int64_t)t * lastu, (int64_t)last * u) << "the audio clock went back";
        }
        if (t >= 0) {
            last = t;
            lastu = u;
        }
        SfdFrmInf* f = nullptr;
        // More than one picture can be due in a round, so they are fetched until none is left.
        // Each goes back at once, since the pool has four frames for twelve pictures, and f is
        // cleared so that an old pointer cannot keep the loop going.
        while (SFD_GetFrm(hn_, &f) == 0 && f != nullptr) {
            Frame fr{f->time, f->tunit, 0, 1};
            KDXT_GetTime(W()->player, &fr.smpl, &fr.rate);
            frames.push_back(fr);
            SFD_RelFrm(hn_, f);
            f = nullptr;
        }
        period();
    }
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(hn_->errinf.code, 0);
    ASSERT_EQ(frames.size(), 12u);
    for (size_t i = 0; i < frames.size(); i++) {
        // Checks time/tunit == i/25 without dividing; picture 3, for example, must be at 0.12 s.
        EXPECT_EQ((int64_t)frames[i].time * 25, (int64_t)i * frames[i].tunit) << i;
        // A frame comes out once the samples played reach its time less the
        // display offset (condition 44: four blanks) and the due tolerance.
        const int64_t early = 5 * 48000 * 1000 / 59940;
        // early works out to 4004 samples, five blanks of about 801. Picture 6 belongs at 0.24 s,
        // sample 11520, so it may come out once 7516 samples have played, but not before.
        EXPECT_LE((int64_t)frames[i].time * frames[i].rate,
                  ((int64_t)frames[i].smpl + early) * frames[i].tunit) << i;
    }
    // The core stops the player once its sound has played out.
    EXPECT_EQ(SFTRN_GetTermFlg(hn_, SFD_TRSLOT_AOUT), 1);
    // Sixty more periods, 48000 samples or one second, so that anything the output still holds is
    // in the capture before it is compared.
    for (int i = 0; i < 60; i++) {
        pass();
        period();
    }
    for (int c = 0; c < 2; c++) {
        std::vector<int16_t> want = Expected(k, c, 0);
        // The capture starts before the sound does and runs on after it, so it cannot simply equal
        // the expected samples. No stray samples means nothing wrong was played, and the full
        // match count means nothing was lost.
        Match m = MatchWithGaps(out[(size_t)c], want);
        EXPECT_EQ(m.stray, 0u) << "channel " << c << " first stray sample at " << m.firstStray;
        // Every sample arrives: the audio ends only once its output has
        // played the tail, so stopping the player at the end cuts nothing.
        EXPECT_EQ(m.matched, want.size()) << "channel " << c;
    }
}

TEST_F(SfdKdxt, CreationWithoutKdxParametersRecordsTheLibraryError)
{
    // Withdraws the parameters SetUp had given. No handle comes into being, so the error is looked
    // for in liberrs.
    SFD_SetKdxtPara(nullptr);
    EXPECT_EQ(Create(false, false), nullptr);
    ASSERT_FALSE(liberrs.empty());
    EXPECT_EQ(liberrs[0], 0xFF000C06u);
}

TEST_F(SfdKdxt, AfterCreationTheClockIsAudioAndThePlayerWaitsForStart)
{
    ASSERT_NE(Create(false), nullptr);
    KDXT_HANDLE p = W()->player;
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(hn_->cond[SFD_COND_SYNC_MODE], SFD_SYNC_AUDIO);
    // The output unit has no work of its own making here: its slot points at the record that
    // SFAOAP_GetRec returns.
    EXPECT_EQ(hn_->tr[SFD_TRSLOT_AOUT].work, SFAOAP_GetRec(hn_));
    EXPECT_EQ(KDXT_GetStatPause(p), 1);
    int32_t resume = 0;
    SFD_tr_ao_auto_p.op[SFD_TROP_PAUSE](hn_, (intptr_t)&resume, 0, 0);
    EXPECT_EQ(KDXT_GetStatPause(p), 1) << "a resume before the start keeps waiting";
    // A start while the user has paused leaves the player paused.
    hn_->pause_usr = 1;
    // The start operation looks at pause_usr: while it is set the player stays paused, and the
    // same call after clearing it releases the player.
    SFD_tr_ao_auto_p.op[SFD_TROP_START](hn_, 0, 0, 0);
    EXPECT_EQ(KDXT_GetStatPause(p), 1);
    hn_->pause_usr = 0;
    SFD_tr_ao_auto_p.op[SFD_TROP_START](hn_, 0, 0, 0);
    EXPECT_EQ(KDXT_GetStatPause(p), 0);
}

struct PlayerErrCase {
    int16_t code;
    int32_t check;  // condition 26
    uint32_t want;  // 0: nothing recorded
};

class SfdKdxtPlayerErr : public SfdKdxt, public ::testing::WithParamInterface<PlayerErrCase> {};

TEST_P(SfdKdxtPlayerErr, PlayerErrorsAreRecordedAndEndTheAudioOutput)
{
    const PlayerErrCase& c = GetParam();
    ASSERT_NE(Create(false), nullptr);
    hn_->cond[26] = c.check;
    // The error is planted in the player itself, so no damaged stream is needed. One pass must
    // then pick it up, record the unit's code and terminate the decoder's output buffer.
    W()->player->errcode = c.code;
    SFKDXT_ExecServer(hn_, 0, 0, 0);
    if (c.want == 0) {
        EXPECT_TRUE(errs.empty());
        EXPECT_EQ(SFBUF_GetTermFlg(hn_, SFD_BUF_ADEC), 0);
    } else {
        ASSERT_EQ(errs.size(), 1u);
        EXPECT_EQ(errs[0], c.want);
        EXPECT_EQ(SFBUF_GetTermFlg(hn_, SFD_BUF_ADEC), 1);
    }
}

// The first three cases map player errors -1, -2 and -7 to their recorded codes. The last two
// repeat -1 and -2 with condition 26 off, where nothing is recorded and the buffer stays open.
INSTANTIATE_TEST_SUITE_P(Codes, SfdKdxtPlayerErr,
                         ::testing::Values(PlayerErrCase{-1, 1, 0xFF000C08u}, PlayerErrCase{-2, 1, 0xFF000C09u},
                                           PlayerErrCase{-7, 1, 0xFF000C07u}, PlayerErrCase{-1, 0, 0},
                                           PlayerErrCase{-2, 0, 0}));

TEST_F(SfdKdxt, BufferAccessToTheAudioUnitsIsRefused)
{
    ASSERT_NE(Create(false), nullptr);
    // Relies on the four buffer operations having consecutive numbers, from GETWRITE to ADDREAD.
    for (int op = SFD_TROP_GETWRITE; op <= SFD_TROP_ADDREAD; op++) {
        EXPECT_EQ((uint32_t)SFD_tr_ad_kdxt.op[op](hn_, 0, 0, 0), 0xFF000C03u) << op;
        EXPECT_EQ((uint32_t)SFD_tr_ao_auto_p.op[op](hn_, 0, 0, 0), 0xFF000A01u) << op;
    }
    // The last refusal in the loop came from the output unit, yet the handle still shows the
    // decoder's code, which was the first.
    EXPECT_EQ((uint32_t)hn_->errinf.code, 0xFF000C03u);
}

TEST_F(SfdKdxt, VolumeAndPanReachThePlayerAndTheGettersAnswerZeroWithAudioOff)
{
    ASSERT_NE(Create(false), nullptr);
    KDXT_HANDLE p = W()->player;
    EXPECT_EQ(SFD_SetOutVol(hn_, -300), 0);
    EXPECT_EQ(SFD_SetOutPan(hn_, 1, 7), 0);
    EXPECT_EQ(KDXT_GetOutVol(p), -300);
    EXPECT_EQ(KDXT_GetOutPan(p, 1), 7);
    EXPECT_EQ(SFD_GetOutVol(hn_), -300);
    EXPECT_EQ(SFD_GetOutPan(hn_, 1), 7);
    hn_->cond[SFD_COND_APLAY] = 0;
    EXPECT_EQ(SFD_GetOutVol(hn_), 0);
    EXPECT_EQ(SFD_GetOutPan(hn_, 1), 0);
    // With audio off the setter does not reach the player either: its volume stays at the -300 set
    // before.
    SFD_SetOutVol(hn_, -600);
    EXPECT_EQ(KDXT_GetOutVol(p), -300);
}

TEST_F(SfdKdxt, VolumeAndPanOnAnInvalidHandleRecordTheirCodes)
{
    // A non-null pointer to zeroed memory, which tests that a handle is judged by its contents and
    // not just compared with null.
    alignas(32) static char dead[4096];
    SFD_HANDLE bad = (SFD_HANDLE)dead;
    EXPECT_EQ((uint32_t)SFD_SetOutPan(bad, 0, 1), 0xFF0001A1u);
    EXPECT_EQ(SFD_GetOutPan(bad, 0), 0);
    EXPECT_EQ((uint32_t)SFD_SetOutVol(bad, 0), 0xFF0001A3u);
    EXPECT_EQ(SFD_GetOutVol(bad), 0);
    // The getters return 0 but record a code as well, so the four calls above leave one code each,
    // in call order.
    const uint32_t want[] = {0xFF0001A1u, 0xFF0001A2u, 0xFF0001A3u, 0xFF0001A4u};
    ASSERT_EQ(liberrs.size(), 4u);
    for (size_t i = 0; i < 4; i++)
        EXPECT_EQ(liberrs[i], want[i]);
}

TEST_F(SfdKdxt, SpeedReachesThePlayerAndTheTracker)
{
    ASSERT_NE(Create(false), nullptr);
    SFAOAP_SetSpeed(hn_, 3, 2);
    EXPECT_EQ(hn_->tim.tst.speed_num, 3);
    EXPECT_EQ(hn_->tim.tst.speed_den, 2);
    SFAOAP_SetSpeed(hn_, 5, 0);  // a denominator of 0 means normal speed
    EXPECT_EQ(hn_->tim.tst.speed_num, 1);
    EXPECT_EQ(hn_->tim.tst.speed_den, 1);
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(SfdKdxt, InputEndingBeforeAnyByteReachedThePlayerEndsTheOutputInTheSamePass)
{
    ASSERT_NE(Create(false), nullptr);
    const int32_t bin = hn_->tr[SFD_TRSLOT_ADEC].in_buf;
    SFBUF_SetTermFlg(hn_, bin, 1);
    // The end travels along the chain: the terminated input buffer makes this pass terminate the
    // decoder's buffer, and the output unit's pass below turns that into its own termination. No
    // byte was supplied, so there is no sound to wait for.
    SFKDXT_ExecServer(hn_, 0, 0, 0);
    EXPECT_EQ(SFBUF_GetTermFlg(hn_, SFD_BUF_ADEC), 1);
    SFD_tr_ao_auto_p.op[SFD_TROP_EXECSERVER](hn_, 0, 0, 0);
    EXPECT_EQ(SFTRN_GetTermFlg(hn_, SFD_TRSLOT_AOUT), 1);
}

TEST_F(SfdKdxt, InputEndingAfterDataWasSuppliedLetsThePlayerPlayOn)
{
    ASSERT_NE(Create(false), nullptr);
    Kdx k = MakeKdx(KdxShape{});
    // These 4096 bytes are what separates this case from the previous one: with data supplied, the
    // end of input must not cut the player off.
    sfkdxt_CopyData(hn_, (const uint8_t*)k.bytes.data(), 4096);
    SFBUF_SetTermFlg(hn_, hn_->tr[SFD_TRSLOT_ADEC].in_buf, 1);
    SFKDXT_ExecServer(hn_, 0, 0, 0);
    EXPECT_EQ(SFBUF_GetTermFlg(hn_, SFD_BUF_ADEC), 0);
}

TEST_F(SfdKdxt, DataCopyMovesAtMost102400BytesAPassAndAtMostTheFreeRing)
{
    // The ring is made exactly two copies long, 2 * 102400 = 204800. The first two calls thus stop
    // at the limit per pass and the third at a full ring. Assigning may move the vector, so the
    // parameters are set again, and before Create.
    kibuf_.assign(204800 + 288 + 32, 0);
    para_.ibuf = kibuf_.data();
    para_.ibuf_size = 204800;
    SFD_SetKdxtPara(&para_);
    ASSERT_NE(Create(false), nullptr);
    std::vector<uint8_t> data(150000, 0x11);
    EXPECT_EQ(sfkdxt_CopyData(hn_, data.data(), (int32_t)data.size()), 102400);
    EXPECT_EQ(sfkdxt_CopyData(hn_, data.data(), (int32_t)data.size()), 102400);
    EXPECT_EQ(sfkdxt_CopyData(hn_, data.data(), (int32_t)data.size()), 0);
    EXPECT_EQ(SJRBF_GetNumData(W()->sj, SJ_LIN_DATA), 204800);
    EXPECT_EQ(W()->supplied, 204800);
}

TEST_F(SfdKdxt, StepWhilePausedCarriesTheSamplesThePlayerCannotDiscard)
{
    ASSERT_NE(Create(false), nullptr);
    Kdx k = MakeKdx(KdxShape{});
    ASSERT_TRUE(FeedPlayer(k.bytes));
    hn_->mvinf.frate_code = 3;  // 25 frames a second: 1920 samples a frame at 48 kHz
    // The value passed to the pause operation is 1 to pause, 2 to step one frame and 0 to resume.
    int32_t type = 1;
    SFKDXT_Pause(hn_, (intptr_t)&type, 0, 0);
    EXPECT_EQ(KDXT_GetStatPause(W()->player), 1);
    EXPECT_EQ(hn_->tim.tst.pastat, 1);
    type = 2;
    SFKDXT_Pause(hn_, (intptr_t)&type, 0, 0);
    // The player's output allows no discarding here, so all of it waits.
    EXPECT_EQ(W()->step_rem, 1920);
    SFKDXT_Pause(hn_, (intptr_t)&type, 0, 0);
    EXPECT_EQ(W()->step_rem, 3840);
    type = 0;
    // The start has to come before the resume, since a resume before the start leaves the player
    // waiting. Resuming also drops the samples that the steps had left over.
    SFKDXT_Start(hn_, 0, 0, 0);
    SFKDXT_Pause(hn_, (intptr_t)&type, 0, 0);
    EXPECT_EQ(W()->step_rem, 0);
    EXPECT_EQ(KDXT_GetStatPause(W()->player), 0);
}

TEST_F(SfdKdxt, AudioClockFollowsTheSamplesPlayedAndNeverRunsBackwards)
{
    ASSERT_NE(Create(false), nullptr);
    // The core looks its clock up by sync mode; this is the entry the unit installed for audio
    // when the handle was created.
    SfdTimeFn clock = hn_->tim.timefn[SFD_SYNC_AUDIO];
    ASSERT_NE(clock, nullptr);
    int32_t c = 0, u = 0;
    clock(hn_, &c, &u);
    EXPECT_EQ(c, -1) << "no time outside playing";
    EXPECT_EQ(u, 1);
    SFTST_SetTstFlg(&hn_->tim.tst, 0);  // the tracker passes the samples through
    int32_t smpl = 0, rate = 1;
    ASSERT_TRUE(PlayPastAndHold(&smpl, &rate));
    clock(hn_, &c, &u);
    EXPECT_EQ(u, 48000);
    EXPECT_EQ(c, smpl);
    EXPECT_EQ(SFKDXT_GetAudioStat(), KDXT_STAT_PLAYING);
    // The player's time drops; the clock holds.
    KDXT_SetTimeOfst(W()->player, -1000000);
    int32_t c2 = 0, u2 = 0;
    clock(hn_, &c2, &u2);
    EXPECT_EQ(c2, c);
    EXPECT_EQ(u2, u);
    hn_->stat = SFD_STAT_STOP;
}

TEST_F(SfdKdxt, AudioClockNeverRunsAheadOfTheSamplesPlayed)
{
    ASSERT_NE(Create(false), nullptr);
    // The tracker starts 100 ms ahead of the samples, as a host timer that
    // ran on while a busy machine held the sound back leaves it.
    SFTST_SetAdjStart(&hn_->tim.tst, 100000, 1000000);
    int32_t smpl = 0, rate = 1;
    ASSERT_TRUE(PlayPastAndHold(&smpl, &rate));
    SfdTimeFn clock = hn_->tim.timefn[SFD_SYNC_AUDIO];
    // Repeated reads with the output held must return the same count, the samples played, although
    // the tracker started 4800 samples ahead at 48 kHz. The check after the loop shows that the
    // tracker really was ahead, so the limit was at work.
    for (int i = 0; i < 3; i++) {
        int32_t c = 0, u = 0;
        clock(hn_, &c, &u);
        EXPECT_EQ(u, rate);
        EXPECT_EQ(c, smpl) << i;
    }
    EXPECT_GT(hn_->tim.tst.out_time.count, smpl) << "the tracker ran ahead of the samples";
    hn_->stat = SFD_STAT_STOP;
}

// What the supplied data begins with: blocks straight away, the stream's header and then the
// blocks, 72 zero bytes and then the blocks, or 360 bytes of 0xFF with no blocks at all.
enum class Lead { None, Header, Silence, Garbage };

struct SeekCase {
    const char* name;
    Lead lead;
    int64_t apts;      // audio start in 90 kHz units
    int32_t vstart;    // video start in samples
    // -1 stands for the header length of the generated stream, which is known only at run time.
    int32_t used;      // bytes the copy functions take before the data copy
    int32_t adj;       // sample adjustment
    int32_t silence;   // bytes of silence put into the player's joint
    uint32_t err;
};

class SfdKdxtSeek : public SfdKdxt, public ::testing::WithParamInterface<SeekCase> {};

TEST_P(SfdKdxtSeek, AudioStartIsAlignedToTheVideoStart)
{
    const SeekCase& c = GetParam();
    ASSERT_NE(Create(false), nullptr);
    hn_->cond[SFD_COND_VPLAY] = 1;
    Kdx k = MakeKdx(KdxShape{});
    std::vector<uint8_t> data;
    if (c.lead == Lead::Header)
        data.assign(k.s.bytes.begin(), k.s.bytes.begin() + (long)k.s.hdrlen);
    if (c.lead == Lead::Silence)
        data.assign(72, 0);
    if (c.lead == Lead::Garbage)
        data.assign(360, 0xFF);
    else
        data.insert(data.end(), k.s.enc.blocks.begin(), k.s.enc.blocks.end());
    const int32_t hdrlen = (int32_t)k.s.hdrlen;

    SfdSeekRec rec{};
    rec.aud.valid = 1;
    rec.aud.nch = 2;
    rec.aud.sfreq = 48000;
    rec.aud.nsmpl = k.total;
    // The record is a local that the handle points to. It is detached again at the end of the
    // test, because TearDown destroys the handle after rec has gone.
    hn_->seek = &rec;
    hn_->tim.astart_pts = c.apts;
    hn_->tim.vtime[SFTIM_VTIME_START].valid = 1;
    hn_->tim.vtime[SFTIM_VTIME_START].time = c.vstart;
    hn_->tim.vtime[SFTIM_VTIME_START].tunit = 48000;
    ASSERT_EQ(SFKDXT_Seek(hn_, 0, 0, 0), 0);
    EXPECT_EQ(W()->copy, sfkdxt_ExcludeSilence);

    const int32_t before = SJRBF_GetNumData(W()->sj, SJ_LIN_DATA);
    int32_t pos = 0;
    // W()->copy is the current step of a small state machine. It starts at sfkdxt_ExcludeSilence,
    // and each step may replace it until the plain data copy is reached; eight calls are the most
    // a case may need.
    for (int i = 0; i < 8 && W()->copy != sfkdxt_CopyData; i++)
        pos += W()->copy(hn_, data.data() + pos, (int32_t)data.size() - pos);
    EXPECT_EQ(W()->copy, sfkdxt_CopyData);
    EXPECT_EQ(pos, c.used == -1 ? hdrlen : c.used);
    EXPECT_EQ(W()->smpl_adj, c.adj);
    EXPECT_EQ(SJRBF_GetNumData(W()->sj, SJ_LIN_DATA) - before, c.silence);
    EXPECT_EQ(hn_->tim.start_count, c.vstart);
    if (c.err != 0) {
        ASSERT_FALSE(errs.empty());
        EXPECT_EQ(errs[0], c.err);
    } else {
        EXPECT_TRUE(errs.empty());
    }
    hn_->seek = nullptr;
}

// A frame is 32 samples and, with two channels, 36 bytes. Audio 100 samples early drops three
// whole frames: 96 samples, 108 bytes. A PTS of 1875 at 90 kHz is sample 1000, so against a video
// start of 900 the audio is 100 late and gets 108 bytes of silence, an adjustment of -96. The
// remaining 4 samples are less than a frame and stay uncorrected.
INSTANTIATE_TEST_SUITE_P(
    Cases, SfdKdxtSeek,
    ::testing::Values(SeekCase{"AudioEarlyBy100DiscardsThreeFrames", Lead::None, 0, 100, 108, 96, 0, 0},
                      SeekCase{"AudioLateBy100InsertsThreeFramesOfSilence", Lead::None, 1875, 900, 0, -96, 108, 0},
                      SeekCase{"LeadingHeaderIsSkipped", Lead::Header, 0, 0, -1, 0, 0, 0},
                      SeekCase{"LeadingSilenceCountsAsDiscarded", Lead::Silence, 0, 100, 108, 96, 0, 0},
                      SeekCase{"NoFrameAlignmentIsReported", Lead::Garbage, 0, 0, 0, 0, 0, 0xFF000C0Au}),
    [](const ::testing::TestParamInfo<SeekCase>& i) { return std::string(i.param.name); });

}  // namespace
