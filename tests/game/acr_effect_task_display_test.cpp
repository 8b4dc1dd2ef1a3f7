// Effect tasks on the headless display: the origin effect queued in layer 14
// only while that layer has a camera and a screen (its trunk running on in
// Main all the same), hidden tasks drawing nothing, the character effect
// queued in layer 5, and what a character effect reads of an enemy.
#include <gtest/gtest.h>

#include "game/render/acr_effect_task.h"
#include "graphics/hy_shot.h"
// Before the display fixture, whose X headers define names the enemy code uses.
#include "tests/game/enemy_fixture.h"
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

class EnemyCharacter : public enemytest::EnemyTestBase {};

TEST_F(EnemyCharacter, AnEnemyIsReadByItsNodesMainMotionPositionAndRotation)
{
    enemytest::TestEnemy* e = create(0, enemytest::point(3.0f, 1.0f, -4.0f), 0x2000);
    ASSERT_EQ(e->ChangeMotion(enemytest::MOTION_IDLE, 0, 0.0f, 1.0f, -1, 0), 1);
    frames(3);
    ASSERT_NE(e->m_pMatShot, nullptr);
    SAcrCharacter c;
    ASSERT_EQ(AcrReadCharacter(e, &c), 1);
    EXPECT_EQ(c.nodeMatrices, e->m_pMatShot->nodeMatrices);
    EXPECT_EQ(c.motion, e->m_MainLink.m_pMotion);
    EXPECT_NE(c.motion, nullptr);
    EXPECT_EQ(c.motionFrame, e->m_MainLink.m_fFrame);
    EXPECT_EQ(c.position.x, e->m_Pos.x);
    EXPECT_EQ(c.position.z, e->m_Pos.z);
    EXPECT_EQ(c.rotation.y, e->m_Rot.y);

    // The root node stands kRootY above the enemy's place: follow mode 1
    // takes the height off, the others keep the effect at the enemy's height.
    CAcrCoordinate task(e);
    KfMatrixNNGL place;
    task.followMode = 1;
    task.CharacterPlacement(c, c.nodeMatrices[ACR_TASK_ROOT_NODE], &place);
    EXPECT_NEAR(place.m[12], e->m_Pos.x, 1e-4f);
    EXPECT_NEAR(place.m[13], e->m_Pos.y - enemytest::kRootY, 1e-4f);
    EXPECT_NEAR(place.m[14], e->m_Pos.z, 1e-4f);
    task.followMode = 0;
    task.CharacterPlacement(c, c.nodeMatrices[ACR_TASK_ROOT_NODE], &place);
    EXPECT_NEAR(place.m[13], e->m_Pos.y, 1e-4f);

    EXPECT_EQ(AcrReadCharacter(root_, &c), 0) << "a task that is no character";
    EXPECT_EQ(AcrReadCharacter(nullptr, &c), 0);
}

}  // namespace
