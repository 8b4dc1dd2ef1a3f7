/*
 * Plays a KHX stream through the general stream-joint decoder, which passes the work to a KHX
 * decoder by way of registered hooks. Both decoders are created on the same input and output
 * joints. KDXB_EntryKhxFunc registers the hooks for the module and KDXB_SetKhx ties the KHX handle
 * to one basic decoder, so both calls are needed before a stream starts. From then on, each
 * KDXSJD_ExecHndl can lead to one KHX step in LinkExecOne, which reports progress and the end of
 * the job back in the basic decoder's fields.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_bsc.h"
#include "middleware/kdx/kdx_err.h"
#include "middleware/kdx/kdx_sjd.h"
#include "middleware/kdx/khx_sjd.h"
#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/kdx_pcm_test_helpers.h"
#include "tests/middleware/khx_writer.h"

namespace {

// The stream-joint decoder hands KHX streams to a KHX decoder through the
// basic decoder's hooks. These hooks drive the KHX decoder the way the
// playback handle's KHX link does: start it at a job start, one step per
// call, and end the job when the KHX decoder has ended.
void LinkSetInSj(void* khx, void* sj) { KHXSJD_SetInSj(static_cast<KHXSJD_HANDLE>(khx), static_cast<SJ_HANDLE>(sj)); }
void LinkSetDecSmpl(void* khx, int32_t n) { KHXSJD_SetDecSmpl(static_cast<KHXSJD_HANDLE>(khx), n); }
void LinkTerm(void* khx) { KHXSJD_TermSupply(static_cast<KHXSJD_HANDLE>(khx)); }

// Moves the job from START to EXEC and on to IDLE. The first call starts the KHX decoder and goes
// straight on to its first step; in any other state than these two it does nothing.
void LinkExecOne(KDXB_HANDLE b)
{
    KHXSJD_HANDLE k = static_cast<KHXSJD_HANDLE>(KDXB_GetKhx(b));
    if (b->stat == KDXB_STAT_START) {
        KHXSJD_Start(k);
        b->stat = KDXB_STAT_EXEC;
    }
    if (b->stat != KDXB_STAT_EXEC)
        return;
    // The KHX counters run on over the whole stream, while the basic decoder wants the amount of
    // this step. Reading them before and after gives the difference, for example 96 samples when
    // the total goes from 960 to 1056.
    const int32_t n = KHXSJD_GetDecNumSmpl(k), dt = KHXSJD_GetDecDtLen(k);
    KHXSJD_ExecHndl(k);
    b->dec_nsmpl = KHXSJD_GetDecNumSmpl(k) - n;
    b->dec_dtlen = KHXSJD_GetDecDtLen(k) - dt;
    if (KHXSJD_GetStat(k) == KHXSJD_STAT_END) {
        // The KHX decoder is stopped before the job is marked idle, so that it can be started
        // afresh for the next one.
        KHXSJD_Stop(k);
        b->stat = KDXB_STAT_IDLE;
    }
}

class KhxLink : public testing::Test {
protected:
    // The XTR bytes lie behind the ring proper, which is why the arrays are IN_SIZE + IN_XTR and
    // OUT_SIZE + OUT_XTR long.
    enum { IN_SIZE = 8192, IN_XTR = 64, OUT_SIZE = 4096, OUT_XTR = 192 };
    void SetUp() override
    {
        SJRBF_Init();
        KDXERR_Init();
        KDXSJD_Init();
        KHXSJD_Init();
        KDXERR_EntryErrFunc(Log, &msgs_);
        in_ = SJRBF_Create(inbuf_, IN_SIZE, IN_XTR);
        out_ = SJRBF_Create(outbuf_, OUT_SIZE, OUT_XTR);
        sjd_ = KDXSJD_Create(in_, 1, &out_);
        ASSERT_NE(nullptr, sjd_);
        khx_ = KHXSJD_Create(in_, 1, &out_, work_.data(), (int32_t)(work_.size() * 8));
        ASSERT_NE(nullptr, khx_);
        KDXB_EntryKhxFunc(LinkSetInSj, LinkSetDecSmpl, LinkExecOne, LinkTerm);
        KDXB_SetKhx(sjd_->bsc, khx_);
    }
    void TearDown() override
    {
        // The hooks belong to the module and not to a handle, so they are removed here before the
        // KHX decoder they would call is destroyed.
        KDXB_EntryKhxFunc(nullptr, nullptr, nullptr, nullptr);
        KDXSJD_Destroy(sjd_);
        KHXSJD_Destroy(khx_);
        KDXERR_EntryErrFunc(nullptr, nullptr);
        SJRBF_Destroy(in_);
        SJRBF_Destroy(out_);
        KHXSJD_Finish();
        KDXSJD_Finish();
        KDXERR_Finish();
        SJRBF_Finish();
    }
    // Collects every error report, so that a test can demand that there were none.
    static void Log(void* obj, const char* m) { static_cast<std::vector<std::string>*>(obj)->push_back(m); }

    std::vector<std::string> msgs_;
    char inbuf_[IN_SIZE + IN_XTR];
    char outbuf_[OUT_SIZE + OUT_XTR];
    SJ_HANDLE in_ = nullptr;
    SJ_HANDLE out_ = nullptr;
    std::vector<uint64_t> work_ = std::vector<uint64_t>(KHXSJD_WORK_SIZE / 8 + 1);
    KDXSJD_HANDLE sjd_ = nullptr;
    KHXSJD_HANDLE khx_ = nullptr;
};

TEST_F(KhxLink, StreamJointDecoderPlaysAKhxStreamThroughTheHooks)
{
    const size_t n = 1152 * 3;
    const std::vector<int16_t> tone = PcmSine(800.0, 22050, 7000.0, n);
    const std::vector<uint8_t> s =
        khxtest::MakeStream(khxtest::KhxHeader(22050, (uint32_t)n), khxtest::Encode(tone, khxtest::FinestAlloc));
    KDXSJD_Start(sjd_);
    size_t pos = 0;
    std::vector<int16_t> out;
    for (int i = 0; i < 2000 && KDXSJD_GetStat(sjd_) != KDXSJD_STAT_END; i++) {
        // Small pieces make the decoders wait for input often, and draining the output after each
        // step keeps the ring from filling up. The limit of 2000 steps ends the loop if playback
        // stalls.
        khxtest::FeedBytes(in_, s, &pos, 64);
        KDXSJD_ExecHndl(sjd_);
        PcmDrain(out_, &out);
    }
    EXPECT_EQ(KDXSJD_STAT_END, KDXSJD_GetStat(sjd_));
    EXPECT_EQ(KDXB_FMT_KHX, KDXSJD_GetFormat(sjd_));
    // The first 480 samples are dropped as filter delay: 3456 - 480 = 2976. The count on the next
    // line agrees only if the differences reported by LinkExecOne add up to the same figure.
    ASSERT_EQ(n - 480, out.size());
    EXPECT_EQ((int32_t)(n - 480), KDXSJD_GetDecNumSmpl(sjd_));
    EXPECT_NEAR(800.0, PcmPeakFreq(out.data(), out.size(), 22050, 200.0, 4000.0, 5.0), 5.0);
    EXPECT_TRUE(msgs_.empty());
}

}  // namespace
