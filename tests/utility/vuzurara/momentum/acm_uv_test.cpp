/*
 * Checks the modules that shift or set a leaf's texture rectangle. The tests build a leaf from a
 * list of modules, run it frame by frame and read the four corner values back from its primitive;
 * the scroll tests compare them with the unit rectangle plus an offset. The first Run call handles
 * time 0, so reaching time t takes t + 1 runs. Modules that send values stand before the module
 * that receives them in the list.
 */
#include <gtest/gtest.h>

#include <string>

#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "tests/utility/vuzurara/momentum/acm_module_fixture.h"
#include "utility/vuzurara/momentum/acm_uv.h"

namespace {

using acmsc::F;
using acmsc::Mod;
using acmsc::Module;

struct Rect {
    float u0, v0, u1, v1;
};

// Sends one value to each listed index. A non-negative end is the last time it sends, so an end of
// 1 covers times 0 and 1.
Module Sender(float value, const std::vector<uint32_t>& indexes, float end = -1)
{
    Module m = Mod(700);
    m.param = acmsc::SendParam({F(value)}, indexes);
    m.end = end;
    return m;
}

// The two trailing zeros are placeholders that the u and v tables replace at positions 4 and 5. A
// table row holds a start angle, an end angle and the offset per degree.
Module CameraScroll(const std::vector<std::vector<uint32_t>>& uRanges,
                    const std::vector<std::vector<uint32_t>>& vRanges)
{
    Module m = Mod(300, {F(1), F(2), F(3), 0, 0, 0});
    m.param.ListAt(4, uRanges);
    m.param.ListAt(5, vRanges);
    return m;
}

class Uv : public acmsc::SendColourTest {
protected:
    _ackLeaf* Quad(const std::vector<Module>& mods) { return Leaf(mods, 8); }

    void ExpectRect(_ackLeaf* l, Rect want, const std::string& what, float tolerance = 1e-5f)
    {
        auto* p = dynamic_cast<SpkSpanglePrimitive*>(l->status.spangle);
        // ASSERT_NE leaves only this helper when the cast fails; the calling test carries on.
        ASSERT_NE(p, nullptr);
        EXPECT_NEAR(p->leafU0, want.u0, tolerance) << what;
        EXPECT_NEAR(p->leafV0, want.v0, tolerance) << what;
        EXPECT_NEAR(p->leafU1, want.u1, tolerance) << what;
        EXPECT_NEAR(p->leafV1, want.v1, tolerance) << what;
    }
    // The frame's offset of the unit rectangle the leaf starts from.
    void ExpectOffset(_ackLeaf* l, float u, float v, const std::string& what, float tolerance = 1e-5f)
    {
        ExpectRect(l, {u, v, 1 + u, 1 + v}, what, tolerance);
    }
};

TEST_F(Uv, ScrollNormalWrapsItsOffsetIntoOneUnit)
{
    _ackLeaf* l = Quad({Mod(301, {F(0.25f), F(0.5f), 0, 0})});
    // Time t gives 0.25t and 0.5t with whole units dropped: at time 3, u is 0.75 and v is 1.5,
    // which becomes 0.5.
    const float u[] = {0, 0.25f, 0.5f, 0.75f, 0};
    const float v[] = {0, 0.5f, 0, 0.5f, 0};
    for (int t = 0; t < 5; ++t) {
        Run(l, 1);
        ExpectOffset(l, u[t], v[t], "time " + std::to_string(t));
    }
}

TEST_F(Uv, ScrollOffsetsLastOneFrameUnlessAffectionIsKept)
{
    struct Case {
        uint32_t flags;
        float lastU;  // offset in the frame after the window
    };
    // Four runs cover times 0 to 3 and the window ends at 2, so the check sees the first frame
    // outside it. With both flags the offset of time 2 stays, 2 x 0.25 = 0.5; flag 0x1 alone does
    // not hold it.
    for (Case c : {Case{0, 0}, Case{0x1, 0}, Case{0x1 | 0x2, 0.5f}}) {
        Reset();
        Module m = Mod(301, {F(0.25f), F(0), 0, 0});
        m.flags = c.flags;
        m.end = 2;
        _ackLeaf* l = Quad({m});
        Run(l, 4);
        ExpectOffset(l, c.lastU, 0, "flags " + std::to_string(c.flags));
    }
}

TEST_F(Uv, ScrollSinSwingsBetweenItsBounds)
{
    struct Case {
        float phase;
        std::vector<std::pair<int, float>> u;  // time, u
    };
    // The swing has a period of 60 and runs around the midpoint 0.4 with a reach of 0.2: at time
    // 15 it is a quarter through, 0.4 + 0.2 = 0.6. A phase of 90 degrees starts it at that peak.
    for (const Case& c : {Case{0, {{0, 0.4f}, {15, 0.6f}, {30, 0.4f}, {45, 0.2f}}}, Case{90, {{0, 0.6f}, {30, 0.2f}}}}) {
        Reset();
        _ackLeaf* l = Quad({Mod(302, {F(60), F(0.2f), F(0.6f), F(0.6f), F(0.2f), F(c.phase), 0})});
        int frame = 0;
        for (const auto& [t, u] : c.u) {
            // Runs just the frames still needed: 1 for time 0, then 15 more to reach time 15.
            Run(l, t + 1 - frame);
            frame = t + 1;
            // The v bounds are the u bounds swapped: the same swing.
            ExpectOffset(l, u, u, "phase " + std::to_string(c.phase) + " time " + std::to_string(t), 1e-4f);
        }
    }
}

TEST_F(Uv, CameraDirectionMapsTheYawThroughItsRanges)
{
    _ackLeaf* l = Quad({CameraScroll({{F(0), F(90), F(0.01f)}}, {{F(0), F(90), F(0.01f)}})});
    struct Case {
        float x;
        float u;
    };
    // A camera at (1, 0, 1) has a yaw of 45 degrees, giving 45 x 0.01 = 0.45. The mirrored camera
    // gives -0.45, which wraps to 0.55. Both are level with the target, so v stays 0.
    for (Case c : {Case{1, 0.45f}, Case{-1, 0.55f}}) {
        Camera(SpVector(c.x, 0, 1), SpVector(0, 0, 0));
        Run(l, 1);
        ExpectOffset(l, c.u, 0, "camera x " + std::to_string(c.x), 1e-3f);
    }
}

TEST_F(Uv, CameraDirectionRangesAccumulateUpToTheOneHoldingTheAngle)
{
    const std::vector<std::vector<uint32_t>> two = {{F(0), F(30), F(0.01f)}, {F(30), F(90), F(0.002f)}};
    struct Case {
        float angle;
        float want;
    };
    _ackLeaf* l = Quad({CameraScroll(two, two)});
    const auto* m = static_cast<const _acmUvScrollByCameraDirection*>(l->ModuleAt(0));
    ASSERT_FALSE(m->IsOff());
    // The u table's pointer sits 16 bytes into the parameters, after four 4-byte values. This read
    // depends on that layout and has to change with it.
    const AcmParamList* table = *reinterpret_cast<AcmParamList* const*>(reinterpret_cast<const uint8_t*>(m->param) + 16);
    // For 45 degrees the first range counts in full and the second in part: 30 x 0.01 + 15 x 0.002
    // = 0.33. The negative angle mirrors this to 1 - 0.33 = 0.67, and 120 lies past the last range
    // and gives 0.
    for (Case c : {Case{20, 0.2f}, Case{45, 0.33f}, Case{-45, 0.67f}, Case{120, 0}}) {
        EXPECT_NEAR(AcmUvRangeOffset(table, c.angle), c.want, 1e-5f) << c.angle;
    }
}

// One empty table switches off both directions: the u table alone would give 0.45 for this camera.
TEST_F(Uv, CameraDirectionWithAnEmptyTableIsOff)
{
    _ackLeaf* l = Quad({CameraScroll({{F(0), F(90), F(0.01f)}}, {})});
    Camera(SpVector(1, 0, 1), SpVector(0, 0, 0));
    Run(l, 1);
    EXPECT_TRUE(l->ModuleAt(0)->IsOff());
    ExpectOffset(l, 0, 0, "no offset");
}

TEST_F(Uv, UvSetTakesWhatItIsSentForOneFrame)
{
    // Mode 0 sets (u, v); mode 1 sets the corners; two senders add up.
    _ackLeaf* two = Quad({Sender(0.3f, {0}), Sender(0.2f, {1}), Mod(303, {0, 0})});
    Run(two, 1);
    ExpectRect(two, {0.3f, 0.2f, 1.3f, 1.2f}, "two values");

    Reset();
    _ackLeaf* four =
        Quad({Sender(0.25f, {0, 1}, 1), Sender(0.5f, {2, 3}, 1), Sender(0.25f, {2, 7}, 1), Mod(303, {1, 0})});
    Run(four, 2);
    ExpectRect(four, {0.25f, 0.25f, 0.75f, 0.5f}, "four values");
    Run(four, 1);
    ExpectRect(four, {0, 0, 0, 0}, "nothing sent");
}

}  // namespace
