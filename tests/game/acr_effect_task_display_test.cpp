// Effect tasks on the headless display: the origin effect queued in layer 14
// only while that layer has a camera and a screen (its trunk running on in
// Main all the same), hidden tasks drawing nothing, and the character effect
// queued in layer 5.
#include <gtest/gtest.h>

#include "game/render/acr_effect_task.h"
#include "tests/game/acr_effect_task_display_fixture.h"

namespace {

using efftaskdisplay::EffectTaskDisplayTest;

class EffectTaskDisplay : public EffectTaskDisplayTest {};

TEST_F(EffectTaskDisplay, StandardDrawsInLayerFourteenOnlyWithItsCameraAndScreenAndNotWhenHidden)
{
    auto* task = new CAcrStandard(root_);
    task->trunk = NewTrunk();
    EXPECT_EQ(DrawnIn(task->trunk), std::vector<int>{ACR_TASK_LAYER_STANDARD});

    task->hidden = 1;
    EXPECT_TRUE(DrawnIn(task->trunk).empty());
    task->hidden = 0;

    HyEnv* env = g_EnvMgr->GetEnv(ACR_TASK_LAYER_STANDARD);
    HyCamera* camera = env->m_camera;
    HyScreen* screen = env->m_screen;
    env->m_camera = nullptr;
    ASSERT_EQ(g_EnvMgr->IsEnableRender(ACR_TASK_LAYER_STANDARD), 0);
    const float ran = task->trunk->runTime;
    effectTasks_.ExecMain();
    effectTasks_.ExecPost();
    EXPECT_EQ(task->trunk->runTime, ran + 1.0f) << "the trunk runs on in Main";
    EXPECT_TRUE(DrawnIn(task->trunk).empty()) << "no camera";
    env->m_camera = camera;
    env->m_screen = nullptr;
    EXPECT_TRUE(DrawnIn(task->trunk).empty()) << "no screen";
    env->m_screen = screen;
    EXPECT_EQ(DrawnIn(task->trunk), std::vector<int>{ACR_TASK_LAYER_STANDARD});
}

TEST_F(EffectTaskDisplay, CoordinateDrawsInTheMainSceneLayerUnlessHidden)
{
    auto* task = new CAcrCoordinate(root_);
    task->trunk = NewTrunk();
    g_EnvMgr->SetEnv(9);
    EXPECT_EQ(DrawnIn(task->trunk), std::vector<int>{ACR_TASK_LAYER_COORDINATE});
    task->hidden = 1;
    EXPECT_TRUE(DrawnIn(task->trunk).empty());
}

}  // namespace
