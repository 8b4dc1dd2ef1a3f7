// Mini game 20 on the headless display over banks 132 and 320: the
// windmills where they stand through the game's own camera control, a
// falling one only on odd fall counts during the play and steadily in the
// end phases, a fallen one not at all, and the damage models in their
// colours.
#include <gtest/gtest.h>

#include "game/app/data_mgr.h"
#include "game/minigame/mini_game.h"
#include "game/pedalgames/stage2boss08/pedal_game08.h"
#include "game/players/camera/camera_ctrl.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/pedalgame20_bank.h"

namespace {

using layerdisplay::projectOnCamera;

class PedalGame20Display : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        root_ = new MlTask(&tasks_);
        banks_.writeBytes(PEDALGAME08_BANK, pg20bank::bank132());
        banks_.writeBytes(PEDALGAME08_UI_BANK, pg20bank::bank320(true));
        arttest::Banks::load(PEDALGAME08_BANK);
        arttest::Banks::load(PEDALGAME08_UI_BANK);
        ASSERT_EQ(DataMgr_IsLoadDataBank(PEDALGAME08_BANK), 1);
        game_ = new CPedalGame08(root_, PEDALGAME08_GAME_NO, 0, 0);
        // The game's set-up phase makes every object.
        game_->phase = MG_INIT;
        game_->PhaseMain();
        ASSERT_TRUE(game_->camera);
        ASSERT_NE(game_->windmillModel[0], nullptr);
        // The view straight at windmill 0 from 40 units in front.
        const KfVectorNNGL& w = game_->mill[0].pos;
        game_->SetView(w.x, w.y, w.z + 40.0f, w.x, w.y, w.z);
    }
    void TearDown() override
    {
        delete game_;
        delete root_;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    void drawAndRender(int phase)
    {
        game_->phase = static_cast<int8_t>(phase);
        game_->Draw();
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    // The colour at the windmill's hub: 'r', 'g', 'b' or '-' for none of them.
    char hub()
    {
        const KfVectorNNGL& w = game_->mill[0].pos;
        const auto at = projectOnCamera(5, w.x, w.y, w.z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        HySystemEndFrame();
        const bool r = c[0] > 120, g = c[1] > 120, b = c[2] > 120;
        if (r && !g && !b)
            return 'r';
        if (!r && g && !b)
            return 'g';
        if (!r && !g && b)
            return 'b';
        return '-';
    }

    arttest::Banks banks_;
    MlTaskSystem tasks_;
    MlTask* root_ = nullptr;
    CPedalGame08* game_ = nullptr;
};

TEST_F(PedalGame20Display, WindmillsStandBlinkWhileFallingInPlayAndStayInTheEndPhases)
{
    CPedalGame08::Windmill& m = game_->mill[0];
    struct Case {
        int phase;
        bool falling, visible;
        int fallCount;
        char want;
        const char* what;
    };
    const Case cases[] = {
        {MG_LOOP, false, true, 0, 'r', "standing in play"},
        {MG_LOOP, true, true, 2, '-', "falling, even count"},
        {MG_LOOP, true, true, 3, 'r', "falling, odd count"},
        {MG_READY, true, true, 4, '-', "falling in the ready phase"},
        {MG_CLOSE, true, true, 4, 'r', "the end phases do not blink"},
        {MG_LOOP, true, false, 5, '-', "below its floor"},
        {MG_SUCCESS, true, false, 5, '-', "gone in the end phases too"},
        {MG_INIT, false, true, 0, '-', "nothing before phase 6"},
    };
    for (const Case& c : cases) {
        m.falling = c.falling;
        m.visible = c.visible;
        m.fallCount = c.fallCount;
        drawAndRender(c.phase);
        EXPECT_EQ(hub(), c.want) << c.what;
    }
    // The damage models replace the whole one.
    m.falling = false;
    m.visible = true;
    m.rot.Set(0, 0, 0);
    m.spin = 0.0f;
    IzCollisionLine l;
    l.pos = KfVectorPoint(m.pos.x - 11.0f, m.pos.y + 0.5f, 0.0f);
    l.vec = KfVectorPoint(0, 0, -1);
    l.vec.w = 0.0f;
    for (int hit = 1; hit <= 15; hit++) {
        ASSERT_TRUE(game_->GunLineCollisionWithWindmill(l));
        if (hit == 8) {
            drawAndRender(MG_LOOP);
            EXPECT_EQ(hub(), 'g') << "object 11 after 8 hits";
        }
    }
    drawAndRender(MG_LOOP);
    EXPECT_EQ(hub(), 'b') << "object 12 after 15 hits";
}

}  // namespace
