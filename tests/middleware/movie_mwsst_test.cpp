// Attached sound streams of the movie library: the slot interface, the KIX
// multichannel attachment, its work size, the volume, the header decisions
// and the KIX user time, also over a whole movie with KIX sound.
#include <gtest/gtest.h>

#include <atomic>

#include "middleware/kdx/kixp.h"
#include "middleware/kdx/lxci.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdset.h"
#include "middleware/movie/mwsfdsst.h"
#include "middleware/movie/sfd_aoap.h"
#include "tests/common/test_env.h"
#include "tests/middleware/kix_writer.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

constexpr int kW = 160, kH = 112, kFrames = 12;
// The codes go into the header's audio stream table in list order: the first entry describes
// stream 0xC0, the second 0xC1, the third 0xC2. So {kRawKdx, kRawKix} puts the KIX stream on 0xC1.
constexpr uint8_t kRawKdx = 0x21, kRawKix = 0x23, kRawCodec2 = 0x24, kRawNone = 0x20;

class MwSst : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        // A failed ASSERT in the base SetUp returns from that function alone, so without this test
        // the code below would run on a half-built environment.
        if (HasFatalFailure())
            return;
        ply = Create(mwtest::Prm(MWSFD_FTYPE_SFD, kW, kH));
        ASSERT_NE(ply, nullptr);
    }
    // A work area for the multichannel slot of the given size.
    void* Work(int32_t size)
    {
        // The areas are held by pointer, so an earlier one keeps its address when the vector
        // grows. A slot works inside its area, so the area must outlive the slot.
        works.push_back(std::make_unique<std::vector<char>>((size_t)size));
        return works.back()->data();
    }
    // Returns what the slot holds after the attempt, not a result of the attachment itself: null
    // when the slot could not be created. Callers therefore check it before use.
    KIXP_HANDLE Attach()
    {
        mwPlyAttachMultiChannel(ply, Work(mwPlyGetMultiChannelWorkSize()), mwPlyGetMultiChannelWorkSize());
        return static_cast<KIXP_HANDLE>(mwPlyGetSstCoreHn(ply));
    }
    void FeedHeader(const std::vector<uint8_t>& raw_codecs)
    {
        mwtest::FeedHeader(ply, mwtest::MovieHeader(kW, kH, kFrames, 0, raw_codecs));
    }
    int32_t Cond(int32_t n)
    {
        // The preset differs from the 0 and 1 that the tests expect, so a read that leaves v
        // untouched can't pass for a real switch value.
        int32_t v = -99;
        SFD_GetCond(ply->sfd, n, &v);
        return v;
    }

    MWPLY* ply = nullptr;
};

TEST_F(MwSst, WorkSizesAreTheSumsOfTheirPieces)
{
    // Each size is the core, the joint's ring and the ring's extra area added up: 520596 bytes for
    // the multichannel and KIX slots, 179036 for voice and 192036 for KDX.
    EXPECT_EQ(mwPlyGetMultiChannelWorkSize(), 431404 + 81000 + 8192);
    EXPECT_EQ(mwPlyGetKixWorkSize(), 431404 + 81000 + 8192);
    EXPECT_EQ(mwPlyGetVoiceWorkSize(), 149988 + 27000 + 2048);
    EXPECT_EQ(mwPlyGetKdxWorkSize(), 149988 + 40000 + 2048);
}

TEST_F(MwSst, AttachingCreatesTheKixSlotWithItsJointAndUserTime)
{
    KIXP_HANDLE kix = Attach();
    ASSERT_NE(kix, nullptr);
    const MwsfdSstSlot& s = ply->sst[0];
    EXPECT_EQ(kix->maxntr, 3);
    EXPECT_EQ(kix->nch, 2);
    EXPECT_EQ(s.created, 1);
    EXPECT_EQ(s.type, 0);
    EXPECT_EQ(s.iface, &mwkix_if);
    EXPECT_EQ(s.ch, 1);
    EXPECT_EQ(s.play_sw, 1);
    EXPECT_EQ(s.core, kix);
    ASSERT_NE(s.sj, nullptr);
    // The work area is laid out front to back: the core takes the first MWSST_KIX_CORE bytes and
    // the joint's ring starts right behind it.
    EXPECT_EQ(SJRBF_GetBufPtr(s.sj), static_cast<char*>(s.work) + MWSST_KIX_CORE);
    EXPECT_EQ(SJRBF_GetBufSize(s.sj), MWSST_KIX_SJ);
    EXPECT_EQ(SJRBF_GetXtrSize(s.sj), MWSST_KIX_XTR);
    EXPECT_EQ(mwPlyGetSstInputSj(ply), s.sj);
    EXPECT_EQ(MWSST_GetIfCount(0), 1);
    // Attaching also installs the KIX clock as the movie's user time. The detach tests check the
    // other half of the pair, that the function pointer is null again.
    EXPECT_EQ(ply->sfd->tim.usrtime_fn, &MWKIX_GetTime);
    EXPECT_NE(kix->sjd->hdr_fn, nullptr) << "the KIX player routes its tracks as multichannel sound";
}

TEST_F(MwSst, AttachingTwiceReportsAndKeepsTheFirst)
{
    KIXP_HANDLE first = Attach();
    ASSERT_NE(first, nullptr);
    // The second call gets a valid area of full size, so the existing attachment is the reason for
    // its refusal. The slot must go on using the first area, and the interface count must not rise
    // to 2.
    void* w2 = Work(mwPlyGetMultiChannelWorkSize());
    mwPlyAttachMultiChannel(ply, w2, mwPlyGetMultiChannelWorkSize());
    EXPECT_TRUE(msgs.Has("E06031401 mwPlyAttachMultiChannel: Attach function has been executed twice"));
    EXPECT_EQ(mwPlyGetSstCoreHn(ply), first);
    EXPECT_NE(ply->sst[0].work, w2);
    EXPECT_EQ(MWSST_GetIfCount(0), 1);
}

TEST_F(MwSst, ShortWorkIsRefusedAndLeavesTheSlotUncreated)
{
    // One byte below the sum of the pieces, 520595 instead of 520596, which pins the check to the
    // exact limit.
    const int32_t size = mwPlyGetMultiChannelWorkSize() - 1;
    mwPlyAttachMultiChannel(ply, Work(size), size);
    EXPECT_TRUE(msgs.Has("E303111 MWSST_Create: worksize is short."));
    EXPECT_EQ(ply->sst[0].created, 0);
    EXPECT_EQ(mwPlyGetSstCoreHn(ply), nullptr);
    EXPECT_EQ(MWSST_GetIfCount(0), 0) << "a failed creation counts the interface back out";
    EXPECT_NE(Attach(), nullptr) << "a later attachment with enough work succeeds";
}

TEST_F(MwSst, DetachingWithoutAnAttachmentSetsAudioSyncAndStops)
{
    // Both values are set to something other than what the detach leaves behind, so the checks
    // below see a change even though the slot was never created.
    mwPlySetSyncMode(ply, MWSFD_SYNCMODE_NONE);
    ply->stat = MWSFD_STAT_PREP;
    mwPlyDetachMultiChannel(ply);
    EXPECT_EQ(mwPlyGetSyncMode(ply), MWSFD_SYNCMODE_AUDIO);
    EXPECT_EQ(ply->stat, MWSFD_STAT_STOP);
    EXPECT_EQ(ply->sst[0].created, 0);
    EXPECT_EQ(ply->sfd->tim.usrtime_fn, nullptr);
}

TEST_F(MwSst, DetachingDestroysTheSlotAndFinishesTheInterface)
{
    ASSERT_NE(Attach(), nullptr);
    // Moved away from audio sync first, so that the check after the detach proves the mode was set
    // back.
    mwPlySetSyncMode(ply, MWSFD_SYNCMODE_USRTIME);
    mwPlyDetachMultiChannel(ply);
    EXPECT_EQ(mwPlyGetSyncMode(ply), MWSFD_SYNCMODE_AUDIO);
    EXPECT_EQ(ply->sst[0].created, 0);
    EXPECT_EQ(ply->sst[0].core, nullptr);
    EXPECT_EQ(ply->sst[0].sj, nullptr);
    EXPECT_EQ(MWSST_GetIfCount(0), 0);
    EXPECT_EQ(ply->sfd->tim.usrtime_fn, nullptr);
    EXPECT_NE(Attach(), nullptr) << "attaching again after a detach is allowed";
}

TEST_F(MwSst, VolumeReachesTheCoreAndAllThreeKixTracks)
{
    KIXP_HANDLE kix = Attach();
    ASSERT_NE(kix, nullptr);
    mwPlySetOutVol(ply, -960);
    EXPECT_EQ(SFD_GetOutVol(ply->sfd), -960);
    for (int tr = 0; tr < 3; tr++)
        EXPECT_EQ(KIXP_GetTrackVol(kix, tr), -960) << tr;
    // The slot has one volume to report for three tracks. It is compared with the KDXT player of
    // track 0.
    EXPECT_EQ(MWSST_GetOutVol(ply, 0), KDXT_GetOutVol(KIXP_GetKdxt(kix, 0)));
}

TEST_F(MwSst, SlotOperationsDoNothingOnAnUncreatedSlot)
{
    EXPECT_EQ(MWSST_GetStat(ply, 0), 0);
    EXPECT_EQ(MWSST_GetTime(ply, 1), 0);
    EXPECT_EQ(MWSST_GetOutVol(ply, 0), 0);
    MWSST_Pause(ply, 0, 1);
    MWSST_Stop(ply, 1);
    MWSST_TermSupply(ply, 5);
    // With no interface installed the call gives up silently: the empty message list below shows
    // that neither the short-work nor the missing-core report was made.
    EXPECT_EQ(MWSST_Create(ply, 1, Work(1024), 1024, 0), nullptr) << "no interface is installed for the voice slot";
    EXPECT_TRUE(msgs.list.empty());
}

TEST_F(MwSst, UserTimeReportsUnit48000BeforePlayback)
{
    KIXP_HANDLE kix = Attach();
    ASSERT_NE(kix, nullptr);
    int32_t t0 = -1, u0 = -1;
    KIXP_GetTime(kix, &t0, &u0);
    ASSERT_EQ(u0, 1) << "the KIX player has no unit before playback";
    int32_t t = -1, u = -1;
    // Same player state as in the direct call above: the time value passes through unchanged,
    // while the unit of 1 is replaced by 48000.
    MWKIX_GetTime(kix, &t, &u);
    EXPECT_EQ(u, 48000);
    EXPECT_EQ(t, t0);
}

TEST_F(MwSst, PlayAndPauseSwitchesRouteTheSlotChannel)
{
    ASSERT_NE(Attach(), nullptr);
    SfdMpsWork* mps = reinterpret_cast<SfdMpsWork*>(ply->sfd->mps_work);
    // Reads the demultiplexer's table at the moment of the call. Channel n is stream 0xC0 + n, and
    // the table starts at SFMPS_ELEM_FIRST, so that is subtracted to get the index.
    auto route = [&](int ch) { return mps->elem_sj[0xC0 + ch - SFMPS_ELEM_FIRST]; };
    // The slot starts on channel 1. Moving it to 3 must clear the old entry as well as set the new
    // one, or the joint would be fed from two streams.
    mwPlySetMultiChannelCh(ply, 3);
    EXPECT_EQ(route(3), ply->sst[0].sj);
    EXPECT_EQ(route(1), nullptr);
    // Switching play off takes the joint out of the table. Switching it on again must restore
    // channel 3, the one chosen above, not the initial channel 1.
    MWSFD_SetPlaySstSw(ply, 0, 0);
    EXPECT_EQ(MWSFD_GetPlaySstSw(ply, 0), 0);
    EXPECT_EQ(route(3), nullptr);
    MWSFD_SetPlaySstSw(ply, 0, 1);
    EXPECT_EQ(route(3), ply->sst[0].sj);
    // Fetched before the detach because the slot's core pointer is null afterwards. The handle is
    // still needed to see that the player was given up.
    KIXP_HANDLE kix = static_cast<KIXP_HANDLE>(mwPlyGetSstCoreHn(ply));
    mwPlyDetachMultiChannel(ply);
    EXPECT_EQ(route(3), nullptr) << "a destroyed slot's joint is no longer fed";
    EXPECT_EQ(kix->used, 0);
}

TEST_F(MwSst, FirstHeaderConnectsAKixStreamAndDecidesTheAudio)
{
    // The expected values are the audio switch, the sync mode and whether stream 0xC1 feeds the
    // slot. A KIX stream with an attached slot changes all three. KDX on 0xC1 does not connect,
    // because the slot also looks at the codec and not just at the channel.
    struct Case {
        const char* name;
        bool attach;
        std::vector<uint8_t> codecs;
        int32_t aplay;
        int32_t sync;
        bool routed;
    } cases[] = {
        {"KIX on the multichannel channel", true, {kRawKdx, kRawKix}, 0, MWSFD_SYNCMODE_USRTIME, true},
        {"KIX without attachment", false, {kRawKdx, kRawKix}, 1, MWSFD_SYNCMODE_VSYNC, false},
        {"only KDX with attachment", true, {kRawKdx}, 1, MWSFD_SYNCMODE_VSYNC, false},
        {"KDX on the multichannel channel", true, {kRawKdx, kRawKdx}, 1, MWSFD_SYNCMODE_VSYNC, false},
        {"no audio", false, {}, 0, MWSFD_SYNCMODE_VSYNC, false},
        {"codec 2 beside KDX", false, {kRawKdx, kRawCodec2}, 0, MWSFD_SYNCMODE_VSYNC, false},
        {"codec 0 beside KDX", false, {kRawKdx, kRawNone}, 0, MWSFD_SYNCMODE_VSYNC, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Drops the slot of the previous case. It also sets audio sync and the stop state, so it
        // has to come before the sync mode is set below.
        mwPlyDetachMultiChannel(ply);
        if (c.attach) {
            ASSERT_NE(Attach(), nullptr);
        }
        // Clears the header information of the previous case, so that the header fed below is
        // again treated as the first one.
        MWSFFRM_InitSfhInfTable(ply);
        mwPlySetSyncMode(ply, MWSFD_SYNCMODE_VSYNC);
        // Both switches start at 1, so a 0 found after the header was put there by the header
        // decision.
        SFD_SetCond(ply->sfd, SFD_COND_APLAY, 1);
        SFD_SetCond(ply->sfd, SFD_COND_UF_PAUSE, 1);
        FeedHeader(c.codecs);
        EXPECT_EQ(Cond(SFD_COND_APLAY), c.aplay);
        EXPECT_EQ(mwPlyGetSyncMode(ply), c.sync);
        EXPECT_EQ(Cond(SFD_COND_UF_PAUSE), c.routed ? 0 : 1);
        SfdMpsWork* mps = reinterpret_cast<SfdMpsWork*>(ply->sfd->mps_work);
        EXPECT_EQ(mps->elem_sj[0xC1 - SFMPS_ELEM_FIRST] != nullptr, c.routed);
        EXPECT_EQ(ply->aplay, 1) << "the caller's audio switch stays for the next start";
    }
}

// A voice-slot interface that counts its calls.
struct FakeSst {
    static int init, finish, created, destroyed;
    static bool refuse;
    // Its address serves as the core handle. Slots of different players get the same pointer, so
    // the counters, not the handles, tell them apart.
    static int core;
    static const MwsfdSstIf kIf;
};
int FakeSst::init, FakeSst::finish, FakeSst::created, FakeSst::destroyed, FakeSst::core;
bool FakeSst::refuse;
const MwsfdSstIf FakeSst::kIf = {
    [] { init++; },
    [](int32_t) { finish++; },
    [](int32_t* c, int32_t* sj, int32_t* x) {
        *c = 1000;
        *sj = 4096;
        *x = 64;
        // The total a caller must provide: 1000 + 4096 + 64 = 5160 bytes.
        return 1000 + 4096 + 64;
    },
    [](void*, int32_t size) -> void* {
        // The size passed in is the core's share of 1000, not the 5160 of the whole area. With
        // another size the creation fails, which checks how the area is divided.
        created++;
        return size == 1000 && !refuse ? &core : nullptr;
    },
    [](void*, void*) { destroyed++; },
    nullptr,
    nullptr,
    [](void*) { return 2; },
    nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

TEST_F(MwSst, InstalledVoiceInterfaceIsCountedAndConnectedByTheHeader)
{
    // The counters are static and would otherwise carry over when the test is repeated in one
    // process.
    FakeSst::init = FakeSst::finish = FakeSst::created = FakeSst::destroyed = 0;
    MWSST_SetIfTbl(&FakeSst::kIf, 1);
    ASSERT_EQ(MWSST_GetIfTbl(1), &FakeSst::kIf);
    MWPLY* other = Create(mwtest::Prm(MWSFD_FTYPE_SFD, kW, kH));
    ASSERT_NE(other, nullptr);
    // 5160 bytes is exactly enough. The last argument is the channel, so this slot listens to
    // stream 0xC2 and the one of the other player to 0xC0.
    EXPECT_EQ(MWSST_Create(ply, 1, Work(5160), 5160, 2), &FakeSst::core);
    EXPECT_EQ(MWSST_Create(other, 1, Work(5160), 5160, 0), &FakeSst::core);
    EXPECT_EQ(FakeSst::init, 1) << "init once for the first slot of the type";
    EXPECT_EQ(MWSST_GetIfCount(1), 2);
    EXPECT_EQ(MWSST_GetStat(ply, 1), 2);
    // Three entries are needed for the table to reach 0xC2, the stream of the voice slot.
    FeedHeader({kRawKdx, kRawKdx, kRawKdx});
    SfdMpsWork* mps = reinterpret_cast<SfdMpsWork*>(ply->sfd->mps_work);
    EXPECT_EQ(mps->elem_sj[0xC2 - SFMPS_ELEM_FIRST], ply->sst[1].sj) << "the voice slot takes any audio stream";
    EXPECT_EQ(Cond(SFD_COND_UF_PAUSE), 0);
    EXPECT_EQ(Cond(SFD_COND_APLAY), 1) << "KDX remains on the other streams";
    // The count goes from 2 to 1, so finish must wait. Destroying the other player destroys its
    // slot too, takes the count to 0 and triggers finish.
    MWSST_Destroy(&ply->sst[1]);
    EXPECT_EQ(FakeSst::finish, 0);
    mwPlyDestroy(other);
    EXPECT_EQ(FakeSst::finish, 1) << "finish after the last slot";
    EXPECT_EQ(FakeSst::destroyed, 2);
    EXPECT_EQ(MWSST_Create(ply, 1, Work(5159), 5159, 0), nullptr);
    EXPECT_TRUE(msgs.Has("E303111 MWSST_Create: worksize is short."));
    // The area is large enough this time, so the creation passes the size check and fails in the
    // core instead.
    FakeSst::refuse = true;
    EXPECT_EQ(MWSST_Create(ply, 1, Work(6000), 6000, 0), nullptr);
    FakeSst::refuse = false;
    EXPECT_TRUE(msgs.Has("E303112 MWSST_Create: can't create corehn."));
    EXPECT_EQ(MWSST_GetIfCount(1), 0);
    EXPECT_EQ(ply->sst[1].created, 0);
    // The table belongs to the slot type, not to a player, so the entry would stay for later
    // tests. One of them expects the voice slot to have no interface.
    MWSST_SetIfTbl(nullptr, 1);
}

// A movie whose audio is a KIX stream of three tracks on stream 0xC1.
sfdw::Bytes KixMovie(const std::vector<uint8_t>& m1v, std::string* kix_out)
{
    kdxtt::Kdx t[3] = {kdxtt::Tone(440.0, 300), kdxtt::Tone(550.0, 300), kdxtt::Tone(660.0, 300)};
    std::string kix = kixtest::Stream({{t[0].bytes, t[1].bytes, t[2].bytes}}, {{48000, 2}, {48000, 2}, {48000, 2}},
                                      {(uint32_t)t[0].total});
    *kix_out = kix;
    // A padding packet comes first, then the header that announces the streams. The whole sound
    // follows ahead of the video, so the two are not interleaved.
    sfdw::Bytes s = sfdw::writePackets(0xBE, sfdw::Bytes(100, 0), mwtest::kMux);
    sfdw::append(s, mwtest::MovieHeader(kW, kH, kFrames, 0, {kRawKdx, kRawKix}));
    sfdw::append(s, sfdw::writePackets(0xC1, sfdw::Bytes(kix.begin(), kix.end()), mwtest::kMux));
    sfdw::append(s, sfdw::writePackets(0xE0, sfdw::Bytes(m1v.begin(), m1v.end()), mwtest::kMux));
    return s;
}

// The test runs the sound output and moves the wall clock of the KIX time
// itself: each tick is followed by one output period of 800 samples and a
// period's time on the clock, so the sound and the clock keep together however
// the machine schedules the threads.
class MwSstDriven : public MwSst {
protected:
    // Set in the constructor because gtest runs it before SetUp, where the environment is built.
    MwSstDriven() { driven_ = true; }
    void SetUp() override
    {
        // The clock gets its start value and is installed before the base creates the player, so
        // no time is taken from the real clock.
        clockUsec = 1000000000;
        MWKIX_SetClock(&Clock);
        MwSst::SetUp();
    }
    void TearDown() override
    {
        // The player goes first, while the test clock is still installed. The reverse order could
        // let it see the time jump.
        MwSst::TearDown();
        MWKIX_SetClock(nullptr);
    }
    static int64_t Clock() { return clockUsec.load(); }
    static inline std::atomic<int64_t> clockUsec{0};
};

TEST_F(MwSstDriven, KixMovieFollowsTheKixTimeAndRunsOnByTheWallClockAfterItsEnd)
{
    if (!mplextest::toolsPresent())
        GTEST_SKIP() << "mpeg2enc or mplex not installed";
    std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, kFrames);
    ASSERT_FALSE(video.empty());
    std::string kix;
    sfdw::Bytes movie = KixMovie(video, &kix);
    KIXP_HANDLE core = Attach();
    ASSERT_NE(core, nullptr);
    mwPlySetOutVol(ply, -960);
    std::string name = hostFile("kix.sfd", std::string(movie.begin(), movie.end()));
    mwPlyStartFname(ply, name.c_str());
    std::vector<int32_t> fnos;
    bool kix_played = false;
    int ticks_after_sound = 0;
    // The limit on the rounds ends the loop with a failed state check instead of a hang when the
    // movie doesn't finish.
    for (int i = 0; i < 4000 && mwPlyGetStat(ply) < MWSFD_STAT_PLAYEND; i++) {
        Tick(ply, false);
        lxCiFinishPending();
        MwsfdFrmObj f;
        mwPlyGetCurFrm(ply, &f);
        // A null buffer address means that no new frame is due in this round. A frame that was
        // handed out has to be released before the next one is fetched.
        if (f.bufadr != nullptr) {
            fnos.push_back(f.fno);
            mwPlyRelCurFrm(ply);
        }
        kix_played |= KIXP_GetStat(core) == KIXP_STAT_PLAYING;
        ticks_after_sound += KIXP_GetStat(core) == KIXP_STAT_PLAYEND;
        kdxtt::ManualOutput::Get().Period();
        // 800 samples at 48000 Hz last 16667 microseconds, so the clock moves by the same time as
        // the sound output.
        clockUsec += 16667;
    }
    EXPECT_EQ(mwPlyGetSyncMode(ply), MWSFD_SYNCMODE_USRTIME);
    EXPECT_EQ(Cond(SFD_COND_APLAY), 0) << "the movie's KDX audio is off while the KIX stream plays";
    EXPECT_TRUE(kix_played);
    EXPECT_EQ(mwPlyGetStat(ply), MWSFD_STAT_PLAYEND);
    std::vector<int32_t> want;
    for (int i = 0; i < kFrames; i++)
        want.push_back(i);
    EXPECT_EQ(fnos, want) << "the video goes on after the 0.2 s of sound";
    EXPECT_GT(ticks_after_sound, 0) << "the last frames came on the clock alone";
    ASSERT_EQ(KIXP_GetStat(core), KIXP_STAT_PLAYEND);
    int32_t t1 = 0, u1 = 0, t2 = 0, u2 = 0;
    MWKIX_GetTime(core, &t1, &u1);
    // No output period is run between the two readings, so the clock alone moves the time: 100000
    // microseconds x 48000 / 1000000 = 4800.
    clockUsec += 100000;
    MWKIX_GetTime(core, &t2, &u2);
    ASSERT_EQ(u1, 48000);
    ASSERT_EQ(u2, 48000);
    EXPECT_EQ(t2 - t1, 4800) << "0.1 s of the clock after the end";
}

}  // namespace
