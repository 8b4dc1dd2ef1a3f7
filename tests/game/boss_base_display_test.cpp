// The stage boss with the enemy model of bank 324 over the render layers:
// it draws as an enemy on layer 5 while its gauges run, and its draw makes
// layer 16 current when that layer is drawn this frame.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/enemies/boss_base.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/common/bank_builder.h"
#include "tests/game/enemy_fixture.h"

namespace {

using namespace enemytest;

constexpr unsigned kKitHeapBytes = 8u << 20;
constexpr int kBossLayer = 16;

class BossDrawTest : public EnemyTestBase {
protected:
    void SetUp() override {
        EnemyTestBase::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        bankbuild::BankBuilder b;
        for (int s = 0; s < 8; s++) {
            b.scene(s, bankbuild::cellScene({{10, 10, 8, 8}}, {12, 14, 16, 18, 20, 22, 24, 26}, 8));
        }
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[BOSS_HUD_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(BOSS_HUD_BANK);
        ASSERT_EQ(CDataManager::GetDataNum(BOSS_HUD_BANK), 8);
        kitBlock_.assign(kKitHeapBytes / 4 + 16, 0);
        _spkHeapSystemInit();
        kitHeap_ = std::make_unique<SpkHeap>(kitBlock_.data(), kKitHeapBytes, 32);
        _spkHeapSetGlobal(kitHeap_.get());
        CamMgrInit();
        EnvMgrInit();
        ASSERT_NE(g_EnvMgr, nullptr);
        for (int n : {ENEMY_LAYER_OLD, ENEMY_LAYER_NEW}) {
            enable(n);
        }
    }
    void TearDown() override {
        delete root_;
        root_ = nullptr;
        EnvMgrExit();
        CamMgrExit();
        _spkHeapSystemFinish();
        kitHeap_.reset();
        EnemyTestBase::TearDown();
    }
    static HyEnv* layer(int n) { return g_EnvMgr->GetEnv(n); }
    static void enable(int n) {
        layer(n)->m_camera = g_CamMgr->GetCamera(n);
        layer(n)->m_screen = g_CamMgr->GetScreen(n);
    }
    CBossBase* boss() {
        SEnemyCreateRideParam p = record(0, point(0, 0, -20));
        return new CBossBase(root_, &p.base, &slot_);
    }

    std::vector<uint32_t> kitBlock_;
    std::unique_ptr<SpkHeap> kitHeap_;
    CEnemyBase* slot_ = nullptr;
};

TEST_F(BossDrawTest, BossWithItsModelDrawsOnTheEnemyLayerWhileItsGaugesRun) {
    CBossBase* b = boss();
    slot_ = b;
    ASSERT_NE(b->m_pMotionObj, nullptr) << "type 33 takes the model of bank 324";
    EXPECT_FLOAT_EQ(b->m_fHpMax, 250.0f);
    const int before = layer(ENEMY_LAYER_NEW)->GetEntryCount();
    frames(3);
    EXPECT_GT(layer(ENEMY_LAYER_NEW)->GetEntryCount(), before);
    EXPECT_FLOAT_EQ(b->m_Hud[BOSS_HUD_HP_FRAME].player.GetFrame(), 3.0f);
    EXPECT_EQ(layer(kBossLayer)->GetEntryCount(), 0) << "the enemy's draw chooses its own layer";
    b->Kill();
    frame();
    EXPECT_EQ(slot_, nullptr);
}

TEST_F(BossDrawTest, DrawMakesLayerSixteenCurrentOnlyWhileItIsDrawn) {
    CBossBase* b = boss();
    b->m_bHide = 1;  // the enemy's draw then leaves the layer as it finds it
    _hy_env_current = nullptr;
    b->Draw();
    EXPECT_EQ(_hy_env_current, nullptr) << "layer 16 has no camera";
    enable(kBossLayer);
    b->Draw();
    EXPECT_EQ(_hy_env_current, layer(kBossLayer));
}

}  // namespace
