// A sub-weapon drawing on the headless display: its model and its drop
// shadow reach render layer 5 and the screen, the main camera looking down
// -z from 10 units at the one-quad models of the common bank.
#include <gtest/gtest.h>

#include <memory>

#include "game/players/camera/cam_mgr.h"
#include "game/players/sub_weapon.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "toolkit/task/ml_task.h"

namespace {

// SetUp places this camera and blueAt projects through it; the two must agree, or the pixels
// sampled are not where the quads are drawn.
constexpr int kMainCamera = 5;

class SubWeaponDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    // The bank is written and loaded before a test makes a weapon, whose models are expected to be
    // objects 2 and 0 of it. A fatal failure inside a called function only leaves that function,
    // so the calls that can fail this way are wrapped to stop SetUp as well.
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(kMainCamera);
        main->SetPosition(0, 0, 10);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        // Objects 0 (the shadow) to 2 (the weapon) of the common bank.
        const std::vector<uint8_t> quad = arttest::quadModelChunk();
        banks_.write(SW_MODEL_BANK, banktest::BankLists{{quad, quad, quad}});
        arttest::Banks::load(SW_MODEL_BANK);
        ASSERT_EQ(CDataManager::GetObject3DNum(SW_MODEL_BANK), 3);
        root_ = std::make_unique<MlTask>(&tasks_);
    }
    void TearDown() override
    {
        // The task root goes before the banks, so that nothing left under it outlives the models
        // it points to.
        root_.reset();
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    bool blueAt(float x, float y)
    {
        // Points are taken on the plane z = 0, where the tests place the weapon and its shadow.
        const auto p = layerdisplay::projectOnCamera(kMainCamera, x, y, 0.0f);
        return blue(p.first, p.second);
    }

    arttest::Banks banks_;
    std::unique_ptr<MlTask> root_;
    CSubWeapon* slot_ = nullptr;  // the manager's slot the weapon clears when it goes
};

TEST_F(SubWeaponDisplayTest, TheModelAndItsShadowAreDrawnInLayerFive)
{
    const KfVectorNNGL at = KfVectorPoint(-3.0f, 1.0f, 0.0f);
    // Zero velocity keeps the weapon at the given point, as a world flight starts two velocities
    // ahead of it.
    const KfVectorNNGL still = KfVectorPoint(0.0f, 0.0f, 0.0f);
    CSubWeapon* sw = new CSubWeapon(root_.get(), &slot_, 0, &at, &still, 1);
    ASSERT_EQ(sw->model, DataMgr_GetObject3D(SW_MODEL_BANK, 2));
    ASSERT_EQ(sw->shadowModel, DataMgr_GetObject3D(SW_MODEL_BANK, 0));
    ASSERT_EQ(sw->phase, 0);
    // No frame runs here to look for a floor, so the shadow's state is set by hand, away from the
    // model so that each is found by its own pixel.
    sw->shadowOn = 1;
    sw->shadowStrength = 1.0f;
    sw->shadowPos = KfVectorPoint(3.0f, -1.0f, 0.0f);
    sw->effectOn = 0;

    // Only the difference is checked, as the layer may already hold entries.
    const int before = g_EnvMgr->GetEnv(SW_LAYER)->GetEntryCount();
    sw->Draw();
    EXPECT_EQ(g_EnvMgr->GetEnv(SW_LAYER)->GetEntryCount(), before + 2) << "the model and the shadow";
    render();
    EXPECT_TRUE(blueAt(-3.0f, 1.0f)) << "the weapon at its position";
    EXPECT_TRUE(blueAt(3.0f, -1.0f)) << "the shadow at its place";
    EXPECT_FALSE(blueAt(3.3f, -1.0f)) << "the shadow is narrowed to a fifth";
    EXPECT_FALSE(blueAt(0.0f, 0.0f)) << "nothing between them";
}

TEST_F(SubWeaponDisplayTest, WithoutItsShadowOnlyTheModelIsDrawn)
{
    const KfVectorNNGL at = KfVectorPoint(2.0f, 0.0f, 0.0f);
    const KfVectorNNGL still = KfVectorPoint(0.0f, 0.0f, 0.0f);
    CSubWeapon* sw = new CSubWeapon(root_.get(), &slot_, 0, &at, &still, 1);
    sw->shadowOn = 0;
    sw->effectOn = 0;
    const int before = g_EnvMgr->GetEnv(SW_LAYER)->GetEntryCount();
    sw->Draw();
    EXPECT_EQ(g_EnvMgr->GetEnv(SW_LAYER)->GetEntryCount(), before + 1);
    render();
    EXPECT_TRUE(blueAt(2.0f, 0.0f));
    EXPECT_FALSE(blueAt(-2.0f, 0.0f));
}

}  // namespace
