// The stage-1 boss with its model: bank 324 grown to motions 0 to 44 (motion
// m runs from frame 0 to kLen(m)) and a model of 164 nodes, so that the
// motion tables' phases, the stagger, the sphere nodes, the head and chin
// matrices and the kick effects can be seen. The kick effects also run over
// a real effect package that the stage script loads from bank 254, and the
// boss's drawing is seen on the render layers with the cloth's objects in
// bank 324.
#include <gtest/gtest.h>

#include "game/enemies/st1boss_acr.h"
#include "game/render/avp_vizovezo.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_shot.h"
#include "model/Math/Math/nnmath.h"
#include "spangle/nn/hy_spk_spangle_object.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/enemy_fixture.h"
#include "tests/game/st1boss_fixture.h"
#include "tests/game/st1boss_model_fixture.h"
#include "utility/vuzurara/ack_trunk.h"

namespace st1aitest {
namespace {

// Each part sets up a motion already playing with playing(motion, start, loops), puts the camera
// at a frame and starts a table row. The planned start of the next motion is the old start plus
// its length times its loops, and m_fChainStart must hold that plan.
TEST_F(St1BossModelTest, ChainedStartEntersAtTheMatchingPhase) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    // Motion 42 started at 100 for 3 loops: the next motion is planned at
    // 100 + 142 x 3 = 526.
    playing(b, 42, 100.0f, 3);
    // The camera is 30 frames past the planned 526, so motion 16 is entered at frame 30. The chain
    // start stays at the planned 526, not the camera's 556, so the delay does not add up over
    // later rows.
    cam(556.0f);
    startRow(b, &m_AREA01tbla[1]);  // (16, 0, 0, 1)
    EXPECT_NEAR(frameOf(b), 30.0f, 0.01f) << "entered 30 frames late";
    EXPECT_FLOAT_EQ(b->m_fChainStart, 526.0f);
    // Camera past the end of the new motion: from its start.
    playing(b, 42, 100.0f, 3);
    // The delay is now the whole length of motion 16 plus 5 frames, so no matching frame exists
    // inside it.
    cam(526.0f + kLen(16) + 5.0f);
    startRow(b, &m_AREA01tbla[1]);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    // Mode 1: at 0 whatever the camera.
    playing(b, 19, 0.0f, 1);
    cam(50.0f);
    startRow(b, &m_AREA01Release[0]);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    // The plan still moves on in mode 1: 0 + kLen(19) x 1. Only the catching up with the camera is
    // left out.
    EXPECT_FLOAT_EQ(b->m_fChainStart, kLen(19));
}

TEST_F(St1BossModelTest, CameraLockedMotionAlignsToFrame630) {
    ASSERT_NE(start(), nullptr);
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    // 700 - 630 = 70 is the frame expected below. Here the chain start is the camera's own frame,
    // not a plan worked out from an earlier motion.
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
    // The same loop count is expected from mode -1 as from mode 1 above, this time with a table
    // built on the spot.
    const ST1BOSS_MOTION_ROW once[] = {{20, -1, 1000, 1}, {-1, -1, 0, -1}};
    startRow(b, once);
    EXPECT_EQ(b->m_MainLink.m_iLoops, 1);
    // A chained start would be planned at 300 + 2 x kLen(17), so the 0 expected below can only
    // come from the reset.
    playing(b, 17, 300.0f, 2);
    startRow(b, m_PRESTARTtbl);
    EXPECT_FLOAT_EQ(b->m_fChainStart, 0.0f);
    EXPECT_FLOAT_EQ(frameOf(b), 0.0f);
    EXPECT_NE(b->m_MainLink.m_iLoops, 1);
}

// The flag is raised by hand, so a row start is what has to clear it. The order of the two rows
// matters: motion 17 clears the flag, and after it the check for motion 16 could no longer tell
// keeping from clearing.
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
    // One hit on the boss: what it plays and where it stands in the stage, then the motion
    // expected after the hit and the coordinate that is replaced. A coord of 0 means that the
    // position stays as it was.
    struct Case {
        int motion, state, phase, stagger;
        char coord;  // 'x', 'z' or 0
    };
    // Motion 31 appears with x, with z and with no coordinate at all, so the stagger motion alone
    // does not settle which coordinate is moved.
    const Case cases[] = {
        {12, ST1BOSS_STATE_AREA01, 0, 31, 'x'}, {16, ST1BOSS_STATE_AREA01, 4, 31, 'x'},
        {24, ST1BOSS_STATE_AREA04, 1, 31, 'z'}, {42, ST1BOSS_STATE_AREA06, 5, 31, 'x'},
        {40, ST1BOSS_STATE_AREA06, 3, 31, 0},   {38, ST1BOSS_STATE_AREA01, 2, 31, 0},
        {44, ST1BOSS_STATE_AREA06, 8, 32, 'x'}, {14, ST1BOSS_STATE_AREA01, 0, -1, 0},
        {25, ST1BOSS_STATE_AREA06, 2, -1, 0},   {30, ST1BOSS_STATE_AREA04, 0, -1, 0},
    };
    // These two hold for the whole table. The boss's own fields are set again for each case,
    // because CheckSuccess changes them: m_bAreaBroken, for one, goes from 0 to 1.
    g_SuccessFlag_Gun01 = 1;
    stage()->m_iStep = 12;
    for (const Case& c : cases) {
        playing(b, c.motion, 10.0f, 2);
        b->m_iState = c.state;
        b->m_iPhase = c.phase;
        // The three coordinates differ from each other and from -77, so a write to the wrong axis
        // shows up in the checks on x and z.
        b->m_Pos = KfVectorPoint(1.0f, 2.0f, 3.0f);
        b->m_fDownCoord = -77.0f;
        b->m_bAreaBroken = 0;
        b->m_fBossHp = 10.0f;
        b->m_bBossHpZero = 0;
        b->m_pMotionRow = nullptr;
        armed(b);
        EXPECT_EQ(b->CheckSuccess(), 1) << c.motion;
        EXPECT_EQ(b->m_bAreaBroken, 1);
        // The hit itself still counts, as the return value and m_bAreaBroken have just shown. The
        // motion and its start frame of 10 must be left alone, and the checks for a stagger do not
        // apply.
        if (c.stagger < 0) {
            EXPECT_EQ(b->m_iMotionNo, c.motion) << "no stagger for " << c.motion;
            EXPECT_FLOAT_EQ(b->m_fChainStart, 10.0f);
            continue;
        }
        EXPECT_EQ(b->m_iMotionNo, c.stagger) << c.motion;
        EXPECT_EQ(b->m_iChainLoops, 1);
        EXPECT_FLOAT_EQ(b->m_Pos.x, c.coord == 'x' ? -77.0f : 1.0f) << c.motion;
        EXPECT_FLOAT_EQ(b->m_Pos.z, c.coord == 'z' ? -77.0f : 3.0f) << c.motion;
        // After motion 44 the plan runs one motion further: past its two loops and past motion 32
        // as well, with the motion row already set to the second row of m_02Down.
        if (c.stagger == 32) {
            EXPECT_EQ(b->m_pMotionRow, &m_02Down[1]) << "the down table follows";
            EXPECT_FLOAT_EQ(b->m_fChainStart, 10.0f + kLen(44) * 2 + kLen(32));
        } else {
            // The stagger is chained to the planned end of the motion that was hit. For motion 42,
            // 142 frames long, that is 10 + 142 x 2 = 294.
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
    // The place in this list is the sphere's number: sphere 0 sits on node 153 and sphere 3 on
    // node 39.
    const int nodes[] = {153, 101, 65, 39};
    for (int k = 0; k < 4; k++) {
        KfVectorNNGL p;
        b->GetNodePos(p, nodes[k]);
        EXPECT_FLOAT_EQ(b->m_vSphere[k].x, p.x) << k;
        EXPECT_FLOAT_EQ(b->m_vSphere[k].y, p.y) << k;
        EXPECT_FLOAT_EQ(b->m_vSphere[k].z, p.z) << k;
    }
    // If every node gave the same point, the comparisons above would pass without showing
    // anything. The difference in height rules that out.
    EXPECT_GT(b->m_vSphere[0].y, b->m_vSphere[3].y) << "node 153 is higher up the chain than node 39";
}

TEST_F(St1BossModelTest, HeadAndChinMatricesChangeOnlyWhenDrawRuns) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    b->m_Pos = KfVectorPoint(3.0f, 0.0f, -50.0f);
    frame();
    for (int node : {int(ST1BOSS_NODE_HEAD), int(ST1BOSS_NODE_CHIN)}) {
        KfMatrixNNGL want;
        // The expected matrix is built apart from the boss's drawing: the collision matrix places
        // the boss in the world, and the node's matrix from the current pose is applied inside it.
        nnMultiplyMatrix(&want, &b->m_ColliMatrix, &b->m_pMatShot->nodeMatrices[node]);
        KfVectorNNGL w, got;
        KfGetMatrixTranslation(&w, &want);
        KfGetMatrixTranslation(&got, node == ST1BOSS_NODE_HEAD ? &g_BossHeadMtx : &g_BossChinMtx);
        EXPECT_NEAR(got.x, w.x, 1e-3) << node;
        EXPECT_NEAR(got.y, w.y, 1e-3) << node;
        EXPECT_NEAR(got.z, w.z, 1e-3) << node;
        EXPECT_GT(got.y, 100.0f) << "high up the chain";
    }
    // A copy by value, since the global itself is what might change. The boss then moves 27 units
    // in x, so a matrix written again in the suspended frame would differ in its bytes.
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
    // The effects are child tasks of the boss, so they are found by walking its children and
    // testing each one's type.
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
    // Another kick row is started before the frame, so the counts of 0 cover effects from the
    // first row and any that this row adds.
    startRow(b, &m_AREA06tbl03b[1]);
    frame();
    EXPECT_EQ(children<CST1BOSSACR_DROPKICK>(b), 0);
    EXPECT_EQ(children<CST1BOSSACR_FOOTSTAMP>(b), 0);
}

TEST_F(St1BossModelTest, BossKillTakesItsEffectsAlong) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03c[2]);
    // No frame runs between the kill and the checks, so the children have to be marked as killed
    // within the call itself.
    b->Kill();
    EXPECT_TRUE(b->IsKilled());
    for (MlTask* t = b->GetFirstChild(); t; t = t->GetNextSibling()) {
        EXPECT_TRUE(t->IsKilled());
    }
}


// The boss manager's package 0 loaded by the stage script from bank 254:
// effect data of 17 trunks written with the effect writer, each one branch
// with one leaf that lives for ever, so that the kick effects run until their
// life ends them.
class St1BossKickTest : public St1BossModelTest {
protected:
    void SetUp() override {
        St1BossModelTest::SetUp();
        // A fatal failure inside the base SetUp returns only from that function. Without this test
        // the code below would go on with a fixture that is half built.
        if (HasFatalFailure()) {
            return;
        }
        ASSERT_NO_FATAL_FAILURE(kit_.start());
        ackw::Effect effect;
        // Trunks are addressed by number, 0 to 16 here, and the kick row's effects need numbers 3
        // and 10 to exist.
        for (int i = 0; i < 17; i++) {
            effect.trunks.push_back(effbank::branchTrunk({effbank::quietLeaf(-1)}));
        }
        const std::vector<uint8_t> data = effbank::itemBytes(ackw::WriteABDA(effect));
        const std::vector<uint8_t> res = effbank::itemBytes(ackw::WriteABRS(effbank::virtualPackage({})));
        freeBank(st1test::kPackBank);
        writeBank(st1test::kPackBank, {{data, data, res, res}});
        load(st1test::kPackBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(st1test::kPackBank), 1);
        // The links are read, changed in one place and installed again, so the others stay as the
        // fixture set them. This has to come before start(), after which package 0 is expected to
        // hold its data.
        EnemyMgrIoLinks io = EnemyMgrIoLinksGet();
        io.loadPackage = nullptr;  // the package's own loading
        EnemyMgrIoLinks_Install(&io);
        ASSERT_NE(start(), nullptr);
        CAvpVizovezo* package = pBossMgr->m_pVizovezo[0];
        ASSERT_NE(package, nullptr);
        ASSERT_NE(package->GetDataInst(), nullptr) << "package 0 holds the effect data";
    }
    void TearDown() override {
        // The scene goes as the game tears it down (the boss manager, with
        // its packages, before the boss and its effects), then the kit.
        if (pEnemyMgr) {
            // The boss is deleted with the task tree below, so the manager must not keep a pointer
            // to it.
            pEnemyMgr->m_pBoss = nullptr;
        }
        delete root_;
        // Cleared so that the base TearDown, which runs last, does not find a pointer to a deleted
        // tree.
        root_ = nullptr;
        kit_.finish();
        St1BossModelTest::TearDown();
    }
    template <class T>
    T* child(CST1BOSSAI* b) {
        // Gives the first child of type T that is still alive, or null. Killed children can still
        // be linked under the boss, so they are passed over.
        for (MlTask* t = b->GetFirstChild(); t; t = t->GetNextSibling()) {
            T* c = dynamic_cast<T*>(t);
            if (c && !c->IsKilled()) {
                return c;
            }
        }
        return nullptr;
    }

    effbank::EffectKit kit_;
};

TEST_F(St1BossKickTest, KickRowPlaysTrunksThreeAndTenOfPackageZero) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03a[1]);  // (25, 40, 0, 1)
    CST1BOSSACR_DROPKICK* kick = child<CST1BOSSACR_DROPKICK>(b);
    CST1BOSSACR_FOOTSTAMP* stamp = child<CST1BOSSACR_FOOTSTAMP>(b);
    ASSERT_NE(kick, nullptr);
    ASSERT_NE(stamp, nullptr);
    ASSERT_NE(kick->trunk, nullptr);
    ASSERT_NE(stamp->trunk, nullptr);
    EXPECT_EQ(kick->trunk->trunkNo, 3u);
    EXPECT_EQ(stamp->trunk->trunkNo, 10u);
    // The trunk number alone does not tell which package it came from. The data instance does, and
    // it must be the one held by package 0.
    EXPECT_EQ(kick->trunk->status.dataInst, pBossMgr->m_pVizovezo[0]->GetDataInst());
    EXPECT_EQ(stamp->trunk->status.dataInst, pBossMgr->m_pVizovezo[0]->GetDataInst());
    EXPECT_NE(kick->coordinate, nullptr) << "bound to the boss's model";
    frame();
    EXPECT_FALSE(kick->trunk->IsEnd());
    EXPECT_FALSE(stamp->trunk->IsEnd());
    // The scene is torn down with both effects still running (TearDown).
}

TEST_F(St1BossKickTest, DropKickTrunkFollowsTheBossPose) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03a[1]);
    CST1BOSSACR_DROPKICK* kick = child<CST1BOSSACR_DROPKICK>(b);
    ASSERT_NE(kick, nullptr);
    struct Case {
        KfVectorNNGL pos;
        int yaw;
    };
    // The same effect goes through both poses, so its matrix has to be worked out anew as the boss
    // moves and not just once at creation.
    for (const Case& c :
         {Case{KfVectorPoint(12.0f, 0.0f, -80.0f), 0}, Case{KfVectorPoint(-30.0f, 2.0f, 40.0f), 0x4000}}) {
        b->m_Pos = c.pos;
        b->m_Rot.y = c.yaw;
        frame();
        ASSERT_NE(kick->trunk, nullptr);
        const NNS_MTX44& m = kick->trunk->status.matrix;
        // The root node stands straight above the origin, so the placement is
        // the boss's position turned by its yaw.
        EXPECT_NEAR(m.m[12], b->m_Pos.x, 1e-3f) << c.yaw;
        EXPECT_NEAR(m.m[13], b->m_Pos.y, 1e-3f) << c.yaw;
        EXPECT_NEAR(m.m[14], b->m_Pos.z, 1e-3f) << c.yaw;
        // Elements 8 to 10 are the z axis. At yaw 0 it is (0, 0, 1), and at 0x4000, a quarter
        // turn, it points along x as (1, 0, 0).
        EXPECT_NEAR(m.m[8], c.yaw ? 1.0f : 0.0f, 1e-4f) << "z axis turned by the yaw";
        EXPECT_NEAR(m.m[10], c.yaw ? 0.0f : 1.0f, 1e-4f);
    }
    EXPECT_EQ(kick->trunk->status.coordinateObject, kick->coordinate);
    // The pointers are compared, not the contents: the effect reads the boss's own node matrices
    // and holds no copy that could fall behind.
    EXPECT_EQ(kick->coordinate->nodeMatrixTable, reinterpret_cast<SpMatrix*>(b->m_pMatShot->nodeMatrices))
        << "the boss's current pose";
    EXPECT_EQ(kick->coordinate->nodeMotion, AcrNnMotion(b->m_MainLink.m_pMotion));
}

TEST_F(St1BossKickTest, FootStampIsCutOffAtThreeHundredFrames) {
    CST1BOSSAI* b = modelBoss();
    ASSERT_NE(b, nullptr);
    startRow(b, &m_AREA06tbl03a[1]);
    ASSERT_NE(child<CST1BOSSACR_FOOTSTAMP>(b), nullptr);
    int last = 0;
    // The limit of 301 is one frame more than needed, so a late kill gives a wrong count instead
    // of an endless loop. When the kill comes in frame 300, last becomes 300 and the search for
    // the child ends the loop before frame 301.
    for (int f = 1; f <= 301 && child<CST1BOSSACR_FOOTSTAMP>(b); f++) {
        ASSERT_FALSE(child<CST1BOSSACR_FOOTSTAMP>(b)->trunk->IsEnd()) << "the trunk itself never ends";
        frame();
        last = f;
    }
    EXPECT_EQ(last, 300) << "killed in the frame its age reaches 300";
    EXPECT_EQ(child<CST1BOSSACR_FOOTSTAMP>(b), nullptr);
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
        // The layers come up after the effect kit and go before it in TearDown. The task tree,
        // whose boss draws on them, is deleted before both.
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        layer(5)->m_camera = g_CamMgr->GetCamera(5);
        layer(5)->m_screen = g_CamMgr->GetScreen(5);
        // The bank's contents are replaced before any test starts the boss, so that the cloth
        // finds its objects when the boss is built.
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
    // Gives the model an entry draws, or null when the entry has no data. The tests only compare
    // it as an address, to tell whose entry it is.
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
    // Entries of the frames already run may still be on the layer. The search begins at this
    // count, so that it finds the boss as drawn at the new position.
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
    // The entries at, at + 1 and at + 2 are read below. With the boss at 7, for example, the layer
    // must hold at least 10.
    ASSERT_GE(layer(5)->GetEntryCount(), at + 3) << "two cloth pieces after the boss";
    EXPECT_EQ(modelOf(layer(5)->GetEntry(at + 1)), head->m_pModel->GetDrawState().model);
    EXPECT_EQ(modelOf(layer(5)->GetEntry(at + 2)), cloth->m_pModel->GetDrawState().model);
    // Compared byte for byte: the piece is drawn with the boss's attach matrix exactly as it
    // stands, with no further transform. The order is fixed too, the head piece first and then
    // L00.
    EXPECT_EQ(0, std::memcmp(layer(5)->GetEntry(at + 1)->GetWorldMatrix(), &b->m_AttachMtx[ST1BOSSCLOTH_HEAD00],
                             sizeof(KfMatrixNNGL)));
    EXPECT_EQ(0, std::memcmp(layer(5)->GetEntry(at + 2)->GetWorldMatrix(), &b->m_AttachMtx[ST1BOSSCLOTH_L00],
                             sizeof(KfMatrixNNGL)));
    // Suspended, the boss draws nothing.
    b->m_bSuspended = 1;
    // Only entries added from here on are looked at, since those of the frame above do hold the
    // boss's model.
    const int quiet = layer(5)->GetEntryCount();
    frame();
    for (int i = quiet; i < layer(5)->GetEntryCount(); i++) {
        EXPECT_NE(modelOf(layer(5)->GetEntry(i)), b->m_pMotionObj->GetDrawState().model);
    }
}

}  // namespace
}  // namespace st1aitest
