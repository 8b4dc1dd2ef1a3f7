// The river crossing's drawing on the headless display over bank 134 (flat
// quads of known colours, one-trunk effects) and bank 321 (one-cell mark
// sprites of known colours): lane marks on layer 16 only where a row has a
// mark, at the projections of their far and near points; the fog of the
// play set up on layer 5 and seen on a distant quad; each hero's head
// effect queued always and its foot effect only while it stands; the result
// props in place of the heroes after a result, and the success scene's fog.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/race10/pedal_game10.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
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
        if (!DataMgr_IsLoadDataBank(RACE10_BANK)) {
            ASSERT_NO_FATAL_FAILURE(loadBank(RACE10_BANK, p22test::bank134WithEffects().build()));
            ASSERT_NO_FATAL_FAILURE(loadBank(PEDALGAME10_UI_BANK, bank321()));
        }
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

// 3-D object 10 of the test bank, a colour far from the fog's grey.
constexpr int kFogProbeObject = 10;

TEST_F(RiverGameDisplay, TheSetUpFramesFogShowsItsColourOnADistantQuad)
{
    ASSERT_NO_FATAL_FAILURE(make(0));
    HyObject3D* quad = DataMgr_GetObject3D(RACE10_BANK, kFogProbeObject);
    ASSERT_NE(quad, nullptr);
    // A point on the line of sight from the eye (0, 160, 200) to the target
    // (0, 0, -20), 900 units away: beyond the fog's far distance 700.
    const KfVectorNNGL eye = KfVectorPoint(0.0f, 160.0f, 200.0f);
    const float len = std::sqrt(160.0f * 160.0f + 220.0f * 220.0f);
    auto along = [&](float d) {
        return KfVectorPoint(eye.x, eye.y - 160.0f * d / len, eye.z - 220.0f * d / len);
    };
    const KfVectorNNGL farAt = along(900.0f);
    auto queueQuad = [&] {
        ASSERT_NE(g_EnvMgr->SetEnv(ENV_LAYER_MAIN), nullptr);
        KfRotationNNGL none;
        none.Init();
        const KfVectorNNGL big = KfVectorPoint(20.0f, 20.0f, 20.0f);
        quad->Draw(&farAt, &none, &big);
    };
    auto near = [](const layerdisplay::Rgb& c, int r, int g, int b) {
        return std::abs(c[0] - r) <= 24 && std::abs(c[1] - g) <= 24 && std::abs(c[2] - b) <= 24;
    };
    auto seen = [&](const KfVectorNNGL& at) {
        const auto px = layerdisplay::projectOnCamera(5, at.x, at.y, at.z);
        return pixel(px.first, px.second);
    };
    const NNS_RGBA want = p22test::colourOf(kFogProbeObject);
    const int own[3] = {int(std::lround(want.r * 255.0f)), int(std::lround(want.g * 255.0f)),
                        int(std::lround(want.b * 255.0f))};

    // Before the set-up frame: the quad in its own colour.
    game_->phase = MG_READY;
    ASSERT_NO_FATAL_FAILURE(queueQuad());
    render();
    layerdisplay::Rgb c = seen(farAt);
    EXPECT_TRUE(near(c, own[0], own[1], own[2])) << int(c[0]) << " " << int(c[1]) << " " << int(c[2]);
    HySystemEndFrame();

    // The set-up frame's draw turns the fog on for what layer 5 queues next.
    game_->phase = MG_INIT;
    game_->Draw();
    ASSERT_NO_FATAL_FAILURE(queueQuad());
    render();
    c = seen(farAt);
    EXPECT_TRUE(near(c, 127, 127, 127)) << "the fog colour far away: " << int(c[0]) << " " << int(c[1]) << " "
                                        << int(c[2]);
    HySystemEndFrame();
}

// The trunks of the hero effects layer 5 queued since `from`.
std::set<AckTrunk*> queuedTrunks(int from)
{
    std::set<AckTrunk*> out;
    HyEnv* env = g_EnvMgr->GetEnv(ENV_LAYER_MAIN);
    for (int i = from; i < env->GetEntryCount(); i++) {
        HySpkEnvEntry* e = env->GetEntry(i);
        if (e->kind == HY_ENV_ENTRY_EFFECT && e->data)
            out.insert(*static_cast<AckTrunk**>(e->data));
    }
    return out;
}

TEST_F(RiverGameDisplay, EachHerosHeadEffectIsDrawnAndItsFootEffectOnlyWhileItStands)
{
    struct Case {
        int action;
        bool foot;
    };
    const Case cases[] = {{P10_ACT_FIRST, true}, {P10_ACT_STAND, true}, {P10_ACT_JUMP, false},
                          {P10_ACT_WALK, false}, {P10_ACT_DROWN, false}};
    for (const signed char mode : {2, 0}) {
        SCOPED_TRACE(int(mode));
        ASSERT_NO_FATAL_FAILURE(make(mode));
        AckTrunk* const* t = game_->effectTrunk;
        for (int i = 0; i < PEDALGAME10_EFFECT_NUM; i++)
            ASSERT_NE(t[i], nullptr) << i;
        for (const Case& k : cases) {
            SCOPED_TRACE(k.action);
            game_->tovin->action = k.action;
            if (game_->tovina)
                game_->tovina->action = k.action;
            std::set<AckTrunk*> want = {t[P10_FX_HEAD0]};
            if (k.foot)
                want.insert(t[P10_FX_FOOT0]);
            if (mode == 2) {
                want.insert(t[P10_FX_HEAD1]);
                if (k.foot)
                    want.insert(t[P10_FX_FOOT1]);
            }
            const int from = entries(ENV_LAYER_MAIN);
            game_->phase = MG_LOOP;
            game_->Draw();
            EXPECT_EQ(queuedTrunks(from), want);
            // The close without a result draws the play without effects.
            const int close = entries(ENV_LAYER_MAIN);
            game_->phase = MG_CLOSE;
            game_->Draw();
            EXPECT_TRUE(queuedTrunks(close).empty());
            HySystemEndFrame();
        }
        delete game_;
        game_ = nullptr;
    }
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

TEST_F(RiverGameDisplay, TheVerdictsPlayFrameKeepsThePlaysCameraAndDrawsTheProps)
{
    for (const bool success : {true, false}) {
        SCOPED_TRACE(success);
        ASSERT_NO_FATAL_FAILURE(make(0));
        HyEnv* main = g_EnvMgr->GetEnv(5);
        game_->phase = MG_LOOP;
        game_->Draw();
        HySystemEndFrame();
        // The base decides in the play phase and hands the result phase over
        // in the next frame: this frame's drawing runs after the result set-up.
        if (success) {
            game_->succeeded = 1;
            game_->SuccessInit();
        } else {
            game_->failed = 1;
            game_->FailedInit();
        }
        const int before = main->GetEntryCount();
        game_->Draw();
        EXPECT_EQ(main->GetEntryCount() - before, 5) << "the five props alone";
        const KfVectorNNGL* eye = main->m_camera->GetPosition();
        EXPECT_FLOAT_EQ(eye->y, 160.0f);
        EXPECT_FLOAT_EQ(eye->z, 200.0f);
        HySystemEndFrame();
        delete game_;
        game_ = nullptr;
    }
}

}  // namespace
