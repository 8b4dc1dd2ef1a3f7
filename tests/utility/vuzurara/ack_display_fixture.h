// Display fixture of effect tests: a started graphics system with a render
// environment (the fixture's camera at (0, 0, 10) and full screen) that is
// current for the draw calls and the scene kit, a DDS essence factory, the
// primitive spangle kind and a momentum server; one-colour textures for
// resource packages.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/graphics/hy_env_fixture.h"

#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_mom_server.h"

namespace ackt {

inline unsigned IdDds() { return SpkMakeId('D', 'D', 'S', ' '); }

// A 4 x 4 DDS image of one A8R8G8B8 colour as the payload words of a package entry.
inline std::vector<uint32_t> OneColourDds(uint32_t texel)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(4, 4, 1));
    for (unsigned i = 0; i < 16; i++)
        textest::putWord(file.bytes, 128 + 4 * i, texel);
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

// A package whose entry 0 is a one-colour texture.
inline ackw::Package TexturePackage(uint32_t texel)
{
    ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(1)};
    pkg.resources[0].magic = "DDS ";
    pkg.resources[0].payload = OneColourDds(texel);
    return pkg;
}

class AckDisplayTest : public hyenvtest::EnvFixture {
protected:
    void SetUp() override
    {
        EnvFixture::SetUp();
        if (HasFatalFailure())
            return;
        SpkEraseDefaultEssenceServer();
        essences_ = new SpkEssenceServer;
        ASSERT_EQ(essences_->AttachEssence(SetUpNNTextureDDSInstance, IdDds), 1);
        ASSERT_EQ(SpkSetDefaultEssenceServer(essences_), 1);
        ASSERT_EQ(_spkGetDefaultSpangleServer()->AttachSpangle(SpkNNSpanglePrimitive::SetUp,
                                                                SpkNNSpanglePrimitive::GetId),
                  1);
        moms_ = new AckMomServer;
        env_ = new HyEnv(16);
        camera_ = makeCamera();
        screen_ = makeScreen();
        env_->m_camera = camera_;
        env_->m_screen = screen_;
        ASSERT_EQ(env_->SetSpkCamera(), 1);
        env_->GetSpkEnv()->screenWidth = hyenvtest::kSize;
        env_->GetSpkEnv()->screenHeight = hyenvtest::kSize;
        _gpCurrentEnv = env_->GetSpkEnv();
        _hy_env_current = env_;
        KfColorNNGL black;
        black.r = black.g = black.b = 0.0f;
        black.a = 1.0f;
        HySystemSetBackColorRGBA(&black);
    }
    // Whatever the test made from the kit heap must be gone before this runs.
    void TearDown() override
    {
        delete moms_;
        _hy_env_current = nullptr;
        if (env_) {
            env_->m_camera = nullptr;
            env_->m_screen = nullptr;
            delete env_;
        }
        if (camera_)
            camera_->Destroy();
        if (screen_)
            screen_->Destroy();
        SpkPrimitiveCleanup();
        SpkEraseDefaultEssenceServer();
        delete essences_;
        EnvFixture::TearDown();
    }

    // The texture essence of the instance's resource slot, set to nearest
    // texels: the emulated software renderer's linear filtering is unreliable,
    // and filtering is not what these tests check. Null when it is none.
    static SpkEssenceTextureBase* NearestTexture(AckDataInst* inst, unsigned slot)
    {
        auto* texture = dynamic_cast<SpkEssenceTextureBase*>(inst->GetResourcePtr(slot));
        if (!texture)
            return nullptr;
        glBindTexture(GL_TEXTURE_2D, texture->texList->entries[0].texname);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        return texture;
    }

    // The pixel on which the fixture's camera projects the world point (x, y, 0).
    static std::pair<int, int> Project(float x, float y)
    {
        const float scale = hyenvtest::kSize / 2.0f / (10.0f * std::tan(float(M_PI) / 8.0f));
        const float centre = hyenvtest::kSize / 2.0f;
        return {int(std::floor(centre + x * scale)), int(std::floor(centre + y * scale))};
    }
    // The pixel holds the colour within tolerance.
    bool IsColour(int x, int y, int r, int g, int b, int tolerance = 2)
    {
        const auto p = pixel(x, y);
        return std::abs(p[0] - r) <= tolerance && std::abs(p[1] - g) <= tolerance && std::abs(p[2] - b) <= tolerance;
    }
    bool IsBackground(int x, int y) { return IsColour(x, y, 0, 0, 0, 0); }

    SpkEssenceServer* essences_ = nullptr;
    AckMomServer* moms_ = nullptr;
    HyEnv* env_ = nullptr;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
};

}  // namespace ackt
