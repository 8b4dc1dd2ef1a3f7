// Picture user-data records: search and field readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "middleware/movie/sud.h"

namespace {

// The number in the second tag is hexadecimal: 0x13 is 19, the characters after the 16 of the two
// tags, which makes 35 in total. The digits at the end are read in hexadecimal groups of three, so
// 280 is a width of 640 and 1E0 a height of 480.
const std::string kFull = "<SUDPS_><000013>02DCIPA0000002801E0";

TEST(MovieSud, SearchFindsLastRecordWithinLength) {
    std::string data = "xx" + kFull + "yy" + kFull;
    const char* rec;
    int32_t size;
    SUD_SearchSudDat(data.data(), (int32_t)data.size(), &rec, &size);
    // The second record starts at 2 + 35 + 2 = 39, and 35 of the 74 bytes remain from there.
    EXPECT_EQ(rec, data.data() + 4 + kFull.size());
    EXPECT_EQ(size, 35);
    SUD_SearchSudDat(kFull.data(), 0, &rec, &size);
    EXPECT_EQ(rec, nullptr);
    EXPECT_EQ(size, 0);
    // The data ends inside the tag, so there is no whole tag to match.
    std::string cut = "abc<SUDPS";
    SUD_SearchSudDat(cut.data(), (int32_t)cut.size(), &rec, &size);
    EXPECT_EQ(rec, nullptr);
}

TEST(MovieSud, FullRecordFields) {
    const char* r = kFull.data();
    EXPECT_EQ(SUD_AnalyFormatVersion(r, 35), 2);
    EXPECT_EQ(SUD_AnalyTypeDivField(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeCcs(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeInterlace(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeSozai(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeCoordinate(r, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeDispLux(r, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeDispLuy(r, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeDispW(r, 35), 640);
    EXPECT_EQ(SUD_AnalyTypeDispH(r, 35), 480);
    // The height digits take offsets 32 to 34, so a size of 34 is one byte short.
    EXPECT_EQ(SUD_AnalyTypeDispH(r, 34), 0); // field beyond the size
    EXPECT_EQ(SUD_AnalyTypeDivField(nullptr, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeDivField(r, -1), 0);
}

TEST(MovieSud, Version01AnswersOnlyTheFirstReaders) {
    std::string v1 = kFull;
    // Offset 17 is the second version digit, so 02 becomes 01. The later fields stay in the text,
    // yet their readers now answer 0.
    v1[17] = '1';
    const char* r = v1.data();
    EXPECT_EQ(SUD_AnalyTypeDivField(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeCcs(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeInterlace(r, 35), 1);
    EXPECT_EQ(SUD_AnalyTypeSozai(r, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeCoordinate(r, 35), 0);
    EXPECT_EQ(SUD_AnalyTypeDispW(r, 35), 0);
}

TEST(MovieSud, MadeRecordReadsBack) {
    char buf[64];
    SudFmtType t = {1, 0, 1};
    ASSERT_EQ(SUD_MakePicUsrDat(buf, sizeof buf, &t), 0);
    // The flags 1, 0 and 1 come out as the letters D, N and I.
    EXPECT_STREQ(buf, "<SUDPS_><000013>02DNI\n");
    const char* rec;
    int32_t size;
    SUD_SearchSudDat(buf, (int32_t)strlen(buf), &rec, &size);
    ASSERT_EQ(rec, buf);
    EXPECT_EQ(SUD_AnalyTypeDivField(rec, size), 1);
    EXPECT_EQ(SUD_AnalyTypeCcs(rec, size), 0);
    EXPECT_EQ(SUD_AnalyTypeInterlace(rec, size), 1);
    // The text takes 22 characters and a terminator, so 10 bytes are refused.
    EXPECT_EQ(SUD_MakePicUsrDat(buf, 10, &t), -1);
}

} // namespace
