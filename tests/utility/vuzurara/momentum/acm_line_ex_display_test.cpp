// The line trail on the test display: one red ribbon line flying along +X in
// front of the fixture's camera covers the band between its tail and its
// head, and nothing beyond them or beside it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "tests/utility/vuzurara/momentum/acm_trail_fixture.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_line_ex.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFFFu;

class LineTrailDisplay : public ackt::AckDisplayTest {
protected:
    void SetUp() override
    {
        AckDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        const AcmModuleFamily f = AcmTrailModules();
        for (unsigned i = 0; i < f.count; i++)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
    }
    void TearDown() override
    {
        delete leaf_;
        delete inst_;
        AckDisplayTest::TearDown();
    }

    // One white-textured primitive leaf running the module.
    void Play(const acmtx::Module& m)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.drawType = SPK_PRIM_BLEND_ALPHA;
        leaf.flags = 0x002;  // no leaf polygon of its own
        leaf.lists[0] = {0};
        ackw::Mom mom;
        mom.momentumId = m.id;
        mom.end = m.end;
        mom.param = m.block.words;
        for (const auto& [word, target] : m.block.refs) {
            mom.param[word] = target;
            mom.paramRefs.push_back(4 * word);
        }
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
        _ackLeafSetup setup{1, 0, 0, 0, 0};
        leaf_ = new _ackLeaf(&trunkStatus_, &branchStatus_, &setup);
        ASSERT_FALSE(leaf_->InError());
    }

    void Frame()
    {
        SpMatrix at;
        SpkMatrixUnit(&at);
        inst_->SetCurrentLeafData(0);
        leaf_->ServerExec(&at);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        // The trail moves: the last frame's picture must not remain.
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        leaf_->ServerDraw(nullptr);
        leaf_->ServerPostExec();
        endFrame();
    }

    bool Red(float x, float y)
    {
        const auto [px, py] = Project(x, y);
        return IsColour(px, py, 255, 0, 0, 8);
    }
    bool Empty(float x, float y)
    {
        const auto [px, py] = Project(x, y);
        return IsBackground(px, py);
    }

    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackLeaf* leaf_ = nullptr;
    _ackTrunkStatus trunkStatus_;
    _ackBranchStatus branchStatus_;
};

TEST_F(LineTrailDisplay, ARibbonLineCoversTheBandFromItsTailToItsHead)
{
    _acmLineExParam p;
    std::memset(&p, 0, sizeof(p));
    p.drawType = 1;
    p.pointCount = 6;
    p.shape = 2;
    p.base[0] = -3;
    p.width = 1.2f;
    p.blend = SPK_PRIM_BLEND_ALPHA;
    p.emitEnd = -1;
    p.interval = 100;
    p.life = 100;
    p.perSpawn = 1;
    p.velocityX[0] = p.velocityX[1] = 1;
    const acmtr::Keys red = {{0, 1, 0, 0, 1}};
    Play(acmtr::BuildRecord(_acmLineEx::GetId(), p, {{offsetof(_acmLineExParam, colorKeys), red}}));
    for (int f = 0; f < 6; f++)
        Frame();
    // Points at x = 3, 2, 1, 0, -1, -2: the band runs from -2 to 3, 1.2 high.
    for (float x : {-1.5f, -0.5f, 0.5f, 1.5f, 2.5f}) {
        EXPECT_TRUE(Red(x, 0)) << x;
        EXPECT_TRUE(Red(x, 0.4f)) << x;
        EXPECT_TRUE(Red(x, -0.4f)) << x;
        EXPECT_TRUE(Empty(x, 1.0f)) << x;
        EXPECT_TRUE(Empty(x, -1.0f)) << x;
    }
    EXPECT_TRUE(Empty(-2.6f, 0)) << "behind the tail";
    EXPECT_TRUE(Empty(3.6f, 0)) << "ahead of the head";
}

}  // namespace
