// The stage boss over the enemy manager's test set-up: data bank 64 written
// with the bank builder (scenes 0 to 7 whose animation bank b ends at frame
// kEnd(b), so the bank a sprite plays can be told from its end frame), a
// settings manager whose screen-aspect class and difficulty the test sets,
// a boss kind of the test's own that records its mode entries, a stage
// script of the test's own that logs its steps and phases, and the boss
// manager's install with every link table it touches put back afterwards.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/app/config_mgr.h"
#include "game/app/data_mgr.h"
#include "game/enemies/boss_base.h"
#include "game/enemies/boss_mgr.h"
#include "game/render/acr_effect_task.h"
#include "game/stage/bg_mgr.h"
#include "tests/common/bank_builder.h"
#include "tests/game/enemy_mgr_fixture.h"
#include "tests/game/io/gun_fixture.h"

namespace bosstest {

constexpr int kHudBank = BOSS_HUD_BANK;
constexpr int kHudScenes = 8;
constexpr int kAnimBanks = 8;
// End frame of animation bank b in every scene of bank 64.
constexpr int kEnd(int b) { return 20 + 2 * b; }

// A boss that accepts modes Dead and End and counts its Dead entries.
class TestBoss : public CBossBase {
public:
    TestBoss(MlTask* parent, SEnemyCreateParam* p, CEnemyBase** slot) : CBossBase(parent, p, slot) {}
    int deadEntries = 0;
    int Change_DeadMode() override {
        deadEntries++;
        return 1;
    }
    int Change_EndMode() override { return 1; }
    CCsPlayer& sprite(int i) { return m_Hud[i].player; }
};

// A stage script whose steps log "step n t" (n the step, t the step time)
// and then do what `plan` says for that step: jump to another step at once
// (returning 1), request a step for the next frame, or ask to end.
struct StageLog {
    static std::vector<std::string>*& lines() {
        static std::vector<std::string>* p = nullptr;
        return p;
    }
    static void add(const std::string& s) {
        if (lines()) {
            lines()->push_back(s);
        }
    }
};

class TestStage : public CBossStageBase {
public:
    explicit TestStage(MlTask* parent) : CBossStageBase(parent) { StageLog::add("create"); }
    ~TestStage() override { StageLog::add("delete"); }

    struct Plan {
        int jumpTo = 0;     // set as the current step and return 1
        int request = 0;    // written as the requested step
        int endRequest = 0;
    };
    Plan plan[BOSS_STEP_LAST + 1];
    int canCatchCancel = 0;
    int blockClear = 0;

    int step(int n) {
        StageLog::add("step " + std::to_string(n) + " " + std::to_string(m_fStepTime));
        Plan& p = plan[n];
        if (p.endRequest) {
            m_bEndRequest = 1;
        }
        if (p.request) {
            m_iReqStep = p.request;
            p.request = 0;
        }
        if (p.jumpTo) {
            m_iStep = p.jumpTo;
            m_iReqStep = BOSS_STEP_NONE;
            m_fStepTime = 0.0f;
            p.jumpTo = 0;
            return 1;
        }
        return 0;
    }
    int ST01AINIT_func() override { return step(1); }
    int ST01AEVENTINIT_func() override { return step(2); }
    int ST01AEVENT_func() override { return step(3); }
    int ST01AEND_func() override { return step(36); }

    void PreProc() override { StageLog::add("PreProc"); }
    void MainProc() override { StageLog::add("MainProc"); }
    void DrawProc() override { StageLog::add("DrawProc"); }
    void PostProc() override { StageLog::add("PostProc finished " + std::to_string(m_bFinished)); }
    void Kill() override {
        StageLog::add("kill");
        CBossStageBase::Kill();
    }
    int BossAttackCancel() override { return 0; }
    int BossCatchCancel() override { return 0; }
    int CanBossAttackCancel() override { return 0; }
    int CanBossCatchCancel() override { return canCatchCancel; }
    void SetBlockClear() override { blockClear = 1; }
};

inline CBossStageBase* makeTestStage(MlTask* parent) { return new TestStage(parent); }

// The enemy manager's set-up with bank 64 loaded, settings of aspect class
// 4 and difficulty 2, and the boss manager's links installed.
class BossTest : public enemymgrtest::EnemyMgrTest {
protected:
    void SetUp() override {
        enemymgrtest::EnemyMgrTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        savedBg_ = BgMgrLinksGet();
        savedAcr_ = AcrTaskLinksGet();
        config_.reset(new guntest::ConfigScope());
        aspect(4);
        difficulty(2);
        bankbuild::BankBuilder b;
        std::vector<int32_t> ends;
        for (int i = 0; i < kAnimBanks; i++) {
            ends.push_back(kEnd(i));
        }
        for (int s = 0; s < kHudScenes; s++) {
            b.scene(s, bankbuild::cellScene({{10, 10, 8, 8}}, ends, kAnimBanks));
        }
        const std::vector<uint8_t> bytes = b.build();
        dir_.write(std::string(DataBankTypeTable[kHudBank].name) + ".bnk", bytes.data(), bytes.size());
        load(kHudBank);
        ASSERT_EQ(CDataManager::GetDataNum(kHudBank), kHudScenes);
        StageLog::lines() = &log_;
    }
    void TearDown() override {
        StageLog::lines() = nullptr;
        BossMgr_SetStageFactory(nullptr);
        delete root_;
        root_ = nullptr;
        EXPECT_EQ(pBossMgr, nullptr);
        config_.reset();
        BgMgrLinks_Install(&savedBg_);
        AcrTaskLinks_Install(&savedAcr_);
        enemymgrtest::EnemyMgrTest::TearDown();
    }

    void aspect(int c) { (*config_)->aspectClass = c; }
    void difficulty(int d) { (*config_)->settings->difficulty = uint8_t(d); }

    // A boss of type 33 in the enemy manager's boss slot.
    TestBoss* makeBoss(int id = 9) {
        SEnemyCreateParam p = enemymgrtest::enemyRecord(id, enemymgrtest::pt(0, 0, -40), ENEMY_MGR_BOSS_TYPE);
        TestBoss* b = new TestBoss(mgr_, &p, &mgr_->m_pBoss);
        b->m_bCenterIsPos = 1;
        mgr_->m_pBoss = b;
        return b;
    }
    // One frame of the tree: Pre, Main, Draw, Post, clean-up.
    void frame() {
        tasks_.ExecPre();
        tasks_.ExecMain();
        tasks_.ExecDraw();
        tasks_.ExecPost();
        tasks_.ExecCleanUp();
    }

    std::unique_ptr<guntest::ConfigScope> config_;
    std::vector<std::string> log_;
    BgMgrLinks savedBg_ = {};
    AcrTaskLinks savedAcr_ = {};
};

}  // namespace bosstest
