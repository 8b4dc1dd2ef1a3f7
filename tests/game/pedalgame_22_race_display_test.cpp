// Games 21 and 22 on the headless display: the race game's teardown turns
// the fog of layer 5 off for what is queued after it and leaves earlier
// entries their fog; the race objects queue their models into the current
// layer (the frog behind its swim direction, the heart through its world
// matrix); the slot machine starts with layer 5 current on the unit matrix,
// and the machine copy its Destroy hands over goes at a later frame end
// while the bank's own objects stay.
#include <gtest/gtest.h>

#include "game/pedalgames/race10/pedal_game10.h"
#include "game/pedalgames/slot09/pedal_game09.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_attribute.h"
#include "graphics/hy_env.h"
#include "graphics/hy_object3d.h"
#include "graphics/hy_objmanager.h"
#include "graphics/kf_varn/kf_matrix.h"
#include "graphics/varn/hy_system_varn.h"
#include "tests/game/gungame_display_fixture.h"
#include "tests/game/motion_bank_writer.h"

namespace {

bankbuild::BankBuilder quads(int n)
{
    bankbuild::BankBuilder b;
    for (int o = 0; o < n; o++)
        b.raw(o, motiontest::flatQuadChunk(1.0f, {1, 1, 1, 1}));
    return b;
}

class PedalTeardownDisplayTest : public ggtest::GunGameDisplayTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start()); }
    void TearDown() override { finish(game_); }

    HyEnv* layer(int n) const { return g_EnvMgr->GetEnv(n); }

    CMiniGame* game_ = nullptr;
};

TEST_F(PedalTeardownDisplayTest, RaceTeardownTurnsTheFogOffForWhatComesAfter)
{
    ASSERT_NO_FATAL_FAILURE(load(RACE10_BANK, quads(2)));
    game_ = new CPedalGame10(root_, PEDALGAME10_GAME_NO, 0, 0);
    HyEnv* main = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    ASSERT_NE(main, nullptr);
    main->_stackAttribute();
    main->GetCurrentAttribute()->_setControl(~0u, HY_ATTR_FOG);
    HyAttribute* fogged = main->GetCurrentAttribute();
    // An entry queued with the fog on.
    CBackGround ground;
    ground.model = CDataManager::DuplicateObject3D(RACE10_BANK, 1);
    ground.ObjectDraw();
    ASSERT_EQ(main->GetEntryCount(), 1);
    g_EnvMgr->SetEnv(16);

    static_cast<CPedalGame10*>(game_)->Clear();
    EXPECT_EQ(_hy_env_current, main) << "layer 5 made current";
    HyAttribute* now = main->GetCurrentAttribute();
    ASSERT_NE(now, nullptr);
    EXPECT_NE(now, fogged) << "copied before the change";
    EXPECT_EQ(now->m_control & HY_ATTR_FOG, 0u);
    EXPECT_NE(fogged->m_control & HY_ATTR_FOG, 0u) << "what was queued before keeps its fog";

    // So does the clear phase through the game's Main ...
    main->_stackAttribute();
    main->GetCurrentAttribute()->_setControl(~0u, HY_ATTR_FOG);
    ground.ObjectDraw();
    game_->phase = game_->nextPhase = MG_CLEAR;
    game_->Main();
    EXPECT_EQ(main->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u);

    // ... and the destructor, also on a game that never reached its set-up.
    main->_stackAttribute();
    main->GetCurrentAttribute()->_setControl(~0u, HY_ATTR_FOG);
    ground.ObjectDraw();
    delete game_;
    game_ = nullptr;
    EXPECT_EQ(main->GetCurrentAttribute()->m_control & HY_ATTR_FOG, 0u);
    HySystemEndFrame();
}

TEST_F(PedalTeardownDisplayTest, RaceObjectsQueueTheirModelsIntoTheCurrentLayer)
{
    ASSERT_NO_FATAL_FAILURE(load(RACE10_BANK, quads(18)));
    HyEnv* main = g_EnvMgr->SetEnv(ENV_LAYER_MAIN);
    ASSERT_NE(main, nullptr);
    const int before = main->GetEntryCount();
    {
        CWoodbox box;
        box.model = CDataManager::DuplicateObject3D(RACE10_BANK, 13);
        CCorpseFrog frog;
        frog.model = CDataManager::DuplicateObject3D(RACE10_BANK, 1);
        frog.swimDirection = 2;
        frog.position.z = 10.0f;
        P10Heart heart;
        heart.model = CDataManager::DuplicateObject3D(RACE10_BANK, 1);
        KfVectorNNGL at;
        at.Set(5.0f, 20.0f, -3.0f);
        at.w = 1.0f;
        heart.SetPosition(at);
        CBackGround bare;  // no model: nothing queued
        box.ObjectDraw();
        frog.ObjectDraw();
        heart.ObjectDraw();
        bare.ObjectDraw();
        EXPECT_EQ(main->GetEntryCount(), before + 3);
        EXPECT_EQ(frog.position.z, 10.0f) << "drawn shifted, not moved";
        // The heart's matrix: its translation, then the scale of 4 with the
        // turn about x, which leaves the x axis alone.
        KfVectorNNGL t;
        KfGetMatrixTranslation(&t, &heart.world);
        EXPECT_FLOAT_EQ(t.x, 5.0f);
        EXPECT_FLOAT_EQ(t.y, 20.0f);
        EXPECT_FLOAT_EQ(t.z, -3.0f);
        EXPECT_FLOAT_EQ(heart.world.m[0], 4.0f);
    }
    HySystemEndFrame();
}

TEST_F(PedalTeardownDisplayTest, SlotMachineCopyGoesAtALaterFrameEndAndTheBankKeepsItsObjects)
{
    ASSERT_NO_FATAL_FAILURE(load(SLOT09_BANK, quads(2)));
    HyEnv* main = g_EnvMgr->GetEnv(ENV_LAYER_MAIN);
    KfMatrixNNGL shifted;
    KfUnitMatrix(&shifted);
    KfVectorNNGL v;
    v.Set(3.0f, 4.0f, 5.0f);
    v.w = 1.0f;
    KfTranslateMatrix(&shifted, &shifted, &v);
    main->SetCurrentMatrix(&shifted);
    g_EnvMgr->SetEnv(16);

    auto* g = new CPedalGame09(root_, PEDALGAME09_GAME_NO, 0, 0);
    game_ = g;
    EXPECT_EQ(_hy_env_current, main);
    KfVectorNNGL t;
    KfGetMatrixTranslation(&t, main->GetCurrentMatrix());
    EXPECT_FLOAT_EQ(t.x, 0.0f) << "the unit matrix";
    EXPECT_FLOAT_EQ(t.z, 0.0f);

    const unsigned containers = HyObjectManagerGetContainerCount();
    g->machineCopy = CDataManager::DuplicateObject3D(SLOT09_BANK, 0);
    ASSERT_NE(g->machineCopy, nullptr);
    EXPECT_EQ(HyObjectManagerGetContainerCount(), containers + 1);
    g->Destroy();
    EXPECT_EQ(g->machineCopy, nullptr);
    for (int i = 0; i < 4; i++)
        HySystemEndFrame();
    EXPECT_EQ(HyObjectManagerGetContainerCount(), containers) << "deleted by the object manager";
    HyObject3D* shared = DataMgr_GetObject3D(SLOT09_BANK, 0);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetListState(), HY_CONTAINER_LIVE);
}

}  // namespace
