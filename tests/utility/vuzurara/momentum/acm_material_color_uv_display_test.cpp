// Colour and UV modules seen on the test display: one textured primitive
// leaf whose module list colours it or scrolls its texture is run and drawn
// straight into a rendered environment, and glReadPixels reads the result.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace {

constexpr unsigned kTexSize = 16;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
// A8R8G8B8 words of the two halves of the test texture.
constexpr uint32_t kLeftTexel = 0xFFC02020u;
constexpr uint32_t kRightTexel = 0xFF20C040u;

uint32_t Bits(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A 16 x 16 DDS image, the left half of one colour and the right of another.
std::vector<uint32_t> TwoColourDds(uint32_t left, uint32_t right)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(kTexSize, kTexSize, 1));
    for (unsigned i = 0; i < kTexSize * kTexSize; i++)
        textest::putWord(file.bytes, 128 + 4 * i, (i % kTexSize) < kTexSize / 2 ? left : right);
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

class ColourUvDisplay : public ackt::AckDisplayTest {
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
        delete inst_;
        inst_ = nullptr;
        AckDisplayTest::TearDown();
    }

    // Plays one primitive leaf of half size 1 at the origin, textured with
    // the given halves and moved by the modules.
    void Play(const std::vector<ackw::Mom>& moms, uint32_t left, uint32_t right)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.drawType = SPK_PRIM_BLEND_ALPHA;
        leaf.halfWidth = leaf.halfHeight = 1.0f;
        leaf.screenRadius = 0.5f;
        leaf.lists[0] = {0};
        ackw::MomList list;
        list.moms = moms;
        leaf.momLists = {list};
        ackw::Branch branch;
        branch.leaves = {leaf};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        ackw::Effect effect;
        effect.trunks = {trunk};
        effect_ = ackw::WriteABDA(effect);
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(1)};
        pkg.resources[0].magic = "DDS ";
        pkg.resources[0].payload = TwoColourDds(left, right);
        package_ = ackw::WriteABRS(pkg);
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

    // One frame: the leaf runs, the environment clears and projects, the leaf draws.
    void Frame()
    {
        SpMatrix origin;
        SpkMatrixUnit(&origin);
        inst_->SetCurrentLeafData(0);
        leaf_->ServerExec(&origin);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        leaf_->ServerDraw(nullptr);
        leaf_->ServerPostExec();
        endFrame();
    }

    // The pixel column of the world x (y = 0).
    static int Column(float x) { return Project(x, 0.0f).first; }
    // The pixel row of the world y (x = 0), as glReadPixels counts rows.
    static int Row(float y) { return Project(0.0f, -y).second; }
    bool IsPixel(int x, int y, uint32_t texel)
    {
        const auto p = pixel(x, y);
        const int want[3] = {int((texel >> 16) & 0xFF), int((texel >> 8) & 0xFF), int(texel & 0xFF)};
        int off = 0;
        for (int i = 0; i < 3; ++i)
            off += std::abs(p[i] - want[i]);
        return off <= 48;
    }
    // Most of the 3 x 3 pixels around (x, y) show the colour: the software
    // renderer under emulation darkens scattered pixels of textured quads.
    bool Is(int x, int y, uint32_t texel)
    {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy) {
            for (int dx = -1; dx <= 1; ++dx)
                n += IsPixel(x + dx, y + dy, texel);
        }
        return n >= 6;
    }

    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackTrunkStatus trunkStatus_;
    _ackBranchStatus branchStatus_;
    _ackLeaf* leaf_ = nullptr;
};

ackw::Mom Module(uint32_t id, std::vector<uint32_t> param)
{
    ackw::Mom m;
    m.momentumId = id;
    m.param = std::move(param);
    return m;
}

TEST_F(ColourUvDisplay, ANormalColourModuleDrawsTheLeafRed)
{
    Play({Module(200, {Bits(1), Bits(0), Bits(0), Bits(1), 0, 0})}, kWhite, kWhite);
    Frame();
    EXPECT_TRUE(Is(32, 32, 0xFFFF0000u));
    EXPECT_TRUE(Is(Column(-1.0f) + 3, 32, 0xFFFF0000u));
    EXPECT_TRUE(Is(Column(-1.0f) - 3, 32, 0xFF000000u)) << "outside the quad";
}

TEST_F(ColourUvDisplay, AScrollOfHalfAUnitShowsTheRightHalfAtTheLeft)
{
    const int left = Column(-1.0f) + 3;
    const int right = Column(1.0f) - 3;
    const int row = Row(0.0f);
    // u = fmod(0.5 x time, 1): 0 at time 0, 0.5 at time 1.
    ackw::Mom scroll = Module(301, {Bits(0.5f), Bits(0), 0, 0});
    Play({scroll}, kLeftTexel, kRightTexel);
    Frame();
    EXPECT_TRUE(Is(left, row, kLeftTexel)) << "time 0: no offset";
    EXPECT_TRUE(Is(right, row, kRightTexel)) << "time 0: no offset";
    Frame();
    EXPECT_TRUE(Is(left, row, kRightTexel)) << "time 1: offset 0.5";
    EXPECT_TRUE(Is(right, row, kLeftTexel)) << "time 1: offset 0.5, wrapped";
}

}  // namespace
