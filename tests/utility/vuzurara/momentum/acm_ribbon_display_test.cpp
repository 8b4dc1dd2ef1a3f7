// The ribbon modules on the test display: a billboard tail behind a leaf
// that crosses the screen, and a blur belt between two nodes of a swinging
// stand-in model, run and drawn into a rendered environment and read back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/momentum/acm_ribbon_fixture.h"
#include "utility/vuzurara/ack_leaf.h"

namespace {

using ackt::kWhite;

class RibbonDisplay : public ackt::AckLeafDisplayTest {
protected:
    void TearDown() override
    {
        Forget();
        delete model_;
        model_ = nullptr;
        AckLeafDisplayTest::TearDown();
    }

    // One white-textured primitive leaf running the module record.
    void Play(const acmtx::Module& module)
    {
        PlayLeaf(PrimitiveLeaf({acmtx::WrittenMom(module)}), ackt::TexturePackage(kWhite), model_);
    }

    // One frame with the leaf at (x, y, 0) and the model at motion frame f:
    // the leaf runs, the environment clears and projects, the leaf draws.
    void Frame(float x, float y, float f)
    {
        if (model_)
            model_->SetMotionFrame(f);
        RenderLeafAt(x, y, 0, true);
    }

    std::array<uint8_t, 4> At(float x, float y) { return PixelAt(x, y); }
    bool Background(float x, float y) { return IsBackgroundAt(x, y); }

    acmrb::StandInModel* model_ = nullptr;
};

TEST_F(RibbonDisplay, BillboardTailLeavesAFadingStripAlongTheLeafsPath)
{
    _acmBillboardTailParam p = acmrb::TailParam();
    p.historyPoints = 8;
    p.segments = 8;
    p.alphaStep = 0.1f;
    p.headWidth = p.tailWidth = 0.8f;
    p.blendMode = SPK_PRIM_BLEND_ALPHA;
    p.color[1] = p.color[2] = 0;
    Play(acmrb::Record(_acmBillboardTail::GetId(), p));
    // The leaf crosses from x = -3 to x = 3 along y = 0, half a unit a frame;
    // the strip then reaches back about 3.6 units from the head.
    for (int f = 0; f <= 12; f++)
        Frame(-3.0f + 0.5f * float(f), 0, 0);
    const auto head = At(2.7f, 0);
    const auto tail = At(0.0f, 0);
    EXPECT_GT(head[0], 200) << "the recent path carries the colour";
    EXPECT_LT(head[1], 30);
    EXPECT_LT(head[2], 30);
    EXPECT_GT(tail[0], 40) << "the older path too, fainter";
    EXPECT_LT(tail[0] + 60, head[0]) << "alpha falls toward the tail end";
    for (float x : {-1.0f, 0.0f, 1.0f, 2.0f})
        EXPECT_LE(At(x, 0)[0], At(x + 0.5f, 0)[0]) << x;
    EXPECT_TRUE(Background(-2.5f, 0)) << "the path older than the history";
    EXPECT_TRUE(Background(3.6f, 0)) << "ahead of the leaf";
    EXPECT_TRUE(Background(1.0f, 1.5f)) << "well off the path";
    EXPECT_TRUE(Background(1.0f, -1.5f)) << "well off the path";
}

TEST_F(RibbonDisplay, BlurBeltCoversTheBandSweptBetweenTwoNodes)
{
    // A rod turning about the origin 10 degrees a frame from -60 degrees
    // (measured from +y toward +x); node 0 sits on it at radius 1, node 1 at 3.
    constexpr float kDegree = float(M_PI) / 180.0f;
    model_ = new acmrb::StandInModel([](SpMatrix* out, unsigned node, float f) {
        const float a = (-60.0f + 10.0f * f) * kDegree;
        const float r = node == 0 ? 1.0f : 3.0f;
        SpkMatrixUnit(out);
        const SpVector t(r * std::sin(a), r * std::cos(a), 0, 1);
        SpkMatrixSetTranslate(out, &t);
    });
    _acmBlurBeltParam p = acmrb::BeltParam();
    p.blendMode = SPK_PRIM_BLEND_ALPHA;
    p.edge[0].color[0] = p.edge[1].color[0] = 0.2f;
    p.edge[0].color[1] = p.edge[1].color[1] = 0.6f;
    Play(acmrb::Record(_acmBlurBelt::GetId(), p));
    for (int f = 0; f <= 12; f++)
        Frame(0, 0, float(f));
    // The rod is now at 60 degrees; the last samples reach back to about -20.
    auto polar = [](float degrees, float r) {
        return std::pair<float, float>(r * std::sin(degrees * kDegree), r * std::cos(degrees * kDegree));
    };
    for (float degrees : {0.0f, 20.0f, 40.0f, 55.0f}) {
        for (float r : {1.3f, 2.0f, 2.7f}) {
            SCOPED_TRACE(testing::Message() << degrees << " degrees, radius " << r);
            const auto [x, y] = polar(degrees, r);
            const auto c = At(x, y);
            EXPECT_GT(c[2], 180) << "inside the swept band";
            EXPECT_GT(c[1], 100);
            EXPECT_LT(c[0], 90);
        }
    }
    for (const auto& [degrees, r] : std::vector<std::pair<float, float>>{{20, 3.6f}, {20, 0.4f}, {-50, 2}, {80, 2}}) {
        SCOPED_TRACE(testing::Message() << degrees << " degrees, radius " << r);
        const auto [x, y] = polar(degrees, r);
        EXPECT_TRUE(Background(x, y)) << "outside the band";
    }
}

}  // namespace
