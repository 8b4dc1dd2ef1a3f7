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

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class RibbonDisplay : public ackt::AckDisplayTest {
protected:
    void SetUp() override
    {
        AckDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_GT(AcmRegisterGameModules(moms_), 0);
    }
    void TearDown() override
    {
        delete leaf_;
        leaf_ = nullptr;
        delete model_;
        model_ = nullptr;
        delete inst_;
        inst_ = nullptr;
        AckDisplayTest::TearDown();
    }

    // One white-textured primitive leaf running the module record.
    void Play(const acmtx::Module& module)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.drawType = SPK_PRIM_BLEND_ALPHA;
        leaf.lists[0] = {0};
        ackw::Mom mom;
        mom.momentumId = module.id;
        mom.start = module.start;
        mom.end = module.end;
        mom.param = module.block.words;
        ackw::MomList list;
        list.moms = {mom};
        leaf.momLists = {list};
        ackw::Branch branch;
        branch.leaves = {leaf};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        ackw::Effect effect;
        effect.trunks = {trunk};
        effect_ = ackw::WriteABDA(effect);
        package_ = ackw::WriteABRS(ackt::TexturePackage(kWhite));
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_NE(NearestTexture(inst_, 0), nullptr);
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);
        std::memset(static_cast<void*>(&trunkStatus_), 0, sizeof(trunkStatus_));
        std::memset(static_cast<void*>(&branchStatus_), 0, sizeof(branchStatus_));
        trunkStatus_.dataInst = inst_;
        trunkStatus_.momServer = moms_;
        trunkStatus_.step = trunkStatus_.fixedStep = 1.0f;
        trunkStatus_.color.r = trunkStatus_.color.g = trunkStatus_.color.b = trunkStatus_.color.a = 1.0f;
        branchStatus_.coordinateObject = model_;
        _ackLeafSetup setup{1, 0, 0, 0, 0};
        leaf_ = new _ackLeaf(&trunkStatus_, &branchStatus_, &setup);
        ASSERT_FALSE(leaf_->InError());
    }

    // One frame with the leaf at (x, y, 0) and the model at motion frame f:
    // the leaf runs, the environment clears and projects, the leaf draws.
    void Frame(float x, float y, float f)
    {
        SpMatrix at;
        SpkMatrixUnit(&at);
        const SpVector t(x, y, 0, 1);
        SpkMatrixSetTranslate(&at, &t);
        if (model_)
            model_->SetMotionFrame(f);
        inst_->SetCurrentLeafData(0);
        leaf_->ServerExec(&at);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        // An environment without entries clears only on its first render.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        leaf_->ServerDraw(nullptr);
        leaf_->ServerPostExec();
        endFrame();
    }

    // The pixel of the world point (x, y, 0); glReadPixels counts rows from
    // the bottom, as world y runs.
    std::array<uint8_t, 4> At(float x, float y)
    {
        const auto p = Project(x, y);
        return pixel(p.first, p.second);
    }
    bool Background(float x, float y) { return IsBackground(Project(x, y).first, Project(x, y).second); }

    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackTrunkStatus trunkStatus_;
    _ackBranchStatus branchStatus_;
    _ackLeaf* leaf_ = nullptr;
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
