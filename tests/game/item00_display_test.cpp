// Item boxes on the headless display: the magician's after-images drawn at
// their trail entries with falling alphas (each draw keeps its own alpha),
// and the box model gone once the box has broken. Bank 62 holds blue
// one-quad models.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "tests/game/item_fixture.h"
// clang-format off
#include "tests/game/stage_display_fixture.h"
// clang-format on
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/varn/hy_system_varn.h"

namespace {

using namespace itemtest;
using stagedisplay::kHeight;
using stagedisplay::kWidth;

class ItemDisplayTest : public stagedisplay::StageDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StageDisplayTest::SetUp());
        banks_.write(kItemBank, itemBank(false));
        arttest::Banks::load(kItemBank);
        ASSERT_EQ(CDataManager::GetObject3DNum(kItemBank), kItemModels);
        savedType_ = ArticleMgr_GetTypeCreator(ARTICLE_TYPE_ITEM00);
        Item_InstallHooks();
        world_ = std::make_unique<arttest::World>();
    }
    void TearDown() override
    {
        StageDisplayTest::TearDown();
        ArticleMgr_RegisterType(ARTICLE_TYPE_ITEM00, savedType_);
    }
    // A box of kind 1 with item at (0, y, 0) whose own model is bank 62's
    // object 0.
    CITEM00* make(int item, float y)
    {
        SArticleCreateParam p = itemRecord(1, item, 0.0f, y);
        p.param13 = kItemBank;
        p.param14 = 0;
        return create<CITEM00>(p);
    }
    void step(CITEM00* a, int n = 1)
    {
        for (int i = 0; i < n; i++) {
            a->Pre();
            a->Main();
            a->Post();
        }
    }
    // Three counted shots, then the frames until the item is active.
    void open(CITEM00* a)
    {
        for (int i = 0; i < 3; i++) {
            HitMsgParam h = {};
            h.part = 0;
            a->m_Enclosure->ColliHitMsg(&h);
        }
        for (int i = 0; i < 40 && a->m_Inner->GetState() != 4; i++)
            step(a);
        ASSERT_EQ(a->m_Inner->GetState(), 4);
    }

    // The brightest blue of each run of blue pixels along row y, left to right.
    std::vector<int> blueRuns(int y)
    {
        std::vector<int> runs;
        bool in = false;
        for (int x = 0; x < kWidth; x++) {
            const layerdisplay::Rgb p = pixel(x, y);
            const bool blue = p[2] > 4 && p[0] < 4 && p[1] < 4;
            if (blue && !in)
                runs.push_back(0);
            if (blue)
                runs.back() = std::max(runs.back(), p[2]);
            in = blue;
        }
        return runs;
    }

    ArticleCreateFunc savedType_ = nullptr;
};

TEST_F(ItemDisplayTest, MagicianAfterImagesDrawAtTheirTrailEntriesWithFallingAlphas)
{
    // The magician stands above the screen's middle row; its trail lies
    // along that row, entry 0 on the left.
    CITEM00* a = make(ITEM_MAGICIAN, 4.0f);
    ASSERT_NE(a->m_Inner->m_Object, nullptr);
    open(a);
    step(a);  // the first step of its own
    ASSERT_EQ(a->m_Inner->m_Started, 1);
    for (int i = 0; i < ITEM_MAGICIAN_TRAIL; i++)
        a->m_Inner->m_Magician.trail[i] = KfVectorPoint(-7.0f + 2.0f * float(i), 0.0f, 0.0f);
    HyEnv* layer = g_EnvMgr->GetEnv(ARTICLE_LAYER_NEW);
    a->Draw();
    // The magician itself, then one entry an image, each keeping the alpha
    // it was drawn with; the layer's attribute is plain again afterwards.
    ASSERT_EQ(layer->GetEntryCount(), 1 + ITEM_MAGICIAN_TRAIL);
    EXPECT_EQ(layer->GetEntry(0)->controlFlags & HY_ATTR_ALPHA, 0u);
    for (int i = 0; i < ITEM_MAGICIAN_TRAIL; i++) {
        HySpkEnvEntry* e = layer->GetEntry(1 + i);
        EXPECT_NE(e->controlFlags & HY_ATTR_ALPHA, 0u) << "image " << i;
        EXPECT_FLOAT_EQ(e->attribute->m_alpha, 0.5f - 0.0625f * float(i)) << "image " << i;
        EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[12], -7.0f + 2.0f * float(i)) << "image " << i;
        EXPECT_FLOAT_EQ(e->GetWorldMatrix()->m[13], 0.0f) << "image " << i;
    }
    EXPECT_EQ(layer->GetCurrentAttribute()->m_control & HY_ATTR_ALPHA, 0u);
    EXPECT_FLOAT_EQ(layer->GetCurrentAttribute()->m_alpha, 1.0f);
    render();
    // On the screen: one picture at each trail entry along the middle row,
    // in order, and the magician itself above it.
    EXPECT_EQ(blueRuns(kHeight / 2).size(), size_t(ITEM_MAGICIAN_TRAIL));
    int above = 0;
    for (int y = kHeight / 2 + 8; y < kHeight; y += 4)
        above += blueRuns(y).empty() ? 0 : 1;
    HySystemEndFrame();
    EXPECT_GT(above, 0);
}

TEST_F(ItemDisplayTest, TheBoxModelIsNotDrawnOnceBroken)
{
    CITEM00* a = make(3, 0.0f);
    a->m_Enclosure->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1) << "the intact box";
    render();
    EXPECT_EQ(blueRuns(kHeight / 2).size(), 1u);
    HySystemEndFrame();
    open(a);
    a->m_Enclosure->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 0) << "broken: no box model";
    render();
    EXPECT_TRUE(blueRuns(kHeight / 2).empty());
    HySystemEndFrame();
}

}  // namespace
