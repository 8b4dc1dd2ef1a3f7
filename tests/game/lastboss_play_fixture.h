// The last boss (game 29) played through the game manager over the
// simulated cabinet with its real phase objects: the mini-game fixture with
// the last-boss task registered, the phase banks written by the tests, a
// real effect-player manager on the fixture's kit heap, the camera control
// manager made with the game's managers, and render layer 5 as the aim query
// sees it (camera 5 of the camera set, posed before every frame from the
// phase's camera). Triggers and pedals go through the cabinet's switches.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/app/data_mgr.h"
#include "game/app/game_links.h"
#include "game/app/game_mgr.h"
#include "game/io/game_input.h"
#include "game/minigame/lastboss/last_boss.h"
#include "game/players/camera/cam_ctrl_mgr.h"
#include "game/players/camera/cam_mgr.h"
#include "game/render/acr_play_mgr.h"
#include "graphics/hy_camera.h"
#include "graphics/hy_env.h"
#include "graphics/kf_varn/kf_math.h"
#include "system/iz_collision.h"
#include "tests/game/gun_aim.h"
#include "tests/game/lastboss1_fixture.h"
#include "tests/game/minigame_fixture.h"

namespace lbplay {

// Player 1's switch byte carries both pedals.
enum : uint8_t { SW_PEDAL1 = 0x08, SW_PEDAL2 = 0x04 };

// Bank 105 "lastboss": the failure effect in items 0 and 1, the stage
// models (objects 0 to 4) in items 2 to 6, each a model of four nodes.
inline std::vector<uint8_t> backgroundBankBytes()
{
    bankbuild::BankBuilder b;
    b.raw(0, acrtest::Bytes(ackw::WriteABDA(acrtest::Effect(-1.0f))));
    b.raw(1, acrtest::Bytes(ackw::WriteABRS(acrtest::Resources())));
    for (int i = 0; i < 5; i++)
        b.raw(2 + i, lb1test::modelChunk(4, lb1test::chainNode));
    return b.build();
}

class LastBossPlayTest : public gunaim::AimTest<mgtest::MiniGameTest> {
protected:
    void SetUp() override
    {
        AimTest::SetUp();
        if (HasFatalFailure())
            return;
        GameMgrLinks links = GameLinks();
        links.miniGameCreateMgr = [](MlTask* parent) { new_CamCtrlMgr(parent); };
        GameLinks_Install(&links);
        for (int g = LASTBOSS_FIRST_GAME; g <= MINIGAME_LAST_BOSS; g++)
            MiniGame_SetFactory(g, CLastBoss::Make);
        acr_ = new_AcrPlayMgr(root);
        KfRandomSeedI(20261213);
    }
    void TearDown() override
    {
        if (pGameMgr && pGameMgr->miniGame) {
            pGameMgr->miniGame->Kill();
            pGameMgr->miniGame = nullptr;
        }
        modeTasks.ExecCleanUp();
        if (acr_)
            acr_->Kill();
        tasks.ExecCleanUp();
        for (int sub : {0, 2, 4})
            LastBoss_SetPhaseFactory(sub, nullptr);
        AimTest::TearDown();
    }

    // A bank file the game loads when it asks for the bank.
    void writeBytes(int bank, const std::vector<uint8_t>& bytes)
    {
        dir_.write(std::string(DataBankTypeTable[bank].name) + ".bnk", bytes.data(), bytes.size());
    }

    CLastBoss* boss() const { return pGameMgr ? dynamic_cast<CLastBoss*>(pGameMgr->miniGame) : nullptr; }
    int bossPhase() const { return boss() ? boss()->phase : -1; }

    // One frame of the game's half (the task's Main, no drawing), the
    // clean-up, the credit service and the job queue; the test's camera
    // first takes the pose the phase gave its camera.
    void frame()
    {
        poseCamera();
        exchange();
        input->Main();
        credit->Main();
        g_CPauseMgr.Main();
        if (pGameMgr)
            pGameMgr->Main();
        if (CLastBoss* b = boss(); b && !b->IsKilled()) {
            b->Main();
            phases.push_back(b->phase);
        }
        if (ui)
            ui->Main();
        modeTasks.ExecCleanUp();
        CreditMgr_ExecServer();
        frameJobs();
    }
    void frames(int n)
    {
        for (int i = 0; i < n; i++)
            frame();
    }
    // Frames (a rule screen skipped with START) until the phase is p.
    bool bossTo(int p, int limit = 3000)
    {
        for (int i = 0; i < limit && bossPhase() != p; i++) {
            if (bossPhase() == MG_RULE) {
                button(startSide_, gmtest::SW_START, true);
                frame();
                button(startSide_, gmtest::SW_START, false);
            }
            frame();
        }
        return bossPhase() == p;
    }
    // Game 29 entered at a last-boss phase with the sides and the level.
    void enter(int subPhase, bool p0, bool p1, int level = 0)
    {
        ASSERT_NO_FATAL_FAILURE(startPlay(p0, p1));
        startSide_ = p0 ? 0 : 1;
        gm()->level = level;
        gm()->lastBossPhase = static_cast<int8_t>(subPhase);
        gm()->gameNo = MINIGAME_LAST_BOSS;
        gm()->EnterMiniGame();
        ASSERT_NE(boss(), nullptr);
        ASSERT_EQ(boss()->subPhase, subPhase);
    }

    // The pose the phase wants for render layer 5's camera; the test's
    // camera takes it before every frame.
    virtual bool cameraPose(KfVectorNNGL*, KfVectorNNGL*, KfVectorNNGL*) { return false; }
    void poseCamera()
    {
        KfVectorNNGL pos, target, up;
        if (!cameraPose(&pos, &target, &up))
            return;
        pose(pos, target, up);
        if (pCamCtrlMgr)
            pCamCtrlMgr->currentCamera = layer_->m_camera;
    }

    // Aims the player's gun (through the cabinet) with the camera in the
    // phase's pose so that its ray passes nearest the point; how near.
    float aimAt(int player, const KfVectorNNGL& point)
    {
        poseCamera();
        AimTest::aimAt(player, point, 1e6f);
        return missBy(player, input->info.smooth[player][0], input->info.smooth[player][1], point);
    }
    // The trigger pressed on one frame and released on the next.
    void triggerDown(int player) { button(player, gmtest::SW_TRIGGER, true); }
    void triggerUp(int player) { button(player, gmtest::SW_TRIGGER, false); }
    void pedal(int player, bool down) { button(0, player ? SW_PEDAL2 : SW_PEDAL1, down); }

    // Live effect players of an id in the manager's slots.
    int effects(int id) const
    {
        int n = 0;
        for (CAcrPlayBase* p : acr_->slots)
            n += p != nullptr && p->param.id == id && !p->IsKilled() ? 1 : 0;
        return n;
    }
    const CAcrPlayBase* effect(int id) const
    {
        for (CAcrPlayBase* p : acr_->slots)
            if (p != nullptr && p->param.id == id && !p->IsKilled())
                return p;
        return nullptr;
    }
    int sounds(int id) const { return calls.count(id); }

    CAcrPlayMgr* acr_ = nullptr;
    int startSide_ = 0;
};

}  // namespace lbplay
