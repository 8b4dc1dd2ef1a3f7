/*
 * Checks how module 650 turns the values sent by module 700 into the time rate of its leaf. Values
 * sent in one frame are summed; a sum below zero leaves rate and flag alone, while no value at all
 * sets the rate to 0. The tests run a leaf with senders listed ahead of the receiver, then read
 * the rate, its flag and the leaf clock.
 */
#include <gtest/gtest.h>

#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/momentum/acm_time_rate.h"

namespace {

using acmsc::F;
using acmsc::Mod;
using acmsc::Module;

Module Sender(float value, float start = 0)
{
    Module m = Mod(700);
    m.param = acmsc::SendParam({F(value)});
    m.start = start;
    return m;
}

class TimeRate : public acmsc::SendColourTest {};

TEST_F(TimeRate, SetsTheLeafRateToWhatItWasSentInTheFrame)
{
    struct Case {
        const char* name;
        std::vector<Module> mods;
        float rate;
        bool flag;
    };
    const std::vector<Case> cases = {
        {"sent 0.5", {Sender(0.5f), Mod(650)}, 0.5f, true},
        {"sent 0.5 and 0.25", {Sender(0.5f), Sender(0.25f), Mod(650)}, 0.75f, true},
        {"sent -1: the rate stays", {Sender(-1), Mod(650)}, 1.0f, false},
        {"sent nothing: 0 for the frame", {Mod(650)}, 0.0f, true},
    };
    for (const Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf(c.mods);
        Run(l, 1);
        EXPECT_FLOAT_EQ(l->status.localTimeRate, c.rate) << c.name;
        EXPECT_EQ((l->status.leafFlags & ACK_LEAF_TIME_RATE) != 0, c.flag) << c.name;
    }
}

TEST_F(TimeRate, TheRateScalesTheLeafClockAndANegativeSumKeepsThePreviousRate)
{
    // From the leaf time 1 on, a second sender brings the sum below 0.
    _ackLeaf* l = Leaf({Sender(0.5f), Sender(-1, 1), Mod(650)});
    // Three frames at rate 0.5 bring the clock to 1.5. The second sender then makes the sum 0.5 -
    // 1 = -0.5, so the rate stays and the clock reaches 2.
    Run(l, 3);
    EXPECT_FLOAT_EQ(l->time, 1.5f);
    Run(l, 1);
    EXPECT_FLOAT_EQ(l->status.localTimeRate, 0.5f);
    EXPECT_FLOAT_EQ(l->time, 2.0f);
}

TEST_F(TimeRate, DeletingTheModuleClearsTheLeafRateFlag)
{
    _ackLeaf* l = Leaf({Sender(2), Mod(650)});
    Run(l, 1);
    ASSERT_TRUE(l->status.leafFlags & ACK_LEAF_TIME_RATE);
    l->_eraseMomentumList();
    EXPECT_FALSE(l->status.leafFlags & ACK_LEAF_TIME_RATE);
}

TEST_F(TimeRate, OnlyIndexZeroCounts)
{
    Module s = Mod(700);
    // Sent to indices 0, 1 and 5; counting all three would give 1.5.
    s.param = acmsc::SendParam({F(0.5f)}, {0, 1, 5});
    _ackLeaf* l = Leaf({s, Mod(650)});
    Run(l, 1);
    EXPECT_FLOAT_EQ(l->status.localTimeRate, 0.5f);
}

}  // namespace
