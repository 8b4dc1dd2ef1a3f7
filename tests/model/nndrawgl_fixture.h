// Drawing test fixtures on a 64 x 64 frame buffer: object drawing under unit
// projection and model-view matrices, a perspective view for primitives and
// bounds, and the standard shaders built for the shader paths. Include gtest
// before this header.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/Light/nnlight.h"
#include "model/Material/nnmaterial.h"
#include "model/Shader/nnshader.h"
#include "model/Shader/nnshaderbuild.h"
#include "model/Shader/nnshadersource.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnframe_fixture.h"
#include "tests/model/nnshader_fixture.h"

namespace nntest {

inline NNS_MTX44 unitMatrix()
{
    NNS_MTX44 m = {};
    m.m[0] = m.m[5] = m.m[10] = m.m[15] = 1.0f;
    return m;
}

inline NNS_MTX44 translationMatrix(float x, float y, float z = 0.0f)
{
    NNS_MTX44 m = unitMatrix();
    m.m[12] = x;
    m.m[13] = y;
    m.m[14] = z;
    return m;
}

// One white parallel light falling from the right front, (0.6, 0, 0.8) in
// view space, sent to GL and the shaders; no ambient light.
inline void setUpRightFrontLight()
{
    nnInitLight();
    nnSetLightMatrix(nullptr);
    NNS_LIGHT_PARALLEL light = {};
    const NNS_RGBA white = {1, 1, 1, 1};
    const NNS_VEC3 dir = {-0.6f, 0.0f, -0.8f};
    nnSetUpParallelLight(&light, &white, 1.0f, &dir);
    nnSetLight(0, &light, NNE_LIGHTTYPE_PARALLEL);
    nnSetLightSwitch(0, 1);
    nnSetAmbientColor(0, 0, 0);
    nnPutLightSettings();
}

// Lights off, no material callback and a palette of four unit matrices.
class DrawGL : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void SetUp() override
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<FrameTarget>(kSize, kSize);
        ASSERT_TRUE(frame_->ok());
        NNS_SCREEN_CONFIG config = {kSize, kSize};
        nnConfigureSystemGL(&config);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        glDisable(GL_LIGHTING);
        glDisable(GL_LIGHT0);
        const float black[4] = {0, 0, 0, 1};
        glLightModelfv(GL_LIGHT_MODEL_AMBIENT, black);
        clear();
        nnSetMaterialCallback(nullptr);
        for (int i = 0; i < 4; ++i)
            palette_[i] = unitMatrix();
    }
    void TearDown() override
    {
        nnSetMaterialCallback(nullptr);
        frame_.reset();
    }

    static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }
    // Pixel at normalised device coordinates (x, y).
    Rgba at(float x, float y) const { return frame_->ndcPixel(x, y); }
    static bool isBlack(Rgba p) { return p.r < 8 && p.g < 8 && p.b < 8; }

    testenv::GLContext gl_{kSize, kSize};
    std::unique_ptr<FrameTarget> frame_;
    NNS_MTX44 palette_[4];
};

// A 90-degree perspective view of the screen, GL drawing from 1 to gl_far and
// the library's clip depth range from clip_near to clip_far: at depth 10 a
// unit is 3.2 pixels. Derived fixtures call setUpView from their SetUp.
class ViewGL : public ::testing::Test {
protected:
    static constexpr int kSize = 64;

    void setUpView(float gl_far, float clip_near, float clip_far)
    {
        ASSERT_TRUE(gl_.ok()) << gl_.error();
        frame_ = std::make_unique<FrameTarget>(kSize, kSize);
        ASSERT_TRUE(frame_->ok());
        const NNS_SCREEN_CONFIG config = {kSize, kSize};
        nnConfigureSystemGL(&config);
        NNS_MTX44 proj;
        nnMakePerspectiveMatrix(&proj, 0x4000, 1.0f, 1.0f, gl_far);
        nnSetProjection(&proj, NNE_PROJECTION_PERSPECTIVE);
        nnSetClipZ(clip_near, clip_far);
        glClearColor(0, 0, 0, 1);
        glClearDepth(1.0);
        clear();
    }
    void TearDown() override { frame_.reset(); }
    static void clear() { glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT); }

    testenv::GLContext gl_{kSize, kSize};
    std::unique_ptr<FrameTarget> frame_;
};

// The shader manager over the standard texts of the data tree, with up to
// four parallel lights; released with the object.
class StdShaders {
public:
    StdShaders()
    {
        ok_ = readStdShaderText("nnstdshader.vert", &vert_) && readStdShaderText("nnstdshader.frag", &frag_);
        NNS_SHADER_CONFIG config;
        nnSetUpShaderConfigBasicGL(&config);
        config.maxParallelLight = 4;
        table_.assign(static_cast<size_t>(nnCalcShaderManageBufferSizeGL(64)) / 4, 0);
        nnConfigureShaderGL(&config, table_.data(), 64);
        nnaSetShaderNameAutoRegist(0);
    }
    ~StdShaders()
    {
        nnReleaseShaderGL();
        nnaReleaseShaderSource();
        glUseProgramObjectARB(0);
        nnConfigureShaderGL(nullptr, nullptr, 0);  // the table dies with this object
    }
    StdShaders(const StdShaders&) = delete;
    StdShaders& operator=(const StdShaders&) = delete;

    bool textsRead() const { return ok_; }
    // Builds every registered profile; true when all of them were built.
    bool build()
    {
        work_.assign(static_cast<size_t>(nnCalcBuildShaderWorkBufferSizeGL(static_cast<int>(vert_.size()),
                                                                            static_cast<int>(frag_.size()))),
                     0);
        return nnBuildShaderGL(work_.data(), vert_.data(), static_cast<int>(vert_.size()), frag_.data(),
                               static_cast<int>(frag_.size())) == 0 &&
               nngShaderCurrentNum == nngBuildShaderCurrentNum;
    }

private:
    bool ok_ = false;
    std::string vert_, frag_;
    std::vector<uint32_t> table_;
    std::vector<char> work_;
};

}  // namespace nntest
