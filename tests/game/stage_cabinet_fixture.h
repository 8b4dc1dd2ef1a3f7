// Stage objects shot from the simulated cabinet: the JVS node's guns are
// pulled, the gun manager reads them, the players shoot through the attack
// collision manager, and the articles answer. One task tree holds the gun,
// attack collision, player, event, article and background collision managers
// in that order; the effect servers and data banks are those of the
// effect-bank fixture. Without a camera a player keeps the ray the test gives
// it: shots run along -z from kEyeZ through the chosen point.
#pragma once

#include <gtest/gtest.h>

#include "game/app/evt_mgr.h"
#include "game/app/frame_rate_mgr.h"
#include "game/app/pause_mgr.h"
#include "game/io/gun_mgr.h"
#include "game/players/bg_colli_mgr.h"
#include "game/players/collision/attack_colli_mgr.h"
#include "game/players/player.h"
#include "game/players/player_mgr.h"
#include "game/render/avp_vizovezo.h"
#include "game/stage/article_mgr.h"
#include "game/stage/branch00.h"
#include "tests/game/article_fixture.h"
#include "tests/game/effect_bank_fixture.h"
#include "tests/game/io/gun_fixture.h"
#include "tests/game/io/jvs_host_double.h"
#include "tests/game/player_fixture.h"

namespace stagecab {

const float kEyeZ = 60.0f;
const float kShotY = 1.0f;

class CabinetStageTest : public effbank::EffectBankTest {
protected:
    // Writes and loads the test's banks before the managers are made (the
    // article manager takes bank 62's base package at construction).
    virtual void writeBanks() {}

    void SetUp() override
    {
        effbank::EffectBankTest::SetUp();
        if (HasFatalFailure())
            return;
        cabinet_.Start();
        if (HasFatalFailure())
            return;
        started_ = true;
        writeBanks();
        if (HasFatalFailure())
            return;
        rate_.frameScale = 1.0f;
        savedRate_ = pFrameRateMgr;
        pFrameRateMgr = &rate_;
        g_CPauseMgr.Init();
        savedCamera_ = g_pfnAttackColliGetCamPosition;
        g_pfnAttackColliGetCamPosition = [](KfVectorNNGL* out) {
            *out = KfVectorPoint(0.0f, kShotY, kEyeZ);
            return 1;
        };
        host_.currentMode = 8;  // the game mode, in which players shoot
        gun_ = new_GunMgr(host_.root);
        atk_ = new_AttackColliMgr(host_.root);
        players_ = new_PlayerMgr(host_.root);
        evt_ = new_EvtMgr(host_.root);
        arts_ = new_ArticleMgr(host_.root);
        // Releases the collision quads the objects add each frame, as in the
        // game (its destructor releases the last frame's with the tree).
        new_BgColliMgr(host_.root);
        if (DataMgr_IsLoadDataBank(arttest::kStageEffectBank)) {
            ASSERT_EQ(arts_->SetVodozuviData(arttest::kStageEffectBank, 0, 1), 1);
        }
        for (int p = 0; p < 2; p++) {
            CPlayer* pl = players_->players[p];
            pl->state = PLSTATE_PLAY;
            pl->life = 1;
            pl->damageCooldown = 0.0f;
            aim(p, 0.0f);
            release(p);
        }
        frame();
    }
    void TearDown() override
    {
        if (started_) {
            ArticleMgr_KillArticleAll();
            host_.tasks.ExecCleanUp();
            delete host_.root;
            host_.root = nullptr;
            g_pfnAttackColliGetCamPosition = savedCamera_;
            g_CPauseMgr.Init();
            pFrameRateMgr = savedRate_;
            cabinet_.Stop();
        }
        effbank::EffectBankTest::TearDown();
    }

    // Creates the article in the first free slot; null when nothing was made.
    template <class T>
    T* create(const SArticleCreateParam& p)
    {
        const int slot = arts_->FindFreeSlot();
        EXPECT_EQ(arts_->CreateArticle(&p), 1);
        return slot >= 0 ? dynamic_cast<T*>(arts_->m_Slot[slot]) : nullptr;
    }
    // Player p's gun on the screen; its shots run along -z through (x, y).
    void aim(int p, float x, float y = kShotY)
    {
        cabinet_.Aim(p, 20000, 30000, pulled_[p]);
        players_->players[p]->cameraPos = KfVectorPoint(x, y, kEyeZ);
        players_->players[p]->aimDir = KfVectorDirection(0.0f, 0.0f, -1.0f);
    }
    void pull(int p)
    {
        pulled_[p] = true;
        cabinet_.Aim(p, 20000, 30000, true);
    }
    void release(int p)
    {
        pulled_[p] = false;
        cabinet_.Aim(p, 20000, 30000, false);
    }
    // One frame: a JVS exchange, then every phase of the tree.
    void frame(int n = 1)
    {
        for (int i = 0; i < n; i++) {
            cabinet_.exchange();
            host_.frame();
        }
    }
    // One pull of player p's trigger at (x, y): the shot goes out in the
    // first frame; two more let the gun's shot interval run out.
    void shoot(int p, float x = 0.0f, float y = kShotY)
    {
        aim(p, x, y);
        pull(p);
        frame();
        release(p);
        frame(2);
    }
    CPlayer* player(int p) { return players_->players[p]; }
    int score(int p) { return player(p)->score[player(p)->ScoreSlot()]; }
    int hits(int p) { return player(p)->hits[player(p)->ScoreSlot()]; }
    // The branch key in the stage script's context.
    int branchKey() const { return (evt_->run != nullptr ? evt_->run : &evt_->main)->vars[BRANCH_KEY_VAR]; }

    guntest::CabinetGuns cabinet_;
    bool started_ = false;
    bool pulled_[2] = {false, false};
    guntest::ConfigScope config_;
    pltest::LinksDouble links_;
    testenv::JvsHostDouble host_;
    CGunMgr* gun_ = nullptr;
    CAttackColliMgr* atk_ = nullptr;
    CPlayerMgr* players_ = nullptr;
    CEvtMgr* evt_ = nullptr;
    CArticleMgr* arts_ = nullptr;
    CFrameRateMgr rate_;
    CFrameRateMgr* savedRate_ = nullptr;
    AttackColliCamPosFn savedCamera_ = nullptr;
};

}  // namespace stagecab
