/*
 * Checks how error text is formatted, joined, cut and delivered. Reports are observed in two ways:
 * KdxErrCapture listens on the common callback, while Record is registered directly and appends to
 * a vector local to the test. Each test runs between KDXERR_Init and KDXERR_Finish.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "middleware/kdx/kdx_err.h"
#include "tests/middleware/kdx_test_helpers.h"

namespace {

class KdxErr : public testing::Test {
protected:
    void SetUp() override { KDXERR_Init(); }
    void TearDown() override
    {
        // Unregister first: the vector Record was given was local to the test body and is already
        // gone here.
        KDXERR_EntryErrFunc(nullptr, nullptr);
        KDXERR_Finish();
    }

    static void Record(void* obj, const char* msg) { static_cast<std::vector<std::string>*>(obj)->push_back(msg); }
};

TEST_F(KdxErr, ItoA2WritesBothNumbersSeparatedByABlank)
{
    // The size includes the terminator: with 4, "40 5" keeps three characters and becomes "40 ",
    // and with 1 only the terminator fits.
    const struct {
        int32_t a, b, size;
        const char* text;
    } cases[] = {
        {3, 12, 16, "3 12"}, {-7, 0, 16, "-7 0"}, {12345, 678, 6, "12345"}, {1, 2, 1, ""}, {40, 5, 4, "40 "},
    };
    for (const auto& c : cases) {
        char buf[16];
        // Non-zero filler keeps a missing terminator from being hidden by a zero already in the
        // buffer.
        memset(buf, 'x', sizeof(buf));
        KDXERR_ItoA2(c.a, c.b, buf, c.size);
        EXPECT_STREQ(c.text, buf);
    }
}

TEST_F(KdxErr, ItoAWritesDigitsCutToTheBuffer)
{
    char buf[8];
    KDXERR_ItoA(2147483647, buf, 8);
    EXPECT_STREQ("2147483", buf);
    KDXERR_ItoA(-45, buf, 8);
    EXPECT_STREQ("-45", buf);
    KDXERR_ItoA(0, buf, 2);
    EXPECT_STREQ("0", buf);
}

TEST_F(KdxErr, NullPartsReportError)
{
    KdxErrCapture err;
    KDXERR_CallErrFunc2_("E1 head: ", nullptr);
    KDXERR_CallErrFunc2_(nullptr, "tail");
    KDXERR_CallErrFunc1_(nullptr);
    EXPECT_EQ(3u, err.count("Error"));
    EXPECT_EQ(3u, err.messages().size());
}

TEST_F(KdxErr, TwoPartsArriveAsOneLine)
{
    KdxErrCapture err;
    KDXERR_CallErrFunc2_("E03010901 KDXB_DecodeHeader: ", "Can not decode this file format.");
    EXPECT_EQ(1u, err.count("E03010901 KDXB_DecodeHeader: Can not decode this file format."));
}

TEST_F(KdxErr, RegisteredFunctionGetsEachReportTwiceTheSecondCut)
{
    std::vector<std::string> got;
    KDXERR_EntryErrFunc(Record, &got);
    // The text is 221 characters, under the 255 limit but over the 127 kept in the second copy.
    // Its percent signs fall beyond that cut, so the short message below checks that both copies
    // pass them through unformatted.
    const std::string msg = "E99 long: " + std::string(200, 'z') + " 100% %s %d";
    KDXERR_CallErrFunc1_(msg.c_str());
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(msg, got[0]);
    EXPECT_EQ(msg.substr(0, 127), got[1]);

    got.clear();
    KDXERR_CallErrFunc1_("50% done %n %s");
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ("50% done %n %s", got[0]);
    EXPECT_EQ("50% done %n %s", got[1]);
}

TEST_F(KdxErr, MessagesAreCutTo255Characters)
{
    std::vector<std::string> got;
    KDXERR_EntryErrFunc(Record, &got);
    // Of the 400 joined characters, all 200 of the head and 55 of the tail remain.
    const std::string head(200, 'h'), tail(200, 't');
    KDXERR_CallErrFunc2_(head.c_str(), tail.c_str());
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ((head + tail).substr(0, 255), got[0]);
}

TEST_F(KdxErr, KixReportsTakeTheKdxPath)
{
    std::vector<std::string> got;
    KDXERR_EntryErrFunc(Record, &got);
    KIXERR_CallErr("E1 kix: parameter error");
    EXPECT_EQ(2u, got.size());
    EXPECT_EQ("E1 kix: parameter error", got[0]);
}

TEST_F(KdxErr, InitForgetsTheFunction)
{
    std::vector<std::string> got;
    KDXERR_EntryErrFunc(Record, &got);
    KDXERR_Init();
    KDXERR_CallErrFunc1_("E2 after init");
    // Only the server manager's copy remains, through the common callback.
    EXPECT_EQ(1u, got.size());
}

}  // namespace
