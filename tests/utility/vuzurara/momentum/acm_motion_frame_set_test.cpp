/*
 * Runs module 502 on a leaf and compares the frame numbers its scene object was given with a
 * running sum worked out in the test. A second case gives the module a leaf with no scene object
 * and expects it to be off after one frame.
 */
#include "tests/utility/vuzurara/momentum/acm_motion_fixture.h"

namespace {

using acmmt::F;

class MotionFrameSet : public acmmt::MotionTest {};

TEST_F(MotionFrameSet, AdvancesBySpeedTimesStepUntilTheEnd)
{
    struct Case {
        float speed, start, end, step;
        float last;  // the frame it stops at; -1: never stops
    };
    const Case cases[] = {
        {1.5f, 2, -1, 1, -1},
        {4, 0, 30, 1, 32},
        {4, 0, 30, 0.5f, 30},
        {2, 40, 30, 1, 40},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.end);
        SCOPED_TRACE(k.step);
        Reset();
        _ackLeaf* l = MotionLeaf({acmsc::Mod(502, {0, F(k.speed), F(k.start), F(k.end)})}, 0, 1, {60});
        trunk_.step = k.step;
        Play(l, 100);
        const std::vector<float> frames = LastFrames(Object(l));
        float expected = k.start;
        for (size_t f = 0; f < frames.size(); ++f) {
            SCOPED_TRACE(f);
            // The end is tested before the step is added, so the last frame may pass it: 28 is
            // below 30, so 32 is still shown. Afterwards -1 is expected, except that a start
            // already past the end is shown once.
            const bool advances = k.last < 0 || expected < k.end;
            if (advances)
                expected += k.speed * k.step;
            EXPECT_EQ(frames[f], advances ? expected : (f == 0 ? k.start : -1.0f));
        }
        if (k.last >= 0) {
            EXPECT_EQ(expected, k.last);
        }
    }
}

TEST_F(MotionFrameSet, LeafWithoutSceneObjectSwitchesItOff)
{
    _ackLeaf* l = MotionLeaf({acmsc::Mod(502, {0, F(1), F(0), F(-1)})}, 6, 0, {});
    ASSERT_EQ(l->status.spangle, nullptr);
    Frame(l);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
}

}  // namespace
