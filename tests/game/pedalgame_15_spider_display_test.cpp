// The spider manager drawing on the headless display over bank 126 written
// with flat floor quads (spider frames red, golden frames yellow, splats
// green) and bank 58's one object: a spider at its projection under the
// manager's top-down camera, nothing without bank 58's object, a stamped
// spider's splash started once in place of its model, needle spiders shown
// only by their trunk, the splats' fade, and the manager's teardown.
#include <gtest/gtest.h>

#include <vector>

#include "game/app/data_mgr.h"
#include "game/pedalgames/pedal_frame.h"
#include "game/pedalgames/spider03/spider.h"
#include "game/pedalgames/spider03/spider_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_objmanager.h"
// Before the display fixture, whose X headers define names the game code uses.
#include "tests/game/article_fixture.h"
#include "tests/game/pedalgame_fixture.h"
#include "tests/game/pedalgame15_bank.h"
#include "tests/game/layer_display_fixture.h"

namespace {

using layerdisplay::projectOnCamera;

using spider15bank::bank126;
using spider15bank::bank58;

// Every test here draws a real manager and path graph, while the pedal game's calls go to rec.
// TearDown compares the live spider count with the one taken in SetUp, so a leaked spider fails
// the test that leaked it.
class SpiderDisplay : public layerdisplay::LayerDisplayTest {
protected:
    void SetUp() override
    {
        // A failed ASSERT only leaves the function it stands in, so without this wrapper SetUp
        // would carry on with no display.
        ASSERT_NO_FATAL_FAILURE(LayerDisplayTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(banks_.start());
        Rec::cur() = &rec;
        const PedalGameCalls c = pgtest::recording();
        PedalGame_SetCalls(&c);
        spiders_ = Countable<CSpider>::s_cnt;
    }
    void TearDown() override
    {
        // Both holders go before the count is compared, because the manager's lists own the
        // spiders, and while the recorded calls are still installed, because a stamped spider
        // makes such a call as it clears.
        mgr = SharedPointer<CSpiderManager>();
        graph = SharedPointer<CPathManager>();
        EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_);
        PedalGame_SetCalls(nullptr);
        Rec::cur() = nullptr;
        banks_.finish();
        _hy_env_current = nullptr;
        LayerDisplayTest::TearDown();
    }
    // The banks are loaded before the manager is created, so that it can take its objects from
    // them. The graph needs its path before add() is used, since NewSpider creates nothing where
    // the entrance is missing.
    void make(bool gate = true)
    {
        banks_.writeBytes(SPIDER_BANK, bank126());
        banks_.writeBytes(SPIDER_GATE_BANK, bank58(gate));
        arttest::Banks::load(SPIDER_BANK);
        arttest::Banks::load(SPIDER_GATE_BANK);
        ASSERT_EQ(CDataManager::GetObject3DNum(SPIDER_BANK), 193);
        mgr = ObjectFactory::GetObject<CSpiderManager>();
        graph = ObjectFactory::GetObject<CPathManager>();
        graph->CreatePath(0);
        mgr->LinkToPathMgr(graph);
    }
    // Kinds 3 to 5 go into needleList and the rest into aliveList, with the newest at the back.
    // The entrance position is then overwritten, but the spider keeps its route.
    CSpider* add(int kind, float x, float z)
    {
        mgr->NewSpider(kind, 0);
        CSpider* s = (kind >= 3 && kind <= 5) ? static_cast<CSpider*>(mgr->needleList.back().Get())
                                              : mgr->aliveList.back().Get();
        s->position.Set(x, 0.0f, z);
        return s;
    }
    int entries() const { return g_EnvMgr->GetEnv(5)->GetEntryCount(); }
    int drawAndRender()
    {
        mgr->Draw();
        // Counted between Draw and RenderEnv, so the number is what the manager queued, whatever
        // rendering does with the entries.
        const int n = entries();
        g_EnvMgr->SetSpkCamera(-1);
        g_EnvMgr->RenderEnv(-1);
        return n;
    }
    // r, g and b are flags, not levels: a wanted channel must exceed 120 and an unwanted one stay
    // below 40. A channel from 40 to 120 matches neither, so a half-blended pixel fails.
    bool is(float x, float z, int r, int g, int b)
    {
        const auto at = projectOnCamera(5, x, 0.0f, z);
        const layerdisplay::Rgb c = pixel(at.first, at.second);
        auto near = [](int v, int want) { return want ? v > 120 : v < 40; };
        return near(c[0], r) && near(c[1], g) && near(c[2], b);
    }

    using Rec = pgtest::Rec;
    Rec rec;
    arttest::Banks banks_;
    SharedPointer<CSpiderManager> mgr;
    SharedPointer<CPathManager> graph;
    int spiders_ = 0;
};

TEST_F(SpiderDisplay, ASpiderAppearsAtItsProjectionUnderTheTopDownCamera)
{
    ASSERT_NO_FATAL_FAILURE(make());
    CSpider* s = add(SPIDER_MEDIUM, 0.0f, 6.0f);
    CSpider* g = add(SPIDER_GOLDEN, 12.0f, 2.0f);
    ASSERT_NE(s->model, nullptr);
    ASSERT_NE(s->drawGate, nullptr);
    EXPECT_EQ(drawAndRender(), 2);
    EXPECT_TRUE(is(0.0f, 6.0f, 1, 0, 0)) << "the spider";
    EXPECT_TRUE(is(12.0f, 2.0f, 1, 1, 0)) << "the golden spider";
    EXPECT_TRUE(is(6.0f, 6.0f, 0, 0, 0)) << "nothing between them";
    const auto top = projectOnCamera(5, 5.0f, 0.0f, 0.0f);
    const auto bottom = projectOnCamera(5, 5.0f, 0.0f, 10.0f);
    // The projected second coordinate grows upwards, so the point at z 0 must have the larger
    // value.
    EXPECT_GT(top.second, bottom.second) << "smaller z towards the top of the screen";
    HySystemEndFrame();
    (void)g;
}

TEST_F(SpiderDisplay, NothingIsDrawnWithoutBankFiftyEightsObject)
{
    ASSERT_NO_FATAL_FAILURE(make(false));
    CSpider* s = add(SPIDER_MEDIUM, 0.0f, 6.0f);
    // The model from bank 126 is there, so the empty drawGate alone accounts for the missing
    // entry.
    EXPECT_NE(s->model, nullptr);
    EXPECT_EQ(s->drawGate, nullptr);
    EXPECT_EQ(drawAndRender(), 0);
    EXPECT_TRUE(is(0.0f, 6.0f, 0, 0, 0));
    HySystemEndFrame();
}

TEST_F(SpiderDisplay, AStampedSpiderGivesWayToItsSplashOnceAndItsSplatFades)
{
    ASSERT_NO_FATAL_FAILURE(make());
    mgr->spawnStop = 1;
    CSpider* small = add(SPIDER_MEDIUM, 0.0f, 6.0f);
    CSpider* golden = add(SPIDER_GOLDEN, 12.0f, 2.0f);
    // The area runs from corner (-1, 1) to corner (13, 7) and covers both spiders: 1 for the
    // medium one and 5 for the golden one.
    ASSERT_EQ(mgr->_killSpiderInArea(-1, 1, 13, 7), 6);
    ASSERT_EQ(mgr->nextSplat, 2);
    // Both splats and both splash trunks, no model.
    EXPECT_EQ(drawAndRender(), 4);
    EXPECT_TRUE(is(0.0f, 6.0f, 0, 1, 0)) << "the splat, not the spider";
    EXPECT_NE(small->smallSplashTrunk, nullptr);
    EXPECT_EQ(small->largeSplashTrunk, nullptr);
    EXPECT_NE(golden->largeSplashTrunk, nullptr) << "the large splash above size 1.0";
    EXPECT_EQ(golden->smallSplashTrunk, nullptr);
    AckTrunk* first = golden->largeSplashTrunk;
    HySystemEndFrame();
    // drawAndRender above was the first drawn frame, so this loop covers frames 2 to 31.
    for (int f = 2; f <= 31; f++) {
        mgr->Main();
        mgr->Draw();
        HySystemEndFrame();
    }
    EXPECT_EQ(golden->largeSplashTrunk, first) << "started once";
    EXPECT_FLOAT_EQ(mgr->splat[0].alpha, 1.0f) << "no colour of its own for 31 frames";
    mgr->Draw();
    HySystemEndFrame();
    EXPECT_FLOAT_EQ(mgr->splat[0].alpha, 0.99f) << "from its 32nd frame on";
    // With the 32nd frame these make 100 steps of 0.01. Only Draw is called, so the fade does not
    // depend on Main. Rounding can leave a tiny remainder, hence the tolerance below.
    for (int f = 0; f < 99; f++) {
        mgr->Draw();
        HySystemEndFrame();
    }
    EXPECT_NEAR(mgr->splat[0].alpha, 0.0f, 1e-5f) << "after 100 frames more";
    EXPECT_EQ(mgr->splat[0].active, 1) << "still drawn";
    mgr->Draw();
    HySystemEndFrame();
    // EXPECT_FLOAT_EQ allows almost nothing around zero, so this further Draw must end on 0
    // instead of going below it.
    EXPECT_FLOAT_EQ(mgr->splat[0].alpha, 0.0f);
}

TEST_F(SpiderDisplay, ANeedleSpiderShowsOnlyItsTrunkEveryFrame)
{
    ASSERT_NO_FATAL_FAILURE(make());
    CSpider* n = add(SPIDER_NEEDLE_LARGE, 0.0f, 6.0f);
    auto* needle = static_cast<CNeedleSpider*>(n);
    for (int f = 0; f < 3; f++) {
        mgr->Main();
        // The count must be 1 in all three frames; entries left over from an earlier frame would
        // raise it to 2 and then 3.
        EXPECT_EQ(drawAndRender(), 1) << "its trunk alone, no model";
        EXPECT_TRUE(is(0.0f, 6.0f, 0, 0, 0));
        EXPECT_NE(needle->needleTrunk, nullptr);
        EXPECT_EQ(needle->needleStarted, 1);
        HySystemEndFrame();
    }
}

TEST_F(SpiderDisplay, TheLastReleaseHandsBackEverySplatCopyAndDeletesEverySpider)
{
    ASSERT_NO_FATAL_FAILURE(make());
    for (const SpiderSplat& p : mgr->splat)
        ASSERT_NE(p.object, nullptr);
    add(SPIDER_SMALL, 0, 0);
    add(SPIDER_NEEDLE_SMALL, 1, 1);
    add(SPIDER_MEDIUM, 3, 3);
    // Only the medium spider is hit: the small one at (0, 0) is out of reach and needle spiders
    // cannot be stamped. The three spiders now sit in three different lists, and the release must
    // empty them all.
    ASSERT_EQ(mgr->_killSpiderInArea(2, 2, 4, 4), 1);
    EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_ + 3);
    const unsigned before = HyObjectManagerGetDestroyedContainerCount();
    mgr = SharedPointer<CSpiderManager>();
    EXPECT_EQ(Countable<CSpider>::s_cnt, spiders_);
    // One splat was used, yet 200 copies go back, so the unused slots are handed back too.
    EXPECT_EQ(HyObjectManagerGetDestroyedContainerCount(), before + 200u);
    EXPECT_EQ(graph.GetCount(), 1) << "the graph released";
}

}  // namespace
