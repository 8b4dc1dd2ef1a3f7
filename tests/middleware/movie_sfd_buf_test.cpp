// Stream buffers: ring set-up and moves, audio sample rings, supply and time stamps.
#include <gtest/gtest.h>

#include "middleware/kdx/sj_rbf.h"
#include "tests/middleware/movie_sfd_test_helpers.h"

using namespace sfdtest;

namespace {

class SfdBuf : public SfdLibTest {};

TEST_F(SfdBuf, SystemRingExtraAreaIsItsSizeModuloThePackSize)
{
    // The ring gets the whole 2048-byte packs and the rest becomes its extra area: 6000 = 2 x 2048
    // + 1904 gives a ring of 4096 and 1904 bytes extra.
    struct {
        int32_t size, ring, extra;
    } cases[] = {{65536, 65536, 0}, {65537, 65536, 1}, {6000, 4096, 1904}};
    for (auto c : cases) {
        SFD_HANDLE hn = Create(kFull, {c.size, 8192, 4096});
        ASSERT_NE(nullptr, hn) << c.size;
        const SfdSupply& sup = hn->buf[0].u.ring.supply;
        EXPECT_EQ(SFBUF_KIND_RING_OWN, hn->buf[0].kind);
        EXPECT_EQ(c.ring, sup.bufsize) << c.size;
        EXPECT_EQ(c.extra, sup.xtrsize) << c.size;
        EXPECT_EQ(c.extra, SJRBF_GetXtrSize(sup.sj));
        EXPECT_EQ(c.ring, SFBUF_RingGetFreeSiz(hn, 0));
        // The video ring keeps 2048 bytes behind it; buffers follow each other.
        EXPECT_EQ(8192 - 2048, hn->buf[1].u.ring.supply.bufsize);
        // The next buffer starts after the full size asked for, so the extra area of the system
        // ring is not shared with the video ring.
        EXPECT_EQ(hn->cp.buf + c.size, hn->buf[1].u.ring.supply.buf);
        SFD_Destroy(hn);
    }
}

TEST_F(SfdBuf, RingNotLargerThanItsExtraAreaFailsCreation)
{
    // The video size of 2048 is used up by the 2048 bytes kept behind the ring, which leaves a
    // ring of 0 bytes.
    EXPECT_EQ(nullptr, Create(kFull, {4096, 2048, 4096}));
    EXPECT_EQ((std::vector<uint32_t>{0xFF00040Cu}), lib_errs_);
    // The system ring made before the failure went back to the pool.
    for (int i = 0; i < 300; i++)
        ASSERT_EQ(nullptr, Create(kFull, {4096, 2048, 4096}));
    EXPECT_NE(nullptr, Create(kFull));
}

TEST_F(SfdBuf, RingMovesCountTotalsAndRequestExecution)
{
    SFD_HANDLE hn = Create(kFull);
    SfdRingWnd w;
    SFBUF_RingGetWrite(hn, 0, &w);
    ASSERT_EQ(4096, w.len1);
    memset(w.ptr1, 0xAB, 3000);
    // Cleared by hand before a move, so that the 1 afterwards can only come from that move.
    hn->exec_req = 0;
    EXPECT_EQ(0, SFBUF_RingAddWrite(hn, 0, 3000));
    EXPECT_EQ(1, hn->exec_req);
    EXPECT_EQ(3000, SFBUF_RingGetDataSiz(hn, 0));
    EXPECT_EQ(1096, SFBUF_RingGetFreeSiz(hn, 0));
    // Reading nothing changes nothing.
    hn->exec_req = 0;
    EXPECT_EQ(0, SFBUF_RingAddRead(hn, 0, 0));
    EXPECT_EQ(0, hn->exec_req);
    EXPECT_EQ(0, SFBUF_GetRTot(hn, 0));
    EXPECT_EQ(3000, SFBUF_RingGetDataSiz(hn, 0));
    // 3000 bytes written less 2500 read leaves 500 in the ring, at offsets 2500 to 2999.
    EXPECT_EQ(0, SFBUF_RingAddRead(hn, 0, 2500));
    EXPECT_EQ(1, hn->exec_req);
    // Free space now wraps: 1096 at the end and 2500 at the start.
    SFBUF_RingGetWrite(hn, 0, &w);
    EXPECT_EQ(1096, w.len1);
    EXPECT_EQ(hn->buf[0].u.ring.supply.buf + 3000, w.ptr1);
    EXPECT_EQ(2500, w.len2);
    EXPECT_EQ(hn->buf[0].u.ring.supply.buf, w.ptr2);
    // The first 1096 bytes fill the ring to its end and the other 904 go to the start. The data
    // then runs from offset 2500: 1596 bytes up to the end and 904 after the wrap.
    EXPECT_EQ(0, SFBUF_RingAddWrite(hn, 0, 2000));
    SFBUF_RingGetRead(hn, 0, &w);
    EXPECT_EQ(1596, w.len1);
    EXPECT_EQ(904, w.len2);
    EXPECT_EQ(5000, SFBUF_GetWTot(hn, 0));
    EXPECT_EQ(2500, SFBUF_GetRTot(hn, 0));
    // Moving more than the line holds is reported and counts what moved.
    EXPECT_EQ((int32_t)0xFF00040Bu, SFBUF_RingAddRead(hn, 0, 3000));
    EXPECT_EQ(5000, SFBUF_GetRTot(hn, 0));
    EXPECT_EQ(0, SFBUF_RingGetDataSiz(hn, 0));
}

TEST_F(SfdBuf, WrittenTotalOfARingFilledThroughItsJointIsDerived)
{
    SFD_HANDLE hn = Create(kFull);
    SJ_HANDLE sj;
    ASSERT_EQ(0, SFBUF_RingGetSj(hn, 0, &sj));
    SJ_CHUNK ck;
    // Chunks moved on the joint itself bypass SFBUF_RingAddWrite, so the buffer's own write
    // counter stays at 0.
    sj->vtbl->GetChunk(sj, SJ_LIN_FREE, 1000, &ck);
    sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
    EXPECT_EQ(0, SFBUF_GetWTot(hn, 0));
    // Once a read is counted, the written total follows from what was read and what is still held:
    // 400 + 600 = 1000.
    SFBUF_RingAddRead(hn, 0, 400);
    EXPECT_EQ(1000, SFBUF_GetWTot(hn, 0));
    // A counter that has gone negative is reported as the largest 32-bit value, so callers don't
    // see a negative total.
    hn->buf[0].u.ring.wtot = -1;
    EXPECT_EQ(2147483647, SFBUF_GetWTot(hn, 0));
    // Buffer 3 has no ring joint to give. The output is cleared as well, so a stale handle from
    // the earlier call can't be used by mistake.
    EXPECT_EQ((int32_t)0xFF000401u, SFBUF_RingGetSj(hn, 3, &sj));
    EXPECT_EQ(nullptr, sj);
}

TEST_F(SfdBuf, DelimiterIsClearedOnceReadPast)
{
    SFD_HANDLE hn = Create(kFull);
    SFBUF_RingAddWrite(hn, 1, 1000);
    SfdRingWnd w;
    SFBUF_RingGetRead(hn, 1, &w);
    SFBUF_RingSetDlm(hn, 1, w.ptr1 + 500, 0xB3);
    // Reading exactly 500 bytes puts the read position on the delimiter, which must still be
    // there. It takes one byte more to pass it and clear it.
    SFBUF_RingAddRead(hn, 1, 500);
    char* p;
    int32_t v;
    SFBUF_RingGetDlm(hn, 1, &p, &v);
    EXPECT_EQ(w.ptr1 + 500, p);
    EXPECT_EQ(0xB3, v);
    SFBUF_RingAddRead(hn, 1, 1);
    SFBUF_RingGetDlm(hn, 1, &p, &v);
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(0, v);
}

TEST_F(SfdBuf, MissingBufferCountsAsTerminatedAndUnprepared)
{
    SFD_HANDLE hn = Create(kFull);
    // A unit without a buffer on one side sees that side as finished and not prepared. Setting the
    // flags has no effect there, while a real buffer such as number 2 keeps what is set.
    EXPECT_EQ(1, SFBUF_GetTermFlg(hn, SFD_BUF_NONE));
    EXPECT_EQ(0, SFBUF_GetPrepFlg(hn, SFD_BUF_NONE));
    SFBUF_SetTermFlg(hn, SFD_BUF_NONE, 0);
    SFBUF_SetPrepFlg(hn, SFD_BUF_NONE, 1);
    EXPECT_EQ(1, SFBUF_GetTermFlg(hn, SFD_BUF_NONE));
    EXPECT_EQ(0, SFBUF_GetPrepFlg(hn, SFD_BUF_NONE));
    EXPECT_EQ(0, SFBUF_GetTermFlg(hn, 2));
    SFBUF_SetTermFlg(hn, 2, 1);
    EXPECT_EQ(1, SFBUF_GetTermFlg(hn, 2));
}

TEST_F(SfdBuf, AudioRingWindowsFollowPositionsAndRefuseOverruns)
{
    // The fifth size is the area of the decoded audio buffer, number 4.
    SFD_HANDLE hn = Create(kFull, {4096, 8192, 4096, 0, 400});
    ASSERT_NE(nullptr, hn);
    std::vector<uint32_t> errs;
    SFD_SetErrFn(hn, ErrRecorder, &errs);
    // 400 bytes divided by 2 channels of 2 bytes per sample give 100 samples. Each channel has its
    // own half of the area, so channel 1 starts 200 bytes in.
    EXPECT_EQ(100, SFBUF_FixAringBuf(hn, SFD_BUF_ADEC, 16, 2, 44100));
    SfdAringWnd w;
    ASSERT_EQ(0, SFBUF_AringGetWrite(hn, SFD_BUF_ADEC, &w));
    EXPECT_EQ(100, w.len1);
    EXPECT_EQ(0, w.len2);
    EXPECT_EQ(hn->buf[4].u.aring.buf, w.ch0_1);
    EXPECT_EQ(hn->buf[4].u.aring.buf + 200, w.ch1_1);
    EXPECT_EQ(0, SFBUF_AringAddWrite(hn, SFD_BUF_ADEC, 100));
    // A ring holding its capacity has no write window.
    SFBUF_AringGetWrite(hn, SFD_BUF_ADEC, &w);
    EXPECT_EQ(0, w.len1);
    EXPECT_EQ(0, w.len2);
    EXPECT_EQ(nullptr, w.ch0_1);
    EXPECT_EQ((int32_t)0xFF000406u, SFBUF_AringAddWrite(hn, SFD_BUF_ADEC, 1));
    // With 70 of 100 samples read and 30 more written, 60 are held: 30 from sample 70 to the end
    // and 30 at the start. Sample 70 lies at byte 140 of the channel.
    EXPECT_EQ(0, SFBUF_AringAddRead(hn, SFD_BUF_ADEC, 70));
    EXPECT_EQ(0, SFBUF_AringAddWrite(hn, SFD_BUF_ADEC, 30));
    SFBUF_AringGetRead(hn, SFD_BUF_ADEC, &w);
    EXPECT_EQ(30, w.len1);
    EXPECT_EQ(30, w.len2);
    EXPECT_EQ(hn->buf[4].u.aring.buf + 140, w.ch0_1);
    EXPECT_EQ(hn->buf[4].u.aring.buf, w.ch0_2);
    EXPECT_EQ(130, w.wtot);
    EXPECT_EQ(70, w.rtot);
    // One sample more than the 60 held. Unlike the byte ring, this one moves nothing on an
    // overrun, so the read of 60 that follows still succeeds.
    EXPECT_EQ((int32_t)0xFF000407u, SFBUF_AringAddRead(hn, SFD_BUF_ADEC, 61));
    EXPECT_EQ(0, SFBUF_AringAddRead(hn, SFD_BUF_ADEC, 60));
    SFBUF_AringGetRead(hn, SFD_BUF_ADEC, &w);
    EXPECT_EQ(0, w.len1 + w.len2);
    // The write position is 130 modulo 100 = 30, so the empty ring offers 70 samples up to its end
    // and 30 from the start.
    SFBUF_AringGetWrite(hn, SFD_BUF_ADEC, &w);
    EXPECT_EQ(70, w.len1);
    EXPECT_EQ(30, w.len2);
    EXPECT_EQ((std::vector<uint32_t>{0xFF000406u, 0xFF000407u}), errs);
    // Buffer 6 has no area: not set up.
    EXPECT_EQ((int32_t)0xFF000401u, SFBUF_AringAddWrite(hn, SFD_BUF_ADEC_FILTERED, 1));
    EXPECT_EQ((int32_t)0xFF000401u, SFBUF_AringGetRead(hn, SFD_BUF_ADEC_FILTERED, &w));
}

TEST_F(SfdBuf, SupplyRecordIsCheckedAndGoesToTheFirstWaitingRing)
{
    char ring[4096 + 64];
    SJ_HANDLE sj = SJRBF_Create(ring, 4096, 64);
    ASSERT_NE(nullptr, sj);
    SFD_HANDLE own = Create(kFull);
    // A size of 0 gives the video buffer no memory of its own. It waits for a ring from the caller
    // and offers no write window until then.
    SFD_HANDLE wait = Create(Slots{0, 2, 6}, {0, 0, 0});
    ASSERT_NE(nullptr, wait);
    std::vector<uint32_t> errs;
    SFD_SetErrFn(wait, ErrRecorder, &errs);
    EXPECT_EQ(SFBUF_KIND_RING_WAIT, wait->buf[1].kind);
    EXPECT_EQ(0, wait->buf[1].setup);
    SfdRingWnd w;
    SFBUF_RingGetWrite(wait, 1, &w);
    EXPECT_EQ(0, w.len1);

    // The good record is the one given further down. The last three rows depart from it in one
    // field: no ring address, a ring size of 0 and a last field of 1.
    const SfdSupply bad[] = {
        {1, nullptr, nullptr, 0, 0, 0},
        {0, sj, nullptr, 4096, 64, 0},
        {0, sj, ring, 0, 64, 0},
        {0, sj, ring, 4096, 64, 1},
    };
    for (const SfdSupply& s : bad)
        EXPECT_EQ((int32_t)0xFF000408u, SFD_SetSupplySj(wait, &s));
    EXPECT_EQ(4u, errs.size());
    wait->stat = SFD_STAT_STOP;

    SfdSupply good = {0, sj, ring, 4096, 64, 0};
    EXPECT_EQ(0, SFD_SetSupplySj(wait, &good));
    EXPECT_EQ(1, wait->buf[1].setup);
    EXPECT_EQ(4096, SFBUF_RingGetFreeSiz(wait, 1));
    EXPECT_EQ(0, SFBUF_RingAddWrite(wait, 1, 100));
    EXPECT_EQ(100, SFBUF_GetWTot(wait, 1));

    // This handle was created with its own rings, so none is waiting and even a correct record is
    // refused.
    EXPECT_EQ((int32_t)0xFF000409u, SFD_SetSupplySj(own, &good));
    SFD_Destroy(wait);
    // The supplied joint belongs to the caller and is still usable.
    EXPECT_EQ(100, sj->vtbl->GetNumData(sj, SJ_LIN_DATA));
    SJRBF_Destroy(sj);
}

TEST_F(SfdBuf, TimeStampsComeOutAtTheirByteOffsetsAcrossTheWrap)
{
    SFD_HANDLE hn = Create(kFull);
    alignas(8) char storage[4 + 16 * 4];
    // The address is deliberately off alignment. The queue moves it up by 4 bytes to the next
    // multiple of 8, and the remaining 60 bytes hold three entries of 16 bytes.
    ASSERT_EQ(0, SFD_SetVideoPts(hn, storage + 4, sizeof(storage) - 4));
    const SfdPtsQue& q = hn->buf[1].pts;
    EXPECT_EQ(storage + 8, (char*)q.que);
    EXPECT_EQ(3, q.capacity);
    char* base = hn->buf[1].u.ring.supply.buf;
    int32_t size = hn->buf[1].u.ring.supply.bufsize;
    int32_t full = -1;
    SfdPtsEntry e1 = {9000, base + 1000, 200};
    // An entry with time stamp -1 is accepted without an error but not queued, so the count stays
    // at 1.
    SfdPtsEntry none = {-1, base + 300, 50};
    // The ring is 6144 bytes long, so this entry covers its last 100 bytes and then offsets 0 to
    // 199.
    SfdPtsEntry e2 = {12000, base + size - 100, 300};  // runs past the end of the ring
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 1, &e1, &full));
    EXPECT_EQ(0, full);
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 1, &none, &full));
    EXPECT_EQ(1, q.count);
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 1, &e2, &full));
    SfdPtsEntry got;
    // Offset 3000 lies in neither entry. The answer is -1 and nothing is dropped from the queue.
    SFPTS_ReadPtsQue(hn, 1, base + 3000, &got);
    EXPECT_EQ(-1, got.pts);
    EXPECT_EQ(2, q.count);
    // Offset 1199 is the last byte of the first entry, 1000 + 200 - 1. A hit leaves the entry
    // queued, as later positions may fall into it too.
    SFPTS_ReadPtsQue(hn, 1, base + 1199, &got);
    EXPECT_EQ(9000, got.pts);
    EXPECT_EQ(2, q.count);
    // A position after the wrap, given directly or through the extra area.
    SFPTS_ReadPtsQue(hn, 1, base + 150, &got);
    EXPECT_EQ(12000, got.pts);
    EXPECT_EQ(1, q.count);
    SFPTS_ReadPtsQue(hn, 1, base + size + 10, &got);
    EXPECT_EQ(12000, got.pts);
    EXPECT_EQ(base + size - 100, got.addr);
    // Offset 200 is the first byte after the wrapped entry, so it has no time stamp.
    SFPTS_ReadPtsQue(hn, 1, base + 200, &got);
    EXPECT_EQ(-1, got.pts);
}

TEST_F(SfdBuf, FullTimeStampQueueRefusesAndRecords)
{
    SFD_HANDLE hn = Create(kFull);
    std::vector<uint32_t> errs;
    SFD_SetErrFn(hn, ErrRecorder, &errs);
    // 32 bytes hold two entries. The second write succeeds and reports the queue as full; the
    // third is refused and leaves the count at 2.
    alignas(8) char storage[32];
    SFD_SetVideoPts(hn, storage, sizeof(storage));
    int32_t full = 0;
    SfdPtsEntry e = {1, hn->buf[1].u.ring.supply.buf, 10};
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 1, &e, &full));
    EXPECT_EQ(0, full);
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 1, &e, &full));
    EXPECT_EQ(1, full);
    EXPECT_EQ(1, SFPTS_IsPtsQueFull(hn, 1));
    EXPECT_EQ((int32_t)0xFF000421u, SFPTS_WritePtsQue(hn, 1, &e, &full));
    EXPECT_EQ(1, full);
    EXPECT_EQ(2, hn->buf[1].pts.count);
    EXPECT_EQ((std::vector<uint32_t>{0xFF000421u}), errs);
    // A queue without storage ignores entries.
    EXPECT_EQ(0, SFPTS_WritePtsQue(hn, 0, &e, &full));
    EXPECT_EQ(0, full);
}

TEST_F(SfdBuf, FrameRequestsAreRoutedToTheWriterOfAnUnsetFrameBuffer)
{
    SFD_HANDLE hn = Create(kFull);
    // Creating the handle already called the units, so the log is emptied to hold just the two
    // frame requests.
    g_calls.clear();
    g_result[2][SFD_TROP_GETREAD] = 0x22;
    EXPECT_EQ(0x22, SFBUF_VfrmGetRead(hn, SFD_BUF_VFRM, 5, 6));
    hn->exec_req = 0;
    EXPECT_EQ(0, SFBUF_VfrmAddRead(hn, SFD_BUF_VFRM, 7, 8));
    EXPECT_EQ(1, hn->exec_req);
    ASSERT_EQ(2u, g_calls.size());
    EXPECT_EQ(2, g_calls[0].unit);
    EXPECT_EQ(SFD_TROP_GETREAD, g_calls[0].op);
    EXPECT_EQ(5, g_calls[0].a);
    EXPECT_EQ(SFD_TROP_ADDREAD, g_calls[1].op);
    EXPECT_EQ(8, g_calls[1].b);
}

TEST_F(SfdBuf, UserChannelRecordsAreCopied)
{
    SFD_HANDLE hn = Create(kFull);
    // The addresses are made up. That is fine as long as the record is only copied and they are
    // not followed.
    SfdUoch in = {(SJ_HANDLE)0x1000, (void*)0x2000, (void*)0x3000, 4}, out = {};
    EXPECT_EQ(0, SFBUF_SetUoch(hn, SFD_BUF_USER, 2, &in));
    EXPECT_EQ(0, SFBUF_GetUoch(hn, SFD_BUF_USER, 2, &out));
    EXPECT_EQ(0, memcmp(&in, &out, sizeof(in)));
    // Channel 2 is accepted above and 3 is out of range. The video buffer below has no user
    // channels at all.
    EXPECT_NE(0, SFBUF_SetUoch(hn, SFD_BUF_USER, 3, &in));
    EXPECT_NE(0, SFBUF_SetUoch(hn, SFD_BUF_VIDEO, 0, &in));
}

TEST(SfdBufFlow, SixtyFourBitCountCarriesWhenTheReadingWraps)
{
    uint32_t lo = 0;
    int32_t hi = 0;
    SFBUF_UpdateFlowCnt(&lo, &hi, (int32_t)0xFFFFFF00u);
    // The new reading 0x10 is below the last one, 0xFFFFFF00, which means that the 32-bit counter
    // has wrapped. The high word goes up by one.
    SFBUF_UpdateFlowCnt(&lo, &hi, 0x10);
    EXPECT_EQ(0x10u, lo);
    EXPECT_EQ(1, hi);
}

TEST_F(SfdBuf, FlowCountsOfRingAndMemoryJoints)
{
    char ring[1024];
    SJ_HANDLE sj = SJRBF_Create(ring, 1024, 0);
    SJ_CHUNK ck;
    sj->vtbl->GetChunk(sj, SJ_LIN_FREE, 300, &ck);
    sj->vtbl->PutChunk(sj, SJ_LIN_DATA, &ck);
    // Taking data and handing the chunk back as free space counts as flow out, so 120 of the 300
    // bytes have left.
    sj->vtbl->GetChunk(sj, SJ_LIN_DATA, 120, &ck);
    sj->vtbl->PutChunk(sj, SJ_LIN_FREE, &ck);
    int32_t in = -1, out = -1;
    SFBUF_GetFlowCnt(sj, &in, &out);
    EXPECT_EQ(300, in);
    EXPECT_EQ(120, out);
    SJRBF_Destroy(sj);
    // Without a joint both counts are set to 0, overwriting the values of the previous call.
    SFBUF_GetFlowCnt(nullptr, &in, &out);
    EXPECT_EQ(0, in);
    EXPECT_EQ(0, out);
}

}  // namespace
