// Placed objects, triggers and the monitor on the headless display: the
// props draw bank 159's shared object 5 (a red quad larger than the blue
// model a record may name) or nothing when the bank is too short, the
// effect trigger of variant 13 and a fired motion trigger draw nothing, and
// the monitor's render texture and lights live as long as it does.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "tests/game/trigobj_fixture.h"
// clang-format off
#include "tests/game/stage_display_fixture.h"
// clang-format on
#include "graphics/hy_light.h"
#include "graphics/varn/hy_system_varn.h"

namespace {

using namespace trigtest;

using stagedisplay::kHeight;
using stagedisplay::kWidth;
const NNS_RGBA kRed = {1.0f, 0.0f, 0.0f, 1.0f};

// A one-quad model of half side `half` in the colour.
std::vector<uint8_t> quad(float half, NNS_RGBA colour)
{
    const NNS_VEC3 one = {1, 1, 1};
    hytest::ModelFile f;
    const uint32_t chunk = f.beginChunk("NLOB");
    f.setRecord(chunk, hytest::addObject(f, {{-1, {0, 0, 0}, {0, 0, 0}, one}}, arttest::kObjectType, true, half, colour));
    return banktest::izChunk("HMDL", f.build());
}

class TrigDisplayTest : public stagedisplay::StageDisplayTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(StageDisplayTest::SetUp());
        banks_.write(arttest::kModelBank, arttest::modelBank());
        banks_.write(TRIGOBJ_MOTION_BANK, motionBank(TRIGOBJ_MOTION_BANK));
        arttest::Banks::load(arttest::kModelBank);
        arttest::Banks::load(TRIGOBJ_MOTION_BANK);
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            saved_[t] = ArticleMgr_GetTypeCreator(t);
        world_ = std::make_unique<arttest::World>();
        TrigObj_InstallHooks();
    }
    void TearDown() override
    {
        StageDisplayTest::TearDown();
        for (int t = 0; t < ARTICLE_TYPE_NUM; t++)
            ArticleMgr_RegisterType(t, saved_[t]);
    }
    // Bank 159 with `count` objects: small blue quads, object 5 a large red one.
    void sharedBank(int count)
    {
        std::vector<std::vector<uint8_t>> items;
        for (int i = 0; i < count; i++)
            items.push_back(i == PUT_SHARED_OBJECT ? quad(2.0f, kRed) : arttest::quadModelChunk());
        banks_.write(PUT_SHARED_BANK, {items});
        arttest::Banks::load(PUT_SHARED_BANK);
        ASSERT_EQ(CDataManager::GetObject3DNum(PUT_SHARED_BANK), count);
    }
    // Pixels of the middle row of the given colour (0 red, 2 blue).
    int run(int channel)
    {
        int n = 0;
        for (int x = 0; x < kWidth; x++) {
            const layerdisplay::Rgb p = pixel(x, kHeight / 2);
            n += p[channel] > 200 && p[(channel + 1) % 3] < 40 && p[(channel + 2) % 3] < 40 ? 1 : 0;
        }
        return n;
    }
    ArticleCreateFunc saved_[ARTICLE_TYPE_NUM] = {};
};

TEST_F(TrigDisplayTest, PropsDrawTheSharedObjectNotTheirOwnModel)
{
    sharedBank(PUT_SHARED_OBJECT + 1);
    for (int type : {ARTICLE_TYPE_PUT01, ARTICLE_TYPE_PRIMITIVEPUT}) {
        SCOPED_TRACE(type);
        SArticleCreateParam p = record(type, 0);
        p.param14 = arttest::kQuadModel;  // its own model: a small blue quad
        CArticleBase* a = create<CArticleBase>(p);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(a->GetObj(0), nullptr);
        a->SetReady(false);  // drawn whatever the ready flag
        a->Draw();
        EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1);
        render();
        EXPECT_GT(run(0), 40) << "the large red shared object";
        EXPECT_EQ(run(2), 0) << "not the article's own model";
        HySystemEndFrame();
        a->Vanish();
        world_->cleanUp();
    }
}

TEST_F(TrigDisplayTest, PropsDrawNothingWhenTheBankHoldsFiveObjectsOrFewer)
{
    sharedBank(PUT_SHARED_OBJECT);
    CArticleBase* a = create<CArticleBase>(record(ARTICLE_TYPE_PUT01, 0));
    a->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 0);
    HySystemEndFrame();
}

TEST_F(TrigDisplayTest, EffectTrigger13DrawsNothingAndAFiredMotionTriggerStopsAtItsEnd)
{
    SArticleCreateParam p = record(ARTICLE_TYPE_ACRTRIGGER01, ACRTRIGGER_VARIANT_BASE);
    p.param14 = arttest::kQuadModel;
    CACRTRIGGER01* quiet = create<CACRTRIGGER01>(p);
    quiet->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 0) << "variant 13 waits for its effect";
    p.param2 = 0;
    create<CACRTRIGGER01>(p)->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1) << "other variants show the model";
    HySystemEndFrame();

    SArticleCreateParam t = record(ARTICLE_TYPE_TRIGOBJ01, TRIGOBJ_VARIANT_MOTION);
    t.param14 = arttest::kQuadModel;
    CTRIGOBJ01* trigger = create<CTRIGOBJ01>(t);
    trigger->Message(TRIGOBJ_MSG_ARM, 0);
    HitMsgParam h = {};
    trigger->ColliHitMsg(&h);
    trigger->ColliHitMsg(&h);
    ASSERT_EQ(trigger->m_Fired, 1);
    int drawnFrames = 0;
    for (int f = 0; f < 15; f++) {
        trigger->Main();
        const int before = entries(ARTICLE_LAYER_NEW);
        trigger->Draw();
        drawnFrames += entries(ARTICLE_LAYER_NEW) - before;
        HySystemEndFrame();
    }
    EXPECT_EQ(drawnFrames, 9) << "drawn until the motion reaches its max frame 10";
}

TEST_F(TrigDisplayTest, MonitorOwnsLayer0sRenderTextureAndLights)
{
    SArticleCreateParam p = record(ARTICLE_TYPE_MONITOR00, 0);
    p.param14 = arttest::kQuadModel;
    CMONITOR00* m = create<CMONITOR00>(p);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->m_Package, nullptr) << "bank 241 is not loaded: no picture, no fault";
    ASSERT_NE(g_EnvMgr->m_pColorTex[MONITOR_LAYER], nullptr);
    EXPECT_EQ(width(g_EnvMgr->m_pColorTex[MONITOR_LAYER]), 512u);
    HyLightPack* pack = g_EnvMgr->GetEnv(MONITOR_LAYER)->GetBaseLightPack();
    EXPECT_EQ(pack->ambient, m->m_Ambient);
    EXPECT_EQ(pack->lights[0], m->m_Parallel);
    ASSERT_NE(m->m_Ambient, nullptr);
    m->Draw();
    EXPECT_EQ(entries(ARTICLE_LAYER_NEW), 1) << "the monitor model";
    HySystemEndFrame();
    m->Vanish();
    world_->cleanUp();
    EXPECT_EQ(pack->ambient, nullptr);
    EXPECT_EQ(pack->lights[0], nullptr);
    EXPECT_EQ(g_EnvMgr->m_pColorTex[MONITOR_LAYER], nullptr) << "the render texture is cleared";
}

}  // namespace
