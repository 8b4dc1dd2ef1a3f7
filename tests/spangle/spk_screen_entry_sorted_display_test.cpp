// Screen-space entries of a primitive spangle look the same whether the
// spangle is drawn straight after a render or by the render's depth-sort
// manager as an effect entry: a half-transparent white polygon added over
// black gives mid grey, a textured quad shows its texel.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_screen.h"
#include "model/Texture/nntexlist.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_sortmanager.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/kernel/hy_spk_spangle_server.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/graphics/hy_env_fixture.h"

namespace {

constexpr int kSize = hyenvtest::kSize;
constexpr uint8_t kTexel[4] = {0x30, 0xC0, 0x60, 0xFF};

int attachSortedSpangle(HySpkEnvEntry* entry, HyEnv*)
{
    auto* s = static_cast<SpkSpangleBase*>(entry->data);
    return _spkGetDefaultSpangleServer()->m_pSortManager->AttachSpangle(s);
}

class SpkScreenEntrySortedTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override
    {
        EnvFixture::SetUp();
        if (HasFatalFailure())
            return;
        _hyEnvSetEffectDrawFunc(attachSortedSpangle);
        glGenTextures(1, &texName_);
        glBindTexture(GL_TEXTURE_2D, texName_);
        uint8_t texels[4][4];
        for (auto& t : texels)
            std::copy(kTexel, kTexel + 4, t);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        texInfo_.texname = texName_;
        texList_.count = 1;
        texList_.entries = &texInfo_;
        texture_.AttachChunkData(nullptr);
        texture_.texList = &texList_;

        camera_ = makeCamera();
        screen_ = makeScreen();
        env_ = new HyEnv(8);
        env_->m_camera = camera_;
        env_->m_screen = screen_;
        KfColorNNGL black;
        black.r = black.g = black.b = 0.0f;
        black.a = 1.0f;
        HySystemSetBackColorRGBA(&black);

        // As the lens flare queues them: screen pixels, additive, no world
        // matrix and no leaf polygon, translucent.
        spangle_ = new SpkSpanglePrimitive();
        spangle_->AttachResource(&texture_);
        spangle_->blendMode = SPK_PRIM_BLEND_ADD;
        spangle_->primitiveFlags |= SPK_PRIM_NO_WORLD_MATRIX | SPK_PRIM_NO_LEAF_POLYGON | SPK_PRIM_TRANSLUCENT;
    }
    void TearDown() override
    {
        delete spangle_;
        if (env_) {
            env_->m_camera = nullptr;
            env_->m_screen = nullptr;
            delete env_;
        }
        if (camera_)
            camera_->Destroy();
        if (screen_)
            screen_->Destroy();
        texture_.texList = nullptr;
        SpkPrimitiveCleanup();
        _hyEnvSetEffectDrawFunc(nullptr);
        glDeleteTextures(1, &texName_);
        EnvFixture::TearDown();
    }

    // A quad of pixels (x0, y0) - (x1, y1), y downwards, in the flare's corner order.
    static void Quad(_spkPrimitivePolygon* v, float x0, float y0, float x1, float y1, uint32_t color)
    {
        const float c[4][4] = {{x0, y0, 0, 0}, {x0, y1, 0, 1}, {x1, y0, 1, 0}, {x1, y1, 1, 1}};
        for (int i = 0; i < 4; i++)
            v[i] = {c[i][0], c[i][1], 0.0f, color, c[i][2], c[i][3]};
    }

    // Queues a white polygon at alpha 0x80 over the left half and a textured
    // quad over the right half.
    void Queue()
    {
        Quad(flash_, 0, 0, kSize / 2.0f, kSize, 0xFFFFFF80u);
        Quad(image_, kSize / 2.0f, 0, kSize, kSize, 0xFFFFFFFFu);
        flashEntry_ = {flash_, 4, 0, 0, 0};
        imageEntry_ = {image_, 4, 0, 0, 0};
        ASSERT_NE(spangle_->DrawPrimitiveEntry(SPK_PRIM_ENTRY_TEX_2D, &imageEntry_), 0);
        ASSERT_NE(spangle_->DrawPrimitiveEntry(SPK_PRIM_ENTRY_2D, &flashEntry_), 0);
    }

    void RenderSorted()
    {
        Queue();
        HySpkEnvEntry* entry = env_->_getHySpkEntryVuzurara();
        ASSERT_NE(entry, nullptr);
        entry->data = spangle_;
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
    }

    void RenderDirect()
    {
        Queue();
        HySpkEnvEntry* entry = env_->_getHySpkEntryVuzurara();
        ASSERT_NE(entry, nullptr);
        entry->data = nullptr;
        _hyEnvSetEffectDrawFunc(nullptr);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        spangle_->ServerDraw(2);
    }

    // The left half is white x 0x80 / 0xFF added to black, the right half the texel.
    void ExpectPicture(const std::string& path)
    {
        for (int y : {8, 32, 56}) {
            const auto grey = pixel(16, y);
            const auto image = pixel(48, y);
            for (int c = 0; c < 3; c++) {
                EXPECT_NEAR(grey[c], 0x80, 3) << path << " flash at y " << y << " channel " << c;
                EXPECT_NEAR(image[c], kTexel[c], 3) << path << " quad at y " << y << " channel " << c;
            }
        }
    }

    GLuint texName_ = 0;
    NNS_TEXINFO texInfo_{};
    NNS_TEXLIST texList_{};
    SpkEssenceTextureBase texture_;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
    HyEnv* env_ = nullptr;
    SpkSpanglePrimitive* spangle_ = nullptr;
    _spkPrimitivePolygon flash_[4], image_[4];
    _spkPrimEntryTex2D flashEntry_{}, imageEntry_{};
};

TEST_F(SpkScreenEntrySortedTest, ScreenEntriesDrawnAfterTheRenderShowTheirColours)
{
    RenderDirect();
    ExpectPicture("direct");
}

TEST_F(SpkScreenEntrySortedTest, ScreenEntriesDrawnByTheSortManagerShowTheirColours)
{
    RenderSorted();
    ExpectPicture("sorted");
}

}  // namespace
