// Header information of movies in memory, of a playing handle, and the
// stream reader wrapper.
#include <gtest/gtest.h>

#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

constexpr int kW = 160, kH = 112, kFrames = 12;

class MwHdr : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        if (HasFatalFailure())
            return;
        if (!mplextest::onPath("mpeg2enc"))
            GTEST_SKIP() << "mpeg2enc not installed";
        // The video is encoded once and kept. Each test gets its own copy in the member.
        static std::vector<uint8_t> m1v = mwtest::EncodeVideo(kW, kH, kFrames);
        ASSERT_FALSE(m1v.empty());
        video = m1v;
    }
    static MwsfdHdrInf Filled()
    {
        MwsfdHdrInf inf;
        // Every int32_t field then reads 0x55555555, which lets a test tell a field that was
        // cleared from one that was left alone.
        memset(&inf, 0x55, sizeof(inf));
        return inf;
    }
    std::vector<uint8_t> video;
};

TEST_F(MwHdr, SfdMoviesGiveTheirKindSizeRateAndHeaderValues)
{
    struct Case {
        bool kdx;
        int32_t ftype;
        int32_t nastm;
    } cases[] = {{true, MWSFD_FTYPE_SFD, 1}, {false, MWSFD_FTYPE_SFD_NOSOUND, 0}};
    for (const Case& c : cases) {
        sfdw::Bytes s = mwtest::BuildSfd(video, kW, kH, kFrames, c.kdx);
        // At most the first 64 KB are handed over, so all the values below have to be found near
        // the start of the movie.
        if (s.size() > 65536)
            s.resize(65536);
        MwsfdHdrInf inf = Filled();
        mwPlyGetHdrInf(s.data(), (int32_t)s.size(), &inf);
        EXPECT_EQ(inf.valid, 1);
        EXPECT_EQ(inf.ftype, c.ftype);
        EXPECT_EQ(inf.width, kW);
        EXPECT_EQ(inf.height, kH);
        // The rate is given in thousandths of a frame per second, so 29970 means 29.97.
        EXPECT_EQ(inf.fps, 29970);
        EXPECT_EQ(inf.frmnum, kFrames);
        EXPECT_EQ(inf.fxtype, 81);
        // The expected rate of 50000 bytes per second is reported in bits, which makes 400000.
        EXPECT_EQ(inf.avbps, 50000 * 8);
        EXPECT_EQ(inf.nvstm, 1);
        EXPECT_EQ(inf.nastm, c.nastm);
        EXPECT_EQ(inf.max_picsiz, 12345);
        // Rate and channels are compared only for the movie with sound. The other case asks for no
        // particular value.
        if (c.kdx) {
            EXPECT_EQ(inf.sfreq, 48000);
            EXPECT_EQ(inf.nch, 2);
        }
    }
}

TEST_F(MwHdr, VideoElementaryStreamGivesType2WithoutFrameCount)
{
    // The second size, one byte below a 2048-byte sector, shows that an elementary stream needs no
    // full sector to be recognised.
    for (int32_t size : {(int32_t)video.size(), 2047}) {
        MwsfdHdrInf inf = Filled();
        mwPlyGetHdrInf(video.data(), size, &inf);
        EXPECT_EQ(inf.valid, 1) << size;
        EXPECT_EQ(inf.ftype, MWSFD_FTYPE_MPV);
        EXPECT_EQ(inf.width, kW);
        EXPECT_EQ(inf.height, kH);
        EXPECT_EQ(inf.fps, 29970);
        // The stream itself carries no frame total, so -1 stands for unknown, which keeps it apart
        // from a count of zero.
        EXPECT_EQ(inf.frmnum, -1);
    }
}

TEST_F(MwHdr, BadArgumentsAreReported)
{
    MwsfdHdrInf inf = Filled();
    const MwsfdHdrInf before = inf;
    // The two refusals treat the output differently. A null buffer leaves the record byte for byte
    // as it was, while a size of zero clears it.
    mwPlyGetHdrInf(nullptr, 100, &inf);
    EXPECT_EQ(memcmp(&inf, &before, sizeof(inf)), 0);
    EXPECT_TRUE(msgs.Has("E204161 mwPlyGetHdrInf(): NULL pointer"));
    mwPlyGetHdrInf(video.data(), 0, &inf);
    EXPECT_TRUE(msgs.Has("E204162 mwPlyGetHdrInf(): bufsize error"));
    EXPECT_EQ(inf.valid, 0);
    EXPECT_EQ(inf.fps, 0);

    inf = Filled();
    // The key is null in this call and in the one with 2048 bytes below, which succeeds, so it is
    // the size of 3000 that is refused. The record is filled again first to show that this refusal
    // clears it.
    mwPlyGetHdrInfWithKey(video.data(), 3000, nullptr, &inf);
    EXPECT_TRUE(msgs.Has("E410251 mwPlyGetHdrInfWithKey: parameter is illigal."));
    EXPECT_EQ(inf.valid, 0);
    EXPECT_EQ(inf.width, 0);
    mwPlyGetHdrInfWithKey(video.data(), 2048, nullptr, &inf);
    EXPECT_EQ(inf.ftype, MWSFD_FTYPE_MPV);
}

TEST_F(MwHdr, AudioDetailComesFromTheFirstHeader)
{
    sfdw::Bytes s = mwtest::BuildSfd(video, kW, kH, kFrames, true);
    MwsfdHdrAudioDetail d;
    memset(&d, 0x55, sizeof(d));
    // One byte less than a 2048-byte header is refused, and the record must come back cleared, not
    // with the 0x55 it was filled with.
    mwPlyGetHdrAudioDetail(s.data(), 2047, &d);
    EXPECT_TRUE(msgs.Has("E7060502 mwPlyGetHdrAudioDetail(): bsize is too small."));
    EXPECT_EQ(d.valid, 0);
    EXPECT_EQ(d.aud[0].exists, 0);
    mwPlyGetHdrAudioDetail(s.data(), (int32_t)s.size(), &d);
    EXPECT_EQ(d.valid, 1);
    EXPECT_EQ(d.aud[0].exists, 1);
    EXPECT_EQ(d.aud[0].codec, 1);
    EXPECT_EQ(d.aud[0].nch, 2);
    EXPECT_EQ(d.aud[0].sfreq, 48000);
    for (int i = 1; i < MWSFD_NAUD_TBL; i++)
        EXPECT_EQ(d.aud[i].exists, 0) << i;
    mwPlyGetHdrAudioDetail(nullptr, 4096, &d);
    EXPECT_TRUE(msgs.Has("E7060501 mwPlyGetHdrAudioDetail(): NULL pointer"));
}

TEST(MwHdrMap, EffectTypesAndAudioCodecsMapToTheLibrarysNumbers)
{
    // Types 1, 3 and 6 have numbers of their own, and the others tried here fall back to 17.
    const int32_t fx[][2] = {{1, 33}, {3, 81}, {6, 97}, {0, 17}, {2, 17}, {7, 17}};
    for (const auto& f : fx)
        EXPECT_EQ(MWSFHDR_ConvFxType(f[0]), f[1]) << f[0];
    // The mapping cannot be reversed: codecs 2 and 5 both become 2, and the values 0 and 9 outside
    // the known range both give 0.
    const int32_t codec[][2] = {{1, 1}, {2, 2}, {5, 2}, {6, 3}, {7, 4}, {8, 5}, {0, 0}, {9, 0}};
    for (const auto& c : codec)
        EXPECT_EQ(MWSFHDR_ConvAudioCodec(c[0]), c[1]) << c[0];
}

TEST_F(MwHdr, PlayingInformationOfAnElementaryStreamHandleStaysInvalid)
{
    MWPLY* ply = Create(mwtest::Prm(MWSFD_FTYPE_MPV, kW, kH));
    ASSERT_NE(ply, nullptr);
    MwsfdHdrInf inf = Filled();
    mwPlyGetPlayingHdrInf(ply, &inf);
    EXPECT_EQ(inf.valid, 0);
    // For an elementary stream only the valid flag is written. The other fields keep what the
    // caller had in them, so valid has to be checked before they are read.
    EXPECT_EQ(inf.width, 0x55555555);

    MWPLY* sys = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH));
    ASSERT_NE(sys, nullptr);
    // The ring entry is written by hand, so no movie has to play. The values go by position, so a
    // new field in the middle of the entry would shift them.
    sys->hdr[0] = {1, 0, kW, kH, 0, 0, 99, 33, 8000, 777};
    mwPlyGetPlayingHdrInf(sys, &inf);
    EXPECT_EQ(inf.valid, 1);
    EXPECT_EQ(inf.ftype, MWSFD_FTYPE_SFD_NOSOUND);
    EXPECT_EQ(inf.width, kW);
    EXPECT_EQ(inf.frmnum, 99);
    EXPECT_EQ(inf.fxtype, 33);
    EXPECT_EQ(inf.max_picsiz, 777);

    mwPlyGetPlayingHdrInf(nullptr, &inf);
    EXPECT_TRUE(msgs.Has("E602201 mwPlyGetPlayingHdrInf: handle is invalid."));
}

TEST_F(MwHdr, StreamReaderSeeksBySectorFromEachOrigin)
{
    std::vector<char> ring(64 * 2048);
    SJ_HANDLE sj = SJRBF_Create(ring.data(), (int32_t)ring.size(), 0);
    ASSERT_NE(sj, nullptr);
    MWSTM stm = MWSTM_Create(sj);
    ASSERT_NE(stm, nullptr);
    // The 10340 bytes fill five sectors and part of a sixth, and the partial one counts when
    // seeking from the end.
    std::string name = hostFile("six.bin", std::string(5 * 2048 + 100, 'a'));
    MWSTM_SetFname(stm, name.c_str());
    // The file is bound by the servers and not by MWSTM_SetFname itself, so the size can be asked
    // for only once the request is done.
    ASSERT_TRUE(serveUntil([&] { return MWSTM_GetReadFlg(stm) == 1 && stm->bindreq == 0; }));
    int32_t len = 0;
    EXPECT_EQ(MWSTM_GetFsizeByte(stm, &len), 5 * 2048 + 100);
    EXPECT_EQ(len, 5 * 2048 + 100);
    // The cases build on each other, as origin 1 counts from where the previous one stopped. From
    // the end, 6 - 1 = 5; from the start, 2; then 2 + 1 = 3 and 3 - 3 = 0; from the end again, 6 -
    // 2 = 4. The unknown origin 7 must also return 0 and end at sector 4.
    struct Case {
        int32_t n, whence, expect;
    } cases[] = {{-1, 2, 5}, {2, 0, 2}, {1, 1, 3}, {-3, 1, 0}, {-2, 2, 4}, {4, 7, 4}};
    for (const Case& c : cases) {
        EXPECT_EQ(MWSTM_SeekSct(stm, c.n, c.whence), 0);
        EXPECT_EQ(KDXSTM_Tell(stm), c.expect) << c.n << " " << c.whence;
    }
    MWSTM_SetFlowLimit(stm, 4096, 8192);
    int32_t limit = 0, size = 0;
    MWSTM_GetFlowLimit(stm, &limit, &size);
    EXPECT_EQ(limit, 4096);
    EXPECT_EQ(size, 8192);
    MWSTM_Stop(stm);
    EXPECT_EQ(MWSTM_GetReadFlg(stm), 0);
    // The stream goes first because it was created on top of the ring buffer joint, and the joint
    // in turn uses the memory of the local vector.
    MWSTM_Destroy(stm);
    sj->vtbl->Destroy(sj);
}

}  // namespace
