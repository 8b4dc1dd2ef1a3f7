// The object-drawing test fixture: a 64 x 64 frame buffer under unit
// projection and model-view matrices, lights off, no material callback, and
// a palette of four unit matrices. Include gtest before this header.
#pragma once

#include <memory>

#include "model/Material/nnmaterial.h"
#include "model/System/nnsystem.h"
#include "tests/common/gl_context.h"
#include "tests/model/nnframe_fixture.h"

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

}  // namespace nntest
