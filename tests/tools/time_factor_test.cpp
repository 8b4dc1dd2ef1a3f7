// The test run's time factor: the tests' reading of ARCADE_TEST_TIME_FACTOR
// (testenv::ParseTimeFactor), its choice by tools/lib/time-factor.bash from
// the caller's value or the machine's load, and CTest's scaling of each
// test's TIMEOUT by it (cmake/gtest_shards_time.cmake).
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "tests/common/command_run.h"
#include "tests/common/test_env.h"

namespace {

struct FactorText {
    const char* text;
    double factor;
};

void PrintTo(const FactorText& c, std::ostream* out) { *out << (c.text ? c.text : "(unset)"); }

class TimeFactorParse : public testing::TestWithParam<FactorText> {};

// A decimal number from 1 to 1000 is the factor; anything else (unset,
// below 1, a sign, a blank, an exponent, a word) leaves the bounds as they
// are, 1.
TEST_P(TimeFactorParse, TakesADecimalNumberFromOneToAThousandElseOne) {
    EXPECT_DOUBLE_EQ(testenv::ParseTimeFactor(GetParam().text), GetParam().factor);
}

INSTANTIATE_TEST_SUITE_P(
    Values, TimeFactorParse,
    testing::Values(FactorText{nullptr, 1}, FactorText{"", 1}, FactorText{"1", 1}, FactorText{"2.5", 2.5},
                    FactorText{"3", 3}, FactorText{"08", 8}, FactorText{"1.25", 1.25}, FactorText{"1000", 1000},
                    FactorText{"0.9", 1}, FactorText{"0", 1}, FactorText{"1000.5", 1}, FactorText{"abc", 1},
                    FactorText{"2.5x", 1}, FactorText{" 2", 1}, FactorText{"2 ", 1}, FactorText{"-2", 1},
                    FactorText{"+2", 1}, FactorText{"2e1", 1}, FactorText{"1.", 1}, FactorText{".5", 1},
                    FactorText{"inf", 1}, FactorText{"0x10", 1}));

struct FactorChoice {
    const char* name;
    const char* given;    // ARCADE_TEST_TIME_FACTOR ("": none given)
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
// tenth.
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
                    FactorChoice{"RoundedUpToATenth", "", 10, "0.00", 0, "time factor 2.2 ("}),
    [](const testing::TestParamInfo<FactorChoice>& info) { return std::string(info.param.name); });

struct TimeoutScaling {
    const char* given;    // ARCADE_TEST_TIME_FACTOR ("": unset)
    const char* timeout;  // a TIMEOUT of 600 s at that factor
};

void PrintTo(const TimeoutScaling& c, std::ostream* out) { *out << "'" << c.given << "'"; }

class TimeFactorCTest : public testing::TestWithParam<TimeoutScaling> {};

// CTest multiplies a TIMEOUT by the factor in whole tenths, rounded up;
// without a factor it keeps the quiet machine's bound.
TEST_P(TimeFactorCTest, MultipliesATimeoutByTheFactorInTenths) {
    const TimeoutScaling& c = GetParam();
    testenv::TempDir dir;
    const std::string script = dir.write("scale.cmake", "include(\"" + testenv::sourceDir() +
                                                            "/cmake/gtest_shards_time.cmake\")\n"
                                                            "arcade_scaled_timeout(t 600)\n"
                                                            "message(\"timeout ${t}\")\n");
    testenv::CommandRun run({"cmake", "-P", script}, {{"ARCADE_TEST_TIME_FACTOR", c.given}});
    ASSERT_TRUE(run.Started());
    ASSERT_TRUE(run.WaitForEnd(60)) << run.Tail();
    EXPECT_EQ(run.Status(), 0) << run.Output();
    EXPECT_EQ(run.LastLine(), std::string("timeout ") + c.timeout) << run.Output();
}

INSTANTIATE_TEST_SUITE_P(Values, TimeFactorCTest,
                         testing::Values(TimeoutScaling{"", "600"}, TimeoutScaling{"1", "600"},
                                         TimeoutScaling{"2.5", "1500"}, TimeoutScaling{"2.25", "1380"},
                                         TimeoutScaling{"3", "1800"}, TimeoutScaling{"1000", "600000"},
                                         TimeoutScaling{"0.5", "600"}, TimeoutScaling{"1000.5", "600"},
                                         TimeoutScaling{"abc", "600"}));

}  // namespace
