// An enemy riding a vehicle: it boards a mount point of the running train by
// script id and follows that car while the lead model moves.
#include <gtest/gtest.h>

#include "game/enemies/enemy_base.h"
#include "game/stage/article_mgr.h"
#include "game/stage/vehicle.h"
#include "tests/game/enemy_fixture.h"
#include "tests/game/vehicle_fixture.h"

namespace {

using namespace enemytest;

const int kTrainId = 310;

class VehicleRideTest : public EnemyTestBase {
protected:
    void SetUp() override
    {
        EnemyTestBase::SetUp();
        if (HasFatalFailure())
            return;
        writeBank(VEHICLE_BANK_STAGE03, vehicletest::bank280());
        writeBank(VEHICLE_BANK_ZBOSS, vehicletest::bank281());
        load(VEHICLE_BANK_STAGE03);
        load(VEHICLE_BANK_ZBOSS);
        saved_ = ArticleMgr_GetTypeCreator(ARTICLE_TYPE_TRAIN01);
        Vehicle_InstallHooks();
        stage_ = new Root(&side_);
        mgr_ = new_ArticleMgr(stage_);
        ASSERT_EQ(pArticleMgr, mgr_);
    }
    void TearDown() override
    {
        delete root_;
        root_ = nullptr;
        delete stage_;
        stage_ = nullptr;
        ArticleMgr_RegisterType(ARTICLE_TYPE_TRAIN01, saved_);
        EnemyTestBase::TearDown();
    }

    MlTaskSystem side_;
    Root* stage_ = nullptr;
    CArticleMgr* mgr_ = nullptr;
    ArticleCreateFunc saved_ = nullptr;
};

TEST_F(VehicleRideTest, AnEnemyOnMountPoint2FollowsThatCarOfTheRunningTrain)
{
    SArticleCreateParam p = vehicletest::vehicleRecord(ARTICLE_TYPE_TRAIN01, 0, VEHICLE_BANK_STAGE03, 0, kTrainId);
    p.pos[0] = 10.0f;
    ASSERT_EQ(mgr_->CreateArticle(&p), 1);
    CTRAIN01* train = dynamic_cast<CTRAIN01*>(mgr_->m_Slot[0]);
    ASSERT_NE(train, nullptr);
    ASSERT_NE(train->GetObj(0), nullptr);

    // The rider stands on car 2, 460 behind the lead.
    SEnemyCreateRideParam r = record(ENEMY_CREATE_RIDE, point(10, 0, -460));
    r.mountId = kTrainId;
    r.mountPoint = 2;
    TestEnemy* e = create(r);
    ASSERT_EQ(e->m_bRiding, 1);
    EXPECT_EQ(train->RideGetNum(), 1);

    train->Message(VEHICLE_MSG_DEPART, 0);
    for (int f = 1; f <= 5; f++) {
        side_.ExecMain();
        frame();
        // Node 0 of the lead model moves one unit along x a frame.
        const KfMatrixNNGL m = train->GetMountMatrix(2);
        EXPECT_NEAR(m.m[12], 10.0f + float(f), 1e-3f);
        EXPECT_TRUE(near3(e->m_Pos, m.m[12], m.m[13], m.m[14])) << f;
    }
    EXPECT_EQ(e->m_bRiding, 1);
}

}  // namespace
