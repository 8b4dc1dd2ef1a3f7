// The stage-1 boss with its model, for tests on the program's GL context:
// bank 324 grown to motions 0 to 44 (motion m runs from frame 0 to kLen(m))
// and a model of 164 nodes (object 7; objects 0 to 6 short chains, or the
// cloth pieces' chains), over the boss fixture's fight scene.
#pragma once

#include <gtest/gtest.h>

#include "game/enemies/st1boss_acr.h"
#include "graphics/hy_shot.h"
#include "tests/game/bank_display_fixture.h"
#include "tests/game/boss_cloth_bank_writer.h"
#include "tests/game/enemy_fixture.h"
#include "tests/game/st1boss_fixture.h"

namespace st1aitest {

constexpr int kNodes = 164;
constexpr int kCamBankNo = ST1BOSS_CAM_BANK;
constexpr int kMotions = 45;
constexpr float kLen(int m) { return 100.0f + float(m); }

// withCloth: objects 0 to 6 are the cloth pieces' chains, else short chains
// that leave the cloth pieces without a model.
inline banktest::BankLists bossBank(bool withCloth = false) {
    std::vector<std::vector<uint8_t>> list;
    for (int m = 0; m < kMotions; m++) {
        list.push_back(motiontest::motionChunk(
            {{NNE_SMOTTYPE_TRANSLATION_Y, 1, {{0.0f, enemytest::kRootY}, {kLen(m), enemytest::kRootY}}}}, 0.0f,
            kLen(m)));
    }
    for (int m = 0; m < enemytest::kModel; m++) {
        if (withCloth) {
            list.push_back(clothtest::chainChunk(clothtest::kObjectNodes[m]));
        } else {
            list.push_back(enemytest::chainModelChunk(m + 2));
        }
    }
    list.push_back(enemytest::chainModelChunk(kNodes));
    return {list};
}

class St1BossModelTest : public St1BossTest {
protected:
    void SetUp() override {
        St1BossTest::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        writeBank(enemytest::kBank, bossBank());
        load(enemytest::kBank);
        ASSERT_EQ(DataMgr_IsLoadDataBank(enemytest::kBank), 1);
    }
    // The program's GL context instead of the object manager alone.
    void startGraphics() override { ASSERT_NO_FATAL_FAILURE(graphics_.start()); }
    void finishGraphics() override { graphics_.finish(); }
    CST1BOSSAI* modelBoss() {
        CST1BOSSAI* b = create();
        EXPECT_NE(b, nullptr);
        EXPECT_NE(b ? b->m_pMatShot : nullptr, nullptr) << "the boss has its model";
        return b;
    }
    // Plays motion m as the current one of a chain started at `start` with n loops.
    void playing(CST1BOSSAI* b, int m, float start, int n) {
        b->StartMotion(m, 0.0f);
        b->m_iMotionNo = m;
        b->m_fChainStart = start;
        b->m_iChainLoops = n;
    }
    void startRow(CST1BOSSAI* b, const ST1BOSS_MOTION_ROW* row) {
        b->m_pMotionRow = row;
        ASSERT_EQ(b->SetMotionManage(), 0);
        EXPECT_EQ(b->m_pMotionRow, row + 1);
        EXPECT_EQ(b->m_iMotionNo, row->motion);
        EXPECT_EQ(b->m_iChainLoops, 1);
    }
    // The camera motion (motion 1 of bank 239) at frame f.
    void cam(float f) {
        if (cw()->motion == nullptr) {
            ASSERT_EQ(pCamCtrlMgr->SetCamMotion(kCamBankNo, 1, 0, 0.0f, nullptr, 0), 1);
        }
        camFrame(f);
        ASSERT_FLOAT_EQ(CamCtrlMgr_GetCamMotionFrame(), f);
    }
    float frameOf(CST1BOSSAI* b) const { return b->m_MainLink.m_fFrame; }
    template <class T>
    int children(CST1BOSSAI* b) {
        int n = 0;
        for (MlTask* t = b->GetFirstChild(); t; t = t->GetNextSibling()) {
            n += dynamic_cast<T*>(t) && !t->IsKilled() ? 1 : 0;
        }
        return n;
    }

    banktest::DisplayGraphics graphics_;
};

}  // namespace st1aitest
