// The route branch on the headless display's render layers: the panels show
// the render textures of layers 0 and 1 in draw-queue entry 2 until the last
// state, the previews' lights sit in layers 0 and 1, the sprites draw on
// layer 16, destruction takes the lights out and ends the render textures,
// and the panels show the colours of the preview effects played into layers
// 0 and 1.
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
#include "tests/game/colour_effect_display.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/layer_display_fixture.h"
#include "tests/game/layout_point.h"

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
        if (branch_->m_State != BRANCH_STATE_DONE) {
            ASSERT_EQ(branch_->m_Sprite[BRANCH_SPRITE_PANEL0].texExchange[0].surface, tex0);
        }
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

// Bank 250 holds the preview package of class parameter A 0 (entries 6 and
// 13): branch 0 draws a red square, branch 1 a blue one, each large enough
// to fill its layer's view.
class BranchPreviewDisplayTest : public BranchDisplayTest {
protected:
    void SetUp() override
    {
        BranchDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_NO_FATAL_FAILURE(servers_.start());
        ackw::Trunk trunk;
        for (int id = 0; id < 2; id++) {
            ackw::Branch b;
            b.branchId = id;
            b.leaves = {fxcolour::square(5000.0f, id)};
            trunk.branches.push_back(b);
        }
        const SBranchPackage where = Branch_GetPackage(0);
        const std::vector<uint8_t> filler =
            bankbuild::chunk("HCSA", cstest::sceneBlock(bankbuild::placeholderScene()));
        std::vector<std::vector<uint8_t>> list(size_t(where.resourceEntry) + 1, filler);
        list[size_t(where.dataEntry)] = effbank::itemBytes(ackw::WriteABDA(ackt::OneTrunkEffect(trunk)));
        list[size_t(where.resourceEntry)] =
            effbank::itemBytes(ackw::WriteABRS(fxcolour::colourPackage({0xFFFF0000u, 0xFF0000FFu})));
        banks_.write(where.bank, {list});
        Banks::load(where.bank);
        ASSERT_TRUE(DataMgr_IsLoadDataBank(where.bank));
    }
    void TearDown() override
    {
        delete branch_;
        branch_ = nullptr;
        servers_.finish();
        BranchDisplayTest::TearDown();
    }
    // One frame of the branch with the previews rendered into layers 0 and
    // 1 and the sprites' layer 16 onto the screen.
    void frame()
    {
        branch_->Main();
        clearScreen();
        branch_->Draw();
        for (int n : {0, 1, int(BRANCH_SPRITE_LAYER)}) {
            g_EnvMgr->SetSpkCamera(n);
            g_EnvMgr->RenderEnv(n);
        }
        HySetPBufferDeactive();
        branch_->Post();
        HySystemEndFrame();
    }
    // The screen pixel (y down) at the centre of side s's panel, and one
    // just inside its first corner.
    layerdisplay::Rgb panelCentre(int s)
    {
        const CellSprite::TDRAWQUEUE* q = branch_->m_Sprite[BRANCH_SPRITE_PANEL0 + s].GetDrawQueue(BRANCH_PANEL_CELL);
        EXPECT_NE(q, nullptr);
        if (q == nullptr)
            return {};
        return screen((q->corner[0].x + q->corner[3].x) * 0.5f, (q->corner[0].y + q->corner[3].y) * 0.5f);
    }
    layerdisplay::Rgb panelCorner(int s)
    {
        const CellSprite::TDRAWQUEUE* q = branch_->m_Sprite[BRANCH_SPRITE_PANEL0 + s].GetDrawQueue(BRANCH_PANEL_CELL);
        EXPECT_NE(q, nullptr);
        return q == nullptr ? layerdisplay::Rgb{} : screen(q->corner[0].x + 6, q->corner[0].y + 6);
    }
    // The pixel where the sprites' layer shows the layout point (x, y).
    layerdisplay::Rgb screen(float x, float y)
    {
        const auto at = layerdisplay::LayoutPoint(BRANCH_SPRITE_LAYER, x, y);
        return pixel(at.first, at.second);
    }

    fxcolour::EffectServers servers_;
};

TEST_F(BranchPreviewDisplayTest, EachPanelShowsItsPreviewEffectsColourUntilTheLastState)
{
    make();
    ASSERT_NE(branch_->m_Vizovezo, nullptr);
    ASSERT_NE(branch_->m_Trunk[0], nullptr);
    ASSERT_NE(branch_->m_Trunk[1], nullptr);
    const layerdisplay::Rgb red = {255, 0, 0}, blue = {0, 0, 255}, green = {0, 255, 0}, white = {255, 255, 255};
    frame();
    // The previews drew into the layers' render textures.
    EXPECT_EQ(texel(g_EnvMgr->m_pColorTex[0], 256, 256), red);
    EXPECT_EQ(texel(g_EnvMgr->m_pColorTex[1], 256, 256), blue);
    // The panels show them inside their rectangles, nothing between them.
    EXPECT_EQ(panelCentre(0), red);
    EXPECT_EQ(panelCorner(0), red);
    EXPECT_EQ(panelCentre(1), blue);
    EXPECT_EQ(panelCorner(1), blue);
    const CellSprite::TDRAWQUEUE* q0 = branch_->m_Sprite[BRANCH_SPRITE_PANEL0].GetDrawQueue(BRANCH_PANEL_CELL);
    const CellSprite::TDRAWQUEUE* q1 = branch_->m_Sprite[BRANCH_SPRITE_PANEL1].GetDrawQueue(BRANCH_PANEL_CELL);
    EXPECT_EQ(screen((q0->corner[3].x + q1->corner[0].x) * 0.5f, (q0->corner[0].y + q0->corner[3].y) * 0.5f), green);

    // Nobody plays: the countdown ends and the branch closes; in its last
    // state the panels show their own picture again.
    for (int i = 0; i < 2000 && branch_->m_State != BRANCH_STATE_DONE; i++)
        branch_->Main();
    ASSERT_EQ(branch_->m_State, BRANCH_STATE_DONE);
    frame();
    EXPECT_EQ(panelCentre(0), white);
    EXPECT_EQ(panelCentre(1), white);
    EXPECT_EQ(texel(g_EnvMgr->m_pColorTex[0], 256, 256), red) << "the previews still play";
}

}  // namespace
