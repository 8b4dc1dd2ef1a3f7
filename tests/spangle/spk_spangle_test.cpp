/*
 * Checks the state and arithmetic that spangles take from their base class, and the motion and
 * surface settings that SpkSpangleObject keeps. Its fixture builds on KitHeapTest, and the tests
 * create a spangle with new, drive it by writing its public fields or calling its methods, and
 * delete it at the end. Two helpers compare whole colours and matrices, so a test can state its
 * expected result as one value. Where a call must leave something alone or fill it completely, the
 * test plants a recognisable value first and looks for it afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "spangle/kernel/hy_spk_spangle.h"
#include "tests/spangle/kit_heap_fixture.h"

namespace {

// The smallest concrete spangle: the base's behaviour with a resource binder.
class PlainSpangle : public SpkSpangleBase {
public:
    int AttachResource(SpkEssenceBase*) override { return 0; }
};

SpColorReal Rgba(float r, float g, float b, float a)
{
    SpColorReal c;
    c.r = r;
    c.g = g;
    c.b = b;
    c.a = a;
    return c;
}

// Colours pass within the few-ulp tolerance of EXPECT_FLOAT_EQ. The checks are non-fatal, so one
// call reports each component that differs.
void ExpectColor(const SpColorReal& got, const SpColorReal& want)
{
    EXPECT_FLOAT_EQ(got.r, want.r);
    EXPECT_FLOAT_EQ(got.g, want.g);
    EXPECT_FLOAT_EQ(got.b, want.b);
    EXPECT_FLOAT_EQ(got.a, want.a);
}

void ExpectUnit(const SpMatrix& m)
{
    // The diagonal of a flat 4 x 4 matrix sits at indices 0, 5, 10 and 15, which are the multiples
    // of 5 below 16. The comparison is exact, so a rounded value would fail.
    for (int i = 0; i < 16; i++)
        EXPECT_EQ(m.m[i], (i % 5 == 0) ? 1.0f : 0.0f) << "element " << i;
}

class KitSpangle : public KitHeapTest {
protected:
    KitSpangle() : KitHeapTest(16 * 1024, true) {}
};

TEST_F(KitSpangle, NewSpangleStartsUnitWithClearColoursAndDefaultSettings)
{
    PlainSpangle* s = new PlainSpangle();
    ASSERT_NE(s, nullptr);
    // Holds only if new on a spangle draws from the fixture's area and not from the ordinary C++
    // heap.
    EXPECT_TRUE(InArea(s));
    EXPECT_EQ(std::memcmp(s->tag, "SPSB", 4), 0);
    ExpectUnit(s->worldMatrix);
    ExpectColor(s->materialColor, Rgba(0, 0, 0, 0));
    ExpectColor(s->generalColor, Rgba(0, 0, 0, 0));
    EXPECT_EQ(s->blendMode, 3u);
    EXPECT_EQ(s->sortBias, 0);
    EXPECT_EQ(s->sortFlags, 1);
    EXPECT_EQ(s->primitiveFlags, 0u);
    delete s;
}

TEST_F(KitSpangle, ColourControlCombinesComponentwise)
{
    struct Case {
        // An int instead of the enum, so that the table can also hold values such as 7 and -1.
        int mode;
        SpColorReal start, c, want;
    };
    // Mode 0 multiplies (0.5 * 2 = 1), mode 1 adds (1 + -1 = 0), mode 2 subtracts (1 - -1 = 2) and
    // mode 3 replaces. Modes 4, 7 and -1 leave the start colour as it was. Results are not
    // clamped: adding reaches 2.5 and subtracting gives an alpha of 0.25 - 0.75 = -0.5.
    const Case cases[] = {
        {0, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(2.0f, 0.5f, 0.0f, 4.0f), Rgba(1.0f, 0.5f, 0.0f, 1.0f)},
        {1, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.25f, -1.0f, 0.5f, 0.75f), Rgba(0.75f, 0.0f, 2.5f, 1.0f)},
        {2, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.25f, -1.0f, 0.5f, 0.75f), Rgba(0.25f, 2.0f, 1.5f, -0.5f)},
        {3, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.1f, 0.2f, 0.3f, 0.4f), Rgba(0.1f, 0.2f, 0.3f, 0.4f)},
        {4, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.1f, 0.2f, 0.3f, 0.4f), Rgba(0.5f, 1.0f, 2.0f, 0.25f)},
        {7, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.1f, 0.2f, 0.3f, 0.4f), Rgba(0.5f, 1.0f, 2.0f, 0.25f)},
        {-1, Rgba(0.5f, 1.0f, 2.0f, 0.25f), Rgba(0.1f, 0.2f, 0.3f, 0.4f), Rgba(0.5f, 1.0f, 2.0f, 0.25f)},
    };
    PlainSpangle* s = new PlainSpangle();
    ASSERT_NE(s, nullptr);
    for (const Case& k : cases) {
        SCOPED_TRACE(k.mode);
        const auto mode = static_cast<SPK_COLOR_BLEND_MODE>(k.mode);
        s->materialColor = k.start;
        // The 9s mark the colour that the call must not touch. The second half swaps the roles,
        // which would expose a control that writes to the wrong field.
        s->generalColor = Rgba(9, 9, 9, 9);
        s->CtrlMaterialColor(mode, &k.c);
        ExpectColor(s->materialColor, k.want);
        ExpectColor(s->generalColor, Rgba(9, 9, 9, 9));

        s->generalColor = k.start;
        s->materialColor = Rgba(9, 9, 9, 9);
        s->CtrlGeneralColor(mode, &k.c);
        ExpectColor(s->generalColor, k.want);
        ExpectColor(s->materialColor, Rgba(9, 9, 9, 9));
    }
    delete s;
}

TEST_F(KitSpangle, AddThenSubtractRestoresTheColour)
{
    // These values are short sums of powers of two, so adding and subtracting is exact in float.
    // They also rule out clamping between the steps: 3 + 0.5 - 0.5 must give 3, while a limit of 1
    // would give 0.5.
    const SpColorReal starts[] = {Rgba(0, 0, 0, 0), Rgba(0.5f, 0.25f, 1.0f, 0.75f), Rgba(-2.0f, 3.0f, 0.125f, 1.0f)};
    const SpColorReal c = Rgba(0.25f, 0.5f, 0.125f, 0.0625f);
    PlainSpangle* s = new PlainSpangle();
    ASSERT_NE(s, nullptr);
    for (const SpColorReal& start : starts) {
        s->materialColor = start;
        s->CtrlMaterialColor(SPK_COLOR_BLEND_ADD, &c);
        s->CtrlMaterialColor(SPK_COLOR_BLEND_SUB, &c);
        ExpectColor(s->materialColor, start);
    }
    delete s;
}

TEST_F(KitSpangle, BaseNodeQueriesWriteTheUnitMatrixAndReturnZero)
{
    PlainSpangle* s = new PlainSpangle();
    ASSERT_NE(s, nullptr);
    SpkSpangleBase* base = s;
    SpMatrix in;
    SpkMatrixUnit(&in);
    // The input is made different from the unit matrix, so a query that merely copied it to the
    // output would fail.
    SpkMatrixTranslateXYZ(&in, 4, 5, 6, nullptr);
    char name[] = "root";
    for (int query = 0; query < 4; query++) {
        SCOPED_TRACE(query);
        SpMatrix out;
        // Every element starts as a huge finite float, so one that the query leaves unwritten
        // cannot pass for 0 or 1. The result starts at -1 for the same reason.
        std::memset(out.m, 0x7F, sizeof(out.m));
        int r = -1;
        switch (query) {
        case 0: r = base->GetNodeMatrix(&out, 5u); break;
        case 1: r = base->GetNodeConverted(&out, &in, 5); break;
        case 2: r = base->GetNodeMatrix(&out, name); break;
        case 3: r = base->GetNodeConverted(&out, &in, name); break;
        }
        EXPECT_EQ(r, 0);
        ExpectUnit(out);
    }
    delete s;
}

TEST_F(KitSpangle, DistanceToAPointIsSquared)
{
    PlainSpangle* s = new PlainSpangle();
    ASSERT_NE(s, nullptr);
    SpkSpangleBase* base = s;
    // The spangle's position is the translation in its world matrix. From (1, 2, 3) to (1, 2, 5)
    // is 2 * 2 = 4, and to (4, 6, 3) it is 9 + 16 = 25, with no square root taken.
    SpkMatrixTranslateXYZ(&s->worldMatrix, 1, 2, 3, nullptr);
    SpVector p(1, 2, 5);
    EXPECT_FLOAT_EQ(base->GetDistanceToCamera(&p), 4.0f);
    SpVector q(4, 6, 3);
    EXPECT_FLOAT_EQ(base->GetDistanceToCamera(&q), 25.0f);
    // The cast picks the camera overload, since a bare nullptr would fit the vector one as well.
    // No squared distance can be negative, so -1 is distinct from a real answer.
    EXPECT_EQ(base->GetDistanceToCamera(static_cast<SpkCamera*>(nullptr)), -1.0f);
    EXPECT_EQ(base->GetZDistanceToCamera(nullptr), -1.0f);
    delete s;
}

TEST_F(KitSpangle, ObjectKeepsMotionFramesLinkAndSurface)
{
    SpkSpangleObject* o = new SpkSpangleObject();
    ASSERT_NE(o, nullptr);
    SpkSpangleBase* s = o;
    EXPECT_EQ(std::memcmp(o->tag, "SBPM", 4), 0);
    EXPECT_EQ(s->GetTextureSurfaceNumber(), -1);
    EXPECT_EQ(s->AttachResource(nullptr), 0);

    s->SetMotionFrame(1, 12.5f);
    s->SetMotionFrame(2, 30.0f);
    // The overload without an index writes frame 0. It is called last to show that frames 1 and 2
    // survive it.
    s->SetMotionFrame(7.0f);
    EXPECT_EQ(s->GetMotionFrame(0), 7.0f);
    EXPECT_EQ(s->GetMotionFrame(1), 12.5f);
    EXPECT_EQ(s->GetMotionFrame(2), 30.0f);
    // Indices past the three frames touch nothing beside them.
    s->SetMotionFrame(3, 99.0f);
    EXPECT_EQ(s->GetMotionFrame(3), 0.0f);
    // Still zero after the write to index 3, so the 99 did not land in the link frame.
    EXPECT_EQ(s->GetMotionLinkFrame(), 0.0f);

    s->SetMotionLinkFrame(40.0f, 0.25f);
    EXPECT_EQ(s->GetMotionLinkFrame(), 40.0f);
    EXPECT_EQ(s->GetMotionLinkRate(), 0.25f);
    s->SetTextureSurfaceNumber(2);
    EXPECT_EQ(s->GetTextureSurfaceNumber(), 2);
    delete o;
}

}  // namespace
