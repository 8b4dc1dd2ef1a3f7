// Video decode unit played through the player core: an mplex system stream of
// an mpeg2enc video goes in through the memory input, and the frames that
// come out must equal those of the MPEG decoder run alone on the video.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <memory>
#include <vector>

#include "middleware/kdx/sj_mem.h"
#include "middleware/kdx/sj_rbf.h"
#include "middleware/movie/sfd_cre.h"
#include "middleware/movie/sfd_exe.h"
#include "middleware/movie/sfd_mem.h"
#include "middleware/movie/sfd_mps.h"
#include "middleware/movie/sfd_mpv.h"
#include "middleware/movie/sfd_ply.h"
#include "middleware/movie/sfd_tim.h"
#include "middleware/movie/sfd_vom.h"
#include "middleware/mpeg/mpvdec.h"
#include "tests/middleware/movie_mplex_stream.h"
#include "tests/middleware/movie_sfd_writer.h"

namespace {

constexpr int kW = 64, kH = 48, kFrames = 12;

// A picture's three planes cropped to the picture size.
struct Picture {
    std::vector<uint8_t> y, cb, cr;
    bool operator==(const Picture& o) const { return y == o.y && cb == o.cb && cr == o.cr; }
};

Picture Crop(const MPV_PLANESET& s, int w, int h)
{
    Picture p;
    for (int r = 0; r < h; r++)
        p.y.insert(p.y.end(), s.y + r * s.ypitch, s.y + r * s.ypitch + w);
    for (int r = 0; r < (h + 1) / 2; r++) {
        p.cb.insert(p.cb.end(), s.cb + r * s.cpitch, s.cb + r * s.cpitch + (w + 1) / 2);
        p.cr.insert(p.cr.end(), s.cr + r * s.cpitch, s.cr + r * s.cpitch + (w + 1) / 2);
    }
    return p;
}

// The MPEG decoder alone over an elementary stream: pictures in display
// order. The decoder library is the one the player library started.
std::vector<Picture> DecodeAlone(std::vector<uint8_t> data)
{
    MPV_HANDLE* h = MPV_Create();
    EXPECT_NE(h, nullptr);
    if (h == nullptr)
        return {};
    std::vector<Picture> shown;
    SJ_HANDLE sj = SJMEM_Create((char*)data.data(), (int)data.size());
    std::vector<std::vector<uint8_t>> mem;
    MPV_PLANESET set[3]{};
    int newest = -1, older = -1;
    MPV_PICATR atr;
    for (int guard = 0; guard < 1000 && MPV_DecodePicAtrSj(h, sj) == 0; guard++) {
        int mbw = h->atr.mbw, mbh = h->atr.mbh;
        if (mem.empty()) {
            // The decoder writes planes of 128-byte aligned pitches and bases.
            int yp = (16 * mbw + 127) / 128 * 128, cp = (8 * mbw + 127) / 128 * 128;
            for (int i = 0; i < 3; i++) {
                mem.emplace_back((size_t)yp * 16 * mbh + 2 * (size_t)cp * 8 * mbh + 128);
                uint8_t* m = (uint8_t*)(((uintptr_t)mem.back().data() + 127) & ~(uintptr_t)127);
                set[i] = {m + yp * 16 * mbh, m + yp * 16 * mbh + cp * 8 * mbh, m, (int16_t)cp, (int16_t)yp};
            }
        }
        int type = h->atr.pictype;
        MPV_FRMREQ req{};
        req.atr = &atr;
        int target = 0;
        while (target == newest || target == older)
            target++;
        if (type == 3) {
            req.fwd = set[older < 0 ? target : older];
            req.bwd = set[newest < 0 ? target : newest];
        } else {
            req.fwd = set[newest < 0 ? target : newest];
            req.bwd = set[target];
        }
        req.out = set[target];
        if (MPV_DecodeFrmSj(h, sj, &req) != 0)
            break;
        if (type == 3) {
            shown.push_back(Crop(set[target], h->atr.hsize, h->atr.vsize));
        } else {
            if (newest >= 0)
                shown.push_back(Crop(set[newest], h->atr.hsize, h->atr.vsize));
            older = newest;
            newest = target;
        }
    }
    if (newest >= 0)
        shown.push_back(Crop(set[newest], h->atr.hsize, h->atr.vsize));
    SJMEM_Destroy(sj);
    MPV_Destroy(h);
    return shown;
}

// mpeg2dec's pictures of an elementary stream (its pgmpipe output: Y rows of
// the padded width, then rows of Cb | Cr), cropped to w x h; empty when it
// cannot run.
std::vector<Picture> DecodeWithMpeg2dec(const std::vector<uint8_t>& m1v, int w, int h)
{
    testenv::TempDir dir;
    std::string in = dir.write("in.m1v", std::string(m1v.begin(), m1v.end()));
    std::string pgm = dir.file("out.pgm");
    std::vector<Picture> out;
    if (mpvtest::runProgram({"sh", "-c", "exec mpeg2dec -o pgmpipe \"$0\" 2>/dev/null", in}, "", pgm) != 0)
        return out;
    std::string d;
    testenv::readFile(pgm, &d);
    size_t at = 0;
    while (at < d.size()) {
        int pw = 0, ph = 0, maxv = 0, used = 0;
        if (sscanf(d.c_str() + at, "P5 %d %d %d%n", &pw, &ph, &maxv, &used) != 3)
            break;
        at += (size_t)used + 1;
        if (d.size() - at < (size_t)pw * ph)
            break;
        const uint8_t* p = (const uint8_t*)d.data() + at;
        const int lh = ph * 2 / 3;
        Picture pic;
        for (int r = 0; r < h; r++)
            pic.y.insert(pic.y.end(), p + (size_t)r * pw, p + (size_t)r * pw + w);
        for (int r = 0; r < (h + 1) / 2; r++) {
            const uint8_t* row = p + (size_t)(lh + r) * pw;
            pic.cb.insert(pic.cb.end(), row, row + (w + 1) / 2);
            pic.cr.insert(pic.cr.end(), row + pw / 2, row + pw / 2 + (w + 1) / 2);
        }
        out.push_back(pic);
        at += (size_t)pw * ph;
    }
    return out;
}

// Peak signal-to-noise ratio of two pictures over all three planes, in dB.
double Psnr(const Picture& a, const Picture& b)
{
    double se = 0;
    size_t n = 0;
    const std::vector<uint8_t>* pa[3] = {&a.y, &a.cb, &a.cr};
    const std::vector<uint8_t>* pb[3] = {&b.y, &b.cb, &b.cr};
    for (int k = 0; k < 3; k++) {
        if (pa[k]->size() != pb[k]->size())
            return 0;
        for (size_t i = 0; i < pa[k]->size(); i++) {
            double d = (double)(*pa[k])[i] - (double)(*pb[k])[i];
            se += d * d;
            n++;
        }
    }
    return se == 0 ? 99.0 : 10.0 * std::log10(255.0 * 255.0 * (double)n / se);
}

const SfdTrIf kIdleUnit = {};

void RecordErr(void* obj, int32_t code)
{
    static_cast<std::vector<uint32_t>*>(obj)->push_back((uint32_t)code);
}

// Decisions through the decode and skip callbacks, one letter a picture in
// coded order: its type, upper case when decoded, lower case when skipped.
void RecordDec(void* obj, intptr_t type, const SfdPlyInf*)
{
    static_cast<std::string*>(obj)->push_back("?IPB"[type & 3]);
}

void RecordSkip(void* obj, intptr_t type, const SfdPlyInf*)
{
    static_cast<std::string*>(obj)->push_back("?ipb"[type & 3]);
}

// A frame that came out of the core.
struct Out {
    Picture pic;
    int32_t time, tunit, width, height;
};

// The player library with the memory input, the demultiplexer, the video
// decode unit and the manual video output; the vertical blank is driven by
// the test, one per pass.
class SfdVideoPlay : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!mplextest::toolsPresent())
            GTEST_SKIP() << "mpeg2enc or mplex not installed";
        static const SfdTrIf* entries[] = {&SFD_tr_in_mem, &SFD_tr_sd_mps, &SFD_tr_vd_mpv, &SFD_tr_vo_manu, nullptr};
        SfdInitPara para = {entries, 59940};
        ASSERT_EQ(SFD_Init(&para), 0);
        started_ = true;
        SFD_SetErrFn(nullptr, RecordErr, &errs);
        int32_t fs = SFMPVF_CalcFrmSize(320, 240) + SFMPVF_PLANE_ALIGN;
        ref_.assign(2 * (size_t)fs, 0);
        frm_.assign((size_t)nfrm_ * fs, 0);
        SfdMpvPara mp{};
        mp.max_width = 320;
        mp.max_height = 240;
        mp.nfrm = nfrm_;
        mp.ref_base = ref_.data();
        mp.frm_base = frm_.data();
        ASSERT_EQ(SFD_SetMpvPara(&mp), 0);
    }
    void TearDown() override
    {
        if (hn_ != nullptr)
            SFD_Destroy(hn_);
        if (supply_sj_ != nullptr)
            supply_sj_->vtbl->Destroy(supply_sj_);
        if (started_)
            SFD_Finish();
    }

    SFD_HANDLE Create()
    {
        const SfdTrIf* slots[SFD_TRSLOT_NUM] = {};
        slots[SFD_TRSLOT_INPUT] = &SFD_tr_in_mem;
        slots[SFD_TRSLOT_DEMUX] = &SFD_tr_sd_mps;
        slots[SFD_TRSLOT_VDEC] = &SFD_tr_vd_mpv;
        slots[SFD_TRSLOT_ADEC] = &kIdleUnit;
        slots[SFD_TRSLOT_VOUT] = &SFD_tr_vo_manu;
        slots[SFD_TRSLOT_AOUT] = &kIdleUnit;
        memcpy(slots_, slots, sizeof(slots_));
        area_.assign(65536 + 16384 + 256, 0);
        work_.assign(16384, 0);
        SfdCrePara cp = {};
        cp.trsetup = slots_;
        cp.buf = area_.data();
        cp.bufsize[SFD_BUF_SYSTEM] = 0;
        cp.bufsize[SFD_BUF_VIDEO] = 65536;
        cp.bufsize[SFD_BUF_AUDIO] = 16384;
        cp.pack_size = 2048;
        cp.nfrm_pool = nfrm_;
        cp.max_width = 320;
        cp.max_height = 240;
        cp.buf_fmt = 3;
        cp.work = work_.data();
        cp.worksize = (int32_t)work_.size();
        hn_ = SFD_Create(&cp, 0);
        if (hn_ == nullptr)
            return nullptr;
        supply_.assign(1 << 20, 0);
        supply_sj_ = SJRBF_Create(supply_.data(), (int32_t)supply_.size(), 0);
        SfdSupply sup = {0, supply_sj_, supply_.data(), (int32_t)supply_.size(), 0, 0};
        EXPECT_EQ(SFD_SetSupplySj(hn_, &sup), 0);
        SFD_SetCond(hn_, SFD_COND_APLAY, 0);
        return hn_;
    }

    // Feeds the whole stream and ends the supply.
    void Supply(const std::vector<uint8_t>& data)
    {
        SfdRingWnd wnd;
        SFD_GetWritePtr(hn_, &wnd);
        ASSERT_GE((size_t)wnd.len1, data.size());
        memcpy(wnd.ptr1, data.data(), data.size());
        SFD_AddWritePtr(hn_, (int32_t)data.size(), 0);
        SFD_TermSupply(hn_);
    }

    // Records every decision in `seq`.
    void Watch()
    {
        SFD_SetDecFn(hn_, RecordDec, &seq);
        SFD_SetSkipFn(hn_, RecordSkip, &seq);
    }

    // Runs passes with one vertical blank each, taking every frame that is
    // due (or holding them when `take` is false), until playback ends or the
    // pass limit.
    void Run(int passes, bool take = true)
    {
        for (int i = 0; i < passes && hn_->stat != SFD_STAT_PLAYEND; i++) {
            SFD_VbIn();
            hn_->exec_req = 1;
            SFD_ExecOne(hn_);
            if (!take)
                continue;
            SfdFrmInf* f = nullptr;
            while (SFD_GetFrm(hn_, &f) == 0 && f != nullptr) {
                MPV_PLANESET s;
                SFD_MakeRfbInfo(f, &s);
                out.push_back({Crop(s, f->width, f->height), f->time, f->tunit, f->width, f->height});
                SFD_RelFrm(hn_, f);
                f = nullptr;
            }
        }
    }

    int32_t nfrm_ = 4;
    bool started_ = false;
    SFD_HANDLE hn_ = nullptr;
    SJ_HANDLE supply_sj_ = nullptr;
    const SfdTrIf* slots_[SFD_TRSLOT_NUM] = {};
    std::vector<char> ref_, frm_, area_, work_, supply_;
    std::vector<Out> out;
    std::vector<uint32_t> errs;
    std::string seq;
};

TEST_F(SfdVideoPlay, EveryPictureComesOutOnceInDisplayOrderEqualToTheDecoderAloneAndNearMpeg2dec)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
    ASSERT_FALSE(enc.mpg.empty());
    std::vector<Picture> alone = DecodeAlone(enc.m1v);
    ASSERT_EQ(alone.size(), (size_t)kFrames);
    ASSERT_NE(Create(), nullptr) << std::hex << (errs.empty() ? 0 : errs[0]);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(hn_->errinf.code, 0);
    ASSERT_EQ(out.size(), alone.size());
    for (size_t i = 0; i < out.size(); i++) {
        EXPECT_EQ(out[i].width, kW);
        EXPECT_EQ(out[i].height, kH);
        EXPECT_TRUE(out[i].pic == alone[i]) << "frame " << i;
        // 25 frames a second: each frame's time is its number over the rate.
        EXPECT_EQ((int64_t)out[i].time * 25, (int64_t)i * out[i].tunit) << "frame " << i;
    }
    // The reference decoder's inverse DCT may round differently: near, not equal.
    std::vector<Picture> ref = DecodeWithMpeg2dec(enc.m1v, kW, kH);
    ASSERT_EQ(ref.size(), out.size());
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_GE(Psnr(out[i].pic, ref[i]), 45.0) << "frame " << i;
    EXPECT_EQ(hn_->mvinf.width, kW);
    EXPECT_EQ(hn_->mvinf.height, kH);
    EXPECT_EQ(hn_->mvinf.frate_code, 3);
    EXPECT_GT(hn_->mvinf.bitrate, 0);
    EXPECT_GT(hn_->mvinf.vbv_size, 0);
}

TEST_F(SfdVideoPlay, WithEveryPoolFrameHeldDecodingWaitsAndResumesOnRelease)
{
    // Pictures of the pool's maximum size: only the pool's frames fit.
    mplextest::Encoded enc = mplextest::encode(320, 240, 8);
    ASSERT_FALSE(enc.mpg.empty());
    ASSERT_NE(Create(), nullptr);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(200, false);
    EXPECT_EQ(hn_->errinf.code, 0);
    int32_t waiting = -1;
    ASSERT_EQ(SFD_GetNumFrm(hn_, &waiting), 0);
    EXPECT_EQ(waiting, nfrm_);
    int32_t decoded = hn_->plyinf.ndec;
    EXPECT_LT(decoded, 8);
    Run(50, false);
    EXPECT_EQ(hn_->plyinf.ndec, decoded);
    EXPECT_NE(hn_->stat, SFD_STAT_PLAYEND);
    Run(4000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(out.size(), 8u);
}

TEST_F(SfdVideoPlay, SkippingEveryPictureDecodesNoneAndSwitchesVideoOff)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
    ASSERT_FALSE(enc.mpg.empty());
    ASSERT_NE(Create(), nullptr);
    SFD_SetCond(hn_, 47, 1);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(hn_->plyinf.ndec, 0);
    EXPECT_EQ(hn_->cond[SFD_COND_VPLAY], 0);
}

TEST_F(SfdVideoPlay, WithBPicturesSwitchedOffOnlyIAndPPicturesAreDecoded)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames, {"-R", "2", "-g", "6", "-G", "6"});
    ASSERT_FALSE(enc.mpg.empty());
    ASSERT_EQ(mplextest::codedTypes(enc.m1v), "|IPBBPB|IBBPBB");
    std::vector<Picture> alone = DecodeAlone(enc.m1v);
    ASSERT_EQ(alone.size(), (size_t)kFrames);
    ASSERT_NE(Create(), nullptr);
    Watch();
    SFD_SetCond(hn_, 4, 0);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(seq, "IPbbPbIbbPbb");
    EXPECT_EQ(sfmpv_GetWork(hn_)->refstat, SFMPV_REF_BOTH);
    // The decoded pictures come out in display order, equal to the decoder's.
    ASSERT_EQ(out.size(), 5u);
    long prev = -1;
    for (const Out& o : out) {
        long idx = std::find(alone.begin(), alone.end(), o.pic) - alone.begin();
        EXPECT_LT(idx, kFrames);
        EXPECT_GT(idx, prev);
        // Each decoded picture keeps its own display time, skipped B pictures or not.
        EXPECT_EQ((int64_t)o.time * 25, idx * (int64_t)o.tunit) << "picture " << idx;
        prev = idx;
    }
}

int32_t sfdvd_usr_calls;

int32_t SkipFirstAsked(SFD_HANDLE, int32_t, int32_t)
{
    return sfdvd_usr_calls++ == 0 ? 1 : 0;
}

TEST_F(SfdVideoPlay, AfterASkippedIPictureDefectivePicturesAreSkippedUntilTheNextIIsDecoded)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames, {"-R", "2", "-g", "6", "-G", "6"});
    ASSERT_FALSE(enc.mpg.empty());
    ASSERT_EQ(mplextest::codedTypes(enc.m1v), "|IPBBPB|IBBPBB");
    ASSERT_NE(Create(), nullptr);
    Watch();
    sfdvd_usr_calls = 0;
    SFD_SetUsrIsSkipFn(hn_, SkipFirstAsked);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    // The second group is open: its leading B pictures need the lost P
    // picture and stay defective until the next P picture.
    EXPECT_EQ(seq, "ipbbpbIbbPBB");
    EXPECT_EQ(out.size(), 4u);
}

struct LateCase {
    const char* name;
    int32_t c38, c39, c42, c43;
    const char* seq;  // decisions in coded order
};

class SfdVideoLate : public SfdVideoPlay, public ::testing::WithParamInterface<LateCase> {};

TEST_P(SfdVideoLate, PicturesBehindTheClockAreSkippedAsLate)
{
    const LateCase& c = GetParam();
    // Pictures of the pool's maximum size, so that only the pool's four fit,
    // all I pictures.
    mplextest::Encoded enc = mplextest::encode(320, 240, kFrames, {"-g", "1", "-G", "1"});
    ASSERT_FALSE(enc.mpg.empty());
    ASSERT_NE(Create(), nullptr);
    Watch();
    SFD_SetCond(hn_, 38, c.c38);
    SFD_SetCond(hn_, 39, c.c39);
    SFD_SetCond(hn_, 42, c.c42);
    SFD_SetCond(hn_, 43, c.c43);
    Supply(enc.mpg);
    ASSERT_EQ(SFD_Start(hn_), 0);
    // The first four frames are held until playback runs; then each pass
    // moves the clock on by a second, so every later picture is behind it.
    for (int i = 0; i < 500 && hn_->stat != SFD_STAT_PLAYING; i++)
        Run(1, false);
    for (int i = 0; i < 200 && hn_->stat != SFD_STAT_PLAYEND; i++) {
        for (int v = 0; v < 59; v++)
            SFD_VbIn();
        Run(1);
    }
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(seq, c.seq);
    EXPECT_EQ(out.size(), (size_t)std::count(seq.begin(), seq.end(), 'I'));
}

INSTANTIATE_TEST_SUITE_P(
    Conditions, SfdVideoLate,
    ::testing::Values(LateCase{"OneInARowByDefault", 1, 0, 8000, 59940, "IIIIiIiIiIiI"},
                      LateCase{"ThreeInARow", 3, 0, 8000, 59940, "IIIIiiiIiiiI"},
                      LateCase{"Condition39DecodesEvery", 1, 1, 8000, 59940, "IIIIIIIIIIII"},
                      LateCase{"MarginAheadOfTheClock", 1, 0, -1000000, 1, "IIIIIIIIIIII"}),
    [](const ::testing::TestParamInfo<LateCase>& i) { return std::string(i.param.name); });

TEST_F(SfdVideoPlay, PicturesBeforeTheFirstSequenceHeaderAreNotDecoded)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames, {"-g", "6", "-G", "6"});
    ASSERT_FALSE(enc.m1v.empty());
    std::vector<Picture> alone = DecodeAlone(enc.m1v);
    ASSERT_EQ(alone.size(), (size_t)kFrames);
    // The stream begins with a copy of its second group, before any sequence header.
    const uint8_t gop[4] = {0, 0, 1, 0xB8};
    auto first = std::search(enc.m1v.begin(), enc.m1v.end(), gop, gop + 4);
    auto second = std::search(first + 4, enc.m1v.end(), gop, gop + 4);
    ASSERT_NE(second, enc.m1v.end());
    std::vector<uint8_t> es(second, enc.m1v.end() - 4);
    es.insert(es.end(), enc.m1v.begin(), enc.m1v.end());
    std::vector<uint8_t> movie = sfdw::writeHeader(sfdw::sampleHeader(2000, 100000), sfdw::sampleStreams());
    sfdw::append(movie, sfdw::writePackets(0xE0, es, 2000));
    ASSERT_NE(Create(), nullptr);
    Supply(movie);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(hn_->errinf.code, 0);
    EXPECT_EQ(hn_->plyinf.ndec, kFrames);
    ASSERT_EQ(out.size(), (size_t)kFrames);
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_TRUE(out[i].pic == alone[i]) << "frame " << i;
}

TEST_F(SfdVideoPlay, IncompleteLastPictureEndsDecodingAndTheOutputEndsWithTheFrames)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
    ASSERT_FALSE(enc.m1v.empty());
    std::vector<Picture> alone = DecodeAlone(enc.m1v);
    ASSERT_EQ(alone.size(), (size_t)kFrames);
    // Cut the stream halfway through its last picture.
    const uint8_t pic[4] = {0, 0, 1, 0};
    auto last = std::find_end(enc.m1v.begin(), enc.m1v.end(), pic, pic + 4);
    ASSERT_NE(last, enc.m1v.end());
    std::vector<uint8_t> cut(enc.m1v.begin(), last + (enc.m1v.end() - last) / 2);
    std::vector<uint8_t> movie = sfdw::writeHeader(sfdw::sampleHeader(2000, 100000), sfdw::sampleStreams());
    sfdw::append(movie, sfdw::writePackets(0xE0, cut, 2000));
    ASSERT_NE(Create(), nullptr);
    Supply(movie);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(4000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(hn_->errinf.code, 0);
    EXPECT_EQ(hn_->plyinf.ndec, kFrames - 1);
    ASSERT_EQ(out.size(), (size_t)kFrames - 1);
    for (size_t i = 0; i < out.size(); i++)
        EXPECT_TRUE(out[i].pic == alone[i]) << "frame " << i;
}

TEST_F(SfdVideoPlay, ConcatenatedFilesKeepTheFrameTimesIncreasingAcrossTheSeam)
{
    mplextest::Encoded enc = mplextest::encode(kW, kH, kFrames);
    ASSERT_FALSE(enc.mpg.empty());
    std::vector<Picture> alone = DecodeAlone(enc.m1v);
    std::vector<uint8_t> two = enc.mpg;
    two.insert(two.end(), enc.mpg.begin(), enc.mpg.end());
    ASSERT_NE(Create(), nullptr);
    ASSERT_EQ(SFD_SetConcatPlay(hn_), 0);
    Supply(two);
    ASSERT_EQ(SFD_Start(hn_), 0);
    Run(8000);
    EXPECT_EQ(hn_->stat, SFD_STAT_PLAYEND);
    EXPECT_EQ(hn_->errinf.code, 0);
    ASSERT_EQ(out.size(), 2u * kFrames);
    for (size_t i = 0; i < out.size(); i++) {
        // The second file's frames follow the first file's 12 at 25 a second.
        EXPECT_EQ((int64_t)out[i].time * 25, (int64_t)i * out[i].tunit) << "frame " << i;
        EXPECT_TRUE(out[i].pic == alone[i % kFrames]) << "frame " << i;
    }
}

}  // namespace
