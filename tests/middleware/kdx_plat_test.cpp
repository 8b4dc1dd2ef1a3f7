/*
 * Tests the platform layer and the player calls that depend on it: file system setup, the external
 * tap that takes float samples from a callback, send levels, and an attached KHX decoder. The
 * environment fixture supplies the handles, the error log, the temporary directory and the
 * captured output. In the playback tests runUntil drives the chain until a condition holds, and
 * the results are read after that. Much of the rest checks how null, destroyed or undersized
 * arguments are reported.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "middleware/kdx/kdx_plat.h"
#include "middleware/kdx/kel_cvfs.h"
#include "middleware/kdx/khx_sjd.h"
#include "middleware/kdx/lxci.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"
#include "tests/middleware/kdxt_test_env.h"
#include "tests/middleware/khx_writer.h"

namespace {

using namespace kdxtt;

class KdxPlatTest : public KdxtEnv {};

TEST_F(KdxPlatTest, FileSystemSetupMakesLxTheDefaultBelowTheRootAndAddsMfs)
{
    const std::string root = dir.path() + "/data";
    ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
    dir.write("data/inside.bin", "abc", 3);
    dir.write("outside.bin", "abcd", 4);
    // The device is removed and the default cleared first, so that what is found afterwards can
    // only come from the setup call.
    cvFsDelDev("MFS");
    cvFsSetDefDev("");
    ASSERT_EQ(cvFsIsExistDevice("MFS"), 0);

    const char* param[1] = {root.c_str()};
    KDXLINUX_SetupFileSystem(param);
    EXPECT_STREQ(cvFsGetDefDev(), "LX");
    EXPECT_NE(cvFsIsExistDevice("MFS"), 0);
    EXPECT_STREQ(KDXLINUX_GetVersion(), "\nKDXLINUX/VARENHOLT_JR Ver.1.18 Build:Dec  3 2007 15:35:14\n");
    EXPECT_EQ(std::string(lxCiGetRootDir()), root + "/");
    // Names without a device go to "LX" below the root.
    EXPECT_EQ(cvFsGetFileSize("inside.bin"), 3);
    // This file does exist, one directory above the root, so a size of 0 or less shows that the
    // lookup stays below the root.
    EXPECT_LE(cvFsGetFileSize("outside.bin"), 0);
    KDXLINUX_ShutdownFileSystem();
    KDXLINUX_SetupSound();
    KDXLINUX_ShutdownSound();
}

// A producer of a tone on one tap channel, with a sample pattern at the head
// of the first call that shows the float conversion.
struct Producer {
    // Atomic because the test polls the count while Produce raises it; pos is touched by Produce
    // alone.
    std::atomic<int32_t> calls{0};
    int32_t ch = 0;
    double freq = 440.0, amp = 0.25;
    int64_t pos = 0;
};

// The callback receives only an integer, so that argument indexes this table. The entries point at
// locals of the test, which must outlive the registration.
Producer* g_producer[2] = {nullptr, nullptr};
// Chosen for the edges of the conversion: values beyond full scale clamp to 32767 or -32767, 0.5 *
// 32767 = 16383.5 is cut towards zero to 16383, and 1/32767 is the smallest step, 1.
const float kPattern[] = {-1.0f, 1.0f, -2.0f, 3.0f, 0.5f, -0.5f, 0.0f, 1.0f / 32767.0f};

// Clears every buffer, then writes the tone to the producer's own channel. The first call
// overwrites its opening samples with the pattern, but pos has already advanced over them, so the
// tone's phase carries on unbroken. Each call must ask for at least the pattern's eight samples.
void Produce(int32_t arg, int32_t nbuf, float** bufs, int32_t nsmpl)
{
    Producer* p = g_producer[arg];
    for (int32_t b = 0; b < nbuf; b++)
        for (int32_t i = 0; i < nsmpl; i++)
            bufs[b][i] = 0.0f;
    for (int32_t i = 0; i < nsmpl; i++, p->pos++)
        bufs[p->ch][i] = (float)(p->amp * std::sin(2.0 * M_PI * p->freq * (double)p->pos / 48000.0));
    if (p->calls.fetch_add(1) == 0)
        for (size_t i = 0; i < sizeof(kPattern) / sizeof(kPattern[0]); i++)
            bufs[p->ch][i] = kPattern[i];
}

class KdxExtTapTest : public KdxtEnv {
protected:
    // The constructor runs before SetUp, so the flag is already set when the environment starts.
    KdxExtTapTest() { capture_ = true; }
};

TEST_F(KdxExtTapTest, ProducerToneReachesItsChannelAtItsLevelAndFloatsBecomeSixteenBit)
{
    Producer first, second;
    first.ch = 2;
    g_producer[0] = &first;
    g_producer[1] = &second;
    EXPECT_EQ(KDXVARENHOLT_SetExtTapIn(Produce, 0), 0);
    EXPECT_EQ(KDXVARENHOLT_SetExtTapIn(Produce, 1), 0);  // only counted
    ASSERT_TRUE(runUntil([&] { return first.calls.load() >= 160; }, 200000));
    EXPECT_EQ(second.calls.load(), 0);
    EXPECT_EQ(first.calls.load() % 4, 0);  // four producer calls fill one 1024-byte chunk a channel
    // The return value is the number of registrations left. Two were made, so the first call gives
    // 1 and the tap ends with the second; after that the call count must stand still.
    EXPECT_EQ(KDXVARENHOLT_CleanExtTapIn(), 1);
    EXPECT_EQ(KDXVARENHOLT_CleanExtTapIn(), 0);
    const int32_t after = first.calls.load();
    testenv::WavData w = takeCapture();
    EXPECT_EQ(first.calls.load(), after);

    const std::vector<int16_t>& got = w.ch[2];
    const std::vector<int16_t> head = {-32767, 32767, -32767, 32767, 16383, -16383, 0, 1};
    auto at = std::search(got.begin(), got.end(), head.begin(), head.end());
    ASSERT_NE(at, got.end());
    // After the pattern the tone follows at 0.25 of full scale.
    const size_t from = (size_t)(at - got.begin()) + 1024;
    ASSERT_GT(got.size(), from + 4800);
    EXPECT_NEAR(PcmToneLevel(got.data() + from, 4800, 440.0, 48000.0), 0.25 * 32767.0, 0.01 * 32767.0);
    for (int c : {0, 1, 3, 4, 5}) {
        SCOPED_TRACE(c);
        EXPECT_EQ(*std::max_element(w.ch[(size_t)c].begin(), w.ch[(size_t)c].end()), 0);
    }
}

class KdxSendLevelTest : public KdxtEnv {};

// A null handle and a destroyed one take different error paths in each of the three functions, so
// every path has its own message and is counted once. The handle's fields are still readable after
// KDXT_Destroy, which shows that the refused set call left them cleared.
TEST_F(KdxSendLevelTest, LevelsRoundTripAndADestroyedHandleReportsAndChangesNothing)
{
    KDXT_HANDLE h = create(2, 8);
    ASSERT_NE(h, nullptr);
    KDXT_SetSendSpeakerLevel(h, 0, 3, -60);
    EXPECT_EQ(KDXT_GetSendSpeakerLevel(h, 0, 3), -60);
    KDXT_ResetAllSendSpeakerLevel(h);
    EXPECT_NE(KDXT_GetSendSpeakerLevel(h, 0, 3), -60);
    KDXT_Destroy(h);
    KDXT_SetSendSpeakerLevel(h, 0, 3, -60);
    EXPECT_EQ(err.count("E2005061608 : Invalid handle is passed."), 1u);
    EXPECT_EQ(h->used, 0);
    EXPECT_EQ(h->rna, nullptr);
    EXPECT_EQ(KDXT_GetSendSpeakerLevel(h, 0, 3), 0);
    EXPECT_EQ(err.count("E2005061607 : Invalid handle is passed."), 1u);
    KDXT_ResetAllSendSpeakerLevel(h);
    EXPECT_EQ(err.count("E2005102602 : Invalid handle is passed."), 1u);
    KDXT_SetSendSpeakerLevel(nullptr, 0, 0, 0);
    KDXT_GetSendSpeakerLevel(nullptr, 0, 0);
    KDXT_ResetAllSendSpeakerLevel(nullptr);
    EXPECT_EQ(err.count("E2005061604 : NULL pointer is passed."), 1u);
    EXPECT_EQ(err.count("E2005061603 : NULL pointer is passed."), 1u);
    EXPECT_EQ(err.count("E2005102601 : NULL pointer is passed."), 1u);
    EXPECT_EQ(KDXVARENHOLT_GetSfreqReal(nullptr), -1);
}

class KdxKhxLinkTest : public KdxtEnv {};

TEST_F(KdxKhxLinkTest, AttachRefusesBadWorkAreasAndAnAttachedDecoderPlaysAKhxStream)
{
    KDXT_HANDLE h = create(1, 8);
    ASSERT_NE(h, nullptr);
    // 64-bit elements give the area 8-byte alignment. There are 1032 of them, 8256 bytes, a little
    // over the 8192 needed; one byte under that is refused below.
    std::vector<uint64_t> work(8192 / 8 + 8);
    KDXT_AttachKhx(h, nullptr, 8192);
    EXPECT_EQ(err.count("E2005092203 : NULL pointer is passed."), 1u);
    KDXT_AttachKhx(nullptr, work.data(), 8192);
    EXPECT_EQ(err.count("E2005092203 : NULL pointer is passed."), 2u);
    KDXT_AttachKhx(h, work.data(), 8191);
    EXPECT_EQ(err.count("E2005092204 : Work area size is too short."), 1u);
    // None of the refused calls may leave a decoder behind.
    EXPECT_EQ(KDXB_GetKhx(h->sjd->bsc), nullptr);
    KHXLINK_DetachKhx(nullptr);
    EXPECT_EQ(err.count("E2005092205 : NULL pointer is passed."), 1u);

    KDXT_AttachKhx(h, work.data(), (int32_t)(work.size() * 8));
    ASSERT_NE(KDXB_GetKhx(h->sjd->bsc), nullptr);
    const size_t n = 1152 * 6;
    const std::vector<int16_t> tone = PcmSine(800.0, 22050, 7000.0, n);
    std::vector<uint8_t> s =
        khxtest::MakeStream(khxtest::KhxHeader(22050, (uint32_t)n), khxtest::Encode(tone, khxtest::FinestAlloc));
    KDXT_StartMem2(h, s.data(), (int32_t)s.size());
    // The comparison also ends the wait on any status above DECEND, and the equality check that
    // follows rejects such a status.
    ASSERT_TRUE(runUntil([&] { return KDXT_GetStat(h) >= KDXT_STAT_DECEND; }));
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_DECEND);
    // Six blocks of 1152 are encoded, 6912 samples, and 480 fewer come out: 6432.
    EXPECT_EQ(KDXT_GetDecNumSmpl(h), (int32_t)(n - 480));
    // Detaching also stops the handle, as the final status shows.
    KDXT_DetachKhx(h);
    EXPECT_EQ(KDXB_GetKhx(h->sjd->bsc), nullptr);
    EXPECT_EQ(KDXT_GetStat(h), KDXT_STAT_STOP);
}

}  // namespace
