// The game's momentum modules drawn on the headless display: a keyed screen
// quad lands on its pixels in its key colour, and a texture swap shows layer
// 0's render texture (scene-kit buffer 10) until its window ends.
#include <gtest/gtest.h>

#include "tests/game/screen_display_fixture.h"

#include <cstring>
#include <vector>

#include "game/render/acm_attach_all.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_texture.h"
#include "graphics/hy_vuzurara.h"
#include "spangle/kernel/hy_spk_env.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_transfer.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"

namespace {

constexpr int kW = 640, kH = 480;

inline unsigned IdDds() { return SpkMakeId('D', 'D', 'S', ' '); }

// A 4 x 4 A8R8G8B8 DDS image of one colour as package payload words.
std::vector<uint32_t> OneColourDds(uint32_t argb)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(4, 4, 1));
    for (unsigned i = 0; i < 16; i++)
        textest::putWord(file.bytes, 128 + 4 * i, argb);
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

uint32_t F(float f)
{
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// A texture-screen (5021) record: a rectangle from (x0, y0) percent, w x h
// pixels, colour c0..c3 (alpha, red, green, blue), still, blend alpha.
ackw::Mom ScreenQuad(float x0, float y0, int32_t w, int32_t h, const float c[4])
{
    std::vector<uint32_t> p = {2, 0, SPK_PRIM_BLEND_ALPHA, 0, 0, F(0), F(0), 0, 0, 0, F(0), F(0), F(1), F(1)};
    p.push_back(64);  // key set, at byte 64
    p.push_back(0);
    // Key set: count, entry table; the table; the entry (word, record).
    p.insert(p.end(), {1, 72, 76, 0xE0, 84});
    const std::vector<uint32_t> key = {F(x0), F(y0), uint32_t(w), uint32_t(h), F(100), F(100), F(x0), F(y0), 0, 0,
                                       F(c[0]), F(c[1]), F(c[2]), F(c[3]), F(c[0]), F(c[1]), F(c[2]), F(c[3]), 0, 0};
    p.insert(p.end(), key.begin(), key.end());
    ackw::Mom m;
    m.momentumId = 5021;
    m.param = p;
    m.paramRefs = {56, 68, 72, 80};
    return m;
}

class AcmGameDisplay : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(rig_.start(kW, kH));
        _spkBufferManagerInit();
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(SpkNNSpanglePrimitive::SetUp,
                                                                SpkNNSpanglePrimitive::GetId),
                  1);
        SpkEraseDefaultEssenceServer();
        essences_ = new SpkEssenceServer;
        ASSERT_EQ(essences_->AttachEssence(SetUpNNTextureDDSInstance, IdDds), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_), 1);
        moms_ = new AckMomServer;
        _acvAttachAllSystemMomentums(moms_);
        ASSERT_EQ(rig_.env->SetSpkCamera(), 1);
        rig_.env->GetSpkEnv()->screenWidth = kW;
        rig_.env->GetSpkEnv()->screenHeight = kH;
        _gpCurrentEnv = rig_.env->GetSpkEnv();
        screentest::ScreenRig::background(0.0f);
    }
    void TearDown() override
    {
        delete trunk_;
        delete inst_;
        EnvMgrExit();
        delete moms_;
        SpkPrimitiveCleanup();
        SpkEraseDefaultEssenceServer();
        delete essences_;
        _gpCurrentEnv = nullptr;
        _spkBufferManagerExit();
        rig_.finish();
    }

    // Plays one primitive leaf (its texture one colour) running the modules.
    void Play(const std::vector<ackw::Mom>& moms, uint32_t textureArgb)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.flags = 0x002;
        leaf.lists[0] = {0};
        ackw::MomList list;
        list.moms = moms;
        leaf.momLists = {list};
        ackw::Branch branch;
        branch.flags = 0x1;
        branch.leaves = {leaf};
        ackw::Trunk trunk;
        trunk.branches = {branch};
        effect_ = ackw::WriteABDA(ackt::OneTrunkEffect(trunk));
        ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(1)};
        pkg.resources[0].magic = "DDS ";
        pkg.resources[0].payload = OneColourDds(textureArgb);
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        Nearest(inst_->GetResourcePtr(0));
        trunk_ = new AckTrunk(1.0f);
        ASSERT_EQ(trunk_->Start(inst_, 0, nullptr, moms_, nullptr), 1);
    }
    // Nearest texels: the emulated renderer's linear filtering is unreliable.
    static void Nearest(SpkEssenceBase* e)
    {
        auto* t = dynamic_cast<SpkEssenceTextureBase*>(e);
        ASSERT_NE(t, nullptr);
        glBindTexture(GL_TEXTURE_2D, t->texList->entries[0].texname);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    }
    void Frame()
    {
        trunk_->ServerExec(1.0f);
        ASSERT_EQ(HyVuzuraraDraw(trunk_), 1);
        ASSERT_NO_FATAL_FAILURE(rig_.render());
        trunk_->ServerPostExec();
    }
    // The screen pixel (y from the top) holds the colour within tolerance.
    bool Is(int x, int y, int r, int g, int b, int tolerance = 6) const
    {
        const nntest::Rgba p = rig_.at(x, y);
        return std::abs(p.r - r) <= tolerance && std::abs(p.g - g) <= tolerance && std::abs(p.b - b) <= tolerance;
    }

    std::string Describe(int x, int y) const
    {
        const nntest::Rgba p = rig_.at(x, y);
        return std::to_string(p.r) + "," + std::to_string(p.g) + "," + std::to_string(p.b);
    }

    screentest::ScreenRig rig_;
    SpkEssenceServer* essences_ = nullptr;
    AckMomServer* moms_ = nullptr;
    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    AckTrunk* trunk_ = nullptr;
};

TEST_F(AcmGameDisplay, KeyedQuadIsDrawnOnItsPixelsInItsKeyColour)
{
    // 25 % to 75 % of the screen: corner 2 at (75 %, 25 %), 320 x 240 to its left.
    const float colour[4] = {255, 200, 40, 90};  // alpha, red, green, blue
    Play({ScreenQuad(75, 25, kW / 2, kH / 2, colour)}, 0xFFFFFFFFu);
    ASSERT_NO_FATAL_FAILURE(Frame());
    const int inside[][2] = {{320, 240}, {166, 126}, {473, 126}, {166, 353}, {473, 353}};
    for (const auto& p : inside)
        EXPECT_TRUE(Is(p[0], p[1], 200, 40, 90)) << p[0] << ", " << p[1];
    const int outside[][2] = {{154, 240}, {486, 240}, {320, 114}, {320, 366}, {10, 10}, {630, 470}};
    for (const auto& p : outside)
        EXPECT_TRUE(Is(p[0], p[1], 0, 0, 0, 0)) << p[0] << ", " << p[1];
}

TEST_F(AcmGameDisplay, TextureSwapShowsLayerZerosRenderTextureUntilItsWindowEnds)
{
    EnvMgrInit();
    ASSERT_NE(g_EnvMgr, nullptr);
    ASSERT_EQ(g_EnvMgr->SetRenderTex(ENV_LAYER_SCENE_TEXTURE, 64, 64, 0), 1);
    HyTextureSurface* layer0 = g_EnvMgr->m_pColorTex[ENV_LAYER_SCENE_TEXTURE];
    ASSERT_NE(layer0, nullptr);
    ASSERT_NE(SpkBufferManagerGetData(ENV_SCENE_TEXTURE_BUFFER, nullptr), nullptr);
    // Layer 0's texture filled with orange.
    std::vector<uint32_t> texels(64 * 64, 0xFF1080F0u);  // bytes R, G, B, A = F0, 80, 10, FF
    glBindTexture(GL_TEXTURE_2D, layer0->_getTexName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, 64, 64, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    // The render layers made their own layer current: the test draws in its own.
    _hy_env_current = rig_.env;
    _gpCurrentEnv = rig_.env->GetSpkEnv();

    // A white full-screen quad of the leaf's own texture (blue), swapped for
    // buffer 10 in slot 0 during frames 0 to 2.
    const float white[4] = {255, 255, 255, 255};
    ackw::Mom swap;
    swap.momentumId = 810003;
    swap.end = 2;
    swap.param = {0, 0, 0, uint32_t(ENV_SCENE_TEXTURE_BUFFER)};
    Play({ScreenQuad(100, 0, kW, kH, white), swap}, 0xFF2040C0u);
    for (int f = 1; f <= 3; f++) {
        ASSERT_NO_FATAL_FAILURE(Frame());
        EXPECT_TRUE(Is(320, 240, 0xF0, 0x80, 0x10)) << "frame " << f << " " << Describe(320, 240);
        EXPECT_TRUE(Is(40, 40, 0xF0, 0x80, 0x10)) << "frame " << f;
    }
    for (int f = 4; f <= 6; f++)
        ASSERT_NO_FATAL_FAILURE(Frame());
    EXPECT_TRUE(Is(320, 240, 0x20, 0x40, 0xC0)) << "the leaf's own texture again " << Describe(320, 240);
}

}  // namespace
