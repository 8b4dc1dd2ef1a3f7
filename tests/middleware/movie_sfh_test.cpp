// SFD header analysis: headers written by the test writer read back field for
// field in both versions, version gates, codec tables, recognition and
// corrupt or short input behind a guard page.
#include <gtest/gtest.h>

#include <random>

#include "middleware/movie/sfh.h"
#include "middleware/movie/sfh_local.h"
#include "tests/middleware/movie_sfd_writer.h"
#include "tests/middleware/movie_sfh_calls.h"
#include "tests/middleware/mpeg_mpv_helpers.h"

using sfdw::Bytes;

namespace {

// A recognised analysis record over a guarded copy of the bytes.
struct Analysed {
    // The record is created and then recognised over buf, and ok needs both steps. If SFH_Create
    // refuses, the second call is skipped and valid keeps its -1, so a valid of 0 means that
    // recognition ran and said no. The body runs after the members are set up, which puts the
    // guarded copy in place before obj refers to it.
    explicit Analysed(const Bytes& b) : buf(b)
    {
        ok = SFH_Create(buf.data(), buf.size(), &obj) != nullptr && SFH_IsSfdHeader(&obj, &valid) == 1;
    }
    // The analysis calls get only the record, so this copy has to live as long as obj is queried.
    mpvtest::GuardedBuffer buf;
    SfhObj obj;
    int32_t valid = -1;
    bool ok = false;
};

// Raw values whose reported form often differs: codec 3 reads back as 4 and rate code 4 as 29970.
// The bit rate stays within the 16 bits that version 1 has for it.
sfdw::Stream Video1()
{
    sfdw::Stream v;
    v.id = 0xE0;
    v.codec = 3;
    v.bitrate = 0x1234;
    v.width = 640;
    v.height = 480;
    v.rate_code = 4;
    v.fname = "V.M1V";
    v.timstmp = "V-STAMP";
    // Byte 3 carries two flags: 0x11 reads back as 1 for both SFH_AnlyFtrFixFlg and
    // SFH_AnlyFtrShcFixFlg, while the 0x10 of Video2 gives 0 and 1.
    const uint8_t ftr[8] = {1, 2, 3, 0x11, 5, 15, 3, 7};
    memcpy(v.ftr, ftr, 8);
    return v;
}

// Raw codec 1 is used because it is the one version 1 audio codec in these tests for which the
// layer byte is reported.
sfdw::Stream Audio1()
{
    sfdw::Stream a;
    a.id = 0xC0;
    a.codec = 1;
    a.layer = 2;
    a.nch = 2;
    a.smphz = 44100;
    a.fname = "A.ADX";
    return a;
}

// The version numbers land in bytes 56-57 and the text in the tool field, so a test can let the
// two disagree. The element counts are fixed at 3, 1, 1, 1 and do not follow the streams passed to
// the writer.
sfdw::Header Header1(int major, int minor, const std::string& tool)
{
    sfdw::Header h;
    h.version = 1;
    h.ver_major = major;
    h.ver_minor = minor;
    h.toolinf = tool;
    h.hdr_size = 0x800;
    h.pack_type = 3;
    h.pketlen = 2;
    h.pack_size = 0x800;
    h.nelem[0] = 3, h.nelem[1] = 1, h.nelem[2] = 1, h.nelem[3] = 1;
    h.byte_rate = 0x00012345;
    // Four different bytes in each length make a wrong byte order or a shifted offset show up in
    // the value read back.
    h.maxlen_aud = 0x01020304;
    h.maxlen_vid = 0x05060708;
    h.max_frm = 900;
    h.max_picsiz = 40000;
    h.avr_picsiz = 20000;
    return h;
}

TEST(SfhLayout, RecordsHaveTheirDocumentedSizes)
{
    // A change in the record's size stops the build here, before a test can run.
    static_assert(sizeof(SfhObj) == 24, "analysis record");
    EXPECT_EQ(24u, sizeof(SfhObj));
}

TEST(SfhCreate, RefusesShortBuffersAndNullRecords)
{
    Bytes b(2048, 0);
    SfhObj obj;
    // The fill makes the checks for stat 0 and a null hdr meaningful: they hold only if the
    // refused SFH_Create clears the record itself.
    memset(&obj, 0x5A, sizeof(obj));
    // One byte less than the 2048 of a header pack is already refused.
    EXPECT_EQ(nullptr, SFH_Create(b.data(), 2047, &obj));
    EXPECT_EQ(0, obj.stat);
    EXPECT_EQ(nullptr, obj.hdr);
    EXPECT_EQ(nullptr, SFH_Create(b.data(), 2048, nullptr));
    EXPECT_EQ(&obj, SFH_Create(b.data(), 2048, &obj));
    EXPECT_EQ(1, obj.stat);
    EXPECT_EQ(2048, obj.size);
    int32_t valid = 7;
    // A buffer of zeros has no mark, so recognition fails. The record's stat goes from 1 after
    // creation to -1 here and back to 0 in SFH_Destroy.
    EXPECT_EQ(0, SFH_IsSfdHeader(&obj, &valid));
    EXPECT_EQ(0, valid);
    EXPECT_EQ(-1, obj.stat);
    SFH_Destroy(&obj);
    EXPECT_EQ(0, obj.stat);
}

TEST(SfhVersion1, EveryFieldReadsBackLittleEndian)
{
    // The version bytes say 1.10 and the text says 2.25. The tool version becomes the larger one,
    // 2 * 100 + 25 = 225, while the header version reads 100 whatever bytes 56-57 hold.
    auto h = Header1(1, 10, "SFD Ver.2.25 tool");
    sfdw::Stream prv;
    prv.id = 0xBF;
    Analysed a(sfdw::writeHeader(h, {Video1(), Audio1(), prv}));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(1, a.valid);
    EXPECT_EQ(225, SFH_GetToolVer(&a.obj));
    EXPECT_EQ(100, SFH_GetHdrVer(&a.obj));
    EXPECT_EQ(0, SFH_GetModuleVer(&a.obj));

    int32_t x = -9, y = -9;
    EXPECT_EQ(1, SFH_AnlyHdrToolVer(&a.obj, &x, &y));
    EXPECT_EQ(2, x);
    EXPECT_EQ(25, y);
    EXPECT_EQ(1, SFH_AnlyHdrSfhVer(&a.obj, &x, &y));
    EXPECT_EQ(1, x);
    EXPECT_EQ(0, y);
    // A refused call still writes its outputs: x held 1 from the call before and must now be 0.
    EXPECT_EQ(0, SFH_AnlyHdrModuleVer(&a.obj, &x, &y));
    EXPECT_EQ(0, x);

    struct Case {
        int32_t (*fn)(SfhObj*, int32_t*);
        int32_t want;
    } cases[] = {
        {SFH_AnlyHdrSiz, 0x800},       {SFH_AnlyPackType, 3},           {SFH_AnlyPketSizLen, 2},
        {SFH_AnlyPackSiz, 0x800},      {SFH_AnlyNumElemTot, 3},         {SFH_AnlyNumElemAud, 1},
        {SFH_AnlyNumElemVid, 1},       {SFH_AnlyNumElemPrv, 1},         {SFH_AnlyByteRate, 0x12345},
        {SFH_AnlyMaxPlyLenAud, 0x01020304}, {SFH_AnlyMaxPlyLenVid, 0x05060708}, {SFH_AnlyMaxFrmNum, 900},
        {SFH_AnlyMaxPicSiz, 40000},    {SFH_AnlyAvrPicSiz, 20000},
    };
    // v starts at -9 for each call, so one that returns 1 without storing a value fails the
    // comparison.
    for (const Case& c : cases) {
        int32_t v = -9;
        EXPECT_EQ(1, c.fn(&a.obj, &v));
        EXPECT_EQ(c.want, v);
    }
    // The time difference exists in version 2 headers only.
    EXPECT_EQ(0, SFH_AnlyDiffTime(&a.obj, &x));

    char text[64];
    EXPECT_EQ(1, SFH_AnlyHdrToolInf(&a.obj, text));
    // 18 bytes are the 17 characters of the text and its terminating zero.
    EXPECT_EQ(0, memcmp(text, "SFD Ver.2.25 tool", 18));
    EXPECT_EQ(1, SFH_AnalyHdrComment(&a.obj, text));
    EXPECT_STREQ("test movie", text);
    char name[16];
    // With a non-zero fill, the string comparison below passes only if the call writes the
    // terminator itself.
    memset(name, 0x7F, sizeof(name));
    EXPECT_EQ(1, SFH_AnlySfdFname(&a.obj, name));
    EXPECT_STREQ("MOVIE.SFD", name);
    // The stamp has 8 characters and the name before it had 9, so the call must also put a zero
    // over the old last letter.
    EXPECT_EQ(1, SFH_AnlySfdTimStmp(&a.obj, name));
    EXPECT_STREQ("20080409", name);

    // Video element.
    EXPECT_EQ(1, SFH_IsExistStmId(&a.obj, 0x1E0, &x));  // only the low 8 bits count
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, SFH_IsEffFtrInf(&a.obj, 0xE0, &x));
    EXPECT_EQ(1, x);
    EXPECT_EQ(1, SFH_AnlyElemCodecVid(&a.obj, 0xE0, &x));
    EXPECT_EQ(4, x);
    EXPECT_EQ(1, SFH_AnlyElemBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0x1234, x);
    // Version 1 stores a single bit rate, which answers for the average as well.
    EXPECT_EQ(1, SFH_AnlyElemAvrBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0x1234, x);
    EXPECT_EQ(1, SFH_AnlyElemPicSz(&a.obj, 0xE0, &x, &y));
    EXPECT_EQ(640, x);
    EXPECT_EQ(480, y);
    EXPECT_EQ(1, SFH_AnlyElemPicRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(29970, x);
    // The wanted values are bytes 1 to 7 of the feature array in Video1, with byte 3 giving both
    // flags.
    struct Ftr {
        int32_t (*fn)(SfhObj*, int32_t, int32_t*);
        int32_t want;
    } ftr[] = {{SFH_AnlyFtrColType, 2}, {SFH_AnlyFtrPicType, 3}, {SFH_AnlyFtrFixFlg, 1}, {SFH_AnlyFtrShcFixFlg, 1},
               {SFH_AnlyFtrExpand, 5},  {SFH_AnlyFtrGopN, 15},   {SFH_AnlyFtrGopM, 3},   {SFH_AnlyFtrFxType, 7}};
    for (const Ftr& f : ftr) {
        EXPECT_EQ(1, f.fn(&a.obj, 0xE0, &x));
        EXPECT_EQ(f.want, x);
    }
    EXPECT_EQ(1, SFH_AnlyElemFname(&a.obj, 0xE0, name));
    EXPECT_STREQ("V.M1V", name);
    EXPECT_EQ(1, SFH_AnlyElemTimStmp(&a.obj, 0xE0, name));
    EXPECT_STREQ("V-STAMP", name);
    // Not in version 1.
    EXPECT_EQ(0, SFH_AnlyElemMaxBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0, SFH_AnlyElemPicNum(&a.obj, 0xE0, &x));
    EXPECT_EQ(0, SFH_AnlyElemSmpleNum(&a.obj, 0xC0, &x, &y));
    EXPECT_EQ(0, SFH_AnlyElemBitRateAud(&a.obj, 0xC0, &x));

    // Audio element: raw codec 1 reports code 2 with its layer byte.
    EXPECT_EQ(1, SFH_AnlyElemCodecAud(&a.obj, 0xC0, &x));
    EXPECT_EQ(2, x);
    EXPECT_EQ(1, SFH_AnlyElemLayer(&a.obj, 0xC0, &x));
    EXPECT_EQ(2, x);
    EXPECT_EQ(1, SFH_AnlyElemChNum(&a.obj, 0xC0, &x));
    EXPECT_EQ(2, x);
    EXPECT_EQ(1, SFH_AnlyElemSmpHz(&a.obj, 0xC0, &x));
    EXPECT_EQ(44100, x);

    EXPECT_EQ(1, SFH_IsExistStmId(&a.obj, 0xBF, &x));
    EXPECT_EQ(1, x);
    // The return value tells whether the question could be answered and x holds the answer, so an
    // absent stream gives 1 with x 0. Asking for a field of an absent stream, as with 0xC1 below,
    // returns 0 instead.
    EXPECT_EQ(1, SFH_IsExistStmId(&a.obj, 0xBD, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, SFH_AnlyElemCodecAud(&a.obj, 0xC1, &x));
}

TEST(SfhVersion1, ToolVersionNeedsTheVerTextAndTakesTheLargerOfTextAndBytes)
{
    // The text has a number but no "Ver.", so the header is not recognised, although bytes 56-57
    // hold 1.10.
    Analysed none(sfdw::writeHeader(Header1(1, 10, "SFD tool 1.10"), {Video1()}));
    EXPECT_FALSE(none.ok);
    EXPECT_EQ(0, none.valid);
    int32_t x = -1;
    // Field calls on a record that failed recognition return 0 and clear the output.
    EXPECT_EQ(0, SFH_AnlyPackSiz(&none.obj, &x));
    EXPECT_EQ(0, x);

    // The bytes give 110 and the text 105, so the bytes win.
    Analysed bytes(sfdw::writeHeader(Header1(1, 10, "Ver.1.05"), {Video1()}));
    ASSERT_TRUE(bytes.ok);
    EXPECT_EQ(110, SFH_GetToolVer(&bytes.obj));
    // The part after the dot is taken as a whole number: "12.3" becomes 12 * 100 + 3 = 1203, not
    // 1230.
    Analysed text(sfdw::writeHeader(Header1(1, 0, "xx Ver.12.3 build"), {Video1()}));
    ASSERT_TRUE(text.ok);
    EXPECT_EQ(1203, SFH_GetToolVer(&text.obj));
}

TEST(SfhVersion1, ToolTextIsSearchedOnlyWithinItsField)
{
    // A field of 32 non-zero bytes, followed by "Ver.1.10" just past its end.
    Bytes b = sfdw::writeHeader(Header1(1, 10, std::string(32, 'x')), {Video1()});
    // The tool field covers bytes 96-127, so 128 is the first byte after it. A search that ran on
    // would find a valid version here.
    memcpy(&b[128], "Ver.1.10", 8);
    Analysed outside(b);
    EXPECT_FALSE(outside.ok);
    // "Ver." cut by the end of the field.
    b = sfdw::writeHeader(Header1(1, 10, std::string(30, 'x') + "Ve"), {Video1()});
    // "Ve" sits in bytes 126-127 and the rest follows outside the field, so the text is whole only
    // to a search that ignores the field's end.
    memcpy(&b[128], "r.1.10", 6);
    Analysed cut(b);
    EXPECT_FALSE(cut.ok);
    // Digits that run to the end of the field.
    Analysed end(sfdw::writeHeader(Header1(0, 0, std::string(24, 'x') + "Ver.1.07"), {Video1()}));
    ASSERT_TRUE(end.ok);
    // 24 filler characters and the 8 of "Ver.1.07" fill the field exactly. The version bytes are
    // 0.0, so 107 can come only from the text.
    EXPECT_EQ(107, SFH_GetToolVer(&end.obj));
}

TEST(SfhVersion1, FieldsAreGatedByToolVersion)
{
    // The last five columns are the expected return values. Among these versions, element fields
    // answer at 1.07, not at 1.08, and again from 1.10. Byte rate and feature validity start at
    // 1.10, the fx type at 2.10 and the picture sizes at 2.25.
    struct Case {
        int minor;         // tool version 1.minor or 2.minor
        int major;
        int byterate, effftr, elem, fxtype, picsiz;
    } cases[] = {
        {5, 1, 0, 0, 0, 0, 0},
        {7, 1, 0, 0, 1, 0, 0},
        {8, 1, 0, 0, 0, 0, 0},
        {10, 1, 1, 1, 1, 0, 0},
        {9, 2, 1, 1, 1, 0, 0},
        {10, 2, 1, 1, 1, 1, 0},
        {24, 2, 1, 1, 1, 1, 0},
        {25, 2, 1, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.major * 100 + c.minor);
        // The text counts as 100, below every row, so the version bytes decide. The first row, for
        // example, is tested as 105.
        Analysed a(sfdw::writeHeader(Header1(c.major, c.minor, "Ver.1.00"), {Video1(), Audio1()}));
        ASSERT_TRUE(a.ok);
        int32_t x = -1;
        EXPECT_EQ(c.byterate, SFH_AnlyByteRate(&a.obj, &x));
        // The value follows the return code: 0x12345 where the field is open, 0 where the gate
        // refuses it.
        EXPECT_EQ(c.byterate ? 0x12345 : 0, x);
        EXPECT_EQ(c.effftr, SFH_IsEffFtrInf(&a.obj, 0xE0, &x));
        EXPECT_EQ(c.elem, SFH_AnlyElemPicRate(&a.obj, 0xE0, &x));
        EXPECT_EQ(c.elem, SFH_AnlyElemSmpHz(&a.obj, 0xC0, &x));
        EXPECT_EQ(c.elem, SFH_AnlyFtrColType(&a.obj, 0xE0, &x));
        EXPECT_EQ(c.elem && c.fxtype ? 1 : 0, SFH_AnlyFtrFxType(&a.obj, 0xE0, &x));
        EXPECT_EQ(c.picsiz, SFH_AnlyMaxPicSiz(&a.obj, &x));
        EXPECT_EQ(c.picsiz, SFH_AnlyAvrPicSiz(&a.obj, &x));
        // Looking up a stream id has no version gate, so even 1.05 finds the video stream.
        EXPECT_EQ(1, SFH_IsExistStmId(&a.obj, 0xE0, &x));
        EXPECT_EQ(1, x);
    }
}

TEST(SfhVersion1, PictureBytesRatesBitRateAndGopValues)
{
    auto v = Video1();
    // Zero sizes keep the writer's own packing out of the result; the three size bytes are set by
    // hand below.
    v.width = 0, v.height = 0;
    // All bits set in the 16-bit rate reads back as 0, with the call still returning 1.
    v.bitrate = 0xFFFF;
    // 63 is reported as it is and 0x40, which is 64, as -1, so this pair marks the upper limit of
    // the GOP values.
    v.ftr[5] = 0x40;
    v.ftr[6] = 63;
    Bytes b = sfdw::writeHeader(Header1(1, 10, "Ver.1.10"), {v});
    // Offset 384 is the first element record. Its bytes 28-30 hold two 12-bit numbers: 0x2801E0
    // splits into 0x280 = 640 and 0x1E0 = 480.
    b[384 + 28] = 0x28, b[384 + 29] = 0x01, b[384 + 30] = 0xE0;
    Analysed a(b);
    ASSERT_TRUE(a.ok);
    int32_t w, h, x;
    EXPECT_EQ(1, SFH_AnlyElemPicSz(&a.obj, 0xE0, &w, &h));
    EXPECT_EQ(640, w);
    EXPECT_EQ(480, h);
    EXPECT_EQ(1, SFH_AnlyElemBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(1, SFH_AnlyFtrGopN(&a.obj, 0xE0, &x));
    EXPECT_EQ(-1, x);
    EXPECT_EQ(1, SFH_AnlyFtrGopM(&a.obj, 0xE0, &x));
    EXPECT_EQ(63, x);
    // The index is the rate code. Codes 0, 9 and 10 have no rate and give 0, but the call still
    // returns 1.
    const int32_t rates[] = {0, 23976, 24000, 25000, 29970, 30000, 50000, 59940, 60000, 0, 0};
    for (int code = 0; code < 11; code++) {
        // Each code gets a fresh copy with only byte 31 of the record changed.
        Bytes c = b;
        c[384 + 31] = (uint8_t)code;
        Analysed r(c);
        ASSERT_TRUE(r.ok);
        EXPECT_EQ(1, SFH_AnlyElemPicRate(&r.obj, 0xE0, &x));
        EXPECT_EQ(rates[code], x) << code;
    }
}

TEST(SfhVersion1, CodecTables)
{
    // Both tables are indexed by the raw codec byte. Audio has no code for raw 5 and 6, video none
    // for raw 6, and video raw 1 and 2 share code 3.
    const int32_t audio[] = {1, 2, 6, 7, 8, 0, 0};
    const int32_t video[] = {1, 3, 3, 4, 5, 6, 0};
    for (int raw = 0; raw < 7; raw++) {
        auto aud = Audio1();
        aud.codec = (uint8_t)raw;
        auto vid = Video1();
        vid.codec = (uint8_t)raw;
        Analysed a(sfdw::writeHeader(Header1(1, 10, "Ver.1.10"), {aud, vid}));
        ASSERT_TRUE(a.ok);
        int32_t x;
        SFH_AnlyElemCodecAud(&a.obj, 0xC0, &x);
        EXPECT_EQ(audio[raw], x) << raw;
        SFH_AnlyElemCodecVid(&a.obj, 0xE0, &x);
        EXPECT_EQ(video[raw], x) << raw;
        // The layer is answered for raw codec 1 alone, though the same layer byte is written in
        // every round.
        EXPECT_EQ(raw == 1 ? 1 : 0, SFH_AnlyElemLayer(&a.obj, 0xC0, &x)) << raw;
    }
}

// The mark stays that of version 2 whatever major is, which lets the version 3 test reuse this
// header. Most numbers have distinct bytes, so a little-endian read would give a different value.
sfdw::Header Header2(int major, int minor)
{
    sfdw::Header h;
    h.version = 2;
    h.ver_major = major;
    h.ver_minor = minor;
    h.mod_major = 3;
    h.mod_minor = 4;
    h.toolinf = "SFD Creator Ver.2.30";
    h.pack_size = 0x800;
    h.nelem[0] = 2, h.nelem[1] = 1, h.nelem[2] = 1, h.nelem[3] = 0;
    h.byte_rate = 0x00A1B2C3;
    h.maxlen_aud = 0x11223344;
    h.maxlen_vid = 0x55667788;
    h.max_frm = 0x0102;
    h.max_picsiz = 0x0A0B0C0D;
    h.avr_picsiz = 0x01020304;
    h.diff_time = 0x0000FFFE;
    return h;
}

sfdw::Stream Video2()
{
    sfdw::Stream v;
    v.id = 0xE0;
    v.codec = 0x42;
    v.width = 0x0140;
    v.height = 0x00F0;
    v.picnum = 0x00010203;
    v.prate = 29970;
    v.bitrate = 0x00123456;
    // All bits set is the unset case of the maximum rate and is expected to read back as 0.
    v.maxbitrate = 0xFFFFFFFF;
    // Byte 0 is 9 but SFH_IsEffFtrInf must report 1, so the raw byte is not passed through. The
    // 0x41 is 65, above the GOP limit of 63, and reads back as -1.
    const uint8_t ftr[8] = {9, 2, 3, 0x10, 5, 0x41, 3, 7};
    memcpy(v.ftr, ftr, 8);
    return v;
}

// Channels and rate share three bytes: 6 << 20 with 48000 gives 0x60BB80. The sample count needs a
// fifth byte, 0x01 above 0x80000001, and its low part has the top bit set to test the sign.
sfdw::Stream Audio2(uint8_t codec)
{
    sfdw::Stream a;
    a.id = 0xC1;
    a.codec = codec;
    a.nch = 6;
    a.smphz = 48000;
    a.smpl_hi = 0x01;
    a.smpl_lo = 0x80000001;
    a.abitrate = 0x00030D40;
    return a;
}

TEST(SfhVersion2, EveryFieldReadsBackBigEndian)
{
    Analysed a(sfdw::writeHeader(Header2(2, 10), {Audio2(0x25), Video2()}));
    ASSERT_TRUE(a.ok);
    // The tool version comes from the text "Ver.2.30", the header version from bytes 56-57 and the
    // module version from bytes 58-59, as 3 * 100 + 4 = 304.
    EXPECT_EQ(230, SFH_GetToolVer(&a.obj));
    EXPECT_EQ(210, SFH_GetHdrVer(&a.obj));
    EXPECT_EQ(304, SFH_GetModuleVer(&a.obj));
    int32_t x, y;
    EXPECT_EQ(1, SFH_AnlyHdrSfhVer(&a.obj, &x, &y));
    EXPECT_EQ(2, x);
    EXPECT_EQ(10, y);
    EXPECT_EQ(1, SFH_AnlyHdrModuleVer(&a.obj, &x, &y));
    EXPECT_EQ(3, x);
    EXPECT_EQ(4, y);
    // The writer stores no header size, pack type or packet length for version 2, yet those calls
    // succeed with 0x800, 0 and 2.
    struct Case {
        int32_t (*fn)(SfhObj*, int32_t*);
        int32_t want;
    } cases[] = {
        {SFH_AnlyHdrSiz, 0x800},       {SFH_AnlyPackType, 0},            {SFH_AnlyPketSizLen, 2},
        {SFH_AnlyPackSiz, 0x800},      {SFH_AnlyNumElemTot, 2},          {SFH_AnlyNumElemAud, 1},
        {SFH_AnlyNumElemVid, 1},       {SFH_AnlyNumElemPrv, 0},          {SFH_AnlyByteRate, 0xA1B2C3},
        {SFH_AnlyMaxPlyLenAud, 0x11223344}, {SFH_AnlyMaxPlyLenVid, 0x55667788}, {SFH_AnlyMaxFrmNum, 0x0102},
        {SFH_AnlyMaxPicSiz, 0x0A0B0C0D}, {SFH_AnlyAvrPicSiz, 0x01020304}, {SFH_AnlyDiffTime, 0xFFFE},
    };
    for (const Case& c : cases) {
        int32_t v = -9;
        EXPECT_EQ(1, c.fn(&a.obj, &v));
        EXPECT_EQ(c.want, v);
    }
    char text[64];
    EXPECT_EQ(1, SFH_AnlyHdrToolInf(&a.obj, text));
    EXPECT_STREQ("SFD Creator Ver.2.30", text);
    char name[16];
    memset(name, 1, sizeof(name));
    EXPECT_EQ(0, SFH_AnlySfdFname(&a.obj, name));
    // The refused call clears all 16 bytes of the name, not just the first.
    EXPECT_EQ(std::string(16, '\0'), std::string(name, 16));
    EXPECT_EQ(0, SFH_AnlyElemTimStmp(&a.obj, 0xE0, name));

    EXPECT_EQ(1, SFH_AnlyElemCodecAud(&a.obj, 0xC1, &x));
    EXPECT_EQ(4, x);
    EXPECT_EQ(1, SFH_AnlyElemLayer(&a.obj, 0xC1, &x));
    EXPECT_EQ(2, x);
    EXPECT_EQ(1, SFH_AnlyElemChNum(&a.obj, 0xC1, &x));
    EXPECT_EQ(6, x);
    EXPECT_EQ(1, SFH_AnlyElemSmpHz(&a.obj, 0xC1, &x));
    EXPECT_EQ(48000, x);
    EXPECT_EQ(1, SFH_AnlyElemSmpleNum(&a.obj, 0xC1, &x, &y));
    // x receives the byte above the low 32 bits and y those 32 bits, which come out negative as a
    // signed number.
    EXPECT_EQ(1, x);
    EXPECT_EQ((int32_t)0x80000001, y);
    EXPECT_EQ(1, SFH_AnlyElemBitRateAud(&a.obj, 0xC1, &x));
    EXPECT_EQ(200000, x);

    EXPECT_EQ(1, SFH_AnlyElemCodecVid(&a.obj, 0xE0, &x));
    EXPECT_EQ(3, x);
    EXPECT_EQ(1, SFH_AnlyElemPicSz(&a.obj, 0xE0, &x, &y));
    EXPECT_EQ(320, x);
    EXPECT_EQ(240, y);
    EXPECT_EQ(1, SFH_AnlyElemPicNum(&a.obj, 0xE0, &x));
    EXPECT_EQ(0x10203, x);
    EXPECT_EQ(1, SFH_AnlyElemPicRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(29970, x);
    EXPECT_EQ(1, SFH_AnlyElemAvrBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0x123456, x);
    EXPECT_EQ(1, SFH_AnlyElemMaxBitRate(&a.obj, 0xE0, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(1, SFH_IsEffFtrInf(&a.obj, 0xE0, &x));
    EXPECT_EQ(1, x);
    // Feature data belongs to video records, so the question is refused for an audio stream.
    EXPECT_EQ(0, SFH_IsEffFtrInf(&a.obj, 0xC1, &x));
    struct Ftr {
        int32_t (*fn)(SfhObj*, int32_t, int32_t*);
        int32_t want;
    } ftr[] = {{SFH_AnlyFtrColType, 2}, {SFH_AnlyFtrPicType, 3}, {SFH_AnlyFtrFixFlg, 0}, {SFH_AnlyFtrShcFixFlg, 1},
               {SFH_AnlyFtrExpand, 5},  {SFH_AnlyFtrGopN, -1},   {SFH_AnlyFtrGopM, 3},   {SFH_AnlyFtrFxType, 7}};
    for (const Ftr& f : ftr) {
        EXPECT_EQ(1, f.fn(&a.obj, 0xE0, &x));
        EXPECT_EQ(f.want, x);
    }
}

TEST(SfhVersion2, CodecBytesByHeaderVersion)
{
    // At 2.00 the high half of the byte selects the codec and the low half is the layer: 0x52
    // gives code 4, layer 2. At 2.01 the whole byte is looked up: 0x25 gives that same pair, and
    // 0x52 is unknown. At 2.00 a layer is answered even for the unknown 0x90.
    struct Case {
        int minor;
        uint8_t byte;
        int32_t code;
        int32_t has_layer;
        int32_t layer;
    } cases[] = {
        {0, 0x52, 4, 1, 2}, {0, 0x13, 1, 1, 3}, {0, 0x40, 3, 1, 0}, {0, 0x70, 6, 1, 0}, {0, 0x90, 0, 1, 0},
        {1, 0x25, 4, 1, 2}, {1, 0x21, 1, 0, 0}, {1, 0x24, 3, 1, 1}, {1, 0x26, 5, 1, 3}, {1, 0x27, 6, 0, 0},
        {1, 0x22, 7, 0, 0}, {1, 0x23, 8, 0, 0}, {1, 0x52, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "2.0" << c.minor << " byte " << (int)c.byte);
        Analysed a(sfdw::writeHeader(Header2(2, c.minor), {Audio2(c.byte)}));
        ASSERT_TRUE(a.ok);
        int32_t x = -1;
        EXPECT_EQ(1, SFH_AnlyElemCodecAud(&a.obj, 0xC1, &x));
        EXPECT_EQ(c.code, x);
        EXPECT_EQ(c.has_layer, SFH_AnlyElemLayer(&a.obj, 0xC1, &x));
        EXPECT_EQ(c.layer, x);
    }
    // The video bytes change in the same way: 0x20 means code 3 at 2.00 and nothing at 2.01, where
    // 0x42 takes its place.
    const struct {
        int minor;
        uint8_t byte;
        int32_t code;
    } vid[] = {{0, 0x10, 1}, {0, 0x20, 3}, {0, 0x30, 4}, {0, 0x70, 5}, {0, 0x80, 6}, {0, 0x41, 0},
               {1, 0x41, 1}, {1, 0x42, 3}, {1, 0x43, 4}, {1, 0x47, 5}, {1, 0x48, 6}, {1, 0x20, 0}};
    for (const auto& c : vid) {
        auto v = Video2();
        v.codec = c.byte;
        Analysed a(sfdw::writeHeader(Header2(2, c.minor), {v}));
        int32_t x = -1;
        EXPECT_EQ(1, SFH_AnlyElemCodecVid(&a.obj, 0xE0, &x));
        EXPECT_EQ(c.code, x) << c.minor << " " << (int)c.byte;
    }
}

TEST(SfhVersion2, ToolVersionIsZeroWithoutVerText)
{
    auto h = Header2(2, 10);
    h.toolinf = "no version here";
    Analysed a(sfdw::writeHeader(h, {Video2()}));
    // Unlike version 1, a version 2 header is recognised without "Ver." in its text, and the tool
    // version call succeeds with 0.0.
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(0, SFH_GetToolVer(&a.obj));
    int32_t x = -1, y = -1;
    EXPECT_EQ(1, SFH_AnlyHdrToolVer(&a.obj, &x, &y));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, y);
}

TEST(SfhVersion2, FieldsBeyondTheFoundRecordAreNotRead)
{
    // A private record is 32 bytes: feature bytes 32-39 of the last one
    // would lie past the header.
    sfdw::Stream p1, p2;
    p1.id = 0xBD;
    p2.id = 0xBF;
    // The private records start at 1984 and 2016. Byte 32 of the second would be offset 2048, the
    // first one past the header; byte 32 of the first would fall into the second record.
    Analysed a(sfdw::writeHeader(Header2(2, 10), {p1, p2}));
    ASSERT_TRUE(a.ok);
    int32_t x = -1;
    EXPECT_EQ(1, SFH_IsExistStmId(&a.obj, 0xBF, &x));
    EXPECT_EQ(1, x);
    EXPECT_EQ(0, SFH_AnlyFtrFxType(&a.obj, 0xBF, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, SFH_AnlyFtrGopN(&a.obj, 0xBD, &x));
    // A video field asked of an audio record (16 bytes).
    Analysed b(sfdw::writeHeader(Header2(2, 10), {Audio2(0x25)}));
    // The maximum rate is at offset 16 of a video record, which in a 16-byte audio record is
    // already the next record.
    EXPECT_EQ(0, SFH_AnlyElemMaxBitRate(&b.obj, 0xC1, &x));
}

TEST(SfhVersion3, IsRecognisedButAnswersNothing)
{
    // The writer still puts the version 2 mark, so recognition succeeds on it while the major byte
    // 3 makes the field calls refuse and clear their outputs.
    auto h = Header2(3, 0);
    Analysed a(sfdw::writeHeader(h, {Audio2(0x25), Video2()}));
    ASSERT_TRUE(a.ok);
    EXPECT_EQ(300, SFH_GetHdrVer(&a.obj));
    int32_t x = -1, y = -1;
    EXPECT_EQ(0, SFH_AnlyPackSiz(&a.obj, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, SFH_AnlyHdrToolVer(&a.obj, &x, &y));
    EXPECT_EQ(0, SFH_IsExistStmId(&a.obj, 0xE0, &x));
    EXPECT_EQ(0, x);
    EXPECT_EQ(0, SFH_AnlyElemPicSz(&a.obj, 0xE0, &x, &y));
    EXPECT_EQ(0, y);
}

TEST(SfhLocal, ByteReadersAndWidthChecks)
{
    const uint8_t b[4] = {0x12, 0x34, 0x56, 0x78};
    // The L reader takes the first byte as the lowest, the B reader as the highest. A width of 0
    // or of more than 4 bytes gives 0.
    EXPECT_EQ(0x12u, SFHLOCAL_GetNbyteL(b, 1));
    EXPECT_EQ(0x563412u, SFHLOCAL_GetNbyteL(b, 3));
    EXPECT_EQ(0x78563412u, SFHLOCAL_GetNbyteL(b, 4));
    EXPECT_EQ(0x1234u, SFHLOCAL_GetNbyteB(b, 2));
    EXPECT_EQ(0x12345678u, SFHLOCAL_GetNbyteB(b, 4));
    EXPECT_EQ(0u, SFHLOCAL_GetNbyteL(b, 5));
    EXPECT_EQ(0u, SFHLOCAL_GetNbyteB(b, 0));
    // The arguments are a field's start offset and the offset after it. A width of 4 is returned
    // as it is; 5 and 0 both give 0.
    EXPECT_EQ(4, SFHLOCAL_GetSizeofMember(180, 184));
    EXPECT_EQ(0, SFHLOCAL_GetSizeofMember(180, 185));
    EXPECT_EQ(0, SFHLOCAL_GetSizeofMember(180, 180));
}

TEST(SfhLibrary, CountedStartKeepsTheVersionText)
{
    // Starts are counted, so each SFH_Init needs its own SFH_Finish.
    SFH_Init();
    SFH_Init();
    EXPECT_EQ(SFH_sbver_str, SFH_GetSbverStr());
    SFH_Finish();
    SFH_Finish();
    EXPECT_EQ(1, SFH_CheckStructSiz());
}

TEST(SfhCorrupt, ArbitraryBytesStayWithinTheHeader)
{
    // The fixed seed produces the same bytes in each run, so a failing round can be repeated.
    std::mt19937 rng(65);
    for (int round = 0; round < 300; round++) {
        Bytes b(2048);
        for (auto& x : b)
            x = (uint8_t)rng();
        // A third of the rounds get no mark and keep random bytes there.
        const int version = 1 + round % 3;
        if (version < 3)
            memcpy(&b[32], sfdw::mark(version).data(), 24);
        b[56] = (uint8_t)(rng() % 4);
        // Tool texts without a terminating zero, with "Ver." at the very end.
        memcpy(&b[124], "Ver.", 4);
        // Every fifth round places a zero somewhere in the last 64 bytes, so the final stretch is
        // tried with and without a terminator.
        if (round % 5 == 0)
            b[b.size() - 1 - rng() % 64] = 0;
        mpvtest::GuardedBuffer g(b);
        SfhObj o;
        ASSERT_NE(nullptr, SFH_Create(g.data(), 2048, &o));
        int32_t valid;
        // The result is ignored on purpose: the calls must stay inside the buffer for refused
        // records too. Nothing is compared afterwards, as a read past the guarded end would stop
        // the test by itself.
        SFH_IsSfdHeader(&o, &valid);
        sfhtest::callEverything(&o);
    }
}

}  // namespace
