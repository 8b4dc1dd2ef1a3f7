/*
 * Feeds 16-bit samples through ring joints to the peak measuring handles and checks the 16-byte
 * records that come out, one for each whole frame. The fixture owns the ring memory and the
 * joints; a test creates a handle over them, starts it, puts samples in and runs it, by handle or
 * through the server. Feeding has to follow KDXAMP_Start, which empties the joints.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "middleware/kdx/kdx_amp.h"
#include "middleware/kdx/sj_rbf.h"

namespace {

class KdxAmp : public testing::Test {
protected:
    void SetUp() override
    {
        SJRBF_Init();
        KDXAMP_Init();
    }
    void TearDown() override
    {
        for (SJ_HANDLE sj : sjs_)
            SJRBF_Destroy(sj);
        KDXAMP_Finish();
        SJRBF_Finish();
    }
    SJ_HANDLE Ring(int32_t size)
    {
        bufs_.emplace_back((size_t)size, 0);
        sjs_.push_back(SJRBF_Create(bufs_.back().data(), size, 0));
        EXPECT_NE(nullptr, sjs_.back()) << "no free ring joint";
        return sjs_.back();
    }
    // Puts samples on the data line of a ring joint (in as many chunks as it takes).
    static void Feed(SJ_HANDLE sj, const std::vector<int16_t>& s)
    {
        size_t off = 0;
        const size_t bytes = s.size() * 2;
        while (off < bytes) {
            SJ_CHUNK ck = {nullptr, 0};
            // At the ring's end the joint hands out a shorter chunk than asked for, so the loop
            // goes on with the rest; no room at all fails the assertion instead of looping.
            SJRBF_GetChunk(sj, SJ_LIN_FREE, (int32_t)(bytes - off), &ck);
            ASSERT_GT(ck.len, 0);
            memcpy(ck.data, (const char*)s.data() + off, (size_t)ck.len);
            off += (size_t)ck.len;
            SJRBF_PutChunk(sj, SJ_LIN_DATA, &ck);
        }
    }
    // Takes the records off the data line without putting the chunks back on the free line, so
    // their room is not available to a later run.
    static std::vector<KDXAMP_REC> Records(SJ_HANDLE sj)
    {
        std::vector<KDXAMP_REC> r;
        for (;;) {
            SJ_CHUNK ck = {nullptr, 0};
            SJRBF_GetChunk(sj, SJ_LIN_DATA, 16, &ck);
            if (ck.len < 16)
                break;
            KDXAMP_REC rec;
            memcpy(&rec, ck.data, 16);
            r.push_back(rec);
        }
        return r;
    }
    // The joints point into these buffers. Growing the outer vector moves the inner ones, which
    // leaves their heap blocks in place, so earlier joints stay valid.
    std::vector<std::vector<char>> bufs_;
    std::vector<SJ_HANDLE> sjs_;
};

TEST_F(KdxAmp, DefaultsGiveFramesOf4410SamplesAndPeaksPerFrame)
{
    // The input ring is sized so that its frames wrap around its end.
    SJ_HANDLE in = Ring(10000), out = Ring(1024);
    KDXAMP_HANDLE h = KDXAMP_Create(1, &in, &out);
    ASSERT_NE(nullptr, h);
    EXPECT_EQ(44100, KDXAMP_GetSfreq(h));
    EXPECT_FLOAT_EQ(0.1f, KDXAMP_GetFrmLen(h));
    EXPECT_EQ(4410, KDXAMP_GetFrmSmpl(h));
    KDXAMP_Start(h);
    EXPECT_EQ(KDXAMP_STAT_EXEC, KDXAMP_GetStat(h));
    std::vector<int16_t> s(8820 + 100, 5);
    s[17] = -32768;
    s[4410 + 3] = 1234;
    s[4410 + 4] = -1233;
    // 4000 samples are short of a frame of 4410. After 4420 the first frame is taken and 20 bytes
    // stay; the second frame runs from byte 8820 over the end at 10000 to byte 7640.
    Feed(in, std::vector<int16_t>(s.begin(), s.begin() + 4000));
    KDXAMP_ExecHndl(h);
    EXPECT_EQ(0, KDXAMP_GetExtractNumSmpl(h));
    Feed(in, std::vector<int16_t>(s.begin() + 4000, s.begin() + 4420));
    KDXAMP_ExecHndl(h);
    EXPECT_EQ(4410, KDXAMP_GetExtractNumSmpl(h));
    Feed(in, std::vector<int16_t>(s.begin() + 4420, s.end()));
    KDXAMP_ExecServer();
    const auto r = Records(out);
    ASSERT_EQ(2u, r.size());
    // The peak is a magnitude: -32768 gives 32768, more than an int16_t holds, and 1234 wins over
    // -1233.
    EXPECT_EQ(32768, r[0].peak);
    EXPECT_EQ(0, r[0].pos);
    EXPECT_EQ(1234, r[1].peak);
    EXPECT_EQ(4410, r[1].pos);
    for (const auto& rec : r) {
        EXPECT_EQ(44100, rec.sfreq);
        EXPECT_EQ(4410, rec.nsmpl);
    }
    EXPECT_EQ(8820, KDXAMP_GetExtractNumSmpl(h));
    EXPECT_EQ(200, SJRBF_GetNumData(in, SJ_LIN_DATA));  // the partial frame waits
}

TEST_F(KdxAmp, OutputWithRoomForOneRecordStopsAfterOneFrame)
{
    // At 1000 Hz a frame has 100 samples. The 16-byte output holds one record, so its input keeps
    // 200 samples, while the other channel goes through all three frames.
    SJ_HANDLE in[2] = {Ring(40000), Ring(40000)}, out[2] = {Ring(16), Ring(64)};
    KDXAMP_HANDLE h = KDXAMP_Create(2, in, out);
    ASSERT_NE(nullptr, h);
    KDXAMP_SetSfreq(h, 1000);
    KDXAMP_Start(h);
    Feed(in[0], std::vector<int16_t>(300, -7));
    Feed(in[1], std::vector<int16_t>(300, 9));
    KDXAMP_ExecHndl(h);
    EXPECT_EQ(1u, Records(out[0]).size());
    EXPECT_EQ(200, SJRBF_GetNumData(in[0], SJ_LIN_DATA) / 2);
    const auto r1 = Records(out[1]);
    ASSERT_EQ(3u, r1.size());
    EXPECT_EQ(9, r1[2].peak);
    EXPECT_EQ(200, r1[2].pos);
    EXPECT_EQ(100, r1[2].nsmpl);
}

TEST_F(KdxAmp, FrameOfNoWholeSampleMeasuresNothing)
{
    SJ_HANDLE in = Ring(4096), out = Ring(1024);
    KDXAMP_HANDLE h = KDXAMP_Create(1, &in, &out);
    ASSERT_NE(nullptr, h);
    KDXAMP_Start(h);
    Feed(in, std::vector<int16_t>(1000, 3));
    // 0.00001 s at 44100 Hz is 0.441 samples, which comes to 0; a negative length gives 0 too.
    for (float len : {0.0f, 0.00001f, -1.0f}) {
        KDXAMP_SetFrmLen(h, len);
        EXPECT_EQ(0, KDXAMP_GetFrmSmpl(h));
        KDXAMP_ExecHndl(h);
    }
    KDXAMP_SetFrmLen(h, 0.1f);
    KDXAMP_SetSfreq(h, 0);
    KDXAMP_ExecHndl(h);
    EXPECT_EQ(2000, SJRBF_GetNumData(in, SJ_LIN_DATA));
    EXPECT_EQ(0, SJRBF_GetNumData(out, SJ_LIN_DATA));
}

TEST_F(KdxAmp, SixteenHandlesAndStartClearsTheJoints)
{
    SJ_HANDLE in = Ring(64), out = Ring(64);
    std::vector<KDXAMP_HANDLE> hs;
    for (int i = 0; i < KDXAMP_MAX_OBJ; i++)
        hs.push_back(KDXAMP_Create(1, &in, &out));
    EXPECT_EQ(nullptr, KDXAMP_Create(1, &in, &out));
    for (KDXAMP_HANDLE h : hs)
        EXPECT_NE(nullptr, h);
    KDXAMP_Destroy(hs[5]);
    EXPECT_EQ(hs[5], KDXAMP_Create(1, &in, &out));
    Feed(in, std::vector<int16_t>(8, 1));
    KDXAMP_Start(hs[0]);
    EXPECT_EQ(0, SJRBF_GetNumData(in, SJ_LIN_DATA));
    // Start also clears the ring memory: the eight samples of value 1 are gone from the input
    // buffer.
    EXPECT_EQ(std::vector<char>(64, 0), bufs_[0]);
}

}  // namespace
