// Mini game 25's ClearData on the render layers of the headless display:
// layer 5 is made current with the field of view 8191 and its fog switched
// off for what is queued afterwards only, and layer 15 gets back the camera
// the play saved when it lent layer 15 layer 5's camera; without a saved
// camera layer 15 is left as it is.
#include <gtest/gtest.h>

#include "game/pedalgames/piedodge22/pedal_game22.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "tests/game/layer_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

constexpr int kFrontLayer = 15;

int drawNothing(HySpkEnvEntry*, HyEnv*, unsigned char) { return 1; }

class PedalGame25DisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        LayerDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        root_ = new MlTask(&system_);
        game_ = new CPedalGame22(root_, PEDALGAME22_GAME_NO, 2, 0);
        main_ = g_EnvMgr->GetEnv(ENV_LAYER_MAIN);
        front_ = g_EnvMgr->GetEnv(kFrontLayer);
        ASSERT_NE(main_, nullptr);
        ASSERT_NE(front_, nullptr);
        ASSERT_NE(main_->m_camera, nullptr);
        ASSERT_NE(front_->m_camera, nullptr);
        ASSERT_NE(front_->m_camera, main_->m_camera);
        frontOwn_ = front_->m_camera;
    }
    void TearDown() override
    {
        delete root_;
        if (front_)
            front_->m_camera = frontOwn_;
        LayerDisplayTest::TearDown();
    }

    // Layer 5 as the play leaves it: a wide field of view and fog on.
    void playSetsLayerFive()
    {
        main_->m_camera->SetNNFovy(12000);
        ASSERT_EQ(g_EnvMgr->SetEnv(ENV_LAYER_MAIN), main_);
        main_->_stackAttribute();
        main_->GetCurrentAttribute()->_setControl(0xffffffffu, HY_ATTR_FOG);
    }
    // The play's loan of layer 5's camera to layer 15.
    void playLendsTheCamera()
    {
        game_->savedLayerCamera = front_->m_camera;
        front_->m_camera = main_->m_camera;
    }
    HySpkEnvEntry* queueIn(int layer)
    {
        HyEnv* env = g_EnvMgr->SetEnv(layer);
        HySpkEnvEntry* e = env ? env->_getHySpkEntryPrimitive() : nullptr;
        if (e) {
            e->drawFunc = drawNothing;
            e->data = nullptr;
        }
        return e;
    }

    MlTaskSystem system_;
    MlTask* root_ = nullptr;
    CPedalGame22* game_ = nullptr;
    HyEnv* main_ = nullptr;
    HyEnv* front_ = nullptr;
    HyCamera* frontOwn_ = nullptr;
};

TEST_F(PedalGame25DisplayTest, LayerFiveGetsFovy8191AndNoFogForLaterDrawsAndLayerFifteenItsCamera)
{
    ASSERT_NO_FATAL_FAILURE(playSetsLayerFive());
    playLendsTheCamera();
    HySpkEnvEntry* before = queueIn(ENV_LAYER_MAIN);
    ASSERT_NE(before, nullptr);
    ASSERT_NE(before->attribute->m_control & HY_ATTR_FOG, 0u);
    ASSERT_NE(g_EnvMgr->SetEnv(16), nullptr);

    game_->ClearData();
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, ENV_LAYER_MAIN);
    EXPECT_EQ(_hy_env_current, main_);
    EXPECT_EQ(main_->m_camera->GetNNFovy(), P22_CLEAR_FOVY);
    EXPECT_EQ(main_->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u);
    EXPECT_NE(before->attribute->m_control & HY_ATTR_FOG, 0u) << "what was queued keeps its fog";
    HySpkEnvEntry* after = queueIn(ENV_LAYER_MAIN);
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->attribute->m_control & HY_ATTR_FOG, 0u);
    EXPECT_EQ(after->controlFlags & HY_ATTR_FOG, 0u);
    EXPECT_EQ(front_->m_camera, frontOwn_) << "layer 15 has its own camera again";
    EXPECT_EQ(game_->savedLayerCamera, nullptr);

    // A second run gives nothing back a second time: a later loan stays.
    front_->m_camera = main_->m_camera;
    game_->ClearData();
    EXPECT_EQ(front_->m_camera, main_->m_camera);
    EXPECT_EQ(main_->m_camera->GetNNFovy(), P22_CLEAR_FOVY);
}

TEST_F(PedalGame25DisplayTest, WithoutASavedCameraLayerFifteenIsLeftAsItIs)
{
    ASSERT_NO_FATAL_FAILURE(playSetsLayerFive());
    // Layer 15 borrows layer 5's camera, but the game saved nothing: the
    // game was destroyed before its set-up.
    front_->m_camera = main_->m_camera;
    delete root_;
    root_ = nullptr;
    game_ = nullptr;
    EXPECT_EQ(front_->m_camera, main_->m_camera);
    EXPECT_EQ(main_->m_camera->GetNNFovy(), P22_CLEAR_FOVY) << "the destructor ran ClearData";
    EXPECT_EQ(main_->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u);

    // The same with layer 15 on its own camera.
    front_->m_camera = frontOwn_;
    root_ = new MlTask(&system_);
    game_ = new CPedalGame22(root_, PEDALGAME22_GAME_NO, 0, 0);
    game_->ClearData();
    EXPECT_EQ(front_->m_camera, frontOwn_);
}

}  // namespace
