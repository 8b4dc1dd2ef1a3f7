// Effects drawn on the test display: a trunk whose branches place primitive
// leaves with a one-colour texture, queued with HyVuzuraraDraw into a render
// environment or drawn by a direct trunk call, checked with glReadPixels.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "tests/utility/vuzurara/ack_display_fixture.h"

#include "graphics/hy_vuzurara.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

// The texture's one colour, an A8R8G8B8 word.
constexpr uint32_t kTexel = 0xFF20C040u;
constexpr int kR = 0x20, kG = 0xC0, kB = 0x40;

// A model leaf's test quad: draws a plain quad of half size 1 at its world
// matrix with the current scene environment's view and projection, and
// records the draw calls it gets.
constexpr int kQuadG = 0xFF;
std::vector<int> g_quadCalls;
struct QuadSpangle : SpkSpangleBase {
    int AttachResource(SpkEssenceBase*) override { return 1; }
    void ServerDraw(unsigned char call) override
    {
        g_quadCalls.push_back(call);
        if (call == 2 || !_gpCurrentEnv || !_gpCurrentEnv->GetCurrentMatrix())
            return;
        SpMatrix modelView;
        SpkMatrixMul(&modelView, _gpCurrentEnv->GetCurrentMatrix(), &worldMatrix);
        glUseProgramObjectARB(0);
        glMatrixMode(GL_PROJECTION);
        glLoadMatrixf(_gpCurrentEnv->projectionMatrix.m);
        glMatrixMode(GL_MODELVIEW);
        glLoadMatrixf(modelView.m);
        glDisable(GL_TEXTURE_2D);
        glDisable(GL_LIGHTING);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glDisable(GL_ALPHA_TEST);
        glDisable(GL_STENCIL_TEST);
        glDisable(GL_DEPTH_TEST);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glColor4f(0.0f, 1.0f, 0.0f, 1.0f);
        glBegin(GL_QUADS);
        glVertex3f(-1.0f, -1.0f, 0.0f);
        glVertex3f(1.0f, -1.0f, 0.0f);
        glVertex3f(1.0f, 1.0f, 0.0f);
        glVertex3f(-1.0f, 1.0f, 0.0f);
        glEnd();
    }
};
SpkSpangleBase* MakeQuad() { return new QuadSpangle; }
unsigned KindModel() { return 0; }

// A model leaf drawn by its test quad.
ackw::Leaf ModelQuad()
{
    ackw::Leaf r;
    r.resourceKind = 0;
    r.momLists = {ackw::MomList{}};
    return r;
}

// Pre-branch calls seen while recording: branch index and the number of
// spangles already handed to the sort manager.
std::vector<std::pair<unsigned, int>> g_calls;
bool g_recording = false;
void RecordPreBranch(unsigned branch)
{
    if (!g_recording)
        return;
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    g_calls.emplace_back(branch, server && server->m_pSortManager ? server->m_pSortManager->GetFrameCount() : -1);
}

// A primitive leaf textured with package entry 0, living for ever.
ackw::Leaf Quad(float half, uint32_t flags = 0)
{
    ackw::Leaf r;
    r.resourceKind = 8;
    r.drawType = SPK_PRIM_BLEND_ALPHA;
    r.halfWidth = half;
    r.halfHeight = half;
    r.flags = flags;
    r.screenRadius = 0.5f;
    r.lists[0] = {0};
    r.momLists = {ackw::MomList{}};
    return r;
}

int DrawTrunkDirectly(HySpkEnvEntry* entry, HyEnv*, unsigned char phase)
{
    if (phase == 1)
        static_cast<AckTrunk*>(entry->data)->ServerDraw();
    return 1;
}

class AckTrunkDisplay : public ackt::AckDisplayTest {
protected:
    void SetUp() override
    {
        AckDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        g_calls.clear();
        g_recording = false;
        g_quadCalls.clear();
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(MakeQuad, KindModel), 1);
    }
    void TearDown() override
    {
        AckReleasePreBranchDrawCallback(nullptr);
        delete trunk_;
        delete inst_;
        AckDisplayTest::TearDown();
    }

    // Starts trunk 0 of an effect with the texture package, the trunk placed at (x, y, 0).
    void Play(const ackw::Trunk& t, float x, float y)
    {
        ackw::Effect effect;
        effect.trunks = {t};
        effect_ = ackw::WriteABDA(effect);
        package_ = ackw::WriteABRS(ackt::TexturePackage(kTexel));
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        ASSERT_NE(NearestTexture(inst_, 0), nullptr);
        trunk_ = new AckTrunk(1.0f);
        ASSERT_EQ(trunk_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
        trunk_->status.matrix.m[12] = x;
        trunk_->status.matrix.m[13] = y;
    }

    // One game frame: exec, queue the trunk and render the environment, post-exec.
    void Frame() { RenderTrunk(trunk_); }

    bool IsTexture(int x, int y) { return IsColour(x, y, kR, kG, kB); }
    bool IsQuad(int x, int y) { return IsColour(x, y, 0, kQuadG, 0, 0); }

    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    AckTrunk* trunk_ = nullptr;
};

ackw::Trunk OneBranch(std::vector<ackw::Leaf> leaves, float life = -1)
{
    ackw::Branch b;
    b.flags = 0x1;  // made with the trunk
    b.leaves = std::move(leaves);
    ackw::Trunk t;
    t.life = life;
    t.branches = {b};
    return t;
}

TEST_F(AckTrunkDisplay, QueuedPrimitiveLeafAppearsWhereProjectedUntilTheTrunksLifeEnds)
{
    Play(OneBranch({Quad(1.0f)}, 3), 1.5f, 1.0f);
    const auto centre = Project(1.5f, 1.0f);
    const auto right = Project(2.5f, 1.0f);  // the quad's right edge
    const auto top = Project(1.5f, 2.0f);
    for (int f = 1; f <= 3; ++f) {
        Frame();
        EXPECT_TRUE(IsTexture(centre.first, centre.second)) << "frame " << f;
        EXPECT_TRUE(IsTexture(right.first - 2, centre.second)) << "frame " << f;
        EXPECT_TRUE(IsBackground(right.first + 2, centre.second)) << "frame " << f;
        EXPECT_TRUE(IsBackground(centre.first, top.second + 2)) << "frame " << f;
        EXPECT_TRUE(IsBackground(32, 32)) << "frame " << f;
    }
    EXPECT_TRUE(trunk_->IsEnded());
    Frame();
    EXPECT_TRUE(IsBackground(centre.first, centre.second));
}

TEST_F(AckTrunkDisplay, ScreenClippedLeafOutsideTheViewIsNotDrawnOnceNoLongerNew)
{
    // Centred outside the view but large enough to cover all of it.
    for (uint32_t flags : {0u, 0x008u}) {
        Play(OneBranch({Quad(12.0f, flags)}), 6.0f, 0.0f);
        Frame();
        EXPECT_TRUE(IsTexture(32, 32)) << "a new leaf skips the clip tests, flags " << flags;
        Frame();
        if (flags)
            EXPECT_TRUE(IsBackground(32, 32));
        else
            EXPECT_TRUE(IsTexture(32, 32));
        delete trunk_;
        trunk_ = nullptr;
        delete inst_;
        inst_ = nullptr;
    }
}

TEST_F(AckTrunkDisplay, DirectTrunkCallDrawsTheSameQuadsAsTheSortedDraw)
{
    const auto centre = Project(-1.0f, -1.5f);
    const auto left = Project(-2.0f, -1.5f);
    Play(OneBranch({ModelQuad()}), -1.0f, -1.5f);
    Frame();
    const std::vector<bool> queued = {IsQuad(centre.first, centre.second), IsQuad(left.first + 2, centre.second),
                                      IsBackground(left.first - 2, centre.second), IsBackground(32, 32)};
    EXPECT_EQ(queued, std::vector<bool>(4, true));
    EXPECT_EQ(g_quadCalls, std::vector<int>{1}) << "an opaque spangle, drawn in the opaque pass";

    delete trunk_;
    trunk_ = nullptr;
    delete inst_;
    inst_ = nullptr;
    g_quadCalls.clear();
    Play(OneBranch({ModelQuad()}), -1.0f, -1.5f);
    trunk_->ServerExec(1.0f);
    // The trunk draws itself from an entry of the environment's opaque pass:
    // its leaves draw at once instead of going to the sort manager.
    KfMatrixNNGL unit;
    KfUnitMatrix(&unit);
    env_->SetCurrentMatrix(&unit);
    HySpkEnvEntry* entry = env_->_getHySpkEntryPrimitive();
    ASSERT_NE(entry, nullptr);
    entry->drawFunc = DrawTrunkDirectly;
    entry->data = trunk_;
    ASSERT_EQ(env_->Render(1, 1, 1), 1);
    EXPECT_EQ(trunk_->status.sortedDraw, 0u);
    trunk_->ServerPostExec();
    endFrame();
    const std::vector<bool> direct = {IsQuad(centre.first, centre.second), IsQuad(left.first + 2, centre.second),
                                      IsBackground(left.first - 2, centre.second), IsBackground(32, 32)};
    EXPECT_EQ(direct, queued);
    EXPECT_EQ(g_quadCalls, std::vector<int>{0}) << "drawn once, at once";
}

TEST_F(AckTrunkDisplay, PreBranchCallbackRunsOnceBeforeEachBranchIsDrawn)
{
    ackw::Trunk t = OneBranch({Quad(1.0f)});
    t.branches.push_back(t.branches[0]);
    Play(t, 0.0f, 0.0f);
    AckSetPreBranchDrawCallback(RecordPreBranch);
    trunk_->ServerExec(1.0f);
    ASSERT_EQ(HyVuzuraraDraw(trunk_), 1);
    g_recording = true;
    ASSERT_EQ(env_->Render(1, 1, 1), 1);
    g_recording = false;
    trunk_->ServerPostExec();
    endFrame();
    // Branch 1 is called after branch 0 has handed over its leaf.
    const std::vector<std::pair<unsigned, int>> expected = {{0, 0}, {1, 1}};
    EXPECT_EQ(g_calls, expected);
    EXPECT_TRUE(IsTexture(32, 32));
}

}  // namespace
