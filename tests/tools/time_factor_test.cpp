// The test run's time factor: the tests' reading of ARCADE_TEST_TIME_FACTOR
// (testenv::ParseTimeFactor), its choice by tools/lib/time-factor.bash from
// the caller's value or the machine's load, CTest's scaling of each test's
// TIMEOUT by it (cmake/gtest_shards_time.cmake) and the replayed games'
// bounds the tests pass (testenv::ReplayBounds).
#include <gtest/gtest.h>

#include <stdlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/test_env.h"
#include "tools/make_fs/game_watch.h"

namespace {

struct FactorText {
    const char* text;
    double factor;
};

void PrintTo(const FactorText& c, std::ostream* out) { *out << (c.text ? c.text : "(unset)"); }

class TimeFactorParse : public testing::TestWithParam<FactorText> {};

// A decimal number is the factor, one below 1 taken as 1 and one above 1000
// as 1000; anything else (unset, empty, a sign, a blank, an exponent, a
// word) leaves the bounds as they are, 1.
TEST_P(TimeFactorParse, TakesADecimalNumberWithinOneToAThousandElseOne) {
    EXPECT_DOUBLE_EQ(testenv::ParseTimeFactor(GetParam().text), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TimeFactorParse,
    testing::Values(FactorText{nullptr, 1}, FactorText{"", 1}, FactorText{"1", 1}, FactorText{"2.5", 2.5},
                    FactorText{"3", 3}, FactorText{"08", 8}, FactorText{"1.25", 1.25}, FactorText{"1000", 1000},
                    FactorText{"0.9", 1}, FactorText{"0", 1}, FactorText{"1000.5", 1000},
                    FactorText{"1500", 1000}, FactorText{"99999999999999999999", 1000}, FactorText{"abc", 1},
                    FactorText{"2.5x", 1}, FactorText{" 2", 1}, FactorText{"2 ", 1}, FactorText{"-2", 1},
                    FactorText{"+2", 1}, FactorText{"2e1", 1}, FactorText{"1.", 1}, FactorText{".5", 1},
                    FactorText{"inf", 1}, FactorText{"0x10", 1}));

struct FactorChoice {
    const char* name;
    const char* given;    // ARCADE_TEST_TIME_FACTOR (set; "" counts as none given)
    int running;          // procs_running of the machine's stat
    const char* load;     // the 1-minute load average
    int status;
    const char* printed;  // what the output holds
};

void PrintTo(const FactorChoice& c, std::ostream* out) { *out << c.name; }

class TimeFactorScript : public testing::TestWithParam<FactorChoice> {};

// The script run as a command on a machine of 8 cores whose /proc reads
// as the case says: a given factor is taken as it is or refused by name;
// without one, the other work (the runnable tasks less the script's own, or
// the load average if larger) makes 1 + others / cores, rounded up to a
// tenth, at most 1000.
TEST_P(TimeFactorScript, ChoosesTheGivenFactorOrOneFromTheLoad) {
    const FactorChoice& c = GetParam();
    testenv::TempDir proc;
    proc.write("stat", "cpu  1 2 3 4\nprocesses 100\nprocs_running " + std::to_string(c.running) +
                           "\nprocs_blocked 0\n");
    proc.write("loadavg", std::string(c.load) + " 1.00 1.00 2/300 4000\n");
    testenv::CommandRun run({"bash", testenv::sourceDir() + "/tools/lib/time-factor.bash", "--proc", proc.path(),
                             "--cpus", "8"},
                            {{"ARCADE_TEST_TIME_FACTOR", c.given}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), c.status) << run.Output();
    EXPECT_NE(run.Output().find(c.printed), std::string::npos) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TimeFactorScript,
    testing::Values(FactorChoice{"Given", "3", 40, "40.00", 0, "time factor 3 (given"},
                    FactorChoice{"GivenWithTenths", "2.5", 1, "0.00", 0, "time factor 2.5 (given"},
                    FactorChoice{"BelowOne", "0.5", 1, "0.00", 2, "TIME_FACTOR='0.5' is not a time factor"},
                    FactorChoice{"NotANumber", "fast", 1, "0.00", 2, "TIME_FACTOR='fast' is not a time factor"},
                    FactorChoice{"Quiet", "", 1, "0.40", 0, "time factor 1 ("},
                    FactorChoice{"ThreeTimesOverByRunnableTasks", "", 25, "3.00", 0, "time factor 4 ("},
                    FactorChoice{"SevenTimesOverByTheLoadAverage", "", 2, "57.00", 0, "time factor 8 ("},
                    FactorChoice{"RoundedUpToATenth", "", 10, "0.00", 0, "time factor 2.2 ("},
                    FactorChoice{"GivenAboveTheMost", "1000.5", 1, "0.00", 2,
                                 "TIME_FACTOR='1000.5' is not a time factor"},
                    FactorChoice{"JustBelowTheMost", "", 1, "7990.00", 0, "time factor 999.7 ("},
                    FactorChoice{"MeasuredAboveTheMost", "", 1, "8000.00", 0, "time factor 1000 ("}),
    [](const testing::TestParamInfo<FactorChoice>& info) { return std::string(info.param.name); });

struct TimeoutScaling {
    const char* given;    // ARCADE_TEST_TIME_FACTOR (set; "" counts as unset)
    int seconds;          // the TIMEOUT on a quiet machine
    const char* timeout;  // that TIMEOUT at the factor
};

void PrintTo(const TimeoutScaling& c, std::ostream* out) { *out << c.seconds << " s at '" << c.given << "'"; }

class TimeFactorCTest : public testing::TestWithParam<TimeoutScaling> {};

// CTest multiplies a TIMEOUT by the factor in whole tenths, rounded up, the
// factor within 1 to 1000; without a factor it keeps the quiet machine's
// bound. A product that is no whole number of seconds is rounded up.
TEST_P(TimeFactorCTest, MultipliesATimeoutByTheFactorInTenths) {
    const TimeoutScaling& c = GetParam();
    testenv::TempDir dir;
    const std::string script = dir.write("scale.cmake", "include(\"" + testenv::sourceDir() +
                                                            "/cmake/gtest_shards_time.cmake\")\n"
                                                            "arcade_scaled_timeout(t " +
                                                            std::to_string(c.seconds) + ")\n"
                                                            "message(\"timeout ${t}\")\n");
    testenv::CommandRun run({"cmake", "-P", script}, {{"ARCADE_TEST_TIME_FACTOR", c.given}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 0) << run.Output();
    EXPECT_EQ(run.LastLine(), std::string("timeout ") + c.timeout) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Values, TimeFactorCTest,
                         testing::Values(TimeoutScaling{"", 600, "600"}, TimeoutScaling{"1", 600, "600"},
                                         TimeoutScaling{"2.5", 600, "1500"}, TimeoutScaling{"2.25", 600, "1380"},
                                         TimeoutScaling{"3", 600, "1800"}, TimeoutScaling{"1000", 600, "600000"},
                                         TimeoutScaling{"0.5", 600, "600"}, TimeoutScaling{"1000.5", 600, "600000"},
                                         TimeoutScaling{"1500", 600, "600000"},
                                         TimeoutScaling{"123456789012345", 600, "600000"},
                                         TimeoutScaling{"abc", 600, "600"},
                                         // 112.5, 16.1 (2.25 taken as 2.3) and 1.1 s round up; 110 s is whole
                                         TimeoutScaling{"2.5", 45, "113"}, TimeoutScaling{"2.25", 7, "17"},
                                         TimeoutScaling{"1.1", 1, "2"}, TimeoutScaling{"2.5", 44, "110"}));

// The bounds a test passes to a replayed game are the boot program's own
// defaults (a person's play's) times the run's time factor, under the names
// it reads.
TEST(TimeFactorReplayBounds, AreTheBootProgramsDefaultsTimesTheFactor) {
    const std::vector<std::pair<std::string, std::string>> bounds = testenv::ReplayBounds();
    std::vector<std::pair<std::string, std::optional<std::string>>> before;
    for (const auto& [name, value] : bounds) {
        const char* now = getenv(name.c_str());
        before.emplace_back(name, now ? std::optional<std::string>(now) : std::nullopt);
        unsetenv(name.c_str());
    }
    const gamewatch::Bounds defaults = gamewatch::BoundsFromEnvironment(true);
    for (const auto& [name, value] : bounds) {
        setenv(name.c_str(), value.c_str(), 1);
    }
    const gamewatch::Bounds passed = gamewatch::BoundsFromEnvironment(true);
    for (const auto& [name, value] : before) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    EXPECT_EQ(passed.afterStop, testenv::ScaledSeconds(int(defaults.afterStop)));
    EXPECT_EQ(passed.noFrame, testenv::ScaledSeconds(int(defaults.noFrame)));
    EXPECT_GT(defaults.noFrame, 0);
}

}  // namespace
