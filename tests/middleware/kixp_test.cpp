#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kixp.h"
#include "tests/middleware/kdx_test_helpers.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/kix_writer.h"

namespace {

using kixtest::Header;

// A 64-aligned block of the given size.
struct Work {
    explicit Work(size_t n) : buf(n + 64), size((int32_t)n)
    {
        uintptr_t a = (uintptr_t)buf.data();
        ptr = buf.data() + (64 - a % 64) % 64;
    }
    std::vector<char> buf;
    int32_t size;
    char* ptr;
};

const int32_t kTrackWork = (2 * KDXT_OBUF_SIZE + KDXT_WORK_TAIL + KDXT_SCT_LEN + 63 + 63) / 64 * 64;
const int32_t kWork22 = 2 * (kTrackWork + 8256) + 8448;

class KixpTest : public kdxtt::KdxtEnv {
protected:
    void SetUp() override
    {
        kdxtt::KdxtEnv::SetUp();
        ASSERT_EQ(KIXP_Init(), 1);
    }
    void TearDown() override
    {
        KIXP_Finish();
        kdxtt::KdxtEnv::TearDown();
    }
    KIXP_HANDLE create(int32_t ntr, int32_t nch, int32_t extra = 65536)
    {
        works_.emplace_back(new Work((size_t)(ntr * (kTrackWork + 8256) + 8448 + extra + 0 * nch)));
        return KIXP_Create(ntr, nch, works_.back()->ptr, works_.back()->size);
    }
    // Handle steps until the player leaves state 1.
    static bool stepUntilNot(KIXP_HANDLE h, int32_t st)
    {
        return runUntil([&] { return KIXP_GetStat(h) != st; }, 4000);
    }
    KdxErrCapture errs;
    std::vector<std::unique_ptr<Work>> works_;
};

TEST_F(KixpTest, TwoStereoTracksNeedExactlyTheLaidOutWorkArea)
{
    Work w(kWork22);
    EXPECT_EQ(KIXP_Create(2, 2, w.ptr, kWork22 - 1), nullptr);
    KIXP_HANDLE h = KIXP_Create(2, 2, w.ptr, kWork22);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->ibufsize, 0);
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_STOP);
    KIXP_Destroy(h);
    EXPECT_EQ(KIXP_Create(2, 2, w.ptr + 1, kWork22), nullptr) << "a misaligned start loses up to 63 bytes";
    EXPECT_EQ(KIXP_Create(2, 2, nullptr, kWork22), nullptr);
    EXPECT_EQ(errs.count("E2003050201 : NULL pointer is passed."), 1u);
}

TEST_F(KixpTest, CreationDefaults)
{
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    int32_t first = -1, count = -1;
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
    EXPECT_EQ(h->lpend, 3);
    KIXP_SetNumPreloadPhrases(h, 0);
    EXPECT_EQ(errs.count("E2006091402 : Illegal phrase number."), 1u);
    EXPECT_EQ(KIXP_GetNumPreloadPhrases(h), 1);
}

TEST_F(KixpTest, GetKdxtChecksTheTrackRange)
{
    KIXP_HANDLE h = create(2, 2);
    ASSERT_NE(h, nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 0), nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 1), nullptr);
    EXPECT_NE(KIXP_GetKdxt(h, 0), KIXP_GetKdxt(h, 1));
    EXPECT_EQ(KIXP_GetKdxt(h, 2), nullptr);
    EXPECT_TRUE(errs.messages().empty());
    EXPECT_EQ(KIXP_GetKdxt(h, 32), nullptr);
    EXPECT_EQ(KIXP_GetKdxt(h, -1), nullptr);
    EXPECT_EQ(errs.count("E2003052112 : The parameter 'trno' is out of range."), 2u);
    KIXP_SetTrackVol(h, 32, -10);
    EXPECT_EQ(errs.count("E2003052113 : The parameter 'trno' is out of range."), 1u);
}

TEST_F(KixpTest, NullHandleReportsItsMessage)
{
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
        errs.clear();
        c.call();
        EXPECT_EQ(errs.messages(), std::vector<std::string>{c.msg}) << c.msg;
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
    EXPECT_EQ(KDXT_GetOutVol(KIXP_GetKdxt(h, 0)), -50);
    EXPECT_EQ(KDXT_GetOutVol(KIXP_GetKdxt(h, 1)), -80);
}

TEST_F(KixpTest, StartPhraseBeyondTheStreamEndsPlay)
{
    std::string hdr = Header({{6144, 2048, 100, 0}, {8192, 2048, 100, 0}, {10240, 2048, 100, 0}}, {{48000, 2}});
    std::string name = hostFile("p.kix", hdr + std::string(8192, '\0'));
    KIXP_HANDLE h = create(1, 2);
    ASSERT_NE(h, nullptr);
    KIXP_SetStartPh(h, 7);
    KIXP_StartFname(h, name.c_str(), nullptr);
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PREP);
    ASSERT_TRUE(stepUntilNot(h, KIXP_STAT_PREP));
    EXPECT_EQ(KIXP_GetStat(h), KIXP_STAT_PLAYEND);
    for (int i = 0; i < 2; i++)
        EXPECT_EQ(KDXT_GetStat(KIXP_GetKdxt(h, i == 0 ? 0 : 0)), KDXT_STAT_STOP);
}


struct RouteCase {
    int ntr, nch;
    std::vector<std::vector<int>> spk;  // speaker of each track's channels
};

TEST_F(KixpTest, MultichannelRoutingSendsChannelsToTheTableSpeakers)
{
    const RouteCase cases[] = {
        {3, 2, {{0, 1}, {2, 3}, {4, 5}}},
        {1, 1, {{4}}},
        {3, 1, {{0}, {1}, {4}}},
    };
    for (const RouteCase& c : cases) {
        std::vector<kixtest::Track> tr((size_t)c.ntr, kixtest::Track{48000, (uint8_t)c.nch});
        std::string s = Header({{6144, 16, 100, 0}}, tr) + kixtest::End();
        KIXP_HANDLE h = create(3, 2);
        ASSERT_NE(h, nullptr);
        KIXP_AttachMultiChannel(h);
        for (int spk = 0; spk < 6; spk++)
            KIXP_SetOutVolMultiChannel(h, spk, -100 * (spk + 1));
        KIXP_StartMem(h, s.data(), (int32_t)s.size());
        runUntil([&] { return h->sjd->stat >= KIXSJD_STAT_EXEC; }, 2000);
        for (int j = 0; j < c.ntr; j++)
            for (int k = 0; k < c.nch; k++) {
                int want = c.spk[(size_t)j][(size_t)k];
                KDXT_HANDLE t = KIXP_GetKdxt(h, j);
                int32_t got = KDXT_GetSendSpeakerLevel(t, k, want);
                KDXT_SetSendSpeakerLevel(t, k, want, -100 * (want + 1));
                EXPECT_EQ(got, KDXT_GetSendSpeakerLevel(t, k, want)) << c.ntr << "x" << c.nch << " track " << j;
                EXPECT_NE(got, KDXT_GetSendSpeakerLevel(t, k, want == 5 ? 0 : 5)) << c.ntr << "x" << c.nch;
            }
        KIXP_Destroy(h);
    }
}

}  // namespace
