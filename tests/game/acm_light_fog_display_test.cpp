// The force light on the headless display: placed by the parallel-light
// module in force-light mode and drawn by the sort list, it loads the model
// library's light 0 and ambient colour from light scene 2 of a real light
// manager on render layer 5.
#include <gtest/gtest.h>

#include "game/render/acm_light_fog.h"
#include "game/render/env_mgr.h"
#include "game/render/light_mgr.h"
#include "model/Light/nnlight.h"
#include "tests/game/acm_render_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

using acmtx::Module;

Module ForceLight(int32_t mode)
{
    Module m{371, {}};
    m.block.I(mode);
    return m;
}

class AcmForceLightDisplay : public acmdisplay::AcmRenderDisplay {
protected:
    void SetUp() override
    {
        AcmRenderDisplay::SetUp();
        if (HasFatalFailure())
            return;
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        _gpCurrentEnv = env_;
        root_ = new MlTask(&tasks_);
        ASSERT_NE(new_LightMgr(root_), nullptr);
        nnInitLight();
    }
    void TearDown() override
    {
        Stop();
        delete root_;
        EnvMgrExit();
        AcmRenderDisplay::TearDown();
    }

    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
};

TEST_F(AcmForceLightDisplay, DrawingTheForceLightLoadsLightZeroAndTheAmbientOfSceneTwo)
{
    ASSERT_EQ(pLightMgr->SetGlobalAmbient(2, 0.1f, 0.2f, 0.3f, 0.0f), 1);
    KfVectorNNGL v = KfVectorDirection(0, -2, 0);
    ASSERT_EQ(pLightMgr->SetParallelLight(2, 0, 0.5f, 0.6f, 0.7f, &v, 1, 0.0f, -1, -1), 1);
    Play({acmdisplay::Translate(0, 0, -5), ForceLight(99)});
    Frame();
    EXPECT_FLOAT_EQ(nngLight.ambient.r, 0.1f);
    EXPECT_FLOAT_EQ(nngLight.ambient.g, 0.2f);
    EXPECT_FLOAT_EQ(nngLight.ambient.b, 0.3f);
    const NNS_LIGHT_STATE& l = nngLight.light[0];
    EXPECT_EQ(l.on, 1);
    EXPECT_EQ(l.type, NNE_LIGHTTYPE_PARALLEL);
    EXPECT_FLOAT_EQ(l.diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(l.diffuse.g, 0.6f);
    EXPECT_FLOAT_EQ(l.diffuse.b, 0.7f);
    EXPECT_FLOAT_EQ(l.intensity, 1.0f);
    // The light shines along -v, made unit length.
    EXPECT_FLOAT_EQ(l.direction.x, 0.0f);
    EXPECT_FLOAT_EQ(l.direction.y, 1.0f);
    EXPECT_FLOAT_EQ(l.direction.z, 0.0f);
    EXPECT_EQ(nngNumParallelLight, 1);
}

TEST_F(AcmForceLightDisplay, WithLightZeroOffTheLightTakesTheAmbientColourAndTheZeroVector)
{
    ASSERT_EQ(pLightMgr->SetGlobalAmbient(2, 0.25f, 0.5f, 0.75f, 0.0f), 1);
    ASSERT_EQ(pLightMgr->SetLightOff(2, 0), 1);
    nnSetLightDirection(0, 1, 1, 1);
    Play({acmdisplay::Translate(0, 0, -5), ForceLight(98)});
    Frame();
    const NNS_LIGHT_STATE& l = nngLight.light[0];
    EXPECT_EQ(l.on, 1);
    EXPECT_FLOAT_EQ(l.diffuse.r, 0.25f);
    EXPECT_FLOAT_EQ(l.diffuse.g, 0.5f);
    EXPECT_FLOAT_EQ(l.diffuse.b, 0.75f);
    // The model library makes the zero vector zero, not NaN.
    EXPECT_EQ(l.direction.x, 0.0f);
    EXPECT_EQ(l.direction.y, 0.0f);
    EXPECT_EQ(l.direction.z, 0.0f);
}

TEST_F(AcmForceLightDisplay, WithoutTheLightManagerTheForceLightLeavesTheLightsAlone)
{
    delete root_;
    root_ = nullptr;
    ASSERT_EQ(pLightMgr, nullptr);
    nnSetAmbientColor(0.9f, 0.9f, 0.9f);
    Play({acmdisplay::Translate(0, 0, -5), ForceLight(99)});
    Frame();
    EXPECT_EQ(sort_->GetFrameCount(), 1) << "placed all the same";
    EXPECT_FLOAT_EQ(nngLight.ambient.r, 0.9f);
    EXPECT_EQ(nngLight.light[0].on, 0);
}

}  // namespace
