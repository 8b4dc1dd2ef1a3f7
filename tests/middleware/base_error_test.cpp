/*
 * Tests how error reports reach the registered callback. A capture object records messages and
 * parameters, and the tests check the level filter, the generic texts and the case with no
 * callback set. The notification level is not tied to a capture object, so the test that raises it
 * sets it back to 0.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

#include "base_test_helpers.h"
#include "middleware/base/kel_error.h"

TEST(KelError, NotificationLevelOneDropsWarningsButNotErrors)
{
    KelErrCapture cap;
    kelErr_SetErrorNotificationLevel(1);
    // A dropped message returns 0, while a delivered one returns 7 here.
    EXPECT_EQ(0, kelErr_Notify(1, "W1:warning"));
    EXPECT_EQ(7, kelErr_Notify(0, "E1:error"));
    kelErr_SetErrorNotificationLevel(0);
    EXPECT_EQ(7, kelErr_Notify(1, "W2:warning"));
    EXPECT_EQ((std::vector<std::string>{"E1:error", "W2:warning"}), cap.messages());
}

TEST(KelError, ParametersReachTheCallback)
{
    KelErrCapture cap;
    kelErr_Notify2(0, "E2:%d %d", 11, 22);
    EXPECT_EQ(11, cap.lastParam(0));
    EXPECT_EQ(22, cap.lastParam(1));
    // Notify2 passes two values, and the third slot reads as 0.
    EXPECT_EQ(0, cap.lastParam(2));
    kelErr_NotifyPrmArray(0, "E3:%d %d %d", 1, 2, 3);
    EXPECT_EQ(3, cap.lastParam(2));
    static const char name[] = "group";
    kelErr_Notify1(0, "E07032300:VoiceLimitGroupName is too long(%s).", (intptr_t)name);
    // The pointer arrives as a parameter beside the format string, and the string it points to is
    // still valid here.
    EXPECT_STREQ(name, (const char*)cap.lastParam(0));
}

TEST(KelError, GenericMessagesJoinPrefixAndTableText)
{
    struct Case {
        int32_t code;
        const char* text;
    } cases[] = {{0, "<No Error>"},
                 {-1, "Some kind of error."},
                 {-2, "Invalid parameter. "},
                 {-3, "Failed to allocate memory."},
                 {-7, "Unknown Error."},
                 {5, "Unknown Error."}};
    KelErrCapture cap;
    for (const Case& c : cases) {
        // Emptied for each case, so messages()[0] belongs to the code being tried.
        cap.clear();
        kelErr_NotifyGeneric(0, "E2007020606", c.code);
        ASSERT_EQ(1u, cap.size());
        EXPECT_EQ(std::string("E2007020606:") + c.text, cap.messages()[0]) << c.code;
    }
}

TEST(KelError, WithoutCallbackNothingHappens)
{
    kelErr_SetCallback(nullptr);
    EXPECT_EQ(0, kelErr_Notify(0, "E4:nobody listens"));
    EXPECT_EQ(0, kelErr_NotifyGeneric(0, "E2007020606", -1));
}

// If both threads built their text in one shared buffer, prefixes and texts could mix and a count
// would fall below 300.
TEST(KelError, GenericReportsOnTwoThreadsKeepTheirOwnText)
{
    KelErrCapture cap;
    auto run = [](const char* prefix, int32_t code) {
        for (int i = 0; i < 300; i++)
            kelErr_NotifyGeneric(0, prefix, code);
    };
    std::thread a(run, "E2007020605", -3);
    std::thread b(run, "E08000000", -1);
    a.join();
    b.join();
    EXPECT_EQ(300u, cap.count("E2007020605:Failed to allocate memory."));
    EXPECT_EQ(300u, cap.count("E08000000:Some kind of error."));
}

TEST(KelError, EntryPointsImplantTheBaseVersion)
{
    kelErr_SetErrorNotificationLevel(0);
    const char* v = kelBaseVersion_GetVersionInformation();
    ASSERT_NE(nullptr, v);
    EXPECT_STREQ("\nKEL Base/VARENHOLT_JR Ver.1.17.15 Build:Aug  1 2008 15:14:16\n", v);
}
