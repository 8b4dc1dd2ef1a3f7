/*
 * Plays whole KIX and KDX streams through the player, from memory and from files, and compares the
 * mixer's captured output with the samples expected from the encoder. A test creates a player in a
 * work area it owns, starts it and repeats bounded steps until a state is reached. A player that
 * has ended can still have samples queued, so tests that compare sound first wait for the queues
 * to empty and only then take the capture. Other tests cover the exact work-area size, argument
 * checks, volumes, speaker routing and a lock-order case that needs two real threads.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kel_crs.h"
#include "middleware/kdx/kixp.h"
#include "tests/middleware/kdx_test_helpers.h"
#include "tests/middleware/kdx_writer.h"
#include "tests/common/wait_until.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/kix_writer.h"

namespace {

using kixtest::Header;
using kdxtt::Kdx;

// A 64-aligned block of the given size with guard bytes on both sides.
struct Work {
    // The whole buffer starts out as fill bytes, so a write outside the area shows up unless it
    // happens to store the fill value itself.
    explicit Work(size_t n) : buf(n + 64 + kGuard, (char)kFill), size((int32_t)n)
    {
        uintptr_t a = (uintptr_t)buf.data() + kGuard;
        // Moves up to the next multiple of 64. With a % 64 = 16 it skips 48 bytes, and the outer
        // remainder turns a skip of 64 into 0 when the address is aligned already.
        ptr = buf.data() + kGuard + (64 - a % 64) % 64;
    }
    // True while nothing before or after [ptr, ptr + size) has been written.
    bool guardsIntact() const
    {
        for (const char* q = buf.data(); q < ptr; q++)
            if (*q != (char)kFill)
                return false;
        // Behind the area lie the bytes the alignment did not use up, 64 minus the skip, so
        // between 1 and 64 of them.
        for (const char* q = ptr + size; q < buf.data() + buf.size(); q++)
            if (*q != (char)kFill)
                return false;
        return true;
    }
    static constexpr size_t kGuard = 4096;
    static constexpr int kFill = 0xA5;
    std::vector<char> buf;
    int32_t size;
    char* ptr;
};

// Work-area bytes of a player whose start is 64-aligned.
constexpr int32_t WorkSize(int32_t ntr, int32_t nch) { return ntr * (16576 * nch + 64 + 8256) + 8448; }

class KixpTest : public kdxtt::KdxtEnv {
protected:
    // Set in the constructor because the base class's SetUp runs later and must find it already
    // chosen.
    KixpTest() { driven_ = true; }
    void SetUp() override
    {
        kdxtt::KdxtEnv::SetUp();
        ASSERT_EQ(KIXP_Init(), 1);
    }
    void TearDown() override
    {
        // The player library goes down before the environment it was started on. Tests that do not
        // destroy their player leave it to this call.
        KIXP_Finish();
        kdxtt::KdxtEnv::TearDown();
    }
    // A player with an input ring of about `extra` bytes.
    KIXP_HANDLE create(int32_t ntr, int32_t nch, int32_t extra = 65536)
    {
        // The fixture keeps each area until it is destroyed itself, after TearDown, so a player's
        // memory outlives the player. Holding the areas by pointer keeps them in place when the
        // list grows.
        works_.emplace_back(new Work((size_t)(WorkSize(ntr, nch) + extra)));
        return KIXP_Create(ntr, nch, works_.back()->ptr, works_.back()->size);
    }
    // Handle steps until the player leaves state st.
    static bool stepUntilNot(KIXP_HANDLE h, int32_t st)
    {
        // The step limit turns a player that never moves on into a failed test instead of a hang.
        return runUntil([&] { return KIXP_GetStat(h) != st; }, 4000);
    }
    // Passes until the player has ended, every track's last samples have
    // reached the mixer, and the output has taken them.
    bool playOut(KIXP_HANDLE h)
    {
        return drain([&] {
            if (KIXP_GetStat(h) != KIXP_STAT_PLAYEND)
                return false;
            // Goes through every track the player was created for, not just those the stream uses.
            // An idle track has nothing queued and passes at once.
            for (int32_t i = 0; i < h->maxntr; i++)
                if (KDXRNA_GetNumStreamData(KDXT_GetRna(KIXP_GetKdxt(h, i))) != 0)
                    return false;
            return true;
        });
    }
    // A one-track stereo KIX stream of the given phrases.
    static std::string kix(const std::vector<const Kdx*>& ph)
    {
        std::vector<std::vector<std::string>> data;
        std::vector<uint32_t> n;
        for (const Kdx* k : ph) {
            // One inner list per phrase with a single entry, since there is only one track. The
            // sample count goes into the phrase table separately because the writer does not read
            // it from the KDX data.
            data.push_back({k->bytes});
            n.push_back((uint32_t)k->total);
        }
        return kixtest::Stream(data, {{48000, 2}}, n);
    }
    std::vector<std::unique_ptr<Work>> works_;
};

struct SizeCase {
    int32_t ntr, nch;
    bool is3d;
    int32_t size;
};

TEST_F(KixpTest, WorkAreaIsExactlyTheLaidOutSize)
{
    // A 3D player takes one channel per track, so the third size uses 16576 + 64 = 16640 for each
    // track although nch says 2.
    const SizeCase cases[] = {
        {2, 2, false, 91392},
        {1, 1, false, 16640 + 8256 + 8448},
        {2, 2, true, 2 * (16640 + 8256) + 8448},
    };
    for (const SizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ntr << "x" << c.nch << (c.is3d ? " 3D" : ""));
        Work w((size_t)c.size);
        auto make = [&](char* at, int32_t size) {
            return c.is3d ? KIXP_Create3D(c.ntr, at, size) : KIXP_Create(c.ntr, c.nch, at, size);
        };
        // One byte less must fail and the exact size must succeed. Together they pin the layout
        // from both sides.
        EXPECT_EQ(make(w.ptr, c.size - 1), nullptr);
        KIXP_HANDLE h = make(w.ptr, c.size);
        ASSERT_NE(h, nullptr);
        // At the exact size nothing is left for the player's own input ring or for that of its
        // last track.
        EXPECT_EQ(h->ibufsize, 0);
        EXPECT_EQ(KDXT_GetNumSctIbuf(KIXP_GetKdxt(h, c.ntr - 1)), 0);
        KIXP_Destroy(h);
        // Starting one byte late, the player must skip 63 bytes to reach alignment, so the same
        // size no longer suffices. The player of the exact size is destroyed first, so the area is
        // free for this try.
        EXPECT_EQ(make(w.ptr + 1, c.size), nullptr) << "a misaligned start loses up to 63 bytes";
        EXPECT_TRUE(w.guardsIntact());
    }
    EXPECT_EQ(KIXP_Create(2, 2, nullptr, 91392), nullptr);
    EXPECT_EQ(err.count("E2003050201 : NULL pointer is passed."), 1u);
}

TEST_F(KixpTest, PlayingOnTheSmallestAreaWritesNothingOutsideIt)
{
    Kdx a = kdxtt::Tone(440.0, 300), b = kdxtt::Tone(660.0, 300);
    std::string s = kixtest::Stream({{a.bytes, b.bytes}}, {{48000, 2}, {48000, 2}}, {(uint32_t)a.total});
    Work w(91392);
    // Without room for an input ring this player can only be fed from memory.
    KIXP_HANDLE h = KIXP_Create(2, 2, w.ptr, w.size);
    ASSERT_NE(h, nullptr);
    KIXP_StartMem(h, s.data(), (int32_t)s.size());
    ASSERT_TRUE(playOut(h));
    // The second track must also decode to its last sample, so the guard check covers the use of
    // both tracks' areas.
    EXPECT_EQ(KDXT_GetDecNumSmpl(KIXP_GetKdxt(h, 1)), b.total);
    KIXP_Destroy(h);
    EXPECT_TRUE(w.guardsIntact());
    EXPECT_TRUE(err.messages().empty());
}

// A player taken down while another thread's destruction of a stream has
// claimed the playback pass and waits for the library lock, which the player
// holds through its whole call (as the library's finish does): the player
// must not wait for that claim, or neither thread ever goes on.
TEST_F(KixpTest, DestroyWhileAnotherDestructionWaitsForTheLockEnds)
{
    KIXP_HANDLE player = create(2, 2);
    ASSERT_NE(player, nullptr);
    // The qualified name is needed because this fixture's own create, which makes players, hides
    // the one that makes single streams.
    KDXT_HANDLE stream = kdxtt::KdxtEnv::create(1, 16);
    ASSERT_NE(stream, nullptr);
    std::atomic<int> playerHoldsLock{0}, go{0}, playerGone{0}, streamGone{0};
    std::thread playerThread([&] {
        KDXCRS_Enter();
        playerHoldsLock = 1;
        // The lock is kept while waiting here. That forces the other thread to stop inside its
        // destruction, after the claim and before it can finish.
        if (testwait::Changed(go, 0, "the other destruction's claim"))
            KIXP_Destroy(player);
        KDXCRS_Leave();
        playerGone = 1;
    });
    // The stream's thread may start only once the lock is held, or its destruction could run
    // straight through. This is a non-fatal check because returning early would destroy a running
    // thread object and terminate the program.
    EXPECT_TRUE(testwait::Changed(playerHoldsLock, 0, "the player's thread to hold the lock"));
    std::thread streamThread([&] {
        KDXT_Destroy(stream);
        streamGone = 1;
    });
    // Only when the claim is visible is the player's destruction let go, so both threads are sure
    // to overlap in the order under test.
    EXPECT_TRUE(testwait::Until([] { return kdxt_IsServerTaken() != 0; }, "the stream's destruction to claim the pass"));
    go = 1;
    const bool ended = testwait::Changed(playerGone, 0, "the player's destruction to end");
    EXPECT_TRUE(ended);
    if (!ended)
        kdxt_ReleaseServer();  // lets the stuck claim through so both threads end
    playerThread.join();
    streamThread.join();
    EXPECT_EQ(streamGone.load(), 1);
    // Both handles must be free and the claim given back, whichever thread finished first.
    EXPECT_EQ(player->used, 0);
    EXPECT_EQ(stream->used, 0);
    EXPECT_EQ(kdxt_IsServerTaken(), 0);
}

TEST_F(KixpTest, CreationDefaults)
{
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    int32_t first = -1, count = -1;
    // The out values start at -1, so the defaults 0 and 1 can only come from the call.
    KIXP_GetLpInfo(h, &first, &count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(h->lpsw, 0);
    EXPECT_EQ(h->lnksw, 1);
    EXPECT_EQ(KIXP_GetNumPreloadPhrases(h), 1);
    EXPECT_EQ(KIXP_GetStartPh(h), 0);
    KIXP_SetLpInfo(h, 1, 2);
    KIXP_GetLpInfo(h, &first, &count);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(count, 2);
    // The loop end is one past the last phrase: first 1 plus count 2 gives 3.
    EXPECT_EQ(h->lpend, 3);
    // Zero is refused with a report, and the earlier setting of 1 stays.
    KIXP_SetNumPreloadPhrases(h, 0);
    EXPECT_EQ(err.count("E2006091402 : Illegal phrase number."), 1u);
    EXPECT_EQ(KIXP_GetNumPreloadPhrases(h), 1);
}

TEST_F(KixpTest, GetKdxtChecksTheTrackRange)
{
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 0), nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 1), nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 0), KIXP_GetKdxt(h, 1));
    // Track 2 is a valid number that this player merely lacks, so the answer is null without a
    // report. Numbers outside 0 to 31 are reported.
    EXPECT_EQ(KIXP_GetKdxt(h, 2), nullptr);
    EXPECT_TRUE(err.messages().empty());
    EXPECT_EQ(KIXP_GetKdxt(h, 32), nullptr);
    EXPECT_EQ(KIXP_GetKdxt(h, -1), nullptr);
    EXPECT_EQ(err.count("E2003052112 : The parameter 'trno' is out of range."), 2u);
    KIXP_SetTrackVol(h, 32, -10);
    EXPECT_EQ(err.count("E2003052113 : The parameter 'trno' is out of range."), 1u);
}

TEST_F(KixpTest, NullHandleReportsItsMessage)
{
    // The lambdas capture nothing, so each converts to a plain function pointer and the calls fit
    // one table despite their different signatures.
    struct Case {
        void (*call)();
        const char* msg;
    } cases[] = {
        {[] { KIXP_Destroy(nullptr); }, "E2003050202 : NULL pointer is passed."},
        {[] { KIXP_StartFname(nullptr, "a", nullptr); }, "E2003050203 : NULL pointer is passed."},
        {[] { KIXP_StartAfs(nullptr, 0, 0); }, "E2003050205 : NULL pointer is passed."},
        {[] { KIXP_StartSj(nullptr, nullptr); }, "E2003050206 : NULL pointer is passed."},
        {[] { KIXP_StartMem(nullptr, nullptr, 0); }, "E2003050207 : NULL pointer is passed."},
        {[] { KIXP_Stop(nullptr); }, "E2003050208 : NULL pointer is passed."},
        {[] { EXPECT_EQ(KIXP_GetStat(nullptr), -1); }, "E2003050209 : NULL pointer is passed."},
        {[] { EXPECT_EQ(KIXP_GetKdxt(nullptr, 0), nullptr); }, "E2003050210 : NULL pointer is passed."},
        {[] { KIXP_SetLpSw(nullptr, 1); }, "E2003050211 : NULL pointer is passed."},
        {[] { KIXP_SetLnkSw(nullptr, 1); }, "E2003050212 : NULL pointer is passed."},
        {[] { KIXP_SetStartPh(nullptr, 1); }, "E2003050213 : NULL pointer is passed."},
        {[] { EXPECT_EQ(KIXP_GetStartPh(nullptr), -1); }, "E2003050214 : NULL pointer is passed."},
        {[] { KIXP_SetLpInfo(nullptr, 1, 1); }, "E2003050215 : NULL pointer is passed."},
        {[] { KIXP_GetLpInfo(nullptr, nullptr, nullptr); }, "E2003050216 : NULL pointer is passed."},
        {[] { KIXP_Pause(nullptr, 1); }, "E2003050222 : NULL pointer is passed."},
        {[] { KIXP_ExecHndl(nullptr); }, "E2003050223 : NULL pointer is passed."},
        {[] { EXPECT_EQ(KIXP_GetNumTrack(nullptr), -1); }, "E2003052001 KIXP_GetNumTrack: NULL pointer is passed."},
        {[] { EXPECT_EQ(KIXP_GetByteRate(nullptr), -1); }, "E2004051901 KIXP_GetByteRate: NULL pointer is passed."},
        {[] { KIXP_SetOutVol(nullptr, 0); }, "E2003102010 : NULL pointer is passed."},
        {[] { KIXP_AttachMultiChannel(nullptr); }, "E2005071201 : NULL pointer is passed."},
        {[] { KIXP_SetNumPreloadPhrases(nullptr, 1); }, "E2006091401 : NULL pointer is passed."},
    };
    for (const Case& c : cases) {
        // The list is emptied before each call and compared as a whole afterwards, so a second
        // message from the same call fails as well as a missing one.
        err.clear();
        c.call();
        EXPECT_EQ(err.messages(), std::vector<std::string>{c.msg}) << c.msg;
    }
}

TEST_F(KixpTest, VolumesAddTrackAndOutputVolume)
{
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    KIXP_SetTrackVol(h, 1, -30);
    KIXP_SetOutVol(h, -50);
    EXPECT_EQ(KIXP_GetOutVol(h), -50);
    EXPECT_EQ(KIXP_GetTrackVol(h, 1), -30);
    // Track 0 keeps a track volume of 0 and gets the output volume alone. Track 1 gets -30 + -50 =
    // -80.
    EXPECT_EQ(KDXT_GetOutVol(KIXP_GetKdxt(h, 0)), -50);
    EXPECT_EQ(KDXT_GetOutVol(KIXP_GetKdxt(h, 1)), -80);
}

// Five phrases need the player's phrase work area; a start phrase of 7 then
// ends play without starting a track.
TEST_F(KixpTest, StartPhraseBeyondTheStreamEndsPlay)
{
    std::vector<kixtest::Phrase> ph;
    for (uint32_t i = 0; i < 5; i++)
        ph.push_back({6144 + 2048 * i, 2048, 100, 0});
    std::string name = hostFile("p.kix", Header(ph, {{48000, 2}}) + std::string(5 * 2048, '\0'));
    KIXP_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    // Five entries of 16 bytes and the 64 extra bytes make 144. The further 63 cover the alignment
    // loss, since a vector's storage may start at any offset from a multiple of 64.
    std::vector<char> phwork(64 + 16 * 5 + 63);
    KIXP_SetPhraseWork(h, phwork.data(), (int32_t)phwork.size());
    KIXP_SetStartPh(h, 7);
    KIXP_StartFname(h, name.c_str(), nullptr);
    // Starting only enters preparation. The header is read in later steps, which is why the bad
    // start phrase shows up only after stepping.
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PREP);
    ASSERT_TRUE(stepUntilNot(h, KIXP_STAT_PREP));
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PLAYEND);
    EXPECT_EQ(KIXP_GetNumPhrase(h), 5);
    // The track's decoder must never have been started, so play ended because of the phrase number
    // and not by reaching the end of data.
    EXPECT_EQ(KDXT_GetStat(KIXP_GetKdxt(h, 0)), KDXT_STAT_STOP);
    EXPECT_TRUE(err.messages().empty());
}

// Streams of a header and a closing tag E, from memory and from a file: one
// with more tracks than the player holds is an error, one without data for its
// tracks ends without playing.
TEST_F(KixpTest, HeaderOnlyStreamsLeavePreparation)
{
    const struct {
        int ntr;
        int32_t stat;
        std::vector<std::string> msgs;
    } cases[] = {
        {3, KIXP_STAT_ERROR, {"E2007101501 : The number of data track is more than the KIXP handle's."}},
        {2, KIXP_STAT_PLAYEND, {}},
    };
    for (const auto& c : cases)
        for (bool fromFile : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.ntr << " tracks from " << (fromFile ? "file" : "memory"));
            std::vector<kixtest::Track> tr((size_t)c.ntr, kixtest::Track{48000, 2});
            std::string s = Header({{6144, 2048, 100, 0}}, tr) + kixtest::End();
            s.resize(6144 + 2048, '\0');
            err.clear();
            KIXP_HANDLE h = create(2, 2);
            ASSERT_NE(h, nullptr);
            if (fromFile)
                KIXP_StartFname(h, hostFile("h.kix", s).c_str(), nullptr);
            else
                KIXP_StartMem(h, (void*)s.data(), (int32_t)s.size());
            // The error state lies above the ended state, so this one comparison waits for either
            // outcome and the next line tells them apart.
            ASSERT_TRUE(runUntil([&] { return KIXP_GetStat(h) >= KIXP_STAT_PLAYEND; }, 4000));
            EXPECT_EQ(KIXP_GetStat(h), c.stat);
            EXPECT_EQ(err.messages(), c.msgs);
            EXPECT_EQ(KDXT_GetStat(KIXP_GetKdxt(h, 0)), KDXT_STAT_STOP);
            // The player goes before s does, because the memory case was started on the bytes of
            // that string.
            KIXP_Destroy(h);
        }
}

TEST_F(KixpTest, PlainKdxFilePlaysAsOneTrack)
{
    Kdx a = kdxtt::Tone(550.0, 1000);
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    KIXP_StartFname(h, hostFile("a.kdx", a.bytes).c_str(), nullptr);
    ASSERT_TRUE(runUntil([&] { return KIXP_GetStat(h) != KIXP_STAT_PREP; }, 20000));
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PLAYING);
    EXPECT_EQ(KIXP_GetNumTrack(h), 1);
    EXPECT_EQ(KIXP_GetNumPhrase(h), 1);
    EXPECT_EQ(KIXP_GetTotalNumSmpl(h), a.total);
    ASSERT_TRUE(playOut(h));
    // The stream has one track, so the player's second decoder stays stopped through the whole
    // play.
    EXPECT_EQ(KDXT_GetStat(KIXP_GetKdxt(h, 1)), KDXT_STAT_STOP);
    testenv::WavData w = takeCapture();
    for (int c = 0; c < 2; c++) {
        std::vector<int16_t> want = kdxtt::Concat({&a}, c);
        // The two checks complement each other: the run shows that every expected sample came out
        // in order without a gap, the stray count that nothing else was heard.
        EXPECT_EQ(kdxtt::UnbrokenRun(w.ch[(size_t)c], want), want.size()) << c;
        EXPECT_EQ(kdxtt::MatchWithGaps(w.ch[(size_t)c], want).stray, 0u) << c;
    }
    EXPECT_TRUE(err.messages().empty());
}

TEST_F(KixpTest, PauseDuringPreparationHoldsTheTracksUntilResumed)
{
    Kdx a = kdxtt::Tone(440.0, 300), b = kdxtt::Tone(880.0, 300);
    KIXP_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    KIXP_StartFname(h, hostFile("p.kix", kix({&a, &b})).c_str(), nullptr);
    // Comes while the player is still preparing and has no track running. The request must be kept
    // and applied when the tracks start.
    KIXP_Pause(h, 1);
    ASSERT_TRUE(runUntil([&] { return KIXP_GetStat(h) != KIXP_STAT_PREP; }, 20000));
    // A paused player still reports that it is playing; the pause shows only in the track's own
    // state.
    ASSERT_EQ(KIXP_GetStat(h), KIXP_STAT_PLAYING);
    EXPECT_EQ(KDXT_GetStatPause(KIXP_GetKdxt(h, 0)), 1);
    ASSERT_TRUE(runPeriods(20));
    // Starts at -1, so the 0 expected below proves that the time was really written and has not
    // advanced over the 20 periods.
    int32_t count = -1, scale = 0;
    KIXP_GetTime(h, &count, &scale);
    EXPECT_EQ(count, 0) << "nothing is played while paused";
    KIXP_Pause(h, 0);
    EXPECT_EQ(KDXT_GetStatPause(KIXP_GetKdxt(h, 0)), 0);
    ASSERT_TRUE(playOut(h));
    testenv::WavData w = takeCapture();
    std::vector<int16_t> want = kdxtt::Concat({&a, &b}, 0);
    // Both phrases must come out whole and joined, so the pause lost no samples at the start.
    EXPECT_EQ(kdxtt::UnbrokenRun(w.ch[0], want), want.size());
    EXPECT_TRUE(err.messages().empty());
}

struct OrderCase {
    const char* name;
    int lpsw, lnksw;
    std::vector<int32_t> answers;  // of the phrase control callback, none without one
    std::vector<int> order;        // phrases heard
    bool ends;                     // whether play ends after them
};

class KixpOrderTest : public KixpTest, public testing::WithParamInterface<OrderCase> {
protected:
    struct Ctl {
        std::vector<int32_t> answers;
        std::vector<std::pair<int32_t, int32_t>> calls;
    };
    static int32_t answer(void* obj, int32_t cur, int32_t last)
    {
        Ctl* c = static_cast<Ctl*>(obj);
        c->calls.emplace_back(cur, last);
        // The call is recorded first, so call number n takes answer n - 1. Once the answers run
        // out it returns -1, which ends play.
        return c->calls.size() <= c->answers.size() ? c->answers[c->calls.size() - 1] : -1;
    }
};

// Phrases of distinct tones played from a file: the capture shows them in the
// chosen order as one unbroken run.
TEST_P(KixpOrderTest, PhrasesPlayInTheChosenOrder)
{
    const OrderCase& c = GetParam();
    Kdx ph[3] = {kdxtt::Tone(300.0, 400), kdxtt::Tone(500.0, 400), kdxtt::Tone(700.0, 400)};
    KIXP_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    Ctl ctl{c.answers, {}};
    if (!c.answers.empty())
        KIXP_SetCbPhraseControl(h, &KixpOrderTest::answer, &ctl);
    KIXP_SetLpSw(h, c.lpsw);
    KIXP_SetLnkSw(h, c.lnksw);
    // The loop covers phrases 1 and 2. It is set in every case but takes effect only where the
    // loop switch is on.
    KIXP_SetLpInfo(h, 1, 2);
    KIXP_StartFname(h, hostFile("o.kix", kix({&ph[0], &ph[1], &ph[2]})).c_str(), nullptr);
    std::vector<const Kdx*> heard;
    for (int p : c.order)
        heard.push_back(&ph[p]);
    std::vector<int16_t> want = kdxtt::Concat(heard, 0);
    if (c.ends) {
        ASSERT_TRUE(playOut(h));
    } else {
        // A looping player never ends, so the wait is for its play time to pass the expected
        // samples by one more phrase. By then all of them have left the mixer.
        const int32_t enough = (int32_t)want.size() + ph[0].total;
        ASSERT_TRUE(runUntil(
            [&] {
                int32_t n = 0, scale = 0;
                KIXP_GetTime(h, &n, &scale);
                return n >= enough;
            },
            200000));
        EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PLAYING);
    }
    // Stops the looping case, which would otherwise go on playing, before the capture is taken.
    KIXP_Stop(h);
    testenv::WavData w = takeCapture();
    EXPECT_EQ(kdxtt::UnbrokenRun(w.ch[0], want), want.size());
    // A loop goes on past the expected phrases, so extra sound is an error only where play ends.
    if (c.ends) {
        EXPECT_EQ(kdxtt::MatchWithGaps(w.ch[0], want).stray, 0u) << "nothing plays after the last phrase";
    }
    if (!c.answers.empty()) {
        std::vector<std::pair<int32_t, int32_t>> calls;
        // The callback gets the phrase just used and the last phrase number, 2. Answers of 2, 0
        // and -1 give the calls (0, 2), (2, 2) and (0, 2).
        for (size_t i = 0; i < c.order.size() && i < c.answers.size(); i++)
            calls.emplace_back(c.order[i], 2);
        EXPECT_EQ(ctl.calls, calls);
        EXPECT_EQ(h->lpsw, 0);
        EXPECT_EQ(h->lnksw, 0) << "a negative answer ends the link";
    }
    EXPECT_TRUE(err.messages().empty());
}

// The loop case plays 0, 1, 2 and then returns to phrase 1. With the link off, play stops after
// the start phrase even though more phrases follow.
INSTANTIATE_TEST_SUITE_P(
    Kixp, KixpOrderTest,
    testing::Values(OrderCase{"LoopOfPhrasesOneAndTwo", 1, 1, {}, {0, 1, 2, 1, 2}, false},
                    OrderCase{"CallbackAnswersTwoZeroThenStop", 0, 1, {2, 0, -1}, {0, 2, 0}, true},
                    OrderCase{"LinkPlaysEveryPhraseOnce", 0, 1, {}, {0, 1, 2}, true},
                    OrderCase{"WithoutLinkOnlyTheStartPhrase", 0, 0, {}, {0}, true}),
    [](const testing::TestParamInfo<OrderCase>& i) { return std::string(i.param.name); });

// A stream at 48000 Hz of one tone per channel.
Kdx tones(const std::vector<double>& freq, int32_t nblk)
{
    // A block holds 32 samples per channel. One or two frequencies may be given; with one, the
    // second channel stays empty and the header says mono.
    const size_t n = (size_t)nblk * 32;
    std::vector<int16_t> ch[2];
    for (size_t c = 0; c < freq.size(); c++)
        ch[c] = kdxtest::Sine(n, freq[c], 48000, 8000.0);
    kdxtest::Header hd;
    hd.nch = (uint8_t)freq.size();
    hd.rate = 48000;
    Kdx k;
    k.nch = hd.nch;
    k.total = (int32_t)n;
    // The encoder's result is kept beside the bytes, because its reconstructed samples are what a
    // decoder should give exactly.
    k.s = kdxtest::MakeStream(hd, ch);
    k.bytes.assign((const char*)k.s.bytes.data(), k.s.bytes.size());
    return k;
}

// Normalised correlation of got from `at` with want: 1 when got there is want
// at some positive level and nothing else.
double correlation(const std::vector<int16_t>& got, size_t at, const std::vector<int16_t>& want)
{
    double gw = 0, gg = 0, ww = 0;
    for (size_t i = 0; i < want.size() && at + i < got.size(); i++) {
        gw += (double)got[at + i] * want[i];
        gg += (double)got[at + i] * got[at + i];
        ww += (double)want[i] * want[i];
    }
    // Dividing by both energies takes the level out, so a quieter copy still gives 1. Silence on
    // either side gives 0 instead of a division by zero.
    return gg > 0 && ww > 0 ? gw / std::sqrt(gg * ww) : 0.0;
}

// Returns the index of the first nonzero sample, or the length of v when there is none. The
// routing test uses that second result as its proof of silence.
size_t firstSound(const std::vector<int16_t>& v, size_t from)
{
    while (from < v.size() && v[from] == 0)
        from++;
    return from;
}

// With the routing attached, a 3-track stereo stream reaches speakers 0 to 5
// and, after the routing is detached and attached again, a mono stream speaker
// 4. The front pair keeps its default sends, so it also carries every track.
TEST_F(KixpTest, MultichannelRoutingPutsEachChannelOnItsSpeaker)
{
    Kdx tr[3] = {tones({300, 400}, 400), tones({500, 600}, 400), tones({700, 800}, 400)};
    Kdx mono = tones({900}, 400);
    const uint32_t n = (uint32_t)tr[0].total;
    const std::string multi = kixtest::Stream({{tr[0].bytes, tr[1].bytes, tr[2].bytes}},
                                              {{48000, 2}, {48000, 2}, {48000, 2}}, {n});
    const std::string single = kixtest::Stream({{mono.bytes}}, {{48000, 1}}, {n});
    KIXP_HANDLE h = create(3, 2);
    ASSERT_NE(h, nullptr);
    KIXP_AttachMultiChannel(h);
    KIXP_StartMem(h, (void*)multi.data(), (int32_t)multi.size());
    ASSERT_TRUE(playOut(h));
    // Detaching and attaching again between the streams makes sure that routes of the six-channel
    // stream do not carry over to the mono one.
    KIXP_DetachMultiChannel(h);
    KIXP_AttachMultiChannel(h);
    KIXP_StartMem(h, (void*)single.data(), (int32_t)single.size());
    ASSERT_TRUE(playOut(h));
    testenv::WavData w = takeCapture();
    // Every decode begins with a zero sample.
    const size_t a = firstSound(w.ch[2], 0) - 1;
    for (int spk = 0; spk < 2; spk++) {
        // Each front speaker should carry the sum of its channel over all three tracks. Tones of
        // level 8000 add up to about 24000 at most, which fits 16 bits, so the comparison can be
        // exact.
        std::vector<int16_t> front(n);
        for (const Kdx& t : tr)
            for (size_t i = 0; i < n; i++)
                front[i] = (int16_t)(front[i] + t.s.enc.recon[spk][i]);
        EXPECT_TRUE(std::equal(front.begin(), front.end(), w.ch[(size_t)spk].begin() + (long)a)) << spk;
    }
    // Speaker 3 carries track 3 / 2 = 1, channel 3 % 2 = 1, the 600 Hz tone. Correlation is used
    // here because it does not depend on the send level.
    for (int spk = 2; spk < 6; spk++)
        EXPECT_GT(correlation(w.ch[(size_t)spk], a, kdxtt::Concat({&tr[spk / 2]}, spk % 2)), 0.999) << spk;
    // The search starts n samples after the first stream's beginning, where its sound is over, so
    // the next nonzero sample belongs to the mono stream.
    const size_t b = firstSound(w.ch[4], a + n) - 1;
    ASSERT_LT(b + n, w.frames());
    EXPECT_GT(correlation(w.ch[4], b, kdxtt::Concat({&mono}, 0)), 0.999);
    // Speakers 0 and 1 are left out because their default sends carry the mono tone too.
    for (int spk : {2, 3, 5})
        EXPECT_EQ(firstSound(w.ch[(size_t)spk], a + n), w.frames()) << spk << " stays silent for the mono stream";
    EXPECT_TRUE(err.messages().empty());
}

// Send levels of the routed channels follow the speakers' send volumes.
TEST_F(KixpTest, MultichannelRoutingSetsTheSpeakersSendVolumes)
{
    const struct {
        int ntr, nch;
        std::vector<std::vector<int>> spk;  // speaker of each track's channels
    } cases[] = {
        {3, 1, {{0}, {1}, {4}}},
        {2, 2, {{0, 1}, {2, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ntr << "x" << c.nch);
        std::vector<kixtest::Track> tr((size_t)c.ntr, kixtest::Track{48000, (uint8_t)c.nch});
        // The phrase length of 16 is just the closing chunk, so no track data follows the header.
        std::string s = Header({{6144, 16, 100, 0}}, tr) + kixtest::End();
        KIXP_HANDLE h = create(3, 2);
        ASSERT_NE(h, nullptr);
        KIXP_AttachMultiChannel(h);
        // Every speaker gets its own volume, from -100 to -600, so a channel sent to the wrong one
        // cannot show the right level.
        for (int spk = 0; spk < 6; spk++)
            KIXP_SetOutVolMultiChannel(h, spk, -100 * (spk + 1));
        KIXP_StartMem(h, s.data(), (int32_t)s.size());
        // The track and channel counts that decide the routing come from the header, so the levels
        // are read only after the demultiplexer has parsed it.
        ASSERT_TRUE(runUntil([&] { return h->sjd->stat >= KIXSJD_STAT_EXEC; }, 2000));
        for (int j = 0; j < c.ntr; j++)
            for (int k = 0; k < c.nch; k++) {
                const int want = c.spk[(size_t)j][(size_t)k];
                KDXT_HANDLE t = KIXP_GetKdxt(h, j);
                // The level is read first, then set directly to the volume expected for that
                // speaker and read again. Comparing the two readings avoids assuming how the
                // library rounds or stores a level.
                const int32_t got = KDXT_GetSendSpeakerLevel(t, k, want);
                KDXT_SetSendSpeakerLevel(t, k, want, -100 * (want + 1));
                EXPECT_EQ(got, KDXT_GetSendSpeakerLevel(t, k, want)) << "track " << j << " channel " << k;
                // Speaker 5 is not routed in either case, so its level has to differ. A getter
                // that gave one value for all speakers would fail here.
                EXPECT_NE(got, KDXT_GetSendSpeakerLevel(t, k, want == 5 ? 0 : 5)) << "track " << j;
            }
        KIXP_Destroy(h);
    }
}

}  // namespace
