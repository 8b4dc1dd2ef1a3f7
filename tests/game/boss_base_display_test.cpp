// The stage boss with the enemy model of bank 324 over the render layers:
// it draws as an enemy on layer 5 while its gauges run, and its draw makes
// layer 16 current when that layer is drawn this frame and draws there the
// gauges that are on, over the player manager's crop set.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "game/enemies/boss_base.h"
#include "game/players/camera/cam_mgr.h"
#include "game/players/player_mgr.h"
#include "game/render/env_mgr.h"
#include "graphics/hy_env.h"
#include "spangle/kernel/hy_spk_heap.h"
#include "tests/common/bank_builder.h"
#include "tests/common/screen_quads.h"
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
        // Scene s: one cell at x = cellX(s); the common sprites' crop set
        // and its picture.
        bankbuild::BankBuilder b;
        for (int s = 0; s < 8; s++) {
            b.scene(s, bankbuild::cellScene({{cellX(s), 10, 8, 8}}, {12, 14, 16, 18, 20, 22, 24, 26}, 8));
        }
        b.crops(PLMGR_SPRITE_CROPS, {{0, "gauges", {{1, 0.0f, 0.0f, 1.0f, 1.0f}}}});
        b.texture(PLMGR_SPRITE_TEXTURE, 4, 4, std::vector<uint32_t>(16, 0xFFFFFFFFu));
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[BOSS_HUD_BANK].name) + ".bnk", bytes.data(), bytes.size());
        load(BOSS_HUD_BANK);
        ASSERT_EQ(CDataManager::GetDataNum(BOSS_HUD_BANK), PLMGR_SPRITE_TEXTURE + 1);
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
    static float cellX(int scene) { return float(40 * scene + 10); }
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

// The gauges that are on are drawn in layer 16 over the player manager's
// crop set, each where its scene's cell lies; the spare never.
TEST_F(BossDrawTest, DrawsInLayerSixteenTheGaugesThatAreOn) {
    CPlayerMgr* players = new_PlayerMgr(root_);
    ASSERT_NE(players->csCrops, nullptr);
    enable(kBossLayer);
    struct Case {
        const char* name;
        void (*set)(CBossBase*);
        std::vector<int> scenes;  // bank 64 entries drawn, by their cells
    };
    const Case cases[] = {
        {"both gauges at creation", [](CBossBase*) {}, {0, 1, 2, 3, 4}},
        {"hit-point gauge off", [](CBossBase* b) { b->m_bHpDisp = 0; }, {0, 1}},
        {"cancel gauge without a full value", [](CBossBase* b) { b->m_fBossHpMax = 0.0f; }, {2, 3, 4}},
        {"the weak-point marker alone",
         [](CBossBase* b) {
             b->m_bHpDisp = b->m_bCancelDisp = 0;
             b->SetWeakPointDisp(1, 33, 117, nullptr, 0, 0);
         },
         {6}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBossBase* b = boss();
        b->m_bHide = 1;
        c.set(b);
        const size_t before = screenquads::Recorded(kBossLayer, kBossLayer).size();
        b->Draw();
        const std::vector<screenquads::Quad> quads = screenquads::Recorded(kBossLayer, kBossLayer);
        std::vector<int> drawn;
        for (size_t i = before; i < quads.size(); i++) {
            EXPECT_TRUE(screenquads::DrawsFrom(quads[i], players->csCrops)) << quads[i].where();
            float x = 0.0f, y = 0.0f;
            CsScreenToLayout(quads[i].left, quads[i].top, quads[i].width, quads[i].height, &x, &y);
            drawn.push_back(int(std::lround((x - cellX(0)) / (cellX(1) - cellX(0)))));
        }
        std::sort(drawn.begin(), drawn.end());
        EXPECT_EQ(drawn, c.scenes);
        delete b;
    }
}

}  // namespace
