// Articles drawing on the headless display: the render layers as the game
// sets them up, the main camera looking down -z from 10 units, and data banks
// holding the one-quad model and the walker.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <utility>

#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "game/render/shadow_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/hy_model.h"
#include "graphics/hy_object3d.h"
#include "graphics/varn/hy_system_varn.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/article_fixture.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using namespace arttest;

constexpr int kWidth = layerdisplay::kLayerWidth, kHeight = layerdisplay::kLayerHeight;
constexpr int kMainCamera = 5;

// Set-up goes display, camera, banks, then world, and tear-down takes the world away before the
// banks. The articles draw objects that come from the bank data, so the banks have to outlast
// them.
class ArticleMgrDisplayTest : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // A fatal assertion inside a called function returns from that function only. The wrapper
        // makes this set-up stop as well, so nothing later runs on a half-built display.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        HyCamera* main = g_CamMgr->GetCamera(kMainCamera);
        main->SetPosition(0, 0, 10);
        main->SetTarget(0, 0, 0);
        main->SetUpVector(0, 1, 0);
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        banks_.write(kModelBank, modelBank());
        banks_.write(kMotionBank, motionBank());
        // Loading queues the bank and flushes the job queue, so its entries can be read on return.
        // Both banks must be in before a test creates an article, as the constructor looks its
        // model up there.
        Banks::load(kModelBank);
        Banks::load(kMotionBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(kModelBank), 2);
        world_ = std::make_unique<World>();
    }
    void TearDown() override
    {
        // The world deletes its articles here, while the models they were made from are still
        // loaded. finish() then frees every data bank.
        world_.reset();
        banks_.finish();
        // This pointer is a global that would outlive the test, so it is cleared before the base
        // takes the display down.
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }

    // An article of the quad model at (x, y, 0) with the given x scale.
    TestArticle* quad(float x = 0.0f, float y = 0.0f, float scaleX = 1.0f, int model = kQuadModel)
    {
        SArticleCreateParam p = record(1, kTypeArticle, x, model);
        p.pos[1] = y;
        p.scale[0] = scaleX;
        // create() answers only 1 or 0, so the slot is asked for beforehand. The manager fills the
        // lowest free slot, which is the one found here.
        const int slot = world_->mgr->FindFreeSlot();
        EXPECT_EQ(world_->create(p), 1);
        return world_->at(slot);
    }
    // Renders every layer to the screen and ends the frame.
    void render()
    {
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
    }
    static int entries(int layer) { return g_EnvMgr->GetEnv(layer)->GetEntryCount(); }
    // Screen pixel (GL coordinates) of a world point seen by the main camera.
    static std::pair<int, int> project(float x, float y, float z)
    {
        return layerdisplay::projectOnCamera(kMainCamera, x, y, z);
    }
    // Blue pixels along the row through y.
    int blueRun(int y)
    {
        // This is a count over the whole row, not the length of one unbroken run. It equals a
        // quad's width only while a single quad crosses the row.
        int n = 0;
        for (int x = 0; x < kWidth; x++)
            n += blue(x, y) ? 1 : 0;
        return n;
    }

    Banks banks_;
    std::unique_ptr<World> world_;
};

TEST_F(ArticleMgrDisplayTest, QuadDrawsItsColourWhereItsPositionProjects)
{
    // The quad covers x 1.5 to 2.5 and y 0.5 to 1.5, so the screen centre, where the world origin
    // projects, must stay empty.
    TestArticle* a = quad(2.0f, 1.0f);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(a->GetObj(0), nullptr);
    EXPECT_NE(a->GetObj(0), DataMgr_GetObject3D(kModelBank, kQuadModel)) << "a duplicate";
    EXPECT_EQ(a->GetObj(0)->GetDrawState().motion, nullptr) << "without motion";
    a->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1);
    EXPECT_EQ(entries(ARTICLE_LAYER_OLD), 0);
    render();
    const auto centre = project(2.0f, 1.0f, 0.0f);
    const auto edge = project(2.0f + kQuadHalf, 1.0f, 0.0f);
    // Half the quad's side in pixels, taken from the projection so that no check depends on a
    // fixed screen size. The checks below stay two pixels clear of the edge on either side to
    // allow for rounding, hence the demand for more than 4.
    const int half = edge.first - centre.first;
    ASSERT_GT(half, 4);
    EXPECT_TRUE(blue(centre.first, centre.second));
    EXPECT_TRUE(blue(centre.first + half - 2, centre.second));
    EXPECT_FALSE(blue(centre.first + half + 2, centre.second)) << "nothing just outside";
    EXPECT_FALSE(blue(centre.first, centre.second + half + 2));
    EXPECT_FALSE(blue(kWidth / 2, kHeight / 2)) << "the origin is empty";

    // Scale 2 in x doubles the width, not the height.
    HySystemEndFrame();
    // Vanish() only marks the article, which keeps its slot until the clean-up. Both calls are
    // needed before the next quad can take slot 0.
    world_->at(0)->Vanish();
    world_->cleanUp();
    TestArticle* wide = quad(0.0f, 0.0f, 2.0f);
    wide->Draw();
    render();
    const auto origin = project(0.0f, 0.0f, 0.0f);
    // The plain quad is 2 * half pixels wide and the scale doubles that. With half at 20 the row
    // should hold 80 blue pixels, and 77 to 83 pass.
    EXPECT_NEAR(blueRun(origin.second), 4 * half, 3);
    EXPECT_TRUE(blue(origin.first + 2 * half - 2, origin.second));
    EXPECT_FALSE(blue(origin.first, origin.second + half + 2));
    HySystemEndFrame();
}

TEST_F(ArticleMgrDisplayTest, NoModelOrNoReadyFlagDrawsNothing)
{
    TestArticle* none = quad(0.0f, 0.0f, 1.0f, -1);
    TestArticle* idle = quad(0.0f, 0.0f);
    ASSERT_EQ(none->GetObj(0), nullptr);
    idle->SetReady(false);
    none->Draw();
    idle->Draw();
    // DrawCore() is also called directly, since the ready flag has to hold there and not just in
    // Draw().
    idle->DrawCore(idle->GetObj(0), 4, ARTICLE_LAYER_NEW);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 0);
    render();
    EXPECT_EQ(blueRun(kHeight / 2), 0);
    HySystemEndFrame();

    // The same article draws once the flag is back, so the flag alone kept it off the screen.
    idle->SetReady(true);
    idle->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1);
    render();
    EXPECT_TRUE(blue(kWidth / 2, kHeight / 2));
    HySystemEndFrame();
}

TEST_F(ArticleMgrDisplayTest, CrossFadeMovesOldArticlesToLayer4)
{
    TestArticle* old = quad(0.0f, 0.0f);
    // The call marks the articles that exist at this moment as old. The one created on the next
    // line counts as new, although no frame has passed.
    ArticleMgr_StartCrossFade();
    TestArticle* fresh = quad(3.0f, 0.0f);
    old->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_OLD), 1);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 0);
    fresh->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1);
    // DrawCore keeps an old article on layer 4 whatever layer it asks for.
    old->DrawCore(old->GetObj(0), 4, 7);
    // Entries add up until the frame ends: one from Draw() and one from DrawCore().
    EXPECT_EQ(entries(ARTICLE_LAYER_OLD), 2);
    EXPECT_EQ(entries(7), 0);
    fresh->DrawCore(fresh->GetObj(0), 4, 7);
    EXPECT_EQ(entries(7), 1);
    fresh->DrawCore(fresh->GetObj(0), 4, ARTICLE_LAYER_NUM);
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1) << "layer 25 selects none";
    HySystemEndFrame();
}

TEST_F(ArticleMgrDisplayTest, DrawMultiMotionDrawsEachCopyAtItsMatrix)
{
    SArticleCreateParam p = record(1, kTypeArticle, 0.0f, kWalkerModel);
    ASSERT_EQ(world_->create(p), 1);
    TestArticle* a = world_->at(0);
    ASSERT_NE(a->GetObj(0), nullptr);
    KfMatrixNNGL matrices[3];
    const float xs[3] = {-3.0f, 0.0f, 3.0f};
    for (int i = 0; i < 3; i++) {
        KfUnitMatrix(&matrices[i]);
        // Height 1 puts the copies at y 0.5 to 1.5, clear of the article's own position at the
        // origin. At x -3 and 0 they leave a gap from -2.5 to -0.5, which the check at -1.5 falls
        // into.
        const KfVectorNNGL t = KfVectorPoint(xs[i], 1.0f, 0.0f);
        KfTranslateMatrix(&matrices[i], &matrices[i], &t);
    }
    const HyMotion* walk = static_cast<const HyMotion*>(DataMgr_GetData(kMotionBank, kWalkMotion));
    ASSERT_NE(walk, nullptr);
    const HyMotion* motions[3] = {walk, walk, walk};
    // Under the motion, node 1 stands at x 0, 5 and 10 in these frames. The quad hangs on node 0,
    // so each copy still shows exactly where its matrix puts it.
    float frames[3] = {0.0f, 10.0f, 20.0f};
    a->DrawMultiMotion(a->GetObj(0), matrices, 3, motions, frames, 0, 0);
    render();
    for (float x : xs) {
        const auto at = project(x, 1.0f, 0.0f);
        EXPECT_TRUE(blue(at.first, at.second)) << x;
    }
    const auto between = project(-1.5f, 1.0f, 0.0f);
    EXPECT_FALSE(blue(between.first, between.second));
    const auto base = project(0.0f, 0.0f, 0.0f);
    EXPECT_FALSE(blue(base.first, base.second)) << "the copies are placed by their matrices";
    HySystemEndFrame();
}

TEST_F(ArticleMgrDisplayTest, DrawUsesTheArticleLodBiasAndClearsTheShadowBits)
{
    CShadowMgr* shadows = new_ShadowMgr(world_->root);
    ASSERT_NE(shadows, nullptr);
    ASSERT_EQ(shadows->Enable(0), 1);
    // No task frame runs in this test, so the manager's step is called by hand. The cast bits must
    // come out non-zero, or the comparison in the loop would pass on 0 == 0.
    shadows->Main();
    ASSERT_NE(shadows->castBits & SHADOW_CAST_MASK, 0u);

    HyEnv* main = g_EnvMgr->SetEnv(ARTICLE_LAYER_NEW);
    main->_stackAttribute();
    // A marker value: finding it again after each draw shows that the article put the old bias
    // back.
    main->GetCurrentAttribute()->m_lodBias = 0.75f;
    TestArticle* a = quad();
    // Despite its name, the counter counts draws within one frame. Entries therefore pile up, and
    // entry number `frame` belongs to the draw just made. The second pass shows that the first
    // left the state fit for another.
    for (int frame = 0; frame < 2; frame++) {
        a->Draw();
        ASSERT_EQ(entries(ARTICLE_LAYER_NEW), frame + 1);
        HySpkEnvEntry* e = main->GetEntry(frame);
        ASSERT_NE(e->attribute, nullptr);
        EXPECT_FLOAT_EQ(e->attribute->m_lodBias, ARTICLE_TEXTURE_LOD_BIAS) << "while the article draws";
        EXPECT_EQ(e->attribute->m_control & SHADOW_CAST_MASK, shadows->castBits & SHADOW_CAST_MASK)
            << "it casts a shadow";
        EXPECT_FLOAT_EQ(main->GetCurrentAttribute()->m_lodBias, 0.75f) << "the old bias after";
        EXPECT_EQ(main->GetCurrentAttribute()->m_control & SHADOW_CAST_MASK, 0u) << "cleared after each draw";
    }
    HySystemEndFrame();
    // The shadow manager sits under the world's root task, so it is deleted while that root still
    // exists.
    delete shadows;
}

}  // namespace
