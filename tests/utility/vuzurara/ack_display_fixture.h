// Display fixture of effect tests: a started graphics system with a render
// environment (the fixture's camera at (0, 0, 10) and full screen) that is
// current for the draw calls and the scene kit, a DDS essence factory, the
// primitive spangle kind and a momentum server; one-colour textures for
// resource packages; and a fixture that plays one primitive leaf of an
// effect and renders its frames.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "tests/graphics/hy_env_fixture.h"

#include "graphics/hy_vuzurara.h"
#include "spangle/kernel/hy_spk_essence.h"
#include "spangle/kernel/hy_spk_primitive.h"
#include "spangle/kernel/hy_spk_spangle_primitive.h"
#include "spangle/nn/hy_spk_essence_texture.h"
#include "tests/graphics/tex_dds_writer.h"
#include "tests/utility/vuzurara/ack_data_writer.h"
#include "tests/utility/vuzurara/ack_effect_setup.h"
#include "utility/vuzurara/ack_data_inst.h"
#include "utility/vuzurara/ack_leaf.h"
#include "utility/vuzurara/ack_mom_server.h"
#include "utility/vuzurara/ack_trunk.h"
#include "utility/vuzurara/momentum/acm_registration.h"

namespace ackt {

// An opaque white texel (A8R8G8B8).
inline constexpr uint32_t kWhite = 0xFFFFFFFFu;

inline unsigned IdDds() { return SpkMakeId('D', 'D', 'S', ' '); }

// A DDS file as the payload words of a package entry, its tail padded to a word.
inline std::vector<uint32_t> DdsWords(textest::DdsFile file)
{
    file.bytes.resize((file.bytes.size() + 3) & ~size_t(3), 0);
    std::vector<uint32_t> words(file.bytes.size() / 4);
    std::memcpy(words.data(), file.bytes.data(), file.bytes.size());
    return words;
}

// A 4 x 4 DDS image of one A8R8G8B8 colour as the payload words of a package entry.
inline std::vector<uint32_t> OneColourDds(uint32_t texel)
{
    textest::DdsFile file = textest::writeDds(textest::rgbaLayout(4, 4, 1));
    for (unsigned i = 0; i < 16; i++)
        textest::putWord(file.bytes, 128 + 4 * i, texel);
    return DdsWords(std::move(file));
}

// A package whose entry 0 is the DDS image of the payload words.
inline ackw::Package DdsPackage(std::vector<uint32_t> dds)
{
    ackw::Package pkg{0, 2005080902, std::vector<ackw::Resource>(1)};
    pkg.resources[0].magic = "DDS ";
    pkg.resources[0].payload = std::move(dds);
    return pkg;
}

// A package whose entry 0 is a one-colour texture.
inline ackw::Package TexturePackage(uint32_t texel) { return DdsPackage(OneColourDds(texel)); }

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

    // One game frame of the trunk: exec, queue the trunk and render the
    // environment, post-exec.
    void RenderTrunk(AckTrunk* trunk)
    {
        trunk->ServerExec(1.0f);
        ASSERT_EQ(HyVuzuraraDraw(trunk), 1);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        trunk->ServerPostExec();
        endFrame();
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
    // The pixel of the world point (x, y, 0); glReadPixels counts rows from
    // the bottom, as world y runs.
    std::array<uint8_t, 4> PixelAt(float x, float y)
    {
        const auto p = Project(x, y);
        return pixel(p.first, p.second);
    }
    bool IsColourAt(float x, float y, int r, int g, int b, int tolerance)
    {
        const auto p = Project(x, y);
        return IsColour(p.first, p.second, r, g, b, tolerance);
    }
    bool IsBackgroundAt(float x, float y)
    {
        const auto p = Project(x, y);
        return IsBackground(p.first, p.second);
    }
    // Most of the 3 x 3 pixels around (x, y) match: the emulated renderer
    // darkens scattered pixels of textured quads.
    template <class Match>
    static bool Mostly(int x, int y, Match match)
    {
        int n = 0;
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                n += match(x + dx, y + dy);
        return n >= 6;
    }
    // Attaches the modules of a family to the momentum server.
    void AttachFamily(const AcmModuleFamily& f)
    {
        for (unsigned i = 0; i < f.count; i++)
            ASSERT_EQ(moms_->AttachMomentum(f.entries[i].setup, f.entries[i].id), 1);
    }

    SpkEssenceServer* essences_ = nullptr;
    AckMomServer* moms_ = nullptr;
    HyEnv* env_ = nullptr;
    HyCamera* camera_ = nullptr;
    HyScreen* screen_ = nullptr;
};

// One leaf of a one-branch, one-trunk effect, played without its trunk: the
// test writes the leaf record, the fixture writes the effect around it, binds
// the trunk and branch status records and makes the leaf.
class AckLeafDisplayTest : public AckDisplayTest {
protected:
    void SetUp() override
    {
        AckDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        AttachModules();
    }
    void TearDown() override
    {
        Forget();
        AckDisplayTest::TearDown();
    }
    // The modules the effects of the test run; all of the game's by default.
    virtual void AttachModules() { ASSERT_GT(AcmRegisterGameModules(moms_), 0); }

    // Forgets the leaf and the effect, for the next case of a table.
    void Forget()
    {
        delete leaf_;
        leaf_ = nullptr;
        delete inst_;
        inst_ = nullptr;
    }

    // Writes the effect of the leaf record and the package, and makes the
    // leaf; the branch follows the object (none when null). With nearest,
    // the texture of resource slot 0 is set to nearest texels.
    void PlayLeaf(const ackw::Leaf& leaf, const ackw::Package& pkg, SpkSpangleBase* follow = nullptr,
                  bool nearest = true)
    {
        effect_ = ackw::WriteABDA(OneBranchEffect({leaf}));
        package_ = ackw::WriteABRS(pkg);
        inst_ = new AckDataInst(effect_.chunk(), 0, 0);
        ASSERT_NE(inst_->AttachResource(package_.chunk()), 0u);
        if (nearest) {
            ASSERT_NE(NearestTexture(inst_, 0), nullptr);
        }
        ASSERT_EQ(inst_->SetCurrentTrunkData(0), 1);
        ASSERT_EQ(inst_->SetCurrentBranchData(0), 1);
        ASSERT_EQ(inst_->SetCurrentLeafData(0), 1);
        BindStatus(&trunkStatus_, &branchStatus_, inst_, moms_);
        branchStatus_.coordinateObject = follow;
        _ackLeafSetup setup{1, 0, 0, 0, 0};
        leaf_ = new _ackLeaf(&trunkStatus_, &branchStatus_, &setup);
        ASSERT_FALSE(leaf_->InError());
    }
    // A primitive leaf (kind 8) of the draw type with one list of the
    // modules, textured from resource slot 0.
    static ackw::Leaf PrimitiveLeaf(const std::vector<ackw::Mom>& moms, uint32_t drawType = SPK_PRIM_BLEND_ALPHA)
    {
        ackw::Leaf leaf;
        leaf.resourceKind = 8;
        leaf.drawType = drawType;
        leaf.lists[0] = {0};
        ackw::MomList list;
        list.moms = moms;
        leaf.momLists = {list};
        return leaf;
    }

    // One frame of the leaf placed at `at`: it runs, the environment renders
    // (clearing only on its first render when it has no entries, so with
    // clear the frame is cleared to black again), the leaf draws.
    void RenderLeaf(SpMatrix* at, bool clear)
    {
        inst_->SetCurrentLeafData(0);
        leaf_->ServerExec(at);
        ASSERT_EQ(env_->Render(1, 1, 1), 1);
        if (clear) {
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        }
        leaf_->ServerDraw(nullptr);
        leaf_->ServerPostExec();
        endFrame();
    }
    void RenderLeafAt(float x, float y, float z, bool clear)
    {
        SpMatrix at;
        SpkMatrixUnit(&at);
        const SpVector t(x, y, z, 1);
        SpkMatrixSetTranslate(&at, &t);
        RenderLeaf(&at, clear);
    }

    ackw::Image effect_, package_;
    AckDataInst* inst_ = nullptr;
    _ackTrunkStatus trunkStatus_;
    _ackBranchStatus branchStatus_;
    _ackLeaf* leaf_ = nullptr;
};

}  // namespace ackt
