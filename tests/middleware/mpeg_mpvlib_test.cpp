// Video decoder library: the work area and its layout, the handle pool,
// condition words, error records, user-data settings and the small getters.
#include <gtest/gtest.h>

#include <cstring>

#include "middleware/mpeg/mpvbdec.h"
#include "middleware/mpeg/mpvhdec.h"
#include "middleware/mpeg/mpvlib.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

using mpvtest::CodeLog;
using mpvtest::MpvLibTest;

// Another test reads this record as 32-bit words up to index 31, which stays in bounds only while
// 128 / 4 = 32 holds.
static_assert(sizeof(MPV_PICATR) == 128, "attribute record is 32 words");
// The size is checked only where pointers take 4 bytes. With wider pointers the first half is
// already true, so the assertion passes whatever the size.
static_assert(sizeof(void*) != 4 || sizeof(MPV_FRMREQ) == 68, "frame request is 17 words");
// The shared-table test steps over the pool as 8 * 8192 bytes, so a change in handle size moves
// everything that follows it.
static_assert(sizeof(MPV_HANDLE) == 8192, "a handle is the library's stride");

// Eight handles take 8 * 8192 = 65536 bytes and the shared tables 8192 more. The remaining 128
// bytes leave room to round a misaligned start up to a 128-byte boundary.
TEST(MpvLibWork, SizeForEightHandlesIs73856) { EXPECT_EQ(73856, MPV_CalcWorkSize(8)); }

// Fills a larger buffer with 0x5A, initialises the library in the middle of it, and then expects
// each byte outside the work area to still hold the pattern.
TEST(MpvLibWork, InitTouchesNothingOutsideTheWorkAreaAtAnyAlignment)
{
    for (int shift : {0, 1, 5, 64, 127}) {
        const int guard = 256;
        // The extra 128 bytes absorb the shift below, which moves the start by at most 127, so a
        // full guard remains behind the work area.
        std::vector<uint8_t> mem(guard + 128 + MPV_CalcWorkSize(8) + guard, 0x5A);
        // Start the work area at every kind of misalignment to 128.
        uint8_t* work = mem.data() + guard;
        // Moves to the next address whose remainder modulo 128 equals shift. With a remainder of
        // 16 and shift 5 the step is 117, giving 133, which is 5 modulo 128.
        work += (128 - (uintptr_t)work % 128 + shift) % 128;
        size_t begin = work - mem.data(), end = begin + MPV_CalcWorkSize(8);
        ASSERT_EQ(0, MPV_Init(8, work));
        for (size_t i = 0; i < mem.size(); i++) {
            if (i < begin || i >= end) {
                ASSERT_EQ(0x5A, mem[i]) << "shift " << shift << " byte " << i;
            }
        }
        MPV_HANDLE* h = MPV_Create();
        ASSERT_NE(nullptr, h);
        // Handles must be aligned to 128 even when the work area itself is not.
        EXPECT_EQ(0u, (uintptr_t)h % 128);
        EXPECT_GE((uint8_t*)h, work);
        // Each round ends the library before its buffer goes out of scope, since the handles live
        // inside that buffer.
        MPV_Finish();
    }
}

TEST(MpvLibWork, RefusesMissingWorkAndZeroHandles)
{
    CodeLog log;
    // A null handle installs the callback for the library itself, so it can report errors even
    // though no MPV_Init succeeds here.
    MPV_SetErrFunc(nullptr, CodeLog::fn, &log);
    std::vector<uint8_t> mem(MPV_CalcWorkSize(1));
    EXPECT_EQ(MPV_ERR_INIT, MPV_Init(1, nullptr));
    EXPECT_EQ(MPV_ERR_INIT, MPV_Init(0, mem.data()));
    EXPECT_EQ((std::vector<int>{MPV_ERR_INIT, MPV_ERR_INIT}), log.codes);
    // The callback holds a pointer to the local log, so it must be removed before the test
    // returns.
    MPV_SetErrFunc(nullptr, nullptr, nullptr);
}

TEST_F(MpvLibTest, SharedTablesLieInTheWorkAreaAfterTheHandles)
{
    // Rounds the start up to a multiple of 128, as the library does for its handles, then skips
    // the eight of them in bytes.
    const uint8_t* shared = (const uint8_t*)(((uintptr_t)workStart() + 127) & ~(uintptr_t)127) + 8 * 8192;
    const uint8_t* clip = MPVLIB_GetClipTbl();
    // The table pointer is biased: valid indices run from -384 to 639, so 384 bytes lie before it
    // and clip + 640 is one past the end.
    EXPECT_GE(clip - 384, shared);
    EXPECT_LE(clip + 640, shared + 8192);
    EXPECT_GE(MPVBDEC_GetScanTbl(), shared);
    EXPECT_LT(MPVBDEC_GetScanTbl(), shared + 8192);
    EXPECT_GE((const uint8_t*)mpvvlc_run_level_8, shared);
    EXPECT_LT((const uint8_t*)mpvvlc_run_level_8, shared + 8192);
    EXPECT_TRUE(guardsIntact());
}

TEST_F(MpvLibTest, ClippingTableClampsToByteRange)
{
    struct Case {
        int v, want;
    } cases[] = {{-384, 0}, {-1, 0}, {0, 0}, {17, 17}, {255, 255}, {256, 255}, {300, 255}, {639, 255}};
    const uint8_t* clip = MPVLIB_GetClipTbl();
    for (const Case& c : cases)
        EXPECT_EQ(c.want, clip[c.v]) << c.v;
    MPV_HANDLE* h = MPV_Create();
    EXPECT_EQ(clip, h->clip);
}

TEST_F(MpvLibTest, PoolHoldsEightHandlesAndReusesFreedOnes)
{
    MPV_HANDLE* h[8];
    for (int i = 0; i < 8; i++) {
        h[i] = MPV_Create();
        ASSERT_NE(nullptr, h[i]);
        for (int j = 0; j < i; j++)
            EXPECT_NE(h[i], h[j]);
    }
    // A full pool gives null without reporting an error code, which the empty log at the end
    // confirms.
    EXPECT_EQ(nullptr, MPV_Create());
    EXPECT_EQ(0, MPV_Destroy(h[3]));
    // Only the slot just freed is available, so the new handle must have the same address.
    EXPECT_EQ(h[3], MPV_Create());
    EXPECT_TRUE(libErr.codes.empty());
}

TEST_F(MpvLibTest, BadAndFreeHandlesReportTheirCodes)
{
    MPV_HANDLE* h = MPV_Create();
    MPV_HANDLE* freed = MPV_Create();
    ASSERT_EQ(0, MPV_Destroy(freed));
    // This address lies within the pool but not at the start of a handle, so a plain range check
    // would not reject it.
    MPV_HANDLE* inside = (MPV_HANDLE*)((uint8_t*)h + 64);
    int v = 0, info[5];
    MPV_PICATR atr;

    for (MPV_HANDLE* bad : {(MPV_HANDLE*)nullptr, freed, inside}) {
        libErr.codes.clear();
        EXPECT_EQ(MPV_ERR_DESTROY, MPV_Destroy(bad));
        EXPECT_EQ(MPV_ERR_REQSTOP, MPV_RequestStop(bad));
        EXPECT_EQ(MPV_ERR_PICATR, MPV_GetPicAtr(bad, &atr));
        EXPECT_EQ(MPV_ERR_BITRATE, MPV_GetBitRate(bad, &v));
        EXPECT_EQ(MPV_ERR_VBVBUF, MPV_GetVbvBufSiz(bad, &v, &v, &v));
        EXPECT_EQ(MPV_ERR_LINKFLG, MPV_GetLinkFlg(bad, &v, &v));
        std::vector<int> want = {MPV_ERR_DESTROY, MPV_ERR_REQSTOP, MPV_ERR_PICATR,
                                 MPV_ERR_BITRATE, MPV_ERR_VBVBUF,  MPV_ERR_LINKFLG};
        if (bad) {
            // Null is the library form of these three.
            EXPECT_EQ(MPV_ERR_SETCOND, MPV_SetCond(bad, 1, 0));
            EXPECT_EQ(MPV_ERR_GETCOND, MPV_GetCond(bad, 1, &v));
            EXPECT_EQ(MPV_ERR_GETERRINF, MPV_GetErrInf(bad, info));
            want.insert(want.end(), {MPV_ERR_SETCOND, MPV_ERR_GETCOND, MPV_ERR_GETERRINF});
        }
        EXPECT_EQ(want, libErr.codes);
        EXPECT_EQ(nullptr, MPV_GetIqmAdr(bad));
    }
    // The last code stays in the library's record.
    ASSERT_EQ(0, MPV_GetErrInf(nullptr, info));
    // The inside pointer came last in the loop and MPV_GetErrInf was its last call to report a
    // code, so that code is the one kept.
    EXPECT_EQ(MPV_ERR_GETERRINF, info[2]);
    EXPECT_EQ(2, h->state);
}

TEST_F(MpvLibTest, ConditionDefaultsOfLibraryAndHandle)
{
    // The library holds conditions 0 to 15. A handle has three more, 16 to 18, which are read
    // separately below.
    const int want[16] = {0, 1, 1, 0, 0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    MPV_HANDLE* h = MPV_Create();
    for (int i = 0; i < 16; i++) {
        int lib = -1, hn = -1;
        ASSERT_EQ(0, MPV_GetCond(nullptr, i, &lib));
        ASSERT_EQ(0, MPV_GetCond(h, i, &hn));
        EXPECT_EQ(want[i], lib) << i;
        EXPECT_EQ(want[i], hn) << i;
    }
    int v = 0;
    MPV_GetCond(h, 16, &v);
    EXPECT_EQ(0x7fffffff, v);
    MPV_GetCond(h, 17, &v);
    EXPECT_EQ(0, v);
    MPV_GetCond(h, 18, &v);
    EXPECT_EQ(0, v);
}

TEST_F(MpvLibTest, NullHandleConditionReachesLiveHandlesAndLaterOnes)
{
    MPV_HANDLE* a = MPV_Create();
    MPV_HANDLE* b = MPV_Create();
    MPV_HANDLE* gone = MPV_Create();
    // Leaves a free slot in the pool while the library-wide setting is applied to the live
    // handles.
    MPV_Destroy(gone);
    ASSERT_EQ(0, MPV_SetCond(a, 1, 1));
    // Setting through null overwrites even the value that a set for itself, and becomes the
    // starting value for handles created later.
    ASSERT_EQ(0, MPV_SetCond(nullptr, 1, 0));
    int v = -1;
    MPV_GetCond(a, 1, &v);
    EXPECT_EQ(0, v);
    MPV_GetCond(b, 1, &v);
    EXPECT_EQ(0, v);
    MPV_HANDLE* c = MPV_Create();
    MPV_GetCond(c, 1, &v);
    EXPECT_EQ(0, v);
    // A handle's own setting stays its own.
    ASSERT_EQ(0, MPV_SetCond(c, 1, 1));
    MPV_GetCond(a, 1, &v);
    EXPECT_EQ(0, v);
    MPV_GetCond(nullptr, 1, &v);
    EXPECT_EQ(0, v);
}

TEST_F(MpvLibTest, OutOfRangeConditionsAreRefusedAndChangeNothing)
{
    MPV_HANDLE* h = MPV_Create();
    struct Case {
        bool lib;
        int index, value;
    } cases[] = {{false, -1, 0}, {false, 19, 0}, {true, 16, 5}, {true, -1, 0},
                 {false, 3, 2},  {false, 3, -1}, {true, 3, 2}};
    uint8_t before[sizeof(MPV_HANDLE)];
    memcpy(before, (void*)h, sizeof(before));
    int libBefore[16];
    for (int i = 0; i < 16; i++)
        MPV_GetCond(nullptr, i, &libBefore[i]);
    for (const Case& c : cases) {
        libErr.codes.clear();
        EXPECT_EQ(MPV_ERR_SETCOND, MPV_SetCond(c.lib ? nullptr : h, c.index, c.value)) << c.index;
        EXPECT_EQ(std::vector<int>{MPV_ERR_SETCOND}, libErr.codes);
    }
    // Comparing the whole handle also shows that a refused call leaves no error code in it; the
    // code goes to the library's callback instead.
    EXPECT_EQ(0, memcmp(before, (void*)h, sizeof(before)));
    for (int i = 0; i < 16; i++) {
        int v;
        MPV_GetCond(nullptr, i, &v);
        EXPECT_EQ(libBefore[i], v);
    }
    int v;
    EXPECT_EQ(MPV_ERR_GETCOND, MPV_GetCond(h, 19, &v));
    EXPECT_EQ(MPV_ERR_GETCOND, MPV_GetCond(nullptr, 16, &v));
    EXPECT_EQ(0, MPV_SetCond(h, 3, 1));
    // Condition 18 is not limited to 0 and 1.
    EXPECT_EQ(0, MPV_SetCond(h, 18, 77));
    MPV_GetCond(h, 18, &v);
    EXPECT_EQ(77, v);
}

static void mbCallback(int) {}

TEST_F(MpvLibTest, MacroblockCallbackSetsConditions16To18)
{
    MPV_HANDLE* h = MPV_Create();
    MPV_SetMbCb(h, 4, mbCallback, 9);
    EXPECT_EQ(4, h->cond[16]);
    // Read straight from the array because MPV_GetCond returns an int, which may be too narrow for
    // a function address.
    EXPECT_EQ((intptr_t)mbCallback, h->cond[17]);
    EXPECT_EQ(9, h->cond[18]);
}

TEST_F(MpvLibTest, HandleErrorRecordStoresEveryCodeAndCallsBackForNonZero)
{
    MPV_HANDLE* h = MPV_Create();
    CodeLog log;
    ASSERT_EQ(0, MPV_SetErrFunc(h, CodeLog::fn, &log));
    EXPECT_EQ(-3, MPVERR_SetCode(h, -3));
    // Zero replaces the stored -3 but does not trigger the callback, so the log keeps one entry
    // while info[2] reads 0.
    EXPECT_EQ(0, MPVERR_SetCode(h, 0));
    EXPECT_EQ(std::vector<int>{-3}, log.codes);
    int info[5];
    ASSERT_EQ(0, MPV_GetErrInf(h, info));
    EXPECT_EQ(0, info[2]);
    // The callback's argument is reported as an int, so where pointers are wider only its low bits
    // are compared.
    EXPECT_EQ((int)(intptr_t)&log, info[1]);
    EXPECT_TRUE(libErr.codes.empty());
}

TEST_F(MpvLibTest, CreateSetsTheAttributeDefaults)
{
    MPV_HANDLE* h = MPV_Create();
    MPV_PICATR a;
    ASSERT_EQ(0, MPV_GetPicAtr(h, &a));
    const int32_t* w = (const int32_t*)&a;
    EXPECT_EQ(3, w[14]);
    EXPECT_EQ(1, w[15]);
    EXPECT_EQ(1, w[16]);
    EXPECT_EQ(1, w[17]);
    EXPECT_EQ(-1, w[20]);
    const uint8_t* b = (const uint8_t*)&a;
    // Words 21 to 25 are compared byte by byte, so the expected values do not depend on the
    // machine's byte order.
    const uint8_t want[5][4] = {{0, 255, 255, 255}, {0, 1, 0, 0}, {0, 255, 255, 255}, {255, 0, 255, 255},
                                {255, 0, 0, 0}};
    for (int i = 0; i < 5; i++)
        EXPECT_EQ(0, memcmp(want[i], b + (21 + i) * 4, 4)) << "word " << 21 + i;
    for (int i : {0, 1, 5, 6, 12, 13, 26, 27, 31})
        EXPECT_EQ(0, w[i]) << i;
}

TEST_F(MpvLibTest, StopRequestStaysSet)
{
    MPV_HANDLE* h = MPV_Create();
    EXPECT_EQ(0, h->stop);
    EXPECT_EQ(0, MPV_RequestStop(h));
    EXPECT_EQ(1, h->stop);
    EXPECT_EQ(0, MPV_RequestStop(h));
    EXPECT_EQ(1, h->stop);
}

TEST_F(MpvLibTest, PictureUserDataBufferAndGetters)
{
    MPV_HANDLE* h = MPV_Create();
    uint8_t buf[16];
    // A non-zero length is planted first so that the reset to 0 by MPV_SetPicUsrBuf can be seen.
    h->picusrlen = 9;
    MPV_SetPicUsrBuf(h, buf, sizeof(buf));
    void* got = nullptr;
    int len = -1;
    MPV_GetPicUsr(h, &got, &len);
    EXPECT_EQ(buf, got);
    EXPECT_EQ(0, len);
    // Both outputs are optional, and passing null for them must not crash.
    MPV_GetPicUsr(h, nullptr, nullptr);

    int a = -1, b = -1;
    MPV_GetDctCnt(h, &a, &b);
    EXPECT_EQ(0, a);
    EXPECT_EQ(0, b);
    EXPECT_EQ(h->iqm, MPV_GetIqmAdr(h));
    EXPECT_EQ(h->nqm, MPV_GetNqmAdr(h));
    EXPECT_STREQ("\nKEL MPV/VARENHOLT2.6 Ver.2.059 Build:Apr  9 2008 16:15:30\n", MPV_GetVersionStr());
}

// The MPEG-2 entry points answer without any library setup: the first two return 0 and the
// decoding calls return -1.
TEST(MpvLibStubs, Mpeg2EntriesRefuse)
{
    EXPECT_EQ(0, MPVM2V_IsSetup());
    EXPECT_EQ(0, MPVM2V_Create());
    EXPECT_EQ(-1, MPVM2V_DecodePicAtr());
    EXPECT_EQ(-1, MPVM2V_DecodeFrm());
}
