#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "model/DrawObj/nndrawobject.h"
#include "model/Light/nnlight.h"
#include "model/Shader/nnshaderbind.h"
#include "tests/model/nndraw_fixture.h"
#include "tests/model/nndrawgl_fixture.h"

namespace {

using nntest::makeQuad;
using nntest::ModelBuilder;
using nntest::QuadVertex;

constexpr uint32_t kRigid = 0x101;
constexpr uint32_t kSkinned = 0x201;

// The drawing fixture with a shader manager over the standard texts; every
// profile a test registers is built before it draws with draw flag bit 33.
class ShaderDrawGL : public nntest::DrawGL {
protected:
    void SetUp() override
    {
        DrawGL::SetUp();
        shaders_ = std::make_unique<nntest::StdShaders>();
        ASSERT_TRUE(shaders_->textsRead());
        nnInitLight();
        nnSetLightMatrix(nullptr);
        nnPutLightSettings();
    }
    void TearDown() override
    {
        shaders_.reset();
        nnInitLight();
        nnPutLightSettings();
        DrawGL::TearDown();
    }
    void registAndBuild(NNS_OBJECT* obj, uint64_t flags)
    {
        for (int m = 0; m < obj->subobjs[0].meshset_count; ++m) {
            const NNS_MESHSET& ms = obj->subobjs[0].meshsets[m];
            NNS_SHADER_PROFILE p;
            ASSERT_EQ(0, nnSetupShaderProfile(&p, &obj->materials[ms.material_index],
                                              &obj->vtxlists[ms.vtxlist_index], static_cast<uint32_t>(flags),
                                              static_cast<uint32_t>(flags >> 32)));
            ASSERT_GE(nnRegistShaderProfileGL(&p), 0);
        }
        ASSERT_TRUE(shaders_->build());
    }
    // Draws with the fixed path (no shader built yet), then builds the
    // object's profiles and draws with shaders; the two pictures must agree
    // but for a few edge pixels, and must cover a good part of the frame.
    void expectSamePicture(NNS_OBJECT* obj, uint32_t mask, const char* png)
    {
        nnDrawObject(obj, palette_, nullptr, mask, 0);
        EXPECT_EQ(0u, glGetHandleARB(GL_PROGRAM_OBJECT_ARB));
        const std::vector<uint8_t> fixed = frame_->rgba();
        clear();
        registAndBuild(obj, NNE_DRAWOBJ_FLAG_SHADER);
        nnDrawObject(obj, palette_, nullptr, mask, NNE_DRAWOBJ_FLAG_SHADER);
        EXPECT_NE(0u, glGetHandleARB(GL_PROGRAM_OBJECT_ARB)) << "no program was bound";
        EXPECT_TRUE(frame_->savePng(png));
        const nntest::PictureDiff d = nntest::comparePictures(fixed, frame_->rgba(), 12);
        EXPECT_GT(d.covered, 800);
        EXPECT_LE(d.differing, 12);
    }

    std::unique_ptr<nntest::StdShaders> shaders_;
};

TEST_F(ShaderDrawGL, LitTexturedQuadLooksAsOnTheFixedPath)
{
    GLuint name = 0;
    glGenTextures(1, &name);
    glBindTexture(GL_TEXTURE_2D, name);
    const uint8_t texels[16] = {255, 64, 64, 255, 64, 255, 64, 255, 64, 64, 255, 255, 255, 255, 64, 255};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, 2, 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels);
    const NNS_TEXINFO info = {name, {0, 0, 0}};

    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.9f, -0.9f, 0.9f, 0.9f);
    // Left corners face away from the light, right corners towards it.
    q[0].nx = q[3].nx = -0.6f;
    q[1].nx = q[2].nx = 0.6f;
    q[0].nz = q[1].nz = q[2].nz = q[3].nz = 0.8f;
    b.addMaterial(1, 1, 1, 1, 0x0, nullptr, &info, false);
    b.addGLQuad(q);
    b.addSubObject(kRigid, {{0, 0, 0, 0}});
    NNS_OBJECT* obj = b.object(1);

    nntest::setUpRightFrontLight();
    ASSERT_EQ(1, nngNumParallelLight);

    expectSamePicture(obj, 0x80000000u, "nndrawshader_lit.png");
    // Texels and light both show: the bottom-left texel is red, the light falls from the right.
    const nntest::Rgba left = at(-0.8f, -0.5f), right = at(0.8f, -0.5f);
    EXPECT_GT(right.g, left.g + 60);
    EXPECT_GT(left.r, left.g);
    glDeleteTextures(1, &name);
}

TEST_F(ShaderDrawGL, SkinnedQuadOnTheShaderPathFollowsThePaletteAsTheProcessorBlendDoes)
{
    ModelBuilder b;
    QuadVertex q[4];
    makeQuad(q, -0.5f, -0.5f, 0.0f, 0.5f);
    b.addMaterial(1, 1, 1, 1);
    // Two matrices per vertex with byte weights: left corners mostly matrix 0, right mostly matrix 1.
    b.addGLQuad(q, {0, 1, 1, 0, 1, 0, 0, 1}, 2, {204, 204, 204, 204}, {2, 3});
    b.addSubObject(kSkinned, {{0, 0, 0, 0}});
    NNS_OBJECT* obj = b.object(1);
    palette_[2] = nntest::translationMatrix(-0.1f, 0.1f);
    palette_[3] = nntest::translationMatrix(0.4f, -0.2f);

    expectSamePicture(obj, 0x80000000u, "nndrawshader_skinned.png");
    // The right edge moved by 0.8 x 0.4 + 0.2 x -0.1 = 0.3.
    EXPECT_GT(at(0.27f, 0.0f).r, 240);
    EXPECT_TRUE(isBlack(at(0.33f, 0.0f)));
}

TEST_F(ShaderDrawGL, ShaderColourModeGivesEachBuiltProfileItsColour)
{
    ModelBuilder b;
    QuadVertex left[4], right[4];
    makeQuad(left, -0.9f, -0.5f, -0.1f, 0.5f);
    makeQuad(right, 0.1f, -0.5f, 0.9f, 0.5f);
    b.addMaterial(1, 0, 0, 1);
    b.addMaterial(1, 0, 0, 1, 0x2);  // unlit: another profile
    b.addGLQuad(left);
    b.addGLQuad(right);
    b.addSubObject(kRigid, {{0, 0, 0, 0}, {0, 0, 1, 1}});
    NNS_OBJECT* obj = b.object(1);
    constexpr uint64_t kShaderColour = 7ull << 12;

    // Nothing built: both black.
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_SHADER | kShaderColour);
    EXPECT_TRUE(isBlack(at(-0.5f, 0.0f)));
    EXPECT_TRUE(isBlack(at(0.5f, 0.0f)));

    registAndBuild(obj, NNE_DRAWOBJ_FLAG_SHADER);
    clear();
    nnDrawObject(obj, palette_, nullptr, 0x80000000u, NNE_DRAWOBJ_FLAG_SHADER | kShaderColour);
    nntest::Rgba expected[2];
    for (int m = 0; m < 2; ++m) {
        NNS_DRAWCALLBACK_VAL state = nngDrawCallbackVal;
        state.meshset_index = m;
        state.material = &obj->materials[m];
        nnPutColorShader(&state);
        float c[4];
        glGetFloatv(GL_CURRENT_COLOR, c);
        expected[m] = {static_cast<int>(c[0] * 255.0f + 0.5f), static_cast<int>(c[1] * 255.0f + 0.5f),
                       static_cast<int>(c[2] * 255.0f + 0.5f), 255};
    }
    EXPECT_FALSE(expected[0].r == expected[1].r && expected[0].g == expected[1].g && expected[0].b == expected[1].b);
    for (int m = 0; m < 2; ++m) {
        const nntest::Rgba p = at(m == 0 ? -0.5f : 0.5f, 0.0f);
        EXPECT_NEAR(expected[m].r, p.r, 2) << m;
        EXPECT_NEAR(expected[m].g, p.g, 2) << m;
        EXPECT_NEAR(expected[m].b, p.b, 2) << m;
    }
}

}  // namespace
