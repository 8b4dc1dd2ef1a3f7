// The stage-1 boss over the fight's scene (the boss stage script's fixture):
// settings of difficulty 3, the boss factory installed, the attack-collision
// manager, and the boss created through the event script's boss command.
// The area break, markers and motion tables are driven through the boss's
// own fields and the camera motion's frame.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/evt_cmd2.h"
#include "game/enemies/st1boss_ai.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/sub_weapon.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/st1boss_stage_fixture.h"

namespace st1aitest {

constexpr int kDifficulty = 3;
constexpr int kBossId = 7;

inline int32_t fbits(float f) {
    int32_t i;
    std::memcpy(&i, &f, sizeof i);
    return i;
}

class St1BossTest : public st1test::St1StageTest {
protected:
    void SetUp() override {
        st1test::St1StageTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        savedWeaponLinks_ = SubWeaponGame;
        config_.reset(new guntest::ConfigScope());
        (*config_)->settings->difficulty = uint8_t(kDifficulty);
        St1BossAI_InstallHooks();
        if (g_pCAttackColliMgr == nullptr) {
            new CAttackColliMgr(root_);
        }
        ASSERT_NE(g_pCAttackColliMgr, nullptr);
    }
    void TearDown() override {
        EnemyMgr_SetBossFactory(nullptr);
        SubWeaponGame = savedWeaponLinks_;
        st1test::St1StageTest::TearDown();
        config_.reset();
    }

    // The event script's boss command: id, type, state, position.
    int createByCommand(int type = ST1BOSS_TYPE, KfVectorNNGL pos = KfVectorPoint(0, 0, -40)) {
        std::vector<int32_t> cmd = {82, 6, kBossId, type, 0, fbits(pos.x), fbits(pos.y), fbits(pos.z)};
        EvtCmd_BOSSCREATE(nullptr, nullptr, cmd.data());
        return pEnemyMgr && pEnemyMgr->m_pBoss ? 1 : 0;
    }
    // The event script's boss-stage command: 287 starts the boss stage (and
    // runs its first frame), 288 is its go.
    void stageCommand(int32_t arg) {
        const int32_t cmd[] = {55, 1, arg};
        g_EvtCommandTable[55](nullptr, nullptr, cmd);
    }
    CBossStage_St1a* startByCommand() {
        stageCommand(287);
        CBossStage_St1a* s = stage();
        if (s) {
            frame();
        }
        return s;
    }
    CST1BOSSAI* boss() { return pEnemyMgr ? dynamic_cast<CST1BOSSAI*>(pEnemyMgr->m_pBoss) : nullptr; }
    CST1BOSSAI* create() {
        EXPECT_EQ(EnemyMgr_CreateBoss(record().get()), 1);
        return boss();
    }
    std::unique_ptr<SEnemyCreateParam> record(int type = ST1BOSS_TYPE) {
        std::unique_ptr<SEnemyCreateParam> p(new SEnemyCreateParam(
            enemymgrtest::enemyRecord(kBossId, enemymgrtest::pt(0, 0, -40), type)));
        p->param = 0;
        return p;
    }
    // Puts the boss in a state where the mini game's success may break its
    // area: damage on, drawn, marker shown.
    void armed(CST1BOSSAI* b) {
        b->m_bDamageEnable = 1;
        b->m_fDrawDelay = 0.0f;
        b->ShowWeakPoint();
    }
    // Destroys the boss as the event script does.
    void destroyBoss() {
        CEnemyBase* b = pEnemyMgr->m_pBoss;
        pEnemyMgr->m_pBoss = nullptr;
        delete b;
    }
    int bossSpheres() const {
        int n = 0;
        for (const CAttackRequest& r : g_pCAttackColliMgr->m_Requests) {
            n += r.type == ATKTYPE_BOSSSPHERE ? 1 : 0;
        }
        return n;
    }

    std::unique_ptr<guntest::ConfigScope> config_;
    const SubWeaponGameLinks* savedWeaponLinks_ = nullptr;
};

}  // namespace st1aitest
