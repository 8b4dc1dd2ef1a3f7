// Frame converter and depth support: handles, modes, tables, messages.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/sj.h"
#include "middleware/movie/sfx_cnv.h"
#include "middleware/movie/sfx_zmv.h"

namespace {

// Messages in order of arrival. SetUp empties the list, so a test sees only its own.
std::vector<std::string> g_msgs;
int g_colAdjBuilds = 0;

void onErr(void*, const char* m) { g_msgs.push_back(m); }
// Counts the call and then builds the real table, so conversions in the tests still get valid
// contents.
void countColAdj(CftCnvTbl* t, const void* f, int32_t p) { g_colAdjBuilds++; CFT_MakeColAdjTblYuvRgba(t, f, p); }

// Each test gets a fresh handle with all converter and table callbacks set, because the
// conversions under test run through them.
class MovieSfx : public ::testing::Test {
protected:
    // One area for the fixture's handle, seven for the handles that can exist beside it and one
    // for the attempt that must fail.
    std::vector<uint8_t> work[9];
    SFX_HN hn = nullptr;
    void SetUp() override {
        SFX_Init();
        // The error function is set before SFX_Create so that a failure there is already recorded.
        SFX_SetErrFn(onErr, nullptr);
        g_msgs.clear();
        for (auto& w : work) w.assign(8300, 0);
        // 8223 bytes is the smallest size accepted; CreationLimits shows 8222 being refused.
        hn = SFX_Create(work[0].data(), 8223);
        ASSERT_NE(hn, nullptr);
        SFX_SetCnvFrmCbFunc(hn, CFT_Ycc420plnToRgba8888ByCombi);
        SFX_SetCopyAlphaCbFunc(hn, CFT_Ycc420plnToA256ofRGBA8888);
        SFX_SetMakeColAdjTableCbFunc(hn, countColAdj);
        SFX_SetMakeLumiTableCbFunc(hn, CFT_MakeAlpLumiTblYuvRgba);
        SFX_SetMakeAlp3TableCbFunc(hn, CFT_MakeAlp3211TblYuvRgba);
        SFX_SetMakeAlp3110TableCbFunc(hn, CFT_MakeAlp3110TblYuvRgba);
    }
    void TearDown() override { SFX_Destroy(hn); SFX_Finish(); }
};

// A three-plane picture with chroma at half size both ways and a neutral 128. inf points into the
// vectors of this same object, so a copied Frame would still refer to the planes of the original.
struct Frame {
    std::vector<uint8_t> y, cb, cr;
    SfxFrmInf inf{};
    // cr is copied from cb, which works because cb is declared, and so built, first.
    Frame(int w, int h, uint8_t yv = 16) : y((size_t)w * h, yv), cb((size_t)w / 2 * h / 2, 128), cr(cb) {
        inf.frmfmt = 3;
        inf.pln[0] = {y.data(), w, h, 0};
        inf.pln[1] = {cb.data(), w / 2, h / 2, 0};
        inf.pln[2] = {cr.data(), w / 2, h / 2, 0};
        inf.width = w;
        inf.height = h;
        inf.fxtype = 17;
    }
};

TEST_F(MovieSfx, CreationLimits) {
    EXPECT_EQ(SFX_Create(work[1].data(), 8222), nullptr);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0], "E201194: sfx_InitHn: work size is short.");
    std::vector<SFX_HN> more;
    // Seven handles and the one from SetUp make eight. The ninth request returns null without a
    // message, unlike the short work area above.
    for (int i = 1; i < 8; i++) {
        more.push_back(SFX_Create(work[i].data(), 8223));
        EXPECT_NE(more.back(), nullptr);
    }
    g_msgs.clear();
    EXPECT_EQ(SFX_Create(work[8].data(), 8223), nullptr);
    EXPECT_TRUE(g_msgs.empty());
    for (auto h : more) SFX_Destroy(h);
}

TEST_F(MovieSfx, OpaqueAndColourAdjustedTableReuse) {
    Frame f(16, 2, 235);
    std::vector<uint8_t> out(16 * 2 * 4);
    CftDstBuf d;
    // 16 pixels of 4 bytes make a row of 64 bytes. The size has to be set before
    // SFX_Make1PlaneCftDstBuf, which reports an error without it.
    SFX_SetOutBufSize(hn, 64, 2);
    SFX_Make1PlaneCftDstBuf(hn, &f.inf, out.data(), &d, 0, 0, 16, 2);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(SFX_GetCompoMode(hn), 17);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 0);
    EXPECT_EQ(out[0], 255);
    f.inf.coladj = 1;
    g_colAdjBuilds = 0;
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    // Two conversions with unchanged settings build the colour table once; the second reuses it.
    EXPECT_EQ(g_colAdjBuilds, 1);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 21);
}

TEST_F(MovieSfx, TablePatternsByMode) {
    Frame f(16, 2, 20);
    std::vector<uint8_t> out(16 * 2 * 4);
    CftDstBuf d;
    SFX_SetOutBufSize(hn, 64, 2);
    SFX_SetCompoMode(hn, 49);
    SFX_Make1PlaneCftDstBuf(hn, &f.inf, out.data(), &d, 0, 0, 16, 2);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(out[3], 0);
    EXPECT_EQ(SFX_IsNeedUpdateLumiTbl(hn), 0);
    // New parameters mark the luminance table as outdated, and the next conversion rebuilds it:
    // the same luminance of 20 goes from alpha 0 to 255.
    SFX_SetALumiPrm(hn, 5, 10, 0);
    EXPECT_EQ(SFX_IsNeedUpdateLumiTbl(hn), 1);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(out[3], 255);
    SFX_SetCompoMode(hn, 65);
    // In mode 65 the frame's own fxtype selects the table: 81 leads to pattern 4 and 17 to pattern
    // 5.
    f.inf.fxtype = 81;
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 4);
    f.inf.fxtype = 17;
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 5);
    // New alpha parameters drop the current pattern back to 0.
    SFX_SetAlp3Prm(hn, 0, 127, 255);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 0);
    CftCnvTbl mine;
    CFT_MakeAlpLumiTblYuvRgba(0, 0, 1, &mine);
    // A table supplied by the caller is kept as pattern 100. The later parameters 100 and 200 do
    // not replace it, and luminance 20 still gives alpha 255.
    SFX_SetCnvTable(hn, 0, &mine);
    SFX_SetALumiPrm(hn, 100, 200, 0);
    SFX_SetCompoMode(hn, 49);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(SFXSET_GetTblPtn(hn), 100);
    EXPECT_EQ(out[3], 255);
}

TEST_F(MovieSfx, AlphaFullTakesAlphaFromLowerHalf) {
    Frame f(256, 512, 235);
    // Even rows of the lower half get luminance 16 and odd rows 116, so the first two output rows
    // must differ in alpha.
    for (int r = 256; r < 512; r++) std::fill(f.y.begin() + r * 256, f.y.begin() + r * 256 + 256, 16 + (r % 2) * 100);
    // One row more than the picture needs, filled with 0xCD to reveal writes below row 256.
    std::vector<uint8_t> out(256 * 257 * 4, 0xCD);
    CftDstBuf d;
    SFX_SetCompoMode(hn, 33);
    SFX_SetOutBufSize(hn, 1024, 256);
    SFX_Make1PlaneCftDstBuf(hn, &f.inf, out.data(), &d, 0, 0, 256, 512);
    // 512 source rows give 256 output rows, since the lower half supplies only alpha.
    EXPECT_EQ(d.height, 256);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(out[0], 255);
    EXPECT_EQ(out[3], 0);                  // luminance 16 through the CCIR map
    EXPECT_EQ(out[1024 + 3], 116);         // luminance 116 -> 116 x 1.164 ...
    EXPECT_EQ(out[256 * 1024], 0xCD);      // nothing below 256 rows
    uint8_t ccir[256];
    SFXCNV_MakeCcirFromY(ccir);
    // (141 - 16) * 255 / 219 is about 145.5 and must come out as 146, so the map rounds instead of
    // cutting off.
    EXPECT_EQ(ccir[141], 146);
}

TEST_F(MovieSfx, ErrorsOfModeFormatAndPitch) {
    Frame f(320, 4);
    std::vector<uint8_t> out(320 * 4 * 4, 0xCD);
    CftDstBuf d;
    // No output size was set, so this reports an error, yet the buffer is still filled in, with a
    // pitch of 320.
    SFX_Make1PlaneCftDstBuf(hn, &f.inf, out.data(), &d, 0, 0, 320, 4);
    ASSERT_EQ(g_msgs.size(), 1u);
    EXPECT_EQ(g_msgs[0].substr(0, 10), "E05070809:");
    EXPECT_EQ(d.pitch, 320);
    SFX_SetCompoMode(hn, 113);
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(g_msgs.back(), "E4111902: sfxcnv_ChkCompoByCbFunc : compo is not support.");
    EXPECT_EQ(out[0], 0xCD);
    // The mode must be valid again, or its error would hide the one for the frame format. In both
    // cases the output keeps its 0xCD.
    SFX_SetCompoMode(hn, 17);
    f.inf.frmfmt = 4;
    SFX_CnvFrmByCbFunc(hn, &f.inf, &d);
    EXPECT_EQ(g_msgs.back(), "E4111901: sfxcnv_MakeCftSrcBuf : frame format is invalid.");
    EXPECT_EQ(out[0], 0xCD);
}

TEST_F(MovieSfx, ClippingMovesPlanesByEvenValues) {
    Frame f(64, 32);
    // 5 and 7 are rounded down to 4 and 6 so that the chroma planes can move by exactly half, 2
    // and 3. The rows left are 32 - 6 = 26 and 16 - 3 = 13.
    SFX_SetClipping(hn, &f.inf, 5, 7, 16, 8);
    EXPECT_EQ(f.inf.pln[0].addr, f.y.data() + 6 * 64 + 4);
    EXPECT_EQ(f.inf.pln[1].addr, f.cb.data() + 3 * 32 + 2);
    EXPECT_EQ(f.inf.pln[0].rows, 26);
    EXPECT_EQ(f.inf.pln[2].rows, 13);
    EXPECT_EQ(f.inf.width, 16);
}

// A tag is a 16-byte head followed by its content. The chunk covers both, and nesting works by
// passing finished tags as the content of another.
std::string tag(const char* name, const std::string& content) {
    std::string t(16 + content.size(), '\0');
    SJ_CHUNK ck = {t.data(), (int32_t)t.size()};
    SJ_MakeTag(&ck, name);
    memcpy(t.data() + 16, content.data(), content.size());
    return t;
}

TEST_F(MovieSfx, DepthTagsRangeAndClip) {
    // A near value beyond the far one is reported but still stored, as the read below shows.
    SFX_SetZclip(hn, 10, 5);
    EXPECT_EQ(g_msgs.back(), "E201314: SFXZ_SetZclip : zclip is invalid.");
    float n, fr;
    SFX_GetZclip(hn, &n, &fr);
    EXPECT_EQ(n, 10.0f);
    EXPECT_EQ(fr, 5.0f);

    Frame f(16, 4);
    uint32_t zn, zf;
    // Without tag data the range is the full one, 0 to 0x7FFFFFFF. A depth tag that lacks its
    // ZMFDATA, as further below, moves the near value to 0x7FFFFFFF instead.
    SFX_SetTagInf(hn, nullptr, 0);
    SFX_GetZfrmRange(hn, &f.inf, &zn, &zf);
    EXPECT_EQ(zn, 0u);
    EXPECT_EQ(zf, 0x7FFFFFFFu);

    std::string noData = tag("SFXZ", tag("ZMVFRM", tag("ZMFSIZE", "A"))) + tag("SFXINFE", "");
    SFX_SetTagInf(hn, noData.data(), (int32_t)noData.size());
    SFX_GetZfrmRange(hn, &f.inf, &zn, &zf);
    EXPECT_EQ(zn, 0x7FFFFFFFu);

    // Sizes and depths are hexadecimal. "A" makes each entry 10 characters, so frame 1 starts at
    // character 10, at "0 100 200 ", and yields 0x100 and 0x200.
    std::string full = tag("SFXZ", tag("ZMVFRM", tag("ZMFSIZE", "A") + tag("ZMFDATA", "0 1 2     0 100 200 "))) + tag("SFXINFE", "");
    SFX_SetTagInf(hn, full.data(), (int32_t)full.size());
    f.inf.frmno = 1;
    SFX_GetZfrmRange(hn, &f.inf, &zn, &zf);
    EXPECT_EQ(zn, 0x100u);
    EXPECT_EQ(zf, 0x200u);
    f.inf.frmno = 1000; // past the data: nothing read outside it
    SFX_GetZfrmRange(hn, &f.inf, &zn, &zf);
    EXPECT_EQ(zn, 0u);
}

TEST_F(MovieSfx, DepthTablesAndPass) {
    Frame f(16, 4);
    f.inf.frmno = 0;
    // The missing clip range is reported before the destination is needed, so null is enough here.
    SFX_CnvFrmZ16(hn, &f.inf, nullptr);
    EXPECT_EQ(g_msgs.back(), "E201315: sfxcnv_CnvFrmZcmn : zclip is not set.");
    std::string same = tag("SFXZ", tag("ZMVFRM", tag("ZMFSIZE", "A") + tag("ZMFDATA", "0 40000000 40000000"))) + tag("SFXINFE", "");
    SFX_SetTagInf(hn, same.data(), (int32_t)same.size());
    SFX_SetZclip(hn, 1, 100);
    // This setting and the next take no handle and outlast the test, so both are set again at the
    // end. The checks between are EXPECT, which lets that happen even when one fails.
    SFX_SetCcirFx(0);
    SFXZ_SetZbufType(1);
    SFX_MakeTblZ16(hn, &f.inf);
    const uint16_t* t = (const uint16_t*)SFX_GetCnvTable(hn, 0);
    // Near and far are equal, so each luminance in this span has the same depth: 0x40000000 is
    // half of the 31-bit range and 0x8000 half of the 16-bit one.
    for (int i = 9; i <= 223; i++) EXPECT_EQ(t[i], 0x8000) << i;
    EXPECT_EQ(t[0], 0);
    SFX_SetCcirFx(1);
    SFXZ_SetZbufType(0);
}

} // namespace
