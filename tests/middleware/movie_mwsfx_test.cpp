// Frame conversion bridge of the movie library: RGBA conversion of decoded
// frames against the colour conversion of the decoder's own planes, the
// composition modes, the frame information, the settings' invalid-handle
// texts and the tags a stream carries for the converter.
#include <gtest/gtest.h>

#include <cstdio>

#include "middleware/movie/mwsfdfrm.h"
#include "middleware/movie/mwsfdsfx.h"
#include "tests/common/test_env.h"
#include "tests/middleware/movie_mw_env.h"

namespace {

using mwtest::MwEnv;

// Width and height are even because the chroma planes are handled at half size in both directions.
// The frame count is also what the playback test expects to see by the end of the movie.
constexpr int kW = 160, kH = 112, kFrames = 6;

// A tag as the stream joints read it: 7-character name, a zero, the content
// length in 7 hexadecimal digits, a zero, then the content.
std::string Tag(const char* name, const std::string& content)
{
    // The header takes 16 bytes and the last one is room for the terminator of snprintf. The name
    // is cut or padded to seven characters, and padding spaces are then turned into zeros.
    char head[17];
    snprintf(head, sizeof(head), "%-7.7s", name);
    for (int i = 0; i < 7; i++)
        if (head[i] == ' ')
            head[i] = '\0';
    head[7] = '\0';
    // The seven digits land in bytes 8 to 14 and the terminator in byte 15 serves as the second
    // zero. The 14 characters of "converter data" give "000000e".
    snprintf(head + 8, 9, "%07x", (unsigned)content.size());
    // The explicit length keeps the zeros inside the header, where a plain C string conversion
    // would stop at the first one.
    return std::string(head, 16) + content;
}

// Must stay defined before kTagBlock, which copies it during static initialisation.
const std::string kFxInfo = Tag("TESTINF", "converter data");
// The tags are nested: the content of SFXINFS is the complete kFxInfo tag, header included, 16 +
// 14 = 30 bytes. SFXINFE closes that part, and OTHERTG lies outside it, so a test can tell the
// whole block from the converter's share.
const std::string kTagBlock = Tag("SFXINFS", kFxInfo) + Tag("SFXINFE", "") + Tag("OTHERTG", "for the caller");

// A movie of effect type 3 whose private stream 2 carries the given data
// between the header and the video.
sfdw::Bytes TagMovie(const std::vector<uint8_t>& m1v, const std::string& priv)
{
    sfdw::Bytes s = mwtest::BuildSfd(m1v, kW, kH, kFrames, false);
    if (priv.empty())
        return s;
    // The private packets are spliced in after these two 2048-byte packs, so the tags arrive ahead
    // of the video and can be read once the first frame is out.
    const size_t head = 2 * 2048;  // the padding pack and the header pack
    sfdw::Bytes out(s.begin(), s.begin() + head);
    sfdw::append(out, sfdw::writePackets(0xBF, sfdw::Bytes(priv.begin(), priv.end()), mwtest::kMux));
    out.insert(out.end(), s.begin() + head, s.end());
    return out;
}

// Tests build a handle with Make, start a generated movie with Play and then hold its first frame.
// Convert runs the library's own conversion on that frame, and Reference converts the same decoder
// planes directly, so the two results can be compared pixel by pixel.
class MwSfx : public MwEnv {
protected:
    void SetUp() override
    {
        MwEnv::SetUp();
        if (HasFatalFailure())
            return;
        // The movies are encoded with external tools, so without them the tests are skipped
        // instead of failing.
        if (!mplextest::toolsPresent())
            GTEST_SKIP() << "mpeg2enc or mplex not installed";
    }
    MWPLY* Make(int32_t compo)
    {
        // compo is the composition mode at creation, which also decides which modes may be set
        // later. The check below is not fatal, so a null handle would be returned to the test.
        MWPLY* p = Create(mwtest::Prm(MWSFD_FTYPE_SFD_NOSOUND, kW, kH, compo));
        EXPECT_NE(p, nullptr);
        return p;
    }
    // Starts the movie and waits for its first frame.
    bool Play(MWPLY* p, const std::string& priv, MwsfdFrmObj* frm)
    {
        // Encoded once per process and shared by the tests, since only the private data differs
        // between their movies. An empty result means that encoding failed, and Play reports it as
        // false.
        static std::vector<uint8_t> video = mwtest::EncodeVideo(kW, kH, kFrames, true);
        if (video.empty())
            return false;
        sfdw::Bytes movie = TagMovie(video, priv);
        // The counter gives each movie started within one test its own file name.
        std::string name = hostFile("t" + std::to_string(nfile++) + ".sfd", std::string(movie.begin(), movie.end()));
        mwPlyStartFname(p, name.c_str());
        // The condition does the polling itself: it ticks, asks for the current frame and ends at
        // the first one with a buffer. That frame stays held, so the caller has to release it with
        // mwPlyRelCurFrm before going on to the next.
        return TickUntil(p, [&] {
            Tick(p, false);
            mwPlyGetCurFrm(p, frm);
            return frm->bufadr != nullptr;
        });
    }
    // The frame converted straight from the decoder's planes.
    static std::vector<uint32_t> Reference(MWPLY* p)
    {
        // Reads the frame the handle currently holds, so it has to be called before
        // mwPlyRelCurFrm.
        const SfdFrmInf* inf = static_cast<const SfdFrmInf*>(p->cur_frm);
        MPV_PLANESET s;
        SFD_MakeRfbInfo(inf, &s);
        CftSrcBuf src = {CFT_FMT_3PLANE,
                         {s.y, kW, kH, s.ypitch},
                         {s.cb, kW / 2, kH / 2, s.cpitch},
                         {s.cr, kW / 2, kH / 2, s.cpitch}};
        std::vector<uint32_t> out((size_t)kW * kH, 0);
        CftDstBuf dst = {1, reinterpret_cast<uint8_t*>(out.data()), kW, kH, kW * 4};
        CftTblPair pair = {nullptr, nullptr};
        CFT_Ycc420plnToRgba8888ByCombi(&src, &dst, &pair);
        return out;
    }
    static std::vector<uint32_t> Convert(MWPLY* p, const MwsfdFrmObj& f)
    {
        // The fill pattern makes pixels that the conversion did not write stand out in a
        // comparison.
        std::vector<uint32_t> out((size_t)kW * kH, 0xDEADBEEFu);
        // The pitch is in bytes, four per pixel, and has to be set before converting. It stays in
        // force afterwards, which the clipped conversion in the first test relies on.
        mwPlyFxSetOutBufPitchHeight(p, kW * 4, kH);
        mwPlyFxCnvFrmRgba8888(p, &f, out.data());
        return out;
    }
    int nfile = 0;
};

TEST_F(MwSfx, FramesConvertLikeTheColourConversionOfTheDecodersPlanes)
{
    MWPLY* p = Make(17);
    MwsfdFrmObj f;
    for (int n = 0; n < 3; n++) {
        // Only the first round starts the movie; later rounds poll for the next frame after the
        // previous one was released at the end of the loop.
        if (n == 0)
            ASSERT_TRUE(Play(p, "", &f));
        else
            ASSERT_TRUE(TickUntil(p, [&] {
                Tick(p, false);
                mwPlyGetCurFrm(p, &f);
                return f.bufadr != nullptr;
            }));
        std::vector<uint32_t> want = Reference(p);
        EXPECT_EQ(Convert(p, f), want) << "frame " << f.fno;
        std::vector<uint32_t> clip((size_t)kW * kH, 0);
        // Takes a 64x48 window whose corner is at column 32, row 16, and writes it to the start of
        // the output. Output pixel 0 must therefore equal reference pixel 16 * 160 + 32 = 2592.
        // Output rows stay 160 pixels apart because the pitch is still that of the full frame.
        mwPlyFxCnvFrmClipRgba8888(p, &f, clip.data(), 32, 16, 64, 48);
        for (int y = 0; y < 48; y++)
            for (int x = 0; x < 64; x++)
                ASSERT_EQ(clip[(size_t)y * kW + x], want[(size_t)(y + 16) * kW + x + 32]) << x << "," << y;
        mwPlyRelCurFrm(p);
    }
    EXPECT_EQ(SFX_GetCompoMode(p->sfx), 17);
    // gtest evaluates the streamed text only when the check fails, so front() is not called on an
    // empty list.
    EXPECT_TRUE(msgs.list.empty()) << msgs.list.front();
}

TEST_F(MwSfx, FrameInformationFollowsTheFrameAndItsPictureDetail)
{
    MWPLY* p = Make(17);
    MwsfdFrmObj f;
    ASSERT_TRUE(Play(p, "", &f));
    MwsfdSfxInf info;
    MWSFSFX_CnvFrmInfToSfx(p, &f, &info);
    MwsfdYccPlane pl;
    // Works out the expected plane addresses and pitches from the frame buffer alone,
    // independently of the information under test.
    mwPlyCalcYccPlane(f.bufadr, kW, kH, &pl);
    EXPECT_EQ(info.sfx.frmfmt, 3);
    EXPECT_EQ(info.sfx.width, kW);
    EXPECT_EQ(info.sfx.height, kH);
    EXPECT_EQ(info.sfx.pln[0].addr, reinterpret_cast<uint8_t*>(pl.y_ptr));
    EXPECT_EQ(info.sfx.pln[0].pitch, pl.y_width);
    EXPECT_EQ(info.sfx.pln[0].rows, kH);
    EXPECT_EQ(info.sfx.pln[2].addr, reinterpret_cast<uint8_t*>(pl.cr_ptr));
    EXPECT_EQ(info.sfx.pln[2].rows, kH / 2);
    EXPECT_EQ(info.sfx.frmno, f.fno_per_file);
    // The effect type comes from the movie and not from the handle, which was created with mode
    // 17.
    EXPECT_EQ(info.sfx.fxtype, 81);
    EXPECT_EQ(info.pstruct, 3);
    EXPECT_EQ(info.chroma, 1);
    // A copy with buffer format 1 must be described by a first plane that starts at the buffer
    // itself, with a pitch equal to the width.
    MwsfdFrmObj one = f;
    one.buffmt = 1;
    MWSFSFX_CnvFrmInfToSfx(p, &one, &info);
    EXPECT_EQ(info.sfx.frmfmt, 1);
    EXPECT_EQ(info.sfx.pln[0].addr, reinterpret_cast<uint8_t*>(f.bufadr));
    EXPECT_EQ(info.sfx.pln[0].pitch, kW);
    const int32_t saved = p->picdet[MWSFD_PD_PSTRUCT];
    // Puts values outside the accepted range into the picture detail. Each must be reported and
    // replaced: structure 7 becomes 3 and chroma position 5 becomes 1.
    p->picdet[MWSFD_PD_PSTRUCT] = 7;
    p->picdet[MWSFD_PD_CPOS16] = 5;
    MWSFSFX_CnvFrmInfToSfx(p, &f, &info);
    EXPECT_EQ(info.pstruct, 3);
    EXPECT_EQ(info.chromapos[0], 1);
    EXPECT_TRUE(msgs.Has("E301272 picture_structure is invalid."));
    EXPECT_TRUE(msgs.Has("E301274 chromapos is invalid."));
    p->picdet[MWSFD_PD_PSTRUCT] = saved;
}

TEST_F(MwSfx, BufferFormat5IsReportedAndConvertedAsPlanar)
{
    MWPLY* p = Make(17);
    MwsfdFrmObj f;
    ASSERT_TRUE(Play(p, "", &f));
    std::vector<uint32_t> want = Reference(p);
    // Only the format number of the copy changes, not the planes behind it, so falling back to
    // planar must reproduce the reference exactly.
    MwsfdFrmObj odd = f;
    odd.buffmt = 5;
    EXPECT_EQ(Convert(p, odd), want);
    EXPECT_TRUE(msgs.Has("E201184 MwsfdBufFmt value is invalid."));
}

TEST_F(MwSfx, OpaqueHandleRefusesAutomaticAndDepthModes)
{
    MWPLY* p = Make(17);
    // The handle was created with mode 17, so 0 and 257 are refused and both the handle and the
    // converter keep 17. Mode 49 needs nothing from creation and must reach both.
    mwPlyFxSetCompoMode(p, 0);
    EXPECT_TRUE(msgs.Has("E204012 mwPlyFxSetCompoMode: COMPO_AUTO needs setting in MWPLY Creation."));
    mwPlyFxSetCompoMode(p, 257);
    EXPECT_TRUE(msgs.Has("E204011 mwPlyFxSetCompoMode: COMPO_Z needs setting in MWPLY Creation."));
    EXPECT_EQ(mwPlyFxGetCompoMode(p), 17);
    EXPECT_EQ(SFX_GetCompoMode(p->sfx), 17);
    mwPlyFxSetCompoMode(p, 49);
    EXPECT_EQ(mwPlyFxGetCompoMode(p), 49);
    EXPECT_EQ(SFX_GetCompoMode(p->sfx), 49);
}

TEST_F(MwSfx, AutomaticModeConvertsWithTheFilesEffectType)
{
    MWPLY* p = Make(0);
    MwsfdFrmObj f;
    ASSERT_TRUE(Play(p, "", &f));
    // The two queries differ for the same movie, 65 here and 81 for the frame's file. The checks
    // below show where each is used: conversion takes 81, while setting the mode during playback
    // takes 65.
    EXPECT_EQ(mwPlyGetFxType(p), 65);
    EXPECT_EQ(MWSFD_GetFxType(p, f.concat_cnt), 81);
    // Converting is the step that resolves the automatic mode, so the checks on the converter come
    // after it. The handle's compo field becomes 81, yet the public query still answers 0, the
    // mode that was asked for.
    std::vector<uint32_t> out = Convert(p, f);
    EXPECT_EQ(SFX_GetCompoMode(p->sfx), 81);
    EXPECT_EQ(p->compo, 81);
    EXPECT_EQ(mwPlyFxGetCompoMode(p), 0);
    EXPECT_EQ(SFXSET_GetTblPtn(p->sfx), 4) << "the 3-value alpha table of layout 3110";
    EXPECT_NE(out, Reference(p)) << "alpha comes from the table, not 255";
    // The next call depends on the playback state, so the test first waits until the handle
    // reports that it is playing.
    ASSERT_TRUE(TickUntil(p, [&] { return mwPlyGetStat(p) == MWSFD_STAT_PLAYING; }));
    mwPlyFxSetCompoMode(p, 0);
    EXPECT_EQ(SFX_GetCompoMode(p->sfx), 65) << "set while playing: the reported effect type";
}

TEST_F(MwSfx, StreamWithoutOpeningTagGivesNoTagInformation)
{
    MWPLY* p = Make(0);
    MwsfdFrmObj f;
    // The block starts directly with SFXINFS, without the CRITAGS tag that has to enclose it.
    ASSERT_TRUE(Play(p, Tag("SFXINFS", kFxInfo), &f));
    // Non-null and negative start values prove that both outputs are written even when there is
    // nothing to return.
    const char* a = "x";
    int32_t len = -1;
    MWSFD_GetAinfAll(p, &a, &len);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(len, 0);
    SFX_GetTagInf(p->sfx, &a, &len);
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(len, 0);
    // The lookup is marked as done even though it found no tags.
    EXPECT_EQ(p->tag_taken, 1);
}

TEST_F(MwSfx, TagsWrittenIntoTheStreamReachTheConverter)
{
    MWPLY* p = Make(0);
    MwsfdFrmObj f;
    // CRITAGS carries the whole block as its content and the empty CRITAGE ends it. The queries
    // strip one layer at a time: the first returns the content of CRITAGS, the second the content
    // of SFXINFS, which still has the header of kFxInfo.
    ASSERT_TRUE(Play(p, Tag("CRITAGS", kTagBlock) + Tag("CRITAGE", ""), &f));
    const char* a = nullptr;
    int32_t len = 0;
    MWSFD_GetAinfAll(p, &a, &len);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a, (size_t)len), kTagBlock);
    EXPECT_GE(a, p->ainf_buf) << "without a caller's buffer the tags stay in the joint";
    EXPECT_LT(a, p->ainf_buf + p->ainf_bsize);
    MWSFD_GetAinfFx(p, &a, &len);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a, (size_t)len), kFxInfo);
    SFX_GetTagInf(p->sfx, &a, &len);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(std::string(a, (size_t)len), kFxInfo);
    MwsfdSfxInf info;
    MWSFSFX_CnvFrmInfToSfx(p, &f, &info);
    // Compares addresses, not text: the frame information must point at the same bytes the
    // converter was given.
    EXPECT_EQ(info.tag, a);
    EXPECT_EQ(info.taglen, len);
}

TEST_F(MwSfx, AttachedTagBufferReceivesACopyAndTheJointIsEmptied)
{
    MWPLY* p = Make(0);
    static char small[64];
    // A buffer that is too short draws a warning but is attached all the same. The second call
    // then replaces it with one of full size before the movie starts.
    mwPlyAttachAddInfBuf(p, small, (int32_t)sizeof(small));
    EXPECT_TRUE(msgs.Has("W2121001 mwPlyAttachAddInfBuf(): bufsize is short."));
    EXPECT_EQ(p->ainf_usrbuf, small);
    std::vector<char> buf(MWSFD_SIZE_AINF);
    mwPlyAttachAddInfBuf(p, buf.data(), (int32_t)buf.size());
    MwsfdFrmObj f;
    ASSERT_TRUE(Play(p, Tag("CRITAGS", kTagBlock) + Tag("CRITAGE", ""), &f));
    const char* a = nullptr;
    int32_t len = 0;
    MWSFD_GetAinfAll(p, &a, &len);
    EXPECT_EQ(a, buf.data());
    EXPECT_EQ(std::string(a, (size_t)len), kTagBlock);
    // Once the tags are copied to the caller, the joint must hold no data. Without a caller's
    // buffer they would have to stay there, as the test above checks.
    EXPECT_EQ(p->ainf_sj->vtbl->GetNumData(p->ainf_sj, SJ_LIN_DATA), 0);
}

// Private data beyond the 128 KB tag joint does not stall the stream: what
// does not fit is skipped with a warning, the tags ahead of it are kept and
// every frame plays, with and without a caller's tag buffer.
TEST_F(MwSfx, PrivateDataBeyondTheTagJointIsSkippedAndPlaybackGoesOn)
{
    // 200 * 1024 = 204800 bytes of content cannot fit into the joint. The filler follows the
    // closing tag, so the tags themselves are already complete when space runs out.
    const std::string filler = Tag("FILLERX", std::string(200 * 1024, 'f'));
    for (bool callersBuffer : {true, false}) {
        SCOPED_TRACE(callersBuffer ? "caller's buffer" : "tags left in the joint");
        // Both passes share one fixture, so messages and frames of the first pass must not count
        // in the second.
        msgs.Clear();
        frames.clear();
        MWPLY* p = Make(0);
        std::vector<char> buf(MWSFD_SIZE_AINF);
        if (callersBuffer)
            mwPlyAttachAddInfBuf(p, buf.data(), (int32_t)buf.size());
        MwsfdFrmObj f;
        ASSERT_TRUE(Play(p, Tag("CRITAGS", kTagBlock) + Tag("CRITAGE", "") + filler, &f));
        EXPECT_TRUE(msgs.Has("W2121002 MWSFTAG: additional information does not fit its buffer; skipped."));
        const char* a = nullptr;
        int32_t len = 0;
        MWSFD_GetAinfAll(p, &a, &len);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(std::string(a, (size_t)len), kTagBlock);
        mwPlyRelCurFrm(p);
        // Waiting for "at least PLAYEND" also stops on any state with a higher value instead of
        // ticking on, and the exact check that follows then shows which state it was.
        EXPECT_TRUE(TickUntil(p, [&] { return mwPlyGetStat(p) >= MWSFD_STAT_PLAYEND; }));
        EXPECT_EQ(mwPlyGetStat(p), MWSFD_STAT_PLAYEND);
        // With six frames, five must have been collected while ticking, plus the one held by Play.
        EXPECT_EQ(frames.size() + 1, (size_t)kFrames) << "the first frame was taken by the check above";
        mwPlyStop(p);
    }
}

TEST_F(MwSfx, DepthPassAndInvalidHandlesReport)
{
    MWPLY* p = Make(17);
    // A zeroed frame has no buffer, so the first four calls fail on the frame although their
    // handle is valid.
    MwsfdFrmObj none{};
    mwPlyFxCnvFrmZ16(p, &none, nullptr);
    mwPlyFxCnvFrmZ32(p, nullptr, nullptr);
    MWSFD_MakeTblZ16(p, &none);
    MWSFD_MakeTblZ32(p, &none);
    // A non-null pointer to zeroed memory, so the calls must recognise a bad handle by its content
    // and not just by a null test. The getters then answer 0.
    MWPLY* bad = reinterpret_cast<MWPLY*>(&none);
    int32_t v = 0;
    mwPlyFxCnvFrmZ16(bad, &none, nullptr);
    mwPlyFxCnvFrmZ32(bad, &none, nullptr);
    mwPlyFxSetCompoMode(bad, 17);
    EXPECT_EQ(mwPlyFxGetCompoMode(bad), 0);
    mwPlyFxSetOutBufPitchHeight(bad, 4, 4);
    mwPlyFxGetOutBufPitchHeight(bad, &v, &v);
    mwPlyFxSetOutZscale(bad, 2);
    EXPECT_EQ(mwPlyFxGetOutZscale(bad), 0);
    mwPlyFxSetOutZoffset(bad, 2);
    EXPECT_EQ(mwPlyFxGetOutZoffset(bad), 0);
    mwPlySetCnvBottomUp(bad, 1);
    EXPECT_EQ(mwPlyGetCnvBottomUp(bad), 0);
    MWSFD_MakeTblZ16(bad, &none);
    MWSFD_MakeTblZ32(bad, &none);
    // The messages are checked together at the end: the first four belong to the valid handle with
    // an unusable frame, the rest to the bad handle.
    for (const char* m : {"E2011912 mwPlyFxCnvFrmZ16: getfrm is failed.", "E2011914 mwPlyFxCnvFrmZ32: getfrm is failed.",
                          "E202284 MWSFD_MakeTblZ16: getfrm is failed.", "E202286 MWSFD_MakeTblZ32: getfrm is failed.",
                          "E2011911 mwPlyFxCnvFrmZ16: handle is invalid.", "E2011913 mwPlyFxCnvFrmZ32: handle is invalid.",
                          "E201214 mwPlyFxSetCompoMode: handle is invalid.", "E2011915 mwPlyFxGetCompoMode: handle is invalid.",
                          "E306091 MWSFSFX_SetOutBufSize: handle is invalid.",
                          "E307092 mwPlyFxGetOutBufPitchHeight: handle is invalid.",
                          "E2011918 mwPlyFxSetOutZscale: handle is invalid.", "E2011919 mwPlyFxGetOutZscale: handle is invalid.",
                          "E2011920 mwPlyFxSetOutZoffset: handle is invalid.",
                          "E2011921 mwPlyFxGetOutZoffset: handle is invalid.",
                          "E404010 mwPlySetCnvBottomUp: handle is invalid.", "E404011 mwPlyGetCnvBottomUp: handle is invalid.",
                          "E202283 MWSFD_MakeTblZ16: handle is invalid.", "E202285 MWSFD_MakeTblZ32: handle is invalid."})
        EXPECT_TRUE(msgs.Has(m)) << m;
}

TEST_F(MwSfx, SettingsReachTheConverter)
{
    MWPLY* p = Make(17);
    mwPlyFxSetOutBufSize(p, 640, 32);
    int32_t a = 0, b = 0, c = 0;
    mwPlyFxGetOutBufSize(p, &a, &b);
    EXPECT_EQ(a, 640);
    EXPECT_EQ(b, 32);
    mwPlyFxSetLumiPrm(p, 10, 200, 1);
    mwPlyFxGetLumiPrm(p, &a, &b, &c);
    EXPECT_EQ(a, 10);
    EXPECT_EQ(b, 200);
    EXPECT_EQ(c, 1);
    mwPlyFxSetAlp3Prm(p, 1, 2, 3);
    mwPlyFxGetAlp3Prm(p, &a, &b, &c);
    // Folds the three values into one number, so 1, 2 and 3 in the right order give 123 and any
    // swap shows.
    EXPECT_EQ(a * 100 + b * 10 + c, 123);
    mwPlySetCnvBottomUp(p, 1);
    EXPECT_EQ(mwPlyGetCnvBottomUp(p), 1);
    MWSFD_SetSplitField(p, 2);
    EXPECT_EQ(MWSFD_GetSplitField(p), 2);
    // The converter keeps the address of the table, as the next check shows, so the table is
    // static and outlives the test body.
    static CftCnvTbl tbl;
    MWSFD_SetSfxCnvTbl(p, 0, &tbl);
    EXPECT_EQ(MWSFD_GetSfxCnvTbl(p, 0), &tbl);
    // Installing a caller's table also switches the table pattern to the user setting.
    EXPECT_EQ(SFXSET_GetTblPtn(p->sfx), SFX_TBLPTN_USER);
}

}  // namespace
