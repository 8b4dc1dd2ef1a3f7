// Rideable articles: the mount table of the article manager, the lookup by
// script id, the interface's defaults and the rider count.
#include <gtest/gtest.h>

#include <memory>

#include "game/stage/mount_obj.h"
#include "tests/game/article_fixture.h"

namespace {

using namespace arttest;

class MountObjTest : public testing::Test {
protected:
    World w;
    TestCarrier* carrier(int slot) { return w.at<TestCarrier>(slot); }
};

TEST_F(MountObjTest, CarriersTakeTheFirstFreeEntryAndTheLookupAnswersTheLowest)
{
    ASSERT_EQ(w.create(1), 1);  // a plain article in slot 0 takes no entry
    for (int i = 0; i < ARTICLE_MOUNT_NUM; i++)
        ASSERT_EQ(w.create(100 + i, kTypeCarrier), 1) << i;
    for (int i = 0; i < ARTICLE_MOUNT_NUM; i++) {
        ASSERT_EQ(w.mgr->m_Mount[i], carrier(1 + i)) << i;
        EXPECT_EQ(static_cast<CArticleBase*>(w.mgr->m_Mount[i]), w.mgr->m_Slot[1 + i]) << "the article part";
    }
    EXPECT_EQ(ArticleMgr_GetMountObject(1), nullptr) << "not a carrier";
    EXPECT_EQ(ArticleMgr_GetMountObject(131), carrier(32));

    // The 33rd carrier is an article that riders never find.
    ASSERT_EQ(w.create(999, kTypeCarrier), 1);
    ASSERT_NE(carrier(33), nullptr);
    EXPECT_EQ(ArticleMgr_GetMountObject(999), nullptr);
    for (CMountObj* m : w.mgr->m_Mount)
        EXPECT_NE(m, carrier(33));

    // A destroyed carrier's entry goes to the next carrier; the stray one
    // stays out of the table.
    carrier(5)->Vanish();
    EXPECT_EQ(ArticleMgr_GetMountObject(104), carrier(5)) << "findable until deleted";
    w.cleanUp();
    EXPECT_EQ(w.mgr->m_Mount[4], nullptr);
    EXPECT_EQ(ArticleMgr_GetMountObject(104), nullptr);
    ASSERT_EQ(w.create(104, kTypeCarrier), 1);  // takes slot 5 again
    EXPECT_EQ(w.mgr->m_Mount[4], carrier(5));
    EXPECT_EQ(ArticleMgr_GetMountObject(104), carrier(5));
    EXPECT_EQ(ArticleMgr_GetMountObject(999), nullptr);
}

TEST_F(MountObjTest, TwoCarriersOfOneIdAnswerTheLowerEntry)
{
    ASSERT_EQ(w.create(7, kTypeCarrier), 1);
    ASSERT_EQ(w.create(8, kTypeCarrier), 1);
    ASSERT_EQ(w.create(7, kTypeCarrier), 1);
    EXPECT_EQ(ArticleMgr_GetMountObject(7), carrier(0));
    carrier(0)->Vanish();
    w.cleanUp();
    EXPECT_EQ(ArticleMgr_GetMountObject(7), carrier(2));
    // The freed entry 0 goes to the next carrier, which then answers first.
    ASSERT_EQ(w.create(7, kTypeCarrier), 1);
    EXPECT_EQ(w.mgr->m_Mount[0], carrier(0));
    EXPECT_EQ(ArticleMgr_GetMountObject(7), carrier(0));
}

TEST_F(MountObjTest, InterfaceDefaultsAndRiderCount)
{
    SArticleCreateParam p = record(3, kTypeCarrier);
    p.pos[1] = 10.0f;
    ASSERT_EQ(w.create(p), 1);
    CMountObj* m = ArticleMgr_GetMountObject(3);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->GetMountNo(5), 5);
    EXPECT_EQ(m->GetMountNo(-2), -2);
    EXPECT_EQ(m->IsReach(0), 0);
    EXPECT_EQ(m->IsReach(5), 0);
    EXPECT_EQ(m->IsEnd(), 0);
    m->CalcOnly();
    const KfMatrixNNGL seat = m->GetMountMatrix(2);
    EXPECT_FLOAT_EQ(seat.m[13], 12.0f) << "the carrier's own mount point";

    EXPECT_EQ(m->RideGetNum(), 0);
    m->RideOn();
    m->RideOn();
    m->RideOn();
    EXPECT_EQ(m->RideGetNum(), 3);
    for (int i = 0; i < 5; i++)
        m->RideOff();
    EXPECT_EQ(m->RideGetNum(), -2) << "no lower limit";
}

TEST(MountObjNoManagerTest, ACarrierWithoutAManagerIsNeverEntered)
{
    ASSERT_EQ(pArticleMgr, nullptr);
    MlTaskSystem system;
    struct Root : MlTask {
        explicit Root(MlTaskSystem* s) : MlTask(s) {}
    };
    Root* root = new Root(&system);
    const SArticleCreateParam p = record(1, kTypeCarrier);
    TestCarrier* c = new TestCarrier(root, &p, nullptr);
    EXPECT_EQ(c->RideGetNum(), 0);
    EXPECT_EQ(ArticleMgr_GetMountObject(1), nullptr);
    delete root;  // the destructor needs no manager either
}

}  // namespace
