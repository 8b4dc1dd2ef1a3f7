// The stage-1 boss with its model: bank 324 grown to motions 0 to 44 (motion
// m runs from frame 0 to kLen(m)) and a model of 164 nodes, so that the
// motion tables' phases, the stagger, the sphere nodes, the head and chin
// matrices and the kick effects can be seen; the boss's drawing is seen on
// the render layers with the cloth's objects in bank 324.
#include <gtest/gtest.h>

#include "game/enemies/st1boss_acr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "model/Math/Math/nnmath.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/enemy_fixture.h"
#include "tests/game/st1boss_fixture.h"
#include "tests/game/st1boss_model_fixture.h"

namespace st1aitest {
namespace {

TEST_F(St1BossModelTest, ChainedStartEntersAtTheMatchingPhase) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    // Motion 42 started at 100 for 3 loops: the next motion is planned at
    // 100 + 142 x 3 = 526.
    playing(b, 42, 100.0f, 3);
    cam(556.0f);
    startRow(b, &m_AREA01tbla[1]);  // (16, 0, 0, 1)
    EXPECT_NEAR(frameOf(b), 30.0f, 0.01f) << "entered 30 frames late";
    EXPECT_FLOAT_EQ(b->m_fChainStart, 526.0f);
    // Camera past the end of the new motion: from its start.
    playing(b, 42, 100.0f, 3);
    cam(526.0f + kLen(16) + 5.0f);
    startRow(b, &m_AREA01tbla[1]);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    // Mode 1: at 0 whatever the camera.
    playing(b, 19, 0.0f, 1);
    cam(50.0f);
    startRow(b, &m_AREA01Release[0]);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    EXPECT_FLOAT_EQ(b->m_fChainStart, kLen(19));
}

TEST_F(St1BossModelTest, CameraLockedMotionAlignsToFrame630) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    cam(700.0f);
    startRow(b, &m_AREA03tbl[0]);  // (26, 10, 2, 1)
    EXPECT_NEAR(frameOf(b), 70.0f, 0.01f);
    EXPECT_FLOAT_EQ(b->m_fChainStart, 700.0f);
}

TEST_F(St1BossModelTest, OnceModesHoldAndResetModeClearsTheChainStart) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    playing(b, 17, 0.0f, 1);
    cam(kLen(17));
    startRow(b, &m_AREA01tbla[3]);  // (18, 1, 3000, 1)
    EXPECT_EQ(b->m_MainLink.m_iLoops, 1);
    const ST1BOSS_MOTION_ROW once[] = {{20, -1, 1000, 1}, {-1, -1, 0, -1}};
    startRow(b, once);
    EXPECT_EQ(b->m_MainLink.m_iLoops, 1);
    playing(b, 17, 300.0f, 2);
    startRow(b, m_PRESTARTtbl);
    EXPECT_FLOAT_EQ(b->m_fChainStart, 0.0f);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    EXPECT_NE(b->m_MainLink.m_iLoops, 1);
}

TEST_F(St1BossModelTest, StartingAMotionOutsideTheKeepListStopsTheChain) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    b->m_bChainOff = 0;
    b->m_iFlag[ST1SND_FLAG_CHAIN] = 1;
    startRow(b, &m_AREA01tbla[1]);  // 16 keeps it
    EXPECT_EQ(b->m_iFlag[ST1SND_FLAG_CHAIN], 1);
    startRow(b, &m_AREA01tbla[2]);  // 17 stops it
    EXPECT_EQ(b->m_iFlag[ST1SND_FLAG_CHAIN], 0);
}

// Motion playing -> stagger motion (-1: none), by state and phase which
// coordinate takes the stand coordinate.
TEST_F(St1BossModelTest, StaggerByMotionAndStandCoordinate) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    struct Case {
        int motion, state, phase, stagger;
        char coord;  // 'x', 'z' or 0
    };
    const Case cases[] = {
        {12, ST1BOSS_STATE_AREA01, 0, 31, 'x'}, {16, ST1BOSS_STATE_AREA01, 4, 31, 'x'},
        {24, ST1BOSS_STATE_AREA04, 1, 31, 'z'}, {42, ST1BOSS_STATE_AREA06, 5, 31, 'x'},
        {40, ST1BOSS_STATE_AREA06, 3, 31, 0},   {38, ST1BOSS_STATE_AREA01, 2, 31, 0},
        {44, ST1BOSS_STATE_AREA06, 8, 32, 'x'}, {14, ST1BOSS_STATE_AREA01, 0, -1, 0},
        {25, ST1BOSS_STATE_AREA06, 2, -1, 0},   {30, ST1BOSS_STATE_AREA04, 0, -1, 0},
    };
    g_SuccessFlag_Gun01 = 1;
    stage()->m_iStep = 12;
    for (const Case& c : cases) {
        playing(b, c.motion, 10.0f, 2);
        b->m_iState = c.state;
        b->m_iPhase = c.phase;
        b->m_Pos = KfVectorPoint(1.0f, 2.0f, 3.0f);
        b->m_fDownCoord = -77.0f;
        b->m_bAreaBroken = 0;
        b->m_fBossHp = 10.0f;
        b->m_bBossHpZero = 0;
        b->m_pMotionRow = nullptr;
        armed(b);
        EXPECT_EQ(b->CheckSuccess(), 1) << c.motion;
        EXPECT_EQ(b->m_bAreaBroken, 1);
        if (c.stagger < 0) {
            EXPECT_EQ(b->m_iMotionNo, c.motion) << "no stagger for " << c.motion;
            EXPECT_FLOAT_EQ(b->m_fChainStart, 10.0f);
            continue;
        }
        EXPECT_EQ(b->m_iMotionNo, c.stagger) << c.motion;
        EXPECT_EQ(b->m_iChainLoops, 1);
        EXPECT_FLOAT_EQ(b->m_Pos.x, c.coord == 'x' ? -77.0f : 1.0f) << c.motion;
        EXPECT_FLOAT_EQ(b->m_Pos.z, c.coord == 'z' ? -77.0f : 3.0f) << c.motion;
        if (c.stagger == 32) {
            EXPECT_EQ(b->m_pMotionRow, &m_02Down[1]) << "the down table follows";
            EXPECT_FLOAT_EQ(b->m_fChainStart, 10.0f + kLen(44) * 2 + kLen(32));
        } else {
            EXPECT_FLOAT_EQ(b->m_fChainStart, 10.0f + kLen(c.motion) * 2);
            EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
        }
    }
}

TEST_F(St1BossModelTest, SpheresFollowTheirNodes) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    b->m_Pos = KfVectorPoint(5.0f, 0.0f, -60.0f);
    frame();
    frame();
    const int nodes[] = {153, 101, 65, 39};
    for (int k = 0; k < 4; k++) {
        KfVectorNNGL p;
        b->GetNodePos(p, nodes[k]);
        EXPECT_FLOAT_EQ(b->m_vSphere[k].x, p.x) << k;
        EXPECT_FLOAT_EQ(b->m_vSphere[k].y, p.y) << k;
        EXPECT_FLOAT_EQ(b->m_vSphere[k].z, p.z) << k;
    }
    EXPECT_GT(b->m_vSphere[0].y, b->m_vSphere[3].y) << "node 153 is higher up the chain than node 39";
}

TEST_F(St1BossModelTest, HeadAndChinMatricesChangeOnlyWhenDrawRuns) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    b->m_Pos = KfVectorPoint(3.0f, 0.0f, -50.0f);
    frame();
    for (int node : {int(ST1BOSS_NODE_HEAD), int(ST1BOSS_NODE_CHIN)}) {
        KfMatrixNNGL want;
        nnMultiplyMatrix(&want, &b->m_ColliMatrix, &b->m_pMatShot->nodeMatrices[node]);
        KfVectorNNGL w, got;
        KfGetMatrixTranslation(&w, &want);
        KfGetMatrixTranslation(&got, node == ST1BOSS_NODE_HEAD ? &g_BossHeadMtx : &g_BossChinMtx);
        EXPECT_NEAR(got.x, w.x, 1e-3) << node;
        EXPECT_NEAR(got.y, w.y, 1e-3) << node;
        EXPECT_NEAR(got.z, w.z, 1e-3) << node;
        EXPECT_GT(got.y, 100.0f) << "high up the chain";
    }
    const KfMatrixNNGL before = g_BossHeadMtx;
    b->m_bSuspended = 1;
    b->m_Pos = KfVectorPoint(30.0f, 0.0f, -50.0f);
    frame();
    EXPECT_EQ(0, std::memcmp(&before, &g_BossHeadMtx, sizeof before)) << "no Draw, no change";
}

TEST_F(St1BossModelTest, KickRowCreatesTheKickEffectsUnderTheBoss) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03a[1]);  // (25, 40, 0, 1)
    EXPECT_EQ(children<CST1BOSSACR_DROPKICK>(b), 1);
    EXPECT_EQ(children<CST1BOSSACR_FOOTSTAMP>(b), 1);
    for (MlTask* t = b->GetFirstChild(); t; t = t->GetNextSibling()) {
        if (auto* s = dynamic_cast<CST1BOSSACR_FOOTSTAMP*>(t)) {
            EXPECT_EQ(s->hasLife, 1);
            EXPECT_FLOAT_EQ(s->life, 300.0f);
        }
        if (auto* d = dynamic_cast<CST1BOSSACR_DROPKICK*>(t)) {
            EXPECT_EQ(d->hasLife, 1);
            EXPECT_EQ(d->followedObject, b->m_pMotionObj);
        }
    }
    // Once the stage script has finished every member goes in its first PostOut.
    stage()->m_bFinished = 1;
    startRow(b, &m_AREA06tbl03b[1]);
    frame();
    EXPECT_EQ(children<CST1BOSSACR_DROPKICK>(b), 0);
    EXPECT_EQ(children<CST1BOSSACR_FOOTSTAMP>(b), 0);
}

TEST_F(St1BossModelTest, BossKillTakesItsEffectsAlong) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03c[2]);
    b->Kill();
    EXPECT_TRUE(b->IsKilled());
    for (MlTask* t = b->GetFirstChild(); t; t = t->GetNextSibling()) {
        EXPECT_TRUE(t->IsKilled());
    }
}


// The boss over the render layers with the cloth's objects in bank 324.
class St1BossDrawTest : public St1BossModelTest {
protected:
    void SetUp() override {
        St1BossModelTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(kit_.start());
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        layer(5)->m_camera = g_CamMgr->GetCamera(5);
        layer(5)->m_screen = g_CamMgr->GetScreen(5);
        freeBank(enemytest::kBank);
        writeBank(enemytest::kBank, bossBank(true));
        load(enemytest::kBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(enemytest::kBank), 1);
    }
    void TearDown() override {
        if (pEnemyMgr) {
            pEnemyMgr->m_pBoss = nullptr;
        }
        delete root_;
        root_ = nullptr;
        EnvMgrExit();
        kit_.finish();
        St1BossModelTest::TearDown();
    }
    static HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    static const void* modelOf(HySpkEnvEntry* e) {
        const HyEnvEntryModel* m = static_cast<const HyEnvEntryModel*>(e->data);
        return m ? m->state.model : nullptr;
    }

    effbank::EffectKit kit_;
};

TEST_F(St1BossDrawTest, BossDrawsOnLayerFiveWithItsTwoSteppedClothPiecesAfterIt) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    b->m_fDrawDelay = 0.0f;
    frame();
    frame();
    b->m_Pos = KfVectorPoint(6.0f, 0.0f, -70.0f);
    b->m_Rot.y = 0;
    const CClothPiece* head = b->GetClothPiece(ST1BOSSCLOTH_HEAD00);
    const CClothPiece* cloth = b->GetClothPiece(ST1BOSSCLOTH_L00);
    ASSERT_NE(head, nullptr);
    ASSERT_NE(cloth, nullptr);
    ASSERT_NE(head->m_pModel, nullptr) << "the cloth's objects are in the bank";
    ASSERT_NE(cloth->m_pModel, nullptr);
    const int before = layer(5)->GetEntryCount();
    frame();
    int at = -1;
    for (int i = before; i < layer(5)->GetEntryCount(); i++) {
        if (modelOf(layer(5)->GetEntry(i)) == b->m_pMotionObj->GetDrawState().model) {
            at = i;
            break;
        }
    }
    ASSERT_GE(at, 0) << "the boss model is on layer 5";
    const KfMatrixNNGL* world = layer(5)->GetEntry(at)->GetWorldMatrix();
    EXPECT_NEAR(world->m[12], b->m_Pos.x, 1e-3f);
    EXPECT_NEAR(world->m[13], b->m_Pos.y, 1e-3f);
    EXPECT_NEAR(world->m[14], b->m_Pos.z, 1e-3f);
    ASSERT_GE(layer(5)->GetEntryCount(), at + 3) << "two cloth pieces after the boss";
    EXPECT_EQ(modelOf(layer(5)->GetEntry(at + 1)), head->m_pModel->GetDrawState().model);
    EXPECT_EQ(modelOf(layer(5)->GetEntry(at + 2)), cloth->m_pModel->GetDrawState().model);
    EXPECT_EQ(0, std::memcmp(layer(5)->GetEntry(at + 1)->GetWorldMatrix(), &b->m_AttachMtx[ST1BOSSCLOTH_HEAD00],
                             sizeof(KfMatrixNNGL)));
    EXPECT_EQ(0, std::memcmp(layer(5)->GetEntry(at + 2)->GetWorldMatrix(), &b->m_AttachMtx[ST1BOSSCLOTH_L00],
                             sizeof(KfMatrixNNGL)));
    // Suspended, the boss draws nothing.
    b->m_bSuspended = 1;
    const int quiet = layer(5)->GetEntryCount();
    frame();
    for (int i = quiet; i < layer(5)->GetEntryCount(); i++) {
        EXPECT_NE(modelOf(layer(5)->GetEntry(i)), b->m_pMotionObj->GetDrawState().model);
    }
}

}  // namespace
}  // namespace st1aitest
