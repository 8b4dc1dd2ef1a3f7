// The route branch on the headless display's render layers: the panels show
// the render textures of layers 0 and 1 in draw-queue entry 2 until the last
// state, the previews' lights sit in layers 0 and 1, the sprites draw on
// layer 16, and destruction takes the lights out and ends the render textures.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/app/pause_mgr.h"
#include "game/render/env_mgr.h"
#include "game/stage/branch00.h"
#include "graphics/hy_env.h"
#include "graphics/hy_light.h"
#include "graphics/varn/hy_system_varn.h"
#include "graphics/hy_texture.h"
#include "tests/game/article_fixture.h"
#include "tests/game/branch00_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using arttest::Banks;

class BranchDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        layerdisplay::LayerDisplayTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(BRANCH_SPRITE_BANK, branchtest::spriteBank(true));
        Banks::load(BRANCH_SPRITE_BANK);
        ASSERT_TRUE(DataMgr_IsLoadDataBank(BRANCH_SPRITE_BANK));
        g_CPauseMgr.InitLevel();
        world_ = std::make_unique<arttest::World>();
        branchtest::recordSounds(&sounds_);
    }
    void TearDown() override
    {
        delete branch_;
        branch_ = nullptr;
        BranchLinks_Install(nullptr);
        branchtest::SoundLog::self() = nullptr;
        world_.reset();
        g_CPauseMgr.InitLevel();
        banks_.finish();
        layerdisplay::LayerDisplayTest::TearDown();
    }
    CBRANCH00* make()
    {
        SArticleCreateParam rec = arttest::record(7, ARTICLE_TYPE_BRANCH00);
        branch_ = new CBRANCH00(world_->root, &rec, nullptr);
        return branch_;
    }
    static HyLightPack* pack(int n) { return g_EnvMgr->GetEnv(n)->GetCurrentLightPack(); }

    Banks banks_;
    std::unique_ptr<arttest::World> world_;
    branchtest::SoundLog sounds_;
    CBRANCH00* branch_ = nullptr;
};

TEST_F(BranchDisplayTest, PanelsShowTheLayerTexturesUntilTheLastState)
{
    make();
    HyTextureSurface* tex0 = g_EnvMgr->m_pColorTex[0];
    HyTextureSurface* tex1 = g_EnvMgr->m_pColorTex[1];
    ASSERT_NE(tex0, nullptr);
    ASSERT_NE(tex1, nullptr);
    EXPECT_EQ(width(tex0), 512u);
    EXPECT_EQ(height(tex1), 512u);
    for (int side = 0; side < 2; side++) {
        const CsTexExchange& e = branch_->m_Sprite[BRANCH_SPRITE_PANEL0 + side].texExchange[0];
        EXPECT_EQ(e.cell, BRANCH_PANEL_CELL);
        EXPECT_EQ(e.surface, side == 0 ? tex0 : tex1);
        EXPECT_EQ(e.swapV, 1u);
        EXPECT_EQ(e.swapU, 0u);
    }
    EXPECT_EQ(branch_->m_Sprite[BRANCH_SPRITE_FRAME].texExchange[0].cell, -1) << "only the panels substitute";

    // Nobody plays: the countdown ends, then the closing animations.
    for (int i = 0; i < 2000 && branch_->m_State != BRANCH_STATE_DONE; i++) {
        branch_->Main();
        if (branch_->m_State != BRANCH_STATE_DONE)
            ASSERT_EQ(branch_->m_Sprite[BRANCH_SPRITE_PANEL0].texExchange[0].surface, tex0);
    }
    ASSERT_EQ(branch_->m_State, BRANCH_STATE_DONE);
    for (int side = 0; side < 2; side++) {
        const CsTexExchange& e = branch_->m_Sprite[BRANCH_SPRITE_PANEL0 + side].texExchange[0];
        EXPECT_EQ(e.cell, -1);
        EXPECT_EQ(e.surface, nullptr);
    }
}

TEST_F(BranchDisplayTest, LightsSitInBothPreviewLayersAndLeaveWithTheTexturesAtDestruction)
{
    make();
    ASSERT_NE(branch_->m_Ambient, nullptr);
    ASSERT_NE(branch_->m_Parallel, nullptr);
    KfColorNNGL c;
    branch_->m_Ambient->GetColor(&c);
    EXPECT_FLOAT_EQ(c.r, 0.2f);
    EXPECT_FLOAT_EQ(c.a, 1.0f);
    EXPECT_EQ(branch_->m_Parallel->GetLightType(), HY_LIGHT_TYPE_PARALLEL);
    KfVectorNNGL v;
    branch_->m_Parallel->GetVector(&v);
    const float n = std::sqrt(0.04f + 1.0f + 0.04f);
    EXPECT_NEAR(v.x, -0.2f / n, 1e-5f);
    EXPECT_NEAR(v.y, 1.0f / n, 1e-5f);
    EXPECT_NEAR(v.z, -0.2f / n, 1e-5f);
    for (int layer = 0; layer < 2; layer++) {
        EXPECT_EQ(pack(layer)->ambient, branch_->m_Ambient) << layer;
        EXPECT_EQ(pack(layer)->lights[0], branch_->m_Parallel) << layer;
    }
    EXPECT_NE(pack(5)->ambient, branch_->m_Ambient) << "the main layer keeps its lights";

    delete branch_;
    branch_ = nullptr;
    for (int layer = 0; layer < 2; layer++) {
        EXPECT_EQ(pack(layer)->ambient, nullptr) << layer;
        EXPECT_EQ(pack(layer)->lights[0], nullptr) << layer;
        EXPECT_EQ(g_EnvMgr->m_pColorTex[layer], nullptr) << layer;
    }
}

TEST_F(BranchDisplayTest, SpritesDrawOnLayerSixteenOnlyWhileItIsDrawn)
{
    make();
    branch_->Main();
    HyEnv* env = g_EnvMgr->GetEnv(BRANCH_SPRITE_LAYER);
    ASSERT_NE(env, nullptr);
    ASSERT_EQ(g_EnvMgr->IsEnableRender(BRANCH_SPRITE_LAYER), 1);
    const int before = env->GetEntryCount();
    branch_->Draw();
    EXPECT_EQ(env->GetEntryCount(), before + BRANCH_SPRITE_NUM) << "one batch per sprite";
    EXPECT_EQ(g_EnvMgr->m_nCurrentEnv, BRANCH_SPRITE_LAYER) << "no package: nothing more drawn";

    HyCamera* saved = env->m_camera;
    env->m_camera = nullptr;
    const int after = env->GetEntryCount();
    branch_->Draw();
    env->m_camera = saved;
    EXPECT_EQ(env->GetEntryCount(), after);
}

// Fills a render texture with one colour, standing for a preview drawn into it.
void fill(HyTextureSurface* s, uint8_t r, uint8_t g, uint8_t b)
{
    const unsigned w = s->GetUnit()->_getWidth(), h = s->GetUnit()->_getHeight();
    std::vector<uint8_t> t(size_t(w) * h * 4);
    for (size_t i = 0; i < t.size(); i += 4) {
        t[i] = r;
        t[i + 1] = g;
        t[i + 2] = b;
        t[i + 3] = 255;
    }
    glBindTexture(GL_TEXTURE_2D, s->_getTexName());
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GLsizei(w), GLsizei(h), GL_RGBA, GL_UNSIGNED_BYTE, t.data());
}

TEST_F(BranchDisplayTest, EachPanelShowsItsLayersPictureInsideItsRectangleUntilTheLastState)
{
    make();
    fill(g_EnvMgr->m_pColorTex[0], 255, 0, 0);
    fill(g_EnvMgr->m_pColorTex[1], 0, 0, 255);
    const CellSprite::TDRAWQUEUE* q0 = branch_->m_Sprite[BRANCH_SPRITE_PANEL0].GetDrawQueue(BRANCH_PANEL_CELL);
    const CellSprite::TDRAWQUEUE* q1 = branch_->m_Sprite[BRANCH_SPRITE_PANEL1].GetDrawQueue(BRANCH_PANEL_CELL);
    ASSERT_NE(q0, nullptr);
    ASSERT_NE(q1, nullptr);
    // Screen pixels (y down) to GL rows (y up).
    auto at = [&](float x, float y) { return pixel(int(x), layerdisplay::kLayerHeight - 1 - int(y)); };
    auto centre = [](const CellSprite::TDRAWQUEUE* q, int k) { return (q->corner[0].x + q->corner[3].x) * 0.5f * (1 - k) + (q->corner[0].y + q->corner[3].y) * 0.5f * k; };
    const layerdisplay::Rgb red = {255, 0, 0}, blue = {0, 0, 255}, green = {0, 255, 0}, white = {255, 255, 255};
    auto render = [&]() {
        clearScreen();
        branch_->Draw();
        g_EnvMgr->SetSpkCamera(BRANCH_SPRITE_LAYER);
        g_EnvMgr->RenderEnv(BRANCH_SPRITE_LAYER);
        HySystemEndFrame();
    };
    render();
    EXPECT_EQ(at(centre(q0, 0), centre(q0, 1)), red);
    EXPECT_EQ(at(q0->corner[0].x + 3, q0->corner[0].y + 3), red) << "the whole rectangle";
    EXPECT_EQ(at(centre(q1, 0), centre(q1, 1)), blue);
    EXPECT_EQ(at(q1->corner[3].x - 3, q1->corner[3].y - 3), blue);
    EXPECT_EQ(at((q0->corner[3].x + q1->corner[0].x) * 0.5f, centre(q0, 1)), green) << "nothing between the panels";

    for (int i = 0; i < 2000 && branch_->m_State != BRANCH_STATE_DONE; i++)
        branch_->Main();
    ASSERT_EQ(branch_->m_State, BRANCH_STATE_DONE);
    q0 = branch_->m_Sprite[BRANCH_SPRITE_PANEL0].GetDrawQueue(BRANCH_PANEL_CELL);
    q1 = branch_->m_Sprite[BRANCH_SPRITE_PANEL1].GetDrawQueue(BRANCH_PANEL_CELL);
    render();
    EXPECT_EQ(at(centre(q0, 0), centre(q0, 1)), white) << "the panel's own picture again";
    EXPECT_EQ(at(centre(q1, 0), centre(q1, 1)), white);
}

}  // namespace
