// Video decode unit: time codes, PTS scaling, the header step and frame times.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/movie/sfd_aoap.h"
#include "middleware/movie/sfd_kdxt.h"
#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_ply.h"

namespace {

// The values fill the struct in member order, so the parameter order must match its declaration.
// The last three default to zero, for cases without a picture offset or repeated fields.
SfdTcode Tc(int32_t code, int32_t drop, int32_t h, int32_t m, int32_t s, int32_t p, int32_t tref = 0,
            int16_t fc = 0, int16_t cum = 0)
{
    return SfdTcode{code, drop, h, m, s, p, tref, fc, cum};
}

// The rate is in thousandths of a frame per second, so one frame lasts 90000 * 1000 / rate ticks.
// At 29970 that is 3003.003, and the fraction is dropped. A rate of zero gives 0 instead of a
// division.
TEST(SfmpvNfrm2Pts, ScalesFramesToNinetyKilohertzTicks)
{
    EXPECT_EQ(sfmpv_Nfrm2Pts(1, 30000), 3000);
    EXPECT_EQ(sfmpv_Nfrm2Pts(1, 29970), 3003);
    EXPECT_EQ(sfmpv_Nfrm2Pts(100000, 25000), 360000000LL);  // beyond 32 bits in the product
    EXPECT_EQ(sfmpv_Nfrm2Pts(5, 0), 0);
}

// The frame number, rate code and drop flag go in; the other four members are the expected time
// code.
struct FrmTcCase {
    int32_t n, code, drop, h, m, s, p;
};

class SfmpvFrm2Tc : public ::testing::TestWithParam<FrmTcCase> {};

TEST_P(SfmpvFrm2Tc, GivesTheTimeCodeOfAFrameNumber)
{
    const FrmTcCase& c = GetParam();
    SfdTcode tc{};
    sfmpv_Frm2Tc(c.n, c.code, c.drop, &tc);
    EXPECT_EQ(tc.rate_code, c.code);
    EXPECT_EQ(tc.drop, c.drop);
    EXPECT_EQ(tc.hours, c.h);
    EXPECT_EQ(tc.minutes, c.m);
    EXPECT_EQ(tc.seconds, c.s);
    EXPECT_EQ(tc.pictures, c.p);
}

// With drop at 29.97, minute 0 holds 1800 frames and each of the next nine holds 1798, because
// numbers 0 and 1 are skipped. Frame 1800 is therefore 0:01:00 picture 2, and ten minutes take
// 1800 + 9 * 1798 = 17982 frames. The first second of minute 1 has 28 frames, so 1828 starts the
// second after it. At 25 fps, 90061 is one hour (90000) plus 61 frames, or 2 seconds and 11
// pictures.
INSTANTIATE_TEST_SUITE_P(
    Cases, SfmpvFrm2Tc,
    ::testing::Values(FrmTcCase{1800, 4, 1, 0, 1, 0, 2},        // one minute in, 29.97 drop
                      FrmTcCase{17982, 4, 1, 0, 10, 0, 0},      // ten minutes in
                      FrmTcCase{1799, 4, 1, 0, 0, 59, 29},      // last frame of minute 0
                      FrmTcCase{1828, 4, 1, 0, 1, 1, 0},        // after the short first second
                      FrmTcCase{107892, 4, 1, 1, 0, 0, 0},      // one hour
                      FrmTcCase{3600, 7, 1, 0, 1, 0, 4},        // 59.94 drop
                      FrmTcCase{1800, 4, 0, 0, 1, 0, 0},        // 29.97 without drop
                      FrmTcCase{90061, 3, 0, 1, 0, 2, 11},      // 25 fps
                      FrmTcCase{1800, 5, 1, 0, 1, 0, 0}));      // drop flag ignored at 30

// The next picture is 20 + 4 + 1 = 25, a full second at 25 fps, so the carry runs through 59
// seconds and 59 minutes into the hour. The destination starts with junk values to show which
// members are overwritten and which are kept.
TEST(SfmpvNextTc, CarriesPicturesIntoSecondsMinutesAndHours)
{
    SfdTcode src = Tc(3, 0, 0, 59, 59, 20, 4);  // 25 fps, picture 20 + 4
    SfdTcode dst = Tc(0, 0, 9, 9, 9, 9, 77, 5, 5);
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.rate_code, 3);
    EXPECT_EQ(dst.hours, 1);
    EXPECT_EQ(dst.minutes, 0);
    EXPECT_EQ(dst.seconds, 0);
    EXPECT_EQ(dst.pictures, 0);
    EXPECT_EQ(dst.fields, 0);
    // The destination picture keeps its own place in its group.
    EXPECT_EQ(dst.add_pictures, 77);
    EXPECT_EQ(dst.half0, 5);
}

TEST(SfmpvNextTc, CountsRepeatedFieldsAsHalfPictures)
{
    SfdTcode src = Tc(5, 0, 0, 0, 0, 3, 0, 1, 2);  // three fields over: one more picture, one field left
    SfdTcode dst{};
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.pictures, 3 + 1 + 1);
    EXPECT_EQ(dst.fields, 1);
}

// One picture after 0:00:59:29 would be picture 0 of minute 1, which drop counting renumbers to 2.
// Minute 10 is a multiple of ten and keeps picture 0, as does any minute when the flag is clear.
TEST(SfmpvNextTc, DropFrameSkipsPicturesZeroAndOneExceptEveryTenthMinute)
{
    SfdTcode dst{};
    SfdTcode src = Tc(4, 1, 0, 0, 59, 29);
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.minutes, 1);
    EXPECT_EQ(dst.seconds, 0);
    EXPECT_EQ(dst.pictures, 2);
    src = Tc(4, 1, 0, 0, 59, 28, 1);  // picture 1 of minute 1 after the carry
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.pictures, 2);
    src = Tc(4, 1, 0, 9, 59, 29);
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.minutes, 10);
    EXPECT_EQ(dst.pictures, 0);
    src = Tc(4, 0, 0, 0, 59, 29);  // without the drop flag
    sfmpv_NextTc(&src, &dst);
    EXPECT_EQ(dst.pictures, 0);
}

// Entry 5 is the pictures in a full second and entry 7 the numbers dropped per minute. The others
// follow from these: with 30 and 2, a full minute is 1800, a drop minute 1798, ten minutes 17982,
// an hour 107892 and a shortened second 28. After changing one entry, recompute the ones built on
// it.
TEST(SfmpvTables, DropFrameTablesAgreeWithTheirRates)
{
    for (const int32_t* cv : {sfmpv_conv_29_97, sfmpv_conv_59_94}) {
        EXPECT_EQ(cv[2], cv[5] * 60);
        EXPECT_EQ(cv[3], cv[5] * 60 - cv[7]);
        EXPECT_EQ(cv[1], cv[2] + 9 * cv[3]);
        EXPECT_EQ(cv[0], cv[1] * 6);
        EXPECT_EQ(cv[4], cv[5] - cv[7]);
    }
    // The table is indexed by rate code and holds whole pictures per second, so the fractional
    // rates are rounded up, as 29.97 to 30.
    EXPECT_EQ(sfmpv_fps_round[1], 24);
    EXPECT_EQ(sfmpv_fps_round[4], 30);
    EXPECT_EQ(sfmpv_fps_round[7], 60);
}

// MSB-first bit writer for hand-made MPEG-1 video headers.
class Bits {
public:
    // Writes the low n bits of v, highest first. A new byte starts as zero, so only the one bits
    // need setting: put(5, 3) on an empty writer leaves 0xA0.
    void put(uint32_t v, int n)
    {
        for (int i = n - 1; i >= 0; i--) {
            if (nbit_ % 8 == 0)
                bytes.push_back(0);
            if ((v >> i) & 1)
                bytes.back() |= (uint8_t)(0x80 >> (nbit_ % 8));
            nbit_++;
        }
    }
    // A start code must begin on a byte boundary, so the open byte is padded first, then the 00 00
    // 01 prefix and the code value follow.
    void code(uint8_t c)
    {
        align();
        for (uint8_t b : {0, 0, 1})
            put(b, 8);
        put(c, 8);
    }
    void align()
    {
        while (nbit_ % 8)
            put(0, 1);
    }
    std::vector<uint8_t> bytes;

private:
    // Total bits written, not bits in the last byte; a multiple of eight means that the next bit
    // opens a new byte.
    int nbit_ = 0;
};

struct Gop {
    int drop, h, m, s, p;
};

// The bit rate is in units of 400 bit/s and the buffer size in units of 2048 bytes. The fields add
// up to 64 bits, so the header ends on a byte boundary.
void Seq(Bits& b, int w, int h, int rate, int bitrate, int vbv)
{
    b.code(0xB3);
    b.put(w, 12);
    b.put(h, 12);
    b.put(1, 4);
    b.put(rate, 4);
    b.put(bitrate, 18);
    b.put(1, 1);
    b.put(vbv, 10);
    // The constrained flag and both matrix flags are zero, so no quantiser tables follow the
    // header.
    b.put(0, 3);
}

// The time code takes 25 bits including its marker bit. With the two flags that makes 27, and the
// next start code pads the remaining five.
void GopHdr(Bits& b, const Gop& g)
{
    b.code(0xB8);
    b.put(g.drop, 1);
    b.put(g.h, 5);
    b.put(g.m, 6);
    b.put(1, 1);
    b.put(g.s, 6);
    b.put(g.p, 6);
    b.put(1, 1);  // closed
    b.put(0, 1);
}

void Pic(Bits& b, int tref, int type)
{
    b.code(0x00);
    b.put(tref, 10);
    b.put(type, 3);
    b.put(0xFFFF, 16);
    // P and B pictures carry a forward vector field: a zero full-pel bit and an f_code of 1. B
    // pictures add the same for backward vectors.
    if (type >= 2)
        b.put(0x1, 4);
    if (type == 3)
        b.put(0x1, 4);
    b.put(0, 1);
    b.code(0x01);  // first slice
    b.put(0x10, 8);
    b.code(0xB7);
}

// A handle record with the video work, the frame pool and a decoder, enough
// for the header step over a memory joint.
class SfmpvHeaderStep : public ::testing::Test {
protected:
    // The library must be initialised with its work memory before a decoder can be created. The
    // pool comes last and replaces nothing yet; a test may call SetPool again for another size.
    void SetUp() override
    {
        obj_ = std::make_unique<SFD_OBJ>();
        hn = obj_.get();
        memcpy(hn->cond, SFPLY_cond_dfl, sizeof(hn->cond));
        SFTIM_InitHn(hn);
        hn->stat = 1;
        work_.resize(MPV_CalcWorkSize(1));
        ASSERT_EQ(MPV_Init(1, work_.data()), 0);
        SfdMpvWork* w = sfmpv_GetWork(hn);
        w->mpv = MPV_Create();
        ASSERT_NE(w->mpv, nullptr);
        sfmpv_InitWork(w);
        SetPool(64, 64);
    }
    // The decoder goes before the library that made it. This runs before the members are
    // destroyed, so work_ is still alive here.
    void TearDown() override
    {
        MPV_Destroy(sfmpv_GetWork(hn)->mpv);
        MPV_Finish();
    }
    // Each frame gets its computed size plus room to align its start: two reference frames and
    // four output frames. The parameters are set globally, then read into the handle, and only
    // then is the pool built from them. A failed ASSERT here leaves only this helper, not the
    // calling test.
    void SetPool(int32_t maxw, int32_t maxh)
    {
        int32_t fs = SFMPVF_CalcFrmSize(maxw, maxh) + SFMPVF_PLANE_ALIGN;
        ref_.assign(2 * fs, 0);
        frm_.assign(4 * fs, 0);
        SfdMpvPara para{};
        para.max_width = maxw;
        para.max_height = maxh;
        para.nfrm = 4;
        para.ref_base = ref_.data();
        para.frm_base = frm_.data();
        ASSERT_EQ(SFD_SetMpvPara(&para), 0);
        ASSERT_EQ(SFMPVF_ReadGlobalMpvPara(hn), 0);
        SFMPVF_InitFrmPool(hn);
    }
    // Runs the header step over the bytes; the error code, *result the decoder's.
    int32_t Step(const Bits& b, int32_t kind, int32_t* result)
    {
        std::vector<char> data(b.bytes.begin(), b.bytes.end());
        SJ_HANDLE sj = SJMEM_Create(data.data(), (int32_t)data.size());
        // EXPECT is used because ASSERT cannot return from a function with a return value.
        EXPECT_NE(sj, nullptr);
        int32_t err = sfmpv_DecodePicAtr(hn, data.data(), (int32_t)data.size(), sj, kind, result);
        SJMEM_Destroy(sj);
        return err;
    }
    // Seconds of a time record as a double.
    static double Sec(const SfdTimeRec& r) { return (double)r.time / r.tunit; }

    std::unique_ptr<SFD_OBJ> obj_;
    // A plain alias of obj_, which owns the record.
    SFD_HANDLE hn = nullptr;
    std::vector<uint8_t> work_;
    std::vector<char> ref_, frm_;
};

// 48 by 32 pixels is 3 by 2 macroblocks of 16. The result starts at 99 so that the zero must come
// from the step.
TEST_F(SfmpvHeaderStep, FirstSequenceHeaderFillsTheMovieInformation)
{
    Bits b;
    Seq(b, 48, 32, 3, 2500, 20);
    GopHdr(b, {0, 0, 0, 0, 0});
    Pic(b, 0, 1);
    int32_t result = 99;
    ASSERT_EQ(Step(b, SFMPV_SC_SEQ, &result), 0);
    EXPECT_EQ(result, 0);
    EXPECT_EQ(hn->mvinf.width, 48);
    EXPECT_EQ(hn->mvinf.height, 32);
    EXPECT_EQ(hn->mvinf.mb_width, 3);
    EXPECT_EQ(hn->mvinf.mb_height, 2);
    EXPECT_EQ(hn->mvinf.bitrate, 2500);
    EXPECT_EQ(hn->mvinf.frate_code, 3);
    EXPECT_EQ(hn->mvinf.vbv_size, 20 * 2048);
    EXPECT_EQ(hn->errinf.code, 0);
    // MPEG-1 has no repeat-field information: the time codes become synthesised.
    EXPECT_EQ(hn->cond[SFMPV_COND_TC_SRC], 1);
    EXPECT_TRUE(hn->tim.vtime[0].valid);
    EXPECT_TRUE(hn->tim.vtime[3].valid);
    EXPECT_EQ(hn->tim.vtime[3].time, 0);
}

TEST_F(SfmpvHeaderStep, PictureLargerThanThePoolRecordsTheSizeError)
{
    SetPool(32, 32);
    Bits b;
    Seq(b, 48, 48, 3, 2500, 20);
    Pic(b, 0, 1);
    int32_t result = 0;
    EXPECT_EQ((uint32_t)Step(b, SFMPV_SC_SEQ, &result), 0xFF000F17u);
    EXPECT_EQ((uint32_t)hn->errinf.code, 0xFF000F17u);
}

// The group header says five seconds, but the picture rate comes from the sequence header, so no
// time can be given yet.
TEST_F(SfmpvHeaderStep, HeadersBeforeTheSequenceHeaderGiveNoTimeCode)
{
    Bits b;
    GopHdr(b, {0, 0, 0, 5, 0});
    Pic(b, 0, 1);
    int32_t result = 99;
    ASSERT_EQ(Step(b, SFMPV_SC_GOP, &result), 0);
    EXPECT_FALSE(hn->tim.vtime[3].valid);
    EXPECT_FALSE(hn->tim.vtime[0].valid);
    EXPECT_EQ(hn->mvinf.bitrate, 0);
}

TEST_F(SfmpvHeaderStep, PicturesWithinAGroupAreTimedByTemporalReference)
{
    Bits b;
    Seq(b, 48, 32, 3, 2500, 20);
    GopHdr(b, {0, 0, 0, 0, 0});
    Pic(b, 2, 1);
    int32_t result = 0;
    ASSERT_EQ(Step(b, SFMPV_SC_SEQ, &result), 0);
    // Set by hand so that the following steps, which hold a lone picture header, start from the
    // picture state.
    sfmpv_GetWork(hn)->hdrstat = SFMPV_HDR_PIC;
    EXPECT_DOUBLE_EQ(Sec(hn->tim.vtime[3]), 2.0 / 25);
    for (int tref : {0, 1, 5}) {
        Bits p;
        Pic(p, tref, tref == 5 ? 2 : 3);
        ASSERT_EQ(Step(p, SFMPV_SC_PIC, &result), 0);
        EXPECT_DOUBLE_EQ(Sec(hn->tim.vtime[3]), tref / 25.0) << tref;
    }
    // The previous picture's record only moves forward.
    EXPECT_DOUBLE_EQ(Sec(hn->tim.vtime[1]), 5 / 25.0);
}

// The start must be set before the frame time is taken, since the time counts from it. Picture 3
// at 25 fps gives 0.12 s, and a concatenation time of one second makes it 1.12 s.
TEST_F(SfmpvHeaderStep, FrameTimeCountsFromTheStartAndAddsTheConcatenationTime)
{
    Bits b;
    Seq(b, 48, 32, 3, 2500, 20);
    GopHdr(b, {0, 0, 0, 0, 0});
    Pic(b, 3, 1);
    int32_t result = 0;
    ASSERT_EQ(Step(b, SFMPV_SC_SEQ, &result), 0);
    sfmpv_GetWork(hn)->hdrstat = SFMPV_HDR_PIC;
    // B pictures will be decoded: the start is the group's first picture.
    sfmpv_SetStartTtu(hn);
    EXPECT_TRUE(hn->tim.vtime[SFTIM_VTIME_START].valid);
    EXPECT_EQ(hn->tim.vtime[SFTIM_VTIME_START].time, 0);
    SfdMpvfFrm frm{};
    sfmpv_SetFrmTime(hn, &frm);
    EXPECT_DOUBLE_EQ((double)frm.frm_time / frm.frm_tunit, 3 / 25.0);
    EXPECT_EQ(hn->tim.lastdec_count, frm.frm_time);
    hn->tim.concat_time = frm.frm_tunit;  // one second
    sfmpv_CalcFrmTime(hn, &frm);
    EXPECT_DOUBLE_EQ((double)frm.frm_time / frm.frm_tunit, 1 + 3 / 25.0);
    EXPECT_EQ(frm.rec_time_concat, frm.rec_time + frm.frm_tunit);
}

// With B pictures off, the start is picture 3 itself at 0.12 s, not the group's first picture at
// 0. The condition is set before the header step runs.
TEST_F(SfmpvHeaderStep, StartWithoutBPicturesIsTheFirstDecodedPicture)
{
    hn->cond[SFMPV_COND_DEC_B] = 0;
    Bits b;
    Seq(b, 48, 32, 3, 2500, 20);
    GopHdr(b, {0, 0, 0, 0, 0});
    Pic(b, 3, 1);
    int32_t result = 0;
    ASSERT_EQ(Step(b, SFMPV_SC_SEQ, &result), 0);
    sfmpv_SetStartTtu(hn);
    EXPECT_DOUBLE_EQ(Sec(hn->tim.vtime[SFTIM_VTIME_START]), 3 / 25.0);
}

TEST_F(SfmpvHeaderStep, BufferWriteAccessToTheUnitIsRefused)
{
    EXPECT_EQ((uint32_t)SFMPV_GetWrite(hn, 0, 0, 0), 0xFF000F0Du);
    EXPECT_EQ((uint32_t)SFMPV_AddWrite(hn, 0, 0, 0), 0xFF000F0Du);
    EXPECT_EQ((uint32_t)hn->errinf.code, 0xFF000F0Du);
}

// The calls go through the unit's operation table. Audio is switched off before the create
// operation, which then leaves the slot's work pointer null.
TEST_F(SfmpvHeaderStep, AudioOutputUnitRefusesBufferAccessAndForwardsNothingWithAudioOff)
{
    EXPECT_EQ((uint32_t)SFD_tr_ao_auto_p.op[SFD_TROP_GETREAD](hn, 0, 0, 0), 0xFF000A01u);
    EXPECT_EQ((uint32_t)hn->errinf.code, 0xFF000A01u);
    hn->cond[SFD_COND_APLAY] = 0;
    SFD_tr_ao_auto_p.op[SFD_TROP_CREATE](hn, 0, 0, 0);
    EXPECT_EQ(hn->tr[SFD_TRSLOT_AOUT].work, nullptr);
}

// The area is itself aligned to 32, so area + 1 rounds up to area + 32 and area + 33 to area + 64.
// The sizes are stored as given, without subtracting the bytes skipped by rounding.
TEST(SfkdxtPara, AddressesAreAlignedUpTo32AndNullClears)
{
    alignas(32) static char area[128];
    SfdKdxtPara p{24012, 288, area + 1, 2, 48000, 33216, area + 33};
    ASSERT_EQ(SFD_SetKdxtPara(&p), 0);
    SfdKdxtPara got{};
    SFKDXT_GetPara(&got);
    EXPECT_EQ(got.ibuf, area + 32);
    EXPECT_EQ(got.work, area + 64);
    EXPECT_EQ(got.ibuf_size, 24012);
    EXPECT_EQ(got.ibuf_spare, 288);
    EXPECT_EQ(got.max_nch, 2);
    EXPECT_EQ(got.work_size, 33216);
    SFD_SetKdxtPara(nullptr);
    SFKDXT_GetPara(&got);
    EXPECT_EQ(got.ibuf, nullptr);
    EXPECT_EQ(got.work, nullptr);
}

// The six tail bytes fill offsets 282 to 287, the very end of the 288-byte header. One byte less
// of input, or a changed last byte, is enough for a refusal.
TEST(SfkdxtHeader, AcceptsAMovieHeaderAndRefusesAShortOne)
{
    uint8_t h[288] = {0x80, 0x00};
    const uint8_t tail[6] = {0x28, 0x63, 0x29, 0x43, 0x52, 0x49};
    memcpy(h + 282, tail, 6);
    int32_t size = 0;
    EXPECT_EQ(SFKDXT_IsHeader(h, 288, &size), 1);
    EXPECT_EQ(size, 288);
    EXPECT_EQ(SFKDXT_IsHeader(h, 287, &size), 0);
    h[287] = 0;
    EXPECT_EQ(SFKDXT_IsHeader(h, 288, &size), 0);
}

}  // namespace
