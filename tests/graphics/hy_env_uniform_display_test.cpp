#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/hy_env.h"
#include "model/DrawObj/nndrawstate.h"
#include "model/Material/nnmaterial.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbind.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "tests/graphics/hy_env_fixture.h"
#include "tests/model/nnshader_fixture.h"
#include "tests/system/iz_print_capture.h"

namespace {

// An environment whose entry draws like a model meshset: its draw function
// binds a linked standard-shader program through the model library, so the
// user uniforms the environment set up for the entry reach a real program.
class HyEnvUniformTest : public hyenvtest::EnvFixture {
protected:
    static constexpr int kUserUniforms = 4;

    void SetUp() override {
        EnvFixture::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        // The case ends by checking that its own calls raised no GL error: an
        // error an earlier case left unread in the shared context is read
        // away first (in a shuffled whole-program run about half the orders
        // left one).
        while (glGetError() != GL_NO_ERROR) {
        }
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        config.maxUserUniform = kUserUniforms;
        table_.assign(size_t(nnCalcShaderManageBufferSizeGL(16)) / 4, 0);
        nnConfigureShaderGL(&config, table_.data(), 16);
        nnaReleaseShaderSource();
        nnaSetShaderNameAutoRegist(0);

        std::memset(&state_, 0, sizeof(state_));
        state_.material = &material_.ptr;
        state_.vtxlist = &vertices_.ptr;
        state_.prev_material_index = -1;
        // Draw-call user profile 3 reads user uniform 2, which keeps slots 0
        // to 2 of the uniform array live in the linked program.
        state_.drawflag = NNE_DRAWOBJ_FLAG_SHADER | (3ull << 34);
        NNS_SHADER_PROFILE p;
        ASSERT_EQ(nnSetupShaderProfile(&p, state_.material, state_.vtxlist, uint32_t(state_.drawflag),
                                       uint32_t(state_.drawflag >> 32)),
                  0);
        ASSERT_GE(nnRegistShaderProfileGL(&p), 0);
        std::string vert, frag;
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.vert", &vert));
        ASSERT_TRUE(nntest::readStdShaderText("nnstdshader.frag", &frag));
        std::vector<char> work(size_t(nnCalcBuildShaderWorkBufferSizeGL(int(vert.size()), int(frag.size()))));
        ASSERT_EQ(nnBuildShaderGL(work.data(), vert.data(), int(vert.size()), frag.data(), int(frag.size())), 0);
        const NNS_SHADER_NAME name = nnGetShaderNameGL(&p);
        const NNS_SHADER_MANAGER* e = nnSearchShaderManager(name.name[0], name.name[1], name.name[2], name.name[3]);
        ASSERT_NE(e, nullptr);
        program_ = e->program;
        ASSERT_NE(program_, 0u);
        bound_ = 0;
    }

    void TearDown() override {
        glUseProgramObjectARB(0);
        nnReleaseShaderGL();
        nnaReleaseShaderSource();
        NNS_SHADER_CONFIG none = {};
        nnConfigureShaderGL(&none, nullptr, 0);
        std::memset(nngUserUniform, 0, sizeof(nngUserUniform));
        EnvFixture::TearDown();
    }

    // The entry's draw: a model draw starts with no previous shader and binds
    // its meshset's program.
    static int drawMeshset(HySpkEnvEntry* entry, HyEnv*, unsigned char phase) {
        HyEnvUniformTest* self = static_cast<HyEnvUniformTest*>(entry->data);
        if (phase == 1) {
            nnInitPreviousMaterialValueGL();
            nnBindShaderGL(&self->state_);
            self->bound_ = glGetHandleARB(GL_PROGRAM_OBJECT_ARB);
        }
        return 1;
    }

    std::array<float, 4> uniform(int slot) {
        std::array<float, 4> v{-12345.0f, -12345.0f, -12345.0f, -12345.0f};
        const std::string name = "nngluUserUniform[" + std::to_string(slot) + "]";
        const GLint location = glGetUniformLocationARB(program_, name.c_str());
        EXPECT_NE(location, -1) << name;
        glGetUniformfvARB(program_, location, v.data());
        return v;
    }

    std::vector<uint32_t> table_;
    nntest::StdMaterial material_{0, {}};
    nntest::GLVertexList vertices_{NNE_VTXTYPE_POSITION | NNE_VTXTYPE_NORMAL,
                                   {{NNE_VTXTYPE_POSITION, 3}, {NNE_VTXTYPE_NORMAL, 3}}};
    NNS_DRAWCALLBACK_VAL state_;
    GLhandleARB program_ = 0;
    GLhandleARB bound_ = 0;
};

TEST_F(HyEnvUniformTest, MatrixKindPastTheTableIsReportedAndOnlySlotZeroReachesTheProgram) {
    HyEnv env(4);
    ASSERT_EQ(env.GetUserUniformCount(), kUserUniforms);
    HyUserUniform* table = env.GetCurrentUserUniform();
    table[0] = {0, {1.0f, 2.0f, 3.0f, 4.0f}};
    table[1] = {HY_USER_UNIFORM_MATRIX, {9, 9, 9, 9}};
    table[2] = {0, {8, 8, 8, 8}};
    table[3] = {0, {7, 7, 7, 7}};
    for (int n = 0; n < kUserUniforms; ++n) {
        nnSetUserUniformGL(n, -1, -1, -1, -1);
    }
    HySpkEnvEntry* entry = env._getHySpkEntryPrimitive();
    ASSERT_NE(entry, nullptr);
    entry->drawFunc = drawMeshset;
    entry->data = this;

    IzPrintCapture printed;
    ASSERT_EQ(env.Render(1, 1, 1), 1);
    ASSERT_EQ(bound_, program_) << "the entry's draw did not bind the linked program";
    EXPECT_NE(printed.text().find("uniform number [4] out of range."), std::string::npos) << printed.text();
    EXPECT_EQ(uniform(0), (std::array<float, 4>{1.0f, 2.0f, 3.0f, 4.0f}));
    // The matrix at slot 1 is skipped whole, and so are the table entries it
    // would have taken: slots 1 and 2 keep what they held before the render.
    EXPECT_EQ(uniform(1), (std::array<float, 4>{-1.0f, -1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(uniform(2), (std::array<float, 4>{-1.0f, -1.0f, -1.0f, -1.0f}));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
}

}  // namespace
