// The river crossing's drawing on the headless display over bank 134 (flat
// quads of known colours, one-trunk effects) and bank 321 (one-cell mark
// sprites of known colours): lane marks on layer 16 only where a row has a
// mark, at the projections of their far and near points; the fog of the
// play set up on layer 5; the result props in place of the heroes after a
// result, and the success scene's fog.
#include <gtest/gtest.h>

#include <cmath>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/game_ui_bank.h"
#include "tests/game/pedalgame22_bank.h"
#include "tests/game/pedal_display_fixture.h"

namespace {


// Bank 321: the six mark scenes, each one cell of 60 x 60 layout units
// centred on the sprite's place, in a colour of its own; the crops and a
// white texture.
constexpr uint8_t kMarkColour[6][3] = {
    {0, 0, 255},    // scene 0 (M5)
    {0, 0, 255},    // scene 1 (M6)
    {255, 255, 0},  // scene 2 (M1)
    {0, 255, 255},  // scene 3 (M2)
    {255, 0, 0},    // scene 4 (M3)
    {255, 0, 255},  // scene 5 (M4)
};

std::vector<uint8_t> bank321()
{
    bankbuild::BankBuilder b;
    for (int s = 0; s < 6; s++) {
        bankbuild::Cell c{-30.0f, -30.0f, 60, 60, 1};
        for (auto& corner : c.corners) {
            corner[0] = kMarkColour[s][0];
            corner[1] = kMarkColour[s][1];
            corner[2] = kMarkColour[s][2];
            corner[3] = 255;
        }
        b.scene(s, bankbuild::cellScene({c}, {30}, 1));
    }
    b.crops(6, {uitest::pictureCrops()});
    b.texture(7, 4, 4, std::vector<uint32_t>(16, 0xffffffffu));
    return b.build();
}

class RiverGameDisplay : public pedaldisplay::PedalDisplayTest<CPedalGame10> {
protected:
    void make(signed char mode)
    {
        ASSERT_NO_FATAL_FAILURE(loadBank(RACE10_BANK, p22test::bank134WithEffects().build()));
        ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME10_UI_BANK, bank321()));
        game_ = new CPedalGame10(root_, PEDALGAME10_GAME_NO, mode, 0);
        game_->camera = new CCameraCtrl();
        game_->camera->restPos = KfVectorPoint(0.0f, 160.0f, 200.0f);
        game_->camera->target = KfVectorPoint(0.0f, 0.0f, -20.0f);
        game_->camera->up = KfVectorPoint(0.0f, 1.0f, 0.0f);
        game_->initiate(mode);
        game_->camera->Draw();
        // The scenes evaluated as every play frame leaves them.
        for (int i = 0; i < PEDALGAME10_SCENE_NUM; i++)
            game_->sprites[i].CalcScene(false);
    }
    ::testing::AssertionResult colourAt(float x, float y, float z, const uint8_t* want)
    {
        const auto at = layerdisplay::projectOnCamera(5, x, y, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        // Each channel bright where the colour has it, dark where not.
        for (int k = 0; k < 3; k++)
            if (want[k] ? c[k] <= 120 : c[k] >= 40)
                return ::testing::AssertionFailure() << "(" << int(c[0]) << ", " << int(c[1]) << ", " << int(c[2])
                                                     << ") at " << at.first << ", " << at.second;
        return ::testing::AssertionSuccess();
    }
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
};

TEST_F(RiverGameDisplay, LaneMarksShowOnlyForRowsWithAMarkAtTheirPointsProjections)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    ASSERT_NE(game_->sprites[P10_MARK2_FAR].scene, nullptr);
    game_->phase = MG_LOOP;
    // No marks: nothing of the game on layer 16.
    game_->Draw();
    EXPECT_EQ(entries(16), 0);
    // A segment with marks outside the loop phase: none either.
    game_->laneMarks[2] = 2;
    game_->phase = MG_READY;
    game_->Draw();
    EXPECT_EQ(entries(16), 0);
    HySystemEndFrame();

    game_->phase = MG_LOOP;
    game_->camera->Draw();
    game_->Draw();
    EXPECT_EQ(entries(16), 2) << "far and near sprite of row 2";
    render();
    EXPECT_TRUE(colourAt(50.0f, 0.0f, -104.5f, kMarkColour[5])) << "M4 at the far point";
    EXPECT_TRUE(colourAt(50.0f, 0.0f, 75.0f, kMarkColour[4])) << "M3 at the near point";
    EXPECT_FALSE(colourAt(-50.0f, 0.0f, 75.0f, kMarkColour[4])) << "row 0 has no mark";
    HySystemEndFrame();

    // Mark 1 on row 0: M2 far at z -112.5, M1 near at z 70.
    game_->laneMarks[2] = 0;
    game_->laneMarks[0] = 1;
    game_->camera->Draw();
    game_->Draw();
    EXPECT_EQ(entries(16), 2);
    render();
    EXPECT_TRUE(colourAt(-50.0f, 0.0f, -112.5f, kMarkColour[3]));
    EXPECT_TRUE(colourAt(-50.0f, 0.0f, 70.0f, kMarkColour[2]));
    HySystemEndFrame();
}

TEST_F(RiverGameDisplay, TheSetUpFrameTurnsThePlaysFogOnForLayerFive)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    HyEnv* main = g_EnvMgr->GetEnv(5);
    game_->phase = MG_INIT;
    game_->Draw();
    HyAttribute* a = main->GetCurrentAttribute();
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a->m_control & HY_ATTR_FOG, 0u);
    EXPECT_FLOAT_EQ(a->m_fogNear, 100.0f);
    EXPECT_FLOAT_EQ(a->m_fogFar, 700.0f);
    EXPECT_FLOAT_EQ(a->m_fogNearAmount, 0.0f);
    EXPECT_FLOAT_EQ(a->m_fogFarAmount, 25.0f);
    EXPECT_EQ(a->m_fogColor, 0x7F7F7Fu);
    // The ready, play and close frames leave it on.
    for (int phase : {int(MG_READY), int(MG_LOOP), int(MG_CLOSE)}) {
        game_->phase = static_cast<int8_t>(phase);
        game_->Draw();
        EXPECT_NE(main->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u) << phase;
    }
    HySystemEndFrame();
}

TEST_F(RiverGameDisplay, AfterAResultTheCloseDrawsThePropsNeverTheHeroes)
{
    ASSERT_NO_FATAL_FAILURE(make(2));
    HyEnv* main = g_EnvMgr->GetEnv(5);
    game_->phase = MG_CLOSE;
    game_->Draw();
    const int play = main->GetEntryCount();
    EXPECT_GT(play, 0) << "without a result the close draws the play";
    HySystemEndFrame();

    struct Case {
        bool success;
        bool fogAfter;
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        SCOPED_TRACE(c.success);
        game_->phase = MG_INIT;
        game_->Draw();  // the play's fog
        if (c.success) {
            game_->succeeded = 1;
            game_->SuccessInit();
        } else {
            game_->failed = 1;
            game_->FailedInit();
        }
        EXPECT_EQ((main->GetCurrentAttribute()->m_control & HY_ATTR_FOG) != 0, c.fogAfter);
        for (int phase : {int(MG_SUCCESS), int(MG_CLOSE)}) {
            const int before = main->GetEntryCount();
            game_->phase = static_cast<int8_t>(phase);
            game_->Draw();
            EXPECT_EQ(main->GetEntryCount() - before, 5) << "the five props alone, phase " << phase;
        }
        HySystemEndFrame();
        game_->succeeded = game_->failed = 0;
    }
}

}  // namespace
