/*
 * Exercises two error notification layers, Kf and Hy, that each keep a message table and a trap
 * level as global state. A Kf report goes to an installable callback, while a Hy report leaves its
 * level and code behind for a later query and raises a running count. Because this state outlives
 * a test, each fixture initialises its own layer before and after every test, and a test that also
 * changes the other layer initialises that one itself.
 */
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "graphics/kf_varn/kf_notify.h"

namespace {

// The callback is a plain function pointer and cannot carry a destination, so it appends to this
// one static list. The list lives on between tests, which is why SetUp has to clear it.
std::vector<std::pair<int, int>>& reports() {
    static std::vector<std::pair<int, int>> collected;
    return collected;
}

void collectReport(int level, int code) { reports().push_back({level, code}); }
void someMessageHook(const char*) {}

class KfNotifyTest : public testing::Test {
protected:
    void SetUp() override {
        reports().clear();
        KfInitNotify();
    }
    // Initialising again drops collectReport, so a report raised by a later test does not land in
    // this list.
    void TearDown() override { KfInitNotify(); }
};

}  // namespace

TEST_F(KfNotifyTest, InitResetsTrapLevelAndBothCallbacks) {
    KfSetErrorTrapLevel(1);
    KfSetErrorCallback(collectReport);
    KfSetErrorMessageCallback(someMessageHook);
    EXPECT_EQ(KfGetErrorTrapLevel(), 1);
    EXPECT_EQ(KfGetErrorCallback(), &collectReport);
    EXPECT_EQ(KfGetErrorMessageCallback(), &someMessageHook);
    KfInitNotify();
    EXPECT_EQ(KfGetErrorTrapLevel(), 3);
    EXPECT_EQ(KfGetErrorCallback(), nullptr);
    EXPECT_EQ(KfGetErrorMessageCallback(), nullptr);
}

TEST_F(KfNotifyTest, NotifyCallsTheErrorCallbackOnlyWhenSet) {
    // SetUp has just cleared the callback, so this report must pass through without being
    // collected or crashing on a null pointer.
    KfNotify(3, 54);
    EXPECT_TRUE(reports().empty());
    KfSetErrorCallback(collectReport);
    KfNotify(3, 54);
    KfNotify(2, 5);
    EXPECT_EQ(reports(), (std::vector<std::pair<int, int>>{{3, 54}, {2, 5}}));
}

TEST_F(KfNotifyTest, MessageCallbackIsKeptButNotCalled) {
    // Static storage lets the lambda count without a capture; a lambda with a capture would not
    // convert to the function pointer that the setter takes.
    static int calls = 0;
    KfSetErrorMessageCallback([](const char*) { calls++; });
    KfNotify(3, 1);
    EXPECT_EQ(calls, 0);
}

TEST_F(KfNotifyTest, LookupFindsEveryCodeOfTheTable) {
    struct Case {
        int code;
        const char* text;
    };
    const Case cases[] = {
        {1, "Bad compiler setting."},
        {18, "Stack overflowed.Bad texture id."},
        {32, "Doublebuffer memory short."},
        {33, "Doublebuffer re-enter."},
        {53, "Function is not implemented."},
        {64, "Bad sprite shot data."},
        {69, "Vedeviru Buffer is not enough."},
    };
    for (const Case& c : cases) {
        ASSERT_NE(_kfNotifyFindMessage(c.code), nullptr) << c.code;
        EXPECT_STREQ(_kfNotifyFindMessage(c.code), c.text) << c.code;
    }
    for (int code = 1; code <= 69; code++) {
        EXPECT_NE(_kfNotifyFindMessage(code), nullptr) << code;
    }
    // Probes both edges of the table, 0 just below the first code and 70 just above the last, and
    // then values further out on either side.
    for (int code : {0, 70, 101, -1}) {
        EXPECT_EQ(_kfNotifyFindMessage(code), nullptr) << code;
    }
}

TEST_F(KfNotifyTest, FinishEmptiesTheLookup) {
    KfFinishNotify();
    EXPECT_EQ(_kfNotifyFindMessage(5), nullptr);
    KfInitNotify();
    // The second initialisation runs on a table that is already filled, and the lookup must still
    // work afterwards.
    KfInitNotify();
    EXPECT_STREQ(_kfNotifyFindMessage(5), "Bad handle.");
}

namespace {

class HyNotifyTest : public testing::Test {
protected:
    // The returned 120 is one above 119, the highest code that the lookup test below finds.
    void SetUp() override { EXPECT_EQ(_hyInitNotify(), 120); }
    void TearDown() override { _hyInitNotify(); }
};

}  // namespace

TEST_F(HyNotifyTest, CodesLookUpTheirTextsThroughTheBuckets) {
    struct Case {
        int code;
        const char* text;
    };
    // Codes 1, 33, 65 and 97 all leave remainder 1 when divided by 32. Having all four here shows
    // that a lookup compares the code inside a bucket and does not simply return its first entry.
    const Case cases[] = {
        {1, "Graphics System Heap is not ready."},
        {7, "Debug-print system is not ready."},
        {11, "Entry work allocation failed."},
        {33, "Texture surface allocation failed."},  // shares bucket 1 with codes 1, 65 and 97
        {65, "Bad motion data type."},
        {88, "Env entry-buffer allocation failed."},
        {92, "Use volume declarations was too much.(max 8)"},
        {97, "Color filter buffer setup failed."},
        {119, "Not implemented function."},
    };
    for (const Case& c : cases) {
        ASSERT_NE(_hyNotifyFindMessage(c.code), nullptr) << c.code;
        EXPECT_STREQ(_hyNotifyFindMessage(c.code), c.text) << c.code;
    }
    for (int code = 1; code <= 119; code++) {
        EXPECT_NE(_hyNotifyFindMessage(code), nullptr) << code;
    }
    for (int code : {0, 120, 151, -1}) {
        EXPECT_EQ(_hyNotifyFindMessage(code), nullptr) << code;
    }
    // The fixture initialises the Hy layer alone, so the Kf table must be filled here before the
    // same code 55 can be looked up in both.
    KfInitNotify();
    EXPECT_STREQ(_kfNotifyFindMessage(55), "Bad shape data.");
    EXPECT_STREQ(_kfNotifyFindMessage(56), "Bad morph data.");
    EXPECT_STREQ(_hyNotifyFindMessage(55), "Palette system found some remaining palette-unit on memory.")
        << "the two tables are separate";
}

TEST_F(HyNotifyTest, FinishEmptiesOnlyTheGraphicsBuckets) {
    KfInitNotify();
    _hyFinishNotify();
    EXPECT_EQ(_hyNotifyFindMessage(11), nullptr);
    EXPECT_STREQ(_kfNotifyFindMessage(11), "Bad camera-motion data.");
    _hyInitNotify();
    EXPECT_STREQ(_hyNotifyFindMessage(11), "Entry work allocation failed.");
}

TEST_F(HyNotifyTest, TrapLevelStartsAtThreeAndIsKeptPerLayer) {
    EXPECT_EQ(HyNotifyGetTrapLevel(), 3);
    HyNotifySetTrapLevel(1);
    // A value different from the one given to the Hy layer is used, so a shared variable would
    // show up in one of the two getters.
    KfSetErrorTrapLevel(4);
    EXPECT_EQ(HyNotifyGetTrapLevel(), 1);
    EXPECT_EQ(KfGetErrorTrapLevel(), 4);
    _hyInitNotify();
    EXPECT_EQ(HyNotifyGetTrapLevel(), 3);
    // TearDown resets the Hy layer only, so the Kf trap level of 4 has to be undone here.
    KfInitNotify();
}

TEST_F(HyNotifyTest, HookKeepsTheLastLevelAndCodeAndCountsReports) {
    // The count is read first and compared as a difference, so reports from earlier tests do not
    // matter. Null is accepted for both outputs when only the count is wanted.
    int before = _hyNotifyGetLast(nullptr, nullptr);
    HyNotify(4, 3);
    HyNotify(3, 11);
    int level = 0, code = 0;
    EXPECT_EQ(_hyNotifyGetLast(&level, &code), before + 2);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(code, 11);
}
