// A cell-sprite spangle made by the spangle server's factory of kind 4, queued
// in a render environment the way the effect engine queues its spangles, and
// drawn by the environment's render through the sort manager.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <vector>

#include "cs_block_writer.h"
#include "cs_test_texture.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "model/Texture/nntexlist.h"
#include "spangle/cellsprite/cs_spangle.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/graphics/hy_env_fixture.h"

using cstest::fkey;
using cstest::ikey;

namespace {

// The environment's effect entries carry a spangle; rendering attaches it to
// the sort manager of the default spangle server.
std::vector<SpkSpangleBase*> g_attached;

int attachEffectSpangle(HySpkEnvEntry* entry, HyEnv*)
{
    SpkSpangleBase* s = static_cast<SpkSpangleBase*>(entry->data);
    g_attached.push_back(s);
    return _spkGetDefaultSpangleServer()->m_pSortManager->AttachSpangle(s);
}

// One cast showing the texture's left half as a 32 x 32 quad at (8, 8) of the
// 64 x 64 screen.
cstest::Scene oneQuad()
{
    cstest::Cast c;
    c.matrix = 1;
    c.face = 3;
    cstest::Face f;
    f.matrix = 3;
    f.w = 32;
    f.h = 32;
    f.patterns = {{0, 1}};
    cstest::Motion m;
    m.id = 1;
    m.tracks[cstest::T_POS_X].keys = {fkey(2, 8.0f, 0)};
    m.tracks[cstest::T_POS_Y].keys = {fkey(2, 8.0f, 0)};
    m.tracks[cstest::T_PATTERN].keys = {ikey(2, 0, 0)};
    cstest::Scene s;
    s.families.push_back(cstest::Family{{c}, {f}});
    s.banks.push_back(cstest::Bank{60, {m}});
    return s;
}

class CsEnvTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override
    {
        EnvFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        g_attached.clear();
        _hyEnvSetEffectDrawFunc(attachEffectSpangle);
        texName_ = cstest::makeTestTexture();
        texInfo_.texname = texName_;
        texList_.count = 1;
        texList_.entries = &texInfo_;
    }
    void TearDown() override
    {
        if (texture_ != nullptr) {
            texture_->texList = nullptr;  // the list is the fixture's own
        }
        for (SpkBase* b : owned_) {
            delete b;
        }
        _hyEnvSetEffectDrawFunc(nullptr);
        glDeleteTextures(1, &texName_);
        EnvFixture::TearDown();
    }

    SpkEssenceBase* Essence(const std::vector<uint8_t>& block)
    {
        chunks_.push_back(cstest::chunkOf(block));
        SpChunk* chunk = reinterpret_cast<SpChunk*>(chunks_.back().data());
        SpkEssenceBase* e = SetUpNNCellSpriteInstance(chunk);
        if (e != nullptr) {
            owned_.push_back(e);
            e->AttachChunkData(chunk);
        }
        return e;
    }
    // A pixel in screen coordinates (origin top left, y down).
    std::array<uint8_t, 4> At(int x, int y) { return pixel(x, hyenvtest::kSize - 1 - y); }

    SpkEssenceTextureBase* texture_ = nullptr;
    GLuint texName_ = 0;
    NNS_TEXINFO texInfo_{};
    NNS_TEXLIST texList_{};
    std::vector<std::vector<uint8_t>> chunks_;
    std::vector<SpkBase*> owned_;
};

bool Is(const std::array<uint8_t, 4>& p, int r, int g, int b)
{
    return std::abs(p[0] - r) < 40 && std::abs(p[1] - g) < 40 && std::abs(p[2] - b) < 40;
}

TEST_F(CsEnvTest, SpangleQueuedInAnEnvironmentIsDrawnThroughTheSortManager)
{
    SpkSpangleServer* server = _spkGetDefaultSpangleServer();
    ASSERT_EQ(server->AttachSpangle(SpangleCellSprite::SetUp, SpangleCellSprite::GetId), 1);
    SpkSpangleSetupFunc make = server->_GetSpangleSetup(SPANGLE_KIND_CELL_SPRITE);
    ASSERT_NE(make, nullptr);
    SpangleCellSprite* sprite = static_cast<SpangleCellSprite*>(make());
    ASSERT_NE(sprite, nullptr);
    owned_.push_back(sprite);

    SpkEssenceBase* scene = Essence(cstest::sceneBlock(oneQuad()));
    SpkEssenceBase* crops = Essence(cstest::cropBlock({cstest::halfCrops()}));
    ASSERT_NE(scene, nullptr);
    ASSERT_NE(crops, nullptr);
    texture_ = new SpkEssenceTextureBase();
    ASSERT_NE(texture_, nullptr);
    owned_.push_back(texture_);
    texture_->AttachChunkData(nullptr);
    texture_->texList = &texList_;
    sprite->AttachResource(scene);
    sprite->AttachResource(crops);
    sprite->AttachResource(texture_);
    ASSERT_NE(sprite->player, nullptr);
    sprite->SetMotionFrame(0.0f);

    HyEnv env(8);
    HyCamera* camera = makeCamera();
    camera->SetNNZNear(0.5f);  // the quads lie on the plane 1 in front of the eye
    HyScreen* screen = makeScreen();
    env.m_camera = camera;
    env.m_screen = screen;
    KfColorNNGL black;
    black.r = black.g = black.b = 0.0f;
    black.a = 1.0f;
    HySystemSetBackColorRGBA(&black);

    // The world matrix's translation moves the quad by 16 pixels to the right
    // on the second frame.
    for (int frame = 0; frame < 2; frame++) {
        const int dx = frame * 16;
        SpkMatrixUnit(&sprite->worldMatrix);
        sprite->worldMatrix.m[12] = float(dx);
        HySpkEnvEntry* entry = env._getHySpkEntryVuzurara();
        ASSERT_NE(entry, nullptr);
        entry->data = sprite;
        ASSERT_EQ(env.Render(1, 1, 1), 1);
        EXPECT_EQ(g_attached, std::vector<SpkSpangleBase*>{sprite}) << "frame " << frame;
        EXPECT_EQ(server->m_pSortManager->GetFrameCount(), 0) << "released after the render";
        // The quad covers 8 .. 40 (moved by dx): its quarters show the left half's texels.
        EXPECT_TRUE(Is(At(dx + 14, 14), 255, 0, 0)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 34, 14), 0, 0, 255)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 14, 34), 0, 255, 0)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 34, 34), 255, 255, 255)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 4, 24), 0, 0, 0)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 44, 24), 0, 0, 0)) << "frame " << frame;
        EXPECT_TRUE(Is(At(dx + 24, 44), 0, 0, 0)) << "frame " << frame;
        g_attached.clear();
        endFrame();
    }

    env.m_camera = nullptr;
    env.m_screen = nullptr;
    camera->Destroy();
    screen->Destroy();
}

}  // namespace
