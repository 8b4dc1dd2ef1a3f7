/*
 * Checks the numeric modules that send a value to another module each frame. Most tests build a
 * leaf whose first modules are senders and whose last is a Recorder, run some frames, and compare
 * what the Recorder logged per frame with values worked out by hand. Leaf loads and makes the leaf
 * in one go, while LoadModules followed by MakeLeaf leaves room to change the data, the step or
 * the batch in between. A test that builds a second effect calls Reset first. Frames are counted
 * from 0 in the expected values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>

#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/ack_mom_lib.h"
#include "utility/vuzurara/momentum/acm_send_param.h"
#include "utility/vuzurara/momentum/acm_time_rate.h"

namespace {

using acmsc::F;
using acmsc::Mod;
using acmsc::Module;
using acmsc::Recorder;
using acmsc::SendParam;

// Seven words, with floats stored as bit patterns. In the cases below, proceed 1 goes on to the
// next key and wraps round the list, while 0 holds at the target. The jump key is the one that a
// control message of kind 0 follows.
std::vector<uint32_t> GoalKey(float target, float time, uint32_t proceed, int32_t jumpKey = 0)
{
    return {F(target), 0, F(time), F(1), 0, proceed, uint32_t(jumpKey)};
}

// Both ends of every random pair get the same number, so a draw has a single outcome and the tests
// can expect exact values from a random law.
std::vector<uint32_t> RandomGoalKey(float target, float time, uint32_t proceed)
{
    return {F(target), F(target), 0, F(time), F(time), F(1), F(1), 0, proceed, 0};
}

// A goal-like record: send list, key list at head word 1, then the tail words.
Module KeyedSender(uint32_t id, const std::vector<std::vector<uint32_t>>& keys, std::vector<uint32_t> tail)
{
    // Keeps head word 1 free for the reference to the key list. Without this placeholder,
    // ListAt(1) would aim the first tail word instead.
    tail.insert(tail.begin(), 0u);
    Module m = Mod(id);
    m.param = SendParam(tail);
    m.param.ListAt(1, keys);
    return m;
}

// The default sends to index 0 alone, which is what Sent can read. An empty index list is a bad
// record that turns the module off.
Module Sender(uint32_t id, std::vector<uint32_t> head, const std::vector<uint32_t>& indexes = {0})
{
    Module m = Mod(id);
    m.param = SendParam(std::move(head), indexes);
    return m;
}

class SendParam : public acmsc::SendColourTest {
protected:
    // The cast is unchecked, so i must be the position of a RecorderModule in the list given to
    // Leaf.
    Recorder* RecorderAt(_ackLeaf* l, unsigned i) { return static_cast<Recorder*>(l->ModuleAt(i)); }

    // The single value sent to index 0 in each frame; NAN for a silent frame.
    std::vector<float> Sent(Recorder* r)
    {
        // NAN marks silence because it compares equal to nothing, so a frame without a send cannot
        // pass for a sent 0. Tests that expect silence must use isnan.
        std::vector<float> out;
        for (const auto& frame : r->frames) {
            EXPECT_LE(frame.size(), 1u);
            out.push_back(frame.empty() ? NAN : frame[0].value);
        }
        return out;
    }
};

// The first sender has another sender right behind it, yet both values arrive at module 2, in
// module order. Module 3 also qualifies as a receiver but gets nothing, since the search stops at
// the first match.
TEST_F(SendParam, SendsToTheFirstLaterModuleThatIsNotASender)
{
    _ackLeaf* l = Leaf({Sender(700, {F(3)}), Sender(700, {F(4)}), acmsc::RecorderModule(), acmsc::RecorderModule()});
    Run(l, 2);
    Recorder* first = RecorderAt(l, 2);
    ASSERT_EQ(first->frames.size(), 2u);
    for (const auto& frame : first->frames) {
        ASSERT_EQ(frame.size(), 2u);
        EXPECT_FLOAT_EQ(frame[0].value, 3);
        EXPECT_FLOAT_EQ(frame[1].value, 4);
    }
    for (const auto& frame : RecorderAt(l, 3)->frames)
        EXPECT_TRUE(frame.empty());
}

// 0.25 + 0.5 = 0.75. Two frames are run and the rate is still 0.75, not 1.5, so the sum starts
// afresh in each frame.
TEST_F(SendParam, TwoSendersBothReachOneAddingReceiverInTheSameFrame)
{
    _ackLeaf* l = Leaf({Sender(700, {F(0.25f)}), Sender(700, {F(0.5f)}), Mod(650, {0})});
    Run(l, 2);
    EXPECT_FLOAT_EQ(l->status.localTimeRate, 0.75f);
    EXPECT_TRUE(l->status.leafFlags & ACK_LEAF_TIME_RATE);
}

// The indexes are out of numeric order on purpose: a receiver called in sorted order would see 1,
// 5, 9 and fail.
TEST_F(SendParam, ASendListOfThreeCallsTheReceiverThreeTimesInListOrder)
{
    _ackLeaf* l = Leaf({Sender(700, {F(1.5f)}, {5, 1, 9}), acmsc::RecorderModule()});
    Run(l, 2);
    Recorder* r = RecorderAt(l, 1);
    ASSERT_EQ(r->frames.size(), 2u);
    for (const auto& frame : r->frames) {
        ASSERT_EQ(frame.size(), 3u);
        const unsigned want[] = {5, 1, 9};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(frame[i].index, want[i]);
            EXPECT_FLOAT_EQ(frame[i].value, 1.5f);
        }
    }
}

// The receiver stands before the senders, and the search looks forward only. The senders end up
// off but still report themselves as send-param modules.
TEST_F(SendParam, ASenderWithoutALaterNonSenderNeverSends)
{
    _ackLeaf* l = Leaf({acmsc::RecorderModule(), Sender(700, {F(1)}), Sender(703, {F(60), F(0), F(10), 0, 0})});
    Run(l, 3);
    for (const auto& frame : RecorderAt(l, 0)->frames)
        EXPECT_TRUE(frame.empty());
    EXPECT_TRUE(l->ModuleAt(1)->IsOff());
    EXPECT_TRUE(l->ModuleAt(2)->IsOff());
    EXPECT_TRUE(l->ModuleAt(1)->IsSendParam());
}

// IsOff is read before the first frame runs, which pins the decision to set-up. The frames run
// afterwards show that nothing leaks to the receiver.
TEST_F(SendParam, BadRecordsLeaveTheModuleOffFromSetUp)
{
    struct Case {
        const char* what;
        Module mod;
    };
    // A curve needs two keys to have a segment, so a list of one is refused.
    Module oneSplineKey = KeyedSender(710, {{F(10), F(1), 0, 0, 0, 0, 0}}, {0});
    std::vector<Case> cases = {
        {"empty send list", Sender(700, {F(1)}, {})},
        {"empty goal keys", KeyedSender(708, {}, {0})},
        {"empty add-goal keys", KeyedSender(709, {}, {0})},
        {"empty random-goal keys", KeyedSender(711, {}, {0, 0})},
        {"one spline key", oneSplineKey},
    };
    for (Case& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({c.mod, acmsc::RecorderModule()});
        EXPECT_TRUE(l->ModuleAt(0)->IsOff()) << c.what;
        Run(l, 2);
        for (const auto& frame : RecorderAt(l, 1)->frames)
            EXPECT_TRUE(frame.empty()) << c.what;
    }
}

// Loading and leaf making are split so that the send list reference, head word 0, can be replaced
// before set-up reads it. The array is static, so its address stays valid while the leaf runs.
TEST_F(SendParam, ASendListOutsideTheEffectDataTurnsTheModuleOff)
{
    LoadModules({Sender(700, {F(1)}), acmsc::RecorderModule()});
    static uint32_t outside[2] = {1, 0};
    uint32_t* head = reinterpret_cast<uint32_t*>(effect_.at(effect_.params[0]));
    head[0] = uint32_t(reinterpret_cast<uintptr_t>(outside));
    _ackLeaf* l = MakeLeaf();
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    Run(l, 1);
    EXPECT_TRUE(RecorderAt(l, 1)->frames[0].empty());
}

// The expected values are sparse: a sine is checked at a few telling frames, and frames missing
// from the map are not compared.
struct LawCase {
    const char* name;
    Module mod;
    std::map<int, float> want;  // frame -> value sent
    // Written to the branch clock before the first frame, so a law can be entered part way
    // through.
    float branchStart = 0;
};

std::map<int, float> Seq(const std::vector<float>& v)
{
    std::map<int, float> m;
    for (size_t i = 0; i < v.size(); ++i)
        m[int(i)] = v[i];
    return m;
}

TEST_F(SendParam, LawsSendTheirValuesFrameByFrame)
{
    // Bounds flags of the add law. Clamping holds at 10. Wrapping sends 10 itself and folds the
    // next sum back by the range: 10 + 1 = 11, less 10, gives 1.
    const uint32_t clamp = 1, wrap = 2;
    // A law sends its value for the current clock, so most start at 0. Acceleration 2 gives 2 t t
    // / 2: 0, 1, 4, 9, and from clock 10 it gives 100, 121, 144. A sine of period 60 over 0 to 10
    // has centre 5, its peak at frame 15 and its low at 45. The ramping add goal sums rates 0, 1,
    // 2, 3, 4, 4 to 0, 1, 3, 6, 10, 14. A spline key's first word is the time to the next key, so
    // its keys fall at 0, 10 and 20.
    std::vector<LawCase> cases = {
        {"normal", Sender(700, {F(2.5f)}), Seq({2.5f, 2.5f, 2.5f})},
        {"add clamped", Sender(701, {F(1), 0, clamp, F(0), F(10)}),
         Seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10})},
        {"add wrapped", Sender(701, {F(1), 0, wrap, F(0), F(10)}),
         Seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 1, 2})},
        {"accel", Sender(702, {F(2), 0, 0, F(0), F(0)}), Seq({0, 1, 4, 9})},
        {"sin", Sender(703, {F(60), F(0), F(10), F(0), 0}), {{0, 5}, {15, 10}, {45, 0}}},
        {"sin with phase", Sender(703, {F(60), F(0), F(10), F(90), 0}), {{0, 10}}},
        {"sin with a period of 0 holds its centre", Sender(703, {F(0), F(0), F(10), F(0), 0}), Seq({5, 5})},
        {"random add, fixed range", Sender(705, {F(3), F(3), 0, 0, 0, F(0), F(0)}), Seq({0, 3, 6, 9})},
        {"random accel from 0", Sender(706, {F(2), F(2), 0, 0, 0, F(0), F(0)}), Seq({0, 1, 4, 9})},
        {"random accel, late branch clock", Sender(706, {F(2), F(2), 0, 1, 0, F(0), F(0)}), Seq({100, 121, 144}),
         10},
        {"random sin, fixed ranges",
         Sender(707, {F(60), F(60), F(0), F(0), F(10), F(10), F(0), F(0), 0, 0}), {{0, 5}, {15, 10}}},
        {"goal fade and hold", KeyedSender(708, {GoalKey(10, 10, 0)}, {0}),
         Seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 10})},
        {"goal at once", KeyedSender(708, {GoalKey(7, 0, 0)}, {0}), Seq({7, 7})},
        // 95 = 3 x 30 + 5: five units into the segment from key 1 (40) toward key 0 (10).
        {"goal loop started late", KeyedSender(708, {GoalKey(10, 10, 1), GoalKey(40, 20, 1)}, {1}), Seq({25, 22}),
         95},
        {"add goal at a held rate", KeyedSender(709, {GoalKey(2, 0, 0)}, {0}), Seq({2, 4, 6})},
        {"add goal ramping its rate", KeyedSender(709, {GoalKey(4, 4, 0)}, {0}), Seq({0, 1, 3, 6, 10, 14})},
        {"random goal, fixed ranges", KeyedSender(711, {RandomGoalKey(10, 10, 0)}, {0, 0}),
         Seq({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10})},
        {"spline through its keys",
         KeyedSender(710, {{F(10), F(0), 0, 0, 0, 0, 0}, {F(10), F(10), 0, 0, 0, 0, 0}, {F(0), F(30), 0, 0, 0, 0, 0}},
                     {0}),
         {{0, 0}, {10, 10}, {20, 30}}},
    };
    for (LawCase& c : cases) {
        Reset();
        _ackLeaf* l = Leaf({c.mod, acmsc::RecorderModule()});
        branch_.branchTime = c.branchStart;
        // The map is ordered, so its last key is the highest frame wanted; one more is run because
        // frames count from 0. A last key of 45 means 46 frames.
        Run(l, c.want.rbegin()->first + 1);
        const std::vector<float> sent = Sent(RecorderAt(l, 1));
        for (const auto& [frame, value] : c.want)
            EXPECT_NEAR(sent[frame], value, 1e-3) << c.name << " frame " << frame;
    }
}

// An end of 2 is inclusive: frames 0, 1 and 2 send. With both flag bits set, the sending goes on
// through all six frames.
TEST_F(SendParam, NormalKeepsSendingAfterTheWindowOnlyWithKeepAffection)
{
    struct Case {
        uint32_t flags;
        int framesSending;
    };
    for (Case c : {Case{0x1 | 0x2, 6}, Case{0x1, 3}, Case{0, 3}}) {
        Reset();
        Module m = Sender(700, {F(2)});
        m.flags = c.flags;
        m.end = 2;
        _ackLeaf* l = Leaf({m, acmsc::RecorderModule()});
        Run(l, 6);
        const std::vector<float> sent = Sent(RecorderAt(l, 1));
        for (int f = 0; f < 6; ++f) {
            if (f < c.framesSending)
                EXPECT_FLOAT_EQ(sent[f], 2) << "flags " << c.flags << " frame " << f;
            else
                EXPECT_TRUE(std::isnan(sent[f])) << "flags " << c.flags << " frame " << f;
        }
    }
}

// Four leaves over 0 to 90 are 90 / 3 = 30 apart, and a step of 2 doubles that, so leaf i sends 60
// i.
TEST_F(SendParam, EqualSpaceSpreadsItsRangeOverTheBatchTimesTheStep)
{
    LoadModules({Sender(712, {F(0), F(90)}), acmsc::RecorderModule()});
    trunk_.step = 2;
    const float want[] = {0, 60, 120, 180};
    for (unsigned i = 0; i < 4; ++i) {
        _ackLeaf* l = MakeLeaf(4, i);
        Run(l, 1);
        EXPECT_FLOAT_EQ(Sent(RecorderAt(l, 1))[0], want[i]) << "leaf " << i;
    }
    // A batch of one has no gap to divide the range by. The expected value is then 90, even though
    // the step is still 2.
    _ackLeaf* single = MakeLeaf(1, 0);
    Run(single, 1);
    EXPECT_FLOAT_EQ(Sent(RecorderAt(single, 1))[0], 90);
}

TEST_F(SendParam, RandomNormalKeepsItsDrawUnlessKindThreeRedrawsOnSteppedFrames)
{
    // A fixed seed makes the draws repeatable, which the strict bounds and the inequalities below
    // depend on.
    std::srand(11);
    _ackLeaf* l = Leaf({Sender(704, {F(0), F(100), 2}), acmsc::RecorderModule()});
    Run(l, 4);
    std::vector<float> kept = Sent(RecorderAt(l, 1));
    for (float v : kept)
        EXPECT_FLOAT_EQ(v, kept[0]);
    EXPECT_GT(kept[0], 0);
    EXPECT_LT(kept[0], 100);

    Reset();
    std::srand(11);
    l = Leaf({Sender(704, {F(0), F(100), 3}), acmsc::RecorderModule()});
    Run(l, 3);
    // Frame 3 runs with step 0 and must repeat frame 2's value. Frame 4 then shows that drawing
    // resumes once time moves again.
    trunk_.step = 0;
    Run(l, 1);
    trunk_.step = 1;
    Run(l, 1);
    const std::vector<float> v = Sent(RecorderAt(l, 1));
    EXPECT_NE(v[1], v[0]);
    EXPECT_NE(v[2], v[1]);
    EXPECT_FLOAT_EQ(v[3], v[2]) << "a frame of step 0 keeps the value";
    EXPECT_NE(v[4], v[3]);
}

TEST_F(SendParam, TableDrawsAreSeededByTheLeafIndexAndTheCounter)
{
    // Kind 0: table entry makeIndex + own counter (0 at the first frame).
    LoadModules({Sender(704, {F(0), F(256), 0}), acmsc::RecorderModule()});
    // The range 0 to 256 makes the scaled draw equal the table entry itself. Each leaf is new, so
    // its own counter is 0 and only its index picks the entry.
    for (unsigned i = 0; i < 3; ++i) {
        _ackLeaf* l = MakeLeaf(3, i);
        Run(l, 1);
        EXPECT_FLOAT_EQ(Sent(RecorderAt(l, 1))[0], float(_ackEffRndTable[i])) << "leaf " << i;
    }
    // An unknown random kind draws 0.
    Reset();
    // The result is 0 although the range is 5 to 9, so an unknown kind does not fall back to the
    // low end.
    _ackLeaf* l = Leaf({Sender(704, {F(5), F(9), 7}), acmsc::RecorderModule()});
    Run(l, 1);
    EXPECT_FLOAT_EQ(Sent(RecorderAt(l, 1))[0], 0);
}

TEST_F(SendParam, ControlMessagesMoveAHeldWalkOn)
{
    // Key 0 is held at once; kind 1 jumps to key 1, kind 0 follows the jump key.
    Module m = KeyedSender(708, {GoalKey(10, 0, 0, 2), GoalKey(20, 10, 0), GoalKey(-5, 0, 0)}, {0});
    // Messages are matched by this id, which is why the later one sent to id 9 changes nothing.
    m.controlId = 4;
    _ackLeaf* l = Leaf({m, acmsc::RecorderModule()});
    Run(l, 3);
    l->_setMomentumControlId(4, 1, 1);
    Run(l, 3);
    l->_setMomentumControlId(9, 1, 2);  // another control id: ignored
    l->_setMomentumControlId(4, 1, 3);  // no key 3: ignored
    Run(l, 1);
    l->_setMomentumControlId(4, 0, 0);  // key 1's jump key is 0
    Run(l, 1);
    const std::vector<float> v = Sent(RecorderAt(l, 1));
    // Frames 0 to 2 hold key 0. The jump starts a ten-frame walk from 10 to 20, so frame 3 still
    // sends 10 and 11, 12, 13 follow. Had either ignored message acted, frame 6 would not be 13.
    // The last message returns to key 0, which has time 0 and so sends 10 at once.
    const float want[] = {10, 10, 10, 10, 11, 12, 13, 10};
    for (int f = 0; f < 8; ++f)
        EXPECT_NEAR(v[f], want[f], 1e-4) << "frame " << f;
}

TEST_F(SendParam, AddGoalAndRandomGoalFollowControlMessagesToo)
{
    struct Case {
        const char* name;
        Module mod;
        std::vector<float> want;  // two frames, the jump to key 1, two frames
    };
    const std::vector<Case> cases = {
        // The rate jumps from 1 to key 1's 3 at once; the sum goes on from 2.
        {"add goal", KeyedSender(709, {GoalKey(1, 0, 0), GoalKey(3, 0, 0)}, {0}), {1, 2, 5, 8}},
        {"random goal", KeyedSender(711, {RandomGoalKey(10, 0, 0), RandomGoalKey(20, 10, 0)}, {0, 0}),
         {10, 10, 10, 11}},
    };
    for (const Case& c : cases) {
        Reset();
        Module m = c.mod;
        m.controlId = 2;
        _ackLeaf* l = Leaf({m, acmsc::RecorderModule()});
        Run(l, 2);
        // Sent between frames 1 and 2, so its effect first shows in the third value. The random
        // goal starts its walk there, which is why it sends 10 once more before 11.
        l->_setMomentumControlId(2, 1, 1);
        Run(l, 2);
        const std::vector<float> v = Sent(RecorderAt(l, 1));
        for (size_t f = 0; f < c.want.size(); ++f)
            EXPECT_NEAR(v[f], c.want[f], 1e-4) << c.name << " frame " << f;
    }
}

// Two proceeding keys of time 0 use up no time, so a walk looking for the current segment could go
// round without end. The module turns off and sends nothing.
TEST_F(SendParam, GoalWithOnlyInstantLoopingKeysTurnsItselfOff)
{
    _ackLeaf* l = Leaf({KeyedSender(708, {GoalKey(1, 0, 1), GoalKey(2, 0, 1)}, {0}), acmsc::RecorderModule()});
    Run(l, 2);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    for (const auto& frame : RecorderAt(l, 1)->frames)
        EXPECT_TRUE(frame.empty());
}

// The cycle adds up to -10, so walking it never uses up the elapsed time. Returning from Run at
// all is part of what is checked.
TEST_F(SendParam, GoalKeysOfNegativeTimeCannotLoopForever)
{
    _ackLeaf* l = Leaf({KeyedSender(708, {GoalKey(1, -5, 1), GoalKey(2, -5, 1)}, {0}), acmsc::RecorderModule()});
    Run(l, 2);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
}

// The one key proceeds to itself after two frames. The first frame must send and the fifth must be
// silent; the exact frame of the stop is left open.
TEST_F(SendParam, AddGoalComingBackToItsStartingKeyTurnsOff)
{
    _ackLeaf* l = Leaf({KeyedSender(709, {GoalKey(1, 2, 1)}, {0}), acmsc::RecorderModule()});
    Run(l, 5);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    const std::vector<float> v = Sent(RecorderAt(l, 1));
    EXPECT_FALSE(std::isnan(v[0]));
    EXPECT_TRUE(std::isnan(v[4]));
}

TEST_F(SendParam, FactoriesOfTheThreeFamiliesReturnNullWhenTheKitHeapIsFull)
{
    LoadModules({Sender(700, {F(1)})});
    ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);
    ASSERT_EQ(inst_->SetCurrentMomData(0, 0), 1);
    // Large blocks take most of the heap, then blocks of 8 take up the remains, so that even a
    // small module finds no room. The vector grows on the C++ heap.
    std::vector<void*> blocks;
    while (void* p = SpkHeapAlloc(64, 0))
        blocks.push_back(p);
    while (void* p = SpkHeapAlloc(8, 0))
        blocks.push_back(p);
    unsigned factories = 0;
    // EXPECT rather than ASSERT keeps the test going after a failure, so the blocks are still
    // given back at the end. The total below guards against a family that lists too few entries
    // and passes by skipping the loop.
    for (AcmModuleFamily f : {AcmSendParamModules(), AcmMaterialColorModules(), AcmCameraTurnUvTimeModules()}) {
        for (unsigned i = 0; i < f.count; ++i, ++factories)
            EXPECT_EQ(f.entries[i].setup(&trunk_, &branch_, nullptr), nullptr) << f.entries[i].id();
    }
    EXPECT_EQ(factories, 13u + 8u + 6u);
    for (void* p : blocks)
        SpkHeapFree(p, 0);
}

}  // namespace
